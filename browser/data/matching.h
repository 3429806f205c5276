#pragma once
// The search criteria of the four kinds and the matchers that test a result record against them.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <string_view>

#include "browser/data/records.h"
#include "o2kbrwsr_export.h"

namespace oxl::browser {

// Number of criteria (search-option rows) by kind: part 15, symbol 8, package 5, padstack 4.
O2KBRWSR_EXPORT int CriteriaCount(int kind);

struct SearchOptions {
    int32_t SearchAllConditions = 1;  // 1: every filled criterion must match; 0: one suffices
    bool CaseSensitive = false;
    bool NumericSearch = false;
};

// Criteria of one kind, element i the criterion of row i (element 0 unused); an empty one is not used.
using Criteria = QStringList;

// The digits, "?" and "*" of a text, in their order.
O2KBRWSR_EXPORT QString NumericName(const QString& text);
// "?" one character, "*" any run, "#" one digit, "[...]" and "[!...]" groups, by character code. A "["
// without its closing "]" stands for itself.
O2KBRWSR_EXPORT bool PatternMatch(const QString& text, const QString& pattern);
// Every ","-pattern of sLookUp counted against every ","-token of sType (trimmed both); S0 becomes true when
// the matching pairs are at least as many as the patterns.
O2KBRWSR_EXPORT bool CompareMultiType(bool& S0, const QString& sType, const QString& sLookUp);
// CompareMultiType's test of many fields against one look-up: its patterns split, trimmed and prepared once.
class O2KBRWSR_EXPORT MultiTypeMatcher {
public:
    explicit MultiTypeMatcher(const QString& sLookUp);
    // True when the matching pairs of sType's ","-tokens and the patterns are at least as many as the
    // patterns.
    bool matches(QStringView sType) const;

private:
    QStringList patterns_;
};
// Component Pos (1-based, "\"-separated) of some ","-entry of sType matches the pattern.
O2KBRWSR_EXPORT bool CompareOxspiceString(bool& S0, const QString& sType, const QString& sLookUp,
                                          int32_t Pos);

// A quick test on a library entry's 8-bit name before its record is built: the literal start of the Name
// pattern (up to its first wildcard, ASCII only). It rejects only names the matcher would reject too, and
// only when the Name criterion alone decides (all conditions, or no other criterion filled).
class O2KBRWSR_EXPORT NamePrefilter {
public:
    NamePrefilter() = default;
    NamePrefilter(int kind, const Criteria& c, const SearchOptions& o);
    bool active() const { return !prefix_.empty(); }
    // Inline: a search asks this of every name of every library.
    bool rejects(std::string_view name) const {
        if (prefix_.empty()) return false;
        if (name.size() < prefix_.size()) return true;
        for (size_t i = 0; i < prefix_.size(); ++i) {
            const auto b = static_cast<unsigned char>(name[i]);
            if (b >= 0x80) return false;  // beyond ASCII the full match decides
            const char ch = caseSensitive_ || b < 'a' || b > 'z' ? static_cast<char>(b)
                                                                 : static_cast<char>(b - 'a' + 'A');
            if (ch != prefix_[i]) return true;
        }
        return false;
    }

    // The first row from `from` on and below `end` whose name the first byte alone does not reject, else
    // end; firsts holds each row's first name byte, 0 for an empty name (LibraryInfoRows::firsts).
    size_t next(std::string_view firsts, size_t from, size_t end) const {
        if (prefix_.empty()) return from;
        const auto first = static_cast<unsigned char>(prefix_[0]);
        const unsigned char other = caseSensitive_ || first < 'A' || first > 'Z'
                                        ? first
                                        : static_cast<unsigned char>(first - 'A' + 'a');
        for (; from < end; ++from) {
            const auto b = static_cast<unsigned char>(firsts[from]);
            if (b == first || b == other || b == 0 || b >= 0x80) break;
        }
        return from;
    }

private:
    std::string prefix_;
    bool caseSensitive_ = false;
};

O2KBRWSR_EXPORT bool MatchPartCriteria(const PartResult& r, const Criteria& c, const SearchOptions& o);
O2KBRWSR_EXPORT bool MatchSymbolCriteria(const SymbolResult& r, const Criteria& c, const SearchOptions& o);
O2KBRWSR_EXPORT bool MatchPackageCriteria(const PackageResult& r, const Criteria& c, const SearchOptions& o);
O2KBRWSR_EXPORT bool MatchPadstackCriteria(const PackageResult& r, const Criteria& c, const SearchOptions& o);

}  // namespace oxl::browser
