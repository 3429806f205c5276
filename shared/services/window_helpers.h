#pragma once
// Small window procedures the windows of a deliverable share: the kernel cursor table, the F10
// break key, printers, loaded windows, clearing a picture, and two short ways of asking for a text.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "oxlshared_export.h"
#include "shared/module_context.h"

class QWidget;
namespace oxl::forms {
class FormBase;
class PictureBox;
}  // namespace oxl::forms

namespace oxl::shared {

// Entry i of the context's cursor table becomes the kernel's cursor i + 1.
OXLSHARED_EXPORT void LoadCursors(ModuleContext& ctx);
// The window shows the kernel cursor (the window class's cursor of the window system).
OXLSHARED_EXPORT void SetClassCursor(QWidget& window, int32_t cursor);
// number is made absolute (and written back); 1 selects entry 0, 0 entry 1, 2 to 8 their own entry. A
// number above 8 has no entry: the control keeps its cursor.
OXLSHARED_EXPORT void SetControlCursor(ModuleContext& ctx, QWidget& control, int& number);
// A view's pointer from a cursor number as SetControlCursor takes it (1 the cross-hair, 0 the pick box
// while something follows the pointer, -1 the cross-hair once an operation ends); no view, no change.
OXLSHARED_EXPORT void SetViewCursor(ModuleContext& ctx, QWidget* view, int number);
// F10 is down now or was pressed since the last question.
OXLSHARED_EXPORT bool IsF10Down();
OXLSHARED_EXPORT bool HasPrinters(ModuleContext& ctx);
// The window is among the deliverable's loaded windows and visible.
OXLSHARED_EXPORT bool IsFormVisible(ModuleContext& ctx, const forms::FormBase& form);
OXLSHARED_EXPORT bool IsFormVisible(ModuleContext& ctx, const QWidget& window);
// Clears the picture (its drawing mapping stays as it was).
OXLSHARED_EXPORT void SetDrawingMapping(forms::PictureBox& picture);
// The query dialog in text-box mode with the default as its text; "" when cancelled.
OXLSHARED_EXPORT QString AskQuery(ModuleContext& ctx, const QString& prompt, const QString& caption,
                                  const QString& deflt);
// A beep, then the query dialog with the arguments unchanged.
OXLSHARED_EXPORT QString AskQueryBeep(ModuleContext& ctx, const QString& caption, const QString& prompt,
                                      QStringList& choices, int mode, int& index);

}  // namespace oxl::shared
