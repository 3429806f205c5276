#pragma once
// The first start on a machine: the per-user data folder is filled from the program folder's template and
// a settings file is written with the absolute per-user folders. Existing files are never overwritten.
#include <QString>
#include <QStringList>

#include "oxlen_main_export.h"

namespace oxl::main {

struct FirstStartResult {
    bool seeded = false;   // a settings file was written
    QStringList problems;  // what could not be copied or written, each with its path
};

// When settingsFile does not exist: copies <programFolder>/template into dataFolder, creates the per-user
// folders and writes settingsFile from <programFolder>/OXLEN2K.INI.in with "<data>" replaced by dataFolder.
// When settingsFile exists, only the template files that an existing dataFolder lacks are copied.
OXLEN_MAIN_EXPORT FirstStartResult SeedUserFolders(const QString& programFolder, const QString& dataFolder,
                                                   const QString& settingsFile);

}  // namespace oxl::main
