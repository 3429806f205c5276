/*
 * Opens and closes text files on the context's file numbers, tells the user about failures, and
 * splits comma-separated text. Both open functions run through openFile, which differs between
 * them only in the mode and the message shown. The caller keeps the status and number it gets
 * back, reaches the file through OpenTextFile, and hands both to CloseFileHandle, where a non-zero
 * status discards the output.
 */
#include "shared/helpers/files.h"

#include <QFile>

#include "oxlkrn/kernel.h"
#include "platform/compat/textfile.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/module_context.h"

namespace oxl::shared {
namespace {

constexpr int ErrorBoxStyle = ui::mb::OKOnly | ui::mb::Exclamation | ui::mb::SystemModal;

void openFile(ModuleContext& ctx, int& status, int& fileNumber, const QString& path,
              compat::TextFile::Mode mode, OpenMessage message) {
    status = 0;
    // Recorded before the attempt, so the name is there after a failure too.
    ctx.files.currentFileName = path;
    fileNumber = ctx.files.FreeFile();
    QString error;
    // 0 means that all numbers are taken. The close below ignores it, as it does any number
    // without an open file.
    if (fileNumber == 0) {
        error = QStringLiteral("Too many files");
    } else if (ctx.files.open(fileNumber, path, mode, error)) {
        return;
    }
    ctx.files.close(fileNumber, false);  // nothing stays open on a failed open
    if (message == OpenMessage::Show) {
        if (mode == compat::TextFile::Mode::Input)
            ShowReadError(ctx, path, error);
        else
            ShowWriteError(ctx, path, error);
    }
    status = 1;
}

}  // namespace

void OpenFileForInput(ModuleContext& ctx, int& status, int& fileNumber, const QString& path,
                      OpenMessage message) {
    openFile(ctx, status, fileNumber, path, compat::TextFile::Mode::Input, message);
}

void OpenFileForOutput(ModuleContext& ctx, int& status, int& fileNumber, const QString& path,
                       OpenMessage message) {
    openFile(ctx, status, fileNumber, path, compat::TextFile::Mode::Output, message);
}

void CloseFileHandle(ModuleContext& ctx, int status, int fileNumber, const QString& /*path*/) {
    // Only the half-written output of this very number goes: a reader's failure must never delete its
    // input, and a number that is not open (a failed open) deletes nothing.
    ctx.files.close(fileNumber, status != 0);
}

compat::TextFile* OpenTextFile(ModuleContext& ctx, int fileNumber) {
    // The context's table keeps ownership: the pointer is good only until the number is closed.
    return ctx.files.file(fileNumber);
}

void ShowReadError(ModuleContext& ctx, const QString& path, const QString& description) {
    ctx.ui().msgBox(Msg(ctx, "Can't read file: ", "99365") + path, ErrorBoxStyle, description);
}

void ShowWriteError(ModuleContext& ctx, const QString& path, const QString& description) {
    ctx.ui().msgBox(Msg(ctx, "Can't create/write to file: ", "99335") + path, ErrorBoxStyle, description);
}

QString FirstWord(const QString& text) {
    // A text that starts with a blank gives an empty word.
    const qsizetype blank = text.indexOf(u' ');
    return blank < 0 ? text : text.left(blank);
}

void SplitFields(FieldArrays& fields, const QString& text) {
    // Element 0 is a placeholder so that fields count from 1. The text must not be an element of
    // these same lists, since it would be replaced here before it is read.
    fields.FieldTexts = QStringList{QString()};
    fields.FieldValues.assign(1, 0.0);
    int n = 0;
    qsizetype start = 0;  // 0-based position of the next field
    for (;;) {
        const qsizetype comma = text.indexOf(u',', start);
        if (comma >= 0) {
            const QString field = text.mid(start, comma - start);
            fields.FieldTexts.append(field);
            fields.FieldValues.push_back(compat::StrToNumber(field));
            ++n;
            start = comma + 1;
        }
        // After a closing comma one pass adds two fields: for "7,5," the second comma adds "5",
        // start reaches the length 4, and an empty field follows. The values end as 3, 7, 5, 0,
        // with the count in front.
        if (comma < 0 || start >= text.size()) {
            // The rest of the text, or the empty field after a closing comma (and of the empty text).
            const QString field = start >= text.size() ? QString() : text.mid(start);
            fields.FieldTexts.append(field);
            fields.FieldValues.push_back(field.isEmpty() ? 0.0 : compat::StrToNumber(field));
            ++n;
            break;
        }
    }
    fields.FieldValues[0] = n;
}

void SplitFields(ModuleContext& ctx, const QString& text) {
    // The context has one pair, so each call overwrites the fields of the one before.
    SplitFields(ctx.fields, text);
}

void GetIniFileName(ModuleContext& ctx) {
    shr::SettingsService& service = ctx.settings();
    // The name arrives as bytes and is decoded the way Qt decodes file names, not with the ANSI
    // codec.
    service.SetFileName(QFile::decodeName(E_GetString("IniFile")));
}

}  // namespace oxl::shared
