/*
 * Parses a comma-separated menu text into a table of tool sets, tools and options. The first field
 * of a line selects the record: FSI fills a set, FSIKEY a tool of a set and OSTKEY an option of a
 * tool. Each record carries its own indices, so their order is free and a repeated record
 * overwrites the fields it carries. The first bad record ends the read with a reason.
 */
#include "thermal/window/menu_profile.h"

#include <QFile>
#include <QStringList>

#include "platform/compat/codec.h"

namespace oxl::thermal {

namespace {

// The range is checked before the fraction is cut off: "2.7" gives 2, but "11.5" fails against an
// upper limit of 11. On failure out keeps its value.
bool number(const QString& text, int lo, int hi, int& out) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || v < lo || v > hi) return false;
    out = int(v);
    return true;
}

}  // namespace

bool ReadMenuProfile(const QString& path, FunctionToolTable& table, QString& reason) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        reason = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    // Records collect in a local table that is copied out only at ENDMENU, so a failed read leaves
    // the caller's table as it was.
    FunctionToolTable t;
    int lineNo = 0;
    // Returns false so that a caller can set the reason and leave in one statement; lineNo is
    // captured by reference and gives the line being read.
    auto bad = [&](const char* why) {
        reason = QStringLiteral("%1, line %2: %3").arg(path).arg(lineNo).arg(QLatin1String(why));
        return false;
    };
    // The profile is a small text file; anything bigger is not one.
    const QByteArray bytes = f.read(1 << 20);
    for (const QByteArray& raw : bytes.split('\n')) {
        ++lineNo;
        // Trimming also removes the carriage return of files with Windows line ends.
        const QString line = compat::fromAnsi(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u';')) continue;
        // There is no quoting, so a comma inside a caption would shift the fields after it.
        const QStringList fl = line.split(u',');
        const QString key = fl[0].trimmed().toUpper();
        // Anything after this record is ignored.
        if (key == u"ENDMENU") {
            table = t;
            return true;
        }
        int set = 0, tool = 0, option = 0;
        if (key == u"FSI") {
            if (fl.size() < 6) return bad("short FSI record");
            int base = 0, active = 0;
            if (!number(fl[1], 0, 11, set) || !number(fl[2], 0, 9999, base) || !number(fl[3], 0, 10, active))
                return bad("FSI number out of range");
            // The limits given to number match the array sizes, 0 to 11 for sets and 0 to 10 for
            // tools and options, which keeps the indexing in bounds.
            FunctionToolRow& r = t.rows[size_t(set)];
            r.pictureBase = base;
            r.currentTool = active;
            r.title = fl[4].trimmed();
            r.prompt = fl[5].trimmed();
        } else if (key == u"FSIKEY") {
            if (fl.size() < 10) return bad("short FSIKEY record");
            int field4 = 0, shown = 0, pressed = 0, optBase = 0, field8 = 0;
            if (!number(fl[1], 0, 11, set) || !number(fl[2], 0, 10, tool) ||
                !number(fl[3], -1, 9999, field4) || !number(fl[4], -1, 1, shown) ||
                !number(fl[5], -1, 1, pressed) || !number(fl[6], 0, 9999, optBase) ||
                !number(fl[7], -1, 9999, field8))
                return bad("FSIKEY number out of range");
            FunctionToolEntry& e = t.rows[size_t(set)].tools[size_t(tool)];
            e.visible = shown;
            e.pressed = pressed;
            e.optionPictureBase = optBase;
            e.caption = fl[8].trimmed();
            e.description = fl[9].trimmed();
            // Not trimmed, unlike the captions: a blank after the comma would become the first
            // character. The fields from here on are optional but positional, so a key code needs
            // the shortcut field before it, even if empty.
            if (fl.size() >= 11) e.shortcut = fl[10].left(2);
            if (fl.size() >= 12 && !number(fl[11], -1, 255, e.keyCode)) return bad("key code out of range");
            if (fl.size() >= 13 && !number(fl[12], -1, 255, e.keyMode)) return bad("key mode out of range");
        } else if (key == u"OSTKEY") {
            if (fl.size() < 9) return bad("short OSTKEY record");
            int group = 0, shown = 0, pressed = 0;
            if (!number(fl[1], 0, 11, set) || !number(fl[2], 0, 10, tool) || !number(fl[3], 0, 10, option) ||
                !number(fl[4], 0, 9999, group) || !number(fl[5], -1, 1, shown) ||
                !number(fl[6], -1, 1, pressed))
                return bad("OSTKEY number out of range");
            OptionToolEntry& o = t.rows[size_t(set)].tools[size_t(tool)].options[size_t(option)];
            o.group = group;
            o.visible = shown;
            o.pressed = pressed;
            o.caption = fl[7].trimmed();
            o.description = fl[8].trimmed();
        } else {
            return bad("unknown record");
        }
    }
    // Also reached when ENDMENU lies beyond the first 1048576 bytes, since nothing after them is
    // read.
    return bad("no ENDMENU");
}

}  // namespace oxl::thermal
