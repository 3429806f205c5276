// Saves and loads designs of 100,000 and 1,000,000 objects through the kernel and, in the same run, writes
// and reads the same rows with plain SQLite statements: one transaction, prepared statements, the same
// flushes and rename as the kernel's save, the same pragmas, connections without mutexes, rows read into
// flat structs without an allocation per cell, each cell read through its value, the file's pages read by
// SQLite's own reads into its page cache (the fastest plain read here: mapping the file took 3 to 23% more
// at both sizes). Lines, from alternating rounds, at each size: save and load against the plain program
// (goal: at most 1.15), the saves alone and the loads alone (goal: at most 1.3); and the heap the design
// takes when loaded against when built by calls (a load must take no more). The kernel does more: it checks
// the file's header, size and schema before it trusts a row, checks every row and reference, refuses a file
// another program changed while it was read, and builds the design's objects and indexes from the rows.
// Each round's times are printed too.
#include <malloc.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "bench/bench_temp.h"
#include "oxlkrn/kernel.h"

namespace {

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

// The plain program's rows: fixed cells, blobs copied into one buffer per table, nothing allocated per cell;
// each cell fetched once and read through its value, as the kernel reads it (a connection without a lock of
// its own), not through a column call per look, which locks and checks the connection each time.
struct Cell {
    int64_t value = 0;  // the integer, or where the blob's bytes begin in the table's buffer
    uint32_t length = 0;
    int32_t type = SQLITE_NULL;
};
constexpr int kMaxColumns = 8;
struct FlatRow {
    Cell cells[kMaxColumns];
};
struct FlatTable {
    std::string name;
    int columns = 0;
    std::vector<FlatRow> rows;
    std::vector<uint8_t> bytes;
};
constexpr const char* kTables[] = {"meta", "objects", "elements", "files", "system_tables"};

void readInto(sqlite3* s, FlatTable& t) {
    t.rows.clear();
    t.bytes.clear();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(s, ("SELECT * FROM " + t.name).c_str(), -1, &st, nullptr);
    t.columns = std::min(sqlite3_column_count(st), kMaxColumns);
    while (sqlite3_step(st) == SQLITE_ROW) {
        FlatRow& r = t.rows.emplace_back();
        for (int c = 0; c < t.columns; ++c) {
            Cell& cell = r.cells[c];
            sqlite3_value* v = sqlite3_column_value(st, c);
            cell.type = sqlite3_value_type(v);
            if (cell.type == SQLITE_INTEGER) {
                cell.value = sqlite3_value_int64(v);
            } else if (cell.type != SQLITE_NULL) {
                const auto* p = static_cast<const uint8_t*>(sqlite3_value_blob(v));
                cell.length = uint32_t(sqlite3_value_bytes(v));
                cell.value = int64_t(t.bytes.size());
                t.bytes.insert(t.bytes.end(), p, p + cell.length);
            }
        }
    }
    sqlite3_finalize(st);
}

// Reads every table of the file; the vectors are reused from run to run, as a program that loads again would.
void readAll(const std::string& file, std::vector<FlatTable>& tables) {
    if (tables.empty())
        for (const char* t : kTables) tables.push_back({t, 0, {}, {}});
    sqlite3* s = nullptr;
    sqlite3_open_v2(file.c_str(), &s, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    for (FlatTable& t : tables) readInto(s, t);
    sqlite3_close(s);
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

void flush(const std::string& path, bool folder) {
    const int fd = ::open(path.c_str(), folder ? (O_RDONLY | O_DIRECTORY) : O_RDONLY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The plain form of a save with the kernel's guarantees: the same rows written with prepared statements in
// one transaction to a temporary file, flushed, renamed into place, the folder flushed.
void plainWrite(const std::string& file, const std::string& folder, const std::string& schema,
                const std::vector<FlatTable>& tables) {
    const std::string temp = file + ".tmp~";
    std::remove(temp.c_str());
    sqlite3* s = nullptr;
    sqlite3_open_v2(temp.c_str(), &s, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                    nullptr);
    sqlite3_exec(s, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(s, schema.c_str(), nullptr, nullptr, nullptr);
    for (const FlatTable& t : tables) {
        if (t.rows.empty()) continue;
        std::string q = "INSERT INTO " + t.name + " VALUES (?";
        for (int c = 1; c < t.columns; ++c) q += ",?";
        q += ")";
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(s, q.c_str(), -1, &st, nullptr);
        for (const FlatRow& r : t.rows) {
            for (int c = 0; c < t.columns; ++c) {
                const Cell& cell = r.cells[c];
                if (cell.type == SQLITE_NULL)
                    sqlite3_bind_null(st, c + 1);
                else if (cell.type == SQLITE_INTEGER)
                    sqlite3_bind_int64(st, c + 1, cell.value);
                else
                    sqlite3_bind_blob(st, c + 1, t.bytes.data() + cell.value, int(cell.length),
                                      SQLITE_STATIC);
            }
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    sqlite3_exec(s, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(s);
    flush(temp, false);
    std::rename(temp.c_str(), file.c_str());
    flush(folder, true);
}

// Bytes in use: the chunks of the heap and the chunks malloc mapped on their own (large blocks, which the
// heap's count leaves out, and which malloc maps or not depending on what was freed before).
size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

constexpr double kLoadGoal = 1.3;

// Save and load rounds at one size: the lines "project save and load / plain SQLite, <label> objects" (goal)
// and, with `parts`, the saves and the loads alone. Returns the heap the design took when built.
size_t measure(int32_t objects, const char* label, int rounds, double goal, bool parts,
               const std::string& kernelFile, const std::string& plainFile) {
    using namespace oxl::bench;
    const std::string folder = std::filesystem::path(kernelFile).parent_path().string();
    DB_DiscardDataBase();
    malloc_trim(0);
    const size_t empty = heapInUse();
    buildDesign(objects);
    const size_t built = heapInUse() - empty;
    DB_SaveDataBase(kernelFile.c_str());
    std::vector<FlatTable> rows, readBack;
    readAll(kernelFile, rows);
    const std::string schema = schemaOf(kernelFile);
    // Alternating rounds; each round's save, load and both against the plain program's.
    std::vector<double> saves, loads, both;
    for (int r = 0; r < rounds; ++r) {
        double kernelSave = 0, kernelLoad = 0, plainSave = 0, plainLoad = 0;
        auto kernel = [&] {
            kernelSave = secondsOf([&] { DB_SaveDataBase(kernelFile.c_str()); });
            kernelLoad = secondsOf([&] { DB_LoadDataBase(kernelFile.c_str()); });
        };
        auto plain = [&] {
            plainSave = secondsOf([&] { plainWrite(plainFile, folder, schema, rows); });
            plainLoad = secondsOf([&] {
                readAll(plainFile, readBack);
                benchmark::DoNotOptimize(readBack.data());
            });
        };
        if (r % 2 == 0)
            kernel(), plain();
        else
            plain(), kernel();
        std::printf("  round %d: kernel save %.3f s, load %.3f s; plain save %.3f s, load %.3f s\n", r,
                    kernelSave, kernelLoad, plainSave, plainLoad);
        saves.push_back(kernelSave / plainSave);
        loads.push_back(kernelLoad / plainLoad);
        both.push_back((kernelSave + kernelLoad) / (plainSave + plainLoad));
    }
    auto line = [](const std::string& name, const std::vector<double>& v, double g) {
        printRatioLine(name, *std::min_element(v.begin(), v.end()), medianOf(v),
                       *std::max_element(v.begin(), v.end()), g);
    };
    line(std::string("project save and load / plain SQLite, ") + label + " objects", both, goal);
    if (parts) {
        line(std::string("project save / plain SQLite, ") + label + " objects", saves, 0);
        line(std::string("project load / plain SQLite, ") + label + " objects", loads, kLoadGoal);
    }
    return built;
}

}  // namespace

int main() {
    using namespace oxl::bench;
    const std::string kernelFile = oxl::bench::tempFolder().file("BENCH.OPB");
    const std::string plainFile = oxl::bench::tempFolder().file("PLAIN.OPB");
    const size_t built = measure(100000, "100k", 7, 1.15, true, kernelFile, plainFile);
    DB_DiscardDataBase();
    malloc_trim(0);
    const size_t before = heapInUse();
    DB_LoadDataBase(kernelFile.c_str());
    const double loaded = double(heapInUse() - before);
    std::printf("heap of the design: built %.1f MB, loaded %.1f MB\n", double(built) / 1e6, loaded / 1e6);
    printFigureLine("project load heap / heap of the built design", loaded / double(built), 1.0);
    // Ten times the design: the load reads the file's pages as SQLite asks for them, never the whole file at
    // once. Five rounds: a round of either side can lose a second to the disk's flush on a busy machine,
    // which three rounds leave in the median too often.
    measure(1000000, "1M", 5, 1.15, true, kernelFile, plainFile);
    DB_DiscardDataBase();
    return 0;
}
