// Drawing of the router's wires, junction dots, pin squares, unconnected pairs and page outline into the
// editor's kernel drawing context, coordinate conversion, rubber bands and the library's cursors.
#include <QBitmap>
#include <QPainter>
#include <QPixmap>

#include "oxlkrn/draw.h"
#include "router/ops.h"
#include "router/oxlschrt_draw.h"

namespace oxl::router {

namespace {

constexpr int32_t kHighlight = 15, kMarked = 6;
// Pen widths are design units: a bus is drawn 10 mils wide, a wire one pixel.
constexpr int32_t kBusWidth = 25400;

// Looks up a colour by category. The drawing code uses 7 for buses, 10 for wires, 11 for dots, 13
// for pin squares, 14 for the outline and 15 for unconnected pairs.
int32_t Cat(int32_t i) {
    return R().catColors[i];
}

// The settings stay in the drawing context until the next call, so helpers such as Segments and
// Dots draw with whatever pen their caller chose just before.
void Pen(int32_t colour, int32_t width, int32_t style) {
    int32_t dc = R().dc;
    G_SetColor(dc, colour);
    G_SetWidth(dc, width);
    G_SetStyle(dc, style);
}

bool IsBus(int32_t net) {
    return net > 0 && net < int32_t(R().nets.size()) && (R().nets[net].flags & NetBus);
}

void WirePen(int32_t net, int32_t mode) {
    bool bus = IsBus(net);
    int32_t w = bus ? kBusWidth : 1;
    if (mode == 0)
        Pen(bus ? Cat(7) : Cat(10), w, 0);
    else if (mode == 1)
        Pen(kHighlight, w, 0);
    else if (mode == 2)
        Pen(kMarked, w, 0);
}

// segment matters only in mode 2, where the dots of a single segment are highlighted while those
// of a whole wire get the marked colour.
void DotPen(int32_t mode, bool segment) {
    if (mode == 0)
        Pen(Cat(11), 0, 16);
    else if (mode == 1)
        Pen(kHighlight, 0, 16);
    else if (mode == 2)
        Pen(segment ? kHighlight : kMarked, 0, 16);
}

// The corner lies 25400 units before the point and the side is 50800, so the dot is centred on it
// and 20 mils wide.
void Dot(int32_t x, int32_t y) {
    G_Rectangle(R().dc, x - 25400, y - 25400, 50800, 50800, 0);
}

void PinSquare(int32_t x, int32_t y) {
    int32_t dc = R().dc;
    G_MoveTo(dc, x - 50800, y - 50800);
    G_LineTo(dc, x - 50800, y + 50800);
    G_LineTo(dc, x + 50800, y + 50800);
    G_LineTo(dc, x + 50800, y - 50800);
    G_LineTo(dc, x - 50800, y - 50800);
}

// Stops at the last point, which has no next, so an empty chain or a single point draws nothing.
void Segments(int32_t k) {
    Router& r = R();
    for (int32_t b = r.branches[k].first; b && r.bpoints[b].next; b = r.bpoints[b].next) {
        const ScrBPoint& p = r.bpoints[b];
        const ScrBPoint& q = r.bpoints[p.next];
        G_Line(r.dc, p.x, p.y, q.x, q.y);
    }
}

// Points on pins get no dot, even when they are junctions.
void Dots(int32_t k) {
    Router& r = R();
    for (int32_t b = r.branches[k].first; b; b = r.bpoints[b].next)
        if ((r.bpoints[b].flags & BPSplit) && !(r.bpoints[b].flags & BPPin))
            Dot(r.bpoints[b].x, r.bpoints[b].y);
}

bool NodeOnPage(int32_t n) {
    return R().comps[R().nodes[n].comp].page == R().curPage;
}

void ConnectionPen(int32_t mode) {
    if (mode == 0)
        Pen(Cat(15), 0, 2);
    else if (mode == 1)
        Pen(kHighlight, 0, 2);
    else if (mode == 2)
        Pen(kMarked, 0, 2);
}

// The drawing functions that test this return quietly when there is no context or no loaded
// design, so wires can be deleted without checking for a display first.
bool Drawable() {
    return R().dc != 0 && R().loaded;
}

}  // namespace

// Freed and out-of-range numbers are ignored. The dots come after the segments so that they lie on
// top of the lines.
void DrawBranch(int32_t k, int32_t mode) {
    if (!Drawable() || k <= 0 || k >= int32_t(R().branches.size()) || !R().branches[k].used) return;
    WirePen(R().branches[k].net, mode);
    Segments(k);
    DotPen(mode, false);
    Dots(k);
}

void DrawSegment(int32_t b, int32_t mode) {
    Router& r = R();
    if (!Drawable() || b <= 0 || b >= int32_t(r.bpoints.size()) || !r.bpoints[b].used || !r.bpoints[b].next)
        return;
    const ScrBPoint& p = r.bpoints[b];
    const ScrBPoint& q = r.bpoints[p.next];
    WirePen(r.branches[p.owner].net, mode);
    G_Line(r.dc, p.x, p.y, q.x, q.y);
    DotPen(mode, true);
    if (p.flags & BPSplit) Dot(p.x, p.y);
    if (q.flags & BPSplit) Dot(q.x, q.y);
}

void DrawNet(int32_t net, int32_t mode) {
    Router& r = R();
    if (!Drawable() || net <= 0 || net >= int32_t(r.nets.size())) return;
    for (int32_t k = r.nets[net].firstBranch; k; k = r.branches[k].next)
        if (r.branches[k].page == r.curPage) DrawBranch(k, mode);
}

void DrawNetConnections(int32_t net, int32_t mode) {
    Router& r = R();
    if (!Drawable() || net <= 0 || net >= int32_t(r.nets.size())) return;
    ConnectionPen(mode);
    const ScrNet& n = r.nets[net];
    for (int32_t i = 0; i < n.nNodes; ++i) {
        const ScrNode& a = r.nodes[n.firstNode + i];
        if (!a.partner || !NodeOnPage(n.firstNode + i)) continue;
        const ScrNode& b = r.nodes[a.partner];
        // Equal groups mean wires already join the two nodes, so only pairs still open get a line.
        if (a.group != b.group) G_Line(r.dc, a.x, a.y, b.x, b.y);
    }
}

void DrawPairConnection(int32_t node, int32_t mode) {
    Router& r = R();
    if (!Drawable() || node <= 0 || node >= int32_t(r.nodes.size())) return;
    const ScrNode& a = r.nodes[node];
    if (!a.partner || !NodeOnPage(node)) return;
    const ScrNode& b = r.nodes[a.partner];
    ConnectionPen(mode);
    // Mode 0 draws the pair only while it is open; the other modes draw it even when wires already
    // join it.
    if (mode != 0 || a.group != b.group) G_Line(r.dc, a.x, a.y, b.x, b.y);
}

static QCursor MakeCursor(int32_t n) {
    QBitmap shape(32, 32);
    shape.fill(Qt::color0);
    QPainter p(&shape);
    p.setPen(QPen(Qt::color1, 1));
    switch (n) {
        case 1:  // a diagonal cross
            p.drawLine(5, 5, 25, 25);
            p.drawLine(25, 5, 5, 25);
            break;
        case 2:  // a cross-hair inside a circle
            p.drawEllipse(QPoint(15, 15), 9, 9);
            p.drawLine(15, 2, 15, 28);
            p.drawLine(2, 15, 28, 15);
            break;
        case 3:  // a thin cross-hair with an open centre
            // The lines stop at 11 and start again at 19, which leaves the hot spot at 15
            // uncovered.
            p.drawLine(15, 0, 15, 11);
            p.drawLine(15, 19, 15, 31);
            p.drawLine(0, 15, 11, 15);
            p.drawLine(19, 15, 31, 15);
            break;
        default:  // Y/N
            p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("Y/N"));
            break;
    }
    // The painter must let go of the bitmap before the cursor is made from it.
    p.end();
    // Using the bitmap as its own mask makes the drawn pixels black and leaves the others
    // transparent. The hot spot 15, 15 is where the lines of the cross shapes meet.
    return QCursor(shape, shape, 15, 15);
}

}  // namespace oxl::router

using namespace oxl::router;

extern "C" {

// Only the handle is kept, and later drawing goes to it; the other two arguments are ignored.
int32_t PG_OpenDC(int32_t dc, int32_t, int32_t) {
    ClearError();
    R().dc = dc;
    return dc;
}

int32_t PG_CloseDC(int32_t show) {
    ClearError();
    return G_CloseDC(R().dc, show);
}

// Converts in place: the point goes through a kernel point and the result is written back to the
// caller's structure. A null pointer returns 0.
int32_t PG_RealPosition(SCR_Point* p) {
    ClearError();
    if (!p) return 0;
    KPoint k{p->x, p->y};
    int32_t res = G_DPtoLP(R().dc, k);
    p->x = k.x, p->y = k.y;
    return res;
}

int32_t PG_DevicePosition(SCR_Point* p) {
    ClearError();
    if (!p) return 0;
    KPoint k{p->x, p->y};
    int32_t res = G_LPtoDP(R().dc, k);
    p->x = k.x, p->y = k.y;
    return res;
}

int32_t PG_LineMF(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    ClearError();
    Pen(15, 1, 0);
    return G_Line(R().dc, x1, y1, x2, y2);
}

// a and b may be any two opposite corners, since the path visits all four and returns to a. The
// result is that of the last line.
int32_t PG_DrawRectMF(const SCR_Point* a, const SCR_Point* b) {
    ClearError();
    if (!a || !b) return 0;
    int32_t dc = R().dc;
    Pen(15, 1, 0);
    G_MoveTo(dc, a->x, a->y);
    G_LineTo(dc, a->x, b->y);
    G_LineTo(dc, b->x, b->y);
    G_LineTo(dc, b->x, a->y);
    return G_LineTo(dc, a->x, a->y);
}

// Numbers 1 to 4 become handles just above kRouterCursorBase, which PG_QtCursor turns back: 3
// gives base + 3 and then shape 3.
int32_t PG_LoadCursor(int32_t n) {
    ClearError();
    if (n >= 1 && n <= 4) return kRouterCursorBase + n;
    return G_SelectCur(1);  // the cross-hair
}

int32_t SCR_DrawOneBranch(int32_t branch, int32_t mode) {
    ClearError();
    DrawBranch(branch, mode);
    return 1;
}

int32_t SCR_DrawOneSegment(int32_t bpoint, int32_t mode) {
    ClearError();
    DrawSegment(bpoint, mode);
    return 1;
}

int32_t SCR_DrawOneNet(int32_t net, int32_t mode) {
    ClearError();
    DrawNet(net, mode);
    return 1;
}

int32_t SCR_DrawBranchesMarkedToDelete(int32_t mode) {
    ClearError();
    // Wires freed since they were listed are skipped inside DrawBranch.
    for (int32_t k : R().blockList.branches) DrawBranch(k, mode);
    return 1;
}

int32_t SCR_RedrawPage() {
    ClearError();
    Router& r = R();
    if (!Drawable() || r.comps.size() <= 1) return 1;
    // Net numbers up to busCount are passed over for pin squares and unconnected pairs, but the
    // wire loop below starts at 1 and so includes them.
    size_t firstNet = size_t(r.busCount) + 1;
    for (size_t n = firstNet; n < r.nets.size(); ++n) {
        Pen(Cat(13), 1, 0);
        // Bit 4 of viewStatus shows pin squares, 16 unconnected pairs and 8 the outline. Wires and
        // dots are drawn whatever the bits say.
        if (!(r.viewStatus & 4)) continue;
        for (int32_t i = 0; i < r.nets[n].nNodes; ++i)
            if (NodeOnPage(r.nets[n].firstNode + i))
                PinSquare(r.nodes[r.nets[n].firstNode + i].x, r.nodes[r.nets[n].firstNode + i].y);
    }
    for (size_t n = 1; n < r.nets.size(); ++n) {
        if (!r.nets[n].firstBranch) continue;
        WirePen(int32_t(n), 0);
        for (int32_t k = r.nets[n].firstBranch; k; k = r.branches[k].next)
            if (r.branches[k].page == r.curPage) Segments(k);
        // A second pass over the net puts its dots above all its wires and needs only one change
        // of pen.
        DotPen(0, false);
        for (int32_t k = r.nets[n].firstBranch; k; k = r.branches[k].next)
            if (r.branches[k].page == r.curPage) Dots(k);
    }
    if (r.viewStatus & 16) {
        Pen(Cat(15), 0, 2);
        for (size_t n = firstNet; n < r.nets.size(); ++n)
            for (int32_t i = 0; i < r.nets[n].nNodes; ++i) {
                const ScrNode& a = r.nodes[r.nets[n].firstNode + i];
                if (!a.partner || !NodeOnPage(r.nets[n].firstNode + i)) continue;
                const ScrNode& b = r.nodes[a.partner];
                if (a.group != b.group) G_Line(r.dc, a.x, a.y, b.x, b.y);
            }
    }
    if (r.viewStatus & 8) {
        int32_t pg = FindPage(r.curPage);
        // The outline is a branch number, so Segments can draw it; 0 means the page has none.
        if (pg && r.pages[pg].outline) {
            Pen(Cat(14), 1, 0);
            Segments(r.pages[pg].outline);
        }
    }
    return 1;
}

}  // extern "C"

QCursor PG_QtCursor(int32_t handle) {
    // Handles outside the router's four belong to the kernel and are passed on to it.
    if (handle > kRouterCursorBase && handle <= kRouterCursorBase + 4)
        return MakeCursor(handle - kRouterCursorBase);
    return G_Cursor(handle);
}
