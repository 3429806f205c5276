// The constant-time look-ups beside the ordered maps must answer exactly as the maps do, whatever the ids:
// random creations, deletions and renumberings of nets and nodes checked against a plain model.
#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <set>
#include <string>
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

// The name index and the names themselves against a model: names of every length around what an object
// and an index slot hold in place (six and seven bytes) and beyond, sharing long prefixes and holding the
// separator and micro sign bytes, given, changed and taken away at random, the table growing and objects
// leaving it from every position of a probe run; and after a save and load.
TEST_F(LookupTest, NameFindsAndReadsMatchAModelUnderRandomRenames) {
    const int32_t sym = S_CreateSymbol(0, "SYM");
    ASSERT_NE(sym, 0);
    std::mt19937 rng(60);
    const std::string alphabet = std::string("AB1") + char(0x80) + char(181);
    auto pickName = [&]() {
        std::string name;
        const size_t size = std::uniform_int_distribution<size_t>(1, 10)(rng);
        for (size_t i = 0; i < size; ++i)
            name += i < 5 && size > 7 ? 'L' : alphabet[std::uniform_int_distribution<size_t>(0, 4)(rng)];
        return name;
    };
    std::map<int32_t, std::string> model;  // id -> name
    const int32_t map = DB_SchCompMap();
    auto check = [&](const std::string& when) {
        SCOPED_TRACE(when);
        std::map<std::string, std::vector<int32_t>> byName;
        for (const auto& [id, name] : model) byName[name].push_back(id);
        for (const auto& [name, ids] : byName) {
            std::vector<int32_t> found;
            int32_t pos = OM_GetFirst(DB_SchCompMap());
            while (int32_t id = OM_SearchName(DB_SchCompMap(), pos, name.c_str())) found.push_back(id);
            ASSERT_EQ(found, ids) << name;
        }
        for (int k = 0; k < 40; ++k) {
            const std::string name = pickName();
            ASSERT_EQ(OM_FindName(DB_SchCompMap(), name.c_str()),
                      byName.count(name) ? byName[name].front() : 0)
                << name;
        }
        for (const auto& [id, name] : model) {
            KComponentRecord rec;
            ASSERT_EQ(C_ReadComponent(id, rec), 1);
            ASSERT_EQ(std::string(rec.name), name) << id;
        }
    };
    OM_FindName(map, "L");  // the index is made now and kept up to date from here on
    for (int step = 0; step < 4000; ++step) {
        const int32_t id = std::uniform_int_distribution<int>(0, 9)(rng) == 0
                               ? -std::uniform_int_distribution<int32_t>(1, 20)(rng)
                               : std::uniform_int_distribution<int32_t>(1, 400)(rng);
        const int op = std::uniform_int_distribution<int>(0, 2)(rng);
        const std::string name = pickName();
        if (op == 0) {
            const bool made = C_CreateComponent(id, name.c_str(), 1, 0, sym, 1, 0, 0, 0) == id;
            ASSERT_EQ(made, model.count(id) == 0);
            if (made) model[id] = name;
        } else if (op == 1) {
            ASSERT_EQ(O_Rename(OM_Object(map, id), name.c_str()) != 0, model.count(id) == 1);
            if (model.count(id)) model[id] = name;
        } else {
            ASSERT_EQ(OM_Delete(map, id) != 0, model.count(id) == 1);
            model.erase(id);
        }
        if (step % 200 == 0) check("step " + std::to_string(step));
    }
    check("end");
    ASSERT_TRUE(DB_SaveDataBase(path("RENAMES.OPB").c_str()));
    ASSERT_NE(DB_LoadDataBase(path("RENAMES.OPB").c_str()), 0);
    check("loaded");
}

// Per-pin finds and walks over component ids of every kind (in the indexed part, far above the count,
// negative), components with many pins, nodes moved between pins and deleted: checked against a model
// after every step, in both node views.
TEST_F(LookupTest, PinFindsAndWalksMatchAModelForEveryKindOfComponentId) {
    const int32_t sym = S_CreateSymbol(0, "SYM");
    for (int32_t id = 1; id <= 6; ++id) ASSERT_EQ(C_CreateComponent(id, "U", 1, 0, sym, 1, 0, 0, 0), id);
    const int32_t comps[] = {-3, -1, 1, 2, 5, 6, 40, 100000};
    const int32_t net = N_CreateNet(0, 0, "N");
    std::mt19937 rng(38);
    std::map<int32_t, std::array<std::pair<int32_t, int32_t>, 2>> nodes;  // id -> (comp, entry) per view
    auto pick = [&]() {
        return std::make_pair(comps[std::uniform_int_distribution<int>(0, 7)(rng)],
                              std::uniform_int_distribution<int32_t>(1, 7)(rng));
    };
    auto check = [&](int step) {
        SCOPED_TRACE(step);
        for (int32_t view : {0, 1}) {
            N_SetNodeView(view);
            for (int32_t comp : comps) {
                for (int32_t entry = 0; entry <= 8; ++entry) {
                    int32_t lowest = 0;
                    std::set<int32_t> at;
                    for (const auto& [id, n] : nodes) {
                        const auto& [c, e] = n[size_t(view)];
                        if (c != comp || (entry != 0 && e != entry)) continue;
                        at.insert(id);
                        if (e == entry && lowest == 0) lowest = id;
                    }
                    int32_t found = -1;
                    ASSERT_EQ(N_FindCompEntry(comp, entry, found), lowest)
                        << view << ":" << comp << "/" << entry;
                    // The walk of the pin marks exactly its nodes.
                    ASSERT_EQ(N_MaskAllNodes(0, 64), 1);
                    ASSERT_EQ(N_MaskCompNodes(comp, entry, 64, 64, 0, 0), 1);
                    std::set<int32_t> marked;
                    for (const auto& [id, n] : nodes) {
                        KNodeRecord rec;
                        ASSERT_EQ(N_ReadNode(net, id, rec), 1);
                        if (rec.status & 64) marked.insert(id);
                    }
                    ASSERT_EQ(marked, at) << view << ":" << comp << "/" << entry;
                }
            }
        }
        N_SetNodeView(0);
    };
    for (int step = 0; step < 600; ++step) {
        const int op = std::uniform_int_distribution<int>(0, 9)(rng);
        if (op <= 4 || nodes.empty()) {
            const auto sch = pick(), lay = pick();
            const int32_t id = N_CreateNode(net, 0, sch.first, sch.second, lay.first, lay.second);
            ASSERT_NE(id, 0);
            nodes[id] = {sch, lay};
        } else {
            const auto it =
                std::next(nodes.begin(), std::uniform_int_distribution<size_t>(0, nodes.size() - 1)(rng));
            if (op <= 7) {
                const int32_t view = op == 7 ? 1 : 0;
                const auto to = pick();
                N_SetNodeView(view);
                ASSERT_EQ(N_ChangeNode(net, it->first, to.first, to.second), 1);
                N_SetNodeView(0);
                it->second[size_t(view)] = to;
            } else {
                ASSERT_EQ(OM_Delete(N_NodeMap(net), it->first), 1);
                nodes.erase(it);
            }
        }
        if (step % 100 == 0) check(step);
    }
    check(600);
}

// A circuit deleted whole and made again under the same id: the new components, nets and nodes take the
// same ids but are new objects (fresh handles, their own names and pins); the old handles answer nothing.
TEST_F(LookupTest, ACircuitDeletedWholeIsMadeAgainUnderItsIds) {
    const int32_t sym = S_CreateSymbol(0, "SYM");
    const int32_t hier = DB_HierarchyMap(), top = DB_CurHier();
    struct Made {
        int32_t circuit, comp, net, nodes;
    };
    auto make = [&](const char* prefix, int32_t count) {
        EXPECT_EQ(DB_CreateHierarchy(-100, "FLAT"), -100);
        EXPECT_NE(DB_SetCurHier(-100), 0);
        EXPECT_NE(DB_SetCurPage(DB_CreatePage(1, "P")), 0);
        for (int32_t i = 1; i <= count; ++i) {
            const std::string name = prefix + std::to_string(i);
            EXPECT_EQ(C_CreateComponent(0, name.c_str(), 1, 0, sym, 1, 0, 0, 0), i);
            EXPECT_EQ(N_CreateNet(0, 1, name.c_str()), i);
        }
        for (int32_t i = 1; i <= count; ++i) {
            EXPECT_EQ(N_CreateNode(i, 0, i, 1, 0, 0), 2 * i - 1);
            EXPECT_EQ(N_CreateNode(i, 0, i % count + 1, 2, 0, 0), 2 * i);
        }
        Made m{OM_Object(hier, -100), OM_Object(DB_SchCompMap(), 3), OM_Object(DB_NetMap(), 3), N_NodeMap(3)};
        DB_SetCurHier(top);
        return m;
    };
    const Made first = make("A", 300);
    ASSERT_EQ(OM_Delete(hier, -100), 1);
    for (int32_t h : {first.circuit, first.comp, first.net}) EXPECT_EQ(O_GetName(h), nullptr);
    EXPECT_TRUE(walk(first.nodes).empty());
    const Made second = make("B", 200);
    for (int32_t h : {second.circuit, second.comp, second.net, second.nodes})
        for (int32_t old : {first.circuit, first.comp, first.net, first.nodes}) EXPECT_NE(h, old);
    EXPECT_EQ(O_GetName(first.comp), nullptr);
    EXPECT_STREQ(O_GetName(second.comp), "B3");
    EXPECT_STREQ(O_GetName(second.net), "B3");
    ASSERT_NE(DB_SetCurHier(-100), 0);
    EXPECT_EQ(walk(DB_SchCompMap()).size(), 200u);
    EXPECT_EQ(walk(N_NodeMap(200)), (std::vector<int32_t>{399, 400}));
    EXPECT_EQ(OM_Object(DB_NetMap(), 201), 0);
    for (int32_t i = 1; i <= 200; ++i) {
        int32_t net = 0;
        EXPECT_EQ(N_FindCompEntry(i, 1, net), 2 * i - 1);
        EXPECT_EQ(net, i);
        EXPECT_EQ(N_FindCompEntry(i % 200 + 1, 2, net), 2 * i);
        EXPECT_EQ(net, i);
    }
    int32_t net = 0;
    EXPECT_EQ(N_FindCompEntry(250, 1, net), 0);
    KNodeRecord rec;
    EXPECT_EQ(N_ReadNode(3, 6, rec), 1);
    EXPECT_EQ(rec.schComp, 4);
    EXPECT_EQ(rec.schEntry, 2);
    EXPECT_EQ(rec.status, 0);
}

// A pass reads each pin's entry, node and net in turn, and the kernel keeps what it found for the next call:
// every read between changes must still answer as the plain reads of the component and its symbol do.
TEST_F(LookupTest, PassReadsFollowEveryChangeBetweenThem) {
    struct Pin {
        int32_t ok = 0, x = 0, y = 0, node = 0, net = 0, nodeOk = 0, nodeX = 0, nodeY = 0;
        bool operator==(const Pin&) const = default;
    };
    // The pass's three calls for one pin.
    auto pass = [](int32_t view, int32_t comp, int32_t entry) {
        N_SetNodeView(view);
        Pin p;
        KEntryRecord rec;
        p.ok = view == 0 ? C_ReadEntry(comp, entry, rec) : L_ReadEntry(comp, entry, rec);
        p.x = p.ok ? rec.x : 0;
        p.y = p.ok ? rec.y : 0;
        p.node = N_FindCompEntry(comp, entry, p.net);
        KNodeRecord node;
        p.nodeOk = N_ReadNode(p.net, p.node, node);
        p.nodeX = p.nodeOk ? node.x : 0;
        p.nodeY = p.nodeOk ? node.y : 0;
        N_SetNodeView(0);
        return p;
    };
    // The same from the plain reads: the component's placement, its symbol's entry (turned by quarter turns
    // anticlockwise, then mirrored across the y axis), the node map of each net.
    auto plain = [](int32_t view, int32_t comp, int32_t entry) {
        Pin p;
        int32_t x = 0, y = 0, angle = 0, status = 0, symbol = 0;
        KComponentRecord sc;
        KLayoutCompRecord lc;
        if (view == 0 && O_GetName(C_Component(comp)) && C_ReadComponent(comp, sc))
            x = sc.x, y = sc.y, angle = sc.angle, status = sc.status, symbol = sc.symbolId;
        if (view == 1 && O_GetName(L_Component(comp)) && L_ReadComponent(comp, lc))
            x = lc.x, y = lc.y, angle = lc.angle, status = lc.status, symbol = lc.packageId;
        KEntryRecord e;
        if (symbol != 0 && S_ReadEntry(symbol, entry, e)) {
            int32_t ex = e.x, ey = e.y;
            for (int32_t turned = 0; turned < angle; turned += 90000) std::tie(ex, ey) = std::pair(-ey, ex);
            if (status & 2) ex = -ex;
            p.ok = 1, p.x = x + ex, p.y = y + ey;
        }
        const int32_t nets = DB_NetMap();
        int32_t pos = OM_GetFirst(nets);
        while (int32_t net = OM_SearchMask(nets, pos, 0, 0)) {
            int32_t at = OM_GetFirst(N_NodeMap(net));
            while (int32_t node = OM_SearchMask(N_NodeMap(net), at, 0, 0)) {
                KNodeRecord r;
                N_ReadNode(net, node, r);
                if ((view == 0 ? r.schComp : r.layComp) != comp ||
                    (view == 0 ? r.schEntry : r.layEntry) != entry)
                    continue;
                if (p.node == 0 || node < p.node) p.node = node, p.net = net;
            }
        }
        if (p.node != 0) p.nodeOk = 1, p.nodeX = p.ok ? p.x : 0, p.nodeY = p.ok ? p.y : 0;
        return p;
    };
    // After a change, the pin a pass read just before it is read first: the plain reads make calls of
    // their own.
    int32_t lastView = 0, lastComp = 1, lastEntry = 1;
    auto primed = [&](int32_t view, int32_t comp, int32_t entry) {
        lastView = view, lastComp = comp, lastEntry = entry;
        pass(view, comp, entry);
    };
    auto expectSame = [](const Pin& got, const Pin& want) {
        EXPECT_TRUE(got == want) << "read " << got.ok << " " << got.x << "," << got.y << " node " << got.node
                                 << "/" << got.net << " " << got.nodeOk << " " << got.nodeX << ","
                                 << got.nodeY << ", plainly " << want.ok << " " << want.x << "," << want.y
                                 << " node " << want.node << "/" << want.net << " " << want.nodeOk << " "
                                 << want.nodeX << "," << want.nodeY;
    };
    // N_ReadNodePins answers as N_ReadNode but for the position, for every node id under every net id
    // (nodes of other nets and ids of no node included), right after a pass kept what it read; and a pass
    // after it still reads as before.
    int32_t pinsFound = 0;
    auto pinReadsMatch = [&] {
        for (int32_t view : {0, 1}) {
            N_SetNodeView(view);
            for (int32_t net : {0, 1, 2, 9})
                for (int32_t node = 0; node <= 8; ++node) {
                    SCOPED_TRACE(std::to_string(view) + ": node " + std::to_string(node) + " of net " +
                                 std::to_string(net));
                    pass(lastView, lastComp, lastEntry);
                    N_SetNodeView(view);
                    KNodeRecord pins{-1, -1, -1, -1, -1, -1, -1}, full = pins;
                    const int32_t got = N_ReadNodePins(net, node, pins);
                    ASSERT_EQ(got, N_ReadNode(net, node, full));
                    if (got) {
                        ++pinsFound;
                        EXPECT_EQ(std::tie(pins.x, pins.y), std::tuple(0, 0));
                        full.x = full.y = 0;
                    }
                    EXPECT_EQ(std::tie(pins.status, pins.schComp, pins.schEntry, pins.layComp, pins.layEntry,
                                       pins.x, pins.y),
                              std::tie(full.status, full.schComp, full.schEntry, full.layComp, full.layEntry,
                                       full.x, full.y));
                }
        }
        N_SetNodeView(0);
    };
    auto check = [&](const char* after) {
        SCOPED_TRACE(after);
        const Pin first = pass(lastView, lastComp, lastEntry);
        expectSame(first, plain(lastView, lastComp, lastEntry));
        pinReadsMatch();
        expectSame(pass(lastView, lastComp, lastEntry), first);
        for (int32_t view : {0, 1})
            for (int32_t comp : {1, 2})
                for (int32_t entry : {1, 2, 3}) {
                    SCOPED_TRACE(std::to_string(view) + ":" + std::to_string(comp) + "/" +
                                 std::to_string(entry));
                    const Pin want = plain(view, comp, entry);
                    expectSame(pass(view, comp, entry), want);
                }
    };
    const int32_t small = S_CreateSymbol(0, "SMALL"), wide = S_CreateSymbol(0, "WIDE");
    S_InsertEntry(small, 1, 10, 0);
    S_InsertEntry(small, 2, 20, 0);
    for (int32_t e = 1; e <= 3; ++e) S_InsertEntry(wide, e, 100 * e, 0);
    for (int32_t i = 1; i <= 2; ++i) {
        ASSERT_EQ(C_CreateComponent(i, "U", 1, 0, small, 1, 1000 * i, 0, 0), i);
        ASSERT_EQ(L_CreateComponent(i, "U", 1, 0, wide, 1, 1000 * i, 0, 0), i);
        ASSERT_EQ(N_CreateNet(i, 0, "N"), i);
    }
    ASSERT_EQ(N_CreateNode(1, 5, 1, 1, 1, 2), 5);
    ASSERT_EQ(N_CreateNode(2, 6, 1, 2, 2, 3), 6);
    ASSERT_EQ(N_CreateNode(2, 7, 2, 1, 2, 1), 7);
    check("made");
    // Each change right after a pass that read the pin it changes.
    primed(0, 1, 1);
    ASSERT_EQ(OM_Delete(DB_SchCompMap(), 1), 1);
    check("component deleted");
    primed(0, 1, 1);
    ASSERT_EQ(C_CreateComponent(1, "V", 1, 0, wide, 1, 5000, 0, 0), 1);
    check("another component made under its id");
    primed(1, 2, 3);
    ASSERT_EQ(OM_Delete(DB_SymbMap(), wide), 1);
    check("symbol deleted");
    primed(1, 2, 3);
    ASSERT_EQ(S_CreateSymbol(wide, "WIDE2"), wide);
    S_InsertEntry(wide, 1, 7, 0);
    S_InsertEntry(wide, 2, 8, 0);
    S_InsertEntry(wide, 3, 9, 0);
    check("symbol made again");
    primed(0, 1, 2);
    ASSERT_EQ(OM_ChangeId(DB_NetMap(), 2, 9), 9);
    KNodeRecord gone;
    EXPECT_EQ(N_ReadNode(2, 6, gone), 0);  // the pin's node under its net's old id
    check("net renumbered");
    primed(0, 1, 2);
    ASSERT_EQ(OM_ChangeId(N_NodeMap(9), 6, 4), 4);
    check("node renumbered");
    primed(0, 2, 1);
    ASSERT_EQ(OM_Delete(N_NodeMap(9), 7), 1);
    ASSERT_EQ(N_CreateNode(1, 7, 2, 1, 2, 1), 7);
    check("node moved to another net");
    // Another circuit holds other components under the same ids. The plain reads find the current circuit
    // as the pass does: which one is current shows in where its component 1 lies.
    auto entryX = [] {
        KEntryRecord r;
        return C_ReadEntry(1, 1, r) ? r.x : INT32_MIN;
    };
    constexpr int32_t kTopX = 5000 + 7, kOtherX = 300 + 10, kSideX = 4000 + 55;
    primed(0, 1, 1);
    const int32_t top = DB_CurHier(), other = DB_CreateHierarchy(0, "OTHER");
    EXPECT_EQ(entryX(), kTopX);
    ASSERT_NE(DB_SetCurHier(other), 0);
    ASSERT_NE(DB_SetCurPage(DB_CreatePage(0, "P")), 0);
    ASSERT_EQ(C_CreateComponent(1, "W", 1, 0, small, 1, 300, 0, 0), 1);
    ASSERT_EQ(N_CreateNet(1, 0, "M"), 1);
    ASSERT_EQ(N_CreateNode(1, 5, 1, 1, 0, 0), 5);
    check("other circuit");
    EXPECT_EQ(entryX(), kOtherX);
    ASSERT_NE(DB_SetCurHier(top), 0);
    EXPECT_EQ(entryX(), kTopX);
    check("back in the first circuit");
    primed(0, 1, 1);
    ASSERT_EQ(OM_ChangeId(DB_HierarchyMap(), top, 50), 50);
    EXPECT_EQ(entryX(), kTopX);
    check("current circuit renumbered");
    ASSERT_NE(DB_SetCurHier(other), 0);
    EXPECT_EQ(entryX(), kOtherX);
    ASSERT_EQ(OM_Delete(DB_HierarchyMap(), other), 1);
    EXPECT_EQ(DB_CurHier(), 0);
    EXPECT_EQ(entryX(), INT32_MIN);  // no circuit is current
    ASSERT_NE(DB_SetCurHier(50), 0);
    EXPECT_EQ(entryX(), kTopX);
    check("the other circuit deleted while current");
    // A database set aside while another is open, then brought back.
    primed(0, 1, 1);
    ASSERT_EQ(K_KeepDataBase(), 1);
    std::string circuitName = "C", pageName = "P";
    ASSERT_NE(DB_CreateDataBase("SIDE", circuitName, pageName), 0);
    EXPECT_EQ(entryX(), INT32_MIN);
    const int32_t side = S_CreateSymbol(0, "SIDE");
    S_InsertEntry(side, 1, 55, 0);
    ASSERT_EQ(C_CreateComponent(1, "S", 1, 0, side, 1, 4000, 0, 0), 1);
    EXPECT_EQ(entryX(), kSideX);
    check("another database");
    ASSERT_NE(K_BringBackDataBase(), 0);
    EXPECT_EQ(entryX(), kTopX);
    check("the database brought back");
    // A saved design loaded again over the open one.
    const std::string file = path("pass.db");
    ASSERT_EQ(DB_SaveDataBase(file.c_str()), 1);
    primed(0, 1, 1);
    ASSERT_EQ(OM_Delete(DB_SchCompMap(), 1), 1);
    ASSERT_EQ(C_CreateComponent(1, "X", 1, 0, small, 1, 9000, 0, 0), 1);
    check("changed before the load");
    ASSERT_NE(DB_LoadDataBase(file.c_str()), 0);
    check("loaded");
    // What places a pin changed in place, with no object made or deleted: a component moved, turned or
    // mirrored, an entry of its symbol moved, entries inserted before the one read, a node put on another
    // pin.
    primed(0, 1, 2);
    ASSERT_EQ(O_ChangePosition(C_Component(1), 6000, 300), 1);
    check("component moved");
    primed(0, 1, 2);
    ASSERT_EQ(C_ChangeCompDispAttr(1, 90000, 0), 1);
    check("component turned a quarter");
    primed(1, 2, 3);
    ASSERT_EQ(L_ChangeCompDispAttr(2, 180000, 1), 1);
    check("layout component turned and mirrored");
    primed(1, 2, 3);
    ASSERT_EQ(O_ChangePosition(L_Component(2), 7000, -200), 1);
    check("layout component moved");
    primed(0, 1, 2);
    ASSERT_EQ(C_ChangeCompDispAttr(1, 270000, 1), 1);
    check("component turned back and mirrored");
    primed(0, 1, 2);
    ASSERT_EQ(O_ChangePosition(S_Entry(wide, 2), 77, 33), 1);
    check("entry moved");
    primed(1, 2, 3);
    ASSERT_EQ(S_InsertEntry(wide, 1, 5, -40), 1);
    check("entry inserted before the one read");
    primed(1, 2, 3);
    ASSERT_EQ(N_SetNodeView(1), 0);
    ASSERT_EQ(N_ChangeNode(9, 4, 1, 2), 1);  // the layout pin of node 4 (read just before) moves
    N_SetNodeView(0);
    check("node put on another pin");
    EXPECT_GT(pinsFound, 100);
}

// Numbered names of one prefix lie next to each other in the name index: names that differ only in their
// digits' count or in digits past the ninth, and prefixes whose runs meet, are still told apart, and
// deletions inside a run leave the rest found.
TEST_F(LookupTest, NumberedNamesAreFoundAsAnyOther) {
    const int32_t sym = S_CreateSymbol(0, "SYM");
    std::vector<std::string> names;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    // GCC 12 falsely reports the string copies it inlines here (a known false positive).
    for (int32_t i = 0; i < 3000; ++i) names.push_back("R" + std::to_string(i));
    for (int32_t i = 0; i < 3000; ++i) names.push_back("C" + std::to_string(i));
#pragma GCC diagnostic pop
    for (const char* n : {"R01", "R001", "R0", "00", "0", "7", "R1234567890", "R2234567890", "R12345678901",
                          "LONGPREFIX_17", "LONGPREFIX_017", "X9"})
        names.push_back(n);
    std::map<std::string, std::vector<int32_t>> model;
    int32_t id = 0;
    for (const std::string& n : names) {
        ASSERT_EQ(C_CreateComponent(++id, n.c_str(), 1, 0, sym, 1, 0, 0, 0), id);
        model[n].push_back(id);
    }
    ASSERT_EQ(C_CreateComponent(++id, "R17", 1, 0, sym, 1, 0, 0, 0), id);  // a name held twice
    model["R17"].push_back(id);
    auto named = [](const std::string& name) {
        std::vector<int32_t> ids;
        int32_t pos = OM_GetFirst(DB_SchCompMap());
        while (int32_t at = OM_SearchName(DB_SchCompMap(), pos, name.c_str())) ids.push_back(at);
        return ids;
    };
    auto check = [&](const char* after) {
        SCOPED_TRACE(after);
        for (const auto& [name, ids] : model) ASSERT_EQ(named(name), ids) << name;
        for (const char* absent : {"R3000", "C3000", "R0001", "000", "R1234567891", "LONGPREFIX_0017", "X09"})
            EXPECT_EQ(OM_FindName(DB_SchCompMap(), absent), model.count(absent) ? model[absent][0] : 0)
                << absent;
    };
    check("made");
    // Every third component of each run goes.
    for (int32_t i = 0; i < 3000; i += 3) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        for (const std::string& n : {"R" + std::to_string(i), "C" + std::to_string(i)}) {
#pragma GCC diagnostic pop
            const int32_t gone = model[n].front();
            ASSERT_EQ(OM_Delete(DB_SchCompMap(), gone), 1);
            model[n].erase(model[n].begin());
            if (model[n].empty()) model.erase(n);
        }
    }
    check("deleted");
    ASSERT_NE(O_Rename(OM_Object(DB_SchCompMap(), model["R01"][0]), "R3000"), 0);
    model["R3000"] = model["R01"];
    model.erase("R01");
    check("renamed");
}

}  // namespace
