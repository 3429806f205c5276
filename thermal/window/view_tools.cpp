// The thermal window's view tools: the zoom modes and the zoom, grid and snap boxes, the block zoom and
// the box copy, the view marks and the reference point, the position read-out and the board drawing
// switches.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/numbers.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/design_helpers.h"
#include "shared/helpers/lookups.h"
#include "shared/modwin/modwin.h"
#include "shared/services/module_state.h"
#include "shared/services/window_helpers.h"
#include "thermal/engine/messages.h"
#include "thermal/window/THMMAIN.h"

namespace oxl::thermal {

namespace {

// The copy length comes from the array, not from the kernel table, so the table must hold at least
// N 32-bit values. The array is zeroed first, so a table without a pointer reads as all zeros.
// ReadStepTables relies on this: a zero index selects no entry and its fallback step applies.
template <size_t N>
void copySysTable(std::array<int32_t, N>& to, int table) {
    to.fill(0);
    if (const uint8_t* p = E_SysTable(table)) E_MemCopy(to.data(), p, int32_t(N * sizeof(int32_t)));
}

// The current entry of a grid or snap table (inch block 0 .. 6, metric block 7 .. 13).
int32_t currentEntry(const std::array<int32_t, 14>& t, int lengthUnit) {
    // The first cell of each block holds the index of the chosen entry and the six cells after it
    // hold the steps. In metric, t[7] = 3 selects t[10]. An index outside 1 to 6 gives 0, which
    // callers must read as no step.
    const int base = lengthUnit == 0 ? 0 : 7;
    const int index = t[size_t(base)];
    return index >= 1 && index <= 6 ? t[size_t(base + index)] : 0;
}

}  // namespace

// The board's copper areas, notes, dimensions and air-gap mask are symbols of the current hierarchy with
// fixed ids; the board drawing and the printout look for them there. One the kernel cannot make under its id
// is not used.
void THMMAIN::EnsureSpecialBoardSymbols() {
    // The hierarchy number is subtracted from a base, so in hierarchy 2 the copper symbol has the
    // id -402. The bases lie at least 100 apart, which keeps the four ids distinct between
    // hierarchies only while their numbers stay below 100.
    const int32_t hier = DB_CurHier();
    struct Special {
        const char* name;
        int32_t id;
    } specials[] = {{"@COPPAR", -400 - hier},
                    {"@BRDNOTES", -200 - hier},
                    {"@BRDDIM", -300 - hier},
                    {"@AGAPMSK", -800 - hier}};
    // A symbol that already exists is kept as it is; creation is tried only when the lookup gives
    // 0. An id other than the requested one counts as a failure, and the zeroed id keeps the mask
    // loop below away from that symbol.
    for (Special& s : specials)
        if (S_Symbol(s.id) == 0 && S_CreateSymbol(s.id, s.name) != s.id) s.id = 0;
    for (size_t i : {0u, 2u, 1u, 3u})
        if (specials[i].id != 0) O_Mask(S_Symbol(specials[i].id), 2, 2);
}

// The length unit must be set before this runs, because it decides which half of the grid and snap
// tables supplies the current steps. The lists filled by FillZoomList and FillGridSnapLists read
// the arrays loaded here, so they come afterwards.
void THMMAIN::ReadStepTables() {
    copySysTable(precisionTable_, 21);
    copySysTable(gridTable_, 5);
    // The settings dialog lists the raster sizes from the same table.
    st_.LayoutGridTable = gridTable_;
    copySysTable(snapTable_, 6);
    // A design without layout tables gets a millimetre and a tenth of it.
    gridStep_ = currentEntry(gridTable_, st_.LengthUnit);
    if (gridStep_ <= 0) gridStep_ = 100000;
    snapStep_ = currentEntry(snapTable_, st_.LengthUnit);
    if (snapStep_ <= 0) snapStep_ = 10000;
    std::array<int32_t, 5> pick{};  // the current entry, then four pick sizes (20 bytes)
    copySysTable(pick, 8);
    // The pick sizes are taken over only with a valid current index. A missing table reads as
    // zeros and leaves the view's present pick table alone.
    if (pick[0] >= 1 && pick[0] <= 4)
        for (size_t i = 0; i < 5; ++i) view.PickTable[i] = pick[i];
}

// ---- zoom
// ---------------------------------------------------------------------------------------------------

void THMMAIN::FillZoomList() {
    // The view gets the unit before UpdateZoomValueText writes the zoom. In the precision table
    // the inch block starts at cell 0 and the metric block at cell 16.
    view.DisplayUnit = st_.LengthUnit;
    if (forms::Tool* box = atvTherm->findTool(QStringLiteral("ATB_ZoomValue")))
        shared::FillLengthList(*box, precisionTable_.data(), st_.LengthUnit != 0 ? 16 : 0, 15, view.ViewZoom,
                               st_.LengthUnit);
    view.UpdateZoomValueText();
}

// The block starts match those in currentEntry, 0 for inch and 7 for metric. Both the entries and
// their text depend on the unit, so a change of unit needs the lists filled again.
void THMMAIN::FillGridSnapLists() {
    const int first = st_.LengthUnit != 0 ? 7 : 0;
    if (forms::Tool* box = atvTherm->findTool(QStringLiteral("ATB_GridValue")))
        shared::FillLengthList(*box, gridTable_.data(), first, 6, gridStep_, st_.LengthUnit);
    if (forms::Tool* box = atvTherm->findTool(QStringLiteral("ATB_SnapValue")))
        shared::FillLengthList(*box, snapTable_.data(), first, 6, snapStep_, st_.LengthUnit);
}

// The zoom is taken from the text of the zoom box first, then the mode moves or fits the view, and
// the resulting zoom is written back before the redraw. RedrawBusy stays set throughout, also
// while the component question is open, so SetReferencePoint does nothing in that time.
void THMMAIN::ApplyZoomMode() {
    RedrawBusy = true;
    // Only the fit mode leaves a fit pending; applying any other mode drops one that was still
    // waiting.
    fitPending_ = view.RedrawMode == 2;
    forms::Tool* box = atvTherm->findTool(QStringLiteral("ATB_ZoomValue"));
    view.ViewZoom = shared::ZoomFromText(box ? box->text() : QString(), view.ViewZoom, st_.LengthUnit);
    int32_t highlight = 0;
    switch (view.RedrawMode) {
        case 1:
            view.CentreOn(0, 0);
            break;
        case 2:
            FitBoard();
            break;
        case 3: {
            const QString name =
                shared::AskQuery(ctx_, shared::Msg(ctx_, "Zoom on component : ( Comp Name ) ", "991456"), {},
                                 {})
                    .trimmed();
            // An empty answer skips the search but not the rest of the method: the zoom from the
            // box still takes effect and the picture is redrawn.
            if (name.isEmpty()) break;
            int32_t status = 0, id = 0;
            shared::FindComponentByName(status, 1, id, name);
            KLayoutCompRecord rec{};
            if (status != 0 || id <= 0) {
                ShowThermalError(ctx_, st_, 23, name);
            } else if (L_ReadComponent(id, rec)) {
                // The highlight is set only once the component's record has been read, so a name
                // that is not found, or a record that cannot be read, leaves the view where it was
                // and marks nothing.
                view.CentreOn(rec.x, rec.y);
                highlight = id;
            }
            break;
        }
        default:
            break;
    }
    view.UpdateZoomValueText();
    RedrawBusy = false;
    RequestRedraw();
    if (highlight != 0) {
        // The component stands out over the fresh picture until the next repaint.
        G_OpenDC(ViewDC, view.mapping(viewOptionBits_), 1);
        G_SetDrawMode(ViewDC, 28);
        G_SetColor(ViewDC, 93);
        G_SetStyle(ViewDC, 0);
        L_DrawComponent(ViewDC, highlight);
        G_CloseDC(ViewDC, 1);
    }
    ViewPicture->setFocus();
    PointerReplay();
}

// The suppress flag works once: while it is set, the mode is stored but neither the button picture
// nor the view changes, and the flag is then cleared. A negative mode returns before that and
// leaves the flag as it was.
void THMMAIN::ATB_ZoomModeValueClick(int mode) {
    if (mode < 0) return;
    view.RedrawMode = mode;
    if (!suppressToolbarEvents_) {
        // The redraw button shows the picture of its mode.
        static const char* const kModeLetters[4] = {"R", "C", "B", "U"};
        forms::Tool* redraw = atvTherm->findTool(QStringLiteral("ATB_Redraw"));
        // Modes 0 to 3 index the letters R, C, B and U. A higher mode keeps the present picture
        // but is still applied.
        if (redraw && mode <= 3)
            redraw->setPicture(shared::LetterIcon(QLatin1String(kModeLetters[mode]), 0x008000),
                               shared::kLetterIconMask);
        ApplyZoomMode();
    }
    suppressToolbarEvents_ = false;
}

void THMMAIN::ATB_ZoomValueClick() {
    if (!suppressToolbarEvents_) {
        // Cleared before ApplyZoomMode moves the focus to the picture. If ComboLeft found the flag
        // still set, it would apply the same zoom a second time.
        zoomBoxEdited_ = false;
        fitPending_ = false;
        // Mode 0 has no case of its own in ApplyZoomMode, so the zoom changes without centring on
        // a point or fitting the board.
        ATB_ZoomModeValueClick(0);
    }
    suppressToolbarEvents_ = false;
}

// A zoom step chosen by hand replaces a pending fit. The pointer is replayed afterwards because
// the same pixel now lies over another design point.
void THMMAIN::ZoomByFactor(int mode) {
    fitPending_ = false;
    view.ZoomInOut(mode);
    PointerReplay();
}

// The mode goes back to 0 before anything else, so the final ApplyZoomMode neither centres nor
// fits and the block stays in view. Without a usable box the method ends there, with the mode and
// the button picture already changed.
void THMMAIN::ZoomToBlock() {
    RedrawBusy = true;
    view.RedrawMode = 0;
    fitPending_ = false;
    if (forms::Tool* redraw = atvTherm->findTool(QStringLiteral("ATB_Redraw")))
        redraw->setPicture(shared::LetterIcon(QStringLiteral("R"), 0x008000), shared::kLetterIconMask);
    const bool fitted = view.ZoomToBox();
    RedrawBusy = false;
    if (!fitted) return;
    // ApplyZoomMode reads the zoom from the text of the zoom box, so that text must already show
    // the zoom chosen for the block.
    ApplyZoomMode();
}

// ---- grid and snap
// ------------------------------------------------------------------------------------------

void THMMAIN::ApplyGridSnapValue(int kind) {
    // A set flag swallows this one call and is used up by it; the next call works normally.
    if (suppressToolbarEvents_) {
        suppressToolbarEvents_ = false;
        return;
    }
    // Cleared before the focus moves to the picture at the end, for the same reason as the zoom
    // flag in ATB_ZoomValueClick.
    stepBoxEdited_ = false;
    forms::Tool* box =
        atvTherm->findTool(kind == 0 ? QStringLiteral("ATB_GridValue") : QStringLiteral("ATB_SnapValue"));
    if (!box) return;
    int32_t step = kind == 0 ? gridStep_ : snapStep_;
    // Out of range: a beep, and the old step stays.
    if (!shared::StepFromText(box->text(), st_.LengthUnit, step)) ctx_.ui().beep();
    // The text is rewritten from the step in every case, which brings accepted input into the
    // standard form and replaces refused input with the old step.
    box->setText(shared::LengthText(step, st_.LengthUnit));
    if (box->combo() && box->combo()->lineEdit()) box->combo()->lineEdit()->setCursorPosition(0);
    if (kind == 1) {
        snapStep_ = step;
        // INT32_MIN stands for no last snapped point, so a point found with the old step is not
        // matched against the next one.
        lastSnapX_ = lastSnapY_ = INT32_MIN;
    } else {
        gridStep_ = step;
        // The grid step shows in the picture only while the grid is on; the snap step is not drawn
        // and needs no redraw.
        if (ShowGrid) RequestRedraw();
    }
    ViewPicture->setFocus();
    suppressToolbarEvents_ = false;
}

// Choosing a list entry takes the same path as typing a value and pressing Enter. Tools with other
// names are ignored.
void THMMAIN::ComboChosen(forms::Tool* tool) {
    if (!tool) return;
    const QString n = tool->name();
    if (n == u"ATB_ZoomValue")
        ATB_ZoomValueClick();
    else if (n == u"ATB_GridValue")
        ApplyGridSnapValue(0);
    else if (n == u"ATB_SnapValue")
        ApplyGridSnapValue(1);
}

void THMMAIN::ComboKeyDown(forms::Tool* tool, int& KeyCode, int Shift) {
    Q_UNUSED(Shift);
    if (!tool) return;
    const QString n = tool->name();
    // A key press comes from the user, so a suppress flag left over from earlier is dropped.
    // Otherwise it would swallow the Enter handled below.
    suppressToolbarEvents_ = false;
    if (n == u"ATB_ZoomValue") {
        // Any key sets the flag, even one that leaves the text unchanged, so leaving the box
        // afterwards applies its value.
        zoomBoxEdited_ = true;
        if (KeyCode == 13) {
            // KeyCode is a reference, so setting it to 0 tells the caller that Enter has been used
            // up.
            KeyCode = 0;
            ATB_ZoomValueClick();
        }
    } else if (n == u"ATB_GridValue" || n == u"ATB_SnapValue") {
        stepBoxEdited_ = true;
        if (KeyCode == 13) {
            KeyCode = 0;
            ApplyGridSnapValue(n == u"ATB_GridValue" ? 0 : 1);
        }
    }
}

void THMMAIN::ComboLeft(forms::Tool* tool) {
    if (!tool) return;
    const QString n = tool->name();
    suppressToolbarEvents_ = false;
    if (n == u"ATB_ZoomValue") {
        if (zoomBoxEdited_) ATB_ZoomValueClick();
    } else if (n == u"ATB_GridValue" || n == u"ATB_SnapValue") {
        // A text that reads as zero is applied even if no key was pressed, so the box gets a text
        // written from the step again.
        if (stepBoxEdited_ || compat::StrToNumber(tool->text()) == 0)
            ApplyGridSnapValue(n == u"ATB_GridValue" ? 0 : 1);
    }
}

// ---- marks and the reference point ----------------------------------------------------------------------

void THMMAIN::DrawMark(int index, int drawMode) {
    // Marks 0 to 2 are the triangles and mark 3 is the reference point. The device context must
    // already be open. Sizes are multiples of the zoom, so a mark keeps its size on screen, and
    // taking one off needs the same position and zoom it was drawn with.
    if (index < 0 || index > 3) return;
    const ViewMark& m = MarkRecords[size_t(index)];
    const int32_t d = 8 * view.ViewZoom;
    // Drawn exclusively: the second drawing takes the mark off again.
    G_SetDrawMode(ViewDC, drawMode | 2);
    G_SetColor(ViewDC, Monochrome() ? 0 : 93);
    if (index < 3) {
        G_SetStyle(ViewDC, 16);
        // Each row holds the x and y directions of two corners; the third corner is the marked
        // point itself. With a zoom of 1000, d is 8000 and mark 0 has corners at X + 8000, Y +
        // 8000 and X + 8000, Y - 8000, so its tip touches the point from the side of greater x.
        static const int kCorners[3][4] = {{1, 1, 1, -1}, {-1, 1, 1, 1}, {-1, 1, -1, -1}};
        const int* k = kCorners[index];
        G_Triangle(ViewDC, m.X, m.Y, m.X + k[0] * d, m.Y + k[1] * d, m.X + k[2] * d, m.Y + k[3] * d);
        return;
    }
    G_SetStyle(ViewDC, 0);
    G_SetWidth(ViewDC, 1);
    G_Circle(ViewDC, m.X, m.Y, 4 * view.ViewZoom);
    G_Line(ViewDC, m.X, m.Y + d, m.X, m.Y - d);
    G_Line(ViewDC, m.X + d, m.Y, m.X - d, m.Y);
}

// Meant for a freshly painted picture: a mark still visible would be taken off instead of drawn.
// The caller opens and closes the device context.
void THMMAIN::DrawShownMarks() {
    for (int i = 0; i < 4; ++i)
        if (MarkRecords[size_t(i)].Shown) DrawMark(i, 4);
}

// Works as a toggle: a shown reference point is removed and nothing else happens. Otherwise how =
// 1 snaps the last pointer position, how = 2 asks for coordinates, and another value takes the
// pointer position as it is.
void THMMAIN::SetReferencePoint(int how) {
    if (RedrawBusy || ActiveToolOperation != 0) return;
    ViewMark& ref = MarkRecords[3];
    if (ref.Shown) {
        G_OpenDC(ViewDC, view.mapping(viewOptionBits_), 1);
        // The mark is drawn off before the record is reset, since the second drawing needs the old
        // position.
        DrawMark(3, 6);
        G_CloseDC(ViewDC, 1);
        ref = {};
        return;
    }
    int32_t x = view.LastPointX, y = view.LastPointY;
    if (how == 1) {
        SnapPoint(x, y);
    } else if (how == 2) {
        const QString prompt = shared::Msg(ctx_, "Ref.point X,Y (", "991098") +
                               (st_.LengthUnit == 0 ? QStringLiteral("inch") : QStringLiteral("mm")) +
                               QStringLiteral(")\r\n") + shared::Msg(ctx_, "Format: x,y[,D]", "99703") +
                               QStringLiteral("\r\n") +
                               shared::Msg(ctx_, "D for x,y displacement from board datum.", "99503");
        const QString answer = shared::AskQuery(ctx_, prompt, {}, {});
        // An empty answer ends quietly, while an answer with fewer than two fields beeps.
        if (answer.isEmpty()) return;
        // The comma only separates fields, so "1,5" means x = 1 and y = 5, not one and a half.
        const QStringList f = answer.split(u',');
        if (f.size() < 2) {
            ctx_.ui().beep();
            return;
        }
        const double scale = shared::kUnitScale / shared::UnitFactor(st_.LengthUnit);
        double vx = compat::StrToNumber(f[0]) * scale, vy = compat::StrToNumber(f[1]) * scale;
        if (f.size() >= 3 && f[2].trimmed().toUpper() == u"D") {
            // The displacement counts from the x1, y1 corner of the board frame, the same origin
            // ShowCoordinates uses when CoordOrigin is 1. With x1 = 500000, the answer "0,0,D"
            // gives x = 500000.
            KRect board{};
            T_FrameTraceLines(-1, 63, board);
            vx += board.x1;
            vy += board.y1;
        }
        // The range is checked while the values are still doubles, before they are rounded to
        // 32-bit integers. The finite test is needed as well because a NaN passes both
        // comparisons.
        if (!std::isfinite(vx) || !std::isfinite(vy) || std::abs(vx) > shared::kDrawingArea ||
            std::abs(vy) > shared::kDrawingArea) {
            ctx_.ui().beep();
            return;
        }
        x = compat::Nearest(vx);
        y = compat::Nearest(vy);
    }
    G_OpenDC(ViewDC, view.mapping(viewOptionBits_), 1);
    // DrawMark reads the position from the record, so it has to be stored before the call.
    ref.X = x;
    ref.Y = y;
    DrawMark(3, 4);
    ref.Shown = true;
    G_CloseDC(ViewDC, 1);
}

// Without all, only the first of the three marks whose option tool is checked is cleared; if none
// is checked, every shown one of the three goes, as with all. The reference point is left to
// SetReferencePoint.
void THMMAIN::ClearMarks(bool all) {
    G_OpenDC(ViewDC, view.mapping(viewOptionBits_), 1);
    bool done = false;
    if (!all) {
        Menus.SetOSTValue(3, false);
        for (int i = 0; i < 3 && !done; ++i) {
            forms::Tool* t = Menus.optionTools[size_t(i)];
            if (t && t->checked()) {
                MarkRecords[size_t(i)].Shown = false;
                Menus.SetOSTValue(i, false);
                DrawMark(i, 6);
                done = true;
            }
        }
    }
    if (!done)
        for (int i = 0; i < 3; ++i)
            if (MarkRecords[size_t(i)].Shown) {
                MarkRecords[size_t(i)].Shown = false;
                DrawMark(i, 6);
            }
    G_CloseDC(ViewDC, 1);
}

// ---- position read-out ----------------------------------------------------------------------------------

void THMMAIN::ShowCoordinates(int32_t x, int32_t y) {
    // CoordOrigin selects the zero point: 0 the design origin, 1 the board frame corner, 2 the
    // reference point. The differences are formed in double because two distant 32-bit coordinates
    // could overflow an integer subtraction.
    double dx = 0, dy = 0;
    if (CoordOrigin == 0) {
        dx = x;
        dy = y;
    } else if (CoordOrigin == 1) {
        KRect board{};
        T_FrameTraceLines(-1, 63, board);
        dx = double(x) - board.x1;
        dy = double(y) - board.y1;
    } else if (CoordOrigin == 2) {
        dx = double(x) - MarkRecords[3].X;
        dy = double(y) - MarkRecords[3].Y;
    }
    forms::Tool* xPos = atvTherm->findTool(QStringLiteral("ATB_XPos"));
    forms::Tool* yPos = atvTherm->findTool(QStringLiteral("ATB_YPos"));
    QString xText, yText;
    if (ShowDistance) {
        // The distance runs from the chosen origin to the pointer: offsets of 3 and 4 read as 5.
        // The y text stays empty, which also clears the second read-out.
        xText = QStringLiteral("D= ") + shared::LengthText(std::hypot(float(dx), float(dy)), st_.LengthUnit);
    } else {
        xText = QStringLiteral("X= ") + shared::LengthText(dx, st_.LengthUnit);
        yText = QStringLiteral("Y= ") + shared::LengthText(dy, st_.LengthUnit);
    }
    if (xPos) xPos->setCaption(xText);
    if (yPos) yPos->setCaption(yText);
    staMessage->panel(QStringLiteral("POS"))->setText(u' ' + xText + QStringLiteral("  ") + yText);
}

void THMMAIN::M_Coords_Click() {
    ShowDistance = !ShowDistance;
    atvTherm->findTool(QStringLiteral("M_Coords"))
        ->setCaption(ShowDistance ? shared::Msg(ctx_, "Distance:", "99575")
                                  : shared::Msg(ctx_, "X/Y Coords:", "991417"));
    UpdateChecks();
    int32_t x = 0, y = 0;
    // The read-out is rebuilt from the last pointer pixel, so it changes at once without waiting
    // for the mouse to move.
    PixelToDesign(lastX_, lastY_, x, y);
    ShowCoordinates(x, y);
}

// An index outside 0 to 2 is ignored and the old origin stays.
void THMMAIN::M_XYMeasure_Click(int index) {
    if (index < 0 || index > 2) return;
    CoordOrigin = index;
    UpdateChecks();
    // The rulers count from the new origin.
    if (ShowRulers) RequestRedraw();
    int32_t x = 0, y = 0;
    PixelToDesign(lastX_, lastY_, x, y);
    ShowCoordinates(x, y);
}

// ---- board drawing switches -----------------------------------------------------------------------------

namespace {
// The setting is a comma-separated list padded with zeros to ten fields, so position must lie
// between 0 and 9. Setting position 4 of "1,1" to 1 gives "1,1,0,0,1,0,0,0,0,0". Fields beyond the
// tenth are kept.
void setViewSetting(QString& setting, int position, int value) {
    QStringList v = setting.split(u',');
    while (v.size() < 10) v << QStringLiteral("0");
    v[position] = QString::number(value);
    setting = v.join(u',');
}
}  // namespace

// The nodes are switched directly in the present picture without a redraw. This works only while
// the picture agrees with ShowNodes; otherwise the drawing would show them when they should go.
void THMMAIN::M_Nodes_Click() {
    // The kernel is busy with another module's work.
    if (shared::GetSysTable17() != 0) return;
    G_OpenDC(ViewDC, view.mapping(viewOptionBits_), 1);
    // Drawn a second time, exclusively, the nodes go again.
    G_SetDrawMode(ViewDC, viewOptionBits_ | 6);
    ShowNodes = ShowNodes == 0 ? 1 : 0;  // a file may hold any whole number for "on"
    // The kernel's node view is changed only for this drawing and put back right after it.
    const int32_t previous = N_SetNodeView(1);
    N_DrawAllNodes(ViewDC, 1);
    N_SetNodeView(previous);
    G_SetDrawMode(ViewDC, 0);
    G_CloseDC(ViewDC, 1);
    setViewSetting(viewSetting_, 3, ShowNodes);
    UpdateChecks();
}

// Unlike the nodes, the ratsnest is switched by a full redraw, so no matching second drawing is
// needed.
void THMMAIN::M_Ratsnest_Click() {
    ShowRatsnest = ShowRatsnest == 0 ? 1 : 0;
    setViewSetting(viewSetting_, 4, ShowRatsnest);
    UpdateChecks();
    RequestRedraw();
}

void THMMAIN::M_Dims_Click() {
    ShowDimensions = !ShowDimensions;
    setViewSetting(viewSetting_, 8, ShowDimensions ? 1 : 0);
    UpdateChecks();
    RequestRedraw();
}

// Most names are matched by their ending, so a menu item and a toolbar tool with different
// prefixes reach the same branch. Each branch flips its state, stores it in its own field of the
// view setting and falls through to the redraw.
void THMMAIN::ToggleLayoutSwitch(const QString& n) {
    if (n.endsWith(u"TrueSize")) {
        viewOptionBits_ ^= 32;
        // The bit has the opposite sense to the setting: a set bit 32 is stored as 0 and a clear
        // one as 1. Starting from clear, the first click sets the bit and stores 0.
        setViewSetting(viewSetting_, 1, (viewOptionBits_ & 32) == 0 ? 1 : 0);
    } else if (n == u"M_PadFrame" || n == u"ATB_PadFrames") {
        viewOptionBits_ ^= 128;
        setViewSetting(viewSetting_, 2, (viewOptionBits_ & 128) != 0 ? 1 : 0);
    } else if (n.endsWith(u"Mirror")) {
        viewOptionBits_ ^= 1;
        setViewSetting(viewSetting_, 7, (viewOptionBits_ & 1) != 0 ? 1 : 0);
    } else if (n.endsWith(u"Copper")) {
        ShowCopper = !ShowCopper;
        setViewSetting(viewSetting_, 5, ShowCopper ? 1 : 0);
    } else if (n.endsWith(u"Notes")) {
        ShowNotes = !ShowNotes;
        setViewSetting(viewSetting_, 6, ShowNotes ? 1 : 0);
    } else {
        // Tool tips are not kept in the settings.
        ShowToolTips = !ShowToolTips;
        atvTherm->setToolTipsShown(ShowToolTips);
        UpdateChecks();
        return;
    }
    UpdateChecks();
    RequestRedraw();
}

// The table links each menu item to its band. An item not listed toggles nothing, but the layout
// and the checks are still brought up to date.
void THMMAIN::ToggleBand(const QString& menuItem) {
    static const std::pair<const char*, const char*> kBands[] = {
        {"M_Standard", "B_Standard"}, {"M_Position", "B_Position"}, {"M_Views", "B_View"},
        {"M_TBar", "FunctionTools"},  {"M_Options", "OptionTools"}, {"mnuThermal", "B_Thermal"},
        {"M_Copal", "B_Temparatures"}};
    for (const auto& [menu, name] : kBands)
        if (menuItem == QLatin1String(menu))
            if (forms::Band* band = atvTherm->band(QLatin1String(name))) band->setVisible(!band->visible());
    // Read back from the band after the toggle, whichever item was clicked, so the field follows
    // what is really shown.
    ShowOptionToolsBand = atvTherm->band(QStringLiteral("OptionTools"))->visible();
    atvTherm->recalcLayout();
    UpdateChecks();
}

void THMMAIN::SetScrollBarsShown(bool on) {
    ShowScrollBars = on;
    ViewHScroll->setVisible(on);
    ViewVScroll->setVisible(on);
    UpdateChecks();
}

// ---- box zoom and box copy ------------------------------------------------------------------------------

void THMMAIN::StartBox(int32_t x, int32_t y, double px, double py) {
    // The start point is kept twice: in design units for the rubber box and the zoom, and in
    // pixels for CopyBlockToClipboard. Anchor and corner coincide at first, so the box starts
    // empty.
    view.BoxAnchorX = view.BoxCornerX = x;
    view.BoxAnchorY = view.BoxCornerY = y;
    view.BoxWidth = view.BoxHeight = 0;
    BoxPixelX1 = BoxPixelX2 = compat::Nearest(px);
    BoxPixelY1 = BoxPixelY2 = compat::Nearest(py);
    lastSnapX_ = lastSnapY_ = INT32_MIN;
    // The value 99 marks a running box: TrackRubberBox works only with it, and SetReferencePoint
    // refuses while it is set. It is stored before the module state is published, because the
    // published value is read from it.
    ActiveToolOperation = 99;
    EnableFunctionTools(false);
    shared::PublishModuleState(ctx_, -1, ActiveToolOperation);
    shared::SetViewCursor(ctx_, ViewPicture, 0);
}

// Unless unsnapped is set, x and y are snapped in place, so the caller gets the snapped point
// back. When SnapPoint returns true, the box and the status text stay as they were.
void THMMAIN::TrackRubberBox(int32_t& x, int32_t& y, bool unsnapped) {
    if (ActiveToolOperation != 99 || ViewDC == 0) return;
    if (CancelOptionPressed()) return;
    if (!unsnapped && SnapPoint(x, y)) return;
    view.BoxCornerX = x;
    view.BoxCornerY = y;
    // The sizes are signed and lead from the pointer back to the anchor. With the anchor at 1000
    // and the pointer at 4000, the width is -3000, and the rectangle drawn from 4000 ends at 1000.
    // The status text takes absolute values.
    view.BoxWidth = view.BoxAnchorX - x;
    view.BoxHeight = view.BoxAnchorY - y;
    const int32_t z = view.ViewZoom;
    // An overlay pass: the box replaces the one drawn before in the preview group.
    G_OpenDC(ViewDC, view.mapping(viewOptionBits_), 0);
    G_SetDrawMode(ViewDC, 60);
    G_SetColor(ViewDC, Monochrome() ? 0 : 93);
    G_SetStyle(ViewDC, 0);
    G_SetWidth(ViewDC, 1);
    // A small square of 8 * z, centred on the pointer, marks the moving corner.
    G_Rectangle(ViewDC, x - 4 * z, y - 4 * z, 8 * z, 8 * z, 0);
    G_Rectangle(ViewDC, x, y, view.BoxWidth, view.BoxHeight, G_AngleAdj(0));
    G_CloseDC(ViewDC, 0);
    ShowStatusMessage(shared::Msg(ctx_, "Block: ", "99248") +
                      shared::LengthText(std::abs(double(view.BoxWidth)), st_.LengthUnit, false) +
                      QStringLiteral(" x") +
                      shared::LengthText(std::abs(double(view.BoxHeight)), st_.LengthUnit));
}

void THMMAIN::CopyBlockToClipboard() {
    // The box may be dragged in any direction, so the corners are sorted first. TrackRubberBox
    // moves only the design corners; the pixel corners must be current before this call.
    const int left = std::min(BoxPixelX1, BoxPixelX2), right = std::max(BoxPixelX1, BoxPixelX2);
    const int top = std::min(BoxPixelY1, BoxPixelY2), bottom = std::max(BoxPixelY1, BoxPixelY2);
    // Emptied first, so older clipboard contents cannot be mistaken for the block if the copy
    // fails.
    if (QClipboard* clip = QGuiApplication::clipboard()) clip->clear();
    // The picture as the screen shows it, without the box drawn over it.
    G_CloseDC(ViewDC, 1);
    G_CopyScreen(ViewPicture, left, top, right, bottom);
}

}  // namespace oxl::thermal
