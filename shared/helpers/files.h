#pragma once
// File and text helpers that every deliverable carries: text files on the runtime's file numbers with one
// failure message, the first word of a text, the comma-field splitter and the hand-over of the settings file.
#include <QString>

#include "oxlshared_export.h"
#include "platform/compat/numbers.h"
#include "shared/helpers/helper_types.h"

namespace oxl::compat {
class TextFile;
}

namespace oxl::shared {

class ModuleContext;

// Whether a failed open tells the user (the library list generator opens quietly).
enum class OpenMessage { Show, Quiet };

// Status 0 and the file number on success. On failure: status 1, the number closed again, and (Show) the
// message 99365 "Can't read file: " / 99335 "Can't create/write to file: " with the path, titled with the
// runtime's description of the failure. Both record the path as the context's current file name.
OXLSHARED_EXPORT void OpenFileForInput(ModuleContext& ctx, int& status, int& fileNumber, const QString& path,
                                       OpenMessage message = OpenMessage::Show);
// Output empties an existing file and creates a missing one.
OXLSHARED_EXPORT void OpenFileForOutput(ModuleContext& ctx, int& status, int& fileNumber, const QString& path,
                                        OpenMessage message = OpenMessage::Show);
// Closes the number; when status is not 0 the file that this number was writing is deleted (a file opened
// for reading is never deleted, and a number that is not open deletes nothing). Never reports a failure.
OXLSHARED_EXPORT void CloseFileHandle(ModuleContext& ctx, int status, int fileNumber, const QString& path);
// The open file of a number, for the line readers and writers; nullptr when the number is not open.
OXLSHARED_EXPORT compat::TextFile* OpenTextFile(ModuleContext& ctx, int fileNumber);

// The two failure messages (exclamation, OK, system-modal); title: the runtime's description of the failure.
OXLSHARED_EXPORT void ShowReadError(ModuleContext& ctx, const QString& path, const QString& description);
OXLSHARED_EXPORT void ShowWriteError(ModuleContext& ctx, const QString& path, const QString& description);

// The text before its first blank (a tab is no blank); the whole text without one.
OXLSHARED_EXPORT QString FirstWord(const QString& text);

// Splits at every "," (quotes and blanks are ordinary characters) into the pair: texts as written, values
// by StrToNumber; the empty text is one empty field, a trailing "," an empty last field.
OXLSHARED_EXPORT void SplitFields(FieldArrays& fields, const QString& text);
OXLSHARED_EXPORT void SplitFields(ModuleContext& ctx, const QString& text);  // the context's pair

using compat::StrToNumber;

// Gives the settings file named by the kernel's shared string "IniFile" to the settings-and-message service.
OXLSHARED_EXPORT void GetIniFileName(ModuleContext& ctx);

}  // namespace oxl::shared
