#pragma once
// What the design browser windows need of the module that opens them. The SPICE editor and the simulator
// each implement these once; the windows reach the module only through them.
#include <QString>

#include "oxldesigninfo_export.h"
#include "shared/module_context.h"

namespace oxl::shared {
struct FamilyModule;
}

namespace oxl::designinfo {

// What the hierarchy tree windows need.
class OXLDESIGNINFO_EXPORT HierTreeHost {
public:
    virtual ~HierTreeHost();
    virtual shared::ModuleContext& context() = 0;
    // Reloads the module's hierarchy stack from the design.
    virtual void ReadHierStack() = 0;
    // The name (15 characters at most) of the circuit at the top of the stack: its oldest record.
    virtual QString StackTopName() = 0;
};

// What the design browser needs beyond the tree.
class OXLDESIGNINFO_EXPORT DesignInfoHost : public HierTreeHost {
public:
    // The stack's component ids from the oldest descent to the newest, each followed by ":"; with a flag
    // other than 0 a leading ":" when not empty (so "" on the top level).
    virtual QString HierarchyPathPrefix(int flag) = 0;
    // The module's warning box for a kernel error code and its text.
    virtual void ShowKernelError(int code, const QString& text) = 0;
    // Brings the named component of the current circuit into the module's view.
    virtual void ZoomOnComponent(const QString& name) = 0;
};

// What the sub-circuit assignment dialog needs of the module that opens it.
class OXLDESIGNINFO_EXPORT HierAssignHost {
public:
    virtual ~HierAssignHost();
    virtual shared::ModuleContext& context() = 0;
    // The module's state: its current circuit (CurHierId), its hierarchy stack and the SPICE texts' style.
    virtual shared::FamilyModule& familyModule() = 0;
    // The module's warning box for a kernel error code and its text.
    virtual void ShowKernelError(int code, const QString& text) = 0;
};

}  // namespace oxl::designinfo
