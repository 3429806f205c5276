// Assigning a SPICE element to a symbol.
#include "spice/dialogs/SPICELEDT.h"

#include <QKeyEvent>
#include <algorithm>
#include <cmath>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/forms/registry.h"
#include "platform/os/keys.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/spice_records.h"
#include "shared/services/window_helpers.h"
#include "shared/spicedata/spice_tag.h"
#include "spice/data/kernel_errors.h"
#include "spice/data/symbol_items.h"
#include "spice/dialogs/SPICECOD.h"
#include "spice/dialogs/SPICESUB.h"
#include "spice/dialogs/dialog_show.h"

namespace oxl::spice {

namespace sd = spicedata;

namespace {
// Bound for pointer coordinates. The sum or difference of two clamped values is at most 440000000
// in size, well inside int32_t.
constexpr int32_t kLimit = 220000000;
// With the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The
// value must fit int32_t.
int32_t roundEven(double v) {
    return static_cast<int32_t>(std::nearbyint(v));
}
int32_t entryObject(int32_t symbol, int32_t entry) {
    return OA_Object(S_SymbolEntryArray(symbol), entry);
}
}  // namespace

// Looks at as many leading nodes as the symbol has entries. With 3 entries there must be at least
// 3 nodes, and nodes 1 to 3 must each have an entry; nodes after these may stay at 0. A symbol
// without entries passes.
bool CheckNodeAssignment(int32_t symbol, const std::vector<sd::NodeDefinition>& nodes) {
    const int32_t entries = OA_GetCount(S_SymbolEntryArray(symbol));
    if (static_cast<int32_t>(nodes.size()) < entries) return false;
    for (int32_t i = 0; i < entries; ++i)
        if (nodes[static_cast<size_t>(i)].Entry == 0) return false;
    return true;
}

// `a` is held by reference and edited in place while the user works, so it must outlive the
// dialog. The SPICE tag itself is written in F_Accept_Click.
SPICELEDT::SPICELEDT(shared::ModuleContext& ctx, SpiceModule& m, AssignEdit& a)
    : DialogForm(ctx, QStringLiteral("SPICELEDT")), ctx_(ctx), m_(m), a_(a) {}

QString SPICELEDT::msg(const char* english, const char* number) const {
    return shared::Msg(ctx_, english, number);
}

void SPICELEDT::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(9600), forms::twipsToPixels(6600));
    setBorderStyle(3);
    ViewPicture = makeControl<forms::PictureBox>(*this, nullptr, "ViewPicture", {120, 120, 5400, 4800});
    // FitSymbolView and OpenPreviewDC use ScaleWidth and ScaleHeight as pixel counts, and
    // ViewScale is drawing units per pixel, so the picture has to stay in pixel mode.
    ViewPicture->setScaleMode(forms::ScaleMode::Pixels);
    F_MsgLine = makeControl<QLabel>(*this, nullptr, "F_MsgLine", {120, 5040, 5400, 285});
    Label1 = makeControl<QLabel>(*this, nullptr, "Label1", {5700, 120, 1500, 285},
                                 QStringLiteral("Element Code:"), "99646");
    F_Simcode[0] = makeControl<QLabel>(*this, nullptr, "F_Simcode0", {7260, 120, 600, 285});
    F_ModelCodeLabel = makeControl<QLabel>(*this, nullptr, "F_ModelCodeLabel", {5700, 440, 1500, 285},
                                           QStringLiteral("Model Code:"), "99898");
    F_Simcode[1] = makeControl<QLabel>(*this, nullptr, "F_Simcode1", {7260, 440, 2200, 285});
    F_SModelCodeLabel = makeControl<QLabel>(*this, nullptr, "F_SModelCodeLabel", {5700, 760, 1500, 285},
                                            QStringLiteral("Specific variant:"), "991243");
    F_Simcode[2] = makeControl<QLabel>(*this, nullptr, "F_Simcode2", {7260, 760, 2200, 285});
    F_Simcode[3] = makeControl<QLabel>(*this, nullptr, "F_Simcode3", {5700, 1080, 3780, 285});
    F_Simcode[3]->setWordWrap(true);
    F_SPan = makeControl<QGroupBox>(*this, nullptr, "F_SPan", {5700, 1440, 3780, 3000},
                                    QStringLiteral("Circuit Element: "), "99410");
    F_Simlist = makeControl<forms::ListBox>(*this, F_SPan, "F_Simlist", {120, 300, 3540, 2580});
    // Qt reads a single & as the mark of a shortcut key; the doubled one shows as one & on the
    // button.
    F_Asimc = makeControl<QPushButton>(*this, nullptr, "F_Asimc", {5700, 4560, 3780, 375},
                                       QStringLiteral("Assign Element&&Model Code"), "991503");
    F_AsimS = makeControl<QPushButton>(*this, nullptr, "F_AsimS", {5700, 5000, 3780, 375},
                                       QStringLiteral("Assign Library Subcircuit"), "3458");
    F_REDRAW = makeControl<QPushButton>(*this, nullptr, "F_REDRAW", {120, 5460, 1260, 375},
                                        QStringLiteral("Redraw"), "991095");
    F_Accept = makeControl<QPushButton>(*this, nullptr, "F_Accept", {6780, 5900, 1260, 375},
                                        QStringLiteral("Accept"), "99177");
    F_EXIT = makeControl<QPushButton>(*this, nullptr, "F_EXIT", {8220, 5900, 1260, 375},
                                      QStringLiteral("Cancel"), "99388");
    for (QPushButton* b : {F_Asimc.data(), F_AsimS.data(), F_REDRAW.data(), F_Accept.data(), F_EXIT.data()})
        b->setAutoDefault(false);
    // The zoom keys are handled in Form_KeyDown and Form_KeyPress, so the form has to see keys
    // while a child control has the focus.
    KeyPreview = true;
}

void SPICELEDT::connectHandlers() {
    connect(ViewPicture, &forms::PictureBox::Paint, this, [this] { ViewPicture_Paint(); });
    connect(ViewPicture, &forms::PictureBox::MouseUp, this,
            [this](int b, int s, float x, float y) { ViewPicture_MouseUp(b, s, x, y); });
    // Keeps the pointer position in drawing coordinates, so that Shift+U and Shift+D can zoom
    // about it without a mouse event of their own.
    connect(ViewPicture, &forms::PictureBox::MouseMove, this, [this](int, int, float x, float y) {
        KPoint p{roundEven(x), roundEven(y)};
        if (dc_) G_DPtoLP(dc_, p);
        CursorX = std::clamp(p.x, -kLimit, kLimit);
        CursorY = std::clamp(p.y, -kLimit, kLimit);
    });
    connect(F_Simlist, &forms::ListBox::itemClicked, this, [this] { F_Simlist_Click(); });
    connect(F_Accept, &QPushButton::clicked, this, [this] { F_Accept_Click(); });
    connect(F_EXIT, &QPushButton::clicked, this, [this] { F_EXIT_Click(); });
    connect(F_REDRAW, &QPushButton::clicked, this, [this] { F_REDRAW_Click(); });
    connect(F_Asimc, &QPushButton::clicked, this, [this] { F_Asimc_Click(); });
    connect(F_AsimS, &QPushButton::clicked, this, [this] { F_AsimS_Click(); });
}

void SPICELEDT::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    dc_ = G_GetDC(ViewPicture->hDC());
    redrawRequested_ = true;
    // Holds back ViewPicture_Paint until the scale, the marks and the mode are set. A paint during
    // loading returns early and leaves redrawRequested_ set, so the drawing is not lost.
    initPending_ = true;
    // The assignment as it was on opening. F_Accept_Click compares against it to see whether the
    // element changed, and in hierarchy mode uses its type name to find the components to update.
    SavedDef = a_.Def;
    const size_t bg = 63;
    ViewPicture->setBackColor(static_cast<QRgb>(m_.tables.CategoryColours[bg].Rgb));
    // DrawEntryLabels skips entries without this mark, so all entries get it before the first
    // paint; ReleaseMarks takes it off again.
    OA_MaskAll(S_SymbolEntryArray(a_.SymbolId), kEntryLabelled, kEntryLabelled);
    FitSymbolView();
    // The pick distance belongs to the module, not to this dialog, so the old value is kept for
    // ReleaseMarks. The new one needs ViewScale and must come after FitSymbolView: 4 * ViewScale
    // is 4 pixels in drawing units.
    SavedPickDistance = m_.PickDistance;
    m_.PickDistance = 4 * ViewScale;
    KSymbolRecord rec{};
    if (S_ReadSymbol(a_.SymbolId, rec) && rec.name) symbolName_ = compat::fromAnsi(rec.name).trimmed();
    HierarchyMode = SavedDef.Source == u"hierarchy";
    ShowCurrentAssignment();
    initPending_ = false;
    // Both assign buttons belong to symbol mode alone. For a hierarchy block or a single component
    // the element stays fixed and just the node entries can be changed.
    const bool symbolMode = !HierarchyMode && !a_.OneComponent;
    if (symbolMode) {
        setCaption(msg("OxSpice - Symbol: <", "99603") + symbolName_ + msg("> as Circuit Element", "99157"));
    } else {
        setCaption(msg("OxSpice - Check assigment of Subcircuit nodes", "34100"));
        F_SPan->setTitle(a_.ComponentName + QStringLiteral(" [X") + QString::number(a_.ComponentId) + u']');
    }
    F_Asimc->setVisible(symbolMode);
    F_AsimS->setVisible(symbolMode);
    F_SPan->setEnabled(false);
    // Comes after initPending_ is cleared; before that the paint handler would ignore the request.
    RequestRedraw();
}

// Takes the union of the item frame and the entry frame, centres the view on it and derives the
// scale from the tighter direction. A symbol without items or entries falls back to an empty frame
// at the origin.
void SPICELEDT::FitSymbolView() {
    S_SetCompLocation(0, 0, 0, 0);
    KRect f{}, e{};
    // Every item and every entry (selector -1): the whole symbol is framed.
    if (!S_FrameSymbolItems(a_.SymbolId, -1, f)) f = KRect{};
    if (S_FrameSymbolEntries(a_.SymbolId, -1, e)) {
        f.x1 = std::min(f.x1, e.x1);
        f.y1 = std::min(f.y1, e.y1);
        f.x2 = std::max(f.x2, e.x2);
        f.y2 = std::max(f.y2, e.y2);
    }
    ViewCentreX = roundEven(f.x1 + (f.x2 - f.x1) / 2.0);
    ViewCentreY = roundEven(f.y1 + (f.y2 - f.y1) / 2.0);
    // At least 1, so that a symbol without width or height still gives a usable ratio.
    const double w = std::max(1, std::abs(f.x2 - f.x1)), h = std::max(1, std::abs(f.y2 - f.y1));
    const double ratio =
        std::max(w / std::max(1, ViewPicture->ScaleWidth()), h / std::max(1, ViewPicture->ScaleHeight()));
    // The 10160 added leaves a margin around the symbol. A width of 5080000 on 360 pixels, if the
    // height needs less, gives 14111.1 and so a scale of 24271, with zoom limits of 4854 and
    // 48542.
    ViewScale = ratio > 1 ? roundEven(ratio + 10160) : 1;
    // The smallest scale is 1: a view of scale 0 cannot be drawn.
    MinViewScale = std::max(1, roundEven(ViewScale / 5.0));
    MaxViewScale = std::max(2, ViewScale * 2);
}

// Direction 0 zooms in, since fewer drawing units per pixel show the symbol larger; any other
// value zooms out. One step is 1270, so 24271 becomes 23001 or 25541, held within the limits of
// FitSymbolView. The view is then centred on CursorX and CursorY, which the caller has to have
// set.
void SPICELEDT::ZoomPreview(int direction) {
    ViewScale =
        direction == 0 ? std::max(MinViewScale, ViewScale - 1270) : std::min(MaxViewScale, ViewScale + 1270);
    ViewCentreX = CursorX;
    ViewCentreY = CursorY;
    const auto& t = m_.tables.PickTable;
    // Element 0 of the table says which of elements 1 to 4 applies: 3 there selects t[3], and 7 is
    // clamped to t[4]. The factor ViewScale keeps the distance the same in pixels at any zoom.
    m_.PickDistance = t[static_cast<size_t>(std::clamp(t[0], 1, 4))] * ViewScale;
    RequestRedraw();
}

// The description is read whole: wrapped in its column and as tall as its lines; the element pane below
// starts lower by as much and gives its list the room.
void SPICELEDT::ShowDescription(const QString& text) {
    using forms::twipsToPixels;
    F_Simcode[3]->setText(text);
    const int top = twipsToPixels(1080), width = twipsToPixels(3780);
    // heightForWidth gives a wrapped height because createControls turned word wrap on; the
    // designed height of one line is the lower bound.
    const int height = std::max(twipsToPixels(285), F_Simcode[3]->heightForWidth(width));
    F_Simcode[3]->setGeometry(twipsToPixels(5700), top, width, height);
    // At 15 twips per pixel a 19 pixel line gives 72 + 19 + 5 - 96 = 0, so nothing moves. A text
    // 57 pixels high gives 38, and the pane starts 38 pixels lower and is 38 shorter.
    const int extra = std::max(0, top + height + twipsToPixels(75) - twipsToPixels(1440));
    F_SPan->setGeometry(twipsToPixels(5700), twipsToPixels(1440) + extra, twipsToPixels(3780),
                        twipsToPixels(3000) - extra);
    F_Simlist->setGeometry(twipsToPixels(120), twipsToPixels(300), twipsToPixels(3540),
                           std::max(twipsToPixels(600), twipsToPixels(2580) - extra));
}

// Rebuilds the labels and the node list from `a_`. List row i stands for a_.Nodes[i], and
// F_Simlist_Click relies on this, so a node must not be left out or sorted elsewhere.
void SPICELEDT::ShowCurrentAssignment() {
    F_Simlist->clear();
    const sd::SpiceDefinition& d = a_.Def;
    F_Simcode[0]->setText(d.Kind);
    F_Simcode[1]->setText(d.TypeName);
    F_Simcode[2]->setText(d.Source);
    ShowDescription(d.Description);
    F_ModelCodeLabel->setText(d.Kind.trimmed() == u"X" ? msg("Subcircuit", "991263")
                                                       : msg("Model Code:", "99898"));
    F_ModelCodeLabel->setVisible(!d.TypeName.isEmpty());
    F_Simcode[1]->setVisible(!d.TypeName.isEmpty());
    F_SModelCodeLabel->setVisible(!d.Source.isEmpty());
    F_Simcode[2]->setVisible(!d.Source.isEmpty());
    for (size_t i = 0; i < a_.Nodes.size(); ++i) {
        const sd::NodeDefinition& n = a_.Nodes[i];
        // Padded to five characters so that the names line up: "1. " gets two spaces in front and
        // "12. " gets one.
        QString line = (QString::number(i + 1) + QStringLiteral(". ")).rightJustified(5) + n.Name.trimmed();
        if (n.Direction == 1) line += QStringLiteral(" - INP");
        if (n.Direction == 2) line += QStringLiteral(" - OUT");
        if (n.Direction == 3) line += QStringLiteral(" - I/O");
        if (n.Vector != 0) line += QStringLiteral(" (vector)");
        if (n.UserDefined == 1) line += QStringLiteral("(user.def.)");
        F_Simlist->AddItem(line);
    }
    F_Simlist->setCurrentRow(-1);
    ShowMessageLine(a_.Nodes.empty() ? msg("Assign Element to this Symbol", "99226")
                                     : msg("Select Entry", "991177"));
}

void SPICELEDT::ShowMessageLine(const QString& text) {
    F_MsgLine->setText(text + u' ');
    // Paints at once instead of waiting for the event loop, so the prompt is on screen while the
    // handler goes on drawing.
    F_MsgLine->repaint();
}

// The flag is needed as well as the refresh: ViewPicture_Paint returns without drawing when it is
// not set.
void SPICELEDT::RequestRedraw() {
    redrawRequested_ = true;
    ViewPicture->Refresh();
}

// Pairs with ClosePreviewDC, to be called only after a true result. The pairs must not be nested:
// savedNodeView_ holds one value, and a second open would overwrite the user's node view with 0.
bool SPICELEDT::OpenPreviewDC() {
    if (!dc_) return false;
    // The preview draws the schematic nodes; the user's node view comes back on close.
    savedNodeView_ = N_SetNodeView(0);
    KViewRecord v{ViewScale, ViewPicture->ScaleWidth(), ViewPicture->ScaleHeight(), ViewCentreX, ViewCentreY,
                  0};
    G_OpenDC(dc_, v, 1);
    const auto& t = m_.tables.PickTable;
    m_.PickDistance = t[static_cast<size_t>(std::clamp(t[0], 1, 4))] * ViewScale;
    return true;
}

void SPICELEDT::ClosePreviewDC() {
    G_CloseDC(dc_, 1);
    N_SetNodeView(savedNodeView_);
}

// Draws from back to front: the symbol, the entry labels, then the box around a picked entry, so
// that a redraw in the middle of a pick still shows it. The request flag is cleared after the
// drawing is done.
void SPICELEDT::ViewPicture_Paint() {
    if (initPending_ || !dc_) return;
    if (a_.SymbolId == 0) {
        shared::SetDrawingMapping(*ViewPicture);
        return;
    }
    if (!redrawRequested_) return;
    OpenPreviewDC();
    G_ChangeBackgroundColor(dc_, 63);
    G_SetDrawMode(dc_, 0);
    DrawSymbolAt(dc_, a_.SymbolId, 0, 0, 0, 0, 1, kEntryLabelled | kEntryAssigning);
    DrawEntryLabels(0, kEntryLabelled);
    if (PickMode) DrawPickBox(true);
    ClosePreviewDC();
    redrawRequested_ = false;
    ++paints;
}

// Writes node number i + 1 beside the entry of node i, for entries that carry a mark in `mask`.
// The callers pass mode 0 to draw and mode 2 to take earlier labels off, and need an open preview.
// Since the number comes from a_.Nodes, old labels have to be taken off before the nodes change.
void SPICELEDT::DrawEntryLabels(int32_t mode, int32_t mask) {
    KRect f{};
    if (!S_FrameSymbolEntries(a_.SymbolId, -1, f)) f = KRect{};
    const int32_t centreX = roundEven(f.x1 + (f.x2 - f.x1) / 2.0);
    const double unit = ctx_.settings().GetUnitScale();
    // Without a usable unit scale the fallback gives a gap of 0.635 * 100000 = 63500.
    const int32_t gap = roundEven(0.635 * (unit > 0 ? unit : 100000));
    const size_t row = 1;
    for (size_t i = 0; i < a_.Nodes.size(); ++i) {
        const int32_t entry = a_.Nodes[i].Entry;
        if (entry == 0) continue;
        KEntryRecord e{};
        if (!S_ReadEntry(a_.SymbolId, entry, e) || (e.status & mask) == 0) continue;
        const QString label = QStringLiteral(" <") + QString::number(i + 1) + QStringLiteral("> ");
        int32_t ext[2] = {0, 0};
        // The table has three values per row, so row 1 reads elements 3 and 4.
        G_GetTextSize(m_.tables.TextSizeTable[row * 3], m_.tables.TextSizeTable[row * 3 + 1],
                      static_cast<int32_t>(label.size()), ext);
        const int32_t w = ext[0], h = ext[1];
        int32_t x = 0, y = 0, angle = 0;
        // An entry on the y1 or y2 edge, corners excluded, gets a turned label that runs away from
        // the symbol. Here the length w counts along y: with e.y = 0, a gap of 63500 and w =
        // 200000 the text starts at -263500 and ends one gap before the entry.
        if (e.y == f.y1 && e.x > f.x1 && e.x < f.x2) {
            angle = 90000;
            x = e.x + h / 2;
            y = e.y - gap - w;
        } else if (e.y == f.y2 && e.x > f.x1 && e.x < f.x2) {
            angle = 90000;
            x = e.x + h / 2;
            y = e.y + gap;
        } else if (e.x > centreX) {
            x = e.x + gap;
            y = e.y - h / 2;
        } else {
            // Left of the centre, or exactly on it, the text starts its own width further out, so
            // that it ends one gap before the entry.
            x = e.x - gap - w;
            y = e.y - h / 2;
        }
        DrawTextLabel(m_, dc_, x, y, label, static_cast<int32_t>(row), angle, 12, mode);
    }
}

// Needs an open preview and the PickedEntry of the current pick; `on` false takes the box off
// again.
void SPICELEDT::DrawPickBox(bool on) {
    KEntryRecord e{};
    if (!PickedEntry || !S_ReadEntry(a_.SymbolId, PickedEntry, e)) return;
    G_SetDrawMode(dc_, on ? 0 : 2);
    G_SetStyle(dc_, 0);
    G_SetColor(dc_, 191);
    // Sizes are multiples of ViewScale, so the box is 16 pixels wide at any zoom, 8 to each side
    // of the entry. At scale 24271 the side is 388336 units.
    G_Rectangle(dc_, e.x - 8 * ViewScale, e.y - 8 * ViewScale, 16 * ViewScale, 16 * ViewScale, 0);
}

// The left button picks an entry. The right button with Shift, or any other button, moves the view
// centre to the pointer; the right button alone does nothing.
void SPICELEDT::ViewPicture_MouseUp(int Button, int Shift, float X, float Y) {
    KPoint p{roundEven(X), roundEven(Y)};
    if (dc_) G_DPtoLP(dc_, p);
    p.x = std::clamp(p.x, -kLimit, kLimit);
    p.y = std::clamp(p.y, -kLimit, kLimit);
    if (Button == 1) {
        CursorX = p.x;
        CursorY = p.y;
        PickEntryAt(p.x, p.y);
    } else if (Button != 2 || (Shift & 1)) {
        ViewCentreX = p.x;
        ViewCentreY = p.y;
        RequestRedraw();
    }
}

// First half of an assignment: pick an entry here, then a node in F_Simlist_Click. A click is
// ignored while a pick is open or when there are no nodes to assign.
void SPICELEDT::PickEntryAt(int32_t x, int32_t y) {
    if (PickMode || a_.Nodes.empty()) return;
    // The status starts at 1, so the click counts as a miss unless the search reports success.
    int32_t status = 1, index = 0, kind = 0;
    CoverSymbolEntries(m_, status, a_.SymbolId, x, y, index, kind);
    if (status != 0 || kind != kEntryHitKind) return;
    PickedEntry = index;
    ShowMessageLine(msg("Assign Node to Entry #", "99228") + u' ' + QString::number(index));
    // Swaps the labelled mark for the assigning mark before drawing, so that the mask in the next
    // call selects this one entry and takes off just its label.
    O_Mask(entryObject(a_.SymbolId, index), kEntryAssigning, kEntryAssigning | kEntryLabelled);
    if (OpenPreviewDC()) {
        DrawEntryLabels(2, kEntryAssigning);
        DrawPickBox(true);
        ClosePreviewDC();
    }
    // Until the pick ends, Accept and the assign buttons are hidden and the node list is enabled.
    // The node set therefore cannot be written or replaced with an entry half assigned.
    PickMode = true;
    F_Accept->setVisible(false);
    F_Asimc->setVisible(false);
    F_AsimS->setVisible(false);
    F_SPan->setEnabled(true);
}

// Shared end of a pick, whether a node was chosen or the pick was cancelled. The assign buttons
// come back under the same condition as in Form_Load.
void SPICELEDT::EndPick() {
    PickMode = false;
    F_Accept->setVisible(true);
    const bool symbolMode = !HierarchyMode && !a_.OneComponent;
    F_Asimc->setVisible(symbolMode);
    F_AsimS->setVisible(symbolMode);
    F_SPan->setEnabled(false);
    F_Simlist->setCurrentRow(-1);
}

void SPICELEDT::F_Simlist_Click() {
    const int k = F_Simlist->ListIndex() + 1;
    // No selection gives index -1 and so k = 0, which is refused along with clicks outside a pick.
    if (!PickMode || k < 1 || k > static_cast<int>(a_.Nodes.size())) return;
    // Old labels go before the nodes change, because their text is made from the old node numbers.
    // The picked entry lost its labelled mark in PickEntryAt and is skipped.
    if (OpenPreviewDC()) {
        DrawPickBox(false);
        DrawEntryLabels(2, kEntryLabelled);
        ClosePreviewDC();
    }
    // An entry belongs to one node at most.
    for (sd::NodeDefinition& n : a_.Nodes)
        if (n.Entry == PickedEntry) n.Entry = 0;
    // Example: node 1 has entry 4 and node 2 has entry 7. Picking entry 7 and clicking node 1 sets
    // node 2 to 0 and node 1 to 7. Entry 4 then belongs to no node and shows no label, and Accept
    // is refused until node 2 has an entry if the symbol has two or more.
    a_.Nodes[static_cast<size_t>(k) - 1].Entry = PickedEntry;
    ShowMessageLine(msg("Select Entry", "991177"));
    O_Mask(entryObject(a_.SymbolId, PickedEntry), kEntryLabelled, kEntryAssigning | kEntryLabelled);
    if (OpenPreviewDC()) {
        DrawEntryLabels(0, kEntryLabelled);
        ClosePreviewDC();
    }
    EndPick();
}

// During a pick this ends the pick alone: the entry gets its labelled mark and its number back,
// and the dialog stays open. Outside a pick it closes the dialog without writing a tag.
void SPICELEDT::F_EXIT_Click() {
    if (PickMode) {
        ShowMessageLine(msg("Select Entry", "991177"));
        O_Mask(entryObject(a_.SymbolId, PickedEntry), kEntryLabelled, kEntryAssigning | kEntryLabelled);
        if (OpenPreviewDC()) {
            DrawPickBox(false);
            DrawEntryLabels(0, kEntryLabelled);
            ClosePreviewDC();
        }
        EndPick();
        return;
    }
    a_.Changed = false;
    ctx_.forms().unload(*this);
}

// Moves the view to the symbol's origin and keeps the zoom as it is.
void SPICELEDT::F_REDRAW_Click() {
    ViewCentreX = 1;
    ViewCentreY = -1;
    RequestRedraw();
}

// The picker edits `a_` through the reference, so the display is rebuilt from it without asking
// for the result; after a cancelled pick it shows the same as before.
void SPICELEDT::F_Asimc_Click() {
    PickElementKind(ctx_, m_, a_);
    ShowCurrentAssignment();
}

void SPICELEDT::F_AsimS_Click() {
    PickLibrarySubcircuit(ctx_, m_, a_);
    ShowCurrentAssignment();
}

// Visits the components of a symbol in each user circuit. During a visit the circuit of that
// component is the current one, which visitors may rely on, as RemoveComponentSpiceData does with
// DB_CurHier. The circuit that was current on entry is set back at the end.
void ForEachSymbolComponent(int32_t symbol, const std::function<void(int32_t component)>& visit) {
    const int32_t kept = DB_CurHier();
    const int32_t map = DB_HierarchyMap();
    int32_t pos = OM_GetFirst(map);
    while (const int32_t h = OM_SearchMask(map, pos, 0, 0)) {
        // The simulator's flat circuit and other ids below 1 are no user circuit.
        if (h < 1 || !DB_SetCurHier(h)) continue;
        std::vector<int32_t> comps;
        // The ids are collected first and visited afterwards, so that a visitor which writes or
        // deletes data does not disturb the running search.
        int32_t cp = OM_GetFirst(DB_SchCompMap());
        while (const int32_t c = C_SearchSymbol(cp, symbol)) comps.push_back(c);
        for (int32_t c : comps) visit(c);
    }
    DB_SetCurHier(kept);
}

void RemoveComponentSpiceData(int32_t symbol) {
    ForEachSymbolComponent(symbol, [](int32_t c) {
        DeleteTextsByMask(OwnerComponent, c, kSpiceTextMask);
        shared::DeleteSpiceStringFiles(c, DB_CurHier());
    });
}

// Checks the nodes, writes the tag, then removes component data that no longer fits. A failed
// check or write shows an error and returns with the dialog still open. Without nodes no tag is
// written.
void SPICELEDT::F_Accept_Click() {
    // Node entries are not compared: moving pins for the same element leaves the data of the
    // components in place.
    const bool changed = SavedDef.Kind.trimmed() != a_.Def.Kind.trimmed() ||
                         SavedDef.TypeName.trimmed() != a_.Def.TypeName.trimmed() ||
                         SavedDef.Source.trimmed() != a_.Def.Source.trimmed();
    if (!a_.Nodes.empty()) {
        // The check comes before anything changes: a refusal leaves the old assignment whole.
        if (!CheckNodeAssignment(a_.SymbolId, a_.Nodes)) {
            ShowKernelError(ctx_, m_, 130, QString());
            return;
        }
        SpiceTagRec tag;
        tag.Kind = a_.Def.Kind.trimmed();
        tag.Code = a_.Def.TypeName.trimmed();
        tag.Source = a_.Def.Source.trimmed();
        tag.Variant = a_.Def.Family.trimmed();
        std::vector<int32_t> entries;
        // The position in this list is the node and the value is its entry: nodes 1 to 3 on
        // entries 2, 1 and none give 2, 1, 0.
        for (const sd::NodeDefinition& n : a_.Nodes) entries.push_back(n.Entry);
        int32_t status = 0;
        if (a_.OneComponent) {
            WriteSymbolSpiceTag(status, OwnerComponent, a_.ComponentId, tag, entries, m_.TextStyleByte);
        } else if (HierarchyMode) {
            // A hierarchy block keeps its tag on the components. Those whose own tag has the old
            // type name and the same kind and source are written; other components of the symbol
            // are left alone.
            ForEachSymbolComponent(a_.SymbolId, [&](int32_t c) {
                SpiceTagRec own;
                int32_t st = 1;
                ReadComponentSpiceTag(st, c, own);
                if (st != 0 || own.Code.trimmed() != SavedDef.TypeName.trimmed() ||
                    own.Kind.trimmed() != tag.Kind || own.Source.trimmed() != tag.Source)
                    return;
                int32_t ws = 1;
                WriteSymbolSpiceTag(ws, OwnerComponent, c, tag, entries, m_.TextStyleByte);
                // One failure is enough to make the whole write count as failed; a later success
                // does not reset the status.
                if (ws != 0) status = ws;
            });
        } else {
            WriteSymbolSpiceTag(status, OwnerSymbol, a_.SymbolId, tag, entries, m_.TextStyleByte);
        }
        if (status != 0) {
            ShowKernelError(ctx_, m_, 131, QString());
            return;
        }
    }
    a_.Changed = false;
    // The components' own tags and element records go only now that the new tag stands.
    if (!a_.OneComponent && changed) {
        // Tells the caller that the element itself was replaced; in the other cases Changed stays
        // false.
        a_.Changed = true;
        RemoveComponentSpiceData(a_.SymbolId);
    }
    if (acceptedFlag) *acceptedFlag = true;
    ctx_.forms().unload(*this);
}

void SPICELEDT::ReleaseMarks() {
    // The marks and the pick distance are given back once; a later call must not overwrite a pick
    // distance set since then.
    if (released_) return;
    released_ = true;
    OA_MaskAll(S_SymbolEntryArray(a_.SymbolId), 0, kEntryLabelled | kEntryAssigning);
    m_.PickDistance = SavedPickDistance;
}

void SPICELEDT::Form_Unload(int&) {
    // Every way out (Accept, Cancel, the close box) takes the marks off and gives the pick distance back.
    ReleaseMarks();
    // A zero handle afterwards makes the paint and mouse handlers skip their kernel calls.
    if (dc_) G_DeleteDC(dc_);
    dc_ = 0;
}

void SPICELEDT::Form_KeyDown(int& KeyCode, int& Shift) {
    // Shift+U and Shift+D zoom about the pointer; only those keys are taken, so that "+" and "-" still
    // reach the key press and the node list keeps its own keys.
    if ((Shift & (os::shift::Ctrl | os::shift::Alt)) != 0 || (Shift & os::shift::Shift) == 0) return;
    if (KeyCode != 'U' && KeyCode != 'D') return;
    const int direction = KeyCode == 'U' ? 0 : 1;
    // Marks the key as used, so that a focused control does not also act on it.
    KeyCode = 0;
    ZoomPreview(direction);
}

void SPICELEDT::Form_KeyPress(int& KeyAscii) {
    if (KeyAscii != '+' && KeyAscii != '-') return;
    const int direction = KeyAscii == '+' ? 0 : 1;
    KeyAscii = 0;
    // About the view centre.
    CursorX = ViewCentreX;
    // ZoomPreview centres on the cursor position, so setting it to the view centre changes the
    // scale without moving the view. The position holds until the next mouse move or left click.
    CursorY = ViewCentreY;
    ZoomPreview(direction);
}

void SPICELEDT::Form_KeyUp(int& KeyCode, int& Shift) {
    HelpKeyUp(ctx_, KeyCode, Shift);
}

}  // namespace oxl::spice
