#pragma once
// Function and option tool menus of the module windows, read from a menu profile ("SPCFSI.MEN",
// "SIMFSI.MEN", "THMFSI.MEN" in the language folder): sets of function tools, each with option tools,
// their pictures, names, descriptions and keys; and the tool bar bands built from them.
#include <QImage>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

#include "oxlshared_export.h"

namespace oxl::forms {
class Band;
class CommandBar;
class Tool;
}  // namespace oxl::forms

namespace oxl::shared {

struct OptionToolRec {
    int32_t Group = 0, Shown = 0, NoKeyToggle = 0, Pressed = 0;
    QString OptionName, OptionDescription;
};
struct FunctionToolRec {
    int32_t ToolValue4 = 0, Shown = 0, KeyMode = 0, Pressed = 0, FirstOptionPicture = 0, ToolValue8 = 0;
    std::array<OptionToolRec, 11> Options{};
    int32_t KeyCode = 0;
    QString KeyText = QStringLiteral("  ");
    QString ToolName, ToolDescription;
};
struct FunctionSetRec {
    int32_t FirstPicture = 0, ActiveTool = 0;
    std::array<FunctionToolRec, 11> Tools{};
    QString SetName, SetTitle;
};
using FunctionSetTable = std::array<FunctionSetRec, 12>;

// Reads the profile's lines into the table (entries not named keep their values). True after "ENDMENU";
// false at the first malformed record, a number out of range or the end before "ENDMENU", with error
// naming the line.
OXLSHARED_EXPORT bool ParseMenuProfile(const QStringList& lines, FunctionSetTable& sets, QString& error);

// The tool bar's function and option tools and the matching pop-up entries, built from a set.
class OXLSHARED_EXPORT ToolMenus {
public:
    FunctionSetTable sets;
    QImage functionStrip;                                    // cells of 18 x 18 pixels in a row
    std::array<QImage, 12> optionStrips;                     // one per set
    forms::Band* functionBand = nullptr;                     // "FunctionTools"
    forms::Band* optionBand = nullptr;                       // "OptionTools"
    forms::Band* functionPopup = nullptr;                    // "SB_FunctionToolsProp"
    forms::Band* optionPopup = nullptr;                      // "SB_OptionToolsProp"
    QString shortcutText = QStringLiteral(" (Shortcut: *");  // message 99116
    bool shortcutInCaption = true;  // false: the caption is the entry's own; tip and description name the key
    int currentSet = 1;
    std::array<forms::Tool*, 11> functionTools{};
    std::array<forms::Tool*, 11> optionTools{};

    // A 16 x 16 picture of a strip's cell (at (1, 1) of the 18 x 18 cell); empty outside the strip.
    // The pop-ups of the tools' properties, "SB_FunctionToolsProp" and "SB_OptionToolsProp", then the
    // "FunctionTools" and "OptionTools" bands docked at the left.
    void AddLeftBands(forms::CommandBar& bar);
    static QImage ToolPicture(const QImage& strip, int cell);
    QString toolText(const QString& text, const FunctionToolRec& t) const;
    void BuildFunctionToolMenu(int setIndex);
    void BuildOptionToolMenu(int setIndex, int toolIndex);
    // Makes the tool the current one of the current set (activate) and attaches its options; returns the
    // status line text of the tool ("" when not activated).
    QString SetOptionToolsMenu(int toolIndex, bool activate);
    // The index of the n-th (from 0) option tool shown, as the function keys count them; -1 when fewer are
    // shown.
    int ShownOptionIndex(int n) const;
    // Option tool index's pressed state (when it exists); a press releases the other options of its group.
    void SetOSTValue(int index, bool value);
};

}  // namespace oxl::shared
