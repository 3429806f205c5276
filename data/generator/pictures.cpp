/*
 * Paints the program's icons, picture strips and splash pictures in code and saves them as PNG
 * files. writePictures runs the painters one after another and hands each image to savePicture,
 * stopping at the first that fails. The strips are cut into equal cells by inner, and their signs
 * are built from sign and tag, with colours given as indexes into one sixteen-colour palette. Text
 * is drawn in nearly every picture, so a QGuiApplication has to exist before writePictures is
 * called.
 */
#include "data/generator/pictures.h"

#include <QColor>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <array>

#include "data/generator/picture_files.h"

namespace oxl::data {

namespace {

// The sixteen palette colours.
constexpr std::array<QRgb, 16> kPalette = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                           0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                           0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
constexpr QRgb kCyan = 0x00FFFF;  // the strips' transparent colour

// The index is not checked and must be 0 to 15.
QColor pal(int i) {
    return QColor::fromRgb(kPalette[static_cast<size_t>(i)]);
}

// RGB32 has no alpha channel, so the cells left undrawn are marked by the key colour instead.
QImage strip(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor::fromRgb(kCyan));
    return img;
}

// The inner area of a cell of a strip: one pixel of margin on every side.
QRect inner(int cell, int size, int perRow) {
    // Cells are counted from 0, row by row. With size 24 and 11 per row, cell 12 is column 1, row
    // 1, which gives a 22 x 22 area at (25, 25).
    return QRect((cell % perRow) * size + 1, (cell / perRow) * size + 1, size - 2, size - 2);
}

// Leaves its pen and font set on the painter, so a caller that draws a shape afterwards has to set
// its own pen first.
void tag(QPainter& g, const QRect& r, const QString& text, const QColor& colour, int pixels) {
    g.setPen(colour);
    g.setFont(pictureFont(pixels));
    g.drawText(r, Qt::AlignCenter, text);
}

// A sign in a 22 x 22 area: a shape in a palette colour with a tag of one to three letters.
enum class Shape { Disc, Square, Rounded, Folder, Sheet, Board, Diamond };

// Draws the shape first and the tag over it. Pen and brush are set anew on each call, so signs can
// follow one another on the same painter.
void sign(QPainter& g, const QRect& r, Shape shape, int colour, const QString& text) {
    g.setPen(QPen(pal(0), 1));
    g.setBrush(pal(colour));
    // The half pixel puts the one-pixel pen on pixel centres, which keeps straight edges sharp
    // under antialiasing; a 22-pixel area leaves a 19-pixel shape.
    const QRectF b = QRectF(r).adjusted(1.5, 1.5, -1.5, -1.5);
    switch (shape) {
        case Shape::Disc:
            g.drawEllipse(b);
            break;
        case Shape::Square:
            g.drawRect(b);
            break;
        case Shape::Rounded:
            g.drawRoundedRect(b, 4, 4);
            break;
        case Shape::Folder: {
            QPainterPath p;
            p.moveTo(b.left(), b.top() + 3);
            p.lineTo(b.left() + 7, b.top() + 3);
            p.lineTo(b.left() + 9, b.top() + 5);
            p.lineTo(b.right(), b.top() + 5);
            p.lineTo(b.right(), b.bottom());
            p.lineTo(b.left(), b.bottom());
            p.closeSubpath();
            g.drawPath(p);
            break;
        }
        case Shape::Sheet: {
            QPainterPath p;
            p.moveTo(b.left() + 2, b.top());
            p.lineTo(b.right() - 5, b.top());
            p.lineTo(b.right() - 2, b.top() + 3);
            p.lineTo(b.right() - 2, b.bottom());
            p.lineTo(b.left() + 2, b.bottom());
            p.closeSubpath();
            g.drawPath(p);
            break;
        }
        case Shape::Board:
            g.drawRect(b);
            // The yellow line near the lower edge is what tells a board from a plain square.
            g.setPen(QPen(pal(14), 1));
            g.drawLine(QPointF(b.left() + 2, b.bottom() - 3), QPointF(b.right() - 2, b.bottom() - 3));
            break;
        case Shape::Diamond: {
            const QPointF c = b.center();
            const QPointF pts[4] = {
                {c.x(), b.top()}, {b.right(), c.y()}, {c.x(), b.bottom()}, {b.left(), c.y()}};
            g.drawPolygon(pts, 4);
            break;
        }
    }
    // The light palette entries take black text and the others white, so the tag stays readable.
    // Three-letter tags drop from 8 to 7 pixels to fit the width.
    const bool light = colour == 7 || colour == 10 || colour == 11 || colour == 14 || colour == 15;
    tag(g, r, text, light ? pal(0) : pal(15), text.size() > 2 ? 7 : 8);
}

// Explorer pictures 1-7: root, libraries and tools, project, circuit, schematic folder, page, layout.
QImage explorerStrip() {
    // 264 pixels hold 11 x 11 cells of 24. Only the first seven are drawn here, and the rest keep
    // the transparent colour.
    QImage img = strip(264, 264);
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing);
    struct Cell {
        Shape shape;
        int colour;
        const char* text;
    };
    // The array position decides the cell: entry 0 becomes picture 1, so the order must match the
    // pictures' numbering.
    static constexpr Cell kCells[] = {
        {Shape::Disc, 1, "OX"},    {Shape::Diamond, 2, "LT"}, {Shape::Folder, 6, "PR"},
        {Shape::Rounded, 5, "CI"}, {Shape::Folder, 3, "SC"},  {Shape::Sheet, 15, "PG"},
        {Shape::Board, 4, "LY"},
    };
    for (int i = 0; i < 7; ++i)
        sign(g, inner(i, 24, 11), kCells[i].shape, kCells[i].colour, QString::fromLatin1(kCells[i].text));
    return img;
}

// Task families and their colours.
enum Family { Project = 1, Tools = 2, Circuit = 5, Page = 4, Layout = 3, Modules = 6 };

// The family doubles as the palette index of the sign's colour, so changing a Family value
// recolours its tasks: Page is 4 and comes out dark red.
struct Task {
    Family family;
    const char* tag;
};

// Tasks 1-49 in the explorer profile's order, each with its family and a two-letter tag from its caption.
constexpr Task kTasks[49] = {
    {Tools, "SO"},   {Tools, "VF"},   {Tools, "VT"},   {Tools, "CM"},   {Project, "NP"}, {Project, "OP"},
    {Project, "SP"}, {Project, "SA"}, {Project, "AS"}, {Project, "AL"}, {Project, "PO"}, {Project, "PP"},
    {Circuit, "AC"}, {Tools, "LB"},   {Tools, "LE"},   {Tools, "FE"},   {Tools, "PS"},   {Circuit, "WI"},
    {Circuit, "SI"}, {Circuit, "TX"}, {Circuit, "SC"}, {Circuit, "OC"}, {Modules, "MS"}, {Modules, "SE"},
    {Circuit, "LM"}, {Modules, "SS"}, {Page, "AP"},    {Page, "DX"},    {Page, "PG"},    {Page, "CP"},
    {Page, "DP"},    {Page, "VP"},    {Page, "PR"},    {Page, "NU"},    {Layout, "LY"},  {Layout, "FM"},
    {Modules, "TA"}, {Modules, "EM"}, {Layout, "VL"},  {Layout, "LD"},  {Tools, "LL"},   {Modules, "WV"},
    {Tools, "SB"},   {Tools, "MP"},   {Project, "CL"}, {Project, "DC"}, {Tools, "PT"},   {Circuit, "LG"},
    {Layout, "AT"},
};

// Entry i of kTasks goes to cell i and is picture i + 1. Picture 121 is cell 120, column 10 of row
// 10, the last cell of the 11 x 11 strip, so the strip cannot be made smaller without moving it.
QImage taskStrip() {
    QImage img = strip(264, 264);
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 49; ++i)
        sign(g, inner(i, 24, 11), Shape::Rounded, kTasks[i].family, QString::fromLatin1(kTasks[i].tag));
    // Task picture 121: the recent project file.
    sign(g, inner(120, 24, 11), Shape::Sheet, 14, QStringLiteral("R"));
    return img;
}

// The print preview's status-bar animation: a printer with a sheet coming out in five steps.
QImage printerStrip() {
    QImage img = strip(80, 16);
    QPainter g(&img);
    for (int i = 0; i < 5; ++i) {
        const QRect r = inner(i, 16, 5);
        g.setPen(pal(0));
        g.setBrush(pal(8));
        // The outline pen adds one pixel each way, so the body covers 14 x 6 pixels, rows 4 to 9
        // of the area.
        g.drawRect(r.left(), r.top() + 4, 13, 5);  // the printer's body
        g.setBrush(pal(15));
        g.drawRect(r.left() + 3, r.top(), 7, 3);                           // the paper waiting on top
        // Frame i shows i rows of paper starting at row 10, directly under the body. Frame 0 shows
        // none, and frame 4 reaches row 13, the last row of the 14-pixel area.
        if (i > 0) g.fillRect(r.left() + 3, r.top() + 10, 8, i, pal(15));  // the sheet coming out
        // A grey left edge sets the white sheet off from the background.
        if (i > 0) g.fillRect(r.left() + 3, r.top() + 10, 1, i, pal(8));
        g.setPen(pal(10));
        g.drawPoint(r.left() + 11, r.top() + 7);
    }
    return img;
}

// The print preview's tool pictures in the toolbar's order.
QImage previewStrip() {
    QImage img = strip(256, 16);
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing);
    static constexpr const char* kTags[16] = {"P", "PS", "PG", "1", "M",  "+", "-", "F",
                                              "C", "FS", "X",  "?", "|<", "<", ">", ">|"};
    // Runs parallel to kTags, so both arrays have to be changed together; the last four, the
    // arrows, are black.
    static constexpr int kColours[16] = {1, 1, 1, 2, 2, 5, 5, 3, 3, 3, 4, 6, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i) {
        const QRect r = inner(i, 16, 16);
        g.setPen(QPen(pal(0), 1));
        g.setBrush(pal(15));
        g.drawRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
        tag(g, r, QString::fromLatin1(kTags[i]), pal(kColours[i]), 7);
    }
    return img;
}

// A small circuit motif: a resistor, a capacitor and wires.
void motif(QPainter& g, int x, int y, const QColor& colour) {
    // The wires span 170 pixels from x, and y is the line they run on; the capacitor plates reach
    // 14 pixels above and below it.
    g.setPen(QPen(colour, 2));
    g.setBrush(Qt::NoBrush);
    g.drawLine(x, y, x + 40, y);
    g.drawRect(x + 40, y - 8, 40, 16);
    g.drawLine(x + 80, y, x + 120, y);
    g.drawLine(x + 120, y - 14, x + 120, y + 14);
    g.drawLine(x + 128, y - 14, x + 128, y + 14);
    g.drawLine(x + 128, y, x + 170, y);
    g.drawEllipse(QPoint(x + 170, y), 3, 3);
}

QImage mainSplash() {
    QImage img(444, 235, QImage::Format_RGB32);
    img.fill(pal(1));
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(pal(15));
    g.setFont(pictureFont(40));
    g.drawText(QRect(0, 40, 444, 90), Qt::AlignCenter, QStringLiteral("Oxlen 2000"));
    // 137 is (444 - 170) / 2, which centres the motif's wires across the picture.
    motif(g, 137, 170, pal(11));
    return img;
}

// `key` is the base of the file names, `name` the title on the splash picture, and `tag` and the
// palette index `colour` make up the icon.
struct Module {
    const char* key;
    const char* name;
    const char* tag;
    int colour;
};
constexpr Module kModules[] = {
    {"O2KSPCED", "SPICE editor", "SE", 4},      {"O2KSIM", "Mixed-mode simulator", "MS", 2},
    {"O2KTHERM", "Thermal analyser", "TA", 12}, {"O2KBRWSR", "Library browser", "LB", 3},
    {"O2KWRIMP", "Wire-list import", "WI", 5},  {"O2KLIBDC", "Library explorer", "LE", 6},
};

QImage moduleSplash(const Module& m) {
    QImage img(462, 283, QImage::Format_RGB32);
    img.fill(pal(7));
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing);
    // Without a pen the coloured band fills exactly 462 x 12 pixels and gets no black outline.
    g.setPen(Qt::NoPen);
    g.setBrush(pal(m.colour));
    g.drawRect(0, 0, 462, 12);
    g.setPen(pal(0));
    g.setFont(pictureFont(30));
    g.drawText(QRect(0, 40, 462, 60), Qt::AlignCenter, QString::fromLatin1(m.name));
    g.setFont(pictureFont(16, false));
    g.drawText(QRect(0, 100, 462, 30), Qt::AlignCenter, QStringLiteral("Oxlen 2000"));
    // Centred like the main splash, (462 - 170) / 2 = 146. Its lowest point is y = 194, well above
    // the progress text.
    motif(g, 146, 180, pal(m.colour));
    // The progress text's area (left 68, top 236, 384 x 18) stays plain.
    return img;
}

// Has a real alpha channel, unlike the strips, so the corners outside the rounded square are
// transparent. The tag is white, which calls for one of the darker palette colours.
QImage icon(int colour, const QString& text) {
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(pal(0), 1));
    g.setBrush(pal(colour));
    g.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);
    tag(g, QRect(0, 0, 32, 32), text, pal(15), text.size() > 2 ? 10 : 13);
    return img;
}

}  // namespace

// On failure `error` names the folder or the file that could not be written; pictures saved before
// that stay in the folder.
bool writePictures(const std::string& folder, std::string& error) {
    const QString dir = QString::fromStdString(folder);
    if (!QDir().mkpath(dir)) {
        error = "cannot create " + folder;
        return false;
    }
    // The && chain skips the remaining pictures after a failed one, so `error` keeps the first
    // failure.
    bool ok = savePicture(explorerStrip(), dir, QStringLiteral("PicExplist.png"), error) &&
              savePicture(taskStrip(), dir, QStringLiteral("picTasklist.png"), error) &&
              savePicture(printerStrip(), dir, QStringLiteral("imgPrnlist.png"), error) &&
              savePicture(previewStrip(), dir, QStringLiteral("atvPrev.png"), error) &&
              savePicture(mainSplash(), dir, QStringLiteral("OXLLABEL.png"), error) &&
              savePicture(icon(1, QStringLiteral("OX")), dir, QStringLiteral("Oxlen2000.png"), error);
    for (const Module& m : kModules) {
        if (!ok) break;
        const QString key = QString::fromLatin1(m.key);
        ok =
            savePicture(icon(m.colour, QString::fromLatin1(m.tag)), dir, key + QStringLiteral(".png"), error);
        // Only these four modules get a splash picture, such as "frmSplash-O2KSIM.png"; the other
        // two in the table get just their icon.
        const bool splash = key == QLatin1String("O2KSPCED") || key == QLatin1String("O2KSIM") ||
                            key == QLatin1String("O2KTHERM") || key == QLatin1String("O2KBRWSR");
        if (ok && splash)
            ok = savePicture(moduleSplash(m), dir,
                             QStringLiteral("frmSplash-") + key + QStringLiteral(".png"), error);
    }
    return ok;
}

}  // namespace oxl::data
