#include <gtest/gtest.h>

#include <QByteArray>

#include "shared/helpers/spice_records.h"
#include "shared/helpers/tests/kernel_design.h"

namespace oxl::shared {
namespace {

TEST(SpiceRecordNamesTest, KindsAndOldNames) {
    const struct {
        int32_t kind, index;
        const char* text;
        const char* record;
    } kinds[] = {
        {1, 0, "", "!SSN"},        {5, 0, "", "!SANTN"},
        {10, 0, "", "!SIC"},       {10, 1, "", "!SVG"},
        {10, 2, "", ""},           {15, 0, "AC", "AC!SRSVE"},
        {15, 1, "TN", "TN!SRPRN"}, {15, 2, "DC", "DC!SRPLT"},
        {15, 3, "TN", ""},         {12, 7, "", "!SNM"},
        {20, 7, "", "!SEP"},       {21, 7, "", "!MSTRING"},
        {24, 0, "", "!SANSN"},     {0, 0, "", ""},
        {25, 0, "", ""},           {-3, 0, "", ""},
    };
    for (const auto& k : kinds)
        EXPECT_EQ(SpiceRecordName(k.kind, k.index, QString::fromLatin1(k.text)),
                  QString::fromLatin1(k.record))
            << k.kind << "/" << k.index;

    for (int32_t kind : {12, 16, 17, 18, 19, 20, 21, 22}) EXPECT_TRUE(IsComponentSpiceRecord(kind)) << kind;
    for (int32_t kind : {1, 10, 11, 13, 15, 23, 24}) EXPECT_FALSE(IsComponentSpiceRecord(kind)) << kind;

    EXPECT_EQ(OldCircuitCode(5), QStringLiteral("05"));
    EXPECT_EQ(OldCircuitCode(105), QStringLiteral("05"));  // 5 and 105 share the code ...
    EXPECT_EQ(OldCircuitCode(42), QStringLiteral("42"));
    EXPECT_EQ(OldSpiceRecordName(QStringLiteral("!SANTN"), 5), QStringLiteral("!SANTN05"));
    EXPECT_EQ(OldSpiceRecordName(QStringLiteral("TN!SRPRN"), 5), QStringLiteral("TN!SRPRN05"));
    EXPECT_EQ(OldSpiceRecordName(QStringLiteral("!SEP"), 5, 12), QStringLiteral("!SEP0512"));
    EXPECT_EQ(OldSpiceRecordName(QStringLiteral("!SEP"), 42, 1), QStringLiteral("!SEP421"));
    // ... so only circuits 1 to 99 get an old name: another one would stand for a different circuit.
    EXPECT_EQ(OldSpiceRecordName(QStringLiteral("!SANTN"), 105), QString());
    EXPECT_EQ(OldSpiceRecordName(QStringLiteral("!SANTN"), -100), QString());
    EXPECT_EQ(OldSpiceRecordName(QStringLiteral("!SANTN"), 0), QString());
    EXPECT_EQ(OldSpiceRecordName(QStringLiteral("!SEP"), 5, 0), QString());
}

// An older project: circuit 5 with component 12 (and 13), its records as named files of the database.
class MigrationTest : public test_support::KernelDesignTest {
protected:
    void SetUp() override {
        KernelDesignTest::SetUp();
        ASSERT_EQ(DB_CreateHierarchy(5, "SUB5"), 5);
        ASSERT_NE(DB_SetCurHier(5), 0);
        ASSERT_EQ(DB_CreatePage(1, "PAGE1"), 1);
        ASSERT_NE(DB_SetCurPage(1), 0);
        ASSERT_EQ(C_CreateComponent(12, "R12", 1, 0, 0, 1, 1000, 1000, 0), 12);
        ASSERT_EQ(C_CreateComponent(13, "R13", 1, 0, 0, 1, 3000, 1000, 0), 13);
        circuit = OM_Object(DB_HierarchyMap(), 5);
        ASSERT_NE(circuit, 0);
    }
    static QByteArray content(int32_t owner, const char* name) {
        const int32_t map = owner == 0 ? DB_FileMap() : O_GetFileMap(owner);
        const int32_t id = OM_FindName(map, name);
        if (id == 0) return QByteArray("<none>");
        QByteArray bytes(owner == 0 ? F_GetLength(id) : FO_GetLength(owner, id), '\0');
        if (owner == 0) {
            F_Seek(id, 0, 0);
            F_Read(id, bytes.data(), int32_t(bytes.size()));
        } else {
            FO_Seek(owner, id, 0, 0);
            FO_Read(owner, id, bytes.data(), int32_t(bytes.size()));
        }
        return bytes;
    }
    static bool inDesign(const char* name) { return OM_FindName(DB_FileMap(), name) != 0; }

    const QByteArray transient{"\x00\x00\x00\x01\x80\xff TN setup \x00\x00", 18};
    int32_t circuit = 0;
};

TEST_F(MigrationTest, CircuitRecordMovesOnceToTheCircuit) {
    makeFile(0, "!SANTN05", transient);
    makeFile(0, "!SANAC05", "ac");  // other records wait for their own reads

    EXPECT_EQ(MigrateSpiceFile(5, 0, QString()), MigrateResult::Moved);
    EXPECT_FALSE(inDesign("!SANTN05"));
    // The reader goes on at the start of the moved record.
    const int32_t moved = OM_FindName(O_GetFileMap(circuit), "!SANTN");
    ASSERT_NE(moved, 0);
    QByteArray first(4, 'x');
    EXPECT_EQ(FO_Read(circuit, moved, first.data(), 4), 4);
    EXPECT_EQ(first, transient.left(4));
    EXPECT_EQ(content(circuit, "!SANTN"), transient);
    EXPECT_TRUE(inDesign("!SANAC05"));
    EXPECT_EQ(content(circuit, "!SANAC"), QByteArray("<none>"));

    // The second read finds no old record and changes nothing.
    EXPECT_EQ(MigrateSpiceFile(5, 0, QString()), MigrateResult::Nothing);
    EXPECT_EQ(content(circuit, "!SANTN"), transient);
}

TEST_F(MigrationTest, OutputListKeepsItsAnalysisCodeFirstAndItsOptionBoxes) {
    const int32_t old = makeFile(0, "TN!SRPRN05", "list of outputs");
    O_Mask(OM_Object(DB_FileMap(), old), 2 | 16 | 64, -1);  // SPICE naming, magnitude, dB

    EXPECT_EQ(MigrateSpiceFile(15, 1, QStringLiteral("TN")), MigrateResult::Moved);
    EXPECT_FALSE(inDesign("TN!SRPRN05"));
    EXPECT_EQ(content(circuit, "TN!SRPRN"), QByteArray("list of outputs"));
    const int32_t moved = OM_FindName(O_GetFileMap(circuit), "TN!SRPRN");
    EXPECT_EQ(O_GetStatus(FO_File(circuit, moved)), 2 | 16 | 64);

    makeFile(0, "!SIC05", "ic");
    EXPECT_EQ(MigrateSpiceFile(10, 2, QString()), MigrateResult::Nothing);  // no sub-kind 2
    EXPECT_EQ(MigrateSpiceFile(25, 0, QString()), MigrateResult::Nothing);
    EXPECT_TRUE(inDesign("!SIC05"));
    EXPECT_EQ(MigrateSpiceFile(10, 0, QString()), MigrateResult::Moved);
    EXPECT_EQ(content(circuit, "!SIC"), QByteArray("ic"));
}

TEST_F(MigrationTest, ComponentRecordMovesToItsComponent) {
    makeFile(0, "!SEP0512", "instance parameters");
    makeFile(0, "!SEP0513", "other component");
    EXPECT_EQ(MigrateSpiceFile(20, 12, QString()), MigrateResult::Moved);
    EXPECT_EQ(content(C_Component(12), "!SEP"), QByteArray("instance parameters"));
    EXPECT_FALSE(inDesign("!SEP0512"));
    EXPECT_TRUE(inDesign("!SEP0513"));
    EXPECT_EQ(content(C_Component(13), "!SEP"), QByteArray("<none>"));
    makeFile(0, "!SEP0512", "");                                            // an empty record moves as well
    EXPECT_EQ(MigrateSpiceFile(20, 12, QString()), MigrateResult::Failed);  // "!SEP" is on R12 already
    EXPECT_TRUE(inDesign("!SEP0512"));
}

TEST_F(MigrationTest, RecordThatCannotBePlacedStaysWhereItIs) {
    // The new record exists already: the old one is not deleted.
    makeFile(circuit, "!SANTN", "current");
    makeFile(0, "!SANTN05", transient);
    EXPECT_EQ(MigrateSpiceFile(5, 0, QString()), MigrateResult::Failed);
    EXPECT_TRUE(inDesign("!SANTN05"));
    EXPECT_EQ(content(circuit, "!SANTN"), QByteArray("current"));

    // No such component.
    makeFile(0, "!SEX0577", "expr");
    EXPECT_EQ(MigrateSpiceFile(16, 77, QString()), MigrateResult::Failed);
    EXPECT_TRUE(inDesign("!SEX0577"));

    // A copy that cannot be written is reported, so nothing is deleted on its strength.
    const int32_t source = OM_FindName(DB_FileMap(), "!SANTN05");
    EXPECT_FALSE(CopyFileData(source, 0, 1));
    const int32_t target = FO_CreateFile(circuit, 0, "COPY");
    ASSERT_NE(target, 0);
    EXPECT_TRUE(CopyFileData(source, circuit, target));
    EXPECT_EQ(content(circuit, "COPY"), transient);
}

TEST_F(MigrationTest, AmbiguousCircuitCodeIsRefused) {
    // The flat simulation circuit -100 would read "00": no circuit of the older layout owns that code alone.
    ASSERT_EQ(DB_CreateHierarchy(-100, "$$MM_FLAT_CIRCUIT$$"), -100);
    ASSERT_NE(DB_SetCurHier(-100), 0);
    makeFile(0, "!SANTN00", transient);
    EXPECT_EQ(MigrateSpiceFile(5, 0, QString()), MigrateResult::Refused);
    EXPECT_TRUE(inDesign("!SANTN00"));
    EXPECT_EQ(content(OM_Object(DB_HierarchyMap(), -100), "!SANTN"), QByteArray("<none>"));

    // Deleting a component's records with such a code leaves the older layout alone.
    makeFile(0, "!SEX0012", "x");
    DeleteSpiceStringFiles(12, -100);
    DeleteSpiceStringFiles(12, 105);
    EXPECT_TRUE(inDesign("!SEX0012"));
}

TEST_F(MigrationTest, DeletingAComponentsRecordsInBothLayouts) {
    const QStringList records = ComponentSpiceRecords();
    EXPECT_EQ(records, (QStringList{"!SEX", "!SFN", "!SEP", "!SMP", "!SNM", "!SPOLY", "!SFILE", "!MSTRING"}));
    for (const QString& r : records) {
        makeFile(0, (r + "0512").toLatin1().constData(), "old");
        makeFile(C_Component(12), r.toLatin1().constData(), "new");
        makeFile(C_Component(13), r.toLatin1().constData(), "keep");
    }
    makeFile(0, "!SEP0513", "keep");
    makeFile(0, "!SANTN05", "keep");
    makeFile(C_Component(12), "!SOTHER", "keep");

    DeleteSpiceStringFiles(12, 5);
    for (const QString& r : records) {
        EXPECT_FALSE(inDesign((r + "0512").toLatin1().constData())) << r.toStdString();
        EXPECT_EQ(content(C_Component(12), r.toLatin1().constData()), QByteArray("<none>"))
            << r.toStdString();
        EXPECT_EQ(content(C_Component(13), r.toLatin1().constData()), QByteArray("keep")) << r.toStdString();
    }
    EXPECT_TRUE(inDesign("!SEP0513"));
    EXPECT_TRUE(inDesign("!SANTN05"));
    EXPECT_EQ(content(C_Component(12), "!SOTHER"), QByteArray("keep"));

    DeleteSpiceStringFiles(12, 5);  // nothing left: harmless
    DeleteCompSpiceStrings(99, 5);  // no such component: harmless
}

}  // namespace
}  // namespace oxl::shared
