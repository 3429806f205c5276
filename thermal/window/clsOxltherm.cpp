/*
 * Connects the thermal window to the module interface that the main program drives. The factory
 * entry creates the module object, Load opens the window and routes its requests out through
 * NotifyServer, and NotifyMe and ShutDown pass calls inward. They share a guarded pointer that
 * turns null when the window object is destroyed, so inward calls before Load or after that do
 * nothing.
 */
#include "thermal/window/clsOxltherm.h"

#include <QApplication>

#include "platform/forms/registry.h"
#include "shared/services/module_state.h"
#include "shared/services/window_helpers.h"
#include "thermal/window/THMMAIN.h"

namespace oxl::thermal {

clsOxltherm::clsOxltherm(os::Platform& platform, QObject* parent)
    : com::ModuleClass(parent), ctx_(QStringLiteral("O2KTHERM"), QStringLiteral("O2Ktherm"), platform) {
    ctx_.onPublishState = [](shared::ModuleContext& c, int publish, int busy) {
        shared::PublishModuleState(c, publish, busy);
    };
}

clsOxltherm::~clsOxltherm() {
    if (window_ && !window_->isUnloaded()) ctx_.forms().unload(*window_);
}

bool clsOxltherm::Load(int iMode) {
    // Qt stacks override cursors. The loop before the return pops the whole stack, including
    // cursors pushed while the window was loading.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    THMMAIN& w = ctx_.forms().loadWith<THMMAIN>(
        [this](THMMAIN& f) {
            window_ = &f;
            connect(&f, &THMMAIN::NotifyClass, this, &ModuleClass::NotifyServer);
        },
        ctx_, st_);
    bool result = false;
    // The window can already be unloaded again when loading returns, so the state is applied only
    // to one that is still loaded and visible.
    if (!w.isUnloaded() && shared::IsFormVisible(ctx_, static_cast<const forms::FormBase&>(w))) {
        w.setWindowState(forms::WindowState(iMode));
        result = true;
    }
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    return result;
}

void clsOxltherm::NotifyMe(const QString& Aname, const QString& sCommand) {
    Q_UNUSED(Aname);
    if (sCommand.isEmpty() || !window_) return;
    window_->AP_ExeCmd(sCommand);
}

THMMAIN* clsOxltherm::mainWindow() const {
    return window_;
}

void clsOxltherm::ShutDown() {
    if (window_ && !window_->isUnloaded()) window_->ShutDown();
}

void RegisterThermalModule(com::ModuleFactory& factory) {
    factory.registerClass(QStringLiteral("O2KTHERM"),
                          [](os::Platform& platform) { return com::makeModule<clsOxltherm>(platform); });
}

}  // namespace oxl::thermal
