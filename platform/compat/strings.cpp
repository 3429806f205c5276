/*
 * Trims, changes case, searches, compares and pattern-matches text, and formats a timestamp. The
 * functions keep no state between calls and return new values, leaving their input as it was. Like
 * works in two stages: compileLike turns the pattern into a token list, then a loop in Like walks
 * text and tokens together, asking matchOne about one character at a time. Both stages pass
 * characters through the same fold, so pattern and text must be given the same ignoreCase or they
 * would not meet.
 */
#include "platform/compat/strings.h"

#include <vector>

#include "platform/compat/codec.h"

namespace oxl::compat {
namespace {

bool inAnsi(QChar c) {
    bool lossy = false;
    toAnsi(QStringView(&c, 1), &lossy);
    return !lossy;
}

// A case change never leaves the 8-bit code page: the micro sign stays itself, not a Greek capital.
QChar changeCase(QChar c, bool upper) {
    // Half of a surrogate pair has no case of its own, so characters outside the basic plane pass
    // through unchanged.
    if (c.isSurrogate()) return c;
    const QChar changed = upper ? c.toUpper() : c.toLower();
    // Only a change that would take a character out of the code page is undone; a character
    // already outside it changes freely. The test against 0x80 spares ASCII the conversions.
    if (changed != c && c.unicode() >= 0x80 && inAnsi(c) && !inAnsi(changed)) return c;
    return changed;
}

QChar fold(QChar c, bool ignoreCase) {
    return ignoreCase ? c.toCaseFolded() : c;
}

struct Range {
    QChar from, to;
};

// ch counts only for Literal, ranges and negate only for Set. Literals and range ends are stored
// already folded.
struct LikeToken {
    enum Kind { Literal, Any, Digit, Star, Set };
    explicit LikeToken(Kind k, QChar c = {}) : kind(k), ch(c) {}
    Kind kind;
    QChar ch;
    std::vector<Range> ranges;
    bool negate = false;
};

// Compiles a pattern; false for an unclosed "[" or a reversed range.
bool compileLike(QStringView pattern, bool ignoreCase, std::vector<LikeToken>& out) {
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'?') {
            out.emplace_back(LikeToken::Any);
        } else if (c == u'#') {
            out.emplace_back(LikeToken::Digit);
        } else if (c == u'*') {
            // A run of stars matches what one star does, so "a**b" compiles to the same tokens as
            // "a*b".
            if (out.empty() || out.back().kind != LikeToken::Star) out.emplace_back(LikeToken::Star);
        } else if (c == u'[') {
            // The first "]" after the bracket closes the list, so "]" cannot be a member of it.
            const qsizetype close = pattern.indexOf(u']', i + 1);
            if (close < 0) return false;
            QStringView list = pattern.mid(i + 1, close - i - 1);
            i = close;
            if (list.isEmpty()) continue;  // "[]" matches the empty text
            LikeToken t(LikeToken::Set);
            if (list.front() == u'!') {
                t.negate = true;
                list = list.mid(1);
            }
            // "[a-c-e]" gives the range a to c, then "-" and "e" as single characters: at the
            // second "-" too few characters are left for another range.
            for (qsizetype k = 0; k < list.size(); ++k) {
                const QChar from = list[k];
                // "-" first or last in the list is itself.
                if (k + 2 < list.size() && list[k + 1] == u'-') {
                    const QChar to = list[k + 2];
                    // Folding comes before the order check: "[a-Z]" is the range a to z when case
                    // is ignored, but reversed, and so an error, when it is not.
                    const QChar f = fold(from, ignoreCase), e = fold(to, ignoreCase);
                    if (e < f) return false;
                    t.ranges.push_back({f, e});
                    k += 2;
                } else {
                    const QChar f = fold(from, ignoreCase);
                    t.ranges.push_back({f, f});
                }
            }
            out.push_back(std::move(t));
        } else {
            out.emplace_back(LikeToken::Literal, fold(c, ignoreCase));
        }
    }
    return true;
}

bool matchOne(const LikeToken& t, QChar c) {
    switch (t.kind) {
        case LikeToken::Literal:
            return t.ch == c;
        case LikeToken::Any:
            return true;
        case LikeToken::Digit:
            return c >= u'0' && c <= u'9';
        case LikeToken::Set: {
            bool in = false;
            for (const Range& r : t.ranges)
                if (c >= r.from && c <= r.to) {
                    in = true;
                    break;
                }
            return in != t.negate;
        }
        // Like handles stars itself before it calls matchOne, since a star may take any number of
        // characters.
        case LikeToken::Star:
            return false;
    }
    return false;
}

}  // namespace

// Only the plain space is removed; tabs and line ends stay. For text of spaces alone the second
// loop stops at b, giving an empty result.
QString Trim(QStringView text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == u' ') ++b;
    while (e > b && text[e - 1] == u' ') --e;
    return text.mid(b, e - b).toString();
}

QString LTrim(QStringView text) {
    qsizetype b = 0;
    while (b < text.size() && text[b] == u' ') ++b;
    return text.mid(b).toString();
}

QString RTrim(QStringView text) {
    qsizetype e = text.size();
    while (e > 0 && text[e - 1] == u' ') --e;
    return text.left(e).toString();
}

// Changing one QChar at a time keeps the length, so positions found in the result also hold in the
// source.
QString UCase(QStringView text) {
    QString out = text.toString();
    for (QChar& c : out) c = changeCase(c, true);
    return out;
}

QString LCase(QStringView text) {
    QString out = text.toString();
    for (QChar& c : out) c = changeCase(c, false);
    return out;
}

// Positions count from 1 and 0 means not found: "bc" in "abcabc" is at 2 from start 1 and at 5
// from start 3. An empty find gives start back, except when start lies past the end, so empty text
// always gives 0.
int InStr(int start, QStringView text, QStringView find, bool ignoreCase) {
    if (start < 1) start = 1;
    if (start > text.size()) return 0;
    if (find.isEmpty()) return start;
    const qsizetype at = text.indexOf(find, start - 1, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return at < 0 ? 0 : static_cast<int>(at) + 1;
}

bool Like(QStringView text, QStringView pattern, bool ignoreCase, bool* patternError) {
    if (patternError) *patternError = false;
    std::vector<LikeToken> toks;
    // The whole pattern is compiled first, so a malformed one is reported even where the text
    // would have failed to match earlier.
    if (!compileLike(pattern, ignoreCase, toks)) {
        if (patternError) *patternError = true;
        return false;
    }
    // Single-character tokens and "*": the classic backtracking to the last star is complete.
    std::size_t p = 0;
    qsizetype s = 0;
    std::size_t starP = std::string::npos;
    qsizetype starS = 0;
    while (s < text.size()) {
        const QChar c = fold(text[s], ignoreCase);
        if (p < toks.size() && toks[p].kind == LikeToken::Star) {
            starP = p++;
            starS = s;
        } else if (p < toks.size() && matchOne(toks[p], c)) {
            ++p;
            ++s;
        } else if (starP != std::string::npos) {
            // On a mismatch the last star takes one more character and matching resumes just after
            // it. For "aab" against "*ab", the star first takes nothing and "b" fails on the
            // second "a"; it then takes the first "a" and the rest matches.
            p = starP + 1;
            s = ++starS;
        } else {
            return false;
        }
    }
    while (p < toks.size() && toks[p].kind == LikeToken::Star) ++p;
    // The text is used up here, so any token left other than a star still wants a character: "ab"
    // does not match "ab?".
    return p == toks.size();
}

// Case decides only between texts that are otherwise equal: "a" sorts before "B", and "A" before
// "a". The result is 0 only for identical texts, which keeps a sorted list's order definite.
int compareListText(QStringView a, QStringView b) {
    const int ci = a.compare(b, Qt::CaseInsensitive);
    if (ci != 0) return ci < 0 ? -1 : 1;
    const int cs = a.compare(b, Qt::CaseSensitive);
    return cs < 0 ? -1 : (cs > 0 ? 1 : 0);
}

// The fixed pattern with zero-padded fields does not follow the user's locale; an invalid
// date-time gives an empty string.
QString SystemDateTimeText(const QDateTime& when) {
    return when.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

}  // namespace oxl::compat
