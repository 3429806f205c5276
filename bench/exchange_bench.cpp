// The ASCII project save and load on designs of about 5,000 and 50,000 components (with nets, nodes,
// traces and texts). The load is timed against std::getline reading the same file line by line (the
// fastest plain read; the load also parses every field, builds the design in the kernel and frees the
// design it replaces, as a load in the program does while the user waits: a load of the same file, untimed,
// opens a design of that size before its rounds), the save against writing the same bytes in one call (the
// save also formats every record). Growth lines: the load and the save of the large design against the small
// one, both sizes in the same rounds (linear: about 10).
// The loads go through the program's own load of a file (AsciiProjectReader::LoadAsciiFile: the bounded
// open and checks, the file read in pieces as its records are read).
// The user's whole wait for File > Load ASCII with a same-size project open, at 50,000 and 500,000
// components, against the load alone (which frees the design it replaces): the open design set aside as the
// program sets it aside (in memory where there is room for a second design, else on disk), the load, then
// the kept design dropped (a load that succeeds) or given back (a load refused at the file's last record, the
// longest wait a failed load can cause). Goal 2.
// Memory: the peak resident memory of a load as the user runs it (the open design set aside, the file's
// records read) against the resident memory of the loaded design, at 50,000 and 500,000 components; the open
// design at the start is the same design, so the peak is never below 1. Set aside in memory, it holds no
// look-up index and no spare table room (rebuilt when a failed load gives it back): two designs less those.
// Goal 2.
// Both again with a project its file holds as it is (opened from it or saved, unchanged since), which the
// program opens again from that file when a load fails: nothing is kept beside the load, and the file is
// first read through the checks that need no design, so that a file refused there (as the one refused at its
// last record) never frees the project. A line of its own times a file the kernel would refuse as its design
// is made (a circuit under a name another holds, at its last record): the checks refuse it as well, from the
// names and ids the file makes, so that the project file need not be opened again.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "main/exchange/ascii_project.h"
#include "oxlkrn/kernel.h"
#include "platform/testkit/fake_platform.h"
#include "shared/module_context.h"

namespace {

void buildDesign(int32_t n) {
    DB_DiscardDataBase();
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    DB_CreateDataBase("Bench", circuit, page);
    S_CreateSymbol(1, "RES");
    S_CreateSymbol(2, "R0805");
    O_Mask(S_Symbol(2), 2, 2);
    D_CreateDevice(1, "RES", "R", "Resistor");
    for (int32_t i = 1; i <= n; ++i) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        const std::string name = "R" + std::to_string(i);
#pragma GCC diagnostic pop
        const int32_t x = (i % 500) * 400000 - 100000000, y = (i / 500 % 500) * 400000 - 100000000;
        C_CreateComponent(i, name.c_str(), 0, 1, 1, 1, x, y, 0);
        OA_Add(C_CompTextArray(i), I_MakeText(x, y, 0, 10, 10, name.c_str(), 130, 33, 600));
        L_CreateComponent(i, name.c_str(), 0, 1, 2, 1, x, y, 0);
        L_AddSchCompId(i, i);
        C_ChangeCompPackInfo(i, i, 1);
        OA_Add(L_CompTextArray(i), I_MakeText(x, y, 0, 10, 10, name.c_str(), 65666, 33, 600));
        T_CreateBendPoint(i, 0, x, y);
    }
    // One net per pair of components, with a node on each and a trace between their bend points.
    for (int32_t k = 1; k + 1 <= n; k += 2) {
        const int32_t net = (k + 1) / 2;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        N_CreateNet(net, 0, ("N" + std::to_string(net)).c_str());
#pragma GCC diagnostic pop
        N_CreateNode(net, k, k, 1, k, 1);
        N_CreateNode(net, k + 1, k + 1, 2, k + 1, 2);
        T_CreateTrace(net, 0, net);
        T_InsertRecord(net, -1, 4, k, 1, 25400);
        T_InsertRecord(net, -1, 4, k + 1, 1, 25400);
    }
}

// std::getline over the same file: the fastest plain read of it line by line.
double getlineRead(const std::string& path) {
    return oxl::bench::secondsOf([&] {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        size_t lines = 0, bytes = 0;
        while (std::getline(in, line)) ++lines, bytes += line.size();
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(bytes);
    });
}

// The same bytes written in one call: the least a save of the file costs (the save formats every record).
double plainWrite(const std::string& path, const std::string& text) {
    return oxl::bench::secondsOf([&] {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    });
}

// A figure of /proc/self/status ("VmRSS", "VmHWM") in bytes.
double statusBytes(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string word;
    while (in >> word)
        if (word.size() == std::strlen(key) + 1 && word.compare(0, word.size() - 1, key) == 0) {
            double kb = 0;
            in >> kb;
            return kb * 1024;
        }
    return 0;
}

// The peak (VmHWM) starts again from the resident memory of now.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Minor page faults of the process so far: the fresh memory a side asks of the system.
long minorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    using namespace oxl::bench;
    useOffscreenPlatform();
    QApplication app(argc, argv);
    oxl::testkit::FakePlatform platform;
    // The refused record's message takes its default answer.
    platform.script().setLenient(true);
    oxl::shared::ModuleContext ctx{QStringLiteral("Oxlen2000"), QStringLiteral("Oxlen2000"), platform};
    QTemporaryDir dir;
    bool failed = false;
    auto save = [&](const QString& path) {
        oxl::main::AsciiRun run;
        oxl::main::AsciiProjectWriter writer(ctx, run, nullptr);
        writer.Header.ProjectName = QStringLiteral("Bench");
        // The circuit and page a load opens, as the program writes them.
        writer.Header.CurHierId = DB_CurHier();
        writer.Header.CurPageId = DB_CurPage();
        int32_t status = 0;
        const double s = secondsOf([&] { writer.SaveAsciiProject(status, path); });
        failed |= status != 0;
        return s;
    };
    // A load's status (0 loaded, 1 refused), untimed.
    // checkFirst: the file checked before the open design is freed, as the program loads where a failed load
    // reads the open project back from a file.
    auto loadStatus = [&](const QString& path, bool checkFirst = false) {
        oxl::main::AsciiRun run;
        oxl::main::AsciiProjectReader reader(ctx, run, nullptr);
        reader.CheckFirst = checkFirst;
        int32_t status = 0;
        QString error;
        failed |= !reader.LoadAsciiFile(status, path, error);
        return status;
    };
    auto load = [&](const QString& path, bool checkFirst = false) {
        oxl::main::AsciiRun run;
        oxl::main::AsciiProjectReader reader(ctx, run, nullptr);
        reader.CheckFirst = checkFirst;
        int32_t status = 0;
        QString error;
        const double s = secondsOf([&] { failed |= !reader.LoadAsciiFile(status, path, error); });
        failed |= status != 0;
        return s;
    };
    // Each size's file, written once from the built design; the loads read it, the saves write a copy.
    const int32_t sizes[2] = {5000, 50000};
    QString files[2], copies[2];
    std::string texts[2];
    for (int i = 0; i < 2; ++i) {
        files[i] = dir.filePath(QStringLiteral("bench%1.OPA").arg(sizes[i]));
        copies[i] = dir.filePath(QStringLiteral("copy%1.OPA").arg(sizes[i]));
        buildDesign(sizes[i]);
        save(files[i]);
        texts[i] = fileText(files[i].toStdString());
    }
    for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(sizes[i]);
        // A design of that size is open before the rounds, so that every timed load frees one of its own
        // size.
        load(files[i]);
        compareRounds(
            "ASCII project load / getline, " + n + " components", [&] { return load(files[i]); },
            [&] { return getlineRead(files[i].toStdString()); }, 5, 5);
        // The design of that size is loaded now: the save writes it.
        compareRounds(
            "ASCII project save / one fwrite of the file, " + n + " components",
            [&] { return save(copies[i]); },
            [&] { return plainWrite(copies[i].toStdString() + ".plain", texts[i]); }, 0, 5);
    }
    // The save's growth before the large designs' files are written: both sizes' saves (each ends with its
    // file on the disk) start from a disk with nothing else of the bench's still to be written.
    ::sync();
    growthRounds(
        "ASCII project save 50k / 5k components",
        [&] {
            load(files[0]);
            return save(copies[0]);
        },
        [&] {
            load(files[1]);
            return save(copies[1]);
        },
        11, 5);
    // The user's whole wait and the peak memory of a load with a same-size project open.
    auto keepAside = [](oxl::main::KeptDesign& kept) {
        return oxl::main::KeptDesign::RoomForSecondDesign() ? kept.KeepInMemory() : kept.Keep();
    };
    const int32_t waitSizes[2] = {50000, 500000};
    for (const int32_t size : waitSizes) {
        const std::string n = std::to_string(size / 1000) + "k";
        const QString file = dir.filePath(QStringLiteral("wait%1.OPA").arg(size));
        const QString refused = dir.filePath(QStringLiteral("refused%1.OPA").arg(size));
        const QString refusedLate = dir.filePath(QStringLiteral("late%1.OPA").arg(size));
        buildDesign(size);
        save(file);
        std::string text = fileText(file.toStdString());
        // The same file with a record the load refuses just before its end.
        const size_t end = text.rfind("9999,End");
        failed |= end == std::string::npos;
        text.insert(end == std::string::npos ? 0 : end, "1234, 1\r\n");
        {
            std::ofstream out(refused.toStdString(), std::ios::binary);
            out << text;
        }
        // And one the kernel would refuse as its design is made: a circuit under the name the first one
        // holds.
        text.replace(end == std::string::npos ? 0 : end, 9, "1000, 2,MAINHIER, 0, 0, 0, 0\r\n");
        {
            std::ofstream out(refusedLate.toStdString(), std::ios::binary);
            out << text;
        }
        std::string().swap(text);
        load(file);
        {
            // The fresh pages each side asks of the system (what a design kept beside the load costs).
            long f0 = minorFaults();
            load(file);
            const long alone = minorFaults() - f0;
            f0 = minorFaults();
            {
                oxl::main::KeptDesign kept;
                keepAside(kept);
                load(file);
                kept.Drop();
            }
            std::printf("minor page faults, load alone %ld, whole wait %ld\n", alone, minorFaults() - f0);
        }
        compareRounds(
            "ASCII project load, whole wait / load alone, " + n + " components",
            [&] {
                return secondsOf([&] {
                    oxl::main::KeptDesign kept;
                    keepAside(kept);
                    load(file);
                    kept.Drop();
                });
            },
            [&] { return load(file); }, 2, 5);
        compareRounds(
            "ASCII project load refused at its end, whole wait / load alone, " + n + " components",
            [&] {
                return secondsOf([&] {
                    oxl::main::KeptDesign kept;
                    keepAside(kept);
                    failed |= loadStatus(refused) != 1;
                    failed |= !kept.BringBack();
                });
            },
            [&] { return load(file); }, 2, 5);
        // The same with a project that its file holds as it is (opened from it or saved, unchanged since):
        // the file is the kept copy, a failed load opens it again.
        const QString projectFile = dir.filePath(QStringLiteral("open%1.OPB").arg(size));
        failed |= DB_SaveDataBase(QFile::encodeName(projectFile).constData()) == 0;
        compareRounds(
            "ASCII load, project held by its file, whole wait / load alone, " + n,
            [&] {
                return secondsOf([&] {
                    oxl::main::KeptDesign kept;
                    failed |= !kept.KeepAsItsFile(projectFile);
                    load(file, kept.ReadBackFromFile());
                    kept.Drop();
                });
            },
            [&] { return load(file); }, 2, 5);
        for (const bool late : {false, true})
            compareRounds(
                std::string(late ? "ASCII load refused for a circuit name in use at its end"
                                 : "ASCII load refused at its end") +
                    ", project held by its file, whole wait / load alone, " + n,
                [&] {
                    return secondsOf([&] {
                        oxl::main::KeptDesign kept;
                        failed |= !kept.KeepAsItsFile(projectFile);
                        failed |= loadStatus(late ? refusedLate : refused, kept.ReadBackFromFile()) != 1;
                        failed |= !kept.BringBack();
                    });
                },
                [&] { return load(file); }, 2, 5);
        // The peak of a load as the user runs it over the loaded design, in three rounds, with the open
        // project kept as keep() keeps it.
        const auto peakLine = [&](const std::string& name,
                                  const std::function<void(oxl::main::KeptDesign&)>& keep, bool tellDesign) {
            std::vector<double> ratios;
            for (int round = 0; round < 3; ++round) {
                DB_DiscardDataBase();
                malloc_trim(0);
                const double empty = statusBytes("VmRSS");
                load(file);
                malloc_trim(0);
                const double design = statusBytes("VmRSS") - empty;
                resetPeak();
                {
                    oxl::main::KeptDesign kept;
                    keep(kept);
                    load(file, kept.ReadBackFromFile());
                    kept.Drop();
                }
                ratios.push_back((statusBytes("VmHWM") - empty) / design);
                if (round == 0 && tellDesign)
                    std::printf("loaded design %.1f MB resident, file %.1f MB\n", design / 1e6,
                                double(QFileInfo(file).size()) / 1e6);
            }
            printRatioLine(name, *std::min_element(ratios.begin(), ratios.end()), medianOf(ratios),
                           *std::max_element(ratios.begin(), ratios.end()), 2.0);
        };
        peakLine(
            "ASCII load peak memory, project held by its file / loaded design, " + n,
            [&](oxl::main::KeptDesign& kept) { failed |= !kept.KeepAsItsFile(projectFile); }, false);
        QFile::remove(projectFile);
        peakLine("ASCII project load peak memory / loaded design, " + n + " components", keepAside, true);
        QFile::remove(file);
        QFile::remove(refused);
        QFile::remove(refusedLate);
    }
    growthRounds(
        "ASCII project load 50k / 5k components", [&] { return load(files[0]); },
        [&] { return load(files[1]); }, 11, 5);
    DB_DiscardDataBase();
    if (failed) std::printf("a load or save failed\n");
    return failed ? 1 : 0;
}
