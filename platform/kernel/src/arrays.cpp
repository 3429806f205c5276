// Arrays and items.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "oxlkrn/kernel.h"
#include "platform/kernel/src/state.h"

namespace oxlkrn {
namespace {

// Arrays of drawing objects are reached here through integer handles, with element numbers counted
// from 1. The I_Make calls build an item and leave it in the database's free list, which owns it
// until OA_Add or OA_Insert moves it into an array. From then on the array owns the item, and
// OA_Delete destroys it. Inserting and deleting are limited to the array kinds accepted here,
// while counting, searching and masking take an array of another kind too.
bool holdsItems(const Array& a) {
    switch (a.ak) {
        case AkSymbolItems:
        case AkPadStackItems:
        case AkSchCompTexts:
        case AkLayCompTexts:
        case AkBranchTexts:
        case AkLayoutTexts:
        case AkBitmaps:
            return true;
        default:
            return false;
    }
}

// Takes a free item out of the database's free list.
std::unique_ptr<Obj> takeFree(int32_t item) {
    Database* d = db();
    Obj* o = lookup(item);
    // An item with its array set already belongs to that array, so it cannot be taken a second
    // time.
    if (!d || !o || o->kind != Kind::Item || o->array) return nullptr;
    auto& free = d->freeObjs;
    // Searched from the end because newItem appends there, so an item just made is found first.
    auto it = std::find_if(free.rbegin(), free.rend(), [o](auto& p) { return p.get() == o; });
    if (it == free.rend()) return nullptr;
    std::unique_ptr<Obj> owned = std::move(*it);
    // The base of a reverse iterator lies one past its element, hence the step: for the last
    // element, it.base() is end() and std::next(it).base() is end() - 1. The slot erased is
    // already empty, as ownership moved out on the line before.
    free.erase(std::next(it).base());
    return owned;
}

// The array, the index and the kind are checked before takeFree, so a refused item stays in the
// free list and can be offered again. Returns the number the item got.
int32_t insertItem(int32_t array, int32_t item, int32_t index) {
    Array* a = lookupArray(array);
    Obj* o = lookup(item);
    if (!a || !holdsItems(*a) || !o || o->kind != Kind::Item) return fail("cannot add to array");
    const int32_t count = static_cast<int32_t>(a->elems.size());
    // With 3 elements, -1 becomes 4, and begin() + 3 is then the end of the array.
    if (index == -1) index = count + 1;
    if (index < 1 || index > count + 1) return fail("index out of range");
    const int32_t kind = static_cast<Item*>(o)->r.kind;
    if (a->ak == AkPadStackItems && (kind < 1 || kind > 5)) return fail("padstacks keep shapes only");
    auto owned = takeFree(item);
    if (!owned) return fail("item is not free");
    // The back pointer is what makes takeFree refuse this item from now on.
    owned->array = a;
    roomForItems(*a);
    a->elems.insert(a->elems.begin() + (index - 1), std::move(owned));
    return index;
}

// The plain pointer is taken before the move empties `it`. Without a database the item is
// destroyed on return.
int32_t newItem(std::unique_ptr<Item> it) {
    Database* d = db();
    if (!d) return fail("no database");
    Item* raw = it.get();
    d->freeObjs.push_back(std::move(it));
    return handleOf(raw);
}

Item* item(int32_t handle) {
    return lookupAs<Item>(handle, Kind::Item);
}

// The arrays whose coordinates are relative to a component, which OA_Cover has to place before
// measuring.
bool placedArray(const Array& a) {
    return a.ak == AkSymbolItems || a.ak == AkSymbolEntries || a.ak == AkSchCompTexts ||
           a.ak == AkLayCompTexts;
}

// Distance from a point to a rectangle, 0 inside it or on its edge. For the rectangle 0,0 to 10,10
// and the point 13,14, dx is 3 and dy is 4, which gives 5. The differences are taken in 64 bits
// because two 32-bit coordinates can lie further apart than 32 bits hold.
int64_t distToRect(KPoint p, const KRect& r) {
    const int64_t dx = p.x < r.x1 ? int64_t{r.x1} - p.x : (p.x > r.x2 ? int64_t{p.x} - r.x2 : 0);
    const int64_t dy = p.y < r.y1 ? int64_t{r.y1} - p.y : (p.y > r.y2 ? int64_t{p.y} - r.y2 : 0);
    return static_cast<int64_t>(std::llround(std::sqrt(double(dx) * dx + double(dy) * dy)));
}

}  // namespace
}  // namespace oxlkrn

using namespace oxlkrn;

int32_t OA_GetCount(int32_t array) {
    Array* a = lookupArray(array);
    return a ? static_cast<int32_t>(a->elems.size()) : 0;
}

int32_t OA_Object(int32_t array, int32_t index) {
    Array* a = lookupArray(array);
    return a ? handleOf(arrayAt(*a, index)) : 0;
}

int32_t OA_Add(int32_t array, int32_t item) {
    return insertItem(array, item, -1);
}

int32_t OA_Insert(int32_t array, int32_t item, int32_t index) {
    // insertItem would take -1 as a request to append, which is left to OA_Add.
    if (index == -1) return fail("index out of range");
    return insertItem(array, item, index);
}

int32_t OA_Delete(int32_t array, int32_t index) {
    Array* a = lookupArray(array);
    if (!a || !holdsItems(*a) || !arrayAt(*a, index)) return fail("cannot delete");
    // Destroys the element and moves the later ones down by one, so a loop that deletes must look
    // at the same index again or run backwards.
    a->elems.erase(a->elems.begin() + (index - 1));
    return 1;
}

// The search includes `from`, so the next hit is found by passing the last result plus 1. Bits of
// 0 match nothing; -1 matches each element, even one whose status is 0.
int32_t OA_SearchMask(int32_t array, int32_t from, int32_t bits) {
    Array* a = lookupArray(array);
    if (!a || bits == 0) return 0;
    const int32_t count = static_cast<int32_t>(a->elems.size());
    for (int32_t i = std::max(from, 1); i <= count; ++i) {
        if (bits == -1 || (a->elems[i - 1]->status & bits)) return i;
    }
    return 0;
}

int32_t OA_MaskAll(int32_t array, int32_t value, int32_t bits) {
    Array* a = lookupArray(array);
    if (!a) return 0;
    for (auto& e : a->elems) e->status = applyMask(e->status, value, bits);
    return 1;
}

// Returns the first element from `from` on that lies within the distance, not the nearest one, and
// leaves its distance in coverDistance.
int32_t OA_Cover(int32_t array, int32_t from, int32_t x, int32_t y, int32_t distance, int32_t, int32_t,
                 int32_t) {
    Array* a = lookupArray(array);
    if (!a) return 0;
    const Kernel& k = K();
    // For component-relative arrays the placement comes from the kernel's comp fields, so these
    // must be set for the right component before the call.
    const Placement pl =
        placedArray(*a) ? Placement{k.compX, k.compY, k.compAngle, k.compMirror} : Placement{};
    const KPoint pick{x, y};
    const int32_t count = static_cast<int32_t>(a->elems.size());
    for (int32_t i = std::max(from, 1); i <= count; ++i) {
        Obj* e = a->elems[i - 1].get();
        // Stays -1 for an element that has no frame or is neither an entry nor an item, and the
        // test below then passes over it.
        int64_t d = -1;
        if (e->kind == Kind::Entry) {
            auto* en = static_cast<Entry*>(e);
            // An entry is measured as a point, given as a rectangle of no size.
            d = distToRect(pick, placeRect(pl, KRect{en->x, en->y, en->x, en->y}));
        } else if (e->kind == Kind::Item) {
            KRect f;
            if (itemFrame(*static_cast<Item*>(e), f)) d = distToRect(pick, placeRect(pl, f));
        }
        if (d >= 0 && d <= distance) {
            K().coverDistance = static_cast<int32_t>(d);
            return i;
        }
    }
    return 0;
}

int32_t IA_SearchMaskLink(int32_t array, int32_t from, int32_t bits, int32_t link) {
    Array* a = lookupArray(array);
    if (!a || bits == 0) return 0;
    // Unlike in OA_SearchMask, 65535 also stands for every status here, including 0. The link must
    // be equal in each case; 0 is no wildcard.
    const bool every = bits == -1 || bits == 65535;
    const int32_t count = static_cast<int32_t>(a->elems.size());
    for (int32_t i = std::max(from, 1); i <= count; ++i) {
        Obj* e = a->elems[i - 1].get();
        if (e->kind != Kind::Item) continue;
        if ((every || (e->status & bits)) && static_cast<Item*>(e)->r.link == link) return i;
    }
    return 0;
}

// Finds the lowest link from 1 up that no item of the array uses; 1 when there are no items.
int32_t IA_FindFreeLink(int32_t array) {
    Array* a = lookupArray(array);
    if (!a) return 0;
    std::vector<int32_t> links;
    for (auto& e : a->elems) {
        if (e->kind == Kind::Item) links.push_back(static_cast<Item*>(e.get())->r.link);
    }
    std::sort(links.begin(), links.end());
    int32_t n = 1;
    // Sorted links 0, 1, 1, 2, 4 take n from 1 to 2, leave it at the second 1, take it to 3 and
    // stop at 4, so 3 is returned. Values below n, duplicates among them, change nothing.
    for (int32_t l : links) {
        if (l == n)
            ++n;
        else if (l > n)
            break;
    }
    return n;
}

int32_t I_ReadItem(int32_t handle, KItemRecord& rec) {
    Item* it = item(handle);
    return it ? readItem(*it, rec) : 0;
}

int32_t I_MakeText(int32_t x, int32_t y, int32_t angle, int32_t size1, int32_t size2, const char* text,
                   int32_t attribute, int32_t style1, int32_t width) {
    auto it = std::make_unique<Item>();
    it->r.kind = 6;
    it->r.x = x, it->r.y = y, it->r.angle = angle;
    it->r.k1 = size1, it->r.k2 = size2;
    it->r.style1 = static_cast<uint8_t>(style1);
    it->r.width = width;
    it->status = attribute;
    // At most 255 bytes are kept, and strnlen reads no further even when the text has no
    // terminator there.
    if (text) it->text = std::string_view(text, strnlen(text, 255));
    return newItem(std::move(it));
}

// The text and font come from the arguments, not from the record's own pointers, and the kind
// becomes 8 whatever the record says.
int32_t I_MakeTTFText(const KItemRecord& rec, const char* text, const char* fontName) {
    auto it = std::make_unique<Item>();
    it->r.kind = 8;
    it->r.link = rec.link, it->r.x = rec.x, it->r.y = rec.y;
    it->r.style1 = rec.style1, it->r.style2 = rec.style2;
    it->r.width = rec.width, it->r.gap = rec.gap, it->r.angle = rec.angle;
    it->r.k1 = rec.k1, it->r.k2 = rec.k2;
    it->status = rec.attribute;
    if (text) it->text = std::string_view(text, strnlen(text, 255));
    if (fontName) it->font = std::string_view(fontName, strnlen(fontName, 63));
    return newItem(std::move(it));
}

int32_t I_MakeItem(const KItemRecord& rec) {
    // Leaves kinds 1 to 5 and 7. Kinds 6 and 8 carry strings and are made by the two calls above.
    if (rec.kind < 1 || rec.kind > 7 || rec.kind == 6) return fail("item kind needs a text or is unknown");
    auto it = std::make_unique<Item>();
    it->r = ItemRec(rec);
    // The attribute lives in the object's status, where the mask searches look for it.
    it->status = rec.attribute;
    return newItem(std::move(it));
}

int32_t I_ChangeItemAttr(int32_t handle, int32_t attribute, int32_t style1, int32_t style2, int32_t width) {
    Item* it = item(handle);
    if (!it) return 0;
    changeItemAttr(*it, attribute, style1, style2, width);
    return 1;
}

int32_t I_ChangeItemGap(int32_t handle, int32_t gap) {
    Item* it = item(handle);
    if (!it) return 0;
    it->r.gap = gap;
    return 1;
}

int32_t I_ChangeItemLink(int32_t handle, int32_t link) {
    Item* it = item(handle);
    if (!it) return 0;
    it->r.link = link;
    return 1;
}

int32_t I_ChangeItemXY(int32_t handle, const KItemRecord& rec) {
    Item* it = item(handle);
    if (!it) return 0;
    ItemRec& r = it->r;
    r.x = rec.x, r.y = rec.y, r.angle = rec.angle;
    // The stored item's kind decides which values are taken; rec.kind is not looked at. Texts,
    // kinds 6 and 8, get only position and angle here, and their sizes change through
    // I_ChangeTextSize.
    switch (r.kind) {
        case 1:
        case 3:
            r.k1 = rec.k1, r.k2 = rec.k2;
            break;
        case 2:
            r.k1 = rec.k1, r.k2 = rec.k2, r.k3 = rec.k3, r.k4 = rec.k4;
            break;
        case 4:
            r.k1 = rec.k1;
            break;
        case 5:
            r.k1 = rec.k1, r.k2 = rec.k2, r.k3 = rec.k3;
            break;
        case 7:
            r.width = rec.width, r.gap = rec.gap;
            break;
        default:
            break;
    }
    return 1;
}

int32_t I_ChangeTextSize(int32_t handle, int32_t size1, int32_t size2) {
    Item* it = item(handle);
    // Only texts keep their sizes in k1 and k2; in other kinds these are part of the shape.
    if (!it || (it->r.kind != 6 && it->r.kind != 8)) return 0;
    it->r.k1 = size1, it->r.k2 = size2;
    return 1;
}

int32_t I_FrameItem(int32_t handle, KRect& frame) {
    Item* it = item(handle);
    KRect f;
    if (!it || !itemFrame(*it, f)) {
        frame = KRect{};
        return 0;
    }
    frame = f;
    return 1;
}
