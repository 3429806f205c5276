// The sample project "SPICEDEMO.OPB" as a user meets it: every circuit drawn as a schematic (components
// apart, symbols with a body, wires joining each net's pins) and the simulator preprocessing its main
// circuit when opened on it through the program.
#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mixsim/circuit/SIMPREPROCES.h"
#include "mixsim/circuit/sim_functions.h"
#include "mixsim/circuit/sim_hier.h"
#include "mixsim/tests/sim_program_fixture.h"
#include "mixsim/window/SIMMAIN.h"
#include "oxlkrn/kernel.h"
#include "platform/forms/registry.h"
#include "spice/data/demo_design.h"

namespace oxl::mixsim::testing {
namespace {

// The sample's circuits and what each holds.
struct SampleCircuit {
    const char* name;
    int components;
    int nets;
};
const SampleCircuit kCircuits[] = {
    {"MAINHIER", 3, 3}, {"RECTIFIER", 3, 3}, {"AMPLIFIER", 6, 5}, {"DIVIDER", 2, 3}, {"SUBTEST", 4, 5}};

// Joins the points of wires: a union of "n<node>" and "j<junction>" keys.
class Joins {
public:
    std::string find(const std::string& k) {
        auto it = up_.find(k);
        if (it == up_.end() || it->second == k) return k;
        return it->second = find(it->second);
    }
    void join(const std::string& a, const std::string& b) { up_[find(a)] = find(b); }

private:
    std::map<std::string, std::string> up_;
};

class SampleLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(spicedata::BuildSpiceDemo(QStringLiteral(OXL_SOURCE_DIR "/data/template/SYS"), QString(),
                                              error, true))
            << error.toStdString();
    }
    void TearDown() override { DB_DiscardDataBase(); }
};

TEST_F(SampleLayoutTest, EveryCircuitFlattens) {
    for (const SampleCircuit& sc : kCircuits) {
        SCOPED_TRACE(sc.name);
        const int32_t h = OM_FindName(DB_HierarchyMap(), sc.name);
        ASSERT_GT(h, 0);
        ASSERT_NE(DB_SetCurHier(h), 0);
        FlatCircuit fc;
        ASSERT_EQ(BuildFlatCircuit(fc, h, h, QStringLiteral("SPL0")), 0);
        QStringList flat;
        for (size_t i = 1; i < fc.FlatComponents.size(); ++i) flat << fc.FlatComponents[i].FlatName;
        // SUBTEST's two DIVIDER instances take their sub-circuit and port numbers from their symbol.
        if (QLatin1String(sc.name) == QLatin1String("SUBTEST"))
            EXPECT_EQ(flat, (QStringList{"V1", "X1:RA", "X1:RB", "X2:RA", "X2:RB", "U1"}));
        else
            EXPECT_EQ(flat.size(), sc.components);
    }
}

TEST_F(SampleLayoutTest, EveryCircuitIsDrawnApartWithBodiesAndWiresJoiningEachNet) {
    for (const SampleCircuit& sc : kCircuits) {
        SCOPED_TRACE(sc.name);
        const int32_t h = OM_FindName(DB_HierarchyMap(), sc.name);
        ASSERT_GT(h, 0);
        ASSERT_NE(DB_SetCurHier(h), 0);
        // Components: each at a point of its own, each symbol with drawn lines, rectangles or circles.
        std::set<std::pair<int32_t, int32_t>> places;
        int components = 0;
        int32_t pos = OM_GetFirst(DB_SchCompMap());
        while (const int32_t c = OM_SearchMask(DB_SchCompMap(), pos, 0, 0)) {
            KComponentRecord rec;
            ASSERT_NE(C_ReadComponent(c, rec), 0);
            ++components;
            places.insert({rec.x, rec.y});
            const int32_t items = S_SymbolItemArray(rec.symbolId);
            int drawn = 0;
            for (int32_t i = 1; i <= OA_GetCount(items); ++i) {
                KItemRecord item;
                const int32_t kind = I_ReadItem(OA_Object(items, i), item);
                if ((kind == 1 || kind == 3 || kind == 4) && (item.attribute & 1)) ++drawn;
            }
            EXPECT_GE(drawn, 3) << rec.name;
        }
        EXPECT_EQ(components, sc.components);
        EXPECT_EQ(int(places.size()), components);
        // Nets: each has wires, every segment runs across or up, and the wires join all its pins.
        int nets = 0;
        pos = OM_GetFirst(DB_NetMap());
        while (const int32_t n = OM_SearchMask(DB_NetMap(), pos, 0, 0)) {
            if (n < 0) continue;
            KNetRecord net;
            ASSERT_NE(N_ReadNet(n, net), 0);
            SCOPED_TRACE(net.name);
            ++nets;
            Joins joins;
            int wires = 0;
            int32_t bpos = OM_GetFirst(DB_BranchMap());
            while (const int32_t b = B_SearchNetPage(bpos, 0, n, -1)) {
                KBranchRecord br;
                ASSERT_NE(B_ReadBranch(b, br), 0);
                ASSERT_GE(br.recordCount, 2);
                ++wires;
                KBranchPointRecord prev;
                for (int32_t r = 1; r <= br.recordCount; ++r) {
                    KBranchPointRecord rec;
                    ASSERT_NE(B_ReadRecord(b, r, rec), 0);
                    const std::string key = ((rec.kind & 2) ? "n" : "j") + std::to_string(rec.ref);
                    if (r > 1) {
                        EXPECT_TRUE(rec.x == prev.x || rec.y == prev.y)
                            << "slanted segment (" << prev.x << "," << prev.y << ")-(" << rec.x << ","
                            << rec.y << ")";
                        EXPECT_FALSE(rec.x == prev.x && rec.y == prev.y) << "empty segment";
                        joins.join(key, ((prev.kind & 2) ? "n" : "j") + std::to_string(prev.ref));
                    } else {
                        joins.find(key);
                    }
                    prev = rec;
                }
            }
            EXPECT_GT(wires, 0);
            std::set<std::string> groups;
            int pins = 0;
            int32_t npos = OM_GetFirst(N_NodeMap(n));
            while (const int32_t node = OM_SearchMask(N_NodeMap(n), npos, 0, 0)) {
                KNodeRecord rec;
                if (N_ReadNode(n, node, rec) == 0 || rec.schComp == 0) continue;
                ++pins;
                groups.insert(joins.find("n" + std::to_string(node)));
            }
            EXPECT_GT(pins, 0);
            EXPECT_EQ(groups.size(), 1u) << "pins of the net not joined by its wires";
        }
        EXPECT_EQ(nets, sc.nets);
    }
}

using SampleSimulatorTest = SimProgramWithFunctionsTest;

TEST_F(SampleSimulatorTest, TheSimulatorPreprocessesTheSamplesMainCircuit) {
    start();
    SIMMAIN* w = openSample();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->module().CurHierName, QStringLiteral("MAINHIER"));
    // The start-up flattened MAINHIER and the engine took it: V1, R1 and C1 on the sample's own nets.
    SIMPREPROCES* pre = w->context().forms().find<SIMPREPROCES>();
    ASSERT_NE(pre, nullptr);
    EXPECT_TRUE(pre->accepted()) << w->PreprocessMessage;
    EXPECT_TRUE(w->module().PreprocessDone) << w->PreprocessMessage;
    EXPECT_EQ(pre->lblNoComponents->text(), QStringLiteral("3"));
    EXPECT_EQ(w->statusText().trimmed(), QStringLiteral("Preprocess completed"));
    QStringList analog;
    for (int i = 0; i < pre->cboAnalog->count(); ++i) analog << pre->cboAnalog->itemText(i);
    analog.sort();
    EXPECT_EQ(analog, QStringList({"IN", "OUT", "SPL0"}));
    // A second preprocess from the window gives the same.
    EXPECT_TRUE(w->runPreprocess()) << w->PreprocessMessage;
}

}  // namespace
}  // namespace oxl::mixsim::testing
