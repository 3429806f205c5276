#include "browser/data/library_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QtEndian>

#include "platform/compat/paths.h"
#include "platform/compat/strings.h"

namespace oxl::browser {

int32_t CheckFileOpen(const QString& path) {
    if (path.isEmpty()) return 1;
    // Plain system calls: every search asks this of every library.
    const QByteArray local = QFile::encodeName(path);
    struct stat st {};
    if (::stat(local.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return 1;  // a folder holds no library
    const int fd = ::open(local.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    ::close(fd);
    return 0;
}

QString LibraryPath(const QString& libDir, const QString& entry) {
    return compat::paths::resolvePathNoCase(libDir + u'\\' + compat::Trim(entry));
}

bool ReadLibraryHeader(const QString& path, int32_t& directoryOffset, int32_t& count) {
    directoryOffset = 0;
    count = 0;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const int64_t size = f.size();
    if (size < LibraryHeaderBytes) return false;
    if (!f.seek(12)) return false;
    const QByteArray bytes = f.read(8);
    if (bytes.size() != 8) return false;
    directoryOffset = qFromLittleEndian<int32_t>(bytes.constData());
    count = qFromLittleEndian<int32_t>(bytes.constData() + 4);
    if (count < 0) return false;
    const int64_t directoryBytes = LibraryDirEntryBytes * count;
    return directoryOffset >= LibraryHeaderBytes && directoryOffset <= size &&
           directoryBytes <= size - directoryOffset;
}

}  // namespace oxl::browser
