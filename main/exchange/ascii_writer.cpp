// The ASCII project writer: one section writer per record group, every line through WriteAsciiRecord.
#include <algorithm>
#include <cstring>
#include <map>

#include "main/exchange/ascii_project.h"
#include "main/project/project_label.h"
#include "main/settings/kerneltables.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/safefile.h"
#include "platform/ui/interaction.h"
#include "shared/module_context.h"

namespace oxl::main {

namespace {

// The walk ends at the first id of 0, so 0 is never in the list, while negative ids can be, which
// is why several callers skip ids of 0 or less. Ids come in the order the map yields them; callers
// that need ascending order sort the result. An empty map gives an empty list. The list is
// complete before a caller reads its first object, so no map walk is open while records are
// written.
std::vector<int32_t> MapIds(int32_t map) {
    std::vector<int32_t> ids;
    int32_t pos = OM_GetFirst(map);
    while (const int32_t id = OM_SearchMask(map, pos, 0, 0)) ids.push_back(id);
    return ids;
}

// Null gives an empty array, so a kernel pointer can be passed without a test. The bytes are
// copied up to the terminating zero, so the result does not depend on what the kernel later does
// with its string.
QByteArray Text(const char* p) {
    return p ? QByteArray(p) : QByteArray();
}

// The node view the kernel had before a writer changed it, given back when the writer ends.
class NodeViewScope {
public:
    // N_SetNodeView sets the new view and returns the one before, so a single call both switches
    // and remembers.
    explicit NodeViewScope(int32_t view) : previous_(N_SetNodeView(view)) {}
    // Runs on early returns too, so a cancelled or failed writer cannot leave its view behind. A
    // previous view other than 0 is given back as 1.
    ~NodeViewScope() { N_SetNodeView(previous_ == 0 ? 0 : 1); }

private:
    int32_t previous_;
};

}  // namespace

// categories may be null; WriteTableRecords then leaves out the category records. The run and the
// context are used throughout the save and must outlive the writer.
AsciiProjectWriter::AsciiProjectWriter(shared::ModuleContext& ctx, AsciiRun& run,
                                       const SettingsStore* categories)
    : ctx_(ctx), run_(run), categories_(categories) {}

AsciiProjectWriter::~AsciiProjectWriter() = default;

// Uses circuitName_, so SaveAsciiProject must have set it for the current circuit first. With the
// English texts, circuit MAIN and "/Netlist" show as "Circuit: MAIN/Netlist". Without a ShowStatus
// callback nothing is shown.
void AsciiProjectWriter::circuitCaption(const char* english, const char* number) {
    if (!run_.ShowStatus) return;
    run_.ShowStatus(shared::Msg(ctx_, "Circuit: ", "10186") + compat::fromAnsi(circuitName_) +
                    shared::Msg(ctx_, english, number));
}

// Needs pageName_ as well as circuitName_. With the English texts, circuit MAIN, page P1 and
// "/Branches" show as "Circuit: MAIN Page: P1/Branches".
void AsciiProjectWriter::pageCaption(const char* english, const char* number) {
    if (!run_.ShowStatus) return;
    run_.ShowStatus(shared::Msg(ctx_, "Circuit: ", "10186") + compat::fromAnsi(circuitName_) +
                    shared::Msg(ctx_, " Page: ", "991012") + compat::fromAnsi(pageName_) +
                    shared::Msg(ctx_, english, number));
}

// Ends with status 0 (file committed), 1 (file could not be opened, written or committed) or 2
// (cancelled). The project-wide records come first, then each circuit with its nets, layout
// objects and pages, then the end record and the attached files. Each section writer stops at the
// first non-zero status, and the writer after it must not be called, because WriteAsciiRecord does
// not look at the status it is given.
void AsciiProjectWriter::SaveAsciiProject(int32_t& status, const QString& path) {
    status = 0;
    file_ = std::make_unique<compat::SafeFileWriter>(path);
    // The name and the reason: a full disk, a refused permission, a link or FIFO planted at the name.
    auto cannotWrite = [&] {
        // Reads the reason from file_, so it has to run before file_ is reset.
        ctx_.ui().msgBox(shared::Msg(ctx_, "Can't create/write to file: ", "99335") + path +
                             QStringLiteral("\r\n") + file_->error(),
                         ui::mb::OKOnly | ui::mb::Exclamation, ctx_.libraryName());
    };
    // Returns without finish: the current circuit and page have not been touched yet, and there is
    // no open file to cancel or commit.
    if (!file_->open()) {
        cannotWrite();
        file_.reset();
        status = 1;
        return;
    }
    // The loops below move the kernel's current circuit and page, so both are remembered here and
    // put back by finish, whatever the status. The circuit is set before the page.
    const int32_t keptHier = DB_CurHier(), keptPage = DB_CurPage();
    auto finish = [&] {
        DB_SetCurHier(keptHier);
        DB_SetCurPage(keptPage);
        // No message here: for status 1 WriteAsciiRecord has already shown it, and status 2 is the
        // user's own Cancel. Only a failed commit is still untold and is reported below.
        if (status != 0) {
            file_->cancel();
            file_.reset();
            return;
        }
        if (!file_->commit()) {
            cannotWrite();
            status = 1;
        }
        file_.reset();
    };
    // Symbols, parts and padstacks go ahead of the circuits, whose components and vias name them
    // by id.
    WriteTableRecords(status);
    if (status == 0) WriteViaPadStackRecords(status);
    if (status == 0) WriteSymbolRecords(status);
    if (status == 0) WritePartRecords(status);
    if (status != 0) return finish();

    // Circuits and pages in id order, whatever their ids.
    std::vector<int32_t> circuits = MapIds(DB_HierarchyMap());
    std::sort(circuits.begin(), circuits.end());
    for (const int32_t hier : circuits) {
        // The net, trace, component and page maps read below take no circuit argument; they are
        // those of the current circuit. This call must therefore come before any of them.
        if (hier <= 0 || DB_SetCurHier(hier) == 0) continue;  // the simulator's flat circuit is not design
        circuitName_ = Text(O_GetName(OM_Object(DB_HierarchyMap(), hier)));
        KRect frame;
        // When there is nothing to frame the call returns 0, and the rectangle is written as four
        // zeros rather than with whatever it holds.
        if (T_FrameTraceLines(-1, 63, frame) == 0) frame = KRect{};
        Fields[1] = "1000";
        set(2, hier);
        Fields[3] = PlainText(circuitName_);
        set(4, frame.x1), set(5, frame.y1), set(6, frame.x2), set(7, frame.y2);
        WriteAsciiRecord(status, 7);
        if (status != 0) return finish();
        // The page loop changes the current page. The circuit's own one is kept here, written as
        // record 1001 after the pages and then set again.
        const int32_t circuitPage = DB_CurPage();
        SettingsStore layers;
        // Fetched anew for each circuit, after it has been made current. All 32 layers get a
        // record, numbered 0 to 31, even one with an empty name.
        GetLayerNames(layers);
        for (int i = 0; i < 32; ++i) {
            Fields[1] = "1010";
            set(2, i);
            set(3, layers.Layers[size_t(i)].Enabled);
            Fields[4] = PlainText(compat::toAnsi(layers.Layers[size_t(i)].Name));
            WriteAsciiRecord(status, 4);
            if (status != 0) return finish();
        }
        WriteNetRecords(status);
        if (status == 0) WriteBusRecords(status);
        if (status == 0) WriteViaRecords(status);
        if (status == 0) WriteBendPointRecords(status);
        if (status == 0) WriteLayoutComponentRecords(status);
        if (status == 0) WriteTraceRecords(status);
        if (status == 0) WriteBoardTextRecords(status);
        if (status != 0) return finish();

        // The page-level objects grouped by page in one pass over each map.
        std::map<int32_t, std::vector<int32_t>> junctions, components, branches;
        // Only the ids are grouped; the page writers read each object again. With 10 pages and
        // 1000 junctions this takes 1000 reads to sort them out, where a search per page would
        // take 10000. An object whose pageId matches no page written below gets no record.
        for (const int32_t id : MapIds(DB_JunctMap())) {
            KJunctionRecord r;
            if (J_ReadJunction(id, r) != 0) junctions[r.pageId].push_back(id);
        }
        for (const int32_t id : MapIds(DB_SchCompMap())) {
            KComponentRecord r;
            if (C_ReadComponent(id, r) != 0) components[r.pageId].push_back(id);
        }
        for (const int32_t id : MapIds(DB_BranchMap())) {
            KBranchRecord r;
            if (B_ReadBranch(id, r) != 0) branches[r.pageId].push_back(id);
        }
        std::vector<int32_t> pages = MapIds(DB_PageMap());
        std::sort(pages.begin(), pages.end());
        for (const int32_t page : pages) {
            KPageRecord rec;
            // The tests run left to right: the page becomes current only if its id is positive,
            // and is read only if it could be made current. A page failing one of them is left out
            // together with its objects.
            if (page <= 0 || DB_SetCurPage(page) == 0 || DB_ReadPage(page, rec) == 0) continue;
            pageName_ = Text(O_GetName(OM_Object(DB_PageMap(), page)));
            KRect outline;
            // A page is passed as -100 minus its id, so page 3 is asked for as -103. A page with
            // nothing to frame gets an outline of zeros.
            if (B_FrameBranchLines(-100 - page, 63, outline) == 0) outline = KRect{};
            Fields[1] = "2000";
            set(2, page);
            Fields[3] = PlainText(pageName_);
            set(4, rec.centreX), set(5, rec.centreY), set(6, rec.displayFlag), set(7, rec.scale);
            set(8, outline.x1), set(9, outline.y1), set(10, outline.x2), set(11, outline.y2);
            WriteAsciiRecord(status, 11);
            // Indexing the map with a page that has no junctions creates an empty list, so the
            // writer just shows its caption and writes nothing. The same holds for components and
            // branches.
            if (status == 0) WriteJunctionRecords(status, junctions[page]);
            if (status == 0) WriteSchComponentRecords(status, components[page]);
            if (status == 0) WriteBranchRecords(status, branches[page]);
            if (status != 0) return finish();
        }
        Fields[1] = "1001";
        set(2, circuitPage);
        WriteAsciiRecord(status, 2);
        if (status != 0) return finish();
        DB_SetCurPage(circuitPage);
    }
    // The end record closes the design. Attached files, if there are any, follow it and are closed
    // by a record of their own.
    Fields[1] = "9999";
    Fields[2] = "End";
    WriteAsciiRecord(status, 2);
    if (status == 0) WriteAttachedFileRecords(status);
    // Reached with any status from the last step, so it decides here between commit and cancel. It
    // also undoes the circuit changes made by WriteAttachedFileRecords.
    finish();
}

// count runs through all the calls and totals the files of the whole project. writeAttachedFiles
// returns at once when status is not 0, so the inner loops need no test of their own. Files of the
// database, symbols and parts are written with circuit 0, the others with the id of their circuit,
// which must be current when its maps are read.
void AsciiProjectWriter::WriteAttachedFileRecords(int32_t& status) {
    int32_t count = 0;
    writeAttachedFiles(status, kAttachedToDatabase, 0, 0, count);
    for (const int32_t id : MapIds(DB_SymbMap())) writeAttachedFiles(status, kAttachedToSymbol, 0, id, count);
    for (const int32_t id : MapIds(DB_DeviceMap())) writeAttachedFiles(status, kAttachedToPart, 0, id, count);
    std::vector<int32_t> circuits = MapIds(DB_HierarchyMap());
    std::sort(circuits.begin(), circuits.end());
    for (const int32_t hier : circuits) {
        if (status != 0) return;
        if (hier <= 0 || DB_SetCurHier(hier) == 0) continue;  // as the circuit records: design circuits only
        writeAttachedFiles(status, kAttachedToCircuit, hier, hier, count);
        for (const int32_t id : MapIds(DB_NetMap()))
            writeAttachedFiles(status, kAttachedToNet, hier, id, count);
        for (const int32_t id : MapIds(DB_SchCompMap()))
            writeAttachedFiles(status, kAttachedToSchComponent, hier, id, count);
        for (const int32_t id : MapIds(DB_LayCompMap()))
            writeAttachedFiles(status, kAttachedToLayComponent, hier, id, count);
    }
    // A design without attached files ends at the end record, as files always did.
    if (status != 0 || count == 0) return;
    // Closes the attached files with their total number, so a file list that was cut short can be
    // told from a whole one.
    Fields[1] = "9009";
    set(2, count);
    WriteAsciiRecord(status, 2);
}

// Each file becomes one 9000 record with its owner, name and size, followed by 9001 records with
// its bytes. The 9001 records name no file, so they must directly follow their 9000 record. count
// goes up by one for each file whose 9000 record was written.
void AsciiProjectWriter::writeAttachedFiles(int32_t& status, int32_t kind, int32_t hier, int32_t id,
                                            int32_t& count) {
    if (status != 0) return;
    const AttachedFiles files = AttachedFilesOf(kind, id);
    if (files.map == 0) return;
    for (const int32_t file : MapIds(files.map)) {
        const int32_t handle = OM_Object(files.map, file);
        const QByteArray name = Text(O_GetName(handle));
        const int32_t length = files.length(file);
        // A file without a name or with a negative length is passed over and not counted. One of
        // length 0 is kept: it gets its 9000 record with size 0 and no data records.
        if (name.isEmpty() || length < 0) continue;
        // The label holds the password; an empty hierarchy stack is what every project holds, and a file
        // of a project without attached files ends at the end record as it always did.
        if (kind == kAttachedToDatabase && (IsLabelFile(name) || (name == "HIERSTCK" && length == 0)))
            continue;
        // The file's read position belongs to its user: it is given back as it was.
        QByteArray bytes(length, Qt::Uninitialized);
        // A move by 0 from the present place yields the position without changing it. Should it
        // come back negative, the file is left at its start.
        const int32_t position = files.seek(file, 0, 1);
        files.seek(file, 0, 0);
        const int32_t got = length > 0 ? files.read(file, bytes.data(), length) : 0;
        files.seek(file, std::max(position, 0), 0);
        // The array was created uninitialised, so after a short read the rest holds no file data
        // and must be cut off. A negative result leaves it empty. The size in the 9000 record is
        // taken after this, so it matches the bytes really written.
        bytes.truncate(std::max(got, 0));
        Fields[1] = "9000";
        set(2, kind), set(3, hier), set(4, id), set(5, file), set(6, O_GetStatus(handle));
        Fields[7] = QuotedText(name);
        set(8, int32_t(bytes.size()));
        WriteAsciiRecord(status, 8);
        if (status != 0) return;
        ++count;
        // Hex keeps commas, quotes and line breaks in the data from upsetting the record format:
        // the bytes 0D 0A are written as the four characters 0D0A. The last record is shorter when
        // the size is not a multiple of kAttachedBytesPerRecord, since mid stops at the end of the
        // array.
        for (qsizetype done = 0; done < bytes.size() && status == 0; done += kAttachedBytesPerRecord) {
            Fields[1] = "9001";
            Fields[2] = bytes.mid(done, kAttachedBytesPerRecord).toHex().toUpper();
            WriteAsciiRecord(status, 2);
        }
        if (status != 0) return;
    }
}

// Writes Fields[1] to Fields[fieldCount] as one line. Fields is never cleared, so a caller must
// set each field up to its count or a value of an earlier record goes out again. Sets status to 2
// on Cancel and to 1 on a write error, and leaves it alone otherwise.
void AsciiProjectWriter::WriteAsciiRecord(int32_t& status, int fieldCount) {
    // Yields once in 101 records: the counter passes 100 with the 101st, and the next call yields
    // before it writes. The yield stands before the Cancel test so that a click handled during it
    // stops this very record.
    if (run_.RecordCount > 100) {
        run_.yieldNow();
        run_.RecordCount = 0;
    }
    if (run_.Cancel) {
        status = 2;
        return;
    }
    ++run_.RecordCount;
    // The fields with a comma between each two and the line end, copied once into a line of their length.
    qsizetype length = fieldCount + 1;
    // The starting value covers fieldCount - 1 commas and two bytes of line end. For the fields
    // 9999 and End it is 3, and with 4 and 3 characters the length is 10, just what "9999,End" and
    // its line end take.
    for (int i = 1; i <= fieldCount; ++i) length += Fields[size_t(i)].size();
    // line_ is a member, so its buffer can serve one record after another. resize leaves new bytes
    // unset; the loop and the line end below fill all of them.
    QByteArray& line = line_;
    line.resize(length);
    char* out = line.data();
    for (int i = 1; i <= fieldCount; ++i) {
        // The bytes go out unchanged. A text that may hold a comma, a quote or a line break has to
        // pass through PlainText or QuotedText before it is put in Fields.
        const QByteArray& f = Fields[size_t(i)];
        if (i > 1) *out++ = ',';
        std::memcpy(out, f.constData(), size_t(f.size()));
        out += f.size();
    }
    *out++ = '\r';
    *out = '\n';
    // The user is told here, where the failure occurs. The callers only pass status 1 up, and the
    // file is then cancelled.
    if (!file_ || !file_->write(line)) {
        ctx_.ui().msgBox(shared::Msg(ctx_, "Can't create/write to file: ", "99335") +
                             (file_ ? file_->path() + QStringLiteral("\r\n") + file_->error() : QString()),
                         ui::mb::OKOnly | ui::mb::Exclamation, ctx_.libraryName());
        status = 1;
    }
}

// The item is taken by value, so the zeroing below does not reach the caller's copy. Kinds 1 and 3
// keep k1 and k2, kind 4 keeps k1, kind 5 keeps k1 to k3, and other kinds keep all four.
void AsciiProjectWriter::WriteItemRecord(int32_t& status, const char* code, KItemRecord item) {
    // Values a kind does not use are written as 0, whatever the kernel holds there.
    if (item.kind == 1 || item.kind == 3) item.k3 = item.k4 = 0;
    // With k1 to k4 of 50, 7, 8 and 9, an item of kind 4 is written as 50,0,0,0. Unchanged designs
    // thus give the same text whatever is left over in the unused values.
    if (item.kind == 4) item.k2 = item.k3 = item.k4 = 0;
    if (item.kind == 5) item.k4 = 0;
    Fields[1] = code;
    set(2, item.kind), set(3, item.attribute), set(4, item.link), set(5, item.x), set(6, item.y);
    set(7, item.style1), set(8, item.style2);
    set(9, item.width), set(10, item.gap), set(11, item.angle);
    set(12, item.k1), set(13, item.k2), set(14, item.k3), set(15, item.k4);
    WriteAsciiRecord(status, 15);
}

// Fields 2 to 13 are laid out as in WriteItemRecord; the text and the font name take the places of
// k3 and k4, so both forms have 15 fields. Meant for items of kind 6 and 8, the kinds its callers
// pick out.
void AsciiProjectWriter::WriteTextItemRecord(int32_t& status, const char* code, const KItemRecord& item) {
    Fields[1] = code;
    set(2, item.kind), set(3, item.attribute), set(4, item.link), set(5, item.x), set(6, item.y);
    set(7, item.style1), set(8, item.style2);
    set(9, item.width), set(10, item.gap), set(11, item.angle);
    set(12, item.k1), set(13, item.k2);
    Fields[14] = QuotedText(Text(item.text));
    Fields[15] = QuotedText(Text(item.fontName));
    WriteAsciiRecord(status, 15);
}

// Header is only read here, so it must be filled before the save starts. The other values come
// from the project label, from the kernel's tables through the Get calls, and from categories_.
void AsciiProjectWriter::WriteTableRecords(int32_t& status) {
    if (run_.ShowStatus) run_.ShowStatus(shared::Msg(ctx_, "/Tables", "1063"));
    Fields[1] = "0001";
    Fields[2] = PlainText(compat::toAnsi(Header.ProjectName));
    Fields[3] = PlainText(compat::toAnsi(Header.Version));
    set(4, Header.CurHierId);
    set(5, Header.CurPageId);
    Fields[6] = "$NT20$";
    WriteAsciiRecord(status, 6);
    if (status != 0) return;
    ProjectLabel label;
    ReadProjectLabel(label);
    // A text of two lines (the Remarks box takes a line break) is quoted across its break, so that the
    // reader takes the record whole instead of a line of its own.
    const auto labelText = [](const QString& text) {
        const QByteArray bytes = compat::toAnsi(FixedText(text, 25));
        return bytes.contains('\r') || bytes.contains('\n') ? QuotedText(bytes) : PlainText(bytes);
    };
    Fields[1] = "0002";
    Fields[2] = labelText(label.Description);
    WriteAsciiRecord(status, 2);
    if (status != 0) return;
    Fields[1] = "0003";
    Fields[2] = labelText(label.Revision);
    WriteAsciiRecord(status, 2);
    if (status != 0) return;

    // One colour per category number. If the table is missing, categories are still written, with
    // colour 0.
    const uint8_t* colours = E_SysTable(1);
    if (categories_) {
        // The first list owns the numbers 0 to 31, the second 32 to 63. A layout category numbered
        // 40 is written with colours[40], while one numbered 5 is dropped. The range test also
        // keeps the index into the colour table between 0 and 63.
        for (int list = 0; list < 2; ++list) {
            const auto& entries =
                list == 0 ? categories_->SchematicCategories : categories_->LayoutCategories;
            for (const CategoryEntry& e : entries) {
                // A category is named by its place in table 1, which is also where its colour is: its place
                // in the list (the records' order) differs wherever the list skips a place.
                if (e.Name.isEmpty() || e.Number < list * 32 || e.Number >= list * 32 + 32) continue;
                Fields[1] = "0010";
                set(2, e.Number);
                Fields[3] = PlainText(compat::toAnsi(e.Name));
                set(4, colours ? colours[e.Number] : 0);
                WriteAsciiRecord(status, 4);
                if (status != 0) return;
            }
        }
    }
    // Filled piece by piece: each Get call below must run before the records that use its part of
    // the store.
    SettingsStore t;
    GetLayerNames(t);
    for (int i = 0; i < 32; ++i) {
        Fields[1] = "0011";
        set(2, i);
        set(3, t.Layers[size_t(i)].Colour);
        WriteAsciiRecord(status, 3);
        if (status != 0) return;
    }
    GetGridTables(t);
    const std::pair<const char*, const std::array<int32_t, 14>*> grids[] = {{"0012", &t.SchGridValues},
                                                                            {"0013", &t.LayGridValues},
                                                                            {"0014", &t.SchSnapValues},
                                                                            {"0015", &t.LaySnapValues}};
    for (const auto& [code, values] : grids) {
        Fields[1] = code;
        // The arrays hold 14 values, but only the first 7 are written, into fields 2 to 8.
        for (int i = 0; i < 7; ++i) set(i + 2, (*values)[size_t(i)]);
        WriteAsciiRecord(status, 8);
        if (status != 0) return;
    }
    Fields[1] = "0016";
    for (int i = 0; i < 7; ++i) set(i + 2, t.AngleSnapValues[size_t(i)]);
    WriteAsciiRecord(status, 8);
    if (status != 0) return;
    Fields[1] = "0017";
    for (int i = 0; i < 5; ++i) set(i + 2, t.PickValues[size_t(i)]);
    WriteAsciiRecord(status, 6);
    if (status != 0) return;
    GetSizeTables(t);
    const char* sizeCodes[] = {"0018", "0019", "0020"};
    for (size_t c = 0; c < 3; ++c) {
        Fields[1] = sizeCodes[c];
        // Each record holds one column of the size table, rows 1 to 16: for 0018, SizeGrid[1][0]
        // goes to field 2 and SizeGrid[16][0] to field 17. Row 0 is left out here and goes into
        // record 0021 with the bus width.
        for (size_t k = 0; k < 16; ++k) set(int(k) + 2, t.SizeGrid[k + 1][c]);
        WriteAsciiRecord(status, 17);
        if (status != 0) return;
    }
    Fields[1] = "0021";
    set(2, t.BusWidth), set(3, t.SizeGrid[0][0]), set(4, t.SizeGrid[0][1]), set(5, t.SizeGrid[0][2]);
    WriteAsciiRecord(status, 5);
    if (status != 0) return;
    GetTextSizeTable(t);
    for (int i = 0; i < 32; ++i) {
        const TextSizeEntry& e = t.TextSizes[size_t(i)];
        Fields[1] = "0022";
        set(2, i), set(3, e.Unit1), set(4, e.Unit2), set(5, e.LineWidth);
        WriteAsciiRecord(status, 5);
        if (status != 0) return;
    }
}

// Each padstack is one 0030 record followed by its 0031 items. The items carry no padstack id, so
// their place in the file is what ties them to it.
void AsciiProjectWriter::WriteViaPadStackRecords(int32_t& status) {
    if (run_.ShowStatus) run_.ShowStatus(shared::Msg(ctx_, "/Via Padstacks", "1065"));
    const int32_t map = DB_PadStackMap();
    for (const int32_t id : MapIds(map)) {
        if (id <= 0) continue;
        const int32_t handle = OM_Object(map, id);
        KPadStackRecord rec;
        if (S_ReadPadStack(handle, rec) == 0) continue;
        Fields[1] = "0030";
        set(2, id), set(3, rec.status), set(4, rec.hole1), set(5, rec.hole2);
        WriteAsciiRecord(status, 5);
        if (status != 0) return;
        const int32_t items = S_PadStackItemArray(handle);
        // Kernel arrays count from 1 to OA_GetCount inclusive, unlike the tables in SettingsStore.
        for (int32_t i = 1, count = OA_GetCount(items); i <= count; ++i) {
            KItemRecord item;
            const int32_t kind = I_ReadItem(OA_Object(items, i), item);
            // Only items of kind 3 and 4 are written for these padstacks. This also drops an item
            // that could not be read, for which the kind is 0.
            if (kind != 3 && kind != 4) continue;
            WriteItemRecord(status, "0031", item);
            if (status != 0) return;
        }
    }
}

// Bit value 2 of the symbol's status decides its form: status 3 means pads, status 1 does not.
// With pads, entries are written as 0102 with rotation and padstack, and the symbol's own
// padstacks follow; otherwise entries are 0101 with attribute and simulation name.
void AsciiProjectWriter::WriteSymbolRecords(int32_t& status) {
    if (run_.ShowStatus) run_.ShowStatus(shared::Msg(ctx_, "/Symbols", "1062"));
    for (const int32_t id : MapIds(DB_SymbMap())) {
        KSymbolRecord rec;
        if (S_ReadSymbol(id, rec) == 0) continue;
        const bool pads = (rec.status & 2) != 0;
        Fields[1] = "0100";
        set(2, id), set(3, rec.status);
        Fields[4] = QuotedText(Text(rec.name));
        set(5, rec.entryCount), set(6, rec.simCode);
        WriteAsciiRecord(status, 6);
        if (status != 0) return;
        for (int32_t e = 1; e <= rec.entryCount; ++e) {
            KEntryRecord entry;
            // An unreadable entry is passed over, but the others keep their number e in field 2.
            // The entry count in the 0100 record can therefore be higher than the number of entry
            // records.
            if (S_ReadEntry(id, e, entry) == 0) continue;
            if (pads) {
                Fields[1] = "0102";
                set(2, e), set(3, entry.status), set(4, entry.x), set(5, entry.y), set(6, entry.rotation);
                set(7, entry.padStack);
                WriteAsciiRecord(status, 7);
            } else {
                Fields[1] = "0101";
                set(2, e), set(3, entry.status), set(4, entry.x), set(5, entry.y);
                Fields[6] = QuotedText(Text(entry.attrText));
                set(7, entry.attrX), set(8, entry.attrY), set(9, entry.attrAngle), set(10, entry.attrValue);
                Fields[11] = QuotedText(Text(entry.simName));
                WriteAsciiRecord(status, 11);
            }
            if (status != 0) return;
        }
        const int32_t items = S_SymbolItemArray(id);
        for (int32_t i = 1, count = OA_GetCount(items); i <= count; ++i) {
            KItemRecord item;
            const int32_t kind = I_ReadItem(OA_Object(items, i), item);
            if (kind == 0) continue;
            if (kind == 6 || kind == 8)
                WriteTextItemRecord(status, "0104", item);
            else
                WriteItemRecord(status, "0103", item);
            if (status != 0) return;
        }
        // The symbol's own padstacks come after its entries and items, and their items must follow
        // each 0105 record directly, since 0106 names no padstack. Unlike the via padstacks, items
        // of every readable kind are written.
        if (!pads) continue;
        const int32_t map = S_SymbolPadStackMap(id);
        for (const int32_t ps : MapIds(map)) {
            if (ps <= 0) continue;
            const int32_t handle = OM_Object(map, ps);
            KPadStackRecord psr;
            if (S_ReadPadStack(handle, psr) == 0) continue;
            Fields[1] = "0105";
            set(2, ps), set(3, psr.status), set(4, psr.hole1), set(5, psr.hole2);
            WriteAsciiRecord(status, 5);
            if (status != 0) return;
            const int32_t psItems = S_PadStackItemArray(handle);
            for (int32_t i = 1, count = OA_GetCount(psItems); i <= count; ++i) {
                KItemRecord item;
                if (I_ReadItem(OA_Object(psItems, i), item) == 0) continue;
                WriteItemRecord(status, "0106", item);
                if (status != 0) return;
            }
        }
    }
}

// A part's supply pins come right after its 0200 record, then each group with its pins. Pin
// records 0201 and 0203 name neither part nor group, so each belongs to the nearest part or group
// record above it and the order must stay.
void AsciiProjectWriter::WritePartRecords(int32_t& status) {
    if (run_.ShowStatus) run_.ShowStatus(shared::Msg(ctx_, "/Parts", "1057"));
    for (const int32_t id : MapIds(DB_DeviceMap())) {
        KDeviceRecord rec;
        if (D_ReadDevice(id, rec) == 0) continue;
        Fields[1] = "0200";
        set(2, id), set(3, rec.status);
        Fields[4] = QuotedText(Text(rec.name));
        Fields[5] = QuotedText(Text(rec.secondName));
        Fields[6] = QuotedText(Text(rec.thirdText));
        set(7, rec.supplyPinCount), set(8, rec.groupCount);
        WriteAsciiRecord(status, 8);
        if (status != 0) return;
        const int32_t supply = D_SupplyPinArray(id);
        for (int32_t p = 1; p <= rec.supplyPinCount; ++p) {
            KPinRecord pin;
            if (D_ReadPin(supply, p, pin) == 0) continue;
            Fields[1] = "0201";
            set(2, pin.number);
            Fields[3] = QuotedText(Text(pin.name));
            WriteAsciiRecord(status, 3);
            if (status != 0) return;
        }
        for (int32_t g = 1; g <= rec.groupCount; ++g) {
            KGroupRecord group;
            // A group that cannot be read is left out with all its pins; writing the pins alone
            // would attach them to the group before.
            if (D_ReadGroup(id, g, group) == 0) continue;
            Fields[1] = "0202";
            set(2, g);
            Fields[3] = QuotedText(Text(group.name1));
            Fields[4] = QuotedText(Text(group.name2));
            set(5, group.pinCount);
            WriteAsciiRecord(status, 5);
            if (status != 0) return;
            const int32_t pins = D_GroupPinArray(id, g);
            for (int32_t p = 1; p <= group.pinCount; ++p) {
                KPinRecord pin;
                if (D_ReadPin(pins, p, pin) == 0) continue;
                Fields[1] = "0203";
                set(2, pin.number);
                Fields[3] = QuotedText(Text(pin.name));
                WriteAsciiRecord(status, 3);
                if (status != 0) return;
            }
        }
    }
}

// Each 1100 record is followed by its nodes, which do not repeat the net id. A node record holds
// both its schematic and its layout component and entry, so one pass covers both sides.
void AsciiProjectWriter::WriteNetRecords(int32_t& status) {
    circuitCaption("/Netlist", "1060");
    // Nodes carry their components in both views; the schematic view is the one the load creates them in.
    NodeViewScope view(0);
    for (const int32_t id : MapIds(DB_NetMap())) {
        KNetRecord rec;
        if (N_ReadNet(id, rec) == 0) continue;
        Fields[1] = "1100";
        set(2, id), set(3, rec.status);
        Fields[4] = QuotedText(Text(rec.name));
        set(5, rec.nodeCount);
        WriteAsciiRecord(status, 5);
        if (status != 0) return;
        for (const int32_t node : MapIds(N_NodeMap(id))) {
            KNodeRecord nr;
            if (N_ReadNode(id, node, nr) == 0) continue;
            Fields[1] = "1101";
            set(2, node), set(3, nr.status), set(4, nr.schComp), set(5, nr.schEntry), set(6, nr.layComp);
            set(7, nr.layEntry);
            WriteAsciiRecord(status, 7);
            if (status != 0) return;
        }
    }
}

// Buses follow the nets because their member records refer to nets by id.
void AsciiProjectWriter::WriteBusRecords(int32_t& status) {
    circuitCaption("/Buses", "1054");
    for (const int32_t id : MapIds(DB_BusMap())) {
        KBusRecord rec;
        if (N_ReadBus(id, rec) == 0) continue;
        Fields[1] = "1200";
        set(2, id), set(3, rec.status);
        Fields[4] = QuotedText(Text(rec.name));
        set(5, rec.slotCount);
        WriteAsciiRecord(status, 5);
        if (status != 0) return;
        // Slots run from 0 to slotCount inclusive, so a slotCount of 8 means nine reads. An empty
        // slot returns 0 and gets no record; the slot number m in the record keeps the other
        // members in place.
        for (int32_t m = 0; m <= rec.slotCount; ++m) {
            const int32_t net = N_ReadBusMember(id, m);
            if (net == 0) continue;
            Fields[1] = "1201";
            set(2, m), set(3, net);
            WriteAsciiRecord(status, 3);
            if (status != 0) return;
        }
    }
}

void AsciiProjectWriter::WriteViaRecords(int32_t& status) {
    circuitCaption("/Vias", "1066");
    for (const int32_t id : MapIds(DB_ViaMap())) {
        KViaRecord rec;
        if (V_ReadVia(id, rec) == 0) continue;
        Fields[1] = "1300";
        set(2, id), set(3, rec.flags), set(4, rec.x), set(5, rec.y), set(6, rec.value), set(7, rec.padStack);
        WriteAsciiRecord(status, 7);
        if (status != 0) return;
    }
}

// Written before the traces, whose segment records refer to a bend point by its id.
void AsciiProjectWriter::WriteBendPointRecords(int32_t& status) {
    circuitCaption("/Bending Points", "1053");
    for (const int32_t id : MapIds(DB_BendPointMap())) {
        KBendPointRecord rec;
        if (T_ReadBendPoint(id, rec) == 0) continue;
        Fields[1] = "1400";
        set(2, id), set(3, rec.status), set(4, rec.x), set(5, rec.y);
        WriteAsciiRecord(status, 5);
        if (status != 0) return;
    }
}

// Each 1500 record is followed by the ids of the schematic components in its gate slots and then
// by its texts. An empty slot returns 0 and gets no record. Only text items, kinds 6 and 8, are
// taken from the text array.
void AsciiProjectWriter::WriteLayoutComponentRecords(int32_t& status) {
    circuitCaption("/Lay. Comps", "1058");
    for (const int32_t id : MapIds(DB_LayCompMap())) {
        KLayoutCompRecord rec;
        if (L_ReadComponent(id, rec) == 0) continue;
        Fields[1] = "1500";
        set(2, id), set(3, rec.status);
        Fields[4] = QuotedText(Text(rec.name));
        set(5, rec.x), set(6, rec.y), set(7, rec.angle), set(8, rec.packageId), set(9, rec.partId);
        set(10, rec.value), set(11, rec.gateSlots);
        WriteAsciiRecord(status, 11);
        if (status != 0) return;
        for (int32_t k = 1; k <= rec.gateSlots; ++k) {
            const int32_t sch = L_GetSchCompId(id, k);
            if (sch == 0) continue;
            Fields[1] = "1501";
            set(2, sch);
            WriteAsciiRecord(status, 2);
            if (status != 0) return;
        }
        const int32_t texts = L_CompTextArray(id);
        for (int32_t i = 1, count = OA_GetCount(texts); i <= count; ++i) {
            KItemRecord item;
            const int32_t kind = I_ReadItem(OA_Object(texts, i), item);
            if (kind != 6 && kind != 8) continue;
            WriteTextItemRecord(status, "1502", item);
            if (status != 0) return;
        }
    }
}

// View 1 is set before the trace map is read, and the scope gives the former view back on every
// way out. The point records do not name their trace, so they must follow their 1600 record in
// order.
void AsciiProjectWriter::WriteTraceRecords(int32_t& status) {
    circuitCaption("/Traces", "1064");
    NodeViewScope view(1);
    for (const int32_t id : MapIds(DB_TraceMap())) {
        KTraceRecord rec;
        if (T_ReadTrace(id, rec) == 0) continue;
        Fields[1] = "1600";
        set(2, id), set(3, rec.status), set(4, rec.net), set(5, rec.recordCount);
        WriteAsciiRecord(status, 5);
        if (status != 0) return;
        for (int32_t i = 1; i <= rec.recordCount; ++i) {
            KTracePointRecord r;
            if (T_ReadRecord(id, i, r) == 0) continue;
            // Bit value 16 marks an arc: flags of 17 give an arc, flags of 3 a segment. An arc has
            // no use for gap, x and y, so its record stops after field 5.
            if ((r.flags & 16) != 0) {
                // An arc: centre and radius where a segment holds its bend point, layer and width.
                Fields[1] = "1602";
                set(2, r.flags), set(3, r.ref), set(4, r.layer), set(5, r.width);
                WriteAsciiRecord(status, 5);
            } else {
                Fields[1] = "1601";
                set(2, r.flags), set(3, r.ref), set(4, r.layer), set(5, r.width), set(6, r.gap), set(7, r.x);
                set(8, r.y);
                WriteAsciiRecord(status, 8);
            }
            if (status != 0) return;
        }
    }
}

// These texts belong to the circuit's layout as a whole and not to a component, whose texts go out
// as 1502 records.
void AsciiProjectWriter::WriteBoardTextRecords(int32_t& status) {
    circuitCaption("/Lay. Texts", "1059");
    const int32_t texts = DB_LayoutTextArray();
    for (int32_t i = 1, count = OA_GetCount(texts); i <= count; ++i) {
        KItemRecord item;
        const int32_t kind = I_ReadItem(OA_Object(texts, i), item);
        if (kind != 6 && kind != 8) continue;
        WriteTextItemRecord(status, "1700", item);
        if (status != 0) return;
    }
}

// The ids are those SaveAsciiProject grouped for the current page. Each record is read afresh, and
// one that can no longer be read is passed over.
void AsciiProjectWriter::WriteJunctionRecords(int32_t& status, const std::vector<int32_t>& ids) {
    pageCaption("/Junction Points", "99154");
    for (const int32_t id : ids) {
        KJunctionRecord rec;
        if (J_ReadJunction(id, rec) == 0) continue;
        Fields[1] = "2400";
        set(2, id), set(3, rec.status), set(4, rec.pageId), set(5, rec.x), set(6, rec.y);
        WriteAsciiRecord(status, 6);
        if (status != 0) return;
    }
}

// The component record carries the ids of its symbol, part, layout component and page. Its texts
// follow as 2501 records without the component's id, so they have to stay directly behind it.
void AsciiProjectWriter::WriteSchComponentRecords(int32_t& status, const std::vector<int32_t>& ids) {
    pageCaption("/Sch. Comps", "99155");
    for (const int32_t id : ids) {
        KComponentRecord rec;
        if (C_ReadComponent(id, rec) == 0) continue;
        Fields[1] = "2500";
        set(2, id), set(3, rec.status);
        Fields[4] = QuotedText(Text(rec.name));
        set(5, rec.x), set(6, rec.y), set(7, rec.symbolId), set(8, rec.partId), set(9, rec.layoutCompId);
        set(10, rec.gate), set(11, rec.pageId), set(12, rec.further), set(13, rec.angle), set(14, rec.value);
        WriteAsciiRecord(status, 14);
        if (status != 0) return;
        const int32_t texts = C_CompTextArray(id);
        for (int32_t i = 1, count = OA_GetCount(texts); i <= count; ++i) {
            KItemRecord item;
            const int32_t kind = I_ReadItem(OA_Object(texts, i), item);
            if (kind != 6 && kind != 8) continue;
            WriteTextItemRecord(status, "2501", item);
            if (status != 0) return;
        }
    }
}

// Nets and buses are already in the file by now, so the id in netOrBus refers to a record further
// up. The points and then the texts follow their 2600 record without repeating the branch id. View
// 0 holds while the branches are read and is undone on return.
void AsciiProjectWriter::WriteBranchRecords(int32_t& status, const std::vector<int32_t>& ids) {
    pageCaption("/Branches", "99153");
    NodeViewScope view(0);
    for (const int32_t id : ids) {
        KBranchRecord rec;
        if (B_ReadBranch(id, rec) == 0) continue;
        Fields[1] = "2600";
        set(2, id), set(3, rec.status), set(4, rec.netOrBus), set(5, rec.recordCount);
        WriteAsciiRecord(status, 5);
        if (status != 0) return;
        for (int32_t i = 1; i <= rec.recordCount; ++i) {
            KBranchPointRecord r;
            if (B_ReadRecord(id, i, r) == 0) continue;
            Fields[1] = "2601";
            set(2, r.kind), set(3, r.ref), set(4, r.x), set(5, r.y);
            WriteAsciiRecord(status, 5);
            if (status != 0) return;
        }
        const int32_t texts = B_BranchTextArray(id);
        for (int32_t i = 1, count = OA_GetCount(texts); i <= count; ++i) {
            KItemRecord item;
            const int32_t kind = I_ReadItem(OA_Object(texts, i), item);
            if (kind != 6 && kind != 8) continue;
            WriteTextItemRecord(status, "2602", item);
            if (status != 0) return;
        }
    }
}

}  // namespace oxl::main
