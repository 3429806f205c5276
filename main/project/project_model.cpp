#include "main/project/project_model.h"

#include <QFile>
#include <QFileInfo>
#include <exception>
#include <limits>

#include "main/project/OPTNINPT.h"
#include "main/project/OXLHIER.h"
#include "main/project/page_maintenance.h"
#include "main/project/pictures.h"
#include "main/project/project_helpers.h"
#include "oxlkrn/kernel.h"
#include "platform/com/viewers.h"
#include "platform/compat/codec.h"
#include "platform/compat/paths.h"
#include "platform/compat/safefile.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/controls/data_object.h"
#include "platform/forms/registry.h"
#include "platform/os/memory.h"
#include "platform/ui/interaction.h"
#include "shared/modal.h"
#include "shared/module_context.h"

namespace oxl::main {

namespace {
constexpr char kUntitled[] = "Untitled";
constexpr char kMainHier[] = "MAINHIER";
constexpr char kMainPage[] = "MAINPAGE";
const QString kFilter = QStringLiteral("Oxlen 2000 Project Files (*.OPB)|*.OPB");
const QString kCrLf = QStringLiteral("\r\n");
}  // namespace

ProjectHost::~ProjectHost() = default;

ProjectModel::ProjectModel(shared::ModuleContext& ctx, ProjectHost& host) : ctx_(ctx), host_(host) {}

ProjectModel::~ProjectModel() = default;

// ---- explorer -------------------------------------------------------------------------------------------

void ProjectModel::setExplorerTree(forms::TreeView* tree) {
    tree_ = tree;
}

void ProjectModel::attachExplorerEvents(forms::TreeView& tree) {
    using Node = forms::TreeView::Node;
    auto node = [this](Node* n) {
        if (n) NodeEvent(n->Key());
    };
    QObject::connect(&tree, &forms::TreeView::NodeClick, &tree, node);
    QObject::connect(&tree, &forms::TreeView::Expand, &tree, node);
    QObject::connect(&tree, &forms::TreeView::Collapse, &tree, node);
    QObject::connect(&tree, &forms::TreeView::MouseDown, &tree,
                     [this](int button, int, float, float) { lastMouseButton_ = button; });
    QObject::connect(&tree, &forms::TreeView::OLEDragOver, &tree,
                     [](forms::DataObject& data, int& effect, int, int, float, float, int) {
                         effect = data.GetFormat(15) ? DragEffect(data.Files()) : 0;
                     });
    QObject::connect(&tree, &forms::TreeView::OLEDragDrop, &tree,
                     [this](forms::DataObject& data, int& effect, int, int, float, float) {
                         effect = 0;
                         if (!data.GetFormat(15)) return;
                         effect = 1;
                         DropFiles(data.Files());
                     });
}

void ProjectModel::CreateHiers() {
    // The working copy follows the project; the walk changes nothing the project keeps, so nothing of the
    // copy goes back (a copy older than the project would switch its layers back on).
    host_.TakeProjectSettings();
    explorer_.CreateHiers();
}

void ProjectModel::BuildTree(const QString& pageName) {
    explorer_.ProjectTitle = state_.ProjectTitle;
    if (tree_) {
        explorer_.BuildTree(*tree_, pageName);
    } else {
        explorer_.UpdatePrjtreeName(nullptr);
    }
}

void ProjectModel::UpdatePrjtreeName() {
    explorer_.ProjectTitle = state_.ProjectTitle;
    explorer_.UpdatePrjtreeName(tree_);
}

QString ProjectModel::selectedNodeKey() const {
    if (!tree_) return {};
    forms::TreeView::Node* n = tree_->SelectedItem();
    return n ? n->Key() : QString();
}

void ProjectModel::NodeEvent(const QString& nodeKey) {
    if (NodeFamily(nodeKey) != state_.SelectedNodeKey) {
        state_.SelectedNodeKey = NodeFamily(nodeKey);
        host_.CreateTaskList();
    }
    state_.SelectedNodeKey = NodeFamily(nodeKey);
    if (lastMouseButton_ == 2) host_.CreateTaskPopup();
    lastMouseButton_ = 0;
}

void ProjectModel::FollowSelectedNode(const QString& preferredKey) {
    if (!tree_) {
        if (!preferredKey.isEmpty()) state_.SelectedNodeKey = NodeFamily(preferredKey);
        return;
    }
    if (!preferredKey.isEmpty())
        if (forms::TreeView::Node* n = tree_->Nodes(preferredKey)) tree_->setSelectedItem(n);
    if (!tree_->SelectedItem())
        if (forms::TreeView::Node* root = tree_->Nodes(QStringLiteral("OX1"))) tree_->setSelectedItem(root);
    const QString family = NodeFamily(selectedNodeKey());
    if (family != state_.SelectedNodeKey) host_.CreateTaskList();
    state_.SelectedNodeKey = family;
}

int ProjectModel::DragEffect(const QStringList& files) {
    if (files.size() != 1) return 0;
    return files.front().trimmed().right(3).toUpper() == u"OPB" ? 1 : 0;
}

void ProjectModel::DropFiles(const QStringList& files) {
    // The drop is checked again: a drag-over answer is no guarantee of what arrives.
    if (DragEffect(files) == 1) OpenProjectByName(files.front());
}

// ---- lifecycle --------------------------------------------------------------------------------------------

QString ProjectModel::titlePart(const char* english, const char* number) const {
    if (!state_.MsgBoxTitle.trimmed().isEmpty()) return state_.MsgBoxTitle;
    // A message outside a question's bracket names the action, so the title never ends in "()".
    QString t = number ? shared::Msg(ctx_, english, number) : QString::fromUtf8(english);
    t.remove(u'&');
    if (t.endsWith(QLatin1String("..."))) t.chop(3);
    return t.trimmed();
}

void ProjectModel::message(int code, const QString& text) {
    const QString title = code == 2   ? titlePart("&Save Project", "1029")
                          : code <= 4 ? titlePart("&Open Project...", "1024")
                                      : titlePart("Project", nullptr);
    ShowProjectMessage(ctx_, code, text, state_.ProductName, title);
}

QString LoadFailureReason(const QString& path) {
    const QFileInfo file(path);
    if (compat::paths::isNameTooLong(path)) return QStringLiteral("the file name is too long");
    if (!file.exists()) return QStringLiteral("the file does not exist");
    if (!file.isFile()) return QStringLiteral("it is not a file");
    if (!file.isReadable()) return QStringLiteral("no permission to read the file");
    QString why = QString::fromUtf8(K_LastError() ? K_LastError() : "").trimmed();
    const int32_t kind = K_LastFailReason();
    if (kind == KFailNotProject) return QStringLiteral("it is not a project file");
    if (kind == KFailVersion) return QStringLiteral("it was written in a format this version does not know");
    // The kernel's detail may already begin with the reason: the message says it once.
    static const QLatin1String damaged("the file is damaged");
    if (why.startsWith(damaged, Qt::CaseInsensitive)) why = why.mid(damaged.size());
    while (!why.isEmpty() && (why.front() == u':' || why.front().isSpace())) why.remove(0, 1);
    if (why == u"cannot open" || why == u"not a kernel database") {
        // Only a file with the database header that the kernel cannot read is a project that got damaged.
        // Opened without waiting: the name may have become a FIFO since the kernel looked at it.
        compat::BoundedFileReader f(path, std::numeric_limits<qint64>::max());
        if (!(f.open() && f.read(16) == QByteArray("SQLite format 3", 16)))
            return QStringLiteral("it is not a project file");
        why.clear();
    }
    if (why.isEmpty()) return damaged;
    return QStringLiteral("the file is damaged (%1)").arg(why);
}

QString SaveFailureReason(const QString& path) {
    // A planted link, FIFO, device or folder: the kernel refused it before writing and says which.
    if (K_LastFailReason() == KFailMissing) return QString::fromUtf8(K_LastError());
    if (compat::paths::isNameTooLong(path)) return QStringLiteral("the file name is too long");
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (!folder.exists()) return QStringLiteral("the folder does not exist");
    if (!folder.isDir()) return QStringLiteral("the folder is not a folder");
    if (file.exists() && !file.isFile())
        return QStringLiteral("the name is taken by something that is not a file");
    if (file.exists() && !file.isWritable()) return QStringLiteral("no permission to write the file");
    if (!file.exists() && !folder.isWritable()) return QStringLiteral("no permission to write in the folder");
    const QString why = QString::fromUtf8(K_LastError() ? K_LastError() : "").trimmed();
    if (why.isEmpty()) return QStringLiteral("the file could not be written");
    return QStringLiteral("the file could not be written (%1)").arg(why);
}

bool ProjectModel::askYesNo(const QString& prompt) {
    // A question outside an action that names itself carries the product's name rather than no title.
    const QString title = state_.MsgBoxTitle.trimmed().isEmpty() ? state_.ProductName : state_.MsgBoxTitle;
    return ctx_.ui().msgBox(prompt, ui::mb::YesNo | ui::mb::Question | ui::mb::SystemModal, title) ==
           ui::Answer::Yes;
}

bool ProjectModel::CreateEmptyProject() {
    state_.CurHierName = QString::fromLatin1(kMainHier);
    state_.CurPageName = QString::fromLatin1(kMainPage);
    DB_DiscardDataBase();
    std::string hier = kMainHier, page = kMainPage;
    bool ok = DB_CreateDataBase(kUntitled, hier, page) != 0;
    if (ok) {
        state_.CurHierName = KernelText(hier.c_str());
        state_.CurPageName = KernelText(page.c_str());
        int32_t status = 0;
        FindObjectByName(status, DB_HierarchyMap(), state_.CurHierId, state_.CurHierName);
        ok = status == 0 && DB_SetCurHier(state_.CurHierId) != 0;
        if (ok) {
            FindObjectByName(status, DB_PageMap(), state_.CurPageId, state_.CurPageName);
            ok = status == 0 && DB_SetCurPage(state_.CurPageId) != 0;
        }
    }
    if (!ok) {
        ctx_.ui().msgBox(shared::Msg(ctx_, "Can't create project", "99301"),
                         ui::mb::Critical | ui::mb::SystemModal, ctx_.libraryName());
        host_.NotifyAll(QStringLiteral("EX"));
        host_.EndProgram();
    }
    return ok;
}

void ProjectModel::SetProjectCaption() {
    state_.DatabaseId = DB_DataBase();
    state_.ProjectName = ObjectName(state_.DatabaseId);
    if (state_.ProjectName.trimmed().toUpper() != state_.ProjectTitle.trimmed().toUpper()) {
        state_.ProjectName = state_.ProjectTitle;
        O_Rename(state_.DatabaseId, Ansi(state_.ProjectName).constData());
    }
    // A circuit below 1 is a module's own while it works (the simulator's flat circuit during a run): the
    // caption keeps naming the user's circuit.
    if (DB_CurHier() >= 1 || state_.CurHierId < 1) {
        state_.CurHierId = DB_CurHier();
        state_.CurHierName = ObjectName(OM_Object(DB_HierarchyMap(), state_.CurHierId));
        state_.CurPageId = DB_CurPage();
        state_.CurPageName = ObjectName(DB_Page(state_.CurPageId));
        state_.PageOutlineBranch = -100 - state_.CurPageId;
    }
    const int32_t value = 25400;
    if (uint8_t* t16 = E_SysTable(16)) E_MemCopy(t16, &value, 4);
    state_.MainCaption = QStringLiteral("Oxlen 2000 - ") + state_.ProjectName +
                         shared::Msg(ctx_, " (Circuit: ", "223") + state_.CurHierName + u')';
    host_.ShowMainCaption(state_.MainCaption);
}

bool ProjectModel::IsProjectChanged() const {
    int32_t value = 0;
    if (const uint8_t* t = E_SysTable(18)) E_MemCopy(&value, t, 4);
    return value != 0;
}

void ProjectModel::ResetProjectChanged() {
    SetProjectChanged(0);
}

void ProjectModel::SetProjectChanged(int32_t value) {
    if (uint8_t* t = E_SysTable(18)) E_MemCopy(t, &value, 4);
}

void MarkProjectChanged() {
    const int32_t value = 1;
    if (uint8_t* t = E_SysTable(18)) E_MemCopy(t, &value, 4);
}

void ProjectModel::ClearProject(int32_t op, int32_t bits) {
    host_.SetBackupTimer(false);
    state_.ProjectTitle = QString::fromLatin1(kUntitled);
    // The cleared project is no longer the file it came from: caption and path say the same.
    state_.ProjectPath.clear();
    if (!CreateEmptyProject()) return;
    SetProjectPath(QString());
    O_Mask(OM_Object(DB_HierarchyMap(), state_.CurHierId), op, bits);
    SetProjectCaption();
    host_.ApplyDefaultSettingsToProject();
    ReadProjectLabel(state_.Label);
    ResetHierStackFile();
    CreateHiers();
    BuildTree();
}

bool ProjectModel::offerSave(const char* questionEnglish, const char* questionNumber) {
    if (!IsProjectChanged()) return true;
    const QString prompt = shared::Msg(ctx_, "Project: <", "10125") + state_.ProjectName +
                           shared::Msg(ctx_, "> has changed.", "1068") + kCrLf +
                           shared::Msg(ctx_, questionEnglish, questionNumber);
    const ui::Answer a = ctx_.ui().msgBox(
        prompt, ui::mb::YesNoCancel | ui::mb::Question | ui::mb::SystemModal, state_.MsgBoxTitle);
    if (a == ui::Answer::Cancel) {
        state_.MsgBoxTitle.clear();
        return false;
    }
    if (a == ui::Answer::Yes) {
        host_.SetBackupTimer(false);
        int32_t error = 0;
        SaveProject(error, 0);
        SetProjectCaption();
        // A project that could not be saved is not replaced.
        if (error != 0) return false;
    }
    return true;
}

void ProjectModel::Act_NewProj() {
    if (host_.CheckModulesBusy()) return;
    host_.ShowContextHelp(3, 1);
    const QString keptTitle = state_.MsgBoxTitle;
    state_.MsgBoxTitle = QStringLiteral("Oxlen 2000");
    auto clear = [&] {
        state_.ProjectPath.clear();
        ClearProject(0, 2);
        for (int n = 1; n <= 3; ++n) MakeHeap(n, 0);
        host_.NotifyAll(QStringLiteral("UP"));
    };
    if (IsProjectChanged()) {
        const QString prompt = shared::Msg(ctx_, "Project: <", "10125") + state_.ProjectName +
                               shared::Msg(ctx_, "> has changed.", "1068") + kCrLf +
                               shared::Msg(ctx_, "Save ?", "10292");
        const ui::Answer a = ctx_.ui().msgBox(
            prompt, ui::mb::YesNoCancel | ui::mb::Question | ui::mb::SystemModal, state_.MsgBoxTitle);
        state_.MsgBoxTitle = keptTitle;
        if (a == ui::Answer::Cancel) return;
        if (a == ui::Answer::Yes) {
            host_.SetBackupTimer(false);
            int32_t error = 0;
            SaveProject(error, 0);
            if (error != 0) return;
            SetProjectCaption();
        }
        clear();
    } else {
        const QString prompt = shared::Msg(ctx_, "Current Project <", "10112") + state_.ProjectName +
                               shared::Msg(ctx_, "> will be cleared.", "10281") + kCrLf +
                               shared::Msg(ctx_, "Continue ?", "99477");
        const bool yes = askYesNo(prompt);
        state_.MsgBoxTitle = keptTitle;
        if (yes) clear();
    }
    host_.ShowStatusText(shared::Msg(ctx_, "Loading project.Please Wait...", "10306"));
    SetProjectChanged(0);
    host_.LinkCommandClients();
    CreateHiers();
    BuildTree();
    SetProjectCaption();
    host_.UpdateMainCaption();
    host_.RefreshProjectProperties();
    host_.ShowStatusText(QString());
    FollowSelectedNode(QStringLiteral("OX3"));
}

void ProjectModel::SetProjectPath(const QString& path) {
    // One spelling of the file however it was typed: the recent list and every comparison see the same.
    state_.ProjectPath = compat::paths::cleaned(path);
    pathDatabase_ = DB_DataBase();
    reworkedDatabase_ = 0;
}

bool ProjectModel::FileHoldsOpenDesign() const {
    return DB_DataBase() != 0 && DB_DataBase() == pathDatabase_ && DB_DataBase() != reworkedDatabase_ &&
           !state_.ProjectPath.isEmpty() && !IsProjectChanged() && QFileInfo(state_.ProjectPath).isFile();
}

void ProjectModel::ProposeProjectPath(const QString& path) {
    state_.ProjectPath = compat::paths::cleaned(path);
    pathDatabase_ = 0;
}

void ProjectModel::FollowOpenDatabase(const QString& databaseName) {
    // The kernel holds the name in 8-bit letters: a title it holds so ("Проект" as "??????") stays.
    if (compat::toAnsi(state_.ProjectTitle) != compat::toAnsi(databaseName))
        state_.ProjectTitle = databaseName;
    if (DB_DataBase() == pathDatabase_) return;
    // Another database than the one the project file holds: an import's new project, or the open one
    // brought back after a failed import. No file holds it for sure: Save asks before it replaces one.
    // Under the open project's name it keeps that project's file, else its file is its name in the job
    // folder; a name that is no plain name (a file may name "../../x") proposes no file: Save asks.
    // The kernel's copy of the name is the project's own name in 8-bit letters ("схема-回路" held as
    // "?????-??"): that copy is compared with the project's own name as the kernel would hold it, and the
    // project keeps its own name and file; a "?" the kernel put for a letter it lacks never names a file.
    const QString name = databaseName.trimmed();
    const bool ownName =
        compat::toAnsi(name).compare(compat::toAnsi(state_.ProjectName.trimmed()), Qt::CaseInsensitive) == 0;
    if (!state_.ProjectPath.isEmpty() && ownName) {
        ProposeProjectPath(state_.ProjectPath);
        return;
    }
    ProposeProjectPath(name.isEmpty() || name == QLatin1String(kUntitled) || name.contains(u'?') ||
                               !compat::paths::plainNameRefusal(name).isEmpty()
                           ? QString()
                           : host_.JobDir() + u'/' + name + QStringLiteral(".OPB"));
}

void ProjectModel::SaveProject(int32_t& error, int32_t mode) {
    error = 1;
    QString name, path;
    bool ask = state_.ProjectName == QLatin1String(kUntitled) || mode != 0;
    if (!ask) {
        name = state_.ProjectName;
        path = state_.ProjectPath;
        // A name that would lead out of the job folder is no file name there, nor is one with the "?" of a
        // letter the kernel's 8-bit copy lacked: the user chooses one.
        if (path.isEmpty() && (!compat::paths::plainNameRefusal(name).isEmpty() || name.contains(u'?')))
            ask = true;
        if (path.isEmpty()) path = host_.JobDir() + u'/' + name + QStringLiteral(".OPB");
        if (!ask && pathDatabase_ != DB_DataBase() && QFileInfo::exists(path)) {
            // The file holds another design than the open one (an import named as an earlier project):
            // replaced only when the user says so, as the Save As dialog asks; No lets the user choose
            // another file.
            const QString prompt = path + shared::Msg(ctx_, " already exists", "99196") + u'.' + kCrLf +
                                   QStringLiteral("Do you want to replace it?");
            const ui::Answer a = ctx_.ui().msgBox(
                prompt,
                ui::mb::YesNoCancel | ui::mb::Exclamation | ui::mb::DefaultButton2 | ui::mb::SystemModal,
                shared::Msg(ctx_, "Oxlen 2000 - Project File Name:", "99617"));
            if (a == ui::Answer::Cancel) return;
            ask = a != ui::Answer::Yes;
        }
    }
    if (ask) {
        ui::FileDialogRequest r;
        r.kind = ui::FileDialogRequest::Kind::Save;
        r.defaultExt = QStringLiteral("OPB");
        r.filter = kFilter;
        r.title = shared::Msg(ctx_, "Oxlen 2000 - Project File Name:", "99617");
        r.initialFolder = host_.JobDir();
        r.flags = 0x2006;
        r.fileName = state_.ProjectName + QStringLiteral(".OPB");
        const std::optional<QString> chosen = ctx_.ui().fileDialog(r);
        if (!chosen || chosen->isEmpty()) return;
        path = *chosen;
        const QString file = path.section(u'/', -1);
        name = file.section(u'.', 0, 0);
        if (name.isEmpty()) return;
        // The name typed becomes the file's name exactly: a line break, a "\\" (a folder to the kernel) or a
        // drive in it is refused before anything is written. Dots after the name are the file's own.
        QString why = compat::paths::plainNameRefusal(name);
        if (why.isEmpty()) why = compat::paths::plainNameRefusal(QString(file).remove(u'.'));
        if (!why.isEmpty()) {
            message(2,
                    QStringLiteral(": ") + path + kCrLf + QStringLiteral("The name is no file name: ") + why);
            return;
        }
    }
    host_.setBusyPointer(true);
    QString keptTitle, keptName;
    bool saved = false;
    {
        // The file's image of a large design takes some 100 MB of fresh memory.
        const os::LargeWork largeWork;
        for (int n = 1; n <= 3; ++n) SaveHeap(n);
        host_.SaveSimulatorWork();
        keptTitle = state_.ProjectTitle;
        keptName = ObjectName(DB_DataBase());
        state_.ProjectTitle = name;
        O_Rename(DB_DataBase(), Ansi(name).constData());
        host_.NotifyAll(QStringLiteral("SAVE"));
        saved = DB_SaveDataBase(QFile::encodeName(path).constData()) != 0;
    }
    if (!saved) {
        // The project keeps the name and file it had: nothing was written under the new ones.
        state_.ProjectTitle = keptTitle;
        O_Rename(DB_DataBase(), Ansi(keptName).constData());
        host_.setBusyPointer(false);
        message(2, QStringLiteral(": ") + path + kCrLf + SaveFailureReason(path));
        host_.UpdateMainCaption();
        return;
    }
    host_.UpdateMainCaption();
    host_.setBusyPointer(false);
    SetProjectPath(path);
    error = 0;
    // The save's database image and pages are freed now.
    os::ReturnFreedMemory();
}

void ProjectModel::Act_SaveProj() {
    if (host_.CheckModulesBusy()) return;
    host_.ShowContextHelp(3, 3);
    host_.SetBackupTimer(false);
    int32_t error = 0;
    SaveProject(error, 0);
    if (error != 0) return;
    SetProjectCaption();
    host_.UpdateMainCaption();
    if (host_.BackupON()) host_.SetBackupTimer(true);
    SetProjectChanged(0);
    host_.RecentFilesChanged(state_.ProjectPath);
    FollowSelectedNode();
}

void ProjectModel::Act_SaveProjAs() {
    if (host_.CheckModulesBusy()) return;
    host_.ShowContextHelp(3, 4);
    host_.SetBackupTimer(false);
    int32_t error = 0;
    SaveProject(error, -1);
    if (error != 0) return;
    SetProjectCaption();
    host_.UpdateMainCaption();
    if (host_.BackupON()) host_.SetBackupTimer(true);
    SetProjectChanged(0);
    host_.RecentFilesChanged(state_.ProjectPath);
    host_.RefreshProjectProperties();
    FollowSelectedNode();
}

QString ProjectModel::TitleFromPath(const QString& path) {
    const QString last = path.section(u'/', -1).section(u'\\', -1);
    const int dot = last.lastIndexOf(u'.');
    return dot >= 1 ? last.left(dot) : QString();
}

bool ProjectModel::CheckProjectPassword(const QString& projectName) {
    passwordCancelled_ = false;
    if (state_.Label.PasswordFlag == 0) return true;
    state_.TypedPassword.clear();
    // The close box and Cancel leave it set; only Accept or Enter clear it.
    passwordCancelled_ = true;
    passwordPromptName_ = projectName;
    OPTNINPT& prompt = ctx_.forms().loadNew<OPTNINPT>(ctx_, *this);
    shared::ShowModal(ctx_, prompt);
    passwordPromptName_.clear();
    return !passwordCancelled_ && PasswordMatches(state_.Label, state_.TypedPassword);
}

// The open database stays in memory, set aside by the kernel when the next load or import replaces it: no
// copy is written to disk, so that keeping even a large project costs nothing.
bool ProjectModel::KeepOpenProject() {
    keptHeldPathFile_ = DB_DataBase() != 0 && DB_DataBase() == pathDatabase_;
    haveKept_ = DB_DataBase() != 0 && K_KeepDataBase() != 0;
    return haveKept_;
}

bool ProjectModel::BringBackKeptProject() {
    const bool ok = haveKept_ && K_BringBackDataBase() != 0;
    // The project that came back is the one its file holds, under the new handle the kernel gave it.
    if (ok && keptHeldPathFile_) pathDatabase_ = DB_DataBase();
    DropKeptProject();
    return ok;
}

void ProjectModel::DropKeptProject() {
    K_DropKeptDataBase();
    haveKept_ = false;
}

int ProjectModel::loadProject(const QString& path) {
    host_.setBusyPointer(true);
    host_.ShowStatusText(shared::Msg(ctx_, "Loading project.Please Wait...", "10306"));
    // The open project is kept aside, so that a project refused by its password leaves it as it was.
    KeepOpenProject();
    E_SetString("OLDDB", "0");
    const int32_t r = DB_LoadDataBase(QFile::encodeName(path).constData());
    host_.setBusyPointer(false);
    host_.ShowStatusText(QString());
    if (r == 0) {
        DropKeptProject();
        // The kernel keeps the open database when a load fails; the user learns why it failed.
        message(1, path + kCrLf + LoadFailureReason(path));
        return 1;
    }
    ReadProjectLabel(state_.Label);
    if (!CheckProjectPassword(TitleFromPath(path))) {
        if (!PasswordCancelled()) {
            message(1, path + kCrLf + QStringLiteral("wrong password"));
            ctx_.ui().beep();
        }
        if (!BringBackKeptProject()) {
            const QString keptPath = state_.ProjectPath;
            ClearProject(0, 2);
            state_.ProjectPath = keptPath;
        }
        ReadProjectLabel(state_.Label);
        SetProjectCaption();
        for (int n = 1; n <= 3; ++n) MakeHeap(n, -1);
        return 2;
    }
    DropKeptProject();
    SetProjectPath(path);
    state_.ProjectTitle = TitleFromPath(path);
    if (r == 32) {
        E_SetString("OLDDB", "1");
        host_.UpgradeOlderDatabase();
        reworkedDatabase_ = DB_DataBase();
    } else if (r == 2000) {
        host_.CleanUpProjectLibrary();
        reworkedDatabase_ = DB_DataBase();
    }
    return 0;
}

void ProjectModel::openPath(const QString& path, Origin origin) {
    host_.SetBackupTimer(false);
    const int result = loadProject(path);
    if (result == 1) return;
    if (result == 2) {
        // The project refused by its password is gone; the modules get the open project again.
        host_.NotifyAll(QStringLiteral("UP"));
        CreateHiers();
        BuildTree();
        host_.UpdateMainCaption();
        host_.RefreshProjectProperties();
        FollowSelectedNode();
        if (host_.BackupON()) host_.SetBackupTimer(true);
        return;
    }
    SetProjectCaption();
    // The project keeps the sizes it was saved with; only a new project takes the settings file's.
    host_.TakeProjectSizeSettings();
    for (int n = 1; n <= 3; ++n) MakeHeap(n, -1);
    host_.NotifyAll(QStringLiteral("UP"));
    host_.NotifyAll(QStringLiteral("OPEN"));
    if (host_.BackupON()) host_.SetBackupTimer(true);
    SetProjectChanged(0);
    host_.RecentFilesChanged(state_.ProjectPath);
    // The design this one replaced and the file's reading are freed now.
    os::ReturnFreedMemory();
    if (origin != Origin::ByName) host_.LinkCommandClients();
    CreateHiers();
    BuildTree();
    host_.UpdateMainCaption();
    // The properties window never keeps the label of the project it replaced, however it was opened.
    host_.RefreshProjectProperties();
    if (origin != Origin::ByName) ResetHierStackFile();
    FollowSelectedNode(origin != Origin::ByName ? QStringLiteral("OX3") : QString());
    OfferUpgradeSave();
}

void ProjectModel::Act_OpenProj() {
    if (host_.CheckModulesBusy()) return;
    host_.ShowContextHelp(3, 2);
    if (!offerSave("Save?", "10244")) return;
    host_.SetBackupTimer(false);
    host_.yield();
    ui::FileDialogRequest r;
    r.kind = ui::FileDialogRequest::Kind::Open;
    r.defaultExt = QStringLiteral("OPB");
    r.filter = kFilter;
    r.title = shared::Msg(ctx_, "Oxlen 2000 - Select Project File to Load", "10160");
    r.initialFolder = host_.JobDir();
    r.flags = 0x1804;
    const std::optional<QString> chosen = ctx_.ui().fileDialog(r);
    if (!chosen || chosen->isEmpty()) return;
    openPath(*chosen, Origin::Dialog);
}

void ProjectModel::OpenProjectByName(const QString& path) {
    if (host_.CheckModulesBusy()) return;
    // The path comes from a menu, a setting, a command or a drop: it must name a regular file (a FIFO or a
    // device would block or never end), checked before the open project is touched.
    if (!QFileInfo(path).isFile()) {
        message(4, path);
        return;
    }
    host_.ShowContextHelp(3, 10);
    if (!offerSave("Save?", "10244")) return;
    openPath(path, Origin::ByName);
}

void ProjectModel::RevertProject(const QString& entry) {
    if (host_.CheckModulesBusy()) return;
    const QString trimmed = entry.trimmed();
    const int dot = trimmed.indexOf(u'.');
    const QString path = (dot >= 0 ? trimmed.mid(dot + 1) : trimmed).trimmed();
    if (path == state_.ProjectPath.trimmed()) {
        if (!askYesNo(shared::Msg(ctx_, "Return to saved Project:", "10234") + kCrLf + path + u'?')) return;
        ResetProjectChanged();
    }
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable()) {
        message(4, path);
        return;
    }
    if (!offerSave("Do you want to save?", "10130")) return;
    openPath(path, Origin::Revert);
}

void ProjectModel::OfferUpgradeSave() {
    const char* old = E_GetString("OLDDB");
    if (old && QByteArray(old) == "1") {
        const QString prompt =
            shared::Msg(ctx_, "The project is from an old version of Oxlen 2000.", "991500") + kCrLf +
            shared::Msg(ctx_, "Would you like to save this in new format?", "991501");
        if (ctx_.ui().msgBox(prompt, ui::mb::YesNo | ui::mb::Question | ui::mb::SystemModal,
                             shared::Msg(ctx_, "Upgrade", "4096")) == ui::Answer::Yes) {
            int32_t error = 0;
            SaveProject(error, -1);
        }
    }
    E_SetString("OLDDB", "0");
}

// ---- current circuit and page
// -------------------------------------------------------------------------------

void ProjectModel::CalcHierDetails(const QString& key) {
    SetProjectCaption();
    const int32_t before = state_.CurHierId;
    if (key.size() <= 3) return;
    const QString head = key.left(4);
    if (head != u"OX4_" && head != u"OX5_" && head != u"OX7_") return;
    const QStringList parts = UnpackUnderscore(key);
    if (parts.size() != 3) return;
    const QString name = explorer_.circuitName(parts[2].toInt());
    if (name != state_.CurHierName) {
        state_.CurHierName = name;
        int32_t status = 0;
        FindObjectByName(status, DB_HierarchyMap(), state_.CurHierId, name);
        if (status == 0 && DB_SetCurHier(state_.CurHierId) == 0) status = 1;
        state_.CurPageName = QString::fromLatin1(kMainPage);
        if (status == 0) {
            FindObjectByName(status, DB_PageMap(), state_.CurPageId, state_.CurPageName);
            if (status == 0) DB_SetCurPage(state_.CurPageId);
        }
    }
    if (state_.CurHierId != before) {
        ResetHierStackFile();
        host_.NotifyAll(QStringLiteral("UP"));
    }
}

bool ProjectModel::CalcPageDetails(const QString& key) {
    if (key.size() < 4 || key.left(4) != u"OX6_") return false;
    const QStringList parts = UnpackUnderscore(key);
    if (parts.size() < 4) return false;
    const int c = parts[2].toInt(), p = parts[3].toInt();
    state_.CurHierName = explorer_.circuitName(c);
    state_.CurPageName = explorer_.pageName(c, p);
    return true;
}

void ProjectModel::SetCurheirAndpage(int32_t& status, const QString& hierName, const QString& pageName) {
    int32_t hier = 0, page = 0;
    FindObjectByName(status, DB_HierarchyMap(), hier, hierName);
    if (status == 0 && DB_SetCurHier(hier) == 0) status = 1;
    if (status != 0) return;
    FindObjectByName(status, DB_PageMap(), page, pageName);
    if (status == 0 && DB_SetCurPage(page) == 0) status = 1;
    if (status != 0) return;
    state_.CurPageId = page;
    state_.CurHierId = hier;
}

void ProjectModel::TakeSnapshot() {
    SetProjectCaption();
    state_.SavedHierId = state_.CurHierId;
    state_.SavedHierName = state_.CurHierName;
    state_.SavedPageId = state_.CurPageId;
    state_.SavedPageName = state_.CurPageName;
}

void ProjectModel::restoreSnapshot(bool toMainPage) {
    state_.CurHierName = state_.SavedHierName;
    state_.CurPageName = toMainPage ? QString::fromLatin1(kMainPage) : state_.SavedPageName;
    state_.CurHierId = state_.SavedHierId;
    state_.CurPageId = state_.SavedPageId;
    state_.PageOutlineBranch = -100 - state_.CurPageId;
    int32_t status = 0;
    FindObjectByName(status, DB_HierarchyMap(), state_.CurHierId, state_.CurHierName);
    if (status == 0 && DB_SetCurHier(state_.CurHierId) != 0) {
        FindObjectByName(status, DB_PageMap(), state_.CurPageId, state_.CurPageName);
        if (status != 0 && toMainPage) {
            // A circuit whose pages were renamed has no MAINPAGE: its first page is current.
            int32_t pos = OM_GetFirst(DB_PageMap());
            if (const int32_t first = OM_SearchMask(DB_PageMap(), pos, 0, 0); first > 0) {
                state_.CurPageId = first;
                state_.CurPageName = ObjectName(DB_Page(first));
                status = 0;
            }
        }
        if (status == 0) DB_SetCurPage(state_.CurPageId);
        state_.PageOutlineBranch = -100 - state_.CurPageId;
    }
}

// ---- circuits and pages -----------------------------------------------------------------------------------

void ProjectModel::Act_AddCircuit() {
    if (host_.CheckModulesBusy()) return;
    host_.ShowContextHelp(3, 9);
    const QString key = selectedNodeKey();
    if (key.isEmpty()) return;
    if (key == u"OX3") {
        CreateNewHier();
        CreateHiers();
        BuildTree();
        // The project node again, and its tasks: the modules' refresh after a new circuit listed the root's.
        FollowSelectedNode(QStringLiteral("OX3"));
    }
    host_.UpdateMainCaption();
    host_.RouteIfRunning(QStringLiteral("O2KSCHVIEWER"), QStringLiteral("O2KSCHVIEWER,DH"));
    host_.RouteIfRunning(QStringLiteral("O2KLAYVIEWER"), QStringLiteral("O2KLAYVIEWER,DH"));
}

void ProjectModel::CreateNewHier() {
    if (host_.CheckModulesBusy()) return;
    TakeSnapshot();
    OXLHIER& dialog = ctx_.forms().loadNew<OXLHIER>(ctx_, *this);
    shared::ModalOptions options;
    options.place = shared::ModalOptions::Place::AsDesigned;  // the dialog placed itself while it loaded
    shared::ShowModal(ctx_, dialog, options);
    if (state_.CurHierId == state_.SavedHierId && state_.CurPageId == state_.SavedPageId) return;
    if (state_.CurHierId != state_.SavedHierId) ResetHierStackFile();
    host_.NotifyAll(QStringLiteral("UP"));
    host_.LinkCommandClients();
}

void ProjectModel::Act_ClearPage() {
    if (host_.CheckModulesBusy()) return;
    host_.ShowContextHelp(6, 2);
    TakeSnapshot();
    CalcPageDetails();
    int32_t status = 0;
    SetCurheirAndpage(status, state_.CurHierName, state_.CurPageName);
    if (status != 0) return;
    bool upDue = false;
    if (askYesNo(shared::Msg(ctx_, "Clean Page: ", "1357") + state_.CurPageName)) {
        CleanPage();
        MarkProjectChanged();
        upDue = state_.SavedHierId == state_.CurHierId;
    }
    restoreSnapshot(false);
    if (upDue) host_.NotifyAll(QStringLiteral("UP"));
    host_.RouteIfRunning(QStringLiteral("O2KSCHVIEWER"), QStringLiteral("O2KSCHVIEWER,UP"));
}

void ProjectModel::CleanPage() {
    host_.setBusyPointer(true);
    const QString cleaning = shared::Msg(ctx_, "Cleaning Page: ", "1358") + state_.CurPageName;
    host_.ShowStatusText(cleaning);
    const int32_t page = state_.CurPageId;
    // Every walk starts again from the first object after a deletion: the map changes under it.
    for (int32_t pos = OM_GetFirst(DB_SchCompMap());;) {
        const int32_t c = OM_SearchMask(DB_SchCompMap(), pos, 0, 0);
        if (c == 0) break;
        if (c < 0) continue;
        int32_t status = 0;
        KComponentRecord record;
        QString name;
        ReadComponentRecord(status, c, record, name);
        if (status != 0 || record.pageId != page) continue;
        UnpackComponent(ctx_, c, record);
        DeleteSchComponent(c, state_.CurHierId);
        pos = OM_GetFirst(DB_SchCompMap());
    }
    for (int32_t pos = OM_GetFirst(DB_BranchMap());;) {
        const int32_t b = OM_SearchMask(DB_BranchMap(), pos, 0, 0);
        if (b == 0) break;
        if (b < 0) continue;
        KBranchRecord r;
        if (B_ReadBranch(b, r) == 0 || r.pageId != page) continue;
        DeleteBranch(b);
        pos = OM_GetFirst(DB_BranchMap());
    }
    for (int32_t pos = OM_GetFirst(DB_NetMap());;) {
        const int32_t n = OM_SearchMask(DB_NetMap(), pos, 0, 0);
        if (n == 0) break;
        if (n < 0) continue;
        if (DeleteNetIfUnused(n)) pos = OM_GetFirst(DB_NetMap());
    }
    for (int32_t pos = OM_GetFirst(DB_BusMap());;) {
        const int32_t b = OM_SearchMask(DB_BusMap(), pos, 0, 0);
        if (b == 0) break;
        if (b < 0) continue;
        if (DeleteBusIfUnused(b)) pos = OM_GetFirst(DB_BusMap());
    }
    host_.ShowStatusText(cleaning + shared::Msg(ctx_, " completed", "99457"));
    DeletePagePictures(state_.CurHierId, page);
    host_.setBusyPointer(false);
    host_.UpdateMainCaption();
}

void ProjectModel::Act_Delpage() {
    if (host_.CheckModulesBusy()) return;
    host_.ShowContextHelp(6, 3);
    TakeSnapshot();
    const QString key = selectedNodeKey();
    CalcPageDetails(key);
    int32_t status = 0;
    SetCurheirAndpage(status, state_.CurHierName, state_.CurPageName);
    if (status != 0) return;
    bool upDue = false;
    // A circuit keeps at least one page: its first, and whichever page is left last whatever its name.
    if (state_.CurPageName == QLatin1String(kMainPage) || OM_GetCount(DB_PageMap()) <= 1) {
        // The box says which rule keeps the page.
        const QString why = state_.CurPageName == QLatin1String(kMainPage)
                                ? shared::Msg(ctx_, "The first page of a circuit is never deleted.", "")
                                : shared::Msg(ctx_, "A circuit keeps at least one page.", "");
        ShowPageError(ctx_, 1, state_.CurPageName + kCrLf + why, titlePart("Delete page", nullptr));
        host_.NotifyAll(QStringLiteral("UP"));
        return;
    }
    if (!askYesNo(QStringLiteral("Delete Page: ") + state_.CurPageName)) {
        restoreSnapshot(false);
        return;
    }
    CleanPage();
    state_.PageOutlineBranch = -100 - state_.CurPageId;
    DeleteBranch(state_.PageOutlineBranch);
    DeleteSymbolIfUnused(0, -((state_.CurHierId + 9) * 100 + state_.CurPageId));
    OM_Delete(DB_PageMap(), state_.CurPageId);
    MarkProjectChanged();
    const bool ofCurrentCircuit = state_.SavedHierId == state_.CurHierId;
    upDue = ofCurrentCircuit;
    const QString deletedHier = state_.CurHierName, deletedPage = state_.CurPageName;
    restoreSnapshot(ofCurrentCircuit);
    const bool current =
        DB_CurHier() == state_.CurHierId && DB_CurPage() == state_.CurPageId && state_.CurPageId != 0;
    if (current)
        host_.RouteIfRunning(QStringLiteral("O2KSCHVIEWER"),
                             QStringLiteral("O2KSCHVIEWER,DP,") + deletedHier + u',' + deletedPage);
    state_.PageOutlineBranch = -100 - state_.CurPageId;
    // The explorer model loses the page whose node was selected; another node means the current page,
    // whose position the model gives.
    int circuitNo = 0, pageNo = 0;
    const QStringList parts = UnpackUnderscore(key);
    if (key.startsWith(QStringLiteral("OX6_")) && parts.size() >= 4) {
        circuitNo = parts[2].toInt();
        pageNo = parts[3].toInt();
    } else {
        for (int c = 1; c <= explorer_.circuitCount() && circuitNo == 0; ++c) {
            if (explorer_.circuitName(c) != deletedHier) continue;
            for (int p = 1; !explorer_.pageName(c, p).isEmpty(); ++p)
                if (explorer_.pageName(c, p) == deletedPage) {
                    circuitNo = c;
                    pageNo = p;
                    break;
                }
        }
    }
    explorer_.RecreatePagestruct(circuitNo, pageNo);
    BuildTree();
    SetProjectCaption();
    host_.UpdateMainCaption();
    if (upDue) host_.NotifyAll(QStringLiteral("UP"));
}

void ProjectModel::Act_AddPage() {
    if (host_.CheckModulesBusy()) return;
    try {
        if (host_.FindModuleByClassName(QStringLiteral("clsOxlsched"))) {
            CalcHierDetails();
        } else {
            if (host_.EditPage() != 0) return;
            host_.StartSchematicEditor();
        }
        host_.SendIfLoaded(QStringLiteral("O2KSCHED"), QStringLiteral("O2KSCHED,ADDPAGE"));
    } catch (const std::exception&) {
        // A failed step ends the action; the explorer comes back as after a finished one.
    }
    if (tree_) tree_->setVisible(true);
}

void ProjectModel::Act_ViewPage() {
    if (host_.CheckModulesBusy()) return;
    int32_t circuitId = 0, pageId = 0;
    QString circuitName, pageName;
    if (!PageOfNode(selectedNodeKey(), circuitId, circuitName, pageName, pageId)) return;
    if (com::PageViewerModule* viewer = host_.StartViewer(QStringLiteral("O2KSCHVIEWER")))
        viewer->showPage(circuitId, circuitName, pageName, pageId);
    host_.UpdateMainCaption();
}

void ProjectModel::Act_Viewlayout() {
    if (host_.CheckModulesBusy()) return;
    int32_t circuitId = 0;
    QString circuitName;
    // The viewer gets the circuit even when the node names none (id 0, empty name).
    CircuitOfNode(selectedNodeKey(), circuitId, circuitName);
    if (com::PageViewerModule* viewer = host_.StartViewer(QStringLiteral("O2KLAYVIEWER")))
        viewer->showCircuit(circuitId, circuitName);
    host_.UpdateMainCaption();
}

bool ProjectModel::PageOfNode(const QString& key, int32_t& circuitId, QString& circuitName, QString& pageName,
                              int32_t& pageId) const {
    circuitId = pageId = 0;
    circuitName.clear();
    pageName.clear();
    if (key.size() > 3 && key.startsWith(QStringLiteral("OX6_"))) {
        const QStringList parts = UnpackUnderscore(key);
        if (parts.size() >= 4) {
            circuitName = explorer_.circuitName(parts[2].toInt());
            pageName = explorer_.pageName(parts[2].toInt(), parts[3].toInt());
        }
    }
    int32_t status = 0;
    FindObjectByName(status, DB_HierarchyMap(), circuitId, circuitName);
    if (status != 0) return false;
    const int32_t remembered = DB_CurHier();
    DB_SetCurHier(circuitId);
    FindObjectByName(status, DB_PageMap(), pageId, pageName);
    DB_SetCurHier(remembered);
    return true;
}

bool ProjectModel::CircuitOfNode(const QString& key, int32_t& circuitId, QString& circuitName) const {
    circuitName.clear();
    if (key.size() > 3 && key.startsWith(QStringLiteral("OX7_"))) {
        const QStringList parts = UnpackUnderscore(key);
        if (parts.size() >= 3) circuitName = explorer_.circuitName(parts[2].toInt());
    }
    int32_t status = 0;
    FindObjectByName(status, DB_HierarchyMap(), circuitId, circuitName);
    return status == 0;
}

}  // namespace oxl::main
