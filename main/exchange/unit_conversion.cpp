// The conversion of a project read from a file without release tag: lengths from thousandths of an inch
// (or hundredths of a millimetre) on the board and five-hundredths of an inch on the schematic, angles
// from hundredths of a degree, into design units and thousandths of a degree.
#include <limits>

#include "main/exchange/ascii_project.h"
#include "main/project/OPTNSMB.h"
#include "main/settings/kerneltables.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/module_context.h"

namespace oxl::main {

namespace {

// Multiplies in 64 bits and stores the product only when it fits in 32, so on false the value is
// unchanged. With factor 2540 the largest input that passes is 845466, giving 2147483640; 845467
// is refused.
bool Times(int32_t& value, int64_t factor) {
    const int64_t r = int64_t(value) * factor;
    if (r > std::numeric_limits<int32_t>::max() || r < std::numeric_limits<int32_t>::min()) return false;
    value = int32_t(r);
    return true;
}

void RangeError(shared::ModuleContext& ctx, const QString& what) {
    ctx.ui().msgBox(shared::Msg(ctx, "Range Error: ", "991089") + what,
                    ui::mb::OKOnly | ui::mb::Exclamation | ui::mb::SystemModal, ctx.libraryName());
}

// Gathers the ids before the caller starts changing records, so the loops below can replace
// records and switch circuit or page with no map walk in progress. An id of 0 ends the walk.
std::vector<int32_t> Ids(int32_t map) {
    std::vector<int32_t> ids;
    int32_t pos = OM_GetFirst(map);
    while (const int32_t id = OM_SearchMask(map, pos, 0, 0)) ids.push_back(id);
    return ids;
}

// A null name becomes an empty string, so message texts can be joined without a check.
QString Name(const char* p) {
    return p ? compat::fromAnsi(QByteArrayView(p)) : QString();
}

}  // namespace

// Converts in place the tables whose bits are set; a table without its bit is left as it stands.
// The && chains stop at the first value that does not fit, so after a false result t holds a mix
// of old and new units.
bool ConvertTextSizeTable(SettingsStore& t, uint32_t carried, uint32_t textSizesCarried) {
    // Bit 0 stands for code 12, so code 14 tests mask 4 and code 21 tests mask 512. A code below
    // 12 would make the shift count negative.
    auto has = [carried](int code) { return (carried & (1u << (code - 12))) != 0; };
    bool ok = true;
    for (size_t i = 1; i <= 6; ++i) {
        // A schematic step is twice a board step, hence the doubled factor: schematic 50 and board
        // 100 both become 254000, a tenth of an inch. Slot 0 of these tables is not touched.
        if (has(12)) ok = ok && Times(t.SchGridValues[i], 2 * 2540);
        if (has(14)) ok = ok && Times(t.SchSnapValues[i], 2 * 2540);
        if (has(13)) ok = ok && Times(t.LayGridValues[i], 2540);
        if (has(15)) ok = ok && Times(t.LaySnapValues[i], 2540);
        if (has(16)) ok = ok && ConvertAngle(t.AngleSnapValues[i]);
    }
    if (!ok) return false;
    PutGridTables(t);
    if (has(21)) {
        // Row 0 of SizeGrid goes with code 21; rows 1 to 16 go with codes 18 to 20, one column per
        // code.
        for (size_t c = 0; c < 3; ++c) ok = ok && Times(t.SizeGrid[0][c], 2540);  // air gaps
        ok = ok && Times(t.BusWidth, 2 * 2540);
    }
    // Every size row and text size record the file carried is in the older units; the wire width as a
    // schematic length.
    for (int code = 18; code <= 20; ++code)
        if (has(code))
            for (size_t k = 1; k <= 16; ++k) ok = ok && Times(t.SizeGrid[k][size_t(code - 18)], 2540);
    for (size_t k = 0; k < 32; ++k) {
        if ((textSizesCarried & (1u << k)) == 0) continue;
        TextSizeEntry& e = t.TextSizes[k];
        ok = ok && Times(e.Unit1, 2 * 2540) && Times(e.Unit2, 2 * 2540) && Times(e.LineWidth, 2 * 2540);
    }
    // The wire width has no carried bit and is converted on every call that gets here. The bound
    // keeps 20320 units free below the 32-bit limit: 422729 passes as 2147463320, while 422730 is
    // refused although its product would still fit.
    ok = ok && Times(t.WireWidth, 2 * 2540) && t.WireWidth <= std::numeric_limits<int32_t>::max() - 20320;
    if (!ok) return false;
    PutSizeTables(t);
    PutTextSizeTable(t);
    return true;
}

// Rescales the tables, then the symbols and pad stacks, then the contents of each circuit. Nothing
// is rolled back: on false, whatever was converted before the failure stays converted. It must run
// once per load, because a second run would scale the same values again.
bool ConvertDatabaseUnits(shared::ModuleContext& ctx, SettingsStore& tables, uint32_t carried,
                          uint32_t textSizesCarried) {
    const int32_t keptHier = DB_CurHier(), keptPage = DB_CurPage();
    // The unit bit of the circuit current on entry decides for the whole project. It has to be
    // read here, before the circuit loop writes that bit.
    const bool metric = (O_GetStatus(OM_Object(DB_HierarchyMap(), keptHier)) & 2) != 0;
    OPTNSMB smb(ctx);
    // Each set gives a count and the millimetres it spans, so a board value of 500 means 5 mm in a
    // metric project and 12.7 mm otherwise. The sets and the multiplier must be in place before
    // the first rescale call.
    smb.FactorSetA = metric ? FactorSet{100, 1.0} : FactorSet{1000, 25.4};
    smb.FactorSetB = FactorSet{500, 25.4};
    smb.RescaleMultiplier = ctx.settings().GetUnitScale();
    // Every return from here on goes through this, because the loops below move the current
    // circuit and page. The circuit is set back before the page, as the page map follows the
    // current circuit.
    auto finish = [&](bool ok) {
        DB_SetCurHier(keptHier);
        DB_SetCurPage(keptPage);
        for (int h = 1; h <= 3; ++h) MakeHeap(h, -1);
        return ok;
    };
    auto fail = [&](const QString& what) {
        RangeError(ctx, what);
        return finish(false);
    };
    // The tables come first, so a value out of range there stops the conversion before a symbol or
    // circuit has been changed.
    if (!ConvertTextSizeTable(tables, carried, textSizesCarried)) return fail(QStringLiteral("Tables"));

    // One status serves all steps. A non-zero value leads straight to a return, so each step
    // starts with 0.
    int32_t status = 0;
    const QString smbText = shared::Msg(ctx, "Smb: ", "991227");
    for (const int32_t id : Ids(DB_SymbMap())) {
        KSymbolRecord rec;
        if (S_ReadSymbol(id, rec) == 0) continue;
        const QString name = Name(rec.name);
        // Bit 2 of the status parts the two kinds of symbol: clear takes the B calls and has
        // entries, set takes the A calls and has pads with their own pad stacks.
        if ((rec.status & 2) == 0) {
            smb.RescaleItemArrayB(status, S_SymbolItemArray(id));
            if (status != 0) return fail(smbText + name + shared::Msg(ctx, " - Graphic Items", "99132"));
            smb.RescaleSymbolEntries(status, id);
            if (status != 0) return fail(smbText + name + shared::Msg(ctx, " - Entry Locations", "99138"));
        } else {
            smb.RescaleItemArrayA(status, S_SymbolItemArray(id));
            if (status != 0) return fail(smbText + name + shared::Msg(ctx, " - Graphic Items", "99132"));
            smb.RescaleSymbolPads(status, id);
            if (status != 0) return fail(smbText + name + shared::Msg(ctx, " - Pad Locations", "99138"));
            smb.RescalePadStacks(status, S_SymbolPadStackMap(id));
            if (status != 0) return fail(smbText + name + shared::Msg(ctx, " - Padstack Items", "99139"));
        }
    }
    smb.RescalePadStacks(status, DB_PadStackMap());
    if (status != 0) return fail(shared::Msg(ctx, "Vias - Padstack Items", "10278"));

    const QString position = shared::Msg(ctx, " - Position", "1051");
    for (const int32_t hier : Ids(DB_HierarchyMap())) {
        // One board factor is used for all circuits, so each one also gets the same unit bit, even
        // one that is then skipped because it cannot be made current.
        O_Mask(OM_Object(DB_HierarchyMap(), hier), metric ? 2 : 0, 2);
        if (DB_SetCurHier(hier) == 0) continue;
        for (const int32_t page : Ids(DB_PageMap())) {
            KPageRecord pr;
            if (DB_SetCurPage(page) == 0 || DB_ReadPage(page, pr) == 0) continue;
            smb.RescaleJunctions(status, page);
            // Each step runs only while the status is 0, so a later step cannot cover up an
            // earlier failure.
            if (status == 0) smb.RescaleSchComponents(status, page);
            if (status == 0) smb.RescaleBranches(status, page);
            if (status != 0)
                return fail(Name(O_GetName(OM_Object(DB_PageMap(), page))) +
                            shared::Msg(ctx, "/Junction Points", "99154"));
        }
        for (const int32_t id : Ids(DB_LayCompMap())) {
            KLayoutCompRecord r;
            if (L_ReadComponent(id, r) == 0) continue;
            const QString name = QStringLiteral("Cmp: ") + Name(r.name);
            // Position and angle are scaled in copies and both checked before the component is
            // changed, so a refused component keeps its old place. An angle of 9000 becomes 90000;
            // status bit 2 is handed back as it was.
            int32_t x = r.x, y = r.y, angle = r.angle;
            smb.ScalePairA(status, x, y, kDrawingLimit);
            if (status != 0 || !ConvertAngle(angle)) return fail(name + position);
            L_ChangeCompDispAttr(id, angle, (r.status & 2) != 0 ? 1 : 0);
            O_ChangePosition(L_Component(id), x, y);
            smb.RescaleItemArrayA(status, L_CompTextArray(id));
            if (status != 0) return fail(name + shared::Msg(ctx, " - Text", "1052"));
        }
        for (const int32_t id : Ids(DB_ViaMap())) {
            KViaRecord r;
            if (V_ReadVia(id, r) == 0) continue;
            smb.ScalePairA(status, r.x, r.y, kDrawingLimit);
            if (status != 0)
                return fail(shared::Msg(ctx, "Via: ", "991394") + QString::fromLatin1(SignedNumber(id)) +
                            position);
            O_ChangePosition(V_Via(id), r.x, r.y);
        }
        for (const int32_t id : Ids(DB_BendPointMap())) {
            KBendPointRecord r;
            if (T_ReadBendPoint(id, r) == 0) continue;
            smb.ScalePairA(status, r.x, r.y, kDrawingLimit);
            if (status != 0)
                return fail(shared::Msg(ctx, "Bpoint: ", "1090") + QString::fromLatin1(SignedNumber(id)) +
                            position);
            O_ChangePosition(T_BendPoint(id), r.x, r.y);
        }
        smb.RescaleItemArrayA(status, DB_LayoutTextArray());
        if (status != 0) return fail(shared::Msg(ctx, "Layout Text - Position", "10194"));
        for (const int32_t id : Ids(DB_TraceMap())) {
            KTraceRecord tr;
            if (T_ReadTrace(id, tr) == 0) continue;
            for (int32_t i = 1; i <= tr.recordCount; ++i) {
                KTracePointRecord r;
                if (T_ReadRecord(id, i, r) == 0) break;
                // In a record with flag 16 the fields have other meanings: ref and layer hold the
                // arc's centre and width its radius. Scaling it like a straight segment would
                // leave the centre in old units.
                if ((r.flags & 16) != 0) {
                    int32_t cx = r.ref, cy = r.layer, radius = r.width, none = 0;
                    smb.ScalePairA(status, cx, cy, kDrawingLimit);
                    if (status != 0) return fail(shared::Msg(ctx, "Arc Trace Segment - Position", "1079"));
                    // The scaling call takes a pair, so the radius goes in with a dummy 0.
                    smb.ScalePairA(status, radius, none, kDrawingLimit);
                    if (status != 0) return fail(shared::Msg(ctx, "Arc Trace Segment - radius", "1080"));
                    // The arc is deleted and inserted again at the same index, which keeps the
                    // record count and the numbering of the records still to come.
                    T_DeleteRecord(id, i);
                    T_InsertArcRecord(id, i, r.flags, cx, cy, radius);
                } else {
                    int32_t width = r.width, gap = r.gap;
                    smb.ScalePairA(status, width, gap, kDrawingLimit);
                    if (status != 0) return fail(shared::Msg(ctx, "Trace Segment - Width/Gap", "10273"));
                    T_ChangeRecordWidth(id, i, width);
                    T_ChangeRecordGap(id, i, gap);
                }
            }
        }
    }
    return finish(true);
}

}  // namespace oxl::main
