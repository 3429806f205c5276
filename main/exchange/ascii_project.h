#pragma once
// The ASCII project file: a plain-text image of the whole open project (header, label, option tables,
// via padstacks, symbols, parts, circuits and pages) that a load turns back into a database under the
// same ids. Texts are 8-bit bytes as the kernel holds them; lines end with CR LF. The writer and the
// record interpreter report a run status: 0 done, 1 failed (already reported), 2 cancelled.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "main/project/project_label.h"
#include "main/settings/settingsstore.h"
#include "oxlen_main_export.h"
#include "oxlkrn/records.h"
#include "platform/compat/safefile.h"

class QIODevice;
class QTemporaryDir;

namespace oxl::compat {
class SafeFileWriter;
}

namespace oxl::shared {
class ModuleContext;
}

namespace oxl::main {

class OPTNSMB;

// A number field: one blank before a number that is zero or positive, "-" before a negative one.
OXLEN_MAIN_EXPORT QByteArray SignedNumber(int32_t value);
// The same into out, in the room out has: a writer fills its fields with no allocation of their own.
OXLEN_MAIN_EXPORT void SetSignedNumber(QByteArray& out, int32_t value);
// A quoted text field; a double quote inside is written doubled.
OXLEN_MAIN_EXPORT QByteArray QuotedText(QByteArrayView text);
// A text field written as held, unless it holds "," or a double quote: then it is quoted.
OXLEN_MAIN_EXPORT QByteArray PlainText(QByteArrayView text);
// The fields of a line: split at every comma outside double quotes; the enclosing quotes go and a
// doubled quote inside them reads as one. Field 0 of the result is field 1 of the record. The fields are
// views into bytes (each followed by a NUL) and stay valid until the next split into the same buffer.
OXLEN_MAIN_EXPORT void SplitAsciiFields(QByteArrayView line, std::vector<char>& bytes,
                                        std::vector<QByteArrayView>& fields);
// The same split in the line itself, into fields, which has room for size + 1 views: the fields are views
// into the line, each ending at a NUL written over the comma or closing quote after it (or at line[size],
// which must be writable); the number of fields. Texts are taken in place when their quotes enclose the
// whole field and they hold no doubled quote; 0, with the line as it was, for any other quote. readable: the
// bytes readable from line where there are more than size (the last bytes of the line are then searched as
// a whole block as well).
OXLEN_MAIN_EXPORT size_t SplitAsciiFieldsInPlace(char* line, size_t size, QByteArrayView* fields,
                                                 size_t readable = 0);
// The line as it was before SplitAsciiFieldsInPlace gave those count fields.
OXLEN_MAIN_EXPORT void UnsplitAsciiFieldsInPlace(char* line, const QByteArrayView* fields, size_t count);
// A whole-number field read exactly: optional blanks, an optional sign, decimal digits, within 32 bits.
OXLEN_MAIN_EXPORT bool ParseWholeNumber(QByteArrayView field, int32_t& value);
// The form the writer gives every number (one blank or a minus, at most nine digits) read in one pass, in
// line: every number field of every loaded record comes here first. False for any other form, which
// ParseWholeNumber may still take.
[[gnu::always_inline]] inline bool ParseShortNumber(QByteArrayView field, int32_t& value) {
    const char* p = field.data();
    const char* const e = p + field.size();
    // Nearly half of a file's numbers are a blank and one digit.
    if (field.size() == 2 && p[0] == ' ' && unsigned(p[1]) - '0' <= 9) {
        value = int32_t(unsigned(p[1]) - '0');
        return true;
    }
    if (p < e && *p == ' ') ++p;
    const bool negative = p < e && *p == '-';
    if (negative) ++p;
    if (p >= e || e - p > 9) return false;
    int32_t v = 0;
    // Two digits a step: half the steps and half the multiplications along the number.
    for (; e - p >= 2; p += 2) {
        const unsigned d0 = unsigned(p[0]) - '0', d1 = unsigned(p[1]) - '0';
        if ((d0 > 9) | (d1 > 9)) return false;
        v = v * 100 + int32_t(d0 * 10 + d1);
    }
    if (p < e) {
        const unsigned digit = unsigned(*p) - '0';
        if (digit > 9) return false;
        v = v * 10 + int32_t(digit);
    }
    value = negative ? -v : v;
    return true;
}

// The named files of the design's objects (the thermal records of parts and layout components, the SPICE
// records of circuits and components, the database's own records but its label and an empty hierarchy
// stack) follow the end record, which every reader of the format stops at; a file with none ends at the end
// record as before:
//   9000 attached file: N owner kind, N circuit id, N owner id, N file id, N status word, Q name, N length
//   9001 the next bytes of that file: their hexadecimal digits, at most kAttachedBytesPerRecord of them
//   9009 end of the attached files: N their count
// The circuit id is the circuit of a net, a component or the circuit itself, 0 for the others; the owner id
// is the object's id (0 for the database). The label never travels this way: it holds the password.
enum AttachedFileOwner : int32_t {
    kAttachedToDatabase = 0,
    kAttachedToCircuit = 1,
    kAttachedToSymbol = 2,
    kAttachedToPart = 3,
    kAttachedToNet = 4,
    kAttachedToSchComponent = 5,
    kAttachedToLayComponent = 6,
};
inline constexpr int32_t kAttachedBytesPerRecord = 512;
// The kernel keeps no longer named file.
inline constexpr int32_t kMaxAttachedFileBytes = 16 << 20;

// The named-file calls on one owner's file map: the database's through F_, an object's through FO_.
struct AttachedFiles {
    int32_t owner = 0;  // the object's handle; 0 for the database
    int32_t map = 0;    // 0 when the owner is not in the design
    int32_t create(int32_t id, const char* name) const;
    int32_t seek(int32_t file, int32_t offset, int32_t origin) const;
    int32_t read(int32_t file, void* buffer, int32_t count) const;
    int32_t write(int32_t file, const void* buffer, int32_t count) const;
    int32_t length(int32_t file) const;
};
// The files of an owner of the current circuit (or of the design's library, or the database's).
AttachedFiles AttachedFilesOf(int32_t kind, int32_t id);
// Whether a file of the database's map is its label (or the label's scratch copy): never written.
bool IsLabelFile(QByteArrayView name);

// What the header of a saved file carries from the main program's project data.
struct AsciiHeader {
    QString ProjectName;
    QString Version = QStringLiteral("1.0");
    int32_t CurHierId = 0, CurPageId = 0;
};

// The run of a writer or interpreter as its window drives it: a yield to the message loop every 101
// records or lines, a Cancel flag the window's button sets, a status text.
struct AsciiRun {
    bool Cancel = false;
    int32_t RecordCount = 0;
    bool InYield = false;  // re-entry guard
    std::function<void()> Yield;
    std::function<void(const QString&)> ShowStatus;
    void yieldNow();
};

class OXLEN_MAIN_EXPORT AsciiProjectWriter {
public:
    // categories: the main program's colour category lists (names are not held by the kernel); may be null.
    AsciiProjectWriter(shared::ModuleContext& ctx, AsciiRun& run, const SettingsStore* categories);
    ~AsciiProjectWriter();

    AsciiHeader Header;
    std::array<QByteArray, 101> Fields;  // 1..100 used

    // Writes the whole project to path. The file appears only when the whole project was written: a
    // failure or Cancel leaves no file (and an existing one unchanged).
    void SaveAsciiProject(int32_t& status, const QString& path);
    void WriteAsciiRecord(int32_t& status, int fieldCount);
    void WriteItemRecord(int32_t& status, const char* code, KItemRecord item);
    void WriteTextItemRecord(int32_t& status, const char* code, const KItemRecord& item);

    void WriteTableRecords(int32_t& status);
    void WriteViaPadStackRecords(int32_t& status);
    void WriteSymbolRecords(int32_t& status);
    void WritePartRecords(int32_t& status);
    void WriteNetRecords(int32_t& status);
    void WriteBusRecords(int32_t& status);
    void WriteViaRecords(int32_t& status);
    void WriteBendPointRecords(int32_t& status);
    void WriteLayoutComponentRecords(int32_t& status);
    void WriteTraceRecords(int32_t& status);
    void WriteBoardTextRecords(int32_t& status);
    void WriteJunctionRecords(int32_t& status, const std::vector<int32_t>& ids);
    void WriteSchComponentRecords(int32_t& status, const std::vector<int32_t>& ids);
    void WriteBranchRecords(int32_t& status, const std::vector<int32_t>& ids);
    // After the end record: every attached file of the design, if it has any.
    void WriteAttachedFileRecords(int32_t& status);

private:
    void writeAttachedFiles(int32_t& status, int32_t kind, int32_t hier, int32_t id, int32_t& count);
    void set(int k, int32_t value) { SetSignedNumber(Fields[size_t(k)], value); }
    void circuitCaption(const char* english, const char* number);
    void pageCaption(const char* english, const char* number);
    shared::ModuleContext& ctx_;
    AsciiRun& run_;
    const SettingsStore* categories_;
    std::unique_ptr<compat::SafeFileWriter> file_;
    QByteArray circuitName_, pageName_;
    QByteArray line_;  // the record being written, its room kept from one record to the next
};

// No record comes near this many bytes; a longer line makes the file damaged at that line.
inline constexpr qint64 kMaxAsciiLineBytes = compat::kMaxLineBytes;
// The largest file a load takes: far beyond any saved project, far below the memory a load may take.
inline constexpr qint64 kMaxAsciiProjectBytes = qint64(512) << 20;

class OXLEN_MAIN_EXPORT AsciiProjectReader {
public:
    // categories: where the file's colour category names go (the main program's lists); may be null.
    AsciiProjectReader(shared::ModuleContext& ctx, AsciiRun& run, SettingsStore* categories);
    ~AsciiProjectReader();

    // Reads the records of the open device into a new database (the open one is discarded first). A read the
    // device fails is reported ("Can't read file: ") and ends the load as a damaged file does.
    void LoadAsciiRecords(int32_t& status, QIODevice& in);
    // Reads the project file at path as LoadAsciiRecords does, taking the file in pieces as its records are
    // read; FileName becomes path. False, with error ("File not found", "Path/File access error", "File
    // too large", ...) and the open database untouched, when the file is refused before anything is read:
    // no regular file, larger than kMaxAsciiProjectBytes, not readable.
    bool LoadAsciiFile(int32_t& status, const QString& path, QString& error);
    // Shows the load-error box: "ASCII load error: " and the kind's text as its title, the file's name
    // (when set) and text as its body.
    void LoadError(int kind, const QString& text);

    // LoadAsciiFile reads the file once through the checks a record passes without a design (its code, field
    // count and numbers, the order of the records, the end record, and what the kernel would refuse of the
    // names and ids the file makes) before the open design is freed: a file refused there leaves the open
    // design as it is. For a design a failed load would read back from a file.
    bool CheckFirst = false;
    QString FileName;  // the file read, named in the load-error box
    // Results: the project's name, whether the units are to be converted, the circuit and page of the header.
    QString ProjectName;
    bool ConvertUnits = true;
    int32_t RestoreHierId = 1, RestorePageId = 1;
    ProjectLabel Label;
    int LinesRead = 0;
    // The option tables as read (the kernel's tables at the start), put into the kernel after a load.
    SettingsStore Tables;
    // Which tables the file carried: bit (code - 12) for the records 0012 to 0021, and per text size entry.
    uint32_t TablesCarried = 0, TextSizesCarried = 0;

private:
    // A split line's fields: views into the read buffer or fieldBytes_, each followed by a NUL.
    struct Fields {
        const QByteArrayView* views = nullptr;
        size_t count = 0;
        size_t size() const { return count; }
        const QByteArrayView& operator[](size_t k) const { return views[k]; }
    };
    // The record interpreter for one split line; 0 on success or a load-error kind (1-3), -1 for a stop
    // without the load-error box.
    int record(const Fields& f);
    // The same refusals as record() where they need no design; nothing is made.
    int check(const Fields& f);
    int checkForm(const Fields& f);
    int checkItem(const Fields& f);
    // What check() refuses that the kernel would refuse as the design is made: ids in use, names another
    // circuit or page holds, references to what the file has not made.
    int checkMade(const Fields& f);
    struct Made;
    std::unique_ptr<Made> made_;
    // The lines of the device through record() (or check() alone), up to the end record.
    void readRecords(int32_t& status, QIODevice& in, bool checkOnly);
    int header(const Fields& f);
    // The header's project name when it is a plain name; a path in its place (it would become the project's
    // file in the job folder) is shown with the load error and gives false.
    bool projectNameTaken(const Fields& f);
    int item(const Fields& f, int owner, int32_t ownerId);
    // The records after the end record (9000, 9001, 9009); with checkOnly nothing is made.
    int attachedFile(const Fields& f, bool checkOnly);
    // Whether the checks' design holds the owner of an attached file.
    bool attachedOwnerMade(int32_t kind, int32_t hier, int32_t id) const;
    // The attached file made under the id that a file the new design made holds; that file is made again
    // under a free id. 0 when it could not be.
    int32_t createInPlaceOf(int32_t id, const char* name);
    // Field k (1-based) as a whole number; a field missing or not a number clears numbersOk_ and reads 0.
    // In line at every call: a record reads most of its fields so, and a call apiece costs more than the
    // reading; the number stays in a register unless the field is in another form.
    [[gnu::always_inline]] int32_t n(const Fields& f, int k) {
        int32_t v;
        if (k >= 1 && size_t(k) <= f.size() && ParseShortNumber(f[size_t(k - 1)], v)) return v;
        return numOtherwise(f, k);
    }
    int32_t numOtherwise(const Fields& f, int k);
    void putTables();
    // The next line of the device (without its line end) as a view into readBuf_; false at the end. A line
    // longer than a record can hold sets tooLong.
    bool nextLine(QIODevice& in, QByteArrayView& line, bool& tooLong);
    bool atEnd(QIODevice& in) const;
    std::vector<char> readBuf_;  // the device's bytes not yet taken, from readAt_ to readEnd_
    size_t readAt_ = 0, readEnd_ = 0;
    bool deviceDone_ = false;
    bool readFailed_ = false;
    std::vector<char> fieldBytes_;
    std::vector<QByteArrayView> fieldViews_;  // room for a line's fields, kept from line to line
    // A file a UTF-8 editor wrote (valid UTF-8 holding bytes beyond ASCII): each such line is taken in the
    // design's 8-bit letters, in transcoded_.
    bool utf8_ = false;
    // The file whose whole bytes decide utf8_, read through when the first byte beyond ASCII comes (no line
    // of ASCII alone needs it); empty once decided.
    QString utf8Undecided_;
    void decideUtf8();
    QByteArray transcoded_;
    // A label text of several lines, its record read so far (the quote it opened not yet closed).
    QByteArray labelLines_, joinedLine_;
    bool numbersOk_ = true;
    int32_t code_ = 0;  // the code of the record last read, 0 when it has none
    shared::ModuleContext& ctx_;
    AsciiRun& run_;
    SettingsStore* categories_;
    std::unique_ptr<OPTNSMB> smb_;
    bool headerRead_ = false;
    std::vector<int32_t> viaPadStacks_;
    int32_t symbol_ = 0, part_ = 0, group_ = 0, padStack_ = 0, padStackHandle_ = 0;
    int32_t hier_ = 0, page_ = 0, net_ = 0, bus_ = 0, layComp_ = 0, trace_ = 0, schComp_ = 0, branch_ = 0;
    // The attached files: whether the end record was read, whether its attached files are being read, the
    // file being filled and its owner's file map, the bytes it still lacks, the files read.
    bool ended_ = false, inFiles_ = false;
    int32_t endHier_ = 0, endPage_ = 0;
    AttachedFiles files_;
    int32_t file_ = 0, fileLacks_ = 0, filesRead_ = 0;
    bool fileOpen_ = false;
    std::vector<char> fileBytes_;
    std::array<uint8_t, 64> categoryColours_{};
    bool categoriesRead_ = false;
    std::array<std::vector<CategoryEntry>, 2> categoryLists_;  // schematic, layout: the file's, in its order
};

// The open design set aside while a load replaces it, so that a failed load brings it back whole. Where the
// machine has room for a second design it is kept in memory as it is: nothing is copied, the load does not
// free it, and giving it back or dropping it costs no more than the load's own freeing would. Otherwise it is
// written to a private temporary file through the kernel's own save and left open: the load frees it when it
// starts, so a load never holds two designs at once. When it cannot be written it is kept in memory instead.
class OXLEN_MAIN_EXPORT KeptDesign {
public:
    KeptDesign();
    ~KeptDesign();  // forgets what was kept
    KeptDesign(const KeptDesign&) = delete;
    KeptDesign& operator=(const KeptDesign&) = delete;

    // True when the memory the system has free holds the program's whole resident memory again (and so
    // the open design a second time).
    static bool RoomForSecondDesign();
    // False when no design was open.
    bool KeepInMemory();
    // On disk; in memory when no temporary file can be written. False when no design was open.
    bool Keep();
    // The open design is the one the project file at path holds (loaded from or saved to it, unchanged
    // since): nothing is copied, the load frees it as a load alone does, and a failed load opens the file
    // again. False when no design was open or there is no such file.
    bool KeepAsItsFile(const QString& path);
    bool KeptAsFile() const { return !file_.isEmpty(); }
    // Kept as a file (its own or the copy): the load frees it, a failed load reads it back.
    bool ReadBackFromFile() const { return kept_ && !inMemory_; }
    // Makes the kept design the open one again (it stays when it was never replaced); false when it could
    // not (or none was open when Keep ran). What was kept is forgotten.
    bool BringBack();
    void Drop();

private:
    std::unique_ptr<QTemporaryDir> dir_;  // the written copy, when there is one
    QString file_;                        // the project file holding the kept design, when it is one
    bool inMemory_ = false;
    bool kept_ = false;
    int32_t openDataBase_ = 0;  // the design's handle when it was kept: handles are never given twice
};

// Converts a project loaded from a file without release tag from its older units into design units.
// False when a value fell outside the drawing area or a table overflowed (the user has been told).
// Only the tables the file carried are converted (the others hold design units already); the wire width,
// which no file carries, is converted as well.
OXLEN_MAIN_EXPORT bool ConvertDatabaseUnits(shared::ModuleContext& ctx, SettingsStore& tables,
                                            uint32_t carried = ~0u, uint32_t textSizesCarried = ~0u);
// The grid, snap, angle, size and text size tables into design units and into the kernel; false on
// overflow.
OXLEN_MAIN_EXPORT bool ConvertTextSizeTable(SettingsStore& tables, uint32_t carried = ~0u,
                                            uint32_t textSizesCarried = ~0u);

}  // namespace oxl::main
