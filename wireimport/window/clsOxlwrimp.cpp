/*
 * Wraps the import window as a module that can be loaded, sent commands and shut down. Load
 * creates the window and relays its NotifyClass signals outward as NotifyServer; NotifyMe passes
 * commands the other way. The window can unload itself, so later calls look it up again through
 * window().
 */
#include "wireimport/window/clsOxlwrimp.h"

#include "platform/forms/registry.h"
#include "platform/forms/runtime.h"
#include "wireimport/window/WIMPMAIN.h"

namespace oxl::wireimport {

clsOxlwrimp::clsOxlwrimp(os::Platform& platform, SuiteServices services)
    : ctx_(QStringLiteral("O2KWRIMP"), QStringLiteral("O2Kwrimp"), platform),
      services_(std::move(services)) {}

clsOxlwrimp::~clsOxlwrimp() {
    if (WIMPMAIN* w = window()) {
        // Unloading makes the window emit a SHUTDOWN notice, which must not be relayed while this
        // object is being destroyed.
        QObject::disconnect(w, nullptr, this, nullptr);
        ctx_.forms().unload(*w);
    }
}

bool clsOxlwrimp::Load(int iMode) {
    WIMPMAIN& w = ctx_.forms().loadWith<WIMPMAIN>(
        [this](WIMPMAIN& created) {
            connect(&created, &WIMPMAIN::NotifyClass, this,
                    [this](const QString& Aname, const QString& sCommand) {
                        emit NotifyServer(Aname, sCommand);
                    });
        },
        ctx_, static_cast<com::ModuleClass&>(*this), services_);
    // Form_Load shuts the window down if a previous instance is running; Load then returns false
    // and leaves the window state alone.
    const bool shown = !w.isUnloaded() && ctx_.forms().isLoadedAndVisible(w);
    if (shown) w.setWindowState(static_cast<forms::WindowState>(iMode));
    return shown;
}

void clsOxlwrimp::NotifyMe(const QString& Aname, const QString& sCommand) {
    (void)Aname;
    if (WIMPMAIN* w = window()) w->AP_ExeCmd(sCommand);
}

void clsOxlwrimp::ShutDown() {
    if (WIMPMAIN* w = window()) w->ShutDown();
}

WIMPMAIN* clsOxlwrimp::window() const {
    WIMPMAIN* w = ctx_.forms().find<WIMPMAIN>();
    // A window found but already unloaded counts as none, so callers test only for null.
    return w && !w->isUnloaded() ? w : nullptr;
}

void registerO2Kwrimp(com::ModuleFactory& factory, SuiteServices services) {
    // Captured by value, because the factory can call this after registerO2Kwrimp has returned.
    factory.registerClass(QStringLiteral("O2KWRIMP"), [services](os::Platform& platform) {
        return com::makeModule<clsOxlwrimp>(platform, services);
    });
}

}  // namespace oxl::wireimport
