#pragma once
// Ordering the engine's per-pin and per-net lists of a large design without a comparison sort where it
// can be done in one pass.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace oxl::mm::order {

// Puts `rows` in the order of `key` (an integer id), rows of the same key keeping their order, as
// std::stable_sort would. Rows already in order are left as they are; keys lying in a range no wider
// than a few times the rows are many are counted into place.
template <typename Row, typename Key>
void stableBy(std::vector<Row>& rows, Key key) {
    auto less = [&](const Row& a, const Row& b) { return key(a) < key(b); };
    if (std::is_sorted(rows.begin(), rows.end(), less)) return;
    const auto [lo, hi] = std::minmax_element(rows.begin(), rows.end(), less);
    const auto offset = [&key, low = std::int64_t(key(*lo))](const Row& r) {
        return std::uint64_t(std::int64_t(key(r)) - low);
    };
    const std::uint64_t range = offset(*hi) + 1;
    if (range > 4 * std::uint64_t(rows.size()) + 1024) {
        std::stable_sort(rows.begin(), rows.end(), less);
        return;
    }
    std::vector<std::uint32_t> start(size_t(range) + 1, 0);
    for (const Row& r : rows) ++start[size_t(offset(r)) + 1];
    for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    std::vector<Row> ordered(rows.size());
    for (Row& r : rows) ordered[start[size_t(offset(r))]++] = std::move(r);
    rows = std::move(ordered);
}

}  // namespace oxl::mm::order
