#pragma once
// frmSearchSeq: per library kind, which library files of the library folder the browser searches and in
// which order - one page per kind with the folder's files as check-box lines, checked files first in
// search order. Accept stores the four search lists; Cancel leaves them as they were.
#include <QPushButton>
#include <array>

#include "browser/data/browser_state.h"
#include "o2kbrwsr_export.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/form.h"

namespace oxl::browser {

class O2KBRWSR_EXPORT frmSearchSeq : public forms::DialogForm {
    Q_OBJECT
public:
    explicit frmSearchSeq(BrowserState& state);

    forms::Ctl<forms::TabbedDialog> tabSearchSeq;
    std::array<QWidget*, 4> picSearchSeq{};
    std::array<forms::ListBox*, 4> lstSearchSeq{};
    std::array<QPushButton*, 4> cmdUp{}, cmdDown{};
    forms::Ctl<QPushButton> cmdOK, cmdCancel;
    forms::CommandBar* atvSearchSeq = nullptr;

    // Accept sets it, FormFill and Cancel clear it.
    bool SearchSeqChanged = false;
    bool* changedFlag = nullptr;  // the opener's copy of SearchSeqChanged

    void FormFill();
    // The library files of a kind in the library folder, in name order ("*.PART" ...).
    QStringList FolderListing(int kind) const;

    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(int& KeyCode, int& Shift) override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void Form_QueryUnload(int& Cancel, forms::UnloadMode mode) override;
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdUp_Click(int Index);
    void cmdDown_Click(int Index);
    void lstSearchSeq_Click(int Index);
    void lstSearchSeq_MouseUp(int Index, int Button);
    void tabSearchSeq_Click(int PreviousTab);
    void atvSearchSeq_ToolClick(const QString& toolName);

private:
    void createControls() override;
    void connectHandlers() override;
    void selectFirstIfNone(int k);
    void swapLines(int k, int a, int b);
    BrowserState& s_;
    bool closing_ = false;  // Accept and Cancel close; the window frame does not
};

}  // namespace oxl::browser
