/*
 * Swaps the kernel symbol held under an id for one read from a library file, and draws such a
 * symbol at a given placement.
 */
#include "main/settings/preview.h"

#include <QFile>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/paths.h"
#include "platform/compat/strings.h"

namespace oxl::main {

void LoadPreviewSymbol(int32_t& errorFlag, int32_t& id, const QString& libraryPath,
                       const QString& symbolName) {
    // Failure is assumed until the load succeeds, so every earlier way out reports 1.
    errorFlag = 1;
    const int32_t library =
        E_OpenLibrary(QFile::encodeName(compat::paths::fromStored(libraryPath)).constData(), "OxlenSLL20", 0);
    if (library <= 0) return;
    const int32_t entry = E_OpenLibToRead(library, compat::toAnsi(symbolName).constData());
    if (entry > 0) {
        // The old symbol is deleted only once the new one is found; a name missing from the
        // library leaves it in place.
        if (S_Symbol(id) != 0) OM_Delete(DB_SymbMap(), id);
        id = S_LoadSymbol(id, entry);
        if (id != 0) {
            errorFlag = 0;
            O_Rename(S_Symbol(id), compat::toAnsi(compat::Trim(symbolName)).constData());
        }
    }
    E_CloseLibrary(library);
}

void DrawPreviewSymbol(int32_t dc, int32_t id, int32_t x, int32_t y, int32_t angle, int32_t mirror,
                       int32_t mode) {
    S_SetCompLocation(x, y, angle, mirror);
    S_DrawSymbol(dc, id, mode, mode);
}

}  // namespace oxl::main
