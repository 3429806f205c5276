// A generated mixed circuit (copies of a 555-style astable clocking a four-bit ripple counter) run through
// the mixed-mode layer (preprocess, background transient, every result record) against ngspice alone on
// the netlist the layer wrote: its shared library in a process of its own (the goal line), and
// `ngspice -b -r` as a child process timed alone (its start on an empty deck taken off; the line informs).
// The suite has to run ngspice in its own process, and the library is the fastest plain way to do that.
// The library's process is a bare one, as a program of its own would be: it loads the library, starts it
// with its own callbacks (empty but for the end of a background run) and hands it the deck and the
// transient, no options of its own. Both sides hand ngspice the same deck and the same transient (no extra
// saves or options: the layer's probes here are node voltages, which ngspice keeps anyway). The goal line's
// baseline runs the transient in ngspice's background thread and waits on ngspice's end callback, as a
// program must that stays responsive and can stop a run (no call of the library stops a transient running
// in the foreground); the line beside it sets the layer against the transient run in the foreground. In
// one process the two kinds of run do not mix (alternating them slowed the background runs 1% to 58%), and
// the spread between processes (each has its own layout of memory) is wider than the layer's share of a
// run: so each side runs in fresh processes of its own, made alike (the same program, a first run left
// out, five rounds of the fastest of three runs), fifteen trios of a layer process and the two library
// processes in turn, their order turning each trio. A process counts by its fastest round (other programs
// share the cores and only add time), a trio by the layer's over the library's, the line by the median
// trio.
// The layer's own share of a run is some 4 ms of 75 to 80 at best: reading the flat circuit and the
// translation most of it, then the netlist preparation, the result records, the state a continued run starts
// from and the hand-over at the run's end (the deck goes to ngspice without a copy).
// 50 copies have about 1,900 digital terminals, 500 copies about 19,000 (the program prints the count).
// ngspice's own registration of XSPICE event nodes while it loads a deck grows faster than the circuit:
// its load of the 50-copy deck takes about 20 times that of the 5-copy one, of the 500-copy deck some
// hundreds of times that of the 50-copy one. The run ratio holds its goal below 2,000 digital terminals;
// the lines above that size, ngspice's own load and the preprocess it is part of only inform (5 copies
// have 191 digital terminals, 50 copies 1,901, 500 copies 19,001).
// Lines: layer / ngspice's library in the background at 50 copies (goal 1.10); the same with ngspice's
// transient in the foreground (informs); layer / ngspice -b at 50 and at 500 copies;
// the preprocess, ngspice's load included, of 50 copies against 5; ngspice's own load of the same two
// decks; the preprocess of 500 copies against 50; the layer's own share of the preprocess (everything but
// ngspice's load), 50 copies against 5 and 500 against 50, each size in processes of its own (goal 11x
// each), whose heap is set up as the program's start sets it up. A command-line argument runs only the
// lines whose name contains it.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include <ngspice/sharedspice.h>

#include "bench/bench_run.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/engines/mixsim/testing.h"
#include "platform/engines/ngspice/session.h"
#include "platform/os/large_heap_pages.h"
#include "platform/os/memory.h"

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
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        const std::string s = "_" + std::to_string(k);
#pragma GCC diagnostic pop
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
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
            // GCC 12 falsely reports the string copies it inlines here (a known false positive).
            parts.push_back(
                {"F" + std::to_string(b) + s, 12, {}, {{"T", "ONE"}, {"CLK", clock}, {"Q", q}, {"QN", qn}}});
#pragma GCC diagnostic pop
            clock = qn;
        }
    }
    return parts;
}

constexpr const char* kTran = "tran 0.5u 100u uic";

// The library lines' processes of each side, the rounds of each, and the arguments that make a process one
// of them.
constexpr int kProcesses = 15;
constexpr int kRoundsPerProcess = 5;
constexpr const char* kLayerAloneArgument = "--layer-alone-rounds";
constexpr const char* kBackgroundAloneArgument = "--background-alone-rounds";
constexpr const char* kForegroundAloneArgument = "--foreground-alone-rounds";
constexpr const char* kShareAloneArgument = "--layer-share-rounds";

// Builds the design with one waveform marker per copy on its capacitor and on its counter's last bit;
// the number of digital terminals (0 when the design was refused).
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
    const bool done = oxl::mm::MM_Preprocess(r, message, 0);
    // As the program would after the user's preprocess: back in the event loop, where the layer removes
    // the circuit before, so that no timed call finds it waiting.
    QCoreApplication::processEvents();
    return done ? r.digitalInputs + r.digitalOutputs : 0;
}

// The preprocess of a design of n copies, built first (only the preprocess is timed).
double preprocessOf(int n) {
    prepare(n);
    return oxl::bench::secondsOf([] {
        oxl::mm::PreprocessResult r;
        std::string message;
        oxl::mm::MM_Preprocess(r, message, 0);
    });
}

// ngspice's own load of the deck the layer writes for n copies, its library called directly (the engine is
// cleared through the session first, untimed): the part of the preprocess that is not the layer's.
double ngspiceLoadOf(int n) {
    prepare(n);  // loads the engine, so that its library is found below
    using Circ = int (*)(char**);
    static const Circ circ = [] {
        void* library = dlopen("libngspice.so.0", RTLD_NOW | RTLD_NOLOAD);
        return library ? reinterpret_cast<Circ>(dlsym(library, "ngSpice_Circ")) : nullptr;
    }();
    if (!circ) return 0;
    std::vector<std::string> lines = oxl::mm::lastNetlist();
    std::vector<char*> array;
    for (std::string& line : lines) array.push_back(line.data());
    array.push_back(nullptr);
    oxl::ngs::Session& session = oxl::ngs::Session::instance();
    session.command("remcirc");
    session.command("destroy all");
    return oxl::bench::secondsOf([&] { benchmark::DoNotOptimize(circ(array.data())); });
}

// The layer's own share of the preprocess of the design built last: the netlist it hands ngspice, without
// ngspice's load. The translation and the lines are freed after the timing, as the preprocess keeps them
// (and frees the ones before once the program is idle). It takes tens of microseconds at 5 copies: after a
// first call left out, the call is repeated until the calls have taken 20 ms and at least five of them ran,
// and the median call counts (each size alike).
double layerShare() {
    auto once = [] {
        oxl::mm::Translation kept;
        std::vector<std::string> lines;
        return oxl::bench::secondsOf([&] { lines = oxl::mm::testing::preparedNetlist(&kept); });
    };
    once();
    std::vector<double> calls;
    double spent = 0;
    while (calls.size() < 5 || spent < 0.02) {
        calls.push_back(once());
        spent += calls.back();
    }
    return oxl::bench::medianOf(calls);
}

// Where a library run has ngspice run its transient.
enum class Transient { Background, Foreground };

// ngspice's library in a process of its own, as a bare program would use it: loaded and started with its
// own callbacks (empty but for the end of a background run), in an empty folder, so that it reads no
// ".spiceinit" of the folder the bench runs in.
struct BareLibrary {
    decltype(&::ngSpice_Circ) circ = nullptr;
    decltype(&::ngSpice_Command) command = nullptr;
    decltype(&::ngSpice_CurPlot) curPlot = nullptr;
    decltype(&::ngSpice_AllPlots) allPlots = nullptr;
    std::mutex mutex;
    std::condition_variable ended;
    int runsEnded = 0;

    static int sendChar(char*, int, void*) { return 0; }
    static int sendStat(char*, int, void*) { return 0; }
    static int controlledExit(int, NG_BOOL, NG_BOOL, int, void*) { return 0; }
    static int initData(pvecinfoall, int, void*) { return 0; }
    // ngspice passes true when its background thread is not (or no longer) running.
    static int threadRunning(NG_BOOL notRunning, int, void* user) {
        if (!notRunning) return 0;
        auto* self = static_cast<BareLibrary*>(user);
        {
            std::lock_guard lock(self->mutex);
            ++self->runsEnded;
        }
        self->ended.notify_all();
        return 0;
    }

    bool start() {
        const char* override = std::getenv("OXLEN_NGSPICE_LIBRARY");
        void* library = dlopen(override && *override ? override : "libngspice.so.0", RTLD_NOW);
        if (!library) return false;
        auto find = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(library, name));
            return fn != nullptr;
        };
        decltype(&::ngSpice_Init) init = nullptr;
        if (!find(init, "ngSpice_Init") || !find(circ, "ngSpice_Circ") || !find(command, "ngSpice_Command") ||
            !find(curPlot, "ngSpice_CurPlot") || !find(allPlots, "ngSpice_AllPlots"))
            return false;
        QTemporaryDir empty;
        const std::filesystem::path kept = std::filesystem::current_path();
        std::filesystem::current_path(empty.path().toStdString());
        init(&sendChar, &sendStat, &controlledExit, nullptr, &initData, &threadRunning, this);
        std::filesystem::current_path(kept);
        return true;
    }

    // One run of the deck: the load, then the transient, nothing read back; in the background the run
    // waits on ngspice's end callback, as a program that stays responsive and can stop the run does. As
    // the layer does, the new circuit loads with the one of the run before still behind it, and that
    // circuit and the plots of the runs before go after the run, untimed (the layer removes them once the
    // program is idle). 0 when a background run never ended.
    double run(const std::vector<std::string>& deck, Transient where) {
        std::string tran = where == Transient::Background ? std::string("bg_") + kTran : std::string(kTran);
        std::vector<std::string> lines = deck;
        std::vector<char*> array;
        for (std::string& line : lines) array.push_back(line.data());
        array.push_back(nullptr);
        bool done = true;
        const double seconds = oxl::bench::secondsOf([&] {
            std::unique_lock lock(mutex);
            const int before = runsEnded;
            lock.unlock();
            circ(array.data());
            command(tran.data());
            if (where == Transient::Foreground) return;
            lock.lock();
            done = ended.wait_for(lock, std::chrono::seconds(30), [&] { return runsEnded > before; });
        });
        std::string previous = "setcirc 2", remove = "remcirc", destroy = "destroy";
        command(previous.data());
        command(remove.data());
        const std::string current = curPlot();
        for (char** plot = allPlots(); plot && *plot; ++plot)
            if (current != *plot && std::string(*plot) != "const") destroy += std::string(" ") + *plot;
        if (destroy != "destroy") command(destroy.data());
        return done ? seconds : 0;
    }
};

// One run through the layer: preprocess, background transient, every result record. Then, untimed, the
// program's return to its event loop, where the layer removes the circuit of the run before (the
// baseline removes its circuit untimed too).
double layerRun() {
    const double seconds = oxl::bench::secondsOf([] {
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
    QCoreApplication::processEvents();
    return seconds;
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

// The rounds of one side alone in this process ("@oxl-time" a round): the layer on its design of 50
// copies, or ngspice's library on the deck the layer wrote for it (read from `deckFile`, one line of the deck
// a line).
int aloneRounds(const std::string& side, const std::string& deckFile) {
    std::function<double()> run;
    BareLibrary library;
    std::vector<std::string> deck;
    if (side == kLayerAloneArgument) {
        prepare(50);
        setTransient();
        run = layerRun;
    } else {
        std::ifstream in(deckFile);
        for (std::string line; std::getline(in, line);) deck.push_back(line);
        if (deck.empty() || !library.start()) return 1;
        const Transient where =
            side == kBackgroundAloneArgument ? Transient::Background : Transient::Foreground;
        run = [&, where] { return library.run(deck, where); };
    }
    run();  // first touch left out
    for (int r = 0; r < kRoundsPerProcess; ++r)
        std::printf("@oxl-time\t%.9g\n", oxl::bench::bestOf(3, run)());
    return 0;
}

// The rounds of the layer's share of the preprocess of `copies` copies alone in this process.
int shareRounds(int copies) {
    if (!prepare(copies)) return 1;
    for (int r = 0; r < kRoundsPerProcess; ++r) std::printf("@oxl-time\t%.9g\n", layerShare());
    return 0;
}

// This program run with `arguments`: the times of each of its "@oxl-" lines (empty when it failed).
std::vector<std::vector<double>> childRows(const QStringList& arguments) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    std::vector<std::vector<double>> rows;
    if (!child.waitForFinished(-1) || child.exitCode() != 0) return rows;
    for (const QByteArray& text : child.readAllStandardOutput().split('\n')) {
        if (!text.startsWith("@oxl-")) continue;
        std::vector<double> row;
        const QList<QByteArray> fields = text.split('\t');
        for (qsizetype i = 1; i < fields.size(); ++i) row.push_back(fields[i].toDouble());
        rows.push_back(row);
    }
    return rows;
}

// One side's process summed up: its fastest round (0 when it failed). Other programs on the machine share
// its cores and only ever add time, the more so the longer a process runs: the fastest round is the one
// they left alone, the process's own layout of memory still in it.
double processFastest(const std::vector<std::vector<double>>& rows) {
    double fastest = 1e300;
    int rounds = 0;
    for (const std::vector<double>& row : rows)
        if (!row.empty() && row[0] > 0) {
            fastest = std::min(fastest, row[0]);
            ++rounds;
        }
    return rounds == kRoundsPerProcess ? fastest : 0;
}

// The layer's share of the preprocess at two sizes, each in fresh processes of its own: in one process
// the heap of the designs the lines before built stays behind, and the line would hang on which ran first.
// Five pairs of processes, which size runs first turning each pair; a process counts by its fastest round, a
// pair by the larger size's over the smaller's, the line by the median pair.
void shareGrowthLine(const std::string& line, int small, int large) {
    std::vector<std::pair<double, double>> pairs;
    for (int p = 0; p < 5; ++p) {
        double fastest[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const int side = (p + k) % 2;
            fastest[side] =
                processFastest(childRows({kShareAloneArgument, QString::number(side ? large : small)}));
        }
        std::printf("  pair %d: %d copies %.4f ms, %d copies %.4f ms\n", p + 1, small, fastest[0] * 1e3,
                    large, fastest[1] * 1e3);
        if (fastest[0] > 0 && fastest[1] > 0) pairs.emplace_back(fastest[1], fastest[0]);
    }
    oxl::bench::ratioOfPairs(line, pairs, 11);
}

// The layer against ngspice's library, each side in processes of its own (see the head comment), the
// library's transient in the background (the goal line) and in the foreground (the line beside it). The
// three processes of a trio run one after the other, the order turning each trio, so that neither side
// always runs first or last; each process is summed up by its fastest round and set against the
// processes of its trio: the line is the median of the trios' ratios, their lowest and highest beside it.
void libraryLines(const std::string& background, const std::string& foreground, const QString& deckFile) {
    std::vector<std::pair<double, double>> backgroundPairs, foregroundPairs;
    const QStringList kinds[] = {
        {kLayerAloneArgument}, {kBackgroundAloneArgument, deckFile}, {kForegroundAloneArgument, deckFile}};
    for (int p = 0; p < kProcesses; ++p) {
        double fastest[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            const int side = (p + k) % 3;
            fastest[side] = processFastest(childRows(kinds[side]));
        }
        const auto [layer, inBackground, inForeground] = fastest;
        std::printf(
            "  trio %d: layer %.2f ms, library in the background %.2f ms (%.3f), in the foreground "
            "%.2f ms (%.3f)\n",
            p + 1, layer * 1e3, inBackground * 1e3, inBackground > 0 ? layer / inBackground : 0,
            inForeground * 1e3, inForeground > 0 ? layer / inForeground : 0);
        if (layer <= 0) continue;
        if (inBackground > 0) backgroundPairs.emplace_back(layer, inBackground);
        if (inForeground > 0) foregroundPairs.emplace_back(layer, inForeground);
    }
    oxl::bench::ratioOfPairs(background, backgroundPairs, 1.10);
    oxl::bench::ratioOfPairs(foreground, foregroundPairs, 0);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace oxl::bench;
    // The layer's share as the program runs it: its heap's pages and policy as the program's start sets
    // them (the other lines' processes as they were).
    if (argc > 1 && std::string(argv[1]) == kShareAloneArgument) {
        oxl::os::StartWithLargeHeapPages(argv);
        oxl::os::SetHeapPolicy();
    }
    QApplication app(argc, argv);
    const std::string only = argc > 1 ? argv[1] : "";
    if (only == kLayerAloneArgument || only == kBackgroundAloneArgument || only == kForegroundAloneArgument)
        return aloneRounds(only, argc > 2 ? argv[2] : "");
    if (only == kShareAloneArgument) return shareRounds(argc > 2 ? std::atoi(argv[2]) : 0);
    auto wanted = [&](const std::string& line) {
        return only.empty() || line.find(only) != std::string::npos;
    };
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    // ngspice's own start (spinit, code models) on an empty deck: taken off every batch time, so that the
    // baseline is the load, the transient and the raw file only.
    const std::string empty = writeDeck(folder + "/empty.cir", {"* empty", "V1 1 0 1", "R1 1 0 1k", ".end"});
    // Below 2,000 digital terminals each side of a round is the fastest of three runs (the start taken off
    // too): one child process disturbed by the machine's load would otherwise swing the round. Under heavy
    // load a start can still take longer than the whole run of the deck: such a pair is taken again, and a
    // round that never gives a run longer than its start is left out (0) rather than counted against a
    // baseline of nothing.
    auto alone = [&](const std::string& deck, int runs) {
        return [&, deck, runs] {
            for (int attempt = 0; attempt < 3; ++attempt) {
                const double start =
                    bestOf(runs, [&] { return ngspiceBatch(empty, folder + "/empty.raw"); })();
                const double batch = bestOf(runs, [&] { return ngspiceBatch(deck, folder + "/run.raw"); })();
                if (batch > start) return batch - start;
            }
            return 0.0;
        };
    };
    if (const std::string background =
            "mixed-mode run / ngspice's library in a process of its own, its transient in the background, 50 "
            "copies (below 2,000 digital terminals)",
        foreground = "mixed-mode run / the same, its transient in the foreground (beside the line above)";
        wanted(background) || wanted(foreground)) {
        int32_t terminals = prepare(50);
        std::printf("  50 copies: %d digital terminals\n", terminals);
        const QString deckFile = dir.filePath(QStringLiteral("deck50.lines"));
        std::ofstream out(deckFile.toStdString());
        for (const std::string& line : oxl::mm::lastNetlist()) out << line << "\n";
        out.close();
        libraryLines(background, foreground, deckFile);
    }
    // The layer does more than the batch run: it reads the design from the kernel, writes the netlist,
    // copies every vector and event node out and hands them over as records; ngspice -b writes the analog
    // vectors only.
    for (int n : {50, 500}) {
        const std::string line =
            "mixed-mode run / ngspice -b alone, " + std::to_string(n) + " copies" +
            (n == 50 ? " (below 2,000 digital terminals)" : " (above 2,000 digital terminals)");
        if (!wanted(line)) continue;
        const int32_t terminals = prepare(n);
        std::printf("  %d copies: %d digital terminals\n", n, terminals);
        setTransient();
        const std::string deck =
            writeDeck(folder + "/deck" + std::to_string(n) + ".cir", oxl::mm::lastNetlist());
        layerRun();  // first touch left out
        const int runs = n == 50 ? 3 : 1;
        compareRounds(line, bestOf(runs, layerRun), alone(deck, runs), 0, n == 50 ? 7 : 5);
    }
    // The preprocess of ten times the copies against one time, in the same rounds (two designs cannot be
    // open at once: each round builds both; only the preprocess is timed). Both sizes are below 2,000
    // digital terminals, yet ngspice's own load of the 50-copy deck (the line after) takes 20 to 30 times
    // that of the 5-copy one, and it is most of the preprocess at 50 copies: the whole preprocess only
    // informs, and the layer's own share of it holds the goal.
    if (const std::string line = "mixed-mode preprocess 50 / 5 copies (below 2,000 digital terminals)";
        wanted(line)) {
        for (int n : {5, 50, 500}) std::printf("  %d copies: %d digital terminals\n", n, prepare(n));
        growthRounds(
            line, [] { return preprocessOf(5); }, [] { return preprocessOf(50); }, 0, 5);
    }
    // ngspice's own load over the same sizes: its event-node registration grows faster than the circuit
    // well below 2,000 digital terminals already (the line informs).
    if (const std::string line = "mixed-mode ngspice's own load 50 / 5 copies (its library called directly)";
        wanted(line))
        growthRounds(
            line, [] { return ngspiceLoadOf(5); }, [] { return ngspiceLoadOf(50); }, 0, 5);
    // Above 2,000 digital terminals nearly all of the time is ngspice's own event-node registration while
    // it loads the deck (the layer's share is the line after): the line informs.
    if (const std::string line =
            "mixed-mode preprocess 500 / 50 copies (above 2,000 digital terminals: ngspice's own event-node "
            "registration)";
        wanted(line))
        growthRounds(
            line, [] { return preprocessOf(50); }, [] { return preprocessOf(500); }, 0, 5);
    if (const std::string line = "mixed-mode layer share of the preprocess 50 / 5 copies"; wanted(line))
        shareGrowthLine(line, 5, 50);
    if (const std::string line = "mixed-mode layer share of the preprocess 500 / 50 copies"; wanted(line))
        shareGrowthLine(line, 50, 500);
    return 0;
}
