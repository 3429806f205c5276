#pragma once
// OPTMAIN: the options dialog. It edits the system options (the settings file's defaults, mode 0) or the
// open project's options (mode 1) by category pages in its grid, with a colour palette, a preview of the
// colours and text sizes, and commits them with the change notices to the modules. Modeless; it stays
// loaded between the modes and is unloaded by Accept, Cancel, "Save && Exit" and its close box.
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVariant>
#include <array>
#include <cstdint>
#include <random>

#include "main/options/optionpages.h"
#include "main/options/optionpreview.h"
#include "main/settings/settingsstore.h"
#include "oxlen_main_export.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/controls/grid.h"
#include "platform/forms/controls/picture_box.h"
#include "platform/forms/form.h"

namespace oxl::shared {
class ModuleContext;
}

namespace oxl::main {

class SettingsHost;

class OXLEN_MAIN_EXPORT OPTMAIN : public forms::DialogForm {
    Q_OBJECT
public:
    OPTMAIN(shared::ModuleContext& ctx, SettingsStore& store, SettingsHost& host, QWidget* owner = nullptr);
    ~OPTMAIN() override;

    // ---- controls
    forms::Ctl<forms::TreeView> treOpt;
    QPointer<forms::ImageList> imgLst;
    forms::Ctl<QLabel> Label1, lblPropDescrip, lblNoProps;
    forms::Ctl<QComboBox> cboUnits;
    forms::Ctl<forms::O2kPanel> opnOpt;
    forms::Ctl<forms::O2kGrid> ogrdOpt;
    forms::Ctl<forms::PictureBox> picColPal, ViewPicture;
    std::array<forms::Ctl<QPushButton>, 5> cmdCmd;  // Accept, Cancel, Apply, Restore, Help
    forms::Ctl<QPushButton> cmdPopUp;
    QPointer<QMenu> mnuPopUp, mnuEx;
    std::array<QPointer<QAction>, 3> mnuGrid;
    QPointer<QAction> mnuSep1, mnuTrueSize, mnuSaveEx;

    // ---- public methods
    void Setoptmode(int32_t Dmode);

    // ---- handlers
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, forms::UnloadMode mode) override;
    void Form_Unload(int& Cancel) override;
    void treOpt_NodeClick(forms::TreeView::Node* node);
    void cboUnits_Click();
    void cmdCmd_Click(int Index);
    void cmdPopUp_Click();
    void mnuSaveEx_Click();
    void mnuGrid_Click(int Index);
    void mnuTrueSize_Click();
    void picColPal_MouseUp(int Button, int Shift, float X, float Y);
    void picColPal_KeyDown(int& KeyCode, int& Shift);
    void picColPal_Paint();
    void ViewPicture_MouseUp(int Button, int Shift, float X, float Y);
    void ViewPicture_Paint();
    void ogrdOpt_EditEnd(int col, int row);
    void ogrdOpt_ListItemPick(int list, int col, int row);
    void ogrdOpt_CheckToggled(int col, int row, bool ticked);
    void ogrdOpt_OptionChanged(int col, int row);
    void ogrdOpt_ButtonPress(int col, int row);
    void ogrdOpt_MouseDown(int Button, int Shift, float X, float Y);
    void ogrdOpt_CellClick();
    void ogrdOpt_MouseMove(int Button, int Shift, float X, float Y);
    void ogrdOpt_CellKeyPress(int& key, int col, int row);

    // ---- the frame's routines
    void InitOptionsDialog();
    void BuildOptionTree();
    void ArrangeOptionPanes(int32_t flags);
    void ShowOptionPage(const QString& key);
    // Stores an edited cell through the page's rule; true when the page is to be shown again.
    bool ApplyCellValue(const QVariant& value, int row, int col, int choice);
    void FillFontList();
    void DrawColourPalette();
    void SelectPaletteCell(int x, int y);
    int32_t SelectedPaletteColour() const;
    void RequestPreviewRedraw();

    // ---- state
    int32_t OptionsMode = 0;
    QString CurrentPageKey;
    QStringList FontNames;
    bool SaveAndExit = false;
    const options::OptionPage& currentPage() const { return page_; }
    QPoint paletteCell() const { return palette_; }
    options::PreviewState& preview() { return preview_; }
    // The text preview's letter comes from this generator; tests seed it.
    void seedPreviewRandom(unsigned seed) { random_.seed(seed); }
    int previewLetter() const { return lastLetter_; }

private:
    void createControls() override;
    void connectHandlers() override;
    options::PageEnv pageEnv();
    void mapPageOntoGrid();
    void fitPageColumns();
    void applyAndShow(const QVariant& value, int row, int col, int choice);
    void setButtons(std::initializer_list<QWidget*> buttons, bool enabled);
    QString previewLibrary() const;

    shared::ModuleContext& ctx_;
    SettingsStore& store_;
    SettingsHost& host_;
    QPointer<QWidget> owner_;
    options::OptionPage page_;
    options::PreviewState preview_;
    QPoint palette_{0, 0};
    QString lastCategoryKey_;
    int mouseShift_ = 0;
    bool filling_ = false;
    std::mt19937 random_{std::random_device{}()};
    int lastLetter_ = 0;
};

namespace options {
// The main window's two options actions: loads the dialog when it is not loaded and switches its mode.
OXLEN_MAIN_EXPORT OPTMAIN& OpenOptionsDialog(shared::ModuleContext& ctx, SettingsStore& store,
                                             SettingsHost& host, int32_t mode, QWidget* owner = nullptr);
}  // namespace options

}  // namespace oxl::main
