#include "platform/compat/textfile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cmath>

#include "platform/compat/codec.h"
#include "platform/compat/file_errors.h"
#include "platform/compat/numbers.h"
#include "platform/compat/safefile.h"
#include "platform/compat/text_encoding.h"

namespace oxl::compat {
namespace {

using namespace file_errors;

const QString kPastEnd = QStringLiteral("Input past end of file");
const QString kBadFileMode = QStringLiteral("Bad file mode");

// No text file of the suite comes near this: a file beyond it is damaged, and reading it whole would take
// the memory of the machine.
constexpr qint64 kMaxTextFileBytes = qint64(256) << 20;

QString quoted(const QString& text) {
    return u'"' + text + u'"';
}

}  // namespace

struct TextFile::Impl {
    QString path;
    Mode mode = Mode::Input;
    QByteArray lineEnd = "\r\n";
    bool open = false;
    QString error;
    // input: the whole file, read at open, or its lines before one too long (longLine, from 1)
    QByteArray data;
    bool utf8 = false;  // the file's bytes are UTF-8 (written by another program), not Windows-1252
    qsizetype pos = 0;
    int lineNumber = 0;  // of the last line read
    int longLine = 0;
    // output: written to a temporary file and put in place at close; append: the file itself
    std::unique_ptr<SafeFileWriter> save;
    std::unique_ptr<AppendFileWriter> append;

    bool writeBytes(const QByteArray& bytes) {
        if (!open || mode == Mode::Input) {
            error = kBadFileMode;
            return false;
        }
        if (save) {
            if (save->write(bytes)) return true;
            error = save->error();
            return false;
        }
        if (append->write(bytes)) return true;
        error = append->error();
        return false;
    }

    // Line Input: up to CR LF, LF or CR.
    bool nextLine(QByteArray& out) {
        if (pos >= data.size()) return false;
        qsizetype i = pos;
        while (i < data.size() && data[i] != '\r' && data[i] != '\n') ++i;
        ++lineNumber;
        out = data.mid(pos, i - pos);
        if (i < data.size()) {
            if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
            ++i;
        }
        pos = i;
        return true;
    }

    // The next line of an input file, decoded; false (with the error set) in another mode or past the end.
    bool readTextLine(QString& line) {
        if (!open || mode != Mode::Input) {
            error = kBadFileMode;
            return false;
        }
        QByteArray bytes;
        if (pos >= data.size()) {
            // A line longer than any the suite writes ended the reading: the file is damaged at that line.
            if (longLine) {
                lineNumber = longLine;
                longLine = 0;
                error = kLineTooLong;
                return false;
            }
            error = kPastEnd;
            return false;
        }
        if (!nextLine(bytes)) return false;
        line = utf8 ? QString::fromUtf8(bytes) : fromAnsi(bytes);
        return true;
    }
};

TextFile::TextFile() : d(std::make_unique<Impl>()) {}

TextFile::~TextFile() {
    close(false);
}

bool TextFile::open(const QString& path, Mode mode, LineEnd lineEnd) {
    close(false);
    d->error.clear();
    d->path = path;
    d->mode = mode;
    d->lineEnd = lineEnd == LineEnd::CrLf ? QByteArray("\r\n") : QByteArray("\n");
    d->data.clear();
    d->utf8 = false;
    d->pos = 0;
    d->lineNumber = 0;
    d->longLine = 0;
    switch (mode) {
        case Mode::Input: {
            if (!ReadTextFileBounded(path, kMaxTextFileBytes, d->data, d->longLine, &d->error) &&
                !d->longLine)
                return false;
            d->error.clear();
            d->utf8 = isUtf8BeyondAscii(d->data);
            break;
        }
        case Mode::Output: {
            // Atomic or refused: no writing in place, where a failure would leave the file cut; never
            // through a planted link.
            auto f = std::make_unique<SafeFileWriter>(path);
            if (!f->open()) {
                d->error = f->error();
                return false;
            }
            d->save = std::move(f);
            break;
        }
        case Mode::Append: {
            // Never through a planted link, never into a FIFO or device.
            auto f = std::make_unique<AppendFileWriter>(path);
            if (!f->open()) {
                d->error = f->error();
                return false;
            }
            d->append = std::move(f);
            break;
        }
    }
    d->open = true;
    return true;
}

bool TextFile::isOpen() const {
    return d->open;
}

bool TextFile::atEnd() const {
    return !d->open || d->mode != Mode::Input || (d->pos >= d->data.size() && !d->longLine);
}

bool TextFile::readLine(QString& line) {
    return d->readTextLine(line);
}

bool TextFile::printLine(const QString& line) {
    return d->writeBytes(toAnsi(line) + d->lineEnd);
}

bool TextFile::writeFields(const QVariantList& fields) {
    QString text;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) text.append(u',');
        const QVariant& v = fields[i];
        if (!v.isValid()) continue;  // an empty value writes nothing between its commas
        if (v.isNull() && v.typeId() != QMetaType::QString) {
            text += QStringLiteral("#NULL#");
            continue;
        }
        switch (v.typeId()) {
            case QMetaType::Bool:
                text += v.toBool() ? QStringLiteral("#TRUE#") : QStringLiteral("#FALSE#");
                break;
            case QMetaType::Double:
                text += CStr(v.toDouble());
                break;
            case QMetaType::Float:
                text += CStr(v.toFloat());
                break;
            case QMetaType::Int:
            case QMetaType::Short:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::UShort:
            case QMetaType::ULong:
            case QMetaType::ULongLong:
            case QMetaType::SChar:
            case QMetaType::UChar:
                text += v.toString();
                break;
            case QMetaType::QDateTime:
                text += u'#' + v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'#';
                break;
            case QMetaType::QDate:
                text += u'#' + v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + u'#';
                break;
            default:
                text += quoted(v.toString());
                break;
        }
    }
    return printLine(text);
}

bool TextFile::readFields(QStringList& fields) {
    fields.clear();
    QString line;
    if (!d->readTextLine(line)) return false;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (true) {
        while (i < n && (line[i] == u' ' || line[i] == u'\t')) ++i;
        QString item;
        if (i < n && line[i] == u'"') {
            const qsizetype close = line.indexOf(u'"', i + 1);
            const qsizetype stop = close < 0 ? n : close;
            item = line.mid(i + 1, stop - i - 1);
            i = close < 0 ? n : close + 1;
            // Anything between the closing quote and the next comma is not part of the item.
            while (i < n && line[i] != u',') ++i;
        } else {
            const qsizetype comma = line.indexOf(u',', i);
            const qsizetype stop = comma < 0 ? n : comma;
            item = line.mid(i, stop - i);
            while (!item.isEmpty() && (item.back() == u' ' || item.back() == u'\t')) item.chop(1);
            i = stop;
        }
        fields << item;
        if (i >= n) break;
        ++i;  // the comma
    }
    return true;
}

void TextFile::close(bool deleteFile) {
    if (!d->open) return;
    d->open = false;
    switch (d->mode) {
        case Mode::Input:
            d->data.clear();
            break;
        case Mode::Output:
            if (deleteFile) {
                d->save->cancel();
                // The file that was being replaced goes too, unless it is not this writer's to delete.
                if (QFileInfo(d->path).isFile() && !QFileInfo(d->path).isSymLink()) QFile::remove(d->path);
            } else if (!d->save->commit()) {
                d->error = d->save->error();
            }
            d->save.reset();
            break;
        case Mode::Append:
            if (!d->append->close()) d->error = d->append->error();
            d->append.reset();
            break;
    }
}

QString TextFile::errorDescription() const {
    return d->error;
}

int TextFile::lineNumber() const {
    return d->lineNumber;
}

QString TextFile::path() const {
    return d->path;
}

}  // namespace oxl::compat
