// Parts: names, supply pins, groups and their pins.
#include <cstring>

#include "oxlkrn/kernel.h"
#include "platform/kernel/src/state.h"

namespace oxlkrn {
namespace {

// Builds and reads parts: a part has one array of supply pins and one of groups, and each group
// has its own pin array. Parts are reached by id, groups and pins by their position counted from
// 1. To add pins, a caller first gets an array handle from D_SupplyPinArray or D_GroupPinArray and
// passes it to the pin calls, which treat both sorts alike.
std::string text(const char* t) {
    return t ? std::string(t, strnlen(t, 65535)) : std::string();
}

// Lets a missing part through as null, so callers can pass part(id) straight in and test once for
// both.
Group* groupOf(Part* p, int32_t g) {
    return p ? static_cast<Group*>(arrayAt(*p->groups, g)) : nullptr;
}

// The pin calls cast elements to Pin unchecked and rely on this test: the handle from D_GroupArray
// would otherwise have its groups read as pins.
Array* pinArray(int32_t handle) {
    Array* a = lookupArray(handle);
    return a && (a->ak == AkSupplyPins || a->ak == AkGroupPins) ? a : nullptr;
}

}  // namespace
}  // namespace oxlkrn

using namespace oxlkrn;

int32_t D_Device(int32_t id) {
    return handleOf(part(id));
}

int32_t D_CreateDevice(int32_t id, const char* name, const char* secondName, const char* thirdText) {
    Database* d = db();
    if (!d) return fail("no database");
    auto p = std::make_unique<Part>();
    p->name = cutNameView(name);
    p->second = cutName(secondName);
    // Cut at 65535 bytes, the longest text Reader::t accepts by default when a project is loaded.
    p->third = text(thirdText);
    return mapInsert(*d->parts, std::move(p), id);
}

// The texts in rec point into the part and are not copies.
int32_t D_ReadDevice(int32_t id, KDeviceRecord& rec) {
    Part* p = part(id);
    if (!p) return fail("no such part");
    rec.status = p->status;
    rec.name = p->name.c_str();
    rec.secondName = p->second.c_str();
    rec.thirdText = p->third.c_str();
    rec.supplyPinCount = static_cast<int32_t>(p->supply->elems.size());
    rec.groupCount = static_cast<int32_t>(p->groups->elems.size());
    return 1;
}

int32_t D_AddGroup(int32_t id, const char* name1, const char* name2) {
    Part* p = part(id);
    if (!p) return fail("no such part");
    auto g = std::make_unique<Group>();
    g->name = cutNameView(name1);
    g->name2 = cutName(name2);
    // The id is the position the group is about to get, 1 for the first; loading a project insists
    // on the same numbering.
    g->id = static_cast<int32_t>(p->groups->elems.size()) + 1;
    g->array = p->groups.get();
    p->groups->elems.push_back(std::move(g));
    return static_cast<int32_t>(p->groups->elems.size());
}

int32_t D_ReadGroup(int32_t id, int32_t group, KGroupRecord& rec) {
    Group* g = groupOf(part(id), group);
    if (!g) return fail("no such group");
    rec.name1 = g->name.c_str();
    rec.name2 = g->name2.c_str();
    rec.pinCount = static_cast<int32_t>(g->pins->elems.size());
    return 1;
}

int32_t D_GroupArray(int32_t id) {
    Part* p = part(id);
    return p ? handleOf(p->groups.get()) : 0;
}

int32_t D_GroupPinArray(int32_t id, int32_t group) {
    Group* g = groupOf(part(id), group);
    return g ? handleOf(g->pins.get()) : 0;
}

int32_t D_SupplyPinArray(int32_t id) {
    Part* p = part(id);
    return p ? handleOf(p->supply.get()) : 0;
}

// Returns the new pin's position. Numbers are not checked for duplicates.
int32_t D_AddPin(int32_t pinArrayHandle, int32_t number, const char* name) {
    Array* a = pinArray(pinArrayHandle);
    if (!a) return fail("not a pin array");
    auto pin = std::make_unique<Pin>();
    pin->number = number;
    pin->name = cutNameView(name);
    pin->array = a;
    a->elems.push_back(std::move(pin));
    return static_cast<int32_t>(a->elems.size());
}

int32_t D_ReadPin(int32_t pinArrayHandle, int32_t index, KPinRecord& rec) {
    Array* a = pinArray(pinArrayHandle);
    auto* pin = a ? static_cast<Pin*>(arrayAt(*a, index)) : nullptr;
    if (!pin) return fail("no such pin");
    rec.number = pin->number;
    rec.name = pin->name.c_str();
    return 1;
}

// Returns the position of the first match, or 0: with pins numbered 14, 7, 7, a search for 7 gives
// 2.
int32_t D_SearchPinNo(int32_t pinArrayHandle, int32_t number) {
    Array* a = pinArray(pinArrayHandle);
    if (!a) return 0;
    for (size_t i = 0; i < a->elems.size(); ++i) {
        if (static_cast<Pin*>(a->elems[i].get())->number == number) return static_cast<int32_t>(i) + 1;
    }
    return 0;
}
