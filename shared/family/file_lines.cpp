/*
 * Passes file name and description on unchanged to the shared helpers ShowReadError and
 * ShowWriteError, giving family code its own exported entry points.
 */
#include "shared/family/file_lines.h"

#include "shared/helpers/files.h"
#include "shared/module_context.h"

namespace oxl::shared {

void ShowFileReadError(shared::ModuleContext& ctx, const QString& fileName, const QString& description) {
    shared::ShowReadError(ctx, fileName, description);
}

void ShowFileWriteError(shared::ModuleContext& ctx, const QString& fileName, const QString& description) {
    shared::ShowWriteError(ctx, fileName, description);
}

}  // namespace oxl::shared
