// The main window over the real kernel, the shipped installation data and a temporary settings folder
// seeded as on a first start; every question is answered through the scripted interaction.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "main/host/app_state.h"
#include "main/host/module_host.h"
#include "main/project/project_model.h"
#include "main/window/OXLLABEL.h"
#include "main/window/OXLPRJMAIN.h"
#include "main/window/firststart.h"
#include "main/window/tests/main_window_fixture.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/forms/registry.h"
#include "platform/outside/standins.h"
#include "platform/outside/viewer_window.h"
#include "platform/shr/settings.h"
#include "platform/testkit/input.h"
#include "platform/testkit/planted.h"
#include "platform/testkit/testkit.h"
#include "shared/module_context.h"

namespace oxl::main {
namespace {

using ui::Answer;
using ui::containing;

// Starts the main window through load(), drives it with tool clicks, node events, timer calls and
// typed keys, and checks the trees, tool bands, settings, files and kernel state that result. An
// answer is queued on script before the call that raises its question. The kernel's current
// database outlives single calls and is shared by all steps of a test, so a test that loads the
// window repeatedly unloads it and drops ctx in between. The helpers for bands and tasks read
// through window and need load() first. The last tests check the key collector, the drop filter
// and the placement limits without a window.
class MainWindowTest : public testing::MainWindowFixture {
protected:
    // Looks the value up with a separate QSettings on the INI file instead of asking the window
    // for it. A missing key comes back as an empty string.
    QString setting(const QString& section, const QString& key) {
        QSettings s(iniFile, QSettings::IniFormat);
        return s.value(section + u'/' + key).toString();
    }
    // The null check sits in the loop condition, so an unknown band gives an empty list and shows
    // up as a failed comparison instead of a crash.
    QStringList toolNames(const QString& band) {
        QStringList out;
        forms::Band* b = window->atbTask->band(band);
        for (int i = 0; b && i < b->toolCount(); ++i) out << b->toolAt(i)->name();
        return out;
    }
    // Tree nodes are numbered from 1, unlike the tools of a band, so the loop runs up to and
    // including NodeCount().
    QStringList taskKeys() {
        QStringList out;
        for (int i = 1; i <= window->treeTasks->NodeCount(); ++i) out << window->treeTasks->NodeAt(i)->Key();
        return out;
    }
};

TEST_F(MainWindowTest, StartsWithTheShippedProfileMenusAndTaskToolbar) {
    OXLPRJMAIN& w = load();
    ASSERT_FALSE(w.isUnloaded()) << w.startupFailure().toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(KernelPath(QStringLiteral("IniFile")), iniFile);
    EXPECT_TRUE(QDir::isAbsolutePath(w.SettingsFilePath()));
    EXPECT_TRUE(w.caption().startsWith(QLatin1String("Oxlen 2000 - Untitled (Circuit: ")));
    EXPECT_FALSE(KernelString(QStringLiteral("Oxlen2000")).isEmpty()) << "state published";

    // The explorer: the root selected, the project below it.
    ASSERT_NE(w.treeExp->SelectedItem(), nullptr);
    EXPECT_EQ(w.treeExp->SelectedItem()->Key(), QStringLiteral("OX1"));
    ASSERT_NE(w.treeExp->Nodes(QStringLiteral("OX3")), nullptr);
    EXPECT_TRUE(w.treeExp->Nodes(QStringLiteral("OX3"))->Text().startsWith(QLatin1String("Project ")));
    EXPECT_TRUE(w.treeExp->Nodes(QStringLiteral("OX3"))->Text().contains(QLatin1String("Untitled")));
    // The task lists remember the node kind they were built for; later in this test that decides
    // whether an event rebuilds them.
    EXPECT_EQ(w.taskListNodeKind(), QStringLiteral("OX1"));

    // The task tree and the band "Tasks": the root group, in its order, ids from 1001.
    const QStringList root{"TSK,1",  "TSK,5",  "TSK,6",  "TSK,7",  "TSK,8", "TSK,9",
                           "TSK,10", "TSK,11", "TSK,12", "TSK,45", "TSK,49"};
    EXPECT_EQ(taskKeys(), root);
    EXPECT_EQ(w.treeTasks->NodeAt(2)->Text(), QStringLiteral("New project"));
    forms::Band* tasks = w.atbTask->band(QStringLiteral("Tasks"));
    ASSERT_NE(tasks, nullptr);
    EXPECT_EQ(toolNames(QStringLiteral("Tasks")), root);
    // Ids are handed out in list order, so the eleven root tasks take 1001 to 1011.
    EXPECT_EQ(tasks->toolAt(0)->id(), 1001);
    EXPECT_EQ(tasks->toolAt(10)->id(), 1011);
    EXPECT_EQ(tasks->toolAt(1)->toolTip(), QStringLiteral("New project"));
    EXPECT_TRUE(tasks->visible());
    EXPECT_TRUE(w.treeTasks->isVisible());

    // The menus.
    EXPECT_EQ(toolNames(QStringLiteral("MainMenu")), (QStringList{"mnuFile", "mnuView", "mnuHelp"}));
    // The four recent-file tools are part of the band even with nothing to show; they are hidden,
    // not left out.
    EXPECT_EQ(toolNames(QStringLiteral("File1")),
              (QStringList{"mnuNewdb", "mnuOpendb", "mnuSavedb", "mnuSavedbas", "mnuAscsavedb",
                           "mnuAscloaddb", "mnuRfile1", "mnuRfile2", "mnuRfile3", "mnuRfile4", "mnuExit"}));
    EXPECT_EQ(toolNames(QStringLiteral("Task1")),
              (QStringList{"mnuTaskLists", "mnuTasktools", "mnuAutoHelp"}));
    EXPECT_EQ(toolNames(QStringLiteral("Help1")), (QStringList{"mnuOxlenhelp", "mnuTutorial", "mnuAbout"}));
    EXPECT_EQ(w.atbTask->findTool(QStringLiteral("mnuExit"))->id(), 111);
    EXPECT_EQ(w.atbTask->findTool(QStringLiteral("mnuSavedbas"))->caption(),
              QStringLiteral("Save Project &As..."));
    EXPECT_TRUE(w.atbTask->findTool(QStringLiteral("mnuSavedb"))->beginGroup());
    EXPECT_TRUE(w.atbTask->findTool(QStringLiteral("mnuTaskLists"))->checked());
    EXPECT_FALSE(w.atbTask->findTool(QStringLiteral("mnuRfile1"))->visible()) << "no recent files yet";

    // Another node kind rebuilds the lists with new ids; the same kind does not rebuild.
    w.treeExp->setSelectedItem(w.treeExp->Nodes(QStringLiteral("OX3")));
    w.project().NodeEvent(QStringLiteral("OX3"));
    EXPECT_EQ(taskKeys().size(), 12);
    EXPECT_EQ(taskKeys().last(), QStringLiteral("TSK,1"));
    // Numbering goes on over a rebuild: the root tasks used up 1011, so the first task of the
    // project node gets 1012.
    EXPECT_EQ(tasks->toolAt(0)->id(), 1012);
    w.project().NodeEvent(QStringLiteral("OX3"));
    // Had the repeated event rebuilt the twelve tasks, the first id would now be 1024.
    EXPECT_EQ(tasks->toolAt(0)->id(), 1012);

    // View menu: the task tree off, and back.
    w.atbTask->clickTool(*w.atbTask->findTool(QStringLiteral("mnuTaskLists")));
    // One click has to change three things together: the switch, the tree's visibility and the
    // check mark in the menu.
    EXPECT_FALSE(w.TaskListShown);
    EXPECT_FALSE(w.treeTasks->isVisible());
    EXPECT_FALSE(w.atbTask->findTool(QStringLiteral("mnuTaskLists"))->checked());

    // Exit through the File menu: unchanged project, one confirmation; the pane switches are saved.
    script.onMessageBox(containing(QStringLiteral("Exit Oxlen 2000"))).answer(Answer::Yes);
    w.atbTask->clickTool(*w.atbTask->findTool(QStringLiteral("mnuExit")));
    EXPECT_TRUE(w.isUnloaded());
    // "0" is the task tree switched off a few steps above, so the exit stored the current state
    // and not the one from start-up.
    EXPECT_EQ(setting(QStringLiteral("IMAGES"), QStringLiteral("TASKLIST")), QStringLiteral("0"));
    EXPECT_EQ(DB_DataBase(), 0) << "the kernel's database is released";
}

TEST_F(MainWindowTest, RecentFilesInTheFileMenuAndTheProjectPopup) {
    {
        // The entries must be in the INI file before load(), which fills the File menu from them.
        // Slot 2 is stored blank, slot 4 is not stored, and slot 5 lies past the four slots the
        // menu has.
        shr::SettingsService svc;
        svc.SetFileName(iniFile);
        svc.WriteSetting(QStringLiteral("RecentFiles"), QStringLiteral("1"), QStringLiteral("/p/A.OPB"));
        svc.WriteSetting(QStringLiteral("RecentFiles"), QStringLiteral("2"), QString());
        svc.WriteSetting(QStringLiteral("RecentFiles"), QStringLiteral("3"), QStringLiteral("/p/C.OPB"));
        svc.WriteSetting(QStringLiteral("RecentFiles"), QStringLiteral("5"), QStringLiteral("/p/E.OPB"));
    }
    OXLPRJMAIN& w = load();
    ASSERT_FALSE(w.isUnloaded());
    auto tool = [&](const char* n) { return w.atbTask->findTool(QString::fromLatin1(n)); };
    EXPECT_TRUE(tool("mnuRfile1")->visible());
    EXPECT_EQ(tool("mnuRfile1")->caption(), QStringLiteral("&1. /p/A.OPB"));
    // A gap is not closed up: slot 2 is hidden, and the file in slot 3 keeps its own number in the
    // caption.
    EXPECT_FALSE(tool("mnuRfile2")->visible());
    EXPECT_TRUE(tool("mnuRfile3")->visible());
    EXPECT_EQ(tool("mnuRfile3")->caption(), QStringLiteral("&3. /p/C.OPB"));
    EXPECT_FALSE(tool("mnuRfile4")->visible());

    // The popup of the project node: its tasks, then the recent files after a separator.
    w.treeExp->setSelectedItem(w.treeExp->Nodes(QStringLiteral("OX3")));
    // The popup is built for the node selected at this moment, so the selection has to be set
    // first.
    w.buildTaskPopup();
    forms::Band* popup = w.atbTask->band(QStringLiteral("PopupTasks"));
    // Twelve tasks and one tool for each of the four recent-file slots. Empty slots are added but
    // hidden, so the count does not depend on how many files are stored.
    ASSERT_EQ(popup->toolCount(), 12 + 4);
    EXPECT_EQ(popup->toolAt(0)->caption(), QStringLiteral("New project"));
    forms::Tool* r1 = popup->tool(QStringLiteral("RecFile1"));
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(r1->id(), 401);
    // The separator is a property of the first recent-file tool, not a tool of its own, and so
    // does not add to the count.
    EXPECT_TRUE(r1->beginGroup());
    EXPECT_TRUE(r1->visible());
    EXPECT_FALSE(popup->tool(QStringLiteral("RecFile2"))->visible());
    EXPECT_EQ(popup->tool(QStringLiteral("RecFile3"))->caption(), QStringLiteral("&3. /p/C.OPB"));
    // On the root node the popup holds no recent files.
    w.treeExp->setSelectedItem(w.treeExp->Nodes(QStringLiteral("OX1")));
    w.buildTaskPopup();
    // Building again replaces the earlier contents; the eleven tasks of the root are all that is
    // left in the same band.
    EXPECT_EQ(popup->tool(QStringLiteral("RecFile1")), nullptr);
    EXPECT_EQ(popup->toolCount(), 11);
}

// Each answer to the questions of a close with a changed project, and what stays of the program.
TEST_F(MainWindowTest, ShutDownWithAChangedProjectFollowsEachAnswer) {
    struct Case {
        const char* name;
        Answer save;
        int fileDialog;  // 0 not asked, 1 answers a file, 2 cancelled
        bool closes;
        bool saved;
    };
    // Cancelling the file dialog after Yes stops the close just as Cancel does, because the
    // changes are still unsaved at that point. Answering No closes without writing a file.
    const Case cases[] = {
        {"cancel", Answer::Cancel, 0, false, false},
        {"no", Answer::No, 0, true, false},
        {"yes, file chosen", Answer::Yes, 1, true, true},
        {"yes, file dialog cancelled", Answer::Yes, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OXLPRJMAIN& w = load();
        ASSERT_FALSE(w.isUnloaded());
        w.SetProjectChanged(true);
        const QString file = QDir(platform.data).filePath(QStringLiteral("JOB/Saved.OPB"));
        // The settings folder is shared by all four cases, so the file saved by the third would
        // otherwise make the fourth look as if it had saved too.
        QFile::remove(file);
        script.onMessageBox(containing(QStringLiteral("Save before Exit?"))).answer(c.save);
        if (c.fileDialog == 1) script.onFileDialog().answer(file);
        if (c.fileDialog == 2) script.onFileDialog().cancel();
        // The questions are asked inside unload(), and its result says whether the window really
        // went.
        const bool closed = ctx->forms().unload(w);
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(QFile::exists(file), c.saved);
        const auto& rec = platform.script().record();
        ASSERT_FALSE(rec.empty());
        // After Yes the last thing shown is the file dialog; after Cancel or No it is the question
        // itself, so either is accepted here.
        EXPECT_TRUE(rec.back().kind == ui::Shown::Kind::FileDialog ||
                    rec.back().text.contains(QLatin1String("Project: <Untitled> has changed.")));
        if (c.saved) {
            EXPECT_EQ(setting(QStringLiteral("RecentFiles"), QStringLiteral("1")), file);
        }
        // A refused close leaves the window in use. It must be asked again and be answered No, or
        // the next case would start over a window that is still loaded.
        if (!closed) {
            EXPECT_TRUE(w.titleText().isEmpty());
            script.onMessageBox(containing(QStringLiteral("Save before Exit?"))).answer(Answer::No);
            EXPECT_TRUE(ctx->forms().unload(w));
        }
        // The pointer is cleared before the context that holds the form goes away. No event loop
        // runs here to carry out Qt's deferred deletions, so they are sent by hand before the next
        // load().
        window = nullptr;
        ctx.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(MainWindowTest, ABusyModuleStillLeavesTheSaveQuestion) {
    OXLPRJMAIN& w = load();
    ASSERT_FALSE(w.isUnloaded());
    // Two kernel entries are enough to make a module look loaded and busy; no module is started.
    // The first field of the string is the name that appears in the message.
    SetModuleLoaded(QStringLiteral("O2KSPCED"), true);
    SetKernelString(QStringLiteral("O2KSPCED"), QStringLiteral("SPICE editor, 0, 0,-1, 0"));
    w.SetProjectChanged(true);
    // No to "Exit Anyway": nothing else is asked, the program stays.
    script.onMessageBox(containing(QStringLiteral("Finish current operation for: SPICE editor")))
        .answer(Answer::OK);
    // The busy message comes first and has just an OK; it is this second question that decides
    // whether the close goes on.
    script.onMessageBox(containing(QStringLiteral("Exit Anyway"))).answer(Answer::No);
    EXPECT_FALSE(ctx->forms().unload(w));
    // Yes: the changed project is still asked about.
    script.onMessageBox(containing(QStringLiteral("Finish current operation for: SPICE editor")))
        .answer(Answer::OK);
    script.onMessageBox(containing(QStringLiteral("Exit Anyway"))).answer(Answer::Yes);
    // Overriding the busy module does not override the changed project: the close still stops here
    // on Cancel.
    script.onMessageBox(containing(QStringLiteral("Save before Exit?"))).answer(Answer::Cancel);
    EXPECT_FALSE(ctx->forms().unload(w));
    // With the busy entry emptied and the module marked as not loaded, the last close asks about
    // saving and nothing else.
    SetKernelString(QStringLiteral("O2KSPCED"), QString());
    SetModuleLoaded(QStringLiteral("O2KSPCED"), false);
    script.onMessageBox(containing(QStringLiteral("Save before Exit?"))).answer(Answer::No);
    EXPECT_TRUE(ctx->forms().unload(w));
}

TEST_F(MainWindowTest, BackupTicksWriteTheUntitledProjectIntoTheJobFolder) {
    OXLPRJMAIN& w = load();
    ASSERT_FALSE(w.isUnloaded());
    // The timer is switched off in the test, so the minutes are played by calling its handler. Its
    // interval is 60000 ms, one minute, and the backup's interval is counted in minutes: five
    // calls make one backup.
    EXPECT_FALSE(w.F_BackUp->Enabled());
    EXPECT_EQ(w.F_BackUp->Interval(), 60000);
    EXPECT_EQ(w.backup().interval(), 5);
    const QString bak = QDir(platform.data).filePath(QStringLiteral("JOB/Untitled.BAK"));
    // Four calls bring the count to 4, one short of the interval, so no file may exist yet.
    for (int i = 0; i < 4; ++i) w.F_BackUp_Timer();
    EXPECT_FALSE(QFile::exists(bak));
    w.F_BackUp_Timer();
    EXPECT_TRUE(QFile::exists(bak));
    // Loading the file through the kernel shows that it holds a whole project; that it exists
    // would not prove this.
    EXPECT_NE(DB_LoadDataBase(QFile::encodeName(bak).constData()), 0) << "the backup is a readable project";
    // Writing a backup must not mark the project as changed, or a later exit would ask about
    // saving for no reason.
    EXPECT_FALSE(w.IsProjectChanged());
}

TEST_F(MainWindowTest, ABackupOverAPlantedNameSaysWhyAndLeavesItAsItWas) {
    OXLPRJMAIN& w = load();
    ASSERT_FALSE(w.isUnloaded());
    const QString bak = QDir(platform.data).filePath(QStringLiteral("JOB/Untitled.BAK"));
    const QString scratch = QDir(platform.data).filePath(QStringLiteral("scratch"));
    // The folder lies beside JOB and not in it, so what the targets keep there does not turn up in
    // the listing of the backup's folder.
    ASSERT_TRUE(QDir().mkpath(scratch));
    for (const testkit::PlantedTarget& t : testkit::PlantedTargets(scratch)) {
        SCOPED_TRACE(t.label);
        if (!t.plant(bak)) continue;
        const testkit::FileIdentity before = testkit::IdentityOf(bak);
        // The record is emptied for each target, so that the count of one message below covers
        // this target alone.
        script.clearRecord();
        script.onMessageBox(containing(QStringLiteral("Can't save project"))).answer(Answer::OK);
        // Five calls make one attempt for each target, because the failed attempt before it has
        // put the count back to 0.
        for (int i = 0; i < 5; ++i) w.F_BackUp_Timer();
        ASSERT_EQ(script.record().size(), 1u);
        EXPECT_EQ(script.record().back().text,
                  QStringLiteral("Can't save project %1 (the name is %2)").arg(bak, QLatin1String(t.kind)));
        EXPECT_EQ(testkit::IdentityOf(bak), before);
        // JOB may hold other files, so the listing is narrowed to names containing the backup's; a
        // temporary file named after it would be caught too.
        EXPECT_EQ(QDir(QFileInfo(bak).path())
                      .entryList(QDir::Hidden | QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                      .filter(QStringLiteral("Untitled.BAK")),
                  QStringList{QStringLiteral("Untitled.BAK")})
            << "no temporary file left";
        // The name has to be free again before the next target can be planted there.
        testkit::RemovePlanted(bak);
    }
    EXPECT_EQ(testkit::PrivateFileBytes(scratch), QByteArray("precious data"));
    // Earlier refusals do not switch the backup off: with the name free, the next full interval
    // writes an ordinary file.
    for (int i = 0; i < 5; ++i) w.F_BackUp_Timer();
    EXPECT_TRUE(QFileInfo(bak).isFile());
}

TEST_F(MainWindowTest, ABackupWithTheSimulatorLoadedSavesItsWork) {
    OXLPRJMAIN& w = load();
    ASSERT_FALSE(w.isUnloaded());
    // The simulator counts as loaded while this string is "1"; it is set before the ticks so that
    // the backup includes its data.
    ASSERT_TRUE(E_SetString("MW_O2KSIM", "1"));
    // The simulator's state belongs to the process, so it is closed and opened again to start from
    // the current project and not from what was left before.
    mm::MM_Exit();
    mm::MM_Init();
    mm::SimOption option;
    mm::MM_SimOption_GetValue(option);
    // The value is set through the simulator alone and nothing is saved by hand, so it can reach
    // the file just by the backup collecting the simulator's work first.
    option.ambientTemp = 42;
    mm::MM_SimOption_SetValue(option);
    const QString bak = QDir(platform.data).filePath(QStringLiteral("JOB/Untitled.BAK"));
    for (int i = 0; i < 5; ++i) w.F_BackUp_Timer();
    ASSERT_TRUE(QFile::exists(bak));
    // The flag and the simulator's memory are both given up before the file is loaded; otherwise
    // the 42 read back could be the old value still in memory.
    E_SetString("MW_O2KSIM", "0");
    mm::MM_Exit();
    ASSERT_NE(DB_LoadDataBase(QFile::encodeName(bak).constData()), 0);
    // Opened after the database is loaded, so that the options come from the backup.
    mm::MM_Init();
    mm::MM_SimOption_GetValue(option);
    EXPECT_EQ(option.ambientTemp, 42);
    mm::MM_Exit();
}

TEST_F(MainWindowTest, ViewPageAndLayoutShowTheSelectedNodeInTheViewerStandIns) {
    OXLPRJMAIN& w = load();
    ASSERT_FALSE(w.isUnloaded()) << w.startupFailure().toStdString();
    // Kept for comparison: the viewer must be given this circuit, and showing a page must not make
    // another one current.
    const int32_t circuit = DB_CurHier();
    ASSERT_NE(w.treeExp->Nodes(QStringLiteral("OX6_1_1")), nullptr);
    w.treeExp->setSelectedItem(w.treeExp->Nodes(QStringLiteral("OX6_1_1")));
    // The node event follows the selection, so that both the tree and the project agree on the
    // node before the view command uses it.
    w.project().NodeEvent(QStringLiteral("OX6_1_1"));
    w.Act_ViewPage();
    auto* pageViewer = dynamic_cast<outside::ViewerModuleStandIn*>(
        w.moduleHost().moduleOf(QStringLiteral("O2KSCHVIEWER")).get());
    ASSERT_NE(pageViewer, nullptr) << "the schematic viewer was started";
    EXPECT_EQ(pageViewer->shown().circuitName, QStringLiteral("MAINHIER"));
    EXPECT_EQ(pageViewer->shown().pageName, QStringLiteral("MAINPAGE"));
    EXPECT_EQ(pageViewer->shown().circuitId, circuit);
    // The kernel hands out the page's number, so the test asks for a valid one and not for a fixed
    // value.
    EXPECT_GT(pageViewer->shown().pageId, 0);
    EXPECT_EQ(DB_CurHier(), circuit) << "the current circuit is kept";

    // The root is no layout node: the layout viewer still starts and is given id 0 and no name.
    w.treeExp->setSelectedItem(w.treeExp->Nodes(QStringLiteral("OX1")));
    w.project().NodeEvent(QStringLiteral("OX1"));
    w.Act_Viewlayout();
    auto* layoutViewer = dynamic_cast<outside::ViewerModuleStandIn*>(
        w.moduleHost().moduleOf(QStringLiteral("O2KLAYVIEWER")).get());
    ASSERT_NE(layoutViewer, nullptr);
    // Tells a viewer that was sent an empty request from one that was sent none; the id 0 alone
    // could not.
    EXPECT_TRUE(layoutViewer->showsSomething());
    EXPECT_EQ(layoutViewer->shown().circuitId, 0);
    EXPECT_TRUE(layoutViewer->shown().circuitName.isEmpty());
}

TEST_F(MainWindowTest, AMalformedProfileStopsTheStartUpNamingFileAndLine) {
    QTemporaryDir prog;
    ASSERT_TRUE(QDir().mkpath(prog.filePath(QStringLiteral("COUNTRY/English"))));
    QFile f(prog.filePath(QStringLiteral("COUNTRY/English/TASKEXP.MEN")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("EXP,OX1,Root,0,0,1,,1,True,True\nTG,G,1,1\nTSK,1,One,0,,1,Maybe,True\nEND\n");
    f.close();
    // Switched over after the file is complete and before load(), which looks for the profile in
    // the program folder.
    setProgramFolder(prog.path());
    script.onMessageBox(containing(QStringLiteral("TASKEXP.MEN, line 3"))).answer(Answer::OK);
    OXLPRJMAIN& w = load();
    // load() returns a window even when the start-up fails; it has then unloaded itself but can
    // still be asked for the reason.
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_TRUE(w.startupFailure().contains(QLatin1String("Error Loading Explorer Profile")));
    EXPECT_EQ(DB_DataBase(), 0) << "the empty project made before is released";
}

// A refresh reads the language again; a profile it then cannot read is told, and the program goes on with
// its open project. Once the profile can be read again the next refresh rebuilds everything.
TEST_F(MainWindowTest, ARefreshThatCannotReadTheProfileTellsItAndTheProgramGoesOn) {
    OXLPRJMAIN& w = load();
    ASSERT_FALSE(w.isUnloaded());
    const int32_t database = DB_DataBase();
    shr::SettingsService& svc = ctx->settings();
    // The number of languages is remembered, so that the second half of the test can restore the
    // setting it changes next.
    const QString number =
        svc.ReadSetting(QStringLiteral("COUNTRY"), QStringLiteral("Number"), QStringLiteral("1"));
    // A second language is announced, pointed at a folder without a profile and made the default.
    // All three entries are needed for the refresh to pick it.
    svc.WriteSetting(QStringLiteral("COUNTRY"), QStringLiteral("Number"), QStringLiteral("2"));
    svc.WriteSetting(QStringLiteral("COUNTRY"), QStringLiteral("2"), QStringLiteral("Nowhere,Nowhere,65535"));
    svc.WriteSetting(QStringLiteral("COUNTRY"), QStringLiteral("Default"), QStringLiteral("2"));
    script.onMessageBox(containing(QStringLiteral("Error Loading Explorer Profile"))).answer(Answer::OK);
    w.MainWindowExeCmd(QStringLiteral("Oxlen2000,UP"));
    // An answer still waiting would mean that the error was never shown.
    EXPECT_TRUE(script.pending().isEmpty());
    EXPECT_FALSE(w.isUnloaded()) << "a refresh never ends the program";
    EXPECT_EQ(DB_DataBase(), database);
    // The new language path is in force although its profile could not be read, while the explorer
    // goes on with the records of the old one.
    EXPECT_TRUE(w.store().LanguagePath.endsWith(QLatin1String("Nowhere"), Qt::CaseInsensitive))
        << w.store().LanguagePath.toStdString();
    EXPECT_NE(w.treeExp->Nodes(QStringLiteral("OX3")), nullptr) << "the explorer stays as it was";

    // The second entry may stay in the file: with the count restored and the default back at 1,
    // the refresh no longer uses it.
    svc.WriteSetting(QStringLiteral("COUNTRY"), QStringLiteral("Number"), number);
    svc.WriteSetting(QStringLiteral("COUNTRY"), QStringLiteral("Default"), QStringLiteral("1"));
    w.MainWindowExeCmd(QStringLiteral("Oxlen2000,UP"));
    EXPECT_FALSE(w.isUnloaded());
    // The rebuild is complete when the root is selected again and its task list is filled.
    EXPECT_EQ(w.treeExp->SelectedItem()->Key(), QStringLiteral("OX1"));
    EXPECT_FALSE(taskKeys().isEmpty());
}

// The explorer's rebuild takes the open project's layers into the settings copy, names and flags both ways,
// and leaves the project's own as they are, from each caller: a module's refresh ("UP") and an open. A copy
// that still held the layer switched on (the settings file's) turned the project's switched-off layer on.
TEST_F(MainWindowTest, TheExplorerRebuildTakesTheProjectsLayersAndKeepsASwitchedOffLayerOff) {
    OXLPRJMAIN& w = load();
    ASSERT_FALSE(w.isUnloaded());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LAYERS.OPB"));
    // The kernel numbers layers from 1 and the settings copy counts from 0, so layer 3 here is
    // Layers[2] further down.
    auto layerName = [](int i) { return QString::fromLatin1(O_GetName(OA_Object(DB_LayerArray(), i))); };
    // The switches are bits in two 16-bit words, with layer i at bit (i - 1) % 16 of word (i - 1)
    // / 16. Layer 3 is bit 2 of the first word, mask 4; layer 17 would be bit 0 of the second.
    auto layerOn = [](int i) {
        uint16_t flags[2] = {};
        E_MemCopy(flags, E_SysTable(11), 4);
        return (flags[(i - 1) / 16] & (1u << ((i - 1) % 16))) != 0;
    };
    // Both words are read, one bit is cleared and both are written back, so the other layers keep
    // their state. The cast brings the inverted mask, which is computed as an int, back to 16
    // bits.
    auto switchOff = [](int i) {
        uint16_t flags[2] = {};
        E_MemCopy(flags, E_SysTable(11), 4);
        flags[(i - 1) / 16] &= uint16_t(~(1u << ((i - 1) % 16)));
        E_MemCopy(E_SysTable(11), flags, 4);
    };
    // The project on file: layer 3 named "INNER3" and switched off.
    ASSERT_NE(O_Rename(OA_Object(DB_LayerArray(), 3), "INNER3"), 0);
    switchOff(3);
    script.onFileDialog().answer(path);
    // The name and the switched-off state must be in the file, because the second caller reads the
    // project back from it.
    w.Act_SaveProjAs();
    ASSERT_EQ(w.project().state().ProjectPath, path);

    const struct {
        const char* caller;
        std::function<void()> run;
    } callers[] = {
        {"refresh", [&] { w.MainWindowExeCmd(QStringLiteral("Oxlen2000,UP")); }},
        {"open", [&] { w.OpenProjectByName(path); }},
    };
    for (const auto& c : callers) {
        SCOPED_TRACE(c.caller);
        // Without unsaved changes the open has nothing to ask, and a change flag found set at the
        // end must come from the rebuild.
        w.project().SetProjectChanged(0);
        ASSERT_EQ(layerName(3), QStringLiteral("INNER3"));
        // Both callers start from the same state, whatever the one before left in the kernel's
        // table.
        switchOff(3);
        // The settings copy holds another name, and the layer switched on.
        w.store().Layers[2].Name = QStringLiteral("STALE");
        w.store().Layers[2].Enabled = 1;
        c.run();
        EXPECT_TRUE(script.pending().isEmpty());
        // "STALE" is replaced by the project's name, which shows the direction of the copy: from
        // the project into the settings, before the settings are used.
        EXPECT_EQ(w.store().Layers[2].Name, QStringLiteral("INNER3")) << "read before the walk";
        EXPECT_EQ(layerName(3), QStringLiteral("INNER3"));
        EXPECT_EQ(w.store().Layers[2].Enabled, 0) << "the copy follows the project";
        EXPECT_FALSE(layerOn(3)) << "the project's switched-off layer came back on";
        // Taking over the layers is no edit, so the project must still count as unchanged.
        EXPECT_FALSE(w.IsProjectChanged());
        EXPECT_NE(w.treeExp->Nodes(QStringLiteral("OX4_1")), nullptr);
    }
}

// The splash face shows the shipped start-up picture once it is painted.
TEST_F(MainWindowTest, TheSplashFaceShowsTheShippedPictureWhenPainted) {
    OXLPRJMAIN& w = load();
    ASSERT_FALSE(w.isUnloaded()) << w.startupFailure().toStdString();
    // A second form on the same context; it is unloaded at the end of the test, before the main
    // window is.
    OXLLABEL& splash = ctx->forms().loadNew<OXLLABEL>(*ctx, w.store(), w.GetServerPath());
    splash.showSplashFace();
    splash.show();
    // grab() makes the label draw itself into a picture, so this tests the painting and not merely
    // that a picture was assigned.
    const QImage painted = splash.F_Splash->grab().toImage();
    const QImage shipped(QDir(w.GetServerPath()).filePath(QStringLiteral("pictures/OXLLABEL.png")));
    ASSERT_FALSE(shipped.isNull());
    // Both sides are converted to one format, since images of different formats compare unequal
    // even with the same colours.
    EXPECT_EQ(splash.F_Splash->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
              shipped.convertToFormat(QImage::Format_RGB32));
    // The label is painted with the picture, not its grey background.
    EXPECT_NE(painted.pixelColor(painted.width() / 2, painted.height() / 2), QColor(192, 192, 192));
    splash.hide();
    ctx->forms().unload(splash);
}

TEST_F(MainWindowTest, ASecondInstanceLeavesSilently) {
    // Set before load(), because the start-up itself decides on it.
    platform.anotherInstance = true;
    // The raw bytes are kept, so that rewriting the same settings in another order would also be
    // noticed at the end.
    const QByteArray before = [&] {
        QFile f(iniFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    OXLPRJMAIN& w = load();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_TRUE(w.SecondInstance);
    // Silently means that neither a message nor a question was shown.
    EXPECT_TRUE(platform.script().record().empty());
    QFile f(iniFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// Keys typed on the main window: "@", a command in any letters and "$" run that command with every letter
// kept, so a dropped path through a folder named in Cyrillic opens that project and not a namesake.
TEST_F(MainWindowTest, TheKeyboardChannelKeepsEveryTypedLetter) {
    OXLPRJMAIN& w = load();
    ASSERT_FALSE(w.isUnloaded());
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Проект")));
    const QString plain = home.filePath(QStringLiteral("DEMO.OPB"));
    // Both files are called DEMO.OPB; the folder is the sole difference in their paths, so a path
    // that lost its Cyrillic letters could not lead to this one.
    const QString inner = home.filePath(QStringLiteral("Проект/DEMO.OPB"));
    script.onFileDialog().answer(plain);
    w.Act_SaveProjAs();
    ASSERT_EQ(w.project().state().ProjectPath, plain);
    // Created after the first save and before the second, so the circuit INNER exists just in the
    // file of the inner folder and tells the two projects apart.
    ASSERT_GT(DB_CreateHierarchy(0, "INNER"), 0);
    script.onFileDialog().answer(inner);
    w.Act_SaveProjAs();
    ASSERT_EQ(w.project().state().ProjectPath, inner);
    w.OpenProjectByName(plain);
    ASSERT_EQ(w.project().state().ProjectPath, plain);
    // Makes sure that INNER is gone again; finding it later then proves that the typed command
    // opened the other file.
    ASSERT_LE(OM_FindName(DB_HierarchyMap(), "INNER"), 0);

    // The keys go to the explorer tree, so this also checks that the window receives commands
    // typed while one of its controls has the focus.
    testkit::typeInto(w.treeExp, QStringLiteral("@Oxlen2000,DROPFILE,") + inner + u'$');
    EXPECT_EQ(QApplication::focusWidget(), w.treeExp.data());
    EXPECT_EQ(w.project().state().ProjectPath, inner);
    EXPECT_GT(OM_FindName(DB_HierarchyMap(), "INNER"), 0) << "the project of the typed folder";

    // Letters without an 8-bit byte, typed as a keyboard layout sends them, in the command buffer.
    KeyboardCommandEntry e;
    QString got;
    // A key press can deliver more than one QChar: the last symbol before "$" is a surrogate pair
    // and has to be kept whole. typed() returns true at the "$" and hands over the text without
    // its two marks.
    for (const QString& key : {QStringLiteral("@"), QStringLiteral("Ж"), QStringLiteral("é"),
                               QStringLiteral("回"), QStringLiteral("🔑"), QStringLiteral("$")})
        if (e.typed(key, got)) break;
    EXPECT_EQ(got, QStringLiteral("Жé回🔑"));
}

TEST(KeyboardCommandEntry, CollectsBetweenAtAndDollar) {
    struct Case {
        const char* typed;
        QStringList commands;
    };
    // Text without an "@" is ignored, and a second "@" starts over, so "@one@two$" gives just
    // "two". "@$" is a command with no text, not nothing. A backspace is kept as a letter and
    // erases nothing. After "$" collecting ends, so the "x$" that follows adds no command.
    const Case cases[] = {
        {"@Oxlen2000,UP$", {"Oxlen2000,UP"}},
        {"abc$", {}},
        {"@one@two$", {"two"}},
        {"@$", {""}},
        {"@a\bb$x$", {"a\bb"}},
    };
    for (const Case& c : cases) {
        KeyboardCommandEntry e;
        QStringList got;
        for (const char* p = c.typed; *p; ++p) {
            QString cmd;
            // key() reports true on the character that completes a command; until then the entry
            // object carries the letters collected so far.
            if (e.key(*p, cmd)) got << cmd;
        }
        EXPECT_EQ(got, c.commands) << c.typed;
    }
}

TEST(DroppedProjectFile, OnlyOneReadableProjectFileIsOpened) {
    QTemporaryDir d;
    const QString opb = d.filePath(QStringLiteral("a.opb"));
    const QString txt = d.filePath(QStringLiteral("a.txt"));
    for (const QString& p : {opb, txt}) {
        // The files are created empty, so accepting one depends on its ending and on its being
        // readable, not on its contents.
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(DroppedProjectFile({opb}), QFileInfo(opb).absoluteFilePath());
    EXPECT_EQ(DroppedProjectFile({txt}), QString());
    // Two files are refused even when they are the same one; the list must have a single entry.
    EXPECT_EQ(DroppedProjectFile({opb, opb}), QString());
    EXPECT_EQ(DroppedProjectFile({d.filePath(QStringLiteral("missing.OPB"))}), QString());
    EXPECT_EQ(DroppedProjectFile({d.path()}), QString()) << "a folder is no project";
}

TEST(ClampPlacement, StoredValuesAreKeptOnTheWorkArea) {
    // A work area of 15000 by 11000 starting at 0,0. cur is the width that takes the place of a
    // stored one that cannot be used.
    const double wl = 0, wt = 0, ww = 15000, wh = 11000, cur = 4500;
    struct Case {
        bool stored;
        Placement in, out;
    };
    // A size of 0 or one larger than the work area is replaced: width 20000 becomes 4500 and
    // height 12000 becomes 11000. The position is then brought inside: left -5 becomes 0, and in
    // the last row left 400000 becomes 15000 - 6000 = 9000 and top 9000 becomes 11000 - 8000 =
    // 3000.
    const Case cases[] = {
        {false, {}, {0, 0, 4500, 11000}},
        {true, {100, 200, 6000, 8000}, {100, 200, 6000, 8000}},
        {true, {-5, 11000, 0, 0}, {0, 0, 4500, 11000}},
        {true, {10, -1, 20000, 12000}, {10, 0, 4500, 11000}},
        // Stored for a larger screen: pulled back so that the whole window is on the work area.
        {true, {400000, 9000, 6000, 8000}, {9000, 3000, 6000, 8000}},
    };
    for (const Case& c : cases) {
        const Placement p = ClampPlacement(c.stored, c.in, wl, wt, ww, wh, cur);
        EXPECT_EQ(p.left, c.out.left);
        EXPECT_EQ(p.top, c.out.top);
        EXPECT_EQ(p.width, c.out.width);
        EXPECT_EQ(p.height, c.out.height);
    }
}

}  // namespace
}  // namespace oxl::main
