#pragma once
// OxlInpBG: a small modal window for one line of text. It opens at the top-left corner of the module's
// main window (kept on the screen) while no other dialog of the module is open, centred on the screen
// while one is. Its answer stays in the context's InputBoxResult: the entry without blanks at its ends,
// " " for an empty entry, "" after Cancel, Escape or the close box.
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "oxlshared_export.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"

namespace oxl::shared {

class OXLSHARED_EXPORT OxlInpBG : public forms::DialogForm {
    Q_OBJECT
public:
    explicit OxlInpBG(ModuleContext& ctx);

    forms::Ctl<QFrame> Frame3D1, Picture1;
    forms::Ctl<QPushButton> InpOK, InpCancel;
    forms::Ctl<QLabel> InpPrompt;
    forms::Ctl<QLineEdit> InpText;

    void PlaceInputBox();
    void InpOK_Click();
    void InpCancel_Click();
    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void Form_QueryUnload(int& Cancel, forms::UnloadMode mode) override;

private:
    void createControls() override;
    void connectHandlers() override;
    ModuleContext& ctx_;
};

// Loads the box, shows it modally and returns InputBoxResult.
OXLSHARED_EXPORT QString ShowInputBox(ModuleContext& ctx);

}  // namespace oxl::shared
