/*
 * Turns results held in memory into the text of an ASCII raw file. The text collects in a buffer
 * and goes to the caller's sink in pieces of about a megabyte, so a long result never has to stand
 * in memory as one string. The plot's point count decides how many blocks are written, and a
 * variable with too few values is padded. Event nodes are first merged onto one time axis, and
 * those times are stored as text beside the states, so the same writer serves all three plot
 * forms.
 */
#include "platform/engines/spice/rawfile.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <set>

namespace oxl::oxspice {

// std::to_chars ignores the locale, so the decimal sign is always a point: 0.5 gives
// "5.000000000000000e-01".
std::string rawNumber(double value) {
    char buffer[64];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 15);
    if (ec != std::errc()) return "0.000000000000000e+00";
    return std::string(buffer, ptr);
}

namespace {

// Appends without temporaries: a raw file of a long transient holds millions of numbers.
class Writer {
public:
    // Only a reference to the sink is kept, so the sink must outlive the writer. The 256 spare
    // bytes let the piece that crosses the limit usually fit without growing the buffer.
    explicit Writer(const std::function<void(std::string_view)>& sink) : sink_(sink) {
        buffer_.reserve(kChunk + 256);
    }
    // The last, partly filled piece reaches the sink only here. The sink must not throw at this
    // point, because an exception leaving a destructor ends the program.
    ~Writer() { flush(); }
    void text(std::string_view s) {
        buffer_.append(s);
        if (buffer_.size() >= kChunk) flush();
    }
    // The format has to stay the same as in rawNumber, which supplies the times of event plots.
    void number(double value) {
        char b[64];
        auto [ptr, ec] = std::to_chars(b, b + sizeof b, value, std::chars_format::scientific, 15);
        if (ec != std::errc()) {
            text("0.000000000000000e+00");
            return;
        }
        text(std::string_view(b, static_cast<std::size_t>(ptr - b)));
    }
    // A 64-bit number has at most 20 digits, so 32 bytes always hold it.
    void integer(std::size_t value) {
        char b[32];
        auto [ptr, ec] = std::to_chars(b, b + sizeof b, value);
        text(std::string_view(b, static_cast<std::size_t>(ptr - b)));
    }
    void flush() {
        if (!buffer_.empty()) sink_(buffer_);
        buffer_.clear();
    }

private:
    static constexpr std::size_t kChunk = 1 << 20;
    const std::function<void(std::string_view)>& sink_;
    std::string buffer_;
};

// A missing value is replaced, never read past the end: "Uu" for events, 0 otherwise. In a complex
// plot a purely real vector supplies the real part, with 0 as the imaginary part.
void value(Writer& w, const RawPlot& plot, const RawVariable& v, std::size_t i) {
    switch (plot.flags) {
        case RawPlot::Flags::Event:
            w.text(i < v.states.size() ? std::string_view(v.states[i]) : std::string_view("Uu"));
            return;
        case RawPlot::Flags::Complex: {
            std::complex<double> c;
            if (i < v.complex.size())
                c = v.complex[i];
            else if (i < v.real.size())
                c = v.real[i];
            w.number(c.real());
            w.text(",");
            w.number(c.imag());
            return;
        }
        case RawPlot::Flags::Real:
            break;
    }
    w.number(i < v.real.size() ? v.real[i] : 0.0);
}

}  // namespace

void writeRawPlot(const RawPlot& plot, const std::function<void(std::string_view)>& sink) {
    Writer w(sink);
    w.text("Title: ");
    w.text(plot.title);
    w.text("\nDate: ");
    w.text(plot.date);
    w.text("\nPlotname: ");
    w.text(plot.name);
    w.text("\nFlags: ");
    w.text(plot.flags == RawPlot::Flags::Real      ? "real"
           : plot.flags == RawPlot::Flags::Complex ? "complex"
                                                   : "event");
    w.text("\nNo. Variables: ");
    w.integer(plot.variables.size());
    w.text("\nNo. Points: ");
    w.integer(plot.points);
    w.text("\nVariables:\n");
    for (std::size_t k = 0; k < plot.variables.size(); ++k) {
        w.text("\t");
        w.integer(k);
        w.text("\t");
        w.text(plot.variables[k].name);
        w.text("\t");
        w.text(plot.variables[k].type);
        w.text("\n");
    }
    w.text("Values:\n");
    for (std::size_t i = 0; i < plot.points; ++i) {
        for (std::size_t k = 0; k < plot.variables.size(); ++k) {
            // Only the first variable's line carries the point number. Point 3 with two variables
            // is " 3", tab, value, then a line with tab and value, then an empty line.
            if (k == 0) {
                w.text(" ");
                w.integer(i);
            }
            w.text("\t");
            value(w, plot, plot.variables[k], i);
            w.text("\n");
        }
        w.text("\n");
    }
}

std::string rawPlotText(const RawPlot& plot) {
    std::string out;
    writeRawPlot(plot, [&](std::string_view chunk) { out.append(chunk); });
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
            // There is no break, so the last match wins: bias entries "0s" and "1s" followed by a
            // change at 1e-9 give "1s".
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
    // The set sorts the times and drops exact duplicates: changes at 0 and 1e-9 on one node and at
    // 1e-9 and 3e-9 on another make three points.
    std::set<double> times;
    for (const auto& node : nodes)
        for (const auto& s : node.samples) times.insert(s.time);
    plot.points = times.size();
    RawVariable time{"time", "time", {}, {}, {}};
    // An event plot writes only the state texts, so the times are stored there and not as numbers.
    for (double t : times) time.states.push_back(rawNumber(t));
    plot.variables.push_back(std::move(time));
    for (const auto& node : nodes) {
        RawVariable v{node.name, "event", {}, {}, {}};
        auto samples = node.samples;
        // The stable sort keeps entries of equal time in their recorded order, so the last one
        // recorded decides the state.
        std::stable_sort(samples.begin(), samples.end(),
                         [](const auto& a, const auto& b) { return a.time < b.time; });
        std::size_t next = 0;
        std::string state = "Uu";
        // Both lists are sorted, so next only moves forward. Samples "0s" at 0 and "1s" at 2e-9
        // give "0s", "0s", "1s" for the times 0, 1e-9 and 2e-9.
        for (double t : times) {
            while (next < samples.size() && samples[next].time <= t) state = samples[next++].value;
            v.states.push_back(state);
        }
        plot.variables.push_back(std::move(v));
    }
    return plot;
}

}  // namespace oxl::oxspice
