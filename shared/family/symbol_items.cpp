/*
 * Works on symbols through the kernel: deletes texts from an owner's list, finds what lies under a
 * point, draws symbols and labels, and moves symbols between design and library file. The library
 * procedures share one pattern: status starts at 1 and turns 0 only when the library, the named
 * entry and the work on it all succeeded. A library that was opened is closed on success and on
 * failure.
 */
#include "shared/family/symbol_items.h"

#include <QFile>
#include <algorithm>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "shared/family/design_context.h"

namespace oxl::shared {

using spice::OwnerItemList;

namespace {
const char* const kLibraryKind = "OxlenSLL20";

QByteArray ansi(const QString& s) {
    return compat::toAnsi(s);
}
}  // namespace

void DeleteTextsByMask(int32_t ownerKind, int32_t owner, int32_t mask) {
    const int32_t list = OwnerItemList(ownerKind, owner);
    if (list == 0) return;
    // Each search restarts at position 1, so no position from before a deletion is used again. A
    // failed deletion must end the loop, or the same text would be found forever.
    for (int32_t p; (p = OA_SearchMask(list, 1, mask)) > 0;)
        if (OA_Delete(list, p) == 0) break;
}

void CoverSymbolEntries(const FamilyModule& m, int32_t& status, int32_t symbol, int32_t x, int32_t y,
                        int32_t& index, int32_t& kind) {
    status = 1;
    kind = 0;
    index = OA_Cover(S_SymbolEntryArray(symbol), 1, x, y, m.PickDistance, 0, 0, 0);
    if (index > 0) {
        // Entries come first: an item under the same point is looked for only when no entry is
        // hit, and kind 0 with status 0 means an item.
        kind = kEntryHitKind;
    } else {
        index = OA_Cover(S_SymbolItemArray(symbol), 1, x, y, m.PickDistance, 0, 0, 0);
    }
    if (index > 0)
        status = 0;
    else
        index = 0;
}

void DrawTextLabel(const FamilyModule& m, int32_t dc, int32_t x, int32_t y, const QString& text,
                   int32_t sizeIndex, int32_t textMode, int32_t colour, int32_t drawMode) {
    // Three numbers per row: sizeIndex 40 is held at row 31 and reads elements 93 and 94 of the
    // 96.
    const size_t row = size_t(std::clamp(sizeIndex, 0, 31));
    G_SetDrawMode(dc, drawMode);
    G_SetStyle(dc, 0);
    G_SetColor(dc, colour);
    G_SetWidth(dc, 1);
    G_SetTextMode(dc, textMode, m.tables.TextSizeTable[row * 3], m.tables.TextSizeTable[row * 3 + 1]);
    G_Text(dc, x, y, ansi(text).constData());
}

void DrawSymbolAt(int32_t dc, int32_t symbol, int32_t x, int32_t y, int32_t angle, int32_t flags,
                  int32_t mode, int32_t drawFlags) {
    // S_DrawSymbol takes no position, so the location must be set before it.
    S_SetCompLocation(x, y, angle, flags);
    S_SetPadLocation(0, 0, 0);
    S_DrawSymbol(dc, symbol, mode, drawFlags);
}

void DeleteLibrarySymbol(int32_t& status, const QString& libPath, const QString& name) {
    status = 1;
    const int32_t lib = E_OpenLibrary(QFile::encodeName(libPath).constData(), kLibraryKind, -1);
    if (lib == 0) return;
    if (E_OpenLibToRead(lib, ansi(name).constData()) != 0 &&
        E_DeleteLibObject(lib, ansi(name).constData()) != 0)
        status = 0;
    E_CloseLibrary(lib);
}

void SaveLibrarySymbol(int32_t& status, const QString& libPath, int32_t symbol, const QString& name) {
    status = 1;
    const int32_t lib = E_OpenLibrary(QFile::encodeName(libPath).constData(), kLibraryKind, -1);
    if (lib == 0) return;
    if (const int32_t write = E_OpenLibToWrite(lib, ansi(name).constData())) {
        // The order counts: E_CloseLibWrite runs only after a successful save, and its failure
        // also leaves status at 1.
        if (S_SaveSymbol(symbol, write) != 0 && E_CloseLibWrite(lib) != 0) status = 0;
    }
    E_CloseLibrary(lib);
}

void LoadLibrarySymbol(int32_t& status, int32_t& symbol, const QString& libPath, const QString& name) {
    status = 1;
    const int32_t lib = E_OpenLibrary(QFile::encodeName(libPath).constData(), kLibraryKind, 0);
    if (lib == 0) return;
    if (const int32_t entry = E_OpenLibToRead(lib, ansi(name).constData())) {
        // The kernel decodes the library symbol before it replaces the design's symbol of that id, so a
        // failed load leaves the old symbol in place.
        const int32_t id = S_LoadSymbol(S_Symbol(symbol) != 0 ? symbol : 0, entry);
        if (id != 0) {
            // The id changes only on success; a caller who passed 0 or an id without a symbol
            // learns the new one here.
            symbol = id;
            status = 0;
        }
    }
    E_CloseLibrary(lib);
}

void OpenSymbolLibraryCheck(int32_t& status, const QString& libPath, const QString& name) {
    status = 1;
    const int32_t lib = E_OpenLibrary(QFile::encodeName(libPath).constData(), kLibraryKind, 0);
    if (lib == 0) return;
    if (E_OpenLibToRead(lib, ansi(name).constData()) != 0) status = 0;
    E_CloseLibrary(lib);
}

}  // namespace oxl::shared
