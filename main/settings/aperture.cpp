// Aperture table: the name in section POSTART, the ".APT" file in the system folder, the size search and the
// D-code cell text.
#include <cstdlib>

#include "main/settings/sections.h"
#include "main/settings/settingshost.h"
#include "main/settings/settingsnumbers.h"
#include "platform/compat/numbers.h"
#include "platform/compat/paths.h"
#include "platform/compat/strings.h"
#include "platform/compat/textfile.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/design_helpers.h"

namespace oxl::main {

namespace {

constexpr int kExclamation = 48, kSystemModal = 4096;

// The items of one line as the runtime's field input takes them: "," separates, blanks around an item are
// dropped, a quoted item may hold commas. An empty line has no items.
QStringList LineItems(const QString& line) {
    QStringList items;
    if (compat::Trim(line).isEmpty()) return items;
    qsizetype i = 0;
    const qsizetype n = line.size();
    for (;;) {
        while (i < n && line[i] == u' ') ++i;
        QString item;
        if (i < n && line[i] == u'"') {
            const qsizetype close = line.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? n : close;
            item = line.mid(i + 1, end - i - 1);
            i = close < 0 ? n : close + 1;
            const qsizetype comma = line.indexOf(u',', i);
            i = comma < 0 ? n : comma;
        } else {
            const qsizetype comma = line.indexOf(u',', i);
            const qsizetype end = comma < 0 ? n : comma;
            item = compat::RTrim(line.mid(i, end - i));
            i = end;
        }
        items << item;
        if (i >= n) break;
        ++i;  // past the ","
    }
    return items;
}

// An item read as a whole number: its leading number (0 when none); false when it does not fit.
bool ItemNumber(const QString& item, int32_t& out) {
    return detail::TryLong(compat::Val(item), out);
}

}  // namespace

void ReadAptName(SettingsStore& s, const SettingsService& svc) {
    s.Aper = svc.ReadSetting(QStringLiteral("POSTART"), QStringLiteral("Aper"), QStringLiteral("NONE"));
}

void WriteAptName(const SettingsStore& s, SettingsService& svc) {
    svc.WriteSetting(QStringLiteral("POSTART"), QStringLiteral("Aper"), s.Aper);
}

void ReadAptFile(SettingsStore& s, const SettingsService& svc, SettingsHost& host, int32_t& errorFlag,
                 const QString& extension) {
    s.ApertureTable.assign(1, AptEntry{});

    // The table's name becomes a file name in the system folder: only a plain name is looked up there.
    const QString name = s.Aper + extension;
    const QString folder = compat::paths::fromStored(s.folders.SysDir);
    QString path;
    if (compat::paths::isSafeComponent(name)) path = compat::paths::findNoCase(folder, name);
    // Messages name the file as it lies on this system: a stored "\" path names no file here.
    s.CurrentFileName = path.isEmpty() ? compat::paths::join(folder, name) : path;
    compat::TextFile file;
    if (path.isEmpty() || !file.open(path, compat::TextFile::Mode::Input)) {
        ShowFileError(svc, host, 23, QString());
        errorFlag = 1;
        return;
    }

    std::vector<AptEntry> table(1);
    QStringList pending;  // items read but not yet used
    QString failure;
    for (;;) {
        while (pending.size() < 4) {
            QString line;
            if (!file.readLine(line)) {
                failure = QStringLiteral("Input past end of file");
                break;
            }
            pending << LineItems(line);
        }
        if (!failure.isEmpty()) break;
        if (compat::Trim(pending[0]) == u"#") break;
        AptEntry e;
        if (!ItemNumber(pending[0], e.Size) || !ItemNumber(pending[1], e.LineDCode) ||
            !ItemNumber(pending[2], e.RoundDCode) || !ItemNumber(pending[3], e.SquareDCode)) {
            failure = QStringLiteral("Overflow");
            break;
        }
        table.push_back(e);
        pending.erase(pending.begin(), pending.begin() + 4);
    }
    file.close();
    if (failure.isEmpty()) {
        s.ApertureTable = std::move(table);
        errorFlag = 0;
        return;
    }
    // A damaged file gives no entries at all: a made-up entry would pass for an aperture.
    errorFlag = 1;
    host.ui().msgBox(
        svc.Message(QStringLiteral("Can't read file: "), QStringLiteral("99365")) + s.CurrentFileName,
        kExclamation + kSystemModal, failure);
}

void FindApertureSize(const SettingsStore& s, int32_t& found, int32_t size, int32_t& index) {
    const auto& t = s.ApertureTable;
    const int32_t n = int32_t(t.size()) - 1;
    found = 0;
    if (n <= 0) {
        index = 0;
        return;
    }
    if (size < t[1].Size) {
        index = 1;
        return;
    }
    if (size > t[size_t(n)].Size) {
        index = n + 1;
        return;
    }
    int32_t lo = 1, hi = n;  // the first entry whose Size is at least size lies in [lo, hi]
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (t[size_t(mid)].Size < size)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (t[size_t(lo)].Size == size)
        found = lo;
    else
        index = lo;
}

QString FormatDCode(int32_t dcode) {
    if (dcode == 0) return QString(9, u' ');
    const QString digits = QString::number(std::llabs(int64_t(dcode)));
    return (u'D' + digits + u'*').leftJustified(5, u' ', true);
}

void ShowFileError(const SettingsService& svc, SettingsHost& host, int32_t code, const QString& text) {
    QString message;
    int style = kSystemModal;
    if (code == 22) {
        message = svc.Message(QStringLiteral("Can't load local vector font, default assumed."),
                              QStringLiteral("45132")) +
                  text;
        style += kExclamation;
    } else if (code == 23) {
        message = svc.Message(QStringLiteral("Path not found. Verify ( Files->Directories )in options menu."),
                              QStringLiteral("48183")) +
                  text;
        style += kExclamation;
    }
    host.ui().msgBox(shared::CopyText(message), style, host.MessageTitle());
}

}  // namespace oxl::main
