#pragma once
// SPICELEDT: what a schematic symbol is for SPICE: the element (picked in SPICECOD) and which node of it each
// entry (pin) of the symbol is: the user clicks an entry in the preview, then a node in the list. Accept
// writes the SPICE tag: on the symbol, shared by all its components, or on one component.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <array>
#include <functional>

#include "o2kspced_export.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/controls/picture_box.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"
#include "spice/data/module.h"
#include "spice/dialogs/assign_data.h"

namespace oxl::spice {

// Entry marks of the dialog: the node label is drawn (1024); the entry is being assigned (512).
inline constexpr int32_t kEntryLabelled = 1024, kEntryAssigning = 512;

// True when every entry of the symbol has a node: at least as many nodes as entries, the leading ones with
// an entry.
O2KSPCED_EXPORT bool CheckNodeAssignment(int32_t symbol, const std::vector<spicedata::NodeDefinition>& nodes);

// Every component of the symbol in every circuit (ids from 1), each circuit current while its components are
// visited; the current circuit is restored.
O2KSPCED_EXPORT void ForEachSymbolComponent(int32_t symbol,
                                            const std::function<void(int32_t component)>& visit);
// A changed element: the components of the symbol lose their own SPICE tags and element records.
O2KSPCED_EXPORT void RemoveComponentSpiceData(int32_t symbol);

class O2KSPCED_EXPORT SPICELEDT : public forms::DialogForm {
    Q_OBJECT
public:
    SPICELEDT(shared::ModuleContext& ctx, SpiceModule& m, AssignEdit& a);

    forms::Ctl<forms::PictureBox> ViewPicture;
    forms::Ctl<QLabel> F_MsgLine, Label1, F_ModelCodeLabel, F_SModelCodeLabel;
    std::array<forms::Ctl<QLabel>, 4> F_Simcode;
    forms::Ctl<QGroupBox> F_SPan;
    forms::Ctl<forms::ListBox> F_Simlist;
    forms::Ctl<QPushButton> F_Accept, F_EXIT, F_REDRAW, F_Asimc, F_AsimS;

    bool* acceptedFlag = nullptr;
    spicedata::SpiceDefinition SavedDef;
    bool HierarchyMode = false, PickMode = false;
    int32_t PickedEntry = 0;
    int32_t CursorX = 0, CursorY = 0, ViewCentreX = 0, ViewCentreY = 0;
    int32_t ViewScale = 1, MinViewScale = 1, MaxViewScale = 2;
    int32_t SavedPickDistance = 0;
    int paints = 0;  // requested drawings done

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyDown(int& KeyCode, int& Shift) override;
    void Form_KeyPress(int& KeyAscii) override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void ViewPicture_Paint();
    void ViewPicture_MouseUp(int Button, int Shift, float X, float Y);
    // A click in the preview at a design point: picks the entry there.
    void PickEntryAt(int32_t x, int32_t y);
    void F_Simlist_Click();
    void F_EXIT_Click();
    void F_REDRAW_Click();
    void F_Asimc_Click();
    void F_AsimS_Click();
    void F_Accept_Click();
    void ZoomPreview(int direction);

private:
    void createControls() override;
    void connectHandlers() override;
    void FitSymbolView();
    void ShowCurrentAssignment();
    void ShowDescription(const QString& text);
    void ShowMessageLine(const QString& text);
    void RequestRedraw();
    bool OpenPreviewDC();
    void ClosePreviewDC();
    void DrawEntryLabels(int32_t mode, int32_t mask);
    void DrawPickBox(bool on);
    void EndPick();
    void ReleaseMarks();
    QString msg(const char* english, const char* number) const;

    shared::ModuleContext& ctx_;
    SpiceModule& m_;
    AssignEdit& a_;
    int32_t dc_ = 0;
    int32_t savedNodeView_ = 0;
    bool initPending_ = true, redrawRequested_ = false, released_ = false;
    QString symbolName_;
};

}  // namespace oxl::spice
