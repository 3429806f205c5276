/*
 * Keeps the marks of one circuit in DataState and turns the table of imported results into mark
 * texts and status-line texts. EnsureResultMarksOf loads the list; after a run ShowResultsAtMarks
 * looks up an entry for each mark by path, number and kind, copies its values and has
 * FormatMarkValue rebuild the text and frame. Bits of Flags steer this: 2, 4, 8 and 16 select the
 * kind, 128 means no value, and 1 and 256 record whether the label was last drawn or taken off.
 * Drawing and hit testing use the frame FormatMarkValue sets, so it must run first.
 */
#include "shared/spicedata/result_marks.h"

#include <cmath>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "shared/spicedata/data_state.h"
#include "shared/spicedata/handoff.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/spice_numbers.h"
#include "shared/spicedata/statements.h"

namespace oxl::spicedata {

namespace {
QString F(double x) {
    return spice::FormatSpiceValue(x, QString(), -6, 0);
}
QString objectName(int32_t object) {
    const char* n = object ? O_GetName(object) : nullptr;
    return n ? compat::fromAnsi(QByteArray(n)) : QString();
}
QString netName(int32_t net) {
    return net ? objectName(N_Net(net)) : QString();
}
QString componentName(int32_t component) {
    return component ? objectName(C_Component(component)) : QString();
}
bool onPage(const ResultMark& m, int32_t page) {
    return m.Page == page;
}
}  // namespace

std::vector<ResultMark>& ResultMarkList() {
    return DataState().Marks;
}

namespace {
int32_t& marksCircuit() {
    return DataState().MarksCircuit;
}
}  // namespace

// A repeated call for the same circuit keeps the list with its values. Circuit 0 never counts as
// loaded, which is how ForgetResultMarks forces a fresh read, and a circuit below 1 leaves the
// list empty.
void EnsureResultMarksOf(int32_t circuit) {
    if (circuit == marksCircuit() && circuit != 0) return;
    auto& list = ResultMarkList();
    list.clear();
    marksCircuit() = circuit;
    if (circuit < 1) return;
    int32_t status = 1;
    ReadNodeMarks(status, list);
    for (ResultMark& m : list) FormatMarkValue(m);
}

void ForgetResultMarks() {
    marksCircuit() = 0;
    ResultMarkList().clear();
}

std::vector<ResultEntry>& ImportedResultsTable() {
    return DataState().ImportedResults;
}

void FormatMarkValue(ResultMark& m) {
    const int32_t kind = m.Flags & 30;
    QString name1, name2;
    if (m.Flags & 8) {
        name1 = componentName(m.Target);
    } else {
        name1 = netName(m.Target);
        if (m.Flags & 4) name2 = netName(m.SecondNet);
    }
    QString value;
    if ((m.Flags & 128) == 0) {
        if (m.Flags & 16) {
            // For a logic state Value1 is the level and Value2 the character code of the strength,
            // so 1 and 115 give "Hi(s)".
            value = m.Value1 == 0   ? QStringLiteral("Lo(")
                    : m.Value1 == 1 ? QStringLiteral("Hi(")
                                    : QStringLiteral("Un(");
            value += QChar(char16_t(std::nearbyint(m.Value2))) + u')';
        } else {
            value = F(m.Value1);
            if (m.Value2 != 0) value += u',' + F(m.Value2);
            // The micro sign U+00B5 is swapped for character 230 in mark texts only;
            // ShowNodeResult keeps it.
            value.replace(QChar(0x00B5), QChar(230));
        }
    }
    switch (kind) {
        case 2:
            m.Text = QStringLiteral("V[") + name1 + QStringLiteral("]=") + value + u'V';
            break;
        case 4:
            m.Text = QStringLiteral("V[") + name1 + u'-' + name2 + QStringLiteral("]=") + value + u'V';
            break;
        case 8:
            m.Text = QStringLiteral("I[") + name1 + QStringLiteral("]=") + value + u'A';
            break;
        case 16:
            m.Text = QStringLiteral("Ls[") + name1 + QStringLiteral("]=") + value;
            break;
        // A mark with no kind bit or several of them keeps its earlier text, but its frame is
        // still measured again.
        default:
            break;
    }
    int32_t extent[2] = {0, 0};
    G_GetTextSize(m.TextMode1, m.TextMode2, int32_t(m.Text.size()), extent);
    // The frame leaves 10160 units around the text on every side, hence twice that in width and
    // height.
    m.FrameX = m.TextX - 10160;
    m.FrameY = m.TextY - 10160;
    m.FrameWidth = extent[0] + 20320;
    m.FrameHeight = extent[1] + 20320;
}

void DrawMarkLabel(const MarkDrawing& d, int32_t index, const ResultMark& m, bool setShown) {
    G_SetDrawMode(d.dc, d.drawMode);
    G_SetColor(d.dc, d.monochrome ? 0 : 47);
    G_SetWidth(d.dc, 1);
    G_SetStyle(d.dc, d.monochrome ? 0 : 16);
    G_Rectangle(d.dc, m.FrameX, m.FrameY, m.FrameWidth, m.FrameHeight, m.Angle);
    G_SetColor(d.dc, d.monochrome ? 0 : 175);
    G_SetTextMode(d.dc, m.Angle, m.TextMode1, m.TextMode2);
    G_Text(d.dc, m.TextX, m.TextY, compat::toAnsi(m.Text).constData());
    // The flags are changed in the list entry because the mark passed in may be a copy. An index
    // outside the list, such as -1, draws without recording anything.
    auto& list = ResultMarkList();
    if (setShown && index >= 0 && size_t(index) < list.size())
        list[size_t(index)].Flags = (list[size_t(index)].Flags & ~256) | 1;
}

void DrawMarkFrame(const MarkDrawing& d, bool remove, int32_t index, const ResultMark& m) {
    // The mark's box filled in the background colour takes it off the view.
    G_SetDrawMode(d.dc, 0);
    G_SetColor(d.dc, d.monochrome ? 15 : 63);
    G_SetStyle(d.dc, 2);
    G_Rectangle(d.dc, m.FrameX, m.FrameY, m.FrameWidth, m.FrameHeight, m.Angle);
    auto& list = ResultMarkList();
    if (index < 0 || size_t(index) >= list.size()) return;
    list[size_t(index)].Flags = (list[size_t(index)].Flags & ~1) | 256;
    // Erasing moves later marks down by one, so indexes held by the caller go stale, and a mark
    // reference into the list no longer names the removed mark.
    if (remove) list.erase(list.begin() + index);
}

// Instead of turning the frame, the point is turned back about the frame's corner and tested
// against the upright box. Angle is in thousandths of a degree: with 90000, a point 500 units away
// in direction 90 lands at FrameX + 500, FrameY. On a miss index and mark stay untouched.
void HitTestNodeMark(int32_t& status, int32_t currentPage, int32_t x, int32_t y, int32_t& index,
                     ResultMark& mark) {
    status = 1;
    const auto& list = ResultMarkList();
    for (size_t i = 0; i < list.size(); ++i) {
        const ResultMark& m = list[i];
        if (!onPage(m, currentPage)) continue;
        const double a = m.Angle / 1000.0;
        const double dx = double(x) - m.FrameX, dy = double(y) - m.FrameY;
        const double r = std::hypot(dx, dy);
        const double phi = VectorAngle(dx, dy);
        const double theta = (phi - a) * M_PI / 180.0;
        const double xr = std::nearbyint(m.FrameX + r * std::cos(theta));
        const double yr = std::nearbyint(m.FrameY + r * std::sin(theta));
        if (xr >= m.FrameX && xr <= double(m.FrameX) + m.FrameWidth && yr >= m.FrameY &&
            yr <= double(m.FrameY) + m.FrameHeight) {
            index = int32_t(i);
            mark = m;
            status = 0;
            return;
        }
    }
}

int32_t ShowResultsAtMarks(const MarkDrawing& d) {
    auto& list = ResultMarkList();
    const auto& table = ImportedResultsTable();
    int32_t found = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        ResultMark& m = list[i];
        const bool here = d.dc != 0 && onPage(m, d.currentPage);
        // The old box must be cleared before FormatMarkValue changes the frame, or remains of a
        // longer text would stay on view. Passing false for remove also keeps the reference m
        // valid.
        if (here) DrawMarkFrame(d, false, int32_t(i), m);
        int32_t kind = m.Flags & 30;
        if ((kind & 2) && (kind & 4)) kind = 2;  // both kind bits: searched as a net voltage
        const bool source = kind == 8;
        // The node as the run named it: below the stack's path, a port as its parent's net.
        QString path;
        int32_t number = m.Target;
        if (source)
            path = HierarchyPathPrefix(true);
        else
            ResolveStackNet(m.Target, path, number);
        // Each mark starts as "no value", so one the run doesn't cover loses its old number.
        // Masking with 63 keeps the kind bits and the shown bit and drops 256.
        m.Flags = (m.Flags & 63) | 128;
        if (!source && number == 0 && !table.empty()) {
            // A subcircuit's ground is the engine's node 0.
            m.Flags &= 63;
            m.Value1 = m.Value2 = 0;
            ++found;
        }
        // The first matching entry wins; a cleared bit 128 means the ground case above has already
        // supplied the value.
        for (const ResultEntry& e : table) {
            if ((m.Flags & 128) == 0) break;
            // Paths are compared whole, so the path being sought needs its colons just as
            // SplitHierarchyPath leaves them, for example "x1:x2:".
            if (e.Path.trimmed() != path) continue;
            if (source ? e.Kind != 2 : (e.Kind != 1 && e.Kind != 3)) continue;
            if (e.Number != number) continue;
            if (source && e.Letter.compare(u"v", Qt::CaseInsensitive) != 0) continue;
            // The entry found decides the net mark's kind: a second node makes it a difference
            // (4), a single node a plain voltage (2) and an event node a logic state (16).
            if (e.Kind == 1 && e.SecondNumber > 0) {
                m.Flags = (m.Flags & ~30) | 4;
                m.SecondNet = e.SecondNumber;
            } else if (e.Kind == 1) {
                m.Flags = (m.Flags & ~30) | 2;
                m.SecondNet = 0;
            } else if (e.Kind == 3) {
                m.Flags = (m.Flags & ~30) | 16;
                m.SecondNet = 0;
            } else {
                m.SecondNet = 0;
            }
            m.Flags &= 63;
            m.Value1 = e.Value;
            m.Value2 = e.SecondValue;
            ++found;
            break;
        }
        FormatMarkValue(m);
        if (here) DrawMarkLabel(d, int32_t(i), m, true);
    }
    return found;
}

QString ShowNodeResult(int32_t kind, int32_t id, const QString& text) {
    QString path;
    int32_t number = id;
    if (kind == 0)
        ResolveStackNet(id, path, number);
    else
        path = HierarchyPathPrefix(true);
    if (kind == 0 && number == 0 && !ImportedResultsTable().empty())
        return text + QStringLiteral(": ") + F(0) + u'V';  // a subcircuit's ground
    for (const ResultEntry& e : ImportedResultsTable()) {
        if (e.Path.trimmed() != path || e.Number != number) continue;
        const bool named = !e.Letter.isEmpty() && !e.Suffix.isEmpty();
        // Net entries carry neither letter nor suffix, while element entries need both; this keeps
        // net 3 apart from an element numbered 3.
        if (kind == 0 ? (!e.Letter.isEmpty() || !e.Suffix.isEmpty()) : !named) continue;
        const QString separator = kind == 0 ? QStringLiteral(": ") : u'[' + e.Suffix + u']';
        QString value;
        if (e.Kind == 3)
            value = e.Value == 0   ? QStringLiteral("LOW")
                    : e.Value == 1 ? QStringLiteral("HIGH")
                                   : QStringLiteral("X");
        else
            value = F(e.Value) + (e.SecondValue != 0 ? u',' + F(e.SecondValue) : QString());
        switch (e.Kind) {
            case 1: {
                QString t = text;
                if (e.SecondNumber > 0 && N_Net(e.SecondNumber) != 0) t += u'-' + netName(e.SecondNumber);
                return t + separator + value + u'V';
            }
            case 2:
                return text + separator + value + u'A';
            // Logic states and device quantities get no unit, as the entry doesn't say which one
            // would apply.
            case 3:
            case 4:
                return text + separator + value;
            default:
                return text;
        }
    }
    return text + QStringLiteral(" - no data");
}

}  // namespace oxl::spicedata
