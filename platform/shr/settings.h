#pragma once
// The settings-and-message service: one object per deliverable, kept in its module context.
#include <QString>
#include <cstdint>
#include <memory>

#include "oxl_shr_export.h"

namespace oxl::shr {

class OXL_SHR_EXPORT SettingsService {
public:
    SettingsService();
    ~SettingsService();
    SettingsService(const SettingsService&) = delete;
    SettingsService& operator=(const SettingsService&) = delete;

    // The settings file this object uses; "" or a bare name without a folder means the default settings file.
    void SetFileName(const QString& path);
    QString GetFileName() const;  // full resolved path
    // Exactly the default when the file, section or key is missing; an existing empty value comes back empty.
    QString ReadSetting(const QString& section, const QString& key, const QString& deflt) const;
    int WriteSetting(const QString& section, const QString& key, const QString& value);  // 0 ok
    int DeleteSetting(const QString& section, const QString& key);                       // 0 ok
    // The localised text of the message number (trimmed), else the English text.
    QString Message(const QString& english, const QString& number) const;
    double GetUnitScale() const;
    void SetUnitScale(double perMillimetre);
    // The 8-bit text up to the terminating zero (null gives "").
    QString KernelStringText(const char* kernelText) const;
    // The program folder with one "/" at its end, so that "COUNTRY/" and a language folder can follow.
    QString LanguageFolder() const;
    QString LanguageFolder(const QString& programFolder) const;
    // The text after the last "\" or "/"; the whole text without one.
    QString PathLastPart(const QString& path) const;
    // Degrees in [0, 360).
    double DirectionAngle(double dx, double dy) const;
    // 0: the kernel numbers the node.
    int32_t DefaultNodeNumber() const;

    // $XDG_CONFIG_HOME/oxlen2000/OXLEN2K.INI (~/.config when unset).
    static QString DefaultFileName();
    // The absolute settings file a path names: stored forms mapped, an existing file found in any letter
    // case; "" or a bare name gives DefaultFileName(), a relative path lies in its folder.
    static QString ResolveFileName(const QString& path);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace oxl::shr
