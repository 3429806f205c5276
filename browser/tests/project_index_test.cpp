// The project index: one walk of every circuit gives the same status as the name lookups and use walks.
#include "browser/data/project_index.h"
#include "browser/tests/browser_fixture.h"
#include "oxlkrn/kernel.h"

namespace oxl::browser::test {
namespace {

class ProjectIndexTest : public BrowserTest {};

TEST_F(ProjectIndexTest, StatusOfPartsSymbolsAndPackagesFromOneWalk) {
    const int32_t main = DB_CurHier();
    const int32_t used = addPart(QStringLiteral("7400"));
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
    const Case cases[] = {
        {0, "7400", 6},  {0, "7404", 6},   {0, "UNUSED", 2}, {0, "NONE", 0},  {0, "7400 ", 0},
        {1, "NAND2", 6}, {1, "SUBCKT", 6}, {1, "IDLE", 2},   {1, "DIP14", 0}, {2, "DIP14", 6},
        {2, "TO92", 2},  {2, "NAND2", 0},  {3, "DIP14", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(index.status(c.kind, QString::fromLatin1(c.name)), c.status) << c.kind << " " << c.name;
}

}  // namespace
}  // namespace oxl::browser::test
