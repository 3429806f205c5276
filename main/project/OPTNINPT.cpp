/*
 * Asks for a project's password in a small dialog and hands the answer back through the project
 * model. Loading empties the stored password and fills in the project's details; Accept, Enter or
 * Cancel then writes the typed text and a cancelled flag before unloading the form. The password
 * is not checked here. An empty entry can also be accepted, so the flag, not the text, tells it
 * from a cancelled prompt.
 */
#include "main/project/OPTNINPT.h"

#include <algorithm>

#include "main/project/project_model.h"
#include "platform/forms/controls.h"
#include "platform/forms/registry.h"
#include "platform/os/help.h"
#include "platform/os/platform.h"
#include "shared/module_context.h"

namespace oxl::main {

// Both references are kept for the form's whole life, so the context and the project must outlive
// it.
OPTNINPT::OPTNINPT(shared::ModuleContext& ctx, ProjectModel& project)
    : DialogForm(ctx, QStringLiteral("OPTNINPT")), ctx_(ctx), project_(project) {}

void OPTNINPT::createControls() {
    setBorderStyle(3);
    setCaption(QStringLiteral("Oxlen 2000 - Enter Password"));
    setTag(QStringLiteral("10326"));
    // Ctrl+F1 is the form's whichever control has the focus: the form sees the keys first.
    KeyPreview = true;
    resize(forms::twipsToPixels(4800), forms::twipsToPixels(2700));
    F_Dbase = forms::makeControl<QGroupBox>(*this, nullptr, "F_Dbase", {60, 60, 4635, 1095},
                                            QStringLiteral("Project"), "10116");
    Label1 = forms::makeControl<QLabel>(*this, F_Dbase, "Label1", {120, 300, 1200, 255},
                                        QStringLiteral("Designer: "), "10128");
    F_Des = forms::makeControl<QLineEdit>(*this, F_Dbase, "F_Des", {1380, 270, 3135, 315});
    Label2 = forms::makeControl<QLabel>(*this, F_Dbase, "Label2", {120, 690, 1200, 255},
                                        QStringLiteral("Remarks:"), "34361");
    F_Rev = forms::makeControl<QLineEdit>(*this, F_Dbase, "F_Rev", {1380, 660, 3135, 315});
    F_Des->setReadOnly(true);
    F_Rev->setReadOnly(true);
    // The read-only boxes take no Tab stop: the prompt opens with the focus in the password box.
    F_Des->setFocusPolicy(Qt::ClickFocus);
    F_Rev->setFocusPolicy(Qt::ClickFocus);
    Frame3D1 = forms::makeControl<QGroupBox>(*this, nullptr, "Frame3D1", {60, 1200, 2895, 735},
                                             QStringLiteral("Password: "), "10220");
    F_Password = forms::makeControl<QLineEdit>(*this, Frame3D1, "F_Password", {120, 300, 2655, 315});
    F_Password->setEchoMode(QLineEdit::Password);
    F_Accept = forms::makeControl<QPushButton>(*this, nullptr, "F_Accept", {3060, 1290, 1635, 345},
                                               QStringLiteral("Accept"), "99177");
    F_Cancel = forms::makeControl<QPushButton>(*this, nullptr, "F_Cancel", {3060, 1710, 1635, 345},
                                               QStringLiteral("Cancel"), "99388");
    // In a Qt dialog an auto-default button also answers Enter. Here Enter belongs to the password
    // box's returnPressed, so neither button may claim it.
    F_Accept->setAutoDefault(false);
    F_Cancel->setAutoDefault(false);
    setCancelButton(F_Cancel);
}

void OPTNINPT::connectHandlers() {
    connect(F_Accept, &QPushButton::clicked, this, [this] { F_Accept_Click(); });
    connect(F_Cancel, &QPushButton::clicked, this, [this] { F_Cancel_Click(); });
    connect(F_Password, &QLineEdit::returnPressed, this, [this] { AcceptPassword(); });
}

void OPTNINPT::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    // Clears the answer of an earlier prompt, so closing the window without a button leaves an
    // empty password. The cancelled flag is not touched here.
    project_.state().TypedPassword.clear();
    F_Password->clear();
    F_Dbase->setTitle(shared::Msg(ctx_, "Project: ", "10124") + project_.PasswordPromptName() + u' ');
    F_Des->setText(project_.state().Label.Description.trimmed());
    F_Rev->setText(project_.state().Label.Revision.trimmed());
    F_Password->setFocus();
}

void OPTNINPT::Form_Resize() {
    // The prompt's controls follow its size: the frames take the width left of the buttons, which keep
    // to the right edge, and the text boxes fill their frames.
    const double w = std::max(scaleWidth(), 4680.0);
    const double buttons = 1635, margin = 60, gap = 105;
    moveCtl(F_Dbase, margin, 60, w - 2 * margin, 1095);
    // 1380 is the label column on the left and 120 the space on the right: at the minimum width of
    // 4680 the boxes are 3060 wide.
    const double box = w - 2 * margin - 1380 - 120;
    moveCtl(F_Des, 1380, 270, box, 315);
    moveCtl(F_Rev, 1380, 660, box, 315);
    // At width 4680 the frame is 2820 wide and ends at 2880; the gap of 105 leads to the buttons
    // at 2985.
    const double frame = w - 2 * margin - buttons - gap;
    moveCtl(Frame3D1, margin, 1200, frame, 735);
    moveCtl(F_Password, 120, 300, frame - 240, 315);
    moveCtl(F_Accept, w - margin - buttons, 1290, buttons, 345);
    moveCtl(F_Cancel, w - margin - buttons, 1710, buttons, 345);
}

void OPTNINPT::Form_Activate() {
    // Replaces the caption given when the controls were created.
    setCaption(shared::Msg(ctx_, "Oxlen 2000 - Project Info", "10145"));
    F_Password->setFocus();
}

void OPTNINPT::Form_KeyUp(int& KeyCode, int& Shift) {
    // 112 is F1 and 2 is Ctrl alone; another modifier held as well does not match.
    if (KeyCode == 112 && Shift == 2) ctx_.platform().help().showTopic(this, ctx_.helpFile, ctx_.helpContext);
}

void OPTNINPT::AcceptPassword() {
    // Surrounding blanks are dropped, so a password cannot begin or end with one.
    project_.state().TypedPassword = F_Password->text().trimmed();
    project_.setPasswordCancelled(false);
    ctx_.forms().unload(*this);
}

void OPTNINPT::F_Cancel_Click() {
    project_.state().TypedPassword.clear();
    project_.setPasswordCancelled(true);
    ctx_.forms().unload(*this);
}

}  // namespace oxl::main
