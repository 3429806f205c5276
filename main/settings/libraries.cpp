// Library lists, padstack file, recent files and name dictionaries.
#include "main/settings/kernelstrings.h"
#include "main/settings/sections.h"
#include "main/settings/settingshost.h"
#include "main/settings/settingsnumbers.h"
#include "main/settings/valuelist.h"
#include "platform/compat/paths.h"
#include "platform/compat/strings.h"
#include "platform/compat/textfile.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"

namespace oxl::main {

using detail::PlainNum;

namespace {

constexpr int kExclamation = 48;

void ReadList(const SettingsService& svc, const QString& section, QStringList& list) {
    list = QStringList{QString()};
    // The list ends at the first empty or missing key; a key the service cannot give reads as empty and so
    // ends it too.
    for (int32_t k = 1;; ++k) {
        const QString v = svc.ReadSetting(section, PlainNum(k), QString());
        if (v.isEmpty()) break;
        list << v;
    }
}

void ShowReadError(const SettingsService& svc, SettingsHost& host, const QString& fileName,
                   const QString& description) {
    host.ui().msgBox(svc.Message(QStringLiteral("Can't read file: "), QStringLiteral("99365")) + fileName,
                     kExclamation, description);
}

}  // namespace

void ReadLibraryLists(const SettingsService& svc, LibraryLists& lists) {
    ReadList(svc, QStringLiteral("DEVLIBS"), lists.DevLibs);
    ReadList(svc, QStringLiteral("SCHLIBS"), lists.SchLibs);
    ReadList(svc, QStringLiteral("LAYLIBS"), lists.LayLibs);
}

void ReadPadstackFile(SettingsStore& s, const SettingsService& svc) {
    // The default keeps the form of the library folder: one this system names ("/data/LIB") is joined
    // with "/", one stored in the older form ("C:\Oxlen 2000\LIB") keeps the "\" its readers expect.
    const QString& lib = s.folders.LibDir;
    const QChar separator = lib.startsWith(u'/') ? u'/' : u'\\';
    s.PadstackFile = svc.ReadSetting(
        QStringLiteral("PADSTACKS"), QStringLiteral("I"),
        compat::paths::withoutTrailingSeparator(lib) + separator + QStringLiteral("PADSTACK.PADSTACK"));
    detail::SetKernelPath("PADSTACKSI", s.PadstackFile);
}

void CutAtProjectExtension(QString& text) {
    const QString t = compat::Trim(text);
    const QString ext = QStringLiteral(".OPB");
    const qsizetype at = t.lastIndexOf(ext, -1, Qt::CaseInsensitive);
    text = (at >= 1 ? t.left(at) : QString()) + ext;
}

void UpdateRecentFiles(SettingsService& svc, const QString& projectFile) {
    const QString section = QStringLiteral("RecentFiles");
    const QString none = QStringLiteral("none");
    // A path typed with ".", ".." or doubled separators is the same file as its clean spelling: the list
    // compares and keeps the clean one, so that no file stands in it twice.
    const QString target = compat::paths::cleaned(compat::Trim(projectFile));
    QStringList entries{QString()};  // entries 1 to m as read
    int32_t found = 0;
    for (int32_t k = 1;; ++k) {
        const QString e = svc.ReadSetting(section, u' ' + PlainNum(k), none);
        entries << e;
        if (e == none) break;
        QString cut = e;
        CutAtProjectExtension(cut);
        if (compat::paths::cleaned(compat::Trim(cut)).compare(target, Qt::CaseInsensitive) == 0) {
            found = k;
            break;
        }
    }
    if (found == 1 || found > 4) return;
    const int32_t from = found == 0 ? 3 : found - 1;
    for (int32_t k = from; k >= 1; --k) {
        if (k >= entries.size() || entries[k] == none) continue;
        svc.WriteSetting(section, PlainNum(k + 1), compat::paths::cleaned(entries[k]));
    }
    svc.WriteSetting(section, QStringLiteral("1"), target);
}

void LoadNameDictionary(SettingsStore& s, const SettingsService& svc, SettingsHost& host, int32_t& errorFlag,
                        const QString& path, NameDictionary& dictionary) {
    s.CurrentFileName = path;
    errorFlag = 0;
    compat::TextFile file;
    if (!file.open(compat::paths::fromStored(path), compat::TextFile::Mode::Input)) {
        ShowReadError(svc, host, path, file.errorDescription());
        errorFlag = 1;
        return;
    }
    NameDictionary read(1);
    while (!file.atEnd()) {
        QString line;
        if (!file.readLine(line)) {
            // A read error is a failed load: the dictionary stays as it was.
            ShowReadError(svc, host, s.CurrentFileName, file.errorDescription());
            file.close();
            errorFlag = 1;
            return;
        }
        if (line.isEmpty() || line.size() >= 100) continue;
        const ValueList items = ParseValueList(line);
        if (items.count() >= 2) read.push_back({compat::Trim(items.text(1)), compat::Trim(items.text(2))});
    }
    file.close();
    dictionary = std::move(read);
}

}  // namespace oxl::main
