// The task dispatcher, the launchers, the conversion manager and the main program's services.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "main/host/main_services.h"
#include "main/host/tests/host_fixture.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/inifile.h"
#include "platform/shr/settings.h"

namespace oxl::main::test {
namespace {

using outside::OutsideModule;

TEST_F(HostTest, TasksRunTheirActionAndAlwaysGiveTheMainWindowBack) {
    struct Case {
        const char* id;
        QStringList between;  // what the action did between disabling and enabling the main window
    };
    // The first three ids lead to no action, and the prefix of the fourth shows that letter case
    // does not matter. "TSK,35" runs a launcher: its inner disable and enable pair comes from
    // InitializeApp, so the main window is already enabled when the task itself enables it again.
    const std::vector<Case> cases = {
        {"TSK,34", {}},
        {"", {}},
        {"mnuFileOpen", {}},
        {"tsk,5", {"Act_NewProj"}},
        {"TSK,35", {"wait:PCB Layout", "CalcHierDetails", "disable", "enable", "caption"}},
    };
    for (const Case& c : cases) {
        actions->log.clear();
        host->ActivateApps(QString::fromLatin1(c.id));
        // The frame around the action is the same whether or not the id is known: disable first,
        // then enable, the caption, and an empty status text that removes a "wait:" line left by a
        // launcher.
        QStringList expected = {QStringLiteral("disable")};
        expected << c.between
                 << QStringList{QStringLiteral("enable"), QStringLiteral("caption"),
                                QStringLiteral("status:")};
        EXPECT_EQ(actions->log, expected) << c.id;
        EXPECT_TRUE(actions->enabled);
    }
    EXPECT_NE(host->moduleOf(QStringLiteral("O2KLAYED")), nullptr);
}

TEST_F(HostTest, EditingAPageStartsTheSchematicEditorOnlyWhenThePageCanBeMadeCurrent) {
    // This fake runs under a page editor's key and serves as a listener: what it receives shows
    // whether an update was sent.
    registerFake(QStringLiteral("O2KSPCED"), QStringLiteral("clsOxlspced"));
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KSPCED"), 0));
    FakeModule* spiced = fake(QStringLiteral("O2KSPCED"));
    const int32_t first = DB_CurPage();
    const int32_t second = DB_CreatePage(0, "PAGE2");
    ASSERT_NE(second, 0);

    // The page has to be made current before the editor starts. With 0 that step fails, so no
    // editor may appear, yet the main window still has to be given back.
    actions->selectedPage = 0;  // nothing selected: the page cannot be made current
    host->ActivateApps(QStringLiteral("TSK,29"));
    EXPECT_EQ(host->moduleOf(QStringLiteral("O2KSCHED")), nullptr);
    EXPECT_TRUE(actions->enabled);

    actions->selectedPage = first;  // the current page: nothing is sent
    host->ActivateApps(QStringLiteral("tsk,29"));
    EXPECT_NE(host->moduleOf(QStringLiteral("O2KSCHED")), nullptr);
    EXPECT_TRUE(spiced->received.isEmpty());

    actions->selectedPage = second;  // another page of the same circuit: the page editors update
    host->ActivateApps(QStringLiteral("TSK,29"));
    EXPECT_EQ(DB_CurPage(), second);
    // Each running page editor's update, which every module receives and only its own acts on.
    EXPECT_EQ(spiced->received,
              (QStringList{QStringLiteral("O2KSPCED|O2KSPCED,UP"), QStringLiteral("O2KSCHED|O2KSCHED,UP")}));
    // The update has to follow the change of the current page; sent before it, the editor would
    // still show the old one.
    EXPECT_EQ(
        dynamic_cast<outside::EditorStandIn*>(host->moduleOf(QStringLiteral("O2KSCHED")).get())->shownPage(),
        QStringLiteral("PAGE2"));
}

TEST_F(HostTest, AFailingStepStopsItsTaskWithTheReason) {
    // The hook logs before it throws, which proves that the action had begun. The text of the
    // exception becomes the message for the user, and the closing steps of the task still run.
    actions->onNewProject = [this] {
        actions->log << QStringLiteral("step 1");
        throw ActionFailed(QStringLiteral("The project file cannot be written"));
    };
    script.onMessageBox(containing(QStringLiteral("The project file cannot be written")))
        .answer(ui::Answer::OK);
    host->ActivateApps(QStringLiteral("TSK,5"));
    EXPECT_EQ(actions->log,
              (QStringList{QStringLiteral("disable"), QStringLiteral("Act_NewProj"), QStringLiteral("step 1"),
                           QStringLiteral("enable"), QStringLiteral("caption"), QStringLiteral("status:")}));
    // The fourth field of the main program's slot has to be back at 0 after the failure, since a
    // -1 there is what made the field editor count as busy. Splitting at commas works because this
    // caption holds none.
    EXPECT_EQ(kernelString(QStringLiteral("Oxlen2000")).split(QLatin1Char(',')).value(3),
              QStringLiteral(" 0"));
}

TEST_F(HostTest, ActionsThatAreNotWrittenYetSayThatTheyAreNotAvailable) {
    // Uses HostActions itself in place of the recording actions, so the answers come from its
    // default behaviour. Task 13 is refused by the action, while task 37 gets as far as the module
    // start and is refused there.
    HostActions plain(platform.interaction());
    ModuleHost bare(platform, plain);
    script.onMessageBox(containing(QStringLiteral("Add circuit: not yet available"))).answer(ui::Answer::OK);
    bare.ActivateApps(QStringLiteral("TSK,13"));
    script.onMessageBox(containing(QStringLiteral("Thermal analyser: this module is not yet available")))
        .answer(ui::Answer::OK);
    bare.ActivateApps(QStringLiteral("TSK,37"));
}

TEST_F(HostTest, LaunchersStartNothingWhileAnotherApplicationIsBusy) {
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KPRNMG"), 0));
    // A -1 in the third field counts as busy as well, not only one in the fourth.
    SetKernelString(QStringLiteral("O2KPRNMG"), QStringLiteral("Print manager, 0,-1, 0, 0"));
    actions->log.clear();
    // Two launchers are called, and each has to bring up the message once.
    script.onMessageBox(containing(QStringLiteral("Finish current operation for: Print manager")))
        .answer(ui::Answer::OK)
        .times(2);
    host->Act_SCHED();
    host->Act_LIBED(QStringLiteral("pad"));
    EXPECT_EQ(host->moduleOf(QStringLiteral("O2KSCHED")), nullptr);
    EXPECT_EQ(host->moduleOf(QStringLiteral("O2KLIBED")), nullptr);
    // Act_SCHED writes its wait text before the busy check and Act_LIBED only after it, so two
    // refused starts leave a single line.
    EXPECT_EQ(actions->log,
              QStringList{QStringLiteral("wait:Schematic Editor")});  // stays in the status line

    SetKernelString(QStringLiteral("O2KPRNMG"), QStringLiteral("Print manager, 0, 0, 0, 0"));
    actions->log.clear();
    host->Act_LIBED(QStringLiteral("pad"));
    EXPECT_EQ(actions->log.first(), QStringLiteral("wait:Padstack Editor"));
    EXPECT_EQ(dynamic_cast<outside::LibraryEditorStandIn*>(host->moduleOf(QStringLiteral("O2KLIBED")).get())
                  ->editorMode(),
              6);
}

TEST_F(HostTest, TheConversionManagerIsStartedWithItsArgumentsAndItsFlagFollowsTheProcess) {
    struct Start {
        QString program;
        QStringList args;
        std::function<void()> onExit;
    };
    std::vector<Start> starts;
    // Replaces the real start and keeps the exit callback, so that the test decides when the
    // program ends.
    host->startProgram = [&](const QString& p, const QStringList& a, std::function<void()> onExit) {
        starts.push_back({p, a, std::move(onExit)});
        return true;
    };
    int32_t help = -1;
    // Puts the automatic help value where Act_AutoHelp stores it, four bytes at offset 2044 of
    // kernel table 12. The launcher passes it on as the second argument, hence the "-1" below, so
    // it has to be in place before the task runs.
    E_MemCopy(E_SysTable(12) + 2044, &help, 4);
    actions->log.clear();
    host->ActivateApps(QStringLiteral("TSK,4"));
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, platform.programFolder() + QStringLiteral("/O2KCONVT"));
    ASSERT_EQ(starts[0].args.size(), 2);
    EXPECT_EQ(starts[0].args[1], QStringLiteral("-1"));
    EXPECT_TRUE(actions->log.contains(QStringLiteral("wait:Conversion Manager")));
    EXPECT_TRUE(actions->log.contains(QStringLiteral("links")));
    EXPECT_TRUE(IsModuleLoaded(QStringLiteral("O2KCONVT")));
    // The callback is what resets the flag; until it runs, the conversion manager counts as
    // loaded.
    starts[0].onExit();
    EXPECT_EQ(kernelString(QStringLiteral("MW_O2KCONVT")), QStringLiteral("0"));

    // A failed start may not leave the flag set, because no exit callback would follow to clear
    // it.
    host->startProgram = [](const QString&, const QStringList&, std::function<void()>) { return false; };
    script.onMessageBox(containing(QStringLiteral("Can't start: O2KCONVT"))).answer(ui::Answer::OK);
    host->Ap_ConvtActivate(QStringLiteral("O2KCONVT"));
    EXPECT_FALSE(IsModuleLoaded(QStringLiteral("O2KCONVT")));
}

TEST_F(HostTest, ChildProgramsGetTheirArgumentsVerbatimWithoutAShell) {
    // A stand-in program that writes its arguments, one a line, beside itself.
    platform.program = platform.root() + QStringLiteral("/prog");
    ASSERT_TRUE(QDir().mkpath(platform.program));
    const QString out = platform.program + QStringLiteral("/args.txt");
    // This local file hides the fixture's message script of the same name for the rest of the
    // test. The program it holds prints each argument on a line of its own, so a path with blanks
    // has to come out as one line.
    QFile script(platform.program + QStringLiteral("/O2KCONVT"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out.toUtf8() + "'\n"));
    script.close();
    // Without the execute permission the file could not be started as a program.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);

    shr::SettingsService settings;
    // A shell would split this path at the blank and the semicolon and expand the parts in "$( )"
    // and backquotes. Passed on directly, it has to arrive as one argument with the same
    // characters.
    const QString odd = platform.root() + QStringLiteral("/a b;touch pwned $(id) `x`/OXLEN2K.INI");
    settings.SetFileName(odd);
    ModuleHost withSettings(platform, *actions, &settings);
    withSettings.Ap_ConvtActivate(QStringLiteral("O2KCONVT"));
    EXPECT_TRUE(IsModuleLoaded(QStringLiteral("O2KCONVT")));
    // The end of a child process is noticed only while events are handled, so this keeps the event
    // loop turning until the flag falls, for at most 10 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(kernelString(QStringLiteral("MW_O2KCONVT")), QStringLiteral("0"), 10000);
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(result.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], settings.GetFileName());
    EXPECT_FALSE(QFile::exists(platform.program + QStringLiteral("/pwned")));
}

// ---- main-program services -----------------------------------------------------------------------------

class ServicesTest : public HostTest {
protected:
    // The base set-up has to run first, as the platform and the actions are used below. The host
    // is then replaced by one that knows the settings, whose file name is set before anything is
    // read or written.
    void SetUp() override {
        HostTest::SetUp();
        ini = platform.root() + QStringLiteral("/OXLEN2K.INI");
        settings.SetFileName(ini);
        host = std::make_unique<ModuleHost>(platform, *actions, &settings);
    }
    void write(const QString& section, const QString& key, const QString& value) {
        settings.WriteSetting(section, key, value);
    }
    QString ini;
    shr::SettingsService settings;
};

TEST_F(ServicesTest, TheApplicationListsAreReadAndPublished) {
    write(QStringLiteral("OxlenAps"), QStringLiteral("1"), QStringLiteral("Oxlen2000"));
    write(QStringLiteral("OxlenAps"), QStringLiteral("2"), QStringLiteral("O2KSPCED"));
    // A missing number in this list is passed over, so entry 4 is still read. The user list below
    // differs: it ends at its first gap, and its entry 6 is lost.
    write(QStringLiteral("OxlenAps"), QStringLiteral("4"), QStringLiteral("O2KSIM"));  // 3 is missing
    MainServices& s = host->services();
    s.ReadApplicationList();
    EXPECT_EQ(kernelString(QStringLiteral("AllAps")), QStringLiteral("Oxlen2000,O2KSPCED,O2KSIM"));

    write(QStringLiteral("UserAps"), QStringLiteral("1"), QStringLiteral("Editor,/usr/bin/editor"));
    // A user entry needs exactly two fields, name and command. This one and "A,B,C" are left out
    // without ending the list, while the quotes in entry 4 keep the comma of its command from
    // counting as a separator.
    write(QStringLiteral("UserAps"), QStringLiteral("2"), QStringLiteral("OneField"));
    write(QStringLiteral("UserAps"), QStringLiteral("3"), QStringLiteral("A,B,C"));
    write(QStringLiteral("UserAps"), QStringLiteral("4"), QStringLiteral("Calc,\"/opt/calc --mode a,b\""));
    write(QStringLiteral("UserAps"), QStringLiteral("6"), QStringLiteral("After,gap"));  // after "none" of 5
    // Reading again builds the lists anew, so the three programs of the first call do not appear
    // twice.
    s.ReadApplicationList();
    EXPECT_EQ(s.userNames, QStringLiteral("Editor,Calc"));
    EXPECT_EQ(kernelString(QStringLiteral("AllAps")),
              QStringLiteral("Oxlen2000,O2KSPCED,O2KSIM,Editor,Calc"));

    s.InitMainMessaging();
    EXPECT_EQ(host->programList,
              (QStringList{QStringLiteral("Oxlen2000"), QStringLiteral("O2KSPCED"), QStringLiteral("O2KSIM"),
                           QStringLiteral("Editor"), QStringLiteral("Calc")}));
    // The position in the program list is counted from 1, unlike the index of the string list
    // itself.
    EXPECT_EQ(s.ownIndex, 1);
    SetKernelString(QStringLiteral("O2KSIM"), QStringLiteral("x, 0, 0, 0, 0"));
    s.ClearApplicationStates();
    EXPECT_EQ(kernelString(QStringLiteral("O2KSIM")), QString());

    // Every user application gets its tool, the first included, and is started as a program.
    s.AddCustomApplicationTools();
    // Two user applications give three entries, the last of them without a name. Tools are named
    // by position, "Custom 1" and "Custom 2", not by the names in the settings.
    ASSERT_EQ(s.customTools.size(), 3u);
    EXPECT_EQ(s.customTools[0].name, QStringLiteral("Custom 1"));
    EXPECT_EQ(s.customTools[0].command, QStringLiteral("/usr/bin/editor"));
    EXPECT_EQ(s.customTools[0].id, 600);
    EXPECT_EQ(s.customTools[1].name, QStringLiteral("Custom 2"));
    EXPECT_EQ(s.customTools[1].command, QStringLiteral("/opt/calc --mode a,b"));
    EXPECT_EQ(s.customTools[2].name, QString());
    QStringList started;
    host->startProgram = [&](const QString& p, const QStringList& a, std::function<void()>) {
        started << p << a;
        return true;
    };
    // The command is split at its blanks into program and arguments; the comma in "a,b" is no
    // separator here.
    EXPECT_TRUE(s.StartCustomApplication(s.customTools[1].command));
    EXPECT_EQ(started,
              (QStringList{QStringLiteral("/opt/calc"), QStringLiteral("--mode"), QStringLiteral("a,b")}));
}

TEST_F(ServicesTest, TheLocalisationTableOfTheLanguageFolderGivesTheHostsMessages) {
    const QString folder = platform.root() + QStringLiteral("/COUNTRY/Deutsch");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile table(folder + QStringLiteral("/o2klocal.txt"));  // found in any letter case
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    // A heading line, then number, tab and text in UTF-8. The entry for 99385 takes the place of
    // "Can't start: " in ShowCantStart.
    table.write("O2KLOCAL 1\n99385\tStart nicht m\xC3\xB6glich: \n");
    table.close();
    QString arg = QStringLiteral(" ") + folder + QStringLiteral(" ");
    host->services().CreateLocalisationObject(arg);
    // The argument is changed in place: the blanks around the folder are removed and the file name
    // is added in capitals, even though the file on disk is in lower case.
    EXPECT_EQ(arg, folder + QStringLiteral("/O2KLOCAL.TXT"));
    script.onMessageBox(containing(QStringLiteral("Start nicht m\u00f6glich"))).answer(ui::Answer::OK);
    host->ShowCantStart(QStringLiteral("O2KSPCED"));
    // Without the table the host goes back to its built-in English text, which the second message
    // checks.
    host->services().DeleteLocalisationObject();
    script.onMessageBox(containing(QStringLiteral("Can't start: O2KSPCED"))).answer(ui::Answer::OK);
    host->ShowCantStart(QStringLiteral("O2KSPCED"));
}

TEST_F(ServicesTest, ClipboardFormatsQuotesAndTheAutomaticHelpSwitch) {
    // Format numbers are written as signed 16-bit values: 0xC1F0 is 49648, and less 65536 that
    // gives -15888. A number that is not negative gets a leading blank, as in " 12".
    EXPECT_EQ(ClipboardFormatText(0xC1F0), QStringLiteral("-15888"));
    EXPECT_EQ(ClipboardFormatText(12), QStringLiteral(" 12"));
    host->services().RegisterOleLibFormats();
    ASSERT_EQ(host->services().clipboardFormats.size(), 4u);
    EXPECT_EQ(kernelString(QStringLiteral("OLEPADLIBFORMAT")),
              ClipboardFormatText(host->services().clipboardFormats[3]));

    // Blanks and quotes are removed at both ends only, so the blank inside the name stays. The
    // result is returned and also written back to the argument.
    QString folder = QStringLiteral(" \"/home/u/Oxlen 2000\" ");
    EXPECT_EQ(StripQuotes(folder), QStringLiteral("/home/u/Oxlen 2000"));
    EXPECT_EQ(folder, QStringLiteral("/home/u/Oxlen 2000"));

    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KSCHED"), 0));
    // One call has to reach three places: the kernel table, the settings file and, by the
    // broadcast "All,AH,-1", the running modules. The schematic editor was started beforehand so
    // that there is a receiver.
    host->services().Act_AutoHelp(-1);
    int32_t stored = 0;
    E_MemCopy(&stored, E_SysTable(12) + 2044, 4);
    EXPECT_EQ(stored, -1);
    EXPECT_EQ(settings.ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("AutoHelp"), {}),
              QStringLiteral("-1"));
    EXPECT_EQ(
        dynamic_cast<OutsideModule*>(host->moduleOf(QStringLiteral("O2KSCHED")).get())->core().helpFlag(),
        -1);
    EXPECT_EQ(host->F_OUTCMD, QStringLiteral("All,AH,-1"));
}

}  // namespace
}  // namespace oxl::main::test
