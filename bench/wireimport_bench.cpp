// The import of generated wire lists of N and 10N components (four pins each, nets of two to ten pins),
// the large one timed against counting the lines of the same file with memchr in alternating rounds (the
// least any reader of the file costs; the import also opens the libraries, builds the design and checks
// every pin). The growth line times both sizes in the same rounds (linear: about 10, at most 11).

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "bench/bench_run.h"
#include "main/project/compaction.h"
#include "oxlkrn/kernel.h"
#include "wireimport/engine/importer.h"

namespace {

QTemporaryDir g_dir;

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

double importOnce(const QString& path, bool& failed) {
    DB_DiscardDataBase();
    return oxl::bench::secondsOf([&] {
        const auto r = oxl::wireimport::Importer(options()).importWireList(path, {{}}, {{}});
        failed |= r.status != oxl::wireimport::RunDone;
    });
}

// The lines of the same file counted with memchr over one read of it: the fastest plain reader.
double countLines(const QString& path) {
    return oxl::bench::secondsOf([&] {
        static std::vector<char> buffer(1 << 20);
        std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "rb");
        if (!f) return;
        size_t lines = 0;
        while (const size_t got = std::fread(buffer.data(), 1, buffer.size(), f)) {
            const char* p = buffer.data();
            const char* end = p + got;
            while ((p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p))))) ++lines, ++p;
        }
        std::fclose(f);
        benchmark::DoNotOptimize(lines);
    });
}

}  // namespace

int main(int argc, char** argv) {
    using namespace oxl::bench;
    QCoreApplication app(argc, argv);
    const QString small = wireList(2000), large = wireList(20000);
    bool failed = false;
    compareRounds(
        "wire-list import / memchr line count, 20k components", [&] { return importOnce(large, failed); },
        [&] { return countLines(large); }, 0, 5);
    growthRounds(
        "wire-list import 20k / 2k components", [&] { return importOnce(small, failed); },
        [&] { return importOnce(large, failed); }, 11, 7);
    DB_DiscardDataBase();
    if (failed) std::printf("an import failed\n");
    return failed ? 1 : 0;
}
