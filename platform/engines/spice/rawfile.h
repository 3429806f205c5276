#pragma once
// The ASCII SPICE raw format the suite's raw-file reader and the engine's own "load" command read. Plots are
// written from memory, so the writer is testable without the engine.
#include <complex>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "oxspice2000_export.h"

namespace oxl::oxspice {

struct RawVariable {
    std::string name;
    std::string type;                           // "time", "voltage", "event", ...
    std::vector<double> real;                   // real plots
    std::vector<std::complex<double>> complex;  // complex plots (a real vector may stay in `real`)
    std::vector<std::string> states;            // event plots ("0s", "1s", "Uu", ...)
};

struct RawPlot {
    enum class Flags { Real, Complex, Event };
    std::string title, date, name;
    Flags flags = Flags::Real;
    std::size_t points = 0;
    std::vector<RawVariable> variables;
};

// One plot, exactly as the engine's own ASCII writer lays it out, handed to `sink` in chunks.
OXSPICE2000_EXPORT void writeRawPlot(const RawPlot& plot, const std::function<void(std::string_view)>& sink);
OXSPICE2000_EXPORT std::string rawPlotText(const RawPlot& plot);

// %.15e in the C locale, whatever the process locale says.
OXSPICE2000_EXPORT std::string rawNumber(double value);

// The event plot: after an operating point one point (each node's state there), after a transient the sorted
// union of the nodes' change times with each node's last state at or before that time ("Uu" before its
// first).
struct EventNode {
    std::string name;  // already in the suite's form
    struct Sample {
        bool dcop = false;
        double time = 0;
        std::string value;
    };
    std::vector<Sample> samples;
};
OXSPICE2000_EXPORT RawPlot eventPlot(const std::string& title, const std::string& date,
                                     const std::string& name, const std::vector<EventNode>& nodes,
                                     bool transient);

}  // namespace oxl::oxspice
