/*
 * Reads and writes settings in an INI file and answers small questions about messages, text, paths
 * and angles. Each read, write or delete goes through Impl::store(), which asks fileInUse() for
 * the path and opens another INI object only when that path differs from the one it holds. The
 * path comes from SetFileName, else from the kernel string in builds with the kernel, else from
 * the default in the user's configuration folder. Message rests instead on the process-wide
 * localisation table, so its answer changes when that table is loaded or released.
 */
#include "platform/shr/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstring>

#include "platform/compat/codec.h"
#include "platform/compat/inifile.h"
#include "platform/compat/paths.h"
#include "platform/shr/localisation.h"

#ifdef OXL_SHR_WITH_KERNEL
#include "oxlkrn/kernel.h"
#endif

namespace oxl::shr {

namespace paths = compat::paths;

namespace {

QString configFolder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // XDG base directories ignore a relative value.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = paths::join(QDir::homePath(), ".config");
    return paths::join(base, QStringLiteral("oxlen2000"));
}

// The program folder: $OXLEN_HOME, else the installed data folder beside the binaries, else their folder.
QString programFolder() {
    const QString home = qEnvironmentVariable("OXLEN_HOME");
    if (!home.isEmpty()) return paths::withoutTrailingSeparator(home);
    // applicationDirPath() needs a living application object; without one the folder comes from
    // the /proc link to the running binary.
    const QString exeFolder =
        QCoreApplication::instance()
            ? QCoreApplication::applicationDirPath()
            : paths::folderOf(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    // Binaries in /usr/bin give /usr/share/oxlen2000 once the ".." is cleaned away.
    const QString shared = QDir::cleanPath(paths::join(exeFolder, QStringLiteral("../share/oxlen2000")));
    if (QFileInfo(shared).isDir()) return shared;
    return exeFolder;
}

}  // namespace

QString SettingsService::DefaultFileName() {
    return QDir::cleanPath(paths::join(configFolder(), QStringLiteral("OXLEN2K.INI")));
}

QString SettingsService::ResolveFileName(const QString& path) {
    const QString text = path.trimmed();
    if (text.isEmpty()) return DefaultFileName();
    // Mapping must come before the "/" test: a stored path such as Q:\CFG\X.INI has no "/" until
    // it is mapped and would pass for a bare name.
    QString native = paths::fromStored(text);
    // A bare file name means the default settings file, never a file in the current folder.
    if (!native.contains(u'/')) return DefaultFileName();
    if (!QDir::isAbsolutePath(native)) native = paths::join(configFolder(), native);
    native = QDir::cleanPath(native);
    // A path that exists exactly as spelled wins; the search without regard to letter case is only
    // the second try.
    if (!QFileInfo::exists(native)) native = paths::resolveNoCase(QString(), native);
    return native;
}

struct SettingsService::Impl {
    // Once true it stays true, so from then on the kernel string is no longer consulted.
    bool fileSet = false;
    QString file;
    double unitScale = 100000.0;

    QString fileInUse() const {
        if (fileSet) return file;
#ifdef OXL_SHR_WITH_KERNEL
        // Until a file is named, the one the main program published for every module.
        if (const char* published = E_GetString("IniFile"); published && *published)
            return ResolveFileName(QFile::decodeName(published));
#endif
        return DefaultFileName();
    }

    // Kept between calls, so the file is parsed again only when it changes on disk.
    mutable std::shared_ptr<compat::IniFile> ini;

    // The path is worked out anew on each call, so a changed kernel string or a new SetFileName
    // takes effect at the next access without any reset. The local name hides the member, which
    // holds a path only when fileSet is true.
    std::shared_ptr<compat::IniFile> store() const {
        const QString file = fileInUse();
        if (!ini || ini->path() != file) ini = compat::IniFile::open(file);
        return ini;
    }
};

SettingsService::SettingsService() : d(std::make_unique<Impl>()) {}

SettingsService::~SettingsService() = default;

void SettingsService::SetFileName(const QString& path) {
    d->file = ResolveFileName(path);
    d->fileSet = true;
}

QString SettingsService::GetFileName() const {
    return d->fileInUse();
}

QString SettingsService::ReadSetting(const QString& section, const QString& key, const QString& deflt) const {
    return d->store()->read(section, key, deflt);
}

int SettingsService::WriteSetting(const QString& section, const QString& key, const QString& value) {
    const auto ini = d->store();
    // The default settings folder is ours: make it on the first write. Other folders are the user's.
    if (ini->path() == DefaultFileName()) QDir().mkpath(paths::folderOf(ini->path()));
    return ini->write(section, key, value) ? 0 : 1;
}

int SettingsService::DeleteSetting(const QString& section, const QString& key) {
    return d->store()->deleteKey(section, key) ? 0 : 1;
}

QString SettingsService::Message(const QString& english, const QString& number) const {
    bool ok = false;
    // The whole trimmed text must be a number: "99447 " passes, "99447x" and "" do not. Without
    // the check a failed conversion would look up message 0.
    const int n = number.trimmed().toInt(&ok);
    if (!ok) return english;
    return LocalisedText(n).value_or(english);
}

double SettingsService::GetUnitScale() const {
    return d->unitScale;
}

void SettingsService::SetUnitScale(double perMillimetre) {
    d->unitScale = perMillimetre;
}

QString SettingsService::KernelStringText(const char* kernelText) const {
    if (!kernelText) return QString();
    return compat::fromAnsi(QByteArrayView(kernelText, static_cast<qsizetype>(std::strlen(kernelText))));
}

QString SettingsService::LanguageFolder() const {
    return LanguageFolder(programFolder());
}

QString SettingsService::LanguageFolder(const QString& programFolder) const {
    const QString folder = paths::withoutTrailingSeparator(programFolder);
    // The root folder is still "/" after trimming, and adding another would give "//".
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString SettingsService::PathLastPart(const QString& path) const {
    for (qsizetype i = path.size(); i-- > 0;)
        if (path[i] == u'\\' || path[i] == u'/') return path.mid(i + 1);
    return path;
}

double SettingsService::DirectionAngle(double dx, double dy) const {
    // atan2 of two zeros depends on their signs and can give 180 degrees, so a zero vector is
    // settled here.
    if (dx == 0.0 && dy == 0.0) return 0.0;
    double degrees = std::atan2(dy, dx) * 180.0 / M_PI;
    // atan2 covers -180 to 180, so (0, -1) gives -90 and becomes 270.
    if (degrees < 0.0) degrees += 360.0;
    // A tiny negative angle, such as -5.7e-299, plus 360 rounds to exactly 360, which lies outside
    // the promised range.
    if (degrees >= 360.0) degrees = 0.0;
    return degrees;
}

int32_t SettingsService::DefaultNodeNumber() const {
    return 0;
}

}  // namespace oxl::shr
