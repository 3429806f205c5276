#pragma once
// Library files as the list generator reads them itself: the header, the 72-byte directory entries and
// the part data blocks with their package and symbol references. Everything is 8-bit text (Windows-1252
// bytes), so fixed fields are cut and padded on the stored bytes.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <vector>

#include "o2klibdc_export.h"

namespace oxl::liblist {

constexpr int kNameWidth = 64;   // directory names, references and the list's fixed fields
constexpr int kHeaderSize = 20;  // signature, reserved, directory offset, entry count
constexpr int kEntrySize = 72;   // name, position, length
// A library larger than this is refused as too large, never read.
constexpr qint64 kMaxLibraryBytes = qint64(1) << 30;

// A text padded with blanks or cut to width bytes.
O2KLIBDC_EXPORT QByteArray Fixed(QByteArrayView text, int width = kNameWidth);
// Blanks removed at both ends (only blanks: a tab is no blank).
O2KLIBDC_EXPORT QByteArray TrimBlanks(QByteArrayView text);
O2KLIBDC_EXPORT QByteArray TrimRightBlanks(QByteArrayView text);
// The text before the first NUL byte.
O2KLIBDC_EXPORT QByteArray UpToNul(QByteArrayView text);

struct DirectoryEntry {
    QByteArray Name;       // the 64-byte name field as stored, NUL bytes included
    int32_t Position = 0;  // data block position counted from 1
    int32_t Length = 0;
    QByteArray name() const { return UpToNul(Name); }
};

// The result of reading a library file's header and directory.
struct O2KLIBDC_EXPORT LibraryDirectory {
    enum Status { Data = 0, NoData = 1, Damaged = 2, Unreadable = 3 };
    int status = Unreadable;
    int32_t count = 0;                    // the checked entry count
    std::vector<DirectoryEntry> entries;  // 1 .. count in file order; 0 and count + 1 blank
    QByteArray bytes;                     // the whole file, for the data blocks
    QString reason;                       // why a file is damaged or unreadable
    // The data block of entry e (1 .. count); the directory has checked that it lies inside the file.
    QByteArrayView block(int e) const;
};

// Reads a library file. Status Data: the directory is loaded and the first entry has data; NoData: an
// empty directory or a first entry without position. Damaged: the header or an entry cannot be trusted (a
// negative count, a directory outside the file, a block that leaves the file, a name without NUL); nothing
// is allocated from an unchecked count. Unreadable: the file cannot be opened.
O2KLIBDC_EXPORT LibraryDirectory ReadLibraryDirectory(const QString& path);

// What a part's data block says for list readers.
struct PartReferences {
    std::vector<QByteArray> tokens{QByteArray()};  // the listed tokens, 0 the empty token
    bool hasPackage = false;
    QByteArray packageToken;          // the listed token before the first package marker, trimmed
    QByteArray packageName;           // its first word, 64 bytes
    std::vector<QByteArray> symbols;  // 64 bytes each, one per symbol marker after the package
};

O2KLIBDC_EXPORT PartReferences ExtractPartReferences(QByteArrayView block);
// The property fields after the package token's first blank, split at every byte 0x80; none without a
// blank.
O2KLIBDC_EXPORT std::vector<QByteArray> SplitDescriptionFields(QByteArrayView packageToken);

}  // namespace oxl::liblist
