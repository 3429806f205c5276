/*
 * Turns the text lines of a menu profile into a table of function sets, then builds tool bar bands
 * and pop-up menus from that table. ParseMenuProfile fills the table. AddLeftBands has to create
 * the four bands before the Build methods can do anything, because they return at once while their
 * band pointers are null. Building a function set also builds the options of its pressed tool. A
 * later press goes through SetOptionToolsMenu or SetOSTValue, which update the records and the
 * live tools together, so that a rebuild shows the same state.
 */
#include "shared/modwin/tool_menus.h"

#include <utility>

#include "platform/compat/numbers.h"
#include "platform/forms/controls/command_bar.h"
#include "shared/helpers/files.h"

namespace oxl::shared {

namespace {
constexpr int kCell = 18;
constexpr QRgb kPictureMask = 0xC0C0C0;

// Range checks and the later uses of an index share this conversion, so the number tested is the
// number used, even when the field holds a fraction.
int32_t whole(const FieldArrays& f, int i) {
    return compat::Nearest(f.FieldValues[size_t(i)]);
}
}  // namespace

// Keeps plain pointers to the bands it makes, so the command bar and its bands must stay alive as
// long as the other methods are called.
void ToolMenus::AddLeftBands(forms::CommandBar& bar) {
    for (const auto& [name, caption] :
         {std::pair{"SB_FunctionToolsProp", "Functions"}, std::pair{"SB_OptionToolsProp", "Options"}}) {
        forms::Band& popup = bar.addBand(QString::fromLatin1(name), forms::BandKind::Popup);
        popup.setCaption(QString::fromLatin1(caption));
    }
    forms::Band& fnBand = bar.addBand(QStringLiteral("FunctionTools"), forms::BandKind::ToolBar);
    fnBand.setDockState(forms::Left);
    fnBand.setDockLine(0);
    // The flag is added to those the band already has, not put in their place.
    fnBand.setFlags(fnBand.flags() | 16);
    forms::Band& opBand = bar.addBand(QStringLiteral("OptionTools"), forms::BandKind::ToolBar);
    opBand.setDockState(forms::Left);
    opBand.setDockLine(1);
    functionBand = &fnBand;
    optionBand = &opBand;
    // The loop above kept no pointer to the pop-ups, so they are looked up again; the names here
    // must match those in the loop.
    functionPopup = bar.band(QStringLiteral("SB_FunctionToolsProp"));
    optionPopup = bar.band(QStringLiteral("SB_OptionToolsProp"));
}

// Writes straight into the table as it goes: when a record is refused, the records before it have
// already been stored.
bool ParseMenuProfile(const QStringList& lines, FunctionSetTable& sets, QString& error) {
    for (const QString& line : lines) {
        if (line.isEmpty()) continue;
        FieldArrays f;
        SplitFields(f, line);
        const int n = f.count();
        // Field 1 is the record's key and its values start at field 2. A key that matches none of
        // the branches below is passed over without an error.
        const QString key = f.FieldTexts[1];
        auto bad = [&] {
            error = line;
            return false;
        };
        // The test comes before the casts to size_t below, where a negative number would turn into
        // a huge index. The upper bounds 11 and 10 are the last indices of the 12 sets and of the
        // 11 tools or options.
        auto inRange = [&](int i, int hi) { return whole(f, i) >= 0 && whole(f, i) <= hi; };
        if (key == u"ENDMENU") return true;
        if (key == u"FSI") {
            if (n < 6 || !inRange(2, 11)) return bad();
            FunctionSetRec& s = sets[size_t(whole(f, 2))];
            s.FirstPicture = whole(f, 3);
            s.ActiveTool = whole(f, 4);
            s.SetName = f.FieldTexts[5];
            s.SetTitle = f.FieldTexts[6];
        } else if (key == u"FSIKEY") {
            if (n < 10 || !inRange(2, 11) || !inRange(3, 10)) return bad();
            // Fields 2 and 3 address the record: 4 and 7 give sets[4].Tools[7]. An OSTKEY record
            // adds the option index in field 4.
            FunctionToolRec& t = sets[size_t(whole(f, 2))].Tools[size_t(whole(f, 3))];
            t.ToolValue4 = whole(f, 4);
            t.Shown = whole(f, 5);
            t.Pressed = whole(f, 6);
            t.FirstOptionPicture = whole(f, 7);
            t.ToolValue8 = whole(f, 8);
            t.ToolName = f.FieldTexts[9];
            t.ToolDescription = f.FieldTexts[10];
            // The key fields may be absent; the tool then keeps the key it had, which is two
            // blanks in a fresh table.
            if (n >= 12) {
                // Brings the text to exactly two characters: "W" becomes "W " and "F12" becomes
                // "F1".
                t.KeyText = f.FieldTexts[11].left(2).leftJustified(2, u' ');
                t.KeyCode = whole(f, 12);
            }
            if (n >= 13) t.KeyMode = whole(f, 13);
        } else if (key == u"OSTKEY") {
            if (n < 9 || !inRange(2, 11) || !inRange(3, 10) || !inRange(4, 10)) return bad();
            OptionToolRec& o =
                sets[size_t(whole(f, 2))].Tools[size_t(whole(f, 3))].Options[size_t(whole(f, 4))];
            o.Group = whole(f, 5);
            o.Shown = whole(f, 6);
            o.Pressed = whole(f, 7);
            o.OptionName = f.FieldTexts[8];
            o.OptionDescription = f.FieldTexts[9];
            if (n >= 10) o.NoKeyToggle = whole(f, 10);
        }
    }
    // No line is at fault when the input simply ends, so the error names the missing key instead.
    error = QStringLiteral("ENDMENU");
    return false;
}

// Cell 2 covers x 36 to 53 and yields the pixels 37 to 52, leaving out a one pixel border. It
// needs a strip at least 54 pixels wide; callers test for the null image and then set no picture.
QImage ToolMenus::ToolPicture(const QImage& strip, int cell) {
    if (strip.isNull() || cell < 0 || (cell + 1) * kCell > strip.width()) return {};
    return strip.copy(cell * kCell + 1, 1, 16, 16);
}

// With the default shortcutText, "Wire" and the key "W " give "Wire (Shortcut: *W )"; the closing
// bracket belongs to the one opened in shortcutText.
QString ToolMenus::toolText(const QString& text, const FunctionToolRec& t) const {
    return text + shortcutText + t.KeyText + u')';
}

// Rebuilds band and pop-up from the set's records and makes the set current, which
// SetOptionToolsMenu and SetOSTValue rely on.
void ToolMenus::BuildFunctionToolMenu(int setIndex) {
    if (!functionBand || !functionPopup || setIndex < 0 || setIndex > 11) return;
    currentSet = setIndex;
    functionBand->clearTools();
    functionPopup->clearTools();
    FunctionSetRec& s = sets[size_t(setIndex)];
    functionBand->setCaption(s.SetTitle.toUpper() + QStringLiteral(" TOOLS"));
    for (int i = 0; i <= 10; ++i) {
        const FunctionToolRec& t = s.Tools[size_t(i)];
        // All eleven tools are added, hidden ones too, so that a tool's position in the pop-up
        // equals its index; SetOptionToolsMenu finds entries that way.
        forms::Tool& tool =
            functionBand->addTool(3000 + i, QString::number(3000 + i), forms::ToolKind::Toggle);
        forms::Tool& entry =
            functionPopup->addTool(3000 + i, QStringLiteral("FSITOOL"), forms::ToolKind::Toggle);
        entry.setCategory(QStringLiteral("FSITOOL"));
        functionTools[size_t(i)] = &tool;
        if (t.Shown != 0) {
            const QImage picture = ToolPicture(functionStrip, s.FirstPicture + i);
            for (forms::Tool* x : {&tool, &entry}) {
                if (!picture.isNull()) x->setPicture(picture, kPictureMask);
                x->setCaption(shortcutInCaption ? toolText(t.ToolName, t) : t.ToolName);
                x->setToolTip(toolText(t.ToolName, t));
                x->setDescription(toolText(t.ToolDescription, t));
                x->setChecked(t.Pressed != 0);
            }
            if (t.Pressed != 0) {
                // The options must be built first, since the scan below reads the visibility of
                // the new pop-up entries. The sub-band is attached only when at least one of them
                // can be seen.
                BuildOptionToolMenu(setIndex, i);
                bool anyShown = false;
                for (int o = 0; o < optionPopup->toolCount(); ++o)
                    anyShown = anyShown || optionPopup->toolAt(o)->visible();
                if (anyShown) entry.setSubBand(optionPopup);
            }
        }
        tool.setVisible(t.Shown != 0);
        entry.setVisible(t.Shown != 0);
    }
}

// Replaces whatever options the band and the pop-up held, as both are shared by all function
// tools.
void ToolMenus::BuildOptionToolMenu(int setIndex, int toolIndex) {
    if (!optionBand || !optionPopup || setIndex < 0 || setIndex > 11 || toolIndex < 0 || toolIndex > 10)
        return;
    FunctionToolRec& t = sets[size_t(setIndex)].Tools[size_t(toolIndex)];
    // Option 10 is kept hidden below whatever its record says, so it must not stay pressed either.
    t.Options[10].Pressed = 0;
    optionBand->clearTools();
    optionPopup->clearTools();
    optionBand->setCaption(t.ToolName + QStringLiteral(" Tools"));
    int32_t previousGroup = 0;
    int shownCount = 0;
    for (int o = 0; o <= 10; ++o) {
        const OptionToolRec& r = t.Options[size_t(o)];
        forms::Tool& tool = optionBand->addTool(4000 + o, QString::number(4000 + o), forms::ToolKind::Toggle);
        forms::Tool& entry =
            optionPopup->addTool(4000 + o, QString::number(4000 + o), forms::ToolKind::Toggle);
        optionTools[size_t(o)] = &tool;
        const QImage picture = ToolPicture(optionStrips[size_t(setIndex)], t.FirstOptionPicture + o);
        for (forms::Tool* x : {&tool, &entry}) {
            if (!picture.isNull()) x->setPicture(picture, kPictureMask);
            x->setCaption(r.OptionName);
            x->setToolTip(r.OptionName);
            x->setDescription(r.OptionDescription);
            x->setChecked(r.Pressed != 0);
            x->setGroupNumber(r.Group);
            // With groups 1, 1, 0, 2 a section begins at the first, third and fourth option. With
            // 1, 0, 1 the last one begins none, because the group remembered is still 1.
            if (r.Group != previousGroup) x->setBeginGroup(true);
        }
        // Sections follow the last group that was set: an option of no group (0) does not reset it.
        if (r.Group != 0) previousGroup = r.Group;
        const bool shown = r.Shown != 0 && o != 10;
        if (r.Shown != 0) {
            // F1 for the first shown option; the tenth and later share F10.
            tool.setShortcutIndex(27 + std::min(shownCount, 9));
            ++shownCount;
        }
        tool.setVisible(shown);
        entry.setVisible(shown);
    }
}

// Without activate, the tools are unchecked but the records and the option band stay as they are,
// and the sub-band may still be attached.
QString ToolMenus::SetOptionToolsMenu(int toolIndex, bool activate) {
    if (toolIndex < 0 || toolIndex > 10 || !functionBand || !functionPopup) return {};
    for (forms::Tool* t : functionTools)
        if (t) t->setChecked(false);
    for (int i = 0; i < functionPopup->toolCount(); ++i) functionPopup->toolAt(i)->setChecked(false);
    QString status;
    FunctionSetRec& s = sets[size_t(currentSet)];
    if (activate) {
        // ActiveTool comes from the profile without a range check, hence the test here. Releasing
        // the old tool before pressing the new one keeps the tool pressed when both are the same.
        if (s.ActiveTool >= 0 && s.ActiveTool <= 10) s.Tools[size_t(s.ActiveTool)].Pressed = 0;
        s.Tools[size_t(toolIndex)].Pressed = -1;
        s.ActiveTool = toolIndex;
        if (forms::Tool* t = functionTools[size_t(toolIndex)]) t->setChecked(true);
        if (toolIndex < functionPopup->toolCount()) functionPopup->toolAt(toolIndex)->setChecked(true);
        // Has to run before the scan below, which decides by the visible options of this tool.
        BuildOptionToolMenu(currentSet, toolIndex);
        status = toolText(s.Tools[size_t(toolIndex)].ToolDescription, s.Tools[size_t(toolIndex)]);
    }
    bool anyShown = false;
    for (int o = 0; optionPopup && o < optionPopup->toolCount(); ++o)
        anyShown = anyShown || optionPopup->toolAt(o)->visible();
    if (anyShown && toolIndex < functionPopup->toolCount())
        functionPopup->toolAt(toolIndex)->setSubBand(optionPopup);
    return status;
}

// Does nothing until BuildOptionToolMenu has filled optionTools. Options of group 0 are
// independent, and a release (value false) leaves the other options alone.
void ToolMenus::SetOSTValue(int index, bool value) {
    if (index < 0 || index > 10 || !optionTools[size_t(index)]) return;
    auto& options = sets[size_t(currentSet)].Tools[size_t(sets[size_t(currentSet)].ActiveTool)].Options;
    // Option tools of one group exclude each other: a press releases the others of its group.
    if (value && options[size_t(index)].Group != 0)
        for (size_t o = 0; o < options.size(); ++o)
            if (int(o) != index && options[o].Group == options[size_t(index)].Group) {
                // Record and button change together; with groups 1, 1, 2, pressing option 1
                // releases option 0 and leaves option 2.
                options[o].Pressed = 0;
                if (optionTools[o]) optionTools[o]->setChecked(false);
            }
    optionTools[size_t(index)]->setChecked(value);
    options[size_t(index)].Pressed = value ? -1 : 0;
}

// Counts visible tools only: if options 0, 2 and 3 are shown, n = 1 gives 2. A negative n matches
// nothing and gives -1.
int ToolMenus::ShownOptionIndex(int n) const {
    int shown = -1;
    for (int i = 0; i < int(optionTools.size()); ++i) {
        const forms::Tool* t = optionTools[size_t(i)];
        if (t && t->visible() && ++shown == n) return i;
    }
    return -1;
}

}  // namespace oxl::shared
