/*
 * Builds the SPICE statements of a circuit's analyses and of its save, print and plot lists. A
 * builder starts with the keyword of the engine or netlist form and appends its values in the
 * order SPICE expects, giving up with "" when a required one is missing or out of range. Nets get
 * their names through ResolveStackNet and sources through SourceLetter and SourceName; both depend
 * on callbacks held in the shared data state, which the editor installs. List statements take
 * their entries from memory or from the stored output requests.
 */
#include "shared/spicedata/statements.h"

#include "oxlkrn/kernel.h"
#include "platform/compat/numbers.h"
#include "shared/spicedata/data_state.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/spice_numbers.h"
#include "shared/spicedata/spice_tag.h"

namespace oxl::spicedata {

namespace {

// Six significant digits when they hold the value, else as many more as it takes: the run takes the value
// the analysis dialog holds, never one rounded to what its first six digits say.
QString F(double x) {
    return spice::EditableSpiceValue(x, QString());
}
QString S(double n) {
    // Serves point counts and temperatures, which are written without engineering suffixes.
    return compat::Str(n);
}
QString idText(int32_t id) {
    return QString::number(id);
}
// "LIN ", "OCT ", "DEC "; "" (invalid) for anything else.
QString variationWord(int32_t v) {
    switch (v) {
        case 0:
            return QStringLiteral("LIN ");
        case 1:
            return QStringLiteral("OCT ");
        case 2:
            return QStringLiteral("DEC ");
        default:
            return QString();
    }
}
QString keyword(const char* engine, const char* netlist, bool netlistForm) {
    return QString::fromLatin1(netlistForm ? netlist : engine);
}
// The frequency sweep shared by AC, NOISE and SENS: variation, points, start, stop.
bool appendSweep(QString& s, int32_t variation, double points, double start, double stop) {
    const QString word = variationWord(variation);
    // Zero means "not set" for all three numbers. The test precedes the first append, so s is
    // unchanged on failure; on success it ends in a blank, ready for a further value.
    if (word.isEmpty() || points == 0 || start == 0 || stop == 0) return false;
    s += word + S(points) + u' ' + F(start) + u' ' + F(stop) + u' ';
    return true;
}
// The output of SENS and TF: a net voltage (against a reference) or the current of a voltage source.
bool appendOutput(QString& s, int32_t kind, int32_t output, int32_t refNet) {
    if (kind == 0) {
        if (output == 0) return false;
        s += QStringLiteral("V(") + NetText(output);
        // A reference on the ground net is the engine's node 0.
        if (refNet != 0) s += u',' + (refNet == GroundNet() ? QStringLiteral("0") : NetText(refNet));
        s += QStringLiteral(") ");
        return true;
    }
    if (kind == 1) {
        // Only a voltage source has a branch current the engine can name, so a current source is
        // refused. Component 12 below the path ":5:2:" gives "I(V:5:2:12) ".
        if (SourceLetter(output) != u"V") return false;
        s += QStringLiteral("I(V") + HierarchyPathPrefix(true) + idText(output) + QStringLiteral(") ");
    }
    return true;
}
// " V(", " VR(", ... by the value-type bits of an output vector.
QString voltageWord(int32_t flags) {
    // 62 covers the bits 2 to 32 and leaves out bit 1, which marks a reference net. Flags 9 on net
    // 3 with reference 5 therefore gives "VM(3,5)" at the top level. Several type bits at once
    // fall back to the plain voltage.
    switch (flags & 62) {
        case 2:
            return QStringLiteral("VR(");
        case 4:
            return QStringLiteral("VI(");
        case 8:
            return QStringLiteral("VM(");
        case 16:
            return QStringLiteral("VP(");
        case 32:
            return QStringLiteral("VDB(");
        default:
            return QStringLiteral("V(");
    }
}
QString vectorItem(const OutputVector& v, bool trailingBlank) {
    QString item;
    if (v.Kind == 0) {
        item = voltageWord(v.Flags) + NetText(v.Target);
        if (v.Flags & 1) item += u',' + NetText(v.RefNet);
        item += u')';
    } else if (v.Kind == 1) {
        item = QStringLiteral("I(V") + HierarchyPathPrefix(true) + idText(v.Target) + u')';
    } else {
        // The empty text tells the callers to skip an entry of another kind.
        return QString();
    }
    return trailingBlank ? item + u' ' : item;
}

}  // namespace

std::function<QString(bool)>& HierarchyPrefixProvider() {
    // The reference is to the shared state itself, so assigning to it installs the callback for
    // all later statements.
    return DataState().HierarchyPrefix;
}

QString HierarchyPathPrefix(bool lead) {
    const auto& p = HierarchyPrefixProvider();
    // Calling an empty std::function would throw, hence the test here and in the other provider
    // calls.
    return p ? p(lead) : QString();
}

std::function<void(int32_t, QString&, int32_t&)>& StackNetProvider() {
    return DataState().StackNet;
}

void ResolveStackNet(int32_t net, QString& path, int32_t& number) {
    // Both results are set before the callback runs, so they hold the net's own number and the
    // current path when none is installed.
    path = HierarchyPathPrefix(false);
    number = net;
    if (const auto& p = StackNetProvider()) p(net, path, number);
}

std::function<int32_t()>& NominalCircuitProvider() {
    return DataState().NominalCircuit;
}

int32_t NominalCircuit() {
    const auto& p = NominalCircuitProvider();
    return p ? p() : 0;
}

QString NetText(int32_t net) {
    QString path;
    int32_t number = 0;
    ResolveStackNet(net, path, number);
    // Node 0 is the engine's one global ground and must not carry a path. GroundNet() is not
    // compared here; appendOutput, BuildNoiseCommand and BuildPzCommand do that themselves for the
    // nets that may be the ground.
    return number == 0 ? QStringLiteral("0") : path + idText(number);
}

QString SourceLetter(int32_t component) {
    if (component == 0 || C_Component(component) == 0) return QString();
    KComponentRecord rec;
    if (C_ReadComponent(component, rec) <= 0) return QString();
    int32_t status = 1;
    spice::SpiceTagRec tag;
    // The tag comes from the component's symbol, not from its own text list, whose tag counts only
    // for subcircuits.
    spice::ReadSymbolSpiceTag(status, rec.symbolId, tag);
    if (status != 0) return QString();
    const QString letter = tag.Kind.trimmed();
    // The comparison is case-sensitive. The empty answer is how the builders recognise a missing
    // or unsuitable source.
    return letter == u"V" || letter == u"I" ? letter : QString();
}

QString SourceName(int32_t component) {
    // Without a valid source the letter is missing and only path and number remain, so callers
    // check SourceLetter first.
    return SourceLetter(component) + HierarchyPathPrefix(true) + idText(component);
}

QString BuildAcCommand(const AcAnalysis& r, bool netlistForm) {
    QString s = keyword("ac ", ".AC ", netlistForm);
    return appendSweep(s, r.Variation, r.Points, r.StartFrequency, r.StopFrequency) ? s : QString();
}

QString BuildDcCommand(const DcAnalysis& r, bool netlistForm) {
    QString s = keyword("dc", ".DC", netlistForm);
    auto sweep = [&](int32_t source, double start, double stop, double step) {
        // At least one whole step must fit: 0 to 5 by 5 passes, 0 to 5 by 6 does not, and a
        // falling sweep is refused. The test is made before anything is appended, so a refused
        // sweep leaves s as it was.
        if (SourceLetter(source).isEmpty() || !(step > 0) || start + step > stop) return false;
        s += u' ' + SourceName(source) + u' ' + F(start) + u' ' + F(stop) + u' ' + F(step);
        return true;
    };
    if (!sweep(r.Source1, r.Start1, r.Stop1, r.Step1)) return QString();
    // The second source is optional: when its sweep is refused, the command stays a valid sweep of
    // the first one.
    sweep(r.Source2, r.Start2, r.Stop2, r.Step2);
    return s;
}

QString BuildDistoCommand(const DistoAnalysis& r, bool netlistForm) {
    QString s = keyword("disto ", ".DISTO ", netlistForm);
    if (!appendSweep(s, r.Variation, r.Points, r.StartFrequency, r.StopFrequency)) return QString();
    // F2OverF1 is the switch for the second frequency; once it is set, a ratio of 0 makes the
    // whole command invalid.
    if (r.F2OverF1 != 0) {
        if (r.F2OverF1Ratio == 0) return QString();
        s += F(r.F2OverF1Ratio) + u' ';
    }
    return s;
}

QString BuildNoiseCommand(const NoiseAnalysis& r, bool netlistForm) {
    QString s = keyword("noise ", ".NOISE ", netlistForm);
    // Output, input source and sweep are checked in the order they are written, and the first
    // failure skips the rest. The half-built text is then discarded.
    bool valid = r.OutputNet != 0;
    if (valid) {
        s += QStringLiteral("V(") + NetText(r.OutputNet);
        // A reference on the ground net is the engine's node 0.
        if (r.RefNet != 0) s += u',' + (r.RefNet == GroundNet() ? QStringLiteral("0") : NetText(r.RefNet));
        s += QStringLiteral(") ");
        valid = !SourceLetter(r.InputSource).isEmpty();
        if (valid) {
            s += SourceName(r.InputSource) + u' ';
            valid = appendSweep(s, r.Variation, r.Points, r.StartFrequency, r.StopFrequency);
        }
    }
    if (!valid) return QString();
    // The optional last value needs no blank of its own, because appendSweep ends with one.
    if (r.PointsPerSummary != 0) s += idText(r.PointsPerSummary);
    return s;
}

QString BuildPzCommand(const PoleZeroAnalysis& r, bool netlistForm) {
    QString s = keyword("pz ", ".PZ ", netlistForm);
    for (int32_t net : r.Nodes) {
        // 0 means no net was chosen, which differs from choosing the ground net: that one has its
        // own number and is written as "0".
        if (net == 0) return QString();
        s += (net == GroundNet() ? QStringLiteral("0") : NetText(net)) + u' ';
    }
    // The order is the meaning of Kind: 0 to 2 take the input as a current, 3 to 5 as a voltage,
    // so 4 gives "VOL ZER".
    static const char* const kinds[] = {"CUR POL", "CUR ZER", "CUR PZ", "VOL POL", "VOL ZER", "VOL PZ"};
    if (r.Kind >= 0 && r.Kind < 6) s += QString::fromLatin1(kinds[r.Kind]);
    return s;
}

QString BuildSensCommand(const SensAnalysis& r, bool netlistForm) {
    QString s = keyword("sens ", ".SENS ", netlistForm);
    if (!appendOutput(s, r.OutputKind, r.Output, r.RefNet)) return QString();
    // Without the AC choice the statement ends after the output, which asks for the DC
    // sensitivity.
    if (r.AcSensitivity != 0) {
        s += QStringLiteral("AC ");
        if (!appendSweep(s, r.Variation, r.Points, r.StartFrequency, r.StopFrequency)) return QString();
    }
    return s;
}

QString BuildTfCommand(const TfAnalysis& r, bool netlistForm) {
    QString s = keyword("tf ", ".TF ", netlistForm);
    if (!appendOutput(s, r.OutputKind, r.Output, r.RefNet)) return QString();
    // The input may be a voltage or a current source, while an output current needs a voltage
    // source.
    if (SourceLetter(r.InputSource).isEmpty()) return QString();
    return s + SourceName(r.InputSource);
}

QString BuildTranCommand(const TranAnalysis& r, bool netlistForm) {
    QString s = keyword("tran ", ".TRAN ", netlistForm);
    // The step must be shorter than the final time; a step of 1m with a final time of 1m gives no
    // command.
    if (r.Step == 0 || !(r.Step < r.FinalTime) || r.FinalTime == 0) return QString();
    s += F(r.Step) + u' ' + F(r.FinalTime);
    // The values are told apart by position: step, final time, start time, maximum step. The
    // maximum step can therefore only follow a written start time.
    if (r.StartTime != 0 && r.StartTime < r.FinalTime) {
        s += u' ' + F(r.StartTime);
        if (r.MaxStep != 0) s += u' ' + F(r.MaxStep);
    }
    return s;
}

QString BuildFourierCommand(double fundamental, const std::vector<OutputVector>& list, bool netlistForm) {
    if (fundamental == 0 || list.empty()) return QString();
    QString s = keyword("fourier ", ".FOUR ", netlistForm) + F(fundamental);
    for (const OutputVector& v : list) {
        const QString item = vectorItem(v, false);
        // Entries without a text are passed over, so they leave no double blank behind.
        if (!item.isEmpty()) s += u' ' + item;
    }
    return s;
}

QString BuildTempCommand(bool netlistForm, int32_t asSetup) {
    QString s = keyword("temp ", ".TEMP ", netlistForm);
    std::vector<double> list;
    int32_t status = 1;
    if (asSetup != 0) ReadTemperatures(status, list);
    // 27 degrees Celsius, the usual nominal temperature of SPICE, stands in when the stored list
    // is not wanted, cannot be read or is empty.
    if (asSetup == 0 || status != 0 || list.empty()) return s + QStringLiteral("27");
    // A non-negative number relies on the leading blank that compat::Str keeps in place of a sign;
    // a negative one has the minus there and needs a blank added.
    for (double t : list) s += (t < 0 ? QStringLiteral(" ") : QString()) + S(t);
    return s;
}

QString BuildSaveCommandOfAnalysis(int32_t analysis, SaveListChoices& choices) {
    int32_t status = 1, options = 0;
    std::vector<OutputRequest> list;
    ReadOutputRequests(status, 0, analysis, options, list);
    // A reader that dropped a vanished entry reports it and still gives the rest.
    if (status != 0 && list.empty()) options = 0;
    // Options 70 (64 + 4 + 2) give UseDesignNames 0 and ComplexValueKinds 68. After a failed read
    // with no entries the options are 0, which means design names and no value kinds.
    choices.UseDesignNames = (options & 2) == 0 ? 1 : 0;
    // The value types chosen for a complex vector, 20log10(mag) (64) with them.
    choices.ComplexValueKinds = options & (4 | 8 | 16 | 32 | 64);
    return BuildSaveStatement(list);
}

QString BuildSaveStatement(const std::vector<OutputRequest>& list) {
    QString s;
    // The value-type flags are not used here: a net is saved as its plain vector and a source
    // current under the engine's name "V7#branch", whatever part is to be shown.
    for (const OutputRequest& r : list) {
        if (r.Vector.Kind == 0)
            s += QStringLiteral(" V(") + NetText(r.Vector.Target) + u')';
        else if (r.Vector.Kind == 1)
            s += QStringLiteral(" V") + HierarchyPathPrefix(true) + idText(r.Vector.Target) +
                 QStringLiteral("#branch");
    }
    return list.empty() ? QString() : QStringLiteral("save") + s;
}

QString BuildSaveCommand(int32_t opPointsChoice, const std::vector<ResultMark>& marks) {
    if (opPointsChoice == 1 || marks.empty()) return QString();
    QString s = QStringLiteral("save");
    for (const ResultMark& m : marks) {
        // In a mark, type 8 selects the branch current of a voltage source, whereas in an output
        // vector the same bit asks for the magnitude. Every other type saves the node voltage.
        if ((m.Flags & 62) == 8)
            s += QStringLiteral(" V") + HierarchyPathPrefix(true) + idText(m.Target) +
                 QStringLiteral("#branch");
        else
            s += QStringLiteral(" V(") + NetText(m.Target) + u')';
    }
    return s;
}

namespace {
// The head and the items, continued on "+" lines before 78 characters (counted before blank runs are
// collapsed), without the closing line end.
QString printPlotLines(int32_t listKind, int32_t analysis, const std::vector<OutputRequest>& list) {
    static const char* const words[] = {"AC ", "DC ",   "DISTO ", "NOISE ", "OP ",
                                        "PZ ", "SENS ", "TF ",    "TRAN "};
    QString line = listKind == 1 ? QStringLiteral(".PRINT ") : QStringLiteral(".PLOT ");
    // Analyses count from 1 in the order of the table, so 1 is "AC " and 9 is "TRAN ".
    if (analysis >= 1 && analysis <= 9) line += QString::fromLatin1(words[analysis - 1]);
    qsizetype length = line.size();
    for (const OutputRequest& r : list) {
        QString item = vectorItem(r.Vector, true);
        if (item.isEmpty()) continue;
        if (r.Vector.Kind == 1) item.prepend(u' ');
        // With 74 characters used, the six of "V(12) " would make 80, so the item opens a new line
        // and length becomes 7, the "+" included. The break comes before the item, which is never
        // split.
        if (length + item.size() > 78) {
            line += QStringLiteral("\r\n+");
            length = 1 + item.size();
        } else {
            length += item.size();
        }
        line += item;
    }
    return line;
}
}  // namespace

QString BuildPrintPlotStatement(int32_t listKind, int32_t analysis, const std::vector<OutputRequest>& list) {
    if (list.empty()) return QString();
    // Collapsing blanks removes the extra one put before a current. It can only shorten a line, so
    // the limit still holds.
    return spice::NormalizeSpiceValue(printPlotLines(listKind, analysis, list));
}

QString WritePrintPlotStatements(int32_t listKind, int32_t analysis) {
    int32_t status = 1, options = 0;
    std::vector<OutputRequest> list;
    ReadOutputRequests(status, listKind, analysis, options, list);
    // Entries that were read are still written when the reader reports a failure; only a failure
    // without any entry gives the bare line end.
    if (status != 0 && list.empty()) return QStringLiteral("\r\n");
    return spice::NormalizeSpiceValue(printPlotLines(listKind, analysis, list) + QStringLiteral("\r\n"));
}

}  // namespace oxl::spicedata
