/*
 * Copies the kernel's current state into the module record: the open design with its circuit and
 * page, the page frame, and the grid, snap, colour and precision tables. LoadDesignContext sets
 * the ids from which the outline branch and the special symbols are derived, so it has to run
 * before GetBranchFrame, which reads that branch. The table and path loaders use none of these
 * ids.
 */
#include "shared/family/design_context.h"

#include <algorithm>
#include <cstring>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "shared/module_context.h"

namespace oxl::shared {

void ShowStatusMessage(FamilyModule& m, const QString& text) {
    if (m.statusLine) m.statusLine(text);
}

QString KernelText(const char* text) {
    return text ? compat::fromAnsi(QByteArray(text)) : QString();
}

// Without an open design db comes back 0 and the module keeps its earlier values.
bool LoadDesignContext(FamilyModule& m, int32_t& db) {
    db = DB_DataBase();
    if (db == 0) return false;
    m.DesignName = KernelText(O_GetName(db));
    m.CurHierId = DB_CurHier();
    m.CurHierName = KernelText(O_GetName(OM_Object(DB_HierarchyMap(), m.CurHierId)));
    m.CurPageId = DB_CurPage();
    m.CurPageName = KernelText(O_GetName(OM_Object(DB_PageMap(), m.CurPageId)));
    m.PageOutlineBranch = -100 - m.CurPageId;
    CreateSpecialSymbols(m);
    return true;
}

void CreateSpecialSymbols(FamilyModule& m) {
    m.CopParSymbol = m.DesignNotesSymbol = m.PageNotesSymbol = m.AgapMskSymbol = 0;
    // The simulator's flat circuit is no design circuit: it has no special symbols.
    if (m.CurHierId < 1) return;
    struct Special {
        int32_t* var;
        const char* name;
        int32_t id;
    };
    // The ids follow from circuit and page: circuit 2, page 3 gives -402, -102, -1103 and -802.
    // Only the page notes differ from page to page.
    const Special specials[] = {
        {&m.CopParSymbol, "@COPPAR", -400 - m.CurHierId},
        {&m.DesignNotesSymbol, "@DESNOTES", -100 - m.CurHierId},
        {&m.PageNotesSymbol, "@PGENOTES", -((m.CurHierId + 9) * 100 + m.CurPageId)},
        {&m.AgapMskSymbol, "@AGAPMSK", -800 - m.CurHierId},
    };
    for (const Special& s : specials) {
        *s.var = s.id;
        // An existing symbol is reused. A creation that returns another id leaves 0, which the
        // masks below skip.
        if (S_Symbol(s.id) == 0 && S_CreateSymbol(s.id, s.name) != s.id) *s.var = 0;
    }
    if (m.CopParSymbol != 0) O_Mask(S_Symbol(m.CopParSymbol), 2, 2);
    if (m.AgapMskSymbol != 0) O_Mask(S_Symbol(m.AgapMskSymbol), 2, 2);
}

void GetBranchFrame(FamilyModule& m) {
    m.FormatFrame = {};
    m.FormatFrameValid = false;
    KRect frame{};
    // With no outline lines the frame stays all zero and so do width and height; FormatFrameValid
    // tells this apart.
    if (B_FrameBranchLines(m.PageOutlineBranch, 63, frame) >= 1) {
        m.FormatFrame = frame;
        m.FormatFrameValid = true;
    }
    m.FormatWidth = m.FormatFrame.x2 - m.FormatFrame.x1;
    m.FormatHeight = m.FormatFrame.y2 - m.FormatFrame.y1;
}

namespace {
// The offset counts values but the length counts bytes, and neither is checked against N. A table
// the kernel lacks leaves the target as it was.
template <size_t N>
void copyTable(std::array<int32_t, N>& to, size_t offset, int32_t table, int32_t bytes) {
    const uint8_t* src = E_SysTable(table);
    if (!src) return;
    E_MemCopy(to.data() + offset, src, bytes);
}
// The current entry of a table whose first value is the index of its current entry; an index outside the
// table selects entry 1.
template <size_t N>
int32_t currentEntry(const std::array<int32_t, N>& table, size_t offset, size_t count) {
    // The count includes the index slot: with 14, indexes 1 to 13 are valid, and 0 or 14 selects
    // entry 1.
    int32_t index = table[offset];
    if (index < 1 || size_t(index) >= count) index = 1;
    return count > 1 ? table[offset + size_t(index)] : 0;
}
}  // namespace

void LoadKernelTables(FamilyModule& m) {
    KernelTables& t = m.tables;
    const uint8_t* indexes = E_SysTable(1);
    const uint8_t* colours = E_SysTable(0);
    for (size_t i = 0; i < 64; ++i) {
        // The colour table has 32 colours: an index byte beyond it is taken modulo 32.
        const int32_t index = indexes ? indexes[i] : 0;
        // The byte is stored unreduced; only the lookup wraps, so 40 stays 40 but takes colour 8.
        t.CategoryColours[i].ColourIndex = index;
        int32_t rgb = 0;
        if (colours) std::memcpy(&rgb, colours + 4 * (index % 32), 4);
        t.CategoryColours[i].Rgb = rgb;
    }
    t.HighlightColour = t.CategoryColours[18].ColourIndex;
    if (const uint8_t* sizes = DB_TextSizeTable()) E_MemCopy(t.TextSizeTable.data(), sizes, 384);
    copyTable(t.GridTable, 14, 3, 56);
    t.GridSpacing = currentEntry(t.GridTable, 14, 14);
    copyTable(t.SnapTable, 14, 4, 56);
    t.SnapSpacing = currentEntry(t.SnapTable, 14, 14);
    copyTable(t.AngleSnapTable, 0, 7, 28);
    t.AngleSnap = currentEntry(t.AngleSnapTable, 0, 7);
    copyTable(t.PickTable, 0, 8, 20);
    if (const uint8_t* widths = E_SysTable(15)) E_MemCopy(t.LineWidthTable.data(), widths, 64);
    t.DragColour = 191;
    // Set after the copy above, which would otherwise overwrite both entries.
    t.TextSizeTable[0] = t.TextSizeTable[1] = 15240;
    copyTable(t.PrecisionTable, 0, 20, 128);
    t.Precision = currentEntry(t.PrecisionTable, 0, 32);
    if (t.Precision == 0) t.Precision = 25400;
}

void InitServerPath(FamilyModule& m) {
    // Blanks only: other white space belongs to the folder name.
    qsizetype a = 0, b = m.ServerPath.size();
    while (a < b && m.ServerPath[a] == u' ') ++a;
    while (b > a && m.ServerPath[b - 1] == u' ') --b;
    // A path of blanks only ends with a equal to b and gives an empty folder.
    m.ProgramFolder = m.ServerPath.mid(a, b - a);
}

}  // namespace oxl::shared
