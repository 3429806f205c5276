// Maps, walks, selectors, ids, named files, shared strings and system tables.
#include <algorithm>
#include <cstdio>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#include <sys/resource.h>
#endif

#include "platform/kernel/tests/kernel_fixture.h"

namespace {

using Ids = std::vector<int32_t>;

TEST_F(KernelTest, NewDatabaseHasOneCurrentCircuitAndPage) {
    EXPECT_NE(DB_DataBase(), 0);
    EXPECT_STREQ(O_GetName(DB_DataBase()), "Untitled");
    EXPECT_EQ(DB_CurHier(), 1);
    EXPECT_EQ(DB_CurPage(), 1);
    EXPECT_STREQ(O_GetName(OM_Object(DB_HierarchyMap(), 1)), "MAINHIER");
    EXPECT_STREQ(O_GetName(DB_Page(1)), "MAINPAGE");
    EXPECT_EQ(OA_GetCount(DB_LayerArray()), 32);
    EXPECT_STREQ(O_GetName(OA_Object(DB_LayerArray(), 32)), "LAYER32");

    std::string circuit(80, 'c'), page = "P";
    ASSERT_NE(DB_CreateDataBase("Other", circuit, page), 0);
    EXPECT_EQ(circuit.size(), 63u);  // names come back as stored
}

TEST_F(KernelTest, SelectorsPickByMaskAndValue) {
    const int32_t map = DB_HierarchyMap();
    // Circuit statuses: 1 -> 0 (from create); others set below.
    struct Row {
        int32_t id, status;
    } rows[] = {{2, 1}, {3, 3}, {4, 128}, {5, 129}, {6, 2}, {-100, 1}};
    for (auto r : rows) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        ASSERT_EQ(DB_CreateHierarchy(r.id, ("C" + std::to_string(r.id)).c_str()), r.id);
#pragma GCC diagnostic pop
        O_Mask(OM_Object(map, r.id), r.status, -1);
    }
    struct Case {
        int32_t a, b;
        Ids expected;
    } cases[] = {
        {0, 0, {-100, 1, 2, 3, 4, 5, 6}},  // everything, negative ids first
        {1, 3, {-100, 2, 5}},              // bit 1 set, bit 2 clear
        {3, 1, {-100, 2, 5}},              // the pair is order-insensitive
        {2, 2, {3, 6}},
        {128, 128, {4, 5}},
        {129, 128, {4}},  // bit 128 set, bit 1 clear
        {1024, 1024, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(walk(map, c.a, c.b), c.expected) << c.a << "," << c.b;
    }
    EXPECT_EQ(OM_FindMask(map, 128, 128), 4);
    EXPECT_EQ(OM_FindMask(map, 1024, 1024), 0);
}

TEST_F(KernelTest, MaskSetsSelectedBitsOnly) {
    const int32_t c = OM_Object(DB_HierarchyMap(), 1);
    struct Case {
        int32_t before, value, bits, after;
    } cases[] = {{0xFF, 0, 3, 0xFC}, {256, 9, 265, 9}, {0x7F, 4, -1, 4}, {5, 1234, 0, 5}};
    for (const Case& k : cases) {
        O_Mask(c, k.before, -1);
        EXPECT_EQ(O_Mask(c, k.value, k.bits), k.after);
        EXPECT_EQ(O_GetStatus(c), k.after);
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    // GCC 12 falsely reports the string copies it inlines here (a known false positive).
    for (int i = 2; i <= 4; ++i) DB_CreateHierarchy(i, ("C" + std::to_string(i)).c_str());
#pragma GCC diagnostic pop
    OM_MaskAll(DB_HierarchyMap(), 128, 384);
    EXPECT_EQ(walk(DB_HierarchyMap(), 128, 128), (Ids{1, 2, 3, 4}));
    OM_MaskAll(DB_HierarchyMap(), 0, 896);
    EXPECT_EQ(walk(DB_HierarchyMap(), 128, 128), Ids{});
}

TEST_F(KernelTest, WalkSurvivesDeletionAndCreationOfObjects) {
    const int32_t map = DB_FileMap();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    // GCC 12 falsely reports the string copies it inlines here (a known false positive).
    for (int i = 1; i <= 6; ++i) ASSERT_EQ(F_CreateFile(0, ("F" + std::to_string(i)).c_str()), i);
#pragma GCC diagnostic pop
    Ids seen;
    int32_t pos = OM_GetFirst(map);
    while (int32_t id = OM_SearchMask(map, pos, 0, 0)) {
        seen.push_back(id);
        if (id == 2) {
            EXPECT_EQ(OM_Delete(map, 2), 1);  // the walk's own object
            EXPECT_EQ(OM_Delete(map, 3), 1);  // the next one
        }
    }
    EXPECT_EQ(seen, (Ids{1, 2, 4, 5, 6}));
    EXPECT_EQ(OM_SearchMask(map, pos, 0, 0), 0);  // stays at the end
    EXPECT_EQ(OM_SearchMask(0, pos, 0, 0), 0);
    EXPECT_EQ(OM_Delete(map, 3), 0);  // harmless
}

TEST_F(KernelTest, CreateTakesLowestFreeIdAndKeepsExactIds) {
    const int32_t map = DB_HierarchyMap();
    EXPECT_EQ(DB_CreateHierarchy(3, "C3"), 3);
    EXPECT_EQ(DB_CreateHierarchy(0, "C2"), 2);
    EXPECT_EQ(DB_CreateHierarchy(0, "C4"), 4);
    EXPECT_EQ(OM_Delete(map, 2), 1);
    EXPECT_EQ(DB_CreateHierarchy(0, "C2b"), 2);  // ids of deleted objects are reused

    struct Case {
        int32_t id;
        const char* name;
        int32_t result;
    } cases[] = {
        {3, "Dup", 0},    // taken
        {100, "Big", 0},  // out of range
        {-5, "Neg", 0},   // only -100 is allowed below 1
        {5, "C3", 0},     // name used by another circuit
        {5, "", 0},       // empty name
        {-100, "$$MM_FLAT_CIRCUIT$$", -100},
        {99, "C99", 99},
    };
    for (const Case& c : cases) EXPECT_EQ(DB_CreateHierarchy(c.id, c.name), c.result) << c.id << c.name;
    EXPECT_EQ(DB_CurHier(), 1);  // creating does not change the current circuit

    EXPECT_EQ(DB_CreatePage(1, "Again"), 0);
    EXPECT_EQ(DB_CreatePage(0, "MAINPAGE"), 0);
    EXPECT_EQ(DB_CreatePage(100, "P100"), 0);
    EXPECT_EQ(DB_CreatePage(0, "P2"), 2);
    EXPECT_EQ(DB_CurPage(), 1);
}

TEST_F(KernelTest, HundredthCircuitIsRefusedButFlatCircuitIsNot) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    // GCC 12 falsely reports the string copies it inlines here (a known false positive).
    for (int i = 2; i <= 99; ++i) ASSERT_EQ(DB_CreateHierarchy(0, ("C" + std::to_string(i)).c_str()), i);
#pragma GCC diagnostic pop
    EXPECT_EQ(DB_CreateHierarchy(0, "C100"), 0);
    EXPECT_EQ(DB_CreateHierarchy(-100, "$$MM_FLAT_CIRCUIT$$"), -100);
}

TEST_F(KernelTest, ChangeIdGivesTemporaryObjectsTheirOwnId) {
    const int32_t map = DB_FileMap();
    ASSERT_EQ(F_CreateFile(1, "A"), 1);
    ASSERT_EQ(F_CreateFile(-98, "Scratch"), -98);
    const int32_t handle = OM_Object(map, -98);
    EXPECT_EQ(OM_ChangeId(map, -98, 1), 0);  // taken
    EXPECT_EQ(OM_ChangeId(map, -98, 0), 2);
    EXPECT_EQ(OM_Object(map, -98), 0);
    EXPECT_EQ(OM_Object(map, 2), handle);  // the same object, handle kept
    EXPECT_EQ(OM_FindName(map, "Scratch"), 2);
    EXPECT_EQ(OM_ChangeId(map, 7, 0), 0);

    // The current circuit and page follow a renumbering.
    ASSERT_EQ(OM_ChangeId(DB_HierarchyMap(), 1, 5), 5);
    EXPECT_EQ(DB_CurHier(), 5);
    ASSERT_EQ(OM_ChangeId(DB_PageMap(), 1, 7), 7);
    EXPECT_EQ(DB_CurPage(), 7);
}

TEST_F(KernelTest, NamesCompareExactlyAndIndexFollowsRenames) {
    const int32_t map = DB_HierarchyMap();
    ASSERT_EQ(DB_CreateHierarchy(0, "Sub"), 2);
    ASSERT_EQ(DB_CreateHierarchy(0, "sub "), 3);
    EXPECT_EQ(OM_FindName(map, "Sub"), 2);
    EXPECT_EQ(OM_FindName(map, "sub "), 3);
    EXPECT_EQ(OM_FindName(map, "SUB"), 0);
    EXPECT_EQ(OM_FindNameMask(map, "Sub", 128, 128), 0);
    O_Mask(OM_Object(map, 2), 128, 128);
    EXPECT_EQ(OM_FindNameMask(map, "Sub", 128, 128), 2);

    EXPECT_EQ(O_Rename(OM_Object(map, 3), "Sub"), 0);  // circuits keep unique names
    EXPECT_EQ(O_Rename(OM_Object(map, 2), "Renamed"), 1);
    EXPECT_EQ(OM_FindName(map, "Sub"), 0);
    EXPECT_EQ(OM_FindName(map, "Renamed"), 2);

    // Several objects of one name in a map that allows it: searches go on in map order.
    const int32_t files = DB_FileMap();
    const int32_t obj = OM_Object(map, 2);
    ASSERT_NE(O_GetFileMap(obj), 0);
    EXPECT_EQ(FO_CreateFile(obj, 0, "X"), 1);
    EXPECT_EQ(FO_CreateFile(obj, 0, "X"), 0);  // file names are unique per map
    EXPECT_EQ(F_CreateFile(0, "X"), 1);        // another map
    EXPECT_EQ(OM_FindName(files, "X"), 1);

    char buffer[1024];
    F_CreateFile(0, "Unpck1");
    F_CreateFile(0, "Unpck2");
    F_CreateFile(0, "Unpck4");
    EXPECT_EQ(OM_FindNextFreeNumSuffix(files, "Unpck", buffer), 3);
    EXPECT_STREQ(buffer, "Unpck3");
    EXPECT_EQ(OM_FindNextFreeNumSuffix(files, std::string(62, 'x').c_str(), buffer), 1);
    EXPECT_EQ(OM_FindNextFreeNumSuffix(files, std::string(63, 'x').c_str(), buffer), 0);
}

TEST_F(KernelTest, NamesKeepEightBitBytesAndAreCut) {
    const int32_t map = DB_HierarchyMap();
    const char name[] = "R\x80\xB5\xFF";
    ASSERT_EQ(DB_CreateHierarchy(2, name), 2);
    EXPECT_STREQ(O_GetName(OM_Object(map, 2)), name);
    const std::string longName(100, 'n');
    ASSERT_EQ(O_Rename(OM_Object(map, 2), longName.c_str()), 1);
    EXPECT_EQ(std::string(O_GetName(OM_Object(map, 2))), longName.substr(0, 63));
    EXPECT_EQ(OM_FindName(map, longName.substr(0, 63).c_str()), 2);
}

TEST_F(KernelTest, CurrentCircuitAndPageFollowSetAndDelete) {
    ASSERT_EQ(DB_CreateHierarchy(2, "Sub"), 2);
    EXPECT_EQ(DB_SetCurHier(2), 2);
    EXPECT_EQ(DB_CurPage(), 0);  // no pages yet
    EXPECT_EQ(DB_CreatePage(4, "P4"), 4);
    EXPECT_EQ(DB_CreatePage(3, "P3"), 3);
    EXPECT_EQ(DB_SetCurHier(1), 1);
    EXPECT_EQ(DB_SetCurHier(2), 2);
    EXPECT_EQ(DB_CurPage(), 3);  // lowest page the first time
    EXPECT_EQ(DB_SetCurPage(4), 4);
    EXPECT_EQ(DB_SetCurPage(9), 0);
    EXPECT_EQ(DB_CurPage(), 4);
    DB_SetCurHier(1);
    EXPECT_EQ(DB_SetCurHier(2), 2);
    EXPECT_EQ(DB_CurPage(), 4);  // the page last current there
    EXPECT_EQ(OM_Delete(DB_PageMap(), 4), 1);
    EXPECT_EQ(DB_CurPage(), 0);
    EXPECT_EQ(DB_SetCurHier(77), 0);
    EXPECT_EQ(DB_CurHier(), 2);

    const int32_t pageMap = DB_PageMap();
    const int32_t fileMap = O_GetFileMap(OM_Object(DB_HierarchyMap(), 2));
    ASSERT_EQ(FO_CreateFile(OM_Object(DB_HierarchyMap(), 2), 0, "MIXSIM_HIERMAP"), 1);
    EXPECT_EQ(OM_Delete(DB_HierarchyMap(), 2), 1);
    EXPECT_EQ(DB_CurHier(), 0);
    EXPECT_EQ(DB_PageMap(), 0);
    EXPECT_EQ(DB_NetMap(), 0);
    // What the circuit owned is gone with it.
    EXPECT_EQ(OM_GetCount(pageMap), 0);
    EXPECT_EQ(OM_Object(pageMap, 3), 0);
    EXPECT_EQ(OM_GetCount(fileMap), 0);
    EXPECT_EQ(DB_SetCurHier(1), 1);
    EXPECT_EQ(DB_CurPage(), 1);
}

TEST_F(KernelTest, HandlesOfAMapStayWithTheirCircuit) {
    ASSERT_EQ(DB_CreateHierarchy(2, "Sub"), 2);
    const int32_t pages1 = DB_PageMap();
    DB_SetCurHier(2);
    EXPECT_NE(DB_PageMap(), pages1);
    EXPECT_EQ(OM_GetCount(pages1), 1);  // still circuit 1's page map
    const int32_t dbHandle = DB_DataBase();
    DB_DiscardDataBase();
    EXPECT_EQ(DB_DataBase(), 0);
    EXPECT_EQ(OM_GetCount(pages1), 0);
    EXPECT_EQ(O_GetName(dbHandle), nullptr);
    EXPECT_EQ(DB_HierarchyMap(), 0);
    EXPECT_EQ(DB_CurHier(), 0);
    EXPECT_EQ(F_CreateFile(0, "X"), 0);
    std::string c = "MAINHIER", p = "MAINPAGE";
    ASSERT_NE(DB_CreateDataBase("Untitled", c, p), 0);
    EXPECT_NE(DB_DataBase(), dbHandle);  // handles are never reused
}

TEST_F(KernelTest, HandlesOfManyObjectsFindTheirObjectsWhileOthersGo) {
    // Nets in two circuits, their handles asked for in turn (so that the two circuits' handles lie among
    // each other), circuit 2's deleted whole and every third of circuit 1's one by one: the handles of the
    // objects left find them, the others find nothing, and new handles are new and found.
    ASSERT_EQ(DB_CreateHierarchy(2, "OTHER"), 2);
    constexpr int32_t kNets = 3000;
    std::vector<int32_t> first(kNets + 1), second(kNets + 1);
    char name[16];
    for (int32_t i = 1; i <= kNets; ++i) {
        std::snprintf(name, sizeof name, "N%d", i);
        for (int32_t circuit : {1, 2}) {
            ASSERT_EQ(DB_SetCurHier(circuit), circuit);
            ASSERT_EQ(N_CreateNet(i, circuit, name), i);
            (circuit == 1 ? first : second)[size_t(i)] = N_Net(i);
        }
    }
    ASSERT_EQ(DB_SetCurHier(1), 1);
    for (int32_t i = 1; i <= kNets; ++i) {
        EXPECT_EQ(N_Net(i), first[size_t(i)]);  // kept
        EXPECT_EQ(O_GetStatus(first[size_t(i)]), 1);
        EXPECT_EQ(O_GetStatus(second[size_t(i)]), 2);
    }
    ASSERT_EQ(OM_Delete(DB_HierarchyMap(), 2), 1);
    for (int32_t i = 3; i <= kNets; i += 3) ASSERT_EQ(OM_Delete(DB_NetMap(), i), 1);
    int32_t newest = 0;
    for (int32_t i = 1; i <= kNets; ++i) {
        newest = std::max({newest, first[size_t(i)], second[size_t(i)]});
        EXPECT_EQ(O_GetName(second[size_t(i)]), nullptr);
        if (i % 3 == 0) {
            EXPECT_EQ(O_GetName(first[size_t(i)]), nullptr);
            continue;
        }
        std::snprintf(name, sizeof name, "N%d", i);
        ASSERT_STREQ(O_GetName(first[size_t(i)]), name);
    }
    // The deleted nets made again: new handles, found, as are the old ones of the nets that stayed.
    for (int32_t i = 3; i <= kNets; i += 3) {
        ASSERT_EQ(N_CreateNet(i, 4, "AGAIN"), i);
        const int32_t h = N_Net(i);
        EXPECT_GT(h, newest);
        newest = h;
        EXPECT_EQ(O_GetStatus(h), 4);
        EXPECT_EQ(O_GetStatus(first[size_t(i)]), 0);
    }
    EXPECT_EQ(O_GetStatus(first[1]), 1);
    EXPECT_EQ(O_GetStatus(first[kNets - 1]), 1);
}

TEST_F(KernelTest, InvalidHandlesAndIdsFailQuietly) {
    KPageRecord page;
    KItemRecord item;
    KRect frame;
    char buffer[1024];
    int32_t pos = 0;
    for (int32_t h : {0, -1, 123456789, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(OM_GetCount(h), 0);
        EXPECT_EQ(OM_Object(h, 1), 0);
        EXPECT_EQ(OM_SearchMask(h, pos, 0, 0), 0);
        EXPECT_EQ(OM_FindName(h, "x"), 0);
        EXPECT_EQ(OM_FindNextFreeNumSuffix(h, "x", buffer), 0);
        EXPECT_EQ(OM_Delete(h, 1), 0);
        EXPECT_EQ(OM_ChangeId(h, 1, 2), 0);
        EXPECT_EQ(O_GetName(h), nullptr);
        EXPECT_EQ(O_Rename(h, "x"), 0);
        EXPECT_EQ(O_GetStatus(h), 0);
        EXPECT_EQ(O_Mask(h, 1, 1), 0);
        EXPECT_EQ(O_GetFileMap(h), 0);
        EXPECT_EQ(O_ChangePosition(h, 0, 0), 0);
        EXPECT_EQ(OA_GetCount(h), 0);
        EXPECT_EQ(OA_Object(h, 1), 0);
        EXPECT_EQ(OA_Add(h, h), 0);
        EXPECT_EQ(OA_Delete(h, 1), 0);
        EXPECT_EQ(I_ReadItem(h, item), 0);
        EXPECT_EQ(I_FrameItem(h, frame), 0);
        EXPECT_EQ(F_Read(h, buffer, 10), 0);
        EXPECT_EQ(F_Seek(h, 0, 0), -1);
        EXPECT_EQ(F_GetLength(h), -1);
        EXPECT_EQ(FO_Write(h, 1, buffer, 1), 0);
        EXPECT_EQ(FO_File(h, 1), 0);
        EXPECT_EQ(DB_ReadPage(h, page), 0);
        EXPECT_EQ(DB_SetCurPage(h), 0);
        EXPECT_EQ(DB_SetCurHier(h), 0);
    }
    EXPECT_EQ(F_Write(1, nullptr, 5), 0);
    EXPECT_EQ(E_SysTable(22), nullptr);
    EXPECT_EQ(E_SysTable(-1), nullptr);
}

TEST_F(KernelTest, NamedFileSeekReadWriteEdges) {
    const int32_t f = F_CreateFile(0, "DBLABEL");
    ASSERT_EQ(f, 1);
    EXPECT_EQ(F_CreateFile(0, "DBLABEL"), 0);
    EXPECT_EQ(F_CreateFile(0, ""), 0);
    EXPECT_EQ(F_GetLength(f), 0);
    char buf[16] = {};
    EXPECT_EQ(F_Read(f, buf, 4), 0);  // empty file

    EXPECT_EQ(F_Write(f, "abcd", 4), 4);
    EXPECT_EQ(F_Seek(f, -1, 0), -1);  // before the start: refused, position kept
    EXPECT_EQ(F_Seek(f, 0, 1), 4);
    EXPECT_EQ(F_Seek(f, -2, 2), 2);
    EXPECT_EQ(F_Write(f, "XY", 2), 2);  // overwrite at the end
    EXPECT_EQ(F_Seek(f, 8, 0), 8);      // past the end is allowed
    EXPECT_EQ(F_Read(f, buf, 4), 0);
    EXPECT_EQ(F_Write(f, "z", 1), 1);  // the gap is filled with zero bytes
    EXPECT_EQ(F_GetLength(f), 9);
    EXPECT_EQ(F_Seek(f, 0, 0), 0);
    EXPECT_EQ(F_Read(f, buf, 16), 9);
    EXPECT_EQ(std::string(buf, 9), std::string("abXY\0\0\0\0z", 9));
    EXPECT_EQ(F_Seek(f, 3, 7), -1);  // unknown origin

    EXPECT_EQ(F_Seek(f, 5, 0), 5);
    EXPECT_EQ(F_SetLength(f, 2), 1);  // position kept
    EXPECT_EQ(F_Seek(f, 0, 1), 5);
    EXPECT_EQ(F_Read(f, buf, 4), 0);
    EXPECT_EQ(F_SetLength(f, 4), 1);
    F_Seek(f, 0, 0);
    EXPECT_EQ(F_Read(f, buf, 16), 4);
    EXPECT_EQ(std::string(buf, 4), std::string("ab\0\0", 4));

    // 16 MiB is the limit of a file's content.
    EXPECT_EQ(F_Seek(f, 16 * 1024 * 1024 - 1, 0), 16 * 1024 * 1024 - 1);
    EXPECT_EQ(F_Write(f, "12", 2), 0);
    EXPECT_EQ(F_Write(f, "1", 1), 1);
    EXPECT_EQ(F_SetLength(f, 16 * 1024 * 1024 + 1), 0);
    EXPECT_EQ(F_SetLength(f, -1), 0);

    // The status word belongs to the writer; the file is an object of its map.
    const int32_t obj = FO_File(DB_DataBase(), f);
    ASSERT_NE(obj, 0);
    EXPECT_EQ(O_Mask(obj, 6, 254), 6);
    EXPECT_STREQ(O_GetName(obj), "DBLABEL");
    EXPECT_EQ(OM_Delete(DB_FileMap(), f), 1);
    EXPECT_EQ(F_GetLength(f), -1);
    EXPECT_EQ(O_GetStatus(obj), 0);
}

TEST_F(KernelTest, ObjectFilesAreSeparatePerOwner) {
    const int32_t c1 = OM_Object(DB_HierarchyMap(), 1);
    ASSERT_EQ(DB_CreateHierarchy(2, "Sub"), 2);
    const int32_t c2 = OM_Object(DB_HierarchyMap(), 2);
    ASSERT_EQ(FO_CreateFile(c1, 0, "!SANAC"), 1);
    ASSERT_EQ(FO_CreateFile(c2, 0, "!SANAC"), 1);
    EXPECT_EQ(FO_Write(c1, 1, "one", 3), 3);
    EXPECT_EQ(FO_Write(c2, 1, "two!", 4), 4);
    EXPECT_EQ(FO_GetLength(c1, 1), 3);
    EXPECT_EQ(FO_GetLength(c2, 1), 4);
    EXPECT_EQ(FO_Seek(c1, 1, 0, 0), 0);
    char buf[8] = {};
    EXPECT_EQ(FO_Read(c1, 1, buf, 8), 3);
    EXPECT_STREQ(buf, "one");
    EXPECT_EQ(FO_CreateFile(DB_PageMap(), 0, "X"), 0);  // maps have no files
    EXPECT_EQ(FO_SetLength(c2, 1, 0), 1);
    EXPECT_EQ(F_GetLength(1), -1);  // not in the database's own map
}

TEST_F(KernelTest, SharedStringsIgnoreCaseAndSurviveDiscard) {
    EXPECT_EQ(E_GetString("NeverSet"), nullptr);
    EXPECT_EQ(E_SetString("mw_O2KSPCVR", "1"), 1);
    EXPECT_STREQ(E_GetString("MW_O2KSPCVR"), "1");
    E_SetString("MW_o2kspcvr", "");
    EXPECT_STREQ(E_GetString("mw_O2KSPCVR"), "");
    E_SetString("Bytes", "\x80\xB5");
    DB_DiscardDataBase();
    EXPECT_STREQ(E_GetString("bytes"), "\x80\xB5");
    const std::string big(70000, 'v');
    E_SetString("Big", big.c_str());
    EXPECT_EQ(std::strlen(E_GetString("big")), 65535u);
}

TEST_F(KernelTest, SystemTablesHaveFactoryValuesAndFixedAddresses) {
    auto longAt = [](const uint8_t* t, int i) {
        int32_t v;
        E_MemCopy(&v, t + 4 * i, 4);
        return v;
    };
    uint8_t* grid = E_SysTable(3);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(longAt(grid, 0), 2);
    EXPECT_EQ(longAt(grid, 1), 508000);
    EXPECT_EQ(longAt(grid, 13), 50000);
    EXPECT_EQ(longAt(E_SysTable(7), 6), 90000);
    EXPECT_EQ(longAt(E_SysTable(20), 16), 12);
    EXPECT_EQ(longAt(E_SysTable(21), 31), 250000);
    const uint8_t* colours = E_SysTable(0);
    EXPECT_EQ(colours[4 * 12], 255);  // 12 red: R in byte 0
    EXPECT_EQ(colours[4 * 12 + 2], 0);
    EXPECT_EQ(colours[4 * 1 + 2], 128);  // 1 dark blue

    // Writes go through; a new database keeps the session's values, the addresses never move.
    int32_t v = 777;
    E_MemCopy(E_SysTable(13), &v, 4);
    uint8_t* sizes = DB_TextSizeTable();
    sizes[383] = 9;
    std::string c = "MAINHIER", p = "MAINPAGE";
    ASSERT_NE(DB_CreateDataBase("New", c, p), 0);
    EXPECT_EQ(E_SysTable(3), grid);
    EXPECT_EQ(longAt(E_SysTable(13), 0), 777);
    EXPECT_EQ(DB_TextSizeTable()[383], 9);

    // Overlapping copies are allowed.
    char text[] = "abcdef";
    E_MemCopy(text + 1, text, 4);
    EXPECT_STREQ(text, "aabcdf");
}

TEST_F(KernelTest, LayersCarryOverToTheNextDatabase) {
    ASSERT_EQ(O_Rename(OA_Object(DB_LayerArray(), 1), "TOP"), 1);
    O_Mask(OA_Object(DB_LayerArray(), 1), 5, -1);
    EXPECT_EQ(OA_Delete(DB_LayerArray(), 1), 0);  // layers are not deleted
    std::string c = "MAINHIER", p = "MAINPAGE";
    ASSERT_NE(DB_CreateDataBase("New", c, p), 0);
    EXPECT_STREQ(O_GetName(OA_Object(DB_LayerArray(), 1)), "TOP");
    EXPECT_EQ(O_GetStatus(OA_Object(DB_LayerArray(), 1)), 5);
}

TEST_F(KernelTest, CoverRectangleBorderRule) {
    struct Case {
        int32_t px, py, flag, x, y, w, h, result;
    } cases[] = {
        {5, 5, 0, 0, 0, 10, 10, 1},     {0, 5, 0, 0, 0, 10, 10, 0},  {0, 5, 1, 0, 0, 10, 10, 1},
        {5, 5, 1, 10, 10, -10, -10, 1}, {11, 5, 1, 0, 0, 10, 10, 0}, {-5, 5, 1, 0, 0, -10, 10, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DB_CoverRectangle(c.px, c.py, c.flag, c.x, c.y, c.w, c.h), c.result);
    }
}

TEST_F(KernelTest, HeapsTakeObjectsOutOfTheDesign) {
    EXPECT_EQ(MakeHeap(0, 0), 0);
    EXPECT_EQ(MakeHeap(3, -1), 1);
    EXPECT_EQ(SaveHeap(1), 1);
    EXPECT_EQ(AddToHeap(0, 5, 2), 0);  // no such junction
}

}  // namespace

namespace {

TEST_F(KernelTest, ExitCallsPutTheKernelBackToItsStart) {
    E_SetString("IniFile", "OXLEN2K.INI");
    int32_t v = 99;
    E_MemCopy(E_SysTable(3), &v, 4);
    O_Rename(OA_Object(DB_LayerArray(), 2), "BOTTOM");
    EXPECT_EQ(DB_DiscardDataBase(), 1);
    EXPECT_EQ(DB_ExitClean(), 1);
    EXPECT_EQ(EX_ExitClean(), 1);
    EXPECT_EQ(E_GetString("IniFile"), nullptr);
    int32_t grid = 0;
    E_MemCopy(&grid, E_SysTable(3), 4);
    EXPECT_EQ(grid, 2);
    std::string c = "MAINHIER", p = "MAINPAGE";
    ASSERT_NE(DB_CreateDataBase("Untitled", c, p), 0);
    EXPECT_STREQ(O_GetName(OA_Object(DB_LayerArray(), 2)), "LAYER2");
}

}  // namespace

#ifdef __GLIBC__
namespace {

// The sanitizers' allocator keeps the C library's counts at 0: the room checks only hold without it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapCounted = false;
#else
constexpr bool kHeapCounted = true;
#endif

long long inUse() {
    const struct mallinfo2 m = ::mallinfo2();
    return static_cast<long long>(m.uordblks + m.hblkhd);
}

// Component Rn with net Nn at its two pins, n from `from` to `to`, in the current circuit.
void fill(int32_t from, int32_t to) {
    char name[16];
    for (int32_t i = from; i <= to; ++i) {
        std::snprintf(name, sizeof name, "R%d", i);
        ASSERT_EQ(C_CreateComponent(i, name, 1, 0, 0, 0, i * 100, 0, 0), i);
        name[0] = 'N';
        ASSERT_EQ(N_CreateNet(i, 0, name), i);
        ASSERT_GT(N_CreateNode(i, 0, i, 1, 0, 0), 0);
        ASSERT_GT(N_CreateNode(i, 0, i, 2, 0, 0), 0);
    }
}

}  // namespace

// A large circuit deleted while the design stays leaves its room to the circuit made next (the simulator's
// flat circuit at each preprocess), which then takes no fresh pages, and gives it back once none follows
// (the simulator closed); the design's own objects stay whole, and new ones are made in what room is left.
TEST_F(KernelTest, ADeletedLargeCircuitGivesItsRoomBack) {
    fill(1, 200);
    ASSERT_FALSE(HasFatalFailure());
    const long long before = inUse();
    // The pages a circuit of 60,000 components faults in while it is made.
    const auto makeBig = [] {
        rusage start{}, end{};
        getrusage(RUSAGE_SELF, &start);
        EXPECT_EQ(DB_CreateHierarchy(2, "BIG"), 2);
        EXPECT_EQ(DB_SetCurHier(2), 2);
        EXPECT_EQ(DB_CreatePage(1, "P1"), 1);
        EXPECT_EQ(DB_SetCurPage(1), 1);
        fill(1, 60000);
        getrusage(RUSAGE_SELF, &end);
        return end.ru_minflt - start.ru_minflt;
    };
    const long first = makeBig();
    ASSERT_FALSE(HasFatalFailure());
    const long long grown = inUse() - before;
    if (kHeapCounted) {
        ASSERT_GT(grown, 10LL << 20);
    }
    ASSERT_EQ(DB_SetCurHier(1), 1);
    ASSERT_EQ(OM_Delete(DB_HierarchyMap(), 2), 1);
    const long again = makeBig();
    ASSERT_FALSE(HasFatalFailure());
    if (kHeapCounted) {
        EXPECT_LT(again, first / 20) << "made first with " << first << " faults";
    }
    ASSERT_EQ(DB_SetCurHier(1), 1);
    ASSERT_EQ(OM_Delete(DB_HierarchyMap(), 2), 1);
    // The room kept for a circuit made next goes when none follows.
    ASSERT_EQ(K_ReleaseSpareRoom(), 1);
    if (kHeapCounted) {
        EXPECT_LT(inUse() - before, grown / 4);
    }

    // The main circuit's objects read back as made, and more are made there.
    KComponentRecord rec;
    ASSERT_EQ(C_ReadComponent(200, rec), 1);
    EXPECT_STREQ(rec.name, "R200");
    const std::vector<int32_t> nodes = walk(N_NodeMap(150));
    ASSERT_EQ(nodes.size(), 2u);
    KNodeRecord node;
    ASSERT_EQ(N_ReadNode(150, nodes[1], node), 1);
    EXPECT_EQ(node.schComp, 150);
    EXPECT_EQ(node.schEntry, 2);
    fill(201, 5000);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(C_ReadComponent(5000, rec), 1);
    EXPECT_STREQ(rec.name, "R5000");
    EXPECT_EQ(walk(DB_SchCompMap()).size(), 5000u);
}

// A design kept aside while another is opened (a project open that may be refused) and then dropped gives
// its objects' room back, though the design that replaced it took room of the same kinds meanwhile.
TEST_F(KernelTest, AKeptDesignDroppedGivesItsRoomBack) {
    const long long empty = inUse();
    fill(1, 60000);
    ASSERT_FALSE(HasFatalFailure());
    const long long large = inUse() - empty;
    if (kHeapCounted) {
        ASSERT_GT(large, 10LL << 20);
    }
    ASSERT_EQ(K_KeepDataBase(), 1);
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    ASSERT_NE(DB_CreateDataBase("Other", circuit, page), 0);
    fill(1, 2000);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(K_DropKeptDataBase(), 1);
    if (kHeapCounted) {
        EXPECT_LT(inUse() - empty, large / 4);
    }
    // The open design's objects read back as made.
    KComponentRecord rec;
    ASSERT_EQ(C_ReadComponent(2000, rec), 1);
    EXPECT_STREQ(rec.name, "R2000");
    EXPECT_EQ(walk(DB_SchCompMap()).size(), 2000u);
    EXPECT_EQ(walk(N_NodeMap(1500)).size(), 2u);
}
#endif
