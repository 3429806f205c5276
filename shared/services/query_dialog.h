#pragma once
// Oxlquery: one modal question for one value - a free text (mode 1 and any mode but 2 and 3), a text
// that may be picked from suggestions (mode 2) or one entry of a fixed list (mode 3). The window sizes
// itself to the prompt, opens centred on the screen and stays above other windows.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include "oxlshared_export.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"

namespace oxl::shared {

class OXLSHARED_EXPORT Oxlquery : public forms::DialogForm {
    Q_OBJECT
public:
    explicit Oxlquery(ModuleContext& ctx);

    forms::Ctl<QLabel> lblPrompt;
    forms::Ctl<QLineEdit> txtText;
    forms::Ctl<QComboBox> cboCombo;     // mode 2
    forms::Ctl<QComboBox> cboDropdown;  // mode 3
    forms::Ctl<QPushButton> cmdAccept, cmdCancel;

    // Sizes the window to the prompt and places the prompt and the mode's input control.
    void FitToPrompt(int mode, const QString& prompt);
    // Fills and shows the mode's input control and the prompt (QUERY's steps before the modal show).
    void prepare(const QString& caption, const QString& prompt, const QStringList& texts, int mode,
                 int index);
    QWidget* inputControl(int mode) const;

    void cmdAccept_Click();
    void cmdCancel_Click();
    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyPress(int& KeyAscii) override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void Form_QueryUnload(int& Cancel, forms::UnloadMode mode) override;

private:
    void createControls() override;
    void connectHandlers() override;
    ModuleContext& ctx_;
};

// The outer height in twips that the window takes for a prompt: promptParts lines as the command
// tokenizer counts them, promptWidth its widest line, labelWidth the prompt label's width; at least 2000,
// and the screen's height less 1200 when it would not fit.
OXLSHARED_EXPORT int QueryDialogHeight(int promptParts, double promptWidth, double labelWidth,
                                       double lineHeight, double textBoxHeight, double screenHeight);

// Asks and waits: returns the answer, writes it into texts[0] (the initial text on entry; choices are
// texts[1..]) and the dialog's index into index (mode 3: the accepted entry's number, 1 for texts[1];
// 0 for other accepted answers; -1 after Cancel, Escape or the close box).
OXLSHARED_EXPORT QString QUERY(ModuleContext& ctx, const QString& caption, const QString& prompt,
                               QStringList& texts, int mode, int& index);
// Centres a window on the screen (never at a negative place).
OXLSHARED_EXPORT void SetForm(ModuleContext& ctx, forms::FormBase& form);

}  // namespace oxl::shared
