// The ngspice session on its own: start-up without the engine's "spinit" (the session loads the code models),
// a detach request from the engine (the next use starts a fresh engine), listener scopes. A program of its
// own: the environment must be set before the library is first loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engines/ngspice/session.h"
#include "platform/testkit/env_guard.h"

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

}  // namespace
}  // namespace oxl::ngs
