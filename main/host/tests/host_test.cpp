// Starting and releasing modules, routing commands both ways, the main program's interpreter and the
// drop records between modules.
#include <QCoreApplication>

#include "main/host/tests/host_fixture.h"
#include "platform/outside/waveform_viewer.h"

namespace oxl::main::test {
namespace {

using outside::EditorStandIn;
using outside::LibraryEditorStandIn;
using outside::LibraryExplorerStandIn;
using outside::OutsideModule;

// Renders a journal as "name|command" lines, so that one comparison checks both the name a command
// was sent under and its text. A broadcast has an empty name and reads "|All,UP"; a directed
// command reads "O2KSCHED|O2KSCHED,UP".
QStringList commandsOf(const OutsideModule& m) {
    QStringList out;
    for (const auto& e : m.core().journal()) out << e.aname + QLatin1Char('|') + e.command;
    return out;
}

// ---- module host --------------------------------------------------------------------------------------

TEST_F(HostTest, StartsAModuleByKeyOnceAndShowsItAgainOnTheNextRequest) {
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("o2ksched"), 0));
    auto* sched = module<EditorStandIn>(QStringLiteral("O2KSCHED"));
    ASSERT_NE(sched, nullptr);
    // A running module is recorded in three places: the collection entry "mw_" plus key, the
    // kernel string "MW_" plus key holding "1", and the state slot under the bare key. The busy
    // check goes by the flag and SendIfLoaded by the slot, so all three have to agree.
    EXPECT_EQ(host->collection().keys(), QStringList{QStringLiteral("mw_O2KSCHED")});
    EXPECT_EQ(kernelString(QStringLiteral("MW_O2KSCHED")), QStringLiteral("1"));
    EXPECT_FALSE(kernelString(QStringLiteral("O2KSCHED")).isEmpty());
    EXPECT_EQ(sched->severPath(), platform.programFolder());
    // Busy and disabled while the module starts, idle and enabled afterwards.
    EXPECT_EQ(actions->log, (QStringList{QStringLiteral("disable"), QStringLiteral("enable")}));
    // The state form is the caption and four numbers, parted by commas. A number that is not
    // negative keeps a blank where the minus would stand, so 0 reads ", 0" and -1 reads ",-1";
    // comparisons with a slot have to include that blank.
    EXPECT_EQ(kernelString(QStringLiteral("Oxlen2000")), QStringLiteral("Oxlen 2000 - Untitled, 0, 0, 0, 0"));

    // Window state 1 has to minimise the window of the object that already exists instead of
    // creating a second one.
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KSCHED"), 1));
    EXPECT_EQ(module<EditorStandIn>(QStringLiteral("O2KSCHED")), sched);
    EXPECT_EQ(host->collection().count(), 1);
    EXPECT_TRUE(sched->core().window()->isMinimized());
}

TEST_F(HostTest, KeysOutsideTheTableStartNothingAndLeaveTheMainWindowEnabled) {
    // A leading blank makes a key unknown, although its letter case does not matter. The log is
    // emptied for each key so that the disable and enable pair is shown to come from that one
    // failed start.
    for (const char* key : {" O2KSCHED", "O2KLSTGN", "NOSUCHKEY"}) {
        actions->log.clear();
        EXPECT_FALSE(host->InitializeApp(QString::fromLatin1(key), 0)) << key;
        EXPECT_EQ(actions->log, (QStringList{QStringLiteral("disable"), QStringLiteral("enable")})) << key;
    }
    EXPECT_EQ(host->collection().count(), 0);
    EXPECT_TRUE(actions->enabled);
}

TEST_F(HostTest, AModuleOfTheSuiteThatIsNotBuiltYetSaysSoAndLoadsNothing) {
    script.onMessageBox(containing(QStringLiteral("SPICE editor: this module is not yet available")))
        .answer(ui::Answer::OK);
    EXPECT_FALSE(host->InitializeApp(QStringLiteral("O2KSPCED"), 0));
    EXPECT_EQ(host->collection().count(), 0);
    // The flag stays empty here, as opposed to "0", which a module leaves behind once it was
    // loaded and released.
    EXPECT_TRUE(kernelString(QStringLiteral("MW_O2KSPCED")).isEmpty());
    EXPECT_TRUE(actions->enabled);
    EXPECT_EQ(platform.script().record().back().title, QStringLiteral("Oxlen 2000"));
}

TEST_F(HostTest, TheLibraryEditorGetsItsModeFromTheCommandAndTheTextViewerItsFile) {
    struct Case {
        const char* cmd;
        int mode;
    };
    // The command is trimmed and compared without regard to case: " newpad " gives 2, "part" gives
    // 5, and the unknown "x" gives 0. The editor is not released between rounds, so from the
    // second round on the mode has to reach a running editor, and "x" has to reset the 1 left by
    // "NEWPART".
    for (const Case& c :
         {Case{" newpad ", 2}, Case{"PAD", 6}, Case{"part", 5}, Case{"NEWPART", 1}, Case{"x", 0}}) {
        ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KLIBED"), 0, QString::fromLatin1(c.cmd)));
        EXPECT_EQ(module<LibraryEditorStandIn>(QStringLiteral("O2KLIBED"))->editorMode(), c.mode) << c.cmd;
    }
    // The fake has to be registered before the start for InitializeApp to create it. It logs a
    // load as state and argument, so "2|/tmp/a,b.txt" shows that the path arrives whole, comma
    // included.
    registerFake(QStringLiteral("O2KSPCVR"), QStringLiteral("clsOxlspcvr"));
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KSPCVR"), 2, QStringLiteral("/tmp/a,b.txt")));
    EXPECT_EQ(fake(QStringLiteral("O2KSPCVR"))->loads, QStringList{QStringLiteral("2|/tmp/a,b.txt")});
}

TEST_F(HostTest, TheFieldEditorsLoadedFlagIsTheOneTheBusyCheckReads) {
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KFLDED"), 0));
    // The field editor's collection key does not contain its program key, while its flag and slot
    // do go by O2KFLDED. A lookup that built "mw_" plus the program key would miss it.
    EXPECT_EQ(host->collection().keys(), QStringList{QStringLiteral("mw_CMPEDITOR")});
    EXPECT_TRUE(IsModuleLoaded(QStringLiteral("O2KFLDED")));
    // The field editor reports itself busy: the check sees it and keeps its slot.
    SetKernelString(QStringLiteral("O2KFLDED"), QStringLiteral("Field editor, 0, 0,-1, 0"));
    // The flag is read as well as written. It goes in as 1 here and no message box is scripted,
    // whereas the next test passes 0 and expects the message.
    int flag = 1;
    QString name;
    host->CheckModulesBusy(flag, name);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(name, QStringLiteral("Field editor"));
    EXPECT_FALSE(kernelString(QStringLiteral("O2KFLDED")).isEmpty());

    host->ShutDownApp(QStringLiteral("O2KFLDED"));
    EXPECT_EQ(kernelString(QStringLiteral("MW_O2KFLDED")), QStringLiteral("0"));
    EXPECT_EQ(host->collection().count(), 0);
}

TEST_F(HostTest, TheBusyCheckNamesTheFirstBusyApplicationAndClearsStaleSlots) {
    // Starting the layout editor first makes the load order the reverse of the program list order,
    // so the name reported below cannot come from the load order.
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KLAYED"), 0));
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KSCHED"), 0));
    // A caption may hold "," and "%": the state form keeps it one field.
    AppState sched;
    sched.caption = QStringLiteral("Schematic, page 2 (100%)");
    sched.working = -1;
    SetKernelString(QStringLiteral("O2KSCHED"), StateText(sched));
    SetKernelString(QStringLiteral("O2KLAYED"), QStringLiteral("Layout, 0, 0, 0, 1"));
    // A slot left behind by a module that is not loaded counts for nothing and is emptied.
    SetKernelString(QStringLiteral("O2KSIM"), QStringLiteral("Simulator, 0, 0,-1, 0"));

    // Only the start of the caption is matched here; the full text, with its comma and percent
    // sign, is checked through the returned name.
    script.onMessageBox(containing(QStringLiteral("Finish current operation for: Schematic")))
        .answer(ui::Answer::OK);
    int flag = 0;
    QString name;
    host->CheckModulesBusy(flag, name);  // program list order: O2KSCHED before O2KLAYED
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(name, sched.caption);
    // The -1 in this slot would count as busy if the module's flag were set, as it did for the
    // field editor above.
    EXPECT_EQ(kernelString(QStringLiteral("O2KSIM")), QString());

    SetKernelString(QStringLiteral("O2KSCHED"), QStringLiteral("Schematic, 0, 0, 0, 0"));
    SetKernelString(QStringLiteral("O2KLAYED"), QStringLiteral("Layout, 0, 0, 0, 0"));
    // The flag still holds the 1 of the previous call, so it is reset by hand; idle slots then
    // have to leave it at 0. The name is emptied by the call itself.
    flag = 0;
    host->CheckModulesBusy(flag, name);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(name, QString());
}

TEST_F(HostTest, StartTaskBringsARunningModuleForwardOrStartsIt) {
    host->AP_ExeCmd(QStringLiteral("Oxlen2000,ST,O2KPRNMG"));  // its slot is empty: started
    auto* prnmg = module<OutsideModule>(QStringLiteral("O2KPRNMG"));
    ASSERT_NE(prnmg, nullptr);
    EXPECT_TRUE(platform.activations.isEmpty());
    EXPECT_TRUE(actions->log.contains(QStringLiteral("links")));

    prnmg->core().window()->showMinimized();
    host->AP_ExeCmd(QStringLiteral("Oxlen2000,ST,O2KPRNMG"));  // running: activated by its caption
    EXPECT_EQ(platform.activations, QStringList{prnmg->core().caption()});
    EXPECT_FALSE(prnmg->core().window()->isMinimized());

    // A slot naming a caption that no window has: shown again through the host.
    prnmg->core().window()->showMinimized();
    // The platform is asked for the stale caption first. When no window answers to it, the host
    // falls back to showing the module it already holds, and the count of 1 shows that no second
    // copy was started.
    SetKernelString(QStringLiteral("O2KPRNMG"), QStringLiteral("Old caption, 1, 0, 0, 0"));
    host->ActivateOrStartTask(QStringLiteral("O2KPRNMG"));
    EXPECT_EQ(platform.activations.last(), QStringLiteral("Old caption"));
    EXPECT_FALSE(prnmg->core().window()->isMinimized());
    EXPECT_EQ(host->collection().count(), 1);
}

// ---- routing -----------------------------------------------------------------------------------------

TEST_F(HostTest, ShutdownFromAModuleReleasesItAndClearsItsFlag) {
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KPRNMG"), 0));
    // A weak pointer, because a shared one would itself keep the module alive and the check for
    // expiry at the end could not hold.
    std::weak_ptr<com::ModuleClass> prnmg = host->moduleOf(QStringLiteral("O2KPRNMG"));
    // The user closes the stand-in's window: it raises "SHUTDOWN".
    module<OutsideModule>(QStringLiteral("O2KPRNMG"))->core().window()->close();
    EXPECT_EQ(host->moduleOf(QStringLiteral("O2KPRNMG")), nullptr);
    EXPECT_EQ(host->collection().count(), 0);
    EXPECT_EQ(kernelString(QStringLiteral("MW_O2KPRNMG")), QStringLiteral("0"));
    // No event loop runs in the test, so deferred deletions are delivered by hand. The shutdown is
    // raised while the window is still closing, so the module leaves the collection first and its
    // object is destroyed later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(prnmg.expired());
}

TEST_F(HostTest, ShellStartsTheNamedModuleWithItsWindowStateAndArgument) {
    registerFake(QStringLiteral("O2KSPCVR"), QStringLiteral("clsOxlspcvr"));
    registerFake(QStringLiteral("O2KSIM"), QStringLiteral("clsOxlsim"));
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KSIM"), 0));
    // The simulator's AP_Shell: the file name in double quotes may hold a comma.
    emit fake(QStringLiteral("O2KSIM"))
        ->NotifyServer(QStringLiteral("O2KSPCVR"), QStringLiteral("shell,2,\"/job/out,1.txt\""));
    ASSERT_NE(fake(QStringLiteral("O2KSPCVR")), nullptr);
    EXPECT_EQ(fake(QStringLiteral("O2KSPCVR"))->loads, QStringList{QStringLiteral("2|/job/out,1.txt")});
    // "SHELL" alone: state 0, no argument.
    host->ProcessCmd(QStringLiteral("O2KSPCVR"), QStringLiteral("SHELL"));
    EXPECT_EQ(fake(QStringLiteral("O2KSPCVR"))->loads.last(), QStringLiteral("0|"));
}

TEST_F(HostTest, ACommandForAnotherModuleIsForwardedToItAndOnlyItActs) {
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KSCHED"), 0));
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KLAYED"), 0));
    auto* layed = module<EditorStandIn>(QStringLiteral("O2KLAYED"));
    auto* sched = module<EditorStandIn>(QStringLiteral("O2KSCHED"));
    // The layout editor's AP_SendCmd("O2KSCHED", "O2KSCHED,UP").
    emit layed->NotifyServer(QStringLiteral("O2KSCHED"), QStringLiteral("O2KSCHED,UP"));
    // Both modules journal the command, because forwarding hands it to the running modules and
    // each compares the target with its own key. The name before the bar is the target, not the
    // sender.
    EXPECT_EQ(commandsOf(*sched), QStringList{QStringLiteral("O2KSCHED|O2KSCHED,UP")});
    EXPECT_EQ(sched->shownCircuit(), QStringLiteral("MAINHIER"));
    EXPECT_EQ(layed->shownCircuit(), QString());  // received, not addressed to it
    EXPECT_EQ(commandsOf(*layed), QStringList{QStringLiteral("O2KSCHED|O2KSCHED,UP")});
}

TEST_F(HostTest, CommandsForAllAreCarriedOutByTheMainProgramAndDeliveredToEveryModule) {
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KSCHED"), 0));
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KPRNMG"), 0));
    auto* sched = module<EditorStandIn>(QStringLiteral("O2KSCHED"));
    actions->log.clear();
    emit sched->NotifyServer(QStringLiteral("O2KSCHED"), QStringLiteral("All,UP"));
    EXPECT_EQ(actions->log, (QStringList{QStringLiteral("name:Untitled"), QStringLiteral("SetProjectCaption"),
                                         QStringLiteral("FormUpdate")}));
    // The sender receives its own broadcast too, under an empty name because the command is
    // addressed to no single module.
    EXPECT_EQ(commandsOf(*sched), QStringList{QStringLiteral("|All,UP")});
    EXPECT_EQ(commandsOf(*module<OutsideModule>(QStringLiteral("O2KPRNMG"))),
              QStringList{QStringLiteral("|All,UP")});
    EXPECT_EQ(host->F_OUTCMD, QStringLiteral("All,UP"));
}

TEST_F(HostTest, TheMainProgramsNameInAnySpellingNeverComesBackToIt) {
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KSCHED"), 0));
    auto* sched = module<EditorStandIn>(QStringLiteral("O2KSCHED"));
    // This is a precondition: SendIfLoaded drops a command whose target slot is empty, so without
    // a filled slot that call would pass without reaching the comparison of the name.
    ASSERT_FALSE(kernelString(QStringLiteral("Oxlen2000")).isEmpty());  // its own slot is set
    actions->log.clear();
    // Without a stop these would go AP_ExeCmd -> SendIfLoaded -> RouteCommand -> AP_ExeCmd for ever.
    emit sched->NotifyServer(QStringLiteral("O2KSCHED"), QStringLiteral("OXLEN2000,UP"));
    host->RouteCommand(QStringLiteral(" oxlen2000 "), QStringLiteral("oxlen2000,UP"));
    host->AP_ExeCmd(QStringLiteral("OxLen2000,UP"));
    host->SendIfLoaded(QStringLiteral("OXLEN2000"), QStringLiteral("OXLEN2000,UP"));
    EXPECT_TRUE(actions->log.isEmpty());  // not acted upon either: the name is compared exactly
    EXPECT_TRUE(commandsOf(*sched).isEmpty());
}

TEST_F(HostTest, TheInterpreterActsOnItsTargetsAndVerbsExactly) {
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KSCHED"), 0));
    auto* sched = module<EditorStandIn>(QStringLiteral("O2KSCHED"));
    struct Case {
        const char* command;
        QStringList actions;
        QStringList delivered;
    };
    // Targets and verbs are case-sensitive, so "UP" acts and "up" does not. Of the two broadcasts
    // that act here, "All,LZ" is also passed on to the modules and "All,OP" is not. DROPFILE takes
    // the whole text after its own comma, so "/job/a,b.opb" stays one path, and without a path it
    // does nothing.
    const std::vector<Case> cases = {
        {"Oxlen2000,UP", {"name:Untitled", "SetProjectCaption", "FormUpdate"}, {}},
        {"All,OP", {"FormUpdate"}, {}},
        {"ALL,UP", {}, {}},  // a module key "ALL" that does not run
        {"Oxlen2000,up", {}, {}},
        {"All,LZ", {"language:/lang/DE"}, {"|All,LZ"}},
        {"Oxlen2000,DROPFILE", {}, {}},
        {"Oxlen2000,DROPFILE,/job/a.opb", {"open:/job/a.opb"}, {}},
        {"Oxlen2000,DROPFILE,/job/a,b.opb", {"open:/job/a,b.opb"}, {}},
        {"O2KSCHED,UP", {}, {"O2KSCHED|O2KSCHED,UP"}},
        {"", {}, {}},
    };
    // The "LZ" verb carries no folder of its own; it is taken from this kernel string, which
    // therefore has to be set before the loop.
    SetKernelString(QStringLiteral("LANGUAGEPATH"), QStringLiteral("/lang/DE"));
    for (const Case& c : cases) {
        actions->log.clear();
        sched->core();
        // The journal is not cleared between cases, so only the entries from this position on
        // belong to the current one.
        const auto before = commandsOf(*sched).size();
        host->AP_ExeCmd(QString::fromLatin1(c.command));
        EXPECT_EQ(actions->log, c.actions) << c.command;
        EXPECT_EQ(commandsOf(*sched).mid(before), c.delivered) << c.command;
    }
}

TEST_F(HostTest, TheWaveformViewersBusyFlagIsTakenOnceAndAnswered) {
    registerFake(QStringLiteral("O2KDIAGR"), QStringLiteral("clsOxldiagr"));
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KDIAGR"), 0));
    FakeModule* viewer = fake(QStringLiteral("O2KDIAGR"));
    // The first claim finds the flag free and is answered with 1, the second finds it taken and
    // gets 0. The query after them reports 1 because the first claim still stands.
    host->AP_ExeCmd(QStringLiteral("Oxlen2000,DIAGR_BUSY,1"));
    host->AP_ExeCmd(QStringLiteral("Oxlen2000,DIAGR_BUSY,1"));  // already taken
    host->AP_ExeCmd(QStringLiteral("Oxlen2000,DIAGR_CHK_BUSY"));
    // The permission to shut down is the reverse of the flag: 0 while the viewer is busy, 1 after
    // "DIAGR_BUSY,0" has freed it.
    host->ProcessCmd(QStringLiteral("O2KDIAGR"), QStringLiteral("CAN_SHUTDOWN"));
    host->AP_ExeCmd(QStringLiteral("Oxlen2000,DIAGR_BUSY,0"));  // no answer
    host->ProcessCmd(QStringLiteral("O2KDIAGR"), QStringLiteral("can_shutdown"));
    EXPECT_EQ(viewer->received, (QStringList{QStringLiteral("O2KDIAGR|O2KDIAGR,DIAGR_BUSY,1"),
                                             QStringLiteral("O2KDIAGR|O2KDIAGR,DIAGR_BUSY,0"),
                                             QStringLiteral("O2KDIAGR|O2KDIAGR,DIAGR_CHK_BUSY,1"),
                                             QStringLiteral("O2KDIAGR|O2KDIAGR,CAN_SHUTDOWN,0"),
                                             QStringLiteral("O2KDIAGR|O2KDIAGR,CAN_SHUTDOWN,1")}));
    EXPECT_FALSE(IsDiagramBusy());
}

TEST_F(HostTest, ACommandToAModuleWithoutStateSlotIsDropped) {
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KSCHED"), 0));
    // A marker value: if it is still there after the call, nothing was sent out.
    host->F_OUTCMD = QStringLiteral("before");
    host->SendIfLoaded(QStringLiteral("O2KLAYED"), QStringLiteral("O2KLAYED,UP"));
    EXPECT_EQ(host->F_OUTCMD, QStringLiteral("before"));
    EXPECT_TRUE(commandsOf(*module<OutsideModule>(QStringLiteral("O2KSCHED"))).isEmpty());
    host->SendIfLoaded(QStringLiteral("O2KSCHED"), QStringLiteral("O2KSCHED,UP"));
    // The record of a directed command is target, comma, command. As the command starts with its
    // target too, the key appears twice; a broadcast is recorded as plain "All,UP".
    EXPECT_EQ(host->F_OUTCMD, QStringLiteral("O2KSCHED,O2KSCHED,UP"));
}

TEST_F(HostTest, ModulesThatCloseWhileACommandIsDeliveredDoNotDisturbTheOthers) {
    registerFake(QStringLiteral("O2KSPCED"), QStringLiteral("clsOxlspced"));
    // The start order matters: commands are delivered in the order of the collection, so the fake
    // has to come first in order to close a module that is still waiting for its turn.
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KSPCED"), 0));
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KSCHED"), 0));
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KLAYED"), 0));
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KPRNMG"), 0));
    // The first module, on "UP", closes itself and the schematic editor, which comes after it.
    FakeModule* spiced = fake(QStringLiteral("O2KSPCED"));
    spiced->onCommand = [&](const QString& c) {
        if (c != u"All,UP") return;
        spiced->onCommand = nullptr;
        // ShutDown and close run while NotifyAll is still going through the modules, so the
        // collection loses the current entry and a later one during the walk. The loop may neither
        // skip the two that remain nor call the one already released.
        module<OutsideModule>(QStringLiteral("O2KSCHED"))->ShutDown();
        spiced->close();
    };
    auto* sched = module<OutsideModule>(QStringLiteral("O2KSCHED"));
    // Keeps the schematic editor alive after the host has released it, as its journal is read
    // through the plain pointer further down.
    auto schedHold = host->moduleOf(QStringLiteral("O2KSCHED"));
    host->NotifyAll(QStringLiteral("UP"));
    EXPECT_EQ(host->collection().keys(),
              (QStringList{QStringLiteral("mw_O2KLAYED"), QStringLiteral("mw_O2KPRNMG")}));
    EXPECT_TRUE(commandsOf(*sched).isEmpty());  // released before its turn
    for (const char* key : {"O2KLAYED", "O2KPRNMG"})
        EXPECT_EQ(commandsOf(*module<OutsideModule>(QString::fromLatin1(key))),
                  QStringList{QStringLiteral("|All,UP")})
            << key;

    // "EX" to all: every stand-in closes inside the loop, each gets it once and raises "SHUTDOWN" once.
    std::vector<std::shared_ptr<com::ModuleClass>> held;
    // Shared pointers taken before the close, so that the journals and counters can still be read
    // once the host has let the modules go.
    for (const auto& e : host->collection().snapshot()) held.push_back(e.module);
    host->CloseAllModules();
    EXPECT_EQ(host->collection().count(), 0);
    for (const auto& m : held) {
        auto* o = dynamic_cast<OutsideModule*>(m.get());
        EXPECT_EQ(o->core().shutdownCount(), 1) << o->moduleKey().toStdString();
        EXPECT_EQ(kernelString(LoadedFlagName(o->moduleKey())), QStringLiteral("0"));
        // Closed by its own "<key>,EX"; released, it gets no "All,EX" afterwards.
        const QStringList own = {QStringLiteral("|") + o->moduleKey() + QStringLiteral(",EX"),
                                 o->moduleKey() + QLatin1Char('|') + o->moduleKey() + QStringLiteral(",EX"),
                                 QStringLiteral("|All,EX")};
        // Counts the exit command in any of its three forms: under an empty name, under the
        // module's own name, or as a broadcast. A total of one means that it did not arrive a
        // second time by another route.
        int exits = 0;
        for (const QString& c : commandsOf(*o)) exits += own.contains(c) ? 1 : 0;
        EXPECT_EQ(exits, 1) << o->moduleKey().toStdString();
    }
    ASSERT_FALSE(platform.helpRecord().calls.empty());
    EXPECT_EQ(platform.helpRecord().calls.back().what, QStringLiteral("quit"));
    // The broadcast still goes out at the end, although the modules have already been released by
    // their own exit commands.
    EXPECT_EQ(host->F_OUTCMD, QStringLiteral("All,EX"));
}

// ---- drag and drop -----------------------------------------------------------------------------------

TEST_F(HostTest, DropRecordsGoFromTheExplorerToTheEditorThatAsksForThem) {
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KEXPLR"), 0));
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KSCHED"), 0));
    auto* explorer = module<LibraryExplorerStandIn>(QStringLiteral("O2KEXPLR"));
    auto* sched = module<EditorStandIn>(QStringLiteral("O2KSCHED"));

    // Before any upload the target gets an empty array.
    host->AP_ExeCmd(QStringLiteral("Oxlen2000,DROP,O2KSCHED"));
    EXPECT_TRUE(sched->core().dropRecords().empty());

    const std::vector<com::BwrSearchResult> first = {{1, QStringLiteral("R1"), QStringLiteral("/lib/A.PART")},
                                                     {6, QStringLiteral("C1"), QString()}};
    const std::vector<com::BwrSearchResult> second = {
        {2, QStringLiteral("U7"), QStringLiteral("/lib/B.PART")}};
    emit explorer->LoadDropData(first);
    emit explorer->LoadDropData(second);
    // An upload replaces the records held by the host and does not add to them: after two uploads
    // only "U7" is left.
    EXPECT_EQ(host->keptDropData(), second);

    // The editor asks for the records, then shows them.
    emit sched->NotifyServer(QStringLiteral("O2KSCHED"), QStringLiteral("Oxlen2000,DROP,o2ksched"));
    // "DROP" has to come first: it puts the records into the editor, and "SENDTO" then makes the
    // editor use what it already holds.
    sched->NotifyMe(QStringLiteral("O2KSCHED"), QStringLiteral("O2KSCHED,SENDTO"));
    EXPECT_EQ(sched->sentRecords(), second);

    // Keys that take no drop records, and a target that does not run.
    emit explorer->LoadDropData(first);
    for (const char* key : {"O2KSIM", "O2KLAYPS", "O2KLAYED"}) host->PassDropData(QString::fromLatin1(key));
    // Records move only on request. The host holds "R1" and "C1" again, while the editor keeps
    // "U7" because none of the keys above names it.
    EXPECT_EQ(sched->core().dropRecords(), second);
    EXPECT_EQ(host->keptDropData(), first);
}

TEST_F(HostTest, ATargetWithoutDropDataReportsTheFailure) {
    // This key may receive drop records, so the transfer is tried and fails at the module itself,
    // with a message. No message is scripted for the keys that take none in the test above.
    registerFake(QStringLiteral("O2KLIBED"), QStringLiteral("clsOxllibed"));
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KLIBED"), 0));
    host->UploadDropData({{1, QStringLiteral("R1"), QString()}});
    script.onMessageBox(titled(QStringLiteral("Oxlen 2000"))).answer(ui::Answer::OK);
    host->AP_ExeCmd(QStringLiteral("Oxlen2000,DROP,O2KLIBED"));
    // A failed transfer does not use up the records; the host still holds the one that was
    // uploaded.
    EXPECT_EQ(host->keptDropData().size(), 1u);
}

TEST_F(HostTest, TheExplorersNewPartStartsThePartEditorAndIsPassedOn) {
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KEXPLR"), 0));
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KSCHED"), 0));
    module<LibraryExplorerStandIn>(QStringLiteral("O2KEXPLR"))->newPart();
    auto* editor = module<LibraryEditorStandIn>(QStringLiteral("O2KLIBED"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->editorMode(), 1);
    EXPECT_TRUE(actions->log.contains(QStringLiteral("wait:Part Editor")));
    // Passed on to every module under the explorer's name; nobody acts on it.
    EXPECT_EQ(commandsOf(*module<OutsideModule>(QStringLiteral("O2KSCHED"))),
              QStringList{QStringLiteral("O2KEXPLR|NEWPART")});
}

TEST(UnpackUnderscoreTest, SplitsAtUnderscoresWithNumbers) {
    testkit::FakePlatform platform;
    RecordingActions actions(platform.interaction());
    ModuleHost host(platform, actions);
    // Entry 0 of the numbers is the count of parts, and the parts follow from index 1. "ED6_12_3"
    // gives 3, then 0 for "ED6", which is not a number, then 12 and 3. A comma is the decimal
    // mark, so "1,5" is 1.5. A trailing underscore adds an empty part, and an empty text still
    // counts as one part.
    struct Case {
        const char* text;
        QStringList texts;
        std::vector<float> numbers;
    };
    for (const Case& c :
         {Case{"ED6_12_3", {"ED6", "12", "3"}, {3, 0, 12, 3}}, Case{"A_", {"A", ""}, {2, 0, 0}},
          Case{"", {""}, {1, 0}}, Case{"1,5_x", {"1,5", "x"}, {2, 1.5f, 0}}}) {
        const ValueList v = host.UnpackUnderscore(QString::fromLatin1(c.text));
        // Entry 0 of the texts is skipped, so that texts and numbers share the same index from 1
        // on.
        EXPECT_EQ(v.ListText.mid(1), c.texts) << c.text;
        EXPECT_EQ(v.ListValue, c.numbers) << c.text;
    }
}

}  // namespace
}  // namespace oxl::main::test
