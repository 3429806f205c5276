/*
 * Reads a library file into memory, checks its directory and takes part data blocks apart.
 * ReadLibraryDirectory tests offsets, counts and block bounds before they are used, so block can
 * slice the stored bytes without testing them again. ExtractPartReferences then walks such a
 * block, and SplitDescriptionFields cuts the package token it found into property fields.
 */
#include "liblist/engine/library_file.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "platform/compat/safefile.h"

namespace oxl::liblist {

namespace {

// Low byte first: 14 00 00 00 in hex gives 20, and four FF bytes give -1, which the negative count
// check relies on. The caller makes sure that four bytes stand at the position.
int32_t le32(const QByteArray& b, qsizetype at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return static_cast<int32_t>(v);
}

// The length tells a marker from a name: AS123 is a marker, AS1234 with its six bytes is a listed
// name.
bool isMarker(const QByteArray& token, const char* prefix) {
    return token.size() <= 5 && token.startsWith(prefix);
}

}  // namespace

QByteArray Fixed(QByteArrayView text, int width) {
    QByteArray out = text.first(std::min<qsizetype>(width, text.size())).toByteArray();
    if (out.size() < width) out.append(width - out.size(), ' ');
    return out;
}

// A text of blanks alone gives an empty one, as both ends meet.
QByteArray TrimBlanks(QByteArrayView text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    return text.sliced(b, e - b).toByteArray();
}

QByteArray TrimRightBlanks(QByteArrayView text) {
    qsizetype e = text.size();
    while (e > 0 && text[e - 1] == ' ') --e;
    return text.first(e).toByteArray();
}

QByteArray UpToNul(QByteArrayView text) {
    const qsizetype n = text.indexOf('\0');
    return (n < 0 ? text : text.first(n)).toByteArray();
}

// The view points into bytes and holds only while they are unchanged. Entries are found by their
// own Position, so sorting them does no harm. An index outside 1 to count, or an entry without
// position, gives an empty view.
QByteArrayView LibraryDirectory::block(int e) const {
    if (e < 1 || e > count) return {};
    const DirectoryEntry& d = entries[static_cast<size_t>(e)];
    if (d.Position < 1) return {};
    return QByteArrayView(bytes).sliced(d.Position - 1, d.Length);
}

LibraryDirectory ReadLibraryDirectory(const QString& path) {
    LibraryDirectory dir;
    // A FIFO or device picked as a library would block or never end; a file larger than any library is
    // refused with its size, unread.
    compat::BoundedFileReader file(path, kMaxLibraryBytes);
    if (!file.open()) {
        const QString size = compat::SizeRefusalReason(QFileInfo(path).size(), kMaxLibraryBytes);
        dir.reason = size.isEmpty() ? file.errorString() : size;
        return dir;
    }
    auto damaged = [&dir](const QString& why) {
        dir.status = LibraryDirectory::Damaged;
        dir.reason = why;
        dir.count = 0;
        // Two blank entries stay, so that callers may still form the range from entry 1 over a
        // count of 0.
        dir.entries.assign(2, DirectoryEntry{});
        dir.bytes.clear();
        return dir;
    };
    if (file.openedSize() == 0) return damaged(compat::SizeRefusalReason(0, kMaxLibraryBytes));
    // The header is checked against the file's size before the rest is read: a large file that is no
    // library is never read whole.
    dir.bytes = file.read(kHeaderSize);
    qsizetype size = qsizetype(file.openedSize());
    if (dir.bytes.size() < kHeaderSize) return damaged(QStringLiteral("shorter than its header"));
    const int32_t offset = le32(dir.bytes, 12);
    const int32_t count = le32(dir.bytes, 16);
    if (count < 0) return damaged(QStringLiteral("negative entry count"));
    // Checked in 64 bits before anything is sized from the count.
    const auto directoryOutside = [&] {
        // With the directory at 20 and two entries, the file needs at least 20 + 2 * 72 = 164
        // bytes.
        return offset < kHeaderSize || static_cast<int64_t>(offset) + int64_t{kEntrySize} * count > size;
    };
    if (directoryOutside()) return damaged(QStringLiteral("directory outside the file"));
    dir.bytes += file.readAll();
    if (!file.errorString().isEmpty()) {
        dir.reason = file.errorString();
        dir.bytes.clear();
        return dir;
    }
    // The file may have shrunk meanwhile.
    size = dir.bytes.size();
    if (directoryOutside()) return damaged(QStringLiteral("directory outside the file"));
    std::vector<DirectoryEntry> entries(static_cast<size_t>(count) + 2);
    for (int32_t e = 1; e <= count; ++e) {
        const qsizetype at = offset + qsizetype{kEntrySize} * (e - 1);
        DirectoryEntry& d = entries[static_cast<size_t>(e)];
        d.Name = dir.bytes.mid(at, kNameWidth);
        // The name ends at its first NUL, so a field filled to all 64 bytes is refused.
        if (!d.Name.contains('\0')) return damaged(QStringLiteral("name without NUL"));
        d.Position = le32(dir.bytes, at + 64);
        d.Length = le32(dir.bytes, at + 68);
        if (e == 1 && d.Position == 0) continue;  // a library without data
        if (d.Position < 1 || d.Length < 0 ||
            static_cast<int64_t>(d.Position) - 1 + d.Length > static_cast<int64_t>(size))
            return damaged(QStringLiteral("data block outside the file"));
    }
    dir.count = count;
    dir.entries = std::move(entries);
    dir.status =
        count > 0 && dir.entries[1].Position != 0 ? LibraryDirectory::Data : LibraryDirectory::NoData;
    return dir;
}

// Walks the NUL-ended tokens; a marker refers to the listed token before it. The tokens "SOT23 x",
// "AS1", "GATE", "AP1" give the package SOT23 and the symbol GATE. After the first AS marker only
// AP markers count, and an AP marker before it is just listed.
PartReferences ExtractPartReferences(QByteArrayView block) {
    PartReferences r;
    qsizetype p = 0;
    const qsizetype n = block.size();
    while (p < n) {
        const qsizetype nul = block.indexOf('\0', p);
        if (nul < 0) break;
        QByteArray token = TrimBlanks(block.sliced(p, nul - p));
        p = nul + 1;
        // Compared unsigned, so that bytes from 0x80 up are kept. A skipped token is not listed
        // and so never stands before a marker.
        if (token.isEmpty() || static_cast<uint8_t>(token[0]) <= '-') continue;
        r.tokens.push_back(token);
        // The empty token 0 makes this valid for the first token too.
        const QByteArray& before = r.tokens[r.tokens.size() - 2];
        if (!r.hasPackage) {
            if (isMarker(token, "AS")) {
                r.hasPackage = true;
                r.packageToken = before;
                const qsizetype blank = before.indexOf(' ');
                r.packageName = Fixed(blank < 0 ? before : before.left(blank));
            }
        } else if (isMarker(token, "AP")) {
            r.symbols.push_back(Fixed(before));
        }
    }
    // The piece after the last NUL is listed as it stands; it is never a marker.
    r.tokens.push_back(p < n ? block.sliced(p).toByteArray() : QByteArray());
    return r;
}

// "SOT23 a", 0x80, 0x80, "b" gives the three fields a, empty and b: empty fields keep their place,
// as the field number carries the meaning.
std::vector<QByteArray> SplitDescriptionFields(QByteArrayView packageToken) {
    const QByteArray token = TrimBlanks(packageToken);
    const qsizetype blank = token.indexOf(' ');
    if (blank < 0) return {};
    std::vector<QByteArray> fields;
    for (const QByteArray& f : token.mid(blank + 1).split('\x80')) fields.push_back(f);
    return fields;
}

}  // namespace oxl::liblist
