#pragma once
// The SPICE editor's side of the browser windows' host interface.
#include <functional>
#include <memory>

#include "o2kspced_export.h"
#include "spice/browser/hier_tree.h"
#include "spice/data/module.h"

namespace oxl::spice {

class O2KSPCED_EXPORT SpiceHierTreeHost : public DesignInfoHost {
public:
    SpiceHierTreeHost(shared::ModuleContext& ctx, SpiceModule& m) : ctx_(ctx), m_(m) {}
    shared::ModuleContext& context() override { return ctx_; }
    void ReadHierStack() override;
    QString StackTopName() override;
    QString HierarchyPathPrefix(int flag) override;
    void ShowKernelError(int code, const QString& text) override;
    void ZoomOnComponent(const QString& name) override {
        if (zoomOnComponent) zoomOnComponent(name);
    }
    std::function<void(const QString&)> zoomOnComponent;  // the editor window's zoom on a component

private:
    shared::ModuleContext& ctx_;
    SpiceModule& m_;
};

}  // namespace oxl::spice
