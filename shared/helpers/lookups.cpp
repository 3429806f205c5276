#include "shared/helpers/lookups.h"

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/shr/settings.h"
#include "shared/module_context.h"

namespace oxl::shared {
namespace {

void findDirect(int32_t& status, int32_t& id, int32_t map, const QString& name) {
    id = OM_FindName(map, compat::toAnsi(name).constData());
    status = id != 0 ? 0 : 1;
}

// Walks a map by name from its first position, passing over temporary and special objects (negative ids),
// until a positive id or the end. The walk is bounded by the map's size and ends when the kernel does not
// move on, so a damaged map cannot hold the caller.
template <typename Search>
void walkByName(int32_t& status, int32_t& id, int32_t (*mapOf)(), Search search) {
    status = 1;
    id = 0;
    int32_t pos = OM_GetFirst(mapOf());
    const int32_t limit = OM_GetCount(mapOf()) + 1;
    for (int32_t step = 0; step < limit; ++step) {
        const int32_t before = pos;
        const int32_t result = search(mapOf(), pos);  // the map is fetched anew for every call
        id = result;
        if (result > 0) {
            status = 0;
            return;
        }
        if (result == 0 || pos == before) break;
    }
    if (status != 0) id = 0;
}

}  // namespace

void FindComponentByName(int32_t& status, int32_t view, int32_t& id, const QString& name) {
    findDirect(status, id, view == 1 ? DB_LayCompMap() : DB_SchCompMap(), name);
}

void FindDeviceByName(int32_t& status, int32_t& id, const QString& name) {
    const QByteArray bytes = compat::toAnsi(name);
    walkByName(status, id, &DB_DeviceMap,
               [&](int32_t map, int32_t& pos) { return OM_SearchName(map, pos, bytes.constData()); });
}

void FindSymbolByName(int32_t& status, int32_t kind, int32_t& id, const QString& name) {
    int32_t a = 0, b = 0;
    if (kind == 0) {
        a = 1;
        b = 3;
    } else if (kind == 1) {
        a = 2;
        b = 2;
    }
    const QByteArray bytes = compat::toAnsi(name);
    walkByName(status, id, &DB_SymbMap, [&](int32_t map, int32_t& pos) {
        return OM_SearchNameMask(map, pos, bytes.constData(), a, b);
    });
}

void FindBusByName(int32_t& status, int32_t& id, const QString& name) {
    findDirect(status, id, DB_BusMap(), name);
}

void FindNetByName(int32_t& status, int32_t& id, const QString& name) {
    findDirect(status, id, DB_NetMap(), name);
}

void LoadLibraryLists(ModuleContext& ctx) {
    LibraryLists& lists = ctx.libraryLists;
    lists = LibraryLists{};
    struct Section {
        const char* name;
        QStringList& list;
        int& count;
    };
    const Section sections[] = {{"DEVLIBS", lists.DevLibList, lists.DevLibCount},
                                {"SCHLIBS", lists.SchLibList, lists.SchLibCount},
                                {"LAYLIBS", lists.LayLibList, lists.LayLibCount}};
    shr::SettingsService& service = ctx.settings();
    for (const Section& s : sections) {
        const QString section = QString::fromLatin1(s.name);
        for (int i = 1; i <= MaxLibraryListKeys; ++i) {
            const QString value = service.ReadSetting(section, QString::number(i), QString());
            if (value.isEmpty()) break;
            s.list.append(value);
            ++s.count;
        }
    }
}

}  // namespace oxl::shared
