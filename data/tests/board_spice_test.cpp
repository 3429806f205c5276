// The shipped board sample's circuit written as a SPICE netlist and run through ngspice: the bias point of
// the differential pair against a hand calculation.
#include <gtest/gtest.h>

#include <cmath>

#include "oxlkrn/kernel.h"
#include "spice/data/netlist.h"
#include "spice/tests/engine_run.h"

namespace {

using namespace oxl::spicedata;

const double kVt = 1.380649e-23 * 300.15 / 1.602176634e-19;  // at ngspice's default 27 °C

std::string v(const char* net) {
    return "V(" + std::to_string(OM_FindName(DB_NetMap(), net)) + ")";
}

TEST(BoardSampleSpice, TheTailCurrentOfThePairFollowsFromTheBiasDivider) {
    ASSERT_NE(DB_LoadDataBase(OXL_TEMPLATE_DIR "/JOB/BOARDDEMO.OPB"), 0) << K_LastError();
    ASSERT_NE(DB_SetCurHier(OM_FindName(DB_HierarchyMap(), "MAINHIER")), 0);
    NetlistRequest req;
    req.Title = QStringLiteral("MAINHIER");
    QString text;
    int32_t status = 1;
    NetlistError err;
    WriteSpiceNetlist(
        status, req,
        [&](const QString& t) {
            text += t + QStringLiteral("\r\n");
            return true;
        },
        err);
    ASSERT_EQ(status, 0) << err.Code << " " << err.Text.toStdString();
    const std::vector<std::string> names = {v("BIAS"), v("EMIT"), v("TAIL"), v("OUT1"), v("OUT2"), v("REF")};
    auto op = spicetest::runNetlist(text, "op", names);
    DB_DiscardDataBase();
    ASSERT_EQ(op.size(), names.size()) << text.toStdString();

    // Q1 sinks the tail current set by its base divider (100 k over 10 k from 12 V) and 1 k emitter resistor.
    const double vth = 12 * 10e3 / 110e3, rth = 100e3 * 10e3 / 110e3, bf = 100;
    double ie = 1e-4;
    for (int i = 0; i < 200; ++i) {
        const double vbe = kVt * std::log(ie * bf / (bf + 1) / 1e-14);
        ie = (vth - vbe) / (1000 + rth / (bf + 1));
    }
    EXPECT_NEAR(op[v("EMIT")].real.at(0), ie * 1000, ie * 1000 * 0.02);
    const double tail = ie * bf / (bf + 1);
    // The pair shares it: the drops over its two 10 k collector resistors add up to the tail current.
    const double out1 = op[v("OUT1")].real.at(0), out2 = op[v("OUT2")].real.at(0);
    EXPECT_NEAR((24 - out1 - out2) / 10e3, tail * bf / (bf + 1), tail * 0.02);
    for (double out : {out1, out2}) {
        EXPECT_GT(out, op[v("TAIL")].real.at(0) + 1) << "a transistor of the pair saturated";
        EXPECT_LT(out, 12);
    }
    // The reference divider halves the supply, less the base current of Q3 through its 5 k source.
    EXPECT_NEAR(op[v("REF")].real.at(0), 6.0, 0.05);
}

}  // namespace
