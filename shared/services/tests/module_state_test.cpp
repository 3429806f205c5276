/*
 * Modules tell each other how they are through shared kernel strings, and these tests follow such
 * a text from writer to reader. PublishModuleState puts a caption and four numbers into the slot
 * named by the module's key. ReadAppState and CheckAppsBusy take it apart again from another
 * context, after looking at the separate "MW_" flag that says whether the module is loaded. The
 * contexts spiced and sim see the same strings, so a write through one is visible through the
 * other. Requests that go to the main program are caught by RecordingMainWindow and checked from
 * its list of calls.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <stdexcept>

#include "shared/modal.h"
#include "shared/services/module_state.h"
#include "shared/services/tests/services_testing.h"

namespace oxl::shared {
namespace {

using testing::clearKernelStrings;
using testing::RecordingMainWindow;
using testing::ServicesTest;

class ModuleStateTest : public ServicesTest {
protected:
    // Marks a module as held by the module host and gives it a published state.
    void runModule(const QString& key, const QString& state) {
        // The flag and the state are separate strings, and both are needed: a module's slot that
        // is filled while its flag is not set is read as stale and emptied.
        SetKernelString(QStringLiteral("MW_") + key, QStringLiteral("1"));
        SetKernelString(key, state);
    }
};

// The text is the caption, then window state, working marker, busy value and dialog count. A minus
// sign takes the place of the blank after the comma, so busy -1 gives "Editor, 2, 0,-1, 0".
TEST_F(ModuleStateTest, PublishedStateHasFiveFieldsWithBlankedNumbers) {
    RecordingMainWindow main(QStringLiteral("Editor"));
    spiced.mainWindow = &main;
    // The maximized window is what puts the 2 into the window state field of the expected texts.
    main.window().showMaximized();

    struct Case {
        // Publish is -1 to write the slot and 0 to empty it. Busy stands before working here but
        // after it in the published text.
        int publish, busy, working, dialogs;
        const char* expected;
    } cases[] = {
        {-1, 0, 0, 0, "Editor, 2, 0, 0, 0"},
        {-1, -1, 0, 0, "Editor, 2, 0,-1, 0"},
        {-1, 0, -1, 0, "Editor, 2,-1, 0, 0"},
        {-1, 0, 0, 2, "Editor, 2, 0, 0, 2"},
        {0, -1, -1, 2, ""},  // not running
    };
    for (const Case& c : cases) {
        spiced.workingMarker = c.working;
        spiced.dialogCount = c.dialogs;
        // Only publish and busy are arguments; the working marker and the dialog count are taken
        // from the context, so they must be set before the call. The last case finds the slot
        // filled by the one before it, which shows that publish 0 really empties it.
        PublishModuleState(spiced, c.publish, c.busy);
        EXPECT_EQ(KernelString(QStringLiteral("O2KSPCED")), QString::fromLatin1(c.expected)) << c.expected;
    }

    // Another module reads it back.
    SetKernelString(QStringLiteral("MW_O2KSPCED"), QStringLiteral("1"));
    spiced.workingMarker = 0;
    spiced.dialogCount = 1;
    PublishModuleState(spiced, -1, -1);
    QString caption;
    // No field is expected to be 9, so an output that the read leaves untouched fails its check.
    int state = 9, working = 9, busy = 9, dialogs = 9;
    // The key has blanks around it on purpose: the lookup has to trim them to find the slot and
    // the flag.
    ReadAppState(sim, QStringLiteral(" O2KSPCED "), caption, state, working, busy, dialogs);
    EXPECT_EQ(caption, QStringLiteral("Editor"));
    EXPECT_EQ(state, 2);
    EXPECT_EQ(working, 0);
    EXPECT_EQ(busy, -1);
    EXPECT_EQ(dialogs, 1);
}

// The window title holds a comma of its own. It is encoded when published and decoded when read,
// so the reader gets the exact title while the numbers keep their positions.
TEST_F(ModuleStateTest, CaptionsWithCommasCannotShiftTheFields) {
    RecordingMainWindow main(QStringLiteral("SPICE - MAINHIER, MAINPAGE (100%)"));
    spiced.mainWindow = &main;
    SetKernelString(QStringLiteral("MW_O2KSPCED"), QStringLiteral("1"));
    PublishModuleState(spiced, -1, 0);
    const QString raw = KernelString(QStringLiteral("O2KSPCED"));
    // Five fields need four separators, so a fifth comma would mean that the caption's own comma
    // got into the slot unencoded.
    EXPECT_EQ(raw.count(QLatin1Char(',')), 4) << raw.toStdString();
    const AppState s = ReadAppState(sim, QStringLiteral("O2KSPCED"));
    EXPECT_EQ(s.caption, main.window().windowTitle());
    EXPECT_FALSE(s.anyBusy());

    // The escape is undone exactly, and text that only looks like one stays as it is.
    const QString captions[] = {QStringLiteral("50%2C done"), QStringLiteral("%"), QStringLiteral("a,,b%"),
                                QStringLiteral("100%25,%2c")};
    // The samples cover captions that already hold percent sequences, a percent sign with nothing
    // after it and two commas in a row. Each must survive encoding followed by decoding.
    for (const QString& c : captions)
        EXPECT_EQ(DecodeStateCaption(EncodeStateCaption(c)), c) << c.toStdString();
    EXPECT_EQ(DecodeStateCaption(QStringLiteral("50% off")), QStringLiteral("50% off"));

    // A writer that does not escape (an outside module's stand-in) still parses: the numbers are the last
    // four fields.
    AppState plain;
    // Splitting at the commas gives seven pieces. The last four are 1, 0, -1 and 0, and the first
    // three are joined again as the caption, with their commas and blanks.
    ASSERT_TRUE(ParseModuleStateText(QStringLiteral("Viewer, a, b, 1, 0,-1, 0"), plain));
    EXPECT_EQ(plain.caption, QStringLiteral("Viewer, a, b"));
    EXPECT_EQ(plain.windowState, 1);
    EXPECT_EQ(plain.busy, -1);
}

TEST_F(ModuleStateTest, FieldsAreWholeNumbersWhateverTheirBlanks) {
    struct Case {
        const char* text;
        int windowState, working, busy, dialogs;
    } cases[] = {
        {"X,0,0,0,0", 0, 0, 0, 0},     {"X, 1, 0, 0, 0", 1, 0, 0, 0},
        {"X,2,-1,0,0", 2, -1, 0, 0},   {"X, 0, 0,-1", 0, 0, -1, 0},  // a short string: the missing field is 0
        {"X, 0, 0, 0, 3", 0, 0, 0, 3},
    };
    // The row with only four pieces is filled from the left: "X, 0, 0,-1" gives window state 0,
    // working 0 and busy -1, and dialogs stays 0. Counting from the right would wrongly take the
    // caption for a number.
    for (const Case& c : cases) {
        AppState s;
        ASSERT_TRUE(ParseModuleStateText(QString::fromLatin1(c.text), s));
        EXPECT_EQ(s.caption, QStringLiteral("X"));
        EXPECT_EQ(s.windowState, c.windowState) << c.text;
        EXPECT_EQ(s.working, c.working) << c.text;
        EXPECT_EQ(s.busy, c.busy) << c.text;
        EXPECT_EQ(s.dialogs, c.dialogs) << c.text;
    }
    AppState none;
    // An empty text is refused with false, so a caller can tell "nothing published" from an idle
    // module whose numbers are all 0.
    EXPECT_FALSE(ParseModuleStateText(QString(), none));
}

TEST_F(ModuleStateTest, StaleSlotOfAModuleThatHasGoneIsEmptied) {
    SetKernelString(QStringLiteral("O2KSIM"), QStringLiteral("Simulator, 0, 0,-1, 0"));
    SetKernelString(QStringLiteral("MW_O2KSIM"), QStringLiteral("0"));
    // Reading also changes the slot: with the flag at "0", the caller gets an empty state and the
    // slot is emptied. Otherwise the -1 left behind would go on counting as busy.
    const AppState s = ReadAppState(spiced, QStringLiteral("O2KSIM"));
    EXPECT_TRUE(s.caption.isEmpty());
    EXPECT_FALSE(s.anyBusy());
    EXPECT_TRUE(KernelString(QStringLiteral("O2KSIM")).isEmpty());

    // A loaded flag that was never set counts as not loaded, and " 1 " as loaded.
    SetKernelString(QStringLiteral("O2KTHERM"), QStringLiteral("Thermal, 0, 0,-1, 0"));
    // Asking for the flag does not touch the slot. The busy -1 stored above is still there for the
    // last read of this test, once the flag is set.
    EXPECT_FALSE(IsModuleLoaded(spiced, QStringLiteral("O2KTHERM")));
    SetKernelString(QStringLiteral("MW_O2KTHERM"), QStringLiteral(" 1 "));
    // The key is matched without regard to case or to blanks at its end.
    EXPECT_TRUE(IsModuleLoaded(spiced, QStringLiteral("o2ktherm ")));
    EXPECT_EQ(ReadAppState(spiced, QStringLiteral("O2KTHERM")).busy, -1);
}

TEST_F(ModuleStateTest, BusyCheckOverSeveralApplications) {
    SetKernelString(QStringLiteral("AllAps"),
                    QStringLiteral("Oxlen2000,O2KSPCED,O2KSIM,O2KDIAGR,O2KTHERM,O2KBRWSR"));
    InitAppMessaging(spiced);
    ASSERT_EQ(spiced.appList.size(), 6);
    // InitAppMessaging splits the list into appList and notes where the context's own key stands,
    // counted from 1: O2KSPCED is the second of six names.
    EXPECT_EQ(spiced.ownIndex, 2);

    struct Case {
        const char* name;
        const char* thermalState;  // the one application that may be busy
        bool loaded;
        bool busy;
    } cases[] = {
        {"idle", "Thermal, 0, 0, 0, 0", true, false},
        {"idle without blanks", "Thermal,0,0,0,0", true, false},
        {"working marker", "Thermal, 0,-1, 0, 0", true, true},
        {"busy value", "Thermal, 0, 0,-1, 0", true, true},
        {"open dialog", "Thermal, 1, 0, 0, 1", true, true},
        {"loaded, slot empty", "", true, false},
        {"stale busy slot", "Thermal, 0, 0,-1, 0", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from fresh slots. AllAps is not set again, because the names are
        // already held in spiced.appList.
        clearKernelStrings();
        runModule(QStringLiteral("O2KSPCED"),
                  QStringLiteral("Spice, 0, 0,-1, 1"));  // the own state is skipped
        runModule(QStringLiteral("O2KSIM"), QStringLiteral("Simulator, 0, 0, 0, 0"));
        SetKernelString(QStringLiteral("MW_O2KTHERM"), QLatin1String(c.loaded ? "1" : "0"));
        SetKernelString(QStringLiteral("O2KTHERM"), QString::fromLatin1(c.thermalState));
        // This slot claims to be busy, but its module has no loaded flag. The check must neither
        // report it nor leave it filled.
        SetKernelString(QStringLiteral("O2KDIAGR"), QStringLiteral("Viewer, 0, 0,-1, 0"));  // never loaded

        // The flag works in both directions: 1 going in asks for a quiet check, and coming out it
        // is 1 for busy and 0 for idle. It therefore has to be set anew before every call.
        int flag = 1;  // quiet
        QString caption;
        CheckAppsBusy(spiced, flag, caption);
        EXPECT_EQ(flag, c.busy ? 1 : 0);
        EXPECT_EQ(caption, c.busy ? QStringLiteral("Thermal") : QString());
        EXPECT_TRUE(KernelString(QStringLiteral("O2KDIAGR")).isEmpty()) << "stale slots are repaired";
        if (!c.loaded) {
            EXPECT_TRUE(KernelString(QStringLiteral("O2KTHERM")).isEmpty());
        }
    }
    EXPECT_TRUE(platform.interaction().record().empty()) << "a quiet check shows nothing";

    // Not quiet: the busy application is named in a system-modal box.
    clearKernelStrings();
    runModule(QStringLiteral("O2KSIM"), QStringLiteral("Simulator, 0, 0, 0, 0"));
    runModule(QStringLiteral("O2KTHERM"), QStringLiteral("Thermal, 0, 0,-1, 0"));
    // The answer is prepared before the check, because the box opens and waits inside
    // CheckAppsBusy.
    script.onMessageBox(ui::containing(QStringLiteral("Finish current operation for: Thermal")))
        .answer(ui::Answer::OK);
    // A 0 going in allows the message box; the same variable then returns 1 for busy.
    int flag = 0;
    QString caption;
    CheckAppsBusy(spiced, flag, caption);
    EXPECT_EQ(flag, 1);
    const ui::Shown& box = platform.interaction().record().back();
    EXPECT_EQ(box.title, QStringLiteral("Oxlen 2000"));
    EXPECT_EQ(box.style, ui::mb::Exclamation | ui::mb::SystemModal);
}

TEST_F(ModuleStateTest, MainProgramBusyIsSeenAndItsSlotIsKept) {
    // The main program publishes its state but has no loaded flag: a module's check must neither miss it
    // nor take its slot for stale.
    SetKernelString(QStringLiteral("AllAps"), QStringLiteral("Oxlen2000,O2KSPCED"));
    InitAppMessaging(spiced);
    // One open dialog is the only sign of work here, and it is enough to make the main program
    // busy.
    SetKernelString(QStringLiteral("Oxlen2000"), QStringLiteral("Oxlen 2000 - DEMO, 0, 0, 0, 1"));
    int flag = 1;
    QString caption;
    CheckAppsBusy(spiced, flag, caption);
    EXPECT_EQ(flag, 1);
    // The flag went in as 1 and is also 1 for busy, so it is the caption that shows the main
    // program was found.
    EXPECT_EQ(caption, QStringLiteral("Oxlen 2000 - DEMO"));
    EXPECT_FALSE(KernelString(QStringLiteral("Oxlen2000")).isEmpty());
}

// A single command is passed on only if the target is another application and is running. The main
// window then gets the target's key and a text made of key, comma and command.
TEST_F(ModuleStateTest, CommandSendersGoThroughTheMainWindow) {
    RecordingMainWindow main(QStringLiteral("Thermal"));
    ModuleContext thermal(QStringLiteral("O2KTHERM"), QStringLiteral("O2Ktherm"), platform);
    thermal.mainWindow = &main;

    SendAppCommand(thermal, QStringLiteral("O2KTHERM"), QStringLiteral("UP"));  // own key
    SendAppCommand(thermal, QStringLiteral("O2KSIM"), QStringLiteral("UP"));  // not running: no start request
    EXPECT_TRUE(main.calls.empty());

    runModule(QStringLiteral("O2KSIM"), QStringLiteral("Simulator, 0, 0, 0, 0"));
    // The main program gets a state but no "MW_" flag, and commands must reach it all the same.
    SetKernelString(QStringLiteral("Oxlen2000"), QStringLiteral("Oxlen 2000, 0, 0, 0, 0"));
    SendAppCommand(thermal, QStringLiteral("O2KSIM"), QStringLiteral("UP"));
    SendAppCommand(thermal, QStringLiteral("Oxlen2000"), QStringLiteral("DROPFILE,/jobs/a.opb"));
    SendAppCommandAll(thermal, QStringLiteral("UP"));
    // The command to all applications is one call to the main window, not one call per
    // application, so three sends make three entries.
    ASSERT_EQ(main.calls.size(), 3u);
    EXPECT_EQ(main.calls[0].method, QStringLiteral("AP_SendCmd"));
    EXPECT_EQ(main.calls[0].a, QStringLiteral("O2KSIM"));
    EXPECT_EQ(main.calls[0].b, QStringLiteral("O2KSIM,UP"));
    // The command has a comma of its own, which is passed on as it is. A receiver can only take
    // the text before the first comma as the key.
    EXPECT_EQ(main.calls[1].b, QStringLiteral("Oxlen2000,DROPFILE,/jobs/a.opb"));
    EXPECT_EQ(main.calls[2].method, QStringLiteral("AP_SendCmdAll"));
    EXPECT_EQ(main.calls[2].a, QStringLiteral("All,UP"));
}

// Counts the key events a window receives.
class KeyCounter : public QObject {
public:
    int keys = 0;
    // Returning false lets the event go on to the window, so counting does not change how the
    // window behaves.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) ++keys;
        return false;
    }
};

TEST_F(ModuleStateTest, ActivationOfARunningApplicationSendsNoKeys) {
    RecordingMainWindow main(QStringLiteral("Spice"));
    spiced.mainWindow = &main;
    QWidget simWindow;
    simWindow.setWindowTitle(QStringLiteral("Simulator - MAINHIER"));
    simWindow.showMinimized();
    KeyCounter counter;
    simWindow.installEventFilter(&counter);
    // The published caption equals the title of simWindow, since activation finds the window by
    // that caption.
    runModule(QStringLiteral("O2KSIM"), QStringLiteral("Simulator - MAINHIER, 1, 0, 0, 0"));

    ActivateOrStartApp(spiced, QStringLiteral("O2KSIM"), 0);
    // Events that were posted rather than sent arrive only when the event loop runs. Without this
    // call, the key count could be 0 merely because nothing had been delivered yet.
    QApplication::processEvents();
    EXPECT_EQ(platform.activations, QStringList{QStringLiteral("Simulator - MAINHIER")});
    EXPECT_FALSE(simWindow.isMinimized());
    EXPECT_EQ(counter.keys, 0);
    EXPECT_TRUE(main.calls.empty()) << "a running application is not started again";
}

TEST_F(ModuleStateTest, ApplicationWithoutWindowIsAskedForThroughTheMainProgram) {
    RecordingMainWindow main(QStringLiteral("Spice"));
    spiced.mainWindow = &main;
    // A caption that no window has, then no caption at all.
    runModule(QStringLiteral("O2KSIM"), QStringLiteral("Old caption, 0, 0, 0, 0"));
    // The module counts as loaded, but its caption leads to no window, so a start request goes to
    // the main window with the key and the mode unchanged.
    ActivateOrStartApp(spiced, QStringLiteral("O2KSIM"), 1);
    runModule(QStringLiteral("O2KTHERM"), QString());
    ActivateOrStartApp(spiced, QStringLiteral("O2KTHERM"), 2);
    ASSERT_EQ(main.calls.size(), 2u);
    EXPECT_EQ(main.calls[0].method, QStringLiteral("AP_Shell"));
    EXPECT_EQ(main.calls[0].a, QStringLiteral("O2KSIM"));
    EXPECT_EQ(main.calls[0].mode, 1);
    EXPECT_EQ(main.calls[1].a, QStringLiteral("O2KTHERM"));
    EXPECT_EQ(main.calls[1].mode, 2);

    // A start request that cannot be made is reported.
    main.shellFails = true;
    // O2KTHERM still has its loaded flag and no caption from the steps above, so the next call
    // takes the same way to AP_Shell, which now fails.
    script.onMessageBox(ui::containing(QStringLiteral("Can't start: O2KTHERM"))).answer(ui::Answer::OK);
    ActivateOrStartApp(spiced, QStringLiteral("O2KTHERM"), 0);
    EXPECT_EQ(platform.interaction().record().back().style, ui::mb::Exclamation | ui::mb::SystemModal);
}

TEST_F(ModuleStateTest, DiagramBusyFlagIsTakenOnceAndAlwaysGivenBack) {
    EXPECT_FALSE(IsDiagramBusy(spiced));
    // A value of -1 claims the viewer and 0 gives it back; the result tells whether the claim was
    // granted. The flag is a shared string, so a claim made through spiced also holds against sim.
    EXPECT_TRUE(SetDiagramBusy(spiced, -1));
    EXPECT_FALSE(SetDiagramBusy(sim, -1)) << "a second claim fails";
    EXPECT_TRUE(IsDiagramBusy(sim));
    EXPECT_TRUE(SetDiagramBusy(spiced, 0));
    EXPECT_EQ(KernelString(QStringLiteral("O2KDIAGR_BUSY")), QStringLiteral("0"));

    // A run that fails while it replaces the viewer's data leaves the viewer free.
    auto failingRun = [&] {
        // The guard claims in its constructor and releases in its destructor. The exception
        // destroys it while leaving the lambda, so the viewer is free by the time EXPECT_THROW is
        // done.
        DiagramBusyGuard guard(spiced);
        EXPECT_TRUE(guard.taken());
        EXPECT_TRUE(IsDiagramBusy(sim));
        throw std::runtime_error("the results file cannot be read");
    };
    EXPECT_THROW(failingRun(), std::runtime_error);
    EXPECT_FALSE(IsDiagramBusy(spiced));

    // A guard that found the viewer busy does not release someone else's claim.
    ASSERT_TRUE(SetDiagramBusy(sim, -1));
    {
        // The inner block ends the guard's life before the last check, which then shows that its
        // destructor left the claim of sim in place.
        DiagramBusyGuard guard(spiced);
        EXPECT_FALSE(guard.taken());
    }
    EXPECT_TRUE(IsDiagramBusy(spiced));
}

TEST_F(ModuleStateTest, ModalDialogsPublishThroughTheStateWriter) {
    RecordingMainWindow main(QStringLiteral("Spice"));
    spiced.mainWindow = &main;
    InitAppMessaging(spiced);
    // The check relies on the same name giving the same number each time it is registered.
    EXPECT_EQ(spiced.windowMessage, platform.registerWindowMessage(QStringLiteral("OXLEN2000")));
    // Positions count from 1, so 0 is free to mean that the own key was not found.
    EXPECT_EQ(spiced.ownIndex, 0) << "no application list";
    spiced.dialogCount = 1;
    // The call through the context has to write the same form of text as PublishModuleState, with
    // the dialog count taken from the context.
    spiced.publishState(-1, -1);
    EXPECT_EQ(KernelString(QStringLiteral("O2KSPCED")), QStringLiteral("Spice, 0, 0,-1, 1"));
    spiced.dialogCount = 0;
    spiced.publishState(0, 0);
    EXPECT_TRUE(KernelString(QStringLiteral("O2KSPCED")).isEmpty());
}

}  // namespace
}  // namespace oxl::shared
