/*
 * Keeps the descent through the hierarchies in a named file of the design and mirrors it in
 * m.HierStack. Push and pop reread the file, then write the wanted tail of the list as a new file;
 * the name, path and report functions use the list as the last ReadHierStack left it. Entry 0 is
 * made from the module's current hierarchy, not read, and entry 1 is the newest record.
 */
#include "shared/family/hier_stack.h"

#include <QByteArray>
#include <cstring>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "shared/family/design_context.h"

namespace oxl::shared {

namespace {
const char* const kFileName = "HIERSTCK";
const char* const kTempName = "HIERSTCK.NEW";

// Bytes 0 to 3 hold the id in the machine's byte order, 4 to 18 the name. The blank fill covers a
// name that converts to fewer than 15 bytes, and the cut keeps a longer one inside the record.
QByteArray record(const HierStackEntry& e) {
    QByteArray r(kHierRecordSize, ' ');
    std::memcpy(r.data(), &e.CompId, 4);
    const QByteArray name = compat::toAnsi(StackName(e.HierName));
    std::memcpy(r.data() + 4, name.constData(), size_t(std::min<qsizetype>(name.size(), kHierNameSize)));
    return r;
}

// Writes the entries [from, end) into a new file and puts it in the place of the old one.
bool rewrite(const FamilyModule& m, size_t from) {
    const int32_t map = DB_FileMap();
    // A temporary file left by an interrupted run would otherwise share its name with the new one.
    if (int32_t stale = OM_FindName(map, kTempName)) OM_Delete(map, stale);
    const int32_t file = F_CreateFile(0, kTempName);
    if (file == 0) return false;
    for (size_t i = from; i < m.HierStack.size(); ++i) {
        const QByteArray r = record(m.HierStack[i]);
        if (F_Write(file, r.constData(), kHierRecordSize) != kHierRecordSize) {
            OM_Delete(map, file);
            return false;
        }
    }
    if (int32_t old = OM_FindName(map, kFileName)) OM_Delete(map, old);
    O_Rename(OM_Object(map, file), kFileName);
    return OM_FindName(map, kFileName) == file;
}
}  // namespace

QString StackName(const QString& name) {
    return name.left(kHierNameSize).leftJustified(kHierNameSize, u' ');
}

void ReadHierStack(FamilyModule& m) {
    m.HierStack.assign(1, HierStackEntry{0, StackName(m.CurHierName)});
    const int32_t id = OM_FindName(DB_FileMap(), kFileName);
    if (id == 0) return;
    F_Seek(id, 0, 0);
    // Rounds to whole records: 30 bytes give n = 2, and the short second read then ends the loop
    // with one entry.
    const int n = int(std::lround(double(F_GetLength(id)) / kHierRecordSize));
    for (int i = 0; i < n; ++i) {
        char buf[kHierRecordSize];
        if (F_Read(id, buf, kHierRecordSize) != kHierRecordSize) break;
        HierStackEntry e;
        std::memcpy(&e.CompId, buf, 4);
        e.HierName = StackName(compat::fromAnsi(QByteArray(buf + 4, kHierNameSize)));
        m.HierStack.push_back(e);
    }
}

void PushHierStack(FamilyModule& m, int32_t& status, int32_t compId) {
    status = 1;
    ReadHierStack(m);
    // Entry 0 becomes the newest record: descending from A through component 7 writes {7, A} ahead
    // of the older ones.
    m.HierStack[0].CompId = compId;
    if (!rewrite(m, 0)) return;
    status = 0;
}

void PopHierStack(FamilyModule& m, int32_t& status) {
    status = 1;
    m.PoppedHierEntry = HierStackEntry{0, QString(kHierNameSize, u' ')};
    ReadHierStack(m);
    // Starts at 2 to leave out both the current hierarchy and the newest record. With nothing to
    // pop, an empty file is written and the popped entry stays blank, still with status 0.
    if (!rewrite(m, 2)) return;
    if (m.HierStack.size() >= 2) m.PoppedHierEntry = m.HierStack[1];
    status = 0;
}

int32_t FindStackHierarchy(const HierStackEntry& entry) {
    const int32_t map = DB_HierarchyMap();
    const QByteArray name = compat::toAnsi(entry.HierName.trimmed());
    if (name.isEmpty()) return 0;
    if (int32_t exact = OM_FindNameMask(map, name.constData(), 0, 0); exact > 0) return exact;
    // The stack keeps 15 characters of a longer name.
    QList<int32_t> candidates;
    int32_t pos = OM_GetFirst(map);
    while (int32_t id = OM_SearchMask(map, pos, 0, 0)) {
        if (id <= 0) continue;
        const QByteArray full(O_GetName(OM_Object(map, id)) ? O_GetName(OM_Object(map, id)) : "");
        if (full.size() > kHierNameSize && full.left(kHierNameSize).trimmed() == name) candidates.append(id);
    }
    if (candidates.size() == 1) return candidates.front();
    if (candidates.isEmpty()) return 0;
    const int32_t current = DB_CurHier();
    QList<int32_t> holding;
    for (int32_t h : candidates) {
        // Component ids are looked up in the current hierarchy, so each candidate is made current
        // in turn and the caller's is put back after the loop.
        DB_SetCurHier(h);
        if (C_Component(entry.CompId) != 0) holding.append(h);
    }
    DB_SetCurHier(current);
    return holding.size() == 1 ? holding.front() : -1;
}

void ShowHierStack(FamilyModule& m, QString& text,
                   const std::function<QString(const char*, const char*)>& msg) {
    const QString crlf = QStringLiteral("\r\n");
    text = msg("*** Hierarchy Stack: ***", "99123") + crlf + crlf;
    const int32_t saved = m.CurHierId;
    const size_t n = m.HierStack.size() - 1;
    bool first = true;
    for (size_t i = n; i >= 1; --i) {
        const HierStackEntry& e = m.HierStack[i];
        text += first ? msg("From hierarchy: ", "99709") : msg("   through: ", "991339");
        first = false;
        const int32_t h = FindStackHierarchy(e);
        if (h > 0) {
            DB_SetCurHier(h);
            text += e.HierName.trimmed() + u':' + KernelText(O_GetName(C_Component(e.CompId))) + crlf;
        }
    }
    if (n >= 1) text += msg("To ", "991320");
    text += msg("Current hierarchy: ", "991375") + m.HierStack[0].HierName + crlf;
    m.CurHierId = saved;
    DB_SetCurHier(saved);
}

QString StackTopName(const FamilyModule& m) {
    return m.HierStack.empty() ? m.CurHierName : m.HierStack.back().HierName;
}

QString HierarchyPathPrefix(const FamilyModule& m, int flag) {
    QString out;
    // Stops before entry 0. With id 7 in entry 1 and 12 in entry 2 the result is "12:7:", or
    // ":12:7:" with a flag.
    for (size_t i = m.HierStack.size(); i-- > 1;) out += QString::number(m.HierStack[i].CompId) + u':';
    if (!out.isEmpty() && flag != 0) out.prepend(u':');
    return out;
}

}  // namespace oxl::shared
