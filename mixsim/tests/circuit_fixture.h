#pragma once
// What the circuit part's tests start from: a fake platform, the simulator's context and module state, a
// recording stand-in for the simulator window, and designs built with kernel calls: symbols with a
// simulation function and pin names, components wired to nets by name, and sub-circuit instances whose
// pins carry the port numbers of the sub-circuit's I/O node list.
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "mixsim/hooks.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/ngspice/session.h"
#include "platform/testkit/testkit.h"
#include "shared/designinfo/hosts.h"
#include "shared/module_context.h"

namespace oxl::mixsim::testing {

// The browsers' host: the circuit part never uses it; a call fails the test.
class UnusedInfoHost : public designinfo::DesignInfoHost {
public:
    explicit UnusedInfoHost(shared::ModuleContext& ctx) : ctx_(ctx) {}
    shared::ModuleContext& context() override { return ctx_; }
    void ReadHierStack() override { ADD_FAILURE() << "ReadHierStack"; }
    QString StackTopName() override {
        ADD_FAILURE() << "StackTopName";
        return {};
    }
    QString HierarchyPathPrefix(int) override {
        ADD_FAILURE() << "HierarchyPathPrefix";
        return {};
    }
    void ShowKernelError(int, const QString&) override { ADD_FAILURE() << "ShowKernelError"; }
    void ZoomOnComponent(const QString&) override { ADD_FAILURE() << "ZoomOnComponent"; }

private:
    shared::ModuleContext& ctx_;
};

class FakeWindow : public SimWindowApi {
public:
    explicit FakeWindow(shared::ModuleContext& ctx) : ctx_(ctx), infoHost_(ctx) {}
    designinfo::DesignInfoHost& designInfoHost() override { return infoHost_; }
    SimModule& module() override { return module_; }
    shared::ModuleContext& context() override { return ctx_; }
    QWidget* widget() override { return &widget_; }
    void setStatusText(const QString& text) override { status << text; }
    void redrawButtonClick(int mode, int32_t id, const QString& name) override {
        calls << QStringLiteral("redraw %1 %2 %3").arg(mode).arg(id).arg(name);
    }
    bool runPreprocess() override {
        calls << QStringLiteral("preprocess");
        return preprocess ? preprocess() : true;
    }
    void showSimKernelError(int32_t code, const QString& item) override {
        calls << QStringLiteral("error %1 %2").arg(code).arg(item);
    }
    void setInputBlocked(bool blocked) override { calls << QStringLiteral("blocked %1").arg(blocked); }
    // Each call: whether the engine was loading a circuit then, and the kernel's current circuit.
    void drawPendingPage() override {
        pageDraws.emplace_back(oxl::ngs::Session::instance().loading(), DB_CurHier());
    }

    QStringList status, calls;
    std::vector<std::pair<bool, int32_t>> pageDraws;
    std::function<bool()> preprocess;

private:
    shared::ModuleContext& ctx_;
    UnusedInfoHost infoHost_;
    SimModule module_;
    QWidget widget_;
};

// One pin of a placed component: the entry's simulation name and the net it is wired to ("" open).
using Pins = std::vector<std::pair<std::string, std::string>>;

class CircuitTest : public testkit::PlatformTest {
protected:
    CircuitTest();
    ~CircuitTest() override;

    // A new database with circuit "MAINHIER" (page "MAINPAGE") current; the engine reads the standard
    // function library.
    void newDesign();
    // A symbol with simulation function `function` and one entry per name.
    int32_t symbol(const std::string& name, int32_t function, const std::vector<std::string>& entries);
    // A net of the current circuit by name, made on first use.
    int32_t net(const std::string& name);
    // A component of the current circuit on a new symbol "S_<function>_<pins>" (shared by equal ones).
    int32_t comp(const std::string& name, int32_t function, const Pins& pins);
    // An instance of sub-circuit `sub` whose pin k (from 1) is wired to nets[k-1] and carries port k.
    int32_t instance(const std::string& name, const std::string& sub, const std::vector<std::string>& nets);
    // A new circuit made current, with a page; its I/O node list is set by ports().
    int32_t circuit(const std::string& name);
    void ports(const std::vector<std::string>& netNames);
    // Writes "MIXSIM_WORK" on a kernel object.
    static void work(int32_t object, const std::string& text);
    static std::string readWork(int32_t object);
    // Saves the database and opens it again.
    void saveAndReopen();

    QTemporaryDir dir;
    shared::ModuleContext ctx{QStringLiteral("O2KSIM"), QStringLiteral("O2Ksim"), platform};
    FakeWindow window{ctx};
    int32_t mainHier = 0;
    std::map<std::pair<int32_t, std::string>, int32_t> nets;  // (circuit, name) -> net
    std::map<std::string, int32_t> symbols;
};

}  // namespace oxl::mixsim::testing
