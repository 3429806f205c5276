/*
 * Brings a design database's stored thermal and electromagnetic data, and its part assignments, to
 * a newer layout. UpgradeOlderDatabase runs four steps in order: thermal records for parts, net
 * records, node records, then parts for components that have none. The first three return the
 * names they could not update, which are shown in the info box; the last reports nothing. The two
 * electromagnetic steps take files out of the database's file map and store their content in files
 * owned by the net objects, deleting a source only once its content is across. Much of the work
 * depends on the kernel's current circuit, which forEachCircuit switches and then restores.
 */
#include "main/project/upgrade.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <vector>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/paths.h"
#include "platform/forms/registry.h"
#include "shared/module_context.h"
#include "shared/services/info_box.h"

#include "main/host/suite_modules.h"

namespace oxl::main {
namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Sizes in bytes of the records as stored: 52 for a net record, 184 for a node head and 40 for
// each item that may follow that head.
constexpr int kNetRecord = 52, kNodeHead = 184, kNodeItem = 40;

QByteArray ansi(const QString& s) {
    return compat::toAnsi(s);
}
// A null pointer becomes an empty string, so record names can be passed straight in.
QString text(const char* s) {
    return compat::fromAnsi(s ? s : "");
}

// Every circuit with an id of 1 or more made current in turn; the circuit current before is current again.
template <typename F>
void forEachCircuit(F&& visit) {
    const int32_t start = DB_CurHier();
    // The ids are gathered before any circuit is made current, so the walk over the hierarchy map
    // is finished by the time visit changes the database.
    std::vector<int32_t> ids;
    int32_t pos = OM_GetFirst(DB_HierarchyMap());
    while (const int32_t h = OM_SearchMask(DB_HierarchyMap(), pos, 0, 0))
        if (h > 0) ids.push_back(h);
    for (int32_t h : ids)
        if (DB_SetCurHier(h) != 0) visit(h);
    // With no current circuit at the start there is nothing to go back to, and the last one
    // visited stays current.
    if (start != 0) DB_SetCurHier(start);
}

// Replaces the named file of the object by the bytes; false (and no file left) when it falls short.
bool replaceObjectFile(int32_t object, const QByteArray& name, const QByteArray& bytes) {
    const int32_t map = O_GetFileMap(object);
    if (map == 0) return false;
    // The old file goes before the new one is written, so a failed write leaves the object with
    // neither.
    if (const int32_t old = OM_FindName(map, name.constData())) OM_Delete(map, old);
    const int32_t file = FO_CreateFile(object, 0, name.constData());
    if (file == 0) return false;
    if (FO_Write(object, file, bytes.constData(), int32_t(bytes.size())) != bytes.size()) {
        OM_Delete(map, file);
        return false;
    }
    return true;
}

// Does no bounds check: the caller must hold at least offset + 4 bytes. The tightest use is offset
// 180 in a node head, which ends exactly at 184.
int32_t longAt(const QByteArray& b, int offset) {
    return qFromLittleEndian<int32_t>(b.constData() + offset);
}

// Builds head, a space, nine pairs of a space and byte 0x80, then tail. With head "None" the tail
// therefore starts at byte 23 (4 + 1 + 18).
QByteArray partDescription(const QByteArray& head, const QByteArray& tail) {
    QByteArray d = head + ' ';
    for (int i = 0; i < 9; ++i) d += QByteArray(" \x80", 2);
    return d + tail;
}

}  // namespace

ThermalLibrarySearch EngineThermalSearch() {
#ifdef OXL_HAVE_THERMAL_ENGINE
    // The engine comes with the module libraries, loaded by the first search.
    return [](const QString& path, const QString& partName, ThermalDevice& device) {
        using SearchFn = int (*)(const char*, const char*, unsigned char*, double*);
        // A missing entry point gives a null pointer, which is answered below with 0, the same as
        // a part that was not found.
        const auto search = reinterpret_cast<SearchFn>(suiteModuleEntry("oxlenThermalDeviceSearch"));
        unsigned char package = 0;
        double values[4] = {};
        if (!search ||
            search(QFile::encodeName(path).constData(), ansi(partName).constData(), &package, values) != 1)
            return 0;
        device = {package, values[0], values[1], values[2], values[3]};
        return 1;
    };
#else
    // An empty search is a valid result; WriteThermalRecordFromLibrary tests for it and leaves its
    // status at 1.
    return {};
#endif
}

// Lays out the 40-byte record by hand, little-endian whatever the host: the integer 3 at 0, the
// package code in byte 4, zeros in 5 to 7, and the four doubles at 8, 16, 24 and 32.
QByteArray ThermalRecordBytes(const ThermalDevice& d) {
    QByteArray b(40, '\0');
    qToLittleEndian<int32_t>(3, b.data());
    b[4] = char(d.PackageCode);
    const double values[] = {d.MinPower, d.MaxPower, d.Rjc, d.Rca};
    for (int i = 0; i < 4; ++i) qToLittleEndian<double>(values[i], b.data() + 8 + 8 * i);
    return b;
}

bool WritePartThermo(int32_t partId, const QByteArray& bytes) {
    return replaceObjectFile(D_Device(partId), QByteArrayLiteral("$PART_THERMO"), bytes);
}

// Pads to two digits by keeping the right end of "00" plus the id: 7 gives "007" and then "07", 12
// gives "0012" and then "12". The electromagnetic file names are built from this code, so changing
// its form would stop the stored files from being found.
QString CircuitCode(int32_t circuitId) {
    return (QStringLiteral("00") + QString::number(circuitId)).right(2);
}

void WriteThermalRecordFromLibrary(int32_t& status, int32_t partId, const QString& name,
                                   const QString& libDir, const ThermalLibrarySearch& thermal) {
    // Status is 1 until a record has really been written; only then does it become 0.
    status = 1;
    if (!thermal) return;
    const QString folder = compat::paths::resolvePathNoCase(libDir);
    QStringList files = compat::paths::listFiles(folder, QStringLiteral("*.TAL"));
    // The first library that knows the part wins, so sorting without regard to case makes the
    // choice independent of the order in which the folder is listed.
    std::sort(files.begin(), files.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& file : files) {
        ThermalDevice device;
        const QString path = compat::paths::join(folder, compat::paths::fileName(file));
        if (thermal(path, name, device) != 1) continue;
        if (WritePartThermo(partId, ThermalRecordBytes(device))) status = 0;
        // The search ends at the first hit even if the write failed; later libraries are not tried
        // and status stays 1.
        return;
    }
}

QStringList UpgradePartThermalData(const LibrarySearch& search, const ThermalLibrarySearch& thermal) {
    QStringList failures;
    // Ids are collected up front because the loop below loads temporary parts into the same device
    // map.
    std::vector<int32_t> parts;
    int32_t pos = OM_GetFirst(DB_DeviceMap());
    while (const int32_t id = OM_SearchMask(DB_DeviceMap(), pos, 0, 0))
        if (id > 0) parts.push_back(id);
    int32_t temp = -1;
    for (int32_t id : parts) {
        KDeviceRecord rec;
        if (D_ReadDevice(id, rec) == 0) continue;
        const QString name = text(rec.name).trimmed();
        temp = -1;
        int32_t status = 1, index = 0;
        QString path;
        LoadLibraryPartAsTemp(status, name, temp, search, path, index);
        bool done = false;
        // First choice: copy the record held by the library part that was just loaded as a
        // temporary device.
        if (status == 0) {
            const int32_t object = D_Device(temp);
            const int32_t map = O_GetFileMap(object);
            const int32_t file = map ? OM_FindName(map, "$PART_THERMO") : 0;
            QByteArray bytes(40, '\0');
            if (file != 0 && FO_Seek(object, file, 0, 0) == 0 &&
                FO_Read(object, file, bytes.data(), 40) == 40) {
                // A full 40-byte record was read, so the thermal libraries are not consulted. If
                // storing it fails the part is listed here, and skipping the fallback keeps it
                // from being listed twice.
                done = true;
                if (!WritePartThermo(id, bytes)) failures << name;
            }
        }
        if (!done) {
            WriteThermalRecordFromLibrary(status, id, name, search.LibDir, thermal);
            if (status != 0) failures << name;
        }
    }
    if (D_Device(temp) != 0) OM_Delete(DB_DeviceMap(), temp);
    return failures;
}

QStringList MoveNetEMRecords() {
    QStringList failures;
    forEachCircuit([&](int32_t h) {
        const QString code = CircuitCode(h);
        for (int n = 1; n <= 8; ++n) {
            // Source files are numbered from 1 within a circuit: for circuit 3 the first is
            // "#EMANP031". The first missing number ends the search.
            const QByteArray name = ansi(QStringLiteral("#EMANP") + code + QString::number(n));
            const int32_t file = OM_FindName(DB_FileMap(), name.constData());
            if (file == 0) break;
            F_Seek(file, 0, 0);
            bool allMoved = true;
            for (;;) {
                QByteArray rec(kNetRecord, '\0');
                const int32_t got = F_Read(file, rec.data(), kNetRecord);
                if (got < kNetRecord) break;  // the end, or bytes too few for a record
                const int32_t netId = longAt(rec, 16);
                const int32_t net = N_Net(netId);
                if (net == 0) continue;  // the net is gone: nothing to keep
                // The record starts with the net name in 15 bytes, ended early by a zero byte if
                // shorter; the net id follows at offset 16.
                QByteArray stored = rec.left(15);
                if (const qsizetype nul = stored.indexOf('\0'); nul >= 0) stored.truncate(nul);
                const QString recordName = compat::fromAnsi(stored).trimmed();
                KNetRecord netRec;
                // The id alone is not enough, since it may now belong to another net. The name in
                // the record must match too, or the record counts as failed.
                const bool sameNet =
                    N_ReadNet(netId, netRec) != 0 && text(netRec.name).trimmed() == recordName;
                // The target lives in the net's own file map and ends in the net id instead of the
                // file number: net 45 in circuit 3 gets "#EMANP0345". The whole 52-byte record is
                // stored unchanged.
                const QByteArray target = ansi(QStringLiteral("#EMANP") + code + QString::number(netId));
                if (!sameNet || !replaceObjectFile(net, target, rec)) {
                    failures << recordName;
                    allMoved = false;
                }
            }
            // One failed record keeps the whole source file, including records already copied.
            // Records of vanished nets do not count as failures.
            if (allMoved) OM_Delete(DB_FileMap(), file);
        }
    });
    return failures;
}

QStringList MoveNodeEMRecords() {
    QStringList failures;
    forEachCircuit([&](int32_t h) {
        const QString code = CircuitCode(h);
        int32_t pos = OM_GetFirst(DB_NetMap());
        while (const int32_t netId = OM_SearchMask(DB_NetMap(), pos, 0, 0)) {
            if (netId < 1) continue;
            const QByteArray name = ansi(QStringLiteral("!EMANDP") + code + QString::number(netId));
            const int32_t file = OM_FindName(DB_FileMap(), name.constData());
            if (file == 0) continue;
            const int32_t net = N_Net(netId);
            const int32_t map = O_GetFileMap(net);
            // Stays true if the net has no file map or the target cannot be created, so the source
            // is then kept and the net reported.
            bool failed = true;
            int32_t target = 0;
            if (map != 0) {
                // A target left by an earlier run is removed, so the copy starts from an empty
                // file.
                if (const int32_t old = OM_FindName(map, name.constData())) OM_Delete(map, old);
                target = FO_CreateFile(net, 0, name.constData());
            }
            if (target != 0) {
                failed = false;
                F_Seek(file, 0, 0);
                // Copies one block and returns 1 when it is across, 0 at the end of the source and
                // -1 on a short read or write. Inside a run of items even 0 is a failure, because
                // the head promised more.
                const auto copy = [&](int bytes) {
                    QByteArray b(bytes, '\0');
                    const int32_t got = F_Read(file, b.data(), bytes);
                    if (got == 0) return 0;  // the end
                    if (got < bytes || FO_Write(net, target, b.constData(), bytes) != bytes) return -1;
                    return 1;
                };
                for (;;) {
                    QByteArray head(kNodeHead, '\0');
                    const int32_t got = F_Read(file, head.data(), kNodeHead);
                    if (got == 0) break;
                    // A head cut short is damaged data, not the end: the database file stays.
                    if (got < kNodeHead || FO_Write(net, target, head.constData(), kNodeHead) != kNodeHead) {
                        failed = true;
                        break;
                    }
                    // Items follow a head only when its integer at 0 is 1, the one at 64 is 4 and
                    // the count at 180 is positive. With a count of 3 the next head starts 184 + 3
                    // * 40 = 304 bytes further on. Misjudging this would read items as heads from
                    // there on.
                    const int32_t count = longAt(head, 180);
                    if (longAt(head, 0) == 1 && longAt(head, 64) == 4 && count > 0) {
                        for (int32_t i = 0; i < count && !failed; ++i)
                            if (copy(kNodeItem) != 1) failed = true;
                    }
                    if (failed) break;
                }
                // A partial copy is dropped, so the net never keeps half a file beside the intact
                // source.
                if (failed) OM_Delete(map, target);
            }
            KNetRecord netRec;
            const QString netName =
                N_ReadNet(netId, netRec) ? text(netRec.name).trimmed() : QString::number(netId);
            if (failed)
                failures << netName;
            else
                OM_Delete(DB_FileMap(), file);
        }
    });
    return failures;
}

void UpgradeComponentParts() {
    // The part of the name: the existing one, or a new one made with the description.
    const auto partFor = [](const QByteArray& name, const QByteArray& description, const QByteArray& group,
                            int32_t maskBits) {
        // Looking up by name first lets components with the same package or symbol share one part,
        // also across circuits and repeated runs.
        if (const int32_t existing = OM_FindName(DB_DeviceMap(), name.constData()); existing > 0)
            return existing;
        const int32_t id = D_CreateDevice(0, "", "U", description.constData());
        if (id <= 0) return 0;
        if (!group.isEmpty()) D_AddGroup(id, "1", group.constData());
        KDeviceRecord rec;
        if (D_ReadDevice(id, rec) != 0) O_Mask(D_Device(id), rec.status, maskBits);
        // The part is created with an empty name and gets its real one last; the lookup above
        // finds it by this name next time.
        O_Rename(D_Device(id), name.constData());
        return id;
    };
    forEachCircuit([&](int32_t) {
        int32_t pos = OM_GetFirst(DB_LayCompMap());
        while (const int32_t id = OM_SearchMask(DB_LayCompMap(), pos, 0, 0)) {
            KLayoutCompRecord comp;
            KSymbolRecord pkg;
            // Components that already have a part are left alone, as are those whose package
            // cannot be read.
            if (L_ReadComponent(id, comp) == 0 || comp.partId != 0 || S_ReadSymbol(comp.packageId, pkg) == 0)
                continue;
            const QByteArray pkgName(pkg.name ? pkg.name : "");
            // A package named DIP14 gives part "PKG_DIP14", with no group and mask bits 1. A
            // result of 0 means no part could be made, and the component stays without one.
            if (const int32_t part = partFor("PKG_" + pkgName, partDescription(pkgName, {}), {}, 1))
                L_ChangeCompDevice(id, part);
        }
        pos = OM_GetFirst(DB_SchCompMap());
        while (const int32_t id = OM_SearchMask(DB_SchCompMap(), pos, 0, 0)) {
            KComponentRecord comp;
            KSymbolRecord sym;
            if (C_ReadComponent(id, comp) == 0 || comp.partId != 0 || S_ReadSymbol(comp.symbolId, sym) == 0)
                continue;
            const QByteArray symName(sym.name ? sym.name : "");
            // Symbols with this name, in any letter case, get no part.
            if (symName.toUpper() == "$&@HOOK") continue;
            if (const int32_t part = partFor("SMB_" + symName, partDescription("None", symName), symName, 0))
                C_ChangeCompDevice(id, part);
        }
    });
}

void ShowInfoBoxText(shared::ModuleContext& ctx, const QString& text, const QString& mode) {
    // Mode "UP" puts the new text below what the box already shows; any other mode replaces it.
    // Without a box or buffer the earlier text counts as empty.
    if (mode == u"UP") {
        auto* box = ctx.forms().find<shared::InfoBox>();
        const QString before = box && box->F_TxtBuffer ? box->F_TxtBuffer->toPlainText() : QString();
        shared::ShowInfoText(ctx, before + kCrLf + text);
    } else {
        shared::ShowInfoText(ctx, text);
    }
}

void UpgradeOlderDatabase(shared::ModuleContext& ctx, const LibrarySearch& search,
                          const ThermalLibrarySearch& thermal) {
    const auto report = [&](const QStringList& names, const char* english, const char* number,
                            const char* mode) {
        if (names.isEmpty()) return;
        QString list;
        for (const QString& n : names) list += n + kCrLf;
        // Names that are all blank would give a message with an empty list, so nothing is shown.
        if (list.trimmed().isEmpty()) return;
        ShowInfoBoxText(ctx, shared::Msg(ctx, english, number) + kCrLf + list, QString::fromLatin1(mode));
    };
    // The thermal report has an empty mode and so replaces the box's text, while the two after it
    // append. It must stay first, or it would wipe out their messages.
    report(UpgradePartThermalData(search, thermal),
           "Thermal Info for the following parts could not be updated", "10317", "");
    report(MoveNetEMRecords(), "Electromagnetic Info for the following Nets could not be updated", "10318",
           "UP");
    report(MoveNodeEMRecords(), "Electromagnetic Info for nodes in the following Nets could not be updated",
           "10319", "UP");
    // Runs last, so the parts it creates do not go through the thermal step above.
    UpgradeComponentParts();
}

}  // namespace oxl::main
