#pragma once
// SPICDIRS: the five SPICE folders (code models, user-defined nodes, model libraries, subcircuit library,
// circuits), assigned from a drive and folder list or a typed path; Accept stores them in the settings file.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <functional>

#include "o2kspced_export.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"
#include "spice/data/module.h"

namespace oxl::spice {

// The five folders as stored (index 0 code models .. 4 work), their settings keys and defaults below the
// data folder; the reader fills spicedata::Folders() with the paths they name.
O2KSPCED_EXPORT const std::array<const char*, 5>& SpiceFolderKeys();
O2KSPCED_EXPORT std::array<QString, 5> LoadSpiceDirectories(shared::ModuleContext& ctx);
O2KSPCED_EXPORT bool SaveSpiceDirectories(shared::ModuleContext& ctx, const std::array<QString, 5>& folders);
// A drive ("c:", "c:\") or an existing folder; `folder` without a trailing separator. Letter case is kept.
O2KSPCED_EXPORT bool CheckDirectory(const QString& folder);

class O2KSPCED_EXPORT SPICDIRS : public forms::DialogForm {
    Q_OBJECT
public:
    SPICDIRS(shared::ModuleContext& ctx, SpiceModule& m);

    forms::Ctl<forms::DriveListBox> Drive1;
    forms::Ctl<forms::DirListBox> Dir1;
    forms::Ctl<QGroupBox> Frame3D1, Frame3D2, Frame3D3;
    forms::Ctl<QLineEdit> CurPath;
    std::array<forms::Ctl<QPushButton>, 5> SelDsk;
    std::array<forms::Ctl<QLabel>, 5> CurDisk;
    std::array<forms::Ctl<QLabel>, 5> CurDiskCaption;  // "Models Library:" ... above each folder
    forms::Ctl<QPushButton> DskAccept, F_Cancel;

    std::array<QString, 5> folders;
    bool SubcircuitFolderChanged = false;
    bool* changedFlag = nullptr;
    // Called on Accept when the subcircuit folder was assigned (the opener rebuilds the index).
    std::function<void()> onSubcircuitFolderChanged;

    void Form_Load() override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void Drive1_Change();
    void Dir1_Change();
    void SelDsk_Click(int index);
    void DskAccept_Click();
    void F_Cancel_Click();

private:
    void createControls() override;
    void connectHandlers() override;
    void showFolders();
    // Each folder label as tall as its wrapped path; the frame and the dialog grow when the five need more
    // room than designed, and go back to the designed size when they do not.
    void layoutFolders();
    QString msg(const char* english, const char* number) const;
    shared::ModuleContext& ctx_;
    SpiceModule& m_;
    int designedHeight_ = 0;
};

// Shows the dialog; true when the subcircuit folder was assigned (the index is to be rebuilt).
O2KSPCED_EXPORT bool ShowSpiceFolders(shared::ModuleContext& ctx, SpiceModule& m);

}  // namespace oxl::spice
