#pragma once
// OPTNINPT: the project password prompt. Shows the project's name, description and revision and collects
// the typed password into the project state's TypedPassword (empty after Cancel or the close box).
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "oxlen_main_export.h"
#include "platform/forms/form.h"

namespace oxl::shared {
class ModuleContext;
}

namespace oxl::main {

class ProjectModel;

class OXLEN_MAIN_EXPORT OPTNINPT : public forms::DialogForm {
    Q_OBJECT
public:
    OPTNINPT(shared::ModuleContext& ctx, ProjectModel& project);

    forms::Ctl<QGroupBox> F_Dbase, Frame3D1;
    forms::Ctl<QLabel> Label1, Label2;
    forms::Ctl<QLineEdit> F_Des, F_Rev, F_Password;
    forms::Ctl<QPushButton> F_Accept, F_Cancel;

    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void F_Accept_Click() { AcceptPassword(); }
    void F_Cancel_Click();
    void AcceptPassword();

private:
    void createControls() override;
    void connectHandlers() override;
    shared::ModuleContext& ctx_;
    ProjectModel& project_;
};

}  // namespace oxl::main
