#pragma once
// What the browser reads of a library file itself: whether it opens, and its entry count, checked against
// the file's size before anything is sized by it.
#include <QString>
#include <cstdint>

#include "o2kbrwsr_export.h"

namespace oxl::browser {

// 0 when the file opens for reading, 1 when it does not (missing, no access, a folder, an empty path).
// regularSeen: the caller has just found a regular file there, so that it is opened without asking first.
O2KBRWSR_EXPORT int32_t CheckFileOpen(const QString& path, bool regularSeen = false);

// The library file of a search-list entry: the library folder and the trimmed entry, as a local path (any
// letter case found).
O2KBRWSR_EXPORT QString LibraryPath(const QString& libDir, const QString& entry);
// The same path as written, no letter case looked up: the folder as this system names it (a stored "\"
// and drive converted) and the entry joined to it with "/".
O2KBRWSR_EXPORT QString LibraryPathAsWritten(const QString& libDir, const QString& entry);

// Header size and directory entry size of the library container.
inline constexpr int64_t LibraryHeaderBytes = 20;
inline constexpr int64_t LibraryDirEntryBytes = 72;

// CheckFileOpen and the header's directory offset and entry count in one opening of the file: 0 when the
// header is read, 1 when the file does not open (as CheckFileOpen), 2 when the file is empty, larger than
// any library, shorter than the header, the count is negative, or the directory that offset and count
// describe does not lie inside the file. why (may be null) then names an empty or too large file.
O2KBRWSR_EXPORT int32_t OpenLibraryHeader(const QString& path, int32_t& directoryOffset, int32_t& count,
                                          QString* why = nullptr);
// The library named in a refusal's message: the path, and why in brackets when there is a why.
O2KBRWSR_EXPORT QString LibraryRefusal(const QString& path, const QString& why);

}  // namespace oxl::browser
