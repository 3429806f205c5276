#pragma once
// frmSimAnalysis ("Setup Simulation Parameters"): the modeless set-up window of the eight analyses. A tree
// and a tool band choose a page; the one grid shows the page's settings; Accept hands the records to the
// engine, Start and Continue hand them over and run the ticked analyses.
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <memory>

#include "mixsim/analysis/analysis_records.h"
#include "mixsim/analysis/analysis_run.h"
#include "o2ksim_export.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/controls/grid.h"
#include "platform/forms/form.h"

namespace oxl::mixsim {

class SimWindowApi;

class O2KSIM_EXPORT frmSimAnalysis : public forms::DialogForm {
    Q_OBJECT
public:
    explicit frmSimAnalysis(SimWindowApi& window);
    ~frmSimAnalysis() override;

    forms::Ctl<QTreeWidget> tvwAnlys;
    forms::CommandBar* atvAnlBar = nullptr;
    forms::Band* AnlyisBand = nullptr;
    forms::Ctl<forms::O2kGrid> ogrdAnalysis;
    forms::Ctl<QLabel> lblParams, lblAnalysis;
    forms::Ctl<QPushButton> cmdAccept, cmdCancel, cmdStart, cmdCont, cmdComp1, cmdComp2;

    AnalysisRecords records;
    SimAnalysisRun run;
    int CurrentPage = 7;
    bool GridFilling = false;
    bool FillingComp1 = false, FillingComp2 = false;

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    // Ctrl+F1 shows the module's help.
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void FormFill();
    void FillTree();
    void ATB_NameTools();
    // Builds the page of a node key ("ANLYIS", "GENRAL", ...).
    void tvwAnlys_NodeClick(const QString& key);
    void atvAnlBar_ToolClick(const QString& toolName);
    void SelectNode(const QString& key);

    // grid events
    void ogrdAnalysis_EditEnd(int col, int row);
    void ogrdAnalysis_KeyPress(int& key);
    void ogrdAnalysis_ListItemPick(int list);
    void ogrdAnalysis_CheckToggled(int col, int row, bool ticked);

    void cmdAccept_Click();
    void cmdCancel_Click();
    void cmdStart_Click();
    void cmdCont_Click();
    void cmdComp_Click(int n);

    // Called by the simulator window's function tool under a pick flag.
    void DCLoadValue();
    void LoadSingleMonParam();
    void ParameterLoadValue();
    void ViewFile(int32_t& ErrorFlag, const QString& FileName) { run.ViewFile(ErrorFlag, FileName); }

    void ShowAnalysisSelection();
    void ReadAnalysisSelection();
    void EditParStepAnys();
    void ShowStepValues();
    // The analyses ticked on the selection page as a mask.
    int32_t SelectionMask() const;

    // Cell text of a value: the kernel's engineering format with its unit; integers exactly.
    QString FormatGridValue(double value, const QString& unit, int flag);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls() override;
    void connectHandlers() override;
    QString msg(const char* english, const char* number);
    void setPickFlags(const char* which);
    void startOrContinue(int32_t mode);

    // page building
    void heading(int row, const QString& caption);
    void captionRow(int row, const char* english, const char* number);
    void valueRow(int row, const char* english, const char* number, const QString& value,
                  bool editable = true);
    void listRow(int row, const char* english, const char* number, int list, const QStringList& entries,
                 int index);
    void checkRow(int row, const char* english, const char* number, bool ticked);
    void showRow(int row, bool shown);
    void fitColumns();
    void markRecordsWritten();  // kernel system table 18 := 1 after the records went to the engine
    QString componentName(int32_t id) const;
    QString sweepUnit(bool temperature, const std::string& unit) const;

    void ShowGeneralPage();
    void ShowTransientPage();
    void ShowParamAnalysisPage();
    void ShowDCSweepPage();
    void ShowACSweepPage();
    void ShowMonteCarloPage();
    void ShowSensitivityPage();
    void ShowSelectionPage();
    void ShowFourierPage();
    void ShowParamRows();
    void ShowDCSweepRows2();
    void LoadMonteCarloRows();
    void ShowMonteCarloRows2();

    // value checks, one per value row
    void CheckAmbientTemp();
    void CheckMaxIterError();
    void CheckIterLimit();
    void CheckStepTime();
    void CheckTimeLimit();
    void CheckParamStart();
    void CheckParamEnd();
    void CheckParamStep();
    void CheckParamPointsPerDecade();
    void CheckDCStart1();
    void CheckDCEnd1();
    void CheckDCStep1();
    void CheckDCPointsPerDecade1();
    void CheckDCStart2();
    void CheckDCEnd2();
    void CheckDCStep2();
    void CheckDCPointsPerDecade2();
    void CheckStartFreq();
    void CheckEndFreq();
    void CheckACPointsPerDecade();
    void CheckTolerance1();
    void CheckSamples1();
    void CheckTolerance2();
    void CheckSamples2();
    void CheckMCTime();
    void CheckMCVoltage();
    void CheckMCCurrent();
    void CheckChangePercent();
    void CheckFundFreq();
    void CheckHarmonics();
    void CheckPolyDegree();
    void checkPercent(int row, int32_t& field);
    void disableSweepMode(int list, int row);
    QString paramUnit() const;
    QString dcUnit1() const;
    double cellNumber(int row, double stored, bool* typed = nullptr);
    void checkFloat(int row, float& field, const QString& unit, int flag, double low, double high);
    void checkInt(int row, int32_t& field, int flag, double low, double high, double belowLowBecomes);
    void sweepRange(int row, float& field, float other, int modeList, int modeRow, uint8_t mode,
                    const QString& unit);

    SimWindowApi& window_;
    bool pageBuiltByChange_ = false;            // a left press made a node current and built its page
    Qt::MouseButton treePress_ = Qt::NoButton;  // the button of a press on the tree, until its release
    int rowHeight_ = 0;
};

// The open analysis window of the simulator window (nullptr when it is not loaded).
O2KSIM_EXPORT frmSimAnalysis* FindAnalysisWindow(SimWindowApi& window);
// M_Sim: loads (once) and shows the window modeless over the simulator window.
O2KSIM_EXPORT frmSimAnalysis& ShowAnalysisWindow(SimWindowApi& window);

}  // namespace oxl::mixsim
