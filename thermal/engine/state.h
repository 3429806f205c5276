#pragma once
// The thermal analyser's module-wide values (one object per loaded module, beside its ModuleContext).
#include <QString>
#include <array>
#include <cstdint>

namespace oxl::thermal {

struct ThermalModuleState {
    QString ModuleTitle = QStringLiteral("Thermal Analyzer");  // message 3998, set at start-up
    QString CurrentFunctionName;  // caption of the current function menu entry (message box titles)
    int32_t LengthUnit = 1;       // 0 inch, 1 mm
    int32_t TemperatureUnit = 1;  // 1 Celsius, any other value Fahrenheit
    // Display colours 0x00BBGGRR, entries 0..15 the temperature bands from the coolest up.
    std::array<int32_t, 17> ColorTable{0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                       0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                       0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF, 0};
    std::array<int32_t, 17> ColorIndexTable{};  // the same colours as palette numbers, handed to the engine
    std::array<int32_t, 14> LayoutGridTable{};  // system table 5 (raster-size list of the settings dialog)
    int32_t EngineErrorCode = 0, EngineErrorFunc = 0;
    int32_t DisplayMode = 0;  // 0 as designed, 1 board, 2 components, 3 both, 4 isotherms
    // The component the component dialog edits: the engine's id, its name and its part (0: none).
    int32_t SelectedComponent = 0;
    QString SelectedComponentName;
    int32_t SelectedPartId = 0;
};

// Unit helpers shared by the dialogs.
inline double RulerUnitFactor(int32_t lengthUnit) {
    return lengthUnit == 0 ? 1.0 / 25.4 : 1.0;
}
inline QString UnitFormat(int32_t lengthUnit) {
    return lengthUnit == 0 ? QStringLiteral("#0.0000#") : QStringLiteral("###0.000");
}
inline QString UnitSuffix(int32_t lengthUnit) {
    return lengthUnit == 0 ? QStringLiteral("\"") : QStringLiteral("mm");
}

}  // namespace oxl::thermal
