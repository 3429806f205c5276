/*
 * Carries the analysis set-up between the engine and the window's working copy. Loading reads the
 * records, lays the parameter lists into fixed-length text buffers and puts the step values behind
 * an unused first element. Handing back takes that element off again and sends the records in the
 * order the caller picks. The step count inside ParamAnalysis must match the list sent with it, so
 * stepsForEngine has to run before that record goes out.
 */
#include "mixsim/analysis/analysis_records.h"

#include <algorithm>

namespace oxl::mixsim {

namespace {

// The engine writes into a copy; the text comes back left-aligned in a buffer of the same length.
template <typename Call>
void roundTrip(std::string& buffer, Call call) {
    const size_t length = buffer.size();
    std::string copy = buffer;
    call(copy);
    // Without a NUL the whole copy counts as text. The cut also drops whatever stood behind the
    // NUL, so nothing of a longer, older list survives: R1, a NUL and leftovers in an 8-character
    // buffer become R1 and six blanks.
    const size_t end = copy.find('\0');
    if (end != std::string::npos) copy.resize(end);
    copy.resize(length, ' ');
    buffer = copy;
}

}  // namespace

void GetDCSweepCompParam(std::string& buffer, int32_t which) {
    roundTrip(buffer, [which](std::string& s) { mm::MM_GetDCSweepCompParam(s, which); });
}

void MCGetCompParam(std::string& buffer, int32_t which) {
    roundTrip(buffer, [which](std::string& s) { mm::MM_MCGetCompParam(s, which); });
}

void GetParamAnalysisSweepCompParam(std::string& buffer) {
    roundTrip(buffer, [](std::string& s) { mm::MM_GetParamAnalysisSweepCompParam(s); });
}

std::vector<std::string> ParamListEntries(const std::string& buffer) {
    std::vector<std::string> out;
    size_t from = 0;
    // The bound is inclusive, so an empty last item still gets a pass and is dropped. When no
    // comma is left, from becomes size + 1 and ends the loop. The text "R1, ,C 2 " gives "R1" and
    // "C 2".
    while (from <= buffer.size()) {
        size_t comma = buffer.find(',', from);
        if (comma == std::string::npos) comma = buffer.size();
        std::string item = buffer.substr(from, comma - from);
        const size_t a = item.find_first_not_of(' ');
        const size_t b = item.find_last_not_of(' ');
        if (a != std::string::npos) out.push_back(item.substr(a, b - a + 1));
        from = comma + 1;
    }
    return out;
}

void AnalysisRecords::loadFromEngine() {
    mm::MM_SimOption_GetValue(SimOption);
    mm::MM_TDSim_GetValue(TDSim);
    mm::MM_ACSim_GetValue(ACSim);
    // Both lists go into one buffer: it ends with component 2's.
    GetDCSweepCompParam(DCParamListText, 0);
    GetDCSweepCompParam(DCParamListText, 1);
    mm::MM_DCSim_GetValue(DCSim);
    MCGetCompParam(MCCompParamText, 0);
    MCGetCompParam(MCCompParamText, 1);
    GetParamAnalysisSweepCompParam(ParamSweepCompParamText);
    mm::MM_SenSty_GetValue(SenSty);
    mm::MM_Fourier_GetValue(Fourier);
    mm::MM_MonteCarlo_GetValue(MonteCarlo);
    mm::MM_ParamAnalysis_GetValue(ParamAnalysis);
    // The whole step list: trimming it to one value would hand the engine StepCount values of which
    // only the first is real at the next write-back.
    std::vector<float> steps;
    mm::MM_ParamAnalysis_GetSteps(steps);
    StepValues.assign(1, 0.0f);
    StepValues.insert(StepValues.end(), steps.begin(), steps.end());
    if (StepValues.size() < 2) StepValues.resize(2, 0.0f);
}

std::vector<float> AnalysisRecords::stepsForEngine() {
    const int32_t held = static_cast<int32_t>(StepValues.size()) - 1;
    // The cut count is written back into the record as well. A list of size 4 holds 3 values, so a
    // count of 5 becomes 3 and a count of -1 becomes 0.
    ParamAnalysis.stepCount = std::clamp(ParamAnalysis.stepCount, 0, std::max(held, 0));
    return std::vector<float>(StepValues.begin() + 1, StepValues.begin() + 1 + ParamAnalysis.stepCount);
}

void AnalysisRecords::setStepValues(const std::vector<float>& values) {
    StepValues.assign(1, 0.0f);
    StepValues.insert(StepValues.end(), values.begin(), values.end());
    ParamAnalysis.stepCount = static_cast<int32_t>(values.size());
    if (StepValues.size() < 2) StepValues.resize(2, 0.0f);
}

void AnalysisRecords::handToEngine(Order order) {
    mm::MM_SimOption_SetValue(SimOption);
    mm::MM_TDSim_SetValue(TDSim);
    mm::MM_ACSim_SetValue(ACSim);
    // Taken before either branch, because the call may lower the stepCount that ParamAnalysis
    // carries to the engine.
    const std::vector<float> steps = stepsForEngine();
    if (order == Order::Accept) {
        mm::MM_DCSim_SetValue(DCSim);
        mm::MM_ParamAnalysis_SetValue(ParamAnalysis, steps);
    } else {
        mm::MM_ParamAnalysis_SetValue(ParamAnalysis, steps);
        mm::MM_DCSim_SetValue(DCSim);
    }
    mm::MM_MonteCarlo_SetValue(MonteCarlo);
    // Continue ends here: sensitivity and Fourier settings edited in the window do not reach the
    // engine with it.
    if (order == Order::Continue) return;
    mm::MM_SenSty_SetValue(SenSty);
    mm::MM_Fourier_SetValue(Fourier);
}

}  // namespace oxl::mixsim
