#pragma once
// Small pieces the browser's dialogs share: check-box list lines, the node-search wildcard match and the
// pictures of the registered-type trees.
#include <QImage>
#include <QListWidget>
#include <QString>

#include "o2kbrwsr_export.h"

namespace oxl::forms {
class ImageList;
}

namespace oxl::browser {

// Lines of a list box with a check box per line.
O2KBRWSR_EXPORT int AddCheckLine(QListWidget& list, const QString& text, bool checked = false);
O2KBRWSR_EXPORT bool LineChecked(const QListWidget& list, int index);
O2KBRWSR_EXPORT void SetLineChecked(QListWidget& list, int index, bool checked);
O2KBRWSR_EXPORT QString LineText(const QListWidget& list, int index);
O2KBRWSR_EXPORT void SetLineText(QListWidget& list, int index, const QString& text);
O2KBRWSR_EXPORT void CheckAllLines(QListWidget& list, bool checked);

// The whole text against a pattern, without regard to case: "*" any run, "?" any one character, "#" one
// digit, "[a-z]" one of a list, "[!...]" one not in it. A list left open matches nothing.
O2KBRWSR_EXPORT bool LikeMatch(const QString& text, const QString& pattern);

// The registered-type pictures by their keys ("DIGITALMAIN", "USER", ...), 16 by 16.
O2KBRWSR_EXPORT void AddRegTypePictures(forms::ImageList& list, const QStringList& keys);

}  // namespace oxl::browser
