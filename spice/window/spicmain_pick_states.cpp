// The SPICE editor's pick states: an item picked or placed follows the pointer (dragged, turned, sized
// by the option tools) until a click commits it or Esc puts it back.
#include "spice/window/SPICMAIN.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/os/keys.h"
#include "shared/services/module_state.h"
#include "shared/services/window_helpers.h"
#include "shared/spicedata/records.h"

namespace oxl::spice {

// Whatever is picked (PickedComponent, PickedBranch, gndPlacement) must be filled in before the
// call, because the start place, the saved record and the wire highlight are read from it here.
// EndPickState is the counterpart that clears the state and turns the function tools on again.
void SPICMAIN::SetPickState(int state) {
    m_.PickState = state;
    OperationState = state;
    SnapRestart = true;
    dragStatus_.clear();
    SetFunctionToolsEnabled(false);
    shared::PublishModuleState(ctx_, -1, state);
    // In the listed states something follows the pointer. The flag lets DragPickState move it and
    // makes ViewMouseMove show the pick box. State 1000, the Shift press that only anchors a box,
    // falls to the default, so moving the pointer drags nothing.
    switch (state) {
        case 5:
        case 6:
        case 7:
        case 10:
        case 20:
        case 21:
        case 22:
        case 23:
        case 38:
        case 99:
            PickDragActive = true;
            break;
        default:
            PickDragActive = false;
            break;
    }
    // Net information leaves the pages free to look at.
    if (state == 90)
        if (forms::Tool* pages = atvOXLSpice->findTool(QStringLiteral("ATB_PagesValue")))
            pages->setEnabled(true);
    // Where a moved item started, so Esc can put it back.
    pickStartX_ = pickStartY_ = 0;
    if (state == 5) ComponentTextPosition(PickedComponent, PickedTextIndex, pickStartX_, pickStartY_);
    if (state == 38) {
        KItemRecord rec;
        if (I_ReadItem(B_BranchText(PickedBranch, PickedBranchText), rec))
            pickStartX_ = rec.x, pickStartY_ = rec.y;
    }
    // Emptied first, so that a failed read cannot leave an earlier drag's record for EndPickState
    // to write back. draggedTextItem goes by m_.PickState, which therefore has to be set before
    // this point.
    dragSaved_ = KItemRecord{};
    if (state == 5 || state == 38) I_ReadItem(draggedTextItem(), dragSaved_);
    // The wire the tag or text belongs to is shown highlighted while it is dragged.
    if (state == 6 || state == 7) BranchLit.begin(gndPlacement.branch);
    if (state == 38) BranchLit.begin(PickedBranch);
}

// Returns the kernel item of the text being dragged, or 0 when there is none. States 20 to 23 also
// give 0: their label lives in WorkingMark, not in a kernel item.
int32_t SPICMAIN::draggedTextItem() const {
    switch (m_.PickState) {
        case 5:
        case 10:
            return C_CompText(PickedComponent, PickedTextIndex);
        case 6:
        case 7:
            return gndPlacement.index ? B_BranchText(gndPlacement.branch, gndPlacement.index) : 0;
        case 38:
            return B_BranchText(PickedBranch, PickedBranchText);
        default:
            return 0;
    }
}

shared::TextDragOption SPICMAIN::dragOption() const {
    return shared::PressedTextDragOption(menus);
}

// Applies a pressed option tool to the dragged text: the values are copied into a TextDragState,
// changed by ApplyTextDrag and written back, to WorkingMark in states 20 to 23 and to the kernel
// item otherwise. False means nothing was changed, and DragPickState then skips the redraw.
bool SPICMAIN::changeDraggedText(shared::TextDragOption option, int32_t x, int32_t y) {
    using shared::TextDragOption;
    shared::TextDragParams p;
    p.angleSnap = SnapOff ? 0 : m_.tables.AngleSnap;
    // The size table holds three values per row and row 0 is not used here. Index 2 reads entries
    // 6, 7 and 8; an index of 0 is raised to 1 and one of 40 lowered to 31, which reads entries 93
    // to 95.
    const size_t row = size_t(std::clamp(m_.TextSizeIndex, 1, 31)) * 3;
    p.standard = {m_.tables.TextSizeTable[row], m_.tables.TextSizeTable[row + 1],
                  m_.tables.TextSizeTable[row + 2]};
    // The one-shot tools are released once they acted.
    const auto release = [&] {
        // dragOption reads the menu anew at each move, so a tool left pressed would act again with
        // every pointer event.
        if (option == TextDragOption::RotateStep) menus.SetOSTValue(0, false);
        if (option == TextDragOption::StandardSize) menus.SetOSTValue(4, false);
    };
    const int state = m_.PickState;
    if (state >= 20 && state <= 23) {
        shared::TextDragState s{WorkingMark.TextX,     WorkingMark.TextY,     WorkingMark.Angle,
                                WorkingMark.TextMode1, WorkingMark.TextMode2, 0};
        p.rotationStep = 45000;
        p.chars = int(std::max<qsizetype>(1, WorkingMark.Text.size()));
        shared::ApplyTextDrag(s, option, {x, y}, p);
        WorkingMark.Angle = s.angle;
        WorkingMark.TextMode1 = std::max(1, s.width);
        WorkingMark.TextMode2 = std::max(1, s.height);
        // The mark's own place is passed, not the pointer's, so a tool changes angle and size but
        // leaves the label where it is.
        MoveResultMark(WorkingMark, WorkingMark.TextX, WorkingMark.TextY);
        release();
        return true;
    }
    const int32_t item = draggedTextItem();
    KItemRecord rec;
    // Kind 6 is the only kind accepted, as the fields and calls below are those of a text.
    if (!item || I_ReadItem(item, rec) != 6) return false;
    KPoint pointer{x, y};
    if (state == 5 || state == 10) {
        // A component text lives in its symbol's coordinates.
        p.rotationStep = 90000;
        // If the point cannot be converted, the text stays as it was and the tool stays pressed.
        if (!ComponentLocalPoint(PickedComponent, pointer)) return false;
    } else {
        p.rotationStep = 45000;
        p.storeMirrored = true;
        // The low five bits of style1 hold the value tested, and 16 to 31 mean mirrored: 49 & 31
        // is 17, so mirrored, while 3 is not.
        p.mirrored = (rec.style1 & 31) >= 16;
    }
    p.chars = int(std::max<size_t>(1, rec.text ? std::strlen(rec.text) : 0));
    shared::TextDragState s{rec.x, rec.y, rec.angle, rec.k1, rec.k2, rec.width};
    shared::ApplyTextDrag(s, option, pointer, p);
    // Only the angle goes into the record. rec.x and rec.y keep the values read, so I_ChangeItemXY
    // turns the text without moving it; the size needs the separate call after it.
    rec.angle = s.angle;
    I_ChangeItemXY(item, rec);
    I_ChangeTextSize(item, std::max(1, s.width), std::max(1, s.height));
    if (s.lineWidth != rec.width) I_ChangeItemAttr(item, rec.attribute, rec.style1, rec.style2, s.lineWidth);
    release();
    return true;
}

// Runs on each pointer move and once more on the releasing click, so the item stands at the
// clicked point before EndPickState commits it. It may end the state itself, which is why
// ViewMouseUp tests m_.PickState again afterwards.
void SPICMAIN::DragPickState(int Shift, int32_t x, int32_t y) {
    const int state = m_.PickState;
    // The end button gives the drag up: the item goes back to where it was picked.
    if (const forms::Tool* end = menus.optionTools[10]; end && end->checked() && state != 1000) {
        menus.SetOSTValue(10, false);
        EndPickPending = true;
        EndPickState(true);
        return;
    }
    // The box must leave before the snapping below. DragBox snaps the point itself, and a second
    // SnapPointToGrid call with the same point would report it as unchanged and the box would not
    // be drawn.
    if (state == 99) {
        DragBox(Shift, x, y);
        return;
    }
    if (!PickDragActive) return;
    bool moved = false;
    const shared::TextDragOption option = dragOption();
    // The one-shot options act at once; the item and the size by the pointer take the snapped point, and a
    // move inside one snap cell changes nothing. Shift takes the pointer as it is.
    const bool pointed =
        option == shared::TextDragOption::None || option == shared::TextDragOption::SizeByPointer;
    // With a spacing of 100, a pointer at 149 snaps to 100; a move to 130 gives 100 again and ends
    // here, while 151 gives 200 and drags on.
    if (pointed && (Shift & os::shift::Shift) == 0) {
        int32_t unchanged = 0;
        SnapPointToGrid(unchanged, x, y);
        if (unchanged != 0) return;
    }
    // A pressed option takes the place of the move: -1 is no pick state, so it leads to
    // changeDraggedText whichever state is running.
    switch (option != shared::TextDragOption::None ? -1 : m_.PickState) {
        case -1:
            moved = changeDraggedText(option, x, y);
            break;
        case 6:
        case 7:
            moved = MoveGndTag(gndPlacement, x, y);
            break;
        case 5:
        case 10:
            moved = MoveComponentText(PickedComponent, PickedTextIndex, x, y);
            break;
        case 38:
            moved = MoveBranchText(PickedBranch, PickedBranchText, x, y);
            break;
        case 20:
        case 21:
        case 22:
        case 23:
            MoveResultMark(WorkingMark, x, y);
            moved = true;
            break;
        default:
            break;
    }
    if (!moved) return;
    dragStatus_.clear();
    // What is dragged, in the status line: a component text's owner, kind and rotation; a branch text's or
    // a mark label's rotation and size.
    KItemRecord text;
    KComponentRecord owner;
    switch (m_.PickState) {
        case 5:
        case 10:
            if (C_ReadComponent(PickedComponent, owner) &&
                I_ReadItem(C_CompText(PickedComponent, PickedTextIndex), text) == 6)
                dragStatus_ = ComponentTextDragText(compat::fromAnsi(owner.name).trimmed(), text.attribute,
                                                    text.angle, infoOptions());
            break;
        case 6:
        case 7:
        case 38: {
            const int32_t item = m_.PickState == 38 ? B_BranchText(PickedBranch, PickedBranchText)
                                                    : B_BranchText(gndPlacement.branch, gndPlacement.index);
            if (I_ReadItem(item, text) == 6)
                dragStatus_ = TextDragText(text.angle, text.k1, text.k2, infoOptions());
            break;
        }
        // Only states 20 to 23 get this far without a case of their own; the rest have returned or
        // left moved false.
        default:
            dragStatus_ =
                TextDragText(WorkingMark.Angle, WorkingMark.TextMode1, WorkingMark.TextMode2, infoOptions());
            break;
    }
    if (!dragStatus_.isEmpty()) ShowStatusMessage(dragStatus_);
    RequestRedraw();
}

// Ends the running state by commit or cancel. Cancelling depends on where the change lives: an
// existing text is rewritten from dragSaved_, a newly placed one is deleted, and a mark is simply
// not stored, since the drag touched WorkingMark alone.
void SPICMAIN::EndPickState(bool cancel) {
    const int state = m_.PickState;
    // Copied before the fields are cleared. It tells an end asked for by key or tool from one made
    // by a click, and only a click leaves FollowUp set after state 90, for ViewMouseUp to pass on
    // to ClickOnDrawing.
    const bool endAsked = EndPickPending;
    FollowUp = false;
    m_.PickState = 0;
    EndPickPending = false;
    PickDragActive = false;
    dragStatus_.clear();
    BranchLit.end();
    OperationState = 0;
    int32_t status = 0;
    switch (state) {
        case 99:
            // The spanned box goes before the picture is copied or zoomed.
            if (view.ViewKernelDC) G_CloseDC(view.ViewKernelDC, 1);
            EditMessageline(QString());
            if (boxIsCopy_) {
                // Disarmed on cancel too, or the next click would start another box copy.
                BoxCopyArmed = false;
                if (!cancel) {
                    BoxCopyTo =
                        QPoint(int(std::nearbyint(view.LastPixelX)), int(std::nearbyint(view.LastPixelY)));
                    CopyBoxToClipboard();
                }
            } else if (!cancel) {
                ZoomToBox();
            }
            break;
        case 90:
            // The click that ends the net information is a click of its own.
            FollowUp = !cancel && !endAsked;
            break;
        case 6:
            SetGndNode(gndPlacement, cancel ? 2 : 1, 0, 0);
            NetlistUpToDate = false;
            EditMessageline(menus.SetOptionToolsMenu(3, true));
            break;
        case 7:
            SetGndNode(gndPlacement, cancel ? 2 : 1, 0, 0);
            NetlistUpToDate = false;
            EditMessageline(menus.SetOptionToolsMenu(6, true));
            break;
        case 5:
        case 38:
            if (cancel) {
                // Everything the drag changed: place, rotation and size.
                const int32_t item = state == 5 ? C_CompText(PickedComponent, PickedTextIndex)
                                                : B_BranchText(PickedBranch, PickedBranchText);
                if (item && dragSaved_.kind == 6) {
                    I_ChangeItemXY(item, dragSaved_);
                    I_ChangeTextSize(item, dragSaved_.k1, dragSaved_.k2);
                    I_ChangeItemAttr(item, dragSaved_.attribute, dragSaved_.style1, dragSaved_.style2,
                                     dragSaved_.width);
                }
            }
            break;
        case 10:
            // The text in state 10 has no saved record to go back to, so giving up removes it from
            // the component's text array.
            if (cancel) OA_Delete(C_CompTextArray(PickedComponent), PickedTextIndex);
            EditMessageline(menus.SetOptionToolsMenu(6, true));
            break;
        case 20:
        case 21:
            if (!cancel) {
                Marks().push_back(WorkingMark);
                spicedata::SaveNodeMarks(status, Marks());
            }
            EditMessageline(menus.SetOptionToolsMenu(6, true));
            break;
        case 22:
        case 23:
            // The index is checked against the list as it is now; if it no longer fits, the edited
            // copy is dropped.
            if (!cancel && PickedMark >= 0 && size_t(PickedMark) < Marks().size()) {
                Marks()[size_t(PickedMark)] = WorkingMark;
                spicedata::SaveNodeMarks(status, Marks());
            }
            PickedMark = -1;
            break;
        default:
            break;
    }
    Highlight.end();
    // Net information, the spanned box and the Shift press leave the design as it was, so they do
    // not mark it changed.
    if (!cancel && state != 90 && state != 99 && state != 1000) MarkDesignChanged();
    ShowStatusMessage(QString());
    SetFunctionToolsEnabled(true);
    SetClickMenusEnabled(true);
    shared::PublishModuleState(ctx_, -1, 0);
    shared::SetViewCursor(ctx_, ViewPicture, -1);
    RequestRedraw();
}

}  // namespace oxl::spice
