#include "shared/spicedata/hierarchy.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/records.h"
#include "shared/spicedata/spice_tag.h"

namespace oxl::spicedata {

namespace {

QString kernelText(const char* s) {
    return s ? compat::fromAnsi(s) : QString();
}
QString noBlanks(QString s) {
    return s.remove(u' ');
}

// The first tag text (mask 32, no link) of an item array.
bool tagOf(int32_t items, QStringList& fields) {
    if (items == 0) return false;
    const int32_t i = IA_SearchMaskLink(items, 1, 32, 0);
    if (i == 0) return false;
    KItemRecord rec;
    if (I_ReadItem(OA_Object(items, i), rec) != 6 || !rec.text) return false;
    fields = kernelText(rec.text).split(u',');
    return true;
}

// The first tag text (mask 32, no link) of an item array as the kernel holds it; nullptr when none.
const char* tagBytes(int32_t items) {
    if (items == 0) return nullptr;
    const int32_t i = IA_SearchMaskLink(items, 1, 32, 0);
    if (i == 0) return nullptr;
    KItemRecord rec;
    if (I_ReadItem(OA_Object(items, i), rec) != 6) return nullptr;
    return rec.text;
}

// Whether `field`, blanks taken out, is `word` in any case. The ANSI page turns no byte above 127 into a
// character whose case folds to a plain letter, so the bytes answer as their text would.
bool isWord(std::string_view field, std::string_view word) {
    size_t k = 0;
    for (const char ch : field) {
        if (ch == ' ') continue;
        if (k == word.size()) return false;
        const char folded = ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch;
        if (folded != word[k++]) return false;
    }
    return k == word.size();
}

// Restores the current circuit whatever path a walk leaves by.
class KeepCircuit {
public:
    KeepCircuit() : hier_(DB_CurHier()) {}
    ~KeepCircuit() {
        if (hier_ >= 1) DB_SetCurHier(hier_);
    }

private:
    int32_t hier_;
};

void clearReach(int32_t h) {
    if (const int32_t o = OM_Object(DB_HierarchyMap(), h)) O_Mask(o, 0, 512);
}

struct Level {
    int32_t hierarchy;
    int32_t map;
    int32_t pos;
};

// The walk shared by the recursion test and the tree: `visit` gets each readable component (its name as the
// kernel holds it, turned into text only where it is used) with its sub-sheet (0 when none) and whether that
// sub-sheet is on the path; returning false ends the walk.
template <class Visit>
void walk(int32_t start, int32_t replacedHierarchy, int32_t replacedComponent, int32_t replacement,
          Visit&& visit) {
    if (start < 1) return;
    KeepCircuit keep;
    if (DB_SetCurHier(start) == 0) return;
    std::vector<Level> path{{start, DB_SchCompMap(), 0}};
    path.back().pos = OM_GetFirst(path.back().map);
    clearReach(start);
    while (!path.empty()) {
        Level& level = path.back();
        if (DB_SetCurHier(level.hierarchy) == 0) {
            path.pop_back();
            continue;
        }
        const int32_t c = OM_SearchMask(level.map, level.pos, 0, 0);
        if (c == 0) {
            path.pop_back();
            continue;
        }
        KComponentRecord rec;
        if (C_ReadComponent(c, rec) == 0) continue;
        int32_t sub = 0, fromComponent = 0;
        QString subName;
        if (level.hierarchy == replacedHierarchy && c == replacedComponent && replacedComponent != 0) {
            sub = replacement;
            subName = kernelText(O_GetName(OM_Object(DB_HierarchyMap(), sub)));
        } else {
            FindSubHierarchy(sub, subName, fromComponent, c, rec.symbolId);
        }
        if (sub < 1) {
            if (!visit(static_cast<int>(path.size()), level.hierarchy, c, rec.name, 0, QString(), false))
                return;
            continue;
        }
        const int32_t current = level.hierarchy;
        if (DB_SetCurHier(sub) == 0) continue;
        const bool onPath =
            std::any_of(path.begin(), path.end(), [&](const Level& l) { return l.hierarchy == sub; });
        DB_SetCurHier(current);
        if (!visit(static_cast<int>(path.size()), current, c, rec.name, sub, std::move(subName), onPath))
            return;
        if (onPath) continue;
        DB_SetCurHier(sub);
        clearReach(sub);
        const int32_t map = DB_SchCompMap();
        path.push_back(Level{sub, map, OM_GetFirst(map)});
    }
}

}  // namespace

void FindSubHierarchy(int32_t& hierarchy, QString& name, int32_t& fromComponent, int32_t component,
                      int32_t symbol) {
    hierarchy = 0;
    name.clear();
    fromComponent = 1;
    // Read in place: most components stand for no circuit, and their tags are turned down without being
    // copied or split.
    const char* tag = tagBytes(C_CompTextArray(component));
    if (!tag) {
        fromComponent = 0;
        tag = tagBytes(S_SymbolItemArray(symbol));
        if (!tag) return;
    }
    const std::string_view text(tag);
    const size_t comma1 = text.find(',');
    if (comma1 == std::string_view::npos) return;
    const size_t comma2 = text.find(',', comma1 + 1);
    if (comma2 == std::string_view::npos) return;
    const std::string_view kind = text.substr(0, comma1), code = text.substr(comma1 + 1, comma2 - comma1 - 1),
                           source = text.substr(comma2 + 1, text.find(',', comma2 + 1) - comma2 - 1);
    if (!isWord(kind, "x") || !isWord(source, "hierarchy")) return;
    const QString sub = compat::fromAnsi(QByteArrayView(code.data(), qsizetype(code.size()))).trimmed();
    const int32_t h = OM_FindName(DB_HierarchyMap(), compat::toAnsi(sub).constData());
    if (h >= 1) {
        hierarchy = h;
        name = sub;
    }
}

bool CheckHierarchyRecursion(int32_t hierarchy, int32_t replacedHierarchy, int32_t replacedComponent,
                             int32_t replacement) {
    bool found = false;
    walk(hierarchy, replacedHierarchy, replacedComponent, replacement,
         [&](int, int32_t, int32_t, const char*, int32_t, QString, bool onPath) {
             found = found || onPath;
             return !found;
         });
    return found;
}

void BuildHierTreeText(bool allComponents, int32_t start, bool& recursive, std::vector<HierTreeRow>& rows) {
    recursive = false;
    rows.clear();
    if (start < 1 || OM_Object(DB_HierarchyMap(), start) == 0) return;
    // A circuit's rows come one after another: its name is read once for them and shared.
    int32_t named = start;
    QString name = kernelText(O_GetName(OM_Object(DB_HierarchyMap(), start)));
    rows.push_back({1, start, name, 0, QStringLiteral("--->"), 0, QString(), false});
    walk(start, 0, 0, 0,
         [&](int level, int32_t h, int32_t c, const char* cname, int32_t sub, QString subName, bool onPath) {
             if (sub == 0 && !allComponents) return true;
             if (h != named) {
                 named = h;
                 name = kernelText(O_GetName(OM_Object(DB_HierarchyMap(), h)));
             }
             rows.push_back({level, h, name, c, kernelText(cname), sub, std::move(subName), onPath});
             recursive = recursive || onPath;
             return true;
         });
}

int32_t FindHierarchySymbol(int32_t hierarchy) {
    const QString name = kernelText(O_GetName(OM_Object(DB_HierarchyMap(), hierarchy)));
    if (hierarchy < 1 || name.isEmpty()) return 0;
    KeepCircuit keep;
    const int32_t hmap = DB_HierarchyMap();
    int32_t hpos = OM_GetFirst(hmap);
    while (const int32_t h = OM_SearchMask(hmap, hpos, 0, 0)) {
        if (h < 1 || DB_SetCurHier(h) == 0) continue;
        const int32_t map = DB_SchCompMap();
        int32_t pos = OM_GetFirst(map);
        while (const int32_t c = OM_SearchMask(map, pos, 0, 0)) {
            KComponentRecord rec;
            if (C_ReadComponent(c, rec) == 0) continue;
            QStringList f;
            if (!tagOf(C_CompTextArray(c), f) && !tagOf(S_SymbolItemArray(rec.symbolId), f)) continue;
            if (f.value(0).trimmed().toUpper() == u"X" && noBlanks(f.value(2)).toLower() == u"hierarchy" &&
                f.value(1) == name)
                return rec.symbolId;
        }
    }
    return 0;
}

namespace {

// What one CreateSubSheet made in the sub-sheet, so that a later failure can take it back.
struct PortsMade {
    std::vector<int32_t> nets, branches, junctions;
    void takeBack() const {
        for (const int32_t j : junctions) OM_Delete(DB_JunctMap(), j);
        for (const int32_t b : branches) OM_Delete(DB_BranchMap(), b);
        for (const int32_t n : nets) OM_Delete(DB_NetMap(), n);
    }
};

void deleteCircuitRecord(int32_t hierarchy, const char* name) {
    const int32_t o = OM_Object(DB_HierarchyMap(), hierarchy);
    const int32_t files = o ? O_GetFileMap(o) : 0;
    if (const int32_t f = files ? OM_FindName(files, name) : 0) OM_Delete(files, f);
}

// The port of one pin: a branch of kind 17 on the new net, from the pin position to a stub end 12.7 mm
// outwards, with the ">>> " label at the stub end. False when the net or the branch cannot be made.
bool drawPort(int32_t id, const QString& netName, const QString& label, int32_t x, int32_t y, bool right,
              uint8_t textStyle, PortsMade& made, int32_t& net) {
    // The netlist numbers a sub-sheet's ports by their net ids, so the pin's number is taken where it is
    // free.
    net = N_Net(id) == 0 ? N_CreateNet(id, 5, compat::toAnsi(netName).constData()) : 0;
    if (net == 0) net = N_CreateNet(0, 5, compat::toAnsi(netName).constData());
    if (net == 0) return false;
    made.nets.push_back(net);
    const int32_t branch = B_CreateBranch(0, 17, net);
    if (branch == 0) return false;
    made.branches.push_back(branch);
    O_Mask(OM_Object(DB_BranchMap(), branch), 16, 16);
    const int32_t stubX = right ? x + 1270000 : x - 1270000;
    for (const auto& [jx, kind] : {std::pair{stubX, 11}, std::pair{x, 3}}) {
        const int32_t j = J_CreateJunction(0, kind, jx, y);
        if (j == 0) continue;
        made.junctions.push_back(j);
        B_InsertRecord(branch, -1, 5, j);
    }
    // The label is a help to the reader; the port works without it.
    if (const int32_t t = I_MakeText(
            stubX, y, 0, 0, 0, compat::toAnsi(QStringLiteral(">>> ") + label).constData(), 0, textStyle, 0))
        OA_Add(B_BranchTextArray(branch), t);
    return true;
}

}  // namespace

void CreateSubSheet(int32_t& status, int32_t /*spare*/, int32_t component, int32_t hierarchy,
                    const std::function<void(int32_t component, int32_t circuit)>& deleteRecords,
                    uint8_t textStyle) {
    status = 1;
    KeepCircuit keep;
    const int32_t home = DB_CurHier();
    KComponentRecord comp;
    KSymbolRecord sym;
    if (home < 1 || hierarchy < 1 || hierarchy == home || C_ReadComponent(component, comp) == 0 ||
        S_ReadSymbol(comp.symbolId, sym) == 0)
        return;
    const int32_t symbol = comp.symbolId;
    const QString subName = kernelText(O_GetName(OM_Object(DB_HierarchyMap(), hierarchy))).trimmed();
    if (subName.isEmpty() || DB_SetCurHier(hierarchy) == 0) return;
    MakeHeap(3, 0);
    MakeHeap(2, 0);
    MakeHeap(1, 0);

    spice::SpiceTagRec tag;
    tag.Kind = QStringLiteral("X");
    tag.Code = subName;
    tag.Source = QStringLiteral("hierarchy");
    const int32_t entryArray = S_SymbolEntryArray(symbol);
    const int32_t entryCount = entryArray ? OA_GetCount(entryArray) : 0;
    std::vector<int32_t> nodeEntries(static_cast<size_t>(std::max(entryCount, 0)), 0);

    int32_t descStatus = 1, nodesStatus = 1;
    SubcircuitDesc oldDesc, desc;
    ReadSubcircuitDesc(descStatus, oldDesc);
    std::vector<SubcircuitNode> oldNodes, nodes;
    ReadSubcircuitNodes(nodesStatus, oldNodes);
    nodes = oldNodes;
    desc = oldDesc;
    desc.Name = subName.left(15);
    desc.Description = oldDesc.Description.trimmed().left(25);
    tag.Description = desc.Description;

    S_SetCompLocation(0, 0, 0, 0);
    KRect frame;
    if (S_FrameSymbolEntries(symbol, -1, frame) == 0) frame = KRect{};
    const int32_t middle = compat::Nearest(frame.x1 + (frame.x2 - frame.x1) / 2.0);

    PortsMade made;
    bool failed = false;
    for (int32_t i = 1; i <= entryCount && !failed; ++i) {
        KEntryRecord e;
        if (S_ReadEntry(symbol, i, e) == 0) continue;
        const QString first = kernelText(e.attrText).trimmed(), second = kernelText(e.simName).trimmed();
        const QString node = first.isEmpty() ? second : first;
        nodeEntries[static_cast<size_t>(i) - 1] = i;
        // A pin without a second name gives its port the node's name, a pin without any name its number.
        const QString portName = !second.isEmpty() ? second : !node.isEmpty() ? node : QString::number(i);
        if (static_cast<int32_t>(nodes.size()) < i)
            nodes.push_back({0, portName.left(15), (node.isEmpty() ? portName : node).left(24), 0});
        SubcircuitNode& n = nodes[static_cast<size_t>(i) - 1];
        const QString netName = noBlanks(n.NodeName);
        int32_t net = netName.isEmpty() ? 0 : OM_FindName(DB_NetMap(), compat::toAnsi(netName).constData());
        if (net == 0 && (netName.isEmpty() ||
                         !drawPort(i, netName, portName, e.x, e.y, e.x > middle, textStyle, made, net)))
            failed = true;
        n.Net = net;
    }
    if (!failed) {
        int32_t s = 1;
        SaveSubcircuitDesc(s, desc);
        failed = s != 0;
        if (!failed) {
            SaveSubcircuitNodes(s, nodes);
            failed = s != 0;
        }
    }
    // Everything that can fail has been tried but the tag; a refused tag takes the sub-sheet back too.
    bool tagged = false;
    if (!failed && DB_SetCurHier(home) != 0) {
        int32_t written = 1;
        spice::WriteSymbolSpiceTag(written, spice::OwnerComponent, component, tag, nodeEntries, textStyle);
        tagged = written == 0;
    }
    if (!tagged) {
        DB_SetCurHier(hierarchy);
        int32_t s = 1;
        if (descStatus == 0)
            SaveSubcircuitDesc(s, oldDesc);
        else
            deleteCircuitRecord(hierarchy, "!SSDSC");
        if (nodesStatus == 0)
            SaveSubcircuitNodes(s, oldNodes);
        else
            deleteCircuitRecord(hierarchy, "!SSN");
        made.takeBack();
        DB_SetCurHier(home);
        return;
    }
    // The component's element records belonged to what it stood for before; the assignment now lives on
    // the component only.
    if (deleteRecords) deleteRecords(component, home);
    if (const int32_t items = S_SymbolItemArray(symbol))
        for (int32_t p; (p = OA_SearchMask(items, 1, spice::kSpiceTextMask)) > 0;)
            if (OA_Delete(items, p) == 0) break;
    MakeHeap(3, 0);
    MakeHeap(2, 0);
    MakeHeap(1, 0);
    status = 0;
}

void CheckHierarchySymbols(const std::function<void(int32_t component, int32_t circuit)>& deleteRecords,
                           uint8_t textStyle) {
    KeepCircuit keep;
    const int32_t symbols = DB_SymbMap();
    std::vector<int32_t> list;
    int32_t pos = OM_GetFirst(symbols);
    while (const int32_t s = OM_SearchMask(symbols, pos, 0, 0)) list.push_back(s);
    for (const int32_t symbol : list) {
        KSymbolRecord sym;
        if (S_ReadSymbol(symbol, sym) == 0) continue;
        int32_t status = 1;
        spice::SpiceTagRec tag;
        spice::ReadSymbolSpiceTag(status, symbol, tag);
        if (status != 0 || noBlanks(tag.Source).toLower() != u"hierarchy") continue;
        // The tag names the circuit of the symbol's own name; that circuit must be a usable subcircuit.
        tag.Code = kernelText(sym.name).trimmed();
        const int32_t hier = OM_FindName(DB_HierarchyMap(), compat::toAnsi(tag.Code).constData());
        if (hier < 1 || DB_SetCurHier(hier) == 0) continue;
        std::vector<SubcircuitNode> nodes;
        ReadSubcircuitNodes(status, nodes);
        SubcircuitDesc desc;
        int32_t descStatus = 1;
        ReadSubcircuitDesc(descStatus, desc);
        if (status != 0 || descStatus != 0 || desc.Name.trimmed().isEmpty()) continue;
        tag.Kind = QStringLiteral("X");
        tag.Source = QStringLiteral("hierarchy");
        tag.Variant.clear();
        tag.Description = desc.Description.trimmed();
        tag.NodeCount = static_cast<int32_t>(nodes.size());
        // Node numbers: each numbered text of the symbol linked to an entry gives that node its entry.
        std::vector<int32_t> entries(nodes.size(), 0);
        const int32_t entryArray = S_SymbolEntryArray(symbol);
        const int32_t entryCount = entryArray ? OA_GetCount(entryArray) : 0;
        const int32_t items = S_SymbolItemArray(symbol);
        const int32_t itemCount = items ? OA_GetCount(items) : 0;
        for (int32_t i = 1; i <= itemCount; ++i) {
            KItemRecord rec;
            const int32_t item = OA_Object(items, i);
            if (I_ReadItem(item, rec) != 6 || !rec.text || !(rec.attribute & 32) || rec.link == 0) continue;
            const int32_t n = compat::Nearest(compat::Val(kernelText(rec.text)));
            if (n >= 1 && n <= static_cast<int32_t>(entries.size()) && rec.link <= entryCount)
                entries[static_cast<size_t>(n) - 1] = rec.link;
        }
        // Onto every component of the symbol, in every circuit.
        bool allWritten = true;
        const int32_t hierarchies = DB_HierarchyMap();
        int32_t hpos = OM_GetFirst(hierarchies);
        std::vector<int32_t> circuits;
        while (const int32_t h = OM_SearchMask(hierarchies, hpos, 0, 0)) circuits.push_back(h);
        for (const int32_t h : circuits) {
            if (h < 1 || DB_SetCurHier(h) == 0) continue;
            int32_t cpos = OM_GetFirst(DB_SchCompMap());
            std::vector<int32_t> components;
            while (const int32_t c = C_SearchSymbol(cpos, symbol)) components.push_back(c);
            for (const int32_t c : components) {
                if (deleteRecords) deleteRecords(c, h);
                int32_t written = 1;
                spice::WriteSymbolSpiceTag(written, spice::OwnerComponent, c, tag, entries, textStyle);
                if (written != 0) allWritten = false;
            }
        }
        // The symbol's tag goes only when every component carries its own now.
        if (!allWritten) continue;
        for (int32_t p; (p = OA_SearchMask(items, 1, 32)) > 0;)
            if (OA_Delete(items, p) == 0) break;
    }
}

}  // namespace oxl::spicedata
