/*
 * Turns an error code and an extra text, such as a part name or a path, into the text, style and
 * title of a message box. ShowBrowserError looks the code up in one table through
 * BrowserErrorText, adds the title and shows the box. Every fixed wording passes through the
 * module context's message call with its number, while the extra text is put in as given.
 * File-write failures bypass the table and bring their own title.
 */
#include "browser/data/errors.h"

#include "browser/data/browser_state.h"
#include "platform/ui/interaction.h"

namespace oxl::browser {
namespace {

// The number comes before its English text here, but msg takes them the other way round; both are
// plain char pointers, so the compiler does not notice a swap. number2 and english2 are set
// together or both null.
struct Row {
    int32_t code;
    const char* number;
    const char* english;
    const char* number2;  // a second message after the extra text, or nullptr
    const char* english2;
    enum { None, Inline, NewLine } extra;
    int style;
};

// The table is searched from the top by code and the first match wins. The codes are unique, so
// the order of the rows has no effect.
const Row kRows[] = {
    {1, "991282", "Symbol/Package: ", "99788", " is not used in any part", Row::Inline, 48},
    {2, "99362", "Can't quit at this time", nullptr, nullptr, Row::None, 48},
    {5, "99357", "Can't load Symbol/Package: ", nullptr, nullptr, Row::Inline, 48},
    {6, "99350", "Can't find Symbol/Package: ", nullptr, nullptr, Row::Inline, 48},
    {7, "991280", "Symbol/Package with name: ", "99197", " already loaded", Row::Inline, 48},
    {8, "99394", "Can't Read Browser Profile", nullptr, nullptr, Row::None, 16},
    {10, "99380", "Can't save Symbol/Package: ", nullptr, nullptr, Row::Inline, 48},
    {13, "99345", "Can't find Part: ", nullptr, nullptr, Row::Inline, 48},
    {14, "99364", "Can't read Part: ", nullptr, nullptr, Row::Inline, 48},
    {15, "99353", "Can't load Part: ", nullptr, nullptr, Row::Inline, 48},
    {17, "99558", "Part with name: ", "99197", " already loaded", Row::Inline, 48},
    {18, "99338", "Can't delete Part: ", "99708", " from disk library", Row::Inline, 48},
    {19, "99360", "Can't rename Symbol/Package: ", nullptr, nullptr, Row::Inline, 48},
    {20, "99375", "Can't save Part: ", nullptr, nullptr, Row::Inline, 48},
    {21, "99342", "Can't delete Symbol/Package: ", "99708", " from disk library", Row::Inline, 48},
    {70, "99940", "No Part File selected", nullptr, nullptr, Row::None, 48},
    {80, "99361", "Can't open library: ", nullptr, nullptr, Row::Inline, 48},
    {120, "99648", "Element Template File Invalid.", nullptr, nullptr, Row::NewLine, 48},
    {122, "99899", "Model Template File Invalid.", nullptr, nullptr, Row::NewLine, 48},
    {200, "3341", "Library File: ", "99962", " not found", Row::Inline, 48},
    {300, "5060", "Library Browser Options Error ", nullptr, nullptr, Row::None, 48},
};

QString msg(BrowserState& s, const char* english, const char* number) {
    return s.ctx.message(QString::fromLatin1(english), QString::fromLatin1(number));
}

}  // namespace

// The parts are joined in a fixed order: first message, extra text, second message. Code 18 with
// the extra text R7 gives "Can't delete Part: R7 from disk library". A row marked None drops the
// extra text.
QString BrowserErrorText(BrowserState& s, int32_t code, const QString& extra, int& style) {
    for (const Row& r : kRows) {
        if (r.code != code) continue;
        style = r.style;
        QString text = msg(s, r.english, r.number);
        if (r.extra == Row::Inline) text += extra;
        if (r.extra == Row::NewLine) text += QStringLiteral("\r\n") + extra;
        if (r.number2) text += msg(s, r.english2, r.number2);
        return text;
    }
    // A code without a row still yields a text and a style, so the caller has a box to show; the
    // extra text is left out.
    style = 16;
    return msg(s, "Unknown Error", "991362");
}

QString BrowserErrorTitle(BrowserState& s) {
    return msg(s, "Oxlen 2000 - ", "99607") + s.BrowserTitle + QStringLiteral(" (") + s.MessageCaption +
           QStringLiteral(")");
}

void ShowBrowserError(BrowserState& s, int32_t code, const QString& extra) {
    int style = 0;
    const QString text = BrowserErrorText(s, code, extra, style);
    // The modal bit is added rather than or-ed in, so no style in the table may already contain
    // it.
    s.ctx.ui().msgBox(text, style + ui::mb::SystemModal, BrowserErrorTitle(s));
}

void ShowFileError(BrowserState& s, const QString& file, const QString& description) {
    s.ctx.ui().msgBox(msg(s, "Can't create/write to file: ", "99335") + file, ui::mb::Exclamation,
                      description);
}

}  // namespace oxl::browser
