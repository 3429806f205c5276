#pragma once
// Settings files with the profile-string semantics the suite's readers rely on.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "oxl_compat_export.h"

namespace oxl::compat {

class OXL_COMPAT_EXPORT IniFile {
public:
    // One shared instance per absolute path.
    static std::shared_ptr<IniFile> open(const QString& path);

    QString read(const QString& section, const QString& key, const QString& defaultValue) const;
    bool write(const QString& section, const QString& key, const QString& value);
    bool deleteKey(const QString& section, const QString& key);
    bool deleteSection(const QString& section);
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    QString path() const;
    // Why the file cannot keep settings, for a message naming it: "" when it is a readable regular file of
    // allowed size, or no file yet. A link, folder, FIFO, device or a file too large is read as empty (or
    // through the link) and never written.
    QString problem() const;

    // Called on this thread when a write is refused (the file became a link, FIFO, device or too large, or
    // the disk refused it): once for each new reason until a write succeeds again, so that a lost settings
    // change is named when it happens. A reason problem() gave is not repeated. Returns the handler that
    // was set before.
    using RefusalHandler = std::function<void(const QString& path, const QString& why)>;
    static RefusalHandler setRefusalHandler(RefusalHandler handler);

    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

private:
    explicit IniFile(const QString& path);
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace oxl::compat
