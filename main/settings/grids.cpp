// Grid, snap, angle, pick and precision tables (section Oxlen2K).
#include "main/settings/kerneltables.h"
#include "main/settings/sections.h"
#include "main/settings/settingsnumbers.h"
#include "main/settings/valuelist.h"
#include "platform/shr/settings.h"

namespace oxl::main {

namespace {

// Moves the grid, snap, angle, pick and precision tables between the settings store and either the
// settings file or the kernel. One key table drives the file side: each row names a key, its
// factory list and the stretch of a store table it fills, so reading, writing and index checking
// walk the same rows. Each stretch begins with the index of the entry in use, followed by the
// entries themselves. Both read paths end in the index check, so an index out of range does not
// stay in the store.
const QString kOxlen2K = QStringLiteral("Oxlen2K");

// Each half is an index followed by 15 entries, which makes the 32 numbers of the key. Index 12
// picks 25400 in the first half and 25000 in the second. The comma that ends the first literal
// must stay, since the two literals are joined into one list.
constexpr const char* kPrecisionFactory =
    "12, 254, 508, 1270, 2540, 5080,6350,10160,12700,15240,19050,20320,25400,50800,127000,254000, "
    "12,100,500,1000,2500,5000,7500,10000,12500,15000,17500,20000,25000,50000,125000,250000";

// One key: which part of which table it fills.
struct GridKey {
    const char* key;
    const char* factory;
    int32_t* (*table)(SettingsStore&);
    // Counted in table elements, not bytes. Offset 7 with count 7 covers elements 7 to 13: the
    // index is in element 7 and its six entries follow.
    int offset, count;
    int32_t factoryIndex;  // the in-use index of the factory list
};

// One instance per table turns a member pointer into a plain function, so tables of different
// lengths fit the same GridKey field.
template <auto Member>
int32_t* TableOf(SettingsStore& s) {
    return (s.*Member).data();
}

const GridKey kGridKeys[12] = {
    {"SchGridTable", "2, 508000,406400,254000,203200,101600,50800", &TableOf<&SettingsStore::SchGridValues>,
     0, 7, 2},
    {"SchGridTableM", "2,500000,400000,250000,200000,100000,50000", &TableOf<&SettingsStore::SchGridValues>,
     7, 7, 2},
    {"SchSnapTable", "2,254000,203200,127000,101600,50800,25400", &TableOf<&SettingsStore::SchSnapValues>, 0,
     7, 2},
    {"SchSnapTableM", "2,250000,200000,125000,100000,50000,25000", &TableOf<&SettingsStore::SchSnapValues>, 7,
     7, 2},
    {"LayGridTable", "2, 508000, 254000,127000,63500,25400,12700", &TableOf<&SettingsStore::LayGridValues>, 0,
     7, 2},
    {"LayGridTableM", "2,254000,200000,130000,100000,65000,50000", &TableOf<&SettingsStore::LayGridValues>, 7,
     7, 2},
    {"LaySnapTable", "2, 254000, 127000,63500,25400,12700,2540", &TableOf<&SettingsStore::LaySnapValues>, 0,
     7, 2},
    {"LaySnapTableM", "2,127000,100000,65000,50000,32500,25000", &TableOf<&SettingsStore::LaySnapValues>, 7,
     7, 2},
    {"AngleSnapTable", "1, 1000, 5000, 10000, 30000, 45000, 90000", &TableOf<&SettingsStore::AngleSnapValues>,
     0, 7, 1},
    {"PickTable", "2, 1, 2, 4, 8", &TableOf<&SettingsStore::PickValues>, 0, 5, 2},
    {"SchPrecision", kPrecisionFactory, &TableOf<&SettingsStore::SchPrecisionValues>, 0, 32, 12},
    {"LayPrecision", kPrecisionFactory, &TableOf<&SettingsStore::LayPrecisionValues>, 0, 32, 12},
};

// The in-use indexes of a key's part: one for a grid, snap, angle or pick list; two (inch and metric halves)
// for a precision list.
template <typename F>
void ForEachIndex(SettingsStore& s, F&& f) {
    for (const GridKey& k : kGridKeys) {
        int32_t* t = k.table(s) + k.offset;
        if (k.count == 32) {
            f(t[0], 15, k.factoryIndex);
            f(t[16], 15, k.factoryIndex);
        } else {
            // The index takes one of the places, so a count of 7 leaves entries 1 to 6 and the
            // pick list's 5 leaves 1 to 4.
            f(t[0], k.count - 1, k.factoryIndex);
        }
    }
}

}  // namespace

void CheckGridIndexes(SettingsStore& s) {
    ForEachIndex(s, [](int32_t& index, int entries, int32_t factory) {
        // Entries count from 1 because element 0 is the index itself. A zeroed table thus gets the
        // factory index while its entries stay 0.
        if (index < 1 || index > entries) index = factory;
    });
}

void ReadGridTableSettings(SettingsStore& s, const SettingsService& svc) {
    for (const GridKey& k : kGridKeys) {
        const ValueList items = ParseValueList(
            svc.ReadSetting(kOxlen2K, QString::fromLatin1(k.key), QString::fromLatin1(k.factory)));
        int32_t* t = k.table(s) + k.offset;
        // List items count from 1, table elements from 0. A list shorter than the part leaves the
        // remaining elements as they were; items beyond the part are ignored, so a long first half
        // cannot run into the second.
        for (int i = 1; i <= k.count && i <= items.count(); ++i) detail::SetLong(t[i - 1], items.value(i));
    }
    CheckGridIndexes(s);
}

void ReadGridTables(SettingsStore& s, const SettingsService& svc, KernelMode mode) {
    if (mode == KernelMode::Kernel) {
        GetGridTables(s);
        // Corrects the store's copy; the kernel's table is not written here.
        CheckGridIndexes(s);
        return;
    }
    ReadGridTableSettings(s, svc);
}

void WriteGridTableSettings(const SettingsStore& s, SettingsService& svc) {
    auto& store = const_cast<SettingsStore&>(s);  // the key table addresses tables through a mutable store
    for (const GridKey& k : kGridKeys) {
        const int32_t* t = k.table(store) + k.offset;
        QStringList numbers;
        for (int i = 0; i < k.count; ++i) numbers << detail::StrNum(t[i]);
        svc.WriteSetting(kOxlen2K, QString::fromLatin1(k.key), numbers.join(u','));
    }
}

void WriteGridTables(SettingsStore& s, SettingsService& svc, KernelMode mode) {
    if (mode == KernelMode::Kernel) {
        PutGridTables(s);
        return;
    }
    WriteGridTableSettings(s, svc);
}

}  // namespace oxl::main
