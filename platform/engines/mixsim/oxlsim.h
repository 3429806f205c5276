#pragma once
// The mixed-mode engine OXLSIM2K: the simulator module hands it the flat circuit "$$MM_FLAT_CIRCUIT$$" and
// two mapping tables, lets it preprocess, edits analysis records and test points through it, runs the
// analyses and fetches result records. The engine translates the flat circuit into an ngspice netlist with
// XSPICE code models (platform/engines/mixsim/translate.h), runs it in the shared session and keeps its own
// state in the design.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "oxlsim_export.h"
#include "platform/engines/mixsim/translate.h"

class QWidget;

namespace oxl::mm {

struct ProbeRecord {
    int32_t index = -1;  // test-point index, -1 none; MM_AddTp writes the new index
    int32_t flags = 0;
    int32_t kind = 0;
    int32_t x = 0, y = 0;
    // The label of a test point: its turn in thousandths of a degree and its text size (character width and
    // height in the vector font's sixths; 0 the window's default size). MM_AddTp and MM_UpdateTp keep them,
    // MM_GetAllTp gives them back.
    int32_t angle = 0;
    int32_t textWidth = 0, textHeight = 0;
    int32_t pickDistance = 0;
    int32_t page = 0;
    std::string label;
    QWidget* window = nullptr;
    int32_t net = 0, component = 0, entry = 0;
};
struct FlatNetInfo {
    int32_t flatNet = 0, hierarchy = 0, net = 0, outerHierarchy = 0, outerNet = 0;
};
struct FlatCompInfo {
    int32_t flatComponent = 0, hierarchy = 0, component = 0;
};
struct McrData {
    int32_t recordKind = 0;  // 0 x axis, 1 analog trace, 2 x axis of a logic set, 3 logic trace
    std::span<const std::byte> data;
    std::string traceName;
    int32_t byteCount = 0;
    std::string traceLabel;
};
struct SimOption {
    float ambientTemp = 27, maxIterError = 1e-6f;
    int32_t iterLimit = 100, floatPrecision = 3, minVoltUnit = -6, minCurrUnit = -6, showIterErrors = 0,
            showTpValues = 1, analysisMask = 1;
};
struct TDSim {
    float stepTime = 1e-6f, timeLimit = 1e-3f;
    int32_t initLC = 0, showWaveform = 1, status1 = 0, status2 = 0, status3 = 0;
};
struct Fourier {
    float fundFreq = 1000;
    int32_t harmonics = 9, polyDegree = 1;
};
struct ACSim {
    float startFreq = 10, endFreq = 1e6f;
    int32_t pointsPerDecade = 10, phaseRange = 0, inSource = 0, outSource = 0, outputMask = 4 | 8,
            showWaveform = 1, status1 = 0, status2 = 0, status3 = 0;
};
struct DCSim {
    // sweepVar1: 1 temperature, 0 component parameter; sweepMode: 0 linear, 1 logarithmic
    uint8_t sweepVar1 = 0, sweepMode1 = 0, sweepMode2 = 0, useComp2 = 0;
    int32_t pickedComp = 0, comp1 = 0, comp2 = 0, param1 = 0, param2 = 0, paramIndex1 = 0, paramIndex2 = 0,
            pointsPerDecade1 = 10, pointsPerDecade2 = 10, status1 = 0, status2 = 0, status3 = 0,
            showWaveform = 1, reserved = 0;
    float start1 = 0, end1 = 100, start2 = 0, end2 = 0, step1 = 10, step2 = 1;
    std::string unitText1, unitText2, paramName1, paramName2;
};
struct ParamAnalysis {
    uint8_t sweepVar = 1, sweepMode = 0, analysisType = 0;  // sweepVar 1 temperature
    int32_t comp = 0, reserved8 = 0, paramIndex = 0, pointsPerDecade = 10, reserved20[3] = {0, 0, 0},
            showWaveform = 1, stepCount = 0;
    float start = 0, end = 100, step = 25;
    std::string unitText, paramName;
};
struct MonteCarlo {
    uint8_t deviation = 0;  // 0 uniform, 1 normal
    int32_t pickedComp = 0, comp1 = 0, comp2 = 0, useComp2 = 0, reserved20[2] = {0, 0}, paramIndex1 = 0,
            paramIndex2 = 0, tolerance1 = 5, tolerance2 = 5, outputMeasure = 1, samples1 = 20, samples2 = 1,
            reserved56 = 0;
    float time = 0, voltage = 0, current = 0;
    std::string paramName1, paramName2;
};
struct SenSty {
    float changePercent = 1;
};

using ProgressCallback = std::function<int(std::string_view text, int32_t percent)>;
using DiagramCallback = std::function<int(int32_t ignored, int32_t kind)>;

// Life cycle
OXLSIM_EXPORT int MM_Init();
OXLSIM_EXPORT int MM_SaveWork();
OXLSIM_EXPORT int MM_Exit();
// The simulator closes: the circuits and plots the layer left in the SPICE engine go, with what the layer
// kept of them (nothing of another caller's); 1.
OXLSIM_EXPORT int MM_ReleaseEngine();

// Flat circuit
OXLSIM_EXPORT int MM_PutFlatCompNetNumber(int32_t compCountPlus1, int32_t nodeCountPlus1);
OXLSIM_EXPORT int MM_PutFlatNetInfo(const FlatNetInfo& info, int32_t i);
OXLSIM_EXPORT int MM_PutFlatCompInfo(const FlatCompInfo& info, int32_t i);

// Preprocess
OXLSIM_EXPORT int MM_SetHierarchy(int32_t simulate, int32_t previous);
// `meanwhile` runs while the engine parses the translated circuit, when it gets that far: work of the
// caller's that needs neither the engine nor the kernel's flat circuit.
OXLSIM_EXPORT int MM_Preprocess(PreprocessResult& result, std::string& message, int32_t pass,
                                const std::function<void()>& meanwhile = {});
OXLSIM_EXPORT int MM_CreateMixSimNetMap();
OXLSIM_EXPORT int32_t MM_GetAngNetSize();
OXLSIM_EXPORT int32_t MM_GetDigNetSize();
OXLSIM_EXPORT int32_t MM_GetAngNet(int32_t i);
OXLSIM_EXPORT int32_t MM_GetDigNet(int32_t i);

// Analysis records
OXLSIM_EXPORT int MM_SimOption_GetValue(SimOption& r);
OXLSIM_EXPORT int MM_SimOption_SetValue(const SimOption& r);
OXLSIM_EXPORT int MM_TDSim_GetValue(TDSim& r);
OXLSIM_EXPORT int MM_TDSim_SetValue(const TDSim& r);
OXLSIM_EXPORT int MM_Fourier_GetValue(Fourier& r);
OXLSIM_EXPORT int MM_Fourier_SetValue(const Fourier& r);
OXLSIM_EXPORT int MM_ACSim_GetValue(ACSim& r);
OXLSIM_EXPORT int MM_ACSim_SetValue(const ACSim& r);
OXLSIM_EXPORT int MM_DCSim_GetValue(DCSim& r);
OXLSIM_EXPORT int MM_DCSim_SetValue(const DCSim& r);
OXLSIM_EXPORT int MM_MonteCarlo_GetValue(MonteCarlo& r);
OXLSIM_EXPORT int MM_MonteCarlo_SetValue(const MonteCarlo& r);
OXLSIM_EXPORT int MM_SenSty_GetValue(SenSty& r);
OXLSIM_EXPORT int MM_SenSty_SetValue(const SenSty& r);
OXLSIM_EXPORT int MM_ParamAnalysis_GetValue(ParamAnalysis& r);
OXLSIM_EXPORT int MM_ParamAnalysis_SetValue(const ParamAnalysis& r, std::span<const float> steps);
OXLSIM_EXPORT int MM_ParamAnalysis_GetSteps(std::vector<float>& steps);

OXLSIM_EXPORT int MM_DCSimSelectComp(const ProbeRecord& probe);
OXLSIM_EXPORT int MM_MCSelectComp(const ProbeRecord& probe);
OXLSIM_EXPORT int MM_ParamAnalysisSelectComp(const ProbeRecord& probe);
OXLSIM_EXPORT int MM_HierSetDCSweepPar(int32_t flat1, int32_t flat2, int32_t nested);
OXLSIM_EXPORT int MM_HierSetParameterSweepPar(int32_t flat);
OXLSIM_EXPORT int MM_HierSetMonteCarloSweepPar(int32_t flat1, int32_t flat2, int32_t use2);

// Runs
OXLSIM_EXPORT int MM_BPSimulation();
OXLSIM_EXPORT int MM_TDSimulation(int32_t& count1, int32_t& count0, int32_t mode, ProgressCallback progress);
OXLSIM_EXPORT int MM_DCSimulation(int32_t& count1, int32_t& count0, int32_t mode, ProgressCallback progress);
OXLSIM_EXPORT int MM_DCNestedSimulation(int32_t& count1, int32_t& count0, int32_t mode,
                                        ProgressCallback progress);
OXLSIM_EXPORT int MM_ACSimulation(int32_t& count1, int32_t& count0, int32_t mode, ProgressCallback progress);
OXLSIM_EXPORT int MM_ParameterAnalysis(int32_t& count1, int32_t& count0, int32_t mode,
                                       DiagramCallback diagram, ProgressCallback progress);
OXLSIM_EXPORT int MM_MonteCarlo(int32_t mode, ProgressCallback progress);
OXLSIM_EXPORT int MM_Sensitivity(ProgressCallback progress);
OXLSIM_EXPORT int MM_FourierAnalysis(ProgressCallback progress);
OXLSIM_EXPORT int MM_Abort();
OXLSIM_EXPORT int MM_Break();

// Results
OXLSIM_EXPORT int MM_GetMcrData(int32_t set, int32_t last, int32_t index, McrData& data, int32_t kind);

// Test points and recorded values
OXLSIM_EXPORT int32_t MM_TpCount();
OXLSIM_EXPORT int MM_GetAllTp(int32_t i, ProbeRecord& probe);
OXLSIM_EXPORT int16_t MM_CheckTp(ProbeRecord& probe);
OXLSIM_EXPORT int MM_AddTp(ProbeRecord& probe);
// Moves test point `index`'s label to (x, y) with the probe's turn and size; it goes on probing what it
// probed.
OXLSIM_EXPORT int MM_UpdateTp(ProbeRecord& probe);
OXLSIM_EXPORT int MM_DeleteTp(ProbeRecord& probe);
OXLSIM_EXPORT int MM_DeleteAllTp();
OXLSIM_EXPORT int MM_TpNetEntryInfo(ProbeRecord& probe);
OXLSIM_EXPORT std::optional<std::string> MM_SaveTp(ProbeRecord& probe);
OXLSIM_EXPORT int MM_TestpointSave(const std::filesystem::path& file);
OXLSIM_EXPORT int MM_TestpointOpen(const std::filesystem::path& file);

// Multimeter: show or hide its window, read the value at a point, take the present reading as zero. Each
// returns 0 when it could not act (no application window, nothing under the point, no numeric reading).
OXLSIM_EXPORT int MM_MultimeterActive();
OXLSIM_EXPORT int MM_MultiMeterDeactivate();
OXLSIM_EXPORT int MM_MultimeterPutValue(const ProbeRecord& probe);
OXLSIM_EXPORT int MM_MultimeterPutNull();

// Parameters
OXLSIM_EXPORT int MM_GetDCSweepCompParam(std::string& list, int32_t which);
OXLSIM_EXPORT int MM_MCGetCompParam(std::string& list, int32_t which);
OXLSIM_EXPORT int MM_GetParamAnalysisSweepCompParam(std::string& list);
OXLSIM_EXPORT int32_t MM_GetSimParamCount(const ProbeRecord& probe, std::string& description);
OXLSIM_EXPORT int MM_SimSample(int32_t i, std::string& sample, int32_t mode);
OXLSIM_EXPORT int MM_DropDownListSel(int32_t param, int32_t choice);
OXLSIM_EXPORT int MM_SetParamValue(float value, int32_t param);
OXLSIM_EXPORT int MM_ParamAccept(int32_t componentId);
OXLSIM_EXPORT int MM_ParamCancel();
OXLSIM_EXPORT int MM_GetParamValues(std::string& desc, std::string& code, std::string& variant,
                                    std::string& simFunction, std::string_view entry,
                                    std::string_view libraryPath);
OXLSIM_EXPORT int MM_Device(std::string_view entry, std::string_view libraryPath, int32_t paramCount,
                            int16_t kind);
OXLSIM_EXPORT int MM_SimSaveParam(std::string_view entry, std::string_view model, std::string_view desc,
                                  std::string_view fileName, std::string_view libraryPath);

OXLSIM_EXPORT int MM_EnableHlpSetButton();
OXLSIM_EXPORT int MM_HelpFile(std::string& file, std::string& key);
OXLSIM_EXPORT int MM_SetupParam(QWidget* owner);

// The lines last loaded into the engine.
OXLSIM_EXPORT const std::vector<std::string>& lastNetlist();

// Fixes the Monte Carlo generator's seed (0: a new seed per run); for tests.
OXLSIM_EXPORT void setMonteCarloSeed(uint32_t seed);

// The folder of "MixMode.out" (JobDir of the settings when not set).
OXLSIM_EXPORT void setJobFolder(const std::filesystem::path& folder);

// The folder whose "*.SFL" files the engine reads (LibDir of the settings when not set).
OXLSIM_EXPORT void setFunctionFolder(const std::filesystem::path& folder);

}  // namespace oxl::mm
