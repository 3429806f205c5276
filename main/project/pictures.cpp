#include "main/project/pictures.h"

#include "main/project/project_helpers.h"
#include "oxlkrn/kernel.h"

namespace oxl::main {

namespace {
// From the last index down, so the indices still to visit stay valid after a removal.
template <class Match>
void deletePictures(Match match) {
    const int32_t n = OA_GetCount(DB_BitMapArray());
    for (int32_t i = n; i >= 1; --i) {
        GraphicItemRecord record;
        if (I_ReadItem(OA_Object(DB_BitMapArray(), i), record) == 0) continue;
        if (match(record)) OA_Delete(DB_BitMapArray(), i);
    }
}
}  // namespace

void DeleteCircuitPictures(int32_t circuitId) {
    deletePictures([&](const GraphicItemRecord& r) { return r.k4 == circuitId; });
}

void DeletePagePictures(int32_t circuitId, int32_t pageId) {
    deletePictures([&](const GraphicItemRecord& r) { return r.k4 == circuitId && r.k3 == pageId; });
}

}  // namespace oxl::main
