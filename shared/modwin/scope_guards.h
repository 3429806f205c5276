#pragma once
// Small scope helpers of the module main windows' drawing and command handling.
#include <QRgb>
#include <cstdint>

#include "oxlkrn/kernel.h"

namespace oxl::shared {

// Restores the kernel's node view when the scope ends: the view's drawing sets the schematic view it needs,
// and a later router or thermal pass finds the view it expects.
class NodeViewGuard {
public:
    explicit NodeViewGuard(int32_t view) : previous_(N_SetNodeView(view)) {}
    ~NodeViewGuard() { N_SetNodeView(previous_); }
    NodeViewGuard(const NodeViewGuard&) = delete;
    NodeViewGuard& operator=(const NodeViewGuard&) = delete;

private:
    int32_t previous_;
};

// Sets a flag for the scope and clears it when the scope ends, whatever happens in between.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
};

// A kernel colour (blue, green, red from the high byte down) as Qt's RGB.
inline QRgb BgrToRgb(int32_t bgr) {
    return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

}  // namespace oxl::shared
