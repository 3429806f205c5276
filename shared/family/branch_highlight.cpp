#include "shared/family/branch_highlight.h"

#include <algorithm>
#include <cmath>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"

namespace oxl::shared {

bool BranchHighlight::begin(int32_t branch) {
    return start(branch, 1, -1, 4, 260, 1);
}

bool BranchHighlight::beginRange(int32_t branch, int32_t first, int32_t last) {
    return start(branch, first, last, 260, 260, 256);
}

void BranchHighlight::keep(int32_t object, int32_t value, int32_t mask) {
    if (object == 0) return;
    saved_.push_back({object, O_GetStatus(object), mask});
    O_Mask(object, value, mask);
}

bool BranchHighlight::start(int32_t branch, int32_t first, int32_t last, int32_t value, int32_t mask,
                            int32_t junctionValue) {
    end();
    KBranchRecord rec;
    const int32_t object = branch ? B_Branch(branch) : 0;
    if (object == 0 || B_ReadBranch(branch, rec) == 0) return false;
    const int32_t count = std::max<int32_t>(rec.recordCount, 1);
    branch_ = branch;
    first_ = std::clamp(first, 1, count);
    last_ = last < 0 ? count : std::clamp(last, first_, count);
    keep(object, value, mask);
    // The junctions the branch's records refer to.
    KBranchPointRecord point;
    for (int32_t i = 0; (i = B_SearchRecordMaskRef(branch, i + 1, 4, 0, point)) > 0;)
        keep(J_Junction(point.ref), junctionValue, 257);
    return true;
}

void BranchHighlight::end() {
    // Back to the status word each object had, newest first (a junction met twice ends as it began).
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) O_Mask(it->object, it->status, it->mask);
    saved_.clear();
    branch_ = first_ = last_ = 0;
}

void BranchHighlight::draw(int32_t dc) const {
    if (branch_ == 0) return;
    constexpr int32_t kOutlineColour = 61;  // the colour code of the page outline's category
    G_SetStyle(dc, 0);
    G_SetColor(dc, kOutlineColour);
    G_SetDrawMode(dc, 8);
    B_DrawRecords(dc, branch_, first_, last_);
    G_SetWidth(dc, 1);
    // The page outline shows its datum: a turned square below the frame's corner and one on its first point.
    KBranchRecord rec;
    if (B_ReadBranch(branch_, rec) != 0 && branch_ == -100 - rec.pageId) {
        constexpr int32_t side = 162560, half = 81280;
        KRect frame{};
        if (B_FrameBranchLines(branch_, -1, frame) > 0)
            G_Rectangle(dc, frame.x1, frame.y1 - int32_t(std::nearbyint(std::sqrt(2.0) * half)), side, side,
                        45000);
        KBranchPointRecord first;
        if (B_ReadRecord(branch_, 1, first) != 0)
            G_Rectangle(dc, first.x - half, first.y - half, side, side, 0);
    }
    G_SetDrawMode(dc, 0);
}

}  // namespace oxl::shared
