#pragma once
// Texts and items of symbols, components, the layout and branches, symbol drawing and library symbols live
// with the family's procedures (shared/family).
#include "shared/family/symbol_items.h"
#include "spice/data/module.h"

namespace oxl::spice {

using shared::CoverSymbolEntries;
using shared::DeleteLibrarySymbol;
using shared::DeleteTextsByMask;
using shared::DrawSymbolAt;
using shared::DrawTextLabel;
using shared::kEntryHitKind;
using shared::LoadLibrarySymbol;
using shared::OpenSymbolLibraryCheck;
using shared::SaveLibrarySymbol;

}  // namespace oxl::spice
