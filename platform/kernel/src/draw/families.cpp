// The draw calls of the object families: symbols and items, schematic and layout components, nodes and
// ratsnest, branches and junctions, traces, vias and layout texts.
#include <QFont>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/kernel/src/draw/draw_state.h"
#include "platform/kernel/src/state.h"

namespace oxlkrn::draw {

namespace {

// Colour codes of the drawing categories the kernel draws in (32 + category number).
enum : int32_t {
    // Schematic item colours take their code straight from the record: drawItemObj uses style1 as
    // a code when it is 32 or more, so these numbers belong to stored data as well as to this
    // code.
    CodeCompOutline = 32,
    CodeCompEntry = 37,
    CodeBus = 39,
    CodeWire = 42,
    CodeJunction = 43,
    CodeNodeMarker = 45,
    CodeFormatOutline = 61,
    CodeLayoutCategory8 = 72,
    CodeBoardEntry = 64,
    CodeViaHole = 65,
    CodeBoardNodeMarker = 66,
    CodeBoardOutline = 93
};

// drawMarker halves this to get the square's half side, so an odd number would lose a pixel: 7
// would give the same square as 6.
constexpr int32_t kMarkerPixels = 6;  // node and entry markers: hollow squares this many pixels wide
constexpr int32_t kDotPixels = 5;     // junction dots at least this wide

// A placement, optionally inside another (a pad inside its component).
struct Xform {
    // The inner placement counts only when hasInner is set, which the two-placement constructor
    // does. drawSymbolBody uses that form to put a padstack at an entry of a placed symbol.
    Xform() = default;
    explicit Xform(Placement o) : outer(o) {}
    Xform(Placement o, Placement i) : outer(o), inner(i), hasInner(true) {}
    Placement outer;
    Placement inner;
    bool hasInner = false;
    // Order matters: the inner placement first brings the point into the component's coordinates,
    // then the outer one moves, turns and mirrors the result. The other way round, a pad's offset
    // would not turn with its component.
    KPoint apply(KPoint p) const {
        if (hasInner) p = place(inner, p);
        return place(outer, p);
    }
    // Both angles add up in 1/1000 degree, while the mirroring comes from the outer placement
    // alone. Inner placements must therefore be unmirrored, as the one made in drawSymbolBody is,
    // with 0 as its last value.
    int32_t angle() const { return (hasInner ? inner.angle : 0) + outer.angle; }
    bool mirror() const { return outer.mirror != 0; }
};

// A single-number selector: 1 and -1 every element, otherwise any of its bits.
bool anyBits(int32_t status, int32_t selector) {
    // Selector 1 means every element and does not test status bit 1. Selector 0 picks nothing.
    // Selector 6 picks an element with status 2, 4 or 6, but not one with status 8.
    return selector == 1 || selector == -1 || (status & selector) != 0;
}

// In single-colour mode the context's pen replaces the category colour, so callers may ask for a
// colour by code without testing the mode themselves.
QRgb codeColour(const Context& c, int32_t code) {
    return (c.mode & DmSingleColour) ? c.pen : colourOfCode(code);
}

// Only the colour is replaced in single-colour mode. Whether the layer is enabled is a separate
// test that each caller makes before it draws, so a hidden layer stays hidden in that mode too.
QRgb layerLook(const Context& c, int32_t layer) {
    return (c.mode & DmSingleColour) ? c.pen : colourOfLayer(layer);
}

// Scaled views draw widths as thin lines.
int32_t shownWidth(const Context& c, int32_t width) {
    return (c.mode & DmScaled) ? 0 : width;
}

// Reads entry `index` of a table of 4-byte little-endian numbers: index 1 is bytes 4 to 7, and the
// bytes 16, 39, 0, 0 give 10000. The shifts work on unsigned values, so a top byte of 128 or more
// gives a negative result without a signed shift. A table that is not there gives 0; the index is
// not compared with the table's length, and the callers here pass 0.
int32_t tableLong(int32_t table, int32_t index) {
    const uint8_t* t = E_SysTable(table);
    if (!t) return 0;
    return static_cast<int32_t>(
        static_cast<uint32_t>(t[4 * index]) | (static_cast<uint32_t>(t[4 * index + 1]) << 8) |
        (static_cast<uint32_t>(t[4 * index + 2]) << 16) | (static_cast<uint32_t>(t[4 * index + 3]) << 24));
}

// A hollow square of `pixels` around a design point (markers), in device pixels.
void drawMarker(Context& c, QRgb colour, KPoint at, int32_t pixels) {
    // Only the centre goes through the mapping. The size stays in pixels, so markers look the same
    // at every zoom.
    const QPoint m = toPixel(c, at.x, at.y);
    const int h = pixels / 2;
    // With 6 pixels h is 3 and the square runs from x - 3 to x + 2, because QRect's bottomRight is
    // the last pixel inside the rectangle.
    const QRect r(m.x() - h, m.y() - h, 2 * h, 2 * h);
    Look l{colour};
    l.width = 0;
    paintFigure(c, l, exclusiveMode(c), r, [&](QPainter& p) {
        const QPoint corners[2] = {r.topLeft(), r.bottomRight()};
        strokeShape(c, p, StrokeKind::Rect, corners, 2);
    });
}

// A line of width 0 whose two ends are the same point marks a single position whatever the zoom.
void drawPixelPoint(Context& c, QRgb colour, KPoint at) {
    Look l{colour};
    l.width = 0;
    drawLine(c, l, at, at);
}

// One item: schematic items in the colour of their category, layout items in the colour of their layer
// and only while the layer is enabled.
void drawItemObj(Context& c, const Item& it, const Xform& xf, bool layout) {
    // Every coordinate goes through xf before it reaches a draw function, so the draw functions
    // see page or board coordinates only. The meaning of k1 to k4 depends on the kind: offsets
    // from the item's own point, a radius, angles or text sizes. An unknown kind draws nothing.
    const ItemRec& r = it.r;
    Look look{};
    if (layout) {
        const int32_t layer = r.style1 & 31;
        if (!layerEnabled(layer)) return;
        look.colour = layerLook(c, layer);
    } else {
        // Status bit 512 wins over the item's own style. Otherwise a style1 of 32 or more is the
        // colour code itself, and a smaller one falls back to the component outline: 42 gives the
        // wire colour, 5 gives code 32.
        const int32_t code = (it.status & 512)
                                 ? int32_t{CodeLayoutCategory8}
                                 : (r.style1 >= 32 ? int32_t{r.style1} : int32_t{CodeCompOutline});
        look.colour = codeColour(c, code);
    }
    look.width = shownWidth(c, r.width);
    look.dashed = (r.style2 & 2) != 0;
    // Scaled views leave circles hollow even when the style asks for a filled one, in line with
    // the thin lines shownWidth gives them.
    const bool fillable = (r.style2 & 16) != 0 && !(c.mode & DmScaled);
    const KPoint at{r.x, r.y};
    // The offset is added in the item's own coordinates, before the placement, so it turns and
    // mirrors with the item. The sum is made in 64 bits and clamped, since a 32-bit sum could
    // overflow: 2000000000 + 1000000000 becomes 2147483647.
    auto offset = [&](int32_t dx, int32_t dy) {
        return xf.apply({static_cast<int32_t>(std::clamp<int64_t>(int64_t{r.x} + dx, INT32_MIN, INT32_MAX)),
                         static_cast<int32_t>(std::clamp<int64_t>(int64_t{r.y} + dy, INT32_MIN, INT32_MAX))});
    };
    switch (r.kind) {
        case 1:
            drawLine(c, look, xf.apply(at), offset(r.k1, r.k2));
            break;
        case 2: {
            look.filled = false;
            const KPoint points[] = {xf.apply(at), offset(r.k1, r.k2), offset(r.k3, r.k4)};
            drawPolyline(c, look, points, false);
            break;
        }
        case 3: {
            look.filled = false;
            // All four corners are placed one by one instead of just two opposite ones, so the
            // rectangle keeps its shape at any angle. The closed flag draws the side from the last
            // corner back to the first.
            const KPoint points[] = {xf.apply(at), offset(r.k1, 0), offset(r.k1, r.k2), offset(0, r.k2)};
            drawPolyline(c, look, points, true);
            break;
        }
        case 4:
            look.filled = fillable;
            drawCircle(c, look, xf.apply(at), r.k1);
            break;
        case 5: {
            // The placement's rotation is added first and the mirroring follows, the same order as
            // for the text angles below.
            int32_t start = r.k2 + xf.angle(), end = r.k3 + xf.angle();
            if (xf.mirror()) {
                // Mirroring left to right turns an angle a into 180000 - a and reverses the sense
                // of rotation, so start and end must change places. An arc from 0 to 90000 becomes
                // one from 90000 to 180000; without the swap its complement would be drawn.
                const int32_t s = 180000 - end, e = 180000 - start;
                start = s;
                end = e;
            }
            drawArc(c, look, xf.apply(at), r.k1, start, end);
            break;
        }
        case 6: {
            // Mirroring turns the text the other way round: M(R(a)) = R(-a)(M).
            const int32_t angle = xf.mirror() ? -(r.angle + xf.angle()) : r.angle + xf.angle();
            look.filled = false;
            // Letters are drawn with solid strokes even if the item's style has the dash bit.
            look.dashed = false;
            drawText(c, look, xf.apply(at), it.text, r.k1, r.k2, angle, xf.mirror());
            break;
        }
        case 7: {
            // The stored bytes are a complete picture in a format Qt recognises, decoded anew at
            // each draw. Data that Qt cannot decode gives a null image and the item is left out.
            const QImage picture = QImage::fromData(it.data.data(), static_cast<int>(it.data.size()));
            if (picture.isNull()) break;
            // For a picture, width and gap hold the offset to the opposite corner, not a pen width
            // and a gap.
            const KPoint a = xf.apply(at), b = offset(r.width, r.gap);
            // Mirroring, rotation or the direction of the pixel rows can put the second corner
            // left of or above the first. Without normalized() such a rectangle would count as
            // empty and the picture would be lost.
            const QRect target = QRect(toPixel(c, a.x, a.y), toPixel(c, b.x, b.y)).normalized();
            if (target.isEmpty()) break;
            look.filled = true;
            paintFigure(c, look, exclusiveMode(c), target,
                        [&](QPainter& p) { p.drawImage(target, picture); });
            break;
        }
        case 8: {
            // The size is kept in sixths, as for the vector font, so the height is 6 * k2 design
            // units. Text that would be less than one pixel high is not drawn.
            const int px = static_cast<int>(std::lround(pixelsOf(c, 6.0 * r.k2)));
            if (px < 1) break;
            const QPoint origin = toPixel(c, xf.apply(at).x, xf.apply(at).y);
            const int32_t angle = xf.mirror() ? -(r.angle + xf.angle()) : r.angle + xf.angle();
            const QString text = oxl::compat::fromAnsi(QByteArrayView(it.text.data(), it.text.size()));
            QFont font(oxl::compat::fromAnsi(QByteArrayView(it.font.data(), it.font.size())));
            font.setPixelSize(std::min(px, 4096));
            font.setStyleStrategy(QFont::NoAntialias);
            // A deliberately generous estimate: each character is taken to be as wide as the font
            // is high, and the square reaches that far in every direction because the text may be
            // turned to any angle. With 20 pixels and 5 characters the extent is 100 and the
            // square starts 120 pixels before the origin, with sides of 240.
            const int extent = px * std::max<int>(1, static_cast<int>(text.size()));
            const QRect bounds(origin.x() - extent - px, origin.y() - extent - px, 2 * (extent + px),
                               2 * (extent + px));
            look.filled = false;
            paintFigure(c, look, exclusiveMode(c), bounds, [&](QPainter& p) {
                // The painter may serve the rest of the call: its placing and font go with the text.
                p.save();
                // Translation comes first so that the rotation and the mirroring below turn about
                // the text's reference point and the text can then be drawn at 0, 0.
                p.translate(origin);
                // QPainter turns clockwise for positive degrees, while the angles here count the
                // other way in 1/1000 degree, hence the sign and the division.
                p.rotate(-angle / 1000.0);
                // The view may be mirrored as well. Two mirrorings cancel out, so the letters are
                // flipped only when exactly one of the item and the view is mirrored.
                if (xf.mirror() != c.map.mirror) p.scale(-1, 1);
                p.setFont(font);
                p.drawText(QPoint(0, 0), text);
                p.restore();
            });
            break;
        }
        default:
            break;
    }
}

// The shapes of a padstack (items on layers), or their frame in pad-frame views.
void drawPadStack(Context& c, const PadStack& ps, const Xform& xf) {
    // Pad-frame views bypass drawItemObj, so the layer test it would make is repeated here. An
    // item for which itemFrame yields no frame is skipped.
    if (c.mode & DmPadFrames) {
        for (const auto& e : ps.items->elems) {
            const auto& it = static_cast<const Item&>(*e);
            KRect f;
            if (!layerEnabled(it.r.style1 & 31) || !itemFrame(it, f)) continue;
            Look look{layerLook(c, it.r.style1 & 31)};
            look.width = 0;
            // The frame is worked out in the padstack's own coordinates and its corners are placed
            // afterwards, so a pad turned by 45 degrees shows a frame turned by 45 degrees.
            const KPoint corners[] = {xf.apply({f.x1, f.y1}), xf.apply({f.x2, f.y1}), xf.apply({f.x2, f.y2}),
                                      xf.apply({f.x1, f.y2})};
            drawPolyline(c, look, corners, true);
        }
        return;
    }
    for (const auto& e : ps.items->elems) drawItemObj(c, static_cast<const Item&>(*e), xf, true);
}

// Items and entries of a symbol in a placement. entryFlags as S_DrawSymbol's flags; 0 draws no entries.
void drawSymbolBody(Context& c, Symbol& s, const Placement& pl, int32_t entryFlags) {
    // Status bit 2 marks a layout symbol: its items are coloured by layer, and its entries appear
    // as padstacks instead of points.
    const bool layout = (s.status & 2) != 0;
    const Xform xf(pl);
    for (const auto& e : s.items->elems) drawItemObj(c, static_cast<const Item&>(*e), xf, layout);
    if (entryFlags == 0 || (c.mode & DmNoEntries)) return;
    for (const auto& o : s.entries->elems) {
        const auto& e = static_cast<const Entry&>(*o);
        // Flag 1 shows all entries in their plain look: the padstack alone in a layout symbol, a
        // single point in a schematic one. Flag -1 adds or uses markers for all entries, and any
        // other number is a mask on the entry's status.
        const bool plain = entryFlags == 1;
        if (!plain && entryFlags != -1 && !(e.status & entryFlags)) continue;
        const KPoint at = place(pl, {e.x, e.y});
        if (layout) {
            // A symbol without a padstack map, or an entry whose padstack is not in it, can still
            // get its marker below.
            if (s.padStacks) {
                if (auto* ps = static_cast<PadStack*>(mapFind(*s.padStacks, e.padStack))) {
                    // The entry's unplaced position goes into the inner placement, because the
                    // outer one is applied on top. Passing `at` here would place the pad twice.
                    drawPadStack(c, *ps, Xform(pl, Placement{e.x, e.y, e.rotation, 0}));
                }
            }
            if (!plain) drawMarker(c, codeColour(c, pl.mirror ? 67 : CodeBoardEntry), at, kMarkerPixels);
        } else if (plain) {
            drawPixelPoint(c, codeColour(c, CodeCompEntry), at);
        } else {
            drawMarker(c, codeColour(c, CodeCompEntry), at, kMarkerPixels);
        }
    }
}

// Page 0 means that no page is current. It then matches nothing, not even an object whose own page
// number is 0.
bool onCurrentPage(Circuit& cir, int32_t pageId) {
    return cir.curPage != 0 && pageId == cir.curPage;
}

void drawSchComp(Context& c, SchComp& sc) {
    const Placement pl = schPlacement(sc);
    // A component whose symbol cannot be found still shows its texts. The 1 draws entries as plain
    // points, without markers.
    if (Symbol* s = symbol(sc.symbolId)) drawSymbolBody(c, *s, pl, 1);
    if (const Array* texts = sc.texts.peek())
        for (const auto& e : texts->elems) drawItemObj(c, static_cast<const Item&>(*e), Xform(pl), false);
}

// Texts are placed with the component, like the package's items. Passing 1 draws the pads but no
// entry markers.
void drawLayComp(Context& c, LayComp& lc) {
    const Placement pl = layPlacement(lc);
    if (Symbol* s = symbol(lc.packageId)) drawSymbolBody(c, *s, pl, 1);
    for (const auto& e : lc.texts.get(lc)->elems)
        drawItemObj(c, static_cast<const Item&>(*e), Xform(pl), true);
}

// ---- branches ----

bool branchRecordPoint(Circuit& cir, const BranchRec& r, KPoint& p) {
    // The junction bit is tested before the node bit, so a record with both takes the junction's
    // position. A record with neither, or one whose object is gone, has no point, and
    // drawBranchSegments breaks the wire there.
    if (r.kind & 4) {
        auto* j = static_cast<Junction*>(mapFind(*cir.junctions, r.ref));
        if (!j) return false;
        p = {j->x, j->y};
        return true;
    }
    if (r.kind & 2) {
        auto it = cir.allNodes.find(r.ref);
        // A node without a schematic component, for example one known only in the layout, has no
        // place on a page.
        if (it == cir.allNodes.end() || !it->second->schComp) return false;
        return schEntryPos(cir, it->second->schComp, it->second->schEntry, p);
    }
    return false;
}

// Status bit 4 outranks bit 2, so a branch with status 6 gets the thin outline look. Bus and wire
// widths come from the first entries of tables 13 and 14, and shrink to thin lines in scaled
// views.
Look branchLook(const Context& c, const Branch& b) {
    Look l{};
    if (b.status & 4) {
        l.colour = codeColour(c, CodeFormatOutline);
        l.width = 0;
    } else if (b.status & 2) {
        l.colour = codeColour(c, CodeBus);
        l.width = shownWidth(c, tableLong(13, 0));
    } else {
        l.colour = codeColour(c, CodeWire);
        l.width = shownWidth(c, tableLong(14, 0));
    }
    return l;
}

// Segments between records first and last (1-based, inclusive); with a record filter only the segments
// that touch a selected record.
void drawBranchSegments(Context& c, Circuit& cir, const Branch& b, int32_t first, int32_t last,
                        const std::function<bool(const BranchRec&)>& recordSelected = nullptr) {
    const int32_t count = static_cast<int32_t>(b.recs.size());
    first = std::max(first, 1);
    // Any negative last means up to the end, and one beyond the end is cut back. A branch with
    // fewer than two records has no segments, so the loop below does not run.
    last = (last < 0 || last > count) ? count : last;
    const Look look = branchLook(c, b);
    std::vector<KPoint> run;
    auto flush = [&] {
        if (run.size() >= 2) drawPolyline(c, look, run, false);
        run.clear();
    };
    // Step i draws the segment between records i and i + 1. First 2 and last 4 therefore give two
    // segments: 2 to 3 and 3 to 4.
    for (int32_t i = first; i < last; ++i) {
        const BranchRec& ra = b.recs[i - 1];
        const BranchRec& rb = b.recs[i];
        KPoint pa, pb;
        const bool drawn = branchRecordPoint(cir, ra, pa) && branchRecordPoint(cir, rb, pb) &&
                           (!recordSelected || recordSelected(ra) || recordSelected(rb));
        // A gap ends the current run. If the fourth of six records has no point, the result is two
        // polylines, 1-2-3 and 5-6, and no line bridges the hole.
        if (!drawn) {
            flush();
            continue;
        }
        // A run is one polyline, so an exclusive wire changes each of its pixels once.
        if (run.empty()) run.push_back(pa);
        run.push_back(pb);
    }
    flush();
}

// Number of segments that meet at each junction of the page.
std::unordered_map<int32_t, int32_t> junctionSegments(Circuit& cir, int32_t pageId) {
    std::unordered_map<int32_t, int32_t> count;
    for (auto&& [id, o] : cir.branches->objs) {
        const auto& b = static_cast<const Branch&>(*o);
        if (b.pageId != pageId) continue;
        const int32_t n = static_cast<int32_t>(b.recs.size());
        for (int32_t i = 0; i < n; ++i) {
            if (!(b.recs[i].kind & 4)) continue;
            // A segment lies on each side of a record that has a neighbour there: one at an end of
            // a branch, two in its middle. A wire passing through a junction where another one
            // ends gives 2 + 1 = 3. A branch of a single record adds 0.
            count[b.recs[i].ref] += (i > 0 ? 1 : 0) + (i + 1 < n ? 1 : 0);
        }
    }
    return count;
}

void drawJunction(Context& c, const Junction& j, int32_t segments) {
    // Where only two segments meet, the wire merely bends or continues, so no dot is shown. Status
    // bit 8 forces the dot whatever the count.
    if (segments < 3 && !(j.status & 8)) return;
    const bool bus = (j.status & 4) != 0;
    Look look{codeColour(c, bus ? CodeBus : CodeJunction)};
    const int32_t wire = tableLong(bus ? 13 : 14, 0);
    // The dot is three wire widths across, but a small zoom must not make it vanish: if three
    // widths come to 2 pixels, it still gets 5.
    const int px = std::max<int>(kDotPixels, static_cast<int>(std::lround(pixelsOf(c, 3.0 * wire))));
    drawDot(c, look, {j.x, j.y}, px);
}

// ---- nodes ----

bool nodePosition(Circuit& cir, const Node& n, int32_t view, KPoint& p) {
    // View 1 asks for the layout position, which has no pages. Any other view asks for the
    // schematic one and accepts only components on the current page.
    if (view == 1) return n.layComp && layEntryPos(cir, n.layComp, n.layEntry, p);
    if (!n.schComp) return false;
    auto* sc = static_cast<SchComp*>(mapFind(*cir.schComps, n.schComp));
    if (!sc || !onCurrentPage(cir, sc->pageId)) return false;
    return schEntryPos(cir, n.schComp, n.schEntry, p);
}

void drawNetNodes(Context& c, Circuit& cir, Net& net, int32_t selector) {
    // The view is kernel-wide state, not an argument, and it chooses both the marker's colour and
    // where the nodes are looked up.
    const int32_t view = K().nodeView;
    const QRgb colour = codeColour(c, view == 1 ? CodeBoardNodeMarker : CodeNodeMarker);
    for (auto&& [id, o] : net.nodes->objs) {
        const auto& n = static_cast<const Node&>(*o);
        KPoint p;
        if (anyBits(n.status, selector) && nodePosition(cir, n, view, p))
            drawMarker(c, colour, p, kMarkerPixels);
    }
}

// Disjoint sets over the indexes 0 to n - 1. Each index starts as its own parent, and two indexes
// belong together when find returns the same root for both.
struct UnionFind {
    std::vector<int32_t> parent;
    explicit UnionFind(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    // Each step also points the visited entry at its grandparent, so long chains get shorter with
    // use. find therefore changes the table even though the sets stay the same.
    int32_t find(int32_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    }
    // Roots are linked, not the elements themselves, so whole sets merge. Joining two members of
    // one set sets a root to itself and changes nothing.
    void join(int32_t a, int32_t b) { parent[find(a)] = find(b); }
};

// ---- traces ----

bool traceRecordPoint(Circuit& cir, const TraceRec& r, KPoint& p) {
    // This test has to come first: the ref of an arc record is a coordinate, and looking it up as
    // an id could hit an unrelated object.
    if (r.flags & 16) return false;
    if (r.flags & 4) {
        auto* b = static_cast<BendPoint*>(mapFind(*cir.bendPoints, r.ref));
        if (!b) return false;
        p = {b->x, b->y};
        return true;
    }
    if (r.flags & 8) {
        auto* v = static_cast<Via*>(mapFind(*cir.vias, r.ref));
        if (!v) return false;
        p = {v->x, v->y};
        return true;
    }
    if (r.flags & 2) {
        auto it = cir.allNodes.find(r.ref);
        if (it == cir.allNodes.end()) return false;
        return it->second->layComp && layEntryPos(cir, it->second->layComp, it->second->layEntry, p);
    }
    return false;
}

// A trace: each segment runs from the previous point to a record's point in that record's layer and
// width; an arc record bends the way between its neighbours around its centre.
void drawTrace(Context& c, Circuit& cir, const Trace& t) {
    // Status bit 2 marks a board outline. It is drawn thin in its own colour and ignores which
    // layers are enabled.
    const bool outline = (t.status & 2) != 0;
    const int32_t n = static_cast<int32_t>(t.recs.size());
    bool havePrev = false;
    KPoint prev;
    for (int32_t i = 0; i < n; ++i) {
        const TraceRec& r = t.recs[i];
        if (r.flags & 16) {
            // centre in ref and layer, radius in width (the arc record's own fields)
            if (!havePrev || i + 1 >= n) continue;
            KPoint next;
            // The arc needs a known point on both sides. Without the next one it is dropped, and
            // the loop then meets that same record and starts afresh after it.
            if (!traceRecordPoint(cir, t.recs[i + 1], next)) continue;
            const TraceRec& to = t.recs[i + 1];
            const int32_t layer = to.layer & 31;
            // The index is not advanced here, so the next record is handled as an ordinary one.
            // Its layer is the same disabled one, so no straight line replaces the arc, but prev
            // still moves on.
            if (!outline && !layerEnabled(layer)) continue;
            Look look{outline ? codeColour(c, CodeBoardOutline) : layerLook(c, layer)};
            look.width = outline ? 0 : shownWidth(c, to.width);
            const KPoint centre{r.ref, r.layer};
            auto angleOf = [&](KPoint p) {
                // Converting to double before subtracting keeps far-apart coordinates from
                // overflowing. The result is in 1/1000 degree, so a point straight above the
                // centre in design coordinates gives 90000.
                const double a = std::atan2(double(p.y) - centre.y, double(p.x) - centre.x) * 180000.0 / M_PI;
                return G_AngleAdj(static_cast<int32_t>(std::lround(a)));
            };
            int32_t start = angleOf(prev), end = angleOf(next);
            // drawArc takes its angles counterclockwise. A clockwise way from 90000 to 0 covers
            // the same points as a counterclockwise one from 0 to 90000.
            if (r.flags & 32) std::swap(start, end);  // clockwise
            drawArc(c, look, centre, r.width, start, end);
            // the arc reaches the next point itself
            prev = next;
            // Steps over the next record, whose straight segment would otherwise cut across the
            // arc as a chord.
            ++i;
            continue;
        }
        KPoint p;
        if (!traceRecordPoint(cir, r, p)) {
            // After a record without a point the next one only sets a new start, so no segment
            // runs across the gap.
            havePrev = false;
            continue;
        }
        if (havePrev) {
            const int32_t layer = r.layer & 31;
            // The layer and width are those of the segment's end, so the first record's own are
            // not used. prev moves on below even when the layer is disabled, so a later segment on
            // a visible layer starts in the right place.
            if (outline || layerEnabled(layer)) {
                Look look{outline ? codeColour(c, CodeBoardOutline) : layerLook(c, layer)};
                look.width = outline ? 0 : shownWidth(c, r.width);
                drawLine(c, look, prev, p);
            }
        }
        prev = p;
        havePrev = true;
    }
}

void drawVia(Context& c, const Via& v) {
    Database* d = db();
    if (!d) return;
    const Xform xf(Placement{v.x, v.y, 0, 0});
    // A via whose padstack is missing from the database still shows, as a marker in the hole
    // colour.
    if (auto* ps = static_cast<PadStack*>(mapFind(*d->padStacks, v.padStack))) {
        drawPadStack(c, *ps, xf);
        // hole1 is a diameter and is halved to a radius in whole units, so 25 gives 12. Scaled
        // views leave the hole out.
        if (ps->hole1 > 0 && !(c.mode & DmScaled)) {
            Look hole{codeColour(c, CodeViaHole)};
            hole.width = 0;
            drawCircle(c, hole, {v.x, v.y}, ps->hole1 / 2);
        }
    } else {
        drawMarker(c, codeColour(c, CodeViaHole), {v.x, v.y}, kMarkerPixels);
    }
}

// The array that holds an item decides how it is coloured: layout texts, layout component texts and the
// shapes of pad symbols and padstacks by layer, the others by category.
bool layoutItem(const Item& it) {
    // I_DrawItem gets an item without knowing where it belongs, so the answer has to come from the
    // item's array. Symbol items ask the owning symbol's status bit 2, the same test
    // drawSymbolBody makes, and an item in no array counts as schematic.
    const Array* a = it.array;
    if (!a) return false;
    switch (a->ak) {
        case AkLayoutTexts:
        case AkLayCompTexts:
        case AkPadStackItems:
            return true;
        case AkSymbolItems:
            return a->owner && (a->owner->status & 2);
        case AkBitmaps:
            return it.r.k2 == 1;
        default:
            return false;
    }
}

}  // namespace

}  // namespace oxlkrn::draw

using namespace oxlkrn;
using namespace oxlkrn::draw;

namespace {

// Reports the error itself, so callers just return 0 when they get nullptr.
Context* dcOrFail(int32_t dc) {
    Context* c = context(dc);
    if (!c) fail("no such drawing context");
    return c;
}

}  // namespace

// ---- symbols and items ----

int32_t S_DrawSymbol(int32_t dc, int32_t id, int32_t, int32_t flags) {
    Context* c = dcOrFail(dc);
    if (!c) return 0;
    BatchScope batch(*c);
    // Id 0 stands for no symbol and succeeds without drawing, while any other unknown id is an
    // error.
    if (id == 0) return 1;
    Symbol* s = symbol(id);
    if (!s) return fail("no such symbol");
    const Kernel& k = K();
    // The placement is read from the kernel's current component position, angle and mirroring, so
    // these must be set before the call.
    drawSymbolBody(*c, *s, Placement{k.compX, k.compY, k.compAngle, k.compMirror}, flags);
    return 1;
}

int32_t S_DrawItem(int32_t dc, int32_t id, int32_t index) {
    Context* c = dcOrFail(dc);
    if (!c) return 0;
    BatchScope batch(*c);
    Symbol* s = symbol(id);
    // A missing symbol and a bad index end in the same error. Once `it` is set, s is known to be
    // set too, which the use of s->status below relies on.
    auto* it = s ? itemAt(arrayAt(*s->items, index)) : nullptr;
    if (!it) return fail("no such item");
    const Kernel& k = K();
    drawItemObj(*c, *it, Xform(Placement{k.compX, k.compY, k.compAngle, k.compMirror}), (s->status & 2) != 0);
    return 1;
}

int32_t I_DrawItem(int32_t dc, int32_t item) {
    Context* c = dcOrFail(dc);
    if (!c) return 0;
    BatchScope batch(*c);
    auto* it = lookupAs<Item>(item, Kind::Item);
    if (!it) return fail("no such item");
    // The item is drawn at its own coordinates, without the kernel's current component placement
    // that S_DrawItem applies.
    drawItemObj(*c, *it, Xform(), layoutItem(*it));
    return 1;
}

// ---- schematic and layout components ----

int32_t C_DrawComponent(int32_t dc, int32_t id) {
    Context* c = dcOrFail(dc);
    if (!c) return 0;
    BatchScope batch(*c);
    // A component asked for by id is drawn whatever page it is on; only C_DrawAllComponents limits
    // itself to the current page.
    auto* sc = circuitObj<SchComp>(&Circuit::schComps, id);
    if (!sc) return fail("no such component");
    drawSchComp(*c, *sc);
    return 1;
}

int32_t C_DrawAllComponents(int32_t dc, int32_t selector) {
    Context* c = dcOrFail(dc);
    Circuit* cir = curCircuit();
    if (!c || !cir) return 0;
    BatchScope batch(*c);
    for (auto&& [id, o] : cir->schComps->objs) {
        auto& sc = static_cast<SchComp&>(*o);
        if (onCurrentPage(*cir, sc.pageId) && anyBits(sc.status, selector)) drawSchComp(*c, sc);
    }
    return 1;
}

int32_t C_DrawCompText(int32_t dc, int32_t id, int32_t index) {
    Context* c = dcOrFail(dc);
    if (!c) return 0;
    BatchScope batch(*c);
    auto* sc = circuitObj<SchComp>(&Circuit::schComps, id);
    Array* texts = sc ? sc->texts.peek() : nullptr;
    // The chain of tests lets a missing component, a missing text array and a bad index share one
    // error, and guarantees that sc is set when the text is drawn.
    auto* it = texts ? itemAt(arrayAt(*texts, index)) : nullptr;
    if (!it) return fail("no such component text");
    drawItemObj(*c, *it, Xform(schPlacement(*sc)), false);
    return 1;
}

int32_t L_DrawComponent(int32_t dc, int32_t id) {
    Context* c = dcOrFail(dc);
    if (!c) return 0;
    BatchScope batch(*c);
    auto* lc = circuitObj<LayComp>(&Circuit::layComps, id);
    if (!lc) return fail("no such component");
    drawLayComp(*c, *lc);
    return 1;
}

int32_t L_DrawAllComponents(int32_t dc, int32_t selector) {
    Context* c = dcOrFail(dc);
    Circuit* cir = curCircuit();
    if (!c || !cir) return 0;
    BatchScope batch(*c);
    for (auto&& [id, o] : cir->layComps->objs) {
        auto& lc = static_cast<LayComp&>(*o);
        // There is no page test as in C_DrawAllComponents, since the layout is a single board.
        if (anyBits(lc.status, selector)) drawLayComp(*c, lc);
    }
    return 1;
}

// ---- nodes and ratsnest ----

int32_t N_DrawAllNodes(int32_t dc, int32_t selector) {
    Context* c = dcOrFail(dc);
    Circuit* cir = curCircuit();
    if (!c || !cir) return 0;
    BatchScope batch(*c);
    // Nodes without a position in the current view are passed over inside drawNetNodes, so every
    // net can be handed on as it is.
    for (auto&& [id, o] : cir->nets->objs) drawNetNodes(*c, *cir, static_cast<Net&>(*o), selector);
    return 1;
}

int32_t N_DrawNetNodes(int32_t dc, int32_t net, int32_t selector) {
    Context* c = dcOrFail(dc);
    if (!c) return 0;
    BatchScope batch(*c);
    auto* n = circuitObj<Net>(&Circuit::nets, net);
    if (!n) return fail("no such net");
    drawNetNodes(*c, *curCircuit(), *n, selector);
    return 1;
}

// Shows the connections a net still lacks. Nodes already joined by wires or traces are put into
// common sets, then a shortest tree over all shown nodes is grown and only its edges between
// different sets are drawn.
int32_t N_DrawNetRatsnest(int32_t dc, int32_t net, int32_t option, int32_t flag) {
    Context* c = dcOrFail(dc);
    if (!c) return 0;
    BatchScope batch(*c);
    auto* n = circuitObj<Net>(&Circuit::nets, net);
    if (!n) return fail("no such net");
    // Flag 0 draws nothing, but the context and the net have been checked by then, so a wrong id
    // is still reported.
    if (flag == 0) return 1;
    Circuit& cir = *curCircuit();
    const int32_t view = K().nodeView;

    // The nodes shown in this view, and which of them wires (view 0) or traces (view 1) already join.
    std::vector<KPoint> points;
    // Maps a node's id to its position in `points`. The same index serves `joined`, `best`, `from`
    // and `inTree`, so nodes must not be added after these are sized.
    std::unordered_map<int32_t, int32_t> indexOfNode;
    for (auto&& [id, o] : n->nodes->objs) {
        KPoint p;
        if (nodePosition(cir, static_cast<const Node&>(*o), view, p)) {
            indexOfNode[id] = static_cast<int32_t>(points.size());
            points.push_back(p);
        }
    }
    if (points.size() < 2) return 1;
    UnionFind joined(points.size());
    auto joinGroup = [&](const std::vector<int64_t>& refs) {
        // refs: node ids as themselves, junctions, bend points and vias offset out of the node id range
        int32_t firstNode = -1;
        for (int64_t r : refs) {
            // The range test must come before the cast: cut down to 32 bits, the number of a
            // junction could equal a node's id. Nodes not shown in this view are absent from the
            // map and skipped.
            auto it = r < (int64_t{1} << 32) ? indexOfNode.find(static_cast<int32_t>(r)) : indexOfNode.end();
            if (it == indexOfNode.end()) continue;
            if (firstNode < 0) {
                firstNode = it->second;
            } else {
                joined.join(firstNode, it->second);
            }
        }
    };
    // Groups joined through shared junctions (wires) or bend points and vias (traces).
    std::vector<std::vector<int64_t>> groups;
    // Keeps the kinds of id apart in one number: junction 7 becomes 4294967303 and via 7 becomes
    // 8589934599. The cast to unsigned in the sums below stops a negative ref from sliding back
    // into the range of node ids.
    constexpr int64_t kJoint = int64_t{1} << 32;
    if (view == 0) {
        for (auto&& [id, o] : cir.branches->objs) {
            const auto& b = static_cast<const Branch&>(*o);
            // Outline and bus branches, status bits 4 and 2, do not connect nodes, and wires on
            // other pages are left out like the nodes there.
            if ((b.status & 6) || b.netOrBus != net || !onCurrentPage(cir, b.pageId)) continue;
            std::vector<int64_t> g;
            for (const BranchRec& r : b.recs) {
                if (r.kind & 2) g.push_back(r.ref);
                if (r.kind & 4) g.push_back(kJoint + static_cast<uint32_t>(r.ref));
            }
            groups.push_back(std::move(g));
        }
    } else {
        for (auto&& [id, o] : cir.traces->objs) {
            const auto& t = static_cast<const Trace&>(*o);
            // Board outlines are traces too but carry no connection.
            if (t.net != net || (t.status & 2)) continue;
            std::vector<int64_t> g;
            for (const TraceRec& r : t.recs) {
                // An arc's ref is its centre's x coordinate, not an id, so it must not enter the
                // group.
                if (r.flags & 16) continue;
                if (r.flags & 2) g.push_back(r.ref);
                if (r.flags & 4) g.push_back(kJoint + static_cast<uint32_t>(r.ref));
                if (r.flags & 8) g.push_back(2 * kJoint + static_cast<uint32_t>(r.ref));
            }
            groups.push_back(std::move(g));
        }
    }
    // Merge groups that share a junction, bend point or via, then join their nodes.
    {
        UnionFind groupJoin(groups.size());
        std::unordered_map<int64_t, int32_t> groupOfJoint;
        for (size_t g = 0; g < groups.size(); ++g) {
            for (int64_t r : groups[g]) {
                if (r < kJoint) continue;
                // The first group seen at a joint is remembered, and every later one there is
                // merged with it.
                auto [it, fresh] = groupOfJoint.emplace(r, static_cast<int32_t>(g));
                if (!fresh) groupJoin.join(static_cast<int32_t>(g), it->second);
            }
        }
        // Merging comes before joining because a joint may be the only link. With one wire from
        // node 1 to junction 7 and another from junction 7 to node 2, each group alone holds one
        // node and would join nothing; together they join 1 and 2. Groups that share a node need
        // no merging, as joinGroup links them through that node.
        std::unordered_map<int32_t, std::vector<int64_t>> merged;
        for (size_t g = 0; g < groups.size(); ++g) {
            auto& m = merged[groupJoin.find(static_cast<int32_t>(g))];
            m.insert(m.end(), groups[g].begin(), groups[g].end());
        }
        for (auto& [g, refs] : merged) joinGroup(refs);
    }

    // Prim's tree over the nodes; edges inside a joined group cost nothing and are not drawn.
    const size_t count = points.size();
    // best is the cheapest known link from a node to the tree and from is the tree node it leads
    // to. from stays -1 for node 0, where the tree starts, so no edge is drawn for it.
    std::vector<double> best(count, std::numeric_limits<double>::infinity());
    std::vector<int32_t> from(count, -1);
    std::vector<bool> inTree(count, false);
    best[0] = 0;
    Look look{option == 1 ? c->pen : codeColour(*c, view == 1 ? CodeBoardNodeMarker : CodeWire)};
    look.width = 0;
    for (size_t step = 0; step < count; ++step) {
        // count serves as "none chosen yet". Each step adds one node and there are as many steps
        // as nodes, so one is left to choose every time.
        size_t u = count;
        for (size_t i = 0; i < count; ++i) {
            if (!inTree[i] && (u == count || best[i] < best[u])) u = i;
        }
        inTree[u] = true;
        // The tree also runs through existing wires and traces. Such an edge lies within one set
        // and is skipped, which leaves only the missing connections.
        if (from[u] >= 0 && joined.find(static_cast<int32_t>(u)) != joined.find(from[u])) {
            drawLine(*c, look, points[from[u]], points[u]);
        }
        for (size_t v = 0; v < count; ++v) {
            if (inTree[v]) continue;
            // Cost 0 draws a joined group into the tree before any node farther away. With nodes
            // at 0, 100 and 500 and a wire between 0 and 500, the one at 500 is taken first at no
            // cost, then the one at 100 is linked to 0: a single line.
            const double d =
                joined.find(static_cast<int32_t>(u)) == joined.find(static_cast<int32_t>(v))
                    ? 0
                    : std::hypot(double(points[u].x) - points[v].x, double(points[u].y) - points[v].y);
            if (d < best[v]) {
                best[v] = d;
                from[v] = static_cast<int32_t>(u);
            }
        }
    }
    return 1;
}

// ---- branches and junctions ----

int32_t B_DrawRecords(int32_t dc, int32_t branch, int32_t first, int32_t last) {
    Context* c = dcOrFail(dc);
    if (!c) return 0;
    BatchScope batch(*c);
    auto* b = circuitObj<Branch>(&Circuit::branches, branch);
    if (!b) return fail("no such branch");
    // first and last are 1-based and go on unchecked; drawBranchSegments brings them into range,
    // so a range outside the branch draws nothing and still returns 1.
    drawBranchSegments(*c, *curCircuit(), *b, first, last);
    return 1;
}

int32_t B_DrawAllRecords(int32_t dc, int32_t branch, int32_t selector) {
    Context* c = dcOrFail(dc);
    if (!c) return 0;
    BatchScope batch(*c);
    auto* b = circuitObj<Branch>(&Circuit::branches, branch);
    if (!b) return fail("no such branch");
    // A branch the selector does not match is not an error: nothing is drawn and the result is 1.
    if (anyBits(b->status, selector)) drawBranchSegments(*c, *curCircuit(), *b, 1, -1);
    return 1;
}

int32_t B_DrawBranchAllTexts(int32_t dc, int32_t branch, int32_t selector) {
    Context* c = dcOrFail(dc);
    if (!c) return 0;
    BatchScope batch(*c);
    auto* b = circuitObj<Branch>(&Circuit::branches, branch);
    if (!b) return fail("no such branch");
    for (const auto& e : b->texts->elems) {
        const auto& it = static_cast<const Item&>(*e);
        // Branch texts are kept in page coordinates, so they are drawn without a placement.
        if (anyBits(it.status, selector)) drawItemObj(*c, it, Xform(), false);
    }
    return 1;
}

int32_t B_DrawBranchText(int32_t dc, int32_t branch, int32_t index) {
    Context* c = dcOrFail(dc);
    if (!c) return 0;
    BatchScope batch(*c);
    auto* b = circuitObj<Branch>(&Circuit::branches, branch);
    auto* it = b ? itemAt(arrayAt(*b->texts, index)) : nullptr;
    if (!it) return fail("no such branch text");
    drawItemObj(*c, *it, Xform(), false);
    return 1;
}

int32_t B_DrawAllJunctions(int32_t dc, int32_t branch, int32_t selector) {
    Context* c = dcOrFail(dc);
    if (!c) return 0;
    BatchScope batch(*c);
    auto* b = circuitObj<Branch>(&Circuit::branches, branch);
    if (!b) return fail("no such branch");
    Circuit& cir = *curCircuit();
    // The count covers all branches on the page, not just this one, because a dot depends on what
    // other wires meet there.
    const auto segments = junctionSegments(cir, b->pageId);
    std::set<int32_t> done;
    for (const BranchRec& r : b->recs) {
        // A branch may pass through the same junction more than once; the set makes sure it is
        // drawn a single time. The kind is tested first so that node ids do not get into the set.
        if (!(r.kind & 4) || !done.insert(r.ref).second) continue;
        auto* j = static_cast<Junction*>(mapFind(*cir.junctions, r.ref));
        if (!j || !anyBits(j->status, selector)) continue;
        auto it = segments.find(j->id);
        drawJunction(*c, *j, it == segments.end() ? 0 : it->second);
    }
    return 1;
}

int32_t B_DrawAllBranchMask(int32_t dc, int32_t a, int32_t b, int32_t scope) {
    Context* c = dcOrFail(dc);
    Circuit* cir = curCircuit();
    if (!c || !cir) return 0;
    BatchScope batch(*c);
    for (auto&& [id, o] : cir->branches->objs) {
        const auto& br = static_cast<const Branch&>(*o);
        if (!onCurrentPage(*cir, br.pageId)) continue;
        // Scope 0 tests the kind of each record and draws a segment when either of its ends
        // matches, without texts. Any other scope tests the status of the branch as a whole.
        if (scope == 0) {
            drawBranchSegments(*c, *cir, br, 1, -1,
                               [&](const BranchRec& r) { return selects(r.kind, a, b); });
        } else if (selects(br.status, a, b)) {
            // a whole branch: its wires and its texts (net and bus names, member numbers, tags)
            drawBranchSegments(*c, *cir, br, 1, -1);
            for (const auto& e : br.texts->elems)
                drawItemObj(*c, static_cast<const Item&>(*e), Xform(), false);
        }
    }
    return 1;
}

int32_t J_DrawAllJunctions(int32_t dc, int32_t selector) {
    Context* c = dcOrFail(dc);
    Circuit* cir = curCircuit();
    if (!c || !cir) return 0;
    BatchScope batch(*c);
    // Counted once for the page, as counting for each junction would walk all branches again every
    // time.
    const auto segments = junctionSegments(*cir, cir->curPage);
    for (auto&& [id, o] : cir->junctions->objs) {
        const auto& j = static_cast<const Junction&>(*o);
        if (!onCurrentPage(*cir, j.pageId) || !anyBits(j.status, selector)) continue;
        auto it = segments.find(id);
        // A junction no branch on the page refers to has no entry in the map and counts as 0
        // segments, so only status bit 8 can make it visible.
        drawJunction(*c, j, it == segments.end() ? 0 : it->second);
    }
    return 1;
}

// ---- traces, vias and layout texts ----

int32_t T_DrawAllRecords(int32_t dc, int32_t trace, int32_t selector) {
    Context* c = dcOrFail(dc);
    if (!c) return 0;
    BatchScope batch(*c);
    auto* t = circuitObj<Trace>(&Circuit::traces, trace);
    if (!t) return fail("no such trace");
    if (anyBits(t->status, selector)) drawTrace(*c, *curCircuit(), *t);
    return 1;
}

int32_t T_DrawAllTraceMask(int32_t dc, int32_t a, int32_t b) {
    Context* c = dcOrFail(dc);
    Circuit* cir = curCircuit();
    if (!c || !cir) return 0;
    BatchScope batch(*c);
    for (auto&& [id, o] : cir->traces->objs) {
        const auto& t = static_cast<const Trace&>(*o);
        // Takes a pair of masks, judged by selects, where T_DrawAllRecords takes a single selector
        // for anyBits.
        if (selects(t.status, a, b)) drawTrace(*c, *cir, t);
    }
    return 1;
}

int32_t T_DrawLayoutText(int32_t dc, int32_t index) {
    Context* c = dcOrFail(dc);
    Circuit* cir = curCircuit();
    if (!c || !cir) return 0;
    BatchScope batch(*c);
    auto* it = itemAt(arrayAt(*cir->layoutTexts, index));
    if (!it) return fail("no such layout text");
    // Layout texts are drawn at their own board coordinates. A text on a disabled layer draws
    // nothing, and the call still returns 1.
    drawItemObj(*c, *it, Xform(), true);
    return 1;
}

int32_t T_DrawLayoutAllTexts(int32_t dc, int32_t selector) {
    Context* c = dcOrFail(dc);
    Circuit* cir = curCircuit();
    if (!c || !cir) return 0;
    BatchScope batch(*c);
    for (const auto& e : cir->layoutTexts->elems) {
        const auto& it = static_cast<const Item&>(*e);
        if (anyBits(it.status, selector)) drawItemObj(*c, it, Xform(), true);
    }
    return 1;
}

int32_t V_DrawAllVias(int32_t dc, int32_t selector) {
    Context* c = dcOrFail(dc);
    Circuit* cir = curCircuit();
    if (!c || !cir) return 0;
    BatchScope batch(*c);
    for (auto&& [id, o] : cir->vias->objs) {
        const auto& v = static_cast<const Via&>(*o);
        // Here the selector alone decides; the layer tests follow for each shape of the via's
        // padstack, so a via can show on some layers and not on others.
        if (anyBits(v.status, selector)) drawVia(*c, v);
    }
    return 1;
}
