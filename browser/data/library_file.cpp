#include "browser/data/library_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QtEndian>

#include "platform/compat/paths.h"
#include "platform/compat/safefile.h"
#include "platform/compat/strings.h"

namespace oxl::browser {

namespace {
// Far beyond any library the suite makes; a larger file is not read as one.
constexpr int64_t kMaxLibraryBytes = int64_t(1) << 30;
}  // namespace

int32_t CheckFileOpen(const QString& path) {
    if (path.isEmpty()) return 1;
    // Plain system calls: every search asks this of every library.
    const QByteArray local = QFile::encodeName(path);
    struct stat st {};
    if (::stat(local.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return 1;  // a folder holds no library
    // Not waiting: a FIFO put there after the look opens at once and is refused below.
    const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 1;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxLibraryBytes;
    ::close(fd);
    return regular ? 0 : 1;
}

QString LibraryPath(const QString& libDir, const QString& entry) {
    return compat::paths::resolvePathNoCase(libDir + u'\\' + compat::Trim(entry));
}

bool ReadLibraryHeader(const QString& path, int32_t& directoryOffset, int32_t& count) {
    directoryOffset = 0;
    count = 0;
    // Only a regular file of bounded size, opened without waiting.
    compat::BoundedFileReader f(path, kMaxLibraryBytes);
    if (!f.open()) return false;
    const int64_t size = f.openedSize();
    if (size < LibraryHeaderBytes) return false;
    const QByteArray bytes = f.read(LibraryHeaderBytes);
    if (bytes.size() != LibraryHeaderBytes) return false;
    directoryOffset = qFromLittleEndian<int32_t>(bytes.constData() + 12);
    count = qFromLittleEndian<int32_t>(bytes.constData() + 16);
    if (count < 0) return false;
    const int64_t directoryBytes = LibraryDirEntryBytes * count;
    return directoryOffset >= LibraryHeaderBytes && directoryOffset <= size &&
           directoryBytes <= size - directoryOffset;
}

}  // namespace oxl::browser
