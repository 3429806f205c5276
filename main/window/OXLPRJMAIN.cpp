#include "main/window/OXLPRJMAIN.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScopedValueRollback>
#include <QTimer>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "main/exchange/ascii_windows.h"
#include "main/host/app_state.h"
#include "main/host/main_services.h"
#include "main/host/module_host.h"
#include "main/host/suite_modules.h"
#include "main/host/waveform_exchange.h"
#include "main/options/OPTMAIN.h"
#include "main/project/project_helpers.h"
#include "main/project/project_label.h"
#include "main/project/project_model.h"
#include "main/settings/frame.h"
#include "main/settings/kerneltables.h"
#include "main/settings/modaldialog.h"
#include "main/settings/project_settings.h"
#include "main/settings/sections.h"
#include "main/window/OXLLABEL.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/com/viewers.h"
#include "platform/compat/codec.h"
#include "platform/compat/inifile.h"
#include "platform/compat/numbers.h"
#include "platform/compat/paths.h"
#include "platform/forms/controls/data_object.h"
#include "platform/forms/keys.h"
#include "platform/forms/localise.h"
#include "platform/forms/registry.h"
#include "platform/os/help.h"
#include "platform/os/keys.h"
#include "platform/os/platform.h"
#include "platform/outside/sbmp.h"
#include "platform/shr/command_channel.h"
#include "platform/shr/localisation.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/design_helpers.h"
#include "shared/modal.h"
#include "shared/module_context.h"
#include "shared/services/fonts.h"
#include "shared/services/help.h"
#include "shared/services/placement.h"

namespace oxl::main {

namespace {

constexpr QRgb kCyan = 0xFF00FFFFu;
constexpr double kSplitterHeight = 90;  // twips: thick enough to take with the mouse

// A recent entry's caption: its number as the mnemonic, then the path as saved ("&" in a name is no
// mnemonic).
QString recentCaption(int k, const QString& path) {
    QString shown = path;
    shown.replace(u'&', QStringLiteral("&&"));
    return QStringLiteral("&%1. %2").arg(k).arg(shown);
}

struct MenuRow {
    const char* band;
    int id;
    const char* name;
    const char* number;  // nullptr: no caption of its own
    const char* english;
    bool beginGroup;
};

// The menu tools in the order they are created; the menu-bar tools follow their drop-down bands.
constexpr MenuRow kMenuRows[] = {
    {"File1", 101, "mnuNewdb", "1023", "&New Project", false},
    {"File1", 102, "mnuOpendb", "1024", "&Open Project...", false},
    {"File1", 103, "mnuSavedb", "1029", "&Save Project", true},
    {"File1", 104, "mnuSavedbas", "10242", "Save Project &As...", false},
    {"File1", 105, "mnuAscsavedb", "109", "Project ASCII Save...", true},
    {"File1", 106, "mnuAscloaddb", "10115", "Project ASCII Load...", false},
    {"File1", 107, "mnuRfile1", nullptr, "", true},
    {"File1", 108, "mnuRfile2", nullptr, "", false},
    {"File1", 109, "mnuRfile3", nullptr, "", false},
    {"File1", 110, "mnuRfile4", nullptr, "", false},
    {"File1", 111, "mnuExit", "25102", "E&xit", true},
    {"Task1", 201, "mnuTaskLists", "10307", "TaskLists", false},
    {"Task1", 202, "mnuTasktools", "10308", "Task Toolbar", false},
    {"Task1", 203, "mnuAutoHelp", "1083", "Auto &Help", false},
    {"Help1", 301, "mnuOxlenhelp", "9934", "&Oxlen2000 Help", false},
    {"Help1", 302, "mnuTutorial", "1035", "&Tutorial", false},
    {"Help1", 303, "mnuAbout", "101", "&About Oxlen2000", false},
};

struct MenuBarRow {
    int id;
    const char* name;
    const char* number;
    const char* english;
    const char* subBand;
};
constexpr MenuBarRow kMenuBar[] = {
    {100, "mnuFile", "491", "&File", "File1"},
    {200, "mnuView", "9991", "&View", "Task1"},
    {300, "mnuHelp", "9944", "&Help", "Help1"},
};

// A picture strip of 11 x 11 cells of 24 pixels: the shipped one when it is there, else plain numbered
// squares on cyan, so the lists always have their pictures.
QImage pictureStrip(const QString& programFolder, const QString& file, int drawn, bool tasks) {
    const QString found =
        compat::paths::findNoCase(compat::paths::join(programFolder, QStringLiteral("pictures")), file);
    QImage img;
    if (!found.isEmpty() && img.load(found) && img.width() >= 264 && img.height() >= 264) return img;
    img = QImage(264, 264, QImage::Format_RGB32);
    img.fill(QColor(0, 255, 255));
    QPainter g(&img);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(9);
    g.setFont(f);
    static constexpr QRgb kFamilies[] = {0x000080, 0x008000, 0x800080, 0x808000, 0x800000, 0x008080};
    for (int i = 0; i < 121; ++i) {
        if (i >= drawn && !(tasks && i == 120)) continue;
        const QRect cell((i % 11) * 24 + 2, (i / 11) * 24 + 2, 20, 20);
        g.setPen(Qt::NoPen);
        g.setBrush(QColor::fromRgb(tasks ? kFamilies[(i / 8) % 6] : kFamilies[i % 6]));
        g.drawRoundedRect(cell, 4, 4);
        g.setPen(Qt::white);
        g.drawText(cell, Qt::AlignCenter, i == 120 ? QStringLiteral("R") : QString::number(i + 1));
    }
    return img;
}

std::pair<QImage, QImage> pictureStrips(const QString& programFolder) {
    return {pictureStrip(programFolder, QStringLiteral("PicExplist.png"), 7, false),
            pictureStrip(programFolder, QStringLiteral("picTasklist.png"), 49, true)};
}

// A letter without a Windows-1252 byte has no KeyAscii, so the form's key preview never hands it to
// Form_KeyPress: the keyboard entry hears it here, and the key goes on to its control as any other.
class TypedLetterWatch : public QObject {
public:
    TypedLetterWatch(QWidget& window, std::function<void(const QString&)> typed)
        : QObject(&window), window_(window), typed_(std::move(typed)) {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease) {
            heard_ = nullptr;
            return false;
        }
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
            static_cast<QWidget*>(watched)->window() != &window_)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->text().isEmpty() || os::toKeyAscii(*key) != 0) return false;
        // The one press reaches the filter again as the key preview delivers it and as it goes up to the
        // parents: heard once.
        if (heard_ == event && heardAt_ == key->timestamp()) return false;
        heard_ = event;
        heardAt_ = key->timestamp();
        typed_(key->text());
        return false;
    }

private:
    QWidget& window_;
    std::function<void(const QString&)> typed_;
    const QEvent* heard_ = nullptr;
    quint64 heardAt_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Small pieces

bool KeyboardCommandEntry::key(int KeyAscii, QString& command) {
    const char byte = char(KeyAscii & 0xFF);
    return typed(compat::fromAnsi(QByteArrayView(&byte, 1)), command);
}

bool KeyboardCommandEntry::typed(const QString& text, QString& command) {
    if (text == u"@") {
        buffer_.clear();
        recording_ = true;
        return false;
    }
    if (!recording_) return false;
    if (text == u"$") {
        command = buffer_;
        buffer_.clear();
        recording_ = false;
        return true;
    }
    buffer_ += text;
    return false;
}

QString DroppedProjectFile(const QStringList& files) {
    if (files.size() != 1) return {};
    const QString f = files.first();
    if (!f.trimmed().right(3).toUpper().endsWith(QLatin1String("OPB"))) return {};
    const QFileInfo fi(f);
    if (!fi.isFile() || !fi.isReadable()) return {};
    return fi.absoluteFilePath();
}

Placement ClampPlacement(bool stored, Placement s, double workLeft, double workTop, double workWidth,
                         double workHeight, double currentWidth) {
    if (!stored) s = {workLeft, workTop, currentWidth, workHeight};
    if (s.left < 0) s.left = 0;
    if (s.top < 0 || s.top >= workHeight) s.top = 0;
    if (s.height < 1 || s.height > workHeight) s.height = workHeight;
    if (s.width < 1 || s.width > workWidth) s.width = currentWidth;
    // A placement stored for a larger or another screen comes back onto the work area.
    if (s.left + s.width > workLeft + workWidth) s.left = std::max(workLeft, workLeft + workWidth - s.width);
    if (s.top + s.height > workTop + workHeight) s.top = std::max(workTop, workTop + workHeight - s.height);
    return s;
}

// ---------------------------------------------------------------------------------------------------------

OXLPRJMAIN::OXLPRJMAIN(shared::ModuleContext& ctx, QString commandLine)
    : forms::MainForm(ctx, QStringLiteral("OXLPRJMAIN")),
      HostActions(ctx.ui()),
      ctx_(ctx),
      commandLine_(std::move(commandLine)) {
    host_ = std::make_unique<ModuleHost>(ctx.platform(), *this, &ctx.settings());
    project_ = std::make_unique<ProjectModel>(ctx, *this);
    ProjectBackup::Hooks h;
    h.moduleBusy = [this] {
        int flag = 1;
        QString name;
        host_->CheckModulesBusy(flag, name);
        return flag != 0;
    };
    h.publishBusy = [this](bool busy) { host_->PublishModuleState(-1, busy ? -1 : 0); };
    h.hourglass = [this](bool on) { setBusyPointer(on); };
    h.beforeSave = [this] {
        SaveHeap(1);
        SaveHeap(2);
        SaveHeap(3);
        MixedModeSaveWork();
    };
    h.fileName = [this] {
        return BackupFileName(JobDir(), project_->state().ProjectName, project_->state().ProjectPath);
    };
    h.save = [](const QString& path, QString& why) {
        if (DB_SaveDataBase(QFile::encodeName(path).constData()) != 0) return true;
        why = QString::fromLocal8Bit(K_LastError()).trimmed();
        return false;
    };
    h.failed = [this](const QString& path, const QString& why) {
        QString text = msg("Can't save project", "99374") + QLatin1Char(' ') + path;
        if (!why.isEmpty()) text += QStringLiteral(" (%1)").arg(why);
        ctx_.ui().msgBox(text, ui::mb::Exclamation, QStringLiteral("Oxlen 2000"));
    };
    backup_ = std::make_unique<ProjectBackup>(std::move(h));
    // Decoding the strips takes a millisecond or two that the window's building need not wait for.
    stripsAhead_ = std::async(std::launch::async, pictureStrips, GetServerPath());
}

OXLPRJMAIN::~OXLPRJMAIN() {
    if (refusalHandlerSet_) compat::IniFile::setRefusalHandler(std::move(previousRefusalHandler_));
}

QString OXLPRJMAIN::msg(const char* english, const char* number) {
    return ctx_.message(QString::fromUtf8(english), QString::fromLatin1(number));
}

void OXLPRJMAIN::createControls() {
    setWindowTitle(QStringLiteral("Oxlen 2000"));
    moveForm(0, 0, 4500, 8000);
    atbTask = new forms::CommandBar(*this, QStringLiteral("atbTask"));
    ImgExplist = new forms::ImageList(this);
    ImgExplist->setObjectName(QStringLiteral("ImgExplist"));
    imgTasklist = new forms::ImageList(this);
    imgTasklist->setObjectName(QStringLiteral("imgTasklist"));
    mstMain = forms::makeControl<forms::TabbedDialog>(*this, nullptr, "mstMain", {0, 0, 4500, 7000});
    mstMain->setTabs(1);
    mstMain->setTabCaption(0, QStringLiteral("Explorer"));
    QWidget* page = mstMain->container(0);
    treeExp = forms::makeControl<forms::TreeView>(*this, page, "treeExp", {75, 100, 4200, 3000});
    treeTasks = forms::makeControl<forms::TreeView>(*this, page, "treeTasks", {75, 3200, 4200, 3000});
    picSep = forms::makeControl<QFrame>(*this, page, "picSep", {75, 3100, 4200, kSplitterHeight});
    picSep->setFrameShape(QFrame::HLine);
    picSep->setFrameShadow(QFrame::Sunken);
    picSep->setCursor(Qt::SplitVCursor);
    staMsgLine = forms::makeControl<forms::StatusBar>(*this, nullptr, "staMsgLine", {0, 7500, 4500, 285});
    F_BackUp = new forms::Timer(this);
    F_BackUp->setObjectName(QStringLiteral("F_BackUp"));
    F_BackUp->setEnabled(false);
    KeyPreview = true;
}

void OXLPRJMAIN::connectHandlers() {
    // A path or name typed in any letters is kept whole ("@Oxlen2000,DROPFILE,<folder>/Проект/A.OPB$").
    new TypedLetterWatch(*this, [this](const QString& text) {
        QString command;
        if (keyEntry_.typed(text, command)) host_->AP_ExeCmd(command);
    });
    connect(atbTask, &forms::CommandBar::ToolClick, this, [this](forms::Tool* t) { atbTask_ToolClick(t); });
    connect(atbTask, &forms::CommandBar::BandClose, this, [this](forms::Band* b) { atbTask_BandClose(b); });
    connect(atbTask, &forms::CommandBar::MenuItemEnter, this,
            [this](forms::Tool* t) { ShowStatusText(t ? t->toolTip() : QString()); });
    connect(atbTask, &forms::CommandBar::MenuItemExit, this,
            [this](forms::Tool*) { ShowStatusText(QString()); });
    project_->setExplorerTree(treeExp);
    project_->attachExplorerEvents(*treeExp);
    // A mouse click runs a task; the keys only move the selection and Enter runs the selected one.
    connect(treeTasks, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { treeTasks_NodeClick(treeTasks->nodeOf(index)); });
    treeTasks->installEventFilter(this);
    connect(treeTasks, &forms::TreeView::DragDrop, this, [this](QWidget* source, float, float Y) {
        // The splitter dropped on the task tree: its top goes where it was let go.
        if (source != picSep.data() || !TaskListShown) return;
        const double total = forms::pixelsToTwips(treeTasks->y() + treeTasks->height()) - 100;
        const double top = forms::pixelsToTwips(treeTasks->y()) + Y - 100;
        if (total > 0) setSplitFraction(top / total);
    });
    // The right button selects the node under it, lists its tasks and opens their popup, on its release.
    treeExp->setContextMenuPolicy(Qt::PreventContextMenu);
    treeExp->viewport()->installEventFilter(this);
    picSep->installEventFilter(this);
    // Docking or hiding the task toolbar resizes the client area without resizing the window.
    scaleArea().installEventFilter(this);
    connect(treeTasks, &forms::TreeView::OLEDragOver, this,
            [](forms::DataObject& data, int& effect, int, int, float, float, int) {
                effect = data.GetFormat(forms::FormatFiles) && data.Files().size() == 1 &&
                                 data.Files().first().trimmed().right(3).toUpper() == u"OPB"
                             ? 1
                             : 0;
            });
    connect(treeTasks, &forms::TreeView::OLEDragDrop, this,
            [this](forms::DataObject& data, int& effect, int, int, float, float) {
                effect = 0;
                if (!data.GetFormat(forms::FormatFiles)) return;
                // The drop is checked again: the drag-over answer is only advice to the source.
                const QString file = DroppedProjectFile(data.Files());
                if (file.isEmpty()) return;
                effect = 1;
                OpenProjectByName(file);
            });
    connect(F_BackUp, &forms::Timer::Tick, this, [this] { F_BackUp_Timer(); });
}

// ---------------------------------------------------------------------------------------------------------
// Start-up

void OXLPRJMAIN::startupFailed(const QString& reason) {
    startupFailure_ = reason;
    if (!reason.isEmpty())
        ctx_.ui().msgBox(reason, ui::mb::OKOnly | ui::mb::Critical, QStringLiteral("Oxlen 2000"));
    ShutDown();
}

QString OXLPRJMAIN::languageFolder() const {
    return compat::paths::resolvePathNoCase(compat::paths::fromStored(store_.LanguagePath.trimmed()));
}

void OXLPRJMAIN::Form_Load() {
    try {
        ctx_.mainWindow = nullptr;
        // A second instance ends here, silently, touching nothing the first one uses.
        if (ctx_.platform().previousInstanceRunning()) {
            SecondInstance = true;
            ShutDown();
            return;
        }
        // After the instance check: the results hub is the process's, and a refused second window must not
        // take it from the first.
        host_->waveform().AttachSimulationResults();
        shared::InitNumberFormats(ctx_);
        // The settings file: the folder of the command line when usable, else the per-user one; always
        // absolute, so a later change of the working folder cannot move it.
        QString folder = commandLine_;
        StripQuotes(folder);
        if (folder.endsWith(QLatin1Char('\\')) || (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))))
            folder.chop(1);
        if (!folder.isEmpty() && CheckDrivePath(ctx_, folder) != 0) folder.clear();
        iniPath_ = os::settingsFileFor(folder, ctx_.platform().configFolder());
        SetKernelPath(QStringLiteral("IniFile"), iniPath_);
        shr::SettingsService& svc = ctx_.settings();
        svc.SetFileName(iniPath_);
        // A settings file that cannot keep settings is named now, before the first change is lost.
        auto settingsRefused = [this](const QString& path, const QString& why) {
            ctx_.ui().msgBox(
                QStringLiteral("Settings file %1: %2.\r\nSettings changes will not be saved.").arg(path, why),
                ui::mb::OKOnly | ui::mb::Exclamation, QStringLiteral("Oxlen 2000"));
        };
        if (const QString why = compat::IniFile::open(iniPath_)->problem(); !why.isEmpty())
            settingsRefused(iniPath_, why);
        // A write refused later (the file replaced by a link or a FIFO meanwhile) is named when it happens.
        previousRefusalHandler_ = compat::IniFile::setRefusalHandler(settingsRefused);
        refusalHandlerSet_ = true;

        SetServerPath(store_, *this);
        ReadLanguageTable(store_, svc);
        SetLanguagePath(store_, svc);
        host_->services().RegisterOleLibFormats();
        HelpFile = compat::paths::join(GetServerPath().trimmed(), QStringLiteral("Oxlen2000.hlp"));
        ctx_.helpFile = HelpFile;
        {
            QString folder = languageFolder();
            host_->services().CreateLocalisationObject(folder);
        }
        LoadVectorFont(ctx_, languageFolder(), QStringLiteral("Oxlen 2000"), QString());
        shared::SelectUiFont(ctx_, *this);
        shared::LocaliseFormFonts(ctx_, *this);
        SetSettingsFileName(svc);
        ReadSystemInfo(store_, svc);
        host_->services().ReadApplicationList();
        host_->services().InitMainMessaging();
        host_->services().ClearApplicationStates();

        setBusyPointer(true);
        OXLLABEL& splash = ctx_.forms().loadNew<OXLLABEL>(ctx_, store_, GetServerPath());
        splash.showSplashFace();
        PlaceFormOnScreen(splash);
        splash.show();
        ctx_.platform().setTopmost(splash, true);
        splash.repaint();

        svc.SetUnitScale(100000);
        project_->state().ProjectTitle = QStringLiteral("Untitled");
        if (!project_->CreateEmptyProject()) {
            startupFailed(QStringLiteral("The empty project cannot be created: %1")
                              .arg(QString::fromUtf8(K_LastError() ? K_LastError() : "")));
            return;
        }
        databaseCreated_ = true;
        SetProjectCaption();

        GetColourTable(store_);
        ReadRecoverySettings(store_, svc);
        ReadActiveApps(store_, svc);
        ReadAutoHelp(store_, svc);
        host_->autoHelp = store_.AutoHelp;
        // The start-up project is a project like a new one: its label and an empty hierarchy stack.
        ReadProjectLabel(project_->state().Label);
        main::ResetHierStackFile();
        SettingsEnv env{store_, svc, *this};
        LoadAllSettings(env, KernelMode::SettingsFile);
        backup_->setInterval(store_.BackupInt);
        settingsRead_ = true;

        StartupInProgress = true;
        IniImageRead();
        ReadTaskPaneSettings();
        Formfill();
        RecentFileIniread();
        setSmallestSize();
        placeWindow();
        SetKernelString(QStringLiteral("MAINWIDTH"), QString::number(qRound(width())));
        {
            bool ok = false;
            const double stored = ctx_.platform()
                                      .userSettings()
                                      .GetSetting(QStringLiteral("Oxlen2000"), QStringLiteral("OXLPRJMAIN"),
                                                  QStringLiteral("Splitter"), {})
                                      .toDouble(&ok);
            if (ok) splitFraction_ = std::clamp(stored / 1000, 0.05, 0.95);
        }
        // The settings file's sizes, text sizes, layers, grids and colours become the start-up project's:
        // the modules read them from the kernel, and the project saves them.
        SaveSizeSettings(env, KernelMode::Kernel);
        MakeHeap(1, 0);
        MakeHeap(2, 0);
        MakeHeap(3, 0);
        heapsMade_ = true;
        setBusyPointer(false);
        splash.hide();
        ctx_.forms().unload(splash);
        StartupInProgress = false;

        F_BackUp->setEnabled(false);
        F_BackUp->setInterval(60000);
        host_->PublishModuleState(-1, 0);
        // The other applications read the main program's last command from its item; a second instance
        // leaves the first one's item alone.
        if (!SecondInstance) host_->OfferCommandItem();
        LoadCommandClients();
        LinkCommandClients();
        cursors_ = {G_SelectCur(1), G_SelectCur(2)};
        SetProjectChanged(false);
        // The kernel's help calls (every module's context help) open the program's help window.
        K_SetHelpHandler([this](QWidget* owner, const char* file, int32_t context) -> int32_t {
            return ctx_.platform().help().showTopic(owner ? owner : this, QFile::decodeName(file), context)
                       ? 1
                       : 0;
        });
        shared::ShowContextHelp(ctx_, 0, 0, 0, 0);
        if (store_.AutoHelp != 0) shared::PositionMainHelpWindow(ctx_, this, HelpFile);
        if (auto* t = atbTask->findTool(QStringLiteral("mnuAutoHelp"))) t->setChecked(store_.AutoHelp != 0);

        if (!LoadExplProfile()) {
            // Without its profile the program cannot offer a task: the start-up ends, saying where and why.
            startupFailed(profileFailure_);
            return;
        }
        BuildTree();
        if (auto* root = treeExp->Nodes(QStringLiteral("OX1"))) treeExp->setSelectedItem(root);
        setTaskListNodeKind(QStringLiteral("OX1"));
        CreateTaskList();

        show();
        forms::yieldEvents();
        // Only a shown window knows its frame: the whole window, frame included, goes on the work area.
        fitFrameIntoWorkArea();
        QTimer::singleShot(300, this, [this] {
            if (!isUnloaded()) fitFrameIntoWorkArea();
        });
        ResizeAll();
        StartConfiguredApps();
        activateWindow();
    } catch (const std::exception& e) {
        setBusyPointer(false);
        startupFailed(QStringLiteral("Start-up failed: %1").arg(QString::fromUtf8(e.what())));
    }
}

void OXLPRJMAIN::placeWindow() {
    takeOverOldPlacement();
    const QRect wa = ctx_.platform().workAreaPixels();
    const double tp = forms::TwipsPerPixel;
    // The window starts as high as the work area: a stored height missing or 0 keeps that height.
    QWidget::resize(QWidget::width(), std::max(1, wa.height()));
    int top = 0, left = 0, width = 0, height = 0;
    const bool stored = shared::RestoreFormPlacement(ctx_, *this, top, left, width, height);
    const Placement p =
        ClampPlacement(stored, Placement{double(left), double(top), double(width), double(height)},
                       wa.left() * tp, wa.top() * tp, wa.width() * tp, wa.height() * tp, this->width());
    placed_ = p;
    moveForm(p.left, p.top, p.width, p.height);
    // Held at that outer frame once framed (fitFrameIntoWorkArea), even when closed before.
    if (frameGeometry() == geometry())
        forms::notePlacedFrame(*this, QRect(forms::twipsToPixels(p.left), forms::twipsToPixels(p.top),
                                            forms::twipsToPixels(p.width), forms::twipsToPixels(p.height)));
}

void OXLPRJMAIN::takeOverOldPlacement() {
    // Earlier versions kept the placement under keys of their own; a user's stored placement is taken over
    // once into the keys every window of the suite uses.
    auto& us = ctx_.platform().userSettings();
    const QString app = QStringLiteral("Oxlen2000"), oldSection = QStringLiteral("OXLPRJMAIN");
    static constexpr const char* kKeys[][2] = {
        {"Top", "_TOP"}, {"Left", "_LEFT"}, {"Height", "_HEIGHT"}, {"Width", "_WIDTH"}};
    for (const auto& k : kKeys) {
        const QString oldKey = QString::fromLatin1(k[0]);
        const QString value = us.GetSetting(app, oldSection, oldKey, {});
        if (value.isEmpty()) continue;
        const QString key = objectName() + QLatin1String(k[1]);
        if (shared::ReadRegSetting(ctx_, app, ctx_.moduleKey(), key, {}).isEmpty())
            shared::WriteRegSetting(ctx_, app, ctx_.moduleKey(), key, value);
        us.DeleteSetting(app, oldSection, oldKey);
    }
}

void OXLPRJMAIN::fitFrameIntoWorkArea() {
    if (windowState() != forms::WindowState::Normal || placed_.width <= 0) return;
    const QRect frame = frameGeometry();
    const QRect target(forms::twipsToPixels(placed_.left), forms::twipsToPixels(placed_.top),
                       forms::twipsToPixels(placed_.width), forms::twipsToPixels(placed_.height));
    // moveForm takes the frame off the size once the frame is known.
    if (std::abs(frame.width() - target.width()) > 1 || std::abs(frame.height() - target.height()) > 1 ||
        std::abs(frame.x() - target.x()) > 1 || std::abs(frame.y() - target.y()) > 1) {
        // Framing the window is still its first placement, no resize of the user's: the modules keep the
        // window states they were started with (one pre-started minimised stays so).
        const QScopedValueRollback<bool> framing(framing_, true);
        moveForm(placed_.left, placed_.top, placed_.width, placed_.height);
    }
}

void OXLPRJMAIN::StartConfiguredApps() {
    static constexpr const char* kKeys[] = {"O2KSCHED", "O2KLAYED", "O2KBRWSR", "O2KEXPLR"};
    for (int i = 0; i < 4; ++i) {
        if (store_.AppStart[size_t(i)] == 0) continue;
        const int mode = store_.AppWindow[size_t(i)] != 0 ? 1 : 0;
        host_->StartModuleByKey(QString::fromLatin1(kKeys[i]), mode);
    }
}

void OXLPRJMAIN::ShutDown() {
    ctx_.forms().unload(*this);
}

// ---------------------------------------------------------------------------------------------------------
// Explorer profile, pictures, task lists

bool OXLPRJMAIN::LoadExplProfile() {
    const QString folder = languageFolder();
    QString path = compat::paths::findNoCase(folder, QStringLiteral("TASKEXP.MEN"));
    if (path.isEmpty()) path = compat::paths::join(folder, QStringLiteral("TASKEXP.MEN"));
    store_.CurrentFileName = path;
    LoadPictures();
    ProfileError error;
    if (ReadExplorerProfile(path, profile_, error)) return true;
    profileFailure_ = msg("Error Loading Explorer Profile", "10325") + QStringLiteral("\n") + error.text();
    return false;
}

void OXLPRJMAIN::LoadPictures() {
    const auto [exp, tsk] = stripsAhead_.valid() ? stripsAhead_.get() : pictureStrips(GetServerPath());
    forms::PictureClip clipE, clipT;
    clipE.setPicture(exp);
    clipT.setPicture(tsk);
    ImgExplist->Clear();
    ImgExplist->setMaskColor(kCyan);
    for (int i = 0; i < 11; ++i) ImgExplist->Add(exp.copy((i % 11) * 24 + 1, (i / 11) * 24 + 1, 22, 22));
    imgTasklist->Clear();
    taskIcons_.clear();
    imgTasklist->setMaskColor(kCyan);
    for (int i = 0; i < 121; ++i) imgTasklist->Add(tsk.copy((i % 11) * 24 + 1, (i / 11) * 24 + 1, 22, 22));
}

void OXLPRJMAIN::BuildTree() {
    // The explorer takes its node templates from the profile's "EXP" records.
    ExplorerModel& e = project_->explorer();
    e.ProfileNodes.clear();
    for (const ExplorerKindRecord& k : profile_.kinds) {
        ExplorerNode n;
        n.Keyword = k.kind;
        n.Key = k.nodeKind;
        n.Caption = k.text;
        n.Value1 = k.n4;
        n.Value2 = k.n5;
        n.Text1 = k.group;
        n.ObjectName = k.objectName;
        n.Image = k.picture;
        n.Flag1 = k.t9;
        n.Flag2 = k.t10;
        e.ProfileNodes.push_back(n);
    }
    treeExp->setImageList(ImgExplist);
    project_->SetDatabaseInfo();
    project_->CreateHiers();
    project_->BuildTree();
}

int32_t OXLPRJMAIN::GetUniqueID() {
    return ++UniqueIdCounter;
}

void OXLPRJMAIN::addTaskTool(forms::Band& band, const TaskRecord& t, int style) {
    const int32_t n = GetUniqueID();
    forms::Tool& tool = band.addTool(1000 + n, t.taskId, forms::ToolKind::Button);
    tool.setToolTip(t.caption);
    tool.setDisplayStyle(style);
    if (style == 3) tool.setCaption(t.caption);
    const QIcon icon = taskIcon(t.picture);
    if (!icon.isNull()) tool.action()->setIcon(icon);
    tool.setEnabled(t.enabled);
}

QIcon OXLPRJMAIN::taskIcon(int picture) {
    if (picture < 1 || picture > imgTasklist->Count()) return {};
    if (taskIcons_.size() != size_t(imgTasklist->Count()))
        taskIcons_.assign(size_t(imgTasklist->Count()), {});
    QIcon& icon = taskIcons_[size_t(picture - 1)];
    // The list's pictures are masked already (its mask colour is set before they are added).
    if (icon.isNull()) icon = QIcon(imgTasklist->ListImage(picture));
    return icon;
}

void OXLPRJMAIN::CreateTaskList() {
    forms::TreeView::Node* sel = treeExp->SelectedItem();
    if (!sel) return;
    forms::Band* tasks = atbTask->band(QStringLiteral("Tasks"));
    if (tasks) {
        tasks->clearTools();
        tasks->setVisible(false);
    }
    treeTasks->hide();
    treeTasks->Clear();
    treeTasks->setImageList(imgTasklist);
    const QString key = sel->Key();
    if (key.size() >= 3) {
        for (const TaskRecord* t : profile_.listedTasksOf(key.left(3))) {
            treeTasks->Add({}, forms::TreeView::Last, t->taskId, t->caption, int(t->picture));
            if (tasks) addTaskTool(*tasks, *t, 2);
        }
    }
    // The kind recorded is the one the list shows, so that the next node event compares with it.
    setTaskListNodeKind(key.left(3));
    treeTasks->setVisible(TaskListShown);
    if (tasks) tasks->setVisible(TaskToolbarShown);
    host_->services().AddCustomApplicationTools();
    if (tasks) addCustomTools(*tasks);
    atbTask->recalcLayout();
}

void OXLPRJMAIN::addCustomTools(forms::Band& band) {
    bool first = true;
    for (const CustomTool& c : host_->services().customTools) {
        if (c.name.isEmpty()) continue;
        forms::Tool& tool = band.addTool(c.id, c.name, forms::ToolKind::Button);
        // The band stands beside the explorer: a whole command line as its caption would widen it until the
        // explorer is pushed out, so the tool shows the program's file name and keeps the line as its tip.
        const QStringList parts = QProcess::splitCommand(c.command);
        tool.setCaption(parts.isEmpty() ? c.command : QFileInfo(parts.first()).fileName());
        tool.setToolTip(c.command);
        tool.setDisplayStyle(3);
        tool.setBeginGroup(first);
        first = false;
    }
}

void OXLPRJMAIN::CreateTaskPopup() {
    buildTaskPopup();
    if (auto* popup = atbTask->band(QStringLiteral("PopupTasks"))) atbTask->popupBand(*popup, {-1, -1});
}

void OXLPRJMAIN::buildTaskPopup() {
    forms::Band* popup = atbTask->band(QStringLiteral("PopupTasks"));
    if (!popup) return;
    popup->clearTools();
    popup->setVisible(false);
    forms::TreeView::Node* sel = treeExp->SelectedItem();
    if (sel && sel->Key().size() >= 3 && profile_.kindOf(sel->Key().left(3))) {
        for (const TaskRecord* t : profile_.listedTasksOf(sel->Key().left(3))) addTaskTool(*popup, *t, 3);
        if (sel->Key().compare(QLatin1String("OX3"), Qt::CaseInsensitive) == 0) {
            for (int k = 1; k <= 4; ++k) {
                forms::Tool& tool =
                    popup->addTool(400 + k, QStringLiteral("RecFile%1").arg(k), forms::ToolKind::Button);
                if (k == 1) tool.setBeginGroup(true);
                const QIcon icon = taskIcon(121);
                if (!icon.isNull()) tool.action()->setIcon(icon);
                tool.setCaption(QString());
                tool.setVisible(false);
            }
            for (int k = 1; k <= 4; ++k) {
                bool present = false, stop = false;
                const QString path = recentEntry(k, present, stop);
                if (stop) break;
                if (!present) continue;
                forms::Tool* tool = popup->tool(QStringLiteral("RecFile%1").arg(k));
                tool->setCaption(recentCaption(k, path));
                tool->setVisible(true);
            }
        }
    }
    host_->services().AddCustomApplicationTools();
    atbTask->recalcLayout();
}

QString OXLPRJMAIN::recentEntry(int k, bool& present, bool& stop) {
    const QString v = ctx_.settings().ReadSetting(QStringLiteral("RecentFiles"), QString::number(k),
                                                  QStringLiteral("none"));
    stop = v == u"none";
    present = !stop && !v.isEmpty();
    return present ? v : QString();
}

void OXLPRJMAIN::RecentFileIniread() {
    for (int k = 1; k <= 4; ++k)
        if (auto* t = atbTask->findTool(QStringLiteral("mnuRfile%1").arg(k))) t->setVisible(false);
    for (int k = 1; k <= 4; ++k) {
        bool present = false, stop = false;
        const QString path = recentEntry(k, present, stop);
        if (stop) break;
        if (!present) continue;
        if (auto* t = atbTask->findTool(QStringLiteral("mnuRfile%1").arg(k))) {
            t->setCaption(recentCaption(k, path));
            t->setVisible(true);
        }
    }
}

QString OXLPRJMAIN::taskListNodeKind() const {
    return project_->state().SelectedNodeKey;
}

void OXLPRJMAIN::setTaskListNodeKind(const QString& kind) {
    project_->state().SelectedNodeKey = kind;
}

void OXLPRJMAIN::treeTasks_NodeClick(forms::TreeView::Node* node) {
    if (node) host_->ActivateApps(node->Key());
}

// ---------------------------------------------------------------------------------------------------------
// Menus, task toolbar and image settings

void OXLPRJMAIN::Formfill() {
    while (atbTask->bandCount() > 0) atbTask->removeBand(atbTask->bandAt(atbTask->bandCount() - 1).name());
    SetLanguageLocalID(*this);
    forms::Band& bar = atbTask->addBand(QStringLiteral("MainMenu"), forms::BandKind::MenuBar);
    bar.setDockState(forms::Top);
    bar.setFlags(256);
    for (const MenuBarRow& m : kMenuBar) {
        forms::Band& drop = atbTask->addBand(QString::fromLatin1(m.subBand), forms::BandKind::Popup);
        for (const MenuRow& r : kMenuRows) {
            if (qstrcmp(r.band, m.subBand) != 0) continue;
            forms::Tool& t = drop.addTool(r.id, QString::fromLatin1(r.name), forms::ToolKind::Button);
            if (r.number) {
                t.setCaption(msg(r.english, r.number));
                t.setTag(QString::fromLatin1(r.number));
            }
            t.setBeginGroup(r.beginGroup);
        }
        forms::Tool& top = bar.addTool(m.id, QString::fromLatin1(m.name), forms::ToolKind::DropDown);
        top.setCaption(msg(m.english, m.number));
        top.setTag(QString::fromLatin1(m.number));
        top.setSubBand(&drop);
    }
    // The usual keys of a desktop program's File menu.
    for (const auto& [name, key] : {std::pair{"mnuNewdb", Qt::Key_N}, std::pair{"mnuOpendb", Qt::Key_O},
                                    std::pair{"mnuSavedb", Qt::Key_S}})
        if (auto* t = atbTask->findTool(QString::fromLatin1(name))) t->setShortcut(key, os::shift::Ctrl);
    if (auto* t = atbTask->findTool(QStringLiteral("mnuTaskLists"))) t->setChecked(TaskListShown);
    if (auto* t = atbTask->findTool(QStringLiteral("mnuTasktools"))) t->setChecked(TaskToolbarShown);
    forms::Band& tasks = atbTask->addBand(QStringLiteral("Tasks"), forms::BandKind::ToolBar);
    tasks.setCaption(msg("Task Toolbar", "10308"));
    tasks.setDockState(forms::Right);
    tasks.setVisible(false);
    forms::Band& popup = atbTask->addBand(QStringLiteral("PopupTasks"), forms::BandKind::Popup);
    popup.setVisible(false);
}

void OXLPRJMAIN::RelabelMenus() {
    for (const MenuBarRow& m : kMenuBar)
        if (auto* t = atbTask->findTool(QString::fromLatin1(m.name))) t->setCaption(msg(m.english, m.number));
    for (const MenuRow& r : kMenuRows)
        if (r.number)
            if (auto* t = atbTask->findTool(QString::fromLatin1(r.name)))
                t->setCaption(msg(r.english, r.number));
    if (auto* b = atbTask->band(QStringLiteral("Tasks"))) b->setCaption(msg("Task Toolbar", "10308"));
}

void OXLPRJMAIN::IniImageRead() {
    shr::SettingsService& svc = ctx_.settings();
    auto size = [&](const char* key) {
        const double v = compat::ValLocale(
            svc.ReadSetting(QStringLiteral("IMAGES"), QString::fromLatin1(key), QStringLiteral("23")));
        const double r = std::nearbyint(v);  // halves to the even neighbour
        return int(std::clamp(r, 1.0, 256.0));
    };
    ImgExplist->Clear();
    imgTasklist->Clear();
    taskIcons_.clear();
    const QSize explorer(size("EXPWIDTH"), size("EXPHEIGHT")), tasks(size("TASKWIDTH"), size("TASKHEIGHT"));
    ImgExplist->setImageSize(explorer.width(), explorer.height());
    // The explorer shows its hierarchy: each level indented and marked for expanding and collapsing.
    treeExp->setIndentation(std::max(16, size("EXPWIDTH") * 3 / 4));
    treeExp->setRootIsDecorated(true);
    imgTasklist->setImageSize(tasks.width(), tasks.height());
    // The task list is one flat level.
    treeTasks->setIndentationTwips(0);
    treeTasks->setRootIsDecorated(false);
    // Attached again, the trees show the new sizes at once: the task list is not rebuilt when its node
    // kind stays the same, and would keep the pictures it drew at the old size. The pictures show at the
    // size the user set, not at the style's small icon size.
    treeExp->setImageList(ImgExplist);
    treeExp->setIconSize(explorer);
    treeTasks->setImageList(imgTasklist);
    treeTasks->setIconSize(tasks);
}

void OXLPRJMAIN::ReadTaskPaneSettings() {
    shr::SettingsService& svc = ctx_.settings();
    TaskListShown = compat::Val(svc.ReadSetting(QStringLiteral("IMAGES"), QStringLiteral("TASKLIST"),
                                                QStringLiteral("1"))) != 0;
    picSep->setVisible(TaskListShown);
    TaskToolbarShown = compat::Val(svc.ReadSetting(QStringLiteral("IMAGES"), QStringLiteral("TASKTOOLBAR"),
                                                   QStringLiteral("1"))) != 0;
}

void OXLPRJMAIN::SaveTaskPaneSettings() {
    shr::SettingsService& svc = ctx_.settings();
    svc.WriteSetting(QStringLiteral("IMAGES"), QStringLiteral("TASKLIST"),
                     TaskListShown ? QStringLiteral("1") : QStringLiteral("0"));
    svc.WriteSetting(QStringLiteral("IMAGES"), QStringLiteral("TASKTOOLBAR"),
                     TaskToolbarShown ? QStringLiteral("1") : QStringLiteral("0"));
}

void OXLPRJMAIN::runMenuCommand(const QString& n, forms::Tool& tool) {
    if (n == u"MNUNEWDB") {
        Act_NewProj();
        ShowStatusText(QString());
    } else if (n == u"MNUOPENDB") {
        Act_OpenProj();
        ShowStatusText(QString());
    } else if (n == u"MNUSAVEDB") {
        Act_SaveProj();
    } else if (n == u"MNUSAVEDBAS") {
        Act_SaveProjAs();
    } else if (n == u"MNUASCSAVEDB") {
        Act_ASCIISaveProj();
    } else if (n == u"MNUASCLOADDB") {
        Act_ASCIILoadProj();
    } else if (n == u"MNUTASKLISTS") {
        TaskListShown = !TaskListShown;
        // Without automatic help the remembered topic stays the one Ctrl+F1 is to show.
        if (store_.AutoHelp != 0) shared::ShowContextHelp(ctx_, 11, 1, 0, 0);
    } else if (n == u"MNUTASKTOOLS") {
        TaskToolbarShown = !TaskToolbarShown;
        if (store_.AutoHelp != 0) shared::ShowContextHelp(ctx_, 11, 2, 0, 0);
    } else if (n == u"MNUAUTOHELP") {
        tool.setChecked(!tool.checked());
        store_.AutoHelp = tool.checked() ? -1 : 0;
        host_->autoHelp = store_.AutoHelp;
        host_->services().Act_AutoHelp(store_.AutoHelp);
    } else if (n == u"MNUEXIT") {
        ShutDown();
    } else if (n == u"MNUOXLENHELP") {
        os::CallWinHelp(ctx_.platform().help(), this,
                        compat::paths::join(GetServerPath(), QStringLiteral("OXLEN2000.HLP")), 3, 0,
                        QString());
    } else if (n == u"MNUTUTORIAL") {
        ctx_.platform().help().showContents(
            this, compat::paths::join(GetServerPath(), QStringLiteral("O2KTUT.HLP")));
    } else if (n == u"MNUABOUT") {
        OXLLABEL& about = ctx_.forms().loadNew<OXLLABEL>(ctx_, store_, GetServerPath());
        shared::ShowModal(ctx_, about);
    } else {
        for (int k = 1; k <= 4; ++k) {
            if (n == QStringLiteral("MNURFILE%1").arg(k) || n == QStringLiteral("RECFILE%1").arg(k)) {
                // The path as the settings hold it: the caption doubles every "&" of a name.
                bool present = false, stop = false;
                const QString path = recentEntry(k, present, stop);
                if (!present) return;
                project_->RevertProject(QStringLiteral("%1. %2").arg(k).arg(path));
                project_->FollowSelectedNode();
                return;
            }
        }
    }
}

void OXLPRJMAIN::LoadCustomPlugin(const QString& S) {
    int flag = 0;
    QString busy;
    host_->CheckModulesBusy(flag, busy);
    if (flag != 0 || host_->services().userNames.isEmpty()) return;
    setBusyPointer(true);
    // A command line of the user's own program, not a module key: split and started as given.
    if (!host_->services().StartCustomApplication(S)) host_->ShowCantStart(S);
    LinkCommandClients();
    setBusyPointer(false);
}

void OXLPRJMAIN::atbTask_ToolClick(forms::Tool* tool) {
    if (!tool) return;
    const QString name = tool->name();
    QPointer<forms::Tool> guard(tool);
    runMenuCommand(name.toUpper(), *tool);
    if (isUnloaded() || unloadRequested()) return;
    for (const CustomTool& c : host_->services().customTools) {
        if (c.flag1 && c.flag2 && !c.name.isEmpty() && c.name == name) {
            LoadCustomPlugin(c.command);
            break;
        }
    }
    picSep->setVisible(TaskListShown);
    treeTasks->setVisible(TaskListShown);
    if (auto* b = atbTask->band(QStringLiteral("Tasks"))) b->setVisible(TaskToolbarShown);
    if (guard) {
        if (name == u"mnuTasktools") guard->setChecked(TaskToolbarShown);
        if (name == u"mnuTaskLists") guard->setChecked(TaskListShown);
    }
    atbTask->recalcLayout();
    ResizeAll();
    host_->ActivateApps(name);
}

void OXLPRJMAIN::atbTask_BandClose(forms::Band* band) {
    if (!band || band->name() != u"Tasks" || band->dockState() == forms::Undocked) return;
    TaskToolbarShown = false;
    if (auto* t = atbTask->findTool(QStringLiteral("mnuTasktools"))) t->setChecked(false);
}

// ---------------------------------------------------------------------------------------------------------
// Layout, caption, status line

void OXLPRJMAIN::ResizeAll() {
    if (!mstMain || !treeExp || !treeTasks || !picSep) return;
    const double W = scaleWidth(), H = scaleHeight();
    const double S =
        staMsgLine && staMsgLine->isVisibleTo(this) ? forms::pixelsToTwips(staMsgLine->height()) : 0;
    if (H - S < 0) return;
    // The status line stays at the bottom of the window, the tab fills everything above it.
    if (staMsgLine) moveCtl(staMsgLine, 0, H - S, W, S);
    moveCtl(mstMain, 0, 0, W, H - S);
    const double tabRow = mstMain->TabHeight();
    const double mw = forms::pixelsToTwips(mstMain->width()), mh = forms::pixelsToTwips(mstMain->height());
    const double paneWidth = std::max(0.0, mw - 150);
    if (TaskListShown) {
        // Both panes share the tab below its tab row at the splitter's fraction; neither is ever squeezed
        // below a tenth of the room, so no command or resize collapses one.
        const double room = std::round(mh - tabRow - 200 - kSplitterHeight);
        if (room <= 0) return;  // too small a window: the panes keep their places
        const double least = std::min(room / 2, std::max(room / 10, 600.0));
        const double explorer = std::clamp(std::round(room * splitFraction_), least, room - least);
        moveCtl(treeExp, 75, 100, paneWidth, explorer);
        moveCtl(picSep, 75, 100 + explorer, paneWidth, kSplitterHeight);
        moveCtl(treeTasks, 75, 100 + explorer + kSplitterHeight, paneWidth, room - explorer);
    } else {
        moveCtl(treeExp, 75, 100, paneWidth, std::max(0.0, mh - tabRow - 200));
    }
}

void OXLPRJMAIN::setSmallestSize() {
    // The smallest size at which the layout still holds: the tab row, both panes at their least height of
    // 600 twips with the splitter between them, the margins, and the status line below; panes at least
    // 1500 twips wide. The window manager stops a border drag there: below it the panes would keep their
    // places and lie over the status line.
    const double tabs = mstMain ? mstMain->TabHeight() : 0;
    const int status = staMsgLine ? staMsgLine->sizeHint().height() : 0;
    scaleArea().setMinimumSize(forms::twipsToPixels(150 + 1500),
                               forms::twipsToPixels(tabs + 200 + kSplitterHeight + 2 * 600) + status);
}

void OXLPRJMAIN::setSplitFraction(double fraction) {
    splitFraction_ = std::clamp(fraction, 0.05, 0.95);
    ResizeAll();
}

bool OXLPRJMAIN::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &scaleArea() && event->type() == QEvent::Resize) {
        if (!StartupInProgress && settingsRead_ && !isUnloaded()) ResizeAll();
    } else if (watched == picSep.data() && TaskListShown) {
        // The separator gets other events too (paint, enter, leave): only mouse events are taken as such.
        const bool mouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
                           event->type() == QEvent::MouseButtonRelease;
        auto* me = mouse ? static_cast<QMouseEvent*>(event) : nullptr;
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                if (me->button() != Qt::LeftButton) break;
                draggingSplitter_ = true;
                return true;
            case QEvent::MouseMove:
                if (!draggingSplitter_) break;
                {
                    const QPoint at = picSep->mapToParent(me->position().toPoint());
                    const double room =
                        forms::pixelsToTwips(treeTasks->y() + treeTasks->height()) - 100 - kSplitterHeight;
                    if (room > 0) setSplitFraction((forms::pixelsToTwips(at.y()) - 100) / room);
                }
                return true;
            case QEvent::MouseButtonRelease:
                if (!draggingSplitter_) break;
                draggingSplitter_ = false;
                return true;
            default:
                break;
        }
    } else if (treeExp && watched == treeExp->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::RightButton) explorerContextMenu(me->position().toPoint());
    } else if (watched == treeTasks.data() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            runSelectedTask();
            return true;
        }
    }
    return forms::MainForm::eventFilter(watched, event);
}

void OXLPRJMAIN::runSelectedTask() {
    if (forms::TreeView::Node* node = treeTasks->SelectedItem()) treeTasks_NodeClick(node);
}

void OXLPRJMAIN::explorerContextMenu(QPoint at) {
    forms::TreeView::Node* node = treeExp->nodeAt(at);
    if (!node) {
        project_->setLastMouseButton(0);
        return;
    }
    treeExp->setSelectedItem(node);
    project_->setLastMouseButton(2);
    project_->NodeEvent(node->Key());
}

void OXLPRJMAIN::Form_Resize() {
    if (StartupInProgress) return;
    host_->PublishModuleState(-1, 0);
    if (windowState() == forms::WindowState::Minimised) {
        host_->NotifyAll(QStringLiteral("MN"));
        host_->SendIfLoaded(QStringLiteral("O2KCONVT"), QStringLiteral("MN"));
        return;
    }
    SetKernelString(QStringLiteral("MAINWIDTH"), QString::number(qRound(width())));
    ResizeAll();
    host_->PublishModuleState(-1, 0);
    SetProjectCaption();
    if (framing_) return;
    host_->NotifyAll(QStringLiteral("DF"));
    host_->SendIfLoaded(QStringLiteral("O2KCONVT"), QStringLiteral("DF"));
}

void OXLPRJMAIN::Form_Activate() {
    SetProjectCaption();
}

void OXLPRJMAIN::SetProjectCaption() {
    project_->SetProjectCaption();
}

void OXLPRJMAIN::ShowMainCaption(const QString& caption) {
    setCaption(caption);
}

void OXLPRJMAIN::UpdateMainCaption() {
    SetProjectCaption();
    project_->UpdatePrjtreeName();
}

void OXLPRJMAIN::PleaseWait(const QString& Aname) {
    const QString text = Aname.isEmpty() ? msg("Please Wait for Loading ... ", "10309")
                                         : msg("Please wait. Loading", "10309") + QStringLiteral("     ") +
                                               Aname + QStringLiteral(" ...");
    ShowStatusText(text);
}

void OXLPRJMAIN::ShowStatusText(const QString& text) {
    if (!staMsgLine) return;
    staMsgLine->setSimpleText(text + QLatin1Char(' '));
    staMsgLine->repaint();
}

// ---------------------------------------------------------------------------------------------------------
// Keys

void OXLPRJMAIN::Form_KeyDown(int& KeyCode, int& Shift) {
    if (atbTask && atbTask->handleKey(KeyCode, Shift)) {
        KeyCode = 0;
        Shift = 0;
    }
}

void OXLPRJMAIN::Form_KeyPress(int& KeyAscii) {
    QString command;
    if (keyEntry_.key(KeyAscii, command)) host_->AP_ExeCmd(command);
}

void OXLPRJMAIN::Form_KeyUp(int& KeyCode, int& Shift) {
    // Ctrl+F1 opens the topic of the last menu or tool action; F1 alone opens the main window's help.
    if (os::isCtrlF1(KeyCode, Shift))
        shared::ShowHelpTopic(ctx_);
    else if (KeyCode == os::vk::F1 && Shift == 0)
        ctx_.platform().help().showContents(this, HelpFile);
}

// ---------------------------------------------------------------------------------------------------------
// Backup

void OXLPRJMAIN::F_BackUp_Timer() {
    backup_->tick();
}

void OXLPRJMAIN::SetBackupTimer(bool on) {
    F_BackUp->setEnabled(on && store_.BackupON);
}

void OXLPRJMAIN::MixedModeSaveWork() {
    // The simulation engine runs in this process: with the simulator loaded its state goes into the project.
    if (KernelString(QStringLiteral("MW_O2KSIM")).trimmed() != u"1") return;
    if (const auto save = reinterpret_cast<int (*)()>(suiteModuleEntry("oxlenSaveMixedModeWork"))) save();
}

// ---------------------------------------------------------------------------------------------------------
// Project

QString OXLPRJMAIN::JobDir() {
    return compat::paths::resolvePathNoCase(compat::paths::fromStored(store_.folders.JobDir));
}

QString OXLPRJMAIN::SysDir() {
    return compat::paths::resolvePathNoCase(compat::paths::fromStored(store_.folders.SysDir));
}

QString OXLPRJMAIN::ProjectName() {
    return project_->state().ProjectName;
}
void OXLPRJMAIN::SetProjectName(const QString& name) {
    project_->FollowOpenDatabase(name);
}
void OXLPRJMAIN::OpenProjectByName(const QString& file) {
    project_->OpenProjectByName(file);
}
bool OXLPRJMAIN::IsProjectChanged() {
    return project_->IsProjectChanged();
}
void OXLPRJMAIN::SetProjectChanged(bool changed) {
    project_->SetProjectChanged(changed ? -1 : 0);
}
void OXLPRJMAIN::SaveProjectNow(int32_t& status, int32_t mode) {
    project_->SaveProject(status, mode);
    // A project saved on the way out is one the user will want to open again.
    if (status == 0) RecentFilesChanged(project_->state().ProjectPath);
}
void OXLPRJMAIN::ClearProject(int32_t operation, int32_t bits) {
    project_->ClearProject(operation, bits);
}
void OXLPRJMAIN::ResetHierStackFile() {
    main::ResetHierStackFile();
}
void OXLPRJMAIN::CalcHierDetails() {
    project_->CalcHierDetails();
}
bool OXLPRJMAIN::CalcPageDetails(QString& circuitName, QString& pageName) {
    // On a node that is no page the names stay those of the current circuit and page, and the page
    // editor goes on with them (add page from a circuit or schematic node).
    project_->CalcPageDetails();
    circuitName = project_->state().CurHierName;
    pageName = project_->state().CurPageName;
    return true;
}
void OXLPRJMAIN::SetCurheirAndpage(int32_t& status, const QString& circuitName, const QString& pageName) {
    project_->SetCurheirAndpage(status, circuitName, pageName);
}
void OXLPRJMAIN::Act_NewProj() {
    project_->Act_NewProj();
}
void OXLPRJMAIN::Act_OpenProj() {
    project_->Act_OpenProj();
}
void OXLPRJMAIN::Act_SaveProj() {
    project_->Act_SaveProj();
}
void OXLPRJMAIN::Act_SaveProjAs() {
    project_->Act_SaveProjAs();
}

void OXLPRJMAIN::Act_ASCIISaveProj() {
    RunAsciiSaveCommand(*this);
}

void OXLPRJMAIN::Act_ASCIILoadProj() {
    RunAsciiLoadCommand(*this);
}
void OXLPRJMAIN::Act_ExpTarvex111() {
    RunExportCommand(*this, 2);
}
void OXLPRJMAIN::Act_ExpscicardNetlist() {
    RunExportCommand(*this, 3);
}
void OXLPRJMAIN::Act_ExpOrcadPCBWirelist() {
    RunExportCommand(*this, 4);
}
void OXLPRJMAIN::Act_AddCircuit() {
    project_->Act_AddCircuit();
}
void OXLPRJMAIN::Act_ClearPage() {
    project_->Act_ClearPage();
}
void OXLPRJMAIN::Act_Delpage() {
    project_->Act_Delpage();
}
void OXLPRJMAIN::Act_AddPage() {
    project_->Act_AddPage();
}
void OXLPRJMAIN::Act_ViewPage() {
    project_->Act_ViewPage();
}
void OXLPRJMAIN::Act_Viewlayout() {
    project_->Act_Viewlayout();
}

bool OXLPRJMAIN::CheckModulesBusy() {
    int flag = 0;
    QString name;
    host_->CheckModulesBusy(flag, name);
    return flag != 0;
}
bool OXLPRJMAIN::RouteIfRunning(const QString& target, const QString& command) {
    if (!IsModuleLoaded(target)) return false;
    host_->RouteCommand(target, command);
    return true;
}
void OXLPRJMAIN::RecentFilesChanged(const QString& path) {
    UpdateRecentFiles(ctx_.settings(), path);
    RecentFileIniread();
}
void OXLPRJMAIN::TakeProjectSizeSettings() {
    SettingsEnv env{store_, ctx_.settings(), *this};
    main::TakeProjectSizeSettings(env);
}
void OXLPRJMAIN::TakeProjectSettings() {
    main::TakeProjectSettings(store_);
}
void OXLPRJMAIN::ShowContextHelp(int menu, int subMenu) {
    shared::ShowContextHelp(ctx_, menu, subMenu, 0, 0);
}
void OXLPRJMAIN::ApplyDefaultSettingsToProject() {
    // The settings file's values, read afresh, become the new project's tables.
    SettingsEnv env{store_, ctx_.settings(), *this};
    LoadAllSettings(env, KernelMode::SettingsFile);
    SaveSizeSettings(env, KernelMode::Kernel);
}
void OXLPRJMAIN::EndProgram() {
    ShutDown();
}

bool OXLPRJMAIN::AskYesNo(const QString& question) {
    return ctx_.ui().msgBox(question, ui::mb::YesNo | ui::mb::Question | ui::mb::SystemModal, titleText_) ==
           ui::Answer::Yes;
}

// ---------------------------------------------------------------------------------------------------------
// Shut-down

void OXLPRJMAIN::Form_QueryUnload(int& Cancel, forms::UnloadMode) {
    auto closeModules = [&] {
        Cancel = 1;
        host_->CloseAllModules();
        Cancel = 0;
    };
    if (SecondInstance || !startupFailure_.isEmpty() || !settingsRead_) {
        if (!SecondInstance) closeModules();
        return;
    }
    titleText_ = msg("Closing Oxlen 2000", "10100");
    int flag = 0;
    QString busyName;
    host_->CheckModulesBusy(flag, busyName);
    if (flag != 0) {
        if (!AskYesNo(msg("Exit Anyway", "10172"))) {
            Cancel = 1;
            titleText_.clear();
            return;
        }
        // Leaving a busy module does not give up the question about a changed project.
    }
    if (!IsProjectChanged()) {
        if (flag == 0 && ctx_.ui().msgBox(msg("Exit Oxlen 2000", "10173"),
                                          ui::mb::YesNo | ui::mb::Question | ui::mb::SystemModal,
                                          QStringLiteral("Oxlen 2000")) != ui::Answer::Yes) {
            Cancel = 1;
            titleText_.clear();
            return;
        }
        closeModules();
        return;
    }
    int32_t answer = 0;
    AskYesNoCancel(*this, answer,
                   msg("Project: <", "10125") + ProjectName() + msg("> has changed.", "1068") +
                       QStringLiteral("\r\n") + msg("Save before Exit?", "10240"),
                   titleText_);
    if (answer == 2) {
        Cancel = 1;
        titleText_.clear();
        return;
    }
    if (answer == 6) {
        F_BackUp->setEnabled(false);
        int32_t status = 0;
        SaveProjectNow(status, 0);
        SetProjectCaption();
        if (status != 0) {
            // The project is not on disk: closing now would lose it.
            Cancel = 1;
            titleText_.clear();
            return;
        }
    }
    closeModules();
}

void OXLPRJMAIN::Form_Unload(int&) {
    if (!SecondInstance) {
        if (host_) host_->PublishModuleState(0, 0);
        if (settingsRead_) {
            SaveTaskPaneSettings();
            auto& us = ctx_.platform().userSettings();
            const QString app = QStringLiteral("Oxlen2000"), sec = QStringLiteral("OXLPRJMAIN");
            us.SaveSetting(app, sec, QStringLiteral("Splitter"),
                           QString::number(qRound(splitFraction_ * 1000)));
            shared::SaveFormPlacement(ctx_, *this);
        }
        host_->CloseAllModules();
        ctx_.platform().help().quit(this, HelpFile);
        K_SetHelpHandler(nullptr);
        for (int32_t& c : cursors_)
            if (c != 0) c = G_DelCur(c);
        // A module let go while its run still holds the design (a stopped run's curve being handed over
        // after the user exited anyway) goes, and ends the program, once the run has returned: the design
        // stays for it until then.
        int heldByRun = 1;
        QString heldBy;
        host_->CheckModulesBusy(heldByRun, heldBy);
        if (databaseCreated_ && heldByRun == 0) {
            DB_DiscardDataBase();
            DB_ExitClean();
            EX_ExitClean();
            databaseCreated_ = false;
        }
    }
    while (ctx_.forms().count() > 1) {
        forms::yieldEvents();
        forms::FormBase& last = ctx_.forms().at(ctx_.forms().count() - 1);
        if (&last == this) break;
        if (!ctx_.forms().unload(last)) break;
    }
    F_BackUp->setEnabled(false);
    host_->services().DeleteLocalisationObject();
    sbmp::SBMP_DeleteDlgs();
    if (QCoreApplication::instance()) QCoreApplication::instance()->quit();
}

// ---------------------------------------------------------------------------------------------------------
// What the host and the settings store ask of the window

void OXLPRJMAIN::setMainEnabled(bool on) {
    setEnabled(on);
}
QString OXLPRJMAIN::mainCaption() {
    return caption();
}
int OXLPRJMAIN::mainWindowState() {
    return int(windowState());
}
int OXLPRJMAIN::dialogCount() {
    return ctx_.dialogCount;
}
void OXLPRJMAIN::setBusyPointer(bool on) {
    forms::ScreenPointer::set(on ? forms::ScreenPointer::Hourglass : forms::ScreenPointer::Default);
}
void OXLPRJMAIN::yield() {
    forms::yieldEvents();
}
void OXLPRJMAIN::LoadCommandClients() {
    const int n = static_cast<int>(host_->programList.size());
    F_INCMD.resize(size_t(std::max(n, 2) + 1));
    for (int i = 2; i < int(F_INCMD.size()); ++i)
        if (!F_INCMD[size_t(i)]) F_INCMD[size_t(i)] = std::make_unique<shr::CommandItemLink>();
}

void OXLPRJMAIN::LinkCommandClients() {
    // An application that does not run is tried again on the next call; one already linked stays so.
    const QStringList& programs = host_->programList;
    for (int i = 2; i <= int(programs.size()) && i < int(F_INCMD.size()); ++i) {
        shr::CommandItemLink* link = F_INCMD[size_t(i)].get();
        if (!link || link->isLinked()) continue;
        link->link(programs[i - 1] + QStringLiteral("|OXLCMD"), QStringLiteral("F_OUTCMD"), 60000);
    }
}
void OXLPRJMAIN::FormUpdate() {
    F_BackUp->setEnabled(false);
    // Folders, recovery and language may have changed since the start: they are read again.
    shr::SettingsService& svc = ctx_.settings();
    ReadFolders(store_, svc);
    ReadRecoverySettings(store_, svc);
    // An interval accepted in the options counts from now, without a restart.
    backup_->setInterval(store_.BackupInt);
    ReadLanguageTable(store_, svc);
    SetLanguagePath(store_, svc);
    SetBackupTimer(true);
    IniImageRead();
    if (!LoadExplProfile()) {
        // The refresh stops here; the program and its open project go on.
        ctx_.ui().msgBox(profileFailure_, ui::mb::OKOnly | ui::mb::Exclamation | ui::mb::SystemModal,
                         QStringLiteral("Oxlen 2000"));
        return;
    }
    BuildTree();
    if (auto* root = treeExp->Nodes(QStringLiteral("OX1"))) treeExp->setSelectedItem(root);
    if (taskListNodeKind() != u"OX1") CreateTaskList();
    setTaskListNodeKind(QStringLiteral("OX1"));
    UpdateMainCaption();
}
void OXLPRJMAIN::Act_DefOptions() {
    options::OpenOptionsDialog(ctx_, store_, *this, 0, this);
}
void OXLPRJMAIN::Act_ProjOptions() {
    options::OpenOptionsDialog(ctx_, store_, *this, 1, this);
}
void OXLPRJMAIN::ApplyLanguage(const QString&) {
    SetLanguagePath(store_, ctx_.settings());
    RelabelMenus();
    forms::localiseWindow(*this, ctx_);
}
void OXLPRJMAIN::setMessageTitle(const QString& title) {
    titleText_ = title;
}
QString OXLPRJMAIN::GetServerPath() {
    return host_->GetServerPath();
}
void OXLPRJMAIN::NotifyAll(const QString& command) {
    host_->NotifyAll(command);
}
com::ModuleClass* OXLPRJMAIN::FindModuleByClassName(const QString& className) {
    return host_->collection().findByClassName(className).get();
}
int32_t OXLPRJMAIN::EditPage() {
    int32_t done = 0;
    host_->Act_EditPage(done);
    return done;
}
void OXLPRJMAIN::StartSchematicEditor() {
    host_->Act_SCHED();
}
com::PageViewerModule* OXLPRJMAIN::StartViewer(const QString& key) {
    if (key.compare(QStringLiteral("O2KLAYVIEWER"), Qt::CaseInsensitive) == 0)
        host_->Act_LAYVIEWER();
    else
        host_->Act_SCHVIEWER();
    return qobject_cast<com::PageViewerModule*>(host_->moduleOf(key).get());
}
void OXLPRJMAIN::SendIfLoaded(const QString& key, const QString& command) {
    host_->SendIfLoaded(key, command);
}
void OXLPRJMAIN::MainWindowExeCmd(const QString& command) {
    host_->AP_ExeCmd(command);
}
int32_t OXLPRJMAIN::SystemDefaultLCID() {
    return ctx_.platform().languageId();
}
ui::Interaction& OXLPRJMAIN::ui() {
    return ctx_.ui();
}
QString OXLPRJMAIN::MessageTitle() {
    return titleText_.isEmpty() ? QStringLiteral("Oxlen 2000") : QStringLiteral("Oxlen 2000 - ") + titleText_;
}

}  // namespace oxl::main
