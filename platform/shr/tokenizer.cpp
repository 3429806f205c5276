/*
 * Cuts a text into fields at any of the given separator characters and reads the number at the
 * start of a field. Parse rebuilds the field list, which the const readers then look up by 1-based
 * index. TokenValue takes its field from Token, so an index past the end reads as an empty text
 * and gives 0.
 */
#include "platform/shr/tokenizer.h"

#include <charconv>
#include <string>

namespace oxl::shr {
namespace {

// ASCII digits only, which keeps the later casts to char lossless.
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The leading number of a field: leading blanks, a sign, digits with one ".", an exponent "E" or "D".
double leadingNumber(QStringView field) {
    qsizetype i = 0;
    while (i < field.size() && field[i] == u' ') ++i;
    std::string num;
    if (i < field.size() && (field[i] == u'+' || field[i] == u'-'))
        num.push_back(static_cast<char>(field[i++].unicode()));
    bool digits = false;
    while (i < field.size() && isDigit(field[i])) {
        num.push_back(static_cast<char>(field[i++].unicode()));
        digits = true;
    }
    if (i < field.size() && field[i] == u'.') {
        num.push_back('.');
        ++i;
        while (i < field.size() && isDigit(field[i])) {
            num.push_back(static_cast<char>(field[i++].unicode()));
            digits = true;
        }
    }
    if (!digits) return 0.0;
    if (i < field.size() && (field[i] == u'E' || field[i] == u'e' || field[i] == u'D' || field[i] == u'd')) {
        // The exponent is collected aside and joined on only if it has digits: "1.5e" stays 1.5,
        // while "2D2" becomes "2e2", or 200.
        std::string exp = "e";
        qsizetype j = i + 1;
        if (j < field.size() && (field[j] == u'+' || field[j] == u'-'))
            exp.push_back(static_cast<char>(field[j++].unicode()));
        bool expDigits = false;
        while (j < field.size() && isDigit(field[j])) {
            exp.push_back(static_cast<char>(field[j++].unicode()));
            expDigits = true;
        }
        if (expDigits) num += exp;
    }
    const char* begin = num.data();
    // from_chars accepts a minus but no leading plus.
    if (*begin == '+') ++begin;
    double value = 0.0;
    const auto res = std::from_chars(begin, num.data() + num.size(), value);
    // A number outside the range of double gives 0, just as a field without a number does.
    return res.ec == std::errc() ? value : 0.0;
}

}  // namespace

void CommandTokenizer::Parse(QStringView text, QStringView separators) {
    fields_.clear();
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!separators.contains(c)) {
            current.append(c);
            continue;
        }
        // CR LF is one line break, whichever of the two the caller named as separators.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        fields_.append(current);
        current.clear();
    }
    // What follows the last separator is a field even when empty, so "A," gives two fields.
    fields_.append(current);
}

int CommandTokenizer::Count() const {
    return static_cast<int>(fields_.size());
}

QString CommandTokenizer::Token(int i) const {
    if (i < 1 || i > fields_.size()) return QString();
    return fields_.at(i - 1);
}

double CommandTokenizer::TokenValue(int i) const {
    if (i == 0) return Count();
    return leadingNumber(Token(i));
}

}  // namespace oxl::shr
