// The sample project SPICEDEMO, built, saved and reopened, each circuit's netlist run through ngspice and its
// node voltages compared with values worked out by hand.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "shared/spicedata/demo_design.h"
#include "spice/tests/engine_run.h"

using namespace oxl::spicedata;
using spicetest::runNetlist;

namespace {

// The thermal voltage kT/q, about 25.865 mV at 300.15 K. The diode and transistor expectations
// below scale with it, so it has to match the temperature the simulator runs at.
const double kVt = 1.380649e-23 * 300.15 / 1.602176634e-19;  // at ngspice's default 27 °C

// The project is built once for the suite and loaded again from disk before each test. A test
// first selects a circuit and writes its netlist, then hands that text to ngspice and looks
// voltages up by net number.
class SpiceDemo : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(dir().isValid());
        QString error;
        ASSERT_TRUE(BuildSpiceDemo(QStringLiteral(OXL_SOURCE_DIR "/data/template/SYS"), path(), error))
            << error.toStdString();
    }
    // A function-local static keeps the directory, and the project file in it, in place until the
    // program ends.
    static QTemporaryDir& dir() {
        static QTemporaryDir d;
        return d;
    }
    static QString path() { return QDir(dir().path()).filePath(QStringLiteral("SPICEDEMO.OPB")); }
    void SetUp() override {
        ASSERT_NE(DB_LoadDataBase(path().toLocal8Bit().constData()), 0) << K_LastError();
        Folders().Subcircuits = QStringLiteral(OXL_SOURCE_DIR "/data/template/OXS_SBK");
    }
    void TearDown() override { DB_DiscardDataBase(); }

    QString netlistOf(const char* circuit) {
        const int32_t h = OM_FindName(DB_HierarchyMap(), circuit);
        // EXPECT rather than ASSERT, because the fatal form cannot be used in a function that
        // returns a value.
        EXPECT_NE(h, 0);
        EXPECT_NE(DB_SetCurHier(h), 0);
        NetlistRequest req;
        req.Title = QString::fromLatin1(circuit);
        QString text;
        // Starts non-zero, so a writer that never sets it fails the check for 0 below.
        int32_t status = 1;
        NetlistError err;
        std::string bytes;
        WriteSpiceNetlistText(status, req, bytes, err);
        text = oxl::compat::fromAnsi(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        EXPECT_EQ(status, 0) << err.Code << " " << err.Text.toStdString();
        return text;
    }
    // Nets go by their number in the net map, not by name, so the project must be loaded when this
    // is called.
    static std::string v(const char* net) {
        return "V(" + std::to_string(OM_FindName(DB_NetMap(), net)) + ")";
    }
    // Linear interpolation of y at x.
    static double at(const std::vector<double>& xs, const std::vector<double>& ys, double x) {
        // Takes the first sample at or past x and starts at 1 so that a left neighbour exists.
        // With xs 0, 2 and ys 0, 10, x = 0.5 gives 2.5. The xs must ascend; an x past the end
        // gives the last y.
        for (size_t i = 1; i < xs.size(); ++i)
            if (xs[i] >= x) return ys[i - 1] + (ys[i] - ys[i - 1]) * (x - xs[i - 1]) / (xs[i] - xs[i - 1]);
        return ys.back();
    }
};

TEST_F(SpiceDemo, RcLowPassDcStepAndCorner) {
    const QString text = netlistOf("MAINHIER");
    const std::string out = v("OUT");
    auto op = runNetlist(text, "op", {out});
    ASSERT_TRUE(op.count(out));
    EXPECT_NEAR(op[out].real.at(0), 1.0, 1e-6);
    auto tran = runNetlist(text, "tran 1e-6 3e-3 0 1e-6", {"time", out});
    ASSERT_TRUE(tran.count(out));
    const double rc = 1e-3;
    // After one time constant, 1 ms, the output stands at 1 - 1/e = 0.632 V, accepted within 1 %.
    EXPECT_NEAR(at(tran["time"].real, tran[out].real, rc), 1 - std::exp(-1.0), 0.632 * 0.01);
    const double fc = 1 / (2 * M_PI * rc);
    // A sweep of a single point at the corner, about 159.155 Hz, where the gain is 1/√2, or
    // -3.0103 dB.
    auto ac = runNetlist(text, ("ac lin 1 " + std::to_string(fc) + " " + std::to_string(fc)).c_str(), {out});
    ASSERT_TRUE(ac.count(out));
    EXPECT_NEAR(20 * std::log10(std::abs(ac[out].complex.at(0))), -3.0103, 0.05);
}

TEST_F(SpiceDemo, RectifierPeakIsTheSinePeakLessTheDiodeDrop) {
    const QString text = netlistOf("RECTIFIER");
    const std::string out = v("DC");
    auto tran = runNetlist(text, "tran 1e-5 40e-3 0 1e-5", {out});
    ASSERT_TRUE(tran.count(out));
    const double peak = *std::max_element(tran[out].real.begin(), tran[out].real.end());
    double vd = 0.7;
    // Fixed-point iteration for the drop with 1 kΩ as load: 0.7 V gives 9.3 mA and so 0.7128 V,
    // which then barely moves. The expected peak is about 9.287 V.
    for (int i = 0; i < 100; ++i) vd = kVt * std::log((10 - vd) / 1000 / 1e-14 + 1);
    EXPECT_NEAR(peak, 10 - vd, (10 - vd) * 0.02);
    // A replace that finds no match changes nothing, so the operating point below would silently
    // run on the sine source.
    ASSERT_TRUE(text.contains(QStringLiteral("SIN ( 0 10 50 0 0 0 )"))) << text.toStdString();
    // The forward drop at about 1 mA of the model, from the diode equation, within 1 mV.
    auto op =
        runNetlist(QString(text).replace(QStringLiteral("SIN ( 0 10 50 0 0 0 )"), QStringLiteral("DC 1.6")),
                   "op", {out, v("AC")});
    ASSERT_TRUE(op.count(out));
    const double drop = op[v("AC")].real.at(0) - op[out].real.at(0);
    const double i = op[out].real.at(0) / 1000;
    // Makes sure the diode really conducts before its drop is compared; about 0.95 mA is expected
    // from 1.6 V.
    ASSERT_GT(i, 0.5e-3);
    EXPECT_NEAR(drop, kVt * std::log(i / 1e-14 + 1), 1e-3);
}

TEST_F(SpiceDemo, AmplifierBiasPointFromDividerBetaAndDiodeEquation) {
    const QString text = netlistOf("AMPLIFIER");
    auto op = runNetlist(text, "op", {v("BASE"), v("EMITTER"), v("COLLECTOR")});
    ASSERT_EQ(op.size(), 3u);
    // The base divider as its Thévenin equivalent: 2.105 V behind about 8.25 kΩ.
    const double vth = 12 * 10e3 / 57e3, rth = 47e3 * 10e3 / 57e3, bf = 100;
    double ie = 1e-3;
    // Alternates between the base-emitter voltage for a current and the current that voltage
    // leaves. From 1 mA it goes to 1.341 mA and settles near 1.334 mA, so base, emitter and
    // collector come to about 2.00, 1.33 and 5.79 V.
    for (int i = 0; i < 200; ++i) {
        const double vbe = kVt * std::log(ie * bf / (bf + 1) / 1e-14);
        ie = (vth - vbe) / (1000 + rth / (bf + 1));
    }
    const double ve = ie * 1000, vb = vth - ie / (bf + 1) * rth, vc = 12 - ie * bf / (bf + 1) * 4700;
    EXPECT_NEAR(op[v("BASE")].real.at(0), vb, vb * 0.02);
    EXPECT_NEAR(op[v("EMITTER")].real.at(0), ve, ve * 0.02);
    EXPECT_NEAR(op[v("COLLECTOR")].real.at(0), vc, vc * 0.02);
}

TEST_F(SpiceDemo, TwoDividersAndAFollower) {
    const QString text = netlistOf("SUBTEST");
    // Each definition must appear exactly once, although two instances use the divider.
    EXPECT_EQ(text.count(QStringLiteral(".SUBCKT DIVIDER")), 1);
    EXPECT_EQ(text.count(QStringLiteral(".SUBCKT OPAMP1")), 1);
    auto op = runNetlist(text, "op", {v("MID"), v("LOW"), v("OUT")});
    ASSERT_EQ(op.size(), 3u);
    // X2 (2 k to ground) loads X1's lower 1 k: 1 k || 2 k.
    const double mid = 8 * (2.0 / 3) / (1 + 2.0 / 3), low = mid / 2;
    // The loaded lower arm is 2/3 kΩ, so MID is 3.2 V and LOW 1.6 V. The follower's output gets a
    // wider tolerance, 1.6 mV against 1.6 µV.
    EXPECT_NEAR(op[v("MID")].real.at(0), mid, mid * 1e-6);
    EXPECT_NEAR(op[v("LOW")].real.at(0), low, low * 1e-6);
    EXPECT_NEAR(op[v("OUT")].real.at(0), low, low * 1e-3);
}

TEST_F(SpiceDemo, WritingLeavesCircuitGroundAndNodeViewAsTheyWere) {
    const int32_t h = OM_FindName(DB_HierarchyMap(), "SUBTEST");
    ASSERT_NE(DB_SetCurHier(h), 0);
    GroundNet() = 4711;
    N_SetNodeView(1);
    NetlistRequest req;
    int32_t status = 1;
    NetlistError err;
    std::string bytes;
    WriteSpiceNetlistText(status, req, bytes, err);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(DB_CurHier(), h);
    EXPECT_EQ(GroundNet(), 4711);
    // The call hands back the previous setting, so it checks that the view is still 1 while
    // switching it to 0.
    EXPECT_EQ(N_SetNodeView(0), 1);
}

}  // namespace
