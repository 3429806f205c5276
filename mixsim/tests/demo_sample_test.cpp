// The sample project "SPICEDEMO.OPB" as a user meets it: every circuit drawn as a schematic (components
// apart, symbols with a body, wires joining each net's pins) and the simulator preprocessing its main
// circuit when opened on it through the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mixsim/analysis/frmSimAnalysis.h"
#include "mixsim/circuit/SIMPREPROCES.h"
#include "mixsim/circuit/sim_functions.h"
#include "mixsim/circuit/sim_hier.h"
#include "mixsim/tests/sim_program_fixture.h"
#include "mixsim/window/SIMMAIN.h"
#include "mixsim/window/clsOxlsim.h"
#include "mixsim/window/test_points.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/mixsim/multimeter.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/forms/registry.h"
#include "platform/outside/waveform_viewer.h"
#include "shared/spicedata/demo_design.h"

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

// The simulator on one circuit of the sample, opened from that circuit's task as the user opens it.
class SampleCircuitTest : public SimProgramWithFunctionsTest {
protected:
    SIMMAIN* openOn(const char* circuit) {
        if (!openSample()) return nullptr;
        window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
        settle(20);
        const int32_t h = OM_FindName(DB_HierarchyMap(), circuit);
        EXPECT_GT(h, 0) << circuit;
        clickExplorerNode(QStringLiteral("OX4_%1").arg(h));
        clickTask(QStringLiteral("TSK,23"));
        settle(20);
        SIMMAIN* w = cls() ? cls()->mainWindow() : nullptr;
        if (!w) return nullptr;
        w->resize(1000, 700);
        settle(50);
        EXPECT_EQ(w->module().CurHierName, QString::fromLatin1(circuit));
        return w;
    }
    // The middle of the first wire segment of a net of the shown circuit.
    static std::pair<int32_t, int32_t> onWire(const char* net) {
        const int32_t n = OM_FindName(DB_NetMap(), net);
        EXPECT_GT(n, 0) << net;
        int32_t pos = OM_GetFirst(DB_BranchMap());
        const int32_t b = B_SearchNetPage(pos, 0, n, -1);
        KBranchPointRecord a{}, c{};
        EXPECT_NE(B_ReadRecord(b, 1, a), 0) << net;
        EXPECT_NE(B_ReadRecord(b, 2, c), 0) << net;
        return {(a.x + c.x) / 2, (a.y + c.y) / 2};
    }
    // A left press and release on the view where the design point is drawn.
    static void press(SIMMAIN& w, std::pair<int32_t, int32_t> at) {
        double px = 0, py = 0;
        w.view.DesignToPixel(at.first, at.second, px, py);
        const QPoint p(int(std::lround(px)), int(std::lround(py)));
        QTest::mousePress(w.ViewPicture, Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseRelease(w.ViewPicture, Qt::LeftButton, Qt::NoModifier, p);
        settle(10);
    }
    static void chooseTool(SIMMAIN& w, int tool, std::initializer_list<int> options) {
        w.SelectFunctionTool(tool);
        for (forms::Tool* t : w.menus.optionTools)
            if (t) t->setChecked(false);
        for (int o : options) w.menus.optionTools[size_t(o)]->setChecked(true);
        if (options.size() == 1) OptionToolChosen(w, *options.begin());
    }
    static mm::MultimeterWindow* meter() {
        for (QWidget* x : QApplication::allWidgets())
            if (auto* m = dynamic_cast<mm::MultimeterWindow*>(x)) return m;
        return nullptr;
    }
    void tick(frmSimAnalysis& f, int row, bool on) {
        f.ogrdAnalysis->setCellChecked(1, row, on);
        emit f.ogrdAnalysis->CheckToggled(1, row, on);
    }
    void type(frmSimAnalysis& f, int row, const QString& text) {
        f.ogrdAnalysis->setTextMatrix(row, 1, text);
        emit f.ogrdAnalysis->EditEnd(1, row);
    }
};

// SUBTEST: 8 V into two 1k/1k dividers in a row. MID, the wire between the two blocks, has no pin of its own
// (3.2 V: the first tap loaded by the second divider); LOW, the second block's output wire, 1.6 V. Test
// points and a waveform marker placed by presses on the wires, a bias point and a transient started from
// the analysis window; then the value tool and the multimeter on the same wires.
TEST_F(SampleCircuitTest, NetsBetweenSubCircuitBlocksReadTheirOwnValues) {
    start();
    SIMMAIN* w = openOn("SUBTEST");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->module().PreprocessDone) << w->PreprocessMessage;
    // The preprocess window lists the nets between the blocks with the others.
    SIMPREPROCES* pre = w->context().forms().find<SIMPREPROCES>();
    ASSERT_NE(pre, nullptr);
    QStringList analog;
    for (int i = 0; i < pre->cboAnalog->count(); ++i) analog << pre->cboAnalog->itemText(i);
    EXPECT_TRUE(analog.contains(QStringLiteral("MID"))) << analog.join(u' ').toStdString();
    EXPECT_TRUE(analog.contains(QStringLiteral("LOW"))) << analog.join(u' ').toStdString();
    const auto mid = onWire("MID"), low = onWire("LOW");
    chooseTool(*w, 2, {0});
    press(*w, mid);
    press(*w, low);
    ASSERT_EQ(mm::MM_TpCount(), 2);
    chooseTool(*w, 3, {0});
    press(*w, mid);
    ASSERT_EQ(mm::MM_TpCount(), 3);

    w->M_Sim_Click();
    frmSimAnalysis* f = FindAnalysisWindow(*w);
    ASSERT_NE(f, nullptr);
    f->SelectNode(QStringLiteral("TRNSNT"));
    type(*f, 0, QStringLiteral("10u"));
    type(*f, 1, QStringLiteral("1m"));
    f->SelectNode(QStringLiteral("ANLYIS"));
    for (int row = 0; row < 8; ++row) tick(*f, row, row <= 1);
    ASSERT_TRUE(f->cmdStart->isEnabled());
    f->cmdStart->click();
    settle(50);
    ASSERT_TRUE(w->module().BiasPointDone);
    ASSERT_TRUE(w->module().TransientDone);

    // The marker's record: MID all along, not the ground.
    auto* viewer = dynamic_cast<outside::WaveformViewerStandIn*>(
        window().moduleHost().moduleOf(QStringLiteral("O2KDIAGR")).get());
    ASSERT_NE(viewer, nullptr);
    ASSERT_FALSE(viewer->diagrams().empty());
    const outside::DiagramSet& set = viewer->diagrams().back();
    ASSERT_EQ(set.curves.size(), 2u);
    ASSERT_FALSE(set.curves[1].samples.empty());
    for (float v : set.curves[1].samples) ASSERT_NEAR(v, 3.2, 1e-3);

    // The value tool on each test point.
    ReloadTestPoints(*w);
    chooseTool(*w, 6, {});
    const struct {
        size_t index;
        double volts;
    } points[] = {{0, 3.2}, {1, 1.6}};
    for (const auto& p : points) {
        const TestPoint tp = w->tps.list[p.index];
        w->ExecFunctionTool(tp.x, tp.y);
        EXPECT_NEAR(std::atof(qPrintable(w->statusText().trimmed())), p.volts, 1e-3)
            << w->statusText().toStdString();
    }

    // The multimeter right after the runs: each wire's own value.
    chooseTool(*w, 2, {3});
    mm::MultimeterWindow* m = meter();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isVisible());
    press(*w, mid);
    EXPECT_EQ(m->placeText(), QStringLiteral("Net MID"));
    EXPECT_EQ(m->valueText(), QStringLiteral("3.200 V"));
    press(*w, low);
    EXPECT_EQ(m->placeText(), QStringLiteral("Net LOW"));
    EXPECT_EQ(m->valueText(), QStringLiteral("1.600 V"));
    window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
    settle(20);
}

}  // namespace
}  // namespace oxl::mixsim::testing
