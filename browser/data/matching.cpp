#include "browser/data/matching.h"

#include "platform/compat/strings.h"
#include "platform/shr/tokenizer.h"

namespace oxl::browser {
namespace {

// A "[" that no "]" closes is written as the group "[[]", which stands for the character itself.
QString closeOpenBrackets(const QString& pattern) {
    QString out;
    out.reserve(pattern.size() + 4);
    qsizetype i = 0;
    while (i < pattern.size()) {
        if (pattern[i] != u'[') {
            out += pattern[i++];
            continue;
        }
        const qsizetype close = pattern.indexOf(u']', i + 1);
        if (close < 0) {
            out += QStringLiteral("[[]");
            ++i;
        } else {
            out += QStringView(pattern).mid(i, close - i + 1);
            i = close + 1;
        }
    }
    return out;
}

// Walks the criteria in comparison order: any condition ends at the first that passes, all conditions at the
// first that fails; empty criteria are passed over, and with none filled nothing matches.
class Walker {
public:
    explicit Walker(int32_t all) : all_(all != 0) {}
    // True when the walk is decided (the caller returns result()).
    template <class F>
    bool step(const QString& criterion, F pass) {
        if (criterion.isEmpty()) return false;
        any_ = true;
        const bool ok = pass();
        if (!all_ && ok) decided_ = 1;
        if (all_ && !ok) decided_ = 0;
        return decided_ >= 0;
    }
    bool result() const { return decided_ >= 0 ? decided_ == 1 : all_ && any_; }

private:
    bool all_;
    bool any_ = false;
    int decided_ = -1;
};

QString prepared(const QString& field, const SearchOptions& o) {
    if (o.CaseSensitive) return field;
    // A field of ASCII without small letters (the usual name) is its own upper case: no copy is made.
    for (const QChar ch : field)
        if (ch.unicode() >= 0x80 || (ch >= u'a' && ch <= u'z')) return compat::UCase(field);
    return field;
}

// A criterion without a copy: every search row asks for each of them.
const QString& crit(const Criteria& c, int row) {
    static const QString none;
    return row < c.size() ? c[row] : none;
}

bool multi(const QString& field, const QString& lookUp) {
    bool s0 = false;
    return CompareMultiType(s0, field, lookUp);
}

bool spice(const QString& field, const QString& lookUp, int pos) {
    bool s0 = false;
    return CompareOxspiceString(s0, field, lookUp, pos);
}

}  // namespace

int CriteriaCount(int kind) {
    switch (kind) {
        case 0:
            return 15;
        case 1:
            return 8;
        case 2:
            return 5;
        case 3:
            return 4;
        default:
            return 0;
    }
}

QString NumericName(const QString& text) {
    QString out;
    for (QChar ch : text)
        if ((ch >= u'0' && ch <= u'9') || ch == u'?' || ch == u'*') out += ch;
    return out;
}

bool PatternMatch(const QString& text, const QString& pattern) {
    // A pattern of plain characters, maybe ending in stars (the usual "74*"), is the text itself or its
    // start: told without compiling the pattern.
    qsizetype plain = 0;
    while (plain < pattern.size() && pattern[plain] != u'?' && pattern[plain] != u'#' &&
           pattern[plain] != u'*' && pattern[plain] != u'[')
        ++plain;
    if (plain == pattern.size()) return text == pattern;
    bool starsOnly = true;
    for (qsizetype i = plain; i < pattern.size() && starsOnly; ++i) starsOnly = pattern[i] == u'*';
    // Compared by length and content: a null text (a field a record lacks) is empty, which "*" matches.
    if (starsOnly)
        return text.size() >= plain && QStringView(text).left(plain) == QStringView(pattern).left(plain);
    bool error = false;
    if (!pattern.contains(u'[')) return compat::Like(text, pattern, false, &error) && !error;
    return compat::Like(text, closeOpenBrackets(pattern), false, &error) && !error;
}

NamePrefilter::NamePrefilter(int kind, const Criteria& c, const SearchOptions& o)
    : caseSensitive_(o.CaseSensitive) {
    const QString name = crit(c, 1);
    if (name.isEmpty() || o.NumericSearch) return;
    if (o.SearchAllConditions == 0) {
        for (int row = 3; row <= CriteriaCount(kind); ++row)
            if (!crit(c, row).isEmpty()) return;  // another criterion may pass the record
    }
    for (QChar ch : name) {
        if (ch == u'?' || ch == u'*' || ch == u'#' || ch == u'[' || ch.unicode() >= 0x80) break;
        prefix_ += static_cast<char>(ch.unicode());
    }
}

MultiTypeMatcher::MultiTypeMatcher(const QString& sLookUp) {
    if (sLookUp.isEmpty()) return;
    for (const QString& e : sLookUp.split(u',')) {
        const QString p = compat::Trim(e);
        patterns_ << (p.contains(u'[') ? closeOpenBrackets(p) : p);
    }
}

bool MultiTypeMatcher::matches(QStringView sType) const {
    int pairs = 0;
    qsizetype from = 0;
    while (from <= sType.size()) {
        qsizetype to = sType.indexOf(u',', from);
        if (to < 0) to = sType.size();
        // The token without its blanks, as Trim gives it.
        qsizetype b = from, e = to;
        while (b < e && sType[b] == u' ') ++b;
        while (e > b && sType[e - 1] == u' ') --e;
        const QStringView token = sType.mid(b, e - b);
        for (const QString& p : patterns_) {
            bool error = false;
            if (compat::Like(token, p, false, &error) && !error) ++pairs;
        }
        from = to + 1;
    }
    return pairs >= patterns_.size();
}

bool CompareMultiType(bool& S0, const QString& sType, const QString& sLookUp) {
    if (MultiTypeMatcher(sLookUp).matches(sType)) S0 = true;
    return S0;
}

bool CompareOxspiceString(bool& S0, const QString& sType, const QString& sLookUp, int32_t Pos) {
    shr::CommandTokenizer entries, parts;
    entries.Parse(sType, u",");
    int matches = 0;
    for (int i = 1; i <= entries.Count(); ++i) {
        parts.Parse(entries.Token(i), u"\\");
        if (PatternMatch(compat::Trim(parts.Token(Pos)), sLookUp)) ++matches;
    }
    S0 = matches >= 1;
    return S0;
}

bool MatchPartCriteria(const PartResult& r, const Criteria& c, const SearchOptions& o) {
    // The record itself stays as it is: the fields are compared in prepared copies.
    Walker w(o.SearchAllConditions);
    auto pattern = [&](const QString& field, int row) {
        return w.step(crit(c, row), [&] { return PatternMatch(prepared(field, o), crit(c, row)); });
    };
    auto listed = [&](const QString& field, int row) {
        return w.step(crit(c, row), [&] { return multi(prepared(field, o), crit(c, row)); });
    };
    auto reference = [&](int row, int pos) {
        return w.step(crit(c, row), [&] { return spice(prepared(r.SpiceRefs, o), crit(c, row), pos); });
    };
    const bool decided = w.step(crit(c, 1), [&] {
        const QString name = prepared(r.Name, o);
        return PatternMatch(o.NumericSearch ? NumericName(name) : name, crit(c, 1));
    });
    // The steps stop at the first decisive criterion.
    (void)(decided || pattern(r.Package, 5) || pattern(r.Description, 3) ||
           pattern(r.ExternalIndexCode, 10) || pattern(r.SpiceSimulationRef, 12) ||
           pattern(r.Manufacturer, 7) || listed(r.Type, 9) || pattern(r.Technology, 8) ||
           pattern(r.PackageType, 6) || listed(r.SimulationFunction, 11) || reference(13, 1) ||
           reference(14, 2) || reference(15, 3) || listed(r.Symbols, 4));
    return w.result();
}

namespace {

// The name criterion of every kind.
bool nameStep(Walker& w, const QString& name, const Criteria& c, const SearchOptions& o) {
    return w.step(crit(c, 1), [&] {
        const QString n = prepared(name, o);
        return PatternMatch(o.NumericSearch ? NumericName(n) : n, crit(c, 1));
    });
}

// Any condition: the whole field as one pattern; all conditions: element by element.
bool typeStep(Walker& w, const QString& field, const Criteria& c, int row, const SearchOptions& o) {
    return w.step(crit(c, row), [&] {
        const QString f = prepared(field, o);
        return o.SearchAllConditions != 0 ? multi(f, crit(c, row)) : PatternMatch(f, crit(c, row));
    });
}

bool patternStep(Walker& w, const QString& field, const Criteria& c, int row, const SearchOptions& o) {
    return w.step(crit(c, row), [&] { return PatternMatch(prepared(field, o), crit(c, row)); });
}

bool referenceStep(Walker& w, const QString& refs, const Criteria& c, int row, int pos,
                   const SearchOptions& o) {
    return w.step(crit(c, row), [&] { return spice(prepared(refs, o), crit(c, row), pos); });
}

}  // namespace

bool MatchSymbolCriteria(const SymbolResult& r, const Criteria& c, const SearchOptions& o) {
    Walker w(o.SearchAllConditions);
    (void)(nameStep(w, r.Name, c, o) || patternStep(w, r.Description, c, 3, o) ||
           typeStep(w, r.Type, c, 4, o) || typeStep(w, r.SimulationFunction, c, 5, o) ||
           referenceStep(w, r.SpiceRefs, c, 6, 1, o) || referenceStep(w, r.SpiceRefs, c, 7, 2, o) ||
           referenceStep(w, r.SpiceRefs, c, 8, 3, o));
    return w.result();
}

bool MatchPackageCriteria(const PackageResult& r, const Criteria& c, const SearchOptions& o) {
    Walker w(o.SearchAllConditions);
    (void)(nameStep(w, r.Name, c, o) || patternStep(w, r.Description, c, 3, o) ||
           typeStep(w, r.Type, c, 4, o) || patternStep(w, r.JedecOrShape, c, 5, o));
    return w.result();
}

bool MatchPadstackCriteria(const PackageResult& r, const Criteria& c, const SearchOptions& o) {
    Walker w(o.SearchAllConditions);
    (void)(nameStep(w, r.Name, c, o) || typeStep(w, r.Type, c, 3, o) || typeStep(w, r.JedecOrShape, c, 4, o));
    return w.result();
}

}  // namespace oxl::browser
