#pragma once
// Splits profile lines, prompts and commands at separator characters; one rule set for every caller.
#include <QString>
#include <QStringList>
#include <QStringView>

#include "oxl_shr_export.h"

namespace oxl::shr {

class OXL_SHR_EXPORT CommandTokenizer {
public:
    void Parse(QStringView text, QStringView separators);
    int Count() const;
    QString Token(int i) const;      // 1-based; "" beyond Count
    double TokenValue(int i) const;  // 1-based; i == 0 gives Count

private:
    QStringList fields_{QString()};
};

}  // namespace oxl::shr
