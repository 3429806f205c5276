#include "shared/helpers/spice_records.h"

#include <QByteArray>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"

namespace oxl::shared {
namespace {

constexpr int32_t ChunkBytes = 4096;
constexpr int32_t MaxFileBytes = 16 * 1024 * 1024;  // the kernel's limit of a named file

// Record names of the kinds 1 to 24 (kinds 10 and 15 depend on the sub-kind).
constexpr const char* RecordNames[25] = {
    nullptr,  "!SSN",  "!SSDSC", "!STEMPS",  "!SANTF", "!SANTN", "!SANAC", "!SANDC", "!SANDI",
    "!SANFR", nullptr, "!SMARK", "!SNM",     "!SANNS", "!SANPZ", nullptr,  "!SEX",   "!SFILE",
    "!SFN",   "!SMP",  "!SEP",   "!MSTRING", "!SPOLY", "!SOP",   "!SANSN"};

QByteArray ansi(const QString& text) {
    return compat::toAnsi(text);
}

// Reads the whole of a file through a reader of (buffer, count) that advances the position.
template <typename Reader>
bool readAll(Reader read, int32_t length, QByteArray& out) {
    out.clear();
    if (length < 0 || length > MaxFileBytes) return false;
    out.reserve(length);
    char buffer[ChunkBytes];
    while (out.size() < length) {
        const int32_t n = read(buffer, ChunkBytes);
        if (n <= 0 || n > ChunkBytes) break;
        out.append(buffer, n);
    }
    return out.size() == length;
}

}  // namespace

QString SpiceRecordName(int32_t kind, int32_t index, const QString& analysisText) {
    if (kind < 1 || kind > 24) return QString();
    if (kind == 10) {
        if (index == 0) return QStringLiteral("!SIC");
        if (index == 1) return QStringLiteral("!SVG");
        return QString();
    }
    if (kind == 15) {
        static constexpr const char* lists[] = {"!SRSVE", "!SRPRN", "!SRPLT"};
        if (index < 0 || index > 2) return QString();
        return analysisText + QLatin1String(lists[index]);  // the writers put the analysis code first
    }
    return QLatin1String(RecordNames[kind]);
}

bool IsComponentSpiceRecord(int32_t kind) {
    return kind == 12 || (kind >= 16 && kind <= 22);
}

QString OldCircuitCode(int32_t circuit) {
    return (QStringLiteral("00") + QString::number(circuit)).right(2);
}

QString OldSpiceRecordName(const QString& record, int32_t circuit) {
    // Only circuits 1 to 99 own their two-digit code; another number (the flat simulation circuit -100, or
    // 105 beside 5) would read or delete another circuit's record.
    if (circuit < 1 || circuit > 99 || record.isEmpty()) return QString();
    return record + OldCircuitCode(circuit);
}

QString OldSpiceRecordName(const QString& record, int32_t circuit, int32_t component) {
    const QString base = OldSpiceRecordName(record, circuit);
    if (base.isEmpty() || component < 1) return QString();
    return base + QString::number(component);
}

QStringList ComponentSpiceRecords() {
    return {QStringLiteral("!SEX"),   QStringLiteral("!SFN"),    QStringLiteral("!SEP"),
            QStringLiteral("!SMP"),   QStringLiteral("!SNM"),    QStringLiteral("!SPOLY"),
            QStringLiteral("!SFILE"), QStringLiteral("!MSTRING")};
}

MigrateResult MigrateSpiceFile(int32_t kind, int32_t index, const QString& analysisText) {
    const QString record = SpiceRecordName(kind, index, analysisText);
    if (record.isEmpty()) return MigrateResult::Nothing;
    const bool forComponent = IsComponentSpiceRecord(kind);
    const int32_t circuit = DB_CurHier();
    const QString oldName =
        forComponent ? OldSpiceRecordName(record, circuit, index) : OldSpiceRecordName(record, circuit);
    if (oldName.isEmpty()) return MigrateResult::Refused;

    const int32_t oldId = OM_FindName(DB_FileMap(), ansi(oldName).constData());
    if (oldId == 0) return MigrateResult::Nothing;  // already moved, or never written

    const int32_t owner = forComponent ? C_Component(index) : OM_Object(DB_HierarchyMap(), circuit);
    if (owner == 0) return MigrateResult::Failed;
    const int32_t newId = FO_CreateFile(owner, 0, ansi(record).constData());
    if (newId == 0) return MigrateResult::Failed;  // the next read tries again

    if (!CopyFileData(oldId, owner, newId)) {
        OM_Delete(O_GetFileMap(owner), newId);  // no half copy beside the old record
        return MigrateResult::Failed;
    }
    // The file's status word carries the option boxes of the output lists.
    const int32_t oldObject = OM_Object(DB_FileMap(), oldId);
    const int32_t newObject = FO_File(owner, newId);
    if (oldObject != 0 && newObject != 0) O_Mask(newObject, O_GetStatus(oldObject), -1);
    OM_Delete(DB_FileMap(), oldId);
    return MigrateResult::Moved;
}

bool CopyFileData(int32_t sourceFile, int32_t owner, int32_t targetFile) {
    const int32_t length = F_GetLength(sourceFile);
    if (length < 0 || length > MaxFileBytes) return false;
    F_Seek(sourceFile, 0, 0);
    QByteArray source;
    const bool complete = readAll(
        [&](char* buffer, int32_t count) { return F_Read(sourceFile, buffer, count); }, length, source);
    if (!complete) return false;

    if (FO_Seek(owner, targetFile, 0, 0) != 0) return false;
    for (int32_t at = 0; at < source.size(); at += ChunkBytes) {
        const int32_t n = std::min<int32_t>(ChunkBytes, static_cast<int32_t>(source.size()) - at);
        if (FO_Write(owner, targetFile, source.constData() + at, n) != n) return false;
    }
    // The copy counts only when it reads back as the source.
    if (FO_GetLength(owner, targetFile) != length) return false;
    if (FO_Seek(owner, targetFile, 0, 0) != 0) return false;
    QByteArray copy;
    const bool readBack = readAll(
        [&](char* buffer, int32_t count) { return FO_Read(owner, targetFile, buffer, count); }, length, copy);
    FO_Seek(owner, targetFile, 0, 0);  // the caller reads the record from the start
    return readBack && copy == source;
}

void DeleteSpiceStringFiles(int32_t component, int32_t circuit) {
    for (const QString& record : ComponentSpiceRecords()) {
        const QString oldName = OldSpiceRecordName(record, circuit, component);
        if (oldName.isEmpty()) break;  // an ambiguous code deletes nothing of the older layout
        const int32_t id = OM_FindName(DB_FileMap(), ansi(oldName).constData());
        if (id != 0) OM_Delete(DB_FileMap(), id);
    }
    DeleteCompSpiceStrings(component, circuit);
}

void DeleteCompSpiceStrings(int32_t component, int32_t /*circuit*/) {
    const int32_t object = C_Component(component);
    if (object == 0) return;
    const int32_t map = O_GetFileMap(object);
    if (map == 0) return;
    for (const QString& record : ComponentSpiceRecords()) {
        const int32_t id = OM_FindName(map, ansi(record).constData());
        if (id != 0) OM_Delete(map, id);
    }
}

}  // namespace oxl::shared
