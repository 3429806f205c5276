#include "wireimport/window/WIMPMAIN.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/paths.h"
#include "platform/forms/common_dialog.h"
#include "platform/forms/registry.h"
#include "platform/forms/runtime.h"
#include "platform/os/keys.h"
#include "platform/os/platform.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/lookups.h"
#include "shared/module_context.h"
#include "shared/modwin/screen_clamp.h"
#include "shared/services/fonts.h"
#include "shared/services/help.h"
#include "shared/services/info_box.h"
#include "shared/services/module_state.h"
#include "shared/services/placement.h"

namespace oxl::wireimport {

namespace {
const char* const kModuleKey = "O2KWRIMP";
constexpr int kHideReadOnly = 4, kPathMustExist = 0x800, kFileMustExist = 0x1000;
}  // namespace

WIMPMAIN::WIMPMAIN(shared::ModuleContext& ctx, com::ModuleClass& owner, SuiteServices services)
    : forms::MainForm(ctx, QStringLiteral("WIMPMAIN")),
      ctx_(ctx),
      owner_(owner),
      services_(std::move(services)) {}

WIMPMAIN::~WIMPMAIN() = default;

QString WIMPMAIN::msg(const char* english, const char* number) {
    return shared::Msg(ctx_, english, number);
}

void WIMPMAIN::createControls() {
    using forms::makeControl;
    setCaption(QStringLiteral("Oxlen 2000 - Wirelist Import (Tarvex3/Oxlen 2000 format)"));
    setTag(QStringLiteral("3020"));
    mnuBar = new forms::CommandBar(*this, QStringLiteral("mnuBar"));
    forms::Band& bar = mnuBar->addBand(QStringLiteral("MainMenu"), forms::BandKind::MenuBar);
    bar.setDockState(forms::Top);
    const struct {
        const char* band;
        const char* name;
        const char* number;
        const char* english;
    } items[] = {{"M_FormatBand", "M_Format1", "301", "&Tarvex/Oxlen"},
                 {"M_FormatBand", "M_Format2", "302", "&OrCad PCB II"},
                 {"M_HelpBand", "mnuHelpTopics", "10334", "&Help Topics"}};
    int id = 100;
    for (const char* b : {"M_FormatBand", "M_HelpBand"})
        mnuBar->addBand(QString::fromLatin1(b), forms::BandKind::Popup);
    for (const auto& item : items) {
        forms::Tool& t = mnuBar->band(QString::fromLatin1(item.band))
                             ->addTool(id++, QString::fromLatin1(item.name), forms::ToolKind::Button);
        t.setCaption(QString::fromLatin1(item.english));
        t.setTag(QString::fromLatin1(item.number));
    }
    const struct {
        const char* name;
        const char* number;
        const char* english;
        const char* band;
    } menus[] = {{"M_Format", "3025", "Fo&rmat", "M_FormatBand"}, {"M_Help", "9944", "&Help", "M_HelpBand"}};
    for (const auto& m : menus) {
        forms::Tool& top = bar.addTool(id++, QString::fromLatin1(m.name), forms::ToolKind::DropDown);
        top.setCaption(QString::fromLatin1(m.english));
        top.setTag(QString::fromLatin1(m.number));
        top.setSubBand(mnuBar->band(QString::fromLatin1(m.band)));
    }
    // The checked format entry is the current format.
    mnuBar->findTool(QStringLiteral("M_Format1"))->setKind(forms::ToolKind::Toggle);
    mnuBar->findTool(QStringLiteral("M_Format2"))->setKind(forms::ToolKind::Toggle);

    const struct {
        const char* caption;
        const char* tag;
    } frames[3] = {{"Wirelist file: ", "3040"},
                   {"Dictionary file for Part Names: ", "99568"},
                   {"Dictionary file for Symbol/Package Names: ", "99569"}};
    for (int i = 0; i < 3; ++i) {
        const double top = 60 + i * 840;
        QGroupBox* frame = makeControl<QGroupBox>(*this, nullptr, "F_FileSELFrame", {120, top, 6840, 800},
                                                  QString::fromLatin1(frames[i].caption), frames[i].tag);
        F_FileSELFrame.add(i, frame);
        F_InpFile.add(i, makeControl<QPushButton>(*this, frame, "F_InpFile", {120, 300, 1100, 360},
                                                  QStringLiteral("Select"), "991166"));
        F_InpFileName.add(i, makeControl<QLabel>(*this, frame, "F_InpFileName", {1320, 330, 5400, 300}));
    }
    F_Append = makeControl<QCheckBox>(*this, F_FileSELFrame[0], "F_Append", {4440, 0, 2300, 300},
                                      QStringLiteral("Append Wirelist Mode"), "3047");
    F_Continue = makeControl<QPushButton>(*this, nullptr, "F_Continue", {3600, 2620, 1600, 380},
                                          QStringLiteral("Import"), "3026");
    F_Return = makeControl<QPushButton>(*this, nullptr, "F_Return", {5360, 2620, 1600, 380},
                                        QStringLiteral("Close"), "99422");
    F_Cancel = makeControl<QPushButton>(*this, nullptr, "F_Cancel", {5360, 2620, 1600, 380},
                                        QStringLiteral("Cancel"), "99388");
    staMessage = makeControl<forms::StatusBar>(*this, nullptr, "staMessage", {0, 3080, 7080, 285});
    staMessage->setProperty("AlignBottom", true);
    staMessage->addPanel(QStringLiteral("MSG")).setSpring(true);
    moveForm(0, 0, 7200, 4095);
    // A border drag stops at the designed size: smaller, the buttons and the status bar would overlap.
    setMinimumDesignSize();
}

void WIMPMAIN::connectHandlers() {
    connect(mnuBar, &forms::CommandBar::ToolClick, this, [this](forms::Tool* t) {
        if (t) RunMenuTool(t->name());
    });
    for (int i = 0; i < 3; ++i)
        connect(F_InpFile[i], &QPushButton::clicked, this, [this, i] { F_InpFile_Click(i); });
    connect(F_Append, &QCheckBox::clicked, this, [this] { F_Append_Click(); });
    connect(F_Continue, &QPushButton::clicked, this, [this] { F_Continue_Click(); });
    connect(F_Cancel, &QPushButton::clicked, this, [this] { F_Cancel_Click(); });
    connect(F_Return, &QPushButton::clicked, this, [this] { F_Return_Click(); });
}

void WIMPMAIN::Form_Load() {
    ctx_.mainWindow = this;
    ModuleTitle = msg("Wirelist Import", "3041");
    if (ctx_.platform().previousInstanceRunning()) {
        ShutDown();
        return;
    }
    shared::SelectUiFont(ctx_, *this);
    shared::LocaliseFormFonts(ctx_, *this);
    shared::InitAppMessaging(ctx_);
    forms::ScreenPointer::set(forms::ScreenPointer::Hourglass);
    const shr::SettingsService& s = ctx_.settings();
    JobDir = s.ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("JobDir"), {});
    LibDir = s.ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("LibDir"), {});
    SysDir = s.ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("SysDir"), {});
    ctx_.helpFile =
        compat::paths::join(owner_.severPath().trimmed(), QStringLiteral("O2Kwrimp.HLP")).trimmed();
    // The packaging preferences as the window opens; the other settings go in after each import.
    if (services_.readPackaging) Packaging = services_.readPackaging(s);
    shared::LoadLibraryLists(ctx_);
    ImportMode = 0;
    setCaption(formatCaption());
    mnuBar->findTool(QStringLiteral("M_Format1"))->setChecked(true);
    mnuBar->findTool(QStringLiteral("M_Format2"))->setChecked(false);
    centreOnScreen();
    shared::SetTopmost(ctx_, *this, true);
    F_Continue->setVisible(true);
    F_Return->setVisible(true);
    F_Cancel->setVisible(false);
    showStatus(msg("Select File", "991178"));
    showPath(0, JobDir);
    showPath(1, SysDir);
    showPath(2, SysDir);
    Running = false;
    ctx_.workingMarker = 0;
    show();
    // Over the main window with the focus, also when the second click of the double click that started it
    // lands in the main window while the module loads.
    shared::BringToFront(*this);
    placeAlignedControls();  // the status bar at the foot of the window as it opened
    forms::ScreenPointer::set(forms::ScreenPointer::Default);
    shared::PublishModuleState(ctx_, -1, 0);
    shared::ShowContextHelp(ctx_, 0, 0, 0, 0, false);
}

void WIMPMAIN::Form_Unload(int& Cancel) {
    (void)Cancel;
    CancelFlag = true;  // a run in progress stops at its next line
    shared::PublishModuleState(ctx_, 0, 0);
    shared::CloseHelp(ctx_, this, ctx_.helpFile);
    ctx_.forms().unloadAllBut(*this);
    if (ctx_.mainWindow == this) ctx_.mainWindow = nullptr;
    emit NotifyClass(QString::fromLatin1(kModuleKey), QStringLiteral("SHUTDOWN"));
}

void WIMPMAIN::ShutDown() {
    ctx_.forms().unload(*this);
}

void WIMPMAIN::AP_ExeCmd(const QString& sCommand) {
    const QStringList f = sCommand.split(u',');
    if (f.size() < 2) return;
    // Key and verb compare with exact case.
    if ((f[0] == u"All" || f[0] == QLatin1String(kModuleKey)) && f[1] == u"EX") ShutDown();
}

void WIMPMAIN::AP_Shell(const QString& sFileName, int iMode, const QString& Cmd) {
    emit NotifyClass(sFileName, QStringLiteral("SHELL,") + QString::number(iMode) + u',' + Cmd);
}

void WIMPMAIN::AP_SendCmd(const QString& Aname, const QString& sCommand) {
    emit NotifyClass(Aname, sCommand);
}

void WIMPMAIN::AP_SendCmdAll(const QString& sCommand) {
    emit NotifyClass(QString::fromLatin1(kModuleKey), sCommand);
}

QString WIMPMAIN::formatCaption() {
    return ImportMode == 0 ? msg("Oxlen 2000 - Wirelist Import (Tarvex3/Oxlen 2000 format)", "3020")
                           : msg("Oxlen 2000 - Wirelist Import (OrCad PCB II format)", "3021");
}

void WIMPMAIN::M_Format1_Click() {
    ImportMode = 0;
    setCaption(formatCaption());
    mnuBar->findTool(QStringLiteral("M_Format1"))->setChecked(true);
    mnuBar->findTool(QStringLiteral("M_Format2"))->setChecked(false);
    showStatus(msg("Select File", "991178"));
    showPath(0, JobDir);
    F_FileSELFrame[1]->setVisible(true);
    F_FileSELFrame[2]->setVisible(true);
    F_Append->setVisible(true);
}

void WIMPMAIN::M_Format2_Click() {
    // A netlist names no symbols or packages of its own and always replaces the open project: the
    // second dictionary and the append box go; the box keeps its value for the wire list.
    ImportMode = 1;
    setCaption(formatCaption());
    mnuBar->findTool(QStringLiteral("M_Format2"))->setChecked(true);
    mnuBar->findTool(QStringLiteral("M_Format1"))->setChecked(false);
    showStatus(msg("Select File", "991178"));
    showPath(0, JobDir);
    F_FileSELFrame[1]->setVisible(true);
    F_FileSELFrame[2]->setVisible(false);
    F_Append->setVisible(false);
}

void WIMPMAIN::mnuHelpTopics_Click() {
    shared::ShowContextHelp(ctx_, 0, 0, 0, 0, true);
}

void WIMPMAIN::RunMenuTool(const QString& name) {
    if (Running) return;  // the menus wait for the import
    if (name == u"M_Format1")
        M_Format1_Click();
    else if (name == u"M_Format2")
        M_Format2_Click();
    else if (name == u"mnuHelpTopics")
        mnuHelpTopics_Click();
}

void WIMPMAIN::Form_KeyDown(int& KeyCode, int& Shift) {
    if (mnuBar && mnuBar->handleKey(KeyCode, Shift)) {
        KeyCode = 0;
        Shift = 0;
    }
}

void WIMPMAIN::Form_KeyUp(int& KeyCode, int& Shift) {
    if (os::isCtrlF1(KeyCode, Shift)) shared::ShowHelpTopic(ctx_);
}

void WIMPMAIN::showStatus(const QString& text) {
    forms::StatusBar::Panel* p = staMessage->panel(QStringLiteral("MSG"));
    if (!p) return;
    // A text wider than the line keeps its start and its end (where a failure says why), whole in the
    // tool tip.
    const QLabel* label = p->label();
    const int room = label->contentsRect().width();
    const bool wide = room > 0 && label->fontMetrics().horizontalAdvance(text) > room;
    p->setText(wide ? label->fontMetrics().elidedText(text, Qt::ElideMiddle, room) : text);
    p->setToolTipText(wide ? text : QString());
}

void WIMPMAIN::F_InpFile_Click(int Index) {
    forms::CommonDialog dlg(*this);
    if (Index == 0) {
        dlg.DefaultExt = ImportMode == 0 ? QStringLiteral("WRL") : QStringLiteral("NET");
        dlg.Filter = ImportMode == 0 ? QStringLiteral("Tarvex/Oxlen 2000 Wirelist(*.WRL)|*.WRL")
                                     : QStringLiteral("OrCad PCB II Wirelist(*.NET)|*.NET");
        dlg.DialogTitle = msg("Select Wirelist to Import:", "3037");
        dlg.InitDir = JobDir;
    } else if (Index == 1) {
        dlg.DefaultExt = QStringLiteral("OXD");
        dlg.Filter = QStringLiteral("Part Names Dic.(*.OXD)|*.OXD");
        dlg.DialogTitle = msg("Select Dictionary file for Part Names:", "991175");
        dlg.InitDir = SysDir;
    } else {
        dlg.DefaultExt = QStringLiteral("OXS");
        dlg.Filter = QStringLiteral("Symbol/Package Names Dic.(*.OXS)|*.OXS");
        dlg.DialogTitle = msg("Select Dictionary file for Symbol/Package Names:", "991176");
        dlg.InitDir = SysDir;
    }
    dlg.Flags = kHideReadOnly | kPathMustExist | kFileMustExist;
    const bool chosen = dlg.ShowOpen() && !dlg.FileName.isEmpty();
    if (Index == 0) {
        if (chosen) InputFile = dlg.FileName;
        showPath(0, chosen ? InputFile : JobDir);
        showStatus(QString());
        return;
    }
    NameDictionary& dict = Index == 1 ? PartNameDictionary : PackageNameDictionary;
    if (chosen)
        showStatus(Index == 1 ? msg("Parsing Part Dictionary File", "991016")
                              : msg("Parsing Symbol/Package Dictionary File", "991017"));
    QString why;
    if (chosen && ReadNameDictionary(dlg.FileName, dict, &why)) {
        showPath(Index, dlg.FileName);
    } else {
        if (chosen) {
            // While the box is up the status line gives its answer, not the step that failed.
            showStatus(msg("Can't read file: ", "99365") + QFileInfo(dlg.FileName).fileName() +
                       (why.isEmpty() ? QString() : QStringLiteral(" (") + why + u')'));
            ctx_.ui().msgBox(msg("Can't read file: ", "99365") + dlg.FileName,
                             ui::mb::OKOnly | ui::mb::Exclamation | ui::mb::SystemModal, why);
        }
        dict.assign(1, {});
        showPath(Index, SysDir);
    }
    showStatus(QString());
}

void WIMPMAIN::showPath(int index, const QString& path) {
    forms::setElidedText(F_InpFileName[index], path);
}

void WIMPMAIN::F_Append_Click() {
    AppendMode = F_Append->isChecked();
}

void WIMPMAIN::setRunning(bool on) {
    Running = on;
    F_Continue->setVisible(!on);
    F_Return->setVisible(!on);
    F_Cancel->setVisible(on);
    for (int i = 0; i < 3; ++i) F_FileSELFrame[i]->setEnabled(!on);
    mnuBar->findTool(QStringLiteral("M_Format"))->setEnabled(!on);
    // The working marker tells the main program an import is under way (its project actions wait).
    ctx_.workingMarker = on ? -1 : 0;
    shared::PublishModuleState(ctx_, -1, on ? -1 : 0);
}

void WIMPMAIN::F_Continue_Click() {
    if (Running) return;  // re-entry from the message loop during a run
    const bool append = ImportMode == 0 && AppendMode;
    if (!append) {
        const char* name = DB_DataBase() ? O_GetName(DB_DataBase()) : "";
        const QString prompt =
            msg("Current project ", "10112") + compat::fromAnsi(QByteArrayView(name ? name : "")) +
            msg(" will be cleared.", "10281") + QStringLiteral("\r\n") + msg("Continue ?", "99477");
        if (ctx_.ui().msgBox(prompt, ui::mb::YesNo | ui::mb::Question, ModuleTitle) != ui::Answer::Yes)
            return;
    }
    CancelFlag = false;
    shared::ShowContextHelp(ctx_, 11, 50, 1, 2, false);
    setRunning(true);
    ImportOptions options;
    options.append = append;
    options.openLibrary = services_.openLibrary;
    options.libraries.libDir = LibDir;
    options.libraries.parts = ctx_.libraryLists.DevLibList;
    options.libraries.symbols = ctx_.libraryLists.SchLibList;
    options.libraries.packages = ctx_.libraryLists.LayLibList;
    options.packaging = Packaging;
    if (services_.putSettings) options.putSettings = [this] { services_.putSettings(ctx_.settings()); };
    const LocaliseFn localise = [this](const QString& english, const char* number) {
        return shared::Msg(ctx_, english.toLatin1().constData(), number);
    };
    options.localise = localise;
    // An import message's box: "Oxlen 2000 - Oxlen 2000 (Wirelist Import)".
    const QString messageTitle =
        msg("Oxlen 2000 - ", "99607") + QStringLiteral("Oxlen 2000 (") + ModuleTitle + u')';
    options.showError = [this, localise](const ImportError& e) {
        ctx_.ui().msgBox(e.describe(localise), ui::mb::OKOnly | ui::mb::Exclamation | ui::mb::SystemModal,
                         msg("Wirelist Load Error: ", "3046"));
    };
    options.showMessage = [this, localise, messageTitle](const ImportError& m) {
        ctx_.ui().msgBox(m.describe(localise), ui::mb::OKOnly | ui::mb::Exclamation | ui::mb::SystemModal,
                         messageTitle);
    };
    setCaption(msg("Importing Wirelist", "3028"));
    // The line being read, then its share of the file: "U1,7400 ( 51%)".
    const LineProgress progress = [this](int, int percent, const QString& text) {
        if (!text.isEmpty())
            showStatus(percent < 0
                           ? text
                           : text + QStringLiteral(" ( ") + QString::number(percent) + QStringLiteral("%)"));
        QCoreApplication::processEvents();
        return !CancelFlag;
    };
    Importer importer(options);
    LastResult = ImportMode == 0
                     ? importer.importWireList(InputFile, PartNameDictionary, PackageNameDictionary, progress)
                     : importer.importOrcadNet(InputFile, PartNameDictionary, progress);
    setCaption(formatCaption());
    // The listing of unresolved references and the problems that did not stop the import, in the
    // information window before the result is told.
    QString text;
    if (!LastResult.unresolved.isEmpty())
        text = msg("Wirelist Import - Unresolved Component References:", "3042") + QStringLiteral("\r\n") +
               LastResult.unresolved.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n");
    for (const ImportError& e : LastResult.log) {
        // One line each: the text, the argument and the place, a blank between them.
        QStringList parts = e.describe(localise).split(QStringLiteral("\r\n"));
        for (QString& part : parts) part = part.trimmed();
        text += parts.join(u' ') + QStringLiteral("\r\n");
    }
    if (!text.isEmpty()) shared::ShowInfoText(ctx_, text);
    QString status;
    // A failure says in the status line why, as the box does: never a general text that may be untrue.
    const QString failed = msg(" Wirelist Import failed - ", "991535");
    if (!LastResult.fileRead) {
        // The file could not be read: the reader never ran, so there is no result to show.
        const QString cannot = msg("Can't read file: ", "99365");
        status = failed + cannot + QFileInfo(LastResult.error.file).fileName();
        if (!LastResult.error.argument.isEmpty()) {
            while (status.endsWith(u' ')) status.chop(1);
            status += QStringLiteral(" (") + LastResult.error.argument + u')';
        }
        // The status line says it while the box is up, never the last line read.
        showStatus(status);
        ctx_.ui().msgBox(cannot + LastResult.error.file,
                         ui::mb::OKOnly | ui::mb::Exclamation | ui::mb::SystemModal,
                         LastResult.error.argument);
    } else if (LastResult.status == RunDone) {
        status = msg(" Wirelist imported O.K", "3045");
    } else if (LastResult.status == RunCancelled) {
        status = msg(" Wirelist Import cancelled", "3043");
    } else {
        ImportError shown = LastResult.error;
        status = failed + shown.summary(localise);
        // The unresolved references can be many: they are listed in the information window, the
        // message box says only why the import stopped.
        if (!LastResult.unresolved.isEmpty()) shown.argument.clear();
        showStatus(status);
        // A component or node the kernel refused is told as an import message, any other failure as a
        // load error.
        ctx_.ui().msgBox(shown.describe(localise), ui::mb::OKOnly | ui::mb::Exclamation | ui::mb::SystemModal,
                         IsImportMessage(shown.code) ? messageTitle : msg("Wirelist Load Error: ", "3046"));
    }
    showStatus(status);
    MakeHeap(1, 0);
    MakeHeap(2, 0);
    MakeHeap(3, 0);
    setRunning(false);
    // Every module refreshes: a restored or new database has new handles.
    AP_SendCmdAll(QStringLiteral("All,UP"));
}

void WIMPMAIN::F_Cancel_Click() {
    CancelFlag = true;
}

void WIMPMAIN::F_Return_Click() {
    ShutDown();
}

}  // namespace oxl::wireimport
