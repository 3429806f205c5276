#pragma once
// The main program's comma-list splitter: items are cut at ",", kept untrimmed; an item that begins with a
// double quote runs to the next double quote and may hold commas. Each item also has a number: its leading
// number, a "," inside it read as the decimal point, held in single precision.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

#include "oxlen_main_export.h"

namespace oxl::main {

struct OXLEN_MAIN_EXPORT ValueList {
    QStringList ListText{QString()};     // items 1 to n; element 0 unused
    std::vector<float> ListValue{0.0f};  // element 0: n; elements 1 to n: the items' numbers

    int count() const { return int(ListText.size()) - 1; }
    // 1-based; "" and 0 beyond the count.
    QString text(int i) const { return i >= 1 && i <= count() ? ListText[i] : QString(); }
    float value(int i) const { return i >= 1 && i <= count() ? ListValue[size_t(i)] : 0.0f; }
};

OXLEN_MAIN_EXPORT ValueList ParseValueList(QStringView text);

}  // namespace oxl::main
