#pragma once
// Object names in eight bytes. Internal to oxlkrn.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace oxlkrn {

// Blocks for the names that do not fit in place, from size-class pools the kernel keeps (state.cpp).
void* takeNameBlock(size_t bytes);
void giveNameBlock(void* block, size_t bytes);

// An object's name, any bytes (NUL included), in eight bytes: a name of up to six bytes (nearly every
// component and many nets) sits in place; a longer one in a pooled block that holds its length and bytes.
// c_str() is always terminated and stays valid until the name changes or goes, as a std::string's.
class Name {
public:
    Name() { setEmpty(); }
    Name(std::string_view s) { set(s); }  // NOLINT: names are set from texts everywhere
    Name(const Name& o) { set(o.view()); }
    Name& operator=(const Name& o) { return assign(o.view()); }
    Name& operator=(std::string_view s) { return assign(s); }
    Name& operator=(const std::string& s) { return assign(s); }
    Name& operator=(const char* s) { return assign(s ? std::string_view(s) : std::string_view()); }
    ~Name() { release(); }

    size_t size() const { return inPlace() ? b_[0] >> 1 : far()->size; }
    bool empty() const { return b_[0] == 0; }  // in place and of length 0 (a block's tag bit is set)
    const char* data() const { return inPlace() ? reinterpret_cast<const char*>(b_ + 1) : farText(far()); }
    const char* c_str() const { return data(); }
    std::string_view view() const { return {data(), size()}; }
    operator std::string_view() const { return view(); }  // NOLINT: read as a text wherever one is taken
    std::string str() const { return std::string(view()); }

    friend bool operator==(const Name& a, std::string_view b) { return a.view() == b; }

private:
    static constexpr size_t kInPlace = 6;
    // A block: this header, then size bytes and a NUL. The bytes are reached through the block's own
    // address, never through an array member, so no access lies outside a declared object.
    struct Far {
        uint32_t size;
    };
    static char* farText(Far* f) { return reinterpret_cast<char*>(f) + sizeof(Far); }
    static size_t blockBytes(size_t size) { return (sizeof(Far) + size + 1 + 7) & ~size_t{7}; }

    // In place: byte 0 holds the length times two (even), bytes 1 ... 7 the bytes and a NUL. Else the word
    // holds the block's address with the lowest bit set.
    bool inPlace() const { return (b_[0] & 1) == 0; }
    Far* far() const { return reinterpret_cast<Far*>(bits_ & ~uintptr_t{1}); }
    void setEmpty() { bits_ = 0; }
    void set(std::string_view s) {
        if (s.size() <= kInPlace) {
            bits_ = 0;
            b_[0] = static_cast<unsigned char>(s.size() << 1);
            if (!s.empty()) std::memcpy(b_ + 1, s.data(), s.size());
            return;
        }
        auto* f = static_cast<Far*>(takeNameBlock(blockBytes(s.size())));
        f->size = static_cast<uint32_t>(s.size());
        char* text = farText(f);
        std::memcpy(text, s.data(), s.size());
        text[s.size()] = '\0';
        bits_ = reinterpret_cast<uintptr_t>(f) | 1;
    }
    void release() {
        if (!inPlace()) giveNameBlock(far(), blockBytes(far()->size));
    }
    Name& assign(std::string_view s) {
        Name n(s);  // s may lie in this name
        release();
        bits_ = n.bits_;
        n.setEmpty();
        return *this;
    }

    union {
        unsigned char b_[8];
        uintptr_t bits_;
    };
};
static_assert(sizeof(Name) == 8 && alignof(void*) >= 2);

}  // namespace oxlkrn
