#pragma once
// The one open project of the main program: its lifecycle (new, open, open by name, save, save as, revert,
// clear), the project label and password, the current circuit and page, the explorer model and tree,
// and the circuit and page actions. The main window owns one ProjectModel and gives it a ProjectHost for
// what only the window has (modules, backup timer, status line, settings store, recent files).
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

#include "main/project/explorer_model.h"
#include "main/project/project_label.h"
#include "oxlen_main_export.h"

namespace oxl::shared {
class ModuleContext;
}
namespace oxl::com {
class ModuleClass;
class PageViewerModule;
}  // namespace oxl::com
namespace oxl::forms {
class TreeView;
class DataObject;
}  // namespace oxl::forms

namespace oxl::main {

// What the project model needs of the main window around it. Every member has a harmless default, so
// a window implements only what it has.
class OXLEN_MAIN_EXPORT ProjectHost {
public:
    virtual ~ProjectHost();
    // True while a module is busy (the user has been told which one).
    virtual bool CheckModulesBusy() { return false; }
    virtual void ShowContextHelp(int menu, int subMenu) { (void)menu, (void)subMenu; }
    // "All," & verb to every module ("UP", "OPEN", "SAVE", "EX").
    virtual void NotifyAll(const QString& verb) { (void)verb; }
    // A command to a module when its viewer or editor runs; false when it does not run.
    virtual bool RouteIfRunning(const QString& target, const QString& command) {
        (void)target, (void)command;
        return false;
    }
    virtual void SetBackupTimer(bool on) { (void)on; }
    virtual bool BackupON() { return false; }
    virtual QString JobDir() { return {}; }
    virtual void ShowStatusText(const QString& text) { (void)text; }
    virtual void setBusyPointer(bool on) { (void)on; }
    virtual void yield() {}
    // The main window's caption and the project node's text from the model's state.
    virtual void UpdateMainCaption() {}
    // The main window shows the caption the model just made.
    virtual void ShowMainCaption(const QString& caption) { (void)caption; }
    virtual void LinkCommandClients() {}
    virtual void RefreshProjectProperties() {}
    // What the open project keeps once (layers, sizes, grids, texts, colours) into the settings working
    // copy, exactly as the project holds it.
    virtual void TakeProjectSettings() {}
    // The project's path goes to the head of the recent files and the toolbar buttons follow.
    virtual void RecentFilesChanged(const QString& path) { (void)path; }
    // The loaded project's own text sizes, sizes and grids become the program's (after a load).
    virtual void TakeProjectSizeSettings() {}
    // The default settings of the settings file become the open project's (a new, cleared project).
    virtual void ApplyDefaultSettingsToProject() {}
    virtual void SaveSimulatorWork() {}
    // A database of the older release was loaded: the upgrade steps. Of this release: the library clean-up.
    virtual void UpgradeOlderDatabase() {}
    virtual void CleanUpProjectLibrary() {}
    // No empty project could be created: the program ends.
    virtual void EndProgram() {}
    // The task list and its pop-up follow the explorer's node events.
    virtual void CreateTaskList() {}
    virtual void CreateTaskPopup() {}

    // The module host, as the page actions use it.
    // The loaded module object of that class ("clsOxlsched"); nullptr when none is loaded.
    virtual com::ModuleClass* FindModuleByClassName(const QString& className) {
        (void)className;
        return nullptr;
    }
    // Makes the selected page current for the schematic editor; non-zero when a module is busy or the
    // page cannot be made current.
    virtual int32_t EditPage() { return 1; }
    virtual void StartSchematicEditor() {}
    // The command goes to the module only when its state slot says it is loaded.
    virtual void SendIfLoaded(const QString& key, const QString& command) { (void)key, (void)command; }
    // Starts the viewer module of the key ("O2KSCHVIEWER", "O2KLAYVIEWER"); nullptr when it is still not
    // running afterwards.
    virtual com::PageViewerModule* StartViewer(const QString& key) {
        (void)key;
        return nullptr;
    }
};

// A design change the main program made itself: the project-changed counter goes to 1 as a module's
// change sets it, so that every later save question sees it.
OXLEN_MAIN_EXPORT void MarkProjectChanged();
// Why the kernel could not load a project file, in the user's words (no file, no permission, not a
// project file, damaged); the kernel's last error must be that of the failed load.
OXLEN_MAIN_EXPORT QString LoadFailureReason(const QString& path);
// Why the kernel could not save the project to that path, in the user's words (no folder, no
// permission, a folder of that name); the kernel's last error must be that of the failed save.
OXLEN_MAIN_EXPORT QString SaveFailureReason(const QString& path);

// The project state the rest of the main program reads.
struct OXLEN_MAIN_EXPORT ProjectState {
    QString ProjectName;
    QString ProjectTitle = QStringLiteral("Untitled");
    QString ProjectPath;
    int32_t DatabaseId = 0;
    int32_t CurHierId = 0;
    QString CurHierName;
    int32_t CurPageId = 0;
    QString CurPageName;
    int32_t PageOutlineBranch = 0;
    QString MsgBoxTitle;
    QString ProductName = QStringLiteral("Oxlen 2000");
    QString SelectedNodeKey;
    QString MainCaption;  // "Oxlen 2000 - " & name & " (Circuit: " & circuit & ")"
    ProjectLabel Label;
    QString TypedPassword;
    int32_t SavedHierId = 0, SavedPageId = 0;
    QString SavedHierName, SavedPageName;
};

class OXLEN_MAIN_EXPORT ProjectModel {
public:
    ProjectModel(shared::ModuleContext& ctx, ProjectHost& host);
    ~ProjectModel();
    ProjectModel(const ProjectModel&) = delete;
    ProjectModel& operator=(const ProjectModel&) = delete;

    ProjectState& state() { return state_; }
    ExplorerModel& explorer() { return explorer_; }
    shared::ModuleContext& context() { return ctx_; }
    ProjectHost& host() { return host_; }

    // ---- explorer
    // The tree view the model draws into (the main window's treeExp); nullptr: none.
    void setExplorerTree(forms::TreeView* tree);
    // Connects the tree's node, mouse and file-drop events to the model (NodeEvent, DropFiles).
    void attachExplorerEvents(forms::TreeView& tree);
    void SetDatabaseInfo() { explorer_.SetDatabaseInfo(); }
    // The explorer's entries of every circuit and page, between reading the layer names from the kernel and
    // writing them back.
    void CreateHiers();
    void BuildTree(const QString& pageName = {});
    void UpdatePrjtreeName();
    // The key of the tree's selected node ("" when none is selected or there is no tree).
    QString selectedNodeKey() const;
    // Node events of the explorer tree: the task list follows the node family, a right button pops up.
    void NodeEvent(const QString& nodeKey);
    // The task list shows the tasks of the selected node after the tree was built again (an open, a save
    // as, a new project): the node of the preferred key is selected when given, the root when no node
    // is, and the list is rebuilt when its kind is not the selected node's.
    void FollowSelectedNode(const QString& preferredKey = {});
    void setLastMouseButton(int button) { lastMouseButton_ = button; }
    // Drops of project files on the tree: one file whose name ends in "OPB" (any case) may be dropped.
    static int DragEffect(const QStringList& files);
    void DropFiles(const QStringList& files);

    // ---- start-up and lifecycle
    // Discards the database and creates the empty project; on failure tells the user, sends "EX" and ends.
    bool CreateEmptyProject();
    void SetProjectCaption();
    bool IsProjectChanged() const;
    void ResetProjectChanged();
    void SetProjectChanged(int32_t value);
    void ClearProject(int32_t op = 0, int32_t bits = 2);
    void Act_NewProj();
    void Act_OpenProj();
    void OpenProjectByName(const QString& path);
    void Act_SaveProj();
    void Act_SaveProjAs();
    // mode 0 save, -1 save as; error 0 on success.
    void SaveProject(int32_t& error, int32_t mode);
    // entry: a recent-files button's caption ("1.<path>").
    void RevertProject(const QString& entry);
    void OfferUpgradeSave();
    static QString TitleFromPath(const QString& path);
    // The file of the open project (empty: none yet): Save writes there only while this database is open.
    void SetProjectPath(const QString& path);
    // True while the project's file holds the open design as it is: loaded from or saved to it, unchanged.
    bool FileHoldsOpenDesign() const;
    // The file Save offers for a design no file holds yet: Save asks before it replaces an existing one.
    void ProposeProjectPath(const QString& path);
    // "UP" after a module replaced the open database (an import): the new project's file is its name in
    // the job folder, and Save never replaces an existing file there without asking.
    void FollowOpenDatabase(const QString& databaseName);
    // Shows the password prompt for the project of that name (empty: the open one) and checks the typed
    // text; true when the label asks for none. PasswordCancelled tells a Cancel from a wrong password.
    bool CheckProjectPassword(const QString& projectName = {});
    bool PasswordCancelled() const { return passwordCancelled_; }
    void setPasswordCancelled(bool cancelled) { passwordCancelled_ = cancelled; }
    // The name the password prompt shows.
    QString PasswordPromptName() const {
        return passwordPromptName_.isEmpty() ? state_.ProjectName : passwordPromptName_;
    }

    // ---- current circuit and page
    void CalcHierDetails(const QString& nodeKey);
    void CalcHierDetails() { CalcHierDetails(selectedNodeKey()); }
    // The page node's circuit and page names into CurHierName and CurPageName; false for another node.
    bool CalcPageDetails(const QString& nodeKey);
    bool CalcPageDetails() { return CalcPageDetails(selectedNodeKey()); }
    void SetCurheirAndpage(int32_t& status, const QString& hierName, const QString& pageName);
    void TakeSnapshot();
    // The open database kept aside while another project is read (the open pipeline and the ASCII load):
    // false when there was none to keep. BringBackKeptProject makes it the open database again (false when
    // it could not); DropKeptProject forgets it.
    bool KeepOpenProject();
    bool BringBackKeptProject();
    void DropKeptProject();

    // ---- circuits and pages
    void Act_AddCircuit();
    void CreateNewHier();
    void Act_ClearPage();
    void Act_Delpage();
    // Removes the current page's components, wires and pictures and the nets and buses left unused.
    void CleanPage();
    // The schematic editor adds a page, started first when it is not loaded.
    void Act_AddPage();
    // The selected page in the schematic viewer; the selected layout's circuit in the layout viewer.
    void Act_ViewPage();
    void Act_Viewlayout();
    // The circuit (and page) a view action shows: false when the node names none.
    bool PageOfNode(const QString& nodeKey, int32_t& circuitId, QString& circuitName, QString& pageName,
                    int32_t& pageId) const;
    bool CircuitOfNode(const QString& nodeKey, int32_t& circuitId, QString& circuitName) const;

private:
    enum class Origin { Dialog, ByName, Revert };
    // One pipeline for every way a project is opened. 0 opened, 1 not loaded (the open project stays),
    // 2 refused by its password (the open project was brought back).
    int loadProject(const QString& path);
    void openPath(const QString& path, Origin origin);
    // Offers to save a changed project; false when the user cancelled or the save failed.
    bool offerSave(const char* questionEnglish, const char* questionNumber);
    bool askYesNo(const QString& prompt);
    void restoreSnapshot(bool deletedCurrentCircuitsPage);
    void message(int code, const QString& text);
    // The bracketed part of a message title: MsgBoxTitle, or the action's own name while it is empty.
    QString titlePart(const char* english, const char* number) const;

    shared::ModuleContext& ctx_;
    ProjectHost& host_;
    ProjectState state_;
    ExplorerModel explorer_;
    forms::TreeView* tree_ = nullptr;
    int lastMouseButton_ = 0;
    bool haveKept_ = false;
    QString passwordPromptName_;
    bool passwordCancelled_ = false;
    // The database ProjectPath holds (0: none, Save asks before it replaces an existing file there).
    int32_t pathDatabase_ = 0;
    // The open database when it was reworked right after its file was read (an older version upgraded, the
    // project library cleaned up): until it is saved, its file no longer holds it as it is.
    int32_t reworkedDatabase_ = 0;
    bool keptHeldPathFile_ = false;  // the project kept aside is the one ProjectPath holds
};

}  // namespace oxl::main
