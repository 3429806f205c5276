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

// Band temperature: the number's text, on the scale at most six characters of it, shown with at least two
// digits before the point and two after it (7.5 reads 07.50, 123.456 on the scale 123.45). A band below
// zero keeps its sign.
inline QString bandText(double value, bool scale) {
    QString digits = compat::Str(std::abs(value)).mid(1);
    if (scale) digits = digits.left(6);
    QString text = compat::Format(compat::StrToNumber(digits), u"00.00");
    if (value < 0 && text != u"00.00") text.prepend(u'-');
    return text;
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
