#include <gtest/gtest.h>
#include <malloc.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "oxlkrn/kernel.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/engines/mixsim/testing.h"
#include "platform/engines/ngspice/session.h"

using namespace oxl::mm;
using oxl::mm::testing::Part;

namespace {

const std::filesystem::path kLib = std::filesystem::path(OXL_SOURCE_DIR) / "data/template/LIB";

std::vector<Part> divider() {
    return {{"V1", -10, {{"VDC", "10"}, {"VAC", "1"}}, {{"P", "IN"}, {"N", "SPL0"}}},
            {"R1", -1, {{"R", "1k"}}, {{"A", "IN"}, {"B", "OUT"}}},
            {"R2", -1, {{"R", "3k"}}, {{"A", "OUT"}, {"B", "SPL0"}}}};
}

// 1 V through 1k into 1u: the time constant is 1 ms.
std::vector<Part> rc() {
    return {{"V1", -10, {{"VDC", "1"}}, {{"P", "IN"}, {"N", "SPL0"}}},
            {"R1", -1, {{"R", "1k"}}, {{"A", "IN"}, {"B", "OUT"}}},
            {"C1", -2, {{"C", "1u"}}, {{"A", "OUT"}, {"B", "SPL0"}}}};
}

class MixsimEngine : public ::testing::Test {
protected:
    void SetUp() override { setFunctionFolder(kLib); }
    void TearDown() override { MM_Exit(); }

    void build(const std::vector<Part>& parts) {
        ASSERT_TRUE(oxl::mm::testing::buildDesign(parts));
        PreprocessResult r;
        std::string message;
        ASSERT_EQ(MM_Preprocess(r, message, 0), 1) << message;
    }
    ProbeRecord addProbe(int32_t kind, const std::string& net) {
        ProbeRecord p;
        p.kind = kind;
        p.net = oxl::mm::testing::netId(net);
        EXPECT_EQ(MM_AddTp(p), 1);
        return p;
    }
    // A transient in 10 us steps up to the limit, from the capacitors' initial conditions.
    static void transient(float timeLimit) {
        TDSim td;
        MM_TDSim_GetValue(td);
        td.stepTime = 10e-6f;
        td.timeLimit = timeLimit;
        td.initLC = 1;
        MM_TDSim_SetValue(td);
    }
    std::vector<float> floats(int32_t set, int32_t index, int32_t kind) {
        McrData d;
        EXPECT_EQ(MM_GetMcrData(set, 0, index, d, kind), 1);
        std::vector<float> v(d.data.size() / 4);
        std::memcpy(v.data(), d.data.data(), v.size() * 4);
        return v;
    }
};

}  // namespace

TEST_F(MixsimEngine, PreprocessCountsAndMessageOfAMixedCircuit) {
    ASSERT_TRUE(oxl::mm::testing::buildDesign({
        {"V1", -11, {{"VA", "5"}}, {{"P", "IN"}, {"N", "SPL0"}}},
        {"U1", 1, {}, {{"A", "IN"}, {"Y", "D1"}}},
        {"U2", 2, {}, {{"A", "D1"}, {"Y", "OUT"}}},
        {"R1", -1, {}, {{"A", "OUT"}, {"B", "SPL0"}}},
    }));
    PreprocessResult r;
    std::string message;
    ASSERT_EQ(MM_Preprocess(r, message, 0), 1) << message;
    EXPECT_EQ(r.analogNets, 2);
    EXPECT_EQ(r.digitalNets, 1);
    EXPECT_EQ(r.mixedNets, 2);
    EXPECT_EQ(r.inputAD, 1);
    EXPECT_EQ(r.outputDA, 1);
    EXPECT_EQ(r.digitalInputs, 2);
    EXPECT_EQ(r.digitalOutputs, 2);
    EXPECT_EQ(r.components, 4);
    EXPECT_EQ(r.primitives, 6);
    EXPECT_EQ(message.rfind("Primitives: 6,", 0), 0u) << message;
    // The benchmark's measure of the layer's share builds the very lines the preprocess loaded.
    EXPECT_EQ(oxl::mm::testing::preparedNetlist(), lastNetlist());
    // The shown circuit keeps the last translation.
    MM_SetHierarchy(1, 1);
    PreprocessResult again;
    EXPECT_EQ(MM_Preprocess(again, message, 1), 1);
    EXPECT_EQ(again.primitives, 6);
    EXPECT_FALSE(lastNetlist().empty());
    EXPECT_EQ(lastNetlist().back(), ".end");
    MM_CreateMixSimNetMap();
    EXPECT_EQ(MM_GetAngNetSize(), 3);  // IN, OUT and the ground net
    EXPECT_EQ(MM_GetDigNetSize(), 1);
    EXPECT_EQ(MM_GetDigNet(0), oxl::mm::testing::netId("D1"));
}

// A net whose work file says KIND=digital is a digital net though no simulated pin is on it; a net without
// the file, or whose file says otherwise, is left out. The nets' work files are read from the flat circuit.
// The simulator's close gives back the room of the flat circuit's records and of the deck, not only their
// contents: at 100,000 components they hold megabytes the process would keep for good.
TEST_F(MixsimEngine, ExitAndReleaseGiveBackTheRoomOfTheFlatRecordsAndTheDeck) {
    build(divider());
    ASSERT_FALSE(lastNetlist().empty());
    MM_ReleaseEngine();
    EXPECT_EQ(lastNetlist().capacity(), 0u);
#if !defined(__SANITIZE_ADDRESS__)
    // Blocks in the heap and blocks of their own (large ones are mapped apart).
    const auto held = [] {
        const struct mallinfo2 m = mallinfo2();
        return static_cast<long long>(m.uordblks + m.hblkhd);
    };
    MM_Exit();
    const long long before = held();
    ASSERT_EQ(MM_PutFlatCompNetNumber(500001, 1000001), 1);
    ASSERT_GT(held() - before, 20LL << 20);
    MM_Exit();
    EXPECT_LT(held() - before, 1LL << 20);
#endif
}

#if !defined(__SANITIZE_ADDRESS__)
// The engine keeps part of a circuit it has removed until it removes another: the release has it let go, so
// that a closed simulator leaves nothing of its last deck in the engine (asked again, it has nothing more).
TEST_F(MixsimEngine, TheReleaseLeavesNothingOfTheLastDeckInTheEngine) {
    std::vector<Part> chain = {{"V1", -10, {{"VDC", "1"}}, {{"P", "IN"}, {"N", "SPL0"}}}};
    constexpr int kResistors = 10000;
    char name[16], from[16], to[16];
    for (int i = 1; i <= kResistors; ++i) {
        std::snprintf(name, sizeof name, "R%d", i);
        std::snprintf(from, sizeof from, i == 1 ? "IN" : "N%d", i - 1);
        std::snprintf(to, sizeof to, i == kResistors ? "SPL0" : "N%d", i);
        chain.push_back({name, -1, {{"R", "1k"}}, {{"A", from}, {"B", to}}});
    }
    build(chain);
    ASSERT_FALSE(HasFatalFailure());
    MM_ReleaseEngine();
    const auto inUse = [] { return static_cast<long long>(mallinfo2().uordblks); };
    const long long released = inUse();
    oxl::ngs::Session::instance().letGoOfRemovedCircuits();
    // Some 1.1 MB at 10,000 elements when the release leaves it to the engine.
    EXPECT_LT(released - inUse(), 256LL << 10);
}
#endif

TEST_F(MixsimEngine, NetWorkFileMakesAnUnusedNetDigital) {
    const struct {
        const char* work;  // nullptr: no work file
        int32_t digitalNets;
    } cases[] = {
        {nullptr, 1}, {"OXMMW 1\nKIND=digital\n", 2}, {"OXMMW 1\nKIND=analog\n", 1}, {"KIND=digital\n", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.work ? c.work : "none");
        ASSERT_TRUE(oxl::mm::testing::buildDesign({
            {"V1", -11, {{"VA", "5"}}, {{"P", "IN"}, {"N", "SPL0"}}},
            {"U1", 1, {}, {{"A", "IN"}, {"Y", "D1"}}},
            {"U2", 2, {}, {{"A", "D1"}, {"Y", "OUT"}, {"", "LONE"}}},
            {"R1", -1, {}, {{"A", "OUT"}, {"B", "SPL0"}}},
        }));
        const int32_t lone = oxl::mm::testing::netId("LONE");
        ASSERT_GT(lone, 0);
        if (c.work) {
            ASSERT_EQ(DB_SetCurHier(-100), -100);
            const int32_t net = OM_Object(DB_NetMap(), lone);
            const int32_t file = FO_CreateFile(net, 0, "MIXSIM_WORK");
            const int32_t size = int32_t(std::strlen(c.work));
            ASSERT_EQ(FO_Write(net, file, c.work, size), size);
            DB_SetCurHier(1);
        }
        PreprocessResult r;
        std::string message;
        ASSERT_EQ(MM_Preprocess(r, message, 0), 1) << message;
        EXPECT_EQ(r.digitalNets, c.digitalNets);
        MM_CreateMixSimNetMap();
        bool listed = false;
        for (int32_t i = 0; i < MM_GetDigNetSize(); ++i) listed = listed || MM_GetDigNet(i) == lone;
        EXPECT_EQ(listed, c.digitalNets == 2);
    }
}

// The stored values count when the work file's function number, read as a C number is read, is none (0) or
// the component's own (the resistor's -1).
TEST_F(MixsimEngine, StoredValuesCountForTheComponentsOwnFunctionNumber) {
    const struct {
        const char* func;
        bool taken;
    } cases[] = {{"-1", true}, {"-01", true},         {" -1", true}, {"-1x", true},       {"0", true},
                 {"+0", true}, {"x", true},           {"-", true},   {"-2", false},       {"1", false},
                 {"7", false}, {"-0000000001", true}, {"+1", false}, {"123456789", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.func);
        auto parts = divider();
        parts[1].values.clear();
        ASSERT_TRUE(oxl::mm::testing::buildDesign(parts));
        const int32_t r1 = OM_Object(DB_SchCompMap(), oxl::mm::testing::componentId("R1"));
        const std::string work = std::string("OXMMW 1\nFUNC=") + c.func + "\nP.R=2k\n";
        const int32_t file = FO_CreateFile(r1, 0, "MIXSIM_WORK");
        ASSERT_EQ(FO_Write(r1, file, work.data(), int32_t(work.size())), int32_t(work.size()));
        PreprocessResult r;
        std::string message;
        ASSERT_EQ(MM_Preprocess(r, message, 0), 1) << message;
        const auto lines = lastNetlist();
        std::string line = "R";
        line += std::to_string(oxl::mm::testing::componentId("R1"));
        line += " n";
        const auto r1Line = std::find_if(lines.begin(), lines.end(),
                                         [&](const std::string& l) { return l.rfind(line, 0) == 0; });
        ASSERT_NE(r1Line, lines.end());
        EXPECT_EQ(r1Line->ends_with(" 2k"), c.taken) << *r1Line;
    }
}

// A stored value behind more than the first few hundred bytes of the component's work file still counts.
TEST_F(MixsimEngine, ValuesFromALongWorkFile) {
    auto parts = divider();
    parts[1].values = {{"REMARK", std::string(700, 'x')}, {"R", "2k"}};
    build(parts);
    const auto lines = lastNetlist();
    const auto r1 = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("R", 0) == 0 && l.find(" 2k") != std::string::npos;
    });
    EXPECT_NE(r1, lines.end()) << "no R line with 2k";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find(" 1k") != std::string::npos; }),
              0);
}

TEST_F(MixsimEngine, RefusalsNoFlatCircuitAndNoFunction) {
    MM_Exit();
    MM_SetHierarchy(1, 1);
    PreprocessResult r;
    std::string message;
    EXPECT_EQ(MM_Preprocess(r, message, 0), 0);
    EXPECT_EQ(message, "Errors: 1,no flat circuit,");
    ASSERT_TRUE(oxl::mm::testing::buildDesign({{"R5", 0, {}, {{"A", "X"}, {"B", "SPL0"}}}}));
    EXPECT_EQ(MM_Preprocess(r, message, 0), 0);
    EXPECT_EQ(message, "Errors: 1,R5: no simulation function,");
    // After the failed build the shown circuit has nothing to map.
    MM_SetHierarchy(1, 1);
    EXPECT_EQ(MM_Preprocess(r, message, 1), 0);
    EXPECT_EQ(message, "Errors: 1,no flat circuit,");
}

// Flat components of one symbol each find their own nets, and each preprocess reads the symbol anew: a pin
// renamed or a function changed on it in between reaches every component of it, and a symbol of its own
// stays as it was.
TEST_F(MixsimEngine, ComponentsOfOneSymbolFollowItsChanges) {
    using oxl::mm::testing::componentId;
    using oxl::mm::testing::netId;
    ASSERT_TRUE(oxl::mm::testing::buildDesign(divider()));
    // A third resistor of R1's symbol in the flat circuit, from OUT to the ground net.
    ASSERT_EQ(DB_SetCurHier(-100), -100);
    KComponentRecord rec;
    ASSERT_TRUE(C_ReadComponent(componentId("R1"), rec));
    const int32_t symbol = rec.symbolId;
    const int32_t r3 = C_CreateComponent(0, "R3", 1, 0, symbol, 1, 254000, 508000, 0);
    ASSERT_NE(r3, 0);
    ASSERT_NE(N_CreateNode(netId("OUT"), 0, r3, 1, 0, 0), 0);
    ASSERT_NE(N_CreateNode(netId("SPL0"), 0, r3, 2, 0, 0), 0);
    DB_SetCurHier(1);
    // Appended rather than "n" + ...: GCC 12 warns falsely on that inlined copy.
    std::string in = "n", out = "n";
    in += std::to_string(netId("IN"));
    out += std::to_string(netId("OUT"));
    const std::string r1 = std::to_string(componentId("R1")), r2 = std::to_string(componentId("R2")),
                      own = std::to_string(r3);
    auto deckHas = [](const std::string& line) {
        return std::find(lastNetlist().begin(), lastNetlist().end(), line) != lastNetlist().end();
    };
    PreprocessResult r;
    std::string message;
    ASSERT_EQ(MM_Preprocess(r, message, 0), 1) << message;
    EXPECT_EQ(r.components, 4);
    EXPECT_TRUE(deckHas("R" + r1 + " " + in + " " + out + " 1k"));
    EXPECT_TRUE(deckHas("R" + own + " " + out + " 0 1k"));
    EXPECT_TRUE(deckHas("R" + r2 + " " + out + " 0 3k"));

    ASSERT_TRUE(S_ChangeEntrySimName(symbol, 2, "Z"));
    EXPECT_EQ(MM_Preprocess(r, message, 0), 0);
    EXPECT_EQ(message,
              "Errors: 4,R1: pin name Z unknown for Resistor,R1: pin B has no entry,"
              "R3: pin name Z unknown for Resistor,R3: pin B has no entry,");

    // A capacitor now: R1's stored values are a resistor's and give way to the capacitor's own.
    ASSERT_TRUE(S_ChangeEntrySimName(symbol, 2, "B"));
    ASSERT_TRUE(S_ChangeSimCode(symbol, -2));
    ASSERT_EQ(MM_Preprocess(r, message, 0), 1) << message;
    EXPECT_TRUE(deckHas("C" + r1 + " " + in + " " + out + " 1u IC=0"));
    EXPECT_TRUE(deckHas("C" + own + " " + out + " 0 1u IC=0"));
    EXPECT_TRUE(deckHas("R" + r2 + " " + out + " 0 3k"));
}

TEST_F(MixsimEngine, BiasPointOfADividerAndRecordedValue) {
    build(divider());
    ProbeRecord tp = addProbe(0x4080, "OUT");
    EXPECT_EQ(tp.label, "TP1");
    ASSERT_EQ(MM_BPSimulation(), 1);
    auto text = MM_SaveTp(tp);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "7.500 V");
}

TEST_F(MixsimEngine, TransientRecordsOfAnRcThroughTheLayer) {
    build(rc());
    addProbe(0x4080, "OUT");
    TDSim td;
    MM_TDSim_GetValue(td);
    EXPECT_EQ(td.status2, 1);
    transient(5e-3f);
    int32_t c1 = 0, c0 = 0;
    ASSERT_EQ(MM_TDSimulation(c1, c0, 0, {}), 1);
    EXPECT_EQ(c1, 2);
    EXPECT_EQ(c0, 0);
    auto t = floats(1, 0, 6), v = floats(1, 1, 6);
    ASSERT_EQ(t.size(), v.size());
    size_t i = 0;
    while (i < t.size() && t[i] < 1e-3f) ++i;
    ASSERT_LT(i, t.size());
    EXPECT_NEAR(v[i], 0.632, 0.01);
    McrData d;
    EXPECT_EQ(MM_GetMcrData(1, 0, 2, d, 6), 0);
    EXPECT_EQ(MM_GetMcrData(0, 0, 0, d, 6), 0);
    MM_TDSim_GetValue(td);
    EXPECT_EQ(td.status1, 1);
}

TEST_F(MixsimEngine, DcSweepNativeLoopedAndNested) {
    build(divider());
    addProbe(0x4080, "OUT");
    const int32_t v1 = oxl::mm::testing::componentId("V1"), r2 = oxl::mm::testing::componentId("R2");
    DCSim dc;
    MM_DCSim_GetValue(dc);
    dc.sweepVar1 = 0;    // a component parameter
    dc.paramIndex1 = 0;  // VDC
    dc.start1 = 0;
    dc.end1 = 10;
    dc.step1 = 2;
    MM_DCSim_SetValue(dc);
    MM_HierSetDCSweepPar(v1, 0, 0);
    int32_t c1 = 0, c0 = 0;
    ASSERT_EQ(MM_DCSimulation(c1, c0, 0, {}), 1);
    ASSERT_EQ(c1, 2);
    auto x = floats(1, 0, 3), y = floats(1, 1, 3);
    ASSERT_EQ(x.size(), 6u);
    for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(y[i], 0.75 * x[i], 1e-4);
    MM_DCSim_GetValue(dc);
    EXPECT_EQ(dc.paramName1, "VDC");

    // Logarithmic: one bias point per value.
    dc.sweepMode1 = 1;
    dc.start1 = 1;
    dc.end1 = 100;
    dc.pointsPerDecade1 = 2;
    MM_DCSim_SetValue(dc);
    ASSERT_EQ(MM_DCSimulation(c1, c0, 0, {}), 1);
    x = floats(1, 0, 3);
    y = floats(1, 1, 3);
    ASSERT_EQ(x.size(), 5u);
    for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(y[i], 0.75 * x[i], 1e-3 * x[i]);

    // Nested: outer loop over R2's resistance.
    dc.sweepMode1 = 0;
    dc.start1 = 0;
    dc.end1 = 10;
    dc.step1 = 5;
    dc.useComp2 = 1;
    dc.paramIndex2 = 0;
    dc.start2 = 1000;
    dc.end2 = 3000;
    dc.step2 = 2000;
    MM_DCSim_SetValue(dc);
    MM_HierSetDCSweepPar(v1, r2, 1);
    ASSERT_EQ(MM_DCNestedSimulation(c1, c0, 0, {}), 1);
    ASSERT_EQ(c1, 3);
    auto low = floats(1, 1, 4), high = floats(1, 2, 4);
    ASSERT_EQ(low.size(), 3u);
    EXPECT_NEAR(low[2], 5.0, 1e-4);   // R2 = 1k
    EXPECT_NEAR(high[2], 7.5, 1e-4);  // R2 = 3k

    // SweepVar1 1 sweeps the temperature even with component 1 picked: V1 keeps its 10 V.
    dc.sweepVar1 = 1;
    dc.useComp2 = 0;
    dc.start1 = 0;
    dc.end1 = 100;
    dc.step1 = 50;
    MM_DCSim_SetValue(dc);
    MM_HierSetDCSweepPar(v1, 0, 0);
    ASSERT_EQ(MM_DCSimulation(c1, c0, 0, {}), 1);
    x = floats(1, 0, 3);
    y = floats(1, 1, 3);
    EXPECT_EQ(x, (std::vector<float>{0, 50, 100}));
    ASSERT_EQ(y.size(), 3u);
    for (float v : y) EXPECT_NEAR(v, 7.5, 1e-4);
    McrData axis;
    ASSERT_EQ(MM_GetMcrData(1, 0, 0, axis, 3), 1);
    EXPECT_EQ(axis.traceName, "TEMP");
}

TEST_F(MixsimEngine, StateSurvivesSaveAndReopen) {
    build(divider());
    QTemporaryDir dir;
    const std::string file = dir.filePath("design.oxl").toStdString();
    SimOption o;
    MM_SimOption_GetValue(o);
    o.ambientTemp = 55;
    o.minVoltUnit = -9;  // clamped to "All"
    MM_SimOption_SetValue(o);
    ACSim ac;
    MM_ACSim_GetValue(ac);
    ac.endFreq = 12345;
    MM_ACSim_SetValue(ac);
    const float steps[] = {1, 2.5f, 4};
    ParamAnalysis pa;
    MM_ParamAnalysis_GetValue(pa);
    pa.stepCount = 3;
    MM_ParamAnalysis_SetValue(pa, steps);
    ProbeRecord tp = addProbe(0x4080, "OUT");
    ASSERT_EQ(MM_BPSimulation(), 1);
    ASSERT_TRUE(MM_SaveTp(tp));
    ASSERT_EQ(MM_SaveWork(), 1);
    ASSERT_NE(DB_SaveDataBase(file.c_str()), 0);
    MM_Exit();
    ASSERT_NE(DB_LoadDataBase(file.c_str()), 0);
    DB_SetCurHier(1);
    MM_Init();
    MM_SimOption_GetValue(o);
    EXPECT_EQ(o.ambientTemp, 55);
    EXPECT_EQ(o.minVoltUnit, -6);
    MM_ACSim_GetValue(ac);
    EXPECT_EQ(ac.endFreq, 12345);
    std::vector<float> back;
    MM_ParamAnalysis_GetSteps(back);
    EXPECT_EQ(back, (std::vector<float>{1, 2.5f, 4}));
    ASSERT_EQ(MM_TpCount(), 1);
    ProbeRecord again;
    MM_GetAllTp(0, again);
    EXPECT_EQ(again.label, "TP1");
    EXPECT_EQ(again.kind, 0x4080);

    // A foreign signature gives the defaults.
    const int32_t h = OM_Object(DB_HierarchyMap(), 1);
    const int32_t f = OM_FindName(O_GetFileMap(h), "MIXSIM_HIERMAP");
    ASSERT_GT(f, 0);
    const char junk[] = "XXXXX 9\n[SimOption]\nambientTemp=99\n";
    FO_Seek(h, f, 0, 0);
    FO_Write(h, f, junk, int32_t(std::strlen(junk)));
    FO_SetLength(h, f, int32_t(std::strlen(junk)));
    MM_Exit();
    MM_Init();
    MM_SimOption_GetValue(o);
    EXPECT_EQ(o.ambientTemp, 27);
    EXPECT_EQ(MM_TpCount(), 0);
}

// A label's turn and size go with its test point: added, moved, stored in the design and read again; a state
// file written before labels had them loads upright at the default size.
TEST_F(MixsimEngine, LabelTurnAndSizeSurviveTheStateFileAndOldFilesLoadUpright) {
    build(divider());
    QTemporaryDir dir;
    const std::string file = dir.filePath("design.oxl").toStdString();
    struct Case {
        int32_t angle, width, height;
        int32_t storedAngle, storedWidth, storedHeight;
    } cases[] = {{90000, 20000, 30000, 90000, 20000, 30000},
                 {-45000, 0, 0, 315000, 0, 0},   // turned back: within one turn
                 {450000, -5, 7, 90000, 0, 7}};  // more than a turn; no negative size
    for (const Case& c : cases) {
        ProbeRecord p;
        p.kind = 0x4080;
        p.net = oxl::mm::testing::netId("OUT");
        p.x = 1000;
        p.y = 2000;
        p.angle = c.angle;
        p.textWidth = c.width;
        p.textHeight = c.height;
        ASSERT_EQ(MM_AddTp(p), 1);
    }
    // A move turns and sizes the first one anew.
    ProbeRecord moved;
    ASSERT_EQ(MM_GetAllTp(0, moved), 1);
    moved.x = 3 * 254000;
    moved.y = 254000;
    moved.angle = 180000;
    moved.textWidth = 11111;
    moved.textHeight = 22222;
    ASSERT_EQ(MM_UpdateTp(moved), 1);
    cases[0].storedAngle = 180000;
    cases[0].storedWidth = 11111;
    cases[0].storedHeight = 22222;
    // Moved off any net and turned: the label goes, the test point probes what it probed.
    ProbeRecord turned;
    ASSERT_EQ(MM_GetAllTp(1, turned), 1);
    turned.x = 50 * 254000;
    turned.net = 0;
    turned.angle = 30000;
    ASSERT_EQ(MM_UpdateTp(turned), 1);
    EXPECT_EQ(turned.label, "TP2");
    EXPECT_EQ(turned.net, oxl::mm::testing::netId("OUT"));
    cases[1].storedAngle = 30000;
    ProbeRecord none;
    none.index = 3;
    EXPECT_EQ(MM_UpdateTp(none), 0);

    ASSERT_EQ(MM_SaveWork(), 1);
    ASSERT_NE(DB_SaveDataBase(file.c_str()), 0);
    MM_Exit();
    ASSERT_NE(DB_LoadDataBase(file.c_str()), 0);
    DB_SetCurHier(1);
    MM_Init();
    ASSERT_EQ(MM_TpCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ProbeRecord back;
        ASSERT_EQ(MM_GetAllTp(i, back), 1);
        EXPECT_EQ(back.angle, cases[i].storedAngle);
        EXPECT_EQ(back.textWidth, cases[i].storedWidth);
        EXPECT_EQ(back.textHeight, cases[i].storedHeight);
    }
    ProbeRecord first, second;
    MM_GetAllTp(0, first);
    EXPECT_EQ(first.x, 3 * 254000);
    MM_GetAllTp(1, second);
    EXPECT_EQ(second.x, 50 * 254000);
    EXPECT_EQ(second.net, oxl::mm::testing::netId("OUT"));

    // Lines of an older file: without the instance path and with it, but without turn and size.
    const int32_t h = OM_Object(DB_HierarchyMap(), 1);
    const int32_t f = OM_FindName(O_GetFileMap(h), "MIXSIM_HIERMAP");
    ASSERT_GT(f, 0);
    const std::string old = "OXMMH 1\n[TestPoints]\nTP=16512," + std::to_string(first.page) +
                            ",100,200,0,0,0,TP1\nTP=1152," + std::to_string(first.page) +
                            ",300,400,0,0,0,WM1,\n";
    FO_Seek(h, f, 0, 0);
    FO_Write(h, f, old.data(), int32_t(old.size()));
    FO_SetLength(h, f, int32_t(old.size()));
    MM_Exit();
    MM_Init();
    ASSERT_EQ(MM_TpCount(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ProbeRecord back;
        back.angle = back.textWidth = back.textHeight = 99;
        ASSERT_EQ(MM_GetAllTp(i, back), 1);
        EXPECT_EQ(back.label, i == 0 ? "TP1" : "WM1");
        EXPECT_EQ(back.x, i == 0 ? 100 : 300);
        EXPECT_EQ(back.angle, 0);
        EXPECT_EQ(back.textWidth, 0);
        EXPECT_EQ(back.textHeight, 0);
    }
}

TEST_F(MixsimEngine, ValueFilesRoundTripAndDamagedFilesAppendNothing) {
    build(divider());
    ProbeRecord tp = addProbe(0x4080, "OUT");
    ASSERT_EQ(MM_BPSimulation(), 1);
    ASSERT_TRUE(MM_SaveTp(tp));
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath("values.TPS").toStdString();
    ASSERT_EQ(MM_TestpointSave(file), 1);
    std::ifstream in(file);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, "OXTPS 1");
    EXPECT_EQ(second.rfind("TP1;7.500 V;Bias point;", 0), 0u) << second;

    // Opening it appends its values and makes it the record file: the next value goes there too.
    MM_Exit();
    build(divider());
    tp = addProbe(0x4080, "IN");
    ASSERT_EQ(MM_TestpointOpen(file), 1);
    ASSERT_EQ(MM_BPSimulation(), 1);
    ASSERT_TRUE(MM_SaveTp(tp));
    std::ifstream again(file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(again, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].rfind("TP1;10.000 V;", 0), 0u) << lines[2];

    const std::filesystem::path damaged = dir.filePath("damaged.TPS").toStdString();
    std::ofstream(damaged) << "OXTPS 1\nTP1;1 V;Bias point;2026-01-01 10:00:00\nbroken line\n";
    const std::filesystem::path foreign = dir.filePath("foreign.TPS").toStdString();
    std::ofstream(foreign) << "SOMETHING\n";
    EXPECT_EQ(MM_TestpointOpen(damaged), 0);
    EXPECT_EQ(MM_TestpointOpen(foreign), 0);
    const std::filesystem::path out = dir.filePath("out.TPS").toStdString();
    MM_TestpointSave(out);
    std::ifstream check(out);
    int count = 0;
    for (std::string l; std::getline(check, l);) ++count;
    EXPECT_EQ(count, 1 + 2);  // signature, the value opened, the new one
}

TEST_F(MixsimEngine, ProbesPlacedByPointAndPinCurrents) {
    build(divider());
    // The builder places component i at (254000 (i + 1), 254000) with entry e at 25400 (e - 1) to its right.
    ProbeRecord current;
    current.kind = 0x4120;
    current.x = 3 * 254000;
    current.y = 254000;
    current.pickDistance = 5000;
    ASSERT_EQ(MM_CheckTp(current), 1);
    EXPECT_EQ(current.component, oxl::mm::testing::componentId("R2"));
    EXPECT_EQ(current.entry, 1);
    EXPECT_EQ(current.net, oxl::mm::testing::netId("OUT"));
    EXPECT_EQ(current.label, "TP1");
    ASSERT_EQ(MM_AddTp(current), 1);
    ASSERT_EQ(MM_BPSimulation(), 1);
    auto text = MM_SaveTp(current);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "2.500 mA");
    // The one placed before the run reads the run's value in its label too (the view shows that label).
    ProbeRecord shown;
    ASSERT_EQ(MM_GetAllTp(current.index, shown), 1);
    EXPECT_EQ(shown.label, "TP1 = 0.0025");

    // With a bias point run, the next label carries the value.
    ProbeRecord voltage;
    voltage.kind = 0x4080;
    voltage.x = 3 * 254000;
    voltage.y = 254000;
    voltage.pickDistance = 5000;
    ASSERT_EQ(MM_CheckTp(voltage), 1);
    EXPECT_EQ(voltage.label, "TP2 = 7.5");
    // Added, it keeps its name alone and shows the value once.
    ASSERT_EQ(MM_AddTp(voltage), 1);
    ASSERT_EQ(MM_GetAllTp(voltage.index, shown), 1);
    EXPECT_EQ(shown.label, "TP2 = 7.5");
    ASSERT_EQ(MM_DeleteTp(voltage), 1);

    ProbeRecord nothing;
    nothing.kind = 0x4080;
    nothing.x = 50 * 254000;
    nothing.y = 50 * 254000;
    nothing.pickDistance = 5000;
    EXPECT_EQ(MM_CheckTp(nothing), 0);

    ProbeRecord reference;
    reference.kind = 0x10;
    ASSERT_EQ(MM_CheckTp(reference), 1);
    EXPECT_EQ(reference.label, "RP");
    ASSERT_EQ(MM_AddTp(reference), 1);
    ProbeRecord second;
    second.kind = 0x10;
    EXPECT_EQ(MM_CheckTp(second), 0);

    // Picking a component for the DC sweep.
    ProbeRecord pick = current;
    EXPECT_EQ(MM_DCSimSelectComp(pick), 1);
    DCSim dc;
    MM_DCSim_GetValue(dc);
    EXPECT_EQ(dc.pickedComp, oxl::mm::testing::componentId("R2"));
}

TEST_F(MixsimEngine, ParameterAnalysisCallsTheDiagramOncePerStep) {
    build(rc());
    addProbe(0x480, "OUT");
    transient(1e-3f);
    ParamAnalysis pa;
    MM_ParamAnalysis_GetValue(pa);
    pa.sweepVar = 0;
    pa.comp = oxl::mm::testing::componentId("R1");
    pa.paramIndex = 0;
    pa.analysisType = 1;  // step through the list
    pa.stepCount = 2;
    const float steps[] = {1000, 2000};
    MM_ParamAnalysis_SetValue(pa, steps);
    std::vector<float> finals;
    std::vector<std::string> names;
    int32_t c1 = 0, c0 = 0;
    auto diagram = [&](int32_t, int32_t kind) {
        EXPECT_EQ(kind, 6);
        McrData d;
        EXPECT_EQ(MM_GetMcrData(1, 0, 1, d, 6), 1);
        names.push_back(d.traceName);
        finals.push_back(floats(1, 1, 6).back());
        return 0;
    };
    ASSERT_EQ(MM_ParameterAnalysis(c1, c0, 0, diagram, {}), 1);
    ASSERT_EQ(finals.size(), 2u);
    EXPECT_EQ(c1, 2);
    EXPECT_NEAR(finals[0], 1 - std::exp(-1.0), 0.01);
    EXPECT_NEAR(finals[1], 1 - std::exp(-0.5), 0.01);
    EXPECT_NE(names[0].find("=1000"), std::string::npos) << names[0];
    EXPECT_NE(names[1].find("=2000"), std::string::npos) << names[1];

    // A sweep goes from start to end by the step and leaves the stored list alone.
    pa.analysisType = 0;
    pa.start = 500;
    pa.end = 1500;
    pa.step = 500;
    MM_ParamAnalysis_SetValue(pa, steps);
    finals.clear();
    names.clear();
    ASSERT_EQ(MM_ParameterAnalysis(c1, c0, 0, diagram, {}), 1);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_NE(names[0].find("=500"), std::string::npos) << names[0];
    EXPECT_NE(names[2].find("=1500"), std::string::npos) << names[2];
    EXPECT_NEAR(finals[0], 1 - std::exp(-2.0), 0.01);
    std::vector<float> kept;
    MM_ParamAnalysis_GetSteps(kept);
    EXPECT_EQ(kept, (std::vector<float>{1000, 2000}));
}

TEST_F(MixsimEngine, ContinueGoesOnFromTheVoltageTheCapacitorHad) {
    // The capacitor's template carries IC=0: a continue that kept it would start the charge over.
    build(rc());
    addProbe(0x4080, "OUT");
    transient(1e-3f);
    int32_t c1 = 0, c0 = 0;
    ASSERT_EQ(MM_TDSimulation(c1, c0, 0, {}), 1);
    const size_t firstPoints = floats(1, 0, 6).size();
    ASSERT_EQ(MM_TDSimulation(c1, c0, 1, {}), 1);
    const auto t = floats(1, 0, 6), v = floats(1, 1, 6);
    ASSERT_EQ(t.size(), v.size());
    ASSERT_GT(t.size(), firstPoints + 10);
    EXPECT_NEAR(t.back(), 2e-3, 1e-6);
    // Right after the joint the voltage is where the first run ended, not 0.
    EXPECT_NEAR(v[firstPoints - 1], 1 - std::exp(-1.0), 0.01);
    EXPECT_NEAR(v[firstPoints], 1 - std::exp(-1.0), 0.01);
    EXPECT_NEAR(v.back(), 1 - std::exp(-2.0), 0.01);

    // A fresh start begins at the template's value again.
    ASSERT_EQ(MM_TDSimulation(c1, c0, 0, {}), 1);
    EXPECT_NEAR(floats(1, 1, 6).front(), 0.0, 1e-3);
    EXPECT_NEAR(floats(1, 0, 6).back(), 1e-3, 1e-6);
}

TEST_F(MixsimEngine, SensitivityAndFourierAppendToMixModeOut) {
    QTemporaryDir dir;
    setJobFolder(dir.path().toStdString());
    const std::filesystem::path out = dir.filePath("MixMode.out").toStdString();
    std::ofstream(out) << "stale text\n";
    build({{"V1", -11, {{"VDC", "10"}, {"VA", "1"}, {"FREQ", "1k"}}, {{"P", "IN"}, {"N", "SPL0"}}},
           {"R1", -1, {{"R", "1k"}}, {{"A", "IN"}, {"B", "OUT"}}},
           {"R2", -1, {{"R", "3k"}}, {{"A", "OUT"}, {"B", "SPL0"}}}});
    auto read = [&] {
        std::ifstream in(out);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(read(), "");  // emptied by the preprocess
    addProbe(0x4080, "OUT");
    SenSty sens{1};
    MM_SenSty_SetValue(sens);
    ASSERT_EQ(MM_Sensitivity({}), 1);
    std::string text = read();
    EXPECT_NE(text.find("*** Sensitivity analysis ***"), std::string::npos) << text;
    EXPECT_NE(text.find("R2;R;TP1;0.0186"), std::string::npos) << text;
    EXPECT_NE(text.find("R1;R;TP1;-0.0187"), std::string::npos) << text;
    EXPECT_NE(text.find("V1;VDC;TP1;0.075"), std::string::npos) << text;

    TDSim td;
    MM_TDSim_GetValue(td);
    td.stepTime = 5e-6f;
    td.timeLimit = 3e-3f;
    MM_TDSim_SetValue(td);
    Fourier f{1000, 5, 1};
    MM_Fourier_SetValue(f);
    ASSERT_EQ(MM_FourierAnalysis({}), 1);
    text = read();
    EXPECT_NE(text.find("*** Fourier analysis, fundamental 1000 Hz ***"), std::string::npos) << text;
    EXPECT_NE(text.find("Sensitivity"), std::string::npos);  // the earlier section stays
    // The section is headed by the test point, never by the engine's node.
    EXPECT_NE(text.find("Fourier analysis for TP1:"), std::string::npos) << text;
    EXPECT_EQ(text.find("Fourier analysis for n"), std::string::npos) << text;
    setJobFolder({});
}

// The value tool reads a transient at its end, whatever ran after it; a bias point run later is read
// instead, and a transient after that again. An RC of 1 ms from 0 V: 0.632 V at 1 ms, 1 V long after.
TEST_F(MixsimEngine, TheRecordedValueOfATransientIsItsEnd) {
    QTemporaryDir dir;
    setJobFolder(dir.path().toStdString());
    build(rc());
    ProbeRecord tp = addProbe(0x4080, "OUT");
    const std::filesystem::path values = dir.filePath("values.TPS").toStdString();
    auto recorded = [&](const char* analysis) {
        auto text = MM_SaveTp(tp);
        EXPECT_TRUE(text);
        MM_TestpointSave(values);
        std::ifstream in(values);
        std::string line, last;
        while (std::getline(in, line))
            if (!line.empty()) last = line;
        EXPECT_NE(last.find(std::string(";") + analysis + ";"), std::string::npos) << last;
        if (!text) return -1.0;
        const double scale = text->find(" mV") != std::string::npos ? 1e-3 : 1.0;
        return std::atof(text->c_str()) * scale;
    };
    const struct {
        float step, limit;
        double volts;
    } runs[] = {{10e-6f, 1e-3f, 1 - std::exp(-1.0)}, {1e-3f, 2.0f, 1.0}, {10e-6f, 3e-3f, 1 - std::exp(-3.0)}};
    for (const auto& run : runs) {
        TDSim td;
        MM_TDSim_GetValue(td);
        td.stepTime = run.step;
        td.timeLimit = run.limit;
        td.initLC = 1;
        MM_TDSim_SetValue(td);
        int32_t c1 = 0, c0 = 0;
        ASSERT_EQ(MM_TDSimulation(c1, c0, 0, {}), 1);
        EXPECT_NEAR(recorded("Transient"), run.volts, 0.01) << run.limit;
    }
    // A Monte Carlo afterwards loads its own circuits: the transient is still read where it ended.
    oxl::mm::testing::setMonteCarlo("R1", 10, 2);
    ASSERT_EQ(MM_MonteCarlo(0, {}), 1);
    EXPECT_NEAR(recorded("Transient"), 1 - std::exp(-3.0), 0.01);
    ASSERT_EQ(MM_BPSimulation(), 1);
    EXPECT_NEAR(recorded("Bias point"), 1.0, 1e-3);
    setJobFolder({});
}

TEST_F(MixsimEngine, ReportsAndRecordsNeverWriteThroughAPlantedLink) {
    QTemporaryDir job, elsewhere;
    setJobFolder(job.path().toStdString());
    const QString mine = elsewhere.filePath("mine.txt");
    std::ofstream(mine.toStdString()) << "the user's own\n";
    auto untouched = [&] {
        std::ifstream in(mine.toStdString());
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) ==
               "the user's own\n";
    };
    // The report file of the job folder: neither emptied by the preprocess nor appended to by an analysis.
    ASSERT_TRUE(QFile::link(mine, job.filePath("MixMode.out")));
    build(divider());
    ProbeRecord tp = addProbe(0x4080, "OUT");
    SenSty sens{1};
    MM_SenSty_SetValue(sens);
    MM_Sensitivity({});
    EXPECT_TRUE(untouched());
    EXPECT_TRUE(QFileInfo(job.filePath("MixMode.out")).isSymLink());
    // The value record file, replaced by a link after it was opened.
    const std::filesystem::path values = job.filePath("values.TPS").toStdString();
    std::ofstream(values) << "OXTPS 1\n";
    ASSERT_EQ(MM_TestpointOpen(values), 1);
    std::filesystem::remove(values);
    ASSERT_TRUE(QFile::link(mine, QString::fromStdString(values.string())));
    ASSERT_EQ(MM_BPSimulation(), 1);
    EXPECT_TRUE(MM_SaveTp(tp));  // the value is still shown and kept in the list
    EXPECT_TRUE(untouched());
    setJobFolder({});
}

TEST_F(MixsimEngine, MonteCarloWithAFixedSeedRepeatsItsDraws) {
    QTemporaryDir dir;
    setJobFolder(dir.path().toStdString());
    const std::filesystem::path out = dir.filePath("MixMode.out").toStdString();
    build(divider());
    addProbe(0x4080, "OUT");
    TDSim td;
    MM_TDSim_GetValue(td);
    td.stepTime = 10e-6f;
    td.timeLimit = 100e-6f;
    MM_TDSim_SetValue(td);
    oxl::mm::testing::setMonteCarlo("R2", 10, 4, 1);  // output measure 1: the maximum
    auto section = [&] {
        std::ifstream in(out);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text;
    };
    setMonteCarloSeed(1234);
    ASSERT_EQ(MM_MonteCarlo(0, {}), 1);
    const std::string first = section();
    EXPECT_NE(first.find("Seed: 1234"), std::string::npos) << first;
    const size_t at = first.find("TP1 values: ");
    ASSERT_NE(at, std::string::npos) << first;
    std::istringstream values(first.substr(at + 12, first.find('\n', at) - at - 12));
    int count = 0;
    for (std::string v; std::getline(values, v, ',');) {
        const double x = std::atof(v.c_str());
        EXPECT_GE(x, 10 * 2.7 / 3.7 - 1e-3);
        EXPECT_LE(x, 10 * 3.3 / 4.3 + 1e-3);
        ++count;
    }
    EXPECT_EQ(count, 4);
    // Mean and sigma become recorded values.
    std::filesystem::path tps = dir.filePath("mc.TPS").toStdString();
    MM_TestpointSave(tps);
    std::ifstream rec(tps);
    std::string text((std::istreambuf_iterator<char>(rec)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("TP1 mean;"), std::string::npos);
    EXPECT_NE(text.find("TP1 sigma;"), std::string::npos);

    // The same seed draws the same values.
    std::filesystem::remove(out);
    ASSERT_EQ(MM_MonteCarlo(0, {}), 1);
    const std::string second = section();
    EXPECT_EQ(second.substr(second.find("TP1 values: ")), first.substr(at));
    setMonteCarloSeed(0);
    setJobFolder({});
}
