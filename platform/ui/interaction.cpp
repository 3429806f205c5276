/*
 * Holds the rules that implementations of the dialog route can share: what a message box style
 * offers, how the record grows, and how common dialog filters and file names are put into Qt's
 * form. The default and Escape answers are both picked from the list buttonsOf gives, so the three
 * agree about which buttons exist. Apart from remember, which appends to the object's record, the
 * functions here work only on their arguments.
 */
#include "platform/ui/interaction.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cstdio>

#include "platform/os/platform.h"

namespace oxl::ui {

Interaction::~Interaction() = default;

// The reference lasts only until the next call, because a growing vector may move its entries;
// copy the entry if another interaction can come in between.
Shown& Interaction::remember(Shown s) {
    record_.push_back(std::move(s));
    return record_.back();
}

std::vector<Answer> buttonsOf(int style) {
    // The low three bits choose the button set: 4131 & 7 is 3, so Yes, No, Cancel. The values 6
    // and 7 name no set and give a lone OK.
    switch (style & 7) {
        case mb::OKCancel:
            return {Answer::OK, Answer::Cancel};
        case mb::AbortRetryIgnore:
            return {Answer::Abort, Answer::Retry, Answer::Ignore};
        case mb::YesNoCancel:
            return {Answer::Yes, Answer::No, Answer::Cancel};
        case mb::YesNo:
            return {Answer::Yes, Answer::No};
        case mb::RetryCancel:
            return {Answer::Retry, Answer::Cancel};
        default:
            return {Answer::OK};
    }
}

Answer defaultAnswerOf(int style) {
    const auto buttons = buttonsOf(style);
    std::size_t index = 0;
    if ((style & 0x300) == mb::DefaultButton2) index = 1;
    if ((style & 0x300) == mb::DefaultButton3) index = 2;
    // A style may name a button its set does not have: 516 is Yes/No with the third button as
    // default, and index 2 of two buttons falls back to Yes.
    return index < buttons.size() ? buttons[index] : buttons.front();
}

Answer escapeAnswerOf(int style) {
    const auto buttons = buttonsOf(style);
    auto has = [&](Answer a) { return std::find(buttons.begin(), buttons.end(), a) != buttons.end(); };
    // Cancel is tried before No, so Yes/No/Cancel gives Cancel.
    if (has(Answer::Cancel)) return Answer::Cancel;
    if (has(Answer::No)) return Answer::No;
    if (has(Answer::OK)) return Answer::OK;
    // Abort/Retry/Ignore has no Cancel or No: Escape stops (Abort), never goes on past the error.
    return buttons.front();
}

QString answerName(Answer a) {
    switch (a) {
        case Answer::OK:
            return QStringLiteral("OK");
        case Answer::Cancel:
            return QStringLiteral("Cancel");
        case Answer::Abort:
            return QStringLiteral("Abort");
        case Answer::Retry:
            return QStringLiteral("Retry");
        case Answer::Ignore:
            return QStringLiteral("Ignore");
        case Answer::Yes:
            return QStringLiteral("Yes");
        case Answer::No:
            return QStringLiteral("No");
    }
    // Reached only by a number cast to Answer that is none of its enumerators.
    return {};
}

QString kindName(Shown::Kind k) {
    switch (k) {
        case Shown::Kind::MessageBox:
            return QStringLiteral("message box");
        case Shown::Kind::InputBox:
            return QStringLiteral("input box");
        case Shown::Kind::FileDialog:
            return QStringLiteral("file dialog");
        case Shown::Kind::FolderDialog:
            return QStringLiteral("folder dialog");
        case Shown::Kind::PrintDialog:
            return QStringLiteral("print dialog");
        case Shown::Kind::PageSetup:
            return QStringLiteral("page set-up dialog");
        case Shown::Kind::PopupMenu:
            return QStringLiteral("popup menu");
        case Shown::Kind::ModalForm:
            return QStringLiteral("modal form");
        case Shown::Kind::Beep:
            return QStringLiteral("beep");
    }
    return {};
}

QString caseInsensitivePattern(const QString& pattern) {
    QString out;
    out.reserve(pattern.size() * 4);
    for (const QChar c : pattern) {
        const QChar lower = c.toLower(), upper = c.toUpper();
        // Digits, dots and wildcards have no case and pass unchanged: "*.opb" becomes
        // "*.[Oo][Pp][Bb]".
        if (lower != upper) {
            out += QLatin1Char('[');
            out += upper;
            out += lower;
            out += QLatin1Char(']');
        } else {
            out += c;
        }
    }
    return out;
}

QStringList qtNameFilters(const QString& filter) {
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Description and patterns come in pairs; a last piece without a partner is dropped, and an
    // empty filter gives an empty list. "Projects|*.OPB;*.OPX" ends as "Projects (*.OPB;*.OPX)
    // (*.[Oo][Pp][Bb] *.[Oo][Pp][Xx])".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QStringList given, patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            given << p.trimmed();
            patterns << caseInsensitivePattern(p.trimmed());
        }
        // The user reads the description with the patterns as written ("Projects (*.OPB)"); Qt matches
        // with the last bracket, which the dialog does not show.
        if (!description.endsWith(QLatin1Char(')')))
            description += QStringLiteral(" (%1)").arg(given.join(QLatin1Char(';')));
        out << QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
    }
    return out;
}

QString withDefaultExtension(const QString& fileName, const QString& defaultExt) {
    if (fileName.isEmpty() || defaultExt.isEmpty()) return fileName;
    // Any suffix counts, so "board.v2" stays as it is, but a dot in a folder name does not:
    // "lib.d/board" with ".opb" becomes "lib.d/board.opb".
    if (!QFileInfo(fileName).suffix().isEmpty()) return fileName;
    QString ext = defaultExt;
    if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
    return fileName + QLatin1Char('.') + ext;
}

}  // namespace oxl::ui
