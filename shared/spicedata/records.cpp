/*
 * Keeps the SPICE analysis setups, output lists and element settings of a design as fixed-layout
 * binary records in the kernel's file maps, and brings them back checked against the present
 * design. A read usually calls MigrateSpiceFile, fetches the bytes with readFile and decodes them
 * through In; a save composes them in Out and hands them to replaceFile. The read and save of one
 * record must therefore keep the same field order and widths. Circuit records belong to whichever
 * circuit is current at the moment of the call. SetDesignLookups has to come before reads that
 * check sources or instance parameters, because without the lookups those references count as
 * invalid.
 */
#include "shared/spicedata/records.h"

#include <QFile>
#include <cmath>
#include <cstring>

#include "oxlkrn/component_reads.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/compat/paths.h"
#include "platform/compat/safefile.h"
#include "shared/spicedata/data_state.h"

namespace oxl::spicedata {

namespace {

// Hands out a reference into the shared state, so SetDesignLookups replaces the functions for all
// later checks. The members may be empty and are tested before they are called.
DesignLookups& lookups() {
    return DataState().Lookups;
}

// Gives an empty text for component 0, for a number the kernel does not resolve and when no lookup
// is installed. The source tests below then answer false, so a stored reference to a deleted
// component is treated like one of the wrong type.
QString letterOf(int32_t component) {
    if (component == 0 || C_Component(component) == 0 || !lookups().elementLetter) return QString();
    return lookups().elementLetter(component).trimmed().toUpper();
}
bool isVoltageSource(int32_t c) {
    return letterOf(c) == u"V";
}
bool isCurrentSource(int32_t c) {
    return letterOf(c) == u"I";
}
// Zero is tested first because records use it for "no net"; any other number must still resolve in
// the kernel, since a net may have been deleted after the record was saved.
bool netExists(int32_t net) {
    return net != 0 && N_Net(net) != 0;
}
QString netName(int32_t net) {
    const char* n = O_GetName(N_Net(net));
    return n ? compat::fromAnsi(n) : QString();
}

// Little-endian bytes of a record.
class Out {
public:
    // Copies the four bytes as they lie in memory, so the little-endian layout of the records
    // rests on the machine's own byte order. The same holds for d() and for the reads in In.
    void l(int32_t v) { append(&v, 4); }
    void d(double v) { append(&v, 8); }
    // Encodes first and cuts afterwards, so n counts stored bytes. The field comes out exactly n
    // bytes wide, which keeps the offsets behind it fixed: "AB" in a field of 5 is stored as "AB"
    // and three blanks.
    void text(const QString& s, int n) {
        QByteArray b = compat::toAnsi(s).left(n);
        b.append(QByteArray(n - b.size(), ' '));
        bytes.append(b);
    }
    void zero(int n) { bytes.append(QByteArray(n, '\0')); }
    QByteArray bytes;

private:
    void append(const void* p, int n) { bytes.append(static_cast<const char*>(p), n); }
};
class In {
public:
    // The array is taken by value, but Qt shares its data implicitly, so a reader over part of a
    // large record costs no copy. `at` is the offset of the first byte to read.
    explicit In(QByteArray b, qsizetype at = 0) : bytes(std::move(b)), pos(at) {}
    // Gives 0 when fewer than four bytes are left. A caller that must tell a stored 0 from a
    // missing one checks the record's size before reading.
    int32_t l() {
        int32_t v = 0;
        take(&v, 4);
        return v;
    }
    double d() {
        double v = 0;
        take(&v, 8);
        return v;
    }
    // A field of n bytes: cut at its first zero byte, blanks and control bytes around it dropped.
    QString text(int n) {
        // Both ends are clamped to the data, so a field lying partly past the end yields the part
        // that is there and one wholly past it yields an empty text.
        const qsizetype from = std::min(pos, bytes.size());
        const qsizetype to = std::min(pos + n, bytes.size());
        // The position moves by the full width whatever the text's length, so the next field is
        // read from its own offset.
        pos += n;
        const char* p = bytes.constData();
        qsizetype end = from;
        while (end < to && p[end] != '\0') ++end;
        qsizetype start = from;
        auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
        while (start < end && blank(p[start])) ++start;
        while (end > start && blank(p[end - 1])) --end;
        return start == end ? QString() : compat::fromAnsi(QByteArrayView(p + start, end - start));
    }
    void skip(int n) { pos += n; }
    // The low three bytes of a Long whose high byte is not stored.
    int32_t l3() {
        // Put together low byte first with the top byte left 0, so the result lies between 0 and
        // 0xFFFFFF: the bytes 01 02 00 give 0x000201, which is 513.
        uint8_t b[3] = {0, 0, 0};
        take(b, 3);
        return b[0] | (b[1] << 8) | (b[2] << 16);
    }

private:
    void take(void* p, int n) {
        // GCC 12 takes the copy, inlined into a reader of an empty record, for one out of the empty array's
        // single byte, although the bound test above lets no copy run there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
        // A number is copied whole or not at all: with three bytes left, a read of four leaves the
        // caller's 0 in place instead of a value made from a fragment.
        if (pos + n <= bytes.size()) std::memcpy(p, bytes.constData() + pos, static_cast<size_t>(n));
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        // Moves on even when nothing was copied, so once a read has run past the end, later reads
        // of the same or a greater width yield their zeros too.
        pos += n;
    }
    QByteArray bytes;
    qsizetype pos;
};

// Where a record lives: a file map of an object (circuit, component) or, with object 0, the database's map.
struct Owner {
    int32_t object = 0;
    int32_t map = 0;
    // A default Owner has map 0 and stands for a circuit or component that could not be found.
    // findFile then finds nothing and replaceFile refuses, so callers need no test of their own.
    bool valid() const { return map != 0; }
};
// Resolved anew at each call from the current hierarchy entry. If the current circuit changes
// between a read and the matching save, the save goes to the other circuit.
Owner circuitOwner() {
    const int32_t o = OM_Object(DB_HierarchyMap(), DB_CurHier());
    return o ? Owner{o, O_GetFileMap(o)} : Owner{};
}
Owner componentOwner(int32_t component) {
    const int32_t o = component ? C_Component(component) : 0;
    return o ? Owner{o, O_GetFileMap(o)} : Owner{};
}
// Object 0 is what steers readFile, replaceFile and fileStatus to the F_ calls on the database's
// own files instead of the FO_ calls on an object's files.
Owner databaseOwner() {
    return Owner{0, DB_FileMap()};
}

std::string ansi(const QString& s) {
    return compat::toAnsi(s).toStdString();
}

int32_t findFile(const Owner& o, const QString& name) {
    return o.valid() ? OM_FindName(o.map, compat::toAnsi(name).constData()) : 0;
}
// The whole content; false when absent.
bool readFile(const Owner& o, const QString& name, QByteArray& out, int32_t* id = nullptr) {
    // Absent and empty are told apart: a missing record returns false, while one of length 0
    // returns true with no bytes. The empty option list saved by SaveOptions depends on this.
    const int32_t f = findFile(o, name);
    if (f == 0) return false;
    if (id) *id = f;
    const int32_t len = o.object ? FO_GetLength(o.object, f) : F_GetLength(f);
    out = QByteArray(std::max(len, 0), '\0');
    if (len <= 0) return true;
    // The comma expression seeks to the start before reading, so the result does not depend on
    // where an earlier access left the file position.
    const int32_t got = o.object ? (FO_Seek(o.object, f, 0, 0), FO_Read(o.object, f, out.data(), len))
                                 : (F_Seek(f, 0, 0), F_Read(f, out.data(), len));
    // A short read shrinks `out` to what arrived, and a negative result leaves it empty, yet the
    // function still returns true. Callers that need a whole record compare the size themselves.
    out.truncate(std::max(got, 0));
    return true;
}
void deleteFile(const Owner& o, const QString& name) {
    if (const int32_t f = findFile(o, name)) OM_Delete(o.map, f);
}
// Writes `bytes` as the record `name`: under a scratch name first, then in place of the old record. The
// status bits in `statusMask` of the new file object take `statusBits`. False (old record kept) on failure.
bool replaceFile(const Owner& o, const QString& name, const QByteArray& bytes, int32_t statusBits = 0,
                 int32_t statusMask = 0) {
    if (!o.valid()) return false;
    const QString scratch = name + QStringLiteral("~new");
    // Clears a scratch file left behind by an earlier write that did not finish, so that the new
    // one can be created under the same name.
    deleteFile(o, scratch);
    const std::string s = ansi(scratch);
    const int32_t f = o.object ? FO_CreateFile(o.object, 0, s.c_str()) : F_CreateFile(0, s.c_str());
    if (f == 0) return false;
    // An empty record skips the write call and counts 0 bytes as written, which matches n.
    // Creating the file is then all that is needed to store it.
    const int32_t n = static_cast<int32_t>(bytes.size());
    const int32_t written =
        n == 0 ? 0
               : (o.object ? FO_Write(o.object, f, bytes.constData(), n) : F_Write(f, bytes.constData(), n));
    // Fewer bytes than asked for means the scratch file is incomplete. It is removed here, before
    // the record under the real name has been touched.
    if (written != n) {
        OM_Delete(o.map, f);
        return false;
    }
    const int32_t fileObject = o.object ? FO_File(o.object, f) : OM_Object(o.map, f);
    // Done while the file still bears its scratch name, so the record appears under its real name
    // with its status bits already set. A mask of 0 leaves the status as the kernel created it.
    if (statusMask && fileObject) O_Mask(fileObject, statusBits, statusMask);
    deleteFile(o, name);
    if (!fileObject || O_Rename(fileObject, ansi(name).c_str()) == 0) {
        OM_Delete(o.map, f);
        return false;
    }
    return true;
}
int32_t fileStatus(const Owner& o, int32_t id) {
    const int32_t fo = o.object ? FO_File(o.object, id) : OM_Object(o.map, id);
    return fo ? O_GetStatus(fo) : 0;
}

// Entry count of a list: length / size, halves to even.
qsizetype entryCount(qsizetype length, int size) {
    // Rounding decides what a damaged tail means. With 31-byte entries, 40 bytes give 1.29 and so
    // 1 entry, the odd 9 bytes being ignored; 50 bytes give 1.61 and so 2 entries, and readEntries
    // then finds the second one short and reports it.
    return compat::Nearest(static_cast<double>(length) / size);
}

// These four Longs open each analysis record and take 16 bytes, which is the first part of every
// size passed to readSingle by the analysis reads.
void writeHead(Out& o, const AnalysisHead& h) {
    o.l(h.ResultsKind);
    o.l(h.PrintFlag);
    o.l(h.PlotFlag);
    o.l(h.TempAsSetup);
}
AnalysisHead readHead(In& i) {
    AnalysisHead h;
    h.ResultsKind = i.l();
    h.PrintFlag = i.l();
    h.PlotFlag = i.l();
    h.TempAsSetup = i.l();
    return h;
}

// A single record: its stored bytes when whole. The record keeps its defaults otherwise.
bool readSingle(const QString& name, int size, QByteArray& bytes) {
    // Migration comes first so that a record still held under the old scheme is already in the
    // circuit's map when the read looks there. A record longer than `size` is accepted and its
    // extra bytes are ignored; a shorter one is refused.
    MigrateSpiceFile(name, 0);
    return readFile(circuitOwner(), name, bytes) && bytes.size() >= size;
}
void saveSingle(int32_t& status, const QString& name, const Out& o) {
    status = replaceFile(circuitOwner(), name, o.bytes) ? 0 : 1;
}

void writeVector(Out& o, const OutputVector& v) {
    o.l(v.Kind);
    o.l(v.Flags);
    o.l(v.Target);
    o.l(v.RefNet);
}
OutputVector readVector(In& i) {
    OutputVector v;
    v.Kind = i.l();
    v.Flags = i.l();
    v.Target = i.l();
    v.RefNet = i.l();
    return v;
}
// A vector of an output or Fourier list, checked against the design; false: drop it.
bool checkVector(OutputVector& v, const QString& paramName, bool allowParam) {
    // Decides by kind what Target must be: a net for 0, a voltage source for 1, a component with
    // the named instance parameter for 2. Any other kind is refused, as is kind 2 where the list
    // does not allow parameters.
    switch (v.Kind) {
        case 0:
            if (!netExists(v.Target)) return false;
            // A lost reference net does not cost the vector: RefNet falls back to 0 and bit 0 of
            // Flags is cleared, so Flags 5 becomes 4. The entry stays and the caller does not
            // count it as dropped.
            if (v.RefNet != 0 && !netExists(v.RefNet)) {
                v.RefNet = 0;
                v.Flags &= ~1;
            }
            return true;
        case 1:
            return isVoltageSource(v.Target);
        case 2:
            return allowParam && C_Component(v.Target) != 0 && lookups().hasInstanceParam &&
                   lookups().hasInstanceParam(v.Target, paramName.trimmed());
        default:
            return false;
    }
}

// Any kind other than 0 and 1 falls to the last suffix. ReadOutputRequests and SaveOutputRequests
// put the analysis code in front, so analysis 9 with list kind 1 is stored as "TN!SRPRN".
const char* listSuffix(int32_t listKind) {
    return listKind == 0 ? "!SRSVE" : listKind == 1 ? "!SRPRN" : "!SRPLT";
}

}  // namespace

// The numbers start at 1: 1 gives "AC" and 9 gives "TN". The order of the table is part of the
// stored format, because the code becomes part of a record's name. Numbers outside 1 to 9 give an
// empty text.
QString AnalysisCode(int32_t analysis) {
    static const char* const codes[] = {"AC", "DC", "DI", "NO", "OP", "PZ", "SN", "TF", "TN"};
    return analysis >= 1 && analysis <= 9 ? QString::fromLatin1(codes[analysis - 1]) : QString();
}

void SetDesignLookups(DesignLookups l) {
    lookups() = std::move(l);
}

// Moves one record from the database's map, where its name carries the circuit and component
// numbers, into the map of the circuit or component itself. Nothing is reported: on each early
// return the old record stays, and the caller's own read then shows whether a record is there.
void MigrateSpiceFile(const QString& recordName, int32_t component) {
    // Only circuits 1 to 99 own their two-digit code: the flat simulation circuit -100 would read "00" and
    // 105 would read the "05" of circuit 5, taking (and deleting) another circuit's record.
    const int32_t circuit = DB_CurHier();
    if (circuit < 1 || circuit > 99 || component < 0) return;
    const Owner db = databaseOwner();
    // Looked up for every record read: the name is built without a text of its own.
    QByteArray old = compat::toAnsi(recordName);
    // Two zeros in front and the last two characters kept give a code of fixed width: circuit 7
    // makes "007" and so "07", circuit 42 makes "0042" and so "42".
    const std::string code = "00" + std::to_string(circuit);
    old.append(code.data() + code.size() - 2, 2);
    // The component number follows without padding, so "!SEX" of component 123 in circuit 7 was
    // stored as "!SEX07123". Component 0 stands for a circuit record and adds nothing.
    if (component != 0) old.append(std::to_string(component).c_str());
    const int32_t oldId = db.valid() ? OM_FindName(db.map, old.constData()) : 0;
    if (oldId == 0) return;
    const int32_t length = F_GetLength(oldId);
    QByteArray bytes;
    int32_t id = 0;
    // A record that does not read back whole stays where it is.
    if (!readFile(db, compat::fromAnsi(old), bytes, &id) || id != oldId || bytes.size() != length) return;
    const Owner target = component ? componentOwner(component) : circuitOwner();
    // A record already present under the new scheme wins: it is not overwritten, and the old one
    // is left where it is.
    if (!target.valid() || findFile(target, recordName) != 0) return;
    // The option boxes of output lists live in the file object's status.
    const int32_t status = fileStatus(db, id);
    // The mask 254 carries over bits 1 to 7 of the status and leaves bit 0 as the kernel set it
    // for the new file. The comparison below uses the same mask, so a difference in bit 0 does not
    // undo the move.
    if (!replaceFile(target, recordName, bytes, status, 254)) return;
    // The old record goes only when its copy reads back equal; a copy that does not is taken away again.
    QByteArray copy;
    int32_t newId = 0;
    if (!readFile(target, recordName, copy, &newId) || copy != bytes ||
        (fileStatus(target, newId) & 254) != (status & 254)) {
        deleteFile(target, recordName);
        return;
    }
    OM_Delete(db.map, id);
}

// ---- analyses ----

void ReadAnalysisAc(int32_t& status, AcAnalysis& r) {
    // The reads of single records share this pattern: failure is assumed and the record reset to
    // its defaults, so an early return leaves no values of an earlier read. Status turns 0 once
    // the fields are in.
    status = 1;
    r = AcAnalysis{};
    QByteArray b;
    // The size is the sum of the stored fields: 16 for the head, 4 for Variation and three doubles
    // of 8 make 44. A field added to the save must raise this figure as well.
    if (!readSingle(QStringLiteral("!SANAC"), 44, b)) return;
    In i(b);
    r.Head = readHead(i);
    r.Variation = i.l();
    r.Points = i.d();
    r.StartFrequency = i.d();
    r.StopFrequency = i.d();
    status = 0;
}
void SaveAnalysisAc(int32_t& status, const AcAnalysis& r) {
    Out o;
    writeHead(o, r.Head);
    o.l(r.Variation);
    o.d(r.Points);
    o.d(r.StartFrequency);
    o.d(r.StopFrequency);
    saveSingle(status, QStringLiteral("!SANAC"), o);
}

void ReadAnalysisDc(int32_t& status, DcAnalysis& r) {
    status = 1;
    r = DcAnalysis{};
    QByteArray b;
    // The 72 bytes are the head (16), two sources (8) and six doubles (48). The doubles go in
    // pairs, start, stop and step, with source 1 before source 2 in each, and not sweep by sweep.
    if (!readSingle(QStringLiteral("!SANDC"), 72, b)) return;
    In i(b);
    r.Head = readHead(i);
    r.Source1 = i.l();
    r.Source2 = i.l();
    r.Start1 = i.d();
    r.Start2 = i.d();
    r.Stop1 = i.d();
    r.Stop2 = i.d();
    r.Step1 = i.d();
    r.Step2 = i.d();
    // A source that has been deleted or has become another kind of element is set to 0 while the
    // sweep values stay. Status is still 0, so a caller has to look at the sources themselves.
    for (int32_t* s : {&r.Source1, &r.Source2})
        if (!isVoltageSource(*s) && !isCurrentSource(*s)) *s = 0;
    status = 0;
}
void SaveAnalysisDc(int32_t& status, const DcAnalysis& r) {
    Out o;
    writeHead(o, r.Head);
    o.l(r.Source1);
    o.l(r.Source2);
    for (double v : {r.Start1, r.Start2, r.Stop1, r.Stop2, r.Step1, r.Step2}) o.d(v);
    saveSingle(status, QStringLiteral("!SANDC"), o);
}

void ReadAnalysisDisto(int32_t& status, DistoAnalysis& r) {
    status = 1;
    r = DistoAnalysis{};
    QByteArray b;
    // Points is stored as a Long here, while the AC, noise and sensitivity records hold it as a
    // double. That gives 16 + 4 + 4 + 8 + 8 + 4 + 8 = 52 bytes.
    if (!readSingle(QStringLiteral("!SANDI"), 52, b)) return;
    In i(b);
    r.Head = readHead(i);
    r.Variation = i.l();
    r.Points = i.l();
    r.StartFrequency = i.d();
    r.StopFrequency = i.d();
    r.F2OverF1 = i.l();
    r.F2OverF1Ratio = i.d();
    status = 0;
}
void SaveAnalysisDisto(int32_t& status, const DistoAnalysis& r) {
    Out o;
    writeHead(o, r.Head);
    o.l(r.Variation);
    o.l(r.Points);
    o.d(r.StartFrequency);
    o.d(r.StopFrequency);
    o.l(r.F2OverF1);
    o.d(r.F2OverF1Ratio);
    saveSingle(status, QStringLiteral("!SANDI"), o);
}

namespace {
// Kind 0 asks for a voltage source and any other kind for a current source. A component of the
// wrong sort becomes 0, so the stored kind and the source cannot contradict each other after a
// read.
int32_t checkedInputSource(int32_t kind, int32_t source) {
    return (kind == 0 ? isVoltageSource(source) : isCurrentSource(source)) ? source : 0;
}
}  // namespace

void ReadAnalysisNoise(int32_t& status, NoiseAnalysis& r) {
    status = 1;
    r = NoiseAnalysis{};
    QByteArray b;
    if (!readSingle(QStringLiteral("!SANNS"), 64, b)) return;
    In i(b);
    r.Head = readHead(i);
    r.OutputNet = i.l();
    r.RefNet = i.l();
    r.InputSourceKind = i.l();
    r.InputSource = i.l();
    r.Variation = i.l();
    r.Points = i.d();
    r.StartFrequency = i.d();
    r.StopFrequency = i.d();
    r.PointsPerSummary = i.l();
    // Nets that no longer exist become 0 without failing the read, so the frequencies and the
    // other settings survive a change of the circuit.
    if (!netExists(r.OutputNet)) r.OutputNet = 0;
    if (!netExists(r.RefNet)) r.RefNet = 0;
    r.InputSource = checkedInputSource(r.InputSourceKind, r.InputSource);
    status = 0;
}
void SaveAnalysisNoise(int32_t& status, const NoiseAnalysis& r) {
    Out o;
    writeHead(o, r.Head);
    o.l(r.OutputNet);
    o.l(r.RefNet);
    o.l(r.InputSourceKind);
    o.l(r.InputSource);
    o.l(r.Variation);
    o.d(r.Points);
    o.d(r.StartFrequency);
    o.d(r.StopFrequency);
    o.l(r.PointsPerSummary);
    saveSingle(status, QStringLiteral("!SANNS"), o);
}

void ReadAnalysisPz(int32_t& status, PoleZeroAnalysis& r) {
    status = 1;
    r = PoleZeroAnalysis{};
    QByteArray b;
    // After the head (16) and Kind (4), 36 bytes leave 16 for the node numbers, which are four
    // Longs. Each is checked as it is read, and a vanished net becomes 0 in its own place without
    // shifting the others.
    if (!readSingle(QStringLiteral("!SANPZ"), 36, b)) return;
    In i(b);
    r.Head = readHead(i);
    r.Kind = i.l();
    for (int32_t& n : r.Nodes) {
        n = i.l();
        if (!netExists(n)) n = 0;
    }
    status = 0;
}
void SaveAnalysisPz(int32_t& status, const PoleZeroAnalysis& r) {
    Out o;
    writeHead(o, r.Head);
    o.l(r.Kind);
    for (int32_t n : r.Nodes) o.l(n);
    saveSingle(status, QStringLiteral("!SANPZ"), o);
}

namespace {
// With kind 0 the output is a net and both it and its reference are checked. With any other kind
// the output must be a voltage source, and the reference is left as stored because it is not used
// for the check.
void checkOutput(int32_t kind, int32_t& output, int32_t& ref) {
    if (kind == 0) {
        if (!netExists(output)) output = 0;
        if (!netExists(ref)) ref = 0;
    } else if (!isVoltageSource(output)) {
        output = 0;
    }
}
}  // namespace

void ReadAnalysisSens(int32_t& status, SensAnalysis& r) {
    status = 1;
    r = SensAnalysis{};
    QByteArray b;
    if (!readSingle(QStringLiteral("!SANSN"), 60, b)) return;
    In i(b);
    r.Head = readHead(i);
    r.OutputKind = i.l();
    r.Output = i.l();
    r.RefNet = i.l();
    r.AcSensitivity = i.l();
    r.Variation = i.l();
    r.Points = i.d();
    r.StartFrequency = i.d();
    r.StopFrequency = i.d();
    checkOutput(r.OutputKind, r.Output, r.RefNet);
    status = 0;
}
void SaveAnalysisSens(int32_t& status, const SensAnalysis& r) {
    Out o;
    writeHead(o, r.Head);
    o.l(r.OutputKind);
    o.l(r.Output);
    o.l(r.RefNet);
    o.l(r.AcSensitivity);
    o.l(r.Variation);
    o.d(r.Points);
    o.d(r.StartFrequency);
    o.d(r.StopFrequency);
    saveSingle(status, QStringLiteral("!SANSN"), o);
}

void ReadAnalysisTf(int32_t& status, TfAnalysis& r) {
    status = 1;
    r = TfAnalysis{};
    QByteArray b;
    if (!readSingle(QStringLiteral("!SANTF"), 36, b)) return;
    In i(b);
    r.Head = readHead(i);
    r.OutputKind = i.l();
    r.Output = i.l();
    r.RefNet = i.l();
    r.InputSourceKind = i.l();
    r.InputSource = i.l();
    checkOutput(r.OutputKind, r.Output, r.RefNet);
    // Runs after InputSourceKind has been read, since the kind decides which sort of source is
    // accepted.
    r.InputSource = checkedInputSource(r.InputSourceKind, r.InputSource);
    status = 0;
}
void SaveAnalysisTf(int32_t& status, const TfAnalysis& r) {
    Out o;
    writeHead(o, r.Head);
    o.l(r.OutputKind);
    o.l(r.Output);
    o.l(r.RefNet);
    o.l(r.InputSourceKind);
    o.l(r.InputSource);
    saveSingle(status, QStringLiteral("!SANTF"), o);
}

void ReadAnalysisTran(int32_t& status, TranAnalysis& r) {
    status = 1;
    r = TranAnalysis{};
    QByteArray b;
    if (!readSingle(QStringLiteral("!SANTN"), 52, b)) return;
    In i(b);
    r.Head = readHead(i);
    r.Fourier = i.l();
    r.Step = i.d();
    r.FinalTime = i.d();
    r.StartTime = i.d();
    r.MaxStep = i.d();
    status = 0;
}
void SaveAnalysisTran(int32_t& status, const TranAnalysis& r) {
    Out o;
    writeHead(o, r.Head);
    o.l(r.Fourier);
    o.d(r.Step);
    o.d(r.FinalTime);
    o.d(r.StartTime);
    o.d(r.MaxStep);
    saveSingle(status, QStringLiteral("!SANTN"), o);
}

// ---- lists ----

namespace {
// The entries of a list record: count by rounding, a short last entry ends the list and is reported.
template <class F>
bool readEntries(const QByteArray& bytes, qsizetype head, int size, F&& each) {
    // A record shorter than its head gives a count of 0 or less, so the loop does not run and the
    // list counts as whole and empty.
    const qsizetype count = entryCount(bytes.size() - head, size);
    for (qsizetype k = 0; k < count; ++k) {
        const qsizetype at = head + k * size;
        // Stops before a last entry that is not complete, so `each` is not handed a reader that
        // would fill the missing fields with zeros. Entries before it have already been delivered
        // and stay with the caller.
        if (at + size > bytes.size()) return false;
        In in(bytes, at);  // shares the bytes: no copy per entry
        each(in);
    }
    return true;
}
}  // namespace

void ReadAnalysisFourier(int32_t& status, double& fundamental, std::vector<OutputVector>& list) {
    status = 1;
    list.clear();
    fundamental = 0;
    const QString name = QStringLiteral("!SANFR");
    MigrateSpiceFile(name, 0);
    QByteArray b;
    if (!readFile(circuitOwner(), name, b) || b.size() < 8) return;
    In head(b);
    fundamental = head.d();
    bool dropped = false;
    const bool whole = readEntries(b, 8, 16, [&](In& in) {
        OutputVector v = readVector(in);
        // An empty parameter name and `false` rule out instance parameters: a Fourier list takes
        // nets and voltage sources.
        if (checkVector(v, QString(), false))
            list.push_back(v);
        else
            dropped = true;
    });
    // Status 1 does not mean an empty list here. When some entries were dropped, the valid ones
    // are still in `list`, and the status tells the caller that the stored list no longer fits the
    // design.
    status = whole && !dropped && !list.empty() ? 0 : 1;
    // SaveAnalysisFourier writes such a record when it is given a fundamental and no vectors.
    // Without this line, the empty list would make it count as a failed read.
    if (b.size() == 8) status = 0;  // a head-only record: no vectors
}
void SaveAnalysisFourier(int32_t& status, double fundamental, const std::vector<OutputVector>& list) {
    Out o;
    o.d(fundamental);
    for (const OutputVector& v : list) writeVector(o, v);
    saveSingle(status, QStringLiteral("!SANFR"), o);
}

void ReadOutputRequests(int32_t& status, int32_t listKind, int32_t analysis, int32_t& options,
                        std::vector<OutputRequest>& list) {
    status = 1;
    list.clear();
    const QString name = AnalysisCode(analysis) + QString::fromLatin1(listSuffix(listKind));
    MigrateSpiceFile(name, 0);
    const Owner owner = circuitOwner();
    QByteArray b;
    int32_t id = 0;
    if (!readFile(owner, name, b, &id)) return;
    // The options are kept in the status of the file object and not in its bytes, so they are
    // available even if every entry is dropped. With no record the caller's value is left
    // unchanged.
    options = fileStatus(owner, id);
    bool dropped = false;
    // An entry is a vector of 16 bytes and a parameter name of 15. The name is read before the
    // check, because a vector of kind 2 is judged by it.
    const bool whole = readEntries(b, 0, 31, [&](In& in) {
        OutputRequest r;
        r.Vector = readVector(in);
        r.ParamName = in.text(15);
        if (checkVector(r.Vector, r.ParamName, true))
            list.push_back(r);
        else
            dropped = true;
    });
    status = whole && !dropped && !list.empty() ? 0 : 1;
}
void SaveOutputRequests(int32_t& status, int32_t listKind, int32_t analysis, int32_t options,
                        const std::vector<OutputRequest>& list) {
    const QString name = AnalysisCode(analysis) + QString::fromLatin1(listSuffix(listKind));
    const Owner owner = circuitOwner();
    // An empty list is stored by removing its record, and the options go with it, since they live
    // in that record's file status.
    if (list.empty()) {
        deleteFile(owner, name);
        status = 0;
        return;
    }
    Out o;
    for (const OutputRequest& r : list) {
        writeVector(o, r.Vector);
        o.text(r.ParamName, 15);
    }
    status = replaceFile(owner, name, o.bytes, options, 254) ? 0 : 1;
}

void ReadOptions(int32_t& status, const Profiles& tables, std::vector<OptionValue>& list) {
    status = 1;
    list.clear();
    // The list is filled from the profile before the record is looked up, one entry per option
    // with value 0. A caller therefore gets the complete table even when status is 1.
    for (size_t i = 0; i < tables.SimOptions.size(); ++i)
        list.push_back(OptionValue{static_cast<int32_t>(i) + 1, 0, tables.SimOptions[i].Keyword});
    MigrateSpiceFile(QStringLiteral("!SOP"), 0);
    QByteArray b;
    if (!readFile(circuitOwner(), QStringLiteral("!SOP"), b)) return;
    const bool whole = readEntries(b, 0, 27, [&](In& in) {
        const int32_t index = in.l();
        const double value = in.d();
        const QString name = in.text(15);
        // An entry is used when its index lies within the table and the name stored beside it
        // matches the option at that place. If the profile's order has changed, the mismatch is
        // skipped, so a value does not land on another option; status is not affected.
        if (index < 1 || static_cast<size_t>(index) > list.size()) return;
        OptionValue& v = list[static_cast<size_t>(index) - 1];
        if (v.Name.trimmed() == name) v.Value = value;
    });
    status = whole ? 0 : 1;
}
void SaveOptions(int32_t& status, const std::vector<OptionValue>& list) {
    Out o;
    for (const OptionValue& v : list) {
        // Zero stands for "not set" and is left out. ReadOptions starts from 0, so the option
        // comes back the same without being stored.
        if (v.Value == 0) continue;
        o.l(v.Index);
        o.d(v.Value);
        o.text(v.Name, 15);
    }
    // All unset: an empty record, which reads as the defaults.
    status = replaceFile(circuitOwner(), QStringLiteral("!SOP"), o.bytes) ? 0 : 1;
}

void ReadNodesetIc(int32_t& status, int32_t kind, std::vector<NodeVoltage>& list, bool* stored) {
    status = 1;
    list.clear();
    const QString name = kind == 0 ? QStringLiteral("!SIC") : QStringLiteral("!SVG");
    MigrateSpiceFile(name, 0);
    QByteArray b;
    const bool found = readFile(circuitOwner(), name, b);
    // Status 1 covers both a missing record and one with vanished nets or no entries. This flag
    // lets the caller tell the first case from the others.
    if (stored) *stored = found;
    if (!found) return;
    bool dropped = false;
    const bool whole = readEntries(b, 0, 27, [&](In& in) {
        NodeVoltage v;
        v.Net = in.l();
        v.Voltage = in.d();
        v.NetName = in.text(15);
        if (!netExists(v.Net)) {
            dropped = true;
            return;
        }
        // The net number is what identifies the entry. The stored name is replaced by the net's
        // present one, so a renamed net shows its new name, cut to the 15 characters the field can
        // hold.
        v.NetName = netName(v.Net).left(15);
        list.push_back(v);
    });
    status = whole && !dropped && !list.empty() ? 0 : 1;
}
void SaveNodesetIc(int32_t& status, int32_t kind, const std::vector<NodeVoltage>& list) {
    const QString name = kind == 0 ? QStringLiteral("!SIC") : QStringLiteral("!SVG");
    if (list.empty()) {
        deleteFile(circuitOwner(), name);
        status = 0;
        return;
    }
    Out o;
    for (const NodeVoltage& v : list) {
        o.l(v.Net);
        o.d(v.Voltage);
        o.text(v.NetName, 15);
    }
    status = replaceFile(circuitOwner(), name, o.bytes) ? 0 : 1;
}

void ReadTemperatures(int32_t& status, std::vector<double>& list) {
    status = 1;
    list.clear();
    MigrateSpiceFile(QStringLiteral("!STEMPS"), 0);
    QByteArray b;
    if (!readFile(circuitOwner(), QStringLiteral("!STEMPS"), b)) return;
    // Plain doubles with nothing in the design to check, so the read fails only for a missing,
    // empty or broken record.
    const bool whole = readEntries(b, 0, 8, [&](In& in) { list.push_back(in.d()); });
    status = whole && !list.empty() ? 0 : 1;
}
void SaveTemperatures(int32_t& status, const std::vector<double>& list) {
    if (list.empty()) {
        deleteFile(circuitOwner(), QStringLiteral("!STEMPS"));
        status = 0;
        return;
    }
    Out o;
    for (double t : list) o.d(t);
    status = replaceFile(circuitOwner(), QStringLiteral("!STEMPS"), o.bytes) ? 0 : 1;
}

void ReadNodeMarks(int32_t& status, std::vector<ResultMark>& list) {
    status = 1;
    list.clear();
    MigrateSpiceFile(QStringLiteral("!SMARK"), 0);
    QByteArray b;
    if (!readFile(circuitOwner(), QStringLiteral("!SMARK"), b)) return;
    bool dropped = false;
    const bool whole = readEntries(b, 0, 68, [&](In& in) {
        ResultMark m;
        // Bit 128 is switched on for each mark as it is read, whatever was stored; the checks
        // below look at other bits.
        m.Flags = in.l() | 128;
        m.TextX = in.l();
        m.TextY = in.l();
        m.Target = in.l();
        m.SecondNet = in.l();
        m.Value1 = in.d();
        m.Value2 = in.d();
        m.Page = in.l();
        m.Angle = in.l();
        m.TextMode1 = in.l();
        m.TextMode2 = in.l();
        m.FrameX = in.l();
        m.FrameY = in.l();
        m.FrameWidth = in.l();
        m.FrameHeight = in.l();
        // 30 covers the bits 2, 4, 8 and 16, and exactly one of them must be set: 8 needs a
        // voltage source, 2 and 16 a net, 4 two nets. A mark with two of them, such as 6, matches
        // no case and is dropped.
        const int32_t kind = m.Flags & 30;
        bool valid = false;
        if (kind == 8)
            valid = isVoltageSource(m.Target);
        else if (kind == 2 || kind == 16)
            valid = netExists(m.Target);
        else if (kind == 4)
            valid = netExists(m.Target) && netExists(m.SecondNet);
        if (valid)
            list.push_back(m);
        else
            dropped = true;
    });
    status = whole && !dropped && !list.empty() ? 0 : 1;
}
void SaveNodeMarks(int32_t& status, const std::vector<ResultMark>& list) {
    if (list.empty()) {
        deleteFile(circuitOwner(), QStringLiteral("!SMARK"));
        status = 0;
        return;
    }
    Out o;
    for (const ResultMark& m : list) {
        // This order and the one below must follow ReadNodeMarks: five Longs, two doubles and
        // eight Longs make the 68 bytes of an entry.
        for (int32_t v : {m.Flags, m.TextX, m.TextY, m.Target, m.SecondNet}) o.l(v);
        o.d(m.Value1);
        o.d(m.Value2);
        for (int32_t v :
             {m.Page, m.Angle, m.TextMode1, m.TextMode2, m.FrameX, m.FrameY, m.FrameWidth, m.FrameHeight})
            o.l(v);
    }
    status = replaceFile(circuitOwner(), QStringLiteral("!SMARK"), o.bytes) ? 0 : 1;
}

void ReadSubcircuitDesc(int32_t& status, SubcircuitDesc& r) {
    status = 1;
    r = SubcircuitDesc{};
    QByteArray b;
    if (!readSingle(QStringLiteral("!SSDSC"), 44, b)) return;
    In i(b);
    r.Reserved = i.l();
    r.Name = i.text(15);
    r.Description = i.text(25);
    status = 0;
}
void SaveSubcircuitDesc(int32_t& status, const SubcircuitDesc& r) {
    Out o;
    o.l(r.Reserved);
    o.text(r.Name, 15);
    o.text(r.Description, 25);
    saveSingle(status, QStringLiteral("!SSDSC"), o);
}

void ReadSubcircuitNodes(int32_t& status, std::vector<SubcircuitNode>& list) {
    status = 1;
    list.clear();
    MigrateSpiceFile(QStringLiteral("!SSN"), 0);
    QByteArray b;
    if (!readFile(circuitOwner(), QStringLiteral("!SSN"), b)) return;
    bool vanished = false;
    const bool whole = readEntries(b, 0, 47, [&](In& in) {
        SubcircuitNode n;
        n.Net = in.l();
        n.NodeName = in.text(15);
        n.Description = in.text(24);
        // The byte at offset 43 is filler and the node type follows in three bytes: 4 + 15 + 24 +
        // 1 + 3 = 47. SaveSubcircuitNodes writes the same zero byte and cuts the type in the same
        // way.
        in.skip(1);
        n.NodeType = in.l3();
        if (!netExists(n.Net))
            vanished = true;
        else
            n.NodeName = netName(n.Net).left(15);
        // Added even when its net has vanished; the test after the loop then empties the whole
        // list, so such an entry does not reach the caller.
        list.push_back(n);
    });
    // One vanished net spoils the whole node order: nothing is used.
    if (!whole || vanished) {
        list.clear();
        return;
    }
    status = 0;
}
void SaveSubcircuitNodes(int32_t& status, const std::vector<SubcircuitNode>& list) {
    if (list.empty()) {
        deleteFile(circuitOwner(), QStringLiteral("!SSN"));
        status = 0;
        return;
    }
    Out o;
    for (const SubcircuitNode& n : list) {
        o.l(n.Net);
        o.text(n.NodeName, 15);
        o.text(n.Description, 24);
        o.zero(1);
        // Keeps the low 24 bits, which is all that l3() can give back; the first three bytes in
        // memory are the low ones on a little-endian machine.
        const int32_t t = n.NodeType & 0xFFFFFF;
        o.bytes.append(reinterpret_cast<const char*>(&t), 3);
    }
    status = replaceFile(circuitOwner(), QStringLiteral("!SSN"), o.bytes) ? 0 : 1;
}

// ---- element records ----

namespace {
// A row takes 56 bytes: three Longs, a name of 20 bytes from offset 12, four Longs from offset 32
// and the value at offset 48. ReadElementParamValues picks fields out by these offsets, so a
// change here has to be made there and in readRow as well.
void writeRow(Out& o, const ParamValueRow& r) {
    o.l(r.DefIndex);
    o.l(r.Mark);
    o.l(r.Attr8);
    o.text(r.Name, 20);
    o.l(r.Type);
    o.l(r.Attr36);
    o.l(r.VectorIndex);
    o.l(r.InVector);
    o.d(r.Value);
}
ParamValueRow readRow(In& in) {
    ParamValueRow r;
    r.DefIndex = in.l();
    r.Mark = in.l();
    r.Attr8 = in.l();
    r.Name = in.text(20);
    r.Type = in.l();
    r.Attr36 = in.l();
    r.VectorIndex = in.l();
    r.InVector = in.l();
    r.Value = in.d();
    return r;
}
double textToFloat(const QString& text) {
    QString t = text.trimmed();
    // A blank text is turned into "0" before the kernel converts it, so a parameter without a
    // default in the profile starts at 0.
    if (t.isEmpty()) t = QStringLiteral("0");
    return E_GetFloatValue(compat::toAnsi(t).constData());
}
}  // namespace

void ReadElementRecord(int32_t& status, int32_t component, QString& expression) {
    MigrateSpiceFile(QStringLiteral("!SEX"), component);
    status = 1;
    expression.clear();
    QByteArray b;
    if (!readFile(componentOwner(component), QStringLiteral("!SEX"), b)) return;
    In in(b);
    expression = in.text(100);
    // A record shorter than 100 bytes still delivers the text it holds, but status 1 marks it as
    // incomplete.
    status = b.size() >= 100 ? 0 : 1;
}
void SaveElementRecord(int32_t& status, int32_t component, const QString& expression) {
    Out o;
    o.text(expression, 100);
    status = replaceFile(componentOwner(component), QStringLiteral("!SEX"), o.bytes) ? 0 : 1;
}

void ReadElementParams(int32_t& status, int32_t component, const Profiles& tables, int32_t paramCount,
                       int32_t firstParam, std::vector<ParamValueRow>& rows) {
    const int32_t n = std::max(paramCount, 0);
    // The caller gets exactly paramCount rows whether or not a record exists, so row r can be
    // paired with definition firstParam + r.
    rows.assign(static_cast<size_t>(n), ParamValueRow{});
    MigrateSpiceFile(QStringLiteral("!SEP"), component);
    status = 1;
    QByteArray b;
    if (readFile(componentOwner(component), QStringLiteral("!SEP"), b)) {
        readEntries(b, 0, 56, [&](In& in) {
            const ParamValueRow r = readRow(in);
            // DefIndex counts from 1 and says where the row belongs, so the order of the stored
            // entries does not matter. Entries beyond the present parameter count are ignored, and
            // one usable entry is enough for status 0.
            if (r.DefIndex >= 1 && r.DefIndex <= n) {
                rows[static_cast<size_t>(r.DefIndex) - 1] = r;
                status = 0;
            }
        });
    }
    // The row types follow the current profile.
    for (int32_t r = 0; r < n; ++r)
        if (const auto* def = spicemodels::row(tables.ElementParamDefs, firstParam + r);
            def && def->Class < 3)
            rows[static_cast<size_t>(r)].Type = def->Type;
}

namespace {
// A row as default-constructed, without building and destroying a row for each (the name is rarely set).
void clearRow(ParamValueRow& r) {
    r.DefIndex = r.Mark = r.Attr8 = 0;
    // Tested first so that a row without a name, the common case, needs no assignment to the text.
    if (!r.Name.isNull()) r.Name = QString();
    r.Type = r.Attr36 = r.VectorIndex = r.InVector = 0;
    r.Value = 0;
}
}  // namespace

void ReadElementParamValues(int32_t& status, int32_t component, const Profiles& tables, int32_t paramCount,
                            int32_t firstParam, std::vector<ParamValueRow>& rows, std::string& buffer,
                            bool migrate) {
    const int32_t n = std::max(paramCount, 0);
    // Rows reused from one component to the next, cleared in place.
    rows.resize(static_cast<size_t>(n));
    for (ParamValueRow& r : rows) clearRow(r);
    // With `migrate` false, a record still held under the old scheme is not found. A caller can
    // pass false once AnyOlderSchemeRecord has shown that the database has no such record.
    if (migrate) MigrateSpiceFile(QStringLiteral("!SEP"), component);
    status = 1;
    // One kernel read for the whole record; the buffer only grows, its size is not the record's.
    if (buffer.size() < 1024) buffer.resize(1024);
    int32_t got = C_ReadCompFile(component, "!SEP", buffer.data(), static_cast<int32_t>(buffer.size()));
    // A result larger than the buffer is taken as the record's length: the buffer grows to it and
    // the record is read again. A record of 1400 bytes read into 1024 takes two reads, and later
    // ones up to 1400 take one.
    if (got > static_cast<int32_t>(buffer.size())) {
        buffer.resize(static_cast<size_t>(got));
        got = C_ReadCompFile(component, "!SEP", buffer.data(), got);
    }
    if (got >= 0) {
        // The result is limited to the buffer once more, so the loop stays inside the memory even
        // if the second read reports a larger length than the first.
        const size_t size = std::min(static_cast<size_t>(got), buffer.size());
        // As readEntries: the whole entries (the rounded count stops at a short last entry all the same).
        constexpr size_t kSize = 56;
        for (size_t at = 0; at + kSize <= size; at += kSize) {
            const char* p = buffer.data() + at;
            int32_t defIndex = 0;
            std::memcpy(&defIndex, p, 4);
            if (defIndex < 1 || defIndex > n) continue;
            // A later entry for the same row replaces the earlier one whole.
            ParamValueRow& r = rows[static_cast<size_t>(defIndex) - 1];
            clearRow(r);
            r.DefIndex = defIndex;
            // Copied straight from the offsets that writeRow produces. The name at offsets 12 to
            // 31 is passed over, so Name stays empty in these rows, unlike in those of
            // ReadElementParams.
            std::memcpy(&r.Mark, p + 4, 4);
            std::memcpy(&r.Attr8, p + 8, 4);
            std::memcpy(&r.Type, p + 32, 4);
            std::memcpy(&r.Attr36, p + 36, 4);
            std::memcpy(&r.VectorIndex, p + 40, 4);
            std::memcpy(&r.InVector, p + 44, 4);
            std::memcpy(&r.Value, p + 48, 8);
            status = 0;
        }
    }
    for (int32_t r = 0; r < n; ++r)
        if (const auto* def = spicemodels::row(tables.ElementParamDefs, firstParam + r);
            def && def->Class < 3)
            rows[static_cast<size_t>(r)].Type = def->Type;
}

bool AnyOlderSchemeRecord(const QString& recordName) {
    const int32_t map = DB_FileMap();
    if (map == 0) return false;
    // Names of the old scheme begin with the record name and go on with the circuit and component
    // numbers, so comparing the beginning finds a record of any circuit or component.
    const QByteArray prefix = compat::toAnsi(recordName);
    int32_t pos = OM_GetFirst(map);
    while (const int32_t id = OM_SearchMask(map, pos, 0, 0)) {
        const char* name = O_GetName(OM_Object(map, id));
        // A record whose name cannot be read may be one: the caller migrates as before.
        if (!name || std::strncmp(name, prefix.constData(), static_cast<size_t>(prefix.size())) == 0)
            return true;
    }
    return false;
}

void ReadModelParams(int32_t& status, int32_t component, const Profiles& tables, const ModelRecord& model,
                     std::vector<ParamValueRow>& rows) {
    // The rows come from the model before the record is looked up, so they are complete even when
    // the component has stored nothing of its own.
    rows = spicemodels::BuildModelRows(tables, model);
    MigrateSpiceFile(QStringLiteral("!SMP"), component);
    status = 1;
    QByteArray b;
    if (!readFile(componentOwner(component), QStringLiteral("!SMP"), b)) return;
    readEntries(b, 0, 56, [&](In& in) {
        // The stored row is placed by its name and vector index and not by DefIndex, so it does
        // not rely on the row numbers in force when it was saved.
        const ParamValueRow r = readRow(in);
        status = spicemodels::MatchModelValue(rows, tables, r.Name, r.VectorIndex, r.Value, r.Mark) ? 0 : 1;
    });
}

void SaveParams(int32_t& status, int32_t component, int32_t which, std::vector<ParamValueRow>& rows) {
    Out o;
    for (size_t r = 0; r < rows.size(); ++r) {
        // Vector count rows are not stored, but the numbering still counts them: with such a row
        // in second place, the rows around it are saved as 1 and 3. DefIndex is also written back
        // into the caller's rows.
        if (rows[r].Type == spicemodels::kVectorCountRow) continue;
        rows[r].DefIndex = static_cast<int32_t>(r) + 1;
        writeRow(o, rows[r]);
    }
    status = replaceFile(componentOwner(component),
                         which == 0 ? QStringLiteral("!SEP") : QStringLiteral("!SMP"), o.bytes)
                 ? 0
                 : 1;
}

void ReadModelString(int32_t& status, int32_t component, std::vector<MStringEntry>& list) {
    list.clear();
    MigrateSpiceFile(QStringLiteral("!MSTRING"), component);
    status = 1;
    QByteArray b;
    if (!readFile(componentOwner(component), QStringLiteral("!MSTRING"), b) || b.size() < 4) return;
    In head(b);
    const int32_t count = head.l();
    for (int32_t k = 0; k < count; ++k) {
        // Entry k starts after the 4-byte count and k entries of 120 bytes, so the third (k = 2)
        // is at 244. The test below ends the loop at the data's end, however large the stored
        // count is.
        const qsizetype at = 4 + static_cast<qsizetype>(k) * 120;
        if (at + 120 > b.size()) break;
        In in(b.mid(at, 120));
        MStringEntry e;
        e.Name = in.text(20);
        e.Text = in.text(100);
        list.push_back(e);
    }
    status = list.empty() ? 1 : 0;
}
void SaveModelString(int32_t& status, int32_t component, const std::vector<MStringEntry>& list) {
    const Owner owner = componentOwner(component);
    if (list.empty()) {
        deleteFile(owner, QStringLiteral("!MSTRING"));
        status = 0;
        return;
    }
    Out o;
    o.l(static_cast<int32_t>(list.size()));
    for (const MStringEntry& e : list) {
        o.text(e.Name, 20);
        o.text(e.Text, 100);
    }
    status = replaceFile(owner, QStringLiteral("!MSTRING"), o.bytes) ? 0 : 1;
}

namespace {
// Gives the place counted from 1, so that 0 can mean "not found"; callers take 1 off again to
// reach the table. The first match wins.
int32_t findFunction(const Profiles& tables, const QString& code) {
    for (size_t i = 0; i < tables.SourceFunctions.size(); ++i)
        if (tables.SourceFunctions[i].Name.trimmed() == code) return static_cast<int32_t>(i) + 1;
    return 0;
}
}  // namespace

void ReadFunction(int32_t& status, int32_t component, const Profiles& tables, FunctionSetup& setup,
                  std::vector<ParamValueRow>& rows) {
    rows.clear();
    MigrateSpiceFile(QStringLiteral("!SFN"), component);
    status = 1;
    QByteArray b;
    if (!readFile(componentOwner(component), QStringLiteral("!SFN"), b) || b.size() < 18) {
        setup = FunctionSetup{};
        return;
    }
    In head(b);
    const int32_t repeat = head.l();
    const int32_t flag = head.l();
    const QString code = head.text(10);
    const int32_t f = findFunction(tables, code);
    // The code is not in the present profile: rows are empty and status is 1, but `setup` keeps
    // what the caller passed in. A missing or too short record, in contrast, resets it.
    if (f == 0) return;
    const spicemodels::FunctionRec& fn = tables.SourceFunctions[static_cast<size_t>(f) - 1];
    setup = FunctionSetup{code, fn.Description, repeat, fn.Int4, flag, fn.ParamCount, fn.FirstParam};
    // Bounds the memory that a damaged repeat count could ask for. The value in `setup` stays as
    // stored, so the number of rows can differ from ParamCount times Repeat.
    const int32_t reps = std::clamp(repeat, 0, 100000);
    rows.assign(static_cast<size_t>(std::max(fn.ParamCount, 0)) * static_cast<size_t>(reps), ParamValueRow{});
    // The rows hold one full set of parameters after another, and the defaults go in first so that
    // values missing from the record keep them. With 2 parameters and 3 repeats, parameter j = 1
    // fills the rows 1, 3 and 5.
    for (int32_t j = 0; j < fn.ParamCount; ++j) {
        const auto* def = spicemodels::row(tables.FunctionParamDefs, fn.FirstParam + j);
        const double v = def ? textToFloat(def->Text2) : 0;
        for (size_t k = static_cast<size_t>(j); k < rows.size(); k += static_cast<size_t>(fn.ParamCount))
            rows[k].Value = v;
    }
    readEntries(b, 18, 56, [&](In& in) {
        const ParamValueRow r = readRow(in);
        if (r.DefIndex >= 1 && static_cast<size_t>(r.DefIndex) <= rows.size()) {
            rows[static_cast<size_t>(r.DefIndex) - 1] = r;
            status = 0;
        }
    });
}

void SaveFunction(int32_t& status, int32_t component, const FunctionSetup& setup,
                  std::vector<ParamValueRow>& rows) {
    const Owner owner = componentOwner(component);
    if (rows.empty()) {
        deleteFile(owner, QStringLiteral("!SFN"));
        status = 0;
        return;
    }
    // A function with nothing but zeros is not worth a record. Status 2 tells the caller that it
    // was removed for this reason, as against 0 for an empty list of rows.
    if (std::all_of(rows.begin(), rows.end(), [](const ParamValueRow& r) { return r.Value == 0; })) {
        deleteFile(owner, QStringLiteral("!SFN"));
        status = 2;
        return;
    }
    Out o;
    o.l(setup.Repeat);
    o.l(setup.SetupFlag);
    o.text(setup.Code, 10);
    for (size_t r = 0; r < rows.size(); ++r) {
        rows[r].DefIndex = static_cast<int32_t>(r) + 1;
        writeRow(o, rows[r]);
    }
    status = replaceFile(owner, QStringLiteral("!SFN"), o.bytes) ? 0 : 1;
}

void LoadFunctionDefaults(int32_t& status, const Profiles& tables, FunctionSetup& setup,
                          std::vector<ParamValueRow>& rows) {
    status = 1;
    rows.clear();
    const int32_t f = findFunction(tables, setup.Code.trimmed());
    if (f == 0) {
        // An unknown code clears the whole setup, code included, where ReadFunction leaves the
        // caller's setup as it was.
        setup = FunctionSetup{};
        return;
    }
    const spicemodels::FunctionRec& fn = tables.SourceFunctions[static_cast<size_t>(f) - 1];
    // Starts with one repeat and the setup flag at 1, so the rows built below are a single set of
    // ParamCount entries.
    setup = FunctionSetup{setup.Code.trimmed(), fn.Description, 1, fn.Int4, 1, fn.ParamCount, fn.FirstParam};
    for (int32_t j = 0; j < fn.ParamCount; ++j) {
        ParamValueRow r;
        if (const auto* def = spicemodels::row(tables.FunctionParamDefs, fn.FirstParam + j))
            r.Value = textToFloat(def->Text2);
        rows.push_back(r);
    }
    status = 0;
}

void ReadPolySource(int32_t& status, int32_t component, PolyHead& head, std::vector<PolyControl>& controls,
                    std::vector<double>& coefficients) {
    MigrateSpiceFile(QStringLiteral("!SPOLY"), component);
    status = 1;
    controls.clear();
    coefficients.clear();
    // Both counts go to 0 before the lookup so that they agree with the emptied lists; Kind keeps
    // the caller's value when there is no record.
    head.ControlCount = head.CoefficientCount = 0;
    QByteArray b;
    if (!readFile(componentOwner(component), QStringLiteral("!SPOLY"), b) || b.size() < 12) return;
    In in(b);
    head.Kind = in.l();
    head.ControlCount = in.l();
    head.CoefficientCount = in.l();
    status = 0;
    bool changed = false;
    qsizetype at = 12;
    for (int32_t k = 0; k < head.ControlCount; ++k, at += 8) {
        if (at + 8 > b.size()) {
            status = 1;
            break;
        }
        // Braces evaluate their arguments from left to right, which is what puts the first stored
        // Long into First. In the parentheses of an ordinary call the order would not be fixed.
        PolyControl c{in.l(), in.l()};
        // Kind 7 controls are pairs of nets; for the other kinds First must be a voltage source
        // and Second is left as stored. A 0 that was already stored does not count as a change.
        if (head.Kind == 7) {
            for (int32_t* net : {&c.First, &c.Second})
                if (*net != 0 && !netExists(*net)) {
                    *net = 0;
                    changed = true;
                }
        } else if (!isVoltageSource(c.First)) {
            if (c.First != 0) changed = true;
            c.First = 0;
        }
        // A control that lost its reference stays in the list with a 0, so the controls after it
        // keep their positions.
        controls.push_back(c);
    }
    // Coefficients follow the controls directly: with 2 controls they begin at 12 + 16 = 28. They
    // are read only when the controls were complete, as `in` would otherwise not stand at their
    // start. If fewer are present than the head says, the list is just shorter.
    if (status == 0)
        for (int32_t k = 0; k < head.CoefficientCount && at + 8 <= b.size(); ++k, at += 8)
            coefficients.push_back(in.d());
    if (changed) status = 1;
}

void SavePolySource(int32_t& status, int32_t component, PolyHead& head,
                    const std::vector<PolyControl>& controls, const std::vector<double>& coefficients) {
    status = 1;
    // The counts are taken from the lists and written back into the caller's head, so head and
    // data agree in the record whatever the caller had set.
    head.ControlCount = static_cast<int32_t>(controls.size());
    head.CoefficientCount = static_cast<int32_t>(coefficients.size());
    // Without controls nothing is written or deleted: status is 1 and a record stored earlier
    // stays.
    if (controls.empty()) return;
    Out o;
    o.l(head.Kind);
    o.l(head.ControlCount);
    o.l(head.CoefficientCount);
    for (const PolyControl& c : controls) {
        o.l(c.First);
        o.l(c.Second);
    }
    for (double v : coefficients) o.d(v);
    status = replaceFile(componentOwner(component), QStringLiteral("!SPOLY"), o.bytes) ? 0 : 1;
}

void ReadModelFile(int32_t& status, int32_t component, StateFileRecord& record) {
    MigrateSpiceFile(QStringLiteral("!SFILE"), component);
    record.StateFile.clear();
    status = 1;
    QByteArray b;
    if (!readFile(componentOwner(component), QStringLiteral("!SFILE"), b) || b.size() < 64) return;
    In in(b);
    const int32_t reserved = in.l();
    const QString file = in.text(60);
    // Only tried, never read here; a FIFO would block the open and a device is no state file.
    compat::BoundedFileReader f(compat::paths::resolvePathNoCase(file), kMaxStateFileBytes);
    // The file is opened merely to see that it can be. The record's fields are filled in on
    // success alone, so StateFile stays empty when the stored name leads nowhere.
    if (!file.isEmpty() && f.open()) {
        record.Reserved = reserved;
        record.StateFile = file;
        status = 0;
    } else {
        // Tells a record whose state file is unnamed or cannot be opened from a missing or short
        // record, which gives 1.
        status = 2;
    }
}
void SaveModelFile(int32_t& status, int32_t component, const StateFileRecord& record) {
    const Owner owner = componentOwner(component);
    status = 1;
    if (record.StateFile.trimmed().isEmpty()) {
        deleteFile(owner, QStringLiteral("!SFILE"));
        return;
    }
    Out o;
    o.l(record.Reserved);
    o.text(record.StateFile.trimmed(), 60);
    status = replaceFile(owner, QStringLiteral("!SFILE"), o.bytes) ? 0 : 1;
}

void ReadNodeMap(int32_t& status, int32_t component, std::vector<NodeMapEntry>& nodes) {
    // Bridge is left alone on purpose of the result: whatever the caller put there serves as the
    // default for a node whose stored bridge name is blank.
    for (NodeMapEntry& n : nodes) {
        n.PortPrefix.clear();
        n.Inverted = 0;
    }
    MigrateSpiceFile(QStringLiteral("!SNM"), component);
    status = 1;
    QByteArray b;
    if (!readFile(componentOwner(component), QStringLiteral("!SNM"), b)) return;
    // Stored for another node count: the element changed since; its map does not apply.
    if (entryCount(b.size(), 59) != static_cast<qsizetype>(nodes.size())) return;
    // Filled in a copy and handed over at the end, so a record that breaks off does not leave the
    // caller with nodes partly mapped.
    std::vector<NodeMapEntry> read = nodes;
    size_t k = 0;
    const bool whole = readEntries(b, 0, 59, [&](In& in) {
        // k stays inside the list because the entry count was compared with the number of nodes
        // above, and readEntries works out the same count.
        NodeMapEntry& n = read[k++];
        n.PortPrefix = in.text(5);
        in.skip(3);
        n.Inverted = in.l();
        const QString bridge = in.text(47);
        if (!bridge.isEmpty()) n.Bridge = bridge;
    });
    if (!whole) return;
    nodes = read;
    status = 0;
}
void SaveNodeMap(int32_t& status, int32_t component, const std::vector<NodeMapEntry>& nodes) {
    Out o;
    for (const NodeMapEntry& n : nodes) {
        o.text(n.PortPrefix, 5);
        // Three zero bytes bring the Long after them to offset 8; ReadNodeMap skips them. An entry
        // is 5 + 3 + 4 + 47 = 59 bytes.
        o.zero(3);
        o.l(n.Inverted);
        o.text(n.Bridge, 47);
    }
    status = replaceFile(componentOwner(component), QStringLiteral("!SNM"), o.bytes) ? 0 : 1;
}

// The record keeps its first 30 bytes as they always were (both names cut to 15 characters) and holds the
// whole names after them: a bridge model name such as "DAC_BRIDGE#CMOS5" is longer than 15 characters.
constexpr int kBridgeNameBytes = 47;
void ReadInsertedBridges(int32_t& status, InsertedBridges& record) {
    record = InsertedBridges{};
    status = 1;
    QByteArray b;
    if (!readFile(databaseOwner(), QStringLiteral("!SINSERTBRG"), b) || b.size() < 30) return;
    In in(b);
    record.AdcBridge = in.text(15);
    record.DacBridge = in.text(15);
    // The longer form has 30 + 2 * 47 = 124 bytes. The whole names then replace the cut ones just
    // read; a record of the short form keeps its 15-character names.
    if (b.size() >= 30 + 2 * kBridgeNameBytes) {
        record.AdcBridge = in.text(kBridgeNameBytes);
        record.DacBridge = in.text(kBridgeNameBytes);
    }
    status = 0;
}
void SaveInsertedBridges(int32_t& status, const InsertedBridges& record) {
    Out o;
    o.text(record.AdcBridge, 15);
    o.text(record.DacBridge, 15);
    o.text(record.AdcBridge, kBridgeNameBytes);
    o.text(record.DacBridge, kBridgeNameBytes);
    // Stored in the database's map and not in a circuit's, so the record is shared by the whole
    // database and does not depend on the current circuit.
    status = replaceFile(databaseOwner(), QStringLiteral("!SINSERTBRG"), o.bytes) ? 0 : 1;
}

}  // namespace oxl::spicedata
