#include "mixsim/circuit/sim_hier.h"

#include <QByteArray>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "spice/data/hierarchy.h"
#include "spice/data/records.h"
#include "spice/data/spice_tag.h"

namespace oxl::mixsim {

namespace {

QString kernelText(const char* s) {
    return s ? compat::fromAnsi(s) : QString();
}

// Makes a hierarchy current again whatever path a step leaves by.
class KeepHierarchy {
public:
    KeepHierarchy() : hier_(DB_CurHier()) {}
    ~KeepHierarchy() {
        if (hier_ != 0) DB_SetCurHier(hier_);
    }

private:
    int32_t hier_;
};

// The sub-circuit a component stands for (its own SPICE tag: kind "X", source "hierarchy"); 0 when none.
int32_t subCircuitOf(int32_t component) {
    int32_t status = 1;
    spice::SpiceTagRec tag;
    spice::ReadComponentSpiceTag(status, component, tag);
    if (status != 0 || tag.Kind.trimmed() != u"X" || tag.Source.trimmed() != u"hierarchy") return 0;
    const int32_t h =
        OM_FindNameMask(DB_HierarchyMap(), compat::toAnsi(tag.Code.trimmed()).constData(), 0, 0);
    return h >= 1 ? h : 0;
}

// The own name of a flat name: the part after the last ":".
QStringView ownName(const QString& flatName) {
    const qsizetype colon = flatName.lastIndexOf(u':');
    return colon < 0 ? QStringView(flatName) : QStringView(flatName).mid(colon + 1);
}

}  // namespace

namespace {

// One circuit's components in map order with their sub-circuits (the component's own tag, else its
// symbol's), read once however often the circuit is placed.
struct CircuitComp {
    int32_t id = 0, symbol = 0, sub = 0;
    QString name;
};
using CircuitComps = std::vector<CircuitComp>;

// Reads circuit h (made current) into `known`; nullptr when it cannot be made current.
const CircuitComps* readCircuitComps(int32_t h, std::unordered_map<int32_t, CircuitComps>& known) {
    if (auto it = known.find(h); it != known.end()) return &it->second;
    if (DB_SetCurHier(h) == 0) return nullptr;
    // The tree walk clears the reach mark of each circuit it enters.
    if (const int32_t o = OM_Object(DB_HierarchyMap(), h)) O_Mask(o, 0, 512);
    CircuitComps list;
    const int32_t map = DB_SchCompMap();
    int32_t pos = OM_GetFirst(map);
    while (const int32_t c = OM_SearchMask(map, pos, 0, 0)) {
        KComponentRecord rec;
        if (C_ReadComponent(c, rec) == 0) continue;
        int32_t sub = 0, from = 0;
        QString subName;
        spicedata::FindSubHierarchy(sub, subName, from, c, rec.symbolId);
        list.push_back({c, rec.symbolId, sub >= 1 ? sub : 0, kernelText(rec.name)});
    }
    return &known.emplace(h, std::move(list)).first->second;
}

}  // namespace

void CollectFlatComponents(int32_t& status, int32_t topCircuit, std::vector<HierInstance>& inst,
                           std::vector<FlatComponent>& comps) {
    status = 1;
    inst.assign(1, HierInstance{});
    comps.assign(1, FlatComponent{});
    if (topCircuit < 1 || OM_Object(DB_HierarchyMap(), topCircuit) == 0) return;
    const int32_t before = DB_CurHier();
    // The depth-first tree of the design (the rows of the hierarchy tree text), expanded from each circuit's
    // components as read once: a circuit placed many times costs its kernel reads once.
    std::unordered_map<int32_t, CircuitComps> known;
    struct Level {
        int32_t hierarchy;
        const CircuitComps* comps;
        size_t next;
    };
    std::vector<Level> path;
    if (const CircuitComps* top = readCircuitComps(topCircuit, known)) path.push_back({topCircuit, top, 0});
    std::vector<QString> prefixes(1);  // prefixes[l]: the instance name and ":" that opens level l + 1
    // The instance whose rows come next: it is listed only when a row of its sub-circuit follows, so an
    // instance of an empty sub-circuit leaves no record behind.
    bool newInstance = true;
    int32_t pendingLevel = 1, pendingHier = topCircuit;
    int32_t last = 0;
    QString flat;  // the path's text: the prefix of the flat names of the rows that follow
    bool flatDirty = true;
    while (!path.empty()) {
        Level& at = path.back();
        if (at.next >= at.comps->size()) {
            path.pop_back();
            continue;
        }
        const CircuitComp& cc = (*at.comps)[at.next++];
        const int32_t level = int32_t(path.size()), hierarchy = at.hierarchy;
        const CircuitComps* subComps = nullptr;
        if (cc.sub != 0) {
            const bool recursive =
                std::any_of(path.begin(), path.end(), [&](const Level& l) { return l.hierarchy == cc.sub; });
            if (recursive) {
                // A circuit inside itself: nothing is listed.
                inst.assign(1, HierInstance{});
                comps.assign(1, FlatComponent{});
                if (before != 0) DB_SetCurHier(before);
                return;
            }
            subComps = readCircuitComps(cc.sub, known);
            if (!subComps) continue;
        }
        last = hierarchy;
        if (newInstance) {
            if (level == pendingLevel && hierarchy == pendingHier) {
                QString prefix;
                for (int l = 0; l < pendingLevel && size_t(l) < prefixes.size(); ++l)
                    prefix += prefixes[size_t(l)];
                inst.push_back({level, hierarchy, prefix});
            }
            newInstance = false;
        }
        if (subComps) {
            prefixes.resize(size_t(level) + 1);
            prefixes[size_t(level)] = cc.name + u':';
            flatDirty = true;
            newInstance = true;
            pendingLevel = level + 1;
            pendingHier = cc.sub;
            path.push_back({cc.sub, subComps, 0});
            continue;
        }
        if (prefixes.size() != size_t(level) || flatDirty) {
            prefixes.resize(size_t(level));
            flat.clear();
            for (const QString& p : prefixes) flat += p;
            flatDirty = false;
        }
        comps.push_back({0, hierarchy, cc.id, cc.symbol, flat + cc.name});
    }
    // The circuit of the last row is current, as a read of every row leaves it.
    const int32_t current = last != 0 ? last : before;
    if (current != 0) DB_SetCurHier(current);
    status = 0;
}

namespace {

// What one circuit's nets hold, read once however often the circuit is placed: its nets in walk order,
// each node's component (by position in `comps`) and pin, or the sub-circuit port a node stands for.
struct CircuitScan {
    struct Comp {
        QString name;
        int32_t sub = 0;
        std::vector<QString> io;  // I/O node names of the sub-circuit, index from 1
    };
    struct Node {
        size_t net = 0;  // position in `nets`
        int32_t node = 0;
        size_t comp = 0;  // position in `comps`
        int32_t pin = 0;  // the component's entry; 0 for a port
        size_t port = 0;  // index into the sub-circuit's I/O names for a port
    };
    std::vector<std::pair<int32_t, QString>> nets;  // net id, own name
    std::vector<Comp> comps;
    std::vector<Node> nodes;
};

// Reads the current circuit (`hierarchy`); false when a sub-circuit instance cannot be resolved.
bool scanCircuit(int32_t hierarchy, CircuitScan& scan) {
    std::unordered_map<int32_t, size_t> compAt;
    const int32_t netMap = DB_NetMap();
    int32_t pos = OM_GetFirst(netMap);
    while (const int32_t net = OM_SearchMask(netMap, pos, 0, 0)) {
        if (net < 1) continue;
        // Records are read as they are: no object handle is made for a name.
        KNetRecord netRec;
        if (N_ReadNet(net, netRec) == 0) continue;
        scan.nets.emplace_back(net, kernelText(netRec.name));
        const int32_t nodeMap = N_NodeMap(net);
        int32_t npos = OM_GetFirst(nodeMap);
        while (const int32_t node = OM_SearchMask(nodeMap, npos, 0, 0)) {
            KNodeRecord rec;
            if (N_ReadNode(net, node, rec) == 0 || rec.schComp == 0 || rec.schEntry == 0) continue;
            auto found = compAt.find(rec.schComp);
            if (found == compAt.end()) {
                CircuitScan::Comp ci;
                KComponentRecord compRec;
                if (C_ReadComponent(rec.schComp, compRec) == 0) return false;
                ci.name = kernelText(compRec.name);
                ci.sub = subCircuitOf(rec.schComp);
                if (ci.sub != 0) {
                    if (DB_SetCurHier(ci.sub) == 0) return false;
                    int32_t s = 1;
                    std::vector<spicedata::SubcircuitNode> list;
                    spicedata::ReadSubcircuitNodes(s, list);
                    DB_SetCurHier(hierarchy);
                    if (s != 0) return false;
                    ci.io.assign(1, QString());
                    for (const auto& n : list) ci.io.push_back(n.NodeName.left(15).trimmed());
                }
                scan.comps.push_back(std::move(ci));
                found = compAt.emplace(rec.schComp, scan.comps.size() - 1).first;
            }
            const CircuitScan::Comp& ci = scan.comps[found->second];
            CircuitScan::Node n;
            n.net = scan.nets.size() - 1;
            n.node = node;
            n.comp = found->second;
            if (ci.sub != 0) {
                const int32_t texts = C_CompTextArray(rec.schComp);
                const int32_t item = texts ? IA_SearchMaskLink(texts, 1, 32, rec.schEntry) : 0;
                if (item == 0) return false;
                KItemRecord ir;
                if (I_ReadItem(C_CompText(rec.schComp, item), ir) != 6 || !ir.text) return false;
                bool ok = false;
                const double v = kernelText(ir.text).trimmed().toDouble(&ok);
                if (!ok || !std::isfinite(v)) return false;
                const long long k = std::llround(v);
                if (k < 1 || k >= static_cast<long long>(ci.io.size())) return false;
                n.port = size_t(k);
            } else {
                n.pin = rec.schEntry;
            }
            scan.nodes.push_back(n);
        }
    }
    return true;
}

}  // namespace

void CollectNetNodes(int32_t& status, int32_t shownCircuit, const std::vector<HierInstance>& inst,
                     std::vector<NetNode>& nodes) {
    status = 1;
    nodes.assign(1, NetNode{});
    // Each circuit is read once; its instances only differ by their prefix.
    std::unordered_map<int32_t, CircuitScan> scans;
    auto walk = [&]() -> bool {
        std::vector<QString> netNames, targets;
        for (size_t h = 1; h < inst.size(); ++h) {
            const HierInstance& hi = inst[h];
            if (DB_SetCurHier(hi.Hierarchy) == 0) continue;
            auto known = scans.find(hi.Hierarchy);
            if (known == scans.end()) {
                known = scans.emplace(hi.Hierarchy, CircuitScan{}).first;
                if (!scanCircuit(hi.Hierarchy, known->second)) return false;
            }
            const CircuitScan& scan = known->second;
            netNames.clear();
            for (const auto& [id, name] : scan.nets) netNames.push_back(hi.Prefix + name);
            targets.clear();
            for (const CircuitScan::Comp& c : scan.comps) targets.push_back(hi.Prefix + c.name);
            for (const CircuitScan::Node& sn : scan.nodes) {
                const CircuitScan::Comp& ci = scan.comps[sn.comp];
                NetNode n;
                n.FlatNet = 1;
                n.Hierarchy = hi.Hierarchy;
                n.Net = scan.nets[sn.net].first;
                n.Node = sn.node;
                n.NetName = netNames[sn.net];
                if (ci.sub != 0) {
                    n.Pin = 0;
                    n.PortLink = -1;
                    n.TargetName = targets[sn.comp] + u':' + ci.io[sn.port];
                } else {
                    n.Pin = sn.pin;
                    n.PortLink = 0;
                    n.TargetName = targets[sn.comp];
                }
                nodes.push_back(std::move(n));
            }
        }
        return true;
    };
    const bool whole = walk();
    if (shownCircuit != 0) DB_SetCurHier(shownCircuit);
    if (whole) status = 0;
}

void MergePortNets(int32_t& status, std::vector<NetNode>& nodes, std::vector<NetNode>& merged) {
    status = 0;
    // Each pass resolves one level of nesting; more passes than entries means a port leads back to itself.
    for (size_t pass = 0; pass <= nodes.size() + 1; ++pass) {
        merged.assign(1, NetNode{});
        merged.reserve(nodes.size());
        QHash<QString, size_t> firstOfNet;
        firstOfNet.reserve(qsizetype(nodes.size()));
        for (size_t j = nodes.size(); j-- > 1;) firstOfNet.insert(nodes[j].NetName, j);
        bool anyPort = false;
        for (size_t e = 1; e < nodes.size(); ++e) {
            if (nodes[e].PortLink >= 0) continue;
            auto it = firstOfNet.constFind(nodes[e].TargetName);
            if (it == firstOfNet.constEnd()) {
                status = 1;
                merged.assign(1, NetNode{});
                return;
            }
            nodes[e].PortLink = int32_t(it.value());
        }
        for (size_t e = 1; e < nodes.size(); ++e) {
            if (nodes[e].FlatNet == 0) continue;
            if (nodes[e].PortLink == 0) {
                merged.push_back(nodes[e]);
                continue;
            }
            anyPort = true;
            size_t k = size_t(nodes[e].PortLink);
            const QString inner = nodes[k].NetName;
            while (k < nodes.size() && nodes[k].NetName == inner) {
                NetNode copy = nodes[k];
                copy.NetName = nodes[e].NetName;
                copy.OuterHierarchy = nodes[e].Hierarchy;
                copy.OuterNet = nodes[e].Net;
                merged.push_back(std::move(copy));
                nodes[k].FlatNet = 0;
                ++k;
            }
        }
        if (!anyPort) return;
        // The next pass starts from this one's result (and empties `merged` first).
        nodes.swap(merged);
        for (size_t i = 1; i < nodes.size(); ++i)
            if (nodes[i].PortLink != 0) nodes[i].PortLink = -1;
    }
    status = 1;
    merged.assign(1, NetNode{});
}

void MergeGroundNets(int32_t& status, const QString& groundName, std::vector<NetNode>& nodes,
                     std::vector<NetNode>& merged) {
    status = 0;
    const QString ground = groundName.trimmed();
    if (ground.isEmpty()) return;
    // Only nets whose own name is the ground name: "X1:SPL0" is ground, "SPL01" is a net of its own.
    nodes.swap(merged);
    for (size_t i = 1; i < nodes.size(); ++i) {
        const QStringView own = ownName(nodes[i].NetName);
        nodes[i].PortLink = own == ground ? int32_t(nodes[i].NetName.size() - own.size()) + 1 : 0;
    }
    merged.assign(1, NetNode{});
    merged.reserve(nodes.size());
    for (size_t i = 1; i < nodes.size(); ++i)
        if (nodes[i].PortLink != 0) {
            merged.push_back(nodes[i]);
            merged.back().NetName = groundName;
        }
    for (size_t i = 1; i < nodes.size(); ++i)
        if (nodes[i].PortLink == 0) merged.push_back(nodes[i]);
}

void CreateFlatHierarchy(int32_t& status, int32_t& id, const QString& name) {
    status = 1;
    const int32_t map = DB_HierarchyMap();
    if (OM_Object(map, id) != 0) OM_Delete(map, id);
    KeepHierarchy keep;
    const int32_t made = DB_CreateHierarchy(id, compat::toAnsi(name).constData());
    if (made == 0) return;
    id = made;
    if (DB_SetCurHier(made) == 0) return;
    if (DB_CreatePage(1, "MAINPAGE") == 0) {
        OM_Delete(map, made);
        return;
    }
    if (DB_SetCurPage(1) != 0) status = 0;
}

void CreateFlatComponents(int32_t& status, int32_t id, std::vector<FlatComponent>& comps) {
    status = 1;
    KeepHierarchy keep;
    if (DB_SetCurHier(id) == 0) return;
    size_t made = 0;
    for (size_t i = 1; i < comps.size(); ++i) {
        const int32_t c = C_CreateComponent(0, compat::toAnsi(comps[i].FlatName).constData(), 1, 0,
                                            comps[i].Symbol, -1, 0, 0, 0);
        if (c == 0) break;
        comps[i].FlatComp = c;
        ++made;
    }
    if (made == 0 || made + 1 < comps.size()) {
        OM_Delete(DB_HierarchyMap(), id);
        return;
    }
    status = 0;
}

void CreateFlatNets(int32_t& status, int32_t id, const std::vector<FlatComponent>& comps,
                    std::vector<NetNode>& merged) {
    status = 1;
    KeepHierarchy keep;
    if (DB_SetCurHier(id) == 0) {
        MakeHeap(3, 0);
        return;
    }
    MakeHeap(3, 0);
    // The components by the flat names they were listed under: the kernel keeps only 63 bytes of a name,
    // so the ids C_CreateComponent returned are used, never a name lookup in the kernel.
    QHash<QString, int32_t> byName;
    byName.reserve(qsizetype(comps.size()));
    for (size_t i = 1; i < comps.size(); ++i) byName.insert(comps[i].FlatName, comps[i].FlatComp);
    size_t made = 0;
    int32_t flatNet = 0;
    for (size_t i = 1; i < merged.size(); ++i) {
        if (i == 1 || merged[i].NetName != merged[i - 1].NetName) {
            flatNet = N_CreateNet(0, 1, compat::toAnsi(merged[i].NetName).constData());
            if (flatNet == 0) break;
        }
        merged[i].FlatNet = flatNet;
        const int32_t component = byName.value(merged[i].TargetName, 0);
        if (component == 0) break;
        if (N_CreateNode(flatNet, 0, component, merged[i].Pin, 0, 0) == 0) break;
        ++made;
    }
    if (made + 1 < merged.size())
        OM_Delete(DB_HierarchyMap(), id);
    else
        status = 0;
    MakeHeap(3, 0);
}

void FillFlatInfo(FlatCircuit& fc) {
    fc.FlatNetInfo.assign(fc.MergedNodes.size(), mm::FlatNetInfo{});
    for (size_t i = 1; i < fc.MergedNodes.size(); ++i) {
        const NetNode& n = fc.MergedNodes[i];
        fc.FlatNetInfo[i] = {n.FlatNet, n.Hierarchy, n.Net, n.OuterHierarchy, n.OuterNet};
    }
    fc.FlatCompInfo.assign(fc.FlatComponents.size(), mm::FlatCompInfo{});
    for (size_t i = 1; i < fc.FlatComponents.size(); ++i) {
        const FlatComponent& c = fc.FlatComponents[i];
        fc.FlatCompInfo[i] = {c.FlatComp, c.Hierarchy, c.Component};
    }
}

void DropFlatCircuit(FlatCircuit& fc) {
    const int32_t map = DB_HierarchyMap();
    if (OM_Object(map, kFlatCircuitId) != 0) OM_Delete(map, kFlatCircuitId);
    if (fc.FlatCircuitId != kFlatCircuitId && fc.FlatCircuitId < 0 && OM_Object(map, fc.FlatCircuitId) != 0)
        OM_Delete(map, fc.FlatCircuitId);
    fc.FlatCircuitId = kFlatCircuitId;
    fc.Valid = false;
    fc.FlatNetInfo.assign(1, mm::FlatNetInfo{});
    fc.FlatCompInfo.assign(1, mm::FlatCompInfo{});
    mm::MM_PutFlatCompNetNumber(1, 1);
}

int32_t BuildFlatCircuit(FlatCircuit& fc, int32_t shownCircuit, int32_t topCircuit,
                         const QString& groundName) {
    const auto fail = [&]() -> int32_t {
        DropFlatCircuit(fc);
        if (shownCircuit != 0) DB_SetCurHier(shownCircuit);
        mm::MM_SetHierarchy(shownCircuit, shownCircuit);
        return 1;
    };
    int32_t status = 1;
    CollectFlatComponents(status, topCircuit, fc.HierInstances, fc.FlatComponents);
    if (status != 0) return fail();
    CollectNetNodes(status, shownCircuit, fc.HierInstances, fc.NetNodes);
    if (status != 0) return fail();
    MergePortNets(status, fc.NetNodes, fc.MergedNodes);
    if (status != 0) return fail();
    MergeGroundNets(status, groundName, fc.NetNodes, fc.MergedNodes);
    if (status != 0) return fail();
    fc.FlatCircuitId = kFlatCircuitId;
    fc.FlatCircuitName = QString::fromLatin1(kFlatCircuitName);
    CreateFlatHierarchy(status, fc.FlatCircuitId, fc.FlatCircuitName);
    if (status != 0) return fail();
    CreateFlatComponents(status, fc.FlatCircuitId, fc.FlatComponents);
    if (status != 0) return fail();
    CreateFlatNets(status, fc.FlatCircuitId, fc.FlatComponents, fc.MergedNodes);
    if (status != 0) return fail();
    FillFlatInfo(fc);
    const int32_t comps = int32_t(fc.FlatComponents.size()) - 1, nodes = int32_t(fc.MergedNodes.size()) - 1;
    mm::MM_PutFlatCompNetNumber(comps + 1, nodes + 1);
    for (int32_t i = 1; i <= nodes; ++i) mm::MM_PutFlatNetInfo(fc.FlatNetInfo[size_t(i)], i);
    for (int32_t i = 1; i <= comps; ++i) mm::MM_PutFlatCompInfo(fc.FlatCompInfo[size_t(i)], i);
    fc.Valid = true;
    if (shownCircuit != 0) DB_SetCurHier(shownCircuit);
    return 0;
}

void DesignNetOf(const NetNode& n, int32_t& hierarchy, int32_t& net) {
    if (n.OuterHierarchy != 0) {
        hierarchy = n.OuterHierarchy;
        net = n.OuterNet;
    } else {
        hierarchy = n.Hierarchy;
        net = n.Net;
    }
}

// ---- work files ----

namespace {

const char* const kWorkName = "MIXSIM_WORK";
const char* const kHierMapName = "MIXSIM_HIERMAP";
constexpr int32_t kBlock = 65536;

int32_t namedFile(int32_t object, const char* name) {
    const int32_t map = object ? O_GetFileMap(object) : 0;
    const int32_t f = map ? OM_FindName(map, name) : 0;
    return f > 0 ? f : 0;
}

// The bytes of an object's named file; false when it has none.
bool readObjectFile(int32_t object, int32_t file, QByteArray& bytes) {
    bytes.clear();
    if (FO_Seek(object, file, 0, 0) < 0) return false;
    char buf[kBlock];
    for (;;) {
        const int32_t n = FO_Read(object, file, buf, kBlock);
        if (n > 0) bytes.append(buf, n);
        if (n < kBlock) break;
    }
    return true;
}

// Writes the bytes into an object's named file (created when missing, emptied first), rewound at the end.
void writeObjectFile(int32_t object, const char* name, const QByteArray& bytes) {
    int32_t file = namedFile(object, name);
    if (file == 0) file = FO_CreateFile(object, 0, name);
    if (file <= 0) return;
    FO_SetLength(object, file, 0);
    FO_Seek(object, file, 0, 0);
    for (qsizetype at = 0; at < bytes.size(); at += kBlock) {
        const int32_t n = int32_t(std::min<qsizetype>(kBlock, bytes.size() - at));
        if (FO_Write(object, file, bytes.constData() + at, n) != n) break;
    }
    FO_Seek(object, file, 0, 0);
}

// The copy goes through the database's own temporary "MIXSIM_WORK", as one copy at a time.
void carryOver(int32_t sourceObject, int32_t sourceFile, int32_t destHier, int32_t destObjectOf(int32_t),
               int32_t destId) {
    QByteArray bytes;
    if (!readObjectFile(sourceObject, sourceFile, bytes)) return;
    const int32_t dbMap = DB_FileMap();
    int32_t temp = OM_FindName(dbMap, kWorkName);
    if (temp <= 0) temp = F_CreateFile(0, kWorkName);
    if (temp <= 0) return;
    F_SetLength(temp, 0);
    F_Seek(temp, 0, 0);
    if (!bytes.isEmpty()) F_Write(temp, bytes.constData(), int32_t(bytes.size()));
    F_Seek(temp, 0, 0);
    QByteArray back;
    back.resize(F_GetLength(temp) > 0 ? F_GetLength(temp) : 0);
    if (!back.isEmpty()) F_Read(temp, back.data(), int32_t(back.size()));
    if (DB_SetCurHier(destHier) != 0) writeObjectFile(destObjectOf(destId), kWorkName, back);
    OM_Delete(dbMap, temp);
}

int32_t compObject(int32_t id) {
    return OM_Object(DB_SchCompMap(), id);
}
int32_t netObject(int32_t id) {
    return N_Net(id);
}

}  // namespace

void WriteSimWorkFiles(const FlatCircuit& fc, int32_t shownCircuit) {
    KeepHierarchy keep;
    const int32_t hmap = DB_HierarchyMap();
    const int32_t flat = fc.FlatCircuitId;
    // The hierarchy map of the shown circuit.
    if (const int32_t src = OM_Object(hmap, shownCircuit); src != 0)
        if (const int32_t file = namedFile(src, kHierMapName); file != 0 && DB_SetCurHier(flat) != 0) {
            QByteArray bytes;
            if (readObjectFile(src, file, bytes)) writeObjectFile(OM_Object(hmap, flat), kHierMapName, bytes);
        }
    if (DB_SetCurHier(flat) == 0) return;
    // Components: each flat component takes its design component's file; without one it keeps its own.
    QHash<int32_t, size_t> byFlat;
    for (size_t i = 1; i < fc.FlatComponents.size(); ++i) byFlat.insert(fc.FlatComponents[i].FlatComp, i);
    std::vector<int32_t> flatComps;
    {
        const int32_t map = DB_SchCompMap();
        int32_t pos = OM_GetFirst(map);
        while (const int32_t c = OM_SearchMask(map, pos, 0, 0)) flatComps.push_back(c);
    }
    for (const int32_t c : flatComps) {
        auto it = byFlat.constFind(c);
        if (it == byFlat.constEnd()) continue;
        const FlatComponent& e = fc.FlatComponents[it.value()];
        if (DB_SetCurHier(e.Hierarchy) == 0) continue;
        const int32_t object = compObject(e.Component);
        if (const int32_t file = namedFile(object, kWorkName); file != 0)
            carryOver(object, file, flat, compObject, c);
    }
    // Nets: each flat net takes the file of the first of its design nets that has one, else none.
    if (DB_SetCurHier(flat) == 0) return;
    std::vector<int32_t> flatNets;
    {
        const int32_t map = DB_NetMap();
        int32_t pos = OM_GetFirst(map);
        while (const int32_t n = OM_SearchMask(map, pos, 0, 0)) flatNets.push_back(n);
    }
    std::map<int32_t, std::vector<size_t>> nodesOf;
    for (size_t i = 1; i < fc.MergedNodes.size(); ++i) nodesOf[fc.MergedNodes[i].FlatNet].push_back(i);
    for (const int32_t n : flatNets) {
        if (DB_SetCurHier(flat) == 0) return;
        const int32_t flatObject = N_Net(n);
        if (const int32_t old = namedFile(flatObject, kWorkName); old != 0)
            OM_Delete(O_GetFileMap(flatObject), old);
        for (const size_t i : nodesOf[n]) {
            int32_t h = 0, net = 0;
            DesignNetOf(fc.MergedNodes[i], h, net);
            if (DB_SetCurHier(h) == 0) continue;
            const int32_t object = N_Net(net);
            if (const int32_t file = namedFile(object, kWorkName); file != 0) {
                carryOver(object, file, flat, netObject, n);
                break;
            }
        }
    }
}

void FindFlatComponent(const FlatCircuit& fc, int32_t first, int32_t second, int32_t& firstResult,
                       int32_t& secondResult, int32_t hierarchy, bool wantSecond) {
    if (DB_SetCurHier(fc.FlatCircuitId) == 0) return;
    const int32_t map = DB_SchCompMap();
    int32_t pos = OM_GetFirst(map);
    // The walk's closing 0 is no component.
    while (const int32_t c = OM_SearchMask(map, pos, 0, 0)) {
        for (size_t i = 1; i < fc.FlatComponents.size(); ++i) {
            const FlatComponent& e = fc.FlatComponents[i];
            if (e.FlatComp != c || e.Hierarchy != hierarchy) continue;
            if (e.Component == first) firstResult = c;
            if (wantSecond && e.Component == second) secondResult = c;
        }
    }
}

}  // namespace oxl::mixsim
