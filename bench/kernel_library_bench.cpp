// Library files as the list generator and the browser use them. The list generator opens a library once per
// name it looks up, many thousands of times in a run: an unchanged file comes from the kernel's kept copy, so
// one look-up should cost less than reading the file (the baseline, in alternating rounds; goal <= 1). The
// part directory of a ten times larger library should take at most 11 times as long.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "bench/bench_temp.h"
#include "oxlkrn/kernel.h"

namespace {

// A part library of n parts in the benchmark's temporary folder, written once per process and size (every
// store rewrites the whole file, so building a large one takes a while).
std::string buildPartLibrary(int32_t n) {
    const std::string path = oxl::bench::tempFolder().file("BENCH" + std::to_string(n) + ".PART");
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    DB_CreateDataBase("Bench", circuit, page);
    const int32_t lib = E_OpenLibrary(path.c_str(), "OxlenDLL20", -1);
    for (int32_t i = 1; i <= n; ++i) {
        const std::string name = "PART" + std::to_string(i);
        const std::string third =
            "DIP14 Quad gate\x80IDX\x80\x80Maker\x80Logic\x80TTL\x80"
            "DIP\x80\x80\x80NAND2";
        const int32_t id = D_CreateDevice(0, name.c_str(), "U", third.c_str());
        D_AddPin(D_SupplyPinArray(id), 14, "VCC");
        D_AddPin(D_SupplyPinArray(id), 7, "GND");
        for (int32_t g = 0; g < 4; ++g) {
            const int32_t grp = D_AddGroup(id, "G", "NAND2");
            for (int32_t p = 1; p <= 3; ++p) D_AddPin(D_GroupPinArray(id, grp), 3 * g + p, "P");
        }
        const int32_t w = E_OpenLibToWrite(lib, name.c_str());
        D_SaveDevice(id, w);
        E_CloseLibWrite(lib);
    }
    E_CloseLibrary(lib);
    DB_DiscardDataBase();
    return path;
}

std::string partLibrary(int32_t n) {
    static std::map<int32_t, std::string> built;
    auto it = built.find(n);
    if (it == built.end()) it = built.emplace(n, buildPartLibrary(n)).first;
    return it->second;
}

void BM_ReadFileBaseline(benchmark::State& state) {
    const std::string path = partLibrary(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes.data());
    }
}

void BM_OpenAskClose(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const std::string path = partLibrary(n);
    int32_t i = 0;
    for (auto _ : state) {
        const std::string name = "PART" + std::to_string(i++ % n + 1);
        const int32_t lib = E_OpenLibrary(path.c_str(), "OxlenDLL20");
        benchmark::DoNotOptimize(E_OpenLibToRead(lib, name.c_str()));
        E_CloseLibrary(lib);
    }
}

void BM_PartInfo(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const std::string path = partLibrary(n);
    std::vector<KLibObjectInfo> info(static_cast<size_t>(n) + 1);
    for (auto _ : state) benchmark::DoNotOptimize(E_GetPartInfo(path.c_str(), n, info.data()));
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace oxl::bench;
    registerRounds(7,
                   {{"BM_OpenAskClose", BM_OpenAskClose},
                    {"BM_ReadFileBaseline", BM_ReadFileBaseline},
                    {"BM_PartInfo", BM_PartInfo}},
                   [](benchmark::internal::Benchmark* b) { b->Arg(100)->Arg(1000)->MinTime(0.1); });
    TimesReporter reporter;
    run(argc, argv, &reporter);
    for (const char* n : {"100", "1000"}) {
        const std::string size = std::string("/") + n;
        ratioOfRounds(std::string("library open, look-up and close / file read, ") + n + " parts",
                      reporter.runsOf("BM_OpenAskClose" + size),
                      reporter.runsOf("BM_ReadFileBaseline" + size), 1);
    }
    growthOfRounds("part directory 1000 / 100 parts", reporter.runsOf("BM_PartInfo/100"),
                   reporter.runsOf("BM_PartInfo/1000"), 11);
    return 0;
}
