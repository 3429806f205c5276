#include "shared/services/splash.h"

#include <QEventLoop>
#include <QPixmap>
#include <QTimer>
#include <QWindow>

#include "platform/forms/controls.h"
#include "platform/forms/geometry.h"
#include "platform/forms/registry.h"
#include "platform/os/keys.h"
#include "shared/modal.h"
#include "shared/services/fonts.h"
#include "shared/services/help.h"
#include "shared/services/placement.h"

namespace oxl::shared {

frmSplash::frmSplash(ModuleContext& ctx, QImage picture)
    : WindowForm(ctx, QStringLiteral("frmSplash")), ctx_(ctx), picture_(std::move(picture)) {}

void frmSplash::createControls() {
    resize(forms::twipsToPixels(6930), forms::twipsToPixels(4245));
    setBorderStyle(1);
    imgPicture = forms::makeControl<QLabel>(*this, nullptr, "imgPicture", {0, 0, 6930, 4245});
    imgPicture->setScaledContents(true);
    if (!picture_.isNull()) imgPicture->setPixmap(QPixmap::fromImage(picture_));
    lblMsg = forms::makeControl<QLabel>(*this, nullptr, "lblMsg", {1020, 3540, 5760, 270},
                                        QStringLiteral("Loading application..."), "10301");
    cmdOk = forms::makeControl<QPushButton>(*this, nullptr, "cmdOk", {2670, 3810, 1725, 315},
                                            QStringLiteral("Ok"), "991451");
    cmdOk->setAutoDefault(false);
    cmdOk->hide();
    setCancelButton(cmdOk);  // pressed by Escape only while it is shown
}

void frmSplash::connectHandlers() {
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
}

void frmSplash::stretchPicture() {
    moveCtl(imgPicture, 0, 0, scaleWidth(), scaleHeight());
}

void frmSplash::Form_Load() {
    SelectUiFont(ctx_, *this);
    LocaliseFormFonts(ctx_, *this);
    stretchPicture();
    centreOnScreen();
    SetTopmost(ctx_, *this, true);
}

void frmSplash::Form_Resize() {
    stretchPicture();
}

namespace {

// Ends a local loop once the window system has shown the window.
class ExposedWatch : public QObject {
public:
    ExposedWatch(QWindow& handle, QEventLoop& loop) : handle_(handle), loop_(loop) {
        handle_.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Expose && handle_.isExposed()) loop_.quit();
        return false;
    }

private:
    QWindow& handle_;
    QEventLoop& loop_;
};

}  // namespace

void frmSplash::ShowAsSplash(bool lblVisible) {
    lblMsg->setVisible(lblVisible);
    cmdOk->hide();
    show();
    // The host's work that follows keeps the event loop waiting, and a window manager maps the window only
    // once it has answered: the picture is on the screen before this returns (half a second at most).
    QWindow* handle = windowHandle();
    if (handle && !handle->isExposed()) {
        QEventLoop loop;
        ExposedWatch watch(*handle, loop);
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    repaint();
}

void frmSplash::ShowAsAbout(bool lblVisible) {
    lblMsg->setVisible(lblVisible);
    cmdOk->show();
    ModalOptions options;
    options.place = ModalOptions::Place::AsDesigned;  // centred while it loaded
    ShowModal(ctx_, *this, options);
    // The window may be gone now: nothing of it is touched any more.
}

void frmSplash::cmdOk_Click() {
    ctx_.forms().unload(*this);
}

void frmSplash::Form_Unload(int&) {
    cmdOk->hide();
}

void frmSplash::Form_KeyUp(int& KeyCode, int& Shift) {
    if (os::isCtrlF1(KeyCode, Shift)) ShowHelpTopic(ctx_);
}

}  // namespace oxl::shared
