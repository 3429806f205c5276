#pragma once
// The run of the analyses: RunAnalyses and its eight runners, the progress callback, and the hand-off of
// results to the waveform viewer ("O2KDIAGR") and of the engine's text output to the text viewer.
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mixsim/analysis/analysis_records.h"
#include "o2ksim_export.h"

namespace oxl::shr {
class WaveformData;
struct WaveCurve;
}  // namespace oxl::shr

namespace oxl::mixsim {

class SimWindowApi;

// One engine result record as the viewer's curve, copied once from the engine's span: kinds 0-2 its bytes as
// floats, kind 3 its bytes as packed logic states; name and unit cut to their sizes. A record without bytes
// gives an empty curve (kind 0, no names); values beyond the engine's bytes stay 0.
O2KSIM_EXPORT shr::WaveCurve curveOf(const mm::McrData& r);

// "MMS_<analysis name trimmed> <time text>".
O2KSIM_EXPORT QString MakeMmsName(const QString& TimeText, const QString& AnalysisName);

class O2KSIM_EXPORT SimAnalysisRun {
public:
    SimAnalysisRun(SimWindowApi& window, AnalysisRecords& records);
    ~SimAnalysisRun();

    // The job folder whose "MixMode.out" the sensitivity, Fourier and Monte Carlo runs show.
    QString JobDir;

    // Runs the analyses of SimOption.AnalysisMask on the flat circuit; RunMode 0 start, 1 continue.
    void RunAnalyses(int32_t RunMode);

    void RunBiasPoint();
    void RunTransient(int32_t RunMode);
    void RunParameterAnalysis(int32_t RunMode);
    void RunDCSweep(int32_t RunMode, int32_t hierarchy);
    void RunACSweep(int32_t RunMode);
    void RunMonteCarlo(int32_t RunMode);
    void RunSensitivity();
    void RunFourier();

    int SimProgressCallback(std::string_view text, int32_t percent);
    // Engine records of the last run to the waveform viewer; 0 always.
    int ShowAnalysisDiagram(int32_t Ignored, int32_t Kind);
    // A text file to the text viewer; ErrorFlag 1 when it cannot be read or shown.
    void ViewFile(int32_t& ErrorFlag, const QString& FileName);

    int32_t ResultCount1 = 0, ResultCount2 = 0, ResultTotal = 0;
    QString ResultSetName;
    std::vector<mm::McrData> McrDataList;
    // The last published set (kept until the next hand-off).
    shr::WaveformData* waveformData() const { return mcrData_.get(); }
    int32_t& LastPercent() { return lastPercent_; }

private:
    int32_t lastPercent_ = 0;  // the last percent drawn: a smaller one starts a new bar
    QString msg(const char* english, const char* number);
    void status(const char* english, const char* number);
    void progressOn();
    void progressOff();
    void markChanged();
    int32_t findFlat(int32_t comp1, int32_t comp2, int32_t hierarchy, bool wantComp2, int32_t& flat2);
    mm::ProgressCallback progress();
    QString timeText() const;
    bool refuse(const char* english, const char* number, const char* titleEnglish, const char* titleNumber);

    SimWindowApi& window_;
    AnalysisRecords& r_;
    std::unique_ptr<shr::WaveformData> mcrData_;
};

}  // namespace oxl::mixsim
