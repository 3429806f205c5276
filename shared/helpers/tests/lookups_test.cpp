#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/shr/settings.h"
#include "platform/testkit/testkit.h"
#include "shared/helpers/lookups.h"
#include "shared/helpers/tests/kernel_design.h"
#include "shared/module_context.h"

namespace oxl::shared {
namespace {

// A small design: components R1 and U1 on the schematic, U1 and C5 on the board, nets, a bus, two parts of
// one name, a schematic symbol and a package of one name and a temporary copy of each.
class LookupTest : public test_support::KernelDesignTest {
protected:
    void SetUp() override {
        KernelDesignTest::SetUp();
        sch = makeSymbol(0, "DIP14", 1);
        pkg = makeSymbol(0, "DIP14", 2);
        makeSymbol(-2000, "SO8", 2);  // a viewer's temporary copy comes first in map order
        so8 = makeSymbol(0, "SO8", 2);
        ASSERT_NE(D_CreateDevice(-1, "7400", "U", "DIP14"), 0);  // a temporary part of the same name
        part1 = D_CreateDevice(0, "7400", "U", "DIP14");
        part2 = D_CreateDevice(0, "7400", "U", "SO14");
        ASSERT_GT(part2, part1);
        r1 = C_CreateComponent(0, "R1", 1, part1, sch, 1, 1000, 1000, 0);
        r2 = C_CreateComponent(0, "R2 ", 1, part1, sch, 1, 3000, 1000, 0);  // a name stored with a blank
        u1 = C_CreateComponent(0, "U1", 1, part1, sch, 1, 5000, 1000, 0);
        layU1 = L_CreateComponent(0, "U1", 1, part1, pkg, 1, 100000, 100000, 0);
        c5 = L_CreateComponent(0, "C5", 1, part2, pkg, 1, 300000, 100000, 0);
        gnd = N_CreateNet(0, 5, "GND");
        vcc = N_CreateNet(0, 5, "VCC");
        bus = N_CreateBus(0, 1, "DATA[0..7]");
        for (int32_t id : {r1, r2, u1, layU1, c5, gnd, vcc, bus}) ASSERT_GT(id, 0);
    }

public:  // the tables below name the members
    int32_t sch = 0, pkg = 0, so8 = 0, part1 = 0, part2 = 0, r1 = 0, r2 = 0, u1 = 0, layU1 = 0, c5 = 0,
            gnd = 0, vcc = 0, bus = 0;
};

TEST_F(LookupTest, ComponentsBySchematicOrLayoutView) {
    const struct {
        int32_t view;
        const char* name;
        int32_t status;
        int32_t LookupTest::*id;  // the component expected, or nullptr
    } table[] = {
        {0, "R1", 0, &LookupTest::r1},  {2, "R1", 0, &LookupTest::r1},
        {-1, "U1", 0, &LookupTest::u1}, {1, "U1", 0, &LookupTest::layU1},
        {1, "C5", 0, &LookupTest::c5},  {0, "C5", 1, nullptr},
        {1, "R1", 1, nullptr},          {0, "r1", 1, nullptr},  // names compare exactly: case counts
        {0, "R1 ", 1, nullptr},         {0, "R2 ", 0, &LookupTest::r2},
        {0, "R2", 1, nullptr},          {0, "", 1, nullptr},  // a trailing blank is part of the name
    };
    for (const auto& t : table) {
        int32_t status = -7, id = -7;
        FindComponentByName(status, t.view, id, QString::fromLatin1(t.name));
        EXPECT_EQ(status, t.status) << t.view << " " << t.name;
        EXPECT_EQ(id, t.id ? this->*t.id : 0) << t.view << " " << t.name;
    }
}

TEST_F(LookupTest, NetsAndBusesByName) {
    int32_t status = -1, id = -1;
    FindNetByName(status, id, QStringLiteral("VCC"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(id, vcc);
    FindNetByName(status, id, QStringLiteral("vcc"));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(id, 0);
    FindNetByName(status, id, QStringLiteral("DATA[0..7]"));  // a bus is no net
    EXPECT_EQ(status, 1);
    FindBusByName(status, id, QStringLiteral("DATA[0..7]"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(id, bus);
    FindBusByName(status, id, QStringLiteral("GND"));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(id, 0);
}

TEST_F(LookupTest, DevicesTakeTheFirstOrdinaryPartInMapOrder) {
    int32_t status = -1, id = -1;
    FindDeviceByName(status, id, QStringLiteral("7400"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(id, part1);  // not the temporary part -1, and the first of the two
    FindDeviceByName(status, id, QStringLiteral("7400 "));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(id, 0);
    FindDeviceByName(status, id, QStringLiteral("74ls00"));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(id, 0);
}

TEST_F(LookupTest, SymbolsByKind) {
    const struct {
        int32_t kind;
        const char* name;
        int32_t status;
        int32_t LookupTest::*id;
    } table[] = {
        {0, "DIP14", 0, &LookupTest::sch},  // a schematic symbol, not the package of that name
        {1, "DIP14", 0, &LookupTest::pkg},  // a package, not the schematic symbol
        {5, "DIP14", 0, &LookupTest::sch},  // any kind: the first of the name
        {-1, "DIP14", 0, &LookupTest::sch},
        {1, "SO8", 0, &LookupTest::so8},  // the temporary copy -2000 is passed over
        {0, "SO8", 1, nullptr},           // no schematic symbol of that name
        {1, "dip14", 1, nullptr},
    };
    for (const auto& t : table) {
        int32_t status = -7, id = -7;
        FindSymbolByName(status, t.kind, id, QString::fromLatin1(t.name));
        EXPECT_EQ(status, t.status) << t.kind << " " << t.name;
        EXPECT_EQ(id, t.id ? this->*t.id : 0) << t.kind << " " << t.name;
    }
}

TEST_F(LookupTest, NoDesignFindsNothing) {
    DB_DiscardDataBase();
    int32_t status = 0, id = 5;
    FindDeviceByName(status, id, QStringLiteral("7400"));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(id, 0);
    FindSymbolByName(status, 0, id, QStringLiteral("DIP14"));
    EXPECT_EQ(status, 1);
    FindNetByName(status, id, QStringLiteral("GND"));
    EXPECT_EQ(status, 1);
}

class LibraryListsTest : public testkit::PlatformTest {
protected:
    void useSettings(const QByteArray& text) {
        ASSERT_TRUE(dir.isValid());
        const QString ini = QDir(dir.path()).filePath(QStringLiteral("OXLEN2K.INI"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        ctx.settings().SetFileName(ini);
    }
    QTemporaryDir dir;
    ModuleContext ctx{QStringLiteral("O2KSPCED"), QStringLiteral("O2Kspced"), platform};
};

TEST_F(LibraryListsTest, SectionsReadUpToTheFirstEmptyKey) {
    useSettings(
        "[DEVLIBS]\r\n1=PARTS.LIB\r\n2=TTL.LIB\r\n3=CMOS.LIB\r\n"
        "[SCHLIBS]\r\n1=SYMBOLS.LIB\r\n3=SKIPPED.LIB\r\n"  // no key 2: the list ends after 1
        "[LAYLIBS]\r\n1=\r\n2=NEVER.LIB\r\n");             // key 1 empty: an empty list
    ctx.libraryLists.DevLibList << QStringLiteral("stale");
    ctx.libraryLists.DevLibCount = 9;
    LoadLibraryLists(ctx);
    const LibraryLists& l = ctx.libraryLists;
    EXPECT_EQ(l.DevLibList, (QStringList{"", "PARTS.LIB", "TTL.LIB", "CMOS.LIB"}));
    EXPECT_EQ(l.DevLibCount, 3);
    EXPECT_EQ(l.SchLibList, (QStringList{"", "SYMBOLS.LIB"}));
    EXPECT_EQ(l.SchLibCount, 1);
    EXPECT_EQ(l.LayLibList, QStringList{""});
    EXPECT_EQ(l.LayLibCount, 0);

    // Read again after the settings changed: the lists are rebuilt, not appended to.
    useSettings("[devlibs]\r\n1=ONLY.LIB\r\n");
    LoadLibraryLists(ctx);
    EXPECT_EQ(ctx.libraryLists.DevLibList, (QStringList{"", "ONLY.LIB"}));
    EXPECT_EQ(ctx.libraryLists.DevLibCount, 1);
    EXPECT_EQ(ctx.libraryLists.SchLibCount, 0);
}

TEST_F(LibraryListsTest, ALongSectionStopsAtTheBound) {
    QByteArray text = "[DEVLIBS]\r\n";
    for (int i = 1; i <= MaxLibraryListKeys + 5; ++i)
        text += QByteArray::number(i) + "=L" + QByteArray::number(i) + ".LIB\r\n";
    useSettings(text);
    LoadLibraryLists(ctx);
    EXPECT_EQ(ctx.libraryLists.DevLibCount, MaxLibraryListKeys);
    EXPECT_EQ(ctx.libraryLists.DevLibList.size(), MaxLibraryListKeys + 1);
    EXPECT_EQ(ctx.libraryLists.DevLibList.last(), QStringLiteral("L%1.LIB").arg(MaxLibraryListKeys));
}

}  // namespace
}  // namespace oxl::shared
