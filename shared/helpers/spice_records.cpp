/*
 * Deletes a component's SPICE records from two places, the database file map and the component's
 * own file map. One shared record list drives both passes, so a name added there is deleted in
 * both. The first map needs circuit and component built into the name, while the second is
 * searched by the bare record name.
 */
#include "shared/helpers/spice_records.h"

#include <QByteArray>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"

namespace oxl::shared {
namespace {

QByteArray ansi(const QString& text) {
    return compat::toAnsi(text);
}

}  // namespace

QString OldCircuitCode(int32_t circuit) {
    // Circuit 7 gives "007" and then "07"; 12 gives "0012" and then "12".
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
    // The component number is unpadded, but the circuit code before it always has two digits, so
    // the two cannot run together.
    return base + QString::number(component);
}

QStringList ComponentSpiceRecords() {
    return {QStringLiteral("!SEX"),   QStringLiteral("!SFN"),    QStringLiteral("!SEP"),
            QStringLiteral("!SMP"),   QStringLiteral("!SNM"),    QStringLiteral("!SPOLY"),
            QStringLiteral("!SFILE"), QStringLiteral("!MSTRING")};
}

void DeleteSpiceStringFiles(int32_t component, int32_t circuit) {
    for (const QString& record : ComponentSpiceRecords()) {
        // Circuit and component stay fixed through the loop, so one empty name means all would be
        // empty.
        const QString oldName = OldSpiceRecordName(record, circuit, component);
        if (oldName.isEmpty()) break;  // an ambiguous code deletes nothing of the older layout
        const int32_t id = OM_FindName(DB_FileMap(), ansi(oldName).constData());
        if (id != 0) OM_Delete(DB_FileMap(), id);
    }
    // Runs even when the loop above stopped early.
    DeleteCompSpiceStrings(component, circuit);
}

void DeleteCompSpiceStrings(int32_t component, int32_t /*circuit*/) {
    const int32_t object = C_Component(component);
    if (object == 0) return;
    const int32_t map = O_GetFileMap(object);
    if (map == 0) return;
    for (const QString& record : ComponentSpiceRecords()) {
        // An id of 0 means the component lacks this record, and the loop goes on.
        const int32_t id = OM_FindName(map, ansi(record).constData());
        if (id != 0) OM_Delete(map, id);
    }
}

}  // namespace oxl::shared
