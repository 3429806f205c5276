// Every dialog of the SPICE editor as its user opens it on the shipped sample (a press with the element
// tool, the menu, a button of the dialog it opens from), at its designed size: each caption, label and note
// shows its whole text, and each editable control entered and left without a change changes nothing once
// Accept (or, in a window without one, its Close) is pressed - the database, the circuit's netlist and
// every file of the home folder byte for byte as before.
#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "main/app/tests/dialog_walk.h"
#include "platform/engines/spice/models/profiles.h"
#include "platform/forms/controls/tests/control_input.h"
#include "platform/testkit/input.h"
#include "shared/spicedata/netlist.h"
#include "spice/dialogs/SPICELEDT.h"
#include "spice/dialogs/SPICESUB.h"
#include "spice/dialogs/SPICIPED.h"
#include "spice/dialogs/SPICMPED.h"
#include "spice/tests/fixtures/editor_paths_fixture.h"
#include "spice/window/SPICMAIN.h"

namespace oxl::spice::testing {
namespace {

using main::testing::acceptWindow;
using main::testing::cancelWindow;
using main::testing::changedFiles;
using main::testing::cutTextsOfEveryPage;
using main::testing::enterAndLeaveOnEveryPage;

class SpiceDialogWalk : public EditorPathsTest {
public:
    // The function tool with those options pressed on the component of the shown circuit.
    void toolOn(SPICMAIN& w, int tool, std::initializer_list<int> opts, const char* component) {
        selectTool(w, tool);
        options(w, opts);
        const int32_t c = componentNamed(component);
        ASSERT_NE(c, 0) << component;
        press(w, componentAt(c));
    }
    void elementToolOn(SPICMAIN& w, std::initializer_list<int> opts, const char* component) {
        toolOn(w, 0, opts, component);
    }
    QString data() const { return dataFolder(); }
    void pressR1(SPICMAIN& w, std::initializer_list<int> opts) { elementToolOn(w, opts, "R1"); }
    ui::ScriptedInteraction& steps() { return script; }
    // Accepts the window, what it asks taking its default answer.
    void acceptLeniently(QAbstractButton* accept) {
        const bool lenient = script.lenient();
        script.setLenient(true);
        testkit::click(accept);
        script.setLenient(lenient);
    }
    // The element dialog of the component: the value cell of its first parameter of that kind clicked (-1
    // the model, -2 the source function), which opens that parameter's dialog; then its Accept.
    void throughElementDialog(const char* component, int kind) {
        script.onModalForm(QStringLiteral("SPICIPED"), [this, component, kind](QWidget& d) {
            auto& f = dynamic_cast<SPICIPED&>(d);
            QApplication::processEvents();
            spicedata::SpiceDefinition def;
            std::vector<spicedata::NodeDefinition> defs;
            ASSERT_EQ(spicedata::ReadComponentSpiceDef(componentNamed(component), def, defs), 0) << component;
            int row = -1;
            for (const auto& [r, p] : f.grid.rowToParam) {
                const auto* pd =
                    spicemodels::row(spicedata::ProfileTables().ElementParamDefs, def.FirstParam + p - 1);
                if (pd && pd->Type == kind && row < 0) row = r;
            }
            ASSERT_GT(row, 0) << component << " has no parameter of kind " << kind;
            testkit::clickCell(*f.F_Params, row, kParamValueCol);
            QApplication::processEvents();
            acceptLeniently(f.F_Accept);
        });
    }
    // The model dialog of Q1 with one of its buttons pressed, which opens that button's dialog; then its
    // Accept and the element dialog's.
    void throughModelDialog(forms::Ctl<QPushButton> SPICMPED::*button) {
        throughElementDialog("Q1", -1);
        script.onModalForm(QStringLiteral("SPICMPED"), [this, button](QWidget& d) {
            auto& f = dynamic_cast<SPICMPED&>(d);
            QApplication::processEvents();
            testkit::click(f.*button);
            acceptLeniently(f.F_Accept);
        });
    }

protected:
    QTemporaryDir dumps;
    QMap<QString, QByteArray> records() {
        QMap<QString, QByteArray> r = main::testing::recordsNow(home(), dumps.path());
        r.insert(QStringLiteral("<netlist>"), netlistText().toLatin1());
        return r;
    }
    void walk(const char* circuit);
};

struct SpiceDialog {
    const char* circuit;  // of the sample, the editor shows it
    const char* title;
    const char* form;
    bool modal;
    bool accepts;  // with Accept; a window without is walked and left by its Close
    // Opens it as the user does.
    std::function<void(SpiceDialogWalk&, SPICMAIN&)> open;
    // The dialogs it opens from, scripted before it.
    std::function<void(SpiceDialogWalk&)> around = {};
    bool acceptsEachPage = false;  // its Accept keeps the shown page, and the window stays open
    // Accepted once untouched before the look: the first Accept makes what the next ones write again (a
    // file saved where there was none).
    bool primed = false;
    // The dialog its Accept leads to, scripted after it.
    std::function<void(SpiceDialogWalk&)> then = {};
};

const SpiceDialog kSpiceDialogs[] = {
    {"MAINHIER", "Element parameters (element tool on R1)", "SPICIPED", true, true,
     [](SpiceDialogWalk& t, SPICMAIN& w) { t.pressR1(w, {}); }},
    {"MAINHIER", "Element and nodes (element tool, option 0, on R1)", "SPICELEDT", true, true,
     [](SpiceDialogWalk& t, SPICMAIN& w) { t.pressR1(w, {0}); }},
    {"MAINHIER", "Element code (from Element and nodes)", "SPICECOD", true, true,
     [](SpiceDialogWalk& t, SPICMAIN& w) { t.pressR1(w, {0}); },
     [](SpiceDialogWalk& t) {
         t.steps().onModalForm(QStringLiteral("SPICELEDT"), [&t](QWidget& d) {
             auto& f = dynamic_cast<SPICELEDT&>(d);
             QApplication::processEvents();
             testkit::click(f.F_Asimc);
             t.acceptLeniently(f.F_Accept);
         });
     }},
    {"MAINHIER", "Source function (its cell in the element parameters of V1)", "SPICFPED", true, true,
     [](SpiceDialogWalk& t, SPICMAIN& w) { t.elementToolOn(w, {}, "V1"); },
     [](SpiceDialogWalk& t) { t.throughElementDialog("V1", -2); }},
    {"MAINHIER", "Measured outputs (measure tool on R1)", "SPICIPRD", true, true,
     [](SpiceDialogWalk& t, SPICMAIN& w) { t.toolOn(w, 4, {}, "R1"); }},
    {"MAINHIER", "Analysis temperatures (menu)", "SPICTEMP", true, true,
     [](SpiceDialogWalk&, SPICMAIN& w) { w.MenuClick(QStringLiteral("M_Temps")); }},
    {"MAINHIER", "Default bridges (menu)", "SPICDBRG", true, true,
     [](SpiceDialogWalk&, SPICMAIN& w) { w.MenuClick(QStringLiteral("M_Bridges")); }},
    {"MAINHIER",
     "Analysis (menu)",
     "SPICANAL",
     false,
     true,
     [](SpiceDialogWalk&, SPICMAIN& w) { w.MenuClick(QStringLiteral("M_Analysis")); },
     {},
     true},
    {"MAINHIER", "Subcircuit nodes (menu)", "SPICSNET", false, true,
     [](SpiceDialogWalk&, SPICMAIN& w) { w.MenuClick(QStringLiteral("M_SubNodes")); }},
    {"MAINHIER", "SPICE folders (File > OxSpice Subdirectories)", "SPICDIRS", true, true,
     [](SpiceDialogWalk&, SPICMAIN& w) { w.MenuClick(QStringLiteral("M_OXSDirs")); }},
    {"MAINHIER",
     "Save as circuit (File > Save as Circuit)",
     "SPICSAVE",
     true,
     true,
     [](SpiceDialogWalk& t, SPICMAIN& w) {
         // A name wider than the dialog's file line, whatever folder the suite runs in.
         t.steps().onFileDialog().answer(t.data() + QStringLiteral("/Walk-") + QString(100, u'w') +
                                         QStringLiteral(".CIR"));
         w.MenuClick(QStringLiteral("M_SaveAsCircuit"));
     },
     {},
     false,
     true},
    {"MAINHIER", "Save symbols (File > Save Symbol(s))", "SPICSSVE", true, false,
     [](SpiceDialogWalk&, SPICMAIN& w) { w.MenuClick(QStringLiteral("M_SaveSchSymbols")); }},
    {"MAINHIER", "Design information (Info > General)", "SchInfo", false, false,
     [](SpiceDialogWalk&, SPICMAIN& w) { w.MenuClick(QStringLiteral("M_General")); }},
    {"MAINHIER", "Hierarchy structure (Info > Hierarchy Structure)", "frmHierStructure", false, false,
     [](SpiceDialogWalk&, SPICMAIN& w) { w.MenuClick(QStringLiteral("M_HierStructure")); }},
    // Its first opening stands it at the work area's right edge by its designed size, which the frame does
    // not count; from then on it opens where it was closed: opened and closed once before the look.
    {"MAINHIER",
     "Interactive interpreter (Simulation > Oxspice Interactive Interpreter)",
     "SPICEXES",
     false,
     false,
     [](SpiceDialogWalk&, SPICMAIN& w) { w.MenuClick(QStringLiteral("M_Sim")); },
     {},
     false,
     true},
    {"MAINHIER", "Preprocess report (Simulation > Preprocess)", "SCHINFOB", false, false,
     [](SpiceDialogWalk&, SPICMAIN& w) { w.MenuClick(QStringLiteral("M_Preprocess")); }},
    {"AMPLIFIER", "Model parameters (its cell in the element parameters of Q1)", "SPICMPED", true, true,
     [](SpiceDialogWalk& t, SPICMAIN& w) { t.elementToolOn(w, {}, "Q1"); },
     [](SpiceDialogWalk& t) { t.throughElementDialog("Q1", -1); }},
    {"AMPLIFIER", "Model library (Load in the model parameters of Q1)", "SPICMLAD", true, false,
     [](SpiceDialogWalk& t, SPICMAIN& w) { t.elementToolOn(w, {}, "Q1"); },
     [](SpiceDialogWalk& t) { t.throughModelDialog(&SPICMPED::F_Load); }},
    {"AMPLIFIER", "Model save (Save in the model parameters of Q1)", "SPICMSVE", true, false,
     [](SpiceDialogWalk& t, SPICMAIN& w) { t.elementToolOn(w, {}, "Q1"); },
     [](SpiceDialogWalk& t) { t.throughModelDialog(&SPICMPED::F_Save); }},
    {"SUBTEST",
     "Library subcircuit (element tool, option 1, on U1)",
     "SPICESUB",
     true,
     true,
     [](SpiceDialogWalk& t, SPICMAIN& w) { t.elementToolOn(w, {1}, "U1"); },
     {},
     false,
     false,
     [](SpiceDialogWalk& t) {
         // Its Accept leads to the node check of the subcircuit picked.
         t.steps().onModalForm(QStringLiteral("SPICELEDT"), [&t](QWidget& d) {
             QApplication::processEvents();
             t.acceptLeniently(dynamic_cast<SPICELEDT&>(d).F_Accept);
         });
     }},
    // Its Apply descends into the circuit chosen: walked, then cancelled.
    {"SUBTEST", "Circuit below a block (descent tool, option 1, on X1)", "SPICHIER", true, false,
     [](SpiceDialogWalk& t, SPICMAIN& w) { t.toolOn(w, 2, {1}, "X1"); }},
};

void SpiceDialogWalk::walk(const char* circuit) {
    SPICMAIN* w = openDemo(circuit);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(changedFiles(records(), records()).isEmpty());
    for (const SpiceDialog& c : kSpiceDialogs) {
        if (QLatin1String(c.circuit) != QLatin1String(circuit)) continue;
        SCOPED_TRACE(c.title);
        for (const int pass : {0, 1, 2}) {
            if (pass == 1 && !c.primed) continue;
            // What the window holds once it shows: a window opened modeless is looked at after its opening,
            // which may do work of its own (a preprocess).
            auto before = records();
            bool shown = false;
            QStringList entered;
            auto drive = [&](QWidget& d) {
                shown = true;
                QApplication::processEvents();
                if (pass == 0) {
                    const QStringList cuts = cutTextsOfEveryPage(d);
                    EXPECT_TRUE(cuts.isEmpty()) << c.form << " cuts:\n" << cuts.join(u'\n').toStdString();
                    std::printf("%s (%s): texts %s\n", c.title, c.form, cuts.isEmpty() ? "whole" : "CUT");
                    cancelWindow(d);
                    return;
                }
                script.setLenient(true);
                if (c.acceptsEachPage) {
                    // Its Accept keeps the page shown; the window stays until it is cancelled.
                    main::testing::eachPage(d, [&](const QString& page) {
                        if (pass == 2)
                            entered << page + QStringLiteral(": ") +
                                           main::testing::enterAndLeaveEveryControl(d).join(u' ');
                        acceptWindow(d);
                    });
                    cancelWindow(d);
                } else {
                    if (pass == 2) entered = enterAndLeaveOnEveryPage(d);
                    if (c.accepts) {
                        EXPECT_TRUE(acceptWindow(d)) << "no Accept in " << c.form;
                    }
                    // An Accept that keeps the window (nothing to do yet) and a window without one: Close.
                    if (d.isVisible()) cancelWindow(d);
                }
                script.setLenient(false);
            };
            if (c.around) c.around(*this);
            if (c.modal) script.onModalForm(QString::fromLatin1(c.form), drive);
            if (c.then && pass != 0) c.then(*this);
            c.open(*this, *w);
            settle();
            if (!c.modal) {
                QWidget* d = testkit::shownWindow(QString::fromLatin1(c.form));
                ASSERT_NE(d, nullptr) << c.form << " not shown";
                if (pass == 2) before = records();
                drive(*d);
            }
            EXPECT_TRUE(shown) << c.form << " never opened";
            settle();
            if (pass != 2) continue;
            const QStringList changed = changedFiles(before, records());
            EXPECT_TRUE(changed.isEmpty()) << c.form << " changed:\n"
                                           << changed.join(u'\n').toStdString() << "\nafter entering:\n"
                                           << entered.join(u'\n').toStdString();
            std::printf("%s (%s): %d entered, records %s\n", c.title, c.form,
                        int(entered.join(u' ').count(u' ')), changed.isEmpty() ? "as before" : "CHANGED");
        }
    }
}

TEST_F(SpiceDialogWalk, EveryTextShowsWholeAndAControlLeftUnchangedChangesNothing) {
    walk("MAINHIER");
}

// The dialogs of a transistor's model.
TEST_F(SpiceDialogWalk, TheModelDialogsShowWholeTextsAndKeepWhatTheyHold) {
    walk("AMPLIFIER");
}

// The dialogs of subcircuit blocks.
TEST_F(SpiceDialogWalk, TheSubcircuitDialogsShowWholeTextsAndKeepWhatTheyHold) {
    walk("SUBTEST");
}

}  // namespace
}  // namespace oxl::spice::testing
