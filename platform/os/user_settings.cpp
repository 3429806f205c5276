/*
 * Reads, writes and deletes text settings in one INI file. The constructor and setFile both open
 * the store, and the other calls join app and section into one section name and pass the work to
 * it. Results come straight from the store, so a caller learns of a failed write only from the
 * returned bool.
 */
#include "platform/os/user_settings.h"

#include <QDir>
#include <QFileInfo>

#include "platform/compat/inifile.h"

namespace oxl::os {

UserSettings::UserSettings(const QString& file) {
    setFile(file);
}
UserSettings::~UserSettings() = default;

void UserSettings::setFile(const QString& file) {
    // Made absolute once, so a later change of the working directory doesn't alter what file()
    // returns.
    file_ = QFileInfo(file).absoluteFilePath();
    // The folder of a fresh per-user store may not exist yet; the store's atomic write needs it.
    QDir().mkpath(QFileInfo(file_).absolutePath());
    ini_ = compat::IniFile::open(file_);
}

QString UserSettings::file() const {
    return file_;
}

// "Calc" and "Window" give the section Calc\Window.
QString UserSettings::sectionName(const QString& app, const QString& section) {
    return app + '\\' + section;
}

QString UserSettings::GetSetting(const QString& app, const QString& section, const QString& key,
                                 const QString& deflt) const {
    return ini_->read(sectionName(app, section), key, deflt);
}

bool UserSettings::SaveSetting(const QString& app, const QString& section, const QString& key,
                               const QString& value) {
    return ini_->write(sectionName(app, section), key, value);
}

bool UserSettings::DeleteSetting(const QString& app, const QString& section) {
    return ini_->deleteSection(sectionName(app, section));
}

bool UserSettings::DeleteSetting(const QString& app, const QString& section, const QString& key) {
    return ini_->deleteKey(sectionName(app, section), key);
}

}  // namespace oxl::os
