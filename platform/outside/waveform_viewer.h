#pragma once
// Waveform viewer stand-in ("O2KDIAGR"): a list of data sets and a plot drawn with QPainter (x axis from
// the set's kind-0 curve, kind 2 for logic sets; analog curves auto-scaled with a legend; logic curves as
// step lanes), curves switched on and off, and the store and load protocol through the main program's
// handlers of its events.
#include <QWidget>
#include <vector>

#include "platform/com/viewers.h"
#include "platform/outside/outside_module.h"

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace oxl::outside {

struct DiagramSet {
    QString name;
    int32_t analysisType = 0;
    int32_t dataKind = 0;  // the source: 1 simulator, 2 SPICE editor
    std::vector<shr::WaveCurve> curves;
    std::vector<bool> visible;  // per curve
    bool stored = false;        // read back from the project
};

// The plot of one data set.
class OXL_OUTSIDE_EXPORT WaveformPlot : public QWidget {
    Q_OBJECT
public:
    explicit WaveformPlot(QWidget* parent = nullptr);
    void setDiagram(const DiagramSet* set);  // nullptr: nothing to plot
    QRect plotArea() const;                  // where the curves go
    QRect analogArea() const;                // the part of plotArea for analog curves
    QRect logicLane(int lane) const;         // the lane of the n-th visible logic curve
    static QColor curveColour(int curveIndex);
    QSize sizeHint() const override { return {480, 300}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int visibleLogicCount() const;
    bool hasVisibleAnalog() const;
    DiagramSet set_;
    bool hasSet_ = false;
};

OXL_OUTSIDE_EXPORT QString analysisTypeName(int32_t source, int32_t type);
OXL_OUTSIDE_EXPORT QString sourceName(int32_t source);

class OXL_OUTSIDE_EXPORT WaveformViewerStandIn : public com::WaveformViewerModule,
                                                 protected StandInBehaviour {
    Q_OBJECT
public:
    explicit WaveformViewerStandIn(QObject* parent = nullptr);
    ~WaveformViewerStandIn() override;

    // the module contract
    QString className() const override { return core_.className(); }
    QString moduleKey() const override { return core_.key(); }
    bool Load(int iMode) override { return core_.load(iMode); }
    bool Load(int iMode, const QVariant& extra) override { return core_.load(iMode, extra); }
    void NotifyMe(const QString& Aname, const QString& sCommand) override { core_.notifyMe(Aname, sCommand); }
    void ShutDown() override { core_.shutDown(); }

    void SetAutoHelp(int32_t flag) override { autoHelp_ = flag; }
    void SetCurves(const std::vector<shr::WaveCurve>& curves) override;
    void SetDiagramName(const QString& name) override { pending_.name = name; }
    void SetAnalysisType(int32_t type) override { pending_.analysisType = type; }
    void SetDataKind(int32_t kind) override { pending_.dataKind = kind; }
    void ShowDiagram() override;
    void StoreDiagram(int32_t index) override;
    void NoStoredDiagrams() override;
    DiagramDescription GetDiagramDescription() override;
    shr::WaveCurve GetCurve() override;
    MetaFileRecord GetMetaFile() override { return {}; }  // "picture to part" is not offered

    // the window
    void storeInProject();   // the "Store in project" button
    void loadFromProject();  // the "Load from project" button, also at every Load
    void selectDiagram(int index);
    void setCurveVisible(int curve, bool on);  // of the current set

    const std::vector<DiagramSet>& diagrams() const { return diagrams_; }
    int currentDiagram() const { return current_; }
    int32_t autoHelp() const { return autoHelp_; }
    bool storing() const { return store_ != Store::Idle; }
    bool noStoredDiagramsShown() const { return noStored_; }
    int repaintCount() const { return repaints_; }
    WaveformPlot* plot() const { return plot_; }
    StandInCore& core() { return core_; }

protected:
    void buildWindow(StandInWindow& window) override;
    void loaded(int iMode, const QVariant& extra) override;
    bool handleVerb(const QString& verb, const CommandFields& command) override;
    bool allowUserClose() override;
    void closed() override;

private:
    enum class Store { Idle, AwaitingBusy, Writing };
    void addDiagram(bool stored);
    void runStore();
    void refreshLists();
    void dropSets();
    void repaint();

    StandInCore core_;
    DiagramSet pending_;
    std::vector<DiagramSet> diagrams_;
    int current_ = -1;
    int32_t autoHelp_ = 0;
    Store store_ = Store::Idle;
    int saveDiagram_ = -1, saveCurve_ = -1;
    bool noStored_ = false;
    bool askingToClose_ = false;
    int closeAnswer_ = -1;  // the answer to "CAN_SHUTDOWN" while the close waits on it
    int repaints_ = 0;
    bool filling_ = false;

    WaveformPlot* plot_ = nullptr;
    QListWidget* sets_ = nullptr;
    QListWidget* curves_ = nullptr;
};

}  // namespace oxl::outside
