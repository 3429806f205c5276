#pragma once
// Results out of the SPICE editor: each plot of a waveform run becomes a signal set for the waveform viewer
// (names after the design's nets and sources, or the engine's own; the chosen parts of complex values; event
// data as steps or packed logic states), and text results go to the text viewer. The viewers are reached
// through a port the editor fills, so this stays free of windows.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "o2kspcdata_export.h"
#include "platform/shr/waveform.h"
#include "shared/spicedata/rawfile.h"

namespace oxl::spicedata {

// The data set name of analysis 1..9 ("OXS_TRAN_ANALYSIS"; "" for the operating point) and the viewer's
// analysis type code.
O2KSPCDATA_EXPORT QString AnalysisBaseName(int32_t analysis);
O2KSPCDATA_EXPORT int32_t AnalysisTypeCode(int32_t analysis);
// Base name, "_" and date and time; fileSafe puts "_" for every "/" and ":" (a name for kept files).
O2KSPCDATA_EXPORT QString AnalysisDataSetName(int32_t analysis, bool fileSafe,
                                              const QDateTime& when = QDateTime::currentDateTime());

// Degrees in (-180, 180], or [0, 360) with fullCircle.
O2KSPCDATA_EXPORT double PhaseAngle(double imag, double real, bool fullCircle);
// Degrees in [0, 360).
O2KSPCDATA_EXPORT double VectorAngle(double x, double y);
// 20 log10 of a magnitude; -300 dB for 0 (the logarithm has no value there).
O2KSPCDATA_EXPORT double Decibels(double magnitude);

enum ComplexPart : int32_t {
    PartReal = 4,
    PartImag = 8,
    PartMagnitude = 16,
    PartPhase = 32,
    PartDb = 64,
    PartFullCircle = 128
};

struct SignalOptions {
    bool DesignNames = true;       // names after the design's nets and components
    int32_t ComplexParts = 0;      // ComplexPart bits; none: the real part
    bool LogicWaveform = false;    // event data as packed logic states
    QString HierarchyDisplayPath;  // put before design names ("SUB1:")
    // Design names of net and component numbers; "" when there is none (the engine's name is kept).
    std::function<QString(int32_t net)> netName;
    std::function<QString(int32_t component)> componentName;
};

// The signals of the current plot of `raw` (its values, `points` of them).
O2KSPCDATA_EXPORT shr::ViewerSignals BuildViewerSignals(const RawTables& raw, int32_t points,
                                                        const SignalOptions& options);

// What a hand-off needs of the program: start the viewer when needed, the published set, the command.
struct ViewerPort {
    std::function<bool()> ensureWaveformViewer;                             // false: cannot start
    std::function<void(const shr::WaveformResult& result)> publishResults;  // to the waveform-data object
    std::function<void(const QString& target, const QString& command)> sendCommand;
    std::function<bool(const QString& path)> showTextFile;  // text viewer: shell or "NF" command
};

// Hands one plot to the waveform viewer: source 2, the data set name and type, the signals, then
// "O2KDIAGR,UP". false (with `error`) when the viewer cannot be reached.
O2KSPCDATA_EXPORT bool SendResultsToWaveformViewer(const shr::ViewerSignals& signalSet,
                                                   const QString& dataSetName, int32_t analysisType,
                                                   const ViewerPort& port, QString* error = nullptr);

// status 0 when the file can be read and the text viewer took it; 1 otherwise.
O2KSPCDATA_EXPORT int32_t ViewTextFile(const QString& path, const ViewerPort& port);

}  // namespace oxl::spicedata
