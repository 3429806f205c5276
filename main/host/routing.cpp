// Command routing, the main program's command interpreter and the drop records between modules.
#include <exception>

#include "main/host/host_actions.h"
#include "main/host/module_host.h"
#include "main/project/project_helpers.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/os/help.h"
#include "platform/os/platform.h"
#include "platform/shr/command_channel.h"
#include "platform/shr/tokenizer.h"

namespace oxl::main {

// The target is not used to pick a module: each module still in the collection gets the target
// with the command and decides for itself. Only a name of the main program is taken out first and
// interpreted here.
void ModuleHost::RouteCommand(const QString& target, const QString& command) {
    if (NamesMainProgram(target)) {
        AP_ExeCmd(command);
        return;
    }
    // Over a copy: a module that closes while it handles the command (its "SHUTDOWN" comes back inside
    // NotifyMe) stays alive until the loop ends; the modules removed meanwhile get nothing more.
    for (const auto& e : collection_.snapshot())
        if (e.module && collection_.find(e.key) == e.module) e.module->NotifyMe(target, command);
}

void ModuleHost::BroadcastNotify(const QString& command) {
    collection_.notifyAll(QString(), command);
}

// Modules and linked applications see the same text: "EX" goes to both as "All,EX", the modules
// first and then the offered item through setOutCmd.
void ModuleHost::NotifyAll(const QString& command) {
    BroadcastNotify(QStringLiteral("All,") + command);
    setOutCmd(QStringLiteral("All,") + command);
}

// F_OUTCMD is kept even while no item is offered, so a later OfferCommandItem starts with the last
// command sent.
void ModuleHost::setOutCmd(const QString& command) {
    F_OUTCMD = command;
    if (commandItem_) commandItem_->setValue(command);
}

// The server object is made on the first call and reused afterwards, so calling this again only
// sets the value and listens again. The value is set before listening, so the item already holds
// the last command when clients can reach it.
bool ModuleHost::OfferCommandItem() {
    if (!commandItem_)
        commandItem_ =
            std::make_unique<shr::CommandItemServer>(QStringLiteral("Oxlen2000"), QStringLiteral("F_OUTCMD"));
    commandItem_->setValue(F_OUTCMD);
    return commandItem_->listen();
}

void ModuleHost::SendIfLoaded(const QString& key, const QString& command) {
    // The main program's own name in any spelling: its state slot is set, and routing the command would
    // hand it straight back to AP_ExeCmd, which would pass it on here again.
    if (key == u"Oxlen2000" || NamesMainProgram(key)) return;
    // A non-empty state slot is what counts as running here. An absent or empty slot drops the
    // command silently, and F_OUTCMD then keeps its former value.
    bool exists = false;
    const QString slot = KernelString(key, &exists);
    if (!exists || slot.isEmpty()) return;
    RouteCommand(key, command);
    setOutCmd(key + QLatin1Char(',') + command);
}

// Two conditions must hold before "EX" goes out: the loaded flag tested here and the non-empty
// state slot tested by SendIfLoaded.
void ModuleHost::ExitModule(const QString& key) {
    if (IsModuleLoaded(key.trimmed())) SendIfLoaded(key, key + QStringLiteral(",EX"));
}

void ModuleHost::CloseAllModules() {
    // The broadcast of the registered message "Oxlen2000" reaches nothing here: no deliverable handles it.
    os::CallWinHelp(platform_.help(), nullptr, GetServerPath() + QStringLiteral("/OXLEN2000.HLP"), 2, 0,
                    QString());
    // Each listed program with a filled slot is first asked to exit by name; the closing "All,EX"
    // then also reaches modules that programList does not name.
    for (const QString& app : programList) {
        if (app == u"Oxlen2000") continue;
        if (!KernelString(app).isEmpty()) ExitModule(app);
    }
    NotifyAll(QStringLiteral("EX"));
}

// Opening the library editor does not use up the command: it still goes on to ProcessCmd, which
// routes a "PART" or "PAD" to Aname like any other text it has no case for.
void ModuleHost::ModuleNotifyServer(const QString& moduleKey, const QString& Aname, const QString& sCommand) {
    if (moduleKey == u"O2KBRWSR" || moduleKey == u"O2KEXPLR") {
        const ValueList v = ParseValueList(sCommand);
        if (v.count() == 0) return;
        const QString first = v.text(1).trimmed().toUpper();
        if (first == u"PART" || first == u"PAD" || first == u"NEWPART" || first == u"NEWPAD") {
            actions_.setBusyPointer(true);
            Act_LIBED(first);
            actions_.setBusyPointer(false);
        }
    }
    ProcessCmd(Aname, sCommand);
}

// The first field, trimmed and in upper case, chooses the action, and Aname says which module it
// concerns. An empty list does nothing; a word without a case of its own is routed to Aname
// unchanged.
void ModuleHost::ProcessCmd(const QString& Aname, const QString& sCommand) {
    const ValueList v = ParseValueList(sCommand);
    if (v.count() == 0) return;
    const QString first = v.text(1).trimmed().toUpper();
    if (first == u"SHUTDOWN") {
        ShutDownApp(Aname);
    } else if (first == u"SHELL") {
        // Missing fields fall back to mode 0 and an empty argument: "SHELL" alone starts Aname
        // with both defaults, while "SHELL,1,x" passes mode 1 and "x".
        const int mode = v.count() >= 2 ? compat::Nearest(double(v.value(2))) : 0;
        const QString arg = v.count() >= 3 ? v.text(3) : QString();
        InitializeApp(Aname, mode, arg);
    } else if (first == u"ALL" || first == u"OXLEN2000") {
        AP_ExeCmd(sCommand);
    } else if (first == u"CAN_SHUTDOWN") {
        // The answer is inverted against DIAGR_CHK_BUSY: a busy diagram gives 0 (may not shut
        // down), an idle one gives 1.
        RouteCommand(QStringLiteral("O2KDIAGR"),
                     QStringLiteral("O2KDIAGR,CAN_SHUTDOWN,") + (IsDiagramBusy() ? u'0' : u'1'));
    } else {
        RouteCommand(Aname, sCommand);
    }
}

// ---------------------------------------------------------------------------------------------------------

void ModuleHost::AP_ExeCmd(const QString& command) {
    if (command.isEmpty()) return;
    shr::CommandTokenizer t;
    t.Parse(command, u",");
    // Field 1 is the target, field 2 the verb and field 3 its argument; TokenValue(0) serves as
    // the number of fields.
    const QString target = t.Token(1);
    const int fields = static_cast<int>(t.TokenValue(0));
    try {
        // "All" runs the verb here first and is then passed on to the modules below, whereas
        // "Oxlen2000" stops after this block.
        if (target == u"Oxlen2000" || target == u"All") {
            const QString verb = t.Token(2);
            if (verb == u"UP") {
                const char* name = O_GetName(DB_DataBase());
                actions_.SetProjectName(name ? compat::fromAnsi(QByteArrayView(name)) : QString());
                actions_.SetProjectCaption();
                actions_.FormUpdate();
                PublishModuleState(-1, 0);
            } else if (verb == u"OP") {
                actions_.FormUpdate();
                // Returning here keeps "All,OP" from reaching the modules, unlike the other verbs
                // sent to "All".
                return;
            } else if (verb == u"ST") {
                actions_.setBusyPointer(true);
                ActivateOrStartTask(t.Token(3));
                actions_.LinkCommandClients();
                actions_.setBusyPointer(false);
            } else if (verb == u"LZ") {
                actions_.ApplyLanguage(KernelPath(QStringLiteral("LANGUAGEPATH")));
            } else if (verb == u"DROP") {
                if (fields >= 3) PassDropData(t.Token(3));
            } else if (verb == u"DROPFILE") {
                // The path is all after "DROPFILE,": a file name may hold commas.
                const qsizetype at = command.indexOf(QStringLiteral("DROPFILE,"), 0, Qt::CaseInsensitive);
                // "DROPFILE," is 9 characters long. In "Oxlen2000,DROPFILE,/tmp/a,b" it is found
                // at 10, so the path starts at 19 and keeps its comma: "/tmp/a,b".
                if (fields >= 3 && at >= 0) actions_.OpenProjectByName(command.mid(at + 9));
            } else if (verb == u"BRW") {
                Act_LibBrowser(0);
            } else if (verb == u"EXP") {
                Act_LIBExplorer(0);
            } else if (verb == u"DIAGR_BUSY") {
                // Zero releases the diagram without a reply. Any other value tries to claim it,
                // and the reply tells the diagram module whether the claim succeeded (1) or not
                // (0).
                if (t.TokenValue(3) == 0) {
                    SetDiagramBusy(0);
                } else {
                    const bool taken = SetDiagramBusy(-1);
                    RouteCommand(QStringLiteral("O2KDIAGR"),
                                 QStringLiteral("O2KDIAGR,DIAGR_BUSY,") + (taken ? u'1' : u'0'));
                }
            } else if (verb == u"DIAGR_CHK_BUSY") {
                RouteCommand(QStringLiteral("O2KDIAGR"),
                             QStringLiteral("O2KDIAGR,DIAGR_CHK_BUSY,") + (IsDiagramBusy() ? u'1' : u'0'));
            }
        }
        if (target == u"Oxlen2000") return;
        if (target == u"All") {
            // The prefix is cut off because NotifyAll puts it back: "All,EX" becomes "EX" and goes
            // out as "All,EX" once, not with a doubled "All,".
            NotifyAll(command.mid(command.indexOf(QLatin1Char(',')) + 1));
            return;
        }
        SendIfLoaded(target, command);
    } catch (const std::exception& e) {
        ShowFailure(QString::fromUtf8(e.what()));
    }
}

ValueList ModuleHost::UnpackUnderscore(const QString& A) {
    ValueList v;
    // The qualifier is needed: without it the name would mean this method, not the free function
    // that splits the text.
    v.ListText = main::UnpackUnderscore(A);
    // Element 0 is reserved for the count set below, so values start at 1 and share their index
    // with the texts. This relies on a new ValueList already holding ListValue[0].
    for (qsizetype i = 1; i < v.ListText.size(); ++i)
        v.ListValue.push_back(float(compat::ValLocale(v.ListText[i])));
    v.ListValue[0] = float(v.count());
    fields_ = v;
    return v;
}

// ---------------------------------------------------------------------------------------------------------

void ModuleHost::UploadDropData(const std::vector<com::BwrSearchResult>& records) {
    // Each upload replaces the former records, and an empty one clears them. Passing them on does
    // not, so the same records can be dropped again.
    dropData_ = records;
}

void ModuleHost::PassDropData(const QString& key) {
    // Targets are matched by class name, not by collection key: "O2KSCHED" gives "CLSOXLSCHED",
    // compared in upper case on both sides. Keys outside the five below are ignored without a
    // message.
    const QString cls = dropClassName(key).toUpper();
    const QString k = key.toUpper();
    if (k != u"O2KSCHED" && k != u"O2KBRWSR" && k != u"O2KEXPLR" && k != u"O2KLAYED" && k != u"O2KLIBED")
        return;
    try {
        // The kept records go as they are now; a target may upload new ones while it takes them.
        const std::vector<com::BwrSearchResult> records = dropData_;
        for (const auto& e : collection_.snapshot())
            if (e.module && e.module->className().toUpper() == cls) e.module->SetDropData(records);
    } catch (const std::exception& e) {
        ShowFailure(QString::fromUtf8(e.what()));
    }
}

}  // namespace oxl::main
