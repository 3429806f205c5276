#pragma once
// The interaction service of tests: answers from a script, in order per kind, and records everything
// shown. Strict by default: an interaction the script does not answer fails the test at once instead of
// waiting for a person.
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/ui/interaction.h"

namespace oxl::ui {

// Thrown by a strict script for an interaction it has no answer for (after recording it).
class OXL_UI_EXPORT UnscriptedInteraction : public std::runtime_error {
public:
    UnscriptedInteraction(const QString& message, Shown shown);
    const Shown& shown() const { return shown_; }

private:
    Shown shown_;
};

// Thrown when a scripted step went wrong: a modal form still shown after its script, an answer the
// dialog cannot give, a popup entry that does not exist.
class OXL_UI_EXPORT ScriptFailure : public std::runtime_error {
public:
    explicit ScriptFailure(const QString& message);
};

struct OXL_UI_EXPORT Matcher {
    std::function<bool(const Shown&)> test;
    QString description;
};
OXL_UI_EXPORT Matcher anything();
OXL_UI_EXPORT Matcher containing(const QString& text);  // the text or the title contains it (any case)
OXL_UI_EXPORT Matcher titled(const QString& title);     // exact title

class OXL_UI_EXPORT ScriptedInteraction : public Interaction {
public:
    class OXL_UI_EXPORT Step {
    public:
        Step& answer(Answer a);               // message box
        Step& answer(const QString& text);    // input box, file dialog, folder dialog
        Step& cancel();                       // input box, file and folder dialogs, print dialogs, popup
        Step& choose(const QString& action);  // popup: the action's objectName or its text without "&"
        Step& times(int n);                   // the same answer n times
        QString describe() const;

    private:
        friend class ScriptedInteraction;
        Shown::Kind kind = Shown::Kind::MessageBox;
        Matcher matcher;
        std::optional<Answer> box;
        std::optional<QString> text;
        bool cancelled = false;
        int remaining = 1;
        QString formName;
        std::function<void(QWidget&)> drive;
        std::function<bool(PrintDialogRequest&)> print;
        std::function<bool(PageSetupRequest&)> pageSetup;
    };

    ScriptedInteraction();
    ~ScriptedInteraction() override;

    Step& onMessageBox(Matcher m = anything());
    Step& onInputBox(Matcher m = anything());
    Step& onFileDialog(Matcher m = anything());
    Step& onFolderDialog(Matcher m = anything());
    Step& onPopup(Matcher m = anything());
    Step& onPrintDialog(std::function<bool(PrintDialogRequest&)> answer);
    Step& onPageSetup(std::function<bool(PageSetupRequest&)> answer);
    // The script receives the shown form and drives it; the form must be hidden or unloaded on return.
    Step& onModalForm(const QString& formName, std::function<void(QWidget&)> drive);

    // Lenient: an unscripted interaction takes the default button (input box: its default text; dialogs
    // and popups: cancelled) and is recorded.
    void setLenient(bool on) { lenient_ = on; }
    bool lenient() const { return lenient_; }
    // Live: a modal form is shown application-modal in the program's own local event loop, and its script
    // runs from inside that loop, so activation, modality and the end of the show are the real ones.
    void setLiveModalForms(bool on) { liveModal_ = on; }

    QStringList pending() const;  // steps not used up yet
    QStringList failures() const { return failures_; }
    void clearScript();
    // Called with the message of every failure (tests add a test failure here, so a handler that
    // swallows the exception still fails the test).
    std::function<void(const QString&)> onFailure;

    Answer msgBox(const QString& prompt, int style, const QString& title) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                    const QString& defaultText) override;
    std::optional<QString> fileDialog(const FileDialogRequest&) override;
    std::optional<QString> browseForFolder(const QString& title, const QString& start) override;
    bool printDialog(PrintDialogRequest&) override;
    bool pageSetupDialog(PageSetupRequest&) override;
    QAction* popupMenu(QMenu& menu, QPoint screenPos) override;
    void runModal(QWidget& form) override;
    void beep() override;

private:
    Step& add(Shown::Kind kind, Matcher m);
    // The next step of the kind when it matches; nullptr when the interaction is unscripted (lenient) -
    // throws when strict.
    Step* take(Shown& shown);
    void runLive(QWidget& form, Shown& shown);
    [[noreturn]] void fail(const QString& message, const Shown& shown, bool unscripted);

    std::deque<std::unique_ptr<Step>> steps_;
    QStringList failures_;
    bool lenient_ = false;
    bool liveModal_ = false;
};

}  // namespace oxl::ui
