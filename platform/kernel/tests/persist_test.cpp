// The project file: round trips, damaged files and atomic saves.
#include <sqlite3.h>

#include <QFile>
#include <QProcess>
#include <cstring>
#include <functional>

#include "platform/kernel/tests/kernel_fixture.h"

namespace {

std::string fileBytes(const std::string& p) {
    QFile f(QString::fromStdString(p));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

void writeBytes(const std::string& p, const std::string& bytes) {
    QFile f(QString::fromStdString(p));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void sqlExec(const std::string& p, const char* q) {
    sqlite3* s = nullptr;
    ASSERT_EQ(sqlite3_open(p.c_str(), &s), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(s, q, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(s);
    sqlite3_close(s);
}

int32_t longAt(const uint8_t* t, int i) {
    int32_t v;
    std::memcpy(&v, t + 4 * i, 4);
    return v;
}

class PersistTest : public KernelTest {
protected:
    // A design with every project-level and circuit-level object of the core.
    void buildCore() {
        O_Rename(DB_DataBase(), "Proj\x80\xB5");
        ASSERT_EQ(DB_CreateHierarchy(2, "Sub"), 2);
        ASSERT_EQ(DB_CreateHierarchy(-100, "$$MM_FLAT_CIRCUIT$$"), -100);
        O_Mask(OM_Object(DB_HierarchyMap(), 2), 2 | 128, -1);
        ASSERT_EQ(DB_CreatePage(3, "Second"), 3);
        DB_ChangePageDispl(3, 1000, -2000, 1, 2540);
        DB_SetCurPage(3);
        DB_SetCurHier(2);
        ASSERT_EQ(DB_CreatePage(5, "SubPage"), 5);
        DB_SetCurPage(5);

        ASSERT_EQ(F_CreateFile(0, "DBLABEL"), 1);
        std::string label(172, '\0');
        label[0] = '\xFF';
        label[100] = '\x80';
        F_Write(1, label.data(), 172);
        O_Mask(FO_File(DB_DataBase(), 1), 14, -1);
        ASSERT_EQ(F_CreateFile(0, "Empty"), 2);
        const int32_t sub = OM_Object(DB_HierarchyMap(), 2);
        ASSERT_EQ(FO_CreateFile(sub, 4, "!SANTN"), 4);
        FO_Write(sub, 4, "\x01\x02\x03", 3);

        O_Rename(OA_Object(DB_LayerArray(), 3), "INNER\x80");
        O_Mask(OA_Object(DB_LayerArray(), 3), 9, -1);

        KItemRecord pic;
        pic.kind = 7;
        pic.attribute = 1;
        pic.x = 100, pic.y = 200, pic.width = 2540000, pic.gap = 1270000, pic.k1 = 3, pic.k2 = 0, pic.k3 = 3;
        pic.k4 = 1;
        ASSERT_EQ(OA_Add(DB_BitMapArray(), I_MakeItem(pic)), 1);
        const int32_t text = I_MakeText(10, 20, 90000, 6, 7, "T\x80xt", 130, 33, 5);
        I_ChangeItemLink(text, 4);
        I_ChangeItemGap(text, 8);
        ASSERT_EQ(OA_Add(DB_BitMapArray(), text), 2);

        int32_t v = 4242;
        std::memcpy(E_SysTable(14), &v, 4);
        E_SysTable(1)[63] = 7;
        DB_TextSizeTable()[4] = 33;
        v = 1;
        std::memcpy(E_SysTable(18), &v, 4);  // session table: not saved
    }

    void checkCore() {
        EXPECT_STREQ(O_GetName(DB_DataBase()), "Proj\x80\xB5");
        EXPECT_EQ(DB_CurHier(), 2);
        EXPECT_EQ(DB_CurPage(), 5);
        EXPECT_EQ(walk(DB_HierarchyMap()), (std::vector<int32_t>{-100, 1, 2}));
        EXPECT_EQ(O_GetStatus(OM_Object(DB_HierarchyMap(), 2)), 130);
        DB_SetCurHier(1);
        EXPECT_EQ(DB_CurPage(), 3);
        KPageRecord page;
        ASSERT_EQ(DB_ReadPage(3, page), 1);
        EXPECT_EQ(page.centreX, 1000);
        EXPECT_EQ(page.centreY, -2000);
        EXPECT_EQ(page.displayFlag, 1);
        EXPECT_EQ(page.scale, 2540);
        EXPECT_STREQ(O_GetName(DB_Page(3)), "Second");

        EXPECT_EQ(OM_FindName(DB_FileMap(), "DBLABEL"), 1);
        EXPECT_EQ(F_GetLength(1), 172);
        EXPECT_EQ(F_Seek(1, 0, 1), 0);  // positions start at 0 after a load
        std::string label(172, ' ');
        EXPECT_EQ(F_Read(1, label.data(), 172), 172);
        EXPECT_EQ(label[0], '\xFF');
        EXPECT_EQ(label[100], '\x80');
        EXPECT_EQ(O_GetStatus(FO_File(DB_DataBase(), 1)), 14);
        EXPECT_EQ(F_GetLength(2), 0);
        EXPECT_EQ(FO_GetLength(OM_Object(DB_HierarchyMap(), 2), 4), 3);

        EXPECT_STREQ(O_GetName(OA_Object(DB_LayerArray(), 3)), "INNER\x80");
        EXPECT_EQ(O_GetStatus(OA_Object(DB_LayerArray(), 3)), 9);

        ASSERT_EQ(OA_GetCount(DB_BitMapArray()), 2);
        KItemRecord r;
        ASSERT_EQ(I_ReadItem(OA_Object(DB_BitMapArray(), 1), r), 7);
        EXPECT_EQ(r.attribute, 1);
        EXPECT_EQ(r.width, 2540000);
        EXPECT_EQ(r.gap, 1270000);
        EXPECT_EQ(r.k3, 3);
        EXPECT_EQ(r.k4, 1);
        ASSERT_EQ(I_ReadItem(OA_Object(DB_BitMapArray(), 2), r), 6);
        EXPECT_STREQ(r.text, "T\x80xt");
        EXPECT_EQ(r.attribute, 130);
        EXPECT_EQ(r.style1, 33);
        EXPECT_EQ(r.link, 4);
        EXPECT_EQ(r.gap, 8);
        EXPECT_EQ(r.angle, 90000);
        EXPECT_EQ(r.k1, 6);
        EXPECT_EQ(r.k2, 7);

        EXPECT_EQ(longAt(E_SysTable(14), 0), 4242);
        EXPECT_EQ(E_SysTable(1)[63], 7);
        EXPECT_EQ(DB_TextSizeTable()[4], 33);
    }
};

TEST_F(PersistTest, SaveDiscardLoadRoundTrip) {
    buildCore();
    const std::string file = path("ROUND.OPB");
    ASSERT_EQ(DB_SaveDataBase(file.c_str()), 1);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file + ".tmp~")));
    DB_DiscardDataBase();
    // Saved tables come back from the file, session tables keep their values.
    int32_t v = 1;
    std::memcpy(E_SysTable(14), &v, 4);
    v = 5;
    std::memcpy(E_SysTable(18), &v, 4);
    ASSERT_EQ(DB_LoadDataBase(file.c_str()), 2000);
    checkCore();
    EXPECT_EQ(longAt(E_SysTable(18), 0), 5);

    // A second save of the loaded database writes the same content.
    const std::string again = path("AGAIN.OPB");
    DB_SetCurHier(2);
    ASSERT_EQ(DB_SaveDataBase(again.c_str()), 1);
    ASSERT_EQ(DB_LoadDataBase(again.c_str()), 2000);
    checkCore();
}

TEST_F(PersistTest, BackslashPathsAreAccepted) {
    const std::string file =
        dir.path().toStdString() + "\\..\\" + QDir(dir.path()).dirName().toStdString() + "\\Oxlen2K.TMP";
    ASSERT_EQ(DB_SaveDataBase(file.c_str()), 1);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path("Oxlen2K.TMP"))));
    EXPECT_NE(DB_LoadDataBase(file.c_str()), 0);
}

TEST_F(PersistTest, OlderReleaseIsReportedAndMarked) {
    const std::string file = path("OLD.OPB");
    ASSERT_EQ(DB_SaveDataBase(file.c_str()), 1);
    sqlExec(file, "UPDATE meta SET value = 32 WHERE key = 'release'");
    E_SetString("OLDDB", "0");
    EXPECT_EQ(DB_LoadDataBase(file.c_str()), 32);
    EXPECT_STREQ(E_GetString("OLDDB"), "1");
}

TEST_F(PersistTest, DamagedFilesAreRefusedAndTheOpenDatabaseKept) {
    const std::string good = path("GOOD.OPB");
    ASSERT_EQ(F_CreateFile(0, "Keep"), 1);
    ASSERT_EQ(DB_SaveDataBase(good.c_str()), 1);
    const std::string bytes = fileBytes(good);

    struct Case {
        const char* name;
        std::function<void(const std::string&)> damage;
    } cases[] = {
        {"missing", [](const std::string& p) { QFile::remove(QString::fromStdString(p)); }},
        {"truncated", [&](const std::string& p) { writeBytes(p, bytes.substr(0, bytes.size() / 2)); }},
        {"not sqlite", [](const std::string& p) { writeBytes(p, std::string(4096, 'x')); }},
        {"wrong application id", [](const std::string& p) { sqlExec(p, "PRAGMA application_id = 1234"); }},
        {"unknown version", [](const std::string& p) { sqlExec(p, "PRAGMA user_version = 2"); }},
        {"dangling owner",
         [](const std::string& p) {
             sqlExec(p, "INSERT INTO objects VALUES (9999, 777, 2, 4, x'50', 0, zeroblob(16))");
         }},
        {"id out of range",
         [](const std::string& p) { sqlExec(p, "UPDATE objects SET id = 150 WHERE map = 1 AND id = 1"); }},
        {"duplicate circuit name",
         [](const std::string& p) {
             sqlExec(p, "INSERT INTO objects VALUES (9999, 0, 1, 7, x'4D41494E48494552', 0, zeroblob(4))");
         }},
        {"short record",
         [](const std::string& p) { sqlExec(p, "UPDATE objects SET rec = x'01' WHERE map = 2"); }},
        {"file of a missing owner",
         [](const std::string& p) { sqlExec(p, "INSERT INTO files VALUES (4242, 1, x'41', 0, x'00')"); }},
        {"element gap",
         [](const std::string& p) {
             sqlExec(p, "INSERT INTO elements VALUES (0, 14, 2, 0, zeroblob(52), NULL, NULL, NULL)");
         }},
        {"system table size",
         [](const std::string& p) { sqlExec(p, "UPDATE system_tables SET data = x'00' WHERE number = 3"); }},
        {"no meta", [](const std::string& p) { sqlExec(p, "DELETE FROM meta"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bad = path("BAD.OPB");
        writeBytes(bad, bytes);
        c.damage(bad);
        // The open database differs from the file, so a replacement would show.
        std::string circuit = "OPEN", page = "PAGE";
        ASSERT_NE(DB_CreateDataBase("Open", circuit, page), 0);
        ASSERT_EQ(F_CreateFile(0, "Mine"), 1);
        const int32_t handle = DB_DataBase();
        EXPECT_EQ(DB_LoadDataBase(bad.c_str()), 0);
        EXPECT_NE(std::string(K_LastError()), "");
        EXPECT_EQ(DB_DataBase(), handle);
        EXPECT_STREQ(O_GetName(DB_DataBase()), "Open");
        EXPECT_EQ(OM_FindName(DB_FileMap(), "Mine"), 1);
        EXPECT_STREQ(O_GetName(OM_Object(DB_HierarchyMap(), 1)), "OPEN");
    }
    EXPECT_EQ(DB_LoadDataBase(good.c_str()), 2000);
    EXPECT_EQ(OM_FindName(DB_FileMap(), "Keep"), 1);
}

TEST_F(PersistTest, FailedSaveLeavesTheOldFile) {
    const std::string file = path("KEEP.OPB");
    ASSERT_EQ(DB_SaveDataBase(file.c_str()), 1);
    const std::string before = fileBytes(file);
    F_CreateFile(0, "Changed");

    // The folder does not exist.
    EXPECT_EQ(DB_SaveDataBase(path("nofolder/X.OPB").c_str()), 0);
    // The rename is refused: the target is a non-empty folder.
    const std::string folder = path("TARGET.OPB");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder + "/inside")));
    EXPECT_EQ(DB_SaveDataBase(folder.c_str()), 0);
    EXPECT_TRUE(QDir(QString::fromStdString(folder + "/inside")).exists());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder + ".tmp~")));
    // A stale temporary file is replaced, the old file stays until the rename.
    writeBytes(file + ".tmp~", "stale");
    EXPECT_EQ(fileBytes(file), before);
    ASSERT_EQ(DB_SaveDataBase(file.c_str()), 1);
    EXPECT_NE(fileBytes(file), before);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file + ".tmp~")));

    DB_DiscardDataBase();
    EXPECT_EQ(DB_SaveDataBase(file.c_str()), 0);  // nothing open
}

TEST_F(PersistTest, RefusedRenameKeepsTheOldFile) {
    const std::string file = path("LOCKED.OPB");
    ASSERT_EQ(DB_SaveDataBase(file.c_str()), 1);
    const std::string before = fileBytes(file);
    // An immutable file cannot be replaced, not even by root: the rename fails after a complete write.
    if (QProcess::execute("chattr", {"+i", QString::fromStdString(file)}) != 0) {
        GTEST_SKIP() << "chattr is not available here";
    }
    F_CreateFile(0, "Changed");
    const int32_t saved = DB_SaveDataBase(file.c_str());
    QProcess::execute("chattr", {"-i", QString::fromStdString(file)});
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(fileBytes(file), before);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file + ".tmp~")));
    EXPECT_STREQ(K_LastError(), "cannot rename");
    EXPECT_EQ(OM_FindName(DB_FileMap(), "Changed"), 1);  // the open database is unchanged
}

TEST_F(PersistTest, FreeItemsAreNotSaved) {
    const int32_t freeItem = I_MakeText(0, 0, 0, 1, 1, "free", 0, 0, 0);
    ASSERT_NE(freeItem, 0);
    const std::string file = path("FREE.OPB");
    ASSERT_EQ(DB_SaveDataBase(file.c_str()), 1);
    ASSERT_NE(DB_LoadDataBase(file.c_str()), 0);
    EXPECT_EQ(OA_GetCount(DB_BitMapArray()), 0);
    KItemRecord r;
    EXPECT_EQ(I_ReadItem(freeItem, r), 0);  // handles of the old database are gone
}

}  // namespace
