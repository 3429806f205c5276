#include "platform/compat/inifile.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <map>
#include <vector>

#include "platform/compat/codec.h"

namespace oxl::compat {
namespace {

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
    s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

struct Line {
    QString text;       // without its line end
    QByteArray ending;  // "\r\n", "\n", "\r" or "" (last line without one)
};

// The shared instances of this thread, by absolute path. The program runs on one thread; a second thread
// gets instances of its own instead of sharing unguarded ones.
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
    std::vector<Line> lines;
    QByteArray newLineEnd = "\n";

    void reloadIfChanged() {
        const FileStamp now = stampOf(path);
        if (loaded && now == stamp) return;
        lines.clear();
        newLineEnd = "\n";
        stamp = now;
        loaded = true;
        unreadable = false;
        if (!now.exists) return;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            // Unreadable: reads give their defaults, writes fail; try again on the next access.
            loaded = false;
            unreadable = true;
            return;
        }
        const QByteArray bytes = f.readAll();
        bool endingSeen = false;
        qsizetype start = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c != '\r' && c != '\n') continue;
            QByteArray ending = (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                                    ? QByteArray("\r\n")
                                    : QByteArray(1, c);
            lines.push_back({fromAnsi(QByteArrayView(bytes).sliced(start, i - start)), ending});
            if (!endingSeen) {
                newLineEnd = ending;
                endingSeen = true;
            }
            i += ending.size() - 1;
            start = i + 1;
        }
        if (start < bytes.size())
            lines.push_back({fromAnsi(QByteArrayView(bytes).sliced(start)), QByteArray()});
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
    bool findSection(QStringView section, std::size_t& header, std::size_t& end) const {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            QStringView name;
            if (!sectionHeader(lines[i].text, &name) || !sameKey(name, section)) continue;
            header = i;
            end = i + 1;
            while (end < lines.size() && !sectionHeader(lines[end].text, nullptr)) ++end;
            return true;
        }
        return false;
    }

    bool findKey(std::size_t header, std::size_t end, QStringView key, std::size_t& at,
                 QStringView* value) const {
        for (std::size_t i = header + 1; i < end; ++i) {
            QStringView k;
            if (keyLine(lines[i].text, &k, value) && sameKey(k, key)) {
                at = i;
                return true;
            }
        }
        return false;
    }

    bool save() {
        QByteArray bytes;
        for (const Line& l : lines) {
            bytes += toAnsi(l.text);
            bytes += l.ending;
        }
        QSaveFile f(path);
        f.setDirectWriteFallback(true);
        bool ok = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
        if (!ok) {
            // Let the next access read what is really on disk.
            loaded = false;
            return false;
        }
        stamp = stampOf(path);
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

QString IniFile::read(const QString& section, const QString& key, const QString& defaultValue) const {
    d->reloadIfChanged();
    std::size_t header = 0, end = 0, at = 0;
    QStringView value;
    if (!d->findSection(trimmedBlanks(section), header, end) ||
        !d->findKey(header, end, trimmedBlanks(key), at, &value))
        return defaultValue;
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
    if (d->unreadable) return false;
    const QString entry = k.toString() + u'=' + value;
    std::size_t header = 0, end = 0, at = 0;
    if (!d->findSection(s, header, end)) {
        d->terminateLastLine();
        d->lines.push_back({u'[' + s.toString() + u']', d->newLineEnd});
        d->lines.push_back({entry, d->newLineEnd});
        return d->save();
    }
    if (d->findKey(header, end, k, at, nullptr)) {
        // Keep the spelling of the key as it stands in the file.
        QStringView oldKey;
        Impl::keyLine(d->lines[at].text, &oldKey, nullptr);
        d->lines[at].text = oldKey.toString() + u'=' + value;
        return d->save();
    }
    // A new key follows the last non-blank line of its section.
    std::size_t insertAt = header + 1;
    for (std::size_t i = header + 1; i < end; ++i)
        if (!trimmedBlanks(d->lines[i].text).isEmpty()) insertAt = i + 1;
    if (insertAt == d->lines.size()) d->terminateLastLine();
    d->lines.insert(d->lines.begin() + static_cast<std::ptrdiff_t>(insertAt), Line{entry, d->newLineEnd});
    return d->save();
}

bool IniFile::deleteKey(const QString& section, const QString& key) {
    d->reloadIfChanged();
    if (d->unreadable) return false;
    std::size_t header = 0, end = 0, at = 0;
    if (!d->findSection(trimmedBlanks(section), header, end)) return true;
    bool removed = false;
    while (d->findKey(header, end, trimmedBlanks(key), at, nullptr)) {
        d->lines.erase(d->lines.begin() + static_cast<std::ptrdiff_t>(at));
        --end;
        removed = true;
    }
    return removed ? d->save() : true;
}

bool IniFile::deleteSection(const QString& section) {
    d->reloadIfChanged();
    if (d->unreadable) return false;
    bool removed = false;
    std::size_t header = 0, end = 0;
    while (d->findSection(trimmedBlanks(section), header, end)) {
        d->lines.erase(d->lines.begin() + static_cast<std::ptrdiff_t>(header),
                       d->lines.begin() + static_cast<std::ptrdiff_t>(end));
        removed = true;
    }
    return removed ? d->save() : true;
}

QStringList IniFile::sections() const {
    d->reloadIfChanged();
    QStringList out;
    for (const Line& l : d->lines) {
        QStringView name;
        if (!Impl::sectionHeader(l.text, &name)) continue;
        bool seen = false;
        for (const QString& s : out) seen = seen || sameKey(s, name);
        if (!seen) out << name.toString();
    }
    return out;
}

QStringList IniFile::keys(const QString& section) const {
    d->reloadIfChanged();
    QStringList out;
    std::size_t header = 0, end = 0;
    if (!d->findSection(trimmedBlanks(section), header, end)) return out;
    for (std::size_t i = header + 1; i < end; ++i) {
        QStringView k;
        if (!Impl::keyLine(d->lines[i].text, &k, nullptr)) continue;
        bool seen = false;
        for (const QString& s : out) seen = seen || sameKey(s, k);
        if (!seen) out << k.toString();
    }
    return out;
}

}  // namespace oxl::compat
