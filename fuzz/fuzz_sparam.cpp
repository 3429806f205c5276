// The SPICE model libraries (".SPARAM"): any bytes as a model library are refused or read model by model
// into the parameter rows the engines use; a model read is written back and read again; never a crash.
#include <QFile>
#include <QString>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_file.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/spice/models/modelsymbol.h"
#include "platform/engines/spice/models/profiles.h"

using namespace oxl::spicemodels;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Profiles tables = [] {
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        if (DB_CreateDataBase("Open", circuit, page) == 0) std::abort();
        Profiles t;
        int32_t status = 1;
        ParseModelProfile(status, QStringLiteral(OXL_MODEL_PROFILE), t);
        if (status != 0) std::abort();
        return t;
    }();
    const std::string path = oxl::fuzz::writeInput("L.SPARAM", data, size);
    std::vector<std::string> names;
    if (const int32_t lib = E_OpenLibrary(path.c_str(), kModelLibrarySignature, 0)) {
        for (int32_t i = 0; i < 16; ++i) {
            const char* name = E_GetLibDirName(lib, i);
            if (!name || !*name) break;
            names.emplace_back(name);
        }
        E_CloseLibrary(lib);
    }
    const QString copy = QString::fromStdString(oxl::fuzz::scratchFolder() + "/C.SPARAM");
    for (const std::string& name : names) {
        LibraryModel model;
        int32_t status = 1;
        const QString modelName = QString::fromLatin1(name.c_str());
        ReadLibraryModel(status, QString::fromStdString(path), modelName, tables, model);
        if (status != 0) continue;
        ModelKeywordValues(tables, model.Rows);
        // What was read can be stored and read back.
        QFile::remove(copy);
        WriteLibraryModel(status, copy, modelName, model);
        if (status != 0) continue;
        LibraryModel again;
        ReadLibraryModel(status, copy, modelName, tables, again);
        if (status != 0) std::abort();
    }
    return 0;
}
