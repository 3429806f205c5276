/*
 * Supplies the font, the PNG writing and the strip layout for the picture generators. toolStrip
 * leaves the drawing to a callback and confines it to one sign area at a time.
 */
#include "data/generator/picture_files.h"

#include <QColor>
#include <QDir>
#include <QPainter>

namespace oxl::data {

QFont pictureFont(int pixels, bool bold) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

bool savePicture(const QImage& img, const QString& folder, const QString& name, std::string& error) {
    if (img.save(QDir(folder).filePath(name), "PNG")) return true;
    error = "cannot write " + QDir(folder).filePath(name).toStdString();
    return false;
}

QImage toolStrip(int cells, int cell, const std::vector<int>& indexes,
                 const std::function<void(QPainter&, const QRect&, std::size_t)>& draw) {
    QImage img(cells * cell, cell, QImage::Format_RGB32);
    img.fill(QColor::fromRgb(kStripTransparent));
    QPainter g(&img);
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        // The sign keeps one more pixel of margin inside the 16 x 16 picture.
        const QRect r(indexes[i] * cell + 2, 2, 14, 14);
        // Keeps the callback's pen, font and clip out of the next cell.
        g.save();
        g.setClipRect(r);
        // The callback gets the position in `indexes`, not the cell: {3, 5} passes 0 and 1.
        draw(g, r, i);
        g.restore();
    }
    return img;
}

}  // namespace oxl::data
