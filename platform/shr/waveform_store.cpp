/*
 * Turns diagrams into a little-endian byte layout and back, and keeps those bytes as one named
 * file in the open project. The layout is a diagram count, then each diagram's header, name and
 * curves without gaps, so an item is found by walking through those before it. Decoding goes
 * through a Reader that stops at the first fault, and diagrams reach the caller only when the
 * whole walk succeeds. Appending decodes first and then grows a copy. The project functions wrap
 * this in kernel file calls, or give fixed answers when the kernel is not built in.
 */
#include "platform/shr/waveform_store.h"

#include <QtEndian>
#include <bit>
#include <cstring>

#ifdef OXL_SHR_WITH_KERNEL
#include "oxlkrn/kernel.h"
#endif

namespace oxl::shr {
namespace {

constexpr qsizetype DiagramHeaderSize = 16;  // C, type, kind, L
// 4 + 31 + 11 + 4 = 50 bytes. It is also the least space a curve can take, which bounds the curve
// count on reading.
constexpr qsizetype CurveHeaderSize =
    4 + WaveCurve::NameSize + WaveCurve::LabelSize + 4;  // kind, name, label, S

void putLong(QByteArray& out, int32_t v) {
    char b[4];
    qToLittleEndian<int32_t>(v, b);
    out.append(b, 4);
}

// Short text is padded with blanks and long text cut. No length is written, so a reader cannot
// tell padding from real trailing blanks.
void putText(QByteArray& out, const std::string& text, int size) {
    QByteArray field(size, ' ');
    std::memcpy(field.data(), text.data(), std::min<size_t>(text.size(), static_cast<size_t>(size)));
    out.append(field);
}

// Normalising first makes byteCount agree with the data, whatever the caller left in it; a wrong
// count would shift everything after this curve.
void putCurve(QByteArray& out, const WaveCurve& raw) {
    const WaveCurve c = normalisedCurve(raw);
    putLong(out, c.kind);
    putText(out, c.name, WaveCurve::NameSize);
    putText(out, c.label, WaveCurve::LabelSize);
    putLong(out, c.byteCount);
    if (c.isLogic()) {
        out.append(reinterpret_cast<const char*>(c.logic.data()), static_cast<qsizetype>(c.logic.size()));
    } else {
        // Going through the integer bit pattern fixes the byte order and needs no special case for
        // infinities.
        for (float f : c.samples) putLong(out, std::bit_cast<int32_t>(f));
    }
}

// Reads fields in order and remembers the first failure; every read checks what is left.
class Reader {
public:
    // Holds a view, not a copy: the bytes must outlive the Reader and the views that getBytes
    // returns.
    explicit Reader(QByteArrayView data) : data_(data) {}
    qsizetype left() const { return data_.size() - pos_; }
    qsizetype position() const { return pos_; }
    bool failed() const { return !error_.isEmpty(); }
    QString error() const { return error_; }
    // Later failures are ignored, so the message names the first cause and the offset where
    // reading stopped.
    void fail(const QString& why) {
        if (error_.isEmpty()) error_ = why + QStringLiteral(" (offset %1)").arg(pos_);
    }
    // After a failure it returns 0 without moving on, so a caller can read several numbers in a
    // row and check failed once.
    int32_t getLong() {
        if (failed()) return 0;
        if (left() < 4) {
            fail(QStringLiteral("the file ends inside a number"));
            return 0;
        }
        const int32_t v = qFromLittleEndian<int32_t>(data_.data() + pos_);
        pos_ += 4;
        return v;
    }
    QByteArrayView getBytes(qsizetype n) {
        if (failed()) return {};
        if (n < 0 || n > left()) {
            fail(QStringLiteral("the file ends inside a field"));
            return {};
        }
        QByteArrayView v = data_.sliced(pos_, n);
        pos_ += n;
        return v;
    }
    // A count of records of at least minSize bytes each: not negative and not more than the data can hold.
    bool checkCount(int32_t count, qsizetype minSize, const char* what) {
        if (failed()) return false;
        if (count < 0) {
            fail(QStringLiteral("negative %1 %2").arg(QLatin1String(what)).arg(count));
            return false;
        }
        // Dividing what is left cannot overflow, and the check keeps the caller from allocating
        // for an invented count. With 176 bytes left and 50 per curve, 3 passes and 4 is refused.
        if (static_cast<qsizetype>(count) > left() / minSize) {
            fail(QStringLiteral("%1 %2 beyond the data").arg(QLatin1String(what)).arg(count));
            return false;
        }
        return true;
    }

private:
    QByteArrayView data_;
    qsizetype pos_ = 0;
    QString error_;
};

bool readCurve(Reader& r, WaveCurve& c) {
    c.kind = r.getLong();
    const QByteArrayView name = r.getBytes(WaveCurve::NameSize);
    const QByteArrayView label = r.getBytes(WaveCurve::LabelSize);
    const int32_t s = r.getLong();
    if (r.failed()) return false;
    // Checked before any buffer is sized from s. A size of 0 is accepted and gives a curve without
    // points.
    if (s < 0 || s > r.left()) {
        r.fail(QStringLiteral("value byte count %1 beyond the data").arg(s));
        return false;
    }
    // Kinds other than Logic, unknown ones included, are read as 4-byte floats, so 10 bytes would
    // leave half a sample over.
    if (c.kind != WaveCurve::Logic && s % 4 != 0) {
        r.fail(QStringLiteral("value byte count %1 is not a whole number of samples").arg(s));
        return false;
    }
    // The blank padding is kept, so a name comes back 31 characters long.
    c.name.assign(name.data(), static_cast<size_t>(name.size()));
    c.label.assign(label.data(), static_cast<size_t>(label.size()));
    c.byteCount = s;
    const QByteArrayView values = r.getBytes(s);
    if (c.kind == WaveCurve::Logic) {
        c.logic.assign(reinterpret_cast<const uint8_t*>(values.data()),
                       reinterpret_cast<const uint8_t*>(values.data()) + values.size());
    } else {
        c.samples.resize(static_cast<size_t>(s / 4));
        for (size_t k = 0; k < c.samples.size(); ++k)
            c.samples[k] = std::bit_cast<float>(qFromLittleEndian<int32_t>(values.data() + k * 4));
    }
    return !r.failed();
}

bool readDiagram(Reader& r, StoredDiagram& d) {
    const int32_t curveCount = r.getLong();
    d.analysisType = r.getLong();
    d.dataKind = r.getLong();
    const int32_t nameLength = r.getLong();
    if (r.failed()) return false;
    if (nameLength < 0 || nameLength > r.left()) {
        r.fail(QStringLiteral("name length %1 beyond the data").arg(nameLength));
        return false;
    }
    // The full stored length is consumed even when only part is kept; otherwise the first curve
    // would be read from the middle of the name.
    const QByteArrayView name = r.getBytes(nameLength);
    d.name.assign(name.data(),
                  static_cast<size_t>(std::min<qsizetype>(name.size(), StoredDiagram::NameLimit)));
    // The count was read before the name but is checked here, where left() no longer includes the
    // name bytes.
    if (!r.checkCount(curveCount, CurveHeaderSize, "curve count")) return false;
    d.curves.resize(static_cast<size_t>(curveCount));
    for (WaveCurve& c : d.curves)
        if (!readCurve(r, c)) return false;
    return true;
}

}  // namespace

QByteArray encodeDiagram(const StoredDiagram& diagram) {
    QByteArray out;
    // Cut before its size is written, so the length field matches the bytes that follow.
    const std::string name = diagram.name.substr(0, StoredDiagram::NameLimit);
    putLong(out, static_cast<int32_t>(diagram.curves.size()));
    putLong(out, diagram.analysisType);
    putLong(out, diagram.dataKind);
    putLong(out, static_cast<int32_t>(name.size()));
    out.append(name.data(), static_cast<qsizetype>(name.size()));
    for (const WaveCurve& c : diagram.curves) putCurve(out, c);
    return out;
}

QByteArray encodeWaveformFile(const std::vector<StoredDiagram>& diagrams) {
    QByteArray out;
    putLong(out, static_cast<int32_t>(diagrams.size()));
    for (const StoredDiagram& d : diagrams) out.append(encodeDiagram(d));
    return out;
}

namespace {

// consumed: the bytes the diagrams take (what follows them is not part of the file's content).
bool decode(QByteArrayView file, std::vector<StoredDiagram>& out, QString* error, qsizetype* consumed) {
    Reader r(file);
    // If even this read fails, checkCount sees the failure and returns false, and the error is
    // passed on below.
    const int32_t count = r.getLong();
    std::vector<StoredDiagram> diagrams;
    if (r.checkCount(count, DiagramHeaderSize, "diagram count")) {
        diagrams.resize(static_cast<size_t>(count));
        for (StoredDiagram& d : diagrams)
            if (!readDiagram(r, d)) break;
    }
    if (r.failed()) {
        if (error) *error = r.error();
        return false;
    }
    // The caller's vector changes here and nowhere else, so a failed decode leaves it as it was.
    out = std::move(diagrams);
    if (consumed) *consumed = r.position();
    return true;
}

}  // namespace

bool decodeWaveformFile(QByteArrayView file, std::vector<StoredDiagram>& out, QString* error) {
    return decode(file, out, error, nullptr);
}

bool appendDiagram(QByteArray& file, const StoredDiagram& diagram, QString* error) {
    // No bytes at all means a new file; decoding them would fail for want of a count.
    if (file.isEmpty()) {
        file = encodeWaveformFile({diagram});
        return true;
    }
    std::vector<StoredDiagram> existing;
    qsizetype consumed = 0;
    if (!decode(file, existing, error, &consumed)) return false;
    QByteArray grown = file.left(consumed);  // bytes after the last diagram would be read as the new one
    // The count sits in the first four bytes, which exist because decode has read them, and is
    // raised in place.
    char b[4];
    qToLittleEndian<int32_t>(static_cast<int32_t>(existing.size() + 1), b);
    std::memcpy(grown.data(), b, 4);
    grown.append(encodeDiagram(diagram));
    file = std::move(grown);
    return true;
}

#ifdef OXL_SHR_WITH_KERNEL
namespace {

// False on a negative length or a short read. An empty file succeeds without a read call.
bool readFileBytes(int32_t id, QByteArray& bytes) {
    const int32_t length = F_GetLength(id);
    if (length < 0) return false;
    bytes.resize(length);
    F_Seek(id, 0, 0);
    return length == 0 || F_Read(id, bytes.data(), length) == length;
}

}  // namespace

// No file under the name is Missing; one that cannot be read or decoded is Damaged, and out is
// unchanged in both cases. An empty stored file counts as Damaged, since it lacks the diagram
// count.
StoredDiagramsState readStoredDiagrams(std::vector<StoredDiagram>& out, QString* error) {
    const int32_t id = OM_FindName(DB_FileMap(), WaveformFileName);
    if (id == 0) return StoredDiagramsState::Missing;
    QByteArray bytes;
    if (!readFileBytes(id, bytes)) {
        if (error) *error = QStringLiteral("the stored diagrams cannot be read");
        return StoredDiagramsState::Damaged;
    }
    return decodeWaveformFile(bytes, out, error) ? StoredDiagramsState::Read : StoredDiagramsState::Damaged;
}

// Reads the stored file whole, grows it in memory and writes it back from the start. With no file
// yet, bytes stays empty and appendDiagram begins a new one.
bool appendStoredDiagram(const StoredDiagram& diagram, QString* error) {
    if (DB_DataBase() == 0) {
        if (error) *error = QStringLiteral("no project is open");
        return false;
    }
    int32_t id = OM_FindName(DB_FileMap(), WaveformFileName);
    QByteArray bytes;
    if (id != 0 && !readFileBytes(id, bytes)) {
        if (error) *error = QStringLiteral("the stored diagrams cannot be read");
        return false;
    }
    if (!appendDiagram(bytes, diagram, error)) return false;
    if (id == 0) id = F_CreateFile(0, WaveformFileName);
    if (id == 0 || F_Seek(id, 0, 0) != 0 ||
        F_Write(id, bytes.constData(), static_cast<int32_t>(bytes.size())) != bytes.size()) {
        if (error) *error = QStringLiteral("the project refused the diagram");
        return false;
    }
    // The new content can be shorter than the old when extra bytes followed the last diagram, so
    // the leftover tail is cut off.
    F_SetLength(id, static_cast<int32_t>(bytes.size()));
    return true;
}

bool deleteStoredDiagrams() {
    const int32_t id = OM_FindName(DB_FileMap(), WaveformFileName);
    if (id != 0) OM_Delete(DB_FileMap(), id);
    // Success means the name is gone, so the answer is also true when there was nothing to delete.
    return OM_FindName(DB_FileMap(), WaveformFileName) == 0;
}
#else
// Without the kernel there is no project to look in, so out stays untouched.
StoredDiagramsState readStoredDiagrams(std::vector<StoredDiagram>&, QString*) {
    return StoredDiagramsState::Missing;
}
bool appendStoredDiagram(const StoredDiagram&, QString* error) {
    if (error) *error = QStringLiteral("no project is open");
    return false;
}
// Nothing can be stored in this build, so the wanted end state already holds.
bool deleteStoredDiagrams() {
    return true;
}
#endif

}  // namespace oxl::shr
