// The SPICE editor's function tools: what one click on the drawing does with the active tool (element
// assignment, descent, GND node, measured outputs, results, tags and marks, move, delete, information).
#include "spice/window/SPICMAIN.h"

#include <QApplication>
#include <algorithm>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/engines/spice/models/profiles.h"
#include "platform/forms/registry.h"
#include "shared/services/window_helpers.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/records.h"
#include "shared/spicedata/result_marks.h"
#include "spice/analysis/SPICANAL.h"
#include "spice/analysis/SPICIPRD.h"
#include "spice/analysis/editor_run.h"
#include "spice/data/kernel_errors.h"
#include "spice/dialogs/SPICSNET.h"
#include "spice/tools/subckt_nodes.h"
#include "spice/window/spicmain_internal.h"

namespace oxl::spice {

// Offers the click first to the open subcircuit node list, then to an analysis dialog that is
// picking, and only then to the active tool of the current function set. The lambdas below do the
// hit tests and leave what they hit in PickedComponent, PickedEntry, SelectedNet and SelectedNode.
// Tools that drag something end by setting a pick state, so their work is not finished when this
// method returns.
void SPICMAIN::ExecuteFunctionTool(int32_t& x, int32_t& y) {
    // No design circuit: no tool acts.
    if (DB_CurHier() < 1) return;
    // While the subcircuit node list is open, a click hands it the net there.
    if (SPICSNET* subNodes = ctx_.forms().find<SPICSNET>()) {
        // The pick tolerance is the larger of the kernel's cover distance and five units per zoom
        // step, a zoom below 1 counting as 1. With a cover distance of 10, ViewZoom 4 gives 20 and
        // ViewZoom 0 gives 10.
        const int32_t d = std::max<int32_t>(DB_GetCoverDistance(), 5 * std::max<int32_t>(1, view.ViewZoom));
        // The name is emptied before the pick, so picking the same net again still goes from empty
        // to that name.
        subNodes->setSelNet(QString());
        subNodes->setSelNet(SchematicPickName(1, x, y, d));
        return;
    }
    // CurrentFunctionSet must already be a valid index into menus.sets.
    const shared::FunctionSetRec& set = menus.sets[size_t(CurrentFunctionSet)];
    const int tool = set.ActiveTool;
    // This range covers the cases of the switch below and also guards the index into set.Tools in
    // the option lambda.
    if (tool < 0 || tool > 10) return;
    // An option's pressed state is its tool's.
    const auto option = [&](int o) {
        // The toolbar button decides when there is one; otherwise the pressed flag stored for the
        // active tool does. It is read anew at each call, so a tool that changes an option sees
        // the new state in its next test.
        const forms::Tool* t = menus.optionTools[size_t(o)];
        return t ? t->checked() : set.Tools[size_t(tool)].Options[size_t(o)].Pressed != 0;
    };
    const int32_t distance =
        std::max<int32_t>(DB_GetCoverDistance(), 5 * std::max<int32_t>(1, view.ViewZoom));
    // While the analysis dialog picks, a click names a net or source for it and does nothing else.
    if (SPICANAL* analysis = ctx_.forms().find<SPICANAL>()) {
        // Modes 1 to 4 mean a pick is under way and are passed on as the kind of name wanted. With
        // another mode the dialog may stay open and the click goes on to the active tool.
        const int32_t mode = analysis->SchematicPickMode();
        if (mode >= 1 && mode <= 4) {
            analysis->setSelNet(QString());
            analysis->setSelNet(SchematicPickName(mode, x, y, distance));
            return;
        }
    }
    // Net 0 and a net without a name both give an empty string, so the result can go straight into
    // a message.
    const auto netName = [](int32_t net) {
        const char* n = net ? O_GetName(N_Net(net)) : nullptr;
        return compat::fromAnsi(QByteArrayView(n ? n : ""));
    };
    // Every pick reads the schematic nodes; the caller's node view comes back at the end of the click.
    NodeViewGuard nodes(0);
    // The component under the point (and the pin hit, 0 for the body).
    const auto coverComponent = [&]() {
        // PickedEntry is filled by the hit test, so it is zeroed first to keep no pin from an
        // earlier click. A miss sets PickedComponent to 0 and so drops the earlier pick too.
        PickedEntry = 0;
        PickedComponent = C_CoverComponent(x, y, distance, PickedEntry, 0, 0, 0);
        return PickedComponent;
    };
    const auto componentName = [](int32_t c) {
        const char* n = c ? O_GetName(C_Component(c)) : nullptr;
        return compat::fromAnsi(QByteArrayView(n ? n : "")).trimmed();
    };
    // The wire under the point: the page outline is passed over for the wire under it.
    const auto coverWire = [&](KBranchRecord& rec) {
        // B_CoverBranch starts the search and B_CoverNextBranch continues it, so the loop ends at
        // the first hit other than the page outline, or at 0 when none is left.
        int32_t branch = B_CoverBranch(x, y, distance, 0, 0, 0, 0);
        while (branch != 0 && branch == m_.PageOutlineBranch) branch = B_CoverNextBranch();
        // An unreadable record counts as a miss, so a caller that gets a nonzero branch can rely
        // on rec being filled.
        if (branch == 0 || B_ReadBranch(branch, rec) <= 0) return 0;
        return branch;
    };
    // The wire under the point that takes a tag: a bus takes none (a beep).
    const auto coverTagWire = [&](KBranchRecord& rec) {
        // Bit 2 of the status marks a bus. A miss and a bus both return 0, but only the bus beeps,
        // so callers simply stop on 0 without a message.
        const int32_t branch = coverWire(rec);
        if (branch == 0 || !(rec.status & 2)) return branch;
        QApplication::beep();
        return 0;
    };
    // The net under the point: a node first, then a wire (a page outline or bus never).
    const auto coverNet = [&]() {
        // A node counts only when it also brings a net. Otherwise both members are cleared before
        // the wire test, so a net found through a wire always comes with SelectedNode 0.
        SelectedNode = N_CoverNode(x, y, distance, SelectedNet, 0, 0, 0);
        if (SelectedNode != 0 && SelectedNet != 0) return SelectedNet;
        SelectedNode = 0;
        SelectedNet = 0;
        KBranchRecord rec;
        // For a bus netOrBus holds no net, so it must not reach SelectedNet. A wire without a net
        // also ends as 0, which callers treat as a miss.
        if (coverWire(rec) == 0 || (rec.status & 2)) return 0;
        SelectedNet = rec.netOrBus;
        return SelectedNet;
    };
    // What was just picked follows the pointer in pick state `state`, the Move tool's options shown.
    const auto startDrag = [&](int state) {
        // The options shown are those of tool 7 although another tool is active. The state tells
        // what is dragged: 6 a new GND node, 7 a further GND or subcircuit node tag, 10 an element
        // id tag, 20 a net mark, 21 a current mark.
        EditMessageline(menus.SetOptionToolsMenu(7, true));
        SetPickState(state);
        RequestRedraw();
    };
    // A refusal stays in the status line: no redraw follows it (a paint clears the line).
    bool refused = false;
    // Only the element assignment reads the flag afterwards, since it has a common redraw at its
    // end; the other tools return right after a refusal.
    const auto refuse = [&](const QString& text) {
        refused = true;
        ShowStatusMessage(text, true);
    };
    switch (tool) {
        // The element's state can override the option chosen. An element without a definition is
        // sent to the definition dialog, and a library subcircuit clicked with option 0 pressed is
        // sent to option 1. With neither option pressed the click edits instance parameters.
        case 0: {  // element assignment
            LibrarySubcircuitMode = false;
            // Kept from before the overrides below, so that the end of this case can put option 0
            // back as the user left it.
            const bool option0 = option(0);
            const int32_t c = coverComponent();
            if (c == 0) return;
            spicedata::SpiceDefinition def;
            std::vector<spicedata::NodeDefinition> defs;
            const bool defined = spicedata::ReadComponentSpiceDef(c, def, defs) == 0;
            if (!defined)
                menus.SetOSTValue(0, true);
            else if (def.Kind.trimmed().toUpper() == u"X" && def.Source.trimmed().toLower() == u"library" &&
                     option0)
                menus.SetOSTValue(1, true);
            // The record supplies symbolId: definitions are edited per symbol, while parameters
            // and id tags belong to the single component c.
            KComponentRecord rec;
            C_ReadComponent(c, rec);
            // Refusals name the component as the user named it, as every other tool does.
            const QString element = componentName(c);
            // The dialogs report back through these members, so both are cleared first; a true
            // left from an earlier dialog would pass for an acceptance now.
            DialogAccepted = InstanceParamsChanged = false;
            if (option(0)) {
                SymbolInEdit = rec.symbolId;
                if (ShowDialogAtMain(QStringLiteral("SPICELEDT")) && DialogAccepted) {
                    // The symbol's definition changed: every instance of it follows.
                    UpdateSymbolInstances(SymbolInEdit);
                    NetlistUpToDate = false;
                }
            } else if (option(1)) {
                // Option 1 needs an element of kind X whose source is the library. Kind and source
                // are trimmed and compared without regard to case, so " x " passes as X.
                if (def.Kind.trimmed().toUpper() != u"X") {
                    refuse(element + shared::Msg(ctx_, " is not a Subcircuit.", "34147"));
                } else if (def.Source.trimmed().toLower() != u"library") {
                    refuse(element + shared::Msg(ctx_, " is not set as a Library Subcircuit.", "34149"));
                } else {
                    LibrarySubcircuitMode = true;
                    SymbolInEdit = rec.symbolId;
                    // Two dialogs run in turn, and the flag is cleared between them so that
                    // cancelling the second is not taken for the first one's acceptance. Only when
                    // both are accepted is the id tag renewed and the netlist marked stale.
                    if (ShowDialogAtMain(QStringLiteral("SPICESUB")) && DialogAccepted) {
                        DialogAccepted = false;
                        if (ShowDialogAtMain(QStringLiteral("SPICELEDT")) && DialogAccepted) {
                            int32_t index = 0;
                            // Mode 1 takes no position, as in RenewElementIdTags; the tag tool
                            // uses mode 0 with the click point.
                            PlaceComponentIdTag(c, 1, 0, 0, index);
                            NetlistUpToDate = false;
                        }
                    }
                }
            } else if (defined && def.Kind.trimmed().toUpper() == u"X") {
                refuse(element + shared::Msg(ctx_, " is a Subcircuit. No parameters to set.", "34144"));
            } else {
                SymbolInEdit = rec.symbolId;
                if (ShowDialogAtMain(QStringLiteral("SPICIPED")) && InstanceParamsChanged)
                    NetlistUpToDate = false;
            }
            // Undoes the override for this click, so the next element is judged by the user's own
            // choice.
            menus.SetOSTValue(0, option0);
            if (!refused) RequestRedraw();
            return;
        }
        case 1:
            return;
        // Option 1 asks for a change of the assigned circuit instead of a plain descent.
        // DescendIntoSubcircuit releases that option itself once a reassignment has yielded a
        // circuit.
        case 2: {  // descent into the subcircuit of a component
            if (coverComponent() == 0) return;
            DescendIntoSubcircuit(PickedComponent, option(1));
            return;
        }
        // Option 0 turns the tool into a removal of the ground; without it the click starts a GND
        // tag on the wire hit and drags it.
        case 3: {  // GND node
            if (option(0)) {
                if (spicedata::GroundNet() == 0) {
                    ShowStatusMessage(shared::Msg(ctx_, "GND Node is not set!", "34131"), true);
                } else if (QuestionBox(shared::Msg(ctx_, "Delete GND Node setting?", "3489"))) {
                    // Removal is action 3 and needs no wire, so the placement is emptied first;
                    // action 0 further down starts a placement on gndPlacement.branch.
                    gndPlacement = {};
                    SetGndNode(gndPlacement, 3, x, y);
                    NetlistUpToDate = false;
                    MarkDesignChanged();
                    RequestRedraw();
                }
                // The option is released whatever the answer was, so the next click places a
                // ground again.
                menus.SetOSTValue(0, false);
                return;
            }
            KBranchRecord rec;
            const int32_t branch = coverTagWire(rec);
            if (branch == 0) return;
            const int32_t net = rec.netOrBus;
            // Ground net 0 means that no ground is set. Without the test for net != 0, a wire that
            // has no net would be reported as already being the ground.
            if (net == spicedata::GroundNet() && net != 0) {
                ShowStatusMessage(netName(net) + shared::Msg(ctx_, " already set as GND Node !", "3450"),
                                  true);
                return;
            }
            // A net in the circuit's I/O node list cannot become the ground as well, so the list
            // is read and searched before anything is placed.
            int32_t status = 0;
            std::vector<spicedata::SubcircuitNode> ioNodes;
            spicedata::ReadSubcircuitNodes(status, ioNodes);
            for (const spicedata::SubcircuitNode& n : ioNodes)
                if (n.Net == net) {
                    ShowStatusMessage(netName(net) +
                                      shared::Msg(ctx_, " already set as Subcircuit I/O Node", "3451"));
                    return;
                }
            gndPlacement = {};
            gndPlacement.branch = branch;
            if (SetGndNode(gndPlacement, 0, x, y) != 0) return;
            startDrag(6);
            return;
        }
        // The checks narrow down step by step: the component needs a SPICE definition, then
        // instance parameters, then at least one output parameter. Only then is the dialog worth
        // opening.
        case 4: {  // measured outputs
            const int32_t c = coverComponent();
            if (c == 0) return;
            const QString name = componentName(c);
            spicedata::SpiceDefinition def;
            std::vector<spicedata::NodeDefinition> defs;
            if (spicedata::ReadComponentSpiceDef(c, def, defs) != 0) {
                refuse(name + shared::Msg(ctx_, " is not a OxSpice element", "34146"));
                return;
            }
            // Starts as a failure, so only a call that sets it to 0 lets the tool go on.
            int32_t status = 1;
            std::vector<spicedata::ParamValueRow> values;
            spicedata::ReadElementParams(status, c, spicedata::ProfileTables(), def.ParamCount,
                                         def.FirstParam, values);
            if (status != 0) {
                refuse(name + shared::Msg(ctx_, "Instance Parameters not set", "34143"));
                return;
            }
            bool measurable = false;
            // An element's parameters are consecutive rows starting at FirstParam: with FirstParam
            // 40 and ParamCount 3, rows 40, 41 and 42 are tried. Class 4 marks an output, a
            // missing row is skipped, and the first output found ends the loop.
            for (int32_t i = 0; i < def.ParamCount && !measurable; ++i) {
                const auto* d =
                    spicemodels::row(spicedata::ProfileTables().ElementParamDefs, def.FirstParam + i);
                if (d && d->Class == 4) measurable = true;
            }
            if (!measurable) {
                refuse(name + shared::Msg(ctx_, "No Output Parameters to measure for this element", "34175"));
                return;
            }
            // Cleared before the dialog, which asks for a run by setting it; closing the dialog
            // without that starts nothing.
            MeasureRunRequested = false;
            PickedComponent = c;
            ShowDialogAtMain(QStringLiteral("SPICIPRD"));
            if (MeasureRunRequested) RunMeasuredTransientOfEditor(*this, ctx_, m_);
            return;
        }
        // A component wins over a net at the same point, and the first argument says which number
        // follows: 1 for a component, 0 for a net. A miss on both leaves the status line as it
        // was.
        case 5: {  // result value: the last run's value of the component or net under the pointer
            if (coverComponent() != 0)
                ShowStatusMessage(
                    spicedata::ShowNodeResult(1, PickedComponent, componentName(PickedComponent)));
            else if (coverNet() != 0)
                ShowStatusMessage(spicedata::ShowNodeResult(0, SelectedNet, netName(SelectedNet)));
            return;
        }
        // The options are tested in a fixed order and the first one pressed decides: 7 or 2 on a
        // component, 8 and 0 on a wire, 1 or 3 on a net.
        case 6: {  // tags and marks
            if (option(7) || option(2)) {
                const int32_t c = coverComponent();
                if (c == 0) return;
                spicedata::SpiceDefinition def;
                std::vector<spicedata::NodeDefinition> defs;
                if (spicedata::ReadComponentSpiceDef(c, def, defs) != 0) return;
                if (option(7)) {
                    int32_t index = 0;
                    // A failure with a positive index means the element already carries its tag,
                    // and the user is told so; a failure with index 0 ends the click silently. On
                    // success the index names the new text to drag.
                    if (PlaceComponentIdTag(c, 0, x, y, index) != 0) {
                        if (index > 0)
                            refuse(def.Kind.trimmed() + QString::number(c) +
                                   QStringLiteral(" already taged"));
                        return;
                    }
                    PickedTextIndex = index;
                    startDrag(10);
                    return;
                }
                // A current mark is accepted on a voltage source only, that is, an element of kind
                // V.
                if (def.Kind.trimmed().toUpper() != u"V") {
                    refuse(def.Kind.trimmed() + QString::number(c) +
                           shared::Msg(ctx_, " is not a Voltage Source", "34148"));
                    return;
                }
                // The new mark is held in WorkingMark during the drag and is not added to Marks()
                // here.
                WorkingMark = NewResultMark(MarkCurrent, c, x, y);
                startDrag(21);
                return;
            }
            if (option(8)) {
                // A subcircuit node tag of a net in the circuit's node list, dragged like a GND tag.
                KBranchRecord rec;
                const int32_t branch = coverTagWire(rec);
                if (branch == 0) return;
                gndPlacement = {};
                gndPlacement.branch = branch;
                if (PlaceSubcircuitNodeTag(gndPlacement, x, y) != 0) {
                    ShowStatusMessage(netName(rec.netOrBus) +
                                      shared::Msg(ctx_, " is not set as Subcircuit Node", "34151"));
                    return;
                }
                startDrag(7);
                return;
            }
            if (option(0)) {
                // A further GND tag on the ground net only: moving the ground is the GND tool's job.
                KBranchRecord rec;
                const int32_t branch = coverTagWire(rec);
                if (branch == 0) return;
                // Ground net 0 is tested on its own, because a wire without a net would otherwise
                // equal it and take a GND tag.
                if (spicedata::GroundNet() == 0 || rec.netOrBus != spicedata::GroundNet()) {
                    refuse(netName(rec.netOrBus) + shared::Msg(ctx_, " is not ", "34145") +
                           QStringLiteral("\"GND\"") + shared::Msg(ctx_, " Node", "99947"));
                    return;
                }
                gndPlacement = {};
                gndPlacement.branch = branch;
                // Kind 2 sets this further tag apart from the GND tool's placement, which leaves
                // the kind at its default.
                gndPlacement.kind = 2;
                if (SetGndNode(gndPlacement, 0, x, y) != 0) return;
                startDrag(7);
                return;
            }
            if (option(1) || option(3)) {
                if (coverNet() == 0) return;
                // With both options pressed the logic mark wins over the voltage mark.
                WorkingMark = NewResultMark(option(3) ? MarkLogic : MarkVoltage, SelectedNet, x, y);
                Highlight.begin(SelectedNet);
                startDrag(20);
            }
            return;
        }
        // Both tools share one search: component text first, then wire text, then result marks.
        // The first hit ends the click, so a mark lying under a text is reached only where the
        // text is missed. Move just records the pick and sets a state; delete asks first.
        case 7:    // move
        case 8: {  // delete
            int32_t owner = 0;
            const int32_t text = C_CoverCompText(-1, x, y, distance, owner, 0, 0, 0);
            if (text > 0 && owner > 0) {
                PickedComponent = owner;
                PickedTextIndex = text;
                if (tool == 7) {
                    SetPickState(5);
                    return;
                }
                KItemRecord rec;
                I_ReadItem(C_CompText(owner, text), rec);
                // The mask keeps bits 2 to 64 and drops bit 1, so attribute 9 becomes 8 and is
                // named as the component value. A remainder of 32, or of several bits, falls
                // through to the general text label.
                const int32_t kind = rec.attribute & 126;
                QString label = kind == 2    ? shared::Msg(ctx_, "Comp.Name", "99447 ")
                                : kind == 4  ? shared::Msg(ctx_, "Comp.Description", "99442 ")
                                : kind == 8  ? shared::Msg(ctx_, "Comp.Value", "99453 ")
                                : kind == 16 ? shared::Msg(ctx_, "Pinout", "991044")
                                : kind == 64 ? shared::Msg(ctx_, "OXspice Comp. id tag", "34111")
                                             : shared::Msg(ctx_, "Comp.text", "99452 ");
                if (QuestionBox(shared::Msg(ctx_, "Delete ", "99521") + componentName(owner) + label +
                                QStringLiteral(" ?"))) {
                    OA_Delete(C_CompTextArray(owner), text);
                    MarkDesignChanged();
                    RequestRedraw();
                }
                return;
            }
            int32_t branch = 0;
            int32_t btext = B_CoverBranchText(-1, x, y, distance, branch, 0, 0, 0);
            // Only a text of a wire counts: another item kept with the wire is no text to move or delete.
            if (btext > 0 && branch > 0) {
                KItemRecord probe;
                KBranchRecord wire;
                // A read result of 6 stands for a text. Zeroing btext makes the next test fail,
                // and the click goes on to the result marks.
                if (I_ReadItem(B_BranchText(branch, btext), probe) != 6 || B_ReadBranch(branch, wire) <= 0)
                    btext = 0;
            }
            if (btext > 0 && branch > 0) {
                PickedBranch = branch;
                PickedBranchText = btext;
                if (tool == 7) {
                    SetPickState(38);
                    return;
                }
                KItemRecord rec;
                const int32_t item = B_BranchText(branch, btext);
                I_ReadItem(item, rec);
                const int32_t kind = rec.attribute & 254;
                QString label;
                if (kind == 2) label = shared::Msg(ctx_, "Net Name text", "34171");
                if (kind == 4) label = shared::Msg(ctx_, "Bus name text", "3463");
                if (kind == 8) label = shared::Msg(ctx_, "Bus member text", "3462");
                // An attribute of 16 covers two kinds of tag: link 0 is a GND tag, any other link
                // a subcircuit node tag.
                if (kind == 16)
                    label = rec.link == 0
                                ? QStringLiteral("\"GND\"") + shared::Msg(ctx_, " Node Marker", "99949")
                                : shared::Msg(ctx_, "Subcircuit Node Tag", "34285");
                if (QuestionBox(shared::Msg(ctx_, "Delete ", "99521") + label + QStringLiteral(" ?"))) {
                    // The deletion must come before the count below, which then sees only the tags
                    // that remain: with a single GND tag it finds 0 and the ground is cleared.
                    OA_Delete(B_BranchTextArray(branch), btext);
                    // The last GND tag gone: the circuit has no ground any more.
                    if (kind == 16 && rec.link == 0 && CountGndTags(spicedata::GroundNet()) == 0)
                        spicedata::GroundNet() = 0;
                    NetlistUpToDate = false;
                    MarkDesignChanged();
                    RequestRedraw();
                }
                return;
            }
            {
                // The hit test reports through hitStatus, 0 being a hit. PickedMark is set to -1
                // on a miss, so it never keeps the index of an earlier click.
                int32_t hitStatus = 1, index = -1;
                spicedata::ResultMark hit;
                spicedata::HitTestNodeMark(hitStatus, DB_CurPage(), x, y, index, hit);
                PickedMark = hitStatus == 0 ? index : -1;
            }
            if (PickedMark < 0) return;
            WorkingMark = Marks()[size_t(PickedMark)];
            if (tool == 7) {
                // Flag 8 is a current mark, whose target is a component; the other marks point to
                // a net. The drag state follows the same split, 23 or 22.
                if (WorkingMark.Flags & 8)
                    PickedComponent = WorkingMark.Target;
                else
                    SelectedNet = WorkingMark.Target, SelectedNode = 0;
                SetPickState((WorkingMark.Flags & 8) ? 23 : 22);
                return;
            }
            const int32_t kind = WorkingMark.Flags & 30;
            QString label;
            if (kind == 2) label = shared::Msg(ctx_, "Node Voltage marker", "34187");
            if (kind == 4) label = shared::Msg(ctx_, "Node to Node Voltage Difference marker:", "34185");
            if (kind == 8) label = shared::Msg(ctx_, "Branch Current marker", "3460");
            if (kind == 16) label = shared::Msg(ctx_, "Node Logic State marker", "34182");
            if (QuestionBox(shared::Msg(ctx_, "Delete ", "99521") + label + QStringLiteral(" ?"))) {
                // The mark leaves the list first, and the shortened list is then saved as a whole.
                Marks().erase(Marks().begin() + PickedMark);
                int32_t status = 0;
                spicedata::SaveNodeMarks(status, Marks());
                MarkDesignChanged();
                RequestRedraw();
            }
            // Reset even when the user declines, since an index into Marks() would name a
            // different mark after an erase.
            PickedMark = -1;
            return;
        }
        // A click that hits no net asks for a name instead, so a net can be looked up without
        // finding it on the drawing. Both ways end with SelectedNet set; SelectedNode stays 0 for
        // a typed name or a wire.
        case 9: {  // net information
            if (coverNet() == 0) {
                const QString name =
                    shared::AskQuery(ctx_,
                                     shared::Msg(ctx_, "Net Name (", "99924") +
                                         shared::Msg(ctx_, "Test", "991304 ") + QStringLiteral("):"),
                                     QString(), QString())
                        .trimmed();
                if (name.isEmpty()) return;
                // A result of 0 means that the net map holds no such name; the error is shown and
                // nothing is highlighted.
                SelectedNet = OM_FindName(DB_NetMap(), compat::toAnsi(name).constData());
                SelectedNode = 0;
                if (SelectedNet == 0) {
                    ShowKernelError(ctx_, m_, 24,
                                    QStringLiteral("Net: ") + name + QStringLiteral(" not found"));
                    return;
                }
            }
            LastInfoText = NetInfoText(SelectedNet, infoOptions());
            showInfoBox(LastInfoText);
            EditMessageline(NetStatusText(SelectedNet, SelectedNode, infoOptions()));
            Highlight.begin(SelectedNet);
            SetPickState(90);
            RequestRedraw();
            return;
        }
        // PickedEntry goes along, so the text can depend on whether a pin or the body was hit.
        // Unlike the net information, this sets no pick state and highlights nothing.
        case 10: {  // component information
            if (coverComponent() == 0) return;
            LastInfoText = ComponentInfoText(PickedComponent, PickedEntry, infoOptions());
            showInfoBox(LastInfoText);
            return;
        }
        default:
            return;
    }
}

// Gathers the window's settings afresh for each information text. The message function captures
// this, so the options must not outlive the window.
InfoOptions SPICMAIN::infoOptions() {
    InfoOptions o;
    o.message = [this](const char* english, const char* number) {
        return shared::Msg(ctx_, english, number);
    };
    o.displayUnit = view.DisplayUnit;
    o.groundNet = NodeZeroNet();
    // Walks from the innermost circuit outwards and leaves out entry 0, the top circuit. With
    // component ids 0, 5 and 9 on the stack the prefix is "9:5:". An empty stack or a single entry
    // fails the first test and leaves the prefix empty.
    for (size_t i = m_.HierStack.size(); i-- > 1;)
        o.pathPrefix += QString::number(m_.HierStack[i].CompId) + u':';
    return o;
}

}  // namespace oxl::spice
