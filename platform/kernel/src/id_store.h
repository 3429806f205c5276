#pragma once
// Values by id in ascending id order, for the kernel's maps. Internal to oxlkrn.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace oxlkrn {

// 16-byte blocks from a pool the kernel keeps (state.cpp).
void* takePairBlock();
void givePairBlock(void* block);

// An allocator that takes the one block size its container nearly always asks for from a pool the kernel
// keeps (Take and Give, state.cpp) and every other size from the heap.
template <class T, size_t Bytes, void* (*Take)(), void (*Give)(void*)>
struct PoolBlockAllocator {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = PoolBlockAllocator<U, Bytes, Take, Give>;
    };
    PoolBlockAllocator() = default;
    template <class U>
    PoolBlockAllocator(const PoolBlockAllocator<U, Bytes, Take, Give>&) {}
    T* allocate(size_t n) {
        if (n * sizeof(T) == Bytes) return static_cast<T*>(Take());
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n) {
        if (n * sizeof(T) == Bytes)
            Give(p);
        else
            std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    bool operator==(const PoolBlockAllocator<U, Bytes, Take, Give>&) const {
        return true;
    }
};

// The allocator of the sorted vectors: the two slots a net's node map nearly always holds take a pooled block
// (a heap call per net otherwise, made and freed ten thousand times over when a large circuit is made and
// deleted); larger vectors come from the heap.
constexpr size_t kPairBlock = 16;
template <class T>
using SparseAllocator = PoolBlockAllocator<T, kPairBlock, takePairBlock, givePairBlock>;

// A vector of pointer-like values (moved, never copied) in sixteen bytes: the address and a 32-bit size and
// capacity (an id store holds two, and a net's node map is an id store). A is the allocator of the blocks.
template <class T, class A = std::allocator<T>>
class SlimVector {
public:
    SlimVector() = default;
    SlimVector(const SlimVector&) = delete;
    SlimVector& operator=(const SlimVector&) = delete;
    ~SlimVector() { clear(); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* begin() const { return data_; }
    T* end() const { return data_ + size_; }
    T& operator[](size_t i) const { return data_[i]; }
    T& back() const { return data_[size_ - 1]; }
    size_t capacity() const { return cap_; }
    void swap(SlimVector& o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        std::swap(cap_, o.cap_);
    }

    void reserve(size_t n) {
        if (n > cap_) reallocate(n);
    }
    // New values are T{}; values past n go.
    void resize(size_t n) {
        reserve(n);
        for (size_t i = size_; i < n; ++i) new (data_ + i) T{};
        for (size_t i = n; i < size_; ++i) data_[i].~T();
        size_ = static_cast<uint32_t>(n);
    }
    void shrinkToFit() {
        if (cap_ > size_) reallocate(size_);
    }
    void push_back(T&& v) {
        if (size_ == cap_) reallocate(cap_ ? size_t{cap_} * 2 : 2);
        new (data_ + size_) T(std::move(v));
        ++size_;
    }
    T* insert(T* at, T&& v) {
        const size_t i = static_cast<size_t>(at - data_);
        makeRoom(i, 1);
        data_[i] = std::move(v);
        return data_ + i;
    }
    template <class It>
    T* insert(T* at, It first, It last) {
        const size_t i = static_cast<size_t>(at - data_);
        const size_t n = static_cast<size_t>(std::distance(first, last));
        makeRoom(i, n);
        for (size_t j = i; first != last; ++first, ++j) data_[j] = std::move(*first);
        return data_ + i;
    }
    T* erase(T* first, T* last) {
        T* out = std::move(last, end(), first);
        for (T* p = out; p != end(); ++p) p->~T();
        size_ = static_cast<uint32_t>(out - data_);
        return first;
    }
    T* erase(T* at) { return erase(at, at + 1); }
    // Empty before its values go: what they own may look at it while they go.
    void clear() {
        T* data = data_;
        const size_t size = size_, cap = cap_;
        data_ = nullptr;
        size_ = cap_ = 0;
        release(data, size, cap);
    }

private:
    // Values from i on move n places up; the n places at i hold T{}.
    void makeRoom(size_t i, size_t n) {
        if (n == 0) return;
        if (size_ + n > cap_) reallocate(std::max<size_t>(size_ + n, size_t{cap_} * 2));
        for (size_t j = size_; j < size_ + n; ++j) new (data_ + j) T{};
        std::move_backward(data_ + i, data_ + size_, data_ + size_ + n);
        for (size_t j = i; j < i + n; ++j) data_[j] = T{};
        size_ += static_cast<uint32_t>(n);
    }
    void reallocate(size_t cap) {
        T* fresh = cap ? A().allocate(cap) : nullptr;
        for (size_t i = 0; i < size_; ++i) {
            new (fresh + i) T(std::move(data_[i]));
            data_[i].~T();
        }
        if (data_) A().deallocate(data_, cap_);
        data_ = fresh;
        cap_ = static_cast<uint32_t>(cap);
    }
    static void release(T* data, size_t size, size_t cap) {
        for (size_t i = 0; i < size; ++i) data[i].~T();
        if (data) A().deallocate(data, cap);
    }

    T* data_ = nullptr;
    uint32_t size_ = 0, cap_ = 0;
};

// Ids 1 ... dense size - 1 live in a vector indexed by id; ids below 1 and ids far above the count live in a
// sorted vector. Designs number their objects 1, 2, 3 ..., so nearly every value sits in the first: a find is
// an index, an insert at the end allocates nothing of its own, and a walk reads the vector in order. Maps
// that hold a few far ids (a net's nodes carry circuit-wide ids) keep them in the small sorted vector. The
// indexed vector stays within about twice the count, so that a few far ids cannot make it large. V is a
// pointer-like type to an object that carries its own id (v->id), the id it is stored under for as long as
// it is stored: a slot holds the pointer alone (eight bytes), and an empty one V{}, which is never stored.
template <class V>
class IdStore {
public:
    // A slot as a walk reads it: the id, and the value in its place.
    using Slot = std::pair<int32_t, V&>;

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Slot;
        using difference_type = std::ptrdiff_t;
        using reference = Slot;
        struct Arrow {
            Slot slot;
            Slot* operator->() { return &slot; }
        };
        using pointer = Arrow;

        iterator() = default;
        Slot operator*() const {
            V& v = part_ == Dense ? s_->dense_[i_] : s_->sparse_[i_];
            return Slot(idOf(v), v);
        }
        Arrow operator->() const { return Arrow{**this}; }
        iterator& operator++() {
            ++i_;
            if (part_ == Dense) {
                settle();
            } else if (part_ == Low && (i_ == s_->sparse_.size() || idOf(s_->sparse_[i_]) >= 1)) {
                part_ = Dense;
                i_ = s_->firstFilled_;
                settle();
            }
            return *this;
        }
        iterator operator++(int) {
            iterator t = *this;
            ++*this;
            return t;
        }
        bool operator==(const iterator& o) const { return part_ == o.part_ && i_ == o.i_; }
        bool operator!=(const iterator& o) const { return !(*this == o); }

    private:
        friend class IdStore;
        enum Part { Low, Dense, High };
        iterator(IdStore* s, Part p, size_t i) : s_(s), part_(p), i_(i) {}
        // In the indexed vector: on to the next filled slot, or into the sorted vector's ids after it.
        void settle() {
            const auto& d = s_->dense_;
            while (i_ < d.size() && !d[i_]) ++i_;
            if (i_ >= d.size()) {
                part_ = High;
                i_ = s_->sparseAt(1);
            }
        }
        IdStore* s_ = nullptr;
        Part part_ = High;
        size_t i_ = 0;
    };

    IdStore() = default;
    IdStore(const IdStore&) = delete;
    IdStore& operator=(const IdStore&) = delete;

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    iterator begin() const { return lower_bound(INT32_MIN); }
    iterator end() const { return iterator(self(), iterator::High, sparse_.size()); }

    // The first value whose id is id or above.
    iterator lower_bound(int32_t id) const {
        IdStore* s = self();
        if (id < 1) {
            const size_t i = sparseAt(id);
            if (i < sparse_.size() && idOf(sparse_[i]) < 1) return iterator(s, iterator::Low, i);
            id = 1;
        }
        if (static_cast<size_t>(id) < dense_.size()) {
            // Slots below firstFilled_ are empty: a walk that deletes from the front stays linear.
            const bool fromFirst = static_cast<size_t>(id) <= firstFilled_;
            iterator it(s, iterator::Dense, std::max(static_cast<size_t>(id), size_t{firstFilled_}));
            it.settle();
            if (fromFirst)
                firstFilled_ = static_cast<uint32_t>(it.part_ == iterator::Dense ? it.i_ : dense_.size());
            return it;
        }
        return iterator(s, iterator::High, sparseAt(id));
    }
    iterator upper_bound(int32_t id) const { return id == INT32_MAX ? end() : lower_bound(id + 1); }
    iterator find(int32_t id) const {
        if (covers(id)) {
            return !dense_[static_cast<size_t>(id)]
                       ? end()
                       : iterator(self(), iterator::Dense, static_cast<size_t>(id));
        }
        const size_t i = sparseAt(id);
        if (i == sparse_.size() || idOf(sparse_[i]) != id) return end();
        return iterator(self(), id < 1 ? iterator::Low : iterator::High, i);
    }

    // The value of id, nullptr when none.
    const V* get(int32_t id) const {
        if (covers(id)) {
            const V& v = dense_[static_cast<size_t>(id)];
            return v ? &v : nullptr;
        }
        const size_t i = sparseAt(id);
        return i == sparse_.size() || idOf(sparse_[i]) != id ? nullptr : &sparse_[i];
    }
    // The value of id + 1 when the indexed vector holds it: the next one in id order after id (a walk in
    // order asks for it at every step); nullptr otherwise, when the next one is to be searched for.
    const V* nextIndexed(int32_t id) const {
        if (id < 0 || id >= INT32_MAX) return nullptr;
        const size_t i = static_cast<size_t>(id) + 1;
        return i < dense_.size() && dense_[i] ? &dense_[i] : nullptr;
    }
    // The value the indexed vector holds for id, nullptr when it holds none there: a walk looks a few ids
    // ahead without searching.
    const V* indexed(int32_t id) const { return covers(id) ? &dense_[static_cast<size_t>(id)] : nullptr; }
    bool contains(int32_t id) const { return get(id) != nullptr; }
    size_t count(int32_t id) const { return contains(id) ? 1 : 0; }

    // Adds v under id, which v carries (v->id == id); false (v left as it was) when id is taken.
    bool insert(int32_t id, V&& v) {
        if (id >= 1 && !covers(id)) grow(id);
        if (covers(id)) {
            V& slot = dense_[static_cast<size_t>(id)];
            if (slot) return false;
            slot = std::move(v);
            firstFilled_ = std::min(firstFilled_, static_cast<uint32_t>(id));
        } else if (sparse_.empty() || idOf(sparse_.back()) < id) {
            // Ids mostly come in ascending order: at the end. A net's node map nearly always gets a second
            // node: the first takes room for two, one allocation for both.
            sparse_.push_back(std::move(v));
        } else {
            const size_t i = sparseAt(id);
            if (i < sparse_.size() && idOf(sparse_[i]) == id) return false;
            sparse_.insert(sparse_.begin() + i, std::move(v));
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
            V& slot = dense_[static_cast<size_t>(id)];
            if (!slot) return out;
            out = std::move(slot);
            slot = V{};
        } else {
            const size_t i = sparseAt(id);
            if (i == sparse_.size() || idOf(sparse_[i]) != id) return out;
            out = std::move(sparse_[i]);
            sparse_.erase(sparse_.begin() + i);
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

    // The indexed vector's room, handed from a circuit being freed to the next one made (see Kernel): the
    // values go, the block is kept in spare when it is larger than the one spare holds.
    void takeRoom(SlimVector<V>& spare) {
        SlimVector<V> d;
        d.swap(dense_);
        clear();
        d.resize(0);
        if (d.capacity() > spare.capacity()) d.swap(spare);
    }
    void giveRoom(SlimVector<V>& spare) {
        if (dense_.empty() && dense_.capacity() < spare.capacity()) dense_.swap(spare);
    }

    void clear() {
        dense_.clear();
        sparse_.clear();
        count_ = 0;
        firstFilled_ = 1;
    }

    // Room in the indexed vector for ids below top, made at once for an empty store about to take many
    // values (within about twice their count, as it would grow to).
    void reserveIndexed(size_t top) {
        if (!empty() || top <= dense_.size()) return;
        dense_.reserve(top);
        dense_.resize(top);
    }

    // Gives back the room no value uses: the empty slots above the last value of the indexed vector, and
    // the capacity of both vectors beyond their sizes, where that is more than a few slots (a small vector
    // made again would take a heap block for a pooled one). The values and their order stay as they are.
    void trim() {
        constexpr size_t kSlack = 16;
        size_t top = dense_.size();
        while (top > 1 && !dense_[top - 1]) --top;
        if (top <= 1) top = 0;
        if (dense_.capacity() - top >= kSlack) {
            dense_.resize(top);
            dense_.shrinkToFit();
            firstFilled_ = std::min(firstFilled_, static_cast<uint32_t>(std::max<size_t>(top, 1)));
        }
        if (sparse_.capacity() - sparse_.size() >= kSlack) sparse_.shrinkToFit();
    }

private:
    static int32_t idOf(const V& v) { return v->id; }
    IdStore* self() const { return const_cast<IdStore*>(this); }
    bool covers(int32_t id) const { return id >= 1 && static_cast<size_t>(id) < dense_.size(); }
    // Where id is or would go in the sorted vector.
    size_t sparseAt(int32_t id) const {
        // Ids mostly come in ascending order: the end is then the right place at once.
        if (sparse_.empty() || idOf(sparse_.back()) < id) return sparse_.size();
        return static_cast<size_t>(std::lower_bound(sparse_.begin(), sparse_.end(), id,
                                                    [](const V& v, int32_t i) { return idOf(v) < i; }) -
                                   sparse_.begin());
    }

    // Makes the indexed vector cover id when that keeps it within about twice the count; the ids it newly
    // covers move out of the sorted vector.
    void grow(int32_t id) {
        const int64_t limit = 2 * static_cast<int64_t>(count_ + 1) + 16;
        if (id >= limit) return;
        const size_t old = dense_.size();
        // By half (exactly: a vector left to grow itself would double), enough for id.
        const size_t top = static_cast<size_t>(std::min<int64_t>(
            limit, std::max<int64_t>(int64_t{id} + 1, static_cast<int64_t>(old + old / 2))));
        dense_.reserve(top);
        dense_.resize(top);
        firstFilled_ = std::min(firstFilled_, static_cast<uint32_t>(std::max<size_t>(old, 1)));
        const size_t from = sparseAt(static_cast<int32_t>(std::max<size_t>(old, 1)));
        size_t to = from;
        for (; to < sparse_.size() && static_cast<size_t>(idOf(sparse_[to])) < top; ++to)
            dense_[static_cast<size_t>(idOf(sparse_[to]))] = std::move(sparse_[to]);
        sparse_.erase(sparse_.begin() + from, sparse_.begin() + to);
    }

    // An indexed vector left four times larger than the count shrinks; the ids above its new end move to the
    // sorted vector.
    void shrink() {
        if (dense_.size() <= 64 || count_ * 4 >= dense_.size()) return;
        const size_t top = 2 * count_ + 16;
        std::vector<V> moved;
        for (size_t i = top; i < dense_.size(); ++i)
            if (dense_[i]) moved.push_back(std::move(dense_[i]));
        const size_t at = sparseAt(static_cast<int32_t>(dense_.size()));
        sparse_.insert(sparse_.begin() + at, moved.begin(), moved.end());
        dense_.resize(top);
        dense_.shrinkToFit();
        firstFilled_ = std::min(firstFilled_, static_cast<uint32_t>(top));
    }

    SlimVector<V> dense_;                       // dense_[id] for 1 <= id < size(); slot 0 unused
    SlimVector<V, SparseAllocator<V>> sparse_;  // every other id, ascending
    // Ids are 32-bit: so are the count and the index (a net's node map is one of these, per net).
    uint32_t count_ = 0;
    mutable uint32_t firstFilled_ = 1;  // every dense slot from 1 up to it is empty
};

}  // namespace oxlkrn
