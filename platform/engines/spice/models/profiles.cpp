/*
 * Reads five comma-separated text files into the tables of a Profiles and supplies the splitting,
 * number and lookup functions that the model code uses too. Each parser empties its tables, sets
 * up a Reader with its own error numbers and gives readRecords a callback. readRecords finds the
 * record lines, and the callback takes the sub-lines a record promises from the same Reader. Both
 * draw on one stream, so a wrong count in a record shifts how the lines after it are understood.
 * The first failure is put into the ProfileError, ends that file and leaves status at 1.
 */
#include "platform/engines/spice/models/profiles.h"

#include <cmath>
#include <functional>
#include <limits>

#include "platform/compat/numbers.h"
#include "platform/compat/paths.h"
#include "platform/compat/safefile.h"
#include "platform/compat/textfile.h"

namespace oxl::spicemodels {

namespace {

using compat::TextFile;

// The suite's own profiles hold some hundred records on a few hundred lines; far more is no profile.
constexpr int64_t kMaxProfileRecords = 10000;
constexpr int64_t kMaxProfileLines = 200000;

// One profile being read: the open file and where a failure is reported.
class Reader {
public:
    // `code` and `message` are used for errors in the content; failures to open or read the file
    // are reported with code 0 instead. `error` may be null, and then only status tells of the
    // failure.
    Reader(int32_t code, int32_t message, ProfileError* error)
        : code_(code), message_(message), error_(error) {}

    bool open(const QString& path) {
        path_ = path;
        lines_ = 0;
        if (file_.open(path, TextFile::Mode::Input)) return true;
        report(0, 99365, path);
        return false;
    }
    bool atEnd() const { return file_.atEnd(); }
    // The next line; false (reported) when none can be read.
    bool next(QString& line) {
        if (++lines_ > kMaxProfileLines) return tooLarge(QStringLiteral("lines"), kMaxProfileLines);
        // The record loop checks for the end itself, so the end is met here mainly when a record
        // promises more sub-lines than the file has left.
        if (file_.atEnd() || !file_.readLine(line)) {
            QString why = file_.errorDescription();
            if (why == u"Line too long") why += QStringLiteral(" (line %1)").arg(file_.lineNumber());
            report(0, 0, why.isEmpty() ? QStringLiteral("Input past end of file") : why);
            return false;
        }
        return true;
    }
    // The next sub-line of a record, split, with at least `minimum` fields; false (reported) otherwise.
    bool subLine(std::vector<QString>& fields, size_t minimum) {
        QString line;
        if (!next(line)) return false;
        fields = SplitProfileFields(line);
        // `minimum` is what allows callers to index directly: after a minimum of 10, s[9] exists.
        // Fields beyond the minimum have to go through `field` or `whole`.
        if (fields.size() < minimum) return invalid(line);
        return true;
    }
    // The profile's own error with the line as read.
    bool invalid(const QString& line) {
        report(code_, message_, compat::QuotedExcerpt(line));
        // Returning false lets a callback report and stop in one statement.
        return false;
    }
    void close() { file_.close(false); }
    // A profile holding more than a bound of anything: refused with the file's name, before it takes
    // minutes and gigabytes.
    bool tooLarge(const QString& what, int64_t bound) {
        report(code_, message_, QStringLiteral("%1: more than %2 %3").arg(path_).arg(bound).arg(what));
        return false;
    }

private:
    void report(int32_t code, int32_t message, const QString& detail) {
        if (error_) *error_ = ProfileError{code, message, detail};
    }

    TextFile file_;
    QString path_;
    int64_t lines_ = 0;
    int32_t code_, message_;
    ProfileError* error_;
};

QString field(const std::vector<QString>& f, size_t n) {  // n from 1; "" when the line has fewer
    return n >= 1 && n <= f.size() ? f[n - 1] : QString();
}
int32_t whole(const std::vector<QString>& f, size_t n) {
    // A field the line lacks is an empty text and so reads as 0, which is why optional numbers at
    // the end of a line need no check.
    return ProfileWhole(field(f, n));
}
QString recordName(const std::vector<QString>& f) {
    // Drops the first character whatever it is: "*ABC" gives "ABC".
    return f.empty() ? QString() : f[0].mid(1);
}

// The record loop shared by the five readers: skips lines without "*", hands each record line (split) to
// `record`, which reads its own sub-lines.
void readRecords(int32_t& status, const QString& path, Reader& reader, size_t minimum,
                 const std::function<bool(const std::vector<QString>&, const QString&)>& record) {
    // Status stays 1 until the whole file has been read, so every early return below counts as a
    // failure without setting it again.
    status = 1;
    if (!reader.open(path)) return;
    int64_t records = 0;
    while (!reader.atEnd()) {
        QString line;
        if (!reader.next(line)) return reader.close();
        // A "*" anywhere makes a line a record. Sub-lines are taken by the callback before the
        // loop goes on, so a "*" inside one of them does not start a new record.
        if (!line.contains(u'*')) continue;
        if (++records > kMaxProfileRecords) {
            reader.tooLarge(QStringLiteral("records"), kMaxProfileRecords);
            return reader.close();
        }
        const std::vector<QString> f = SplitProfileFields(line);
        if (f.size() < minimum) {
            reader.invalid(line);
            return reader.close();
        }
        // A callback that returns false has already reported why, so only the closing is left.
        if (!record(f, line)) return reader.close();
    }
    reader.close();
    status = 0;
}

// Counts beyond this have no meaning in a profile: refused as a damaged line rather than trusted.
constexpr int32_t kMaxCount = 1000000;

bool badCount(int32_t count) {
    // A negative count would otherwise make the sub-line loop run zero times and pass unnoticed. A
    // number beyond 32 bits arrives here clamped by ProfileWhole and is still refused.
    return count < 0 || count > kMaxCount;
}

// The fields element and model parameter lines share (a line of ten fields).
template <typename Rec>
void readParamFields(const std::vector<QString>& s, Rec& p) {
    // The line must have at least seven fields, because s[3] to s[6] are read directly; both
    // callers ask for ten. `whole` counts from 1 and s from 0, so whole(s, 8) is the field right
    // after s[6]. The tenth field is left to the caller, as its type differs between the two
    // tables.
    p.Number = whole(s, 1);
    p.Type = whole(s, 2);
    p.Class = whole(s, 3);
    p.Name = s[3];
    p.Text5 = s[4];
    p.Keyword = s[5];
    p.Unit = s[6];
    p.Int8 = whole(s, 8);
    p.Int9 = whole(s, 9);
}

}  // namespace

std::vector<QString> SplitProfileFields(const QString& line) {
    std::vector<QString> fields;
    qsizetype start = 0;
    for (;;) {
        const qsizetype comma = line.indexOf(u',', start);
        if (comma < 0) {
            // The rest is added even when it is empty, so the result has at least one field: ""
            // gives one empty field and "a,,b" gives "a", "" and "b".
            fields.push_back(line.mid(start));
            return fields;
        }
        fields.push_back(line.mid(start, comma - start));
        start = comma + 1;
    }
}

int32_t ProfileWhole(const QString& text) {
    const double v = compat::StrToNumber(text);
    // Must come before the range tests: NaN fails both comparisons and would reach Nearest. An
    // infinite value gives 0 as well, not an end of the range.
    if (!std::isfinite(v)) return 0;
    // The ends are settled first so that Nearest gets only values whose rounded result fits 32
    // bits.
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return compat::Nearest(v);
}

void ParseElementProfile(int32_t& status, const QString& path, Profiles& t, ProfileError* error) {
    t.ElementKinds.clear();
    t.ElementNodeDefs.clear();
    t.ElementParamDefs.clear();
    // The reserved sizes only save reallocations; the tables grow past them when a file holds
    // more.
    t.ElementKinds.reserve(300);
    t.ElementNodeDefs.reserve(3000);
    t.ElementParamDefs.reserve(6000);
    Reader reader(120, 99648, error);
    readRecords(status, path, reader, 6, [&](const std::vector<QString>& f, const QString& line) {
        ElementKindRec k;
        k.Kind = recordName(f);
        k.Description = f[1];
        k.Code = f[2];
        k.Source = f[3];
        k.NodeCount = whole(f, 5);
        k.ParamCount = whole(f, 6);
        if (badCount(k.NodeCount) || badCount(k.ParamCount)) return reader.invalid(line);
        k.Extra1 = field(f, 7);
        k.Extra2 = field(f, 8);
        // The first row is taken before the sub-lines are added: with 12 nodes in the table, a
        // kind with 3 nodes gets FirstNode 13 and owns rows 13 to 15. Without nodes it stays 0,
        // for which `row` gives nullptr.
        if (k.NodeCount > 0) k.FirstNode = static_cast<int32_t>(t.ElementNodeDefs.size()) + 1;
        if (k.ParamCount > 0) k.FirstParam = static_cast<int32_t>(t.ElementParamDefs.size()) + 1;
        // The kind goes in ahead of its sub-lines. If one of those fails, the table ends with a
        // kind whose counts exceed the rows present, so check status before relying on the counts.
        t.ElementKinds.push_back(k);
        std::vector<QString> s;
        for (int32_t i = 0; i < k.NodeCount; ++i) {
            // Node lines come before parameter lines, and the two loops must keep that order. Two
            // fields are enough here: the name is the last one indexed directly, and later ones
            // default to 0 or "".
            if (!reader.subLine(s, 2)) return false;
            NodeDefRec n;
            n.Number = whole(s, 1);
            n.Name = s[1];
            n.Direction = whole(s, 3);
            n.Vector = whole(s, 4);
            n.Signal = whole(s, 5);
            n.Text6 = field(s, 6);
            n.UserDefined = whole(s, 7);
            n.Text8 = field(s, 8);
            t.ElementNodeDefs.push_back(n);
        }
        for (int32_t i = 0; i < k.ParamCount; ++i) {
            if (!reader.subLine(s, 10)) return false;
            ParamDefRec p;
            readParamFields(s, p);
            p.Value = compat::StrToNumber(s[9]);
            t.ElementParamDefs.push_back(p);
        }
        return true;
    });
    // Gives back unused reserve, also after a failed reading. It may move the elements, so
    // pointers into the tables do not survive a parse.
    t.ElementKinds.shrink_to_fit();
    t.ElementNodeDefs.shrink_to_fit();
    t.ElementParamDefs.shrink_to_fit();
}

void ParseFunctionProfile(int32_t& status, const QString& path, Profiles& t, ProfileError* error) {
    t.SourceFunctions.clear();
    t.FunctionParamDefs.clear();
    Reader reader(121, 99713, error);
    readRecords(status, path, reader, 4, [&](const std::vector<QString>& f, const QString& line) {
        FunctionRec fn;
        fn.Name = recordName(f);
        fn.Description = f[1];
        fn.ParamCount = whole(f, 3);
        fn.Int4 = whole(f, 4);
        if (badCount(fn.ParamCount)) return reader.invalid(line);
        // Set also for no parameters: then one past the end.
        fn.FirstParam = static_cast<int32_t>(t.FunctionParamDefs.size()) + 1;
        t.SourceFunctions.push_back(fn);
        std::vector<QString> s;
        for (int32_t i = 0; i < fn.ParamCount; ++i) {
            // All three fields are indexed directly below, hence the minimum of 3.
            if (!reader.subLine(s, 3)) return false;
            t.FunctionParamDefs.push_back(FunctionParamRec{s[0], s[1], s[2]});
        }
        return true;
    });
}

void ParseModelProfile(int32_t& status, const QString& path, Profiles& t, ProfileError* error) {
    t.ModelKinds.clear();
    t.ModelParamDefs.clear();
    t.ModelKinds.reserve(300);
    t.ModelParamDefs.reserve(3000);
    Reader reader(122, 99899, error);
    readRecords(status, path, reader, 4, [&](const std::vector<QString>& f, const QString& line) {
        ModelKindRec m;
        m.Name = recordName(f);
        m.Text2 = f[1];
        m.Key3 = f[2];
        m.ParamCount = whole(f, 4);
        if (badCount(m.ParamCount)) return reader.invalid(line);
        m.Text5 = field(f, 5);
        m.Text6 = field(f, 6);
        // Numbered like the element tables: one past the rows already there, or 0 for a kind
        // without parameters. ModelRecordOf passes it on and BuildModelRows counts up from it.
        if (m.ParamCount > 0) m.FirstParam = static_cast<int32_t>(t.ModelParamDefs.size()) + 1;
        t.ModelKinds.push_back(m);
        std::vector<QString> s;
        for (int32_t i = 0; i < m.ParamCount; ++i) {
            if (!reader.subLine(s, 10)) return false;
            ModelParamRec p;
            readParamFields(s, p);
            // Not 0 makes BuildModelRows treat the parameter as a vector, with Int9 as its default
            // number of elements.
            p.Int10 = whole(s, 10);
            t.ModelParamDefs.push_back(p);
        }
        return true;
    });
    t.ModelKinds.shrink_to_fit();
    t.ModelParamDefs.shrink_to_fit();
}

void ParseOptionProfile(int32_t& status, const QString& path, Profiles& t, ProfileError* error) {
    t.SimOptions.clear();
    Reader reader(123, 99979, error);
    // An option is complete on its record line, so there is no count to check and no sub-line to
    // read; the minimum of 5 covers f[4].
    readRecords(status, path, reader, 5, [&](const std::vector<QString>& f, const QString&) {
        t.SimOptions.push_back(OptionRec{recordName(f), f[1], f[2], f[3], f[4]});
        return true;
    });
}

void ParseModifierProfile(int32_t& status, const QString& path, Profiles& t, ProfileError* error) {
    t.NodeModifiers.clear();
    Reader reader(124, 99905, error);
    // Also one line per record; the minimum of 2 covers f[1].
    readRecords(status, path, reader, 2, [&](const std::vector<QString>& f, const QString&) {
        t.NodeModifiers.push_back(ModifierRec{recordName(f), f[1]});
        return true;
    });
}

void ParseAllProfiles(int32_t& status, const QString& folder, Profiles& tables, ProfileError* error) {
    using Parser = void (*)(int32_t&, const QString&, Profiles&, ProfileError*);
    static const struct {
        const char* file;
        Parser parse;
    } steps[] = {{"elements.spc", ParseElementProfile},
                 {"functns.spc", ParseFunctionProfile},
                 {"models.spc", ParseModelProfile},
                 {"options.spc", ParseOptionProfile},
                 {"modifirs.spc", ParseModifierProfile}};
    for (const auto& step : steps) {
        const QString name = QString::fromLatin1(step.file);
        // The installation may spell the file in any letter case.
        QString path = compat::paths::findNoCase(folder, name);
        // The joined path keeps the expected file name, so the open error can show which file is
        // wanted.
        if (path.isEmpty()) path = compat::paths::join(folder, name);
        step.parse(status, path, tables, error);
        // A parser empties only its own tables, so after a failure the tables of the steps not
        // reached keep what they held before the call.
        if (status != 0) return;
    }
}

int32_t FindModelKindRow(const Profiles& tables, const QString& name, const QString& family, bool anyCase) {
    const Qt::CaseSensitivity cs = anyCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString n = name.trimmed(), f = family.trimmed();
    for (size_t i = 0; i < tables.ModelKinds.size(); ++i) {
        const ModelKindRec& m = tables.ModelKinds[i];
        // Both keys must match, so a blank family finds only a kind whose Key3 is blank. With
        // duplicates the first one wins.
        if (m.Name.trimmed().compare(n, cs) == 0 && m.Key3.trimmed().compare(f, cs) == 0)
            return static_cast<int32_t>(i) + 1;
    }
    return 0;
}

}  // namespace oxl::spicemodels
