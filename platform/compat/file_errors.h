#pragma once
// The runtime's texts for a failed file operation, shared by the text files and the safe writer and reader
// so that every caller sees the same words for the same failure.
#include <QString>

namespace oxl::compat::file_errors {

inline const QString kFileNotFound = QStringLiteral("File not found");
inline const QString kPathNotFound = QStringLiteral("Path not found");
inline const QString kPermissionDenied = QStringLiteral("Permission denied");
inline const QString kDiskFull = QStringLiteral("Disk full");
inline const QString kAccessError = QStringLiteral("Path/File access error");
inline const QString kNameTooLong = QStringLiteral("File name too long");
inline const QString kLineTooLong = QStringLiteral("Line too long");

}  // namespace oxl::compat::file_errors
