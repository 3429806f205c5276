/*
 * Saves, exports and loads a project as ASCII files, from the menu command to the closing status
 * line. A command function checks that it may run, asks for the file name and opens a modal
 * window, where Continue starts the work. Both windows share a base that admits one run at a time
 * and gives the reader or writer its callbacks for status text and event handling. A run ends in a
 * status number: 0 for done, 1 for failed, 2 for cancelled, with -1 as the starting value. Loading
 * replaces the open project, so the load command first keeps a copy and hands the window a
 * callback that brings it back unless the load succeeds.
 */
#include "main/exchange/ascii_windows.h"

#include <QCoreApplication>

#include "main/exchange/netlist_export.h"
#include "main/project/project_helpers.h"
#include "main/project/project_model.h"
#include "main/settings/kerneltables.h"
#include "main/settings/sections.h"
#include "main/window/OXLPRJMAIN.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/safefile.h"
#include "platform/forms/controls.h"
#include "platform/forms/registry.h"
#include "platform/os/help.h"
#include "platform/os/platform.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/modal.h"
#include "shared/module_context.h"
#include "shared/services/letters.h"

namespace oxl::main {

namespace {

// A run works on the window's own thread, so clicks and repaints wait until it calls this. Pending
// events are handled for at most about 50 ms a call, which keeps the run moving. Handlers can
// therefore execute in the middle of a run, which is why BeginRun has to refuse a second start.
void Yield() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

}  // namespace

// ---- AsciiRunForm

AsciiRunForm::AsciiRunForm(shared::ModuleContext& ctx, const QString& formName, QString path)
    : DialogForm(ctx, formName), ExchangeFilePath(std::move(path)), ctx_(ctx) {
    // Ctrl+F1 is the form's whichever control has the focus: the form sees the keys first.
    KeyPreview = true;
}

void AsciiRunForm::Form_KeyUp(int& KeyCode, int& Shift) {
    // 112 is F1 and 2 is Ctrl. Shift is compared for equality, so Ctrl+Shift+F1 does not open the
    // help.
    if (KeyCode == 112 && Shift == 2) ctx_.platform().help().showTopic(this, ctx_.helpFile, ctx_.helpContext);
}

// The full text is kept in status_ because the label may hold a shortened one. The label is
// repainted at once: during a run the thread does not return to the event loop, and an ordinary
// update would show late.
void AsciiRunForm::ShowDialogStatus(const QString& text) {
    status_ = text;
    forms::setElidedText(staMessage, text);
    staMessage->repaint();
}

// Claims the form for one run and returns false if one is already going, in which case the caller
// must leave without touching anything. There is no matching end method: each F_Continue_Click
// clears running_ itself once its work is over.
bool AsciiRunForm::BeginRun() {
    if (running_) return false;
    running_ = true;
    // A fresh AsciiRun drops whatever an earlier run left in it, so the callbacks have to be set
    // after this line.
    run_ = AsciiRun{};
    run_.Yield = Yield;
    run_.ShowStatus = [this](const QString& t) { ShowDialogStatus(t); };
    F_Continue->setEnabled(false);
    F_Return->setVisible(false);
    F_Cancel->setVisible(true);
    return true;
}

// ---- OXLSASC

OXLSASC::OXLSASC(shared::ModuleContext& ctx, ProjectModel& project, SettingsStore& store, int mode,
                 QString path)
    : AsciiRunForm(ctx, QStringLiteral("OXLSASC"), std::move(path)),
      AsciiDialogMode(mode),
      project_(project),
      store_(store) {}

// Positions are x, y, width and height in twips, and those of controls inside a frame count from
// that frame. They describe the fullest layout, the one for mode 2; Form_Load hides what the other
// modes do not need and moves the rest up.
void OXLSASC::createControls() {
    setBorderStyle(3);
    setCaption(QStringLiteral("Oxlen 2000 - Saving ASCII Project "));
    setTag(QStringLiteral("10157"));
    resize(forms::twipsToPixels(8400), forms::twipsToPixels(2760));
    chkDockView = forms::makeControl<QCheckBox>(*this, nullptr, "chkDockView", {120, 120, 3000, 285},
                                                QStringLiteral("Tabular View"), "10346");
    F_FileSELFrame1 =
        forms::makeControl<QGroupBox>(*this, nullptr, "F_FileSELFrame1", {120, 450, 8160, 615},
                                      QStringLiteral("Dictionary file for Part Names: "), "99568");
    F_InpFile1 = forms::makeControl<QPushButton>(*this, F_FileSELFrame1, "F_InpFile1", {120, 240, 1000, 300},
                                                 QStringLiteral("Select"), "991166");
    F_InpFileName1 =
        forms::makeControl<QLabel>(*this, F_FileSELFrame1, "F_InpFileName1", {1200, 255, 6840, 285});
    F_FileSELFrame2 =
        forms::makeControl<QGroupBox>(*this, nullptr, "F_FileSELFrame2", {120, 1110, 8160, 615},
                                      QStringLiteral("Dictionary file for Package Names: "), "99569");
    F_InpFile2 = forms::makeControl<QPushButton>(*this, F_FileSELFrame2, "F_InpFile2", {120, 240, 1000, 300},
                                                 QStringLiteral("Select"), "991166");
    F_InpFileName2 =
        forms::makeControl<QLabel>(*this, F_FileSELFrame2, "F_InpFileName2", {1200, 255, 6840, 285});
    F_Continue = forms::makeControl<QPushButton>(*this, nullptr, "F_Continue", {120, 1860, 1500, 375},
                                                 QStringLiteral("Export"), "99671");
    F_Cancel = forms::makeControl<QPushButton>(*this, nullptr, "F_Cancel", {3450, 1860, 1500, 375},
                                               QStringLiteral("Cancel"), "99388");
    F_Return = forms::makeControl<QPushButton>(*this, nullptr, "F_Return", {6780, 1860, 1500, 375},
                                               QStringLiteral("Close"), "99422");
    staMessage = forms::makeControl<QLabel>(*this, nullptr, "staMessage", {0, 2400, 8400, 300});
    staMessage->setFrameShape(QFrame::Panel);
    staMessage->setFrameShadow(QFrame::Sunken);
    // Qt makes push buttons in a dialog auto-default, so Enter could press one of them. With this
    // off, Enter in another control does not start or leave a run.
    for (QPushButton* b : {F_Continue.get(), F_Cancel.get(), F_Return.get()}) b->setAutoDefault(false);
}

void OXLSASC::connectHandlers() {
    connect(F_Continue, &QPushButton::clicked, this, [this] { F_Continue_Click(); });
    connect(F_Cancel, &QPushButton::clicked, this, [this] { F_Cancel_Click(); });
    connect(F_Return, &QPushButton::clicked, this, [this] { F_Return_Click(); });
    // Both Select buttons share one handler; the number tells it which label and dictionary to
    // work on.
    connect(F_InpFile1, &QPushButton::clicked, this, [this] { F_InpFile_Click(1); });
    connect(F_InpFile2, &QPushButton::clicked, this, [this] { F_InpFile_Click(2); });
}

// Fits the window to AsciiDialogMode: 1 saves a project, 2 writes the wirelist, 3 the Scicards
// netlist, 4 the OrCad wirelist. It also resets the dictionaries and the count, so choices made in
// the window start from nothing.
void OXLSASC::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    chkDockView->setChecked(false);
    static const char* const captions[][2] = {{"Oxlen 2000 - Saving ASCII Project ", "10157"},
                                              {"Oxlen 2000 - Exporting Oxlen 2000/Tarvex3Wirelist", "10146"},
                                              {"Oxlen 2000 - Exporting Scicards Nelist", "10148"},
                                              {"Oxlen 2000 - Exporting OrCad PCB II WireList", "10147"}};
    // A mode outside 1 to 4 is shown as mode 1, which keeps the index into captions in range. The
    // field itself is not changed, and F_Continue_Click tests the field.
    const int mode = AsciiDialogMode >= 1 && AsciiDialogMode <= 4 ? AsciiDialogMode : 1;
    setCaption(shared::Msg(ctx_, captions[mode - 1][0], captions[mode - 1][1]));
    F_FileSELFrame1->setVisible(mode == 2 || mode == 4);
    F_FileSELFrame2->setVisible(mode == 2);
    chkDockView->setVisible(mode == 2);
    // Without dictionary frames the buttons and the status line move up and the window keeps to them.
    // The OrCad export shows only the first frame: the buttons take the second one's place.
    const int shift = mode == 2 ? 0 : mode == 4 ? 660 : 1620;
    // The same shift is taken from the buttons, the status line and the height, so their spacing
    // stays. In mode 4 the buttons go to 1860 - 660 = 1200, the status line to 1740 and the height
    // to 2100. In modes 1 and 3 the values are 240, 780 and 1140.
    const int buttons = forms::twipsToPixels(1860 - shift);
    for (QPushButton* b : {F_Continue.get(), F_Cancel.get(), F_Return.get()}) b->move(b->x(), buttons);
    staMessage->move(0, forms::twipsToPixels(2400 - shift));
    setFixedSize(forms::twipsToPixels(8400), forms::twipsToPixels(2760 - shift));
    // Qt hides a window that is already on screen when its flags change, so this has to happen
    // before the window is shown.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    F_Continue->setVisible(true);
    F_Return->setVisible(true);
    F_Cancel->setVisible(false);
    const QString sysDir =
        ctx_.settings().ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("SysDir"), {});
    // The folders and dictionaries shown are paths as deep as the installation: shortened in the middle,
    // whole in the tool tip.
    forms::setElidedText(F_InpFileName1, sysDir);
    // Until a dictionary has been loaded, the labels show the system folder, where the file dialog
    // will open.
    forms::setElidedText(F_InpFileName2, sysDir);
    PartNameDictionary = NameDictionary(1);
    PackageNameDictionary = NameDictionary(1);
    UnconnectedCount = 0;
    ShowDialogStatus(shared::Msg(ctx_, "File: ", "99686") + ExchangeFilePath);
}

// Lets the user pick a name dictionary and loads it, 1 for part names and 2 for package names.
// Anything short of a successful load puts the label and the dictionary back to the state
// Form_Load gave them.
void OXLSASC::F_InpFile_Click(int Index) {
    if (Index != 1 && Index != 2) return;
    const QString kept = statusText();
    const QString sysDir =
        ctx_.settings().ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("SysDir"), {});
    QLabel* label = Index == 1 ? F_InpFileName1.get() : F_InpFileName2.get();
    // A reference, so that both the load and the reset below act on the form's own dictionary, the
    // one runExport later hands to the exporter.
    NameDictionary& dictionary = Index == 1 ? PartNameDictionary : PackageNameDictionary;
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogRequest::Kind::Open;
    request.defaultExt = Index == 1 ? QStringLiteral("OXD") : QStringLiteral("OXS");
    request.filter = Index == 1 ? QStringLiteral("Part Names Dic.(*.OXD)|*.OXD")
                                : QStringLiteral("Package Names Dic.(*.OXS)|*.OXS");
    request.title = Index == 1 ? shared::Msg(ctx_, "Select Dictionary for Part Names:", "991175")
                               : shared::Msg(ctx_, "Select Dictionary for Package Names:", "991176");
    request.initialFolder = sysDir;
    request.flags = ui::cdl::FileMustExist | ui::cdl::PathMustExist | ui::cdl::HideReadOnly;
    const std::optional<QString> chosen = ctx_.ui().fileDialog(request);
    // Starts as a failure, so that Cancel, an empty name and an unset DictionaryHost all end in
    // the reset below without a test of their own. Only LoadNameDictionary can turn it to 0.
    // Cancelling the dialog therefore also drops a dictionary chosen earlier.
    int32_t error = 1;
    if (chosen && !chosen->isEmpty() && DictionaryHost) {
        forms::setElidedText(label, *chosen);
        ShowDialogStatus(Index == 1 ? shared::Msg(ctx_, "Parsing Part Dictionary File", "991016")
                                    : shared::Msg(ctx_, "Parsing Package Dictionary File", "991017"));
        LoadNameDictionary(store_, ctx_.settings(), *DictionaryHost, error, *chosen, dictionary);
    }
    // The loader may have filled part of the dictionary before it failed, so it is replaced by a
    // new one instead of being kept half read.
    if (error != 0) {
        forms::setElidedText(label, sysDir);
        dictionary = NameDictionary(1);
    }
    // Puts back the line that stood there before the parsing message, normally the name of the
    // export file.
    ShowDialogStatus(kept);
}

// Runs the exporter for modes 2 to 4 and returns its status. The caller must have checked the
// mode, since mode - 2 is used as an index here. The start of the result line goes back through
// prefix, whatever the outcome.
int32_t OXLSASC::runExport(QString& prefix) {
    static const char* const prefixes[][2] = {{"Wirelist(Oxlen 2000/Tarvex3 format) ", "10286"},
                                              {"Netlist (Scicards format) ", "10207"},
                                              {"Wirelist (OrCad PCB II format) ", "10283"}};
    // Mode 2 takes the first entry; mode 4 gives 4 - 2 = 2, the OrCad text.
    prefix = shared::Msg(ctx_, prefixes[AsciiDialogMode - 2][0], prefixes[AsciiDialogMode - 2][1]);
    NetlistExporter exporter(run_);
    exporter.Message = [this](const char* english, const char* number) {
        return shared::Msg(ctx_, english, number);
    };
    // The exporter gets all its input before a writer is called, and it works with the form's
    // choices as they stand at the moment of the click.
    exporter.PartNameDictionary = PartNameDictionary;
    exporter.PackageNameDictionary = PackageNameDictionary;
    exporter.TabularView = chkDockView->isChecked();
    exporter.ProjectName = project_.state().ProjectName;
    exporter.CircuitName = project_.state().CurHierName;
    exporter.UnconnectedCount = UnconnectedCount;
    // The three tests exclude each other, so one writer runs and sets the status.
    int32_t status = -1;
    if (AsciiDialogMode == 2) exporter.WriteWireList(status, ExchangeFilePath);
    if (AsciiDialogMode == 3) exporter.WriteScicardsNetlist(status, ExchangeFilePath);
    if (AsciiDialogMode == 4) exporter.WriteOrcadNetlist(status, ExchangeFilePath);
    // The exporter ends with this method, so its count and its lists are taken over into the form.
    // The count goes in and comes back, which lets it carry on from the form's value.
    UnconnectedCount = exporter.UnconnectedCount;
    Refused = exporter.Refused;
    Warnings = exporter.Warnings;
    // What the file lost or why none was written, listed for the user.
    if (status == 1 && !Refused.isEmpty())
        ctx_.ui().msgBox(shared::Msg(ctx_, "File not written: ", "991520") + ExchangeFilePath +
                             QStringLiteral("\r\n") + Refused.join(QStringLiteral("\r\n")),
                         ui::mb::OKOnly | ui::mb::Exclamation, windowTitle());
    else if (status == 0 && !Warnings.isEmpty())
        ctx_.ui().msgBox(shared::Msg(ctx_, "Other readers of the file lose: ", "991521") +
                             QStringLiteral("\r\n") + Warnings.join(QStringLiteral("\r\n")),
                         ui::mb::OKOnly | ui::mb::Information, windowTitle());
    return status;
}

// Starts the save or export, then turns the status into the closing line. Mode 1 uses the project
// writer, modes 2 to 4 go through runExport. For any other mode nothing is written and the status
// stays -1, which leaves the result line empty.
void OXLSASC::F_Continue_Click() {
    if (!BeginRun()) return;
    QString prefix;
    int32_t status = -1;
    if (AsciiDialogMode == 1) {
        prefix = shared::Msg(ctx_, "Project ", "10116");
        AsciiProjectWriter writer(ctx_, run_, &store_);
        // The header is filled before SaveAsciiProject is called: project name, program version
        // ("1.0" if the setting is absent) and the current hierarchy and page.
        const ProjectState& s = project_.state();
        writer.Header.ProjectName = s.ProjectName;
        writer.Header.Version = ctx_.settings().ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("Ver"),
                                                            QStringLiteral("1.0"));
        writer.Header.CurHierId = s.CurHierId;
        writer.Header.CurPageId = s.CurPageId;
        writer.SaveAsciiProject(status, ExchangeFilePath);
    } else if (AsciiDialogMode >= 2 && AsciiDialogMode <= 4) {
        // The current hierarchy and page are global to the kernel. They are noted here and set
        // again afterwards, so an exporter may move them while it goes through the design and the
        // user still returns to the same place.
        const int32_t hier = DB_CurHier(), page = DB_CurPage();
        status = runExport(prefix);
        DB_SetCurHier(hier);
        DB_SetCurPage(page);
    }
    running_ = false;
    RunStatus = status;
    QString result;
    // The line is put together from two texts: mode 1 with status 0 gives "Project saved O.K",
    // mode 3 with status 2 gives "Netlist (Scicards format) save cancelled".
    if (status == 0) result = prefix + shared::Msg(ctx_, "saved O.K", "991134");
    if (status == 1) result = prefix + shared::Msg(ctx_, "failed - Disk Error", "10174");
    if (status == 2) result = prefix + shared::Msg(ctx_, "save cancelled", "10241");
    project_.SetProjectCaption();
    ShowDialogStatus(result);
    // Continue does not come back, so one window serves one run; a further export needs the
    // command again.
    F_Continue->setVisible(false);
    chkDockView->setVisible(false);
    F_Return->setVisible(true);
    F_Cancel->setVisible(false);
}

void OXLSASC::F_Return_Click() {
    ctx_.forms().unload(*this);
}

// ---- OXLLASC

OXLLASC::OXLLASC(shared::ModuleContext& ctx, ProjectModel& project, SettingsStore& store, QString path)
    : AsciiRunForm(ctx, QStringLiteral("OXLLASC"), std::move(path)), project_(project), store_(store) {}

// The positions match the save window without its dictionary frames: buttons at 240, status line
// at 780, height 1140. Nothing varies by mode here, so the size is fixed at once.
void OXLLASC::createControls() {
    setBorderStyle(3);
    setCaption(QStringLiteral("Oxlen 2000 - Loading ASCII Project "));
    setTag(QStringLiteral("99626"));
    setFixedSize(forms::twipsToPixels(8400), forms::twipsToPixels(1140));
    F_Continue = forms::makeControl<QPushButton>(*this, nullptr, "F_Continue", {120, 240, 1500, 375},
                                                 QStringLiteral("Continue"), "99476");
    F_Cancel = forms::makeControl<QPushButton>(*this, nullptr, "F_Cancel", {3450, 240, 1500, 375},
                                               QStringLiteral("Cancel"), "99388");
    F_Return = forms::makeControl<QPushButton>(*this, nullptr, "F_Return", {6780, 240, 1500, 375},
                                               QStringLiteral("Close"), "99422");
    staMessage = forms::makeControl<QLabel>(*this, nullptr, "staMessage", {0, 780, 8400, 300});
    staMessage->setFrameShape(QFrame::Panel);
    staMessage->setFrameShadow(QFrame::Sunken);
    for (QPushButton* b : {F_Continue.get(), F_Cancel.get(), F_Return.get()}) b->setAutoDefault(false);
}

void OXLLASC::connectHandlers() {
    connect(F_Continue, &QPushButton::clicked, this, [this] { F_Continue_Click(); });
    connect(F_Cancel, &QPushButton::clicked, this, [this] { F_Cancel_Click(); });
    connect(F_Return, &QPushButton::clicked, this, [this] { F_Return_Click(); });
}

void OXLLASC::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    setCaption(shared::Msg(ctx_, "Oxlen 2000 - Loading ASCII Project ", "99626"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    F_Continue->setVisible(true);
    F_Return->setVisible(true);
    F_Cancel->setVisible(false);
    // Set to true only in F_Continue_Click after a run with status 0, so it stays false if the
    // window is closed without a load.
    AsciiLoadDone = false;
    ShowDialogStatus(shared::Msg(ctx_, "File: ", "99686") + ExchangeFilePath);
}

namespace {

// The one way back for the open project: whatever way a load run is left (a status, an exception, an
// allocation failure), the project kept aside comes back unless the load succeeded.
class KeptProjectGuard {
public:
    // Keeps a reference, not a copy, so the function must outlive the guard. F_Continue_Click
    // passes a member of the form and ends the guard's block while the form still exists.
    explicit KeptProjectGuard(const std::function<void()>& restore) : restore_(restore) {}
    ~KeptProjectGuard() {
        // An empty function is skipped, because calling an empty std::function throws.
        if (!armed_ || !restore_) return;
        try {
            restore_();
        } catch (...) {
            // The restore reports its own failure; nothing may leave a destructor.
        }
    }
    // A copy would be armed as well and would bring the project back a second time.
    KeptProjectGuard(const KeptProjectGuard&) = delete;
    KeptProjectGuard& operator=(const KeptProjectGuard&) = delete;
    void loaded() { armed_ = false; }

private:
    const std::function<void()>& restore_;
    bool armed_ = true;
};

}  // namespace

// Reads the file, converts its units if needed, then sets the current hierarchy and page. Returns
// -1 if the reader refuses the file, with the message already shown; otherwise 0, or the reader's
// status, or 1 if a later step fails. It restores nothing itself: any result but 0 leaves that to
// the guard in F_Continue_Click.
int32_t OXLLASC::loadFile(AsciiProjectReader& reader) {
    int32_t status = -1;
    QString error;
    // Handed on unchanged from the window. RunAsciiLoadCommand sets it for a project whose copy
    // would have to be read back from a file, so that the open design is not given up before the
    // first checks pass.
    reader.CheckFirst = CheckFirst;
    if (!reader.LoadAsciiFile(status, ExchangeFilePath, error)) {
        ctx_.ui().msgBox(shared::Msg(ctx_, "Can't read file: ", "99336") + ExchangeFilePath +
                             QStringLiteral("\r\n") + error,
                         ui::mb::OKOnly | ui::mb::Exclamation, ctx_.libraryName());
        return -1;
    }
    if (status == 0) {
        project_.host().setBusyPointer(true);
        // The destructor takes the busy pointer off again when this block is left, also when the
        // conversion throws.
        struct Pointer {
            ProjectModel& pm;
            ~Pointer() { pm.host().setBusyPointer(false); }
        } pointer{project_};
        // A failed conversion counts as a failed load, though the file was read in full: a design
        // with only part of its tables converted must not stay open.
        if (reader.ConvertUnits &&
            !ConvertDatabaseUnits(ctx_, reader.Tables, reader.TablesCarried, reader.TextSizesCarried))
            status = 1;
    }
    // A return of 0 from either call means failure. The hierarchy is set first, and the page is
    // not tried if that fails; after a status other than 0 neither is called.
    if (status == 0 && (DB_SetCurHier(reader.RestoreHierId) == 0 || DB_SetCurPage(reader.RestorePageId) == 0))
        status = 1;
    return status;
}

// Runs the load and reports it. The order matters: the guard's block ends first, so the old
// project is back before the caption, the status line and RunEnded deal with the outcome.
void OXLLASC::F_Continue_Click() {
    if (!BeginRun()) return;
    // Declared outside the guard's block because the project name is still read from it after the
    // load.
    AsciiProjectReader reader(ctx_, run_, &store_);
    int32_t status = -1;
    {
        KeptProjectGuard guard(RestoreOpenProject);
        try {
            status = loadFile(reader);
        } catch (const std::bad_alloc&) {
            // Has to be set here: the exception skipped the assignment from loadFile, so status is
            // still -1, which would close the window as if the file had been refused. This handler
            // stands before the one for std::exception, because bad_alloc derives from it and
            // would be caught there.
            status = 1;
            ctx_.ui().msgBox(shared::Msg(ctx_, "Can't read file: ", "99336") + ExchangeFilePath +
                                 QStringLiteral("\r\nOut of memory"),
                             ui::mb::OKOnly | ui::mb::Exclamation, ctx_.libraryName());
        } catch (const std::exception& e) {
            status = 1;
            ctx_.ui().msgBox(shared::Msg(ctx_, "Can't read file: ", "99336") + ExchangeFilePath +
                                 QStringLiteral("\r\n") +
                                 compat::QuotedExcerpt(QString::fromLocal8Bit(e.what())),
                             ui::mb::OKOnly | ui::mb::Exclamation, ctx_.libraryName());
        }
        // Disarms the guard just before it is destroyed. Without this, a successful load would be
        // replaced by the old project.
        if (status == 0) guard.loaded();
    }
    running_ = false;
    if (status == -1) {
        // The file was refused before anything was read: the window has nothing to show.
        RunStatus = 1;
        // Called before unload, while the form and its callback still exist. The caller sees 1, an
        // ordinary failure, and never the -1 used inside.
        if (RunEnded) RunEnded(1);
        ctx_.forms().unload(*this);
        return;
    }
    RunStatus = status;
    QString result;
    if (status == 0) {
        AsciiLoadDone = true;
        // Only a successful load may write to the project state. After a failure it already holds
        // what RestoreOpenProject put back.
        ProjectState& s = project_.state();
        s.ProjectName = reader.ProjectName;
        // The title names the project in this program: the loaded project keeps the name of its file.
        s.ProjectTitle = reader.ProjectName;
        // With job folder "D:/jobs" and a project named "AMP" the proposed path is
        // "D:/jobs/AMP.OPB".
        project_.ProposeProjectPath(project_.host().JobDir() + u'/' + reader.ProjectName +
                                    QStringLiteral(".OPB"));
        ReadProjectLabel(s.Label);
        result = shared::Msg(ctx_, "Project loaded O.K", "10122");
    } else {
        // Anything other than 0 and 2 is reported as a disk or data error, including the
        // exceptions caught above.
        result = status == 2 ? shared::Msg(ctx_, "Project load cancelled", "10121")
                             : shared::Msg(ctx_, "Project load failed - Disk/Data Error", "99514");
    }
    project_.SetProjectCaption();
    ShowDialogStatus(result);
    F_Continue->setVisible(false);
    F_Return->setVisible(true);
    F_Cancel->setVisible(false);
    // Tells the caller the outcome while the window stays open to show the result.
    // RunAsciiLoadCommand goes on with it once the window is closed.
    if (RunEnded) RunEnded(status);
}

void OXLLASC::F_Return_Click() {
    ctx_.forms().unload(*this);
}

}  // namespace oxl::main

namespace oxl::main {

// Saves the open project as an ASCII file. Each check returns before a file is written: busy
// modules, the password, the letters of the name, then the file dialog. The writing itself waits
// for Continue in the window.
void RunAsciiSaveCommand(OXLPRJMAIN& main) {
    shared::ModuleContext& ctx = main.context();
    ProjectModel& pm = main.project();
    if (main.CheckModulesBusy()) return;
    pm.host().ShowContextHelp(3, 5);
    ReadProjectLabel(pm.state().Label);
    // The whole typed text is compared; the label in memory stays as stored.
    if (!pm.CheckProjectPassword()) {
        // A wrong password beeps; backing out of the question stays silent.
        if (!pm.PasswordCancelled()) ctx.ui().beep();
        return;
    }
    // The file keeps the project's name in 8-bit letters: a name with others is refused before anything is
    // written, never saved as "?".
    if (shared::RefuseLettersNotKept(ctx, pm.state().ProjectName,
                                     QStringLiteral("Project %1 not saved").arg(pm.state().ProjectName),
                                     QStringLiteral("The name of an ASCII project"), ctx.libraryName()))
        return;
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogRequest::Kind::Save;
    request.defaultExt = QStringLiteral("OPA");
    request.filter = QStringLiteral("ASCII Projects (*.OPA)|*.OPA");
    request.title = shared::Msg(ctx, "Oxlen 2000 - ASCII Project File Name:", "10138");
    request.initialFolder = main.JobDir();
    request.fileName = pm.state().ProjectName + QStringLiteral(".OPA");
    request.flags = ui::cdl::OverwritePrompt | ui::cdl::CreatePrompt | ui::cdl::HideReadOnly;
    const std::optional<QString> chosen = ctx.ui().fileDialog(request);
    if (!chosen || chosen->isEmpty()) return;
    // Mode 1 shows no dictionary frames, so DictionaryHost is left unset.
    OXLSASC& window = ctx.forms().loadNew<OXLSASC>(ctx, pm, main.store(), 1, *chosen);
    shared::ShowModal(ctx, window);
}

// Loads an ASCII project in place of the open one. Up to the point where the old project is kept
// aside, each refusal simply returns. After that the window runs the load, and the two callbacks
// report back through local variables whether it succeeded and whether the old project was
// restored.
void RunAsciiLoadCommand(OXLPRJMAIN& main) {
    shared::ModuleContext& ctx = main.context();
    ProjectModel& pm = main.project();
    if (main.CheckModulesBusy()) return;
    pm.host().ShowContextHelp(3, 6);
    // The file is chosen first: Cancel here changes nothing.
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogRequest::Kind::Open;
    request.defaultExt = QStringLiteral("OPA");
    request.filter = QStringLiteral(
        "All ASCII Projects (*.OPA;*.OXA)|*.OPA;*.OXA|Oxlen 2000 ASCII Project(*.OPA)|*.OPA|"
        "Oxlen ASCII Project(*.OXA)|*.OXA");
    request.title = shared::Msg(ctx, "Oxlen 2000 - Select ASCII Project to Load:", "10158");
    request.initialFolder = main.JobDir();
    request.flags = ui::cdl::FileMustExist | ui::cdl::PathMustExist | ui::cdl::HideReadOnly;
    const std::optional<QString> chosen = ctx.ui().fileDialog(request);
    if (!chosen || chosen->isEmpty()) return;

    const QString name = pm.state().ProjectName;
    const QString title = QStringLiteral("Oxlen 2000");
    // A changed project offers three ways: Yes saves first, No goes on unsaved, Cancel stops. An
    // unchanged one only needs a confirmation. After No, a load that fails still brings the
    // unsaved work back, with its changed mark.
    if (pm.IsProjectChanged()) {
        const ui::Answer a = ctx.ui().msgBox(shared::Msg(ctx, "Project: <", "10125") + name +
                                                 shared::Msg(ctx, "> has changed.", "1068") +
                                                 QStringLiteral("\r\n") + shared::Msg(ctx, "Save ?", "10292"),
                                             ui::mb::YesNoCancel | ui::mb::Question, title);
        if (a == ui::Answer::Cancel) return;
        if (a == ui::Answer::Yes) {
            main.SetBackupTimer(false);
            int32_t error = 0;
            pm.SaveProject(error, 0);
            // If the save failed, the load is given up, since the user asked to have the changes
            // on disk first.
            if (error != 0) return;
            pm.SetProjectCaption();
        }
    } else if (ctx.ui().msgBox(shared::Msg(ctx, "Current Project ", "10112") + name +
                                   shared::Msg(ctx, " will be cleared.", "10281") + QStringLiteral("\r\n") +
                                   shared::Msg(ctx, "Continue ?", "99477"),
                               ui::mb::YesNo | ui::mb::Question, title) != ui::Answer::Yes) {
        return;
    }

    // The open project is kept aside whole and comes back after a refused record, a failed conversion or
    // Cancel: where its file holds it as it is, that file is the copy (nothing kept, the load frees it as a
    // load alone does, a failure opens the file again); else in memory as it is where there is room for a
    // second design (no wait), else a copy on disk. Kept as a file, it is freed only once the file passed
    // the checks that need no design.
    const ProjectState keptState = pm.state();
    // Read after the save question, so it is false if the user has just saved. State, mark and
    // settings are copied by value because the load writes into the live ones.
    const bool keptChanged = pm.IsProjectChanged();
    const SettingsStore keptStore = main.store();
    KeptDesign kept;
    // The tests run from the cheapest copy to the dearest. If the file holds the design but
    // KeepAsItsFile fails, the choice falls through to memory or disk.
    if (pm.FileHoldsOpenDesign() && kept.KeepAsItsFile(keptState.ProjectPath)) {
        // nothing to copy
    } else if (KeptDesign::RoomForSecondDesign()) {
        kept.KeepInMemory();
    } else {
        pm.host().setBusyPointer(true);
        kept.Keep();
        pm.host().setBusyPointer(false);
    }
    bool restored = false;
    // Stays -1 if the window is closed without a run. The callbacks below capture these locals by
    // reference, which works because ShowModal returns only after the window is closed.
    int32_t result = -1;
    OXLLASC& window = ctx.forms().loadNew<OXLLASC>(ctx, pm, main.store(), *chosen);
    window.RestoreOpenProject = [&] {
        // Asked before BringBack, so that the answer describes the copy as it was kept.
        const bool fromFile = kept.KeptAsFile();
        const bool back = kept.BringBack();
        // Without a design to bring back, an empty one is made so that the program still has a
        // project to work on.
        if (!back) pm.CreateEmptyProject();
        // Comes after CreateEmptyProject, so that the kept state wins over what that call set, and
        // before the branch for a lost design, which clears the path again. The other way round,
        // the old path would return beside an empty design.
        pm.state() = keptState;
        main.store() = keptStore;
        pm.SetProjectChanged(keptChanged ? 1 : 0);
        // Opened again from its file: that file holds it, Save writes there without asking.
        if (back && fromFile) pm.SetProjectPath(keptState.ProjectPath);
        if (!back) {
            // The design is lost: the empty one in its place is not that file's content, and Save must
            // never write it over the file.
            pm.state().ProjectPath.clear();
            pm.state().ProjectTitle = QStringLiteral("Untitled");
            pm.SetProjectChanged(0);
        }
        restored = true;
    };
    window.RunEnded = [&](int32_t status) { result = status; };
    // True makes the reader check the file before the open design is freed; it must be set before
    // the window is shown.
    window.CheckFirst = kept.ReadBackFromFile();
    shared::ShowModal(ctx, window);
    for (int n = 1; n <= 3; ++n) MakeHeap(n, 0);
    // Three outcomes: loaded, failed with the old project restored, or closed without a run. The
    // kept copy is dropped in the first and the last; in the second, BringBack has already used
    // it.
    if (result == 0) {
        kept.Drop();
        const char* dbName = O_GetName(DB_DataBase());
        // The name held by the loaded database replaces the one F_Continue_Click took from the
        // reader. If the kernel returns null, the reader's name stays.
        if (dbName) pm.state().ProjectName = compat::fromAnsi(QByteArrayView(dbName)).trimmed();
        main.NotifyAll(QStringLiteral("UP"));
        main.NotifyAll(QStringLiteral("OPEN"));
        // A project just loaded counts as unchanged, so closing it at once raises no question
        // about saving.
        pm.SetProjectChanged(0);
        main.LinkCommandClients();
        pm.CreateHiers();
        pm.BuildTree();
        main.UpdateMainCaption();
    } else if (restored) {
        // The project that was open is back (under new handles when it was read back from a file).
        main.NotifyAll(QStringLiteral("UP"));
        pm.SetProjectCaption();
        // The hierarchy list and the tree are built anew here too, since they may still refer to
        // handles of the design that was freed.
        pm.CreateHiers();
        pm.BuildTree();
        main.UpdateMainCaption();
    } else {
        kept.Drop();  // closed without a run: the open project was never touched
    }
    // Reached after all three outcomes, so the properties shown match whichever project is now
    // open.
    pm.host().RefreshProjectProperties();
}

}  // namespace oxl::main

namespace oxl::main {

// Exports the open project in the format given by mode: 2 for the wirelist, 3 for Scicards, 4 for
// OrCad. Other values return at once, which keeps the index mode - 2 within the three entries of
// each table below.
void RunExportCommand(OXLPRJMAIN& main, int mode) {
    if (mode < 2 || mode > 4) return;
    shared::ModuleContext& ctx = main.context();
    ProjectModel& pm = main.project();
    if (main.CheckModulesBusy()) return;
    if (mode == 2) main.PleaseWait(QStringLiteral("Export Oxlen 2000/Tarvex111 Wirelist"));
    static const int helpMenus[] = {5, 6, 7};
    // Mode 3, for example, takes helpMenus[1], which is 6.
    pm.host().ShowContextHelp(4, helpMenus[mode - 2]);
    static const char* const filters[] = {"Wirelist Files (*.WRL)|*.WRL",
                                          "Scicards Netlist Files (*.NET)|*.NET",
                                          "OrCad PCB II Files (*.NET)|*.NET"};
    static const char* const titles[][2] = {{"Oxlen 2000 - Wirelist File Name:", "10164"},
                                            {"Scicards Netlist File Name:", "10250"},
                                            {"OrCad PCB II Wirelist File Name:", "10216"}};
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogRequest::Kind::Save;
    // Scicards and OrCad files share the extension NET; only the mode, not the file name, tells
    // the exporter which format to write.
    request.defaultExt = mode == 2 ? QStringLiteral("WRL") : QStringLiteral("NET");
    request.filter = QString::fromLatin1(filters[mode - 2]);
    request.title = shared::Msg(ctx, titles[mode - 2][0], titles[mode - 2][1]);
    request.initialFolder = main.JobDir();
    request.fileName = pm.state().ProjectName + (mode == 2 ? QStringLiteral(".wrl") : QStringLiteral(".net"));
    request.flags = ui::cdl::OverwritePrompt | ui::cdl::CreatePrompt | ui::cdl::HideReadOnly;
    const std::optional<QString> chosen = ctx.ui().fileDialog(request);
    if (!chosen || chosen->isEmpty()) return;
    // Left until a file has been chosen, so that Cancel in the dialog does not cost this work, and
    // done before the window can start an export.
    main.CalcHierDetails();
    OXLSASC& window = ctx.forms().loadNew<OXLSASC>(ctx, pm, main.store(), mode, *chosen);
    // Must be set before the window is shown: F_InpFile_Click treats an unset host as a failed
    // load and would reject every dictionary.
    window.DictionaryHost = &main;
    shared::ShowModal(ctx, window);
}

}  // namespace oxl::main
