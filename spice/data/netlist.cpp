/*
 * Turns the current circuit into SPICE netlist text, passed line by line to a caller's sink or
 * written to a file. WriteSpiceNetlist first looks for circuits that contain themselves, then
 * writes the top circuit, then the hierarchy circuits it uses, and last the library subcircuits.
 * One Writer carries the state of a run: the queue of subcircuits, the resolved component
 * definitions, the inserted bridges and the ground net. Within a circuit body the element walk has
 * to come first, because it fills the queue and the bridge lists that later steps print. The
 * kernel's current circuit, its node view and the shared ground net change on the way and are put
 * back at the end.
 */
#include "spice/data/netlist.h"

#include <QFile>
#include <QSaveFile>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/compat/paths.h"
#include "platform/compat/textfile.h"
#include "platform/engines/spice/models/modelsymbol.h"
#include "spice/data/data_state.h"
#include "spice/data/spice_numbers.h"
#include "spice/data/spice_tag.h"
#include "spice/data/subindex.h"

namespace oxl::spicedata {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The result owns its bytes. Callers take c_str() inside the same expression, because the pointer
// dies with the temporary string.
std::string ansi(const QString& s) {
    return compat::toAnsi(s).toStdString();
}
QString fromKernel(const char* s) {
    return s ? compat::fromAnsi(s) : QString();
}

// Gives a null string unless the read returns 6 and the record has a text. In that case link and
// mask keep what the caller put in them, so they need a start value.
QString itemText(int32_t item, int32_t* link = nullptr, int32_t* mask = nullptr) {
    KItemRecord rec;
    if (I_ReadItem(item, rec) != 6 || !rec.text) return QString();
    if (link) *link = rec.link;
    if (mask) *mask = rec.attribute;
    return fromKernel(rec.text);
}
// Fields are trimmed so that they can be compared directly. ReadComponentSpiceDef takes them by
// position: 0 is the kind, 1 the type name, 2 the source and 3 the family; a tag may have fewer.
QStringList tagFields(const QString& tag) {
    QStringList f = spice::SpiceTagFields(tag);
    for (QString& s : f) s = s.trimmed();
    return f;
}
// Inner blanks go too, so names compared through this count "AMP 1" and "AMP1" as the same. The
// argument is a copy, and the caller's string is not changed.
QString noBlanks(QString s) {
    return s.remove(u' ');
}

// Restores the node view and the current circuit when a writer is done, whatever path it leaves by.
class KeepView {
public:
    // Switches to node view 0 and keeps what that call returned for the destructor. The circuit
    // itself is put back by finish in WriteSpiceNetlist.
    KeepView() : view_(N_SetNodeView(0)) {}
    ~KeepView() { N_SetNodeView(view_); }

private:
    int32_t view_;
};

}  // namespace

// This accessor and the two after it hand out references into the shared DataState, so an
// assignment such as GroundNet() = 0 is seen by the other users of that state.
Profiles& ProfileTables() {
    return DataState().Tables;
}
SpiceFolders& Folders() {
    return DataState().Folders;
}
int32_t& GroundNet() {
    return DataState().GroundNet;
}

// Control characters are dropped, not replaced: a tab between A and B gives "AB". As CR and LF go
// as well, a description or name typed by the user cannot split a netlist line in two. Characters
// from 128 up stay.
QString CleanNetlistText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() >= 32 && c.unicode() != 127) out += c;
    return out;
}

// The text may have outer blanks, so the writers trim it before they join it to a keyword.
QString PlainNumber(double value) {
    return compat::Str(value);
}

// Of the status bits 32 and 64 exactly the second must be set. A net with both bits gives 96 and
// is not digital here; nodeTexts tests for that value to find the mixed nets that need a bridge. A
// net without an object gives false.
bool IsDigitalNet(int32_t net) {
    const int32_t o = N_Net(net);
    return o != 0 && (O_GetStatus(o) & 96) == 64;
}

// Works on the maps of the current circuit and stores its result in GroundNet() as well as
// returning it. The stored value is cleared first, so a circuit without ground does not inherit
// the net of the circuit handled before it. Whoever calls this for another circuit must save and
// restore GroundNet(), as WriteSpiceNetlist does.
int32_t FindGroundNet() {
    GroundNet() = 0;
    const int32_t map = DB_BranchMap();
    int32_t pos = OM_GetFirst(map);
    while (const int32_t b = OM_SearchMask(map, pos, 0, 0)) {
        if (O_GetStatus(B_Branch(b)) & 2) continue;
        const int32_t texts = B_BranchTextArray(b);
        const int32_t i = texts ? IA_SearchMaskLink(texts, 1, 16, 0) : 0;
        if (i == 0) continue;
        KItemRecord item;
        if (I_ReadItem(OA_Object(texts, i), item) != 6) continue;
        KBranchRecord rec;
        // A marked branch that has no net yet does not end the search; the first one with a net
        // wins.
        if (B_ReadBranch(b, rec) && rec.netOrBus != 0) {
            GroundNet() = rec.netOrBus;
            return GroundNet();
        }
    }
    // With no marked branch left, the net named SPL0 is taken as ground.
    GroundNet() = OM_FindName(DB_NetMap(), "SPL0");
    return GroundNet();
}

// The component's own tag wins over the tag of its symbol. The item array returned is the one the
// tag came from, so the node numbering texts are later read from the same place. On failure the
// tag is left as it was and items is 0.
bool ReadSpiceTag(int32_t component, QString& tag, bool& fromComponent, int32_t& items) {
    fromComponent = false;
    items = 0;
    KComponentRecord rec;
    if (C_ReadComponent(component, rec) == 0) return false;
    const QString t = spice::ComponentSubcircuitTag(component);
    if (!t.isEmpty()) {
        tag = t;
        fromComponent = true;
        items = C_CompTextArray(component);
        return true;
    }
    const int32_t symItems = S_SymbolItemArray(rec.symbolId);
    const QString s = spice::ItemListSpiceTag(symItems);
    if (s.isEmpty()) return false;
    tag = s;
    items = symItems;
    return true;
}

// Gives a row number counted from 1, with 0 for no match. The table's texts are trimmed but the
// arguments are not, and case counts, so the caller passes trimmed fields. With duplicate rows the
// first one is used.
int32_t FindElementKind(const QString& kind, const QString& typeName, const QString& family) {
    const auto& kinds = ProfileTables().ElementKinds;
    for (size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i].Kind.trimmed() == kind && kinds[i].Code.trimmed() == typeName &&
            kinds[i].Source.trimmed() == family)
            return static_cast<int32_t>(i) + 1;
    return 0;
}

// The result is a status, 0 for found and 1 for not found, the reverse of FindElementKind. The
// model is written only when a row was found.
int32_t FindModelKind(const SpiceDefinition& def, ModelRecord& model) {
    const int32_t r = spicemodels::FindModelKindRow(ProfileTables(), def.TypeName, def.Source, false);
    if (r == 0) return 1;
    model = spicemodels::ModelRecordOf(ProfileTables(), r);
    return 0;
}

// With a family just that folder is searched; without one the folders under the root are tried in
// list order and the first hit wins. Name and family must each pass as a single path part, so a
// tag cannot lead out of the library folder. An empty result covers a missing root, a refused name
// and a missing file alike; foundFamily is set only on a hit, in upper case.
QString FindSbcFile(const QString& name, const QString& family, QString* foundFamily) {
    namespace p = compat::paths;
    const QString root = Folders().Subcircuits;
    if (root.isEmpty() || !p::isSafeComponent(name)) return QString();
    const QString file = name + QStringLiteral(".SBC");
    QStringList families;
    if (!family.isEmpty()) {
        if (!p::isSafeComponent(family)) return QString();
        families << family;
    } else {
        families = p::listFolders(root);
    }
    for (const QString& fam : families) {
        const QString folder = p::findNoCase(root, fam);
        if (folder.isEmpty()) continue;
        const QString path = p::findNoCase(folder, file);
        if (!path.isEmpty() && p::isInside(root, path)) {
            if (foundFamily) *foundFamily = p::fileName(folder).toUpper();
            return path;
        }
    }
    return QString();
}

// A block opens at a ".SUBCKT" line that has a name and is stored at ".ENDS"; lines outside blocks
// are dropped, and so is a block the file does not close. A file without blocks still gives true:
// false means that it could not be opened. Block names are in upper case, and librarySubcircuits
// compares them in that form.
bool ReadSubcircuitBlocks(const QString& path, std::vector<SubcircuitBlock>& blocks) {
    blocks.clear();
    compat::TextFile f;
    if (!f.open(path, compat::TextFile::Mode::Input)) return false;
    SubcircuitBlock current;
    bool inside = false;
    QString line;
    while (!f.atEnd() && f.readLine(line)) {
        const QString t = line.trimmed();
        const QStringList words = t.split(u' ', Qt::SkipEmptyParts);
        const QString head = words.isEmpty() ? QString() : words[0].toUpper();
        if (!inside && head == u".SUBCKT" && words.size() >= 2) {
            inside = true;
            current = SubcircuitBlock{words[1].toUpper(), {}};
        }
        // Between the opening and the closing test, so that both the ".SUBCKT" and the ".ENDS"
        // line become part of the block.
        if (inside) current.Lines << CleanNetlistText(line);
        if (inside && head == u".ENDS") {
            blocks.push_back(current);
            inside = false;
        }
    }
    f.close();
    return true;
}

namespace {

// The node count of a library subcircuit: the words of its ".SUBCKT" line after the name.
int32_t sbcNodeCount(const QString& path, QString* description) {
    compat::TextFile f;
    if (!f.open(path, compat::TextFile::Mode::Input)) return -1;
    QString line;
    int32_t n = -1;
    while (!f.atEnd() && f.readLine(line)) {
        if (line.trimmed().isEmpty()) continue;
        const QStringList w = line.trimmed().split(u' ', Qt::SkipEmptyParts);
        // Just the first line with text is looked at. If it is not a ".SUBCKT" line the count
        // stays -1, and ReadComponentSpiceDef then refuses the component.
        if (w.isEmpty() || w[0].toUpper() != u".SUBCKT") break;
        // The command and the name are not nodes: ".SUBCKT AMP 1 2 3" has 5 words and gives 3.
        n = static_cast<int32_t>(w.size()) - 2;
        // The line after the header holds the description behind its first character and up to the
        // first comma: "*Amplifier,  3" gives "Amplifier". The subcircuit branch of
        // Writer::circuit writes this same form, so the two must be changed together.
        if (f.readLine(line) && description) *description = line.mid(1).section(u',', 0, 0).trimmed();
        break;
    }
    f.close();
    return n;
}

// The circuit's subcircuit node count, read with that circuit current.
int32_t hierarchyNodeCount(int32_t hier, QString* description) {
    // The callers are usually in the middle of another circuit, so the current one is put back
    // before returning. The result is -1 when the switch fails or the nodes cannot be read; a
    // missing description alone is no failure and leaves the caller's text as it was.
    const int32_t keep = DB_CurHier();
    if (DB_SetCurHier(hier) == 0) return -1;
    int32_t status = 1;
    std::vector<SubcircuitNode> nodes;
    ReadSubcircuitNodes(status, nodes);
    SubcircuitDesc desc;
    int32_t s2 = 1;
    ReadSubcircuitDesc(s2, desc);
    if (description && s2 == 0) *description = desc.Description;
    DB_SetCurHier(keep);
    return status == 0 ? static_cast<int32_t>(nodes.size()) : -1;
}

// With 0, for an unreadable component or a symbol without entries, ReadComponentSpiceDef accepts
// no numbering text, because a link must not exceed this count.
int32_t entryCountOf(int32_t component) {
    KComponentRecord rec;
    if (C_ReadComponent(component, rec) == 0) return 0;
    const int32_t entries = S_SymbolEntryArray(rec.symbolId);
    return entries ? OA_GetCount(entries) : 0;
}

}  // namespace

// FirstTerminal and FirstParam are row numbers in the node and parameter definition tables, and
// the counts give the length of each run: FirstParam 10 with ParamCount 3 means rows 10 to 12.
// Kind, TypeName and Source are left to the caller.
void TakeElementKind(const spicemodels::ElementKindRec& k, SpiceDefinition& def) {
    def.Description = k.Description.trimmed();
    def.TerminalCount = k.NodeCount;
    def.ParamCount = k.ParamCount;
    def.FirstTerminal = k.FirstNode;
    def.FirstParam = k.FirstParam;
    def.InputBridge = k.Extra1.trimmed();
    def.OutputBridge = k.Extra2.trimmed();
}

// A row outside the table gives a default definition instead of a failure. Entry is not set here,
// since the symbol entry belongs to the component and not to the element kind.
NodeDefinition ElementNodeDefinition(int32_t defRow) {
    NodeDefinition d;
    if (const auto* n = spicemodels::row(ProfileTables().ElementNodeDefs, defRow)) {
        d.Name = n->Name;
        d.Direction = n->Direction;
        d.Vector = n->Vector;
        d.Digital = n->Signal == 1 ? 1 : 0;
        d.Bridge = n->Text6;
        d.UserDefined = n->UserDefined;
        d.UserNodeType = n->Text8;
    }
    return d;
}

int32_t ReadComponentSpiceDef(int32_t component, SpiceDefinition& def, std::vector<NodeDefinition>& nodes) {
    return ReadComponentSpiceDef(component, def, nodes, nullptr);
}

// Returns 0 for a usable definition and 1 otherwise; after a failure def may still hold the tag
// fields read so far. There are three sources: a circuit of this design, a library file, or a row
// of the element kind table. A cache keeps the answer of each of them by name, so a pass over many
// components opens a library file or switches circuits once per subcircuit.
int32_t ReadComponentSpiceDef(int32_t component, SpiceDefinition& def, std::vector<NodeDefinition>& nodes,
                              SbcHeaderCache* cache) {
    def = SpiceDefinition{};
    // Row 0 is a filler: terminal k sits at nodes[k], because the numbering texts count from 1.
    nodes.assign(1, NodeDefinition{});
    QString tag;
    bool fromComponent = false;
    int32_t items = 0;
    if (!ReadSpiceTag(component, tag, fromComponent, items)) return 1;
    const QStringList f = tagFields(tag);
    auto field = [&](int i) { return i < f.size() ? f[i] : QString(); };
    def.Kind = field(0);
    def.TypeName = field(1);
    def.Source = field(2);
    def.Family = field(3);
    int32_t count = 0;
    if (def.Kind.toUpper() == u"X") {
        def.Kind = QStringLiteral("X");
        if (def.Source.toLower() == u"hierarchy") {
            def.Source = QStringLiteral("hierarchy");
            def.Family.clear();
            const int32_t hier = OM_FindName(DB_HierarchyMap(), ansi(def.TypeName).c_str());
            if (hier < 1) return 1;
            // For a hierarchy subcircuit ParamCount carries the circuit's handle, not a count of
            // parameters. Writer::circuit and Writer::recursive read it back from here.
            def.ParamCount = hier;
            if (cache) {
                auto it = cache->Circuits.find(hier);
                if (it == cache->Circuits.end()) {
                    SbcHeaderCache::Header h;
                    // A count of -1 is stored too, so a circuit that cannot be read is not tried
                    // again for the next component.
                    h.Count = hierarchyNodeCount(hier, &h.Description);
                    it = cache->Circuits.insert(hier, h);
                }
                count = it->Count;
                def.Description = it->Description;
            } else {
                count = hierarchyNodeCount(hier, &def.Description);
            }
        } else {
            def.Source = QStringLiteral("library");
            // Listed all the same when the file is missing: the netlist reports it.
            auto readHeader = [&] {
                SbcHeaderCache::Header h;
                h.Path = FindSbcFile(def.TypeName, def.Family, &h.Family);
                // A missing file counts as 0 nodes, not -1, so the component still resolves.
                // Having no nodes it gets no element line, but circuit() queues its name and
                // librarySubcircuits then fails with code 167.
                h.Count = h.Path.isEmpty() ? 0 : sbcNodeCount(h.Path, &h.Description);
                return h;
            };
            SbcHeaderCache::Header h;
            if (cache) {
                // The line feed keeps the parts apart: family "AB" with name "C" must not share a
                // key with "A" and "BC".
                const QString key = def.Family + u'\n' + def.TypeName;
                auto it = cache->Library.constFind(key);
                if (it == cache->Library.constEnd()) it = cache->Library.insert(key, readHeader());
                h = *it;
            } else {
                h = readHeader();
            }
            if (!h.Path.isEmpty()) {
                def.Family = h.Family;
                def.Description = h.Description;
            }
            count = h.Count;
            def.TerminalCount = std::max(count, 0);
            // For library subcircuits this is a flag, 1 when the tag is the component's own and 0
            // when it comes from the symbol.
            def.FirstParam = fromComponent ? 1 : 0;
        }
        if (count < 0) return 1;
        nodes.resize(static_cast<size_t>(count) + 1);
        // Subcircuit terminals have no definition rows, so they are named by their numbers.
        for (int32_t k = 1; k <= count; ++k) nodes[static_cast<size_t>(k)].Name = QString::number(k);
    } else {
        int32_t row = 0;
        if (cache) {
            const QString key = def.Kind + u'\n' + def.TypeName + u'\n' + def.Source;
            auto it = cache->Kinds.constFind(key);
            if (it == cache->Kinds.constEnd())
                it = cache->Kinds.insert(key, FindElementKind(def.Kind, def.TypeName, def.Source));
            row = *it;
        } else {
            row = FindElementKind(def.Kind, def.TypeName, def.Source);
        }
        if (row == 0) return 1;
        const spicemodels::ElementKindRec& k = ProfileTables().ElementKinds[static_cast<size_t>(row) - 1];
        TakeElementKind(k, def);
        count = k.NodeCount;
        if (cache && cache->KindOnly) return 0;
        nodes.resize(static_cast<size_t>(count) + 1);
        for (int32_t t = 0; t < count; ++t)
            nodes[static_cast<size_t>(t) + 1] = ElementNodeDefinition(k.FirstNode + t);
    }
    // A pass that lists identifiers only needs no node rows.
    if (cache && cache->KindOnly) return 0;
    // Node numbering texts: row k gets the entry the text is linked to.
    const int32_t entries = entryCountOf(component);
    const int32_t itemCount = items ? OA_GetCount(items) : 0;
    // The text is the terminal number and the link is the symbol entry: a text "2" linked to entry
    // 5 sets nodes[2].Entry to 5. Numbers outside 1 to count and links past the last entry are
    // ignored, and a later text for the same terminal replaces an earlier one. A terminal without
    // a text keeps Entry 0, which nodesAssigned takes as not assigned.
    for (int32_t i = 1; i <= itemCount; ++i) {
        int32_t link = 0, mask = 0;
        const QString t = itemText(OA_Object(items, i), &link, &mask);
        if (t.isNull() || !(mask & 32) || link == 0) continue;
        const int32_t k = spicemodels::ProfileWhole(t);
        if (k >= 1 && k <= count && link <= entries) nodes[static_cast<size_t>(k)].Entry = link;
    }
    return 0;
}

namespace {

// A list with just the filler row passes, so a subcircuit without nodes counts as assigned.
bool nodesAssigned(const std::vector<NodeDefinition>& nodes) {
    for (size_t k = 1; k < nodes.size(); ++k)
        if (nodes[k].Entry == 0) return false;
    return true;
}

// One netlist line being built, with the wrapping rule.
class LineBuilder {
public:
    explicit LineBuilder(QString start) : text(std::move(start)), running(static_cast<int>(text.size())) {}
    // Element wrapping: a break when the total reaches 79.
    void append(const QString& piece, int limit = 79) {
        // Pieces are kept whole: with 70 characters on the line a piece of 9 reaches 79 and moves
        // behind a "+" on the next line, where running becomes 10. Code that adds to text directly
        // must correct running itself, or later breaks fall in the wrong place.
        if (running + piece.size() >= limit) {
            text += kCrLf + u'+';
            running = 1 + static_cast<int>(piece.size());
        } else {
            running += static_cast<int>(piece.size());
        }
        text += piece;
    }
    QString text;
    int running;
};

struct Writer {
    // The sink, the error and the request are held by reference and must outlive the writer.
    Writer(const LineSink& o, NetlistError& e, NetlistRequest& r) : out(o), error(e), request(r) {}
    const LineSink& out;
    NetlistError& error;
    NetlistRequest& request;
    struct Sub {
        // 0 is waiting, 1 is being written and 2 is done. The passes pick up rows in state 0,
        // which keeps a subcircuit from being written twice.
        int32_t State = 0;
        QString Name, Family;
        // The circuit's handle, or 0 for a subcircuit that comes from the library.
        int32_t Hierarchy = 0;
        QString Description;
    };
    // Row 0 stands for the circuit being written and holds its name in subcircuit mode; the
    // subcircuits found on the way follow from row 1.
    std::vector<Sub> subs;
    QStringList codeModelNames, nodeTypeNames;
    // Definitions resolved from symbol tags, by symbol: one netlist resolves each symbol once.
    struct Resolved {
        int32_t result = 1;
        SpiceDefinition def;
        std::vector<NodeDefinition> nodes;
        int32_t modelResult = 1;
        ModelRecord model;
    };
    // byComponent keeps pointers to the values of this map and of ownTags. A std::map does not
    // move its elements when it grows; a container that does would leave those pointers dangling.
    std::map<int32_t, Resolved> bySymbol;
    int32_t ground = 0;  // the ground net of the circuit being written

    // Engineering texts of values: a design repeats its values (1K, 100N) many times over.
    std::unordered_map<double, QString> engTexts;
    QString engText(double v) {
        const auto it = engTexts.find(v);
        if (it != engTexts.end()) return it->second;
        // A simple bound on memory. The text is returned by value, so emptying the table does not
        // affect texts handed out before.
        if (engTexts.size() >= 4096) engTexts.clear();
        return engTexts.emplace(v, spice::FormatNetlistValue(v)).first->second;
    }

    // The walks ask for each component more than once: answered once per component of a circuit.
    std::unordered_map<int64_t, const Resolved*> byComponent;
    std::map<int64_t, Resolved> ownTags;  // components with a tag of their own
    // The circuit's handle goes into the upper 32 bits, so component 5 of circuit 2 and component
    // 5 of circuit 3 have separate answers. The key depends on the current circuit, so resolve
    // must be called while the component's circuit is current.
    static int64_t componentKey(int32_t c) {
        return (static_cast<int64_t>(DB_CurHier()) << 32) | static_cast<uint32_t>(c);
    }

    // A null result for an unreadable component is remembered as well. The pointer stays valid as
    // long as the writer, also after a switch to another circuit.
    const Resolved* resolve(int32_t c) {
        const int64_t key = componentKey(c);
        const auto known = byComponent.find(key);
        if (known != byComponent.end()) return known->second;
        const Resolved* r = resolveOnce(c, key);
        byComponent.emplace(key, r);
        return r;
    }
    const Resolved* resolveOnce(int32_t c, int64_t key) {
        KComponentRecord rec;
        if (C_ReadComponent(c, rec) == 0) return nullptr;
        const int32_t own = C_CompTextArray(c);
        if (own && IA_SearchMaskLink(own, 1, 32, 0)) {
            // A component's own tag may name another subcircuit: resolved for the component itself.
            Resolved& r = ownTags[key];
            r.result = ReadComponentSpiceDef(c, r.def, r.nodes);
            r.modelResult = r.result == 0 ? FindModelKind(r.def, r.model) : 1;
            return &r;
        }
        auto it = bySymbol.find(rec.symbolId);
        if (it == bySymbol.end()) {
            Resolved r;
            // The first component met with a symbol answers for the others that share it. This
            // holds because the tag and the numbering texts come from the symbol here; components
            // with a tag of their own took the branch above.
            r.result = ReadComponentSpiceDef(c, r.def, r.nodes);
            r.modelResult = r.result == 0 && r.def.Kind != u"X" ? FindModelKind(r.def, r.model) : 1;
            it = bySymbol.emplace(rec.symbolId, std::move(r)).first;
        }
        return &it->second;
    }

    // One printed text (the sink ends it); a text ending in CR LF is followed by an empty line. Fixed texts
    // and headers as built (their blanks count); element, model and option lines normalised.
    bool line(const QString& text) { return out(text); }
    bool nline(const QString& text) { return line(spice::NormalizeSpiceValue(text)); }
    // Returns false so that a caller can report and stop in one statement. A false that comes from
    // the sink leaves the error empty.
    bool fail(int32_t code, const QString& text) {
        error = NetlistError{code, text};
        return false;
    }

    // An AD/DA bridge inserted between a mixed net and a digital terminal, and the models they use: both
    // lists belong to the circuit body being written.
    struct Bridge {
        QString ModelText, InstanceName, InNode, OutNode, ModelName;
        SpiceDefinition Definition;
        std::vector<NodeDefinition> Terminals;  // rows 1 and 2
    };
    struct BridgeModel {
        QString Kind, ModelText;
        ModelRecord Model;
    };
    std::vector<Bridge> bridges;
    std::vector<BridgeModel> bridgeModels;
    InsertedBridges defaultBridges;

    // The two-terminal element kind named before the "#" of the bridge's model text.
    bool resolveBridgeKind(Bridge& b) {
        // The part before "#" is compared in upper case and only kinds with two nodes qualify:
        // "adc#m1" looks for the code ADC. Without a "#" or a fitting kind the result is false,
        // and bridged leaves the terminal on its net.
        const QString text = b.ModelText.trimmed();
        const int hash = text.indexOf(u'#');
        if (text.isEmpty() || hash < 0) return false;
        b.Definition.TypeName = text.left(hash).trimmed().toUpper();
        const auto& kinds = ProfileTables().ElementKinds;
        for (const spicemodels::ElementKindRec& k : kinds) {
            if (k.Code.trimmed() != b.Definition.TypeName || k.NodeCount != 2) continue;
            b.Definition.Kind = k.Kind.trimmed();
            b.Definition.Source = k.Source.trimmed();
            TakeElementKind(k, b.Definition);
            b.Terminals.assign(3, NodeDefinition{});
            for (int32_t t = 1; t <= 2; ++t) {
                b.Terminals[static_cast<size_t>(t)] = ElementNodeDefinition(k.FirstNode + t - 1);
                b.Terminals[static_cast<size_t>(t)].Entry = t;
            }
            return true;
        }
        return false;
    }

    // Bridges with the same model text, ignoring case and outer blanks, share one model. Its name
    // comes from its position: the third distinct text is IB3. bridgeModelLines builds the same
    // name from the index, so entries must not be reordered or removed.
    bool assignBridgeModel(Bridge& b) {
        const QString key = b.ModelText.trimmed().toUpper();
        for (size_t i = 0; i < bridgeModels.size(); ++i)
            if (bridgeModels[i].ModelText.trimmed().toUpper() == key) {
                b.ModelName = QStringLiteral("IB") + QString::number(i + 1);
                return true;
            }
        ModelRecord model;
        if (FindModelKind(b.Definition, model) != 0) return false;
        bridgeModels.push_back({b.Definition.Kind, b.ModelText, model});
        b.ModelName = QStringLiteral("IB") + QString::number(bridgeModels.size());
        return true;
    }

    // The terminals as written: a digital input/output terminal becomes an input and an output; the
    // outputs of a vector form the vector after it. Analog terminals (direction 3 too) stay as they are.
    static std::vector<NodeDefinition> expandedNodes(const std::vector<NodeDefinition>& nodes) {
        // For two digital input/output terminals in vector 1 followed by a plain terminal, out
        // receives both inputs as vector 1, then both outputs as vector 2, then the plain
        // terminal. The outputs wait in pending until the vector number changes, so that they stay
        // together.
        std::vector<NodeDefinition> out(1), pending;
        int32_t v = 0, previous = -1;
        for (size_t k = 1; k < nodes.size(); ++k) {
            const NodeDefinition& d = nodes[k];
            if (d.Vector != previous) {
                if (pending.empty()) {
                    v += 1;
                } else {
                    out.insert(out.end(), pending.begin(), pending.end());
                    pending.clear();
                    // Number v + 1 was used up by the outputs just moved, so the next vector
                    // starts one further on.
                    v += 2;
                }
                previous = d.Vector;
            }
            NodeDefinition copy = d;
            if (copy.Vector > 0) copy.Vector = v;
            if (d.Direction != 3 || d.Digital != 1) {
                out.push_back(copy);
                continue;
            }
            const QString bridge = d.Bridge.trimmed();
            const int colon = bridge.indexOf(u':');
            // A bridge text "IN:OUT" is shared out: the input half takes the part before the colon
            // and the output half the part after it. Without a colon both are left empty, and
            // bridged falls back on the element's text or the design's default.
            copy.Direction = 1;
            copy.Bridge = colon < 0 ? QString() : bridge.left(colon);
            NodeDefinition second = copy;
            second.Direction = 2;
            second.Bridge = colon < 0 ? QString() : bridge.mid(colon + 1);
            out.push_back(copy);
            if (d.Vector > 0) {
                second.Vector = v + 1;
                pending.push_back(second);
            } else {
                out.push_back(second);
            }
        }
        // The outputs of the last vector have no later terminal that would move them.
        out.insert(out.end(), pending.begin(), pending.end());
        return out;
    }

    // The node list of a component, bridging digital terminals on mixed nets; false with `partial` when an
    // assigned terminal has no node.
    bool nodeTexts(int32_t component, const SpiceDefinition& def, const std::vector<NodeDefinition>& defs,
                   QStringList& texts, bool& partial) {
        partial = false;
        texts.clear();
        const bool inOut = std::any_of(defs.begin(), defs.end(), [](const NodeDefinition& d) {
            return d.Direction == 3 && d.Digital == 1;
        });
        // Expanded only when a digital input/output terminal exists; otherwise the caller's rows
        // are used without a copy.
        const std::vector<NodeDefinition> expanded =
            inOut ? expandedNodes(defs) : std::vector<NodeDefinition>();
        const std::vector<NodeDefinition>& nodes = inOut ? expanded : defs;
        int32_t counted = 0, previousVector = 0;
        QString previousPrefix;
        for (size_t k = 1; k < nodes.size(); ++k) {
            const NodeDefinition& d = nodes[k];
            if (d.Entry == 0) continue;
            ++counted;
            int32_t net = 0;
            if (N_FindCompEntry(component, d.Entry, net) == 0 || net == 0) continue;
            QString t = net == ground ? QStringLiteral("0") : QString::number(net);
            // Digital inputs and outputs on a mixed net get a node of their own behind a bridge;
            // on a purely digital net they are joined directly. This comes before the marks below,
            // so that they are put on the new node name.
            if (d.Digital == 1 && (d.Direction == 1 || d.Direction == 2) &&
                (O_GetStatus(N_Net(net)) & 96) == 96)
                t = bridged(component, def, d, k, t);
            // The marks are added from the inside out: first "~", then "[", then the port prefix.
            // An inverted terminal on net 7 that opens a vector with prefix P gives "P [~7".
            if (d.Inverted == 1) t.prepend(u'~');
            if (d.Vector != previousVector) {
                // A vector is closed on the text before the change: nets 4 and 5 in one vector
                // followed by a single net 6 give "[4", "5]" and "6". A vector that runs to the
                // end is closed after the loop.
                if (previousVector > 0 && !texts.isEmpty()) texts.last() += u']';
                if (d.Vector > 0) t.prepend(u'[');
                previousVector = d.Vector;
            }
            const QString p = d.PortPrefix.isEmpty() ? QString() : CleanNetlistText(d.PortPrefix.trimmed());
            if (!p.isEmpty() && p != previousPrefix) {
                t.prepend(p + u' ');
                previousPrefix = p;
            }
            texts << t;
        }
        if (previousVector > 0 && !texts.isEmpty()) texts.last() += u']';
        // Three outcomes: no terminal on a net gives false with partial false, and elementLines
        // leaves the component out; 2 of 3 assigned terminals on nets gives partial, which is
        // reported as code 150; otherwise the list is complete.
        if (texts.isEmpty()) return false;
        partial = texts.size() < counted;
        return !partial;
    }

    // The node a bridged terminal is written on: a node of its own, the bridge joining it to the net. The
    // terminal stays on the net when no bridge kind or model is found.
    QString bridged(int32_t component, const SpiceDefinition& def, const NodeDefinition& d, size_t k,
                    const QString& netText) {
        const bool input = d.Direction == 1;
        Bridge b;
        // The terminal's own bridge text comes first, then the element's text for that direction,
        // then the design's default.
        b.ModelText = d.Bridge.trimmed();
        if (b.ModelText.isEmpty()) b.ModelText = (input ? def.InputBridge : def.OutputBridge).trimmed();
        if (b.ModelText.isEmpty())
            b.ModelText = (input ? defaultBridges.AdcBridge : defaultBridges.DacBridge).trimmed();
        b.ModelText = CleanNetlistText(b.ModelText);
        if (!resolveBridgeKind(b) || !assignBridgeModel(b)) return netText;
        // Terminal 3 of component 12 of kind A gets node A12N3. k counts in the expanded list, so
        // the input and output halves of one pin have different nodes. The signal runs from InNode
        // to OutNode, hence the swap between inputs and outputs below.
        const QString node =
            (def.Kind.trimmed() + QString::number(component) + u'N' + QString::number(k)).toUpper();
        b.InNode = input ? netText : node;
        b.OutNode = input ? node : netText;
        bridges.push_back(b);
        bridges.back().InstanceName = u'I' + QString::number(bridges.size());
        return node;
    }

    // Prints what the element walk collected, so it must follow that walk. Without bridges not
    // even the heading is written.
    bool insertedBridges() {
        if (bridges.empty()) return true;
        if (!line(QStringLiteral("*") + kCrLf) || !line(QStringLiteral("*INSERTED BRIDGES") + kCrLf) ||
            !line(QStringLiteral("*") + kCrLf))
            return false;
        for (const Bridge& b : bridges) {
            LineBuilder l(CleanNetlistText(b.Definition.Kind.trimmed()) + b.InstanceName.trimmed() + u' ');
            const QString in[] = {b.InNode, b.OutNode};
            int32_t previous = 0;
            QStringList texts;
            for (int t = 0; t < 2; ++t) {
                QString text = in[t];
                const int32_t v = b.Terminals[static_cast<size_t>(t) + 1].Vector;
                // Same bracket rule as in nodeTexts: terminals in vectors 1 and 2 give "[5]" and
                // "[A12N3]", both in vector 1 give "[5" and "A12N3]".
                if (v != previous) {
                    if (previous > 0 && !texts.isEmpty()) texts.last() += u']';
                    if (v > 0) text.prepend(u'[');
                    previous = v;
                }
                texts << text;
            }
            if (previous > 0) texts.last() += u']';
            for (const QString& t : texts) l.append(u' ' + t, 78 + 1);
            l.text += u' ';
            l.running += 1;
            l.append(u' ' + b.ModelName);
            if (!nline(l.text + kCrLf)) return false;
        }
        return line(QStringLiteral("*") + kCrLf);
    }

    bool bridgeModelLines() {
        if (bridges.empty()) return true;
        if (!line(QStringLiteral("*") + kCrLf) || !line(QStringLiteral("*INSERTED BRIDGE MODELS") + kCrLf) ||
            !line(QStringLiteral("*") + kCrLf))
            return false;
        const QString folder = Folders().Models;
        const QStringList libraries =
            folder.isEmpty() ? QStringList() : compat::paths::listFiles(folder, QStringLiteral("*.SPARAM"));
        for (size_t n = 0; n < bridgeModels.size(); ++n) {
            const BridgeModel& e = bridgeModels[n];
            const QStringList fields = SplitBarFields(e.ModelText);
            // Skipping an entry does not shift the later names, because they are taken from n.
            if (fields.isEmpty()) continue;
            const QString name = fields[0].trimmed();
            const QString head = QStringLiteral(".MODEL IB") + QString::number(n + 1) + u' ' +
                                 CleanNetlistText(e.Model.TypeName.trimmed()) + u' ';
            LineBuilder b(head);
            bool any = false;
            // Starts as not found. When no library has the model, the line is written with its
            // head alone and the bridge line still finds the model name it refers to.
            int32_t status = 1, index = -1;
            if (!libraries.isEmpty() && compat::paths::isSafeComponent(name))
                spicemodels::FindModelInLibraries(status, folder, libraries, name, index);
            if (status == 0 && index >= 0 && index < libraries.size()) {
                spicemodels::LibraryModel m;
                spicemodels::ReadLibraryModel(status, compat::paths::join(folder, libraries[index]), name,
                                              ProfileTables(), m);
                if (status == 0) {
                    if (e.Kind == u"A") b.text += u'(';
                    b.running = static_cast<int>(b.text.size());
                    any = modelParameters(b, m.Model, m.Rows, m.Strings, m.StateFile);
                }
            }
            // The bracket opened for kind A is closed if a parameter was written; otherwise the
            // line goes back to its head, without an empty pair.
            if (e.Kind == u"A") {
                if (any)
                    b.text += u')';
                else
                    b.text = head;
            }
            if (!nline(b.text + kCrLf)) return false;
        }
        return line(QStringLiteral("*") + kCrLf);
    }

    // The texts of value rows first..last (1-based) of an element.
    // The keyword and value form of a parameter format row, taken once per netlist.
    struct RowFormat {
        bool Known = false;
        QString Keyword;
        bool Engineering = false, OnOff = false;
    };
    std::vector<RowFormat> rowFormats;
    // The table grows to the row asked for, so a reference returned earlier may be invalid after
    // the next call. valueTexts calls this only after the row was found in the definitions, which
    // keeps the index in range. A unit means engineering form, no unit a plain number, and ON/OFF
    // a keyword without a value.
    const RowFormat& rowFormat(int32_t row, const spicemodels::ParamDefRec& f) {
        if (row >= static_cast<int32_t>(rowFormats.size())) rowFormats.resize(static_cast<size_t>(row) + 1);
        RowFormat& r = rowFormats[static_cast<size_t>(row)];
        if (!r.Known) {
            const QString unit = f.Unit.trimmed();
            r = RowFormat{true, CleanNetlistText(f.Keyword.trimmed()), !unit.isEmpty() && unit != u"ON/OFF",
                          unit == u"ON/OFF"};
        }
        return r;
    }

    // Writes rows first to last, both included. The rows depend on the ones before them: type -5
    // opens a list that rows of type -6 fill, and type 0 sets a switch without which rows of type
    // -4 write nothing. Many of the other types close both. The order of the rows must therefore
    // be kept.
    void valueTexts(LineBuilder& b, int32_t component, const SpiceDefinition& def,
                    const std::vector<ParamValueRow>& rows, size_t first, size_t last) {
        const Profiles& t = ProfileTables();
        bool listOpen = false, switchOn = false;
        int listCount = 0;
        for (size_t i = first; i <= last && i <= rows.size(); ++i) {
            const ParamValueRow& r = rows[i - 1];
            const auto* f =
                spicemodels::row(t.ElementParamDefs, def.FirstParam + static_cast<int32_t>(i) - 1);
            // Rows without a definition or with class 3 and up write nothing and leave an open
            // list or switch as it is.
            if (!f || f->Class >= 3) {
                b.append(QString());
                continue;
            }
            const RowFormat& format = rowFormat(def.FirstParam + static_cast<int32_t>(i) - 1, *f);
            const QString& kw = format.Keyword;
            const bool eng = format.Engineering;
            auto value = [&](double v) { return eng ? engText(v) : PlainNumber(v).trimmed(); };
            QString piece;
            switch (r.Type) {
                // The comma goes before the second and later values: 1 and 2 give "1 " and then ",
                // 2 ".
                case -6:
                    if (listOpen) {
                        piece = (listCount++ > 0 ? QStringLiteral(", ") : QString()) + value(r.Value) + u' ';
                    }
                    break;
                case -5:
                    listOpen = r.Value != 0;
                    listCount = 0;
                    if (listOpen) piece = kw + u' ';
                    break;
                case -4:
                    if (r.Value == 0)
                        listOpen = switchOn = false;
                    else if (switchOn)
                        piece = kw + u' ' + value(r.Value) + u' ';
                    break;
                case -3:
                    listOpen = switchOn = false;
                    if (r.Value == 1) {
                        int32_t s = 1;
                        QString e;
                        ReadElementRecord(s, component, e);
                        piece = CleanNetlistText(e.trimmed());
                    }
                    break;
                case -2:
                    listOpen = switchOn = false;
                    if (r.Value == 2) piece = functionText(component);
                    break;
                // This is the name of the component's model, such as D7 for component 7 of kind D.
                // modelLine builds the same name for its .MODEL line, and the two must stay equal.
                case -1:
                    listOpen = switchOn = false;
                    if (r.Value != 0) piece = def.Kind + QString::number(component) + u' ';
                    break;
                case 0:
                    switchOn = r.Value != 0;
                    if (switchOn) piece = kw + u' ';
                    break;
                // A zero is left out, so the simulator's own default applies, unless the row is
                // marked to be written in every case.
                case 1:
                    listOpen = switchOn = false;
                    if (r.Value != 0 || r.Mark == spicemodels::kMarkAlwaysWrite) {
                        piece = kw + u' ';
                        if (!format.OnOff) piece += value(r.Value) + u' ';
                    }
                    break;
                // The value is a net number stored as a double; the ground net becomes 0 as in the
                // node list.
                case 5:
                    listOpen = switchOn = false;
                    if (r.Value != 0) {
                        const int32_t net = static_cast<int32_t>(r.Value);
                        piece = net == ground ? QStringLiteral("0 ") : QString::number(net) + u' ';
                    }
                    break;
                // The value is a component number: 12 refers to the voltage source V12.
                case 6:
                    listOpen = switchOn = false;
                    if (r.Value != 0) piece = u'V' + QString::number(static_cast<int32_t>(r.Value)) + u' ';
                    break;
                case 7:
                case 8:
                    if (r.Value != 0) {
                        const QString poly = polyText(component);
                        if (!poly.isEmpty()) {
                            b.append(poly);
                            return;  // the polynomial ends the parameter list
                        }
                    }
                    break;
                default:
                    break;
            }
            b.append(piece);
        }
    }

    // Gives an empty text when the component has no function, and the row then writes nothing.
    QString functionText(int32_t component) {
        FunctionSetup setup;
        std::vector<ParamValueRow> rows;
        int32_t s = 1;
        ReadFunction(s, component, ProfileTables(), setup, rows);
        if (setup.Code.isEmpty()) return QString();
        QString text = CleanNetlistText(setup.Code) + QStringLiteral(" ( ");
        for (size_t k = 0; k < rows.size(); ++k) {
            // The definitions repeat over the values: with 2 parameters the values 0 to 5 use
            // definitions 0, 1, 0, 1, 0, 1. The test for 0 avoids a division by zero. The
            // definition decides between engineering and plain form.
            const int32_t d = setup.ParamCount > 0 ? static_cast<int32_t>(k) % setup.ParamCount : 0;
            const auto* def = spicemodels::row(ProfileTables().FunctionParamDefs, setup.FirstParam + d);
            const bool eng = def && !def->Text3.trimmed().isEmpty();
            text += (eng ? engText(rows[k].Value) : PlainNumber(rows[k].Value).trimmed()) + u' ';
        }
        return text + QStringLiteral(") ");
    }

    // For kind 7 the controls are pairs of nets, otherwise voltage sources. Two controls on nets 3
    // and 4 against ground with coefficients 0, 1, 1 give "POLY(2) 3 0 4 0 0 1 1". An empty text
    // means no controls, and valueTexts then goes on with the next row.
    QString polyText(int32_t component) {
        PolyHead head;
        std::vector<PolyControl> controls;
        std::vector<double> coefficients;
        int32_t s = 1;
        ReadPolySource(s, component, head, controls, coefficients);
        if (controls.empty()) return QString();
        QString text =
            QStringLiteral("POLY(") + PlainNumber(controls.size()).trimmed() + QStringLiteral(") ");
        for (const PolyControl& c : controls) {
            if (head.Kind == 7) {
                for (int32_t net : {c.First, c.Second})
                    text += (net == ground ? QStringLiteral("0") : QString::number(net)) + u' ';
            } else {
                text += u'V' + QString::number(c.First) + u' ';
            }
        }
        for (double v : coefficients) text += PlainNumber(v).trimmed() + u' ';
        return text;
    }

    // True also means that the component was left out: it has no usable definition, an unassigned
    // terminal or no connection. False stops the whole netlist.
    bool elementLines(int32_t component) {
        const Resolved* r = resolve(component);
        if (!r || r->result != 0 || !nodesAssigned(r->nodes)) return true;
        const SpiceDefinition& def = r->def;
        const QString kind = def.Kind.trimmed();
        std::vector<NodeDefinition> mapped;
        if (kind == u"A") {
            // Prefix, inversion and bridge are set per component, while the resolved rows are
            // shared by the components of a symbol, so the changes are made on a copy.
            mapped = r->nodes;
            std::vector<NodeDefinition>& nodes = mapped;
            std::vector<NodeMapEntry> map;
            // The map counts from 0 and the terminals from 1, hence k - 1 below. The bridge texts
            // of the definition are put in first and stand where the component's stored map does
            // not replace them.
            for (size_t k = 1; k < nodes.size(); ++k) map.push_back({QString(), 0, nodes[k].Bridge});
            int32_t s = 1;
            ReadNodeMap(s, component, map);
            for (size_t k = 1; k < nodes.size(); ++k) {
                nodes[k].PortPrefix = map[k - 1].PortPrefix;
                nodes[k].Inverted = map[k - 1].Inverted;
                nodes[k].Bridge = map[k - 1].Bridge;
            }
        }
        const std::vector<NodeDefinition>& nodes = kind == u"A" ? mapped : r->nodes;
        QStringList texts;
        bool partial = false;
        if (!nodeTexts(component, def, nodes, texts, partial)) {
            if (!partial) return true;
            KComponentRecord rec;
            C_ReadComponent(component, rec);
            return fail(150, fromKernel(rec.name));
        }
        const QString id = QString::number(component);
        // Both bounds are included, and rows past the end of the list are skipped. The closing
        // blank goes straight into text, so running is raised by hand.
        auto appendNodes = [&](LineBuilder& b, int from, int to) {
            for (int i = from; i <= to && i < texts.size(); ++i) b.append(u' ' + texts[i], 78 + 1);
            b.text += u' ';
            b.running += 1;
        };
        std::vector<ParamValueRow> rows;
        int32_t s = 1;
        // For kind X the status stays 1, so no parameters are expected. For the other kinds a
        // failed read still leaves an element line with its nodes.
        if (kind != u"X")
            ReadElementParams(s, component, ProfileTables(), def.ParamCount, def.FirstParam, rows);
        const bool haveRows = s == 0;
        if (kind == u"X") {
            LineBuilder b(QStringLiteral("X") + id + u' ');
            appendNodes(b, 0, static_cast<int>(texts.size()) - 1);
            b.append(CleanNetlistText(def.TypeName.trimmed()));
            return nline(b.text + kCrLf);
        }
        // One coupled pair becomes three lines. Component 7 gives K7 with LA7 and LB7: rows 1 and
        // 2 with the first two nodes go to LA7, rows 3 and 4 with the next two to LB7, and row 5
        // to the coupling line.
        if (kind == u"K") {
            LineBuilder k(QStringLiteral("K") + id + QStringLiteral(" LA") + id + QStringLiteral(" LB") + id +
                          u' ');
            k.running = 0;
            if (haveRows) valueTexts(k, component, def, rows, 5, 5);
            LineBuilder a(QStringLiteral("LA") + id + u' ');
            appendNodes(a, 0, 1);
            if (haveRows) valueTexts(a, component, def, rows, 1, 2);
            LineBuilder bb(QStringLiteral("LB") + id + u' ');
            appendNodes(bb, 2, 3);
            if (haveRows) valueTexts(bb, component, def, rows, 3, 4);
            return nline(k.text + kCrLf) && nline(a.text + kCrLf) && nline(bb.text + kCrLf);
        }
        LineBuilder b(CleanNetlistText(kind) + id + u' ');
        appendNodes(b, 0, static_cast<int>(texts.size()) - 1);
        if (haveRows) valueTexts(b, component, def, rows, 1, rows.size());
        return nline(b.text + kCrLf);
    }

    // The .MODEL line of one component; false (reported) when its state file cannot be read.
    bool modelLine(int32_t component) {
        // Components that need no model line, subcircuits among them, give true. Each remaining
        // component has a model of its own, named by kind and number, so two diodes with the same
        // type have two .MODEL lines.
        const Resolved* res = resolve(component);
        if (!res || res->result != 0 || res->def.TypeName.trimmed().isEmpty() || res->def.Kind == u"X" ||
            !nodesAssigned(res->nodes) || res->modelResult != 0)
            return true;
        const SpiceDefinition& def = res->def;
        const ModelRecord& model = res->model;
        std::vector<ParamValueRow> rows;
        int32_t s = 1;
        // Without stored model values the element line still names its model: the .MODEL line is written with
        // the engine's defaults rather than left out.
        ReadModelParams(s, component, ProfileTables(), model, rows);
        std::vector<MStringEntry> strings;
        ReadModelString(s, component, strings);
        StateFileRecord state;
        ReadModelFile(s, component, state);
        // The status is that of the last read, the state file; a failed read of the parameters or
        // strings does not stop the line.
        if (s == 2) {
            KComponentRecord rec;
            C_ReadComponent(component, rec);
            // The stored name, for the message: the reader blanks it.
            return fail(214, fromKernel(rec.name) + QStringLiteral(": ") + storedStateFile(component));
        }
        const QString kind = def.Kind.trimmed();
        const QString head = QStringLiteral(".MODEL ") + kind + QString::number(component) + u' ' +
                             CleanNetlistText(def.TypeName.trimmed()) + u' ';
        LineBuilder b(head);
        if (kind == u"A") b.text += u'(';
        if (!model.FileName.isEmpty() && compat::paths::isSafeComponent(model.FileName))
            b.text +=
                QStringLiteral("fname=") + compat::paths::join(Folders().CodeModels, model.FileName) + u' ';
        // Set after the direct additions to text, so that the wrapping counts the bracket and the
        // file name too.
        b.running = static_cast<int>(b.text.size());
        const bool any = modelParameters(b, model, rows, strings, state);
        if (kind == u"A") {
            if (any)
                b.text += u')';
            else
                b.text = head;
        }
        return nline(b.text + kCrLf);
    }

    static QString storedStateFile(int32_t component) {
        const int32_t o = C_Component(component);
        const int32_t f = o ? OM_FindName(O_GetFileMap(o), "!SFILE") : 0;
        if (!f) return QString();
        // The record is 64 bytes: the name takes the 60 bytes after the first 4. The buffer is
        // filled with zeros and zeros are removed afterwards, so a name shorter than its field
        // comes out without padding.
        QByteArray b(64, '\0');
        FO_Seek(o, f, 0, 0);
        FO_Read(o, f, b.data(), 64);
        return compat::fromAnsi(b.mid(4, 60)).remove(QChar(0)).trimmed();
    }

    // Appends the parameters to b and tells whether one left visible text, which decides about the
    // brackets of kind A. bridgeModelLines uses it for library models and modelLine for stored
    // ones. Keyword and value are joined without a blank between them.
    bool modelParameters(LineBuilder& b, const ModelRecord&, const std::vector<ParamValueRow>& rows,
                         const std::vector<MStringEntry>& strings, const StateFileRecord& state) {
        const Profiles& t = ProfileTables();
        bool any = false;
        int32_t vectorLength = 0;
        for (const ParamValueRow& r : rows) {
            const auto* d = spicemodels::row(t.ModelParamDefs, r.DefIndex);
            if (!d || d->Class >= 3) continue;
            const QString kw = CleanNetlistText(d->Keyword.trimmed());
            const QString type = d->Unit.trimmed().toUpper();
            QString piece;
            // Gives the length of the vector whose items follow and writes nothing itself.
            if (r.Type == spicemodels::kVectorCountRow) {
                vectorLength = r.Value > 0 ? static_cast<int32_t>(r.Value) : 0;
                continue;
            }
            if (r.Type == 1) {
                QString v;
                bool produced = false;
                // ON/OFF writes the keyword alone and only when set, BOOLEAN writes TRUE or FALSE
                // in both cases, and a number is left out when it is 0 and not marked.
                if (type == u"ON/OFF") {
                    produced = r.Value != 0;
                } else if (type == u"BOOLEAN") {
                    v = r.Value != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                    produced = true;
                } else if (r.Value != 0 || r.Mark == spicemodels::kMarkAlwaysWrite) {
                    v = type.isEmpty() ? PlainNumber(r.Value).trimmed() : engText(r.Value);
                    produced = true;
                }
                // Item 1 opens the bracket behind the keyword and the item whose index equals the
                // length closes it: values 1, 2 and 3 under "gain=" give "gain=[1 2 3 ] ". The
                // length is then cleared, which ends the vector.
                if (r.InVector != 0 && vectorLength > 0) {
                    if (r.VectorIndex == 1) piece = kw + u'[';
                    piece += v + u' ';
                    if (r.VectorIndex == vectorLength) {
                        piece += QStringLiteral("] ");
                        vectorLength = 0;
                    }
                } else if (produced) {
                    piece = kw + v + u' ';
                }
            } else if (r.Type == 4) {
                const QString f = state.StateFile.trimmed();
                if (!f.isEmpty()) piece = kw + CleanNetlistText(f) + u' ';
            } else if (r.Type == 8) {
                // A stored string belongs to the row when its name equals either of the
                // definition's two names, ignoring case; the first match is used.
                for (const MStringEntry& e : strings)
                    if (e.Name.trimmed().toLower() == d->Text5.trimmed().toLower() ||
                        e.Name.trimmed().toLower() == d->Name.trimmed().toLower()) {
                        piece = kw + CleanNetlistText(e.Text.trimmed()) + u' ';
                        break;
                    }
            }
            b.append(piece);
            if (!piece.trimmed().isEmpty()) any = true;
        }
        return any;
    }

    // Values and option rows are matched by index. A value that is not above 0 means not set; with
    // none set no line is written and the result is true.
    bool options() {
        std::vector<OptionValue> values;
        int32_t s = 1;
        ReadOptions(s, ProfileTables(), values);
        const auto& rows = ProfileTables().SimOptions;
        LineBuilder b(QStringLiteral(".OPTIONS"));
        bool any = false;
        for (size_t i = 0; i < values.size() && i < rows.size(); ++i) {
            const double v = values[i].Value;
            if (!(v > 0)) continue;
            const QString type = rows[i].Type.trimmed();
            // The profile's keyword carries its "=" ("RELTOL="); a value follows it once.
            QString keyword = CleanNetlistText(rows[i].Keyword).trimmed();
            if (keyword.endsWith(u'=')) keyword.chop(1);
            QString piece = u' ' + keyword;
            if (type == u"ON/OFF") {
            } else if (type == u"BOOLEAN") {
                // 1 and 2 select the first and second choice, for ENUM as well; with another value
                // the keyword stands alone.
                piece += v == 1 ? QStringLiteral("=TRUE") : v == 2 ? QStringLiteral("=FALSE") : QString();
            } else if (type == u"ENUM") {
                piece += v == 1 ? u'=' + rows[i].Choice1 : v == 2 ? u'=' + rows[i].Choice2 : QString();
            } else if (type.isEmpty()) {
                piece += u'=' + PlainNumber(v).trimmed();
            } else {
                piece += u'=' + engText(v);
            }
            // A long list goes on in a new .OPTIONS command and not behind a "+"; 8 is the length
            // of that word.
            if (b.running + piece.size() >= 79) {
                b.text += kCrLf + QStringLiteral(".OPTIONS");
                b.running = 8;
            }
            b.text += piece;
            b.running += static_cast<int>(piece.size());
            any = true;
        }
        return !any || nline(b.text + kCrLf);
    }

    // Kind 0 gives .IC and another kind .NODESET; 2.5 volts on net 5 adds " V(5)=2.5". Without
    // stored voltages nothing is written.
    bool nodesetIc(int32_t kind) {
        std::vector<NodeVoltage> list;
        int32_t s = 1;
        ReadNodesetIc(s, kind, list);
        if (list.empty()) return true;
        LineBuilder b(kind == 0 ? QStringLiteral(".IC") : QStringLiteral(".NODESET"));
        for (const NodeVoltage& v : list) {
            const QString node = v.Net == ground ? QStringLiteral("0") : QString::number(v.Net);
            b.append(QStringLiteral(" V(") + node + QStringLiteral(")=") + engText(v.Voltage), 79 + 1);
        }
        return nline(b.text + kCrLf);
    }

    // The handles are collected before the walk, so that a caller can switch to another circuit
    // and back in between without disturbing it.
    std::vector<int32_t> components() {
        std::vector<int32_t> ids;
        const int32_t map = DB_SchCompMap();
        int32_t pos = OM_GetFirst(map);
        while (const int32_t c = OM_SearchMask(map, pos, 0, 0)) ids.push_back(c);
        return ids;
    }

    // Writes one complete body for the current circuit. The caller must have made the circuit
    // current, set ground and filled in the request. Bridges and code model names belong to one
    // body and are cleared here; the queue in subs and the resolved definitions carry on from
    // circuit to circuit.
    bool circuit() {
        codeModelNames.clear();
        nodeTypeNames.clear();
        bridges.clear();
        bridgeModels.clear();
        if (request.SubcircuitMode) {
            std::vector<SubcircuitNode> nodes;
            int32_t s = 1;
            ReadSubcircuitNodes(s, nodes);
            if (s != 0) return fail(161, QString());
            // The body names the port nets by their numbers: they must be 1..n in node order.
            for (size_t k = 0; k < nodes.size(); ++k)
                if (nodes[k].Net != static_cast<int32_t>(k) + 1)
                    return fail(166, CleanNetlistText(request.SubcircuitName));
            // With its own name in row 0, a component that uses the circuit inside itself is
            // matched there below and reported as code 164.
            subs[0].Name = request.SubcircuitName;
            QString head = QStringLiteral(".SUBCKT ") + CleanNetlistText(request.SubcircuitName);
            for (size_t k = 1; k <= nodes.size(); ++k) head += u' ' + QString::number(k);
            if (!line(head + kCrLf)) return false;
            if (!line(u'*' + CleanNetlistText(request.Title) + QStringLiteral(",  ") +
                      QString::number(nodes.size()) + kCrLf))
                return false;
            for (size_t k = 0; k < nodes.size(); ++k) {
                QString n = QStringLiteral("*Node ") + QString::number(k + 1) + u',' +
                            CleanNetlistText(nodes[k].Description.trimmed());
                // Digital ports get their direction, 1 or 2, and a 1 behind the description.
                if (IsDigitalNet(nodes[k].Net) && (nodes[k].NodeType == 1 || nodes[k].NodeType == 2))
                    n += nodes[k].NodeType == 1 ? QStringLiteral(",1,1") : QStringLiteral(",2,1");
                if (!line(n + kCrLf)) return false;
            }
            if (!line(QStringLiteral("*") + kCrLf)) return false;
        } else {
            // SPICE takes the first line as the title, so nothing may be written before it.
            // Options and start voltages belong to the top circuit and are left out of subcircuit
            // bodies.
            if (!line(CleanNetlistText(request.Title)) || !line(QStringLiteral("*") + kCrLf) ||
                !line(QStringLiteral("*") + kCrLf))
                return false;
            if (!options() || !nodesetIc(0) || !nodesetIc(1) || !line(QStringLiteral("*") + kCrLf))
                return false;
        }
        const std::vector<int32_t> comps = components();
        for (int32_t c : comps) {
            const Resolved* res = resolve(c);
            QStringList f;
            if (res && res->result == 0) {
                if (res->def.Kind != u"X") {
                    if (!elementLines(c)) return false;
                    continue;
                }
                f = QStringList{res->def.Kind, res->def.TypeName, res->def.Source};
            } else {
                // Unresolved: an "X" tag still names a subcircuit the netlist must report.
                QString tag;
                bool own = false;
                int32_t items = 0;
                if (!ReadSpiceTag(c, tag, own, items)) continue;
                f = tagFields(tag);
            }
            if (noBlanks(f.value(0)).toUpper() == u"X") {
                const QString name = f.value(1);
                // The row count stands for not found. Row 0 is the circuit itself and a fault; a
                // later row means that the subcircuit is already queued and will be defined once.
                size_t found = subs.size();
                for (size_t i = 0; i < subs.size(); ++i)
                    if (noBlanks(subs[i].Name) == noBlanks(name)) {
                        found = i;
                        break;
                    }
                if (found == 0)
                    return fail(
                        164, CleanNetlistText(noBlanks(name)) + QStringLiteral(" in X") + QString::number(c));
                if (found == subs.size()) {
                    SpiceDefinition def;
                    std::vector<NodeDefinition> nodes;
                    // Read again because a component that did not resolve may still name a
                    // subcircuit; def then holds as much as could be read.
                    ReadComponentSpiceDef(c, def, nodes);
                    Sub s;
                    s.Name = name;
                    s.Description = def.Description;
                    s.Family = def.Source == u"library" ? def.Family : QString();
                    s.Hierarchy = def.Source == u"hierarchy" ? def.ParamCount : 0;
                    // If the tag says hierarchy but no handle was read, the circuit is looked up
                    // by its name. When that finds nothing either, the row is treated like a
                    // library subcircuit and fails there if no file fits.
                    if (s.Hierarchy == 0 && f.value(2).toLower() == u"hierarchy")
                        s.Hierarchy = OM_FindName(DB_HierarchyMap(), ansi(name).c_str());
                    subs.push_back(s);
                }
            }
            if (!elementLines(c)) return false;
        }
        if (!insertedBridges()) return false;
        // The models come after the elements in a walk of their own, over the same handles.
        for (int32_t c : comps)
            if (!modelLine(c)) return false;
        if (!bridgeModelLines()) return false;
        if (!line(QStringLiteral("*CODE MODEL DEFINITIONS") + kCrLf)) return false;
        for (int32_t c : comps) {
            const Resolved* res = resolve(c);
            if (!res || res->result != 0 || res->def.Kind != u"A" || !nodesAssigned(res->nodes)) continue;
            const std::vector<NodeDefinition>& nodes = res->nodes;
            const ModelRecord& model = res->model;
            // Libraries and user node types are collected without duplicates, blanks ignored,
            // since the simulator has to load each one once. The bridges add theirs below, because
            // they are not components of the circuit.
            if (res->modelResult == 0 && !model.Library.isEmpty() &&
                !codeModelNames.contains(noBlanks(model.Library)))
                codeModelNames << noBlanks(model.Library);
            for (size_t k = 1; k < nodes.size(); ++k)
                if (nodes[k].UserDefined && !nodes[k].UserNodeType.trimmed().isEmpty() &&
                    !nodeTypeNames.contains(noBlanks(nodes[k].UserNodeType)))
                    nodeTypeNames << noBlanks(nodes[k].UserNodeType);
        }
        for (const BridgeModel& m : bridgeModels)
            if (!m.Model.Library.isEmpty() && !codeModelNames.contains(noBlanks(m.Model.Library)))
                codeModelNames << noBlanks(m.Model.Library);
        for (const Bridge& b : bridges)
            for (size_t k = 1; k < b.Terminals.size(); ++k)
                if (b.Terminals[k].UserDefined && !b.Terminals[k].UserNodeType.trimmed().isEmpty() &&
                    !nodeTypeNames.contains(noBlanks(b.Terminals[k].UserNodeType)))
                    nodeTypeNames << noBlanks(b.Terminals[k].UserNodeType);
        // Gives up to two lines, such as ".OPTIONS CML=A CML=B" and one with UDN; an empty list
        // gives none.
        for (const auto& [names, key] : {std::pair{&codeModelNames, QStringLiteral("CML=")},
                                         std::pair{&nodeTypeNames, QStringLiteral("UDN=")}}) {
            if (names->isEmpty()) continue;
            QString l = QStringLiteral(".OPTIONS ");
            for (const QString& n : *names) l += key + CleanNetlistText(n) + u' ';
            if (!line(l + kCrLf)) return false;
        }
        if (!line(QStringLiteral("*") + kCrLf)) return false;
        if (request.SubcircuitMode)
            return line(QStringLiteral("*")) &&
                   line(QStringLiteral(".ENDS ") + CleanNetlistText(request.SubcircuitName) + kCrLf);
        return line(QStringLiteral("*")) && line(QStringLiteral(".END") + kCrLf);
    }

    // Depth first search, with path holding the circuits from the top down to this one. If 1 uses
    // 2, 2 uses 3 and 3 uses 1, the path is 1, 2, 3 when 1 turns up again, and the result is true.
    // A circuit used from two places is no loop, because it leaves the path when its own search
    // ends.
    bool recursive(int32_t hier, std::vector<int32_t>& path) {
        if (std::find(path.begin(), path.end(), hier) != path.end()) return true;
        path.push_back(hier);
        const int32_t keep = DB_CurHier();
        bool found = false;
        if (DB_SetCurHier(hier) != 0) {
            for (int32_t c : components()) {
                const Resolved* res = resolve(c);
                if (!res || res->result != 0 || res->def.Kind != u"X" || res->def.Source != u"hierarchy")
                    continue;
                const int32_t sub = res->def.ParamCount;
                // A direct self-use is reported by the element walk with its component.
                if (sub >= 1 && sub != hier && recursive(sub, path)) {
                    found = true;
                    break;
                }
            }
            // The caller goes on with its own components, and resolve takes the current circuit
            // into its key.
            DB_SetCurHier(keep);
        }
        path.pop_back();
        return found;
    }

    // Repeats until no row is waiting. A file may hold several blocks, and they are all written
    // with it, as a library subcircuit may use the others.
    bool librarySubcircuits() {
        std::set<QString> written;
        for (;;) {
            bool any = false;
            for (size_t i = 1; i < subs.size(); ++i) {
                if (subs[i].State != 0) continue;
                subs[i].State = 1;
                any = true;
                const QString path = FindSbcFile(subs[i].Name, subs[i].Family);
                if (path.isEmpty()) return fail(167, CleanNetlistText(subs[i].Name));
                std::vector<SubcircuitBlock> blocks;
                if (!ReadSubcircuitBlocks(path, blocks)) return fail(167, CleanNetlistText(subs[i].Name));
                for (const SubcircuitBlock& block : blocks) {
                    // Two files may bring the same helper block; the first one is kept.
                    if (written.count(block.Name)) continue;
                    if (noBlanks(block.Name) == noBlanks(subs[0].Name).toUpper() && !subs[0].Name.isEmpty())
                        return fail(164, block.Name);
                    written.insert(block.Name);
                    // A queued subcircuit that was just written as part of this file is done, and
                    // its own file is not read.
                    for (size_t j = 1; j < subs.size(); ++j)
                        if (subs[j].Name.trimmed().toUpper() == block.Name && subs[j].Hierarchy == 0)
                            subs[j].State = 2;
                    for (const QString& l : block.Lines)
                        if (!line(l + kCrLf)) return false;
                    if (!line(QStringLiteral("*") + kCrLf)) return false;
                }
                subs[i].State = 2;
            }
            if (!any) return true;
        }
    }
};

}  // namespace

// Status is 0 for a complete netlist and 1 otherwise, and by then the sink may have taken part of
// the text. The request is changed on the way: mode, name and title are overwritten for each
// hierarchy subcircuit, so a caller that needs them again must keep a copy.
void WriteSpiceNetlist(int32_t& status, NetlistRequest& request, const LineSink& out, NetlistError& error) {
    status = 1;
    error = NetlistError{};
    KeepView view;
    const int32_t keepHier = DB_CurHier();
    const int32_t keepGround = GroundNet();
    Writer w(out, error, request);
    w.subs.assign(1, Writer::Sub{});
    const int32_t top = keepHier;
    // Exits after this point go through finish, which puts back the circuit and the ground net;
    // the node view follows when view is destroyed.
    auto finish = [&](bool ok) {
        DB_SetCurHier(keepHier);
        GroundNet() = keepGround;
        status = ok ? 0 : 1;
    };
    if (top < 1 || OM_Object(DB_HierarchyMap(), top) == 0) {
        error = NetlistError{165, QString::number(top)};
        return finish(false);
    }
    std::vector<int32_t> path;
    // Checked before the first line is written, so a circuit that contains itself leaves no
    // partial output.
    if (w.recursive(top, path)) {
        error = NetlistError{500, fromKernel(O_GetName(OM_Object(DB_HierarchyMap(), top))).trimmed()};
        return finish(false);
    }
    int32_t bridgeStatus = 1;
    ReadInsertedBridges(bridgeStatus, w.defaultBridges);  // the defaults stay when the design has none
    w.ground = FindGroundNet();
    if (!w.circuit()) return finish(false);
    if (w.subs.size() > 1) {
        if (!request.SubcircuitMode &&
            !(w.line(QStringLiteral("*")) && w.line(QStringLiteral("*** SUBCIRCUIT DEFINITION ***")) &&
              w.line(QStringLiteral("*") + kCrLf)))
            return finish(false);
        for (;;) {
            bool wrote = false;
            // Circuits written in this pass may queue further ones. They lie past last and are
            // taken in the next pass, which ends when a pass writes nothing.
            const size_t last = w.subs.size();
            for (size_t i = 1; i < last; ++i) {
                Writer::Sub& s = w.subs[i];
                // Library rows have no circuit and stay in state 0 for librarySubcircuits.
                if (s.State != 0 || s.Hierarchy < 1 || DB_SetCurHier(s.Hierarchy) == 0) continue;
                request.SubcircuitMode = true;
                request.SubcircuitName = s.Name;
                request.Title = s.Description;
                // Net numbers belong to a circuit, so the ground is looked up again after each
                // switch.
                w.ground = FindGroundNet();
                // circuit() may append to subs and move its rows, which makes s invalid. After
                // that call the row is reached through its index again.
                w.subs[i].State = 1;
                if (!w.circuit()) return finish(false);
                w.subs[i].State = 2;
                if (!w.line(QStringLiteral("*") + kCrLf)) return finish(false);
                wrote = true;
            }
            if (!wrote) break;
        }
        w.subs[0].Name.clear();
        // Runs last, because the hierarchy circuits above may themselves have queued library
        // subcircuits.
        if (!w.librarySubcircuits()) return finish(false);
    }
    // Put back before the callback below, so that it sees the circuit and ground net the caller
    // had.
    DB_SetCurHier(keepHier);
    GroundNet() = keepGround;
    if ((request.PrintWanted || request.PlotWanted) && request.printPlotStatement) {
        if (!w.line(QStringLiteral("*") + kCrLf)) return finish(false);
        // 1 asks for the print statement and 2 for the plot statement; an empty answer writes no
        // line.
        for (int32_t kind : {1, 2}) {
            if ((kind == 1 && !request.PrintWanted) || (kind == 2 && !request.PlotWanted)) continue;
            const QString st = request.printPlotStatement(kind);
            if (!st.isEmpty() && !w.line(st + kCrLf)) return finish(false);
        }
    }
    finish(true);
}

void WriteSpiceNetlistFile(int32_t& status, NetlistRequest& request, const QString& path,
                           NetlistError& error) {
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed run
    // leaves an existing netlist as it was.
    QSaveFile file(path);
    status = 1;
    if (!file.open(QIODevice::WriteOnly)) {
        error = NetlistError{0, path};
        return;
    }
    bool writeFailed = false;
    const LineSink sink = [&](const QString& text) {
        // The line end is added here, since the writer hands over texts without their final one.
        const QByteArray b = compat::toAnsi(text) + "\r\n";
        // A short write counts as failed, and the false returned stops the writer at the next text
        // instead of going through the rest of the design.
        if (file.write(b) != b.size()) writeFailed = true;
        return !writeFailed;
    };
    WriteSpiceNetlist(status, request, sink, error);
    if (status != 0 || writeFailed) {
        file.cancelWriting();
        status = 1;
        return;
    }
    // The target is replaced only here, so a failed commit must also count as a failed netlist.
    if (!file.commit()) status = 1;
}

}  // namespace oxl::spicedata
