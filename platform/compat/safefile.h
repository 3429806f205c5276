#pragma once
// The one way the suite writes a file and the one way it reads a whole file.
//
// Writing: the bytes go to "<target>.tmp~" (one fixed name per target, so a killed writer leaves at most that
// one file, replaced by the next run; for a name too long for that, NameBeside's shortened form) and are
// renamed over the target when complete: the target is either the old file or the new one, never a cut one. A
// final symbolic link is refused unless the caller follows links (no writer of the suite does); a target that
// is not a regular file (a folder, FIFO or device) is always refused; a replaced file keeps its permissions.
//
// Reading: only a regular file (a link to one counts as one), never more than the format can hold; a FIFO
// would block and a device never end.
#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <memory>

#include "oxl_compat_export.h"

namespace oxl::compat {

enum class FinalLink { Refuse, Follow };

class OXL_COMPAT_EXPORT SafeFileWriter {
public:
    explicit SafeFileWriter(QString path, FinalLink links = FinalLink::Refuse);
    ~SafeFileWriter();  // a writer never committed removes its temporary file
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    bool open();  // false: nothing was created; error() says why
    bool isOpen() const;
    bool write(const QByteArray& bytes);
    bool flush();   // what is buffered goes to the temporary file: false when the disk refuses it
    bool commit();  // the target replaced; false: the target is as it was
    void cancel();  // the temporary file removed, the target untouched
    // The runtime's description of the last failure: "Path not found", "Permission denied", "Disk full",
    // "File name too long", "Path/File access error" (a link, folder, FIFO or device as the target).
    QString error() const;
    QString path() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A log or results file that grows while a run goes on: appending cannot replace the file atomically, but
// it never writes through a final symbolic link or into anything but a regular file (a missing file is
// created). Writes are buffered; close() or the destructor hands the rest to the file.
class OXL_COMPAT_EXPORT AppendFileWriter {
public:
    enum class Start { Append, Empty };  // Empty: what the file held is dropped

    explicit AppendFileWriter(QString path);
    ~AppendFileWriter();
    AppendFileWriter(const AppendFileWriter&) = delete;
    AppendFileWriter& operator=(const AppendFileWriter&) = delete;

    bool open(Start start = Start::Append);  // false: nothing written; error() as SafeFileWriter::error()
    bool write(QByteArrayView bytes);
    bool flush();
    bool close();  // false when the rest could not be written
    QString error() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Writes all of bytes to path through a SafeFileWriter; error (may be null) as SafeFileWriter::error().
OXL_COMPAT_EXPORT bool WriteFileSafely(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                                       FinalLink links = FinalLink::Refuse);

// The path beside path whose name is path's name between prefix and suffix ("<name>.tmp~"), kept within
// the length the folder's file system takes for a name: a name too long for that keeps as much of its start
// as fits (cut between letters) followed by "~" and eight hexadecimal digits of the whole name. The same
// path for the same arguments, so that what a killed writer left is found again.
OXL_COMPAT_EXPORT QString NameBeside(const QString& path, const QString& prefix, const QString& suffix);

// Gives a finished file its final name (an engine's results, a file written beside its target): only a
// regular file is moved, never a link; a regular file at `to` is replaced only with ExistingTarget::Replace
// and when the user may write it; a link, folder, FIFO or device at `to` is always refused, never replaced.
// error (may be null) as SafeFileWriter::error(), "File already exists" for a kept target.
enum class ExistingTarget { Replace, Keep };
OXL_COMPAT_EXPORT bool MoveFileSafely(const QString& from, const QString& to, ExistingTarget existing,
                                      QString* error = nullptr);

// Reads the whole of path into bytes when it is a regular file of at most maxBytes. error (may be null):
// "File not found", "Path not found", "Permission denied", "File name too long", "Path/File access error" (a
// folder, FIFO or device), "File too large".
OXL_COMPAT_EXPORT bool ReadFileBounded(const QString& path, qint64 maxBytes, QByteArray& bytes,
                                       QString* error = nullptr);

// No line of any text file the suite reads comes near this many bytes: a longer one marks the file damaged
// at that line.
inline constexpr qsizetype kMaxLineBytes = qsizetype(64) << 10;

// ReadFileBounded for a text file, whose lines end with CR LF, LF or CR: the reading stops as soon as a line
// grows past kMaxLineBytes, so that a file without line ends is refused after its first piece, never read
// whole. Then false with error "Line too long", longLine that line's number (from 1) and bytes the lines
// before it; otherwise longLine is 0 and the rest as ReadFileBounded.
OXL_COMPAT_EXPORT bool ReadTextFileBounded(const QString& path, qint64 maxBytes, QByteArray& bytes,
                                           int& longLine, QString* error = nullptr);
// ReadTextFileBounded's error for a message: "Line too long (line 3)" for a line too long, else as it came.
OXL_COMPAT_EXPORT QString TextReadError(const QString& error, int longLine);

// Why a file of size bytes is refused by a reader that takes at most maxBytes, for a message: "the file is
// empty", "the file is too large (<size> bytes)"; empty when it is neither.
OXL_COMPAT_EXPORT QString SizeRefusalReason(qint64 size, qint64 maxBytes);

// Whether path could be read by ReadFileBounded, without reading it: opened without waiting and closed
// again. For a file handed on to another reader (a viewer, a printer); error as ReadFileBounded's.
OXL_COMPAT_EXPORT bool CanReadFileBounded(const QString& path, qint64 maxBytes, QString* error = nullptr);

// The same file read in pieces, for a reader that need not hold the whole of it: open() makes the checks of
// ReadFileBounded on the descriptor it opened (its errors are errorString()), and no read ever goes past
// maxBytes, not even when the file grows meanwhile: that read fails with "File too large". A read the system
// refuses fails with "Path/File access error"; the end of the file (where it ends now, if it shrank) reads 0.
class OXL_COMPAT_EXPORT BoundedFileReader : public QIODevice {
public:
    BoundedFileReader(QString path, qint64 maxBytes);
    ~BoundedFileReader() override;
    BoundedFileReader(const BoundedFileReader&) = delete;
    BoundedFileReader& operator=(const BoundedFileReader&) = delete;

    bool open(OpenMode mode = ReadOnly) override;  // read only; unbuffered: the caller reads large pieces
    void close() override;
    bool isSequential() const override { return true; }  // read once, front to back
    bool atEnd() const override;
    qint64 openedSize() const { return size_; }  // the size the opened file had when it was opened
    // Whether a read failed since open() (its reason is errorString(), which QIODevice never leaves empty).
    bool failed() const { return failed_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QString path_;
    qint64 maxBytes_;
    int fd_ = -1;
    qint64 taken_ = 0;
    qint64 size_ = 0;
    bool ended_ = false;
    bool failed_ = false;
};

// What stands at path when it is no regular file, for a message: "a symbolic link", "a folder", "a FIFO",
// "a device", "a socket"; empty for a regular file and for nothing at all. A link is named whatever it
// points to: the writers refuse every final link.
OXL_COMPAT_EXPORT QString NonRegularKind(const QString& path);

// Why a read of path was refused, for a message: what stands there when it is no regular file, links
// followed ("a FIFO", "a device", "a folder", "a socket"), else error as the reader gave it.
OXL_COMPAT_EXPORT QString ReadRefusalReason(const QString& path, const QString& error);

// At most the first 200 characters of text, with "..." when it was longer: a message quotes a line of a
// damaged file without becoming as large as the line.
OXL_COMPAT_EXPORT QString QuotedExcerpt(const QString& text);

}  // namespace oxl::compat
