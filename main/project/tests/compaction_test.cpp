/*
 * Checks that compaction drops just the parts, symbols and packages no circuit needs, and that
 * part lookup honours the order of a library list. The compaction tests fill the device and symbol
 * maps of the fixture's project, run the code and then look each object up by id to see whether it
 * survived. Symbols and packages share one map and differ by status, 1 for a symbol and 2 for a
 * package. The lookup test instead writes real library files into the job folder, deletes the
 * scratch parts used to make them, and loads parts back under the temporary id -1.
 */
#include "main/project/compaction.h"
#include "main/project/tests/project_fixture.h"

namespace oxl::main::testing {
namespace {

using ui::Answer;
using ui::containing;

class CompactionTest : public ProjectTest {
protected:
    // An id of 0 leaves the choice of id to the database, while a negative one such as -5 or -101
    // is taken as given. The returned id is therefore the one to test with. A failed creation is
    // reported but does not stop the test.
    static int32_t symbol(int32_t id, const char* name, int32_t status) {
        const int32_t s = S_CreateSymbol(id, name);
        EXPECT_NE(s, 0) << name;
        O_Mask(S_Symbol(s), status, -1);
        return s;
    }
    static bool hasSymbol(int32_t id) { return OM_Object(DB_SymbMap(), id) != 0; }
    static bool hasPart(int32_t id) { return D_Device(id) != 0; }

    // A part library file holding parts of the names (each saved from a scratch part).
    void writePartLibrary(const QString& file, std::initializer_list<const char*> names) {
        const QByteArray path = compat_path(file);
        // The assertions in this helper return from the helper alone, so after a failure here the
        // calling test still runs on and its later failures are consequences.
        const int32_t lib = E_OpenLibrary(path.constData(), "OxlenDLL20", -1);
        ASSERT_GT(lib, 0);
        for (const char* name : names) {
            // The library's file name goes in as the part's fourth argument, which lets a test
            // tell later, from the thirdText of a loaded part, which file it came from.
            const int32_t id = D_CreateDevice(0, name, "U", file.toLatin1().constData());
            ASSERT_GT(id, 0);
            const int32_t w = E_OpenLibToWrite(lib, name);
            ASSERT_GT(w, 0);
            ASSERT_NE(D_SaveDevice(id, w), 0);
            ASSERT_NE(E_CloseLibWrite(lib), 0);
            // The scratch part must leave the project again, so that a later load can find it only
            // in the library file.
            OM_Delete(DB_DeviceMap(), id);
        }
        E_CloseLibrary(lib);
    }
    QByteArray compat_path(const QString& name) const { return file(name).toLocal8Bit(); }
};

// Use is decided by placement over all circuits, schematic and layout alike. Symbols have one more
// way to survive, a circuit of exactly the same name.
TEST_F(CompactionTest, OneWalkRemovesWhatNoCircuitUses) {
    const int32_t main = DB_CurHier();
    const int32_t amp = addCircuit("AMP", {});
    addCircuit("logic", {});
    const int32_t usedPart = D_CreateDevice(0, "7400", "U", "");
    const int32_t layoutOnly = D_CreateDevice(0, "C0805", "C", "");
    const int32_t unusedParts[] = {D_CreateDevice(0, "A", "U", ""), D_CreateDevice(0, "B", "U", "")};
    // AMP matches a circuit name exactly and stays without being placed. LOGIC differs from the
    // circuit "logic" in case alone, so it goes.
    const int32_t placed = symbol(0, "NAND", 1), keptByName = symbol(0, "AMP", 1),
                  caseOnly = symbol(0, "LOGIC", 1);
    const int32_t temp = symbol(-5, "SCRATCH", 1), notes = symbol(-101, "@DESNOTES", 1);
    const int32_t pkg = symbol(0, "DIP14", 2), pkgNamedLikeCircuit = symbol(0, "AMP", 2);
    // Both components are placed in AMP and MAINHIER is made current again before compacting, so
    // the walk has to visit circuits other than the current one to find these uses.
    ASSERT_NE(DB_SetCurHier(amp), 0);
    ASSERT_GT(C_CreateComponent(0, "U1", 1, usedPart, placed, 1, 0, 0, 0), 0);
    ASSERT_GT(L_CreateComponent(0, "C1", 1, layoutOnly, pkg, 1, 0, 0, 0), 0);
    ASSERT_NE(DB_SetCurHier(main), 0);

    const CompactionCounts c = CompactLibrary();
    // The walk must give back the circuit that was current when it started.
    EXPECT_EQ(DB_CurHier(), main);
    EXPECT_EQ(c.PartsBefore, 4);
    EXPECT_EQ(c.PartsRemoved, 2);
    EXPECT_EQ(c.SymbolsBefore, 3);
    EXPECT_EQ(c.SymbolsRemoved, 1);  // LOGIC; the temporary -5 goes uncounted
    // DIP14 and the package AMP are counted. The second goes although a circuit has its name,
    // because that rule holds for symbols and not for packages.
    EXPECT_EQ(c.PackagesBefore, 2);
    EXPECT_EQ(c.PackagesRemoved, 1);
    EXPECT_TRUE(c.Refused.isEmpty());
    EXPECT_TRUE(hasPart(usedPart));
    EXPECT_TRUE(hasPart(layoutOnly));
    for (int32_t p : unusedParts) EXPECT_FALSE(hasPart(p));
    EXPECT_TRUE(hasSymbol(placed));
    EXPECT_TRUE(hasSymbol(keptByName));
    EXPECT_FALSE(hasSymbol(caseOnly));
    EXPECT_FALSE(hasSymbol(temp));
    EXPECT_TRUE(hasSymbol(notes));  // ids of -100 and below are never touched
    EXPECT_TRUE(hasSymbol(pkg));
    EXPECT_FALSE(hasSymbol(pkgNamedLikeCircuit));

    const CompactionCounts again = CompactLibrary();  // only used objects left: After equals Before
    EXPECT_EQ(again.PartsRemoved + again.SymbolsRemoved + again.PackagesRemoved, 0);
}

TEST_F(CompactionTest, TheReportAlignsItsColumns) {
    CompactionCounts c;
    // Counts not set here stay 0. The After column is Before minus Removed, so 7 parts with 2
    // removed show 5, and 120 symbols show 120 again. The After number starts 12 characters after
    // the start of Before, whatever its digits: 7 is followed by 11 blanks, 120 by 9.
    c.PartsBefore = 7;
    c.PartsRemoved = 2;
    c.SymbolsBefore = 120;
    c.PackagesBefore = 0;
    EXPECT_EQ(CompactionReport(c), QStringLiteral("Project Library compacted.\r\nStatistics:\r\n\r\n"
                                                  "                   Before      After\r\n"
                                                  "Parts         :    7           5\r\n"
                                                  "Symbols    :    120         120\r\n"
                                                  "Packages :    0           0"));
}

TEST_F(CompactionTest, TheActionAsksReportsAndMarksTheProjectChanged) {
    D_CreateDevice(0, "UNUSED", "U", "");
    // Answering No must leave both the part and the project's changed flag alone. The same project
    // is then compacted with Yes, which removes the part.
    script.onMessageBox(containing("Compacting Project Library")).answer(Answer::No);
    CompactProjectLibrary(*model);
    EXPECT_EQ(OM_GetCount(DB_DeviceMap()), 1);
    EXPECT_FALSE(model->IsProjectChanged());

    script.onMessageBox(containing("Compacting Project Library")).answer(Answer::Yes);
    script.onMessageBox(containing("Project Library compacted.")).answer(Answer::OK);
    CompactProjectLibrary(*model);
    EXPECT_EQ(OM_GetCount(DB_DeviceMap()), 0);
    EXPECT_TRUE(model->IsProjectChanged());
    // The report is the last box shown, so it is the last entry of the record.
    const ui::Shown& report = script.record().back();
    EXPECT_EQ(report.title, QStringLiteral("Compact"));
    EXPECT_TRUE(report.text.contains(QStringLiteral("Parts         :    1           0")));
}

TEST_F(CompactionTest, BulletSymbolsGoInAnyLetterCase) {
    // The name must begin with #BULLET in any case, and the object must be a symbol. #BULLE is one
    // letter short, X#BULLET has the text in the wrong place, and #BULLETP is a package, so only
    // the first two go.
    const int32_t a = symbol(0, "#Bullet12", 1), b = symbol(0, "#BULLET", 1), c = symbol(0, "#BULLE", 1),
                  d = symbol(0, "X#BULLET", 1), pkg = symbol(0, "#BULLETP", 2);
    EXPECT_EQ(RemoveBulletSymbols(), 2);
    EXPECT_FALSE(hasSymbol(a));
    EXPECT_FALSE(hasSymbol(b));
    EXPECT_TRUE(hasSymbol(c));
    EXPECT_TRUE(hasSymbol(d));
    EXPECT_TRUE(hasSymbol(pkg));
}

TEST_F(CompactionTest, TheFirstListedLibraryThatHoldsThePartWins) {
    writePartLibrary(QStringLiteral("FIRST.PART"), {"7400", "LM358"});
    writePartLibrary(QStringLiteral("SECOND.PART"), {"7400", "NE555"});
    LibrarySearch search;
    search.LibDir = job.path();
    search.Parts << QStringLiteral("../x.PART") << QStringLiteral("MISSING.PART")
                 << QStringLiteral("FIRST.PART") << QStringLiteral("SECOND.PART");
    // The index is the place in the list counted from 1, and entries that yield nothing still
    // count. FIRST.PART is third, so 7400 gives 3 although SECOND.PART holds it too. A part found
    // nowhere gives status 1 and index 0.
    const struct {
        const char* name;
        int32_t status, index;
    } table[] = {{"7400", 0, 3}, {"NE555", 0, 4}, {"TL071", 1, 0}};
    for (const auto& t : table) {
        int32_t status = -1, index = 0;
        QString path;
        OpenLibrary open;
        OpenLibraryOfKind(status, 0, QString::fromLatin1(t.name), search, path, index, open);
        EXPECT_EQ(status, t.status) << t.name;
        EXPECT_EQ(index, t.index) << t.name;
        // A library is left open exactly when the lookup succeeded, and the caller has to close
        // it. The close below also runs after a failed lookup.
        EXPECT_EQ(open.Library != 0, t.status == 0);
        open.close();
    }

    int32_t status = -1, id = -1, index = 0;
    QString path;
    LoadLibraryPartAsTemp(status, QStringLiteral("LM358"), id, search, path, index);
    ASSERT_EQ(status, 0);
    // The loaded part sits at id -1 under the fixed name Thm_TmpDev, not under its library name,
    // so just one such part exists at a time.
    EXPECT_EQ(id, -1);
    EXPECT_STREQ(O_GetName(D_Device(-1)), "Thm_TmpDev");
    LoadLibraryPartAsTemp(status, QStringLiteral("NE555"), id, search, path, index);
    EXPECT_EQ(status, 0);
    KDeviceRecord rec;
    ASSERT_NE(D_ReadDevice(-1, rec), 0);
    EXPECT_STREQ(rec.thirdText, "SECOND.PART");  // the previous temporary part was replaced
    LoadLibraryPartAsTemp(status, QStringLiteral("TL071"), id, search, path, index);
    EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace oxl::main::testing
