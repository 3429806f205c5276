#include "spice/tools/preprocess.h"

#include <QHash>
#include <QSet>
#include <vector>

#include "oxlkrn/kernel.h"
#include "spice/data/hierarchy.h"
#include "spice/data/netlist.h"
#include "spice/tools/gnd_node.h"
#include "spice/tools/tags_marks.h"

namespace oxl::spice {
namespace {

const QString kNl = QStringLiteral("\r\n");

QString nameOf(int32_t object) {
    const char* n = object ? O_GetName(object) : nullptr;
    return QString::fromLatin1(n ? n : "").trimmed();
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

struct Run {
    ReportMessage message;
    QString folder;
    QString report;
    int32_t status = 0;
    std::vector<SubEntry> subs;
    int32_t changes = 0;  // design records the run wrote

    QString msg(const char* english, const char* number) const {
        return message ? message(english, number) : QString::fromLatin1(english);
    }

    // The (component, entry) pairs that have a node on some net, in the schematic node view.
    static QSet<qint64> connectedPins() {
        QSet<qint64> pins;
        const int32_t previous = N_SetNodeView(0);
        const int32_t nets = DB_NetMap();
        int32_t pos = OM_GetFirst(nets);
        while (const int32_t net = OM_SearchMask(nets, pos, 0, 0)) {
            const int32_t nodes = N_NodeMap(net);
            int32_t np = OM_GetFirst(nodes);
            while (const int32_t node = OM_SearchMask(nodes, np, 0, 0)) {
                KNodeRecord rec;
                if (N_ReadNode(net, node, rec) && rec.schComp)
                    pins.insert((qint64(rec.schComp) << 32) | quint32(rec.schEntry));
            }
        }
        N_SetNodeView(previous);
        return pins;
    }

    void checkCircuit(int32_t hierarchy) {
        const QString circuit = circuitName(hierarchy);
        const QSet<qint64> pins = connectedPins();
        const int32_t map = DB_SchCompMap();
        int32_t pos = OM_GetFirst(map);
        while (const int32_t c = OM_SearchMask(map, pos, 0, 0)) {
            KComponentRecord rec;
            if (C_ReadComponent(c, rec) == 0) continue;
            QString tag;
            bool own = false;
            int32_t items = 0;
            const bool tagged = spicedata::ReadSpiceTag(c, tag, own, items);
            const QStringList fields = tag.split(u',');
            const QString kindOfTag = tagged && !fields.isEmpty() ? fields[0].trimmed().toUpper() : QString();
            spicedata::SpiceDefinition def;
            std::vector<spicedata::NodeDefinition> nodes;
            const bool defined = spicedata::ReadComponentSpiceDef(c, def, nodes) == 0;
            const QString kind = defined ? def.Kind.trimmed().toUpper() : kindOfTag;
            const QString subName = defined             ? def.TypeName.trimmed()
                                    : fields.size() > 1 ? fields[1].trimmed()
                                                        : QString();
            int code = 0;
            QString note;
            if (!defined) {
                code = kind == u"X" ? 6 : 1;
            } else if (kind == u"X") {
                const QString source = def.Source.trimmed().toLower();
                const QString family = def.Family.trimmed();
                note = QStringLiteral("(") + def.Source.trimmed() + QStringLiteral(")");
                bool known = false;
                for (const SubEntry& e : subs)
                    if (e.name.compare(subName, Qt::CaseInsensitive) == 0 && e.source == source &&
                        e.family.compare(family, Qt::CaseInsensitive) == 0)
                        known = true;
                if (!known) {
                    SubEntry e;
                    e.name = subName;
                    e.family = family;
                    e.source = source;
                    e.description = def.Description.trimmed();
                    if (source == u"hierarchy") {
                        e.circuit = def.ParamCount;  // the implementing circuit
                        if (e.circuit < 1) code = 7;
                    } else if (spicedata::FindSbcFile(subName, family).isEmpty()) {
                        code = 6;
                    }
                    subs.push_back(e);
                }
            } else {
                for (size_t k = 1; k < nodes.size() && code == 0; ++k)
                    if (nodes[k].Entry == 0 || !pins.contains((qint64(c) << 32) | quint32(nodes[k].Entry)))
                        code = 2;
                // Instance parameters: stored, or supplied by the component's value text.
                if (code == 0 && def.ParamCount > 0) {
                    int32_t st = 1;
                    std::vector<spicemodels::ParamValueRow> values;
                    spicedata::ReadElementParams(st, c, spicedata::ProfileTables(), def.ParamCount,
                                                 def.FirstParam, values);
                    if (ApplyValueTextToParam(st, st == 0, c, def.ParamCount, def.FirstParam, values))
                        ++changes;
                    if (st != 0) code = 3;
                }
            }
            if (code > 1) status = 1;
            QString line = circuit + u':' + nameOf(C_Component(c));
            if (code == 1) {
                line += msg(" - not a SPICE element", "3427");
            } else {
                line += QStringLiteral(" [ OxSpice id: ") + kind + QString::number(c) +
                        QStringLiteral(" ] - ") + def.Description.trimmed() + note;
                if (code == 2) line += msg(" [incomplete node assignment]", "3436");
                if (code == 3) line += msg(" [instance parameters not set", "3437") + u']';
                if (code == 6)
                    line +=
                        QStringLiteral(" [") + folder + u'\\' + subName + msg(".SBC file not found]", "3430");
                if (code == 7) line += msg(" [Invalid/missing def. of input/output nodes]", "3438");
            }
            report += line + kNl;
        }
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

int32_t ClassifyNetSignals() {
    const int32_t nets = DB_NetMap();
    OM_MaskAll(nets, 0, 96);
    const int32_t previous = N_SetNodeView(0);
    int32_t marked = 0;
    // One definition read per component, not per pin.
    QHash<int32_t, std::vector<spicedata::NodeDefinition>> definitions;
    int32_t pos = OM_GetFirst(nets);
    while (const int32_t net = OM_SearchMask(nets, pos, 0, 0)) {
        const int32_t nodes = N_NodeMap(net);
        int32_t np = OM_GetFirst(nodes);
        int32_t bits = 0;
        while (const int32_t node = OM_SearchMask(nodes, np, 0, 0)) {
            KNodeRecord rec;
            if (N_ReadNode(net, node, rec) == 0 || rec.schComp == 0 || rec.schEntry == 0) continue;
            auto it = definitions.find(rec.schComp);
            if (it == definitions.end()) {
                spicedata::SpiceDefinition def;
                std::vector<spicedata::NodeDefinition> defs;
                if (spicedata::ReadComponentSpiceDef(rec.schComp, def, defs) != 0) defs.clear();
                it = definitions.insert(rec.schComp, std::move(defs));
            }
            for (size_t k = 1; k < it->size(); ++k)
                if ((*it)[k].Entry == rec.schEntry) {
                    bits |= (*it)[k].Digital == 1 ? 64 : 32;
                    break;
                }
        }
        if (bits) {
            O_Mask(N_Net(net), bits, bits);
            ++marked;
        }
    }
    N_SetNodeView(previous);
    return marked;
}

PreprocessResult RunPreprocessReport(const QString& subcircuitFolder, ReportMessage message) {
    PreprocessResult result;
    Run run{std::move(message), subcircuitFolder, {}, 0, {}, 0};
    const int32_t start = DB_CurHier();
    if (start < 1) {
        result.status = 1;
        result.report =
            run.msg("Circuit Preprocessing:", "3471") + kNl + QStringLiteral("No design circuit") + kNl;
        return result;
    }
    ClassifyNetSignals();
    const QString startName = circuitName(start);
    run.report += QStringLiteral("***************************") + kNl;
    run.report += run.msg("Nominal Circuit: ", "34193") + startName + kNl + kNl;
    run.checkCircuit(start);
    if (!run.groundLine(startName, QString())) run.status = 1;
    // A real cycle in the circuit graph: a circuit that reaches itself through its subcircuits.
    if (spicedata::CheckHierarchyRecursion(start, 0, 0, 0)) {
        run.report += kNl + run.msg("Recursive!", "34216") + startName + kNl;
        run.status = 1;
    }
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
    heading = false;
    for (SubEntry& e : run.subs) {
        if (e.state != 0) continue;
        if (!heading) run.report += kNl + kNl + run.msg("Library Subcircuits: ", "34154") + kNl + kNl;
        heading = true;
        e.state = 2;
        run.report += subcircuitFolder + u'\\' + (e.family.isEmpty() ? QString() : e.family + u'\\') +
                      e.name + QStringLiteral(".SBC [") + e.description + QStringLiteral("]") + kNl;
    }
    // The starting circuit again; failing that is an error of its own, not a defect of the circuit.
    if (DB_CurHier() != start && DB_SetCurHier(start) == 0) {
        run.report += kNl + QStringLiteral("The circuit ") + startName +
                      QStringLiteral(" could not be made current again") + kNl;
        run.status = 1;
    }
    RefreshGndTags(0);
    // GND tags on more than one net would join nets the schematic keeps apart: a defect, named.
    const QList<int32_t> grounds = GndTaggedNets();
    if (grounds.size() > 1) {
        QStringList names;
        for (int32_t net : grounds) names << nameOf(N_Net(net));
        run.report += kNl + startName + QStringLiteral(": GND Node set on more than one net: ") +
                      names.join(QStringLiteral(", ")) + kNl;
        run.status = 1;
    }
    if (spicedata::GroundNet() == 0) spicedata::GroundNet() = OM_FindName(DB_NetMap(), "SPL0");
    const QString head = run.msg("Current hierarchy: ", "3483");
    if (spicedata::GroundNet() == 0)
        run.report += kNl + head + startName + run.msg(": GND Node not set", "3432") + kNl;
    else
        run.report += kNl + head + startName + u':' + nameOf(N_Net(spicedata::GroundNet())) +
                      run.msg(" set as GND Node", "34248");
    result.status = run.status;
    result.changes = run.changes;
    if (run.changes > 0) MarkDesignChanged();
    result.report = run.msg("Circuit Preprocessing:", "3471") + kNl + run.report;
    return result;
}

}  // namespace oxl::spice
