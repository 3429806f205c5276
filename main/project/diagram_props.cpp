#include "main/project/diagram_props.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

#include "main/settings/project_settings.h"
#include "oxlkrn/component_reads.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"

namespace oxl::main {
namespace {

int32_t readTable(int n) {
    int32_t v = 0;
    if (const uint8_t* t = E_SysTable(n)) E_MemCopy(&v, t, 4);
    return v;
}
void writeTable(int n, int32_t v) {
    if (uint8_t* t = E_SysTable(n)) E_MemCopy(t, &v, 4);
}

// The new width of a quantity, or false when it would not fit 32 bits.
bool newWidth(const DiagramChange& c, int q, int32_t old, int32_t& out) {
    if (c.Mode == 0) {
        out = c.Value[size_t(q)];
        return true;
    }
    const double v = std::nearbyint(double(old) * c.Factor[size_t(q)]);
    if (!std::isfinite(v) || v > std::numeric_limits<int32_t>::max() ||
        v < std::numeric_limits<int32_t>::min())
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

// Symbols met once each, in the order first met: a walk meets the same few symbols once per component,
// so ids of a plain range are marked in a flat table; others go to a set.
class SymbolsSeen {
public:
    void add(int32_t id, std::vector<int32_t>& order) {
        if (id < 1 || id > kFlatIds) {
            if (others_.insert(id).second) order.push_back(id);
            return;
        }
        if (std::size_t(id) >= flat_.size()) flat_.resize(std::max(std::size_t(id) + 1, flat_.size() * 2), 0);
        if (flat_[std::size_t(id)]) return;
        flat_[std::size_t(id)] = 1;
        order.push_back(id);
    }

private:
    static constexpr int32_t kFlatIds = 1 << 20;
    std::vector<uint8_t> flat_;
    std::unordered_set<int32_t> others_;
};

QString nameOf(int32_t object) {
    const char* n = O_GetName(object);
    return compat::fromAnsi(n ? n : "");
}

}  // namespace

int TextQuantity(int32_t attribute) {
    switch (attribute & 30) {
        case 2:
            return 7;
        case 4:
            return 6;
        case 8:
            return 4;
        default:
            return 5;
    }
}

QStringList ApplyDiagramChange(const DiagramChange& c) {
    QStringList failures;
    // Bus and wire widths.
    for (int q : {1, 2}) {
        if (!c.Change[size_t(q)]) continue;
        int32_t w = 0;
        // A percentage takes a width past the limit typed widths keep to: refused like one typed.
        if (!newWidth(c, q, readTable(q == 1 ? 13 : 14), w) ||
            (c.Mode != 0 && (w < kLeastBusWireWidth || w > kMostBusWireWidth))) {
            failures << QStringLiteral("%1: value out of range").arg(q == 1 ? "Bus width" : "Wire width");
            continue;
        }
        if (q == 1) {
            writeTable(13, w);
        } else {
            writeTable(14, w);
            writeTable(19, w + 20320);
        }
    }
    bool texts = false;
    for (int q = 4; q <= 7; ++q) texts = texts || c.Change[size_t(q)];
    if (!c.Change[3] && !texts) return failures;

    // One walk over the schematic components of every circuit: texts change in place, symbols are
    // collected so that each one changes once.
    std::vector<int32_t> symbols;
    SymbolsSeen seen;
    const int32_t start = DB_CurHier();
    int32_t hpos = OM_GetFirst(DB_HierarchyMap());
    while (const int32_t h = OM_SearchMask(DB_HierarchyMap(), hpos, 0, 0)) {
        if (h < 1 || DB_SetCurHier(h) == 0) continue;
        int32_t pos = OM_GetFirst(DB_SchCompMap());
        while (const int32_t id = OM_SearchMask(DB_SchCompMap(), pos, 0, 0)) {
            KComponentRecord comp;
            if (C_ReadComponent(id, comp) == 0) continue;
            if (comp.symbolId != 0) seen.add(comp.symbolId, symbols);
            if (!texts) continue;
            // Texts read and changed by component and index: no handle of the text array or of a text.
            const int32_t n = C_CompTextCount(id);
            for (int32_t i = 1; i <= n; ++i) {
                KItemRecord rec;
                if (C_ReadCompText(id, i, rec) == 0) continue;
                const int q = TextQuantity(rec.attribute);
                if (!c.Change[size_t(q)]) continue;
                int32_t w = 0;
                if (!newWidth(c, q, rec.width, w) ||
                    C_ChangeCompTextAttr(id, i, rec.attribute, rec.style1, rec.style2, w) == 0)
                    failures << QStringLiteral("Component %1, text %2").arg(nameOf(C_Component(id))).arg(i);
            }
        }
    }
    if (start != 0 && DB_CurHier() != start) DB_SetCurHier(start);

    if (c.Change[3]) {
        for (int32_t s : symbols) {
            const int32_t array = S_SymbolItemArray(s);
            const int32_t n = OA_GetCount(array);
            for (int32_t i = 1; i <= n; ++i) {
                const int32_t item = OA_Object(array, i);
                KItemRecord rec;
                const int32_t kind = I_ReadItem(item, rec);
                if (kind == 0 || kind == 6 || kind == 8) continue;
                int32_t w = 0;
                if (!newWidth(c, 3, rec.width, w) ||
                    I_ChangeItemAttr(item, rec.attribute, rec.style1, rec.style2, w) == 0)
                    failures << QStringLiteral("Symbol %1, item %2").arg(nameOf(S_Symbol(s))).arg(i);
            }
        }
    }
    return failures;
}

}  // namespace oxl::main
