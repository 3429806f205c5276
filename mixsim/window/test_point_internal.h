#pragma once
// What the test-point files of the simulator's window (test_points.cpp, test_point_tools.cpp and
// test_point_operations.cpp) share among themselves; included by them alone.
#include <cstdint>

#include "mixsim/window/SIMMAIN.h"
#include "oxlkrn/kernel.h"

namespace oxl::mixsim {

// Operation codes of the pointer operations.
enum Op : int32_t {
    OpTestPoint = 20,
    OpWaveform = 21,
    OpMove = 23,
    OpReference = 24,
    OpPreset = 26,
    OpRefPoint = 31,
    OpBlockDelete = 50,
    OpNet = 90,
    OpPin = 91,
    OpBlockZoom = 99,
};

constexpr int32_t kRefPointKind = 0x10;

inline void markModified() {
    const int32_t changed = 1;
    if (uint8_t* t = E_SysTable(18)) E_MemCopy(t, &changed, 4);
}

inline bool optionPressed(SIMMAIN& w, int option) {
    forms::Tool* t = w.menus.optionTools[size_t(option)];
    return t && t->checked();
}

// The pointer operation a placing tool starts, and the tool a placement selects again when it ends.
inline int32_t operationOfTool(int tool) {
    switch (tool) {
        case 2:
            return OpTestPoint;
        case 3:
            return OpWaveform;
        case 4:
            return OpReference;
        case 5:
            return OpPreset;
        default:
            return OpRefPoint;
    }
}

inline int toolOfOperation(int32_t op) {
    switch (op) {
        case OpTestPoint:
            return 2;
        case OpWaveform:
            return 3;
        case OpReference:
            return 4;
        case OpPreset:
            return 5;
        default:
            return 9;
    }
}

// The operations that place or move a label.
inline bool isLabelOperation(int32_t op) {
    return op == OpTestPoint || op == OpWaveform || op == OpReference || op == OpPreset || op == OpRefPoint ||
           op == OpMove;
}

}  // namespace oxl::mixsim
