#pragma once
// frmSplash: the module's picture, shown while the module starts (modeless, with a progress label the
// host writes) or as its about box (modal, with an Ok button). One instance per deliverable; each
// deliverable hands it its own picture.
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "oxlshared_export.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"

namespace oxl::shared {

class OXLSHARED_EXPORT frmSplash : public forms::WindowForm {
    Q_OBJECT
public:
    frmSplash(ModuleContext& ctx, QImage picture);

    forms::Ctl<QLabel> imgPicture;
    forms::Ctl<QLabel> lblMsg;
    forms::Ctl<QPushButton> cmdOk;

    // Waits only until the window is on the screen; no button, Escape does nothing. The host unloads the
    // window when it is done.
    void ShowAsSplash(bool lblVisible = false);
    // Modal, with Ok; returns when the user has closed it (the window is unloaded then).
    void ShowAsAbout(bool lblVisible = false);

    void cmdOk_Click();
    void Form_Load() override;
    void Form_Resize() override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;

private:
    void createControls() override;
    void connectHandlers() override;
    void stretchPicture();
    ModuleContext& ctx_;
    QImage picture_;
};

}  // namespace oxl::shared
