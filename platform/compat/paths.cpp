/*
 * Turns stored path texts into native paths and answers questions about paths: splitting, joining,
 * lookup in any letter case, containment and folder listing. fromStored converts text alone;
 * resolvePathNoCase adds the disk lookup through resolveNoCase, which asks findNoCase for one
 * component at a time. The splitting helpers work on text and accept both separators, while the
 * lookups, isUsableFolder, isInside and the lists ask the file system, so their answers hold only
 * for the moment of the call. Nothing is kept between calls.
 */
#include "platform/compat/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

#include "platform/compat/file_errors.h"
#include "platform/compat/strings.h"

namespace oxl::compat::paths {
namespace {

bool isSeparator(QChar c) {
    return c == u'/' || c == u'\\';
}

// The -1 for "no separator" is relied on by fileName, whose + 1 then takes the whole text.
qsizetype lastSeparator(const QString& path) {
    for (qsizetype i = path.size(); i-- > 0;)
        if (isSeparator(path[i])) return i;
    return -1;
}

bool exists(const QString& path) {
    return QFileInfo::exists(path);
}

// "*" and "?" only, as the file patterns of dialogs and file lists; case-insensitive.
bool wildcardMatch(QStringView name, QStringView pattern) {
    // p and s walk the pattern and the name; starP and starS remember the last "*" and where its
    // share of the name ends, so a mismatch can be retried without recursion.
    qsizetype p = 0, s = 0, starP = -1, starS = 0;
    while (s < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starS = s;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[s].toCaseFolded())) {
            ++p;
            ++s;
        } else if (starP >= 0) {
            // The last "*" takes one more character and matching resumes just after it. For "aab"
            // against "*ab", the first "a" matches, "b" fails on the second "a", and the retry
            // from there matches "ab".
            p = starP + 1;
            s = ++starS;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    // The name is used up here, so the pattern must be too, apart from trailing "*", which match
    // nothing.
    return p == pattern.size();
}

QStringList sortedForLists(QStringList names) {
    // std::sort needs a strict order: equal names must compare as not less, hence < 0 and not <=
    // 0.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return compareListText(a, b) < 0; });
    return names;
}

// Absolute, with "." and ".." removed lexically.
QString absoluteClean(const QString& path, const QString& base) {
    const QString p = QDir::isAbsolutePath(path) ? path : join(QFileInfo(base).absoluteFilePath(), path);
    return QDir::cleanPath(p);
}

// The real place of a path: its deepest existing folder with links resolved, then the rest as written.
QString realPlace(const QString& cleanAbsolute) {
    QString existing = cleanAbsolute;
    QString rest;
    // Moves missing components from the end of existing to the front of rest. With only "/a"
    // present, "/a/b/c" ends as existing "/a" and rest "b/c".
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const qsizetype at = existing.lastIndexOf(u'/');
        if (at < 0) return QString();
        rest = rest.isEmpty() ? existing.mid(at + 1) : existing.mid(at + 1) + u'/' + rest;
        existing = at == 0 ? QStringLiteral("/") : existing.left(at);
        if (existing == QLatin1String("/")) break;
    }
    const QString real = QFileInfo(existing).canonicalFilePath();
    if (real.isEmpty()) return QString();
    return rest.isEmpty() ? real : join(real, rest);
}

bool lexicallyInside(const QString& folder, const QString& path) {
    // The root already ends in "/", so the general test below would look for "//". That test adds
    // the "/" so that "/a/bc" does not count as inside "/a/b".
    if (folder == QLatin1String("/")) return path.startsWith(u'/');
    return path == folder || path.startsWith(folder + u'/');
}

}  // namespace

QString fromStored(const QString& text) {
    if (text.isEmpty()) return text;
    QString t = text;
    t.replace(u'\\', u'/');
    // Only an ASCII letter counts as a drive. "C:\x\y" leaves rest "/x/y", whose leading "/" join
    // drops, so "C:x" and "C:\x" both land directly under the drive's root.
    if (t.size() >= 2 && t[1] == u':' && t[0].unicode() < 0x80 && t[0].isLetter()) {
        const QString rest = t.mid(2);
        const QString root = driveRoot(t[0]);
        if (rest.isEmpty()) return root;
        return join(root, rest);
    }
    // A stored path that begins with "\" but names no drive lies on drive C:. A "/" written by the program
    // itself is a native absolute path, and "\\server\share" is left as it is.
    if (text.startsWith(u'\\') && !text.startsWith(QLatin1String("\\\\"))) return join(driveRoot(u'C'), t);
    return t;
}

QString driveRoot(QChar letter) {
    // The letter is raised to upper case, so "c:" and "C:" read the same variable.
    const QString name = QStringLiteral("OXLEN_DRIVE_") + letter.toUpper();
    const QString value = qEnvironmentVariable(name.toLatin1().constData());
    if (!value.isEmpty()) return withoutTrailingSeparator(value);
    return withoutTrailingSeparator(QDir::homePath());
}

QString join(const QString& folder, const QString& name) {
    if (folder.isEmpty()) return name;
    // Separators are stripped from both sides before one is put between: "/a//" and "\b" give
    // "/a/b". An empty name leaves a trailing "/", as in "/a/".
    qsizetype start = 0;
    while (start < name.size() && isSeparator(name[start])) ++start;
    QString f = folder;
    while (f.size() > 1 && isSeparator(f.back())) f.chop(1);
    if (f == QLatin1String("/") || f == QLatin1String("\\")) return u'/' + name.mid(start);
    return f + u'/' + name.mid(start);
}

QString withoutTrailingSeparator(const QString& path) {
    // The size test keeps a lone "/" from becoming the empty text.
    QString p = path;
    while (p.size() > 1 && isSeparator(p.back())) p.chop(1);
    return p;
}

QString cleaned(const QString& path) {
    if (path.isEmpty()) return path;
    QString clean = QDir::cleanPath(path);
    // Above the root is the root: "/../a" is "/a".
    while (clean.startsWith(QLatin1String("/../"))) clean.remove(0, 3);
    // A bare "/.." has no "/" after it, so the loop above does not catch it.
    if (clean == QLatin1String("/..")) clean = QStringLiteral("/");
    return clean;
}

QString fileName(const QString& path) {
    return path.mid(lastSeparator(path) + 1);
}

QString folderOf(const QString& path) {
    const qsizetype at = lastSeparator(path);
    if (at < 0) return QString();
    // An entry directly under the root keeps the separator: "/a" gives "/", while a plain "a"
    // gives "".
    if (at == 0) return path.left(1);
    return path.left(at);
}

QString baseName(const QString& path) {
    const QString name = fileName(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot in first place starts no extension: ".profile" is all base name. Only the last dot
    // splits, so "a.tar.gz" gives "a.tar" here and ".gz" from extension; the two together always
    // make up fileName.
    return dot > 0 ? name.left(dot) : name;
}

QString extension(const QString& path) {
    const QString name = fileName(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.mid(dot) : QString();
}

bool hasExtension(const QString& path, QStringView ext) {
    QStringView e = ext;
    if (e.startsWith(u'.')) e = e.mid(1);
    const QString own = extension(path);
    // An empty ext, or ".", asks for a name without an extension.
    if (own.isEmpty()) return e.isEmpty();
    return QStringView(own).mid(1).compare(e, Qt::CaseInsensitive) == 0;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString findNoCase(const QString& folder, const QString& name) {
    if (name.isEmpty()) return QString();
    const QString exact = join(folder, name);
    if (exists(exact)) return exact;
    if (name == QLatin1String(".") || name == QLatin1String("..")) return QString();
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    // Sorted by name, so that when several entries differ only in case, the choice does not depend
    // on the order the file system returns them in.
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries)
        if (sameName(entry, name)) return join(folder, entry);
    return QString();
}

QString resolveNoCase(const QString& base, const QString& relative) {
    QString rel = relative;
    rel.replace(u'\\', u'/');
    const QString full = QDir::cleanPath(QDir::isAbsolutePath(rel) ? rel : join(base, rel));
    if (full.isEmpty() || exists(full)) return full;
    // Walk from the root (or from the first part) one component at a time; a component that cannot be
    // found keeps its spelling, and so does everything after it.
    const bool absolute = full.startsWith(u'/');
    const QStringList parts = full.split(u'/', Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    bool found = true;
    for (const QString& part : parts) {
        // Cleaning can leave ".." at the front of a relative path; it is added as written and does
        // not end the lookup.
        if (found && part != QLatin1String(".") && part != QLatin1String("..")) {
            const QString hit = findNoCase(current.isEmpty() ? QStringLiteral(".") : current, part);
            if (!hit.isEmpty()) {
                // Only the entry's name is taken, because a search in "." returns "./entry" and
                // the "./" must not reach the result.
                const QString entry = fileName(hit);
                current = current.isEmpty() ? entry : join(current, entry);
                continue;
            }
            // Below a missing folder nothing can be found, so later components are no longer
            // looked up.
            found = false;
        }
        current = current.isEmpty() ? part : join(current, part);
    }
    return current;
}

QString resolvePathNoCase(const QString& text) {
    const QString native = fromStored(text);
    if (native.isEmpty() || exists(native)) return native;
    return resolveNoCase(QString(), native);
}

bool isUsableFolder(const QString& path, QString* reason) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isDir()) {
        if (reason) *reason = isNameTooLong(path) ? file_errors::kNameTooLong : file_errors::kPathNotFound;
        return false;
    }
    // For a folder, X_OK is the right to enter it; the right to list or write it is not tested.
    if (::access(QFile::encodeName(info.absoluteFilePath()).constData(), X_OK) != 0) {
        if (reason) *reason = QStringLiteral("Permission denied");
        return false;
    }
    if (reason) reason->clear();
    return true;
}

bool isNameTooLong(const QString& path) {
    struct stat st {};
    // errno is meaningful only after lstat has failed, so the order of these tests matters. lstat
    // does not follow a link in the last component.
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENAMETOOLONG;
}

bool isSafeComponent(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c.unicode() == 0) return false;
    return true;
}

QString plainNameRefusal(QStringView name) {
    // The tests run in a fixed order and the first hit gives the reason: a name with both a tab
    // and a "/" is reported for the tab.
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("it holds a line break or control character");
    if (name.contains(u'/') || name.contains(u'\\')) return QStringLiteral("it holds a folder separator");
    if (name.contains(QLatin1String(".."))) return QStringLiteral("it holds \"..\"");
    // Trimmed first, so blanks before "C:" do not hide the drive.
    const QStringView t = name.trimmed();
    if (t.size() >= 2 && t[1] == u':' && t[0].unicode() < 0x80 && t[0].isLetter())
        return QStringLiteral("it begins with a drive");
    return QString();
}

bool isInside(const QString& folder, const QString& path) {
    if (folder.isEmpty() || path.isEmpty()) return false;
    const QString f = absoluteClean(folder, QDir::currentPath());
    // A relative path is taken from the folder, not from the working folder: "../c" against "/a/b"
    // becomes "/a/c" and is refused. The folder itself counts as inside.
    const QString p = absoluteClean(path, f);
    if (!lexicallyInside(f, p)) return false;
    // A link inside the folder may still point out of it: where both exist, their real places must agree.
    const QString realFolder = realPlace(f);
    // The path need not exist yet. If "/p/link" leads to "/other", "/p/link/new.txt" becomes
    // "/other/new.txt", which is outside "/p".
    const QString realPath = realPlace(p);
    if (!realFolder.isEmpty() && !realPath.isEmpty()) return lexicallyInside(realFolder, realPath);
    return true;
}

QStringList listFiles(const QString& folder, const QString& patterns) {
    QStringList wanted;
    for (const QString& p : patterns.split(u';')) {
        const QString t = p.trimmed();
        if (!t.isEmpty()) wanted << t;
    }
    // An empty pattern text, or one of only ";" and blanks, lists every file.
    if (wanted.isEmpty()) wanted << QStringLiteral("*");
    const QDir dir(folder);
    QStringList out;
    // Regular files (and links to them) only: a FIFO, device or socket is nothing a list may offer.
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (!info.isFile()) continue;  // a link to a device is listed as a file otherwise
        const QString entry = info.fileName();
        for (const QString& pattern : wanted)
            if (wildcardMatch(entry, pattern)) {
                out << entry;
                // One match is enough; without the break "*.SBC;*.sbc" would list the same file
                // twice.
                break;
            }
    }
    return sortedForLists(out);
}

QStringList listFolders(const QString& folder) {
    const QDir dir(folder);
    // Gives bare names, not paths, hidden folders included.
    return sortedForLists(dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot));
}

}  // namespace oxl::compat::paths
