#pragma once
// The thermal analyser's module class: the main program creates it under "O2KTHERM", loads its window
// and hands it commands; the window's requests go back as NotifyServer.
#include <QPointer>
#include <memory>

#include "o2ktherm_export.h"
#include "platform/com/module.h"
#include "shared/module_context.h"
#include "thermal/engine/state.h"

namespace oxl::thermal {

class THMMAIN;

class O2KTHERM_EXPORT clsOxltherm : public com::ModuleClass {
    Q_OBJECT
public:
    explicit clsOxltherm(os::Platform& platform, QObject* parent = nullptr);
    ~clsOxltherm() override;

    QString className() const override { return QStringLiteral("clsOxltherm"); }
    QString moduleKey() const override { return QStringLiteral("O2KTHERM"); }
    bool Load(int iMode) override;
    void NotifyMe(const QString& Aname, const QString& sCommand) override;
    void ShutDown() override;

    THMMAIN* mainWindow() const;
    shared::ModuleContext& context() { return ctx_; }
    ThermalModuleState& state() { return st_; }

private:
    shared::ModuleContext ctx_;
    ThermalModuleState st_;
    QPointer<THMMAIN> window_;
};

// Registers the class with the module factory under "O2KTHERM".
O2KTHERM_EXPORT void RegisterThermalModule(com::ModuleFactory& factory);

}  // namespace oxl::thermal
