#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "main/exchange/tests/exchange_fixture.h"

namespace oxl::main::testing {
namespace {

QByteArray Name(const char* p) {
    return p ? QByteArray(p) : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// While it lives, no file of this process grows past `bytes`: a write there fails as on a full disk (the
// signal the system sends for it is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &kept_);
        keptSignal_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit now = kept_;
        now.rlim_cur = std::min(bytes, kept_.rlim_max);
        ::setrlimit(RLIMIT_FSIZE, &now);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &kept_);
        ::signal(SIGXFSZ, keptSignal_);
    }

private:
    rlimit kept_{};
    sighandler_t keptSignal_ = SIG_DFL;
};

// A file whose reads fail once it has given `good` bytes, as a failing disk does.
class FailingDevice : public QBuffer {
public:
    FailingDevice(const QByteArray& text, qint64 good) : good_(good) { setData(text); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (pos() >= good_) {
            setErrorString(QStringLiteral("Disk failed"));
            return -1;
        }
        return QBuffer::readData(data, std::min(maxSize, good_ - pos()));
    }

private:
    qint64 good_;
};

TEST_F(ExchangeTest, SavedLoadedAndSavedAgainTheFileIsTheSameByteForByte) {
    BuildDesign();
    const QString a = path(QStringLiteral("A.OPA")), a2 = path(QStringLiteral("A2.OPA"));
    ASSERT_EQ(save(a), 0);
    const QByteArray first = readAll(a);
    // The frame: CR LF after every line, numbers with their blank, quoted names with doubled quotes.
    EXPECT_TRUE(first.startsWith("0001,Demo project,1.0, 1, 1,$NT20$\r\n")) << first.left(60).constData();
    EXPECT_TRUE(first.endsWith("9999,End\r\n"));
    EXPECT_TRUE(first.contains("\r\n0002,Demo, with comma\r\n") == false);
    EXPECT_TRUE(first.contains("\r\n0002,\"Demo, with comma         \"\r\n"));
    EXPECT_TRUE(first.contains("\r\n1100, 12, 9,\"Say \"\"hi\"\"\", 1\r\n"));
    EXPECT_TRUE(first.contains("\r\n1400, 6, 1, 0, 250000\r\n"));
    EXPECT_TRUE(first.contains("\r\n1000, 99,POWER, 0, 0, 0, 0\r\n"));
    EXPECT_TRUE(first.contains("\r\n1602,"));
    EXPECT_FALSE(first.contains("\n\n"));

    ASSERT_EQ(load(first), 0);
    EXPECT_FALSE(reader->ConvertUnits);
    EXPECT_EQ(reader->ProjectName, u"Demo project");
    EXPECT_EQ(reader->RestoreHierId, 1);
    // Objects come back under their own ids with their whole names.
    EXPECT_EQ(Name(O_GetName(OM_Object(DB_HierarchyMap(), 99))), "POWER");
    KDeviceRecord part;
    ASSERT_NE(D_ReadDevice(4, part), 0);
    EXPECT_EQ(Name(part.name), "R \"x\",1");
    EXPECT_EQ(Name(part.thirdText), "Resistor, 1%");
    ASSERT_EQ(DB_SetCurHier(1), 1);
    KNetRecord net;
    ASSERT_NE(N_ReadNet(12, net), 0);
    EXPECT_EQ(Name(net.name), "Say \"hi\"");
    KBendPointRecord bend;
    ASSERT_NE(T_ReadBendPoint(8, bend), 0);
    EXPECT_EQ(bend.x, 16777217);  // exact beyond single precision
    KTracePointRecord arc;
    ASSERT_NE(T_ReadRecord(15, 2, arc), 0);
    EXPECT_NE(arc.flags & 16, 0);
    EXPECT_EQ(arc.width, 50000);
    KViaRecord via;
    ASSERT_NE(V_ReadVia(4, via), 0);
    EXPECT_EQ(via.padStack, 5);
    KComponentRecord comp;
    ASSERT_NE(C_ReadComponent(31, comp), 0);
    EXPECT_EQ(comp.layoutCompId, 41);
    EXPECT_EQ(comp.pageId, 1);
    EXPECT_EQ(OA_GetCount(C_CompTextArray(31)), 1);
    KItemRecord text;
    ASSERT_EQ(I_ReadItem(OA_Object(DB_LayoutTextArray(), 1), text), 8);
    EXPECT_EQ(Name(text.text), "Board \x80 text");
    EXPECT_EQ(Name(text.fontName), "Arial");
    ProjectLabel label;
    ReadProjectLabel(label);
    EXPECT_EQ(label.Revision, FixedText(QStringLiteral("Rev B"), 25));
    // The file holds the named entries of a list in its order: the list comes back without its gaps.
    EXPECT_EQ(store.LayoutCategories[0].Name, u"Top, copper");
    EXPECT_EQ(store.LayoutCategories[0].Number, 33);

    ASSERT_EQ(save(a2), 0);
    const QByteArray second = readAll(a2);
    EXPECT_EQ(second.size(), first.size());
    EXPECT_TRUE(second == first) << "first:\n" << first.constData() << "\nsecond:\n" << second.constData();
}

// Each colour category is named by its place in table 1 (0 to 31 schematic, 32 to 63 layout), where its
// colour is. Where a list skips places (the backgrounds are the last places, after a gap) a category's place
// in the list differs from its place in table 1: saved and loaded, table 1 is the same byte for byte and the
// lists hold the same entries. A list that skips no place is written as earlier versions wrote it.
TEST_F(ExchangeTest, CategoryColoursComeBackAtTheirOwnPlaceOfTableOne) {
    struct Case {
        const char* what;
        std::vector<CategoryEntry> schematic, layout;
        std::vector<const char*> records;  // the file's category records, in their order
    };
    const Case cases[] = {
        {"places skipped",
         {{QStringLiteral("Wire"), 0, 11, {}},
          {QStringLiteral("Format Outline"), 29, 12, {}},
          {QStringLiteral("Background"), 31, 13, {}}},
         {{QStringLiteral("Top"), 32, 14, {}},
          {QStringLiteral("Airgaps"), 60, 15, {}},
          {QStringLiteral("Background"), 63, 16, {}}},
         {"0010, 0,Wire, 11", "0010, 29,Format Outline, 12", "0010, 31,Background, 13", "0010, 32,Top, 14",
          "0010, 60,Airgaps, 15", "0010, 63,Background, 16"}},
        {"no place skipped",
         {{QStringLiteral("Wire"), 0, 21, {}}, {QStringLiteral("Bus \u00e4"), 1, 22, {}}},
         {{QStringLiteral("Top"), 32, 23, {}}},
         {"0010, 0,Wire, 21", "0010, 1,Bus \xe4, 22", "0010, 32,Top, 23"}},
    };
    BuildDesign();
    uint8_t* table = E_SysTable(1);
    ASSERT_NE(table, nullptr);
    // The bytes a new database holds: a place without a category keeps it through the load.
    const QByteArray fresh(reinterpret_cast<const char*>(table), 64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray expected = fresh;
        auto fill = [&](std::array<CategoryEntry, 32>& list, const std::vector<CategoryEntry>& entries) {
            list.fill(CategoryEntry{});
            std::copy(entries.begin(), entries.end(), list.begin());
            for (const CategoryEntry& e : entries) expected[e.Number] = char(e.Colour);
        };
        fill(store.SchematicCategories, c.schematic);
        fill(store.LayoutCategories, c.layout);
        E_MemCopy(table, expected.constData(), 64);
        const QString a = path(QStringLiteral("Categories.OPA"));
        ASSERT_EQ(save(a), 0);
        const QByteArray file = readAll(a);
        QList<QByteArray> records;
        for (const QByteArray& line : file.split('\n'))
            if (line.startsWith("0010,")) records.append(line.chopped(1));
        ASSERT_EQ(size_t(records.size()), c.records.size()) << file.constData();
        for (size_t i = 0; i < c.records.size(); ++i)
            EXPECT_EQ(records[qsizetype(i)].toStdString(), c.records[i]);

        // Loaded over lists that hold more (and other) entries: the file's lists replace them whole.
        for (CategoryEntry& e : store.SchematicCategories) e = {QStringLiteral("Left over"), 5, 3, {}};
        store.LayoutCategories[20] = {QStringLiteral("Left over"), 60, 3, {}};
        ASSERT_EQ(load(file), 0);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(E_SysTable(1)), 64).toHex().toStdString(),
                  expected.toHex().toStdString());
        for (int l = 0; l < 2; ++l) {
            const auto& list = l == 0 ? store.SchematicCategories : store.LayoutCategories;
            const auto& want = l == 0 ? c.schematic : c.layout;
            for (size_t i = 0; i < 32; ++i) {
                const CategoryEntry e = i < want.size() ? want[i] : CategoryEntry{};
                EXPECT_EQ(list[i].Name.toStdString(), e.Name.toStdString()) << "list " << l << " entry " << i;
                EXPECT_EQ(list[i].Number, e.Number) << "list " << l << " entry " << i;
                EXPECT_EQ(list[i].Colour, e.Colour) << "list " << l << " entry " << i;
            }
        }
        // Saved again from the circuit and page the file names as current, as File > Load ASCII leaves them.
        ASSERT_GT(DB_SetCurHier(reader->RestoreHierId), 0);
        ASSERT_GT(DB_SetCurPage(reader->RestorePageId), 0);
        ASSERT_EQ(save(path(QStringLiteral("Again.OPA"))), 0);
        const QByteArray again = readAll(path(QStringLiteral("Again.OPA")));
        EXPECT_TRUE(again == file) << "first:\n" << file.constData() << "\nsecond:\n" << again.constData();
    }
}

// A load that fails leaves the main program's category lists as they were.
TEST_F(ExchangeTest, AFailedLoadLeavesTheCategoryListsAsTheyWere) {
    BuildDesign();
    ASSERT_EQ(save(path(QStringLiteral("A.OPA"))), 0);
    QByteArray damaged = readAll(path(QStringLiteral("A.OPA")));
    damaged.replace("9999,End", "1234, 1\r\n9999,End");
    store.SchematicCategories[0] = {QStringLiteral("Kept"), 0, 7, {}};
    store.LayoutCategories.fill(CategoryEntry{});
    platform.script().onMessageBox(ui::containing(QStringLiteral("ASCII load error: ")));
    EXPECT_EQ(load(damaged), 1);
    EXPECT_EQ(store.SchematicCategories[0].Name, u"Kept");
    EXPECT_EQ(store.SchematicCategories[0].Colour, 7);
    EXPECT_EQ(store.LayoutCategories[1].Name, u"");
}

TEST_F(ExchangeTest, DamagedFilesAreRefusedWithTheirLine) {
    BuildDesign();
    const QString a = path(QStringLiteral("A.OPA"));
    ASSERT_EQ(save(a), 0);
    const QByteArray good = readAll(a);
    const QList<QByteArray> lines = good.split('\n');
    auto lineOf = [&](const char* code) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(code)) return i;
        return -1;
    };
    auto replaced = [&](int at, const QByteArray& with) {
        QList<QByteArray> l = lines;
        l[at] = with;
        return l.join('\n');
    };
    const int via = lineOf("1300"), group = lineOf("0202"), net = lineOf("1100");
    ASSERT_GT(via, 0);
    const struct {
        const char* what;
        QByteArray file;
        int line;  // the line the message names
        const char* kind;
        const char* shows = nullptr;  // the offending line as the message quotes it
    } table[] = {
        {"no header", good.mid(good.indexOf('\n') + 1), 1, "Incorrect record sequence"},
        {"a second header", replaced(1, lines[0]), 2, "Incorrect record sequence"},
        {"an unknown code", replaced(1, "1234, 1\r"), 2, "Unrecognized record type", "1234, 1"},
        {"a wrong field count", replaced(net, lines[net].trimmed() + ", 7\r"), net + 1, "Invalid record"},
        {"a group out of sequence", replaced(group, "0202, 2,\"G1\",\"GA\", 2\r"), group + 1,
         "Incorrect record sequence"},
        {"a text field for an id", replaced(net, "1100,eleven, 0,\"N\", 0\r"), net + 1, "Invalid record"},
        {"a via without padstack", replaced(via, "1300, 2, 2, 300000, 300000, 0, 4\r"), via + 1,
         "Invalid record", "1300, 2, 2, 300000, 300000, 0, 4"},
        {"no end record", good.left(good.lastIndexOf("9999")), int(lines.size()) - 1, "Invalid record"},
        {"a byte attribute beyond 255",
         replaced(lineOf("2501"), "2501, 6, 3, 0, 1, 2, 256, 0, 600, 0, 0, 10, 12,\"R1\",\"\"\r"),
         lineOf("2501") + 1, "Invalid record"},
        {"a pin without group", replaced(group, "0203, 1,\"A\"\r"), group + 1, "Invalid record"},
        {"a circuit named as another", replaced(lineOf("1000, 99"), "1000, 98,MAINHIER, 0, 0, 0, 0\r"),
         lineOf("1000, 99") + 1, "Incorrect record sequence"},
    };
    const QString named = path(QStringLiteral("Damaged.OPA"));
    for (const auto& t : table) {
        // Checked before the open design is freed: refused alike, the open design left as it is.
        writeFile(named, t.file);
        DB_DiscardDataBase();
        ASSERT_TRUE(model->CreateEmptyProject());
        const int32_t open = DB_DataBase();
        platform.script().clearScript();
        platform.script().onMessageBox(ui::containing(QStringLiteral("ASCII load error: ")));
        const size_t earlier = platform.script().record().size();
        const int32_t status = loadChecked(named);
        ASSERT_NE(status, -1) << t.what;
        EXPECT_EQ(status, 1) << t.what;
        EXPECT_EQ(DB_DataBase(), open) << t.what;
        ASSERT_EQ(platform.script().record().size(), earlier + 1) << t.what;
        const ui::Shown checkedShown = platform.script().record().back();

        platform.script().clearScript();
        platform.script().onMessageBox(ui::containing(QStringLiteral("ASCII load error: ")));
        const size_t before = platform.script().record().size();
        EXPECT_EQ(load(t.file), 1) << t.what;
        ASSERT_EQ(platform.script().record().size(), before + 1) << t.what;
        const ui::Shown& shown = platform.script().record().back();
        EXPECT_EQ(checkedShown.title, shown.title) << t.what;
        EXPECT_EQ(checkedShown.text, named + QStringLiteral("\r\n") + shown.text) << t.what;
        EXPECT_TRUE(shown.title.endsWith(QString::fromLatin1(t.kind)))
            << t.what << ": " << shown.title.toStdString();
        EXPECT_TRUE(shown.text.startsWith(QStringLiteral("%1: ").arg(t.line)))
            << t.what << ": " << shown.text.toStdString();
        if (t.shows) {
            EXPECT_TRUE(shown.text.contains(QString::fromLatin1(t.shows)))
                << t.what << ": " << shown.text.toStdString();
        }
    }
}

// What the kernel would refuse as the design is made, where the file alone decides it (an id in use, a name
// another circuit or page holds, what the file never made), the checks made before the open design is freed
// refuse alike with the load's own message: the open project stays open under the same handle. The same ids
// in another circuit are no refusal.
TEST_F(ExchangeTest, RefusalsTheFileAloneDecidesLeaveTheOpenProjectOpen) {
    BuildDesign();
    const QString a = path(QStringLiteral("A.OPA"));
    ASSERT_EQ(save(a), 0);
    const QList<QByteArray> lines = readAll(a).split('\n');
    auto lineOf = [&](const char* start) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(start)) return i;
        ADD_FAILURE() << start;
        return 0;
    };
    // The file with a line put before the first line that starts so, or in its place; the line's number.
    auto changed = [&](const char* start, const QByteArray& with, bool replace, int& at) {
        QList<QByteArray> l = lines;
        at = lineOf(start);
        if (replace)
            l[at] = with + '\r';
        else
            l.insert(at, with + '\r');
        ++at;
        return l.join('\n');
    };
    const struct {
        const char* what;
        const char* at;
        QByteArray with;
        bool replace;
        const char* kind;  // nullptr: loaded
    } table[] = {
        {"a symbol id in use", "0200", "0100, 7, 0,\"OTHER\", 0, 0", false, "Invalid record"},
        {"a part id in use", "1000, 1,", "0200, 4, 0,\"P2\",\"X\",\"Y\", 0, 0", false, "Invalid record"},
        {"a pin before any part", "0200", "0201, 9,\"X\"", false, "Invalid record"},
        {"a net id in use", "1200", "1100, 11, 0,\"N\", 0", false, "Invalid record"},
        {"a node id another net of the circuit holds", "1200", "1101, 21, 0, 0, 0, 0, 0", false,
         "Invalid record"},
        {"a bus member no net of the file", "1201, 1,", "1201, 1, 13", true, "Invalid record"},
        {"an arc written as a straight trace record", "1602", "1601, 16, 6, 1, 25400, 0, 0, 0", false,
         "Invalid record"},
        {"a component beyond the drawing area", "2500",
         "2500, 31, 0,\"R1\", 220000001, 508000, 7, 4, 41, 1, 1, 0, 0, 1", true, "Invalid record"},
        {"a branch record of no kind", "2602", "2601, 0, 51, 0, 0", false, "Invalid record"},
        {"a junction id in use in its circuit", "1001, 1", "2400, 52, 1, 2, 0, 0", false, "Invalid record"},
        {"a page named as another", "2000, 2,", "2000, 2,MAINPAGE, 0, 0, 0, 0, 0, 0, 0, 0", true,
         "Incorrect record sequence"},
        {"a page the file never made", "1001, 1", "1001, 7", true, "Invalid record"},
        {"a component in a circuit without pages", "2000, 3,",
         "2500, 32, 0,\"R2\", 0, 0, 7, 4, 0, 0, 1, 0, 0, 1", false, "Invalid record"},
        {"a circuit id beyond those the kernel takes", "9999", "1000, 100,EXTRA, 0, 0, 0, 0", false,
         "Invalid record"},
        {"a circuit named as another at the end", "9999", "1000, 2,POWER, 0, 0, 0, 0", false,
         "Incorrect record sequence"},
        {"a via padstack id in use", "0100, 7,", "0030, 3, 0, 1, 0", false, "Invalid record"},
        {"a symbol pin out of place", "0101, 2,", "0101, 4, 0, 0, 0,\"C\", 0, 0, 0, 3,\"c\"", true,
         "Invalid record"},
        {"a symbol text of no kind", "0104", "0103, 9, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1, 0, 0, 0", false,
         "Invalid record"},
        {"a via id in use", "1400", "1300, 4, 4, 0, 0, 0, 5", false, "Invalid record"},
        {"a board component text after a circuit without one", "2000, 3,",
         "1502, 6, 65539, 2, 5000, 6000, 1, 0, 25400, 0, 90000, 10, 12,\"R1\",\"\"", false, "Invalid record"},
        {"a net and node under ids another circuit holds", "2000, 3,",
         "1100, 11, 0,\"N\", 0\r\n1101, 21, 0, 0, 0, 0, 0", false, nullptr},
        {"a circuit renamed under its own id", "1000, 99,", "1000, 99,OTHER, 0, 0, 0, 0", true, nullptr},
    };
    const QString named = path(QStringLiteral("Refused.OPA"));
    for (const auto& t : table) {
        SCOPED_TRACE(t.what);
        int at = 0;
        const QByteArray file = changed(t.at, t.with, t.replace, at);
        writeFile(named, file);
        DB_DiscardDataBase();
        ASSERT_TRUE(model->CreateEmptyProject());
        const int32_t open = DB_DataBase();
        platform.script().clearScript();
        if (t.kind) platform.script().onMessageBox(ui::containing(QStringLiteral("ASCII load error: ")));
        const size_t earlier = platform.script().record().size();
        const int32_t status = loadChecked(named);
        ASSERT_NE(status, -1);
        if (!t.kind) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(platform.script().record().size(), earlier);
            continue;
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(DB_DataBase(), open);
        ASSERT_EQ(platform.script().record().size(), earlier + 1);
        const ui::Shown checkedShown = platform.script().record().back();

        // The load without the checks refuses the same line where the kernel refuses it.
        platform.script().clearScript();
        platform.script().onMessageBox(ui::containing(QStringLiteral("ASCII load error: ")));
        const size_t before = platform.script().record().size();
        EXPECT_EQ(load(file), 1);
        ASSERT_EQ(platform.script().record().size(), before + 1);
        const ui::Shown& shown = platform.script().record().back();
        EXPECT_EQ(checkedShown.title, shown.title);
        EXPECT_EQ(checkedShown.text, named + QStringLiteral("\r\n") + shown.text);
        EXPECT_TRUE(shown.title.endsWith(QString::fromLatin1(t.kind))) << shown.title.toStdString();
        EXPECT_TRUE(shown.text.startsWith(QStringLiteral("%1: ").arg(at))) << shown.text.toStdString();
    }
}

// The checks made before the open design is freed never refuse what the load takes, and what the load refuses
// for a field count or a number they refuse alike, with the same message: every line of a saved file with a
// field added, its last field taken away, or its second field no number.
TEST_F(ExchangeTest, TheChecksBeforeTheOpenDesignIsFreedRefuseWhatTheLoadRefusesAlike) {
    BuildDesign();
    AttachFiles();
    const QString a = path(QStringLiteral("A.OPA")), named = path(QStringLiteral("Changed.OPA"));
    ASSERT_EQ(save(a), 0);
    const QList<QByteArray> lines = readAll(a).split('\n');
    int refusedByChecks = 0, refusedWithDesign = 0;
    // Each message takes its default answer; what was shown is compared.
    platform.script().setLenient(true);
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype lastComma = line.lastIndexOf(','), secondField = line.indexOf(',');
        const QByteArray changed[] = {line + ", 7", lastComma < 0 ? line : line.left(lastComma),
                                      secondField < 0 ? line
                                                      : line.left(secondField + 1) + "x" +
                                                            line.mid(line.indexOf(',', secondField + 1))};
        for (const QByteArray& with : changed) {
            SCOPED_TRACE(with.constData());
            QList<QByteArray> l = lines;
            l[i] = with + '\r';
            const QByteArray file = l.join('\n');
            writeFile(named, file);
            DB_DiscardDataBase();
            ASSERT_TRUE(model->CreateEmptyProject());
            const int32_t open = DB_DataBase();
            const size_t earlier = platform.script().record().size();
            const int32_t status = loadChecked(named);
            ASSERT_NE(status, -1);
            const bool freed = DB_DataBase() != open;
            const QStringList shown = [&] {
                QStringList texts;
                for (size_t k = earlier; k < platform.script().record().size(); ++k)
                    texts << platform.script().record()[k].title + u'|' + platform.script().record()[k].text;
                return texts;
            }();
            const size_t before = platform.script().record().size();
            reader.reset();
            EXPECT_EQ(load(file), status);
            QStringList plain;
            for (size_t k = before; k < platform.script().record().size(); ++k)
                plain << platform.script().record()[k].title + u'|' + named + QStringLiteral("\r\n") +
                             platform.script().record()[k].text;
            EXPECT_EQ(shown, plain);
            // Refused by the checks: the open design is never freed.
            if (status == 1 && !freed) ++refusedByChecks;
            if (status == 1 && freed) ++refusedWithDesign;
            EXPECT_TRUE(status != 0 || freed);
        }
    }
    // A field count or a number is the checks' own: no such change reaches the design.
    EXPECT_GT(refusedByChecks, 0);
    EXPECT_EQ(refusedWithDesign, 0);
}

// A read that fails halfway ends the load as a damaged file does: the file named with why, no record made of
// the part line before the failure, and a failed status for the window to bring the open design back.
TEST_F(ExchangeTest, AReadThatFailsHalfwayEndsTheLoadAsADamagedFileDoes) {
    BuildDesign();
    const QString a = path(QStringLiteral("A.OPA"));
    ASSERT_EQ(save(a), 0);
    const QByteArray text = readAll(a);
    const qsizetype lines = text.count('\n');
    // Cut inside a line, a few lines in, and at the last line end before the end record.
    const qint64 cuts[] = {text.indexOf('\n', 200) - 3, qint64(text.lastIndexOf("9999"))};
    for (const qint64 cut : cuts) {
        SCOPED_TRACE(cut);
        FailingDevice device(text, cut);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        AsciiProjectReader reader(ctx, run, &store);
        reader.FileName = a;
        platform.script().clearScript();
        platform.script().onMessageBox(ui::containing(QStringLiteral("Can't read file: ")));
        const size_t shown = platform.script().record().size();
        int32_t status = -1;
        reader.LoadAsciiRecords(status, device);
        EXPECT_EQ(status, 1);
        ASSERT_EQ(platform.script().record().size(), shown + 1);
        EXPECT_EQ(platform.script().record().back().text,
                  QStringLiteral("Can't read file: ") + a + QStringLiteral("\r\nDisk failed"));
        EXPECT_EQ(reader.LinesRead, text.left(cut).count('\n'));
        EXPECT_LT(reader.LinesRead, lines);
    }
}

// The load of a file by its name: refused before the open design is touched when the file is no project
// file at all, read in full otherwise.
TEST_F(ExchangeTest, ALoadByNameRefusesWhatIsNoFileBeforeTheOpenDesignIsTouched) {
    BuildDesign();
    const QString a = path(QStringLiteral("A.OPA"));
    ASSERT_EQ(save(a), 0);
    const int32_t open = DB_DataBase();
    const int32_t nets = OM_GetCount(DB_NetMap());
    const struct {
        QString file;
        const char* error;
    } refused[] = {{path(QStringLiteral("missing.OPA")), "File not found"},
                   {path(QString()), "Path/File access error"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.file.toStdString());
        AsciiProjectReader reader(ctx, run, &store);
        int32_t status = -1;
        QString error;
        EXPECT_FALSE(reader.LoadAsciiFile(status, r.file, error));
        EXPECT_EQ(error, QString::fromLatin1(r.error));
        EXPECT_EQ(DB_DataBase(), open);
        EXPECT_EQ(OM_GetCount(DB_NetMap()), nets);
    }
    // Read whole, with or without the checks made before the open design is freed.
    for (const bool checkFirst : {false, true}) {
        SCOPED_TRACE(checkFirst);
        const int32_t replaced = DB_DataBase();
        AsciiProjectReader reader(ctx, run, &store);
        reader.CheckFirst = checkFirst;
        int32_t status = -1;
        QString error;
        ASSERT_TRUE(reader.LoadAsciiFile(status, a, error));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(reader.FileName, a);
        EXPECT_EQ(reader.LinesRead, readAll(a).count('\n'));
        EXPECT_NE(DB_DataBase(), replaced);
        // The circuit and page the file names are made current as the load window does.
        ASSERT_NE(DB_SetCurHier(reader.RestoreHierId), 0);
        ASSERT_NE(DB_SetCurPage(reader.RestorePageId), 0);
        const QString a2 = path(QStringLiteral("A2.OPA"));
        ASSERT_EQ(save(a2), 0);
        EXPECT_EQ(readAll(a2), readAll(a));
    }
}

// Lines of every length from a few bytes to beyond the 64 searched for a line end at once, standing at every
// place of the pieces the file is read in (commas inside quoted names, blanks at their ends, lines ending on
// a piece's edge), load whole, with or without the checks made before the open design is freed.
TEST_F(ExchangeTest, LinesOfEveryLengthAndPlaceInTheReadPiecesLoadWhole) {
    QByteArray text = "0001,Lines,1.0, 1, 1,$NT20$\r\n";
    std::vector<QByteArray> names;
    for (int id = 1; id <= 3000; ++id) {
        // A name of 3 to 33 bytes, and the net's last field (a number no load reads) 2 to 152 bytes long.
        QByteArray name = "N" + QByteArray::number(id) + ",";
        name += QByteArray(std::max<qsizetype>(0, 3 + id % 31 - name.size()), 'x');
        const QByteArray last = " " + QByteArray(id * 7 % 151, '0') + "1";
        // Some names with blanks at one end or both, which the net's name goes without.
        const QByteArray blanks[] = {"", " ", "\t ", ""};
        const QByteArray written = blanks[id % 4] + name + blanks[id / 4 % 4];
        text += "1100, " + QByteArray::number(id) + ", 0,\"" + written + "\"," + last + "\r\n";
        names.push_back(name);
    }
    text += "9999,End\r\n";
    ASSERT_GT(text.size(), 3 * 32768);
    auto loaded = [&] {
        if (DB_SetCurHier(1) == 0) return false;
        for (int id = 1; id <= int(names.size()); ++id) {
            KNetRecord net;
            if (N_ReadNet(id, net) == 0 || Name(net.name) != names[size_t(id - 1)]) {
                ADD_FAILURE() << "net " << id;
                return false;
            }
        }
        return true;
    };
    ASSERT_EQ(load(text), 0);
    EXPECT_EQ(reader->LinesRead, text.count('\n'));
    EXPECT_TRUE(loaded());
    const QString file = path(QStringLiteral("Lines.OPA"));
    writeFile(file, text);
    EXPECT_EQ(loadChecked(file), 0);
    EXPECT_TRUE(loaded());
}

// Whether a UTF-8 editor wrote the file is decided by the whole file, also where its first byte beyond ASCII
// comes far into it (past the pieces read before) and a byte that is no UTF-8 comes only after that.
TEST_F(ExchangeTest, TheWholeFileDecidesItsLettersWhereverItsFirstByteBeyondAsciiStands) {
    BuildDesign();
    const QString a = path(QStringLiteral("A.OPA"));
    ASSERT_EQ(save(a), 0);
    // The design's own 8-bit letters (none of them UTF-8) are made plain: the lines added decide.
    QByteArray saved = readAll(a);
    for (char& c : saved)
        if (uchar(c) >= 0x80) c = 'x';
    const qsizetype end = saved.lastIndexOf("9999,");
    ASSERT_GT(end, 0);
    // Labels of the project: read, and the last one kept, whatever the records between them.
    QByteArray padding;
    while (padding.size() < (qsizetype(1) << 17)) padding += "0002,Padding of plain letters\r\n";
    const struct {
        QByteArray late;  // a description after the name, before the end record
        QByteArray name;  // the circuit's name as loaded
    } table[] = {
        {"0002,Plain\r\n",
         "PR\xdc"
         "F"},
        {"0002,Ann\xe9\r\n",
         "PR\xc3\x9c"
         "F"},  // a byte no UTF-8 holds: the file's bytes are its letters
    };
    for (const auto& t : table) {
        for (const bool checkFirst : {false, true}) {
            SCOPED_TRACE(t.late.constData());
            SCOPED_TRACE(checkFirst);
            const QString file = path(QStringLiteral("U.OPA"));
            QFile::remove(file);
            writeFile(file, saved.first(end) + padding +
                                "1000, 98,PR\xc3\x9c"
                                "F, 0, 0, 0, 0\r\n" +
                                padding + t.late + saved.sliced(end));
            AsciiProjectReader reader(ctx, run, &store);
            reader.CheckFirst = checkFirst;
            int32_t status = -1;
            QString error;
            ASSERT_TRUE(reader.LoadAsciiFile(status, file, error));
            ASSERT_EQ(status, 0);
            EXPECT_EQ(Name(O_GetName(OM_Object(DB_HierarchyMap(), 98))), t.name);
        }
    }
}

TEST_F(ExchangeTest, ASaveThatCannotWriteLeavesNoFile) {
    BuildDesign();
    // A cancelled run and a folder that does not take files both leave nothing behind.
    run.Cancel = true;
    const QString cancelled = path(QStringLiteral("C.OPA"));
    {
        AsciiProjectWriter writer(ctx, run, &store);
        int32_t status = -1;
        writer.SaveAsciiProject(status, cancelled);
        EXPECT_EQ(status, 2);
    }
    EXPECT_FALSE(QFileInfo::exists(cancelled));
    run.Cancel = false;
    const QString nowhere = path(QStringLiteral("missing/folder/X.OPA"));
    AsciiProjectWriter writer(ctx, run, &store);
    int32_t status = -1;
    platform.script().onMessageBox(ui::containing(QStringLiteral("Can't create/write to file: ")));
    writer.SaveAsciiProject(status, nowhere);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

// A save that cannot write names the file and says why: a name planted as a link, FIFO or folder, and a
// disk that fills up halfway (a file size limit stands in for the full disk). No file is left behind.
TEST_F(ExchangeTest, ASaveRefusedNamesTheFileAndTheReason) {
    BuildDesign();
    writeFile(path(QStringLiteral("private.txt")), "precious data");
    ASSERT_EQ(::symlink("private.txt", QFile::encodeName(path(QStringLiteral("L.OPA"))).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("F.OPA"))).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("D.OPA"))));
    struct Case {
        const char* name;
        const char* reason;
        rlim_t sizeLimit;
    } cases[] = {{"L.OPA", "Path/File access error", RLIM_INFINITY},
                 {"F.OPA", "Path/File access error", RLIM_INFINITY},
                 {"D.OPA", "Path/File access error", RLIM_INFINITY},
                 {"FULL.OPA", "Disk full", 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = path(QString::fromLatin1(c.name));
        const QFileInfo before(target);
        platform.script().clearRecord();
        platform.script().onMessageBox(ui::containing(QStringLiteral("Can't create/write to file: ")));
        AsciiProjectWriter writer(ctx, run, &store);
        int32_t status = -1;
        {
            FileSizeLimit limit(c.sizeLimit);
            writer.SaveAsciiProject(status, target);
        }
        EXPECT_EQ(status, 1);
        ASSERT_FALSE(platform.script().record().empty());
        const QString shown = platform.script().record().back().text;
        EXPECT_TRUE(shown.contains(target)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QLatin1String(c.reason))) << shown.toStdString();
        EXPECT_EQ(QFileInfo(target).exists(), before.exists());
        EXPECT_EQ(QFileInfo(target).isSymLink(), before.isSymLink());
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".tmp~")));
    }
    EXPECT_EQ(readAll(path(QStringLiteral("private.txt"))), QByteArray("precious data"));
}

// The design open before a load comes back whole after the load failed: written to a temporary file, kept in
// memory when no temporary file can be made, or kept in memory as it is where there is room for it.
TEST_F(ExchangeTest, AFailedLoadBringsTheKeptDesignBackWholeFromDiskOrMemory) {
    BuildDesign();
    const QString before = path(QStringLiteral("Before.OPA")), after = path(QStringLiteral("After.OPA"));
    ASSERT_EQ(save(before), 0);
    QByteArray damaged = readAll(before);
    damaged.replace("9999,End", "1234, 1\r\n9999,End");
    const QByteArray keptTemp = qgetenv("TMPDIR");
    const QString temp = path(QStringLiteral("temp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    auto copies = [&] { return QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(); };
    // The project file that holds the open design, for the way that opens it again.
    const QString projectFile = path(QStringLiteral("Open.OPB"));
    // What the design answers by name and by pin, in both views: brought back, the same.
    auto lookUps = [] {
        std::vector<int32_t> a;
        for (const char* name : {"R1", "R1 board", "A,B", "Say \"hi\"", "DATA BUS"})
            for (const int32_t map : {DB_SchCompMap(), DB_LayCompMap(), DB_NetMap(), DB_BusMap()})
                a.push_back(OM_FindName(map, name));
        for (const int32_t view : {0, 1}) {
            N_SetNodeView(view);
            for (const int32_t comp : {31, 41})
                for (int32_t entry = 1; entry <= 2; ++entry) {
                    int32_t net = -1;
                    a.push_back(N_FindCompEntry(comp, entry, net));
                    a.push_back(net);
                }
        }
        N_SetNodeView(0);
        a.push_back(GetFreeID(3));
        return a;
    };
    const std::vector<int32_t> answered = lookUps();
    EXPECT_EQ(answered[0], 31);  // what is looked up is there
    enum class Way { Disk, NoDisk, Memory, ItsFile };
    for (const Way way : {Way::Disk, Way::NoDisk, Way::Memory, Way::ItsFile}) {
        const bool onDisk = way == Way::Disk;
        SCOPED_TRACE(onDisk               ? "written to a temporary file"
                     : way == Way::NoDisk ? "kept in memory, no temporary file"
                     : way == Way::Memory ? "kept in memory"
                                          : "opened again from its project file");
        if (way == Way::ItsFile) {
            ASSERT_NE(DB_SaveDataBase(QFile::encodeName(projectFile).constData()), 0);
        }
        qputenv("TMPDIR",
                QFile::encodeName(way == Way::NoDisk ? path(QStringLiteral("missing/folder")) : temp));
        KeptDesign kept;
        ASSERT_TRUE(way == Way::Memory    ? kept.KeepInMemory()
                    : way == Way::ItsFile ? kept.KeepAsItsFile(projectFile)
                                          : kept.Keep());
        EXPECT_EQ(kept.KeptAsFile(), way == Way::ItsFile);
        // Read back from a file after a failure: the load checks the file before it frees the design.
        if (way != Way::NoDisk) {
            EXPECT_EQ(kept.ReadBackFromFile(), way != Way::Memory);
        }
        if (keptTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", keptTemp);
        EXPECT_EQ(copies(), onDisk ? 1 : 0);
        platform.script().onMessageBox(ui::containing(QStringLiteral("ASCII load error: ")));
        ASSERT_EQ(load(damaged), 1);
        ASSERT_TRUE(kept.BringBack());
        EXPECT_EQ(copies(), 0);
        EXPECT_EQ(lookUps(), answered);
        ASSERT_EQ(save(after), 0);
        EXPECT_EQ(readAll(after), readAll(before));
    }
    // A design never replaced stays open as it is; with nothing open there is nothing to bring back.
    for (const Way way : {Way::Disk, Way::Memory, Way::ItsFile}) {
        SCOPED_TRACE(int(way));
        auto keep = [&](KeptDesign& kept) {
            return way == Way::Memory    ? kept.KeepInMemory()
                   : way == Way::ItsFile ? kept.KeepAsItsFile(projectFile)
                                         : kept.Keep();
        };
        if (DB_DataBase() == 0) {
            ASSERT_TRUE(model->CreateEmptyProject());
        }
        const int32_t open = DB_DataBase();
        KeptDesign kept;
        ASSERT_TRUE(keep(kept));
        EXPECT_TRUE(kept.BringBack());
        EXPECT_EQ(DB_DataBase(), open);
        DB_DiscardDataBase();
        EXPECT_FALSE(keep(kept));
        EXPECT_FALSE(kept.BringBack());
    }
    // No project file, nothing to open again.
    KeptDesign kept;
    ASSERT_TRUE(model->CreateEmptyProject());
    EXPECT_FALSE(kept.KeepAsItsFile(path(QStringLiteral("none.OPB"))));
    EXPECT_FALSE(kept.KeptAsFile());
}

// Every named file of the design's objects (the thermal records of a part and a layout component, SPICE
// records of circuits and components, EM records of nets of the same id in two circuits, the database's own
// records, an empty file, one of many records) comes back from a save and a load into a fresh project under
// its owner, id, name and status word, byte for byte. The label's password never goes into the file. What
// comes before the end record is what the file held without them: a reader that stops there reads the
// design as before.
TEST_F(ExchangeTest, AttachedFilesComeBackByteForByteAfterTheEndRecord) {
    BuildDesign();
    AddNetOfTheSameId();
    const QString plain = path(QStringLiteral("Plain.OPA")), a = path(QStringLiteral("A.OPA")),
                  a2 = path(QStringLiteral("A2.OPA"));
    ASSERT_EQ(save(plain), 0);
    AttachFiles(true);
    const std::map<std::string, QByteArray> files = AttachedFileContents();
    // A read position is its file's user's: the save gives it back.
    const int32_t lc = L_Component(41), thermo = OM_FindName(O_GetFileMap(lc), "$PART_THERMO_LC");
    ASSERT_EQ(FO_Seek(lc, thermo, 8, 0), 8);
    ASSERT_EQ(save(a), 0);
    int32_t package = 0;
    ASSERT_EQ(FO_Read(lc, thermo, &package, 4), 4);
    EXPECT_EQ(package, 39);

    const QByteArray text = readAll(a);
    const qsizetype end = text.indexOf("\r\n9999,End\r\n") + 12;
    ASSERT_GT(end, 12);
    EXPECT_EQ(text.left(end), readAll(plain));
    // One 9000 record a file, a 9001 record for each 512 bytes begun; the count at the end.
    qsizetype records = 0;
    for (const auto& [key, bytes] : files) records += (bytes.size() + 511) / 512;
    EXPECT_TRUE(text.endsWith("\r\n9009, " + QByteArray::number(qsizetype(files.size())) + "\r\n"))
        << text.right(40).constData();
    EXPECT_EQ(text.count("\r\n9000,"), qsizetype(files.size()));
    EXPECT_EQ(text.count("\r\n9001,"), records);
    const QList<QByteArray> expected = {
        "9000, 3, 0, 4, 1, 0,\"$PART_THERMO\", 40\r\n9001," +
            partThermalRecord(39, 0.1, 1.5, 40.0, 150.0).toHex().toUpper() + "\r\n",
        "9000, 6, 1, 41, 1, 0,\"$PART_THERMO_LC\", 76\r\n9001," +
            componentThermalRecord(39, 2.5, 50, 1.75).toHex().toUpper() + "\r\n",
        "9000, 5, 1, 31, 2, 1,\"Odd \"\"name\"\", 2\", 5\r\n9001,0D0A2C2200\r\n",
        "9000, 1, 1, 1, 2, 134,\"TN!SRPRN\", 31\r\n",
        "9000, 4, 99, 11, 1, 0,\"#EMANP9911\", 52\r\n",
        "9000, 1, 99, 99, 1, 0,\"MIXSIM_HIERMAP\", 0\r\n9000,",
        "9000, 6, 1, 41, 2, 0,\"BIG\", 70001\r\n9001,",
    };
    for (const QByteArray& lines : expected) EXPECT_TRUE(text.contains(lines)) << lines.constData();
    EXPECT_FALSE(text.contains("DBLABEL"));
    EXPECT_FALSE(text.contains("Geheim"));

    // Into a fresh project: every file as it was, the label without password, the circuit and page current
    // at the end as a file without attached files leaves them.
    ASSERT_EQ(load(readAll(plain)), 0);
    const int32_t hier = DB_CurHier(), page = DB_CurPage();
    DB_DiscardDataBase();
    ASSERT_TRUE(model->CreateEmptyProject());
    ASSERT_EQ(load(text), 0);
    EXPECT_EQ(AttachedFileDifferences(files, AttachedFileContents()), "");
    EXPECT_EQ(DB_CurHier(), hier);
    EXPECT_EQ(DB_CurPage(), page);
    ProjectLabel label;
    ReadProjectLabel(label);
    EXPECT_EQ(label.PasswordFlag, 0);
    EXPECT_EQ(label.Revision, FixedText(QStringLiteral("Rev B"), 25));
    // The header's circuit and page made current, as the load window does.
    ASSERT_EQ(DB_SetCurHier(reader->RestoreHierId), 1);
    ASSERT_EQ(DB_SetCurPage(reader->RestorePageId), 1);
    ASSERT_EQ(save(a2), 0);
    EXPECT_TRUE(readAll(a2) == text);
}

// After the end record only attached files are read: any other line there is left unread as before, and a
// file of another release's reader that stops at the end record reads the design alike. Attached files
// that were cut, changed or belong to nothing the design holds are refused with their line, by the checks
// before the open design is freed as by the load itself.
TEST_F(ExchangeTest, DamagedAttachedFilesAreRefusedWithTheirLine) {
    BuildDesign();
    AttachFiles();
    const QString a = path(QStringLiteral("A.OPA")), named = path(QStringLiteral("Damaged.OPA"));
    ASSERT_EQ(save(a), 0);
    const QByteArray good = readAll(a);
    for (const QByteArray& after : {QByteArray("Notes, after the end\r\n"), QByteArray("\r\n   \r\n")}) {
        SCOPED_TRACE(after.constData());
        const QByteArray plain = good.left(good.indexOf("\r\n9999,End\r\n") + 12);
        for (const QByteArray& file : {plain + after, good + after}) {
            writeFile(named, file);
            EXPECT_EQ(loadChecked(named), 0);
            EXPECT_EQ(load(file), 0);
        }
    }

    QList<QByteArray> lines = good.split('\n');
    lines.removeLast();  // after the last line end
    auto lineOf = [&](const QByteArray& start) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(start)) return i;
        return -1;
    };
    auto changed = [&](int at, const QList<QByteArray>& with) {
        QList<QByteArray> l = lines;
        l.remove(at);
        for (qsizetype k = 0; k < with.size(); ++k) l.insert(at + k, with[k] + '\r');
        return l.join('\n') + '\n';
    };
    const int part = lineOf("9000, 3, 0, 4,"), count = lineOf("9009,"), first = lineOf("9000,");
    ASSERT_GT(first, lineOf("9999,End"));
    ASSERT_GT(part, first);
    const QByteArray bytes = lines[part + 1].trimmed();
    ASSERT_TRUE(bytes.startsWith("9001,"));
    const struct {
        const char* what;
        QByteArray file;
        int line;  // the line the message names
        const char* kind;
    } table[] = {
        {"bytes missing from a file", changed(part + 1, {}), part + 2, "Invalid record"},
        {"more bytes than its length", changed(part + 1, {bytes + "00"}), part + 2, "Invalid record"},
        {"a digit that is no hexadecimal digit", changed(part + 1, {"9001,G" + bytes.mid(6)}), part + 2,
         "Invalid record"},
        {"an odd count of digits", changed(part + 1, {bytes.chopped(1)}), part + 2, "Invalid record"},
        {"a part the design lacks", changed(part, {"9000, 3, 0, 77, 1, 0,\"$PART_THERMO\", 40"}), part + 1,
         "Invalid record"},
        {"a length beyond any named file", changed(part, {"9000, 3, 0, 4, 1, 0,\"$PART_THERMO\", 16777217"}),
         part + 1, "Invalid record"},
        {"the database's label", changed(first, {"9000, 0, 0, 0, 9, 0,\"DBLABEL\", 0", lines[first]}),
         first + 1, "Invalid record"},
        {"a record of the design among the attached files", changed(part, {"1400, 9, 0, 0, 0", lines[part]}),
         part + 1, "Incorrect record sequence"},
        {"a whole file left out", changed(part, {}).replace(bytes + "\r\n", ""), count - 1, "Invalid record"},
        {"no end of the attached files", changed(count, {}), count + 1, "Invalid record"},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.what);
        writeFile(named, t.file);
        DB_DiscardDataBase();
        ASSERT_TRUE(model->CreateEmptyProject());
        const int32_t open = DB_DataBase();
        platform.script().clearScript();
        platform.script().onMessageBox(ui::containing(QStringLiteral("ASCII load error: ")));
        const size_t earlier = platform.script().record().size();
        EXPECT_EQ(loadChecked(named), 1);
        EXPECT_EQ(DB_DataBase(), open);
        ASSERT_EQ(platform.script().record().size(), earlier + 1);
        const ui::Shown checkedShown = platform.script().record().back();

        platform.script().clearScript();
        platform.script().onMessageBox(ui::containing(QStringLiteral("ASCII load error: ")));
        const size_t before = platform.script().record().size();
        EXPECT_EQ(load(t.file), 1);
        ASSERT_EQ(platform.script().record().size(), before + 1);
        const ui::Shown& shown = platform.script().record().back();
        EXPECT_EQ(checkedShown.title, shown.title);
        EXPECT_EQ(checkedShown.text, named + QStringLiteral("\r\n") + shown.text);
        EXPECT_TRUE(shown.title.endsWith(QString::fromLatin1(t.kind))) << shown.title.toStdString();
        EXPECT_TRUE(shown.text.startsWith(QStringLiteral("%1: ").arg(t.line))) << shown.text.toStdString();
    }
}

TEST_F(ExchangeTest, CancelDuringALargeLoadIsSeenBeforeTheNextLine) {
    QByteArray text = "0001,BIG,1.0, 1, 1,$NT20$\r\n";
    for (int i = 1; i <= 1000; ++i) text += "1400, " + QByteArray::number(i) + ", 0, 0, 0\r\n";
    text += "9999,End\r\n";
    int yields = 0;
    run.Yield = [&] {
        if (++yields == 3) run.Cancel = true;
    };
    EXPECT_EQ(load(text), 2);
    EXPECT_EQ(yields, 3);  // one yield every 101 lines
    EXPECT_EQ(reader->LinesRead, 303);
    EXPECT_EQ(OM_GetCount(DB_BendPointMap()), 302);
}

}  // namespace
}  // namespace oxl::main::testing
