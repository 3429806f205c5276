#include "shared/family/file_lines.h"

#include "platform/compat/textfile.h"
#include "shared/helpers/files.h"
#include "shared/module_context.h"

namespace oxl::shared {

void ShowFileReadError(shared::ModuleContext& ctx, const QString& fileName, const QString& description) {
    shared::ShowReadError(ctx, fileName, description);
}

void ShowFileWriteError(shared::ModuleContext& ctx, const QString& fileName, const QString& description) {
    shared::ShowWriteError(ctx, fileName, description);
}

void ReadTextLine(shared::ModuleContext& ctx, int& status, int fileNumber, QString& line) {
    status = 0;
    compat::TextFile* f = ctx.files.file(fileNumber);
    if (f && !f->atEnd() && f->readLine(line)) return;
    line.clear();
    status = 1;
    ShowFileReadError(ctx, ctx.files.currentFileName,
                      f ? f->errorDescription() : QStringLiteral("Bad file name or number"));
}

void WriteTextLine(shared::ModuleContext& ctx, int& status, int fileNumber, const QString& line) {
    status = 0;
    compat::TextFile* f = ctx.files.file(fileNumber);
    if (f && f->printLine(line)) return;
    status = 1;
    ShowFileWriteError(ctx, ctx.files.currentFileName,
                       f ? f->errorDescription() : QStringLiteral("Bad file name or number"));
}

void TryOpenFileForInput(shared::ModuleContext& ctx, int& status, int& fileNumber, const QString& path) {
    status = 0;
    fileNumber = ctx.files.FreeFile();
    QString error;
    if (fileNumber == 0 || !ctx.files.open(fileNumber, path, compat::TextFile::Mode::Input, error)) {
        if (fileNumber != 0) ctx.files.close(fileNumber, false);
        status = 1;
        return;
    }
    ctx.files.currentFileName = path;
}

}  // namespace oxl::shared
