#pragma once
// The stand-ins of the operating-system calls the windows and modules make. One Platform exists per
// process; the program creates a QtPlatform, a test a testkit::FakePlatform.
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "oxl_os_export.h"
#include "platform/os/help.h"
#include "platform/os/user_settings.h"

class QWidget;

namespace oxl::ui {
class Interaction;
}

namespace oxl::os {

struct PrinterMetrics {
    QString name;
    int dpiX = 0, dpiY = 0;
    int printableWidthDots = 0, printableHeightDots = 0;
};

class OXL_OS_EXPORT Platform {
public:
    static Platform& current();  // set by whoever creates the platform (program or test)
    static bool hasCurrent();    // false in a program that loaded one of our libraries without it
    // Makes p the current platform and returns the previous one (nullptr: none).
    static Platform* setCurrent(Platform* p);

    virtual ~Platform();
    virtual ui::Interaction& interaction() = 0;
    virtual UserSettings& userSettings() = 0;
    virtual HelpService& help() = 0;
    // screen and locale
    virtual QRect workAreaPixels() const = 0;
    virtual QSize screenPixels() const = 0;
    virtual int languageId() const = 0;  // Windows language id of the system locale
    virtual int userLocaleCharset() const = 0;
    virtual QString systemUiFontFamily() const = 0;
    virtual bool fontExists(QString& face) const = 0;  // replaces face by the database's spelling
    // The outline font families a user may pick for texts drawn at any size (no private families).
    virtual QStringList scalableFontFamilies() const = 0;
    // The first font family that shows the script of a language (Chinese, Japanese, Korean ...); "" when
    // the font database has none. The user-interface font falls back to it before the Western faces.
    virtual QString familyForLanguage(int languageId) const = 0;
    // windows
    virtual void setTopmost(QWidget& window, bool on) = 0;
    // restoreMinimised false: a minimised window stays minimised (the window system would show it to give
    // it the focus) and only a shown one is raised and activated.
    virtual bool activateWindowByTitle(const QString& title, bool restoreMinimised = true) = 0;
    // registries
    virtual int registerWindowMessage(const QString& name) = 0;
    virtual int registerClipboardFormat(const QString& name) = 0;
    virtual QString mimeTypeOfFormat(int format) const = 0;
    // printers, time, locations
    virtual QStringList printerNames() const = 0;
    virtual PrinterMetrics printerMetrics(const QString& printer) const = 0;
    virtual QDateTime now() const = 0;
    virtual bool previousInstanceRunning() = 0;
    virtual QString programFolder() const = 0;
    virtual QString configFolder() const = 0;
    virtual QString dataFolder() const = 0;
    virtual QString tempFolder() const = 0;  // with a trailing "/"
};

// Windows language id and character set of a locale (0x0409 and 0 for what the tables do not know).
OXL_OS_EXPORT int languageIdOf(const QLocale& locale);
OXL_OS_EXPORT int charsetOf(const QLocale& locale);

// Stable numbers from 0xC000 per name (case-insensitive), as the window system handed out for registered
// messages and clipboard formats.
class OXL_OS_EXPORT NameRegistry {
public:
    int registerName(const QString& name);
    QString nameOf(int number) const;  // compared modulo 0x10000; "" when unknown
private:
    QHash<QString, int> numbers_;  // keyed by the upper-cased name
    QHash<int, QString> names_;    // as first registered
};
OXL_OS_EXPORT QString clipboardMimeType(const QString& formatName);  // "application/x-oxlen-" + lower case

// The process's top-level windows by exact title (visible ones first).
OXL_OS_EXPORT QWidget* findTopLevelWidgetByTitle(const QString& title);
// Restores a minimised window (unless restoreMinimised is false: it is then left as it is), raises and
// activates it; never sends a key. False when no window has the title.
OXL_OS_EXPORT bool activateTopLevelByTitle(const QString& title, bool restoreMinimised = true);
// Toggles Qt::WindowStaysOnTopHint keeping geometry and visibility.
OXL_OS_EXPORT void applyTopmost(QWidget& window, bool on);

// Locations of the per-user files.
OXL_OS_EXPORT QString defaultConfigFolder();  // $XDG_CONFIG_HOME/oxlen2000
OXL_OS_EXPORT QString defaultDataFolder();    // $XDG_DATA_HOME/oxlen2000
OXL_OS_EXPORT QString defaultProgramFolder();
OXL_OS_EXPORT QString defaultLockFile();  // $XDG_RUNTIME_DIR/oxlen2000.lock, or the temporary folder
// The settings file "OXLEN2K.INI": in the folder given on the command line when it is usable (an existing
// file found whatever its case), otherwise in the configuration folder; always an absolute path.
OXL_OS_EXPORT QString settingsFileFor(const QString& commandLineFolder, const QString& configFolder);
OXL_OS_EXPORT QString pluginFolderOf(const QString& programFolder);  // <program folder>/plugins

}  // namespace oxl::os
