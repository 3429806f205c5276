#include "platform/compat/inifile.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "platform/compat/codec.h"
#include "platform/compat/file_errors.h"
#include "platform/compat/safefile.h"
#include "platform/compat/text_encoding.h"

namespace oxl::compat {
namespace {

// Far beyond any settings file the suite writes; a larger one is not read.
constexpr qint64 kMaxSettingsBytes = qint64(64) << 20;

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

QStringView trimmedBlanks(QStringView t) {
    qsizetype b = 0, e = t.size();
    while (b < e && isBlank(t[b])) ++b;
    while (e > b && isBlank(t[e - 1])) --e;
    return t.mid(b, e - b);
}

bool sameKey(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// What identifies one state of the file on disk: an outside edit or an atomic replacement changes it.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t mtimeNs = 0;
    bool regular = false;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QString& path) {
    FileStamp s;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.regular = S_ISREG(st.st_mode);
    s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

struct Line {
    QString text;       // without its line end
    QByteArray ending;  // "\r\n", "\n", "\r" or "" (last line without one)
};

// Names compare without case; the index keys them folded.
QString folded(QStringView name) {
    return name.toString().toCaseFolded();
}

// Where the first block of a section lies and where its keys are, so that a read does not walk the file.
struct SectionIndex {
    std::size_t header = 0, end = 0;   // [header, end): the header line and the lines up to the next header
    QHash<QString, std::size_t> keys;  // folded key -> its first line in the block
    QStringList keyOrder;              // each key once, as first spelled, in file order
};

// The shared instances of this thread, by absolute path. The program runs on one thread; a second thread
// gets instances of its own instead of sharing unguarded ones.
IniFile::RefusalHandler& refusalHandler() {
    thread_local IniFile::RefusalHandler handler;
    return handler;
}

std::map<QString, std::weak_ptr<IniFile>>& instanceCache() {
    thread_local std::map<QString, std::weak_ptr<IniFile>> cache;
    return cache;
}

}  // namespace

struct IniFile::Impl {
    QString path;
    FileStamp stamp;
    bool loaded = false;
    bool unreadable = false;  // the file exists but cannot be read: never overwrite it
    int longLine = 0;         // the line that made it unreadable, from 1
    std::vector<Line> lines;
    QByteArray newLineEnd = "\n";
    // The file's text is Windows-1252 unless a value needs letters that code page lacks (a path in a folder
    // named in another script): then the whole file is UTF-8, and a file that is valid UTF-8 with letters
    // beyond ASCII is read so.
    bool utf8 = false;
    // Built from the lines when first needed after a change.
    bool indexed = false;
    QHash<QString, SectionIndex> sectionIndex;  // folded section name -> its first block
    QStringList sectionOrder;                   // each section once, as first spelled, in file order

    QString reported;  // the reason last named for this file; "" after a write that succeeded

    void changed() { indexed = false; }

    // Why the file cannot keep settings as it stands now: "" for a regular, readable file of allowed size
    // or no file yet.
    QString problemNow() {
        const QString kind = NonRegularKind(path);
        if (!kind.isEmpty()) return QStringLiteral("it is %1, not a regular file").arg(kind);
        const QFileInfo info(path);
        if (!info.exists()) return {};
        if (info.size() > kMaxSettingsBytes)
            return QStringLiteral("it is larger than %1 MB").arg(kMaxSettingsBytes >> 20);
        reloadIfChanged();
        if (unreadable && longLine)
            return QStringLiteral("its line %1 is longer than %2 bytes").arg(longLine).arg(kMaxLineBytes);
        if (unreadable) return QStringLiteral("it cannot be read");
        return {};
    }

    // A change that is lost is named once for each new reason, at the moment it is refused.
    bool refused(const QString& writeError = {}) {
        QString why = problemNow();
        if (why.isEmpty())
            why = QStringLiteral("it cannot be written (%1)")
                      .arg(writeError.isEmpty() ? file_errors::kAccessError : writeError);
        if (why != reported) {
            reported = why;
            if (const RefusalHandler& h = refusalHandler()) h(path, why);
        }
        return false;
    }

    void buildIndex() {
        if (indexed) return;
        sectionIndex.clear();
        sectionOrder.clear();
        SectionIndex* open = nullptr;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            QStringView name, key;
            if (sectionHeader(lines[i].text, &name)) {
                if (open) open->end = i;
                const QString f = folded(name);
                if (sectionIndex.contains(f)) {
                    open = nullptr;  // a later block of the same name is not read
                    continue;
                }
                sectionOrder << name.toString();
                open = &sectionIndex[f];
                open->header = i;
                open->end = lines.size();
                continue;
            }
            if (!open || !keyLine(lines[i].text, &key, nullptr)) continue;
            const QString f = folded(key);
            if (open->keys.contains(f)) continue;
            open->keys.insert(f, i);
            open->keyOrder << key.toString();
        }
        indexed = true;
    }

    void reloadIfChanged() {
        const FileStamp now = stampOf(path);
        if (loaded && now == stamp) return;
        changed();
        lines.clear();
        newLineEnd = "\n";
        utf8 = false;
        stamp = now;
        loaded = true;
        unreadable = false;
        if (!now.exists) return;
        // A FIFO or device would block or never end: it is no settings file, and is never written either.
        QByteArray bytes;
        if (!now.regular || !ReadTextFileBounded(path, kMaxSettingsBytes, bytes, longLine)) {
            // Unreadable: reads give their defaults, writes fail; try again on the next access.
            loaded = false;
            unreadable = true;
            return;
        }
        utf8 = isUtf8BeyondAscii(bytes);
        auto text = [this](QByteArrayView b) { return utf8 ? QString::fromUtf8(b) : fromAnsi(b); };
        bool endingSeen = false;
        qsizetype start = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c != '\r' && c != '\n') continue;
            QByteArray ending = (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                                    ? QByteArray("\r\n")
                                    : QByteArray(1, c);
            lines.push_back({text(QByteArrayView(bytes).sliced(start, i - start)), ending});
            if (!endingSeen) {
                newLineEnd = ending;
                endingSeen = true;
            }
            i += ending.size() - 1;
            start = i + 1;
        }
        if (start < bytes.size()) lines.push_back({text(QByteArrayView(bytes).sliced(start)), QByteArray()});
    }

    static bool sectionHeader(const QString& text, QStringView* name) {
        const QStringView t = trimmedBlanks(text);
        if (!t.startsWith(u'[')) return false;
        qsizetype close = t.indexOf(u']');
        if (close < 0) close = t.size();
        if (name) *name = trimmedBlanks(t.mid(1, close - 1));
        return true;
    }

    static bool keyLine(const QString& text, QStringView* key, QStringView* value) {
        const QStringView t = trimmedBlanks(text);
        if (t.isEmpty() || t.startsWith(u';')) return false;
        const qsizetype eq = t.indexOf(u'=');
        if (eq < 0) return false;
        const QStringView k = trimmedBlanks(t.left(eq));
        if (k.isEmpty()) return false;
        if (key) *key = k;
        if (value) *value = trimmedBlanks(t.mid(eq + 1));
        return true;
    }

    // [first, end) of the first block of the section: the header line and the lines up to the next header.
    bool findSection(QStringView section, std::size_t& header, std::size_t& end) {
        buildIndex();
        auto it = sectionIndex.constFind(folded(section));
        if (it == sectionIndex.constEnd()) return false;
        header = it->header;
        end = it->end;
        return true;
    }

    // The first line of the key in the first block of the section.
    bool findKey(QStringView section, QStringView key, std::size_t& at, QStringView* value) {
        buildIndex();
        auto it = sectionIndex.constFind(folded(section));
        if (it == sectionIndex.constEnd()) return false;
        auto k = it->keys.constFind(folded(key));
        if (k == it->keys.constEnd()) return false;
        at = *k;
        if (value) keyLine(lines[at].text, nullptr, value);
        return true;
    }

    bool save() {
        QByteArray bytes;
        bool asUtf8 = utf8;
        for (std::size_t i = 0; i < lines.size() && !asUtf8; ++i) {
            bytes += toAnsi(lines[i].text, &asUtf8);
            bytes += lines[i].ending;
        }
        if (asUtf8) {
            bytes.clear();
            for (const Line& l : lines) bytes += l.text.toUtf8() + l.ending;
        }
        // Atomic or not at all: when the folder takes no temporary file the setting is not saved, rather than
        // the file being cut and rewritten in place, where a kill would leave it empty.
        QString error;
        if (!WriteFileSafely(path, bytes, &error)) {
            // Let the next access read what is really on disk.
            loaded = false;
            changed();
            return refused(error);
        }
        stamp = stampOf(path);
        utf8 = asUtf8;
        reported.clear();
        return true;
    }

    // A line that is added after the last line gives that last line an end first.
    void terminateLastLine() {
        if (!lines.empty() && lines.back().ending.isEmpty()) lines.back().ending = newLineEnd;
    }
};

IniFile::IniFile(const QString& path) : d(std::make_unique<Impl>()) {
    d->path = path;
}

IniFile::~IniFile() = default;

std::shared_ptr<IniFile> IniFile::open(const QString& path) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    auto& cache = instanceCache();
    for (auto it = cache.begin(); it != cache.end();) {
        if (it->second.expired())
            it = cache.erase(it);
        else
            ++it;
    }
    if (auto existing = cache[absolute].lock()) return existing;
    std::shared_ptr<IniFile> created(new IniFile(absolute));
    cache[absolute] = created;
    return created;
}

QString IniFile::path() const {
    return d->path;
}

QString IniFile::problem() const {
    const QString why = d->problemNow();
    // Named by the caller now: a refused write for the same reason is not named again.
    if (!why.isEmpty()) d->reported = why;
    return why;
}

IniFile::RefusalHandler IniFile::setRefusalHandler(RefusalHandler handler) {
    return std::exchange(refusalHandler(), std::move(handler));
}

QString IniFile::read(const QString& section, const QString& key, const QString& defaultValue) const {
    d->reloadIfChanged();
    std::size_t at = 0;
    QStringView value;
    if (!d->findKey(trimmedBlanks(section), trimmedBlanks(key), at, &value)) return defaultValue;
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value.toString();
}

bool IniFile::write(const QString& section, const QString& key, const QString& value) {
    const QStringView s = trimmedBlanks(section);
    const QStringView k = trimmedBlanks(key);
    // A line break in any part, or a name that would read back as something else, would write other
    // entries than the one asked for.
    auto hasBreak = [](QStringView t) { return t.contains(u'\r') || t.contains(u'\n'); };
    if (s.isEmpty() || k.isEmpty() || hasBreak(s) || hasBreak(k) || hasBreak(value) || s.contains(u']') ||
        k.contains(u'=') || k.startsWith(u'[') || k.startsWith(u';'))
        return false;
    d->reloadIfChanged();
    if (d->unreadable) return d->refused();
    const QString entry = k.toString() + u'=' + value;
    std::size_t header = 0, end = 0, at = 0;
    if (!d->findSection(s, header, end)) {
        d->terminateLastLine();
        d->lines.push_back({u'[' + s.toString() + u']', d->newLineEnd});
        d->lines.push_back({entry, d->newLineEnd});
        d->changed();
        return d->save();
    }
    if (d->findKey(s, k, at, nullptr)) {
        // Keep the spelling of the key as it stands in the file.
        QStringView oldKey;
        Impl::keyLine(d->lines[at].text, &oldKey, nullptr);
        d->lines[at].text = oldKey.toString() + u'=' + value;
        return d->save();  // the same key on the same line: the index holds
    }
    // A new key follows the last non-blank line of its section.
    std::size_t insertAt = header + 1;
    for (std::size_t i = end; i > header + 1; --i) {
        if (!trimmedBlanks(d->lines[i - 1].text).isEmpty()) {
            insertAt = i;
            break;
        }
    }
    if (insertAt == d->lines.size()) d->terminateLastLine();
    d->lines.insert(d->lines.begin() + static_cast<std::ptrdiff_t>(insertAt), Line{entry, d->newLineEnd});
    d->changed();
    return d->save();
}

bool IniFile::deleteKey(const QString& section, const QString& key) {
    d->reloadIfChanged();
    if (d->unreadable) return d->refused();
    std::size_t header = 0, end = 0;
    if (!d->findSection(trimmedBlanks(section), header, end)) return true;
    const QStringView k = trimmedBlanks(key);
    const auto first = d->lines.begin() + static_cast<std::ptrdiff_t>(header + 1);
    const auto last = d->lines.begin() + static_cast<std::ptrdiff_t>(end);
    const auto kept = std::remove_if(first, last, [&](const Line& l) {
        QStringView lineKey;
        return Impl::keyLine(l.text, &lineKey, nullptr) && sameKey(lineKey, k);
    });
    if (kept == last) return true;
    d->lines.erase(kept, last);
    d->changed();
    return d->save();
}

bool IniFile::deleteSection(const QString& section) {
    d->reloadIfChanged();
    if (d->unreadable) return d->refused();
    const QStringView wanted = trimmedBlanks(section);
    // Every block of the section goes, in one pass.
    std::vector<Line> kept;
    kept.reserve(d->lines.size());
    bool inside = false, removed = false;
    for (Line& l : d->lines) {
        QStringView name;
        if (Impl::sectionHeader(l.text, &name)) inside = sameKey(name, wanted);
        if (inside)
            removed = true;
        else
            kept.push_back(std::move(l));
    }
    if (!removed) return true;
    d->lines = std::move(kept);
    d->changed();
    return d->save();
}

QStringList IniFile::sections() const {
    d->reloadIfChanged();
    d->buildIndex();
    return d->sectionOrder;
}

QStringList IniFile::keys(const QString& section) const {
    d->reloadIfChanged();
    d->buildIndex();
    auto it = d->sectionIndex.constFind(folded(trimmedBlanks(section)));
    return it == d->sectionIndex.constEnd() ? QStringList() : it->keyOrder;
}

}  // namespace oxl::compat
