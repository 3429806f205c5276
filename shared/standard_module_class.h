#pragma once
// The module class that the suite's window modules share: it holds its deliverable's context, loads the
// main window on Load, hands commands to the window's AP_ExeCmd and passes the window's NotifyClass on as
// NotifyServer. MainWindow is a forms::MainForm and com::ModuleMainWindow with the signal
// NotifyClass(Aname, sCommand), built from (ModuleContext&, com::ModuleClass& owner).
#include <QObject>
#include <QString>

#include "platform/com/module.h"
#include "platform/forms/registry.h"
#include "platform/forms/runtime.h"
#include "shared/module_context.h"

namespace oxl::shared {

template <class MainWindow>
class StandardModuleClass : public com::ModuleClass {
public:
    StandardModuleClass(os::Platform& platform, QString className, QString moduleKey, QString libraryName)
        : ctx_(moduleKey, std::move(libraryName), platform),
          className_(std::move(className)),
          moduleKey_(std::move(moduleKey)) {}

    // Class_Terminate: a window still loaded is unloaded; nothing is raised from a class going away.
    ~StandardModuleClass() override {
        if (MainWindow* w = window()) {
            QObject::disconnect(w, nullptr, this, nullptr);
            ctx_.forms().unload(*w);
        }
    }

    QString className() const override { return className_; }
    QString moduleKey() const override { return moduleKey_; }

    bool Load(int iMode) override {
        forms::ScreenPointer::set(forms::ScreenPointer::Hourglass);
        MainWindow& w = ctx_.forms().template loadWith<MainWindow>(
            [this](MainWindow& created) {
                QObject::connect(&created, &MainWindow::NotifyClass, this,
                                 [this](const QString& Aname, const QString& sCommand) {
                                     emit NotifyServer(Aname, sCommand);
                                 });
            },
            ctx_, static_cast<com::ModuleClass&>(*this));
        const bool shown = !w.isUnloaded() && ctx_.forms().isLoadedAndVisible(w);
        if (shown) w.setWindowState(static_cast<forms::WindowState>(iMode));
        forms::ScreenPointer::set(forms::ScreenPointer::Default);
        return shown;
    }
    using com::ModuleClass::Load;

    void NotifyMe(const QString& Aname, const QString& sCommand) override {
        (void)Aname;
        if (sCommand.isEmpty()) return;
        if (MainWindow* w = window()) w->AP_ExeCmd(sCommand);
    }

    void ShutDown() override {
        if (MainWindow* w = window()) w->ShutDown();
    }

    // The loaded window; nullptr before Load and after its unload.
    MainWindow* window() const {
        MainWindow* w = ctx_.forms().template find<MainWindow>();
        return w && !w->isUnloaded() ? w : nullptr;
    }
    ModuleContext& context() { return ctx_; }

private:
    mutable ModuleContext ctx_;
    QString className_, moduleKey_;
};

}  // namespace oxl::shared
