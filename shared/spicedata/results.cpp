/*
 * Parses the variable lines of a raw file into ResultEntry records that marks and status texts can
 * look up. BuildResultsTable recognises a name by its "(", "#" or "@" or by the type "event", lets
 * SplitHierarchyPath strip the subcircuit path, and then reads the number and value. It appends
 * only, so the caller empties the table before a new import.
 */
#include "shared/spicedata/results.h"

#include "platform/compat/numbers.h"

namespace oxl::spicedata {

// The name must hold a colon: "v(3)" would come back as "v()" with path "3". Without parentheses
// the path starts at the first colon, so "v:x1:3#branch" gives ":x1:" and "v3#branch".
void SplitHierarchyPath(QString& name, QString& path, bool wholePrefix) {
    qsizetype start;  // 0-based
    const qsizetype paren = name.indexOf(u'(');
    if (paren >= 0)
        start = paren + 1;
    else if (name.contains(u')') || wholePrefix)
        start = 0;
    else
        start = std::max<qsizetype>(name.indexOf(u':'), 0);
    qsizetype end = name.lastIndexOf(u':');
    // With no later colon the path is the single character at start, as in "v:3#branch", which
    // gives ":" and "v3#branch".
    if (end < start + 1) end = start;
    path = name.mid(start, end - start + 1).trimmed();
    name = name.left(start).trimmed() + name.mid(end + 1).trimmed();
}

namespace {
int32_t whole(const QString& t) {
    return compat::Nearest(compat::StrToNumber(t));
}
}  // namespace

void BuildResultsTable(const RawTables& raw, std::vector<ResultEntry>& table) {
    for (const QString& line : raw.VariableLines) {
        QStringList f = line.split(u',');
        ResultEntry e;
        const int32_t i = whole(f.value(0));
        QString name = f.value(1);
        QString type = f.value(2).trimmed().toLower();
        // Layout 2 stores pairs, so variable 3 reads values 6 and 7. An index outside the values
        // leaves them at 0.
        auto setValue = [&] {
            if (raw.ValueLayout == 2) {
                const size_t at = static_cast<size_t>(2 * i);
                if (at + 1 < raw.Values.size()) e.Value = raw.Values[at], e.SecondValue = raw.Values[at + 1];
            } else if (i >= 0 && static_cast<size_t>(i) < raw.Values.size()) {
                e.Value = raw.Values[static_cast<size_t>(i)];
            }
        };
        if (name.contains(u'(')) {
            if (name.contains(u':')) SplitHierarchyPath(name, e.Path, false);
            bool two = false;
            // The comma in "v(3,5)" has split the name over two fields, which moves the type to
            // the fourth. They are rejoined as "v(3.5)" and give nodes 3 and 5.
            if (f.size() > 3) {
                QString second = f.value(2);
                if (second.contains(u':')) SplitHierarchyPath(second, e.SecondPath, false);
                name = name + u'.' + second;
                type = f.value(3).trimmed().toLower();
                two = true;
            }
            if (type == u"voltage") {
                const QString inner = name.mid(name.indexOf(u'(') + 1).section(u')', 0, 0);
                e.Kind = 1;
                e.Number = whole(two ? inner.section(u'.', 0, 0) : inner);
                e.SecondNumber = two ? whole(inner.section(u'.', 1)) : -1;
                setValue();
            }
        }
        if (name.contains(u'#')) {
            if (name.contains(u':')) SplitHierarchyPath(name, e.Path, false);
            const qsizetype hash = name.indexOf(u'#');
            // "v3#branch" gives letter "v", number 3 and suffix "branch".
            e.Number = whole(name.mid(1, hash - 1));
            e.SecondNumber = -1;
            e.Suffix = name.mid(hash + 1);
            e.Letter = name.left(1);
            if (type == u"current")
                e.Kind = 2, setValue();
            else if (type == u"voltage")
                e.Kind = 1, setValue();
        }
        if (name.contains(u'@')) {
            if (name.contains(u':')) SplitHierarchyPath(name, e.Path, false);
            // A device quantity is read whatever the engine types it: besides voltages and currents, powers
            // come as "power", conductances as "admittance", charges, capacitances and more.
            if (type != u"event") {
                // "@r5[i]" gives letter "r", number 5 and suffix "i".
                const qsizetype at = name.indexOf(u'@'), bracket = name.indexOf(u'[');
                e.Kind = 4;
                e.Letter = name.mid(at + 1, 1);
                e.Number = whole(name.mid(at + 2, bracket - at - 2));
                e.Suffix = name.mid(bracket + 1).section(u']', 0, 0);
                e.SecondNumber = -1;
                setValue();
            }
        }
        if (type == u"event") {
            // Event names have no leading letter, so all up to the last colon is path. Without
            // wholePrefix "x1:3" would become "x13".
            if (name.contains(u':')) SplitHierarchyPath(name, e.Path, true);
            e.Kind = 3;
            e.Number = whole(name.trimmed());
            e.SecondNumber = -1;
            e.Letter.clear();
            e.Suffix.clear();
            // "1s" gives level 1 and strength code 115; the added space serves as the strength of
            // a bare "1". Levels other than 0 and 1 become 3, shown as unknown.
            const QString v = (raw.EventValues.value(i).trimmed().toLower() + u' ');
            e.Value = v[0] == u'0' ? 0 : v[0] == u'1' ? 1 : 3;
            e.SecondValue = v[1].unicode();
        }
        table.push_back(e);
    }
}

}  // namespace oxl::spicedata
