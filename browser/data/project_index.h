#pragma once
// The open design's library and its use, gathered in one walk of every circuit per search: which parts,
// symbols and packages the project library holds (by exact name, the first positive id in map order) and
// which of them a component uses. The status bits of a found object come from here instead of one walk
// of all circuits per object.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "o2kbrwsr_export.h"
#include "shared/helpers/usage.h"

namespace oxl::browser {

class O2KBRWSR_EXPORT ProjectIndex {
public:
    // Reads the project library's names and walks the circuits once; the circuit current when it starts is
    // current again at the end.
    void Build();
    bool built() const { return built_; }

    // The project library's object of that name (0: none), as the name lookups find it.
    int32_t partId(const QString& name) const;
    int32_t symbolId(const QString& name) const;   // schematic symbols
    int32_t packageId(const QString& name) const;  // packages (layout symbols)
    // A component uses it: parts by layout or schematic components, symbols by schematic components or a
    // circuit of their name, packages by layout components.
    bool partUsed(int32_t id) const { return use_.partUsed(id); }
    bool symbolUsed(int32_t id) const;
    bool packageUsed(int32_t id) const { return use_.packages.count(id) != 0; }

    // 0, 2 (in the project library) or 6 (also used) for a part (kind 0), symbol (1) or package (2);
    // padstacks (3) have none: the project keeps its padstacks inside the packages.
    int32_t status(int kind, const QString& name) const;

private:
    struct Hash {
        size_t operator()(const QByteArray& b) const { return qHash(b); }
    };
    std::unordered_map<QByteArray, int32_t, Hash> parts_, symbols_, packages_;
    std::unordered_map<int32_t, QByteArray> symbolNames_;
    shared::LibraryUse use_;
    bool built_ = false;
};

}  // namespace oxl::browser
