// Every dialog of the main program as its user opens it (the explorer's task, the menu), at its designed
// size: each caption, label and note shows its whole text, and each editable control entered and left
// without a change (Tab round the window, a click into each cell) changes nothing once Accept is pressed -
// the database and every file of the home folder byte for byte as before, in inches and in millimetres
// where the dialog shows lengths.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>

#include "browser/window/frmO32_LibBrowser.h"
#include "main/app/tests/dialog_walk.h"
#include "main/app/tests/program_fixture.h"
#include "main/exchange/ascii_windows.h"
#include "main/project/OPTNINPT.h"
#include "main/project/PropOxlMain.h"
#include "main/window/OXLPRJMAIN.h"
#include "platform/forms/registry.h"
#include "platform/testkit/input.h"
#include "shared/module_context.h"

namespace oxl::main::testing {
namespace {

class DialogWalkTest;

struct DialogCase {
    const char* title;  // what the user picks
    const char* node;   // the explorer node whose task opens it (none: a menu entry)
    const char* open;   // the task id, the menu tool, or the library browser's menu path ("View>Options...")
    const char* form;
    bool modal;
    bool accepts;  // it edits a record or a setting and has Accept; else only its texts are looked at
    // What is asked before it opens, answered; what it needs made first.
    std::function<void(DialogWalkTest&)> prepare = {};
};

class DialogWalkTest : public ProgramTest {
public:
    ui::ScriptedInteraction& steps() { return script; }
    QString data() const { return dataFolder(); }
    // A project locked by a password set in Project properties and saved as WalkLocked.OPB; the one open
    // afterwards is the same project without the password, saved as WalkPlain.OPB. Its path.
    QString lockedProject() {
        const QString job = dataFolder() + QStringLiteral("/JOB/");
        const QString locked = job + QStringLiteral("WalkLocked.OPB");
        if (QFile::exists(locked)) return locked;
        const bool lenient = script.lenient();
        script.setLenient(true);  // replacing a file and the project's questions take their defaults
        const auto properties = [this](const std::function<void(PropOxlMain&)>& change) {
            clickExplorerNode(QStringLiteral("OX3"));
            clickTask(QStringLiteral("TSK,12"));
            settle();
            auto* p = qobject_cast<PropOxlMain*>(testkit::shownWindow(QStringLiteral("PropOxlMain")));
            ASSERT_NE(p, nullptr);
            change(*p);
            QTest::mouseClick(p->cmdAccept, Qt::LeftButton);
            settle();
        };
        const auto saveAs = [this](const QString& path) {
            script.onFileDialog().answer(path);
            clickExplorerNode(QStringLiteral("OX3"));
            clickTask(QStringLiteral("TSK,8"));
            settle();
        };
        properties([](PropOxlMain& p) {
            for (int i : {3, 4}) testkit::typeInto(p.txtFields[size_t(i)], QStringLiteral("walk"));
            // On its box: the check box is wider than its caption.
            if (!p.chkField->isChecked())
                QTest::mouseClick(p.chkField, Qt::LeftButton, {}, QPoint(6, p.chkField->height() / 2));
        });
        saveAs(locked);
        // The properties of a locked project ask its password first.
        script.onModalForm(QStringLiteral("OPTNINPT"), [](QWidget& d) {
            auto& prompt = dynamic_cast<OPTNINPT&>(d);
            testkit::typeInto(prompt.F_Password, QStringLiteral("walk"));
            QTest::mouseClick(prompt.F_Accept, Qt::LeftButton);
        });
        properties([](PropOxlMain& p) {
            if (p.chkField->isChecked())
                QTest::mouseClick(p.chkField, Qt::LeftButton, {}, QPoint(6, p.chkField->height() / 2));
        });
        saveAs(job + QStringLiteral("WalkPlain.OPB"));
        script.setLenient(lenient);
        EXPECT_TRUE(QFile::exists(locked));
        EXPECT_TRUE(window().caption().contains(QLatin1String("WalkPlain")))
            << window().caption().toStdString();
        return locked;
    }

    // The open project saved as an ASCII project (the save window's Continue, then its Close); its path.
    QString asciiSaved() {
        const QString path = dataFolder() + QStringLiteral("/JOB/WalkAscii.OPA");
        if (QFile::exists(path)) return path;
        script.onFileDialog().answer(path);
        script.onModalForm(QStringLiteral("OXLSASC"), [](QWidget& w) {
            auto& save = dynamic_cast<OXLSASC&>(w);
            QTest::mouseClick(save.F_Continue, Qt::LeftButton);
            QTest::mouseClick(save.F_Return, Qt::LeftButton);
        });
        clickExplorerNode(QStringLiteral("OX3"));
        clickTask(QStringLiteral("TSK,9"));
        settle();
        EXPECT_TRUE(QFile::exists(path));
        return path;
    }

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
            if (const QString open = QString::fromLatin1(c.open); open.startsWith(QLatin1String("grid:"))) {
                // A picker cell of a search grid ("grid:<kind>,<row>"), pressed as a person does.
                auto* b = qobject_cast<browser::frmO32_LibBrowser*>(browser);
                ASSERT_NE(b, nullptr);
                const QStringList at = open.mid(5).split(u',');
                b->tabBrowser->setTab(at[0].toInt());
                settle();
                forms::O2kGrid& grid = *b->optionGrid(at[0].toInt());
                const QModelIndex cell = grid.model()->index(at[1].toInt(), 1);
                grid.scrollTo(cell);
                testkit::pressThroughWindow(grid.viewport(), grid.visualRect(cell).center());
            } else {
                ASSERT_TRUE(testkit::chooseMenu(*main->menuBar(), open.split(u'>')));
            }
        } else if (*c.node) {
            clickExplorerNode(QString::fromLatin1(c.node));
            clickTask(QString::fromLatin1(c.open));
        } else {
            clickTool(QString::fromLatin1(c.open));
        }
        settle();
        script.setLenient(false);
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
        const bool lenient = script.lenient();
        script.setLenient(true);  // what Accept asks takes its default answer
        EXPECT_TRUE(acceptWindow(d)) << "no Accept in " << d.objectName().toStdString();
        script.setLenient(lenient);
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
     [](DialogWalkTest& t) {
         // A name wider than the status line, whatever folder the suite runs in.
         t.steps().onFileDialog().answer(t.data() + QStringLiteral("/JOB/Walk-") + QString(120, u'w') +
                                         QStringLiteral(".OPA"));
     }},
    {"Project ASCII load", "OX1", "TSK,10", "OXLLASC", true, false,
     [](DialogWalkTest& t) {
         t.lockedProject();  // the open project saved: the load asks only whether it may be cleared
         const QString path = t.asciiSaved();
         t.steps().onFileDialog().answer(path);
         // Yes: closed without a run, the window leaves it as it was.
         t.steps().onMessageBox(ui::containing(QStringLiteral("will be cleared"))).answer(ui::Answer::Yes);
     }},
    // The netlist exports share the save window, each with its own frames.
    {"Tarvex3 wire-list export", "OX2", "TSK,20", "OXLSASC", true, false,
     [](DialogWalkTest& t) {
         t.steps().onFileDialog().answer(t.data() + QStringLiteral("/JOB/Walk.WRL"));
         t.steps().setLenient(true);
     }},
    {"Scicards netlist export", "OX2", "TSK,21", "OXLSASC", true, false,
     [](DialogWalkTest& t) {
         t.steps().onFileDialog().answer(t.data() + QStringLiteral("/JOB/WalkSci.NET"));
         t.steps().setLenient(true);
     }},
    {"OrCad PCB II netlist export", "OX2", "TSK,22", "OXLSASC", true, false,
     [](DialogWalkTest& t) {
         t.steps().onFileDialog().answer(t.data() + QStringLiteral("/JOB/WalkOrcad.NET"));
         t.steps().setLenient(true);
     }},
    {"About", "", "mnuAbout", "OXLLABEL", true, false},
    // The adapters' tool windows (no Accept: each writes its file by its own button), and the windows of the
    // wire-list import and the library list generator (their questions about the open project take their
    // default answers).
    {"Sub-circuit adapter", "OX2", "TSK,43", "SubcircuitAdapter", false, false},
    {"Model parameter adapter", "OX2", "TSK,44", "ModelAdapter", false, false},
    {"Wire-list import", "OX2", "TSK,18", "WIMPMAIN", false, false,
     [](DialogWalkTest& t) { t.steps().setLenient(true); }},
    {"Library list generator", "OX2", "TSK,41", "LDCMAIN", false, false},
    // The library browser's dialogs.
    {"Browser options", "browser", "View>Options...", "frmOptions", true, true},
    {"Browser search sequence", "browser", "View>Search Sequence", "frmSearchSeq", true, true},
    {"Part types", "browser", "View>Register>Part Types", "frmPartRegTypes", true, true},
    {"Symbol types", "browser", "View>Register>Symbol Types", "frmSymRegTypes", true, true},
    {"Package types", "browser", "View>Register>Package Types", "frmPkgRegTypes", true, true},
    {"Padstack types", "browser", "View>Register>Padstack Types", "frmPadRegTypes", true, true},
    {"Simulation picker (a part search's simulation cell)", "browser", "grid:0,11", "frmSimulation", true,
     true},
    // The password prompt of a project being opened: its Accept with the box left empty refuses the
    // project, and the one open stays as it was.
    {"Password prompt (Open project on a locked one)", "OX3", "TSK,6", "OPTNINPT", true, true,
     [](DialogWalkTest& t) {
         const QString locked = t.lockedProject();
         t.steps().onFileDialog().answer(locked);
         t.steps().setLenient(true);  // the wrong password is said
     }},
};

TEST_F(DialogWalkTest, EveryTextShowsWholeAndAControlLeftUnchangedChangesNothing) {
    start();
    settle();
    // The comparison is sound: two looks at an untouched program see the same bytes.
    ASSERT_TRUE(changedFiles(records(), records()).isEmpty());
    for (const DialogCase& c : kMainDialogs) {
        SCOPED_TRACE(c.title);
        // (b) every page's texts whole, at the size the dialog opens with.
        openAndDrive(c, [&](QWidget& d) {
            const QStringList cuts = cutTextsOfEveryPage(d);
            EXPECT_TRUE(cuts.isEmpty()) << c.form << " cuts:\n" << cuts.join(u'\n').toStdString();
            std::printf("%s (%s): texts %s\n", c.title, c.form, cuts.isEmpty() ? "whole" : "CUT");
            if (c.accepts)
                cancelWindow(d);
            else
                EXPECT_TRUE(testkit::closeBox(&d));
        });
        if (!c.accepts) continue;
        // (a) in each unit the dialog shows lengths in: the unit picked (on the page that shows it) and
        // accepted, the dialog accepted untouched once more (the first Accept writes the factory settings,
        // which the settings file gives back without their trailing blanks), then every control entered and
        // left on every page, Accept, and the records as they were.
        for (int unit : {0, 1}) {
            SCOPED_TRACE(unit == 0 ? "inches" : "millimetres");
            bool hasUnits = false;
            openAndDrive(c, [&](QWidget& d) {
                if (auto* units = d.findChild<QComboBox*>(QStringLiteral("cboUnits")))
                    eachPage(d, [&](const QString&) {
                        if (hasUnits || !units->isVisible()) return;
                        hasUnits = true;
                        if (units->currentIndex() != unit) testkit::simulateListPick(units, unit);
                    });
                accept(d);
            });
            if (!hasUnits && unit == 1) break;
            openAndDrive(c, [&](QWidget& d) { accept(d); });
            const auto before = records();
            QStringList entered;
            openAndDrive(c, [&](QWidget& d) {
                entered = enterAndLeaveOnEveryPage(d);
                accept(d);
            });
            const QStringList changed = changedFiles(before, records());
            EXPECT_TRUE(changed.isEmpty()) << c.form << " changed:\n"
                                           << changed.join(u'\n').toStdString() << "\nafter entering:\n"
                                           << entered.join(u'\n').toStdString();
            std::printf("%s (%s) %s: %d entered, records %s\n", c.title, c.form,
                        !hasUnits   ? ""
                        : unit == 0 ? "in inches"
                                    : "in millimetres",
                        int(entered.join(u' ').count(u' ')), changed.isEmpty() ? "as before" : "CHANGED");
        }
    }
}

// The walk's own eyes: a label narrower than its text, a wrapped note shorter than its lines, a check box
// whose caption runs past its edge and a button standing outside its window are each seen as cut.
TEST(DialogWalkCheck, SeesEachKindOfCut) {
    QWidget window;
    window.resize(200, 100);
    const QString text = QStringLiteral("A caption far longer than the room it is given here");
    auto* narrow = new QLabel(text, &window);
    narrow->setObjectName(QStringLiteral("narrow"));
    narrow->setGeometry(0, 0, 60, 20);
    auto* wrapped = new QLabel(text + u' ' + text, &window);
    wrapped->setObjectName(QStringLiteral("wrapped"));
    wrapped->setWordWrap(true);
    wrapped->setGeometry(0, 20, 120, 20);
    auto* check = new QCheckBox(text, &window);
    check->setObjectName(QStringLiteral("check"));
    check->setGeometry(0, 40, 80, 20);
    auto* outside = new QPushButton(QStringLiteral("OK"), &window);
    outside->setObjectName(QStringLiteral("outside"));
    outside->setGeometry(180, 80, 60, 25);
    auto* fits = new QLabel(QStringLiteral("Fits"), &window);
    fits->setObjectName(QStringLiteral("fits"));
    fits->setGeometry(100, 0, 100, 20);
    window.show();
    const QString cuts = cutTexts(window).join(u'\n');
    for (const char* name : {"narrow", "wrapped", "check", "outside"})
        EXPECT_TRUE(cuts.contains(QLatin1String(name))) << name << " not seen in\n" << cuts.toStdString();
    EXPECT_FALSE(cuts.contains(QLatin1String("fits"))) << cuts.toStdString();
}

}  // namespace
}  // namespace oxl::main::testing
