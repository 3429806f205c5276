/*
 * Reads a comma-separated text file into three tables that refer to each other by position,
 * counted from 1: a node kind names a group, a group names its tasks. ReadExplorerProfile fills a
 * local profile, checks the references once the records are in, and only then hands the result
 * over. The lookups follow the same positions from a node kind to its tasks. Line numbers are kept
 * beside the tables during the load, so that a bad reference is reported where it stands.
 */
#include "main/window/profile.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cmath>

#include "platform/compat/safefile.h"
#include "platform/compat/text_encoding.h"
#include "platform/shr/tokenizer.h"

namespace oxl::main {

void ExplorerProfile::clear() {
    kinds.clear();
    groups.clear();
    tasks.clear();
}

const ExplorerKindRecord* ExplorerProfile::kindOf(const QString& nodeKind) const {
    for (const auto& k : kinds)
        if (k.nodeKind == nodeKind) return &k;
    return nullptr;
}

// Group "2" means groups[1], and its members 1 and 3 mean tasks[0] and tasks[2]. The ranges are
// tested here too, since the tables are public and can be filled without ReadExplorerProfile. A
// task with enabled false is still returned; only listed decides. The pointers lead into tasks and
// hold only until that table changes.
std::vector<const TaskRecord*> ExplorerProfile::listedTasksOf(const QString& nodeKind) const {
    std::vector<const TaskRecord*> out;
    const ExplorerKindRecord* k = kindOf(nodeKind);
    if (!k) return out;
    bool ok = false;
    const int g = k->group.trimmed().toInt(&ok);
    if (!ok || g < 1 || g > int(groups.size())) return out;
    for (int16_t m : groups[size_t(g - 1)].members) {
        if (m < 1 || m > int(tasks.size())) continue;
        const TaskRecord& t = tasks[size_t(m - 1)];
        if (t.listed) out.push_back(&t);
    }
    return out;
}

QString ProfileError::text() const {
    if (line <= 0) return file + QStringLiteral(": ") + reason;
    return QStringLiteral("%1, line %2: %3").arg(file).arg(line).arg(reason);
}

// Fractions are rounded, with halves going to the even number in the default rounding mode: "2.5"
// gives 2, "3.5" gives 4. The range is tested after rounding and before the cast, which is
// undefined for a value that does not fit: "32767.4" passes as 32767, "32767.5" becomes 32768 and
// fails. On failure value is left as it was.
bool ProfileInt16(const QString& text, int16_t& value) {
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) return false;
    const double r = std::nearbyint(d);
    if (r < -32768.0 || r > 32767.0) return false;
    value = static_cast<int16_t>(r);
    return true;
}

// Numbers count as truth values too: "0" is false, "-1" and "1" are true.
bool ProfileTruth(const QString& text, bool& value) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok) return false;
    value = d != 0.0;
    return true;
}

namespace {

// Converts fields of one line and remembers the first failure; an empty reason means that the line
// is good so far. It refers to the tokenizer, which must outlive it.
struct LineReader {
    const shr::CommandTokenizer& t;
    QString reason;
    bool int16(int field, int16_t& v) {
        if (ProfileInt16(t.Token(field), v)) return true;
        if (reason.isEmpty())
            reason = QStringLiteral("field %1 \"%2\" is not a whole number from -32768 to 32767")
                         .arg(field)
                         .arg(t.Token(field));
        return false;
    }
    bool truth(int field, bool& v) {
        if (ProfileTruth(t.Token(field), v)) return true;
        if (reason.isEmpty())
            reason = QStringLiteral("field %1 \"%2\" is not True, False or a number")
                         .arg(field)
                         .arg(t.Token(field));
        return false;
    }
};

// References between the tables, checked once the whole file is read; the first bad one is reported at
// the line that holds it.
bool checkReferences(const ExplorerProfile& p, const std::vector<int>& kindLines,
                     const std::vector<int>& groupLines, const std::vector<int>& taskLines,
                     ProfileError& error) {
    for (size_t i = 0; i < p.kinds.size(); ++i) {
        const auto& k = p.kinds[i];
        bool ok = false;
        const int g = k.group.trimmed().toInt(&ok);
        if (!ok || g < 1 || g > int(p.groups.size())) {
            error.line = kindLines[i];
            error.reason = QStringLiteral("task group \"%1\" does not exist").arg(k.group);
            return false;
        }
        if (k.picture < 1 || k.picture > 11) {
            error.line = kindLines[i];
            error.reason = QStringLiteral("picture %1 is outside 1 to 11").arg(k.picture);
            return false;
        }
    }
    for (size_t i = 0; i < p.groups.size(); ++i) {
        // A fresh set for each group: a task may stand in several groups, but not twice in one.
        // The id is compared, not the position, so two records with the same id also clash.
        QSet<QString> seen;
        for (int16_t m : p.groups[i].members) {
            if (m < 1 || m > int(p.tasks.size())) {
                error.line = groupLines[i];
                error.reason = QStringLiteral("member %1 names no task").arg(m);
                return false;
            }
            const QString id = p.tasks[size_t(m - 1)].taskId;
            if (seen.contains(id)) {
                error.line = groupLines[i];
                error.reason = QStringLiteral("task %1 is listed twice").arg(id);
                return false;
            }
            seen.insert(id);
        }
    }
    for (size_t i = 0; i < p.tasks.size(); ++i) {
        if (p.tasks[i].picture < 1 || p.tasks[i].picture > 121) {
            error.line = taskLines[i];
            error.reason = QStringLiteral("picture %1 is outside 1 to 121").arg(p.tasks[i].picture);
            return false;
        }
    }
    return true;
}

}  // namespace

bool ReadExplorerProfile(const QString& path, ExplorerProfile& profile, ProfileError& error) {
    profile.clear();
    error = ProfileError{path, 0, {}};
    // A FIFO or a device would block or never end.
    if (QFileInfo(path).exists() && !QFileInfo(path).isFile()) {
        error.reason = QStringLiteral("is not a file");
        return false;
    }
    QByteArray bytes;
    QString why;
    if (!compat::ReadTextFileBounded(path, qint64(16) << 20, bytes, error.line, &why)) {
        error.reason = QStringLiteral("cannot be read (%1)").arg(why);
        return false;
    }
    // LF, CR LF and CR all end a line.
    QString text = compat::decodeText(bytes);
    // The pairs go first; otherwise CR LF would become two line ends and the reported line numbers
    // would run too high.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));

    ExplorerProfile p;
    std::vector<int> kindLines, groupLines, taskLines;
    bool ended = false;
    for (int i = 0; i < lines.size() && !ended; ++i) {
        const QString& line = lines[i];
        // Skipped but still counted, as i + 1 is the line number reported.
        if (line.isEmpty()) continue;
        shr::CommandTokenizer t;
        t.Parse(line, u",");
        // Letter case is ignored for the choice only; the records keep the field as written. A
        // line with another keyword is passed over without an error.
        const QString kind = t.Token(1).trimmed().toUpper();
        LineReader r{t, {}};
        if (kind == u"EXP") {
            ExplorerKindRecord k;
            k.kind = t.Token(1);
            k.nodeKind = t.Token(2);
            k.text = t.Token(3);
            k.group = t.Token(6);
            k.objectName = t.Token(7);
            // The chain stops at the first bad field, so the record is not stored and the reason
            // is picked up below the branches.
            if (r.int16(4, k.n4) && r.int16(5, k.n5) && r.int16(8, k.picture) && r.truth(9, k.t9) &&
                r.truth(10, k.t10)) {
                p.kinds.push_back(k);
                kindLines.push_back(i + 1);
            }
        } else if (kind == u"TG") {
            TaskGroupRecord g;
            g.kind = t.Token(1);
            g.name = t.Token(2);
            if (r.int16(3, g.count)) {
                // The count must be proved before the resize, where a negative one would turn into
                // a huge size. "TG,Name,3,5,6" has 5 fields but needs 3 + 3, so it fails with 3
                // announced and 2 given; fields beyond the announced members are ignored.
                if (g.count < 0) {
                    r.reason = QStringLiteral("member count %1 is negative").arg(g.count);
                } else if (t.Count() < 3 + g.count) {
                    r.reason =
                        QStringLiteral("%1 members announced, %2 given").arg(g.count).arg(t.Count() - 3);
                } else {
                    g.members.resize(size_t(g.count));
                    for (int m = 0; m < g.count && r.reason.isEmpty(); ++m)
                        r.int16(4 + m, g.members[size_t(m)]);
                }
            }
            if (r.reason.isEmpty()) {
                p.groups.push_back(g);
                groupLines.push_back(i + 1);
            }
        } else if (kind == u"TSK") {
            TaskRecord k;
            k.kind = t.Token(1);
            k.caption = t.Token(3);
            k.text5 = t.Token(5);
            if (r.int16(2, k.number) && r.int16(4, k.n4) && r.int16(6, k.picture) && r.truth(7, k.enabled) &&
                r.truth(8, k.listed)) {
                // Built from the text, not from number, so "24" and "24.0" give different ids.
                k.taskId = t.Token(1).trimmed() + QLatin1Char(',') + t.Token(2).trimmed();
                p.tasks.push_back(k);
                taskLines.push_back(i + 1);
            }
        } else if (kind == u"END") {
            ended = true;
        }
        if (!r.reason.isEmpty()) {
            error.line = i + 1;
            error.reason = r.reason;
            return false;
        }
    }
    if (!ended) {
        error.reason = QStringLiteral("the closing END line is missing");
        return false;
    }
    // Checked only now because a record may refer to one further down the file.
    if (!checkReferences(p, kindLines, groupLines, taskLines, error)) return false;
    profile = std::move(p);
    return true;
}

}  // namespace oxl::main
