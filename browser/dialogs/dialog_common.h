#pragma once
// Small pieces the browser's dialogs share: check-box list lines, the node-search wildcard match and the
// pictures of the registered-type trees.
#include <QImage>
#include <QString>

#include "o2kbrwsr_export.h"
#include "platform/forms/controls/list_box.h"

namespace oxl::forms {
class CommandBar;
class ImageList;
}  // namespace oxl::forms

namespace oxl::browser {

// Lines of a list box with a check box per line.
O2KBRWSR_EXPORT int AddCheckLine(forms::ListBox& list, const QString& text, bool checked = false);
O2KBRWSR_EXPORT bool LineChecked(const forms::ListBox& list, int index);
O2KBRWSR_EXPORT void SetLineChecked(forms::ListBox& list, int index, bool checked);
O2KBRWSR_EXPORT QString LineText(const forms::ListBox& list, int index);
O2KBRWSR_EXPORT void SetLineText(forms::ListBox& list, int index, const QString& text);
O2KBRWSR_EXPORT void CheckAllLines(forms::ListBox& list, bool checked);

// Adds the check-box list's menu to the bar: the pop-up band "mnuOptions" with "Select &All" (Ctrl+A) and
// "&UnSelect All" (Ctrl+U).
O2KBRWSR_EXPORT void AddCheckListMenu(forms::CommandBar& bar);
// The tools of that menu: "ATB_SelectAll" ticks and "ATB_UnSelectAll" clears every line
// (names in any case); others do nothing.
O2KBRWSR_EXPORT void RunCheckListTool(forms::ListBox& list, const QString& toolName);
// The right mouse button (2) pops up the list's menu, the band "mnuOptions" of the bar.
O2KBRWSR_EXPORT void PopupCheckListMenu(forms::CommandBar& bar, int button);
// The menu tool a key stands for: Ctrl+A "ATB_SelectAll", Ctrl+U "ATB_UnSelectAll" (the key is then
// consumed, KeyCode 0); "" for any other key.
O2KBRWSR_EXPORT QString CheckListShortcut(int& KeyCode, int Shift);

// The whole text against a pattern, without regard to case: "*" any run, "?" any one character, "#" one
// digit, "[a-z]" one of a list, "[!...]" one not in it. A list left open matches nothing.
O2KBRWSR_EXPORT bool LikeMatch(const QString& text, const QString& pattern);

// The registered-type pictures by their keys ("DIGITALMAIN", "USER", ...), 16 by 16.
O2KBRWSR_EXPORT void AddRegTypePictures(forms::ImageList& list, const QStringList& keys);

}  // namespace oxl::browser
