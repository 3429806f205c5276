#pragma once
// The main window of Oxlen2000: the whole start-up in its load, the explorer and task trees, the menus
// and task toolbar of its command bar, the backup timer, the keyboard command entry and the shut-down.
// It is the module host's main window (HostActions) and the settings store's host (SettingsHost).
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <future>
#include <memory>
#include <utility>
#include <vector>

#include "main/host/host_actions.h"
#include "main/project/POSTAPT.h"
#include "main/project/project_model.h"
#include "main/settings/settingshost.h"
#include "main/settings/settingsstore.h"
#include "main/window/backup.h"
#include "main/window/profile.h"
#include "oxlen_main_export.h"
#include "platform/compat/inifile.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/form.h"
#include "platform/forms/runtime.h"

namespace oxl::shr {
class CommandItemLink;
}
namespace oxl::shared {
class ModuleContext;
}

namespace oxl::main {

class ModuleHost;
class ProjectModel;

// The keyboard command entry: "@", a command and "$" typed on the main window.
class OXLEN_MAIN_EXPORT KeyboardCommandEntry {
public:
    // A character typed; returns true with the command when "$" ends one.
    bool key(int KeyAscii, QString& command);
    // The same for a key's typed text, letters without an 8-bit byte too.
    bool typed(const QString& text, QString& command);
    const QString& buffer() const { return buffer_; }

private:
    QString buffer_;
    bool recording_ = false;
};

// The one file a drop on the task tree may open: exactly one file whose name ends in "OPB" (any case)
// and which is a readable regular file; "" otherwise.
OXLEN_MAIN_EXPORT QString DroppedProjectFile(const QStringList& files);

// Placement of the main window at start-up (twips): the stored values clamped to the work area.
struct OXLEN_MAIN_EXPORT Placement {
    double left = 0, top = 0, width = 0, height = 0;
};
OXLEN_MAIN_EXPORT Placement ClampPlacement(bool stored, Placement s, double workLeft, double workTop,
                                           double workWidth, double workHeight, double currentWidth);

class OXLEN_MAIN_EXPORT OXLPRJMAIN : public forms::MainForm,
                                     public HostActions,
                                     public SettingsHost,
                                     public ProjectHost {
    Q_OBJECT
public:
    // commandLine: the program's argument, the folder of the settings file (may be empty).
    OXLPRJMAIN(shared::ModuleContext& ctx, QString commandLine);
    ~OXLPRJMAIN() override;

    // ---- controls
    forms::Ctl<forms::TabbedDialog> mstMain;
    forms::Ctl<forms::TreeView> treeExp, treeTasks;
    forms::Ctl<QFrame> picSep;
    forms::Ctl<forms::StatusBar> staMsgLine;
    QPointer<forms::CommandBar> atbTask;
    QPointer<forms::ImageList> ImgExplist, imgTasklist;
    QPointer<forms::Timer> F_BackUp;

    // ---- form events and handlers
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, forms::UnloadMode mode) override;
    void Form_Unload(int& Cancel) override;
    void Form_Resize() override;
    void Form_Activate() override;
    void Form_KeyDown(int& KeyCode, int& Shift) override;
    void Form_KeyPress(int& KeyAscii) override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void atbTask_ToolClick(forms::Tool* tool);
    // Starts the user application of that command line (a custom tool of the task bar).
    void LoadCustomPlugin(const QString& S);
    void atbTask_BandClose(forms::Band* band);
    void treeTasks_NodeClick(forms::TreeView::Node* node);
    void F_BackUp_Timer();

    // ---- public methods of the window
    void ShutDown();
    bool LoadExplProfile();
    void LoadPictures();
    void CreateTaskList() override;
    // Builds the popup of the explorer's selected node and shows it.
    void CreateTaskPopup() override;
    void buildTaskPopup();
    void RecentFileIniread();
    void Formfill();
    void RelabelMenus();
    void IniImageRead();
    void ReadTaskPaneSettings();
    void SaveTaskPaneSettings();
    void ResizeAll();
    // Where the splitter between the explorer and the task list lies: the explorer's share of the two
    // panes' height (0.5 at first; kept per user across restarts).
    double splitFraction() const { return splitFraction_; }
    void setSplitFraction(double fraction);
    void MixedModeSaveWork();
    void SetProjectChanged(bool changed);

    // ---- HostActions
    void setMainEnabled(bool on) override;
    QString mainCaption() override;
    int mainWindowState() override;
    int dialogCount() override;
    void setBusyPointer(bool on) override;
    void yield() override;
    void PleaseWait(const QString& text) override;
    void ShowStatusText(const QString& text) override;
    void UpdateMainCaption() override;
    void ShowMainCaption(const QString& caption) override;
    void LinkCommandClients() override;
    // Creates the F_INCMD elements 3 to n of the program list (element 2 always exists).
    void LoadCommandClients();
    // F_INCMD: element i (2 to n) follows the command item of the i-th program of the list; 0 and 1 are
    // not used.
    std::vector<std::unique_ptr<shr::CommandItemLink>> F_INCMD;
    void FormUpdate() override;
    void ApplyLanguage(const QString& languageFolder) override;
    void setMessageTitle(const QString& title) override;
    int32_t GetUniqueID() override;
    void SetBackupTimer(bool on) override;
    QString ProjectName() override;
    void SetProjectName(const QString& name) override;
    void SetProjectCaption() override;
    void OpenProjectByName(const QString& file) override;
    bool IsProjectChanged() override;
    void SaveProjectNow(int32_t& status, int32_t mode) override;
    void ClearProject(int32_t operation, int32_t bits) override;
    void ResetHierStackFile() override;
    void CalcHierDetails() override;
    bool CalcPageDetails(QString& circuitName, QString& pageName) override;
    void SetCurheirAndpage(int32_t& status, const QString& circuitName, const QString& pageName) override;
    QString JobDir() override;
    QString SysDir() override;
    QString SettingsFilePath() override { return iniPath_; }
    bool AskYesNo(const QString& question) override;
    void Act_DefOptions() override;
    void Act_ProjOptions() override;
    void Act_NewProj() override;
    void Act_OpenProj() override;
    void Act_SaveProj() override;
    void Act_SaveProjAs() override;
    void Act_ASCIISaveProj() override;
    void Act_ASCIILoadProj() override;
    void Act_ExpTarvex111() override;
    void Act_ExpscicardNetlist() override;
    void Act_ExpOrcadPCBWirelist() override;
    void Act_AddCircuit() override;
    void Act_ClearPage() override;
    void Act_Delpage() override;
    void Act_AddPage() override;
    void Act_ViewPage() override;
    void Act_Viewlayout() override;
    // Project properties, aperture tables, compaction, symbol framing (main/project/project_actions.cpp).
    void Act_Projproperties() override;
    void Act_APTEdit() override;
    void CompactProjectLibrary() override;
    void FrameSymbolAndPlace(int32_t symbolId) override;

    // ---- ProjectHost
    bool CheckModulesBusy() override;
    bool RouteIfRunning(const QString& target, const QString& command) override;
    bool BackupON() override { return store_.BackupON; }
    void RecentFilesChanged(const QString& path) override;
    void TakeProjectSizeSettings() override;
    void ApplyDefaultSettingsToProject() override;
    void SaveSimulatorWork() override { MixedModeSaveWork(); }
    void ShowContextHelp(int menu, int subMenu) override;
    void EndProgram() override;
    com::ModuleClass* FindModuleByClassName(const QString& className) override;
    int32_t EditPage() override;
    void StartSchematicEditor() override;
    com::PageViewerModule* StartViewer(const QString& key) override;
    void RefreshProjectProperties() override;
    void TakeProjectSettings() override;
    void UpgradeOlderDatabase() override;
    void CleanUpProjectLibrary() override;

    // ---- SettingsHost
    QString GetServerPath() override;
    void NotifyAll(const QString& command) override;
    void SendIfLoaded(const QString& moduleKey, const QString& command) override;
    void MainWindowExeCmd(const QString& command) override;
    int32_t SystemDefaultLCID() override;
    ui::Interaction& ui() override;
    QString MessageTitle() override;

    // ---- state other parts and tests read
    shared::ModuleContext& context() { return ctx_; }
    ModuleHost& moduleHost() { return *host_; }
    ProjectModel& project() { return *project_; }
    SettingsStore& store() { return store_; }
    const ExplorerProfile& profile() const { return profile_; }
    ProjectBackup& backup() { return *backup_; }
    bool SecondInstance = false;
    bool StartupInProgress = false;
    AptDialogState aptDialog;  // the aperture dialog's choice between openings
    bool TaskListShown = true;
    bool TaskToolbarShown = true;
    // The node kind the task lists were last built for: the explorer's SelectedNodeKey.
    QString taskListNodeKind() const;
    void setTaskListNodeKind(const QString& kind);
    QString HelpFile;
    QString titleText() const { return titleText_; }
    // Why the start-up stopped ("" when it did not).
    QString startupFailure() const { return startupFailure_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls() override;
    void connectHandlers() override;
    QString msg(const char* english, const char* number);
    void startupFailed(const QString& reason);
    void BuildTree();
    void StartConfiguredApps();
    void placeWindow();
    void takeOverOldPlacement();
    void setSmallestSize();  // the least size the window manager lets the user give the window
    void fitFrameIntoWorkArea();
    void runSelectedTask();
    void explorerContextMenu(QPoint at);
    void runMenuCommand(const QString& upperName, forms::Tool& tool);
    void addTaskTool(forms::Band& band, const TaskRecord& t, int style);
    // The task list's picture as an icon, made once per picture: the task buttons are rebuilt at every
    // explorer click, and an icon made anew each time leaves new scaled copies in the pixmap cache.
    QIcon taskIcon(int picture);
    void addCustomTools(forms::Band& band);
    QString languageFolder() const;
    QString recentEntry(int k, bool& present, bool& stop);

    shared::ModuleContext& ctx_;
    std::vector<QIcon> taskIcons_;  // by picture - 1; cleared whenever the task list's pictures change
    // The explorer's and the task list's picture strips, read from the program folder on a second thread
    // while the window is built; the start-up's LoadPictures takes them, later ones read them again.
    std::future<std::pair<QImage, QImage>> stripsAhead_;
    QString commandLine_;
    SettingsStore store_;
    std::unique_ptr<ModuleHost> host_;
    std::unique_ptr<ProjectModel> project_;
    std::unique_ptr<ProjectBackup> backup_;
    ExplorerProfile profile_;
    KeyboardCommandEntry keyEntry_;
    QString iniPath_;
    // The settings writes' refusal handler set at start-up, and the one it replaced.
    compat::IniFile::RefusalHandler previousRefusalHandler_;
    bool refusalHandlerSet_ = false;
    QString titleText_;
    QString startupFailure_;
    QString profileFailure_;  // why the explorer profile could not be read
    int32_t UniqueIdCounter = 0;
    double splitFraction_ = 0.5;
    Placement placed_;      // where the start-up put the window, frame included (twips)
    bool framing_ = false;  // fitFrameIntoWorkArea moves the window
    bool draggingSplitter_ = false;
    std::array<int32_t, 2> cursors_{};
    // What the start-up has done, so that an early end releases only that.
    bool databaseCreated_ = false, heapsMade_ = false, settingsRead_ = false;
};

}  // namespace oxl::main
