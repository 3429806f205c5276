#pragma once
// What the picture generators share: the font of their signs and tags, the PNG writer and the tool strips
// the module windows cut their tool pictures from.
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QPainter;

namespace oxl::data {

// The light grey the windows treat as transparent in every picture strip.
inline constexpr QRgb kStripTransparent = 0xC0C0C0;

// DejaVu Sans at a pixel size, bold unless asked otherwise.
QFont pictureFont(int pixels, bool bold = true);

// Writes img as the PNG file name in folder; false with the file named in error otherwise.
bool savePicture(const QImage& img, const QString& folder, const QString& name, std::string& error);

// A strip of `cells` square cells of `cell` pixels in one row, filled with the transparent grey; draw is
// called with the 14 x 14 sign area of each cell index in `indexes` (the window cuts 16 x 16 at (1, 1)).
QImage toolStrip(int cells, int cell, const std::vector<int>& indexes,
                 const std::function<void(QPainter&, const QRect&, std::size_t)>& draw);

}  // namespace oxl::data
