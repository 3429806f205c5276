/*
 * Small helpers the modules share for cursors, printers, window visibility and short questions.
 * They work on the ModuleContext passed in, which holds the cursor table and the loaded forms.
 * LoadCursors has to fill that table before SetControlCursor or SetViewCursor reads it.
 */
#include "shared/services/window_helpers.h"

#include <QWidget>
#include <cstdlib>

#include "oxlkrn/draw.h"
#include "platform/forms/controls/break_key.h"
#include "platform/forms/controls/picture_box.h"
#include "platform/forms/registry.h"
#include "platform/os/platform.h"
#include "platform/ui/interaction.h"
#include "shared/services/query_dialog.h"

namespace oxl::shared {

void LoadCursors(ModuleContext& ctx) {
    for (int i = 0; i < 9; ++i) ctx.cursorTable[static_cast<size_t>(i)] = G_SelectCur(i + 1);
}

void SetClassCursor(QWidget& window, int32_t cursor) {
    window.setCursor(G_Cursor(cursor));
}

// The caller's number is replaced by its absolute value even when it is above 8 and the cursor
// stays as it is.
void SetControlCursor(ModuleContext& ctx, QWidget& control, int& number) {
    number = std::abs(number);
    if (number > 8) return;
    // Numbers 0 and 1 trade places, and 2 to 8 are slots as they stand.
    const int entry = number == 0 ? 1 : number == 1 ? 0 : number;
    SetClassCursor(control, ctx.cursorTable[static_cast<size_t>(entry)]);
}

// A null view is ignored, and the caller's number stays unchanged because it is passed by value.
void SetViewCursor(ModuleContext& ctx, QWidget* view, int number) {
    if (view) SetControlCursor(ctx, *view, number);
}

bool IsF10Down() {
    return os::BreakKey::IsF10Down();
}

bool HasPrinters(ModuleContext& ctx) {
    return !ctx.platform().printerNames().isEmpty();
}

bool IsFormVisible(ModuleContext& ctx, const forms::FormBase& form) {
    return ctx.forms().isLoadedAndVisible(form);
}

// Finds the form that owns this widget by address; a widget outside the registry gives false.
bool IsFormVisible(ModuleContext& ctx, const QWidget& window) {
    forms::FormRegistry& forms = ctx.forms();
    for (int i = 0; i < forms.count(); ++i)
        if (&forms.at(i).widget() == &window) return forms.isLoadedAndVisible(forms.at(i));
    return false;
}

void SetDrawingMapping(forms::PictureBox& picture) {
    picture.Cls();
}

QString AskQuery(ModuleContext& ctx, const QString& prompt, const QString& caption, const QString& deflt) {
    // Slot 0 is the default, so the list has no choices, and mode 1 asks with a text box. The
    // index is dropped, so a cancelled question and an empty entry look alike to the caller.
    QStringList texts{deflt};
    int index = 0;
    return QUERY(ctx, caption, prompt, texts, 1, index);
}

QString AskQueryBeep(ModuleContext& ctx, const QString& caption, const QString& prompt, QStringList& choices,
                     int mode, int& index) {
    ctx.ui().beep();
    return QUERY(ctx, caption, prompt, choices, mode, index);
}

}  // namespace oxl::shared
