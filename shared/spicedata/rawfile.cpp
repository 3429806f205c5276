#include "shared/spicedata/rawfile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/compat/codec.h"
#include "platform/compat/file_errors.h"
#include "platform/compat/numbers.h"
#include "platform/compat/safefile.h"
#include "platform/shr/handover_pulse.h"

namespace oxl::spicedata {

QString NormalizeRawLine(const QString& line) {
    QString t = line.trimmed();
    t.replace(u'\t', u',').replace(u' ', u',');
    QStringList parts;
    for (const QString& f : t.split(u','))
        if (!f.trimmed().isEmpty()) parts << f.trimmed();
    return parts.join(u',');
}

namespace {

// Lines of the file as read: CR LF, LF or a lone CR end a line. The file is read in chunks into one buffer
// kept for the whole read; a line lying inside a chunk is handed out in place, one crossing chunks is
// gathered first.
class LineReader {
public:
    // A small file gets a buffer of its own size: results of an operating point are a few hundred bytes.
    explicit LineReader(compat::BoundedFileReader& f)
        : file_(f), buf_(static_cast<size_t>(std::clamp<qint64>(f.openedSize(), 4096, qint64(1) << 20))) {}
    bool atEnd() const { return longLine_ || (pos_ >= size_ && file_.atEnd()); }
    // The next line's bytes, valid until the next call; false when nothing could be read.
    bool nextView(std::string_view& line) {
        if (longLine_) return false;  // nothing is read past a line too long
        carry_.clear();
        bool carried = false;
        for (;;) {
            if (pos_ >= size_) {
                if (file_.atEnd()) {
                    line = carried ? std::string_view(carry_) : std::string_view();
                    return true;
                }
                const qint64 got = file_.read(buf_.data(), static_cast<qint64>(buf_.size()));
                if (got < 0) {
                    failed_ = true;
                    return false;
                }
                if (got == 0) continue;  // the end, seen only now
                size_ = static_cast<size_t>(got);
                pos_ = 0;
                nextLf_ = kUnknown;
                if (pendingLf_ && buf_[0] == '\n') ++pos_;
                pendingLf_ = false;
                continue;
            }
            const char* data = buf_.data();
            const char* start = data + pos_;
            const size_t left = size_ - pos_;
            // The next LF of the chunk is kept: in a file of lone CRs it lies far ahead of each line.
            if (nextLf_ == kUnknown || nextLf_ < pos_) {
                const void* lf = std::memchr(start, '\n', left);
                nextLf_ = lf ? static_cast<size_t>(static_cast<const char*>(lf) - data) : size_;
            }
            const char* end = nextLf_ < size_ ? data + nextLf_ : nullptr;
            const size_t upTo = end ? static_cast<size_t>(end - start) : left;
            if (const void* cr = std::memchr(start, '\r', upTo)) end = static_cast<const char*>(cr);
            if (!end) {
                if (carry_.size() + left > size_t(compat::kMaxLineBytes)) return tooLong();
                carry_.append(start, left);
                carried = true;
                pos_ = size_;
                continue;
            }
            const size_t length = static_cast<size_t>(end - start);
            if (carry_.size() + length > size_t(compat::kMaxLineBytes)) return tooLong();
            if (carried) {
                carry_.append(start, length);
                line = carry_;
            } else {
                line = std::string_view(start, length);
            }
            pos_ += length + 1;
            if (*end == '\r') {
                if (pos_ < size_) {
                    if (data[pos_] == '\n') ++pos_;
                } else {
                    pendingLf_ = true;
                }
            }
            if (!binary_ && std::memchr(line.data(), '\0', line.size())) binary_ = true;
            ++lines_;
            return true;
        }
    }
    bool next(QString& line) {
        std::string_view v;
        if (!nextView(v)) return false;
        // The netlist wrote the names in Windows-1252: the raw file gives them back so.
        line = compat::fromAnsi(QByteArrayView(v.data(), static_cast<qsizetype>(v.size())));
        return true;
    }
    bool binary() const { return binary_; }
    bool failed() const { return failed_; }     // the file refused a read (or grew past its bound)
    int longLine() const { return longLine_; }  // the line refused as too long, from 1; 0 when none

private:
    // No line of a raw file comes near the bound: a longer one is a damaged file, never gathered whole.
    bool tooLong() {
        longLine_ = lines_ + 1;
        return false;
    }
    compat::BoundedFileReader& file_;
    std::vector<char> buf_;
    std::string carry_;
    static constexpr size_t kUnknown = static_cast<size_t>(-1);
    size_t pos_ = 0, size_ = 0, nextLf_ = kUnknown;  // nextLf_: size_ when the chunk has none
    int lines_ = 0, longLine_ = 0;
    bool binary_ = false, pendingLf_ = false, failed_ = false;
};

// The fields of a value line: blanks, tabs and commas separate, empty fields dropped (as the normalised line
// splits).
int valueFields(std::string_view line, std::string_view (&out)[3]) {
    int n = 0;
    const char* p = line.data();
    const char* end = p + line.size();
    while (p < end && n < 3) {
        while (p < end && (*p == ' ' || *p == '\t' || *p == ',')) ++p;
        const char* start = p;
        while (p < end && *p != ' ' && *p != '\t' && *p != ',') ++p;
        if (p > start) out[n++] = std::string_view(start, static_cast<size_t>(p - start));
    }
    while (p < end && (*p == ' ' || *p == '\t' || *p == ',')) ++p;
    if (p < end) ++n;  // more fields than three
    return n;
}

double fieldNumber(std::string_view f) {
    double v = 0;
    const auto r = std::from_chars(f.data(), f.data() + f.size(), v);
    if (r.ec == std::errc()) return v;
    return compat::Val(QString::fromLatin1(f.data(), static_cast<qsizetype>(f.size())));
}

// Far beyond the ASCII results of any run the editor makes; a larger file is refused, not read into memory.
constexpr qint64 kMaxRawFileBytes = qint64(2) << 30;

double number(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : compat::Val(text);
}

}  // namespace

void ReadRawFile(int32_t& status, const QString& path, const RawReadOptions& options,
                 const RawHandOff& handOff, RawTables& t, QString* error) {
    auto fail = [&](const QString& why) {
        status = 1;
        if (error) *error = why;
    };
    t.Plots.clear();
    t.VariableLines.clear();
    t.Values.clear();
    t.EventValues.clear();
    t.DataKind = 0;
    t.ValuesPerVariable = 0;
    if (options.ResultsKind != 1 && options.ResultsKind != 2) {
        status = 0;
        return;
    }
    if (path.isEmpty()) return fail(QStringLiteral("no raw file"));
    // Only a regular file, opened without waiting: a FIFO would block and a device never end.
    compat::BoundedFileReader file(path, kMaxRawFileBytes);
    if (!file.open())
        return fail(QStringLiteral("Can't read file: %1 (%2)")
                        .arg(path, compat::ReadRefusalReason(path, file.errorString())));
    if (file.openedSize() == 0) return fail(QStringLiteral("Can't read file: ") + path);
    LineReader in(file);
    // A file that grew past the bound while it was read says so.
    auto readFailure = [&] {
        if (in.longLine())
            return QStringLiteral("Can't read file: %1 (%2, line %3)")
                .arg(path, compat::file_errors::kLineTooLong)
                .arg(in.longLine());
        return in.failed() ? QStringLiteral("Can't read file: %1 (%2)").arg(path, file.errorString())
                           : QStringLiteral("Can't read file: ") + path;
    };
    status = 0;
    RawPlotHeader* plot = nullptr;
    auto fields = [](const QString& normalized) { return normalized.split(u',', Qt::SkipEmptyParts); };
    while (!in.atEnd()) {
        QString raw;
        if (!in.next(raw)) return fail(readFailure());
        const QStringList f = fields(NormalizeRawLine(raw));
        if (f.isEmpty()) continue;
        const QString key = f[0].toLower();
        if (key == u"binary:") return fail(QStringLiteral("Not an ASCII raw file: ") + path);
        if (key == u"title:") {
            t.Plots.push_back(RawPlotHeader{});
            plot = &t.Plots.back();
            plot->Title = f.mid(1).join(u' ');
            t.VariableLines.clear();
            t.Values.clear();
            t.EventValues.clear();
            continue;
        }
        if (!plot) {
            // Header lines before any title belong to no plot.
            if (key != u"date:" && key != u"temperature:" && key != u"plotname:" && key != u"flags:" &&
                key != u"no." && key != u"variables:" && key != u"values:")
                continue;
            t.Plots.push_back(RawPlotHeader{});
            plot = &t.Plots.back();
        }
        if (key == u"date:") {
            plot->Date = f.mid(1).join(u' ');
        } else if (key == u"temperature:") {
            plot->Temperature = f.value(1);
        } else if (key == u"plotname:") {
            plot->PlotName = f.mid(1).join(u' ');
        } else if (key == u"flags:") {
            plot->Flags = f.value(1);
        } else if (key == u"no.") {
            const double v = number(f.value(2));
            const int32_t n = std::isfinite(v) && v >= 0 && v < 2e9 ? compat::Nearest(v) : 0;
            if (f.value(1).toLower() == u"variables:")
                plot->VariableCount = n;
            else if (f.value(1).toLower() == u"points:")
                plot->PointCount = n;
            if (plot->PointCount == 0) plot->PointCount = 1;
        } else if (key == u"variables:") {
            for (int32_t v = 0; v < plot->VariableCount && !in.atEnd(); ++v) {
                QString l;
                if (!in.next(l)) break;
                const QString n = NormalizeRawLine(l);
                if (!n.isEmpty()) t.VariableLines << n;
            }
        } else if (key == u"values:") {
            const QString flags = plot->Flags.toLower();
            if (flags == u"real")
                t.DataKind = 1, t.ValuesPerVariable = 1, t.ValueLayout = 1;
            else if (flags == u"complex")
                t.DataKind = 2, t.ValuesPerVariable = 2, t.ValueLayout = 2;
            else if (flags == u"event")
                t.DataKind = 3, t.ValuesPerVariable = 1, t.ValueLayout = 1;
            const qint64 expected = static_cast<qint64>(plot->VariableCount) * plot->PointCount;
            qint64 lines = 0, blocks = 0;
            bool complete = false;
            // The header's counts say how much to reserve, but never more than the file can hold (a value
            // takes a digit and a line end at least): a damaged header must not take the machine's memory.
            if (t.DataKind == 1 || t.DataKind == 2)
                t.Values.reserve(
                    static_cast<size_t>(std::min<qint64>({expected, file.openedSize() / 2, 1 << 26})) *
                    static_cast<size_t>(t.ValuesPerVariable));
            std::string_view l;
            shr::HandOverPulse pulse;
            while (lines < expected && blocks < expected && !in.atEnd()) {
                // One block: lines up to a blank line.
                for (;;) {
                    pulse();
                    if (in.atEnd() || !in.nextView(l)) break;
                    std::string_view f[3];
                    const int count = valueFields(l, f);
                    if (count == 0) break;
                    ++lines;
                    if (t.DataKind == 1) {
                        t.Values.push_back(fieldNumber(count > 1 ? f[1] : f[0]));
                    } else if (t.DataKind == 2) {
                        const int at = count == 3 ? 1 : 0;
                        t.Values.push_back(fieldNumber(f[at]));
                        t.Values.push_back(at + 1 < std::min(count, 3) ? fieldNumber(f[at + 1]) : 0.0);
                    } else if (t.DataKind == 3) {
                        const QString n = NormalizeRawLine(
                            compat::fromAnsi(QByteArrayView(l.data(), static_cast<qsizetype>(l.size()))));
                        const int comma = n.indexOf(u',');
                        t.EventValues << (comma < 0 ? n : n.mid(comma + 1)).trimmed();
                    }
                    if (lines >= expected) break;
                }
                ++blocks;
            }
            complete = lines >= expected;
            if (in.failed() || in.longLine()) return fail(readFailure());
            if (in.binary()) return fail(QStringLiteral("Not an ASCII raw file: ") + path);
            const int32_t index = static_cast<int32_t>(t.Plots.size()) - 1;
            if (plot->PointCount >= 2) {
                if (complete && options.ResultsKind == 1 && handOff.waveform) {
                    const double per = t.DataKind == 3
                                           ? plot->VariableCount
                                           : plot->VariableCount * std::max(t.ValuesPerVariable, 1);
                    const double count = t.DataKind == 3 ? t.EventValues.size() : t.Values.size();
                    const int32_t points = per > 0 ? compat::Nearest(count / per) : 0;
                    handOff.waveform(t, index, points);
                }
            } else if (options.CurrentAnalysis != 5 && complete && handOff.textView) {
                handOff.textView(path);
            }
            if (options.ResultsKind == 2 && handOff.resultsTable) handOff.resultsTable(t, index);
        }
    }
    if (in.failed() || in.longLine()) return fail(readFailure());
    if (in.binary()) return fail(QStringLiteral("Not an ASCII raw file: ") + path);
    if (t.Plots.empty()) return fail(QStringLiteral("No plot in raw file: ") + path);
}

}  // namespace oxl::spicedata
