/*
 * Removes design objects by marking and sweeping: a mask bit is set on a component's points or
 * nodes, then the branches, traces or nets carrying that bit are found and the marked parts taken
 * out. A branch or trace left with fewer than two points is deleted whole, together with junctions
 * and vias that no other line refers to. Wires are cut before nodes, because a net counts as
 * unused only once its nodes, branches and traces are gone. The kernel's node view is shared
 * state: 0 is the schematic side, 1 the layout side, and the layout routines end by setting it to
 * 0.
 */
#include "main/project/page_maintenance.h"

#include <array>

#include "main/project/project_helpers.h"
#include "oxlkrn/kernel.h"
#include "platform/ui/interaction.h"
#include "shared/module_context.h"

namespace oxl::main {

namespace {

bool readBranch(int32_t branch, KBranchRecord& r) {
    return B_ReadBranch(branch, r) != 0;
}

// Whether any net branch of the net (bus false) or any branch of the bus, on any page, has a point of the
// kind bits referring to ref.
bool branchesOfRefer(int32_t isBus, int32_t id, int32_t kindBits, int32_t ref) {
    int32_t pos = OM_GetFirst(DB_BranchMap());
    for (;;) {
        // The search moves pos forward itself, and 0 ends the walk. -1 asks for bus branches, 0
        // for net branches; the last -1 leaves the page open.
        const int32_t b = B_SearchNetPage(pos, isBus ? -1 : 0, id, -1);
        if (b == 0) return false;
        KBranchPointRecord p;
        if (B_SearchRecordMaskRef(b, 1, kindBits, ref, p) > 0) return true;
    }
}

// Any net branch of any net referring to ref with the kind bits.
bool anyNetBranchRefers(int32_t kindBits, int32_t ref) {
    int32_t pos = OM_GetFirst(DB_BranchMap());
    for (;;) {
        const int32_t b = OM_SearchMask(DB_BranchMap(), pos, 0, 0);
        if (b == 0) return false;
        KBranchRecord r;
        // Status bit 2 marks a bus branch. Those are skipped here, since the caller searches the
        // bus's own branches separately.
        if (!readBranch(b, r) || (r.status & 2) != 0) continue;
        KBranchPointRecord p;
        if (B_SearchRecordMaskRef(b, 1, kindBits, ref, p) > 0) return true;
    }
}

}  // namespace

// Deletes the net once it has no nodes, no branch on a page and no trace. A member of a bus first
// gives up its slot and the bus's number texts are rebuilt, so the bus no longer lists the net
// when it goes.
bool DeleteNetIfUnused(int32_t net) {
    if (OM_GetCount(N_NodeMap(net)) > 0) return false;
    if (B_FindNetPage(0, net, -1) > 0) return false;
    if (T_FindNet(net) > 0) return false;
    int32_t index = 0;
    const int32_t bus = N_FindBusMember(net, index);
    if (bus > 0) {
        N_DeleteBusMember(bus, index);
        RenumberBusMemberTexts(bus);
    }
    return OM_Delete(DB_NetMap(), net) != 0;
}

// Rebuilds the number texts on the branches of the bus's member nets. Slot k shows k - 1 but is
// linked as k: the third slot shows "2" and carries link 3. Empty slots are passed over without
// ending the list.
void RenumberBusMemberTexts(int32_t bus) {
    KBusRecord busRecord;
    if (N_ReadBus(bus, busRecord) == 0) return;
    for (int32_t k = 1; k <= busRecord.slotCount; ++k) {
        const int32_t net = N_ReadBusMember(bus, k - 1);
        if (net == 0) continue;
        int32_t pos = OM_GetFirst(DB_BranchMap());
        for (;;) {
            const int32_t branch = B_SearchNetPage(pos, 0, net, -1);
            if (branch == 0) break;
            if (branch < 0) continue;
            const int32_t texts = B_BranchTextArray(branch);
            for (;;) {
                // Bit 8 picks the texts still to be replaced. The new ones are made with 256
                // instead; with bit 8 set at once, this search would find them again and not end.
                const int32_t index = OA_SearchMask(texts, 1, 8);
                if (index == 0) break;
                GraphicItemRecord r;
                I_ReadItem(B_BranchText(branch, index), r);
                OA_Delete(texts, index);
                const QByteArray number = QByteArray::number(k - 1);
                const int32_t item =
                    I_MakeText(r.x, r.y, r.angle, r.k1, r.k2, number.constData(), 256, r.style1, r.width);
                if (item == 0) break;
                I_ChangeItemLink(item, k);
                OA_Add(texts, item);
            }
            // The new texts now trade the temporary 256 for bits 1 and 8 (265 = 256 + 8 + 1, of
            // which 9 stays set), so the next renumbering finds them.
            for (int32_t i = 1; i <= OA_GetCount(texts); ++i) {
                const int32_t item = OA_Object(texts, i);
                if (O_GetStatus(item) & 256) O_Mask(item, 9, 265);
            }
        }
    }
}

// Slots can be empty, so the filled ones are counted instead of going by slotCount: a bus with
// four empty slots still goes if no bus branch is left.
bool DeleteBusIfUnused(int32_t bus) {
    KBusRecord r;
    if (N_ReadBus(bus, r) == 0) return false;
    int32_t members = 0;
    for (int32_t i = 0; i < r.slotCount; ++i)
        if (N_ReadBusMember(bus, i) != 0) ++members;
    if (members > 0) return false;
    if (B_FindNetPage(1, bus, -1) >= 1) return false;
    return OM_Delete(DB_BusMap(), bus) != 0;
}

// Takes the branch apart point by point and releases what the points referred to: a junction
// without another user goes to heap 2, a node without another branch of its net loses status bit
// 2. An unreadable branch is left alone.
void DeleteBranch(int32_t branch) {
    KBranchRecord br;
    if (!readBranch(branch, br)) return;
    const bool isBus = (br.status & 2) != 0;
    int32_t from = 1;
    for (;;) {
        KBranchPointRecord p;
        const int32_t index = B_SearchRecordMaskRef(branch, from, 6, 0, p);
        if (index == 0) break;
        // The record must go before other users are looked for: this branch is still in the map
        // and would count as a user of its own point. The following records move up, so the search
        // resumes at the same index.
        B_DeleteRecord(branch, index);
        from = index;
        const int32_t kind = p.kind & 6;
        bool used = false;
        if (!isBus) {
            used = branchesOfRefer(false, br.netOrBus, kind, p.ref);
            // A member net can share a junction with its bus, so the bus's branches are asked as
            // well before the junction is given up.
            if (!used && (kind & 4)) {
                int32_t member = 0;
                const int32_t bus =
                    (O_GetStatus(N_Net(br.netOrBus)) & 8) ? N_FindBusMember(br.netOrBus, member) : 0;
                if (bus > 0) used = branchesOfRefer(true, bus, 4, p.ref);
            }
        } else if (kind & 4) {
            used = branchesOfRefer(true, br.netOrBus, 4, p.ref) || anyNetBranchRefers(4, p.ref);
        } else {
            used = true;  // a bus branch holds no node ends
        }
        if (used) continue;
        if (kind & 4) {
            AddToHeap(0, p.ref, 2);
        } else if (kind & 2) {
            O_Mask(N_Node(br.netOrBus, p.ref), 0, 2);
        }
    }
    OM_Delete(DB_BranchMap(), branch);
    if (!isBus) {
        int32_t member = 0;
        const int32_t bus = N_FindBusMember(br.netOrBus, member);
        if (bus > 0) UpdateBusJunctions(bus);
    }
}

// Looks for junctions with status bit 2 that no branch other than the current bus branch uses.
// Points at the junction are marked with 64, the current branch's mark is removed, and if no
// marked branch remains the junction's status changes. Bit 64 is scratch here and must be clear on
// the branches beforehand.
void UpdateBusJunctions(int32_t bus) {
    int32_t pos = OM_GetFirst(DB_BranchMap());
    for (;;) {
        const int32_t branch = B_SearchNetPage(pos, -1, bus, -1);
        if (branch == 0) break;
        if (branch < 0) continue;
        KBranchRecord br;
        if (!readBranch(branch, br)) continue;
        for (int32_t k = 1; k <= br.recordCount; ++k) {
            KBranchPointRecord p;
            if (B_ReadRecord(branch, k, p) == 0 || (p.kind & 4) == 0) continue;
            KJunctionRecord j;
            if (J_ReadJunction(p.ref, j) == 0 || (j.status & 2) == 0) continue;
            B_MaskSelRecords(4, p.ref, 64, 64, 0, 0, 0, 0);
            O_Mask(B_Branch(branch), 0, 64);
            // Mask -1 covers the whole status, so it becomes exactly 4. Bit 2 is gone with it, and
            // the test above skips this junction from then on.
            if (OM_FindMask(DB_BranchMap(), 64, 64) == 0) O_Mask(J_Junction(p.ref), 4, -1);
            OM_MaskAll(DB_BranchMap(), 0, 64);
        }
    }
}

// Removes the points marked with mask. With a component the marks are set here from its nodes;
// with 0 they must already be there.
void CutBranchRecords(int32_t component, int32_t flag, int32_t mask) {
    if (component != 0) B_MaskNodeRecords(component, flag, mask, mask, mask, mask, 1, 1);
    int32_t pos = OM_GetFirst(DB_BranchMap());
    for (;;) {
        const int32_t branch = OM_SearchMask(DB_BranchMap(), pos, mask, mask);
        if (branch == 0) break;
        if (branch < 0) continue;  // page outlines stay
        O_Mask(B_Branch(branch), 0, mask);
        // Delete every point marked with the mask, searching again from the same index after a delete.
        for (int32_t from = 1;;) {
            KBranchPointRecord p;
            const int32_t index = B_SearchRecordMaskRef(branch, from, mask, 0, p);
            if (index == 0) break;
            B_DeleteRecord(branch, index);
            from = index;
        }
        KBranchRecord br;
        if (readBranch(branch, br) && br.recordCount < 2) {
            DeleteBranch(branch);
            // The branch that pos stood on is gone, so the search starts over. Branches already
            // handled have lost their mark and don't come up twice.
            pos = OM_GetFirst(DB_BranchMap());
        }
    }
}

// Marks the component's nodes, or with component 0 uses marks already set, then empties each
// marked net of them and deletes the net if nothing else uses it. A view other than 0 or 1 keeps
// the current node view.
void DeleteMarkedNodes(int32_t view, int32_t component, int32_t flag, int32_t mask) {
    if (view == 0 || view == 1) N_SetNodeView(view);
    if (component != 0) N_MaskCompNodes(component, flag, mask, mask, mask, mask);
    int32_t pos = OM_GetFirst(DB_NetMap());
    for (;;) {
        const int32_t net = OM_SearchMask(DB_NetMap(), pos, mask, mask);
        if (net == 0) break;
        O_Mask(N_Net(net), 0, mask);
        for (;;) {
            int32_t npos = OM_GetFirst(N_NodeMap(net));
            const int32_t node = OM_SearchMask(N_NodeMap(net), npos, mask, mask);
            if (node == 0) break;
            // The inner search restarts from the first node each round, so a node that can't be
            // removed would be found for ever without this exit.
            if (AddToHeap(N_NodeMap(net), node, 3) == 0) break;
        }
        if (DeleteNetIfUnused(net)) pos = OM_GetFirst(DB_NetMap());
    }
}

// The order matters: the branch points are found through the component's nodes, and the nets can
// only be dropped when both are gone.
void DeleteSchComponent(int32_t component, int32_t circuitId) {
    N_SetNodeView(0);
    CutBranchRecords(component, 0, 8192);
    DeleteMarkedNodes(0, component, 0, 8192);
    OM_Delete(DB_SchCompMap(), component);
    // Record names end in the circuit's last two digits and the component id: circuit 7 and
    // component 15 give "!SEX0715".
    const QString code = QString::number(circuitId % 100).rightJustified(2, u'0');
    for (const char* record : {"!SEX", "!SFN", "!SEP", "!SMP", "!SNM", "!SPOLY", "!SFILE", "!MSTRING"}) {
        const QByteArray name = QByteArray(record) + code.toLatin1() + QByteArray::number(component);
        const int32_t id = OM_FindName(DB_FileMap(), name.constData());
        if (id != 0) OM_Delete(DB_FileMap(), id);
    }
}

void ReadComponentRecord(int32_t& status, int32_t component, KComponentRecord& record, QString& name) {
    status = 1;
    if (C_ReadComponent(component, record) == 0) return;
    name = KernelText(record.name);
    status = 0;
}

// Takes the gate out of its layout component and gives it a free "Unpck" name. The layout
// component is then detached from its nets, and deleted if no gate slot remains. A component that
// isn't packed is left unchanged.
void UnpackComponent(shared::ModuleContext& ctx, int32_t component, const KComponentRecord& record) {
    const int32_t layout = record.layoutCompId;
    if (layout == 0 || record.gate == 0) return;
    // Clean the gate list of empty entries first.
    for (;;) {
        KLayoutCompRecord l;
        // Read again each round, because a deletion changes gateSlots.
        if (L_ReadComponent(layout, l) == 0) break;
        int32_t empty = 0;
        for (int32_t i = 1; i <= l.gateSlots; ++i)
            if (L_GetSchCompId(layout, i) == 0) {
                empty = i;
                break;
            }
        if (empty == 0) break;
        if (L_DeleteSchCompId(layout, empty) == 0) break;
    }
    KLayoutCompRecord l;
    if (L_ReadComponent(layout, l) != 0) {
        for (int32_t i = 1; i <= l.gateSlots; ++i) {
            if (L_GetSchCompId(layout, i) != component) continue;
            L_DeleteSchCompId(layout, i);
            C_ChangeCompPackInfo(component, 0, 0);
            const int32_t texts = C_CompTextArray(component);
            // Mask 22 is 16 + 4 + 2. After a deletion the search goes on at the same index, where
            // the next text now stands.
            for (int32_t t = OA_SearchMask(texts, 1, 22); t != 0; t = OA_SearchMask(texts, t, 22))
                OA_Delete(texts, t);
            int32_t status = 0;
            QString name;
            NextFreeName(status, DB_SchCompMap(), QStringLiteral("Unpck"), name);
            // On failure name is the bare prefix, and the renaming below still runs with it.
            if (status != 0) ShowPageError(ctx, 7, QStringLiteral("Unpck"), QString());
            O_Rename(C_Component(component), Ansi(name).constData());
            break;
        }
    }
    if (L_ReadComponent(layout, l) != 0) {
        DetachLayoutComponent(layout, 128);
        if (L_ReadComponent(layout, l) != 0 && l.gateSlots == 0) DeleteLayoutComponent(layout);
    }
}

// Cuts the layout side of the component's nodes from their traces but keeps the nodes and nets.
// The nodes keep their 128 mark, since CutTraceRecords tests it afterwards.
void DetachLayoutComponent(int32_t layout, int32_t mask) {
    T_MaskNodeRecords(layout, 0, 128, 128, 128, 128, 0, 0);
    int32_t pos = OM_GetFirst(DB_NetMap());
    for (;;) {
        const int32_t net = OM_SearchMask(DB_NetMap(), pos, mask, mask);
        if (net == 0) break;
        int32_t npos = OM_GetFirst(N_NodeMap(net));
        for (;;) {
            const int32_t node = OM_SearchMask(N_NodeMap(net), npos, mask, mask);
            if (node == 0) break;
            KNodeRecord n;
            if (N_ReadNode(net, node, n) == 0) continue;
            O_Mask(N_Node(net, node), 0, 4);
            N_SetNodeView(1);
            N_ChangeNode(net, node, 0, 0);
            N_SetNodeView(0);
        }
    }
    // Layout 0 skips the marking; status mask 128 limits the cut to points whose node still
    // carries the mark.
    CutTraceRecords(0, 0, 128, 128);
    N_SetNodeView(0);
}

void DeleteLayoutComponent(int32_t layout) {
    CutTraceRecords(layout, 0, 8192, 0);
    DeleteMarkedNodes(1, layout, 0, 8192);
    OM_Delete(DB_LayCompMap(), layout);
    N_SetNodeView(0);
}

// Removes trace points marked with mask. A statusMask of 0 takes them all; otherwise a point goes
// only if its node has one of those status bits, and the others just lose their mark.
void CutTraceRecords(int32_t layout, int32_t flag, int32_t mask, int32_t statusMask) {
    if (layout != 0) T_MaskNodeRecords(layout, flag, mask, mask, mask, mask, 0, 0);
    int32_t pos = OM_GetFirst(DB_TraceMap());
    for (;;) {
        const int32_t trace = OM_SearchMask(DB_TraceMap(), pos, mask, mask);
        if (trace <= 0) break;
        O_Mask(T_Trace(trace), 0, mask);
        KTraceRecord tr;
        if (T_ReadTrace(trace, tr) == 0) continue;
        for (int32_t i = 1;;) {
            KTracePointRecord p;
            const int32_t index = T_SearchRecordMaskRef(trace, i, mask, 0, p);
            if (index == 0) break;
            if (statusMask == 0 || (O_GetStatus(N_Node(tr.net, p.ref)) & statusMask) != 0) {
                T_DeleteRecord(trace, index);
                i = index;
            } else {
                T_MaskRecord(trace, index, 0, mask);
                // This record stays, so the search must step past it; after a deletion the same
                // index already holds the next one.
                i = index + 1;
            }
        }
        if (T_ReadTrace(trace, tr) != 0 && tr.recordCount < 2) {
            DeleteShortTrace(trace);
            pos = OM_GetFirst(DB_TraceMap());
        }
    }
}

// Counterpart of DeleteBranch for traces. Other users are looked for among the traces of the same
// net, after the record is gone so that this trace doesn't count itself.
void DeleteShortTrace(int32_t trace) {
    KTraceRecord tr;
    if (T_ReadTrace(trace, tr) == 0) return;
    int32_t from = 1;
    for (;;) {
        KTracePointRecord p;
        const int32_t index = T_SearchRecordMaskRef(trace, from, 14, 0, p);
        if (index == 0) break;
        T_DeleteRecord(trace, index);
        from = index;
        const int32_t kind = p.flags & 14;
        bool used = false;
        int32_t pos = OM_GetFirst(DB_TraceMap());
        for (;;) {
            const int32_t other = T_SearchNet(pos, tr.net);
            if (other == 0) break;
            KTracePointRecord q;
            if (T_SearchRecordMaskRef(other, 1, kind, p.ref, q) > 0) {
                used = true;
                break;
            }
        }
        if (used) continue;
        if (kind & 8)
            OM_Delete(DB_ViaMap(), p.ref);
        else if (kind & 4)
            AddToHeap(0, p.ref, 1);
        else if (kind & 2)
            O_Mask(N_Node(tr.net, p.ref), 0, 4);
    }
    OM_Delete(DB_TraceMap(), trace);
}

// The view must be 0 or 1: with another value neither component map is searched and the symbol is
// deleted.
int32_t DeleteSymbolIfUnused(int32_t view, int32_t symbol) {
    if (view == 0) {
        int32_t pos = OM_GetFirst(DB_SchCompMap());
        if (C_SearchSymbol(pos, symbol) > 0) return 1;
    } else if (view == 1) {
        int32_t pos = OM_GetFirst(DB_LayCompMap());
        if (L_SearchSymbol(pos, symbol) > 0) return 1;
    }
    OM_Delete(DB_SymbMap(), symbol);
    return 0;
}

// If the kernel finds no free number, status is 1 and name falls back to the prefix, so the caller
// still has a text to use.
void NextFreeName(int32_t& status, int32_t map, const QString& prefix, QString& name) {
    std::array<char, 1024> buffer{};
    if (OM_FindNextFreeNumSuffix(map, Ansi(prefix).constData(), buffer.data()) < 1) {
        status = 1;
        name = prefix;
        return;
    }
    name = KernelText(buffer.data());
    status = 0;
}

void ShowPageError(shared::ModuleContext& ctx, int code, const QString& name, const QString& msgBoxTitle) {
    QString text;
    int style = ui::mb::OKOnly | ui::mb::SystemModal | ui::mb::Exclamation;
    switch (code) {
        case 1:
            text = shared::Msg(ctx, "Can't delete Page: ", "99341") + name;
            break;
        case 7:
            text = shared::Msg(ctx, "Cant't assign number to Prefix: ", "99395") + name;
            break;
        case 10:
            text = shared::Msg(ctx, "Error Loading Explorer Profile", "10325") + name;
            break;
        default:
            text = shared::Msg(ctx, "Unknown Error", "991362");
            style = ui::mb::OKOnly | ui::mb::SystemModal | ui::mb::Critical;
            break;
    }
    const QString title = ProjectMessageTitle(ctx, QStringLiteral("Oxlen 2000"), msgBoxTitle);
    ctx.ui().msgBox(text, style, title);
}

}  // namespace oxl::main
