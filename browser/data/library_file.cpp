#include "browser/data/library_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "platform/compat/paths.h"
#include "platform/compat/safefile.h"
#include "platform/compat/strings.h"

namespace oxl::browser {

namespace {
// Far beyond any library the suite makes; a larger file is not read as one.
constexpr int64_t kMaxLibraryBytes = int64_t(1) << 30;
}  // namespace

int32_t CheckFileOpen(const QString& path, bool regularSeen) {
    if (path.isEmpty()) return 1;
    // Plain system calls: every search asks this of every library.
    const QByteArray local = QFile::encodeName(path);
    struct stat st {};
    // A folder holds no library, and no device is opened.
    if (!regularSeen && (::stat(local.constData(), &st) != 0 || !S_ISREG(st.st_mode))) return 1;
    // Not waiting: a FIFO put there after the look opens at once and is refused below.
    const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 1;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxLibraryBytes;
    ::close(fd);
    return regular ? 0 : 1;
}

QString LibraryPathAsWritten(const QString& libDir, const QString& entry) {
    // The folder may be stored with "\" and a drive; the entry may name a subfolder with "\".
    QString name = compat::Trim(entry);
    name.replace(u'\\', u'/');
    return compat::paths::join(compat::paths::fromStored(libDir), name);
}

QString LibraryPath(const QString& libDir, const QString& entry) {
    const QString path = LibraryPathAsWritten(libDir, entry);
    return QFileInfo::exists(path) ? path : compat::paths::resolveNoCase(QString(), path);
}

int32_t OpenLibraryHeader(const QString& path, int32_t& directoryOffset, int32_t& count, QString* why) {
    directoryOffset = 0;
    count = 0;
    if (why) why->clear();
    if (path.isEmpty()) return 1;
    // Plain system calls, as CheckFileOpen: only a regular file of bounded size, opened without waiting.
    const QByteArray local = QFile::encodeName(path);
    struct stat st {};
    if (::stat(local.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return 1;
    const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 1;
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return 1;
    const int64_t size = st.st_size;
    if (const QString refused = compat::SizeRefusalReason(size, kMaxLibraryBytes); !refused.isEmpty()) {
        if (why) *why = refused;
        return 2;
    }
    if (size < LibraryHeaderBytes) return 2;
    char header[LibraryHeaderBytes];
    for (size_t at = 0; at < sizeof header;) {
        const ssize_t n = ::read(fd, header + at, sizeof header - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 2;
        at += static_cast<size_t>(n);
    }
    directoryOffset = qFromLittleEndian<int32_t>(header + 12);
    count = qFromLittleEndian<int32_t>(header + 16);
    if (count < 0) return 2;
    const int64_t directoryBytes = LibraryDirEntryBytes * count;
    return directoryOffset >= LibraryHeaderBytes && directoryOffset <= size &&
                   directoryBytes <= size - directoryOffset
               ? 0
               : 2;
}

QString LibraryRefusal(const QString& path, const QString& why) {
    return why.isEmpty() ? path : QStringLiteral("%1 (%2)").arg(path, why);
}

}  // namespace oxl::browser
