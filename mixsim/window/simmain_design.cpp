// The simulator window's design: reading it and its settings, the page outline, the refresh after a change,
// the page change with its preprocess, the analysis window, and the hierarchy for the design browser.
#include <algorithm>

#include "mixsim/window/SIMMAIN.h"
#include "mixsim/window/sim_errors.h"
#include "mixsim/window/sim_settings.h"
#include "mixsim/window/test_points.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/ui/interaction.h"
#include "shared/designinfo/frmHierStructure.h"
#include "shared/family/design_context.h"
#include "shared/family/hier_stack.h"
#include "shared/family/view_menus.h"
#include "shared/family/view_settings.h"
#include "shared/helpers/files.h"
#include "shared/helpers/lookups.h"
#include "shared/modwin/modwin.h"
#include "shared/modwin/scope_guards.h"
#include "shared/services/help.h"
#include "shared/services/module_state.h"

namespace oxl::mixsim {

using shared::GetBranchFrame;
using shared::LoadDesignContext;
using shared::LoadKernelTables;
using shared::LoadViewSettings;
using shared::SaveViewSettings;

namespace {

using shared::FlagGuard;

}  // namespace

// ---- settings, design, refresh --------------------------------------------------------------------------

bool SIMMAIN::LoadPageDesign() {
    ReadCurrentDesign();
    return true;
}

bool SIMMAIN::ReadCurrentDesign() {
    int32_t db = 0;
    if (!LoadDesignContext(m_, db)) {
        // The box is shown here, so callers that get false need not report the failure again.
        ShowSimKernelError(ctx_, m_, 100, QString());
        return false;
    }
    setCaption(SimCaption(ctx_, m_.CurHierName));
    return true;
}

void SIMMAIN::LoadSimSettings() {
    LoadViewSettings(ctx_, QString::fromLatin1(kSimSettingsKey), m_.view);
    // The view keeps its own copy of the unit, which the zoom text is parsed with; it has to
    // follow each load of the settings.
    view.DisplayUnit = m_.view.unit();
}

void SIMMAIN::SaveSimSettings() {
    SaveViewSettings(ctx_, QString::fromLatin1(kSimSettingsKey), m_.view);
}

void SIMMAIN::LoadModuleFolders() {
    const SimFolders f = ReadSimFolders(ctx_);
    JobDir = f.job;
    LibDir = f.lib;
    ModDir = f.models;
}

void SIMMAIN::ScanSimFunctionLibraries() {
    // Reset before the folder check: if the folder cannot be used, no functions of an earlier scan
    // remain, yet the placeholder at element 0 still exists.
    m_.SimFunctionInfo.assign(1, mm::SimFunctionInfo{});
    if (CheckDirectory(ctx_, m_, LibDir) != 0) return;
    m_.SimFunctionInfo = ScanSimFunctions(LibDir);
}

bool SIMMAIN::RefreshSimulatorState() {
    // While this flag is set, ATB_ZoomModeValueClick and DrawGridOverlay return before drawing, so
    // filling the toolbar does not start redraws halfway through the refresh.
    FlagGuard setup(ToolbarSetup);
    try {
        m_.FunctionSetCaption.clear();
        // Without a design nothing below runs, so the tables, folders and result flags keep their
        // former values.
        if (!ReadCurrentDesign()) return false;
        shared::GetIniFileName(ctx_);
        LoadKernelTables(m_);
        // The simulator keeps the kernel's text sizes as they are, row 0 included.
        if (const uint8_t* sizes = DB_TextSizeTable()) E_MemCopy(m_.tables.TextSizeTable.data(), sizes, 384);
        LoadModuleFolders();
        shared::LoadLibraryLists(ctx_);
        ScanSimFunctionLibraries();
        // Results of earlier runs do not carry over a refresh, so the run flags and the outcome
        // flags are dropped together.
        AnalysisRunFlags.fill(false);
        m_.ResultsPresent = false;
        m_.BiasPointDone = m_.TransientDone = m_.SweepDone = m_.ACSweepDone = m_.MonteCarloDone =
            m_.SensitivityDone = m_.FourierDone = false;
        m_.TextStyleByte = 32;
        view.PickTable = m_.tables.PickTable;
        ViewPicture->setBackColor(shared::BgrToRgb(m_.tables.CategoryColours[31].Rgb));
        setCheck("ATB_Grid", GridOn);
        const QString degree = shared::Msg(ctx_, "\u00B0", "991511");
        if (forms::Tool* a = tool("ATB_AngularSnapValue")) {
            a->clearList();
            // Entries 1 to 6 hold thousandths of a degree, so 22500 is listed as 22.5 with the
            // degree sign.
            for (size_t i = 1; i <= 6; ++i)
                a->addItem(compat::Format(m_.tables.AngleSnapTable[i] / 1000.0, u"##0.0#") + degree);
        }
        // Zero stands for a value not set. At 100000 units a millimetre the defaults are a grid of
        // 2.54 mm and a snap of 1.27 mm; the angle default of 1000 is one degree.
        if (m_.tables.GridSpacing == 0) m_.tables.GridSpacing = 254000;
        if (m_.tables.SnapSpacing == 0) m_.tables.SnapSpacing = 127000;
        if (m_.tables.AngleSnap == 0) m_.tables.AngleSnap = 1000;
        if (forms::Tool* a = tool("ATB_AngularSnapValue"))
            a->setText(shared::AngleStepText(m_.tables.AngleSnap, degree));
        if (forms::Tool* c = tool("ATB_Coordinates"))
            c->setPicture(
                shared::LetterIcon(DistanceMode ? QStringLiteral("D") : QStringLiteral("XY"), 0x404040),
                qRgb(0xFF, 0xFF, 0x00));
        // The menu marks the centre again; the datum the rulers measure from stays the user's.
        for (int i = 0; i <= 2; ++i) setCheck(qPrintable(QStringLiteral("M_XYMeasure%1").arg(i)), i == 0);
        FillPageSelector();
        FillGridSnapLists();
        if (view.ViewZoom == 0) view.ViewZoom = m_.tables.Precision;
        FillPrecisionList();
        GetBranchFrame(m_);
        menus.BuildFunctionToolMenu(CurrentMenuGroup);
        // Mode 3 zooms on a component, and a refresh has none to name, so a remembered mode 3
        // falls back to 0.
        if (view.RedrawMode == 3) view.RedrawMode = 0;
        // With ToolbarSetup still set this only stores and shows the mode; it does not redraw.
        ATB_ZoomModeValueClick(view.RedrawMode);
        SyncViewChecks();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void SIMMAIN::FillPageSelector() {
    FillPageList(false);
}

void SIMMAIN::FixPageOutline() {
    // Rebuilds the page outline as a closed chain of junctions when it is not one already. The
    // corners are read first, whatever their kind, so the new outline keeps the old shape, and the
    // result ends up under the same branch id.
    const int32_t branch = m_.PageOutlineBranch;
    std::vector<KPoint> corners;
    std::vector<int32_t> oldJunctions;
    KBranchRecord rec{};
    const bool exists = B_ReadBranch(branch, rec) != 0;
    bool allJunctions = true;
    if (exists) {
        for (int32_t i = 1; i <= rec.recordCount; ++i) {
            KBranchPointRecord r{};
            if (!B_ReadRecord(branch, i, r)) continue;
            corners.push_back({r.x, r.y});
            // Kind 5 with a reference is a corner held by a junction. A single corner of another
            // sort is enough to have the whole outline rebuilt.
            if (r.kind == 5 && r.ref != 0)
                oldJunctions.push_back(r.ref);
            else
                allJunctions = false;
        }
    }
    // An intact outline (junction corners, closed on its first corner) stays as it is.
    if (exists && allJunctions && corners.size() >= 4 && corners.front().x == corners.back().x &&
        corners.front().y == corners.back().y)
        return;
    // The new outline is built under a free id first; the old one goes only once the new one stands.
    const int32_t map = DB_BranchMap();
    const int32_t temp = B_CreateBranch(0, 4, 0);
    if (temp == 0) {
        ShowSimKernelError(ctx_, m_, 11, QString());
        return;
    }
    std::vector<int32_t> made;
    // Undoes the attempt: the temporary branch and the junctions made so far are deleted, while
    // the old outline has not been touched yet.
    auto fail = [&] {
        OM_Delete(map, temp);
        for (int32_t j : made) OM_Delete(DB_JunctMap(), j);
        ShowSimKernelError(ctx_, m_, 11, QString());
    };
    // Every corner but the closing repeat, then the first junction again.
    const bool closed =
        corners.size() > 1 && corners.front().x == corners.back().x && corners.front().y == corners.back().y;
    // A rectangle stored as five points with the last on the first gives 4 here; inserting the
    // first junction again after the loop brings the new branch back to five records.
    const size_t count = closed ? corners.size() - 1 : corners.size();
    for (size_t i = 0; i < count; ++i) {
        const int32_t j = J_CreateJunction(0, 3, corners[i].x, corners[i].y);
        if (j == 0) return fail();
        made.push_back(j);
        if (B_InsertRecord(temp, -1, 5, j) == 0) return fail();
    }
    // With no readable corner there is nothing to build, so a missing or empty outline ends here
    // with the error box.
    if (made.empty() || B_InsertRecord(temp, -1, 5, made.front()) == 0) return fail();
    if (exists) {
        OM_Delete(map, branch);
        // A junction that also serves the new outline must survive, so only old ids not found
        // among the new ones are deleted.
        for (int32_t j : oldJunctions)
            if (std::find(made.begin(), made.end(), j) == made.end()) OM_Delete(DB_JunctMap(), j);
    }
    // Taking over the old id keeps m_.PageOutlineBranch valid; the old branch had to go first to
    // free it.
    OM_ChangeId(map, temp, branch);
    // The branch keeps its status word.
    if (exists) O_Mask(B_Branch(branch), rec.status, -1);
}

// ---- page change, preprocess, analysis ------------------------------------------------------------------

bool SIMMAIN::ChangePage(const QString& pageName) {
    forms::Tool* pages = tool("ATB_PagesValue");
    if (!pages) return false;
    // RunPreprocess takes the page name from the selector, not from a parameter, so the text must
    // be set before the call.
    pages->setText(pageName);
    RunPreprocess();
    // Success means that the page is now current; a failed preprocess of that page does not change
    // the answer.
    return m_.CurPageName == pageName.trimmed();
}

void SIMMAIN::RunPreprocess() {
    PageChangePending = true;
    // The view's origin and zoom are stored with the page being left, before another page can
    // become current.
    DB_ChangePageDispl(m_.CurPageId, view.ViewOriginX, view.ViewOriginY, 1, view.ViewZoom);
    // ComboGuard swallows just one call: it is cleared here and PageChangePending stays set, as
    // the change has not been carried out.
    if (ComboGuard) {
        ComboGuard = false;
        return;
    }
    PageChangePending = false;
    forms::Tool* pages = tool("ATB_PagesValue");
    QString name = pages ? pages->text().trimmed() : QString();
    // An empty selector is looked up as a single blank, so the search does not get an empty name.
    if (name.isEmpty()) name = QStringLiteral(" ");
    const int32_t id = OM_FindNameMask(DB_PageMap(), compat::toAnsi(name).constData(), 0, 0);
    if (id != m_.CurPageId) {
        if (id == 0 || DB_SetCurPage(id) == 0) {
            ShowSimKernelError(ctx_, m_, 61, name);
            // The page did not change, so the selector goes back to the name of the current one.
            if (pages) pages->setText(m_.CurPageName);
        } else {
            // Order matters: the test points and the engine's work belong to the old page and are
            // dealt with before the new one is read. MM_Init below starts the engine again before
            // runPreprocess uses it.
            ClearTestPoints(tps);
            mm::MM_SaveWork();
            mm::MM_Exit();
            ReadCurrentDesign();
            FillPageSelector();
            O_Mask(B_Branch(m_.PageOutlineBranch), 0, 1);
            if (CurrentMenuGroup == 7) m_.SimSymbolId = m_.PageNotesSymbol;
            KPageRecord page{};
            if (DB_ReadPage(m_.CurPageId, page) != 0) {
                view.ViewOriginX = page.centreX;
                view.ViewOriginY = page.centreY;
                view.SetScrollPositions(view.ViewOriginX, view.ViewOriginY);
                view.UpdateZoomValueText();
                // Mode 0 also asks for the redraw; when the page record cannot be read, the view
                // keeps its origin and is only redrawn.
                ATB_ZoomModeValueClick(0);
            } else {
                RedrawView();
            }
            shared::SendAppCommand(ctx_, QStringLiteral("O2KSPCED"), QStringLiteral("UP"));
            shared::SendAppCommand(ctx_, QStringLiteral("O2KSCHED"), QStringLiteral("UP"));
            mm::MM_Init();
            runPreprocess();
        }
    }
    if (ViewPicture->isVisible()) ViewPicture->setFocus();
    // A guard set during the change is dropped, so it cannot swallow the user's next page choice.
    ComboGuard = false;
}

bool SIMMAIN::runPreprocess() {
    if (!hooks_.BuildFlatCircuit) {
        ShowNotYetAvailable(shared::Msg(ctx_, "Preprocess", "17161"));
        return false;
    }
    // Remembered before the build, because the hook may leave another circuit current in the
    // kernel.
    const int32_t userCircuit = m_.CurHierId;
    // The hook gives 0 for success, the reverse of MM_Preprocess below, where 0 is the failure.
    const int32_t built = hooks_.BuildFlatCircuit(*this);
    m_.FlatCircuitValid = built == 0;
    auto backToUser = [&] {
        // The user's circuit is current again in the kernel and in the engine.
        DB_SetCurHier(userCircuit);
        mm::MM_SetHierarchy(userCircuit, userCircuit);
    };
    if (built != 0) {
        EditMsgLine(shared::Msg(ctx_, "Error in Circuit, Preprocess failed ...", "17392"));
        backToUser();
        m_.PreprocessDone = false;
        return false;
    }
    const int32_t previous = DB_CurHier();
    // The first pass works on the flat circuit, so it is made current in the kernel and the engine
    // alike. Each way out from here has to call backToUser, or the window would go on with the
    // flat circuit.
    DB_SetCurHier(m_.FlatHierId);
    mm::MM_SetHierarchy(m_.FlatHierId, previous);
    EditMsgLine(shared::Msg(ctx_, "Circuit Preprocess in progress, please wait ...", "17401"));
    PreprocessMessage.clear();
    if (mm::MM_Preprocess(LastPreprocess, PreprocessMessage, 1) == 0) {
        EditMsgLine(shared::Msg(ctx_, "Error in Circuit, Preprocess failed ...", "17392"));
        backToUser();
        m_.PreprocessDone = false;
        return false;
    }
    // The net map is made while the flat circuit is still current; only then does the user's
    // circuit return, and the second pass runs with that one.
    mm::MM_CreateMixSimNetMap();
    backToUser();
    mm::MM_Preprocess(LastPreprocess, PreprocessMessage, 2);
    m_.PreprocessDone = true;
    EditMsgLine(shared::Msg(ctx_, "Preprocess completed", "17402"));
    int32_t dc = 0;
    DrawTestPointFrames(*this, dc);
    return true;
}

void SIMMAIN::M_Preprocess_Click() {
    // The analysis window works on the preprocessed circuit, so it must not be rebuilt while that
    // window is open.
    if (m_.AnalysisWindowOpen) {
        ctx_.ui().beep();
        return;
    }
    shared::ShowContextHelp(ctx_, 3, 1, 0, 0);
    EditMsgLine(shared::Msg(ctx_, "Preprocessing circuit", "34212"));
    TestPointValuesRecorded = false;
    m_.ResultsPresent = false;
    mm::MM_SaveWork();
    // The page is redrawn before the preprocess (without the results just dropped); a redraw after it
    // would put its own messages over the preprocess's verdict.
    startPreprocessWindow();
}

void SIMMAIN::M_Sim_Click() {
    shared::ShowContextHelp(ctx_, 3, 2, 0, 0);
    if (!hooks_.ShowAnalysisWindow) {
        ShowNotYetAvailable(shared::Msg(ctx_, "&Analysis...", "174"));
        return;
    }
    // Set before the hook runs, so M_Preprocess_Click already refuses while the window is being
    // opened.
    m_.AnalysisWindowOpen = true;
    // These controls could change the circuit or page under the analysis. They stay disabled when
    // this method returns; it does not enable them again.
    for (const char* name : {"M_Preprocess", "M_File", "ATB_PagesValue"})
        if (forms::Tool* t = tool(name)) t->setEnabled(false);
    hooks_.ShowAnalysisWindow(*this);
}

// ---- design browser host ----------------------------------------------------------------------------------

void SIMMAIN::ReadHierStack() {
    shared::ReadHierStack(m_);
}

QString SIMMAIN::StackTopName() {
    return shared::StackTopName(m_);
}

QString SIMMAIN::HierarchyPathPrefix(int flag) {
    return shared::HierarchyPathPrefix(m_, flag);
}

void SIMMAIN::ShowKernelError(int code, const QString& text) {
    ShowSimKernelError(ctx_, m_, code, text);
}

void SIMMAIN::ZoomOnComponent(const QString& name) {
    // Mode 3 with id 0 leaves the component to be found by its name.
    redrawButtonClick(3, 0, name);
}

void SIMMAIN::M_HierStack_Click() {
    // The host pointer passed below has an empty deleter: the tree window uses this window but
    // does not own it, so releasing the pointer deletes nothing.
    shared::ShowContextHelp(ctx_, 4, 2, 0, 0);
    // The tree window goes with this window (its unload unloads the module's other windows first).
    designinfo::ShowHierStructure(
        std::shared_ptr<designinfo::HierTreeHost>(this, [](designinfo::HierTreeHost*) {}), this);
}

}  // namespace oxl::mixsim
