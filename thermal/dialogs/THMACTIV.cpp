/*
 * Lets the user choose which of the 32 layers are enabled, in a grid with one row per layer.
 * Form_Load fills the working copy, layers, from the kernel's tables; single ticks, dragging over
 * rows and the Set to Used button change only that copy and the grid's check marks. Accept writes
 * the copy back to the kernel, while Cancel drops it; both record the outcome in accepted and
 * unload the form. Row 0 is the heading, so grid row r belongs to layers[r - 1] throughout.
 */
#include "thermal/dialogs/THMACTIV.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/forms/geometry.h"
#include "platform/forms/registry.h"
#include "platform/os/platform.h"
#include "shared/modwin/modwin.h"
#include "shared/services/placement.h"
#include "shared/services/window_helpers.h"

namespace oxl::thermal {

namespace {

// The table holds four bytes per colour, of which the first three are used as red, green and blue.
// The index is cut to 0 to 31, so 33 reads colour 1, at bytes 4 to 6.
QRgb kernelColour(int32_t index) {
    const uint8_t* c = E_SysTable(0);
    const int i = index & 31;
    return qRgb(c[4 * i], c[4 * i + 1], c[4 * i + 2]);
}

// A swatch with a white outer frame and a frame in the border colour inside it.
QImage colourImage(int w, int h, QRgb fill, QRgb border) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    QPainter p(&img);
    p.setPen(QColor(255, 255, 255));
    // Qt draws a rectangle's outline one pixel beyond its width and height, hence the - 1: at 20
    // by 20 this frame covers pixels 0 to 19 and the inner one 1 to 18.
    p.drawRect(0, 0, w - 1, h - 1);
    p.setPen(QColor(border));
    p.drawRect(1, 1, w - 3, h - 3);
    return img;
}

}  // namespace

// Takes a snapshot of the layers: names from the database's layer array, enabled bits and colours
// from two system tables. Later changes to the snapshot reach the kernel only through
// ApplyActiveLayers.
std::array<LayerTableEntry, 32> ReloadLayerTable() {
    std::array<LayerTableEntry, 32> t{};
    const uint8_t* flags = E_SysTable(11);
    const uint8_t* colours = E_SysTable(2);
    const int32_t layers = DB_LayerArray();
    for (int i = 0; i < 32; ++i) {
        // The kernel's arrays count from 1, so layer i is element i + 1. A layer without a name
        // gets an empty string.
        const char* name = O_GetName(OA_Object(layers, i + 1));
        t[size_t(i)].name = name ? compat::fromAnsi(name) : QString();
        // One bit per layer, eight to a byte: layer 20 is bit 4 of byte 2. ApplyActiveLayers has
        // to use the same mapping.
        const int byte = i < 16 ? i / 8 : 2 + (i - 16) / 8;
        t[size_t(i)].enabled = (flags[byte] >> (i % 8)) & 1;
        t[size_t(i)].colour = colours[i] & 31;
    }
    return t;
}

// Writes straight into the kernel's flag table, setting or clearing one bit per layer. Names and
// colours in the entries are ignored.
void ApplyActiveLayers(const std::array<LayerTableEntry, 32>& t) {
    uint8_t* flags = E_SysTable(11);
    for (int i = 0; i < 32; ++i) {
        const int byte = i < 16 ? i / 8 : 2 + (i - 16) / 8;
        const uint8_t bit = uint8_t(1u << (i % 8));
        flags[byte] = t[size_t(i)].enabled ? uint8_t(flags[byte] | bit) : uint8_t(flags[byte] & ~bit);
    }
}

// Collects the layers in use from three sources: placed components, trace records and the board's
// own items. Components count for layer 0 or, on the bottom side, layer 31.
std::array<bool, 32> UsedLayers() {
    std::array<bool, 32> used{};
    const int32_t comps = DB_LayCompMap();
    int32_t pos = OM_GetFirst(comps);
    for (int32_t id; (id = OM_SearchMask(comps, pos, 0, 0)) != 0;) {
        // Only an id of 0 ends the search; negative ones are passed over.
        if (id <= 0) continue;
        // Components on the bottom side carry status bit 2.
        used[(O_GetStatus(L_Component(id)) & 2) ? 31 : 0] = true;
    }
    const int32_t traces = DB_TraceMap();
    pos = OM_GetFirst(traces);
    for (int32_t id; (id = OM_SearchMask(traces, pos, 0, 0)) != 0;) {
        KTraceRecord tr{};
        if (id <= 0 || !T_ReadTrace(id, tr)) continue;
        for (int32_t k = 1; k <= tr.recordCount; ++k) {
            KTracePointRecord r{};
            // Records with flag 16 do not count. The mask keeps the index inside the 32 entries.
            if (T_ReadRecord(id, k, r) && (r.flags & 16) == 0) used[size_t(r.layer & 31)] = true;
        }
    }
    const int32_t board = -400 - DB_CurHier();
    const int32_t items = S_SymbolItemArray(board);
    // The index is both the start of the search and its hit, and ++i steps past the hit. With hits
    // at 3 and 7 the searches start at 1, 4 and 8, and the last finds nothing and ends the loop.
    // Without an item array the loop does not run.
    for (int32_t i = 1; items && (i = OA_SearchMask(items, i, 1)) > 0; ++i) {
        KItemRecord rec{};
        if (I_ReadItem(S_SymbolItem(board, i), rec)) used[size_t(rec.style1 & 31)] = true;
    }
    return used;
}

THMACTIV::THMACTIV(shared::ModuleContext& ctx)
    : forms::DialogForm(ctx, QStringLiteral("THMACTIV")), ctx_(ctx) {}

// The places given here are starting values in twips. Form_Resize lays the controls out again but
// keeps the sizes of the button box and of Set to Used from here.
void THMACTIV::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(4800), forms::twipsToPixels(6600));
    setBorderStyle(2);
    setCaption(QStringLiteral("Select Active Layers"));
    setTag(QStringLiteral("991169"));
    tabMain = makeControl<QTabWidget>(*this, nullptr, "tabMain", {75, 75, 4650, 5900});
    tabMain->addTab(new QWidget, QStringLiteral("Active Layers"));
    ogrdF_Layer = makeControl<forms::O2kGrid>(*this, tabMain, "ogrdF_Layer", {100, 400, 4450, 4950});
    cmdSetToUsed = makeControl<QPushButton>(*this, tabMain, "cmdSetToUsed", {2870, 5425, 1680, 375},
                                            QStringLiteral("Set to Used"), "991203");
    picCont = makeControl<QWidget>(*this, nullptr, "picCont", {2100, 6050, 2700, 550});
    cmdAccept = makeControl<QPushButton>(*this, picCont, "cmdAccept", {0, 75, 1260, 375},
                                         QStringLiteral("Accept"), "99177");
    cmdCancel = makeControl<QPushButton>(*this, picCont, "cmdCancel", {1365, 75, 1260, 375},
                                         QStringLiteral("Cancel"), "99388");
    // In a Qt dialog, Enter can press an auto-default button, which could close the form while the
    // user is working in the grid.
    for (QPushButton* b : {cmdAccept.data(), cmdCancel.data(), cmdSetToUsed.data()}) b->setAutoDefault(false);
    setCancelButton(cmdCancel);
}

// Ticks arrive in two ways: CheckToggled reports a single box, and press, move and release
// together make a range that ToggleRange switches.
void THMACTIV::connectHandlers() {
    connect(cmdAccept, &QPushButton::clicked, this, [this] { cmdAccept_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdSetToUsed, &QPushButton::clicked, this, [this] { cmdSetToUsed_Click(); });
    forms::O2kGrid* g = ogrdF_Layer;
    connect(g, &forms::O2kGrid::CheckToggled, this, [this](int col, int row, bool ticked) {
        if (col == 2 && row >= 1 && row <= 32) layers[size_t(row - 1)].enabled = ticked ? 1 : 0;
    });
    // The range starts at the row pressed.
    connect(g, &forms::O2kGrid::MouseDown, this,
            [this](int button, int, float, float) { pressRow_ = button == 1 ? ogrdF_Layer->MouseRow() : 0; });
    // While the button is held the current row follows the pointer: the user sees where the range ends.
    connect(g, &forms::O2kGrid::MouseMove, this, [this](int button, int, float, float) {
        const int row = ogrdF_Layer->MouseRow();
        if ((button & 1) != 0 && pressRow_ >= 1 && row >= 1 && row != ogrdF_Layer->Row())
            ogrdF_Layer->setRow(row);
    });
    // Mouse events go to the grid's viewport, not the grid itself, so eventFilter has to watch the
    // viewport to see the release.
    g->viewport()->installEventFilter(this);
}

// Ends a range when the left button is released. The end is the grid's current row, which the move
// handler kept up to date, so a release outside the rows still uses the last row reached. The
// event is passed on to the base class in either case.
bool THMACTIV::eventFilter(QObject* watched, QEvent* event) {
    if (ogrdF_Layer && watched == ogrdF_Layer->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && pressRow_ >= 1) {
        const int first = pressRow_;
        // Cleared before the toggling, so one press gives one range.
        pressRow_ = 0;
        ToggleRange(first, ogrdF_Layer->Row());
    }
    return forms::DialogForm::eventFilter(watched, event);
}

void THMACTIV::Form_Load() {
    int top = 0, left = 0, w = 0, h = 0;
    if (shared::RestoreFormPlacement(ctx_, *this, top, left, w, h)) {
        // The saved place is the outer frame in twips.
        shared::SetWindowFrame(ctx_, *this,
                               QRect(forms::twipsToPixels(left), forms::twipsToPixels(top),
                                     forms::twipsToPixels(w), forms::twipsToPixels(h)));
    } else {
        // Three quarters of the work area high, centred across it, a quarter of the free height down.
        const QRect area = ctx_.platform().workAreaPixels();
        const double areaWidth = forms::pixelsToTwips(area.width()),
                     areaHeight = forms::pixelsToTwips(area.height());
        // With a work area 12000 twips high the form becomes 9000 high and its top lies at 750.
        const double height = areaHeight * 3 / 4;
        moveForm((areaWidth - width()) / 2, (areaHeight - height) / 4, width(), height);
    }
    shared::LocaliseFormFonts(ctx_, *this);
    tabMain->setTabText(0, ctx_.message(QStringLiteral("Active Layers"), QStringLiteral("292")));
    FillGrid();
}

// The button box keeps its size at the bottom right, the tab takes the space above it, and the
// grid fills the tab except for the strip holding Set to Used. Each size is read back after its
// move, because the next control is placed from it.
void THMACTIV::Form_Resize() {
    // Told to the window manager too: it would otherwise overrule the snap back during a border drag.
    setMinimumDesignSize(3900, 5000);
    if (width() < 3900 || height() < 5000)
        moveForm(left(), top(), std::max(width(), 3900.0), std::max(height(), 5000.0));
    const double W = scaleWidth(), H = scaleHeight();
    const double boxHeight = forms::pixelsToTwips(picCont->height());
    moveCtl(tabMain, 75, 75, W - 150, H - 125 - boxHeight);
    const double tabWidth = forms::pixelsToTwips(tabMain->width()),
                 tabHeight = forms::pixelsToTwips(tabMain->height());
    // The 950 is 400 above the grid and 550 below it for the button: a tab 5900 high gives a grid
    // of 4950. The limit of 0 prevents negative sizes.
    moveCtl(ogrdF_Layer, 100, 400, std::max(0.0, tabWidth - 200), std::max(0.0, tabHeight - 950));
    const double gridRight = 100 + forms::pixelsToTwips(ogrdF_Layer->width());
    const double gridBottom = 400 + forms::pixelsToTwips(ogrdF_Layer->height());
    const double buttonWidth = forms::pixelsToTwips(cmdSetToUsed->width());
    moveCtl(cmdSetToUsed, gridRight - buttonWidth, gridBottom + 75, buttonWidth,
            forms::pixelsToTwips(cmdSetToUsed->height()));
    const double boxWidth = forms::pixelsToTwips(picCont->width());
    moveCtl(picCont, W - boxWidth, H - boxHeight, boxWidth, boxHeight);
    fitColumns();
}

void THMACTIV::fitColumns() {
    forms::O2kGrid& g = *ogrdF_Layer;
    // A resize may come before FillGrid has made the three columns.
    if (g.Rows() < 1 || g.Cols() < 3) return;
    g.fitColumn(0);
    g.fitColumn(2);
    // The name column takes the rest of the grid's width.
    double rest = forms::pixelsToTwips(g.width()) - g.ColWidth(0) - g.ColWidth(2) - 90;
    if (g.verticalScrollBar() && g.verticalScrollBar()->isVisible()) rest -= 280;
    g.setColWidth(1, int(std::lround(std::abs(rest))));
}

// Both buttons unload the form, so the placement is kept after Cancel as well.
void THMACTIV::Form_Unload(int& Cancel) {
    Q_UNUSED(Cancel);
    shared::SaveFormPlacement(ctx_, *this);
}

// Reads the kernel's tables anew, so changes not yet accepted are lost when it runs.
void THMACTIV::FillGrid() {
    layers = ReloadLayerTable();
    forms::O2kGrid& g = *ogrdF_Layer;
    g.setRows(33);
    g.setCols(3);
    g.setFixedRows(1);
    g.setTextMatrix(0, 0, QStringLiteral("#"));
    g.setTextMatrix(0, 1, ctx_.message(QStringLiteral("Layer names"), QStringLiteral("4844")));
    g.setTextMatrix(0, 2, ctx_.message(QStringLiteral("Enabled"), QStringLiteral("99649")));
    g.SetCheckColumn(2, true);
    for (int r = 1; r <= 32; ++r) {
        const LayerTableEntry& e = layers[size_t(r - 1)];
        // Layers are numbered from 0 on screen, so row 1 shows 0 and row 32 shows 31.
        g.setTextMatrix(r, 0, QStringLiteral(" %1").arg(r - 1));
        g.setTextMatrix(r, 1, e.name + QStringLiteral("     "));
        g.setCellPicture(r, 1, colourImage(20, 20, kernelColour(e.colour), qRgb(0, 0, 0)));
        // setCellChecked takes the column first, unlike setTextMatrix and setCellPicture, which
        // take the row first.
        g.setCellChecked(2, r, e.enabled != 0);
    }
    fitColumns();
}

// Switches each row of a dragged range on its own, so a mixed range comes out inverted, not
// uniform. A plain click has first equal to last and changes nothing here.
void THMACTIV::ToggleRange(int first, int last) {
    if (first == last || first < 1 || last < 1 || first > 32 || last > 32) return;
    // The pressed row is left out, since a tick there arrives through CheckToggled and would be
    // undone here. Dragging from 3 to 6 switches 4 to 6; from 6 to 3 it switches 3 to 5.
    const int from = last > first ? first + 1 : last, to = last > first ? last : first - 1;
    for (int r = from; r <= to; ++r) {
        LayerTableEntry& e = layers[size_t(r - 1)];
        e.enabled ^= 1;
        ogrdF_Layer->setCellChecked(2, r, e.enabled != 0);
    }
}

// Replaces every flag instead of adding to them: layers not in use are switched off, even those
// the user had ticked. The kernel sees none of it until Accept.
void THMACTIV::cmdSetToUsed_Click() {
    const std::array<bool, 32> used = UsedLayers();
    for (int i = 0; i < 32; ++i) {
        layers[size_t(i)].enabled = used[size_t(i)] ? 1 : 0;
        ogrdF_Layer->setCellChecked(2, i + 1, used[size_t(i)]);
    }
    ogrdF_Layer->setRow(1);
}

void THMACTIV::cmdAccept_Click() {
    ApplyActiveLayers(layers);
    accepted = true;
    ctx_.forms().unload(*this);
}

void THMACTIV::cmdCancel_Click() {
    accepted = false;
    ctx_.forms().unload(*this);
}

}  // namespace oxl::thermal
