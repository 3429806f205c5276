// The result lists' mouse: the count of selected rows and the selection flags, the pop-up menu of each kind
// with the tools that act on one row, the symbol sub-menu of a part with several symbols, sorting by a
// column, and dragging the selected rows to another module in the kind's library format.
#include <QApplication>
#include <QCursor>
#include <cmath>

#include "browser/data/maintenance.h"
#include "browser/window/frmO32_LibBrowser.h"
#include "platform/compat/numbers.h"
#include "platform/compat/strings.h"
#include "platform/forms/controls/data_object.h"
#include "platform/forms/geometry.h"
#include "platform/forms/runtime.h"
#include "platform/shr/tokenizer.h"
#include "shared/services/module_state.h"

namespace oxl::browser {
namespace {

// What differs between the four result lists when their rows are counted or their menu is opened.
// The kind number picks the entry: 0 parts, 1 symbols, 2 packages, 3 padstacks.
struct KindTools {
    const char* band;
    const char* countText;
    const char* countNumber;          // nullptr: never localised
    std::vector<const char*> oneRow;  // disabled while several rows are selected
};

// The table is built on the first call and shared afterwards. The index is used as given, so a
// caller must pass a kind from 0 to 3.
const KindTools& toolsOf(int kind) {
    static const KindTools tools[4] = {{"mnuPartProperty",
                                        "Part(s) Selected",
                                        "5035",
                                        {"ATB_PartViewSymbol", "ATB_PartViewPackage", "ATB_PartFindAlias",
                                         "ATB_PartProperties", "ATB_EditPart"}},
                                       {"mnuSymProperty",
                                        "Symbol(s) Selected",
                                        "5050",
                                        {"ATB_SymViewSymbol", "ATB_SymUsedbyPart", "ATB_SymProperties"}},
                                       {"mnuPkgProperty",
                                        "Package(s) Selected",
                                        "5024",
                                        {"ATB_PkgViewPackage", "ATB_PkgUsedbyPart", "ATB_PkgProperties"}},
                                       {"mnuPadProperty",
                                        "Padstack(s) Selected",
                                        nullptr,
                                        {"ATB_PadViewPadstack", "ATB_EditPad", "ATB_PadProperties"}}};
    return tools[kind];
}

// True for an empty or blank field and for the word NONE in any letter case, so " none " counts as
// no name.
bool namesNothing(const QString& field) {
    const QString t = compat::Trim(field);
    return t.isEmpty() || compat::UCase(t) == u"NONE";
}

// The loaded flag the main program's host keeps for a module.
bool editorLoaded(const QString& key) {
    // For O2KSCHED the kernel string asked for is MW_O2KSCHED; any value that rounds to a nonzero
    // number means loaded.
    return compat::Nearest(
               compat::StrToNumber(shared::KernelString(compat::UCase(QStringLiteral("mw_") + key)))) != 0;
}

}  // namespace

void frmO32_LibBrowser::enableTool(const char* name, bool on) {
    if (forms::Tool* t = atvBrowser->findTool(QString::fromLatin1(name))) t->setEnabled(on);
}

// Recounts from the list itself and refreshes both flags: three selected rows set both, one row
// sets only AnySelected, none clears both. DeleteFromLib also calls this when no record went.
void frmO32_LibBrowser::ShowSelectedCount(int kind) {
    const KindTools& tools = toolsOf(kind);
    const int count = resultList(kind)->selectedCount();
    MultiSelected[kind] = count > 1;
    AnySelected[kind] = count > 0;
    const QString text = tools.countNumber ? s_.ctx.message(QString::fromLatin1(tools.countText),
                                                            QString::fromLatin1(tools.countNumber))
                                           : QString::fromLatin1(tools.countText);
    ShowBrowserMessage(u' ' + QString::number(count) + u' ' + text);
}

void frmO32_LibBrowser::SearchResults_MouseUp(int kind, int Button, int, float, float) {
    if (kind < 0 || kind > 3 || IsModuleBusy(s_, QString::fromLatin1(BrowserKey))) return;
    forms::ListView* list = resultList(kind);
    const KindTools& tools = toolsOf(kind);
    // Must come before the menu code, which reads the MultiSelected flag set here.
    ShowSelectedCount(kind);
    if (Button != 2) return;
    // Sets these tools both ways on every right click, so a tool switched off below for one row
    // comes back for the next. The checks on the single row must therefore follow this loop.
    for (const char* t : tools.oneRow) enableTool(t, !MultiSelected[kind]);
    if (kind == 0) {
        enableTool("ATB_PartSendToSch", editorLoaded(QStringLiteral("O2KSCHED")));
        enableTool("ATB_PartSendToLay", editorLoaded(QStringLiteral("O2KLAYED")));
    }
    if (list->ItemCount() < 1) return;
    if (!MultiSelected[kind]) {
        forms::ListView::Item* row = list->SelectedItem();
        if (kind == 0 && row) {
            shr::CommandTokenizer t;
            t.Parse(row->Key(), u"|");
            // The key's third part is the record's index: "PART|3|17" leads to PartResults[17].
            // Records count from 1, so index 0 is refused. The index comes from the key because a
            // sorted row's position need not match its record.
            const int n = compat::Nearest(t.TokenValue(3));
            if (n >= 1 && n < static_cast<int>(s_.PartResults.size())) {
                const PartResult& r = s_.PartResults[static_cast<size_t>(n)];
                if (namesNothing(r.Symbols))
                    enableTool("ATB_PartViewSymbol", false);
                else
                    BuildSymbolGroups(r.Symbols);
                if (namesNothing(r.Package)) enableTool("ATB_PartViewPackage", false);
            }
        } else if (row && namesNothing(row->Text())) {
            // Kind 0 with a row is handled by the branch above, so the null entry is never passed
            // to enableTool.
            static const char* const view[4] = {nullptr, "ATB_SymViewSymbol", "ATB_PkgViewPackage",
                                                "ATB_PadViewPadstack"};
            enableTool(view[kind], false);
            if (kind == 3) enableTool("ATB_EditPad", false);
        }
    }
    if (forms::Band* band = atvBrowser->band(QString::fromLatin1(tools.band)))
        atvBrowser->popupBand(*band, QCursor::pos());
}

void frmO32_LibBrowser::BuildSymbolGroups(const QString& symbols) {
    // The band of the previous part goes first, so the sub-menu never mixes the symbols of two
    // parts.
    if (atvBrowser->band(QStringLiteral("mnuSymbolGroups")))
        atvBrowser->removeBand(QStringLiteral("mnuSymbolGroups"));
    forms::Tool* view = atvBrowser->findTool(QStringLiteral("ATB_PartViewSymbol"));
    if (!view) return;
    // Drops the link to the removed band; a part with a single symbol then keeps a plain tool with
    // no sub-menu.
    view->setSubBand(nullptr);
    shr::CommandTokenizer t;
    t.Parse(symbols, u",");
    // "A,B" gives two entries and a sub-menu; "A" alone stops here.
    if (t.Count() < 2) return;
    forms::Band& band = atvBrowser->addBand(QStringLiteral("mnuSymbolGroups"), forms::BandKind::Popup);
    for (int i = 1; i <= t.Count(); ++i) {
        // All entries share one name, and RunBrowserTool tells them apart by caption alone. The
        // caption must therefore stay the bare symbol name, as it is what gets viewed.
        forms::Tool& tool =
            band.addTool(6001, QStringLiteral("ATB_PARTVIEWSYMBOLGROUPS"), forms::ToolKind::Button);
        tool.setCaption(compat::Trim(t.Token(i)));
    }
    view->setSubBand(&band);
}

void frmO32_LibBrowser::SearchResults_ColumnClick(int kind, int column) {
    forms::ListView* list = resultList(kind);
    if (!list) return;
    list->SortKey = column;
    // The direction flips on every click, even when the column is a different one from the last.
    list->SortAscending = !list->SortAscending;
    list->setSorted(true);
}

void frmO32_LibBrowser::SearchResults_MouseMove(int kind, int Button, int, float X, float Y) {
    forms::ListView* list = resultList(kind);
    if (Button != 1 || !list || list->ItemCount() < 1 || !list->SelectedItem()) return;
    // A click that shakes a little is no drag: the pointer must leave the platform's drag distance first.
    QPointF& origin = dragOrigin_[static_cast<size_t>(kind)];
    // A negative x means no starting point is held, and the distance test is skipped.
    if (origin.x() >= 0) {
        // X and Y are in twips, so the pixel distance is converted before comparing. At 15 twips
        // to the pixel, a 10 pixel limit is 150: a move of 100 across and 60 down adds up to 160
        // and starts the drag.
        const double limit = forms::pixelsToTwips(QApplication::startDragDistance());
        if (std::abs(X - origin.x()) + std::abs(Y - origin.y()) < limit) return;
    }
    origin = QPointF(-1, -1);
    // Copy for every kind; a part may also be moved, and the target may scroll (the high bit).
    const int effects = kind == 0 ? static_cast<int>(0x80000003u) : 1;
    // The drag starts with an empty payload; SearchResults_OLESetData fills it in for this format.
    list->startDrag(LibraryClipFormats[static_cast<size_t>(kind)], QByteArray(), effects);
}

void frmO32_LibBrowser::SearchResults_OLESetData(int kind, forms::DataObject& Data, int DataFormat) {
    // Reset before the format check, so a request for another format leaves no rows of an earlier
    // drag in the list.
    s_.UploadList.assign(1, com::BwrSearchResult{});
    // Registered format numbers compare in their 16 bits (the kernel string holds the signed form).
    auto low16 = [](int f) { return static_cast<int16_t>(static_cast<uint16_t>(f & 0xFFFF)); };
    // For example, 49443 and -16093 are the same 16 bits and must match.
    if (low16(DataFormat) != low16(LibraryClipFormats[static_cast<size_t>(kind)])) return;
    BuildUploadList(kind);
    // The payload carries only the current row's key, while the upload list built above holds
    // every selected row with a valid record.
    forms::ListView::Item* row = resultList(kind)->SelectedItem();
    QByteArray payload;
    if (row) {
        // The key's UTF-16 code units, low byte first, no terminator.
        const QString key = compat::Trim(row->Key());
        // Each character gives two bytes, so "PART|3|17" becomes 18 bytes, starting 50 00 for the
        // P.
        for (QChar c : key) {
            payload.append(static_cast<char>(c.unicode() & 0xFF));
            payload.append(static_cast<char>(c.unicode() >> 8));
        }
    } else {
        // Without a current row the payload is a single zero byte rather than empty.
        payload = QByteArray(1, '\0');
    }
    Data.SetData(payload, DataFormat);
    // Comes after BuildUploadList, the same order the send and edit tools keep.
    OLESetDropData();
}

void frmO32_LibBrowser::SearchResults_OLECompleteDrag(int, int&) {
    forms::ScreenPointer::set(forms::ScreenPointer::Default);
}

void frmO32_LibBrowser::SearchOptions_MouseMove(int kind, int row, int col) {
    forms::O2kGrid* grid = optionGrid(kind);
    // Outside the grid's cells the previous tip text stays as it was.
    if (!grid || row < 0 || col < 0 || row >= grid->Rows() || col >= grid->Cols()) return;
    grid->setToolTipText(grid->TextMatrix(row, col));
}

}  // namespace oxl::browser
