/*
 * Prepares the inputs of the list tests and judges their output. The two library writers create
 * each object in the open database, hand it to one shared helper that stores it in the library
 * file, then delete it from the database. A request is filled from the files present in the
 * folder, so the libraries must be written before it is made. The run helper then drives the
 * generator step by step into a list file, and the golden check compares that file's bytes with a
 * stored text.
 */
#include "liblist/tests/liblist_fixture.h"

#include "platform/compat/codec.h"

#include <QDir>
#include <QFile>

#include "oxlkrn/kernel.h"
#include "platform/compat/paths.h"

namespace oxl::liblist::test {

namespace {

// True only if the entry was opened, the object saved and the entry closed; once the library is
// open, it is closed on each path.
bool store(const QString& path, const char* signature, int32_t id, const QByteArray& name, bool part) {
    const QByteArray p = QFile::encodeName(path);
    const int32_t lib = E_OpenLibrary(p.constData(), signature, -1);
    if (lib <= 0) return false;
    bool stored = false;
    const int32_t w = E_OpenLibToWrite(lib, name.constData());
    if (w > 0) {
        const int32_t saved = part ? D_SaveDevice(id, w) : S_SaveSymbol(id, w);
        // The close stands first in the condition: with the operands swapped, a failed save would
        // skip it and leave the entry open.
        stored = E_CloseLibWrite(lib) != 0 && saved != 0;
    }
    E_CloseLibrary(lib);
    return stored;
}

}  // namespace

QByteArray Fields(std::initializer_list<const char*> values) {
    QByteArray out;
    bool first = true;
    for (const char* v : values) {
        // An empty value keeps its separator, so {"a", "", "b"} gives a, 0x80, 0x80, b and later
        // fields hold their positions.
        if (!first) out += '\x80';
        out += v;
        first = false;
    }
    return out;
}

// Stops at the first failure, and parts stored before it stay in the file. An empty list returns
// true without touching the path.
bool WritePartLibrary(const QString& path, const std::vector<PartDef>& parts) {
    for (const PartDef& def : parts) {
        const int32_t id = D_CreateDevice(0, def.name.constData(), "U", def.thirdText.constData());
        if (!id) return false;
        int g = 0;
        for (const QByteArray& s : def.symbols)
            if (!D_AddGroup(id, QByteArray::number(++g).constData(), s.constData())) return false;
        const bool ok = store(path, "OxlenDLL20", id, def.name, true);
        // Deleted before the result is tested, so a failed store leaves no object behind either.
        OM_Delete(DB_DeviceMap(), id);
        if (!ok) return false;
    }
    return true;
}

bool WriteSymbolLibrary(const QString& path, const std::vector<SymbolDef>& symbols) {
    for (const SymbolDef& def : symbols) {
        const int32_t id = S_CreateSymbol(0, def.name.constData());
        if (!id || !O_Mask(S_Symbol(id), 1, -1) || !S_ChangePropertyText(id, def.properties.constData()))
            return false;
        const bool ok = store(path, "OxlenSLL20", id, def.name, false);
        OM_Delete(DB_SymbMap(), id);
        if (!ok) return false;
    }
    return true;
}

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    // A file that can't be opened and an empty one look the same to the caller.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A failed assertion leaves only this function; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void ExpectGolden(const QByteArray& actual, const QString& folder, const char* name) {
    QByteArray text = actual;
    // The list is 8-bit text: the folder stands in it in that code.
    text.replace(compat::toAnsi(folder), "<LIB>");
    // Catches the folder spelled in the file name encoding, where that differs from the 8-bit code
    // replaced above.
    text.replace(QFile::encodeName(folder), "<LIB>");
    const QString golden = QStringLiteral(OXL_TEST_DATA_DIR "/") + QString::fromLatin1(name);
    if (qEnvironmentVariable("OXL_UPDATE_GOLDEN") == u"1") {
        WriteBytes(golden, text);
        return;
    }
    const QByteArray expected = ReadBytes(golden);
    ASSERT_FALSE(expected.isEmpty()) << "no golden file " << name;
    if (text != expected) {
        // Only lines present in both texts are compared. If these agree, the texts differ in
        // length, which the last message reports.
        const QList<QByteArray> a = text.split('\n'), e = expected.split('\n');
        for (qsizetype i = 0; i < std::min(a.size(), e.size()); ++i)
            if (a[i] != e[i]) {
                ADD_FAILURE() << name << ": first difference in line " << i + 1 << ":\n  got      \""
                              << a[i].toStdString() << "\"\n  expected \"" << e[i].toStdString() << "\"";
                return;
            }
        ADD_FAILURE() << name << ": " << a.size() << " lines, expected " << e.size();
    }
}

// Returns 1 if the list can't be opened. After a failing step the later ones are skipped, but the
// file is still closed.
int RunList(ListHost& host, const ListRequest& request, const QString& listPath, bool& cancel) {
    ListFile file;
    if (!file.open(listPath)) return 1;
    ListGenerator generator(host, file, request, cancel);
    int status = generator.WriteRunTitle();
    if (status == 0) status = generator.GenerateSymbolPackageList();
    if (status == 0) status = generator.WriteClosingRule();
    file.close();
    return status;
}

ListRequest RequestFor(int kind, const QString& folder, const QStringList& selected) {
    // The index is the list kind, so kind must be 0, 1 or 2.
    static const char* const patterns[3] = {"*.PART", "*.SYMBOL", "*.PACKAGE"};
    ListRequest r;
    r.ListKind = kind;
    r.LibraryFolders = {folder, folder, folder};
    for (int k = 0; k < 3; ++k)
        for (const QString& f : compat::paths::listFiles(folder, QString::fromLatin1(patterns[k])))
            r.libraryFiles[static_cast<size_t>(k)] << compat::paths::fileName(f);
    for (const QString& f : r.libraryFiles[static_cast<size_t>(kind)])
        r.files.push_back({f, selected.contains(f)});
    // With nothing selected, each file's flag above is false and this one covers them all.
    r.AllFiles = selected.isEmpty();
    switch (kind) {
        case 0:
            r.OptionFlags = {-1, -1, -1, -1};
            break;
        case 1:
            r.OptionFlags = {-1, -1, -1, -1};
            r.ShowSimCode = r.UsedInPartList = r.SymbolRecords = true;
            break;
        default:
            r.OptionFlags = {-1, -1, -1, -1};
            r.UsedInPartList = true;
            break;
    }
    return r;
}

}  // namespace oxl::liblist::test
