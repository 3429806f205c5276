#pragma once
// The interaction service of a real session: Qt's dialogs, shown modally.
#include <QPointer>
#include <functional>
#include <utility>

#include "platform/ui/interaction.h"

class QFileDialog;

namespace oxl::ui {

class OXL_UI_EXPORT WidgetInteraction : public Interaction {
public:
    WidgetInteraction();
    ~WidgetInteraction() override;
    WidgetInteraction(const WidgetInteraction&) = delete;
    WidgetInteraction& operator=(const WidgetInteraction&) = delete;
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
    // One file dialog of each kind (open, save, folder), made at first use and shown again for every later
    // request: Qt's widget file dialog leaves some heap behind with every instance it makes.
    QFileDialog& reusedDialog(QPointer<QFileDialog>& slot);
    QPointer<QFileDialog> openDialog_, saveDialog_, folderDialog_;
    // The record is bounded: a session shows dialogs all day and nothing reads back far; it starts again
    // once it holds 64.
    void note(Shown s) {
        if (record().size() >= 64) clearRecord();
        remember(std::move(s));
    }
};

// Shows the form application-modal and runs a local event loop until the form is hidden or destroyed;
// whileShown, when given, runs once from inside that loop (a test's hand on the shown form).
OXL_UI_EXPORT void runModalLoop(QWidget& form, const std::function<void()>& whileShown = {});

}  // namespace oxl::ui
