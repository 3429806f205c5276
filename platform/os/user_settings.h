#pragma once
// Per-user application settings (window placement, command-bar bands, page settings): text values under
// the section "<app>\<section>" of one INI file.
#include <QString>
#include <memory>

#include "oxl_os_export.h"

namespace oxl::compat {
class IniFile;
}

namespace oxl::os {

class OXL_OS_EXPORT UserSettings {
public:
    explicit UserSettings(const QString& file);
    ~UserSettings();
    UserSettings(const UserSettings&) = delete;
    UserSettings& operator=(const UserSettings&) = delete;

    void setFile(const QString& file);  // tests point the store at a temporary file
    QString file() const;

    QString GetSetting(const QString& app, const QString& section, const QString& key,
                       const QString& deflt = {}) const;
    bool SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value);
    bool DeleteSetting(const QString& app, const QString& section);
    bool DeleteSetting(const QString& app, const QString& section, const QString& key);

    static QString sectionName(const QString& app, const QString& section);

private:
    QString file_;
    std::shared_ptr<compat::IniFile> ini_;
};

}  // namespace oxl::os
