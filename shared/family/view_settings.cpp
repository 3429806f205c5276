/*
 * Moves a window's view state between the settings file and EditorViewSettings, and reads a
 * device's name from the kernel. Each load function passes a default text with every key and
 * brings what it reads into the form the fields use; its save counterpart writes the same keys
 * back. The "VIEW" list has no field names, so LoadViewSettings and ViewSettingsText must agree on
 * the order of its nine numbers. The display unit is held twice, as used and as the user's own
 * choice, and only the latter is saved.
 */
#include "shared/family/view_settings.h"

#include <algorithm>
#include <cmath>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/shr/settings.h"
#include "platform/shr/tokenizer.h"
#include "shared/family/design_context.h"
#include "shared/module_context.h"

namespace oxl::shared {

namespace {
int32_t nearest(double v) {
    return compat::Nearest(v);
}
}  // namespace

void LoadViewSettings(shared::ModuleContext& ctx, const QString& key, EditorViewSettings& v) {
    shr::SettingsService& s = ctx.settings();
    shr::CommandTokenizer t;
    t.Parse(s.ReadSetting(QStringLiteral("UNIT"), QStringLiteral("SYSTEM"), QStringLiteral("0,0")), u",");
    // "SYSTEM" holds a flag and a unit. With "1,1" and a key value of "0", DisplayUnit becomes 1
    // while OwnDisplayUnit stays 0.
    const bool overrideUnit = t.TokenValue(1) == 1;
    const double systemUnit = t.TokenValue(2);
    t.Parse(s.ReadSetting(QStringLiteral("UNIT"), key, QStringLiteral("0")), u",");
    v.OwnDisplayUnit = t.TokenValue(1);
    v.DisplayUnit = overrideUnit ? systemUnit : v.OwnDisplayUnit;
    // Only inches and millimetres exist.
    if (v.DisplayUnit != 0) v.DisplayUnit = 1;
    if (v.OwnDisplayUnit != 0) v.OwnDisplayUnit = 1;
    // Rebuilt from zero, so no bit of an earlier load survives; only the entries and monochrome
    // modes set bits here.
    v.DrawFlags = 0;
    // Tokens count from 1. The default text switches on the ruler (1) and the page outline (8) and
    // nothing else.
    t.Parse(s.ReadSetting(QStringLiteral("VIEW"), key, QStringLiteral("1,0,0,0,0,0,0,1,0")), u",");
    v.RulerOn = t.TokenValue(1) != 0;
    v.NodesOn = nearest(t.TokenValue(2));
    v.RatsnestOn = nearest(t.TokenValue(3));
    v.PageNotesOn = t.TokenValue(4) != 0;
    v.DesignNotesOn = t.TokenValue(5) != 0;
    // On is held as -1 here and in PageOutlineOn. Any non-zero token counts as on, so both "1" and
    // "-1" load alike.
    v.BitmapsOn = t.TokenValue(6) != 0 ? -1 : 0;
    // The two mode fields hold their drawing-mode bit or nothing.
    v.EntriesMode = nearest(t.TokenValue(7)) != 0 ? 512 : 0;
    v.PageOutlineOn = t.TokenValue(8) != 0 ? -1 : 0;
    v.MonochromeMode = nearest(t.TokenValue(9)) != 0 ? 8 : 0;
    if (v.EntriesMode != 0) v.DrawFlags |= 0x200;
    if (v.MonochromeMode != 0) v.DrawFlags |= 8;
}

QString ViewSettingsText(const EditorViewSettings& v) {
    // Same order as the tokens in LoadViewSettings. The modes are written as their bit, so entries
    // mode 512 gives "512", and a page outline that is on gives "-1"; loading turns both back into
    // the same field values.
    const QStringList parts{v.RulerOn ? QStringLiteral("1") : QStringLiteral("0"),
                            QString::number(v.NodesOn),
                            QString::number(v.RatsnestOn),
                            v.PageNotesOn ? QStringLiteral("1") : QStringLiteral("0"),
                            v.DesignNotesOn ? QStringLiteral("1") : QStringLiteral("0"),
                            v.BitmapsOn != 0 ? QStringLiteral("1") : QStringLiteral("0"),
                            QString::number(std::abs(v.EntriesMode)),
                            QString::number(v.PageOutlineOn),
                            QString::number(std::abs(v.MonochromeMode))};
    return parts.join(u',');
}

void SaveViewSettings(shared::ModuleContext& ctx, const QString& key, const EditorViewSettings& v) {
    shr::SettingsService& s = ctx.settings();
    // The editor's own unit: a system unit imposed at start-up is used, never kept as the user's choice.
    s.WriteSetting(QStringLiteral("UNIT"), key, compat::CStr(std::abs(v.OwnDisplayUnit)));
    s.WriteSetting(QStringLiteral("VIEW"), key, ViewSettingsText(v));
}

void LoadZoomAndRulerSettings(shared::ModuleContext& ctx, const QString& key, EditorViewSettings& v) {
    shr::SettingsService& s = ctx.settings();
    v.ZoomFactor = compat::StrToNumber(s.ReadSetting(QStringLiteral("ZOOM"), key, QStringLiteral("2")));
    // The negated comparison also catches a NaN, which a plain "less than 1.1" would let through.
    // A stored 1.05 or an infinite factor becomes 2.
    if (!(v.ZoomFactor >= 1.1) || !std::isfinite(v.ZoomFactor)) v.ZoomFactor = 2;
    // A negative type stands for its absolute value (so it is written back); one past Custom is Custom.
    const int64_t type =
        nearest(compat::StrToNumber(s.ReadSetting(QStringLiteral("RULER_TYPE"), key, QStringLiteral("0"))));
    // The 64-bit type lets even the lowest 32-bit number be negated without overflow. -2 gives 2,
    // and 7 gives 3.
    v.RulerType = int32_t(std::min<int64_t>(std::abs(type), 3));
    v.CustomRulerCalibration = compat::StrToNumber(
        s.ReadSetting(QStringLiteral("RULER_TYPE"), key + QStringLiteral("_CUSTOM"), QStringLiteral("2")));
}

void SaveZoomAndRulerSettings(shared::ModuleContext& ctx, const QString& key, const EditorViewSettings& v) {
    shr::SettingsService& s = ctx.settings();
    s.WriteSetting(QStringLiteral("ZOOM"), key, compat::CStr(v.ZoomFactor));
    s.WriteSetting(QStringLiteral("RULER_TYPE"), key, QString::number(std::abs(v.RulerType)));
    // The sign is dropped on writing only; loading takes the number as it stands.
    s.WriteSetting(QStringLiteral("RULER_TYPE"), key + QStringLiteral("_CUSTOM"),
                   compat::CStr(std::abs(v.CustomRulerCalibration)));
}

QString ReadDeviceInfo(int32_t deviceId) {
    KDeviceRecord rec{};
    if (D_ReadDevice(deviceId, rec) == 0) return {};
    const QString name = KernelText(rec.thirdText).trimmed();
    if (name.isEmpty()) return {};
    shr::CommandTokenizer t;
    // The separator goes through the ANSI decoding because the name is already decoded text, in
    // which byte 0x80 need not be character 0x80.
    t.Parse(name, compat::fromAnsi(QByteArray(1, char(0x80))));
    return t.Count() >= 1 ? t.Token(1) : QString();
}

}  // namespace oxl::shared
