/*
 * Keeps a folder's list of subcircuits, taken from a text index when that loads and otherwise from
 * the headers of the subcircuit files. BuildSubcircuitIndex steers: it tries loadIndex, and
 * failing that runs addFolder over the folder and its direct subfolders, then writes the result
 * back through IndexLine. SplitBarFields reads what IndexLine writes, so field order and quoting
 * must change in both together. A bad entry or file is passed over rather than ending the work,
 * and only some of these reach the damaged list.
 */
#include "shared/spicedata/subindex.h"

#include <QDir>
#include <QFileInfo>

#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/compat/paths.h"
#include "platform/compat/safefile.h"
#include "platform/compat/textfile.h"
#include "shared/spicedata/netlist.h"

namespace oxl::spicedata {

// Empty text gives one empty field, and a bar that ends the text after an unquoted field gives a
// last empty one: a| yields "a" and "".
QStringList SplitBarFields(const QString& text) {
    QStringList fields;
    const qsizetype n = text.size();
    qsizetype p = 0;
    for (;;) {
        // A quote counts only at the start of a field and with something after it; a lone quote as
        // the last character is kept as ordinary text.
        if (p < n && text[p] == u'"' && p < n - 1) {
            const qsizetype close = text.indexOf(u'"', p + 1);
            if (close < 0) {
                fields << text.mid(p + 1);  // unclosed: the rest
                return fields;
            }
            fields << text.mid(p + 1, close - p - 1);
            // Steps over the closing quote and the one character after it, taken to be the bar. In
            // "a|b"|c the quote closes at 4, so p becomes 6, where c starts.
            p = close + 2;
            if (p >= n) return fields;
            continue;
        }
        const qsizetype bar = text.indexOf(u'|', p);
        if (bar < 0) {
            fields << text.mid(p);
            return fields;
        }
        fields << text.mid(p, bar - p);
        p = bar + 1;
        if (p >= n) {
            fields << QString();
            return fields;
        }
    }
}

QString IndexLine(const SubcircuitIndexRec& r) {
    auto field = [](const QString& s) { return s.contains(u'|') ? u'"' + s + u'"' : s; };
    // A minus sign takes the place of the blank: 3 is written as " 3", -1 as "-1".
    const QString count =
        r.NodeCount < 0 ? QString::number(r.NodeCount) : u' ' + QString::number(r.NodeCount);
    // The order here is the order in which loadIndex fills the record. Code AMP, description a|b,
    // no variant and 3 nodes give X|AMP|library|"a|b"|| 3, which splits back into six fields.
    return field(r.Kind) + u'|' + field(r.Code) + u'|' + field(r.Source) + u'|' + field(r.Description) +
           u'|' + field(r.Variant) + u'|' + count;
}

namespace {
// A count written as a number within 32 bits; anything else makes its entry damaged.
bool countField(const QString& text, int32_t& count) {
    const double v = compat::StrToNumber(text);
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
    // count keeps its old value then.
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) return false;
    count = compat::Nearest(v);
    return true;
}

QString damagedLine(const QString& path, int line, const QString& text) {
    return QStringLiteral("%1, line %2: %3").arg(path).arg(line).arg(compat::QuotedExcerpt(text));
}

// The next line that is not blank: the editor's own saves put a blank line after every line.
bool readFilledLine(compat::TextFile& f, QString& line) {
    while (f.readLine(line))
        if (!line.trimmed().isEmpty()) return true;
    return false;
}
}  // namespace

bool ReadSbcHeader(const QString& path, SubcircuitIndexRec& rec, QStringList* nodeNames, QString* damaged) {
    // rec and nodeNames are set only once the whole header has been checked, so a failure leaves
    // the caller's values alone. Code and Variant are the caller's to fill.
    compat::TextFile f;
    if (!f.open(path, compat::TextFile::Mode::Input)) return false;
    QString line;
    bool ok = false;
    while (!f.atEnd() && f.readLine(line)) {
        if (line.trimmed().isEmpty()) continue;
        const QStringList w = line.trimmed().split(u' ', Qt::SkipEmptyParts);
        if (w.size() < 2 || w[0].toUpper() != u".SUBCKT") break;
        // The first two words are the keyword and the name: ".SUBCKT AMP 1 2 3" has five words, so
        // n is 3.
        const int32_t n = static_cast<int32_t>(w.size()) - 2;
        QString desc;
        if (!readFilledLine(f, desc) || !desc.startsWith(u'*')) break;
        // A comma inside the description makes more than two parts; such a header is refused
        // without a damage report, as is a readable count that differs from n.
        const QStringList d = desc.split(u',');
        int32_t count = 0;
        if (d.size() == 2 && !countField(d[1], count)) {
            if (damaged) *damaged = damagedLine(path, f.lineNumber(), desc);
            break;
        }
        if (d.size() != 2 || count != n) break;
        QStringList names;
        bool nodes = true;
        for (int32_t k = 1; k <= n && nodes; ++k) {
            QString l;
            // A failed read gives an empty list, which ends the loop just as a wrong line does.
            // Nodes must be numbered from 1 in order; parts after the name are ignored.
            const QStringList nf = readFilledLine(f, l) ? l.split(u',') : QStringList();
            nodes = nf.size() >= 2 &&
                    nf[0].trimmed().compare(QStringLiteral("*Node %1").arg(k), Qt::CaseInsensitive) == 0;
            if (nodes) names << nf[1].trimmed();
        }
        if (!nodes) break;
        rec.Source = QStringLiteral("library");
        rec.Description = d[0].mid(1).trimmed();
        rec.NodeCount = n;
        if (nodeNames) *nodeNames = names;
        ok = true;
        break;
    }
    f.close();
    return ok;
}

namespace {

bool loadIndex(const QString& path, std::vector<SubcircuitIndexRec>& index, QStringList* damaged) {
    compat::TextFile f;
    if (!f.open(path, compat::TextFile::Mode::Input)) {
        // A missing index is rebuilt without a word; one that is there but cannot be taken is named.
        if (damaged && QFileInfo::exists(path))
            *damaged << QStringLiteral("%1: %2").arg(path, f.errorDescription());
        return false;
    }
    // Collected apart and moved over at the end, so a read error halfway leaves the caller's list
    // untouched.
    std::vector<SubcircuitIndexRec> read;
    QString line;
    bool ok = true;
    while (!f.atEnd()) {
        if (!f.readLine(line)) {
            if (damaged)
                *damaged << QStringLiteral("%1, line %2: %3")
                                .arg(path)
                                .arg(f.lineNumber())
                                .arg(f.errorDescription());
            ok = false;
            break;
        }
        if (line.isEmpty()) continue;
        const QStringList x = SplitBarFields(line);
        // Short lines are dropped silently, and fields past the sixth are ignored. Neither these
        // nor damaged entries make the load fail, so they don't bring on a rebuild.
        if (x.size() < 6) continue;
        int32_t count = 0;
        if (!countField(x[5], count)) {
            if (damaged) *damaged << damagedLine(path, f.lineNumber(), line);
            continue;
        }
        read.push_back({x[0], x[1], x[2], x[3], x[4], count});
    }
    f.close();
    if (ok) index = std::move(read);
    return ok;
}

void addFolder(const QString& folder, const QString& family, std::vector<SubcircuitIndexRec>& index,
               QStringList* damaged) {
    for (const QString& name : compat::paths::listFiles(folder, QStringLiteral("*.SBC"))) {
        const QString path = compat::paths::join(folder, name);
        // The code ends at the first dot, not the last: A.B.SBC gives A.
        const qsizetype dot = name.indexOf(u'.');
        if (dot < 0) continue;
        SubcircuitIndexRec rec;
        // The engine folds ASCII letters only: a name upper-cased beyond them would not find the file's own.
        rec.Code = SubcircuitNameUpper(name.left(dot)).trimmed();
        rec.Variant = family;
        QString why;
        if (ReadSbcHeader(path, rec, nullptr, &why))
            index.push_back(rec);
        else if (damaged && !why.isEmpty())
            *damaged << why;
    }
}

}  // namespace

void BuildSubcircuitIndex(int32_t& status, const QString& folder, bool rebuild,
                          std::vector<SubcircuitIndexRec>& index, bool* wrote, QStringList* damaged) {
    if (wrote) *wrote = false;
    status = 1;
    if (!compat::paths::isUsableFolder(folder)) return;
    status = 0;
    // Looking the name up in any letter case makes a later write go to the file already there
    // instead of creating a second one.
    QString path = compat::paths::findNoCase(folder, QStringLiteral("SUBCIR.IDX"));
    if (path.isEmpty()) path = compat::paths::join(folder, QStringLiteral("SUBCIR.IDX"));
    // An index that is no regular file is neither read (a FIFO would hold the reader, a device never end)
    // nor replaced (a link would be written through to wherever it points): it is named once, with what
    // it is, and the index is built from the files for this time.
    const QString odd = compat::NonRegularKind(path);
    if (!odd.isEmpty() && damaged) *damaged << QStringLiteral("%1: %2, not a regular file").arg(path, odd);
    if (odd.isEmpty() && !rebuild && loadIndex(path, index, damaged)) return;
    std::vector<SubcircuitIndexRec> built;
    addFolder(folder, QString(), built, damaged);
    for (const QString& sub : compat::paths::listFolders(folder))
        addFolder(compat::paths::join(folder, sub), sub.toUpper(), built, damaged);
    index = built;
    if (!odd.isEmpty()) return;
    QByteArray bytes;
    // The blank line after each record is skipped again by loadIndex.
    for (const SubcircuitIndexRec& r : index) bytes += compat::toAnsi(IndexLine(r)) + "\r\n\r\n";
    QString error;
    // A failed write is only reported: status stays 0 and the caller still gets the list just
    // built.
    if (compat::WriteFileSafely(path, bytes, &error)) {
        if (wrote) *wrote = true;
    } else if (damaged) {
        *damaged << QStringLiteral("%1: %2").arg(path, error);
    }
}

}  // namespace oxl::spicedata
