#pragma once
// Result records of the four kinds and how they are built from the kernel's library texts: a part's text is
// its package name, one blank and the properties; a symbol's, package's or padstack's text is its
// properties. Properties are separated by the character of byte 0x80.
#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "o2kbrwsr_export.h"

namespace oxl::browser {

struct PartResult {
    int32_t Kind = 0;    // 1: marked by Select All
    int32_t Status = 0;  // 2: also in the project library, 4: used by the project
    QString Library, Name, Description, Symbols, FirstSymbol, Package, PackageType, Manufacturer, Technology,
        Type, ExternalIndexCode, SimulationFunction, SpiceSimulationRef, SpiceRefs, Spare1, Spare2;
    bool operator==(const PartResult&) const = default;
};

struct SymbolResult {
    int32_t Kind = 0, Status = 0;
    QString Library, Name, Description, Type, SimulationFunction, SpiceRefs, Spare1, Spare2;
    bool operator==(const SymbolResult&) const = default;
};

// Packages, and padstacks (JedecOrShape then holds the pad shape).
struct PackageResult {
    int32_t Kind = 0, Status = 0;
    QString Library, Name, Description, Type, JedecOrShape;
    bool operator==(const PackageResult&) const = default;
};

// Package before the first blank, then the ten properties; without a blank the whole text is both the
// package and the property text. FirstSymbol is the first of the ","-separated symbols.
O2KBRWSR_EXPORT void SetPartProperties(PartResult& r, const QString& text);
// The field texts last made from parts' 8-bit texts, one per field: parts listed together often share a
// package, a maker, a type or a technology, and then share one string instead of each making its own.
class PartTextFields {
public:
    static constexpr size_t kFields = 11;  // the package and the ten properties
    struct Last {
        std::string bytes;
        QString text;
    };
    std::array<Last, kFields> last;
};
// The same from the text in the library's 8-bit code, as a library search reads it; with `reuse`, a field
// equal to the one before in the same place is that one's string.
O2KBRWSR_EXPORT void SetPartProperties(PartResult& r, std::string_view ansi, PartTextFields* reuse = nullptr);
// Symbol: description, type, simulation function, SPICE references (and two more of project symbols).
O2KBRWSR_EXPORT void SetSymbolProperties(SymbolResult& r, const QString& text, bool withSpares);
// Package: description, type, JEDEC name; padstack: description, type, shape.
O2KBRWSR_EXPORT void SetPackageProperties(PackageResult& r, const QString& text);

}  // namespace oxl::browser
