// The program's file dialogs as a user meets them: Qt's own dialog (the one a real session shows), driven
// from inside its modal loop as a person would: the file name typed and Enter pressed, or Escape. Every
// other question goes to the script (lenient: default answers).
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <optional>

#include "main/app/startup.h"
#include "platform/ui/scripted_interaction.h"
#include "platform/ui/widget_interaction.h"

namespace oxl::bench {

class RealFileDialogs : public ui::ScriptedInteraction {
public:
    RealFileDialogs() { setLenient(true); }
    // The next file dialog is cancelled with Escape.
    void cancelNext() { answer_.reset(), pending_ = true; }
    // The next file dialog gets this name typed into it, and Enter.
    void typeNext(const QString& file) { answer_ = file, pending_ = true; }
    int shown() const { return shown_; }

    std::optional<QString> fileDialog(const ui::FileDialogRequest& r) override {
        if (!pending_) return ScriptedInteraction::fileDialog(r);
        pending_ = false;
        ++shown_;
        tries_ = 0;
        QTimer::singleShot(0, [this] { drive(); });
        const std::optional<QString> chosen = widgets_.fileDialog(r);
        // What the dialog recorded is the bench's own, as the script's record is.
        widgets_.clearRecord();
        return chosen;
    }

private:
    void drive() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            // Not up yet: a moment later (the dialog shows from inside its own loop).
            if (++tries_ < 500) QTimer::singleShot(2, [this] { drive(); });
            return;
        }
        if (!answer_) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) {
            dialog->reject();
            return;
        }
        name->setFocus();
        name->setText(*answer_);
        QTest::keyClick(name, Qt::Key_Return);
    }
    ui::WidgetInteraction widgets_;
    std::optional<QString> answer_;
    bool pending_ = false;
    int shown_ = 0, tries_ = 0;
};

}  // namespace oxl::bench
