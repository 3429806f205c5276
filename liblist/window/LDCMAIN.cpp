/*
 * Runs the window that writes a text list of part, symbol or package libraries. The page buttons,
 * option boxes and file selection are turned into option fields, which F_Start_Click copies into a
 * ListRequest; a ListGenerator then writes to OutputFile, and its status picks the closing
 * message. The window is also the generator's host and gives it caption, progress and event
 * yields. Those yields let clicks and even an unload in during a run, so running_, CancelRequested
 * and closedDuringRun_ are shared between the handlers and the run. Words to other modules leave
 * through NotifyClass.
 */
#include "liblist/window/LDCMAIN.h"

#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QScreen>
#include <QSignalBlocker>
#include <exception>
#include <new>

#include "liblist/dialogs/print_text.h"
#include "liblist/engine/comma_list.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/paths.h"
#include "platform/compat/safefile.h"
#include "platform/forms/registry.h"
#include "platform/forms/runtime.h"
#include "platform/os/help.h"
#include "platform/os/keys.h"
#include "platform/os/platform.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/files.h"
#include "shared/modwin/modwin.h"
#include "shared/modwin/screen_clamp.h"
#include "shared/services/fonts.h"
#include "shared/services/help.h"
#include "shared/services/module_state.h"

namespace oxl::liblist {

namespace {

// The name this module answers to in commands and under which it sends its own notices. The
// comparison in AP_ExeCmd is case-sensitive.
const char* const kModuleKey = "O2KLIBDC";
// Indexed by library kind: 0 parts, 1 symbols, 2 packages. LibraryFolders, LibraryFiles, F_SFiles,
// F_Chg and ListKind use the same order, while the page number in F_Mopt is the kind plus 1.
const char* const kPatterns[3] = {"*.PART", "*.SYMBOL", "*.PACKAGE"};
constexpr int kCreatePrompt = 0x2000, kHideReadOnly = 4, kOverwritePrompt = 2;
// Far beyond any part list the generator writes; a larger file is not printed.
constexpr qint64 kMaxPrintedFileBytes = qint64(256) << 20;

}  // namespace

// Builds the members alone. The controls are made in createControls and the library state is set
// in Form_Load, so nothing here may rely on either.
LDCMAIN::LDCMAIN(shared::ModuleContext& ctx, com::ModuleClass& owner)
    : forms::MainForm(ctx, QStringLiteral("LDCMAIN")),
      F_Fselect(static_cast<forms::FormBase&>(*this)),
      F_PrnDlg(ctx),
      ctx_(ctx),
      owner_(owner) {}

// endRun or Form_Unload may have closed the file already, so close() has to bear being called
// again.
LDCMAIN::~LDCMAIN() {
    OutputFile.close();
}

QString LDCMAIN::msg(const char* english, const char* number) {
    return shared::Msg(ctx_, english, number);
}

// ---- controls ------------------------------------------------------------------------------------------

void LDCMAIN::createControls() {
    using forms::makeControl;
    setCaption(QStringLiteral("Oxlen 2000 - Library List Generator"));
    setTag(QStringLiteral("3125"));
    KeyPreview = true;

    // The numbers are left, top, width and height in twips, counted from the parent. This strip is
    // 480 high, and both the run panel and the folder panel begin at 480, so they share one place
    // and are shown in turn.
    F_OptPan = makeControl<QFrame>(*this, nullptr, "F_OptPan", {0, 0, 7320, 480});
    const struct {
        const char* caption;
        const char* tag;
        double left, width;
    } kinds[] = {{"Set Directory", "3158", 120, 1800},
                 {"Part", "99547", 2040, 1500},
                 {"Symbol", "991157", 3660, 1500},
                 {"Package", "99816", 5280, 1700}};
    // The index is the page: 0 opens the folder panel, 1 to 3 the part, symbol and package
    // options.
    for (int i = 0; i < 4; ++i)
        F_Mopt.add(
            i, makeControl<QRadioButton>(*this, F_OptPan, "F_Mopt", {kinds[i].left, 100, kinds[i].width, 285},
                                         QString::fromLatin1(kinds[i].caption), kinds[i].tag));

    // The run panel.
    F_Prn = makeControl<QFrame>(*this, nullptr, "F_Prn", {0, 480, 7320, 4800});
    F_FPath = makeControl<QLabel>(*this, F_Prn, "F_FPath", {120, 60, 7080, 285});
    F_Fflst = makeControl<QGroupBox>(*this, F_Prn, "F_Fflst", {120, 420, 3300, 3660},
                                     QStringLiteral("File List"), "3129");
    F_Files = makeControl<forms::FileListBox>(*this, F_Fflst, "F_Files", {120, 300, 3060, 3240});
    F_Files->setSelectionMode(QAbstractItemView::MultiSelection);
    F_PrfO = makeControl<QGroupBox>(*this, F_Prn, "F_PrfO", {3540, 420, 3660, 1800},
                                    QStringLiteral("Print Format Options"), "3151");
    // The boxes stand at 300, 660, 1020 and 1380 twips. They get no text here, because openPage
    // gives them new captions for each page.
    for (int i = 0; i < 4; ++i)
        F_Options.add(i,
                      makeControl<QCheckBox>(*this, F_PrfO, "F_Options", {150, 300.0 + i * 360, 3420, 300}));
    F_PrS = makeControl<QGroupBox>(*this, F_Prn, "F_PrS", {3540, 2300, 3660, 1020},
                                   QStringLiteral("Print Selection"), "3152");
    F_Sel.add(0, makeControl<QRadioButton>(*this, F_PrS, "F_Sel", {150, 300, 3420, 285},
                                           QStringLiteral("All Files"), "3111"));
    F_Sel.add(1, makeControl<QRadioButton>(*this, F_PrS, "F_Sel", {150, 630, 3420, 285},
                                           QStringLiteral("Selected File(s)"), "3157"));
    // Agrees with AllFiles = true in Form_Load; the button and the field have to start alike.
    F_Sel[0]->setChecked(true);
    F_FrPrv = makeControl<QGroupBox>(*this, F_Prn, "F_FrPrv", {3540, 3400, 3660, 680}, QString(), "991075");
    F_Stat = makeControl<QProgressBar>(*this, F_FrPrv, "F_Stat", {150, 240, 3360, 300});
    // The bar stays hidden until the generator calls showProgress, and endRun hides it again.
    F_Stat->setRange(0, 100);
    F_Stat->setVisible(false);
    const struct {
        forms::Ctl<QPushButton>* button;
        const char* name;
        const char* caption;
        const char* tag;
        double left;
    } buttons[] = {{&F_Start, "F_Start", "&Start", "9984", 120},
                   {&F_Print, "F_Print", "&Print", "9965", 1920},
                   {&F_Help, "F_Help", "&Help", "9944", 3720},
                   {&F_Close, "F_Close", "&Close", "9917", 5520}};
    for (const auto& b : buttons)
        *b.button = makeControl<QPushButton>(*this, F_Prn, b.name, {b.left, 4200, 1680, 420},
                                             QString::fromLatin1(b.caption), b.tag);

    // The folder panel, in the place of the run panel while it is shown.
    F_Path = makeControl<QGroupBox>(*this, nullptr, "F_Path", {0, 480, 7320, 4500}, QStringLiteral(" Path: "),
                                    "991019");
    CurPath = makeControl<QLineEdit>(*this, F_Path, "CurPath", {120, 300, 7080, 330});
    Drive1 = makeControl<forms::DriveListBox>(*this, F_Path, "Drive1", {120, 750, 2700, 900});
    Dir1 = makeControl<forms::DirListBox>(*this, F_Path, "Dir1", {120, 1740, 2700, 2580});
    Frame3D1 = makeControl<QGroupBox>(*this, F_Path, "Frame3D1", {2940, 750, 4260, 1380});
    const struct {
        const char* caption;
        const char* tag;
    } folders[] = {{"Directory for Parts Library", "3121"},
                   {"Directory for Symbols Library", "3123"},
                   {"Directory for Packages Library", "3122"}};
    // Here the index is the library kind, as DskAccept_Click writes the folder to
    // LibraryFolders[i] for each box that is ticked.
    for (int i = 0; i < 3; ++i)
        F_Chg.add(i, makeControl<QCheckBox>(*this, Frame3D1, "F_Chg", {150, 270.0 + i * 360, 3960, 300},
                                            QString::fromLatin1(folders[i].caption), folders[i].tag));
    DskAccept = makeControl<QPushButton>(*this, F_Path, "DskAccept", {2940, 3900, 1680, 420},
                                         QStringLiteral("Accept"), "99177");
    // F_Chg_Click enables the button once a kind is ticked; without one an accept would change no
    // folder.
    DskAccept->setEnabled(false);
    F_Cancel = makeControl<QPushButton>(*this, F_Path, "F_Cancel", {4800, 3900, 1680, 420},
                                        QStringLiteral("Cancel"), "99388");
    F_Path->setVisible(false);

    // File lists that only enumerate the library files of each kind's folder.
    for (int k = 0; k < 3; ++k) {
        // Their size and place do not matter, as they stay hidden; LoadLibraryFileLists reads the
        // names out of them. They leave the visible list and its selection alone.
        F_SFiles.add(k, makeControl<forms::FileListBox>(*this, F_Prn, "F_SFiles", {0, 0, 100, 100}));
        F_SFiles[k]->setVisible(false);
    }
    F_INCMD = makeControl<QLineEdit>(*this, F_Prn, "F_INCMD", {0, 0, 100, 100});
    F_OUTCMD = makeControl<QLineEdit>(*this, F_Prn, "F_OUTCMD", {0, 0, 100, 100});
    F_INCMD->setVisible(false);
    F_OUTCMD->setVisible(false);

    // The height is 5660 twips: the option strip, the run panel and 380 more, the same sum
    // Form_Load and showRunPanel use.
    moveForm(0, 0, 7440, 480 + 4800 + 380);
    setBorderStyle(3);  // fixed at the size the panels give it
}

// Gives the window a new outer height in twips, keeps its width, and fixes the size again. The
// three callers pass the sum of the visible panels and a margin.
void LDCMAIN::setFormHeight(double twips) {
    // The call before this one left the size fixed. Both limits have to be lifted first, or the
    // new height would be held at the old one.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The height is the outer one. Before the window manager has framed the window, its frame is reckoned
    // as the one it drew before: the window opens as tall as it is after a panel change.
    const QRect frame = frameGeometry();
    shared::SetWindowFrame(ctx_, *this,
                           QRect(frame.topLeft(), QSize(frame.width(), forms::twipsToPixels(twips))),
                           shared::FrameHold::SizeOnly);
    // setFixedSize takes the size without the frame in pixels, which is what QWidget::size() gives
    // once the frame has been set.
    setFixedSize(QWidget::size());
}

// Ties the controls to their handlers. The signals used for radio buttons and check boxes also
// fire when code changes the state, and openPage and showRunPanel have to reckon with that.
void LDCMAIN::connectHandlers() {
    F_Mopt.onMemberCreated([this](int i, QRadioButton* b) {
        // toggled comes from the button going off as well as from the one going on; without the
        // test a page change would run the handler for the old page too.
        connect(b, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) F_Mopt_Click(i);
        });
    });
    F_Options.onMemberCreated([this](int i, QCheckBox* c) {
        connect(c, &QCheckBox::stateChanged, this, [this, i](int) { F_Options_Click(i); });
    });
    F_Sel.onMemberCreated([this](int i, QRadioButton* b) {
        connect(b, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) F_Sel_Click(i);
        });
    });
    F_Chg.onMemberCreated([this](int i, QCheckBox* c) {
        connect(c, &QCheckBox::stateChanged, this, [this, i](int) { F_Chg_Click(i); });
    });
    connect(F_Start, &QPushButton::clicked, this, &LDCMAIN::F_Start_Click);
    connect(F_Print, &QPushButton::clicked, this, &LDCMAIN::F_Print_Click);
    connect(F_Help, &QPushButton::clicked, this, &LDCMAIN::F_Help_Click);
    connect(F_Close, &QPushButton::clicked, this, &LDCMAIN::F_Close_Click);
    connect(DskAccept, &QPushButton::clicked, this, &LDCMAIN::DskAccept_Click);
    connect(F_Cancel, &QPushButton::clicked, this, &LDCMAIN::F_Cancel_Click);
    // The row is -1 when the list has no current row, for instance while it is being refilled.
    connect(Drive1, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) Drive1->setDrive(Drive1->List(row));
    });
    connect(Drive1, &forms::DriveListBox::Change, this, &LDCMAIN::Drive1_Change);
    connect(Dir1, &forms::DirListBox::Change, this, &LDCMAIN::Dir1_Change);
    // A click shows the sub-folder, a double click (or Enter) opens it.
    connect(Dir1, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) CurPath->setText(Dir1->List(row));
    });
    // Opening a folder goes through setPath; the Change signal then brings Dir1_Change, which
    // updates CurPath and adds the ".." row.
    connect(Dir1, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        if (item) Dir1->setPath(Dir1->List(Dir1->row(item)));
    });
}

// ---- load and unload -------------------------------------------------------------------------------------

void LDCMAIN::Form_Load() {
    // An exception anywhere in the load gives the pointer back and unloads the window, so that no
    // half-loaded window stays behind.
    try {
        ctx_.mainWindow = this;
        if (ctx_.platform().previousInstanceRunning()) {
            ShutDown();
            return;
        }
        shared::SelectUiFont(ctx_, *this);
        shared::LocaliseFormFonts(ctx_, *this);
        shared::InitAppMessaging(ctx_);
        ModuleTitle = msg("Library List Generator", "3141");
        forms::ScreenPointer::set(forms::ScreenPointer::Hourglass);
        // On false the message has been shown and the window unloaded already; what is left is to
        // restore the pointer and touch nothing else.
        if (!ReadCurrentDesign()) {
            forms::ScreenPointer::set(forms::ScreenPointer::Default);
            return;
        }
        shared::GetIniFileName(ctx_);
        ProgramFolder = owner_.severPath().trimmed();
        ctx_.helpFile = compat::paths::join(ProgramFolder, QStringLiteral("O2Klibdc.HLP")).trimmed();
        const QString icon = compat::paths::findNoCase(
            compat::paths::join(ProgramFolder, QStringLiteral("pictures")), QStringLiteral("O2KLIBDC.png"));
        if (!icon.isEmpty()) setWindowIcon(QIcon(icon));
        centreOnScreen();
        // The working marker stays set while the window is loaded: the main program treats the list
        // generator as working and keeps its project actions back until the window closes.
        ctx_.workingMarker = -1;
        shared::PublishModuleState(ctx_, -1, -1);
        // The last argument is the folder used when the setting is absent. All three kinds start
        // in the same folder, and the folder panel can part them later.
        const QString folder = ctx_.settings().ReadSetting(
            QStringLiteral("Oxlen2K"), QStringLiteral("LibDir"), QStringLiteral("C:\\Oxlen 2000\\LIB"));
        LibraryFolders = {folder, folder, folder};
        // These hold for a moment: opening the part page below leaves OptionFlags at {-1, -1, -1,
        // 0}.
        OptionFlags = {-1, -1, -1, -1};
        AllFiles = true;
        forms::setElidedText(F_FPath, LibraryFolders[0]);
        // LibraryFolders must be set by now, since the page fills its file list from
        // LibraryFolders[0].
        F_Mopt_Click(1);
        F_Mopt[1]->setChecked(true);
        LoadLibraryFileLists();
        forms::ScreenPointer::set(forms::ScreenPointer::Default);
        // The window has to be visible before placeHelpBeside is called below, which does nothing
        // for a hidden window. The call made while the first page was opened had no effect for
        // that reason.
        show();
        // Over the main window with the focus, also when the second click of the double click that started it
        // lands in the main window while the module loads.
        shared::BringToFront(*this);
        setFormHeight(forms::controlRect(F_Prn).height + forms::controlRect(F_OptPan).height + 380);
        // Loading is over, so the last value goes from -1 to 0, while the working marker stays at
        // -1.
        shared::PublishModuleState(ctx_, -1, 0);
        shared::ShowContextHelp(ctx_, 0, 0, 0, 0, false);
        placeHelpBeside();
    } catch (const std::exception&) {
        forms::ScreenPointer::set(forms::ScreenPointer::Default);
        ShutDown();
    }
}

// True when a data base is open. Otherwise it reports that the main application is needed, unloads
// this window and returns false, after which the caller has to return at once.
bool LDCMAIN::ReadCurrentDesign() {
    if (DB_DataBase() != 0) return true;
    ctx_.ui().msgBox(msg("Start Main Oxlen 2000 Application", "991254"), ui::mb::OKOnly | ui::mb::Critical,
                     msg("Oxlen 2000 - Library List Generator", "3125"));
    ShutDown();
    return false;
}

// Cancel is left as it came, so this handler does not hold the close back, not even during a run;
// Form_Unload deals with a running list.
void LDCMAIN::Form_QueryUnload(int& Cancel, forms::UnloadMode mode) {
    (void)Cancel;
    (void)mode;
}

void LDCMAIN::Form_Unload(int& Cancel) {
    (void)Cancel;
    if (running_) {
        // Closing during a run ends the run first: it stops at its next row, the list file keeps what
        // was written.
        CancelRequested = true;
        // Tells F_Start_Click, which is still on the call stack, to return without messages or
        // changes to the controls, and setRunCaption to leave the caption alone.
        closedDuringRun_ = true;
        // The run returns without reaching endRun in this case, so the file is closed here.
        OutputFile.close();
    }
    shared::PublishModuleState(ctx_, 0, 0);
    shared::CloseHelp(ctx_, this, ctx_.helpFile);
    ctx_.forms().unloadAllBut(*this);
    // The pointer is cleared just when it still names this window, so that another window entered
    // there is not lost.
    if (ctx_.mainWindow == this) ctx_.mainWindow = nullptr;
    // Sent last, when the state, the help and the other forms have been dealt with; the host lets
    // go of the module on closing, so no further work belongs after it.
    emit NotifyClass(QString::fromLatin1(kModuleKey), QStringLiteral("SHUTDOWN"));
}

void LDCMAIN::Form_KeyUp(int& KeyCode, int& Shift) {
    if (os::isCtrlF1(KeyCode, Shift)) shared::ShowHelpTopic(ctx_);
}

// The one way out for the Close button, the command "EX" and a failed load. The unload brings
// Form_Unload, where the clean-up is.
void LDCMAIN::ShutDown() {
    ctx_.forms().unload(*this);
}

// ---- commands --------------------------------------------------------------------------------------------

void LDCMAIN::AP_ExeCmd(const QString& sCommand) {
    if (sCommand.isEmpty()) return;
    // The fields count from 1: "O2KLIBDC,MN" gives the target O2KLIBDC and the verb MN. A missing
    // field reads as empty, so a command without a verb matches none of the branches and is
    // dropped.
    const CommaList cmd = ParseCommaList(sCommand);
    const QString target = cmd.items.value(1);
    if (target != u"All" && target != QLatin1String(kModuleKey)) return;
    const QString verb = cmd.items.value(2);
    if (verb == u"MN")
        setWindowState(forms::WindowState::Minimised);
    else if (verb == u"DF")
        setWindowState(forms::WindowState::Normal);
    else if (verb == u"EX")
        ShutDown();
}

// Asks for another program under the name of its module. Mode 0 and a quoted path give
// SHELL,0,"/lists/parts.txt", so Cmd must bring its own quotes when it holds a comma.
void LDCMAIN::AP_Shell(const QString& sFileName, int iMode, const QString& Cmd) {
    emit NotifyClass(sFileName, QStringLiteral("SHELL,") + QString::number(iMode) + u',' + Cmd);
}

void LDCMAIN::AP_SendCmd(const QString& Aname, const QString& sCommand) {
    emit NotifyClass(Aname, sCommand);
}

void LDCMAIN::AP_SendCmdAll(const QString& sCommand) {
    emit NotifyClass(QString::fromLatin1(kModuleKey), sCommand);
}

// ---- kinds, options and files
// ------------------------------------------------------------------------------

void LDCMAIN::F_Mopt_Click(int Index) {
    if (running_) return;
    shared::ShowContextHelp(ctx_, Index + 1, 0, 0, 0, false);
    placeHelpBeside();
    OptionPage = Index;
    // Page 0 is no kind: ListKind and the file list stay as they were while the folder panel is
    // open.
    if (Index >= 1 && Index <= 3) {
        SetFileListKind(Index - 1);
        ListKind = Index - 1;
    }
    // The page buttons stay locked until showRunPanel enables them again, so the folder panel is
    // left through Accept or Cancel.
    if (Index == 0)
        for (int i = 0; i < 4; ++i) F_Mopt[i]->setEnabled(false);
    // For pages 1 to 3 openPage sets this and SymbolRecords once more, so the values given here
    // last for page 0 alone.
    if (AllFiles) ConfirmLongRun = -1;
    SymbolRecords = 0;
    openPage(Index);
}

// Shows the folder panel for page 0 and otherwise captions the option boxes for the page and sets
// its defaults. The page must be 0 to 3, as page - 1 is used as an index without a check.
void LDCMAIN::openPage(int page) {
    if (page == 0) {
        F_Prn->setVisible(false);
        F_Path->setVisible(true);
        // 4500 + 480 + 300 gives 5280 twips, against 5660 with the run panel.
        setFormHeight(forms::controlRect(F_Path).height + forms::controlRect(F_OptPan).height + 300);
        F_OptPan->setEnabled(false);
        // Fills the folder list from the drive's root first. If the parts folder cannot be used,
        // the list stays there and the user can start from the drive.
        Drive1_Change();
        CurPath->setText(LibraryFolders[0]);
        const QString disk = diskFolder(0);
        if (compat::paths::isUsableFolder(disk)) {
            Dir1->setPath(disk);
            Dir1_Change();
        }
        // Dir1_Change has just put the path as found on disk into CurPath. This restores the
        // folder as it was configured, which may be spelled differently.
        CurPath->setText(LibraryFolders[0]);
        return;
    }
    struct Option {
        const char* caption;
        const char* tag;
    };
    // Indexed by page - 1, then by box. A null caption hides the box. The tag doubles as the
    // number under which msg looks up the text.
    const std::array<std::array<Option, 4>, 3> pages = {{
        {{{"Package", "99816"},
          {"No. of Groups", "3145"},
          {"Symbol(s)", "3156"},
          {"Check Symbol && Package Libraries", "3113"}}},
        {{{"Simulation Code ", "3160"},
          {"'Used in Part' List", "314"},
          {"Library Name", "99830"},
          {nullptr, nullptr}}},
        {{{"'Used in Part' List", "314"}, {"Library Name", "99830"}, {nullptr, nullptr}, {nullptr, nullptr}}},
    }};
    const auto& options = pages[static_cast<size_t>(page - 1)];
    for (int i = 0; i < 4; ++i) {
        QCheckBox* box = F_Options[i];
        const Option& o = options[static_cast<size_t>(i)];
        box->setVisible(o.caption != nullptr);
        if (!o.caption) continue;
        forms::setTag(box, QString::fromLatin1(o.tag));
        box->setText(msg(o.caption, o.tag));
        // When this changes the box, F_Options_Click runs and stores 1 in OptionFlags. The switch
        // therefore has to come after the loop, where it sets the page's own values over whatever
        // the handler left.
        box->setChecked(true);
    }
    switch (page) {
        case 1:
            F_Options[3]->setChecked(false);
            // -1 marks an option set by the page and 1 one set by a click; the handler here tests
            // for != 0, so both count as on. The box had to be cleared first, because its signal
            // overwrites the flag.
            OptionFlags = {-1, -1, -1, 0};
            ShowSimCode = 0, UsedInPartList = 0, SymbolRecords = 0, ConfirmLongRun = 0;
            DefaultListFile = QStringLiteral("PartList.Txt");
            break;
        case 2:
            // The fourth flag is set although its box is hidden on this page, so the user cannot
            // change it.
            OptionFlags = {-1, -1, -1, -1};
            ShowSimCode = -1, UsedInPartList = -1, SymbolRecords = -1, ConfirmLongRun = -1;
            DefaultListFile = QStringLiteral("SymbList.Txt");
            break;
        default:
            OptionFlags = {-1, -1, -1, -1};
            ShowSimCode = 0, UsedInPartList = -1, SymbolRecords = 0, ConfirmLongRun = -1;
            DefaultListFile = QStringLiteral("PackList.Txt");
            break;
    }
}

// Takes the flag from the box and works the three derived fields out afresh. On the symbol page
// with box 1 ticked, UsedInPartList becomes -1, and ConfirmLongRun too if all files are listed;
// with selected files it stays 0. On the part page all three end as 0.
void LDCMAIN::F_Options_Click(int Index) {
    if (running_) return;
    if (Index >= 0 && Index <= 3)
        OptionFlags[static_cast<size_t>(Index)] = F_Options[Index]->isChecked() ? 1 : 0;
    ShowSimCode = 0, ConfirmLongRun = 0, UsedInPartList = 0;
    if (OptionPage == 2) {
        if (OptionFlags[0] != 0) ShowSimCode = -1;
        if (OptionFlags[1] != 0 && AllFiles) ConfirmLongRun = -1;
        if (OptionFlags[1] != 0) UsedInPartList = -1;
    } else if (OptionPage == 3) {
        if (OptionFlags[0] != 0 && AllFiles) ConfirmLongRun = -1;
        if (OptionFlags[0] != 0) UsedInPartList = -1;
    }
}

void LDCMAIN::F_Sel_Click(int Index) {
    if (running_) return;
    AllFiles = false;
    ConfirmLongRun = 0;
    if (Index == 0) {
        AllFiles = true;
        // All files need the question just when the list of using parts is wanted, so -1 or 0 is
        // carried over from UsedInPartList.
        ConfirmLongRun = UsedInPartList;
    }
}

// LibraryFolders keeps the spelling of the setting or the user; this finds the folder on disk
// whatever its letter case. File access goes through here, while labels and CurPath show the
// stored form.
QString LDCMAIN::diskFolder(int kind) const {
    return compat::paths::resolvePathNoCase(LibraryFolders[static_cast<size_t>(kind)]);
}

void LDCMAIN::SetFileListKind(int kind) {
    forms::setElidedText(F_FPath, LibraryFolders[static_cast<size_t>(kind)]);
    // Library names do not match this pattern, so the change of folder does not fill the list with
    // files of the old kind. The real pattern follows last and fills it for the new kind.
    F_Files->setPattern(QStringLiteral("*."));
    F_Files->setPath(diskFolder(kind));
    F_Files->setPattern(QString::fromLatin1(kPatterns[kind]));
}

// Reads the library names of all three kinds, whichever page is shown, and the generator gets them
// with its request. It has to run again after a change of folders, or the names would belong to
// the old ones.
void LDCMAIN::LoadLibraryFileLists() {
    for (int k = 0; k < 3; ++k) {
        forms::FileListBox* list = F_SFiles[k];
        list->setPath(diskFolder(k));
        list->setPattern(QString::fromLatin1(kPatterns[k]));
        QStringList& files = LibraryFiles[static_cast<size_t>(k)];
        // Without this a second call would add the names to those of the first.
        files.clear();
        for (int i = 0; i < list->ListCount(); ++i) files << list->List(i);
    }
}

bool LDCMAIN::NoFileSelected() const {
    return F_Files->selectedItems().isEmpty();
}

// Counts through a generator of its own, with a file that is not opened and a local cancel flag,
// so the Cancel button does not reach this count.
int LDCMAIN::CountLibraryParts() {
    bool cancel = false;
    ListFile none;
    ListRequest request;
    request.AllFiles = AllFiles;
    request.LibraryFolders = {diskFolder(0), diskFolder(1), diskFolder(2)};
    for (int i = 0; i < F_Files->ListCount(); ++i)
        request.files.push_back({F_Files->List(i), F_Files->item(i)->isSelected()});
    return ListGenerator(*this, none, request, cancel).CountLibraryParts();
}

// ---- folder panel ----------------------------------------------------------------------------------------

void LDCMAIN::Drive1_Change() {
    const QString root = Drive1->driveRoot();
    if (compat::paths::isUsableFolder(root)) {
        Dir1->setVisible(true);
        // The change of path brings Dir1_Change, which then writes CurPath.
        Dir1->setPath(root);
    } else {
        Dir1->setVisible(false);
        // The folder the drive stands for on this system, which the Accept then names as not found.
        CurPath->setText(root);
    }
}

void LDCMAIN::Dir1_Change() {
    CurPath->setText(Dir1->Path());
    // The folder list shows the sub-folders; ".." leads to the folder above, as the tree of folders did.
    const QString parent = compat::paths::folderOf(compat::paths::withoutTrailingSeparator(Dir1->Path()));
    // openPage calls this handler directly after setPath, so it can run twice for one folder; the
    // test keeps a second ".." row out.
    const bool listed = Dir1->count() > 0 && Dir1->item(0)->text() == u"..";
    // At the top of the tree the folder above is empty or the folder itself, and no ".." is shown.
    if (!listed && !parent.isEmpty() && parent != Dir1->Path()) {
        auto* up = new QListWidgetItem(QStringLiteral(".."));
        // The row handlers take a folder from List(row), not from the visible text, so the
        // parent's path is stored with the item.
        up->setData(Qt::UserRole, parent);
        // Inserting a row can move the current row, and the row handler would then overwrite the
        // path just put into CurPath.
        const QSignalBlocker quiet(Dir1.data());
        Dir1->insertItem(0, up);
    }
}

void LDCMAIN::F_Chg_Click(int Index) {
    (void)Index;
    bool any = false;
    for (int i = 0; i < 3; ++i) any = any || F_Chg[i]->isChecked();
    DskAccept->setEnabled(any);
}

void LDCMAIN::DskAccept_Click() {
    QString folder = CurPath->text();
    // Cuts one separator, so "/data/lib/" becomes "/data/lib", while "/" alone is kept as the root
    // folder.
    if (folder.size() > 1 && (folder.endsWith(u'\\') || folder.endsWith(u'/'))) folder.chop(1);
    // The folder keeps its letter case: on this system another case names another folder.
    QString reason;
    // The check is made on the path as found on disk, but the typed form is what gets stored;
    // diskFolder resolves it again at each use.
    if (!compat::paths::isUsableFolder(compat::paths::resolvePathNoCase(folder), &reason)) {
        ctx_.ui().msgBox(reason + QStringLiteral(": ") + folder, ui::mb::OKOnly | ui::mb::Exclamation,
                         ModuleTitle);
        // The folders are unchanged, and the panel stays open so that the path can be corrected.
        LoadLibraryFileLists();
        return;
    }
    for (int i = 0; i < 3; ++i)
        if (F_Chg[i]->isChecked()) LibraryFolders[static_cast<size_t>(i)] = folder;
    // Comes after the folders are stored, because it opens the part page, which reads the file
    // list from LibraryFolders[0].
    showRunPanel();
    LoadLibraryFileLists();
}

// LibraryFolders is written by Accept alone, so there is nothing to undo here.
void LDCMAIN::F_Cancel_Click() {
    showRunPanel();
}

// Puts the run panel back and goes to the part page, whatever kind was shown before the folder
// panel.
void LDCMAIN::showRunPanel() {
    F_Prn->setVisible(true);
    F_Path->setVisible(false);
    setFormHeight(forms::controlRect(F_Prn).height + forms::controlRect(F_OptPan).height + 380);
    F_OptPan->setEnabled(true);
    for (int i = 0; i < 4; ++i) F_Mopt[i]->setEnabled(true);
    // setChecked sends no signal when the button is checked already, so the handler is then called
    // directly. After the folder panel button 0 is the checked one, and the other branch opens the
    // page through the signal.
    if (F_Mopt[1]->isChecked())
        F_Mopt_Click(1);
    else
        F_Mopt[1]->setChecked(true);
}

// ---- the run ---------------------------------------------------------------------------------------------

void LDCMAIN::F_Start_Click() {
    // During a run this button is Cancel, and its text is what tells the two roles apart. The test
    // must come before the one for running_, which would turn the cancelling click away.
    if (F_Start->text() == msg("Cancel", "99388")) {
        // The generator was given this same variable and stops the run with status 2; the file is
        // closed there and not here.
        CancelRequested = true;
        F_Start->setText(msg("Start", "3163"));
        return;
    }
    if (running_) return;
    if (ConfirmLongRun != 0) {
        const ui::Answer a =
            ctx_.ui().msgBox(msg(" Current operation takes time  ", "3115") + QStringLiteral("\r\n") +
                                 msg("  Do you want to Continue ? ", "99580"),
                             ui::mb::YesNoCancel | ui::mb::Question, ModuleTitle);
        if (a != ui::Answer::Yes) return;
    } else if (!AllFiles && NoFileSelected()) {
        ctx_.ui().msgBox(msg(" No files selected ", "3144"), ui::mb::OKOnly | ui::mb::Critical, ModuleTitle);
        return;
    }
    F_Fselect.DefaultExt = QStringLiteral("TXT");
    F_Fselect.Filter = QStringLiteral("Text files (*.TXT)|*.TXT");
    F_Fselect.DialogTitle = msg("Oxlen 2000 Library List File Name:", "3127");
    F_Fselect.InitDir = diskFolder(0);
    F_Fselect.CancelError = true;
    F_Fselect.Flags = kCreatePrompt | kHideReadOnly | kOverwritePrompt;
    F_Fselect.FileName = DefaultListFile;
    if (!F_Fselect.ShowSave()) {
        endRun();  // a cancelled dialog: nothing to report
        return;
    }
    const QString path = F_Fselect.FileName;
    if (path.isEmpty()) return;

    forms::ScreenPointer::set(forms::ScreenPointer::Hourglass);
    if (!OutputFile.open(path)) {
        // Read before endRun, which closes the file and may take the error text with it.
        const QString why = OutputFile.errorString();
        endRun();
        shared::ShowWriteError(ctx_, path, why);
        return;
    }
    // A copy of the settings for the whole run. The -1, 0 and 1 of the option fields become plain
    // true or false, and the folders are given as found on disk.
    ListRequest request;
    request.ListKind = ListKind;
    request.OptionFlags = OptionFlags;
    request.ShowSimCode = ShowSimCode != 0;
    request.UsedInPartList = UsedInPartList != 0;
    request.SymbolRecords = SymbolRecords != 0;
    request.AllFiles = AllFiles;
    request.LibraryFolders = {diskFolder(0), diskFolder(1), diskFolder(2)};
    request.libraryFiles = LibraryFiles;
    for (int i = 0; i < F_Files->ListCount(); ++i)
        request.files.push_back({F_Files->List(i), F_Files->item(i)->isSelected()});

    // Set before the generator starts, because its yields let other handlers run, and these turn
    // back while running_ is true.
    running_ = true;
    closedDuringRun_ = false;
    CancelRequested = false;
    int status = 0;
    int error = 0;
    QString unreadable, unreadableWhy;
    try {
        ListGenerator generator(*this, OutputFile, std::move(request), CancelRequested);
        // Status 0 means go on, 2 cancelled, 3 a library that could not be read; any other value
        // is taken as a failure to write.
        status = generator.WriteRunTitle();
        if (status == 0) {
            F_Start->setText(msg("Cancel", "99388"));
            setRunControlsEnabled(false);
            status = generator.GenerateSymbolPackageList();
            // Checked as soon as the generator returns, before the controls or the closed file are
            // used again.
            if (closedDuringRun_) {
                // The window has gone: nothing is shown; the list file was closed by the unload.
                running_ = false;
                return;
            }
            // Written after a complete run alone, so a cancelled list can be told by the missing
            // rule.
            if (status == 0) status = generator.WriteClosingRule();
            if (status == 0 && OutputFile.flush() != 0) status = 1;
            // The generator ends with this block, so its reason is copied out for the message
            // below.
            unreadable = generator.failure();
            unreadableWhy = generator.failureReason();
        }
    } catch (const std::bad_alloc&) {
        // Codes 7 and 51 are rows of the table in ShowRunTimeError. bad_alloc is an exception too,
        // so its handler has to stand first.
        error = 7;
    } catch (const std::exception&) {
        error = 51;
    }
    // Reached when an exception ended the run after the window had been closed.
    if (closedDuringRun_) {
        running_ = false;
        return;
    }
    // Kept before any branch closes the file, for the write error at the end.
    const QString why = OutputFile.errorString();
    if (error != 0) {
        ShowRunTimeError(error);
    } else if (status == 0) {
        forms::ScreenPointer::set(forms::ScreenPointer::Default);
        // The list is written beside its file and takes the file's name at the close: only then is it there.
        OutputFile.close();
        if (!OutputFile.errorString().isEmpty() || !QFileInfo(path).isFile()) {
            shared::ShowWriteError(ctx_, path, OutputFile.errorString());
        } else {
            ctx_.ui().msgBox(msg("The list is created in the file  ", "3166") + QStringLiteral("\r\n") + path,
                             ui::mb::OKOnly, ModuleTitle);
            ShowListInViewer(path);
        }
    } else if (status == 2) {
        CancelRequested = false;
        forms::ScreenPointer::set(forms::ScreenPointer::Default);
        // Closed before the message, so that the partial list is under its name when the user
        // reads where it is.
        OutputFile.close();
        ctx_.ui().msgBox(msg("The list created in the file   ", "3165") + QStringLiteral("\r\n") + path +
                             msg("  is not Complete", "3136"),
                         ui::mb::OKOnly, ModuleTitle);
    } else if (status == 3) {
        forms::ScreenPointer::set(forms::ScreenPointer::Default);
        shared::ShowReadError(ctx_, unreadable, unreadableWhy);
    } else {
        // The writer has closed and deleted the file.
        forms::ScreenPointer::set(forms::ScreenPointer::Default);
        shared::ShowWriteError(ctx_, path, why);
    }
    // running_ stays true until here, so the handlers also turn back while one of the messages
    // above is open.
    endRun();
}

// Start, Help and Close are left out on purpose of the run: Start serves as Cancel, and the window
// can still be closed or explained.
void LDCMAIN::setRunControlsEnabled(bool on) {
    for (QWidget* w :
         {static_cast<QWidget*>(F_PrfO), static_cast<QWidget*>(F_PrS), static_cast<QWidget*>(F_Fflst),
          static_cast<QWidget*>(F_OptPan), static_cast<QWidget*>(F_Print)})
        w->setEnabled(on);
}

// Puts the window back to rest. It also serves after a cancelled dialog or a file that could not
// be opened, so each step has to do no harm when no run took place.
void LDCMAIN::endRun() {
    forms::ScreenPointer::set(forms::ScreenPointer::Default);
    F_Start->setText(msg("Start", "3163"));
    F_Stat->setVisible(false);
    setRunControlsEnabled(true);
    OutputFile.close();
    setCaption(msg("Oxlen 2000 - Library List Generator", "3125"));
    running_ = false;
}

// Shows the text for a code in the table and does nothing for others. Code 66 on the part page
// gives "Disk full " under the caption "Oxlen 2000 - Library List Generator (Part)".
void LDCMAIN::ShowRunTimeError(int code) {
    const struct {
        int code;
        const char* english;
        const char* number;
    } table[] = {{7, "Out of Memory ", "3147"},       {17, "Can't Continue ", "3112"},
                 {28, "Out of Stack Space ", "3148"}, {51, "Internal Err ", "3135"},
                 {55, "File Already open ", "3128"},  {66, "Disk full ", "3124"}};
    for (const auto& row : table) {
        if (row.code != code) continue;
        // The caption names the run: the kind of list.
        const char* kinds[3][2] = {{"Part", "99547"}, {"Symbol", "991157"}, {"Package", "99816"}};
        // The clamp keeps the index inside the three names whatever ListKind holds.
        const auto& kind = kinds[std::clamp(ListKind, 0, 2)];
        ctx_.ui().msgBox(msg(row.english, row.number),
                         ui::mb::OKOnly | ui::mb::Exclamation | ui::mb::SystemModal,
                         msg("Oxlen 2000 - ", "99607") + ModuleTitle + QStringLiteral(" (") +
                             msg(kind[0], kind[1]) + u')');
        return;
    }
}

// Starts the viewer with the file, or hands the file to a viewer that is loaded. It returns 1 when
// the loaded viewer has published no caption and nothing was sent, otherwise 0.
int LDCMAIN::ShowListInViewer(const QString& file) {
    const QString viewer = QStringLiteral("O2KSPCVR");
    if (!shared::IsModuleLoaded(ctx_, viewer)) {
        // The main program's splitter keeps a quoted field whole, commas and all.
        AP_Shell(viewer, 0, u'"' + file + u'"');
        return 0;
    }
    const shared::AppState state = shared::ReadAppState(ctx_, viewer);
    if (state.caption.isEmpty()) return 1;
    // The viewer takes everything after the second comma as the path.
    AP_SendCmd(viewer, QStringLiteral("O2KSPCVR,NF,") + file);
    return 0;
}

// ---- printing a text file --------------------------------------------------------------------------------

void LDCMAIN::F_Print_Click() {
    // OutputFile and the file dialog belong to the run while one is going on.
    if (running_) return;
    F_Fselect.DefaultExt = QStringLiteral("TXT");
    F_Fselect.Filter = QStringLiteral("Text files (*.TXT)|*.TXT");
    F_Fselect.DialogTitle = msg("Oxlen 2000 Part list File Name:", "3126");
    F_Fselect.InitDir = diskFolder(0);
    F_Fselect.CancelError = true;
    F_Fselect.Flags = kCreatePrompt | kHideReadOnly | kOverwritePrompt;
    F_Fselect.FileName = DefaultListFile;
    const bool chosen = F_Fselect.ShowOpen();
    forms::ScreenPointer::set(forms::ScreenPointer::Default);
    if (!chosen || F_Fselect.FileName.isEmpty()) return;
    const QString path = F_Fselect.FileName;
    // Only a regular file of bounded size, opened without waiting: a FIFO would block the printing.
    if (QString why; !compat::CanReadFileBounded(path, kMaxPrintedFileBytes, &why)) {
        shared::ShowReadError(ctx_, path, compat::ReadRefusalReason(path, why));
        return;
    }
    F_PrnDlg.DialogTitle = msg("Print", "9965");
    F_PrnDlg.InitDir = diskFolder(0);
    F_PrnDlg.Flags = 262147;
    if (!F_PrnDlg.ShowPrinter()) return;
    forms::ScreenPointer::set(forms::ScreenPointer::Hourglass);
    QString why;
    const int printed = PrintTextFile(F_PrnDlg, path, compat::paths::fileName(path), &why);
    forms::ScreenPointer::set(forms::ScreenPointer::Default);
    // A nonzero result without a reason is passed over in silence; a message comes just when there
    // is something to name.
    if (printed != 0 && !why.isEmpty()) shared::ShowReadError(ctx_, path, why);
}

// Passes true as the last argument, where loading and page changes pass false, and then moves the
// help window aside.
void LDCMAIN::F_Help_Click() {
    shared::ShowContextHelp(ctx_, 0, 0, 0, 0, true);
    placeHelpBeside();
}

void LDCMAIN::placeHelpBeside() {
    if (!isVisible() || !screen()) return;
    // The help window goes on the widest free side of this window, so that it never covers its buttons;
    // the placement is given in the help's 1024 steps of the work area, rounded inwards.
    const QRect work = screen()->availableGeometry();
    if (work.width() <= 0 || work.height() <= 0) return;
    const QRect me = frameGeometry();
    constexpr int gap = 12;  // the help window's own frame
    // The free strips to the right, left, below and above, measured from the outer frame and kept
    // 12 pixels away. A side without room gives an invalid rectangle and is skipped.
    const QRect sides[] = {QRect(QPoint(me.right() + 1 + gap, work.top()), work.bottomRight()),
                           QRect(work.topLeft(), QPoint(me.left() - 1 - gap, work.bottom())),
                           QRect(QPoint(work.left(), me.bottom() + 1 + gap), work.bottomRight()),
                           QRect(work.topLeft(), QPoint(work.right(), me.top() - 1 - gap))};
    QRect best;
    // The largest area wins, and on a tie the earlier side, as the test is a strict one. The
    // product is taken in 64 bits so that it cannot overflow.
    for (const QRect& r : sides)
        if (r.isValid() && qint64(r.width()) * r.height() > qint64(best.width()) * best.height()) best = r;
    if (best.isEmpty()) return;
    // Near edges are rounded up and far edges down, so the help stays inside the strip. In a work
    // area 1920 wide, a strip from 1000 to the right edge starts at step 534 (533.33 rounded up),
    // ends at 1024 and is 490 steps wide.
    auto up = [](qint64 v, qint64 span) { return int((v * 1024 + span - 1) / span); };
    auto down = [](qint64 v, qint64 span) { return int(v * 1024 / span); };
    const int x = up(best.left() - work.left(), work.width()), y = up(best.top() - work.top(), work.height());
    // The far edge is converted and x taken off, so rounding the width by itself cannot push it
    // outwards. The + 1 is needed because QRect::right() is the last pixel inside.
    const int w = down(best.right() + 1 - work.left(), work.width()) - x;
    const int h = down(best.bottom() + 1 - work.top(), work.height()) - y;
    // A very narrow strip can shrink to nothing in the rounding; the help then stays where it is.
    if (w <= 0 || h <= 0) return;
    ctx_.platform().help().runMacro(
        this, ctx_.helpFile,
        QStringLiteral("PositionWindow(%1, %2, %3, %4, 1, \"main\")").arg(x).arg(y).arg(w).arg(h));
}

void LDCMAIN::F_Close_Click() {
    ShutDown();
}

// ---- ListHost
// ------------------------------------------------------------------------------------------------

QString LDCMAIN::message(const QString& english, const QString& number) {
    return ctx_.message(english, number);
}

// Called by the generator during a run. Clicks, commands and an unload are handled inside this
// call, so the cancel and closed flags can change across it.
void LDCMAIN::yieldRun() {
    forms::yieldEvents();
}

// After an unload during the run the generator may still report its caption, which must not reach
// the closed window.
void LDCMAIN::setRunCaption(const QString& text) {
    if (!closedDuringRun_) setCaption(text);
}

void LDCMAIN::showProgress(int value) {
    F_Stat->setValue(value);
    F_Stat->setVisible(true);
}

void LDCMAIN::setProgress(int value) {
    F_Stat->setValue(value);
}

int LDCMAIN::progress() const {
    return F_Stat->value();
}

}  // namespace oxl::liblist
