// The library browser's part search, driven through its window offscreen: Find Now for "74*" (about 1 % of
// the parts) over 30 and 50 libraries of 2,000 parts each, measured against a plain scan that reads only what
// the search reads (in alternating rounds; goal <= 5; the search also decodes the parts it lists, matches
// every name and fills the result list). A search reads each library through the kernel once and keeps what
// it needs while the file is unchanged (a search by name every name and the texts of the names it may list; a
// later search or an alias search that needs other texts reads the library again whole, so that the first
// alias search after searches by name is several times its kept time): against a search over libraries read
// before, the plain scan keeps each file's bytes too and, per library, asks for the file's status and visits
// each 72-byte directory entry once; against the first search of a session, the plain scan reads every file
// whole and visits each entry. The match-everything search lists every part: its time per listed row should
// stay flat as the libraries grow. The longest gap between two turns of the event loop during a search (the
// window's longest stall) is a line of its own (goal <= 100 ms).
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_run.h"
#include "browser/clsOxlbrwsr.h"
#include "browser/data/browser_state.h"
#include "browser/tests/library_writer.h"
#include "browser/window/frmO32_LibBrowser.h"
#include "oxlkrn/kernel.h"
#include "platform/os/qt_platform.h"
#include "platform/ui/scripted_interaction.h"
#include "shared/services/module_state.h"

namespace {

using oxl::browser::test::LibraryPart;

constexpr int kLibraries = 50;
constexpr int kPartsPerLibrary = 2000;

// The installation, the design and the browser, made once per process.
struct Fixture {
    QTemporaryDir dir;
    QStringList libraries;
    oxl::ui::ScriptedInteraction interaction;
    std::unique_ptr<oxl::os::QtPlatform> platform;
    std::shared_ptr<oxl::com::ModuleClass> module;
    oxl::browser::frmO32_LibBrowser* window = nullptr;

    Fixture() {
        interaction.setLenient(true);
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        const QString lib = dir.path() + QStringLiteral("/LIB"), sys = dir.path() + QStringLiteral("/SYS");
        QDir().mkpath(lib);
        QDir().mkpath(sys);
        for (int l = 0; l < kLibraries; ++l) {
            std::vector<LibraryPart> parts;
            for (int p = 0; p < kPartsPerLibrary; ++p) {
                // Every hundredth part is a 74 series part.
                const std::string name =
                    (p % 100 == 0 ? "74HC" : "P") + std::to_string(l) + "_" + std::to_string(p);
                // The 74 series parts share a package, so that a part's aliases are about 1 % too.
                const std::string package = p % 100 == 0 ? "DIP14" : "SO" + std::to_string(8 + p % 7);
                parts.push_back({name, oxl::browser::test::partThird(package, "Generated part " + name,
                                                                     "Logic,TTL", "NAND2")});
            }
            const QString name = QStringLiteral("LIB%1.PART").arg(l);
            oxl::browser::test::writePartLibrary(lib + u'/' + name, parts);
            libraries << name;
        }
        QFile::copy(QStringLiteral(OXL_SOURCE_DIR "/data/template/SYS/O2KBRWSR.ini"),
                    sys + QStringLiteral("/O2KBRWSR.ini"));
        QFile in(QStringLiteral(OXL_SOURCE_DIR "/data/program/OXLEN2K.INI.in"));
        in.open(QIODevice::ReadOnly);
        QString ini = QString::fromLatin1(in.readAll()).replace(QStringLiteral("<data>"), dir.path());
        QString list;
        for (int i = 0; i < libraries.size(); ++i)
            list += QStringLiteral("%1=%2\n").arg(i + 1).arg(libraries[i]);
        ini.replace(QStringLiteral("[DEVLIBS]\n1=SAMPLE.PART\n"), QStringLiteral("[DEVLIBS]\n") + list);
        QFile out(dir.path() + QStringLiteral("/OXLEN2K.INI"));
        out.open(QIODevice::WriteOnly);
        out.write(ini.toLatin1());
        out.close();

        std::string circuit = "MAINHIER", page = "MAINPAGE";
        DB_CreateDataBase("Bench", circuit, page);
        oxl::shared::SetKernelPath(QStringLiteral("IniFile"), dir.path() + QStringLiteral("/OXLEN2K.INI"));
        platform = std::make_unique<oxl::os::QtPlatform>(interaction);
        module = oxl::browser::CreateBrowserModule(*platform);
        module->Load(0);
        window = static_cast<oxl::browser::clsOxlbrwsr&>(*module).window();
    }

    // A new search for the name over every library: the seconds of Find Now, and the longest gap between
    // two event-loop turns in ms.
    std::pair<double, double> search(const QString& name) {
        window->tabBrowser->setTab(0);
        window->cmdNewSearch_Click();
        window->ogrdPartSearchOptions->setTextMatrix(1, 1, name);
        QElapsedTimer clock;
        qint64 last = 0, longest = 0;
        QTimer turn;
        QObject::connect(&turn, &QTimer::timeout, [&] {
            longest = std::max(longest, clock.elapsed() - last);
            last = clock.elapsed();
        });
        turn.start(0);
        clock.start();
        window->cmdFindNow_Click();
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        turn.stop();
        longest = std::max(longest, clock.elapsed() - last);
        return {seconds, static_cast<double>(longest)};
    }

    // Each directory entry of a library file's bytes visited once.
    static int64_t visitEntries(const std::vector<char>& bytes, size_t got) {
        if (got < 20) return 0;
        int32_t offset = 0, entries = 0;
        std::memcpy(&offset, bytes.data() + 12, 4);
        std::memcpy(&entries, bytes.data() + 16, 4);
        if (offset < 0 || entries < 0 || size_t(offset) + size_t(entries) * 72 > got) return 0;
        int64_t sum = 0;
        for (int32_t i = 0; i < entries; ++i) {
            const char* entry = bytes.data() + offset + 72 * i;
            int32_t length = 0;
            std::memcpy(&length, entry + 68, 4);
            sum += static_cast<unsigned char>(entry[0]) + length;
        }
        return sum;
    }

    QByteArray libraryPath(const QString& name) const {
        return QFile::encodeName(dir.path() + QStringLiteral("/LIB/") + name);
    }

    // The baseline of a first search: every file read whole into one reused buffer, every directory entry
    // visited once.
    int64_t plainScan(int count = kLibraries) const {
        static std::vector<char> bytes;
        int64_t sum = 0;
        for (const QString& name : libraries.mid(0, count))
            sum += visitEntries(bytes, oxl::bench::readWholeFile(libraryPath(name).constData(), bytes));
        return sum;
    }

    // The baseline of a search over libraries read before: each file's bytes kept from a first read; per
    // library the file's status asked (is it unchanged?) and every directory entry visited once.
    int64_t keptScan(int count = kLibraries) {
        if (kept.empty()) {
            for (const QString& name : libraries) {
                std::vector<char> bytes;
                const size_t got = oxl::bench::readWholeFile(libraryPath(name).constData(), bytes);
                bytes.resize(got);
                kept.push_back(std::move(bytes));
            }
        }
        int64_t sum = 0;
        for (int i = 0; i < count && i < int(kept.size()); ++i) {
            struct stat st {};
            if (::stat(libraryPath(libraries[i]).constData(), &st) != 0) continue;
            sum += visitEntries(kept[size_t(i)], kept[size_t(i)].size()) + st.st_size;
        }
        return sum;
    }
    std::vector<std::vector<char>> kept;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Everything matches: range(0) libraries' rows are listed (2,000 each).
void BM_FindNowEverything(benchmark::State& state) {
    Fixture& f = fixture();
    const int libraries = static_cast<int>(state.range(0));
    oxl::browser::BrowserState& s = f.window->state();
    const QStringList all = s.DevLibs;
    s.DevLibs = all.mid(0, libraries + 1);
    double gap = 0;
    for (auto _ : state) gap = std::max(gap, f.search(QStringLiteral("*")).second);
    s.DevLibs = all;
    state.SetItemsProcessed(state.iterations() * libraries * kPartsPerLibrary);
    state.counters["rows"] = static_cast<double>(f.window->resultList(0)->ItemCount());
    state.counters["longest_gap_ms"] = gap;
}
BENCHMARK(BM_FindNowEverything)->Arg(10)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

// Delete From List of every tenth row of range(0) libraries' rows (2,000 each): the time per listed row
// should stay flat as the list grows (one compaction, no shift per removed row).
void BM_DeleteFromList(benchmark::State& state) {
    Fixture& f = fixture();
    const int libraries = static_cast<int>(state.range(0));
    oxl::browser::BrowserState& s = f.window->state();
    const QStringList all = s.DevLibs;
    s.DevLibs = all.mid(0, libraries + 1);
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.search(QStringLiteral("*"));
        oxl::forms::ListView* list = f.window->resultList(0);
        rows = list->ItemCount();
        list->clearSelection();
        for (int i = 1; i <= rows; i += 10) list->ItemAt(i)->setSelected(true);
        state.ResumeTiming();
        f.window->DeleteFromList(list, 0);
    }
    s.DevLibs = all;
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["rows"] = rows;
    state.counters["left"] = static_cast<double>(f.window->resultList(0)->ItemCount());
}
BENCHMARK(BM_DeleteFromList)->Arg(10)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

// Find Now for "74*" over the first `libraries` libraries, the browser's kept decodings cleared first when
// `fresh` (the first search of a session).
double findNow74(int libraries, bool fresh) {
    Fixture& f = fixture();
    oxl::browser::BrowserState& s = f.window->state();
    const QStringList all = s.DevLibs;
    s.DevLibs = all.mid(0, libraries + 1);
    if (fresh) f.window->libraryInfo.clear();
    const double seconds = f.search(QStringLiteral("74*")).first;
    s.DevLibs = all;
    return seconds;
}

// The aliases of one part (same package and symbol: about 1 % of the parts) over every library.
double aliasSearch() {
    Fixture& f = fixture();
    f.search(QStringLiteral("74HC0_0"));
    oxl::forms::ListView* list = f.window->resultList(0);
    list->clearSelection();
    list->ItemAt(1)->setSelected(true);
    list->setCurrentItem(list->ItemAt(1));
    return oxl::bench::secondsOf([&] { f.window->RunAliasTool(0, false); });
}

}  // namespace

int main(int argc, char** argv) {
    using namespace oxl::bench;
    useOffscreenPlatform();
    QApplication app(argc, argv);
    run(argc, argv);
    Fixture& f = fixture();
    auto scan = [&f](int libraries) {
        return
            [&f, libraries] { return secondsOf([&] { benchmark::DoNotOptimize(f.plainScan(libraries)); }); };
    };
    auto keptScan = [&f](int libraries) {
        return
            [&f, libraries] { return secondsOf([&] { benchmark::DoNotOptimize(f.keptScan(libraries)); }); };
    };
    // Searches over libraries read before (the browser keeps what it needs of an unchanged file), against the
    // plain scan of files it read before: both read their files once before the rounds.
    findNow74(kLibraries, true);
    f.keptScan(0);
    compareRounds(
        "library search 74* / plain scan of kept files, 30 libraries", [] { return findNow74(30, false); },
        keptScan(30), 5, 7);
    compareRounds(
        "library search 74* / plain scan of kept files, 50 libraries",
        [] { return findNow74(kLibraries, false); }, keptScan(kLibraries), 5, 7);
    compareRounds("library alias search / plain scan of kept files, 50 libraries", aliasSearch,
                  keptScan(kLibraries), 5, 5);
    // The first search of a session decodes every library through the kernel; the plain scan reads every
    // file.
    compareRounds(
        "library first search 74* / plain scan, 30 libraries", [] { return findNow74(30, true); }, scan(30),
        5, 5);
    compareRounds(
        "library first search 74* / plain scan, 50 libraries", [] { return findNow74(kLibraries, true); },
        scan(kLibraries), 5, 5);
    // The window's longest stall: searches for "74*" and for every part, first searches and searches over
    // libraries read before, in three rounds.
    {
        std::vector<double> stalls;
        for (int round = 0; round < 3; ++round) {
            double longest = 0;
            for (const bool fresh : {true, false})
                for (const char* name : {"74*", "*"}) {
                    if (fresh) f.window->libraryInfo.clear();
                    const double stall = f.search(QString::fromLatin1(name)).second;
                    std::printf("  stall of \"%s\", %s: %.0f ms\n", name,
                                fresh ? "first search" : "read before", stall);
                    longest = std::max(longest, stall);
                }
            stalls.push_back(longest);
        }
        printRatioLine("library search longest event-loop stall (ms), 50 libraries",
                       *std::min_element(stalls.begin(), stalls.end()), medianOf(stalls),
                       *std::max_element(stalls.begin(), stalls.end()), 100);
    }
    return 0;
}
