#pragma once
// The platform of tests: fixed work area, locale, fonts, printers and clock; help calls and window
// activations are recorded, not carried out. Owns a strict ScriptedInteraction and per-user
// settings in a temporary folder. Becomes the current platform while it exists.
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <vector>

#include "platform/os/platform.h"
#include "platform/ui/scripted_interaction.h"

namespace oxl::testkit {

using ui::ScriptedInteraction;

// Help calls, recorded.
class RecordingHelpService : public os::HelpService {
public:
    struct Call {
        QString what;  // "topic", "contents", "macro", "quit"
        QString helpFile;
        int32_t context = 0;
        QString macro;
    };
    bool showTopic(QWidget* owner, const QString& helpFile, int32_t context) override;
    bool showContents(QWidget* owner, const QString& helpFile) override;
    void runMacro(QWidget* owner, const QString& helpFile, const QString& macro) override;
    void quit(QWidget* owner, const QString& helpFile) override;
    std::vector<Call> calls;
};

class FakePlatform : public os::Platform {
public:
    FakePlatform();
    ~FakePlatform() override;

    // What the fake answers; tests change these freely.
    QRect workArea{0, 0, 1024, 738};
    QSize screen{1024, 768};
    int language = 0x0409;
    int charset = 0;
    QString systemFont = QStringLiteral("DejaVu Sans");
    QStringList fonts{QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans")};
    std::map<int, QString> languageFonts;            // primary language (id & 1023) -> family of its script
    std::map<QString, os::PrinterMetrics> printers;  // none installed by default
    QDateTime clock{QDate(2026, 1, 15), QTime(10, 30, 0)};
    bool anotherInstance = false;
    QString program, config, data;  // folders; default: below the temporary folder
    QStringList activations;        // titles asked for by activateWindowByTitle
    std::vector<std::pair<QWidget*, bool>> topmostCalls;

    ScriptedInteraction& script() { return interaction_; }
    RecordingHelpService& helpRecord() { return help_; }
    QString root() const { return temp_.path(); }
    void addPrinter(const QString& name, int dpi, int printableWidthDots, int printableHeightDots);

    ui::Interaction& interaction() override { return interaction_; }
    os::UserSettings& userSettings() override { return *settings_; }
    os::HelpService& help() override { return help_; }
    QRect workAreaPixels() const override { return workArea; }
    QSize screenPixels() const override { return screen; }
    int languageId() const override { return language; }
    int userLocaleCharset() const override { return charset; }
    QString systemUiFontFamily() const override { return systemFont; }
    bool fontExists(QString& face) const override;
    QStringList scalableFontFamilies() const override { return fonts; }
    QString familyForLanguage(int languageId) const override;
    void setTopmost(QWidget& window, bool on) override;
    bool activateWindowByTitle(const QString& title, bool restoreMinimised = true) override;
    int registerWindowMessage(const QString& name) override { return messages_.registerName(name); }
    int registerClipboardFormat(const QString& name) override { return formats_.registerName(name); }
    QString mimeTypeOfFormat(int format) const override;
    QStringList printerNames() const override;
    os::PrinterMetrics printerMetrics(const QString& printer) const override;
    QDateTime now() const override { return clock; }
    bool previousInstanceRunning() override { return anotherInstance; }
    QString programFolder() const override { return program; }
    QString configFolder() const override { return config; }
    QString dataFolder() const override { return data; }
    QString tempFolder() const override { return temp_.path() + QStringLiteral("/tmp/"); }

private:
    QTemporaryDir temp_;
    ScriptedInteraction interaction_;
    RecordingHelpService help_;
    std::unique_ptr<os::UserSettings> settings_;
    os::NameRegistry messages_, formats_;
    os::Platform* previous_ = nullptr;
};

}  // namespace oxl::testkit
