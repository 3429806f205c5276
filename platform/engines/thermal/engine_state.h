#pragma once
// The engine's one state: loaded board, parameters, last result and the last failure.
#include <QString>
#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "oxlkrn/records.h"
#include "platform/engines/thermal/model.h"
#include "platform/engines/thermal/oxlthm2k.h"

namespace oxl::thm::detail {

struct LoadedComponent {
    int32_t id = 0;
    std::string name;
    int32_t x = 0, y = 0, angle = 0;
    bool mirrored = false;
    int32_t packageId = 0, partId = 0;
    KRect frame;  // the package frame in symbol coordinates
    ComponentRecordLC record;
};

// Finds the topmost component footprint at a point without walking every component.
class FootprintIndex {
public:
    void build(const std::vector<model::ComponentInput>& comps);
    // Position in comps of the last (topmost) footprint holding the point, -1 when none.
    int32_t find(double x, double y) const;

private:
    const std::vector<model::ComponentInput>* comps_ = nullptr;
    double x0_ = 0, y0_ = 0, cell_ = 1;
    int nx_ = 0, ny_ = 0;
    // Buckets in one array: bucket b holds items[start[b] .. start[b + 1]), in drawing order.
    std::vector<int32_t> start_, items_;
    std::vector<std::array<model::Point, 4>> quads_;  // the footprints, packed for the look-up
};

struct Result {
    model::Grid grid;
    model::Solution solution;
    std::vector<model::ComponentInput> components;  // as analysed, in drawing order
    std::vector<model::Point> outline;
    FootprintIndex index;
    int32_t colourMin = 0, colourGrid = 1;
};

struct Engine {
    int32_t errorCode = 0, errorFunc = 0;
    std::string errorMessage;

    QString iniPath;
    bool loaded = false;
    BoardThermalParams board;
    CoolingParams cooling;
    TemperatureParams temperatures;
    int32_t itDensity = 250;
    std::array<int32_t, 17> colourTable{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};

    std::vector<LoadedComponent> components;
    std::unordered_map<int32_t, size_t> componentById;
    std::optional<model::BoardInput> shape;  // after THM_A_BoardShapeSet
    std::optional<Result> result;            // after THM_A_AnalyseBoard
    std::optional<std::vector<ThermalDeviceRecord>> selectedLibrary;

    void clearError() {
        errorCode = errorFunc = 0;
        errorMessage.clear();
    }
    int32_t fail(int32_t code, int32_t function, std::string message) {
        errorCode = code;
        errorFunc = function;
        errorMessage = std::move(message);
        return 0;
    }
    // LibDir of the settings file named at load, else of the settings service's own file.
    QString libraryFolder() const;
    // Recomputes the colour scale of the last result from the temperature parameters.
    void updateScale();
};

Engine& engine();

}  // namespace oxl::thm::detail
