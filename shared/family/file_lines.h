#pragma once
// The read and write messages of the module's text files.
#include <QString>

#include "oxlfamily_export.h"

namespace oxl::shared {

class ModuleContext;

OXLFAMILY_EXPORT void ShowFileReadError(shared::ModuleContext& ctx, const QString& fileName,
                                        const QString& description = {});
OXLFAMILY_EXPORT void ShowFileWriteError(shared::ModuleContext& ctx, const QString& fileName,
                                         const QString& description = {});

}  // namespace oxl::shared
