#include "mixsim/circuit/sim_hier.h"

#include <QByteArray>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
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

// The sub-circuit a component stands for, by the same rule as the design tree the instances come from
// (the component's own SPICE tag, else its symbol's: kind "X", source "hierarchy"); 0 when none.
int32_t subCircuitOf(int32_t component, int32_t symbol) {
    int32_t sub = 0, from = 0;
    QString name;
    spicedata::FindSubHierarchy(sub, name, from, component, symbol);
    return sub >= 1 ? sub : 0;
}

// The own name of a flat name: the part after the last ":".
QStringView ownName(const QString& flatName) {
    const qsizetype colon = flatName.lastIndexOf(u':');
    return colon < 0 ? QStringView(flatName) : QStringView(flatName).mid(colon + 1);
}

}  // namespace

namespace {

// ---- flat names as numbers ----

// Numbers for texts: the same text always gets the same number, from 1 up.
class TextIds {
public:
    int32_t of(const QString& text) {
        auto it = ids_.constFind(text);
        if (it != ids_.constEnd()) return it.value();
        const int32_t id = int32_t(ids_.size()) + 1;
        ids_.insert(text, id);
        return id;
    }

private:
    QHash<QString, int32_t> ids_;
};

// Keys of flat names: two flat names get one key exactly when they are the same text. A flat name is an
// instance prefix (empty or ending in ":") and an own name. While no own name holds a ":", the text splits
// at its last ":" into those two, so the pair of their numbers decides and no flat text is hashed;
// otherwise (`wholeTexts`) the whole texts are compared.
class FlatKeys {
public:
    explicit FlatKeys(bool wholeTexts = true) : whole_(wholeTexts) {}
    bool wholeTexts() const { return whole_; }
    // Room for n pair keys without a rehash.
    void reserve(size_t n) {
        size_t size = 64;
        while (size < 2 * n + 2) size *= 2;
        if (size > slots_.size()) rehash(size);
    }
    int32_t count() const { return count_; }

    // The key of prefix + own (their text numbers) or of `text` when whole texts are compared; when no
    // name had it yet, a new key if `add`, else 0. `text` is called only when needed.
    template <class Text>
    int32_t key(int32_t prefix, int32_t own, const Text& text, bool add) {
        if (whole_) return textKey(text(), add);
        const uint64_t k = (uint64_t(uint32_t(prefix)) << 32) | uint32_t(own);
        if ((used_ + 1) * 2 > slots_.size()) rehash(std::max<size_t>(64, slots_.size() * 2));
        size_t i = home(k);
        while (slots_[i].first != 0) {
            if (slots_[i].first == k) return slots_[i].second;
            i = (i + 1) & mask_;
        }
        if (!add) return 0;
        slots_[i] = {k, ++count_};
        ++used_;
        return count_;
    }
    int32_t textKey(const QString& text, bool add) {
        auto it = texts_.constFind(text);
        if (it != texts_.constEnd()) return it.value();
        if (!add) return 0;
        texts_.insert(text, ++count_);
        return count_;
    }

private:
    // The top bits of the product (Fibonacci hashing), so that both halves of the pair count.
    size_t home(uint64_t k) const { return size_t((k * 0x9E3779B97F4A7C15ull) >> shift_); }
    void rehash(size_t size) {
        std::vector<std::pair<uint64_t, int32_t>> old = std::move(slots_);
        slots_.assign(size, {0, 0});
        mask_ = size - 1;
        shift_ = 64;
        for (size_t n = size; n > 1; n >>= 1) --shift_;
        for (const auto& s : old) {
            if (s.first == 0) continue;
            size_t i = home(s.first);
            while (slots_[i].first != 0) i = (i + 1) & mask_;
            slots_[i] = s;
        }
    }
    bool whole_;
    std::vector<std::pair<uint64_t, int32_t>> slots_;  // (prefix << 32 | own, key); prefix and own >= 1
    size_t mask_ = 0, used_ = 0;
    int shift_ = 64;
    QHash<QString, int32_t> texts_;
    int32_t count_ = 0;
};

// A node entry while the flat circuit is made: NetNode without its texts, which sit in tables (a flat net
// name once however many nodes carry it).
struct Row {
    int32_t flatNet = 1, hierarchy = 0, net = 0, node = 0, pin = 0, portLink = 0, outerHierarchy = 0,
            outerNet = 0;
    int32_t netKey = 0;  // equal keys: equal net names
    int32_t targetKey =
        0;              // a port: the key of the net it names (0: none); a pin: its flat component (0: none)
    uint32_t name = 0;  // in FlatBuild::names
    uint32_t target = 0;  // in FlatBuild::targets
};

// What the steps of one build hand on beside their lists: numbers for the flat names, the names in the
// kernel's bytes (each followed by a 0), and the node entries.
struct FlatBuild {
    TextIds prefixes, compNames, netNames;  // instance prefixes, own names of components and of nets
    // components: the key of each position of the component list (from 1), the last position of each key
    FlatKeys compKeys;
    std::vector<int32_t> lastComp;
    std::string compBytes;
    std::vector<size_t> compAt;  // where the name of position i starts in compBytes
    // nets
    FlatKeys netKeys;
    std::vector<QString> names{QString()}, targets{QString()};
    std::string nameBytes;
    std::vector<size_t> nameAt{0};
    std::vector<Row> rows{1}, merged{1};

    uint32_t addName(const QString& text, std::string_view bytes) {
        names.push_back(text);
        nameAt.push_back(nameBytes.size());
        nameBytes.append(bytes);
        nameBytes.push_back('\0');
        return uint32_t(names.size() - 1);
    }
    uint32_t addTarget(const QString& text) {
        targets.push_back(text);
        return uint32_t(targets.size() - 1);
    }
    const char* nameOf(uint32_t name) const { return nameBytes.c_str() + nameAt[name]; }
};

std::string ansi(const QString& s) {
    const QByteArray b = compat::toAnsi(s);
    return std::string(b.constData(), size_t(b.size()));
}

NetNode nodeOf(const FlatBuild& b, const Row& r) {
    NetNode n;
    n.FlatNet = r.flatNet;
    n.Hierarchy = r.hierarchy;
    n.Net = r.net;
    n.Node = r.node;
    n.Pin = r.pin;
    n.PortLink = r.portLink;
    n.OuterHierarchy = r.outerHierarchy;
    n.OuterNet = r.outerNet;
    n.NetName = b.names[r.name];
    n.TargetName = b.targets[r.target];
    return n;
}

void nodesOf(const FlatBuild& b, const std::vector<Row>& rows, std::vector<NetNode>& nodes) {
    nodes.clear();
    nodes.reserve(rows.size());
    nodes.emplace_back();
    for (size_t i = 1; i < rows.size(); ++i) nodes.push_back(nodeOf(b, rows[i]));
}

// Rows of a list the caller made, keyed by whole texts; ports find their nets by name, pins their
// components by flat name when `comps` is given.
void rowsOf(const std::vector<NetNode>& nodes, const std::vector<FlatComponent>* comps, FlatBuild& b,
            std::vector<Row>& rows) {
    rows.assign(1, Row{});
    for (size_t i = 1; i < nodes.size(); ++i) {
        const NetNode& n = nodes[i];
        Row r;
        r.flatNet = n.FlatNet, r.hierarchy = n.Hierarchy, r.net = n.Net, r.node = n.Node, r.pin = n.Pin;
        r.portLink = n.PortLink, r.outerHierarchy = n.OuterHierarchy, r.outerNet = n.OuterNet;
        r.name = b.addName(n.NetName, ansi(n.NetName));
        r.target = b.addTarget(n.TargetName);
        r.netKey = b.netKeys.textKey(n.NetName, true);
        rows.push_back(r);
    }
    QHash<QString, int32_t> compAt;
    if (comps)
        for (size_t i = 1; i < comps->size(); ++i) compAt.insert((*comps)[i].FlatName, int32_t(i));
    for (size_t i = 1; i < rows.size(); ++i) {
        Row& r = rows[i];
        if (r.portLink < 0)
            r.targetKey = b.netKeys.textKey(nodes[i].TargetName, false);
        else if (comps)
            r.targetKey = compAt.value(nodes[i].TargetName, 0);
    }
}

// One circuit's components in map order with their sub-circuits (the component's own tag, else its
// symbol's), read once however often the circuit is placed.
struct CircuitComp {
    int32_t id = 0, symbol = 0, sub = 0;
    int32_t own = 0;  // number of the name
    QString name;
    std::string bytes;
};
using CircuitComps = std::vector<CircuitComp>;

// Reads circuit h (made current) into `known`; nullptr when it cannot be made current.
const CircuitComps* readCircuitComps(int32_t h, std::unordered_map<int32_t, CircuitComps>& known,
                                     TextIds& names) {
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
        CircuitComp cc{c, rec.symbolId,         sub >= 1 ? sub : 0,
                       0, kernelText(rec.name), rec.name ? std::string(rec.name) : std::string()};
        cc.own = names.of(cc.name);
        list.push_back(std::move(cc));
    }
    return &known.emplace(h, std::move(list)).first->second;
}

void collectFlatComponents(int32_t& status, int32_t topCircuit, std::vector<HierInstance>& inst,
                           std::vector<FlatComponent>& comps, FlatBuild& b) {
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
    if (const CircuitComps* top = readCircuitComps(topCircuit, known, b.compNames))
        path.push_back({topCircuit, top, 0});
    std::vector<QString> prefixes(1);  // prefixes[l]: the instance name and ":" that opens level l + 1
    // The instance whose rows come next: it is listed only when a row of its sub-circuit follows, so an
    // instance of an empty sub-circuit leaves no record behind.
    bool newInstance = true;
    int32_t pendingLevel = 1, pendingHier = topCircuit;
    int32_t last = 0;
    QString flat;  // the path's text: the prefix of the flat names of the rows that follow
    std::string flatBytes;
    int32_t flatId = 0;
    bool flatDirty = true;
    std::vector<std::pair<int32_t, int32_t>> pairs(1);  // (prefix, own name) of each flat component
    b.compBytes.clear();
    b.compAt.assign(1, 0);
    bool colon = false;  // an own name holds ":"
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
            subComps = readCircuitComps(cc.sub, known, b.compNames);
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
            flatBytes = ansi(flat);
            flatId = b.prefixes.of(flat);
            flatDirty = false;
        }
        colon = colon || cc.name.contains(u':');
        comps.push_back({0, hierarchy, cc.id, cc.symbol, flat.isEmpty() ? cc.name : flat + cc.name});
        pairs.emplace_back(flatId, cc.own);
        b.compBytes.append(flatBytes).append(cc.bytes).push_back('\0');
        b.compAt.push_back(b.compBytes.size());
    }
    // compAt[i] ends name i: make it the start of name i.
    b.compAt.pop_back();
    b.compAt.insert(b.compAt.begin(), 0);
    b.compKeys = FlatKeys(colon);
    b.compKeys.reserve(comps.size());
    b.lastComp.assign(1, 0);
    for (size_t i = 1; i < comps.size(); ++i) {
        const int32_t key = b.compKeys.key(
            pairs[i].first, pairs[i].second, [&] { return comps[i].FlatName; }, true);
        if (size_t(key) >= b.lastComp.size()) b.lastComp.resize(size_t(key) + 1, 0);
        b.lastComp[size_t(key)] = int32_t(i);
    }
    // The circuit of the last row is current, as a read of every row leaves it.
    const int32_t current = last != 0 ? last : before;
    if (current != 0) DB_SetCurHier(current);
    status = 0;
}

// What one circuit's nets hold, read once however often the circuit is placed: its nets in walk order,
// each node's component (by position in `comps`) and pin, or the sub-circuit port a node stands for.
struct CircuitScan {
    struct Net {
        int32_t id = 0, own = 0;
        QString name;
        std::string bytes;
    };
    struct Comp {
        QString name;
        int32_t own = 0, sub = 0;
        int32_t symbol = 0;       // where the port numbers are when the component has none of its own
        std::vector<QString> io;  // I/O node names of the sub-circuit, index from 1
        std::vector<int32_t> ioOwn;
    };
    struct Node {
        size_t net = 0;  // position in `nets`
        int32_t node = 0;
        size_t comp = 0;  // position in `comps`
        int32_t pin = 0;  // the component's entry; 0 for a port
        size_t port = 0;  // index into the sub-circuit's I/O names for a port
    };
    std::vector<Net> nets;
    std::vector<Comp> comps;
    std::vector<Node> nodes;
};

// Reads the current circuit (`hierarchy`); false when a sub-circuit instance cannot be resolved. `colon`
// is set when a net or I/O node name holds ":".
bool scanCircuit(int32_t hierarchy, CircuitScan& scan, FlatBuild& b, bool& colon) {
    std::unordered_map<int32_t, size_t> compAt;
    const int32_t netMap = DB_NetMap();
    int32_t pos = OM_GetFirst(netMap);
    while (const int32_t net = OM_SearchMask(netMap, pos, 0, 0)) {
        if (net < 1) continue;
        // Records are read as they are: no object handle is made for a name.
        KNetRecord netRec;
        if (N_ReadNet(net, netRec) == 0) continue;
        CircuitScan::Net sn{net, 0, kernelText(netRec.name),
                            netRec.name ? std::string(netRec.name) : std::string()};
        sn.own = b.netNames.of(sn.name);
        colon = colon || sn.name.contains(u':');
        scan.nets.push_back(std::move(sn));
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
                ci.own = b.compNames.of(ci.name);
                ci.sub = subCircuitOf(rec.schComp, compRec.symbolId);
                ci.symbol = compRec.symbolId;
                if (ci.sub != 0) {
                    if (DB_SetCurHier(ci.sub) == 0) return false;
                    int32_t s = 1;
                    std::vector<spicedata::SubcircuitNode> list;
                    spicedata::ReadSubcircuitNodes(s, list);
                    DB_SetCurHier(hierarchy);
                    if (s != 0) return false;
                    ci.io.assign(1, QString());
                    ci.ioOwn.assign(1, 0);
                    for (const auto& n : list) {
                        ci.io.push_back(n.NodeName.left(15).trimmed());
                        ci.ioOwn.push_back(b.netNames.of(ci.io.back()));
                        colon = colon || ci.io.back().contains(u':');
                    }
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
                // The pin's port number: the component's own text for the pin, else its symbol's (an
                // instance whose symbol carries the sub-circuit tag carries the numbers there too).
                int32_t itemId = 0;
                const int32_t texts = C_CompTextArray(rec.schComp);
                if (const int32_t item = texts ? IA_SearchMaskLink(texts, 1, 32, rec.schEntry) : 0)
                    itemId = C_CompText(rec.schComp, item);
                else if (const int32_t items = ci.symbol ? S_SymbolItemArray(ci.symbol) : 0)
                    if (const int32_t item = IA_SearchMaskLink(items, 1, 32, rec.schEntry))
                        itemId = OA_Object(items, item);
                if (itemId == 0) return false;
                KItemRecord ir;
                if (I_ReadItem(itemId, ir) != 6 || !ir.text) return false;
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

// The node entries of every instance in b.rows. With `comps` (the flat components of the same build) each
// pin finds its flat component; `groundName` joins the names the keys must tell apart.
void collectNetRows(int32_t& status, int32_t shownCircuit, const std::vector<HierInstance>& inst,
                    const std::vector<FlatComponent>* comps, const QString& groundName, FlatBuild& b) {
    status = 1;
    b.rows.assign(1, Row{});
    bool colon = groundName.contains(u':');
    // Each circuit is read once; its instances only differ by their prefix.
    std::unordered_map<int32_t, CircuitScan> scans;
    // Per name: its (prefix, own name) numbers; per port entry its target's.
    std::vector<std::pair<int32_t, int32_t>> namePairs(1), targetPairs(b.rows.size());
    // Flat components by whole flat name, for pins whose own name holds ":" (made on first need).
    QHash<QString, int32_t> compByText;
    bool compByTextMade = false;
    auto walk = [&]() -> bool {
        std::vector<uint32_t> netName, compTarget;
        std::vector<int32_t> compPos;
        // The scan of a circuit, read on first need (nullptr when it cannot be read). Map elements keep
        // their place when the map grows.
        const auto scanOf = [&](int32_t hierarchy) -> const CircuitScan* {
            auto known = scans.find(hierarchy);
            if (known == scans.end()) {
                known = scans.emplace(hierarchy, CircuitScan{}).first;
                if (!scanCircuit(hierarchy, known->second, b, colon)) return nullptr;
            }
            return &known->second;
        };
        // Every circuit read first, so that the entries of all instances get their room at once.
        size_t total = 1;
        for (size_t h = 1; h < inst.size(); ++h) {
            const HierInstance& hi = inst[h];
            if (DB_SetCurHier(hi.Hierarchy) == 0) continue;
            const CircuitScan* scan = scanOf(hi.Hierarchy);
            if (!scan) return false;
            total += scan->nodes.size();
        }
        b.rows.reserve(total);
        targetPairs.reserve(total);
        for (size_t h = 1; h < inst.size(); ++h) {
            const HierInstance& hi = inst[h];
            if (DB_SetCurHier(hi.Hierarchy) == 0) continue;
            const CircuitScan* scanned = scanOf(hi.Hierarchy);
            if (!scanned) return false;
            const CircuitScan& scan = *scanned;
            const int32_t prefixId = b.prefixes.of(hi.Prefix);
            const std::string prefixBytes = ansi(hi.Prefix);
            netName.assign(scan.nets.size(), 0);
            compTarget.assign(scan.comps.size(), 0);
            compPos.assign(scan.comps.size(), 0);
            for (const CircuitScan::Node& sn : scan.nodes) {
                const CircuitScan::Comp& ci = scan.comps[sn.comp];
                const CircuitScan::Net& net = scan.nets[sn.net];
                Row r;
                r.hierarchy = hi.Hierarchy;
                r.net = net.id;
                r.node = sn.node;
                if (netName[sn.net] == 0) {
                    std::string bytes = prefixBytes;
                    bytes += net.bytes;
                    netName[sn.net] = b.addName(hi.Prefix.isEmpty() ? net.name : hi.Prefix + net.name, bytes);
                    namePairs.emplace_back(prefixId, net.own);
                }
                r.name = netName[sn.net];
                if (compTarget[sn.comp] == 0) {
                    // The flat name of the component: that of its flat component when there is one.
                    int32_t pos = 0;
                    if (comps && ci.sub == 0) {
                        if (!b.compKeys.wholeTexts() && !ci.name.contains(u':')) {
                            const int32_t key = b.compKeys.key(
                                prefixId, ci.own, [&] { return hi.Prefix + ci.name; }, false);
                            pos = key > 0 && size_t(key) < b.lastComp.size() ? b.lastComp[size_t(key)] : 0;
                        } else {
                            if (!compByTextMade) {
                                for (size_t i = 1; i < comps->size(); ++i)
                                    compByText.insert((*comps)[i].FlatName, int32_t(i));
                                compByTextMade = true;
                            }
                            pos = compByText.value(hi.Prefix + ci.name, 0);
                        }
                    }
                    compPos[sn.comp] = pos;
                    compTarget[sn.comp] =
                        b.addTarget(pos > 0 ? (*comps)[size_t(pos)].FlatName : hi.Prefix + ci.name);
                }
                if (ci.sub != 0) {
                    r.pin = 0;
                    r.portLink = -1;
                    const QString inner = b.targets[compTarget[sn.comp]] + u':';
                    r.target = b.addTarget(inner + ci.io[sn.port]);
                    targetPairs.resize(b.rows.size() + 1);
                    targetPairs.back() = {b.prefixes.of(inner), ci.ioOwn[sn.port]};
                } else {
                    r.pin = sn.pin;
                    r.portLink = 0;
                    r.target = compTarget[sn.comp];
                    r.targetKey = compPos[sn.comp];
                }
                b.rows.push_back(r);
            }
        }
        return true;
    };
    const bool whole = walk();
    if (shownCircuit != 0) DB_SetCurHier(shownCircuit);
    if (!whole) return;
    // Net keys: every name first, then the ports' targets (a target that names no net has none).
    b.netKeys = FlatKeys(colon);
    b.netKeys.reserve(b.names.size() + 1);
    std::vector<int32_t> nameKey(b.names.size(), 0);
    for (size_t i = 1; i < b.names.size(); ++i)
        nameKey[i] = b.netKeys.key(
            namePairs[i].first, namePairs[i].second, [&] { return b.names[i]; }, true);
    for (size_t i = 1; i < b.rows.size(); ++i) {
        Row& r = b.rows[i];
        r.netKey = nameKey[r.name];
        if (r.portLink < 0)
            r.targetKey = b.netKeys.key(
                targetPairs[i].first, targetPairs[i].second, [&] { return b.targets[r.target]; }, false);
    }
    status = 0;
}

// Each port entry gives way to the nodes of the sub-circuit net behind it, renamed to the port's net. Each
// pass resolves one level of nesting; more passes than entries means a port leads back to itself. b.rows
// ends as the list the last pass started from, b.merged as the result.
void mergePortRows(int32_t& status, FlatBuild& b) {
    status = 0;
    std::vector<Row>& nodes = b.rows;
    std::vector<Row>& merged = b.merged;
    std::vector<uint32_t> first;
    for (size_t pass = 0; pass <= nodes.size() + 1; ++pass) {
        merged.assign(1, Row{});
        merged.reserve(nodes.size());
        first.assign(size_t(b.netKeys.count()) + 1, 0);
        for (size_t j = nodes.size(); j-- > 1;) first[size_t(nodes[j].netKey)] = uint32_t(j);
        bool anyPort = false;
        for (size_t e = 1; e < nodes.size(); ++e) {
            if (nodes[e].portLink >= 0) continue;
            const int32_t t = nodes[e].targetKey;
            const uint32_t at = t > 0 ? first[size_t(t)] : 0;
            if (at == 0) {
                status = 1;
                merged.assign(1, Row{});
                return;
            }
            nodes[e].portLink = int32_t(at);
        }
        for (size_t e = 1; e < nodes.size(); ++e) {
            if (nodes[e].flatNet == 0) continue;
            if (nodes[e].portLink == 0) {
                merged.push_back(nodes[e]);
                continue;
            }
            anyPort = true;
            size_t k = size_t(nodes[e].portLink);
            const int32_t inner = nodes[k].netKey;
            while (k < nodes.size() && nodes[k].netKey == inner) {
                Row copy = nodes[k];
                copy.name = nodes[e].name;
                copy.netKey = nodes[e].netKey;
                copy.outerHierarchy = nodes[e].hierarchy;
                copy.outerNet = nodes[e].net;
                merged.push_back(copy);
                nodes[k].flatNet = 0;
                ++k;
            }
        }
        if (!anyPort) return;
        // The next pass starts from this one's result (and empties `merged` first).
        nodes.swap(merged);
        for (size_t i = 1; i < nodes.size(); ++i)
            if (nodes[i].portLink != 0) nodes[i].portLink = -1;
    }
    status = 1;
    merged.assign(1, Row{});
}

// The nets whose own name is the ground name become one net of that name, first. b.rows keeps the
// port-merged list with each entry's ground mark (the 1-based position of the ground name, 0: none).
void mergeGroundRows(int32_t& status, const QString& groundName, FlatBuild& b) {
    status = 0;
    const QString ground = groundName.trimmed();
    if (ground.isEmpty()) return;
    // Only nets whose own name is the ground name: "X1:SPL0" is ground, "SPL01" is a net of its own.
    b.rows.swap(b.merged);
    std::vector<int32_t> mark(b.names.size(), -1);
    for (size_t i = 1; i < b.rows.size(); ++i) {
        int32_t& m = mark[b.rows[i].name];
        if (m < 0) {
            const QString& name = b.names[b.rows[i].name];
            const QStringView own = ownName(name);
            m = own == ground ? int32_t(name.size() - own.size()) + 1 : 0;
        }
        b.rows[i].portLink = m;
    }
    const uint32_t groundEntry = b.addName(groundName, ansi(groundName));
    const int32_t groundKey = b.netKeys.key(
        b.prefixes.of(QString()), b.netNames.of(groundName), [&] { return groundName; }, true);
    b.merged.assign(1, Row{});
    b.merged.reserve(b.rows.size());
    for (size_t i = 1; i < b.rows.size(); ++i)
        if (b.rows[i].portLink != 0) {
            b.merged.push_back(b.rows[i]);
            b.merged.back().name = groundEntry;
            b.merged.back().netKey = groundKey;
        }
    for (size_t i = 1; i < b.rows.size(); ++i)
        if (b.rows[i].portLink == 0) b.merged.push_back(b.rows[i]);
}

void createFlatComponents(int32_t& status, int32_t id, std::vector<FlatComponent>& comps,
                          const FlatBuild* b) {
    status = 1;
    KeepHierarchy keep;
    if (DB_SetCurHier(id) == 0) return;
    const bool bytesKnown = b && b->compAt.size() == comps.size();
    size_t made = 0;
    for (size_t i = 1; i < comps.size(); ++i) {
        const char* name = nullptr;
        QByteArray bytes;
        if (bytesKnown) {
            name = b->compBytes.c_str() + b->compAt[i];
        } else {
            bytes = compat::toAnsi(comps[i].FlatName);
            name = bytes.constData();
        }
        const int32_t c = C_CreateComponent(0, name, 1, 0, comps[i].Symbol, -1, 0, 0, 0);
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

// The flat nets and their nodes from b.merged: a new net wherever the name changes; each node goes to
// the id C_CreateComponent gave its component (the kernel keeps only 63 bytes of a name, so never a
// look-up by name in the kernel).
void createFlatNetRows(int32_t& status, int32_t id, const std::vector<FlatComponent>& comps, FlatBuild& b) {
    status = 1;
    KeepHierarchy keep;
    if (DB_SetCurHier(id) == 0) {
        MakeHeap(3, 0);
        return;
    }
    MakeHeap(3, 0);
    std::vector<Row>& merged = b.merged;
    size_t made = 0;
    int32_t flatNet = 0;
    for (size_t i = 1; i < merged.size(); ++i) {
        if (i == 1 || merged[i].netKey != merged[i - 1].netKey) {
            flatNet = N_CreateNet(0, 1, b.nameOf(merged[i].name));
            if (flatNet == 0) break;
        }
        merged[i].flatNet = flatNet;
        const int32_t t = merged[i].targetKey;
        const int32_t component = t > 0 && size_t(t) < comps.size() ? comps[size_t(t)].FlatComp : 0;
        if (component == 0) break;
        if (N_CreateNode(flatNet, 0, component, merged[i].pin, 0, 0) == 0) break;
        ++made;
    }
    if (made + 1 < merged.size())
        OM_Delete(DB_HierarchyMap(), id);
    else
        status = 0;
    MakeHeap(3, 0);
}

}  // namespace

void CollectFlatComponents(int32_t& status, int32_t topCircuit, std::vector<HierInstance>& inst,
                           std::vector<FlatComponent>& comps) {
    FlatBuild b;
    collectFlatComponents(status, topCircuit, inst, comps, b);
}

void CollectNetNodes(int32_t& status, int32_t shownCircuit, const std::vector<HierInstance>& inst,
                     std::vector<NetNode>& nodes) {
    FlatBuild b;
    collectNetRows(status, shownCircuit, inst, nullptr, QString(), b);
    if (status == 0)
        nodesOf(b, b.rows, nodes);
    else
        nodes.assign(1, NetNode{});
}

void MergePortNets(int32_t& status, std::vector<NetNode>& nodes, std::vector<NetNode>& merged) {
    FlatBuild b;
    rowsOf(nodes, nullptr, b, b.rows);
    mergePortRows(status, b);
    nodesOf(b, b.rows, nodes);
    nodesOf(b, b.merged, merged);
}

void MergeGroundNets(int32_t& status, const QString& groundName, std::vector<NetNode>& nodes,
                     std::vector<NetNode>& merged) {
    FlatBuild b;
    rowsOf(nodes, nullptr, b, b.rows);
    rowsOf(merged, nullptr, b, b.merged);
    mergeGroundRows(status, groundName, b);
    nodesOf(b, b.rows, nodes);
    nodesOf(b, b.merged, merged);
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
    createFlatComponents(status, id, comps, nullptr);
}

void CreateFlatNets(int32_t& status, int32_t id, const std::vector<FlatComponent>& comps,
                    std::vector<NetNode>& merged) {
    FlatBuild b;
    rowsOf(merged, &comps, b, b.merged);
    createFlatNetRows(status, id, comps, b);
    for (size_t i = 1; i < merged.size(); ++i) merged[i].FlatNet = b.merged[i].flatNet;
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
    // The steps on one set of numbered names: no flat name is looked up as text, and the node lists are
    // made once at the end.
    FlatBuild b;
    int32_t status = 1;
    collectFlatComponents(status, topCircuit, fc.HierInstances, fc.FlatComponents, b);
    if (status != 0) return fail();
    collectNetRows(status, shownCircuit, fc.HierInstances, &fc.FlatComponents, groundName, b);
    if (status != 0) return fail();
    mergePortRows(status, b);
    if (status != 0) return fail();
    mergeGroundRows(status, groundName, b);
    if (status != 0) return fail();
    fc.FlatCircuitId = kFlatCircuitId;
    fc.FlatCircuitName = QString::fromLatin1(kFlatCircuitName);
    CreateFlatHierarchy(status, fc.FlatCircuitId, fc.FlatCircuitName);
    if (status != 0) return fail();
    createFlatComponents(status, fc.FlatCircuitId, fc.FlatComponents, &b);
    if (status != 0) return fail();
    createFlatNetRows(status, fc.FlatCircuitId, fc.FlatComponents, b);
    if (status != 0) return fail();
    nodesOf(b, b.rows, fc.NetNodes);
    nodesOf(b, b.merged, fc.MergedNodes);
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
