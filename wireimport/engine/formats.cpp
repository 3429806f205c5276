/*
 * Turns two text netlist formats into plain records, and words the errors such a run can end with.
 * A caller loads the name dictionaries first and hands them to the parsers, which swap foreign
 * part and package names for the suite's while reading. Both parsers clear their output, refuse
 * data with control bytes, split it into numbered lines and decode those. The wire list is then
 * read line by line as nested sections, while the netlist is first cut into tokens and parsed
 * afterwards. A failure fills an ImportError with code, argument and line, and describe() or
 * summary() later builds the message through a localising callback. Nothing is kept between calls,
 * so the returned status and the output arguments carry the whole result.
 */
#include "wireimport/engine/formats.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <algorithm>
#include <cmath>

#include "platform/compat/codec.h"
#include "platform/compat/paths.h"
#include "platform/compat/safefile.h"
#include "platform/compat/text_encoding.h"

namespace oxl::wireimport {

namespace {

// The kernel keeps names of up to 63 bytes; longer ones are cut there rather than here.
constexpr int kNameBytes = 63;

// The cut counts UTF-16 units; a shorter name comes back unchanged. Dictionary lookups are made
// before this call, so a long foreign name is still compared whole.
QString keepName(const QString& name) {
    return name.left(kNameBytes);
}

// Splits the file into lines (CR LF, LF or CR), keeping each line's number.
QList<QByteArray> splitLines(const QByteArray& data) {
    // The CR LF pairs must go first: replacing CR alone beforehand would turn each pair into two
    // line ends and double the line numbers. "a\r\n\r\nb\r\n" gives "a", "", "b", since the empty
    // piece after the last line end is dropped while blank lines inside stay and keep the count
    // right.
    QByteArray text = data;
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
    return lines;
}

// The line (from 1) of the first byte that no text of either format holds (a control character other than
// tab, line ends, form feed and the end-of-file mark), 0 when there is none: such a file is no list at all,
// and no line of it is shown or quoted.
int binaryLine(const QByteArray& data) {
    int line = 1;
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n; ++i) {
        // The unsigned cast matters: where char is signed, letters from 0x80 up would be negative
        // and fall into the control range below.
        const auto c = static_cast<unsigned char>(data[i]);
        if (c >= 0x20) continue;
        if (c == '\n') {
            ++line;
        } else if (c == '\r') {
            // A CR counts as a line end unless an LF follows, which is then counted instead. This
            // keeps the number in step with splitLines().
            if (i + 1 == n || data[i + 1] != '\n') ++line;
        } else if (c != '\t' && c != '\f' && c != '\v' && c != 0x1A) {
            return line;
        }
    }
    return 0;
}

const QString kNotAWireList = QStringLiteral("not a wire list");

// Works in rounded units of 128 bytes and returns -1 when the total rounds to none. With 1280
// bytes the scale is 10, so 640 read gives 50. The rounding can leave the last line short of 100:
// for 200 bytes the scale is 2, and 200 read gives 78.
int percentOf(qint64 read, qint64 total) {
    // Files of 64 bytes or fewer have no 128-byte scale to show a share of.
    const qint64 scale = std::llround(double(total) / 128.0);
    if (scale <= 0) return -1;
    // Line ends are counted as two bytes, so a file of bare LF ends would pass 100 %.
    return std::min(100, int(std::lround(double(read) / 128.0 / double(scale) * 100.0)));
}

bool readNumber(const QString& text, double& value) {
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

}  // namespace

// Texts that end in a colon expect the argument after them; summary() looks for that colon. Code
// 23 holds two messages in one string, so describe() and summary() localise its parts themselves
// and bypass this text. An unknown code gives an empty string, which both of them leave
// unlocalised.
QString ImportErrorText(int32_t code) {
    switch (code) {
        case 0:
            return QStringLiteral("Disk Error");
        case 1:
            return QStringLiteral("Invalid record");
        case 2:
            return QStringLiteral("File Empty");
        case 3:
            return QStringLiteral("Incorrect Record Sequence");
        case 4:
            return QStringLiteral("Can't Create Data Base");
        case 5:
            return QStringLiteral("Can't find Part: ");
        case 6:
            return QStringLiteral("Can't find Package: ");
        case 7:
            return QStringLiteral("Can't find Symbol: ");
        case 8:
            return QStringLiteral("Can't read group in Part:");
        case 9:
            return QStringLiteral("Net already exists:");
        case 10:
            return QStringLiteral("Can't create Net:");
        case 11:
            return QStringLiteral("Can't find component:");
        case 12:
            return QStringLiteral("Node already in other Net:");
        case 13:
            return QStringLiteral("Pin number to high");
        case 14:
            return QStringLiteral("Bus member already exist");
        case 15:
            return QStringLiteral("Can't create Bus");
        case 16:
            return QStringLiteral("Can't add Bus member");
        case 17:
            return QStringLiteral("Coordinates out of range");
        case 18:
            return QStringLiteral("Rotation out of range");
        case 19:
            return QStringLiteral("Can't Create Board Outline");
        case 20:
            return QStringLiteral("Board Outline Definition Invalid");
        case 21:
            return QStringLiteral("Can't Create Page Outline");
        case 22:
            return QStringLiteral("Page Outline Definition Invalid");
        case 23:
            return QStringLiteral("Unresolved Component References.\r\nImport cancelled.");
        case 24:
            return QStringLiteral("Invalid Pin Number: ");
        case MsgSymbolPackage:
            return QStringLiteral("Can't find Symbol/Package: ");
        case MsgReadGroup:
            return QStringLiteral("Can't read group in Part: ");
        case MsgCreateComponent:
            return QStringLiteral("Can't create Component: ");
        case MsgCreateGate:
            return QStringLiteral("Can't create gate within Component: ");
        case MsgReadPin:
            return QStringLiteral("Can't read pin in Part: ");
        case MsgFindEntry:
            return QStringLiteral("Can't find entry in Symbol: ");
        case MsgUnassignedPin:
            return QStringLiteral("Schematic entry for this Pin is unassigned in Part:");
        case MsgCreateNode:
            return QStringLiteral("Can't create node: ");
        default:
            return {};
    }
}

// A plain search through the table, whose order is of no importance. Code 23 is left out on
// purpose of its two messages, each with a number of its own that the callers pass directly. A new
// code needs an entry here as well as in ImportErrorText(), or the localiser receives "" as its
// number. The strings are literals, so the pointer stays valid.
const char* ImportErrorNumber(int32_t code) {
    static constexpr struct {
        int32_t code;
        const char* number;
    } kNumbers[] = {{0, "3019"},
                    {1, "99782"},
                    {2, "3024"},
                    {3, "99773"},
                    {4, "99301"},
                    {5, "99345"},
                    {6, "3012"},
                    {7, "3013"},
                    {8, "99366"},
                    {9, "3031"},
                    {10, "309"},
                    {11, "295"},
                    {12, "3032"},
                    {13, "3035"},
                    {14, "305"},
                    {15, "308"},
                    {16, "306"},
                    {17, "3016"},
                    {18, "3036"},
                    {19, "307"},
                    {20, "304"},
                    {21, "3010"},
                    {22, "3034"},
                    {24, "3029"},
                    {MsgCreateComponent, "99300"},
                    {MsgSymbolPackage, "99350"},
                    {MsgCreateGate, "99303"},
                    {MsgReadGroup, "99366"},
                    {MsgReadPin, "99371"},
                    {MsgFindEntry, "99346"},
                    {MsgUnassignedPin, "991156"},
                    {MsgCreateNode, "99313"}};
    for (const auto& n : kNumbers)
        if (n.code == code) return n.number;
    return "";
}

QString ImportError::describe() const {
    // A localiser that hands back its English argument makes this the plain English form of the
    // overload below.
    return describe([](const QString& english, const char*) { return english; });
}

QString ImportError::describe(const LocaliseFn& localise) const {
    // Error 23 is two messages, one on each line.
    QString text = code == ErrUnresolved
                       ? localise(QStringLiteral("Unresolved Component References."), "3039") +
                             QStringLiteral("\r\n") + localise(QStringLiteral("Import cancelled."), "3027")
                       : ImportErrorText(code);
    if (code != ErrUnresolved && !text.isEmpty()) text = localise(text, ImportErrorNumber(code));
    if (!argument.isEmpty()) text += QStringLiteral("\r\n") + argument;
    if (!file.isEmpty()) {
        text += QStringLiteral("\r\nFile: ") + QFileInfo(file).fileName();
        if (line > 0) text += QStringLiteral(", line %1").arg(line);
    }
    return text;
}

QString ImportError::summary(const LocaliseFn& localise) const {
    QString text = code == ErrUnresolved
                       ? localise(QStringLiteral("Unresolved Component References."), "3039")
                       : ImportErrorText(code);
    if (code != ErrUnresolved && !text.isEmpty()) text = localise(text, ImportErrorNumber(code));
    // Some texts end in ": ". Without the trim the test for a closing colon further down would
    // miss it and add a second one.
    text = text.trimmed();
    QString said = argument;
    // The pair is replaced before the single characters, so that a CR LF becomes one blank and not
    // two.
    said.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
    said = compat::QuotedExcerpt(said.trimmed());
    // The place first, the argument last: its end says why, and stays in view where the line is cut.
    if (line > 0) text += QStringLiteral(" (line %1)").arg(line);
    if (!said.isEmpty()) {
        // A text that asks for its argument ends with ":" already.
        if (!text.isEmpty() && !text.endsWith(u':')) text += u':';
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + said;
    }
    return text;
}

std::vector<QString> SplitCsvLine(const QString& line) {
    // A double quote opens a quoted field only where a field starts and a closing one follows; anywhere
    // else (an inch mark in "JACK1/4\"", a quote left open) it is an ordinary character of the field.
    std::vector<QString> fields;
    // The result has at least one field even for an empty line, and the parsers rely on this when
    // they read fields[0] unchecked. "a,,b" gives "a", "", "b", and "a," gives "a" and an empty
    // field.
    const qsizetype length = line.size();
    qsizetype at = 0;
    for (;;) {
        if (at < length - 1 && line[at] == u'"') {
            const qsizetype close = line.indexOf(u'"', at + 1);
            // With no closing quote the rest of the line becomes the last field, commas included:
            // x,"a,b gives x and "a,b with its quote kept.
            if (close < 0) break;
            fields.push_back(line.mid(at + 1, close - at - 1));
            // The character after the closing quote is the separator.
            at = close + 2;
            // The closing quote ended the line. Going on would append an empty field, so that "a"
            // alone would count as two.
            if (at >= length) return fields;
            continue;
        }
        const qsizetype comma = line.indexOf(u',', at);
        if (comma < 0) break;
        fields.push_back(line.mid(at, comma - at));
        at = comma + 1;
    }
    fields.push_back(at >= length ? QString() : line.mid(at));
    return fields;
}

bool ReadNameDictionary(const QString& path, NameDictionary& dictionary, QString* why) {
    // The dictionary is touched only after the file has been read, which is what leaves it
    // unchanged on failure. The size limit passed to the reader is 64 MiB.
    QByteArray bytes;
    int longLine = 0;
    QString error;
    if (!compat::ReadTextFileBounded(path, qint64(64) << 20, bytes, longLine, &error)) {
        if (why) *why = compat::TextReadError(error, longLine);
        return false;
    }
    // Puts the empty element 0 in place and drops earlier entries; LookupImportName() starts at 1
    // to pass over it.
    dictionary.assign(1, {});
    // The encoding is decided once for the whole file, so all its lines are decoded the same way.
    const bool utf8 = compat::isUtf8BeyondAscii(bytes);
    for (const QByteArray& raw : splitLines(bytes)) {
        const QString line = utf8 ? QString::fromUtf8(raw) : compat::fromAnsi(raw);
        // Lines of 100 or more characters and lines with fewer than two fields are passed over
        // without an error, so one bad row does not lose the rest.
        if (line.isEmpty() || line.size() >= 100) continue;
        const std::vector<QString> fields = SplitCsvLine(line);
        if (fields.size() < 2) continue;
        dictionary.emplace_back(fields[0].trimmed(), fields[1].trimmed());
    }
    return true;
}

// Compares exactly, case included, and takes the first match, so the earlier of two rows with the
// same foreign name wins. An empty dictionary returns the name as it is.
QString LookupImportName(const NameDictionary& dictionary, const QString& name) {
    for (size_t i = 1; i < dictionary.size(); ++i)
        if (dictionary[i].second == name) return dictionary[i].first;
    return name;
}

RunStatus ParseWireList(const QByteArray& data, const QString& file, const NameDictionary& parts,
                        const NameDictionary& packages, WireList& out, ImportError& error,
                        const LineProgress& progress) {
    // Clearing both results keeps an earlier run from showing through. After a failure or a
    // cancel, out may still hold the project and the sections finished until then, so a caller
    // must go by the returned status.
    out = WireList{};
    error = ImportError{};
    error.file = file;
    if (const int line = binaryLine(data)) {
        error.code = ErrInvalidRecord;
        error.argument = kNotAWireList;
        error.line = line;
        return RunFailed;
    }
    const QList<QByteArray> lines = splitLines(data);
    // A list written by a UTF-8 editor keeps its letters; any other is Windows-1252.
    const bool utf8 = compat::isUtf8BeyondAscii(data);
    qint64 consumed = 0;
    int index = 0;  // next line to read
    int lineNo = 0;
    // The lines read are shown only once the file has shown itself a wire list (its header line then
    // too): a file refused by its first line never has a byte of it shown.
    bool isWireList = false;
    QString text;
    std::vector<QString> fields;
    // Reads the next non-empty line, blanks removed; false at the end of the file or on Cancel.
    RunStatus status = RunDone;
    // Leaves its result in text, fields and lineNo, which each call overwrites. When it returns
    // false, status tells a cancel from a failure, and callers pass that on as it stands.
    auto next = [&]() -> bool {
        while (index < lines.size()) {
            const QByteArray& raw = lines[index];
            // Counts the raw bytes, not the decoded characters, since the total it is compared
            // with is in bytes too.
            consumed += raw.size() + 2;
            lineNo = ++index;
            text = utf8 ? QString::fromUtf8(raw) : compat::fromAnsi(raw);
            // Takes out blanks but not tabs, because the node lines below are split at tabs.
            text.remove(u' ');
            if (isWireList && progress && !progress(lineNo, percentOf(consumed, data.size()), text)) {
                status = RunCancelled;
                return false;
            }
            if (text.isEmpty()) continue;
            fields = SplitCsvLine(text);
            return true;
        }
        // Running out of lines is an error wherever it happens: a good list ends at its own ")",
        // where the main loop returns before asking for more.
        error.code = ErrRead;
        error.argument = QStringLiteral("Unexpected end of file");
        error.line = lineNo;
        status = RunFailed;
        return false;
    };
    // The offending line is quoted, never more than its start: a line of megabytes would make a box
    // that takes minutes to lay out.
    auto fail = [&](int32_t code, const QString& argument) {
        error.code = code;
        error.argument = compat::QuotedExcerpt(argument);
        error.line = lineNo;
        return RunFailed;
    };

    if (!next()) {
        // No line with content was found, so the end-of-file wording is replaced. A cancel cannot
        // happen here, as the callback is not called until the header has been accepted.
        if (status == RunFailed) error.code = ErrRead, error.argument = QStringLiteral("File Empty");
        return status;
    }
    // The header names the project before "()". The suite's own export writes names of any length, so any
    // length is read. A file that does not begin so is no wire list; its first line (bytes of a binary file
    // perhaps) is not shown.
    if (fields.size() < 2 || fields[0] != QStringLiteral("(PATH") || fields[1].indexOf(u'(') < 0)
        return fail(ErrInvalidRecord, kNotAWireList);
    // For the header "(PATH,demo()" the second field is "demo()" and the project becomes "demo".
    const QString project = fields[1].left(fields[1].indexOf(u'('));
    // The name becomes the project's file in the job folder: a path in its place is refused, never cut.
    if (const QString why = compat::paths::plainNameRefusal(project); !why.isEmpty())
        return fail(ErrInvalidRecord, QStringLiteral("%1 - the project name is no name: %2").arg(text, why));
    // The refusal test above sees the uncut name; the cut comes after it.
    out.project = keepName(project);
    isWireList = true;
    // next() held the header line back from the callback, so it is reported here, once.
    if (progress && !progress(lineNo, percentOf(consumed, data.size()), text)) return RunCancelled;

    // Each turn reads one section up to its own ")"; a ")" in place of a section header closes the
    // list. Lines after that are not read.
    for (;;) {
        if (!next()) return status;
        const QString key = fields[0];
        if (key == QStringLiteral(")")) return RunDone;
        WrlSection sec;
        sec.line = lineNo;
        if (key == QStringLiteral("(COMPONENTS")) {
            sec.kind = WrlSection::Components;
            for (;;) {
                if (!next()) return status;
                if (fields[0] == QStringLiteral(")")) break;
                if (fields.size() < 2 || fields[0].isEmpty() || fields[1].isEmpty())
                    return fail(ErrInvalidRecord, text);
                // "R1,DIP" looks up DIP among the parts. "R1,*DIP" sets packageOnly, drops the
                // star and looks up DIP among the packages instead.
                WrlComponent c;
                c.reference = keepName(fields[0]);
                c.line = lineNo;
                if (fields[1].startsWith(u'*')) {
                    c.packageOnly = true;
                    c.name = keepName(LookupImportName(packages, fields[1].mid(1)));
                } else {
                    c.name = keepName(LookupImportName(parts, fields[1]));
                }
                sec.components.push_back(c);
            }
        } else if (key == QStringLiteral("(VALUES")) {
            // The contents are skipped, but the section is still recorded with its kind and line.
            // Its lines go through next(), so numbering, progress and cancel keep working.
            sec.kind = WrlSection::Values;
            do {
                if (!next()) return status;
            } while (fields[0] != QStringLiteral(")"));
        } else if (key == QStringLiteral("(BOARD") || key == QStringLiteral("(PAGE")) {
            const bool board = key == QStringLiteral("(BOARD");
            sec.kind = board ? WrlSection::Board : WrlSection::Page;
            if (board && fields.size() < 3) return fail(ErrInvalidRecord, text);
            // The "M" stands in the fourth field of a board header, as in "(BOARD,10,5,M", and in
            // the second of a page header, "(PAGE,M". Corners are stored as written; this flag is
            // what tells a consumer their unit.
            sec.outline.metric =
                fields.size() > (board ? 3u : 1u) && fields[board ? 3 : 1] == QStringLiteral("M");
            if (board) {
                double w = 0, g = 0;
                // A width or gap that is no number does not fail the file: hasWidth stays false
                // and the caller must test it before using either value. If the width is
                // unreadable the gap is not read and stays 0.
                sec.outline.hasWidth = readNumber(fields[1], w) && readNumber(fields[2], g);
                sec.outline.width = w;
                sec.outline.gap = g;
            }
            for (;;) {
                if (!next()) return status;
                if (fields[0] == QStringLiteral(")")) break;
                WrlPoint p;
                p.line = lineNo;
                if (fields.size() < 2 || !readNumber(fields[0], p.x) || !readNumber(fields[1], p.y))
                    return fail(ErrInvalidRecord, text);
                sec.outline.corners.push_back(p);
            }
        } else if (key == QStringLiteral("(POSITIONS")) {
            sec.kind = WrlSection::Positions;
            // A flag in the header holds for the whole section and a line cannot switch it off.
            // Under a plain "(POSITIONS" header, "R1,10,20,90,A" is relative and not metric.
            const bool allRelative = fields.size() > 1 && fields[1] == QStringLiteral("B");
            const bool allMetric = fields.size() > 2 && fields[2] == QStringLiteral("M");
            for (;;) {
                if (!next()) return status;
                if (fields[0] == QStringLiteral(")")) break;
                WrlPosition p;
                if (fields.size() < 4 || fields[0].isEmpty() || !readNumber(fields[1], p.x) ||
                    !readNumber(fields[2], p.y) || !readNumber(fields[3], p.angle))
                    return fail(ErrInvalidRecord, text);
                p.reference = keepName(fields[0]);
                p.relative = allRelative || (fields.size() > 4 && fields[4] == QStringLiteral("A"));
                p.metric = allMetric || (fields.size() > 5 && fields[5] == QStringLiteral("M"));
                p.line = lineNo;
                p.text = text;
                sec.positions.push_back(p);
            }
        } else if (key == QStringLiteral("(NODES")) {
            sec.kind = WrlSection::Nodes;
            // Two levels are open here: each net starts with "(name" and has its own ")", and a
            // ")" met between nets closes the section.
            for (;;) {
                if (!next()) return status;
                if (fields[0] == QStringLiteral(")")) break;
                if (!fields[0].startsWith(u'(')) return fail(ErrSequence, text);
                WrlNet net;
                net.line = lineNo;
                const QString name = fields[0].mid(1);
                // "(D0.3.DATA" gives net D0, bus index 3 and bus DATA. The search starts at the
                // second character, so a leading dot belongs to the name and ".5V" is a plain net.
                // A name with one later dot and no second, such as "3.3V", is an invalid record.
                const int dot = name.indexOf(u'.', 1);
                if (dot > 0) {
                    const int dot2 = name.indexOf(u'.', dot + 1);
                    if (dot2 < 0 || dot2 + 1 >= name.size()) return fail(ErrInvalidRecord, text);
                    bool ok = false;
                    // This index is the member's place in the bus and hides the line counter of
                    // the same name. An empty middle part, as in "A..B", is no number and is
                    // refused.
                    const double index = name.mid(dot + 1, dot2 - dot - 1).toDouble(&ok);
                    if (!ok) return fail(ErrInvalidRecord, text);
                    net.busMember = true;
                    net.busIndex = int(std::lround(index));
                    net.busName = keepName(name.mid(dot2 + 1));
                    net.name = keepName(name.left(dot));
                } else {
                    net.name = keepName(name);
                }
                if (net.name.isEmpty()) return fail(ErrInvalidRecord, text);
                for (;;) {
                    if (!next()) return status;
                    if (fields[0] == QStringLiteral(")")) break;
                    // The export's Tabular View puts several nodes on one line, separated by tabs.
                    for (const QString& node : text.split(u'\t', Qt::SkipEmptyParts)) {
                        // Each piece is split afresh, because fields was made from the whole line.
                        // "U1,3", a tab and "U2,5" give nodes U1/3 and U2/5, where fields would
                        // hold the tab inside "3" and "U2". The pin is stored uncut, unlike the
                        // reference.
                        const std::vector<QString> f = SplitCsvLine(node);
                        if (f.size() < 2 || f[0].isEmpty() || f[1].isEmpty())
                            return fail(ErrInvalidRecord, text);
                        net.nodes.push_back({keepName(f[0]), f[1], lineNo, node});
                    }
                }
                sec.nets.push_back(std::move(net));
            }
        } else {
            return fail(ErrSequence, text);
        }
        // Reached once the section's ")" has been read, so out never receives a half-read section.
        out.sections.push_back(std::move(sec));
    }
}

RunStatus ParseOrcadNet(const QByteArray& data, const QString& file, const NameDictionary& parts,
                        OrcadNetlist& out, ImportError& error, const LineProgress& progress) {
    out = OrcadNetlist{};
    error = ImportError{};
    error.file = file;
    struct Token {
        enum { Open, Close, Word } kind;
        QString word;
        int line;
    };
    // Filled completely before parsing starts and not changed afterwards, so the references and
    // pointers into it below stay valid.
    std::vector<Token> tokens;
    if (const int line = binaryLine(data)) {
        error.code = ErrInvalidRecord;
        error.argument = kNotAWireList;
        error.line = line;
        return RunFailed;
    }
    const QList<QByteArray> lines = splitLines(data);
    const bool utf8 = compat::isUtf8BeyondAscii(data);
    qint64 consumed = 0;
    bool inComment = false;
    int commentLine = 0;
    for (int i = 0; i < lines.size(); ++i) {
        consumed += lines[i].size() + 2;
        const QString line = utf8 ? QString::fromUtf8(lines[i]) : compat::fromAnsi(lines[i]);
        // Progress and cancel belong to this first pass; the parse of the tokens makes no more
        // calls. Blank lines are reported too, and the text is passed with its blanks.
        if (progress && !progress(i + 1, percentOf(consumed, data.size()), line)) return RunCancelled;
        QString word;
        auto flush = [&]() {
            if (!word.isEmpty()) tokens.push_back({Token::Word, word, i + 1});
            word.clear();
        };
        for (const QChar c : line) {
            // Comments may run over several lines and do not nest: the first "}" ends one, and
            // parentheses inside are ignored. Outside a comment "}" is an ordinary letter of a
            // word.
            if (inComment) {
                if (c == u'}') inComment = false;
                continue;
            }
            if (c == u'{') {
                // A comment also ends a word, so "A{x}B" gives the two words A and B.
                flush();
                inComment = true;
                commentLine = i + 1;
            } else if (c == u'(' || c == u')') {
                flush();
                tokens.push_back({c == u'(' ? Token::Open : Token::Close, {}, i + 1});
            } else if (c.isSpace()) {
                flush();
            } else {
                word += c;
            }
        }
        // A line end closes a word as a blank does; without this the last word of each line would
        // be lost.
        flush();
    }
    auto fail = [&](int32_t code, const QString& argument, int line) {
        error.code = code;
        error.argument = compat::QuotedExcerpt(argument);
        error.line = line;
        return RunFailed;
    };
    // Reported at the line where the comment opened, since the end of the file would not help the
    // user find it.
    if (inComment) return fail(ErrInvalidRecord, QStringLiteral("Unclosed comment"), commentLine);

    size_t p = 0;
    // The outer list holds the component records; a file without it is read as a bare list of records.
    const bool outer = tokens.size() > 1 && tokens[0].kind == Token::Open && tokens[1].kind == Token::Open;
    // Steps over the outer parenthesis, so that both layouts reach the loop at a record's own "(".
    // With no tokens at all the loop is passed over and the result is RunDone with no components.
    if (outer) p = 1;
    while (p < tokens.size()) {
        const Token& t = tokens[p];
        if (t.kind == Token::Close) {
            if (outer) return RunDone;  // the outer list's end
            return fail(ErrInvalidRecord, QStringLiteral(")"), t.line);
        }
        if (t.kind != Token::Open) return fail(ErrInvalidRecord, t.word, t.line);
        NetComponent comp;
        comp.line = t.line;
        // Collects the record's own words, leaving out those of its pins. "( 1 DIP U1 7400 ( 1 GND
        // ) ( 14 VCC ) )" leaves 1, DIP, U1 and 7400 here, so the reference is U1, the part 7400,
        // and two pins are stored.
        std::vector<QString> head;
        ++p;
        bool closed = false;
        while (p < tokens.size()) {
            const Token& u = tokens[p];
            if (u.kind == Token::Word) {
                head.push_back(u.word);
                ++p;
            } else if (u.kind == Token::Close) {
                ++p;
                closed = true;
                break;
            } else {  // a pin sub-record: pin and net
                std::vector<const Token*> words;
                ++p;
                bool subClosed = false;
                while (p < tokens.size()) {
                    if (tokens[p].kind == Token::Close) {
                        ++p;
                        subClosed = true;
                        break;
                    }
                    if (tokens[p].kind == Token::Open)
                        return fail(ErrInvalidRecord, QStringLiteral("("), tokens[p].line);
                    words.push_back(&tokens[p]);
                    ++p;
                }
                // The tokens ran out inside a pin. Leaving the loop with closed still false lets
                // the check below report the whole record as unclosed.
                if (!subClosed) break;
                if (words.size() != 2) return fail(ErrInvalidRecord, comp.reference, u.line);
                comp.pins.push_back({words[0]->word, words[1]->word, u.line});
            }
        }
        if (!closed) return fail(ErrInvalidRecord, QStringLiteral("Unclosed netlist record"), comp.line);
        // Must come before the lookup of the last two words: with fewer than two, the unsigned
        // size minus 2 would wrap round.
        if (head.size() < 2) return fail(ErrInvalidRecord, head.empty() ? QString() : head[0], comp.line);
        comp.reference = keepName(head[head.size() - 2]);
        comp.part = keepName(LookupImportName(parts, head.back()));
        out.components.push_back(std::move(comp));
    }
    // The tokens ended before the outer ")" came. The components read so far are already in out,
    // though the run counts as failed.
    if (outer)
        return fail(ErrInvalidRecord, QStringLiteral("Unclosed netlist"),
                    tokens.empty() ? 0 : tokens.back().line);
    return RunDone;
}

}  // namespace oxl::wireimport
