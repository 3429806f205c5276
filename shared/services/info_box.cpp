#include "shared/services/info_box.h"

#include <QWindow>

#include "platform/forms/controls.h"
#include "platform/forms/geometry.h"
#include "platform/forms/registry.h"
#include "platform/os/keys.h"
#include "platform/os/platform.h"
#include "shared/modal.h"
#include "shared/modwin/modwin.h"
#include "shared/services/help.h"
#include "shared/services/placement.h"

namespace oxl::shared {

namespace {
constexpr double StripHeight = 615;  // F_FClose's design height, twips
}

InfoBox::InfoBox(ModuleContext& ctx, const QString& formName) : WindowForm(ctx, formName), ctx_(ctx) {}

bool InfoBox::localisesOnResize() const {
    return formName() == QLatin1String("OXLINFOB") || formName() == QLatin1String("WIMPINFO");
}

void InfoBox::createControls() {
    resize(forms::twipsToPixels(5970), forms::twipsToPixels(2505));
    setCaption(QStringLiteral("Oxlen 2000 Info"));
    setTag(QStringLiteral("99635"));
    F_TxtBuffer =
        forms::makeControl<QPlainTextEdit>(*this, nullptr, "F_TxtBuffer", {1, 0, 5969, 2505 - StripHeight});
    F_TxtBuffer->setLineWrapMode(QPlainTextEdit::NoWrap);
    F_TxtBuffer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    F_TxtBuffer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    F_FClose = forms::makeControl<QFrame>(*this, nullptr, "F_FClose",
                                          {1, 2505 - StripHeight + 1, 5969, StripHeight});
    F_Return = forms::makeControl<QPushButton>(*this, F_FClose, "F_Return", {120, 180, 1305, 315},
                                               QStringLiteral("Close"), "99422");
    F_Return->setAutoDefault(false);
    setDefaultButton(F_Return);
    setCancelButton(F_Return);
    KeyPreview = true;  // Enter and Escape close the box wherever the focus is, the text box included
}

void InfoBox::connectHandlers() {
    connect(F_Return, &QPushButton::clicked, this, [this] { F_Return_Click(); });
}

void InfoBox::Form_Load() {
    if (!localisesOnResize()) LocaliseFormFonts(ctx_, *this);
}

void InfoBox::Form_Resize() {
    if (localisesOnResize()) LocaliseFormFonts(ctx_, *this);
    // A step the window cannot take (a negative size) ends the layout for this resize.
    const double innerTop = scaleTop(), innerLeft = 0, innerWidth = scaleWidth(), innerHeight = scaleHeight();
    const double stripHeight = forms::controlRect(F_FClose).height;
    const double textHeight = innerHeight - stripHeight;
    if (!moveCtl(F_TxtBuffer, innerLeft + 1, innerTop, innerWidth - 1, textHeight)) return;
    if (!moveCtl(F_FClose, innerLeft + 1, textHeight + innerTop + 1, innerWidth - 1, stripHeight)) return;
    F_TxtBuffer->update();
    F_TxtBuffer->setFocus();
}

void InfoBox::F_Return_Click() {
    SetTopmost(ctx_, *this, false);
    hide();
}

void InfoBox::Form_KeyDown(int& KeyCode, int&) {
    if (KeyCode != os::vk::Return && KeyCode != os::vk::Escape) return;
    KeyCode = 0;
    F_Return_Click();
}

void InfoBox::Form_KeyUp(int& KeyCode, int& Shift) {
    if (os::isCtrlF1(KeyCode, Shift)) ShowHelpTopic(ctx_);
}

QString InfoBoxName(const QString& moduleKey) {
    if (moduleKey == QLatin1String("O2KTHERM")) return QStringLiteral("THMINFOB");
    if (moduleKey == QLatin1String("O2KWRIMP")) return QStringLiteral("WIMPINFO");
    if (moduleKey == QLatin1String("Oxlen2000")) return QStringLiteral("OXLINFOB");
    return QStringLiteral("SCHINFOB");
}

InfoBox& ShowInfoText(ModuleContext& ctx, const QString& text, const QWidget* placeAt) {
    InfoBox& box = ctx.forms().load<InfoBox>(ctx, InfoBoxName(ctx.moduleKey()));
    if (placeAt && !box.placed) {
        // At the corner of the part of the window it names (a drawing leaves the menus free), on the screen,
        // the first time only: closed and shown again, the box stands where the user left it.
        const QPoint at =
            placeAt->isWindow() ? placeAt->frameGeometry().topLeft() : placeAt->mapToGlobal(QPoint());
        box.widget().move(ClampFrameToWorkArea(QRect(at, box.widget().frameGeometry().size()),
                                               ctx.platform().workAreaPixels())
                              .topLeft());
    } else if (box.placed && !box.widget().isVisible()) {
        // A window shown again is placed anew by a window manager unless it is given its place: the one it
        // had when the user closed it. The window system is told it as given (a move to where the widget
        // already stands tells it nothing, and a box first placed by the window manager has no place of
        // its own).
        if (QWindow* handle = box.widget().windowHandle()) handle->setPosition(handle->position());
    }
    box.placed = true;
    ShowModeless(ctx, box, nullptr, true);
    box.F_TxtBuffer->setPlainText(QString(text));
    return box;
}

}  // namespace oxl::shared
