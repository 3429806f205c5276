#pragma once
// The options dialog's pages without a window: each page is built from the working settings as rows of
// cells (caption, value text, cell kind, list number, enabled, shown), and each edit of a cell goes through
// the rule of its page into the working settings. The form only maps a page onto its grid.
#include <QPoint>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "main/settings/settingsstore.h"
#include "oxlen_main_export.h"

namespace oxl::main::options {

// The name the label and packaging pages compare a font with.
inline const QString kVectorFont = QStringLiteral("Oxlen 2000 Vector Font");

enum class CellKind { Text, Edit, Check, List, Combo, Button, Swatch };
enum class ColumnKind { None, Edit, Check, Option };

struct PageCell {
    QString text;
    CellKind kind = CellKind::Text;
    int list = 0;  // drop-down list (List) or combo list (Combo)
    bool enabled = true;
    bool checked = false;  // Check cells
    QRgb colour = 0;       // Swatch cells: the shown colour (never 0, which the grid takes as no colour)
};

struct PageRow {
    std::vector<PageCell> cells;
    bool shown = true;    // false: height 0
    bool merged = false;  // the row's equal cells are shown as one
};

struct PageColumn {
    ColumnKind kind = ColumnKind::None;
    int optionRow = 0;  // Option columns: the marked row
    bool boldHeader = false;
    int alignment = 1;  // the grid's codes: 0 icon, 1 text, 8 value
};

struct OXLEN_MAIN_EXPORT OptionPage {
    QString key;
    std::vector<PageColumn> columns;
    std::vector<PageRow> rows;          // row 0 is the header
    std::map<int, QStringList> lists;   // page-local drop-down lists (2 to 7); list 1 is the font list
    std::map<int, QStringList> combos;  // combo lists
    int previewKind = -1;               // 0 schematic colours, 1 layout colours, 2/3 schematic/layout texts
    bool swatchLayout = false;          // column 0 is a narrow swatch or number column

    int rowCount() const { return int(rows.size()); }
    int colCount() const { return int(columns.size()); }
    const PageCell& cell(int row, int col) const;
    QString text(int row, int col) const { return cell(row, col).text; }
};

// Messages: the localised text of a number, the English text by default.
using MessageFn = std::function<QString(const QString& english, const QString& number)>;

struct PageEnv {
    PageEnv(SettingsStore& s, MessageFn m) : store(s), message(std::move(m)) {}
    SettingsStore& store;
    MessageFn message;
    double unitScale = 100000;   // design units per millimetre
    int displayUnit = 0;         // 0 inches, 1 millimetres
    int32_t localeCode = 65535;  // the kernel string "LanguageLocalID"
};

// The page of a tree key ("Gen~1" ... "Lbl~2"); a key without a page gives an empty two-column page. The
// languages page may move the selection off a language the locale does not offer (change bit 8).
OXLEN_MAIN_EXPORT OptionPage BuildOptionPage(const QString& key, PageEnv& env);

// The preview kind of a page key, -1 for none.
OXLEN_MAIN_EXPORT int PreviewKindOf(const QString& key);

// The items of drop-down list 2: the 15 text sizes from entry first + 1, in inches and millimetres.
OXLEN_MAIN_EXPORT QStringList TextSizeListItems(const SettingsStore& s, int first, double unitScale);

// A length of design units in a unit: the number in the unit's format, with the unit's suffix.
OXLEN_MAIN_EXPORT QString ShowLength(const SettingsStore& s, double designUnits, int unit, double unitScale,
                                     bool withSuffix = true);

struct EditEnv {
    explicit EditEnv(SettingsStore& s) : store(s) {}
    SettingsStore& store;
    double unitScale = 100000;
    int displayUnit = 0;
    int paletteColour = 0;                             // the colour index marked on the palette
    std::function<bool(const QString&)> folderExists;  // the folder rule's test
};

struct EditOutcome {
    bool reshow = false;                // the page is to be built again
    bool redrawPreview = false;         // the text preview is to be drawn for the row
    std::optional<QPoint> paletteCell;  // the palette mark moves to this cell (column, row)
    QString refusal;                    // what the user is told of a typed text not taken ("" for nothing)
};

// Stores an edited cell of the page `key` into the working settings. value: the cell's text, the Boolean
// of a check cell or the row now marked in an option column; choice: the chosen list index or, on the
// colour pages, the shift state (2 = Ctrl).
OXLEN_MAIN_EXPORT EditOutcome ApplyCellValue(const QString& key, const QVariant& value, int row, int col,
                                             int choice, EditEnv& env);

// Splits a page key: the upper-cased category code and the page number (0 when there is none).
OXLEN_MAIN_EXPORT void SplitPageKey(const QString& key, QString& code, int& page);

}  // namespace oxl::main::options
