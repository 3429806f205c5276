#pragma once
// SPICANAL: the analysis set-up of the current circuit, modeless and on top of the editor. A tree lists the
// simulator options, the two node voltage lists (.NODESET, .IC), the "Analysis" overview (the analyses to
// run in series), the nine analyses and the waveform, print and plot pages of TRAN, AC, DC and DISTO with
// the Fourier page of TRAN; each page edits one record in memory, its Accept stores it, showing a page again
// reads the stored record. Run starts the analysis of the page, or every ticked one of the overview.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <functional>
#include <map>
#include <unordered_map>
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
    forms::Ctl<QGroupBox> F_AllAnalFrame, F_ANParamFrame, F_WVNodeFrame, F_PPNodeFrame, frameIniconsetup;
    QCheckBox* chkAnalyses[9] = {};
    QPushButton* cmdAnalSetup[9] = {};
    forms::Ctl<QLabel> F_Command;
    forms::Ctl<QLabel> F_IcNote;
    // F_AnNode: the node grid of NOISE and SENS above their parameter grid.
    forms::Ctl<forms::O2kGrid> F_ANParams, F_AnNode, F_WVNode, F_PPNode, F_PPSourcenode, grdIniconditions;
    forms::Ctl<QCheckBox> F_All, chkWave;
    QCheckBox* F_ValueTypes[5] = {};
    forms::Ctl<QGroupBox> F_Complex, F_RangeFrm, frmSetnets, frmSetsources;
    QRadioButton* F_Range[2] = {};
    forms::Ctl<QLineEdit> txtSavecommand, txtPrnpltCommand, txtFrequency;
    forms::Ctl<QLabel> lbFrequency;
    forms::Ctl<QPushButton> F_WVMarked, F_PPMarked, cmdAccept, cmdRestore;
    forms::Ctl<QPushButton> cmdAnaccept, cmdAncancel, cmdRunanalysis;

    AnalysisSetup setup;  // the records being edited
    QString CurrentNodeKey;
    int32_t CurrentListOptions = 0;
    int32_t CurrentOutputKind = 0;  // 0 waveform (save), 1 print, 2 plot
    int32_t EventDataAsLogic = 0;
    // The options and node voltage pages.
    bool ShowingOptions = true;
    int32_t NodeVoltageKind = 1;                          // 1 guesses (!SVG), 0 initial conditions (!SIC)
    std::vector<spicedata::OptionValue> OptionValueList;  // one per row of the option profile
    std::vector<spicedata::NodeVoltage> NodeVoltageList;
    // The voltage each node row showed last when taken: a refused text gives it back.
    std::vector<QString> keptVoltages_;
    // The working lists of the output pages: the ticks edit them, Accept stores them.
    std::vector<spicedata::OutputRequest> OutputRequestList, PageOutputRequests;
    double PageFourierFrequency = 0;
    // The cell of the waveform grid made current after a click in it.
    int WaveGridRow = 1, WaveGridCol = 2;
    std::vector<spicedata::OutputVector> PageFourierVectors;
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
    void cmdAccept_Click();
    void cmdRestore_Click();
    void F_PPMarked_Click();
    void F_WVMarked_Click();

    // The previews of the output pages: ".PRINT"/".PLOT" of the page's list, the engine's "save", and the
    // Fourier statement (mode 0 the engine form, else the netlist form); "" when there is nothing to give.
    QString GetCommandPRNPLT() const;
    QString GetCommandSAVE() const;
    QString GetESCommandFR(int32_t mode) const;

    // Options page: the value cell of an option row as the user changes it (a click, or typed text).
    int optionRow(const QString& keyword) const;
    void clickOptionValue(int row);
    void typeOptionValue(int row, const QString& text);
    // Node voltage pages: the row of a net; tick it and type its voltage.
    int nodeVoltageRow(const QString& netName) const;
    void setNodeVoltage(const QString& netName, bool ticked, const QString& voltage = QString());
    // Print, plot and Fourier pages: tick a net's box (column 2, or the value type's column on AC), a
    // source's box, or pick a reference net; the Fourier frequency as typed.
    bool setPrintNet(const QString& netName, bool ticked, int valueType = 0);
    bool setPrintSource(const QString& label, bool ticked);
    bool setPrintReference(const QString& netName, const QString& refName, int valueType = 0);
    void typeFourierFrequency(const QString& text);

    // The value cell of the parameter row with this caption (on NOISE and SENS also the node grid's cells:
    // "Output Variable", "Ref. Net", "Input Source", "Output Source"): a number's text, a list item's text
    // as the cell shows it, "1"/"0" for a check; setting it edits as the user does (refused values leave
    // the cell as it was; a list cell takes the item with that text).
    QString paramText(const QString& caption) const;
    bool setParam(const QString& caption, const QString& text);
    // The waveform page's row of a net or source name (the net, or the source's component name): ticked or
    // not, as a click in its box does.
    bool setWaveformVector(const QString& name, bool ticked);

    // What a click in the schematic picks for the page shown: 1 a net (PZ), 2 or 4 a net or an independent
    // source (DC, SENS; NOISE, TF), 3 a net or a voltage source (output pages), 10 nothing (the overview,
    // the option pages and the analyses without net or source cells).
    int32_t SchematicPickMode() const;
    // A pick from the schematic: a net name, or a source as "NAME [V12]". A parameter page picks it in the
    // net or source list that the user armed by leaving one of its cells (the cell left takes it); an
    // output page selects its row, or picks it in the armed reference list.
    void setSelNet(const QString& text);
    // A click in the waveform grid: the current cell moves to the row's net or source name.
    void F_WVNode_CellClick();
    void SetWaveformCell(int row, int col);

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;

private:
    struct Row {
        QString caption;
        int kind = 0;          // 0 heading, 1 number, 2 check, 3 choice list, 4 net or source list
        bool heading = false;  // a list row that is a heading all the same ("Results")
        QStringList items;
        std::vector<int32_t> ids;
        std::function<double()> get;
        std::function<void(double)> set;
        double lower = -1e300;
        bool lowerExclusive = false;
        bool whole = false;
        QString unit;  // shown after a value ("s" for the transient's times)
        // Counts (points) take the absolute value of what the one value reader reads: 1 into a Double,
        // 2 into a Long (halves to the even neighbour); 0 a value.
        int count = 0;
        int list = 0;
        int grid = 0;  // 0 F_ANParams, 1 F_AnNode
        int row = 0, col = 1;
        QString key;   // what paramText and setParam name it by: the caption unless two cells share one
        int role = 0;  // net and source cells of NOISE, SENS and TF: see Role in the source
        // Why a value in range is refused all the same (a sweep's start above its end); empty when taken.
        std::function<QString(double)> against;
    };
    void createControls() override;
    void connectHandlers() override;
    void SetCurrentAnalysis(int32_t analysis);
    void showPage(int page);  // 0 overview, 1 parameters, 2 waveform, 3 print/plot/Fourier, 4 options/nodes
    void buildRows(int32_t analysis);
    void fillGrid();
    void layoutGrid(int grid);
    void fitTallestPage();
    // The note of the options and node voltage pages: shown whole across the frame above its buttons, the
    // grid ending above it; empty, the grid reaches down to the buttons.
    void setIcNote(const QString& text);
    static int gridHeight(const forms::O2kGrid& g, int rows);  // pixels
    void writeCells();
    QString cellText(const Row& r) const;
    forms::O2kGrid& gridOf(const Row& r) const;
    int cellAt(int grid, int row, int col) const;
    void commitNumber(int cell);
    void commitList(int cell);
    void commitCheck(int cell, bool ticked);
    void onListPick(int grid, int list, int col, int row);
    void commitNodePick(Row& r, int at);
    bool pickInArmedList(int grid, int list, const QString& text);
    void showPreview();
    void fillWaveformPage(int32_t analysis);
    void layoutWaveformGrid();
    void layoutPrintPlotGrids();
    // The grid row of each listed net (kind 0) and voltage source (kind 1): stored vectors find their rows
    // without reading the grid's texts; the look-up is built when the first stored vector asks.
    class VectorRows {
    public:
        void add(int32_t kind, int32_t id, int row) { listed_[kind != 0].push_back({id, row}); }
        int rowOf(int32_t kind, int32_t id);  // -1 when not listed
    private:
        std::vector<std::pair<int32_t, int>> listed_[2];
        std::unordered_map<int32_t, int> index_[2];
    };
    VectorRows listPrintPlotRows();
    void fillPrintPlotPage();
    void clearPrintPlotGrids();
    void showPrintPlotGrids();
    void showFourierPage();
    void showOptionsPage();
    void fillOptionGrid();
    void showOptionValue(int row);
    void commitOption(int row);
    void showNodeVoltagePage();
    void fillNodeVoltageGrid();
    void commitNodeVoltage(int row);
    void refreshOutputPreview();
    void F_PPNode_CheckToggled(int col, int row, bool ticked);
    void F_PPNode_ListItemPick(int col, int row);
    void F_PPSourcenode_CheckToggled(int row, bool ticked);
    void F_WVNode_CheckToggled(int row, bool ticked);
    void setValueTypeBit(int index, bool on);
    bool saveCurrent();
    int rowOf(const QString& caption) const;
    QString statementOf(int32_t analysis) const;
    QString msg(const char* english, const char* number) const;

    shared::ModuleContext& ctx_;
    SpiceModule& m_;
    std::vector<Row> rows_;    // every value cell of the page, both grids
    QStringList headings_[2];  // captions of a grid's fixed row 0 (empty: no fixed row)
    int gridRows_[2] = {0, 0};
    std::map<std::pair<int, int>, std::pair<int, int>> armedCell_;  // (grid, list) -> the (row, col) left
    int32_t waveformAnalysis_ = 0;
    bool fourierTyped_ = false;
    // The stored Fourier statement (engine form, on a line of its own) that the TRAN preview adds while
    // "Fourier" is ticked.
    QString FourierCommandText;
    void readFourierCommand();
};

// The Analysis menu entry: the dialog modeless and on top, the editing menus off while it is open.
class SPICMAIN;
O2KSPCED_EXPORT void ShowAnalysisDialog(SPICMAIN& editor, shared::ModuleContext& ctx, SpiceModule& m);

}  // namespace oxl::spice
