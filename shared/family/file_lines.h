#pragma once
// Lines of the module's text files on the runtime's file numbers, with the read and write messages.
#include <QString>

#include "oxlfamily_export.h"

namespace oxl::shared {

class ModuleContext;

// One line; status 0, or 1 after "Can't read file: " with the current file name (also at the end of
// the file).
OXLFAMILY_EXPORT void ReadTextLine(shared::ModuleContext& ctx, int& status, int fileNumber, QString& line);
// The line and CR LF; status 0, or 1 after "Can't create/write to file: ".
OXLFAMILY_EXPORT void WriteTextLine(shared::ModuleContext& ctx, int& status, int fileNumber,
                                    const QString& line);
// Opens the path for input on the next free number without a message; status 1 when it cannot.
OXLFAMILY_EXPORT void TryOpenFileForInput(shared::ModuleContext& ctx, int& status, int& fileNumber,
                                          const QString& path);
OXLFAMILY_EXPORT void ShowFileReadError(shared::ModuleContext& ctx, const QString& fileName,
                                        const QString& description = {});
OXLFAMILY_EXPORT void ShowFileWriteError(shared::ModuleContext& ctx, const QString& fileName,
                                         const QString& description = {});

}  // namespace oxl::shared
