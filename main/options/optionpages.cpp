// The options dialog's pages and value rules, without a window.
#include "main/options/optionpages.h"

#include <algorithm>
#include <cmath>

#include "main/settings/project_settings.h"
#include "main/settings/sections.h"
#include "main/settings/settingsnumbers.h"
#include "platform/compat/codec.h"
#include "platform/compat/decimal_text.h"
#include "platform/compat/numbers.h"
#include "shared/services/letters.h"

namespace oxl::main::options {

using detail::TryLong;

namespace {

// The inch mark, appended to sizes in inches on the formats page and in the text size lists.
const QString kInch = QStringLiteral("\"");
// Blank cell that OptionPage::cell hands out for coordinates outside the page. It has static
// lifetime, so the returned reference never dangles, whatever happens to the page.
const PageCell kNoCell{};

// ---- building ----

class Builder {
public:
    // Starts with a page of two rows and two columns, which is also what a key without a page
    // function ends up as. The environment is held by reference and must outlive the builder.
    Builder(const QString& key, PageEnv& env) : env_(env) {
        page_.key = key;
        page_.previewKind = PreviewKindOf(key);
        size(2, 2);
    }
    // Columns, rows and the cells of each row are resized together, so every row has one cell per
    // column. Growing keeps the cells already written, and shrinking drops those at the end.
    void size(int rows, int cols) {
        page_.columns.resize(size_t(cols));
        page_.rows.resize(size_t(rows));
        for (PageRow& r : page_.rows) r.cells.resize(size_t(cols));
    }
    // Changes the number of rows and keeps the columns, so a page with other than two columns
    // calls size instead.
    void rows(int n) { size(n, page_.colCount()); }
    // No range check here: the page must be sized before a cell is written. Row 0 holds the
    // headings, so data rows start at 1.
    PageCell& at(int row, int col) { return page_.rows[size_t(row)].cells[size_t(col)]; }
    PageColumn& column(int col) { return page_.columns[size_t(col)]; }
    PageRow& row(int r) { return page_.rows[size_t(r)]; }
    QString msg(const char* english, const char* number) {
        return env_.message(QString::fromLatin1(english), QString::fromLatin1(number));
    }
    void text(int row, int col, const QString& t) { at(row, col).text = t; }
    void text(int row, int col, const char* english, const char* number) {
        at(row, col).text = msg(english, number);
    }
    // The bold mark belongs to the column and not to the heading cell, so a later header call for
    // the same column replaces it.
    void header(int col, const char* english, const char* number, bool bold = false) {
        text(0, col, english, number);
        column(col).boldHeader = bold;
    }
    // Sets kind, enabled state and list number together; a call without a list number resets it to
    // 0. The cell's text is left alone, so text and kind may be set in either order.
    void kind(int row, int col, CellKind k, bool enabled = true, int list = 0) {
        PageCell& c = at(row, col);
        c.kind = k;
        c.enabled = enabled;
        c.list = list;
    }
    void check(int row, int col, bool checked, bool enabled = true) {
        kind(row, col, CellKind::Check, enabled);
        at(row, col).checked = checked;
    }
    // A list must be registered before listItem is asked for one of its texts, otherwise the cell
    // stays blank.
    void list(int n, QStringList items) { page_.lists[n] = std::move(items); }
    // An unknown list number or an index outside the list gives an empty text, so a stored choice
    // that is out of range shows as a blank cell.
    QString listItem(int n, int index) const {
        auto it = page_.lists.find(n);
        if (it == page_.lists.end() || index < 0 || index >= it->second.size()) return {};
        return it->second[index];
    }
    void swatchLayout() { page_.swatchLayout = true; }
    SettingsStore& s() { return env_.store; }
    PageEnv& env() { return env_; }
    // Moves the page out, so this is the last call made on a builder.
    OptionPage take() { return std::move(page_); }

private:
    PageEnv& env_;
    OptionPage page_;
};

QRgb SwatchColour(const SettingsStore& s, int32_t colour) {
    // An index outside the colour table (a hand-edited settings file) shows black; black shows as 1.
    const int32_t bgr = colour >= 0 && colour < 32 ? s.ColourTable[size_t(colour)] : 0;
    // The table keeps red in the lowest byte: 0x0000FF becomes 0xFF0000 here. qRgb also sets the
    // top byte to 0xFF, and the mask clears it; without the mask black would not compare equal to
    // 0 on the next line.
    const QRgb rgb = qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF) & 0xFFFFFFu;
    return rgb == 0 ? 1u : rgb;
}

// Looks the size up in the aperture table and formats that entry's code. Position 0 counts as not
// found, and like a position beyond the table it gives code 0.
QString DCodeText(const SettingsStore& s, int32_t size) {
    int32_t found = 0, index = 0;
    FindApertureSize(s, found, size, index);
    const int32_t dcode =
        found > 0 && found < int32_t(s.ApertureTable.size()) ? s.ApertureTable[size_t(found)].LineDCode : 0;
    return FormatDCode(dcode);
}

QString Num(int32_t v) {
    return QString::number(v);
}

// ---- General ----

void ActiveAppsPage(Builder& b) {
    // One heading row and one row for each of the four applications.
    b.rows(5);
    b.header(0, "Application", "486");
    b.header(1, "Active", "488");
    b.column(1).kind = ColumnKind::Check;
    const char* names[4][2] = {{"Schematic Editor", "991155"},
                               {"Layout Editor", "99814"},
                               {"Library Browser", "4811"},
                               {"Library Explorer", "5076"}};
    for (int i = 1; i <= 4; ++i) {
        b.text(i, 0, names[i - 1][0], names[i - 1][1]);
        // Rows count from 1 and the start flags from 0; ApplyGeneral uses the same shift when the
        // tick is changed.
        b.check(i, 1, b.s().OptionAppStart[size_t(i - 1)]);
    }
}

void LanguagesPage(Builder& b) {
    SettingsStore& s = b.s();
    const int32_t locale = b.env().localeCode;
    // Entry 0 of the table is not listed, so the row number equals the language index.
    // ApplyGeneral relies on this and stores the row as the selected language.
    const int n = int(s.Languages.size()) - 1;
    b.rows(n + 1);
    b.header(0, "Language", "48254");
    b.header(1, "Current", "99494");
    for (int i = 1; i <= n; ++i) {
        const LanguageEntry& e = s.Languages[size_t(i)];
        b.text(i, 0, e.Name);
        // Code and locale are compared as bit masks: with locale 6 an entry of code 4 is shown and
        // one of code 8 is hidden. The row is hidden and not removed, because removing it would
        // shift the later rows away from their language indexes.
        if ((e.Code & locale) == 0)
            b.row(i).shown = false;
        else
            b.check(i, 1, false);
    }
    // The range test comes first, as the next line uses the selection to index the table.
    const bool selectedValid = s.SelectedLanguage >= 1 && s.SelectedLanguage <= n;
    if (!selectedValid || (s.Languages[size_t(s.SelectedLanguage)].Code & locale) == 0) {
        // Building this page can change the settings: a selection that is out of range or does not
        // match the locale falls back to the first language, and the change is flagged as if the
        // user had made it.
        s.SelectedLanguage = 1;
        s.OptionChanges |= change::Language;
    }
    // With no languages listed the fallback 1 lies beyond the last row, and the test keeps the
    // write inside the page.
    if (s.SelectedLanguage <= n) b.at(s.SelectedLanguage, 1).checked = true;
}

void IconSizesPage(Builder& b) {
    b.rows(3);
    b.header(0, "Image Type", "48250");
    b.header(1, "Size {8 - 99}", "48251");
    b.text(1, 0, "Project Window", "48252");
    b.text(2, 0, "Tasks Window", "48253");
    b.text(1, 1, Num(b.s().ExplorerImageSize));
    b.text(2, 1, Num(b.s().TasksImageSize));
    // The choices behind number 2 are not registered here: BuildOptionPage puts them into the
    // page's combos, which are kept apart from its lists.
    b.kind(1, 1, CellKind::Combo, true, 2);
    b.kind(2, 1, CellKind::Combo, true, 2);
    b.column(1).alignment = 0;
}

void RecoveryUnitsPage(Builder& b) {
    SettingsStore& s = b.s();
    // Registered before the rows are filled, as the text of the system unit row is looked up in
    // this list.
    b.list(7, {s.units.UnitName[0], s.units.UnitName[1]});
    b.rows(8);
    b.header(0, "Operation", "48255");
    b.header(1, "Status", "991257");
    b.text(1, 0, "Undo Redo Level", "48256");
    b.text(2, 0, "   - All Editors {1 - 10}", "48257");
    b.text(3, 0, "   - Library Editor {1 - 30}", "48258");
    b.text(4, 0, "Auto Back Up", "48259");
    b.text(5, 0, "   - Interval {1 - 59} min", "48260");
    b.text(6, 0, "Override Editors with System Units", "48273");
    b.text(7, 0, "   - System Unit", "48274");
    b.text(2, 1, Num(s.UndoLevel));
    b.kind(2, 1, CellKind::Edit);
    b.text(3, 1, Num(s.UndoLevelLibEd));
    b.kind(3, 1, CellKind::Edit);
    b.check(4, 1, s.BackupON);
    // The interval is kept as a float and may hold a fraction, so it does not go through Num,
    // which takes a whole number.
    b.text(5, 1, compat::CStr(s.BackupInt));
    b.kind(5, 1, CellKind::Edit, s.BackupON);
    // A row that depends on a switch is both disabled and hidden while the switch is off. This is
    // why ApplyGeneral asks for the page to be built again when a switch changes.
    b.row(5).shown = s.BackupON;
    b.check(6, 1, s.OverrideUnits);
    b.kind(7, 1, CellKind::List, s.OverrideUnits, 7);
    b.text(7, 1, b.listItem(7, s.SystemUnit));
    b.row(7).shown = s.OverrideUnits;
}

// ---- Files ----

void FoldersPage(Builder& b) {
    const Folders& f = b.s().folders;
    b.rows(5);
    b.header(0, "File Types", "48232");
    b.header(1, "Folder Name", "48233");
    b.text(1, 0, "Library Files", "99828");
    b.text(2, 0, "Job Files", "4833");
    b.text(3, 0, "System Files", "4834");
    b.text(4, 0, "Tarvex3 Files", "4835");
    // The order gives the meaning of rows 1 to 4 and must match the field array in ApplyCellValue,
    // or an edited folder would be stored in another setting.
    const QString values[4] = {f.LibDir, f.JobDir, f.SysDir, f.Tarvex3JobDir};
    for (int r = 1; r <= 4; ++r) {
        b.text(r, 1, values[r - 1]);
        b.kind(r, 1, CellKind::Button);
    }
}

// ---- Colours and layers ----

void CategoryPage(Builder& b, const std::array<CategoryEntry, 32>& list) {
    // Room for the heading and all 32 possible entries is made first, since cells must exist
    // before they are written; the surplus is cut off after the loop.
    b.rows(33);
    b.header(1, "Category", "1129");
    int i = 0;
    // The first entry with an empty name ends the list, even if named entries follow it. The index
    // is tested before the entry is read, so a full table stops at 32.
    for (; i < 32 && !list[size_t(i)].Name.isEmpty(); ++i) {
        const CategoryEntry& e = list[size_t(i)];
        b.kind(i + 1, 0, CellKind::Swatch);
        b.at(i + 1, 0).colour = SwatchColour(b.s(), e.Colour);
        b.text(i + 1, 1, b.env().message(e.Name, e.MessageNumber));
    }
    // The index now equals the number of entries found: three names give four rows with the
    // heading, and an empty table leaves the heading alone.
    b.rows(i + 1);
    b.swatchLayout();
}

void LayersPage(Builder& b) {
    // Sized for the full table and trimmed after the loop, as on the category pages, with a third
    // column for the enabled tick.
    b.size(33, 3);
    b.header(1, "Category", "1129");
    b.header(2, "Enabled", "99649", true);
    b.column(2).kind = ColumnKind::Check;
    b.column(1).kind = ColumnKind::Edit;
    int i = 0;
    for (; i < 32 && !b.s().Layers[size_t(i)].Name.isEmpty(); ++i) {
        const LayerEntry& e = b.s().Layers[size_t(i)];
        b.kind(i + 1, 0, CellKind::Swatch);
        b.at(i + 1, 0).colour = SwatchColour(b.s(), e.Colour);
        // Layer names can be edited by the user, so they are shown as stored and not passed
        // through the message lookup as category names are.
        b.text(i + 1, 1, e.Name);
        b.kind(i + 1, 1, CellKind::Edit);
        // A nonzero value counts as enabled; ApplyColour writes -1 for a tick.
        b.check(i + 1, 2, e.Enabled != 0);
    }
    b.rows(i + 1);
    b.swatchLayout();
}

// ---- Formats ----

void FormatsPage(Builder& b, bool board) {
    const SettingsStore& s = b.s();
    const auto& formats = board ? s.DialogBoardFormats : s.DialogPageFormats;
    // One heading row, twelve formats and row 13 for "no default".
    b.size(14, 5);
    if (board)
        b.header(1, "Board Name", "48235", true);
    else
        b.header(1, "Format Name", "48247", true);
    b.header(2, "X-Size", board ? "4819" : "10287", true);
    b.header(3, "Y-Size", board ? "4820" : "10288", true);
    b.header(4, "Default", "99519", true);
    b.column(0).boldHeader = true;
    b.column(4).kind = ColumnKind::Option;
    // An index a settings file leaves outside the rows ("none" reads as 0) shows as "no default", the last
    // row; the stored index itself is left as it is.
    const int defaultIndex = board ? s.DefaultBoardIndex : s.DefaultPageIndex;
    // A stored 5 marks row 5, while 0, -2 or 20 mark row 13.
    b.column(4).optionRow = (defaultIndex >= 1 && defaultIndex <= 13) ? defaultIndex : 13;
    for (int r = 1; r <= 12; ++r) {
        const FormatEntry& f = formats[size_t(r)];
        const bool inch = r <= 6;
        // The second half counts from 1 again: row 7 is "European #1" and row 12 is "European #6".
        b.text(r, 0,
               inch ? QStringLiteral("American #") + Num(r) : QStringLiteral("European #") + Num(r - 6));
        b.text(r, 1, f.Name);
        const auto size = [&](double v) {
            // Every digit a typed size holds: the cell is read again when it is edited.
            return inch ? compat::FormatHeld(v, u"##.0", v) + kInch
                        : compat::CStr(v).trimmed() + QStringLiteral("mm");
        };
        b.text(r, 2, size(f.XSize));
        b.text(r, 3, size(f.YSize));
        for (int c = 1; c <= 3; ++c) b.kind(r, c, CellKind::Edit);
    }
    // The "no default" row carries the same text in its three middle cells, because the row is
    // shown merged.
    for (int c = 1; c <= 3; ++c) b.text(13, c, formats[13].Name);
    b.row(13).merged = true;
}

// ---- Sizes ----

void AnglePickPage(Builder& b, bool angle) {
    SettingsStore& s = b.s();
    // Six angles or four pick sizes. Element 0 of either array holds the default row and the
    // values start at 1, so row numbers index the array directly.
    const int n = angle ? 6 : 4;
    b.size(n + 1, 3);
    if (angle)
        b.header(1, "Angle", "48234");
    else
        b.header(1, "Pixels", "48239");
    b.header(2, "Default", "99519", true);
    b.column(1).kind = ColumnKind::Edit;
    b.column(2).kind = ColumnKind::Option;
    b.column(2).optionRow = angle ? s.AngleSnapValues[0] : s.PickValues[0];
    for (int r = 1; r <= n; ++r) {
        b.text(r, 0, Num(r));
        // Angles are stored as thousandths: 22500 shows as 22.5, and ApplySize multiplies a typed
        // angle by 1000. Pick sizes are stored as shown.
        b.text(r, 1,
               angle ? compat::Format(s.AngleSnapValues[size_t(r)] / 1000.0, u"##0.0#")
                     : compat::Format(double(s.PickValues[size_t(r)]), u"###"));
    }
    b.swatchLayout();
}

void TextsPage(Builder& b, bool layout) {
    const SettingsStore& s = b.s();
    const double scale = b.env().unitScale;
    const int u = b.env().displayUnit;
    // The layout page has one column more than the schematic page, for the DCode of the line
    // width.
    b.size(16, layout ? 4 : 3);
    b.header(1, "Height", "48248", true);
    b.header(2, "L Width", "48249", true);
    if (layout) b.header(3, "DCode", "99517", true);
    b.column(0).boldHeader = true;
    b.column(1).alignment = b.column(2).alignment = 8;
    for (int r = 1; r <= 15; ++r) {
        // Both editors share one table: the schematic sizes are entries 1 to 15 and the layout
        // sizes 17 to 31. ApplySize and TextSizeListItems use the same offset of 16.
        const TextSizeEntry& e = s.TextSizes[size_t(layout ? r + 16 : r)];
        b.text(r, 0, Num(r));
        // The height is not stored itself but as a sixth of it in Unit2: a stored 1000 shows as a
        // height of 6000 design units. ApplySize divides by 6 on the way back.
        b.text(r, 1, ShowLength(s, 6.0 * e.Unit2, u, scale));
        b.text(r, 2, ShowLength(s, e.LineWidth, u, scale));
        b.kind(r, 1, CellKind::Edit);
        b.kind(r, 2, CellKind::Edit);
        // The code follows from the line width, so it has no edit cell, and it is looked up afresh
        // each time the page is built.
        if (layout) b.text(r, 3, DCodeText(s, e.LineWidth));
    }
    if (!layout) b.swatchLayout();
}

void BusWirePage(Builder& b) {
    const SettingsStore& s = b.s();
    b.rows(3);
    b.header(0, "Item", "1170");
    b.header(1, "Value", "991381");
    b.text(1, 0, "Bus Width", "99274");
    b.text(2, 0, "Wire Width", "991407");
    b.text(1, 1, ShowLength(s, s.BusWidth, b.env().displayUnit, b.env().unitScale));
    b.text(2, 1, ShowLength(s, s.WireWidth, b.env().displayUnit, b.env().unitScale));
    b.column(1).kind = ColumnKind::Edit;
}

void SymbolPage(Builder& b) {
    const SettingsStore& s = b.s();
    b.rows(17);
    b.header(1, "Symbol Line Width", "48241");
    b.column(1).kind = ColumnKind::Edit;
    for (int i = 1; i <= 16; ++i) {
        b.text(i, 0, Num(i));
        // The widths are stored from index 0, so row 1 shows element 0; ApplySize applies the same
        // shift.
        b.text(i, 1,
               ShowLength(s, s.SymbolLineWidths[size_t(i - 1)], b.env().displayUnit, b.env().unitScale));
    }
    b.swatchLayout();
}

// The grid, snap and precision pages: both units side by side.
template <size_t N>
void TablePage(Builder& b, const std::array<int32_t, N>& t) {
    const SettingsStore& s = b.s();
    // One array holds both units, each part led by its default row. With 14 elements, t[0] is the
    // first default, t[1] to t[6] its values, t[7] the second default and t[8] to t[13] its
    // values. The longer arrays use 15 values and offset 16, so they reach up to t[31]. ApplySize
    // passes the same two numbers to ApplyTable.
    const int n = N == 14 ? 6 : 15, m = N == 14 ? 7 : 16;
    const double scale = b.env().unitScale;
    b.size(n + 1, 5);
    // The unit names stand as column headings, which is why the values below are shown without a
    // suffix.
    b.text(0, 1, s.units.UnitName[0]);
    b.header(2, "Default", "99519", true);
    b.text(0, 3, s.units.UnitName[1]);
    b.column(3).boldHeader = true;
    b.header(4, "Default", "99519", true);
    b.column(1).kind = b.column(3).kind = ColumnKind::Edit;
    b.column(1).alignment = b.column(3).alignment = 8;
    b.column(2).kind = b.column(4).kind = ColumnKind::Option;
    // Each unit has a default row of its own, so the two option columns are independent of each
    // other.
    b.column(2).optionRow = t[0];
    b.column(4).optionRow = t[size_t(m)];
    for (int i = 1; i <= n; ++i) {
        b.text(i, 0, Num(i));
        b.text(i, 1, ShowLength(s, t[size_t(i)], 0, scale, false));
        // Row 2 of the second unit reads t[9] when the offset is 7.
        b.text(i, 3, ShowLength(s, t[size_t(i + m)], 1, scale, false));
    }
    b.swatchLayout();
}

// Rows 1 to 16 of the size grid are the sixteen sizes, and the part picks the column within each.
// Row 0 of the grid is not shown here, as it holds the air gaps.
void SizeListPage(Builder& b, int part) {  // part: 0 trace/package, 1 round pad, 2 square pad
    const SettingsStore& s = b.s();
    b.size(17, 3);
    if (part == 0)
        b.header(1, "Trace/Package Line Width", "48236");
    else if (part == 1)
        b.header(1, "Round Pad Diameter", "10237");
    else
        b.header(1, "Square Pad Size", "10260");
    b.header(2, "DCode", "99517", true);
    b.column(1).kind = ColumnKind::Edit;
    for (int r = 1; r <= 16; ++r) {
        const int32_t v = s.SizeGrid[size_t(r)][size_t(part)];
        b.text(r, 0, Num(r));
        b.text(r, 1, ShowLength(s, v, b.env().displayUnit, b.env().unitScale));
        // The width is searched in the aperture table for each row, so the code shown follows the
        // current size.
        b.text(r, 2, DCodeText(s, v));
    }
}

// Shows row 0 of the size grid, turned on its side: the grid's three columns become the page's
// rows 1 to 3.
void AirGapPage(Builder& b) {
    const SettingsStore& s = b.s();
    b.rows(4);
    b.header(0, "Air Gap Item", "48237");
    b.header(1, "Value", "991381");
    b.text(1, 0, "Trace Segments", "15436");
    b.text(2, 0, "Round Pads", "482");
    b.text(3, 0, "Square Pads", "483");
    for (int r = 1; r <= 3; ++r)
        b.text(r, 1, ShowLength(s, s.SizeGrid[0][size_t(r - 1)], b.env().displayUnit, b.env().unitScale));
    b.column(1).kind = ColumnKind::Edit;
}

// ---- Packaging and labels ----

// The font block from `first` ("   + Set Font"): name, size and, unless `noStyles`, the four style rows.
void FontBlock(Builder& b, int first, bool shown, const QString& font, int32_t size, int32_t style,
               bool noStyles = false) {
    // The block takes seven rows, or three without styles. The caller leaves that room, and the
    // Apply functions count on the same row numbers.
    b.text(first, 0, "   + Set Font", "48216");
    b.text(first + 1, 0, "     * Name", "48217");
    b.text(first + 2, 0, "     * Size", "48218");
    b.kind(first + 1, 1, CellKind::List, shown, 1);
    b.text(first + 1, 1, font);
    b.kind(first + 2, 1, CellKind::List, shown, 2);
    // Needs list 2, which PackagingHeader registers, so the header has to be made before the font
    // block.
    b.text(first + 2, 1, b.listItem(2, size));
    for (int r = first; r <= first + 2; ++r) b.row(r).shown = shown;
    // Also protects the short layout label page, which has no rows where the styles would go.
    if (noStyles) return;
    const char* styles[4][2] = {{"     * Bold", "48219"},
                                {"     * Italic", "48220"},
                                {"     * Underline", "48221"},
                                {"     * Strike Through", "48222"}};
    // The vector font has no styles, so its four style rows are hidden even while the name and
    // size are shown. A change between it and another font therefore needs the page built again.
    const bool styled = shown && font != kVectorFont;
    for (int k = 0; k < 4; ++k) {
        b.text(first + 3 + k, 0, styles[k][0], styles[k][1]);
        // Each style is one bit, the lowest for bold: a stored 5 (1 + 4) ticks bold and underline
        // and leaves the other two clear.
        b.check(first + 3 + k, 1, (style >> k) & 1, styled);
        b.row(first + 3 + k).shown = styled;
    }
}

// Sets the headings and registers list 2 with the text sizes that font blocks offer. A first index
// of 0 gives the schematic sizes and 16 the layout sizes.
void PackagingHeader(Builder& b, int rows, int sizeFirst) {
    b.rows(rows);
    b.header(0, "Property", "13371");
    b.header(1, "Setting", "48213");
    b.list(2, TextSizeListItems(b.s(), sizeFirst, b.env().unitScale));
}

// Makes a list row from a stored index. The list must be registered already, and a hidden row is
// disabled too.
void ListCell(Builder& b, int row, int list, int index, bool shown) {
    b.kind(row, 1, CellKind::List, shown, list);
    b.text(row, 1, b.listItem(list, index));
    b.row(row).shown = shown;
}

// Fills the value cell of a yes/no row; the caller writes the label. Any nonzero value ticks it.
void CheckRow(Builder& b, int row, int32_t value, bool shown) {
    b.check(row, 1, value != 0, shown);
    b.row(row).shown = shown;
}

// Row numbers here are shared with page 1 of ApplyPackaging: 1 and 2 switch the generation, 3 to 9
// are the font block (name 4, size 5, styles 6 to 9) and 10 is the location. A row added in one
// place must be added in the other.
void CompNamePage(Builder& b) {
    const CompNamePrefsRecord& p = b.s().packaging.CompNamePrefs;
    PackagingHeader(b, 11, 0);
    b.list(3, {b.msg("Predefined by Symbol", "48240"), b.msg("Set Format", "48211")});
    b.list(4, {b.msg("Previous Text Location", "48212"), b.msg("Predefined by COMPNAME", "48210")});
    const bool gen = p.Generate != 0;
    b.text(1, 0, "Generate Comp. Name", "48214");
    CheckRow(b, 1, p.Generate, true);
    b.text(2, 0, " - Generation Format", "48215");
    ListCell(b, 2, 3, p.Format, gen);
    // The font is offered when names are generated and the format is list index 1, "Set Format";
    // with the predefined format it has no use.
    FontBlock(b, 3, gen && p.Format == 1, p.FontName, p.Size, p.Style);
    b.text(10, 0, " - Set Repack Location", "48223");
    ListCell(b, 10, 4, p.RepackLocation, gen);
}

void PinoutPage(Builder& b) {
    const PinoutPrefsRecord& p = b.s().packaging.PinoutPrefs;
    PackagingHeader(b, 13, 0);
    b.list(3, {b.msg("Predefined by Symbol", "48240"), b.msg("Set Format", "48211")});
    b.list(4, {b.msg("Previous Text Location", "48212"), b.msg("Predefined by Symbol", "48240")});
    b.list(5, {b.msg("Default", "99519"), b.msg("Set Format", "48211")});
    b.list(6, {b.msg("Pin Number", "48116"), b.msg("Entry Name", "99657"), b.msg("Both Combined", "1089")});
    // Two switches in a chain: generation counts when the pinout text is set to "Set Format". A
    // stored Generate flag keeps its value while the first switch hides its row.
    const bool text = p.PinoutText == 1, gen = text && p.Generate != 0;
    b.text(1, 0, "Pinout Text", "991045");
    ListCell(b, 1, 3, p.PinoutText, true);
    b.text(2, 0, "Generate Pinout Text", "10179");
    CheckRow(b, 2, p.Generate, text);
    b.text(3, 0, " - Generation Format", "48215");
    ListCell(b, 3, 5, p.Format, gen);
    // The block starts one row lower than on the component name page, so name and size are rows 5
    // and 6 and the styles 7 to 10, as ApplyPackaging expects for page 2.
    FontBlock(b, 4, gen && p.Format == 1, p.FontName, p.Size, p.Style);
    b.text(11, 0, " - Set Repack Location", "48223");
    ListCell(b, 11, 4, p.RepackLocation, gen);
    b.text(12, 0, " - Set Contents", "48226");
    ListCell(b, 12, 6, p.Contents, gen);
}

void DescriptionPage(Builder& b) {
    const DescriptionPrefsRecord& p = b.s().packaging.DescriptionPrefs;
    PackagingHeader(b, 17, 0);
    b.list(3, {b.msg("Predefined by Symbol", "48240"), b.msg("Set Format", "48211")});
    b.list(4, {b.msg("Previous Text Location", "48212"), b.msg("Predefined by COMPDESC", "48224")});
    b.list(5, {b.msg("Group Name", "48126"), b.msg("Group Name As Comp. value", "10184"),
               b.msg("No Group Name", "48225")});
    const bool gen = p.Generate != 0;
    b.text(1, 0, "Generate Part Description", "10178");
    CheckRow(b, 1, p.Generate, true);
    b.text(2, 0, " - Generation Format", "48215");
    ListCell(b, 2, 3, p.Format, gen);
    FontBlock(b, 3, gen && p.Format == 1, p.FontName, p.Size, p.Style);
    b.text(10, 0, " - Set Repack Location", "48223");
    ListCell(b, 10, 4, p.RepackLocation, gen);
    b.text(11, 0, " - Set Contents", "48226");
    // A caption for the rows below it, without a value cell of its own.
    b.row(11).shown = gen;
    const char* adds[4][2] = {{"   + Part Name", "48227"},
                              {"   + Part Full Name", "48228"},
                              {"   + External Index Code", "48229"},
                              {"   + OxSpice Reference", "48230"}};
    // Same order as the labels above and as rows 12 to 15 in ApplyPackaging.
    const int32_t values[4] = {p.PartName, p.PartFullName, p.ExternalIndexCode, p.SpiceReference};
    for (int k = 0; k < 4; ++k) {
        b.text(12 + k, 0, adds[k][0], adds[k][1]);
        CheckRow(b, 12 + k, values[k], gen);
    }
    b.text(16, 0, "   + Group Name", "48231");
    // Two flags are shown as one choice of list 5. GroupNameAsValue wins when both are set: it
    // gives 1, GroupName alone gives 0 and neither gives 2.
    const int group = p.GroupNameAsValue != 0 ? 1 : p.GroupName != 0 ? 0 : 2;
    ListCell(b, 16, 5, group, gen);
}

void SchematicLabelPage(Builder& b) {
    const CompLabelPrefsRecord& p = b.s().packaging.CompLabelPrefs;
    PackagingHeader(b, 14, 0);
    b.list(3, {b.msg("Entry Name", "99657"), b.msg("Entry Simulation Name", "48179")});
    const bool L = p.Create != 0;
    // Flags are kept as -1 or 0, and -1 has all bits set, so the bitwise "and" acts as a logical
    // one: the dependent rows show when both flags are set.
    const bool P = (p.AddPinDescription & p.Create) != 0;
    const bool F = (p.UseFontList & p.Create) != 0;
    b.text(1, 0, "Create Comp. Label", "48242");
    CheckRow(b, 1, p.Create, true);
    b.text(2, 0, " - Add Comp. Name", "48243");
    CheckRow(b, 2, p.AddCompName, L);
    b.text(3, 0, " - Add Pin Description", "48244");
    CheckRow(b, 3, p.AddPinDescription, L);
    b.text(4, 0, "   + Entry", "48245");
    ListCell(b, 4, 3, p.Entry, P);
    b.text(5, 0, " - Add Part Name", "48246");
    CheckRow(b, 5, p.AddPartName, L);
    b.text(6, 0, " - Use font from List", "48238");
    CheckRow(b, 6, p.UseFontList, L);
    // Places the name in row 8, the size in row 9 and the styles in rows 10 to 13, the numbers
    // ApplyLabel uses.
    FontBlock(b, 7, F, p.FontName, p.Size, p.Style);
}

void LayoutLabelPage(Builder& b) {
    const LayoutLabelPrefsRecord& p = b.s().packaging.LayoutLabelPrefs;
    // The sizes offered are the layout ones, entries 17 to 31 of the table.
    PackagingHeader(b, 5, 16);
    b.text(1, 0, " - Use font from List", "48238");
    CheckRow(b, 1, p.UseFontList, true);
    // The page ends at row 4, so the block must be made without styles; the style value passed is
    // not used.
    FontBlock(b, 2, p.UseFontList != 0, p.FontName, p.Size, 0, true);
}

// ---- editing ----

// The rounded value when it fits a Long.
bool Rounded(double v, int32_t& out) {
    return TryLong(v, out);
}

// Turns a cell's value into yes or no. A text is trimmed first, and then an empty text, "0" and
// "False" in any letter case mean no; compare returns 0 for equal texts, which reads as false
// here.
bool AsBool(const QVariant& v) {
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        return !t.isEmpty() && t != QStringLiteral("0") &&
               t.compare(QStringLiteral("False"), Qt::CaseInsensitive);
    }
    return v.toBool();
}

// A check state as the settings keep it: -1 ticked, 0 cleared.
int32_t AsFlag(const QVariant& v) {
    // The value -1 has all bits set, which the bitwise tests on the schematic label page depend
    // on.
    return AsBool(v) ? -1 : 0;
}

// A typed length in design units: the number (its first "," read as ".") in unit `unit`.
double TypedLength(const QVariant& v, int unit, const EditEnv& env) {
    // The reverse of ShowLength, which divides by the scale and multiplies by the factor. With a
    // scale of 1000 and a factor of 1, a typed 2.5 becomes 2500 design units.
    return compat::ValLocale(v.toString()) * env.unitScale / env.store.units.UnitFactor[size_t(unit)];
}

// Stores a typed length when it lies within [lo, hi]; the page is built again either way.
bool StoreLength(int32_t& field, double v, double lo, double hi) {
    int32_t r = 0;
    // The limits are inclusive and are tested before rounding: with a lower limit of 508, a value
    // of 507.9 is refused although it would round to 508. A refused value leaves the field as it
    // was.
    if (v >= lo && v <= hi && Rounded(v, r)) field = r;
    // The result goes straight into the reshow flag: after a refusal the rebuilt page puts the old
    // value back in the cell.
    return true;
}

// Names end up in comma lists of the settings file: a comma or double quote would split them.
// Layer and format names are kept in 8-bit texts: a letter without a byte there is refused too.
bool GoodName(const QString& name, int maxLength) {
    // The length is counted in QString's 16-bit units. An empty name is refused because it would
    // end the layer list at that entry and hide the ones after it.
    return !name.isEmpty() && name.size() <= maxLength && !name.contains(u',') && !name.contains(u'"') &&
           compat::charactersWithoutByte(name).isEmpty();
}

// Maps the two value columns of the table pages to their units: column 1 is the first and column 3
// the second. ApplyTable lets no other column get this far.
int32_t UnitFactorIndex(int col) {
    return col == 1 ? 0 : 1;
}

EditOutcome ApplyGeneral(int page, const QVariant& value, int row, int choice, EditEnv& env) {
    SettingsStore& s = env.store;
    EditOutcome out;
    switch (page) {
        case 1:
            if (row >= 1 && row <= 4) s.OptionAppStart[size_t(row - 1)] = AsBool(value);
            return out;
        case 2:
            // The row is the language index, as LanguagesPage keeps hidden rows in place. Building
            // the page again moves the tick and also checks the selection.
            s.SelectedLanguage = row;
            s.OptionChanges |= change::Language;
            out.reshow = true;
            return out;
        case 3: {
            // The size is rounded first and the whole number checked: a typed 99.6 would otherwise pass
            // and give pictures of 100, beyond the range the column names.
            const double typed = compat::Val(value.toString());
            int32_t n = 0;
            if ((row == 1 || row == 2) && Rounded(typed, n) && n >= 8 && n <= 99) {
                (row == 1 ? s.ExplorerImageSize : s.TasksImageSize) = n;
                s.OptionChanges |= change::Options;
            }
            // A refused size needs the rebuild as well, so that the cell shows the stored size and
            // not the typed text.
            out.reshow = row == 1 || row == 2;
            return out;
        }
        case 4: {
            const double n = compat::Val(value.toString());
            int32_t whole = 0;
            switch (row) {
                // The levels are checked as typed, then rounded: 10.4 or 0.6 lie outside the range
                // and are refused, never stored as 10 or 1.
                case 2:
                    if (n >= 1 && n <= 10 && Rounded(n, whole)) s.UndoLevel = whole;
                    break;
                case 3:
                    if (n >= 1 && n <= 30 && Rounded(n, whole)) s.UndoLevelLibEd = whole;
                    break;
                case 4:
                    s.BackupON = AsBool(value);
                    break;
                case 5:
                    // Unlike the levels above, the interval is stored unrounded, so a typed 7.5
                    // stays 7.5.
                    if (n >= 1 && n <= 59) s.BackupInt = float(n);
                    break;
                case 6:
                    s.OverrideUnits = AsBool(value);
                    // The rebuild shows or hides the system unit row. Both unit rows return before
                    // the refresh flag below is set.
                    out.reshow = true;
                    return out;
                case 7:
                    // The choice is the index in list 7, so 0 is the first unit and 1 the second.
                    s.SystemUnit = choice;
                    return out;
                default:
                    return out;
            }
            // Reached by rows 2 to 5, for a refused number too; the rebuild then restores the
            // stored one.
            s.OptionChanges |= change::Refresh;
            out.reshow = true;
            return out;
        }
        default:
            return out;
    }
}

EditOutcome ApplyColour(int page, const QVariant& value, int row, int col, int choice, EditEnv& env) {
    SettingsStore& s = env.store;
    EditOutcome out;
    // The layer and category tables hold 32 entries, and row 1 is entry 0. This test covers all
    // the indexing below.
    if (row < 1 || row > 32 || page < 1 || page > 3) return out;
    int32_t* colour = nullptr;
    if (page == 3) {
        LayerEntry& e = s.Layers[size_t(row - 1)];
        // An entry without a name has no row on the page, so there is nothing to change.
        if (e.Name.isEmpty()) return out;
        if (col == 1) {
            const QString name = value.toString();
            if (GoodName(name, 16))
                e.Name = name;
            else
                out.reshow = true;
            out.refusal = shared::LettersNotKept(name, QStringLiteral("A layer name"));
            return out;
        }
        if (col == 2) {
            e.Enabled = AsFlag(value);
            return out;
        }
        // The layer's colour is handled together with the category colours below; the pointer is
        // set on each path that gets there.
        colour = &e.Colour;
    } else {
        CategoryEntry& e = (page == 1 ? s.SchematicCategories : s.LayoutCategories)[size_t(row - 1)];
        if (e.Name.isEmpty()) return out;
        colour = &e.Colour;
    }
    // What remains is the swatch in column 0; other columns of the category pages take no edits.
    if (col != 0) return out;
    // This bit reverses the direction: the colour of the entry is reported and nothing is stored.
    // Index 18 gives column 2 and row 1 of a palette sixteen wide. Without the bit the palette's
    // current colour is given to the entry.
    if (choice & 2) {
        out.paletteCell = QPoint(*colour % 16, *colour / 16);
        return out;
    }
    *colour = env.paletteColour;
    out.reshow = true;
    return out;
}

EditOutcome ApplyFormat(int page, const QVariant& value, int row, int col, EditEnv& env) {
    SettingsStore& s = env.store;
    EditOutcome out;
    auto& formats = page == 2 ? s.DialogBoardFormats : s.DialogPageFormats;
    // Handled before the row test because the row to mark comes in the value, and it may be 13,
    // "no default", which the test below would turn away.
    if (col == 4) {
        int32_t index = 0;
        if (Rounded(value.toDouble(), index)) (page == 2 ? s.DefaultBoardIndex : s.DefaultPageIndex) = index;
        return out;
    }
    if (row < 1 || row > 12) return out;
    FormatEntry& f = formats[size_t(row)];
    if (col == 1) {
        const QString name = value.toString();
        if (GoodName(name, 15))
            f.Name = name;
        else
            out.reshow = true;
        out.refusal = shared::LettersNotKept(name, QStringLiteral("A format name"));
        return out;
    }
    if (col == 2 || col == 3) {
        // Rows 1 to 6 are in inches and rows 7 to 12 in millimetres. The two limits are nearly the
        // same length: 172 × 25.4 = 4368.8.
        const double limit = row < 7 ? 172 : 4368;
        const double n = compat::Val(value.toString());
        if (n > 0 && n <= limit) {
            double stored = n;
            // Millimetre sizes are stored as whole numbers, so 297.4 becomes 297, while inch sizes
            // keep their fraction, such as 8.5.
            if (row >= 7) {
                int32_t r = 0;
                Rounded(n, r);
                stored = r;
            }
            (col == 2 ? f.XSize : f.YSize) = stored;
        }
        out.reshow = true;
    }
    return out;
}

// Writes into the array layout that TablePage shows. The offset m and the row count n must be the
// ones TablePage derives from the array's length. The limits are in design units and hold for both
// unit columns.
template <size_t N>
EditOutcome ApplyTable(std::array<int32_t, N>& t, int m, int n, double lo, double hi, const QVariant& value,
                       int row, int col, EditEnv& env) {
    EditOutcome out;
    if (col == 2 || col == 4) {
        int32_t index = 0;
        // The value is the number of the row to mark. It goes to element 0 for the first unit and
        // to element m for the second.
        if (Rounded(value.toDouble(), index)) t[size_t(col == 2 ? 0 : m)] = index;
        return out;
    }
    if ((col != 1 && col != 3) || row < 1 || row > n) return out;
    const double v = TypedLength(value, UnitFactorIndex(col), env);
    // With an offset of 7, row 2 of column 3 is stored in t[9].
    out.reshow = StoreLength(t[size_t(col == 1 ? row : row + m)], v, lo, hi);
    return out;
}

EditOutcome ApplySize(int page, const QVariant& value, int row, int col, EditEnv& env) {
    SettingsStore& s = env.store;
    EditOutcome out;
    const double scale = env.unitScale;
    const int u = env.displayUnit;
    switch (page) {
        case 11: {
            if (col == 2) {
                int32_t index = 0;
                if (Rounded(value.toDouble(), index)) s.AngleSnapValues[0] = index;
                return out;
            }
            if (col != 1 || row < 1 || row > 6) return out;
            // An angle that rounds to 0 would be a step of nothing: the rounded value must be at least 1.
            const double v = compat::ValLocale(value.toString()) * 1000;
            int32_t r = 0;
            // A typed 0.0004 becomes 0.4, passes the first test and rounds to 0, so the last test
            // turns it away. The largest angle is 90.
            if (v > 0 && v <= 90000 && Rounded(v, r) && r >= 1) s.AngleSnapValues[size_t(row)] = r;
            out.reshow = true;
            return out;
        }
        case 12: {
            if (col == 2) {
                int32_t index = 0;
                if (Rounded(value.toDouble(), index)) s.PickValues[0] = index;
                return out;
            }
            if (col != 1 || row < 1 || row > 4) return out;
            const double v = compat::ValLocale(value.toString());
            int32_t r = 0;
            if (v >= 1 && v < 100 && Rounded(v, r)) s.PickValues[size_t(row)] = r;
            out.reshow = true;
            return out;
        }
        case 21:
        case 31: {
            if (row < 1 || row > 15) return out;
            // The same offset of 16 as in TextsPage, so the layout page changes entries 17 to 31.
            TextSizeEntry& e = s.TextSizes[size_t(page == 31 ? row + 16 : row)];
            // The row number column holds nothing to edit; a call for it just asks for the preview
            // to be drawn again.
            if (col == 0) {
                out.redrawPreview = true;
                return out;
            }
            if (col != 1 && col != 2) return out;
            const double v = TypedLength(value, u, env);
            // One range for both columns, in design units and for the full height, before it is
            // divided by 6.
            if (v >= 508 && v <= 100 * scale) {
                int32_t r = 0;
                // A height of 6000 design units is stored as 1000, in both unit fields, so the
                // letters keep equal steps in the two.
                if (col == 1 && Rounded(v / 6, r)) {
                    e.Unit2 = r;
                    e.Unit1 = r;
                } else if (col == 2 && Rounded(v, r)) {
                    e.LineWidth = r;
                }
            }
            out.reshow = true;
            return out;
        }
        case 22:
            if (row != 1 && row != 2) return out;
            out.reshow = StoreLength(row == 1 ? s.BusWidth : s.WireWidth, TypedLength(value, u, env),
                                     kLeastBusWireWidth, kMostBusWireWidth);
            return out;
        case 23:
            if (row < 1 || row > 16) return out;
            out.reshow = StoreLength(s.SymbolLineWidths[size_t(row - 1)], TypedLength(value, u, env), 508,
                                     1000 * scale);
            return out;
        case 24:
            return ApplyTable(s.SchGridValues, 7, 6, 2540, 12700000, value, row, col, env);
        case 25:
            return ApplyTable(s.SchSnapValues, 7, 6, 2540, 2540000, value, row, col, env);
        case 26:
            return ApplyTable(s.SchPrecisionValues, 16, 15, 254, 2540000, value, row, col, env);
        case 36:
            return ApplyTable(s.LayGridValues, 7, 6, 2540, 12700000, value, row, col, env);
        case 37:
            return ApplyTable(s.LaySnapValues, 7, 6, 2540, 2540000, value, row, col, env);
        case 38:
            return ApplyTable(s.LayPrecisionValues, 16, 15, 254, 2540000, value, row, col, env);
        case 32:
        case 34:
        case 35: {
            if (row < 1 || row > 16 || col != 1) return out;
            // The page numbers do not follow the order of the parts: page 34 is the square pads,
            // part 2, and page 35 the round pads, part 1. BuildOptionPage makes the same
            // assignment.
            const int part = page == 32 ? 0 : page == 35 ? 1 : 2;
            out.reshow = StoreLength(s.SizeGrid[size_t(row)][size_t(part)], TypedLength(value, u, env), 1,
                                     5080 * scale);
            return out;
        }
        case 33:
            if (row < 1 || row > 3 || col != 1) return out;
            // The air gaps live in row 0 of the size grid, one column for each page row.
            out.reshow = StoreLength(s.SizeGrid[0][size_t(row - 1)], TypedLength(value, u, env), 1, 50800);
            return out;
        default:
            return out;
    }
}

// Changes one bit and keeps the other styles: clearing bit 2 of 5 leaves 1.
void SetStyleBit(int32_t& style, int bit, const QVariant& value) {
    if (AsBool(value))
        style |= 1 << bit;
    else
        style &= ~(1 << bit);
}

// The row numbers are those the page functions lay out. A rebuild is asked for by the rows that
// show or hide others; the remaining rows just store their value.
EditOutcome ApplyPackaging(int page, const QVariant& value, int row, int choice, EditEnv& env) {
    PackagingPrefs& p = env.store.packaging;
    EditOutcome out;
    if (page == 1) {
        CompNamePrefsRecord& r = p.CompNamePrefs;
        switch (row) {
            case 1:
                r.Generate = AsFlag(value);
                out.reshow = true;
                break;
            case 2:
                r.Format = choice;
                out.reshow = true;
                break;
            case 4:
                r.FontName = value.toString();
                // The choice of font decides whether the style rows are shown, so the page is
                // built again.
                out.reshow = true;
                break;
            case 5:
                r.Size = choice;
                break;
            case 6:
            case 7:
            case 8:
            case 9:
                // The styles start at row 6 on this page, so row 6 is bit 0 (bold) and row 9 is
                // bit 3 (strike through).
                SetStyleBit(r.Style, row - 6, value);
                break;
            case 10:
                r.RepackLocation = choice;
                break;
            default:
                break;
        }
    } else if (page == 2) {
        PinoutPrefsRecord& r = p.PinoutPrefs;
        switch (row) {
            case 1:
                r.PinoutText = choice;
                out.reshow = true;
                break;
            case 2:
                r.Generate = AsFlag(value);
                out.reshow = true;
                break;
            case 3:
                r.Format = choice;
                out.reshow = true;
                break;
            case 5:
                r.FontName = value.toString();
                out.reshow = true;
                break;
            case 6:
                r.Size = choice;
                break;
            case 7:
            case 8:
            case 9:
            case 10:
                // The font block sits one row lower here than on page 1, hence 7 in place of 6.
                SetStyleBit(r.Style, row - 7, value);
                break;
            case 11:
                r.RepackLocation = choice;
                break;
            case 12:
                r.Contents = choice;
                break;
            default:
                break;
        }
    } else if (page == 3) {
        DescriptionPrefsRecord& r = p.DescriptionPrefs;
        switch (row) {
            case 1:
                r.Generate = AsFlag(value);
                out.reshow = true;
                break;
            case 2:
                r.Format = choice;
                out.reshow = true;
                break;
            case 4:
                r.FontName = value.toString();
                out.reshow = true;
                break;
            case 5:
                r.Size = choice;
                break;
            case 6:
            case 7:
            case 8:
            case 9:
                SetStyleBit(r.Style, row - 6, value);
                break;
            case 10:
                r.RepackLocation = choice;
                break;
            case 12:
                r.PartName = AsFlag(value);
                break;
            case 13:
                r.PartFullName = AsFlag(value);
                break;
            case 14:
                r.ExternalIndexCode = AsFlag(value);
                break;
            case 15:
                r.SpiceReference = AsFlag(value);
                break;
            case 16:
                // Undoes the folding in DescriptionPage: choice 0 sets GroupName, 1 sets
                // GroupNameAsValue and 2 clears both, so an edit never leaves both set.
                r.GroupName = choice == 0 ? -1 : 0;
                r.GroupNameAsValue = choice == 1 ? -1 : 0;
                break;
            default:
                break;
        }
    }
    return out;
}

// Same scheme as ApplyPackaging, for the two label pages.
EditOutcome ApplyLabel(int page, const QVariant& value, int row, int choice, EditEnv& env) {
    PackagingPrefs& p = env.store.packaging;
    EditOutcome out;
    if (page == 1) {
        CompLabelPrefsRecord& r = p.CompLabelPrefs;
        switch (row) {
            case 1:
                r.Create = AsFlag(value);
                out.reshow = true;
                break;
            case 2:
                r.AddCompName = AsFlag(value);
                break;
            case 3:
                r.AddPinDescription = AsFlag(value);
                // The entry row below is shown while this flag is set, so the page is built again.
                out.reshow = true;
                break;
            case 4:
                r.Entry = choice;
                break;
            case 5:
                r.AddPartName = AsFlag(value);
                break;
            case 6:
                r.UseFontList = AsFlag(value);
                out.reshow = true;
                break;
            case 8:
                r.FontName = value.toString();
                out.reshow = true;
                break;
            case 9:
                r.Size = choice;
                break;
            case 10:
            case 11:
            case 12:
            case 13:
                // The font block starts at row 7 on this page, which puts bold in row 10.
                SetStyleBit(r.Style, row - 10, value);
                break;
            default:
                break;
        }
    } else if (page == 2) {
        LayoutLabelPrefsRecord& r = p.LayoutLabelPrefs;
        switch (row) {
            case 1:
                r.UseFontList = AsFlag(value);
                out.reshow = true;
                break;
            case 3:
                // No rebuild is asked for: this page has no style rows that depend on the font.
                r.FontName = value.toString();
                break;
            case 4:
                r.Size = choice;
                break;
            default:
                break;
        }
    }
    return out;
}

}  // namespace

// Checked access for users of a finished page, whereas the builder's own access is unchecked. The
// reference to a real cell is valid as long as the page and its rows are unchanged.
const PageCell& OptionPage::cell(int row, int col) const {
    if (row < 0 || row >= rowCount() || col < 0 || col >= colCount()) return kNoCell;
    return rows[size_t(row)].cells[size_t(col)];
}

// Splits at the first "~": "siz~21" gives the code "SIZ" and page 21. Without a "~" the whole key
// is the code and the page is 0. The code is put in upper case because the callers compare it with
// upper-case texts.
void SplitPageKey(const QString& key, QString& code, int& page) {
    const qsizetype at = key.indexOf(u'~');
    code = (at < 0 ? key : key.left(at)).toUpper();
    page = at < 0 ? 0 : int(compat::Val(key.mid(at + 1)));
}

// The two category pages give 0 and 1, the schematic and layout text pages 2 and 3, and -1 stands
// for a page without a preview.
int PreviewKindOf(const QString& key) {
    QString code;
    int page = 0;
    SplitPageKey(key, code, page);
    if (code == u"COL" && (page == 1 || page == 2)) return page - 1;
    if (code == u"SIZ" && page == 21) return 2;
    if (code == u"SIZ" && page == 31) return 3;
    return -1;
}

QString ShowLength(const SettingsStore& s, double designUnits, int unit, double unitScale, bool withSuffix) {
    // Any unit other than 1 is read as the first one, so the index stays inside the unit tables.
    const size_t u = unit == 1 ? 1 : 0;
    const QString number =
        compat::Format(designUnits / unitScale * s.units.UnitFactor[u], s.units.UnitNumberFormat[u]);
    return withSuffix ? number + s.units.UnitSuffix[u] : number;
}

// Makes 15 entries, where item 0 is table entry first + 1. With 16 as the first index the items
// are entries 17 to 31. The font size settings store the item's position, not the table index.
QStringList TextSizeListItems(const SettingsStore& s, int first, double unitScale) {
    QStringList items;
    for (int i = 1; i <= 15; ++i) {
        // The clamp keeps the index between 0 and 32 for any first index. The factor 6 turns the
        // stored unit into the full height.
        const double h = 6.0 * s.TextSizes[size_t(std::clamp(first + i, 0, 32))].Unit2;
        // Dividing by the scale gives millimetres, and by 25.4 more gives inches, so a height of
        // 25.4 mm is listed as one inch.
        items << compat::Format(h / unitScale / 25.4, u"#0.0000") + kInch + QStringLiteral(" / ") +
                     compat::Format(h / unitScale, u"##0.000") + QStringLiteral("mm");
    }
    return items;
}

// The key picks one page function, which fills the builder. An unknown code or page number is no
// error: the result is the blank page of two rows and two columns. The store is passed on as
// changeable, and LanguagesPage makes use of that.
OptionPage BuildOptionPage(const QString& key, PageEnv& env) {
    Builder b(key, env);
    QString code;
    int page = 0;
    SplitPageKey(key, code, page);
    SettingsStore& s = env.store;
    if (code == u"GEN") {
        if (page == 1) ActiveAppsPage(b);
        if (page == 2) LanguagesPage(b);
        if (page == 3) IconSizesPage(b);
        if (page == 4) RecoveryUnitsPage(b);
    } else if (code == u"FIL" && page == 1) {
        FoldersPage(b);
    } else if (code == u"COL") {
        if (page == 1) CategoryPage(b, s.SchematicCategories);
        if (page == 2) CategoryPage(b, s.LayoutCategories);
        if (page == 3) LayersPage(b);
    } else if (code == u"FOR") {
        // Both format pages come from one function; page 2 is the boards.
        if (page == 1 || page == 2) FormatsPage(b, page == 2);
    } else if (code == u"SIZ") {
        switch (page) {
            case 11:
                AnglePickPage(b, true);
                break;
            case 12:
                AnglePickPage(b, false);
                break;
            case 21:
                TextsPage(b, false);
                break;
            case 22:
                BusWirePage(b);
                break;
            case 23:
                SymbolPage(b);
                break;
            case 24:
                TablePage(b, s.SchGridValues);
                break;
            case 25:
                TablePage(b, s.SchSnapValues);
                break;
            case 26:
                TablePage(b, s.SchPrecisionValues);
                break;
            case 31:
                TextsPage(b, true);
                break;
            case 32:
                SizeListPage(b, 0);
                break;
            case 33:
                AirGapPage(b);
                break;
            case 34:
                // Parts 2 and 1 stand in this order because the square pads come before the round
                // ones in the page numbers; ApplySize has the same mapping.
                SizeListPage(b, 2);
                break;
            case 35:
                SizeListPage(b, 1);
                break;
            case 36:
                TablePage(b, s.LayGridValues);
                break;
            case 37:
                TablePage(b, s.LaySnapValues);
                break;
            case 38:
                TablePage(b, s.LayPrecisionValues);
                break;
            default:
                break;
        }
    } else if (code == u"PCK") {
        if (page == 1) CompNamePage(b);
        if (page == 2) PinoutPage(b);
        if (page == 3) DescriptionPage(b);
    } else if (code == u"LBL") {
        if (page == 1) SchematicLabelPage(b);
        if (page == 2) LayoutLabelPage(b);
    }
    // The combo choices below are added to the page itself, as the builder has no call for them.
    OptionPage out = b.take();
    if (code == u"GEN" && page == 3)
        out.combos[2] = {QStringLiteral("16"), QStringLiteral("24"), QStringLiteral("32")};
    return out;
}

// Stores one edited cell and reports what the dialog has to do next. The page is not rebuilt here:
// when reshow is set, the caller has to build it again to see corrected values and changed rows.
EditOutcome ApplyCellValue(const QString& key, const QVariant& value, int row, int col, int choice,
                           EditEnv& env) {
    QString code;
    int page = 0;
    SplitPageKey(key, code, page);
    SettingsStore& s = env.store;
    EditOutcome out;
    if (code == u"GEN") {
        out = ApplyGeneral(page, value, row, choice, env);
    } else if (code == u"FIL") {
        const QString folder = value.toString();
        // The row indexes the four fields below, so it is tested before anything else is done with
        // the folder.
        if (row < 1 || row > 4) return out;
        // The folder check is supplied by the caller and may be unset; calling an empty function
        // object would throw. Without it no folder is accepted, and the cell goes back to the
        // stored one.
        if (!env.folderExists || !env.folderExists(folder)) {
            out.reshow = true;
            return out;
        }
        Folders& f = s.folders;
        // Same order as the values in FoldersPage, with row 1 as the library folder.
        QString* fields[4] = {&f.LibDir, &f.JobDir, &f.SysDir, &f.Tarvex3JobDir};
        *fields[row - 1] = folder;
        // A new library folder raises a flag of its own besides the refresh that all four folders
        // cause.
        if (row == 1) s.OptionChanges |= change::Libraries;
        s.OptionChanges |= change::Refresh;
    } else if (code == u"COL" || code == u"FOR" || code == u"PCK" || code == u"LBL") {
        if (code == u"COL") out = ApplyColour(page, value, row, col, choice, env);
        if (code == u"FOR") out = ApplyFormat(page, value, row, col, env);
        if (code == u"PCK") out = ApplyPackaging(page, value, row, choice, env);
        if (code == u"LBL") out = ApplyLabel(page, value, row, choice, env);
        // Set for each call with one of these codes, whether or not the value was accepted. The
        // size pages below do not set it.
        s.OptionChanges |= change::Refresh;
    } else if (code == u"SIZ") {
        out = ApplySize(page, value, row, col, env);
    }
    return out;
}

}  // namespace oxl::main::options
