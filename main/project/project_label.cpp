/*
 * Keeps the project label and the hierarchy stack as named files inside the project database. The
 * label has a fixed byte layout that toBytes and fromBytes must share; its password is held as a
 * salted PBKDF2 hash when HashMarker is 1, otherwise as plain text in the old field.
 * ReadProjectLabel creates a default label where none exists, and WriteProjectLabel turns a plain
 * password into a hash on the way out. SetLabelPassword and PasswordMatches both trim the text and
 * convert it to 8-bit bytes before hashing, and must go on doing so alike.
 */
#include "main/project/project_label.h"

#include "main/project/project_model.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QtEndian>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"

namespace oxl::main {

namespace {

constexpr char kLabelName[] = "DBLABEL";
constexpr char kStackName[] = "HIERSTCK";
// 32 bytes is one full SHA-256 result, so the hash needs a single PBKDF2 block.
constexpr int kSaltSize = 16, kHashSize = 32;
// A stored count above this is no label of ours; checking it would only stall the program.
constexpr int kMaxIterations = 10000000;

// The width counts 8-bit bytes, not characters. Cutting and padding to exactly that width keeps
// the replacement from moving the fields behind it.
void putText(QByteArray& out, int offset, const QString& text, int width) {
    QByteArray bytes = compat::toAnsi(text).left(width);
    while (bytes.size() < width) bytes.append(' ');
    out.replace(offset, width, bytes);
}

QString getText(const QByteArray& in, int offset, int width) {
    return compat::fromAnsi(in.mid(offset, width));
}

void putLong(QByteArray& out, int offset, int32_t v) {
    qToLittleEndian<int32_t>(v, out.data() + offset);
}

int32_t getLong(const QByteArray& in, int offset) {
    return qFromLittleEndian<int32_t>(in.constData() + offset);
}

// Runs through the whole length whatever differs, so the time taken doesn't tell how many leading
// bytes were right.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

// Gives the text the form it has after a trip through a label field: cut or padded with spaces to
// the width in 8-bit bytes.
QString FixedText(const QString& text, int width) {
    QByteArray bytes = compat::toAnsi(text).left(width);
    while (bytes.size() < width) bytes.append(' ');
    return compat::fromAnsi(bytes);
}

// The text fields follow one another without gaps: 4 + 8 = 12, 12 + 25 = 37, 37 + 25 = 62. The
// last ends at 87, and byte 87 stays zero so that the marker starts at 88. Salt and hash are
// written only for marker 1 and reach up to byte 144.
QByteArray ProjectLabel::toBytes() const {
    QByteArray out(FileSize, '\0');
    putLong(out, 0, PasswordFlag);
    putText(out, 4, Password, 8);
    putText(out, 12, Description, 25);
    putText(out, 37, Revision, 25);
    putText(out, 62, FifthText, 25);
    putLong(out, 88, HashMarker);
    putLong(out, 92, Iterations);
    if (HashMarker == 1) {
        out.replace(96, kSaltSize, Salt.leftJustified(kSaltSize, '\0', true));
        out.replace(112, kHashSize, Hash.leftJustified(kHashSize, '\0', true));
    }
    return out;
}

ProjectLabel ProjectLabel::fromBytes(const QByteArray& stored) {
    // Shorter data is filled with zeros and longer data cut, so the fixed offsets below stay
    // inside the array. A label without the hash part thus reads as marker 0.
    const QByteArray in = stored.leftJustified(FileSize, '\0', true);
    ProjectLabel l;
    l.PasswordFlag = getLong(in, 0);
    l.Password = getText(in, 4, 8);
    l.Description = getText(in, 12, 25);
    l.Revision = getText(in, 37, 25);
    l.FifthText = getText(in, 62, 25);
    l.HashMarker = getLong(in, 88);
    l.Iterations = getLong(in, 92);
    if (l.HashMarker == 1) {
        l.Salt = in.mid(96, kSaltSize);
        l.Hash = in.mid(112, kHashSize);
    }
    return l;
}

// PBKDF2 with HMAC-SHA-256. Blocks of 32 bytes are appended until length is reached and the
// surplus is cut: 32 needs one block, 40 needs two, of which 24 bytes are dropped.
QByteArray Pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, int iterations, int length) {
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    QByteArray out;
    for (quint32 block = 1; out.size() < length; ++block) {
        QByteArray first = salt;
        char counter[4];
        // The block number counts from 1 and goes behind the salt in big-endian order, as the
        // standard demands; another order would give different hashes.
        qToBigEndian<quint32>(block, counter);
        first.append(counter, 4);
        mac.reset();
        mac.addData(first);
        QByteArray u = mac.result();
        QByteArray t = u;
        // The first round is done above, so this starts at 1. Each result feeds the next round and
        // is XORed into the block.
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (qsizetype k = 0; k < t.size(); ++k) t[k] = static_cast<char>(t[k] ^ u[k]);
        }
        out.append(t);
    }
    return out.left(length);
}

// An empty or blank password removes the protection data. Otherwise a fresh random salt is drawn,
// so the same password gives a different hash each time. PasswordFlag is left to the caller.
void SetLabelPassword(ProjectLabel& label, const QString& password) {
    const QString plain = password.trimmed();  // before the field goes: the text may be that field
    label.Password = QString(8, u' ');
    if (plain.isEmpty()) {
        label.HashMarker = 0;
        label.Iterations = 0;
        label.Salt.clear();
        label.Hash.clear();
        return;
    }
    QByteArray salt(kSaltSize, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltSize / 4);
    label.HashMarker = 1;
    label.Iterations = ProjectLabel::DefaultIterations;
    label.Salt = salt;
    label.Hash = Pbkdf2HmacSha256(compat::toAnsi(plain), salt, label.Iterations, kHashSize);
}

bool PasswordMatches(const ProjectLabel& label, const QString& typed) {
    const QString plain = typed.trimmed();
    if (label.HashMarker == 1) {
        // The count comes from the stored label, so it is checked before the costly loop starts.
        if (label.Iterations < 1 || label.Iterations > kMaxIterations) return false;
        if (plain.isEmpty()) return false;
        // A letter without an 8-bit byte was never part of a stored password: it must not stand in for
        // the "?" its conversion would give.
        bool lossy = false;
        const QByteArray bytes = compat::toAnsi(plain, &lossy);
        if (lossy) return false;
        return sameBytes(Pbkdf2HmacSha256(bytes, label.Salt, label.Iterations, kHashSize), label.Hash);
    }
    // Labels without a hash compare the plain field. It is padded to 8 characters, hence the
    // trimming on both sides.
    return label.Password.trimmed() == plain;
}

void ReadProjectLabel(ProjectLabel& label) {
    const int32_t id = OM_FindName(DB_FileMap(), kLabelName);
    if (id > 0) {
        // Zeros to begin with, so a file shorter than the label leaves its missing tail at zero.
        QByteArray buffer(ProjectLabel::FileSize, '\0');
        F_Seek(id, 0, 0);
        F_Read(id, buffer.data(), ProjectLabel::FileSize);
        label = ProjectLabel::fromBytes(buffer);
        return;
    }
    label = ProjectLabel{};
    const int32_t created = F_CreateFile(0, kLabelName);
    if (created > 0) {
        const QByteArray bytes = label.toBytes();
        F_Write(created, bytes.constData(), int32_t(bytes.size()));
    }
}

bool WriteProjectLabel(ProjectLabel& label) {
    // A label read in the old plain form is converted on its first write. The caller's object
    // changes too, since label is a reference.
    if (label.PasswordFlag != 0 && label.HashMarker != 1 && !label.Password.trimmed().isEmpty())
        SetLabelPassword(label, label.Password);
    if (label.HashMarker == 1) label.Password = QString(8, u' ');
    const int32_t map = DB_FileMap();
    if (map == 0) return false;
    // The new label goes under a scratch name first, so a failed write leaves the old one in place.
    constexpr char kScratch[] = "DBLABEL.NEW";
    // A scratch label left from an earlier attempt would otherwise occupy the name.
    if (const int32_t stale = OM_FindName(map, kScratch); stale > 0) OM_Delete(map, stale);
    const int32_t fresh = F_CreateFile(0, kScratch);
    if (fresh <= 0) return false;
    const QByteArray bytes = label.toBytes();
    if (F_Write(fresh, bytes.constData(), int32_t(bytes.size())) != bytes.size()) {
        OM_Delete(map, fresh);
        return false;
    }
    // The old label goes only after the new one is completely written, and before the renaming, so
    // that two objects don't share the name.
    const int32_t old = OM_FindName(map, kLabelName);
    if (old > 0) OM_Delete(map, old);
    if (O_Rename(OM_Object(map, fresh), kLabelName) == 0) return false;
    // New project information is a change of the project like any other.
    MarkProjectChanged();
    return true;
}

// Replaces the stack file by an empty one and sets up heaps 1 to 3, the numbers used with
// AddToHeap when design objects are removed.
void ResetHierStackFile() {
    const int32_t id = OM_FindName(DB_FileMap(), kStackName);
    if (id > 0) OM_Delete(DB_FileMap(), id);
    F_CreateFile(0, kStackName);
    MakeHeap(1, 0);
    MakeHeap(2, 0);
    MakeHeap(3, 0);
}

std::vector<HierStackEntry> ReadHierStack() {
    std::vector<HierStackEntry> stack;
    const int32_t id = OM_FindName(DB_FileMap(), kStackName);
    if (id <= 0) return stack;
    const int32_t length = F_GetLength(id);
    // An entry is 19 bytes, a 4-byte id and 15 bytes of name. 47 bytes give 56 / 19 = 2 entries;
    // 48 give 3, and the short third read then ends the loop below.
    const int count = int((length + 9) / 19);  // rounded to the nearest whole entry
    F_Seek(id, 0, 0);
    for (int i = 0; i < count; ++i) {
        char entry[19];
        if (F_Read(id, entry, 19) < 19) break;
        HierStackEntry e;
        e.CompId = qFromLittleEndian<int32_t>(entry);
        e.HierName = compat::fromAnsi(QByteArrayView(entry + 4, 15));
        stack.push_back(e);
    }
    return stack;
}

}  // namespace oxl::main
