/*
 * Gives a test the kernel state it needs and turns sample library entries into loaded ids.
 * StartSampleDesign names the settings file to the kernel before it creates the database. The
 * loaders open a library by a path built from OXL_TEMPLATE_LIB, and the cached ones load a name
 * once per map.
 */
#include "platform/testkit/sample_design.h"

#include <gtest/gtest.h>

#include <QFile>

#include "oxlkrn/kernel.h"

namespace oxl::testkit {

QString StartSampleDesign(const QTemporaryDir& dir, const char* kind) {
    EXPECT_TRUE(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("OXLEN2K.INI"));
    QFile f(ini);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("[Oxlen2K]\nLibDir=") + QByteArray(OXL_TEMPLATE_LIB) + "\n");
    // Closed before the kernel is given the name, since QFile may hold the text in its buffer
    // until then.
    f.close();
    E_SetString("IniFile", QFile::encodeName(ini).constData());
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    EXPECT_NE(DB_CreateDataBase(kind, circuit, page), 0);
    return ini;
}

int32_t LoadSampleEntry(const char* file, const char* signature, const char* name, bool part) {
    const std::string path = std::string(OXL_TEMPLATE_LIB) + "/" + file;
    const int32_t lib = E_OpenLibrary(path.c_str(), signature, 0);
    if (lib <= 0) return 0;
    const int32_t entry = E_OpenLibToRead(lib, name);
    const int32_t id = entry > 0 ? (part ? D_LoadDevice(0, entry) : S_LoadSymbol(0, entry)) : 0;
    E_CloseLibrary(lib);
    return id;
}

namespace {
// The name alone is the key, so a map shared between two library files returns whichever entry was
// loaded first under that name. A failed id is stored too: later calls return it without a retry
// or another failure.
int32_t cachedEntry(std::map<std::string, int32_t>& cache, const char* file, const char* signature,
                    const char* name, bool part) {
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    const int32_t id = LoadSampleEntry(file, signature, name, part);
    EXPECT_GT(id, 0) << name;
    cache[name] = id;
    return id;
}
}  // namespace

int32_t SamplePart(std::map<std::string, int32_t>& cache, const char* name) {
    return cachedEntry(cache, "SAMPLE.PART", "OxlenDLL20", name, true);
}

int32_t SampleSymbol(std::map<std::string, int32_t>& cache, const char* file, const char* name) {
    return cachedEntry(cache, file, "OxlenSLL20", name, false);
}

}  // namespace oxl::testkit
