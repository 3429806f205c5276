#include "wireimport/window/WIMPMAIN.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "oxlkrn/kernel.h"
#include "platform/forms/common_dialog.h"
#include "platform/forms/registry.h"
#include "platform/os/platform.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/lookups.h"
#include "shared/services/info_box.h"
#include "shared/services/module_state.h"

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
    setCaption(QStringLiteral("Oxlen 2000 - Wirelist Import"));
    const char* formats[2] = {"Tarvex/Oxlen 2000 Wirelist", "OrCad PCB II Netlist"};
    for (int i = 0; i < 2; ++i)
        F_Format.add(i,
                     makeControl<QRadioButton>(*this, nullptr, "F_Format", {120.0 + i * 3300, 120, 3200, 300},
                                               QString::fromLatin1(formats[i])));
    const struct {
        const char* caption;
        const char* tag;
    } frames[3] = {{"Wirelist file: ", "3040"},
                   {"Dictionary file for Part Names: ", "99568"},
                   {"Dictionary file for Symbol/Package Names: ", "99569"}};
    for (int i = 0; i < 3; ++i) {
        const double top = 540 + i * 960;
        QGroupBox* frame = makeControl<QGroupBox>(*this, nullptr, "F_FileSELFrame", {120, top, 6840, 900},
                                                  QString::fromLatin1(frames[i].caption), frames[i].tag);
        F_FileSELFrame.add(i, frame);
        F_InpFile.add(i, makeControl<QPushButton>(*this, frame, "F_InpFile", {120, 300, 1100, 360},
                                                  QStringLiteral("Select...")));
        F_InpFileName.add(i, makeControl<QLabel>(*this, frame, "F_InpFileName", {1320, 330, 5400, 300}));
    }
    F_Append = makeControl<QCheckBox>(*this, F_FileSELFrame[0], "F_Append", {5400, 0, 1400, 300},
                                      QStringLiteral("Append"));
    F_Continue = makeControl<QPushButton>(*this, nullptr, "F_Continue", {3600, 3480, 1600, 420},
                                          QStringLiteral("Import"));
    F_Return = makeControl<QPushButton>(*this, nullptr, "F_Return", {5360, 3480, 1600, 420},
                                        QStringLiteral("Close"));
    F_Cancel = makeControl<QPushButton>(*this, nullptr, "F_Cancel", {5360, 3480, 1600, 420},
                                        QStringLiteral("Cancel"));
    F_Status = makeControl<QLabel>(*this, nullptr, "F_Status", {120, 4020, 6840, 300});
    moveForm(0, 0, 7200, 4900);
}

void WIMPMAIN::connectHandlers() {
    for (int i = 0; i < 2; ++i)
        connect(F_Format[i], &QRadioButton::clicked, this, [this, i] { F_Format_Click(i); });
    for (int i = 0; i < 3; ++i)
        connect(F_InpFile[i], &QPushButton::clicked, this, [this, i] { F_InpFile_Click(i); });
    connect(F_Append, &QCheckBox::clicked, this, [this] { F_Append_Click(); });
    connect(F_Continue, &QPushButton::clicked, this, [this] { F_Continue_Click(); });
    connect(F_Cancel, &QPushButton::clicked, this, [this] { F_Cancel_Click(); });
    connect(F_Return, &QPushButton::clicked, this, [this] { F_Return_Click(); });
}

void WIMPMAIN::Form_Load() {
    ctx_.mainWindow = this;
    if (ctx_.platform().previousInstanceRunning()) {
        ShutDown();
        return;
    }
    ModuleTitle = msg("Wirelist Import", "3041");
    const shr::SettingsService& s = ctx_.settings();
    JobDir = s.ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("JobDir"), {});
    LibDir = s.ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("LibDir"), {});
    SysDir = s.ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("SysDir"), {});
    // The packaging preferences as the window opens; the other settings go in after each import.
    if (services_.readPackaging) Packaging = services_.readPackaging(s);
    shared::LoadLibraryLists(ctx_);
    F_Format[0]->setChecked(true);
    F_Cancel->setVisible(false);
    showPath(0, JobDir);
    showPath(1, SysDir);
    showPath(2, SysDir);
    centreOnScreen();
    show();
    shared::PublishModuleState(ctx_, -1, 0);
}

void WIMPMAIN::Form_Unload(int& Cancel) {
    (void)Cancel;
    CancelFlag = true;  // a run in progress stops at its next line
    shared::PublishModuleState(ctx_, 0, 0);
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

void WIMPMAIN::F_Format_Click(int Index) {
    ImportMode = Index;
    F_Append->setEnabled(Index == 0);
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
        return;
    }
    NameDictionary& dict = Index == 1 ? PartNameDictionary : PackageNameDictionary;
    if (chosen && ReadNameDictionary(dlg.FileName, dict)) {
        showPath(Index, dlg.FileName);
    } else {
        dict.assign(1, {});
        showPath(Index, SysDir);
    }
}

void WIMPMAIN::showPath(int index, const QString& path) {
    // A long path keeps its start and its file name: elided in the middle, whole in the tool tip.
    QLabel* label = F_InpFileName[index];
    label->setToolTip(path);
    label->setText(label->fontMetrics().elidedText(path, Qt::ElideMiddle, label->contentsRect().width()));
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
    F_Format[0]->setEnabled(!on);
    F_Format[1]->setEnabled(!on);
    shared::PublishModuleState(ctx_, -1, on ? -1 : 0);
}

void WIMPMAIN::F_Continue_Click() {
    if (Running) return;  // re-entry from the message loop during a run
    const bool append = ImportMode == 0 && AppendMode;
    if (!append) {
        const char* name = DB_DataBase() ? O_GetName(DB_DataBase()) : "";
        const QString prompt = msg("Current project ", "10112") + QString::fromLatin1(name ? name : "") +
                               msg(" will be cleared.", "10281") + QStringLiteral("\r\n") +
                               msg("Continue ?", "99477");
        if (ctx_.ui().msgBox(prompt, ui::mb::YesNo | ui::mb::Question, ModuleTitle) != ui::Answer::Yes)
            return;
    }
    CancelFlag = false;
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
    options.showMessage = [this](const ImportError& m) {
        ctx_.ui().msgBox(m.describe(), ui::mb::OKOnly | ui::mb::Exclamation | ui::mb::SystemModal,
                         msg("Oxlen 2000 - ", "99607") + ModuleTitle);
    };
    const QString caption = windowTitle();
    setCaption(msg("Importing Wirelist", "3028"));
    const LineProgress progress = [this](int line, int percent) {
        F_Status->setText(percent < 0 ? QStringLiteral("Line %1").arg(line)
                                      : QStringLiteral("Line %1 (%2%)").arg(line).arg(percent));
        QCoreApplication::processEvents();
        return !CancelFlag;
    };
    Importer importer(options);
    LastResult = ImportMode == 0
                     ? importer.importWireList(InputFile, PartNameDictionary, PackageNameDictionary, progress)
                     : importer.importOrcadNet(InputFile, PartNameDictionary, progress);
    setCaption(caption);
    QString status;
    if (LastResult.status == RunDone) {
        status = msg(" Wirelist imported O.K", "3045");
    } else if (LastResult.status == RunCancelled) {
        status = msg(" Wirelist Import cancelled", "3043");
    } else {
        status = msg(" Wirelist Import failed - Disk/Data Error", "3044");
        ctx_.ui().msgBox(LastResult.error.describe(),
                         ui::mb::OKOnly | ui::mb::Exclamation | ui::mb::SystemModal,
                         msg("Wirelist Load Error: ", "3046"));
    }
    if (!LastResult.log.empty()) {
        QString text;
        for (const ImportError& e : LastResult.log)
            text +=
                e.describe().replace(QStringLiteral("\r\n"), QStringLiteral(" ")) + QStringLiteral("\r\n");
        shared::ShowInfoText(ctx_, text);
    }
    F_Status->setText(status);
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
