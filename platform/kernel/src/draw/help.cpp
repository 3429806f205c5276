// Help topics through the program's help handler, and the kernel's cursors as Qt cursors.
#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>

#include "platform/kernel/src/draw/draw_state.h"
#include "platform/kernel/src/state.h"

using namespace oxlkrn;
using namespace oxlkrn::draw;

namespace {

// A pick box: a hollow square with the hot spot at its centre.
QCursor pickBoxCursor() {
    // Bitmaps need a running GUI application; without one the plain cross stands in. The cast also
    // gives null when there is no application at all.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return QCursor(Qt::CrossCursor);
    QBitmap shape(16, 16), mask(16, 16);
    shape.fill(Qt::color0);
    mask.fill(Qt::color0);
    // The same outline goes into shape and mask: pixels set in both are black, pixels set in
    // neither are transparent, which leaves the box hollow.
    for (QBitmap* b : {&shape, &mask}) {
        QPainter p(b);
        p.setPen(Qt::color1);
        // A one-pixel pen makes this outline cover pixels 3 to 12 both ways, so the hot spot at 8,
        // 8 lies in the middle.
        p.drawRect(3, 3, 9, 9);
    }
    return QCursor(shape, mask, 8, 8);
}

// Any number outside 1 ... 9 gives the arrow; G_Cursor relies on that by passing 0 for a handle it
// does not know.
QCursor cursorOfShape(int32_t n) {
    switch (n) {
        case 1:
            return QCursor(Qt::CrossCursor);
        case 2:
            return pickBoxCursor();
        case 3:
            return QCursor(Qt::SizeAllCursor);
        case 4:
            return QCursor(Qt::ClosedHandCursor);
        case 5:
            return QCursor(Qt::UpArrowCursor);
        case 6:
            return QCursor(Qt::PointingHandCursor);
        case 7:
            return QCursor(Qt::OpenHandCursor);
        case 8:
            return QCursor(Qt::WaitCursor);
        case 9:
            return QCursor(Qt::IBeamCursor);
        default:
            return QCursor(Qt::ArrowCursor);
    }
}

}  // namespace

// Replaces the handler set before; an empty function turns help off, and H_DispTopic then returns
// 0.
void K_SetHelpHandler(std::function<int32_t(QWidget*, const char*, int32_t)> handler) {
    DS().helpHandler = std::move(handler);
}

int32_t H_DispTopic(QWidget* owner, const char* helpFile, int32_t context) {
    // The kernel shows no window of its own: the program's help window does.
    const auto& handler = DS().helpHandler;
    // Calling an empty std::function would throw, so it is tested first.
    if (!handler || !helpFile || !*helpFile) return 0;
    return handler(owner, helpFile, context) ? 1 : 0;
}

// Gives one handle per shape: selecting the same shape again returns the same handle until
// G_DelCur drops it. The two maps mirror each other and must be changed together.
int32_t G_SelectCur(int32_t n) {
    if (n < 1 || n > 9) return 0;
    DrawState& s = DS();
    auto it = s.cursorOfShape.find(n);
    if (it != s.cursorOfShape.end()) return it->second;
    const int32_t h = newHandle();
    s.cursorOfShape[n] = h;
    s.shapeOfCursor[h] = n;
    return h;
}

QCursor G_Cursor(int32_t cursor) {
    const DrawState& s = DS();
    auto it = s.shapeOfCursor.find(cursor);
    return cursorOfShape(it == s.shapeOfCursor.end() ? 0 : it->second);
}

// Handles are not counted, so one deletion ends the handle for everyone who selected that shape;
// G_Cursor then gives the arrow for it. Unknown handles are ignored.
int32_t G_DelCur(int32_t cursor) {
    DrawState& s = DS();
    auto it = s.shapeOfCursor.find(cursor);
    if (it != s.shapeOfCursor.end()) {
        // Goes first, because it reads the shape from the entry the next line removes.
        s.cursorOfShape.erase(it->second);
        s.shapeOfCursor.erase(it);
    }
    return 0;
}
