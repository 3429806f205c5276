// The library container format and the token blocks of parts and symbols.
//
// A block is a run of NUL-ended tokens. The kernel's own tokens are "+" and a tag letter with the value
// behind it; the others ("AS", "AP", the package and symbol tokens) are written only for the list readers,
// which skip every token beginning with "-" or a lower byte, and so skip the kernel's tokens.
#include "platform/kernel/src/library_format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cstring>
#include <unordered_set>

namespace oxlkrn {
namespace {

constexpr std::string_view kPartTag = "+OXLPART 1";
constexpr std::string_view kSymbolTag = "+OXLSYM 1";
constexpr std::string_view kEnd = "+END";

// The tag letters a token reader knows, one bit per byte value: asked of every token.
class TagSet {
public:
    constexpr explicit TagSet(std::string_view tags) {
        for (const char c : tags)
            bits_[static_cast<uint8_t>(c) >> 6] |= uint64_t{1} << (static_cast<uint8_t>(c) & 63);
    }
    constexpr bool has(char c) const {
        return (bits_[static_cast<uint8_t>(c) >> 6] >> (static_cast<uint8_t>(c) & 63)) & 1;
    }

private:
    uint64_t bits_[4] = {};
};
constexpr TagSet kPartTags("SNRDQ#=HGYFfsx");
constexpr TagSet kSymbolTags("SNCDEeamItiopKkFfsx");

int32_t readLe(std::string_view b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
    return static_cast<int32_t>(v);
}

void putLe(std::string& out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// ---- writing tokens ----

struct TokenWriter {
    std::string out;

    // A text value cannot hold NUL: it ends the token.
    void raw(std::string_view t) {
        const size_t nul = t.find('\0');
        out.append(t.substr(0, nul));
        out.push_back('\0');
    }
    void tag(char t, std::string_view value) {
        out.push_back('+');
        out.push_back(t);
        raw(value);
    }
    void num(char t, int64_t value) { tag(t, std::to_string(value)); }
    void nums(char t, std::initializer_list<int32_t> values) {
        std::string s;
        for (int32_t v : values) {
            if (!s.empty()) s.push_back(',');
            s += std::to_string(v);
        }
        tag(t, s);
    }
    void bytes(char t, const std::vector<uint8_t>& data) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string s;
        s.reserve(data.size() * 2);
        for (uint8_t b : data) {
            s.push_back(kHex[b >> 4]);
            s.push_back(kHex[b & 15]);
        }
        tag(t, s);
    }
};

void writeFiles(TokenWriter& w, const Obj& o) {
    const Map* files = fileMapOf(o);
    if (!files) {
        w.num('F', 0);
        return;
    }
    w.num('F', static_cast<int64_t>(files->objs.size()));
    for (auto&& [id, f] : files->objs) {
        auto& file = static_cast<const File&>(*f);
        w.tag('f', file.name);
        w.num('s', file.status);
        w.bytes('x', file.data);
    }
}

void writeItems(TokenWriter& w, const Array& items) {
    w.num('I', static_cast<int64_t>(items.elems.size()));
    for (auto& e : items.elems) {
        auto& it = static_cast<const Item&>(*e);
        const ItemRec& r = it.r;
        w.nums('i', {r.kind, it.status, r.link, r.x, r.y, r.style1, r.style2, r.width, r.gap, r.angle, r.k1,
                     r.k2, r.k3, r.k4});
        w.tag('t', it.text);
        w.tag('o', it.font);
        if (r.kind == 7) w.bytes('p', it.data.bytes());
    }
}

void writePins(TokenWriter& w, const Array& pins) {
    w.num('Q', static_cast<int64_t>(pins.elems.size()));
    for (auto& e : pins.elems) {
        auto& pin = static_cast<const Pin&>(*e);
        w.num('#', pin.number);
        w.tag('=', pin.name);
    }
}

// The list readers pass over tokens that begin with "-" or a lower byte; such a symbol name is not copied.
bool symbolTokenWritten(std::string_view name) {
    return !name.empty() && static_cast<uint8_t>(name[0]) > '-';
}

// ---- reading tokens ----

bool parseLongInt(std::string_view s, int32_t& v) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v);
    return ec == std::errc() && p == end;
}

// Most values are one digit: read in place as the full parse reads them.
[[gnu::always_inline]] inline bool parseInt(std::string_view s, int32_t& v) {
    if (s.size() == 1 && s[0] >= '0' && s[0] <= '9') {
        v = s[0] - '0';
        return true;
    }
    return !s.empty() && parseLongInt(s, v);
}

bool parseInts(std::string_view s, int32_t* values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const size_t comma = i + 1 < count ? s.find(',') : std::string_view::npos;
        if (i + 1 < count && comma == std::string_view::npos) return false;
        if (!parseInt(s.substr(0, comma), values[i])) return false;
        s = comma == std::string_view::npos ? std::string_view() : s.substr(comma + 1);
    }
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool parseBytes(std::string_view s, std::vector<uint8_t>& out) {
    if (s.size() % 2) return false;
    out.resize(s.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        const int hi = hexDigit(s[2 * i]), lo = hexDigit(s[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return true;
}

// Where the first NUL of the `left` bytes at from lies; left when there is none. Names and most tokens are
// short: their first 32 bytes are looked at a word at a time, only the rest is searched.
[[gnu::always_inline]] inline size_t firstNul(const char* from, size_t left) {
    size_t near = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; near < 32 && left - near >= 8; near += 8) {
            uint64_t word = 0;
            std::memcpy(&word, from + near, 8);
            const uint64_t zero = (word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL;
            // The lowest marked byte is the first NUL (bytes of a little-endian word, first byte lowest).
            if (zero) return near + static_cast<size_t>(std::countr_zero(zero) / 8);
        }
    }
    const auto* nul = static_cast<const char*>(std::memchr(from + near, '\0', left - near));
    return nul ? static_cast<size_t>(nul - from) : left;
}

// The length of the token at from, `left` bytes before the end of a block that ends with a NUL: never runs
// past the block's last NUL.
[[gnu::always_inline]] inline size_t tokenLength(const char* from, size_t left) {
    return firstNul(from, left);
}

// Walks the tokens of one block without copying them. Tokens that are not the kernel's, and tags this reader
// does not know, are passed over; a known tag out of its place, a bad value or a block that ends before
// "+END" is damage.
class TokenReader {
public:
    TokenReader(std::string_view block, std::string_view blockTag, const TagSet& known)
        : block_(block), known_(known) {
        // The block ends with the NUL of its last token: tokens are left while the read position is inside.
        if (block.empty() || block.back() != '\0') return;
        end_ = block.size();
        find();
        if (current() != blockTag) return;
        advance();
        ok_ = true;
    }

    // The value of the next kernel token, which must carry tag t.
    bool take(char t, std::string_view& value) {
        if (!ok_) return false;
        skip();
        const std::string_view tok = current();
        if (!more() || tok == kEnd || tok[1] != t) return ok_ = false;
        value = tok.substr(2);
        advance();
        return true;
    }
    bool takeInt(char t, int32_t& v) {
        std::string_view s;
        if (!take(t, s)) return false;
        if (!parseInt(s, v)) return ok_ = false;
        return true;
    }
    bool takeText(char t, std::string& v) {
        std::string_view s;
        if (!take(t, s)) return false;
        v.assign(s);
        return true;
    }
    // A count of elements that each need at least one more token.
    bool takeCount(char t, int32_t& n) {
        if (!takeInt(t, n)) return false;
        if (n < 0 || static_cast<size_t>(n) > left()) return ok_ = false;
        return true;
    }
    bool next(char t) {
        if (!ok_) return false;
        skip();
        const std::string_view tok = current();
        return more() && tok != kEnd && tok[1] == t;
    }
    // Passes over the list readers' copy of a value, which the writer put next.
    void skipCopy(std::string_view value, bool written) {
        if (ok_ && written && more() && current() == value) advance();
    }
    bool finish() {
        if (!ok_) return false;
        skip();
        return ok_ = more() && current() == kEnd;
    }
    void damaged() { ok_ = false; }

private:
    bool more() const { return at_ < end_; }
    // Tokens from the read position on, counted when a count first asks (a peek at the first tokens of a
    // block never counts them all) and kept up to date from then on.
    size_t left() {
        if (!counted_) {
            left_ = static_cast<size_t>(
                std::count(block_.begin() + static_cast<ptrdiff_t>(std::min(at_, end_)), block_.end(), '\0'));
            counted_ = true;
        }
        return left_;
    }
    // The token at the read position; empty past the last. Each token's end is searched for once.
    std::string_view current() const { return current_; }
    void find() {
        if (!more()) {
            current_ = std::string_view();
            return;
        }
        current_ = std::string_view(block_.data() + at_, tokenLength(block_.data() + at_, end_ - at_));
    }
    void advance() {
        at_ += current_.size() + 1;
        if (counted_) --left_;
        find();
    }
    bool kernelToken(std::string_view t) const {
        return t.size() >= 2 && t[0] == '+' && (known_.has(t[1]) || t == kEnd);
    }
    void skip() {
        while (more() && !kernelToken(current())) advance();
    }

    std::string_view block_, current_;
    const TagSet& known_;
    size_t at_ = 0;    // first byte of the next token
    size_t end_ = 0;   // the block's size when it ends with a NUL, else 0 (no tokens)
    size_t left_ = 0;  // tokens from the read position on, once counted
    bool counted_ = false;
    bool ok_ = false;
};

// Texts keep the limits the kernel's own calls give them.
constexpr size_t kMaxText = 255, kMaxLongText = 65535;
void limit(std::string& s, size_t n) {
    if (s.size() > n) s.resize(n);
}

bool readFiles(TokenReader& r, Obj& o) {
    int32_t k = 0;
    if (!r.takeCount('F', k)) return false;
    for (int32_t i = 0; i < k; ++i) {
        auto f = std::make_unique<File>();
        std::string_view data;
        std::string name;
        if (!r.takeText('f', name) || !r.takeInt('s', f->status) || !r.take('x', data)) return false;
        f->name = name;
        if (f->name.empty() || f->name.size() > static_cast<size_t>(kMaxName) ||
            data.size() / 2 > static_cast<size_t>(kMaxFile) || !parseBytes(data, f->data)) {
            r.damaged();
            return false;
        }
        Map* m = fileMapOf(&o, true);
        if (nameUsed(*m, f->name) || !mapInsert(*m, std::move(f), 0)) {
            r.damaged();
            return false;
        }
    }
    return true;
}

bool readItems(TokenReader& r, Array& items) {
    int32_t n = 0;
    if (!r.takeCount('I', n)) return false;
    for (int32_t i = 0; i < n; ++i) {
        std::string_view s;
        int32_t v[14];
        if (!r.take('i', s) || !parseInts(s, v, 14) || v[0] < 1 || v[0] > 8 || v[5] < 0 || v[5] > 255 ||
            v[6] < 0 || v[6] > 255) {
            r.damaged();
            return false;
        }
        auto it = std::make_unique<Item>();
        ItemRec& rec = it->r;
        rec.kind = v[0];
        it->status = v[1];
        rec.link = v[2], rec.x = v[3], rec.y = v[4];
        rec.style1 = static_cast<uint8_t>(v[5]), rec.style2 = static_cast<uint8_t>(v[6]);
        rec.width = v[7], rec.gap = v[8], rec.angle = v[9];
        rec.k1 = v[10], rec.k2 = v[11], rec.k3 = v[12], rec.k4 = v[13];
        std::string text, font;
        if (!r.takeText('t', text) || !r.takeText('o', font)) return false;
        limit(text, kMaxText);
        limit(font, static_cast<size_t>(kMaxName));
        it->text = text, it->font = font;
        if (r.next('p')) {
            std::vector<uint8_t> picture;
            if (!r.take('p', s) || s.size() / 2 > static_cast<size_t>(kMaxFile) || !parseBytes(s, picture)) {
                r.damaged();
                return false;
            }
            it->data.assign(std::move(picture));
        }
        it->array = &items;
        items.elems.push_back(std::move(it));
    }
    return true;
}

bool readPins(TokenReader& r, Array& pins) {
    int32_t n = 0;
    if (!r.takeCount('Q', n)) return false;
    for (int32_t i = 0; i < n; ++i) {
        auto pin = std::make_unique<Pin>();
        std::string name;
        if (!r.takeInt('#', pin->number) || !r.takeText('=', name)) return false;
        pin->name = cutName(name.c_str());
        pin->array = &pins;
        pins.elems.push_back(std::move(pin));
    }
    return true;
}

}  // namespace

// ---- the container ----

void LibraryContent::sortAndIndex() {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LibraryEntry& a, const LibraryEntry& b) { return a.name < b.name; });
    index.clear();
    for (size_t i = 0; i < entries.size(); ++i) index.emplace(entries[i].name, i);
}

void LibraryContent::put(const std::string& name, std::string block) {
    stage(name, std::move(block));
    sortAndIndex();
    compact();
}

void LibraryContent::stage(const std::string& name, std::string block) {
    auto owned = std::make_shared_for_overwrite<char[]>(block.size());
    std::memcpy(owned.get(), block.data(), block.size());
    const std::string_view view(owned.get(), block.size());
    buffers.push_back(std::move(owned));
    auto it = index.find(name);
    if (it != index.end()) {
        entries[it->second].block = view;
    } else {
        index.emplace(name, entries.size());
        entries.push_back(LibraryEntry{name, view});
    }
}

void LibraryContent::remove(const std::string& name) {
    auto it = index.find(name);
    if (it == index.end()) return;
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(it->second));
    sortAndIndex();
    compact();
}

void LibraryContent::compact() {
    // Replaced and removed blocks keep their buffers alive; a long edit session packs the live ones now and
    // then, so memory follows the library's size and not the number of edits.
    if (buffers.size() <= 2 * entries.size() + 8) return;
    size_t total = 0;
    for (const LibraryEntry& e : entries) total += e.block.size();
    auto packed = std::make_shared_for_overwrite<char[]>(total);
    size_t at = 0;
    for (LibraryEntry& e : entries) {
        const size_t n = e.block.size();
        std::memcpy(packed.get() + at, e.block.data(), n);
        e.block = std::string_view(packed.get() + at, n);
        at += n;
    }
    buffers.clear();
    buffers.push_back(std::move(packed));
}

namespace {

// a < b as std::string_view compares them (bytes unsigned), a word at a time: the names of a directory share
// long beginnings, and every neighbour is compared.
[[gnu::always_inline]] inline bool nameBefore(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= n; i += 8) {
            uint64_t x = 0, y = 0;
            std::memcpy(&x, a.data() + i, 8);
            std::memcpy(&y, b.data() + i, 8);
            if (x != y) {
                const int at = std::countr_zero(x ^ y) / 8;
                return static_cast<unsigned char>(a[i + at]) < static_cast<unsigned char>(b[i + at]);
            }
        }
    }
    for (; i < n; ++i)
        if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    return a.size() < b.size();
}

}  // namespace

bool checkLibraryHeader(std::string_view header, int64_t size, const std::string& signature,
                        std::string& why) {
    if (size == 0) {
        why = "the library file is empty";
        return false;
    }
    if (size > INT32_MAX) {
        why = "the library file is too large (" + std::to_string(size) + " bytes)";
        return false;
    }
    if (size < kLibraryHeader || header.size() < static_cast<size_t>(kLibraryHeader)) {
        why = "library file too short";
        return false;
    }
    if (signature.size() != kSignatureSize || header.substr(0, kSignatureSize) != signature) {
        why = "not a library of that kind";
        return false;
    }
    const int64_t dirOffset = readLe(header, 12);
    const int64_t count = readLe(header, 16);
    if (count < 0 || dirOffset < kLibraryHeader || dirOffset > size ||
        count > (size - dirOffset) / kDirEntrySize) {
        why = "damaged library header";
        return false;
    }
    return true;
}

bool readDirectory(std::string_view b, const std::string& signature, std::vector<DirectoryEntry>& out,
                   std::string& why) {
    out.clear();
    const int64_t size = static_cast<int64_t>(b.size());
    if (!checkLibraryHeader(b, size, signature, why)) return false;
    const int64_t dirOffset = readLe(b, 12);
    const int64_t count = readLe(b, 16);
    out.reserve(static_cast<size_t>(count));
    // Files this kernel writes list their names in order and their blocks one after the other: then one look
    // at each neighbour proves the names unique and the blocks apart, and only other files pay for a hash
    // and a sort.
    bool namesRising = true, blocksRising = true;
    for (int64_t i = 0; i < count; ++i) {
        const size_t at = static_cast<size_t>(dirOffset + i * kDirEntrySize);
        // Inside the file: the count was checked against the directory's room above.
        const std::string_view field(b.data() + at, kNameField);
        const size_t nul = firstNul(field.data(), field.size());
        if (nul == field.size() || nul == 0) {
            why = "library directory entry without a name";
            return false;
        }
        const int64_t start = static_cast<int64_t>(readLe(b, at + kNameField)) - 1;
        const int64_t length = readLe(b, at + kNameField + 4);
        if (start < kLibraryHeader || length < 0 || start + length > dirOffset) {
            why = "library data block outside the data area";
            return false;
        }
        DirectoryEntry e{std::string_view(field.data(), nul),
                         std::string_view(b.data() + start, static_cast<size_t>(length))};
        if (!out.empty()) {
            const DirectoryEntry& last = out.back();
            namesRising = namesRising && nameBefore(last.name, e.name);
            blocksRising = blocksRising && last.block.data() + last.block.size() <= e.block.data();
        }
        out.push_back(e);
    }
    if (!namesRising) {
        std::unordered_set<std::string_view> seen;
        seen.reserve(out.size());
        for (const DirectoryEntry& e : out) {
            if (!seen.insert(e.name).second) {
                why = "duplicate name in the library directory";
                return false;
            }
        }
    }
    // Every entry has a block of its own: blocks that share or overlap bytes would let a small file decode
    // to many times its size.
    if (!blocksRising) {
        std::vector<std::string_view> sorted;
        sorted.reserve(out.size());
        for (const DirectoryEntry& e : out) sorted.push_back(e.block);
        std::sort(sorted.begin(), sorted.end(),
                  [](std::string_view a, std::string_view c) { return a.data() < c.data(); });
        for (size_t i = 1; i < sorted.size(); ++i) {
            if (sorted[i].data() < sorted[i - 1].data() + sorted[i - 1].size()) {
                why = "library data blocks overlap";
                return false;
            }
        }
    }
    return true;
}

LibraryContentPtr parseLibraryFile(std::shared_ptr<const char[]> file, size_t fileSize,
                                   const std::string& signature, std::string& why) {
    std::vector<DirectoryEntry> directory;
    if (!readDirectory(std::string_view(file.get(), fileSize), signature, directory, why)) return nullptr;
    auto content = std::make_shared<LibraryContent>();
    content->signature = signature;
    content->entries.reserve(directory.size());
    content->index.reserve(directory.size());
    for (size_t i = 0; i < directory.size(); ++i) {
        content->entries.push_back(LibraryEntry{std::string(directory[i].name), directory[i].block});
        content->index.emplace(content->entries.back().name, i);
    }
    content->buffers.push_back(std::move(file));
    return content;
}

bool serializeLibrary(const LibraryContent& content, std::string& bytes) {
    int64_t data = 0;
    for (auto& e : content.entries) data += static_cast<int64_t>(e.block.size());
    const int64_t dirOffset = kLibraryHeader + data;
    const int64_t total = dirOffset + kDirEntrySize * static_cast<int64_t>(content.entries.size());
    if (total > INT32_MAX) return false;
    bytes.clear();
    bytes.reserve(static_cast<size_t>(total));
    bytes.append(content.signature.substr(0, kSignatureSize));
    bytes.resize(kSignatureSize, ' ');
    bytes.append(2, '\0');
    putLe(bytes, static_cast<int32_t>(dirOffset));
    putLe(bytes, static_cast<int32_t>(content.entries.size()));
    for (auto& e : content.entries) bytes.append(e.block);
    int64_t position = kLibraryHeader + 1;  // counted from 1
    for (auto& e : content.entries) {
        std::string field = e.name.substr(0, kNameField - 1);
        field.resize(kNameField, '\0');
        bytes.append(field);
        putLe(bytes, static_cast<int32_t>(position));
        putLe(bytes, static_cast<int32_t>(e.block.size()));
        position += static_cast<int64_t>(e.block.size());
    }
    return true;
}

// ---- parts ----

std::string encodePart(const Part& p, const std::string& name) {
    TokenWriter w;
    w.raw(kPartTag);
    w.num('S', p.status);
    w.tag('N', name);
    w.tag('R', p.second);
    w.tag('D', p.third);
    // The package token and its marker, for the list readers.
    if (!p.third.empty()) w.raw(p.third);
    w.raw("AS");
    writePins(w, *p.supply);
    w.num('H', static_cast<int64_t>(p.groups->elems.size()));
    for (auto& e : p.groups->elems) {
        auto& g = static_cast<const Group&>(*e);
        w.tag('G', g.name);
        w.tag('Y', g.name2);
        if (symbolTokenWritten(g.name2)) {
            w.raw(g.name2);
            w.raw("AP");
        }
        writePins(w, *g.pins);
    }
    writeFiles(w, p);
    w.raw(kEnd);
    return std::move(w.out);
}

std::unique_ptr<Part> decodePart(std::string_view block) {
    TokenReader r(block, kPartTag, kPartTags);
    auto p = std::make_unique<Part>();
    std::string name;
    if (!r.takeInt('S', p->status) || !r.takeText('N', name) || !r.takeText('R', p->second) ||
        !r.takeText('D', p->third))
        return nullptr;
    p->second = cutName(p->second.c_str());
    limit(p->third, kMaxLongText);
    r.skipCopy(p->third, !p->third.empty());
    if (!readPins(r, *p->supply)) return nullptr;
    int32_t groups = 0;
    if (!r.takeCount('H', groups)) return nullptr;
    for (int32_t i = 0; i < groups; ++i) {
        auto g = std::make_unique<Group>();
        std::string n1, n2;
        if (!r.takeText('G', n1) || !r.takeText('Y', n2)) return nullptr;
        g->name = cutName(n1.c_str());
        g->name2 = cutName(n2.c_str());
        r.skipCopy(n2, symbolTokenWritten(n2));
        if (!readPins(r, *g->pins)) return nullptr;
        g->id = i + 1;
        g->array = p->groups.get();
        p->groups->elems.push_back(std::move(g));
    }
    if (!readFiles(r, *p) || !r.finish()) return nullptr;
    return p;
}

// ---- symbols, packages, padstack holders ----

std::string encodeSymbol(const Symbol& s, const std::string& name) {
    TokenWriter w;
    w.raw(kSymbolTag);
    w.num('S', s.status);
    w.tag('N', name);
    w.num('C', s.simCode);
    w.tag('D', s.prop);
    w.num('E', static_cast<int64_t>(s.entries->elems.size()));
    for (auto& e : s.entries->elems) {
        auto& en = static_cast<const Entry&>(*e);
        w.nums('e', {en.ekind, en.status, en.x, en.y, en.attrX, en.attrY, en.attrAngle, en.attrValue,
                     en.rotation, en.padStack});
        w.tag('a', en.attrText);
        w.tag('m', en.simName);
    }
    writeItems(w, *s.items);
    w.num('K', s.padStacks ? static_cast<int64_t>(s.padStacks->objs.size()) : 0);
    if (s.padStacks) {
        for (auto&& [id, o] : s.padStacks->objs) {
            auto& ps = static_cast<const PadStack&>(*o);
            w.nums('k', {id, ps.status, ps.hole1, ps.hole2});
            writeItems(w, *ps.items);
        }
    }
    writeFiles(w, s);
    w.raw(kEnd);
    return std::move(w.out);
}

std::unique_ptr<Symbol> decodeSymbol(std::string_view block) {
    TokenReader r(block, kSymbolTag, kSymbolTags);
    auto s = std::make_unique<Symbol>();
    std::string name;
    if (!r.takeInt('S', s->status) || !r.takeText('N', name) || !r.takeInt('C', s->simCode) ||
        !r.takeText('D', s->prop))
        return nullptr;
    limit(s->prop, kMaxLongText);
    int32_t n = 0;
    if (!r.takeCount('E', n)) return nullptr;
    for (int32_t i = 0; i < n; ++i) {
        std::string_view v;
        int32_t f[10];
        if (!r.take('e', v) || !parseInts(v, f, 10) || (f[0] != 1 && f[0] != 2)) return nullptr;
        auto e = std::make_unique<Entry>();
        e->ekind = f[0], e->status = f[1], e->x = f[2], e->y = f[3], e->attrX = f[4], e->attrY = f[5];
        e->attrAngle = f[6], e->attrValue = f[7], e->rotation = f[8], e->padStack = f[9];
        if (!r.takeText('a', e->attrText) || !r.takeText('m', e->simName)) return nullptr;
        limit(e->attrText, kMaxText);
        limit(e->simName, kMaxText);
        e->array = s->entries.get();
        s->entries->elems.push_back(std::move(e));
    }
    if (!readItems(r, *s->items)) return nullptr;
    int32_t k = 0;
    if (!r.takeCount('K', k)) return nullptr;
    for (int32_t i = 0; i < k; ++i) {
        std::string_view v;
        int32_t f[4];
        if (!r.take('k', v) || !parseInts(v, f, 4)) return nullptr;
        auto ps = std::make_unique<PadStack>();
        ps->status = f[1], ps->hole1 = f[2], ps->hole2 = f[3];
        if (!readItems(r, *ps->items)) return nullptr;
        Map& m = padStackMapOf(*s);
        if (!idAllowed(m, f[0]) || idUsed(m, f[0]) || !mapInsert(m, std::move(ps), f[0])) return nullptr;
    }
    if (!readFiles(r, *s) || !r.finish()) return nullptr;
    return s;
}

bool peekSymbol(std::string_view block, int32_t& status, std::string& prop) {
    TokenReader r(block, kSymbolTag, kSymbolTags);
    std::string_view name;
    int32_t code = 0, st = 0;
    if (!r.takeInt('S', st) || !r.take('N', name) || !r.takeInt('C', code) || !r.takeText('D', prop))
        return false;
    status = st;
    return true;
}

namespace {

// The peek at a part block laid out as this kernel writes it (block tag, status, name, second name, third
// text and its copy, "AS", the supply pins, the group count), read token after token in their places. False
// when the block is laid out otherwise, and the general reader decides; true only where the general reader
// finds the same.
// The tokens of a block one after the other; every step inlined, so that the read position stays in a
// register: a search peeks at every part of every library.
struct WrittenTokens {
    const char* bytes;
    size_t end, at = 0;
    [[gnu::always_inline]] bool next(std::string_view& token) {
        if (at >= end) return false;
        const size_t n = tokenLength(bytes + at, end - at);
        token = std::string_view(bytes + at, n);
        at += n + 1;
        return true;
    }
    [[gnu::always_inline]] bool tagged(char tag, std::string_view& value) {
        std::string_view token;
        if (!next(token) || token.size() < 2 || token[0] != '+' || token[1] != tag) return false;
        value = std::string_view(token.data() + 2, token.size() - 2);
        return true;
    }
};

bool peekWrittenPart(std::string_view block, std::string_view& second, std::string_view& third,
                     int32_t& groups) {
    if (block.empty() || block.back() != '\0') return false;
    const char* bytes = block.data();
    const size_t end = block.size();
    WrittenTokens t{bytes, end};
    size_t& at = t.at;
    std::string_view token, value;
    int32_t number = 0, pins = 0;
    // The block tag and the NUL that ends it, compared in place.
    if (end <= kPartTag.size() || std::memcmp(bytes, kPartTag.data(), kPartTag.size()) != 0 ||
        bytes[kPartTag.size()] != '\0')
        return false;
    at = kPartTag.size() + 1;
    if (!t.tagged('S', value) || !parseInt(value, number)) return false;
    if (!t.tagged('N', value) || !t.tagged('R', second) || !t.tagged('D', third)) return false;
    if (third.size() > kMaxLongText) return false;
    // The copy: the same bytes, then the NUL that ends its token (no search for its end).
    if (!third.empty()) {
        const size_t n = third.size();
        if (end - at <= n || bytes[at + n] != '\0' || std::memcmp(bytes + at, third.data(), n) != 0)
            return false;
        at += n + 1;
    }
    if (!t.next(token) || token.size() != 2 || token[0] != 'A' || token[1] != 'S') return false;
    if (!t.tagged('Q', value) || !parseInt(value, pins) || pins < 0) return false;
    for (int32_t i = 0; i < pins; ++i)
        if (!t.tagged('#', value) || !parseInt(value, number) || !t.tagged('=', value)) return false;
    if (!t.tagged('H', value) || !parseInt(value, groups) || groups < 0) return false;
    // As many tokens after the count as it says, at least: counted only as far as the count.
    const char* from = bytes + at;
    for (int32_t left = groups; left > 0; --left) {
        const void* nul =
            from < bytes + end ? std::memchr(from, '\0', static_cast<size_t>(bytes + end - from)) : nullptr;
        if (!nul) return false;
        from = static_cast<const char*>(nul) + 1;
    }
    return true;
}

}  // namespace

bool peekPart(std::string_view block, std::string_view& second, std::string_view& third, int32_t& groups) {
    std::string_view written2, written3;
    if (peekWrittenPart(block, written2, written3, groups)) {
        second = std::string_view(written2.data(), std::min(written2.size(), static_cast<size_t>(kMaxName)));
        third = written3;
        return true;
    }
    // Views into the block until the end.
    TokenReader r(block, kPartTag, kPartTags);
    std::string_view name, r2, d, value;
    int32_t status = 0;
    if (!r.takeInt('S', status) || !r.take('N', name) || !r.take('R', r2) || !r.take('D', d)) return false;
    d = d.substr(0, kMaxLongText);
    r.skipCopy(d, !d.empty());
    int32_t pins = 0;
    if (!r.takeCount('Q', pins)) return false;
    for (int32_t i = 0; i < pins; ++i) {
        int32_t number = 0;
        if (!r.takeInt('#', number) || !r.take('=', value)) return false;
    }
    if (!r.takeCount('H', groups)) return false;
    second = r2.substr(0, static_cast<size_t>(kMaxName));
    third = d;
    return true;
}

bool peekPart(std::string_view block, std::string& second, std::string& third, int32_t& groups) {
    // Only the two texts asked for are copied, once.
    std::string_view v2, v3;
    if (!peekPart(block, v2, v3, groups)) return false;
    second.assign(v2);
    third.assign(v3);
    return true;
}

}  // namespace oxlkrn
