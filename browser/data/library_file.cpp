#include "browser/data/library_file.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "platform/compat/paths.h"
#include "platform/compat/strings.h"

namespace oxl::browser {

int32_t CheckFileOpen(const QString& path) {
    if (path.isEmpty()) return 1;
    const QFileInfo info(path);
    if (!info.isFile()) return 1;  // a folder opens on Linux, but holds no library
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 1;
    f.close();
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
