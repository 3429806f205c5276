#pragma once
// Libraries loaded by name at run time (plug-ins): looked for only in the one plug-in folder, by a plain
// file name, never by a path the caller or a settings file makes up.
#include <QLibrary>
#include <QString>
#include <memory>

#include "oxl_os_export.h"

namespace oxl::os {

class OXL_OS_EXPORT SharedLibrary {
public:
    explicit SharedLibrary(QString pluginFolder);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The library file of that name in the plug-in folder (found whatever its case); false, with a reason,
    // for a name with a folder part, a missing file or one that does not load.
    bool load(const QString& fileName);
    bool isLoaded() const;
    QFunctionPointer resolve(const char* symbol);  // nullptr when not loaded or not exported
    void unload();
    QString errorString() const { return error_; }
    QString path() const;

private:
    QString folder_;
    std::unique_ptr<QLibrary> library_;
    QString error_;
};

}  // namespace oxl::os
