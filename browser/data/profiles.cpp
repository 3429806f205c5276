/*
 * Keeps two kinds of browser data: the display options of the four object kinds, stored through
 * the settings service, and the type lists of a profile, stored in a text file of their own. Both
 * are held in BrowserState as arrays whose element 0 is a filler, so entries count from 1 and a
 * count is the size less one. For a profile, RegTypeArrays holds the entries by section and
 * RegTypeCount how many of them are written back. Reader and writer of each pair share one line
 * format, so a change to one needs the same change in the other.
 */
#include "browser/data/profiles.h"

#include <algorithm>

#include "browser/data/browser_state.h"
#include "browser/data/errors.h"
#include "browser/data/lists.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/compat/safefile.h"
#include "platform/compat/strings.h"
#include "platform/compat/textfile.h"
#include "platform/shr/settings.h"
#include "platform/shr/tokenizer.h"
#include "platform/ui/interaction.h"

namespace oxl::browser {
namespace {

// The position is the index into DisplayOptions, which the reader and the writer both use.
const char* const kOptionSections[4] = {"Browser Part Options", "Browser Symbol Options",
                                        "Browser Package Options", "Browser Padstack Options"};

}  // namespace

// A number outside the sections gives the empty name at index 0. The names are static, so the
// returned reference stays valid after the call.
const QString& RegTypeSectionName(int section) {
    static const QString names[RegTypeSections + 1] = {QString(),
                                                       QStringLiteral("PartType"),
                                                       QStringLiteral("Manufacturer"),
                                                       QStringLiteral("Technology"),
                                                       QStringLiteral("PartPackageType"),
                                                       QStringLiteral("SymbolType"),
                                                       QStringLiteral("PackageType"),
                                                       QStringLiteral("PadstackType"),
                                                       QStringLiteral("PadstackShape")};
    return names[section >= 1 && section <= RegTypeSections ? section : 0];
}

void ReadBrowserOptions(BrowserState& s) {
    shr::SettingsService& st = s.ctx.settings();
    shr::CommandTokenizer t;
    for (int k = 0; k < 4; ++k) {
        const QString section = QString::fromLatin1(kOptionSections[k]);
        const double number =
            compat::StrToNumber(st.ReadSetting(section, QStringLiteral("Number"), QStringLiteral("1")));
        // A count outside the lists' range is clamped, so one bad section cannot keep the others unread.
        const int n = number <= 0                   ? 0
                      : number >= MaxDisplayOptions ? MaxDisplayOptions
                                                    : compat::Nearest(number);
        std::vector<DisplayOption>& list = s.DisplayOptions[k];
        // One element more than the count, as element 0 is the filler; this also drops whatever an
        // earlier read left.
        list.assign(static_cast<size_t>(n) + 1, DisplayOption{});
        for (int i = 1; i <= n; ++i) {
            // A row missing from the settings becomes the caption "Undefined" with Show 1, so the
            // list still has as many rows as Number says.
            t.Parse(st.ReadSetting(section, QString::number(i), QStringLiteral("Undefined,1")), u",");
            const double show = t.TokenValue(2);
            list[i].Caption = t.Token(1);
            // Only a value that fits a 32-bit integer is rounded; a larger one falls back to 1.
            list[i].Show = std::abs(show) < 2147483647.0 ? compat::Nearest(show) : 1;
        }
    }
}

void SaveBrowserOptions(BrowserState& s) {
    shr::SettingsService& st = s.ctx.settings();
    for (int k = 0; k < 4; ++k) {
        const QString section = QString::fromLatin1(kOptionSections[k]);
        const std::vector<DisplayOption>& list = s.DisplayOptions[k];
        // The list needs its element 0, which ReadBrowserOptions puts there, so that read comes
        // before this. Rows stored earlier above the new Number are not removed, but the reader
        // stops at Number and does not reach them.
        const int n = static_cast<int>(list.size()) - 1;
        st.WriteSetting(section, QStringLiteral("Number"), compat::Str(static_cast<double>(n)));
        for (int i = 1; i <= n; ++i)
            st.WriteSetting(section, QString::number(i),
                            list[i].Caption + u',' + QString::number(list[i].Show));
    }
}

// The most entries a file-type profile may hold.
constexpr int kMaxRegTypeEntries = 100000;

void ReadRegTypeProfile(BrowserState& s, int32_t& status, const QString& path) {
    // Failure is assumed until the whole file has been read; the early returns below leave this
    // value standing.
    status = 1;
    for (auto& a : s.RegTypeArrays) a.assign(1, RegTypeEntry{});
    s.CurrentFile = path;
    compat::TextFile f;
    if (!f.open(path, compat::TextFile::Mode::Input)) {
        s.ctx.ui().msgBox(s.ctx.message(QStringLiteral("Can't read file: "), QStringLiteral("99365")) + path,
                          ui::mb::Exclamation, f.errorDescription());
        ShowBrowserError(s, 8, QString());
        return;
    }
    shr::CommandTokenizer fields, keyFields;
    QString line;
    int entries = 0;
    while (!f.atEnd()) {
        if (!f.readLine(line)) {
            s.ctx.ui().msgBox(
                s.ctx.message(QStringLiteral("Can't read file: "), QStringLiteral("99365")) + path,
                ui::mb::Exclamation, f.errorDescription());
            ShowBrowserError(s, 8, QString());
            return;
        }
        line = compat::Trim(line);
        // The writer indents an entry with tabs according to its key, and they have to go before
        // the first field can be read as a number.
        StripTabs(line);
        if (line.isEmpty()) continue;
        fields.Parse(line, u",");
        // A line with an apostrophe in its first field is passed over whole.
        if (fields.Token(1).contains(u'\'')) continue;
        // Rounded halves to even (8.5 is section 8); a number far beyond any section is a line of no
        // section, never an overflow.
        const double number = fields.TokenValue(1);
        // The number on the line itself picks the section; the bracketed headings play no part.
        // With eight sections, 8.6 passes this range test but rounds to 9 and is dropped further
        // down.
        const int section = number > -1.0 && number < RegTypeSections + 1.0 ? compat::Nearest(number) : 0;
        RegTypeEntry e;
        // Anything but "SYS", in capitals or not, counts as a user entry, and so does a missing
        // origin; the writer then puts "Usr" on it.
        e.Origin = compat::UCase(fields.Token(2)) == u"SYS" ? 0 : 1;
        // For 1,Usr,Logic,Gate:AND:2 the part before the first colon gives the key Logic,Gate from
        // its third field on, and the text is AND:2. A line without a colon is still stored, with
        // key and text empty.
        const QStringList colon = line.split(u':');
        if (colon.size() > 1) {
            keyFields.Parse(colon[0], u",");
            QStringList key;
            for (int i = 3; i <= keyFields.Count(); ++i) key << keyFields.Token(i);
            e.Key = compat::Trim(key.join(u','));
            // The whole rest of the line: a type's text a user gave a ":" comes back as it was written.
            e.Text = colon.mid(1).join(u':');
        }
        // Lines of no section leave here, before the counter, so headings do not use up the limit.
        // The limit is for all sections together.
        if (section < 1 || section > RegTypeSections) continue;
        // No real profile comes near this; a larger set is refused rather than taking all memory.
        if (++entries > kMaxRegTypeEntries) {
            // The entries taken so far are dropped too, so that no part of the refused profile
            // stays in the arrays.
            for (auto& a : s.RegTypeArrays) a.assign(1, RegTypeEntry{});
            s.ctx.ui().msgBox(
                s.ctx.message(QStringLiteral("Can't read file: "), QStringLiteral("99365")) + path,
                ui::mb::Exclamation, QStringLiteral("More than %1 entries").arg(kMaxRegTypeEntries));
            ShowBrowserError(s, 8, QString());
            return;
        }
        s.RegTypeArrays[section].push_back(e);
    }
    f.close();
    // The counts change only after a complete read, so after a failed one they still belong to the
    // profile read before.
    for (int i = 1; i <= RegTypeSections; ++i)
        s.RegTypeCount[i] = static_cast<int>(s.RegTypeArrays[i].size()) - 1;
    status = 0;
}

bool WriteRegTypeProfile(BrowserState& s, const QString& path) {
    s.CurrentFile = path;
    const QString eol = QStringLiteral("\r\n");
    QString text;
    shr::CommandTokenizer keyFields;
    for (int section = 1; section <= RegTypeSections; ++section) {
        const auto& a = s.RegTypeArrays[section];
        int& count = s.RegTypeCount[section];
        // The count may be larger than the array, for example when a failed read emptied the
        // arrays; the smaller number keeps the loop inside. As count is a reference, the state is
        // corrected along with it.
        count = std::min(count, static_cast<int>(a.size()) - 1);
        text += u'[' + RegTypeSectionName(section) + u']' + eol + eol;
        for (int i = 1; i <= count; ++i) {
            keyFields.Parse(a[i].Key, u",");
            // One tab for each key field after the first: the key Logic,Gate gets one tab, a
            // single field none. The reader strips them again, so they only show the nesting to a
            // person.
            text += QString(std::max(0, keyFields.Count() - 1), u'\t') + QString::number(section) + u',' +
                    (a[i].Origin == 0 ? QStringLiteral("Sys") : QStringLiteral("Usr")) + u',' + a[i].Key +
                    u':' + a[i].Text + eol + eol;
        }
        text += QStringLiteral("[End ") + RegTypeSectionName(section) + u']' + eol + eol + eol + eol;
    }
    text += eol + eol + QStringLiteral("[ENDPROFILE]") + eol;
    QString error;
    // The text is complete before the file is touched, so the profile goes out in a single call.
    if (compat::WriteFileSafely(path, compat::toAnsi(text), &error)) return true;
    ShowFileError(s, path, error);
    ShowBrowserError(s, 8, QString());
    return false;
}

}  // namespace oxl::browser
