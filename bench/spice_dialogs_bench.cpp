// The SPICE dialogs on large data, each against a baseline in the same run:
// - the model library dialog's list of a large ".SPARAM" (every name listed, the first entry decoded as the
//   dialog shows it) against a plain read of the library file that takes every name of its directory once,
//   in alternating rounds; goal: at most 3 times the plain read. The library has 20,000 entries unless
//   OXL_BENCH_MODELS names another count (written in one batch).
// - the element assignment's Accept for a changed element over 50 circuits of 400 and of 800 components
//   (each component's own tag and element records removed), both sizes in the same alternating rounds, the
//   fastest round of each; goal: twice the components at most 2.2 times the time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "oxlkrn/kernel.h"
#include "oxlkrn/library_batch.h"
#include "platform/engines/spice/models/modelsymbol.h"
#include "platform/engines/spice/models/profiles.h"
#include "platform/forms/controls/common_controls.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/records.h"
#include "spice/dialogs/SPICELEDT.h"
#include "spice/dialogs/SPICMLAD.h"

namespace {

namespace sd = oxl::spicedata;
namespace sm = oxl::spicemodels;

const int kEntries = getenv("OXL_BENCH_MODELS") ? atoi(getenv("OXL_BENCH_MODELS")) : 20000;

struct Library {
    Library() {
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        DB_CreateDataBase("BENCH", circuit, page);
        int32_t status = 1;
        sm::ParseAllProfiles(status, QStringLiteral(OXL_SOURCE_DIR "/data/template/SYS"), sd::ProfileTables(),
                             nullptr);
        path = dir.filePath(QStringLiteral("BIG.SPARAM"));
        const int32_t row = sm::FindModelKindRow(sd::ProfileTables(), QStringLiteral("D"), QString(), false);
        const sm::ModelRecord model = sm::ModelRecordOf(sd::ProfileTables(), row);
        std::vector<sm::ParamValueRow> rows = sm::BuildModelRows(sd::ProfileTables(), model);
        sm::CreateModelSymbol(status, QStringLiteral("bench diode"), QStringLiteral("D#B0"), model, rows, {},
                              {});
        const int32_t lib =
            E_OpenLibrary(QFile::encodeName(path).constData(), sm::kModelLibrarySignature, -1);
        E_BeginLibBatch(lib);  // one rewrite for all entries
        for (int i = 0; i < kEntries && lib > 0; ++i) {
            const std::string name = "D#B" + std::to_string(i);
            if (const int32_t w = E_OpenLibToWrite(lib, name.c_str()); w > 0) {
                S_SaveSymbol(sm::kModelSymbolId, w);
                E_CloseLibWrite(lib);
            }
        }
        if (lib > 0 && E_EndLibBatch(lib) == 0) std::fprintf(stderr, "the model library was not written\n");
        if (lib > 0) E_CloseLibrary(lib);
        sm::DeleteModelSymbol();
    }
    QTemporaryDir dir;
    QString path;
};

Library& library() {
    static Library l;
    return l;
}

// The baseline: the library file read whole into one reused buffer and every name of its directory taken
// once, as text, into a list: the fastest plain way to list the names. The dialog also opens the library
// through the kernel (which checks the whole file), fills its list box and decodes the first entry.
double bareDirectoryWalk(const std::string& path) {
    static std::vector<char> bytes;
    return oxl::bench::secondsOf([&] {
        const size_t got = oxl::bench::readWholeFile(path.c_str(), bytes);
        if (got == 0) return;
        int32_t offset = 0, count = 0;
        std::memcpy(&offset, bytes.data() + 12, 4);
        std::memcpy(&count, bytes.data() + 16, 4);
        if (got < 20 || offset < 0 || count < 0 || size_t(offset) + size_t(count) * 72 > got) return;
        QStringList names;
        names.reserve(count);
        for (int32_t i = 0; i < count; ++i) {
            const char* entry = bytes.data() + offset + 72 * i;
            names << QString::fromLatin1(entry, qsizetype(strnlen(entry, 64)));
        }
        benchmark::DoNotOptimize(names);
    });
}

double dialogModelList(const QString& path, bool& failed) {
    oxl::forms::ListBox list;
    return oxl::bench::secondsOf([&] {
        QStringList names;
        oxl::spice::ListLibraryModels(path, names);
        list.Fill(names);  // as the dialog fills its list: one batch
        // The dialog decodes the first entry only, to show it.
        sm::LoadModelSymbol(path, names.value(0));
        int32_t status = 1;
        sm::LibraryModel shown;
        sm::LoadLibraryModel(status, 1, sd::ProfileTables(), shown.Description, shown.Model, shown.Rows,
                             shown.StateFile, shown.Strings);
        sm::DeleteModelSymbol();
        failed |= list.count() != kEntries;
    });
}

// 50 circuits of `perCircuit` components of one symbol, each with its own tag text and an element record.
struct Design {
    explicit Design(int perCircuit) {
        std::string circuit = "C0", page = "P0";
        DB_CreateDataBase("ASSIGN", circuit, page);
        symbol = S_CreateSymbol(0, "RES");
        S_InsertEntry(symbol, 1, 0, 0);
        S_InsertEntry(symbol, 2, 1000, 0);
        for (int h = 0; h < 50; ++h) {
            if (h > 0) {
                const std::string name = "C" + std::to_string(h);
                const int32_t id = DB_CreateHierarchy(0, name.c_str());
                DB_SetCurHier(id);
            }
            for (int i = 0; i < perCircuit; ++i) {
                const std::string name = "R" + std::to_string(i);
                const int32_t c = C_CreateComponent(0, name.c_str(), 1, 0, symbol, 1, 0, 0, 0);
                OA_Add(C_CompTextArray(c), I_MakeText(0, 0, 0, 100, 100, "R,,", 32, 0, 0));
                int32_t status = 1;
                sd::SaveElementRecord(status, c, QStringLiteral("{x}"));
            }
        }
    }
    ~Design() { DB_DiscardDataBase(); }
    int32_t symbol = 0;
};

// One Accept of the changed element: the design built and discarded outside the time.
double assignmentChange(int perCircuit) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    // GCC 12 falsely reports the string copies it inlines here (a known false positive).
    const auto d = std::make_unique<Design>(perCircuit);
#pragma GCC diagnostic pop
    return oxl::bench::secondsOf([&] { oxl::spice::RemoveComponentSpiceData(d->symbol); });
}

}  // namespace

int main(int argc, char** argv) {
    using namespace oxl::bench;
    useOffscreenPlatform();
    QApplication app(argc, argv);
    const QString path = library().path;
    const std::string file = QFile::encodeName(path).toStdString();
    bool failed = false;
    compareRounds("SPICE model list / plain directory read, " + std::to_string(kEntries) + " models",
                  bestOf(3, [&] { return dialogModelList(path, failed); }),
                  bestOf(3, [&] { return bareDirectoryWalk(file); }), 3, 7);
    DB_DiscardDataBase();
    // Both sizes in the same rounds, the fastest round of each (a round is a few milliseconds: seven rounds).
    growthRounds(
        "SPICE assignment change 800 / 400 components", [] { return assignmentChange(400); },
        [] { return assignmentChange(800); }, 2.2, 7);
    if (failed) std::printf("not every model listed\n");
    return failed ? 1 : 0;
}
