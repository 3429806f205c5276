#pragma once
// One SPICE run from prepared engine lines to imported results: the console runs the lines, then the raw file
// "RAWSPICE.RAW" and the standard output "OXSPICE.OUT" of the work folder are imported, shown or kept.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "o2kspcdata_export.h"
#include "shared/spicedata/rawfile.h"
#include "shared/spicedata/results.h"

namespace oxl::spicedata {

class RunLineSink {
public:
    virtual void appendLine(const QString& line) = 0;

protected:
    ~RunLineSink() = default;
};

// The console's side of a run: sends every line to the engine in order and returns when the engine is done.
class EngineRunner {
public:
    virtual void runLines(const QStringList& lines, RunLineSink& status, RunLineSink& messages) = 0;

protected:
    ~EngineRunner() = default;
};

struct RunVariables {
    int32_t ResultsKind = 0;  // 0 none, 1 waveforms, 2 operating point, 3 textual results
    int32_t StandardOutputWanted = 0;
    bool AllAnalysesRun = false;
    int32_t CurrentAnalysis = 0;
    QString WorkFolder;
    QStringList EngineCommands;
    QString DataSetName;  // analysis name, "_", date and time: the name kept result files get
};

// What the run needs of the window and the viewers.
struct RunServices {
    std::function<void(const QString& text)> statusText;
    // The localised text of a message (English text and number); the English text without it.
    std::function<QString(const char* english, const char* number)> message;
    // Claims (true) or releases (false) the waveform viewer; false when it is busy.
    std::function<bool(bool claim)> setDiagramBusy;
    std::function<void(const QString& text)> showMessage;  // a message box
    std::function<int32_t(const QString& path)> viewTextFile;
    RawHandOff handOff;                           // waveforms, the text view of single points
    std::vector<ResultEntry>* results = nullptr;  // operating-point results, rebuilt by each import
};

// status: the last file step's result (0 done, 1 failed); unchanged when nothing was to be imported. A busy
// waveform viewer ends the run with status 1 and a message, nothing imported.
O2KSPCDATA_EXPORT void RunSimulationAndImport(int32_t& status, const RunVariables& run, EngineRunner& engine,
                                              RunLineSink& statusList, RunLineSink& messageList,
                                              const RunServices& services);

// A name in `folder` for a kept result file: `base` + `extension`, or with "_2", "_3", ... when taken.
O2KSPCDATA_EXPORT QString UniqueResultName(const QString& folder, const QString& base,
                                           const QString& extension);

}  // namespace oxl::spicedata
