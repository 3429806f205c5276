// Analysis parameters: copies in and out, their checks, the settings file and the colour scale.
#include <QLocale>
#include <QString>
#include <cmath>

#include "platform/engines/thermal/engine_state.h"
#include "platform/shr/settings.h"

namespace oxl::thm {

using namespace detail;

namespace {

// Keeps the analysis settings in the one engine state that the other calls read. A setter clears
// the last error, checks the whole set and copies it in after the last check, so a refused set
// leaves the former one in force. Loading sends the values read from the file through these same
// setters, so a file edited by hand meets the same limits as a dialog. Saving writes the current
// state under the keys that loading reads.
const QString kSection = QStringLiteral("THERMAL_ENGINE");

// Run ahead of the range checks, because every comparison with NaN is false: a test such as v <= 0
// || v > 1000 would let NaN through.
bool finite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Gives the setters their failing return value and records the reason in one step, so that a check
// is a single return statement.
int32_t refuse(const char* what) {
    return engine().fail(kErrBadValue, kFnSetParameters, what);
}

// The shortest text that reads back as the very number: a temperature typed in °F and kept in °C (77.7 °F is
// 25.388888888888889 °C) comes back from the file as the dialog left it.
QString number(double v) {
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

}  // namespace

int32_t THM_A_GetBoardParameters(BoardThermalParams& p) {
    p = engine().board;
    return 1;
}

int32_t THM_A_SetBoardParameters(const BoardThermalParams& p) {
    engine().clearError();
    if (!finite(
            {p.conductivity, p.copperThickness, p.emissivity, p.surfaceCopper, p.orientation, p.thickness}))
        return refuse("Board parameters must be numbers");
    if (p.conductivity <= 0 || p.conductivity > 1000)
        return refuse("Thermal conductivity must lie above 0 and up to 1000 W/(m.K)");
    if (p.thickness <= 0 || p.thickness > 100)
        return refuse("Board thickness must lie above 0 and up to 100 mm");
    // The upper bound is another member of the same set, so this check follows the one on
    // thickness. With the default 1.5 mm board, 1.5 mm of copper passes and 2 mm is refused.
    if (p.copperThickness < 0 || p.copperThickness > p.thickness)
        return refuse("Copper thickness must lie between 0 and the board thickness");
    if (p.emissivity < 0 || p.emissivity > 1) return refuse("Emissivity must lie between 0 and 1");
    if (p.surfaceCopper < 0 || p.surfaceCopper > 100)
        return refuse("Surface copper must lie between 0 and 100 %");
    // Held as a double but limited to two exact values: 0.5 is refused, not blended.
    if (p.orientation != 0 && p.orientation != 1)
        return refuse("Board orientation must be horizontal (0) or vertical (1)");
    engine().board = p;
    return 1;
}

int32_t THM_A_GetCoolingParameters(CoolingParams& p) {
    p = engine().cooling;
    return 1;
}

int32_t THM_A_SetCoolingParameters(const CoolingParams& p) {
    engine().clearError();
    if (p.direction < 0 || p.direction > 4)
        return refuse("Cooling direction must be none, left, right, up or down");
    // Infinity would fail the upper limit by itself; the finite test is there for NaN.
    if (!finite({p.airVelocity}) || p.airVelocity < 0 || p.airVelocity > 250)
        return refuse("Air velocity must lie between 0 and 250 m/s");
    if (p.fanDistance < 0 || p.fanDistance > 406) return refuse("Fan distance must lie between 0 and 406 mm");
    engine().cooling = p;
    return 1;
}

int32_t THM_A_GetTemperatureParameters(TemperatureParams& p) {
    p = engine().temperatures;
    return 1;
}

int32_t THM_A_SetTemperatureParameters(const TemperatureParams& p) {
    engine().clearError();
    if (!finite({p.ambient, p.upperLimit, p.lowerLimit, p.windowMax, p.windowMin}))
        return refuse("Temperatures must be numbers");
    if (p.rasterSize < 1 || p.rasterSize > 2540000)
        return refuse("Raster size must lie between 1 and 2540000 design units");
    if (p.ambient <= -273.15 || p.ambient > 1000)
        return refuse("Ambient temperature must lie above absolute zero and up to 1000 degrees C");
    if (p.scalingMode != 0 && p.scalingMode != 1) return refuse("Scaling mode must be automatic or manual");
    // The limits are compared in manual mode only. Automatic mode stores any finite pair, and
    // since the whole set is passed each time, switching to manual checks them then. Equal limits
    // are refused because they leave no range to divide into bands.
    if (p.scalingMode == 1 && p.upperLimit <= p.lowerLimit)
        return refuse("The upper scaling limit must lie above the lower limit");
    if (p.window != 0 && p.window != 1) return refuse("Temperature window must be off or on");
    // Equal bounds are allowed here, unlike the scaling limits. Both are in 1/50 °C: 1600 stands
    // for 32 °C.
    if (p.window == 1 && p.windowMax < p.windowMin)
        return refuse("The window maximum must not lie below the window minimum");
    engine().temperatures = p;
    // Without this the colour scale of a result already there would keep the old limits until the
    // next analysis.
    engine().updateScale();
    return 1;
}

int32_t THM_A_GetITDensity() {
    return engine().itDensity;
}

int32_t THM_A_SetITDensity(int32_t density) {
    engine().clearError();
    // The step between isotherms in 1/50 °C, so 250 draws a line every 5 °C; zero would give no
    // step at all.
    if (density < 1) return refuse("Isotherm density must be at least 1/50 degree C");
    engine().itDensity = density;
    return 1;
}

int32_t THM_A_SetColorTable(const std::array<int32_t, 17>& table) {
    engine().colourTable = table;
    return 1;
}

// Lower end of the first colour band in 1/50 °C: a manual lower limit of 25 °C gives 1250. Zero
// without a result.
int32_t THM_A_ColorTempMin() {
    const Engine& e = engine();
    return e.result ? e.result->colourMin : 0;
}

int32_t THM_A_ColorTempGrid() {
    const Engine& e = engine();
    // Callers divide by this band width, so it is 1 and not 0 while there is no result.
    return e.result ? e.result->colourGrid : 1;
}

int32_t THM_A_LoadParameters() {
    Engine& e = engine();
    e.clearError();
    shr::SettingsService svc;
    svc.SetFileName(e.iniPath);
    auto num = [&](const char* key, double deflt) {
        bool ok = false;
        const double v =
            svc.ReadSetting(kSection, QString::fromLatin1(key), QString()).trimmed().toDouble(&ok);
        return ok && std::isfinite(v) ? v : deflt;
    };
    auto whole = [&](const char* key, int32_t deflt) { return int32_t(std::lround(num(key, deflt))); };
    const BoardThermalParams db;
    const CoolingParams dc;
    const TemperatureParams dt;
    // The braces fill the members by position, so the order must follow the struct. Two swapped
    // doubles would compile and load into the wrong fields.
    BoardThermalParams b{num("Conductivity", db.conductivity), num("CopperThickness", db.copperThickness),
                         num("Emissivity", db.emissivity),     num("SurfaceCopper", db.surfaceCopper),
                         num("Orientation", db.orientation),   num("BoardThickness", db.thickness)};
    CoolingParams c{whole("CoolingDirection", dc.direction), num("AirVelocity", dc.airVelocity),
                    whole("FanDistance", dc.fanDistance)};
    TemperatureParams t{whole("RasterSize", dt.rasterSize),   num("Ambient", dt.ambient),
                        whole("ScalingMode", dt.scalingMode), num("UpperLimit", dt.upperLimit),
                        num("LowerLimit", dt.lowerLimit),     whole("Window", dt.window),
                        num("WindowMax", dt.windowMax),       num("WindowMin", dt.windowMin)};
    const int32_t density = whole("ITDensity", 250);
    // A damaged value falls back to the defaults of its group rather than failing the start.
    if (!THM_A_SetBoardParameters(b)) e.board = db;
    if (!THM_A_SetCoolingParameters(c)) e.cooling = dc;
    if (!THM_A_SetTemperatureParameters(t)) e.temperatures = dt;
    if (!THM_A_SetITDensity(density)) e.itDensity = 250;
    // A refused group has left its error code behind; as the defaults have replaced it, loading
    // counts as a success.
    e.clearError();
    return 1;
}

int32_t THM_A_SaveParameters() {
    Engine& e = engine();
    e.clearError();
    shr::SettingsService svc;
    svc.SetFileName(e.iniPath);
    // The keys must match those in THM_A_LoadParameters letter for letter: a key that differs
    // would load as the default without any error.
    const std::pair<const char*, QString> values[] = {
        {"Conductivity", number(e.board.conductivity)},
        {"CopperThickness", number(e.board.copperThickness)},
        {"Emissivity", number(e.board.emissivity)},
        {"SurfaceCopper", number(e.board.surfaceCopper)},
        {"Orientation", number(e.board.orientation)},
        {"BoardThickness", number(e.board.thickness)},
        {"CoolingDirection", QString::number(e.cooling.direction)},
        {"AirVelocity", number(e.cooling.airVelocity)},
        {"FanDistance", QString::number(e.cooling.fanDistance)},
        {"RasterSize", QString::number(e.temperatures.rasterSize)},
        {"Ambient", number(e.temperatures.ambient)},
        {"ScalingMode", QString::number(e.temperatures.scalingMode)},
        {"UpperLimit", number(e.temperatures.upperLimit)},
        {"LowerLimit", number(e.temperatures.lowerLimit)},
        {"Window", QString::number(e.temperatures.window)},
        {"WindowMax", number(e.temperatures.windowMax)},
        {"WindowMin", number(e.temperatures.windowMin)},
        {"ITDensity", QString::number(e.itDensity)},
    };
    // Stops at the first value that cannot be written, and the remaining ones are not tried.
    for (const auto& [key, value] : values)
        if (svc.WriteSetting(kSection, QString::fromLatin1(key), value) != 0)
            return e.fail(kErrBoardNotLoaded, kFnSaveParameters, "Cannot write the settings file");
    return 1;
}

}  // namespace oxl::thm
