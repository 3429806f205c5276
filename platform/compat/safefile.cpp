#include "platform/compat/safefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "platform/compat/file_errors.h"

namespace oxl::compat {
namespace {

using namespace file_errors;

const QString kTooLarge = QStringLiteral("File too large");
const QString kFileExists = QStringLiteral("File already exists");

std::string folderOf(const std::string& p) {
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : p.substr(0, slash);
}

bool isFolder(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The end of a chain of links, each relative one taken from its own folder; "" for a loop or a chain longer
// than the system itself would follow.
std::string followLinks(std::string p) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(p.c_str(), target.data(), target.size());
        if (n <= 0 || size_t(n) >= target.size()) return {};
        target.resize(size_t(n));
        p = target.front() == '/' ? target : folderOf(p) + '/' + target;
    }
    return {};
}

// FNV-1a: a short tag that tells long names apart, the same in every run.
uint32_t nameTag(const std::string& name) {
    uint32_t h = 2166136261u;
    for (const unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

// The name beside target that a writer works under: target's name between prefix and suffix. A name the
// folder's file system (or the path length) cannot take so keeps as much of its start as fits, cut between
// letters, and "~" with eight hexadecimal digits of the whole name: a name the system takes as a target
// always has a temporary name, and two long targets never share one.
std::string besideName(const std::string& target, const std::string& prefix, const std::string& suffix) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0) limit = NAME_MAX;
    size_t room = size_t(limit);
    if (folder.size() + room > PATH_MAX - 1)
        room = PATH_MAX - 1 > folder.size() ? PATH_MAX - 1 - folder.size() : 0;
    const size_t fixed = prefix.size() + suffix.size();
    if (name.size() + fixed <= room) return folder + prefix + name + suffix;
    char tag[16];
    std::snprintf(tag, sizeof tag, "~%08x", unsigned(nameTag(name)));
    const size_t tail = fixed + std::strlen(tag);
    size_t keep = room > tail ? std::min(room - tail, name.size()) : 0;
    // A letter of several bytes is kept whole or not at all.
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return folder + prefix + name.substr(0, keep) + tag + suffix;
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

QString errnoDescription(int error) {
    if (error == ENOSPC || error == EDQUOT || error == EFBIG) return kDiskFull;
    if (error == ENOENT || error == ENOTDIR) return kPathNotFound;
    if (error == ENAMETOOLONG) return kNameTooLong;
    return kPermissionDenied;
}

// Writes all of `bytes`; 0 when done, else the errno of the failure (ENOSPC for a write that wrote nothing).
int writeAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        p += n;
        left -= n;
    }
    return 0;
}

}  // namespace

struct SafeFileWriter::Impl {
    QString path;
    FinalLink links = FinalLink::Refuse;
    std::string target, temp;
    struct stat old {};
    bool exists = false;
    int fd = -1;
    QString error;
    QByteArray buffer;  // line writers write small pieces: one system call per 64 KiB

    bool flush() {
        if (const int e = writeAll(fd, buffer)) {
            drop();
            return fail(errnoDescription(e));
        }
        buffer.clear();
        return true;
    }

    bool fail(const QString& why) {
        error = why;
        return false;
    }

    void drop() {
        buffer.clear();
        if (fd < 0) return;
        ::close(fd);
        fd = -1;
        ::unlink(temp.c_str());
    }
};

SafeFileWriter::SafeFileWriter(QString path, FinalLink links) : d(std::make_unique<Impl>()) {
    d->path = std::move(path);
    d->links = links;
}

SafeFileWriter::~SafeFileWriter() {
    d->drop();
}

bool SafeFileWriter::open() {
    d->drop();
    d->error.clear();
    const std::string named = QFile::encodeName(d->path).toStdString();
    if (named.empty()) return d->fail(kPathNotFound);
    d->target = named;
    struct stat st {};
    if (::lstat(named.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // A planted link would make the writer replace whatever it names.
        if (d->links == FinalLink::Refuse) return d->fail(kAccessError);
        d->target = followLinks(named);
        if (d->target.empty()) return d->fail(kAccessError);
    }
    d->exists = ::lstat(d->target.c_str(), &d->old) == 0;
    if (d->exists && !S_ISREG(d->old.st_mode)) return d->fail(kAccessError);
    if (!isFolder(folderOf(d->target))) return d->fail(kPathNotFound);
    // A file the user may not write is not replaced behind his back (not even by root, who could).
    if (d->exists && ((d->old.st_mode & 0222) == 0 || ::access(d->target.c_str(), W_OK) != 0))
        return d->fail(kPermissionDenied);
    d->temp = besideName(d->target, std::string(), ".tmp~");
    ::unlink(d->temp.c_str());  // left by a killed writer; a link there is removed, never followed
    // Private until it has the old file's permissions.
    d->fd = ::open(d->temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   d->exists ? 0600 : 0666);
    if (d->fd < 0) return d->fail(errnoDescription(errno));
    return true;
}

bool SafeFileWriter::isOpen() const {
    return d->fd >= 0;
}

bool SafeFileWriter::write(const QByteArray& bytes) {
    if (d->fd < 0) return d->fail(d->error.isEmpty() ? kAccessError : d->error);
    d->buffer += bytes;
    return d->buffer.size() < 65536 || d->flush();
}

bool SafeFileWriter::flush() {
    if (d->fd < 0) return d->fail(d->error.isEmpty() ? kAccessError : d->error);
    return d->flush();
}

bool SafeFileWriter::commit() {
    if (d->fd < 0) return d->fail(d->error.isEmpty() ? kAccessError : d->error);
    if (!d->flush()) return false;
    bool good = true;
    QString why;
    if (d->exists) {
        if (::fchown(d->fd, d->old.st_uid, d->old.st_gid) != 0 &&
            ::fchown(d->fd, uid_t(-1), d->old.st_gid) != 0) {
            // not the user's to give: the new file is his
        }
        if (::fchmod(d->fd, d->old.st_mode & 07777) != 0) good = false, why = kPermissionDenied;
    }
    if (good && ::fsync(d->fd) != 0) good = false, why = errnoDescription(errno);
    if (::close(d->fd) != 0 && good) good = false, why = errnoDescription(errno);
    d->fd = -1;
    // The file replaced is held by a reference that opens nothing (a device or FIFO put there meanwhile is
    // not opened): the system frees its blocks when the reference goes, off the caller's way, rather than
    // in the rename (some 40 ms for a file of 80 MB).
    const int replaced = good ? ::open(d->target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
    // rename replaces the name itself: a link or device put there meanwhile is replaced, never written.
    if (good && std::rename(d->temp.c_str(), d->target.c_str()) != 0)
        good = false, why = errnoDescription(errno);
    if (!good) {
        if (replaced >= 0) ::close(replaced);
        ::unlink(d->temp.c_str());
        return d->fail(why);
    }
    syncFolder(folderOf(d->target));
    if (replaced >= 0) {
        try {
            std::thread([replaced] { ::close(replaced); }).detach();
        } catch (const std::system_error&) {
            ::close(replaced);  // no thread to be had: the save is done, the caller waits for the freeing
        }
    }
    return true;
}

void SafeFileWriter::cancel() {
    d->drop();
}

QString SafeFileWriter::error() const {
    return d->error;
}

QString SafeFileWriter::path() const {
    return d->path;
}

struct AppendFileWriter::Impl {
    QString path;
    int fd = -1;
    QString error;
    QByteArray buffer;

    bool fail(const QString& why) {
        error = why;
        return false;
    }

    bool flush() {
        const int e = writeAll(fd, buffer);
        buffer.clear();
        return e == 0 || fail(errnoDescription(e));
    }
};

AppendFileWriter::AppendFileWriter(QString path) : d(std::make_unique<Impl>()) {
    d->path = std::move(path);
}

AppendFileWriter::~AppendFileWriter() {
    close();
}

bool AppendFileWriter::open(Start start) {
    close();
    d->error.clear();
    const std::string p = QFile::encodeName(d->path).toStdString();
    if (p.empty()) return d->fail(kPathNotFound);
    struct stat st {};
    // A link, FIFO or device is refused before it is opened: opening a device may already do something.
    if (::lstat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return d->fail(kAccessError);
    // What was planted after the look is caught here: no link is followed, no FIFO waited for.
    const int fd = ::open(
        p.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int e = errno;
        if (e == ELOOP || e == ENXIO || e == EISDIR) return d->fail(kAccessError);
        return d->fail(errnoDescription(e));
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return d->fail(kAccessError);
    }
    if (start == Start::Empty && ::ftruncate(fd, 0) != 0) {
        const int e = errno;
        ::close(fd);
        return d->fail(errnoDescription(e));
    }
    d->fd = fd;
    return true;
}

bool AppendFileWriter::write(QByteArrayView bytes) {
    if (d->fd < 0) return d->fail(d->error.isEmpty() ? kAccessError : d->error);
    d->buffer.append(bytes);
    return d->buffer.size() < 65536 || d->flush();
}

bool AppendFileWriter::flush() {
    if (d->fd < 0) return d->fail(d->error.isEmpty() ? kAccessError : d->error);
    return d->flush();
}

bool AppendFileWriter::close() {
    if (d->fd < 0) return true;
    bool good = d->flush();
    if (::close(d->fd) != 0 && good) good = d->fail(errnoDescription(errno));
    d->fd = -1;
    return good;
}

QString AppendFileWriter::error() const {
    return d->error;
}

bool WriteFileSafely(const QString& path, const QByteArray& bytes, QString* error, FinalLink links) {
    SafeFileWriter w(path, links);
    const bool ok = w.open() && w.write(bytes) && w.commit();
    if (!ok && error) *error = w.error();
    return ok;
}

QString NameBeside(const QString& path, const QString& prefix, const QString& suffix) {
    return QFile::decodeName(besideName(QFile::encodeName(path).toStdString(),
                                        QFile::encodeName(prefix).toStdString(),
                                        QFile::encodeName(suffix).toStdString())
                                 .c_str());
}

bool MoveFileSafely(const QString& from, const QString& to, ExistingTarget existing, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const std::string source = QFile::encodeName(from).toStdString();
    const std::string target = QFile::encodeName(to).toStdString();
    if (source.empty() || target.empty()) return fail(kPathNotFound);
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) return fail(errno == ENOENT ? kFileNotFound : kPathNotFound);
    if (!S_ISREG(st.st_mode)) return fail(kAccessError);
    if (!isFolder(folderOf(target))) return fail(kPathNotFound);
    if (::lstat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return fail(kAccessError);
        if (existing == ExistingTarget::Keep) return fail(kFileExists);
        if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) return fail(kPermissionDenied);
        // rename replaces the name itself: a link or device put there meanwhile is replaced, never written.
        if (std::rename(source.c_str(), target.c_str()) != 0) return fail(errnoDescription(errno));
    } else if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        // Whatever was planted there meanwhile stays as it was.
        const int e = errno;
        if (e == EEXIST) return fail(kAccessError);
        if (e != EINVAL && e != ENOSYS) return fail(errnoDescription(e));
        // A file system without the flag: a hard link never replaces a name either.
        if (::link(source.c_str(), target.c_str()) != 0)
            return fail(errno == EEXIST ? kAccessError : errnoDescription(errno));
        ::unlink(source.c_str());
    }
    syncFolder(folderOf(target));
    return true;
}

namespace {

// The descriptor of path when it names a regular file of at most maxBytes (looked at after the open: what is
// opened is what was looked at); -1 and why otherwise.
int openBounded(const QString& path, qint64 maxBytes, QString& why) {
    const std::string p = QFile::encodeName(path).toStdString();
    if (p.empty()) return why = kFileNotFound, -1;
    // A device is refused before it is opened: opening one may already do something.
    struct stat named {};
    if (::stat(p.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) return why = kAccessError, -1;
    // Not blocking: a FIFO planted after the look opens at once and is then refused as no regular file.
    const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT)
            why = isFolder(folderOf(p)) ? kFileNotFound : kPathNotFound;
        else if (e == ENOTDIR)
            why = kPathNotFound;
        else if (e == EISDIR || e == ENXIO || e == ELOOP)
            why = kAccessError;
        else
            why = errnoDescription(e);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        why = kAccessError;
    else if (st.st_size > maxBytes)
        why = kTooLarge;
    else
        return fd;
    ::close(fd);
    return -1;
}

qint64 fileSize(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : 0;
}

// The whole of a bounded file; with longLine set, the lines are watched as they come in and the reading
// stops at the first one longer than kMaxLineBytes (bytes then end before it).
bool readBounded(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* error, int* longLine) {
    bytes.clear();
    if (longLine) *longLine = 0;
    QString why;
    auto fail = [&](const QString& text) {
        if (error) *error = text;
        bytes.clear();
        return false;
    };
    const int fd = openBounded(path, maxBytes, why);
    if (fd < 0) return fail(why);
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } closer{fd};
    bytes.resize(qsizetype(fileSize(fd)));
    qsizetype at = 0;
    // Watched, a file is read in pieces: one without line ends is refused after its first.
    const size_t piece = longLine ? size_t(1) << 20 : ~size_t(0);
    qsizetype lineStart = 0;
    int lineEnds = 0;
    // The file may grow while it is read: never past the bound.
    while (true) {
        if (at == bytes.size()) {
            if (at >= maxBytes + 1) return fail(kTooLarge);
            bytes.resize(std::min<qint64>(maxBytes + 1, qint64(at) + 65536));
        }
        const ssize_t n = ::read(fd, bytes.data() + at, std::min(piece, size_t(bytes.size() - at)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(kAccessError);
        if (n == 0) break;
        qsizetype end = at + n;
        if (longLine) {
            const char* b = bytes.constData();
            for (qsizetype i = at; i < end; ++i) {
                if (b[i] != '\r' && b[i] != '\n') continue;
                if (i - lineStart > kMaxLineBytes) {
                    end = i;  // the line ended, but too late
                    break;
                }
                // CR LF is one line end: its LF ends no further line.
                if (b[i] == '\r' || i == 0 || b[i - 1] != '\r') ++lineEnds;
                lineStart = i + 1;
            }
        }
        at += n;
        if (longLine && end - lineStart > kMaxLineBytes) {
            *longLine = lineEnds + 1;
            if (error) *error = kLineTooLong;
            bytes.resize(lineStart);
            return false;
        }
    }
    if (at > maxBytes) return fail(kTooLarge);
    bytes.resize(at);
    return true;
}

}  // namespace

bool ReadFileBounded(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* error) {
    return readBounded(path, maxBytes, bytes, error, nullptr);
}

bool ReadTextFileBounded(const QString& path, qint64 maxBytes, QByteArray& bytes, int& longLine,
                         QString* error) {
    return readBounded(path, maxBytes, bytes, error, &longLine);
}

QString TextReadError(const QString& error, int longLine) {
    return longLine ? QStringLiteral("%1 (line %2)").arg(error).arg(longLine) : error;
}

QString SizeRefusalReason(qint64 size, qint64 maxBytes) {
    if (size == 0) return QStringLiteral("the file is empty");
    if (size > maxBytes) return QStringLiteral("the file is too large (%1 bytes)").arg(size);
    return {};
}

bool CanReadFileBounded(const QString& path, qint64 maxBytes, QString* error) {
    QString why;
    const int fd = openBounded(path, maxBytes, why);
    if (fd < 0) {
        if (error) *error = why;
        return false;
    }
    ::close(fd);
    return true;
}

BoundedFileReader::BoundedFileReader(QString path, qint64 maxBytes)
    : path_(std::move(path)), maxBytes_(maxBytes) {}

BoundedFileReader::~BoundedFileReader() {
    close();
}

bool BoundedFileReader::open(OpenMode mode) {
    close();
    if ((mode & ReadWrite) != ReadOnly) {
        setErrorString(kAccessError);
        return false;
    }
    QString why;
    fd_ = openBounded(path_, maxBytes_, why);
    if (fd_ < 0) {
        setErrorString(why);
        return false;
    }
    taken_ = 0;
    size_ = fileSize(fd_);
    ended_ = false;
    failed_ = false;
    setErrorString(QString());
    return QIODevice::open(ReadOnly | Unbuffered);
}

void BoundedFileReader::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (isOpen()) QIODevice::close();
}

bool BoundedFileReader::atEnd() const {
    return QIODevice::atEnd() && (ended_ || fd_ < 0);
}

qint64 BoundedFileReader::readData(char* data, qint64 maxSize) {
    if (fd_ < 0 || taken_ > maxBytes_) return -1;
    if (ended_ || maxSize <= 0) return 0;
    // At the bound one more byte is asked for: a file that grew past it is refused, not cut.
    const qint64 room = maxBytes_ - taken_;
    char probe = 0;
    char* const into = room > 0 ? data : &probe;
    const size_t want = room > 0 ? size_t(std::min(maxSize, room)) : 1;
    while (true) {
        const ssize_t n = ::read(fd_, into, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failed_ = true;
            setErrorString(kAccessError);
            return -1;
        }
        if (n == 0) ended_ = true;
        taken_ += n;
        if (taken_ > maxBytes_) {
            failed_ = true;
            setErrorString(kTooLarge);
            return -1;
        }
        return qint64(n);
    }
}

qint64 BoundedFileReader::writeData(const char*, qint64) {
    return -1;
}

QString NonRegularKind(const QString& path) {
    const QByteArray p = QFile::encodeName(path);
    struct stat st {};
    if (p.isEmpty() || ::lstat(p.constData(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    if (S_ISLNK(st.st_mode)) return QStringLiteral("a symbolic link");
    if (S_ISDIR(st.st_mode)) return QStringLiteral("a folder");
    if (S_ISFIFO(st.st_mode)) return QStringLiteral("a FIFO");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return QStringLiteral("a device");
    return QStringLiteral("a socket");
}

QString ReadRefusalReason(const QString& path, const QString& error) {
    const QByteArray p = QFile::encodeName(path);
    struct stat st {};
    if (p.isEmpty() || ::stat(p.constData(), &st) != 0 || S_ISREG(st.st_mode)) return error;
    if (S_ISDIR(st.st_mode)) return QStringLiteral("a folder");
    if (S_ISFIFO(st.st_mode)) return QStringLiteral("a FIFO");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return QStringLiteral("a device");
    return QStringLiteral("a socket");
}

QString QuotedExcerpt(const QString& text) {
    constexpr qsizetype kMax = 200;
    if (text.size() <= kMax) return text;
    return text.left(kMax) + QStringLiteral("...");
}

}  // namespace oxl::compat
