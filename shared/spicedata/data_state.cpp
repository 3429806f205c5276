/*
 * Keeps a stack of bound states whose top answers DataState(), over a static standalone state that
 * answers while the stack is empty.
 */
#include "shared/spicedata/data_state.h"

#include <algorithm>

namespace oxl::spicedata {

namespace {

struct Bindings {
    SpiceDataState standalone;
    std::vector<SpiceDataState*> bound;
};

Bindings& bindings() {
    static Bindings b;  // oxl-globals: allowed (the binding only: each editor module owns its state)
    return b;
}

}  // namespace

SpiceDataState& DataState() {
    Bindings& b = bindings();
    return b.bound.empty() ? b.standalone : *b.bound.back();
}

SpiceDataBinding::SpiceDataBinding(SpiceDataState& state) : state_(&state) {
    bindings().bound.push_back(state_);
}

SpiceDataBinding::~SpiceDataBinding() {
    auto& list = bindings().bound;
    const auto it = std::find(list.rbegin(), list.rend(), state_);
    // next(it).base() turns the reverse iterator into the forward one for the same element, so the
    // newest matching binding goes.
    if (it != list.rend()) list.erase(std::next(it).base());
}

}  // namespace oxl::spicedata
