#include "mixsim/circuit/sim_hier.h"

#include <sys/mman.h>
#include <QByteArray>
#include <QHash>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "shared/spicedata/hierarchy.h"
#include "shared/spicedata/records.h"
#include "shared/spicedata/spice_tag.h"

namespace oxl::mixsim {

namespace {

QString kernelText(const char* s) {
    return s ? compat::fromAnsi(s) : QString();
}

// Makes a hierarchy current again whatever path a step leaves by.
class KeepHierarchy {
public:
    KeepHierarchy() : hier_(DB_CurHier()) {}
    ~KeepHierarchy() {
        if (hier_ != 0) DB_SetCurHier(hier_);
    }

private:
    int32_t hier_;
};

// The sub-circuit a component stands for, by the same rule as the design tree the instances come from
// (the component's own SPICE tag, else its symbol's: kind "X", source "hierarchy"); 0 when none.
int32_t subCircuitOf(int32_t component, int32_t symbol) {
    int32_t sub = 0, from = 0;
    QString name;
    spicedata::FindSubHierarchy(sub, name, from, component, symbol);
    return sub >= 1 ? sub : 0;
}

// The own name of a flat name: the part after the last ":".
QStringView ownName(const QString& flatName) {
    const qsizetype colon = flatName.lastIndexOf(u':');
    return colon < 0 ? QStringView(flatName) : QStringView(flatName).mid(colon + 1);
}

}  // namespace

namespace flatbuild {

// Takes the pages of a large block about to be written whole from the system in one call: written as it
// is, it would stop at each of its pages the first time it is written. A system without the call takes the
// pages as they are written.
inline void pagesFor(const void* at, size_t bytes) {
    constexpr uintptr_t kPage = 4096;
    if (bytes < 64 * kPage) return;
#ifdef MADV_POPULATE_WRITE
    const uintptr_t from = (reinterpret_cast<uintptr_t>(at) + kPage - 1) & ~(kPage - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(at) + bytes) & ~(kPage - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)at;
#endif
}

// Room for `want` elements in c, made at once; when it grows, to twice its room at least, so that many small
// requests (a design of many small sub-circuits) cost no more than growing one element at a time. The pages
// of the elements to come are taken at once.
template <class C>
void roomFor(C& c, size_t want) {
    if (want <= c.capacity()) return;
    c.reserve(std::max(want, 2 * c.capacity()));
    pagesFor(c.data() + c.size(), (want - c.size()) * sizeof(typename C::value_type));
}

// Room for exactly `want` elements in v, made at once, and the pages of those to come.
template <class V>
void roomWritten(V& v, size_t want) {
    if (want <= v.capacity()) return;
    v.reserve(want);
    pagesFor(v.data() + v.size(), (want - v.size()) * sizeof(typename V::value_type));
}

// ---- flat names as numbers ----

// Numbers for texts: the same text always gets the same number, from 1 up; a number gives its text and its
// bytes as the kernel holds them back.
class TextIds {
public:
    TextIds() : texts_(1), bytes_(1) {}
    int32_t of(const QString& text) {
        auto it = ids_.constFind(text);
        if (it != ids_.constEnd()) return it.value();
        const int32_t id = int32_t(texts_.size());
        texts_.push_back(text);
        bytes_.push_back(compat::toAnsi(text));
        ids_.insert(text, id);
        return id;
    }
    const QString& text(int32_t id) const { return texts_[size_t(id)]; }
    std::string_view bytes(int32_t id) const {
        const QByteArray& b = bytes_[size_t(id)];
        return std::string_view(b.constData(), size_t(b.size()));
    }
    size_t size() const { return texts_.size(); }

private:
    QHash<QString, int32_t> ids_;
    std::vector<QString> texts_;
    std::vector<QByteArray> bytes_;
};

// Numbers for names as the kernel holds them: the same bytes always get the same number, from 1 up; a number
// gives its text back, its bytes and whether it holds ":". A name is found by its bytes, so a rebuild
// converts no name it met before. The bytes of all names lie in one block, found through one flat table of
// (hash, number): a look-up touches one slot and one key, and a new name costs no allocation of its own.
class NameIds {
public:
    NameIds() = default;
    int32_t of(const char* s) {
        const std::string_view bytes = s ? std::string_view(s) : std::string_view();
        return of(s, bytes, hashOf(bytes));
    }
    // The same with the name's bytes and hash known.
    int32_t of(const char* s, std::string_view bytes, uint32_t h) {
        if (const int32_t id = find(bytes, h)) return id;
        const int32_t id = push(kernelText(s), bytes);
        insert(h, id);
        return id;
    }
    static uint32_t hashOf(std::string_view bytes) {
        const uint64_t h = std::hash<std::string_view>()(bytes);
        return uint32_t(h ^ (h >> 32));
    }
    // Asks the processor for the slot a look-up of hash h starts at.
    void prefetch(uint32_t h) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[h & mask_]);
    }
    // A text from elsewhere: the number of the name with its bytes. A text no name can be (one without a
    // byte form) has a number of its own.
    int32_t of(const QString& text) {
        bool lossy = false;
        const QByteArray b = compat::toAnsi(text, &lossy);
        const std::string_view bytes(b.constData(), size_t(b.size()));
        if (!lossy) {
            const uint32_t h = hashOf(bytes);
            if (const int32_t id = find(bytes, h)) return id;
            const int32_t id = push(text, bytes);
            insert(h, id);
            return id;
        }
        if (const auto it = others_.constFind(text); it != others_.constEnd()) return it.value();
        const int32_t id = push(text, bytes);
        others_.insert(text, id);
        return id;
    }
    const QString& text(int32_t id) const { return texts_[size_t(id)]; }
    // The bytes the kernel holds (for a text without a byte form: its bytes with "?" for what has none).
    std::string_view bytes(int32_t id) const {
        return std::string_view(keys_.data() + at_[size_t(id)], at_[size_t(id) + 1] - at_[size_t(id)]);
    }
    bool colon(int32_t id) const { return colon_[size_t(id)] != 0; }
    // Room for `more` names beyond those held.
    void reserve(size_t more) {
        const size_t want = texts_.size() + more;
        roomFor(texts_, want);
        roomFor(colon_, want);
        roomFor(at_, want + 1);
        if ((want + 1) * 2 > slots_.size()) rehash(std::max<size_t>(64, std::bit_ceil((want + 1) * 2)));
    }

private:
    struct Slot {
        uint32_t hash = 0;  // where it starts looking, and a first test of the bytes
        int32_t id = 0;     // 0: empty
    };
    int32_t find(std::string_view bytes, uint32_t h) const {
        if (slots_.empty()) return 0;
        for (size_t i = h & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.id == 0) return 0;
            if (s.hash == h && this->bytes(s.id) == bytes) return s.id;
        }
    }
    void insert(uint32_t h, int32_t id) {
        if ((used_ + 1) * 2 > slots_.size()) rehash(std::max<size_t>(64, slots_.size() * 2));
        place({h, id});
        ++used_;
    }
    void place(Slot s) {
        size_t i = s.hash & mask_;
        while (slots_[i].id != 0) i = (i + 1) & mask_;
        slots_[i] = s;
    }
    void rehash(size_t size) {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(size, Slot{});
        mask_ = size - 1;
        for (const Slot& s : old)
            if (s.id != 0) place(s);
    }
    int32_t push(const QString& text, std::string_view bytes) {
        texts_.push_back(text);
        // The code page gives ":" one byte of its own, and no other byte the character.
        colon_.push_back(bytes.find(':') != std::string_view::npos ? 1 : 0);
        keys_.append(bytes);
        at_.push_back(keys_.size());
        return int32_t(texts_.size() - 1);
    }
    std::vector<Slot> slots_;
    size_t mask_ = 0, used_ = 0;
    std::string keys_;              // the bytes of every name, one after the other
    std::vector<size_t> at_{0, 0};  // where each name's bytes start; at_[id + 1] where they end
    QHash<QString, int32_t> others_;
    std::vector<QString> texts_ = std::vector<QString>(1);
    std::vector<uint8_t> colon_ = std::vector<uint8_t>(1, 0);
};

// Kernel names numbered a few steps after they are read: the table slot of each is fetched meanwhile, so
// that the look-ups of a large circuit do not each wait on memory. Names get their numbers in the order
// they were read; `done(index, number)` hears of each. Nothing else may number names of the same table
// before finish.
class LateNames {
public:
    explicit LateNames(NameIds& names) : names_(names) {}
    template <class Done>
    void add(const char* s, size_t index, Done&& done) {
        if (count_ == kAhead) next(done);
        const std::string_view bytes = s ? std::string_view(s) : std::string_view();
        const uint32_t h = NameIds::hashOf(bytes);
        names_.prefetch(h);
        ring_[(first_ + count_) % kAhead] = {s, bytes, h, index};
        ++count_;
    }
    template <class Done>
    void finish(Done&& done) {
        while (count_ != 0) next(done);
    }

private:
    static constexpr size_t kAhead = 8;
    struct Entry {
        const char* s = nullptr;
        std::string_view bytes;
        uint32_t hash = 0;
        size_t index = 0;
    };
    template <class Done>
    void next(Done& done) {
        const Entry e = ring_[first_];
        first_ = (first_ + 1) % kAhead;
        --count_;
        done(e.index, names_.of(e.s, e.bytes, e.hash));
    }
    NameIds& names_;
    std::array<Entry, kAhead> ring_{};
    size_t first_ = 0, count_ = 0;
};

// Numbers for pairs of numbers (both >= 1), by open addressing; the pairs whose first number is 1 (the first
// prefix a scratch makes, the top circuit's, whose pairs are most of a large design's) in a plain list by the
// second number.
class PairIds {
public:
    // 0 when the pair has no number.
    uint32_t find(int32_t a, int32_t b) const {
        if (a == 1) return size_t(b) < first_.size() ? first_[size_t(b)] : 0;
        if (slots_.empty()) return 0;
        const uint64_t k = pairKey(a, b);
        for (size_t i = home(k);; i = (i + 1) & mask_) {
            if (slots_[i].first == k) return slots_[i].second;
            if (slots_[i].first == 0) return 0;
        }
    }
    void insert(int32_t a, int32_t b, uint32_t value) {
        if (a == 1) {
            if (size_t(b) >= first_.size())
                first_.resize(std::max<size_t>(size_t(b) + 1, first_.size() * 2), 0);
            first_[size_t(b)] = value;
            return;
        }
        if ((used_ + 1) * 2 > slots_.size()) rehash(std::max<size_t>(64, slots_.size() * 2));
        const uint64_t k = pairKey(a, b);
        size_t i = home(k);
        while (slots_[i].first != 0 && slots_[i].first != k) i = (i + 1) & mask_;
        if (slots_[i].first == 0) ++used_;
        slots_[i] = {k, value};
    }

    // Room for `more` pairs of first number `a` beyond those held, made at once.
    void reserve(int32_t a, size_t more) {
        if (a == 1) return;
        const size_t want = (used_ + more + 1) * 2;
        if (want > slots_.size()) rehash(std::max<size_t>(64, std::bit_ceil(want)));
    }

private:
    static uint64_t pairKey(int32_t a, int32_t b) { return (uint64_t(uint32_t(a)) << 32) | uint32_t(b); }
    // The top bits of the product (Fibonacci hashing), so that both halves of the pair count.
    size_t home(uint64_t k) const { return size_t((k * 0x9E3779B97F4A7C15ull) >> shift_); }
    void rehash(size_t size) {
        std::vector<std::pair<uint64_t, uint32_t>> old = std::move(slots_);
        slots_.assign(size, {0, 0});
        mask_ = size - 1;
        shift_ = 64;
        for (size_t n = size; n > 1; n >>= 1) --shift_;
        for (const auto& s : old) {
            if (s.first == 0) continue;
            size_t i = home(s.first);
            while (slots_[i].first != 0) i = (i + 1) & mask_;
            slots_[i] = s;
        }
    }
    std::vector<std::pair<uint64_t, uint32_t>> slots_;
    size_t mask_ = 0, used_ = 0;
    int shift_ = 64;
    std::vector<uint32_t> first_;
};

// Flat texts, each made once: the QString every list entry naming it shares, and the kernel's bytes (followed
// by a 0). Number 0 is the empty text. A number keeps its text for good.
class FlatTexts {
public:
    FlatTexts() { add(QString()); }
    uint32_t add(const QString& text) {
        const QByteArray b = compat::toAnsi(text);
        return add(text, std::string_view(b.constData(), size_t(b.size())), {});
    }
    // A text whose bytes the caller knows: `head` then `tail`.
    uint32_t add(const QString& text, std::string_view head, std::string_view tail) {
        texts_.push_back(text);
        at_.push_back(bytes_.size());
        bytes_.append(head);
        bytes_.append(tail);
        bytes_.push_back('\0');
        return uint32_t(texts_.size() - 1);
    }
    void reserve(size_t more, size_t moreBytes) {
        roomFor(texts_, texts_.size() + more);
        roomFor(at_, at_.size() + more);
        roomFor(bytes_, bytes_.size() + moreBytes);
    }
    const QString& text(uint32_t id) const { return texts_[id]; }
    // Valid until the next add.
    const char* bytes(uint32_t id) const { return bytes_.data() + at_[id]; }
    size_t size() const { return texts_.size(); }

private:
    std::vector<QString> texts_;
    std::string bytes_;
    std::vector<size_t> at_;
};

// One circuit's components in map order (ascending ids) with their sub-circuits (the component's own tag,
// else its symbol's), as one build read them.
struct CircuitComp {
    int32_t id = 0, symbol = 0, sub = 0;
    int32_t own = 0;     // the number of its name
    bool colon = false;  // the name holds ":"
};
struct CircuitComps {
    uint32_t build = 0;  // the build that read them
    std::vector<CircuitComp> list;
    std::vector<int32_t> owns;  // the numbers of their names
};

// A node entry while the flat circuit is made: NetNode with its texts as numbers in FlatTexts.
struct Row {
    int32_t flatNet = 1, hierarchy = 0, net = 0, node = 0, pin = 0, portLink = 0, outerHierarchy = 0,
            outerNet = 0;
    int32_t netKey = 0;  // equal keys: equal net names
    int32_t targetKey =
        0;              // a port: the key of the net it names (0: none); a pin: its flat component (0: none)
    uint32_t name = 0;  // the flat net name
    uint32_t target = 0;  // TargetName
};

}  // namespace flatbuild

using flatbuild::CircuitComp;
using flatbuild::CircuitComps;
using flatbuild::Row;

// What one build keeps for the next: every flat text made so far, found by the numbers of its instance prefix
// and own name, or for a whole instance at once; and the working lists, whose storage the next build reuses.
// Texts are found by what they say, so a changed design only adds texts; the owner starts a new scratch when
// old ones pile up.
struct FlatScratch {
    flatbuild::TextIds prefixes;             // instance prefixes
    flatbuild::NameIds compNames, netNames;  // own names of components and nets
    flatbuild::FlatTexts texts;
    flatbuild::PairIds compPairs, netPairs;  // (prefix, own name) -> text
    struct Instance {
        std::vector<int32_t> owns;  // the own names the texts were made for
        std::vector<uint32_t> texts;
    };
    // By (prefix << 32 | circuit): the texts of an instance's components in map order, of its nets and of
    // the components on its nets in scan order.
    std::unordered_map<uint64_t, Instance> compTexts, netTexts, pinTexts;
    // The ground mark of each text (see mergeGroundRows) for the ground name `markedGround`; -1: not yet
    // known.
    QString markedGround;
    std::vector<int32_t> groundMarks;

    // One build. Circuits are read again by each build (numbered from 1), into the room the last one used.
    uint32_t build = 0;
    std::unordered_map<int32_t, flatbuild::CircuitComps> circuits;
    std::unordered_set<int32_t> netsRead;    // the circuits whose nets a build of this scratch read
    std::vector<uint32_t> flatCompTexts{0};  // the text of each flat component (position from 1)
    bool compWhole = true;                   // component keys compare whole texts (an own name holds ":")
    std::vector<int32_t> lastComp;           // by text: its last flat component position, 0: none
    // Net keys are the texts' numbers while no own name holds ":", else numbers of whole texts.
    bool netWhole = true;
    QHash<QString, int32_t> wholeKeys;
    std::vector<int32_t> keyOfText;
    int32_t keyCount = 0;            // keys run from 1 to keyCount
    std::vector<uint32_t> netStamp;  // by text: `stamp` when a net of this build has that name
    uint32_t stamp = 0;
    std::vector<Row> rows{1}, merged{1};
    std::vector<uint32_t> portRows;  // the port entries of rows, as collected
    std::vector<uint32_t> first;

    uint32_t pairText(flatbuild::PairIds& pairs, const flatbuild::NameIds& names, int32_t prefix,
                      int32_t own) {
        if (const uint32_t t = pairs.find(prefix, own)) return t;
        // The bytes of a text are those of its parts, one after the other (one byte a character).
        const uint32_t t =
            texts.add(prefixes.text(prefix) + names.text(own), prefixes.bytes(prefix), names.bytes(own));
        pairs.insert(prefix, own, t);
        return t;
    }
    // The texts of prefix + each of `owns`, as the last build with the same names made them.
    const std::vector<uint32_t>& instanceTexts(std::unordered_map<uint64_t, Instance>& known,
                                               flatbuild::PairIds& pairs, const flatbuild::NameIds& names,
                                               int32_t prefix, int32_t hierarchy,
                                               const std::vector<int32_t>& owns) {
        Instance& in = known[(uint64_t(uint32_t(prefix)) << 32) | uint32_t(hierarchy)];
        if (in.owns != owns || in.texts.size() != owns.size()) {
            // An instance met for the first time brings its texts with it: their room is made at once.
            if (in.owns.empty()) {
                pairs.reserve(prefix, owns.size());
                size_t bytes = 0;
                for (const int32_t own : owns)
                    bytes += prefixes.bytes(prefix).size() + names.bytes(own).size() + 1;
                texts.reserve(owns.size(), bytes);
            }
            in.owns = owns;
            in.texts.resize(owns.size());
            for (size_t i = 0; i < owns.size(); ++i) in.texts[i] = pairText(pairs, names, prefix, owns[i]);
        }
        return in.texts;
    }
    // The key of a whole text; when no text had it yet, a new key if `add`, else 0.
    int32_t wholeKey(const QString& text, bool add) {
        auto it = wholeKeys.constFind(text);
        if (it != wholeKeys.constEnd()) return it.value();
        if (!add) return 0;
        wholeKeys.insert(text, ++keyCount);
        return keyCount;
    }
    void startWholeKeys() {
        netWhole = true;
        wholeKeys.clear();
        keyCount = 0;
    }
};

FlatScratchHolder::FlatScratchHolder() = default;
FlatScratchHolder::~FlatScratchHolder() = default;
FlatScratchHolder::FlatScratchHolder(const FlatScratchHolder&) {}
FlatScratchHolder& FlatScratchHolder::operator=(const FlatScratchHolder& other) {
    if (this != &other) scratch_.reset();
    return *this;
}
FlatScratchHolder::FlatScratchHolder(FlatScratchHolder&& other) noexcept
    : scratch_(std::move(other.scratch_)) {}
FlatScratchHolder& FlatScratchHolder::operator=(FlatScratchHolder&& other) noexcept {
    scratch_ = std::move(other.scratch_);
    return *this;
}
FlatScratch& FlatScratchHolder::get() {
    if (!scratch_) scratch_ = std::make_unique<FlatScratch>();
    return *scratch_;
}
void FlatScratchHolder::reset() {
    scratch_.reset();
}

namespace {

using flatbuild::TextIds;

// Sets `to` to `from` unless it already shares its text: a rebuild touches no reference count of a text that
// stayed.
void keepText(QString& to, const QString& from) {
    if (to.isSharedWith(from) && to.constData() == from.constData() && to.size() == from.size()) return;
    to = from;
}

// The engine's net table entry of a merged node, written only when it changes.
void keepNetInfo(mm::FlatNetInfo& r, int32_t flatNet, int32_t hierarchy, int32_t net, int32_t outerHierarchy,
                 int32_t outerNet) {
    if (r.flatNet != flatNet || r.hierarchy != hierarchy || r.net != net ||
        r.outerHierarchy != outerHierarchy || r.outerNet != outerNet)
        r = {flatNet, hierarchy, net, outerHierarchy, outerNet};
}

// The node list of `rows`, filled over the list's previous entries; with `info`, the engine's net table of
// the same rows in the same pass.
void nodesOf(const FlatScratch& b, const std::vector<Row>& rows, std::vector<NetNode>& nodes,
             std::vector<mm::FlatNetInfo>* info = nullptr) {
    flatbuild::roomWritten(nodes, rows.size());
    nodes.resize(rows.size());
    nodes[0] = NetNode{};
    if (info) {
        flatbuild::roomWritten(*info, rows.size());
        info->resize(rows.size());
        (*info)[0] = mm::FlatNetInfo{};
    }
    for (size_t i = 1; i < rows.size(); ++i) {
        const Row& r = rows[i];
        if (info) keepNetInfo((*info)[i], r.flatNet, r.hierarchy, r.net, r.outerHierarchy, r.outerNet);
        NetNode& n = nodes[i];
        // Written only when changed: an entry that stays is only read.
        if (n.FlatNet != r.flatNet || n.Hierarchy != r.hierarchy || n.Net != r.net || n.Node != r.node ||
            n.Pin != r.pin || n.PortLink != r.portLink || n.OuterHierarchy != r.outerHierarchy ||
            n.OuterNet != r.outerNet) {
            n.FlatNet = r.flatNet;
            n.Hierarchy = r.hierarchy;
            n.Net = r.net;
            n.Node = r.node;
            n.Pin = r.pin;
            n.PortLink = r.portLink;
            n.OuterHierarchy = r.outerHierarchy;
            n.OuterNet = r.outerNet;
        }
        keepText(n.NetName, b.texts.text(r.name));
        keepText(n.TargetName, b.texts.text(r.target));
    }
}

// Rows of a list the caller made, keyed by whole texts; ports find their nets by name, pins their
// components by flat name when `comps` is given.
void rowsOf(const std::vector<NetNode>& nodes, const std::vector<FlatComponent>* comps, FlatScratch& b,
            std::vector<Row>& rows) {
    rows.assign(1, Row{});
    for (size_t i = 1; i < nodes.size(); ++i) {
        const NetNode& n = nodes[i];
        Row r;
        r.flatNet = n.FlatNet, r.hierarchy = n.Hierarchy, r.net = n.Net, r.node = n.Node, r.pin = n.Pin;
        r.portLink = n.PortLink, r.outerHierarchy = n.OuterHierarchy, r.outerNet = n.OuterNet;
        r.name = b.texts.add(n.NetName);
        r.target = b.texts.add(n.TargetName);
        r.netKey = b.wholeKey(n.NetName, true);
        rows.push_back(r);
    }
    QHash<QString, int32_t> compAt;
    if (comps)
        for (size_t i = 1; i < comps->size(); ++i) compAt.insert((*comps)[i].FlatName, int32_t(i));
    for (size_t i = 1; i < rows.size(); ++i) {
        Row& r = rows[i];
        if (r.portLink < 0)
            r.targetKey = b.wholeKey(nodes[i].TargetName, false);
        else if (comps)
            r.targetKey = compAt.value(nodes[i].TargetName, 0);
    }
}

// Reads circuit h (made current) once a build, however often it is placed; nullptr when it cannot be made
// current.
const flatbuild::CircuitComps* readCircuitComps(int32_t h, FlatScratch& b) {
    flatbuild::CircuitComps& comps = b.circuits[h];
    if (comps.build == b.build) return &comps;
    if (DB_SetCurHier(h) == 0) return nullptr;
    // The tree walk clears the reach mark of each circuit it enters.
    if (const int32_t o = OM_Object(DB_HierarchyMap(), h)) O_Mask(o, 0, 512);
    // A circuit read for the first time brings its names with it: their room is made at once.
    const bool first = comps.build == 0;
    comps.list.clear();
    comps.owns.clear();
    const int32_t map = DB_SchCompMap();
    if (const int32_t count = OM_GetCount(map); count > 0) {
        comps.list.reserve(size_t(count));
        comps.owns.reserve(size_t(count));
        if (first) b.compNames.reserve(size_t(count));
    }
    // Names are read in place (they stay while the circuit is only read) and numbered a few steps later.
    flatbuild::LateNames late(b.compNames);
    const auto named = [&](size_t i, int32_t own) {
        comps.list[i].own = own;
        comps.list[i].colon = b.compNames.colon(own);
        comps.owns[i] = own;
    };
    int32_t pos = OM_GetFirst(map);
    while (const int32_t c = OM_SearchMask(map, pos, 0, 0)) {
        KComponentRecord rec;
        if (C_ReadComponent(c, rec) == 0) continue;
        int32_t sub = 0, from = 0;
        QString subName;
        spicedata::FindSubHierarchy(sub, subName, from, c, rec.symbolId);
        comps.list.push_back({c, rec.symbolId, sub >= 1 ? sub : 0, 0, false});
        comps.owns.push_back(0);
        late.add(rec.name, comps.list.size() - 1, named);
    }
    late.finish(named);
    comps.build = b.build;
    return &comps;
}

// The components of circuit h as this build read them; nullptr when it did not.
const flatbuild::CircuitComps* readThisBuild(int32_t h, const FlatScratch& b) {
    const auto it = b.circuits.find(h);
    return it != b.circuits.end() && it->second.build == b.build ? &it->second : nullptr;
}

void collectFlatComponents(int32_t& status, int32_t topCircuit, std::vector<HierInstance>& inst,
                           std::vector<FlatComponent>& comps, FlatScratch& b) {
    status = 1;
    // A new build reads every circuit again.
    if (++b.build == 0) {
        b.circuits.clear();
        b.build = 1;
    }
    inst.assign(1, HierInstance{});
    b.flatCompTexts.assign(1, 0);
    b.lastComp.clear();
    b.compWhole = true;
    const auto noComps = [&] {
        comps.assign(1, FlatComponent{});
        b.flatCompTexts.assign(1, 0);
    };
    if (topCircuit < 1 || OM_Object(DB_HierarchyMap(), topCircuit) == 0) {
        noComps();
        return;
    }
    // The list is filled over its previous entries: a rebuild keeps the texts that stay.
    if (comps.empty())
        comps.emplace_back();
    else
        comps[0] = FlatComponent{};
    size_t count = 1;
    const int32_t before = DB_CurHier();
    // The depth-first tree of the design (the rows of the hierarchy tree text), expanded from each circuit's
    // components as read once: a circuit placed many times costs its kernel reads once.
    struct Level {
        int32_t hierarchy;
        const CircuitComps* comps;
        size_t next;
        int32_t prefix;                      // the number of the level's instance prefix ("X1:X3:")
        const std::vector<uint32_t>* texts;  // the flat texts of its components
    };
    std::vector<Level> path;
    if (const CircuitComps* top = readCircuitComps(topCircuit, b)) {
        // Room for the top circuit's rows at least.
        flatbuild::roomWritten(comps, top->list.size() + 1);
        b.flatCompTexts.reserve(top->list.size() + 1);
        const int32_t prefix = b.prefixes.of(QString());
        path.push_back(
            {topCircuit, top, 0, prefix,
             &b.instanceTexts(b.compTexts, b.compPairs, b.compNames, prefix, topCircuit, top->owns)});
    }
    // The instance whose rows come next: it is listed only when a row of its sub-circuit follows, so an
    // instance of an empty sub-circuit leaves no record behind.
    bool newInstance = true;
    int32_t pendingLevel = 1, pendingHier = topCircuit;
    int32_t last = 0;
    bool colon = false;  // an own name holds ":"
    while (!path.empty()) {
        Level& at = path.back();
        if (at.next >= at.comps->list.size()) {
            path.pop_back();
            continue;
        }
        const size_t index = at.next++;
        const CircuitComp& cc = at.comps->list[index];
        const int32_t level = int32_t(path.size()), hierarchy = at.hierarchy;
        const CircuitComps* subComps = nullptr;
        if (cc.sub != 0) {
            const bool recursive =
                std::any_of(path.begin(), path.end(), [&](const Level& l) { return l.hierarchy == cc.sub; });
            if (recursive) {
                // A circuit inside itself: nothing is listed.
                inst.assign(1, HierInstance{});
                noComps();
                if (before != 0) DB_SetCurHier(before);
                return;
            }
            subComps = readCircuitComps(cc.sub, b);
            if (!subComps) continue;
        }
        last = hierarchy;
        if (newInstance) {
            if (level == pendingLevel && hierarchy == pendingHier)
                inst.push_back({level, hierarchy, b.prefixes.text(at.prefix)});
            newInstance = false;
        }
        if (subComps) {
            const int32_t prefix =
                b.prefixes.of(b.prefixes.text(at.prefix) + b.compNames.text(cc.own) + u':');
            const std::vector<uint32_t>* texts =
                &b.instanceTexts(b.compTexts, b.compPairs, b.compNames, prefix, cc.sub, subComps->owns);
            newInstance = true;
            pendingLevel = level + 1;
            pendingHier = cc.sub;
            path.push_back({cc.sub, subComps, 0, prefix, texts});
            continue;
        }
        colon = colon || cc.colon;
        const uint32_t text = (*at.texts)[index];
        if (count == comps.size()) comps.emplace_back();
        FlatComponent& flat = comps[count++];
        if (flat.FlatComp != 0 || flat.Hierarchy != hierarchy || flat.Component != cc.id ||
            flat.Symbol != cc.symbol) {
            flat.FlatComp = 0;
            flat.Hierarchy = hierarchy;
            flat.Component = cc.id;
            flat.Symbol = cc.symbol;
        }
        keepText(flat.FlatName, b.texts.text(text));
        b.flatCompTexts.push_back(text);
    }
    comps.resize(count);
    // While no own name holds ":", equal texts are equal (prefix, own name) pairs: the text numbers are keys.
    b.compWhole = colon;
    if (!colon) {
        b.lastComp.assign(b.texts.size(), 0);
        for (size_t i = 1; i < count; ++i) b.lastComp[b.flatCompTexts[i]] = int32_t(i);
    }
    // The circuit of the last row is current, as a read of every row leaves it.
    const int32_t current = last != 0 ? last : before;
    if (current != 0) DB_SetCurHier(current);
    status = 0;
}

// What one circuit's nets hold, read once however often the circuit is placed: its nets in walk order,
// each node's component (by position in `comps`) and pin, or the sub-circuit port a node stands for.
struct CircuitScan {
    struct Comp {
        int32_t own = 0;     // the number of its name
        bool colon = false;  // the name holds ":"
        int32_t sub = 0;
        int32_t symbol = 0;  // where the port numbers are when the component has none of its own
        // Numbers of the sub-circuit's I/O node names, index from 1 (the build's list for that circuit).
        const std::vector<int32_t>* ioOwn = nullptr;
    };
    struct Node {
        uint32_t net = 0;  // position in `nets`
        int32_t node = 0;
        uint32_t comp = 0;  // position in `comps`
        int32_t pin = 0;    // the component's entry; 0 for a port
        uint32_t port = 0;  // index into the sub-circuit's I/O names for a port
    };
    std::vector<int32_t> nets;     // ids
    std::vector<int32_t> netOwns;  // the numbers of the nets' names
    std::vector<Comp> comps;
    std::vector<int32_t> compOwns;  // the numbers of the components' names
    std::vector<Node> nodes;
};

// Reads the current circuit (`hierarchy`); false when a sub-circuit instance cannot be resolved. `colon`
// is set when a net or I/O node name holds ":".
bool scanCircuit(int32_t hierarchy, CircuitScan& scan, FlatScratch& b, bool& colon,
                 std::unordered_map<int32_t, std::vector<int32_t>>& ioOf) {
    // The components as this build's tree walk read them, when it did.
    const CircuitComps* known = readThisBuild(hierarchy, b);
    // By component id: its position in known->list and in scan.comps (each + 1, 0: none), in plain tables
    // while the ids are few enough for them (a circuit's ids run from 1 with few gaps); ids beyond them in
    // a map.
    size_t top = known && !known->list.empty() ? size_t(known->list.back().id) + 1 : 0;
    if (top != 0 && top > 4 * known->list.size() + 1024) top = 0;
    std::vector<uint32_t> knownAt(top, 0), compSlot(top, 0);
    for (size_t i = 0; top != 0 && i < known->list.size(); ++i)
        if (known->list[i].id > 0) knownAt[size_t(known->list[i].id)] = uint32_t(i + 1);
    std::unordered_map<int32_t, uint32_t> compAt;
    const int32_t netMap = DB_NetMap();
    if (const int32_t count = OM_GetCount(netMap); count > 0) {
        scan.nets.reserve(size_t(count));
        scan.netOwns.reserve(size_t(count));
        // A circuit whose nets are read for the first time brings their names with it.
        if (b.netsRead.insert(hierarchy).second) b.netNames.reserve(size_t(count));
    }
    if (known) {
        scan.comps.reserve(known->list.size());
        scan.compOwns.reserve(known->list.size());
    }
    // Net names are read in place (they stay while the circuit is only read) and numbered a few steps later.
    flatbuild::LateNames late(b.netNames);
    const auto named = [&](size_t i, int32_t own) {
        scan.netOwns[i] = own;
        colon = colon || b.netNames.colon(own);
    };
    const bool read = [&]() -> bool {
        int32_t pos = OM_GetFirst(netMap);
        while (const int32_t net = OM_SearchMask(netMap, pos, 0, 0)) {
            if (net < 1) continue;
            // Records are read as they are: no object handle is made for a name.
            KNetRecord netRec;
            if (N_ReadNet(net, netRec) == 0) continue;
            scan.netOwns.push_back(0);
            late.add(netRec.name, scan.netOwns.size() - 1, named);
            scan.nets.push_back(net);
            const int32_t nodeMap = N_NodeMap(net);
            int32_t npos = OM_GetFirst(nodeMap);
            while (const int32_t node = OM_SearchMask(nodeMap, npos, 0, 0)) {
                // Only the pin is read: no position is placed.
                KNodeRecord rec;
                if (N_ReadNodePins(net, node, rec) == 0 || rec.schComp == 0 || rec.schEntry == 0) continue;
                const bool inTable = rec.schComp > 0 && size_t(rec.schComp) < top;
                uint32_t& slot = inTable ? compSlot[size_t(rec.schComp)] : compAt[rec.schComp];
                if (slot == 0) {
                    CircuitScan::Comp ci;
                    const CircuitComp* read = nullptr;
                    if (inTable) {
                        if (const uint32_t at = knownAt[size_t(rec.schComp)]) read = &known->list[at - 1];
                    } else if (known) {
                        const auto at =
                            std::lower_bound(known->list.begin(), known->list.end(), rec.schComp,
                                             [](const CircuitComp& c, int32_t id) { return c.id < id; });
                        if (at != known->list.end() && at->id == rec.schComp) read = &*at;
                    }
                    if (read) {
                        ci.own = read->own;
                        ci.colon = read->colon;
                        ci.sub = read->sub;
                        ci.symbol = read->symbol;
                    } else {
                        KComponentRecord compRec;
                        if (C_ReadComponent(rec.schComp, compRec) == 0) return false;
                        ci.own = b.compNames.of(compRec.name);
                        ci.colon = b.compNames.colon(ci.own);
                        ci.sub = subCircuitOf(rec.schComp, compRec.symbolId);
                        ci.symbol = compRec.symbolId;
                    }
                    if (ci.sub != 0) {
                        // A sub-circuit's I/O node list is read once however many instances use it.
                        auto io = ioOf.find(ci.sub);
                        if (io == ioOf.end()) {
                            // The net names read so far are numbered before the I/O node names.
                            late.finish(named);
                            if (DB_SetCurHier(ci.sub) == 0) return false;
                            int32_t s = 1;
                            std::vector<spicedata::SubcircuitNode> list;
                            spicedata::ReadSubcircuitNodes(s, list);
                            DB_SetCurHier(hierarchy);
                            if (s != 0) return false;
                            std::vector<int32_t> owns(1, 0);
                            for (const auto& n : list) {
                                const QString name = n.NodeName.left(15).trimmed();
                                owns.push_back(b.netNames.of(name));
                                colon = colon || name.contains(u':');
                            }
                            io = ioOf.emplace(ci.sub, std::move(owns)).first;
                        }
                        ci.ioOwn = &io->second;
                    }
                    scan.compOwns.push_back(ci.own);
                    scan.comps.push_back(ci);
                    slot = uint32_t(scan.comps.size());
                }
                const CircuitScan::Comp& ci = scan.comps[slot - 1];
                CircuitScan::Node n;
                n.net = uint32_t(scan.nets.size() - 1);
                n.node = node;
                n.comp = slot - 1;
                if (ci.sub != 0) {
                    // The pin's port number: the component's own text for the pin, else its symbol's (an
                    // instance whose symbol carries the sub-circuit tag carries the numbers there too).
                    int32_t itemId = 0;
                    const int32_t texts = C_CompTextArray(rec.schComp);
                    if (const int32_t item = texts ? IA_SearchMaskLink(texts, 1, 32, rec.schEntry) : 0)
                        itemId = C_CompText(rec.schComp, item);
                    else if (const int32_t items = ci.symbol ? S_SymbolItemArray(ci.symbol) : 0)
                        if (const int32_t item = IA_SearchMaskLink(items, 1, 32, rec.schEntry))
                            itemId = OA_Object(items, item);
                    if (itemId == 0) return false;
                    KItemRecord ir;
                    if (I_ReadItem(itemId, ir) != 6 || !ir.text) return false;
                    bool ok = false;
                    const double v = kernelText(ir.text).trimmed().toDouble(&ok);
                    if (!ok || !std::isfinite(v)) return false;
                    const long long k = std::llround(v);
                    if (k < 1 || k >= static_cast<long long>(ci.ioOwn->size())) return false;
                    n.port = uint32_t(k);
                } else {
                    n.pin = rec.schEntry;
                }
                scan.nodes.push_back(n);
            }
        }
        return true;
    }();
    late.finish(named);
    return read;
}

// The node entries of every instance in b.rows. With `comps` (the flat components of the same build) each
// pin finds its flat component; `groundName` joins the names the keys must tell apart.
void collectNetRows(int32_t& status, int32_t shownCircuit, const std::vector<HierInstance>& inst,
                    const std::vector<FlatComponent>* comps, const QString& groundName, FlatScratch& b) {
    status = 1;
    b.rows.resize(1);
    b.rows[0] = Row{};
    b.portRows.clear();
    if (++b.stamp == 0) {
        std::fill(b.netStamp.begin(), b.netStamp.end(), 0u);
        b.stamp = 1;
    }
    bool colon = groundName.contains(u':');
    // Each circuit is read once; its instances only differ by their prefix.
    std::unordered_map<int32_t, CircuitScan> scans;
    std::unordered_map<int32_t, std::vector<int32_t>> ioOf;  // I/O node names of each sub-circuit read
    // Flat components by whole flat name, for pins whose own name holds ":" (made on first need).
    QHash<QString, int32_t> compByText;
    bool compByTextMade = false;
    auto walk = [&]() -> bool {
        std::vector<int32_t> compPos, innerPrefix;
        // The scan of a circuit, read on first need (nullptr when it cannot be read). Map elements keep
        // their place when the map grows.
        const auto scanOf = [&](int32_t hierarchy) -> const CircuitScan* {
            auto known = scans.find(hierarchy);
            if (known == scans.end()) {
                known = scans.emplace(hierarchy, CircuitScan{}).first;
                if (!scanCircuit(hierarchy, known->second, b, colon, ioOf)) return nullptr;
            }
            return &known->second;
        };
        // Every circuit read first, so that the entries of all instances get their room at once.
        size_t total = 1;
        for (size_t h = 1; h < inst.size(); ++h) {
            const HierInstance& hi = inst[h];
            if (DB_SetCurHier(hi.Hierarchy) == 0) continue;
            const CircuitScan* scan = scanOf(hi.Hierarchy);
            if (!scan) return false;
            total += scan->nodes.size();
        }
        flatbuild::roomWritten(b.rows, total);
        for (size_t h = 1; h < inst.size(); ++h) {
            const HierInstance& hi = inst[h];
            if (DB_SetCurHier(hi.Hierarchy) == 0) continue;
            const CircuitScan* scanned = scanOf(hi.Hierarchy);
            if (!scanned) return false;
            const CircuitScan& scan = *scanned;
            const int32_t prefixId = b.prefixes.of(hi.Prefix);
            const std::vector<uint32_t>& netTexts =
                b.instanceTexts(b.netTexts, b.netPairs, b.netNames, prefixId, hi.Hierarchy, scan.netOwns);
            const std::vector<uint32_t>& pinTexts =
                b.instanceTexts(b.pinTexts, b.compPairs, b.compNames, prefixId, hi.Hierarchy, scan.compOwns);
            if (b.netStamp.size() < b.texts.size()) b.netStamp.resize(b.texts.size(), 0);
            compPos.assign(scan.comps.size(), -1);
            innerPrefix.assign(scan.comps.size(), 0);
            for (const CircuitScan::Node& sn : scan.nodes) {
                const CircuitScan::Comp& ci = scan.comps[sn.comp];
                Row& r = b.rows.emplace_back();
                r.hierarchy = hi.Hierarchy;
                r.net = scan.nets[sn.net];
                r.node = sn.node;
                r.name = netTexts[sn.net];
                // The key while no name holds ":" (made again below otherwise).
                r.netKey = int32_t(r.name);
                b.netStamp[r.name] = b.stamp;
                if (ci.sub != 0) {
                    // The sub-circuit net behind the port: "X1:" + the I/O node's name.
                    b.portRows.push_back(uint32_t(b.rows.size() - 1));
                    r.pin = 0;
                    r.portLink = -1;
                    int32_t& inner = innerPrefix[sn.comp];
                    if (inner == 0) inner = b.prefixes.of(hi.Prefix + b.compNames.text(ci.own) + u':');
                    r.target = b.pairText(b.netPairs, b.netNames, inner, (*ci.ioOwn)[sn.port]);
                    continue;
                }
                r.pin = sn.pin;
                r.portLink = 0;
                r.target = pinTexts[sn.comp];
                int32_t& pos = compPos[sn.comp];
                if (pos < 0) {
                    // The flat component with the pin's flat name.
                    pos = 0;
                    if (comps && !b.compWhole && !ci.colon) {
                        pos = r.target < b.lastComp.size() ? b.lastComp[r.target] : 0;
                    } else if (comps) {
                        if (!compByTextMade) {
                            for (size_t i = 1; i < comps->size(); ++i)
                                compByText.insert((*comps)[i].FlatName, int32_t(i));
                            compByTextMade = true;
                        }
                        pos = compByText.value(b.texts.text(r.target), 0);
                    }
                }
                r.targetKey = pos;
            }
        }
        return true;
    };
    const bool whole = walk();
    if (shownCircuit != 0) DB_SetCurHier(shownCircuit);
    if (!whole) return;
    if (!colon) {
        // Equal texts are equal (prefix, own name) pairs: the text numbers are the keys; a port's target
        // has a key only when a net of this build has that name.
        b.netWhole = false;
        b.keyCount = int32_t(b.texts.size());
        for (const uint32_t i : b.portRows) {
            Row& r = b.rows[i];
            r.targetKey =
                r.target < b.netStamp.size() && b.netStamp[r.target] == b.stamp ? int32_t(r.target) : 0;
        }
    } else {
        // Every name first, then the ports' targets (a target that names no net has no key).
        b.startWholeKeys();
        b.keyOfText.assign(b.texts.size(), 0);
        for (size_t i = 1; i < b.rows.size(); ++i) {
            Row& r = b.rows[i];
            int32_t& key = b.keyOfText[r.name];
            if (key == 0) key = b.wholeKey(b.texts.text(r.name), true);
            r.netKey = key;
        }
        for (size_t i = 1; i < b.rows.size(); ++i) {
            Row& r = b.rows[i];
            if (r.portLink < 0) r.targetKey = b.wholeKey(b.texts.text(r.target), false);
        }
    }
    status = 0;
}

// Each port entry gives way to the nodes of the sub-circuit net behind it, renamed to the port's net. Each
// pass resolves one level of nesting; more passes than entries means a port leads back to itself. b.merged
// ends as the result and, when `keepRows`, b.rows as the list the last pass started from.
void mergePortRows(int32_t& status, FlatScratch& b, bool keepRows) {
    status = 0;
    std::vector<Row>& nodes = b.rows;
    std::vector<Row>& merged = b.merged;
    std::vector<uint32_t>& first = b.first;
    // After a pass: its result holds no port and no consumed entry (seen while it was made).
    bool clean = false;
    for (size_t pass = 0; pass <= nodes.size() + 1; ++pass) {
        // A list without ports and without consumed entries would pass unchanged: it is the result.
        if (pass > 0 ? clean : std::none_of(nodes.begin() + 1, nodes.end(), [](const Row& r) {
                return r.portLink != 0 || r.flatNet == 0;
            })) {
            merged.swap(nodes);
            if (keepRows) nodes = merged;
            return;
        }
        merged.resize(1);
        merged[0] = Row{};
        merged.reserve(nodes.size());
        first.assign(size_t(b.keyCount) + 1, 0);
        for (size_t j = nodes.size(); j-- > 1;) first[size_t(nodes[j].netKey)] = uint32_t(j);
        bool anyPort = false;
        clean = true;
        for (size_t e = 1; e < nodes.size(); ++e) {
            if (nodes[e].portLink >= 0) continue;
            const int32_t t = nodes[e].targetKey;
            const uint32_t at = t > 0 ? first[size_t(t)] : 0;
            if (at == 0) {
                status = 1;
                merged.assign(1, Row{});
                return;
            }
            nodes[e].portLink = int32_t(at);
        }
        for (size_t e = 1; e < nodes.size(); ++e) {
            if (nodes[e].flatNet == 0) continue;
            if (nodes[e].portLink == 0) {
                merged.push_back(nodes[e]);
                continue;
            }
            anyPort = true;
            size_t k = size_t(nodes[e].portLink);
            const int32_t inner = nodes[k].netKey;
            while (k < nodes.size() && nodes[k].netKey == inner) {
                Row& copy = merged.emplace_back(nodes[k]);
                copy.name = nodes[e].name;
                copy.netKey = nodes[e].netKey;
                copy.outerHierarchy = nodes[e].hierarchy;
                copy.outerNet = nodes[e].net;
                // A port among the copies is resolved by the next pass.
                if (copy.portLink != 0) copy.portLink = -1;
                clean = clean && copy.portLink == 0 && copy.flatNet != 0;
                nodes[k].flatNet = 0;
                ++k;
            }
        }
        if (!anyPort) return;
        // The next pass starts from this one's result (and empties `merged` first).
        nodes.swap(merged);
    }
    status = 1;
    merged.assign(1, Row{});
}

// The nets whose own name is the ground name become one net of that name, first. b.rows keeps the
// port-merged list with each entry's ground mark (the 1-based position of the ground name, 0: none).
void mergeGroundRows(int32_t& status, const QString& groundName, FlatScratch& b) {
    status = 0;
    const QString ground = groundName.trimmed();
    if (ground.isEmpty()) return;
    // Only nets whose own name is the ground name: "X1:SPL0" is ground, "SPL01" is a net of its own.
    b.rows.swap(b.merged);
    if (b.markedGround != ground) {
        b.markedGround = ground;
        b.groundMarks.clear();
    }
    const uint32_t groundEntry =
        b.pairText(b.netPairs, b.netNames, b.prefixes.of(QString()), b.netNames.of(groundName));
    const int32_t groundKey = b.netWhole ? b.wholeKey(groundName, true) : int32_t(groundEntry);
    b.groundMarks.resize(b.texts.size(), -1);
    b.merged.resize(1);
    b.merged[0] = Row{};
    flatbuild::roomWritten(b.merged, b.rows.size());
    // Each entry's mark, and the ground entries first in the same pass.
    for (size_t i = 1; i < b.rows.size(); ++i) {
        int32_t& m = b.groundMarks[b.rows[i].name];
        if (m < 0) {
            const QString& name = b.texts.text(b.rows[i].name);
            const QStringView own = ownName(name);
            m = own == ground ? int32_t(name.size() - own.size()) + 1 : 0;
        }
        b.rows[i].portLink = m;
        if (m != 0) {
            Row& r = b.merged.emplace_back(b.rows[i]);
            r.name = groundEntry;
            r.netKey = groundKey;
        }
    }
    for (size_t i = 1; i < b.rows.size(); ++i)
        if (b.rows[i].portLink == 0) b.merged.push_back(b.rows[i]);
}

void createFlatComponents(int32_t& status, int32_t id, std::vector<FlatComponent>& comps,
                          const FlatScratch* b) {
    status = 1;
    KeepHierarchy keep;
    if (DB_SetCurHier(id) == 0) return;
    const bool bytesKnown = b && b->flatCompTexts.size() == comps.size();
    size_t made = 0;
    for (size_t i = 1; i < comps.size(); ++i) {
        const char* name = nullptr;
        QByteArray bytes;
        if (bytesKnown) {
            name = b->texts.bytes(b->flatCompTexts[i]);
        } else {
            bytes = compat::toAnsi(comps[i].FlatName);
            name = bytes.constData();
        }
        const int32_t c = C_CreateComponent(0, name, 1, 0, comps[i].Symbol, -1, 0, 0, 0);
        if (c == 0) break;
        comps[i].FlatComp = c;
        ++made;
    }
    if (made == 0 || made + 1 < comps.size()) {
        OM_Delete(DB_HierarchyMap(), id);
        return;
    }
    status = 0;
}

// The flat nets and their nodes from b.merged: a new net wherever the name changes; each node goes to
// the id C_CreateComponent gave its component (the kernel keeps only 63 bytes of a name, so never a
// look-up by name in the kernel).
void createFlatNetRows(int32_t& status, int32_t id, const std::vector<FlatComponent>& comps, FlatScratch& b) {
    status = 1;
    KeepHierarchy keep;
    if (DB_SetCurHier(id) == 0) {
        MakeHeap(3, 0);
        return;
    }
    MakeHeap(3, 0);
    std::vector<Row>& merged = b.merged;
    size_t made = 0;
    int32_t flatNet = 0;
    for (size_t i = 1; i < merged.size(); ++i) {
        if (i == 1 || merged[i].netKey != merged[i - 1].netKey) {
            flatNet = N_CreateNet(0, 1, b.texts.bytes(merged[i].name));
            if (flatNet == 0) break;
        }
        merged[i].flatNet = flatNet;
        const int32_t t = merged[i].targetKey;
        const int32_t component = t > 0 && size_t(t) < comps.size() ? comps[size_t(t)].FlatComp : 0;
        if (component == 0) break;
        if (N_CreateNode(flatNet, 0, component, merged[i].pin, 0, 0) == 0) break;
        ++made;
    }
    if (made + 1 < merged.size())
        OM_Delete(DB_HierarchyMap(), id);
    else
        status = 0;
    MakeHeap(3, 0);
}

}  // namespace

void CollectFlatComponents(int32_t& status, int32_t topCircuit, std::vector<HierInstance>& inst,
                           std::vector<FlatComponent>& comps) {
    FlatScratch b;
    collectFlatComponents(status, topCircuit, inst, comps, b);
}

void CollectNetNodes(int32_t& status, int32_t shownCircuit, const std::vector<HierInstance>& inst,
                     std::vector<NetNode>& nodes) {
    FlatScratch b;
    collectNetRows(status, shownCircuit, inst, nullptr, QString(), b);
    if (status == 0)
        nodesOf(b, b.rows, nodes);
    else
        nodes.assign(1, NetNode{});
}

void MergePortNets(int32_t& status, std::vector<NetNode>& nodes, std::vector<NetNode>& merged) {
    FlatScratch b;
    b.startWholeKeys();
    rowsOf(nodes, nullptr, b, b.rows);
    mergePortRows(status, b, true);
    nodesOf(b, b.rows, nodes);
    nodesOf(b, b.merged, merged);
}

void MergeGroundNets(int32_t& status, const QString& groundName, std::vector<NetNode>& nodes,
                     std::vector<NetNode>& merged) {
    FlatScratch b;
    b.startWholeKeys();
    rowsOf(nodes, nullptr, b, b.rows);
    rowsOf(merged, nullptr, b, b.merged);
    mergeGroundRows(status, groundName, b);
    nodesOf(b, b.rows, nodes);
    nodesOf(b, b.merged, merged);
}

void CreateFlatHierarchy(int32_t& status, int32_t& id, const QString& name) {
    status = 1;
    const int32_t map = DB_HierarchyMap();
    if (OM_Object(map, id) != 0) OM_Delete(map, id);
    KeepHierarchy keep;
    const int32_t made = DB_CreateHierarchy(id, compat::toAnsi(name).constData());
    if (made == 0) return;
    id = made;
    if (DB_SetCurHier(made) == 0) return;
    if (DB_CreatePage(1, "MAINPAGE") == 0) {
        OM_Delete(map, made);
        return;
    }
    if (DB_SetCurPage(1) != 0) status = 0;
}

void CreateFlatComponents(int32_t& status, int32_t id, std::vector<FlatComponent>& comps) {
    createFlatComponents(status, id, comps, nullptr);
}

void CreateFlatNets(int32_t& status, int32_t id, const std::vector<FlatComponent>& comps,
                    std::vector<NetNode>& merged) {
    FlatScratch b;
    b.startWholeKeys();
    rowsOf(merged, &comps, b, b.merged);
    createFlatNetRows(status, id, comps, b);
    for (size_t i = 1; i < merged.size(); ++i) merged[i].FlatNet = b.merged[i].flatNet;
}

namespace {
void fillCompInfo(FlatCircuit& fc) {
    flatbuild::roomWritten(fc.FlatCompInfo, fc.FlatComponents.size());
    fc.FlatCompInfo.resize(fc.FlatComponents.size());
    if (!fc.FlatCompInfo.empty()) fc.FlatCompInfo[0] = mm::FlatCompInfo{};
    for (size_t i = 1; i < fc.FlatComponents.size(); ++i) {
        const FlatComponent& c = fc.FlatComponents[i];
        mm::FlatCompInfo& r = fc.FlatCompInfo[i];
        if (r.flatComponent != c.FlatComp || r.hierarchy != c.Hierarchy || r.component != c.Component)
            r = {c.FlatComp, c.Hierarchy, c.Component};
    }
}
}  // namespace

void FillFlatInfo(FlatCircuit& fc) {
    // Filled over the previous tables, written only where they change.
    fc.FlatNetInfo.resize(fc.MergedNodes.size());
    if (!fc.FlatNetInfo.empty()) fc.FlatNetInfo[0] = mm::FlatNetInfo{};
    for (size_t i = 1; i < fc.MergedNodes.size(); ++i) {
        const NetNode& n = fc.MergedNodes[i];
        keepNetInfo(fc.FlatNetInfo[i], n.FlatNet, n.Hierarchy, n.Net, n.OuterHierarchy, n.OuterNet);
    }
    fillCompInfo(fc);
}

void DropFlatCircuit(FlatCircuit& fc) {
    const int32_t map = DB_HierarchyMap();
    if (OM_Object(map, kFlatCircuitId) != 0) OM_Delete(map, kFlatCircuitId);
    if (fc.FlatCircuitId != kFlatCircuitId && fc.FlatCircuitId < 0 && OM_Object(map, fc.FlatCircuitId) != 0)
        OM_Delete(map, fc.FlatCircuitId);
    fc.FlatCircuitId = kFlatCircuitId;
    fc.Valid = false;
    fc.FlatNetInfo.assign(1, mm::FlatNetInfo{});
    fc.FlatCompInfo.assign(1, mm::FlatCompInfo{});
    mm::MM_PutFlatCompNetNumber(1, 1);
}

int32_t BuildFlatCircuit(FlatCircuit& fc, int32_t shownCircuit, int32_t topCircuit,
                         const QString& groundName) {
    const auto fail = [&]() -> int32_t {
        DropFlatCircuit(fc);
        if (shownCircuit != 0) DB_SetCurHier(shownCircuit);
        mm::MM_SetHierarchy(shownCircuit, shownCircuit);
        return 1;
    };
    // The steps on one set of numbered names: no flat name is looked up as text, each flat text is made
    // once (and kept for the next build), and each node list is filled once, while its rows are fresh.
    FlatScratch& b = fc.Scratch.get();
    int32_t status = 1;
    collectFlatComponents(status, topCircuit, fc.HierInstances, fc.FlatComponents, b);
    if (status != 0) return fail();
    collectNetRows(status, shownCircuit, fc.HierInstances, &fc.FlatComponents, groundName, b);
    if (status != 0) return fail();
    // Without a ground merge the list the port merge started its last pass from is the node list.
    mergePortRows(status, b, groundName.trimmed().isEmpty());
    if (status != 0) return fail();
    mergeGroundRows(status, groundName, b);
    if (status != 0) return fail();
    // The node list while its rows are still in the caches.
    nodesOf(b, b.rows, fc.NetNodes);
    fc.FlatCircuitId = kFlatCircuitId;
    fc.FlatCircuitName = QString::fromLatin1(kFlatCircuitName);
    CreateFlatHierarchy(status, fc.FlatCircuitId, fc.FlatCircuitName);
    if (status != 0) return fail();
    createFlatComponents(status, fc.FlatCircuitId, fc.FlatComponents, &b);
    if (status != 0) return fail();
    createFlatNetRows(status, fc.FlatCircuitId, fc.FlatComponents, b);
    if (status != 0) return fail();
    nodesOf(b, b.merged, fc.MergedNodes, &fc.FlatNetInfo);
    fillCompInfo(fc);
    const int32_t comps = int32_t(fc.FlatComponents.size()) - 1, nodes = int32_t(fc.MergedNodes.size()) - 1;
    mm::MM_PutFlatCompNetNumber(comps + 1, nodes + 1);
    for (int32_t i = 1; i <= nodes; ++i) mm::MM_PutFlatNetInfo(fc.FlatNetInfo[size_t(i)], i);
    for (int32_t i = 1; i <= comps; ++i) mm::MM_PutFlatCompInfo(fc.FlatCompInfo[size_t(i)], i);
    fc.Valid = true;
    if (shownCircuit != 0) DB_SetCurHier(shownCircuit);
    // Texts of earlier designs pile up when the design changes a lot: start again once they outnumber
    // this build's by far.
    if (b.texts.size() > 4 * (fc.FlatComponents.size() + fc.MergedNodes.size()) + 4096) fc.Scratch.reset();
    return 0;
}

void DesignNetOf(const NetNode& n, int32_t& hierarchy, int32_t& net) {
    if (n.OuterHierarchy != 0) {
        hierarchy = n.OuterHierarchy;
        net = n.OuterNet;
    } else {
        hierarchy = n.Hierarchy;
        net = n.Net;
    }
}

// ---- work files ----

namespace {

const char* const kWorkName = "MIXSIM_WORK";
const char* const kHierMapName = "MIXSIM_HIERMAP";
constexpr int32_t kBlock = 65536;

int32_t namedFile(int32_t object, const char* name) {
    const int32_t map = object ? O_GetFileMap(object) : 0;
    const int32_t f = map ? OM_FindName(map, name) : 0;
    return f > 0 ? f : 0;
}

// The bytes of an object's named file; false when it has none.
bool readObjectFile(int32_t object, int32_t file, QByteArray& bytes) {
    bytes.clear();
    if (FO_Seek(object, file, 0, 0) < 0) return false;
    char buf[kBlock];
    for (;;) {
        const int32_t n = FO_Read(object, file, buf, kBlock);
        if (n > 0) bytes.append(buf, n);
        if (n < kBlock) break;
    }
    return true;
}

// Writes the bytes into an object's named file (created when missing, emptied first), rewound at the end.
void writeObjectFile(int32_t object, const char* name, const QByteArray& bytes) {
    int32_t file = namedFile(object, name);
    if (file == 0) file = FO_CreateFile(object, 0, name);
    if (file <= 0) return;
    FO_SetLength(object, file, 0);
    FO_Seek(object, file, 0, 0);
    for (qsizetype at = 0; at < bytes.size(); at += kBlock) {
        const int32_t n = int32_t(std::min<qsizetype>(kBlock, bytes.size() - at));
        if (FO_Write(object, file, bytes.constData() + at, n) != n) break;
    }
    FO_Seek(object, file, 0, 0);
}

// The copy goes through the database's own temporary "MIXSIM_WORK", as one copy at a time.
void carryOver(int32_t sourceObject, int32_t sourceFile, int32_t destHier, int32_t destObjectOf(int32_t),
               int32_t destId) {
    QByteArray bytes;
    if (!readObjectFile(sourceObject, sourceFile, bytes)) return;
    const int32_t dbMap = DB_FileMap();
    int32_t temp = OM_FindName(dbMap, kWorkName);
    if (temp <= 0) temp = F_CreateFile(0, kWorkName);
    if (temp <= 0) return;
    F_SetLength(temp, 0);
    F_Seek(temp, 0, 0);
    if (!bytes.isEmpty()) F_Write(temp, bytes.constData(), int32_t(bytes.size()));
    F_Seek(temp, 0, 0);
    QByteArray back;
    back.resize(F_GetLength(temp) > 0 ? F_GetLength(temp) : 0);
    if (!back.isEmpty()) F_Read(temp, back.data(), int32_t(back.size()));
    if (DB_SetCurHier(destHier) != 0) writeObjectFile(destObjectOf(destId), kWorkName, back);
    OM_Delete(dbMap, temp);
}

int32_t compObject(int32_t id) {
    return OM_Object(DB_SchCompMap(), id);
}
int32_t netObject(int32_t id) {
    return N_Net(id);
}

}  // namespace

void WriteSimWorkFiles(const FlatCircuit& fc, int32_t shownCircuit) {
    KeepHierarchy keep;
    const int32_t hmap = DB_HierarchyMap();
    const int32_t flat = fc.FlatCircuitId;
    // The hierarchy map of the shown circuit.
    if (const int32_t src = OM_Object(hmap, shownCircuit); src != 0)
        if (const int32_t file = namedFile(src, kHierMapName); file != 0 && DB_SetCurHier(flat) != 0) {
            QByteArray bytes;
            if (readObjectFile(src, file, bytes)) writeObjectFile(OM_Object(hmap, flat), kHierMapName, bytes);
        }
    if (DB_SetCurHier(flat) == 0) return;
    // Components: each flat component takes its design component's file; without one it keeps its own.
    QHash<int32_t, size_t> byFlat;
    for (size_t i = 1; i < fc.FlatComponents.size(); ++i) byFlat.insert(fc.FlatComponents[i].FlatComp, i);
    std::vector<int32_t> flatComps;
    {
        const int32_t map = DB_SchCompMap();
        int32_t pos = OM_GetFirst(map);
        while (const int32_t c = OM_SearchMask(map, pos, 0, 0)) flatComps.push_back(c);
    }
    for (const int32_t c : flatComps) {
        auto it = byFlat.constFind(c);
        if (it == byFlat.constEnd()) continue;
        const FlatComponent& e = fc.FlatComponents[it.value()];
        if (DB_SetCurHier(e.Hierarchy) == 0) continue;
        const int32_t object = compObject(e.Component);
        if (const int32_t file = namedFile(object, kWorkName); file != 0)
            carryOver(object, file, flat, compObject, c);
    }
    // Nets: each flat net takes the file of the first of its design nets that has one, else none.
    if (DB_SetCurHier(flat) == 0) return;
    std::vector<int32_t> flatNets;
    {
        const int32_t map = DB_NetMap();
        int32_t pos = OM_GetFirst(map);
        while (const int32_t n = OM_SearchMask(map, pos, 0, 0)) flatNets.push_back(n);
    }
    std::map<int32_t, std::vector<size_t>> nodesOf;
    for (size_t i = 1; i < fc.MergedNodes.size(); ++i) nodesOf[fc.MergedNodes[i].FlatNet].push_back(i);
    for (const int32_t n : flatNets) {
        if (DB_SetCurHier(flat) == 0) return;
        const int32_t flatObject = N_Net(n);
        if (const int32_t old = namedFile(flatObject, kWorkName); old != 0)
            OM_Delete(O_GetFileMap(flatObject), old);
        for (const size_t i : nodesOf[n]) {
            int32_t h = 0, net = 0;
            DesignNetOf(fc.MergedNodes[i], h, net);
            if (DB_SetCurHier(h) == 0) continue;
            const int32_t object = N_Net(net);
            if (const int32_t file = namedFile(object, kWorkName); file != 0) {
                carryOver(object, file, flat, netObject, n);
                break;
            }
        }
    }
}

void FindFlatComponent(const FlatCircuit& fc, int32_t first, int32_t second, int32_t& firstResult,
                       int32_t& secondResult, int32_t hierarchy, bool wantSecond) {
    if (DB_SetCurHier(fc.FlatCircuitId) == 0) return;
    const int32_t map = DB_SchCompMap();
    int32_t pos = OM_GetFirst(map);
    // The walk's closing 0 is no component.
    while (const int32_t c = OM_SearchMask(map, pos, 0, 0)) {
        for (size_t i = 1; i < fc.FlatComponents.size(); ++i) {
            const FlatComponent& e = fc.FlatComponents[i];
            if (e.FlatComp != c || e.Hierarchy != hierarchy) continue;
            if (e.Component == first) firstResult = c;
            if (wantSecond && e.Component == second) secondResult = c;
        }
    }
}

}  // namespace oxl::mixsim
