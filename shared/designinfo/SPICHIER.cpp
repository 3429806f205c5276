// The dialog that assigns a circuit of the design as the sub-sheet below a component, for the SPICE editor
// and the simulator alike.
#include "shared/designinfo/SPICHIER.h"

#include <QStringList>
#include <algorithm>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/forms/registry.h"
#include "shared/family/family_module.h"
#include "shared/family/hier_stack.h"
#include "shared/family/symbol_items.h"
#include "shared/helpers/spice_records.h"
#include "shared/services/help.h"
#include "shared/spicedata/hierarchy.h"
#include "shared/spicedata/spice_tag.h"

namespace oxl::designinfo {

namespace {

// A null name from the kernel becomes an empty string, so callers can trim and join the result
// without a test.
QString kernelText(const char* s) {
    return s ? compat::fromAnsi(s) : QString();
}
QString circuitName(int32_t h) {
    return kernelText(O_GetName(OM_Object(DB_HierarchyMap(), h)));
}
// The handles are gathered before anything is done with them, so callers can switch the current
// circuit while they go through the list.
std::vector<int32_t> allCircuits() {
    std::vector<int32_t> out;
    const int32_t map = DB_HierarchyMap();
    int32_t pos = OM_GetFirst(map);
    // The simulator's flat circuit (ids below 1) is no circuit of the design.
    while (const int32_t h = OM_SearchMask(map, pos, 0, 0))
        if (h >= 1) out.push_back(h);
    return out;
}
// Works on the circuit given by handle, not on the current one. A missing circuit, file map or
// record is passed over silently, so it can be called for records that may not exist.
void deleteCircuitRecord(int32_t hierarchy, const char* name) {
    const int32_t o = OM_Object(DB_HierarchyMap(), hierarchy);
    const int32_t files = o ? O_GetFileMap(o) : 0;
    if (const int32_t f = files ? OM_FindName(files, name) : 0) OM_Delete(files, f);
}
// Each path that has changed the design runs this before it ends, also when Apply stops half way.
void emptyUndoHeaps() {
    MakeHeap(1, 0);
    MakeHeap(2, 0);
    MakeHeap(3, 0);
}
// The list row and the test in F_Apply_Click share this text. It is not translated, so the
// comparison holds in any language.
const QString kNone = QStringLiteral("(none)");

}  // namespace

HierAssignHost::~HierAssignHost() = default;

// Host and request are kept as references, so both must outlive the dialog; the result is written
// straight into the opener's request.
SPICHIER::SPICHIER(HierAssignHost& host, HierAssignRequest& request, const QString& formName)
    : DialogForm(host.context(), formName), host_(host), ctx_(host.context()), request_(request) {}

QString SPICHIER::msg(const char* english, const char* number) const {
    return shared::Msg(ctx_, english, number);
}

void SPICHIER::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(5040), forms::twipsToPixels(4680));
    setBorderStyle(3);
    F_SelectFrame = makeControl<QGroupBox>(*this, nullptr, "F_SelectFrame", {120, 120, 4800, 3120},
                                           QStringLiteral("Select Circuit: "), "13438");
    F_List = makeControl<forms::ListBox>(*this, F_SelectFrame, "F_List", {120, 300, 4560, 2700});
    F_AllInstances = makeControl<QCheckBox>(*this, nullptr, "F_AllInstances", {120, 3360, 4800, 315},
                                            QStringLiteral("All instances of smb: "), "991469");
    F_Apply = makeControl<QPushButton>(*this, nullptr, "F_Apply", {2220, 3960, 1260, 375},
                                       QStringLiteral("Apply"), "3454");
    F_Cancel = makeControl<QPushButton>(*this, nullptr, "F_Cancel", {3660, 3960, 1260, 375},
                                        QStringLiteral("Cancel"), "99388");
    // A focused auto-default button takes over the Enter key in Qt; without this, Enter on the way
    // through Cancel would no longer mean Apply.
    F_Cancel->setAutoDefault(false);
    F_Apply->setDefault(true);
    setCancelButton(F_Cancel);
    // Lets the form see keys while the list has the focus, which Form_KeyUp needs.
    KeyPreview = true;
}

void SPICHIER::connectHandlers() {
    connect(F_Apply, &QPushButton::clicked, this, [this] { F_Apply_Click(); });
    connect(F_Cancel, &QPushButton::clicked, this, [this] { F_Cancel_Click(); });
    connect(F_List, &forms::ListBox::itemDoubleClicked, this, [this] { F_Apply_Click(); });
}

void SPICHIER::Form_Load() {
    // A close by the window's frame assigns nothing.
    request_.HierDialogResult = 0;
    if (resultChanged) resultChanged(0, false);
    shared::LocaliseFormFonts(ctx_, *this);
    SetHierarchyCaptions();
    FillHierarchyList();
}

// In English, circuit MAIN with component X1 gives "Assign Hierarchy down MAIN:X1". When the
// component cannot be read, the part after the colon stays empty.
void SPICHIER::SetHierarchyCaptions() {
    KComponentRecord rec;
    const QString component =
        C_ReadComponent(request_.HierTargetComponent, rec) ? kernelText(rec.name) : QString();
    const QString head = request_.HierReassignMode ? msg("Reassign Hierarchy down ", "991468")
                                                   : msg("Assign Hierarchy down ", "991466");
    setCaption(head + circuitName(DB_CurHier()).trimmed() + QStringLiteral(":") + component.trimmed());
    F_SelectFrame->setTitle(request_.HierReassignMode ? msg("Select New Circuit: ", "13439")
                                                      : msg("Select Circuit: ", "13438"));
}

// CurrentBelow is looked up in reassign mode only and stays 0 otherwise; CollectSymbolInstances
// later counts its users by it. The names are listed trimmed, and F_Apply_Click finds the chosen
// circuit again by that name.
void SPICHIER::FillHierarchyList() {
    F_List->clear();
    CurrentBelow = 0;
    KComponentRecord rec;
    const bool read = C_ReadComponent(request_.HierTargetComponent, rec) != 0;
    if (request_.HierReassignMode) {
        F_List->AddItem(kNone);
        if (read) {
            int32_t from = 0;
            QString name;
            spicedata::FindSubHierarchy(CurrentBelow, name, from, request_.HierTargetComponent, rec.symbolId);
        }
    }
    const int32_t current = DB_CurHier();
    // Leaving out the current circuit prevents just the direct case of a circuit below itself;
    // longer loops are found when Apply is pressed.
    for (const int32_t h : allCircuits())
        if (h != current) F_List->AddItem(circuitName(h).trimmed());
    F_AllInstances->setChecked(false);
    KSymbolRecord sym;
    const QString symbolName =
        read && S_ReadSymbol(rec.symbolId, sym) ? kernelText(sym.name).trimmed() : QString();
    F_AllInstances->setText(msg("All instances of smb: ", "991469") + symbolName);
}

// Goes through all circuits even when a single component is to change, because CurrentUsers has to
// count the other components that still use the old sub-sheet. The list is cut down to the target
// only afterwards. Circuits that cannot be entered are left out, and the current circuit is
// restored.
void SPICHIER::CollectSymbolInstances(int32_t symbol) {
    Instances.clear();
    CurrentUsers = 0;
    const int32_t keep = DB_CurHier();
    for (const int32_t h : allCircuits()) {
        if (DB_SetCurHier(h) == 0) continue;
        std::vector<int32_t> components;
        int32_t pos = OM_GetFirst(DB_SchCompMap());
        while (const int32_t c = C_SearchSymbol(pos, symbol)) components.push_back(c);
        for (const int32_t c : components) {
            Instance in{h, c, 0};
            int32_t from = 0;
            QString name;
            spicedata::FindSubHierarchy(in.Below, name, from, c, symbol);
            if (CurrentBelow != 0 && in.Below == CurrentBelow) ++CurrentUsers;
            Instances.push_back(in);
        }
    }
    DB_SetCurHier(keep);
    if (!F_AllInstances->isChecked())
        Instances = {Instance{keep, request_.HierTargetComponent, CurrentBelow}};
}

// Guards the old sub-sheet's records. If three components stand above it and only the target is
// changed, 3 <= 1 fails and the records stay; with one user, or with all instances ticked, they
// may go.
bool SPICHIER::allUsersChanged() const {
    return CurrentUsers <= static_cast<int32_t>(Instances.size());
}

// Leaves the released sheet as the current circuit, so both callers go back to the home circuit
// afterwards.
void SPICHIER::ReleaseSubSheet(int32_t hierarchy) {
    if (hierarchy < 1 || DB_SetCurHier(hierarchy) == 0) return;
    deleteCircuitRecord(hierarchy, "!SSN");
    deleteCircuitRecord(hierarchy, "!SSDSC");
    emptyUndoHeaps();
    // The port branches (mask 16) stay as drawn: nothing the user sees on the sheet is taken away.
}

// The result is stored before the callback runs, and the unload comes last; callers do nothing
// more once this returns.
void SPICHIER::finish(int32_t result, bool changed) {
    request_.HierDialogResult = result;
    if (resultChanged) resultChanged(result, changed);
    ctx_.forms().unload(*this);
}

// Runs in two phases: all checks come first and leave the design's assignments alone, then the
// sub-sheets are created one instance at a time. A refusal shows an error and leaves the dialog
// open for another choice.
void SPICHIER::F_Apply_Click() {
    const int selected = F_List->ListIndex();
    if (selected < 0) return;
    KComponentRecord rec;
    if (C_ReadComponent(request_.HierTargetComponent, rec) == 0) return;
    const int32_t symbol = rec.symbolId;
    shared::FamilyModule& m = host_.familyModule();
    // The kernel's current circuit and the module's own are saved separately, since the loop that
    // creates the sub-sheets changes both.
    const int32_t home = DB_CurHier(), homeModule = m.CurHierId;
    CollectSymbolInstances(symbol);
    const QString name = F_List->List(selected).trimmed();
    // Every refusal is found before the design changes.
    for (const Instance& in : Instances)
        if (DB_SetCurHier(in.Hierarchy) == 0) {
            DB_SetCurHier(home);
            return host_.ShowKernelError(502, name);
        }
    DB_SetCurHier(home);
    if (name == kNone && request_.HierReassignMode) return RemoveAssignment(symbol, home);
    const int32_t h = OM_FindName(DB_HierarchyMap(), compat::toAnsi(name).constData());
    if (h < 1) return;
    // A circuit that already serves another symbol is refused; 0 means that no symbol has it yet.
    const int32_t owner = spicedata::FindHierarchySymbol(h);
    if (owner != 0 && owner != symbol) return host_.ShowKernelError(501, name);
    shared::ReadHierStack(m);
    // The loop check starts from the last entry of the module's stack and falls back to the home
    // circuit when that gives no valid one.
    int32_t top = m.HierStack.empty() ? home : shared::FindStackHierarchy(m.HierStack.back());
    if (top < 1) top = home;
    const int32_t hierarchies = DB_HierarchyMap();
    for (const Instance& in : Instances) {
        // Every tree of the design, with this instance standing for h.
        OM_MaskAll(hierarchies, 512, 512);
        // Bit 512 marks circuits not yet visited. The walk from top covers one tree, and the loop
        // below starts again at whatever is still marked. Example: if B already has A below it,
        // giving a component of A the circuit B closes a loop and is refused.
        bool loop = spicedata::CheckHierarchyRecursion(top, in.Hierarchy, in.Component, h);
        for (int32_t guard = 0; !loop && guard < 100000; ++guard) {
            const int32_t marked = OM_FindMask(hierarchies, 512, 512);
            if (marked == 0) break;
            if (marked >= 1) loop = spicedata::CheckHierarchyRecursion(marked, in.Hierarchy, in.Component, h);
            // A circuit the walk cannot enter keeps its mark; it must not be tried for ever.
            if (const int32_t o = OM_Object(hierarchies, marked)) O_Mask(o, 0, 512);
        }
        // The marks are taken off before the result is judged, so a refusal leaves none behind.
        OM_MaskAll(hierarchies, 0, 512);
        if (loop) {
            DB_SetCurHier(home);
            return host_.ShowKernelError(500, name);
        }
    }
    std::vector<int32_t> released;
    QStringList changed;
    for (const Instance& in : Instances) {
        DB_SetCurHier(in.Hierarchy);
        m.CurHierId = in.Hierarchy;
        // Starts as a failure, so the step counts as done only when CreateSubSheet sets 0.
        int32_t status = 1;
        spicedata::CreateSubSheet(status, 1, in.Component, h, shared::DeleteSpiceStringFiles,
                                  m.TextStyleByte);
        if (status != 0) {
            DB_SetCurHier(home);
            m.CurHierId = homeModule;
            emptyUndoHeaps();
            // The instances already changed keep their new sub-sheet; the user is told which they are.
            QString text = name;
            if (!changed.isEmpty()) text += QStringLiteral(" (") + changed.join(QStringLiteral(", ")) + u')';
            if (!changed.isEmpty() && resultChanged) resultChanged(0, true);
            return host_.ShowKernelError(502, text);
        }
        KComponentRecord c;
        if (C_ReadComponent(in.Component, c)) changed << kernelText(c.name).trimmed();
        // An instance that already had h below it releases nothing, otherwise the sheet just
        // assigned would lose its records.
        if (in.Below != 0 && in.Below != h) released.push_back(in.Below);
    }
    // The old sub-sheets lose their records only once every instance stands for h.
    if (allUsersChanged()) {
        // Several instances can share one old sub-sheet; sorting and dropping repeats releases
        // each of them once.
        std::sort(released.begin(), released.end());
        released.erase(std::unique(released.begin(), released.end()), released.end());
        for (const int32_t old : released) ReleaseSubSheet(old);
    }
    DB_SetCurHier(home);
    m.CurHierId = homeModule;
    emptyUndoHeaps();
    finish(h, true);
}

// Expects Instances to be filled and each circuit to have been tried by F_Apply_Click. Old
// sub-sheets are released only after the texts of all listed components are gone.
void SPICHIER::RemoveAssignment(int32_t symbol, int32_t home) {
    std::vector<int32_t> released;
    for (const Instance& in : Instances) {
        if (DB_SetCurHier(in.Hierarchy) == 0) continue;
        shared::DeleteTextsByMask(spice::OwnerComponent, in.Component, spice::kSpiceTextMask);
        if (in.Below != 0) released.push_back(in.Below);
    }
    if (allUsersChanged()) {
        std::sort(released.begin(), released.end());
        released.erase(std::unique(released.begin(), released.end()), released.end());
        for (const int32_t old : released) ReleaseSubSheet(old);
    }
    shared::DeleteTextsByMask(spice::OwnerSymbol, symbol, spice::kSpiceTextMask);
    DB_SetCurHier(home);
    emptyUndoHeaps();
    // Cancel also ends with result 0; the changed flag is what tells the opener that an assignment
    // was removed.
    finish(0, true);
}

void SPICHIER::F_Cancel_Click() {
    finish(0, false);
}

void SPICHIER::Form_KeyUp(int& KeyCode, int& Shift) {
    // Ctrl+F1 shows the module's help.
    if (KeyCode == 112 && Shift == 2) shared::ShowHelpTopic(ctx_);
}

}  // namespace oxl::designinfo
