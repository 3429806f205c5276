#include "platform/engines/spice/rawfile.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace oxl::oxspice {

std::string rawNumber(double value) {
    char buffer[64];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 15);
    if (ec != std::errc()) return "0.000000000000000e+00";
    return std::string(buffer, ptr);
}

namespace {

std::string valueText(const RawPlot& plot, const RawVariable& v, std::size_t i) {
    switch (plot.flags) {
        case RawPlot::Flags::Event:
            return i < v.states.size() ? v.states[i] : std::string("Uu");
        case RawPlot::Flags::Complex: {
            std::complex<double> c;
            if (i < v.complex.size())
                c = v.complex[i];
            else if (i < v.real.size())
                c = v.real[i];
            return rawNumber(c.real()) + "," + rawNumber(c.imag());
        }
        case RawPlot::Flags::Real:
            break;
    }
    return rawNumber(i < v.real.size() ? v.real[i] : 0.0);
}

}  // namespace

std::string rawPlotText(const RawPlot& plot) {
    std::string out;
    out.reserve(256 + plot.points * plot.variables.size() * 26);
    out += "Title: " + plot.title + "\n";
    out += "Date: " + plot.date + "\n";
    out += "Plotname: " + plot.name + "\n";
    out += "Flags: ";
    out += plot.flags == RawPlot::Flags::Real      ? "real"
           : plot.flags == RawPlot::Flags::Complex ? "complex"
                                                   : "event";
    out += "\n";
    out += "No. Variables: " + std::to_string(plot.variables.size()) + "\n";
    out += "No. Points: " + std::to_string(plot.points) + "\n";
    out += "Variables:\n";
    for (std::size_t k = 0; k < plot.variables.size(); ++k)
        out +=
            "\t" + std::to_string(k) + "\t" + plot.variables[k].name + "\t" + plot.variables[k].type + "\n";
    out += "Values:\n";
    for (std::size_t i = 0; i < plot.points; ++i) {
        for (std::size_t k = 0; k < plot.variables.size(); ++k) {
            out += k == 0 ? " " + std::to_string(i) + "\t" : std::string("\t");
            out += valueText(plot, plot.variables[k], i);
            out += "\n";
        }
        out += "\n";
    }
    return out;
}

RawPlot eventPlot(const std::string& title, const std::string& date, const std::string& name,
                  const std::vector<EventNode>& nodes, bool transient) {
    RawPlot plot;
    plot.title = title;
    plot.date = date;
    plot.name = name;
    plot.flags = RawPlot::Flags::Event;
    if (!transient) {
        plot.points = 1;
        for (const auto& node : nodes) {
            RawVariable v{node.name, "event", {}, {}, {}};
            // The state at the operating point: its last entry of the bias-point solution, else the first.
            std::string value = "Uu";
            bool found = false;
            for (const auto& s : node.samples)
                if (s.dcop || s.time <= 0) {
                    value = s.value;
                    found = true;
                }
            if (!found && !node.samples.empty()) value = node.samples.front().value;
            v.states.push_back(value);
            plot.variables.push_back(std::move(v));
        }
        return plot;
    }
    std::set<double> times;
    for (const auto& node : nodes)
        for (const auto& s : node.samples) times.insert(s.time);
    plot.points = times.size();
    RawVariable time{"time", "time", {}, {}, {}};
    for (double t : times) time.states.push_back(rawNumber(t));
    plot.variables.push_back(std::move(time));
    for (const auto& node : nodes) {
        RawVariable v{node.name, "event", {}, {}, {}};
        auto samples = node.samples;
        std::stable_sort(samples.begin(), samples.end(),
                         [](const auto& a, const auto& b) { return a.time < b.time; });
        std::size_t next = 0;
        std::string state = "Uu";
        for (double t : times) {
            while (next < samples.size() && samples[next].time <= t) state = samples[next++].value;
            v.states.push_back(state);
        }
        plot.variables.push_back(std::move(v));
    }
    return plot;
}

}  // namespace oxl::oxspice
