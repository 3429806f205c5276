/*
 * Holds the pointer to the process's current Platform, and the free functions a Platform can be
 * built from. Locales are turned into Windows language ids through a table searched from the top,
 * and into character sets through a switch. Windows are found by title among Qt's top-level
 * widgets, then restored, raised or kept on top. The folder functions read environment variables
 * first and fall back to fixed places. Apart from the current pointer and each NameRegistry's own
 * tables, nothing is remembered between calls.
 */
#include "platform/os/platform.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

#include "platform/compat/paths.h"

namespace oxl::os {

namespace {

// The one platform of the process, like the operating system it stands in for.
Platform* g_current = nullptr;

struct LanguageRow {
    QLocale::Language language;
    QLocale::Territory territory;  // AnyTerritory: the language's default
    int id;
};

// The order matters, as the first matching row wins: a language's AnyTerritory row must stand
// after its rows for single territories, or it would hide them. German in Austria gives 0x0C07,
// while German in Germany has no row of its own and falls through to 0x0407.
constexpr LanguageRow kLanguages[] = {
    {QLocale::Chinese, QLocale::Taiwan, 0x0404},
    {QLocale::Chinese, QLocale::China, 0x0804},
    {QLocale::Chinese, QLocale::HongKong, 0x0C04},
    {QLocale::Chinese, QLocale::Singapore, 0x1004},
    {QLocale::Chinese, QLocale::Macau, 0x1404},
    {QLocale::Chinese, QLocale::AnyTerritory, 0x0804},
    {QLocale::Japanese, QLocale::AnyTerritory, 0x0411},
    {QLocale::Korean, QLocale::AnyTerritory, 0x0412},
    {QLocale::English, QLocale::UnitedStates, 0x0409},
    {QLocale::English, QLocale::UnitedKingdom, 0x0809},
    {QLocale::English, QLocale::Australia, 0x0C09},
    {QLocale::English, QLocale::Canada, 0x1009},
    {QLocale::English, QLocale::AnyTerritory, 0x0409},
    {QLocale::German, QLocale::Switzerland, 0x0807},
    {QLocale::German, QLocale::Austria, 0x0C07},
    {QLocale::German, QLocale::AnyTerritory, 0x0407},
    {QLocale::French, QLocale::Belgium, 0x080C},
    {QLocale::French, QLocale::Canada, 0x0C0C},
    {QLocale::French, QLocale::Switzerland, 0x100C},
    {QLocale::French, QLocale::AnyTerritory, 0x040C},
    {QLocale::Italian, QLocale::AnyTerritory, 0x0410},
    {QLocale::Spanish, QLocale::Mexico, 0x080A},
    {QLocale::Spanish, QLocale::AnyTerritory, 0x0C0A},
    {QLocale::Portuguese, QLocale::Brazil, 0x0416},
    {QLocale::Portuguese, QLocale::AnyTerritory, 0x0816},
    {QLocale::Dutch, QLocale::Belgium, 0x0813},
    {QLocale::Dutch, QLocale::AnyTerritory, 0x0413},
    {QLocale::Swedish, QLocale::AnyTerritory, 0x041D},
    {QLocale::Danish, QLocale::AnyTerritory, 0x0406},
    {QLocale::NorwegianBokmal, QLocale::AnyTerritory, 0x0414},
    {QLocale::Finnish, QLocale::AnyTerritory, 0x040B},
    {QLocale::Polish, QLocale::AnyTerritory, 0x0415},
    {QLocale::Czech, QLocale::AnyTerritory, 0x0405},
    {QLocale::Slovak, QLocale::AnyTerritory, 0x041B},
    {QLocale::Hungarian, QLocale::AnyTerritory, 0x040E},
    {QLocale::Romanian, QLocale::AnyTerritory, 0x0418},
    {QLocale::Croatian, QLocale::AnyTerritory, 0x041A},
    {QLocale::Slovenian, QLocale::AnyTerritory, 0x0424},
    {QLocale::Russian, QLocale::AnyTerritory, 0x0419},
    {QLocale::Ukrainian, QLocale::AnyTerritory, 0x0422},
    {QLocale::Bulgarian, QLocale::AnyTerritory, 0x0402},
    {QLocale::Greek, QLocale::AnyTerritory, 0x0408},
    {QLocale::Turkish, QLocale::AnyTerritory, 0x041F},
    {QLocale::Hebrew, QLocale::AnyTerritory, 0x040D},
    {QLocale::Arabic, QLocale::AnyTerritory, 0x0401},
    {QLocale::Thai, QLocale::AnyTerritory, 0x041E},
    {QLocale::Lithuanian, QLocale::AnyTerritory, 0x0427},
    {QLocale::Latvian, QLocale::AnyTerritory, 0x0426},
    {QLocale::Estonian, QLocale::AnyTerritory, 0x0425},
};

}  // namespace

Platform::~Platform() {
    // Only the platform that is still current clears the pointer; one already replaced through
    // setCurrent leaves its successor in place.
    if (g_current == this) g_current = nullptr;
}

Platform& Platform::current() {
    // A library reached without a platform must ask hasCurrent() first; going on would crash later.
    if (!g_current) qFatal("Platform::current: no platform has been created");
    return *g_current;
}

bool Platform::hasCurrent() {
    return g_current != nullptr;
}

// The pointer is only stored, not owned: the previous platform is neither deleted nor changed, so
// a caller can put it back with a second call.
Platform* Platform::setCurrent(Platform* p) {
    Platform* previous = g_current;
    g_current = p;
    return previous;
}

int languageIdOf(const QLocale& locale) {
    const auto language = locale.language();
    const auto territory = locale.territory();
    // Traditional script decides before the territory does: such a locale in Singapore would
    // otherwise match 0x1004, and one in Malaysia the general Chinese row, 0x0804. Taiwan, Hong
    // Kong and Macau are left to their own rows.
    if (language == QLocale::Chinese && territory != QLocale::Taiwan && territory != QLocale::HongKong &&
        territory != QLocale::Macau && locale.script() == QLocale::TraditionalChineseScript)
        return 0x0404;
    for (const auto& row : kLanguages)
        if (row.language == language &&
            (row.territory == territory || row.territory == QLocale::AnyTerritory))
            return row.id;
    // A language without a row, the "C" locale among them, counts as US English.
    return 0x0409;
}

int charsetOf(const QLocale& locale) {
    switch (locale.language()) {
        case QLocale::Japanese:
            return 128;
        case QLocale::Korean:
            return 129;
        case QLocale::Chinese:
            // Either sign is enough for 136: the Traditional script, or one of the three
            // territories. Chinese in China or Singapore in simplified script gives 134.
            return locale.script() == QLocale::TraditionalChineseScript ||
                           locale.territory() == QLocale::Taiwan || locale.territory() == QLocale::HongKong ||
                           locale.territory() == QLocale::Macau
                       ? 136
                       : 134;
        case QLocale::Greek:
            return 161;
        case QLocale::Turkish:
            return 162;
        case QLocale::Hebrew:
            return 177;
        case QLocale::Arabic:
            return 178;
        case QLocale::Lithuanian:
        case QLocale::Latvian:
        case QLocale::Estonian:
            return 186;
        case QLocale::Thai:
            return 222;
        case QLocale::Polish:
        case QLocale::Czech:
        case QLocale::Slovak:
        case QLocale::Hungarian:
        case QLocale::Romanian:
        case QLocale::Croatian:
        case QLocale::Slovenian:
            return 238;
        default:
            break;
    }
    // Asked only for languages without a case above, so that the script settles it: Russian gives
    // 204, and so does Serbian in Cyrillic, while Serbian in Latin script gives 0.
    if (locale.script() == QLocale::CyrillicScript) return 204;
    return 0;
}

// Names are never removed, so the table's size gives the next unused number: the first name gets
// 0xC000, the second 0xC001. A name that differs only in case finds the earlier entry and gets its
// number again, and names_ keeps the first spelling.
int NameRegistry::registerName(const QString& name) {
    const QString key = name.toUpper();
    if (auto it = numbers_.constFind(key); it != numbers_.constEnd()) return it.value();
    const int number = 0xC000 + static_cast<int>(numbers_.size());
    numbers_.insert(key, number);
    names_.insert(number, name);
    return number;
}

QString NameRegistry::nameOf(int number) const {
    // The mask lets a number through that was sign-extended from 16 bits: -16384 becomes 0xC000
    // again.
    return names_.value(number & 0xFFFF);
}

QString clipboardMimeType(const QString& formatName) {
    // Lower case gives spellings that differ only in case the same type, just as the registry
    // gives them the same number.
    return QStringLiteral("application/x-oxlen-") + formatName.toLower();
}

QWidget* findTopLevelWidgetByTitle(const QString& title) {
    QWidget* hidden = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowTitle() != title) continue;
        if (w->isVisible()) return w;
        // The first hidden match is only kept in reserve; the search goes on, as a visible window
        // with the same title may still follow.
        if (!hidden) hidden = w;
    }
    return hidden;
}

bool activateTopLevelByTitle(const QString& title, bool restoreMinimised) {
    QWidget* w = findTopLevelWidgetByTitle(title);
    if (!w) return false;
    if (w->isMinimized()) {
        // True means that a window has the title, not that it was activated: here it stays
        // minimised and nothing is raised.
        if (!restoreMinimised) return true;
        // Only the minimised bit is cleared, so a window that was maximised before comes back
        // maximised.
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    }
    if (!w->isVisible()) w->show();
    w->raise();
    w->activateWindow();
    return true;
}

void applyTopmost(QWidget& window, bool on) {
    // Put into the top-most layer, a shown window stands at the top of it, as the window system's topmost
    // position puts it: a window manager may have taken it in below the window that has the focus.
    auto toTop = [&] {
        // Does nothing when the hint is being taken away, or for a hidden or minimised window.
        if (on && window.isVisible() && !window.isMinimized()) window.raise();
    };
    const bool isOn = window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    // With the hint already as wanted the flags stay untouched, but asking for topmost again still
    // brings the window to the front.
    if (isOn == on) {
        toTop();
        return;
    }
    if (QWindow* handle = window.windowHandle(); handle && window.isVisible()) {
        // A shown window changes the hint in place: hidden and shown again it could be left unmapped by a
        // window manager, and a modal show would take the hide for its end.
        const Qt::WindowFlags flags = on ? window.windowFlags() | Qt::WindowStaysOnTopHint
                                         : window.windowFlags() & ~Qt::WindowStaysOnTopHint;
        // This call only records the flags in the widget, without touching the native window,
        // which gets them in the next line. Both are needed: without the record, windowFlags()
        // would still give the old hint and the next call would compare against it.
        window.overrideWindowFlags(flags);
        handle->setFlags(flags);
        toTop();
        return;
    }
    // Position and visibility are read first, because changing the flag below hides the window and
    // may lose its place. This way serves windows that are hidden or have no native window yet.
    const QRect geometry = window.geometry();
    const bool visible = window.isVisible();
    window.setWindowFlag(Qt::WindowStaysOnTopHint, on);  // hides the window
    window.setGeometry(geometry);
    if (visible) window.show();
    toTop();
}

namespace {
// A relative value is ignored like an empty one: XDG_CONFIG_HOME set to "conf" still gives
// .config/oxlen2000 in the home folder, so the result does not depend on the working directory.
QString xdgFolder(const char* variable, const QString& fallback) {
    QString base = qEnvironmentVariable(variable);
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + fallback;
    return base + QStringLiteral("/oxlen2000");
}
}  // namespace

QString defaultConfigFolder() {
    return xdgFolder("XDG_CONFIG_HOME", QStringLiteral("/.config"));
}
QString defaultDataFolder() {
    return xdgFolder("XDG_DATA_HOME", QStringLiteral("/.local/share"));
}

// Three places in order: OXLEN_HOME as it stands, without a check that it exists; then the shared
// folder beside the program's own, so /usr/bin leads to /usr/share/oxlen2000, if that exists; last
// the program's own folder. The application object must exist by then, as Qt finds the program's
// folder through it.
QString defaultProgramFolder() {
    const QString home = qEnvironmentVariable("OXLEN_HOME");
    if (!home.isEmpty()) return home;
    const QString exeFolder = QCoreApplication::applicationDirPath();
    const QString shared = QDir::cleanPath(exeFolder + QStringLiteral("/../share/oxlen2000"));
    if (QDir(shared).exists()) return shared;
    return exeFolder;
}

QString defaultLockFile() {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A variable that names a missing folder counts as unset, since no lock file could be created
    // there.
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::tempPath();
    return folder + QStringLiteral("/oxlen2000.lock");
}

QString settingsFileFor(const QString& commandLineFolder, const QString& configFolder) {
    const QString name = QStringLiteral("OXLEN2K.INI");
    const QString folder = compat::paths::fromStored(commandLineFolder.trimmed());
    if (!folder.isEmpty() && compat::paths::isUsableFolder(folder)) {
        const QString absolute = QDir(folder).absolutePath();
        const QString existing = compat::paths::findNoCase(absolute, name);
        // A file already there keeps its own spelling, such as "oxlen2k.ini", so that no second
        // settings file appears beside it on a case-sensitive file system.
        return existing.isEmpty() ? compat::paths::join(absolute, name) : QDir(existing).absolutePath();
    }
    // Reached for an empty or unusable command-line folder; here no other spelling of the name is
    // searched for.
    return compat::paths::join(QDir(configFolder).absolutePath(), name);
}

QString pluginFolderOf(const QString& programFolder) {
    return compat::paths::join(programFolder, QStringLiteral("plugins"));
}

}  // namespace oxl::os
