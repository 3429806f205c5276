#pragma once
// A simulator window of the analysis tests: records the status line, the menu item, the progress band
// and the commands sent to the main program; the design is built with the engine's fixture helper.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <filesystem>

#include "mixsim/hooks.h"
#include "oxlkrn/kernel.h"
#include "platform/com/module.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/engines/mixsim/testing.h"
#include "platform/testkit/testkit.h"
#include "shared/designinfo/hosts.h"
#include "shared/module_context.h"
#include "shared/services/module_state.h"

namespace oxl::mixsim::testing {

class FakeMainWindow : public com::ModuleMainWindow {
public:
    QStringList calls;  // "Shell|<key>|<mode>|<argument>", "Send|<key>|<command>"
    QWidget widget;
    void AP_ExeCmd(const QString& c) override { calls << QStringLiteral("Exe|") + c; }
    void AP_Shell(const QString& key, int mode, const QString& arg) override {
        calls << QStringLiteral("Shell|%1|%2|%3").arg(key).arg(mode).arg(arg);
    }
    void AP_SendCmd(const QString& key, const QString& command) override {
        calls << QStringLiteral("Send|%1|%2").arg(key, command);
    }
    void AP_SendCmdAll(const QString& c) override { calls << QStringLiteral("All|") + c; }
    void ShutDown() override {}
    QWidget& window() override { return widget; }
};

// The design browsers' host of the fake window: one circuit, no stack.
class FakeInfoHost : public designinfo::DesignInfoHost {
public:
    explicit FakeInfoHost(shared::ModuleContext& ctx) : ctx_(ctx) {}
    shared::ModuleContext& context() override { return ctx_; }
    void ReadHierStack() override {}
    QString StackTopName() override { return {}; }
    QString HierarchyPathPrefix(int) override { return {}; }
    void ShowKernelError(int, const QString&) override {}
    void ZoomOnComponent(const QString&) override {}

private:
    shared::ModuleContext& ctx_;
};

class FakeSimWindow : public SimWindowApi {
public:
    explicit FakeSimWindow(shared::ModuleContext& ctx) : ctx_(ctx), info_(ctx) {}
    designinfo::DesignInfoHost& designInfoHost() override { return info_; }
    SimModule module_;
    QWidget widget_;
    QStringList statusLines;
    QStringList events;  // "menu 0/1", "band 0/1", "frames", "bar <percent>", "blocked 0/1"
    bool menuEnabled = true;
    bool inputBlocked = false;
    SimHooks hooks_;
    bool withHooks = false;

    SimModule& module() override { return module_; }
    shared::ModuleContext& context() override { return ctx_; }
    QWidget* widget() override { return &widget_; }
    void setStatusText(const QString& text) override { statusLines << text; }
    void redrawButtonClick(int, int32_t, const QString&) override {}
    bool runPreprocess() override { return true; }
    void showSimKernelError(int32_t, const QString&) override {}
    void setInputBlocked(bool blocked) override {
        inputBlocked = blocked;
        events << QStringLiteral("blocked %1").arg(blocked ? 1 : 0);
    }
    void setSimMenuEnabled(bool enabled) override {
        menuEnabled = enabled;
        events << QStringLiteral("menu %1").arg(enabled ? 1 : 0);
    }
    void drawTestPointFrames() override { events << QStringLiteral("frames"); }
    void showProgressBand(bool on) override { events << QStringLiteral("band %1").arg(on ? 1 : 0); }
    void drawProgressBar(const QString& text, int percent) override {
        events << QStringLiteral("bar %1").arg(percent);
        progressText = text;
        // What the window's query-unload answers at this moment: a close asked now is refused.
        closeRefusedDuringProgress = closeRefusedDuringProgress && module_.AnalysesRunning;
        ++progressCalls;
    }
    bool closeRefusedDuringProgress = true;
    int progressCalls = 0;
    QString progressText;  // of the last progress call
    const SimHooks* hookTable() const override { return withHooks ? &hooks_ : nullptr; }

private:
    shared::ModuleContext& ctx_;
    FakeInfoHost info_;
};

// Kernel, engine and a fake window; the job folder's path holds a comma.
class AnalysisTest : public testkit::PlatformTest {
protected:
    AnalysisTest() : ctx(QStringLiteral("O2KSIM"), QStringLiteral("O2Ksim"), platform), window(ctx) {
        ctx.mainWindow = &main;
    }
    void SetUp() override {
        mm::setFunctionFolder(std::filesystem::path(OXL_SOURCE_DIR) / "data/template/LIB");
        ASSERT_TRUE(jobs.isValid());
        QDir(jobs.path()).mkpath(QStringLiteral("job,one"));
        jobDir = jobs.filePath(QStringLiteral("job,one"));
        mm::setJobFolder(jobDir.toStdString());
        mm::setMonteCarloSeed(4321);
    }
    void TearDown() override {
        mm::MM_Exit();
        mm::setJobFolder({});
        mm::setMonteCarloSeed(0);
        testkit::PlatformTest::TearDown();
    }
    // The design, preprocessed as the window leaves it: the user's circuit current.
    void build(const std::vector<mm::testing::Part>& parts) {
        ASSERT_TRUE(mm::testing::buildDesign(parts));
        window.module_.FlatCircuitValid = true;
        // The kernel's shared strings outlive a design: no claim of an earlier test stays.
        for (const char* flag : {"O2KDIAGR_BUSY", "DCSWEEP", "MONTECARLO", "PARAMSWEEP", "MW_O2KSPCVR"})
            shared::SetKernelString(QString::fromLatin1(flag), QStringLiteral("0"));
        window.module_.UserHierId = DB_CurHier();
        // The window's preprocess of the flat circuit, then the shown circuit again.
        mm::PreprocessResult r;
        std::string message;
        mm::MM_Preprocess(r, message, 0);
        mm::MM_SetHierarchy(DB_CurHier(), DB_CurHier());
        mm::MM_Preprocess(r, message, 1);
    }
    mm::ProbeRecord probe(int32_t kind, const std::string& net) {
        mm::ProbeRecord p;
        p.kind = kind;
        p.net = mm::testing::netId(net);
        EXPECT_EQ(mm::MM_AddTp(p), 1);
        return p;
    }
    QStringList shownTexts() {
        QStringList out;
        for (const ui::Shown& s : platform.interaction().record()) out << s.title + u'|' + s.text;
        return out;
    }

    QTemporaryDir jobs;
    QString jobDir;
    FakeMainWindow main;
    shared::ModuleContext ctx;
    FakeSimWindow window;
};

// Parts of the test circuits.
inline std::vector<mm::testing::Part> rcCircuit(const char* source = "1") {
    return {{"V1", -10, {{"VDC", source}, {"VAC", "1"}}, {{"P", "IN"}, {"N", "SPL0"}}},
            {"R1", -1, {{"R", "1k"}}, {{"A", "IN"}, {"B", "OUT"}}},
            {"C1", -2, {{"C", "1u"}}, {{"A", "OUT"}, {"B", "SPL0"}}}};
}
inline std::vector<mm::testing::Part> dividerCircuit() {
    return {{"V1", -10, {{"VDC", "10"}, {"VAC", "1"}}, {{"P", "IN"}, {"N", "SPL0"}}},
            {"R1", -1, {{"R", "1k"}}, {{"A", "IN"}, {"B", "OUT"}}},
            {"R2", -1, {{"R", "3k"}}, {{"A", "OUT"}, {"B", "SPL0"}}}};
}

}  // namespace oxl::mixsim::testing
