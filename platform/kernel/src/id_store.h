#pragma once
// Values by id in ascending id order, for the kernel's maps. Internal to oxlkrn.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

namespace oxlkrn {

// Ids 1 ... dense size - 1 live in a vector indexed by id; ids below 1 and ids far above the count live in an
// ordered map. Designs number their objects 1, 2, 3 ..., so nearly every value sits in the vector: a find is
// an index, an insert at the end allocates nothing of its own, and a walk reads the vector in order. The
// vector stays within about twice the count, so that a few far ids cannot make it large.
// V is a pointer-like type whose empty value (V{}) is never stored.
template <class V>
class IdStore {
public:
    using Slot = std::pair<int32_t, V>;  // (id, value); an empty dense slot holds (0, V{})

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Slot;
        using difference_type = std::ptrdiff_t;
        using pointer = Slot*;
        using reference = Slot&;

        iterator() = default;
        Slot& operator*() const { return part_ == Dense ? s_->dense_[di_] : mi_->second; }
        Slot* operator->() const { return &**this; }
        iterator& operator++() {
            if (part_ == Dense) {
                ++di_;
                settle();
            } else {
                ++mi_;
                if (part_ == Low && (mi_ == s_->sparse_.end() || mi_->first >= 1)) {
                    part_ = Dense;
                    di_ = s_->firstFilled_;
                    settle();
                }
            }
            return *this;
        }
        iterator operator++(int) {
            iterator t = *this;
            ++*this;
            return t;
        }
        bool operator==(const iterator& o) const {
            return part_ == o.part_ && (part_ == Dense ? di_ == o.di_ : mi_ == o.mi_);
        }
        bool operator!=(const iterator& o) const { return !(*this == o); }

    private:
        friend class IdStore;
        enum Part { Low, Dense, High };
        using MapIt = typename std::map<int32_t, Slot>::iterator;
        iterator(IdStore* s, Part p, size_t di, MapIt mi) : s_(s), part_(p), di_(di), mi_(mi) {}
        // In the vector: on to the next filled slot, or into the high part of the map after the vector.
        void settle() {
            const auto& d = s_->dense_;
            while (di_ < d.size() && d[di_].first == 0) ++di_;
            if (di_ >= d.size()) {
                part_ = High;
                mi_ = s_->sparse_.lower_bound(1);
            }
        }
        IdStore* s_ = nullptr;
        Part part_ = High;
        size_t di_ = 0;
        MapIt mi_{};
    };

    IdStore() = default;
    IdStore(const IdStore&) = delete;
    IdStore& operator=(const IdStore&) = delete;

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    iterator begin() const { return lower_bound(INT32_MIN); }
    iterator end() const { return iterator(self(), iterator::High, 0, self()->sparse_.end()); }

    // The first value whose id is id or above.
    iterator lower_bound(int32_t id) const {
        IdStore* s = self();
        if (id < 1) {
            auto mi = s->sparse_.lower_bound(id);
            if (mi != s->sparse_.end() && mi->first < 1) return iterator(s, iterator::Low, 0, mi);
            id = 1;
        }
        if (static_cast<size_t>(id) < dense_.size()) {
            // Slots below firstFilled_ are empty: a walk that deletes from the front stays linear.
            const bool fromFirst = static_cast<size_t>(id) <= firstFilled_;
            iterator it(s, iterator::Dense, std::max(static_cast<size_t>(id), firstFilled_), {});
            it.settle();
            if (fromFirst) firstFilled_ = it.part_ == iterator::Dense ? it.di_ : dense_.size();
            return it;
        }
        return iterator(s, iterator::High, 0, s->sparse_.lower_bound(id));
    }
    iterator upper_bound(int32_t id) const { return id == INT32_MAX ? end() : lower_bound(id + 1); }
    iterator find(int32_t id) const {
        if (covers(id)) {
            return dense_[static_cast<size_t>(id)].first == 0
                       ? end()
                       : iterator(self(), iterator::Dense, static_cast<size_t>(id), {});
        }
        auto mi = self()->sparse_.find(id);
        if (mi == self()->sparse_.end()) return end();
        return iterator(self(), id < 1 ? iterator::Low : iterator::High, 0, mi);
    }

    // The value of id, nullptr when none.
    const V* get(int32_t id) const {
        if (covers(id)) {
            const Slot& s = dense_[static_cast<size_t>(id)];
            return s.first == 0 ? nullptr : &s.second;
        }
        auto mi = sparse_.find(id);
        return mi == sparse_.end() ? nullptr : &mi->second.second;
    }
    bool contains(int32_t id) const { return get(id) != nullptr; }
    size_t count(int32_t id) const { return contains(id) ? 1 : 0; }

    // Adds v under id; false (v left as it was) when id is taken.
    bool insert(int32_t id, V&& v) {
        if (id >= 1 && !covers(id)) grow(id);
        if (covers(id)) {
            Slot& s = dense_[static_cast<size_t>(id)];
            if (s.first != 0) return false;
            s.first = id;
            s.second = std::move(v);
            firstFilled_ = std::min(firstFilled_, static_cast<size_t>(id));
        } else {
            auto hint = sparse_.lower_bound(id);
            if (hint != sparse_.end() && hint->first == id) return false;
            sparse_.emplace_hint(hint, id, Slot(id, std::move(v)));
        }
        ++count_;
        return true;
    }
    bool insert(int32_t id, const V& v) {
        V copy = v;
        return insert(id, std::move(copy));
    }

    // Takes the value of id out; V{} when none.
    V take(int32_t id) {
        V out{};
        if (covers(id)) {
            Slot& s = dense_[static_cast<size_t>(id)];
            if (s.first == 0) return out;
            out = std::move(s.second);
            s = Slot(0, V{});
        } else {
            auto mi = sparse_.find(id);
            if (mi == sparse_.end()) return out;
            out = std::move(mi->second.second);
            sparse_.erase(mi);
        }
        --count_;
        shrink();
        return out;
    }
    bool erase(int32_t id) {
        if (!contains(id)) return false;
        take(id);
        return true;
    }

    void clear() {
        // Values go in id order, as a walk meets them.
        for (auto mi = sparse_.begin(); mi != sparse_.end() && mi->first < 1;) mi = sparse_.erase(mi);
        std::vector<Slot>().swap(dense_);
        sparse_.clear();
        count_ = 0;
        firstFilled_ = 1;
    }

    // The highest id held; 0 when empty.
    int32_t lastId() const {
        if (!sparse_.empty() && sparse_.rbegin()->first >= 1) return sparse_.rbegin()->first;
        for (size_t i = dense_.size(); i-- > 1;)
            if (dense_[i].first != 0) return dense_[i].first;
        return sparse_.empty() ? 0 : sparse_.rbegin()->first;
    }

private:
    IdStore* self() const { return const_cast<IdStore*>(this); }
    bool covers(int32_t id) const { return id >= 1 && static_cast<size_t>(id) < dense_.size(); }

    // Makes the vector cover id when that keeps it within about twice the count; the ids it newly covers move
    // out of the map.
    void grow(int32_t id) {
        const int64_t limit = 2 * static_cast<int64_t>(count_ + 1) + 16;
        if (id >= limit) return;
        const size_t old = dense_.size();
        const size_t top = static_cast<size_t>(
            std::min<int64_t>(limit, std::max<int64_t>(int64_t{id} + 1, 2 * static_cast<int64_t>(old))));
        dense_.resize(top);
        firstFilled_ = std::min(firstFilled_, std::max<size_t>(old, 1));
        for (auto mi = sparse_.lower_bound(static_cast<int32_t>(std::max<size_t>(old, 1)));
             mi != sparse_.end() && static_cast<size_t>(mi->first) < top;) {
            dense_[static_cast<size_t>(mi->first)] = std::move(mi->second);
            mi = sparse_.erase(mi);
        }
    }

    // A vector left four times larger than the count shrinks; the ids above its new end move to the map.
    void shrink() {
        if (dense_.size() <= 64 || count_ * 4 >= dense_.size()) return;
        const size_t top = 2 * count_ + 16;
        auto hint = sparse_.lower_bound(static_cast<int32_t>(dense_.size()));
        for (size_t i = top; i < dense_.size(); ++i) {
            if (dense_[i].first != 0) sparse_.emplace_hint(hint, dense_[i].first, std::move(dense_[i]));
        }
        dense_.resize(top);
        dense_.shrink_to_fit();
        firstFilled_ = std::min(firstFilled_, top);
    }

    std::vector<Slot> dense_;         // dense_[id] for 1 <= id < size(); slot 0 unused
    std::map<int32_t, Slot> sparse_;  // every other id
    size_t count_ = 0;
    mutable size_t firstFilled_ = 1;  // every dense slot from 1 up to it is empty
};

}  // namespace oxlkrn
