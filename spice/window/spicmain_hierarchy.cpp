// The SPICE editor's circuit hierarchy: the descent into a subcircuit and the return to its parent, and
// what follows the circuit shown (its result marks, element id tags, sub-sheet assignments of old designs).
#include "spice/window/SPICMAIN.h"

#include <QApplication>

#include "oxlkrn/kernel.h"
#include "shared/helpers/spice_records.h"
#include "shared/services/help.h"
#include "shared/services/module_state.h"
#include "shared/spicedata/hierarchy.h"
#include "shared/spicedata/records.h"
#include "shared/spicedata/result_marks.h"
#include "spice/data/hier_stack.h"
#include "spice/tools/subckt_nodes.h"

namespace oxl::spice {

// Older designs keep sub-sheet assignments on symbols: they move onto the symbols' components.
void SPICMAIN::CheckHierarchySymbols() {
    spicedata::CheckHierarchySymbols(shared::DeleteSpiceStringFiles, m_.TextStyleByte);
}

void SPICMAIN::RefreshResultMarks(int mode) {
    if (DB_CurHier() < 1) return;
    int32_t status = 0;
    if (mode == 0) {
        // Read afresh for the circuit shown, so no run takes a list read before marks were placed.
        spicedata::ForgetResultMarks();
        spicedata::EnsureResultMarksOf(DB_CurHier());
        for (spicedata::ResultMark& m : Marks()) MoveResultMark(m, m.TextX, m.TextY);
        RequestRedraw();
    } else if (mode == 1) {
        spicedata::SaveNodeMarks(status, Marks());
    }
}

void SPICMAIN::RenewElementIdTags() {
    const int32_t start = DB_CurHier();
    if (start < 1) return;
    const int32_t map = DB_HierarchyMap();
    int32_t pos = OM_GetFirst(map);
    while (const int32_t h = OM_SearchMask(map, pos, 0, 0)) {
        if (h < 1 || DB_SetCurHier(h) == 0) continue;
        const int32_t comps = DB_SchCompMap();
        int32_t cp = OM_GetFirst(comps);
        while (const int32_t c = OM_SearchMask(comps, cp, 0, 0)) {
            int32_t index = 0;
            PlaceComponentIdTag(c, 1, 0, 0, index);
        }
    }
    DB_SetCurHier(start);
}

void SPICMAIN::DescendIntoSubcircuit(int32_t component, bool changeAssignment) {
    ChangeAssignment = false;
    KComponentRecord rec;
    if (C_ReadComponent(component, rec) == 0) return;
    int32_t circuit = 0, fromComponent = 0;
    QString name;
    spicedata::FindSubHierarchy(circuit, name, fromComponent, component, rec.symbolId);
    // SPICHIER assigns a circuit below the component (or, reassigning, another one or none).
    const auto assign = [&](bool reassign) {
        ChangeAssignment = reassign;
        AssignComponent = component;
        ChosenCircuit = 0;
        AssignmentChanged = false;
        ShowDialogAtMain(QStringLiteral("SPICHIER"));
        if (AssignmentChanged) {
            NetlistUpToDate = false;
            MarkDesignChanged();
            RequestRedraw();
        }
        return ChosenCircuit;
    };
    if (changeAssignment) {
        if (circuit == 0) return;
        circuit = assign(true);
        if (circuit == 0) return;
        menus.SetOSTValue(1, false);
    } else if (circuit == 0) {
        circuit = assign(false);
        if (circuit == 0) return;
    }
    DB_ChangePageDispl(m_.CurPageId, view.ViewOriginX, view.ViewOriginY, 1, view.ViewZoom);
    int32_t status = 1;
    PushHierStack(m_, status, component);
    if (status != 0) return;
    RefreshGndTags(1);
    RefreshSubcircuitNodeTags(1);
    RefreshResultMarks(1);
    DB_SetCurHier(circuit);
    MakeHeap(1, 0);
    MakeHeap(2, 0);
    MakeHeap(3, 0);
    shared::SendAppCommandAll(ctx_, QStringLiteral("UP"));
}

bool SPICMAIN::ReturnToParentCircuit() {
    // The circuit shown changes under every module: not while another one is busy (it says which).
    if (DB_CurHier() < 1 || !NoModuleBusy()) return false;
    ReadHierStack(m_);
    if (m_.HierStack.size() < 2) {
        QApplication::beep();
        return false;
    }
    int32_t status = 1;
    PopHierStack(m_, status);
    if (status != 0) {
        QApplication::beep();
        return false;
    }
    // A parent the design no longer holds is left behind: the next return goes on to its own parent.
    const int32_t parent = FindStackHierarchy(m_.PoppedHierEntry);
    if (parent <= 0) return false;
    RefreshGndTags(1);
    RefreshSubcircuitNodeTags(1);
    RefreshResultMarks(1);
    DB_SetCurHier(parent);
    MakeHeap(1, 0);
    MakeHeap(2, 0);
    MakeHeap(3, 0);
    shared::SendAppCommandAll(ctx_, QStringLiteral("UP"));
    return true;
}

void SPICMAIN::RunShortcutCommand(int entry) {
    if (!NoModuleBusy()) return;
    shared::ShowContextHelp(ctx_, 11, CurrentFunctionSet, entry + 1, 0);
    if (CurrentFunctionSet == 1 && entry == 2) ReturnToParentCircuit();
}

}  // namespace oxl::spice
