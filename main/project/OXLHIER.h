#pragma once
// OXLHIER: the circuit dialog. Lists the circuits and the pages of the selected circuit with previews of
// the page's schematic and the circuit's layout, creates and deletes circuits. It works as a transaction
// on the circuit map: new circuits exist at once but carry a mark (Cancel deletes them), deleted ones are
// only marked and hidden (Accept deletes them).
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <cstdint>

#include "oxlen_main_export.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/controls/picture_box.h"
#include "platform/forms/form.h"

namespace oxl::shared {
class ModuleContext;
}
namespace oxl::forms {
class StatusBar;
}

namespace oxl::main {

class ProjectModel;

// Circuit mask bits of the dialog.
namespace hiermask {
constexpr int32_t Listed = 128, DeleteAtAccept = 256, CreatedHere = 512, DeleteNow = 1024;
}

class OXLEN_MAIN_EXPORT OXLHIER : public forms::DialogForm {
    Q_OBJECT
public:
    OXLHIER(shared::ModuleContext& ctx, ProjectModel& project);
    ~OXLHIER() override;

    forms::Ctl<QLabel> staMessage;  // the status line
    forms::Ctl<QFrame> F_MenuPan;
    forms::Ctl<QPushButton> F_Accept, F_Cancel, F_Delete, cmdAddHier;
    forms::Ctl<QGroupBox> Frame3D1, Frame3D2, Frame3D3;
    forms::Ctl<QLineEdit> txtCreateHier;
    forms::ControlArray<QComboBox> F_BrowseList;         // 0 circuits, 1 pages
    forms::ControlArray<forms::PictureBox> ViewPicture;  // 0 schematic, 1 layout

    void Form_Load() override;
    void Form_Resize() override;
    void Form_QueryUnload(int& Cancel, forms::UnloadMode mode) override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void cmdAddHier_Click();
    void F_Accept_Click();
    void F_Cancel_Click();
    void F_Delete_Click();
    void F_BrowseList_Click(int Index);
    void ViewPicture_Paint(int Index);
    // The focus left a box: the check or the choice runs when the user typed in it since.
    void txtCreateHier_LostFocus();
    void F_BrowseList_LostFocus(int Index);

    bool CheckNewCircuitName();
    bool CreateCircuit(const QString& name);
    void DeleteMarkedCircuits(int32_t mask);
    void ShowStatus(const QString& text);
    void FillBrowseList(int index);
    void InvalidatePreview(int index);
    QString statusText() const;

private:
    void createControls() override;
    void connectHandlers() override;
    shared::ModuleContext& ctx_;
    ProjectModel& project_;
    int32_t circuitAtOpen_ = 0;
    bool designChanged_ = false;  // a circuit was created or marked for deletion
    bool closed_ = false;         // Accept or Cancel ended this opening
    double designWidth_ = 0, designHeight_ = 0;
    std::array<int32_t, 2> previewDC_{};
    std::array<bool, 2> redraw_{};
    bool resizing_ = false;
    bool nameTyped_ = false;
    std::array<bool, 2> listTyped_{};
};

}  // namespace oxl::main
