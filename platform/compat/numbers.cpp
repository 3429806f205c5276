/*
 * Turns text into numbers and numbers into text by the runtime's rules, and converts between
 * number types with its rounding and overflow behaviour. Reading strips blanks, collects the
 * longest numeric prefix and parses it; input with no number in it gives 0. Writing first reduces
 * a double or float to a short string of decimal digits plus an exponent (Decimal), and the plain
 * text, the mask formatter and Round's test for halves work on those digits, so binary noise past
 * the last kept digit does not show. Format picks one section of a mask, parses it into tokens and
 * hands it to the fixed or the scientific formatter. No state is kept between calls. Rounding
 * differs by path: conversions send halves to the even neighbour, while masks and MulDiv send them
 * away from zero.
 */
#include "platform/compat/numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace oxl::compat {
namespace {

bool isSkippedBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n';
}

// The text without the blanks, tabs and line feeds that the runtime's reader skips wherever they stand.
std::string compactAscii(QStringView text) {
    // Blanks inside a number vanish as well, so "1 234" reads as 1234 and "- 5" as -5.
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (QChar c : text) {
        if (isSkippedBlank(c)) continue;
        // Only ASCII can continue a number; anything else ends it, so one stop marker is enough.
        out.push_back(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '\x01');
    }
    return out;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// "&H" / "&O" numbers: a value that fits 16 bits is an Integer, one that fits 32 bits a Long, both signed.
double radixValue(const std::string& s, std::size_t pos, int radix) {
    // Digits are taken until the first character that is not one in this radix, so "&H1G" gives 1
    // and "&O18" gives 1. With no digit at all the result is 0.
    uint64_t value = 0;
    bool any = false;
    for (; pos < s.size(); ++pos) {
        const char c = s[pos];
        int digit = -1;
        if (isDigit(c))
            digit = c - '0';
        else if (radix == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (radix == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0 || digit >= radix) break;
        any = true;
        value = value * radix + static_cast<uint64_t>(digit);
        // Checked after each digit, so the 64-bit accumulator cannot wrap however long the text
        // is.
        if (value > 0xFFFFFFFFull) return 0.0;  // the runtime overflows here; the readers give 0
    }
    if (!any) return 0.0;
    // The sign comes from the size of the value, not from the number of digits typed: &HFFFF is
    // 65535, fits 16 bits and becomes -1, &H8000 becomes -32768, while &H10000 goes on to the
    // 32-bit case and stays 65536.
    if (value <= 0xFFFF) return static_cast<int16_t>(static_cast<uint16_t>(value));
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// Decimal digits of |value| rounded to `significant` digits, with the decimal exponent of the first one.
struct Decimal {
    std::string digits;  // no leading zero; empty for zero
    int exponent = 0;    // value = 0.d1d2d3... * 10^(exponent + 1)
};

// Prints the value in scientific form and picks the digits out of that text: 1234.5 at 15 digits
// prints as "1.23450000000000e+03", which gives digits "12345" and exponent 3. The sign is
// dropped, so callers must carry it themselves. Infinity and NaN come back looking like zero, so
// callers have to deal with them first.
Decimal toDecimal(double value, int significant) {
    Decimal d;
    value = std::fabs(value);
    if (value == 0.0 || !std::isfinite(value)) return d;
    // At the 15 digits used here the text takes little more than 20 characters, so the conversion
    // cannot run out of room and its error code is not checked.
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific,
                             significant - 1);
    std::string text(buf.data(), res.ptr);
    const auto e = text.find('e');
    for (std::size_t i = 0; i < e; ++i)
        if (isDigit(text[i])) d.digits.push_back(text[i]);
    d.exponent = std::stoi(text.substr(e + 1));
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Works on the float itself at 7 significant digits. Widening to double and asking for 15 digits
// would bring out the float's binary error: 0.1f would read 0.100000001490116 instead of 0.1.
Decimal toDecimal(float value) {
    Decimal d;
    value = std::fabs(value);
    if (value == 0.0f || !std::isfinite(value)) return d;
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific, 6);
    std::string text(buf.data(), res.ptr);
    const auto e = text.find('e');
    for (std::size_t i = 0; i < e; ++i)
        if (isDigit(text[i])) d.digits.push_back(text[i]);
    d.exponent = std::stoi(text.substr(e + 1));
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// The runtime's text of a number: no trailing zeros, no "0" before ".", exponent form outside the range.
QString decimalText(bool negative, const Decimal& d, int maxExponent) {
    // Leaving before the sign is written keeps a negative zero from becoming "-0".
    if (d.digits.empty()) return QStringLiteral("0");
    std::string out;
    if (negative) out.push_back('-');
    const int n = static_cast<int>(d.digits.size());
    // With maxExponent 15, 123456789012345 (exponent 14) is written in full and 1000000000000000
    // becomes "1E+15". At the small end .0001 (exponent -4) stays plain and .00001 becomes
    // "1E-05".
    if (d.exponent < -4 || d.exponent >= maxExponent) {
        out.push_back(d.digits[0]);
        if (n > 1) {
            out.push_back('.');
            out.append(d.digits, 1);
        }
        out.push_back('E');
        out.push_back(d.exponent < 0 ? '-' : '+');
        std::string exp = std::to_string(std::abs(d.exponent));
        // The exponent has at least two digits; three-digit ones such as "1E+100" stay as they
        // are.
        if (exp.size() < 2) exp.insert(0, 1, '0');
        out += exp;
    } else if (d.exponent < 0) {
        out.push_back('.');
        // Exponent -1 means the first digit stands right after the point, so one zero fewer than
        // the exponent's size is needed: .05 has exponent -2 and gets one zero.
        out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
        out += d.digits;
    } else {
        const int intDigits = d.exponent + 1;
        if (n <= intDigits) {
            out += d.digits;
            // Puts back the zeros that toDecimal stripped: 1200 is held as "12" with exponent 3,
            // has four integer digits and so gets two zeros.
            out.append(static_cast<std::size_t>(intDigits - n), '0');
        } else {
            out.append(d.digits, 0, static_cast<std::size_t>(intDigits));
            out.push_back('.');
            out.append(d.digits, static_cast<std::size_t>(intDigits));
        }
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

QString nonFiniteText(double value) {
    // NaN must be tested first, since a comparison with 0 is false for it and it would otherwise
    // be reported as positive infinity.
    if (std::isnan(value)) return QStringLiteral("-1.#IND");
    return value < 0 ? QStringLiteral("-1.#INF") : QStringLiteral("1.#INF");
}

double roundHalfEven(double value) {
    // nearbyint follows the current rounding mode, which the program never changes from to-nearest-even.
    const double r = std::nearbyint(value);
    // Exact halves are settled by hand, whatever the rounding mode: the truncated value stays if
    // it is even, otherwise it moves one step away from zero. So 2.5 gives 2, 3.5 gives 4 and -3.5
    // gives -4.
    if (std::fabs(value - std::trunc(value)) == 0.5) {
        const double t = std::trunc(value);
        return std::fmod(t, 2.0) == 0.0 ? t : t + (value > 0 ? 1.0 : -1.0);
    }
    return r;
}

// ---------------------------------------------------------------------------------------------------------
// Format masks

enum class TokKind { Zero, Hash, Point, Percent, Literal, Exponent };

// One element of a parsed mask section. The text is filled only for literals and the exponent
// fields only for an Exponent token, which swallows the digit placeholders that follow its letter.
struct Tok {
    explicit Tok(TokKind k, QString t = {}) : kind(k), text(std::move(t)) {}
    TokKind kind;
    QString text;          // literal text
    bool expPlus = false;  // "E+": sign always; "E-": only a minus
    QChar expLetter;
    int expZeros = 0;  // digit placeholders after the exponent letter
    int expHashes = 0;
};

// One parsed mask section. Each scaling comma divides the shown number by 1000 and each percent
// sign multiplies it by 100; the counts are applied later to the decimal exponent, not to the
// value.
struct Section {
    std::vector<Tok> toks;
    bool grouping = false;
    int scaleThousands = 0;
    int percents = 0;
    bool hasDigitPlaceholder = false;
};

// Cuts the mask at semicolons that are neither quoted nor escaped. Quotes and backslashes stay in
// the parts because parseSection still has to interpret them. The result has at least one part, so
// parts[0] can be read without a check.
std::vector<QString> splitSections(QStringView mask) {
    std::vector<QString> parts(1);
    bool inQuote = false;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (inQuote) {
            parts.back().append(c);
            if (c == u'"') inQuote = false;
        } else if (c == u'"') {
            parts.back().append(c);
            inQuote = true;
        } else if (c == u'\\' && i + 1 < mask.size()) {
            parts.back().append(c);
            parts.back().append(mask[++i]);
        } else if (c == u';') {
            parts.emplace_back();
        } else {
            parts.back().append(c);
        }
    }
    return parts;
}

// Turns one section into tokens, from left to right. Neighbouring literal characters are merged
// into one token, and characters with no special meaning are literals too. A second point, or a
// comma after the point, is therefore plain text.
Section parseSection(const QString& mask) {
    Section s;
    auto literal = [&](const QString& t) {
        if (!s.toks.empty() && s.toks.back().kind == TokKind::Literal)
            s.toks.back().text += t;
        else
            s.toks.emplace_back(TokKind::Literal, t);
    };
    bool seenPoint = false;
    bool seenExponent = false;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == u'0' || c == u'#') {
            s.toks.emplace_back(c == u'0' ? TokKind::Zero : TokKind::Hash);
            s.hasDigitPlaceholder = true;
        } else if (c == u'.' && !seenPoint && !seenExponent) {
            seenPoint = true;
            s.toks.emplace_back(TokKind::Point);
        } else if (c == u',' && !seenPoint && !seenExponent) {
            // Commas right before the point (or the end of the digits) scale by 1000; between digits they
            // group.
            qsizetype j = i;
            while (j < mask.size() && mask[j] == u',') ++j;
            const bool digitFollows = j < mask.size() && (mask[j] == u'0' || mask[j] == u'#');
            if (digitFollows) {
                // A comma ahead of the first placeholder neither groups nor scales and leaves no
                // trace in the output.
                if (s.hasDigitPlaceholder) s.grouping = true;
            } else if (s.hasDigitPlaceholder) {
                // A run of commas counts as one scaling step per comma: "0,," divides by a
                // million. In "#,##0," the first comma groups and the last one scales.
                s.scaleThousands += static_cast<int>(j - i);
            }
            // Steps back to the last comma of the run, since the loop's own increment moves past
            // it.
            i = j - 1;
        } else if (c == u'%') {
            ++s.percents;
            s.toks.emplace_back(TokKind::Percent);
        } else if ((c == u'E' || c == u'e') && !seenExponent && i + 1 < mask.size() &&
                   (mask[i + 1] == u'+' || mask[i + 1] == u'-') && s.hasDigitPlaceholder) {
            // An E is an exponent only after a digit placeholder and directly before a sign;
            // anywhere else, as in "Exit", it is a literal.
            Tok t(TokKind::Exponent);
            t.expLetter = c;
            t.expPlus = mask[i + 1] == u'+';
            i += 2;
            while (i < mask.size() && (mask[i] == u'0' || mask[i] == u'#')) {
                if (mask[i] == u'0')
                    ++t.expZeros;
                else
                    ++t.expHashes;
                ++i;
            }
            // The inner loop stopped on the first character that is not a placeholder; stepping
            // back lets the outer loop see that character.
            --i;
            seenExponent = true;
            s.toks.push_back(t);
        } else if (c == u'\\') {
            if (i + 1 < mask.size()) literal(QString(mask[++i]));
        } else if (c == u'"') {
            const qsizetype end = mask.indexOf(u'"', i + 1);
            // A quote that is not closed runs to the end of the mask.
            const qsizetype stop = end < 0 ? mask.size() : end;
            literal(mask.mid(i + 1, stop - i - 1));
            i = stop;
        } else {
            literal(QString(c));
        }
    }
    return s;
}

// Rounds the digit string so that `keep` digits stay before the cut (half away from zero); returns the carry.
bool roundDigits(std::string& digits, int keep) {
    // A negative count means that even the first digit lies beyond the place after the last kept
    // one, as with 0.04 rounded to a whole number, so nothing can round up.
    if (keep < 0) {
        digits.clear();
        return false;
    }
    if (static_cast<int>(digits.size()) <= keep) return false;
    // Only the first dropped digit decides. With keep 0 there is no digit to raise and the carry
    // is returned at once, which is how 0.5 becomes 1 at no decimals.
    const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
    digits.resize(static_cast<std::size_t>(keep));
    if (!up) return false;
    // Carries leftwards through the nines: "1996" cut to three digits becomes "200" without a
    // carry out, while "996" cut to two becomes "00" and returns true, and the caller puts the "1"
    // in front.
    for (int i = keep - 1; i >= 0; --i) {
        auto& ch = digits[static_cast<std::size_t>(i)];
        if (ch == '9') {
            ch = '0';
        } else {
            ++ch;
            return false;
        }
    }
    return true;  // every digit was 9: one more leading "1"
}

// Integer and fraction digit strings of |value| * 10^shift rounded (away from zero) to `fraction` digits.
void fixedDigits(const Decimal& dec, int shift, int fraction, std::string& intPart, std::string& fracPart) {
    intPart.clear();
    fracPart.clear();
    // For zero the integer part stays empty; whether a "0" is shown before the point is left to
    // the mask's own zeros.
    if (dec.digits.empty()) {
        fracPart.assign(static_cast<std::size_t>(fraction), '0');
        return;
    }
    // Scaling moves the exponent instead of multiplying the value, so no binary error is added:
    // 0.125 with shift 2 has the same digits and reads 12.5.
    int exponent = dec.exponent + shift;
    std::string digits = dec.digits;
    // Digits kept: those before the point (exponent + 1) plus the fraction digits.
    const int keep = exponent + 1 + fraction;
    if (keep < 0) {
        fracPart.assign(static_cast<std::size_t>(fraction), '0');
        return;
    }
    if (roundDigits(digits, keep)) {
        digits.insert(digits.begin(), '1');
        // The extra leading digit moves the point: 9.96 at one decimal leaves "00" with a carry,
        // becomes "100" with exponent 1, and is laid out as 10.0.
        ++exponent;
    }
    // Lay the digits out around the point.
    const int intCount = exponent + 1;
    std::string all = digits;
    if (intCount <= 0) {
        // The value is below 1, so zeros fill the places between the point and the first digit:
        // 0.05 at two decimals has intCount -1, gets one zero and gives "05".
        all.insert(0, static_cast<std::size_t>(-intCount), '0');
        const int total = fraction;
        if (static_cast<int>(all.size()) < total)
            all.append(static_cast<std::size_t>(total) - all.size(), '0');
        fracPart = all.substr(0, static_cast<std::size_t>(fraction));
    } else {
        const int total = intCount + fraction;
        if (static_cast<int>(all.size()) < total)
            all.append(static_cast<std::size_t>(total) - all.size(), '0');
        intPart = all.substr(0, static_cast<std::size_t>(intCount));
        fracPart = all.substr(static_cast<std::size_t>(intCount), static_cast<std::size_t>(fraction));
    }
    while (!intPart.empty() && intPart.front() == '0') intPart.erase(intPart.begin());
}

QString groupThousands(const std::string& digits) {
    QString out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        // A comma goes where the number of digits still to come is a multiple of three, so
        // "1234567" gets one before the 2 and one before the 5.
        if (i > 0 && (n - i) % 3 == 0) out.append(u',');
        out.append(QChar(digits[static_cast<std::size_t>(i)]));
    }
    return out;
}

// Lays a number out along a mask without an exponent: counts the placeholders, has fixedDigits
// round to the number of decimals, trims and pads the digits, assigns them to placeholders and
// then emits the tokens in mask order. The value's sign is ignored; only withMinus can bring out a
// minus.
QString formatFixed(const Section& s, double value, bool withMinus) {
    // Placeholder counts on each side of the point.
    std::size_t pointAt = s.toks.size();
    // Without a point token pointAt stays at the token count, so every placeholder belongs to the
    // integer side.
    for (std::size_t i = 0; i < s.toks.size(); ++i)
        if (s.toks[i].kind == TokKind::Point) {
            pointAt = i;
            break;
        }
    int intZeros = 0, intPlaces = 0, fracPlaces = 0;
    bool zeroSeen = false;
    for (std::size_t i = 0; i < s.toks.size(); ++i) {
        const auto k = s.toks[i].kind;
        if (k != TokKind::Zero && k != TokKind::Hash) continue;
        if (i < pointAt) {
            ++intPlaces;
            if (k == TokKind::Zero) zeroSeen = true;
            if (zeroSeen) ++intZeros;  // a "#" right of a "0" still forces its digit
        } else {
            ++fracPlaces;
        }
    }
    std::string intDigits, fracDigits;
    // For 1234567 and the mask "0,.0" the shift is -3, and rounding to one decimal gives "1234"
    // and "6".
    fixedDigits(toDecimal(value, 15), 2 * s.percents - 3 * s.scaleThousands, fracPlaces, intDigits,
                fracDigits);
    // Taken from the rounded digits, so -0.001 under "0.00" shows "0.00" and not "-0.00".
    const bool allZero = intDigits.find_first_not_of('0') == std::string::npos &&
                         fracDigits.find_first_not_of('0') == std::string::npos;

    // Optional fraction digits ("#") drop their trailing zeros.
    {
        int keep = static_cast<int>(fracDigits.size());
        std::vector<TokKind> fracKinds;
        for (std::size_t i = pointAt; i < s.toks.size(); ++i)
            if (s.toks[i].kind == TokKind::Zero || s.toks[i].kind == TokKind::Hash)
                fracKinds.push_back(s.toks[i].kind);
        // fracDigits holds exactly one digit per fraction placeholder, so both can be indexed
        // together. Trimming stops at the first "0" placeholder or nonzero digit from the right:
        // 1.5 under "0.0##" gives "1.5". The point is not removed, so 1 under "0.##" gives "1.".
        while (keep > 0 && fracKinds[static_cast<std::size_t>(keep - 1)] == TokKind::Hash &&
               fracDigits[static_cast<std::size_t>(keep - 1)] == '0')
            --keep;
        fracDigits.resize(static_cast<std::size_t>(keep));
    }
    if (static_cast<int>(intDigits.size()) < intZeros)
        intDigits.insert(0, static_cast<std::size_t>(intZeros) - intDigits.size(), '0');

    // Integer digits go right to left into the placeholders; the leftmost placeholder takes any surplus.
    std::vector<QString> intOut(pointAt);
    if (s.grouping) {
        bool placed = false;
        for (std::size_t i = 0; i < pointAt; ++i) {
            const auto k = s.toks[i].kind;
            if ((k == TokKind::Zero || k == TokKind::Hash) && !placed) {
                // The whole grouped number goes into the first integer placeholder and the others
                // stay empty, so literals between the placeholders come out after it.
                intOut[i] = groupThousands(intDigits);
                placed = true;
            }
        }
    } else {
        int remaining = static_cast<int>(intDigits.size());
        int placesLeft = intPlaces;
        // Under "00-00" the value 12345 gives 5 and 4 to the right pair, 3 to the next place and
        // the surplus "12" to the leftmost, which reads "123-45".
        for (std::size_t i = pointAt; i-- > 0;) {
            const auto k = s.toks[i].kind;
            if (k != TokKind::Zero && k != TokKind::Hash) continue;
            --placesLeft;
            if (placesLeft == 0) {
                intOut[i] = QString::fromLatin1(intDigits.data(), remaining);
                remaining = 0;
            } else if (remaining > 0) {
                intOut[i] = QChar(intDigits[static_cast<std::size_t>(remaining - 1)]);
                --remaining;
            }
        }
    }

    QString out;
    // The minus precedes the whole text, literals included: -5 under "$0" gives "-$5".
    if (withMinus && !allZero) out.append(u'-');
    std::size_t fracIndex = 0;
    for (std::size_t i = 0; i < s.toks.size(); ++i) {
        const Tok& t = s.toks[i];
        switch (t.kind) {
            case TokKind::Zero:
            case TokKind::Hash:
                if (i < pointAt) {
                    out += intOut[i];
                } else {
                    if (fracIndex < fracDigits.size()) out.append(QChar(fracDigits[fracIndex]));
                    // Advances even when no digit is left, so placeholders whose zeros were
                    // trimmed print nothing.
                    ++fracIndex;
                }
                break;
            case TokKind::Point:
                out.append(u'.');
                break;
            case TokKind::Percent:
                out.append(u'%');
                break;
            case TokKind::Literal:
                out += t.text;
                break;
            case TokKind::Exponent:
                // Format sends a section with an exponent token to formatScientific, so none
                // arrives here.
                break;
        }
    }
    return out;
}

// Lays a number out along a mask with an exponent. The number of integer placeholders fixes how
// many digits stand before the point, and the exponent is adjusted to match: 12345 under
// "##0.0E+0" gives "123.5E+2".
QString formatScientific(const Section& s, double value, bool withMinus) {
    std::size_t pointAt = s.toks.size(), expAt = s.toks.size();
    for (std::size_t i = 0; i < s.toks.size(); ++i) {
        if (s.toks[i].kind == TokKind::Point && pointAt == s.toks.size()) pointAt = i;
        if (s.toks[i].kind == TokKind::Exponent) expAt = i;
    }
    int intPlaces = 0, intZeros = 0, fracPlaces = 0;
    std::vector<TokKind> fracKinds;
    for (std::size_t i = 0; i < expAt; ++i) {
        const auto k = s.toks[i].kind;
        if (k != TokKind::Zero && k != TokKind::Hash) continue;
        if (i < pointAt) {
            ++intPlaces;
            if (k == TokKind::Zero) ++intZeros;
        } else {
            ++fracPlaces;
            fracKinds.push_back(k);
        }
    }
    const int lead = std::max(1, intPlaces);
    Decimal dec = toDecimal(value, 15);
    for (int i = 0; i < s.percents; ++i) dec.exponent += 2;
    std::string digits = dec.digits;
    int exponent = 0;
    if (!digits.empty()) {
        exponent = dec.exponent - (lead - 1);
        // After a carry the digit string is one too long, so its last zero is dropped and the
        // exponent raised: 9996 under "0.00E+00" leaves "000", becomes "100" with exponent 4 and
        // prints "1.00E+04".
        if (roundDigits(digits, lead + fracPlaces)) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        }
    }
    if (static_cast<int>(digits.size()) < lead + fracPlaces)
        digits.append(static_cast<std::size_t>(lead + fracPlaces) - digits.size(), '0');
    std::string intDigits = digits.substr(0, static_cast<std::size_t>(lead));
    std::string fracDigits = digits.substr(static_cast<std::size_t>(lead));
    // Zero has no digits of its own; it shows as many integer zeros as the mask has "0"
    // placeholders, with exponent 0.
    if (dec.digits.empty())
        intDigits = intZeros > 0 ? std::string(static_cast<std::size_t>(intZeros), '0') : "";
    int keep = static_cast<int>(fracDigits.size());
    while (keep > 0 && fracKinds[static_cast<std::size_t>(keep - 1)] == TokKind::Hash &&
           fracDigits[static_cast<std::size_t>(keep - 1)] == '0')
        --keep;
    fracDigits.resize(static_cast<std::size_t>(keep));

    QString out;
    // A nonzero value keeps its first significant digit here, so unlike in formatFixed rounding
    // cannot turn it into zero and the unrounded digits suffice for the test.
    if (withMinus && !dec.digits.empty()) out.append(u'-');
    bool intPlaced = false;
    std::size_t fracIndex = 0;
    for (std::size_t i = 0; i < s.toks.size(); ++i) {
        const Tok& t = s.toks[i];
        switch (t.kind) {
            case TokKind::Zero:
            case TokKind::Hash:
                if (i < pointAt && i < expAt) {
                    // The first integer placeholder takes all the integer digits; later ones print
                    // nothing.
                    if (!intPlaced) out += QString::fromStdString(intDigits);
                    intPlaced = true;
                } else if (i < expAt) {
                    if (fracIndex < fracDigits.size()) out.append(QChar(fracDigits[fracIndex]));
                    ++fracIndex;
                }
                break;
            case TokKind::Point:
                out.append(u'.');
                break;
            case TokKind::Percent:
                out.append(u'%');
                break;
            case TokKind::Literal:
                out += t.text;
                break;
            case TokKind::Exponent: {
                out.append(t.expLetter);
                if (exponent < 0)
                    out.append(u'-');
                else if (t.expPlus)
                    out.append(u'+');
                QString e = QString::number(std::abs(exponent));
                const int minDigits = t.expZeros;
                // The mask's exponent zeros are a minimum width, so a longer exponent is shown in
                // full.
                if (e.size() < minDigits) e.prepend(QString(minDigits - e.size(), u'0'));
                if (exponent == 0 && minDigits == 0) e.clear();
                out += e;
                break;
            }
        }
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// reading

double Val(QStringView text) {
    // Reads the longest numeric prefix and ignores the rest: "12abc" gives 12. The sign is taken
    // off by hand because from_chars does not accept a leading plus. Since only collected digits,
    // a point and an exponent are passed on, words such as "inf" or "nan" give 0.
    const std::string s = compactAscii(text);
    if (s.size() >= 2 && s[0] == '&') {
        if (s[1] == 'H' || s[1] == 'h') return radixValue(s, 2, 16);
        if (s[1] == 'O' || s[1] == 'o') return radixValue(s, 2, 8);
        return 0.0;
    }
    std::string num;
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    bool mantissaDigits = false;
    while (i < s.size() && isDigit(s[i])) {
        num.push_back(s[i++]);
        mantissaDigits = true;
    }
    if (i < s.size() && s[i] == '.') {
        num.push_back('.');
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            num.push_back(s[i++]);
            mantissaDigits = true;
        }
    }
    if (!mantissaDigits) return 0.0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        // Looks ahead with a separate index, so a letter without exponent digits is simply
        // ignored: "5e" and "5e+" read as 5. A "D" is rewritten as "e", the form from_chars knows,
        // so "1.5D3" gives 1500.
        std::size_t j = i + 1;
        std::string exp = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp.push_back(s[j++]);
        bool expDigits = false;
        while (j < s.size() && isDigit(s[j])) {
            exp.push_back(s[j++]);
            expDigits = true;
        }
        if (expDigits) num += exp;
    }
    if (num == ".") return 0.0;
    double value = 0.0;
    const auto res = std::from_chars(num.data(), num.data() + num.size(), value, std::chars_format::general);
    // Out of range either way: an underflow is 0 in the runtime, an overflow is its error, which the
    // readers turn into 0.
    if (res.ec != std::errc()) return 0.0;
    return negative ? -value : value;
}

double StrToNumber(QStringView text) {
    if (text.isEmpty()) return 0.0;
    QString t = text.toString();
    const qsizetype comma = t.indexOf(u',');
    // Only the first comma becomes a decimal point, and it is never taken as a thousands
    // separator: "1,5" gives 1.5, but "1,234.5" turns into "1.234.5" and reads as 1.234.
    if (comma >= 0) t[comma] = u'.';
    const double v = Val(t);
    return std::isfinite(v) ? v : 0.0;
}

double ValLocale(QStringView text) {
    return StrToNumber(text);
}

// ---------------------------------------------------------------------------------------------------------
// converting

int16_t CInt(double value) {
    // NaN needs its own test because both range comparisons below are false for it. Infinity
    // passes through the rounding unchanged and is caught by the range check.
    if (std::isnan(value)) throw Overflow();
    const double r = roundHalfEven(value);
    // The range is tested after rounding and before the cast, which is undefined for values that
    // do not fit: 32767.4 gives 32767, while 32767.5 rounds to the even 32768 and throws.
    if (r < -32768.0 || r > 32767.0) throw Overflow();
    return static_cast<int16_t>(r);
}

int32_t CLng(double value) {
    if (std::isnan(value)) throw Overflow();
    const double r = roundHalfEven(value);
    if (r < -2147483648.0 || r > 2147483647.0) throw Overflow();
    return static_cast<int32_t>(r);
}

float CSng(double value) {
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    if (std::isinf(value)) throw Overflow();
    const float f = static_cast<float>(value);
    // A finite double too large for a float shows up as infinity after the cast and is reported as
    // overflow; NaN is passed on above instead.
    if (std::isinf(f)) throw Overflow();
    return f;
}

double Int(double value) {
    // Rounds down, so -2.5 gives -3, where Fix cuts towards zero and gives -2.
    return std::floor(value);
}

double Fix(double value) {
    return std::trunc(value);
}

// Scales by a power of ten, rounds halves to even and scales back. Non-finite values, and values
// whose scaled form overflows, come back unchanged.
double Round(double value, int digits) {
    if (!std::isfinite(value)) return value;
    if (digits <= 0) return roundHalfEven(value);
    // 10^22 is the largest power of ten a double holds exactly.
    if (digits > 22) return value;
    const double scale = std::pow(10.0, digits);
    const double scaled = value * scale;
    if (!std::isfinite(scaled)) return value;
    // Decide halves on the decimal text (15 digits) so that 0.125 at two digits is a half and 2.675 too.
    const Decimal dec = toDecimal(scaled, 15);
    const int fracStart = dec.exponent + 1;
    double r;
    // A half is recognised when the digits after the point are exactly "5". For 2.675 at two
    // digits the scaled text is "2675" with exponent 2, so fracStart is 3; 267 is odd and moves to
    // 268, giving 2.68. 0.125 scales to 12.5 and stays at the even 12. The bounds test keeps
    // substr within the string.
    if (!dec.digits.empty() && fracStart >= 0 && fracStart < static_cast<int>(dec.digits.size()) &&
        dec.digits.substr(static_cast<std::size_t>(fracStart)) == "5") {
        const double t = std::trunc(scaled);
        const double away = t + (scaled > 0 ? 1.0 : -1.0);
        r = std::fmod(t, 2.0) == 0.0 ? t : away;
    } else {
        r = std::nearbyint(scaled);
    }
    return r / scale;
}

int32_t Nearest(double value) {
    return CLng(value);
}

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    // -1 stands for a zero divisor and for a result outside 32 bits, so a caller cannot tell these
    // from a true result of -1.
    if (c == 0) return -1;
    // The product of two 32-bit values fits in 64 bits, so only the quotient needs a range check.
    const int64_t n = static_cast<int64_t>(a) * static_cast<int64_t>(b);
    int64_t q = n / c;
    const int64_t r = n % c;
    if (r != 0) {
        const uint64_t twice = 2 * static_cast<uint64_t>(r < 0 ? -r : r);
        const uint64_t divisor = static_cast<uint64_t>(c < 0 ? -static_cast<int64_t>(c) : c);
        // Division truncated towards zero, so a remainder of at least half the divisor moves the
        // result one step away from zero: 7*1/2 gives 4 and -7*1/2 gives -4. The direction comes
        // from the operands because the quotient may be 0, as in -1*1/2, which gives -1.
        if (twice >= divisor) q += ((n < 0) != (c < 0)) ? -1 : 1;
    }
    if (q < std::numeric_limits<int32_t>::min() || q > std::numeric_limits<int32_t>::max()) return -1;
    return static_cast<int32_t>(q);
}

// ---------------------------------------------------------------------------------------------------------
// writing

QString CStr(double value) {
    if (!std::isfinite(value)) return nonFiniteText(value);
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 gives ".3"; the text may
    // therefore read back as a slightly different double.
    return decimalText(value < 0, toDecimal(value, 15), 15);
}

QString CStr(float value) {
    if (!std::isfinite(value)) return nonFiniteText(value);
    return decimalText(value < 0, toDecimal(value), 7);
}

QString Str(double value) {
    const QString t = CStr(value);
    // A number without a minus gets a space in the sign's place: 5 gives " 5".
    return t.startsWith(u'-') ? t : u' ' + t;
}

QString Str(float value) {
    const QString t = CStr(value);
    return t.startsWith(u'-') ? t : u' ' + t;
}

QString Format(double value, QStringView mask) {
    // Comes before the test for non-finite values, which CStr handles itself.
    if (mask.isEmpty()) return CStr(value);
    if (!std::isfinite(value)) return nonFiniteText(value);
    const std::vector<QString> parts = splitSections(mask);
    QString chosen = parts[0];
    bool withMinus = value < 0;
    // The section is chosen by the value before rounding. A negative section supplies its own
    // marking, so the minus is left out: -5 under "0;(0)" gives "(5)". An empty section falls back
    // to the first, with the minus kept: -5 under "0;" gives "-5".
    if (value < 0 && parts.size() >= 2 && !parts[1].isEmpty()) {
        chosen = parts[1];
        withMinus = false;
    } else if (value == 0 && parts.size() >= 3 && !parts[2].isEmpty()) {
        chosen = parts[2];
    }
    Section s = parseSection(chosen);
    if (!s.hasDigitPlaceholder) {
        // A mask of literals and "%" only: the whole number stands before the first "%", else nothing.
        bool hasPercent = false;
        for (const Tok& t : s.toks) hasPercent = hasPercent || t.kind == TokKind::Percent;
        if (!hasPercent) {
            QString out;
            for (const Tok& t : s.toks)
                if (t.kind == TokKind::Literal)
                    out += t.text;
                else if (t.kind == TokKind::Point)
                    out.append(u'.');
            return out;
        }
        for (std::size_t i = 0; i < s.toks.size(); ++i)
            if (s.toks[i].kind == TokKind::Percent) {
                // The added placeholder gives the number a place to stand, so 0.5 under "%" gives
                // "50%". The loop must end here, since the insertion moves the tokens and a second
                // percent sign should not get a number too.
                s.toks.insert(s.toks.begin() + static_cast<std::ptrdiff_t>(i), Tok(TokKind::Zero));
                break;
            }
        s.hasDigitPlaceholder = true;
    }
    // One exponent token anywhere in the section selects the scientific layout.
    for (const Tok& t : s.toks)
        if (t.kind == TokKind::Exponent) return formatScientific(s, value, withMinus);
    return formatFixed(s, value, withMinus);
}

}  // namespace oxl::compat
