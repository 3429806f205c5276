#include "spice/tools/preprocess.h"

#include <QHash>
#include <array>
#include <charconv>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "oxlkrn/component_reads.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/paths.h"
#include "shared/family/hier_stack.h"
#include "shared/spicedata/hierarchy.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/spice_tag.h"
#include "spice/tools/gnd_node.h"
#include "spice/tools/library_import.h"
#include "spice/tools/subckt_nodes.h"
#include "spice/tools/tags_marks.h"

namespace oxl::spice {
namespace {

const QString kNl = QStringLiteral("\r\n");

QString nameOf(int32_t object) {
    const char* n = object ? O_GetName(object) : nullptr;
    return compat::fromAnsi(QByteArrayView(n ? n : "")).trimmed();
}

QString circuitName(int32_t hierarchy) {
    return nameOf(OM_Object(DB_HierarchyMap(), hierarchy));
}

// Subcircuits are told apart by source, family and name.
struct SubEntry {
    int32_t state = 0;  // 0 found, 1 being checked, 2 done
    QString name, family, source, description;
    int32_t circuit = 0;
};

// A component resolved through its SPICE tag. A tag taken from the symbol resolves the same way for every
// component of that symbol (same tag, node numbering texts and entries), so it is read once per symbol.
struct Resolved {
    bool defined = false;
    QString kind, name;  // the tag's kind letter (upper case) and name (model or subcircuit), trimmed
    QString description, source, family;  // trimmed; source in lower case
    spicedata::SpiceDefinition def;
    std::vector<spicedata::NodeDefinition> nodes;
    int32_t modelKind = -1;  // model-based element: 0 its model kind is known, 1 not; -1 not model-based
    spicemodels::ModelRecord model;
    int32_t subCircuit = 0;  // the circuit a hierarchical subcircuit tag names, defined or not
    // The instance parameters as the reader gives them for a component that has none stored.
    std::vector<spicemodels::ParamValueRow> noParams;
    // The pins of the node definitions (node 1 on), read with one kernel call a component, and their
    // signal kinds (32 analog, 64 digital).
    std::vector<int32_t> pinEntries;
    std::vector<uint8_t> pinKinds;
    QByteArray idHead;  // " [ OxSpice id: " and the kind letter (kernel texts: Windows-1252)
    QString note;       // a subcircuit's "(source)"
    // The end of a report line after the id, by result code, made once a run for the lines without notes
    // of their own (most of them).
    mutable std::array<QString, 8> tails;
    mutable std::array<bool, 8> tailMade{};
};

class DefinitionCache {
public:
    // texts: the component's text array when it holds any (0 when it holds none).
    const Resolved& of(int32_t component, int32_t symbol, int32_t texts) {
        // Only a component with a tag-mask text of no link can carry a tag of its own.
        const bool own =
            texts && IA_SearchMaskLink(texts, 1, 32, 0) > 0 && !ComponentSubcircuitTag(component).isEmpty();
        auto& slot = own ? byComponent_[component] : bySymbol_[symbol];
        if (!slot) slot = std::make_unique<Resolved>(resolve(component));
        return *slot;
    }

private:
    static Resolved resolve(int32_t component) {
        Resolved r;
        r.defined = spicedata::ReadComponentSpiceDef(component, r.def, r.nodes) == 0;
        if (r.defined) {
            r.kind = r.def.Kind.trimmed().toUpper();
            r.name = r.def.TypeName.trimmed();
            r.description = r.def.Description.trimmed();
            r.source = r.def.Source.trimmed().toLower();
            r.family = r.def.Family.trimmed();
            if (r.kind != u"X" && !r.name.isEmpty())
                r.modelKind = spicedata::FindModelKind(r.def, r.model) == 0 ? 0 : 1;
            r.noParams.resize(size_t(std::max(r.def.ParamCount, 0)));
            for (int32_t i = 0; i < r.def.ParamCount; ++i)
                if (const auto* d =
                        spicemodels::row(spicedata::ProfileTables().ElementParamDefs, r.def.FirstParam + i);
                    d && d->Class < 3)
                    r.noParams[size_t(i)].Type = d->Type;
        } else {
            QString tag;
            bool own = false;
            int32_t items = 0;
            if (spicedata::ReadSpiceTag(component, tag, own, items)) {
                const QStringList fields = tag.split(u',');
                r.kind = fields.value(0).trimmed().toUpper();
                r.name = fields.value(1).trimmed();
                r.source = fields.value(2).trimmed().toLower();
            }
        }
        for (size_t k = 1; k < r.nodes.size(); ++k) {
            r.pinEntries.push_back(r.nodes[k].Entry);
            r.pinKinds.push_back(r.nodes[k].Digital == 1 ? 64 : 32);
        }
        r.idHead = QByteArrayLiteral(" [ OxSpice id: ") + compat::toAnsi(r.kind);
        if (r.defined && r.kind == u"X")
            r.note = QStringLiteral("(") + r.def.Source.trimmed() + QStringLiteral(")");
        if (r.kind == u"X" && r.source == u"hierarchy") {
            const QByteArray name = compat::toAnsi(r.name);
            r.subCircuit = r.defined ? r.def.ParamCount : OM_FindName(DB_HierarchyMap(), name.constData());
        }
        return r;
    }
    std::unordered_map<int32_t, std::unique_ptr<Resolved>> bySymbol_, byComponent_;
};

// The signal kinds of nets (32 analog, 64 digital), gathered from the SPICE pins on them.
class NetKinds {
public:
    // Net ids are mostly dense: the kinds are kept by id, room made for the nets there are; a far larger id
    // (a renumbered or imported net) is kept aside.
    explicit NetKinds(size_t nets = 0) : limit_(std::max<size_t>(nets * 4, 65536)) {
        bits_.reserve(nets + 1);
    }
    // The pins of the component's node definitions: true when every one has its entry on a net (schematic
    // node view). The nets get the pins' kinds.
    bool addPins(int32_t component, const Resolved& r) {
        const size_t count = r.pinEntries.size();
        if (count == 0) return true;
        nets_.resize(count);
        bool complete =
            N_ReadCompNets(component, int32_t(count), r.pinEntries.data(), nets_.data()) == int32_t(count);
        for (size_t k = 0; k < count; ++k) {
            const int32_t net = nets_[k];
            if (net <= 0) {
                complete = false;
                continue;
            }
            const uint8_t kind = r.pinKinds[k];
            if (size_t(net) >= limit_) {
                far_[net] |= kind;
                continue;
            }
            if (size_t(net) >= bits_.size()) bits_.resize(size_t(net) + 1, 0);
            bits_[size_t(net)] |= kind;
        }
        return complete;
    }
    // Marks the nets of the current circuit: every kind bit cleared, then the kinds found set. Returns the
    // number of nets marked.
    int32_t apply() const {
        const int32_t map = DB_NetMap();
        const int32_t count = OM_GetCount(map);
        int32_t marked = int32_t(far_.size()), analog = 0;
        for (size_t net = 1; net < bits_.size(); ++net) {
            marked += bits_[net] != 0 ? 1 : 0;
            analog += bits_[net] == 32 ? 1 : 0;
        }
        for (const auto& [net, bits] : far_) analog += bits == 32 ? 1 : 0;
        // All nets are given the kind most of them have in one pass; only the others are visited.
        const uint8_t common = analog * 2 > count ? 32 : 0;
        OM_MaskAll(map, common, 96);
        int32_t visited = marked;  // existing nets whose kind is settled
        for (size_t net = 1; net < bits_.size(); ++net) {
            const uint8_t bits = bits_[net];
            if (bits == common) continue;
            const int32_t object = N_Net(int32_t(net));
            // An id without pins is a net only when the circuit has one of that id.
            if (bits == 0 && object != 0) ++visited;
            if (object != 0) O_Mask(object, bits, 96);
        }
        for (const auto& [net, bits] : far_)
            if (bits != common) O_Mask(N_Net(net), bits, 96);
        // Nets without pins outside the ids kept (above them, or below 1) when all were marked analog.
        if (common != 0 && visited < count) {
            int32_t pos = OM_GetFirst(map);
            while (const int32_t net = OM_SearchMask(map, pos, 0, 0))
                if (net < 1 || (size_t(net) >= bits_.size() && far_.count(net) == 0))
                    O_Mask(OM_Object(map, net), 0, 96);
        }
        return marked;
    }

private:
    size_t limit_;
    std::vector<uint8_t> bits_;
    std::vector<int32_t> nets_;  // one component's pin nets
    std::unordered_map<int32_t, uint8_t> far_;
};

// Whether the database still holds records of the kind under their old names (record name, circuit and
// component number); the readers move those to their components, so they must then run for every one.
bool oldRecordsOf(const char* kind) {
    const int32_t map = DB_FileMap();
    const size_t length = std::strlen(kind);
    int32_t pos = OM_GetFirst(map);
    while (const int32_t f = OM_SearchMask(map, pos, 0, 0)) {
        const char* name = O_GetName(OM_Object(map, f));
        if (name && std::strncmp(name, kind, length) == 0) return true;
    }
    return false;
}

// The component's text array when it holds any text, else 0.
int32_t textsOf(int32_t component) {
    return C_CompTextCount(component) > 0 ? C_CompTextArray(component) : 0;
}

// Whether the component holds the named record (asked without giving it a file map).
bool hasRecord(int32_t component, const char* name) {
    return C_FindCompFile(component, name) != 0;
}

// Appends a kernel name without its outer blanks; bytes 0x85 and 0xA0 are letters of the name ("…", a
// no-break space), not blanks to trim.
void appendName(std::string& to, const char* name) {
    if (!name) return;
    std::string_view v(name);
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!v.empty() && blank(v.front())) v.remove_prefix(1);
    while (!v.empty() && blank(v.back())) v.remove_suffix(1);
    to.append(v);
}

struct Run {
    ReportMessage message;
    QString folder;
    QString report;
    int32_t status = 0;
    std::vector<SubEntry> subs;
    int32_t changes = 0;  // design records the run wrote
    uint8_t textStyle = 0;
    bool oldParams = true, oldModels = true;                // old-named parameter records in the database
    std::vector<spicemodels::ParamValueRow> scratchParams;  // one component's instance parameters at a time
    DefinitionCache definitions;
    PartReferences parts;
    QHash<const char*, QString> texts;  // message texts by number, fetched once a run
    std::array<QString, 8> codeTexts;
    std::array<bool, 8> codeMade{};
    // The circuit graph met on the way: circuit -> the circuits of its hierarchical subcircuit elements.
    std::unordered_map<int32_t, std::vector<int32_t>> below;

    const QString& msg(const char* english, const char* number) {
        auto it = texts.find(number);
        if (it == texts.end())
            it = texts.insert(number, message ? message(english, number) : QString::fromLatin1(english));
        return *it;
    }

    // The text a result code adds to a line, fetched once a run.
    const QString& codeText(int code) {
        struct Text {
            const char *english, *number;
        };
        static constexpr Text kTexts[8] = {{"", ""},
                                           {" - not a SPICE element", "3427"},
                                           {" [incomplete node assignment]", "3436"},
                                           {" [instance parameters not set", "3437"},
                                           {" [unknown model]", "3442"},
                                           {" [model parameters not set", "3439"},
                                           {".SBC file not found]", "3430"},
                                           {" [Invalid/missing def. of input/output nodes]", "3438"}};
        if (!codeMade[size_t(code)]) {
            codeTexts[size_t(code)] = code == 0 ? QString() : msg(kTexts[code].english, kTexts[code].number);
            codeMade[size_t(code)] = true;
        }
        return codeTexts[size_t(code)];
    }
    // What follows the id in a component's line: " ] - ", the description, the notes, the result.
    void appendTail(QString& to, const Resolved& r, int code, const QString& note,
                    const QString& instanceNote) {
        to += QLatin1StringView(" ] - ");
        to += r.description;
        to += note;
        switch (code) {
            case 2:
            case 4:
            case 7:
                to += codeText(code);
                break;
            case 3:
            case 5:
                to += codeText(code);
                to += instanceNote;
                to += u']';
                break;
            case 6:
                to += QLatin1StringView(" [");
                // The file as this system names it.
                to += compat::paths::join(folder, r.name);
                to += codeText(6);
                break;
            default:
                break;
        }
        to += kNl;
    }

    // The circuits below one the report did not check (its subcircuit element could not be resolved).
    void edgesOf(int32_t circuit) {
        if (below.count(circuit) != 0) return;
        std::vector<int32_t>& edges = below[circuit];
        const int32_t keep = DB_CurHier();
        if (DB_SetCurHier(circuit) == 0) return;
        const int32_t map = DB_SchCompMap();
        int32_t pos = OM_GetFirst(map);
        while (const int32_t c = OM_SearchMask(map, pos, 0, 0)) {
            KComponentRecord rec;
            if (C_ReadComponent(c, rec) == 0) continue;
            if (const int32_t sub = definitions.of(c, rec.symbolId, textsOf(c)).subCircuit; sub > 0)
                edges.push_back(sub);
        }
        DB_SetCurHier(keep);
    }

    // True when a circuit reachable from start reaches itself again through its subcircuits.
    bool cycleFrom(int32_t start) {
        std::unordered_map<int32_t, int> state;  // 1 on the path, 2 done
        std::vector<std::pair<int32_t, size_t>> path{{start, 0}};
        state[start] = 1;
        while (!path.empty()) {
            const int32_t circuit = path.back().first;
            edgesOf(circuit);
            size_t& next = path.back().second;
            const auto it = below.find(circuit);
            if (it == below.end() || next >= it->second.size()) {
                state[circuit] = 2;
                path.pop_back();
                continue;
            }
            const int32_t sub = it->second[next++];
            const int s = state[sub];
            if (s == 1) return true;
            if (s == 0) {
                state[sub] = 1;
                path.emplace_back(sub, 0);
            }
        }
        return false;
    }

    // A subcircuit not listed yet joins the list (a hierarchical one with its implementing circuit); false
    // when it was listed.
    bool addSub(const Resolved& r, int32_t circuit) {
        for (const SubEntry& e : subs)
            if (e.name.compare(r.name, Qt::CaseInsensitive) == 0 && e.source == r.source &&
                e.family.compare(r.family, Qt::CaseInsensitive) == 0)
                return false;
        SubEntry e;
        e.name = r.name;
        e.family = r.family;
        e.source = r.source;
        e.description = r.description;
        if (r.source == u"hierarchy") e.circuit = circuit;
        subs.push_back(e);
        return true;
    }

    // Checks every component of the current circuit: one line each, new subcircuits added to the list, the
    // nets' signal kinds renewed.
    void checkCircuit(int32_t hierarchy) {
        // The head of each line ("circuit:name [ OxSpice id: Kid") is gathered in the kernel's 8-bit letters
        // and added to the report at once, read as Windows-1252 ("STUFE–2" keeps its dash).
        QByteArray circuit = compat::toAnsi(circuitName(hierarchy));
        circuit += ':';
        std::vector<int32_t>& subsBelow = below[hierarchy];
        NetKinds kinds(size_t(std::max(OM_GetCount(DB_NetMap()), 0)));
        const int32_t previousView = N_SetNodeView(0);
        const int32_t map = DB_SchCompMap();
        int32_t pos = OM_GetFirst(map);
        // One line of some 80 characters a component: room made once.
        report.reserve(report.size() + qsizetype(OM_GetCount(map)) * 96);
        std::string line;
        while (const int32_t c = OM_SearchMask(map, pos, 0, 0)) {
            KComponentRecord rec;
            if (C_ReadComponent(c, rec) == 0) continue;
            // A part naming a library subcircuit gives the component its own tag first.
            if (rec.partId != 0 && AdoptPartSubcircuitTag(c, parts.of(rec.partId), textStyle)) ++changes;
            const int32_t texts = textsOf(c);
            const Resolved& r = definitions.of(c, rec.symbolId, texts);
            if (r.subCircuit > 0) subsBelow.push_back(r.subCircuit);
            int code = 0;
            QString note, instanceNote;
            if (!r.defined && r.kind == u"X" && r.source == u"hierarchy" && r.subCircuit > 0) {
                // A circuit of the design that names no input/output nodes: reported as such, and checked.
                code = 7;
                note = QStringLiteral("(hierarchy)");
                addSub(r, r.subCircuit);
            } else if (!r.defined) {
                code = r.kind == u"X" ? 6 : 1;
            } else if (r.kind == u"X") {
                kinds.addPins(c, r);
                note = r.note;
                if (addSub(r, r.def.ParamCount)) {
                    if (r.source == u"hierarchy") {
                        if (r.def.ParamCount < 1) code = 7;
                    } else if (spicedata::FindSbcFile(r.name, r.family).isEmpty()) {
                        code = 6;
                    }
                }
            } else {
                if (!kinds.addPins(c, r)) code = 2;
                // The model from the libraries when the component has none yet.
                if (code == 0 && rec.partId != 0) {
                    QString libraryNote;
                    const auto message = [this](const char* english, const char* number) {
                        return msg(english, number);
                    };
                    if (CheckComponentLibraries(c, parts.of(rec.partId), message, instanceNote, libraryNote))
                        ++changes;
                    note = libraryNote;
                }
                // Instance parameters: stored, or supplied by the component's value text.
                if (code == 0 && r.def.ParamCount > 0) {
                    int32_t st = 1;
                    std::vector<spicemodels::ParamValueRow>& values = scratchParams;
                    // Most components of a large design have nothing stored: no reader needed for them.
                    if (oldParams || hasRecord(c, "!SEP"))
                        spicedata::ReadElementParams(st, c, spicedata::ProfileTables(), r.def.ParamCount,
                                                     r.def.FirstParam, values);
                    else if (texts != 0)
                        values.assign(r.noParams.begin(), r.noParams.end());
                    // Without any text there is no value text to take (the status stays as read).
                    if (texts != 0 &&
                        ApplyValueTextToParam(st, st == 0, c, r.def.ParamCount, r.def.FirstParam, values))
                        ++changes;
                    if (st != 0) code = 3;
                }
                // A model-based element needs its model kind and the model's parameters.
                if (code == 0 && r.modelKind == 1) {
                    code = 4;
                } else if (code == 0 && r.modelKind == 0) {
                    int32_t st = 1;
                    std::vector<spicemodels::ParamValueRow> rows;
                    if (oldModels || hasRecord(c, "!SMP"))
                        spicedata::ReadModelParams(st, c, spicedata::ProfileTables(), r.model, rows);
                    if (st != 0) code = 5;
                }
            }
            if (code > 1) status = 1;
            line.assign(circuit.constData(), size_t(circuit.size()));
            appendName(line, rec.name);
            if (code == 1) {
                report += compat::fromAnsi(QByteArrayView(line.data(), qsizetype(line.size())));
                report += codeText(1);
                report += kNl;
                continue;
            }
            line.append(r.idHead.constData(), size_t(r.idHead.size()));
            char id[16];
            const auto end = std::to_chars(id, id + sizeof id, c).ptr;
            line.append(id, size_t(end - id));
            report += compat::fromAnsi(QByteArrayView(line.data(), qsizetype(line.size())));
            // Lines without notes of their own end alike for every component of the definition.
            if (instanceNote.isEmpty() && (note.isEmpty() || note.constData() == r.note.constData())) {
                if (!r.tailMade[size_t(code)]) {
                    appendTail(r.tails[size_t(code)], r, code, note, instanceNote);
                    r.tailMade[size_t(code)] = true;
                }
                report += r.tails[size_t(code)];
            } else {
                appendTail(report, r, code, note, instanceNote);
            }
        }
        kinds.apply();
        N_SetNodeView(previousView);
    }

    // The ground line of a circuit; false when it has no ground.
    bool groundLine(const QString& circuit, const QString& head) {
        const int32_t net = spicedata::FindGroundNet();
        if (net == 0) {
            report += kNl + head + circuit + msg(": GND Node not set", "3432") + kNl;
            return false;
        }
        report += kNl + head + circuit + u':' + nameOf(N_Net(net)) + msg(" set as GND Node", "34248") + kNl;
        return true;
    }
};

}  // namespace

PreprocessStack CheckHierStack(shared::FamilyModule& m, const ReportMessage& message) {
    PreprocessStack stack;
    const auto msg = [&](const char* english, const char* number) {
        return message ? message(english, number) : QString::fromLatin1(english);
    };
    shared::ReadHierStack(m);
    // The listing at the top circuit too: it then names the current circuit alone.
    shared::ShowHierStack(m, stack.listing, msg);
    if (m.HierStack.size() < 2) return stack;
    const int32_t current = DB_CurHier();
    int32_t below = current;  // the circuit the entry's component must open
    for (size_t i = 1; i < m.HierStack.size() && stack.valid; ++i) {
        const int32_t h = shared::FindStackHierarchy(m.HierStack[i]);
        const int32_t comp = m.HierStack[i].CompId;
        spicedata::SpiceDefinition def;
        std::vector<spicedata::NodeDefinition> nodes;
        KComponentRecord rec;
        stack.valid = h > 0 && DB_SetCurHier(h) != 0 && C_ReadComponent(comp, rec) > 0 &&
                      spicedata::ReadComponentSpiceDef(comp, def, nodes) == 0 &&
                      def.Kind.trimmed().toUpper() == u"X" && def.Source.trimmed().toLower() == u"hierarchy";
        if (stack.valid) {
            int32_t sub = 0, from = 0;
            QString name;
            spicedata::FindSubHierarchy(sub, name, from, comp, rec.symbolId);
            stack.valid = sub == below;
        }
        below = h;
    }
    DB_SetCurHier(current);
    // A stack that no longer leads through hierarchical subcircuits is dropped: nothing names paths by it.
    if (!stack.valid) m.HierStack.assign(1, shared::HierStackEntry{0, shared::StackName(m.CurHierName)});
    if (stack.valid) stack.nominal = shared::FindStackHierarchy(m.HierStack.back());
    if (stack.nominal <= 0) stack.nominal = 0;
    return stack;
}

PreprocessResult RunPreprocessReport(const QString& subcircuitFolder, ReportMessage message,
                                     uint8_t textStyle, const PreprocessStack& stack) {
    PreprocessResult result;
    Run run;
    run.message = std::move(message);
    run.folder = subcircuitFolder;
    run.textStyle = textStyle;
    run.oldParams = oldRecordsOf("!SEP");
    run.oldModels = oldRecordsOf("!SMP");
    const int32_t current = DB_CurHier();
    if (current < 1) {
        result.status = 1;
        result.report =
            run.msg("Circuit Preprocessing:", "3471") + kNl + QStringLiteral("No design circuit") + kNl;
        return result;
    }
    // The circuit the runs simulate: the top of the hierarchy stack when the user descended.
    const int32_t start = stack.nominal > 0 && DB_SetCurHier(stack.nominal) != 0 ? stack.nominal : current;
    const QString startName = circuitName(start);
    // The heading, the stack listing, then the findings.
    run.report += run.msg("Circuit Preprocessing:", "3471");
    run.report += kNl;
    run.report += stack.listing;
    run.report += QStringLiteral("***************************") + kNl;
    if (!stack.valid)
        run.report += kNl + run.msg("WARNING!", "991398") + kNl + run.msg("Current Hierarchy: ", "3483") +
                      circuitName(current) + run.msg(" is not set as hierarchical subcircuit!", "34150") +
                      kNl + run.msg("Analyses cannot be executed with above Hierarchy Stack", "3453") + kNl +
                      kNl;
    run.report += run.msg("Nominal Circuit: ", "34193") + startName + kNl + kNl;
    run.checkCircuit(start);
    if (!run.groundLine(startName, QString())) run.status = 1;
    // Where a cycle of the circuit graph is reported, once every circuit below has been met.
    const qsizetype recursionAt = run.report.size();
    // Hierarchical subcircuits, in passes until nothing new is found.
    bool heading = false;
    for (bool checked = true; checked;) {
        checked = false;
        const size_t last = run.subs.size();
        for (size_t i = 0; i < last; ++i) {
            SubEntry& e = run.subs[i];
            if (e.state != 0 || e.circuit == 0 || DB_SetCurHier(e.circuit) == 0) continue;
            if (!heading) run.report += kNl + kNl + run.msg("Hierarchical Subcircuits: ", "34133") + kNl;
            heading = true;
            run.report += kNl + run.msg("Subcircuit: ", "991266") + e.name + QStringLiteral(" [") +
                          e.description + QStringLiteral("]") + kNl;
            run.subs[i].state = 1;
            const int32_t circuit = run.subs[i].circuit;
            run.checkCircuit(circuit);
            run.subs[i].state = 2;
            run.groundLine(circuitName(circuit), QString());
            checked = true;
        }
    }
    // A real cycle in the circuit graph: a circuit that reaches itself through its subcircuits.
    if (run.cycleFrom(start)) {
        run.report.insert(recursionAt, kNl + run.msg("Recursive!", "34216") + startName + kNl);
        run.status = 1;
    }
    heading = false;
    for (SubEntry& e : run.subs) {
        if (e.state != 0) continue;
        if (!heading) run.report += kNl + kNl + run.msg("Library Subcircuits: ", "34154") + kNl + kNl;
        heading = true;
        e.state = 2;
        run.report +=
            compat::paths::join(subcircuitFolder, e.family.isEmpty() ? e.name : e.family + u'/' + e.name) +
            QStringLiteral(".SBC [") + e.description + QStringLiteral("]") + kNl;
    }
    // The shown circuit again; failing that is an error of its own, not a defect of the circuit.
    if (DB_CurHier() != current && DB_SetCurHier(current) == 0) {
        run.report += kNl + QStringLiteral("The circuit ") + circuitName(current) +
                      QStringLiteral(" could not be made current again") + kNl;
        run.status = 1;
    }
    RefreshGndTags(0);
    RefreshSubcircuitNodeTags(0);
    // GND tags on more than one net would join nets the schematic keeps apart: a defect, named.
    const QList<int32_t> grounds = GndTaggedNets();
    if (grounds.size() > 1) {
        QStringList names;
        for (int32_t net : grounds) names << nameOf(N_Net(net));
        run.report += kNl + circuitName(current) + QStringLiteral(": GND Node set on more than one net: ") +
                      names.join(QStringLiteral(", ")) + kNl;
        run.status = 1;
    }
    if (spicedata::GroundNet() == 0) spicedata::GroundNet() = OM_FindName(DB_NetMap(), "SPL0");
    const QString head = run.msg("Current hierarchy: ", "3483");
    if (spicedata::GroundNet() == 0)
        run.report += kNl + head + circuitName(current) + run.msg(": GND Node not set", "3432") + kNl;
    else
        run.report += kNl + head + circuitName(current) + u':' + nameOf(N_Net(spicedata::GroundNet())) +
                      run.msg(" set as GND Node", "34248");
    result.status = run.status;
    result.changes = run.changes;
    if (run.changes > 0) MarkDesignChanged();
    result.report = std::move(run.report);
    return result;
}

}  // namespace oxl::spice
