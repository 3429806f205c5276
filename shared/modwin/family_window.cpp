/*
 * Implements the view and toolbar behaviour of a module window over one family design context,
 * leaving page drawing, redraw and page loading to derived classes. A tool click, typed value or
 * module command changes the view or the family tables; the result is then drawn straight through
 * a kernel context or left to a redraw. Rulers and grid dots are removed by drawing them again, so
 * the old settings must still be in place at that moment. Module commands are parsed once, and
 * later steps read their fields from the same tokenizer.
 */
#include "shared/modwin/family_window.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <vector>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/compat/paths.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/controls/picture_box.h"
#include "platform/os/keys.h"
#include "platform/shr/tokenizer.h"
#include "platform/ui/interaction.h"
#include "shared/family/design_context.h"
#include "shared/family/family_module.h"
#include "shared/helpers/files.h"
#include "shared/modwin/ref_point.h"
#include "shared/modwin/scope_guards.h"
#include "shared/services/help.h"
#include "shared/services/module_state.h"
#include "shared/services/page_bitmaps.h"

namespace oxl::shared {

FamilyWindow::FamilyWindow(ModuleContext& ctx, const QString& formName, const QString& moduleKey,
                           FamilyModule& fam)
    : ModuleWindow(ctx, formName, moduleKey), fam_(fam) {}

FamilyWindow::~FamilyWindow() = default;

void FamilyWindow::OpenDC(int32_t& dc, int32_t mode) {
    view.OpenDC(dc, mode);
}

void FamilyWindow::ZoomToBox() {
    // Mode 0 is set before the box is tried, so it stays even when the view refuses the box and
    // nothing is redrawn.
    view.RedrawMode = 0;
    if (!view.ZoomToBox()) return;
    int32_t none = 0;
    ATB_RedrawButtonClick(0, none);
}

shared::RulerSettings FamilyWindow::rulerSettings() const {
    shared::RulerSettings s;
    s.displayUnit = view.DisplayUnit;
    s.rulerType = fam_.view.RulerType;
    s.monochrome = fam_.view.MonochromeMode;
    // FormatFrame is read as it stands. Callers that need it current run GetBranchFrame first, as
    // CommonToolClick does for origin 1.
    s.formatDatum = KPoint{fam_.FormatFrame.x1, fam_.FormatFrame.y1};
    s.referencePoint = ReferenceDatum();
    s.gridSpacing = fam_.tables.GridSpacing;
    s.customStep = fam_.view.CustomRulerCalibration;
    s.viewWidth = view.pictureWidth();
    s.viewHeight = view.pictureHeight();
    return s;
}

int FamilyWindow::DrawPageContents(int32_t dc, int32_t& flags, int32_t& a, int32_t& b, int32_t& c) {
    Q_UNUSED(flags);
    Q_UNUSED(a);
    Q_UNUSED(b);
    Q_UNUSED(c);
    // The result is 0 here as well as after drawing, so it does not tell the caller whether a page
    // was drawn.
    if (DB_CurHier() < 1) return 0;
    NodeViewGuard nodes(0);
    DrawPage(dc);
    if (fam_.view.BitmapsOn != 0) DrawPageBitmaps(dc);
    return 0;
}

QRgb FamilyWindow::screenColour(int index) const {
    // An index outside the table is pulled to its nearest end: -1 reads entry 0 and 70 reads entry
    // 63.
    return BgrToRgb(fam_.tables.CategoryColours[size_t(std::clamp(index, 0, 63))].Rgb);
}

void FamilyWindow::drawRulers(int32_t mode) {
    int32_t dc = 0;
    // Declared ahead of the context, so the guard is released only after G_CloseDC.
    NodeViewGuard nodes(0);
    OpenDC(dc, 1);
    DrawRulerByType(dc, mode, view.ViewZoom, measureOrigin(), rulerSettings());
    G_CloseDC(dc, 1);
}

void FamilyWindow::FillPageList(bool checkNames) {
    forms::Tool* pages = tool("ATB_PagesValue");
    if (!pages) return;
    pages->clearList();
    const int32_t map = DB_PageMap();
    int32_t pos = OM_GetFirst(map);
    while (int32_t id = OM_SearchMask(map, pos, 0, 0)) {
        const QString name = KernelText(O_GetName(OM_Object(map, id)));
        // Unchecked, a page without a name is skipped and the walk goes on; checked, it ends the
        // walk. Pages "A", "" and "B" give A and B unchecked, but only A checked.
        if (!checkNames) {
            if (!name.isEmpty()) pages->addItem(name);
            continue;
        }
        if (name.isEmpty()) break;
        if (OM_FindNameMask(map, compat::toAnsi(name).constData(), 0, 0) > 0) pages->addItem(name);
    }
    pages->setText(fam_.CurPageName);
}

void FamilyWindow::FillPrecisionList() {
    forms::Tool* z = tool("ATB_ZoomValue");
    if (!z) return;
    // The display unit's block of the precision table (design units per pixel), without the block's first
    // entry, which is the index of its default.
    const int first = view.DisplayUnit == 0 ? 0 : 16;
    // Each block has 16 entries. The inch block's choices are entries 1 to 15, the millimetre
    // block's 17 to 31.
    FillLengthList(*z, fam_.tables.PrecisionTable.data(), first, 15, view.ViewZoom, view.DisplayUnit);
    view.UpdateZoomValueText();
}

void FamilyWindow::FillGridSnapLists() {
    // The tables sit at entries 14 to 27: the inch block, then the millimetre block, each led by the index
    // of its default entry.
    const int first = 14 + (view.DisplayUnit == 0 ? 0 : 7);
    // For inches first is 14 and the choices are entries 15 to 20; for millimetres it is 21 and
    // they are 22 to 27.
    if (forms::Tool* g = tool("ATB_GridValue"))
        FillLengthList(*g, fam_.tables.GridTable.data(), first, 6, fam_.tables.GridSpacing, view.DisplayUnit);
    if (forms::Tool* s = tool("ATB_SnapValue"))
        FillLengthList(*s, fam_.tables.SnapTable.data(), first, 6, fam_.tables.SnapSpacing, view.DisplayUnit);
}

// False is not a failure: modes 1 and 2 move the view and still return it. Only mode 3 can return
// true.
bool FamilyWindow::PlaceViewForMode(int mode, int32_t& componentId, const QString* componentName) {
    if (mode == 1) {
        view.CentreOn(0, 0);
    } else if (mode == 2) {
        // Runs before FormatFrame is read, so that the view is fitted to the current branch's
        // frame.
        GetBranchFrame(fam_);
        view.FitToFrame(fam_.FormatFrame, fam_.view.RulerOn);
    } else if (mode == 3) {
        const QString name = ComponentToZoomOn(componentName);
        int32_t id = 0;
        KComponentRecord rec{};
        if (name.isEmpty() || !FindZoomComponent(name, id, rec)) return false;
        // Handed out before the page check, so componentId can name a found component although the
        // result is false.
        componentId = id;
        // ShowPageOf is expected to change CurPageId, which is why the same comparison is made
        // again below. With the selector missing or disabled the pages stay different and the view
        // is not moved.
        if (rec.pageId != fam_.CurPageId) {
            forms::Tool* pages = tool("ATB_PagesValue");
            if (pages && pages->enabled())
                ShowPageOf(KernelText(O_GetName(OM_Object(DB_PageMap(), rec.pageId))));
        }
        // A component of another page (while the page cannot change) is not shown on this one.
        if (rec.pageId == fam_.CurPageId) {
            view.CentreOn(rec.x, rec.y);
            return true;
        }
    }
    return false;
}

void FamilyWindow::HighlightComponent(int32_t componentId, bool guardNodeView) {
    int32_t dc = 0;
    // An empty optional leaves the node view to the caller. When filled, it lasts to the end of
    // the method and so covers the closing of the context too.
    std::optional<NodeViewGuard> nodes;
    if (guardNodeView) nodes.emplace(0);
    OpenDC(dc, 1);
    G_SetDrawMode(dc, 24);
    G_SetColor(dc, fam_.tables.HighlightColour);
    G_SetStyle(dc, 0);
    C_DrawComponent(dc, componentId);
    G_CloseDC(dc, 1);
}

void FamilyWindow::OpenPaintContext(int32_t& dc, PaintEnd& exit) {
    EditStatusLine(Msg(ctx_, "Redraw in progress....", "991097"));
    // Done before the context is opened, so everything drawn afterwards uses a zoom already within
    // bounds.
    view.LimitZoomToDrawingArea();
    OpenDC(dc, 1);
    // This method does not close the context; the flag records, right after the opening, that
    // there is one to close.
    exit.opened = true;
    // Tested at every paint opening, so that the thick pens do not pile up over many redraws; up
    // to 32 are kept.
    if (G_GetThickPens(dc) > 32) G_FreeThickPen(dc, 0, 0);
    G_ChangeBackgroundColor(dc, fam_.view.MonochromeMode != 0 ? 15 : 63);
    G_CreateShadowBitmap(dc);
}

void FamilyWindow::ReportRedrawEnd(bool cancelled) {
    if (!cancelled) {
        // The empty text takes away the progress message OpenPaintContext put up.
        EditStatusLine(QString());
        return;
    }
    EditStatusLine(Msg(ctx_, " Redraw Cancelled <F10>", "991096"));
    ctx_.ui().beep();
}

int32_t FamilyWindow::DrawCheckedGrid(int32_t dc, int32_t mode) {
    const int32_t drawn =
        DrawViewGrid(dc, view.pictureWidth(), view.pictureHeight(), fam_.tables.GridSpacing, mode);
    // Mode 0 never beeps, because it only removes a grid. The table keeps the chosen spacing even
    // when a coarser one was drawn; the caller learns the drawn one from the result.
    if (mode != 0 && drawn != fam_.tables.GridSpacing) {
        EditStatusLine(
            Msg(ctx_, "Selected grid cannot be displayed in current precision. Grid adjusted", "991455"));
        ctx_.ui().beep();
    }
    return drawn;
}

void FamilyWindow::ApplyToolbarValue(int kind, bool gridShown) {
    static const char* const boxes[] = {"ATB_GridValue", "ATB_SnapValue", "ATB_AngularSnapValue"};
    forms::Tool* box = tool(boxes[std::clamp(kind, 0, 2)]);
    if (!box) return;
    if (kind == 2) {
        // Angles are kept in thousandths of a degree: "45" becomes 45000. "0" and "91" fall
        // outside 1 to 90000, so they beep and the old value is written back to the box.
        const double typed = compat::StrToNumber(box->text()) * 1000;
        double value = fam_.tables.AngleSnap;
        if (std::isfinite(typed) && typed >= 1 && typed <= 90000)
            value = typed;
        else
            ctx_.ui().beep();
        // Finer input is rounded to a whole thousandth: 12.3456 gives 12345.6 and is stored as
        // 12346.
        fam_.tables.AngleSnap = int32_t(std::nearbyint(value));
        box->setText(AngleStepText(fam_.tables.AngleSnap, Msg(ctx_, "\u00B0", "991511")));
    } else {
        // Starts as the current spacing, so a refused text is replaced in the box by the value
        // still in force.
        int32_t step = kind == 0 ? fam_.tables.GridSpacing : fam_.tables.SnapSpacing;
        if (!StepFromText(box->text(), view.DisplayUnit, step, kSchematicStepMin)) ctx_.ui().beep();
        box->setText(EditableLengthText(step, view.DisplayUnit));
        // Snap spacing and a hidden grid have nothing on the screen to update, so they are only
        // stored. A shown grid is exchanged in place only in grid mode 1 with a kernel context
        // present; otherwise the whole view is redrawn.
        if (kind == 1) {
            fam_.tables.SnapSpacing = step;
        } else if (!gridShown) {
            fam_.tables.GridSpacing = step;
        } else if (view.ViewKernelDC == 0 || G_GetGridMode(view.ViewKernelDC) != 1) {
            fam_.tables.GridSpacing = step;
            view.RequestRedraw();
        } else {
            // Dots are drawn over the page: the old ones go by drawing them again, then the new ones come.
            int32_t dc = 0;
            NodeViewGuard nodes(0);
            OpenDC(dc, 1);
            // Must run while GridSpacing still holds the old step, because DrawCheckedGrid reads
            // it from the table. Stored earlier, the new step would leave the old dots standing.
            DrawCheckedGrid(dc, 0);
            fam_.tables.GridSpacing = step;
            // Shows the spacing really drawn, which can be coarser than the step just stored.
            box->setText(LengthText(DrawCheckedGrid(dc, 1), view.DisplayUnit));
            G_CloseDC(dc, 1);
        }
    }
    ViewPicture->setFocus();
}

void FamilyWindow::connectHandlers() {
    ConnectViewAndBar();
}

bool* FamilyWindow::ValueBoxEdit(const QString& name) {
    if (name == u"ATB_ZoomValue") return &ZoomEdited;
    if (name == u"ATB_GridValue" || name == u"ATB_SnapValue" || name == u"ATB_AngularSnapValue")
        return &GridSnapEdited;
    if (name == u"ATB_PagesValue") return &PageChangePending;
    return nullptr;
}

bool FamilyWindow::ValueBoxKeyDown(forms::Tool* tool, int& KeyCode, bool& guard) {
    // For a null tool or one that is no value box, the key code and the guard stay untouched.
    bool* edit = tool ? ValueBoxEdit(tool->name()) : nullptr;
    if (!edit) return false;
    guard = false;
    *edit = true;
    if (KeyCode == os::vk::Return) {
        KeyCode = 0;
        *edit = false;
        // The flag is already cleared here. If taking the value moves the focus, as
        // ApplyToolbarValue does, ValueBoxLeft finds nothing pending and does not take it a second
        // time.
        ComboChosen(tool);
    }
    return true;
}

void FamilyWindow::ValueBoxLeft(forms::Tool* tool, bool& guard) {
    // A box can lose the focus while the window goes away; once it is unloaded nothing is taken
    // any more.
    bool* edit = tool && !isUnloaded() ? ValueBoxEdit(tool->name()) : nullptr;
    if (!edit) return;
    guard = false;
    if (!*edit) return;
    *edit = false;
    ComboChosen(tool);
}

QString FamilyWindow::ModuleCommandVerb(const QString& Cmd, shr::CommandTokenizer& t) const {
    // Tokens count from 1: "All,RD" has the target "All" and the verb "RD". The parse stays in the
    // caller's tokenizer, where SelectCommandPage and ZoomToCommandBox can read the further
    // fields.
    t.Parse(Cmd, u",");
    if (t.Count() < 2) return QString();
    const QString target = t.Token(1);
    if (target != moduleKey_ && target != u"All") return QString();
    return t.Token(2);
}

bool FamilyWindow::ViewCommand(const QString& verb) {
    if (verb == u"RD") {
        view.RequestRedraw();
        return true;
    }
    return WindowStateCommand(verb);
}

bool FamilyWindow::SelectCommandPage(const shr::CommandTokenizer& t, int hierField, int pageField) {
    // Only pageField is checked against the count, so hierField must not lie beyond it.
    // ZoomToCommandBox passes 9 and 10.
    if (t.Count() < pageField) return false;
    if (t.TokenValue(hierField) != fam_.CurHierId) return false;
    // The field as given is compared (2.4 is no page 2); only a page to select is rounded.
    if (t.TokenValue(pageField) == fam_.CurPageId) return true;
    forms::Tool* pages = tool("ATB_PagesValue");
    if (pages && !pages->enabled()) {
        // With the selector disabled the page may not change, so the kernel is set to the window's
        // own page before the command is refused.
        DB_SetCurPage(fam_.CurPageId);
        return false;
    }
    const int32_t page = compat::Nearest(t.TokenValue(pageField));
    // With page 2 current, a field of 2.4 fails the exact comparison above, rounds to 2 and ends
    // here without a reload.
    if (page == fam_.CurPageId) return true;
    // The kernel must be on the new page before LoadPageDesign reads it; when the kernel refuses
    // the page, nothing is loaded.
    if (DB_SetCurPage(page) == 0 || !LoadPageDesign()) return false;
    GetBranchFrame(fam_);
    if (pages) pages->setText(fam_.CurPageName);
    return true;
}

void FamilyWindow::ZoomToCommandBox(const shr::CommandTokenizer& t, bool withSize) {
    // Ten fields are required even when the size is ignored, since the last two name the circuit
    // and the page.
    if (t.Count() < 10 || !SelectCommandPage(t, 9, 10)) return;
    // Created before the box fields are overwritten and released after ZoomToBox has used them, so
    // the user's own box comes back.
    const ViewBoxKeeper keep(view);
    if (withSize) {
        view.BoxWidth = compat::Nearest(t.TokenValue(3));
        view.BoxHeight = compat::Nearest(t.TokenValue(4));
    }
    view.BoxCornerX = compat::Nearest(t.TokenValue(5));
    view.BoxCornerY = compat::Nearest(t.TokenValue(6));
    view.BoxAnchorX = compat::Nearest(t.TokenValue(7));
    view.BoxAnchorY = compat::Nearest(t.TokenValue(8));
    ZoomToBox();
}

bool FamilyWindow::TakeDisplayUnit(const QString& n, const std::function<void()>& syncChecks) {
    const int unit = (n == u"M_Inches" || n == u"ATB_Inches") ? 0 : 1;
    const bool changed = unit != view.DisplayUnit;
    // The rulers go while DisplayUnit still holds the old unit, because rulerSettings reads it;
    // with the new unit the second drawing would not match the first.
    if (changed && fam_.view.RulerOn) drawRulers(2);
    view.DisplayUnit = unit;
    fam_.view.DisplayUnit = unit;
    fam_.view.OwnDisplayUnit = unit;  // chosen in the window: the editor's own unit from now on
    // Runs for an unchanged unit too. Only the list refills depend on a change, and they read the
    // unit stored above.
    syncChecks();
    if (changed) {
        FillGridSnapLists();
        FillPrecisionList();
    }
    return changed;
}

bool FamilyWindow::AnchorArmedBox(bool& zoomArmed, bool copyArmed, int32_t x, int32_t y) {
    if (zoomArmed) {
        // The zoom's flag is dropped here through the reference. The copy's flag comes by value,
        // so ending the copy is left to the caller.
        zoomArmed = false;
        setCheck("ATB_BlockZoom", false);
    } else if (!copyArmed) {
        return false;
    }
    view.BoxAnchorX = x;
    view.BoxAnchorY = y;
    return true;
}

std::optional<KPoint> FamilyWindow::PlaceReferencePoint(int mode, KPoint snapped) {
    // The last pointer position is the starting value and stays for every mode other than 1 and 2.
    KPoint at{view.LastPointX, view.LastPointY};
    if (mode == 1) {
        at = snapped;
    } else if (mode == 2) {
        const std::optional<KPoint> typed = AskReferencePoint(ctx_, view.DisplayUnit, [this] {
            GetBranchFrame(fam_);
            return KPoint{fam_.FormatFrame.x1, fam_.FormatFrame.y1};
        });
        // Cancelling leaves before any drawing, so the view is unchanged.
        if (!typed) return std::nullopt;
        at = *typed;
    }
    int32_t dc = 0;
    OpenDC(dc, 1);
    // The mark is drawn but the point is not stored; the caller has to keep the returned value.
    DrawReferenceMark(dc, at, view.ViewZoom, fam_.tables.DragColour, 0);
    G_CloseDC(dc, 1);
    return at;
}

bool FamilyWindow::NoModuleBusy() {
    int flag = 0;
    QString caption;
    CheckAppsBusy(ctx_, flag, caption);
    return flag == 0;
}

void FamilyWindow::SaveTemporaryBackup(const QString& folder, const BackupTexts& texts,
                                       const std::function<void()>& beforeSave) {
    ShowContextHelp(ctx_, 1, 3, 0, 0);
    // SaveHeap runs before the database is written, and LoadTemporaryBackup calls MakeHeap for the
    // same three numbers after reading it. A heap added to one list belongs in the other as well.
    SaveHeap(2);
    SaveHeap(1);
    SaveHeap(3);
    EditStatusLine(Msg(ctx_, texts.saving, "991142"));
    // The caller's last chance to change the design before it is written; an empty function is
    // skipped.
    if (beforeSave) beforeSave();
    const QString path = compat::paths::join(folder, QStringLiteral("Oxlen2K.TMP"));
    if (DB_SaveDataBase(QFile::encodeName(path).constData()) == 0) {
        // The kernel says why: a planted link, FIFO or device is refused, a full disk named.
        const QString why = QString::fromLocal8Bit(K_LastError()).trimmed();
        // The reason follows the path in brackets, as in "Oxlen2K.TMP (disk full)"; without a
        // reason the path stands alone.
        ReportKernelError(80, why.isEmpty() ? path : path + QStringLiteral(" (") + why + u')');
        EditStatusLine(Msg(ctx_, texts.saveFailed, "991302"));
    } else {
        EditStatusLine(Msg(ctx_, texts.saved, "991303"));
    }
}

bool FamilyWindow::LoadTemporaryBackup(const QString& folder, const BackupTexts& texts) {
    ShowContextHelp(ctx_, 1, 4, 0, 0);
    if (ctx_.ui().msgBox(Msg(ctx_, "Load Temporary Backup", "99846"), 4 + 32, fam_.FunctionSetCaption) !=
        ui::Answer::Yes)
        return false;
    const QString path = compat::paths::join(folder, QStringLiteral("Oxlen2K.TMP"));
    // Status starts as a failure, so only an opening that sets it to 0 lets the load go on. The
    // file is opened just to see that it can be read, and closed again before the kernel gets its
    // path.
    int status = 1, number = 0;
    OpenFileForInput(ctx_, status, number, path);
    if (status != 0) return false;
    CloseFileHandle(ctx_, 0, number, path);
    EditStatusLine(Msg(ctx_, texts.loading, "99849"));
    // The open design is replaced only by a backup the kernel could load.
    if (DB_LoadDataBase(QFile::encodeName(path).constData()) == 0) {
        ReportKernelError(81, path);
        EditStatusLine(Msg(ctx_, texts.loadFailed, "991300"));
        return false;
    }
    EditStatusLine(Msg(ctx_, texts.loaded, "991301"));
    // Only reached after a successful load, so a failed one leaves the heaps as they were.
    MakeHeap(2, -1);
    MakeHeap(1, -1);
    MakeHeap(3, -1);
    return true;
}

void FamilyWindow::RestoreBands(BandFlags& flags, const char* viewMenu) {
    RestoreBand("B_Standard", flags.standard);
    RestoreBand("FunctionTools", flags.functions);
    RestoreBand("OptionTools", flags.options);
    RestoreBand("B_Position", flags.position);
    RestoreBand("B_View", flags.view);
    RestoreBand("B_Pages", flags.pages);
    // The checks follow the RestoreBand calls, so they show the flags as the restoring left them.
    setCheck("M_Standard", flags.standard);
    setCheck("M_Functions", flags.functions);
    setCheck("M_Options", flags.options);
    setCheck("M_Position", flags.position);
    setCheck(viewMenu, flags.view);
    setCheck("M_Page", flags.pages);
}

void FamilyWindow::ConnectBandClose(BandFlags& flags, const char* viewMenu,
                                    std::initializer_list<BandMenu> more, std::function<void()> afterClose) {
    // The table is moved into the connected handler and used at each later close. The flags and
    // the name strings it points to must therefore live as long as the connection.
    std::vector<BandMenu> table{{"B_Standard", &flags.standard, "M_Standard"},
                                {"B_Position", &flags.position, "M_Position"},
                                {"B_View", &flags.view, viewMenu},
                                {"B_Pages", &flags.pages, "M_Page"},
                                {"FunctionTools", &flags.functions, "M_Functions"},
                                {"OptionTools", &flags.options, "M_Options"}};
    table.insert(table.end(), more.begin(), more.end());
    connect(commandBar(), &forms::CommandBar::BandClose, this,
            [this, table = std::move(table), afterClose = std::move(afterClose)](forms::Band* b) {
                // The signal counts as a close only when the band is really hidden; otherwise its
                // flag and check stay.
                if (!b || b->visible()) return;
                for (const BandMenu& m : table)
                    if (b->name() == QLatin1String(m.band)) {
                        *m.flag = false;
                        setCheck(m.menu, false);
                    }
                // Runs after the flags are updated, and also for a hidden band the table does not
                // list.
                if (afterClose) afterClose();
            });
}

bool FamilyWindow::CommonToolClick(const QString& n, BandFlags& flags, const char* viewMenu) {
    // The position in this list is the redraw mode handed on, so the order matters: "ATB_Page" is
    // at 2, the mode that fits the page frame.
    static const QStringList modes{QStringLiteral("ATB_Current"), QStringLiteral("ATB_Center"),
                                   QStringLiteral("ATB_Page"), QStringLiteral("ATB_Component")};
    int32_t none = 0;
    if (n == u"M_Exit") {
        ShutDown();
    } else if (n == u"M_Sbars") {
        ToggleScrollBars(ScrollBarsShown);
    } else if (n == u"M_ToolTip" || n == u"ATB_ToolTip") {
        ToolTipsOn = !ToolTipsOn;
        ShowToolTips(ToolTipsOn);
    } else if (n == u"M_LCursor") {
        ToggleChecked(LongCursor, "M_LCursor");
    } else if (n == u"ATB_Redraw") {
        // Repeats the mode last used rather than going back to mode 0.
        ATB_RedrawButtonClick(view.RedrawMode, none);
    } else if (modes.contains(n)) {
        ATB_ZoomModeValueClick(int(modes.indexOf(n)));
    } else if (n.startsWith(QStringLiteral("M_XYMeasure"))) {
        // The last character is the origin: "M_XYMeasure2" gives 2.
        const int index = n.right(1).toInt();
        // The old rulers are taken off before the origin changes, since drawRulers reads it. For
        // the page origin the frame is refreshed before the new ones are drawn, because their
        // datum comes from it.
        if (fam_.view.RulerOn) drawRulers(2);
        measureOrigin() = index;
        if (index == 1) GetBranchFrame(fam_);
        if (fam_.view.RulerOn) drawRulers(0);
        for (int i = 0; i <= 2; ++i) setCheck(qPrintable(QStringLiteral("M_XYMeasure%1").arg(i)), i == index);
    } else if (n == u"M_Functions") {
        toggleBand(flags.functions, "FunctionTools", "M_Functions");
    } else if (n == u"M_Options") {
        toggleBand(flags.options, "OptionTools", "M_Options");
    } else if (n == u"M_Standard") {
        toggleBand(flags.standard, "B_Standard", "M_Standard");
    } else if (n == u"M_Page") {
        toggleBand(flags.pages, "B_Pages", "M_Page");
    } else if (n == u"M_Position") {
        toggleBand(flags.position, "B_Position", "M_Position");
    } else if (n == QLatin1String(viewMenu)) {
        toggleBand(flags.view, "B_View", viewMenu);
    } else {
        // Tells the caller that the tool is still unhandled, so it can try its own.
        return false;
    }
    return true;
}

}  // namespace oxl::shared
