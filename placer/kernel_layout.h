// The placer's side of the kernel: loading a layout into the placer's tables and the placement host that
// moves, reads and draws layout components.
#pragma once

#include "placer/placer_core.h"

namespace oxl::placer {

// The board outline (trace -1); false when it cannot be framed.
bool frameBoardOutline(Rect& box);

// Reads the current circuit's layout into the tables (PLCDLL_DBaseOpen); false with the error pair set.
bool loadLayout(Placer& placer);

class KernelPlacementHost : public PlacementHost {
public:
    int32_t lockedShape(int32_t component, LockedShape& shape) override;
    bool moveComponent(int32_t component, int32_t x, int32_t y, int rotation, bool sideB) override;
    bool placedPin(int32_t component, int32_t pin, Point& p) override;
    void drawComponent(int32_t target, int32_t component) override;
};

// The nearest quarter turn of a kernel angle.
int quarterTurns(int32_t angle);

}  // namespace oxl::placer
