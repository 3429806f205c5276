#pragma once
// Texts and items of symbols, components, the layout and branches; symbol drawing; symbols in library
// files ("OxlenSLL20").
#include <QString>
#include <cstdint>

#include "oxlfamily_export.h"
#include "oxlkrn/records.h"
#include "shared/family/family_module.h"
#include "shared/spicedata/spice_tag.h"

namespace oxl::shared {

// The owner kinds, the SPICE text mask and OwnerItemList come with the SPICE tag.
constexpr int32_t kEntryHitKind = 21;  // a pick hit a symbol entry (pin)

OXLFAMILY_EXPORT void DeleteTextsByMask(int32_t ownerKind, int32_t owner, int32_t mask);
OXLFAMILY_EXPORT void CoverSymbolEntries(const FamilyModule& m, int32_t& status, int32_t symbol, int32_t x,
                                         int32_t y, int32_t& index, int32_t& kind);
// sizeIndex is kept within the table's rows.
OXLFAMILY_EXPORT void DrawTextLabel(const FamilyModule& m, int32_t dc, int32_t x, int32_t y,
                                    const QString& text, int32_t sizeIndex, int32_t textMode, int32_t colour,
                                    int32_t drawMode);
OXLFAMILY_EXPORT void DrawSymbolAt(int32_t dc, int32_t symbol, int32_t x, int32_t y, int32_t angle,
                                   int32_t flags, int32_t mode, int32_t drawFlags);

OXLFAMILY_EXPORT void DeleteLibrarySymbol(int32_t& status, const QString& libPath, const QString& name);
OXLFAMILY_EXPORT void SaveLibrarySymbol(int32_t& status, const QString& libPath, int32_t symbol,
                                        const QString& name);
// Loads the library symbol; with the id of a design symbol it replaces that symbol and keeps its id. The
// old symbol goes only once the new one is loaded: a failed load keeps it.
OXLFAMILY_EXPORT void LoadLibrarySymbol(int32_t& status, int32_t& symbol, const QString& libPath,
                                        const QString& name);
OXLFAMILY_EXPORT void OpenSymbolLibraryCheck(int32_t& status, const QString& libPath, const QString& name);

}  // namespace oxl::shared
