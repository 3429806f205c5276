/*
 * Draws the thermal analyser's function tools side by side in one image and saves it as a PNG
 * file. functionStrip fills the whole strip with the background colour, then paints each tool
 * inside its own cell, with frame and letter as helpers for the plain boxes and their signs. Cells
 * that get no drawing keep the background. All tools share one painter, so pen and brush carry
 * over from one to the next and each drawing must set what it needs.
 */
#include "data/generator/thermal_pictures.h"

#include <QColor>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include "data/generator/picture_files.h"

namespace oxl::data {

namespace {

// Leaves its black pen and fill brush set in the painter. The -1 makes up for the outline, which
// is drawn one pixel beyond the rectangle's size.
void frame(QPainter& g, const QRect& r, QRgb fill) {
    g.setPen(QColor::fromRgb(0x000000));
    g.setBrush(QColor::fromRgb(fill));
    g.drawRect(r.adjusted(0, 0, -1, -1));
}

// Call it after frame, whose fill would otherwise cover the text.
void letter(QPainter& g, const QRect& r, const char* text, QRgb colour) {
    g.setFont(pictureFont(std::char_traits<char>::length(text) > 1 ? 7 : 10));
    g.setPen(QColor::fromRgb(colour));
    g.drawText(r, Qt::AlignCenter, QString::fromLatin1(text));
}

// Function tool t is cell t: 1 component, 2 board, 3 cooling, 4 temperatures, 5 display, 6 label, 7 run,
// 9 select; 0, 8 and 10 stay empty (hidden tools).
QImage functionStrip() {
    QImage img(kThermalFunctionCells * kThermalToolCell, kThermalToolCell, QImage::Format_RGB32);
    img.fill(QColor::fromRgb(kStripTransparent));
    QPainter g(&img);
    // Hard edges keep the shapes from blending with the background colour.
    g.setRenderHint(QPainter::Antialiasing, false);
    // A 14 x 14 square, 2 pixels in from each side of the cell: cell 1 covers x 20 to 33. This
    // leaves one spare pixel inside the 16 x 16 that the window cuts.
    auto cell = [](int t) { return QRect(t * kThermalToolCell + 2, 2, 14, 14); };
    // Component: a package with pins.
    {
        const QRect r = cell(1);
        g.setPen(QColor::fromRgb(0x000000));
        // Pins at x offsets 3, 7 and 11 run the full height; the body painted next hides their
        // middle, so 3 pixels show above and below.
        for (int i = 0; i < 3; ++i) {
            g.drawLine(r.left() + 3 + 4 * i, r.top(), r.left() + 3 + 4 * i, r.bottom());
        }
        frame(g, r.adjusted(1, 3, -1, -3), 0x404040);
    }
    // Board: a green board.
    frame(g, cell(2), 0x008000);
    letter(g, cell(2), "B", 0xFFFFFF);
    // Cooling: blue with a fan-like sign.
    frame(g, cell(3), 0x0000FF);
    letter(g, cell(3), "C", 0xFFFFFF);
    // Temperatures: a red thermometer.
    {
        const QRect r = cell(4);
        g.setPen(QColor::fromRgb(0x000000));
        g.setBrush(QColor::fromRgb(0xFFFFFF));
        // Order matters: the white tube, the bulb over its lower end, then the red column from row
        // 5 down, which joins the two.
        g.drawRect(r.left() + 5, r.top(), 3, 10);
        g.setBrush(QColor::fromRgb(0xFF0000));
        g.drawEllipse(r.left() + 3, r.top() + 9, 7, 5);
        g.drawRect(r.left() + 5, r.top() + 5, 3, 5);
    }
    // Display: a four-colour map.
    {
        const QRect r = cell(5);
        const QRgb colours[4] = {0x0000FF, 0x00FF00, 0xFFFF00, 0xFF0000};
        for (int i = 0; i < 4; ++i) {
            // The remainder gives the column and the quotient the row: i = 2 is the lower left
            // tile, yellow. Four 7 x 7 tiles fill the square exactly.
            g.fillRect(QRect(r.left() + (i % 2) * 7, r.top() + (i / 2) * 7, 7, 7),
                       QColor::fromRgb(colours[i]));
        }
        // Without this the red brush left from the thermometer would paint over the tiles.
        g.setBrush(Qt::NoBrush);
        g.setPen(QColor::fromRgb(0x000000));
        g.drawRect(r.adjusted(0, 0, -1, -1));
    }
    // Temperature label: a framed text with a leader to a point.
    {
        const QRect r = cell(6);
        g.setPen(QColor::fromRgb(0x000000));
        g.setBrush(QColor::fromRgb(0xFFFFE0));
        g.drawRect(r.left(), r.top(), 10, 7);
        g.drawLine(r.left() + 10, r.top() + 4, r.right() - 1, r.bottom() - 1);
        // Painted after the leader so that the point covers its end.
        g.fillRect(QRect(r.right() - 2, r.bottom() - 2, 3, 3), QColor::fromRgb(0xFF0000));
    }
    // Run: a green arrow head.
    {
        const QRect r = cell(7);
        g.setPen(QColor::fromRgb(0x000000));
        g.setBrush(QColor::fromRgb(0x00A000));
        // The tip is at the right edge, halfway down: rows 2 to 15 give 8, as the division drops
        // the half.
        g.drawPolygon(QPolygon({QPoint(r.left() + 2, r.top()), QPoint(r.right(), r.center().y()),
                                QPoint(r.left() + 2, r.bottom())}));
    }
    // Select: a pointer arrow.
    {
        const QRect r = cell(9);
        g.setPen(QColor::fromRgb(0x000000));
        g.setBrush(QColor::fromRgb(0xFFFFFF));
        // Starts at the tip and goes down the left side, round the tail and back to the right;
        // drawPolygon closes the last edge itself.
        g.drawPolygon(QPolygon({QPoint(r.left() + 2, r.top()), QPoint(r.left() + 2, r.bottom() - 2),
                                QPoint(r.left() + 5, r.bottom() - 5), QPoint(r.left() + 9, r.bottom()),
                                QPoint(r.left() + 10, r.bottom() - 1), QPoint(r.left() + 7, r.bottom() - 6),
                                QPoint(r.left() + 11, r.bottom() - 6)}));
    }
    return img;
}

}  // namespace

bool writeThermalPictures(const std::string& folder, std::string& error) {
    const QString dir = QString::fromStdString(folder);
    if (!QDir().mkpath(dir)) {
        error = "cannot create " + folder;
        return false;
    }
    const QString path = QDir(dir).filePath(QStringLiteral("THMFSI_P_FSI.png"));
    if (functionStrip().save(path, "PNG")) return true;
    error = "cannot write " + path.toStdString();
    return false;
}

}  // namespace oxl::data
