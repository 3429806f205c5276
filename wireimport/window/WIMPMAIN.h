#pragma once
// WIMPMAIN: the wire-list import window. The user picks the format in the Format menu (the suite's wire list
// or an OrCad PCB II netlist), the input file and the name dictionaries, and for wire lists whether to append
// to the open project; Import builds the design, Cancel stops it at the next line.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "o2kwrimp_export.h"
#include "platform/com/module.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"
#include "wireimport/engine/importer.h"

namespace oxl::wireimport {

class O2KWRIMP_EXPORT WIMPMAIN : public forms::MainForm, public com::ModuleMainWindow {
    Q_OBJECT
public:
    WIMPMAIN(shared::ModuleContext& ctx, com::ModuleClass& owner, SuiteServices services);
    ~WIMPMAIN() override;

    // The menu bar: Format (M_Format1 wire list, M_Format2 OrCad PCB II netlist) and Help.
    forms::CommandBar* mnuBar = nullptr;
    forms::ControlArray<QGroupBox> F_FileSELFrame;
    forms::ControlArray<QPushButton> F_InpFile;
    forms::ControlArray<QLabel> F_InpFileName;
    forms::Ctl<QCheckBox> F_Append;
    forms::Ctl<QPushButton> F_Continue, F_Return, F_Cancel;
    forms::Ctl<forms::StatusBar> staMessage;  // one panel, "MSG"

    // com::ModuleMainWindow
    void AP_ExeCmd(const QString& sCommand) override;
    void AP_Shell(const QString& sFileName, int iMode, const QString& Cmd = {}) override;
    void AP_SendCmd(const QString& Aname, const QString& sCommand) override;
    void AP_SendCmdAll(const QString& sCommand) override;
    void ShutDown() override;
    QWidget& window() override { return *this; }

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyDown(int& KeyCode, int& Shift) override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void M_Format1_Click();
    void M_Format2_Click();
    void mnuHelpTopics_Click();
    // Runs a menu command by its tool name, as a click on it does.
    void RunMenuTool(const QString& name);
    void F_InpFile_Click(int Index);
    void F_Append_Click();
    void F_Continue_Click();
    void F_Cancel_Click();
    void F_Return_Click();

    // state
    int32_t ImportMode = 0;
    bool AppendMode = false;
    bool Running = false, CancelFlag = false;
    QString InputFile, JobDir, LibDir, SysDir, ModuleTitle;
    NameDictionary PartNameDictionary{{}}, PackageNameDictionary{{}};
    PackagingOptions Packaging;
    ImportResult LastResult;

signals:
    void NotifyClass(const QString& Aname, const QString& sCommand);

private:
    // Shows a path in the label of the file selection frame index.
    void showPath(int index, const QString& path);
    void createControls() override;
    void connectHandlers() override;
    void setRunning(bool on);
    void showStatus(const QString& text);
    // The caption of the current format (3020 wire list, 3021 netlist).
    QString formatCaption();
    QString msg(const char* english, const char* number);

    shared::ModuleContext& ctx_;
    com::ModuleClass& owner_;
    SuiteServices services_;
};

}  // namespace oxl::wireimport
