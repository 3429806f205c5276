// The ngspice session on its own: start-up without the engine's "spinit" (the session loads the code models),
// a detach request from the engine (the next use starts a fresh engine), listener scopes. A program of its
// own: the environment must be set before the library is first loaded.
#include <gtest/gtest.h>

#include <malloc.h>
#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engines/ngspice/session.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/input.h"

namespace oxl::ngs {
namespace {

struct Collect : Listener {
    std::vector<std::string> text, status;
    void engineText(std::string_view line, bool) override { text.emplace_back(line); }
    void engineStatus(std::string_view line) override { status.emplace_back(line); }
    bool has(std::string_view s) const {
        for (const auto& l : text)
            if (l.find(s) != std::string::npos) return true;
        return false;
    }
};

const std::vector<std::string> kInverter = {"inverter",
                                            "v1 in 0 dc 5",
                                            "aadc [in] [d1] adc1",
                                            "ainv d1 d2 inv1",
                                            ".model adc1 adc_bridge(in_low=1 in_high=2)",
                                            ".model inv1 d_inverter",
                                            ".end"};

// Runs first: the library is not loaded yet in this process.
TEST(NgspiceSession, WithoutSpinitTheSessionLoadsTheCodeModels) {
    testkit::EnvGuard env;
    env.set("SPICE_LIB_DIR", "/nonexistent");
    Session& s = Session::instance();
    ASSERT_TRUE(s.available()) << s.unavailableReason();
    for (const char* lib : {"analog", "digital", "xtradev", "xtraevt", "table", "spice2poly"})
        EXPECT_TRUE(s.codeModelLoaded(lib)) << lib;
    Collect out;
    Session::ListenerScope scope(out);
    ASSERT_EQ(s.loadCircuit(kInverter), 0);
    EXPECT_EQ(s.runInBackground("op"), RunEnd::Done);
    const auto nodes = s.eventNodes();
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), "d2"), nodes.end());
    const auto d2 = s.eventData("d2");
    ASSERT_FALSE(d2.empty());
    EXPECT_EQ(d2.back().value, "0s");
    // A library already loaded is not loaded twice.
    EXPECT_TRUE(s.loadCodeModel("/usr/lib/x86_64-linux-gnu/ngspice/digital.cm"));
    EXPECT_FALSE(out.has("Error"));
}

TEST(NgspiceSession, DetachRequestGivesAFreshEngineAtTheNextUse) {
#if defined(__SANITIZE_ADDRESS__)
    // The engine keeps some of its own memory for good; once the library is unloaded the leak checker can no
    // longer tell those blocks from ours.
    GTEST_SKIP() << "unloads the engine library";
#endif
    Session& s = Session::instance();
    ASSERT_TRUE(s.available());
    {
        Collect out;
        Session::ListenerScope scope(out);
        ASSERT_EQ(s.loadCircuit({"divider", "v1 1 0 dc 2", "r1 1 2 1k", "r2 2 0 1k", ".end"}), 0);
        ASSERT_EQ(s.runInBackground("op"), RunEnd::Done);
        s.command("quit");
    }
    // Reloaded: no circuit and no plot of before.
    ASSERT_TRUE(s.available());
    Collect out;
    Session::ListenerScope scope(out);
    const auto plots = s.plots();
    EXPECT_EQ(
        std::count_if(plots.begin(), plots.end(), [](const std::string& p) { return p.rfind("op", 0) == 0; }),
        0);
    ASSERT_EQ(s.loadCircuit({"divider", "v1 1 0 dc 4", "r1 1 2 1k", "r2 2 0 1k", ".end"}), 0);
    ASSERT_EQ(s.runInBackground("op"), RunEnd::Done);
    const auto v = s.vector("op1.V(2)");
    ASSERT_TRUE(v.has_value());
    EXPECT_NEAR(v->real.at(0), 2.0, 1e-9);
}

TEST(NgspiceSession, OutputReachesOnlyTheInnermostScope) {
    Session& s = Session::instance();
    ASSERT_TRUE(s.available());
    Collect outer, inner;
    Session::ListenerScope a(outer);
    {
        Session::ListenerScope b(inner);
        s.command("echo inner line");
    }
    s.command("echo outer line");
    EXPECT_TRUE(inner.has("inner line"));
    EXPECT_FALSE(inner.has("outer line"));
    EXPECT_TRUE(outer.has("outer line"));
    EXPECT_FALSE(outer.has("inner line"));
    EXPECT_EQ(s.command("no_such_command_here"), 1);
}

// A load with other work meanwhile: the work runs while the engine parses; a call into the engine from it
// waits for the load's end and hears only its own lines; the load's verdict and lines reach the load's
// caller alone, a refusal included; work that throws leaves the engine loaded and usable.
TEST(NgspiceSession, ACircuitLoadedAlongsideOtherWorkKeepsItsOwnVerdictAndLines) {
    Session& s = Session::instance();
    ASSERT_TRUE(s.available());
    const std::vector<std::string> divider = {"divider", "v1 1 0 dc 2", "r1 1 2 1k", "r2 2 0 1k", ".end"};
    const std::vector<std::string> refused = {"refused", "v1 1 0 dc 2", "q1 1 2 0 nosuchmodel", ".end"};
    const struct {
        const char* name;
        const std::vector<std::string>& deck;
        int rc;
    } cases[] = {{"accepted", divider, 0}, {"refused", refused, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Collect outer, inner;
        Session::ListenerScope scope(outer);
        bool loadingMeanwhile = false;
        int nested = -1;
        const int rc = s.loadCircuit(c.deck, [&] {
            loadingMeanwhile = s.loading();
            Session::ListenerScope own(inner);
            nested = s.command("echo work done meanwhile");
        });
        EXPECT_EQ(rc, c.rc);
        EXPECT_TRUE(loadingMeanwhile);
        EXPECT_FALSE(s.loading());
        EXPECT_EQ(nested, 0);
        EXPECT_TRUE(inner.has("work done meanwhile"));
        EXPECT_EQ(inner.text.size(), 1u);
        EXPECT_FALSE(outer.has("work done meanwhile"));
        // The same deck loaded plainly says the same.
        Collect plain;
        {
            Session::ListenerScope again(plain);
            EXPECT_EQ(s.loadCircuit(c.deck), c.rc);
        }
        EXPECT_EQ(outer.text, plain.text);
    }
    Collect out;
    Session::ListenerScope scope(out);
    EXPECT_THROW(s.loadCircuit({"divider", "v1 1 0 dc 4", "r1 1 2 1k", "r2 2 0 1k", ".end"},
                               [] { throw std::runtime_error("meanwhile failed"); }),
                 std::runtime_error);
    EXPECT_FALSE(s.loading());
    ASSERT_EQ(s.runInBackground("op"), RunEnd::Done);
    const auto v = s.vector(s.plots().front() + ".V(2)");
    ASSERT_TRUE(v.has_value());
    EXPECT_NEAR(v->real.at(0), 2.0, 1e-9);
}

#ifdef __GLIBC__
// The engine keeps part of a removed circuit until it removes another: a layer done with the engine has it
// let go, and the circuit loaded before stays current and runs as it did; the caller hears nothing of it.
TEST(NgspiceSession, WhatTheEngineKeepsOfARemovedCircuitGoesWhenLetGo) {
    Session& s = Session::instance();
    ASSERT_TRUE(s.available());
    const auto inUse = [] { return static_cast<long long>(::mallinfo2().uordblks); };
    Collect out;
    Session::ListenerScope scope(out);
    ASSERT_EQ(s.loadCircuit({"divider", "v1 1 0 dc 2", "r1 1 2 1k", "r2 2 0 1k", ".end"}), 0);
    std::vector<std::string> chain = {"chain", "v1 n0 0 dc 1"};
    char line[48];
    for (int i = 1; i <= 30000; ++i) {
        std::snprintf(line, sizeof line, "r%d n%d n%d 1k", i, i - 1, i);
        chain.emplace_back(line);
    }
    chain.push_back("rend n30000 0 1k");
    chain.push_back(".end");
    ASSERT_EQ(s.loadCircuit(chain), 0);
    chain = {};
    ASSERT_EQ(s.command("remcirc"), 0);
    s.command("destroy all");
    out.text.clear();
    const long long removed = inUse();
    s.letGoOfRemovedCircuits();
#if !defined(__SANITIZE_ADDRESS__)  // its allocator keeps the C library's counts at 0
    EXPECT_GT(removed - inUse(), 1500LL << 10);
#else
    (void)removed;
#endif
    EXPECT_TRUE(out.text.empty()) << out.text.front();
    ASSERT_EQ(s.runInBackground("op"), RunEnd::Done);
    const auto v = s.vector(s.plots().front() + ".V(2)");
    ASSERT_TRUE(v.has_value());
    EXPECT_NEAR(v->real.at(0), 1.0, 1e-9);
}
#endif

// A window of the program as the run box meets it: a button, a key of its own, and a close it answers.
class ProgramWindow : public QWidget {
public:
    explicit ProgramWindow(bool refuseClose) : refuseClose_(refuseClose) {
        button = new QPushButton(QStringLiteral("Act"), this);
        button->resize(120, 40);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
        QObject::connect(key, &QShortcut::activated, [this] { ++keys; });
        resize(300, 200);
    }
    QPushButton* button = nullptr;
    int clicks = 0, keys = 0, closeRequests = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closeRequests;
        // A busy window stays and says why; an idle one goes.
        if (refuseClose_)
            event->ignore();
        else
            event->accept();
    }

private:
    bool refuseClose_;
};

// While a long run's box is up, the window manager's close (title-bar button, Alt+F4) of the program's other
// windows reaches them and they answer it; their clicks and keys are held until the run ends. A modal run box
// made the toolkit drop every such close before the window could say why it stays.
TEST(NgspiceSession, DuringARunAWindowManagerCloseReachesTheWindowsWhileTheirInputWaits) {
    Session& s = Session::instance();
    ASSERT_TRUE(s.available());
    Collect out;
    Session::ListenerScope scope(out);
    ProgramWindow busy(true), idle(false);
    busy.show();
    idle.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&busy));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&idle));
    ASSERT_EQ(s.loadCircuit({"rc", "v1 1 0 sin(0 1 1k)", "r1 1 2 1k", "c1 2 0 1u", ".end"}), 0);
    struct Seen {
        bool boxUp = false, busyTookClose = true, idleTookClose = false, busyVisible = false,
             fallback = false;
        int clicks = -1, keys = -1, busyRequests = 0, idleRequests = 0;
    } seen;
    QObject scopeOfTimers;
    QTimer look;
    look.setInterval(50);
    QObject::connect(&look, &QTimer::timeout, &scopeOfTimers, [&] {
        QWidget* box = testkit::shownWindow(QStringLiteral("SimulationRunning"));
        if (!box) return;
        look.stop();
        seen.boxUp = true;
        // The user clicks into the busy window and presses its key there.
        testkit::pressThroughWindow(busy.button);
        busy.windowHandle()->requestActivate();
        QApplication::setActiveWindow(&busy);
        QTest::keyClick(busy.windowHandle(), Qt::Key_S, Qt::ControlModifier);
        seen.clicks = busy.clicks;
        seen.keys = busy.keys;
        seen.busyTookClose = testkit::closeBox(&busy);
        seen.busyRequests = busy.closeRequests;
        seen.busyVisible = busy.isVisible();
        seen.idleTookClose = testkit::closeBox(&idle);
        seen.idleRequests = idle.closeRequests;
        if (auto* stop = box->findChild<QPushButton*>(QStringLiteral("Stop"))) stop->click();
    });
    look.start();
    QTimer::singleShot(60000, &scopeOfTimers, [&] {
        if (!s.running()) return;
        seen.fallback = true;
        s.stop();
    });
    EXPECT_EQ(s.runInBackground("tran 10n 10"), RunEnd::Stopped);
    look.stop();
    ASSERT_TRUE(seen.boxUp) << "the run box never came up";
    EXPECT_FALSE(seen.fallback) << "the run box's Stop did not stop the run";
    EXPECT_EQ(seen.clicks, 0);
    EXPECT_EQ(seen.keys, 0);
    EXPECT_EQ(seen.busyRequests, 1);
    EXPECT_FALSE(seen.busyTookClose);
    EXPECT_TRUE(seen.busyVisible);
    EXPECT_EQ(seen.idleRequests, 1);
    EXPECT_TRUE(seen.idleTookClose);
    EXPECT_FALSE(idle.isVisible());
    // The run over, the window takes its clicks again.
    testkit::pressThroughWindow(busy.button);
    EXPECT_EQ(busy.clicks, 1);
    s.command("destroy all");
    s.command("remcirc");
}

}  // namespace
}  // namespace oxl::ngs
