#pragma once
// A checker of the published OrCad PCB II netlist grammar (the form other board tools' netlist readers
// take): the file opens with "(" and an optional comment in braces, every component record has a head of
// exactly four words (time stamp, module, reference, value) followed by "( pin net )" lines and ")", and the
// file ends with ")" alone.
#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>

namespace oxl::main::testing {

// An empty result when the text keeps to the grammar, else the first fault with its line.
inline QString CheckOrcadGrammar(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
    for (QByteArray& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    if (lines.isEmpty()) return QStringLiteral("empty file");
    const auto at = [](int i, const char* what) {
        return QStringLiteral("line %1: %2").arg(i + 1).arg(QLatin1String(what));
    };
    const QByteArray first = lines[0].trimmed();
    if (!first.startsWith('(')) return at(0, "the file does not begin with \"(\"");
    if (lines.back().trimmed() != ")") return at(int(lines.size()) - 1, "the last line is not \")\" alone");
    int i = 1;
    // A comment in braces after the first "(", possibly over several lines.
    const QByteArray rest = first.mid(1).trimmed();
    if (rest.startsWith('{')) {
        bool closed = rest.contains('}');
        while (!closed) {
            if (i >= int(lines.size()) - 1) return at(i, "unclosed comment");
            const QByteArray l = lines[i].trimmed();
            if (l.startsWith('(') || l.startsWith(')'))
                return at(i, "a comment line begins with a parenthesis");
            closed = l.contains('}');
            ++i;
        }
    } else if (!rest.isEmpty()) {
        return at(0, "text after the first \"(\" is not a comment");
    }
    static const QRegularExpression word(QStringLiteral("^[^\\s(){}]+$"));
    static const QRegularExpression pinLine(QStringLiteral("^\\(\\s*([^\\s(){}]+)\\s+([^\\s(){}]+)\\s*\\)$"));
    for (; i < int(lines.size()) - 1; ++i) {
        const QByteArray head = lines[i].trimmed();
        if (!head.startsWith('(')) return at(i, "a component record does not begin with \"(\"");
        const QList<QByteArray> words = head.mid(1).simplified().split(' ');
        if (words.size() != 4) return at(i, "a component head has not four words");
        for (const QByteArray& w : words)
            if (!word.match(QString::fromLatin1(w)).hasMatch())
                return at(i, "a head word holds a blank or bracket");
        for (++i;; ++i) {
            if (i >= int(lines.size()) - 1) return at(i, "unclosed component record");
            const QByteArray pin = lines[i].trimmed();
            if (pin == ")") break;
            if (!pinLine.match(QString::fromLatin1(pin)).hasMatch())
                return at(i, "a pin line is not \"( pin net )\"");
        }
    }
    return {};
}

}  // namespace oxl::main::testing
