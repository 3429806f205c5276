/*
 * Collects sets of curves, lists them and plots the selected one, and exchanges them with the
 * project through signals. Incoming curves wait in pending_ until ShowDiagram or StoreDiagram
 * turns them into a set in diagrams_, which becomes current_. Changes to the sets or to visibility
 * go through refreshLists and repaint, which hands the current set to WaveformPlot. Storing is a
 * handshake: the viewer asks whether it may write, and on a yes runStore emits signals while the
 * receiver fetches each description and curve through the Get methods. Closing by the user asks
 * for permission in a similar way.
 */
#include "platform/outside/waveform_viewer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/ui/interaction.h"

namespace oxl::outside {
namespace {

// Height wanted for each logic lane when analog curves share the plot; with many lanes they become
// lower.
constexpr int LaneHeight = 22;

// Decodes ANSI bytes and drops trailing blanks, so a label made only of blanks comes out empty,
// which the legend and the curve list test for.
QString curveText(const std::string& bytes) {
    QString t = compat::fromAnsi(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    while (t.endsWith(u' ')) t.chop(1);
    return t;
}

// An XAxis curve wins over a LogicXAxis one wherever it stands in the set. Null means there is no
// axis curve, and the plot then uses point numbers. The pointer refers into the set and lasts only
// while its curves stay unchanged.
const shr::WaveCurve* xCurveOf(const DiagramSet& set) {
    for (int want : {shr::WaveCurve::XAxis, shr::WaveCurve::LogicXAxis})
        for (const auto& c : set.curves)
            if (c.kind == want) return &c;
    return nullptr;
}

struct Range {
    double lo = 0, hi = 0;
    bool any = false;
    void add(double v) {
        // A single NaN or infinity would spoil the scale for all the curves, so such values do not
        // count.
        if (!std::isfinite(v)) return;
        if (!any) {
            lo = hi = v;
            any = true;
        } else {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    // Ensures hi is above lo, because the coordinate mappings divide by the difference. No values
    // give 0..1, only zeros give -1..1, and a constant 5 gives 4.5..5.5.
    void settle() {
        if (!any) lo = 0, hi = 1;
        if (hi - lo <= 0) {
            const double pad = lo == 0 ? 1.0 : std::abs(lo) * 0.1;
            lo -= pad;
            hi += pad;
        }
    }
};

}  // namespace

QString sourceName(int32_t source) {
    switch (source) {
        case 1:
            return QStringLiteral("simulator");
        case 2:
            return QStringLiteral("SPICE");
        default:
            return QStringLiteral("source %1").arg(source);
    }
}

// The type numbers depend on the source, so the source is tested first: type 3 is distortion for
// source 2 but a DC sweep for source 1.
QString analysisTypeName(int32_t source, int32_t type) {
    if (source == 2) {
        switch (type) {
            case 1:
                return QStringLiteral("AC");
            case 2:
                return QStringLiteral("DC transfer function");
            case 3:
                return QStringLiteral("distortion");
            case 4:
                return QStringLiteral("noise");
            case 5:
                return QStringLiteral("sensitivity");
            case 6:
                return QStringLiteral("transient");
            default:
                return QStringLiteral("other");
        }
    }
    if (source == 1) {
        switch (type) {
            case 3:
                return QStringLiteral("DC sweep");
            case 4:
                return QStringLiteral("nested DC sweep");
            case 5:
                return QStringLiteral("AC sweep");
            case 6:
                return QStringLiteral("transient");
            default:
                return QStringLiteral("analysis %1").arg(type);
        }
    }
    return QStringLiteral("analysis %1").arg(type);
}

// ---------------------------------------------------------------------------------------------------------

WaveformPlot::WaveformPlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("plot"));
    setMinimumSize(200, 150);
    setAutoFillBackground(false);
}

// Copies the set, so the caller may grow, change or drop its own list afterwards without
// disturbing a later paint. Null shows "no data".
void WaveformPlot::setDiagram(const DiagramSet* set) {
    hasSet_ = set != nullptr;
    set_ = set ? *set : DiagramSet{};
    update();
}

// The index is the curve's place in the whole set, axis curves included, so that plot, legend and
// list agree. It must not be negative; after ten colours they repeat, and curve 10 looks like
// curve 0.
QColor WaveformPlot::curveColour(int curveIndex) {
    static constexpr QRgb colours[] = {0xd62728, 0x1f77b4, 0x2ca02c, 0xff7f0e, 0x9467bd,
                                       0x8c564b, 0xe377c2, 0x17becf, 0xbcbd22, 0x7f7f7f};
    return QColor(colours[static_cast<size_t>(curveIndex) % std::size(colours)]);
}

bool WaveformPlot::hasVisibleAnalog() const {
    for (size_t i = 0; i < set_.curves.size(); ++i)
        if (set_.curves[i].kind == shr::WaveCurve::Analog && set_.visible[i]) return true;
    return false;
}

int WaveformPlot::visibleLogicCount() const {
    int n = 0;
    for (size_t i = 0; i < set_.curves.size(); ++i)
        if (set_.curves[i].kind == shr::WaveCurve::Logic && set_.visible[i]) ++n;
    return n;
}

QRect WaveformPlot::plotArea() const {
    // The left margin holds the value texts and lane names, the bottom one the axis texts and the
    // legend.
    return rect().adjusted(56, 8, -12, -44);
}

// Without logic curves the analog curves get the whole plot; with logic curves alone the result is
// a null rectangle, which paintEvent skips. Otherwise the lanes take 22 pixels each from the
// bottom, but at most half: three lanes take 66.
QRect WaveformPlot::analogArea() const {
    QRect area = plotArea();
    const int lanes = visibleLogicCount();
    if (lanes == 0) return area;
    if (!hasVisibleAnalog()) return {};
    area.setBottom(area.bottom() - std::min(lanes * LaneHeight, area.height() / 2));
    return area;
}

// The lane number counts visible logic curves and is not a curve index. The top uses the same
// formula as analogArea, so the two must change together. In a plot 300 high with analog curves, 3
// lanes get 22 pixels each, while 10 lanes share 150 and get 15 each.
QRect WaveformPlot::logicLane(int lane) const {
    const QRect area = plotArea();
    const int lanes = visibleLogicCount();
    if (lane < 0 || lane >= lanes) return {};
    const int top =
        hasVisibleAnalog() ? area.bottom() - std::min(lanes * LaneHeight, area.height() / 2) : area.top();
    const int height = (area.bottom() - top) / lanes;
    return QRect(area.left(), top + lane * height, area.width(), height);
}

void WaveformPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QRect area = plotArea();
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.drawRect(area.adjusted(0, 0, -1, -1));
    if (!hasSet_ || set_.curves.empty()) {
        p.drawText(area, Qt::AlignCenter, QStringLiteral("no data"));
        return;
    }

    const shr::WaveCurve* xc = xCurveOf(set_);
    // Falls back to the point number when there is no axis curve or the index lies beyond its
    // samples.
    auto xAt = [&](size_t i) { return xc && i < xc->samples.size() ? double(xc->samples[i]) : double(i); };
    size_t points = xc ? xc->samples.size() : 0;
    Range xr;
    if (xc) {
        for (float v : xc->samples) xr.add(v);
    } else {
        // Without an axis curve the longest curve sets the width, and the axis runs from 0 to its
        // last point number.
        for (const auto& c : set_.curves)
            points = std::max(points, c.isLogic() ? size_t(c.logicPointCount()) : c.samples.size());
        xr.add(0);
        xr.add(points > 0 ? double(points - 1) : 1.0);
    }
    xr.settle();
    // Maps xr.lo to the left edge and xr.hi to the last pixel column. With a range of 0..10, a
    // left edge of 56 and a width of 101, x = 5 lands on 106.
    auto px = [&](const QRect& r, double x) {
        return r.left() + (x - xr.lo) / (xr.hi - xr.lo) * (r.width() - 1);
    };

    // axis texts (display only)
    p.setPen(Qt::black);
    const QString xName =
        xc ? curveText(xc->name) + QStringLiteral(" ") + curveText(xc->label) : QStringLiteral("point");
    p.drawText(QRect(area.left(), area.bottom() + 2, area.width(), 14), Qt::AlignLeft,
               QString::number(xr.lo, 'g', 4));
    p.drawText(QRect(area.left(), area.bottom() + 2, area.width(), 14), Qt::AlignRight,
               QString::number(xr.hi, 'g', 4));
    p.drawText(QRect(area.left(), area.bottom() + 2, area.width(), 14), Qt::AlignHCenter, xName.trimmed());

    // analog curves, auto-scaled together
    const QRect aa = analogArea();
    if (aa.isValid()) {
        Range yr;
        for (size_t i = 0; i < set_.curves.size(); ++i)
            if (set_.curves[i].kind == shr::WaveCurve::Analog && set_.visible[i])
                for (float v : set_.curves[i].samples) yr.add(v);
        // settle comes before the margin, so that even a constant curve gets a range to take five
        // percent of. Samples from 0 to 10 end up on an axis from -0.5 to 10.5.
        yr.settle();
        const double pad = (yr.hi - yr.lo) * 0.05;
        yr.lo -= pad;
        yr.hi += pad;
        // Widget y grows downwards, so the value is subtracted from the bottom edge.
        auto py = [&](double y) { return aa.bottom() - (y - yr.lo) / (yr.hi - yr.lo) * (aa.height() - 1); };
        p.setPen(Qt::black);
        p.drawText(QRect(0, aa.top(), area.left() - 4, 14), Qt::AlignRight, QString::number(yr.hi, 'g', 4));
        p.drawText(QRect(0, aa.bottom() - 14, area.left() - 4, 14), Qt::AlignRight,
                   QString::number(yr.lo, 'g', 4));
        p.save();
        p.setClipRect(aa);
        p.setRenderHint(QPainter::Antialiasing, false);
        for (size_t i = 0; i < set_.curves.size(); ++i) {
            const auto& c = set_.curves[i];
            if (c.kind != shr::WaveCurve::Analog || !set_.visible[i]) continue;
            p.setPen(QPen(curveColour(int(i)), 2));
            QPainterPath path;
            // Tells whether the next point continues the line or starts a new piece after a gap.
            bool open = false;
            // The points of one pixel column go into the path as the column's first, lowest, highest and
            // last point: a stopped long transient's millions of points draw as a few thousand segments that
            // cover the same pixels, in a moment and without a path of millions of elements.
            struct Column {
                bool any = false;
                long x = 0;
                double sx = 0, first = 0, lo = 0, hi = 0, last = 0;
            } col;
            auto add = [&](double x, double y) {
                if (open)
                    path.lineTo(QPointF(x, y));
                else
                    path.moveTo(QPointF(x, y));
                open = true;
            };
            // Repeated values are left out, so a column with one point adds one point. Screen
            // values 5, 9, 2, 7 become 5, 2, 9, 7, which keeps the full height as well as the
            // joins to the neighbouring columns.
            auto flush = [&] {
                if (!col.any) return;
                add(col.sx, col.first);
                if (col.lo != col.first) add(col.sx, col.lo);
                if (col.hi != col.lo) add(col.sx, col.hi);
                if (col.last != col.hi) add(col.sx, col.last);
                col.any = false;
            };
            // With an axis curve, samples beyond its end have no x value and are not drawn.
            const size_t n = xc ? std::min(points, c.samples.size()) : c.samples.size();
            for (size_t k = 0; k < n; ++k) {
                const double x = xAt(k), y = c.samples[k];
                // A value that is not finite leaves a gap. The pending column must be flushed
                // before open is cleared, or its points would be cut off from the line they belong
                // to.
                if (!std::isfinite(x) || !std::isfinite(y)) {
                    flush();
                    open = false;
                    continue;
                }
                const double sx = px(aa, x), sy = py(y);
                const long column = std::lround(sx);
                // Only the column being gathered is compared, so an axis that runs back to an
                // earlier x starts a new column there and the line keeps its order.
                if (col.any && column == col.x) {
                    col.lo = std::min(col.lo, sy);
                    col.hi = std::max(col.hi, sy);
                    col.last = sy;
                    continue;
                }
                flush();
                col = Column{true, column, sx, sy, sy, sy, sy};
            }
            // The last column is still pending when the loop ends.
            flush();
            p.drawPath(path);
        }
        // Lifts the clip to the analog area, which would otherwise cut away the lanes and the
        // legend.
        p.restore();
    }

    // logic curves: one lane each, low '0', high '1', a grey band for 'U'
    int lane = 0;
    for (size_t i = 0; i < set_.curves.size(); ++i) {
        const auto& c = set_.curves[i];
        if (c.kind != shr::WaveCurve::Logic || !set_.visible[i]) continue;
        // lane advances only for visible logic curves, which matches how logicLane counts. Three
        // pixels above and below keep neighbouring traces apart.
        const QRect r = logicLane(lane++).adjusted(0, 3, 0, -3);
        const size_t n = std::min(xc ? points : size_t(c.logicPointCount()), size_t(c.logicPointCount()));
        p.setPen(QPen(curveColour(int(i)), 2));
        for (size_t k = 0; k < n; ++k) {
            const int s = c.logicState(int(k));
            const double x0 = px(r, xAt(k));
            // Each state holds until the next point; the last point has no next one and gets no
            // length.
            const double x1 = k + 1 < n ? px(r, xAt(k + 1)) : x0;
            // State 3 is the grey band, at least one pixel wide so that a short stretch remains
            // visible.
            if (s == 3) {
                p.fillRect(QRectF(x0, r.top(), std::max(1.0, x1 - x0), r.height()), QColor(0xc0, 0xc0, 0xc0));
                continue;
            }
            // State 1 is drawn low and 2 high; other states leave a gap.
            if (s != 1 && s != 2) continue;
            const double y = s == 2 ? r.top() : r.bottom();
            p.drawLine(QPointF(x0, y), QPointF(x1, y));
            // The vertical edge is drawn only between low and high, at the x of the later point. A
            // change to or from another state has no edge.
            if (k + 1 < n) {
                const int next = c.logicState(int(k + 1));
                if ((next == 1 || next == 2) && next != s)
                    p.drawLine(QPointF(x1, r.top()), QPointF(x1, r.bottom()));
            }
        }
        p.setPen(Qt::black);
        p.drawText(QRect(0, r.top(), area.left() - 4, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                   curveText(c.name));
    }

    // legend
    int x = area.left();
    const int y = area.bottom() + 18;
    for (size_t i = 0; i < set_.curves.size(); ++i) {
        const auto& c = set_.curves[i];
        if (c.kind != shr::WaveCurve::Analog || !set_.visible[i]) continue;
        const QString text = curveText(c.label).isEmpty() ? curveText(c.name)
                                                          : curveText(c.name) + QStringLiteral(" [") +
                                                                curveText(c.label) + QStringLiteral("]");
        p.fillRect(QRect(x, y + 5, 12, 4), curveColour(int(i)));
        p.setPen(Qt::black);
        p.drawText(QPoint(x + 16, y + 11), text);
        x += 24 + p.fontMetrics().horizontalAdvance(text);
    }
}

// ---------------------------------------------------------------------------------------------------------

WaveformViewerStandIn::WaveformViewerStandIn(QObject* parent)
    : com::WaveformViewerModule(parent),
      core_(*this, *this, QStringLiteral("O2KDIAGR"), QStringLiteral("Waveform viewer")) {}

WaveformViewerStandIn::~WaveformViewerStandIn() = default;

void WaveformViewerStandIn::buildWindow(StandInWindow& window) {
    auto* row = new QHBoxLayout;
    sets_ = new QListWidget(&window);
    sets_->setObjectName(QStringLiteral("sets"));
    sets_->setMaximumWidth(200);
    curves_ = new QListWidget(&window);
    curves_->setObjectName(QStringLiteral("curves"));
    curves_->setMaximumWidth(200);
    auto* lists = new QVBoxLayout;
    lists->addWidget(sets_);
    lists->addWidget(curves_);
    row->addLayout(lists);
    plot_ = new WaveformPlot(&window);
    row->addWidget(plot_, 1);
    window.content().addLayout(row);
    auto* store = new QPushButton(QStringLiteral("Store in project"), &window);
    store->setObjectName(QStringLiteral("store"));
    auto* load = new QPushButton(QStringLiteral("Load from project"), &window);
    load->setObjectName(QStringLiteral("load"));
    window.buttons().addWidget(store);
    window.buttons().addWidget(load);
    window.resize(760, 520);
    connect(store, &QPushButton::clicked, this, [this] { storeInProject(); });
    connect(load, &QPushButton::clicked, this, [this] { loadFromProject(); });
    // refreshLists changes the selection too; without the filling_ test that would call
    // selectDiagram, which calls refreshLists again. Row -1 means nothing is selected.
    connect(sets_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_ && row >= 0) selectDiagram(row);
    });
    connect(curves_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!filling_) setCurveVisible(curves_->row(item), item->checkState() == Qt::Checked);
    });
}

void WaveformViewerStandIn::loaded(int, const QVariant&) {
    // Every Load reads the project's diagrams again; they replace the ones read before.
    loadFromProject();
}

void WaveformViewerStandIn::closed() {
    // A closed viewer keeps no sets: the next Load reads the stored ones from the project again, and a
    // stopped long transient's millions of points are not held for a window nobody sees.
    dropSets();
}

// The pending curves go as well, so a following ShowDiagram cannot bring back old ones. current_
// is reset before the lists are rebuilt because refreshLists uses it as an index.
void WaveformViewerStandIn::dropSets() {
    diagrams_ = {};
    pending_ = {};
    current_ = -1;
    if (plot_) plot_->setDiagram(nullptr);  // it points into the sets
    refreshLists();
}

// Only replaces the pending curves; nothing is listed or plotted until ShowDiagram or StoreDiagram
// is called.
void WaveformViewerStandIn::SetCurves(const std::vector<shr::WaveCurve>& curves) {
    pending_.curves.clear();
    for (const auto& c : curves) pending_.curves.push_back(shr::normalisedCurve(c));
}

// pending_ is copied and not emptied, so a second call without new curves adds the same set again.
// visible must have one entry per curve, because the plot and the list index it by curve number
// without a range test.
void WaveformViewerStandIn::addDiagram(bool stored) {
    DiagramSet set = pending_;
    set.stored = stored;
    set.visible.assign(set.curves.size(), true);
    diagrams_.push_back(std::move(set));
    current_ = static_cast<int>(diagrams_.size()) - 1;
    noStored_ = false;
    refreshLists();
    repaint();
}

void WaveformViewerStandIn::ShowDiagram() {
    addDiagram(false);
}

// The stored mark is what loadFromProject goes by when it removes the sets read earlier.
void WaveformViewerStandIn::StoreDiagram(int32_t) {
    addDiagram(true);
}

void WaveformViewerStandIn::NoStoredDiagrams() {
    noStored_ = true;
    core_.setInfo(QStringLiteral("no stored diagrams"));
}

// Sets not marked stored survive. The signal comes last because its receivers can deliver sets
// during the emit: erasing afterwards would remove them again, and each one delivered makes itself
// the current set.
void WaveformViewerStandIn::loadFromProject() {
    // The project's diagrams come back whole: the ones read before go first.
    std::erase_if(diagrams_, [](const DiagramSet& d) { return d.stored; });
    current_ = diagrams_.empty() ? -1 : static_cast<int>(diagrams_.size()) - 1;
    refreshLists();
    repaint();
    emit GetDbaseMcrData();
}

// During a store this describes the set being written, otherwise the selected one. An index out of
// range yields an empty description.
com::WaveformViewerModule::DiagramDescription WaveformViewerStandIn::GetDiagramDescription() {
    const int d = store_ == Store::Writing ? saveDiagram_ : current_;
    if (d < 0 || d >= static_cast<int>(diagrams_.size())) return {};
    const DiagramSet& set = diagrams_[static_cast<size_t>(d)];
    return {static_cast<int32_t>(set.curves.size()), set.name, set.analysisType, set.dataKind};
}

shr::WaveCurve WaveformViewerStandIn::GetCurve() {
    const int d = store_ == Store::Writing ? saveDiagram_ : current_;
    if (d < 0 || d >= static_cast<int>(diagrams_.size())) return {};
    const DiagramSet& set = diagrams_[static_cast<size_t>(d)];
    // saveCurve_ is -1 while a description is passed and after a store, and the answer is then an
    // empty curve.
    if (saveCurve_ < 0 || saveCurve_ >= static_cast<int>(set.curves.size())) return {};
    return set.curves[static_cast<size_t>(saveCurve_)];
}

void WaveformViewerStandIn::storeInProject() {
    // A second press is ignored until the running store has finished or been refused.
    if (store_ != Store::Idle) return;
    // Must be set before the send: an answer arriving inside that call would otherwise find the
    // state Idle and be dropped.
    store_ = Store::AwaitingBusy;
    core_.send(QStringLiteral("Oxlen2000,DIAGR_BUSY,1"));
    // The answer "O2KDIAGR,DIAGR_BUSY,1|0" usually arrives inside the call above; it may come later.
}

// The project's diagrams are deleted first, then every set held is written, stored or not. The
// receiver fetches the data inside each emit, so the save indexes must be set beforehand. Sets
// with 2 and 1 curves give: description, curve 0, curve 1, completed, description, curve 0,
// completed.
void WaveformViewerStandIn::runStore() {
    store_ = Store::Writing;
    emit DeleteDbaseDiagrams();
    for (size_t d = 0; d < diagrams_.size(); ++d) {
        saveDiagram_ = static_cast<int>(d);
        saveCurve_ = -1;
        emit PassDBSaveMcrDesc();
        const int curves = static_cast<int>(diagrams_[d].curves.size());
        for (int c = 0; c < curves; ++c) {
            saveCurve_ = c;
            emit PassDBSaveMcrdata(c);
        }
        emit PassDataCompleted();
    }
    saveDiagram_ = saveCurve_ = -1;
    // Idle again before the release is sent, so a DIAGR_BUSY that comes back is ignored instead of
    // starting another store.
    store_ = Store::Idle;
    core_.send(QStringLiteral("Oxlen2000,DIAGR_BUSY,0"));
    core_.setInfo(QStringLiteral("%1 diagram(s) stored in the project").arg(diagrams_.size()));
}

bool WaveformViewerStandIn::handleVerb(const QString& verb, const CommandFields& command) {
    // The third field carries the answer, as in "O2KDIAGR,DIAGR_BUSY,1". For both questions 1
    // means go ahead.
    const int flag = compat::Nearest(compat::Val(command.field(3)));
    if (verb == u"UP") {
        repaint();
        return true;
    }
    if (verb == u"OPEN") {
        // Another project (or the same one read anew): the results shown were the former design's; its
        // stored diagrams come back with the next Load.
        dropSets();
        return true;
    }
    if (verb == u"DIAGR_BUSY") {
        if (store_ != Store::AwaitingBusy) return true;  // an answer nobody waits for
        if (flag == 1) {
            runStore();
        } else {
            store_ = Store::Idle;
            core_.message(QStringLiteral("Results are being written; try again later"), ui::mb::Exclamation);
        }
        return true;
    }
    if (verb == u"DIAGR_CHK_BUSY") return true;  // journalled
    // An answer arriving while allowUserClose is still sending is only noted, and that method
    // decides. One that arrives later closes the viewer here or shows the message.
    if (verb == u"CAN_SHUTDOWN") {
        if (askingToClose_) {
            closeAnswer_ = flag;  // the close that asked decides
        } else if (flag == 1) {
            core_.shutDown();
        } else {
            core_.message(QStringLiteral("Results are being written; try again later"), ui::mb::Exclamation);
        }
        return true;
    }
    return false;
}

// Sends the question and reads the answer that handleVerb may leave in closeAnswer_ during the
// call. A second close attempt during the question is refused, so it is not asked twice.
bool WaveformViewerStandIn::allowUserClose() {
    if (askingToClose_) return false;
    askingToClose_ = true;
    // -1 stands for no answer yet, so that one left from an earlier attempt cannot decide this
    // one.
    closeAnswer_ = -1;
    core_.send(QStringLiteral("CAN_SHUTDOWN"));
    askingToClose_ = false;
    if (closeAnswer_ == 1) return true;
    if (closeAnswer_ == 0)
        core_.message(QStringLiteral("Results are being written; try again later"), ui::mb::Exclamation);
    return false;  // no answer yet: it closes when "CAN_SHUTDOWN,1" arrives
}

void WaveformViewerStandIn::selectDiagram(int index) {
    if (index < 0 || index >= static_cast<int>(diagrams_.size())) return;
    current_ = index;
    refreshLists();
    repaint();
}

// The number is the row in the curve list, which equals the index in the set. Axis curves can be
// unticked too, but the plot tests visibility only for analog and logic curves, so their axis
// stays in use.
void WaveformViewerStandIn::setCurveVisible(int curve, bool on) {
    if (current_ < 0) return;
    DiagramSet& set = diagrams_[static_cast<size_t>(current_)];
    if (curve < 0 || curve >= static_cast<int>(set.visible.size())) return;
    set.visible[static_cast<size_t>(curve)] = on;
    refreshLists();
    repaint();
}

// Rebuilds both lists from the sets, and does nothing before the window is built. filling_ stays
// on throughout so that the list signals are not taken for clicks by the user.
void WaveformViewerStandIn::refreshLists() {
    if (!sets_) return;
    filling_ = true;
    sets_->clear();
    for (const auto& d : diagrams_)
        sets_->addItem(QStringLiteral("%1 (%2, %3)%4")
                           .arg(d.name, sourceName(d.dataKind), analysisTypeName(d.dataKind, d.analysisType),
                                d.stored ? QStringLiteral(" stored") : QString()));
    // With current_ at -1 this leaves no set selected, and the curve list stays empty.
    sets_->setCurrentRow(current_);
    curves_->clear();
    if (current_ >= 0) {
        const DiagramSet& set = diagrams_[static_cast<size_t>(current_)];
        for (size_t i = 0; i < set.curves.size(); ++i) {
            const auto& c = set.curves[i];
            auto* item = new QListWidgetItem(
                curveText(c.name) + (curveText(c.label).isEmpty()
                                         ? QString()
                                         : QStringLiteral(" [") + curveText(c.label) + QStringLiteral("]")));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(set.visible[i] ? Qt::Checked : Qt::Unchecked);
            item->setForeground(WaveformPlot::curveColour(static_cast<int>(i)));
            curves_->addItem(item);
        }
    }
    filling_ = false;
}

void WaveformViewerStandIn::repaint() {
    // Counted before the plot is tested, so requests made without a window count too.
    ++repaints_;
    if (!plot_) return;
    plot_->setDiagram(current_ >= 0 ? &diagrams_[static_cast<size_t>(current_)] : nullptr);
}

}  // namespace oxl::outside
