#pragma once
// clsOxlwrimp: the wire-list import module's class, created by the main program under "O2KWRIMP".
#include <QPointer>

#include "o2kwrimp_export.h"
#include "platform/com/module.h"
#include "shared/module_context.h"
#include "wireimport/engine/importer.h"

namespace oxl::wireimport {

class WIMPMAIN;

class O2KWRIMP_EXPORT clsOxlwrimp : public com::ModuleClass {
    Q_OBJECT
public:
    // The library search of the main program comes in as `openLibrary`.
    clsOxlwrimp(os::Platform& platform, SuiteServices services);
    ~clsOxlwrimp() override;
    QString className() const override { return QStringLiteral("clsOxlwrimp"); }
    QString moduleKey() const override { return QStringLiteral("O2KWRIMP"); }
    bool Load(int iMode) override;
    using com::ModuleClass::Load;
    void NotifyMe(const QString& Aname, const QString& sCommand) override;
    void ShutDown() override;
    WIMPMAIN* window() const;
    shared::ModuleContext& context() { return ctx_; }

private:
    mutable shared::ModuleContext ctx_;
    SuiteServices services_;
};

// Registers the class under "O2KWRIMP".
O2KWRIMP_EXPORT void registerO2Kwrimp(com::ModuleFactory& factory, SuiteServices services);

}  // namespace oxl::wireimport
