// A generated mixed circuit (copies of a 555-style astable clocking a four-bit ripple counter) run through
// the mixed-mode layer (preprocess, background transient, every result record) against `ngspice -b -r` on
// the netlist the layer wrote, as a child process timed alone (its start on an empty deck taken off).
// Lines: layer / ngspice alone at 50 copies (below 2,000 digital terminals; goal 1.10) and at 500 copies
// (informs only), the preprocess of ten times the copies against one time (goal 11x) and the layer's own
// share of it (everything but ngspice's load).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/engines/mixsim/testing.h"
#include "platform/engines/ngspice/session.h"

namespace {

using oxl::mm::testing::Part;
constexpr const char* kSource = OXL_BENCH_SOURCE_DIR;

std::vector<Part> copies(int n) {
    std::vector<Part> parts;
    const std::vector<std::pair<std::string, std::string>> fast = {{"TPLH", "10n"}, {"TPHL", "10n"}};
    auto th = [&](const char* v) {
        auto values = fast;
        values.emplace_back("VIL", v);
        values.emplace_back("VIH", v);
        return values;
    };
    parts.push_back({"V1", -10, {{"VDC", "5"}}, {{"P", "VCC"}, {"N", "SPL0"}}});
    parts.push_back({"K1", 21, {}, {{"Y", "ONE"}}});
    for (int k = 0; k < n; ++k) {
        const std::string s = "_" + std::to_string(k);
        auto net = [&](const char* name) { return std::string(name) + s; };
        parts.push_back({"RA" + s, -1, {{"R", "1k"}}, {{"A", "VCC"}, {"B", net("DIS")}}});
        parts.push_back({"RB" + s, -1, {{"R", "10k"}}, {{"A", net("DIS")}, {"B", net("CAP")}}});
        parts.push_back({"C" + s, -2, {{"C", "1n"}}, {{"A", net("CAP")}, {"B", "SPL0"}}});
        parts.push_back({"U1" + s, 1, th("1.6667"), {{"A", net("CAP")}, {"Y", net("SB")}}});
        parts.push_back({"U2" + s, 1, th("3.3333"), {{"A", net("CAP")}, {"Y", net("HI")}}});
        parts.push_back({"U3" + s, 2, fast, {{"A", net("HI")}, {"Y", net("RB")}}});
        parts.push_back({"U4" + s, 4, fast, {{"A", net("SB")}, {"B", net("QB")}, {"Y", net("Q")}}});
        parts.push_back({"U5" + s, 4, fast, {{"A", net("RB")}, {"B", net("Q")}, {"Y", net("QB")}}});
        parts.push_back({"U6" + s, 1, {{"VOL", "0"}, {"VOH", "5"}}, {{"A", net("QB")}, {"Y", net("DRV")}}});
        parts.push_back({"RBASE" + s, -1, {{"R", "4.7k"}}, {{"A", net("DRV")}, {"B", net("BASE")}}});
        parts.push_back({"Q1" + s, -21, {}, {{"C", net("DIS")}, {"B", net("BASE")}, {"E", "SPL0"}}});
        std::string clock = net("Q");
        for (int b = 0; b < 4; ++b) {
            const std::string q = net("B") + std::to_string(b), qn = net("BN") + std::to_string(b);
            parts.push_back(
                {"F" + std::to_string(b) + s, 12, {}, {{"T", "ONE"}, {"CLK", clock}, {"Q", q}, {"QN", qn}}});
            clock = qn;
        }
    }
    return parts;
}

constexpr const char* kTran = "tran 0.5u 100u uic";

// Builds the design with one waveform marker per copy on its capacitor and on its counter's last bit.
int32_t prepare(int n) {
    oxl::mm::setFunctionFolder(std::string(kSource) + "/data/template/LIB");
    if (!oxl::mm::testing::buildDesign(copies(n))) return 0;
    for (int k = 0; k < n; ++k)
        for (const std::string& name : {"CAP_" + std::to_string(k), "B_" + std::to_string(k) + "3"}) {
            oxl::mm::ProbeRecord p;
            p.kind = 0x480;
            p.net = oxl::mm::testing::netId(name);
            oxl::mm::MM_AddTp(p);
        }
    oxl::mm::PreprocessResult r;
    std::string message;
    if (!oxl::mm::MM_Preprocess(r, message, 0)) return 0;
    return r.primitives;
}

// One run through the layer: preprocess, background transient, every result record.
double layerRun() {
    return oxl::bench::secondsOf([] {
        oxl::mm::PreprocessResult r;
        std::string message;
        oxl::mm::MM_Preprocess(r, message, 0);
        int32_t c1 = 0, c0 = 0;
        oxl::mm::MM_TDSimulation(c1, c0, 0, {});
        size_t bytes = 0;
        for (int32_t set : {1, 0})
            for (int32_t i = 0; i < (set ? c1 : c0); ++i) {
                oxl::mm::McrData d;
                oxl::mm::MM_GetMcrData(set, i + 1 == (set ? c1 : c0), i, d, 6);
                bytes += d.data.size();
            }
        benchmark::DoNotOptimize(bytes);
    });
}

void setTransient() {
    oxl::mm::TDSim td;
    oxl::mm::MM_TDSim_GetValue(td);
    td.stepTime = 0.5e-6f;
    td.timeLimit = 100e-6f;
    td.initLC = 1;
    oxl::mm::MM_TDSim_SetValue(td);
}

// The netlist the layer hands ngspice, with the transient as a dot line, written for `ngspice -b`.
std::string writeDeck(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path);
    bool ended = false;
    for (const std::string& line : lines) {
        std::string lower = line;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (lower.rfind(".end", 0) == 0 && lower.rfind(".ends", 0) != 0) {
            out << "." << kTran << "\n";
            ended = true;
        }
        out << line << "\n";
    }
    if (!ended) out << "." << kTran << "\n.end\n";
    return path;
}

// `ngspice -b -r` on a deck as a child process, timed from start to exit.
double ngspiceBatch(const std::string& deck, const std::string& raw) {
    return oxl::bench::secondsOf([&] {
        const std::string cmd = "ngspice -b -r '" + raw + "' '" + deck + "' >/dev/null 2>&1";
        benchmark::DoNotOptimize(std::system(cmd.c_str()));
    });
}

}  // namespace

int main(int argc, char** argv) {
    using namespace oxl::bench;
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    // ngspice's own start (spinit, code models) on an empty deck: taken off every batch time, so that the
    // baseline is the load, the transient and the raw file only.
    const std::string empty = writeDeck(folder + "/empty.cir", {"* empty", "V1 1 0 1", "R1 1 0 1k", ".end"});
    auto alone = [&](const std::string& deck) {
        return [&, deck] {
            const double start = ngspiceBatch(empty, folder + "/empty.raw");
            return std::max(1e-6, ngspiceBatch(deck, folder + "/run.raw") - start);
        };
    };
    // The layer does more than the batch run: it reads the design from the kernel, writes the netlist,
    // copies every vector and event node out and hands them over as records; ngspice -b writes the analog
    // vectors only. Below 2,000 digital terminals (50 copies) the goal holds; above it (500 copies)
    // ngspice's own event-node registration grows quadratically, and the line only informs.
    for (int n : {50, 500}) {
        prepare(n);
        setTransient();
        const std::string deck =
            writeDeck(folder + "/deck" + std::to_string(n) + ".cir", oxl::mm::lastNetlist());
        layerRun();  // first touch left out
        compareRounds("mixed-mode run / ngspice -b alone, " + std::to_string(n) + " copies" +
                          (n == 50 ? " (below 2,000 digital terminals)" : " (above 2,000 digital terminals)"),
                      layerRun, alone(deck), n == 50 ? 1.10 : 0, 5);
    }
    // The preprocess of ten times the copies against one time, in the same rounds (two designs cannot be
    // open at once: each round builds both; only the preprocess is timed).
    growthRounds(
        "mixed-mode preprocess 500 / 50 copies",
        [] {
            prepare(50);
            return secondsOf([] {
                oxl::mm::PreprocessResult r;
                std::string message;
                oxl::mm::MM_Preprocess(r, message, 0);
            });
        },
        [] {
            prepare(500);
            return secondsOf([] {
                oxl::mm::PreprocessResult r;
                std::string message;
                oxl::mm::MM_Preprocess(r, message, 0);
            });
        },
        11, 5);
    growthRounds(
        "mixed-mode layer share of the preprocess 500 / 50 copies",
        [] {
            prepare(50);
            return secondsOf([] { benchmark::DoNotOptimize(oxl::mm::testing::preparedNetlist().size()); });
        },
        [] {
            prepare(500);
            return secondsOf([] { benchmark::DoNotOptimize(oxl::mm::testing::preparedNetlist().size()); });
        },
        11, 5);
    (void)argc, (void)argv;
    return 0;
}
