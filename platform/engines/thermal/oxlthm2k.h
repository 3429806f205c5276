#pragma once
// The thermal engine OXLTHM2K: reads the open board through the kernel, solves the steady-state
// temperature field of the board and its components and draws coloured maps and isotherms into a kernel
// drawing context. Every call is synchronous on the user-interface thread; nothing is called back and no
// window is ever shown.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "oxlthm2k_export.h"

namespace oxl::thm {

using KernelDc = int32_t;  // a kernel drawing context

struct BoardThermalParams {
    double conductivity = 0.16;     // insulator, W/(m·K)
    double copperThickness = 0.04;  // total copper, mm
    double emissivity = 0.3;        // 0..1
    double surfaceCopper = 30.0;    // percent
    double orientation = 1.0;       // 0 horizontal, 1 vertical
    double thickness = 1.5;         // board, mm
};
struct CoolingParams {
    int32_t direction = 0;     // 0 none, 1 left, 2 right, 3 up, 4 down
    double airVelocity = 0.0;  // m/s
    int32_t fanDistance = 0;   // mm from the board edge, 0..406
};
struct TemperatureParams {
    int32_t rasterSize = 254000;                    // design units (1..2540000)
    double ambient = 25.0;                          // °C
    int32_t scalingMode = 0;                        // 0 automatic, 1 manual
    double upperLimit = 90.0, lowerLimit = 25.0;    // °C
    int32_t window = 0;                             // 0 off, 1 on
    double windowMax = 4500.0, windowMin = 1250.0;  // 1/50 °C
};
struct ComponentThermalParams {
    int32_t packageCode = 54;
    double minPower = 0.01, maxPower = 0.02;
    double rjc = 30.0, rca = 70.0;
    int32_t duty = 50;
    double fanSpeed = 0.0, rHeatSink = 0.0, rInterface = 0.0;
    uint8_t fan = 0, heatSink = 0, interface = 0;
    bool operator==(const ComponentThermalParams&) const = default;
};
struct ThermalDeviceRecord {
    std::string partName;
    uint8_t packageCode = 0;
    double minPower = 0, maxPower = 0, rjc = 0, rca = 0;
};

// Error codes (the module shows code + 10000).
enum ErrorCode : int32_t {
    kErrNone = 0,
    kErrTooBigBoard = 3,
    kErrBoardNotLoaded = 5,
    kErrTooComplexShape = 6,
    kErrComponentRead = 8,
    kErrPartRead = 9,
    kErrPackageRead = 10,
    kErrTooManyComponents = 12,
    kErrItemRead = 20,
    kErrBadValue = 21,  // a setter refused a value; THM_A_ErrorMessage says which
};
// Function numbers of THM_A_ErrorFunc.
enum ErrorFunction : int32_t {
    kFnLoadDataBase = 1,
    kFnBoardShapeSet = 2,
    kFnAnalyseBoard = 3,
    kFnLoadParameters = 4,
    kFnSaveParameters = 5,
    kFnComponent = 6,
    kFnLibrary = 7,
    kFnSetParameters = 8,
};

// "$PART_THERMO_LC" of a layout component: 76 bytes, little-endian, field by field.
inline constexpr int kComponentRecordSize = 76;
struct ComponentRecordLC {
    int32_t version = 3;
    int32_t componentId = 0;  // taken over from older data, else 0
    ComponentThermalParams params;
};
OXLTHM2K_EXPORT std::array<uint8_t, kComponentRecordSize> EncodeComponentRecord(const ComponentRecordLC& rec);
// Nothing when fewer than 76 bytes are given.
OXLTHM2K_EXPORT std::optional<ComponentRecordLC> DecodeComponentRecord(std::span<const uint8_t> bytes);

OXLTHM2K_EXPORT int32_t THM_A_Oxlen_LoadDataBase(std::string_view iniPath);
OXLTHM2K_EXPORT int32_t THM_A_LoadParameters();
OXLTHM2K_EXPORT int32_t THM_A_SaveParameters();
OXLTHM2K_EXPORT int32_t THM_A_DeleteDataBase();
OXLTHM2K_EXPORT int32_t THM_A_ErrorCode();
OXLTHM2K_EXPORT int32_t THM_A_ErrorFunc();
// A readable line on the last failure, in UTF-8: a path in it keeps every letter it has, a design name its
// Windows-1252 letters; empty after success.
OXLTHM2K_EXPORT std::string THM_A_ErrorMessage();

OXLTHM2K_EXPORT int32_t THM_A_BoardShapeSet();
OXLTHM2K_EXPORT int32_t THM_A_AnalyseBoard();

// The setters return 0 and set code 21 when a value lies outside what the model can take.
OXLTHM2K_EXPORT int32_t THM_A_GetBoardParameters(BoardThermalParams& p);
OXLTHM2K_EXPORT int32_t THM_A_SetBoardParameters(const BoardThermalParams& p);
OXLTHM2K_EXPORT int32_t THM_A_GetCoolingParameters(CoolingParams& p);
OXLTHM2K_EXPORT int32_t THM_A_SetCoolingParameters(const CoolingParams& p);
OXLTHM2K_EXPORT int32_t THM_A_GetTemperatureParameters(TemperatureParams& p);
OXLTHM2K_EXPORT int32_t THM_A_SetTemperatureParameters(const TemperatureParams& p);
OXLTHM2K_EXPORT int32_t THM_A_GetITDensity();
OXLTHM2K_EXPORT int32_t THM_A_SetITDensity(int32_t density);
OXLTHM2K_EXPORT int32_t THM_A_SetColorTable(const std::array<int32_t, 17>& table);
OXLTHM2K_EXPORT int32_t THM_A_ColorTempMin();
OXLTHM2K_EXPORT int32_t THM_A_ColorTempGrid();

OXLTHM2K_EXPORT int32_t THM_A_DisplayBoard(KernelDc dc);
OXLTHM2K_EXPORT int32_t THM_A_DisplayComponents(KernelDc dc);
OXLTHM2K_EXPORT int32_t THM_A_DisplayBoardComponents(KernelDc dc);
OXLTHM2K_EXPORT int32_t THM_A_DisplayIsotherms(KernelDc dc);
// 0 nothing, 1 component (t case, tJunction junction), 2 board; design units in, °C out.
OXLTHM2K_EXPORT int32_t THM_A_TemperatureGet(int32_t x, int32_t y, int32_t& component, double& t,
                                             double& tJunction);

OXLTHM2K_EXPORT int32_t THM_A_ComponentGet(int32_t layoutComponentId, ComponentThermalParams& p);
// Stores the record for the next analysis and writes the component's "$PART_THERMO_LC".
OXLTHM2K_EXPORT int32_t THM_A_ComponentSet(int32_t layoutComponentId, const ComponentThermalParams& p);

OXLTHM2K_EXPORT int32_t THM_G_GetDeviceParameters(std::string_view partName, ThermalDeviceRecord& rec);
OXLTHM2K_EXPORT int32_t THM_L_LibrarySelect(std::string_view path);
OXLTHM2K_EXPORT int32_t THM_L_DeviceSearch(std::string_view partName, ThermalDeviceRecord& rec);
OXLTHM2K_EXPORT int32_t THM_L_LibraryFree();

// The RGB value (0x00BBGGRR) of a palette number 0..15 as the thermal module maps them.
OXLTHM2K_EXPORT uint32_t PaletteColour(int32_t number);
// A package code as the component dialog shows and stores it: the older codes 1 to 6 as their families in
// 10..54, any other code outside 10..54 as "Special Shape Plastic" (54). The analysis reads every stored code
// through it too, so that a record accepted unchanged gives the same result.
OXLTHM2K_EXPORT int32_t MapPackageCode(int32_t code);

}  // namespace oxl::thm
