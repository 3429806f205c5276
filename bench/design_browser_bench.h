// What the two design browsers' benchmarks share: a host that answers the browser without a module window,
// the fake platform and module context the browser runs in and the one bench database.
#pragma once

#include <QString>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "oxlkrn/kernel.h"
#include "platform/testkit/fake_platform.h"
#include "shared/designinfo/hosts.h"
#include "shared/module_context.h"

namespace oxl::bench {

// The browser's host in a benchmark: no hierarchy stack to read, no kernel error boxes, no zoom.
class BrowserBenchHost : public designinfo::DesignInfoHost {
public:
    explicit BrowserBenchHost(shared::ModuleContext& ctx, QString stackTop = {})
        : ctx_(ctx), stackTop_(std::move(stackTop)) {}
    shared::ModuleContext& context() override { return ctx_; }
    void ReadHierStack() override {}
    QString StackTopName() override { return stackTop_; }
    QString HierarchyPathPrefix(int) override { return {}; }
    void ShowKernelError(int, const QString&) override {}
    void ZoomOnComponent(const QString&) override {}

private:
    shared::ModuleContext& ctx_;
    QString stackTop_;
};

// The module a browser benchmark runs in.
struct BrowserBenchEnv {
    BrowserBenchEnv(const QString& key, const QString& name) : ctx(key, name, platform) {}
    testkit::FakePlatform platform;
    shared::ModuleContext ctx;
};

// The bench database: the open one (if any) discarded, a new one with the named top circuit made current.
inline void NewBenchDatabase(bool oneIsOpen, const char* top) {
    if (oneIsOpen) DB_DiscardDataBase();
    std::string circuit = top, page = "PAGE1";
    DB_CreateDataBase("BENCH", circuit, page);
}

}  // namespace oxl::bench
