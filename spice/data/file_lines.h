#pragma once
// Lines of the module's text files on the runtime's file numbers, with the read and write messages.
#include <QString>

#include "o2kspced_export.h"

namespace oxl::shared {
class ModuleContext;
}

namespace oxl::spice {

// One line; status 0, or 1 after "Can't read file: " with the current file name (also at the end of
// the file).
O2KSPCED_EXPORT void ReadTextLine(shared::ModuleContext& ctx, int& status, int fileNumber, QString& line);
// The line and CR LF; status 0, or 1 after "Can't create/write to file: ".
O2KSPCED_EXPORT void WriteTextLine(shared::ModuleContext& ctx, int& status, int fileNumber,
                                   const QString& line);
// Opens the path for input on the next free number without a message; status 1 when it cannot.
O2KSPCED_EXPORT void TryOpenFileForInput(shared::ModuleContext& ctx, int& status, int& fileNumber,
                                         const QString& path);
O2KSPCED_EXPORT void ShowFileReadError(shared::ModuleContext& ctx, const QString& fileName,
                                       const QString& description = {});
O2KSPCED_EXPORT void ShowFileWriteError(shared::ModuleContext& ctx, const QString& fileName,
                                        const QString& description = {});

}  // namespace oxl::spice
