/*
 * Edits the simulation function of one component's symbol, and the simulation names on its
 * entries, without touching the symbol until the user accepts. ShowFunctionEditor makes a working
 * copy and leaves both ids in the module; SIMVSED takes them over and changes only the copy, and
 * frmSimulation puts the chosen function code on that same copy. Picking an entry in the drawing
 * opens the name list for it. Accept checks the names, copies the result back over the original
 * and runs the preprocess again; unloading the editor deletes the copy.
 */
#include "mixsim/circuit/SIMVSED.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <cmath>

#include "mixsim/circuit/sim_functions.h"
#include "mixsim/circuit/sim_preprocess.h"
#include "mixsim/hooks.h"
#include "mixsim/window/sim_symbol_labels.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/forms/registry.h"
#include "platform/ui/interaction.h"
#include "shared/family/symbol_items.h"
#include "shared/modal.h"
#include "shared/modwin/modwin.h"
#include "shared/modwin/scope_guards.h"
#include "shared/services/help.h"
#include "shared/services/placement.h"
#include "shared/services/window_helpers.h"

namespace oxl::mixsim {

namespace {

// Pointer positions are held to this range on both axes: 300000000 becomes 220000000, and
// -300000000 becomes -220000000.
constexpr int32_t kDrawingLimit = 220000000;
constexpr int32_t kLabelBit = kEntryLabelBit;
constexpr int32_t kMarkColour = 191;

// Under the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
// The rounded value must fit in 32 bits.
int32_t nearest(double v) {
    return int32_t(std::nearbyint(v));
}
int32_t clampDrawing(int32_t v) {
    return std::clamp(v, -kDrawingLimit, kDrawingLimit);
}

// Linear search by function code. Record 0 is the answer for an unknown code and is not searched,
// so the list must hold at least one record. The result points into the list and is good only as
// long as the list is unchanged.
const mm::SimFunctionInfo& functionOf(const std::vector<mm::SimFunctionInfo>& list, int32_t code) {
    for (size_t i = 1; i < list.size(); ++i)
        if (list[i].Number == code) return list[i];
    return list[0];
}

// A null kernel string becomes an empty text, so the caller can trim and cut it without a check.
QString kernelText(const char* s) {
    return s ? compat::fromAnsi(s) : QString();
}

}  // namespace

// Writes a code as a sign and seven right-aligned places: 42 gives "+     42" and -42 gives "-
// 42". The padding makes the chooser's text sort follow the size of the number within each sign,
// since a space sorts before a digit. lvwSimulation_Click turns the text back into the code, which
// holds for codes of up to seven digits.
QString FunctionCodeText(int32_t code) {
    // Widened to 64 bits first, because the absolute value of the lowest 32-bit number does not
    // fit in 32 bits.
    QString digits = QString::number(std::abs(int64_t(code)));
    if (digits.size() > 7) digits = digits.right(7);
    return (code < 0 ? QStringLiteral("-") : QStringLiteral("+")) + digits.rightJustified(7, u' ');
}

// ---- SIMVSED ----

SIMVSED::SIMVSED(shared::ModuleContext& ctx, SimWindowApi& api)
    : forms::DialogForm(ctx, QStringLiteral("SIMVSED")), ctx_(ctx), api_(api) {
    // The ids and the name are taken over from the module here, so ShowFunctionEditor has to set
    // them before it loads the form.
    const SimModule& m = api.module();
    EditSymbolId = m.SimSymbolId;
    CopySymbolId = m.SimSymbolBackupId;
    EditSymbolName = m.SimSymbolName;
}

void SIMVSED::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(9600), forms::twipsToPixels(6600));
    setBorderStyle(3);
    setCaption(QStringLiteral("Oxlen 2000 - Edit Simulation Function "));
    setTag(QStringLiteral("17302"));
    KeyPreview = true;
    ViewPicture = makeControl<forms::PictureBox>(*this, nullptr, "ViewPicture", {120, 120, 5880, 5700});
    ViewPicture->setBackColor(qRgb(255, 255, 255));
    F_SPan = makeControl<QGroupBox>(*this, nullptr, "F_SPan", {6120, 120, 3360, 4560},
                                    QStringLiteral("Simulation Function :"), "17404");
    // The two panels share one control name and differ by their Index property: 0 shows the
    // function code, 1 the function's text.
    F_Simcode0 = makeControl<forms::O2kPanel>(*this, F_SPan, "F_Simcode", {120, 300, 3120, 315});
    F_Simcode0->setProperty("Index", 0);
    F_Simcode1 = makeControl<forms::O2kPanel>(*this, F_SPan, "F_Simcode", {120, 660, 3120, 315});
    F_Simcode1->setProperty("Index", 1);
    F_Simlist = makeControl<QListWidget>(*this, F_SPan, "F_Simlist", {120, 1080, 3120, 3360});
    F_Asimc = makeControl<QPushButton>(*this, nullptr, "F_Asimc", {6120, 4800, 3360, 375},
                                       QStringLiteral("Assign Simulation Function"), "1241");
    F_Accept = makeControl<QPushButton>(*this, nullptr, "F_Accept", {6120, 5280, 1080, 375},
                                        QStringLiteral("Accept"), "99177");
    F_Restore = makeControl<QPushButton>(*this, nullptr, "F_Restore", {7260, 5280, 1080, 375},
                                         QStringLiteral("Restore"), "11108");
    F_Cancel = makeControl<QPushButton>(*this, nullptr, "F_Cancel", {8400, 5280, 1080, 375},
                                        QStringLiteral("Cancel"), "99388");
    F_REDRAW = makeControl<QPushButton>(*this, nullptr, "F_REDRAW", {6120, 5760, 1080, 375},
                                        QStringLiteral("ReDraw"), "991095");
    dazMessage = makeControl<forms::O2kPanel>(*this, nullptr, "dazMessage", {120, 5940, 5880, 315});
    F_Accept->setToolTip(
        ctx_.message(QStringLiteral("Accept new Simulation Function"), QStringLiteral("17301")));
    F_Asimc->setToolTip(ctx_.message(QStringLiteral("Select Simulation function"), QStringLiteral("12178")));
    F_REDRAW->setToolTip(ctx_.message(QStringLiteral(" Redraw Symbol "), QStringLiteral("2756")));
    F_Restore->setToolTip(ctx_.message(QStringLiteral(" Restore old Symbol "), QStringLiteral("17300")));
    F_Simlist->setToolTip(ctx_.message(QStringLiteral("Select Simulation text"), QStringLiteral("12180")));
    // Qt makes push buttons in a dialog auto-default, which lets Enter press them; that is turned
    // off for all five.
    for (QPushButton* b :
         {F_Accept.data(), F_Cancel.data(), F_Restore.data(), F_Asimc.data(), F_REDRAW.data()})
        b->setAutoDefault(false);
    setCancelButton(F_Cancel);
}

void SIMVSED::connectHandlers() {
    connect(F_Accept, &QPushButton::clicked, this, [this] { F_Accept_Click(); });
    connect(F_Cancel, &QPushButton::clicked, this, [this] { F_Cancel_Click(); });
    connect(F_Restore, &QPushButton::clicked, this, [this] { F_Restore_Click(); });
    connect(F_Asimc, &QPushButton::clicked, this, [this] { F_Asimc_Click(); });
    connect(F_REDRAW, &QPushButton::clicked, this, [this] { F_REDRAW_Click(); });
    // Bound to a click and not to a change of the current row, so that clearing and refilling the
    // list writes no name to an entry.
    connect(F_Simlist, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { F_Simlist_Click(); });
    connect(ViewPicture, &forms::PictureBox::Paint, this, [this] { ViewPicture_Paint(); });
    connect(ViewPicture, &forms::PictureBox::MouseUp, this,
            [this](int b, int s, float x, float y) { ViewPicture_MouseUp(b, s, x, y); });
    connect(ViewPicture, &forms::PictureBox::MouseMove, this,
            [this](int b, int s, float x, float y) { ViewPicture_MouseMove(b, s, x, y); });
}

// Reads the code from the working copy each time, so a function just assigned by the chooser is
// seen at once. 0 stands both for no function and for a copy that is absent or can't be read.
int32_t SIMVSED::simCode() const {
    KSymbolRecord rec;
    return CopySymbolId != 0 && S_ReadSymbol(CopySymbolId, rec) != 0 ? rec.simCode : 0;
}

void SIMVSED::Form_Load() {
    viewDC_ = G_GetDC(ViewPicture->hDC());
    // The first paint has to draw, and ViewPicture_Paint skips its work unless this is set.
    redraw_ = true;
    shared::LocaliseFormFonts(ctx_, *this);
    AnalogFilter = DigitalFilter = 0;
    ViewPicture->setBackColor(shared::BgrToRgb(api_.module().tables.CategoryColours[31].Rgb));
    F_SPan->setEnabled(false);
    // FrameSymbolEntries shows names for marked entries, so each entry of the copy is marked
    // before the first paint. Form_Unload takes the marks off the copy again, and F_Accept_Click
    // takes them off the original.
    if (CopySymbolId != 0) OA_MaskAll(S_SymbolEntryArray(CopySymbolId), kLabelBit, kLabelBit);
    FitSymbolView();
    const int32_t code = simCode();
    if (code == 0) {
        F_Simlist->clear();
        F_Simcode0->setCaption(QStringLiteral("0"));
        F_Simcode1->setCaption(QString());
    } else {
        FillSimNameList();
        // The sign of the code tells the kind: -12 is analog, 12 is digital. The filters preset
        // the chooser's two boxes; for a code of 0 both stay off, and the chooser opens with an
        // empty list until a box is ticked.
        AnalogFilter = code < 0 ? 1 : 0;
        DigitalFilter = code > 0 ? 1 : 0;
        setCaption(caption() + u' ' + EditSymbolName);
        InitUnitScale(ctx_, api_.module());
    }
}

void SIMVSED::Form_Unload(int& Cancel) {
    Q_UNUSED(Cancel);
    // The working copy goes on every way out, the close box included.
    if (CopySymbolId != 0) {
        OA_MaskAll(S_SymbolEntryArray(CopySymbolId), 0, kLabelBit);
        OM_Delete(DB_SymbMap(), CopySymbolId);
        CopySymbolId = 0;
        // The module's id is cleared together with the form's, so that ShowFunctionEditor does not
        // delete the same copy a second time.
        api_.module().SimSymbolBackupId = 0;
    }
    if (viewDC_ != 0) G_DeleteDC(viewDC_);
    viewDC_ = 0;
}

// Centres the view on the union of the item frame and the entry frame and sets the zoom range.
// With x from -200 to 400 and y from -50 to 150, CentreX is 100 and CentreY is -50: the vertical
// centre is kept with its sign turned round, and each user of it has to turn it back.
void SIMVSED::FitSymbolView() {
    S_SetCompLocation(0, 0, 0, 0);
    KRect a{}, b{};
    // A frame that can't be had counts as a point at the origin, so the union then takes in the
    // origin as well.
    if (CopySymbolId == 0 || S_FrameSymbolItems(CopySymbolId, 1, a) == 0) a = KRect{};
    if (CopySymbolId == 0 || S_FrameSymbolEntries(CopySymbolId, -1, b) == 0) b = KRect{};
    const int32_t x1 = std::min(a.x1, b.x1), y1 = std::min(a.y1, b.y1), x2 = std::max(a.x2, b.x2),
                  y2 = std::max(a.y2, b.y2);
    CentreX = nearest((x2 - x1) / 2.0 + x1);
    CentreY = nearest(-((y2 - y1) / 2.0 + y1));
    float w = float(std::abs(double(x2) - x1)), h = float(std::abs(double(y2) - y1));
    // An extent of zero is raised to 1, so an empty symbol still gives a ratio above zero.
    if (w == 0) w = 1;
    if (h == 0) h = 1;
    // Design units per picture unit, taken from the tighter of the two directions.
    const double f =
        std::max(w / std::max(1, ViewPicture->ScaleWidth()), h / std::max(1, ViewPicture->ScaleHeight()));
    Scale = f <= 1 ? 1 : nearest(f + 10160);
    // Zooming stays between a fifth and twice the fitted scale: 10000 allows 2000 to 20000. The
    // lower end never falls below 1, because the scale is used as a divisor.
    MinScale = std::max(1, nearest(Scale / 5.0));
    MaxScale = Scale * 2;
}

void SIMVSED::FillSimNameList() {
    F_Simlist->clear();
    const int32_t code = simCode();
    if (CopySymbolId == 0 || code == 0) return;
    F_Simcode0->setCaption(QString::number(code));
    const mm::SimFunctionInfo& f = functionOf(api_.module().SimFunctionInfo, code);
    if (f.Items.empty()) return;
    F_Simcode1->setCaption(compat::fromAnsi(QByteArray::fromStdString(f.Text)));
    F_Simlist->addItem(QString());
    for (const QString& name : compat::fromAnsi(QByteArray::fromStdString(f.Items)).split(u','))
        F_Simlist->addItem(name);
}

int32_t SIMVSED::PickAperture() const {
    // The current pick size of the system options (picture units) at the view's scale.
    const auto& picks = api_.module().tables.PickTable;
    // Slot 0 of the table names which of slots 1 to 4 is in use; another index gives a size of 0.
    // With 2 in slot 0, 5 in slot 2 and a scale of 100, the aperture is 500 design units.
    const int32_t index = picks[0];
    const int32_t size = index >= 1 && index <= 4 ? picks[size_t(index)] : 0;
    return size * Scale;
}

// The kernel's view wants the true design y, hence the minus before CentreY.
KViewRecord SIMVSED::viewRecord() const {
    return KViewRecord{Scale, ViewPicture->ScaleWidth(), ViewPicture->ScaleHeight(), CentreX, -CentreY, 0};
}

// The flag has to be set before the refresh, or the paint it brings would return without drawing.
void SIMVSED::RepaintView() {
    redraw_ = true;
    ViewPicture->Refresh();
}

// Draws a square around the picked entry. Its side is 8 times the scale, so it keeps its size on
// the screen at each zoom: at scale 100 it starts 400 units before the entry and is 800 wide.
void SIMVSED::MarkPickedEntry(int32_t dc, bool on) {
    KEntryRecord e;
    if (PickedEntry == 0 || CopySymbolId == 0 || S_ReadEntry(CopySymbolId, PickedEntry, e) == 0) return;
    // The mark is drawn and taken off in the same colour: set it on both ways.
    G_SetDrawMode(dc, on ? 0 : 2);
    G_SetStyle(dc, 0);
    G_SetColor(dc, kMarkColour);
    // While an entry is marked, Accept and Restore are off. Choosing a name, or clicking where
    // there is no entry, turns them on again.
    F_Accept->setEnabled(!on);
    F_Restore->setEnabled(!on);
    G_Rectangle(dc, nearest(e.x - 4.0 * Scale), nearest(e.y - 4.0 * Scale), 8 * Scale, 8 * Scale, 0);
}

void SIMVSED::ViewPicture_Paint() {
    if (CopySymbolId == 0) {
        shared::SetDrawingMapping(*ViewPicture);
        return;
    }
    // Only a repaint asked for through redraw_ draws; other paint events leave the picture as it
    // is.
    if (!redraw_) return;
    const int32_t dc = viewDC_;
    G_OpenDC(dc, viewRecord(), 1);
    G_ChangeBackgroundColor(dc, 63);
    shared::DrawSymbolAt(dc, CopySymbolId, 0, 0, 0, 0, 1, 1536);
    // Every marked entry shows its simulation name in parentheses around the entry frame.
    FrameSymbolEntries(ctx_, api_.module(), dc, CopySymbolId, 0);
    // The mark goes on last, over the symbol and the names, and before the drawing context is
    // closed.
    if (EntryPicked) MarkPickedEntry(dc, true);
    redraw_ = false;
    G_CloseDC(dc, 1);
}

// Turns a picture position into design units, through the kernel's mapping if it has one and else
// from centre and scale. At scale 100, with a width of 400 and CentreX 1000, X 250 gives 1000 + 50
// * 100 = 6000. The y term is subtracted because picture rows count downwards.
void SIMVSED::pictureToDesign(float X, float Y, int32_t& x, int32_t& y) {
    KPoint p{nearest(X), nearest(Y)};
    if (G_DPtoLP(viewDC_, p) == 0) {
        p.x = nearest(CentreX + (X - ViewPicture->ScaleWidth() / 2.0) * Scale);
        p.y = nearest(-CentreY - (Y - ViewPicture->ScaleHeight() / 2.0) * Scale);
    }
    x = clampDrawing(p.x);
    y = clampDrawing(p.y);
}

// The inverse of the fallback in pictureToDesign, without its clamping: design x 6000 in the same
// view gives 200 + 5000 / 100 = 250.
void SIMVSED::designToPicture(int32_t x, int32_t y, float& X, float& Y) {
    X = float(ViewPicture->ScaleWidth() / 2.0 + double(x - CentreX) / Scale);
    Y = float(ViewPicture->ScaleHeight() / 2.0 - double(y + CentreY) / Scale);
}

// Starts by dropping the old pick, so a miss or an unreadable entry leaves nothing picked and the
// name panel closed. Only a full hit sets the entry, its kind and the flag, and opens the panel.
void SIMVSED::PickEntryAt(int32_t x, int32_t y) {
    EntryPicked = 0;
    F_SPan->setEnabled(false);
    PickedKind = PickedEntry = 0;
    if (CopySymbolId == 0) return;
    const int32_t hit = OA_Cover(S_SymbolEntryArray(CopySymbolId), 1, x, y, PickAperture(), 0, 0, 0);
    if (hit == 0) return;
    KEntryRecord e;
    if (S_ReadEntry(CopySymbolId, hit, e) == 0) return;
    PickedEntry = hit;
    PickedKind = shared::kEntryHitKind;
    F_SPan->setEnabled(true);
    EntryPicked = 1;
}

void SIMVSED::ViewPicture_MouseUp(int Button, int Shift, float X, float Y) {
    int32_t x = 0, y = 0;
    pictureToDesign(X, Y, x, y);
    if (Button == 1) {
        MouseX = x;
        MouseY = y;
        EntryPicked = 0;
        // Turned on before the pick is tried; if an entry is hit, the repaint below marks it and
        // MarkPickedEntry turns both off again.
        F_Accept->setEnabled(true);
        F_Restore->setEnabled(true);
        PickEntryAt(MouseX, MouseY);
        RepaintView();
    } else if ((Button == 2 && (Shift & 1)) || (Button != 1 && Button != 2)) {
        // The second button with Shift, or a further button, moves the view's centre to the
        // pointer. The second button alone does nothing.
        CentreX = x;
        CentreY = -y;
        RepaintView();
    }
}

void SIMVSED::ViewPicture_MouseMove(int, int, float X, float Y) {
    dazMessage->setCaption(
        EntryPicked ? ctx_.message(QStringLiteral("Select Sim. Text for Entry #"), QStringLiteral("12177")) +
                          u' ' + QString::number(PickedEntry)
                    : ctx_.message(QStringLiteral("Select Entry"), QStringLiteral("991177")));
    // The view takes the keys (zoom and recentre at the pointer) once the pointer is over it.
    ViewPicture->setFocus();
    // Kept in design units, since ZoomView takes this point as the new centre.
    pictureToDesign(X, Y, MouseX, MouseY);
}

void SIMVSED::F_Simlist_Click() {
    // Names can be given only while the panel is open for a picked entry. The panel closes again
    // after each choice, so the next name needs a new pick.
    if (!F_SPan->isEnabled() || PickedEntry == 0 || CopySymbolId == 0) return;
    QListWidgetItem* item = F_Simlist->currentItem();
    const QString name = item ? item->text().trimmed() : QString();
    S_ChangeEntrySimName(CopySymbolId, PickedEntry, compat::toAnsi(name).constData());
    EntryPicked = 0;
    F_SPan->setEnabled(false);
    F_Accept->setEnabled(true);
    F_Restore->setEnabled(true);
    RepaintView();
}

// Direction 0 zooms in and 1 zooms out, 635 units of scale at a time and held to the range from
// FitSymbolView: with a minimum of 2000, 10000 goes to 9365, and 2300 stops at 2000. Another
// direction keeps the scale and only recentres.
void SIMVSED::ZoomView(int direction) {
    if (direction == 0)
        Scale = std::max(MinScale, nearest(Scale - 635.0));
    else if (direction == 1)
        Scale = std::min(MaxScale, nearest(Scale + 635.0));
    CentreX = MouseX;
    CentreY = -MouseY;
    RepaintView();
}

void SIMVSED::Form_KeyDown(int& KeyCode, int& Shift) {
    // -1 is neither direction, so the space key just moves the centre to the pointer.
    if (KeyCode == 32) return ZoomView(-1);
    if ((Shift & 7) == 0) return;
    if (KeyCode == 'U' || KeyCode == 114)
        ZoomView(0);
    else if (KeyCode == 'D' || KeyCode == 115)
        ZoomView(1);
}

void SIMVSED::Form_KeyPress(int& KeyAscii) {
    if (KeyAscii != 43 && KeyAscii != 45) return;
    // Plus (43) and minus (45) zoom about the middle of the view, not the pointer: with the centre
    // put in as the pointer, ZoomView arrives at the same centre again.
    MouseX = CentreX;
    MouseY = -CentreY;
    ZoomView(KeyAscii == 43 ? 0 : 1);
}

void SIMVSED::Form_KeyUp(int& KeyCode, int& Shift) {
    if (KeyCode == 112 && Shift == 2) shared::ShowHelpTopic(ctx_);
}

void SIMVSED::F_REDRAW_Click() {
    // Only the centre moves, to one unit from the origin on each axis; the scale stays as it was.
    CentreX = 1;
    CentreY = 1;
    RepaintView();
}

void SIMVSED::F_Restore_Click() {
    if (CopySymbolId == 0) return;
    // Overwrites the working copy in place, so its id stays valid for the form and the module. Its
    // working name and the entry marks are then put on again, as they were when the editor opened.
    S_CopySymbol(EditSymbolId, CopySymbolId);
    O_Rename(S_Symbol(CopySymbolId), "@COPY@");
    OA_MaskAll(S_SymbolEntryArray(CopySymbolId), kLabelBit, kLabelBit);
    RepaintView();
    FillSimNameList();
}

void SIMVSED::F_Asimc_Click() {
    // The chooser gets the id of the working copy and writes the code there itself, so nothing is
    // handed back.
    frmSimulation& chooser = ctx_.forms().load<frmSimulation>(ctx_, api_.module().SimFunctionInfo,
                                                              CopySymbolId, AnalogFilter, DigitalFilter);
    // Where the user left it last, else over the main window.
    shared::ModalOptions place = shared::ModalOptions::overMainWindow();
    if (chooser.PlacementRestored) place.place = shared::ModalOptions::Place::AsDesigned;
    shared::ShowModal(ctx_, chooser, place);
    // The code is read again whether or not the user chose one; after a cancel the refill shows
    // the same function as before.
    if (simCode() == 0) {
        F_Simlist->clear();
        F_Simcode0->setCaption(QStringLiteral("0"));
        F_Simcode1->setCaption(QString());
    } else {
        FillSimNameList();
    }
}

void SIMVSED::F_Cancel_Click() {
    ctx_.forms().unload(*this);
}

void SIMVSED::F_Accept_Click() {
    if (CopySymbolId != 0) {
        int32_t status = 0;
        FixEntrySimNames(status, 0, CopySymbolId, api_.module().SimFunctionInfo);
        // Asks only if the symbol has a function and the check found an unknown name, a doubled
        // name or no matching function. A symbol without a function code goes straight through.
        if ((status & FixHasSimCode) && (status & (FixUnknownName | FixDoubledName | FixNoFunction))) {
            const ui::Answer a = ctx_.ui().msgBox(
                ctx_.message(QStringLiteral("Simulation parameters incomplete. Return to Edit?"),
                             QStringLiteral("11159 ")),
                4 + 32, api_.module().ModuleTitle);
            if (a == ui::Answer::Yes) {
                RepaintView();
                FillSimNameList();
                return;
            }
            // Up to here all changes went to the working copy, so the original still stands as it
            // was and leaving the form is enough.
            ctx_.ui().msgBox(
                ctx_.message(QStringLiteral("Original Symbol has been restored"), QStringLiteral("17299")), 0,
                api_.module().ModuleTitle);
            ctx_.forms().unload(*this);
            return;
        }
        // The original keeps its id, so components that refer to it get the new function.
        S_CopySymbol(CopySymbolId, EditSymbolId);
        // The copy brings its entry marks and its working name along, so both are put right on the
        // original.
        OA_MaskAll(S_SymbolEntryArray(EditSymbolId), 0, kLabelBit);
        O_Rename(S_Symbol(EditSymbolId), compat::toAnsi(EditSymbolName).constData());
        Accepted = true;
    }
    // Taken out before the unload, so that no member of the form is read after it.
    SimWindowApi& api = api_;
    ctx_.forms().unload(*this);
    // The engine sees the change at once: the circuit is flattened and preprocessed again.
    RunCircuitPreprocess(api);
}

// ---- frmSimulation ----

frmSimulation::frmSimulation(shared::ModuleContext& ctx, const std::vector<mm::SimFunctionInfo>& functions,
                             int32_t copySymbolId, int32_t analogFilter, int32_t digitalFilter)
    : forms::DialogForm(ctx, QStringLiteral("frmSimulation")),
      ctx_(ctx),
      functions_(functions),
      copy_(copySymbolId),
      analog_(analogFilter),
      digital_(digitalFilter) {}

void frmSimulation::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(7200), forms::twipsToPixels(5400));
    setBorderStyle(3);
    setCaption(QStringLiteral("Simulation"));
    setTag(QStringLiteral("43107"));
    KeyPreview = true;
    tabSimulation = makeControl<QTabWidget>(*this, nullptr, "tabSimulation", {120, 120, 6960, 4560});
    auto* page = new QWidget;
    tabSimulation->addTab(page, QStringLiteral("&Simulation Function"));
    F_Match = makeControl<QCheckBox>(*this, page, "F_Match", {120, 120, 1800, 285},
                                     QStringLiteral("Match No Pins"));
    chkAnalog = makeControl<QCheckBox>(*this, page, "chkAnalog", {2040, 120, 1800, 285},
                                       QStringLiteral("Analog Models"), "3378");
    chkDigital = makeControl<QCheckBox>(*this, page, "chkDigital", {3960, 120, 1800, 285},
                                        QStringLiteral("Digital Models"), "3379 ");
    lvwSimulation = makeControl<QTreeWidget>(*this, page, "lvwSimulation", {120, 480, 6600, 3600});
    lvwSimulation->setRootIsDecorated(false);
    cmdOK = makeControl<QPushButton>(*this, nullptr, "cmdOK", {4440, 4860, 1260, 375},
                                     QStringLiteral("Accept"), "99177");
    cmdCancel = makeControl<QPushButton>(*this, nullptr, "cmdCancel", {5820, 4860, 1260, 375},
                                         QStringLiteral("Cancel"), "99388");
    for (QPushButton* b : {cmdOK.data(), cmdCancel.data()}) b->setAutoDefault(false);
    setCancelButton(cmdCancel);
}

void frmSimulation::connectHandlers() {
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    for (QCheckBox* box : {F_Match.data(), chkAnalog.data(), chkDigital.data()})
        connect(box, &QCheckBox::stateChanged, this, [this] {
            // Form_Load ticks the boxes itself; without this guard each tick would fill the list
            // before the form is ready.
            if (!loading_) LoadSymbolAndFill();
        });
    connect(lvwSimulation, &QTreeWidget::itemClicked, this, [this] { lvwSimulation_Click(); });
    lvwSimulation->header()->setSectionsClickable(true);
    // The handler counts columns from 1 and Qt from 0, so one is added here and taken off again
    // there.
    connect(lvwSimulation->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { lvwSimulation_ColumnClick(column + 1); });
    // Without tracking, Qt sends mouse moves only while a button is held, and the tooltip would
    // not follow the pointer.
    lvwSimulation->viewport()->setMouseTracking(true);
    lvwSimulation->viewport()->installEventFilter(this);
}

// A scroll area's mouse events go to its viewport, so the moves are caught there; their positions
// are the viewport coordinates itemAt wants. The event is passed on and not swallowed.
bool frmSimulation::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lvwSimulation->viewport() && event->type() == QEvent::MouseMove) {
        const QPointF at = static_cast<QMouseEvent*>(event)->position();
        lvwSimulation_MouseMove(float(at.x()), float(at.y()));
    }
    return forms::DialogForm::eventFilter(watched, event);
}

void frmSimulation::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    int top = 0, left = 0, width = 0, height = 0;
    PlacementRestored = shared::RestoreFormPlacement(ctx_, *this, top, left, width, height);
    // The kept placement is the outer frame: the window manager's frame comes off before it frames the
    // chooser, or each opening would grow it by that frame.
    if (PlacementRestored)
        shared::SetWindowFrame(ctx_, *this,
                               QRect(forms::twipsToPixels(left), forms::twipsToPixels(top),
                                     forms::twipsToPixels(width), forms::twipsToPixels(height)));
    tabSimulation->setTabText(0, ctx_.message(QStringLiteral("Simulation function"), QStringLiteral("5013")));
    chkAnalog->setChecked(analog_ != 0);
    chkDigital->setChecked(digital_ != 0);
    // From here on a tick refills the list; the first fill is the call below.
    loading_ = false;
    LoadSymbolAndFill();
}

void frmSimulation::LoadSymbolAndFill() {
    KSymbolRecord rec;
    // A symbol that can't be read counts as having no entries, so with the match box ticked only
    // functions without items remain.
    int32_t entries = S_ReadSymbol(copy_, rec) != 0 ? rec.entryCount : 0;
    FillSimFunctionList(entries);
}

void frmSimulation::FillSimFunctionList(int32_t entryCount) {
    // The refill drops the selected row, so the choice goes with it and Accept waits for a new
    // click.
    ChosenCode = 0;
    cmdOK->setEnabled(false);
    lvwSimulation->clear();
    lvwSimulation->setColumnCount(3);
    lvwSimulation->setHeaderLabels(
        {ctx_.message(QStringLiteral("Simulation Function"), QStringLiteral("5013")),
         ctx_.message(QStringLiteral("Description"), QStringLiteral("99542")),
         ctx_.message(QStringLiteral("FileName"), QStringLiteral("15223"))});
    for (int c = 0; c < 3; ++c) lvwSimulation->setColumnWidth(c, forms::twipsToPixels(2000));
    const bool analog = chkAnalog->isChecked(), digital = chkDigital->isChecked(),
               match = F_Match->isChecked();
    const auto& list = functions_;
    // Record 0 is left out, as in functionOf.
    for (size_t i = 1; i < list.size(); ++i) {
        const mm::SimFunctionInfo& f = list[i];
        // A code of 0 passes neither test, which keeps 0 free to mean that nothing is chosen.
        if (!((f.Number < 0 && analog) || (f.Number > 0 && digital))) continue;
        // With five entries on the symbol, a function of four items is passed over while the match
        // box is ticked.
        if (match && f.ItemCount != entryCount) continue;
        auto* row = new QTreeWidgetItem(lvwSimulation);
        row->setText(0, FunctionCodeText(f.Number));
        // The libraries are 8-bit text; the file name is the file system's own.
        row->setText(1, compat::fromAnsi(QByteArray::fromStdString(f.Text)).trimmed());
        row->setText(2, QString::fromStdString(f.LibraryFile).trimmed());
    }
    SortColumn = 0;
    SortOrder = Qt::AscendingOrder;
    lvwSimulation->sortItems(SortColumn, SortOrder);
}

void frmSimulation::lvwSimulation_ColumnClick(int index) {
    // A second click on the same header reverses the order again.
    SortColumn = index - 1;
    // The order flips whichever column is clicked, so the first click after a fill sorts
    // downwards.
    SortOrder = SortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    lvwSimulation->sortItems(SortColumn, SortOrder);
}

void frmSimulation::lvwSimulation_MouseMove(float X, float Y) {
    const QTreeWidgetItem* row = lvwSimulation->itemAt(QPoint(int(X), int(Y)));
    // The tooltip is the row's description, which may be wider than its column; away from the rows
    // it is emptied.
    lvwSimulation->setToolTip(row ? row->text(1) : QString());
}

void frmSimulation::Form_QueryUnload(int& Cancel, forms::UnloadMode mode) {
    Q_UNUSED(Cancel);
    Q_UNUSED(mode);
    // Saved after Accept and Cancel alike, for the next Form_Load to restore.
    shared::SaveFormPlacement(ctx_, *this);
}

void frmSimulation::lvwSimulation_Click() {
    QTreeWidgetItem* row = lvwSimulation->currentItem();
    if (!row) return;
    // The padding of FunctionCodeText is taken out before the number is read: "-     42" becomes
    // "-42" and then -42.
    ChosenCode = row->text(0).remove(u' ').toInt();
    cmdOK->setEnabled(true);
}

void frmSimulation::cmdOK_Click() {
    // Nothing chosen (Enter on the window): the chooser says so and stays.
    if (ChosenCode == 0) {
        cmdOK->setEnabled(false);
        ctx_.ui().msgBox(ctx_.message(QStringLiteral("Select Simulation Function"), QStringLiteral("991193")),
                         0, windowTitle());
        return;
    }
    // Only the working copy gets the code; the original follows when the editor is accepted.
    if (copy_ != 0) S_ChangeSimCode(copy_, ChosenCode);
    ctx_.forms().unload(*this);
}

void frmSimulation::cmdCancel_Click() {
    ctx_.forms().unload(*this);
}

void frmSimulation::Form_KeyUp(int& KeyCode, int& Shift) {
    if (KeyCode == 112 && Shift == 2) shared::ShowHelpTopic(ctx_);
}

// ---- the function tool ----

void ShowFunctionEditor(SimWindowApi& api) {
    SimModule& m = api.module();
    shared::ModuleContext& ctx = api.context();
    KComponentRecord rec;
    KSymbolRecord sym;
    // Without a current component whose symbol can be read there is nothing to edit, and a beep is
    // the only answer.
    if (m.cpDCid == 0 || C_ReadComponent(m.cpDCid, rec) == 0 || S_ReadSymbol(rec.symbolId, sym) == 0) {
        ctx.ui().beep();
        return;
    }
    mm::MM_SaveWork();
    // This is also the name that F_Accept_Click gives back to the original after the copy has
    // overwritten it.
    m.SimSymbolName = kernelText(sym.name).trimmed().left(15);
    api.setStatusText(m.SimSymbolName);
    m.SimSymbolId = rec.symbolId;
    // Target 0 asks for a new symbol, where F_Restore_Click names an existing one to overwrite. A
    // result of 0 means that no copy was made, and the editor is not opened.
    m.SimSymbolBackupId = S_CopySymbol(m.SimSymbolId, 0);
    if (m.SimSymbolBackupId == 0) {
        api.showSimKernelError(213, m.SimSymbolName);
        return;
    }
    O_Rename(S_Symbol(m.SimSymbolBackupId), "@COPY@");
    SIMVSED& form = ctx.forms().load<SIMVSED>(ctx, api);
    shared::ShowModal(ctx, form, shared::ModalOptions::overMainWindow());
    // A form that could not be shown still leaves no working copy behind.
    if (m.SimSymbolBackupId != 0 && S_Symbol(m.SimSymbolBackupId) != 0)
        OM_Delete(DB_SymbMap(), m.SimSymbolBackupId);
    m.SimSymbolBackupId = 0;
    E_SysTable(18)[0] = 1;
    E_SysTable(18)[1] = E_SysTable(18)[2] = E_SysTable(18)[3] = 0;
}

}  // namespace oxl::mixsim
