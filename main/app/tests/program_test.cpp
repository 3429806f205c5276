// The program as its user meets it: started through its own start-up on the real Qt platform with a fresh
// home folder, driven by mouse and keys on the real widgets.
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <map>

#include "main/app/tests/program_fixture.h"
#include "main/host/module_host.h"
#include "main/options/OPTMAIN.h"
#include "main/project/OPTNINPT.h"
#include "main/project/OXLHIER.h"
#include "main/project/PropOxlMain.h"
#include "main/project/project_label.h"
#include "main/window/OXLLABEL.h"
#include "oxlkrn/kernel.h"
#include "platform/com/module.h"
#include "platform/compat/codec.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/controls/tests/control_input.h"
#include "platform/forms/geometry.h"
#include "platform/forms/registry.h"
#include "platform/os/help.h"
#include "platform/os/platform.h"
#include "platform/os/user_settings.h"
#include "platform/outside/outside_module.h"
#include "platform/outside/standins.h"
#include "platform/outside/viewer_window.h"
#include "platform/shr/command_channel.h"
#include "platform/shr/settings.h"
#include "platform/testkit/planted.h"
#include "platform/testkit/process_memory.h"
#include "shared/modwin/screen_clamp.h"
#include "shared/preview/oxl_preview.h"

namespace oxl::main::testing {
namespace {

using ui::Answer;
using ui::containing;

// The circuit dialog as a person fills it: the name typed, Add, then Accept.
auto addCircuitNamed(const QString& name) {
    return [name](QWidget& w) {
        auto& dialog = dynamic_cast<OXLHIER&>(w);
        QTest::keyClicks(dialog.txtCreateHier, name);
        QTest::mouseClick(dialog.cmdAddHier, Qt::LeftButton);
        QTest::mouseClick(dialog.F_Accept, Qt::LeftButton);
    };
}

// A left click on a tree node, where the view shows it.
void clickTreeNode(forms::TreeView& tree, forms::TreeView::Node* node) {
    node->EnsureVisible();
    const QRect r = tree.visualRect(node->index());
    ASSERT_TRUE(r.isValid() && tree.isVisible()) << node->Key().toStdString() << " cannot be clicked";
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QCoreApplication::processEvents();
}

QSet<QWidget*> shownTopLevels() {
    QSet<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) out.insert(w);
    return out;
}

class MainProgramTest : public ProgramTest {
protected:
    // A page's "Print page" task opens the print manager; its "Print preview..." button opens the preview.
    QPushButton* printManagersPreviewButton() {
        clickExplorerNode(QStringLiteral("OX6_1_1"));
        clickTask(QStringLiteral("TSK,33"));
        auto manager = window().moduleHost().moduleOf(QStringLiteral("O2KPRNMG"));
        if (!manager) return nullptr;
        return dynamic_cast<outside::OutsideModule&>(*manager).core().window()->findChild<QPushButton*>(
            QStringLiteral("preview"));
    }
    void addCircuit(const QString& name) {
        clickExplorerNode(QStringLiteral("OX3"));
        script.onModalForm(QStringLiteral("OXLHIER"), addCircuitNamed(name));
        clickTask(QStringLiteral("TSK,13"));
    }
    QString circuitNodeText(int n) {
        forms::TreeView::Node* node = window().treeExp->Nodes(QStringLiteral("OX4_%1").arg(n));
        return node ? node->Text() : QString();
    }
    // The explorer and the task list each hold at least a quarter of the tab, side by side, inside it,
    // and the tab ends left of the docked task toolbar; the status line sits at the window's bottom.
    void expectPanesFit(const char* when) {
        SCOPED_TRACE(when);
        OXLPRJMAIN& w = window();
        const QWidget* page = w.mstMain->container(0);
        const int tab = w.mstMain->height();
        EXPECT_GE(w.treeExp->height() * 4, tab) << "explorer " << w.treeExp->height() << " of " << tab;
        if (w.TaskListShown) {
            EXPECT_GE(w.treeTasks->height() * 4, tab)
                << "task list " << w.treeTasks->height() << " of " << tab;
            EXPECT_LE(w.treeExp->geometry().bottom(), w.picSep->geometry().top());
            EXPECT_LE(w.picSep->geometry().bottom(), w.treeTasks->geometry().top());
            EXPECT_LE(w.treeTasks->geometry().bottom(), page->height());
        }
        EXPECT_LE(w.treeExp->geometry().right(), page->width());
        const QWidget* client = w.centralWidget();
        EXPECT_EQ(w.staMsgLine->geometry().bottom(), client->height() - 1) << "status line at the bottom";
        EXPECT_LE(w.mstMain->geometry().bottom(), w.staMsgLine->geometry().top());
        // Siblings never overlap.
        const QWidget* parents[] = {client, page};
        for (const QWidget* parent : parents) {
            QList<QWidget*> kids;
            for (QObject* o : parent->children())
                if (auto* k = qobject_cast<QWidget*>(o); k && k->isVisibleTo(parent) && !k->isWindow())
                    kids << k;
            for (int i = 0; i < kids.size(); ++i)
                for (int j = i + 1; j < kids.size(); ++j)
                    EXPECT_FALSE(kids[i]->geometry().intersects(kids[j]->geometry()))
                        << kids[i]->objectName().toStdString() << " overlaps "
                        << kids[j]->objectName().toStdString();
        }
        if (forms::Band* tasks = w.atbTask->band(QStringLiteral("Tasks"));
            tasks && tasks->visible() && tasks->toolBar()) {
            const QRect bar = tasks->toolBar()->geometry();
            EXPECT_LE(client->geometry().right(), bar.left()) << "the tab runs under the task toolbar";
        }
    }
};

TEST_F(MainProgramTest, StartsShowsItsWindowOnTheScreenAndExitsAfterAsking) {
    OXLPRJMAIN& w = start();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.caption().startsWith(QLatin1String("Oxlen 2000 - Untitled")));
    EXPECT_TRUE(QFile::exists(settingsFile()));
    EXPECT_TRUE(QFile::exists(dataFolder() + QStringLiteral("/JOB")));
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(work.contains(w.frameGeometry())) << "window outside the work area";
    expectPanesFit("at start-up");
    script.onMessageBox(containing(QStringLiteral("Exit"))).answer(Answer::Yes);
    EXPECT_TRUE(exitProgram());
}

// The window manager is told the smallest size at which the main window's layout holds, so a border drag
// stops there; without it the window shrank until the panes kept their old places over the status line.
TEST_F(MainProgramTest, TheWindowManagerCannotShrinkTheMainWindowBelowItsLayout) {
    OXLPRJMAIN& w = start();
    settle();
    ASSERT_NE(w.windowHandle(), nullptr);
    const QSize least = w.windowHandle()->minimumSize();
    ASSERT_GT(least.width(), 100);
    ASSERT_GT(least.height(), 100);
    w.windowHandle()->resize(least);  // where a border drag stops
    settle();
    EXPECT_EQ(w.size(), least);
    expectPanesFit("at the smallest size");
    w.resize(40, 40);  // less is not taken
    settle();
    EXPECT_GE(w.width(), least.width());
    EXPECT_GE(w.height(), least.height());
    script.onMessageBox(containing(QStringLiteral("Exit"))).answer(Answer::Yes);
    EXPECT_TRUE(exitProgram());
}

// Every task of every explorer node either opens its window, asks its question, or says why not; none
// answers that a module's class cannot be created, and a missing module is named as the user knows it.
TEST_F(MainProgramTest, EveryTaskOfEveryNodeOpensAsksOrSaysWhyNot) {
    OXLPRJMAIN& w = start();
    script.setLenient(true);
    const QStringList nodes = {"OX1", "OX2", "OX3", "OX4_1", "OX5_1", "OX6_1_1", "OX7_1"};
    int tasksRun = 0;
    for (const QString& node : nodes) {
        clickExplorerNode(node);
        ASSERT_EQ(w.taskListNodeKind(), node.left(3));
        const QStringList tasks = taskIds();
        EXPECT_FALSE(tasks.isEmpty()) << node.toStdString();
        for (const QString& task : tasks) {
            // The conversion manager is a program of its own, started as a separate process.
            if (task == u"TSK,4") continue;
            SCOPED_TRACE((node + u' ' + task).toStdString());
            clickExplorerNode(node);
            const size_t shownBefore = script.record().size();
            const QSet<QWidget*> before = shownTopLevels();
            clickTask(task);
            ++tasksRun;
            const QSet<QWidget*> opened = shownTopLevels() - before;
            bool answered = !opened.isEmpty() || script.record().size() > shownBefore;
            for (size_t i = shownBefore; i < script.record().size(); ++i) {
                const ui::Shown& s = script.record()[i];
                EXPECT_FALSE(s.text.contains(QLatin1String("cannot be created"))) << s.text.toStdString();
                if (s.text.contains(QLatin1String("not yet available"))) {
                    EXPECT_FALSE(s.text.contains(QLatin1String("O2K")))
                        << "names the key: " << s.text.toStdString();
                }
                // A module's error box may end in "()" before a function set is chosen, but always names
                // the module.
                EXPECT_FALSE(s.title.contains(QLatin1String(" -  ("))) << "title " << s.title.toStdString();
                if (s.kind == ui::Shown::Kind::MessageBox) {
                    EXPECT_FALSE(s.title.trimmed().isEmpty()) << "untitled box: " << s.text.toStdString();
                }
            }
            EXPECT_TRUE(answered) << "the task did nothing a user could see";
            for (QWidget* win : opened)
                if (win && win != &w) win->close();
            settle();
            ASSERT_FALSE(w.isUnloaded());
        }
    }
    EXPECT_GT(tasksRun, 40);
}

TEST_F(MainProgramTest, EditPageFromThePageNodeOpensTheSchematicEditor) {
    start();
    clickExplorerNode(QStringLiteral("OX6_1_1"));
    clickTask(QStringLiteral("TSK,29"));
    auto editor = window().moduleHost().moduleOf(QStringLiteral("O2KSCHED"));
    ASSERT_NE(editor, nullptr);
    auto* standIn = dynamic_cast<outside::EditorStandIn*>(editor.get());
    ASSERT_NE(standIn, nullptr);
    ASSERT_NE(standIn->core().window(), nullptr);
    EXPECT_TRUE(standIn->core().window()->isVisible());
    EXPECT_TRUE(standIn->core().window()->windowTitle().contains(QLatin1String("O2KSCHED")));
}

// The circuit dialog opens at the screen's left edge, 315 twips from its top, wherever the main window
// stands.
TEST_F(MainProgramTest, TheCircuitDialogOpensAtTheScreensTopLeft) {
    OXLPRJMAIN& w = start();
    const QRect area = w.screen()->availableGeometry();
    w.move(area.left() + 200, area.top() + 150);
    settle();
    QRect frame;
    double left = -1, top = -1;

    script.onModalForm(QStringLiteral("OXLHIER"), [&](QWidget& form) {
        auto& dialog = dynamic_cast<OXLHIER&>(form);
        frame = form.frameGeometry();
        left = dialog.left();
        top = dialog.top();
        QTest::mouseClick(dialog.F_Cancel, Qt::LeftButton);
    });
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,13"));
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 315);
    EXPECT_EQ(frame.topLeft(), QPoint(0, forms::twipsToPixels(315)));
}

// The Remarks box of the project properties takes several lines; the label keeps them with CR LF line ends
// (the box takes its 25 characters, no more) and the box shows them again as lines when the window next
// opens.
TEST_F(MainProgramTest, ProjectRemarksKeepTheirLines) {
    OXLPRJMAIN& w = start();
    auto open = [&]() -> PropOxlMain* {
        clickExplorerNode(QStringLiteral("OX3"));
        clickTask(QStringLiteral("TSK,12"));
        settle();
        PropOxlMain* props = w.context().forms().find<PropOxlMain>();
        return props && props->isVisible() ? props : nullptr;
    };
    PropOxlMain* props = open();
    ASSERT_NE(props, nullptr);
    ASSERT_NE(props->txtRemarks, nullptr);
    props->txtRemarks->setFocus();
    props->txtRemarks->selectAll();
    QTest::keyClicks(props->txtRemarks, QStringLiteral("First line "));
    QTest::keyClick(props->txtRemarks, Qt::Key_Return);  // a new line, not the dialog's Accept
    ASSERT_EQ(w.context().forms().find<PropOxlMain>(), props);
    QTest::keyClicks(props->txtRemarks, QStringLiteral("second line, too long"));
    EXPECT_EQ(props->txtRemarks->toPlainText(), u"First line \nsecond line,");
    QTest::mouseClick(props->cmdAccept, Qt::LeftButton);
    settle();
    ASSERT_EQ(w.context().forms().find<PropOxlMain>(), nullptr);
    EXPECT_EQ(w.project().state().Label.Revision, u"First line \r\nsecond line,");

    props = open();
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->txtRemarks->toPlainText(), u"First line \nsecond line,");
    EXPECT_EQ(props->txtRemarks->document()->blockCount(), 2);
    QTest::mouseClick(props->cmdCancel, Qt::LeftButton);
    settle();
}

// A circuit added in the main program is a change: Exit asks, Yes keeps it in the file, No leaves the
// file as it was; the project comes back from the recent files.
TEST_F(MainProgramTest, AddedCircuitIsSavedOnlyWhenTheExitQuestionSaysYes) {
    start();
    const QString file = dataFolder() + QStringLiteral("/JOB/Amp.OPB");
    addCircuit(QStringLiteral("PREAMP"));
    EXPECT_TRUE(circuitNodeText(2).contains(QLatin1String("PREAMP")));
    EXPECT_TRUE(window().IsProjectChanged());
    script.onFileDialog().answer(file);
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,7"));
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_FALSE(window().IsProjectChanged());

    // Add page from the circuit node goes on to the schematic editor.
    auto pageNodes = [this] {
        int n = 0;
        for (int i = 1; i <= window().treeExp->NodeCount(); ++i)
            n += window().treeExp->NodeAt(i)->Key().startsWith(QLatin1String("OX6_")) ? 1 : 0;
        return n;
    };
    const int pagesBefore = pageNodes();
    clickExplorerNode(QStringLiteral("OX4_2"));
    clickTask(QStringLiteral("TSK,27"));
    EXPECT_EQ(pageNodes(), pagesBefore + 1) << "the explorer does not show the added page";
    EXPECT_TRUE(window().IsProjectChanged());
    auto editor = window().moduleHost().moduleOf(QStringLiteral("O2KSCHED"));
    ASSERT_NE(editor, nullptr);
    bool addPage = false;
    for (const auto& e : dynamic_cast<outside::OutsideModule&>(*editor).core().journal())
        addPage = addPage || e.command == u"O2KSCHED,ADDPAGE";
    EXPECT_TRUE(addPage) << "the schematic editor never received ADDPAGE";

    // After Add circuit the project node is selected again and the task list shows its tasks.
    clickExplorerNode(QStringLiteral("OX3"));
    const QStringList projectTasks = taskIds();
    addCircuit(QStringLiteral("DRIVER"));
    ASSERT_NE(window().treeExp->SelectedItem(), nullptr);
    EXPECT_EQ(window().treeExp->SelectedItem()->Key(), u"OX3");
    EXPECT_EQ(taskIds(), projectTasks);
    // The other circuits' pages stay in view.
    ASSERT_NE(window().treeExp->Nodes(QStringLiteral("OX6_1_1")), nullptr);
    EXPECT_TRUE(window().treeExp->Nodes(QStringLiteral("OX5_1"))->Expanded());
    script.onMessageBox(containing(QStringLiteral("has changed"))).answer(Answer::Yes);
    ASSERT_TRUE(exitProgram());

    start();
    ASSERT_NE(window().atbTask->findTool(QStringLiteral("mnuRfile1")), nullptr);
    EXPECT_TRUE(window().atbTask->findTool(QStringLiteral("mnuRfile1"))->caption().contains(file));
    clickTool(QStringLiteral("mnuRfile1"));
    EXPECT_EQ(window().project().state().ProjectPath, file);
    EXPECT_TRUE(circuitNodeText(3).contains(QLatin1String("DRIVER"))) << circuitNodeText(3).toStdString();

    addCircuit(QStringLiteral("LOST"));
    script.onMessageBox(containing(QStringLiteral("has changed"))).answer(Answer::No);
    ASSERT_TRUE(exitProgram());
    start();
    clickTool(QStringLiteral("mnuRfile1"));
    EXPECT_EQ(window().project().state().ProjectPath, file);
    EXPECT_EQ(window().treeExp->Nodes(QStringLiteral("OX4_4")), nullptr) << "the unsaved circuit was kept";
    EXPECT_TRUE(circuitNodeText(3).contains(QLatin1String("DRIVER")));
}

TEST_F(MainProgramTest, PanesKeepTheirShareThroughResizesMenuCommandsAndTheSplitter) {
    OXLPRJMAIN& w = start();
    expectPanesFit("at start-up");
    for (const QSize size : {QSize(500, 400), QSize(320, 700), QSize(900, 800)}) {
        w.resize(size);
        settle(20);
        expectPanesFit("after a resize");
    }
    script.setLenient(true);  // the help and about windows are answered by their defaults
    for (const char* tool : {"mnuTaskLists", "mnuTaskLists", "mnuTasktools", "mnuTasktools", "mnuAutoHelp",
                             "mnuAutoHelp", "mnuAbout", "mnuOxlenhelp"}) {
        clickTool(QString::fromLatin1(tool));
        settle(20);
        expectPanesFit(tool);
    }
    script.setLenient(false);

    // Dragging the splitter moves the line between the panes; the place survives a restart.
    const int before = w.treeExp->height();
    QWidget* sep = w.picSep;
    QTest::mousePress(sep, Qt::LeftButton, {}, QPoint(sep->width() / 2, sep->height() / 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(sep->width() / 2, sep->height() / 2 + 60),
                     sep->mapToGlobal(QPointF(sep->width() / 2, sep->height() / 2 + 60)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sep, &move);
    QTest::mouseRelease(sep, Qt::LeftButton, {}, QPoint(sep->width() / 2, sep->height() / 2 + 60));
    settle();
    EXPECT_NEAR(w.treeExp->height(), before + 60, 6);
    const double fraction = w.splitFraction();
    script.onMessageBox(containing(QStringLiteral("Exit"))).answer(Answer::Yes);
    ASSERT_TRUE(exitProgram());
    OXLPRJMAIN& again = start();
    EXPECT_NEAR(again.splitFraction(), fraction, 0.002);
}

TEST_F(MainProgramTest, RightButtonSelectsTheNodeListsItsTasksAndOpensThePopup) {
    OXLPRJMAIN& w = start();
    script.onPopup().cancel();
    clickExplorerNode(QStringLiteral("OX6_1_1"), Qt::RightButton);
    EXPECT_EQ(w.treeExp->SelectedItem()->Key(), QStringLiteral("OX6_1_1"));
    EXPECT_EQ(taskIds(), (QStringList{"TSK,29", "TSK,32", "TSK,33", "TSK,30", "TSK,31"}));
    ASSERT_FALSE(script.record().empty());
    EXPECT_EQ(script.record().back().kind, ui::Shown::Kind::PopupMenu);

    // On the project node the popup offers the recent files too; choosing a task runs it.
    script.onPopup().choose(QStringLiteral("TSK,7"));
    script.onFileDialog().cancel();
    clickExplorerNode(QStringLiteral("OX3"), Qt::RightButton);
    EXPECT_EQ(w.treeExp->SelectedItem()->Key(), QStringLiteral("OX3"));
    EXPECT_NE(w.atbTask->band(QStringLiteral("PopupTasks"))->tool(QStringLiteral("RecFile1")), nullptr);
}

// The task buttons are rebuilt at every explorer click; their pictures are the same icons each time (an
// icon made anew at every click left new scaled copies behind, and the program grew with every click).
TEST_F(MainProgramTest, TaskButtonsKeepTheirIconsThroughEveryExplorerClick) {
    OXLPRJMAIN& w = start();
    auto iconKeys = [&] {
        std::map<QString, qint64> keys;
        forms::Band* tasks = w.atbTask->band(QStringLiteral("Tasks"));
        if (!tasks) return keys;
        for (int i = 0; i < tasks->toolCount(); ++i)
            if (forms::Tool* t = tasks->toolAt(i); t && !t->action()->icon().isNull())
                keys[t->name()] = t->action()->icon().cacheKey();
        return keys;
    };
    std::map<QString, std::map<QString, qint64>> first;
    for (int round = 0; round < 3; ++round) {
        for (const QString& node :
             {QStringLiteral("OX1"), QStringLiteral("OX3"), QStringLiteral("OX6_1_1")}) {
            clickExplorerNode(node);
            const auto keys = iconKeys();
            EXPECT_FALSE(keys.empty()) << node.toStdString() << ": no task button with a picture";
            if (round == 0)
                first[node] = keys;
            else
                EXPECT_EQ(keys, first[node]) << node.toStdString() << " in round " << round;
        }
    }
}

TEST_F(MainProgramTest, TaskListKeysMoveTheSelectionAndEnterRunsTheTask) {
    OXLPRJMAIN& w = start();
    clickExplorerNode(QStringLiteral("OX3"));
    ASSERT_EQ(taskIds().value(2), QStringLiteral("TSK,7"));
    w.treeTasks->setFocus();
    w.treeTasks->setCurrentIndex(w.treeTasks->NodeAt(1)->index());
    const size_t before = script.record().size();
    QTest::keyClick(w.treeTasks, Qt::Key_Down);
    QTest::keyClick(w.treeTasks, Qt::Key_Down);
    settle();
    EXPECT_EQ(script.record().size(), before) << "an arrow key ran a task";
    EXPECT_EQ(w.treeTasks->SelectedItem(), w.treeTasks->Nodes(QStringLiteral("TSK,7")));
    script.onFileDialog(containing(QStringLiteral("Project File Name"))).cancel();
    QTest::keyClick(w.treeTasks, Qt::Key_Return);
    settle();
    EXPECT_GT(script.record().size(), before) << "Enter did not run the selected task";
}

TEST_F(MainProgramTest, FailedLoadSaysWhyAndTheAboutBoxClosesWithEscape) {
    OXLPRJMAIN& w = start();
    const QString job = dataFolder() + QStringLiteral("/JOB/");
    // A saved project cut in half, a text file, a name that does not exist, a folder.
    script.onFileDialog().answer(job + QStringLiteral("Whole.OPB"));
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,8"));
    {
        QFile whole(job + QStringLiteral("Whole.OPB"));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        QFile half(job + QStringLiteral("Half.OPB"));
        ASSERT_TRUE(half.open(QIODevice::WriteOnly));
        half.write(whole.read(whole.size() / 2));
        QFile junk(job + QStringLiteral("Junk.OPB"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("this is no project\n");
        QDir().mkpath(job + QStringLiteral("Folder.OPB"));
    }
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {{"Half.OPB", "damaged"},
                 {"Junk.OPB", "not a project file"},
                 {"Missing.OPB", "does not exist"},
                 {"Folder.OPB", "not a file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        script.onFileDialog().answer(job + QString::fromLatin1(c.file));
        script.onMessageBox(containing(QStringLiteral("Can't load project"))).answer(Answer::OK);
        clickExplorerNode(QStringLiteral("OX3"));
        clickTask(QStringLiteral("TSK,6"));
        ASSERT_FALSE(script.record().empty());
        const ui::Shown& shown = script.record().back();
        // The reason, once.
        EXPECT_EQ(shown.text.count(QLatin1String(c.reason)), 1) << shown.text.toStdString();
        EXPECT_FALSE(shown.title.contains(QLatin1String("()"))) << shown.title.toStdString();
        EXPECT_TRUE(w.caption().contains(QLatin1String("Whole"))) << "the open project stays";
    }

    bool closed = false;
    script.onModalForm(QStringLiteral("OXLLABEL"), [&](QWidget& about) {
        QTest::keyClick(&about, Qt::Key_Escape);
        closed = !about.isVisible();
    });
    clickTool(QStringLiteral("mnuAbout"));
    EXPECT_TRUE(closed);

    // F1 on the main window opens its help.
    w.activateWindow();
    QTest::keyClick(&w, Qt::Key_F1);
    settle();
    auto& help = dynamic_cast<os::HtmlHelpService&>(session->platform().help());
    ASSERT_NE(help.window(), nullptr);
    EXPECT_TRUE(help.window()->isVisible());
    EXPECT_TRUE(help.shownFile().endsWith(QLatin1String("Oxlen2000.hlp"), Qt::CaseInsensitive))
        << help.shownFile().toStdString();
}

// A name longer than the file system takes is said so on Save As and on Open, never taken for a refused
// permission or a missing file; the open project stays.
TEST_F(MainProgramTest, ANameTooLongIsSaidSoOnSaveAsAndOpen) {
    OXLPRJMAIN& w = start();
    const QString caption = w.caption();
    const QString tooLong =
        dataFolder() + QStringLiteral("/JOB/") + QString(300, u'N') + QStringLiteral(".OPB");
    const struct {
        const char* task;
        const char* failed;
    } steps[] = {{"TSK,8", "Can't save project"}, {"TSK,6", "Can't load project"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.task);
        script.onFileDialog().answer(tooLong);
        script.onMessageBox(containing(QString::fromLatin1(step.failed))).answer(Answer::OK);
        clickExplorerNode(QStringLiteral("OX3"));
        clickTask(QString::fromLatin1(step.task));
        ASSERT_FALSE(script.record().empty());
        const ui::Shown& shown = script.record().back();
        EXPECT_EQ(shown.text.count(QLatin1String("the file name is too long")), 1)
            << shown.text.toStdString();
        EXPECT_FALSE(shown.text.contains(QLatin1String("permission"), Qt::CaseInsensitive));
        EXPECT_EQ(w.caption(), caption);
    }
}

// Ctrl+N, Ctrl+O and Ctrl+S on the main window do what the File menu's New, Open and Save do, and the
// menu shows the keys beside them.
TEST_F(MainProgramTest, CtrlNOAndSDoNewOpenAndSaveInTheMainWindow) {
    OXLPRJMAIN& w = start();
    forms::Band* fileMenu = w.atbTask->band(QStringLiteral("File1"));
    ASSERT_NE(fileMenu, nullptr);
    ASSERT_NE(fileMenu->menu(), nullptr);
    const auto menuText = [&](const char* name) {
        for (QAction* a : fileMenu->menu()->actions())
            if (a->objectName() == QLatin1String(name)) return a->text();
        return QString();
    };
    const struct {
        const char* tool;
        const char* shown;
    } entries[] = {{"mnuNewdb", "&New Project\tCtrl+N"},
                   {"mnuOpendb", "&Open Project...\tCtrl+O"},
                   {"mnuSavedb", "&Save Project\tCtrl+S"},
                   {"mnuSavedbas", "Save Project &As..."},
                   {"mnuExit", "E&xit"}};
    for (int relabelled = 0; relabelled < 2; ++relabelled) {
        for (const auto& e : entries) {
            EXPECT_EQ(menuText(e.tool), QLatin1String(e.shown)) << e.tool;
            // The caption the program reads and localises has no key text in it.
            const QString caption = QString::fromLatin1(e.shown).section(QLatin1Char('\t'), 0, 0);
            EXPECT_EQ(w.atbTask->findTool(QLatin1String(e.tool))->caption(), caption);
            // Nor has the status line's text of the entry under the pointer.
            EXPECT_EQ(w.atbTask->findTool(QLatin1String(e.tool))->toolTip(),
                      QString(caption).remove(u'&').remove(QStringLiteral("...")));
        }
        w.RelabelMenus();  // as after a change of language
    }
    const QString job = dataFolder() + QStringLiteral("/JOB/");
    const QString file = job + QStringLiteral("Keyed.OPB");
    QFile::remove(file);
    w.activateWindow();
    const struct {
        Qt::Key key;
        const char* asked;  // the question or file dialog the action starts with
    } keys[] = {{Qt::Key_S, "Project File Name"},
                {Qt::Key_N, "will be cleared"},
                {Qt::Key_O, "Select Project File to Load"}};
    for (const auto& c : keys) {
        SCOPED_TRACE(c.asked);
        const qsizetype shown = script.record().size();
        if (c.key == Qt::Key_S)
            script.onFileDialog(containing(QLatin1String(c.asked))).answer(file);
        else if (c.key == Qt::Key_N)
            script.onMessageBox(containing(QLatin1String(c.asked))).answer(Answer::No);
        else
            script.onFileDialog(containing(QLatin1String(c.asked))).answer(file);
        QTest::keyClick(&w, c.key, Qt::ControlModifier);
        settle();
        ASSERT_GT(script.record().size(), shown) << "the key did nothing";
        EXPECT_TRUE(script.record().at(shown).title.contains(QLatin1String(c.asked)) ||
                    script.record().at(shown).text.contains(QLatin1String(c.asked)))
            << script.record().at(shown).text.toStdString();
    }
    // Save wrote the project, and Open brought it back.
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(w.project().state().ProjectPath, file);
    EXPECT_TRUE(w.caption().contains(QLatin1String("Keyed"))) << w.caption().toStdString();
}

// The page viewer's print and the print manager's preview reach the shared print preview.
TEST_F(MainProgramTest, ThePageViewerAndThePrintManagerOpenThePrintPreview) {
    {
        // The viewer's preview prints to a file.
        QDir().mkpath(home() + QStringLiteral("/.config/oxlen2000"));
        os::UserSettings us(home() + QStringLiteral("/.config/oxlen2000/user-settings.ini"));
        us.SaveSetting(QStringLiteral("Oxlen2000"), QStringLiteral("O2KSCHVIEWER"),
                       QStringLiteral("PrintToFile"), QStringLiteral("-1"));
    }
    start();
    int sheets = 0;
    QString printed;
    const QString pdf = home() + QStringLiteral("/page.pdf");
    auto printAndClose = [&](QWidget& w) {
        auto& preview = dynamic_cast<shared::OxlPreview&>(w);
        sheets = preview.pageModel().SheetCount;
        script.onFileDialog().answer(pdf);
        preview.atvPrev->clickTool(
            *preview.atvPrev->band(QStringLiteral("SB_Prns"))->tool(QStringLiteral("ATB_PrintAll")));
        for (int i = 0; i < 500 && (preview.lastPrintFile().isEmpty() || preview.Printing); ++i)
            QTest::qWait(20);
        printed = preview.lastPrintFile();
        preview.atvPrev->clickTool(
            *preview.atvPrev->band(QStringLiteral("Preview"))->tool(QStringLiteral("ATB_Close")));
    };
    auto closePreview = [&](QWidget& w) {
        auto& preview = dynamic_cast<shared::OxlPreview&>(w);
        sheets = preview.pageModel().SheetCount;
        // The modal preview fits the screen, and its Help stands over it as a window of it.
        auto& help = dynamic_cast<os::HtmlHelpService&>(session->platform().help());
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_LE(preview.frameGeometry().height(), work.height());
        EXPECT_LE(preview.frameGeometry().width(), work.width());
        EXPECT_GE(preview.frameGeometry().top(), work.top());
        preview.atvPrev->clickTool(
            *preview.atvPrev->band(QStringLiteral("Preview"))->tool(QStringLiteral("ATB_help")));
        EXPECT_NE(help.window(), nullptr);
        if (help.window()) {
            EXPECT_TRUE(help.window()->isVisible());
            EXPECT_TRUE(help.window()->isWindow());
            EXPECT_EQ(help.window()->parentWidget(), &preview);
            EXPECT_EQ(help.window()->windowHandle()->transientParent(), preview.windowHandle());
        }
        preview.atvPrev->clickTool(
            *preview.atvPrev->band(QStringLiteral("Preview"))->tool(QStringLiteral("ATB_Close")));
    };
    clickExplorerNode(QStringLiteral("OX6_1_1"));
    clickTask(QStringLiteral("TSK,32"));
    auto viewer = window().moduleHost().moduleOf(QStringLiteral("O2KSCHVIEWER"));
    ASSERT_NE(viewer, nullptr);
    auto* page = dynamic_cast<outside::ViewerModuleStandIn*>(viewer.get());
    ASSERT_NE(page, nullptr);
    auto* print = page->core().window()->findChild<QPushButton*>(QStringLiteral("print"));
    ASSERT_NE(print, nullptr);
    script.onModalForm(QStringLiteral("OxlPreview"), printAndClose);
    QTest::mouseClick(print, Qt::LeftButton);
    EXPECT_GE(sheets, 1);
    EXPECT_EQ(printed, pdf);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));

    sheets = 0;
    clickExplorerNode(QStringLiteral("OX6_1_1"));
    clickTask(QStringLiteral("TSK,33"));
    auto manager = window().moduleHost().moduleOf(QStringLiteral("O2KPRNMG"));
    ASSERT_NE(manager, nullptr);
    auto* preview = dynamic_cast<outside::OutsideModule&>(*manager).core().window()->findChild<QPushButton*>(
        QStringLiteral("preview"));
    ASSERT_NE(preview, nullptr);
    // The preview runs modal as for the user.
    script.setLiveModalForms(true);
    script.onModalForm(QStringLiteral("OxlPreview"), closePreview);
    QTest::mouseClick(preview, Qt::LeftButton);
    script.setLiveModalForms(false);
    EXPECT_GE(sheets, 1);
}

// A print scale typed into the preview's scale box is normalised (1.234:1 is stored as 123.40:100), and the
// box is wide enough to show the stored scale whole.
TEST_F(MainProgramTest, ThePreviewsScaleBoxShowsTheWholeScale) {
    start();
    QPushButton* button = printManagersPreviewButton();
    ASSERT_NE(button, nullptr);
    QString shown;
    int textWidth = 0, room = -1;
    script.setLiveModalForms(true);
    script.onModalForm(QStringLiteral("OxlPreview"), [&](QWidget& w) {
        auto& preview = dynamic_cast<shared::OxlPreview&>(w);
        forms::Tool* scale =
            preview.atvPrev->band(QStringLiteral("Preview"))->tool(QStringLiteral("ATB_Precision"));
        QComboBox* box = scale ? scale->combo() : nullptr;
        if (box && box->lineEdit()) {
            box->setFocus();
            box->lineEdit()->selectAll();
            QTest::keyClicks(box, QStringLiteral("1.234:1"));  // as typed: the box hands the keys to its text
            QTest::keyClick(box, Qt::Key_Return);
            shown = box->currentText();
            textWidth = box->lineEdit()->fontMetrics().horizontalAdvance(shown);
            room = box->lineEdit()->contentsRect().width();
        }
        preview.atvPrev->clickTool(
            *preview.atvPrev->band(QStringLiteral("Preview"))->tool(QStringLiteral("ATB_Close")));
    });
    QTest::mouseClick(button, Qt::LeftButton);
    script.setLiveModalForms(false);
    EXPECT_EQ(shown, u"123.40:100");
    EXPECT_LE(textWidth, room) << "the scale box cuts its text";
}

// The scale keys of the numeric keypad step the print scale from a clicked sheet; the new layout hides the
// view that had the focus, and the next key still steps the scale instead of typing into the zoom box.
TEST_F(MainProgramTest, ThePreviewsScaleKeysKeepOutOfTheZoomBox) {
    start();
    QPushButton* button = printManagersPreviewButton();
    ASSERT_NE(button, nullptr);
    QStringList scales;
    QString zoomText;
    bool zoomFocused = true;
    script.setLiveModalForms(true);
    script.onModalForm(QStringLiteral("OxlPreview"), [&](QWidget& w) {
        auto& preview = dynamic_cast<shared::OxlPreview&>(w);
        forms::Band* bar = preview.atvPrev->band(QStringLiteral("Preview"));
        QComboBox* zoom = bar->tool(QStringLiteral("ATB_zoom"))->combo();
        QWidget* sheet = preview.ViewPicture[1];
        if (zoom && sheet) {
            QTest::mouseClick(sheet, Qt::LeftButton, Qt::NoModifier, sheet->rect().center());
            for (int i = 0; i < 2; ++i) {
                // The key goes where the window's focus is (the window itself when no control holds it).
                QWidget* target = preview.focusWidget() ? preview.focusWidget() : &preview;
                QTest::keyClick(target, Qt::Key_Plus, Qt::KeypadModifier);
                settle();
                scales << bar->tool(QStringLiteral("ATB_Precision"))->text();
            }
            zoomText = zoom->currentText();
            zoomFocused = preview.focusWidget() == zoom || zoom->isAncestorOf(preview.focusWidget());
        }
        preview.atvPrev->clickTool(*bar->tool(QStringLiteral("ATB_Close")));
    });
    QTest::mouseClick(button, Qt::LeftButton);
    script.setLiveModalForms(false);
    EXPECT_EQ(scales, (QStringList{QStringLiteral("2:1"), QStringLiteral("3:1")}));
    EXPECT_TRUE(zoomText.endsWith(u'%')) << zoomText.toStdString();
    EXPECT_FALSE(zoomFocused);
}

// Full screen in the preview hides the status bar on a borderless maximised window; the second click gives
// back the sizable window where it stood, with its status bar.
TEST_F(MainProgramTest, ThePreviewLeavesFullScreenWhereItStood) {
    start();
    QPushButton* button = printManagersPreviewButton();
    ASSERT_NE(button, nullptr);
    QRect before, full, after;
    int titleTop = -1, titleRoom = 0;
    bool frameless = false, framedAfter = false;
    int statusFull = -1, statusAfter = -1;
    script.setLiveModalForms(true);
    script.onModalForm(QStringLiteral("OxlPreview"), [&](QWidget& w) {
        auto& preview = dynamic_cast<shared::OxlPreview&>(w);
        forms::Band* bar = preview.atvPrev->band(QStringLiteral("Preview"));
        forms::Tool* fullScreen = bar->tool(QStringLiteral("ATB_fullscreen"));
        before = preview.geometry();
        preview.atvPrev->clickTool(*fullScreen);
        settle();
        full = preview.geometry();
        frameless = preview.windowFlags().testFlag(Qt::FramelessWindowHint);
        statusFull = preview.staMsg->height();
        preview.atvPrev->clickTool(*fullScreen);
        settle();
        after = preview.geometry();
        titleRoom = shared::TitleBarRoom(preview);
        titleTop = after.top() - titleRoom;
        framedAfter = !preview.windowFlags().testFlag(Qt::FramelessWindowHint);
        statusAfter = preview.staMsg->height();
        preview.atvPrev->clickTool(*bar->tool(QStringLiteral("ATB_Close")));
    });
    QTest::mouseClick(button, Qt::LeftButton);
    script.setLiveModalForms(false);
    EXPECT_TRUE(frameless);
    EXPECT_EQ(statusFull, 0);
    EXPECT_NE(full, before);
    EXPECT_TRUE(framedAfter);
    EXPECT_EQ(statusAfter, 20);
    // Back in its place, moved down only as far as its title bar needs to stay on the screen.
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after.left(), before.left());
    EXPECT_GE(titleTop, QGuiApplication::primaryScreen()->availableGeometry().top());
    EXPECT_LE(after.top(), before.top() + titleRoom);
}

// The print manager's preview, closed and opened again, stands exactly where it stood: its saved frame is
// placed as a frame, neither creeping across the screen nor growing at each showing.
TEST_F(MainProgramTest, ThePreviewReopensWhereItWasClosed) {
    start();
    QPushButton* button = printManagersPreviewButton();
    ASSERT_NE(button, nullptr);
    std::vector<QRect> frames, areas;
    script.setLiveModalForms(true);
    for (int i = 0; i < 3; ++i) {
        script.onModalForm(QStringLiteral("OxlPreview"), [&](QWidget& w) {
            auto& preview = dynamic_cast<shared::OxlPreview&>(w);
            settle();
            frames.push_back(preview.frameGeometry());
            areas.push_back(preview.geometry());
            preview.atvPrev->clickTool(
                *preview.atvPrev->band(QStringLiteral("Preview"))->tool(QStringLiteral("ATB_Close")));
        });
        QTest::mouseClick(button, Qt::LeftButton);
    }
    script.setLiveModalForms(false);
    ASSERT_EQ(frames.size(), 3u);
    for (size_t i = 1; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i], frames[0]) << "showing " << i + 1;
        EXPECT_EQ(areas[i], areas[0]) << "showing " << i + 1;
    }
}

// After an import has cleared the project, the caption and the project path agree: the recent file opens
// again without the question about returning to a project that is no longer open.
TEST_F(MainProgramTest, AfterAnImportClearedTheProjectTheRecentFileOpensWithoutTheRevertQuestion) {
    start();
    const QString file = dataFolder() + QStringLiteral("/JOB/Filter.OPB");
    addCircuit(QStringLiteral("FILTER"));
    script.onFileDialog().answer(file);
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,7"));
    ASSERT_EQ(window().project().state().ProjectPath, file);

    script.onMessageBox(containing(QStringLiteral("Save Project"))).answer(Answer::No);
    script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
    clickExplorerNode(QStringLiteral("OX2"));
    clickTask(QStringLiteral("TSK,19"));
    EXPECT_TRUE(window().caption().contains(QLatin1String("Untitled")));
    EXPECT_TRUE(window().project().state().ProjectPath.isEmpty());
    EXPECT_NE(window().moduleHost().moduleOf(QStringLiteral("O2KSPCIP")), nullptr);
    // Save asks for a file: the cleared project never goes to the file of the one before.
    const QByteArray saved = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    script.onFileDialog(containing(QStringLiteral("Project File Name"))).cancel();
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,7"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), saved);
    f.close();

    const size_t before = script.record().size();
    clickTool(QStringLiteral("mnuRfile1"));
    for (size_t i = before; i < script.record().size(); ++i)
        EXPECT_FALSE(script.record()[i].text.contains(QLatin1String("Return to saved Project")));
    EXPECT_EQ(window().project().state().ProjectPath, file);
    EXPECT_TRUE(circuitNodeText(2).contains(QLatin1String("FILTER")));
}

// The task list shows the tasks of the selected node after a Save As and after an open from the recent
// files: the first click on the root lists the root's tasks, and "Add circuit" of the project node works.
TEST_F(MainProgramTest, TheTaskListFollowsTheSelectedNodeAfterSaveAsAndARecentOpen) {
    start();
    const QStringList rootTasks = taskIds();  // the start-up selects the root
    clickExplorerNode(QStringLiteral("OX3"));
    const QStringList projectTasks = taskIds();
    ASSERT_NE(rootTasks, projectTasks);
    ASSERT_TRUE(projectTasks.contains(QStringLiteral("TSK,13")));
    auto selectedKind = [this] {
        forms::TreeView::Node* n = window().treeExp->SelectedItem();
        return n ? n->Key().left(3) : QString();
    };
    auto listFor = [&](const QString& kind) { return kind == u"OX1" ? rootTasks : projectTasks; };

    const QString file = dataFolder() + QStringLiteral("/JOB/Follow.OPB");
    script.onFileDialog().answer(file);
    clickTask(QStringLiteral("TSK,8"));
    ASSERT_EQ(window().project().state().ProjectPath, file);
    EXPECT_EQ(taskIds(), listFor(selectedKind())) << "after Save As";
    clickExplorerNode(QStringLiteral("OX1"));
    EXPECT_EQ(taskIds(), rootTasks) << "first click on the root after Save As";

    clickExplorerNode(QStringLiteral("OX3"));
    script.onMessageBox(containing(QStringLiteral("Return to saved Project"))).answer(Answer::Yes);
    clickTool(QStringLiteral("mnuRfile1"));
    EXPECT_EQ(taskIds(), listFor(selectedKind())) << "after the recent open";
    clickExplorerNode(QStringLiteral("OX1"));
    EXPECT_EQ(taskIds(), rootTasks) << "first click on the root after the recent open";
    addCircuit(QStringLiteral("FOLLOW"));
    EXPECT_TRUE(circuitNodeText(2).contains(QLatin1String("FOLLOW")));
}

// Save Project As to a name where something is planted (a link to a private file or to a device node, a
// FIFO, a device node, a folder): refused with a box naming the file and the reason, nothing written, the
// open project keeps its name and file.
TEST_F(MainProgramTest, SaveAsRefusesANamePlantedWhereTheProjectGoes) {
    start();
    clickExplorerNode(QStringLiteral("OX3"));
    const QString job = dataFolder() + QStringLiteral("/JOB"), scratch = home() + QStringLiteral("/scratch");
    ASSERT_TRUE(QDir().mkpath(scratch));
    const QString target = job + QStringLiteral("/Planted.OPB");
    const QString pathBefore = window().project().state().ProjectPath;
    const QString nameBefore = window().project().state().ProjectName;
    for (const testkit::PlantedTarget& t : testkit::PlantedTargets(scratch)) {
        SCOPED_TRACE(t.label);
        if (!t.plant(target)) continue;
        const testkit::FileIdentity planted = testkit::IdentityOf(target);
        script.clearRecord();
        script.onFileDialog().answer(target);
        script.onMessageBox(containing(target)).answer(Answer::OK);
        clickTask(QStringLiteral("TSK,8"));
        ASSERT_FALSE(script.record().empty());
        const QString shown = script.record().back().text;
        EXPECT_TRUE(shown.contains(QLatin1String(t.kind).mid(2))) << shown.toStdString();
        EXPECT_EQ(testkit::IdentityOf(target), planted);
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".tmp~")));
        EXPECT_EQ(window().project().state().ProjectPath, pathBefore);
        EXPECT_EQ(window().project().state().ProjectName, nameBefore);
        testkit::RemovePlanted(target);
    }
    EXPECT_EQ(testkit::PrivateFileBytes(scratch), QByteArray("precious data"));
    script.onFileDialog().answer(target);
    clickTask(QStringLiteral("TSK,8"));
    EXPECT_EQ(window().project().state().ProjectPath, target);
    EXPECT_TRUE(QFileInfo(target).isFile());
}

// A settings file that cannot keep settings (a link, a FIFO, a folder, one far too large) is named with
// the reason at start-up, before any change is lost without a word; a link's target is never written.
TEST_F(MainProgramTest, ASettingsFileThatCannotKeepSettingsIsNamedAtStartUp) {
    start();
    closeQuietly();
    const QString ini = settingsFile(), kept = home() + QStringLiteral("/kept.ini");
    ASSERT_TRUE(QFile::rename(ini, kept));
    const QByteArray keptBytes = [&] {
        QFile f(kept);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    struct Case {
        const char* label;
        const char* reason;
        std::function<bool()> plant;
    } cases[] = {
        {"link", "symbolic link", [&] { return QFile::link(kept, ini); }},
        {"FIFO", "FIFO", [&] { return ::mkfifo(QFile::encodeName(ini).constData(), 0600) == 0; }},
        {"folder", "folder", [&] { return QDir().mkpath(ini); }},
        {"too large", "larger than",
         [&] {
             QFile f(ini);
             return f.open(QIODevice::WriteOnly) && f.write(keptBytes) > 0 && f.resize(qint64(65) << 20);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(c.plant());
        // Other boxes may follow when the settings cannot be read: they take their default answer.
        script.setLenient(true);
        script.clearRecord();
        StartupOptions options;
        options.interaction = &script;
        session = std::make_unique<ProgramSession>(options);
        session->start();
        settle();
        bool named = false;
        for (const ui::Shown& shown : script.record())
            if (shown.text.contains(ini) && shown.text.contains(QLatin1String(c.reason))) named = true;
        EXPECT_TRUE(named);
        if (session->window() && !session->window()->isUnloaded())
            session->window()->context().settings().WriteSetting(
                QStringLiteral("Oxlen2K"), QStringLiteral("Planted"), QStringLiteral("1"));
        closeQuietly();
        script.setLenient(false);
        if (QFileInfo(ini).isDir())
            QDir(ini).removeRecursively();
        else
            QFile::remove(ini);
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), keptBytes) << "the link's target was written";
    }
}

// A settings file replaced after start-up (by a link, a FIFO, a device, a folder) cannot take the settings
// the program writes at its exit: the user is told once, with the file and the reason, and what stands
// there is left as it was.
TEST_F(MainProgramTest, ASettingsWriteRefusedAfterStartUpIsNamedWhenItHappens) {
    const QString ini = settingsFile(), scratch = home() + QStringLiteral("/scratch");
    ASSERT_TRUE(QDir().mkpath(scratch));
    for (const testkit::PlantedTarget& t : testkit::PlantedTargets(scratch)) {
        SCOPED_TRACE(t.label);
        start();
        ASSERT_TRUE(QFile::remove(ini));
        if (!t.plant(ini)) {
            closeQuietly();
            continue;
        }
        const testkit::FileIdentity planted = testkit::IdentityOf(ini);
        script.clearRecord();
        script.onMessageBox(containing(QStringLiteral("Exit"))).answer(Answer::Yes);
        script.onMessageBox(containing(ini)).answer(Answer::OK);
        ASSERT_TRUE(exitProgram());
        QStringList named;
        for (const ui::Shown& shown : script.record())
            if (shown.text.contains(ini)) named << shown.text;
        EXPECT_EQ(named, QStringList{QStringLiteral("Settings file %1: it is %2, not a regular file.\r\n"
                                                    "Settings changes will not be saved.")
                                         .arg(ini, QLatin1String(t.kind))});
        EXPECT_EQ(testkit::IdentityOf(ini), planted);
        EXPECT_EQ(testkit::PrivateFileBytes(scratch), QByteArray("precious data"));
        testkit::RemovePlanted(ini);
    }
}

// The password prompt of a project being opened names that project, lays its controls out inside
// itself, and its Cancel is no wrong password: the open project stays without a message.
TEST_F(MainProgramTest, ThePasswordPromptNamesTheProjectBeingOpenedAndCancelIsACancel) {
    start();
    const QString job = dataFolder() + QStringLiteral("/JOB/");
    ProjectLabel& label = window().project().state().Label;
    SetLabelPassword(label, QStringLiteral("secret"));
    label.PasswordFlag = 1;
    ASSERT_TRUE(WriteProjectLabel(label));
    script.onFileDialog().answer(job + QStringLiteral("Locked.OPB"));
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,8"));
    label.PasswordFlag = 0;
    ASSERT_TRUE(WriteProjectLabel(label));
    script.onFileDialog().answer(job + QStringLiteral("Plain.OPB"));
    clickTask(QStringLiteral("TSK,8"));
    ASSERT_EQ(window().project().state().ProjectName, u"Plain");

    QString shownName;
    auto prompt = [&](bool cancel) {
        return [this, &shownName, cancel](QWidget& w) {
            auto& p = dynamic_cast<OPTNINPT&>(w);
            shownName = p.F_Dbase->title();
            const QRect inside = p.rect();
            // The small prompt keeps its designed size: no empty window around its controls.
            EXPECT_EQ(p.QWidget::size(), QSize(forms::twipsToPixels(4800), forms::twipsToPixels(2700)));
            for (QWidget* c : {static_cast<QWidget*>(p.F_Dbase), static_cast<QWidget*>(p.Frame3D1),
                               static_cast<QWidget*>(p.F_Accept), static_cast<QWidget*>(p.F_Cancel)})
                EXPECT_TRUE(inside.contains(c->geometry())) << c->objectName().toStdString();
            if (cancel) {
                QTest::mouseClick(p.F_Cancel, Qt::LeftButton);
            } else {
                // The prompt opens with the focus in the password box: the user types at once.
                QWidget* focus = p.focusWidget();
                ASSERT_EQ(focus, p.F_Password);
                QTest::keyClicks(focus, QStringLiteral("guess"));
                QTest::keyClick(focus, Qt::Key_Return);
                EXPECT_EQ(window().project().state().TypedPassword, u"guess");
            }
        };
    };
    script.onFileDialog().answer(job + QStringLiteral("Locked.OPB"));
    script.onModalForm(QStringLiteral("OPTNINPT"), prompt(true));
    clickTask(QStringLiteral("TSK,6"));
    EXPECT_EQ(shownName.trimmed(), u"Project: Locked");
    EXPECT_EQ(window().project().state().ProjectName, u"Plain");
    for (const ui::Shown& s : script.record()) {
        EXPECT_FALSE(s.text.contains(QLatin1String("wrong password")));
        EXPECT_NE(s.kind, ui::Shown::Kind::Beep);
    }

    script.onFileDialog().answer(job + QStringLiteral("Locked.OPB"));
    script.onModalForm(QStringLiteral("OPTNINPT"), prompt(false));
    script.onMessageBox(containing(QStringLiteral("wrong password"))).answer(Answer::OK);
    clickTask(QStringLiteral("TSK,6"));
    EXPECT_EQ(window().project().state().ProjectName, u"Plain");
}

// The command channel: a second process linked to the main program's item sees each command the program
// sends (typed as "@...$" commands here), and the program's F_INCMD boxes follow another application's item.
TEST_F(MainProgramTest, ASecondProcessSeesEachCommandTheProgramSendsOnItsItem) {
    start();  // the fixture gives each test a runtime folder of its own: the sockets are this test's
    ASSERT_TRUE(QFileInfo::exists(shr::commandChannelPath(QStringLiteral("Oxlen2000"))));

    auto waitFor = [](const std::function<bool()>& done) {
        QDeadlineTimer deadline(30000);
        while (!done() && !deadline.hasExpired()) settle(10);
        return done();
    };
    QProcess reader;
    reader.start(QStringLiteral(OXL_COMMAND_PROBE),
                 {QStringLiteral("link"), QStringLiteral("Oxlen2000|OXLCMD"), QStringLiteral("F_OUTCMD"),
                  QStringLiteral("All,MARK")});
    QByteArray output;
    auto readerShows = [&](const QByteArray& want) {
        return waitFor([&] {
                   output += reader.readAllStandardOutput();
                   return output.contains(want) || reader.state() == QProcess::NotRunning;
               }) &&
               output.contains(want);
    };
    ASSERT_TRUE(readerShows("LINKED\nVALUE ")) << output.toStdString();
    ASSERT_TRUE(waitFor([&] {
        output += reader.readAllStandardOutput();
        return output.endsWith('\n');
    }));
    const QByteArray first = output;
    window().activateWindow();
    QTest::keyClicks(&window(), QStringLiteral("@All,UP$"));
    ASSERT_TRUE(readerShows("VALUE All,UP\n")) << output.toStdString();
    QTest::keyClicks(&window(), QStringLiteral("@All,MARK$"));
    ASSERT_TRUE(readerShows("VALUE All,MARK\n")) << output.toStdString();
    EXPECT_LT(output.indexOf("VALUE All,UP\n", first.size()), output.indexOf("VALUE All,MARK\n"));
    EXPECT_TRUE(output.endsWith("VALUE All,MARK\n")) << output.toStdString();
    EXPECT_TRUE(waitFor([&] { return reader.state() == QProcess::NotRunning; }));
    EXPECT_EQ(reader.exitCode(), 0);

    // Another application of the list offers its item: New project links the boxes again.
    const int spiced = int(window().moduleHost().programList.indexOf(QStringLiteral("O2KSPCED"))) + 1;
    ASSERT_GE(spiced, 2);
    ASSERT_LT(spiced, int(window().F_INCMD.size()));
    EXPECT_FALSE(window().F_INCMD[size_t(spiced)]->isLinked());
    QProcess offerer;
    offerer.start(QStringLiteral(OXL_COMMAND_PROBE),
                  {QStringLiteral("offer"), QStringLiteral("O2KSPCED"), QStringLiteral("F_OUTCMD"),
                   QStringLiteral("All,UP"), QStringLiteral("O2KSPCED,O2KSPCED,OPEN")});
    ASSERT_TRUE(waitFor([&] { return offerer.canReadLine() || offerer.state() == QProcess::NotRunning; }));
    ASSERT_EQ(offerer.readLine(), QByteArray("OFFERED\n"));
    script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,5"));
    shr::CommandItemLink* box = window().F_INCMD[size_t(spiced)].get();
    EXPECT_TRUE(box->isLinked());
    EXPECT_TRUE(waitFor([&] { return box->value() == u"All,UP"; })) << box->value().toStdString();
    offerer.write("\n");
    EXPECT_TRUE(waitFor([&] { return box->value() == u"O2KSPCED,O2KSPCED,OPEN"; }));
    offerer.closeWriteChannel();
    EXPECT_TRUE(waitFor([&] { return offerer.state() == QProcess::NotRunning; }));
}

// Messages name the product once and say what failed and why; Auto Help shows the topic of the task
// that runs.
TEST_F(MainProgramTest, MessagesSayWhatFailedAndWhyAndAutoHelpShowsTheTasksTopic) {
    start();
    const QString job = dataFolder() + QStringLiteral("/JOB/");
    const QString nowhere = job + QStringLiteral("NoSuchFolder/Lost.OPB");
    script.onFileDialog().answer(nowhere);
    script.onMessageBox(containing(QStringLiteral("Can't save project"))).answer(Answer::OK);
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,8"));
    ASSERT_FALSE(script.record().empty());
    const ui::Shown failed = script.record().back();
    EXPECT_TRUE(failed.text.startsWith(QStringLiteral("Can't save project: ") + nowhere))
        << failed.text.toStdString();
    EXPECT_TRUE(failed.text.contains(QLatin1String("the folder does not exist")))
        << failed.text.toStdString();
    EXPECT_EQ(failed.title, u"Oxlen 2000 - Save Project");
    EXPECT_FALSE(QFile::exists(nowhere));

    script.onFileDialog().answer(job + QStringLiteral("Missing.OPB"));
    script.onMessageBox(containing(QStringLiteral("Can't load project"))).answer(Answer::OK);
    clickTask(QStringLiteral("TSK,6"));
    EXPECT_EQ(script.record().back().title, u"Oxlen 2000 - Open Project");

    // Auto Help on: each project task shows its own topic.
    clickTool(QStringLiteral("mnuAutoHelp"));
    auto& help = dynamic_cast<os::HtmlHelpService&>(session->platform().help());
    const struct {
        const char* task;
        const char* topic;
    } tasks[] = {{"TSK,6", "26737.html"}, {"TSK,8", "27003.html"}, {"TSK,7", "26870.html"}};
    for (const auto& t : tasks) {
        SCOPED_TRACE(t.task);
        script.onFileDialog().cancel();
        clickExplorerNode(QStringLiteral("OX3"));
        clickTask(QString::fromLatin1(t.task));
        ASSERT_NE(help.window(), nullptr);
        EXPECT_TRUE(help.window()->isVisible());
        EXPECT_TRUE(help.window()->source().toLocalFile().endsWith(QLatin1String(t.topic)))
            << help.window()->source().toString().toStdString();
    }
    clickTool(QStringLiteral("mnuAutoHelp"));
}

// Accept in the options without touching the icon sizes leaves the pictures and the tool bar as they were.
TEST_F(MainProgramTest, OptionsAcceptedWithoutTouchingTheIconSizesKeepTheToolBar) {
    OXLPRJMAIN& w = start();
    forms::Band* tasks = w.atbTask->band(QStringLiteral("Tasks"));
    ASSERT_NE(tasks, nullptr);
    ASSERT_NE(tasks->toolBar(), nullptr);
    auto pictureSize = [](forms::Band* band) {
        const QList<QAction*> actions = band->toolBar()->actions();
        return actions.isEmpty() || actions.front()->icon().availableSizes().isEmpty()
                   ? QSize()
                   : actions.front()->icon().availableSizes().front();
    };
    const QSize icons = pictureSize(tasks);
    ASSERT_TRUE(icons.isValid());
    const int explorerPictures = w.ImgExplist->ImageWidth(), taskPictures = w.imgTasklist->ImageWidth();
    clickExplorerNode(QStringLiteral("OX1"));
    clickTask(QStringLiteral("TSK,1"));
    OPTMAIN* options = w.context().forms().find<OPTMAIN>();
    ASSERT_NE(options, nullptr);
    script.setLenient(true);  // whatever the Accept asks is answered by its default
    QTest::mouseClick(options->cmdCmd[0], Qt::LeftButton);
    settle();
    script.setLenient(false);
    EXPECT_EQ(w.context().forms().find<OPTMAIN>(), nullptr);
    tasks = w.atbTask->band(QStringLiteral("Tasks"));
    ASSERT_NE(tasks, nullptr);
    ASSERT_NE(tasks->toolBar(), nullptr);
    EXPECT_EQ(pictureSize(tasks), icons);
    EXPECT_EQ(w.ImgExplist->ImageWidth(), explorerPictures);
    EXPECT_EQ(w.imgTasklist->ImageWidth(), taskPictures);
    QFile ini(settingsFile());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ini.readAll().contains("TASKWIDTH")) << "sizes written that the user never chose";
}

// The icon size is rounded first and the whole number checked against 8 to 99: a typed 99.6 must not
// give pictures of 100 nor 7.4 pictures of 7, while 99.4 and 7.5 give 99 and 8.
TEST_F(MainProgramTest, IconSizesStayWithinEightToNinetyNineWhateverDecimalsAreTyped) {
    OXLPRJMAIN& w = start();
    clickExplorerNode(QStringLiteral("OX1"));
    clickTask(QStringLiteral("TSK,1"));
    OPTMAIN* options = w.context().forms().find<OPTMAIN>();
    ASSERT_NE(options, nullptr);
    forms::TreeView::Node* page = options->treOpt->Nodes(QStringLiteral("Gen~3"));
    ASSERT_NE(page, nullptr);
    clickTreeNode(*options->treOpt, page);
    const QString explorerShown = options->ogrdOpt->TextMatrix(1, 1);
    const QString tasksShown = options->ogrdOpt->TextMatrix(2, 1);
    testkit::simulateEdit(*options->ogrdOpt, 1, 1, QStringLiteral("99.6"));
    testkit::simulateEdit(*options->ogrdOpt, 2, 1, QStringLiteral("7.4"));
    EXPECT_EQ(options->ogrdOpt->TextMatrix(1, 1), explorerShown);
    EXPECT_EQ(options->ogrdOpt->TextMatrix(2, 1), tasksShown);
    testkit::simulateEdit(*options->ogrdOpt, 1, 1, QStringLiteral("99.4"));
    testkit::simulateEdit(*options->ogrdOpt, 2, 1, QStringLiteral("7.5"));
    EXPECT_EQ(options->ogrdOpt->TextMatrix(1, 1), QStringLiteral("99"));
    EXPECT_EQ(options->ogrdOpt->TextMatrix(2, 1), QStringLiteral("8"));
    script.setLenient(true);  // whatever the Accept asks is answered by its default
    QTest::mouseClick(options->cmdCmd[0], Qt::LeftButton);
    settle();
    script.setLenient(false);
    EXPECT_EQ(w.ImgExplist->ImageWidth(), 99);
    EXPECT_EQ(w.imgTasklist->ImageWidth(), 8);
    shr::SettingsService svc;
    svc.SetFileName(settingsFile());
    EXPECT_EQ(svc.ReadSetting(QStringLiteral("IMAGES"), QStringLiteral("EXPWIDTH"), QString()), u"99");
    EXPECT_EQ(svc.ReadSetting(QStringLiteral("IMAGES"), QStringLiteral("TASKWIDTH"), QString()), u"8");
}

// Undo levels are checked as typed: 10.4 and 0.6 lie outside 1 to 10 and must not be kept as 10 and 1
// (nor 30.2 as 30 for the library editor); 9.6 is within and gives 10.
TEST_F(MainProgramTest, UndoLevelsTypedPastTheirRangeAreRefusedNotRounded) {
    OXLPRJMAIN& w = start();
    clickExplorerNode(QStringLiteral("OX1"));
    clickTask(QStringLiteral("TSK,1"));
    OPTMAIN* options = w.context().forms().find<OPTMAIN>();
    ASSERT_NE(options, nullptr);
    forms::TreeView::Node* page = options->treOpt->Nodes(QStringLiteral("Gen~4"));
    ASSERT_NE(page, nullptr);
    clickTreeNode(*options->treOpt, page);
    testkit::simulateEdit(*options->ogrdOpt, 2, 1, QStringLiteral("4"));
    testkit::simulateEdit(*options->ogrdOpt, 3, 1, QStringLiteral("7"));
    ASSERT_EQ(options->ogrdOpt->TextMatrix(2, 1), QStringLiteral("4"));
    for (const char* typed : {"10.4", "0.6"}) {
        testkit::simulateEdit(*options->ogrdOpt, 2, 1, QString::fromLatin1(typed));
        EXPECT_EQ(options->ogrdOpt->TextMatrix(2, 1), QStringLiteral("4")) << typed;
    }
    for (const char* typed : {"30.2", "0.6"}) {
        testkit::simulateEdit(*options->ogrdOpt, 3, 1, QString::fromLatin1(typed));
        EXPECT_EQ(options->ogrdOpt->TextMatrix(3, 1), QStringLiteral("7")) << typed;
    }
    testkit::simulateEdit(*options->ogrdOpt, 2, 1, QStringLiteral("9.6"));
    EXPECT_EQ(options->ogrdOpt->TextMatrix(2, 1), QStringLiteral("10"));
    script.setLenient(true);  // whatever the Accept asks is answered by its default
    QTest::mouseClick(options->cmdCmd[0], Qt::LeftButton);
    settle();
    script.setLenient(false);
    shr::SettingsService svc;
    svc.SetFileName(settingsFile());
    EXPECT_EQ(svc.ReadSetting(QStringLiteral("UNDO"), QStringLiteral("UNDO_REDO_LEVEL"), QString()), u"10");
    EXPECT_EQ(svc.ReadSetting(QStringLiteral("UNDO"), QStringLiteral("UNDO_REDO_LEVEL_LIBED"), QString()),
              u"7");
}

// A backup interval accepted in the options takes effect at once: with an interval of 1 the next minute's
// tick writes the backup, where the interval read at start-up (5) used to hold until a restart.
TEST_F(MainProgramTest, ABackupIntervalAcceptedInTheOptionsCountsWithoutARestart) {
    OXLPRJMAIN& w = start();
    clickExplorerNode(QStringLiteral("OX1"));
    clickTask(QStringLiteral("TSK,1"));
    OPTMAIN* options = w.context().forms().find<OPTMAIN>();
    ASSERT_NE(options, nullptr);
    forms::TreeView::Node* page = options->treOpt->Nodes(QStringLiteral("Gen~4"));
    ASSERT_NE(page, nullptr);
    clickTreeNode(*options->treOpt, page);
    if (!options->ogrdOpt->CellChecked(1, 4)) testkit::simulateCheck(*options->ogrdOpt, 4, 1);
    testkit::simulateEdit(*options->ogrdOpt, 5, 1, QStringLiteral("1"));
    ASSERT_EQ(options->ogrdOpt->TextMatrix(5, 1), QStringLiteral("1"));
    script.setLenient(true);  // whatever the Accept asks is answered by its default
    QTest::mouseClick(options->cmdCmd[0], Qt::LeftButton);
    settle();
    script.setLenient(false);
    ASSERT_EQ(w.context().forms().find<OPTMAIN>(), nullptr);
    EXPECT_TRUE(w.F_BackUp->Enabled());
    EXPECT_EQ(w.F_BackUp->Interval(), 60000);
    const QDir job(w.JobDir());
    const QStringList before = job.entryList({QStringLiteral("*.BAK")}, QDir::Files);
    emit w.F_BackUp->Tick();  // one minute, as the clock gives it
    settle();
    const QStringList after = job.entryList({QStringLiteral("*.BAK")}, QDir::Files);
    EXPECT_EQ(after.size(), before.size() + 1) << "no backup one minute after the change";
}

// In the circuit dialog a circuit typed into the circuit list and Enter make it current: the keys go to the
// list that has the focus (the combo box itself), not to the line edit inside it, where a handler installed
// only on the inner edit would never see them.
TEST_F(MainProgramTest, EnterInTheCircuitListOfTheCircuitDialogTakesTheTypedCircuit) {
    start();
    addCircuit(QStringLiteral("DRIVER"));
    clickExplorerNode(QStringLiteral("OX3"));
    QString current;
    script.onModalForm(QStringLiteral("OXLHIER"), [&](QWidget& w) {
        auto& dialog = dynamic_cast<OXLHIER&>(w);
        QApplication::setActiveWindow(&dialog);
        QComboBox* list = dialog.F_BrowseList[0];
        ASSERT_TRUE(list->isEditable());
        QTest::mouseClick(list->lineEdit(), Qt::LeftButton);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focus, QStringLiteral("DRIVER"));
        QTest::keyClick(focus, Qt::Key_Return);
        current = compat::fromAnsi(O_GetName(OM_Object(DB_HierarchyMap(), DB_CurHier())));
        QTest::mouseClick(dialog.F_Cancel, Qt::LeftButton);
    });
    clickTask(QStringLiteral("TSK,13"));
    EXPECT_EQ(current, QStringLiteral("DRIVER"));
}

// The sub-circuit and model-parameter adapters' file buttons open their file dialogs.
TEST_F(MainProgramTest, TheAdaptersFileButtonsOpenTheirDialogs) {
    start();
    const struct {
        const char* task;
        const char* window;
        const char* dialog;
        bool standIn;  // the outside library's dialog is not here: the window says so
    } adapters[] = {{"TSK,43", "SubcircuitAdapter", "SPICE library", false},
                    {"TSK,44", "ModelAdapter", "SPICE model file", true}};
    for (const auto& a : adapters) {
        SCOPED_TRACE(a.task);
        clickExplorerNode(QStringLiteral("OX2"));
        clickTask(QString::fromLatin1(a.task));
        QWidget* adapter = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QLatin1String(a.window)) adapter = w;
        ASSERT_NE(adapter, nullptr);
        EXPECT_EQ(adapter->windowTitle().contains(QLatin1String("stand-in")), a.standIn)
            << adapter->windowTitle().toStdString();
        for (QLabel* l : adapter->findChildren<QLabel*>())
            EXPECT_FALSE(l->text().contains(QLatin1String("not available yet"))) << l->text().toStdString();
        QPushButton* open = nullptr;
        for (QPushButton* b : adapter->findChildren<QPushButton*>())
            if (b->text().endsWith(QLatin1String("..."))) open = b;
        ASSERT_NE(open, nullptr);
        script.onFileDialog(containing(QString::fromLatin1(a.dialog))).cancel();
        QTest::mouseClick(open, Qt::LeftButton);
        adapter->close();
    }
}

// A task that clears the project first checks that its module can start at all.
TEST_F(MainProgramTest, AnImportWhoseModuleCannotStartLeavesTheProjectAsItWas) {
    start();
    addCircuit(QStringLiteral("KEEP"));
    com::ModuleFactory::instance().unregisterClass(QStringLiteral("O2KFNTED"));
    script.onMessageBox(containing(QStringLiteral("Vector font editor"))).answer(Answer::OK);
    clickExplorerNode(QStringLiteral("OX2"));
    clickTask(QStringLiteral("TSK,2"));
    outside::registerOutsideStandIns();
    EXPECT_TRUE(circuitNodeText(2).contains(QLatin1String("KEEP")));
    EXPECT_TRUE(window().IsProjectChanged());
}

TEST_F(MainProgramTest, APlacementOutsideTheScreenIsPulledBackAndARestartKeepsTheSize) {
    {
        QDir().mkpath(home() + QStringLiteral("/.config/oxlen2000"));
        os::UserSettings us(home() + QStringLiteral("/.config/oxlen2000/user-settings.ini"));
        const QString app = QStringLiteral("Oxlen2000"), sec = QStringLiteral("OXLPRJMAIN");
        us.SaveSetting(app, sec, QStringLiteral("Left"), QStringLiteral("400000"));
        us.SaveSetting(app, sec, QStringLiteral("Top"), QStringLiteral("0"));
        us.SaveSetting(app, sec, QStringLiteral("Width"), QStringLiteral("6000"));
        us.SaveSetting(app, sec, QStringLiteral("Height"), QStringLiteral("6000"));
    }
    OXLPRJMAIN& w = start();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(work.contains(w.frameGeometry())) << "pulled back onto the screen";
    const QSize size = w.frameGeometry().size();
    script.onMessageBox(containing(QStringLiteral("Exit"))).answer(Answer::Yes);
    ASSERT_TRUE(exitProgram());
    OXLPRJMAIN& again = start();
    EXPECT_EQ(again.frameGeometry().size(), size) << "the window grew at the restart";
}

#ifdef __GLIBC__

// What a large piece of work freed stays with the program unless it is given back (the C library gives a
// free top of the heap back by itself only above a threshold that grows with the largest block freed): a
// save and an open give it back.
TEST_F(MainProgramTest, SaveAndOpenGiveTheHeapsFreePagesBackToTheSystem) {
    start();
    // The heap keeps every free top here, as it does after a large block was freed.
    ASSERT_EQ(::mallopt(M_TRIM_THRESHOLD, 1 << 30), 1);
    const auto leaveFreeTop = [] {
        const long long before = testkit::statusKb("RssAnon");
        std::vector<void*> blocks;
        for (int i = 0; i < 6144; ++i) {
            blocks.push_back(std::malloc(4000));
            // Written, so that its page is resident (a block freed unread may never be written at all).
            static_cast<volatile char*>(blocks.back())[0] = 1;
            static_cast<volatile char*>(blocks.back())[3999] = 1;
        }
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
        return testkit::statusKb("RssAnon") - before;
    };
    const QString file = dataFolder() + QStringLiteral("/JOB/Kept.OPB");
    for (const char* task : {"TSK,7", "TSK,6"}) {
        const long long base = testkit::statusKb("RssAnon");
        const long long left = leaveFreeTop();
        ASSERT_GT(left, 12 << 10) << task << ": the freed blocks were given back by themselves";
        script.onFileDialog().answer(file);
        clickExplorerNode(QStringLiteral("OX3"));
        clickTask(QString::fromLatin1(task));
        ASSERT_TRUE(QFile::exists(file));
        EXPECT_LT(testkit::statusKb("RssAnon") - base, left / 4) << task;
    }
    EXPECT_TRUE(window().caption().contains(QLatin1String("Kept"))) << window().caption().toStdString();
    ::mallopt(M_TRIM_THRESHOLD, 128 << 10);
}
#endif

}  // namespace
}  // namespace oxl::main::testing
