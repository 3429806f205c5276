// Sizes (section SIZES) and text sizes (section TEXTS).
#include <limits>

#include "main/settings/kerneltables.h"
#include "main/settings/sections.h"
#include "main/settings/settingsnumbers.h"
#include "main/settings/valuelist.h"
#include "platform/compat/numbers.h"
#include "platform/shr/settings.h"

namespace oxl::main {

using detail::SetLong;
using detail::StrNum;

namespace {

// Moves sizes, line widths and text sizes between the settings store and one of two places picked
// by KernelMode: the kernel's tables or the keys of the settings service. Reading hands the
// service a factory text with each key, so an absent key yields the default, and the parsed
// numbers land in the store's fixed arrays. Writing uses the same keys and value order, so the
// result can be read back. Text sizes travel as heights, six times the unit kept in the store.
const QString kSizes = QStringLiteral("SIZES");
const QString kTexts = QStringLiteral("TEXTS");

// The index is the row number that RowKey turns into a key, so the order must match it: element 0
// belongs to AgapsLI and element 16 to LI15.
constexpr const char* kRowFactory[17] = {
    "30480, 30480, 30480",    "12700, 25400, 25400",    "20320, 50800, 50800",    "33020, 76200, 76200",
    "40640, 101600, 101600",  "50800, 127000, 127000",  "76200, 139700, 139700",  "101600, 157480, 157480",
    "127000, 177800, 177800", "157480, 190500, 190500", "177800, 203200, 203200", "190500, 215900, 215900",
    "218440, 228600, 228600", "228600, 254000, 254000", "254000, 304800, 304800", "381000, 381000, 381000",
    "508000, 508000, 508000",
};
constexpr const char* kLineWidthsFactory =
    "5080, 25400, 40640, 5080, 60960, 76200, 91440, 101600, 111760, 152400, 177800, 203200, 228600, 254000, "
    "304800, 406400";

// Row 0 has a key of its own, which shifts the rest by one: row 1 gives LI0 and row 16 gives LI15.
QString RowKey(int row) {
    return row == 0 ? QStringLiteral("AgapsLI") : QStringLiteral("LI") + QString::number(row - 1);
}

// Reads count values from the pointer without a bounds check, so the caller's array must hold at
// least that many.
QString JoinNumbers(const int32_t* values, int count) {
    QStringList numbers;
    for (int i = 0; i < count; ++i) numbers << StrNum(values[i]);
    return numbers.join(u',');
}

// Line widths of the text size entries 0 to 15; the layout half (16 to 31) differs only in entry 16.
constexpr int32_t kTextLineWidths[16] = {0,     12700,  12700,  33020,  33020,  40640,  40640,  50800,
                                         76200, 254000, 254000, 254000, 304800, 304800, 304800, 508000};

// Entry 0 would get height zero, so it takes the height of entry 1, 152400. Entry 31 wraps to 15
// and gives "2286000, 508000"; entry 16 wraps to 0 but has width 5080.
QString TextFactory(int n) {
    const int k = n % 16;
    const int32_t height = 152400 * (k == 0 ? 1 : k);
    const int32_t width = n == 16 ? 5080 : kTextLineWidths[k];
    return QString::number(height) + QStringLiteral(", ") + QString::number(width);
}

// The largest and smallest Unit2 whose height (Unit2 x 6) fits 32 bits.
constexpr int32_t kMaxUnit = std::numeric_limits<int32_t>::max() / 6;
// Division truncates towards zero, so the limits are 357913941 and -357913941, and six times
// either still fits.
constexpr int32_t kMinUnit = std::numeric_limits<int32_t>::min() / 6;

}  // namespace

void ReadSizeSettings(SettingsStore& s, const SettingsService& svc) {
    QString rows[17];
    for (int r = 0; r < 17; ++r)
        rows[r] = svc.ReadSetting(kSizes, RowKey(r), QString::fromLatin1(kRowFactory[r]));
    // Bus and wire widths: the leading decimal number of the text ("," ends it).
    SetLong(s.BusWidth,
            compat::Val(svc.ReadSetting(kSizes, QStringLiteral("Buswidth"), QStringLiteral("50800"))));
    SetLong(s.WireWidth,
            compat::Val(svc.ReadSetting(kSizes, QStringLiteral("Wirewidth"), QStringLiteral("5080"))));
    const ValueList widths = ParseValueList(
        svc.ReadSetting(kSizes, QStringLiteral("LineWidths"), QString::fromLatin1(kLineWidthsFactory)));
    // Items count from 1, the array from 0. A shorter list leaves the remaining widths as the
    // store held them, and items after the sixteenth are ignored.
    for (int i = 1; i <= 16 && i <= widths.count(); ++i)
        SetLong(s.SymbolLineWidths[size_t(i - 1)], widths.value(i));
    for (int r = 0; r < 17; ++r) {
        const ValueList items = ParseValueList(rows[r]);
        for (int c = 0; c < 3 && c < items.count(); ++c)
            SetLong(s.SizeGrid[size_t(r)][size_t(c)], items.value(c + 1));
    }
}

void ReadSizes(SettingsStore& s, const SettingsService& svc, KernelMode mode) {
    if (mode == KernelMode::Kernel)
        GetSizeTables(s);
    else
        ReadSizeSettings(s, svc);
}

void WriteSizeSettings(const SettingsStore& s, SettingsService& svc) {
    for (int r = 0; r < 17; ++r)
        svc.WriteSetting(kSizes, RowKey(r), JoinNumbers(s.SizeGrid[size_t(r)].data(), 3));
    svc.WriteSetting(kSizes, QStringLiteral("Buswidth"), StrNum(s.BusWidth));
    svc.WriteSetting(kSizes, QStringLiteral("Wirewidth"), StrNum(s.WireWidth));
    svc.WriteSetting(kSizes, QStringLiteral("LineWidths"), JoinNumbers(s.SymbolLineWidths.data(), 16));
}

void WriteSizes(SettingsStore& s, SettingsService& svc, KernelMode mode) {
    if (mode == KernelMode::Kernel)
        PutSizeTables(s);
    else
        WriteSizeSettings(s, svc);
}

void ReadTextSizeSettings(SettingsStore& s, const SettingsService& svc) {
    for (int n = 0; n < 32; ++n) {
        const ValueList items =
            ParseValueList(svc.ReadSetting(kTexts, QStringLiteral("T") + QString::number(n), TextFactory(n)));
        TextSizeEntry& e = s.TextSizes[size_t(n)];
        int32_t unit = 0;
        // A height whose sixth does not keep Unit2 x 6 inside 32 bits is not taken.
        if (detail::TryLong(double(items.value(1)) / 6.0, unit) && unit <= kMaxUnit && unit >= kMinUnit)
            e.Unit1 = e.Unit2 = unit;
        // The width is taken even when the height was refused; a text with one item leaves
        // LineWidth untouched.
        if (items.count() >= 2) SetLong(e.LineWidth, items.value(2));
    }
}

void ReadTextSizes(SettingsStore& s, const SettingsService& svc, KernelMode mode) {
    if (mode == KernelMode::Kernel)
        GetTextSizeTable(s);
    else
        ReadTextSizeSettings(s, svc);
}

void WriteTextSizeSettings(const SettingsStore& s, SettingsService& svc) {
    for (int n = 0; n < 32; ++n) {
        const TextSizeEntry& e = s.TextSizes[size_t(n)];
        // The product is formed in 64 bits because nothing here limits Unit2: 400000000 x 6 is
        // 2400000000, more than an int32_t holds. Unit1 is not written; reading sets both units
        // from this one height.
        svc.WriteSetting(kTexts, QStringLiteral("T") + QString::number(n),
                         StrNum(int64_t(e.Unit2) * 6) + u',' + StrNum(e.LineWidth));
    }
}

void WriteTextSizes(SettingsStore& s, SettingsService& svc, KernelMode mode) {
    if (mode == KernelMode::Kernel)
        PutTextSizeTable(s);
    else
        WriteTextSizeSettings(s, svc);
}

}  // namespace oxl::main
