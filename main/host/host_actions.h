#pragma once
// What the module host needs of the main window around it: its enabled state, caption, pointer and
// status line, and the actions of the project model, the options and the ASCII exchange that the
// command interpreter, the task dispatcher and the launchers call. The main window implements it; every
// action that is not written yet says so through the interaction service.
#include <QString>
#include <cstdint>
#include <stdexcept>

#include "oxlen_main_export.h"

namespace oxl::ui {
class Interaction;
}

namespace oxl::main {

// An action step that could not be done; the task dispatcher stops the action and shows the reason.
class OXLEN_MAIN_EXPORT ActionFailed : public std::runtime_error {
public:
    explicit ActionFailed(const QString& reason);
    QString reason() const { return QString::fromUtf8(what()); }
};

class OXLEN_MAIN_EXPORT HostActions {
public:
    explicit HostActions(ui::Interaction& ui);
    virtual ~HostActions();

    ui::Interaction& ui() { return ui_; }

    // The main window itself.
    virtual void setMainEnabled(bool on);
    virtual QString mainCaption();
    virtual int mainWindowState();  // 0 normal, 1 minimised, 2 maximised
    virtual int dialogCount();      // open modal dialogs of the main program
    virtual void setBusyPointer(bool on);
    virtual void yield();
    virtual void PleaseWait(const QString& text);
    virtual void ShowStatusText(const QString& text);
    virtual void UpdateMainCaption();
    virtual void LinkCommandClients();
    virtual void FormUpdate();
    // "LZ": the language folder, the interface font, the menus' captions and the window's fonts again.
    virtual void ApplyLanguage(const QString& languageFolder);
    // The message title of the question boxes (set while the import launchers ask).
    virtual void setMessageTitle(const QString& title);
    virtual int32_t GetUniqueID();
    virtual void SetBackupTimer(bool on);

    // Project model.
    virtual QString ProjectName();
    virtual void SetProjectName(const QString& name);
    virtual void SetProjectCaption();
    virtual void OpenProjectByName(const QString& file);
    virtual bool IsProjectChanged();
    virtual void SaveProjectNow(int32_t& status, int32_t mode);
    virtual void ClearProject(int32_t operation, int32_t bits);
    virtual void ResetHierStackFile();
    virtual void CalcHierDetails();
    // The circuit and page of the explorer's selected page node; false when none is selected.
    virtual bool CalcPageDetails(QString& circuitName, QString& pageName);
    virtual void SetCurheirAndpage(int32_t& status, const QString& circuitName, const QString& pageName);
    virtual void FrameSymbolAndPlace(int32_t symbolId);
    virtual QString JobDir();
    virtual QString SysDir();
    virtual QString SettingsFilePath();
    // Yes: true. The title is the message title set by setMessageTitle.
    virtual bool AskYesNo(const QString& question);

    // Actions of the project model, options and ASCII exchange (tasks of the task list).
    virtual void Act_DefOptions();
    virtual void Act_ProjOptions();
    virtual void Act_NewProj();
    virtual void Act_OpenProj();
    virtual void Act_SaveProj();
    virtual void Act_SaveProjAs();
    virtual void Act_ASCIISaveProj();
    virtual void Act_ASCIILoadProj();
    virtual void Act_Projproperties();
    virtual void Act_AddCircuit();
    virtual void Act_AddPage();
    virtual void Act_ClearPage();
    virtual void Act_Delpage();
    virtual void Act_ViewPage();
    virtual void Act_Viewlayout();
    virtual void Act_ExpTarvex111();
    virtual void Act_ExpscicardNetlist();
    virtual void Act_ExpOrcadPCBWirelist();
    virtual void CompactProjectLibrary();
    virtual void Act_APTEdit();

protected:
    // "<what>: not yet available" in a message box titled "Oxlen 2000".
    void notAvailable(const QString& what);

private:
    ui::Interaction& ui_;
    QString title_;
};

}  // namespace oxl::main
