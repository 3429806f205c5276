#pragma once
// The one public class of a standard module (SPICE editor, simulator, thermal analyser, wire-list
// import, library list generator): it owns the module's context, the module-wide values and the main
// window, shows the window in Load, passes commands to it and re-raises its NotifyClass as NotifyServer.
#include <QApplication>
#include <QPointer>
#include <QString>

#include "platform/com/module.h"
#include "platform/forms/registry.h"
#include "shared/module_context.h"
#include "shared/services/module_state.h"
#include "shared/services/window_helpers.h"

namespace oxl::shared {

// MainWindow: a forms window built from (ModuleContext&, State&) with AP_ExeCmd, ShutDown, isUnloaded()
// and the signal NotifyClass(QString, QString). State: the module-wide values, one per class.
template <class MainWindow, class State>
class StandardModuleClass : public com::ModuleClass {
public:
    StandardModuleClass(os::Platform& platform, QString className, QString key, QString libraryName,
                        QObject* parent = nullptr)
        : com::ModuleClass(parent),
          className_(std::move(className)),
          ctx_(key, std::move(libraryName), platform) {
        ctx_.onPublishState = [](ModuleContext& c, int publish, int busy) {
            PublishModuleState(c, publish, busy);
        };
    }
    ~StandardModuleClass() override {
        // A window still loaded goes with its class; one that closed itself is gone already.
        if (window_ && !window_->isUnloaded()) ctx_.forms().unload(*window_);
    }

    QString className() const override { return className_; }
    QString moduleKey() const override { return ctx_.moduleKey(); }

    bool Load(int iMode) override {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        bool result = false;
        // The window's start-up takes the program folder from the class.
        if constexpr (requires { state_.ServerPath = QString(); }) state_.ServerPath = severPath();
        try {
            MainWindow& w = ctx_.forms().template loadWith<MainWindow>(
                [this](MainWindow& f) {
                    window_ = &f;
                    QObject::connect(&f, &MainWindow::NotifyClass, this, &com::ModuleClass::NotifyServer);
                },
                ctx_, state_);
            if (!w.isUnloaded() && IsFormVisible(ctx_, static_cast<const forms::FormBase&>(w))) {
                w.setWindowState(forms::WindowState(iMode));
                result = true;
            }
        } catch (const std::exception&) {
            result = false;
        }
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        return result;
    }

    void NotifyMe(const QString& Aname, const QString& sCommand) override {
        Q_UNUSED(Aname);
        if (sCommand.isEmpty() || !window_ || window_->isUnloaded()) return;
        window_->AP_ExeCmd(sCommand);
    }

    void ShutDown() override {
        if (window_ && !window_->isUnloaded()) window_->ShutDown();
    }

    MainWindow* mainWindow() const { return window_; }
    ModuleContext& context() { return ctx_; }
    State& state() { return state_; }

private:
    QString className_;
    ModuleContext ctx_;
    State state_;
    QPointer<MainWindow> window_;
};

}  // namespace oxl::shared
