#pragma once
// The eight analysis records of the mixed-mode engine as the analysis window edits them, the three
// parameter-list buffers and the step values that travel with them. The engine holds the authoritative
// set-up; this is the window's working copy, loaded whole when the window opens and handed back whole.
#include <string>
#include <vector>

#include "o2ksim_export.h"
#include "platform/engines/mixsim/oxlsim.h"

namespace oxl::mixsim {

// Analysis mask bits, in run order.
enum AnalysisBit : int32_t {
    BitBiasPoint = 1,
    BitTransient = 2,
    BitParameter = 4,
    BitDCSweep = 8,
    BitACSweep = 16,
    BitMonteCarlo = 32,
    BitSensitivity = 64,
    BitFourier = 128,
};

// Kind codes of the result sets handed to the waveform viewer.
constexpr int32_t DCSweepKind = 3;
constexpr int32_t NestedDCSweepKind = 4;
constexpr int32_t ACSweepKind = 5;
constexpr int32_t TransientKind = 6;

// The length the parameter-list buffers keep.
constexpr int ParamListLength = 1024;

struct O2KSIM_EXPORT AnalysisRecords {
    mm::SimOption SimOption;
    mm::TDSim TDSim;
    mm::Fourier Fourier;
    mm::ACSim ACSim;
    mm::DCSim DCSim;
    mm::ParamAnalysis ParamAnalysis;
    mm::MonteCarlo MonteCarlo;
    mm::SenSty SenSty;
    std::string DCParamListText = std::string(ParamListLength, ' ');
    std::string MCCompParamText = std::string(ParamListLength, ' ');
    std::string ParamSweepCompParamText = std::string(ParamListLength, ' ');
    // Element 0 unused; elements 1..StepCount hold the step values.
    std::vector<float> StepValues = std::vector<float>(2, 0.0f);

    // FormFill's engine part: every record, the three buffers and the whole step list.
    void loadFromEngine();

    // The write-back orders of "Accept", "Start" and "Continue".
    enum class Order { Accept, Start, Continue };
    void handToEngine(Order order);

    // The step values the engine gets with ParamAnalysis: exactly StepCount of them (the count is cut
    // to the values the list holds, never padded with invented ones).
    std::vector<float> stepsForEngine();
    void setStepValues(const std::vector<float>& values);  // values 1..n; sets StepCount
};

// The engine's parameter-list calls on a fixed-length buffer: the text laid back left-aligned, the
// buffer keeping its length.
O2KSIM_EXPORT void GetDCSweepCompParam(std::string& buffer, int32_t which);
O2KSIM_EXPORT void MCGetCompParam(std::string& buffer, int32_t which);
O2KSIM_EXPORT void GetParamAnalysisSweepCompParam(std::string& buffer);
// The entries of a parameter list (its ","-separated names, blanks trimmed, empty ones dropped).
O2KSIM_EXPORT std::vector<std::string> ParamListEntries(const std::string& buffer);

}  // namespace oxl::mixsim
