#pragma once
// What the thermal window's files share: colours of the kernel's tables, the band temperature's text, the
// visible layers and the project's change mark.
#include <QRgb>
#include <QString>
#include <cmath>
#include <cstdint>

#include "oxlkrn/kernel.h"
#include "platform/compat/numbers.h"

namespace oxl::thermal {

inline QRgb toQRgb(int32_t bgr) {
    return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// Band temperature: the number rounded to two decimals, with at least two digits before the point (7.5
// reads 07.50, 122.036 reads 122.04, -12.345 reads -12.35). The scale and the legend show the same text; a
// text cut from the number's digits would read 122.03. A band below zero keeps its sign.
inline QString bandText(double value) {
    QString text = compat::Format(std::abs(value), u"00.00");
    if (value < 0 && text != u"00.00") text.prepend(u'-');
    return text;
}

// A band's label in black or white, whichever stands out more from the band: the colour opposite the
// band's can lie close to it in brightness (1.27:1 on some bands) and leave the label unreadable.
inline QRgb labelColourOn(QRgb band) {
    const auto linear = [](int c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double l =
        0.2126 * linear(qRed(band)) + 0.7152 * linear(qGreen(band)) + 0.0722 * linear(qBlue(band));
    // Contrast with white (1.05 / (l + 0.05)) against contrast with black ((l + 0.05) / 0.05).
    return 1.05 / (l + 0.05) >= (l + 0.05) / 0.05 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
}

// The colour of a category record (kernel tables 1 and 0).
inline QRgb categoryColour(int record) {
    const uint8_t* categories = E_SysTable(1);
    const uint8_t* colours = E_SysTable(0);
    const int i = categories[record] & 31;
    return qRgb(colours[4 * i], colours[4 * i + 1], colours[4 * i + 2]);
}

// Kernel table 11: the visible layers, two 16-bit words.
inline uint32_t readLayerBits() {
    uint16_t w[2] = {0, 0};
    E_MemCopy(w, E_SysTable(11), 4);
    return uint32_t(w[0]) | (uint32_t(w[1]) << 16);
}
inline void writeLayerBits(uint32_t bits) {
    const uint16_t w[2] = {uint16_t(bits & 0xFFFF), uint16_t(bits >> 16)};
    E_MemCopy(E_SysTable(11), w, 4);
}

// Kernel table 18: the project has unsaved changes.
inline void markProjectChanged() {
    const int32_t one = 1;
    if (uint8_t* t = E_SysTable(18)) E_MemCopy(t, &one, 4);
}

}  // namespace oxl::thermal
