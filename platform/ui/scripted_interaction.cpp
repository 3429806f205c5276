/*
 * Plays the user for a test: steps are queued in advance, and each dialog call is recorded,
 * matched against the queue and answered from the step it uses up. The dialog methods share one
 * path: remember appends the entry, take finds the step or fails, and the outcome decides the
 * return value. Order is kept per kind, so a message box and a file dialog may come either way
 * round, but two message boxes may not. A failure is stored, reported through onFailure and then
 * thrown. Modal forms are driven by a callback, either directly or inside an event loop.
 */
#include "platform/ui/scripted_interaction.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <exception>

#include "platform/ui/widget_interaction.h"

namespace oxl::ui {

namespace {

// Builds the text for failure messages and leaves out empty parts, for example: message box titled
// "Save" saying "Replace it?" (style 36).
QString describeShown(const Shown& s) {
    QString out = kindName(s.kind);
    if (!s.formName.isEmpty()) out += QStringLiteral(" \"%1\"").arg(s.formName);
    if (!s.title.isEmpty()) out += QStringLiteral(" titled \"%1\"").arg(s.title);
    if (!s.text.isEmpty()) out += QStringLiteral(" saying \"%1\"").arg(s.text);
    if (s.kind == Shown::Kind::MessageBox) out += QStringLiteral(" (style %1)").arg(s.style);
    return out;
}

// Searches depth first, in menu order, by object name or by text without its "&" marks, so "&Open"
// is found as "Open". An entry that owns a submenu is compared before what lies inside it, and the
// first match wins.
QAction* findAction(QMenu& menu, const QString& name) {
    for (QAction* a : menu.actions()) {
        if (a->isSeparator()) continue;
        QString text = a->text();
        text.remove(QLatin1Char('&'));
        if (a->objectName() == name || text == name) return a;
        if (a->menu())
            if (QAction* inner = findAction(*a->menu(), name)) return inner;
    }
    return nullptr;
}

}  // namespace

UnscriptedInteraction::UnscriptedInteraction(const QString& message, Shown shown)
    : std::runtime_error(message.toStdString()), shown_(std::move(shown)) {}

ScriptFailure::ScriptFailure(const QString& message) : std::runtime_error(message.toStdString()) {}

Matcher anything() {
    return {[](const Shown&) { return true; }, QStringLiteral("any")};
}

// An empty text matches whatever is shown, since every string contains the empty one.
Matcher containing(const QString& text) {
    return {[text](const Shown& s) {
                return s.text.contains(text, Qt::CaseInsensitive) ||
                       s.title.contains(text, Qt::CaseInsensitive);
            },
            QStringLiteral("containing \"%1\"").arg(text)};
}

Matcher titled(const QString& title) {
    return {[title](const Shown& s) { return s.title == title; }, QStringLiteral("titled \"%1\"").arg(title)};
}

ScriptedInteraction::Step& ScriptedInteraction::Step::answer(Answer a) {
    box = a;
    return *this;
}
// The later call of this and cancel wins, as each undoes what the other set.
ScriptedInteraction::Step& ScriptedInteraction::Step::answer(const QString& t) {
    text = t;
    cancelled = false;
    return *this;
}
ScriptedInteraction::Step& ScriptedInteraction::Step::cancel() {
    cancelled = true;
    text.reset();
    return *this;
}
ScriptedInteraction::Step& ScriptedInteraction::Step::choose(const QString& action) {
    return answer(action);
}
ScriptedInteraction::Step& ScriptedInteraction::Step::times(int n) {
    // Zero or a negative count still leaves one use.
    remaining = std::max(1, n);
    return *this;
}

QString ScriptedInteraction::Step::describe() const {
    QString out = kindName(kind);
    if (!formName.isEmpty()) out += QStringLiteral(" \"%1\"").arg(formName);
    if (matcher.description != QStringLiteral("any")) out += QLatin1Char(' ') + matcher.description;
    return out;
}

ScriptedInteraction::ScriptedInteraction() = default;
ScriptedInteraction::~ScriptedInteraction() = default;

ScriptedInteraction::Step& ScriptedInteraction::add(Shown::Kind kind, Matcher m) {
    // Each step has its own heap block, so the reference returned to the test stays good while
    // more steps are added; clearScript ends it.
    auto step = std::make_unique<Step>();
    step->kind = kind;
    step->matcher = std::move(m);
    steps_.push_back(std::move(step));
    return *steps_.back();
}

ScriptedInteraction::Step& ScriptedInteraction::onMessageBox(Matcher m) {
    return add(Shown::Kind::MessageBox, std::move(m));
}
ScriptedInteraction::Step& ScriptedInteraction::onInputBox(Matcher m) {
    return add(Shown::Kind::InputBox, std::move(m));
}
ScriptedInteraction::Step& ScriptedInteraction::onFileDialog(Matcher m) {
    return add(Shown::Kind::FileDialog, std::move(m));
}
ScriptedInteraction::Step& ScriptedInteraction::onFolderDialog(Matcher m) {
    return add(Shown::Kind::FolderDialog, std::move(m));
}
ScriptedInteraction::Step& ScriptedInteraction::onPopup(Matcher m) {
    return add(Shown::Kind::PopupMenu, std::move(m));
}
ScriptedInteraction::Step& ScriptedInteraction::onPrintDialog(
    std::function<bool(PrintDialogRequest&)> answer) {
    Step& s = add(Shown::Kind::PrintDialog, anything());
    s.print = std::move(answer);
    return s;
}
ScriptedInteraction::Step& ScriptedInteraction::onPageSetup(std::function<bool(PageSetupRequest&)> answer) {
    Step& s = add(Shown::Kind::PageSetup, anything());
    s.pageSetup = std::move(answer);
    return s;
}
ScriptedInteraction::Step& ScriptedInteraction::onModalForm(const QString& formName,
                                                            std::function<void(QWidget&)> drive) {
    Step& s = add(Shown::Kind::ModalForm, {[formName](const Shown& sh) { return sh.formName == formName; },
                                           QStringLiteral("form \"%1\"").arg(formName)});
    s.formName = formName;
    s.drive = std::move(drive);
    return s;
}

QStringList ScriptedInteraction::pending() const {
    QStringList out;
    for (const auto& s : steps_)
        if (s->remaining > 0) out << s->describe();
    return out;
}

void ScriptedInteraction::clearScript() {
    steps_.clear();
}

// Does not return: both ways end in a throw, and take relies on that, having no return after its
// call.
void ScriptedInteraction::fail(const QString& message, const Shown& shown, bool unscripted) {
    failures_ << message;
    if (onFailure) onFailure(message);
    if (unscripted) throw UnscriptedInteraction(message, shown);
    throw ScriptFailure(message);
}

ScriptedInteraction::Step* ScriptedInteraction::take(Shown& shown) {
    Step* next = nullptr;
    // Only the first unused step of this kind is considered. If its matcher says no, later ones
    // are not tried: with steps titled "A" then "B", a box titled "B" that comes first fails.
    for (const auto& s : steps_)
        if (s->kind == shown.kind && s->remaining > 0) {
            next = s.get();
            break;
        }
    if (next && next->matcher.test(shown)) {
        --next->remaining;
        return next;
    }
    // Callers read a null step as no script: a message box gives its default button, an input box
    // its default text, a form is just hidden, and the other dialogs count as cancelled.
    if (lenient_) return nullptr;
    // Both texts go into one arg call, so a "%2" inside the shown text is not taken for a
    // placeholder.
    const QString message = next ? QStringLiteral("Unexpected %1; the script expected %2")
                                       .arg(describeShown(shown), next->describe())
                                 : QStringLiteral("Unscripted %1").arg(describeShown(shown));
    lastShown().answer = QStringLiteral("<unscripted>");
    fail(message, shown, true);
}

Answer ScriptedInteraction::msgBox(const QString& prompt, int style, const QString& title) {
    Shown& shown = remember({Shown::Kind::MessageBox, title, prompt, {}, style, {}});
    Shown copy = shown;
    Step* step = take(copy);
    Answer a = defaultAnswerOf(style);
    if (step && step->box) a = *step->box;
    const auto buttons = buttonsOf(style);
    // Recorded before the check, so the record keeps even an answer the box does not offer, such
    // as OK to a Yes/No box (style 4), which then fails.
    lastShown().answer = static_cast<int>(a);
    if (std::find(buttons.begin(), buttons.end(), a) == buttons.end())
        fail(QStringLiteral("The script answers %1 to %2, which has no such button")
                 .arg(answerName(a), describeShown(copy)),
             copy, false);
    return a;
}

std::optional<QString> ScriptedInteraction::inputBox(const QString& prompt, const QString& title,
                                                     const QString& defaultText) {
    Shown copy = remember({Shown::Kind::InputBox, title, prompt, {}, 0, {}});
    Step* step = take(copy);
    // A step with no text accepts the default, like a user who just presses OK; only cancel gives
    // nullopt.
    std::optional<QString> result = defaultText;
    if (step)
        result = step->cancelled ? std::nullopt : std::optional<QString>(step->text.value_or(defaultText));
    lastShown().answer = result ? QVariant(*result) : QVariant();
    return result;
}

std::optional<QString> ScriptedInteraction::fileDialog(const FileDialogRequest& r) {
    Shown copy = remember({Shown::Kind::FileDialog, r.title, r.fileName, {}, r.flags, {}});
    Step* step = take(copy);
    std::optional<QString> result;
    if (step && !step->cancelled && step->text) {
        // Only a save gets the extension: "plan" with "opb" gives "plan.opb", while an open
        // returns the text as scripted.
        result = r.kind == FileDialogRequest::Kind::Save ? withDefaultExtension(*step->text, r.defaultExt)
                                                         : *step->text;
    }
    lastShown().answer = result ? QVariant(*result) : QVariant();
    return result;
}

std::optional<QString> ScriptedInteraction::browseForFolder(const QString& title, const QString& start) {
    Shown copy = remember({Shown::Kind::FolderDialog, title, start, {}, 0, {}});
    Step* step = take(copy);
    std::optional<QString> result;
    if (step && !step->cancelled && step->text) result = *step->text;
    lastShown().answer = result ? QVariant(*result) : QVariant();
    return result;
}

bool ScriptedInteraction::printDialog(PrintDialogRequest& r) {
    Shown copy = remember({Shown::Kind::PrintDialog, r.title, r.printerName, {}, r.flags, {}});
    Step* step = take(copy);
    // The callback gets the caller's own request and may change it in place; a step without a
    // callback counts as cancelled.
    const bool ok = step && step->print && !step->cancelled ? step->print(r) : false;
    lastShown().answer = ok;
    return ok;
}

bool ScriptedInteraction::pageSetupDialog(PageSetupRequest& r) {
    Shown copy = remember({Shown::Kind::PageSetup, {}, {}, {}, 0, {}});
    Step* step = take(copy);
    const bool ok = step && step->pageSetup && !step->cancelled ? step->pageSetup(r) : false;
    lastShown().answer = ok;
    return ok;
}

QAction* ScriptedInteraction::popupMenu(QMenu& menu, QPoint) {
    Shown copy = remember({Shown::Kind::PopupMenu, menu.title(), {}, menu.objectName(), 0, {}});
    Step* step = take(copy);
    if (!step || step->cancelled || !step->text) return nullptr;
    QAction* action = findAction(menu, *step->text);
    if (!action || !action->isEnabled())
        fail(QStringLiteral("The popup %1 has no enabled entry \"%2\"").arg(describeShown(copy), *step->text),
             copy, false);
    // Recorded before the trigger, because a handler may open another dialog, and lastShown would
    // then be that dialog's entry.
    lastShown().answer = action->objectName().isEmpty() ? action->text() : action->objectName();
    // QMenu::exec triggers the chosen action as well as returning it.
    action->trigger();
    emit menu.triggered(action);
    return action;
}

void ScriptedInteraction::runModal(QWidget& form) {
    Shown copy = remember({Shown::Kind::ModalForm, form.windowTitle(), {}, form.objectName(), 0, {}});
    // The script may close and delete the form, so after drive it is reached only through this
    // pointer, which turns null when the widget is destroyed.
    QPointer<QWidget> guard(&form);
    if (liveModal_) return runLive(form, copy);
    // Shown before the step is looked up, so drive meets a visible form; a failed lookup has to
    // hide it again.
    form.show();
    Step* step = nullptr;
    try {
        step = take(copy);
    } catch (...) {
        if (guard) guard->hide();
        throw;
    }
    if (!step || !step->drive) {
        form.hide();
        return;
    }
    try {
        step->drive(form);
    } catch (...) {
        if (guard && guard->isVisible()) guard->hide();
        throw;
    }
    // The script has to close the form itself. One left open is hidden first, so that the failure
    // leaves no window behind.
    if (guard && guard->isVisible()) {
        guard->hide();
        fail(QStringLiteral("The modal form \"%1\" is still shown after its script").arg(copy.formName), copy,
             false);
    }
}

void ScriptedInteraction::runLive(QWidget& form, Shown& shown) {
    // Taken before the loop starts, so an unexpected form throws here, outside the event loop.
    Step* step = take(shown);
    QPointer<QWidget> guard(&form);
    // Nothing may escape through the event loop: a failure of the script is kept and thrown after it.
    std::exception_ptr failure;
    bool leftShown = false;
    runModalLoop(form, [&] {
        if (!guard) return;
        if (step && step->drive) {
            try {
                step->drive(form);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (guard && guard->isVisible()) {
            // Only a drive that ran to its end is blamed: a form without one is closed quietly,
            // and after a throw the kept exception is the one to report.
            leftShown = step && step->drive && !failure;
            guard->hide();
        }
    });
    if (failure) std::rethrow_exception(failure);
    if (leftShown)
        fail(QStringLiteral("The modal form \"%1\" is still shown after its script").arg(shown.formName),
             shown, false);
}

// A beep needs no step and cannot fail the script; it is only recorded.
void ScriptedInteraction::beep() {
    remember({Shown::Kind::Beep, {}, {}, {}, 0, {}});
}

}  // namespace oxl::ui
