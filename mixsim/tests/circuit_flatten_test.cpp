// The flat circuit on designs built with kernel calls, saved and reopened: flat names and tables, port and
// ground merges, the work files and the flat component lookup, and the failures that must leave no flat
// circuit behind.
#include <gtest/gtest.h>

#include <QSet>
#include <algorithm>
#include <cstdlib>
#include <set>

#include "mixsim/circuit/sim_hier.h"
#include "mixsim/circuit/sim_preprocess.h"
#include "mixsim/tests/circuit_fixture.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/engines/mixsim/oxlsim.h"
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
        if (r.hierarchy == mainHier) {
            EXPECT_EQ(r.outerHierarchy, 0);
        }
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

// Everything a build leaves: the lists handed to the engine and the flat circuit in the kernel (components,
// nets and nodes with their ids, in map order), one line per record.
QStringList flatDump(const FlatCircuit& fc) {
    QStringList out;
    for (size_t i = 1; i < fc.HierInstances.size(); ++i) {
        const HierInstance& h = fc.HierInstances[i];
        out << QStringLiteral("inst %1 %2 '%3'").arg(h.Level).arg(h.Hierarchy).arg(h.Prefix);
    }
    for (size_t i = 1; i < fc.FlatComponents.size(); ++i) {
        const FlatComponent& c = fc.FlatComponents[i];
        out << QStringLiteral("comp %1 %2 %3 %4 %5")
                   .arg(c.FlatComp)
                   .arg(c.Hierarchy)
                   .arg(c.Component)
                   .arg(c.Symbol)
                   .arg(c.FlatName);
    }
    const auto nodeLine = [](const char* what, const NetNode& n) {
        return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 -> %11")
            .arg(QLatin1String(what))
            .arg(n.FlatNet)
            .arg(n.Hierarchy)
            .arg(n.Net)
            .arg(n.Node)
            .arg(n.Pin)
            .arg(n.PortLink)
            .arg(n.OuterHierarchy)
            .arg(n.OuterNet)
            .arg(n.NetName, n.TargetName);
    };
    for (size_t i = 1; i < fc.NetNodes.size(); ++i) out << nodeLine("node", fc.NetNodes[i]);
    for (size_t i = 1; i < fc.MergedNodes.size(); ++i) out << nodeLine("merged", fc.MergedNodes[i]);
    for (size_t i = 1; i < fc.FlatNetInfo.size(); ++i) {
        const auto& r = fc.FlatNetInfo[i];
        out << QStringLiteral("netinfo %1 %2 %3 %4 %5")
                   .arg(r.flatNet)
                   .arg(r.hierarchy)
                   .arg(r.net)
                   .arg(r.outerHierarchy)
                   .arg(r.outerNet);
    }
    for (size_t i = 1; i < fc.FlatCompInfo.size(); ++i) {
        const auto& r = fc.FlatCompInfo[i];
        out << QStringLiteral("compinfo %1 %2 %3").arg(r.flatComponent).arg(r.hierarchy).arg(r.component);
    }
    const int32_t keep = DB_CurHier();
    if (DB_SetCurHier(fc.FlatCircuitId) == 0) return out << QStringLiteral("no flat circuit");
    const int32_t comps = DB_SchCompMap();
    int32_t pos = OM_GetFirst(comps);
    while (const int32_t c = OM_SearchMask(comps, pos, 0, 0)) {
        KComponentRecord r;
        C_ReadComponent(c, r);
        out << QStringLiteral("kcomp %1 '%2' %3 %4 %5 %6 %7 %8 %9")
                   .arg(c)
                   .arg(oxl::compat::fromAnsi(r.name))
                   .arg(r.status)
                   .arg(r.symbolId)
                   .arg(r.partId)
                   .arg(r.value)
                   .arg(r.pageId)
                   .arg(r.x)
                   .arg(r.y);
    }
    const int32_t netMap = DB_NetMap();
    pos = OM_GetFirst(netMap);
    while (const int32_t n = OM_SearchMask(netMap, pos, 0, 0)) {
        KNetRecord r;
        N_ReadNet(n, r);
        out << QStringLiteral("knet %1 '%2' %3 %4")
                   .arg(n)
                   .arg(oxl::compat::fromAnsi(r.name))
                   .arg(r.status)
                   .arg(r.nodeCount);
        const int32_t nodes = N_NodeMap(n);
        int32_t np = OM_GetFirst(nodes);
        while (const int32_t node = OM_SearchMask(nodes, np, 0, 0)) {
            KNodeRecord nr;
            N_ReadNode(n, node, nr);
            out << QStringLiteral("knode %1 %2 %3 %4 %5 %6")
                       .arg(node)
                       .arg(nr.status)
                       .arg(nr.schComp)
                       .arg(nr.schEntry)
                       .arg(nr.layComp)
                       .arg(nr.layEntry);
        }
    }
    DB_SetCurHier(keep);
    return out;
}

// The whole result of a build of the two-level design, record by record, as the flatten has always made it:
// a faster build must give the very same lists and the very same flat circuit.
TEST_F(FlattenTest, BuildGivesTheSameListsAndFlatCircuitRecordByRecord) {
    twoLevelDesign();
    ASSERT_EQ(build(), 0);
    const QStringList expected = {
        "inst 1 1 ''",
        "inst 2 3 'X1:'",
        "inst 3 2 'X1:Y1:'",
        "inst 2 3 'X2:'",
        "inst 3 2 'X2:Y1:'",
        "comp 1 1 1 3 V1",
        "comp 2 1 2 1 R1",
        "comp 3 1 3 1 R9",
        "comp 4 3 1 1 X1:RA",
        "comp 5 3 2 1 X1:RB",
        "comp 6 3 3 1 X1:RC",
        "comp 7 2 1 1 X1:Y1:RL",
        "comp 8 3 1 1 X2:RA",
        "comp 9 3 2 1 X2:RB",
        "comp 10 3 3 1 X2:RC",
        "comp 11 2 1 1 X2:Y1:RL",
        "comp 12 1 6 1 R2",
        "node 1 1 1 1 1 0 0 0 IN -> V1",
        "node 1 1 1 3 1 0 0 0 IN -> R1",
        "node 1 3 1 1 1 0 1 1 IN -> X1:RA",
        "node 1 1 2 2 2 1 0 0 SPL0 -> V1",
        "node 1 1 2 6 2 1 0 0 SPL0 -> R9",
        "node 1 1 2 12 2 1 0 0 SPL0 -> R2",
        "node 1 1 3 4 2 0 0 0 SPL01 -> R1",
        "node 1 1 3 5 1 0 0 0 SPL01 -> R9",
        "node 1 3 3 4 2 0 1 4 MID -> X1:RB",
        "node 1 3 3 5 1 0 1 4 MID -> X1:RC",
        "node 1 3 1 1 1 0 1 4 MID -> X2:RA",
        "node 1 3 3 4 2 0 1 5 OUT -> X2:RB",
        "node 1 3 3 5 1 0 1 5 OUT -> X2:RC",
        "node 1 1 5 11 1 0 0 0 OUT -> R2",
        "node 1 3 2 2 2 0 0 0 X1:N1 -> X1:RA",
        "node 1 3 2 3 1 0 0 0 X1:N1 -> X1:RB",
        "node 1 2 1 1 1 0 3 2 X1:N1 -> X1:Y1:RL",
        "node 1 3 4 6 2 4 0 0 X1:SPL0 -> X1:RC",
        "node 1 2 2 2 2 7 0 0 X1:Y1:SPL0 -> X1:Y1:RL",
        "node 1 3 2 2 2 0 0 0 X2:N1 -> X2:RA",
        "node 1 3 2 3 1 0 0 0 X2:N1 -> X2:RB",
        "node 1 2 1 1 1 0 3 2 X2:N1 -> X2:Y1:RL",
        "node 1 3 4 6 2 4 0 0 X2:SPL0 -> X2:RC",
        "node 1 2 2 2 2 7 0 0 X2:Y1:SPL0 -> X2:Y1:RL",
        "merged 1 1 2 2 2 1 0 0 SPL0 -> V1",
        "merged 1 1 2 6 2 1 0 0 SPL0 -> R9",
        "merged 1 1 2 12 2 1 0 0 SPL0 -> R2",
        "merged 1 3 4 6 2 4 0 0 SPL0 -> X1:RC",
        "merged 1 2 2 2 2 7 0 0 SPL0 -> X1:Y1:RL",
        "merged 1 3 4 6 2 4 0 0 SPL0 -> X2:RC",
        "merged 1 2 2 2 2 7 0 0 SPL0 -> X2:Y1:RL",
        "merged 2 1 1 1 1 0 0 0 IN -> V1",
        "merged 2 1 1 3 1 0 0 0 IN -> R1",
        "merged 2 3 1 1 1 0 1 1 IN -> X1:RA",
        "merged 3 1 3 4 2 0 0 0 SPL01 -> R1",
        "merged 3 1 3 5 1 0 0 0 SPL01 -> R9",
        "merged 4 3 3 4 2 0 1 4 MID -> X1:RB",
        "merged 4 3 3 5 1 0 1 4 MID -> X1:RC",
        "merged 4 3 1 1 1 0 1 4 MID -> X2:RA",
        "merged 5 3 3 4 2 0 1 5 OUT -> X2:RB",
        "merged 5 3 3 5 1 0 1 5 OUT -> X2:RC",
        "merged 5 1 5 11 1 0 0 0 OUT -> R2",
        "merged 6 3 2 2 2 0 0 0 X1:N1 -> X1:RA",
        "merged 6 3 2 3 1 0 0 0 X1:N1 -> X1:RB",
        "merged 6 2 1 1 1 0 3 2 X1:N1 -> X1:Y1:RL",
        "merged 7 3 2 2 2 0 0 0 X2:N1 -> X2:RA",
        "merged 7 3 2 3 1 0 0 0 X2:N1 -> X2:RB",
        "merged 7 2 1 1 1 0 3 2 X2:N1 -> X2:Y1:RL",
        "netinfo 1 1 2 0 0",
        "netinfo 1 1 2 0 0",
        "netinfo 1 1 2 0 0",
        "netinfo 1 3 4 0 0",
        "netinfo 1 2 2 0 0",
        "netinfo 1 3 4 0 0",
        "netinfo 1 2 2 0 0",
        "netinfo 2 1 1 0 0",
        "netinfo 2 1 1 0 0",
        "netinfo 2 3 1 1 1",
        "netinfo 3 1 3 0 0",
        "netinfo 3 1 3 0 0",
        "netinfo 4 3 3 1 4",
        "netinfo 4 3 3 1 4",
        "netinfo 4 3 1 1 4",
        "netinfo 5 3 3 1 5",
        "netinfo 5 3 3 1 5",
        "netinfo 5 1 5 0 0",
        "netinfo 6 3 2 0 0",
        "netinfo 6 3 2 0 0",
        "netinfo 6 2 1 3 2",
        "netinfo 7 3 2 0 0",
        "netinfo 7 3 2 0 0",
        "netinfo 7 2 1 3 2",
        "compinfo 1 1 1",
        "compinfo 2 1 2",
        "compinfo 3 1 3",
        "compinfo 4 3 1",
        "compinfo 5 3 2",
        "compinfo 6 3 3",
        "compinfo 7 2 1",
        "compinfo 8 3 1",
        "compinfo 9 3 2",
        "compinfo 10 3 3",
        "compinfo 11 2 1",
        "compinfo 12 1 6",
        "kcomp 1 'V1' 1 3 0 -1 1 0 0",
        "kcomp 2 'R1' 1 1 0 -1 1 0 0",
        "kcomp 3 'R9' 1 1 0 -1 1 0 0",
        "kcomp 4 'X1:RA' 1 1 0 -1 1 0 0",
        "kcomp 5 'X1:RB' 1 1 0 -1 1 0 0",
        "kcomp 6 'X1:RC' 1 1 0 -1 1 0 0",
        "kcomp 7 'X1:Y1:RL' 1 1 0 -1 1 0 0",
        "kcomp 8 'X2:RA' 1 1 0 -1 1 0 0",
        "kcomp 9 'X2:RB' 1 1 0 -1 1 0 0",
        "kcomp 10 'X2:RC' 1 1 0 -1 1 0 0",
        "kcomp 11 'X2:Y1:RL' 1 1 0 -1 1 0 0",
        "kcomp 12 'R2' 1 1 0 -1 1 0 0",
        "knet 1 'SPL0' 1 7",
        "knode 1 0 1 2 0 0",
        "knode 2 0 3 2 0 0",
        "knode 3 0 12 2 0 0",
        "knode 4 0 6 2 0 0",
        "knode 5 0 7 2 0 0",
        "knode 6 0 10 2 0 0",
        "knode 7 0 11 2 0 0",
        "knet 2 'IN' 1 3",
        "knode 8 0 1 1 0 0",
        "knode 9 0 2 1 0 0",
        "knode 10 0 4 1 0 0",
        "knet 3 'SPL01' 1 2",
        "knode 11 0 2 2 0 0",
        "knode 12 0 3 1 0 0",
        "knet 4 'MID' 1 3",
        "knode 13 0 5 2 0 0",
        "knode 14 0 6 1 0 0",
        "knode 15 0 8 1 0 0",
        "knet 5 'OUT' 1 3",
        "knode 16 0 9 2 0 0",
        "knode 17 0 10 1 0 0",
        "knode 18 0 12 1 0 0",
        "knet 6 'X1:N1' 1 3",
        "knode 19 0 4 2 0 0",
        "knode 20 0 5 1 0 0",
        "knode 21 0 7 1 0 0",
        "knet 7 'X2:N1' 1 3",
        "knode 22 0 8 2 0 0",
        "knode 23 0 9 1 0 0",
        "knode 24 0 11 1 0 0",
    };
    const QStringList got = flatDump(SimCircuit().Flat);
    EXPECT_EQ(got.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    // A second build over the first gives the same again.
    ASSERT_EQ(build(), 0);
    EXPECT_EQ(flatDump(SimCircuit().Flat).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

// The steps called one by one give what the build gives; names holding ":" that equal flat names of an
// instance ("X1:N1" on the top circuit is the same flat net as N1 inside X1) join as their texts say.
TEST_F(FlattenTest, StepsOneByOneGiveWhatTheBuildGives) {
    for (const bool colonNames : {false, true}) {
        SCOPED_TRACE(colonNames ? "names with ':'" : "plain names");
        twoLevelDesign();
        if (colonNames) {
            DB_SetCurHier(mainHier);
            comp("X1:RZ", -1, {{"A", "X1:N1"}, {"B", "X2:SPL0"}});
        }
        ASSERT_EQ(build(), 0);
        const QStringList built = flatDump(SimCircuit().Flat);
        if (colonNames) {
            const auto flatNets = kernelFlatNets();
            EXPECT_EQ(flatNets.count("X1:N1"), 1u);
            EXPECT_TRUE(flatNets.at("X1:N1").contains(QStringLiteral("X1:RZ.1")));
        }
        FlatCircuit fc;
        int32_t status = 1;
        CollectFlatComponents(status, mainHier, fc.HierInstances, fc.FlatComponents);
        ASSERT_EQ(status, 0);
        CollectNetNodes(status, mainHier, fc.HierInstances, fc.NetNodes);
        ASSERT_EQ(status, 0);
        MergePortNets(status, fc.NetNodes, fc.MergedNodes);
        ASSERT_EQ(status, 0);
        MergeGroundNets(status, QStringLiteral("SPL0"), fc.NetNodes, fc.MergedNodes);
        ASSERT_EQ(status, 0);
        CreateFlatHierarchy(status, fc.FlatCircuitId, fc.FlatCircuitName);
        ASSERT_EQ(status, 0);
        CreateFlatComponents(status, fc.FlatCircuitId, fc.FlatComponents);
        ASSERT_EQ(status, 0);
        CreateFlatNets(status, fc.FlatCircuitId, fc.FlatComponents, fc.MergedNodes);
        ASSERT_EQ(status, 0);
        FillFlatInfo(fc);
        EXPECT_EQ(flatDump(fc).join(u'\n').toStdString(), built.join(u'\n').toStdString());
        DB_SetCurHier(mainHier);
        SimCircuit() = CircuitState{};
        DB_DiscardDataBase();
    }
}

// The steps called one by one on `top`, as the flat dump of what they leave.
std::string stepByStepDump(int32_t top, const QString& ground) {
    FlatCircuit fc;
    int32_t status = 1;
    CollectFlatComponents(status, top, fc.HierInstances, fc.FlatComponents);
    if (status == 0) CollectNetNodes(status, top, fc.HierInstances, fc.NetNodes);
    if (status == 0) MergePortNets(status, fc.NetNodes, fc.MergedNodes);
    if (status == 0) MergeGroundNets(status, ground, fc.NetNodes, fc.MergedNodes);
    if (status == 0) CreateFlatHierarchy(status, fc.FlatCircuitId, fc.FlatCircuitName);
    if (status == 0) CreateFlatComponents(status, fc.FlatCircuitId, fc.FlatComponents);
    if (status == 0) CreateFlatNets(status, fc.FlatCircuitId, fc.FlatComponents, fc.MergedNodes);
    if (status != 0) return "step failed";
    FillFlatInfo(fc);
    DB_SetCurHier(top);
    return flatDump(fc).join(u'\n').toStdString();
}

// A rebuild starts from what the previous build of the same circuit object made (its texts and lists): after
// the design or the ground name changed it must give exactly what a build from nothing and the steps one by
// one give (a port inside a port net needs a second merge pass; names with ":" join by their texts).
TEST_F(FlattenTest, RebuildAfterAChangeGivesWhatAFreshBuildGives) {
    twoLevelDesign();
    FlatCircuit reused;
    const auto check = [&](const char* ground, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_EQ(BuildFlatCircuit(reused, mainHier, mainHier, QString::fromLatin1(ground)), 0);
        const std::string got = flatDump(reused).join(u'\n').toStdString();
        EXPECT_EQ(DB_CurHier(), mainHier);
        FlatCircuit fresh;
        ASSERT_EQ(BuildFlatCircuit(fresh, mainHier, mainHier, QString::fromLatin1(ground)), 0);
        EXPECT_EQ(got, flatDump(fresh).join(u'\n').toStdString());
        EXPECT_EQ(got, stepByStepDump(mainHier, QString::fromLatin1(ground)));
    };
    check("SPL0", "first build");
    check("SPL0", "the same again");
    DB_SetCurHier(sub);
    comp("RD", -1, {{"A", "N1"}, {"B", "N7"}});
    check("SPL0", "a component and a net more in the shared sub-circuit");
    DB_SetCurHier(sub);
    instance("Y2", "LEAF", {"A"});
    check("SPL0", "an instance on a port net");
    // Its pin reaches the top net through both ports.
    EXPECT_TRUE(std::any_of(reused.MergedNodes.begin(), reused.MergedNodes.end(), [](const NetNode& n) {
        return n.NetName == QStringLiteral("IN") && n.TargetName == QStringLiteral("X1:Y2:RL");
    }));
    // A build that fails (a port number past the list) and the same design again: the lists and the
    // engine's tables come back whole.
    const auto portText = [&](const char* text) {
        DB_SetCurHier(mainHier);
        const int32_t texts = C_CompTextArray(x1);
        const int32_t item = IA_SearchMaskLink(texts, 1, 32, 1);
        ASSERT_NE(item, 0);
        ASSERT_NE(OA_Delete(texts, item), 0);
        const int32_t t = I_MakeText(0, 0, 0, 100, 100, text, 32, 0, 0);
        I_ChangeItemLink(t, 1);
        OA_Add(texts, t);
    };
    portText("3");
    EXPECT_EQ(BuildFlatCircuit(reused, mainHier, mainHier, QStringLiteral("SPL0")), 1);
    EXPECT_EQ(reused.FlatNetInfo.size(), 1u);
    portText("1");
    check("SPL0", "after a failed build");
    DB_SetCurHier(sub);
    ASSERT_NE(O_Rename(OM_Object(DB_SchCompMap(), ra), "RA2"), 0);
    ASSERT_NE(O_Rename(N_Net(nets.at({sub, "N1"})), "N1B"), 0);
    check("SPL0", "a component and a net renamed");
    check("N1B", "another ground name");
    check("", "no ground");
    // A component whose id lies far beyond the others' in the shared sub-circuit: the build then finds that
    // circuit's components by id through a map, the steps one by one as always.
    DB_SetCurHier(sub);
    const int32_t far = C_CreateComponent(500000, "RF", 1, 0, symbols.at("S_-1_A_B"), 1, 0, 0, 0);
    ASSERT_EQ(far, 500000);
    ASSERT_NE(N_CreateNode(nets.at({sub, "N1"}), 0, far, 1, 0, 0), 0);
    ASSERT_NE(N_CreateNode(net("B"), 0, far, 2, 0, 0), 0);
    check("SPL0", "a component with an id far beyond the others");
    EXPECT_TRUE(std::any_of(reused.MergedNodes.begin(), reused.MergedNodes.end(), [](const NetNode& n) {
        return n.NetName == QStringLiteral("MID") && n.TargetName == QStringLiteral("X1:RF") && n.Pin == 2;
    }));
    DB_SetCurHier(mainHier);
    comp("X1:RZ", -1, {{"A", "X1:N1B"}, {"B", "X2:SPL0"}});
    check("SPL0", "names with ':'");
    check("", "names with ':', no ground");
    check("SPL0", "names with ':' again");
}

}  // namespace

namespace {

// The value the engine records for a test point on `net` of `shown` after a bias point; the number before
// the unit.
double biasAt(int32_t shown, int32_t net) {
    oxl::mm::MM_SetHierarchy(shown, shown);
    oxl::mm::ProbeRecord tp;
    tp.kind = 0x4080;
    tp.net = net;
    EXPECT_EQ(oxl::mm::MM_AddTp(tp), 1);
    EXPECT_EQ(oxl::mm::MM_BPSimulation(), 1);
    const auto text = oxl::mm::MM_SaveTp(tp);
    oxl::mm::MM_DeleteAllTp();
    EXPECT_TRUE(text.has_value());
    return text ? std::atof(text->c_str()) : -1000;
}

}  // namespace

// A test point finds its flat net whatever shape the rows of that net take: rows of its own, rows that name
// it as the outer net of a port, rows one level further down that name the net in between, and the ground.
// Each net carries a voltage of its own, so a wrong flat net (or none: the ground) shows.
TEST_F(FlattenTest, TestPointsReadTheirNetsThroughEveryShapeOfFlatRow) {
    newDesign();
    // LEAF: 10 V over 1k and 3k, the tap P (7.5 V) its port. SOURCE: 4 V at its port K over 1k.
    const int32_t leafC = circuit("LEAF");
    work(OM_Object(DB_SchCompMap(), comp("VL", -10, {{"P", "M"}, {"N", "SPL0"}})),
         "OXMMW 1\nFUNC=-10\nP.VDC=10\n");
    comp("RA", -1, {{"A", "M"}, {"B", "P"}});
    work(OM_Object(DB_SchCompMap(), comp("RB", -1, {{"A", "P"}, {"B", "SPL0"}})),
         "OXMMW 1\nFUNC=-1\nP.R=3k\n");
    ports({"P"});
    circuit("SOURCE");
    work(OM_Object(DB_SchCompMap(), comp("VK", -10, {{"P", "K"}, {"N", "SPL0"}})),
         "OXMMW 1\nFUNC=-10\nP.VDC=4\n");
    comp("RK", -1, {{"A", "K"}, {"B", "SPL0"}});
    ports({"K"});
    // MIDDLE: nothing but LEAF on its port Q.
    const int32_t middle = circuit("MIDDLE");
    instance("Y1", "LEAF", {"Q"});
    ports({"Q"});
    // The top: 2 V on U over R9 (rows of its own), SOURCE on W (its only pins one port down), MIDDLE on T
    // (its only pins two ports down).
    DB_SetCurHier(mainHier);
    work(OM_Object(DB_SchCompMap(), comp("V9", -10, {{"P", "U"}, {"N", "SPL0"}})),
         "OXMMW 1\nFUNC=-10\nP.VDC=2\n");
    comp("R9", -1, {{"A", "U"}, {"B", "SPL0"}});
    instance("X2", "SOURCE", {"W"});
    instance("X1", "MIDDLE", {"T"});
    saveAndReopen();
    ASSERT_TRUE(RunCircuitPreprocess(window)) << SimCircuit().PreprocessMessage;

    // The shapes as the build gives them: T has no row naming it, W only rows naming it as outer net.
    const int32_t t = nets.at({mainHier, "T"}), w = nets.at({mainHier, "W"}), q = nets.at({middle, "Q"});
    bool tNamed = false, wOwn = false, wOuter = false, qOuter = false;
    for (const auto& r : SimCircuit().Flat.FlatNetInfo) {
        tNamed |=
            (r.hierarchy == mainHier && r.net == t) || (r.outerHierarchy == mainHier && r.outerNet == t);
        wOwn |= r.hierarchy == mainHier && r.net == w;
        wOuter |= r.outerHierarchy == mainHier && r.outerNet == w;
        qOuter |= r.hierarchy == leafC && r.outerHierarchy == middle && r.outerNet == q;
    }
    ASSERT_FALSE(tNamed);
    ASSERT_FALSE(wOwn);
    ASSERT_TRUE(wOuter);
    ASSERT_TRUE(qOuter);

    struct Case {
        const char* shape;
        int32_t shown, net;
        double volts;
    };
    const Case cases[] = {
        {"own rows", mainHier, nets.at({mainHier, "U"}), 2.0},
        {"outer net of a port", mainHier, w, 4.0},
        {"outer net two levels up", mainHier, t, 7.5},
        {"outer net seen from the circuit in between", middle, q, 7.5},
        {"own rows inside a sub-circuit", leafC, nets.at({leafC, "M"}), 10.0},
        {"ground", mainHier, nets.at({mainHier, "SPL0"}), 0.0},
        {"ground inside a sub-circuit", leafC, nets.at({leafC, "SPL0"}), 0.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(biasAt(c.shown, c.net), c.volts, 1e-3) << c.shape;
    oxl::mm::MM_SetHierarchy(mainHier, mainHier);
}
