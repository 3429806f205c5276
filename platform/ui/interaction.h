#pragma once
// The one route of every message box, input box, common dialog, print dialog, popup menu, beep and modal
// form. Production installs WidgetInteraction; tests install ScriptedInteraction.
#include <QPoint>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

#include "oxl_ui_export.h"

class QAction;
class QMenu;
class QWidget;

namespace oxl::ui {

// Message-box style: the runtime's style number, kept as given (4131 = 4096 + 32 + 3 ...).
namespace mb {
constexpr int OKOnly = 0, OKCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5;
constexpr int Critical = 16, Question = 32, Exclamation = 48, Information = 64;
constexpr int DefaultButton2 = 256, DefaultButton3 = 512, SystemModal = 4096;
}  // namespace mb
enum class Answer { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// The buttons of a style in their order, the default one and the one Escape gives.
OXL_UI_EXPORT std::vector<Answer> buttonsOf(int style);
OXL_UI_EXPORT Answer defaultAnswerOf(int style);
OXL_UI_EXPORT Answer escapeAnswerOf(int style);
OXL_UI_EXPORT QString answerName(Answer a);

struct FileDialogRequest {  // the common dialog control's properties
    enum class Kind { Open, Save } kind = Kind::Open;
    QString title, initialFolder, fileName, defaultExt, filter;  // filter "Text (*.txt)|*.txt|All (*.*)|*.*"
    int filterIndex = 1;
    int flags = 0;  // 2 overwrite prompt, 4 hide read-only, 0x800 path must exist, 0x1000 file must exist,
                    // 0x2000 create prompt; other bits ignored
};
namespace cdl {
constexpr int OverwritePrompt = 2, HideReadOnly = 4, PathMustExist = 0x800, FileMustExist = 0x1000,
              CreatePrompt = 0x2000;
}

struct PageSetupRequest {
    int unit = 1;  // 0 inches, 1 millimetres
    int orientation = 1;
    int paperSize = 9;
    float marginLeft = 10, marginRight = 10, marginTop = 10, marginBottom = 10;
};
struct PrintDialogRequest {
    QString title;
    QString printerName;
    int fromPage = 1, toPage = 1, minPage = 1, maxPage = 1;
    int flags = 0;
    bool printToFile = false;
    QString fileName;
    int orientation = 1, paperSize = 9;  // the printer set-up (flags 64) may change these two
};

struct Shown {  // one entry of the record
    enum class Kind {
        MessageBox,
        InputBox,
        FileDialog,
        FolderDialog,
        PrintDialog,
        PageSetup,
        PopupMenu,
        ModalForm,
        Beep
    } kind = Kind::MessageBox;
    QString title, text, formName;
    int style = 0;
    QVariant answer;
};
OXL_UI_EXPORT QString kindName(Shown::Kind k);

class OXL_UI_EXPORT Interaction {
public:
    virtual ~Interaction();
    virtual Answer msgBox(const QString& prompt, int style, const QString& title) = 0;
    virtual std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                            const QString& defaultText) = 0;  // nullopt: Cancel
    virtual std::optional<QString> fileDialog(const FileDialogRequest&) = 0;  // nullopt: cancelled
    virtual std::optional<QString> browseForFolder(const QString& title, const QString& start) = 0;
    virtual bool printDialog(PrintDialogRequest&) = 0;  // false: cancelled
    virtual bool pageSetupDialog(PageSetupRequest&) = 0;
    virtual QAction* popupMenu(QMenu& menu, QPoint screenPos) = 0;  // nullptr: dismissed
    virtual void runModal(QWidget& form) = 0;  // returns when the form is hidden or unloaded
    virtual void beep() = 0;

    const std::vector<Shown>& record() const { return record_; }
    void clearRecord() { record_.clear(); }

protected:
    Shown& remember(Shown s);
    Shown& lastShown() { return record_.back(); }

private:
    std::vector<Shown> record_;
};

// The common dialog's filter "Text (*.txt)|*.txt|All (*.*)|*.*" as Qt name filters whose patterns match
// case-insensitively: the description as the user reads it, then the patterns Qt matches with ("Text
// (*.txt) (*.[Tt][Xx][Tt])"); the file dialog hides that last bracket.
OXL_UI_EXPORT QStringList qtNameFilters(const QString& commonDialogFilter);
OXL_UI_EXPORT QString caseInsensitivePattern(const QString& pattern);
// The name with the default extension appended when it has none.
OXL_UI_EXPORT QString withDefaultExtension(const QString& fileName, const QString& defaultExt);

}  // namespace oxl::ui
