// Saves and loads a design of 100,000 objects through the kernel and, in the same run, writes and reads the
// same rows with plain SQLite statements. Counters: kernel_ms, sqlite_ms and their ratio.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "oxlkrn/kernel.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// One circuit with components, nets with two nodes each, branches with records, junctions and named files:
// 100,000 objects in all.
void buildDesign(int32_t objects) {
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    DB_CreateDataBase("Bench", circuit, page);
    const int32_t sym = S_CreateSymbol(0, "SYM");
    S_InsertEntry(sym, 1, 0, 0);
    S_InsertEntry(sym, 2, 254000, 0);
    const int32_t groups = objects / 10;  // 10 objects per group below
    for (int32_t i = 1; i <= groups; ++i) {
        const std::string n = std::to_string(i);
        C_CreateComponent(i, ("R" + n).c_str(), 1, 0, sym, 1, (i % 1000) * 254000, (i / 1000) * 254000, 0);
        N_CreateNet(i, 5, ("N" + n).c_str());
        N_CreateNode(i, 0, i, 1, 0, 0);
        N_CreateNode(i, 0, i, 2, 0, 0);
        J_CreateJunction(0, 3, (i % 1000) * 254000 + 100, (i / 1000) * 254000);
        J_CreateJunction(0, 3, (i % 1000) * 254000 + 200, (i / 1000) * 254000);
        const int32_t b = B_CreateBranch(0, 1, i);
        B_InsertRecord(b, -1, 5, 2 * i - 1);
        B_InsertRecord(b, -1, 5, 2 * i);
        T_CreateBendPoint(0, 0, i, i);
        V_CreateVia(0, 2, i, i, 1, 0);
        F_CreateFile(0, ("F" + n).c_str());
    }
}

struct Row {
    std::vector<std::vector<uint8_t>> cols;
    std::vector<int64_t> ints;
    std::vector<int> types;
};

std::vector<std::pair<std::string, std::vector<Row>>> readAll(const std::string& file) {
    std::vector<std::pair<std::string, std::vector<Row>>> tables;
    sqlite3* s = nullptr;
    sqlite3_open_v2(file.c_str(), &s, SQLITE_OPEN_READONLY, nullptr);
    for (const char* t : {"meta", "objects", "elements", "files", "system_tables"}) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(s, (std::string("SELECT * FROM ") + t).c_str(), -1, &st, nullptr);
        std::vector<Row> rows;
        while (sqlite3_step(st) == SQLITE_ROW) {
            Row r;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                r.types.push_back(sqlite3_column_type(st, c));
                r.ints.push_back(sqlite3_column_int64(st, c));
                auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, c));
                r.cols.emplace_back(p, p + sqlite3_column_bytes(st, c));
            }
            rows.push_back(std::move(r));
        }
        sqlite3_finalize(st);
        tables.emplace_back(t, std::move(rows));
    }
    sqlite3_close(s);
    return tables;
}

std::string schemaOf(const std::string& file) {
    std::string schema;
    sqlite3* s = nullptr;
    sqlite3_open_v2(file.c_str(), &s, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(s, "SELECT sql FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        schema += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + ";";
    sqlite3_finalize(st);
    sqlite3_close(s);
    return schema;
}

// The plain form: the same rows written with prepared statements in one transaction, renamed into place,
// then read back whole.
void plainWriteRead(const std::string& file, const std::string& schema,
                    const std::vector<std::pair<std::string, std::vector<Row>>>& tables) {
    const std::string temp = file + ".tmp~";
    std::remove(temp.c_str());
    sqlite3* s = nullptr;
    sqlite3_open(temp.c_str(), &s);
    sqlite3_exec(s, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(s, schema.c_str(), nullptr, nullptr, nullptr);
    for (auto& [name, rows] : tables) {
        if (rows.empty()) continue;
        std::string q = "INSERT INTO " + name + " VALUES (?";
        for (size_t c = 1; c < rows[0].cols.size(); ++c) q += ",?";
        q += ")";
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(s, q.c_str(), -1, &st, nullptr);
        for (const Row& r : rows) {
            for (size_t c = 0; c < r.cols.size(); ++c) {
                if (r.types[c] == SQLITE_NULL)
                    sqlite3_bind_null(st, int(c) + 1);
                else if (r.types[c] == SQLITE_INTEGER) {
                    sqlite3_bind_int64(st, int(c) + 1, r.ints[c]);
                } else {
                    sqlite3_bind_blob(st, int(c) + 1, r.cols[c].data(), int(r.cols[c].size()), SQLITE_STATIC);
                }
            }
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    sqlite3_exec(s, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(s);
    std::rename(temp.c_str(), file.c_str());
    benchmark::DoNotOptimize(readAll(file));
}

void BM_SaveLoad100k(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "oxlkrn_bench";
    std::filesystem::create_directories(folder);
    const std::string kernelFile = (folder / "BENCH.OPB").string();
    const std::string plainFile = (folder / "PLAIN.OPB").string();
    buildDesign(static_cast<int32_t>(state.range(0)));
    DB_SaveDataBase(kernelFile.c_str());
    const auto rows = readAll(kernelFile);
    const std::string schema = schemaOf(kernelFile);
    double kernelMs = 0, plainMs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        DB_SaveDataBase(kernelFile.c_str());
        DB_LoadDataBase(kernelFile.c_str());
        const auto t1 = Clock::now();
        plainWriteRead(plainFile, schema, rows);
        const auto t2 = Clock::now();
        kernelMs += ms(t0, t1);
        plainMs += ms(t1, t2);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["kernel_ms"] = kernelMs / n;
    state.counters["sqlite_ms"] = plainMs / n;
    state.counters["ratio"] = plainMs > 0 ? kernelMs / plainMs : 0;
    std::size_t rowCount = 0;
    for (auto& t : rows) rowCount += t.second.size();
    state.counters["rows"] = static_cast<double>(rowCount);
    DB_DiscardDataBase();
    std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_SaveLoad100k)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
