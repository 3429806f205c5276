// The library list generator over generated libraries of N and 10N parts (with their packages and symbols):
// a part list with the package and symbol check and a symbol list with the parts that use each symbol,
// timed against a plain read of the same library files in alternating rounds (the lists also decode every
// object, check the packages and symbols and write the list). The 10N run must take at most 11 times the N
// run (both sizes in the same rounds, the fastest round of each).

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "bench/bench_run.h"
#include "liblist/engine/list_generator.h"
#include "oxlkrn/kernel.h"

namespace {

using oxl::liblist::ListFile;
using oxl::liblist::ListGenerator;
using oxl::liblist::ListHost;
using oxl::liblist::ListRequest;

class QuietHost : public ListHost {
public:
    QString message(const QString& english, const QString&) override { return english; }
};

void putLe(QByteArray& b, int32_t v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}

// A library file in the container format: header, blocks, directory sorted by name.
void writeLibrary(const QString& path, const char* signature,
                  std::vector<std::pair<QByteArray, QByteArray>> objects) {
    std::sort(objects.begin(), objects.end());
    QByteArray data, dir;
    for (const auto& [name, block] : objects) {
        QByteArray entry = name.left(63);
        entry.append(64 - entry.size(), '\0');
        putLe(entry, 20 + static_cast<int32_t>(data.size()) + 1);
        putLe(entry, static_cast<int32_t>(block.size()));
        dir += entry;
        data += block;
    }
    QByteArray file(signature);
    file += QByteArray(2, '\0');
    putLe(file, 20 + static_cast<int32_t>(data.size()));
    putLe(file, static_cast<int32_t>(objects.size()));
    file += data + dir;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(file);
}

QByteArray tokens(std::initializer_list<QByteArray> list) {
    QByteArray b;
    for (const QByteArray& t : list) b += t + '\0';
    return b;
}

QByteArray symbolBlock(const QByteArray& name, const QByteArray& prop) {
    return tokens({"+OXLSYM 1", "+S1", "+N" + name, "+C0", "+D" + prop, "+E0", "+I0", "+K0", "+F0", "+END"});
}

// n parts in four part libraries, n / 2 symbols in two symbol libraries, n / 10 packages; every part uses
// one package and two symbols; one part in a hundred names a package that no library holds.
void generate(const QString& folder, int n) {
    const char sep = '\x80';
    std::vector<std::pair<QByteArray, QByteArray>> symbols[2], packages;
    for (int i = 0; i < n / 2; ++i) {
        const QByteArray name = "SYM" + QByteArray::number(i);
        symbols[i % 2].push_back({name, symbolBlock(name, "Symbol " + name + sep + "Logic" + sep +
                                                              QByteArray::number(i % 40) + sep + "X")});
    }
    for (int i = 0; i < n / 10; ++i) {
        const QByteArray name = "PKG" + QByteArray::number(i);
        packages.push_back({name, symbolBlock(name, "Package " + name + sep + "SMD" + sep + "MS-" + name)});
    }
    std::vector<std::pair<QByteArray, QByteArray>> parts[4];
    for (int i = 0; i < n; ++i) {
        const QByteArray name = "PART" + QByteArray::number(i);
        const QByteArray pkg = i % 100 == 7 ? QByteArray("NOPKG") : "PKG" + QByteArray::number(i % (n / 10));
        const QByteArray s1 = "SYM" + QByteArray::number(i % (n / 2)),
                         s2 = "SYM" + QByteArray::number((i * 7) % (n / 2));
        const QByteArray third = pkg + " Part " + name + sep + sep + sep + "Generic" + sep + "Logic";
        parts[i % 4].push_back(
            {name, tokens({"+OXLPART 1", "+S0",     "+N" + name, "+RU",     "+D" + third, third, "AS",
                           "+Q0",        "+H2",     "+GA",       "+Y" + s1, s1,           "AP",  "+Q0",
                           "+GB",        "+Y" + s2, s2,          "AP",      "+Q0",        "+F0", "+END"})});
    }
    for (int k = 0; k < 4; ++k)
        writeLibrary(folder + QStringLiteral("/P%1.PART").arg(k), "OxlenDLL20", std::move(parts[k]));
    for (int k = 0; k < 2; ++k)
        writeLibrary(folder + QStringLiteral("/S%1.SYMBOL").arg(k), "OxlenSLL20", std::move(symbols[k]));
    writeLibrary(folder + "/P.PACKAGE", "OxlenSLL20", std::move(packages));
}

ListRequest request(const QString& folder, int kind) {
    ListRequest r;
    r.ListKind = kind;
    r.LibraryFolders = {folder, folder, folder};
    r.OptionFlags = {-1, -1, -1, -1};
    const char* patterns[3] = {"*.PART", "*.SYMBOL", "*.PACKAGE"};
    for (int k = 0; k < 3; ++k)
        r.libraryFiles[static_cast<size_t>(k)] =
            QDir(folder).entryList({QString::fromLatin1(patterns[k])}, QDir::Files, QDir::Name);
    for (const QString& f : r.libraryFiles[static_cast<size_t>(kind)]) r.files.push_back({f, false});
    if (kind == 1) r.ShowSimCode = r.UsedInPartList = r.SymbolRecords = true;
    return r;
}

// Both lists: the part list with the check, then the symbol list with the parts.
void runLists(const QString& folder) {
    QuietHost host;
    bool cancel = false;
    for (int kind : {0, 1}) {
        ListFile file;
        if (!file.open(folder + "/list.txt")) std::abort();
        ListGenerator g(host, file, request(folder, kind), cancel);
        if (g.WriteRunTitle() != 0 || g.GenerateSymbolPackageList() != 0 || g.WriteClosingRule() != 0)
            std::abort();
        file.close();
    }
}

// The plain read of the same files: the folder listed with the same patterns, each library file read whole
// into one reused buffer and dropped, as cat > /dev/null.
int64_t readAll(const QString& folder) {
    static std::vector<char> buffer(1 << 20);
    int64_t bytes = 0;
    for (const QString& f :
         QDir(folder).entryList({"*.PART", "*.SYMBOL", "*.PACKAGE"}, QDir::Files, QDir::Name)) {
        std::FILE* file = std::fopen(QFile::encodeName(folder + '/' + f).constData(), "rb");
        if (!file) continue;
        while (const size_t got = std::fread(buffer.data(), 1, buffer.size(), file)) bytes += int64_t(got);
        std::fclose(file);
    }
    return bytes;
}

struct Folder {
    QTemporaryDir dir;
    explicit Folder(int n) { generate(dir.path(), n); }
};

}  // namespace

int main(int argc, char** argv) {
    using namespace oxl::bench;
    QCoreApplication app(argc, argv);
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    DB_CreateDataBase("Bench", circuit, page);
    Folder small(2000), large(20000);
    auto lists = [](const Folder& f) { return [&f] { return secondsOf([&] { runLists(f.dir.path()); }); }; };
    auto read = [](const Folder& f) {
        return [&f] { return secondsOf([&] { benchmark::DoNotOptimize(readAll(f.dir.path())); }); };
    };
    compareRounds("library lists / plain read of the files, 20k parts", lists(large), read(large), 0, 5);
    growthRounds("library lists 20k / 2k parts", lists(small), lists(large), 11, 7);
    (void)argc, (void)argv;
    return 0;
}
