/*
 * Turns one plot's raw tables into a signal set for the waveform viewer and passes it on through a
 * port of callbacks. Each variable first gets a display name, built from the design's nets and
 * components where a lookup succeeds and from the engine's own name otherwise. The values then
 * take one of three paths: packed logic states, event steps, or numbers with complex values split
 * into chosen parts. In all of them the first variable is the scale the others are drawn against.
 * The hand-off is a separate step, so a set can be built without a viewer, and text results skip
 * the signal set altogether.
 */
#include "shared/spicedata/handoff.h"

#include <cmath>

#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/compat/safefile.h"

namespace oxl::spicedata {

namespace {

// The results of a run the text viewer shows; a larger file is refused.
constexpr qint64 kMaxViewedFileBytes = qint64(2) << 30;

struct AnalysisNames {
    const char* name;
    int32_t type;
};
// Indexed directly by analysis number, so the order is fixed and entry 0 only fills the unused
// place. An empty name or a type of 0 is a valid entry, not an end mark.
constexpr AnalysisNames kNames[] = {{"", 0},
                                    {"OXS_SMAC_ANALYSIS", 1},
                                    {"OXS_DCTF_ANALYSIS", 2},
                                    {"OXS_DISTO_ANALYSIS", 3},
                                    {"OXS_NOIS_ANALYSIS", 4},
                                    {"", 0},
                                    {"OXS_PLZR_ANALYSIS", 0},
                                    {"OXS_SENS_ANLYSIS", 5},
                                    {"OXS_TRFN_ANLYSIS", 0},
                                    {"OXS_TRAN_ANALYSIS", 6}};

// The design name of one variable; "" keeps the engine's name.
QString designName(const QString& engineName, const SignalOptions& o) {
    const QString n = engineName.trimmed();
    const QString lower = n.toLower();
    const QString& p = o.HierarchyDisplayPath;
    // Takes what stands between the first "(" and the next ")": "v(5:2:12)" gives "5:2:12".
    auto inner = [&](const QString& t) { return t.mid(t.indexOf(u'(') + 1).section(u')', 0, 0); };
    // Hierarchical results carry the instance path ("5:2:12"): the number is the last part.
    auto lastNumber = [](const QString& t, bool& ok) {
        const QString last = t.section(u':', -1);
        const int32_t v = last.toInt(&ok);
        return v;
    };
    auto net = [&](const QString& t) {
        bool ok = false;
        const int32_t id = lastNumber(t, ok);
        return ok && o.netName ? o.netName(id) : QString();
    };
    // The first character is the element letter and is dropped before the number is read.
    auto component = [&](const QString& t) {
        // "v7", "v:5:7" → 7
        QString rest = t;
        rest.remove(0, 1);
        bool ok = false;
        const int32_t id = lastNumber(rest, ok);
        return ok && o.componentName ? o.componentName(id) : QString();
    };
    // A voltage between two nets needs both names. With nets 3 and 4 named A and B, "v(3,4)"
    // becomes "V(A-B)"; if either is unnamed the whole engine name is kept, so the two styles are
    // not mixed.
    if (lower.startsWith(QStringLiteral("v(")) && lower.endsWith(u')')) {
        const QStringList nets = inner(n).split(u',');
        QString first = net(nets.value(0));
        if (first.isEmpty()) return QString();
        if (nets.size() > 1) {
            const QString second = net(nets.value(1));
            if (second.isEmpty()) return QString();
            return QStringLiteral("V(") + p + first + u'-' + p + second + u')';
        }
        return QStringLiteral("V(") + p + first + u')';
    }
    if (lower.startsWith(QStringLiteral("i(")) && lower.endsWith(u')')) {
        const QString c = component(inner(n));
        return c.isEmpty() ? QString() : QStringLiteral("I(") + p + c + u')';
    }
    // The suffix is 7 characters long; "v7#branch" leaves "v7", and the result reads as a current,
    // just as "i(v7)" does.
    if (lower.endsWith(QStringLiteral("#branch"))) {
        const QString c = component(n.left(n.size() - 7));
        return c.isEmpty() ? QString() : QStringLiteral("I(") + p + c + u')';
    }
    // A device quantity: "@q3[ic]" with component 3 named T1 becomes "T1(ic)". The quantity keeps
    // the engine's spelling because it is cut from the original text, not the lower-case copy.
    if (lower.startsWith(u'@')) {
        const qsizetype b = n.indexOf(u'[');
        if (b < 0) return QString();
        const QString c = component(n.mid(1, b - 1));
        const QString q = n.mid(b + 1).section(u']', 0, 0);
        return c.isEmpty() ? QString() : p + c + u'(' + q + u')';
    }
    return QString();
}

// Only the first "[" and the first "]" are replaced, so "@q3[ic]" shows as "@q3(ic)".
QString engineDisplayName(QString n) {
    const qsizetype a = n.indexOf(u'[');
    if (a >= 0) n[a] = u'(';
    const qsizetype b = n.indexOf(u']');
    if (b >= 0) n[b] = u')';
    return n;
}

// Level 2 stands for everything that does not begin with 0 or 1, an empty or absent value
// included.
int eventLevel(const QString& v) {
    const QChar c = v.isEmpty() ? QChar() : v[0].toUpper();
    return c == u'0' ? 0 : c == u'1' ? 1 : 2;
}

}  // namespace

QString AnalysisBaseName(int32_t analysis) {
    return analysis >= 1 && analysis <= 9 ? QString::fromLatin1(kNames[analysis].name) : QString();
}

int32_t AnalysisTypeCode(int32_t analysis) {
    return analysis >= 1 && analysis <= 9 ? kNames[analysis].type : 0;
}

// The trim removes blanks only, so an analysis without a base name gives a name that starts with
// "_".
QString AnalysisDataSetName(int32_t analysis, bool fileSafe, const QDateTime& when) {
    QString stamp = when.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"));
    if (fileSafe) {
        stamp.replace(u'/', u'_');
        stamp.replace(u':', u'_');
    }
    return (AnalysisBaseName(analysis).trimmed() + u'_' + stamp).trimmed();
}

// The arctangent of y/x covers only the right half plane, so the left half is moved by 180 and the
// lower right quarter by 360: (-1, -1) gives 45 + 180 = 225, (1, -1) gives -45 + 360 = 315. x = 0
// is taken first to avoid the division.
double VectorAngle(double x, double y) {
    if (x == 0) return y >= 0 ? 90 : 270;
    double a = std::atan(y / x) * 180.0 / M_PI;
    if (x < 0) a += 180;
    if (x > 0 && y < 0) a += 360;
    return a;
}

double PhaseAngle(double imag, double real, bool fullCircle) {
    // A zero real part is settled here because a value of 0 must give phase 0, while VectorAngle
    // answers 90 for the origin. For 1 - 1i the angle is 315, or -45 without fullCircle; exactly
    // 180 stays 180.
    double a = real == 0 ? (imag > 0 ? 90 : imag < 0 ? 270 : 0) : VectorAngle(real, imag);
    if (!fullCircle && a > 180) a -= 360;
    return a;
}

double Decibels(double magnitude) {
    // Written as a negated test so that NaN also ends here and not in the logarithm.
    if (!(magnitude > 0)) return -300;
    return 20 * std::log10(magnitude);
}

shr::ViewerSignals BuildViewerSignals(const RawTables& raw, int32_t points, const SignalOptions& o) {
    shr::ViewerSignals set;
    const int32_t count = static_cast<int32_t>(raw.VariableLines.size());
    if (count == 0 || points <= 0) return set;
    QStringList names;
    for (const QString& line : raw.VariableLines) {
        const QString engineName = line.section(u',', 1, 1);
        QString name;
        if (o.DesignNames) name = designName(engineName, o);
        if (name.isEmpty()) name = engineDisplayName(engineName);
        // Event variables after the first are named by net number alone, and this name replaces
        // the one found above. A non-empty list is what tells that the scale variable has already
        // been passed.
        if (o.DesignNames && raw.DataKind == 3 && !o.LogicWaveform && !names.isEmpty()) {
            bool ok = false;
            const int32_t id = engineName.section(u':', -1).toInt(&ok);
            const QString n = ok && o.netName ? o.netName(id) : QString();
            if (!n.isEmpty()) name = QStringLiteral("Ls(") + o.HierarchyDisplayPath + n + u')';
        }
        names << name.trimmed();
    }
    // The returned reference points into the vector and holds only until the next signal is added.
    auto add = [&](int32_t kind, const QString& name, const QString& unit) -> shr::ViewerSignal& {
        shr::ViewerSignal s;
        s.Kind = kind;
        s.Name = compat::toAnsi(name).toStdString();
        s.Unit = compat::toAnsi(unit).toStdString();
        set.Signals.push_back(std::move(s));
        return set.Signals.back();
    };
    const size_t n = static_cast<size_t>(count);
    const size_t pts = static_cast<size_t>(points);
    if (raw.DataKind == 3) {
        // Values lie point by point, n to a point; one missing at the end reads as empty text.
        auto text = [&](size_t p, size_t v) { return raw.EventValues.value(qsizetype(p * n + v)); };
        if (o.LogicWaveform) {
            shr::ViewerSignal& t0 = add(0, names[0], QStringLiteral("s"));
            for (size_t p = 0; p < pts; ++p) t0.Values.push_back(float(compat::StrToNumber(text(p, 0))));
            // The time signal is copied to a local before it is added again as kind 2, since
            // growing the vector can move the signal t0 refers to.
            shr::ViewerSignal t1 = t0;
            t1.Kind = 2;
            set.Signals.push_back(t1);
            for (size_t v = 1; v < n; ++v) {
                shr::ViewerSignal& s = add(3, names[qsizetype(v)], QString());
                std::vector<int> states;
                // Levels 0, 1, 2 are stored as 1, 2, 3, which keeps 0 free for a slot without a
                // point. Levels 0, 1, 2, 1 become 1 + 4*2 + 16*3 + 64*2 = 185; the largest word is
                // 255, which a float holds exactly.
                for (size_t p = 0; p < pts; ++p) states.push_back(eventLevel(text(p, v)) + 1);
                // Four states to a word, first point lowest; one last word for the rest (0 when none).
                for (size_t i = 0; i < states.size() / 4 * 4; i += 4)
                    s.Values.push_back(
                        float(states[i] + 4 * states[i + 1] + 16 * states[i + 2] + 64 * states[i + 3]));
                int last = 0, factor = 1;
                for (size_t i = states.size() / 4 * 4; i < states.size(); ++i, factor *= 4)
                    last += states[i] * factor;
                s.Values.push_back(float(last));
                s.Size = static_cast<int32_t>(s.Values.size());
            }
            set.Signals[0].Size = set.Signals[1].Size = int32_t(4 * pts);
        } else {
            // Steps: a change of level repeats the old values at the new time first; a pending "U"
            // keeps the old level.
            for (size_t v = 0; v < n; ++v) add(v == 0 ? 0 : 1, names[qsizetype(v)], QString());
            std::vector<double> previous(n);
            std::vector<bool> pending(n, false);
            auto value = [&](size_t p, size_t v) {
                return v == 0 ? compat::StrToNumber(text(p, 0)) : double(eventLevel(text(p, v)));
            };
            // The first point has nothing to compare with, so it is stored as read, even at level
            // 2.
            for (size_t v = 0; v < n; ++v) {
                previous[v] = value(0, v);
                set.Signals[v].Values.push_back(float(previous[v]));
            }
            for (size_t p = 1; p < pts; ++p) {
                std::vector<double> row(n), step(n);
                bool transition = false;
                // Both rows carry the new time; with the old levels in one and the new in the
                // other, the edge is vertical. A change from 0 to 1 at time 5 adds (5, 0) and then
                // (5, 1).
                row[0] = step[0] = value(p, 0);
                for (size_t v = 1; v < n; ++v) {
                    const double level = value(p, v);
                    step[v] = previous[v];
                    if (level == 2) {
                        pending[v] = true;
                        row[v] = previous[v];
                    } else {
                        // A level that follows a pending one adds no extra row, so the line runs
                        // from the last held point straight to the new level.
                        if (level != previous[v] && !pending[v]) transition = true;
                        pending[v] = false;
                        row[v] = level;
                    }
                }
                // One changing signal repeats the row for all of them, because every signal must
                // keep as many values as the time signal.
                if (transition)
                    for (size_t v = 0; v < n; ++v) set.Signals[v].Values.push_back(float(step[v]));
                for (size_t v = 0; v < n; ++v) set.Signals[v].Values.push_back(float(row[v]));
                previous = row;
            }
            for (auto& s : set.Signals) s.Size = int32_t(4 * s.Values.size());
        }
        set.SignalCount = static_cast<int32_t>(set.Signals.size());
        return set;
    }
    const bool complex = raw.DataKind == 2;
    const size_t per = complex ? 2 : 1;
    // Complex values are stored as real and imaginary neighbours. With 3 variables, the imaginary
    // part of variable 2 at point 1 is at (1*3 + 2)*2 + 1 = 11. Values beyond the end of a short
    // table read as 0.
    auto at = [&](size_t p, size_t v, size_t part) {
        const size_t i = (p * n + v) * per + part;
        return i < raw.Values.size() ? raw.Values[i] : 0.0;
    };
    // The order here is the order of the signals made for one variable. PartFullCircle is left out
    // because it only changes how the phase is given.
    static const std::pair<int32_t, const char*> parts[] = {{PartReal, "real"},
                                                            {PartImag, "imag"},
                                                            {PartMagnitude, "magn"},
                                                            {PartPhase, "phase"},
                                                            {PartDb, "20log10(magn)"}};
    for (size_t v = 0; v < n; ++v) {
        const QString& name = names[qsizetype(v)];
        // The scale keeps its real part whatever is chosen, and PartFullCircle alone does not
        // count as a choice.
        if (!complex || v == 0 || (o.ComplexParts & (4 | 8 | 16 | 32 | 64)) == 0) {
            shr::ViewerSignal& s = add(v == 0 ? 0 : 1, name, QString());
            s.Values.reserve(pts);
            for (size_t p = 0; p < pts; ++p) s.Values.push_back(float(at(p, v, 0)));
            s.Size = int32_t(4 * pts);
            continue;
        }
        // One signal per chosen part of a complex value.
        for (const auto& [bit, word] : parts) {
            if ((o.ComplexParts & bit) == 0) continue;
            shr::ViewerSignal& s = add(1, name + QString::fromLatin1(word), QString());
            s.Values.reserve(pts);
            for (size_t p = 0; p < pts; ++p) {
                const double re = at(p, v, 0), im = at(p, v, 1);
                double x = re;
                if (bit == PartImag)
                    x = im;
                else if (bit == PartMagnitude)
                    x = std::hypot(re, im);
                else if (bit == PartPhase)
                    x = PhaseAngle(im, re, (o.ComplexParts & PartFullCircle) != 0);
                else if (bit == PartDb)
                    x = Decibels(std::hypot(re, im));
                s.Values.push_back(float(x));
            }
            s.Size = int32_t(4 * pts);
        }
    }
    set.SignalCount = static_cast<int32_t>(set.Signals.size());
    return set;
}

bool SendResultsToWaveformViewer(const shr::ViewerSignals& signalSet, const QString& dataSetName,
                                 int32_t analysisType, const ViewerPort& port, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    // The viewer is started before anything is published; a port without this callback is taken as
    // needing no start.
    if (port.ensureWaveformViewer && !port.ensureWaveformViewer())
        return fail(QStringLiteral("The waveform viewer cannot be started"));
    if (!port.publishResults) return fail(QStringLiteral("No waveform viewer"));
    shr::WaveformResult r;
    r.source = 2;
    r.dataSetName = compat::toAnsi(dataSetName).toStdString();
    r.analysisType = analysisType;
    r.curves = shr::fromSpiceSignals(signalSet);
    // Published before the command goes out, so the set is in place when the viewer is told to
    // update. The callback returns nothing, so true means handed over, not shown.
    port.publishResults(r);
    if (port.sendCommand) port.sendCommand(QStringLiteral("O2KDIAGR"), QStringLiteral("O2KDIAGR,UP"));
    return true;
}

int32_t ViewTextFile(const QString& path, const ViewerPort& port) {
    // Only a regular file, opened without waiting: a FIFO would block and a device never end.
    if (!compat::CanReadFileBounded(path, kMaxViewedFileBytes)) return 1;
    // A port without a text viewer gives the same status as a viewer that refuses the file.
    return port.showTextFile && port.showTextFile(path) ? 0 : 1;
}

}  // namespace oxl::spicedata
