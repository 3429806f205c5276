// Making a circuit the sub-sheet of a component: the ports drawn or found in the sub-sheet, its "!SSN" and
// "!SSDSC", the tag moved onto the component, and a refusal or failure that leaves the design as it was.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <utility>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "shared/spicedata/demo_design.h"
#include "shared/spicedata/hierarchy.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/records.h"
#include "shared/spicedata/spice_tag.h"
#include "spice/tests/engine_run.h"
#include "spice/tests/fixtures/spice_demo.h"

using namespace oxl::spicedata;

namespace {

struct Pin {
    const char* first;
    const char* second;
};

struct SubSheetCase {
    const char* what;
    std::vector<Pin> pins;
    // Makes the circuit that becomes the sub-sheet (current afterwards or not); returns its id.
    std::function<int32_t(DemoBuilder&)> sheet;
    int32_t status;
    QStringList ssnNets;   // net names of "!SSN" afterwards, in order
    QStringList ssnNodes;  // node names (the description field) of "!SSN" afterwards
    int newPorts;          // port branches drawn
    QString description;   // "!SSDSC" description afterwards
};

int32_t countPorts() {
    int32_t n = 0, pos = OM_GetFirst(DB_BranchMap());
    while (OM_SearchMask(DB_BranchMap(), pos, 16, 16)) ++n;
    return n;
}
int32_t countNets() {
    return OM_GetCount(DB_NetMap());
}
QString netName(int32_t net) {
    KNetRecord rec;
    return N_ReadNet(net, rec) && rec.name ? QString::fromLatin1(rec.name) : QString();
}

class SubSheetTest : public ::testing::TestWithParam<SubSheetCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(BuildSpiceDemoForTest());
        home = OM_FindName(DB_HierarchyMap(), "MAINHIER");
        ASSERT_NE(DB_SetCurHier(home), 0);
    }
    void TearDown() override { DB_DiscardDataBase(); }
    // A symbol of the pins (first and second names) with a plain resistor tag, and a component of it in home.
    void makeComponent(const std::vector<Pin>& pins) {
        ASSERT_NE(DB_SetCurHier(home), 0);
        symbol = b.symbol(QStringLiteral("BLOCK"), QStringLiteral("R,,"), static_cast<int>(pins.size()));
        ASSERT_NE(symbol, 0);
        for (size_t i = 0; i < pins.size(); ++i) {
            ASSERT_NE(S_ChangeEntryAttrib(symbol, int32_t(i) + 1, pins[i].first, 0), 0);
            ASSERT_NE(S_ChangeEntrySimName(symbol, int32_t(i) + 1, pins[i].second), 0);
        }
        component = b.component(QStringLiteral("XB1"), symbol, {});
        ASSERT_NE(component, 0);
    }
    DemoBuilder b;
    int32_t home = 0, symbol = 0, component = 0;
};

TEST_P(SubSheetTest, PortsRecordsAndTag) {
    const SubSheetCase& c = GetParam();
    makeComponent(c.pins);
    const int32_t sub = c.sheet(b);
    ASSERT_GT(sub, 0);
    ASSERT_NE(DB_SetCurHier(sub), 0);
    const int32_t netsBefore = countNets();
    int32_t descBefore = 1, nodesBefore = 1;
    SubcircuitDesc oldDesc;
    std::vector<SubcircuitNode> oldNodes;
    ReadSubcircuitDesc(descBefore, oldDesc);
    ReadSubcircuitNodes(nodesBefore, oldNodes);
    ASSERT_NE(DB_SetCurHier(home), 0);
    const QString tagBefore = oxl::spice::ItemListSpiceTag(S_SymbolItemArray(symbol));

    std::vector<std::pair<int32_t, int32_t>> cleared;
    int32_t status = -1;
    CreateSubSheet(
        status, 1, component, sub,
        [&](int32_t comp, int32_t circ) {
            cleared.push_back({comp, circ});
        },
        32);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(DB_CurHier(), home);

    if (c.status != 0) {
        // Nothing changed: the tag stays on the symbol, the sub-sheet keeps its nets and records.
        EXPECT_TRUE(cleared.empty());
        EXPECT_EQ(oxl::spice::ItemListSpiceTag(S_SymbolItemArray(symbol)), tagBefore);
        EXPECT_TRUE(oxl::spice::ComponentSubcircuitTag(component).isEmpty());
        ASSERT_NE(DB_SetCurHier(sub), 0);
        EXPECT_EQ(countNets(), netsBefore);
        EXPECT_EQ(countPorts(), 0);
        int32_t s = 1;
        SubcircuitDesc desc;
        ReadSubcircuitDesc(s, desc);
        EXPECT_EQ(s, descBefore);
        EXPECT_EQ(desc.Name, oldDesc.Name);
        std::vector<SubcircuitNode> nodes;
        ReadSubcircuitNodes(s, nodes);
        EXPECT_EQ(s, nodesBefore);
        EXPECT_EQ(nodes.size(), oldNodes.size());
        return;
    }
    // The assignment lives on the component only.
    EXPECT_EQ(cleared, (std::vector<std::pair<int32_t, int32_t>>{{component, home}}));
    const QString subName = QString::fromLatin1(O_GetName(OM_Object(DB_HierarchyMap(), sub)));
    EXPECT_TRUE(oxl::spice::ComponentSubcircuitTag(component).startsWith(QStringLiteral("X,") + subName +
                                                                         QStringLiteral(",hierarchy")))
        << oxl::spice::ComponentSubcircuitTag(component).toStdString();
    EXPECT_EQ(OA_SearchMask(S_SymbolItemArray(symbol), 1, 32), 0);
    int32_t found = 0, from = -1;
    QString name;
    FindSubHierarchy(found, name, from, component, symbol);
    EXPECT_EQ(found, sub);
    EXPECT_EQ(from, 1);

    ASSERT_NE(DB_SetCurHier(sub), 0);
    EXPECT_EQ(countPorts(), c.newPorts);
    int32_t s = 1;
    SubcircuitDesc desc;
    ReadSubcircuitDesc(s, desc);
    ASSERT_EQ(s, 0);
    EXPECT_EQ(desc.Name.trimmed(), subName);
    EXPECT_EQ(desc.Description.trimmed(), c.description);
    std::vector<SubcircuitNode> nodes;
    ReadSubcircuitNodes(s, nodes);
    ASSERT_EQ(s, 0);
    QStringList nets, nodeNames;
    for (const SubcircuitNode& n : nodes) {
        nets << netName(n.Net);
        nodeNames << n.Description.trimmed();
    }
    EXPECT_EQ(nets, c.ssnNets);
    EXPECT_EQ(nodeNames, c.ssnNodes);
    // Every drawn port carries its net and the ">>> " label of the pin.
    int32_t pos = OM_GetFirst(DB_BranchMap());
    while (const int32_t br = OM_SearchMask(DB_BranchMap(), pos, 16, 16)) {
        KBranchRecord rec;
        ASSERT_NE(B_ReadBranch(br, rec), 0);
        EXPECT_TRUE(c.ssnNets.contains(netName(rec.netOrBus)));
        KItemRecord label;
        ASSERT_EQ(I_ReadItem(B_BranchText(br, 1), label), 6);
        EXPECT_EQ(QString::fromLatin1(label.text), QStringLiteral(">>> ") + netName(rec.netOrBus));
        EXPECT_EQ(rec.recordCount, 2);
    }
}

int32_t freshSheet(DemoBuilder& b) {
    return b.circuit(QStringLiteral("BLOCKSUB"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SubSheetTest,
    ::testing::Values(
        // A new sheet: one port per pin, the port nets numbered as the pins (the netlist's node order).
        SubSheetCase{"fresh", {{"A", "IN"}, {"B", "OUT"}}, freshSheet, 0, {"IN", "OUT"}, {"A", "B"}, 2, ""},
        // Nets of the pins' names are already there: they serve, nothing is drawn.
        SubSheetCase{"existing nets",
                     {{"A", "IN"}, {"B", "OUT"}},
                     [](DemoBuilder& b) {
                         const int32_t h = freshSheet(b);
                         b.net(QStringLiteral("IN"), 7);
                         b.net(QStringLiteral("OUT"), 8);
                         return h;
                     },
                     0,
                     {"IN", "OUT"},
                     {"A", "B"},
                     0,
                     ""},
        // A list shorter than the pins grows by the new pins; a pin without a first name is named by its
        // second; the description stays.
        SubSheetCase{"longer symbol",
                     {{"A", "IN"}, {"B", "OUT"}, {"", "REF"}},
                     [](DemoBuilder& b) {
                         return b.subSheet(QStringLiteral("BLOCKSUB"), QStringLiteral("  a block  "),
                                           {QStringLiteral("IN")});
                     },
                     0,
                     {"IN", "OUT", "REF"},
                     {"IN", "B", "REF"},
                     2,
                     "a block"},
        // A circuit without a page cannot take a port: the net made for it goes again, nothing is written.
        SubSheetCase{
            "no page",
            {{"A", "IN"}, {"B", "OUT"}},
            [](DemoBuilder& b) {
                const int32_t h = DB_CreateHierarchy(0, "NOPAGE");
                DB_SetCurHier(h);
                b.net(QStringLiteral("IN"), 1);
                int32_t s = 1;
                SaveSubcircuitDesc(s, SubcircuitDesc{0, QStringLiteral("NOPAGE"), QStringLiteral("old")});
                return h;
            },
            1,
            {},
            {},
            0,
            ""}),
    [](const ::testing::TestParamInfo<SubSheetCase>& info) {
        QString n = QString::fromLatin1(info.param.what);
        n.replace(u' ', u'_');
        return n.toStdString();
    });

// Refusals, before anything changes: the flat circuit and other ids below 1, the component's own circuit, a
// component that does not exist.
TEST(SubSheetRefusals, NothingChanges) {
    ASSERT_TRUE(BuildSpiceDemoForTest());
    const int32_t home = OM_FindName(DB_HierarchyMap(), "MAINHIER");
    DemoBuilder b;
    const int32_t sub = b.circuit(QStringLiteral("BLOCKSUB"));
    ASSERT_NE(DB_SetCurHier(home), 0);
    const int32_t sym = b.symbol(QStringLiteral("BLOCK"), QStringLiteral("R,,"), 2);
    const int32_t comp = b.component(QStringLiteral("XB1"), sym, {});
    const std::vector<std::pair<int32_t, int32_t>> calls{{comp, -100}, {comp, 0}, {comp, home}, {0, sub}};
    for (auto [component, hierarchy] : calls) {
        int32_t status = 0;
        bool cleared = false;
        CreateSubSheet(
            status, 1, component, hierarchy, [&](int32_t, int32_t) { cleared = true; }, 32);
        EXPECT_EQ(status, 1) << component << " " << hierarchy;
        EXPECT_FALSE(cleared);
        EXPECT_EQ(DB_CurHier(), home);
    }
    EXPECT_FALSE(oxl::spice::ItemListSpiceTag(S_SymbolItemArray(sym)).isEmpty());
    ASSERT_NE(DB_SetCurHier(sub), 0);
    EXPECT_EQ(OM_GetCount(DB_NetMap()), 0);
    DB_DiscardDataBase();
}

// The sub-sheet made here is what the netlist writes as a ".SUBCKT" and ngspice runs: a divider of two equal
// resistors drawn in it halves the source through its ports.
TEST(SubSheetNetlist, RunsAnOperatingPointInNgspice) {
    ASSERT_TRUE(BuildSpiceDemoForTest());
    DemoBuilder b;
    const int32_t top = b.circuit(QStringLiteral("TOPX"));
    ASSERT_GT(top, 0);
    const int32_t vsrc = b.symbol(QStringLiteral("SPICE_V"), QStringLiteral("V,,"), 2);
    const int32_t res = b.symbol(QStringLiteral("SPICE_R"), QStringLiteral("R,,"), 2);
    const int32_t block = b.symbol(QStringLiteral("BLOCK"), QStringLiteral("R,,"), 2);
    ASSERT_NE(S_ChangeEntrySimName(block, 1, "IN"), 0);
    ASSERT_NE(S_ChangeEntrySimName(block, 2, "OUT"), 0);
    const int32_t ground = b.ground(), in = b.net(QStringLiteral("VIN")), mid = b.net(QStringLiteral("MID"));
    ASSERT_TRUE(b.values(b.component(QStringLiteral("V1"), vsrc, {in, ground}), {{1, 8}}));
    const int32_t x1 = b.component(QStringLiteral("XB1"), block, {in, mid});
    const int32_t sub = b.circuit(QStringLiteral("BLOCKSUB"));
    ASSERT_NE(DB_SetCurHier(top), 0);
    int32_t status = 1;
    CreateSubSheet(status, 1, x1, sub, nullptr, 32);
    ASSERT_EQ(status, 0);
    // The divider inside the sheet, between its two ports and its own ground.
    ASSERT_NE(DB_SetCurHier(sub), 0);
    const int32_t pin = OM_FindName(DB_NetMap(), "IN"), pout = OM_FindName(DB_NetMap(), "OUT");
    ASSERT_EQ(pin, 1);
    ASSERT_EQ(pout, 2);
    const int32_t subGround = b.net(QStringLiteral("SPL0"));
    ASSERT_TRUE(b.values(b.component(QStringLiteral("RA"), res, {pin, pout}), {{1, 1000}}));
    ASSERT_TRUE(b.values(b.component(QStringLiteral("RB"), res, {pout, subGround}), {{1, 1000}}));
    ASSERT_NE(DB_SetCurHier(top), 0);
    NetlistRequest req;
    req.Title = QStringLiteral("sub-sheet");
    NetlistError err;
    QString text;
    std::string bytes;
    WriteSpiceNetlistText(status, req, bytes, err);
    text = oxl::compat::fromAnsi(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    ASSERT_EQ(status, 0) << err.Code << " " << err.Text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral(".SUBCKT BLOCKSUB 1 2")), 1) << text.toStdString();
    const std::string vmid = "V(" + std::to_string(mid) + ")";
    auto op = spicetest::runNetlist(text, "op", {vmid});
    ASSERT_TRUE(op.count(vmid)) << text.toStdString();
    EXPECT_NEAR(op[vmid].real.at(0), 4.0, 1e-6);
    DB_DiscardDataBase();
}

// The assignment, the ports and the records are the design's: a project save and reopen keeps them.
TEST(SubSheetSaved, KeptThroughAProjectSaveAndReopen) {
    ASSERT_TRUE(BuildSpiceDemoForTest());
    QTemporaryDir dir;
    DemoBuilder b;
    const int32_t sub = b.circuit(QStringLiteral("BLOCKSUB"));
    const int32_t home = OM_FindName(DB_HierarchyMap(), "MAINHIER");
    ASSERT_NE(DB_SetCurHier(home), 0);
    const int32_t sym = b.symbol(QStringLiteral("BLOCK"), QStringLiteral("R,,"), 2);
    ASSERT_NE(S_ChangeEntrySimName(sym, 1, "IN"), 0);
    ASSERT_NE(S_ChangeEntrySimName(sym, 2, "OUT"), 0);
    const int32_t comp = b.component(QStringLiteral("XB1"), sym, {});
    int32_t status = 1;
    CreateSubSheet(status, 1, comp, sub, nullptr, 32);
    ASSERT_EQ(status, 0);
    const QByteArray path = dir.filePath(QStringLiteral("SUBSHEET.OPB")).toLocal8Bit();
    ASSERT_NE(DB_SaveDataBase(path.constData()), 0);
    DB_DiscardDataBase();
    ASSERT_NE(DB_LoadDataBase(path.constData()), 0);
    ASSERT_NE(DB_SetCurHier(OM_FindName(DB_HierarchyMap(), "MAINHIER")), 0);
    const int32_t again = OM_FindName(DB_SchCompMap(), "XB1");
    EXPECT_TRUE(oxl::spice::ComponentSubcircuitTag(again).startsWith(QStringLiteral("X,BLOCKSUB,hierarchy")));
    ASSERT_NE(DB_SetCurHier(OM_FindName(DB_HierarchyMap(), "BLOCKSUB")), 0);
    std::vector<SubcircuitNode> nodes;
    ReadSubcircuitNodes(status, nodes);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(netName(nodes[0].Net), QStringLiteral("IN"));
    EXPECT_EQ(netName(nodes[1].Net), QStringLiteral("OUT"));
    EXPECT_EQ(countPorts(), 2);
    SubcircuitDesc desc;
    ReadSubcircuitDesc(status, desc);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(desc.Name.trimmed(), QStringLiteral("BLOCKSUB"));
    DB_DiscardDataBase();
}

}  // namespace
