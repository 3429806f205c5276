#pragma once
// SIMVSED: gives a schematic symbol its mixed-mode simulation function and each entry (pin) the name under
// which the function knows it. The window edits a working copy "@COPY@" of the symbol, shown in its view
// with every entry labelled; Accept checks the copy, writes it over the symbol and flattens and
// preprocesses the circuit again; Restore copies the symbol over the copy again; every way out deletes
// the copy. frmSimulation chooses the function.
#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "o2ksim_export.h"
#include "platform/engines/mixsim/sfl.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/grid.h"
#include "platform/forms/controls/picture_box.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"

namespace oxl::mixsim {

class SimWindowApi;

class O2KSIM_EXPORT SIMVSED : public forms::DialogForm {
    Q_OBJECT
public:
    SIMVSED(shared::ModuleContext& ctx, SimWindowApi& api);

    forms::Ctl<QPushButton> F_Accept, F_Cancel, F_Restore, F_Asimc, F_REDRAW;
    forms::Ctl<forms::PictureBox> ViewPicture;
    forms::Ctl<QGroupBox> F_SPan;
    forms::Ctl<forms::O2kPanel> F_Simcode0, F_Simcode1, dazMessage;  // F_Simcode(0), F_Simcode(1)
    forms::Ctl<QListWidget> F_Simlist;

    // Edit state: the symbol, its working copy and the picked entry.
    int32_t EditSymbolId = 0, CopySymbolId = 0;
    QString EditSymbolName;
    int32_t PickedEntry = 0, PickedKind = 0, EntryPicked = 0;
    int32_t AnalogFilter = 0, DigitalFilter = 0;
    int32_t CentreX = 0, CentreY = 0, Scale = 1, MinScale = 1, MaxScale = 2, MouseX = 0, MouseY = 0;
    bool Accepted = false;  // the copy was written over the symbol

    void F_Accept_Click();
    void F_Cancel_Click();
    void F_Restore_Click();
    void F_Asimc_Click();
    void F_REDRAW_Click();
    void F_Simlist_Click();
    void ViewPicture_MouseUp(int Button, int Shift, float X, float Y);
    void ViewPicture_MouseMove(int Button, int Shift, float X, float Y);
    void ViewPicture_Paint();
    // The design point of a picture point (pixels), clamped to the drawing area.
    void pictureToDesign(float X, float Y, int32_t& x, int32_t& y);
    void designToPicture(int32_t x, int32_t y, float& X, float& Y);
    void ZoomView(int direction);

protected:
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyDown(int& KeyCode, int& Shift) override;
    void Form_KeyPress(int& KeyAscii) override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;

private:
    void createControls() override;
    void connectHandlers() override;
    void FitSymbolView();
    void FillSimNameList();
    void PickEntryAt(int32_t x, int32_t y);
    void RepaintView();
    void MarkPickedEntry(int32_t dc, bool on);
    int32_t simCode() const;
    KViewRecord viewRecord() const;
    int32_t PickAperture() const;
    shared::ModuleContext& ctx_;
    SimWindowApi& api_;
    int32_t viewDC_ = 0;
    bool redraw_ = true;
};

// The chooser of the simulation function: the functions of the libraries, filtered by kind and pin count;
// Accept writes the chosen code into the editor's working copy.
class O2KSIM_EXPORT frmSimulation : public forms::DialogForm {
    Q_OBJECT
public:
    frmSimulation(shared::ModuleContext& ctx, const std::vector<mm::SimFunctionInfo>& functions,
                  int32_t copySymbolId, int32_t analogFilter, int32_t digitalFilter);

    forms::Ctl<QPushButton> cmdOK, cmdCancel;
    forms::Ctl<QTabWidget> tabSimulation;
    forms::Ctl<QCheckBox> F_Match, chkAnalog, chkDigital;
    forms::Ctl<QTreeWidget> lvwSimulation;
    int32_t ChosenCode = 0;
    int SortColumn = 0;
    Qt::SortOrder SortOrder = Qt::AscendingOrder;
    bool PlacementRestored = false;  // the load found the placement the last close saved

    void FillSimFunctionList(int32_t entryCount);
    void cmdOK_Click();
    void cmdCancel_Click();
    void lvwSimulation_Click();
    // index counts the columns from 1.
    void lvwSimulation_ColumnClick(int index);
    // The row under the pointer (list pixels) gives the list's tool tip its description.
    void lvwSimulation_MouseMove(float X, float Y);

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, forms::UnloadMode mode) override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls() override;
    void connectHandlers() override;
    void LoadSymbolAndFill();
    shared::ModuleContext& ctx_;
    const std::vector<mm::SimFunctionInfo>& functions_;  // the module's list, element 0 unused
    int32_t copy_;
    int32_t analog_, digital_;
    bool loading_ = true;
};

// The column text of a code: its sign ("-" analog, "+" else) and its magnitude right-aligned in seven.
O2KSIM_EXPORT QString FunctionCodeText(int32_t code);

// The function tool on the picked component (cpDCid): the editor on its symbol, modally.
O2KSIM_EXPORT void ShowFunctionEditor(SimWindowApi& api);

}  // namespace oxl::mixsim
