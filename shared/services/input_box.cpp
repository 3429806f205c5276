/*
 * Asks the user for one line of text and hands the answer back through the context, not through
 * the window. ShowInputBox loads the form, whose load handler fits the fonts and chooses the
 * position, and then waits in ShowModal. The two buttons and the close box each settle
 * InputBoxResult before the form goes, so the answer outlives it.
 */
#include "shared/services/input_box.h"

#include <QPointer>

#include "platform/com/module.h"
#include "platform/compat/strings.h"
#include "platform/forms/controls.h"
#include "platform/forms/geometry.h"
#include "platform/forms/registry.h"
#include "platform/os/keys.h"
#include "platform/os/platform.h"
#include "shared/modal.h"
#include "shared/services/help.h"
#include "shared/services/placement.h"

namespace oxl::shared {

OxlInpBG::OxlInpBG(ModuleContext& ctx) : DialogForm(ctx, QStringLiteral("OxlInpBG")), ctx_(ctx) {}

void OxlInpBG::createControls() {
    resize(forms::twipsToPixels(8070), forms::twipsToPixels(1215));
    setBorderStyle(4);
    Frame3D1 = forms::makeControl<QFrame>(*this, nullptr, "Frame3D1", {15, -60, 1500, 1245});
    Frame3D1->setFrameShape(QFrame::Panel);
    InpOK = forms::makeControl<QPushButton>(*this, Frame3D1, "InpOK", {90, 240, 1305, 360},
                                            QStringLiteral("Accept"), "99177");
    InpCancel = forms::makeControl<QPushButton>(*this, Frame3D1, "InpCancel", {90, 750, 1305, 360},
                                                QStringLiteral("Cancel"), "99388");
    Picture1 = forms::makeControl<QFrame>(*this, nullptr, "Picture1", {1590, 30, 6465, 855});
    InpPrompt = forms::makeControl<QLabel>(*this, Picture1, "InpPrompt", {0, 0, 6465, 870});
    InpText = forms::makeControl<QLineEdit>(*this, nullptr, "InpText", {1575, 900, 6435, 285});
    // A button with auto-default on would take over Enter when it gets the focus; with it off,
    // Enter stays with InpOK.
    InpOK->setAutoDefault(false);
    InpCancel->setAutoDefault(false);
    setDefaultButton(InpOK);
    setCancelButton(InpCancel);
}

void OxlInpBG::connectHandlers() {
    connect(InpOK, &QPushButton::clicked, this, [this] { InpOK_Click(); });
    connect(InpCancel, &QPushButton::clicked, this, [this] { InpCancel_Click(); });
}

void OxlInpBG::PlaceInputBox() {
    const QSize screen = ctx_.platform().screenPixels();
    const double sw = forms::pixelsToTwips(screen.width()), sh = forms::pixelsToTwips(screen.height());
    if (ctx_.dialogCount != 0 || !ctx_.mainWindow) {
        centreOnScreen();
        return;
    }
    const QRect owner = ctx_.mainWindow->window().frameGeometry();
    double top = forms::pixelsToTwips(owner.y()), left = forms::pixelsToTwips(owner.x());
    // All values are twips. The box is pulled back only as far as it would overhang: with a screen
    // 15360 wide, a box 8070 wide and an owner at 10000, left becomes 15360 - 8070 = 7290.
    if (top + height() > sh) top = sh - height();
    if (left + width() > sw) left = sw - width();
    moveForm(left, top);
}

void OxlInpBG::InpOK_Click() {
    const QString entry = compat::Trim(InpText->text());
    // A trimmed entry is never a lone blank, so " " tells an accepted empty line from the "" of
    // Cancel.
    ctx_.InputBoxResult = entry.isEmpty() ? QStringLiteral(" ") : entry;
    ctx_.forms().unload(*this);
}

void OxlInpBG::InpCancel_Click() {
    ctx_.InputBoxResult.clear();
    ctx_.forms().unload(*this);
}

// The button handlers store their result before they unload the form from code, so clearing it for
// that mode too would wipe an accepted entry.
void OxlInpBG::Form_QueryUnload(int&, forms::UnloadMode mode) {
    // Closed by its close box: no answer, as with Cancel (never the previous use's entry).
    if (mode != forms::UnloadMode::Code) ctx_.InputBoxResult.clear();
}

void OxlInpBG::Form_Load() {
    LocaliseFormFonts(ctx_, *this);
    PlaceInputBox();
}

void OxlInpBG::Form_Activate() {
    InpText->setFocus();
    SetTopmost(ctx_, *this, true);
}

void OxlInpBG::Form_KeyUp(int& KeyCode, int& Shift) {
    if (os::isCtrlF1(KeyCode, Shift)) ShowHelpTopic(ctx_);
}

QString ShowInputBox(ModuleContext& ctx) {
    QPointer<OxlInpBG> box(&ctx.forms().load<OxlInpBG>(ctx));
    ModalOptions options;
    options.place = ModalOptions::Place::AsDesigned;  // the box placed itself while it loaded
    ShowModal(ctx, *box, options);
    // Read from the context because the form has been unloaded by now.
    return ctx.InputBoxResult;
}

}  // namespace oxl::shared
