#pragma once
// frmOptions: which detail fields the result lists show, per kind - the four display option lists as
// check-box lists, one page per kind. Accept replaces the set, writes it to the settings file and tells
// the opener whether anything changed (it then rebuilds its result columns).
#include <QLabel>
#include <QPushButton>
#include <array>

#include "browser/data/browser_state.h"
#include "o2kbrwsr_export.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/form.h"

namespace oxl::browser {

class O2KBRWSR_EXPORT frmOptions : public forms::DialogForm {
    Q_OBJECT
public:
    // mode: 1 edits the four kinds' display options (the browser's only use); set before loading.
    frmOptions(BrowserState& state, int32_t mode);

    forms::Ctl<forms::TabbedDialog> tabOptions;
    std::array<QWidget*, 5> picOptions{};
    std::array<QLabel*, 5> lblDisp{};
    std::array<forms::ListBox*, 4> lstOptions{};
    forms::Ctl<QPushButton> cmdOK, cmdCancel;
    forms::CommandBar* atvOptions = nullptr;

    int32_t Mode = 0;
    // The browser's OptionsChanged: Accept in mode 1 sets it to the change test's result.
    bool* OptionsChanged = nullptr;
    // The working copy the pages were filled from.
    std::array<std::vector<DisplayOption>, 4> WorkingOptions;

    bool HasOptionsChanged() const;
    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(int& KeyCode, int& Shift) override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void cmdOK_Click();
    void cmdCancel_Click();
    void lstOptions_MouseUp(int Index, int Button);
    void atvOptions_ToolClick(const QString& toolName);

private:
    void createControls() override;
    void connectHandlers() override;
    BrowserState& s_;
};

// Whether the settings file can take a write: it exists and is writable, or its folder is.
O2KBRWSR_EXPORT bool SettingsFileWritable(const QString& path, QString& why);

}  // namespace oxl::browser
