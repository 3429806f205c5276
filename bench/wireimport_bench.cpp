// The import of generated wire lists of N and 10N components (four pins each, nets of two to ten pins),
// each timed against `wc -l` reading the same file in the same run: the least any reader of the file
// costs. Prints both times, their ratio and the growth of the import from N to 10N (linear: about 10).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <map>

#include "main/project/compaction.h"
#include "oxlkrn/kernel.h"
#include "wireimport/engine/importer.h"

namespace {

QTemporaryDir g_dir;
std::map<int, double> g_import, g_wc;

QString wireList(int n) {
    const QString path = g_dir.filePath(QStringLiteral("bench%1.wrl").arg(n));
    if (QFile::exists(path)) return path;
    QByteArray text = "(PATH,BENCH()\r\n(COMPONENTS\r\n";
    for (int i = 1; i <= n; ++i) text += "U" + QByteArray::number(i) + ",*DIP14\r\n";
    text += ")\r\n(NODES\r\n";
    // Pins 1-4 of every component, handed out in nets of 2 to 10 pins.
    int net = 0, size = 2, inNet = 0;
    for (int i = 1; i <= n; ++i) {
        for (int pin = 1; pin <= 4; ++pin) {
            if (inNet == 0) text += "(N" + QByteArray::number(++net) + "\r\n";
            text += "U" + QByteArray::number(i) + "," + QByteArray::number(pin) + "\r\n";
            if (++inNet == size) {
                text += ")\r\n";
                inNet = 0;
                size = size == 10 ? 2 : size + 1;
            }
        }
    }
    if (inNet != 0) text += ")\r\n";
    text += ")\r\n),BENCH\r\n";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

oxl::wireimport::ImportOptions options() {
    oxl::wireimport::ImportOptions o;
    o.libraries.libDir = QStringLiteral(OXL_TEMPLATE_LIB);
    o.libraries.parts = {QString(), QStringLiteral("SAMPLE.PART")};
    o.libraries.symbols = {QString(), QStringLiteral("SAMPLE.SYMBOL")};
    o.libraries.packages = {QString(), QStringLiteral("SAMPLE.PACKAGE")};
    o.openLibrary = [](int32_t kind, const QString& name, const oxl::wireimport::LibrarySearchLists& lists,
                       int32_t& library, int32_t& entry) {
        oxl::main::LibrarySearch s;
        s.LibDir = lists.libDir;
        s.Parts = lists.parts;
        s.Symbols = lists.symbols;
        s.Packages = lists.packages;
        int32_t status = 1, index = 0;
        QString path;
        oxl::main::OpenLibrary open;
        oxl::main::OpenLibraryOfKind(status, kind, name, s, path, index, open);
        library = open.Library;
        entry = open.Entry;
        return status == 0;
    };
    return o;
}

void BM_Import(benchmark::State& state) {
    const int n = int(state.range(0));
    const QString path = wireList(n);
    for (auto _ : state) {
        DB_DiscardDataBase();
        const auto t0 = std::chrono::steady_clock::now();
        const auto r = oxl::wireimport::Importer(options()).importWireList(path, {{}}, {{}});
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (r.status != oxl::wireimport::RunDone) state.SkipWithError("import failed");
        state.SetIterationTime(s);
        g_import[n] = s;
    }
}

void BM_WcL(benchmark::State& state) {
    const int n = int(state.range(0));
    const QString path = wireList(n);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QProcess wc;
        wc.start(QStringLiteral("wc"), {QStringLiteral("-l"), path});
        wc.waitForFinished();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        g_wc[n] = s;
    }
}

BENCHMARK(BM_Import)->Arg(2000)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WcL)->Arg(2000)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (int n : {2000, 20000})
        if (g_import.count(n) && g_wc.count(n))
            std::printf("N=%d: import %.1f ms, wc -l %.1f ms, ratio %.0f\n", n, g_import[n] * 1e3,
                        g_wc[n] * 1e3, g_import[n] / g_wc[n]);
    if (g_import.count(2000) && g_import.count(20000))
        std::printf("import 10N / N: %.2f (at most 11)\n", g_import[20000] / g_import[2000]);
    benchmark::Shutdown();
    DB_DiscardDataBase();
    return 0;
}
