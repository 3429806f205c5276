#pragma once
// The about box of the main program, which is also its start-up splash.
#include <QLabel>
#include <QPushButton>

#include "oxlen_main_export.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace oxl::main {

struct SettingsStore;

class OXLEN_MAIN_EXPORT OXLLABEL : public forms::DialogForm {
    Q_OBJECT
public:
    // The labels come from the system information of the store; the splash picture from the program folder.
    OXLLABEL(forms::FormHost& host, const SettingsStore& store, QString programFolder);

    forms::Ctl<QLabel> F_Splash, F_SysName, F_Range, F_Ver, F_Rev, lblVersion, lblRevision;
    forms::Ctl<QWidget> picAbout;
    forms::Ctl<QFrame> rule;
    forms::Ctl<QPushButton> F_OKButton;  // "F_OK" (the name is a macro of the C library)

    void Form_Load() override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void F_OK_Click();
    // The splash face: the picture over everything, no button.
    void showSplashFace();

private:
    void createControls() override;
    void connectHandlers() override;
    const SettingsStore& store_;
    QString programFolder_;
};

}  // namespace oxl::main
