/*
 * Maps drag format numbers to MIME types and back, and reads and writes drag data through that
 * mapping. DataObject looks its bytes up by the type mimeTypeOfDragFormat gives. LazyMimeData goes
 * the other way: formatOfMime tells it which number to pass to onRequest before the stored bytes
 * are returned.
 */
#include "platform/forms/controls/data_object.h"

#include <QUrl>

#include "platform/os/platform.h"

namespace oxl::forms {

namespace {

QString mimePrefix() {
    return QStringLiteral("application/x-oxlen-format-");
}

int formatOfMime(const QString& mime) {
    if (mime == QLatin1String("text/plain")) return 1;
    if (mime == QLatin1String("text/uri-list")) return FormatFiles;
    if (mime.startsWith(mimePrefix())) return mime.mid(mimePrefix().size()).toInt();
    // The platform maps numbers to names, so the way back tries each number from 0xC000 to 0xC3FF
    // until one gives this name.
    if (os::Platform::hasCurrent()) {
        // a registered format by its registered MIME type
        for (int f = 0xC000; f < 0xC400; ++f)
            if (os::Platform::current().mimeTypeOfFormat(f) == mime) return f;
    }
    return 0;
}

}  // namespace

QString mimeTypeOfDragFormat(int format) {
    if (format == 1) return QStringLiteral("text/plain");
    if (format == FormatFiles) return QStringLiteral("text/uri-list");
    if (os::Platform::hasCurrent()) {
        const QString m = os::Platform::current().mimeTypeOfFormat(format);
        if (!m.isEmpty()) return m;
    }
    return mimePrefix() + QString::number(format);
}

bool DataObject::GetFormat(int format) const {
    if (format == FormatFiles) return data_.hasUrls() && !Files().isEmpty();
    return data_.hasFormat(mimeTypeOfDragFormat(format));
}

QStringList DataObject::Files() const {
    QStringList files;
    for (const QUrl& u : data_.urls())
        if (u.isLocalFile()) files << u.toLocalFile();
    return files;
}

QByteArray DataObject::GetData(int format) const {
    return data_.data(mimeTypeOfDragFormat(format));
}

void DataObject::SetData(const QByteArray& bytes, int format) {
    data_.setData(mimeTypeOfDragFormat(format), bytes);
}

QVariant LazyMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    // The type is noted before the callback runs, so a read made inside the callback does not
    // start it again.
    if (onRequest && !asked_.contains(mimeType)) {
        asked_ << mimeType;
        if (const int f = formatOfMime(mimeType)) onRequest(f);
    }
    return QMimeData::retrieveData(mimeType, type);
}

}  // namespace oxl::forms
