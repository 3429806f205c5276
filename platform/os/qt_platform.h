#pragma once
// The platform of a real session, on Qt.
#include <QLockFile>
#include <memory>

#include "platform/os/platform.h"

namespace oxl::os {

// The main program's single-instance lock: a QLockFile held for the life of the object.
class OXL_OS_EXPORT SingleInstanceLock {
public:
    explicit SingleInstanceLock(const QString& lockFile = defaultLockFile());
    bool anotherInstanceRunning();  // takes the lock on the first call; true when another process holds it
private:
    QLockFile lock_;
    int state_ = -1;  // -1 not asked yet, 0 we hold it, 1 held elsewhere
};

class OXL_OS_EXPORT QtPlatform : public Platform {
public:
    // The interaction service is created by the program (oxl_ui sits above this library).
    explicit QtPlatform(ui::Interaction& interaction);
    ~QtPlatform() override;

    ui::Interaction& interaction() override { return interaction_; }
    UserSettings& userSettings() override { return *userSettings_; }
    HelpService& help() override { return *help_; }
    QRect workAreaPixels() const override;
    QSize screenPixels() const override;
    int languageId() const override;
    int userLocaleCharset() const override;
    QString systemUiFontFamily() const override;
    bool fontExists(QString& face) const override;
    QStringList scalableFontFamilies() const override;
    QString familyForLanguage(int languageId) const override;
    void setTopmost(QWidget& window, bool on) override { applyTopmost(window, on); }
    bool activateWindowByTitle(const QString& title, bool restoreMinimised = true) override {
        return activateTopLevelByTitle(title, restoreMinimised);
    }
    int registerWindowMessage(const QString& name) override { return messages_.registerName(name); }
    int registerClipboardFormat(const QString& name) override { return formats_.registerName(name); }
    QString mimeTypeOfFormat(int format) const override;
    QStringList printerNames() const override;
    PrinterMetrics printerMetrics(const QString& printer) const override;
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    bool previousInstanceRunning() override { return lock_.anotherInstanceRunning(); }
    QString programFolder() const override { return defaultProgramFolder(); }
    QString configFolder() const override { return defaultConfigFolder(); }
    QString dataFolder() const override { return defaultDataFolder(); }
    QString tempFolder() const override;

private:
    ui::Interaction& interaction_;
    std::unique_ptr<UserSettings> userSettings_;
    std::unique_ptr<HtmlHelpService> help_;
    NameRegistry messages_, formats_;
    SingleInstanceLock lock_;
};

// The font-database lookups both platforms share.
OXL_OS_EXPORT bool fontDatabaseHas(QString& face);
OXL_OS_EXPORT QStringList fontDatabaseScalableFamilies();
OXL_OS_EXPORT QString fontDatabaseFamilyForLanguage(int languageId);

}  // namespace oxl::os
