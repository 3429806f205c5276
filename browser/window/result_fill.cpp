// The result lists: rows for the records a search added, their columns by the display options, and the
// drop records of the selected rows.
#include "browser/window/frmO32_LibBrowser.h"

#include <QHeaderView>
#include <algorithm>
#include <iterator>

#include "browser/data/library_file.h"
#include "platform/compat/numbers.h"
#include "platform/compat/strings.h"
#include "platform/forms/runtime.h"
#include "platform/shr/tokenizer.h"

namespace oxl::browser {
namespace {

// The record field behind column position k (1-based) of each kind.
const QString& columnField(const PartResult& r, int k) {
    switch (k) {
        case 1:
            return r.Library;
        case 2:
            return r.Description;
        case 3:
            return r.Symbols;
        case 4:
            return r.Package;
        case 5:
            return r.PackageType;
        case 6:
            return r.Manufacturer;
        case 7:
            return r.Technology;
        case 8:
            return r.Type;
        case 9:
            return r.ExternalIndexCode;
        case 10:
            return r.SimulationFunction;
        case 11:
            return r.SpiceSimulationRef;
        default:
            return r.SpiceRefs;
    }
}

const QString& columnField(const SymbolResult& r, int k) {
    switch (k) {
        case 1:
            return r.Library;
        case 2:
            return r.Description;
        case 3:
            return r.Type;
        case 4:
            return r.SimulationFunction;
        default:
            return r.SpiceRefs;
    }
}

const QString& packageField(const PackageResult& r, int k) {
    switch (k) {
        case 1:
            return r.Library;
        case 2:
            return r.Description;
        case 3:
            return r.Type;
        default:
            return r.JedecOrShape;
    }
}

const QString& padstackField(const PackageResult& r, int k) {
    switch (k) {
        case 1:
            return r.Library;
        case 2:
            return r.Type;
        default:
            return r.JedecOrShape;
    }
}

// A row's key: the kind's prefix and the record's index, made in one allocation.
QString rowKey(QStringView prefix, int index) {
    char16_t digits[12];
    char16_t* end = digits + std::size(digits);
    char16_t* at = end;
    auto n = static_cast<unsigned>(index);
    do {
        *--at = static_cast<char16_t>(u'0' + n % 10);
        n /= 10;
    } while (n != 0);
    const auto count = static_cast<qsizetype>(end - at);
    QString key(prefix.size() + count, Qt::Uninitialized);
    QChar* out = key.data();
    std::copy(prefix.begin(), prefix.end(), out);
    std::copy(at, end, reinterpret_cast<char16_t*>(out) + prefix.size());
    return key;
}

bool blank(QStringView text) {
    for (QChar ch : text)
        if (ch != u' ') return false;
    return true;
}

template <class Result, class Field>
void addRows(forms::ListView& list, std::vector<Result>& results, QStringView prefix, QRgb colour,
             const std::vector<DisplayOption>& options, int columns, Field field) {
    const int first = list.ItemCount() + 1;
    const int last = static_cast<int>(results.size()) - 1;
    list.reserve(last);
    // The record fields of the shown columns, in their order; a list shorter than the kind's columns hides
    // the positions it does not hold.
    std::vector<int> shown;
    for (int k = 1; k <= columns; ++k)
        if (k < static_cast<int>(options.size()) && options[static_cast<size_t>(k)].Show != 0)
            shown.push_back(k);
    const QString local = QStringLiteral("STAT_LOCAL_LIB"), used = QStringLiteral("STAT_USEDIN_PROJECT");
    for (int i = first; i <= last; ++i) {
        Result& r = results[static_cast<size_t>(i)];
        forms::ListView::Item& row = list.Add(rowKey(prefix, i), r.Name);
        row.setForeColor(colour);  // every column of the row; the list's font makes its rows bold
        if ((r.Status & 2) == 2) row.setSmallIcon(local);
        if ((r.Status & 4) == 4) row.setSmallIcon(used);
        if (blank(r.Library)) r.Library = QStringLiteral("Project Library");
        int c = 0;
        for (const int k : shown) row.setSubItems(++c, field(r, k));
    }
}

}  // namespace

void frmO32_LibBrowser::BoldResultRows() {
    // Every row of a result list is bold: the lists' font says so once instead of every cell of every row,
    // and the column headers keep the plain font.
    for (int k = 0; k < 4; ++k) {
        forms::ListView* list = resultList(k);
        QFont plain = list->font();
        plain.setBold(false);
        QFont bold = plain;
        bold.setBold(true);
        list->setFont(bold);
        list->header()->setFont(plain);
    }
}

QRgb frmO32_LibBrowser::rowColour(int kind) const {
    const uint32_t bgr = ResultColours[static_cast<size_t>(ColourIndex[static_cast<size_t>(kind)])];
    return qRgb(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

void frmO32_LibBrowser::FillResultList(int iKind) {
    forms::ScreenPointer::set(forms::ScreenPointer::Hourglass);
    if (iKind < 0 || iKind > 3) {
        forms::ScreenPointer::set(forms::ScreenPointer::Default);
        return;
    }
    QString countText;
    switch (iKind) {
        case 0:
            countText = s_.ctx.message(QStringLiteral(" Part(s) found "), QStringLiteral("3323"));
            break;
        case 1:
            countText = s_.ctx.message(QStringLiteral(" Symbol(s) found "), QStringLiteral("3355"));
            break;
        case 2:
            countText = s_.ctx.message(QStringLiteral(" Package(s) found "), QStringLiteral("3340"));
            break;
        default:
            countText = QStringLiteral(" Padstack(s) found ");
            break;
    }
    forms::ListView* list = resultList(iKind);
    if (list->ItemCount() >= s_.resultCount(iKind)) {
        // Nothing new to list: only the count.
        forms::ScreenPointer::set(forms::ScreenPointer::Default);
        ShowBrowserMessage(
            compat::Str(static_cast<double>(s_.resultCount(iKind) - ResultMark[static_cast<size_t>(iKind)])) +
            countText);
        return;
    }
    const bool wasVisible = list->isVisible();
    const bool hadNoRows = list->ItemCount() == 0;
    list->setUpdatesEnabled(false);  // one repaint for all the new rows
    list->setSmallIcons(ilsBrowser);
    const QRgb colour = rowColour(iKind);
    const std::vector<DisplayOption>& options = s_.DisplayOptions[static_cast<size_t>(iKind)];
    {
        // The new rows reach the view in one insert (a sorted list sorts once); the rows listed before keep
        // their selection.
        forms::ListView::AppendFill fill(*list);
        switch (iKind) {
            case 0:
                addRows(*list, s_.PartResults, QStringLiteral("PART|3|"), colour, options, 12,
                        [](const PartResult& r, int k) -> const QString& { return columnField(r, k); });
                break;
            case 1:
                addRows(*list, s_.SymbolResults, QStringLiteral("SYM|3|"), colour, options, 5,
                        [](const SymbolResult& r, int k) -> const QString& { return columnField(r, k); });
                break;
            case 2:
                addRows(*list, s_.PackageResults, QStringLiteral("PKG|3|"), colour, options, 4, packageField);
                break;
            default:
                addRows(*list, s_.PadstackResults, QStringLiteral("PAD|3|"), colour, options, 3,
                        padstackField);
                break;
        }
    }
    // The first rows of a list size its columns to their texts; later rows keep what the user set.
    if (hadNoRows) list->resizeColumnsToContents();
    list->setUpdatesEnabled(true);
    list->setVisible(wasVisible);
    forms::ScreenPointer::set(forms::ScreenPointer::Default);
    const int found = s_.resultCount(iKind) - ResultMark[static_cast<size_t>(iKind)];
    ShowBrowserMessage(compat::Str(static_cast<double>(found)) + countText);
}

void frmO32_LibBrowser::BuildUploadList(int Mode) {
    if (Mode < 0 || Mode > 3) return;
    s_.UploadList.assign(1, com::BwrSearchResult{});
    forms::ListView* list = resultList(Mode);
    shr::CommandTokenizer key;
    const int rows = list->ItemCount();
    for (int i = 1; i <= rows; ++i) {
        forms::ListView::Item* row = list->ItemAt(i);
        if (!row || !row->Selected()) continue;
        key.Parse(row->Key(), u"|");
        const int n = compat::Nearest(key.TokenValue(3));
        int32_t kind = 0, status = 0;
        QString name, library;
        auto take = [&](const auto& results) {
            if (n < 1 || n >= static_cast<int>(results.size())) return false;
            const auto& r = results[static_cast<size_t>(n)];
            kind = r.Kind;
            status = r.Status;
            name = r.Name;
            library = r.Library;
            return true;
        };
        const bool ok = Mode == 0   ? take(s_.PartResults)
                        : Mode == 1 ? take(s_.SymbolResults)
                        : Mode == 2 ? take(s_.PackageResults)
                                    : take(s_.PadstackResults);
        if (!ok) continue;
        com::BwrSearchResult e;
        e.Status = kind | status;
        e.Name = name;
        // Objects of the project library carry no library path, whatever their kind. Any other names its
        // file as this system names it, so that the module it goes to can open it.
        const QString u = compat::UCase(compat::Trim(library));
        e.Library = u.isEmpty() || u == u"PROJECT LIBRARY" ? QString() : LibraryPath(s_.LibDir, library);
        s_.UploadList.push_back(e);
    }
}

}  // namespace oxl::browser
