#pragma once
// Running the thermal analysis and the procedures the window shares with it: the modal display of a
// dialog and the hand-over of the display colours to the engine. The window (its menus, tools, status
// line and view) is reached through ThermalWindowHost.
#include <QString>
#include <cstdint>
#include <functional>

#include "o2ktherm_export.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"
#include "thermal/engine/state.h"

namespace oxl::thermal {

class ThermalWindowHost {
public:
    virtual ~ThermalWindowHost() = default;
    virtual void ShowStatusMessage(const QString& text) = 0;
    virtual void SelectFunctionTool(int tool) = 0;
    // The five result displays enabled, the isotherm display checked and pressed, the others released.
    virtual void ShowIsothermDisplay() = 0;
    virtual void RequestRedraw() = 0;
    virtual void DrawColorScale() = 0;
    virtual void SetBusyPointer(bool busy) = 0;
    // Runs one engine step and returns its result; a window serves its events meanwhile.
    virtual int32_t RunEngine(const std::function<int32_t()>& step) { return step(); }
};

// Attribute bit that every item of a temperature label carries.
inline constexpr int32_t kTemperatureLabelBit = 131072;
// Deletes every item of the layout text array that carries the label bit; returns how many.
O2KTHERM_EXPORT int32_t DeleteTemperatureLabels();

// Analysis, Run: true when a new result is shown.
O2KTHERM_EXPORT bool RunThermalAnalysis(shared::ModuleContext& ctx, ThermalModuleState& st,
                                        ThermalWindowHost& host);

// Analysis, Settings (and the settings function tools): the settings dialog on one page (0 board,
// 1 cooling, 2 temperatures, 3 display) or all of them (-1), then, whatever its outcome, the scale redrawn
// after the temperatures, and after the display page or the whole form the colours to the engine and the
// scale and view redrawn. The analysis is not run again. The menu command (menuHelp) has a help topic of
// its own; a function tool has given the tool's.
O2KTHERM_EXPORT void ThermalSettingsCommand(shared::ModuleContext& ctx, ThermalModuleState& st,
                                            ThermalWindowHost& host, int page, bool menuHelp = true);

// Shows a dialog modally, counting it in the module state, and unloads it afterwards.
O2KTHERM_EXPORT void ShowFormModal(shared::ModuleContext& ctx, forms::FormBase& form, bool centred);

// The palette number of a colour 0x00BBGGRR, -1 when it has none.
O2KTHERM_EXPORT int32_t PaletteNumberOf(int32_t rgb);
// ColorTable as palette numbers into ColorIndexTable (entries without a number keep their value), then to
// the engine.
O2KTHERM_EXPORT void SendColorTable(ThermalModuleState& st);

}  // namespace oxl::thermal
