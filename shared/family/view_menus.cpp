/*
 * Brings a window's menu items and tool buttons into agreement with its view settings. Controls
 * are looked up by name, and a name the bar lacks is skipped, so bars with different sets of tools
 * can share this code. SyncViewChecks only reads the settings, while SelectRulerType first writes
 * the chosen type into them and then updates the items.
 */
#include "shared/family/view_menus.h"

#include <iterator>
#include <utility>

#include "platform/forms/controls/command_bar.h"
#include "shared/module_context.h"
#include "shared/modwin/modwin.h"
#include "shared/services/window_helpers.h"

namespace oxl::shared {

namespace {
void checkTool(forms::CommandBar& bar, const QString& name, bool on) {
    if (forms::Tool* t = bar.findTool(name)) t->setChecked(on);
}
}  // namespace

void SyncViewChecks(forms::CommandBar& bar, int displayUnit, const EditorViewSettings& v) {
    auto setCheck = [&bar](const char* name, bool on) { checkTool(bar, QString::fromLatin1(name), on); };
    setCheck("M_Inches", displayUnit == 0);
    setCheck("M_Mm", displayUnit != 0);
    if (forms::Tool* u = bar.findTool(QStringLiteral("ATB_Units")))
        u->setPicture(LetterIcon(displayUnit == 0 ? QStringLiteral("in") : QStringLiteral("mm"), 0x404040),
                      kLetterIconMask);
    // Runs parallel to states below: entry i of both describes one switch, so a new pair needs its
    // state at the same position.
    const std::pair<const char*, const char*> pairs[] = {
        {"M_Ruler", "ATB_Ruler"},      {"M_Nodes", "ATB_Nodes"},        {"M_Ratsnest", "ATB_Ratsnets"},
        {"M_Pnotes", "ATB_PageNotes"}, {"M_Dnotes", "ATB_DesignNotes"}, {"M_Bitmaps", "ATB_Bitmaps"},
        {"M_Entry", "ATB_Entries"},    {"M_PageO", "ATB_PageOutline"},  {"M_Mono", "ATB_Monochrome"}};
    // EntriesMode is the inverted one: 0 checks the item, 512 clears it.
    const bool states[] = {v.RulerOn,          v.NodesOn != 0,       v.RatsnestOn != 0,
                           v.PageNotesOn,      v.DesignNotesOn,      v.BitmapsOn != 0,
                           v.EntriesMode == 0, v.PageOutlineOn != 0, v.MonochromeMode != 0};
    for (size_t i = 0; i < std::size(pairs); ++i) {
        setCheck(pairs[i].first, states[i]);
        setCheck(pairs[i].second, states[i]);
    }
}

RulerStepAnswer SelectRulerType(forms::CommandBar& bar, ModuleContext& ctx, int type, EditorViewSettings& v) {
    v.RulerType = type;
    for (int i = 0; i <= 3; ++i) checkTool(bar, QStringLiteral("mnuCalRulerType%1").arg(i), i == type);
    // The type is already stored by now, so whatever the step question answers, v keeps type 3.
    if (type != 3) return RulerStepAnswer::Unchanged;
    return AskRulerStep(ctx, v.CustomRulerCalibration);
}

}  // namespace oxl::shared
