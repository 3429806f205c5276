#pragma once
// OPTNSMB: design rescale and item construction over the kernel's objects. The ASCII project load sets
// the factor sets and converts a design that arrived in other units in place (positions, widths, gaps,
// radii, text and hole sizes; angles to thousandths of a degree), and builds symbols, texts, pads,
// padstacks and vias from its records. The main window frames new symbols with their name and
// description texts. Status flags: 0 success, 1 failure.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "oxlen_main_export.h"
#include "oxlkrn/records.h"

namespace oxl::shared {
class ModuleContext;
}

namespace oxl::main {

// A length L in old units becomes L / Divisor × Factor × RescaleMultiplier design units.
struct FactorSet {
    int32_t Divisor = 1000;
    double Factor = 25.4;
};

// The drawing area of a design: results beyond it are refused.
inline constexpr int32_t kDrawingLimit = 220000000;

// angle := angle / 100 rounded (halves to even), 360 added when negative, times 1000. False (angle
// unchanged) when the result would not fit 32 bits.
OXLEN_MAIN_EXPORT bool ConvertAngle(int32_t& angle);

class OXLEN_MAIN_EXPORT OPTNSMB {
public:
    explicit OPTNSMB(shared::ModuleContext& ctx);

    // Set A: the layout side (packages, pads, padstacks, layout texts); set B: the schematic side.
    FactorSet FactorSetA{1000, 25.4};
    FactorSet FactorSetB{500, 25.4};
    int32_t RescaleMultiplier = 100000;  // design units per millimetre
    // The ASCII reader's TrueType face (8-bit bytes as the kernel holds them) and character attribute, and
    // its via padstack ids by layer.
    QByteArray TtfFaceName = QByteArrayLiteral("Oxlen 2000 Vector Font");
    int32_t TtfCharAttribute = 0;
    std::vector<int32_t> ViaLayerTable;

    // X and Y rescaled in place, in double arithmetic and rounded once (halves to even). Status 1, and
    // both left as they were, on a zero divisor or a result outside ±limit or beyond 32 bits.
    void ScalePairA(int32_t& status, int32_t& x, int32_t& y, int32_t limit) const;
    void ScalePairB(int32_t& status, int32_t& x, int32_t& y, int32_t limit) const;
    // Text sizes: the same conversion, bounded only by 32 bits.
    void ScalePairFineB(int32_t& status, int32_t& x, int32_t& y) const;

    // Each walk stops at the first failure; what was rescaled before stays rescaled. Records the kernel
    // cannot read are passed over.
    void RescaleItemArrayA(int32_t& status, int32_t array) const;
    void RescaleItemArrayB(int32_t& status, int32_t array) const;
    void RescaleJunctions(int32_t& status, int32_t page) const;
    void RescaleSchComponents(int32_t& status, int32_t page) const;
    void RescaleBranches(int32_t& status, int32_t page) const;
    void RescaleSymbolPads(int32_t& status, int32_t symbol) const;
    void RescaleSymbolEntries(int32_t& status, int32_t symbol) const;
    void RescalePadStacks(int32_t& status, int32_t map) const;

    // Builders: a pin, text, pad, padstack item, padstack or via made from a record and added to its owner.
    void AddSymbolEntry(int32_t& status, int32_t symbol, const KEntryRecord& entry, const QString& pinName,
                        const QString& simName, int32_t index) const;
    // target 0 symbol, 1 schematic component, 2 layout component, 3 the circuit's layout texts (owner not
    // used), 4 branch. text: 8-bit bytes as the kernel holds them. handle: the item's index in the owner's
    // array.
    void AddTextItem(int32_t& status, int32_t target, int32_t owner, KItemRecord& item, const char* text,
                     int32_t& handle) const;
    void FrameSymbolAndPlace(int32_t& status, int32_t symbol) const;
    void AddSymbolPad(int32_t& status, int32_t symbol, const KEntryRecord& pad, int32_t index) const;
    void AddPadStackItem(int32_t& status, int32_t padStack, const KItemRecord& item, int32_t& handle) const;
    // symbol 0: the project's via padstacks.
    void AddPadStack(int32_t& status, int32_t symbol, int32_t& padStack, int32_t id, int32_t hole1,
                     int32_t hole2) const;
    void AddVia(int32_t& status, int32_t id, double layerMask, int32_t layer, int32_t value, int32_t x,
                int32_t y) const;
    // The first symbol of the name with an id of 1 or more (temporary copies are passed over).
    static void FindSymbolHandleByName(int32_t& status, int32_t& id, const QString& name);

private:
    void scale(const FactorSet& set, int32_t& status, int32_t& x, int32_t& y, int64_t limit) const;
    void rescaleItems(const FactorSet& set, int32_t& status, int32_t array) const;
    shared::ModuleContext& ctx_;
};

}  // namespace oxl::main
