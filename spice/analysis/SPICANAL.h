#pragma once
// SPICANAL: the analysis set-up of the current circuit, modeless and on top of the editor. A tree lists the
// "Analysis" overview (the analyses to run in series), the nine analyses and the waveform pages of TRAN, AC,
// DC and DISTO; each page edits one record in memory, its Accept stores it, showing a page again reads the
// stored record. Run starts the analysis of the page, or every ticked one of the overview.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "o2kspced_export.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/grid.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"
#include "spice/analysis/run_analysis.h"
#include "spice/data/module.h"

namespace oxl::spice {

class O2KSPCED_EXPORT SPICANAL : public forms::WindowForm {
    Q_OBJECT
public:
    SPICANAL(shared::ModuleContext& ctx, SpiceModule& m);

    forms::Ctl<QTreeWidget> tvAnalysis;
    forms::Ctl<QGroupBox> F_AllAnalFrame, F_ANParamFrame, F_WVNodeFrame;
    QCheckBox* chkAnalyses[9] = {};
    QPushButton* cmdAnalSetup[9] = {};
    forms::Ctl<QLabel> F_Command;
    forms::Ctl<forms::O2kGrid> F_ANParams, F_WVNode;
    forms::Ctl<QCheckBox> F_All;
    QCheckBox* F_ValueTypes[5] = {};
    forms::Ctl<QPushButton> cmdAnaccept, cmdAncancel, cmdRunanalysis;

    AnalysisSetup setup;  // the records being edited
    QString CurrentNodeKey;
    int32_t CurrentListOptions = 0;
    // The services of a run (the editor fills them; tests give their own).
    std::function<AnalysisRunServices()> runServices;
    // Called when the dialog unloads (the editor's menus come back).
    std::function<void()> closed;

    void tvAnalysis_NodeClick(const QString& key);
    void cmdAnalSetup_Click(int index);
    void cmdAnaccept_Click();
    void cmdAncancel_Click();
    void cmdRunanalysis_Click();
    void RefreshAnalysisChecks();

    // The value cell of the parameter row with this caption: a number's text, a list item's text, "1"/"0"
    // for a check; setting it edits as the user does (refused values leave the cell as it was).
    QString paramText(const QString& caption) const;
    bool setParam(const QString& caption, const QString& text);
    // The waveform page's row of a net or source name: ticked or not.
    bool setWaveformVector(const QString& name, bool ticked);

    // What a click in the schematic picks for the page shown: 2 a net or an independent source (parameter
    // pages), 3 a net or a voltage source (waveform pages), 10 nothing (the overview).
    int32_t SchematicPickMode() const;
    // A pick from the schematic: a net name, or a source as "NAME [V12]". The parameter page puts it into
    // the current row's list (or the first empty one that lists it); a waveform page ticks its row.
    void setSelNet(const QString& text);

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;

private:
    struct Row {
        QString caption;
        int kind = 0;  // 0 heading, 1 number, 2 check, 3 choice list, 4 net or source list
        QStringList items;
        std::vector<int32_t> ids;
        std::function<double()> get;
        std::function<void(double)> set;
        double lower = -1e300;
        bool lowerExclusive = false;
        bool whole = false;
        int list = 0;
    };
    void createControls() override;
    void connectHandlers() override;
    void showPage(int page);  // 0 overview, 1 parameters, 2 waveform
    void buildRows(int32_t analysis);
    void fillGrid();
    void commitNumber(int row);
    void commitList(int row);
    void commitCheck(int row, bool ticked);
    void showPreview();
    void fillWaveformPage(int32_t analysis);
    bool saveCurrent();
    int rowOf(const QString& caption) const;
    QString statementOf(int32_t analysis) const;
    QString msg(const char* english, const char* number) const;

    shared::ModuleContext& ctx_;
    SpiceModule& m_;
    std::vector<Row> rows_;
    int32_t waveformAnalysis_ = 0;
};

// The Analysis menu entry: the dialog modeless and on top, the editing menus off while it is open.
class SPICMAIN;
O2KSPCED_EXPORT void ShowAnalysisDialog(SPICMAIN& editor, shared::ModuleContext& ctx, SpiceModule& m);

}  // namespace oxl::spice
