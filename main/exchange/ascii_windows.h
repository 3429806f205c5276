#pragma once
// OXLSASC, the save and export window (mode 1 the ASCII project save; modes 2 to 4 the netlist exports),
// and OXLLASC, the ASCII project load window. Each runs once per opening: Continue starts the run, Cancel
// stops it at its next record, Close ends the window.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <functional>

#include "main/exchange/ascii_project.h"
#include "oxlen_main_export.h"
#include "platform/forms/form.h"

namespace oxl::main {

class ProjectModel;
class SettingsHost;

// What the save and the load window share: the run buttons, the status line and the run itself.
class OXLEN_MAIN_EXPORT AsciiRunForm : public forms::DialogForm {
    Q_OBJECT
public:
    forms::Ctl<QPushButton> F_Continue, F_Cancel, F_Return;
    forms::Ctl<QLabel> staMessage;

    QString ExchangeFilePath;
    int32_t RunStatus = -1;  // the last run's status (-1 before a run)

    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void F_Cancel_Click() { run_.Cancel = true; }
    void ShowDialogStatus(const QString& text);
    QString statusText() const { return status_; }

protected:
    AsciiRunForm(shared::ModuleContext& ctx, const QString& formName, QString path);
    // Starts a run (false while one is going on): Cancel takes the place of Continue and Close meanwhile.
    bool BeginRun();

    shared::ModuleContext& ctx_;
    AsciiRun run_;
    bool running_ = false;
    QString status_;  // whole; the line may show it shortened
};

class OXLEN_MAIN_EXPORT OXLSASC : public AsciiRunForm {
    Q_OBJECT
public:
    OXLSASC(shared::ModuleContext& ctx, ProjectModel& project, SettingsStore& store, int mode, QString path);

    forms::Ctl<QCheckBox> chkDockView;
    forms::Ctl<QGroupBox> F_FileSELFrame1, F_FileSELFrame2;
    forms::Ctl<QPushButton> F_InpFile1, F_InpFile2;
    forms::Ctl<QLabel> F_InpFileName1, F_InpFileName2;
    // 1 ASCII project save, 2 Tarvex wire list, 3 Scicards netlist, 4 OrCad PCB II netlist.
    int AsciiDialogMode = 1;
    // The exports' name dictionaries: emptied with each opening, chosen with the frames' Select buttons.
    NameDictionary PartNameDictionary{1}, PackageNameDictionary{1};
    // Where a dictionary's read error is shown (the main window); without one no dictionary can be chosen.
    SettingsHost* DictionaryHost = nullptr;
    // Numbers of the OrCad export's unconnected pins, from 1 with each opening.
    int32_t UnconnectedCount = 0;
    // What the last export refused (no file written) or warned of.
    QStringList Refused, Warnings;

    void Form_Load() override;
    void F_Continue_Click();
    void F_Return_Click();
    void F_InpFile_Click(int Index);

private:
    void createControls() override;
    void connectHandlers() override;
    int32_t runExport(QString& prefix);
    ProjectModel& project_;
    SettingsStore& store_;
};

class OXLEN_MAIN_EXPORT OXLLASC : public AsciiRunForm {
    Q_OBJECT
public:
    OXLLASC(shared::ModuleContext& ctx, ProjectModel& project, SettingsStore& store, QString path);

    bool AsciiLoadDone = false;
    // Brings the project that was open before back after a failed or cancelled load.
    std::function<void()> RestoreOpenProject;
    // The open project would have to be read back from a file after a failure: the file is checked first.
    bool CheckFirst = false;
    // Told the status of the run when it ends (0 loaded, 1 failed, 2 cancelled).
    std::function<void(int32_t)> RunEnded;

    void Form_Load() override;
    void F_Continue_Click();
    void F_Return_Click();

private:
    void createControls() override;
    void connectHandlers() override;
    // The file read and interpreted and its units converted: 0 loaded, 1 failed, 2 cancelled (told), -1 the
    // file refused before anything was read (told). May throw; the caller brings the open project back.
    int32_t loadFile(AsciiProjectReader& reader);
    ProjectModel& project_;
    SettingsStore& store_;
};

class OXLPRJMAIN;
// The main window's commands "TSK,9" and "TSK,10".
OXLEN_MAIN_EXPORT void RunAsciiSaveCommand(OXLPRJMAIN& main);
OXLEN_MAIN_EXPORT void RunAsciiLoadCommand(OXLPRJMAIN& main);
// The exports "TSK,20" (mode 2, wire list), "TSK,21" (mode 3, Scicards) and "TSK,22" (mode 4, OrCad PCB II).
OXLEN_MAIN_EXPORT void RunExportCommand(OXLPRJMAIN& main, int mode);

}  // namespace oxl::main
