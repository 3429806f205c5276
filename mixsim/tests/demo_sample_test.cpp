// The sample project "SPICEDEMO.OPB" as a user meets it: every circuit drawn as a schematic (components
// apart, symbols with a body, wires joining each net's pins) and the simulator preprocessing its main
// circuit when opened on it through the program.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mixsim/analysis/frmSimAnalysis.h"
#include "mixsim/browser/SchInfo.h"
#include "mixsim/circuit/SIMPREPROCES.h"
#include "mixsim/circuit/frmSimSetup.h"
#include "mixsim/circuit/sim_functions.h"
#include "mixsim/circuit/sim_hier.h"
#include "mixsim/circuit/sim_preprocess.h"
#include "mixsim/tests/sim_program_fixture.h"
#include "mixsim/window/SIMMAIN.h"
#include "mixsim/window/clsOxlsim.h"
#include "mixsim/window/test_points.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/mixsim/multimeter.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/engines/ngspice/session.h"
#include "platform/forms/registry.h"
#include "platform/outside/text_viewer.h"
#include "platform/outside/waveform_viewer.h"
#include "platform/shr/settings.h"
#include "platform/testkit/input.h"
#include "shared/services/module_state.h"
#include "shared/spicedata/demo_design.h"

namespace oxl::mixsim::testing {
namespace {

// The entries of one of the preprocess window's net lists.
template <class Box>
QStringList itemsOf(Box& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
    return items;
}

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
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
                    // GCC 12 falsely reports the string copies it inlines here (a known false positive).
                    const std::string key = ((rec.kind & 2) ? "n" : "j") + std::to_string(rec.ref);
#pragma GCC diagnostic pop
                    if (r > 1) {
                        EXPECT_TRUE(rec.x == prev.x || rec.y == prev.y)
                            << "slanted segment (" << prev.x << "," << prev.y << ")-(" << rec.x << ","
                            << rec.y << ")";
                        EXPECT_FALSE(rec.x == prev.x && rec.y == prev.y) << "empty segment";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
                        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
                        joins.join(key, ((prev.kind & 2) ? "n" : "j") + std::to_string(prev.ref));
#pragma GCC diagnostic pop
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
    QStringList analog = itemsOf(*pre->cboAnalog);
    analog.sort();
    EXPECT_EQ(analog, QStringList({"IN", "OUT", "SPL0"}));
    // A second preprocess from the window gives the same.
    EXPECT_TRUE(w->runPreprocess()) << w->PreprocessMessage;
}

// The flat circuit is the simulator's scratch: closing the simulator takes it out of the design (a save
// afterwards wrote it into the project file, megabytes on a large design) and frees its lists; the next
// start builds it again.
TEST_F(SampleSimulatorTest, ClosingTheSimulatorTakesTheFlatCircuitOutOfTheDesign) {
    start();
    SIMMAIN* w = openSample();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->module().PreprocessDone) << w->PreprocessMessage;
    ASSERT_NE(OM_Object(DB_HierarchyMap(), kFlatCircuitId), 0);
    ASSERT_GT(SimCircuit().Flat.FlatComponents.size(), 1u);
    window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
    settle(20);
    EXPECT_EQ(OM_Object(DB_HierarchyMap(), kFlatCircuitId), 0);
    EXPECT_EQ(SimCircuit().Flat.FlatComponents.size(), 1u);
    EXPECT_STREQ(O_GetName(OM_Object(DB_HierarchyMap(), DB_CurHier())), "MAINHIER");
    SIMMAIN* again = open();
    ASSERT_NE(again, nullptr);
    settle(20);
    EXPECT_TRUE(again->module().PreprocessDone) << again->PreprocessMessage;
    EXPECT_NE(OM_Object(DB_HierarchyMap(), kFlatCircuitId), 0);
}

// Every pin the sample's wires reach shows "Connected" in the simulator's design browser, as the pins of a
// design wired in the editor do. (The sample left the pins' wired mark unset: every pin read "Unconnected",
// in red, in both browsers.)
TEST_F(SampleSimulatorTest, TheBrowserShowsTheSamplesWiredPinsConnected) {
    start();
    SIMMAIN* w = openSample();
    ASSERT_NE(w, nullptr);
    w->atvSchema->clickTool(*w->atvSchema->findTool(QStringLiteral("M_General")));
    settle();
    SchInfo* info = w->context().forms().find<SchInfo>();
    ASSERT_NE(info, nullptr);
    info->tabInfo->setSelectedItem(2);
    ASSERT_EQ(info->CurrentTab, 2);
    forms::ListBox& list = *info->F_List;
    ASSERT_EQ(list.ListCount(), 3);  // V1, R1, C1
    for (int i = 0; i < list.ListCount(); ++i) {
        SCOPED_TRACE(list.List(i).toStdString());
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                          list.visualRect(list.model()->index(i, 0)).center());
        settle();
        ASSERT_GE(info->lvwInfo->ItemCount(), 2);
        for (int r = 1; r <= info->lvwInfo->ItemCount(); ++r)
            EXPECT_EQ(info->lvwInfo->ItemAt(r)->SubItems(2), QStringLiteral("Connected"))
                << info->lvwInfo->ItemAt(r)->Text().toStdString();
    }
}

// The result window is placed by sizes only, from the screen's corner and 700 twips lower: beside the main
// window the simulator's view keeps its middle, where the page is drawn, in sight.
TEST_F(SampleSimulatorTest, ThePreprocessResultLeavesTheDrawnPageInSight) {
    start();
    SIMMAIN* w = openSample();
    ASSERT_NE(w, nullptr);
    SIMPREPROCES* pre = w->context().forms().find<SIMPREPROCES>();
    ASSERT_NE(pre, nullptr);
    ASSERT_TRUE(pre->isVisible());
    EXPECT_TRUE(pre->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const QRect screen = w->screen()->geometry();
    const QSize sim = w->frameGeometry().size(), form = pre->frameGeometry().size();
    // Placed before it shows: the window manager's frame, not known yet, may add its border.
    EXPECT_NEAR(pre->frameGeometry().left(), screen.left() + std::abs(sim.width() - form.width()) / 2, 4);
    EXPECT_NEAR(pre->frameGeometry().top(),
                screen.top() + std::abs(sim.height() - form.height()) / 2 + 700 / 15, 4);
    // The page was drawn before the result showed, and the view's middle is not under the result window.
    const QImage page = w->ViewPicture->composed();
    const QRgb back = w->ViewPicture->BackColor() & 0xFFFFFF;
    int drawn = 0;
    for (int y = 0; y < page.height(); y += 2)
        for (int x = 0; x < page.width(); x += 2) drawn += (page.pixel(x, y) & 0xFFFFFF) != back;
    EXPECT_GT(drawn, 100);
    // Beside the main window: on a screen too narrow for that the simulator stands whole on it, over the
    // main window's place, and the result window over its middle (a desktop's screen is the window-manager
    // tests' case).
    if (w->frameGeometry().left() >= window().frameGeometry().right()) {
        const QPoint middle = w->ViewPicture->mapToGlobal(w->ViewPicture->rect().center());
        EXPECT_FALSE(pre->frameGeometry().contains(middle));
    }
}

// The simulator on one circuit of the sample, opened from that circuit's task as the user opens it.
class SampleCircuitTest : public SimProgramWithFunctionsTest {
protected:
    // On the sample, or on the project file `project` when one is given.
    SIMMAIN* openOn(const char* circuit, const QString& project = {}) {
        if (!(project.isEmpty() ? openSample() : openProject(project))) return nullptr;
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
    // The program started and the simulator opened on a circuit of the sample, preprocessed.
    SIMMAIN* startOn(const char* circuit) {
        start();
        SIMMAIN* w = openOn(circuit);
        if (w) {
            EXPECT_TRUE(w->module().PreprocessDone) << w->PreprocessMessage;
        }
        return w;
    }
    void closeSimulator() {
        window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
        settle(20);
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
    // A probe placed by two clicks on the same point: the first starts the placement, the second sets it
    // down.
    static void place(SIMMAIN& w, std::pair<int32_t, int32_t> at) {
        press(w, at);
        EXPECT_NE(w.PointerOperation, 0);
        press(w, at);
        EXPECT_EQ(w.PointerOperation, 0);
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
    // A box ticked or unticked as a click does it: one already so is left as it is.
    void tick(frmSimAnalysis& f, int row, bool on) {
        if (f.ogrdAnalysis->CellChecked(1, row) == on) return;
        f.ogrdAnalysis->setCellChecked(1, row, on);
        emit f.ogrdAnalysis->CheckToggled(1, row, on);
    }
    void type(frmSimAnalysis& f, int row, const QString& text) {
        f.ogrdAnalysis->setTextMatrix(row, 1, text);
        emit f.ogrdAnalysis->EditEnd(1, row);
    }
    // The transient page: its step and stop typed.
    void transientTimes(frmSimAnalysis& f, const char* step, const char* stop) {
        f.SelectNode(QStringLiteral("TRNSNT"));
        type(f, 0, QString::fromLatin1(step));
        type(f, 1, QString::fromLatin1(stop));
    }
    // Simulation > Analysis: the pages set up by `setUp`, the rows of the selection page ticked, Start
    // pressed and the run let finish.
    void runAnalyses(SIMMAIN& w, const std::vector<int>& rows,
                     const std::function<void(frmSimAnalysis&)>& setUp) {
        w.M_Sim_Click();
        frmSimAnalysis* f = FindAnalysisWindow(w);
        ASSERT_NE(f, nullptr);
        if (setUp) setUp(*f);
        f->SelectNode(QStringLiteral("ANLYIS"));
        for (int row = 0; row < 8; ++row)
            tick(*f, row, std::find(rows.begin(), rows.end(), row) != rows.end());
        ASSERT_TRUE(f->cmdStart->isEnabled());
        f->cmdStart->click();
        settle(50);
    }
    // The transient ticked (with the bias point when asked) after its step and stop are typed.
    void runTransient(SIMMAIN& w, const char* step, const char* stop, bool withBiasPoint) {
        runAnalyses(w, withBiasPoint ? std::vector<int>{0, 1} : std::vector<int>{1},
                    [&](frmSimAnalysis& f) { transientTimes(f, step, stop); });
    }
    // The multimeter as the user takes it up after a run (the test-point tool with its multimeter option),
    // pressed on a wire of `net`: its reading.
    QString meterReading(SIMMAIN& w, const char* net) {
        chooseTool(w, 2, {3});
        mm::MultimeterWindow* m = meter();
        if (m == nullptr || !m->isVisible()) {
            ADD_FAILURE() << "no multimeter shown";
            return {};
        }
        press(w, onWire(net));
        EXPECT_EQ(m->placeText(), QStringLiteral("Net ") + QString::fromLatin1(net));
        return m->valueText();
    }
    // A reading such as "1.996 V" or "12.000 V" in volts; NaN for any other text.
    static double volts(const QString& reading) {
        const QStringList parts = reading.split(u' ');
        bool ok = false;
        const double v = parts.value(0).toDouble(&ok);
        if (!ok || parts.size() != 2) return std::nan("");
        static const std::map<QString, double> scale = {{"V", 1}, {"mV", 1e-3}, {"uV", 1e-6}, {"kV", 1e3}};
        const auto it = scale.find(parts[1]);
        return it == scale.end() ? std::nan("") : v * it->second;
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
    QStringList analog = itemsOf(*pre->cboAnalog);
    EXPECT_TRUE(analog.contains(QStringLiteral("MID"))) << analog.join(u' ').toStdString();
    EXPECT_TRUE(analog.contains(QStringLiteral("LOW"))) << analog.join(u' ').toStdString();
    const auto mid = onWire("MID"), low = onWire("LOW");
    chooseTool(*w, 2, {0});
    place(*w, mid);
    place(*w, low);
    ASSERT_EQ(mm::MM_TpCount(), 2);
    chooseTool(*w, 3, {0});
    place(*w, mid);
    ASSERT_EQ(mm::MM_TpCount(), 3);

    ASSERT_NO_FATAL_FAILURE(runTransient(*w, "10u", "1m", true));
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

// File, Temp Save and Temp Load, then Simulation: the analysis window's Start runs the ticked transient
// on the loaded design, and the value tool reads the wire's value.
TEST_F(SampleCircuitTest, AfterTempSaveAndLoadTheAnalysesStartAgain) {
    SIMMAIN* w = startOn("SUBTEST");
    ASSERT_NE(w, nullptr);
    auto menu = [&](const char* name) {
        forms::Tool* t = w->atvSchema->findTool(QString::fromLatin1(name));
        ASSERT_NE(t, nullptr) << name;
        ASSERT_TRUE(t->enabled()) << name;
        w->atvSchema->clickTool(*t);
        settle(20);
    };
    menu("M_Tsave");
    EXPECT_EQ(w->statusText().trimmed(), QStringLiteral("Temporary Backup saved O.K"));
    script.onMessageBox(ui::containing("Load Temporary Backup")).answer(ui::Answer::Yes);
    menu("M_TLoad");
    settle(50);
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u' ').toStdString();
    w = cls() ? cls()->mainWindow() : nullptr;
    ASSERT_NE(w, nullptr);
    // The loaded design is preprocessed anew: its result shows.
    EXPECT_EQ(w->statusText().trimmed(), QStringLiteral("Preprocess completed"));
    SIMPREPROCES* pre = w->context().forms().find<SIMPREPROCES>();
    ASSERT_NE(pre, nullptr);
    EXPECT_TRUE(pre->accepted()) << w->PreprocessMessage;
    chooseTool(*w, 2, {0});
    place(*w, onWire("MID"));
    ASSERT_EQ(mm::MM_TpCount(), 1);
    ASSERT_NO_FATAL_FAILURE(runTransient(*w, "10u", "1m", false));
    EXPECT_TRUE(w->module().TransientDone) << w->statusText().toStdString();
    ReloadTestPoints(*w);
    chooseTool(*w, 6, {});
    const TestPoint tp = w->tps.list[0];
    w->ExecFunctionTool(tp.x, tp.y);
    EXPECT_NEAR(std::atof(qPrintable(w->statusText().trimmed())), 3.2, 1e-3) << w->statusText().toStdString();
    closeSimulator();
}

// While a transient runs, the simulator is busy for the rest of the program: closing the main window by the
// window manager (title-bar button, Alt+F4) while the run box is up names it and asks before it goes; closing
// the simulator's own window the same way says why it stays. Stop ends the run. Keeps out a run box that lets
// the toolkit drop those closes unanswered.
TEST_F(SampleCircuitTest, ClosingWindowsDuringARunNamesTheBusySimulator) {
    SIMMAIN* w = startOn("SUBTEST");
    ASSERT_NE(w, nullptr);
    chooseTool(*w, 2, {0});
    place(*w, onWire("MID"));
    struct Seen {
        bool running = false, mainClosed = true, simClosed = true;
        QString simStatus;
    } seen;
    QWidget& main = window().widget();
    auto* poll = new QTimer(&main);
    QObject::connect(poll, &QTimer::timeout, &main, [&, poll] {
        if (!ngs::Session::instance().running() || !testkit::shownWindow(QStringLiteral("SimulationRunning")))
            return;
        poll->stop();
        poll->deleteLater();
        seen.running = true;
        // The main window names the busy simulator and asks; the simulator's own window names itself.
        script.onMessageBox(ui::containing(QStringLiteral("Finish current operation for: ") + w->caption()))
            .answer(ui::Answer::OK);
        script.onMessageBox(ui::containing(QStringLiteral("Exit Anyway"))).answer(ui::Answer::No);
        script.onMessageBox(ui::containing(QStringLiteral("Finish current operation for: ") + w->caption()))
            .answer(ui::Answer::OK);
        seen.mainClosed = testkit::closeBox(&main);
        seen.simClosed = testkit::closeBox(w);
        seen.simStatus = w->statusText().trimmed();
        ngs::Session::instance().stop();
    });
    poll->start(20);
    ASSERT_NO_FATAL_FAILURE(runTransient(*w, "1n", "50m", false));
    ASSERT_TRUE(seen.running) << "the transient never ran";
    EXPECT_FALSE(seen.mainClosed);
    EXPECT_FALSE(seen.simClosed);
    EXPECT_EQ(seen.simStatus, QStringLiteral("Finish current operation for: ") + w->caption());
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u' ').toStdString();
    EXPECT_TRUE(main.isVisible());
    // The run over, the simulator is idle again for the main window's check.
    EXPECT_EQ(shared::ReadAppState(w->context(), QStringLiteral("O2KSIM")).busy, 0);
    closeSimulator();
}

// The main window's caption names the user's circuit on every way out of a run, and during it, although the
// run holds the flat circuit current: the main window is activated whenever the simulator's status line is
// painted with the flat circuit current (every run writes its word there), when a refusal's box stands, and
// during a transient that is stopped or whose simulator is closed meanwhile.
TEST_F(SampleCircuitTest, TheMainCaptionNamesTheUsersCircuitOnEveryWayOutOfARun) {
    SIMMAIN* w = startOn("SUBTEST");
    ASSERT_NE(w, nullptr);
    const QString caption = QStringLiteral("Oxlen 2000 - SPICEDEMO (Circuit: SUBTEST)");
    ASSERT_EQ(window().caption(), caption);
    QWidget& main = window().widget();
    QStringList seenDuring;
    int activatedWithFlat = 0;
    const auto activateMain = [&] {
        if (DB_CurHier() == w->module().FlatHierId) ++activatedWithFlat;
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&main, &activate);
        seenDuring << window().caption();
    };
    struct Watch : QObject {
        std::function<void()> seen;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint && seen) seen();
            return false;
        }
    } watch;
    watch.seen = [&] {
        if (DB_CurHier() == w->module().FlatHierId) activateMain();
    };
    w->staMessage->installEventFilter(&watch);
    // A transient that runs until the poll acts on it: Stop, or a close of the simulator (refused).
    enum class During { Nothing, Stop, CloseSimulator };
    const auto pollTransient = [&](During what) {
        auto* poll = new QTimer(&main);
        QObject::connect(poll, &QTimer::timeout, &main, [&, poll, what] {
            if (!ngs::Session::instance().running()) return;
            poll->stop();
            poll->deleteLater();
            activateMain();
            // The close is refused with the busy box.
            if (what == During::CloseSimulator) {
                script
                    .onMessageBox(
                        ui::containing(QStringLiteral("Finish current operation for: ") + w->caption()))
                    .answer(ui::Answer::OK);
                EXPECT_FALSE(testkit::closeBox(w));
            }
            ngs::Session::instance().stop();
        });
        poll->start(20);
    };
    KComponentRecord v1{};
    ASSERT_GT(C_ReadComponent(OM_FindName(DB_SchCompMap(), "V1"), v1), 0);
    const std::function<void(frmSimAnalysis&)> monteCarlo = [&](frmSimAnalysis& f) {
        transientTimes(f, "10u", "1m");
        f.atvAnlBar->clickTool(*f.atvAnlBar->findTool(QStringLiteral("ATB_Mntclo")));
        chooseTool(*w, 0, {});
        press(*w, {v1.x, v1.y});
        type(f, 5, QStringLiteral("3"));
    };
    const struct Way {
        const char* name;
        std::vector<int> rows;
        std::function<void(frmSimAnalysis&)> setUp;
        During during;
        const char* refusal;
    } ways[] = {
        {"bias point", {0}, nullptr, During::Nothing, nullptr},
        {"transient",
         {1},
         [&](frmSimAnalysis& f) { transientTimes(f, "10u", "1m"); },
         During::Nothing,
         nullptr},
        {"transient stopped",
         {1},
         [&](frmSimAnalysis& f) { transientTimes(f, "1n", "50m"); },
         During::Stop,
         nullptr},
        {"simulator closed during the run",
         {1},
         [&](frmSimAnalysis& f) { transientTimes(f, "1n", "50m"); },
         During::CloseSimulator,
         nullptr},
        // The waveform viewer busy: the transient is refused with the flat circuit current.
        {"transient refused",
         {1},
         [&](frmSimAnalysis& f) {
             transientTimes(f, "10u", "1m");
             shared::SetKernelString(QStringLiteral("O2KDIAGR_BUSY"), QStringLiteral("1"));
         },
         During::Nothing,
         "Transient Analysis not executed"},
        {"Monte Carlo", {6}, monteCarlo, During::Nothing, nullptr},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        seenDuring.clear();
        activatedWithFlat = 0;
        if (way.refusal)
            script
                .onMessageBox(ui::Matcher{[&](const ui::Shown& shown) {
                                              if (!shown.text.contains(QLatin1String(way.refusal)))
                                                  return false;
                                              activateMain();
                                              return true;
                                          },
                                          QStringLiteral("the refusal")})
                .answer(ui::Answer::OK);
        if (way.during != During::Nothing) pollTransient(way.during);
        ASSERT_NO_FATAL_FAILURE(runAnalyses(*w, way.rows, way.setUp));
        shared::SetKernelString(QStringLiteral("O2KDIAGR_BUSY"), QStringLiteral("0"));
        EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u' ').toStdString();
        EXPECT_GT(activatedWithFlat, 0) << "the main window was never activated during the run";
        for (const QString& c : seenDuring) EXPECT_EQ(c.toStdString(), caption.toStdString());
        EXPECT_EQ(DB_CurHier(), w->module().CurHierId);
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&main, &activate);
        EXPECT_EQ(window().caption().toStdString(), caption.toStdString());
    }
    w->staMessage->removeEventFilter(&watch);
    closeSimulator();
    EXPECT_EQ(window().caption(), caption);
}

// The parameter tool's press on R1 opens its parameter window: Save writes the entry into the library folder
// whatever folder its dialog was in, and choosing that library on the Load tab shows the saved entry.
TEST_F(SampleCircuitTest, TheParameterWindowSavesWhereChosenInsideTheLibraryFolderOnly) {
    start();
    SIMMAIN* w = openOn("MAINHIER");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->module().PreprocessDone) << w->PreprocessMessage;
    const QString libs = dataFolder() + QStringLiteral("/PLIBS"),
                  other = dataFolder() + QStringLiteral("/OTHER");
    ASSERT_TRUE(QDir().mkpath(libs) && QDir().mkpath(other));
    shr::SettingsService().WriteSetting(QStringLiteral("Oxlen2K"), QStringLiteral("LibDir"), libs);
    QString saved;
    script.onModalForm(QStringLiteral("frmSimSetup"), [&](QWidget& form) {
        auto& f = static_cast<frmSimSetup&>(form);
        // The library tabs' frames and buttons carry their captions by their message numbers.
        const struct {
            const char *name, *text, *number;
        } captions[] = {{"fraSelectModelLib", "Select Model Library", "17256"},
                        {"fraFindModel", "Find Model : ", "17257"},
                        {"fraBrowse", "Select Model :", "17258"},
                        {"fraFind", "Find Model :", "17257"},
                        {"fraSelLoad", "Select Model :", "17258"},
                        {"cmdLoadSpice", "Load", "17254"},
                        {"cmdLoad", "Load", "99844"},
                        {"cmdCopy", "Copy", "17266"},
                        {"cmdDelete", "Delete", "17267"},
                        {"cmdSave", "Save", "991128"}};
        for (const auto& c : captions) {
            SCOPED_TRACE(c.name);
            QWidget* control = f.findChild<QWidget*>(QString::fromLatin1(c.name));
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(forms::tagOf(control), QString::fromLatin1(c.number));
            auto* frame = qobject_cast<QGroupBox*>(control);
            auto* button = qobject_cast<QAbstractButton*>(control);
            EXPECT_EQ(frame    ? frame->title()
                      : button ? button->text()
                               : QString(),
                      QString::fromLatin1(c.text));
        }
        // Each list stands in its frame.
        EXPECT_EQ(f.filModelparams->parentWidget(), f.fraSelectModelLib.data());
        EXPECT_EQ(f.txtFind->parentWidget(), f.fraFindModel.data());
        EXPECT_EQ(f.lstBrowseList->parentWidget(), f.fraBrowse.data());
        EXPECT_EQ(f.txtFindLoad->parentWidget(), f.fraFind.data());
        EXPECT_EQ(f.lstLoadList->parentWidget(), f.fraSelLoad.data());
        f.TabParamSetup->setCurrentIndex(3);
        f.ogrdSaveList->setTextMatrix(2, 1, QStringLiteral("fixed"));
        emit f.ogrdSaveList->EditEnd(1, 2);
        saved = f.ogrdSaveList->TextMatrix(3, 1);
        EXPECT_TRUE(saved.endsWith(QStringLiteral("#FIXED"))) << saved.toStdString();
        EXPECT_EQ(f.ModelName, saved);
        // A library picked outside the library folder is refused, naming that folder, and nothing is written;
        // picked inside it, it is written where the user chose.
        script.onFileDialog().answer(other + QStringLiteral("/MINE.MPARAM"));
        script
            .onMessageBox(
                ui::containing(QStringLiteral("Parameter libraries are kept in the library folder: ") + libs))
            .answer(ui::Answer::OK);
        f.cmdSave->click();
        EXPECT_EQ(f.TabParamSetup->currentIndex(), 3);
        EXPECT_FALSE(QFile::exists(other + QStringLiteral("/MINE.MPARAM")));
        script.onFileDialog().answer(libs + QStringLiteral("/MINE.MPARAM"));
        f.cmdSave->click();
        EXPECT_EQ(f.TabParamSetup->currentIndex(), 0);
        f.TabParamSetup->setCurrentIndex(2);
        script.onFileDialog().answer(libs + QStringLiteral("/MINE.MPARAM"));
        emit f.ogrdLoadlist->ButtonPress(1, 4);
        EXPECT_EQ(f.ogrdLoadlist->TextMatrix(0, 1), saved);
        EXPECT_EQ(f.TempSymbolId, -98);
        f.cmdCancel->click();
    });
    chooseTool(*w, 0, {0});
    KComponentRecord r1{};
    ASSERT_GT(C_ReadComponent(OM_FindName(DB_SchCompMap(), "R1"), r1), 0);
    press(*w, {r1.x, r1.y});
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u' ').toStdString();
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(LibraryEntries(libs + QStringLiteral("/MINE.MPARAM")), QStringList({saved}));
    EXPECT_FALSE(QFile::exists(other + QStringLiteral("/MINE.MPARAM")));
}

// The view behind the simulator's dialogs: repainted while the analysis window is up, and while a run holds
// the flat circuit current and a message box stands over the view, it draws the shown circuit; the run finds
// its flat circuit current again afterwards.
TEST_F(SampleCircuitTest, TheViewRepaintsTheShownCircuitBehindItsDialogs) {
    start();
    SIMMAIN* w = openOn("MAINHIER");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->module().PreprocessDone) << w->PreprocessMessage;
    const QRgb back = w->ViewPicture->BackColor() & 0xFFFFFF;
    const auto drawn = [back](const QImage& page) {
        int n = 0;
        for (int y = 0; y < page.height(); y += 2)
            for (int x = 0; x < page.width(); x += 2) n += (page.pixel(x, y) & 0xFFFFFF) != back;
        return n;
    };
    w->RedrawView();
    const int alone = drawn(w->ViewPicture->composed());
    ASSERT_GT(alone, 100);

    // The parameter window of R1, opened by the parameter tool's press on the component.
    int paints = w->paintCount, underSetup = -1;
    script.onModalForm(QStringLiteral("frmSimSetup"), [&](QWidget& form) {
        w->RedrawView();
        if (w->paintCount > paints) underSetup = drawn(w->ViewPicture->composed());
        static_cast<frmSimSetup&>(form).cmdCancel->click();
    });
    chooseTool(*w, 0, {0});
    KComponentRecord r1{};
    ASSERT_GT(C_ReadComponent(OM_FindName(DB_SchCompMap(), "R1"), r1), 0);
    press(*w, {r1.x, r1.y});
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u' ').toStdString();
    EXPECT_NEAR(underSetup, alone, alone / 20);

    w->M_Sim_Click();
    frmSimAnalysis* f = FindAnalysisWindow(*w);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->isVisible());
    paints = w->paintCount;
    w->RedrawView();
    EXPECT_GT(w->paintCount, paints);
    EXPECT_NEAR(drawn(w->ViewPicture->composed()), alone, alone / 20);

    // A parameter analysis whose swept component is gone is refused in the middle of the run, with the flat
    // circuit current.
    f->SelectNode(QStringLiteral("ANLYIS"));
    for (int row = 0; row < 8; ++row) tick(*f, row, row == 2);
    ASSERT_TRUE(f->cmdStart->isEnabled());
    f->records.ParamAnalysis.sweepVar = 0;  // a component parameter
    f->records.ParamAnalysis.comp = 0;
    int32_t during = 0, after = 0, behind = -1;
    script
        .onMessageBox(ui::Matcher{[&](const ui::Shown& shown) {
                                      if (!shown.text.contains(QLatin1String("not selected"))) return false;
                                      during = DB_CurHier();
                                      paints = w->paintCount;
                                      w->RedrawView();
                                      if (w->paintCount > paints) behind = drawn(w->ViewPicture->composed());
                                      after = DB_CurHier();
                                      return true;
                                  },
                                  QStringLiteral("the refusal, with a repaint behind it")})
        .answer(ui::Answer::OK);
    f->cmdStart->click();
    settle(50);
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u' ').toStdString();
    EXPECT_EQ(during, w->module().FlatHierId);
    EXPECT_EQ(after, during);
    EXPECT_NEAR(behind, alone, alone / 20);
    // The run over, the shown circuit is current again.
    EXPECT_EQ(DB_CurHier(), w->module().CurHierId);
    window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
    settle(20);
}

// AMPLIFIER's bias point from the analysis window, read with the multimeter on three wires; then runs that
// include a Monte Carlo of R2 (picked by a press on it while the Monte Carlo page is shown): with the bias
// point and alone, the meter reads the same bias point.
TEST_F(SampleCircuitTest, TheMultimeterReadsTheBiasPointAfterARunWithAMonteCarlo) {
    // In a home named beyond ASCII, as a user of another language has it.
    ASSERT_TRUE(useHomeNamed(QStringLiteral("h\u00f6m\u00e9")));
    SIMMAIN* w = startOn("AMPLIFIER");
    ASSERT_NE(w, nullptr);
    const char* const nets[] = {"BASE", "EMITTER", "COLLECTOR"};
    ASSERT_NO_FATAL_FAILURE(runAnalyses(*w, {0}, nullptr));
    ASSERT_TRUE(w->module().BiasPointDone) << w->statusText().toStdString();
    std::map<std::string, QString> plain;
    for (const char* net : nets) plain[net] = meterReading(*w, net);
    // The divider's 2.1 V less the base current's drop through its 8.2 k, and a diode drop below it.
    EXPECT_NEAR(volts(plain["BASE"]), 1.996, 0.01) << plain["BASE"].toStdString();
    EXPECT_NEAR(volts(plain["EMITTER"]), 1.334, 0.01) << plain["EMITTER"].toStdString();
    EXPECT_NEAR(volts(plain["COLLECTOR"]), 12 - 4.7 * volts(plain["EMITTER"]) * 100 / 101, 0.05)
        << plain["COLLECTOR"].toStdString();

    KComponentRecord r2{};
    const int32_t r2Id = OM_FindName(DB_SchCompMap(), "R2");
    ASSERT_GT(C_ReadComponent(r2Id, r2), 0);
    const std::function<void(frmSimAnalysis&)> setUpMonteCarlo = [&](frmSimAnalysis& f) {
        transientTimes(f, "10u", "1m");
        forms::Tool* page = f.atvAnlBar->findTool(QStringLiteral("ATB_Mntclo"));
        ASSERT_NE(page, nullptr);
        f.atvAnlBar->clickTool(*page);
        ASSERT_EQ(f.CurrentPage, 5);
        chooseTool(*w, 0, {});
        press(*w, {r2.x, r2.y});
        EXPECT_EQ(f.records.MonteCarlo.comp1, r2Id);
        EXPECT_EQ(f.ogrdAnalysis->TextMatrix(1, 1).trimmed(), QStringLiteral("R2"));
        type(f, 4, QStringLiteral("20"));
        type(f, 5, QStringLiteral("3"));
    };
    const struct {
        const char* name;
        std::vector<int> rows;
    } runs[] = {{"bias point and Monte Carlo", {0, 6}}, {"Monte Carlo alone", {6}}};
    bool setUp = false;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        ASSERT_NO_FATAL_FAILURE(
            runAnalyses(*w, run.rows, setUp ? std::function<void(frmSimAnalysis&)>() : setUpMonteCarlo));
        setUp = true;
        ASSERT_TRUE(w->module().MonteCarloDone) << w->statusText().toStdString();
        for (const char* net : nets)
            EXPECT_EQ(meterReading(*w, net).toStdString(), plain[net].toStdString()) << net;
    }
    closeSimulator();
}

// A Monte Carlo of R2 on AMPLIFIER started from the analysis window: while the engine runs (it holds the
// thread until the run ends) the user sees the run's word on the status line and the progress band with its
// bar. Keeps out a status line and band only asked to be painted, and so never seen during the run.
TEST_F(SampleCircuitTest, AMonteCarloRunShowsItsWordAndTheProgressBandWhileItRuns) {
    SIMMAIN* w = startOn("AMPLIFIER");
    ASSERT_NE(w, nullptr);
    forms::Band* band = w->atvSchema->band(QStringLiteral("B_Progress"));
    ASSERT_NE(band, nullptr);
    ASSERT_NE(band->toolBar(), nullptr);
    forms::Tool* name = w->atvSchema->findTool(QStringLiteral("ATB_Name"));
    ASSERT_NE(name, nullptr);
    // Each paint of the status line and of the band, with what it showed and whether the engine had
    // reported progress yet (its text goes to the band's name tool).
    struct Paint {
        bool statusLine;
        QString text;
        bool bandShown, engineReported;
        int barFilled;       // the filled pixels of the bar the band shows
        QString sampleText;  // what the band's name tool shows
    };
    std::vector<Paint> paints;
    forms::Tool* bar = w->atvSchema->findTool(QStringLiteral("ATB_Progress"));
    ASSERT_NE(bar, nullptr);
    auto* barLabel = qobject_cast<QLabel*>(band->toolBar()->widgetForAction(bar->action()));
    ASSERT_NE(barLabel, nullptr);
    // The bar as its label shows it: the highlight's pixels along the middle row.
    const auto filled = [&] {
        const QImage shown = barLabel->pixmap().toImage();
        if (shown.isNull()) return -1;
        int n = 0;
        for (int x = 0; x < shown.width(); ++x)
            n += (shown.pixel(x, shown.height() / 2) & 0xFFFFFF) != 0xFFFFFF &&
                 qAlpha(shown.pixel(x, shown.height() / 2)) != 0;
        return n;
    };
    struct Watch : QObject {
        std::function<void(QObject*)> seen;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint) seen(o);
            return false;
        }
    } watch;
    watch.seen = [&](QObject* o) {
        paints.push_back({o == w->staMessage, w->statusText(), band->toolBar()->isVisible(),
                          !name->caption().isEmpty(), filled(), name->caption()});
    };
    w->staMessage->installEventFilter(&watch);
    band->toolBar()->installEventFilter(&watch);

    KComponentRecord r2{};
    const int32_t r2Id = OM_FindName(DB_SchCompMap(), "R2");
    ASSERT_GT(C_ReadComponent(r2Id, r2), 0);
    ASSERT_NO_FATAL_FAILURE(runAnalyses(*w, {6}, [&](frmSimAnalysis& f) {
        transientTimes(f, "10u", "1m");
        forms::Tool* page = f.atvAnlBar->findTool(QStringLiteral("ATB_Mntclo"));
        ASSERT_NE(page, nullptr);
        f.atvAnlBar->clickTool(*page);
        chooseTool(*w, 0, {});
        press(*w, {r2.x, r2.y});
        ASSERT_EQ(f.records.MonteCarlo.comp1, r2Id);
        type(f, 4, QStringLiteral("20"));
        type(f, 5, QStringLiteral("5"));
        paints.clear();
    }));
    w->staMessage->removeEventFilter(&watch);
    band->toolBar()->removeEventFilter(&watch);
    ASSERT_TRUE(w->module().MonteCarloDone) << w->statusText().toStdString();
    // As written, with the line's one blank of margin (a repaint during the run must not add more).
    const QString word = QStringLiteral(" Monte-Carlo Analysis in progress ...");
    // Painted before the engine's first report: the word, and the band shown.
    const auto before = [&](bool statusLine) {
        return std::any_of(paints.begin(), paints.end(), [&](const Paint& p) {
            return p.statusLine == statusLine && !p.engineReported && p.text == word && p.bandShown;
        });
    };
    EXPECT_TRUE(before(true)) << "the status line was not painted with the word before the run";
    EXPECT_TRUE(before(false)) << "the progress band was not painted before the run";
    // And painted again as the engine reports, the word still there.
    EXPECT_TRUE(std::any_of(paints.begin(), paints.end(), [&](const Paint& p) {
        return !p.statusLine && p.engineReported && p.bandShown && p.text == word;
    })) << "the band was not painted as the engine reported";
    // The bar the band shows fills as the samples go (5 samples: a fifth each), with the count beside it.
    std::vector<int> fills;
    QStringList counts;
    for (const Paint& p : paints)
        if (!p.statusLine && p.engineReported && p.bandShown) {
            if (fills.empty() || fills.back() != p.barFilled) fills.push_back(p.barFilled);
            if (counts.isEmpty() || counts.back() != p.sampleText) counts << p.sampleText;
        }
    // The band is refreshed at most once per screen refresh, so a sample that ends sooner than that after
    // the one shown is not shown by itself; the last one always is.
    ASSERT_GE(fills.size(), 2u) << "the bar shown did not advance";
    EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end()));
    EXPECT_GT(fills.front(), 0);
    EXPECT_EQ(fills.back(), w->picProgress.width());
    const QStringList all = {"Monte Carlo 1/5", "Monte Carlo 2/5", "Monte Carlo 3/5", "Monte Carlo 4/5",
                             "Monte Carlo 5/5"};
    ASSERT_GE(counts.size(), 2) << counts.join(u';').toStdString();
    for (qsizetype i = 0; i < counts.size(); ++i) {
        EXPECT_TRUE(all.contains(counts[i])) << counts[i].toStdString();
        if (i > 0) {
            EXPECT_GT(all.indexOf(counts[i]), all.indexOf(counts[i - 1])) << counts.join(u';').toStdString();
        }
    }
    EXPECT_EQ(counts.back(), all.back());
    EXPECT_FALSE(band->toolBar()->isVisible());
    closeSimulator();
}

// Ctrl+E on the view opens "Setup Simulation Parameters" the first time: behind it the view shows the
// circuit drawn whole, as before it opened (the window is centred over the simulator, so it covers the
// drawn circuit's middle; what it covers is drawn all the same).
TEST_F(SampleCircuitTest, TheViewIsDrawnWholeBehindTheAnalysisWindowOpenedByItsKey) {
    SIMMAIN* w = startOn("SUBTEST");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(FindAnalysisWindow(*w), nullptr);
    const QRgb back = w->ViewPicture->BackColor() & 0xFFFFFF;
    const auto shown = [&] {
        const QImage& page = w->ViewPicture->shownPicture();
        int n = 0;
        for (int y = 0; y < page.height(); y += 2)
            for (int x = 0; x < page.width(); x += 2) n += (page.pixel(x, y) & 0xFFFFFF) != back;
        return n;
    };
    const int before = shown();
    ASSERT_GT(before, 100);
    w->ViewPicture->setFocus();
    settle(5);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier);
    settle(20);
    frmSimAnalysis* f = FindAnalysisWindow(*w);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->isVisible());
    EXPECT_EQ(f->caption(), QStringLiteral("Setup Simulation Parameters"));
    EXPECT_NEAR(shown(), before, before / 20);
    // Drawn anew while the window stands (a move of it, a redraw): still whole.
    const int paints = w->paintCount;
    w->RedrawView();
    settle(5);
    EXPECT_GT(w->paintCount, paints);
    EXPECT_NEAR(shown(), before, before / 20);
    f->cmdCancel->click();
    settle(5);
    closeSimulator();
}

// A Monte Carlo of V1 on SUBTEST with many samples, and the simulator closed by the window system while it
// runs: the close is answered with the busy box, the status line keeps the answer, and what the view shows
// on the screen stays the design, drawn whole, while the run goes on. The samples' progress refreshes the
// progress band alone, at most once per screen refresh: the window is not laid out again and the view keeps
// its size (each sample's progress laid the whole window out, so the view was drawn anew each time and the
// status line showed its "Redraw in progress...." most of the time).
TEST_F(SampleCircuitTest, ACloseDuringAMonteCarloGetsTheBusyBoxAndTheProgressLaysNothingOut) {
    SIMMAIN* w = startOn("SUBTEST");
    ASSERT_NE(w, nullptr);
    forms::Tool* name = w->atvSchema->findTool(QStringLiteral("ATB_Name"));
    ASSERT_NE(name, nullptr);
    const QRgb back = w->ViewPicture->BackColor() & 0xFFFFFF;
    // The design's pixels in what the view puts on the screen.
    const auto shown = [&] {
        const QImage& page = w->ViewPicture->shownPicture();
        int n = 0;
        for (int y = 0; y < page.height(); y += 2)
            for (int x = 0; x < page.width(); x += 2) n += (page.pixel(x, y) & 0xFFFFFF) != back;
        return n;
    };
    const int alone = shown();
    ASSERT_GT(alone, 100);
    // The sample the band last showed.
    const auto sample = [&] {
        static const QRegularExpression count(QStringLiteral("^Monte Carlo (\\d+)/"));
        const QRegularExpressionMatch m = count.match(name->caption());
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    const QString busy = QStringLiteral("Finish current operation for: ") + w->caption();
    // From the refusal on: the view's paints, its resizes, the window's layouts and each status line painted.
    struct Watch : QObject {
        std::function<void(QObject*, QEvent::Type)> seen;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (seen) seen(o, e->type());
            return false;
        }
    } watch;
    struct Seen {
        int closedAt = 0, screenPaints = 0, fewest = -1, viewResizes = 0, layouts = 0, bandPaints = 0;
        bool closed = true;
        qint64 ms = 0;
        QString status;
        QStringList statusPainted;
    } seen;
    QWidget* frame = w;  // the main window, whose layout holds the bands and the view
    watch.seen = [&](QObject* o, QEvent::Type type) {
        if (o == w->ViewPicture && type == QEvent::Paint) {
            const int n = shown();
            ++seen.screenPaints;
            if (seen.fewest < 0 || n < seen.fewest) seen.fewest = n;
        } else if (o == w->ViewPicture && type == QEvent::Resize) {
            ++seen.viewResizes;
        } else if (o == frame && type == QEvent::LayoutRequest) {
            ++seen.layouts;
        } else if (o == w->staMessage && type == QEvent::Paint) {
            seen.statusPainted << w->statusText().trimmed();
        }
    };
    QElapsedTimer clock;
    QWidget& main = window().widget();
    auto* poll = new QTimer(&main);
    QObject::connect(poll, &QTimer::timeout, &main, [&, poll] {
        if (!w->module().AnalysesRunning || sample() < 3) return;
        if (seen.closedAt == 0) {
            script.onMessageBox(ui::containing(busy)).answer(ui::Answer::OK);
            seen.closedAt = sample();
            seen.closed = testkit::closeBox(w);
            return;
        }
        // Watched from the first sample after the refusal on.
        if (!clock.isValid()) {
            if (sample() <= seen.closedAt) return;
            for (QObject* o : {static_cast<QObject*>(w->ViewPicture), static_cast<QObject*>(frame),
                               static_cast<QObject*>(w->staMessage)})
                o->installEventFilter(&watch);
            seen.bandPaints = w->progressBandPaints;
            clock.start();
            return;
        }
        if (sample() < seen.closedAt + 30) return;
        poll->stop();
        poll->deleteLater();
        seen.ms = clock.elapsed();
        seen.bandPaints = w->progressBandPaints - seen.bandPaints;
        w->staMessage->repaint();
        for (QObject* o : {static_cast<QObject*>(w->ViewPicture), static_cast<QObject*>(frame),
                           static_cast<QObject*>(w->staMessage)})
            o->removeEventFilter(&watch);
        seen.status = w->statusText().trimmed();
        mm::MM_Abort();
    });
    KComponentRecord v1{};
    const int32_t v1Id = OM_FindName(DB_SchCompMap(), "V1");
    ASSERT_GT(C_ReadComponent(v1Id, v1), 0);
    poll->start(5);
    ASSERT_NO_FATAL_FAILURE(runAnalyses(*w, {6}, [&](frmSimAnalysis& f) {
        transientTimes(f, "10u", "1m");
        forms::Tool* page = f.atvAnlBar->findTool(QStringLiteral("ATB_Mntclo"));
        ASSERT_NE(page, nullptr);
        f.atvAnlBar->clickTool(*page);
        chooseTool(*w, 0, {});
        press(*w, {v1.x, v1.y});
        ASSERT_EQ(f.records.MonteCarlo.comp1, v1Id);
        type(f, 5, QStringLiteral("3000"));
    }));
    for (QObject* o : {static_cast<QObject*>(w->ViewPicture), static_cast<QObject*>(frame),
                       static_cast<QObject*>(w->staMessage)})
        o->removeEventFilter(&watch);
    ASSERT_GT(seen.closedAt, 0) << "the run was never seen";
    EXPECT_FALSE(seen.closed);
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u' ').toStdString();
    int boxes = 0;
    for (const ui::Shown& s : script.record())
        boxes += s.kind == ui::Shown::Kind::MessageBox && s.text == busy;
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(seen.status, busy);
    // Every time the status line was painted after the refusal it showed the answer.
    EXPECT_FALSE(seen.statusPainted.isEmpty());
    for (const QString& p : seen.statusPainted) EXPECT_EQ(p, busy);
    // Thirty samples on, the window was not laid out again, the view kept its size, and the band showing
    // the count was painted no more often than a screen refreshes.
    EXPECT_EQ(seen.layouts, 0);
    EXPECT_EQ(seen.viewResizes, 0);
    EXPECT_GT(seen.bandPaints, 0);
    const double hertz = QGuiApplication::primaryScreen()->refreshRate() > 1
                             ? QGuiApplication::primaryScreen()->refreshRate()
                             : 60.0;
    EXPECT_LE(seen.bandPaints, int(double(seen.ms) * hertz / 1000.0) + 2) << seen.ms << " ms";
    // Whatever the view put on the screen meanwhile was the design, most of it in sight (the band the run
    // shows takes some of the view's height, and the view keeps its zoom and centre).
    if (seen.screenPaints > 0) {
        EXPECT_GT(seen.fewest, alone / 2) << seen.screenPaints << " paints";
    }
    closeSimulator();
}

// SUBTEST with a test point pressed on MID: after a bias point started from the analysis window, its label
// reads its value, and one placed after the run as well; a second run leaves each label with one value.
// Keeps out labels that stay bare after a run, and a value written into the name at placement.
TEST_F(SampleCircuitTest, ATestPointsLabelShowsItsValueAfterABiasPoint) {
    start();
    SIMMAIN* w = openOn("SUBTEST");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->module().PreprocessDone) << w->PreprocessMessage;
    chooseTool(*w, 2, {0});
    place(*w, onWire("MID"));
    ASSERT_EQ(w->tps.list.size(), 1u);
    EXPECT_EQ(w->tps.list[0].label, QStringLiteral("TP1"));
    const int32_t bareWidth = w->tps.list[0].boxWidth;

    ASSERT_NO_FATAL_FAILURE(runAnalyses(*w, {0}, nullptr));
    ASSERT_TRUE(w->module().BiasPointDone);
    ASSERT_EQ(w->tps.list.size(), 1u);
    EXPECT_EQ(w->tps.list[0].label, QStringLiteral("TP1 = 3.2"));
    EXPECT_GT(w->tps.list[0].boxWidth, bareWidth);  // the frame drawn around the longer label

    chooseTool(*w, 2, {0});
    place(*w, onWire("LOW"));
    ASSERT_NO_FATAL_FAILURE(runAnalyses(*w, {0}, nullptr));
    ASSERT_EQ(w->tps.list.size(), 2u);
    EXPECT_EQ(w->tps.list[0].label, QStringLiteral("TP1 = 3.2"));
    EXPECT_EQ(w->tps.list[1].label, QStringLiteral("TP2 = 1.6"));
    closeSimulator();
}

// RECTIFIER's 10 V 50 Hz sine (AC) and the half wave after the diode (DC), each under a test point pressed on
// its wire; a transient with the Fourier analysis at 50 Hz from the analysis window. The report the user is
// shown heads each table with the test point's name, and the sine's fundamental is its 10 V.
TEST_F(SampleCircuitTest, FourierTablesAreHeadedByTheirTestPoints) {
    SIMMAIN* w = startOn("RECTIFIER");
    ASSERT_NE(w, nullptr);
    chooseTool(*w, 2, {0});
    place(*w, onWire("AC"));
    place(*w, onWire("DC"));
    ASSERT_EQ(mm::MM_TpCount(), 2);
    ReloadTestPoints(*w);
    ASSERT_EQ(w->tps.list.size(), 2u);
    const QString sine = w->tps.list[0].label.section(QStringLiteral(" = "), 0, 0).trimmed(),
                  half = w->tps.list[1].label.section(QStringLiteral(" = "), 0, 0).trimmed();
    ASSERT_FALSE(sine.isEmpty());
    ASSERT_NE(sine, half);

    ASSERT_NO_FATAL_FAILURE(runAnalyses(*w, {1, 3}, [&](frmSimAnalysis& f) {
        transientTimes(f, "20u", "40m");
        f.SelectNode(QStringLiteral("FOURIR"));
        type(f, 0, QStringLiteral("50"));
    }));
    ASSERT_TRUE(w->module().FourierDone) << w->statusText().toStdString();
    auto* viewer = dynamic_cast<outside::TextViewerStandIn*>(
        window().moduleHost().moduleOf(QStringLiteral("O2KSPCVR")).get());
    ASSERT_NE(viewer, nullptr);
    ASSERT_GT(viewer->tabCount(), 0);
    const QString text = viewer->tabText(viewer->currentTab());
    // The fundamental's row of the table under `title`: frequency and magnitude.
    const QStringList lines = text.split(u'\n');
    const auto fundamental = [&](const QString& name) -> std::pair<double, double> {
        const QString title = QStringLiteral("Fourier analysis for %1:").arg(name);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].trimmed() != title) continue;
            for (qsizetype k = i + 1; k < lines.size(); ++k) {
                const QStringList t = lines[k].simplified().split(u' ');
                if (t.size() >= 3 && t[0] == u"1") return {t[1].toDouble(), t[2].toDouble()};
            }
        }
        ADD_FAILURE() << "no table under " << title.toStdString() << " in:\n" << text.toStdString();
        return {0, 0};
    };
    const auto [sineFrequency, sineMagnitude] = fundamental(sine);
    EXPECT_NEAR(sineFrequency, 50, 0.01);
    EXPECT_NEAR(sineMagnitude, 10, 0.1);
    // The half wave's fundamental is below half the peak: the diode conducts for less than half a period.
    const auto [halfFrequency, halfMagnitude] = fundamental(half);
    EXPECT_NEAR(halfFrequency, 50, 0.01);
    EXPECT_GT(halfMagnitude, 3.5);
    EXPECT_LT(halfMagnitude, 5.0);
    // No table is headed by an engine node.
    const QRegularExpression node(QStringLiteral("Fourier analysis for (v\\()?n?\\d+\\)?:"),
                                  QRegularExpression::CaseInsensitiveOption);
    EXPECT_FALSE(node.match(text).hasMatch()) << text.toStdString();
    closeSimulator();
}

// A project of blocks: an astable in the sub-circuit OSC and a 4-bit counter in COUNT, their instances joined
// on the top circuit by the wire CLK alone. Built through the kernel and saved before the program starts.
class ClockBlocksTest : public SampleCircuitTest {
protected:
    static constexpr int32_t P = 254000;
    // RA = RB = 10 k, C = 10 nF: high 0.693 (RA + RB) C, low 0.693 RB C.
    static constexpr double kHigh = 0.693147 * 20e3 * 10e-9, kLow = 0.693147 * 10e3 * 10e-9;

    bool buildProject(const QString& path) {
        std::string top = "CLOCKS", page = "PAGE1";
        if (!DB_CreateDataBase("CLOCKS", top, page)) return false;
        const int32_t topId = DB_CurHier(), topPage = DB_CurPage();
        spicedata::DemoBuilder b;
        const spicedata::DemoLook astable{
            {{3 * P, 0, "Y"}}, {{3, -2 * P, -P, 4 * P, 2 * P}}, 22, -2 * P, 2 * P};
        const spicedata::DemoLook counter{{{-3 * P, 0, "CLK"},
                                           {0, -4 * P, "RESET"},
                                           {3 * P, 2 * P, "Q0"},
                                           {3 * P, P, "Q1"},
                                           {3 * P, 0, "Q2"},
                                           {3 * P, -P, "Q3"}},
                                          {{3, -2 * P, -3 * P, 4 * P, 6 * P}},
                                          15,
                                          -2 * P,
                                          4 * P};
        const spicedata::DemoLook oscBlock{
            {{3 * P, 0, nullptr}}, {{3, -2 * P, -2 * P, 4 * P, 4 * P}}, 0, -2 * P, 3 * P};
        const spicedata::DemoLook countBlock{
            {{-3 * P, 0, nullptr}}, {{3, -2 * P, -2 * P, 4 * P, 4 * P}}, 0, -2 * P, 3 * P};
        const int32_t ast = b.symbol(QStringLiteral("ASTABLE"), QStringLiteral("A,,"), astable);
        const int32_t cnt = b.symbol(QStringLiteral("COUNTER4"), QStringLiteral("A,,"), counter);
        const int32_t osc = b.symbol(QStringLiteral("OSCBLOCK"), QStringLiteral("X,OSC,hierarchy"), oscBlock);
        const int32_t cb =
            b.symbol(QStringLiteral("CNTBLOCK"), QStringLiteral("X,COUNT,hierarchy"), countBlock);
        bool ok = ast && cnt && osc && cb;
        // OSC: the astable's output on the port OUT.
        ok = ok && b.subSheet(QStringLiteral("OSC"), QStringLiteral("Astable"), {QStringLiteral("OUT")}) != 0;
        if (ok) {
            addOutline(DB_CurPage());
            const int32_t u1 = b.component(QStringLiteral("U1"), ast, {1}, 15 * P, 10 * P);
            ok = u1 && b.simValues(u1, {{"RA", "10k"}, {"RB", "10k"}, {"C", "10n"}}) &&
                 b.wire(1, {b.pin(u1, 1), spicedata::DemoBuilder::at(21 * P, 10 * P)});
        }
        // COUNT: the port CLK into the counter's clock; its outputs on wires of their own.
        ok = ok &&
             b.subSheet(QStringLiteral("COUNT"), QStringLiteral("Counter"), {QStringLiteral("CLK")}) != 0;
        if (ok) {
            addOutline(DB_CurPage());
            std::vector<int32_t> nets{1, 0};
            for (const char* q : {"Q0", "Q1", "Q2", "Q3"}) nets.push_back(b.net(QString::fromLatin1(q)));
            const int32_t u1 = b.component(QStringLiteral("U1"), cnt, nets, 15 * P, 10 * P);
            ok = u1 && b.wire(1, {spicedata::DemoBuilder::at(9 * P, 10 * P), b.pin(u1, 1)});
            for (int k = 0; ok && k < 4; ++k)
                ok = b.wire(nets[size_t(k) + 2],
                            {b.pin(u1, k + 3), spicedata::DemoBuilder::at(21 * P, (12 - k) * P)});
        }
        // CLOCKS: the two blocks and the wire between them.
        ok = ok && DB_SetCurHier(topId) && DB_SetCurPage(topPage);
        if (ok) {
            addOutline(topPage);
            const int32_t clk = b.net(QStringLiteral("CLK"));
            const int32_t x1 = b.component(QStringLiteral("X1"), osc, {clk}, 8 * P, 10 * P);
            const int32_t x2 = b.component(QStringLiteral("X2"), cb, {clk}, 22 * P, 10 * P);
            ok = x1 && x2 && b.wire(clk, {b.pin(x1, 1), b.pin(x2, 1)});
        }
        ok = ok && DB_SaveDataBase(QFile::encodeName(path).constData()) != 0;
        DB_DiscardDataBase();
        return ok;
    }
    // The times at which a logic curve goes from '0' to '1', on the logic x axis of its set.
    static std::vector<double> risingEdges(const outside::DiagramSet& set, const shr::WaveCurve& curve) {
        const shr::WaveCurve* axis = nullptr;
        for (const auto& c : set.curves)
            if (c.kind == shr::WaveCurve::LogicXAxis) axis = &c;
        std::vector<double> edges;
        if (!axis) return edges;
        const int n = std::min<int>(curve.logicPointCount(), int(axis->samples.size()));
        for (int i = 1; i < n; ++i)
            if (curve.logicState(i - 1) == 1 && curve.logicState(i) == 2)
                edges.push_back(axis->samples[size_t(i)]);
        return edges;
    }
    QTemporaryDir folder;
};

// A waveform marker pressed on CLK, the wire between the blocks, records the astable's own output: a logic
// signal rising once every 0.693 (RA + 2 RB) C, staying high 0.693 (RA + RB) C.
TEST_F(ClockBlocksTest, TheClockBetweenTwoBlocksTogglesWithTheAstablesPeriod) {
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("CLOCKS.OPB"));
    ASSERT_TRUE(buildProject(path));
    start();
    SIMMAIN* w = openOn("CLOCKS", path);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->module().PreprocessDone) << w->PreprocessMessage;
    SIMPREPROCES* pre = w->context().forms().find<SIMPREPROCES>();
    ASSERT_NE(pre, nullptr);
    QStringList digital = itemsOf(*pre->cboDigital);
    EXPECT_TRUE(digital.contains(QStringLiteral("CLK"))) << digital.join(u' ').toStdString();

    chooseTool(*w, 3, {0});
    place(*w, onWire("CLK"));
    ASSERT_EQ(mm::MM_TpCount(), 1);
    ASSERT_NO_FATAL_FAILURE(runTransient(*w, "1u", "2m", false));
    ASSERT_TRUE(w->module().TransientDone);

    auto* viewer = dynamic_cast<outside::WaveformViewerStandIn*>(
        window().moduleHost().moduleOf(QStringLiteral("O2KDIAGR")).get());
    ASSERT_NE(viewer, nullptr);
    ASSERT_FALSE(viewer->diagrams().empty());
    const outside::DiagramSet& set = viewer->diagrams().back();
    const shr::WaveCurve* clock = nullptr;
    for (const auto& c : set.curves)
        if (c.isLogic()) clock = &c;
    ASSERT_NE(clock, nullptr);
    const std::vector<double> rises = risingEdges(set, *clock);
    // 2 ms hold nine periods of 208 us; the first charge starts from the bias point, so it is left out.
    ASSERT_GE(rises.size(), 8u);
    for (size_t i = 2; i < rises.size(); ++i)
        EXPECT_NEAR(rises[i] - rises[i - 1], kHigh + kLow, 0.03 * (kHigh + kLow)) << i;
    window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
    settle(20);
}

}  // namespace
}  // namespace oxl::mixsim::testing
