// The SPICE data road at size. Netlist: a design of 10,000 resistors (a ladder) written by the netlist
// writer into the file's bytes, against a bare walk that does the same reads in the plainest way (each
// component, the nets of its pins and its stored parameter record, whose values it formats) and writes as
// many bytes into one buffer (goal <= 2x). Import: an ASCII raw file of 10 vectors read by the raw reader,
// against ngspice's own "load" of the same file (goal <= 1.5x), at 20,000 and 200,000 points (ten times the
// points at most eleven times the time). Both sides run in five alternating rounds; the ratios are printed
// at the end.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "bench/bench_run.h"
#include "bench/bench_temp.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/ngspice/session.h"
#include "platform/engines/spice/rawfile.h"
#include "shared/spicedata/demo_design.h"
#include "shared/spicedata/rawfile.h"

namespace {

using namespace oxl::spicedata;

constexpr int kElements = 10000;

struct Design {
    Design() {
        int32_t status = 1;
        oxl::spicemodels::ParseAllProfiles(status, QStringLiteral(OXL_SOURCE_DIR "/data/template/SYS"),
                                           ProfileTables(), nullptr);
        std::string circuit = "MAINHIER", page = "PAGE1";
        DB_CreateDataBase("BENCH", circuit, page);
        DemoBuilder b;
        const int32_t res = b.symbol(QStringLiteral("R"), QStringLiteral("R,,"), 2);
        int32_t previous = b.ground();
        for (int k = 0; k < kElements; ++k) {
            const int32_t n = b.net(QStringLiteral("N%1").arg(k));
            b.values(b.component(QStringLiteral("R%1").arg(k), res, {previous, n}), {{1, 1000}});
            previous = n;
        }
    }
};
Design& design() {
    static Design d;
    return d;
}

size_t g_netlistBytes = 0;

void BM_Netlist(benchmark::State& state) {
    design();
    for (auto _ : state) {
        std::string out;
        NetlistRequest req;
        req.Title = QStringLiteral("bench");
        int32_t status = 1;
        NetlistError err;
        WriteSpiceNetlistText(status, req, out, err);
        if (status != 0) state.SkipWithError("netlist failed");
        g_netlistBytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_BareWalk(benchmark::State& state) {
    design();
    const size_t perElement = g_netlistBytes ? g_netlistBytes / kElements : 32;
    std::string record;
    for (auto _ : state) {
        std::string out;
        const int32_t map = DB_SchCompMap();
        int32_t pos = OM_GetFirst(map);
        char buf[32];
        auto number = [&](auto v) { out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr); };
        while (const int32_t c = OM_SearchMask(map, pos, 0, 0)) {
            const size_t start = out.size();
            KComponentRecord rec;
            C_ReadComponent(c, rec);
            int32_t a = 0, b = 0;
            N_FindCompEntry(c, 1, a);
            N_FindCompEntry(c, 2, b);
            out += 'R';
            number(c);
            out += ' ';
            number(a);
            out += ' ';
            number(b);
            // The element's parameter record: 56-byte rows, the value in the last eight bytes.
            const int32_t o = C_Component(c);
            const int32_t f = OM_FindName(O_GetFileMap(o), "!SEP");
            const int32_t len = f ? FO_GetLength(o, f) : 0;
            record.resize(static_cast<size_t>(std::max(len, 0)));
            if (len > 0) FO_Seek(o, f, 0, 0), FO_Read(o, f, record.data(), len);
            for (size_t at = 0; at + 56 <= record.size(); at += 56) {
                double v = 0;
                std::memcpy(&v, record.data() + at + 48, 8);
                if (v == 0) continue;
                out += ' ';
                number(v);
            }
            out.resize(start + perElement, ' ');
        }
        benchmark::DoNotOptimize(out.data());
    }
}

oxl::bench::TempFolder& folder() {
    static oxl::bench::TempFolder f;
    return f;
}

std::string rawFile(size_t points) {
    const std::string path = folder().file("bench" + std::to_string(points) + ".raw");
    if (std::ifstream(path)) return path;
    oxl::oxspice::RawPlot p;
    p.title = "bench";
    p.date = "today";
    p.name = "Transient Analysis";
    p.points = points;
    p.variables.resize(10);
    for (int v = 0; v < 10; ++v) {
        p.variables[v].name = v == 0 ? "time" : "V(" + std::to_string(v) + ")";
        p.variables[v].type = v == 0 ? "time" : "voltage";
        p.variables[v].real.resize(points);
        for (size_t i = 0; i < points; ++i)
            p.variables[v].real[i] = v == 0 ? i * 1e-9 : std::sin(i * 1e-3 * v);
    }
    std::ofstream out(path, std::ios::binary);
    oxl::oxspice::writeRawPlot(p, [&](std::string_view chunk) { out.write(chunk.data(), chunk.size()); });
    return path;
}

void BM_ImportRaw(benchmark::State& state) {
    const QString path = QString::fromStdString(rawFile(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        RawTables t;
        int32_t status = 1;
        int32_t handed = 0;
        RawHandOff h;
        h.waveform = [&](const RawTables&, int32_t, int32_t points) { handed = points; };
        ReadRawFile(status, path, RawReadOptions{1, 9}, h, t);
        if (status != 0 || handed != state.range(0)) state.SkipWithError("import failed");
    }
}

void BM_NgspiceLoad(benchmark::State& state) {
    const std::string path = rawFile(static_cast<size_t>(state.range(0)));
    oxl::ngs::Session& s = oxl::ngs::Session::instance();
    if (!s.available()) {
        state.SkipWithError("ngspice not available");
        return;
    }
    for (auto _ : state) {
        s.command("load " + path);
        state.PauseTiming();
        s.command("destroy all");
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace oxl::bench;
    QCoreApplication app(argc, argv);
    // Five alternating rounds (which side goes first alternates); the ratios are the median of the rounds'.
    for (int round = 0; round < 5; ++round) {
        const bool suiteFirst = round % 2 == 0;
        for (const bool suite : {suiteFirst, !suiteFirst}) {
            benchmark::RegisterBenchmark(suite ? "BM_Netlist" : "BM_BareWalk",
                                         suite ? BM_Netlist : BM_BareWalk)
                ->Unit(benchmark::kMillisecond);
        }
        for (const int points : {20000, 200000}) {
            for (const bool suite : {suiteFirst, !suiteFirst}) {
                benchmark::RegisterBenchmark(suite ? "BM_ImportRaw" : "BM_NgspiceLoad",
                                             suite ? BM_ImportRaw : BM_NgspiceLoad)
                    ->Arg(points)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    TimesReporter reporter;
    run(argc, argv, &reporter);
    ratioOfRounds("netlist / bare walk", reporter.runsOf("BM_Netlist"), reporter.runsOf("BM_BareWalk"), 2);
    ratioOfRounds("raw import / ngspice load, 200000 points", reporter.runsOf("BM_ImportRaw/200000"),
                  reporter.runsOf("BM_NgspiceLoad/200000"), 1.5);
    growthOfRounds("raw import 200000 / 20000 points", reporter.runsOf("BM_ImportRaw/20000"),
                   reporter.runsOf("BM_ImportRaw/200000"), 11);
    return 0;
}
