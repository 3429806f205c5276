// Task activation and the module launchers of the main window.
#include <QCoreApplication>
#include <QFile>
#include <exception>
#include <functional>

#include "main/host/host_actions.h"
#include "main/host/module_host.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/os/platform.h"
#include "platform/outside/sbmp.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"

namespace oxl::main {

// Runs the one task named by a text such as "TSK,7". The main window is disabled while the action
// runs and enabled again afterwards; a name that matches no task runs nothing but takes the same
// way back.
void ModuleHost::ActivateApps(const QString& ToolName) {
    actions_.yield();
    PublishModuleState(-1, -1);
    actions_.setMainEnabled(false);

    using Action = std::function<void()>;
    HostActions& a = actions_;
    // The table is built anew on each call. Its actions capture locals by reference, so they must
    // not be kept beyond this call. Task 34 is accepted and does nothing.
    const std::vector<std::pair<int, Action>> tasks = {
        {1, [&] { a.Act_DefOptions(); }},
        {2, [&] { Act_FontEdit(); }},
        {3, [&] { Act_FILEVIEW(); }},
        {4, [&] { Act_CONVMGR(); }},
        {5, [&] { a.Act_NewProj(); }},
        {6, [&] { a.Act_OpenProj(); }},
        {7, [&] { a.Act_SaveProj(); }},
        {8, [&] { a.Act_SaveProjAs(); }},
        {9, [&] { a.Act_ASCIISaveProj(); }},
        {10, [&] { a.Act_ASCIILoadProj(); }},
        {11, [&] { a.Act_ProjOptions(); }},
        {12, [&] { a.Act_Projproperties(); }},
        {13, [&] { a.Act_AddCircuit(); }},
        {14, [&] { Act_LibBrowser(0); }},
        {15, [&] { Act_LIBExplorer(0); }},
        {16, [&] { Act_Fieldeditor(); }},
        {17, [&] { StartPadstackEditor(QStringLiteral("NEWPAD")); }},
        {18, [&] { Act_ImpWireSelformat(1); }},
        {19, [&] { Act_ImpSpicNetlist(); }},
        {20, [&] { a.Act_ExpTarvex111(); }},
        {21, [&] { a.Act_ExpscicardNetlist(); }},
        {22, [&] { a.Act_ExpOrcadPCBWirelist(); }},
        {23, [&] { Act_MIXMODE(); }},
        {24, [&] { Act_SPICED(); }},
        {25, [&] { Act_LOMED(); }},
        {26, [&] { Act_SpiceSmbEd(); }},
        {27, [&] { a.Act_AddPage(); }},
        {28, [&] { Act_SchDXFExp(); }},
        {29,
         [&] {
             // The editor starts only when the selected page has become the current one. Busy
             // modules, no selected page or a failed switch leave r0 non-zero and end the task
             // here.
             int32_t r0 = 0;
             Act_EditPage(r0);
             if (r0 == 0) Act_SCHED();
         }},
        {30, [&] { a.Act_ClearPage(); }},
        {31, [&] { a.Act_Delpage(); }},
        {32, [&] { a.Act_ViewPage(); }},
        {33, [&] { Act_PrintPage(); }},
        {34, [] {}},
        {35, [&] { Act_LAYED(); }},
        {36, [&] { Act_POSTPRO(); }},
        {37, [&] { Act_THERM(); }},
        {38, [&] { Act_EMA(); }},
        {39, [&] { a.Act_Viewlayout(); }},
        {40, [&] { Act_DXFLay(); }},
        {41, [&] { Act_LIBLIST(); }},
        {42, [&] { Act_WaveViewer(); }},
        {43, [&] { Act_SpiceSbkMpe(0); }},
        {44, [&] { Act_SpiceSbkMpe(1); }},
        {45, [&] { a.CompactProjectLibrary(); }},
        {46, [&] { StartDatabaseCheck(); }},
        {47, [&] { Act_LIBED(QStringLiteral("NEWPART")); }},
        {48, [&] { Act_ListGenerator(); }},
        {49, [&] { a.Act_APTEdit(); }},
    };
    // The whole text is compared after upper-casing, so "tsk,7" finds task 7, but "TSK,07" or a
    // text with outer blanks finds none.
    const QString id = ToolName.toUpper();
    for (const auto& [number, action] : tasks) {
        if (id != QStringLiteral("TSK,") + QString::number(number)) continue;
        // A step that fails ends its action with the reason; the main window comes back either way.
        try {
            action();
        } catch (const std::exception& e) {
            // ActionFailed arrives here too, being a std::runtime_error; its text is UTF-8.
            ShowFailure(QString::fromUtf8(e.what()));
        }
        break;
    }

    // These steps also tidy up after an action that returned early, for example Act_EditPage,
    // which shows its wait text and may then find no page selected.
    PublishModuleState(-1, 0);
    actions_.setMainEnabled(true);
    actions_.UpdateMainCaption();
    actions_.ShowStatusText(QString());
    actions_.setBusyPointer(false);
}

// ---------------------------------------------------------------------------------------------------------

void ModuleHost::runLauncher(const Launcher& l, int16_t mode, const QString& cmd) {
    // The wait text comes either before or after the busy check, as the launcher's record says. In
    // the first case it is shown even if the start is then refused; a null text shows nothing.
    if (l.pleaseWait && l.waitBeforeBusyCheck) actions_.PleaseWait(QString::fromLatin1(l.pleaseWait));
    int busy = 0;
    QString name;
    CheckModulesBusy(busy, name);
    // A busy module ends the launch before the pointer or the circuit details are touched.
    if (busy != 0) return;
    if (l.pleaseWait && !l.waitBeforeBusyCheck) actions_.PleaseWait(QString::fromLatin1(l.pleaseWait));
    actions_.setBusyPointer(true);
    // The circuit details are worked out before the module starts, so that they are up to date
    // when it runs.
    if (l.circuit) actions_.CalcHierDetails();
    InitializeApp(QString::fromLatin1(l.key), mode, cmd);
    actions_.setBusyPointer(false);
    if (l.caption) actions_.UpdateMainCaption();
}

// The launchers from here to StartPadstackEditor differ only in their record: the module key, the
// wait text or null, and three switches read by runLauncher. A new module needs just such a
// record, unless its wait text depends on the command.
void ModuleHost::Act_LibBrowser(int16_t Mode) {
    runLauncher({"O2KBRWSR", nullptr, false, false, false}, Mode);
}
void ModuleHost::Act_LIBExplorer(int16_t Mode) {
    runLauncher({"O2KEXPLR", nullptr, false, false, false}, Mode);
}
void ModuleHost::Act_LAYVIEWER() {
    runLauncher({"O2KLAYVIEWER", nullptr, false, false, false});
}
void ModuleHost::Act_SCHVIEWER() {
    runLauncher({"O2KSCHVIEWER", nullptr, false, false, false});
}
void ModuleHost::Act_WaveViewer() {
    runLauncher({"O2KDIAGR", nullptr, false, false, false});
}
void ModuleHost::Act_LIBLIST() {
    runLauncher({"O2KLIBDC", nullptr, false, false, false});
}
void ModuleHost::Act_SpiceSmbEd() {
    runLauncher({"O2KSPCLE", nullptr, false, false, false});
}
void ModuleHost::Act_SchDXFExp() {
    runLauncher({"O2KDXFSC", nullptr, true, false, false});
}
// The mixed case of this key does not matter for the loaded flag, whose name is upper-cased.
void ModuleHost::StartDatabaseCheck() {
    runLauncher({"O2KDBChk", nullptr, true, false, false});
}
void ModuleHost::Act_PrintPage() {
    runLauncher({"O2KPRNMG", "Print Manager", false, false, false});
}
void ModuleHost::Act_Fieldeditor() {
    runLauncher({"O2KFLDED", "Field Editor", false, false, false});
}
void ModuleHost::Act_ListGenerator() {
    runLauncher({"O2KLSTGN", "List Generator", false, false, false});
}
void ModuleHost::Act_DXFLay() {
    runLauncher({"O2KDXFLY", "DXF", true, false, false});
}
void ModuleHost::Act_EMA() {
    runLauncher({"O2KEMA", "Electromagnetic Analyzer", true, false, false});
}
void ModuleHost::Act_MIXMODE() {
    runLauncher({"O2KSIM", "Mixmode Simulator", true, false, false});
}
void ModuleHost::Act_POSTPRO() {
    runLauncher({"O2KLAYPS", "Fabrication Manager", true, false, false});
}
void ModuleHost::Act_THERM() {
    runLauncher({"O2KTHERM", "Thermal Analyzer", true, false, false});
}
void ModuleHost::Act_LAYED() {
    runLauncher({"O2KLAYED", "PCB Layout", true, true, false});
}
void ModuleHost::Act_SPICED() {
    runLauncher({"O2KSPCED", "Spice Editor", true, true, false});
}
void ModuleHost::Act_SCHED() {
    runLauncher({"O2KSCHED", "Schematic Editor", true, true, true});
}
void ModuleHost::Act_LOMED() {
    runLauncher({"O2KLOMED", "List Of Materials Editor", true, false, true});
}
// Starts the same module as Act_LIBED; the command text tells the module what to open.
void ModuleHost::StartPadstackEditor(const QString& Cmd) {
    runLauncher({"O2KLIBED", "Padstack Editor", false, false, true}, 0, Cmd);
}

void ModuleHost::Act_LIBED(const QString& Cmd) {
    // Does not go through runLauncher because the wait text depends on the command and the status
    // line is cleared at the end.
    int busy = 0;
    QString name;
    CheckModulesBusy(busy, name);
    if (busy != 0) return;
    // Trimming and upper-casing serve only the choice of the wait text: " newpad" shows "Padstack
    // Editor", "NEWPART" shows "Part Editor". The module gets Cmd as it was passed.
    const QString c = Cmd.trimmed().toUpper();
    actions_.PleaseWait(c == u"PAD" || c == u"NEWPAD" ? QStringLiteral("Padstack Editor")
                                                      : QStringLiteral("Part Editor"));
    actions_.setBusyPointer(true);
    InitializeApp(QStringLiteral("O2KLIBED"), 0, Cmd);
    actions_.setBusyPointer(false);
    actions_.ShowStatusText(QString());
}

// Makes the page selected in the explorer the current one and tells the modules concerned. R0 is 0
// on success and non-zero when a module is busy, no page is selected or the switch fails.
void ModuleHost::Act_EditPage(int32_t& R0) {
    QString name;
    CheckModulesBusy(R0, name);
    if (R0 != 0) return;
    actions_.PleaseWait(QStringLiteral("Schematic Editor"));
    actions_.SetProjectCaption();
    // Both must be read before SetCurheirAndpage, since the comparison below decides who is told.
    const int32_t oldCircuit = DB_CurHier();
    const int32_t oldPage = DB_CurPage();
    QString circuit, page;
    if (!actions_.CalcPageDetails(circuit, page)) {
        R0 = 1;
        return;
    }
    actions_.SetCurheirAndpage(R0, circuit, page);
    if (R0 != 0) return;
    // A new circuit concerns every module, and the hierarchy stack file no longer fits it. The
    // page is compared only within the same circuit; when neither has changed, nobody is told.
    if (DB_CurHier() != oldCircuit) {
        actions_.ResetHierStackFile();
        NotifyAll(QStringLiteral("UP"));
    } else if (DB_CurPage() != oldPage) {
        // Each message starts with the receiver's own key, for example "O2KSCHED,UP", and goes
        // only to modules that are loaded.
        for (const char* key : {"O2KSPCED", "O2KSCHED", "O2KSIM"})
            SendIfLoaded(QString::fromLatin1(key), QString::fromLatin1(key) + QStringLiteral(",UP"));
    }
}

void ModuleHost::Act_FILEVIEW() {
    ui::FileDialogRequest r;
    r.kind = ui::FileDialogRequest::Kind::Open;
    r.defaultExt = QStringLiteral(".*");
    r.filter = QStringLiteral("ASCII Files (*.*)|*.*");
    r.title = Msg("Oxlen 2000 - Select File", "10161");
    r.initialFolder = actions_.JobDir();
    r.flags = ui::cdl::FileMustExist | ui::cdl::PathMustExist | ui::cdl::HideReadOnly;
    const std::optional<QString> file = platform_.interaction().fileDialog(r);
    // A cancelled dialog and an empty name both end here, before the busy check, so cancelling
    // never brings up a message about busy modules.
    if (!file || file->isEmpty()) return;
    int busy = 0;
    QString name;
    CheckModulesBusy(busy, name);
    if (busy != 0) return;
    actions_.setBusyPointer(true);
    // The chosen path travels as the command text of the module.
    InitializeApp(QStringLiteral("O2KSPCVR"), 0, *file);
    actions_.setBusyPointer(false);
}

void ModuleHost::Act_CONVMGR() {
    int busy = 0;
    QString name;
    CheckModulesBusy(busy, name);
    if (busy != 0) return;
    actions_.PleaseWait(QStringLiteral("Conversion Manager"));
    actions_.setBusyPointer(true);
    // This program is started by its own routine instead of InitializeApp, so the command clients
    // have to be linked here.
    Ap_ConvtActivate(QStringLiteral("O2KCONVT"));
    actions_.LinkCommandClients();
    actions_.setBusyPointer(false);
}

// Brings a running instance to the front or starts a new one. A caption left over from a window
// that is gone does no harm: activation fails and the start goes ahead.
void ModuleHost::Ap_ConvtActivate(const QString& Aname) {
    const AppState state = ReadModuleState(Aname);
    if (!state.caption.isEmpty() && platform_.activateWindowByTitle(state.caption)) return;
    // The program and each argument go to the process as they are: no shell sees them.
    int32_t help = 0;
    // The four bytes are copied out rather than read through a cast pointer, which avoids any
    // alignment demand. Without the table the value stays 0 and is passed as "0".
    if (const uint8_t* table = E_SysTable(12)) E_MemCopy(&help, table + 2044, 4);
    // The host may have no settings object; the path then comes from the main window's actions.
    QString settingsPath = settings_ ? settings_->GetFileName() : actions_.SettingsFilePath();
    const QString program = GetServerPath() + QLatin1Char('/') + Aname;
    const QStringList args = {settingsPath, QString::number(help)};
    const QString key = Aname;
    // An unset startProgram counts as a failed start. The callback can run after this function has
    // returned, so it holds its own copy of the name instead of the reference Aname.
    const bool started = startProgram && startProgram(program, args, [key] { SetModuleLoaded(key, false); });
    if (!started) {
        ShowCantStart(Aname);
        return;
    }
    // Marked only after a successful start, so a failed one leaves no module that others would
    // take for loaded.
    SetModuleLoaded(Aname, true);
}

void ModuleHost::Act_SpiceSbkMpe(int32_t Mode) {
    int busy = 0;
    QString name;
    CheckModulesBusy(busy, name);
    if (busy != 0) return;
    // The library gets the folder as a constant text; the main program's own value is not touched.
    const QByteArray folder = QFile::encodeName(actions_.SysDir());
    // The view does not own its bytes, so folder must remain a named local until the call is over.
    // The path is set before either load call below.
    sbmp::SBMP_ServerPath(std::string_view(folder.constData(), static_cast<size_t>(folder.size())));
    actions_.yield();
    // Mode 0, sent by task 43, loads the subcircuit adapter; any other value, such as the 1 of
    // task 44, loads the model parameter adapter.
    if (Mode == 0) {
        actions_.PleaseWait(QStringLiteral("Subcircuit Adapter"));
        sbmp::SBMP_LoadSBCA();
    } else {
        actions_.PleaseWait(QStringLiteral("Model Parameter Adapter"));
        sbmp::SBMP_LoadMPLE();
    }
}

namespace {
// The three kinds share the steps of runImport and differ in title, module key and the questions
// asked.
enum class Import { FontEditor, SpiceNetlist, WireList };
}

// Checks for busy modules, then whether the module can start, offers to save, asks before
// clearing, and only then closes modules and clears the project. That order keeps the open project
// intact until the user has agreed. The index matters for the wire list alone.
static void runImport(ModuleHost& host, Import kind, int16_t index) {
    HostActions& a = host.actions();
    int busy = 0;
    QString name;
    host.CheckModulesBusy(busy, name);
    if (busy != 0) return;
    if (kind == Import::FontEditor) a.PleaseWait(QStringLiteral("Font Editor"));
    // The title must be set before the first question, because AskYesNo reads it.
    switch (kind) {
        case Import::FontEditor:
            a.setMessageTitle(host.Msg("Vector Font Editor", "10293"));
            break;
        case Import::SpiceNetlist:
            a.setMessageTitle(host.Msg("SPICE Netlist Import", "10259"));
            break;
        case Import::WireList:
            a.setMessageTitle(host.Msg("Oxlen 2000 Import", "10167"));
            break;
    }
    // The destructor runs on each later return and on an exception, so no path below has to reset
    // anything itself.
    struct Restore {  // pointer and title come back on every way out
        HostActions& a;
        ~Restore() {
            a.setBusyPointer(false);
            a.setMessageTitle(QString());
        }
    } restore{a};
    // A module that cannot start must not cost the user the open project: ask nothing, clear nothing.
    if (kind != Import::WireList || index == 1) {
        // A wire list with an index other than 1 starts no module, so there is nothing to check
        // for it.
        const QString key = kind == Import::FontEditor     ? QStringLiteral("O2KFNTED")
                            : kind == Import::SpiceNetlist ? QStringLiteral("O2KSPCIP")
                                                           : QStringLiteral("O2KWRIMP");
        QString whyNot;
        if (!host.CanStart(key, whyNot)) {
            host.ShowFailure(whyNot);
            return;
        }
    }
    // The font editor offers to save only when the project has changed; the two imports ask every
    // time.
    if (kind != Import::FontEditor || a.IsProjectChanged()) {
        // Answering no just skips the save; it does not stop the import.
        if (a.AskYesNo(host.Msg("Save Project: ", "10243") + a.ProjectName())) {
            a.SetBackupTimer(false);
            int32_t status = 0;
            a.SaveProjectNow(status, 0);
            a.SetProjectCaption();
        }
    }
    a.setBusyPointer(true);
    // The wire list path never clears the project here. Index 1 closes the modules and starts the
    // import; any other index ends after the offer to save.
    if (kind == Import::WireList) {
        if (index == 1) {
            host.CloseAllModules();
            host.InitializeApp(QStringLiteral("O2KWRIMP"), 0, QString());
        }
        return;
    }
    const QString question = host.Msg("Current Project ", "10112") + a.ProjectName() +
                             host.Msg(" will be cleared.", "10281") + QStringLiteral("\r\n") +
                             host.Msg("Continue ?", "99477");
    // Refusing here leaves the modules open and the project uncleared.
    if (!a.AskYesNo(question)) return;
    // The modules are closed first, so none of them is still working on the project while it is
    // cleared.
    host.CloseAllModules();
    a.ClearProject(0, 2);
    if (kind == Import::FontEditor) {
        a.SetProjectCaption();
        a.ResetHierStackFile();
        host.InitializeApp(QStringLiteral("O2KFNTED"), 0, QString());
    } else {
        host.InitializeApp(QStringLiteral("O2KSPCIP"), 0, QString());
        a.ResetHierStackFile();
    }
}

void ModuleHost::Act_FontEdit() {
    runImport(*this, Import::FontEditor, 0);
}
void ModuleHost::Act_ImpSpicNetlist() {
    runImport(*this, Import::SpiceNetlist, 0);
}
// The only import with a choice of format; task 18 passes 1, the one value that starts the module.
void ModuleHost::Act_ImpWireSelformat(int16_t Index) {
    runImport(*this, Import::WireList, Index);
}

}  // namespace oxl::main
