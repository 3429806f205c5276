/*
 * Checks the names of SPICE records in the older layout, where a record is a file of the database
 * with the circuit and component in its name, and the deletion of a component's records. The
 * fixture builds circuit 5 with components 12 and 13 and leaves that circuit current, so that
 * C_Component in the tests finds them. The deletion tests plant files in both layouts, call the
 * helper and then look at what is gone and what remains.
 */
#include <gtest/gtest.h>

#include <QByteArray>

#include "shared/helpers/spice_records.h"
#include "shared/helpers/tests/kernel_design.h"

namespace oxl::shared {
namespace {

TEST(SpiceRecordNamesTest, OldNames) {
    EXPECT_EQ(OldCircuitCode(5), QStringLiteral("05"));
    EXPECT_EQ(OldCircuitCode(105), QStringLiteral("05"));  // 5 and 105 share the code ...
    EXPECT_EQ(OldCircuitCode(42), QStringLiteral("42"));
    EXPECT_EQ(OldSpiceRecordName(QStringLiteral("!SANTN"), 5), QStringLiteral("!SANTN05"));
    EXPECT_EQ(OldSpiceRecordName(QStringLiteral("TN!SRPRN"), 5), QStringLiteral("TN!SRPRN05"));
    EXPECT_EQ(OldSpiceRecordName(QStringLiteral("!SEP"), 5, 12), QStringLiteral("!SEP0512"));
    // The circuit takes two digits and the component is appended without padding, so "421" reads
    // as circuit 42, component 1, while "0512" is circuit 5, component 12.
    EXPECT_EQ(OldSpiceRecordName(QStringLiteral("!SEP"), 42, 1), QStringLiteral("!SEP421"));
    // ... so only circuits 1 to 99 get an old name: another one would stand for a different circuit.
    EXPECT_EQ(OldSpiceRecordName(QStringLiteral("!SANTN"), 105), QString());
    EXPECT_EQ(OldSpiceRecordName(QStringLiteral("!SANTN"), -100), QString());
    EXPECT_EQ(OldSpiceRecordName(QStringLiteral("!SANTN"), 0), QString());
    // A component number of 0 gives no name, rather than one ending in "0".
    EXPECT_EQ(OldSpiceRecordName(QStringLiteral("!SEP"), 5, 0), QString());
}

// An older project: circuit 5 with component 12 (and 13), its records as named files of the database.
class MigrationTest : public test_support::KernelDesignTest {
protected:
    void SetUp() override {
        KernelDesignTest::SetUp();
        ASSERT_EQ(DB_CreateHierarchy(5, "SUB5"), 5);
        // The circuit, then its page, must be current before the components are created, since
        // they are placed there.
        ASSERT_NE(DB_SetCurHier(5), 0);
        ASSERT_EQ(DB_CreatePage(1, "PAGE1"), 1);
        ASSERT_NE(DB_SetCurPage(1), 0);
        ASSERT_EQ(C_CreateComponent(12, "R12", 1, 0, 0, 1, 1000, 1000, 0), 12);
        ASSERT_EQ(C_CreateComponent(13, "R13", 1, 0, 0, 1, 3000, 1000, 0), 13);
        circuit = OM_Object(DB_HierarchyMap(), 5);
        ASSERT_NE(circuit, 0);
    }
    // Reads a whole file for comparison: one of the database when owner is 0, else one held by the
    // object owner.
    static QByteArray content(int32_t owner, const char* name) {
        const int32_t map = owner == 0 ? DB_FileMap() : O_GetFileMap(owner);
        const int32_t id = OM_FindName(map, name);
        // A marker instead of empty bytes keeps a missing file apart from a file of length 0.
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

    int32_t circuit = 0;
};

TEST_F(MigrationTest, AmbiguousCircuitCodeDeletesNothingOfTheOlderLayout) {
    // Deleting a component's records with a code another circuit owns leaves the older layout alone.
    makeFile(0, "!SEX0012", "x");
    makeFile(0, "!SEX0512", "x");
    // Cut to two digits, -100 would give "00" and 105 gives "05", the codes in the two names
    // planted above. The component comes first here, whereas OldSpiceRecordName takes the circuit
    // first.
    DeleteSpiceStringFiles(12, -100);
    DeleteSpiceStringFiles(12, 105);
    EXPECT_TRUE(inDesign("!SEX0012"));
    EXPECT_TRUE(inDesign("!SEX0512"));
}

TEST_F(MigrationTest, DeletingAComponentsRecordsInBothLayouts) {
    const QStringList records = ComponentSpiceRecords();
    // The comparison covers the order of the list as well as its entries.
    EXPECT_EQ(records, (QStringList{"!SEX", "!SFN", "!SEP", "!SMP", "!SNM", "!SPOLY", "!SFILE", "!MSTRING"}));
    for (const QString& r : records) {
        makeFile(0, (r + "0512").toLatin1().constData(), "old");
        makeFile(C_Component(12), r.toLatin1().constData(), "new");
        makeFile(C_Component(13), r.toLatin1().constData(), "keep");
    }
    // These three must survive: another component's old record, a record of the circuit itself,
    // and a file of component 12 whose name is not in the list.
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
