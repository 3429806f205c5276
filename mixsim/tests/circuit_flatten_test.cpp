// The flat circuit on designs built with kernel calls, saved and reopened: flat names and tables, port and
// ground merges, the work files and the flat component lookup, and the failures that must leave no flat
// circuit behind.
#include <gtest/gtest.h>

#include <QSet>
#include <algorithm>
#include <set>

#include "mixsim/circuit/sim_hier.h"
#include "mixsim/circuit/sim_preprocess.h"
#include "mixsim/tests/circuit_fixture.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "shared/family/hier_stack.h"

using namespace oxl::mixsim;
using oxl::mixsim::testing::CircuitTest;

namespace {

class FlattenTest : public CircuitTest {
protected:
    // TOP: V1, R1 and R9 (through net SPL01), X1 and X2 (a divider SUB placed twice, X2 loading the tap of
    // X1), R2. SUB: RA, RB, RC and the nested instance Y1 of LEAF on its inner net N1. Grounds "SPL0" at
    // every level.
    void twoLevelDesign() {
        newDesign();
        leaf = circuit("LEAF");
        comp("RL", -1, {{"A", "P"}, {"B", "SPL0"}});
        ports({"P"});
        sub = circuit("SUB");
        ra = comp("RA", -1, {{"A", "A"}, {"B", "N1"}});
        comp("RB", -1, {{"A", "N1"}, {"B", "B"}});
        comp("RC", -1, {{"A", "B"}, {"B", "SPL0"}});
        instance("Y1", "LEAF", {"N1"});
        ports({"A", "B"});
        DB_SetCurHier(mainHier);
        comp("V1", -10, {{"P", "IN"}, {"N", "SPL0"}});
        comp("R1", -1, {{"A", "IN"}, {"B", "SPL01"}});
        comp("R9", -1, {{"A", "SPL01"}, {"B", "SPL0"}});
        x1 = instance("X1", "SUB", {"IN", "MID"});
        x2 = instance("X2", "SUB", {"MID", "OUT"});
        comp("R2", -1, {{"A", "OUT"}, {"B", "SPL0"}});
        saveAndReopen();
    }
    QStringList flatComponentNames() const {
        QStringList names;
        const FlatCircuit& fc = SimCircuit().Flat;
        for (size_t i = 1; i < fc.FlatComponents.size(); ++i) names << fc.FlatComponents[i].FlatName;
        return names;
    }
    // The flat nets in the kernel: name -> the flat names of the components on it.
    std::map<QString, QStringList> kernelFlatNets() {
        std::map<QString, QStringList> out;
        const int32_t keep = DB_CurHier();
        EXPECT_NE(DB_SetCurHier(kFlatCircuitId), 0);
        const int32_t map = DB_NetMap();
        int32_t pos = OM_GetFirst(map);
        while (const int32_t n = OM_SearchMask(map, pos, 0, 0)) {
            KNetRecord rec;
            N_ReadNet(n, rec);
            QStringList& pins = out[oxl::compat::fromAnsi(rec.name)];
            const int32_t nodes = N_NodeMap(n);
            int32_t np = OM_GetFirst(nodes);
            while (const int32_t node = OM_SearchMask(nodes, np, 0, 0)) {
                KNodeRecord nr;
                N_ReadNode(n, node, nr);
                pins << oxl::compat::fromAnsi(O_GetName(C_Component(nr.schComp))) + u'.' +
                            QString::number(nr.schEntry);
            }
            pins.sort();
        }
        DB_SetCurHier(keep);
        return out;
    }
    int32_t build() { return BuildFlatCircuitFor(window); }

    int32_t leaf = 0, sub = 0, ra = 0, x1 = 0, x2 = 0;
};

TEST_F(FlattenTest, TwoLevelDesignFlattensToFlatNamesOneGroundAndMergedPorts) {
    twoLevelDesign();
    ASSERT_EQ(build(), 0);
    EXPECT_EQ(DB_CurHier(), mainHier);
    const FlatCircuit& fc = SimCircuit().Flat;
    EXPECT_TRUE(fc.Valid);
    EXPECT_EQ(fc.FlatCircuitId, kFlatCircuitId);
    EXPECT_EQ(flatComponentNames(), QStringList({"V1", "R1", "R9", "X1:RA", "X1:RB", "X1:RC", "X1:Y1:RL",
                                                 "X2:RA", "X2:RB", "X2:RC", "X2:Y1:RL", "R2"}));
    // Instances: the top circuit, X1, X1:Y1, X2, X2:Y1.
    ASSERT_EQ(fc.HierInstances.size(), 6u);
    EXPECT_EQ(fc.HierInstances[1].Prefix, QString());
    EXPECT_EQ(fc.HierInstances[2].Prefix, QStringLiteral("X1:"));
    EXPECT_EQ(fc.HierInstances[3].Prefix, QStringLiteral("X1:Y1:"));
    EXPECT_EQ(fc.HierInstances[3].Hierarchy, leaf);

    const auto flatNets = kernelFlatNets();
    QStringList names;
    for (const auto& [name, pins] : flatNets) names << name;
    names.sort();
    EXPECT_EQ(names, QStringList({"IN", "MID", "OUT", "SPL0", "SPL01", "X1:N1", "X2:N1"}));
    EXPECT_EQ(flatNets.at("SPL0"),
              QStringList({"R2.2", "R9.2", "V1.2", "X1:RC.2", "X1:Y1:RL.2", "X2:RC.2", "X2:Y1:RL.2"}));
    EXPECT_EQ(flatNets.at("SPL01"), QStringList({"R1.2", "R9.1"}));
    EXPECT_EQ(flatNets.at("IN"), QStringList({"R1.1", "V1.1", "X1:RA.1"}));
    EXPECT_EQ(flatNets.at("MID"), QStringList({"X1:RB.2", "X1:RC.1", "X2:RA.1"}));
    EXPECT_EQ(flatNets.at("X1:N1"), QStringList({"X1:RA.2", "X1:RB.1", "X1:Y1:RL.1"}));

    // The ground comes first in the tables; no flat net X1:A exists.
    ASSERT_GT(fc.MergedNodes.size(), 1u);
    EXPECT_EQ(fc.MergedNodes[1].NetName, QStringLiteral("SPL0"));
    for (size_t i = 1; i < fc.MergedNodes.size(); ++i)
        EXPECT_NE(fc.MergedNodes[i].NetName, QStringLiteral("X1:A"));
    // The node of X1:RA on IN maps to SUB's net A, joined through the port at the top's IN.
    // (X2's node of A joined MID the same way.)
    const int32_t inTop = nets.at({mainHier, "IN"}), midTop = nets.at({mainHier, "MID"}),
                  aSub = nets.at({sub, "A"});
    std::set<int32_t> outerOfA;
    for (size_t i = 1; i < fc.FlatNetInfo.size(); ++i) {
        const auto& r = fc.FlatNetInfo[i];
        EXPECT_NE(r.flatNet, 0);
        if (r.hierarchy == sub && r.net == aSub) {
            EXPECT_EQ(r.outerHierarchy, mainHier);
            outerOfA.insert(r.outerNet);
        }
        if (r.hierarchy == mainHier) EXPECT_EQ(r.outerHierarchy, 0);
    }
    EXPECT_EQ(outerOfA, (std::set<int32_t>{inTop, midTop}));
    ASSERT_EQ(fc.FlatCompInfo.size(), fc.FlatComponents.size());
    for (size_t i = 1; i < fc.FlatCompInfo.size(); ++i) {
        EXPECT_EQ(fc.FlatCompInfo[i].flatComponent, fc.FlatComponents[i].FlatComp);
        EXPECT_NE(fc.FlatCompInfo[i].flatComponent, 0);
    }
}

TEST_F(FlattenTest, NamesLongerThanTheKernelKeepsStillFlatten) {
    newDesign();
    const std::string longName(40, 'L');
    circuit("INNERSUB");
    comp("R_INSIDE_WITH_A_LONG_NAME_TOO", -1, {{"A", "A"}, {"B", "SPL0"}});
    ports({"A"});
    circuit("MIDDLESUB");
    instance(longName + "2", "INNERSUB", {"M"});
    comp("RM", -1, {{"A", "M"}, {"B", "SPL0"}});
    ports({"M"});
    DB_SetCurHier(mainHier);
    comp("V1", -10, {{"P", "IN"}, {"N", "SPL0"}});
    instance(longName + "1", "MIDDLESUB", {"IN"});
    saveAndReopen();
    ASSERT_EQ(build(), 0);
    const QString deep =
        QString::fromStdString(longName + "1:" + longName + "2:R_INSIDE_WITH_A_LONG_NAME_TOO");
    EXPECT_GT(deep.size(), 63);
    EXPECT_TRUE(flatComponentNames().contains(deep));
    // Every flat node found its component by id.
    const auto flatNets = kernelFlatNets();
    EXPECT_EQ(flatNets.at("IN").size(), 3);
}

TEST_F(FlattenTest, TopCircuitIsTheOldestStackRecordEvenWithANameOverFifteenBytes) {
    newDesign();
    const int32_t sub = circuit("SUB");
    comp("RA", -1, {{"A", "A"}, {"B", "SPL0"}});
    ports({"A"});
    // Two circuits share the stack's 15-byte prefix "TOP_CIRCUIT_WIT"; the record's component decides.
    const int32_t decoy = circuit("TOP_CIRCUIT_WITH_NOTHING");
    comp("RD", -1, {{"A", "IN"}, {"B", "SPL0"}});
    const int32_t top = circuit("TOP_CIRCUIT_WITH_LONG_NAME");
    comp("V1", -10, {{"P", "IN"}, {"B", "SPL0"}});
    comp("V2", -10, {{"P", "IN"}, {"B", "SPL0"}});
    const int32_t x1 = instance("X1", "SUB", {"IN"});
    ASSERT_NE(decoy, top);
    // The user went down from the top circuit through X1 and the window shows SUB.
    SimModule& m = window.module();
    m.CurHierId = top;
    m.CurHierName = QStringLiteral("TOP_CIRCUIT_WITH_LONG_NAME");
    int32_t status = 1;
    oxl::shared::PushHierStack(m, status, x1);
    ASSERT_EQ(status, 0);
    m.CurHierId = sub;
    m.CurHierName = QStringLiteral("SUB");
    DB_SetCurHier(sub);
    EXPECT_EQ(TopCircuit(window), top);
    ASSERT_EQ(build(), 0);
    EXPECT_EQ(DB_CurHier(), sub);
    EXPECT_EQ(flatComponentNames(), QStringList({"V1", "V2", "X1:RA"}));
}

TEST_F(FlattenTest, RecursiveSubCircuitStopsWithTheUsersCircuitCurrentAndNoFlatCircuit) {
    twoLevelDesign();
    ASSERT_EQ(build(), 0);
    ASSERT_NE(OM_Object(DB_HierarchyMap(), kFlatCircuitId), 0);
    // LEAF now uses SUB, which uses LEAF.
    DB_SetCurHier(leaf);
    instance("Z1", "SUB", {"P", ""});
    DB_SetCurHier(mainHier);
    EXPECT_EQ(build(), 17392);
    EXPECT_EQ(DB_CurHier(), mainHier);
    EXPECT_EQ(OM_Object(DB_HierarchyMap(), kFlatCircuitId), 0);
    EXPECT_FALSE(SimCircuit().Flat.Valid);
    EXPECT_FALSE(window.module().FlatCircuitValid);
    EXPECT_TRUE(window.status.contains(QStringLiteral("Error in Circuit, Preprocess failed ...")));
    // The engine holds no flat tables: a preprocess is refused.
    oxl::mm::PreprocessResult r;
    std::string message;
    oxl::mm::MM_SetHierarchy(kFlatCircuitId, mainHier);
    EXPECT_EQ(oxl::mm::MM_Preprocess(r, message, 0), 0);
}

TEST_F(FlattenTest, BrokenPortsStopTheBuild) {
    struct Case {
        const char* what;
        std::string portText;  // the pin's linked text
        bool unwiredInner;     // the port's inner net has no pins
    };
    const Case cases[] = {{"port number 0", "0", false},
                          {"port number past the list", "3", false},
                          {"no number", "", false},
                          {"inner net without pins", "1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        newDesign();
        circuit("SUB");
        if (!c.unwiredInner)
            comp("RA", -1, {{"A", "A"}, {"B", "SPL0"}});
        else {
            net("A");
            comp("RA", -1, {{"A", "Q"}, {"B", "SPL0"}});
        }
        ports({"A"});
        DB_SetCurHier(mainHier);
        comp("V1", -10, {{"P", "IN"}, {"N", "SPL0"}});
        const int32_t x = instance("X1", "SUB", {"IN"});
        // Rewrite the port text of pin 1.
        const int32_t texts = C_CompTextArray(x);
        const int32_t item = IA_SearchMaskLink(texts, 1, 32, 1);
        ASSERT_NE(item, 0);
        OA_Delete(texts, item);
        if (!c.portText.empty()) {
            const int32_t t = I_MakeText(0, 0, 0, 100, 100, c.portText.c_str(), 32, 0, 0);
            I_ChangeItemLink(t, 1);
            OA_Add(texts, t);
        }
        EXPECT_EQ(build(), 17392);
        EXPECT_EQ(DB_CurHier(), mainHier);
        EXPECT_EQ(OM_Object(DB_HierarchyMap(), kFlatCircuitId), 0);
        DB_DiscardDataBase();
    }
}

TEST_F(FlattenTest, EmptySubCircuitLeavesNoInstanceRecordForTheNextComponent) {
    newDesign();
    circuit("EMPTY");
    circuit("SUB");
    instance("E1", "EMPTY", {});
    comp("RS", -1, {{"A", "A"}, {"B", "SPL0"}});
    ports({"A"});
    DB_SetCurHier(mainHier);
    comp("V1", -10, {{"P", "IN"}, {"N", "SPL0"}});
    instance("X1", "SUB", {"IN"});
    ASSERT_EQ(build(), 0);
    const FlatCircuit& fc = SimCircuit().Flat;
    EXPECT_TRUE(flatComponentNames().contains(QStringLiteral("X1:RS")));
    for (size_t i = 1; i < fc.HierInstances.size(); ++i)
        EXPECT_FALSE(fc.HierInstances[i].Prefix.contains(u"E1"));
    EXPECT_EQ(kernelFlatNets().at("IN"), QStringList({"V1.1", "X1:RS.1"}));
}

TEST_F(FlattenTest, WorkFilesReachTheirFlatObjects) {
    twoLevelDesign();
    ASSERT_EQ(build(), 0);
    // A component inside an instance; the top net IN, merged with SUB's A of X1.
    DB_SetCurHier(sub);
    work(OM_Object(DB_SchCompMap(), ra), "RA work");
    work(N_Net(nets.at({sub, "A"})), "inner A");
    DB_SetCurHier(mainHier);
    work(N_Net(nets.at({mainHier, "IN"})), "top IN");
    work(OM_Object(DB_HierarchyMap(), mainHier), "");
    {
        const int32_t h = OM_Object(DB_HierarchyMap(), mainHier);
        const int32_t f = FO_CreateFile(h, 0, "MIXSIM_HIERMAP");
        ASSERT_GT(f, 0);
        FO_Write(h, f, "MAP", 3);
    }
    const FlatCircuit& fc = SimCircuit().Flat;
    // A flat net with a stale file whose design nets have none loses it.
    DB_SetCurHier(kFlatCircuitId);
    const int32_t flatOut = OM_FindName(DB_NetMap(), "OUT");
    ASSERT_NE(flatOut, 0);
    work(N_Net(flatOut), "stale");
    DB_SetCurHier(mainHier);
    WriteSimWorkFiles(fc, mainHier);
    EXPECT_EQ(DB_CurHier(), mainHier);
    DB_SetCurHier(kFlatCircuitId);
    for (size_t i = 1; i < fc.FlatComponents.size(); ++i) {
        const FlatComponent& c = fc.FlatComponents[i];
        const std::string got = readWork(OM_Object(DB_SchCompMap(), c.FlatComp));
        if (c.FlatName.endsWith(QStringLiteral(":RA")))
            EXPECT_EQ(got, "RA work") << c.FlatName.toStdString();
        else
            EXPECT_EQ(got, "<none>") << c.FlatName.toStdString();
    }
    EXPECT_EQ(readWork(N_Net(OM_FindName(DB_NetMap(), "IN"))), "top IN");
    EXPECT_EQ(readWork(N_Net(flatOut)), "<none>");
    const int32_t flatObject = OM_Object(DB_HierarchyMap(), kFlatCircuitId);
    const int32_t map = O_GetFileMap(flatObject);
    ASSERT_GT(OM_FindName(map, "MIXSIM_HIERMAP"), 0);
    EXPECT_EQ(FO_GetLength(flatObject, OM_FindName(map, "MIXSIM_HIERMAP")), 3);
    // The temporary carrier is gone.
    EXPECT_LE(OM_FindName(DB_FileMap(), "MIXSIM_WORK"), 0);
    DB_SetCurHier(mainHier);
}

TEST_F(FlattenTest, FindFlatComponentGivesTheLastOfTwoAndKeepsTheCallersValueOtherwise) {
    twoLevelDesign();
    ASSERT_EQ(build(), 0);
    const FlatCircuit& fc = SimCircuit().Flat;
    int32_t lastRa = 0;
    DB_SetCurHier(kFlatCircuitId);
    const int32_t map = DB_SchCompMap();
    int32_t pos = OM_GetFirst(map);
    while (const int32_t c = OM_SearchMask(map, pos, 0, 0))
        if (QString::fromLatin1(O_GetName(C_Component(c))).endsWith(QStringLiteral(":RA"))) lastRa = c;
    int32_t first = -7, second = -8;
    FindFlatComponent(fc, ra, x1, first, second, sub, true);
    EXPECT_EQ(first, lastRa);
    EXPECT_EQ(second, -8);  // an instance has no flat counterpart
    // Component 0 never matches the walk's end.
    first = -7;
    FindFlatComponent(fc, 0, 0, first, second, sub, false);
    EXPECT_EQ(first, -7);
    DB_SetCurHier(mainHier);
}

}  // namespace
