#pragma once
// The SPICE engine layer as the SPICE console calls it: one command line at a time, the engine's status texts
// to one list and its messages to another. A run ("path=" first) leaves "RAWSPICE.RAW" and "OXSPICE.OUT" in
// its work folder.
#include <string_view>

#include "oxspice2000_export.h"

namespace oxl::oxspice {

class LineSink {  // implemented by the console over its two list widgets
public:
    virtual void appendLine(std::string_view line) = 0;
    // A progress text ("tran: 45.2%") replaces the previous one of the same analysis, so a run shows one line
    // per analysis; a sink that cannot replace appends.
    virtual void replaceLastLine(std::string_view line) { appendLine(line); }

protected:
    ~LineSink() = default;
};

// Where a line comes from. A run's analyses leave their plots in the run's files and the engine frees them;
// the plots of analyses the user typed stay in the engine, as ngspice keeps them on its own, until a typed
// "destroy" or "remcirc" or another "source".
enum class LineOrigin { Run, Typed };

// 0 when the line was handled and the engine reported no error for it, 1 otherwise.
OXSPICE2000_EXPORT int SPcomm(std::string_view line, LineSink& statusList, LineSink& messageList,
                              LineOrigin origin = LineOrigin::Run);
// The folder relative file names of typed lines are found in while no run ("path=") has named its work
// folder.
OXSPICE2000_EXPORT void SetConsoleFolder(std::string_view folder);
// Removes the circuit and the results from the engine and forgets the run; the engine stays loaded.
OXSPICE2000_EXPORT void ShutdownEngine();

// The message every line gets when the engine library cannot be loaded.
inline constexpr std::string_view kNotAvailable =
    "SPICE engine not available (packages libngspice0, ngspice)";
inline constexpr std::string_view kRawFileName = "RAWSPICE.RAW";
inline constexpr std::string_view kOutFileName = "OXSPICE.OUT";

}  // namespace oxl::oxspice
