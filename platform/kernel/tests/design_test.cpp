// A complete small design through the create and read calls, with exact ids, and through the project file.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "oxlkrn/component_reads.h"
#include "platform/kernel/tests/kernel_fixture.h"

namespace {

using Ids = std::vector<int32_t>;

constexpr int32_t kMil = 2540;  // design units per mil

int32_t addText(int32_t array, int32_t x, int32_t y, const char* text, int32_t attribute, int32_t link = 0) {
    const int32_t item = I_MakeText(x, y, 0, 10, 10, text, attribute, 33, 1);
    I_ChangeItemLink(item, link);
    return OA_Add(array, item);
}

class DesignTest : public KernelTest {
protected:
    // Circuit 1 "MAINHIER" holds the top page with a hierarchy component, circuit 2 "SUB" the gate-level
    // design.
    void buildDesign() {
        // Project library: a schematic symbol with two pins, a hierarchy symbol, a package with padstacks.
        ASSERT_EQ(S_CreateSymbol(10, "NAND"), 10);
        O_Mask(S_Symbol(10), 1, -1);
        ASSERT_EQ(S_InsertEntry(10, 1, -100 * kMil, 0), 1);
        ASSERT_EQ(S_InsertEntry(10, 2, 100 * kMil, 0), 2);
        S_ChangeEntryAttrib(10, 1, "A", 1);
        S_ChangeEntryAttrib(10, 2, "Y", 2);
        S_ChangeEntryPA(10, 1, 0, 20 * kMil, 0);
        S_ChangeEntrySimName(10, 2, "OUT");
        S_ChangeSimCode(10, -3);
        KItemRecord line;
        line.kind = 1, line.x = -100 * kMil, line.y = -50 * kMil, line.k1 = 200 * kMil, line.k2 = 100 * kMil;
        line.attribute = 1;
        ASSERT_EQ(OA_Add(S_SymbolItemArray(10), I_MakeItem(line)), 1);
        ASSERT_EQ(addText(S_SymbolItemArray(10), 0, 0, "U?", 130), 2);

        ASSERT_EQ(S_CreateSymbol(11, "SUB"), 11);  // hierarchy symbol of circuit 2
        O_Mask(S_Symbol(11), 1, -1);
        S_InsertEntry(11, 1, 0, 0);
        ASSERT_EQ(FO_CreateFile(S_Symbol(11), 0, "!SSDSC"), 1);

        ASSERT_EQ(S_CreateSymbol(20, "DIP2"), 20);
        O_Mask(S_Symbol(20), 2, -1);
        ASSERT_EQ(S_InsertEntry(20, 1, 0, 0), 1);
        ASSERT_EQ(S_InsertEntry(20, 2, 300 * kMil, 0), 2);
        S_ChangePadRotation(20, 2, 90000);
        const int32_t pad = S_MakePadStack();
        S_ChangePadStackHole(pad, 30 * kMil, 0);
        KItemRecord circle;
        circle.kind = 4, circle.k1 = 30 * kMil, circle.style1 = 1;
        OA_Add(S_PadStackItemArray(pad), I_MakeItem(circle));
        ASSERT_EQ(OM_Add(S_SymbolPadStackMap(20), pad, 1), 1);
        S_ChangePadPadStack(20, 1, 1);
        S_ChangePadPadStack(20, 2, 1);
        const int32_t via = S_MakePadStack();
        S_ChangePadStackHole(via, 12 * kMil, 1);
        ASSERT_EQ(OM_Add(DB_PadStackMap(), via, 0), 1);

        // A part with two gates and a supply pin.
        ASSERT_EQ(D_CreateDevice(5, "7400", "U", "DIP2 \x80logic"), 5);
        ASSERT_EQ(D_AddPin(D_SupplyPinArray(5), 14, "VCC"), 1);
        ASSERT_EQ(D_AddGroup(5, "A", "NAND"), 1);
        ASSERT_EQ(D_AddGroup(5, "B", "NAND"), 2);
        D_AddPin(D_GroupPinArray(5, 1), 1, "A");
        D_AddPin(D_GroupPinArray(5, 1), 2, "Y");
        D_AddPin(D_GroupPinArray(5, 2), 3, "A");
        ASSERT_EQ(FO_CreateFile(D_Device(5), 0, "$PART_THERMO"), 1);
        FO_Write(D_Device(5), 1, "\x03\x00\x00\x00", 4);

        // Circuit 1: the hierarchy component.
        ASSERT_EQ(C_CreateComponent(1, "X1", 1, 0, 11, 1, 0, 0, 0), 1);

        // Circuit 2, page 1: two gates, a net with two nodes, a GND net, a bus.
        ASSERT_EQ(DB_CreateHierarchy(2, "SUB"), 2);
        ASSERT_EQ(DB_SetCurHier(2), 2);
        ASSERT_EQ(DB_CreatePage(1, "P1"), 1);
        ASSERT_EQ(DB_SetCurPage(1), 1);
        O_Mask(OM_Object(DB_HierarchyMap(), 2), 2, 2);
        ASSERT_EQ(C_CreateComponent(3, "U1A", 1, 5, 10, 1, 1000 * kMil, 1000 * kMil, 0), 3);
        ASSERT_EQ(C_CreateComponent(4, "U1B", 1 | 2, 5, 10, 1, 2000 * kMil, 1000 * kMil, 90000), 4);
        ASSERT_EQ(addText(C_CompTextArray(3), -50 * kMil, 60 * kMil, "U1A", 130), 1);
        ASSERT_EQ(addText(C_CompTextArray(3), 0, -60 * kMil, "IN", 144, 1), 2);
        ASSERT_EQ(FO_CreateFile(C_Component(3), 0, "!SEX"), 1);

        ASSERT_EQ(N_CreateNet(7, 5, "DATA"), 7);
        ASSERT_EQ(N_CreateNode(7, 0, 3, 2, 1, 2), 1);
        ASSERT_EQ(N_CreateNode(7, 0, 4, 1, 1, 1), 2);
        ASSERT_EQ(N_CreateNet(8, 7, "GND"), 8);
        ASSERT_EQ(N_CreateNode(8, 9, 3, 1, 0, 0), 9);
        ASSERT_EQ(N_CreateNet(9, 13, "D0"), 9);
        ASSERT_EQ(N_CreateBus(2, 1, "D[0..7]"), 2);
        ASSERT_EQ(N_SetBusMember(2, 9, 3), 3);
        ASSERT_EQ(N_SetBusMember(2, 8, -1), 4);

        // A wire from U1A.Y to a corner junction and on to U1B.A, with a net label; a page outline.
        ASSERT_EQ(J_CreateJunction(0, 3, 1500 * kMil, 1000 * kMil), 1);
        ASSERT_EQ(J_CreateJunction(6, 11, 1500 * kMil, 1200 * kMil), 6);
        ASSERT_EQ(B_CreateBranch(0, 1, 7), 1);
        ASSERT_EQ(B_InsertRecord(1, -1, 3, 1), 1);
        ASSERT_EQ(B_InsertRecord(1, -1, 5, 1), 2);
        ASSERT_EQ(B_InsertRecord(1, -1, 3 | 128, 2), 3);
        ASSERT_EQ(addText(B_BranchTextArray(1), 1500 * kMil, 1010 * kMil, "DATA", 136), 1);
        ASSERT_EQ(B_CreateBranch(3, 3, 2), 3);  // bus branch
        B_InsertRecord(3, -1, 5, 6);
        ASSERT_EQ(B_CreateBranch(-101, 4, 0), -101);
        B_InsertRecord(-101, -1, 5, 6);

        // The board: component, outline, a trace with a bend point and a via, a board text.
        ASSERT_EQ(L_CreateComponent(1, "U1", 1, 5, 20, 1, 5000 * kMil, 5000 * kMil, 0), 1);
        ASSERT_EQ(L_AddSchCompId(1, 3), 1);
        ASSERT_EQ(L_AddSchCompId(1, 4), 2);
        C_ChangeCompPackInfo(3, 1, 1);
        C_ChangeCompPackInfo(4, 1, 2);
        ASSERT_EQ(addText(L_CompTextArray(1), 0, 100 * kMil, "U1", 2), 1);
        ASSERT_EQ(FO_CreateFile(L_Component(1), 0, "$PART_THERMO_LC"), 1);
        ASSERT_EQ(T_CreateBendPoint(0, 0, 5100 * kMil, 5100 * kMil), 1);
        ASSERT_EQ(V_CreateVia(4, 2, 5200 * kMil, 5100 * kMil, 1, 7), 4);
        ASSERT_EQ(T_CreateTrace(-1, 2, 0), -1);
        ASSERT_EQ(T_CreateTrace(0, 1, 7), 1);
        ASSERT_EQ(T_InsertRecord(1, -1, 3, 2, 0, 10 * kMil), 1);  // node 2: U1 pad 1
        ASSERT_EQ(T_InsertRecord(1, -1, 5, 1, 0, 10 * kMil), 2);
        ASSERT_EQ(T_InsertRecord(1, -1, 9, 4, 1, 12 * kMil), 3);
        ASSERT_EQ(T_ChangeRecordGap(1, 3, 8 * kMil), 1);
        ASSERT_EQ(T_InsertArcRecord(1, -1, 32, 100, 200, 300), 4);
        ASSERT_EQ(T_InsertRecord(1, -1, 16 | 4, 1, 0, 0), 0);  // arcs have their own call
        KItemRecord label;
        label.attribute = 1 | 65536, label.x = 10, label.y = 20, label.k1 = 5, label.k2 = 5, label.style2 = 0;
        ASSERT_EQ(OA_Add(DB_LayoutTextArray(), I_MakeTTFText(label, "Board", "Arial")), 1);
    }

    void checkDesign() {
        KSymbolRecord s;
        ASSERT_EQ(S_ReadSymbol(10, s), 1);
        EXPECT_EQ(s.status, 1);
        EXPECT_EQ(s.entryCount, 2);
        EXPECT_STREQ(s.name, "NAND");
        EXPECT_EQ(s.simCode, -3);
        KEntryRecord e;
        ASSERT_EQ(S_ReadEntry(10, 1, e), 1);
        EXPECT_EQ(e.kind, 1);
        EXPECT_EQ(e.x, -100 * kMil);
        EXPECT_STREQ(e.attrText, "A");
        EXPECT_EQ(e.attrValue, 1);
        EXPECT_EQ(e.attrY, 20 * kMil);
        ASSERT_EQ(S_ReadEntry(10, 2, e), 1);
        EXPECT_STREQ(e.simName, "OUT");
        EXPECT_EQ(S_ReadEntry(10, 3, e), 0);
        EXPECT_EQ(OA_GetCount(S_SymbolItemArray(10)), 2);
        EXPECT_EQ(OM_FindNameMask(DB_SymbMap(), "DIP2", 2, 2), 20);
        EXPECT_EQ(OM_FindNameMask(DB_SymbMap(), "DIP2", 1, 3), 0);
        EXPECT_EQ(OM_FindName(O_GetFileMap(S_Symbol(11)), "!SSDSC"), 1);
        ASSERT_EQ(S_ReadEntry(20, 2, e), 1);
        EXPECT_EQ(e.kind, 2);
        EXPECT_EQ(e.rotation, 90000);
        EXPECT_EQ(e.padStack, 1);
        KPadStackRecord ps;
        ASSERT_EQ(S_ReadPadStack(OM_Object(S_SymbolPadStackMap(20), 1), ps), 1);
        EXPECT_EQ(ps.hole1, 30 * kMil);
        EXPECT_EQ(OA_GetCount(S_PadStackItemArray(OM_Object(S_SymbolPadStackMap(20), 1))), 1);
        ASSERT_EQ(S_ReadPadStack(OM_Object(DB_PadStackMap(), 1), ps), 1);
        EXPECT_EQ(ps.hole2, 1);

        KDeviceRecord d;
        ASSERT_EQ(D_ReadDevice(5, d), 1);
        EXPECT_STREQ(d.name, "7400");
        EXPECT_STREQ(d.secondName, "U");
        EXPECT_STREQ(d.thirdText, "DIP2 \x80logic");
        EXPECT_EQ(d.supplyPinCount, 1);
        EXPECT_EQ(d.groupCount, 2);
        KGroupRecord g;
        ASSERT_EQ(D_ReadGroup(5, 1, g), 1);
        EXPECT_STREQ(g.name1, "A");
        EXPECT_STREQ(g.name2, "NAND");
        EXPECT_EQ(g.pinCount, 2);
        EXPECT_STREQ(O_GetName(OA_Object(D_GroupArray(5), 2)), "B");
        EXPECT_EQ(D_SearchPinNo(D_GroupPinArray(5, 1), 2), 2);
        EXPECT_EQ(D_SearchPinNo(D_GroupPinArray(5, 2), 2), 0);
        KPinRecord pin;
        ASSERT_EQ(D_ReadPin(D_SupplyPinArray(5), 1, pin), 1);
        EXPECT_EQ(pin.number, 14);
        EXPECT_STREQ(pin.name, "VCC");
        EXPECT_EQ(FO_GetLength(D_Device(5), 1), 4);

        ASSERT_EQ(DB_SetCurHier(1), 1);
        KComponentRecord c;
        ASSERT_EQ(C_ReadComponent(1, c), 1);
        EXPECT_EQ(c.symbolId, 11);

        ASSERT_EQ(DB_SetCurHier(2), 2);
        EXPECT_EQ(DB_CurPage(), 1);
        ASSERT_EQ(C_ReadComponent(4, c), 1);
        EXPECT_STREQ(c.name, "U1B");
        EXPECT_EQ(c.status, 3);
        EXPECT_EQ(c.angle, 90000);
        EXPECT_EQ(c.partId, 5);
        EXPECT_EQ(c.layoutCompId, 1);
        EXPECT_EQ(c.gate, 2);
        EXPECT_EQ(c.pageId, 1);
        EXPECT_EQ(c.value, 1);
        KItemRecord item;
        ASSERT_EQ(I_ReadItem(C_CompText(3, 2), item), 6);
        EXPECT_STREQ(item.text, "IN");
        EXPECT_EQ(item.attribute, 144);
        EXPECT_EQ(item.link, 1);
        EXPECT_EQ(OA_SearchMask(C_CompTextArray(3), 1, 16), 2);
        EXPECT_EQ(OM_FindName(O_GetFileMap(C_Component(3)), "!SEX"), 1);

        KNetRecord n;
        ASSERT_EQ(N_ReadNet(7, n), 1);
        EXPECT_STREQ(n.name, "DATA");
        EXPECT_EQ(n.nodeCount, 2);
        ASSERT_EQ(N_ReadNet(9, n), 1);
        EXPECT_EQ(n.status & 8, 8);  // bus member
        KNodeRecord node;
        ASSERT_EQ(N_ReadNode(7, 2, node), 1);
        EXPECT_EQ(node.schComp, 4);
        EXPECT_EQ(node.schEntry, 1);
        // U1B at (2000, 1000) mil, turned 90 degrees and mirrored: entry (-100, 0) -> (0, -100) -> (0, -100).
        EXPECT_EQ(node.x, 2000 * kMil);
        EXPECT_EQ(node.y, 900 * kMil);
        int32_t net = -5;
        EXPECT_EQ(N_FindCompEntry(3, 1, net), 9);
        EXPECT_EQ(net, 8);
        KBusRecord b;
        ASSERT_EQ(N_ReadBus(2, b), 1);
        EXPECT_EQ(b.slotCount, 5);
        EXPECT_EQ(N_ReadBusMember(2, 3), 9);
        EXPECT_EQ(N_ReadBusMember(2, 4), 8);
        EXPECT_EQ(N_ReadBusMember(2, 0), 0);
        int32_t slot = 0;
        EXPECT_EQ(N_FindBusMember(9, slot), 2);
        EXPECT_EQ(slot, 3);

        KBranchRecord br;
        ASSERT_EQ(B_ReadBranch(1, br), 1);
        EXPECT_EQ(br.netOrBus, 7);
        EXPECT_EQ(br.recordCount, 3);
        KBranchPointRecord bp;
        ASSERT_EQ(B_ReadRecord(1, 1, bp), 1);
        EXPECT_EQ(bp.kind, 3);
        EXPECT_EQ(bp.x, 1100 * kMil);  // U1A.Y
        EXPECT_EQ(bp.y, 1000 * kMil);
        ASSERT_EQ(B_ReadRecord(1, 2, bp), 1);
        EXPECT_EQ(bp.x, 1500 * kMil);
        ASSERT_EQ(B_ReadRecord(1, 3, bp), 1);
        EXPECT_EQ(bp.kind, 3 | 128);
        EXPECT_EQ(bp.ref, 2);
        EXPECT_EQ(OA_GetCount(B_BranchTextArray(1)), 1);
        EXPECT_EQ(B_FindNetPage(1, 2, 0), 3);
        EXPECT_EQ(B_FindNetPage(0, 2, 0), 0);
        KJunctionRecord j;
        ASSERT_EQ(J_ReadJunction(6, j), 1);
        EXPECT_EQ(j.status, 11);
        EXPECT_EQ(j.y, 1200 * kMil);
        ASSERT_EQ(B_ReadBranch(-101, br), 1);
        EXPECT_EQ(br.status, 4);

        KLayoutCompRecord l;
        ASSERT_EQ(L_ReadComponent(1, l), 1);
        EXPECT_EQ(l.packageId, 20);
        EXPECT_EQ(l.gateSlots, 2);
        EXPECT_EQ(L_GetSchCompId(1, 2), 4);
        EXPECT_EQ(OA_GetCount(L_CompTextArray(1)), 1);
        EXPECT_EQ(OM_FindName(O_GetFileMap(L_Component(1)), "$PART_THERMO_LC"), 1);
        KTraceRecord t;
        ASSERT_EQ(T_ReadTrace(1, t), 1);
        EXPECT_EQ(t.net, 7);
        EXPECT_EQ(t.recordCount, 4);
        ASSERT_EQ(T_ReadTrace(-1, t), 1);
        EXPECT_EQ(t.status, 2);
        KTracePointRecord tp;
        ASSERT_EQ(T_ReadRecord(1, 1, tp), 1);  // node 2 on U1 pad 1, whatever the node view
        EXPECT_EQ(tp.x, 5000 * kMil);
        EXPECT_EQ(tp.y, 5000 * kMil);
        ASSERT_EQ(T_ReadRecord(1, 3, tp), 1);
        EXPECT_EQ(tp.flags, 9);
        EXPECT_EQ(tp.layer, 1);
        EXPECT_EQ(tp.width, 12 * kMil);
        EXPECT_EQ(tp.gap, 8 * kMil);
        EXPECT_EQ(tp.x, 5200 * kMil);
        ASSERT_EQ(T_ReadRecord(1, 4, tp), 1);
        EXPECT_EQ(tp.flags, 48);
        EXPECT_EQ(tp.ref, 100);
        EXPECT_EQ(tp.layer, 200);
        EXPECT_EQ(tp.width, 300);
        KViaRecord v;
        ASSERT_EQ(V_ReadVia(4, v), 1);
        EXPECT_EQ(v.flags, 2);
        EXPECT_EQ(v.value, 7);
        EXPECT_EQ(v.padStack, 1);
        KBendPointRecord bend;
        ASSERT_EQ(T_ReadBendPoint(1, bend), 1);
        EXPECT_EQ(bend.y, 5100 * kMil);
        ASSERT_EQ(I_ReadItem(T_LayoutText(1), item), 8);
        EXPECT_STREQ(item.text, "Board");
        EXPECT_STREQ(item.fontName, "Arial");
        EXPECT_EQ(item.attribute, 65537);
        EXPECT_EQ(T_FindNet(7), 1);
    }
};

TEST_F(DesignTest, CreateReadAndRoundTripThroughTheProjectFile) {
    buildDesign();
    checkDesign();
    const std::string file = path("DESIGN.OPB");
    ASSERT_EQ(DB_SaveDataBase(file.c_str()), 1);
    DB_DiscardDataBase();
    ASSERT_EQ(DB_LoadDataBase(file.c_str()), 2000);
    checkDesign();
    // Ids allocated after a load continue the lowest-free rule.
    EXPECT_EQ(GetFreeID(3), 3);
    EXPECT_EQ(GetFreeID(2), 2);
    EXPECT_EQ(N_CreateNode(8, 0, 4, 2, 0, 0), 3);
}

TEST_F(DesignTest, ExactIdsAreKeptOrRefused) {
    buildDesign();
    struct Case {
        const char* what;
        int32_t result;
    } cases[] = {
        {"symbol", S_CreateSymbol(10, "X")},
        {"part", D_CreateDevice(5, "X", "", "")},
        {"component", C_CreateComponent(3, "X", 1, 0, 10, 1, 0, 0, 0)},
        {"layout component", L_CreateComponent(1, "X", 1, 0, 20, 1, 0, 0, 0)},
        {"net", N_CreateNet(7, 5, "X")},
        {"node in another net", N_CreateNode(8, 2, 3, 2, 0, 0)},  // node ids are unique in the circuit
        {"bus", N_CreateBus(2, 1, "X")},
        {"branch", B_CreateBranch(1, 1, 7)},
        {"junction", J_CreateJunction(6, 3, 0, 0)},
        {"trace", T_CreateTrace(1, 1, 7)},
        {"bend point", T_CreateBendPoint(1, 0, 0, 0)},
        {"via", V_CreateVia(4, 2, 0, 0, 1, 0)},
        {"outside the area", C_CreateComponent(0, "X", 1, 0, 10, 1, 220000001, 0, 0)},
        {"node of a missing net", N_CreateNode(99, 0, 3, 1, 0, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, 0) << c.what;
    EXPECT_EQ(S_CreateSymbol(-98, "scratch"), -98);
    EXPECT_EQ(OM_ChangeId(DB_SymbMap(), -98, 0), 1);
}

// A new object keeps its name's first 63 bytes: names that fit in place, those that do not, the longest kept
// whole, longer ones cut, and none (a null name) for every kind made with a name.
TEST_F(DesignTest, NewObjectsKeepTheFirst63BytesOfTheirNames) {
    const std::string digits = "0123456789";
    std::string long100;
    while (long100.size() < 100) long100 += digits;
    long100.resize(100);
    int32_t id = 1;
    for (const size_t size : {size_t{0}, size_t{6}, size_t{7}, size_t{63}, size_t{64}, size_t{100}}) {
        for (const bool null : {false, true}) {
            if (null && size != 0) continue;
            const std::string name = long100.substr(0, size);
            const char* given = null ? nullptr : name.c_str();
            const std::string kept = name.substr(0, 63);
            ++id;
            ASSERT_EQ(S_CreateSymbol(id, given), id);
            ASSERT_EQ(D_CreateDevice(id, given, "", ""), id);
            ASSERT_EQ(C_CreateComponent(id, given, 1, 0, id, 1, 0, 0, 0), id);
            ASSERT_EQ(L_CreateComponent(id, given, 1, id, id, 1, 0, 0, 0), id);
            ASSERT_EQ(N_CreateNet(id, 1, given), id);
            ASSERT_EQ(N_CreateBus(id, 1, given), id);
            const int32_t pins = D_SupplyPinArray(id);
            ASSERT_EQ(D_AddPin(pins, 1, given), 1);
            const struct {
                const char* what;
                int32_t object;
            } made[] = {
                {"symbol", S_Symbol(id)},
                {"part", D_Device(id)},
                {"component", OM_Object(DB_SchCompMap(), id)},
                {"layout component", OM_Object(DB_LayCompMap(), id)},
                {"net", N_Net(id)},
                {"bus", N_Bus(id)},
                {"pin", OA_Object(pins, 1)},
            };
            for (const auto& m : made) {
                ASSERT_NE(m.object, 0) << m.what;
                const char* read = O_GetName(m.object);
                ASSERT_NE(read, nullptr) << m.what;
                EXPECT_EQ(std::string(read), kept)
                    << m.what << ", " << size << " bytes" << (null ? " (null)" : "");
            }
        }
    }
}

TEST_F(DesignTest, DeletingANetRemovesItsNodesAndTheirIndex) {
    buildDesign();
    const int32_t nodeHandle = N_Node(7, 1);
    ASSERT_NE(nodeHandle, 0);
    int32_t net = 0;
    ASSERT_EQ(N_FindCompEntry(3, 2, net), 1);
    ASSERT_EQ(OM_Delete(DB_NetMap(), 7), 1);
    EXPECT_EQ(N_FindCompEntry(3, 2, net), 0);
    EXPECT_EQ(net, 0);
    EXPECT_EQ(O_GetStatus(nodeHandle), 0);
    EXPECT_EQ(N_Node(7, 1), 0);
    // References elsewhere stay as they were: the branch still names net 7 and reads its dangling node.
    KBranchRecord br;
    ASSERT_EQ(B_ReadBranch(1, br), 1);
    EXPECT_EQ(br.netOrBus, 7);
    KBranchPointRecord bp;
    ASSERT_EQ(B_ReadRecord(1, 3, bp), 1);
    EXPECT_EQ(bp.ref, 2);
    EXPECT_EQ(bp.x, 0);
    EXPECT_EQ(GetFreeID(3), 1);  // the ids are free again
    EXPECT_EQ(N_CreateNode(8, 2, 3, 2, 0, 0), 2);
    EXPECT_EQ(N_FindCompEntry(3, 2, net), 2);
    EXPECT_EQ(net, 8);
}

// A circuit made after a larger one was freed starts with that one's table room, never with its pins.
TEST_F(DesignTest, ACircuitMadeAfterAFreedOneHoldsNoneOfItsPinsComponentsOrNets) {
    const auto fill = [](const char* name, int components) {
        const int32_t h = DB_CreateHierarchy(0, name);
        EXPECT_NE(h, 0);
        DB_SetCurHier(h);
        DB_SetCurPage(DB_CreatePage(0, "P1"));
        const int32_t net = N_CreateNet(0, 5, "N1");
        for (int i = 1; i <= components; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "R%d", i);
            const int32_t c = C_CreateComponent(i, name, 1, 0, 0, 1, 0, 0, 0);
            EXPECT_EQ(c, i);
            EXPECT_NE(N_CreateNode(net, 0, c, 1, 0, 0), 0);
        }
        for (int i = 1; i <= components; ++i) EXPECT_EQ(N_CreateNet(0, 1, "SPARE"), i + 1);
        return h;
    };
    // Its components and nets are none of the freed one's either, and new ones take the lowest free ids.
    const auto holdsOnly = [this](int components) {
        std::vector<int32_t> comps, nets;
        for (int i = 1; i <= components; ++i) comps.push_back(i);
        for (int i = 1; i <= components + 1; ++i) nets.push_back(i);
        EXPECT_EQ(walk(DB_SchCompMap()), comps);
        EXPECT_EQ(walk(DB_NetMap()), nets);
        for (int32_t id : {components + 2, 250, 501}) {
            EXPECT_EQ(OM_Object(DB_SchCompMap(), id), 0) << id;
            EXPECT_EQ(N_Net(id), 0) << id;
        }
    };
    const int32_t big = fill("BIG", 500);
    DB_SetCurHier(1);
    ASSERT_EQ(OM_Delete(DB_HierarchyMap(), big), 1);
    const int32_t small = fill("SMALL", 3);
    int32_t net = 0;
    for (int32_t c = 1; c <= 3; ++c) {
        EXPECT_NE(N_FindCompEntry(c, 1, net), 0) << c;
        EXPECT_EQ(N_FindCompEntry(c, 2, net), 0) << c;
    }
    for (int32_t c : {4, 250, 500}) EXPECT_EQ(N_FindCompEntry(c, 1, net), 0) << c;
    EXPECT_EQ(OM_GetCount(N_NodeMap(1)), 3);
    holdsOnly(3);
    // And again after the small one is freed: the larger room stays the one kept.
    DB_SetCurHier(1);
    ASSERT_EQ(OM_Delete(DB_HierarchyMap(), small), 1);
    fill("AGAIN", 2);
    EXPECT_EQ(N_FindCompEntry(3, 1, net), 0);
    EXPECT_NE(N_FindCompEntry(2, 1, net), 0);
    holdsOnly(2);
    EXPECT_EQ(C_CreateComponent(0, "R3", 1, 0, 0, 1, 0, 0, 0), 3);
    EXPECT_EQ(N_CreateNet(0, 1, "N4"), 4);
}

TEST_F(DesignTest, RenumberedNetsKeepTheirNodesFindable) {
    buildDesign();
    ASSERT_EQ(OM_ChangeId(DB_NetMap(), 7, 0), 1);
    int32_t net = 0;
    EXPECT_EQ(N_FindCompEntry(3, 2, net), 1);
    EXPECT_EQ(net, 1);
    EXPECT_EQ(N_Node(1, 2), OM_Object(N_NodeMap(1), 2));
    EXPECT_EQ(N_CreateNode(8, 1, 3, 1, 0, 0), 0);  // node ids stay taken in the circuit
    ASSERT_EQ(OM_ChangeId(N_NodeMap(1), 2, 0), 3);
    EXPECT_EQ(N_FindCompEntry(4, 1, net), 3);
    EXPECT_EQ(GetFreeID(3), 2);
    // Taken out into the undo heap: gone from the net and from the look-ups.
    ASSERT_EQ(AddToHeap(N_NodeMap(1), 3, 3), 1);
    EXPECT_EQ(N_FindCompEntry(4, 1, net), 0);
    EXPECT_EQ(OM_GetCount(N_NodeMap(1)), 1);
    ASSERT_EQ(AddToHeap(0, 6, 2), 1);
    EXPECT_EQ(J_Junction(6), 0);
    EXPECT_EQ(GetFreeID(2), 2);
    EXPECT_EQ(MakeHeap(1, 0), 1);
}

TEST_F(DesignTest, DeletingASymbolDeletesWhatItOwns) {
    buildDesign();
    const int32_t item = S_SymbolItem(10, 1);
    const int32_t entry = S_Entry(10, 1);
    const int32_t padStack = OM_Object(S_SymbolPadStackMap(20), 1);
    const int32_t files = O_GetFileMap(S_Symbol(11));
    ASSERT_NE(item, 0);
    ASSERT_NE(entry, 0);
    for (int32_t id : {10, 11, 20}) ASSERT_EQ(OM_Delete(DB_SymbMap(), id), 1);
    KItemRecord r;
    EXPECT_EQ(I_ReadItem(item, r), 0);
    EXPECT_EQ(O_ChangePosition(entry, 0, 0), 0);
    KPadStackRecord ps;
    EXPECT_EQ(S_ReadPadStack(padStack, ps), 0);
    EXPECT_EQ(OM_GetCount(files), 0);
    // Components that used them keep their ids (callers keep references consistent).
    KComponentRecord c;
    ASSERT_EQ(C_ReadComponent(3, c), 1);
    EXPECT_EQ(c.symbolId, 10);
}

TEST_F(DesignTest, PictureSymbolsKeepTheirBytes) {
    // A PNG header of 96 x 48 pixels (one inch by half an inch) and its chunk's check bytes: 33 bytes.
    std::string png(
        "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x60\0\0\0\x30\x08\x06\0\0\0"
        "\0\0\0\0",
        33);
    png += std::string("\x80\0\xff", 3);
    const auto* bytes = reinterpret_cast<const uint8_t*>(png.data());
    const int32_t id = DG_PutMetaFileRecords(12, static_cast<int32_t>(png.size()) - 1, bytes, "WAVE1");
    ASSERT_EQ(id, 1);
    EXPECT_EQ(DG_PutMetaFileRecords(12, 3, bytes, "WAVE1"), 0);  // the name is taken
    EXPECT_EQ(DG_PutMetaFileRecords(12, 3, nullptr, "WAVE2"), 0);
    EXPECT_EQ(DG_PutMetaFileRecords(12, 3, reinterpret_cast<const uint8_t*>("junk"), "WAVE2"), 2);
    const std::string file = path("PIC.OPB");
    ASSERT_EQ(DB_SaveDataBase(file.c_str()), 1);
    ASSERT_EQ(DB_LoadDataBase(file.c_str()), 2000);
    KSymbolRecord s;
    ASSERT_EQ(S_ReadSymbol(1, s), 1);
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.entryCount, 1);
    KEntryRecord e;
    ASSERT_EQ(S_ReadEntry(1, 1, e), 1);
    EXPECT_STREQ(e.attrText, "1");
    KItemRecord r;
    ASSERT_EQ(I_ReadItem(S_SymbolItem(1, 1), r), 7);
    EXPECT_EQ(r.k1, 12);
    EXPECT_EQ(r.width, 2540000);
    EXPECT_EQ(r.gap, 1270000);
    ASSERT_EQ(I_ReadItem(S_SymbolItem(2, 1), r), 7);
    EXPECT_EQ(r.width, 2540000);  // unknown header
    EXPECT_EQ(r.gap, 2540000);
}

TEST_F(DesignTest, PadStackAndTraceFramesSelectLayers) {
    buildDesign();
    KItemRecord square;
    square.kind = 3, square.x = -10, square.y = -10, square.k1 = 20, square.k2 = 20, square.style1 = 2;
    const int32_t ps = OM_Object(S_SymbolPadStackMap(20), 1);
    OA_Add(S_PadStackItemArray(ps), I_MakeItem(square));  // layer index 2 (layer 3)
    KRect f;
    S_SetCompLocation(0, 0, 0, 0);
    S_SetPadLocation(0, 0, 0);
    ASSERT_EQ(S_FramePadStack(ps, 4, f), 1);  // layer 3 only
    EXPECT_EQ(f.x1, -10);
    EXPECT_EQ(f.x2, 10);
    ASSERT_EQ(S_FramePadStack(ps, -1, f), 1);
    EXPECT_EQ(f.x1, -30 * kMil);
    EXPECT_EQ(S_FramePadStack(ps, 8, f), 0);
    S_SetPadLocation(100, 0, 0);
    S_SetCompLocation(1000, 0, 0, 1);
    ASSERT_EQ(S_FramePadStack(ps, 4, f), 1);  // pad placement first, then the mirrored component
    EXPECT_EQ(f.x1, 890);
    EXPECT_EQ(f.x2, 910);
    ASSERT_EQ(T_FrameTraceLines(1, -1, f), 4);
    ASSERT_EQ(T_FrameTraceLines(1, 2, f), 2);  // the record on layer index 1 and the arc, which has no layer
    EXPECT_EQ(f.x2, 5200 * kMil);
    EXPECT_EQ(f.x1, 100 - 300);
    EXPECT_EQ(T_FrameTraceLines(1, 4, f), 1);
}

TEST_F(DesignTest, DanglingReferencesReadAsZero) {
    buildDesign();
    // A node whose component is gone keeps its ids but has no position.
    ASSERT_EQ(OM_Delete(DB_SchCompMap(), 4), 1);
    KNodeRecord node;
    ASSERT_EQ(N_ReadNode(7, 2, node), 1);
    EXPECT_EQ(node.schComp, 4);
    EXPECT_EQ(node.x, 0);
    EXPECT_EQ(node.y, 0);
    // A branch record whose junction is gone still reads and can be deleted.
    ASSERT_EQ(OM_Delete(DB_JunctMap(), 1), 1);
    KBranchPointRecord bp;
    ASSERT_EQ(B_ReadRecord(1, 2, bp), 1);
    EXPECT_EQ(bp.ref, 1);
    EXPECT_EQ(bp.x, 0);
    EXPECT_EQ(B_DeleteRecord(1, 2), 1);
    KBranchRecord br;
    B_ReadBranch(1, br);
    EXPECT_EQ(br.recordCount, 2);
    // A trace record whose via is gone.
    ASSERT_EQ(OM_Delete(DB_ViaMap(), 4), 1);
    KTracePointRecord tp;
    ASSERT_EQ(T_ReadRecord(1, 3, tp), 1);
    EXPECT_EQ(tp.x, 0);
    // A component whose symbol is gone has no entries.
    ASSERT_EQ(OM_Delete(DB_SymbMap(), 10), 1);
    KEntryRecord e;
    EXPECT_EQ(C_ReadEntry(3, 1, e), 0);
    int32_t net = 0;
    EXPECT_EQ(N_FindCompEntry(3, 2, net), 1);  // the node itself is still there
}

TEST_F(DesignTest, ComponentFilesAndTextsAreAskedWithoutTheirMaps) {
    buildDesign();
    EXPECT_EQ(C_FindCompFile(3, "!SEX"), 1);
    EXPECT_EQ(C_FindCompFile(3, "!SEP"), 0);
    EXPECT_EQ(C_FindCompFile(3, nullptr), 0);
    EXPECT_EQ(C_FindCompFile(4, "!SEX"), 0);  // no files at all
    EXPECT_EQ(C_FindCompFile(99, "!SEX"), 0);
    EXPECT_EQ(C_CompTextCount(3), OA_GetCount(C_CompTextArray(3)));
    EXPECT_GT(C_CompTextCount(3), 0);
    EXPECT_EQ(C_CompTextCount(99), 0);
    // A file made later is found.
    ASSERT_EQ(FO_CreateFile(C_Component(4), 0, "!SEP"), 1);
    EXPECT_EQ(C_FindCompFile(4, "!SEP"), 1);
}

TEST_F(DesignTest, ComponentTextsAreReadAndChangedByIndexAsThroughTheirHandles) {
    buildDesign();
    KItemRecord box;  // an outline among the texts: read without text pointers
    box.kind = 3, box.k1 = box.k2 = 10 * kMil, box.width = 7, box.attribute = 1;
    ASSERT_EQ(OA_Add(C_CompTextArray(3), I_MakeItem(box)), 3);
    const int32_t n = C_CompTextCount(3);
    ASSERT_EQ(n, 3);
    for (int32_t i = 1; i <= n; ++i) {
        SCOPED_TRACE(i);
        KItemRecord byIndex, byHandle;
        ASSERT_EQ(C_ReadCompText(3, i, byIndex), I_ReadItem(C_CompText(3, i), byHandle));
        EXPECT_EQ(std::memcmp(&byIndex, &byHandle, sizeof byIndex), 0);  // the same texts' addresses too
        // A change by index is what the handle reads next; the other fields stay.
        ASSERT_EQ(C_ChangeCompTextAttr(3, i, byIndex.attribute | 64, 5, 6, 1000 + i), 1);
        KItemRecord after;
        ASSERT_EQ(I_ReadItem(C_CompText(3, i), after), byHandle.kind);
        EXPECT_EQ(after.attribute, byHandle.attribute | 64);
        EXPECT_EQ(after.style1, 5);
        EXPECT_EQ(after.style2, 6);
        EXPECT_EQ(after.width, 1000 + i);
        EXPECT_EQ(after.link, byHandle.link);
        EXPECT_EQ(after.gap, byHandle.gap);
        EXPECT_EQ(after.text, byHandle.text);
    }
    // Nothing to read or change: a missing index, a component without texts, no such component, a layout
    // component's id.
    const struct { int32_t id, index; } missing[] = {{3, 0}, {3, 4}, {3, -1}, {4, 1}, {99, 1}, {1, 1}};
    for (const auto& m : missing) {
        SCOPED_TRACE(testing::Message() << m.id << "/" << m.index);
        KItemRecord rec;
        EXPECT_EQ(C_ReadCompText(m.id, m.index, rec), 0);
        EXPECT_EQ(C_ChangeCompTextAttr(m.id, m.index, 0, 0, 0, 0), 0);
    }
    KItemRecord first;
    ASSERT_EQ(C_ReadCompText(3, 1, first), 6);
    EXPECT_STREQ(first.text, "U1A");
}

TEST_F(DesignTest, ComponentFileIsReadInOneCallWithoutMovingItsPosition) {
    buildDesign();
    const int32_t object = C_Component(3);
    const int32_t file = OM_FindName(O_GetFileMap(object), "!SEX");
    ASSERT_EQ(FO_Write(object, file, "abcdef", 6), 6);
    ASSERT_EQ(FO_Seek(object, file, 2, 0), 2);
    char buf[8] = {};
    EXPECT_EQ(C_ReadCompFile(3, "!SEX", buf, sizeof buf), 6);
    EXPECT_EQ(std::string(buf, 6), "abcdef");
    // A short buffer takes the start; the length still tells the whole size.
    char two[2] = {};
    EXPECT_EQ(C_ReadCompFile(3, "!SEX", two, 2), 6);
    EXPECT_EQ(std::string(two, 2), "ab");
    EXPECT_EQ(C_ReadCompFile(3, "!SEX", nullptr, 0), 6);
    // The position FO_Read goes on from is untouched.
    char rest[4] = {};
    EXPECT_EQ(FO_Read(object, file, rest, 4), 4);
    EXPECT_EQ(std::string(rest, 4), "cdef");
    // No file of the name, no name, no files at all, no such component.
    EXPECT_EQ(C_ReadCompFile(3, "!SEP", buf, sizeof buf), -1);
    EXPECT_EQ(C_ReadCompFile(3, "", buf, sizeof buf), -1);
    EXPECT_EQ(C_ReadCompFile(3, nullptr, buf, sizeof buf), -1);
    EXPECT_EQ(C_ReadCompFile(4, "!SEX", buf, sizeof buf), -1);
    EXPECT_EQ(C_ReadCompFile(99, "!SEX", buf, sizeof buf), -1);
    // An empty file has length 0.
    ASSERT_EQ(FO_CreateFile(object, 0, "!SEP"), 2);
    EXPECT_EQ(C_ReadCompFile(3, "!SEP", buf, sizeof buf), 0);
    // Among many files, and with a name longer than any stored one.
    for (int k = 0; k < 20; ++k) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        const std::string fileName = "F" + std::to_string(k);
#pragma GCC diagnostic pop
        const int32_t f = FO_CreateFile(object, 0, fileName.c_str());
        ASSERT_GT(f, 0);
        ASSERT_EQ(FO_Write(object, f, fileName.data(), static_cast<int32_t>(fileName.size())),
                  static_cast<int32_t>(fileName.size()));
    }
    EXPECT_EQ(C_ReadCompFile(3, "F17", buf, sizeof buf), 3);
    EXPECT_EQ(std::string(buf, 3), "F17");
    EXPECT_EQ(C_ReadCompFile(3, "!SEP", buf, sizeof buf), 0);
    EXPECT_EQ(C_ReadCompFile(3, "F20", buf, sizeof buf), -1);
    EXPECT_EQ(C_ReadCompFile(3, std::string(64, 'F').c_str(), buf, sizeof buf), -1);
}

// A net's named file through its file map and handles, as a caller without N_ReadNetFile reads it: the
// length (-1 when there is no such file) and the bytes.
int32_t readThroughFileMap(int32_t net, const char* name, std::string& bytes) {
    bytes.clear();
    const int32_t object = OM_Object(DB_NetMap(), net);
    const int32_t map = object ? O_GetFileMap(object) : 0;
    const int32_t file = map && name ? OM_FindName(map, name) : 0;
    if (file <= 0) return -1;
    const int32_t length = FO_GetLength(object, file);
    bytes.resize(static_cast<size_t>(std::max(length, 0)));
    FO_Seek(object, file, 0, 0);
    if (length > 0 && FO_Read(object, file, bytes.data(), length) != length) return -2;
    return length;
}

TEST_F(DesignTest, NetFileIsReadAsThroughItsFileMapWithoutMakingOne) {
    buildDesign();
    // Net 7 holds two files, net 8 more than a few (found through the map's name index), net 9 none.
    const int32_t data = OM_Object(DB_NetMap(), 7);
    ASSERT_EQ(FO_CreateFile(data, 0, "WORK"), 1);
    ASSERT_EQ(FO_Write(data, 1, "KIND digital\n", 13), 13);
    ASSERT_EQ(FO_CreateFile(data, 0, "EMPTY"), 2);
    const int32_t gnd = OM_Object(DB_NetMap(), 8);
    for (int k = 0; k < 12; ++k) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        const std::string fileName = "F" + std::to_string(k);
#pragma GCC diagnostic pop
        const int32_t f = FO_CreateFile(gnd, 0, fileName.c_str());
        ASSERT_GT(f, 0);
        ASSERT_EQ(FO_Write(gnd, f, fileName.data(), static_cast<int32_t>(fileName.size())),
                  static_cast<int32_t>(fileName.size()));
    }
    // Two nets whose handles are asked for before and after the reads.
    const int32_t first = N_CreateNet(0, 1, "FIRST"), second = N_CreateNet(0, 1, "SECOND");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    const std::string tooLong(64, 'W');
    const struct {
        int32_t net;
        const char* name;
        int32_t length;
    } cases[] = {{7, "WORK", 13},  {7, "EMPTY", 0},          {7, "F1", -1}, {7, "", -1},
                 {7, nullptr, -1}, {7, tooLong.c_str(), -1}, {8, "F10", 3}, {8, "F12", -1},
                 {9, "WORK", -1},  {99, "WORK", -1}};
    // Every read-only answer between two new handles: the reads made no file map or handle.
    const int32_t before = OM_Object(DB_NetMap(), first);
    ASSERT_GT(before, 0);
    std::vector<std::string> readOnly;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.net << "/" << (c.name ? c.name : "null"));
        std::string bytes(32, '\0');
        const int32_t length = N_ReadNetFile(c.net, c.name, bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(length, c.length);
        bytes.resize(static_cast<size_t>(std::max(length, 0)));
        readOnly.push_back(bytes);
        // A short buffer takes the start; no buffer still tells the length.
        char one = '?';
        EXPECT_EQ(N_ReadNetFile(c.net, c.name, &one, 1), length);
        if (length > 0) {
            EXPECT_EQ(one, bytes[0]);
        }
        EXPECT_EQ(N_ReadNetFile(c.net, c.name, nullptr, 0), length);
    }
    EXPECT_EQ(OM_Object(DB_NetMap(), second), before + 1);
    // The same answers as through the file map.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        std::string bytes;
        EXPECT_EQ(readThroughFileMap(cases[i].net, cases[i].name, bytes), cases[i].length);
        EXPECT_EQ(bytes, readOnly[i]);
    }
}

TEST_F(DesignTest, NodeViewChoosesTheSideOfLookUps) {
    buildDesign();
    int32_t net = 0;
    EXPECT_EQ(N_FindCompEntry(1, 2, net), 0);  // schematic component 1 has no nodes here
    EXPECT_EQ(N_SetNodeView(1), 0);
    EXPECT_EQ(N_FindCompEntry(1, 2, net), 1);
    EXPECT_EQ(net, 7);
    KNodeRecord node;
    ASSERT_EQ(N_ReadNode(7, 1, node), 1);
    EXPECT_EQ(node.x, 5300 * kMil);  // pad 2 of U1
    // Take the node off its pad in the layout view only.
    ASSERT_EQ(N_ChangeNode(7, 1, 0, 0), 1);
    EXPECT_EQ(N_FindCompEntry(1, 2, net), 0);
    EXPECT_EQ(N_SetNodeView(7), 1);  // other values are taken as 0
    EXPECT_EQ(N_FindCompEntry(3, 2, net), 1);
    // The bulk read follows the view as well.
    const int32_t entries[] = {1, 2};
    int32_t nets[2] = {-1, -1};
    EXPECT_EQ(N_ReadCompNets(3, 2, entries, nets), 2);
    EXPECT_EQ(nets[0], 8);
    EXPECT_EQ(nets[1], 7);
    N_SetNodeView(1);
    int32_t first = 0;
    EXPECT_EQ(N_ReadCompNets(1, 2, entries, nets), N_FindCompEntry(1, 1, first) != 0 ? 1 : 0);
    EXPECT_EQ(nets[0], first);
    EXPECT_EQ(nets[1], 0);  // taken off its pad above
    N_SetNodeView(0);

    // Marks on a component's nodes and their nets.
    N_MaskAllNodes(0, -1);
    ASSERT_EQ(N_MaskCompNodes(3, 0, 128, 128, 128, 128), 1);
    EXPECT_EQ(O_GetStatus(N_Node(7, 1)), 128);
    EXPECT_EQ(O_GetStatus(N_Node(8, 9)), 128);
    EXPECT_EQ(O_GetStatus(N_Node(7, 2)), 0);
    EXPECT_EQ(O_GetStatus(N_Net(7)) & 128, 128);
    EXPECT_EQ(O_GetStatus(N_Net(9)) & 128, 0);
    N_MaskCompNodes(3, 1, 0, 128, 0, 0);
    EXPECT_EQ(O_GetStatus(N_Node(8, 9)), 0);
    EXPECT_EQ(O_GetStatus(N_Node(7, 1)), 128);
}

TEST_F(DesignTest, BusMembersKeepTheMemberBit) {
    buildDesign();
    EXPECT_EQ(N_SetBusMember(2, 9, -2), -1);
    EXPECT_EQ(N_SetBusMember(2, 9, 10000), -1);
    EXPECT_EQ(N_SetBusMember(2, 99, 0), -1);
    EXPECT_EQ(N_SetBusMember(2, 7, -1), 5);
    EXPECT_EQ(O_GetStatus(N_Net(7)) & 8, 8);
    ASSERT_EQ(N_DeleteBusMember(2, 5), 1);
    ASSERT_EQ(N_DeleteBusMember(2, 4), 1);
    KBusRecord b;
    N_ReadBus(2, b);
    EXPECT_EQ(b.slotCount, 4);  // trailing empty slots go
    EXPECT_EQ(O_GetStatus(N_Net(7)) & 8, 0);
    EXPECT_EQ(O_GetStatus(N_Net(8)) & 8, 0);
    ASSERT_EQ(N_DeleteBusMember(2, 3), 1);
    N_ReadBus(2, b);
    EXPECT_EQ(b.slotCount, 0);
    EXPECT_EQ(N_DeleteBusMember(2, 0), 0);
    int32_t slot = 0;
    EXPECT_EQ(N_FindBusMember(9, slot), 0);
}

TEST_F(DesignTest, MarksOnBranchRecordsAndTraces) {
    buildDesign();
    // Wire ends at U1A: the records of its nodes, their branches and the other junctions of those branches.
    ASSERT_EQ(B_MaskNodeRecords(3, 0, 128, 128, 128, 128, 16, 16), 1);
    KBranchPointRecord bp;
    B_ReadRecord(1, 1, bp);
    EXPECT_EQ(bp.kind, 3 | 128);
    B_ReadRecord(1, 2, bp);
    EXPECT_EQ(bp.kind, 5);
    KJunctionRecord j;
    J_ReadJunction(1, j);
    EXPECT_EQ(j.status, 3 | 16);
    EXPECT_EQ(O_GetStatus(B_Branch(1)), 129);
    EXPECT_EQ(O_GetStatus(B_Branch(3)), 3);
    KBranchPointRecord found;
    EXPECT_EQ(B_SearchRecordMaskRef(1, 1, 4, 0, found), 2);
    EXPECT_EQ(B_SearchRecordMaskRef(1, 1, 2, 2, found), 3);
    EXPECT_EQ(B_SearchRecordMaskRef(1, 4, -1, 0, found), 0);

    // Traces at U1's pads.
    ASSERT_EQ(T_MaskNodeRecords(1, 0, 128, 128, 256, 256, 64, 64), 1);
    EXPECT_EQ(O_GetStatus(T_Trace(1)), 129);
    EXPECT_EQ(O_GetStatus(N_Node(7, 1)), 256);
    EXPECT_EQ(O_GetStatus(N_Net(7)) & 128, 128);
    EXPECT_EQ(O_GetStatus(T_BendPoint(1)), 64);
    EXPECT_EQ(O_GetStatus(V_Via(4)), 2 | 64);
    KTracePointRecord tp;
    T_ReadRecord(1, 1, tp);
    EXPECT_EQ(tp.flags, 3 | 256);
}

TEST_F(DesignTest, SearchesWalkFromAPosition) {
    buildDesign();
    ASSERT_EQ(C_CreateComponent(8, "U2A", 1, 6, 10, 1, 0, 0, 0), 8);
    int32_t pos = OM_GetFirst(DB_SchCompMap());
    Ids found;
    while (int32_t id = C_SearchSymbol(pos, 10)) found.push_back(id);
    EXPECT_EQ(found, (Ids{3, 4, 8}));
    pos = OM_GetFirst(DB_SchCompMap());
    EXPECT_EQ(C_SearchDevice(pos, 6), 8);
    EXPECT_EQ(C_SearchDevice(pos, 6), 0);
    pos = OM_GetFirst(DB_LayCompMap());
    EXPECT_EQ(L_SearchSymbol(pos, 20), 1);
    pos = OM_GetFirst(DB_BranchMap());
    found.clear();
    while (int32_t id = B_SearchNetPage(pos, 0, 0, -1)) found.push_back(id);
    EXPECT_EQ(found, (Ids{-101, 1}));  // page outlines come like others; bus branch 3 is not a net branch
    pos = OM_GetFirst(DB_TraceMap());
    EXPECT_EQ(T_SearchNet(pos, 7), 1);
    EXPECT_EQ(T_SearchNet(pos, 7), 0);

    DB_CreatePage(2, "P2");
    DB_SetCurPage(2);
    ASSERT_EQ(C_CreateComponent(9, "U3", 1, 0, 10, 1, 0, 0, 0), 9);
    pos = OM_GetFirst(DB_SchCompMap());
    found.clear();
    while (int32_t id = OM_SearchOnPage(DB_SchCompMap(), pos, 0)) found.push_back(id);
    EXPECT_EQ(found, Ids{9});
    EXPECT_EQ(O_TestPage(C_Component(3), 1), 1);
    EXPECT_EQ(O_TestPage(C_Component(3), 0), 0);
    EXPECT_EQ(O_TestPage(N_Net(7), 1), 0);
}

TEST_F(DesignTest, GateSlotsMoveDownOnDelete) {
    buildDesign();
    EXPECT_EQ(L_ChangeSchCompId(1, 3, 9), 1);  // count + 1 appends
    EXPECT_EQ(L_ChangeSchCompId(1, 5, 9), 0);
    EXPECT_EQ(L_ChangeSchCompId(1, 2, 0), 1);
    EXPECT_EQ(L_DeleteSchCompId(1, 2), 1);  // a slot set to 0 goes the same way
    EXPECT_EQ(L_GetSchCompId(1, 1), 3);
    EXPECT_EQ(L_GetSchCompId(1, 2), 9);
    EXPECT_EQ(L_GetSchCompId(1, 3), 0);
    EXPECT_EQ(L_DeleteSchCompId(1, 3), 0);
}

TEST_F(DesignTest, CopySymbolReplacesContentButKeepsIdAndName) {
    buildDesign();
    EXPECT_EQ(S_CopySymbol(20, 0), 1);  // lowest free id
    KSymbolRecord s;
    S_ReadSymbol(1, s);
    EXPECT_STREQ(s.name, "DIP2");
    EXPECT_EQ(s.entryCount, 2);
    EXPECT_EQ(OM_GetCount(S_SymbolPadStackMap(1)), 1);
    EXPECT_EQ(S_CopySymbol(10, 1), 1);
    S_ReadSymbol(1, s);
    EXPECT_STREQ(s.name, "DIP2");
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.simCode, -3);
    EXPECT_EQ(OM_GetCount(S_SymbolPadStackMap(1)), 0);
    EXPECT_EQ(OA_GetCount(S_SymbolItemArray(1)), 2);
    // The copy is independent of its source.
    S_ChangeEntryAttrib(1, 1, "B", 0);
    KEntryRecord e;
    S_ReadEntry(10, 1, e);
    EXPECT_STREQ(e.attrText, "A");
    EXPECT_EQ(S_CopySymbol(99, 0), 0);
    EXPECT_EQ(S_CopySymbol(10, 99), 0);
    // Entries insert at a number and move the others up; pins and pads by the symbol's status.
    EXPECT_EQ(S_InsertEntry(10, 1, 5, 5), 1);
    S_ReadEntry(10, 2, e);
    EXPECT_STREQ(e.attrText, "A");
    EXPECT_EQ(S_InsertEntry(10, 5, 0, 0), 0);
    EXPECT_EQ(S_ChangePadRotation(10, 1, 0), 0);  // pins have no rotation
    EXPECT_EQ(S_ChangeEntryAttrib(20, 1, "X", 0), 0);
}

TEST_F(DesignTest, PlacementTurnsMirrorsAndMoves) {
    struct Case {
        int32_t x, y, angle, mirror;
        KPoint local, placed;
    } cases[] = {
        {0, 0, 0, 0, {10, 20}, {10, 20}},           {0, 0, 90000, 0, {10, 20}, {-20, 10}},
        {100, 200, 180000, 0, {10, 20}, {90, 180}}, {0, 0, 270000, 1, {10, 20}, {-20, -10}},
        {5, 5, 0, 1, {10, 20}, {-5, 25}},           {0, 0, -90000, 0, {10, 0}, {0, -10}},
        {0, 0, 450000, 0, {10, 0}, {0, 10}},
    };
    for (const Case& c : cases) {
        S_SetCompLocation(c.x, c.y, c.angle, c.mirror);
        KPoint p = c.local;
        I_LPtoAP(p);
        EXPECT_EQ(p.x, c.placed.x) << c.angle << " " << c.mirror;
        EXPECT_EQ(p.y, c.placed.y) << c.angle << " " << c.mirror;
        I_APtoLP(p);
        EXPECT_EQ(p.x, c.local.x);
        EXPECT_EQ(p.y, c.local.y);
    }
    S_SetCompLocation(0, 0, 45000, 0);
    KPoint p{1000, 0};
    I_LPtoAP(p);
    EXPECT_EQ(p.x, 707);
    EXPECT_EQ(p.y, 707);
}

// Points turned by other than a quarter round to the nearest unit, halves away from zero; sines and cosines
// a hair below one half round down.
TEST_F(DesignTest, TurnedPointsRoundToTheNearestUnit) {
    struct Case {
        int32_t angle, mirror;
        KPoint local, placed;
    } cases[] = {
        {45000, 0, {1000, 0}, {707, 707}},   {45000, 0, {1000000, 0}, {707107, 707107}},
        {135000, 0, {1000, 0}, {-707, 707}}, {315000, 1, {1000, 0}, {-707, -707}},
        {30000, 0, {0, 1}, {0, 1}},          {30000, 0, {1, 0}, {1, 0}},
        {30000, 0, {0, -1}, {0, -1}},        {60000, 0, {1, 0}, {1, 1}},
        {45000, 0, {-3, 0}, {-2, -2}},       {12345, 0, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        S_SetCompLocation(0, 0, c.angle, c.mirror);
        KPoint p = c.local;
        I_LPtoAP(p);
        EXPECT_EQ(p.x, c.placed.x) << c.angle << " " << c.local.x << "," << c.local.y;
        EXPECT_EQ(p.y, c.placed.y) << c.angle << " " << c.local.x << "," << c.local.y;
    }
}

// A pass reads the pins of the component it read last the quick way: at every angle and mirror the pins and
// their nodes stand where the placement of any other point of the component puts them.
TEST_F(DesignTest, PinsOfAKeptComponentStandWhereThePlacementPutsThem) {
    buildDesign();
    for (int32_t step = 0; step < 16; ++step) {
        const int32_t angle = step < 8 ? step * 45000 : (step - 8) * 37500 + 1;
        const int32_t mirror = step % 3 == 0 ? 1 : 0;
        SCOPED_TRACE(testing::Message() << "angle " << angle << " mirror " << mirror);
        ASSERT_EQ(C_ChangeCompDispAttr(4, angle, mirror), 1);
        ASSERT_EQ(L_ChangeCompDispAttr(1, angle, mirror), 1);
        KComponentRecord sc;
        ASSERT_EQ(C_ReadComponent(4, sc), 1);
        KLayoutCompRecord lc;
        ASSERT_EQ(L_ReadComponent(1, lc), 1);
        // Twice each: the first read finds the component, the second takes the kept one.
        for (int read = 0; read < 2; ++read) {
            for (int32_t entry = 1; entry <= 2; ++entry) {
                KEntryRecord e;
                ASSERT_EQ(C_ReadEntry(4, entry, e), 1);
                KEntryRecord local;
                ASSERT_EQ(S_ReadEntry(10, entry, local), 1);
                S_SetCompLocation(sc.x, sc.y, angle, mirror);
                KPoint at{local.x, local.y}, text{local.x + local.attrX, local.y + local.attrY};
                I_LPtoAP(at);
                I_LPtoAP(text);
                EXPECT_EQ(e.x, at.x);
                EXPECT_EQ(e.y, at.y);
                EXPECT_EQ(e.attrX, text.x);
                EXPECT_EQ(e.attrY, text.y);

                ASSERT_EQ(L_ReadEntry(1, entry, e), 1);
                ASSERT_EQ(S_ReadEntry(20, entry, local), 1);
                S_SetCompLocation(lc.x, lc.y, angle, mirror);
                KPoint pad{local.x, local.y};
                I_LPtoAP(pad);
                EXPECT_EQ(e.x, pad.x);
                EXPECT_EQ(e.y, pad.y);
            }
        }
    }
}

// Pins, their texts and their nodes at angles off the quarter turns, read as a pass reads them, against
// positions worked out by hand (the turned offset rounded to the nearest unit, halves away from zero; a
// mirror negates its x). Parts at a thousand other angles read in the passes between keep them the same.
TEST_F(DesignTest, PinsAtAnyAngleStandWhereWorkedOutByHand) {
    constexpr int32_t kX = 2540000, kY = 5080000;
    ASSERT_EQ(S_CreateSymbol(1, "TWO"), 1);
    O_Mask(S_Symbol(1), 1, -1);
    ASSERT_EQ(S_InsertEntry(1, 1, 1000000, 0), 1);
    ASSERT_EQ(S_InsertEntry(1, 2, -254000, 127000), 2);
    ASSERT_EQ(S_ChangeEntryPA(1, 1, 0, 50800, 0), 1);  // the text of pin 1 stands at (1000000, 50800)
    ASSERT_EQ(S_CreateSymbol(2, "PADS"), 2);
    O_Mask(S_Symbol(2), 2, -1);
    ASSERT_EQ(S_InsertEntry(2, 1, 1000000, 0), 1);
    ASSERT_EQ(S_InsertEntry(2, 2, -254000, 127000), 2);
    ASSERT_EQ(C_CreateComponent(1, "R1", 1, 0, 1, 0, kX, kY, 0), 1);
    ASSERT_EQ(L_CreateComponent(1, "R1", 1, 0, 2, 0, kX, kY, 0), 1);
    for (int32_t net : {1, 2}) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        ASSERT_EQ(N_CreateNet(net, 0, ("N" + std::to_string(net)).c_str()), net);
#pragma GCC diagnostic pop
        ASSERT_GT(N_CreateNode(net, 0, 1, net, 1, net), 0);
    }
    // Parts at other angles, each its own, around the checked one.
    for (int32_t id = 100; id < 1200; ++id) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        const std::string name = "X" + std::to_string(id);
#pragma GCC diagnostic pop
        ASSERT_EQ(C_CreateComponent(id, name.c_str(), 1, 0, 1, 0, kX, kY, id * 317), id);
        ASSERT_EQ(L_CreateComponent(id, name.c_str(), 3, 0, 2, 0, kX, kY, 359999 - id * 211), id);
    }
    // Every part's pins in a pass over both views; the checked part's pins, texts and nodes.
    struct Read {
        KPoint pin[2], text, pad[2], schNode[2], layNode[2];
    };
    auto pass = [] {
        Read r{};
        for (int32_t view : {0, 1}) {
            N_SetNodeView(view);
            for (int32_t id : {100, 1, 1, 101, 1199, 1}) {
                for (int32_t entry = 1; entry <= 2; ++entry) {
                    KEntryRecord e;
                    EXPECT_EQ(view == 0 ? C_ReadEntry(id, entry, e) : L_ReadEntry(id, entry, e), 1);
                    int32_t net = 0;
                    const int32_t node = N_FindCompEntry(id, entry, net);
                    KNodeRecord n{};
                    if (node) {
                        EXPECT_EQ(N_ReadNode(net, node, n), 1);
                    }
                    if (id != 1) continue;
                    (view == 0 ? r.pin : r.pad)[entry - 1] = {e.x, e.y};
                    (view == 0 ? r.schNode : r.layNode)[entry - 1] = {n.x, n.y};
                    if (view == 0 && entry == 1) r.text = {e.attrX, e.attrY};
                }
            }
        }
        N_SetNodeView(0);
        return r;
    };
    struct Case {
        int32_t angle, mirror;
        KPoint pin1, pin2, text1;
    } cases[] = {
        {1, 0, {3540000, 5080017}, {2285998, 5206996}, {3539999, 5130817}},
        {1, 1, {1540000, 5080017}, {2794002, 5206996}, {1540001, 5130817}},
        {30000, 0, {3406025, 5580000}, {2256530, 5062985}, {3380625, 5623994}},
        {30000, 1, {1673975, 5580000}, {2823470, 5062985}, {1699375, 5623994}},
        {137500, 0, {1802723, 5755590}, {2641468, 4814766}, {1768403, 5718137}},
        {137500, 1, {3277277, 5755590}, {2438532, 4814766}, {3311597, 5718137}},
        {359999, 0, {3540000, 5079983}, {2286002, 5207004}, {3540001, 5130783}},
        {359999, 1, {1540000, 5079983}, {2793998, 5207004}, {1539999, 5130783}},
        {-1, 0, {3540000, 5079983}, {2286002, 5207004}, {3540001, 5130783}},  // a turn less a thousandth
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "angle " << c.angle << " mirror " << c.mirror << " round " << round);
            ASSERT_EQ(C_ChangeCompDispAttr(1, c.angle, c.mirror), 1);
            ASSERT_EQ(L_ChangeCompDispAttr(1, c.angle, c.mirror), 1);
            const Read r = pass();
            const KPoint pins[2] = {c.pin1, c.pin2};
            for (int i = 0; i < 2; ++i) {
                for (const KPoint& at : {r.pin[i], r.pad[i], r.schNode[i], r.layNode[i]}) {
                    EXPECT_EQ(at.x, pins[i].x) << "pin " << i + 1;
                    EXPECT_EQ(at.y, pins[i].y) << "pin " << i + 1;
                }
            }
            EXPECT_EQ(r.text.x, c.text1.x);
            EXPECT_EQ(r.text.y, c.text1.y);
        }
    }
    // A part first placed at a turn less a thousandth, once the circuit keeps the other parts' turns: where
    // the checked part stood at that angle.
    ASSERT_EQ(C_CreateComponent(50, "R50", 1, 0, 1, 0, kX, kY, -1), 50);
    ASSERT_EQ(L_CreateComponent(50, "R50", 1, 0, 2, 0, kX, kY, -1), 50);
    for (int32_t view : {0, 1}) {
        for (int32_t id : {100, 50}) {
            for (int32_t entry = 1; entry <= 2; ++entry) {
                KEntryRecord e;
                ASSERT_EQ(view == 0 ? C_ReadEntry(id, entry, e) : L_ReadEntry(id, entry, e), 1);
                if (id != 50) continue;
                const KPoint want = entry == 1 ? KPoint{3540000, 5079983} : KPoint{2286002, 5207004};
                EXPECT_EQ(e.x, want.x) << "view " << view << " pin " << entry;
                EXPECT_EQ(e.y, want.y) << "view " << view << " pin " << entry;
            }
        }
    }
}

// A pin's node read right after its entry stands where the entry does, and follows a change made between
// the two reads: the part moved, turned or mirrored, or the pin moved in its symbol. A board node read right
// after a page entry read stands where the board pin does.
TEST_F(DesignTest, NodeReadAfterItsEntryFollowsAChangeBetweenThem) {
    ASSERT_EQ(S_CreateSymbol(1, "TWO"), 1);
    O_Mask(S_Symbol(1), 1, -1);
    ASSERT_EQ(S_InsertEntry(1, 1, 1000000, 0), 1);
    ASSERT_EQ(S_InsertEntry(1, 2, -254000, 127000), 2);
    ASSERT_EQ(S_CreateSymbol(2, "PADS"), 2);
    O_Mask(S_Symbol(2), 2, -1);
    ASSERT_EQ(S_InsertEntry(2, 1, 1000000, 0), 1);
    ASSERT_EQ(S_InsertEntry(2, 2, -254000, 127000), 2);
    ASSERT_EQ(C_CreateComponent(1, "R1", 1, 0, 1, 0, 2540000, 5080000, 0), 1);
    ASSERT_EQ(L_CreateComponent(1, "R1", 1, 0, 2, 0, 2540000, 5080000, 0), 1);
    ASSERT_EQ(N_CreateNet(1, 0, "N1"), 1);
    ASSERT_GT(N_CreateNode(1, 0, 1, 1, 1, 1), 0);
    const int32_t pinOf[2] = {S_Entry(1, 1), S_Entry(2, 1)};
    // The part of the view turned, mirrored (on the board: on the other side) or not.
    auto stand = [](int32_t view, int32_t angle, int32_t mirror) {
        return view == 0 ? C_ChangeCompDispAttr(1, angle, mirror) : L_ChangeCompDispAttr(1, angle, mirror);
    };
    auto comp = [](int32_t view) { return view == 0 ? C_Component(1) : L_Component(1); };
    auto entryAt = [](int32_t view) {
        KEntryRecord e;
        EXPECT_EQ(view == 0 ? C_ReadEntry(1, 1, e) : L_ReadEntry(1, 1, e), 1);
        return KPoint{e.x, e.y};
    };
    auto nodeAt = [] {
        int32_t net = 0;
        const int32_t node = N_FindCompEntry(1, 1, net);
        KNodeRecord n{};
        EXPECT_EQ(N_ReadNode(net, node, n), 1);
        return KPoint{n.x, n.y};
    };
    struct Change {
        const char* what;
        std::function<void(int32_t view, int32_t start)> make;
    };
    const Change changes[] = {
        {"moved", [&](int32_t view, int32_t) { O_ChangePosition(comp(view), 7620000, 2540000); }},
        {"turned a quarter", [&](int32_t view, int32_t start) { stand(view, start + 90000, 0); }},
        {"turned 30 degrees", [&](int32_t view, int32_t start) { stand(view, start + 30000, 0); }},
        {"mirrored", [&](int32_t view, int32_t start) { stand(view, start, 1); }},
        {"mirrored through its status", [&](int32_t view, int32_t) { O_Mask(comp(view), 2, 2); }},
        {"pin moved", [&](int32_t view, int32_t) { O_ChangePosition(pinOf[view], 508000, -254000); }},
    };
    for (const int32_t start : {0, 45000}) {
        for (const Change& c : changes) {
            for (int32_t view : {0, 1}) {
                SCOPED_TRACE(testing::Message() << c.what << " from " << start << " view " << view);
                for (int32_t v : {0, 1}) {
                    ASSERT_EQ(stand(v, start, 0), 1);
                    ASSERT_EQ(O_ChangePosition(comp(v), 2540000, 5080000), 1);
                    ASSERT_EQ(O_ChangePosition(pinOf[v], 1000000, 0), 1);
                }
                N_SetNodeView(view);
                const KPoint before = entryAt(view);
                EXPECT_EQ(nodeAt().x, before.x);
                EXPECT_EQ(nodeAt().y, before.y);
                c.make(view, start);
                const KPoint after = nodeAt();
                EXPECT_FALSE(after.x == before.x && after.y == before.y)
                    << "the node stayed where the pin was";
                const KPoint want = entryAt(view);
                EXPECT_EQ(after.x, want.x);
                EXPECT_EQ(after.y, want.y);
            }
        }
    }
    // The page's pin and the board's pin placed alike: a board node read after the page entry read stands
    // where the board pin does, and apart once only the board part is mirrored.
    for (const int32_t mirror : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "board mirror " << mirror);
        for (int32_t v : {0, 1}) {
            ASSERT_EQ(stand(v, 30000, v == 1 ? mirror : 0), 1);
            ASSERT_EQ(O_ChangePosition(comp(v), 2540000, 5080000), 1);
            ASSERT_EQ(O_ChangePosition(pinOf[v], 1000000, 0), 1);
        }
        const KPoint page = entryAt(0);
        N_SetNodeView(1);
        const KPoint node = nodeAt();
        const KPoint board = entryAt(1);
        EXPECT_EQ(node.x, board.x);
        EXPECT_EQ(node.y, board.y);
        EXPECT_EQ(page.x == board.x, mirror == 0);
        N_SetNodeView(0);
    }
    N_SetNodeView(0);
}

// A pin at the far end of the 32-bit range turned by a quarter or half turn stands at the other end, not
// wrapped round to the end it came from.
TEST_F(DesignTest, PinsAtTheRangeEndTurnToTheOtherEnd) {
    constexpr int32_t kX = 2540000, kY = 5080000;
    ASSERT_EQ(S_CreateSymbol(1, "FAR"), 1);
    O_Mask(S_Symbol(1), 1, -1);
    ASSERT_EQ(S_InsertEntry(1, 1, INT32_MIN, 0), 1);
    ASSERT_EQ(S_InsertEntry(1, 2, 0, INT32_MIN), 2);
    ASSERT_EQ(C_CreateComponent(1, "R1", 1, 0, 1, 0, kX, kY, 0), 1);
    struct Case {
        int32_t angle;
        KPoint pin1, pin2;
    } cases[] = {
        {90000, {kX, INT32_MIN + kY}, {INT32_MAX, kY}},
        {180000, {INT32_MAX, kY}, {kX, INT32_MAX}},
        {270000, {kX, INT32_MAX}, {INT32_MIN + kX, kY}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle);
        ASSERT_EQ(C_ChangeCompDispAttr(1, c.angle, 0), 1);
        const KPoint want[2] = {c.pin1, c.pin2};
        for (int32_t entry = 1; entry <= 2; ++entry) {
            KEntryRecord e;
            ASSERT_EQ(C_ReadEntry(1, entry, e), 1);
            EXPECT_EQ(e.x, want[entry - 1].x) << "pin " << entry;
            EXPECT_EQ(e.y, want[entry - 1].y) << "pin " << entry;
        }
    }
}

TEST_F(DesignTest, ComponentEntriesFramesAndCoverFollowThePlacement) {
    buildDesign();
    KEntryRecord e;
    ASSERT_EQ(C_ReadEntry(4, 1, e), 1);
    EXPECT_EQ(e.x, 2000 * kMil);
    EXPECT_EQ(e.y, 900 * kMil);
    // The pin name's point: entry + offset (0, 20) turned and mirrored: (-100, 20) -> (-20, -100) -> (20,
    // -100).
    EXPECT_EQ(e.attrX, 2020 * kMil);
    EXPECT_EQ(e.attrY, 900 * kMil);
    C_ChangeCompDispAttr(4, 0, 0);
    ASSERT_EQ(C_ReadEntry(4, 1, e), 1);
    EXPECT_EQ(e.x, 1900 * kMil);
    EXPECT_EQ(O_GetStatus(C_Component(4)), 1);

    KRect f;
    ASSERT_EQ(C_FrameCompEntries(3, f), 1);
    EXPECT_EQ(f.x1, 900 * kMil);
    EXPECT_EQ(f.x2, 1100 * kMil);
    ASSERT_EQ(C_FrameCompItems(3, f), 1);
    EXPECT_EQ(f.y1, 950 * kMil);
    EXPECT_EQ(f.y2, 1050 * kMil);
    ASSERT_EQ(C_FrameCompTexts(3, f), 1);
    EXPECT_EQ(f.x1, 950 * kMil);

    int32_t entry = -1;
    EXPECT_EQ(C_CoverComponent(1101 * kMil, 1000 * kMil, 5 * kMil, entry, 0, 0, 0), 3);
    EXPECT_EQ(entry, 2);
    EXPECT_EQ(DB_GetCoverDistance(), kMil);
    EXPECT_EQ(C_CoverComponent(1000 * kMil, 1010 * kMil, kMil, entry, 0, 0, 0), 3);
    EXPECT_EQ(entry, 0);
    EXPECT_EQ(C_CoverComponent(0, 0, kMil, entry, 0, 0, 0), 0);

    ASSERT_EQ(L_FrameCompEntries(1, f), 1);  // pads framed by their padstack circles
    EXPECT_EQ(f.x1, 4970 * kMil);
    EXPECT_EQ(f.x2, 5330 * kMil);
    ASSERT_EQ(L_ReadEntry(1, 2, e), 1);
    EXPECT_EQ(e.x, 5300 * kMil);
    EXPECT_EQ(e.rotation, 90000);
    L_ChangeCompDispAttr(1, 270000, 1);
    ASSERT_EQ(L_ReadEntry(1, 2, e), 1);
    EXPECT_EQ(e.rotation, 0);
    EXPECT_EQ(e.y, 4700 * kMil);
    EXPECT_EQ(L_CoverComponent(5000 * kMil, 4701 * kMil, 2 * kMil, entry, 13, 0, 0), 1);
    EXPECT_EQ(entry, 2);

    ASSERT_EQ(B_FrameBranchLines(1, -1, f), 2);
    EXPECT_EQ(f.x1, 1100 * kMil);
    EXPECT_EQ(B_CoverBranch(1500 * kMil, 1100 * kMil, 10 * kMil, 0, 0, 0, 0), 0);
    EXPECT_EQ(B_CoverBranch(1300 * kMil, 1001 * kMil, 10 * kMil, 0, 0, 0, 0), 1);
    EXPECT_EQ(DB_GetCoverDistance(), kMil);
    EXPECT_EQ(B_CoverNextBranch(), 0);
}

TEST_F(DesignTest, ItemArraysShiftOnInsertAndDelete) {
    const int32_t array = DB_BitMapArray();
    for (int i = 1; i <= 4; ++i) {
        KItemRecord r;
        r.kind = 1;
        r.attribute = i == 2 ? 16 : 1;
        r.link = i;
        ASSERT_EQ(OA_Add(array, I_MakeItem(r)), i);
    }
    KItemRecord r;
    r.kind = 3;
    const int32_t inserted = I_MakeItem(r);
    EXPECT_EQ(OA_Insert(array, inserted, 7), 0);  // past count + 1
    EXPECT_EQ(OA_Insert(array, inserted, 1), 1);
    EXPECT_EQ(OA_Add(array, inserted), 0);  // no longer free
    EXPECT_EQ(OA_Object(array, 1), inserted);
    EXPECT_EQ(OA_SearchMask(array, 1, 16), 3);
    EXPECT_EQ(OA_SearchMask(array, 4, 16), 0);
    EXPECT_EQ(OA_SearchMask(array, 1, -1), 1);
    EXPECT_EQ(OA_SearchMask(array, 1, 0), 0);
    EXPECT_EQ(IA_SearchMaskLink(array, 1, 1, 4), 5);
    EXPECT_EQ(IA_SearchMaskLink(array, 1, 65535, 0), 1);  // every item, only the link decides
    EXPECT_EQ(IA_FindFreeLink(array), 5);
    ASSERT_EQ(OA_Delete(array, 1), 1);
    EXPECT_EQ(IA_FindFreeLink(array), 5);
    EXPECT_EQ(OA_Delete(array, 1), 1);
    EXPECT_EQ(IA_FindFreeLink(array), 1);
    EXPECT_EQ(OA_GetCount(array), 3);
    EXPECT_EQ(OA_Delete(array, 4), 0);
    KItemRecord read;
    EXPECT_EQ(I_ReadItem(inserted, read), 0);  // deleted items are destroyed
    EXPECT_EQ(OA_Delete(S_SymbolEntryArray(S_CreateSymbol(0, "S")), 1), 0);
    r.kind = 6;
    EXPECT_EQ(I_MakeItem(r), 0);  // texts need their text
    // Padstacks keep shapes only.
    const int32_t ps = S_MakePadStack();
    EXPECT_EQ(OA_Add(S_PadStackItemArray(ps), I_MakeText(0, 0, 0, 1, 1, "T", 0, 0, 0)), 0);
    EXPECT_EQ(OM_Add(DB_SymbMap(), ps, 0), 0);  // only padstack maps take padstacks
}

TEST_F(DesignTest, ExtremeCoordinatesDoNotWrapAround) {
    KItemRecord r;
    r.kind = 3, r.x = INT32_MAX - 5, r.y = INT32_MIN + 5, r.k1 = INT32_MAX, r.k2 = INT32_MIN;
    KRect f;
    ASSERT_EQ(I_FrameItem(I_MakeItem(r), f), 1);
    EXPECT_EQ(f.x2, INT32_MAX);
    EXPECT_EQ(f.y1, INT32_MIN);
    S_SetCompLocation(INT32_MAX, 0, 0, 1);
    KPoint p{INT32_MIN, 0};
    I_LPtoAP(p);
    EXPECT_EQ(p.x, INT32_MAX);
    S_SetCompLocation(0, 0, 0, 0);
}

TEST_F(DesignTest, ItemFramesByKind) {
    struct Case {
        KItemRecord r;
        const char* text;
        KRect frame;
    } cases[] = {
        {{1, 0, 0, 10, 20, 0, 0, 0, 0, 0, -5, 7, 0, 0, nullptr, nullptr}, nullptr, {5, 20, 10, 27}},
        {{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 10, -4, 3, nullptr, nullptr}, nullptr, {-4, 0, 10, 10}},
        {{4, 0, 0, 100, 100, 0, 0, 0, 0, 0, 50, 0, 0, 0, nullptr, nullptr}, nullptr, {50, 50, 150, 150}},
        {{5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 90000, 0, nullptr, nullptr}, nullptr, {0, 0, 100, 100}},
        {{5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 270000, 90000, 0, nullptr, nullptr},
         nullptr,
         {0, -100, 100, 100}},
        {{7, 0, 0, 0, 0, 0, 0, 300, 200, 0, 0, 0, 0, 0, nullptr, nullptr}, nullptr, {0, 0, 300, 200}},
        {{6, 0, 0, 0, 0, 0, 0, 0, 0, 90000, 2, 3, 0, 0, nullptr, nullptr}, "abc", {-18, 0, 0, 36}},
    };
    for (const Case& c : cases) {
        const int32_t item =
            c.text ? I_MakeText(c.r.x, c.r.y, c.r.angle, c.r.k1, c.r.k2, c.text, 0, 0, 0) : I_MakeItem(c.r);
        KRect f;
        ASSERT_EQ(I_FrameItem(item, f), 1) << c.r.kind;
        EXPECT_EQ(f.x1, c.frame.x1) << c.r.kind;
        EXPECT_EQ(f.y1, c.frame.y1) << c.r.kind;
        EXPECT_EQ(f.x2, c.frame.x2) << c.r.kind;
        EXPECT_EQ(f.y2, c.frame.y2) << c.r.kind;
    }
}

}  // namespace
