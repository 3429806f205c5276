// The SPICE editor as its user meets it on the shipped sample SPICEDEMO: the program started through its own
// start-up, the project opened from File > Open Project, the editor started from the circuit's task, and
// every step a mouse press on the view where the component or wire is drawn.
#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTest>

#include "oxlkrn/kernel.h"
#include "platform/forms/controls/tests/control_input.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/records.h"
#include "shared/spicedata/result_marks.h"
#include "spice/analysis/SPICANAL.h"
#include "spice/dialogs/SPICELEDT.h"
#include "spice/dialogs/SPICESUB.h"
#include "spice/dialogs/SPICIPED.h"
#include "spice/tests/fixtures/spice_window_fixture.h"
#include "spice/tools/gnd_node.h"
#include "spice/window/SPICMAIN.h"

namespace oxl::spice::testing {
namespace {

namespace sd = spicedata;

class EditorPathsTest : public SpiceProgramTest {
protected:
    // SPICEDEMO as the first start copied it, opened as the user opens a project, then the editor on the
    // circuit of that name (its explorer node, its task).
    SPICMAIN* openDemo(const char* circuit) {
        start();
        const QString sample = dataFolder() + QStringLiteral("/JOB/SPICEDEMO.OPB");
        if (!QFile::exists(sample)) {
            ADD_FAILURE() << "no shipped sample at " << sample.toStdString();
            return nullptr;
        }
        script.onFileDialog().answer(sample);
        clickExplorerNode(QStringLiteral("OX3"));
        clickTask(QStringLiteral("TSK,6"));
        settle();
        if (!window().caption().contains(QLatin1String("SPICEDEMO"))) {
            ADD_FAILURE() << "sample not opened: " << window().caption().toStdString();
            return nullptr;
        }
        QString key;
        for (int n = 1; n < 20 && key.isEmpty(); ++n) {
            forms::TreeView::Node* node = window().treeExp->Nodes(QStringLiteral("OX4_%1").arg(n));
            if (node && node->Text().contains(QLatin1String(circuit))) key = QStringLiteral("OX4_%1").arg(n);
        }
        if (key.isEmpty()) {
            ADD_FAILURE() << "no explorer node for " << circuit;
            return nullptr;
        }
        clickExplorerNode(key);
        clickTask(QStringLiteral("TSK,24"));
        settle();
        auto* cls =
            dynamic_cast<clsOxlspced*>(window().moduleHost().moduleOf(QStringLiteral("O2KSPCED")).get());
        SPICMAIN* w = cls ? cls->window() : nullptr;
        if (w && circuitName() != QLatin1String(circuit)) {
            ADD_FAILURE() << "the editor shows " << circuitName().toStdString();
            return nullptr;
        }
        return w;
    }
    static QString circuitName() {
        const char* n = O_GetName(OM_Object(DB_HierarchyMap(), DB_CurHier()));
        return QString::fromLatin1(n ? n : "").trimmed();
    }
    static int32_t componentNamed(const char* name) {
        const int32_t map = DB_SchCompMap();
        int32_t pos = OM_GetFirst(map);
        while (const int32_t c = OM_SearchMask(map, pos, 0, 0))
            if (QString::fromLatin1(O_GetName(C_Component(c))).trimmed() == QLatin1String(name)) return c;
        return 0;
    }
    static int32_t netNamed(const char* name) { return OM_FindName(DB_NetMap(), name); }
    // A press on the view where the point is drawn (the point must be in sight).
    void press(SPICMAIN& w, QPoint at) {
        const QPoint p = pixel(w, at.x(), at.y());
        ASSERT_TRUE(w.ViewPicture->rect().contains(p)) << at.x() << "," << at.y() << " not in sight";
        click(w, at.x(), at.y());
        settle();
    }
    // Where the component is drawn: its origin.
    static QPoint componentAt(int32_t c) {
        KComponentRecord rec;
        EXPECT_GT(C_ReadComponent(c, rec), 0);
        return QPoint(rec.x, rec.y);
    }
    // The middle of the longest wire of the net on the current page.
    static QPoint wireOf(int32_t net) {
        QPoint best;
        int64_t length = -1;
        int32_t pos = OM_GetFirst(DB_BranchMap());
        while (const int32_t b = B_SearchNetPage(pos, 0, net, 0)) {
            KBranchPointRecord a, c;
            for (int32_t i = 1; B_ReadRecord(b, i, a) != 0 && B_ReadRecord(b, i + 1, c) != 0; ++i) {
                const int64_t l = std::abs(int64_t(a.x) - c.x) + std::abs(int64_t(a.y) - c.y);
                if (l > length) length = l, best = QPoint((a.x + c.x) / 2, (a.y + c.y) / 2);
            }
        }
        EXPECT_GT(length, 0) << "no wire of net " << net;
        return best;
    }
    static QString netlistText() {
        int32_t status = 1;
        sd::NetlistRequest request;
        request.FromStackTop = true;
        std::string bytes;
        sd::NetlistError error;
        sd::WriteSpiceNetlistText(status, request, bytes, error);
        EXPECT_EQ(status, 0) << error.Code << " " << error.Text.toStdString();
        return QString::fromLatin1(bytes);
    }
    static void options(SPICMAIN& w, std::initializer_list<int> on) {
        for (int o = 0; o <= 10; ++o)
            if (w.menus.optionTools[size_t(o)]) w.menus.optionTools[size_t(o)]->setChecked(false);
        for (int o : on) w.menus.SetOSTValue(o, true);
    }
};

// Element tool: a press on R1 opens its parameters; Accept writes them and the netlist shows the new value.
// With option 1 on the library op-amp, the subcircuit pick and then its node check open for it.
TEST_F(EditorPathsTest, ElementToolOpensTheDialogOfTheComponentPressed) {
    SPICMAIN* w = openDemo("MAINHIER");
    ASSERT_NE(w, nullptr);
    const int32_t r1 = componentNamed("R1");
    ASSERT_NE(r1, 0);
    selectTool(*w, 0);
    options(*w, {});
    QString shownFor;
    script.onModalForm(QStringLiteral("SPICIPED"), [&](QWidget& d) {
        auto& f = dynamic_cast<SPICIPED&>(d);
        QApplication::processEvents();
        shownFor = f.windowTitle();
        testkit::simulateEdit(*f.F_Params, 1, 1, QStringLiteral("2,2k"));
        testkit::click(f.F_Accept);
    });
    press(*w, componentAt(r1));
    EXPECT_TRUE(shownFor.contains(QStringLiteral("[R1]"))) << shownFor.toStdString();
    EXPECT_TRUE(w->InstanceParamsChanged);
    EXPECT_FALSE(w->lastStatus.contains(QStringLiteral("not yet available")));
    const QString text = netlistText();
    EXPECT_TRUE(text.contains(QStringLiteral("R%1 ").arg(r1))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" 2.2K"))) << text.toStdString();
}

TEST_F(EditorPathsTest, ElementToolOptionOneOpensTheSubcircuitPickThenItsNodeCheck) {
    SPICMAIN* w = openDemo("SUBTEST");
    ASSERT_NE(w, nullptr);
    const int32_t u1 = componentNamed("U1");
    ASSERT_NE(u1, 0);
    selectTool(*w, 0);
    options(*w, {1});
    QStringList shown;
    script.onModalForm(QStringLiteral("SPICESUB"), [&](QWidget& d) {
        auto& f = dynamic_cast<SPICESUB&>(d);
        QApplication::processEvents();
        shown << QStringLiteral("SPICESUB:") + f.F_CurFrame->title();
        testkit::click(f.F_Accept);
    });
    script.onModalForm(QStringLiteral("SPICELEDT"), [&](QWidget& d) {
        auto& f = dynamic_cast<SPICELEDT&>(d);
        QApplication::processEvents();
        shown << QStringLiteral("SPICELEDT:") + f.F_SPan->title();
        testkit::click(f.F_Accept);
    });
    press(*w, componentAt(u1));
    ASSERT_EQ(shown.size(), 2) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("[X%1]").arg(u1))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].contains(QStringLiteral("U1 [X%1]").arg(u1))) << shown[1].toStdString();
    EXPECT_TRUE(w->DialogAccepted);
    // The op-amp stays what it was: the same subcircuit, the same netlist line.
    EXPECT_TRUE(netlistText().contains(QStringLiteral("X%1 ").arg(u1)));
}

// Label tool, option 0: a further tag on the ground net only; the ground and the netlist stay as they were.
TEST_F(EditorPathsTest, LabelToolAddsAGroundTagAndNeverMovesTheGround) {
    SPICMAIN* w = openDemo("MAINHIER");
    ASSERT_NE(w, nullptr);
    const int32_t ground = sd::GroundNet(), in = netNamed("IN");
    ASSERT_NE(ground, 0);
    ASSERT_NE(in, 0);
    const QString before = netlistText();
    const int32_t tags = CountGndTags(ground);
    selectTool(*w, 6);
    options(*w, {0});
    // Another net: refused with the reason, nothing made.
    press(*w, wireOf(in));
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_EQ(w->lastStatus, QStringLiteral("IN is not \"GND\" Node")) << w->lastStatus.toStdString();
    EXPECT_EQ(sd::GroundNet(), ground);
    EXPECT_EQ(CountGndTags(in), 0);
    // The ground net: a tag follows the pointer and stays where the next press puts it.
    const QPoint at = wireOf(ground);
    press(*w, at);
    ASSERT_EQ(w->pickState(), 7);
    move(*w, at.x() + 254000, at.y() + 254000);
    press(*w, QPoint(at.x() + 254000, at.y() + 254000));
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_EQ(sd::GroundNet(), ground);
    EXPECT_EQ(CountGndTags(ground), tags + 1);
    EXPECT_EQ(CountGndTags(in), 0);
    EXPECT_EQ(netlistText(), before);
}

// From inside DIVIDER, descended through SUBTEST's X2: marks placed on IN and TAP, an operating point "As
// Marked" run on SUBTEST, and the values by hand: 8 V through 1 k into 1 k || 2 k gives 3.2 V at X2's IN,
// halved to 1.6 V at its TAP.
TEST_F(EditorPathsTest, OperatingPointFromInsideASubcircuitShowsItsValues) {
    SPICMAIN* w = openDemo("SUBTEST");
    ASSERT_NE(w, nullptr);
    const int32_t x2 = componentNamed("X2");
    ASSERT_NE(x2, 0);
    selectTool(*w, 2);
    options(*w, {});
    press(*w, componentAt(x2));
    settle(20);
    ASSERT_EQ(circuitName(), QStringLiteral("DIVIDER"));
    // The preprocessing report names the stack and checks the circuit the runs simulate.
    EXPECT_TRUE(w->LastReport.startsWith(QStringLiteral("*** Hierarchy Stack: ***")))
        << w->LastReport.toStdString();
    EXPECT_TRUE(w->LastReport.contains(QStringLiteral("From hierarchy: SUBTEST")))
        << w->LastReport.toStdString();
    EXPECT_TRUE(w->LastReport.contains(QStringLiteral("Nominal Circuit: SUBTEST")))
        << w->LastReport.toStdString();
    const int32_t in = netNamed("IN"), tap = netNamed("TAP");
    ASSERT_NE(in, 0);
    ASSERT_NE(tap, 0);
    // Before any run the result tool has nothing to show.
    sd::ImportedResultsTable().clear();
    selectTool(*w, 5);
    press(*w, wireOf(tap));
    EXPECT_EQ(w->lastStatus, QStringLiteral("TAP - no data"));
    // Voltage marks on IN and TAP, each fixed where the second press puts it.
    selectTool(*w, 6);
    for (int32_t net : {in, tap}) {
        options(*w, {1});
        const QPoint at = wireOf(net);
        press(*w, at);
        ASSERT_EQ(w->pickState(), 20);
        move(*w, at.x(), at.y() + 254000);
        press(*w, QPoint(at.x(), at.y() + 254000));
        EXPECT_EQ(w->pickState(), 0);
    }
    ASSERT_EQ(w->Marks().size(), 2u);
    // The netlist is SUBTEST's, with DIVIDER below it.
    const QString text = netlistText();
    EXPECT_TRUE(text.contains(QStringLiteral(".SUBCKT DIVIDER"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("X%1 ").arg(x2))) << text.toStdString();
    // Simulation > Analysis, the operating point "As Marked", Run.
    w->MenuClick(QStringLiteral("M_Analysis"));
    SPICANAL* dialog = w->context().forms().find<SPICANAL>();
    ASSERT_NE(dialog, nullptr);
    dialog->tvAnalysis_NodeClick(QStringLiteral("OPERAN"));
    ASSERT_TRUE(dialog->cmdRunanalysis->isEnabled());
    QTest::mouseClick(dialog->cmdRunanalysis, Qt::LeftButton);
    settle(50);
    ASSERT_EQ(w->Marks().size(), 2u);
    for (const sd::ResultMark& m : w->Marks()) {
        SCOPED_TRACE(m.Text.toStdString());
        EXPECT_EQ(m.Flags & 128, 0);
        EXPECT_NEAR(m.Value1, m.Target == in ? 3.2 : 1.6, 1e-3);
    }
    // The result tool reads the same run.
    selectTool(*w, 5);
    press(*w, wireOf(tap));
    EXPECT_TRUE(w->lastStatus.startsWith(QStringLiteral("TAP: 1.6"))) << w->lastStatus.toStdString();
    EXPECT_TRUE(w->lastStatus.endsWith(u'V')) << w->lastStatus.toStdString();
}

// The analysis set-up dialog in its own size shows every row of each analysis page without scrolling (the DC
// transfer page's 13 rows, and NOISE and SENS, whose page holds their node grid too, are not fitted yet).
TEST_F(EditorPathsTest, AnalysisPagesShowEveryRowWithoutScrolling) {
    SPICMAIN* w = openDemo("MAINHIER");
    ASSERT_NE(w, nullptr);
    w->MenuClick(QStringLiteral("M_Analysis"));
    SPICANAL* dialog = w->context().forms().find<SPICANAL>();
    ASSERT_NE(dialog, nullptr);
    for (const char* page : {"TRANAN", "SMACAN", "DISTAN", "OPERAN", "TRFNAN", "PLZRAN"}) {
        SCOPED_TRACE(page);
        dialog->tvAnalysis_NodeClick(QString::fromLatin1(page));
        settle();
        EXPECT_EQ(dialog->F_ANParams->verticalScrollBar()->maximum(), 0)
            << dialog->F_ANParams->Rows() << " rows";
    }
    QTest::mouseClick(dialog->cmdAncancel, Qt::LeftButton);
}

}  // namespace
}  // namespace oxl::spice::testing
