#pragma once
// The check of a symbol's entry simulation names against its simulation function, which the function
// editor runs on its working copy before it writes the copy over the symbol.
#include <cstdint>
#include <vector>

#include "o2ksim_export.h"
#include "platform/engines/mixsim/sfl.h"

namespace oxl::mixsim {

// Result bits of FixEntrySimNames.
enum EntryNameFix : int32_t {
    FixUnknownName = 1,  // a name not among the function's names (or no function): removed
    FixDoubledName = 2,  // a name also carried by a later entry: removed from the earlier one
    FixNoFunction = 4,   // no simulation function, or a code the function list does not know
    FixHasSimCode = 8,   // the symbol carries a simulation code
};

// Checks and repairs the entry names of `symbol` against `functions` (element 0 unused); status gets the
// bits above. With fix non-zero a symbol with anything to repair also loses its simulation code (and
// then every entry name). A symbol the kernel cannot read gives 0 and nothing is written.
O2KSIM_EXPORT void FixEntrySimNames(int32_t& status, int32_t fix, int32_t symbol,
                                    const std::vector<mm::SimFunctionInfo>& functions);

}  // namespace oxl::mixsim
