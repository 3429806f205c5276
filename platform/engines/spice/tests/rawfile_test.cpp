// The raw writer from plots in memory: exact text, as the engine's own ASCII writer lays it out.
#include <gtest/gtest.h>

#include <clocale>

#include "platform/engines/spice/rawfile.h"

namespace oxl::oxspice {
namespace {

// Checks the raw-file text against literal strings, byte for byte, with plots built by hand and no
// engine running. header() fills the fields that the real and complex plots share, and each test
// then adds its variables and compares the output of rawPlotText(). Event plots come from
// eventPlot(), which turns per-node change lists into the same RawPlot structure. One test changes
// the process locale and has to put it back for the others.
RawPlot header(RawPlot::Flags flags, std::size_t points) {
    RawPlot p;
    p.title = "rc test";
    p.date = "Sun Dec 13 12:00:00  2026";
    p.name = "Transient Analysis";
    p.flags = flags;
    p.points = points;
    return p;
}

TEST(SpiceRawFile, RealPlotTwoVariablesThreePoints) {
    RawPlot p = header(RawPlot::Flags::Real, 3);
    // Each variable is a name, a type and three value lists: real, complex and event. Only the
    // list that fits the variable is filled, with one entry per point.
    p.variables = {{"time", "time", {0, 1e-3, 2e-3}, {}, {}}, {"v(5:3)", "voltage", {1, 0.5, -0.25}, {}, {}}};
    EXPECT_EQ(rawPlotText(p),
              "Title: rc test\n"
              "Date: Sun Dec 13 12:00:00  2026\n"
              "Plotname: Transient Analysis\n"
              "Flags: real\n"
              "No. Variables: 2\n"
              "No. Points: 3\n"
              "Variables:\n"
              "\t0\ttime\ttime\n"
              "\t1\tv(5:3)\tvoltage\n"
              "Values:\n"
              " 0\t0.000000000000000e+00\n"
              "\t1.000000000000000e+00\n"
              "\n"
              " 1\t1.000000000000000e-03\n"
              "\t5.000000000000000e-01\n"
              "\n"
              " 2\t2.000000000000000e-03\n"
              "\t-2.500000000000000e-01\n"
              "\n");
}

TEST(SpiceRawFile, ComplexPlotWritesRealScaleAsComplex) {
    RawPlot p = header(RawPlot::Flags::Complex, 2);
    p.name = "AC Analysis";
    // The scale has only real values in a complex plot, so each is written with a zero imaginary
    // part: 10 becomes "1.0...e+01,0.0...e+00".
    p.variables = {{"frequency", "frequency", {10, 100}, {}, {}},
                   {"v(2)", "voltage", {}, {{0.5, -0.5}, {0.1, -0.01}}, {}}};
    EXPECT_EQ(rawPlotText(p),
              "Title: rc test\n"
              "Date: Sun Dec 13 12:00:00  2026\n"
              "Plotname: AC Analysis\n"
              "Flags: complex\n"
              "No. Variables: 2\n"
              "No. Points: 2\n"
              "Variables:\n"
              "\t0\tfrequency\tfrequency\n"
              "\t1\tv(2)\tvoltage\n"
              "Values:\n"
              " 0\t1.000000000000000e+01,0.000000000000000e+00\n"
              "\t5.000000000000000e-01,-5.000000000000000e-01\n"
              "\n"
              " 1\t1.000000000000000e+02,0.000000000000000e+00\n"
              "\t1.000000000000000e-01,-1.000000000000000e-02\n"
              "\n");
}

TEST(SpiceRawFile, NumbersIgnoreTheProcessLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the string setlocale() returns may be overwritten by the next call.
    const std::string saved = old ? old : "C";
    // Any installed locale with a decimal comma would do; the writer must not care either way.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // If the locale is not installed, setlocale() changes nothing and the same text is still
    // expected.
    EXPECT_EQ(rawNumber(1234.5), "1.234500000000000e+03");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(SpiceRawFile, EventPlotAtTheOperatingPoint) {
    const std::vector<EventNode> nodes = {{"5:12", {{true, 0, "1s"}}},
                                          {"out", {{true, 0, "0s"}, {false, 1e-6, "1s"}}}};
    // With false as the last argument there is no time variable and one point. Each node shows its
    // first entry, so "out" reads "0s" although it has a later change at 1e-6.
    const RawPlot p = eventPlot("dig", "d", "Operating Point", nodes, false);
    EXPECT_EQ(
        rawPlotText(p),
        "Title: dig\nDate: d\nPlotname: Operating Point\nFlags: event\nNo. Variables: 2\nNo. Points: 1\n"
        "Variables:\n\t0\t5:12\tevent\n\t1\tout\tevent\nValues:\n 0\t1s\n\t0s\n\n");
}

TEST(SpiceRawFile, EventPlotOfATransientHoldsEachNodesLastState) {
    // Three nodes changing at different times; "c" starts late and reads "Uu" before its first entry.
    const std::vector<EventNode> nodes = {
        {"a", {{true, 0, "0s"}, {false, 2e-9, "1s"}}},
        {"b", {{true, 0, "1s"}, {false, 1e-9, "0s"}, {false, 3e-9, "1s"}}},
        {"c", {{false, 2e-9, "0r"}}},
    };
    // With true, time becomes variable 0 and there is one point for each distinct change time: 0,
    // 1e-9, 2e-9 and 3e-9 give four. The change at 2e-9, shared by "a" and "c", makes a single
    // row, and a node without a change in a row repeats its previous state.
    const RawPlot p = eventPlot("dig", "d", "Transient Analysis", nodes, true);
    EXPECT_EQ(
        rawPlotText(p),
        "Title: dig\nDate: d\nPlotname: Transient Analysis\nFlags: event\nNo. Variables: 4\nNo. Points: 4\n"
        "Variables:\n\t0\ttime\ttime\n\t1\ta\tevent\n\t2\tb\tevent\n\t3\tc\tevent\nValues:\n"
        " 0\t0.000000000000000e+00\n\t0s\n\t1s\n\tUu\n\n"
        " 1\t1.000000000000000e-09\n\t0s\n\t0s\n\tUu\n\n"
        " 2\t2.000000000000000e-09\n\t1s\n\t0s\n\t0r\n\n"
        " 3\t3.000000000000000e-09\n\t1s\n\t1s\n\t0r\n\n");
}

TEST(SpiceRawFile, SinglePointPlotHasNoScale) {
    RawPlot p = header(RawPlot::Flags::Real, 1);
    p.name = "Transfer Function";
    // With one point the first variable is an ordinary result and keeps its own type, "notype", in
    // the variable list.
    p.variables = {{"transfer_function", "notype", {0.5}, {}, {}},
                   {"v1#input_impedance", "impedance", {2000}, {}, {}}};
    EXPECT_EQ(rawPlotText(p),
              "Title: rc test\nDate: Sun Dec 13 12:00:00  2026\nPlotname: Transfer Function\nFlags: real\n"
              "No. Variables: 2\nNo. Points: 1\nVariables:\n\t0\ttransfer_function\tnotype\n"
              "\t1\tv1#input_impedance\timpedance\nValues:\n "
              "0\t5.000000000000000e-01\n\t2.000000000000000e+03\n\n");
}

}  // namespace
}  // namespace oxl::oxspice
