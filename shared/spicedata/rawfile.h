#pragma once
// The ASCII SPICE raw results file ("RAWSPICE.RAW" of a run, or one the user picks): plot headers, variable
// lines and values, each plot handed on after its own values. Values stay double until a viewer takes them.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "o2kspcdata_export.h"

namespace oxl::spicedata {

struct RawPlotHeader {
    QString Title, Date, Temperature, PlotName, Flags;
    int32_t VariableCount = 0, PointCount = 0;
};

// What one read leaves behind: every plot's header, and the variable lines and values of the last plot.
struct RawTables {
    std::vector<RawPlotHeader> Plots;
    QStringList VariableLines;      // "index,name,type"
    std::vector<double> Values;     // point after point; a complex value takes two places
    QStringList EventValues;        // event data: "0s", "1s", "Uu", ...
    int32_t DataKind = 0;           // 0 not recognised, 1 real, 2 complex, 3 event
    int32_t ValuesPerVariable = 0;  // 1, or 2 for complex data
    int32_t ValueLayout = 1;        // 1 real or event, 2 complex
};

// Where each plot goes after its values. `complete` is false when the value section stopped early.
struct RawHandOff {
    // A plot of two or more points (waveform results wanted); `points` counted from the values read.
    std::function<void(const RawTables&, int32_t plot, int32_t points)> waveform;
    // A single-point plot of any analysis but the operating point: the file is shown as text.
    std::function<void(const QString& path)> textView;
    // Standard-output results: the plot's values become results-table entries.
    std::function<void(const RawTables&, int32_t plot)> resultsTable;
};

struct RawReadOptions {
    int32_t ResultsKind = 1;      // 1 waveform, 2 standard output; anything else reads nothing
    int32_t CurrentAnalysis = 0;  // 5: the operating point
};

// "title: x" → "title:,x": trimmed, blanks and tabs as "," and empty fields dropped.
O2KSPCDATA_EXPORT QString NormalizeRawLine(const QString& line);

// Reads the file. status 0 read to its end; 1 (with `error`) when the path is empty, the file is missing,
// empty, not an ASCII raw file (binary values), or cannot be read. The file is closed on every path.
O2KSPCDATA_EXPORT void ReadRawFile(int32_t& status, const QString& path, const RawReadOptions& options,
                                   const RawHandOff& handOff, RawTables& tables, QString* error = nullptr);

}  // namespace oxl::spicedata
