// The project index: one walk of every circuit gives the same status as the name lookups and use walks.
#include "browser/data/project_index.h"
#include "browser/data/maintenance.h"
#include "browser/tests/browser_fixture.h"
#include "oxlkrn/kernel.h"
#include "shared/helpers/lookups.h"
#include "shared/helpers/usage.h"

namespace oxl::browser::test {
namespace {

// Sets up small projects through the kernel's create calls and checks the status ProjectIndex
// gives for a name, and what the delete functions do with used and unused objects. An index status
// is 0 for a name not found, 2 for an object present but unused and 6 for one in use. The current
// circuit is shared kernel state, so the first test sets it before the steps that depend on it and
// checks it after the walk and the lookups.
class ProjectIndexTest : public BrowserTest {};

TEST_F(ProjectIndexTest, StatusOfPartsSymbolsAndPackagesFromOneWalk) {
    const int32_t main = DB_CurHier();
    const int32_t used = addPart(QStringLiteral("7400"));
    // Placed only in the layout of the second circuit, so a walk that stopped at the first circuit
    // or looked only at logic would report 2 instead of 6.
    const int32_t onlyLayout = addPart(QStringLiteral("7404"));
    addPart(QStringLiteral("UNUSED"));
    const int32_t nand = addSymbol(QStringLiteral("NAND2"), 1);
    addSymbol(QStringLiteral("SUBCKT"), 1);  // used only through the circuit of its name
    addSymbol(QStringLiteral("IDLE"), 1);
    const int32_t dip = addSymbol(QStringLiteral("DIP14"), 2);
    addSymbol(QStringLiteral("TO92"), 2);
    ASSERT_NE(C_CreateComponent(0, "U1", 1, used, nand, 0, 0, 0, 0), 0);

    const int32_t second = addCircuit(QStringLiteral("SUBCKT"));
    ASSERT_NE(second, 0);
    ASSERT_TRUE(DB_SetCurHier(second));
    ASSERT_NE(L_CreateComponent(0, "U2", 0, onlyLayout, dip, 0, 0, 0, 0), 0);
    ASSERT_TRUE(DB_SetCurHier(main));

    // The circuit current when the walk starts is current again afterwards, also a circuit other than the
    // first.
    ASSERT_TRUE(DB_SetCurHier(second));
    ProjectIndex index;
    index.Build();
    EXPECT_EQ(DB_CurHier(), second);

    struct Case {
        int kind;
        const char* name;
        int32_t status;
    };
    // "7400 " with a trailing blank gives 0, because names are not trimmed. DIP14 is found under
    // kind 2 but not under kind 1, and kind 3 has no objects.
    const Case cases[] = {
        {0, "7400", 6},  {0, "7404", 6},   {0, "UNUSED", 2}, {0, "NONE", 0},  {0, "7400 ", 0},
        {1, "NAND2", 6}, {1, "SUBCKT", 6}, {1, "IDLE", 2},   {1, "DIP14", 0}, {2, "DIP14", 6},
        {2, "TO92", 2},  {2, "NAND2", 0},  {3, "DIP14", 0},
    };
    // The lookups one object at a time: the name search, then the use test of the id found.
    auto oneByOne = [](int kind, const QString& name) {
        // Status starts at 1, so a kind for which no search runs comes out as not found.
        int32_t status = 1, id = 0, used = 0, circuit = 0;
        QString component, circuitName;
        if (kind == 0) shared::FindDeviceByName(status, id, name);
        // The two calls number the kinds differently: the search takes 0 for kind 1 and 1 for kind
        // 2, the use test below takes 1 for kind 1 and 0 for kind 2.
        if (kind == 1 || kind == 2) shared::FindSymbolByName(status, kind - 1, id, name);
        if (status != 0 || id <= 0) return 0;
        if (kind == 0) shared::IsDeviceUsed(id, used, circuit, circuitName);
        if (kind != 0) shared::IsSymbolUsed(kind == 1 ? 1 : 0, id, used, component, circuit, circuitName);
        return used != 0 ? 6 : 2;
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(index.status(c.kind, name), c.status) << c.kind << " " << c.name;
        if (c.kind < 3) {
            EXPECT_EQ(oneByOne(c.kind, name), c.status) << c.kind << " " << c.name;
        }
    }
    EXPECT_EQ(DB_CurHier(), second);
}

TEST_F(ProjectIndexTest, DeletingProjectObjectsAsksWhenTheyAreUsedAndReportsWhatHappened) {
    const int32_t used = addPart(QStringLiteral("7400"));
    addPart(QStringLiteral("FREE"));
    const int32_t nand = addSymbol(QStringLiteral("NAND2"), 1);
    const int32_t dip = addSymbol(QStringLiteral("DIP14"), 2);
    ASSERT_NE(C_CreateComponent(0, "U1", 1, used, nand, 0, 0, 0, 0), 0);
    ASSERT_NE(L_CreateComponent(0, "U1", 0, used, dip, 0, 0, 0, 0), 0);
    BrowserState s(platform);
    int32_t status = 0;
    // No question is scripted here, as an unused part goes without one. Status 0 means deleted, 1
    // means nothing was deleted.
    DeleteProjectPart(s, status, QStringLiteral("FREE"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(OM_FindName(DB_DeviceMap(), "FREE"), 0);

    script.onMessageBox(containing(QStringLiteral("Selected Part Used in Project"))).answer(ui::Answer::No);
    DeleteProjectPart(s, status, QStringLiteral("7400"));
    EXPECT_EQ(status, 1);  // declined: nothing deleted
    EXPECT_NE(D_Device(used), 0);
    script.onMessageBox(containing(QStringLiteral("Selected Package Used in Project")))
        .answer(ui::Answer::Yes);
    // Kind 1 is the package here, while the index counts packages as kind 2.
    DeleteProjectSymbol(s, status, 1, QStringLiteral("DIP14"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(S_Symbol(dip), 0);
    DeleteProjectSymbol(s, status, 0, QStringLiteral("NONE"));
    EXPECT_EQ(status, 1);
    // NAND2 exists, but as kind 0; kind 2 is refused with status 1.
    DeleteProjectSymbol(s, status, 2, QStringLiteral("NAND2"));
    EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace oxl::browser::test
