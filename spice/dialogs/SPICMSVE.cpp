// Saving a model into a model library.
#include "spice/dialogs/SPICMSVE.h"

#include <QDir>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/forms/registry.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/services/letters.h"
#include "spice/data/kernel_errors.h"
#include "spice/data/symbol_items.h"
#include "spice/dialogs/dialog_show.h"

namespace oxl::spice {

namespace sm = spicemodels;

// Keeps a reference to the caller's exchange record and only reads it, so the record must live as
// long as the dialog.
SPICMSVE::SPICMSVE(shared::ModuleContext& ctx, SpiceModule& m, const ModelExchange& x)
    : DialogForm(ctx, QStringLiteral("SPICMSVE")), ctx_(ctx), m_(m), x_(x) {}

QString SPICMSVE::msg(const char* english, const char* number) const {
    return shared::Msg(ctx_, english, number);
}

void SPICMSVE::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(8400), forms::twipsToPixels(5400));
    setBorderStyle(3);
    setCaption(msg("OxSpice - Save Model in Library", "34104"));
    F_ModelCodeLabel0 = makeControl<QLabel>(*this, nullptr, "F_ModelCodeLabel0", {120, 120, 1300, 285},
                                            QStringLiteral("Model Code:"), "99898");
    F_CurrentM0 = makeControl<QLabel>(*this, nullptr, "F_CurrentM0", {1440, 120, 2640, 285});
    F_ModelCodeLabel1 = makeControl<QLabel>(*this, nullptr, "F_ModelCodeLabel1", {120, 760, 1600, 285},
                                            QStringLiteral("Specific variant: "), "991243");
    F_CurrentM1 = makeControl<QLabel>(*this, nullptr, "F_CurrentM1", {1740, 760, 2200, 285});
    // The kind's name on a line of its own: the longest ("Controlled digital oscillator") does not fit
    // beside the code.
    F_CurrentName = makeControl<QLabel>(*this, nullptr, "F_CurrentName", {120, 440, 3960, 285});
    Label1 = makeControl<QLabel>(*this, nullptr, "Label1", {120, 1160, 1500, 285},
                                 QStringLiteral("Model Lib. Id."), "34164");
    F_MLidID = makeControl<QLineEdit>(*this, nullptr, "F_MLidID", {1680, 1140, 1500, 315});
    F_Length = makeControl<QLabel>(*this, nullptr, "F_Length", {120, 1520, 3960, 285});
    Label4 = makeControl<QLabel>(*this, nullptr, "Label4", {120, 1880, 1500, 285},
                                 QStringLiteral("Model Lib Name:"), "34163");
    F_LibName = makeControl<QLabel>(*this, nullptr, "F_LibName", {1680, 1880, 2400, 285});
    Label2 = makeControl<QLabel>(*this, nullptr, "Label2", {120, 2240, 1500, 285}, QStringLiteral("Comment:"),
                                 "3477");
    F_LCmnt = makeControl<QLineEdit>(*this, nullptr, "F_LCmnt", {120, 2560, 3960, 315});
    F_SelFrame = makeControl<QGroupBox>(*this, nullptr, "F_SelFrame", {4320, 120, 3960, 4500},
                                        QStringLiteral("Select Model Library: "), "34235");
    F_Dir = makeControl<forms::DirListBox>(*this, F_SelFrame, "F_Dir", {120, 300, 3720, 1800});
    F_Files = makeControl<forms::FileListBox>(*this, F_SelFrame, "F_Files", {120, 2220, 3720, 1700});
    F_Lib = makeControl<QLineEdit>(*this, F_SelFrame, "F_Lib", {120, 4020, 3720, 315});
    F_Save = makeControl<QPushButton>(*this, nullptr, "F_Save", {1440, 4800, 1260, 375},
                                      QStringLiteral("Save"), "991128");
    F_Return = makeControl<QPushButton>(*this, nullptr, "F_Return", {2820, 4800, 1260, 375},
                                        QStringLiteral("Close"), "99422");
    // Enter in one of the text boxes should take over the typed name, not press Save, as an
    // auto-default button could in a Qt dialog.
    for (QPushButton* b : {F_Save.data(), F_Return.data()}) b->setAutoDefault(false);
    F_Files->setPattern(QStringLiteral("*.SPARAM"));
    setCancelButton(F_Return);
    KeyPreview = true;
}

void SPICMSVE::connectHandlers() {
    // The old library name is dropped before the new folder is listed. Selecting the first file
    // then fills it again through F_Files_Click; in a folder without libraries it stays empty, and
    // F_Save_Click refuses to save until a name is typed.
    connect(F_Dir, &forms::DirListBox::Change, this, [this] {
        F_Lib->clear();
        libraryFile.clear();
        F_Files->setPath(F_Dir->Path());
        if (F_Files->count() > 0) F_Files->setCurrentRow(0);
    });
    connect(F_Dir, &QListWidget::itemActivated, this, [this](QListWidgetItem*) {
        const int i = F_Dir->currentRow();
        if (i >= 0) F_Dir->setPath(F_Dir->List(i));
    });
    connect(F_Files, &QListWidget::currentRowChanged, this, [this] { F_Files_Click(); });
    // Each box is taken on Enter, and on leaving it only when it was typed in: a library picked in the list
    // keeps its name as it stands.
    connect(F_Lib, &QLineEdit::textEdited, this, [this] { libEdited = true; });
    // Enter sends returnPressed and then editingFinished. The first call clears libEdited, so the
    // second does nothing and a refused name beeps once. The Id box works the same way with
    // idEdited.
    connect(F_Lib, &QLineEdit::returnPressed, this, [this] { NormaliseLibraryFileName(); });
    connect(F_Lib, &QLineEdit::editingFinished, this, [this] {
        if (libEdited) NormaliseLibraryFileName();
    });
    connect(F_MLidID, &QLineEdit::textEdited, this, [this] { idEdited = true; });
    connect(F_MLidID, &QLineEdit::returnPressed, this, [this] { NormaliseModelLibId(); });
    connect(F_MLidID, &QLineEdit::editingFinished, this, [this] {
        if (idEdited) NormaliseModelLibId();
    });
    connect(F_Save, &QPushButton::clicked, this, [this] { F_Save_Click(); });
    connect(F_Return, &QPushButton::clicked, this, [this] { F_Return_Click(); });
}

void SPICMSVE::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    modelName.clear();
    F_Dir->setPath(spicedata::Folders().Models);
    F_Files->setPath(F_Dir->Path());
    if (F_Files->count() > 0) F_Files->setCurrentRow(0);
    const QString code = x_.LibModelKind.TypeName.trimmed();
    F_CurrentM0->setText(code);
    F_CurrentM1->setText(x_.LibModelKind.Family.trimmed());
    F_CurrentName->setText(x_.LibModelKind.KindText.trimmed());
    const bool variant = !x_.LibModelKind.Family.trimmed().isEmpty();
    F_ModelCodeLabel1->setVisible(variant);
    F_CurrentM1->setVisible(variant);
    // The name is the code, a '#' and the Id, 15 letters at most. A code of 4 letters leaves 15 -
    // (4 + 1) = 10 for the Id, the same limit that NormaliseModelLibId applies.
    F_Length->setText(msg("Length=", "34153") + u' ' + QString::number(15 - (code.size() + 1)) +
                      msg(" characters.", "3468"));
}

// A picked file is taken as it stands. Clearing the flag keeps a name half typed before the pick
// from being normalised when the box loses the focus.
void SPICMSVE::F_Files_Click() {
    libEdited = false;
    F_Lib->setText(F_Files->FileName());
    libraryFile = F_Files->FileName();
}

// Builds the name the model is saved under; this is the only place that gives modelName a text.
void SPICMSVE::NormaliseModelLibId() {
    idEdited = false;
    QString id = F_MLidID->text().toUpper();
    // Cleared first, so an empty or too long Id leaves no name at all and F_Save_Click refuses,
    // instead of saving under the previous one.
    modelName.clear();
    if (!id.isEmpty()) {
        const QString candidate = x_.LibModelKind.TypeName.trimmed().toUpper() + u'#' + id;
        // With the code "NPN", the Id "abc" gives "NPN#ABC". An Id of 11 letters just fits; one of
        // 12 makes 16, and the box is emptied.
        if (candidate.size() <= 15)
            modelName = candidate;
        else
            id.clear();
    }
    F_MLidID->setText(id);
    F_LibName->setText(modelName);
}

// Reduces the typed text to a base name of 1 to 8 letters with the fixed extension, and is the
// only way a typed name gets into libraryFile.
void SPICMSVE::NormaliseLibraryFileName() {
    libEdited = false;
    // Only the first word counts, and of it the part before the first dot: "mylib.old x" gives
    // "mylib.old", then "mylib", and is stored as "mylib.SPARAM". A word that starts with a dot
    // has no base and is refused.
    const QString word = F_Lib->text().trimmed().section(u' ', 0, 0);
    const QString base = word.section(u'.', 0, 0);
    // A library name is a plain file name in the shown folder: no folder part of either kind.
    if (word.isEmpty() || word.contains(u'\\') || word.contains(u'/') || word.contains(u':') ||
        base.isEmpty() || base.size() > 8) {
        ctx_.ui().beep();
    } else {
        libraryFile = base + QStringLiteral(".SPARAM");
    }
    // After a refusal libraryFile still holds the earlier name, so the box goes back to it, or to
    // empty when there was none.
    F_Lib->setText(libraryFile);
}

// All the input is checked before the model symbol is built, and each check that fails puts the
// focus on the box to correct and leaves the dialog open.
void SPICMSVE::F_Save_Click() {
    if (modelName.isEmpty()) {
        ctx_.ui().beep();
        F_MLidID->setFocus();
        return;
    }
    const QString comment = F_LCmnt->text().trimmed();
    if (comment.isEmpty()) {
        ctx_.ui().beep();
        F_LCmnt->setFocus();
        return;
    }
    // The library keeps the name and the comment in 8-bit letters: one with others is named, never saved
    // as "?".
    if (shared::RefuseLettersNotKept(ctx_, modelName, QString(), msg("The model's name", ""),
                                     windowTitle())) {
        F_MLidID->setFocus();
        return;
    }
    if (shared::RefuseLettersNotKept(ctx_, comment, QString(), msg("The comment", ""), windowTitle())) {
        F_LCmnt->setFocus();
        return;
    }
    if (libraryFile.isEmpty()) {
        ctx_.ui().beep();
        F_Lib->setFocus();
        return;
    }
    const QString path = QDir(F_Dir->Path()).filePath(libraryFile);
    // Starts as a failure. After the check, 0 means that the library already holds a model of this
    // name, and only then is the user asked; any other status goes on to the save without a
    // question.
    int32_t status = 1;
    OpenSymbolLibraryCheck(status, path, modelName);
    if (status == 0 &&
        ctx_.ui().msgBox(msg("Overwrite Model: ", "34204") + modelName + msg(" in library: ", "99766") + path,
                         4 + 32, m_.ModuleTitle) != ui::Answer::Yes)
        return;
    // The model is first built as a symbol in the kernel and then written to the library from
    // there. When building fails there is nothing to write, so the error is shown and the method
    // ends.
    sm::CreateModelSymbol(status, comment, modelName, x_.LibModelKind, x_.LibModelRows, x_.LibModelFile,
                          x_.LibModelStrings);
    if (status != 0) return ShowKernelError(ctx_, m_, 211, modelName);
    SaveLibrarySymbol(status, path, sm::kModelSymbolId, modelName);
    // The built symbol is removed whether or not the write succeeded, so none is left behind for
    // the next save. The status of the write is looked at only afterwards.
    sm::DeleteModelSymbol();
    if (status != 0) ShowKernelError(ctx_, m_, 212, modelName + msg(" in lib: ", "99765") + path);
    // A library made by this save shows in the list; the chosen library stays chosen.
    const QSignalBlocker quiet(F_Files.data());
    // Refreshing and reselecting change the current row, and without the blocked signals
    // F_Files_Click would run and could put another file's name into libraryFile.
    F_Files->Refresh();
    for (int i = 0; i < F_Files->count(); ++i)
        if (F_Files->List(i) == libraryFile) F_Files->setCurrentRow(i);
}

void SPICMSVE::F_Return_Click() {
    ctx_.forms().unload(*this);
}

void SPICMSVE::Form_KeyUp(int& KeyCode, int& Shift) {
    HelpKeyUp(ctx_, KeyCode, Shift);
}

// The dialog is loaded fresh for each save, so no Id, comment or library name is carried over from
// an earlier one.
void SaveModelToLibrary(shared::ModuleContext& ctx, SpiceModule& m, const ModelExchange& x) {
    SPICMSVE& f = LoadFreshDialog<SPICMSVE>(ctx, ctx, m, x);
    ShowDialogAtEditor(ctx, f);
}

}  // namespace oxl::spice
