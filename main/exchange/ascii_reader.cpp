// The ASCII project record interpreter: every record is checked for its code, field count and place and
// creates its object under the id the file gives it.
#include <QIODevice>
#include <algorithm>
#include <bit>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "main/exchange/ascii_project.h"
#include "main/project/OPTNSMB.h"
#include "main/settings/kerneltables.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/paths.h"
#include "platform/compat/safefile.h"
#include "platform/compat/text_encoding.h"
#include "platform/ui/interaction.h"
#include "shared/module_context.h"

namespace oxl::main {

namespace {

constexpr int kInvalid = 1, kUnknown = 2, kSequence = 3;
// A label record is a code and a text of 25 letters: one this long is no label, whatever its quotes.
constexpr qsizetype kMaxLabelRecordBytes = 1024;

// A project label record (0002, 0003) whose quoted text goes on past the line end.
bool OpensLabelLines(QByteArrayView line) {
    return (line.startsWith("0002,\"") || line.startsWith("0003,\"")) && line.count('"') % 2 != 0;
}

QString Str(QByteArrayView bytes) {
    return compat::fromAnsi(bytes);
}

// The start of an offending line: a message box never grows with the line.
QString Excerpt(QByteArrayView line) {
    return compat::QuotedExcerpt(Str(line.first(std::min<qsizetype>(line.size(), 1024))));
}

// A field as the NUL-terminated text the kernel's calls take: in place when the field ends at its NUL (a
// field not trimmed, or without trailing blanks), a copy otherwise.
class CText {
public:
    explicit CText(QByteArrayView v) {
        if (!v.data()) {
            p_ = "";
        } else if (v.data()[v.size()] == '\0') {
            p_ = v.data();
        } else {
            copy_.assign(v.data(), size_t(v.size()));
            p_ = copy_.c_str();
        }
    }
    const char* constData() const { return p_; }

private:
    std::string copy_;
    const char* p_;
};

// Small pieces: a load's peak is the design it makes and little more (a large piece lands in fresh pages of
// its own on each load, beside the design kept while the load runs).
constexpr size_t kReadChunk = size_t(1) << 15;

bool AllAscii(const char* p, size_t n) {
    uint64_t any = 0;
    size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        uint64_t w;
        std::memcpy(&w, p + k, 8);
        any |= w;
    }
    for (; k < n; ++k) any |= uchar(p[k]);
    return (any & 0x8080808080808080u) == 0;
}

// The first line end among the held bytes from at, within the longest line a record may have; readable:
// the bytes readable from at (at least held). Lines are searched 64 bytes at a time in line, up to the
// longest of the usual records; a longer one through memchr.
const void* LineEnd(const char* at, size_t held, size_t readable) {
    const size_t limit = std::min(held, size_t(kMaxAsciiLineBytes) + 1);
    size_t searched = 0;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    for (; searched < 128 && searched < limit && readable - searched >= 64; searched += 64) {
        const char* p = at + searched;
        uint64_t ends = 0;
        for (size_t k = 0; k < 64; k += 16)
            ends |= uint64_t(uint32_t(_mm_movemask_epi8(
                        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)), lf))))
                    << k;
        if (limit - searched < 64) ends &= (uint64_t(1) << (limit - searched)) - 1;
        if (ends) return p + std::countr_zero(ends);
    }
#endif
    return limit > searched ? std::memchr(at + searched, '\n', limit - searched) : nullptr;
}

bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The field without the blanks at its ends, as QByteArrayView::trimmed() gives it; a field with none (every
// name the writer writes) is taken as it is, in line.
QByteArrayView Trimmed(QByteArrayView v) {
    if (v.isEmpty() || (!IsBlank(v.front()) && !IsBlank(v.back()))) return v;
    return v.trimmed();
}

// The ids a kernel map holds, for the checks: a bit each for the usual small positive ids.
class IdSet {
public:
    bool has(int32_t id) const {
        if (id > 0 && id < kBitIds)
            return size_t(id >> 6) < bits_.size() && (bits_[size_t(id >> 6)] >> (id & 63)) & 1;
        return other_.contains(id);
    }
    // False where the kernel refuses a new object under the id: 0 (it would choose one), the least
    // number, an id in use.
    bool add(int32_t id) {
        if (id == 0 || id == INT32_MIN || has(id)) return false;
        if (id > 0 && id < kBitIds) {
            if (size_t(id >> 6) >= bits_.size()) bits_.resize(size_t(id >> 6) + 1 + bits_.size() / 2);
            bits_[size_t(id >> 6)] |= uint64_t(1) << (id & 63);
        } else {
            other_.insert(id);
        }
        return true;
    }

private:
    static constexpr int32_t kBitIds = int32_t(1) << 24;
    std::vector<uint64_t> bits_;
    std::unordered_set<int32_t> other_;
};

// Whether a line after the end record begins the attached files (its code 9000, or 9009 for none).
bool StartsAttachedFiles(QByteArrayView line) {
    const qsizetype comma = line.indexOf(',');
    int32_t code = 0;
    return ParseWholeNumber(comma < 0 ? line : line.first(comma), code) && (code == 9000 || code == 9009);
}

// The kernel's limits on what a load makes.
constexpr size_t kNameBytes = 63;
constexpr int32_t kDrawingArea = 220000000;

bool InDrawingArea(int32_t x, int32_t y) {
    return x >= -kDrawingArea && x <= kDrawingArea && y >= -kDrawingArea && y <= kDrawingArea;
}

// The name the kernel's calls read from a field: up to its first NUL.
std::string CName(QByteArrayView v) {
    const QByteArrayView t = v.trimmed();
    return t.data() ? std::string(t.data(), strnlen(t.data(), size_t(t.size()))) : std::string();
}

}  // namespace

// The design a load would make, as far as the kernel's refusals need it: names and ids, no contents.
struct AsciiProjectReader::Made {
    using Named = std::map<int32_t, std::string>;  // by id, as the kernel walks a map
    struct Circuit {
        Named pages;
        int32_t curPage = 0;
        IdSet schComps, layComps, nets, buses, branches, junctions, traces, bendPoints, nodes, vias;
    };
    Named circuitNames{{1, "MAINHIER"}};
    std::map<int32_t, Circuit> circuits;
    Circuit* cur = nullptr;  // the current circuit's entry (entries of a map stay where they are)
    IdSet symbols, parts, padStacks;
    // The header's circuit and page, opened after a load of a file in design units.
    int32_t restoreHier = 0, restorePage = 0;
    bool tagged = false;
    std::map<int32_t, IdSet> symbolPadStacks;
    std::map<int32_t, int32_t> symbolEntries;  // the entries each symbol holds
    Made() {
        cur = &circuits[1];
        cur->pages[1] = "MAINPAGE";
        circuits[1].curPage = 1;
    }
    // The kernel's search by name: the lowest id of that name, the first unnamed for no name, none beyond
    // the longest name it keeps.
    static int32_t find(const Named& m, const std::string& name) {
        if (name.size() > kNameBytes) return 0;
        for (const auto& [id, held] : m)
            if (held == name) return id;
        return 0;
    }
    static bool taken(const Named& m, const std::string& name, int32_t except) {
        if (name.empty()) return false;
        for (const auto& [id, held] : m)
            if (id != except && held == name) return true;
        return false;
    }
};

AsciiProjectReader::AsciiProjectReader(shared::ModuleContext& ctx, AsciiRun& run, SettingsStore* categories)
    : ctx_(ctx), run_(run), categories_(categories), smb_(std::make_unique<OPTNSMB>(ctx)) {}

AsciiProjectReader::~AsciiProjectReader() = default;

void AsciiProjectReader::LoadError(int kind, const QString& text) {
    QString title = shared::Msg(ctx_, "ASCII load error: ", "99222");
    if (kind == kInvalid) title += shared::Msg(ctx_, "Invalid record", "99782");
    if (kind == kUnknown) title += shared::Msg(ctx_, "Unrecognized record type", "991367");
    if (kind == kSequence) title += shared::Msg(ctx_, "Incorrect record sequence", "99773");
    const QString body = FileName.isEmpty() ? text : FileName + QStringLiteral("\r\n") + text;
    // While the box is up the status line says what it says, not the record read last.
    if (run_.ShowStatus) run_.ShowStatus(title);
    ctx_.ui().msgBox(body, ui::mb::OKOnly | ui::mb::Exclamation | ui::mb::SystemModal, title);
}

int32_t AsciiProjectReader::numOtherwise(const Fields& f, int k) {
    int32_t value = 0;
    if (k < 1 || size_t(k) > f.size() || !ParseWholeNumber(f[size_t(k - 1)], value)) {
        numbersOk_ = false;
        return 0;
    }
    return value;
}

void AsciiProjectReader::LoadAsciiRecords(int32_t& status, QIODevice& in) {
    ConvertUnits = true;
    smb_->ViaLayerTable.clear();
    DB_DiscardDataBase();
    TablesCarried = TextSizesCarried = 0;
    const int32_t keptView = N_SetNodeView(0);
    struct ViewBack {
        int32_t view;
        ~ViewBack() { N_SetNodeView(view); }
    } viewBack{keptView};
    readRecords(status, in, false);
}

void AsciiProjectReader::readRecords(int32_t& status, QIODevice& in, bool checkOnly) {
    status = 1;
    viaPadStacks_.clear();
    hier_ = page_ = 1;
    labelLines_.clear();
    symbol_ = part_ = group_ = padStack_ = padStackHandle_ = 0;
    net_ = bus_ = layComp_ = trace_ = schComp_ = branch_ = 0;
    headerRead_ = false;
    ended_ = inFiles_ = fileOpen_ = false;
    file_ = fileLacks_ = filesRead_ = 0;
    files_ = AttachedFiles{};
    categoriesRead_ = false;
    for (auto& list : categoryLists_) list.clear();
    LinesRead = 0;
    run_.RecordCount = 0;
    // The bytes read ahead and not taken go back to a device that can seek: it stands after the last line
    // read, as a line-by-line read would leave it.
    readAt_ = readEnd_ = 0;
    deviceDone_ = readFailed_ = false;
    struct Unread {
        AsciiProjectReader& r;
        QIODevice& in;
        ~Unread() {
            if (r.readEnd_ > r.readAt_ && !in.isSequential())
                in.seek(in.pos() - qint64(r.readEnd_ - r.readAt_));
            r.readAt_ = r.readEnd_ = 0;
        }
    } unread{*this, in};
    // The load is complete: the end record was read, with the attached files after it if there were any.
    auto complete = [&] {
        if (!checkOnly) {
            if (inFiles_) {
                DB_SetCurHier(endHier_);
                DB_SetCurPage(endPage_);
            }
            putTables();
        }
        status = 0;
    };

    while (true) {
        if (run_.RecordCount > 100) {
            run_.yieldNow();
            run_.RecordCount = 0;
        }
        if (run_.Cancel) {
            status = 2;
            return;
        }
        QByteArrayView line;
        bool tooLong = false;
        // Mostly the line is whole among the bytes read already: taken here as nextLine() would take it.
        const char* const at = readBuf_.data() + readAt_;
        const void* const end = LineEnd(at, readEnd_ - readAt_, readBuf_.size() - readAt_);
        // nextLine() gives its line through a variable of its own: the line itself can stay in registers.
        QByteArrayView pieced;
        if (end) {
            const size_t length = size_t(static_cast<const char*>(end) - at) + 1;
            line = QByteArrayView(at, qsizetype(length));
            readAt_ += length;
        } else if (nextLine(in, pieced, tooLong)) {
            line = pieced;
        } else {
            if (readFailed_) {
                // The file went bad while it was read (it grew past any project, the disk failed).
                if (run_.ShowStatus)
                    run_.ShowStatus(shared::Msg(ctx_, "Can't read file: ", "99336") + FileName);
                ctx_.ui().msgBox(shared::Msg(ctx_, "Can't read file: ", "99336") + FileName +
                                     QStringLiteral("\r\n") + in.errorString(),
                                 ui::mb::OKOnly | ui::mb::Exclamation, ctx_.libraryName());
                return;
            }
            if (ended_ && !inFiles_) return complete();
            // The end record (or the end of the attached files) never came: the file is cut short (or shrank
            // while it was read).
            LoadError(kInvalid,
                      QStringLiteral("%1: %2").arg(LinesRead + 1).arg(QStringLiteral("(end of file)")));
            return;
        }
        if (ended_ && !inFiles_) {
            // After the end record only attached files are read; any other line is left unread, as every
            // reader of the format leaves what follows the end.
            if (std::all_of(line.begin(), line.end(), IsBlank)) continue;
            if (!StartsAttachedFiles(line)) {
                readAt_ = size_t(line.data() - readBuf_.data());
                return complete();
            }
            inFiles_ = true;
        }
        ++LinesRead;
        ++run_.RecordCount;
        if (tooLong) {
            LoadError(kInvalid, QStringLiteral("%1: %2 (line longer than %3 characters)")
                                    .arg(LinesRead)
                                    .arg(Excerpt(line))
                                    .arg(kMaxAsciiLineBytes));
            return;
        }
        while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
        // The project label's description and revision are written quoted across their line breaks (the
        // Remarks box takes two lines): such a record is taken whole, its lines joined by the break they had.
        bool joined = false;
        if (!inFiles_ && (!labelLines_.isEmpty() || OpensLabelLines(line))) {
            if (!labelLines_.isEmpty()) labelLines_ += "\r\n";
            labelLines_ += line;
            if (labelLines_.count('"') % 2 != 0) {
                if (labelLines_.size() <= kMaxLabelRecordBytes) continue;
                LoadError(kInvalid, QStringLiteral("%1: %2").arg(LinesRead).arg(Excerpt(labelLines_)));
                labelLines_.clear();
                return;
            }
            joinedLine_ = labelLines_;
            labelLines_.clear();
            line = joinedLine_;
            joined = true;
        }
        if (std::all_of(line.begin(), line.end(), IsBlank)) continue;
        bool transcoded = false;
        if (utf8_ && !std::all_of(line.begin(), line.end(), [](char c) { return uchar(c) < 0x80; })) {
            // The design keeps 8-bit letters: a letter it has none for is refused, never made a "?".
            const QString text = QString::fromUtf8(line);
            bool lossy = false;
            transcoded_ = compat::toAnsi(text, &lossy);
            if (lossy) {
                LoadError(kInvalid, QStringLiteral("%1: %2 (the design cannot keep these letters: %3)")
                                        .arg(LinesRead)
                                        .arg(compat::QuotedExcerpt(text.left(1024)))
                                        .arg(compat::charactersWithoutByte(text)));
                return;
            }
            line = transcoded_;
            transcoded = true;
        }
        // The fields are split in the read buffer itself when the byte after the line is in it (the line end
        // taken off); the line is put back for a message that shows it.
        const bool detached = transcoded || joined;  // the line is not in the read buffer
        char* const lineAt = detached ? nullptr : readBuf_.data() + (line.data() - readBuf_.data());
        const char* const bufferEnd = readBuf_.data() + readBuf_.size();
        Fields fields;
        bool inPlace = false;
        if (!detached && lineAt + line.size() < bufferEnd) {
            if (fieldViews_.size() < size_t(line.size()) + 1) fieldViews_.resize(size_t(line.size()) + 1);
            fields.count = SplitAsciiFieldsInPlace(lineAt, size_t(line.size()), fieldViews_.data(),
                                                   size_t(bufferEnd - lineAt));
            inPlace = fields.count != 0;
        }
        if (!inPlace) {
            SplitAsciiFields(line, fieldBytes_, fieldViews_);
            fields.count = fieldViews_.size();
        }
        fields.views = fieldViews_.data();
        auto shown = [&] {
            if (inPlace) UnsplitAsciiFieldsInPlace(lineAt, fields.views, fields.count);
            return Excerpt(line);
        };
        // The record type goes to the status line once the record was taken: a refused file (a binary one
        // above all) never has a byte of it shown there.
        const QString type = run_.RecordCount == 1 && run_.ShowStatus ? Str(fields[0]) : QString();
        numbersOk_ = true;
        code_ = 0;
        const int result = inFiles_    ? attachedFile(fields, checkOnly)
                           : checkOnly ? check(fields)
                                       : record(fields);
        const int32_t code = code_;
        if (result == 0 && code >= 12 && code <= 21 && !checkOnly) TablesCarried |= 1u << (code - 12);
        if (result == 0 && !numbersOk_) {
            LoadError(kInvalid, QStringLiteral("%1: %2").arg(LinesRead).arg(shown()));
            return;
        }
        if (result > 0) {
            LoadError(result, QStringLiteral("%1: %2").arg(LinesRead).arg(shown()));
            return;
        }
        if (result < 0) return;
        if (!type.isEmpty()) run_.ShowStatus(QStringLiteral("Tp:") + type);
        if (result == 0 && code == 9999 && !inFiles_) {
            ended_ = true;
            endHier_ = DB_CurHier();
            endPage_ = DB_CurPage();
        }
        if (result == 0 && code == 9009 && inFiles_) return complete();
    }
}

bool AsciiProjectReader::LoadAsciiFile(int32_t& status, const QString& path, QString& error) {
    status = 1;
    // Through the one reader of files: a FIFO, a device or a file beyond any project is refused before the
    // open project is touched; the records are then read in pieces, so that the file is never held whole
    // beside the design it becomes. Where a failed load would have to read the open project back from its
    // file, what can be checked without a design is checked first, so that most refusals never free it.
    // Whether a UTF-8 editor wrote the file is known only from the whole of it, and matters only to a line
    // holding a byte beyond ASCII: the file is read through for it when the first such byte is read.
    utf8_ = false;
    utf8Undecided_ = path;
    struct Decided {
        QString& file;
        ~Decided() { file.clear(); }
    } decided{utf8Undecided_};
    for (const bool checkOnly : {true, false}) {
        if (checkOnly && !CheckFirst) continue;
        compat::BoundedFileReader file(path, kMaxAsciiProjectBytes);
        if (!file.open()) {
            error = file.errorString();
            return false;
        }
        FileName = path;
        if (!checkOnly) {
            LoadAsciiRecords(status, file);
        } else {
            readRecords(status, file, true);
            made_.reset();  // not kept beside the design the load makes
            if (status != 0) break;
        }
    }
    return true;
}

void AsciiProjectReader::decideUtf8() {
    // A file that cannot be read again now is taken as the suite's own 8-bit letters.
    compat::BoundedFileReader file(utf8Undecided_, kMaxAsciiProjectBytes);
    utf8Undecided_.clear();
    if (!file.open()) return;
    compat::Utf8Scan scan;
    std::vector<char> piece(kReadChunk);
    for (qint64 got; (got = file.read(piece.data(), qint64(piece.size()))) > 0;)
        scan.feed(QByteArrayView(piece.data(), got));
    utf8_ = scan.utf8BeyondAscii();
}

bool AsciiProjectReader::atEnd(QIODevice& in) const {
    return readAt_ == readEnd_ && (deviceDone_ || in.atEnd());
}

bool AsciiProjectReader::nextLine(QIODevice& in, QByteArrayView& line, bool& tooLong) {
    // A line is never read beyond what a record can hold: a file without line ends is damaged, not a
    // reason to take all memory. The buffer holds at most that much and one chunk.
    const size_t limit = size_t(kMaxAsciiLineBytes) + 1;  // the line's bytes with its line end
    tooLong = false;
    size_t searched = 0;  // bytes from readAt_ known to hold no line end
    while (true) {
        const char* at = readBuf_.data() + readAt_;
        const size_t held = readEnd_ - readAt_;
        const size_t look = std::min(held, limit);
        if (const void* end = searched < look ? std::memchr(at + searched, '\n', look - searched) : nullptr) {
            const size_t len = size_t(static_cast<const char*>(end) - at) + 1;
            line = QByteArrayView(at, qsizetype(len));
            readAt_ += len;
            return true;
        }
        searched = look;
        if (held >= limit) {
            // No line end within the limit: damaged, unless the file ends right there.
            line = QByteArrayView(at, qsizetype(limit));
            readAt_ += limit;
            tooLong = !atEnd(in);
            return true;
        }
        if (deviceDone_ || in.atEnd()) {
            deviceDone_ = true;
            if (held == 0) return false;
            line = QByteArrayView(at, qsizetype(held));
            readAt_ = readEnd_;
            return true;
        }
        // Move what is left to the front and read the next chunk after it.
        if (readAt_ > 0) {
            std::memmove(readBuf_.data(), at, held);
            readAt_ = 0;
            readEnd_ = held;
        }
        if (readBuf_.size() < held + kReadChunk) readBuf_.resize(held + kReadChunk);
        const qint64 got = in.read(readBuf_.data() + readEnd_, qint64(kReadChunk));
        if (got < 0 && !in.atEnd()) {
            // A part line before a failed read is no record.
            deviceDone_ = readFailed_ = true;
            readAt_ = readEnd_ = 0;
            return false;
        }
        if (got <= 0) {
            deviceDone_ = true;
        } else {
            if (!utf8Undecided_.isEmpty() && !AllAscii(readBuf_.data() + readEnd_, size_t(got))) decideUtf8();
            readEnd_ += size_t(got);
        }
    }
}

bool AsciiProjectReader::projectNameTaken(const Fields& f) {
    const QString name = Str(f[1].trimmed());
    const QString why = compat::paths::plainNameRefusal(name);
    if (why.isEmpty()) {
        ProjectName = name;
        return true;
    }
    LoadError(kInvalid, QStringLiteral("%1: the project name %2 is no name: %3")
                            .arg(LinesRead)
                            .arg(compat::QuotedExcerpt(QLatin1Char('"') + name + QLatin1Char('"')))
                            .arg(why));
    return false;
}

int AsciiProjectReader::header(const Fields& f) {
    if (f.size() < 5) return kInvalid;
    if (!projectNameTaken(f)) return -1;
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    auto failed = [&] {
        ctx_.ui().msgBox(shared::Msg(ctx_, "Can't create project", "99301"),
                         ui::mb::OKOnly | ui::mb::Critical | ui::mb::SystemModal, ctx_.libraryName());
        return -1;
    };
    if (DB_CreateDataBase(compat::toAnsi(ProjectName).constData(), circuit, page) == 0) return failed();
    const int32_t hier = OM_FindName(DB_HierarchyMap(), circuit.c_str());
    if (hier == 0 || DB_SetCurHier(hier) == 0) return failed();
    const int32_t pg = OM_FindName(DB_PageMap(), page.c_str());
    if (pg == 0 || DB_SetCurPage(pg) == 0) return failed();
    hier_ = hier;
    page_ = pg;
    RestoreHierId = n(f, 4);
    RestorePageId = n(f, 5);
    if (!numbersOk_) return kInvalid;
    headerRead_ = true;
    ReadProjectLabel(Label);
    if (f.size() == 6) {
        const QByteArray tag = f[5].trimmed().toByteArray();
        if (tag == "$NT00$" || tag == "$NT20$") ConvertUnits = false;
    }
    // The option tables start from those the new database holds; the file's records overwrite them.
    Tables = SettingsStore{};
    GetLayerNames(Tables);
    GetGridTables(Tables);
    GetSizeTables(Tables);
    GetTextSizeTable(Tables);
    if (const uint8_t* colours = E_SysTable(1)) std::copy(colours, colours + 64, categoryColours_.begin());
    return 0;
}

int AsciiProjectReader::item(const Fields& f, int owner, int32_t ownerId) {
    KItemRecord it;
    it.kind = n(f, 2);
    it.attribute = n(f, 3), it.link = n(f, 4), it.x = n(f, 5), it.y = n(f, 6);
    const int32_t b1 = n(f, 7), b2 = n(f, 8);
    if (b1 < 0 || b1 > 255 || b2 < 0 || b2 > 255) return kInvalid;
    it.style1 = uint8_t(b1), it.style2 = uint8_t(b2);
    it.width = n(f, 9), it.gap = n(f, 10), it.angle = n(f, 11), it.k1 = n(f, 12), it.k2 = n(f, 13);
    // The text goes to the kernel as the file's bytes: each field ends at its NUL.
    const char* text = "";
    if (it.kind == 6) {
        text = f[13].data();
        static const QByteArray vectorFont = QByteArrayLiteral("Oxlen 2000 Vector Font");
        if (smb_->TtfFaceName.constData() != vectorFont.constData()) smb_->TtfFaceName = vectorFont;
    } else if (it.kind == 8) {
        if (f.size() < 15) return kInvalid;
        text = f[13].data();
        if (smb_->TtfFaceName != f[14]) smb_->TtfFaceName = f[14].toByteArray();
        smb_->TtfCharAttribute = it.style2;  // the character set travels in the second attribute byte
    } else {
        if (f.size() < 15) return kInvalid;
        it.k3 = n(f, 14), it.k4 = n(f, 15);
    }
    if (!numbersOk_) return kInvalid;
    int32_t status = 0, handle = 0;
    if (owner < 0)
        smb_->AddPadStackItem(status, padStackHandle_, it, handle);
    else
        smb_->AddTextItem(status, owner, ownerId, it, text, handle);
    return status == 0 ? 0 : kInvalid;
}

int AsciiProjectReader::record(const Fields& f) {
    int32_t& code = code_;
    const bool numeric = ParseShortNumber(f[0], code) || ParseWholeNumber(f[0], code);
    if (numeric && code == 1) return headerRead_ ? kSequence : header(f);
    if (!headerRead_) return kSequence;
    if (!numeric) return kUnknown;
    const size_t count = f.size();
    auto exactly = [&](size_t k) { return count == k; };
    auto trimmed = [&](int k) { return CText(Trimmed(f[size_t(k - 1)])); };
    int32_t status = 0;
    switch (code) {
        case 2:
        case 3: {
            if (!exactly(2)) return kInvalid;
            (code == 2 ? Label.Description : Label.Revision) = FixedText(Str(f[1]), 25);
            return WriteProjectLabel(Label) ? 0 : kInvalid;
        }
        case 10: {
            if (!exactly(4)) return kInvalid;
            const int32_t k = n(f, 2), colour = n(f, 4);
            if (!numbersOk_ || k < 0 || k > 63) return 0;
            // The records of a list come in its order, each naming its place in table 1: the k-th record of
            // a list is its k-th entry (files whose lists skip no place wrote both places alike).
            std::vector<CategoryEntry>& list = categoryLists_[k < 32 ? 0 : 1];
            if (list.size() < 32) list.push_back({Str(f[2]), k, colour, {}});
            categoryColours_[size_t(k)] = uint8_t(colour);
            categoriesRead_ = true;
            return 0;
        }
        case 11: {
            if (!exactly(3)) return kInvalid;
            const int32_t k = n(f, 2);
            if (k >= 0 && k < 32) Tables.Layers[size_t(k)].Colour = n(f, 3);
            return 0;
        }
        case 12:
        case 13:
        case 14:
        case 15: {
            if (!exactly(8)) return kInvalid;
            std::array<int32_t, 14>& t = code == 12   ? Tables.SchGridValues
                                         : code == 13 ? Tables.LayGridValues
                                         : code == 14 ? Tables.SchSnapValues
                                                      : Tables.LaySnapValues;
            for (int i = 0; i < 7; ++i) t[size_t(i)] = n(f, i + 2);
            return 0;
        }
        case 16:
            if (!exactly(8)) return kInvalid;
            for (int i = 0; i < 7; ++i) Tables.AngleSnapValues[size_t(i)] = n(f, i + 2);
            return 0;
        case 17:
            if (!exactly(6)) return kInvalid;
            for (int i = 0; i < 5; ++i) Tables.PickValues[size_t(i)] = n(f, i + 2);
            return 0;
        case 18:
        case 19:
        case 20:
            if (!exactly(17)) return kInvalid;
            for (size_t k = 0; k < 16; ++k) Tables.SizeGrid[k + 1][size_t(code - 18)] = n(f, int(k) + 2);
            return 0;
        case 21: {
            if (!exactly(5)) return kInvalid;
            Tables.BusWidth = n(f, 2);
            for (size_t c = 0; c < 3; ++c) Tables.SizeGrid[0][c] = n(f, int(c) + 3);
            if (uint8_t* t13 = E_SysTable(13)) E_MemCopy(t13, &Tables.BusWidth, 4);
            return 0;
        }
        case 22: {
            if (!exactly(5)) return kInvalid;
            const int32_t k = n(f, 2);
            if (k >= 0 && k < 32) {
                Tables.TextSizes[size_t(k)] = {n(f, 3), n(f, 4), n(f, 5)};
                TextSizesCarried |= 1u << k;
            }
            return 0;
        }
        case 30: {
            if (!exactly(5)) return kInvalid;
            const int32_t id = n(f, 2);
            if (!numbersOk_) return kInvalid;
            // Every via padstack is kept; the first seven are those vias can name.
            smb_->AddPadStack(status, 0, padStackHandle_, id, n(f, 4), n(f, 5));
            if (status != 0) return kInvalid;
            O_Mask(OM_Object(DB_PadStackMap(), id), n(f, 3), n(f, 3));
            padStack_ = id;
            if (viaPadStacks_.size() < 7) viaPadStacks_.push_back(id);
            return 0;
        }
        case 31:
        case 106:
            if (!exactly(15)) return kInvalid;
            if (padStack_ == 0 || padStackHandle_ == 0) return 0;
            return item(f, -1, 0);
        case 100: {
            if (!exactly(6)) return kInvalid;
            symbol_ = n(f, 2);
            if (!numbersOk_ || S_CreateSymbol(symbol_, trimmed(4).constData()) != symbol_) return kInvalid;
            O_Mask(S_Symbol(symbol_), n(f, 3), n(f, 3));
            S_ChangeSimCode(symbol_, n(f, 6));
            padStack_ = padStackHandle_ = 0;
            return 0;
        }
        case 101: {
            if (!exactly(11)) return kInvalid;
            KEntryRecord e;
            e.status = n(f, 3), e.x = n(f, 4), e.y = n(f, 5);
            e.attrX = n(f, 7), e.attrY = n(f, 8), e.attrAngle = n(f, 9), e.attrValue = n(f, 10);
            if (!numbersOk_) return kInvalid;
            smb_->AddSymbolEntry(status, symbol_, e, Str(f[5]), Str(f[10]), n(f, 2));
            return status == 0 ? 0 : kInvalid;
        }
        case 102: {
            if (!exactly(7)) return kInvalid;
            KEntryRecord e;
            e.status = n(f, 3), e.x = n(f, 4), e.y = n(f, 5), e.rotation = n(f, 6), e.padStack = n(f, 7);
            if (!numbersOk_) return kInvalid;
            smb_->AddSymbolPad(status, symbol_, e, n(f, 2));
            return status == 0 ? 0 : kInvalid;
        }
        case 103:
            if (!exactly(15)) return kInvalid;
            return item(f, 0, symbol_);
        case 104:
            if (count < 14) return kInvalid;
            return item(f, 0, symbol_);
        case 105: {
            if (!exactly(5)) return kInvalid;
            const int32_t id = n(f, 2);
            if (!numbersOk_) return kInvalid;
            smb_->AddPadStack(status, symbol_, padStackHandle_, id, n(f, 4), n(f, 5));
            if (status != 0) return kInvalid;
            O_Mask(OM_Object(S_SymbolPadStackMap(symbol_), id), n(f, 3), n(f, 3));
            padStack_ = id;
            return 0;
        }
        case 200: {
            if (count < 8) return kInvalid;
            // A description written without quotes that held commas is put back together.
            QByteArray description = f[5].toByteArray();
            for (size_t k = 6; k + 2 < count; ++k) {
                description += ',';
                description += f[k];
            }
            part_ = n(f, 2);
            if (!numbersOk_ || D_CreateDevice(part_, trimmed(4).constData(), trimmed(5).constData(),
                                              description.trimmed().constData()) != part_)
                return kInvalid;
            O_Mask(D_Device(part_), n(f, 3), n(f, 3));
            group_ = 0;
            return 0;
        }
        case 201:
            if (!exactly(3)) return kInvalid;
            return D_AddPin(D_SupplyPinArray(part_), n(f, 2), trimmed(3).constData()) != 0 ? 0 : kInvalid;
        case 202: {
            if (!exactly(5)) return kInvalid;
            if (n(f, 2) != group_ + 1) return numbersOk_ ? kSequence : kInvalid;
            group_ = n(f, 2);
            return D_AddGroup(part_, trimmed(3).constData(), trimmed(4).constData()) != 0 ? 0 : kInvalid;
        }
        case 203:
            if (!exactly(3) || group_ == 0) return kInvalid;
            return D_AddPin(D_GroupPinArray(part_, group_), n(f, 2), trimmed(3).constData()) != 0 ? 0
                                                                                                  : kInvalid;
        case 1000:
        case 2000: {
            const bool circuit = code == 1000;
            if (!exactly(circuit ? 7 : 11)) return kInvalid;
            const int32_t id = n(f, 2);
            if (!numbersOk_ || id == 0) return kInvalid;
            const CText name = trimmed(3);
            const int32_t map = circuit ? DB_HierarchyMap() : DB_PageMap();
            const int32_t found = OM_FindName(map, name.constData());
            if (found != 0 && found != id) return kSequence;
            if (found == 0) {
                // An id that exists under another name (the new database's first circuit or page) is renamed.
                if (const int32_t existing = OM_Object(map, id)) {
                    if (O_Rename(existing, name.constData()) == 0) return kInvalid;
                } else if ((circuit ? DB_CreateHierarchy(id, name.constData())
                                    : DB_CreatePage(id, name.constData())) != id) {
                    return kInvalid;
                }
            }
            if (circuit) {
                if (DB_SetCurHier(id) == 0) return kInvalid;
                hier_ = id;
                return 0;
            }
            if (DB_SetCurPage(id) == 0) return kInvalid;
            DB_ChangePageDispl(id, n(f, 4), n(f, 5), n(f, 6), n(f, 7));
            page_ = id;
            return 0;
        }
        case 1001: {
            if (!exactly(2)) return kInvalid;
            const int32_t page = n(f, 2);
            // A circuit without pages names page 0.
            if (page == 0) return 0;
            return DB_SetCurPage(page) != 0 ? 0 : kInvalid;
        }
        case 1010: {
            if (!exactly(4)) return kInvalid;
            const int32_t k = n(f, 2);
            if (k >= 0 && k < 32) {
                Tables.Layers[size_t(k)].Enabled = n(f, 3);
                // Layer names are kept as written: the settings' defaults end in a blank.
                Tables.Layers[size_t(k)].Name = Str(f[3]);
            }
            return 0;
        }
        case 1100:
            if (!exactly(5)) return kInvalid;
            net_ = n(f, 2);
            return numbersOk_ && N_CreateNet(net_, n(f, 3), trimmed(4).constData()) == net_ ? 0 : kInvalid;
        case 1101: {
            if (!exactly(7)) return kInvalid;
            const int32_t id = n(f, 2);
            if (!numbersOk_ || N_CreateNode(net_, id, n(f, 4), n(f, 5), n(f, 6), n(f, 7)) != id)
                return kInvalid;
            // A new node's status is 0: most files leave it so.
            if (const int32_t bits = n(f, 3)) O_Mask(N_Node(net_, id), bits, bits);
            return 0;
        }
        case 1200:
            if (!exactly(5)) return kInvalid;
            bus_ = n(f, 2);
            return numbersOk_ && N_CreateBus(bus_, n(f, 3), trimmed(4).constData()) == bus_ ? 0 : kInvalid;
        case 1201: {
            if (!exactly(3)) return kInvalid;
            const int32_t member = n(f, 2);
            return member != -1 && N_SetBusMember(bus_, n(f, 3), member) == member ? 0 : kInvalid;
        }
        case 1300: {
            if (count < 7) return kInvalid;
            // The via's padstack must be one of the via padstacks read before it.
            const auto at = std::find(viaPadStacks_.begin(), viaPadStacks_.end(), n(f, 7));
            if (at == viaPadStacks_.end()) return kInvalid;
            const int32_t position = int32_t(at - viaPadStacks_.begin()) + 1;
            smb_->ViaLayerTable.assign(1, 0);
            smb_->ViaLayerTable.insert(smb_->ViaLayerTable.end(), viaPadStacks_.begin(), viaPadStacks_.end());
            const int32_t value = n(f, 6);
            if (!numbersOk_) return kInvalid;
            smb_->AddVia(status, n(f, 2), double(n(f, 3)), position, value, n(f, 4), n(f, 5));
            return status == 0 ? 0 : kInvalid;
        }
        case 1400: {
            if (!exactly(5)) return kInvalid;
            const int32_t id = n(f, 2);  // read once; the kernel is asked whatever the numbers were
            return T_CreateBendPoint(id, n(f, 3), n(f, 4), n(f, 5)) == id && id != 0 ? 0 : kInvalid;
        }
        case 1500:
            if (!exactly(11)) return kInvalid;
            layComp_ = n(f, 2);
            return numbersOk_ && L_CreateComponent(layComp_, trimmed(4).constData(), n(f, 3), n(f, 9),
                                                   n(f, 8), n(f, 10), n(f, 5), n(f, 6), n(f, 7)) == layComp_
                       ? 0
                       : kInvalid;
        case 1501:
            if (!exactly(2)) return kInvalid;
            L_AddSchCompId(layComp_, n(f, 2));
            return 0;
        case 1502:
            if (count < 14) return kInvalid;
            return item(f, 2, layComp_);
        case 1600:
            if (!exactly(5)) return kInvalid;
            trace_ = n(f, 2);
            return numbersOk_ && T_CreateTrace(trace_, n(f, 3), n(f, 4)) == trace_ ? 0 : kInvalid;
        case 1601: {
            if (!exactly(8)) return kInvalid;
            const int32_t r = T_InsertRecord(trace_, -1, n(f, 2), n(f, 3), n(f, 4), n(f, 5));
            if (r == 0) return kInvalid;
            if (const int32_t gap = n(f, 6)) T_ChangeRecordGap(trace_, r, gap);  // a new record's gap is 0
            return 0;
        }
        case 1602:
            if (!exactly(5)) return kInvalid;
            return T_InsertArcRecord(trace_, -1, n(f, 2), n(f, 3), n(f, 4), n(f, 5)) != 0 ? 0 : kInvalid;
        case 1700:
            if (count < 14) return kInvalid;
            return item(f, 3, 0);
        case 2400:
            if (!exactly(6)) return kInvalid;
            return numbersOk_ && n(f, 2) != 0 &&
                           J_CreateJunction(n(f, 2), n(f, 3), n(f, 5), n(f, 6)) == n(f, 2)
                       ? 0
                       : kInvalid;
        case 2500: {
            if (count < 14) return kInvalid;
            schComp_ = n(f, 2);
            if (!numbersOk_ || C_CreateComponent(schComp_, trimmed(4).constData(), n(f, 3), n(f, 8), n(f, 7),
                                                 n(f, 14), n(f, 5), n(f, 6), n(f, 13)) != schComp_)
                return kInvalid;
            C_ChangeCompPackInfo(schComp_, n(f, 9), n(f, 10));
            return 0;
        }
        case 2501:
            if (count < 14) return kInvalid;
            return item(f, 1, schComp_);
        case 2600:
            if (!exactly(5)) return kInvalid;
            branch_ = n(f, 2);
            return numbersOk_ && B_CreateBranch(branch_, n(f, 3), n(f, 4)) == branch_ ? 0 : kInvalid;
        case 2601:
            if (!exactly(5)) return kInvalid;
            return B_InsertRecord(branch_, -1, n(f, 2), n(f, 3)) != 0 ? 0 : kInvalid;
        case 2602:
            if (count < 14) return kInvalid;
            return item(f, 4, branch_);
        case 9999:
            return 0;
        default:
            return kUnknown;
    }
}

int AsciiProjectReader::attachedFile(const Fields& f, bool checkOnly) {
    int32_t& code = code_;
    if (!ParseShortNumber(f[0], code) && !ParseWholeNumber(f[0], code)) return kUnknown;
    switch (code) {
        case 9000: {
            if (f.size() != 8 || fileLacks_ != 0) return kInvalid;
            const int32_t kind = n(f, 2), hier = n(f, 3), id = n(f, 4), fileId = n(f, 5), bits = n(f, 6);
            const int32_t length = n(f, 8);
            const QByteArrayView name = f[6];
            if (!numbersOk_ || fileId == INT32_MIN || length < 0 || length > kMaxAttachedFileBytes ||
                name.isEmpty() || size_t(name.size()) > kNameBytes || name.contains('\0'))
                return kInvalid;
            switch (kind) {
                case kAttachedToDatabase:
                    // The label holds the password, which no ASCII project carries.
                    if (hier != 0 || id != 0 || IsLabelFile(name)) return kInvalid;
                    break;
                case kAttachedToCircuit:
                    if (hier != id) return kInvalid;
                    break;
                case kAttachedToSymbol:
                case kAttachedToPart:
                    if (hier != 0) return kInvalid;
                    break;
                case kAttachedToNet:
                case kAttachedToSchComponent:
                case kAttachedToLayComponent:
                    break;
                default:
                    return kInvalid;
            }
            fileOpen_ = true;
            fileLacks_ = length;
            ++filesRead_;
            if (checkOnly) return attachedOwnerMade(kind, hier, id) ? 0 : kInvalid;
            if (kind >= kAttachedToNet && DB_SetCurHier(hier) == 0) return kInvalid;
            files_ = AttachedFilesOf(kind, id);
            if (files_.map == 0) return kInvalid;
            const CText text(name);
            // A file of the name that the new database made itself gives way to the file's.
            if (const int32_t made = OM_FindName(files_.map, text.constData()); made > 0)
                OM_Delete(files_.map, made);
            file_ = files_.create(fileId, text.constData());
            if (file_ <= 0) file_ = createInPlaceOf(fileId, text.constData());
            if (file_ <= 0) return kInvalid;
            O_Mask(OM_Object(files_.map, file_), bits, -1);
            return 0;
        }
        case 9001: {
            if (f.size() != 2 || !fileOpen_) return kInvalid;
            const QByteArrayView hex = f[1];
            const qsizetype count = hex.size() / 2;
            if (hex.size() % 2 != 0 || count > fileLacks_) return kInvalid;
            auto digit = [](char c) {
                if (c >= '0' && c <= '9') return c - '0';
                c = char(c | 0x20);
                return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            };
            if (fileBytes_.size() < size_t(count)) fileBytes_.resize(size_t(count));
            for (qsizetype k = 0; k < count; ++k) {
                const int high = digit(hex[2 * k]), low = digit(hex[2 * k + 1]);
                if (high < 0 || low < 0) return kInvalid;
                fileBytes_[size_t(k)] = char(high << 4 | low);
            }
            fileLacks_ -= int32_t(count);
            if (checkOnly || count == 0) return 0;
            return files_.write(file_, fileBytes_.data(), int32_t(count)) == count ? 0 : kInvalid;
        }
        case 9009:
            // Every file whole, and none of them lost where the file was cut.
            if (f.size() != 2 || fileLacks_ != 0) return kInvalid;
            return n(f, 2) == filesRead_ && numbersOk_ ? 0 : kInvalid;
        default:
            return kSequence;
    }
}

int32_t AsciiProjectReader::createInPlaceOf(int32_t id, const char* name) {
    // Only the database's map holds files before the attached files come (its label): such a file gives
    // the id up and is made again under a free one, so that a saved file comes back under its own id.
    const int32_t held = OM_Object(files_.map, id);
    if (held == 0) return 0;
    const QByteArray heldName = O_GetName(held) ? QByteArray(O_GetName(held)) : QByteArray();
    const int32_t bits = O_GetStatus(held), length = files_.length(id);
    QByteArray bytes(std::max(length, 0), '\0');
    files_.seek(id, 0, 0);
    if (heldName.isEmpty() || length < 0 || (length > 0 && files_.read(id, bytes.data(), length) != length) ||
        OM_Delete(files_.map, id) == 0)
        return 0;
    const int32_t file = files_.create(id, name), moved = files_.create(0, heldName.constData());
    if (file <= 0 || moved <= 0 || (length > 0 && files_.write(moved, bytes.constData(), length) != length))
        return 0;
    files_.seek(moved, 0, 0);
    O_Mask(OM_Object(files_.map, moved), bits, -1);
    return file;
}

bool AsciiProjectReader::attachedOwnerMade(int32_t kind, int32_t hier, int32_t id) const {
    if (!made_) return true;
    const Made& m = *made_;
    switch (kind) {
        case kAttachedToDatabase:
            return true;
        case kAttachedToCircuit:
            return m.circuitNames.contains(id);
        case kAttachedToSymbol:
            return m.symbols.has(id);
        case kAttachedToPart:
            return m.parts.has(id);
        default:
            break;
    }
    const auto c = m.circuits.find(hier);
    if (c == m.circuits.end() || !m.circuitNames.contains(hier)) return false;
    const Made::Circuit& circuit = c->second;
    return (kind == kAttachedToNet            ? circuit.nets
            : kind == kAttachedToSchComponent ? circuit.schComps
                                              : circuit.layComps)
        .has(id);
}

int AsciiProjectReader::checkItem(const Fields& f) {
    for (int k = 2; k <= 13; ++k) n(f, k);
    const int32_t kind = n(f, 2), b1 = n(f, 7), b2 = n(f, 8);
    if (b1 < 0 || b1 > 255 || b2 < 0 || b2 > 255) return kInvalid;
    if (kind != 6 && f.size() < 15) return kInvalid;
    if (kind != 6 && kind != 8) n(f, 14), n(f, 15);
    return numbersOk_ ? 0 : kInvalid;
}

int AsciiProjectReader::check(const Fields& f) {
    const int result = checkForm(f);
    if (result != 0 || !numbersOk_ || code_ == 1000 || code_ == 2000) return result;
    return checkMade(f);
}

int AsciiProjectReader::checkForm(const Fields& f) {
    // The refusals of record() that need no design, in its order: the code, the field count, the numbers
    // it reads, the order of the records.
    int32_t& code = code_;
    const bool numeric = ParseShortNumber(f[0], code) || ParseWholeNumber(f[0], code);
    const size_t count = f.size();
    auto numbers = [&](std::initializer_list<int> ks) {
        for (const int k : ks) n(f, k);
        return 0;
    };
    if (numeric && code == 1) {
        if (headerRead_) return kSequence;
        if (count < 5) return kInvalid;
        if (!projectNameTaken(f)) return -1;
        numbers({4, 5});
        headerRead_ = numbersOk_;
        made_ = std::make_unique<Made>();
        made_->restoreHier = n(f, 4), made_->restorePage = n(f, 5);
        const QByteArrayView tag = count == 6 ? f[5].trimmed() : QByteArrayView();
        made_->tagged = tag == "$NT00$" || tag == "$NT20$";
        return numbersOk_ ? 0 : kInvalid;
    }
    if (!headerRead_) return kSequence;
    if (!numeric) return kUnknown;
    auto exactly = [&](size_t k) { return count == k; };
    switch (code) {
        case 2:
        case 3:
        case 9999:
            return code == 9999 || exactly(2) ? 0 : kInvalid;
        case 10:
            return exactly(4) ? numbers({2, 4}) : kInvalid;
        case 11:
        case 1010: {
            if (!exactly(code == 11 ? 3 : 4)) return kInvalid;
            const int32_t k = n(f, 2);
            return k >= 0 && k < 32 ? numbers({3}) : 0;
        }
        case 12:
        case 13:
        case 14:
        case 15:
        case 16:
            return exactly(8) ? numbers({2, 3, 4, 5, 6, 7, 8}) : kInvalid;
        case 17:
            return exactly(6) ? numbers({2, 3, 4, 5, 6}) : kInvalid;
        case 18:
        case 19:
        case 20:
            if (!exactly(17)) return kInvalid;
            for (int k = 2; k <= 17; ++k) n(f, k);
            return 0;
        case 21:
        case 1602:
            return exactly(5) ? numbers({2, 3, 4, 5}) : kInvalid;
        case 22: {
            if (!exactly(5)) return kInvalid;
            const int32_t k = n(f, 2);
            return k >= 0 && k < 32 ? numbers({3, 4, 5}) : 0;
        }
        case 30:
        case 105: {
            if (!exactly(5)) return kInvalid;
            padStack_ = n(f, 2);
            numbers({3, 4, 5});
            if (code == 30 && viaPadStacks_.size() < 7) viaPadStacks_.push_back(padStack_);
            return 0;
        }
        case 31:
        case 106:
            if (!exactly(15)) return kInvalid;
            return padStack_ == 0 ? 0 : checkItem(f);
        case 100:
            if (!exactly(6)) return kInvalid;
            padStack_ = 0;
            return numbers({2, 3, 6});
        case 101:
            return exactly(11) ? numbers({2, 3, 4, 5, 7, 8, 9, 10}) : kInvalid;
        case 102:
            return exactly(7) ? numbers({2, 3, 4, 5, 6, 7}) : kInvalid;
        case 103:
            return exactly(15) ? checkItem(f) : kInvalid;
        case 104:
        case 1502:
        case 1700:
        case 2501:
        case 2602:
            return count < 14 ? kInvalid : checkItem(f);
        case 200:
            if (count < 8) return kInvalid;
            group_ = 0;
            return numbers({2, 3});
        case 201:
        case 1501:
            return exactly(code == 201 ? 3 : 2) ? numbers({2}) : kInvalid;
        case 202:
            if (!exactly(5)) return kInvalid;
            if (n(f, 2) != group_ + 1) return numbersOk_ ? kSequence : kInvalid;
            group_ = n(f, 2);
            return 0;
        case 203:
            return !exactly(3) || group_ == 0 ? kInvalid : numbers({2});
        case 1000:
        case 2000:
            if (!exactly(code == 1000 ? 7 : 11)) return kInvalid;
            if (n(f, 2) == 0 || !numbersOk_) return kInvalid;
            // The name is taken before the numbers after it are read.
            if (const int made = checkMade(f)) return made;
            return code == 1000 ? 0 : numbers({4, 5, 6, 7});
        case 1001:
            return exactly(2) ? numbers({2}) : kInvalid;
        case 1100:
        case 1200:
            return exactly(5) ? numbers({2, 3}) : kInvalid;
        case 1101:
            return exactly(7) ? numbers({2, 3, 4, 5, 6, 7}) : kInvalid;
        case 1201:
            if (!exactly(3)) return kInvalid;
            return n(f, 2) == -1 ? kInvalid : numbers({3});
        case 1300:
            if (count < 7) return kInvalid;
            if (std::find(viaPadStacks_.begin(), viaPadStacks_.end(), n(f, 7)) == viaPadStacks_.end())
                return kInvalid;
            return numbers({2, 3, 4, 5, 6});
        case 1400:
            if (!exactly(5)) return kInvalid;
            numbers({3, 4, 5});
            return n(f, 2) != 0 ? 0 : kInvalid;
        case 1500:
            return exactly(11) ? numbers({2, 3, 5, 6, 7, 8, 9, 10}) : kInvalid;
        case 1600:
        case 2600:
            return exactly(5) ? numbers({2, 3, 4}) : kInvalid;
        case 1601:
            return exactly(8) ? numbers({2, 3, 4, 5, 6}) : kInvalid;
        case 2400:
            if (!exactly(6)) return kInvalid;
            if (n(f, 2) == 0) return kInvalid;
            return numbers({3, 5, 6});
        case 2500:
            return count < 14 ? kInvalid : numbers({2, 3, 5, 6, 7, 8, 9, 10, 13, 14});
        case 2601:
            return exactly(5) ? numbers({2, 3}) : kInvalid;
        default:
            return kUnknown;
    }
}

int AsciiProjectReader::checkMade(const Fields& f) {
    if (!made_) return 0;
    Made& m = *made_;
    Made::Circuit& c = *m.cur;
    // Field 2, where a record below reads it, is a number checkForm() has read.
    int32_t id = 0;
    if (f.size() >= 2 && !ParseShortNumber(f[1], id) && !ParseWholeNumber(f[1], id)) id = 0;
    const auto ok = [](bool made) { return made ? 0 : kInvalid; };
    switch (code_) {
        case 1000:
        case 2000: {
            const bool circuit = code_ == 1000;
            Made::Named& names = circuit ? m.circuitNames : c.pages;
            std::string name = CName(f[2]);
            const int32_t found = Made::find(names, name);
            if (found != 0 && found != id) return kSequence;
            name.resize(std::min(name.size(), kNameBytes));
            if (found == 0) {
                if (names.contains(id)) {
                    // Renamed.
                    if (Made::taken(names, name, id)) return kInvalid;
                } else {
                    const bool allowed = circuit ? (id >= 1 && id <= 99) || id == -100 : id >= 1 && id <= 99;
                    if (!allowed || (circuit && name.empty()) || Made::taken(names, name, id))
                        return kInvalid;
                }
                names[id] = name;
            }
            if (circuit) {
                Made::Circuit& to = m.circuits[id];
                m.cur = &to;
                if (!to.pages.contains(to.curPage))
                    to.curPage = to.pages.empty() ? 0 : to.pages.begin()->first;
            } else {
                c.curPage = id;
            }
            return 0;
        }
        case 1001:
            if (id != 0 && !c.pages.contains(id)) return kInvalid;
            if (id != 0) c.curPage = id;
            return 0;
        case 30:
            return ok(m.padStacks.add(id));
        case 105:
            // Before any symbol the padstack is the design's own.
            return ok(symbol_ == 0 ? m.padStacks.add(id) : m.symbolPadStacks[symbol_].add(id));
        case 31:
        case 106:
            // An item of a padstack not made is passed over.
            return ok(padStack_ == 0 || (id >= 1 && id <= 8));
        case 100:
            symbol_ = id;
            return ok(m.symbols.add(id));
        case 101:
        case 102: {
            // An entry goes in at a place from the first to one after the last.
            if (!m.symbols.has(symbol_)) return kInvalid;
            int32_t& entries = m.symbolEntries[symbol_];
            if (id < 1 || id > entries + 1) return kInvalid;
            ++entries;
            return 0;
        }
        case 103:
        case 104:
            return ok(id >= 1 && id <= 8 && m.symbols.has(symbol_));
        case 1502:
            return ok(id >= 1 && id <= 8 && c.layComps.has(layComp_));
        case 1700:
            return ok(id >= 1 && id <= 8);
        case 2501:
            return ok(id >= 1 && id <= 8 && c.schComps.has(schComp_));
        case 2602:
            return ok(id >= 1 && id <= 8 && c.branches.has(branch_));
        case 1300:
            return ok(InDrawingArea(n(f, 4), n(f, 5)) && c.vias.add(id));
        case 200:
            part_ = id;
            return ok(m.parts.add(id));
        case 201:
        case 202:
        case 203:
            return ok(part_ != 0 && m.parts.has(part_));
        case 1100:
            net_ = id;
            return ok(c.nets.add(id));
        case 1101:
            return ok(c.nets.has(net_) && c.nodes.add(id));
        case 1200:
            bus_ = id;
            return ok(c.buses.add(id));
        case 1201:
            return ok(id >= 0 && id <= 9999 && c.buses.has(bus_) && c.nets.has(n(f, 3)));
        case 1400:
            return ok(InDrawingArea(n(f, 4), n(f, 5)) && c.bendPoints.add(id));
        case 1500:
            layComp_ = id;
            return ok(InDrawingArea(n(f, 5), n(f, 6)) && c.layComps.add(id));
        case 1501:
            return ok(c.layComps.has(layComp_));
        case 1600:
            trace_ = id;
            return ok(c.traces.add(id));
        case 1601:
            return ok((id & 16) == 0 && c.traces.has(trace_));
        case 1602:
            return ok(c.traces.has(trace_));
        case 2400:
            return ok(c.curPage != 0 && InDrawingArea(n(f, 5), n(f, 6)) && c.junctions.add(id));
        case 2500:
            schComp_ = id;
            return ok(c.curPage != 0 && InDrawingArea(n(f, 5), n(f, 6)) && c.schComps.add(id));
        case 2600:
            branch_ = id;
            return ok(c.curPage != 0 && c.branches.add(id));
        case 2601:
            return ok((id & 6) != 0 && c.branches.has(branch_));
        case 9999:
            // A file in design units opens the header's circuit and page once it is loaded; one it never
            // made fails the load without a message of the reader's.
            if (m.tagged && !(m.circuitNames.contains(m.restoreHier) &&
                              m.circuits[m.restoreHier].pages.contains(m.restorePage)))
                return -1;
            return 0;
        default:
            return 0;
    }
}

void AsciiProjectReader::putTables() {
    PutLayerNames(Tables);
    PutGridTables(Tables);
    PutSizeTables(Tables);
    PutTextSizeTable(Tables);
    if (categoriesRead_)
        if (uint8_t* colours = E_SysTable(1)) E_MemCopy(colours, categoryColours_.data(), 64);
    // A list the file holds replaces the main program's whole (an entry left over would name a place twice);
    // only a load that succeeds changes them.
    if (categories_)
        for (int l = 0; l < 2; ++l) {
            if (categoryLists_[size_t(l)].empty()) continue;
            auto& to = l == 0 ? categories_->SchematicCategories : categories_->LayoutCategories;
            to.fill(CategoryEntry{});
            std::copy(categoryLists_[size_t(l)].begin(), categoryLists_[size_t(l)].end(), to.begin());
        }
}

}  // namespace oxl::main
