/*
 * Opens, tracks and closes the program's modules, driven by one table of module keys.
 * InitializeApp creates a module through the factory or reuses the open one, enters it in the
 * registry and the collection, connects its signals and calls Load; ShutDownApp takes it out
 * again. The registry is keyed by the upper-case module key and has a slot for each table row from
 * construction on. State is exchanged as text in kernel strings: PublishModuleState writes the
 * main program's, while ReadModuleState and CheckModulesBusy read those of the modules.
 */
#include "main/host/module_host.h"

#include <QProcess>
#include <QTimer>
#include <exception>

#include "main/host/host_actions.h"
#include "main/host/main_services.h"
#include "main/host/waveform_exchange.h"
#include "platform/compat/numbers.h"
#include "platform/os/memory.h"
#include "platform/os/platform.h"
#include "platform/outside/module_interfaces.h"
#include "platform/shr/command_channel.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/services/module_state.h"

namespace oxl::main {

using LoadKind = ModuleKeyRow::LoadKind;

// The collection key is stored in its own column because it can't be derived from the module key:
// O2KFLDED goes with mw_CMPEDITOR. The registry and findModuleRow hand out pointers into this
// vector, so it must not change once built.
const std::vector<ModuleKeyRow>& moduleKeyTable() {
    static const std::vector<ModuleKeyRow> table = {
        {"O2KLIBED", "mw_O2KLIBED", LoadKind::LibraryEditor, false, "Part and padstack editor"},
        {"O2KSCHED", "mw_O2KSCHED", LoadKind::Plain, false, "Schematic editor"},
        {"O2KBRWSR", "mw_O2KBRWSR", LoadKind::Plain, true, "Library browser"},
        {"O2KEXPLR", "mw_O2KEXPLR", LoadKind::Plain, false, "Library explorer"},
        {"O2KFLDED", "mw_CMPEDITOR", LoadKind::Plain, false, "Field editor"},
        {"O2KLAYED", "mw_O2KLAYED", LoadKind::Plain, false, "Layout editor"},
        {"O2KLAYPS", "mw_O2KLAYPS", LoadKind::Plain, false, "Fabrication manager"},
        {"O2KLAYRT", "mw_O2KLAYRT", LoadKind::Plain, false, "Layout router"},
        {"O2KSIM", "mw_O2KSIM", LoadKind::Plain, true, "Mixed-mode simulator"},
        {"O2KDIAGR", "mw_O2KDIAGR", LoadKind::WaveformViewer, false, "Waveform viewer"},
        {"O2KTFMST", "mw_O2KTFMST", LoadKind::Plain, false, "Transfer manager"},
        {"O2KTFSPC", "mw_O2KTFSPC", LoadKind::Plain, false, "Transfer SPICE"},
        {"O2KDXFSC", "mw_O2KDXFSC", LoadKind::Plain, false, "Schematic DXF export"},
        {"O2KDXFLY", "mw_O2KDXFLY", LoadKind::Plain, false, "Layout DXF"},
        {"O2KWRIMP", "mw_O2KWRIMP", LoadKind::Plain, true, "Wire-list import"},
        {"O2KLIBDC", "mw_O2KLIBDC", LoadKind::Plain, true, "Library list generator"},
        {"O2KSPCVR", "mw_O2KSPCVR", LoadKind::TextViewer, false, "Text viewer"},
        {"O2KLOMED", "mw_O2KLOMED", LoadKind::Plain, false, "List of materials editor"},
        {"O2KTHERM", "mw_O2KTHERM", LoadKind::Plain, true, "Thermal analyser"},
        {"O2KEMA", "mw_O2KEMA", LoadKind::Plain, false, "Electromagnetic analyser"},
        {"O2KSPCED", "mw_O2KSPCED", LoadKind::Plain, true, "SPICE editor"},
        {"O2KSPCLE", "mw_O2KSPCLE", LoadKind::Plain, false, "SPICE symbol editor"},
        {"O2KSPCIP", "mw_O2KSPCIP", LoadKind::Plain, false, "SPICE netlist import"},
        {"O2KFNTED", "mw_O2KFNTED", LoadKind::Plain, false, "Vector font editor"},
        {"O2KSMBVIEWER", "mw_O2KSMBVIEWER", LoadKind::Plain, false, "Symbol viewer"},
        {"O2KPACKAGEVIEWER", "mw_O2KPACKAGEVIEWER", LoadKind::Plain, false, "Package viewer"},
        {"O2KPSTACKVIEWER", "mw_O2KPSTACKVIEWER", LoadKind::Plain, false, "Padstack viewer"},
        {"O2KLAYVIEWER", "mw_O2KLAYVIEWER", LoadKind::Plain, false, "Layout viewer"},
        {"O2KSCHVIEWER", "mw_O2KSCHVIEWER", LoadKind::Plain, false, "Schematic viewer"},
        {"O2KPRNMG", "mw_O2KPRNMG", LoadKind::Plain, false, "Print manager"},
        {"O2KDBCHK", "mw_O2KDBCHK", LoadKind::Plain, false, "Database check"},
    };
    return table;
}

// Upper or lower case doesn't matter, but blanks do: a caller with untrimmed text has to trim it
// first, as CanStart does. An unknown key gives null.
const ModuleKeyRow* findModuleRow(const QString& key) {
    const QString upper = key.toUpper();
    for (const auto& row : moduleKeyTable())
        if (upper == QLatin1String(row.key)) return &row;
    return nullptr;
}

QString moduleDisplayName(const ModuleKeyRow& row) {
    return row.name ? QString::fromUtf8(row.name) : QString::fromLatin1(row.key);
}

// Blanks around the command and its case are ignored, so " newpad " gives 2. Other text gives 0,
// and so does the empty command that StartModuleByKey and ActivateOrStartTask pass.
int libraryEditorMode(const QString& cmd) {
    const QString c = cmd.trimmed().toUpper();
    if (c == u"PAD") return 6;
    if (c == u"PART") return 5;
    if (c == u"NEWPAD") return 2;
    if (c == u"NEWPART") return 1;
    return 0;
}

// "o2klibed" becomes "CLSOXLLIBED". A key without the O2K prefix is appended just as it came,
// neither trimmed nor put in upper case, so "abc" becomes "CLSabc".
QString dropClassName(const QString& key) {
    const QString k = key.trimmed().toUpper();
    if (k.left(3) == u"O2K") return QStringLiteral("CLSOXL") + k.mid(3);
    return QStringLiteral("CLS") + key;
}

// The returned starter creates a QProcess without a parent, which has to release itself when the
// program ends or fails to start. These two signals exclude each other, so onExit runs once per
// program; after a failed start it has already run by the time the starter returns false.
ProgramStarter processStarter() {
    return [](const QString& program, const QStringList& args, std::function<void()> onExit) {
        auto* process = new QProcess;
        process->setProgram(program);
        process->setArguments(args);
        auto finish = [process, onExit = std::move(onExit)] {
            if (onExit) onExit();
            // Deletion must wait for the event loop: this code runs inside a signal of the same
            // object, and after a failed start waitForStarted below still uses it.
            process->deleteLater();
        };
        QObject::connect(process, &QProcess::finished, process, finish);
        QObject::connect(process, &QProcess::errorOccurred, process,
                         [process, finish](QProcess::ProcessError e) {
                             // A program that never started gets no finished signal.
                             if (e == QProcess::FailedToStart) finish();
                         });
        process->start();
        // This blocks the caller until the program has started, for at most five seconds.
        if (!process->waitForStarted(5000)) return false;
        return true;
    };
}

// ---------------------------------------------------------------------------------------------------------

ModuleHost::ModuleHost(os::Platform& platform, HostActions& actions, shr::SettingsService* settings,
                       com::ModuleFactory& factory)
    : platform_(platform),
      actions_(actions),
      settings_(settings),
      factory_(factory),
      waveform_(std::make_unique<WaveformExchange>(*this)),
      services_(std::make_unique<MainServices>(*this)) {
    startProgram = processStarter();
    // Creating a slot for each row here is what lets InitializeApp and ShutDownApp dereference
    // slotOf without a null check. The slot's object stays null until the module is opened.
    for (const auto& row : moduleKeyTable()) registry_[QString::fromLatin1(row.key)].row = &row;
}

// Modules are shared pointers and may outlive the host or send signals while its members are being
// destroyed. Qt would cut the connections only in the QObject base destructor, after those members
// are gone, so they are cut here first.
ModuleHost::~ModuleHost() {
    for (const auto& e : collection_.snapshot())
        if (e.module) e.module->disconnect(this);
}

QString ModuleHost::Msg(const char* english, const char* number) const {
    const QString e = QString::fromUtf8(english);
    return settings_ ? settings_->Message(e, QString::fromLatin1(number)) : e;
}

void ModuleHost::ShowFailure(const QString& description) {
    platform_.interaction().msgBox(description, ui::mb::OKOnly, QStringLiteral("Oxlen 2000"));
}

void ModuleHost::ShowCantStart(const QString& key) {
    platform_.interaction().msgBox(Msg("Can't start: ", "99385") + key,
                                   ui::mb::OKOnly | ui::mb::Exclamation | ui::mb::SystemModal,
                                   QStringLiteral("Oxlen 2000"));
}

QString ModuleHost::GetServerPath() const {
    return platform_.programFolder();
}

// The key must already be in upper case; moduleOf, in contrast, trims and converts the key itself.
ModuleHost::Slot* ModuleHost::slotOf(const QString& upperKey) {
    auto it = registry_.find(upperKey);
    return it == registry_.end() ? nullptr : &it->second;
}

// The result shares ownership, so a caller that keeps it also keeps the module alive after
// ShutDownApp. Null means either an unknown key or a module that is not open.
std::shared_ptr<com::ModuleClass> ModuleHost::moduleOf(const QString& key) const {
    auto it = registry_.find(key.trimmed().toUpper());
    return it == registry_.end() ? nullptr : it->second.object;
}

// A publish value of 0 blanks the main program's state; any other value writes it. InitializeApp
// passes busy as -1 while a module loads and as 0 afterwards.
void ModuleHost::PublishModuleState(int publish, int busy) {
    AppState s;
    if (publish != 0) {
        s.caption = actions_.mainCaption();
        s.windowState = actions_.mainWindowState();
        s.busy = busy;
        s.dialogs = actions_.dialogCount();
    }
    SetKernelString(QStringLiteral("Oxlen2000"), publish != 0 ? StateText(s) : QString());
}

// Call this once per object, since a second call would deliver each notification twice. The host
// is given as the receiver so that disconnect(this) in ShutDownApp and in the destructor can drop
// these connections.
void ModuleHost::connectModule(const ModuleKeyRow& row, com::ModuleClass& object) {
    const QString key = QString::fromLatin1(row.key);
    connect(&object, &com::ModuleClass::NotifyServer, this,
            [this, key](const QString& Aname, const QString& sCommand) {
                ModuleNotifyServer(key, Aname, sCommand);
            });
    if (key == u"O2KBRWSR" || key == u"O2KEXPLR")
        connect(&object, &com::ModuleClass::LoadDropData, this,
                [this](const std::vector<com::BwrSearchResult>& r) { UploadDropData(r); });
    if (auto* viewer = qobject_cast<com::WaveformViewerModule*>(&object)) waveform_->connectViewer(*viewer);
}

bool ModuleHost::CanStart(const QString& key, QString& whyNot) const {
    whyNot.clear();
    const ModuleKeyRow* row = findModuleRow(key.trimmed());
    if (!row) {
        whyNot = key + QStringLiteral(": no such module");
        return false;
    }
    auto it = registry_.find(QString::fromLatin1(row->key));
    // An open module counts as startable whatever the factory says, because InitializeApp reuses
    // its object.
    if (it != registry_.end() && it->second.object) return true;
    if (factory_.isRegistered(QString::fromLatin1(row->key)) && os::Platform::hasCurrent()) return true;
    whyNot = row->suiteModule
                 ? QStringLiteral("%1: this module is not yet available").arg(moduleDisplayName(*row))
                 : QStringLiteral("%1: the module cannot be started (%2 is not installed)")
                       .arg(moduleDisplayName(*row), QString::fromLatin1(row->key));
    return false;
}

// Returns what the module's Load returned, or false if the key is unknown, no object could be
// created or a standard exception was caught. An unknown key shows no message here; the callers in
// this file add their own "Can't start" box on false. The main window is disabled and the state
// published as busy for the duration, and both are set back before the function returns.
bool ModuleHost::InitializeApp(const QString& Aname, int iMode, const QString& Cmd) {
    PublishModuleState(-1, -1);
    actions_.setMainEnabled(false);
    bool result = false;
    QString failure;
    const ModuleKeyRow* row = findModuleRow(Aname);
    if (row) {
        Slot& slot = *slotOf(QString::fromLatin1(row->key));
        const QString key = QString::fromLatin1(row->key);
        try {
            // For a module that is already open this block is skipped, so it is not registered or
            // connected twice, but Load below is called again.
            if (!slot.object) {
                std::shared_ptr<com::ModuleClass> object = factory_.create(key);
                if (!object) {
                    // CanStart is called only for its explanation. It leaves the text empty when
                    // it finds no obstacle, for example when the key is registered but create
                    // still gave null, and then the general text is used.
                    CanStart(key, failure);
                    if (failure.isEmpty())
                        failure =
                            moduleDisplayName(*row) + QStringLiteral(": the module could not be created");
                } else {
                    // Registration and connection come before Load, so notifications raised during
                    // Load reach the host, and a shutdown requested from there finds the slot and
                    // the collection entry.
                    slot.object = object;
                    collection_.add(QString::fromLatin1(row->collectionKey), object);
                    connectModule(*row, *object);
                    SetModuleLoaded(key, true);
                }
            }
            if (slot.object) {
                // The object may be released by its own "SHUTDOWN" inside Load: hold it for the call.
                std::shared_ptr<com::ModuleClass> object = slot.object;
                object->setSeverPath(GetServerPath());
                // The load kind decides what goes along with the mode: the library editor gets a
                // number, such as 6 for "PAD", the text viewer gets the command text unchanged,
                // and the others get nothing.
                switch (row->load) {
                    case LoadKind::LibraryEditor:
                        result = object->Load(iMode, QVariant(libraryEditorMode(Cmd)));
                        break;
                    case LoadKind::TextViewer:
                        result = object->Load(iMode, QVariant(Cmd));
                        break;
                    case LoadKind::WaveformViewer:
                        if (auto* viewer = qobject_cast<com::WaveformViewerModule*>(object.get()))
                            viewer->SetAutoHelp(autoHelp);
                        result = object->Load(iMode);
                        break;
                    case LoadKind::Plain:
                        result = object->Load(iMode);
                        break;
                }
            }
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
            result = false;
        }
    }
    PublishModuleState(-1, 0);
    actions_.setMainEnabled(true);
    // The box comes after the main window is enabled again and the busy state is cleared, so the
    // program is not reported as busy while the user reads it.
    if (!failure.isEmpty()) ShowFailure(failure);
    return result;
}

void ModuleHost::ShutDownApp(const QString& Aname) {
    const ModuleKeyRow* row = findModuleRow(Aname);
    if (!row) return;
    Slot& slot = *slotOf(QString::fromLatin1(row->key));
    // The move empties the slot at once, so moduleOf reports the module as closed and a later
    // InitializeApp creates a new object. The local pointer keeps the old one alive until this
    // function returns.
    std::shared_ptr<com::ModuleClass> object = std::move(slot.object);
    // Cutting the signals first keeps a closing module from calling back into the host.
    if (object) object->disconnect(this);
    if (!collection_.remove(QString::fromLatin1(row->collectionKey))) {
        ShowFailure(QString::fromLatin1(row->collectionKey) +
                    QStringLiteral(": not in the module collection"));
        return;
    }
    SetModuleLoaded(QString::fromLatin1(row->key), false);
    // The last reference goes here; the object's deleter defers its deletion to the event loop, so a
    // module that raised "SHUTDOWN" from its own call is not taken apart under it.
    // Once it is gone, the heap's free pages go back to the system: else a day of opening and closing
    // modules keeps whatever the largest of them left free in the heap.
    QTimer::singleShot(100, [] { os::ReturnFreedMemory(); });
}

bool ModuleHost::StartModuleByKey(const QString& key, int mode) {
    const bool ok = InitializeApp(key, mode, QString());
    if (!ok) ShowCantStart(key);
    return ok;
}

// A module that is not loaded yields an empty caption and goes straight to InitializeApp. If it is
// loaded but no window with that title can be activated, InitializeApp calls Load on the open
// object again with mode 0.
void ModuleHost::ActivateOrStartTask(const QString& key) {
    const AppState state = ReadModuleState(key);
    if (!state.caption.isEmpty() && platform_.activateWindowByTitle(state.caption)) return;
    // Activation brings a minimised window back itself; no key stroke is sent.
    if (!InitializeApp(key, 0, QString())) ShowCantStart(key);
}

AppState ModuleHost::ReadModuleState(const QString& key) {
    AppState state;
    if (!IsModuleLoaded(key)) {
        // Text left behind by a module that is no longer loaded is blanked, so it can't pass for a
        // running or busy one. The caller gets a default state with no caption.
        SetKernelString(key, QString());
        return state;
    }
    ParseStateText(KernelString(key), state);
    return state;
}

// The flag works both ways: on entry a nonzero value suppresses the message, on return 1 means a
// busy module was found and name holds its caption. A caller must set it anew before each call,
// because a returned 1 would silence the next one. The search follows programList and stops at the
// first busy module.
void ModuleHost::CheckModulesBusy(int& flag, QString& name) {
    const bool quiet = flag != 0;
    name.clear();
    flag = 0;
    for (const QString& app : programList) {
        // The main program is in the list too, but its own busy state must not count as that of a
        // module.
        if (app == u"Oxlen2000") continue;
        const AppState state = ReadModuleState(app);
        if (!state.anyBusy()) continue;
        flag = 1;
        name = state.caption;
        if (!quiet)
            shared::ShowModuleBusy(platform_.interaction(), Msg("Finish current operation for: ", "99688"),
                                   state.caption);
        return;
    }
}

}  // namespace oxl::main
