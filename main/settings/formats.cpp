// Page and board formats of section FORMATS.
#include <cmath>

#include "main/settings/sections.h"
#include "main/settings/settingsnumbers.h"
#include "main/settings/valuelist.h"
#include "platform/compat/numbers.h"
#include "platform/compat/strings.h"
#include "platform/shr/settings.h"

namespace oxl::main {

using detail::StrNum;

namespace {

// Reads and writes two sets of twelve formats, pages and boards, each with six inch entries
// followed by six metric ones. The startup readers fill a table split by unit system; the dialog
// readers fill a list numbered 1 to 12, with entry 13 standing for "no default", and work out the
// default's index. The writers save the dialog list and turn that index back into a key. Pages and
// boards share the helpers and differ in keys, targets and the place of the key in the default
// value.
const QString kFormats = QStringLiteral("FORMATS");

// One format: its key in the section and the text used as fallback, a name and two sizes that go
// through the same parsing as a stored value.
struct FormatKey {
    const char* key;
    const char* factory;
};

// The order carries meaning: rows 0 to 5 are inch, 6 to 11 metric, and the position decides where
// an entry lands. "M2" is row 7, so it goes to table[1][1] at startup and to list[8] in the
// dialog. Moving a row would make stored defaults point at another format.
constexpr FormatKey kPageKeys[12] = {
    {"I1", "A(landscape),11,8.5)"},
    {"I2", "B,17,11)"},
    {"I3", "C,22,11)"},
    {"I4", "D,34,22)"},
    {"I5", "E,44,34)"},
    {"I6", "A(portrait),8.5,11)"},
    {"M1", "A4(landscape),297,210)"},
    {"M2", "A3,420,297)"},
    {"M3", "A2,594,420)"},
    {"M4", "A1,841,594)"},
    {"M5", "A0,1189,841)"},
    {"M6", "A4(portrait),210,297)"},
};
// Same order as the page keys. The "B" belongs to these keys only: the default board is stored
// without it, so entry 8, kept under "BM2", is named "M2" there.
constexpr FormatKey kBoardKeys[12] = {
    {"BI1", "A,3,3)"},    {"BI2", "B,4,4)"},     {"BI3", "C,3,4)"},     {"BI4", "D,4,3)"},
    {"BI5", "E,5,3)"},    {"BI6", "F,4.5,3.5)"}, {"BM1", "A,150,100)"}, {"BM2", "B,100,100)"},
    {"BM3", "C,100,80)"}, {"BM4", "D,90,110)"},  {"BM5", "E,110,90)"},  {"BM6", "F,80,80)"},
};

// A size item read whole, in double precision (the list's own numbers are single: 2.26 would come back as
// 2.25999999046326); a number a double cannot hold reads as 0, as the list reads it.
double SizeValue(const ValueList& items, int i) {
    const double v = compat::ValLocale(items.text(i));
    return std::isfinite(v) ? v : 0.0;
}

void ReadStartupFormats(const SettingsService& svc, const FormatKey (&keys)[12],
                        std::array<std::array<FormatEntry, 6>, 2>& table) {
    for (int k = 0; k < 12; ++k) {
        const ValueList items = ParseValueList(svc.ReadSetting(kFormats, QString::fromLatin1(keys[k].key),
                                                               QString::fromLatin1(keys[k].factory)));
        // A value without exactly three items is passed over and the cell keeps what it held; the
        // factory text is not tried again.
        if (items.count() != 3) continue;
        // Row 9, "M4", gives 9 / 6 = 1 for metric and 9 % 6 = 3 for the fourth place.
        FormatEntry& e = table[size_t(k / 6)][size_t(k % 6)];
        e.Name = items.text(1);
        e.XSize = SizeValue(items, 2);
        e.YSize = SizeValue(items, 3);
    }
}

// Fills entries 1 to 13 and then finds the default. keyItem is the place, counted from 1, of the
// format key inside the default value: 2 for "1,M2", 4 for "1,4,3,I4".
void ReadDialogFormats(const SettingsService& svc, const FormatKey (&keys)[12],
                       std::array<FormatEntry, 14>& list, const QString& noDefault, const QString& defaultKey,
                       int keyItem, int32_t& defaultIndex) {
    for (int k = 0; k < 12; ++k) {
        const ValueList items = ParseValueList(svc.ReadSetting(kFormats, QString::fromLatin1(keys[k].key),
                                                               QString::fromLatin1(keys[k].factory)));
        if (items.count() != 3) continue;
        FormatEntry& e = list[size_t(k + 1)];
        e.Name = items.text(1);
        // The sizes as the file holds them: the page rounds only what it shows, so a size typed with more
        // digits than it shows (2.26") is never written back rounded by the next untouched Accept.
        e.XSize = SizeValue(items, 2);
        e.YSize = SizeValue(items, 3);
    }
    list[13].Name = noDefault;

    const QString text = svc.ReadSetting(kFormats, defaultKey, QStringLiteral("none"));
    // "none" is the fallback of the read above, so nothing is stored and defaultIndex stays as the
    // caller had it.
    if (text == u"none") return;
    const ValueList items = ParseValueList(text);
    // The first item is the switch: anything but 1, such as the "0" the writers store, selects
    // entry 13.
    if (items.value(1) != 1) {
        defaultIndex = 13;
        return;
    }
    if (items.count() < keyItem) return;
    const QString key = compat::Trim(items.text(keyItem));
    // Only the last character counts as the number. "M2" gives 2, plus 6 for metric, so 8; "I4"
    // gives 4. An empty key has no digit and ends up as 1.
    const QChar last = key.isEmpty() ? QChar() : key.back();
    int32_t index = (last >= u'0' && last <= u'9') ? last.unicode() - u'0' : 0;
    if (key.startsWith(u'M'))
        index += 6;
    else if (index == 0)
        index = 1;
    // Only an index of the list is kept; anything else means no default.
    defaultIndex = (index >= 1 && index <= 12) ? index : 13;
}

// Gives the three items, name, width and height, that both readers require; any other count would
// make them skip the entry.
QString FormatValue(const FormatEntry& e) {
    return detail::ListItem(e.Name) + u',' + StrNum(e.XSize) + u',' + StrNum(e.YSize);
}

// The key inside SchDefPage and LayDefbord for a dialog entry 1 to 12.
QString DefaultKeyText(int32_t index) {
    // The reverse of the key reading in ReadDialogFormats: 4 gives "I4", 8 gives "M2". The index
    // must be 1 to 12, which both callers check first.
    return (index <= 6 ? QStringLiteral("I") : QStringLiteral("M")) +
           QString::number(index <= 6 ? index : index - 6);
}

void WriteDialogFormats(SettingsService& svc, const std::array<FormatEntry, 14>& list, const char* inchPrefix,
                        const char* metricPrefix) {
    for (int k = 1; k <= 12; ++k) {
        const FormatEntry& e = list[size_t(k)];
        // An entry without a name is not written, so its key keeps what is stored there.
        if (e.Name.isEmpty()) continue;
        // With the board prefixes, k = 8 gives "BM" and 8 - 6 = 2, so "BM2". Entry 13 is only a
        // display text and lies outside the loop.
        const QString key =
            QString::fromLatin1(k <= 6 ? inchPrefix : metricPrefix) + QString::number(k <= 6 ? k : k - 6);
        svc.WriteSetting(kFormats, key, FormatValue(e));
    }
}

}  // namespace

void ReadPageFormats(SettingsStore& s, const SettingsService& svc) {
    ReadStartupFormats(svc, kPageKeys, s.PageFormatTable);
}

void ReadBoardFormats(SettingsStore& s, const SettingsService& svc) {
    ReadStartupFormats(svc, kBoardKeys, s.BoardFormatTable);
}

void ReadPageFormatSettings(SettingsStore& s, const SettingsService& svc) {
    ReadDialogFormats(svc, kPageKeys, s.DialogPageFormats,
                      svc.Message(QStringLiteral("No default Page."), QStringLiteral("48262")),
                      QStringLiteral("SchDefPage"), 2, s.DefaultPageIndex);
}

// The key is item 4 here, not 2, because the two board sizes stand before it;
// WriteBoardFormatSettings must keep that layout.
void ReadBoardFormatSettings(SettingsStore& s, const SettingsService& svc) {
    ReadDialogFormats(svc, kBoardKeys, s.DialogBoardFormats,
                      svc.Message(QStringLiteral("No default Board."), QStringLiteral("48263")),
                      QStringLiteral("LayDefbord"), 4, s.DefaultBoardIndex);
}

// An index outside 1 to 12, such as 13, is saved as "0", which reads back as 13; index 8 is saved
// as "1,M2".
void WritePageFormatSettings(const SettingsStore& s, SettingsService& svc) {
    WriteDialogFormats(svc, s.DialogPageFormats, "I", "M");
    const int32_t i = s.DefaultPageIndex;
    svc.WriteSetting(kFormats, QStringLiteral("SchDefPage"),
                     (i >= 1 && i <= 12) ? QStringLiteral("1,") + DefaultKeyText(i) : QStringLiteral("0"));
}

void WriteBoardFormatSettings(const SettingsStore& s, SettingsService& svc) {
    WriteDialogFormats(svc, s.DialogBoardFormats, "BI", "BM");
    const int32_t i = s.DefaultBoardIndex;
    // Tested before the list is indexed below, so the sizes are taken only from a real format and
    // not from the "no default" entry.
    if (i < 1 || i > 12) {
        svc.WriteSetting(kFormats, QStringLiteral("LayDefbord"), QStringLiteral("0"));
        return;
    }
    // The sizes are written with "." whatever the locale, so the key stays the fourth item.
    const FormatEntry& e = s.DialogBoardFormats[size_t(i)];
    // Switch, width, height, key: entry 4 with sizes 4 and 3 gives "1,4,3,I4".
    svc.WriteSetting(kFormats, QStringLiteral("LayDefbord"),
                     QStringLiteral("1,") + compat::CStr(e.XSize) + u',' + compat::CStr(e.YSize) + u',' +
                         DefaultKeyText(i));
}

}  // namespace oxl::main
