/*
 * Takes a snapshot of the project library's names in three name-to-id maps and answers the name
 * lookups from it. Build fills the maps and the use data, and must run again after the library or
 * the circuits change. Before the first Build, or with no database open, each name lookup gives 0.
 * Names are compared byte for byte in the 8-bit code, so case counts.
 */
#include "browser/data/project_index.h"

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "shared/helpers/usage.h"

namespace oxl::browser {
namespace {

// Every object of a map whose status bits select it, in map order; the walk ends when the kernel answers
// 0 or does not move on.
template <class F>
void walkMap(int32_t map, int32_t a, int32_t b, F visit) {
    int32_t pos = OM_GetFirst(map);
    const int32_t limit = OM_GetCount(map) + 1;
    // The count plus one bounds the walk, so positions that run in a circle cannot keep it going
    // forever.
    for (int32_t step = 0; step < limit; ++step) {
        const int32_t before = pos;
        const int32_t id = OM_SearchMask(map, pos, a, b);
        if (id == 0 || pos == before) break;
        visit(id);
    }
}

QByteArray nameOf(int32_t map, int32_t id) {
    const char* n = O_GetName(OM_Object(map, id));
    return n ? QByteArray(n) : QByteArray();
}

}  // namespace

void ProjectIndex::Build() {
    *this = ProjectIndex{};
    // Set before the database check, so built() is true even when no database is open and the maps
    // stay empty.
    built_ = true;
    if (!DB_DataBase()) return;

    const int32_t parts = DB_DeviceMap();
    walkMap(parts, 0, 0, [&](int32_t id) {
        if (id > 0) parts_.try_emplace(nameOf(parts, id), id);
    });
    const int32_t symbols = DB_SymbMap();
    walkMap(symbols, 1, 3, [&](int32_t id) {
        if (id <= 0) return;
        const QByteArray n = nameOf(symbols, id);
        symbols_.try_emplace(n, id);
        // Keeps the name of each id, also of a later duplicate that try_emplace left out of
        // symbols_, because symbolUsed starts from an id.
        symbolNames_.emplace(id, n);
    });
    walkMap(symbols, 2, 2, [&](int32_t id) {
        if (id > 0) packages_.try_emplace(nameOf(symbols, id), id);
    });

    use_ = shared::CollectLibraryUse();
}

int32_t ProjectIndex::partId(const QString& name) const {
    if (parts_.empty()) return 0;  // no name to make
    auto it = parts_.find(compat::toAnsi(name));
    return it == parts_.end() ? 0 : it->second;
}

int32_t ProjectIndex::symbolId(const QString& name) const {
    if (symbols_.empty()) return 0;  // no name to make
    auto it = symbols_.find(compat::toAnsi(name));
    return it == symbols_.end() ? 0 : it->second;
}

int32_t ProjectIndex::packageId(const QString& name) const {
    if (packages_.empty()) return 0;  // no name to make
    auto it = packages_.find(compat::toAnsi(name));
    return it == packages_.end() ? 0 : it->second;
}

bool ProjectIndex::symbolUsed(int32_t id) const {
    auto it = symbolNames_.find(id);
    return use_.symbolUsed(1, id, it == symbolNames_.end() ? QByteArray() : it->second);
}

int32_t ProjectIndex::status(int kind, const QString& name) const {
    int32_t id = 0;
    bool used = false;
    switch (kind) {
        case 0:
            id = partId(name);
            used = id > 0 && partUsed(id);
            break;
        case 1:
            id = symbolId(name);
            used = id > 0 && symbolUsed(id);
            break;
        case 2:
            id = packageId(name);
            used = id > 0 && packageUsed(id);
            break;
        default:
            return 0;
    }
    // 6 is 2 plus 4, in the library and used; an unknown name gives 0 and is not tested for use.
    return id > 0 ? (used ? 6 : 2) : 0;
}

}  // namespace oxl::browser
