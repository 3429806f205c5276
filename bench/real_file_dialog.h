// The program's file dialogs as a user meets them: Qt's own dialog (the one a real session shows), driven
// from inside its modal loop as a person would: the file name typed and Enter pressed, or Escape. Every
// other question goes to the script (lenient: default answers). On an X server (the xcb platform) the keys
// come through the server (xdotool), as a person's do; elsewhere they are made inside Qt.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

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
    static bool underX() { return QGuiApplication::platformName() == QLatin1String("xcb"); }
    // The words a figure line adds when its keys came through the X server.
    static std::string whereKeys() { return underX() ? " (under X, keys through the server)" : ""; }

    std::optional<QString> fileDialog(const ui::FileDialogRequest& r) override {
        if (!pending_) return ScriptedInteraction::fileDialog(r);
        pending_ = false;
        ++shown_;
        tries_ = 0;
        resent_ = 0;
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
        if (underX()) {
            // The keys go to the window that has the focus: the dialog, once the window manager gave it.
            if (!dialog->isActiveWindow() && ++tries_ < 5000) {
                QTimer::singleShot(2, [this] { drive(); });
                return;
            }
            if (!answer_)
                xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            else {
                // Whatever the name box holds is replaced by the name typed.
                xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
                xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"), *answer_});
                answerReplace();
                xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            }
            // A key the server gave another window (the focus moving meanwhile) is sent again.
            QPointer<QFileDialog> shown(dialog);
            QTimer::singleShot(1000, [this, shown] {
                if (shown && shown->isVisible() && QApplication::activeModalWidget() == shown &&
                    ++resent_ < 5)
                    drive();
            });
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
        answerReplace();
        QTest::keyClick(name, Qt::Key_Return);
    }
    // Qt's own "replace it?" question of a Save As over a file: Yes. The keys through the server arrive
    // a moment later, so the question is looked for a while.
    static void answerReplace(int tries = 60) {
        QTimer::singleShot(50, [tries] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
                return;
            }
            if (tries > 0 && qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                answerReplace(tries - 1);
        });
    }
    // Run as a plain child process: a QProcess would leave heap of its own in the figure.
    static void xdotool(const QStringList& args) {
        std::vector<std::string> words{"xdotool"};
        for (const QString& a : args) words.push_back(a.toStdString());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::fprintf(stderr, "xdotool failed\n");
    }
    ui::WidgetInteraction widgets_;
    std::optional<QString> answer_;
    bool pending_ = false;
    int shown_ = 0, tries_ = 0, resent_ = 0;
};

}  // namespace oxl::bench
