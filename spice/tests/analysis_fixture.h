/*
 * Runs analyses on a demo design held in the kernel database and collects what RunAnalysis hands
 * to its services. SetUp builds the design, makes one circuit current, loads the console and fills
 * the services with lambdas that append to the fixture's lists. A test may then switch the
 * circuit, change the set-up or save an output list before it calls run, and afterwards looks at
 * the lists or reads values out of the published curves. Much of the state lies in globals of the
 * libraries, so TearDown has to put it back for the next test.
 */
#pragma once
// RunAnalysis, the console and the analysis dialog on SPICEDEMO's circuits with the real engine; the viewers
// are stand-ins that record what reaches them.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <memory>

#include "oxlkrn/kernel.h"
#include "platform/engines/spice/spcomm.h"
#include "platform/forms/registry.h"
#include "platform/testkit/testkit.h"
#include "shared/module_context.h"
#include "shared/spicedata/demo_design.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/result_marks.h"
#include "shared/spicedata/statements.h"
#include "spice/analysis/SPICANAL.h"
#include "spice/analysis/SPICEXES.h"
#include "spice/analysis/SPICTEMP.h"
#include "spice/analysis/editor_run.h"
#include "spice/analysis/run_analysis.h"
#include "spice/tests/fixtures/spice_demo.h"

using namespace oxl;
using namespace oxl::spice;
namespace sd = oxl::spicedata;

namespace oxl::spice::testing {

// A console whose run the engine could not do: it ran nothing and says the run failed.
struct FailingConsole : ConsoleRunner {
    void runLines(const QStringList&, sd::RunLineSink&, sd::RunLineSink&) override {}
    // Failed and stopped are separate answers: this run fails without anyone having stopped it.
    bool lastRunFailed() const override { return true; }
    bool lastRunStopped() const override { return false; }
};

class RunAnalysisTest : public testkit::PlatformTest {
protected:
    // The design must exist before circuit() looks up a hierarchy by name. A fatal assertion here
    // or in circuit() makes GoogleTest skip the test body, but TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(sd::BuildSpiceDemoForTest());
        sd::Folders().Work = sd::Folders().CodeModels = sd::Folders().UserNodes = tmp.path();
        InstallAnalysisLookups(m);
        circuit("MAINHIER");
        console = &ctx.forms().load<SPICEXES>(ctx);
        services.DesignName = QStringLiteral("SPICEDEMO");
        services.console = console;
        services.kernelError = [this](int32_t code, const QString&) { errors.push_back(code); };
        services.messageBox = [this](const QString& t) { messages << t; };
        // Refuses only a claim made while viewerBusy is set; a release succeeds either way.
        services.setDiagramBusy = [this](bool claim) { return !(claim && viewerBusy); };
        services.viewer.publishResults = [this](const shr::WaveformResult& r) { published.push_back(r); };
        services.viewer.sendCommand = [this](const QString& t, const QString& c) {
            commands << t + u'|' + c;
        };
        services.viewer.showTextFile = [this](const QString& p) {
            QFile f(p);
            f.open(QIODevice::ReadOnly);
            // The content is read during the call, so a later rewrite of the file does not change
            // what the test sees. An entry has the form "name|content".
            texts << QFileInfo(p).fileName() + u'|' + QString::fromLatin1(f.readAll());
            return true;
        };
        services.signalOptions.netName = [](int32_t n) { return QString::fromLatin1(O_GetName(N_Net(n))); };
        services.signalOptions.componentName = [](int32_t c) {
            return QString::fromLatin1(O_GetName(C_Component(c)));
        };
        RunState(m) = AnalysisRunState{};
    }
    // The forms go first, while the engine and the database are still there for their unload code.
    // The base class comes last, since its platform serves the context.
    void TearDown() override {
        ctx.forms().unloadAll();
        sd::ForgetResultMarks();
        sd::ImportedResultsTable().clear();
        sd::HierarchyPrefixProvider() = nullptr;
        sd::SetDesignLookups({});
        oxspice::ShutdownEngine();
        DB_DiscardDataBase();
        PlatformTest::TearDown();
    }
    // Ground net and set-up are read for the current hierarchy, so they follow the switch. The
    // call overwrites `setup`: changes a test makes to it must come afterwards.
    void circuit(const char* name) {
        ASSERT_NE(DB_SetCurHier(OM_FindName(DB_HierarchyMap(), name)), 0);
        sd::GroundNet() = sd::FindGroundNet();
        ReadAnalysisSetup(setup);
        sd::ForgetResultMarks();
    }
    static int32_t net(const char* n) { return OM_FindName(DB_NetMap(), n); }
    static int32_t comp(const char* n) { return OM_FindName(DB_SchCompMap(), n); }
    // The request flag is raised anew for each run; the rest of the run state carries over between
    // runs of one test.
    RunOutcome run(int32_t analysis) {
        setup.CurrentAnalysis = analysis;
        RunState(m).RunRequested = true;
        return RunAnalysis(setup, RunState(m), services);
    }
    // Null when the set was not published or has no curve of exactly that name. The pointer goes
    // into `published`, so a further run that publishes may invalidate it.
    const shr::WaveCurve* curve(size_t set, const std::string& name) {
        if (set >= published.size()) return nullptr;
        for (const auto& c : published[set].curves)
            if (c.name == name) return &c;
        return nullptr;
    }
    // Interpolates linearly between the samples around `where`; x must rise and y have as many
    // samples. For x 0, 1, 2 and y 0, 10, 30, a `where` of 1.5 stops at k = 2 and gives 10 + 20 *
    // 0.5 / 1 = 20. Beyond the last sample, or with fewer than two, the result is NAN, which fails
    // ordinary comparisons.
    static double at(const shr::WaveCurve& x, const shr::WaveCurve& y, double where) {
        size_t k = 1;
        while (k < x.samples.size() && x.samples[k] < where) ++k;
        if (k >= x.samples.size()) return NAN;
        return y.samples[k - 1] + (y.samples[k] - y.samples[k - 1]) * (where - x.samples[k - 1]) /
                                      (x.samples[k] - x.samples[k - 1]);
    }
    void saveList(int32_t analysis, std::vector<sd::OutputRequest> list, int32_t options = 0) {
        // Starts at 1, so a save that leaves the status untouched fails the assertion too.
        int32_t status = 1;
        sd::SaveOutputRequests(status, 0, analysis, options, list);
        ASSERT_EQ(status, 0);
    }

    // Clicks the console's Stop once the transient has stepped for a while (its progress line shows): a fixed
    // delay from the start can fall before the first time step on a loaded machine or under the sanitizers.
    // The click's time goes to `stoppedAt` when given.
    void stopOnceStepping(QElapsedTimer* stoppedAt = nullptr, int steppingMs = 300) {
        // As a child of the console the timer goes with it if the run ends before the stop is due.
        auto* poll = new QTimer(console);
        // Shared, because the lambda outlives this function and needs the same clock at each tick.
        auto stepping = std::make_shared<QElapsedTimer>();
        QObject::connect(poll, &QTimer::timeout, console, [this, poll, stepping, stoppedAt, steppingMs] {
            const int lines = console->F_SimStatus->count();
            const QString last = lines ? console->F_SimStatus->item(lines - 1)->text() : QString();
            if (!last.startsWith(u"tran") || !last.endsWith(u'%')) return;
            // The clock starts at the first progress line seen and is not restarted, so the click
            // comes at the first matching tick at least `steppingMs` later.
            if (!stepping->isValid()) stepping->start();
            if (stepping->elapsed() < steppingMs) return;
            poll->deleteLater();
            // deleteLater only schedules the deletion; stopping the timer at once keeps a second
            // tick from clicking Stop again if events are handled during the click.
            poll->stop();
            if (stoppedAt) stoppedAt->start();
            console->cmdStop_Click();
        });
        poll->start(20);
    }

    QTemporaryDir tmp;
    shared::ModuleContext ctx{QStringLiteral("O2KSPCED"), QStringLiteral("O2Kspced"), platform};
    SpiceModule m;
    // Belongs to the form registry and is gone after unloadAll in TearDown.
    SPICEXES* console = nullptr;
    AnalysisSetup setup;
    AnalysisRunServices services;
    bool viewerBusy = false;
    std::vector<int32_t> errors;
    QStringList messages, commands, texts;
    std::vector<shr::WaveformResult> published;
};

}  // namespace oxl::spice::testing

using oxl::spice::testing::FailingConsole;
using oxl::spice::testing::RunAnalysisTest;
