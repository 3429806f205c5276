#include "data/generator/sim_pictures.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <string>
#include <vector>

#include "data/generator/picture_files.h"

namespace oxl::data {

namespace {

// The window takes light grey as the strips' transparent colour.
constexpr QRgb kBlack = 0x000000, kWhite = 0xFFFFFF;

// The signs a cell can hold; each is drawn inside the cell's 14 x 14 square at (2, 2).
enum class Sign { Tag, Probe, Wave, Ground, Arrows, Cross, Target, NetPin, UpArrow, DownBox, Block };

struct Cell {
    int index;
    Sign sign;
    QRgb colour;
    const char* tag;  // the letters of a tag (and of a sign that carries one)
};

// Set 1 of "SIMFSI.MEN": function tool t is cell t.
constexpr Cell kFunctionCells[] = {
    {0, Sign::Tag, 0x000080, "f"},     // simulation function
    {1, Sign::DownBox, 0x008080, ""},  // enter sub-circuit
    {2, Sign::Probe, 0x008000, ""},    // test point
    {3, Sign::Wave, 0x0000FF, ""},     // waveform marker
    {4, Sign::Ground, 0x800000, ""},   // reference marker
    {5, Sign::Tag, 0x800080, "P"},     // preset marker
    {6, Sign::Tag, 0x808000, "V"},     // recorded value
    {7, Sign::Arrows, 0x000000, ""},   // move
    {8, Sign::Cross, 0xFF0000, ""},    // delete
    {9, Sign::Target, 0x000080, ""},   // reference point
    {10, Sign::NetPin, 0x008080, ""},  // net or pin
};

// Option o of a tool is cell FirstOptionPicture + o (the profile's numbers: tool 0 at 0, 1 at 3, 2 at 5,
// 3 at 9, 4 at 13, 5 at 23, 8 at 31, 7 at 33); the hidden Cancel options need no picture.
constexpr Cell kOptionCells[] = {
    {0, Sign::Tag, 0x000080, "P"},    {1, Sign::Tag, 0x800080, "f"},     // parameters, edit function
    {3, Sign::UpArrow, 0x008080, ""}, {4, Sign::Tag, 0x008080, "RA"},    // parent circuit, reassign
    {5, Sign::Tag, 0x008000, "V"},    {6, Sign::Tag, 0x008000, "I"},     // test point: node, pin current
    {7, Sign::Tag, 0x008000, "RV"},   {8, Sign::Tag, 0x000000, "MM"},    // relative value, multimeter
    {9, Sign::Tag, 0x0000FF, "V"},    {10, Sign::Tag, 0x0000FF, "I"},    // waveform: node, pin current
    {11, Sign::Tag, 0x0000FF, "RV"},  {12, Sign::Tag, 0x000000, "MM"},   // relative value, multimeter
    {13, Sign::Ground, 0x800000, ""}, {14, Sign::Tag, 0x800000, "R2"},   // ground, reference 2
    {15, Sign::Tag, 0x800000, "R1"},  {16, Sign::Tag, 0x800000, "R3"},   // reference 1, 3
    {17, Sign::Tag, 0x800000, "R4"},  {18, Sign::Tag, 0x800000, "R5"},   // reference 4, 5
    {19, Sign::Tag, 0x800000, "R6"},  {20, Sign::Tag, 0x800000, "R7"},   // reference 6, 7
    {21, Sign::Tag, 0x800000, "R8"},  {22, Sign::Tag, 0x800000, "R9"},   // reference 8, 9
    {23, Sign::Tag, 0x800080, "L0"},  {24, Sign::Tag, 0x800080, "L1"},   // logic 0, logic 1
    {25, Sign::Tag, 0x800080, "X"},   {26, Sign::Tag, 0x800080, "0V"},   // unknown, 0 V
    {27, Sign::Tag, 0x800080, "V+"},  {28, Sign::Tag, 0x800080, "V-"},   // supplies
    {29, Sign::Tag, 0x800080, "S"},                                      // stored value
    {31, Sign::Block, 0xFF0000, ""},  {32, Sign::Tag, 0xFF0000, "ALL"},  // delete: block, all
    {33, Sign::Tag, 0x000000, "90"},  {34, Sign::Tag, 0x000000, "RP"},   // move: rotate, by pointer
    {36, Sign::Tag, 0x000000, "SP"},  {37, Sign::Tag, 0x000000, "SS"},   // size by pointer, standard
};

void drawSign(QPainter& g, const QRect& r, const Cell& c) {
    const QColor colour = QColor::fromRgb(c.colour);
    const QPen black(QColor::fromRgb(kBlack), 1);
    g.setRenderHint(QPainter::Antialiasing, false);
    switch (c.sign) {
        case Sign::Tag: {
            g.setPen(black);
            g.setBrush(colour);
            g.drawRect(r.adjusted(0, 0, -1, -1));
            const size_t n = std::char_traits<char>::length(c.tag);
            g.setFont(pictureFont(n > 2 ? 6 : n > 1 ? 7 : 10));
            g.setPen(QColor::fromRgb(kWhite));
            g.drawText(r, Qt::AlignCenter, QString::fromLatin1(c.tag));
            return;
        }
        case Sign::Probe: {
            // A probe tip on a wire: the wire, a small square on it and the probe's body from above right.
            g.setPen(black);
            g.drawLine(r.left(), r.bottom() - 3, r.right(), r.bottom() - 3);
            g.setPen(QPen(colour, 2));
            g.drawLine(r.left() + 5, r.bottom() - 4, r.right() - 1, r.top() + 1);
            g.setPen(black);
            g.setBrush(colour);
            g.drawRect(r.left() + 3, r.bottom() - 5, 4, 4);
            return;
        }
        case Sign::Wave: {
            // One period of a sine over a time axis.
            g.setPen(black);
            g.drawLine(r.left(), r.center().y(), r.right(), r.center().y());
            g.setRenderHint(QPainter::Antialiasing, true);
            QPainterPath p(QPointF(r.left(), r.center().y()));
            p.cubicTo(QPointF(r.left() + 3, r.top() - 3), QPointF(r.left() + 4, r.top() - 3),
                      QPointF(r.center().x(), r.center().y()));
            p.cubicTo(QPointF(r.right() - 4, r.bottom() + 3), QPointF(r.right() - 3, r.bottom() + 3),
                      QPointF(r.right(), r.center().y()));
            g.setPen(QPen(colour, 1.6));
            g.setBrush(Qt::NoBrush);
            g.drawPath(p);
            return;
        }
        case Sign::Ground: {
            // The ground sign: a lead and three bars getting shorter.
            g.setPen(QPen(colour, 1));
            const int x = r.center().x();
            g.drawLine(x, r.top(), x, r.top() + 6);
            g.fillRect(QRect(r.left() + 1, r.top() + 6, 12, 2), colour);
            g.fillRect(QRect(r.left() + 3, r.top() + 9, 8, 2), colour);
            g.fillRect(QRect(r.left() + 5, r.top() + 12, 4, 2), colour);
            return;
        }
        case Sign::Arrows: {
            // A cross of four arrow heads.
            g.setPen(QPen(colour, 1));
            const int cx = r.center().x(), cy = r.center().y();
            g.drawLine(cx, r.top() + 1, cx, r.bottom() - 1);
            g.drawLine(r.left() + 1, cy, r.right() - 1, cy);
            g.setBrush(colour);
            g.drawPolygon(
                QPolygon({QPoint(cx, r.top()), QPoint(cx - 3, r.top() + 3), QPoint(cx + 3, r.top() + 3)}));
            g.drawPolygon(QPolygon(
                {QPoint(cx, r.bottom()), QPoint(cx - 3, r.bottom() - 3), QPoint(cx + 3, r.bottom() - 3)}));
            g.drawPolygon(
                QPolygon({QPoint(r.left(), cy), QPoint(r.left() + 3, cy - 3), QPoint(r.left() + 3, cy + 3)}));
            g.drawPolygon(QPolygon(
                {QPoint(r.right(), cy), QPoint(r.right() - 3, cy - 3), QPoint(r.right() - 3, cy + 3)}));
            return;
        }
        case Sign::Cross: {
            g.setPen(QPen(colour, 3, Qt::SolidLine, Qt::FlatCap));
            g.drawLine(r.left() + 2, r.top() + 2, r.right() - 2, r.bottom() - 2);
            g.drawLine(r.right() - 2, r.top() + 2, r.left() + 2, r.bottom() - 2);
            return;
        }
        case Sign::Target: {
            // Cross hairs through a circle: the reference point.
            g.setRenderHint(QPainter::Antialiasing, true);
            g.setPen(QPen(colour, 1.2));
            g.setBrush(Qt::NoBrush);
            g.drawEllipse(QRectF(r.left() + 2.5, r.top() + 2.5, 9, 9));
            g.setRenderHint(QPainter::Antialiasing, false);
            g.setPen(QPen(colour, 1));
            g.drawLine(r.center().x(), r.top(), r.center().x(), r.bottom());
            g.drawLine(r.left(), r.center().y(), r.right(), r.center().y());
            return;
        }
        case Sign::NetPin: {
            // A wire lit up between two pins.
            g.setPen(black);
            g.setBrush(QColor::fromRgb(kWhite));
            g.drawRect(r.left(), r.top() + 1, 4, 4);
            g.drawRect(r.right() - 4, r.bottom() - 5, 4, 4);
            g.setPen(QPen(colour, 2, Qt::SolidLine, Qt::FlatCap));
            g.drawLine(r.left() + 5, r.top() + 3, r.center().x(), r.top() + 3);
            g.drawLine(r.center().x(), r.top() + 3, r.center().x(), r.bottom() - 3);
            g.drawLine(r.center().x(), r.bottom() - 3, r.right() - 5, r.bottom() - 3);
            return;
        }
        case Sign::UpArrow:
        case Sign::DownBox: {
            // A box (the sub-circuit) with an arrow into it or out of it.
            g.setPen(black);
            g.setBrush(QColor::fromRgb(kWhite));
            g.drawRect(r.left() + 1, r.top() + 6, 11, 7);
            g.setPen(QPen(colour, 2, Qt::SolidLine, Qt::FlatCap));
            const int x = r.center().x();
            g.drawLine(x, r.top(), x, r.top() + 8);
            g.setPen(Qt::NoPen);
            g.setBrush(colour);
            if (c.sign == Sign::DownBox)
                g.drawPolygon(QPolygon(
                    {QPoint(x - 3, r.top() + 7), QPoint(x + 4, r.top() + 7), QPoint(x, r.top() + 11)}));
            else
                g.drawPolygon(QPolygon(
                    {QPoint(x - 4, r.top() + 3), QPoint(x + 4, r.top() + 3), QPoint(x, r.top() - 1)}));
            return;
        }
        case Sign::Block: {
            // A dashed block frame with a small cross in it.
            g.setPen(QPen(QColor::fromRgb(kBlack), 1, Qt::DashLine));
            g.setBrush(Qt::NoBrush);
            g.drawRect(r.adjusted(0, 0, -1, -1));
            g.setPen(QPen(colour, 2, Qt::SolidLine, Qt::FlatCap));
            g.drawLine(r.left() + 4, r.top() + 4, r.right() - 4, r.bottom() - 4);
            g.drawLine(r.right() - 4, r.top() + 4, r.left() + 4, r.bottom() - 4);
            return;
        }
    }
}

template <std::size_t N>
QImage toolStrip(int cells, const Cell (&list)[N]) {
    std::vector<int> indexes;
    for (const Cell& c : list) indexes.push_back(c.index);
    return data::toolStrip(cells, kSimToolCell, indexes,
                           [&list](QPainter& g, const QRect& r, std::size_t i) { drawSign(g, r, list[i]); });
}

}  // namespace

bool writeSimPictures(const std::string& folder, std::string& error) {
    const QString dir = QString::fromStdString(folder);
    if (!QDir().mkpath(dir)) {
        error = "cannot create " + folder;
        return false;
    }
    return savePicture(toolStrip(kSimFunctionCells, kFunctionCells), dir, QStringLiteral("SIMFSI_P_FSI.png"),
                       error) &&
           savePicture(toolStrip(kSimOptionCells, kOptionCells), dir, QStringLiteral("SIMFSI_P_OST1.png"),
                       error);
}

}  // namespace oxl::data
