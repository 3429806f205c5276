// Every dialog of the SPICE editor as its user opens it on the shipped sample (a press with the element
// tool, the menu), at its designed size: each caption, label and note shows its whole text, and each
// editable control entered and left without a change changes nothing once Accept is pressed - the
// database, the circuit's netlist and every file of the home folder byte for byte as before.
#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "main/app/tests/dialog_walk.h"
#include "platform/testkit/input.h"
#include "spice/dialogs/SPICELEDT.h"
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
    // The element tool with those options pressed on R1 of the shown circuit.
    void pressR1(SPICMAIN& w, std::initializer_list<int> opts) {
        selectTool(w, 0);
        options(w, opts);
        const int32_t r1 = componentNamed("R1");
        ASSERT_NE(r1, 0);
        press(w, componentAt(r1));
    }
    ui::ScriptedInteraction& steps() { return script; }

protected:
    QTemporaryDir dumps;
    QMap<QString, QByteArray> records() {
        QMap<QString, QByteArray> r = main::testing::recordsNow(home(), dumps.path());
        r.insert(QStringLiteral("<netlist>"), netlistText().toLatin1());
        return r;
    }
};

struct SpiceDialog {
    const char* title;
    const char* form;
    bool modal;
    bool accepts;
    // Opens it as the user does.
    std::function<void(SpiceDialogWalk&, SPICMAIN&)> open;
    // The dialog it opens from, scripted before it.
    std::function<void(SpiceDialogWalk&)> enclosing = {};
    bool acceptsEachPage = false;  // its Accept keeps the shown page, and the window stays open
};

const SpiceDialog kSpiceDialogs[] = {
    {"Element parameters (element tool on R1)", "SPICIPED", true, true,
     [](SpiceDialogWalk& t, SPICMAIN& w) { t.pressR1(w, {}); }},
    {"Element and nodes (element tool, option 0, on R1)", "SPICELEDT", true, true,
     [](SpiceDialogWalk& t, SPICMAIN& w) { t.pressR1(w, {0}); }},
    {"Element code (from Element and nodes)", "SPICECOD", true, true,
     [](SpiceDialogWalk& t, SPICMAIN& w) { t.pressR1(w, {0}); },
     [](SpiceDialogWalk& t) {
         t.steps().onModalForm(QStringLiteral("SPICELEDT"), [&t](QWidget& d) {
             auto& f = dynamic_cast<SPICELEDT&>(d);
             QApplication::processEvents();
             testkit::click(f.F_Asimc);
             t.steps().setLenient(true);
             testkit::click(f.F_Accept);
             t.steps().setLenient(false);
         });
     }},
    {"Analysis temperatures (menu)", "SPICTEMP", true, true,
     [](SpiceDialogWalk&, SPICMAIN& w) { w.MenuClick(QStringLiteral("M_Temps")); }},
    {"Default bridges (menu)", "SPICDBRG", true, true,
     [](SpiceDialogWalk&, SPICMAIN& w) { w.MenuClick(QStringLiteral("M_Bridges")); }},
    {"Analysis (menu)",
     "SPICANAL",
     false,
     true,
     [](SpiceDialogWalk&, SPICMAIN& w) { w.MenuClick(QStringLiteral("M_Analysis")); },
     {},
     true},
    {"Subcircuit nodes (menu)", "SPICSNET", false, true,
     [](SpiceDialogWalk&, SPICMAIN& w) { w.MenuClick(QStringLiteral("M_SubNodes")); }},
};

TEST_F(SpiceDialogWalk, EveryTextShowsWholeAndAControlLeftUnchangedChangesNothing) {
    SPICMAIN* w = openDemo("MAINHIER");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(changedFiles(records(), records()).isEmpty());
    for (const SpiceDialog& c : kSpiceDialogs) {
        SCOPED_TRACE(c.title);
        for (const bool walk : {false, true}) {
            const auto before = records();
            bool shown = false;
            QStringList entered;
            auto drive = [&](QWidget& d) {
                shown = true;
                QApplication::processEvents();
                if (!walk) {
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
                        entered << page + QStringLiteral(": ") +
                                       main::testing::enterAndLeaveEveryControl(d).join(u' ');
                        acceptWindow(d);
                    });
                    cancelWindow(d);
                } else {
                    entered = enterAndLeaveOnEveryPage(d);
                    EXPECT_TRUE(acceptWindow(d)) << "no Accept in " << c.form;
                }
                script.setLenient(false);
            };
            if (c.enclosing) c.enclosing(*this);
            if (c.modal) script.onModalForm(QString::fromLatin1(c.form), drive);
            c.open(*this, *w);
            settle();
            if (!c.modal) {
                QWidget* d = testkit::shownWindow(QString::fromLatin1(c.form));
                ASSERT_NE(d, nullptr) << c.form << " not shown";
                drive(*d);
            }
            EXPECT_TRUE(shown) << c.form << " never opened";
            settle();
            if (!walk) continue;
            const QStringList changed = changedFiles(before, records());
            EXPECT_TRUE(changed.isEmpty()) << c.form << " changed:\n"
                                           << changed.join(u'\n').toStdString() << "\nafter entering:\n"
                                           << entered.join(u'\n').toStdString();
            std::printf("%s (%s): %d entered, records %s\n", c.title, c.form,
                        int(entered.join(u' ').count(u' ')), changed.isEmpty() ? "as before" : "CHANGED");
        }
    }
}

}  // namespace
}  // namespace oxl::spice::testing
