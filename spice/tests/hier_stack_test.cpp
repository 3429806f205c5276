// The hierarchy stack in the design's file "HIERSTCK".
#include <gtest/gtest.h>

#include <QByteArray>
#include <cstring>

#include "oxlkrn/kernel.h"
#include "spice/data/design_context.h"
#include "spice/data/hier_stack.h"
#include "spice/tests/fixtures/spice_fixture.h"

namespace oxl::spice::testing {
namespace {

// Pushes, pops, reads back and reports the hierarchy stack that a design keeps in its "HIERSTCK"
// file. The fixture loads the design context into m, and the tests pass that one object to each
// call: m.CurHierName gives the name of the current hierarchy, m.HierStack receives what is read,
// and m.PoppedHierEntry what is popped. Raw bytes are checked next to decoded entries, so the
// stored record is fixed too: 4 bytes of component id and 15 characters of name, 19 in all.
class HierStackTest : public SpiceTest {
protected:
    // EXPECT is used here because the ASSERT macros return from the function, which a constructor
    // does not allow.
    HierStackTest() {
        int32_t db = 0;
        EXPECT_TRUE(LoadDesignContext(m, db));
    }
    // A design without the file and one whose file has length 0 both give an empty array, so
    // callers cannot tell the two apart.
    QByteArray fileBytes() {
        const int32_t id = OM_FindName(DB_FileMap(), "HIERSTCK");
        if (id == 0) return {};
        QByteArray b(F_GetLength(id), '\0');
        F_Seek(id, 0, 0);
        F_Read(id, b.data(), int32_t(b.size()));
        return b;
    }
    void writeFile(const QByteArray& bytes) {
        // The old file goes first, so the new one holds exactly the given bytes.
        if (int32_t id = OM_FindName(DB_FileMap(), "HIERSTCK")) OM_Delete(DB_FileMap(), id);
        const int32_t id = F_CreateFile(0, "HIERSTCK");
        ASSERT_NE(id, 0);
        if (!bytes.isEmpty()) {
            ASSERT_EQ(F_Write(id, bytes.constData(), int32_t(bytes.size())), bytes.size());
        }
    }
    static QString msg(const char* english, const char*) { return QString::fromLatin1(english); }
};

TEST_F(HierStackTest, FreshDesignHasOnlyTheCurrentHierarchy) {
    ReadHierStack(m);
    ASSERT_EQ(m.HierStack.size(), 1u);
    EXPECT_EQ(m.HierStack[0].HierName, QStringLiteral("MAINHIER       "));
    QString text;
    ShowHierStack(m, text, msg);
    EXPECT_EQ(text, QStringLiteral("*** Hierarchy Stack: ***\r\n\r\nCurrent hierarchy: MAINHIER       \r\n"));
}

TEST_F(HierStackTest, PushPushPopPop) {
    const QByteArray empty = fileBytes();
    int32_t status = 1;
    PushHierStack(m, status, 11);
    ASSERT_EQ(status, 0);
    m.CurHierName = QStringLiteral("AMP");
    PushHierStack(m, status, 22);
    ASSERT_EQ(status, 0);
    const QByteArray bytes = fileBytes();
    // Two pushes make two records, 2 * 19 = 38 bytes; the current hierarchy is not stored.
    ASSERT_EQ(bytes.size(), 38);
    int32_t first = 0;
    // The latest push comes first in the file.
    std::memcpy(&first, bytes.constData(), 4);
    EXPECT_EQ(first, 22);
    EXPECT_EQ(bytes.mid(4, 15), QByteArray("AMP            "));
    ReadHierStack(m);
    ASSERT_EQ(m.HierStack.size(), 3u);
    // Entry 0 is the current hierarchy, so the stored records start at 1, newest first.
    EXPECT_EQ(m.HierStack[1].CompId, 22);
    EXPECT_EQ(m.HierStack[2].HierName.trimmed(), QStringLiteral("MAINHIER"));
    PopHierStack(m, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(m.PoppedHierEntry.CompId, 22);
    PopHierStack(m, status);
    EXPECT_EQ(m.PoppedHierEntry.CompId, 11);
    EXPECT_EQ(fileBytes().size(), 0);
    // Popping an empty stack succeeds with a blank entry.
    PopHierStack(m, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(m.PoppedHierEntry.CompId, 0);
    EXPECT_EQ(m.PoppedHierEntry.HierName, QString(15, u' '));
    Q_UNUSED(empty);
}

TEST_F(HierStackTest, PartialRecordsEndTheReading) {
    QByteArray rec(19, ' ');
    std::memcpy(rec.data() + 4, "X", 1);
    for (int size : {38, 47, 48}) {
        QByteArray b = rec + rec + QByteArray(size - 38, ' ');
        // The tail after the two whole records is 0, 9 or 10 bytes long. It adds no entry: the
        // count stays at the current hierarchy plus two.
        writeFile(b);
        ReadHierStack(m);
        EXPECT_EQ(m.HierStack.size(), 3u) << size;
    }
}

TEST_F(HierStackTest, ReportAndSixteenCharacterNames) {
    // A hierarchy of 16 characters is stored with 15 and found again by its prefix.
    const int32_t main = m.CurHierId;
    const int32_t x1 = build.component("X1", "R1K", "RES", 0, 0);
    const int32_t longHier = build.hierarchy("AMPLIFIERSTAGE01", "P1");
    const int32_t x7 = build.component("X7", "R1K", "RES", 0, 0);
    // X7 was created inside the new hierarchy, so main has to be made current again before the
    // pushes.
    DB_SetCurHier(main);
    int32_t status = 1;
    PushHierStack(m, status, x1);
    m.CurHierName = QStringLiteral("AMPLIFIERSTAGE01");
    PushHierStack(m, status, x7);
    m.CurHierName = QStringLiteral("STAGE");
    ReadHierStack(m);
    ASSERT_EQ(m.HierStack.size(), 3u);
    EXPECT_EQ(m.HierStack[1].HierName, QStringLiteral("AMPLIFIERSTAGE0"));
    EXPECT_EQ(FindStackHierarchy(m.HierStack[1]), longHier);
    EXPECT_EQ(FindStackHierarchy(m.HierStack[2]), main);
    QString text;
    m.CurHierId = main;
    ShowHierStack(m, text, msg);
    // The report runs from the oldest entry to the current hierarchy, the reverse of the order in
    // HierStack.
    EXPECT_EQ(text,
              QStringLiteral("*** Hierarchy Stack: ***\r\n\r\nFrom hierarchy: MAINHIER:X1\r\n"
                             "   through: AMPLIFIERSTAGE0:X7\r\nTo Current hierarchy: STAGE          \r\n"));
    EXPECT_EQ(DB_CurHier(), main);
    // Two hierarchies with the same 15-character prefix: the one that holds the component wins; with
    // neither holding it the entry is ambiguous.
    build.hierarchy("AMPLIFIERSTAGE02", "P1");
    EXPECT_EQ(FindStackHierarchy(m.HierStack[1]), longHier);
    // No component has the id -77, so nothing decides between the two candidates.
    EXPECT_EQ(FindStackHierarchy(HierStackEntry{-77, QStringLiteral("AMPLIFIERSTAGE0")}), -1);
}

}  // namespace
}  // namespace oxl::spice::testing
