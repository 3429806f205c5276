// Bulk creation for readers of whole designs. A load adds a text to nearly every component: finding the
// array by the component's id spares a handle per array (made, looked up and dropped with the design).
#include "oxlkrn/item_batch.h"

#include <cstring>

#include "platform/kernel/src/state.h"

namespace oxlkrn {
namespace {

Array* ownedItems(int32_t owner, int32_t ownerId) {
    switch (owner) {
        case 0: {
            Symbol* s = symbol(ownerId);
            return s ? s->items.get() : nullptr;
        }
        case 1: {
            SchComp* c = circuitObj<SchComp>(&Circuit::schComps, ownerId);
            return c ? c->texts.get(*c) : nullptr;
        }
        case 2: {
            LayComp* c = circuitObj<LayComp>(&Circuit::layComps, ownerId);
            return c ? c->texts.get(*c) : nullptr;
        }
        case 3: {
            Circuit* c = curCircuit();
            return c ? c->layoutTexts.get() : nullptr;
        }
        case 4: {
            Circuit* c = curCircuit();
            auto* b = c ? static_cast<Branch*>(mapFind(*c->branches, ownerId)) : nullptr;
            return b ? b->texts.get() : nullptr;
        }
        default:
            return nullptr;
    }
}

}  // namespace
}  // namespace oxlkrn

using namespace oxlkrn;

int32_t IA_AppendOwnedItem(int32_t owner, int32_t ownerId, const KItemRecord& rec, int32_t status) {
    if (rec.kind < 1 || rec.kind > 8) return fail("unknown item kind");
    Array* a = ownedItems(owner, ownerId);
    if (!a) return fail("cannot add to array");
    auto it = std::make_unique<Item>();
    it->r = ItemRec(rec);
    it->status = status;
    if ((rec.kind == 6 || rec.kind == 8) && rec.text)
        it->text = std::string_view(rec.text, strnlen(rec.text, 255));
    if (rec.kind == 8 && rec.fontName) it->font = std::string_view(rec.fontName, strnlen(rec.fontName, 63));
    it->array = a;
    roomForItems(*a);
    a->elems.push_back(std::move(it));
    return static_cast<int32_t>(a->elems.size());
}
