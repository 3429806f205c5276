// Every dialog of the main program as its user opens it (the explorer's task, the menu), at its designed
// size: each caption, label and note shows its whole text, and each editable control entered and left
// without a change (Tab round the window, a click into each cell) changes nothing once Accept is pressed -
// the database and every file of the home folder byte for byte as before, in inches and in millimetres
// where the dialog shows lengths.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "main/app/tests/dialog_walk.h"
#include "main/app/tests/program_fixture.h"
#include "main/window/OXLPRJMAIN.h"
#include "platform/forms/registry.h"
#include "platform/testkit/input.h"
#include "shared/module_context.h"

namespace oxl::main::testing {
namespace {

struct DialogCase {
    const char* title;  // what the user picks
    const char* node;   // the explorer node whose task opens it (none: a menu entry)
    const char* open;   // the task id, the menu tool, or the library browser's menu path ("View>Options...")
    const char* form;
    bool modal;
    bool accepts;  // it edits a record or a setting and has Accept; else only its texts are looked at
    std::function<void(ProgramTest&)> prepare = {};
};

class DialogWalkTest : public ProgramTest {
protected:
    QTemporaryDir dumps;

    QMap<QString, QByteArray> records() { return recordsNow(home(), dumps.path()); }

    // Opens the dialog as the user does and hands it to drive (which closes it).
    void openAndDrive(const DialogCase& c, const std::function<void(QWidget&)>& drive) {
        if (c.prepare) c.prepare(*this);
        bool driven = false;
        auto run = [&](QWidget& d) {
            driven = true;
            settle();
            drive(d);
        };
        if (c.modal) script.onModalForm(QString::fromLatin1(c.form), run);
        if (QString::fromLatin1(c.node) == QLatin1String("browser")) {
            QWidget* browser = testkit::shownWindow(QStringLiteral("frmO32_LibBrowser"));
            if (!browser) {
                clickExplorerNode(QStringLiteral("OX2"));
                clickTask(QStringLiteral("TSK,14"));
                browser = testkit::shownWindow(QStringLiteral("frmO32_LibBrowser"));
            }
            auto* main = qobject_cast<QMainWindow*>(browser);
            ASSERT_NE(main, nullptr) << "no library browser";
            ASSERT_TRUE(testkit::chooseMenu(*main->menuBar(), QString::fromLatin1(c.open).split(u'>')));
        } else if (*c.node) {
            clickExplorerNode(QString::fromLatin1(c.node));
            clickTask(QString::fromLatin1(c.open));
        } else {
            clickTool(QString::fromLatin1(c.open));
        }
        settle();
        if (!c.modal) {
            QWidget* d = testkit::shownWindow(QString::fromLatin1(c.form));
            ASSERT_NE(d, nullptr) << c.form << " not shown";
            run(*d);
            settle();
            EXPECT_EQ(testkit::shownWindow(QString::fromLatin1(c.form)), nullptr) << c.form << " still shown";
        }
        EXPECT_TRUE(driven) << c.form << " never opened";
    }

    void accept(QWidget& d) {
        script.setLenient(true);  // what Accept asks takes its default answer
        EXPECT_TRUE(acceptWindow(d)) << "no Accept in " << d.objectName().toStdString();
        script.setLenient(false);
    }
};

// The main program's dialogs.
const DialogCase kMainDialogs[] = {
    {"System options", "OX1", "TSK,1", "OPTMAIN", false, true},
    {"Project options", "OX3", "TSK,11", "OPTMAIN", false, true},
    {"Project properties", "OX3", "TSK,12", "PropOxlMain", false, true},
    {"Add circuit", "OX3", "TSK,13", "OXLHIER", true, true},
    {"Aperture table", "OX1", "TSK,49", "POSTAPT", true, true},
    {"Project ASCII save", "OX1", "TSK,9", "OXLSASC", true, false,
     [](ProgramTest& t) {
         t.script.onFileDialog().answer(t.dataFolder() + QStringLiteral("/JOB/Walk.OPA"));
     }},
    {"About", "", "mnuAbout", "OXLLABEL", true, false},
    // The library browser's dialogs.
    {"Browser options", "browser", "View>Options...", "frmOptions", true, true},
    {"Browser search sequence", "browser", "View>Search Sequence", "frmSearchSeq", true, true},
    {"Part types", "browser", "View>Register>Part Types", "frmPartRegTypes", true, true},
    {"Symbol types", "browser", "View>Register>Symbol Types", "frmSymRegTypes", true, true},
    {"Package types", "browser", "View>Register>Package Types", "frmPkgRegTypes", true, true},
    {"Padstack types", "browser", "View>Register>Padstack Types", "frmPadRegTypes", true, true},
};

TEST_F(DialogWalkTest, EveryTextShowsWholeAndAControlLeftUnchangedChangesNothing) {
    start();
    settle();
    // The comparison is sound: two looks at an untouched program see the same bytes.
    ASSERT_EQ(changedFiles(records(), records()), QStringList());
    for (const DialogCase& c : kMainDialogs) {
        SCOPED_TRACE(c.title);
        // (b) every page's texts whole, at the size the dialog opens with.
        openAndDrive(c, [&](QWidget& d) {
            EXPECT_EQ(cutTextsOfEveryPage(d), QStringList()) << c.form;
            if (c.accepts)
                cancelWindow(d);
            else
                EXPECT_TRUE(testkit::closeBox(&d));
        });
        if (!c.accepts) continue;
        // (a) in each unit the dialog shows lengths in: the unit picked and accepted, then every control
        // entered and left on every page, Accept, and the records as they were.
        for (int unit : {0, 1}) {
            SCOPED_TRACE(unit == 0 ? "inches" : "millimetres");
            bool hasUnits = false;
            openAndDrive(c, [&](QWidget& d) {
                auto* units = d.findChild<QComboBox*>(QStringLiteral("cboUnits"));
                hasUnits = units && units->isVisibleTo(&d);
                if (hasUnits && units->currentIndex() != unit) testkit::simulateListPick(units, unit);
                accept(d);
            });
            if (!hasUnits && unit == 1) break;
            const auto before = records();
            QStringList entered;
            openAndDrive(c, [&](QWidget& d) {
                entered = enterAndLeaveOnEveryPage(d);
                accept(d);
            });
            EXPECT_EQ(changedFiles(before, records()), QStringList()) << entered.join(u'\n').toStdString();
        }
    }
}

}  // namespace
}  // namespace oxl::main::testing
