#include <gtest/gtest.h>

#include "oxlkrn/kernel.h"
#include "shared/helpers/tests/kernel_design.h"
#include "shared/helpers/usage.h"

namespace oxl::shared {
namespace {

// Circuits MAINHIER (1), AMP and amp2, and the simulator's flat circuit (-100). The library: parts used on
// a schematic only, on a layout only, only in the flat circuit and nowhere; schematic symbols placed, kept
// by a circuit's name, named like a circuit in another case, and unused; packages placed and one named
// like a circuit.
class UsageTest : public test_support::KernelDesignTest {
protected:
    void SetUp() override {
        KernelDesignTest::SetUp();
        main = DB_CurHier();
        amp = DB_CreateHierarchy(0, "AMP");
        amp2 = DB_CreateHierarchy(0, "amp2");
        ASSERT_GT(amp, 0);
        ASSERT_GT(amp2, 0);
        ASSERT_EQ(DB_CreateHierarchy(-100, "$$MM_FLAT_CIRCUIT$$"), -100);

        schPart = D_CreateDevice(0, "7400", "U", "");
        layPart = D_CreateDevice(0, "C0805", "C", "");
        flatPart = D_CreateDevice(0, "FLAT", "X", "");
        freePart = D_CreateDevice(0, "UNUSED", "U", "");
        placedSym = makeSymbol(0, "NAND", 1);
        ampSym = makeSymbol(0, "AMP", 1);    // kept by the circuit AMP
        caseSym = makeSymbol(0, "AMP2", 1);  // the circuit is "amp2": not kept
        freeSym = makeSymbol(0, "LONE", 1);
        pkg = makeSymbol(0, "DIP14", 2);
        ampPkg = makeSymbol(0, "AMP", 2);  // a circuit's name keeps no package
        ASSERT_GT(ampPkg, 0);

        for (int32_t h : {amp, amp2, -100}) {  // schematic components lie on a page
            ASSERT_NE(DB_SetCurHier(h), 0);
            ASSERT_NE(DB_CreatePage(0, "MAINPAGE"), 0);
        }
        ASSERT_NE(DB_SetCurHier(amp2), 0);
        schComp = C_CreateComponent(0, "U7", 1, schPart, placedSym, 1, 1000, 1000, 0);
        ASSERT_NE(DB_SetCurHier(amp), 0);
        layComp = L_CreateComponent(0, "C3", 1, layPart, pkg, 1, 100000, 100000, 0);
        ASSERT_NE(DB_SetCurHier(-100), 0);
        ASSERT_NE(C_CreateComponent(0, "X1", 1, flatPart, freeSym, 1, 0, 0, 0), 0);
        ASSERT_NE(DB_SetCurHier(main), 0);
        for (int32_t id : {schPart, layPart, flatPart, freePart, schComp, layComp}) ASSERT_GT(id, 0);
    }

public:
    int32_t main = 0, amp = 0, amp2 = 0, schPart = 0, layPart = 0, flatPart = 0, freePart = 0, placedSym = 0,
            ampSym = 0, caseSym = 0, freeSym = 0, pkg = 0, ampPkg = 0, schComp = 0, layComp = 0;
};

TEST_F(UsageTest, PartsAreFoundOnSchematicsAndLayoutsOfEveryCircuit) {
    const struct {
        int32_t UsageTest::*part;
        int32_t UsageTest::*used;     // nullptr: unused
        int32_t UsageTest::*circuit;  // nullptr: none
        const char* circuitName;
    } table[] = {
        {&UsageTest::schPart, &UsageTest::schComp, &UsageTest::amp2, "amp2"},
        {&UsageTest::layPart, &UsageTest::layComp, &UsageTest::amp, "AMP"},  // a layout alone keeps a part
        {&UsageTest::flatPart, nullptr, nullptr, ""},  // the flat circuit (-100) is no circuit of the user's
        {&UsageTest::freePart, nullptr, nullptr, ""},
    };
    for (const auto& t : table) {
        int32_t used = 99, circuit = 99;
        QString name = "stale";
        IsDeviceUsed(this->*t.part, used, circuit, name);
        EXPECT_EQ(used, t.used ? this->*t.used : 0) << this->*t.part;
        EXPECT_EQ(circuit, t.circuit ? this->*t.circuit : 0) << this->*t.part;
        EXPECT_EQ(name, QString::fromLatin1(t.circuitName)) << this->*t.part;
        EXPECT_EQ(DB_CurHier(), main);
    }
}

TEST_F(UsageTest, SymbolsArePlacedOrKeptByACircuitOfExactlyTheirName) {
    const struct {
        int32_t kind;
        int32_t UsageTest::*symbol;
        int32_t expectUsed;  // 1: the component below, -1 the same-named circuit, 0 unused
        const char* component;
        const char* circuit;
    } table[] = {
        {1, &UsageTest::placedSym, 1, "U7", "amp2"},
        {1, &UsageTest::ampSym, -1, "", "AMP"},
        {1, &UsageTest::caseSym, 0, "", ""},  // "amp2" differs in case only
        {1, &UsageTest::freeSym, 0, "", ""},  // placed only in the flat circuit
        {0, &UsageTest::pkg, 1, "C3", "AMP"},
        {0, &UsageTest::ampPkg, 0, "", ""},  // a package is never kept by a circuit's name
    };
    for (const auto& t : table) {
        int32_t used = 99, circuit = 99;
        QString component = "stale", circuitName = "stale";
        IsSymbolUsed(t.kind, this->*t.symbol, used, component, circuit, circuitName);
        const int32_t expectId = t.expectUsed == 1 ? (t.kind == 1 ? schComp : layComp) : t.expectUsed;
        EXPECT_EQ(used, expectId) << t.circuit << " " << this->*t.symbol;
        EXPECT_EQ(component, QString::fromLatin1(t.component));
        EXPECT_EQ(circuitName, QString::fromLatin1(t.circuit));
        const int32_t expectCircuit = QByteArray(t.circuit) == "AMP"    ? amp
                                      : QByteArray(t.circuit) == "amp2" ? amp2
                                                                        : 0;
        EXPECT_EQ(circuit, expectCircuit);
        EXPECT_EQ(DB_CurHier(), main);
    }
}

TEST_F(UsageTest, TheCircuitCurrentAtTheStartIsCurrentAgain) {
    ASSERT_NE(DB_SetCurHier(amp), 0);  // another circuit than the main program's first
    int32_t used = 0, circuit = 0;
    QString a, b;
    IsDeviceUsed(schPart, used, circuit, a);
    EXPECT_EQ(DB_CurHier(), amp);
    IsSymbolUsed(1, freeSym, used, a, circuit, b);  // a walk that finds nothing visits every circuit
    EXPECT_EQ(DB_CurHier(), amp);
    (void)CollectLibraryUse();
    EXPECT_EQ(DB_CurHier(), amp);
}

TEST_F(UsageTest, OneWalkAgreesWithTheSingleTests) {
    const LibraryUse use = CollectLibraryUse();
    for (int32_t part : {schPart, layPart, flatPart, freePart}) {
        int32_t used = 0, circuit = 0;
        QString name;
        IsDeviceUsed(part, used, circuit, name);
        EXPECT_EQ(use.partUsed(part), used != 0) << part;
    }
    const std::pair<int32_t, int32_t> symbols[] = {{1, placedSym}, {1, ampSym}, {1, caseSym},
                                                   {1, freeSym},   {0, pkg},    {0, ampPkg}};
    for (const auto& [kind, id] : symbols) {
        int32_t used = 0, circuit = 0;
        QString component, circuitName;
        IsSymbolUsed(kind, id, used, component, circuit, circuitName);
        EXPECT_EQ(use.symbolUsed(kind, id, O_GetName(S_Symbol(id))), used != 0) << id;
    }
}

// The walk marks ids of a plain range in a table and lists others: parts and symbols with ids far above
// the range or below 0, and components that name no part, get the same answers as the single tests.
TEST_F(UsageTest, OneWalkAgreesOnIdsOutsideThePlainRange) {
    const int32_t farPart = D_CreateDevice(3000000, "FAR", "U", ""),
                  farFree = D_CreateDevice(3000001, "FARFREE", "U", "");
    const int32_t tempSym = makeSymbol(-5, "TMPSYM", 1), tempFree = makeSymbol(-6, "TMPFREE", 1),
                  tempPkg = makeSymbol(-7, "TMPPKG", 2);
    ASSERT_EQ(farPart, 3000000);
    ASSERT_EQ(farFree, 3000001);
    ASSERT_EQ(tempSym, -5);
    ASSERT_EQ(tempPkg, -7);
    ASSERT_NE(DB_SetCurHier(amp), 0);
    ASSERT_GT(C_CreateComponent(0, "U20", 1, farPart, tempSym, 1, 2000, 2000, 0), 0);
    ASSERT_GT(C_CreateComponent(0, "U21", 1, 0, placedSym, 1, 3000, 3000, 0), 0);  // no part
    ASSERT_GT(L_CreateComponent(0, "U20", 1, 0, tempPkg, 1, 200000, 200000, 0), 0);
    ASSERT_NE(DB_SetCurHier(main), 0);

    const LibraryUse use = CollectLibraryUse();
    EXPECT_TRUE(use.partUsed(farPart));
    EXPECT_FALSE(use.partUsed(farFree));
    EXPECT_FALSE(use.partUsed(0));
    EXPECT_TRUE(use.symbolUsed(1, tempSym, "TMPSYM"));
    EXPECT_FALSE(use.symbolUsed(1, tempFree, "TMPFREE"));
    EXPECT_TRUE(use.symbolUsed(0, tempPkg, "TMPPKG"));
    EXPECT_FALSE(use.symbolUsed(0, 0, ""));
    for (int32_t part : {farPart, farFree}) {
        int32_t used = 0, circuit = 0;
        QString name;
        IsDeviceUsed(part, used, circuit, name);
        EXPECT_EQ(use.partUsed(part), used != 0) << part;
    }
    const std::pair<int32_t, int32_t> symbols[] = {{1, tempSym}, {1, tempFree}, {0, tempPkg}};
    for (const auto& [kind, id] : symbols) {
        int32_t used = 0, circuit = 0;
        QString component, circuitName;
        IsSymbolUsed(kind, id, used, component, circuit, circuitName);
        EXPECT_EQ(use.symbolUsed(kind, id, O_GetName(S_Symbol(id))), used != 0) << id;
    }
}

}  // namespace
}  // namespace oxl::shared
