/*
 * Turns part, symbol and package libraries into the rows of a list file. GenerateSymbolPackageList
 * gathers and sorts symbols or packages, and hands kind 0 on to GeneratePartList. For lists with
 * part names, CollectReferences merges the references of the part libraries into one sorted
 * sequence, which ListUsedInParts walks beside the sorted objects; both must stay in the same byte
 * order. A status other than 0 goes straight up to the caller. A damaged library gets a row and is
 * passed over, while an unreadable one ends the run.
 */
#include "liblist/engine/list_generator.h"

#include <QFile>
#include <algorithm>
#include <utility>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/compat/paths.h"
#include "platform/compat/safefile.h"
#include "platform/shr/tokenizer.h"

namespace oxl::liblist {

namespace {

const QByteArray kPastEnd(kNameWidth, '\xFF');  // the key of an exhausted list

QByteArray blanks(int n) {
    return QByteArray(n, ' ');
}

// A count in a caption or a cell: a leading blank for zero and positive values.
QString numberText(double n) {
    return compat::Str(n);
}

QByteArray ansi(const QString& s) {
    return compat::toAnsi(s);
}

// The case is changed on the decoded text, so that letters outside ASCII change too.
QByteArray lowerAnsi(const QByteArray& s) {
    return compat::toAnsi(compat::fromAnsi(s).toLower());
}

QByteArray upperAnsi(const QByteArray& s) {
    return compat::toAnsi(compat::fromAnsi(s).toUpper());
}

// Blank fields become a dash, which also means that no object name is ever empty; the matching in
// ListUsedInParts depends on that.
QByteArray orDash(const QByteArray& s) {
    const QByteArray t = TrimBlanks(s);
    return t.isEmpty() ? QByteArrayLiteral("-") : t;
}

QByteArray kernelPath(const QString& path) {
    return QFile::encodeName(path);
}

}  // namespace

ListHost::~ListHost() = default;

// Sorts the records lo to hi, both included, by key. A range of one record, or one that leaves the
// vector, is left as it is.
void SortReferenceRecords(std::vector<ReferenceRecord>& records, size_t lo, size_t hi) {
    if (hi >= records.size() || lo >= hi) return;
    // The order the exchanges leave, without their square. Among the records of one reference v only
    // the records of smaller references move them against each other: a record of v moves only when it
    // leads the unsorted rest, and then past the records of v up to the next smaller one. So the records of
    // v are taken in file order, and after each the group turns left by the count of smaller records
    // between it and the next record of v (or the end).
    const size_t n = hi - lo + 1;
    auto key = [&](size_t q) -> const QByteArray& { return records[lo + q].key; };
    // Positions counted from lo. The stable sort keeps the records of one key in file order, which
    // the turning below starts from.
    std::vector<size_t> order(n);
    for (size_t q = 0; q < n; ++q) order[q] = q;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
    // A Fenwick tree: counting and placing each take about log n steps. Position q is kept at
    // index q + 1, because index 0 has no lowest bit to step by.
    std::vector<uint32_t> tree(n + 1, 0);  // counts of the smaller records placed, by position
    // Counts the placed records at positions 0 to end - 1.
    auto placedBelow = [&tree](size_t end) {
        uint32_t c = 0;
        for (size_t x = end; x > 0; x &= x - 1) c += tree[x];
        return c;
    };
    auto place = [&tree, n](size_t q) {
        for (size_t x = q + 1; x <= n; x += x & (~x + 1)) ++tree[x];
    };
    std::vector<ReferenceRecord> out;
    out.reserve(n);
    std::vector<size_t> group;
    for (size_t i = 0; i < n;) {
        size_t j = i;
        while (j < n && key(order[j]) == key(order[i])) ++j;
        group.clear();
        for (size_t t = i; t < j; ++t) {
            group.push_back(order[t]);
            const size_t end = t + 1 < j ? order[t + 1] : n;
            // For the keys B, B, A the record A at position 2 is already placed. After the second
            // B the count between position 1 and the end is 1, and 1 % 2 turns the group once: the
            // result is A, second B, first B, just as exchanging the first B with A would leave
            // it.
            const size_t turn = (placedBelow(end) - placedBelow(order[t] + 1)) % group.size();
            if (turn != 0)
                std::rotate(group.begin(), group.begin() + static_cast<std::ptrdiff_t>(turn), group.end());
        }
        // The records are moved out only after the keys of their group have been compared; the
        // groups still to come are untouched, so their keys can be read.
        for (size_t q : group) out.push_back(std::move(records[lo + q]));
        // Placed after the whole group is done, so that records of an equal key are never counted
        // as smaller.
        for (size_t t = i; t < j; ++t) place(order[t]);
        i = j;
    }
    std::move(out.begin(), out.end(), records.begin() + static_cast<std::ptrdiff_t>(lo));
}

ListGenerator::ListGenerator(ListHost& host, ListFile& file, ListRequest request, const bool& cancel)
    : host_(host), file_(file), req_(std::move(request)), cancel_(cancel) {
    // The list file looks at this flag before each row, so a cancel also takes effect in the
    // middle of a library.
    file_.cancelRequested = &cancel_;
}

QString ListGenerator::text(const char* english, const char* number) {
    return host_.message(QString::fromLatin1(english), QString::fromLatin1(number));
}

QByteArray ListGenerator::msg(const char* english, const char* number) {
    return ansi(text(english, number));
}

QByteArray ListGenerator::Rule() {
    return QByteArray(75, '-');
}

int ListGenerator::WriteRunTitle() {
    QByteArray title;
    switch (req_.ListKind) {
        case 0:
            title = msg("*** PART DESCRIPTIONS IN Oxlen 2000 LIBRARIES ***", "316");
            break;
        case 1:
            title = msg("*** SYMBOLS IN Oxlen 2000 LIBRARIES ***", "3110");
            break;
        default:
            title = msg("*** PACKAGES IN Oxlen 2000 LIBRARIES ***", "319");
            break;
    }
    // The added CR LF leaves an empty line below the title.
    return write({title + kCrLf});
}

int ListGenerator::WriteClosingRule() {
    return write({Rule()});
}

// Remembers the path and writes one row such as "damaged library: X (negative entry count)". The
// run goes on unless the row itself cannot be written.
int ListGenerator::writeDamaged(const QString& path, const QString& reason) {
    damaged_ << path;
    return write({ansi(QStringLiteral("damaged library: ") + path +
                       (reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason)))});
}

// Keeps the path and the reason for the caller and gives status 3, which ends the run, unlike a
// damaged library.
int ListGenerator::unreadable(const QString& path, const LibraryDirectory& dir) {
    failure_ = path;
    failureReason_ = dir.reason;
    return 3;
}

// Adds one step and tells the host only when the rounded value changes. With three parts the step
// is 33.3 and the bar shows 33, 67 and 100. The lower bound of 1 also holds for a step of 0 or a
// very small one.
void ListGenerator::advanceProgress() {
    progressValue_ = std::clamp(progressValue_ + progressStep_, 1.0f, 100.0f);
    const int rounded = compat::Nearest(progressValue_);
    if (host_.progress() != rounded) host_.setProgress(rounded);
}

// ---- part list -------------------------------------------------------------------------------------------

int ListGenerator::CountLibraryParts() const {
    // Adds up the entry counts from the headers alone, to size the progress step before any
    // library is read whole. The result is an estimate: a library counted here may still be found
    // damaged later, and then its steps are never taken.
    int total = 0;
    for (const ListFileEntry& e : req_.files) {
        if (!req_.covers(e)) continue;
        // Opened as the list reads it: a FIFO, device or folder is refused at once, never waited for.
        compat::BoundedFileReader f(compat::paths::join(req_.LibraryFolders[0], e.name), kMaxLibraryBytes);
        if (!f.open()) continue;  // the list itself reports the file
        const QByteArray header = f.read(kHeaderSize);
        if (header.size() < kHeaderSize) continue;
        int32_t count = 0;
        // The count is stored low byte first at bytes 16 to 19, the place where
        // ReadLibraryDirectory reads it.
        for (int i = 3; i >= 0; --i) count = (count << 8) | static_cast<uint8_t>(header[16 + i]);
        // A damaged header adds nothing: the list skips that library.
        if (count > 0 && int64_t{kEntrySize} * count <= f.openedSize()) total += count;
    }
    return total;
}

// Lists the covered part libraries one after the other, each under its own heading and sorted by
// part name, then the references that no library holds. The missing references are gathered by
// searchReference while the parts are written, so their sections can only come last.
int ListGenerator::GeneratePartList() {
    const int count = CountLibraryParts();
    progressStep_ = count > 0 ? 100.0f / static_cast<float>(count) : 0.0f;
    missingPackages_.clear();
    missingSymbols_.clear();
    for (const ListFileEntry& e : req_.files) {
        host_.yieldRun();
        // Read right after the host had its turn, so a cancel raised there stops the run before
        // the next library is opened.
        if (cancel_) return 2;
        if (!req_.covers(e)) continue;
        const QString path = compat::paths::join(req_.LibraryFolders[0], e.name);
        LibraryDirectory dir = ReadLibraryDirectory(path);
        if (dir.status == LibraryDirectory::Unreadable) {
            return unreadable(path, dir);
        }
        host_.setRunCaption(text("Sorting ", "3161") + numberText(dir.count) + text(" parts...", "3119"));
        // Only entries 1 to count are sorted; the blank ones at both ends keep their places. A
        // damaged directory has a count of 0 and two entries, so the range is empty but valid.
        std::stable_sort(dir.entries.begin() + 1, dir.entries.begin() + 1 + dir.count,
                         [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.Name < b.Name; });
        host_.setRunCaption(text("Generating list for: ", "3131") + path + QStringLiteral("..."));
        int status = 0;
        if (dir.status == LibraryDirectory::Damaged) {
            if ((status = write({kCrLf})) != 0) return status;
            if ((status = writeDamaged(path, dir.reason)) != 0) return status;
            continue;
        }
        // A library without data gets no row at all, not even a heading.
        if (dir.status != LibraryDirectory::Data) continue;
        if ((status = write({kCrLf})) != 0) return status;
        if ((status = write(
                 {msg("Following Parts are contained in the Library ", "3130") + ansi(path) + kCrLf})) != 0)
            return status;
        if ((status = WriteListHeading(0)) != 0) return status;
        const QByteArray fileName = ansi(e.name);
        for (int i = 1; i <= dir.count; ++i) {
            if ((status = WritePartEntry(dir.block(i), dir.entries[static_cast<size_t>(i)].Name, fileName)) !=
                0)
                return status;
            advanceProgress();
        }
    }
    // The titles are paired with the rows by reference, and a section without rows is left out
    // together with its title and heading.
    const std::pair<const std::vector<MissingReference>*, QByteArray> sections[] = {
        {&missingPackages_, msg("*** PARTS WITH MISSING PACKAGES ***", "317")},
        {&missingSymbols_, msg("*** PARTS WITH MISSING SYMBOLS ***", "318")}};
    for (const auto& [rows, title] : sections) {
        if (rows->empty()) continue;
        int status = write({Rule() + kCrLf});
        if (status == 0) status = write({title + kCrLf});
        if (status == 0) status = WriteListHeading(3);
        for (size_t i = 0; status == 0 && i < rows->size(); ++i)
            status = write({(*rows)[i].Part, (*rows)[i].Reference, (*rows)[i].Library});
        if (status != 0) return status;
    }
    return 0;
}

// Writes one part: a row with name and description, then rows for the package, the symbol count
// and the symbols as the options ask, and a blank row to end it. Options 0, 1 and 2 switch these
// three columns; option 3 adds the libraries in which each package and symbol is found.
int ListGenerator::WritePartEntry(QByteArrayView block, const QByteArray& entryName,
                                  const QByteArray& libraryFile) {
    const PartReferences refs = ExtractPartReferences(block);
    const std::vector<QByteArray> fields =
        refs.hasPackage ? SplitDescriptionFields(refs.packageToken) : std::vector<QByteArray>{};
    const QByteArray packageCell = refs.hasPackage ? refs.packageName + kCrLf : QByteArray();
    const QByteArray partName = UpToNul(entryName);
    const auto& opt = req_.OptionFlags;
    int status = 0;

    QByteArray description = kCrLf;
    for (size_t k = 1; k <= fields.size(); ++k) {
        // Fields 1 to 11 stand under the eleven description labels of the heading. Field 12 is
        // left out, while those after it are still written.
        if (k == 12) continue;
        description += '\t' + orDash(fields[k - 1]) + kCrLf;
    }
    if ((status = write({Fixed(partName), description})) != 0) return status;

    std::vector<QByteArray> cells = {blanks(15), QByteArray()};
    // The cells are filled from left to right and one row may be written more than once as it
    // grows. Without the package column the next value takes cell 2, so no gap is left.
    size_t c = 2;  // the next cell, counted from 1
    auto put = [&cells, &c](const QByteArray& v) {
        if (cells.size() < c) cells.resize(c);
        cells[c - 1] = v;
        ++c;
    };
    // Only the cells filled so far, as the vector may hold an unused second cell.
    auto row = [&cells, &c]() { return std::vector<QByteArray>(cells.begin(), cells.begin() + (c - 1)); };

    if (opt[0] != 0) {
        if (!refs.hasPackage) {
            put(msg("! no package", "311"));
            // The message waits for the count or symbol columns when they are asked for, and
            // shares their row; otherwise it is written at once.
            if (opt[1] == 0 && opt[2] == 0 && (status = write(row())) != 0) return status;
        } else {
            put(packageCell);
            if (opt[3] != 0) {
                // The package row must come before the rows naming its libraries. Afterwards cell
                // 2 is emptied but still counts, so that the count and the symbols that follow
                // stay in their columns.
                if ((status = write(row())) != 0) return status;
                if ((status = searchReference(2, cells[1], partName, libraryFile)) != 0) return status;
                cells[1].clear();
                c = 3;
            } else if (opt[1] == 0 && opt[2] == 0) {
                if ((status = write({cells[0], cells[1]})) != 0) return status;
            }
        }
    }
    // A count of 2 gives a blank, the digit 2 and three more blanks, five bytes in all, after
    // three tabs.
    const QByteArray groups = QByteArray(3, '\t') + Fixed(ansi(numberText(refs.symbols.size())), 5);
    if (opt[1] != 0) {
        put(groups);
        if (opt[2] == 0 && (status = write(row())) != 0) return status;
    }
    if (opt[2] != 0) {
        if (refs.symbols.empty()) {
            put(msg("! no symbol", "312 ") + kCrLf);
            if ((status = write(row())) != 0) return status;
        } else {
            // The first symbol shares its row with the count, and with the package if that row is
            // not yet written. The other symbols get rows of their own below.
            put(refs.symbols[0]);
            if ((status = write(row())) != 0) return status;
            if (opt[3] != 0 && (status = searchReference(1, refs.symbols[0], partName, libraryFile)) != 0)
                return status;
        }
        for (size_t j = 1; j < refs.symbols.size(); ++j) {
            std::vector<QByteArray> more = {blanks(15)};
            if (opt[0] != 0) more.push_back(blanks(15));
            if (opt[1] != 0) more.push_back(blanks(5));
            more.push_back(refs.symbols[j]);
            if ((status = write(more)) != 0) return status;
            // A symbol repeated in the next row is looked up once. Only neighbours are compared,
            // so A, B, A searches for A twice.
            if (opt[3] != 0 && refs.symbols[j] != refs.symbols[j - 1] &&
                (status = searchReference(1, refs.symbols[j], partName, libraryFile)) != 0)
                return status;
        }
    }
    return write({QByteArrayLiteral(" ")});
}

// Builds the name index of one kind at its first use and keeps it, since a search for each
// reference of each part would otherwise open the libraries again and again. The slot is filled
// even when there are no libraries, so an empty result is remembered too.
const std::vector<ListGenerator::NameIndex>& ListGenerator::libraryIndex(int kind) {
    auto& slot = indexes_[static_cast<size_t>(kind)];
    if (slot) return *slot;
    slot.emplace();
    // Each library is read once per run; a library the kernel cannot open holds nothing.
    for (const QString& name : req_.libraryFiles[static_cast<size_t>(kind)]) {
        NameIndex index;
        index.fileName = ansi(name);
        const QString path = compat::paths::join(req_.LibraryFolders[static_cast<size_t>(kind)], name);
        const int32_t lib = E_OpenLibrary(kernelPath(path).constData(), "OxlenSLL20", 0);
        if (lib > 0) {
            for (int32_t i = 0;; ++i) {
                const char* n = E_GetLibDirName(lib, i);
                if (!n) break;
                index.names.insert(QByteArray(n));
            }
            E_CloseLibrary(lib);
        }
        slot->push_back(std::move(index));
    }
    return *slot;
}

// Gives the file names of all libraries that hold the name, in the order of the request. Names are
// compared byte by byte, so upper and lower case differ. Only symbols (1) and packages (2) can be
// searched.
QList<QByteArray> ListGenerator::FindInLibraries(int kind, const QByteArray& name) {
    QList<QByteArray> found;
    if (kind != 1 && kind != 2) return found;
    for (const NameIndex& index : libraryIndex(kind))
        if (index.names.contains(name)) found << index.fileName;
    return found;
}

// Writes a row for each library that holds the reference, or one row saying that none does. In the
// second case the reference is also noted for the closing sections of GeneratePartList.
int ListGenerator::searchReference(int kind, const QByteArray& reference, const QByteArray& partName,
                                   const QByteArray& libraryFile) {
    QByteArray name = TrimBlanks(reference);
    const qsizetype crlf = name.indexOf(kCrLf);
    // A package arrives as its whole cell, padded to 64 bytes and ended by CR LF. Blanks are taken
    // off again after the cut, or the padded name would match nothing in the index.
    if (crlf >= 0) name = TrimBlanks(name.left(crlf));
    const auto& opt = req_.OptionFlags;
    // Indents the cell to the column of its kind: a symbol stands behind the package and count
    // columns when these are shown, a package directly behind the first cell.
    auto rowWith = [&](const QByteArray& cell) {
        std::vector<QByteArray> cells = {blanks(15)};
        if (kind == 1) {
            if (opt[0] != 0) cells.push_back(blanks(15));
            if (opt[1] != 0) cells.push_back(blanks(5));
        }
        cells.push_back(cell);
        return cells;
    };
    const QList<QByteArray> holders = FindInLibraries(kind, name);
    for (const QByteArray& lib : holders)
        if (int status = write(rowWith('(' + lib + ')')); status != 0) return status;
    if (!holders.isEmpty()) return 0;
    const int status = write(rowWith(msg("not found in any library", "3146 ")));
    const QByteArray bare = reference.endsWith(kCrLf) ? reference.chopped(2) : reference;
    (kind == 2 ? missingPackages_ : missingSymbols_)
        .push_back({Fixed(partName), Fixed(bare), Fixed(libraryFile)});
    return status;
}

// ---- headings
// ------------------------------------------------------------------------------------------------

int ListGenerator::WriteListHeading(int kind) {
    struct Label {
        const char* number;  // nullptr: the English text as it stands
        const char* english;
        bool on;
    };
    const auto& opt = req_.OptionFlags;
    std::vector<Label> labels;
    switch (kind) {
        case 0:
            labels = {{"3117", "Part Name", true},
                      {nullptr, "Description", true},
                      {nullptr, "", true},
                      {nullptr, "", true},
                      {nullptr, "Manufacturer", true},
                      {nullptr, "Type", true},
                      {nullptr, "Technology", true},
                      {nullptr, "Package Type", true},
                      {nullptr, "Simulation Functions", true},
                      {nullptr, "Oxspice Element code", true},
                      {nullptr, "Oxspice Model code / Subcircuit", true},
                      {nullptr, "Oxspice Variant", true},
                      {"3139", "Package  ", opt[0] != 0},
                      {nullptr, "Groups ", opt[1] != 0},
                      {"3154 ", "Symbol(s) ", opt[2] != 0}};
            break;
        case 1:
            labels = {{"3155 ", "Symbol Name", true},
                      {nullptr, "Description", true},
                      {nullptr, "Type", true},
                      {nullptr, "Oxspice Element code", true},
                      {nullptr, "Oxspice Model code / Subcircuit", true},
                      {nullptr, "Oxspice Variant", true},
                      {" ", "Simulation Function", req_.ShowSimCode},
                      {"3118 ", "Part Name(s) ", req_.UsedInPartList},
                      {"3140 ", "Library File Name", opt[2] != 0}};
            break;
        case 2:
            labels = {{"3137 ", "Package Name", true},
                      {nullptr, "Description", true},
                      {nullptr, "Type", true},
                      {nullptr, "JEDEC Name", true},
                      {"3118 ", "Part Name(s) ", req_.UsedInPartList},
                      {"3140 ", "Library File Name", opt[1] != 0}};
            break;
        default:
            labels = {{"3117", "Part Name    ", true},
                      {"3143 ", "Missing Symbol  ", true},
                      {"3116 ", "Part Library ", true}};
            break;
    }
    QByteArray block;
    for (const Label& l : labels) {
        // A label switched off takes no line, but an empty label that is on still takes one: it
        // stands for a description field without a title.
        if (!l.on) continue;
        block += (l.number ? msg(l.english, l.number) : QByteArray(l.english)) + kCrLf;
    }
    int status = write({block});
    if (status != 0) return status;
    if (kind == 0 && opt[3] != 0) {
        // A second block for the libraries under the optional columns. The count column has none
        // and adds an empty line, so that the lines still follow the columns.
        QByteArray second;
        if (opt[0] != 0) second += msg("(in libraries:)", "315 ") + kCrLf;
        if (opt[1] != 0) second += kCrLf;
        if (opt[2] != 0) second += msg("(in libraries:)", "315 ") + kCrLf;
        if ((status = write({second})) != 0) return status;
    }
    return write({Rule() + kCrLf});
}

// ---- symbol and package lists -----------------------------------------------------------------------------

int ListGenerator::GenerateSymbolPackageList() {
    objects_.clear();
    host_.yieldRun();
    if (cancel_) return 2;
    // Kept within 0 to 2, as the value is used as an index for folders and library files.
    const size_t kind = static_cast<size_t>(std::clamp(req_.ListKind, 0, 2));
    if (kind != 0) {
        shr::CommandTokenizer tokens;
        const QString separator(QChar(0x20AC));  // the byte 0x80 of the property texts
        for (const ListFileEntry& e : req_.files) {
            if (!req_.covers(e)) continue;
            const QString path = compat::paths::join(req_.LibraryFolders[kind], e.name);
            const LibraryDirectory dir = ReadLibraryDirectory(path);
            if (dir.status == LibraryDirectory::Unreadable) {
                return unreadable(path, dir);
            }
            if (dir.status == LibraryDirectory::Damaged) {
                if (int status = writeDamaged(path, dir.reason); status != 0) return status;
                continue;
            }
            // The count decides here, not the status: a directory whose first entry has no
            // position still goes to the kernel.
            if (dir.count == 0) continue;
            // Only the checked count reaches the kernel.
            std::vector<KLibObjectInfo> info(static_cast<size_t>(dir.count));
            const int32_t got = E_GetSymbolInfo(kernelPath(path).constData(), dir.count, info.data());
            if (got <= 0) {
                if (int status = writeDamaged(path, QStringLiteral("refused by the kernel")); status != 0)
                    return status;
                continue;
            }
            // The kernel's answer is bounded by the size of the buffer it was given.
            for (int32_t j = 0; j < std::min(got, dir.count); ++j) {
                const KLibObjectInfo& in = info[static_cast<size_t>(j)];
                ObjectRecord o;
                // The name is trimmed like the keys of the references, or the two would never
                // compare equal.
                o.Name = orDash(QByteArray::fromStdString(in.name));
                o.Library = path.trimmed();
                o.LibraryFile = ansi(e.name);
                tokens.Parse(compat::fromAnsi(QByteArray::fromStdString(in.text1)), separator);
                auto field = [&tokens](int k) { return orDash(compat::toAnsi(tokens.Token(k))); };
                o.Description = field(1);
                o.Type = field(2);
                if (req_.SymbolRecords) {
                    if (req_.ShowSimCode) {
                        const double v = tokens.TokenValue(3);
                        // A value that does not fit 32 bits, or is no number, becomes 0 and is
                        // shown as a dash by simCell.
                        o.SimFunction = v > -2147483648.5 && v < 2147483647.5 ? compat::Nearest(v) : 0;
                    }
                    o.SpiceElement = field(4);
                    o.SpiceModel = field(5);
                    o.SpiceVariant = field(6);
                } else {
                    // Packages have a third property, which follows the type on a line of its own
                    // and stands under the JEDEC Name label.
                    o.Type += kCrLf + field(3);
                }
                objects_.push_back(std::move(o));
            }
        }
        host_.setRunCaption(text("Sorting ", "3161") + numberText(static_cast<double>(objects_.size())) +
                            text(" symbols/packages...", "3164"));
        // Names are ordered by their bytes, as the reference keys are. Objects of the same name
        // from several libraries keep the order in which they were read.
        std::stable_sort(objects_.begin(), objects_.end(),
                         [](const ObjectRecord& a, const ObjectRecord& b) { return a.Name < b.Name; });
        if (req_.UsedInPartList) {
            if (int status = CollectReferences(static_cast<int>(kind)); status != 0) return status;
        }
        host_.setRunCaption(text("Generating list...", "3132"));
        progressStep_ = objects_.empty() ? 0.0f : 100.0f / static_cast<float>(objects_.size());
    }
    host_.showProgress(1);
    // Set back before any row is written, as GeneratePartList and WriteObjectEntry both count up
    // from here.
    progressValue_ = 0;
    if (kind == 0) return GeneratePartList();
    // The option for this column is 2 for symbols and 1 for packages; WriteListHeading uses the
    // same two, and both places must agree.
    const bool libraryColumn = req_.OptionFlags[kind == 1 ? 2 : 1] != 0;
    if (int status = WriteListHeading(static_cast<int>(kind)); status != 0) return status;
    host_.yieldRun();
    return req_.UsedInPartList ? ListUsedInParts(libraryColumn) : WriteObjectEntry(false, 0, libraryColumn);
}

// Gathers which part uses which symbol or package from all the part libraries of the request,
// whether or not they are covered by the selection. Each library is sorted by itself and then
// merged into merged_, which therefore stays sorted throughout.
int ListGenerator::CollectReferences(int listKind) {
    merged_.clear();
    for (const QString& name : req_.libraryFiles[0]) {
        const QString path = compat::paths::join(req_.LibraryFolders[0], name);
        host_.setRunCaption(text("Collecting references from: ", "3114") + path.toLower());
        const LibraryDirectory dir = ReadLibraryDirectory(path);
        if (dir.status == LibraryDirectory::Unreadable) {
            return unreadable(path, dir);
        }
        if (dir.status == LibraryDirectory::Damaged) {
            if (int status = writeDamaged(path, dir.reason); status != 0) return status;
            continue;
        }
        perLibrary_.clear();
        if (dir.status == LibraryDirectory::Data && (listKind == 1 || listKind == 2)) {
            const QByteArray library = Fixed(ansi(name));
            for (int e = 1; e <= dir.count; ++e) {
                const QByteArray part = Fixed(dir.entries[static_cast<size_t>(e)].name());
                const PartReferences refs = ExtractPartReferences(dir.block(e));
                if (listKind == 2) {
                    // A part without a package gives an empty key. It sorts first and matches no
                    // object, since object names are never empty, so ListUsedInParts passes over
                    // it.
                    const QByteArray ref = refs.hasPackage ? refs.packageName : Fixed(QByteArray());
                    perLibrary_.push_back({ref, part, library, TrimBlanks(ref)});
                    continue;
                }
                // The search for repeated symbols starts here, at the first record of this part;
                // other parts may use the same symbol and must keep their own records.
                const size_t first = perLibrary_.size();
                for (const QByteArray& s : refs.symbols) {
                    const QByteArray key = TrimBlanks(s);
                    // A part that uses one gate symbol for every group adds it once.
                    const bool seen = std::any_of(perLibrary_.begin() + static_cast<std::ptrdiff_t>(first),
                                                  perLibrary_.end(),
                                                  [&key](const ReferenceRecord& r) { return r.key == key; });
                    if (!seen) perLibrary_.push_back({s, part, library, key});
                }
            }
        }
        host_.setRunCaption(text("Sorting ", "3161") + numberText(static_cast<double>(perLibrary_.size())) +
                            text(" references...", "3153"));
        // The last index of an empty vector would wrap around, hence the test.
        if (!perLibrary_.empty()) SortReferenceRecords(perLibrary_, 0, perLibrary_.size() - 1);
        host_.setRunCaption(text("Merging ", "3142") +
                            numberText(static_cast<double>(merged_.size() + perLibrary_.size())) +
                            text(" references...", "3153"));
        MergeReferences();
    }
    return 0;
}

// Merges two sorted sequences in one pass. New keys A and C with old keys A and B give new A, old
// A, B, C. Both inputs must be sorted, or the result is not.
void ListGenerator::MergeReferences() {
    std::vector<ReferenceRecord> out;
    out.reserve(merged_.size() + perLibrary_.size());
    size_t i = 0, j = 0;
    // Equal keys: the library read later comes first.
    while (i < perLibrary_.size() || j < merged_.size()) {
        if (i < perLibrary_.size() && (j >= merged_.size() || perLibrary_[i].key <= merged_[j].key))
            out.push_back(std::move(perLibrary_[i++]));
        else
            out.push_back(std::move(merged_[j++]));
    }
    merged_ = std::move(out);
    perLibrary_.clear();
}

// Pairs each object with the parts that use it. With objects A, B, C and references A, A, C, the
// object A takes two records, B stops at once because C is greater, and C takes the last one.
// References to names that no object has are skipped on the way.
int ListGenerator::ListUsedInParts(bool libraryColumn) {
    host_.setRunCaption(text("Generating list...", "3132"));
    size_t j = 0;
    bool exhausted = merged_.empty();
    QByteArray key = exhausted ? kPastEnd : merged_[0].key;
    QByteArray previous;
    bool first = true;
    for (size_t i = 0; i < objects_.size(); ++i) {
        const QByteArray& name = objects_[i].Name;
        // Objects of one name follow each other and share used_. The pass has already gone beyond
        // their references, so collecting again for the second one would find nothing.
        if (first || name != previous) {
            first = false;
            previous = name;
            used_.clear();
            // One forward pass: the objects and the references are both in key order.
            while (!exhausted) {
                if (previous < key) break;
                if (previous == key) used_.push_back(merged_[j]);
                if (++j >= merged_.size()) {
                    exhausted = true;
                    key = kPastEnd;
                } else {
                    key = merged_[j].key;
                }
            }
        }
        // At least one record is needed, because WriteObjectEntry writes the object itself only
        // along with the first record.
        if (used_.empty())
            used_.push_back({QByteArray(), Fixed(msg("not used", "99964")), " ", QByteArray()});
        if (int status = WriteObjectEntry(true, i, libraryColumn); status != 0) return status;
    }
    used_.clear();
    return 0;
}

// One cell with a line for each property, in the order of the heading's labels. For a package the
// Type already holds two lines, type and third property, and is therefore added as it stands.
QByteArray ListGenerator::objectCell(const ObjectRecord& o) const {
    QByteArray cell = Fixed(o.Name) + kCrLf + TrimBlanks(o.Description) + kCrLf;
    if (req_.SymbolRecords) {
        cell += TrimBlanks(o.Type) + kCrLf + TrimBlanks(o.SpiceElement) + kCrLf + TrimBlanks(o.SpiceModel) +
                kCrLf + TrimBlanks(o.SpiceVariant) + kCrLf;
    } else {
        cell += o.Type + kCrLf;
    }
    return cell;
}

QByteArray ListGenerator::simCell(const ObjectRecord& o) const {
    const QByteArray code = o.SimFunction == 0 ? QByteArrayLiteral("   -") : ansi(numberText(o.SimFunction));
    return blanks(10) + Fixed(code, 10) + kCrLf;
}

// Without used rows this writes the whole of objects_ in one call and ignores index. With them it
// writes the single object at index, followed by the parts in used_, and is called once for each
// object.
int ListGenerator::WriteObjectEntry(bool withUsedRows, size_t index, bool libraryColumn) {
    int status = 0;
    if (!withUsedRows) {
        for (const ObjectRecord& o : objects_) {
            std::vector<QByteArray> cells = {objectCell(o)};
            if (req_.ShowSimCode) cells.push_back(simCell(o));
            if (libraryColumn) cells.push_back(o.LibraryFile);
            if ((status = write(std::move(cells))) != 0) return status;
            advanceProgress();
        }
        return write({QByteArrayLiteral(" ")});
    }
    const ObjectRecord& o = objects_[index];
    for (size_t k = 0; k < used_.size(); ++k) {
        // The object's own row comes once, with the part column left blank; the rows below it
        // leave the object column blank instead.
        if (k == 0) {
            std::vector<QByteArray> cells = {objectCell(o)};
            if (req_.ShowSimCode) cells.push_back(simCell(o));
            cells.push_back(blanks(kNameWidth));
            if (libraryColumn) cells.push_back(upperAnsi(o.LibraryFile));
            if ((status = write(std::move(cells))) != 0) return status;
        }
        std::vector<QByteArray> cells = {blanks(kNameWidth)};
        if (req_.ShowSimCode) cells.push_back(blanks(10));
        cells.push_back(Fixed(TrimRightBlanks(used_[k].Part)));
        // The library names are stored padded to 64 bytes and are trimmed here, so that the
        // brackets close right behind the name.
        cells.push_back(lowerAnsi('(' + TrimBlanks(used_[k].Library) + ')'));
        if ((status = write(std::move(cells))) != 0) return status;
    }
    // One step for each object, however many parts use it, as the step was sized from the number
    // of objects.
    advanceProgress();
    return write({QByteArrayLiteral(" ")});
}

}  // namespace oxl::liblist
