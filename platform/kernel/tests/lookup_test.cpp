// The constant-time look-ups beside the ordered maps must answer exactly as the maps do, whatever the ids:
// random creations, deletions and renumberings of nets and nodes checked against a plain model.
#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "oxlkrn/component_reads.h"
#include "platform/kernel/tests/kernel_fixture.h"

namespace {

class LookupTest : public KernelTest {};

struct ModelNode {
    int32_t net, comp, entry;
};

TEST_F(LookupTest, FindsAndWalksMatchAModelUnderRandomChanges) {
    std::mt19937 rng(2026);
    // Ids near one another, far above the count and negative, so that every path of the index is taken.
    auto pickId = [&rng]() -> int32_t {
        switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
            case 0:
                return -std::uniform_int_distribution<int32_t>(1, 50)(rng);
            case 1:
                return std::uniform_int_distribution<int32_t>(100000, 100050)(rng);
            default:
                return std::uniform_int_distribution<int32_t>(1, 120)(rng);
        }
    };
    std::set<int32_t> nets;
    std::map<int32_t, ModelNode> nodes;
    auto checkAll = [&](int step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(walk(DB_NetMap()), std::vector<int32_t>(nets.begin(), nets.end()));
        for (int32_t net : nets) {
            std::vector<int32_t> expected;
            for (const auto& [id, n] : nodes)
                if (n.net == net) expected.push_back(id);
            ASSERT_EQ(walk(N_NodeMap(net)), expected) << "net " << net;
        }
        std::map<std::pair<int32_t, int32_t>, int32_t> lowest;  // the lowest node id of each pin
        for (const auto& [id, n] : nodes) lowest.emplace(std::make_pair(n.comp, n.entry), id);
        for (int32_t comp = 1; comp <= 12; ++comp)
            for (int32_t entry = 1; entry <= 9; ++entry) {
                int32_t net = -1;
                const auto it = lowest.find({comp, entry});
                const int32_t id = N_FindCompEntry(comp, entry, net);
                ASSERT_EQ(id, it == lowest.end() ? 0 : it->second) << comp << "/" << entry;
                ASSERT_EQ(net, id ? nodes.at(id).net : 0);
            }
        // The bulk read answers as the single look-ups, entry 0 and entries without nodes included.
        const int32_t entries[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        for (int32_t comp = 0; comp <= 12; ++comp) {
            int32_t nets[11], found = 0;
            std::fill(std::begin(nets), std::end(nets), -1);
            const int32_t count = N_ReadCompNets(comp, 11, entries, nets);
            for (int k = 0; k < 11; ++k) {
                int32_t net = -1;
                found += N_FindCompEntry(comp, entries[k], net) != 0 ? 1 : 0;
                ASSERT_EQ(nets[k], net) << comp << "/" << entries[k];
            }
            ASSERT_EQ(count, found) << comp;
        }
        for (int32_t probe = -60; probe <= 130; ++probe) {
            ASSERT_EQ(OM_Object(DB_NetMap(), probe) != 0, nets.count(probe) == 1) << "net " << probe;
            KNodeRecord rec;
            const auto n = nodes.find(probe);
            for (int32_t net : {1, 2, 50}) {
                const bool there = n != nodes.end() && n->second.net == net;
                ASSERT_EQ(N_ReadNode(net, probe, rec) != 0, there) << "node " << probe << " of net " << net;
            }
        }
    };
    for (int step = 0; step < 3000; ++step) {
        // Phases of growth and of mostly deletions, so that the indexes also shrink.
        int op = std::uniform_int_distribution<int>(0, 9)(rng);
        if ((step / 500) % 2 == 1) op = op < 2 ? 8 : op < 8 ? 6 : op;
        if (op <= 1) {
            const int32_t id = pickId();
            const bool created = N_CreateNet(id, 0, "") == id;
            ASSERT_EQ(created, nets.count(id) == 0);
            nets.insert(id);
        } else if (op <= 5 && !nets.empty()) {
            const int32_t net =
                *std::next(nets.begin(), std::uniform_int_distribution<size_t>(0, nets.size() - 1)(rng));
            const int32_t id = pickId(), comp = std::uniform_int_distribution<int32_t>(1, 12)(rng),
                          entry = std::uniform_int_distribution<int32_t>(1, 9)(rng);
            const bool created = N_CreateNode(net, id, comp, entry, 0, 0) == id;
            ASSERT_EQ(created, nodes.count(id) == 0);
            if (created) nodes[id] = {net, comp, entry};
        } else if (op <= 7 && !nodes.empty()) {
            const auto it =
                std::next(nodes.begin(), std::uniform_int_distribution<size_t>(0, nodes.size() - 1)(rng));
            ASSERT_EQ(OM_Delete(N_NodeMap(it->second.net), it->first), 1);
            nodes.erase(it);
        } else if (op == 8 && !nets.empty()) {
            const int32_t net =
                *std::next(nets.begin(), std::uniform_int_distribution<size_t>(0, nets.size() - 1)(rng));
            ASSERT_EQ(OM_Delete(DB_NetMap(), net), 1);
            nets.erase(net);
            std::erase_if(nodes, [net](const auto& n) { return n.second.net == net; });
        } else if (op == 9 && !nets.empty()) {
            const int32_t from =
                *std::next(nets.begin(), std::uniform_int_distribution<size_t>(0, nets.size() - 1)(rng));
            const int32_t to = pickId();
            const int32_t got = OM_ChangeId(DB_NetMap(), from, to);
            ASSERT_EQ(got, nets.count(to) == 0 ? to : 0);
            if (got) {
                nets.erase(from);
                nets.insert(to);
                for (auto& [id, n] : nodes)
                    if (n.net == from) n.net = to;
            }
        }
        if (step % 50 == 0) checkAll(step);
    }
    checkAll(3000);
}

// A large map emptied from the front and filled again: walks, finds and the lowest free id stay right while
// the store's vector grows and shrinks, with ids below 1 and far above the count beside it.
TEST_F(LookupTest, LargeMapEmptiedFromTheFrontAndFilledAgain) {
    const int32_t map = DB_NetMap();
    std::set<int32_t> model;
    auto create = [&](int32_t id) {
        ASSERT_EQ(N_CreateNet(id, 0, ""), id);
        model.insert(id);
    };
    auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        ASSERT_EQ(walk(map), std::vector<int32_t>(model.begin(), model.end()));
        for (int32_t probe : {-7, -2, -1, 1, 2, 100, 1500, 2999, 3000, 3001, 6020, 9000000})
            ASSERT_EQ(OM_Object(map, probe) != 0, model.count(probe) == 1) << probe;
    };
    for (int32_t id : {9000000, -7, -1}) create(id);
    for (int32_t id = 1; id <= 3000; ++id) create(id);
    check("filled");
    // as a caller that always deletes the first object of the walk
    while (model.size() > 40) {
        int32_t pos = OM_GetFirst(map);
        const int32_t first = OM_SearchMask(map, pos, 0, 0);
        ASSERT_EQ(first, *model.begin());
        ASSERT_EQ(OM_Delete(map, first), 1);
        model.erase(first);
    }
    check("emptied");
    for (int i = 0; i < 5; ++i) {
        int32_t lowest = 1;
        while (model.count(lowest)) ++lowest;
        ASSERT_EQ(N_CreateNet(0, 0, ""), lowest);
        model.insert(lowest);
    }
    for (int32_t id = 100; id <= 2000; id += 7) create(id);
    create(6020);
    check("filled again");
}

// The name index: objects that share a name are found in id order, whatever order they took it in, as
// names are given, taken away and given back, objects deleted, and after a save and load.
TEST_F(LookupTest, ObjectsSharingANameAreFoundInIdOrder) {
    const int32_t sym = S_CreateSymbol(0, "SYM");
    ASSERT_NE(sym, 0);
    for (int32_t id : {30, 5, 17, 2, 9})
        ASSERT_EQ(C_CreateComponent(id, id == 9 ? "U2" : "U1", 1, 0, sym, 1, 0, 0, 0), id);
    auto named = [](const char* name) {
        std::vector<int32_t> ids;
        int32_t pos = OM_GetFirst(DB_SchCompMap());
        while (int32_t id = OM_SearchName(DB_SchCompMap(), pos, name)) ids.push_back(id);
        return ids;
    };
    auto rename = [](int32_t id, const char* name) {
        return O_Rename(OM_Object(DB_SchCompMap(), id), name) != 0;
    };
    EXPECT_EQ(named("U1"), (std::vector<int32_t>{2, 5, 17, 30}));
    EXPECT_EQ(named("U2"), std::vector<int32_t>{9});
    EXPECT_EQ(OM_FindName(DB_SchCompMap(), "U1"), 2);

    ASSERT_TRUE(rename(5, "U2"));
    ASSERT_TRUE(rename(17, "U3"));
    ASSERT_TRUE(rename(9, "U1"));
    EXPECT_EQ(named("U1"), (std::vector<int32_t>{2, 9, 30}));
    EXPECT_EQ(named("U2"), std::vector<int32_t>{5});
    ASSERT_TRUE(OM_Delete(DB_SchCompMap(), 2));
    ASSERT_TRUE(OM_Delete(DB_SchCompMap(), 30));
    EXPECT_EQ(named("U1"), std::vector<int32_t>{9});
    ASSERT_TRUE(rename(9, "U3"));
    EXPECT_EQ(named("U1"), std::vector<int32_t>{});
    EXPECT_EQ(OM_FindName(DB_SchCompMap(), "U1"), 0);
    ASSERT_TRUE(rename(5, "U3"));
    EXPECT_EQ(named("U3"), (std::vector<int32_t>{5, 9, 17}));

    ASSERT_TRUE(DB_SaveDataBase(path("NAMES.OPB").c_str()));
    ASSERT_NE(DB_LoadDataBase(path("NAMES.OPB").c_str()), 0);
    EXPECT_EQ(named("U3"), (std::vector<int32_t>{5, 9, 17}));
    EXPECT_EQ(named("U2"), std::vector<int32_t>{});
}

}  // namespace
