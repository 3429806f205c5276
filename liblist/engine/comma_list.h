#pragma once
// The list generator's comma field splitter: an item that begins with a double quote may hold commas.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "o2klibdc_export.h"

namespace oxl::liblist {

struct CommaList {
    QStringList items{QString()};    // 0 empty, items 1 .. n
    std::vector<int32_t> values{0};  // 0 holds n, k the number value of item k
    int count() const { return values.empty() ? 0 : values[0]; }
};

O2KLIBDC_EXPORT CommaList ParseCommaList(const QString& text);

}  // namespace oxl::liblist
