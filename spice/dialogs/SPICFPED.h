#pragma once
// SPICFPED: the source function of an independent source (PULSE, SIN, PWL ...) and its parameter values; a
// repeatable function takes its time/value pairs from a "*.pwl" file too. Works on a copy; Accept and
// Unselect hand the function back to the element being edited.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "o2kspced_export.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/controls/grid.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"
#include "spice/data/module.h"
#include "spice/dialogs/element_data.h"
#include "spice/dialogs/param_grid.h"

namespace oxl::spice {

// At most this many parameter groups (and time/value pairs of a values file).
inline constexpr int kMaxFunctionRepeats = 2000;

// A values file is read up to this many bytes; a line longer than any pair is skipped.
inline constexpr qint64 kMaxPwlFileBytes = qint64(64) << 20;
inline constexpr qsizetype kMaxPwlLineBytes = 4096;

// The time/value pairs of a PWL values file: lines "time,value"; empty, short and overlong lines and pairs
// that go back in time are skipped; at most kMaxFunctionRepeats pairs. False, and why in error (may be null),
// when the file is missing, no regular file (a folder, FIFO, device) or larger than kMaxPwlFileBytes before
// its pairs were read.
O2KSPCED_EXPORT bool ReadPwlPairs(const QString& path, std::vector<std::pair<double, double>>& pairs,
                                  QString* error = nullptr);

class O2KSPCED_EXPORT SPICFPED : public forms::DialogForm {
    Q_OBJECT
public:
    SPICFPED(shared::ModuleContext& ctx, SpiceModule& m, ElementEdit& e);

    forms::Ctl<QGroupBox> F_CopyPan, Frame3D1, F_CurPan;
    forms::Ctl<QComboBox> F_Copy;
    forms::Ctl<forms::ListBox> F_BrowseList;
    forms::Ctl<QLabel> F_Header, F_FunctionCodeLabel, F_CurrentF, F_CurrentName, F_RepeatLabel, F_Note;
    forms::Ctl<forms::O2kGrid> F_Params;
    forms::Ctl<QLineEdit> F_Repeats;
    forms::Ctl<QPushButton> F_FileLoad, F_Unselect, F_Accept, F_Cancel;
    forms::Ctl<QCheckBox> F_Attach;

    bool DialogLoading = false;
    bool* acceptedFlag = nullptr;
    // The working copy.
    FunctionSetup head;
    std::vector<ParamValueRow> rows;
    ParamGridState grid;  // rowToParam: grid row -> working row (from 1)
    bool repeatsEditing = false;
    bool valueRefused = false;  // the last typed value was refused
    QString filePath;           // the last values file chosen

    void Form_Load() override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void F_BrowseList_Click();
    void F_Copy_Click();
    void F_Attach_Click();
    void F_FileLoad_Click();
    void F_Unselect_Click();
    void F_Accept_Click();
    void F_Cancel_Click();
    void F_Params_CellClick();
    void F_Params_CellKeyPress(int& key, int col, int row);
    void F_Params_EditEnd(int col, int row);
    void F_Params_EditCancel(int col, int row);
    void CommitRepeats();
    // Reads the pairs of a values file into the working rows; false (and a message) when none was read.
    bool LoadValuesFile(const QString& path);

private:
    void createControls() override;
    void connectHandlers() override;
    void FillFunctionList();
    void FillFunctionGrid();
    void ShowFunctionValue(int gridRow, int n);
    void CommitFunctionCell(int gridRow, const QString& text);
    void showCurrent(bool on);
    bool repeatable() const { return head.TableValue >= 1; }
    const spicemodels::FunctionParamRec* paramDef(int n) const;
    QString msg(const char* english, const char* number) const;

    shared::ModuleContext& ctx_;
    SpiceModule& m_;
    ElementEdit& e_;
};

// Shows the dialog on the element's function; true when it was accepted or the function unselected.
O2KSPCED_EXPORT bool EditSourceFunction(shared::ModuleContext& ctx, SpiceModule& m, ElementEdit& e);

}  // namespace oxl::spice
