/*
 * Places, moves, renews, counts and deletes the GND tags in the branches' text arrays, and keeps
 * the ground net in step with them. A placement runs through one GndPlacement: SetGndNode mode 0
 * makes the tag on the branch the caller picked and records its net, MoveGndTag shifts it, and
 * mode 1 or 2 keeps or drops it. The ground net lives in spicedata::GroundNet(), shared state that
 * SetGndNode and RefreshGndTags write and NodeZeroNet reads.
 */
#include "spice/tools/gnd_node.h"

#include <QList>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "shared/spicedata/netlist.h"

namespace oxl::spice {
namespace {

// Gives 0 when the branch cannot be read; SetGndNode takes that as no net and makes no tag.
int32_t branchNet(int32_t branch) {
    KBranchRecord rec;
    return B_ReadBranch(branch, rec) > 0 ? rec.netOrBus : 0;
}

// Deletes the GND tags of every branch of the net within the page scope (0 current page, -1 every page).
void deleteTagsOfNet(int32_t net, int32_t scope) {
    if (net == 0) return;
    int32_t pos = OM_GetFirst(DB_BranchMap());
    while (const int32_t b = B_SearchNetPage(pos, 0, net, scope)) {
        const int32_t texts = B_BranchTextArray(b);
        if (!texts || OA_GetCount(texts) == 0) continue;
        // The index is not advanced after a deletion: the search resumes at the same place, so an
        // entry that moved into the gap would not be passed over.
        for (int32_t i = 1; (i = IA_SearchMaskLink(texts, i, 16, 0)) != 0;) OA_Delete(texts, i);
    }
}

}  // namespace

// A net named N5 gives [N5 as "GND" Node]; net 0 or a missing name leaves the name part empty.
QString GndTagText(int32_t net) {
    const char* name = net ? O_GetName(N_Net(net)) : nullptr;
    return QStringLiteral("[") + compat::fromAnsi(name ? name : "") + QStringLiteral(" as \"GND\" Node]");
}

int32_t AddBranchTag(GndPlacement& p, int32_t x, int32_t y, const QString& text, int32_t style,
                     int32_t link) {
    // Cleared first, so the exits before the tag is added leave 0, which SetGndNode and MoveGndTag
    // read as no tag.
    p.index = 0;
    const int32_t texts = B_BranchTextArray(p.branch);
    if (!texts) return 1;
    // Entry 1 of the text size table: three Longs.
    int32_t a = 0, b = 0, c = 0;
    if (const uint8_t* t = DB_TextSizeTable()) {
        // Entry 0 takes the first three int32 values, so entry 1 starts 12 bytes in. Without a
        // table the three sizes stay 0.
        const auto* v = reinterpret_cast<const int32_t*>(t) + 3;
        a = v[0], b = v[1], c = v[2];
    }
    const QByteArray bytes = compat::toAnsi(text);
    const int32_t item = I_MakeText(x, y, 0, a, b, bytes.constData(), 16, style, c);
    if (!item) return 1;
    I_ChangeItemLink(item, link);
    p.index = OA_Add(texts, item);
    if (p.index == 0) return 1;
    KItemRecord rec;
    // The stored entry must read back as type 6, which MoveGndTag and RefreshGndTags also demand
    // before they use a tag; otherwise it is taken out again.
    if (I_ReadItem(B_BranchText(p.branch, p.index), rec) != 6) {
        OA_Delete(texts, p.index);
        p.index = 0;
        return 1;
    }
    return 0;
}

int32_t SetGndNode(GndPlacement& p, int mode, int32_t x, int32_t y) {
    // Read before the switch because mode 3 clears the ground net and still needs the old one to
    // find its tags.
    p.previousNet = spicedata::GroundNet();
    switch (mode) {
        case 0: {
            p.index = 0;
            // Mode 1 relies on this net, so the same placement must be passed to both steps.
            p.net = branchNet(p.branch);
            const int32_t texts = B_BranchTextArray(p.branch);
            if (!texts || p.net == 0) return 1;
            return AddBranchTag(p, x, y, GndTagText(p.net), 46, 0);
        }
        case 1:
            // A subcircuit node tag or a further tag of the ground net: the ground stays where it is.
            if (p.kind != 0) return 0;
            // The new tag hangs on a branch of the new net, so the old net's tags go without it.
            if (p.previousNet != 0 && p.previousNet != p.net) deleteTagsOfNet(p.previousNet, -1);
            spicedata::GroundNet() = p.net;
            return 0;
        case 2:
            // Cancelling touches the new tag alone: mode 0 changed neither the ground net nor the
            // old tags, so nothing has to be put back. The cleared index makes a second cancel do
            // nothing.
            if (p.index) OA_Delete(B_BranchTextArray(p.branch), p.index);
            p.index = 0;
            return 0;
        case 3:
            spicedata::GroundNet() = 0;
            deleteTagsOfNet(p.previousNet, -1);
            return 0;
        default:
            return 1;
    }
}

int32_t NodeZeroNet() {
    const int32_t g = spicedata::GroundNet();
    return g != 0 ? g : OM_FindName(DB_NetMap(), "SPL0");
}

void EraseOldGndTags(int32_t dc, const GndPlacement& p, int32_t background, int32_t drawMode) {
    // Wiping is limited to a kind 0 placement that changes the ground net, matching the case in
    // which mode 1 deletes old tags.
    if (p.kind != 0 || p.index == 0 || p.previousNet == 0 || p.previousNet == p.net) return;
    QList<int32_t> wiped;
    G_SetDrawMode(dc, 8);  // single colour: the texts take the context's colour
    G_SetColor(dc, background);
    int32_t pos = OM_GetFirst(DB_BranchMap());
    while (const int32_t b = B_SearchNetPage(pos, 0, p.previousNet, 0)) {
        const int32_t texts = B_BranchTextArray(b);
        if (!texts) continue;
        for (int32_t i = 1; (i = IA_SearchMaskLink(texts, i, 16, 0)) != 0; ++i)
            if (b != p.branch || i != p.index) {
                B_DrawBranchText(dc, b, i);
                if (!wiped.contains(b)) wiped << b;
            }
    }
    // The wires the tags lay over are drawn again.
    G_SetDrawMode(dc, drawMode);
    // Drawn only after all tags are wiped, since a later wipe could cut through a wire already
    // restored.
    for (const int32_t b : wiped) B_DrawAllRecords(dc, b, 1);
}

bool MoveGndTag(const GndPlacement& p, int32_t x, int32_t y) {
    if (!p.index) return false;
    const int32_t item = B_BranchText(p.branch, p.index);
    KItemRecord rec;
    if (!item || I_ReadItem(item, rec) != 6) return false;
    rec.x = x;
    rec.y = y;
    return I_ChangeItemXY(item, rec) != 0;
}

// In mode 0, bit 256 marks the tags already dealt with in this run. A renewed tag is appended to
// the very array being searched, so without the bit the loop would meet it again and count it
// twice. The bit is cleared before and after each branch's pass.
int32_t RefreshGndTags(int mode) {
    spicedata::GroundNet() = 0;
    int32_t count = 0;
    const int32_t map = DB_BranchMap();
    int32_t pos = OM_GetFirst(map);
    while (const int32_t b = OM_SearchMask(map, pos, 0, 0)) {
        if (O_GetStatus(B_Branch(b)) & 2) continue;
        const int32_t texts = B_BranchTextArray(b);
        if (!texts || OA_GetCount(texts) == 0) continue;
        OA_MaskAll(texts, 0, 256);
        for (int32_t i = 1; (i = IA_SearchMaskLink(texts, i, 16, 0)) != 0;) {
            const int32_t item = B_BranchText(b, i);
            if (mode == 1) {
                O_Mask(item, 0, 1);
                ++count;
                ++i;
                continue;
            }
            KItemRecord rec;
            if (I_ReadItem(item, rec) != 6 || (O_GetStatus(item) & 256)) {
                ++i;
                continue;
            }
            const int32_t net = branchNet(b);
            // The first tag whose net is not 0 decides; tags on other nets are still renewed and
            // counted.
            if (spicedata::GroundNet() == 0) spicedata::GroundNet() = net;
            ++count;
            const QByteArray text = compat::toAnsi(GndTagText(net));
            if (rec.text && text == QByteArray(rec.text)) {
                O_Mask(item, 256, 256);
                ++i;
                continue;
            }
            // Renewed at the end of the array, passed over later by its bit 256.
            const int32_t renewed = I_MakeText(rec.x, rec.y, rec.angle, rec.k1, rec.k2, text.constData(), 16,
                                               rec.style1, rec.width);
            // The old tag is deleted only once its replacement is in the array, so a failure here
            // or in OA_Add keeps the old text.
            if (!renewed) {
                ++i;
                continue;
            }
            I_ChangeItemLink(renewed, 0);
            const int32_t index = OA_Add(texts, renewed);
            if (index == 0) {
                ++i;
                continue;
            }
            // 257 is 256 + 1: the renewed tag is marked as done and also gets bit 1, the mark that
            // mode 1 clears.
            O_Mask(B_BranchText(b, index), 257, 257);
            OA_Delete(texts, i);
        }
        OA_MaskAll(texts, 0, 256);
    }
    return count;
}

int32_t CountGndTags(int32_t net) {
    int32_t count = 0;
    const int32_t map = DB_BranchMap();
    int32_t pos = OM_GetFirst(map);
    while (const int32_t b = OM_SearchMask(map, pos, 0, 0)) {
        if (net != 0 && branchNet(b) != net) continue;
        const int32_t texts = B_BranchTextArray(b);
        if (!texts) continue;
        for (int32_t i = 1; (i = IA_SearchMaskLink(texts, i, 16, 0)) != 0; ++i) ++count;
    }
    return count;
}

QList<int32_t> GndTaggedNets() {
    QList<int32_t> nets;
    const int32_t map = DB_BranchMap();
    int32_t pos = OM_GetFirst(map);
    while (const int32_t b = OM_SearchMask(map, pos, 0, 0)) {
        if (O_GetStatus(B_Branch(b)) & 2) continue;
        const int32_t texts = B_BranchTextArray(b);
        if (!texts || IA_SearchMaskLink(texts, 1, 16, 0) == 0) continue;
        const int32_t net = branchNet(b);
        // Tags met on nets 7, 4 and 7 give the list 7, 4.
        if (net && !nets.contains(net)) nets << net;
    }
    return nets;
}

}  // namespace oxl::spice
