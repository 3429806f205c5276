// Languages: the table of section COUNTRY, the language path and the language switch.
#include <QFile>

#include "main/settings/kernelstrings.h"
#include "main/settings/sections.h"
#include "main/settings/settingshost.h"
#include "main/settings/settingsnumbers.h"
#include "main/settings/valuelist.h"
#include "platform/compat/numbers.h"
#include "platform/compat/paths.h"
#include "platform/compat/strings.h"
#include "platform/shr/localisation.h"
#include "platform/shr/settings.h"

namespace oxl::main {

using detail::PlainNum;
using detail::SetKernelPath;
using detail::SetKernelString;
using detail::SetLong;

namespace {

const QString kCountry = QStringLiteral("COUNTRY");

QString BuildLanguagePath(const SettingsStore& s, const SettingsService& svc) {
    // The service gives the program folder as the prefix to which "COUNTRY/" is appended directly: the
    // path names the folder on this system for every module and peer that reads it.
    return svc.LanguageFolder() + QStringLiteral("COUNTRY/") + CurrentLanguage(s).Folder;
}

}  // namespace

const LanguageEntry& CurrentLanguage(const SettingsStore& s) {
    // A Default outside the table would index past it: entry 1 stands in for it.
    const int n = int(s.Languages.size()) - 1;
    if (s.SelectedLanguage >= 1 && s.SelectedLanguage <= n) return s.Languages[size_t(s.SelectedLanguage)];
    if (n >= 1) return s.Languages[1];
    return s.Languages[0];
}

void ReadLanguageTable(SettingsStore& s, const SettingsService& svc) {
    int32_t n = 0;
    SetLong(n, compat::ValLocale(svc.ReadSetting(kCountry, QStringLiteral("Number"), QStringLiteral("1"))));
    if (n < 0) n = 0;
    // Each entry is one key; a count beyond what a settings file can sensibly hold is not trusted.
    if (n > 1000) n = 1000;
    s.Languages.assign(size_t(n) + 1, LanguageEntry{});
    int32_t def = 0;
    SetLong(def,
            compat::ValLocale(svc.ReadSetting(kCountry, QStringLiteral("Default"), QStringLiteral("1"))));
    s.SelectedLanguage = s.LoadedLanguage = def;
    for (int32_t i = 1; i <= n; ++i) {
        const ValueList items =
            ParseValueList(svc.ReadSetting(kCountry, PlainNum(i), QStringLiteral("English,English,65535")));
        LanguageEntry& e = s.Languages[size_t(i)];
        if (items.count() > 0) e.Name = items.text(1);
        // The folder becomes a path component below "COUNTRY": a name that is not one plain folder name is
        // not taken, as if the item were missing.
        if (items.count() > 1 && compat::paths::isSafeComponent(compat::Trim(items.text(2))))
            e.Folder = items.text(2);
        if (items.count() > 2) SetLong(e.Code, items.value(3));
    }
}

void SetLanguagePath(SettingsStore& s, const SettingsService& svc) {
    s.LanguagePath = BuildLanguagePath(s, svc);
    SetKernelPath("LANGUAGEPATH", s.LanguagePath);
}

void SwitchLanguage(SettingsStore& s, SettingsService& svc, SettingsHost& host) {
    if (s.SelectedLanguage == s.LoadedLanguage) return;
    svc.WriteSetting(kCountry, QStringLiteral("Default"), PlainNum(s.SelectedLanguage));
    SetLanguagePath(s, svc);
    const QString file = compat::paths::join(compat::Trim(s.LanguagePath), QStringLiteral("O2klocal.txt"));
    shr::L32_Object_Delete();
    shr::L32_Object_Create(QFile::encodeName(compat::paths::fromStored(file)).toStdString());
    host.NotifyAll(QStringLiteral("LZ"));
    host.MainWindowExeCmd(QStringLiteral("Oxlen2000,LZ"));
}

void SetLanguageLocalID(SettingsHost& host) {
    const int32_t primary = host.SystemDefaultLCID() & 0x3FF;
    QString id = QStringLiteral("65535");
    if (primary == 4)
        id = QStringLiteral("2");
    else if (primary == 17)
        id = QStringLiteral("4");
    else if (primary == 18)
        id = QStringLiteral("8");
    SetKernelString("LanguageLocalID", id);
}

}  // namespace oxl::main
