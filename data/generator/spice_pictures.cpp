/*
 * Draws the SPICE editor's two tool strips and two status signs and saves them as PNG files. Each
 * strip comes from a table that pairs a cell number with a colour and a tag; the local toolStrip
 * hands the cell numbers and a drawing callback to the shared function of the same name.
 * writeSpicePictures creates the folder, then saves the four pictures in turn until one fails.
 */
#include "data/generator/spice_pictures.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <iterator>
#include <vector>

#include "data/generator/picture_files.h"

namespace oxl::data {

namespace {

// The index is the cell's place in the strip, not in the table, so tables may have gaps and any
// order. The colour is 0xRRGGBB; QColor::fromRgb ignores the absent alpha.
struct Cell {
    int index;
    QRgb colour;
    const char* tag;
};

// Set 1 of "SPCFSI.MEN": function tool t is cell t.
constexpr Cell kFunctionCells[] = {
    {0, 0x000080, "E"}, {2, 0x008080, "SC"}, {3, 0x008000, "G"}, {4, 0x800080, "M"}, {5, 0x800000, "R"},
    {6, 0x808000, "T"}, {7, 0x000000, "MV"}, {8, 0xFF0000, "X"}, {9, 0x0000FF, "N"}, {10, 0x808080, "C"}};
// Option o of a tool is cell FirstOptionPicture + o: Element at 0, GND node at 11, Tags and marks at 22,
// Enter sub-circuit at 44, Move at 33 (rotate, rotate by pointer, size, standard size).
constexpr Cell kOptionCells[] = {{0, 0x000080, "E"},   {1, 0x800080, "X"},   {11, 0xFF0000, "G"},
                                 {22, 0x008000, "N"},  {23, 0x0000FF, "V"},  {24, 0x800000, "I"},
                                 {25, 0x008080, "RM"}, {29, 0x000000, "ID"}, {30, 0x808000, "BR"},
                                 {44, 0x008080, "UP"}, {45, 0x800080, "CH"}, {33, 0x000080, "R"},
                                 {34, 0x000080, "RP"}, {36, 0x008000, "SZ"}, {37, 0x008000, "ST"}};

// N is deduced from the table, so a new entry needs no count changed, only an index below "cells".
template <std::size_t N>
QImage toolStrip(int cells, const Cell (&list)[N]) {
    std::vector<int> indexes;
    // Keeps the table's order, because the callback gets a position in this list and uses it on
    // the table: position 1 of the function table is cell 2, "SC".
    for (const Cell& c : list) indexes.push_back(c.index);
    return data::toolStrip(
        cells, kSpiceToolCell, indexes, [&list](QPainter& g, const QRect& r, std::size_t i) {
            g.setPen(QColor::fromRgb(0x000000));
            g.setBrush(QColor::fromRgb(list[i].colour));
            // A one pixel pen outlines a rectangle one pixel wider and higher than its size, hence
            // the -1.
            g.drawRect(r.adjusted(0, 0, -1, -1));
            g.setPen(QColor::fromRgb(0xFFFFFF));
            // Two-letter tags need the smaller font to fit the cell.
            g.setFont(pictureFont(std::char_traits<char>::length(list[i].tag) > 1 ? 7 : 10));
            g.drawText(r, Qt::AlignCenter, QString::fromLatin1(list[i].tag));
        });
}

QImage statusSign(bool busy) {
    QImage img(16, 16, QImage::Format_RGB32);
    // RGB32 stores no alpha, so the area around the disc is filled with the strips' background
    // colour.
    img.fill(QColor::fromRgb(kStripTransparent));
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing, true);
    g.setPen(QColor::fromRgb(0x000000));
    g.setBrush(QColor::fromRgb(busy ? 0xFF0000 : 0x00FF00));
    g.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    if (busy) {
        // An hourglass inside the red disc.
        g.setPen(QPen(QColor::fromRgb(0xFFFFFF), 1.5));
        // The diagonals cross at (8, 8), the centre of the disc, and the two level lines close the
        // glass.
        g.drawLine(QPointF(5.5, 5), QPointF(10.5, 11));
        g.drawLine(QPointF(10.5, 5), QPointF(5.5, 11));
        g.drawLine(QPointF(5.5, 5), QPointF(10.5, 5));
        g.drawLine(QPointF(5.5, 11), QPointF(10.5, 11));
    }
    return img;
}

}  // namespace

bool writeSpicePictures(const std::string& folder, std::string& error) {
    const QString dir = QString::fromStdString(folder);
    if (!QDir().mkpath(dir)) {
        error = "cannot create " + folder;
        return false;
    }
    return savePicture(toolStrip(kSpiceFunctionCells, kFunctionCells), dir,
                       QStringLiteral("SPCFSI_P_FSI.png"), error) &&
           savePicture(toolStrip(kSpiceOptionCells, kOptionCells), dir, QStringLiteral("SPCFSI_P_OST1.png"),
                       error) &&
           savePicture(statusSign(false), dir, QStringLiteral("ST_NORMAL.png"), error) &&
           savePicture(statusSign(true), dir, QStringLiteral("ST_BUSY.png"), error);
}

}  // namespace oxl::data
