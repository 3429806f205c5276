// The project loader: any bytes as a project file are refused or loaded, never crash, hang or grow without
// bound; a refused file leaves the open project as it was.
#include <cstring>
#include <string>

#include "fuzz/fuzz_file.h"
#include "oxlkrn/kernel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool created = [] {
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        return DB_CreateDataBase("Open", circuit, page) != 0;
    }();
    if (!created) std::abort();
    const std::string path = oxl::fuzz::writeInput("P.OPB", data, size);
    const int32_t before = DB_DataBase(), currentBefore = DB_CurHier();
    if (DB_LoadDataBase(path.c_str()) == 0) {
        // The open database is kept whole, its current circuit too (none, for a project whose circuits were
        // all deleted before it was saved).
        if (DB_DataBase() != before || DB_CurHier() != currentBefore) std::abort();
        return 0;
    }
    // A loaded project must be usable and savable.
    const int32_t map = DB_HierarchyMap();
    for (int32_t pos = OM_GetFirst(map), id; (id = OM_SearchMask(map, pos, 0, 0)) != 0;)
        O_GetName(OM_Object(map, id));
    DB_SaveDataBase((oxl::fuzz::scratchFolder() + "/S.OPB").c_str());
    return 0;
}
