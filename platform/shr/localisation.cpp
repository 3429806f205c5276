/*
 * Keeps one process-wide table of numbered texts, read from a file and looked up by number.
 * Loading empties the table, finds and reads the file, parses it apart and moves the result in
 * only if the header matched. Lookups before a load, after a failed one or after the delete call
 * find nothing.
 */
#include "platform/shr/localisation.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include "platform/compat/codec.h"
#include "platform/compat/paths.h"
#include "platform/compat/safefile.h"

namespace oxl::shr {
namespace {

// The one table of the process, as the localisation library kept it.
QHash<int, QString>& table() {
    static QHash<int, QString> messages;
    return messages;
}

QString unescape(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\' || i + 1 >= text.size()) {
            out.append(c);
            continue;
        }
        const QChar next = text[i + 1];
        if (next == u't')
            out.append(u'\t');
        else if (next == u'n')
            out.append(u'\n');
        else if (next == u'\\')
            out.append(u'\\');
        else {
            // For an unknown escape only the backslash is taken here; the next character gets its
            // own turn, so \q stays \q.
            out.append(c);
            continue;
        }
        ++i;
    }
    return out;
}

// Parses the table text; false when it is not a table at all.
bool parseTable(const QByteArray& bytes, QHash<int, QString>& out) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) return false;
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    const QStringList lines = text.split(u'\n');
    if (lines.isEmpty()) return false;
    QString header = lines.first();
    if (header.endsWith(u'\r')) header.chop(1);
    if (header.trimmed() != QLatin1String("O2KLOCAL 1")) return false;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        QStringView line = lines[n];
        // The text after the tab is not trimmed, so a carriage return left here would end up in
        // the message.
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        // The first tab ends the number; later ones belong to the text.
        const qsizetype tab = line.indexOf(u'\t');
        if (tab < 0) continue;
        bool ok = false;
        const int number = line.left(tab).trimmed().toInt(&ok);
        if (!ok) continue;
        out.insert(number, unescape(line.mid(tab + 1)));  // a later line for the same number wins
    }
    return true;
}

}  // namespace

int L32_Object_Create(std::string_view tablePath) {
    // Emptied before anything can fail, so no texts of an earlier file survive.
    table().clear();
    const QByteArrayView bytes(tablePath.data(), static_cast<qsizetype>(tablePath.size()));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString name = utf8.decode(bytes);
    // A path that is not valid UTF-8 is taken as ANSI bytes instead.
    if (utf8.hasError()) name = compat::fromAnsi(bytes);
    const QString path = compat::paths::resolvePathNoCase(name);
    // Only a regular file: a FIFO or a device named in the settings would block or never end.
    QByteArray text;
    int longLine = 0;
    if (path.isEmpty() || !compat::ReadTextFileBounded(path, qint64(64) << 20, text, longLine)) return 1;
    QHash<int, QString> loaded;
    if (parseTable(text, loaded)) table() = std::move(loaded);
    // Also reached when the file was read but is no table: 0 with an empty table.
    return 0;
}

int L32_Object_Delete() {
    table().clear();
    return 0;
}

std::optional<QString> LocalisedText(int number) {
    const auto& t = table();
    const auto it = t.constFind(number);
    // No entry differs from an empty text, which a line ending at its tab gives.
    if (it == t.constEnd()) return std::nullopt;
    return *it;
}

}  // namespace oxl::shr
