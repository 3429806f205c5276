#pragma once
// The two small named files every project database carries: "DBLABEL", the project label (password flag,
// password hash, description, revision), and "HIERSTCK", the hierarchy stack of the design modules.
// The password is never kept in clear: the label holds a salted PBKDF2-HMAC-SHA256 hash of it.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "oxlen_main_export.h"

namespace oxl::main {

struct OXLEN_MAIN_EXPORT ProjectLabel {
    static constexpr int FileSize = 172;
    static constexpr int RecordSize = 88;
    static constexpr int DefaultIterations = 100000;

    int32_t PasswordFlag = 0;             // 0: no password; non-zero: asked before the project opens
    QString Password = QString(8, u' ');  // blanks, except in a clear-text label of a tool without hashes
    QString Description = QString(25, u' ');
    QString Revision = QString(25, u' ');
    QString FifthText = QString(25, u' ');
    int32_t HashMarker = 0;  // 1: Salt and Hash hold the password's hash
    int32_t Iterations = 0;
    QByteArray Salt;  // 16 bytes
    QByteArray Hash;  // 32 bytes

    // The 172 stored bytes; texts padded with blanks or cut to their widths.
    QByteArray toBytes() const;
    // Fills the label from stored bytes; a short buffer reads as zero bytes.
    static ProjectLabel fromBytes(const QByteArray& bytes);
};

// Texts of fixed width: cut or padded with blanks on the encoded bytes.
OXLEN_MAIN_EXPORT QString FixedText(const QString& text, int width);

// Sets the password: a fresh salt and the hash of the text without surrounding blanks; the clear field
// stays blank. An empty text clears the hash (marker 0).
OXLEN_MAIN_EXPORT void SetLabelPassword(ProjectLabel& label, const QString& password);
// True when the typed text (without surrounding blanks) is the label's password; the whole text counts.
// A clear-text label (flag set, marker 0) compares with its stored field without the padding blanks.
OXLEN_MAIN_EXPORT bool PasswordMatches(const ProjectLabel& label, const QString& typed);

OXLEN_MAIN_EXPORT QByteArray Pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt,
                                              int iterations, int length);

// Fills the label from "DBLABEL" of the open database; a database without one gets the default label.
OXLEN_MAIN_EXPORT void ReadProjectLabel(ProjectLabel& label);
// Replaces "DBLABEL" by the label: the new file is written completely before the old one goes. A clear
// password of an older label is stored as its hash. False when the label could not be written (the old
// one then stays).
OXLEN_MAIN_EXPORT bool WriteProjectLabel(ProjectLabel& label);
// Replaces "HIERSTCK" by an empty file and empties the three undo heaps.
OXLEN_MAIN_EXPORT void ResetHierStackFile();

struct HierStackEntry {
    int32_t CompId = 0;
    QString HierName;  // blank-padded to 15
};
// The stored stack, top first; an empty or missing file is an empty stack.
OXLEN_MAIN_EXPORT std::vector<HierStackEntry> ReadHierStack();

}  // namespace oxl::main
