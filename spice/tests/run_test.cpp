// A run from written netlist to imported results, with the engine run through the SPICE engine layer's SPcomm
// as the console runs it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

#include "oxlkrn/kernel.h"
#include "platform/engines/spice/spcomm.h"
#include "platform/testkit/ngspice_alone.h"
#include "platform/testkit/planted.h"
#include "shared/spicedata/demo_design.h"
#include "shared/spicedata/result_marks.h"
#include "shared/spicedata/run.h"
#include "spice/tests/fixtures/spice_demo.h"

using namespace oxl::spicedata;

namespace {

// Implements both sink interfaces, so one object can collect from SPcomm and also stand as the
// status or messages sink of RunSimulationAndImport. Text from either overload lands in the same
// list, in arrival order.
struct Lines : RunLineSink, oxl::oxspice::LineSink {
    void appendLine(const QString& line) override { all << line; }
    void appendLine(std::string_view line) override { all << QString::fromStdString(std::string(line)); }
    QStringList all;
};

// The console: every line through SPcomm.
class SpcommRunner : public EngineRunner {
public:
    // The lines go to SPcomm one by one in order, because later commands build on earlier ones:
    // the path, then the source, then the analysis. Output is forwarded only after the last line,
    // all status text before all messages, so the order within each stream holds but not the
    // interleaving between the two.
    void runLines(const QStringList& lines, RunLineSink& status, RunLineSink& messages) override {
        Lines s, m;
        for (const QString& l : lines) oxl::oxspice::SPcomm(l.toStdString(), s, m);
        for (const QString& l : s.all) status.appendLine(l);
        for (const QString& l : m.all) messages.appendLine(l);
    }
};

// Each test starts with the sample database built, MAINHIER as current circuit and its netlist
// written to a temporary folder as OXSPICE.CIR, the file the default engine commands load.
class RunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(BuildSpiceDemoForTest());
        work = tmp.path();
        const int32_t h = OM_FindName(DB_HierarchyMap(), "MAINHIER");
        ASSERT_NE(DB_SetCurHier(h), 0);
        NetlistRequest req;
        req.Title = QStringLiteral("MAINHIER");
        // Preset to nonzero, so the zero checked below can only come from the call itself.
        int32_t status = 1;
        NetlistError err;
        WriteSpiceNetlistFile(status, req, work + QStringLiteral("/OXSPICE.CIR"), err);
        ASSERT_EQ(status, 0);
        out = OM_FindName(DB_NetMap(), "OUT");
    }
    void TearDown() override {
        // SpcommRunner keeps no state between lines; the loaded circuit lives behind SPcomm and is
        // shut down here so that the next test starts without it.
        oxl::oxspice::ShutdownEngine();
        DB_DiscardDataBase();
    }
    // Builds the settings of one run. The kinds used here are 0 for no import, 1 for the waveform
    // viewer, 2 for the results table and 3 for kept files.
    RunVariables variables(int32_t kind, const QString& analysis) {
        RunVariables v;
        v.ResultsKind = kind;
        v.WorkFolder = work;
        // The whole text is compared, so "op" gives 5 and "tran 1e-5 2e-3" gives 9.
        v.CurrentAnalysis = analysis == u"op" ? 5 : 9;
        // The analysis stands at index 2, after the source command; a test that needs a command
        // between the two inserts it there.
        v.EngineCommands = {QStringLiteral("path=") + work,
                            QStringLiteral("source ") + work + QStringLiteral("/OXSPICE.CIR"), analysis};
        // The slashes and colons cannot stay in a file name: the kept files carry underscores
        // instead, 16:45:00 becoming 16_45_00, while the blank remains.
        v.DataSetName = QStringLiteral("TRAN_12/13/2026 16:45:00");
        return v;
    }
    QTemporaryDir tmp;
    QString work;
    int32_t out = 0;
    SpcommRunner engine;
    // Nothing clears these between runs, so a test that runs twice finds the lines of both.
    Lines status, messages;
};

TEST_F(RunTest, OperatingPointValuesReachTheMarks) {
    std::vector<ResultEntry> results;
    RunServices s;
    s.results = &results;
    bool claimed = false;
    // Records a call with either argument and grants it, so a wrong claim would show up in the
    // flag instead of stopping the run.
    s.setDiagramBusy = [&](bool) { return claimed = true; };
    int32_t st = -1;
    RunSimulationAndImport(st, variables(2, QStringLiteral("op")), engine, status, messages, s);
    ASSERT_EQ(st, 0) << messages.all.join(u'\n').toStdString();
    EXPECT_FALSE(claimed);  // an operating point does not take the waveform viewer
    ImportedResultsTable() = results;
    std::vector<ResultMark>& marks = ResultMarkList();
    marks.assign(1, ResultMark{});
    // Bit 2 asks for a net voltage and bit 128 says the mark has no value yet; the target is the
    // net's id, which serves as its node number in the results.
    marks[0].Flags = 2 | 128;
    marks[0].Target = out;
    EXPECT_EQ(ShowResultsAtMarks(MarkDrawing{}), 1);
    EXPECT_NEAR(marks[0].Value1, 1.0, 1e-6);
    // The mark list and the imported table outlive the fixture, so both are emptied for the tests
    // that follow.
    marks.clear();
    ImportedResultsTable().clear();
}

TEST_F(RunTest, TransientGoesToTheWaveformViewerUnlessItIsBusy) {
    RunServices s;
    int32_t points = 0;
    s.handOff.waveform = [&](const RawTables&, int32_t, int32_t n) { points = n; };
    bool busy = true;
    QStringList shown;
    // Only a claim made while the viewer is busy is refused: claim and busy both true give false,
    // and a release is always granted.
    s.setDiagramBusy = [&](bool claim) { return !(claim && busy); };
    s.showMessage = [&](const QString& m) { shown << m; };
    int32_t st = -1;
    const RunVariables v = variables(1, QStringLiteral("tran 1e-5 2e-3"));
    RunSimulationAndImport(st, v, engine, status, messages, s);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(points, 0);
    EXPECT_EQ(shown, QStringList{"Finish current operation for Waveform Viewer"});
    busy = false;
    // The same settings run again once the viewer is free, which shows that the refused run left
    // nothing behind that blocks a later one; st must go from 1 back to 0.
    RunSimulationAndImport(st, v, engine, status, messages, s);
    EXPECT_EQ(st, 0);
    // A step of 1e-5 up to 2e-3 is nominally 200 steps, but the engine picks its own time points,
    // so only a loose lower bound is checked.
    EXPECT_GT(points, 10);
}

TEST_F(RunTest, KeptResultFilesGetUniqueNames) {
    RunVariables v = variables(3, QStringLiteral("op"));
    v.AllAnalysesRun = true;
    // Asks for the .OUT file beside the .RAW one; both files of a run must get the same number.
    v.StandardOutputWanted = 1;
    RunServices s;
    int32_t st = -1;
    RunSimulationAndImport(st, v, engine, status, messages, s);
    RunSimulationAndImport(st, v, engine, status, messages, s);
    EXPECT_EQ(st, 0);
    // Sorted by name, the first run's pair comes first because a dot sorts before the underscore
    // of "_2".
    const QStringList files = QDir(work).entryList({"TRAN_*"}, QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{"TRAN_12_13_2026 16_45_00.OUT", "TRAN_12_13_2026 16_45_00.RAW",
                                  "TRAN_12_13_2026 16_45_00_2.OUT", "TRAN_12_13_2026 16_45_00_2.RAW"}));
}

// An engine that leaves what it is told to at the raw results' name.
class PlantingRunner : public EngineRunner {
public:
    explicit PlantingRunner(std::function<void()> plant) : plant_(std::move(plant)) {}
    // Ignores the commands and writes to neither sink, so whatever the test sees shown comes from
    // the handling of the results file.
    void runLines(const QStringList&, RunLineSink&, RunLineSink&) override { plant_(); }

private:
    std::function<void()> plant_;
};

// Results kept by an all-analyses run: a link, FIFO, device or folder standing at the engine's results is
// named with what it is and never moved or opened; one standing at a kept name is passed over, as it was.
TEST_F(RunTest, PlantedResultNamesAreNamedAndLeftAsTheyWere) {
    const QString raw = work + QStringLiteral("/RAWSPICE.RAW"), scratch = work + QStringLiteral("/scratch");
    const QString kept = work + QStringLiteral("/TRAN_12_13_2026 16_45_00.RAW");
    ASSERT_TRUE(QDir().mkpath(scratch));
    RunVariables v = variables(3, QStringLiteral("op"));
    v.AllAnalysesRun = true;
    for (const oxl::testkit::PlantedTarget& t : oxl::testkit::PlantedTargets(scratch)) {
        SCOPED_TRACE(t.label);
        RunServices s;
        QStringList shown;
        s.showMessage = [&](const QString& m) { shown << m; };
        bool planted = false;
        PlantingRunner plantRaw([&] { planted = t.plant(raw); });
        int32_t st = -1;
        RunSimulationAndImport(st, v, plantRaw, status, messages, s);
        // A kind of target that could not be created here is skipped, together with its second
        // half at the kept name.
        if (!planted) continue;
        const oxl::testkit::FileIdentity before = oxl::testkit::IdentityOf(raw);
        EXPECT_EQ(st, 1);
        const QString label = QString::fromLatin1(t.label);
        // The outcome depends on the target: a dangling link shows no message, a link to a regular
        // file is refused at the rename, and the others are refused at the read. There the text
        // gives the target's own kind, except that a link to a device node is called "a device".
        if (label == u"dangling link")
            EXPECT_TRUE(shown.isEmpty());  // no results: the engine's own failure
        else if (label == u"link to a private file")
            EXPECT_EQ(
                shown,
                QStringList{QStringLiteral("Can't rename %1 to %2 (%1 is a symbolic link)").arg(raw, kept)});
        else
            EXPECT_EQ(shown,
                      QStringList{QStringLiteral("Can't read file: %1 (%2)")
                                      .arg(raw, label == u"link to a device node" ? QStringLiteral("a device")
                                                                                  : QLatin1String(t.kind))});
        EXPECT_EQ(oxl::testkit::IdentityOf(raw), before);
        EXPECT_FALSE(QFileInfo::exists(kept));
        // The name must be free before writeRaw opens it: opening would write through a link or
        // wait on a FIFO.
        oxl::testkit::RemovePlanted(raw);

        // Planted at the kept name: the results take the next name.
        ASSERT_TRUE(t.plant(kept));
        const oxl::testkit::FileIdentity keptBefore = oxl::testkit::IdentityOf(kept);
        // The bytes are not raw-file syntax, yet status 0 is expected, since these results are
        // only kept under a new name. A failed assertion in here leaves the lambda alone, not the
        // test.
        PlantingRunner writeRaw([&] {
            QFile f(raw);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("results\n");
        });
        // The message callback appends to this same list, so the first half's text has to go.
        shown.clear();
        RunSimulationAndImport(st, v, writeRaw, status, messages, s);
        EXPECT_EQ(st, 0);
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_EQ(oxl::testkit::IdentityOf(kept), keptBefore);
        const QString next = work + QStringLiteral("/TRAN_12_13_2026 16_45_00_2.RAW");
        EXPECT_TRUE(QFileInfo(next).isFile());
        // With this file left behind, the next target's results would take a higher number than
        // the "_2" expected above.
        QFile::remove(next);
        oxl::testkit::RemovePlanted(kept);
    }
    // Checked once after all targets: a write through any planted link would have changed these
    // bytes.
    EXPECT_EQ(oxl::testkit::PrivateFileBytes(scratch), QByteArray("precious data"));
}

// Every quantity the element profiles offer reaches the results table with the value the run wrote, whatever
// type the engine gives it (powers come as "power", conductances as "admittance"): each value as ngspice
// alone prints it for the same deck.
TEST_F(RunTest, DeviceQuantitiesOfEveryTypeReachTheResultsTable) {
    // The first line is the title, as SPICE requires. The sources bias every device so that no
    // quantity is zero: M4 has 2 V of overdrive and 5 V across it, hence 0.5 * 2e-5 * 10 * 4 * 1.1
    // = 4.4e-4 A.
    const QString deck = QStringLiteral(
        "quantities\n"
        "V1 1 0 5\nR1 1 2 1k\nD2 2 0 DMOD\n.model DMOD D IS=1e-14\n"
        "VB 3 0 0.7\nVC 4 0 5\nQ3 4 3 0 QMOD\n.model QMOD NPN BF=100 IS=1e-14\n"
        "VG 5 0 3\nVD 6 0 5\nM4 6 5 0 0 MMOD W=10u L=1u\n.model MMOD NMOS LEVEL=1 VTO=1 KP=2e-5 LAMBDA=0.02\n"
        "VJ 7 0 5\nJ5 7 0 0 JMOD\n.model JMOD NJF VTO=-2 BETA=1e-4 LAMBDA=0.01\n.end\n");
    // Replaces the netlist SetUp wrote, under the name the source command loads.
    QFile file(work + QStringLiteral("/OXSPICE.CIR"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(deck.toLatin1());
    file.close();
    const struct {
        const char* letter;
        int32_t number;
        const char* quantity;
    } quantities[] = {{"r", 1, "i"},   {"r", 1, "p"},   {"d", 2, "id"},  {"d", 2, "gd"}, {"q", 3, "ic"},
                      {"q", 3, "gm"},  {"q", 3, "gpi"}, {"q", 3, "vbe"}, {"m", 4, "id"}, {"m", 4, "gm"},
                      {"m", 4, "gds"}, {"m", 4, "vgs"}, {"j", 5, "id"},  {"j", 5, "gm"}, {"j", 5, "gds"}};
    // Both lists run parallel to quantities, and the check below relies on the shared index. {"q",
    // 3, "ic"} becomes "@q3[ic]" and "print @q3[ic]".
    QStringList items, prints;
    for (const auto& q : quantities) {
        items << QStringLiteral("@%1%2[%3]")
                     .arg(QLatin1String(q.letter))
                     .arg(q.number)
                     .arg(QLatin1String(q.quantity));
        prints << QStringLiteral("print ") + items.back();
    }
    // The reference run gets its own folder, so its files cannot mix with those of the run under
    // test.
    QTemporaryDir alone;
    ASSERT_TRUE(alone.isValid());
    const QString output =
        oxl::testkit::NgspiceAlone(deck, QStringList{QStringLiteral("op")} + prints, alone.path());
    ASSERT_FALSE(output.isEmpty()) << "ngspice alone did not answer";

    RunVariables v = variables(2, QStringLiteral("op"));
    // Goes between source and op: the save needs a loaded circuit and must be in force before the
    // analysis, or the device quantities are not recorded.
    v.EngineCommands.insert(2, QStringLiteral("save ") + items.join(u' '));
    std::vector<ResultEntry> results;
    RunServices s;
    s.results = &results;
    int32_t st = -1;
    RunSimulationAndImport(st, v, engine, status, messages, s);
    ASSERT_EQ(st, 0) << messages.all.join(u'\n').toStdString();
    for (qsizetype k = 0; k < items.size(); ++k) {
        SCOPED_TRACE(items[k].toStdString());
        // The name is escaped because its brackets would otherwise be read as a character class;
        // the group captures the number after the equals sign.
        const QRegularExpression printed(QRegularExpression::escape(items[k]) +
                                         QStringLiteral(R"(\s*=\s*([-+0-9.eE]+))"));
        const QRegularExpressionMatch m = printed.match(output);
        ASSERT_TRUE(m.hasMatch()) << output.toStdString();
        const double expected = m.captured(1).toDouble();
        // The tolerance below is relative and would shrink to nothing at zero, and a zero could
        // not be told from a value never filled in.
        ASSERT_NE(expected, 0);
        const auto& q = quantities[k];
        // Points into results, which stays unchanged while it is used. Kind 4 is a device
        // quantity, whose name the table holds split into letter, number and suffix.
        const ResultEntry* found = nullptr;
        for (const ResultEntry& e : results)
            if (e.Kind == 4 && e.Letter == QLatin1String(q.letter) && e.Number == q.number &&
                e.Suffix == QLatin1String(q.quantity))
                found = &e;
        ASSERT_NE(found, nullptr);
        // One part in a million leaves room for the rounding of the printed digits: for 4.4e-4 the
        // margin is 4.4e-10.
        EXPECT_NEAR(found->Value, expected, 1e-6 * std::abs(expected));
    }
}

TEST_F(RunTest, NothingToImportLeavesStatusAlone) {
    RunServices s;
    QStringList texts;
    s.statusText = [&](const QString& t) { texts << t; };
    // An arbitrary value that no run sets: with kind 0 the status is not written, so a caller
    // cannot read success or failure from it, though both status texts still appear.
    int32_t st = 42;
    RunSimulationAndImport(st, variables(0, QStringLiteral("op")), engine, status, messages, s);
    EXPECT_EQ(st, 42);
    EXPECT_EQ(texts, (QStringList{"Simulation Completed", "Completed"}));
}

}  // namespace
