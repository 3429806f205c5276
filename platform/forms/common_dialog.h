#pragma once
// The common dialog control of the windows that own one (F_FSelect, dlgFile ...): file open and save
// through the interaction service. A cancelled dialog raises no error: Show* returns false.
#include <QObject>
#include <QString>

#include "oxl_forms_export.h"

namespace oxl::ui {
class Interaction;
}

namespace oxl::forms {

class FormBase;

class OXL_FORMS_EXPORT CommonDialog : public QObject {
    Q_OBJECT
public:
    explicit CommonDialog(FormBase& form, QObject* parent = nullptr);
    explicit CommonDialog(ui::Interaction& interaction, QObject* parent = nullptr);

    QString DialogTitle, InitDir, FileName, DefaultExt, Filter;
    int FilterIndex = 1;
    int Flags = 0;
    bool CancelError = false;

    bool ShowOpen();  // Action 1; false when cancelled, FileName unchanged
    bool ShowSave();  // Action 2
    bool cancelled() const { return cancelled_; }
    QString FileTitle() const;  // the chosen file's name without its folder

private:
    bool show(bool save);
    ui::Interaction& ui_;
    bool cancelled_ = false;
};

}  // namespace oxl::forms
