/*
 * Holds the router's single shared state and the helpers that work on it: the error pair, the
 * memory counter, the reset of the tables, and bounded text output. Everything reaches the state
 * through R(), which creates it on first use. FreeAll empties that object in place and never
 * replaces it, so a reference from R() stays good across a reset.
 */
#include "router/state.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "router/ops.h"

namespace oxl::router {

namespace {
// The router keeps one process-wide state, as its callers expect of a library of exported functions.
std::unique_ptr<Router> gRouter;
}  // namespace

Router& R() {
    if (!gRouter) gRouter = std::make_unique<Router>();
    return *gRouter;
}

void SetError(int32_t code, int32_t func) {
    R().errCode = code;
    R().errFunc = func;
}

void ClearError() {
    R().errCode = 0;
    R().errFunc = 0;
}

// Adjusts the running total by a signed amount; the next RecountMemory overwrites whatever has
// been added up here.
void CountMemory(int64_t delta) {
    R().memory += delta;
}

// Sums reserved capacity, not elements in use, so a table that was emptied but kept its room still
// counts in full.
void RecountMemory() {
    Router& r = R();
    int64_t m = 0;
    m += int64_t(r.pages.capacity()) * sizeof(ScrPage);
    m += int64_t(r.comps.capacity()) * sizeof(ScrComponent);
    m += int64_t(r.texts.capacity()) * sizeof(ScrCompText);
    m += int64_t(r.entries.capacity()) * sizeof(ScrEntry);
    m += int64_t(r.items.capacity()) * sizeof(ScrItem);
    m += int64_t(r.symbols.capacity()) * sizeof(ScrSymbol);
    m += int64_t(r.nets.capacity()) * sizeof(ScrNet);
    m += int64_t(r.nodes.capacity()) * sizeof(ScrNode);
    m += int64_t(r.branches.capacity()) * sizeof(ScrBranch);
    m += int64_t(r.bpoints.capacity()) * sizeof(ScrBPoint);
    m += int64_t(r.grid.cells.capacity() * sizeof(FieldCell));
    // Only lists of more than three branches own heap room: five branches take 8 entries, so 32
    // bytes.
    for (auto& f : r.grid.cells) m += int64_t(f.branches.heapCapacity()) * 4;
    m += int64_t(r.grid.compFirst.capacity() * sizeof(uint32_t) +
                 r.grid.compEntries.capacity() * sizeof(FieldComp));
    m += int64_t(r.grid.rowRunSpans.capacity() + r.grid.colRunSpans.capacity() +
                 r.grid.rowBlockSpans.capacity() + r.grid.colBlockSpans.capacity()) *
         int64_t(sizeof(Box));
    r.memory = m;
}

void FreeAll() {
    Router& r = R();
    // Each table goes back to one blank element, not to none, because index 0 stands unused and
    // real records start at 1.
    r.pages.assign(1, {});
    r.comps.assign(1, {});
    r.texts.assign(1, {});
    r.entries.assign(1, {});
    r.items.assign(1, {});
    r.symbols.assign(1, {});
    r.nets.assign(1, {});
    r.nodes.assign(1, {});
    r.branches.assign(1, {});
    r.bpoints.assign(1, {});
    r.pages.shrink_to_fit();
    r.comps.shrink_to_fit();
    r.texts.shrink_to_fit();
    r.entries.shrink_to_fit();
    r.items.shrink_to_fit();
    r.symbols.shrink_to_fit();
    r.nets.shrink_to_fit();
    r.nodes.shrink_to_fit();
    // The wire tables keep their room for the next page's runs: handed back, it came back as fresh pages,
    // faulted in one by one while the next run lays its wires.
    r.freeBranch = r.freeBPoint = 0;
    r.busCount = 0;
    r.hasDesignBox = false;
    r.designBox = {};
    r.loadedKernelBranches.clear();
    r.preloaded = false;
    r.grid = FieldGrid{};
    r.blockList.branches.clear();
    r.visitedComps.clear();
    r.visitedBranches.clear();
    r.runCursor = 0;
    r.buffersAllocated = false;
    r.loaded = false;
    r.memory = 0;
}

void PutText(char* buf, int32_t size, const std::string& text) {
    if (!buf || size <= 0) return;
    // Ending the buffer at once makes AppendText find length 0, so the old content is overwritten.
    buf[0] = 0;
    AppendText(buf, size, text);
}

void AppendText(char* buf, int32_t size, const std::string& text) {
    if (!buf || size <= 0) return;
    size_t have = strnlen(buf, size_t(size));
    if (have >= size_t(size)) {  // not terminated within the buffer: start it afresh
        have = 0;
        buf[0] = 0;
    }
    // One byte is held back for the terminator. With size 8 and "abc" present, room is 4, so
    // "defghij" is cut to "defg" and the zero lands at index 7.
    size_t room = size_t(size) - 1 - have;
    size_t n = std::min(room, text.size());
    memcpy(buf + have, text.data(), n);
    buf[have + n] = 0;
}

std::string Format(const char* fmt, ...) {
    char tmp[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(tmp, sizeof tmp, fmt, ap);
    va_end(ap);
    if (n < 0) return {};
    // The count leaves out the terminator, so 1023 characters still fit and 1024 take the second
    // pass.
    if (size_t(n) < sizeof tmp) return std::string(tmp, size_t(n));
    std::string s(size_t(n) + 1, '\0');
    // The first pass used up the argument list, so it must be started again.
    va_start(ap, fmt);
    vsnprintf(s.data(), s.size(), fmt, ap);
    va_end(ap);
    s.resize(size_t(n));
    return s;
}

}  // namespace oxl::router
