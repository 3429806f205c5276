#pragma once
// The main program's module host: turns a module key into a running module, routes command strings
// between the modules and the main program, interprets the main program's own commands, keeps the drop
// records between modules, and runs the launchers and the task dispatcher. The main window owns one.
//
// One registry keyed by module key owns each module's object, its place in the module collection, its
// loaded flag ("MW_" and the key) and its state slot (the kernel string named by the key), so the flag the
// host writes is the flag every busy check reads.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "main/host/app_state.h"
#include "main/settings/valuelist.h"
#include "oxlen_main_export.h"
#include "platform/com/collection.h"
#include "platform/com/module.h"

namespace oxl::os {
class Platform;
}
namespace oxl::shr {
class SettingsService;
class CommandItemServer;
}  // namespace oxl::shr

namespace oxl::main {

class HostActions;
class WaveformExchange;
class MainServices;

// A row of the module key table, in the order the host tests the keys.
struct ModuleKeyRow {
    enum class LoadKind { Plain, LibraryEditor, WaveformViewer, TextViewer };
    const char* key;
    const char* collectionKey;  // the collection's key ("mw_CMPEDITOR" for the field editor)
    LoadKind load;
    bool suiteModule;            // one of the six modules this system delivers
    const char* name = nullptr;  // what the user calls it ("SPICE editor"), for messages
};
OXLEN_MAIN_EXPORT const std::vector<ModuleKeyRow>& moduleKeyTable();
// The row of a key compared after upper-casing, not trimmed; nullptr for any other key.
OXLEN_MAIN_EXPORT const ModuleKeyRow* findModuleRow(const QString& key);
// The name the user knows the module by ("SPICE editor"); the key for a row without one.
OXLEN_MAIN_EXPORT QString moduleDisplayName(const ModuleKeyRow& row);
// The library editor's second mode of "PAD", "PART", "NEWPAD", "NEWPART" (trimmed, any case): 6, 5, 2, 1;
// else 0.
OXLEN_MAIN_EXPORT int libraryEditorMode(const QString& cmd);
// The drop target's class name: "CLSOXL" and the trimmed key from its fourth character for a key that
// begins with "O2K"; else "CLS" and the key as passed.
OXLEN_MAIN_EXPORT QString dropClassName(const QString& key);

// Starts a child program with an argument vector (never through a shell); onExit runs when it ends.
// False when it could not be started.
using ProgramStarter =
    std::function<bool(const QString& program, const QStringList& args, std::function<void()> onExit)>;
OXLEN_MAIN_EXPORT ProgramStarter processStarter();  // QProcess, owned until the program ends

class OXLEN_MAIN_EXPORT ModuleHost : public QObject {
    Q_OBJECT
public:
    ModuleHost(os::Platform& platform, HostActions& actions, shr::SettingsService* settings = nullptr,
               com::ModuleFactory& factory = com::ModuleFactory::instance());
    ~ModuleHost() override;

    os::Platform& platform() { return platform_; }
    HostActions& actions() { return actions_; }
    shr::SettingsService* settings() { return settings_; }
    WaveformExchange& waveform() { return *waveform_; }
    MainServices& services() { return *services_; }

    // The localised text of a message number, the English text by default.
    QString Msg(const char* english, const char* number) const;
    // A failure's description in an OK box titled "Oxlen 2000".
    void ShowFailure(const QString& description);
    // Message 99385 "Can't start: " and the key.
    void ShowCantStart(const QString& key);

    // ---- module host
    // Whether the module of the key is running or its class can be created; otherwise why not, naming
    // the module as the user knows it.
    bool CanStart(const QString& key, QString& whyNot) const;
    bool InitializeApp(const QString& Aname, int iMode, const QString& Cmd = {});
    void ShutDownApp(const QString& Aname);
    bool StartModuleByKey(const QString& key, int mode);
    void ActivateOrStartTask(const QString& key);
    AppState ReadModuleState(const QString& key);
    // flag in: non-zero means no message; out: 1 busy (name gets its caption), 0 not busy.
    void CheckModulesBusy(int& flag, QString& name);
    // The main program's own slot "Oxlen2000": caption, window state, 0, busy, dialog count.
    void PublishModuleState(int publish, int busy);
    std::shared_ptr<com::ModuleClass> moduleOf(const QString& key) const;  // by module key, any case
    const com::ModuleCollection& collection() const { return collection_; }
    QString GetServerPath() const;
    QStringList programList;  // from "AllAps" (InitMainMessaging)
    int32_t autoHelp = 0;     // the automatic-help flag

    // ---- command routing
    void RouteCommand(const QString& target, const QString& command);
    void BroadcastNotify(const QString& command);
    void NotifyAll(const QString& command);
    void SendIfLoaded(const QString& key, const QString& command);
    void ExitModule(const QString& key);
    void CloseAllModules();
    void ProcessCmd(const QString& Aname, const QString& sCommand);
    // The handler family mw_<KEY>_NotifyServer: the key names the module object that raised the event.
    void ModuleNotifyServer(const QString& moduleKey, const QString& Aname, const QString& sCommand);
    QString F_OUTCMD;  // the last command sent to modules
    // Offers F_OUTCMD to the suite's other applications under "Oxlen2000|OXLCMD"; each new command is
    // passed on to every linked one. False when the item cannot be offered (another instance has it).
    bool OfferCommandItem();

    // ---- the main program's command interpreter
    void AP_ExeCmd(const QString& command);
    ValueList UnpackUnderscore(const QString& A);

    // ---- drag and drop
    void UploadDropData(const std::vector<com::BwrSearchResult>& records);  // LoadDropData handlers
    void PassDropData(const QString& key);
    const std::vector<com::BwrSearchResult>& keptDropData() const { return dropData_; }

    // ---- task activation
    void ActivateApps(const QString& ToolName);

    // ---- launchers
    void Act_LibBrowser(int16_t Mode);
    void Act_LIBExplorer(int16_t Mode);
    void Act_LAYVIEWER();
    void Act_SCHVIEWER();
    void Act_WaveViewer();
    void Act_LIBLIST();
    void Act_SpiceSmbEd();
    void Act_SchDXFExp();
    void StartDatabaseCheck();
    void Act_PrintPage();
    void Act_Fieldeditor();
    void Act_ListGenerator();
    void Act_DXFLay();
    void Act_EMA();
    void Act_MIXMODE();
    void Act_POSTPRO();
    void Act_THERM();
    void Act_LAYED();
    void Act_SPICED();
    void Act_SCHED();
    void Act_LOMED();
    void StartPadstackEditor(const QString& Cmd);
    void Act_LIBED(const QString& Cmd = {});
    void Act_EditPage(int32_t& R0);
    void Act_FILEVIEW();
    void Act_CONVMGR();
    void Ap_ConvtActivate(const QString& Aname);
    void Act_SpiceSbkMpe(int32_t Mode);
    void Act_FontEdit();
    void Act_ImpSpicNetlist();
    void Act_ImpWireSelformat(int16_t Index);

    // How child programs are started (tests replace it).
    ProgramStarter startProgram;

private:
    struct Launcher {
        const char* key;
        const char* pleaseWait;  // nullptr: none
        bool circuit;
        bool caption;
        bool waitBeforeBusyCheck;
    };
    void runLauncher(const Launcher& l, int16_t mode = 0, const QString& cmd = {});
    struct Slot {
        const ModuleKeyRow* row = nullptr;
        std::shared_ptr<com::ModuleClass> object;
    };
    Slot* slotOf(const QString& upperKey);
    void connectModule(const ModuleKeyRow& row, com::ModuleClass& object);

    os::Platform& platform_;
    HostActions& actions_;
    shr::SettingsService* settings_;
    com::ModuleFactory& factory_;
    com::ModuleCollection collection_;
    std::map<QString, Slot> registry_;  // by upper-cased module key
    std::vector<com::BwrSearchResult> dropData_;
    ValueList fields_;
    std::unique_ptr<WaveformExchange> waveform_;
    std::unique_ptr<MainServices> services_;
    std::unique_ptr<shr::CommandItemServer> commandItem_;
    void setOutCmd(const QString& command);
};

}  // namespace oxl::main
