#pragma once
// Operating-point results tied back to the design: the engine's variable names taken apart into node and
// element numbers and subcircuit paths, and the result marks of a circuit given their values.
#include <QString>
#include <cstdint>
#include <vector>

#include "o2kspcdata_export.h"
#include "shared/spicedata/rawfile.h"
#include "shared/spicedata/records.h"

namespace oxl::spicedata {

struct ResultEntry {
    int32_t Kind = 0;  // 1 node voltage, 2 branch current, 3 event node, 4 device quantity, 0 unknown
    int32_t Number = 0, SecondNumber = 0;
    QString Letter, Suffix;
    double Value = 0, SecondValue = 0;
    QString Path, SecondPath;
};

// Takes the subcircuit path out of a name that holds ":": "v(x1:x2:3)" → "x1:x2:" and "v(3)".
O2KSPCDATA_EXPORT void SplitHierarchyPath(QString& name, QString& path, bool wholePrefix);

// Appends one entry per variable line of the current plot of `raw` (an operating-point plot).
O2KSPCDATA_EXPORT void BuildResultsTable(const RawTables& raw, std::vector<ResultEntry>& table);

}  // namespace oxl::spicedata
