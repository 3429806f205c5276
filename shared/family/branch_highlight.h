#pragma once
// The highlight of one wire (branch) while a tool works on it: a tag being placed on it or a text of it being
// moved. The whole branch, or a range of its records, is drawn in the page outline's colour over the page;
// the branch and its junctions carry the highlight marks meanwhile. Ending it puts back exactly the status
// word each of them had (the outline's bit 256 included), so a highlight and its end change no status word.
// The SPICE editor's pick states and the simulator share it.
#include <cstdint>
#include <vector>

#include "oxlfamily_export.h"

namespace oxl::shared {

class OXLFAMILY_EXPORT BranchHighlight {
public:
    // The whole branch (ending a highlight still on); false when there is no such branch.
    bool begin(int32_t branch);
    // Records first .. last of the branch (1-based, clamped to the branch).
    bool beginRange(int32_t branch, int32_t first, int32_t last);
    void end();
    bool active() const { return branch_ != 0; }
    int32_t branch() const { return branch_; }
    int32_t first() const { return first_; }
    int32_t last() const { return last_; }
    // Draws the highlighted records in the page outline's colour with the pen-colour mode, in the caller's
    // open context; the page outline also gets its two datum marks.
    void draw(int32_t dc) const;

private:
    bool start(int32_t branch, int32_t first, int32_t last, int32_t value, int32_t mask,
               int32_t junctionValue);
    void keep(int32_t object, int32_t value, int32_t mask);
    int32_t branch_ = 0, first_ = 0, last_ = 0;
    struct Saved {
        int32_t object, status, mask;  // the bits the highlight touched, as they were
    };
    std::vector<Saved> saved_;
};

}  // namespace oxl::shared
