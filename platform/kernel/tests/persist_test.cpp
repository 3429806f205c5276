// The project file: round trips, damaged files and atomic saves.
#include <dlfcn.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstring>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

#include "oxlkrn/component_reads.h"
#include "platform/kernel/tests/kernel_fixture.h"
#include "platform/testkit/cpu_time.h"

namespace {

using oxl::testkit::cpuMs;
using oxl::testkit::kSlower;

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

// The last column of every row q answers from the file, as text, rows joined by '|'.
std::string sqlText(const std::string& p, const char* q) {
    sqlite3* s = nullptr;
    std::string out;
    if (sqlite3_open_v2(p.c_str(), &s, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(s);
        ADD_FAILURE() << "cannot open " << p;
        return out;
    }
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(s, q, -1, &st, nullptr), SQLITE_OK) << q << ": " << sqlite3_errmsg(s);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(st, sqlite3_column_count(st) - 1));
        if (!out.empty()) out += '|';
        out.append(v ? v : "NULL");
    }
    sqlite3_finalize(st);
    sqlite3_close(s);
    return out;
}

// Runs q with the table's NOT NULL constraints dropped from its stored schema, then puts the schema back, so
// that a file can hold what SQLite itself would never store.
void sqlExecUnchecked(const std::string& p, const std::string& table, const std::string& q) {
    sqlite3* s = nullptr;
    ASSERT_EQ(sqlite3_open(p.c_str(), &s), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(s, "SELECT sql FROM sqlite_schema WHERE name = ?", -1, &st, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    const std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(s);
    std::string loose = sql;
    for (size_t at; (at = loose.find(" NOT NULL")) != std::string::npos;) loose.erase(at, 9);
    auto setSchema = [&](const std::string& text) {
        sqlite3* w = nullptr;
        ASSERT_EQ(sqlite3_open(p.c_str(), &w), SQLITE_OK);
        sqlite3_stmt* u = nullptr;
        sqlite3_exec(w, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
        ASSERT_EQ(sqlite3_prepare_v2(w, "UPDATE sqlite_schema SET sql = ? WHERE name = ?", -1, &u, nullptr),
                  SQLITE_OK);
        sqlite3_bind_text(u, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(u, 2, table.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(u), SQLITE_DONE) << sqlite3_errmsg(w);
        sqlite3_finalize(u);
        sqlite3_close(w);
    };
    setSchema(loose);
    sqlExec(p, q.c_str());
    setSchema(sql);
}

// Makes one value of a stored row NULL the way a one-byte change of the file does: the serial type found
// `back` bytes before `body` (a unique run of the row's bytes) becomes 0.
void nullSerialBefore(std::string& bytes, const std::string& body, size_t back, char expected) {
    const size_t at = bytes.find(body);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes[at - back], expected);
    bytes[at - back] = '\0';
}

int32_t longAt(const uint8_t* t, int i) {
    int32_t v;
    std::memcpy(&v, t + 4 * i, 4);
    return v;
}

// Another program changing a file while this one reads it, made exact: the reads of this process go through
// the wrapper below (seen by the kernel library before the system's), which makes an armed change just before
// the read it names (counted from 1).
std::function<void()> changeBeforeRead;
int readsBeforeChange = 0;
int readsCounted = 0;

}  // namespace

extern "C" __attribute__((visibility("default"))) ssize_t pread(int fd, void* to, size_t n, off_t at) {
    using Read = ssize_t (*)(int, void*, size_t, off_t);
    static const Read next = reinterpret_cast<Read>(::dlsym(RTLD_NEXT, "pread"));
    if (++readsCounted == readsBeforeChange && changeBeforeRead) std::exchange(changeBeforeRead, nullptr)();
    return next(fd, to, n, at);
}

namespace {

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
        // The same name in another owner's files: each owner's files are a map of their own.
        ASSERT_EQ(FO_CreateFile(sub, 5, "DBLABEL"), 5);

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
        EXPECT_EQ(FO_GetLength(OM_Object(DB_HierarchyMap(), 2), 5), 0);
        EXPECT_EQ(OM_FindName(DB_FileMap(), "DBLABEL"), 1);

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

// A project file much larger than the pieces the save hands to the writer comes back byte for byte, its
// last piece a short one.
TEST_F(PersistTest, AProjectLargerThanTheWritersPiecesRoundTrips) {
    buildCore();
    ASSERT_EQ(F_CreateFile(0, "LARGE"), 3);
    std::string data(1300 * 1024 + 77, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7919) >> 9);
    ASSERT_EQ(F_Write(3, data.data(), static_cast<int32_t>(data.size())), static_cast<int32_t>(data.size()));
    const std::string file = path("LARGE.OPB");
    ASSERT_EQ(DB_SaveDataBase(file.c_str()), 1);
    EXPECT_GT(QFileInfo(QString::fromStdString(file)).size(), qint64(data.size()));
    DB_DiscardDataBase();
    ASSERT_EQ(DB_LoadDataBase(file.c_str()), 2000) << K_LastError();
    checkCore();
    ASSERT_EQ(F_GetLength(3), static_cast<int32_t>(data.size()));
    std::string back(data.size(), ' ');
    ASSERT_EQ(F_Read(3, back.data(), static_cast<int32_t>(back.size())), static_cast<int32_t>(back.size()));
    EXPECT_TRUE(back == data);
    // Saved again, the same file.
    const std::string again = path("LARGE2.OPB");
    DB_SetCurHier(2);
    ASSERT_EQ(DB_SaveDataBase(again.c_str()), 1);
    QFile a(QString::fromStdString(file)), b(QString::fromStdString(again));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_TRUE(a.readAll() == b.readAll());
}

// Objects, elements and files by the hundred (many statements' worth of rows, and a few over) come back each
// with its own name, contents and place.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
// GCC 12 falsely reports the string copies it inlines here (a known false positive).
TEST_F(PersistTest, RowsByTheHundredComeBackEachInItsPlace) {
    buildCore();
    constexpr int32_t kMany = 203;
    for (int32_t n = 0; n < kMany; ++n) {
        const std::string name = "N" + std::to_string(n);
        ASSERT_GT(N_CreateNet(1 + n, n % 50, name.c_str()), 0);
        const std::string file = "F" + std::to_string(n);
        ASSERT_EQ(F_CreateFile(0, file.c_str()), 3 + n);
        const std::string data(size_t(n % 7 + 1), char('a' + n % 26));
        F_Write(3 + n, data.data(), int32_t(data.size()));
        const std::string text = "T" + std::to_string(n);
        ASSERT_EQ(OA_Add(DB_BitMapArray(), I_MakeText(n, -n, 0, 6, 7, text.c_str(), n % 100, 0, 0)), 3 + n);
    }
    const std::string file = path("MANY.OPB");
    ASSERT_EQ(DB_SaveDataBase(file.c_str()), 1);
    DB_DiscardDataBase();
    ASSERT_EQ(DB_LoadDataBase(file.c_str()), 2000) << K_LastError();
    EXPECT_STREQ(O_GetName(DB_DataBase()), "Proj\x80\xB5");
    DB_SetCurHier(2);
    ASSERT_EQ(OA_GetCount(DB_BitMapArray()), 2 + kMany);
    for (int32_t n = 0; n < kMany; ++n) {
        SCOPED_TRACE(n);
        ASSERT_NE(N_Net(1 + n), 0);
        EXPECT_EQ(O_GetName(N_Net(1 + n)), "N" + std::to_string(n));
        EXPECT_EQ(O_GetStatus(N_Net(1 + n)), n % 50);
        EXPECT_EQ(OM_FindName(DB_FileMap(), ("F" + std::to_string(n)).c_str()), 3 + n);
        std::string data(size_t(n % 7 + 1), ' ');
        ASSERT_EQ(F_GetLength(3 + n), int32_t(data.size()));
        ASSERT_EQ(F_Read(3 + n, data.data(), int32_t(data.size())), int32_t(data.size()));
        EXPECT_EQ(data, std::string(data.size(), char('a' + n % 26)));
        KItemRecord r;
        ASSERT_EQ(I_ReadItem(OA_Object(DB_BitMapArray(), 3 + n), r), 6);
        EXPECT_EQ(std::string(r.text), "T" + std::to_string(n));
        EXPECT_EQ(r.x, n);
        EXPECT_EQ(r.y, -n);
        EXPECT_EQ(r.attribute, n % 100);
    }
}
#pragma GCC diagnostic pop

// A saved design of many pages (trees several levels deep, a file's data over many overflow pages) is a whole
// SQLite database to any reader: sound by SQLite's own check, exactly its pages long, its object rows keyed
// 1, 2, 3 ... with every owner before what it owns, and the unique key of the objects an index readers use.
TEST_F(PersistTest, ASavedFileIsAWholeDatabaseForAnyReader) {
    buildCore();
    constexpr int32_t kNets = 3000;
    for (int32_t n = 1; n <= kNets; ++n) ASSERT_GT(N_CreateNet(n, 5, ("NET" + std::to_string(n)).c_str()), 0);
    ASSERT_EQ(F_CreateFile(0, "BIG"), 3);
    std::string big(300 * 1024 + 5, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 >> 3);
    ASSERT_EQ(F_Write(3, big.data(), int32_t(big.size())), int32_t(big.size()));
    const std::string file = path("WHOLE.OPB");
    ASSERT_EQ(DB_SaveDataBase(file.c_str()), 1) << K_LastError();

    auto text = [&](const char* q) { return sqlText(file, q); };
    EXPECT_EQ(text("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(std::stoll(text("PRAGMA page_size")) * std::stoll(text("PRAGMA page_count")),
              QFileInfo(QString::fromStdString(file)).size());
    EXPECT_GT(std::stoll(text("PRAGMA page_count")), 20);
    EXPECT_EQ(text("SELECT count(*) = max(oid) AND min(oid) = 1 FROM objects"), "1");
    EXPECT_EQ(text("SELECT count(*) FROM objects WHERE owner >= oid"), "0");
    EXPECT_EQ(text("SELECT count(*) FROM objects WHERE map = 8"), std::to_string(kNets));
    EXPECT_EQ(text("SELECT sql IS NULL FROM sqlite_schema WHERE name = 'sqlite_autoindex_objects_1'"), "1");
    EXPECT_NE(text("EXPLAIN QUERY PLAN SELECT oid FROM objects WHERE owner = 1 AND map = 8 AND id = 7")
                  .find("sqlite_autoindex_objects_1"),
              std::string::npos);
    EXPECT_EQ(text("SELECT length(data) FROM files WHERE owner = 0 AND id = 3"), std::to_string(big.size()));

    DB_DiscardDataBase();
    ASSERT_EQ(DB_LoadDataBase(file.c_str()), 2000) << K_LastError();
    checkCore();
    DB_SetCurHier(2);
    for (int32_t n : {1, 1234, kNets}) {
        ASSERT_NE(N_Net(n), 0) << n;
        EXPECT_STREQ(O_GetName(N_Net(n)), ("NET" + std::to_string(n)).c_str());
    }
    std::string back(big.size(), ' ');
    ASSERT_EQ(F_Read(3, back.data(), int32_t(back.size())), int32_t(back.size()));
    EXPECT_TRUE(back == big);
}

// Rows that switch, batch after batch, between a missing and a present name or text (an empty one too) and
// between repeated and new numbers come back each with its own values.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
TEST_F(PersistTest, RowsSwitchingBetweenMissingAndPresentValuesComeBackEachAsSaved) {
    buildCore();  // circuit 2 current
    constexpr int32_t kNets = 150;
    auto text = [](int32_t n) { return n % 3 == 0 ? std::string() : "B" + std::to_string(n); };
    for (int32_t n = 1; n <= kNets; ++n) {
        ASSERT_GT(N_CreateNet(n, n % 4 == 0 ? 6 : 5, ("S" + std::to_string(n)).c_str()), 0);
        for (int32_t k = 1; k <= n % 3; ++k) {
            ASSERT_EQ(N_CreateNode(n, n * 10 + k, n, k, n % 5, k), n * 10 + k);
        }
        ASSERT_EQ(B_CreateBranch(n, 1, n), n);
        for (int32_t k = 0; k < n % 4; ++k) {
            ASSERT_EQ(B_InsertRecord(n, -1, k % 2 ? 4 : 2, n * 10 + k), k + 1);
        }
        if (n % 2) {
            const int32_t item = I_MakeText(n, -n, 0, 6, 7, text(n).c_str(), n % 3, 0, 0);
            ASSERT_EQ(OA_Add(B_BranchTextArray(n), item), 1);
        }
    }
    const std::string file = path("SWITCH.OPB");
    ASSERT_EQ(DB_SaveDataBase(file.c_str()), 1) << K_LastError();
    // What any reader finds: no name on a node, no text on a branch record, an empty text as an empty value.
    EXPECT_EQ(sqlText(file, "SELECT count(*) FROM objects WHERE map = 9 AND name IS NOT NULL"), "0");
    EXPECT_EQ(sqlText(file, "SELECT count(*) FROM objects WHERE map = 8 AND name IS NULL"), "0");
    EXPECT_EQ(sqlText(file, "SELECT count(*) FROM elements WHERE array = 8 AND text IS NOT NULL"), "0");
    EXPECT_EQ(sqlText(file, "SELECT count(*) FROM elements WHERE array = 8"), "225");
    EXPECT_EQ(sqlText(file, "SELECT count(*) FROM elements WHERE array = 12 AND length(text) = 0"), "25");
    EXPECT_EQ(
        sqlText(file, "SELECT count(*) FROM elements WHERE array = 12 AND (text IS NULL OR font IS NULL)"),
        "0");
    DB_DiscardDataBase();
    ASSERT_EQ(DB_LoadDataBase(file.c_str()), 2000) << K_LastError();
    checkCore();
    DB_SetCurHier(2);
    for (int32_t n = 1; n <= kNets; ++n) {
        SCOPED_TRACE(n);
        ASSERT_NE(N_Net(n), 0);
        EXPECT_STREQ(O_GetName(N_Net(n)), ("S" + std::to_string(n)).c_str());
        EXPECT_EQ(O_GetStatus(N_Net(n)), n % 4 == 0 ? 6 : 5);
        EXPECT_EQ(OM_GetCount(N_NodeMap(n)), n % 3);
        for (int32_t k = 1; k <= n % 3; ++k) {
            KNodeRecord r;
            ASSERT_EQ(N_ReadNodePins(n, n * 10 + k, r), 1);
            EXPECT_EQ(r.schComp, n);
            EXPECT_EQ(r.schEntry, k);
            EXPECT_EQ(r.layComp, n % 5);
            EXPECT_EQ(r.layEntry, k);
        }
        KBranchRecord b;
        ASSERT_EQ(B_ReadBranch(n, b), 1);
        EXPECT_EQ(b.netOrBus, n);
        ASSERT_EQ(b.recordCount, n % 4);
        for (int32_t k = 0; k < n % 4; ++k) {
            KBranchPointRecord r;
            ASSERT_EQ(B_ReadRecord(n, k + 1, r), 1);
            EXPECT_EQ(r.kind, k % 2 ? 4 : 2);
            EXPECT_EQ(r.ref, n * 10 + k);
        }
        ASSERT_EQ(OA_GetCount(B_BranchTextArray(n)), n % 2);
        if (n % 2) {
            KItemRecord r;
            ASSERT_EQ(I_ReadItem(OA_Object(B_BranchTextArray(n), 1), r), 6);
            EXPECT_EQ(std::string(r.text), text(n));
            EXPECT_EQ(r.x, n);
            EXPECT_EQ(r.y, -n);
            EXPECT_EQ(r.attribute, n % 3);
        }
    }
}
#pragma GCC diagnostic pop

// The kernel writes every owner before what it owns; a file whose rows come the other way round (row keys
// given in reverse) loads the same design.
TEST_F(PersistTest, RowsWhoseOwnersComeLaterLoadTheSameDesign) {
    buildCore();
    const std::string file = path("REVERSED.OPB");
    ASSERT_EQ(DB_SaveDataBase(file.c_str()), 1);
    sqlExec(file,
            "BEGIN;"
            "UPDATE objects SET oid = 1000000 - oid,"
            " owner = CASE owner WHEN 0 THEN 0 ELSE 1000000 - owner END;"
            "UPDATE elements SET owner = 1000000 - owner WHERE owner <> 0;"
            "UPDATE files SET owner = 1000000 - owner WHERE owner <> 0;"
            "COMMIT;");
    DB_DiscardDataBase();
    ASSERT_EQ(DB_LoadDataBase(file.c_str()), 2000) << K_LastError();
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
        {"duplicate file name",
         [](const std::string& p) { sqlExec(p, "INSERT INTO files VALUES (0, 2, x'4B656570', 0, x'00')"); }},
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

// Files cut by a copy, rewritten by hand or built to attack the reader: each is refused within a second, with
// a reason the window can show, and the open project stays exactly as it was.
TEST_F(PersistTest, HostileFilesAreRefusedQuicklyAndTheOpenProjectKept) {
    buildCore();
    ASSERT_EQ(F_CreateFile(0, "KeepZQXJ"), 3);
    const std::string good = path("GOOD.OPB");
    ASSERT_EQ(DB_SaveDataBase(good.c_str()), 1);
    const std::string bytes = fileBytes(good);

    using Damage = std::function<void(const std::string&)>;
    auto cut = [&](size_t n) {
        return Damage([&, n](const std::string& p) { writeBytes(p, bytes.substr(0, bytes.size() - n)); });
    };
    auto sql = [](const char* q) { return Damage([q](const std::string& p) { sqlExec(p, q); }); };
    auto nulled = [](const char* table, const char* q) {
        return Damage([table, q](const std::string& p) { sqlExecUnchecked(p, table, q); });
    };
    auto patched = [&](const char* body, size_t back, char expected) {
        return Damage([&, body, back, expected](const std::string& p) {
            std::string b = bytes;
            nullSerialBefore(b, body, back, expected);
            writeBytes(p, b);
        });
    };
    struct Case {
        const char* name;
        Damage damage;
        int32_t reason;
    } cases[] = {
        {"cut by 1 byte", cut(1), KFailDamaged},
        {"cut by 2 bytes", cut(2), KFailDamaged},
        {"cut by 64 bytes", cut(64), KFailDamaged},
        {"cut by 130 bytes", cut(130), KFailDamaged},
        {"cut inside the header", cut(bytes.size() - 50), KFailDamaged},
        {"bytes added", [&](const std::string& p) { writeBytes(p, bytes + std::string(10, '\0')); },
         KFailDamaged},
        {"a FIFO",
         [](const std::string& p) {
             QFile::remove(QString::fromStdString(p));
             ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
         },
         KFailMissing},
        {"a folder",
         [](const std::string& p) {
             QFile::remove(QString::fromStdString(p));
             ASSERT_TRUE(QDir().mkpath(QString::fromStdString(p)));
         },
         KFailMissing},
        // NULL keys and values in every table
        {"meta key NULL", patched("formatoxlkrn-database", 2, '\x19'), KFailDamaged},
        {"meta value NULL", sql("UPDATE meta SET value = NULL WHERE key = 'format'"), KFailNotProject},
        {"release NULL", sql("UPDATE meta SET value = NULL WHERE key = 'release'"), KFailDamaged},
        {"project name NULL", sql("UPDATE meta SET value = NULL WHERE key = 'project'"), KFailDamaged},
        {"release as text", sql("UPDATE meta SET value = 'x' WHERE key = 'release'"), KFailDamaged},
        {"objects owner NULL", nulled("objects", "UPDATE objects SET owner = NULL WHERE map = 2"),
         KFailDamaged},
        {"objects map NULL", nulled("objects", "UPDATE objects SET map = NULL WHERE map = 2"), KFailDamaged},
        {"objects id NULL", nulled("objects", "UPDATE objects SET id = NULL WHERE map = 2"), KFailDamaged},
        {"objects status NULL", nulled("objects", "UPDATE objects SET status = NULL WHERE map = 1"),
         KFailDamaged},
        {"objects rec NULL", nulled("objects", "UPDATE objects SET rec = NULL WHERE map = 1"), KFailDamaged},
        {"objects id beyond 32 bits",
         sql("UPDATE objects SET id = 4294967297 WHERE oid = (SELECT min(oid) FROM objects WHERE map = 2)"),
         KFailDamaged},
        {"elements status NULL", nulled("elements", "UPDATE elements SET status = NULL"), KFailDamaged},
        {"elements rec NULL", nulled("elements", "UPDATE elements SET rec = NULL"), KFailDamaged},
        // the row of file 3: owner 0 and id 3 (serial types 8 and 1), then the name
        {"files owner NULL", patched("KeepZQXJ", 6, '\x08'), KFailDamaged},
        {"files id NULL", patched("KeepZQXJ", 5, '\x01'), KFailDamaged},
        {"files name NULL", nulled("files", "UPDATE files SET name = NULL"), KFailDamaged},
        {"files status NULL", nulled("files", "UPDATE files SET status = NULL"), KFailDamaged},
        {"files data NULL", nulled("files", "UPDATE files SET data = NULL"), KFailDamaged},
        {"system table data NULL", nulled("system_tables", "UPDATE system_tables SET data = NULL"),
         KFailDamaged},
        // views, triggers and other schema objects
        {"endless view",
         sql("DROP TABLE files; CREATE VIEW files AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
             "FROM c) SELECT 0 AS owner, x AS id, x'41' AS name, 0 AS status, x'' AS data FROM c"),
         KFailDamaged},
        {"view of huge rows",
         sql("DROP TABLE system_tables; CREATE VIEW system_tables AS SELECT 1 AS number, "
             "zeroblob(900000000) AS data"),
         KFailDamaged},
        {"view growing without bound",
         sql("DROP TABLE elements; CREATE VIEW elements AS WITH RECURSIVE c(x, b) AS (SELECT 1, x'00' UNION "
             "ALL SELECT x + 1, b || b FROM c) SELECT 0 AS owner, 14 AS array, x AS pos, 0 AS status, b AS "
             "rec, "
             "NULL AS text, NULL AS font, NULL AS data FROM c"),
         KFailDamaged},
        {"trigger", sql("CREATE TRIGGER t AFTER INSERT ON meta BEGIN DELETE FROM objects; END"),
         KFailDamaged},
        {"extra index", sql("CREATE INDEX i ON objects (status)"), KFailDamaged},
        {"extra table", sql("CREATE TABLE extra (x)"), KFailDamaged},
        {"missing table", sql("DROP TABLE files"), KFailDamaged},
        {"generated column of a huge blob",
         [](const std::string& p) {
             sqlExec(
                 p,
                 "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, "
                 "'data BLOB NOT NULL)', 'data BLOB NOT NULL, big AS (zeroblob(900000000)))') WHERE name = "
                 "'system_tables'");
         },
         KFailDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bad = path("BAD.OPB");
        QFile::remove(QString::fromStdString(bad));
        QDir(QString::fromStdString(bad)).removeRecursively();
        writeBytes(bad, bytes);
        c.damage(bad);
        std::string circuit = "OPEN", page = "PAGE";
        ASSERT_NE(DB_CreateDataBase("Open", circuit, page), 0);
        ASSERT_EQ(F_CreateFile(0, "Mine"), 1);
        const int32_t handle = DB_DataBase();
        const int64_t started = cpuMs();
        EXPECT_EQ(DB_LoadDataBase(bad.c_str()), 0);
        EXPECT_LT(cpuMs() - started, 1000 * kSlower);
        EXPECT_EQ(K_LastFailReason(), c.reason) << K_LastError();
        if (c.reason == KFailDamaged) {
            EXPECT_EQ(std::string(K_LastError()).rfind("the file is damaged", 0), 0u) << K_LastError();
        }
        EXPECT_EQ(DB_DataBase(), handle);
        EXPECT_STREQ(O_GetName(DB_DataBase()), "Open");
        EXPECT_EQ(OM_FindName(DB_FileMap(), "Mine"), 1);
        EXPECT_STREQ(O_GetName(OM_Object(DB_HierarchyMap(), 1)), "OPEN");
    }
    ::unlink(path("BAD.OPB").c_str());
    EXPECT_EQ(DB_LoadDataBase(good.c_str()), 2000);
    checkCore();
}

// Another program writes, cuts or extends the project file while it is read: the load refuses what it read
// (a mix of two versions could pass every other check), says why, and the open project stays; the file
// loads again once it is left alone.
TEST_F(PersistTest, AFileChangedWhileItIsReadIsRefusedAndTheOpenProjectKept) {
    buildCore();
    for (int32_t i = 1; i <= 3000; ++i) ASSERT_EQ(N_CreateNet(i, 5, ("NET" + std::to_string(i)).c_str()), i);
    const std::string good = path("GOOD.OPB");
    ASSERT_EQ(DB_SaveDataBase(good.c_str()), 1);
    const std::string bytes = fileBytes(good);
    const std::string bad = path("BAD.OPB");
    writeBytes(bad, bytes);
    readsCounted = 0;
    ASSERT_EQ(DB_LoadDataBase(bad.c_str()), 2000);
    const int reads = readsCounted;
    ASSERT_GT(reads, 8);  // enough pages that a change falls amid the reads

    const off_t middle = static_cast<off_t>(bytes.size() / 2 / 4096 * 4096);
    auto rewrite = [&](const std::string& p) {
        const int fd = ::open(p.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::pwrite(fd, bytes.data() + middle, 4096, middle), 4096);
        ::close(fd);
    };
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
    } cases[] = {
        {"the same bytes written again", rewrite},
        {"rewritten, its modification time put back",
         [&](const std::string& p) {
             struct stat before {};
             ASSERT_EQ(::stat(p.c_str(), &before), 0);
             rewrite(p);
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
         }},
        {"cut short", [&](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), middle), 0); }},
        {"a page added",
         [&](const std::string& p) {
             QFile f(QString::fromStdString(p));
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write(bytes.data() + middle, 4096);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(bad, bytes);
        std::string circuit = "OPEN", page = "PAGE";
        ASSERT_NE(DB_CreateDataBase("Open", circuit, page), 0);
        ASSERT_EQ(F_CreateFile(0, "Mine"), 1);
        const int32_t handle = DB_DataBase();
        readsCounted = 0;
        readsBeforeChange = reads / 2;
        changeBeforeRead = [&] { c.change(bad); };
        EXPECT_EQ(DB_LoadDataBase(bad.c_str()), 0);
        EXPECT_FALSE(changeBeforeRead) << "the change was not made during the load";
        changeBeforeRead = nullptr;
        EXPECT_EQ(K_LastFailReason(), KFailDamaged);
        EXPECT_STREQ(K_LastError(), "the file is damaged: the file changed while it was read");
        EXPECT_EQ(DB_DataBase(), handle);
        EXPECT_EQ(OM_FindName(DB_FileMap(), "Mine"), 1);
        EXPECT_STREQ(O_GetName(OM_Object(DB_HierarchyMap(), 1)), "OPEN");
    }
    writeBytes(bad, bytes);
    EXPECT_EQ(DB_LoadDataBase(bad.c_str()), 2000);
    checkCore();
    DB_SetCurHier(2);
    EXPECT_EQ(OM_FindName(DB_NetMap(), "NET3000"), 3000);
}

// A file of two gigabytes (sparse: no disk taken) is judged by its header alone: neither read whole nor
// held in memory, whether it is no project at all or a project's header before bytes it never wrote. A name
// the system refuses as too long is said so, not taken for a missing or unreadable file.
TEST_F(PersistTest, LargeFilesAreRefusedFromTheirHeaderUnread) {
    buildCore();
    const std::string good = path("GOOD.OPB");
    ASSERT_EQ(DB_SaveDataBase(good.c_str()), 1);
    const std::string bytes = fileBytes(good);
    struct Case {
        const char* name;
        std::string start;  // the file's first bytes, then zeros to 2 GB
        int32_t reason;
        const char* says;
    } const cases[] = {
        {"no project", {}, KFailNotProject, "not a kernel database"},
        {"a project's header", bytes.substr(0, 100), KFailDamaged, "unexpected bytes after the end"},
    };
    std::string circuit = "OPEN", page = "PAGE";
    ASSERT_NE(DB_CreateDataBase("Open", circuit, page), 0);
    const int32_t handle = DB_DataBase();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string big = path("BIG.OPB");
        writeBytes(big, c.start);
        QFile f(QString::fromStdString(big));
        ASSERT_TRUE(f.resize(qint64(2) << 30));
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        EXPECT_EQ(DB_LoadDataBase(big.c_str()), 0);
        EXPECT_EQ(K_LastFailReason(), c.reason) << K_LastError();
        EXPECT_NE(std::string(K_LastError()).find(c.says), std::string::npos) << K_LastError();
        ::getrusage(RUSAGE_SELF, &after);
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);  // kilobytes
        EXPECT_EQ(DB_DataBase(), handle);
        ::unlink(big.c_str());
    }
    EXPECT_EQ(DB_LoadDataBase(path(std::string(300, 'N').c_str()).c_str()), 0);
    EXPECT_EQ(K_LastFailReason(), KFailMissing);
    EXPECT_STREQ(K_LastError(), "file name too long");
    EXPECT_EQ(DB_DataBase(), handle);
}

TEST_F(PersistTest, SaveKeepsPermissionsAndRefusesReadOnly) {
    const std::string file = path("PRIVATE.OPB");
    ASSERT_EQ(DB_SaveDataBase(file.c_str()), 1);
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    ASSERT_EQ(F_CreateFile(0, "Second"), 1);
    ASSERT_EQ(DB_SaveDataBase(file.c_str()), 1);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // A read-only project is refused, not replaced (also for root, who could write it).
    const std::string locked = path("LOCKED.OPB");
    ASSERT_EQ(DB_SaveDataBase(locked.c_str()), 1);
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    const std::string before = fileBytes(locked);
    ASSERT_EQ(F_CreateFile(0, "Third"), 2);
    EXPECT_EQ(DB_SaveDataBase(locked.c_str()), 0);
    EXPECT_EQ(K_LastFailReason(), KFailReadOnly);
    EXPECT_EQ(fileBytes(locked), before);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(locked + ".tmp~")));
}

// A name planted where a project is saved (a link to a private file or to a device node, a FIFO, a folder)
// is refused before anything is written: the planted thing and what it names stay as they were, no
// temporary file is left, and the open project stays open.
TEST_F(PersistTest, SaveRefusesEveryTargetThatIsNoRegularFile) {
    const std::string privateFile = path("private.txt");
    writeBytes(privateFile, "precious data");
    ASSERT_EQ(::mkdir(path("scratch").c_str(), 0700), 0);
    // A node of the harmless null device, made in a scratch folder; never opened by a refused save.
    const bool device = ::mknod(path("scratch/node").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> plant;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"LINK.OPB", [&](const std::string& p) { return ::symlink(privateFile.c_str(), p.c_str()) == 0; },
         "symbolic link"},
        {"RELLINK.OPB", [&](const std::string& p) { return ::symlink("private.txt", p.c_str()) == 0; },
         "symbolic link"},
        {"DANGLING.OPB", [&](const std::string& p) { return ::symlink("nothing.txt", p.c_str()) == 0; },
         "symbolic link"},
        {"DEVLINK.OPB",
         [&](const std::string& p) {
             return device && ::symlink(path("scratch/node").c_str(), p.c_str()) == 0;
         },
         "symbolic link"},
        {"DEVICE.OPB",
         [&](const std::string& p) {
             return device && ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
         },
         "device"},
        {"FIFO.OPB", [&](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, "FIFO"},
        {"FOLDER.OPB", [&](const std::string& p) { return ::mkdir(p.c_str(), 0700) == 0; }, "folder"},
    };
    const int32_t handle = DB_DataBase();
    ASSERT_EQ(F_CreateFile(0, "Unsaved"), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = path(c.name);
        if (!c.plant(target)) {
            EXPECT_FALSE(device) << "only a device node may be beyond this system";
            continue;
        }
        struct stat before {};
        ASSERT_EQ(::lstat(target.c_str(), &before), 0);
        EXPECT_EQ(DB_SaveDataBase(target.c_str()), 0);
        EXPECT_EQ(K_LastFailReason(), KFailMissing);
        EXPECT_NE(std::string(K_LastError()).find(c.reason), std::string::npos) << K_LastError();
        struct stat after {};
        ASSERT_EQ(::lstat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(target + ".tmp~")));
        EXPECT_EQ(DB_DataBase(), handle);
        EXPECT_EQ(OM_FindName(DB_FileMap(), "Unsaved"), 1);
    }
    EXPECT_EQ(fileBytes(privateFile), "precious data");
    // A regular file at the same place is saved as ever.
    EXPECT_EQ(DB_SaveDataBase(path("PLAIN.OPB").c_str()), 1);
    DB_DiscardDataBase();
    ASSERT_EQ(DB_LoadDataBase(path("PLAIN.OPB").c_str()), 2000);
    EXPECT_EQ(OM_FindName(DB_FileMap(), "Unsaved"), 1);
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

TEST_F(PersistTest, ImmutableFileIsRefusedAndKept) {
    const std::string file = path("LOCKED.OPB");
    ASSERT_EQ(DB_SaveDataBase(file.c_str()), 1);
    const std::string before = fileBytes(file);
    // An immutable file cannot be replaced, not even by root: the save is refused before it writes.
    if (QProcess::execute("chattr", {"+i", QString::fromStdString(file)}) != 0) {
        GTEST_SKIP() << "chattr is not available here";
    }
    F_CreateFile(0, "Changed");
    const int32_t saved = DB_SaveDataBase(file.c_str());
    QProcess::execute("chattr", {"-i", QString::fromStdString(file)});
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(fileBytes(file), before);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file + ".tmp~")));
    EXPECT_EQ(K_LastFailReason(), KFailReadOnly);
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

// A database kept aside while another is tried comes back whole, with its saved tables and the same saved
// bytes, whichever call replaced it; never replaced, it simply stays open; dropped, the replacement stays.
TEST_F(PersistTest, AKeptDatabaseComesBackWholeAfterItWasReplaced) {
    const std::string other = path("OTHER.OPB");
    {
        std::string circuit = "OTHERHIER", page = "OTHERPAGE";
        ASSERT_NE(DB_CreateDataBase("Other", circuit, page), 0);
        const int32_t v = 99;
        std::memcpy(E_SysTable(14), &v, 4);
        DB_TextSizeTable()[4] = 1;
        ASSERT_EQ(DB_SaveDataBase(other.c_str()), 1);
    }
    enum class Then { Load, Create, Discard, FailedLoad, Nothing };
    const Then cases[] = {Then::Load, Then::Create, Then::Discard, Then::FailedLoad, Then::Nothing};
    for (Then then : cases) {
        SCOPED_TRACE(static_cast<int>(then));
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        ASSERT_NE(DB_CreateDataBase("Untitled", circuit, page), 0);
        buildCore();
        const int32_t freeItem = I_MakeText(0, 0, 0, 1, 1, "free", 0, 0, 0);
        ASSERT_NE(freeItem, 0);
        const std::string before = path("BEFORE.OPB"), after = path("AFTER.OPB");
        ASSERT_EQ(DB_SaveDataBase(before.c_str()), 1);
        ASSERT_EQ(K_KeepDataBase(), 1);
        switch (then) {
            case Then::Load:
                ASSERT_NE(DB_LoadDataBase(other.c_str()), 0);
                EXPECT_EQ(longAt(E_SysTable(14), 0), 99);
                break;
            case Then::Create: {
                std::string c = "NEW", p = "NEW";
                ASSERT_NE(DB_CreateDataBase("New", c, p), 0);
                break;
            }
            case Then::Discard:
                DB_DiscardDataBase();
                EXPECT_EQ(DB_DataBase(), 0);
                break;
            case Then::FailedLoad:
                EXPECT_EQ(DB_LoadDataBase(path("MISSING.OPB").c_str()), 0);
                break;
            case Then::Nothing:
                break;
        }
        KItemRecord r;
        if (then != Then::FailedLoad && then != Then::Nothing) {
            EXPECT_EQ(I_ReadItem(freeItem, r), 0);  // handles of a replaced database are gone
            // A second replacement frees the replacing database; the kept one stays.
            ASSERT_NE(DB_LoadDataBase(other.c_str()), 0);
        }
        const int32_t session = 31;
        std::memcpy(E_SysTable(18), &session, 4);
        ASSERT_NE(K_BringBackDataBase(), 0);
        ASSERT_EQ(DB_SaveDataBase(after.c_str()), 1);
        EXPECT_EQ(fileBytes(after), fileBytes(before));
        EXPECT_EQ(F_Seek(1, 0, 1), 172);  // the kept label file still stands where it was written to
        F_Seek(1, 0, 0);                  // as a load would leave it, for the common check
        checkCore();
        EXPECT_NE(I_ReadItem(I_MakeText(0, 0, 0, 1, 1, "x", 0, 0, 0), r), 0);
        EXPECT_EQ(longAt(E_SysTable(18), 0), session);  // a session table is not the database's
        EXPECT_EQ(K_BringBackDataBase(), 0);            // nothing is kept any more
    }

    // Dropped: the database that replaced it stays open, and nothing comes back.
    ASSERT_EQ(K_KeepDataBase(), 1);
    ASSERT_NE(DB_LoadDataBase(other.c_str()), 0);
    ASSERT_EQ(K_DropKeptDataBase(), 1);
    EXPECT_EQ(K_BringBackDataBase(), 0);
    EXPECT_NE(OM_FindName(DB_HierarchyMap(), "OTHERHIER"), 0);
    // Nothing open, nothing to keep.
    DB_DiscardDataBase();
    EXPECT_EQ(K_KeepDataBase(), 0);
}

// A design set aside gives up its name, node and pin indexes and its tables' spare room until it is brought
// back. Brought back after a load that failed half way (the open design discarded, part of another made), it
// answers every look-up through the rebuilt indexes as the same design never set aside does, before and after
// further changes, and saves the same bytes as before it was set aside.
TEST_F(PersistTest, ADesignBroughtBackAnswersLookUpsThroughRebuiltIndexes) {
    // Components 1 ... 300 in both views (one far id the tables hold apart), some deleted; nets made in
    // descending id order with node ids not ascending by net, far node ids, a pin with several nodes, a
    // node on no schematic pin; then changed: a node moved, a net renumbered, a component renamed after its
    // name was looked up, the last nets and components deleted.
    const std::vector<int32_t> comps = [] {
        std::vector<int32_t> ids;
        for (int32_t i = 1; i <= 300; ++i) ids.push_back(i);
        ids.push_back(90000);
        return ids;
    }();
    auto build = [&](const char* project) {
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        ASSERT_NE(DB_CreateDataBase(project, circuit, page), 0);
        ASSERT_EQ(S_CreateSymbol(1, "PINS"), 1);
        ASSERT_EQ(S_CreateSymbol(2, "PADS"), 2);
        O_Mask(S_Symbol(2), 2, 2);
        for (int32_t e = 1; e <= 3; ++e) {
            ASSERT_EQ(S_InsertEntry(1, e, e * 1000, 0), e);
            ASSERT_EQ(S_InsertEntry(2, e, 0, e * 500), e);
        }
        for (const int32_t id : comps) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
            // GCC 12 falsely reports the string copies it inlines here (a known false positive).
            const std::string name = "U" + std::to_string(id);
#pragma GCC diagnostic pop
            ASSERT_EQ(C_CreateComponent(id, name.c_str(), 0, 0, 1, 1, id % 1000 * 10000, 0, 0), id);
            ASSERT_EQ(L_CreateComponent(id, name.c_str(), 0, 0, 2, 1, 0, id % 1000 * 10000, 0), id);
        }
        for (int32_t k = 0; k < 140; ++k) {
            const int32_t net = 200 - k, comp = k + 1;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
            // GCC 12 falsely reports the string copies it inlines here (a known false positive).
            ASSERT_EQ(N_CreateNet(net, 0, ("N" + std::to_string(net)).c_str()), net);
#pragma GCC diagnostic pop
            const int32_t far = 50000 + 7 * (140 - k), low = 2 * k + 1;
            ASSERT_EQ(N_CreateNode(net, far, comp, 1, comp, 2), far);
            ASSERT_EQ(N_CreateNode(net, low, comp + 1, 2, k % 3 == 0 ? 90000 : comp + 1, 3), low);
        }
        ASSERT_EQ(N_CreateNet(7, 0, "BUS7"), 7);
        for (const int32_t id : {900, 901, 902, 903})
            ASSERT_EQ(N_CreateNode(7, id, id == 903 ? 0 : 5, id == 902 ? 3 : 1, 90000, 1), id);
        EXPECT_EQ(OM_FindName(DB_SchCompMap(), "U12"), 12);  // the name indexes are made
        EXPECT_EQ(OM_FindName(DB_NetMap(), "N190"), 190);
        ASSERT_EQ(N_ChangeNode(190, 21, 250, 2), 1);
        ASSERT_EQ(OM_ChangeId(DB_NetMap(), 195, 40), 40);
        ASSERT_EQ(O_Rename(C_Component(12), "RENAMED"), 1);
        for (int32_t id = 280; id <= 300; ++id) ASSERT_EQ(OM_Delete(DB_SchCompMap(), id), 1);
        for (int32_t net = 61; net <= 70; ++net) ASSERT_EQ(OM_Delete(DB_NetMap(), net), 1);
    };
    // What the indexes answer: components and nets by name, every pin's nodes and nets in both views, the
    // nodes a walk of all of them reaches (cleared, then marked), the node nearest a point, the lowest
    // free node id.
    auto answers = [&] {
        std::vector<int64_t> a;
        for (const char* name :
             {"U1", "U12", "RENAMED", "U90000", "U279", "U280", "N190", "N195", "N70", "BUS7"})
            for (const int32_t map : {DB_SchCompMap(), DB_LayCompMap(), DB_NetMap()})
                a.push_back(OM_FindName(map, name));
        for (const int32_t view : {0, 1}) {
            N_SetNodeView(view);
            for (int32_t comp = 0; comp <= 302; ++comp) {
                const int32_t id = comp == 302 ? 90000 : comp;
                for (int32_t entry = 1; entry <= 3; ++entry) {
                    int32_t net = -1;
                    a.push_back(N_FindCompEntry(id, entry, net));
                    a.push_back(net);
                }
                const int32_t entries[3] = {1, 2, 3};
                int32_t nets[3] = {-1, -1, -1};
                a.push_back(N_ReadCompNets(id, 3, entries, nets));
                a.insert(a.end(), nets, nets + 3);
            }
            int32_t net = -1;
            a.push_back(N_CoverNode(50 * 10000, 0, 20000, net, 0, 0, 0));
            a.push_back(net);
        }
        N_SetNodeView(0);
        for (const int32_t mark : {0, 8}) {
            EXPECT_EQ(N_MaskAllNodes(mark, 8), 1);
            for (const int32_t net : walk(DB_NetMap()))
                for (const int32_t node : walk(N_NodeMap(net))) {
                    KNodeRecord rec;
                    a.push_back(N_ReadNode(net, node, rec));
                    a.insert(a.end(),
                             {net, node, rec.status, rec.schComp, rec.schEntry, rec.layComp, rec.layEntry});
                }
        }
        a.push_back(GetFreeID(3));
        return a;
    };
    // More changes after: nodes made at the lowest free id and on taken pins, a component and a net made
    // under names the index had, a net deleted.
    auto change = [&] {
        for (const int32_t pin : {1, 2}) ASSERT_NE(N_CreateNode(40, 0, 3, pin, 90000, 2), 0);
        ASSERT_EQ(C_CreateComponent(280, "U12", 0, 0, 1, 1, 0, 0, 0), 280);
        ASSERT_EQ(N_CreateNet(61, 0, "N190"), 61);
        ASSERT_EQ(OM_Delete(DB_NetMap(), 190), 1);
    };

    build("Never kept");
    const auto plain = answers();
    change();
    const auto plainChanged = answers();

    build("Kept");
    EXPECT_EQ(answers(), plain);
    const std::string before = path("BEFORE.OPB"), after = path("AFTER.OPB");
    ASSERT_EQ(DB_SaveDataBase(before.c_str()), 1);
    ASSERT_EQ(K_KeepDataBase(), 1);
    DB_DiscardDataBase();
    {
        std::string circuit = "LOADED", page = "P";
        ASSERT_NE(DB_CreateDataBase("Half loaded", circuit, page), 0);
        ASSERT_EQ(C_CreateComponent(1, "OTHER", 0, 0, 0, 1, 0, 0, 0), 1);
        ASSERT_EQ(N_CreateNet(1, 0, "N190"), 1);
    }
    ASSERT_NE(K_BringBackDataBase(), 0);
    ASSERT_EQ(DB_SaveDataBase(after.c_str()), 1);
    EXPECT_EQ(fileBytes(after), fileBytes(before));
    EXPECT_EQ(answers(), plain);
    change();
    EXPECT_EQ(answers(), plainChanged);
}

}  // namespace
