#pragma once
// Small scope helpers of the module main windows' drawing and command handling.
#include <QRgb>
#include <cstdint>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "shared/modwin/view.h"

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

// Keeps the view's zoom box (size, corner, anchor) and puts it back when the scope ends: a command that zooms
// to a box of its own leaves the user's box as it was.
class ViewBoxKeeper {
public:
    explicit ViewBoxKeeper(ModuleView& view)
        : view_(view), saved_{view.BoxWidth,   view.BoxHeight,  view.BoxCornerX,
                              view.BoxCornerY, view.BoxAnchorX, view.BoxAnchorY} {}
    ~ViewBoxKeeper() {
        view_.BoxWidth = saved_[0];
        view_.BoxHeight = saved_[1];
        view_.BoxCornerX = saved_[2];
        view_.BoxCornerY = saved_[3];
        view_.BoxAnchorX = saved_[4];
        view_.BoxAnchorY = saved_[5];
    }
    ViewBoxKeeper(const ViewBoxKeeper&) = delete;
    ViewBoxKeeper& operator=(const ViewBoxKeeper&) = delete;

private:
    ModuleView& view_;
    int32_t saved_[6];
};

// Ends a paint of the view whatever happens while drawing: the redraw request is cleared, and the drawing
// context closed once the paint has opened it (opened).
class PaintEnd {
public:
    PaintEnd(ModuleView& view, int32_t& dc) : view_(view), dc_(dc) {}
    ~PaintEnd() {
        view_.RedrawRequested = false;
        if (opened) G_CloseDC(dc_, 1);
    }
    PaintEnd(const PaintEnd&) = delete;
    PaintEnd& operator=(const PaintEnd&) = delete;
    bool opened = false;

private:
    ModuleView& view_;
    int32_t& dc_;
};

// A kernel colour (blue, green, red from the high byte down) as Qt's RGB.
inline QRgb BgrToRgb(int32_t bgr) {
    return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

}  // namespace oxl::shared
