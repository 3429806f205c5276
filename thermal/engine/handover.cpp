// Board hand-over to the thermal engine.
#include "thermal/engine/handover.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QtEndian>
#include <cstring>
#include <vector>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/paths.h"
#include "platform/forms/form.h"
#include "platform/forms/registry.h"
#include "platform/shr/settings.h"
#include "shared/helpers/files.h"
#include "shared/services/info_box.h"
#include "shared/services/splash.h"
#include "thermal/engine/messages.h"

namespace oxl::thermal {

namespace {

// Gives layout components their own thermal records and then has the engine load the board.
// LoadBoardIntoEngine first checks that there is a board, then runs CollectThermalRecords, which
// must come before the engine's load so that the engine finds the records. Each new record is
// filled from an older design-level object if that lists the component, otherwise from the part's
// own record. Stored numbers are decoded byte by byte as little-endian, so neither alignment nor
// the machine's byte order matters. Problems with single components are gathered as names and
// shown in one box, while an unreadable component ends the collecting.
double leDouble(const uint8_t* at) {
    const uint64_t bits = qFromLittleEndian<uint64_t>(at);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// One record of the older design-level objects (44 bytes for kind A, 72 for B and C).
struct OlderRecord {
    // Compared with the layout component's id to find the record that belongs to it.
    int32_t componentId = 0;
    thm::ComponentThermalParams params;
};

// The caller must supply the full record. The common part is the id at 0, the package code at 4,
// four doubles from 8 to 39 and the duty at 40, which makes 44 bytes. The extended form adds three
// doubles from 44 to 67 and three single-byte flags at 68 to 70, within 72 bytes.
OlderRecord decodeOlder(const uint8_t* b, bool extended) {
    OlderRecord r;
    r.componentId = qFromLittleEndian<int32_t>(b);
    thm::ComponentThermalParams& p = r.params;
    p.packageCode = qFromLittleEndian<int32_t>(b + 4);
    p.minPower = leDouble(b + 8);
    p.maxPower = leDouble(b + 16);
    p.rjc = leDouble(b + 24);
    p.rca = leDouble(b + 32);
    // The file holds 32 bits but the parameter is 16 bits wide, so a value outside -32768 to 32767
    // would not survive.
    p.duty = int16_t(qFromLittleEndian<int32_t>(b + 40));
    if (extended) {
        p.fanSpeed = leDouble(b + 44);
        p.rHeatSink = leDouble(b + 52);
        p.rInterface = leDouble(b + 60);
        p.fan = b[68];
        p.heatSink = b[69];
        p.interface = b[70];
    } else {
        // Kind A has no fan or heat sink data, so these fields are set to zero.
        p.fanSpeed = p.rHeatSink = p.rInterface = 0;
        p.fan = p.heatSink = p.interface = 0;
    }
    return r;
}

struct OlderData {
    QString name;
    std::vector<OlderRecord> records;
    // Set when the header, the record count or a record can't be read in full; records is then
    // empty.
    bool truncated = false;
};

// The last of "THERMO_A", "THERMO_B", "THERMO_C" found decides the kind; nothing when none exists.
std::optional<OlderData> readOlderData() {
    const int32_t map = DB_FileMap();
    const char* names[] = {"THERMO_A", "THERMO_B", "THERMO_C"};
    int32_t file = 0;
    int kind = -1;
    for (int k = 0; k < 3; ++k) {
        const int32_t id = OM_FindName(map, names[k]);
        if (id > 0) file = id, kind = k;
    }
    if (kind < 0) return std::nullopt;
    OlderData d;
    d.name = QString::fromLatin1(names[kind]);
    // Header and record sizes change at different kinds: C alone has the longer header, A alone
    // the shorter record.
    const int headerSize = kind == 2 ? 92 : 88;
    const int recordSize = kind == 0 ? 44 : 72;
    std::vector<uint8_t> header(static_cast<size_t>(headerSize) + 0);
    F_Seek(file, 0, 0);
    if (F_Read(file, header.data(), headerSize) != headerSize) {
        d.truncated = true;
        return d;
    }
    const int32_t n = qFromLittleEndian<int32_t>(header.data());
    // The count comes from the file, so it is checked against the file's length before anything is
    // read by it. The product is taken in 64 bits because a large count times 72 would overflow
    // 32. For kind B a file of 304 bytes has room for (304 - 88) / 72 = 3 records; a count of 4 is
    // refused, a smaller one accepted.
    if (n < 0 || int64_t(n) * recordSize > int64_t(F_GetLength(file)) - headerSize) {
        d.truncated = true;
        return d;
    }
    std::vector<uint8_t> rec(static_cast<size_t>(recordSize) + 0);
    // There is no seek here: the records are read straight on from the end of the header.
    for (int32_t i = 0; i < n; ++i) {
        if (F_Read(file, rec.data(), recordSize) != recordSize) {
            d.truncated = true;
            // Records already decoded are dropped, so a damaged object is never used in part.
            d.records.clear();
            return d;
        }
        d.records.push_back(decodeOlder(rec.data(), kind != 0));
    }
    return d;
}

// Each lookup runs only if the one before gave something, so a part without a device, file map or
// record ends as nullopt. A short read counts as no record too.
std::optional<PartThermalRecord> readPartRecord(int32_t partId) {
    const int32_t handle = D_Device(partId);
    const int32_t map = handle ? O_GetFileMap(handle) : 0;
    const int32_t file = map ? OM_FindName(map, "$PART_THERMO") : 0;
    if (file <= 0) return std::nullopt;
    uint8_t bytes[40] = {};
    FO_Seek(handle, file, 0, 0);
    if (FO_Read(handle, file, bytes, 40) != 40) return std::nullopt;
    return DecodePartThermalRecord(bytes);
}

bool hasComponentRecord(int32_t handle) {
    const int32_t map = O_GetFileMap(handle);
    return map && OM_FindName(map, "$PART_THERMO_LC") > 0;
}

QImage splashPicture() {
    const QString folder =
        compat::paths::join(QCoreApplication::applicationDirPath(), QStringLiteral("pictures"));
    const QString file = compat::paths::findNoCase(folder, QStringLiteral("frmSplash-O2KTHERM.png"));
    return file.isEmpty() ? QImage() : QImage(compat::paths::join(folder, file));
}

}  // namespace

// Bytes 5 to 7 are skipped: the package code is a single byte and the doubles start at 8.
std::optional<PartThermalRecord> DecodePartThermalRecord(std::span<const uint8_t> b) {
    if (b.size() < 40) return std::nullopt;
    PartThermalRecord r;
    r.flags = qFromLittleEndian<int32_t>(&b[0]);
    r.packageCode = b[4];
    r.minPower = leDouble(&b[8]);
    r.maxPower = leDouble(&b[16]);
    r.rjc = leDouble(&b[24]);
    r.rca = leDouble(&b[32]);
    return r;
}

void AppendName(QStringList& names, const QString& name) {
    if (names.isEmpty()) names.append(QString());
    names.append(name);
}

// Overwrites whatever comp held. A part record knows nothing of duty, fan, heat sink or interface,
// so these start at zero, and componentId stays 0, unlike in a record taken from older data.
void InitComponentThermalRecord(const PartThermalRecord& part, thm::ComponentRecordLC& comp) {
    comp = thm::ComponentRecordLC{};
    comp.version = 3;
    comp.componentId = 0;
    thm::ComponentThermalParams& p = comp.params;
    p.packageCode = part.packageCode;
    p.minPower = part.minPower;
    p.maxPower = part.maxPower;
    p.rjc = part.rjc;
    p.rca = part.rca;
    p.duty = 0;
    p.fanSpeed = p.rHeatSink = p.rInterface = 0;
    p.fan = p.heatSink = p.interface = 0;
}

// Walks the parts and, for each part with a thermal record, the layout components that use it. A
// component that already has its record is left alone, so a repeated call adds only what is
// lacking and keeps existing values.
void CollectThermalRecords(shared::ModuleContext& ctx, ThermalModuleState& st, int32_t& status,
                           QStringList& names) {
    status = 0;
    std::optional<OlderData> older = readOlderData();
    if (older && older->truncated) {
        // A damaged older object is the user's data: it stays in the design, unread, and is reported.
        AppendName(names, older->name + QStringLiteral(" (truncated, not used)"));
        older.reset();
    }
    const int32_t parts = DB_DeviceMap();
    // The search moves this position on, so it must be set once before the loop and not inside it.
    int32_t partPos = OM_GetFirst(parts);
    for (int32_t part = OM_SearchMask(parts, partPos, 0, 0); part > 0;
         part = OM_SearchMask(parts, partPos, 0, 0)) {
        const std::optional<PartThermalRecord> partRec = readPartRecord(part);
        if (!partRec) continue;
        int32_t pos = OM_GetFirst(DB_LayCompMap());
        for (int32_t comp = L_SearchDevice(pos, part); comp > 0; comp = L_SearchDevice(pos, part)) {
            const int32_t handle = L_Component(comp);
            // The older data is consulted only after this test, so it can't give a record to a
            // component whose part lacks bit 0.
            if (!handle || hasComponentRecord(handle) || !(partRec->flags & 1)) continue;
            thm::ComponentRecordLC rec;
            const OlderRecord* match = nullptr;
            if (older)
                for (const OlderRecord& r : older->records)
                    if (r.componentId == comp) {
                        // The first record with this id is taken; later duplicates are ignored.
                        match = &r;
                        break;
                    }
            if (match) {
                rec.version = 3;
                rec.componentId = comp;
                rec.params = match->params;
            } else {
                InitComponentThermalRecord(*partRec, rec);
            }
            const auto bytes = thm::EncodeComponentRecord(rec);
            const int32_t file = FO_CreateFile(handle, 0, "$PART_THERMO_LC");
            // Only a file that was created and written to its full size moves on to the next
            // component; anything else falls through to the clean-up and the report below.
            if (file > 0 &&
                FO_Write(handle, file, bytes.data(), thm::kComponentRecordSize) == thm::kComponentRecordSize)
                continue;
            // A short record would pass for a complete one at the next start: it goes.
            if (file > 0) OM_Delete(O_GetFileMap(handle), file);
            KLayoutCompRecord lc{};
            // If the component's name can be read, the failure costs just this one component and
            // the walk goes on. If not, the collecting stops with status 1, and records written so
            // far stay.
            if (L_ReadComponent(comp, lc)) {
                AppendName(names, compat::fromAnsi(lc.name ? lc.name : "").trimmed());
                continue;
            }
            ShowThermalError(ctx, st, 2, QString());
            status = 1;
            return;
        }
    }
    status = 0;
}

bool LoadBoardIntoEngine(shared::ModuleContext& ctx, ThermalModuleState& st) {
    shared::frmSplash& splash = ctx.forms().load<shared::frmSplash>(ctx, splashPicture());
    splash.ShowAsSplash(true);
    // Paints at once, because the work below doesn't return to the event loop that would otherwise
    // draw the window.
    splash.repaint();
    // Looks the form up again instead of using the reference, so it does nothing if the splash is
    // already gone. Each way out below calls it, and the error paths do so before showing their
    // message.
    auto closeSplash = [&] {
        if (shared::frmSplash* s = ctx.forms().find<shared::frmSplash>()) ctx.forms().unload(*s);
    };
    KRect frame{};
    if (T_FrameTraceLines(-1, 63, frame) == 0) {
        closeSplash();
        ShowThermalError(ctx, st, 10005, QString());
        return false;
    }
    shared::GetIniFileName(ctx);
    QStringList names;
    int32_t status = 0;
    CollectThermalRecords(ctx, st, status, names);
    QString joined;
    // Starts at 1 because entry 0 is the empty placeholder from AppendName. The entries "", "R1",
    // "U7" become two lines, R1 and U7; an empty list gives no text and so no box.
    for (int i = 1; i < names.size(); ++i) joined += names[i] + QStringLiteral("\r\n");
    if (!joined.trimmed().isEmpty()) shared::ShowInfoText(ctx, joined);
    // Kept in a variable because the string_view passed to the engine points into these bytes and
    // must not outlive them.
    const QByteArray ini = QFile::encodeName(ctx.settings().GetFileName());
    bool result = false;
    if (thm::THM_A_Oxlen_LoadDataBase(std::string_view(ini.constData(), size_t(ini.size()))) == 0) {
        st.EngineErrorCode = thm::THM_A_ErrorCode();
        st.EngineErrorFunc = thm::THM_A_ErrorFunc();
        closeSplash();
        ShowThermalError(ctx, st, st.EngineErrorCode + 10000, QString());
        return false;
    }
    // Comes after the successful load, since the parameters belong to the board the engine now
    // holds.
    thm::THM_A_LoadParameters();
    result = true;
    closeSplash();
    return result;
}

}  // namespace oxl::thermal
