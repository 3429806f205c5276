/*
 * Builds small kernel designs for tests from plain names, so a test can describe a circuit without
 * handling kernel ids. A test calls newDesign() first, since the builders need an open database;
 * they then act on whichever circuit is current. Net and symbol names resolve through two maps
 * that hold ids of the open database, so repeated names share one object. Sub-circuits are built
 * with circuit(), parts and ports(), then the test makes the outer circuit current again and
 * places them with instance().
 */
#include "mixsim/tests/circuit_fixture.h"

#include "mixsim/circuit/sim_preprocess.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "shared/spicedata/records.h"

namespace oxl::mixsim::testing {

CircuitTest::CircuitTest() {
    mm::setFunctionFolder(std::filesystem::path(OXL_SOURCE_DIR) / "data/template/LIB");
    mm::setJobFolder(dir.path().toStdString());
}

// The engine shuts down while the database and job folder still exist; the member dir is destroyed
// only after this body.
CircuitTest::~CircuitTest() {
    mm::MM_Exit();
    SimCircuit() = CircuitState{};
    DB_DiscardDataBase();
}

void CircuitTest::newDesign() {
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    ASSERT_NE(DB_CreateDataBase("SimTest", circuit, page), 0);
    mainHier = DB_CurHier();
    // Cached ids belong to the previous database, and a test may call this repeatedly, so stale
    // entries would wire new parts to wrong ids.
    nets.clear();
    symbols.clear();
    mm::MM_Exit();
    mm::MM_Init();
    window.module().UserHierId = mainHier;
}

int32_t CircuitTest::symbol(const std::string& name, int32_t function,
                            const std::vector<std::string>& entries) {
    const int32_t sym = S_CreateSymbol(0, name.c_str());
    EXPECT_NE(sym, 0);
    EXPECT_NE(S_ChangeSimCode(sym, function), 0);
    for (size_t e = 0; e < entries.size(); ++e) {
        // Entry numbers start at 1 and positions step by 254000: three entries sit at x = 0,
        // 254000 and 508000.
        EXPECT_NE(S_InsertEntry(sym, int32_t(e + 1), int32_t(e) * 254000, 0), 0);
        EXPECT_NE(S_ChangeEntrySimName(sym, int32_t(e + 1), entries[e].c_str()), 0);
    }
    return sym;
}

int32_t CircuitTest::net(const std::string& name) {
    // The circuit is part of the key: "SPL0" in two circuits gives two separate nets.
    const auto key = std::make_pair(DB_CurHier(), name);
    if (auto it = nets.find(key); it != nets.end()) return it->second;
    const int32_t id = N_CreateNet(0, 5, name.c_str());
    EXPECT_NE(id, 0) << name;
    nets[key] = id;
    return id;
}

int32_t CircuitTest::comp(const std::string& name, int32_t function, const Pins& pins) {
    // Function -1 with pins A and B gives "S_-1_A_B"; net names stay out of the key, so
    // differently wired parts share a symbol.
    std::string key = "S_" + std::to_string(function);
    std::vector<std::string> entries;
    for (const auto& p : pins) {
        key += "_" + p.first;
        entries.push_back(p.first);
    }
    if (!symbols.count(key)) symbols[key] = symbol(key, function, entries);
    const int32_t c = C_CreateComponent(0, name.c_str(), 1, 0, symbols[key], 1, 0, 0, 0);
    EXPECT_NE(c, 0) << name;
    for (size_t k = 0; k < pins.size(); ++k)
        if (!pins[k].second.empty()) {
            EXPECT_NE(N_CreateNode(net(pins[k].second), 0, c, int32_t(k + 1), 0, 0), 0);
        }
    return c;
}

int32_t CircuitTest::instance(const std::string& name, const std::string& sub,
                              const std::vector<std::string>& netNames) {
    // The key ignores the pin count, so the first instance of a sub-circuit fixes the number of
    // entries for later ones.
    const std::string key = "SUBSYM_" + sub;
    if (!symbols.count(key))
        symbols[key] = symbol(key, 0, std::vector<std::string>(netNames.size(), std::string()));
    const int32_t c = C_CreateComponent(0, name.c_str(), 1, 0, symbols[key], 1, 0, 0, 0);
    EXPECT_NE(c, 0) << name;
    const int32_t texts = C_CompTextArray(c);
    const std::string tag = "X," + sub + ",hierarchy";
    EXPECT_NE(OA_Add(texts, I_MakeText(0, 0, 0, 100, 100, tag.c_str(), 32, 0, 0)), 0);
    for (size_t k = 0; k < netNames.size(); ++k) {
        const int32_t t = I_MakeText(0, 0, 0, 100, 100, std::to_string(k + 1).c_str(), 32, 0, 0);
        // The link ties the port number text to its pin; an open pin gets the text too, just no
        // node.
        I_ChangeItemLink(t, int32_t(k + 1));
        OA_Add(texts, t);
        if (!netNames[k].empty()) {
            EXPECT_NE(N_CreateNode(net(netNames[k]), 0, c, int32_t(k + 1), 0, 0), 0);
        }
    }
    return c;
}

int32_t CircuitTest::circuit(const std::string& name) {
    const int32_t h = DB_CreateHierarchy(0, name.c_str());
    EXPECT_NE(h, 0) << name;
    EXPECT_NE(DB_SetCurHier(h), 0);
    EXPECT_NE(DB_SetCurPage(DB_CreatePage(0, "P1")), 0);
    return h;
}

void CircuitTest::ports(const std::vector<std::string>& netNames) {
    std::vector<spicedata::SubcircuitNode> list;
    for (const std::string& n : netNames) list.push_back({net(n), QString::fromStdString(n), QString(), 0});
    // Starts nonzero so that the check below proves the save reported success.
    int32_t s = 1;
    spicedata::SaveSubcircuitNodes(s, list);
    EXPECT_EQ(s, 0);
}

void CircuitTest::work(int32_t object, const std::string& text) {
    const int32_t map = O_GetFileMap(object);
    int32_t f = OM_FindName(map, "MIXSIM_WORK");
    if (f <= 0) f = FO_CreateFile(object, 0, "MIXSIM_WORK");
    ASSERT_GT(f, 0);
    FO_SetLength(object, f, 0);
    FO_Seek(object, f, 0, 0);
    if (!text.empty()) {
        ASSERT_EQ(FO_Write(object, f, text.data(), int32_t(text.size())), int32_t(text.size()));
    }
}

std::string CircuitTest::readWork(int32_t object) {
    const int32_t map = object ? O_GetFileMap(object) : 0;
    const int32_t f = map ? OM_FindName(map, "MIXSIM_WORK") : 0;
    if (f <= 0) return "<none>";
    std::string s(size_t(std::max(0, FO_GetLength(object, f))), '\0');
    FO_Seek(object, f, 0, 0);
    if (!s.empty()) FO_Read(object, f, s.data(), int32_t(s.size()));
    return s;
}

void CircuitTest::saveAndReopen() {
    const std::string path = (dir.path() + QStringLiteral("/design.oxd")).toStdString();
    const int32_t shown = DB_CurHier();
    ASSERT_NE(DB_SaveDataBase(path.c_str()), 0) << K_LastError();
    ASSERT_NE(DB_LoadDataBase(path.c_str()), 0) << K_LastError();
    // Returns to the circuit that was current before the reload.
    DB_SetCurHier(shown);
}

}  // namespace oxl::mixsim::testing
