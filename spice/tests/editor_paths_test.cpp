// The SPICE editor as its user meets it on the shipped sample SPICEDEMO: the program started through its own
// start-up, the project opened from File > Open Project, the editor started from the circuit's task, and
// every step a mouse press on the view where the component or wire is drawn.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <QWindow>
#include <map>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/ngspice/session.h"
#include "platform/forms/controls/tests/control_input.h"
#include "platform/os/platform.h"
#include "platform/shr/localisation.h"
#include "platform/testkit/input.h"
#include "platform/testkit/ngspice_alone.h"
#include "shared/helpers/design_helpers.h"
#include "shared/services/module_state.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/records.h"
#include "shared/spicedata/result_marks.h"
#include "spice/analysis/SPICANAL.h"
#include "spice/analysis/SPICEXES.h"
#include "spice/analysis/SPICIPRD.h"
#include "spice/dialogs/SPICECOD.h"
#include "spice/dialogs/SPICELEDT.h"
#include "spice/dialogs/SPICESUB.h"
#include "spice/dialogs/SPICIPED.h"
#include "spice/tests/fixtures/editor_paths_fixture.h"
#include "spice/tools/gnd_node.h"
#include "spice/window/SPICMAIN.h"

namespace oxl::spice::testing {
namespace {

namespace sd = spicedata;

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

// The element dialog opens whole on the screen, the window manager's frame counted, wherever the editor
// stands. The dialog is placed before the window manager frames it: placed by its bare size, its frame's
// bottom edge went below the screen under an editor standing low and its right edge beyond the screen under
// one standing right; under one crossing the top edge its title bar stays on the screen.
TEST_F(EditorPathsTest, TheElementDialogOpensWholeOnTheScreenWithItsFrame) {
    SPICMAIN* w = openDemo("MAINHIER");
    ASSERT_NE(w, nullptr);
    const int32_t r1 = componentNamed("R1");
    ASSERT_NE(r1, 0);
    selectTool(*w, 0);
    options(*w, {});
    const QRect area = w->context().platform().workAreaPixels();
    // The editor keeps its size (no less than its designed one); only where it stands changes.
    const QSize size = w->frameGeometry().size();
    const int middleLeft = area.left() + std::max(0, (area.width() - size.width()) / 2);
    const int middleTop = area.top() + std::max(0, (area.height() - size.height()) / 2);
    enum Edge { Corner, Bottom, Right, Top };
    const struct {
        const char* what;
        QPoint editor;  // the editor's outer frame's top left corner
        Edge held;  // which edge of the screen holds the dialog (Corner: none, the editor's corner places it)
    } cases[] = {
        {"an editor inside the screen", {middleLeft, middleTop}, Corner},
        {"an editor crossing the bottom edge", {middleLeft, area.top() + area.height() / 2}, Bottom},
        {"an editor crossing the right edge", {area.left() + area.width() / 2, middleTop}, Right},
        {"an editor crossing the top edge", {middleLeft, area.top() - size.height() / 2}, Top},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Moved through the window system, the page shown whole again.
        w->move(c.editor);
        settle();
        QTest::keyClick(w->ViewPicture, Qt::Key_Home, Qt::ControlModifier);
        settle();
        const QRect editor = w->frameGeometry();
        ASSERT_EQ(editor.size(), size);
        ASSERT_EQ(area.contains(editor), c.held == Corner) << "the editor crosses the screen's edge or not";
        bool shown = false;
        script.onModalForm(QStringLiteral("SPICIPED"), [&](QWidget& d) {
            shown = true;
            QApplication::processEvents();
            const QRect outer = d.frameGeometry();
            EXPECT_NE(outer, d.geometry()) << "the dialog is framed";
            EXPECT_TRUE(area.contains(outer))
                << "frame " << outer.left() << "," << outer.top() << " .. " << outer.right() << ","
                << outer.bottom() << " on screen " << area.right() << "," << area.bottom();
            if (c.held == Right) {
                EXPECT_EQ(outer.right(), area.right());
            } else {
                EXPECT_EQ(outer.right(), editor.right() - 5);
            }
            if (c.held == Bottom) {
                EXPECT_EQ(outer.bottom(), area.bottom());
            } else if (c.held == Top) {
                EXPECT_EQ(outer.top(), area.top());
            } else {
                EXPECT_EQ(outer.bottom(), editor.bottom() - 25);
            }
            testkit::click(dynamic_cast<SPICIPED&>(d).F_Cancel);
        });
        press(*w, componentAt(r1));
        EXPECT_TRUE(shown);
    }
}

// Every dialog of the editor opens at the editor's lower-right corner and is counted in the module's
// published state while it is up, a nested one twice, a repaint of the view meanwhile included: the
// subcircuit pick, the assignment dialog and the element-kind pick it opens. The pickers opened centred over
// the editor, and the editor's own count was never published, so the module read as idle behind an open
// dialog.
TEST_F(EditorPathsTest, EveryDialogOpensAtTheEditorsCornerAndCountsInItsState) {
    SPICMAIN* w = openDemo("MAINHIER");
    ASSERT_NE(w, nullptr);
    const int32_t r1 = componentNamed("R1");
    ASSERT_NE(r1, 0);
    const QRect area = w->context().platform().workAreaPixels();
    const QSize size = w->frameGeometry().size();
    w->move(area.left() + std::max(0, (area.width() - size.width()) / 2),
            area.top() + std::max(0, (area.height() - size.height()) / 2));
    settle();
    QTest::keyClick(w->ViewPicture, Qt::Key_Home, Qt::ControlModifier);
    settle();
    const QRect editor = w->frameGeometry();
    selectTool(*w, 0);
    options(*w, {0});
    struct Seen {
        QString form;
        int dialogs = 0;
        bool busy = false;
        QRect frame;
    };
    std::vector<Seen> seen;
    auto note = [&](QWidget& d) {
        QApplication::processEvents();
        w->ViewPicture->repaint();  // the view's paint publishes the state again
        const shared::AppState s = shared::ReadAppState(w->context(), QStringLiteral("O2KSPCED"));
        seen.push_back({d.objectName(), s.dialogs, s.anyBusy(), d.frameGeometry()});
    };
    script.onModalForm(QStringLiteral("SPICELEDT"), [&](QWidget& d) {
        note(d);
        auto& f = dynamic_cast<SPICELEDT&>(d);
        script.onModalForm(QStringLiteral("SPICECOD"), [&](QWidget& c) {
            note(c);
            testkit::click(dynamic_cast<SPICECOD&>(c).F_Cancel);
        });
        testkit::click(f.F_Asimc);
        testkit::click(f.F_EXIT);
    });
    press(*w, componentAt(r1));
    ASSERT_EQ(seen.size(), 2u);
    const struct {
        const char* form;
        int dialogs;
    } expected[] = {{"SPICELEDT", 1}, {"SPICECOD", 2}};
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(expected[i].form);
        EXPECT_EQ(seen[i].form, QLatin1String(expected[i].form));
        EXPECT_EQ(seen[i].dialogs, expected[i].dialogs);
        EXPECT_TRUE(seen[i].busy);
        EXPECT_TRUE(area.contains(seen[i].frame));
        if (area.contains(editor)) {
            EXPECT_EQ(seen[i].frame.right(), editor.right() - 5);
            EXPECT_EQ(seen[i].frame.bottom(), editor.bottom() - 25);
        }
    }
    const shared::AppState after = shared::ReadAppState(w->context(), QStringLiteral("O2KSPCED"));
    EXPECT_EQ(after.dialogs, 0);
    EXPECT_FALSE(after.anyBusy());
}

// A value typed for R1 that is no number, beyond the range of a number or emptied is refused in the cell with
// a note naming the parameter and the text; R1's netlist line keeps its value, never a 0 Ohm resistor.
TEST_F(EditorPathsTest, ElementToolRefusesAValueThatIsNoNumber) {
    SPICMAIN* w = openDemo("MAINHIER");
    ASSERT_NE(w, nullptr);
    const int32_t r1 = componentNamed("R1");
    ASSERT_NE(r1, 0);
    const auto lineOfR1 = [&] {
        for (const QString& line : netlistText().split(QStringLiteral("\r\n")))
            if (line.startsWith(QStringLiteral("R%1 ").arg(r1))) return line;
        return QString();
    };
    const QString before = lineOfR1();
    ASSERT_FALSE(before.isEmpty());
    selectTool(*w, 0);
    options(*w, {});
    QStringList notes;
    script.onModalForm(QStringLiteral("SPICIPED"), [&](QWidget& d) {
        auto& f = dynamic_cast<SPICIPED&>(d);
        QApplication::processEvents();
        forms::O2kGrid& g = *f.F_Params;
        const QString shown = g.TextMatrix(1, 1);
        for (const char* typed : {"abc", "1e400", ""}) {
            testkit::clickCell(g, 1, 1);
            ASSERT_NE(g.cellEditor(), nullptr);
            QTest::keyClick(g.cellEditor(), Qt::Key_Delete);
            QTest::keyClicks(g.cellEditor(), QString::fromLatin1(typed));
            QTest::keyClick(g.cellEditor(), Qt::Key_Return);
            notes << f.F_Note->text();
            EXPECT_EQ(g.TextMatrix(1, 1), shown) << typed;
        }
        testkit::click(f.F_Accept);
    });
    press(*w, componentAt(r1));
    EXPECT_EQ(notes, (QStringList{QStringLiteral("Resistance \"abc\" refused: not a number"),
                                  QStringLiteral("Resistance \"1e400\" refused: too large"),
                                  QStringLiteral("Resistance \"\" refused: a value is needed")}));
    EXPECT_EQ(lineOfR1(), before);
}

TEST_F(EditorPathsTest, ElementToolOptionOneOpensTheSubcircuitPickThenItsNodeCheck) {
    SPICMAIN* w = openDemo("SUBTEST");
    ASSERT_NE(w, nullptr);
    const int32_t u1 = componentNamed("U1");
    ASSERT_NE(u1, 0);
    selectTool(*w, 0);
    options(*w, {1});
    QStringList shown;
    int32_t zoomedOut = 0, zoomedIn = 0;  // against the fitted scale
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
        // The preview zooms out with "-" and back in with Shift+U.
        const int32_t fitted = f.ViewScale;
        QTest::keyClick(&f, Qt::Key_Minus);
        zoomedOut = f.ViewScale;
        QTest::keyClick(&f, Qt::Key_U, Qt::ShiftModifier);
        zoomedIn = f.ViewScale;
        zoomedOut -= fitted;
        zoomedIn -= fitted;
        testkit::click(f.F_Accept);
    });
    press(*w, componentAt(u1));
    ASSERT_EQ(shown.size(), 2) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("[X%1]").arg(u1))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].contains(QStringLiteral("U1 [X%1]").arg(u1))) << shown[1].toStdString();
    EXPECT_TRUE(w->DialogAccepted);
    EXPECT_GT(zoomedOut, 0);
    EXPECT_LT(zoomedIn, zoomedOut);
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

// The view's pointer comes from the kernel's cursor table: the cross-hair while nothing follows the pointer,
// the pick box while a placed tag does, the cross-hair again once it is put down.
TEST_F(EditorPathsTest, TheViewPointerFollowsTheOperationFromTheKernelCursors) {
    SPICMAIN* w = openDemo("MAINHIER");
    ASSERT_NE(w, nullptr);
    const QCursor cross = G_Cursor(G_SelectCur(1)), pickBox = G_Cursor(G_SelectCur(2));
    ASSERT_NE(cross.shape(), pickBox.shape());
    EXPECT_EQ(w->ViewPicture->cursor().shape(), cross.shape());
    const int32_t ground = sd::GroundNet();
    ASSERT_NE(ground, 0);
    selectTool(*w, 6);
    options(*w, {0});
    const QPoint at = wireOf(ground);
    move(*w, at.x(), at.y());
    EXPECT_EQ(w->ViewPicture->cursor().shape(), cross.shape());
    press(*w, at);
    ASSERT_EQ(w->pickState(), 7);
    move(*w, at.x() + 254000, at.y() + 254000);
    EXPECT_EQ(w->ViewPicture->cursor().shape(), pickBox.shape());
    press(*w, QPoint(at.x() + 254000, at.y() + 254000));
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_EQ(w->ViewPicture->cursor().shape(), cross.shape());
}

// From inside DIVIDER, descended through SUBTEST's X2: marks placed on IN and TAP, an operating point "As
// Marked" run on SUBTEST, and the values by hand: 8 V through 1 k into 1 k || 2 k gives 3.2 V at X2's IN,
// halved to 1.6 V at its TAP.
TEST_F(EditorPathsTest, OperatingPointFromInsideASubcircuitShowsItsValues) {
    // In a home named beyond ASCII, as a user of another language has it.
    ASSERT_TRUE(useHomeNamed(QStringLiteral("h\u00f6m\u00e9")));
    int32_t x2 = 0;
    SPICMAIN* w = openDividerBelowSubtest(&x2);
    ASSERT_NE(w, nullptr);
    // The preprocessing report names the stack and checks the circuit the runs simulate.
    EXPECT_TRUE(
        w->LastReport.startsWith(QStringLiteral("Circuit Preprocessing:\r\n*** Hierarchy Stack: ***")))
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

// Measure Parameters as its user reaches it on SPICEDEMO after a run: Simulation > Analysis runs the
// operating point, the measure tool is pressed on the element, the quantities are ticked by clicks in their
// "Measure?" cells and "Operating Point" is pressed. Powers and conductances show the value the run wrote, as
// currents do, each as ngspice alone computes it on the same netlist.
class MeasureJourney : public EditorPathsTest {
protected:
    struct Measured {
        QString shown;
        double held = 0;
    };
    // The operating point of the circuit shown, run from the analysis dialog with all points.
    void runOperatingPoint(SPICMAIN& w) {
        w.MenuClick(QStringLiteral("M_Analysis"));
        SPICANAL* dialog = w.context().forms().find<SPICANAL>();
        ASSERT_NE(dialog, nullptr);
        dialog->tvAnalysis_NodeClick(QStringLiteral("OPERAN"));
        ASSERT_TRUE(dialog->setParam(QStringLiteral("Points"), QStringLiteral("All Points")));
        QTest::mouseClick(dialog->cmdRunanalysis, Qt::LeftButton);
        settle(50);
        // The dialog goes with its run or stays for the next: closed either way before the tool is used.
        if (SPICANAL* open = w.context().forms().find<SPICANAL>()) {
            QTest::mouseClick(open->cmdAncancel, Qt::LeftButton);
            settle();
        }
    }
    // The measure tool on the component; the quantities ticked and measured by "Operating Point".
    std::map<QString, Measured> measure(SPICMAIN& w, int32_t component, const QStringList& quantities) {
        std::map<QString, Measured> out;
        bool opened = false;
        script.onModalForm(QStringLiteral("SPICIPRD"), [&](QWidget& form) {
            auto* d = qobject_cast<SPICIPRD*>(&form);
            ASSERT_NE(d, nullptr);
            opened = true;
            QApplication::processEvents();
            for (const QString& q : quantities) {
                const int row = d->measureRow(q);
                ASSERT_GT(row, 0) << q.toStdString();
                if (d->F_Params->TextMatrix(row, 3) != u"Yes") testkit::clickCell(*d->F_Params, row, 3);
                EXPECT_EQ(d->F_Params->TextMatrix(row, 3), QStringLiteral("Yes")) << q.toStdString();
            }
            QTest::mouseClick(d->F_Accept[1], Qt::LeftButton);
            settle(20);
            for (const QString& q : quantities) {
                const int row = d->measureRow(q);
                const int32_t p = d->MeasureRowParams[size_t(row - 1)];
                out[q] = {d->F_Params->TextMatrix(row, 1).trimmed(),
                          d->CurrentParamRows[size_t(p - 1)].Value};
            }
            QTest::mouseClick(d->F_Cancel, Qt::LeftButton);
        });
        selectTool(w, 4);
        options(w, {});
        press(w, componentAt(component));
        settle(20);
        EXPECT_TRUE(opened) << w.lastStatus.toStdString();
        return out;
    }
    // What ngspice alone prints for the quantity (engine name) after an operating point of the run's netlist.
    static double alone(const QString& item) {
        QFile file(sd::Folders().Work + QStringLiteral("/OXSPICE.CIR"));
        if (!file.open(QIODevice::ReadOnly)) return 0;
        // The subcircuits the netlist writes after ".END" belong to the circuit: ngspice alone reads them
        // before.
        const QString text = QString::fromLatin1(file.readAll());
        const qsizetype end = text.indexOf(QStringLiteral("\r\n.END\r\n"));
        const QString deck =
            end < 0 ? text : text.left(end + 2) + text.mid(end + 7) + QStringLiteral("\r\n.END\r\n");
        QTemporaryDir folder;
        const QString output = testkit::NgspiceAlone(
            deck, {QStringLiteral("op"), QStringLiteral("print ") + item}, folder.path());
        const QRegularExpressionMatch m =
            QRegularExpression(QRegularExpression::escape(item) + QStringLiteral(R"(\s*=\s*([-+0-9.eE]+))"))
                .match(output);
        EXPECT_TRUE(m.hasMatch()) << output.toStdString();
        return m.captured(1).toDouble();
    }
    // Equal to ngspice alone: the value held to its printed digits, the value shown to 6 digits.
    static void expectAlone(const Measured& v, double expected) {
        ASSERT_NE(expected, 0);
        EXPECT_NEAR(v.held, expected, 2e-6 * std::abs(expected));
        EXPECT_NEAR(shared::TextToFloat(v.shown), expected, 1e-5 * std::abs(expected))
            << v.shown.toStdString();
    }
};

// Inside DIVIDER below SUBTEST's X2: RA carries 3.2 V / 2 k = 1.6 mA, so its power is (1.6 mA)^2 * 1 k.
TEST_F(MeasureJourney, AResistorsPowerInsideASubcircuitIsTheRunsValue) {
    int32_t x2 = 0;
    SPICMAIN* w = openDividerBelowSubtest(&x2);
    ASSERT_NE(w, nullptr);
    const int32_t ra = componentNamed("RA");
    ASSERT_NE(ra, 0);
    runOperatingPoint(*w);
    const auto v = measure(*w, ra, {QStringLiteral("i"), QStringLiteral("p")});
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(std::abs(v.at(QStringLiteral("i")).held), 1.6e-3, 1e-9);
    EXPECT_NEAR(v.at(QStringLiteral("p")).held, 2.56e-3, 1e-9);
    expectAlone(v.at(QStringLiteral("p")), alone(QStringLiteral("@r.x%1.r%2[p]").arg(x2).arg(ra)));
    expectAlone(v.at(QStringLiteral("i")), alone(QStringLiteral("@r.x%1.r%2[i]").arg(x2).arg(ra)));
}

// The amplifier's transistor: its conductances beside its collector current.
TEST_F(MeasureJourney, ATransistorsConductancesAreTheRunsValues) {
    SPICMAIN* w = openDemo("AMPLIFIER");
    ASSERT_NE(w, nullptr);
    const int32_t q1 = componentNamed("Q1");
    ASSERT_NE(q1, 0);
    runOperatingPoint(*w);
    const QStringList quantities = {QStringLiteral("ic"), QStringLiteral("gm"), QStringLiteral("gpi")};
    const auto v = measure(*w, q1, quantities);
    ASSERT_EQ(v.size(), 3u);
    for (const QString& q : quantities) {
        SCOPED_TRACE(q.toStdString());
        expectAlone(v.at(q), alone(QStringLiteral("@q%1[%2]").arg(q1).arg(q)));
    }
    // gm is the collector current over the thermal voltage (27 C).
    const double vt = 1.380649e-23 * 300.15 / 1.602176634e-19;
    EXPECT_NEAR(v.at(QStringLiteral("gm")).held, v.at(QStringLiteral("ic")).held / vt,
                0.01 * v.at(QStringLiteral("gm")).held);
}

// The run's status line speaks the language of the localisation table: Simulation > Analysis, the operating
// point run, and the line ends on the table's text for "Completed".
TEST_F(EditorPathsTest, RunStatusLineComesFromTheLocalisationTable) {
    SPICMAIN* w = openDemo("MAINHIER");
    ASSERT_NE(w, nullptr);
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("O2KLOCAL.TXT"));
    QFile f(table);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "O2KLOCAL 1\n34225\tSchaltung speichern ... \n3473\tSchaltung gespeichert \n"
        "34256\tSimulation beendet\n34134\tErgebnisse einlesen\n99457\tFertig\n");
    f.close();
    ASSERT_EQ(shr::L32_Object_Create(table.toStdString()), 0);
    struct Unload {
        ~Unload() { shr::L32_Object_Delete(); }
    } unload;
    // A voltage mark on OUT, for the operating point "As Marked".
    const int32_t out = netNamed("OUT");
    ASSERT_NE(out, 0);
    if (w->Marks().empty()) {
        selectTool(*w, 6);
        options(*w, {1});
        const QPoint at = wireOf(out);
        press(*w, at);
        move(*w, at.x(), at.y() + 254000);
        press(*w, QPoint(at.x(), at.y() + 254000));
    }
    ASSERT_FALSE(w->Marks().empty());
    w->MenuClick(QStringLiteral("M_Analysis"));
    SPICANAL* dialog = w->context().forms().find<SPICANAL>();
    ASSERT_NE(dialog, nullptr);
    dialog->tvAnalysis_NodeClick(QStringLiteral("OPERAN"));
    QTest::mouseClick(dialog->cmdRunanalysis, Qt::LeftButton);
    settle(50);
    EXPECT_EQ(w->lastStatus.toStdString(), "Fertig");
}

// File > Exit takes the editor's circuit and results out of the engine; the editor opened again runs the
// same operating point afresh and the result tool reads the new run.
TEST_F(EditorPathsTest, ExitReleasesTheEngineAndTheReopenedEditorRunsAgain) {
    SPICMAIN* w = openDemo("SUBTEST");
    ASSERT_NE(w, nullptr);
    QString key;
    for (int n = 1; n < 20 && key.isEmpty(); ++n) {
        forms::TreeView::Node* node = window().treeExp->Nodes(QStringLiteral("OX4_%1").arg(n));
        if (node && node->Text().contains(QLatin1String("SUBTEST"))) key = QStringLiteral("OX4_%1").arg(n);
    }
    ngs::Session& engine = ngs::Session::instance();
    // Into X2 (DIVIDER), voltage marks on IN and TAP unless the design kept them, the operating point run
    // from the analysis dialog, then the result tool on TAP.
    auto runOnce = [&](SPICMAIN& e) {
        selectTool(e, 2);
        options(e, {});
        press(e, componentAt(componentNamed("X2")));
        settle(20);
        ASSERT_EQ(circuitName(), QStringLiteral("DIVIDER"));
        const int32_t in = netNamed("IN"), tap = netNamed("TAP");
        if (e.Marks().size() < 2u) {
            selectTool(e, 6);
            for (int32_t net : {in, tap}) {
                options(e, {1});
                const QPoint at = wireOf(net);
                press(e, at);
                move(e, at.x(), at.y() + 254000);
                press(e, QPoint(at.x(), at.y() + 254000));
            }
        }
        ASSERT_EQ(e.Marks().size(), 2u);
        sd::ImportedResultsTable().clear();
        e.MenuClick(QStringLiteral("M_Analysis"));
        SPICANAL* dialog = e.context().forms().find<SPICANAL>();
        ASSERT_NE(dialog, nullptr);
        dialog->tvAnalysis_NodeClick(QStringLiteral("OPERAN"));
        QTest::mouseClick(dialog->cmdRunanalysis, Qt::LeftButton);
        settle(50);
        selectTool(e, 5);
        press(e, wireOf(tap));
        EXPECT_TRUE(e.lastStatus.startsWith(QStringLiteral("TAP: 1.6"))) << e.lastStatus.toStdString();
    };
    runOnce(*w);
    auto* frame = qobject_cast<QMainWindow*>(&w->widget());
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(testkit::chooseMenu(*frame->menuBar(), {QStringLiteral("File"), QStringLiteral("Exit")}));
    settle(20);
    ASSERT_EQ(window().moduleHost().moduleOf(QStringLiteral("O2KSPCED")), nullptr);
    // The circuit went with the editor: the engine has nothing to analyse, and only its constants are left.
    EXPECT_NE(engine.command("op"), 0);
    EXPECT_EQ(engine.plots(), std::vector<std::string>{"const"});
    ASSERT_FALSE(key.isEmpty());
    w = openEditor(key, "SUBTEST");
    ASSERT_NE(w, nullptr);
    runOnce(*w);
}

// The console from the editor's Simulation menu, its lines typed with the keyboard into the box that has the
// focus and sent with Run Command(s); the messages the run listed.
class ConsoleJourney : public EditorPathsTest {
protected:
    SPICEXES* openConsole(SPICMAIN& w) {
        auto* frame = qobject_cast<QMainWindow*>(&w.widget());
        if (!frame) return nullptr;
        if (!testkit::chooseMenu(*frame->menuBar(), {QStringLiteral("Simulation"),
                                                     QStringLiteral("Oxspice Interactive Interpreter...")}))
            return nullptr;
        settle(10);
        return shown<SPICEXES>();
    }
    QStringList typeAndRun(SPICEXES& console, const QStringList& lines) {
        testkit::pressThroughWindow(console.F_Commands->viewport());
        console.activateWindow();
        QApplication::setActiveWindow(&console);
        EXPECT_EQ(QApplication::focusWidget(), console.F_Commands.get());
        QWidget* focus = QApplication::focusWidget();
        if (!focus) return {};
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(focus, Qt::Key_Delete);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) QTest::keyClick(focus, Qt::Key_Return);
            QTest::keyClicks(focus, lines[i]);
        }
        testkit::click(console.cmdRuncommand);
        settle(10);
        QStringList messages;
        for (int i = 0; i < console.F_SimMessage->count(); ++i)
            messages << console.F_SimMessage->item(i)->text();
        return messages;
    }
};

// Journey 17: in the console of the SPICE editor on SPICEDEMO, "source" a deck of the work folder by its
// relative name, run op, dc, ac and tran, and ask "print", "let", "meas" and "wrdata": each answers what
// ngspice alone answers on the same lines. (The console destroyed each plot once its raw file was written,
// and looked for the deck in the folder the program was started from.)
TEST_F(ConsoleJourney, TypedLinesAnswerAsNgspiceAloneOnTheSameDeck) {
    SPICMAIN* w = openDemo("DIVIDER");
    ASSERT_NE(w, nullptr);
    SPICEXES* console = openConsole(*w);
    ASSERT_NE(console, nullptr);
    const QString deck = QStringLiteral(
        "Typed deck\nV1 1 0 DC 10 AC 1 PULSE(0 10 0 1n 1n 1 2)\nR1 1 2 1k\nR2 2 0 3k\nC1 2 0 1u\n.end\n");
    const QString work = sd::Folders().Work;
    ASSERT_TRUE(QDir().mkpath(work));
    QFile file(work + QStringLiteral("/My Deck.cir"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(deck.toLatin1());
    file.close();
    QFile::remove(work + QStringLiteral("/typed.txt"));
    const QStringList lines = {
        QStringLiteral("op"),
        QStringLiteral("print v(2)"),
        QStringLiteral("let twice = v(2) * 2"),
        QStringLiteral("print twice"),
        QStringLiteral("dc v1 0 10 1"),
        QStringLiteral("meas dc vhalf find v(2) at=4"),
        QStringLiteral("ac dec 5 1 10k"),
        QStringLiteral("meas ac gain100 find vm(2) at=100"),
        QStringLiteral("tran 10u 3m"),
        QStringLiteral("meas tran trise when v(2)=3.75 rise=1"),
        QStringLiteral("wrdata typed.txt v(2)"),
    };
    const QStringList messages =
        typeAndRun(*console, QStringList{QStringLiteral("source my deck.cir")} + lines);
    EXPECT_EQ(console->caption(), QStringLiteral("OxSpice Simulation completed"))
        << messages.join(u'\n').toStdString();
    const QStringList typed = testkit::NamedValues(messages.join(u'\n'));

    QTemporaryDir alone;
    ASSERT_TRUE(alone.isValid());
    const QString output = testkit::NgspiceAlone(deck, lines, alone.path());
    ASSERT_FALSE(output.isEmpty()) << "ngspice alone did not answer";
    const QStringList expected = testkit::NamedValues(output);
    ASSERT_EQ(expected.size(), 5) << output.toStdString();
    EXPECT_EQ(typed, expected) << messages.join(u'\n').toStdString();
    ASSERT_FALSE(typed.isEmpty());
    EXPECT_EQ(typed.front(), QStringLiteral("v(2)=7.500000e+00"));  // 10 V * 3k / 4k
    QFile mine(work + QStringLiteral("/typed.txt")), theirs(alone.path() + QStringLiteral("/typed.txt"));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), theirs.readAll());
}

// A deck read from the home folder named by "~/", then a mistyped "source": the circuit the engine holds
// stays loaded and the transient runs, as with ngspice alone; "~/" names the home folder for the engine's own
// file commands too. (The mistyped name dropped the circuit, "No circuit loaded"; "~" was taken as a folder
// of that name.) ngspice in batch mode ends at a failed line, so its run leaves the mistyped line out:
// interactively it answers as the console now does.
TEST_F(ConsoleJourney, AFailedSourceKeepsTheCircuitAndTildeNamesTheHome) {
    SPICMAIN* w = openDemo("DIVIDER");
    ASSERT_NE(w, nullptr);
    SPICEXES* console = openConsole(*w);
    ASSERT_NE(console, nullptr);
    const QString deck = QStringLiteral(
        "Home deck\nV1 1 0 DC 0 PULSE(0 10 0 1n 1n 1 2)\nR1 1 2 1k\nR2 2 0 3k\nC1 2 0 1u\n.end\n");
    const QString home = QFile::decodeName(qgetenv("HOME"));
    QFile file(home + QStringLiteral("/Deck.cir"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(deck.toLatin1());
    file.close();
    QFile::remove(home + QStringLiteral("/typed.txt"));
    const QStringList lines = {QStringLiteral("tran 10u 5m"), QStringLiteral("meas tran v2 find v(2) at=2m"),
                               QStringLiteral("wrdata ~/typed.txt v(2)")};
    const QStringList messages = typeAndRun(
        *console,
        QStringList{QStringLiteral("source ~/Deck.cir"), QStringLiteral("source nichtda.cir")} + lines);
    const QString all = messages.join(u'\n');
    EXPECT_TRUE(all.contains(QStringLiteral("Netlist not found: nichtda.cir"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("No circuit loaded"))) << all.toStdString();
    EXPECT_EQ(all.count(QStringLiteral("Netlist not found")), 1) << all.toStdString();

    QTemporaryDir alone;
    ASSERT_TRUE(alone.isValid());
    const QString output = testkit::NgspiceAlone(deck, lines, alone.path());
    const QStringList expected = testkit::NamedValues(output);
    ASSERT_EQ(expected.size(), 1) << output.toStdString();
    EXPECT_EQ(testkit::NamedValues(all), expected) << all.toStdString();
    QFile mine(home + QStringLiteral("/typed.txt")), theirs(alone.path() + QStringLiteral("/typed.txt"));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly)) << all.toStdString();
    ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), theirs.readAll());
}

// A code-model library typed while the console's deck is loaded: the engine would take it under the circuit
// and end the whole program at the next analysis (ngspice alone ends with a segmentation fault). The console
// refuses it and says why; the circuit still runs, and once removed the library loads.
TEST_F(ConsoleJourney, ACodeModelTypedUnderALoadedDeckIsRefusedAndTheProgramRunsOn) {
    SPICMAIN* w = openDemo("DIVIDER");
    ASSERT_NE(w, nullptr);
    SPICEXES* console = openConsole(*w);
    ASSERT_NE(console, nullptr);
    const QString work = sd::Folders().Work;
    ASSERT_TRUE(QDir().mkpath(work));
    QFile file(work + QStringLiteral("/Cm Deck.cir"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Cm deck\nV1 1 0 DC 10\nR1 1 2 1k\nR2 2 0 3k\n.end\n");
    file.close();
    const QString cml = work + QStringLiteral("/cml");
    ASSERT_TRUE(QDir().mkpath(cml));
    QFile::remove(cml + QStringLiteral("/extra.cm"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/lib/x86_64-linux-gnu/ngspice/table.cm"),
                            cml + QStringLiteral("/extra.cm")));
    // Typed by their names in the work folder, as the keyboard types them.
    const QStringList messages =
        typeAndRun(*console, {QStringLiteral("cmdllp=cml"), QStringLiteral("source cm deck.cir"),
                              QStringLiteral("codemodel cml/extra.cm"), QStringLiteral("op"),
                              QStringLiteral("print v(2)")});
    const QString all = messages.join(u'\n');
    EXPECT_TRUE(all.contains(QStringLiteral("while a circuit is loaded"))) << all.toStdString();
    EXPECT_TRUE(testkit::NamedValues(all).contains(QStringLiteral("v(2)=7.500000e+00"))) << all.toStdString();
    EXPECT_FALSE(ngs::Session::instance().codeModelLoaded("extra"));
}

// The console's panes grow with its window when the window system makes it larger, and the window system
// cannot make it smaller than its panes need. (The panes kept their designed size in a larger window.)
TEST_F(ConsoleJourney, ThePanesGrowWithTheWindow) {
    SPICMAIN* w = openDemo("DIVIDER");
    ASSERT_NE(w, nullptr);
    SPICEXES* console = openConsole(*w);
    ASSERT_NE(console, nullptr);
    QWindow* window = console->windowHandle();
    ASSERT_NE(window, nullptr);
    const QSize designed = console->size();
    const QRect commands = console->F_Commands->geometry(), status = console->F_SimStatus->geometry(),
                messages = console->F_SimMessage->geometry();
    window->resize(designed + QSize(300, 240));
    settle(10);
    ASSERT_EQ(console->size(), designed + QSize(300, 240));
    for (QWidget* pane :
         {static_cast<QWidget*>(console->F_Commands.get()), static_cast<QWidget*>(console->F_SimStatus.get()),
          static_cast<QWidget*>(console->F_SimMessage.get())})
        EXPECT_NEAR(pane->width(), commands.width() + 300, 2) << pane->objectName().toStdString();
    EXPECT_NEAR(console->F_Commands->height(), commands.height() + 80, 2);
    EXPECT_NEAR(console->F_SimStatus->height(), status.height() + 80, 2);
    EXPECT_NEAR(console->F_SimMessage->height(), messages.height() + 80, 2);
    // Nothing lies over another control, and the note stays inside the window; a shrink by the window
    // system stops where that would no longer hold.
    auto frameOf = [](QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); };
    auto laidOut = [&] {
        const QRect buttons = frameOf(console->cmdRuncommand);
        EXPECT_LE(frameOf(console->Frame3).bottom(), buttons.top());
        EXPECT_LE(buttons.bottom(), frameOf(console->Frame1).top());
        EXPECT_LE(frameOf(console->Frame1).bottom(), frameOf(console->Frame2).top());
        EXPECT_LE(frameOf(console->Frame2).bottom(), frameOf(console->F_AbortMessage).top());
        EXPECT_LE(frameOf(console->F_AbortMessage).bottom(), console->height());
        EXPECT_LE(frameOf(console->Frame2).right(), console->width());
    };
    laidOut();
    window->resize(QSize(100, 100));
    settle(10);
    EXPECT_GT(console->width(), 100);
    EXPECT_GT(console->height(), 100);
    laidOut();
}

// The analysis set-up dialog in its own size shows every row of each analysis page without scrolling, NOISE
// and SENS with their node grid above the parameters; the size stays what it opened with. Pages are picked
// by a click on their entry in the tree.
TEST_F(EditorPathsTest, AnalysisPagesShowEveryRowWithoutScrolling) {
    SPICMAIN* w = openDemo("MAINHIER");
    ASSERT_NE(w, nullptr);
    w->MenuClick(QStringLiteral("M_Analysis"));
    SPICANAL* dialog = w->context().forms().find<SPICANAL>();
    ASSERT_NE(dialog, nullptr);
    settle();
    const QSize opened = dialog->size();
    for (const char* page :
         {"TRANAN", "SMACAN", "DCTRFN", "DISTAN", "OPERAN", "NOISAN", "DCACSE", "TRFNAN", "PLZRAN"}) {
        SCOPED_TRACE(page);
        QTreeWidgetItem* item = nullptr;
        for (QTreeWidgetItemIterator it(dialog->tvAnalysis); *it && !item; ++it)
            if ((*it)->data(0, Qt::UserRole).toString() == QLatin1String(page)) item = *it;
        ASSERT_NE(item, nullptr);
        dialog->tvAnalysis->scrollToItem(item);
        QTest::mouseClick(dialog->tvAnalysis->viewport(), Qt::LeftButton, Qt::NoModifier,
                          dialog->tvAnalysis->visualItemRect(item).center());
        settle();
        ASSERT_EQ(dialog->CurrentNodeKey, QLatin1String(page));
        EXPECT_EQ(dialog->size(), opened);
        for (QWidget* button :
             {static_cast<QWidget*>(dialog->cmdRunanalysis), static_cast<QWidget*>(dialog->cmdAncancel)})
            EXPECT_TRUE(dialog->rect().contains(button->geometry())) << button->objectName().toStdString();
        // The buttons close the dialog's bottom: it grew by what its pages need, no more.
        EXPECT_LT(dialog->rect().bottom() - dialog->cmdAncancel->geometry().bottom(), 60);
        forms::O2kGrid& params = *dialog->F_ANParams;
        EXPECT_EQ(params.verticalScrollBar()->maximum(), 0) << params.Rows() << " rows";
        EXPECT_EQ(params.horizontalScrollBar()->maximum(), 0);
        const QRect frame = dialog->F_ANParamFrame->rect();
        EXPECT_TRUE(frame.contains(params.geometry()))
            << params.geometry().bottom() << " of " << frame.bottom();
        const bool nodes = std::string(page) == "NOISAN" || std::string(page) == "DCACSE";
        EXPECT_EQ(dialog->F_AnNode->isVisible(), nodes);
        if (nodes) {
            forms::O2kGrid& node = *dialog->F_AnNode;
            EXPECT_EQ(node.verticalScrollBar()->maximum(), 0) << node.Rows() << " rows";
            EXPECT_FALSE(node.geometry().intersects(params.geometry()));
            EXPECT_TRUE(frame.contains(node.geometry()));
        }
    }
    QTest::mouseClick(dialog->cmdAncancel, Qt::LeftButton);
}

// The waveform pages picked by a click in the tree: only the AC page offers the complex-value choices.
TEST_F(EditorPathsTest, OnlyTheAcWaveformPageShowsTheComplexValueChoices) {
    SPICMAIN* w = openDemo("MAINHIER");
    ASSERT_NE(w, nullptr);
    w->MenuClick(QStringLiteral("M_Analysis"));
    SPICANAL* dialog = w->context().forms().find<SPICANAL>();
    ASSERT_NE(dialog, nullptr);
    settle();
    const struct {
        const char* page;
        bool complex;
    } pages[] = {{"SMWFVW", true}, {"DIWFVW", false}, {"TRWFVW", false}, {"DCWFVW", false}};
    for (const auto& c : pages) {
        SCOPED_TRACE(c.page);
        QTreeWidgetItem* item = nullptr;
        for (QTreeWidgetItemIterator it(dialog->tvAnalysis); *it && !item; ++it)
            if ((*it)->data(0, Qt::UserRole).toString() == QLatin1String(c.page)) item = *it;
        ASSERT_NE(item, nullptr);
        dialog->tvAnalysis->scrollToItem(item);
        settle();
        QTest::mouseClick(dialog->tvAnalysis->viewport(), Qt::LeftButton, Qt::NoModifier,
                          dialog->tvAnalysis->visualItemRect(item).center());
        settle();
        ASSERT_EQ(dialog->CurrentNodeKey, QLatin1String(c.page));
        EXPECT_TRUE(dialog->F_WVNode->isVisible());
        EXPECT_EQ(dialog->F_Complex->isVisible(), c.complex);
    }
    QTest::mouseClick(dialog->cmdAncancel, Qt::LeftButton);
}

// The DC transfer page's source lists as the user works them: a click on "First Source" opens its list and a
// click on an entry takes it, as the keys do; then from "Second Source" straight to the schematic: the source
// pressed there fills that cell.
TEST_F(EditorPathsTest, AnalysisListCellsTakeTheMouseAndASchematicPick) {
    SPICMAIN* w = openDemo("MAINHIER");
    ASSERT_NE(w, nullptr);
    const int32_t v1 = componentNamed("V1");
    ASSERT_NE(v1, 0);
    selectTool(*w, 0);
    w->MenuClick(QStringLiteral("M_Analysis"));
    SPICANAL* dialog = w->context().forms().find<SPICANAL>();
    ASSERT_NE(dialog, nullptr);
    settle();
    dialog->tvAnalysis_NodeClick(QStringLiteral("DCTRFN"));
    settle();
    forms::O2kGrid& g = *dialog->F_ANParams;
    auto rowCaptioned = [&](const char* caption) {
        for (int r = 0; r < g.Rows(); ++r)
            if (g.TextMatrix(r, 0).trimmed() == QLatin1String(caption)) return r;
        return -1;
    };
    const int source1 = rowCaptioned("First Source"), source2 = rowCaptioned("Second Source");
    ASSERT_GT(source1, -1);
    ASSERT_GT(source2, -1);
    const QString v1Text = QStringLiteral("V1 [V%1]").arg(v1);

    // From the "Second Source" cell straight to the schematic: the editor's window takes the focus, the press
    // on V1 fills the cell.
    ASSERT_EQ(dialog->setup.Dc.Source1, 0);
    ASSERT_EQ(dialog->setup.Dc.Source2, 0);
    testkit::clickCell(g, source2, 1);
    ASSERT_NE(g.cellEditor(), nullptr);
    QApplication::setActiveWindow(w);
    w->activateWindow();
    w->ViewPicture->setFocus(Qt::ActiveWindowFocusReason);
    settle();
    press(*w, componentAt(v1));
    EXPECT_EQ(dialog->setup.Dc.Source2, v1);
    EXPECT_EQ(g.TextMatrix(source2, 1).trimmed(), v1Text);

    // The mouse: the first cell's list opened with a click, the entry clicked. The same source cannot be
    // swept twice, so the refill empties the second cell.
    QApplication::setActiveWindow(dialog);
    dialog->activateWindow();
    settle();
    testkit::clickCell(g, source1, 1);
    auto* list = qobject_cast<QComboBox*>(g.cellEditor());
    ASSERT_NE(list, nullptr);
    const int entry = list->findText(v1Text);
    ASSERT_GT(entry, -1) << v1Text.toStdString();
    QTest::mouseClick(list, Qt::LeftButton);
    settle();
    ASSERT_TRUE(list->view()->isVisible());
    const QRect at = list->view()->visualRect(list->model()->index(entry, 0));
    // A person's click on the entry comes after the press that opened the list has been let go.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QTest::mouseMove(list->view()->viewport(), at.center());
    QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
    settle();
    EXPECT_EQ(dialog->setup.Dc.Source1, v1);
    EXPECT_EQ(g.TextMatrix(source1, 1).trimmed(), v1Text);
    EXPECT_EQ(dialog->setup.Dc.Source2, 0);
    EXPECT_TRUE(g.TextMatrix(source2, 1).trimmed().isEmpty());
    QTest::mouseClick(dialog->cmdAncancel, Qt::LeftButton);
}

// A damaged option profile stops the editor's start: the box names the profile's fault and shows the line as
// read, and no editor window stays.
TEST_F(EditorPathsTest, DamagedOptionProfileStopsTheEditorWithItsLine) {
    const QString broken = QStringLiteral("*Broken option,BROKEN=,,");
    auto damage = [this, &broken] {
        QDir sys(dataFolder());
        QString path;
        for (const QString& d : sys.entryList(QDir::Dirs))
            if (d.compare(QLatin1String("SYS"), Qt::CaseInsensitive) == 0) path = sys.filePath(d);
        ASSERT_FALSE(path.isEmpty()) << "no system folder in " << dataFolder().toStdString();
        QDir folder(path);
        QString file;
        for (const QString& f : folder.entryList(QDir::Files))
            if (f.compare(QLatin1String("options.spc"), Qt::CaseInsensitive) == 0) file = folder.filePath(f);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::Append)) << file.toStdString();
        out.write((broken + QStringLiteral("\r\n*Never read,NEVER=,,,\r\n")).toLatin1());
    };
    script.onMessageBox(ui::containing(QStringLiteral("Option Template File Invalid.")))
        .answer(ui::Answer::OK);
    SPICMAIN* w = openDemo("MAINHIER", damage);
    EXPECT_EQ(w, nullptr);
    const auto& record = script.record();
    auto shown = std::find_if(record.begin(), record.end(), [](const ui::Shown& r) {
        return r.text.startsWith(QLatin1String("Option Template File Invalid."));
    });
    ASSERT_NE(shown, record.end());
    EXPECT_EQ(shown->text.toStdString(),
              (QStringLiteral("Option Template File Invalid.\r\n") + broken).toStdString());
    EXPECT_EQ(shown->style, 48 + 4096);
    // The profiles are read early in the start-up: the box already carries the module's name.
    EXPECT_EQ(shown->title.toStdString(), "Oxlen 2000 - OxSpice Simulator ()");
}

// A value cell that cannot take a value says why, beside the beep. The element profile of this installation
// gives the resistor a temperature-coefficient switch with a value that depends on it: while the switch is
// No, a click on the value is refused and named; once the switch is Yes the same click edits the value.
TEST_F(EditorPathsTest, ElementDialogSaysWhyALockedValueIsRefused) {
    auto extendResistor = [this] {
        QDir sys(dataFolder());
        QString path;
        for (const QString& d : sys.entryList(QDir::Dirs))
            if (d.compare(QLatin1String("SYS"), Qt::CaseInsensitive) == 0) path = sys.filePath(d);
        ASSERT_FALSE(path.isEmpty()) << "no system folder in " << dataFolder().toStdString();
        QDir folder(path);
        QString file;
        for (const QString& f : folder.entryList(QDir::Files))
            if (f.compare(QLatin1String("elements.spc"), Qt::CaseInsensitive) == 0) file = folder.filePath(f);
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
        QString text = QString::fromLatin1(in.readAll());
        in.close();
        const QString from = QStringLiteral(
            "*R,Resistor,,,2,4\n1,A\n2,B\n1,1,0,Resistance,,,Ohm,0,0,1000\n2,1,0,Temperature,,TEMP=,C,0,0,0\n"
            "3,1,4,Current,i,,A,0,0,0\n4,1,4,Power,p,,W,0,0,0\n");
        ASSERT_TRUE(text.contains(from)) << "the shipped resistor entry changed";
        text.replace(from,
                     QStringLiteral("*R,Resistor,,,2,6\n1,A\n2,B\n1,1,0,Resistance,,,Ohm,0,0,1000\n"
                                    "2,1,0,Temperature,,TEMP=,C,0,0,0\n3,0,0,Temp. coefficient,,,,0,0,0\n"
                                    "4,-4,0,TC1,,TC1=,,0,0,0\n5,1,4,Current,i,,A,0,0,0\n"
                                    "6,1,4,Power,p,,W,0,0,0\n"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text.toLatin1());
    };
    SPICMAIN* w = openDemo("MAINHIER", extendResistor);
    ASSERT_NE(w, nullptr);
    const int32_t r1 = componentNamed("R1");
    ASSERT_NE(r1, 0);
    selectTool(*w, 0);
    options(*w, {});
    QString refused, afterSwitch;
    bool refusedBeeped = false, editsOnceOn = false, valueStayedEmpty = false;
    script.onModalForm(QStringLiteral("SPICIPED"), [&](QWidget& d) {
        auto& f = dynamic_cast<SPICIPED&>(d);
        QApplication::processEvents();
        forms::O2kGrid& g = *f.F_Params;
        int tc = 0, sw = 0;
        for (int r = 1; r < g.Rows(); ++r) {
            if (g.TextMatrix(r, 0).startsWith(QLatin1String("TC1"))) tc = r;
            if (g.TextMatrix(r, 0).startsWith(QLatin1String("Temp. coefficient"))) sw = r;
        }
        ASSERT_GT(tc, 0);
        ASSERT_GT(sw, 0);
        const size_t shownBefore = script.record().size();
        testkit::clickCell(g, tc, 1);
        QApplication::processEvents();
        refused = f.F_Note->text();
        for (size_t i = shownBefore; i < script.record().size(); ++i)
            refusedBeeped = refusedBeeped || script.record()[i].kind == ui::Shown::Kind::Beep;
        valueStayedEmpty = g.TextMatrix(tc, 1).trimmed().isEmpty() && g.cellEditor() == nullptr;
        testkit::clickCell(g, sw, 1);  // the switch to Yes
        QApplication::processEvents();
        testkit::clickCell(g, tc, 1);
        QApplication::processEvents();
        afterSwitch = f.F_Note->text();
        editsOnceOn = g.cellEditor() != nullptr;
        g.EndEdit();
        testkit::click(f.F_Cancel);
    });
    press(*w, componentAt(r1));
    EXPECT_EQ(refused, QStringLiteral("TC1 is set only when Temp. coefficient is Yes"));
    EXPECT_TRUE(refusedBeeped);
    EXPECT_TRUE(valueStayedEmpty);
    EXPECT_TRUE(afterSwitch.isEmpty()) << afterSwitch.toStdString();
    EXPECT_TRUE(editsOnceOn);
}

// "*" and the descent's key: the shipped entry is a tool on the view and is selected; a profile that makes it
// a command entry (kind 1) runs its command, back to the parent circuit, and selects nothing.
TEST_F(EditorPathsTest, AShortcutSelectsAToolAndRunsACommandEntry) {
    SPICMAIN* w = openDividerBelowSubtest();
    ASSERT_NE(w, nullptr);
    selectTool(*w, 7);
    w->ViewPicture->setFocus();
    QTest::keyClicks(w->ViewPicture, QStringLiteral("*s "));
    settle(20);
    EXPECT_EQ(w->menus.sets[1].ActiveTool, 2);
    EXPECT_EQ(circuitName(), QStringLiteral("DIVIDER"));

    selectTool(*w, 7);
    w->menus.sets[1].Tools[2].KeyMode = 1;
    w->ViewPicture->setFocus();
    QTest::keyClicks(w->ViewPicture, QStringLiteral("*s "));
    settle(20);
    EXPECT_EQ(circuitName(), QStringLiteral("SUBTEST"));
    EXPECT_EQ(w->menus.sets[1].ActiveTool, 7);
}

// Back to the parent circuit (option 0 of the descent): not while another module is busy, which is named;
// a parent the design no longer holds is left behind, so the return is never stuck.
TEST_F(EditorPathsTest, ReturnToTheParentWaitsForBusyModulesAndPassesAGoneParent) {
    SPICMAIN* w = openDividerBelowSubtest();
    ASSERT_NE(w, nullptr);
    auto back = [&] {
        selectTool(*w, 2);
        w->atvOXLSpice->clickTool(*w->menus.optionTools[0]);
        settle(20);
    };
    // Another module busy: said, and nothing changes.
    shared::SetKernelString(QStringLiteral("MW_O2KTHERM"), QStringLiteral("1"));
    shared::SetKernelString(QStringLiteral("O2KTHERM"), QStringLiteral("Thermal, 0, 0,-1, 0"));
    script.clearRecord();
    script.onMessageBox(ui::containing(QStringLiteral("Finish current operation for: Thermal")))
        .answer(ui::Answer::OK);
    back();
    shared::SetKernelString(QStringLiteral("O2KTHERM"), QString());
    shared::SetKernelString(QStringLiteral("MW_O2KTHERM"), QStringLiteral("0"));
    bool told = false;
    for (const auto& shown : script.record())
        told = told || shown.text.contains(QStringLiteral("Finish current operation for: Thermal"));
    EXPECT_TRUE(told);
    EXPECT_EQ(circuitName(), QStringLiteral("DIVIDER"));
    // The parent renamed away: the entry goes, the circuit stays; the next return finds the stack empty.
    const int32_t parent = OM_FindName(DB_HierarchyMap(), "SUBTEST");
    ASSERT_GT(parent, 0);
    ASSERT_NE(O_Rename(OM_Object(DB_HierarchyMap(), parent), "GONE"), 0);
    back();
    EXPECT_EQ(circuitName(), QStringLiteral("DIVIDER"));
    // Named again, the parent is no longer on the stack: this return has nothing to go back to.
    ASSERT_NE(O_Rename(OM_Object(DB_HierarchyMap(), parent), "SUBTEST"), 0);
    back();
    EXPECT_EQ(circuitName(), QStringLiteral("DIVIDER"));
}

}  // namespace
}  // namespace oxl::spice::testing
