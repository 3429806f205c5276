/*
 * Turns the application lists in the settings into a shared kernel string, the host's program list
 * and the custom tools, and passes on a few program-wide values. ReadApplicationList has to come
 * first: InitMainMessaging splits the "AllAps" string it publishes, and AddCustomApplicationTools
 * uses the command list it keeps. ClearApplicationStates walks the program list, so it has no
 * effect until InitMainMessaging has filled that list.
 */
#include "main/host/main_services.h"

#include <QProcess>
#include <cstring>

#include "main/host/app_state.h"
#include "main/host/host_actions.h"
#include "main/host/module_host.h"
#include "main/settings/valuelist.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/numbers.h"
#include "platform/os/platform.h"
#include "platform/outside/module_interfaces.h"
#include "platform/shr/localisation.h"
#include "platform/shr/settings.h"

namespace oxl::main {

MainServices::MainServices(ModuleHost& host) : host_(host) {}

void MainServices::ReadApplicationList() {
    suiteApplications.clear();
    userNames.clear();
    userCommands.clear();
    shr::SettingsService* s = host_.settings();
    if (s) {
        QStringList suite;
        for (int key = 1; key <= 50; ++key) {
            const QString v =
                s->ReadSetting(QStringLiteral("OxlenAps"), QString::number(key), QStringLiteral("none"));
            if (v != u"none") suite << v;
        }
        suiteApplications = suite.join(QLatin1Char(','));
        QStringList names, commands;
        for (int key = 1;; ++key) {
            const QString v =
                s->ReadSetting(QStringLiteral("UserAps"), QString::number(key), QStringLiteral("none"));
            // An absent key reads as "none" and ends this otherwise endless loop, so user keys
            // must run without a gap: with keys 1 and 3 only, key 3 is not read. The suite loop
            // above looks at a fixed range and steps over gaps instead.
            if (v == u"none") break;
            if (v.isEmpty()) continue;
            const ValueList f = ParseValueList(v);
            if (f.count() != 2) continue;
            names << f.text(1);
            // Kept quoted when it holds a comma, so that the joined list splits back into the same commands.
            const QString c = f.text(2);
            commands << (c.contains(QLatin1Char(',')) ? QLatin1Char('"') + c + QLatin1Char('"') : c);
        }
        userNames = names.join(QLatin1Char(','));
        userCommands = commands.join(QLatin1Char(','));
    }
    QString all = suiteApplications;
    if (!userNames.isEmpty()) all += QLatin1Char(',') + userNames;
    SetKernelString(QStringLiteral("AllAps"), all);
}

void MainServices::InitMainMessaging() {
    host_.programList.clear();
    ownIndex = 0;
    registeredMessage = host_.platform().registerWindowMessage(QStringLiteral("Oxlen2000"));
    bool exists = false;
    const QString all = KernelString(QStringLiteral("AllAps"), &exists);
    if (!exists) return;
    const ValueList f = ParseValueList(all);
    for (int i = 1; i <= f.count(); ++i) {
        host_.programList << f.text(i);
        // Positions count from 1 and 0 means not listed; as third name it gives ownIndex 3, though
        // the entry is programList[2].
        if (f.text(i) == u"Oxlen2000") ownIndex = i;
    }
}

void MainServices::ClearApplicationStates() {
    for (const QString& app : host_.programList) SetKernelString(app, QString());
}

void MainServices::AddCustomApplicationTools() {
    customTools.assign(1, CustomTool{});
    if (userNames.isEmpty() || userCommands.isEmpty()) return;
    const ValueList commands = ParseValueList(userCommands);
    // Every user application gets its tool, the first one included.
    for (int i = 1; i <= commands.count(); ++i) {
        CustomTool& t = customTools.back();
        t.id = host_.actions().GetUniqueID() + 500;
        t.flag1 = t.flag2 = true;
        t.name = QStringLiteral("Custom ") + QString::number(i);
        t.command = commands.text(i);
        // Appending may move the records, so t must not be used after this. Two commands end with
        // three records, the last one empty.
        customTools.emplace_back();
    }
}

bool MainServices::StartCustomApplication(const QString& command) {
    const QStringList parts = QProcess::splitCommand(command);
    if (parts.isEmpty()) return false;
    return host_.startProgram(parts.first(), parts.mid(1), {});
}

QString ClipboardFormatText(int formatId) {
    // The low 16 bits are read as a signed number: 49648 is above 32767 and becomes 49648 - 65536
    // = -15888. A number that is not negative gets a blank where the minus sign would stand.
    const int32_t v = static_cast<int16_t>(static_cast<uint16_t>(formatId & 0xFFFF));
    return v >= 0 ? QLatin1Char(' ') + QString::number(v) : QString::number(v);
}

void MainServices::RegisterOleLibFormats() {
    clipboardFormats.clear();
    for (const char* name : {"OLEPARTLIBFORMAT", "OLESYMLIBFORMAT", "OLEPKGLIBFORMAT", "OLEPADLIBFORMAT"}) {
        const int id = host_.platform().registerClipboardFormat(QString::fromLatin1(name));
        clipboardFormats.push_back(static_cast<int16_t>(static_cast<uint16_t>(id & 0xFFFF)));
        SetKernelString(QString::fromLatin1(name), ClipboardFormatText(id));
    }
}

QString StripQuotes(QString& S) {
    // Trimming comes before the quotes go, so blanks just inside the quotes survive.
    S = S.trimmed();
    S.remove(QLatin1Char('"'));
    return S;
}

void MainServices::Act_AutoHelp(int32_t Flag) {
    if (shr::SettingsService* s = host_.settings())
        s->WriteSetting(QStringLiteral("Oxlen2K"), QStringLiteral("AutoHelp"), compat::Str(double(Flag)));
    if (uint8_t* table = E_SysTable(12)) E_MemCopy(table + 2044, &Flag, 4);
    host_.autoHelp = Flag;
    // A viewer that is not open gives null here and is skipped; InitializeApp hands it
    // host_.autoHelp when it is opened later.
    if (auto* viewer =
            qobject_cast<com::WaveformViewerModule*>(host_.moduleOf(QStringLiteral("O2KDIAGR")).get()))
        viewer->SetAutoHelp(Flag);
    host_.NotifyAll(QStringLiteral("AH,") + compat::Str(double(Flag)).trimmed());
}

void MainServices::CreateLocalisationObject(QString& Folder) {
    // Folder is both input and result, so pass a fresh folder each time: a second call with the
    // same variable would append the file name again.
    Folder = (Folder.trimmed() + QStringLiteral("/O2KLOCAL.TXT")).trimmed();
    const QByteArray path = Folder.toUtf8();
    shr::L32_Object_Create(std::string_view(path.constData(), static_cast<size_t>(path.size())));
}

void MainServices::DeleteLocalisationObject() {
    shr::L32_Object_Delete();
}

}  // namespace oxl::main
