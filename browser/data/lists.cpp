/*
 * Loads the browser's folders and its four library lists from the settings store, writes the lists
 * back into the settings file, and cuts texts into fields. The lists sit in BrowserState with
 * element 0 left empty, so an entry's index is also its key in the file. Reading notes in
 * StoredKeyCount how many keys each section held, and the write goes by that number to take old
 * keys out, so a read has to come first. Both splitters share one routine and leave their result
 * in the context's field arrays, where each split replaces the one before.
 */
#include "browser/data/lists.h"

#include <QFile>
#include <array>

#include "browser/data/browser_state.h"
#include "browser/data/errors.h"
#include "platform/compat/codec.h"
#include "platform/compat/file_errors.h"
#include "platform/compat/numbers.h"
#include "platform/compat/safefile.h"
#include "platform/compat/text_encoding.h"
#include "platform/shr/settings.h"

namespace oxl::browser {
namespace {

// The position here is the k that libraryList() and StoredKeyCount take, so another order would
// store a list under another list's section.
const std::array<const char*, 4> kListSections = {"DEVLIBS", "SCHLIBS", "LAYLIBS", "PADLIBS"};

// Fields count from 1, and FieldValues[0] holds their number. The text a,"b,c",d gives a, then
// b,c, then d, with a count of 3; an empty text still gives one empty field.
void split(BrowserState& s, const QString& text, QChar sep) {
    shared::FieldArrays& f = s.ctx.fields;
    f.FieldTexts = QStringList{QString()};
    f.FieldValues = std::vector<double>{0.0};
    auto add = [&](const QString& field) {
        f.FieldTexts << field;
        // The trip through float cuts the number to single precision: 0.1 is kept as about
        // 0.100000001.
        f.FieldValues.push_back(static_cast<double>(static_cast<float>(compat::StrToNumber(field))));
    };
    const qsizetype L = text.size();
    qsizetype p = 0;  // 0-based start of the next field
    while (true) {
        // A quote that is the very last character opens nothing and is taken as plain text further
        // down.
        if (p < L && text[p] == u'"' && p + 1 < L) {
            const qsizetype r = text.indexOf(u'"', p + 1);
            if (r < 0) {
                // An unclosed quote: the field runs to the end of the text.
                add(text.mid(p + 1));
                break;
            }
            add(text.mid(p + 1, r - p - 1));
            p = r + 2;  // the closing quote and the character after it
            if (p >= L) break;
            continue;
        }
        const qsizetype q = text.indexOf(sep, p);
        if (q < 0) {
            add(p >= L ? QString() : text.mid(p));
            break;
        }
        add(text.mid(p, q - p));
        p = q + 1;
        // A separator at the end opens one more, empty field: "a," gives two.
        if (p >= L) {
            add(QString());
            break;
        }
    }
    f.FieldValues[0] = static_cast<double>(f.FieldTexts.size() - 1);
}

bool isListKey(QStringView key, int upTo) {
    bool ok = false;
    const int n = key.trimmed().toInt(&ok);
    // The spelling has to be the plain one as well: "01" converts to 1 but is not how a list key
    // is written, so its line stays.
    return ok && n >= 1 && n <= upTo && key.trimmed().toString() == QString::number(n);
}

}  // namespace

void ReadBrowserFolders(BrowserState& s) {
    shr::SettingsService& st = s.ctx.settings();
    // The defaults of LibDir and SysDir name no drive, so Windows takes them from the current one;
    // OXSsbk names its drive.
    s.LibDir = st.ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("LibDir"),
                              QStringLiteral("\\Oxlen 2000\\LIB"));
    s.SysDir = st.ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("SysDir"),
                              QStringLiteral("\\Oxlen 2000\\SYS"));
    s.OXSsbk = st.ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("OXSsbk"),
                              QStringLiteral("C:\\Oxlen 2000\\OXS_SBK"));
}

void ReadBrowserLibraryLists(BrowserState& s) {
    shr::SettingsService& st = s.ctx.settings();
    for (int k = 0; k < 4; ++k) {
        QStringList& list = s.libraryList(k);
        list = QStringList{QString()};
        s.StoredKeyCount[k] = 0;
        for (int i = 1;; ++i) {
            const QString v =
                st.ReadSetting(QString::fromLatin1(kListSections[k]), QString::number(i), QString());
            // With keys 1, 2 and 4 set, two entries are read and the count is 2, so a later write
            // does not remove key 4.
            if (v.isEmpty()) break;
            list << v;
            ++s.StoredKeyCount[k];
        }
    }
}

bool WriteLibraryList(BrowserState& s) {
    const QString path = s.ctx.settings().GetFileName();
    s.CurrentFile = path;
    QByteArray bytes;
    int longLine = 0;
    if (QString why; !compat::ReadTextFileBounded(path, qint64(16) << 20, bytes, longLine, &why)) {
        // A settings file that is there but cannot be read whole is not replaced by the lists alone.
        if (why != compat::file_errors::kFileNotFound) {
            ShowFileError(s, path, compat::TextReadError(why, longLine));
            return false;
        }
        bytes.clear();
    }
    const QString eol =
        bytes.contains("\r\n") || bytes.isEmpty() ? QStringLiteral("\r\n") : QStringLiteral("\n");
    // The settings file is UTF-8 once it holds a letter Windows-1252 lacks (as the settings store keeps it):
    // read so, and written so again when it was or when a library's path needs it, never with "?".
    const bool utf8 = compat::isUtf8BeyondAscii(bytes);
    QStringList lines = (utf8 ? QString::fromUtf8(bytes) : compat::fromAnsi(bytes)).split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r')) l.chop(1);
    // The line end that closes the file leaves an empty last element; kept, it would add a blank
    // line at every write, as the join below ends with a line end of its own.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();

    for (int k = 0; k < 4; ++k) {
        const QString name = QString::fromLatin1(kListSections[k]);
        qsizetype header = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString t = lines[i].trimmed();
            if (t.startsWith(u'[') && t.endsWith(u']') &&
                t.mid(1, t.size() - 2).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
                header = i;
                break;
            }
        }
        if (header < 0) {
            lines << u'[' + name + u']';
            header = lines.size() - 1;
        }
        qsizetype i = header + 1;
        // The search stops at the next heading, so numbered keys of other sections stay. After a
        // removal i does not move, because the next line has taken the removed one's place.
        while (i < lines.size() && !lines[i].trimmed().startsWith(u'[')) {
            const qsizetype eq = lines[i].indexOf(u'=');
            if (eq > 0 && isListKey(QStringView(lines[i]).left(eq), s.StoredKeyCount[k]))
                lines.removeAt(i);
            else
                ++i;
        }
        const QStringList& list = s.libraryList(k);
        // Each entry goes in right below the heading, so working from the last one back leaves
        // them rising: 2=B goes in first, then 1=A above it.
        for (qsizetype n = list.size() - 1; n >= 1; --n)
            lines.insert(header + 1, QString::number(n) + u'=' + list[n]);
    }

    QString error;
    const QString text = lines.join(eol) + eol;
    bool lossy = false;
    QByteArray out = compat::toAnsi(text, &lossy);
    if (utf8 || lossy) out = text.toUtf8();
    const bool ok = compat::WriteFileSafely(path, out, &error);
    if (!ok) ShowFileError(s, path, error);
    return ok;
}

void SplitCommand(BrowserState& s, const QString& text) {
    split(s, text, u',');
}

void SplitBarList(BrowserState& s, const QString& text) {
    split(s, text, u'|');
}

void StripTabs(QString& text) {
    const qsizetype t = text.lastIndexOf(u'\t');
    if (t >= 0) text = text.mid(t + 1);
}

}  // namespace oxl::browser
