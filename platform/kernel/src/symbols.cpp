// Symbols, entries and padstacks.
#include <algorithm>
#include <cstring>

#include "oxlkrn/kernel.h"
#include "platform/kernel/src/state.h"

namespace oxlkrn {

namespace {

// Gives null when the symbol doesn't exist, so callers make one null test before they look at the
// entry's kind.
Entry* entryOf(int32_t id, int32_t entry) {
    Symbol* s = symbol(id);
    return s ? static_cast<Entry*>(arrayAt(*s->entries, entry)) : nullptr;
}

// Copies at most limit bytes and turns null into an empty string. strnlen stops looking at the
// limit, so a 300-character text cut at 255 keeps its first 255 characters, and the rest is not
// read.
std::string cut(const char* text, size_t limit) {
    return text ? std::string(text, strnlen(text, limit)) : std::string();
}

}  // namespace

// The copy's array pointer is not set here. Whoever stores the item must point it at its new
// owner, as cloneItems does.
std::unique_ptr<Item> cloneItem(const Item& it) {
    auto c = std::make_unique<Item>();
    c->r = it.r;
    c->status = it.status;
    c->text = it.text;
    c->font = it.font;
    c->data = it.data;
    return c;
}

// Replaces the target's items instead of adding to them. The two arrays must be different objects,
// because clearing the target first would otherwise empty the source.
void cloneItems(const Array& from, Array& to) {
    to.elems.clear();
    for (auto& e : from.elems) {
        auto c = cloneItem(static_cast<const Item&>(*e));
        c->array = &to;
        to.elems.push_back(std::move(c));
    }
}

// The target's own files go first, so a source without files leaves the target without any. Each
// copied file keeps the id it had in the source.
void cloneFiles(const Obj& from, Obj& to) {
    dropFileMap(to);
    const Map* files = fileMapOf(from);
    if (!files) return;
    Map* m = fileMapOf(&to, true);
    for (auto&& [id, o] : files->objs) {
        auto& f = static_cast<const File&>(*o);
        auto c = std::make_unique<File>();
        c->name = f.name;
        c->status = f.status;
        c->data = f.data;
        mapInsert(*m, std::move(c), id);
    }
}

// Status, entries, items, padstacks, simulation code, property text and files; not the name.
void copySymbolContent(const Symbol& from, Symbol& to) {
    to.status = from.status;
    to.simCode = from.simCode;
    to.prop = from.prop;
    cloneItems(*from.items, *to.items);
    to.entries->elems.clear();
    for (auto& e : from.entries->elems) {
        auto& en = static_cast<const Entry&>(*e);
        auto c = std::make_unique<Entry>();
        c->status = en.status;
        c->ekind = en.ekind, c->x = en.x, c->y = en.y, c->attrText = en.attrText, c->attrX = en.attrX;
        c->attrY = en.attrY, c->attrAngle = en.attrAngle, c->attrValue = en.attrValue,
        c->simName = en.simName;
        c->rotation = en.rotation, c->padStack = en.padStack;
        // Back pointers must name the new symbol's array. Copying the source's pointer would tie
        // the entry to the wrong symbol.
        c->array = to.entries.get();
        to.entries->elems.push_back(std::move(c));
    }
    // Old padstacks are dropped even when the source has none; padStackMapOf then makes a fresh
    // map only if there is something to copy.
    to.padStacks.reset();
    if (from.padStacks) {
        Map& m = padStackMapOf(to);
        for (auto&& [id, o] : from.padStacks->objs) {
            auto& ps = static_cast<const PadStack&>(*o);
            auto c = std::make_unique<PadStack>();
            c->status = ps.status;
            c->hole1 = ps.hole1, c->hole2 = ps.hole2;
            cloneItems(*ps.items, *c->items);
            // Padstacks keep their source ids because entries copy their padStack number
            // unchanged. New ids would leave those numbers pointing at something else.
            mapInsert(m, std::move(c), id);
        }
    }
    cloneFiles(from, to);
}

}  // namespace oxlkrn

using namespace oxlkrn;

int32_t S_Symbol(int32_t id) {
    return handleOf(symbol(id));
}

int32_t S_CreateSymbol(int32_t id, const char* name) {
    Database* d = db();
    if (!d) return fail("no database");
    auto s = std::make_unique<Symbol>();
    s->name = cutNameView(name);
    return mapInsert(*d->symbols, std::move(s), id);
}

// Target 0 makes a new symbol that takes the source's name and an id chosen by mapInsert. Any
// other target must already exist; its content is replaced while its name stays. Returns the
// target id.
int32_t S_CopySymbol(int32_t source, int32_t target) {
    Database* d = db();
    Symbol* from = symbol(source);
    if (!d || !from) return fail("no such symbol");
    // Copying a symbol onto itself must stop here, since copySymbolContent clears the target's
    // arrays before reading the source's.
    if (target == source) return target;
    Symbol* to = nullptr;
    if (target == 0) {
        auto s = std::make_unique<Symbol>();
        s->name = from->name;
        // The raw pointer is taken before ownership moves into the map, as it is still needed to
        // fill the symbol afterwards.
        to = s.get();
        target = mapInsert(*d->symbols, std::move(s), 0);
        if (!target) return 0;
    } else {
        to = symbol(target);
        if (!to) return fail("no such target symbol");
    }
    copySymbolContent(*from, *to);
    return target;
}

// The name and property text in the record point into the symbol's own strings. They hold only
// until those strings change or the symbol goes away, for example through S_ChangePropertyText.
int32_t S_ReadSymbol(int32_t id, KSymbolRecord& rec) {
    Symbol* s = symbol(id);
    if (!s) return fail("no such symbol");
    rec.status = s->status;
    rec.entryCount = static_cast<int32_t>(s->entries->elems.size());
    rec.name = s->name.c_str();
    rec.simCode = s->simCode;
    rec.propertyText = s->prop.c_str();
    return 1;
}

int32_t S_ChangeSimCode(int32_t id, int32_t code) {
    Symbol* s = symbol(id);
    if (!s) return fail("no such symbol");
    s->simCode = code;
    return 1;
}

int32_t S_ChangePropertyText(int32_t id, const char* text) {
    Symbol* s = symbol(id);
    if (!s) return fail("no such symbol");
    // Null clears the text, and longer text is cut at 65535 bytes.
    s->prop = text ? std::string(text, strnlen(text, 65535)) : std::string();
    return 1;
}

int32_t S_SymbolItemArray(int32_t id) {
    Symbol* s = symbol(id);
    return s ? handleOf(s->items.get()) : 0;
}

int32_t S_SymbolItem(int32_t id, int32_t index) {
    Symbol* s = symbol(id);
    return s ? handleOf(arrayAt(*s->items, index)) : 0;
}

int32_t S_SymbolEntryArray(int32_t id) {
    Symbol* s = symbol(id);
    return s ? handleOf(s->entries.get()) : 0;
}

int32_t S_Entry(int32_t id, int32_t entry) {
    return handleOf(entryOf(id, entry));
}

// A missing entry returns 0 without going through fail, unlike the functions that change entries.
int32_t S_ReadEntry(int32_t id, int32_t entry, KEntryRecord& rec) {
    Entry* e = entryOf(id, entry);
    if (!e) return 0;
    fillEntryRecord(*e, rec);
    return 1;
}

int32_t S_InsertEntry(int32_t id, int32_t entry, int32_t x, int32_t y) {
    Symbol* s = symbol(id);
    if (!s) return fail("no such symbol");
    const int32_t count = static_cast<int32_t>(s->entries->elems.size());
    // Entry numbers start at 1, and count + 1 appends. With three entries, 1 to 4 are accepted;
    // inserting at 2 moves the old entry 2 to 3.
    if (entry < 1 || entry > count + 1) return fail("entry number out of range");
    auto e = std::make_unique<Entry>();
    // The symbol's status bit 2 decides the kind: set gives a pad (2), clear gives a pin (1). The
    // pin and pad functions below test this value.
    e->ekind = (s->status & 2) ? 2 : 1;
    e->x = x, e->y = y;
    e->array = s->entries.get();
    s->entries->elems.insert(s->entries->elems.begin() + (entry - 1), std::move(e));
    return entry;
}

int32_t S_ChangeEntryAttrib(int32_t id, int32_t entry, const char* text, int32_t value) {
    Entry* e = entryOf(id, entry);
    // A missing entry and a pad both end in this failure, so attributes are written to pins only.
    if (!e || e->ekind != 1) return fail("not a pin");
    e->attrText = cut(text, 255);
    e->attrValue = value;
    return 1;
}

int32_t S_ChangeEntryPA(int32_t id, int32_t entry, int32_t x, int32_t y, int32_t angle) {
    Entry* e = entryOf(id, entry);
    if (!e || e->ekind != 1) return fail("not a pin");
    e->attrX = x, e->attrY = y, e->attrAngle = angle;
    return 1;
}

int32_t S_ChangeEntrySimName(int32_t id, int32_t entry, const char* simName) {
    Entry* e = entryOf(id, entry);
    if (!e || e->ekind != 1) return fail("not a pin");
    e->simName = cut(simName, 255);
    return 1;
}

int32_t S_ChangePadRotation(int32_t id, int32_t entry, int32_t rotation) {
    Entry* e = entryOf(id, entry);
    if (!e || e->ekind != 2) return fail("not a pad");
    e->rotation = rotation;
    return 1;
}

int32_t S_ChangePadPadStack(int32_t id, int32_t entry, int32_t padStackId) {
    Entry* e = entryOf(id, entry);
    if (!e || e->ekind != 2) return fail("not a pad");
    e->padStack = padStackId;
    return 1;
}

int32_t S_SymbolPadStackMap(int32_t id) {
    Symbol* s = symbol(id);
    return s ? handleOf(&padStackMapOf(*s)) : 0;
}

// The database's free object list owns the new padstack, and the caller gets just a handle to it.
int32_t S_MakePadStack() {
    Database* d = db();
    if (!d) return fail("no database");
    auto ps = std::make_unique<PadStack>();
    PadStack* raw = ps.get();
    d->freeObjs.push_back(std::move(ps));
    return handleOf(raw);
}

int32_t S_ReadPadStack(int32_t padStack, KPadStackRecord& rec) {
    auto* ps = lookupAs<PadStack>(padStack, Kind::PadStack);
    if (!ps) return fail("no such padstack");
    rec = KPadStackRecord{ps->status, ps->hole1, ps->hole2};
    return 1;
}

int32_t S_ChangePadStackHole(int32_t padStack, int32_t hole1, int32_t hole2) {
    auto* ps = lookupAs<PadStack>(padStack, Kind::PadStack);
    if (!ps) return fail("no such padstack");
    ps->hole1 = hole1, ps->hole2 = hole2;
    return 1;
}

int32_t S_PadStackItemArray(int32_t padStack) {
    auto* ps = lookupAs<PadStack>(padStack, Kind::PadStack);
    return ps ? handleOf(ps->items.get()) : 0;
}

// Frames the items on the chosen layers, as placed by the kernel's current pad and component
// settings. The frame is zeroed first and stays so when 0 is returned.
int32_t S_FramePadStack(int32_t padStack, int32_t layers, KRect& frame) {
    auto* ps = lookupAs<PadStack>(padStack, Kind::PadStack);
    frame = KRect{};
    if (!ps) return 0;
    const Kernel& k = K();
    bool any = false;
    KRect out;
    for (auto& e : ps->items->elems) {
        auto& it = static_cast<const Item&>(*e);
        const int32_t layer = it.r.style1 & 31;
        // Layers is a bit mask indexed by the low five bits of style1: a mask of 5 takes layers 0
        // and 2. The value -1 takes every layer.
        if (layers != -1 && !((static_cast<uint32_t>(layers) >> layer) & 1u)) continue;
        KRect f;
        if (!itemFrame(it, f)) continue;
        const KRect onPad = placeRect(Placement{k.padX, k.padY, k.padAngle, 0}, f);
        // Order matters: the pad placement comes first, without mirroring, and the component
        // placement then moves, turns and mirrors that result.
        const KRect placed = placeRect(Placement{k.compX, k.compY, k.compAngle, k.compMirror}, onPad);
        growRect(out, any, {placed.x1, placed.y1});
        growRect(out, any, {placed.x2, placed.y2});
    }
    if (!any) return 0;
    frame = out;
    return 1;
}

int32_t S_FrameSymbolItems(int32_t id, int32_t selector, KRect& frame) {
    Symbol* s = symbol(id);
    frame = KRect{};
    if (!s) return 0;
    const Kernel& k = K();
    return frameItems(*s->items, selector, Placement{k.compX, k.compY, k.compAngle, k.compMirror}, frame) ? 1
                                                                                                          : 0;
}

int32_t S_FrameSymbolEntries(int32_t id, int32_t selector, KRect& frame) {
    Symbol* s = symbol(id);
    frame = KRect{};
    if (!s) return 0;
    const Kernel& k = K();
    const Placement pl{k.compX, k.compY, k.compAngle, k.compMirror};
    bool any = false;
    KRect out;
    for (auto& e : s->entries->elems) {
        // Selectors -1 and 1 take every entry. Any other value needs a shared status bit, so
        // selector 8 skips an entry whose status is 4.
        if (selector != -1 && selector != 1 && !(e->status & selector)) continue;
        auto& en = static_cast<const Entry&>(*e);
        growRect(out, any, place(pl, {en.x, en.y}));
    }
    if (!any) return 0;
    frame = out;
    return 1;
}

namespace oxlkrn {
namespace {

// Picture size in design units from a PNG or BMP header (96 pixels per inch); false when unknown.
bool pictureSize(const uint8_t* b, int32_t n, int32_t& w, int32_t& h) {
    auto be = [&](int i) {
        return (uint32_t{b[i]} << 24) | (uint32_t{b[i + 1]} << 16) | (uint32_t{b[i + 2]} << 8) | b[i + 3];
    };
    // Signed on purpose, so that a negative BMP height can be recognised and turned positive
    // below.
    auto le = [&](int i) {
        return static_cast<int32_t>(uint32_t{b[i]} | (uint32_t{b[i + 1]} << 8) | (uint32_t{b[i + 2]} << 16) |
                                    (uint32_t{b[i + 3]} << 24));
    };
    int64_t pw = 0, ph = 0;
    // A PNG holds its width at byte 16 and height at byte 20, so 24 bytes are needed. The BMP
    // fields at 18 and 22 need 26.
    if (n >= 24 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) {
        pw = be(16), ph = be(20);
    } else if (n >= 26 && b[0] == 'B' && b[1] == 'M') {
        pw = le(18), ph = le(22);
        if (ph < 0) ph = -ph;
    }
    if (pw <= 0 || ph <= 0 || pw > 100000 || ph > 100000) return false;
    // The product is formed in 64 bits: 1000 pixels times 2540000 is past the 32-bit range, though
    // the result, 26458333, fits.
    w = static_cast<int32_t>(pw * 2540000 / 96);
    h = static_cast<int32_t>(ph * 2540000 / 96);
    return true;
}

}  // namespace
}  // namespace oxlkrn

// Builds a symbol around one picture item and one pin, then returns the id mapInsert gives it. An
// empty name skips the duplicate check.
int32_t DG_PutMetaFileRecords(int32_t first, int32_t last, const uint8_t* bytes, const char* name) {
    Database* d = db();
    if (!d || !bytes || last < 0) return fail("no database or no bytes");
    const std::string n = cutName(name);
    if (!n.empty() && nameUsed(*d->symbols, n)) return fail("symbol name in use");
    auto s = std::make_unique<Symbol>();
    s->name = n;
    s->status = 1;
    auto it = std::make_unique<Item>();
    it->r.kind = 7;
    it->r.k1 = first;
    // Last is the index of the final byte, so last + 1 bytes are copied: last 0 copies one. First
    // is only stored in k1 and doesn't shift the start.
    it->data.assign(bytes, bytes + last + 1);
    // Default size of 96 by 96 pixels. It must be set before pictureSize, which leaves both values
    // alone when it can't read the header; that's why its result is not tested.
    it->r.width = it->r.gap = 2540000;
    pictureSize(bytes, last + 1, it->r.width, it->r.gap);
    it->array = s->items.get();
    s->items->elems.push_back(std::move(it));
    auto pin = std::make_unique<Entry>();
    pin->ekind = 1;
    pin->attrText.assign(1, '1');
    pin->array = s->entries.get();
    s->entries->elems.push_back(std::move(pin));
    return mapInsert(*d->symbols, std::move(s), 0);
}
