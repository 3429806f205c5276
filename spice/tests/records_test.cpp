// SPICE circuit and element records: layouts, defaults, checks against the design, damaged records, writes
// that keep the old record on failure, and survival through a project save and reopen.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>

#include "oxlkrn/kernel.h"
#include "platform/testkit/planted.h"
#include "shared/spicedata/records.h"

using namespace oxl::spicedata;

namespace {

class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        ASSERT_NE(DB_CreateDataBase("Untitled", circuit, page), 0);
        sym = S_CreateSymbol(0, "SYM");
        ASSERT_NE(sym, 0);
        v1 = C_CreateComponent(0, "V1", 1, 0, sym, 1, 0, 0, 0);
        i1 = C_CreateComponent(0, "I1", 1, 0, sym, 1, 0, 0, 0);
        r1 = C_CreateComponent(0, "R1", 1, 0, sym, 1, 0, 0, 0);
        n1 = N_CreateNet(0, 5, "IN");
        n2 = N_CreateNet(0, 5, "OUT");
        ASSERT_TRUE(v1 && i1 && r1 && n1 && n2);
        SetDesignLookups(DesignLookups{[this](int32_t c) {
                                           return c == v1   ? QStringLiteral("V")
                                                  : c == i1 ? QStringLiteral("I")
                                                            : QStringLiteral("R");
                                       },
                                       [](int32_t, const QString& name) {
                                           return name.compare(QStringLiteral("i"), Qt::CaseInsensitive) == 0;
                                       }});
    }
    void TearDown() override {
        SetDesignLookups({});
        DB_DiscardDataBase();
    }
    int32_t owner() const { return OM_Object(DB_HierarchyMap(), DB_CurHier()); }
    // Raw bytes of a circuit record; empty when absent.
    QByteArray raw(const char* name, int32_t object = 0) const {
        const int32_t o = object ? object : owner();
        const int32_t f = OM_FindName(O_GetFileMap(o), name);
        if (!f) return {};
        QByteArray b(FO_GetLength(o, f), '\0');
        FO_Seek(o, f, 0, 0);
        FO_Read(o, f, b.data(), static_cast<int32_t>(b.size()));
        return b;
    }
    void putRaw(const char* name, const QByteArray& b, int32_t object = 0) const {
        const int32_t o = object ? object : owner();
        if (const int32_t f = OM_FindName(O_GetFileMap(o), name)) OM_Delete(O_GetFileMap(o), f);
        const int32_t f = FO_CreateFile(o, 0, name);
        ASSERT_NE(f, 0);
        ASSERT_EQ(FO_Write(o, f, b.constData(), static_cast<int32_t>(b.size())), b.size());
    }
    static int32_t longAt(const QByteArray& b, int at) {
        int32_t v;
        std::memcpy(&v, b.constData() + at, 4);
        return v;
    }

    int32_t sym = 0, v1 = 0, i1 = 0, r1 = 0, n1 = 0, n2 = 0;
    int32_t status = -1;
};

TEST_F(RecordsTest, MissingRecordsGiveDefaultsWithDecadeSweeps) {
    AcAnalysis ac;
    ac.Head.ResultsKind = 2;
    ac.Points = 5;
    ReadAnalysisAc(status, ac);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ac.Head.ResultsKind, 0);  // the whole record, head included, defaults
    EXPECT_EQ(ac.Variation, 2);
    EXPECT_EQ(ac.Points, 0);
    NoiseAnalysis ns;
    ReadAnalysisNoise(status, ns);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ns.Variation, 2);
    Profiles t;
    t.SimOptions = {{"Abstol", "ABSTOL", "A", "", ""}, {"Gmin", "GMIN", "", "", ""}};
    std::vector<OptionValue> opts;
    ReadOptions(status, t, opts);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(opts.size(), 2u);
    EXPECT_EQ(opts[1].Index, 2);
    EXPECT_EQ(opts[1].Name, "GMIN");
    EXPECT_EQ(opts[1].Value, 0);
}

TEST_F(RecordsTest, AnalysisRecordsHaveTheirStoredLayout) {
    TranAnalysis tn;
    tn.Head = {1, 1, 0, 1};
    tn.Fourier = 1;
    tn.Step = 1e-6;
    tn.FinalTime = 1e-3;
    tn.MaxStep = 2e-6;
    SaveAnalysisTran(status, tn);
    ASSERT_EQ(status, 0);
    const QByteArray b = raw("!SANTN");
    ASSERT_EQ(b.size(), 52);
    EXPECT_EQ(longAt(b, 0), 1);
    EXPECT_EQ(longAt(b, 16), 1);
    double step;
    std::memcpy(&step, b.constData() + 20, 8);
    EXPECT_EQ(step, 1e-6);
    TranAnalysis back;
    ReadAnalysisTran(status, back);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(back.FinalTime, 1e-3);
    EXPECT_EQ(back.Head.TempAsSetup, 1);

    DistoAnalysis di;
    di.Points = 7;  // a Long here, unlike AC
    di.F2OverF1Ratio = 0.9;
    SaveAnalysisDisto(status, di);
    EXPECT_EQ(raw("!SANDI").size(), 52);
    EXPECT_EQ(longAt(raw("!SANDI"), 20), 7);
}

TEST_F(RecordsTest, ShortSingleRecordKeepsDefaultsAndStaysStored) {
    putRaw("!SANAC", QByteArray(40, '\x01'));
    AcAnalysis ac;
    ReadAnalysisAc(status, ac);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ac.Variation, 2);
    EXPECT_EQ(raw("!SANAC").size(), 40);
}

TEST_F(RecordsTest, SourcesAndNetsAreCheckedAgainstTheDesign) {
    DcAnalysis dc;
    dc.Source1 = r1;  // a resistor is no source
    dc.Source2 = i1;
    SaveAnalysisDc(status, dc);
    ReadAnalysisDc(status, dc);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dc.Source1, 0);
    EXPECT_EQ(dc.Source2, i1);

    TfAnalysis tf;
    tf.OutputKind = 0;
    tf.Output = n2;
    tf.RefNet = 9999;
    tf.InputSourceKind = 0;
    tf.InputSource = i1;  // a current source where a voltage source is asked for
    SaveAnalysisTf(status, tf);
    ReadAnalysisTf(status, tf);
    EXPECT_EQ(tf.Output, n2);
    EXPECT_EQ(tf.RefNet, 0);
    EXPECT_EQ(tf.InputSource, 0);
}

TEST_F(RecordsTest, OutputListsDropVanishedEntriesInMemoryOnly) {
    std::vector<OutputRequest> list = {
        {{0, 1 | 8, n1, 9999}, QString()},        // reference net gone: kept without it
        {{1, 0, v1, 0}, QString()},               // voltage source: kept
        {{1, 0, r1, 0}, QString()},               // not a source: dropped
        {{2, 0, r1, 0}, QStringLiteral("i")},     // an instance parameter of the element: kept
        {{2, 0, r1, 0}, QStringLiteral("bogus")}  // dropped
    };
    SaveOutputRequests(status, 1, 9, 2 | 16, list);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(raw("TN!SRPRN").size(), 5 * 31);
    int32_t options = 0;
    std::vector<OutputRequest> back;
    ReadOutputRequests(status, 1, 9, options, back);
    EXPECT_EQ(status, 1);  // reported: entries were dropped
    EXPECT_EQ(options & 254, 2 | 16);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].Vector.RefNet, 0);
    EXPECT_EQ(back[0].Vector.Flags, 8);
    EXPECT_EQ(back[2].ParamName, "i");
    EXPECT_EQ(raw("TN!SRPRN").size(), 5 * 31);  // the stored list is untouched

    SaveOutputRequests(status, 1, 9, 0, {});
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(raw("TN!SRPRN").isEmpty());
}

TEST_F(RecordsTest, ListLengthRoundsToWholeEntries) {
    std::vector<double> temps = {27, 85};
    SaveTemperatures(status, temps);
    QByteArray b = raw("!STEMPS");
    // Less than half an entry more: ignored.
    putRaw("!STEMPS", b + QByteArray(3, '\0'));
    ReadTemperatures(status, temps);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(temps, (std::vector<double>{27, 85}));
    // More than half: a short last read, reported, the whole entries kept in memory, the record kept.
    putRaw("!STEMPS", b + QByteArray(5, '\0'));
    ReadTemperatures(status, temps);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(temps.size(), 2u);
    EXPECT_EQ(raw("!STEMPS").size(), 21);
}

TEST_F(RecordsTest, FailedWriteKeepsTheOldRecordAndIsReported) {
    SaveTemperatures(status, {27, 85});
    ASSERT_EQ(status, 0);
    // Beyond the kernel's 16 MiB a named file cannot be written.
    SaveTemperatures(status, std::vector<double>(2200000, 1.0));
    EXPECT_EQ(status, 1);
    std::vector<double> back;
    ReadTemperatures(status, back);
    EXPECT_EQ(back, (std::vector<double>{27, 85}));
    EXPECT_EQ(OM_FindName(O_GetFileMap(owner()), "!STEMPS~new"), 0);
}

TEST_F(RecordsTest, NodeVoltagesTakeTheCurrentNetName) {
    SaveNodesetIc(status, 1,
                  {{n1, 2.5, QStringLiteral("AVERYLONGNETNAME_20")}, {9999, 1, QStringLiteral("X")}});
    ASSERT_EQ(status, 0);
    EXPECT_EQ(raw("!SVG").mid(12, 15), QByteArray("AVERYLONGNETNAM"));
    std::vector<NodeVoltage> back;
    ReadNodesetIc(status, 1, back);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].NetName, "IN");
    EXPECT_EQ(back[0].Voltage, 2.5);
}

TEST_F(RecordsTest, SubcircuitNodesAreAllOrNothing) {
    std::vector<SubcircuitNode> nodes = {{n1, "", "in", 1}, {n2, "", "out", 2}};
    SaveSubcircuitNodes(status, nodes);
    const QByteArray b = raw("!SSN");
    ASSERT_EQ(b.size(), 94);
    EXPECT_EQ(b[43], '\0');
    EXPECT_EQ(b[44], '\x01');
    std::vector<SubcircuitNode> back;
    ReadSubcircuitNodes(status, back);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(back[1].Description, "out");
    EXPECT_EQ(back[1].NodeType, 2);
    EXPECT_EQ(back[0].NodeName, "IN");
    OM_Delete(DB_NetMap(), n1);
    ReadSubcircuitNodes(status, back);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(back.empty());
    EXPECT_EQ(raw("!SSN").size(), 94);
}

TEST_F(RecordsTest, MarksWithBothKindBitsAndVanishedTargets) {
    ResultMark m;
    m.Flags = 2 | 1;
    m.Target = n1;
    ResultMark gone = m;
    gone.Target = 9999;
    ResultMark src;
    src.Flags = 8;
    src.Target = v1;
    SaveNodeMarks(status, {m, gone, src});
    std::vector<ResultMark> back;
    ReadNodeMarks(status, back);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].Flags, 2 | 1 | 128);
    EXPECT_EQ(raw("!SMARK").size(), 3 * 68);
}

TEST_F(RecordsTest, ElementRecordsRoundTripAndKeepRowTypesCurrent) {
    Profiles t;
    t.ElementParamDefs = {{1, 1, 0, "Value", "", "", "Ohm", 0, 0, 0},
                          {2, 1, 0, "Temp", "", "TEMP=", "C", 0, 0, 0},
                          {3, 0, 4, "Current", "i", "", "", 0, 0, 0}};
    std::vector<ParamValueRow> rows(3);
    rows[0].Value = 1000;
    rows[0].Type = 5;  // stale type: the profile's comes back
    rows[1].Value = 27;
    rows[1].Mark = 77;
    SaveParams(status, r1, 0, rows);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(rows[2].DefIndex, 3);
    EXPECT_EQ(raw("!SEP", C_Component(r1)).size(), 3 * 56);
    std::vector<ParamValueRow> back;
    ReadElementParams(status, r1, t, 3, 1, back);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].Value, 1000);
    EXPECT_EQ(back[0].Type, 1);
    EXPECT_EQ(back[1].Mark, 77);
    EXPECT_EQ(back[2].Type, 0);  // class 4: not refreshed, stored value stays

    // No records: zero rows with the profile's types, status 1.
    ReadElementParams(status, v1, t, 2, 1, back);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(back[1].Type, 1);

    SaveElementRecord(status, r1, QStringLiteral("V(1)*2"));
    QString expr;
    ReadElementRecord(status, r1, expr);
    EXPECT_EQ(expr, "V(1)*2");
    EXPECT_EQ(raw("!SEX", C_Component(r1)).size(), 100);
}

// An element parameter record as stored: 56-byte entries (definition, mark, ..., value in the last eight
// bytes), then `tail` bytes of a short last entry.
struct SepEntry {
    int32_t def = 0, mark = 0;
    double value = 0;
};
QByteArray sepRecord(const std::vector<SepEntry>& entries, int tail = 0) {
    QByteArray bytes(qsizetype(entries.size()) * 56 + tail, '\0');
    for (size_t k = 0; k < entries.size(); ++k) {
        std::memcpy(bytes.data() + k * 56, &entries[k].def, 4);
        std::memcpy(bytes.data() + k * 56 + 4, &entries[k].mark, 4);
        std::memcpy(bytes.data() + k * 56 + 48, &entries[k].value, 8);
    }
    return bytes;
}

// The netlist reads every component's values into the same rows and buffer: nothing of one component may
// show through in the next, and a repeated entry replaces its row whole.
TEST_F(RecordsTest, ElementValuesReadIntoReusedRowsStartCleanForEachComponent) {
    Profiles t;
    t.ElementParamDefs = {{1, 1, 0, "Value", "", "", "Ohm", 0, 0, 0},
                          {2, 1, 0, "Temp", "", "TEMP=", "C", 0, 0, 0},
                          {3, 0, 4, "Current", "i", "", "", 0, 0, 0}};
    std::vector<ParamValueRow> saved(3);
    saved[0].Value = 1000;
    saved[1].Value = 27;
    saved[1].Mark = 77;
    SaveParams(status, r1, 0, saved);
    ASSERT_EQ(status, 0);
    // I1: two entries for row 1 only, the first marked.
    putRaw("!SEP", sepRecord({{1, 77, 1}, {1, 0, 2}}), C_Component(i1));

    std::vector<ParamValueRow> rows;
    std::string buffer;
    ReadElementParamValues(status, r1, t, 3, 1, rows, buffer, false);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Value, 1000);
    EXPECT_EQ(rows[1].Value, 27);
    EXPECT_EQ(rows[1].Mark, 77);
    rows[1].Name = QStringLiteral("stale");

    ReadElementParamValues(status, i1, t, 3, 1, rows, buffer, false);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Value, 2);
    EXPECT_EQ(rows[0].Mark, 0);
    EXPECT_EQ(rows[0].Type, 1);
    EXPECT_EQ(rows[1].Value, 0);
    EXPECT_EQ(rows[1].Mark, 0);
    EXPECT_EQ(rows[1].DefIndex, 0);
    EXPECT_TRUE(rows[1].Name.isEmpty());
    EXPECT_EQ(rows[1].Type, 1);
    EXPECT_EQ(rows[2].Value, 0);

    // No record: status 1, every row zero with the profile's types.
    ReadElementParamValues(status, v1, t, 2, 1, rows, buffer, false);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Value, 0);
    EXPECT_EQ(rows[1].Type, 1);

    // A record longer than the buffer has grown to is read whole: its last whole entry sets row 3; the short
    // tail after it (counted as an entry by the rounding) is not read.
    std::vector<SepEntry> entries;
    for (int k = 0; k < 30; ++k) entries.push_back({k == 29 ? 3 : 1, 0, 100.0 + k});
    putRaw("!SEP", sepRecord(entries, 40), C_Component(v1));
    ReadElementParamValues(status, v1, t, 3, 1, rows, buffer, false);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Value, 128);
    EXPECT_EQ(rows[1].Value, 0);
    EXPECT_EQ(rows[2].Value, 129);
}

TEST_F(RecordsTest, FunctionsRepeatAndAllZeroIsNotStored) {
    Profiles t;
    t.SourceFunctions = {{"PWL", "Piecewise", 0, 2, 1}};
    t.FunctionParamDefs = {{"T", "1m", ""}, {"V", "5", ""}};
    FunctionSetup setup;
    setup.Code = QStringLiteral("PWL");
    std::vector<ParamValueRow> rows;
    LoadFunctionDefaults(status, t, setup, rows);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(rows[0].Value, 1e-3);
    setup.Repeat = 3;
    rows.resize(6);
    rows[5].Value = 9;
    SaveFunction(status, r1, setup, rows);
    ASSERT_EQ(status, 0);
    std::vector<ParamValueRow> back;
    FunctionSetup s2;
    ReadFunction(status, r1, t, s2, back);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(s2.Repeat, 3);
    ASSERT_EQ(back.size(), 6u);
    EXPECT_EQ(back[5].Value, 9);
    std::vector<ParamValueRow> zeros(2);
    SaveFunction(status, i1, setup, zeros);
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(raw("!SFN", C_Component(i1)).isEmpty());
}

TEST_F(RecordsTest, NodeMapOfAnotherNodeCountIsNotApplied) {
    std::vector<NodeMapEntry> nodes = {{"%v", 1, QString(50, u'B')}, {"", 0, ""}, {"", 0, ""}};
    SaveNodeMap(status, r1, nodes);
    std::vector<NodeMapEntry> three = {{"", 0, "DEF"}, {"", 0, "DEF"}, {"", 0, "DEF"}};
    ReadNodeMap(status, r1, three);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(three[0].Bridge, QString(47, u'B'));
    EXPECT_EQ(three[1].Bridge, "DEF");  // blank stored bridge keeps the profile's
    EXPECT_EQ(three[0].PortPrefix, "%v");
    std::vector<NodeMapEntry> four(4, NodeMapEntry{"x", 1, "DEF"});
    ReadNodeMap(status, r1, four);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(four[0].PortPrefix, "");
    EXPECT_EQ(four[0].Bridge, "DEF");
    EXPECT_EQ(raw("!SNM", C_Component(r1)).size(), 3 * 59);  // kept for the next write
}

// The state file a model names is tried without blocking: a FIFO, a device node, a folder, a dangling link
// or a file beyond the bound reads status 2 at once; a regular file (also through a link) is kept.
TEST_F(RecordsTest, AStateFileThatIsNoRegularFileIsRefusedWithoutBlocking) {
    QTemporaryDir dir(QStringLiteral("/tmp/st-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString scratch = dir.filePath(QStringLiteral("s"));
    ASSERT_TRUE(QDir().mkpath(scratch));
    int n = 0;
    for (const oxl::testkit::PlantedTarget& t : oxl::testkit::PlantedTargets(scratch)) {
        SCOPED_TRACE(t.label);
        const QString named = dir.filePath(QStringLiteral("p%1").arg(++n));
        if (!t.plant(named)) continue;
        SaveModelFile(status, r1, StateFileRecord{0, named});
        ASSERT_EQ(status, 0);
        StateFileRecord read;
        ReadModelFile(status, r1, read);
        const bool regular = QFileInfo(named).isFile();  // the link to the private file
        EXPECT_EQ(status, regular ? 0 : 2);
        EXPECT_EQ(read.StateFile, regular ? named : QString());
    }
    const QString big = dir.filePath(QStringLiteral("big"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(kMaxStateFileBytes + 1));  // sparse: nothing is written
    }
    SaveModelFile(status, r1, StateFileRecord{0, big});
    StateFileRecord read;
    ReadModelFile(status, r1, read);
    EXPECT_EQ(status, 2);
    ASSERT_TRUE(QFile::resize(big, kMaxStateFileBytes));
    ReadModelFile(status, r1, read);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read.StateFile, big);
}

TEST_F(RecordsTest, PolySourceWithoutControlsKeepsTheOldRecord) {
    PolyHead head{7, 0, 0};
    SavePolySource(status, r1, head, {{n1, n2}}, {0.5, 2});
    ASSERT_EQ(status, 0);
    SavePolySource(status, r1, head, {}, {1});
    EXPECT_EQ(status, 1);
    PolyHead h2;
    std::vector<PolyControl> c;
    std::vector<double> k;
    ReadPolySource(status, r1, h2, c, k);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(h2.ControlCount, 1);
    EXPECT_EQ(k, (std::vector<double>{0.5, 2}));
}

TEST_F(RecordsTest, BridgesDefaultAndRoundTrip) {
    InsertedBridges b;
    ReadInsertedBridges(status, b);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(b.AdcBridge, "ADC_BRIDGE#TTL");
    b.DacBridge = QStringLiteral("DAC_BRIDGE#TTL2");
    b.AdcBridge = QStringLiteral("ADC_BRIDGE#CMOS5");  // 16 characters, held whole
    SaveInsertedBridges(status, b);
    InsertedBridges back;
    ReadInsertedBridges(status, back);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(back.DacBridge, "DAC_BRIDGE#TTL2");
    EXPECT_EQ(back.AdcBridge, "ADC_BRIDGE#CMOS5");
    // The first 30 bytes stay the record an older program reads: both names cut to 15 characters.
    const int32_t f = OM_FindName(DB_FileMap(), "!SINSERTBRG");
    ASSERT_NE(f, 0);
    QByteArray bytes(F_GetLength(f), '\0');
    F_Seek(f, 0, 0);
    F_Read(f, bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(bytes.left(30), QByteArray("ADC_BRIDGE#CMOSDAC_BRIDGE#TTL2"));
    // A record of such a program (30 bytes) still reads.
    OM_Delete(DB_FileMap(), f);
    const int32_t old = F_CreateFile(0, "!SINSERTBRG");
    ASSERT_NE(old, 0);
    ASSERT_EQ(F_Write(old, "ADC_BRIDGE#CMOSDAC_BRIDGE#TTL ", 30), 30);
    ReadInsertedBridges(status, back);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(back.AdcBridge, "ADC_BRIDGE#CMOS");
    EXPECT_EQ(back.DacBridge, "DAC_BRIDGE#TTL");
}

TEST_F(RecordsTest, OlderSchemeRecordsMoveOntoTheirOwner) {
    // "!SEX" + circuit code + component id in the database's own file map.
    const QString name = QStringLiteral("!SEX%1%2")
                             .arg(QString::number(DB_CurHier()).rightJustified(2, u'0').right(2))
                             .arg(r1);
    const int32_t f = F_CreateFile(0, name.toLatin1().constData());
    ASSERT_NE(f, 0);
    QByteArray text = QByteArray("OLD").leftJustified(100, ' ');
    ASSERT_EQ(F_Write(f, text.constData(), 100), 100);
    QString expr;
    ReadElementRecord(status, r1, expr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(expr, "OLD");
    EXPECT_EQ(OM_FindName(DB_FileMap(), name.toLatin1().constData()), 0);
}

// The older scheme as the readers meet it: records named record + circuit code (+ component) in the
// database's own file map, moved onto their owner the first time a reader asks for them.
class OlderSchemeTest : public RecordsTest {
protected:
    // A record of the older scheme holding these bytes (and status bits).
    static void putOld(const char* name, const QByteArray& b, int32_t statusBits = 0) {
        const int32_t f = F_CreateFile(0, name);
        ASSERT_NE(f, 0);
        ASSERT_EQ(F_Write(f, b.constData(), static_cast<int32_t>(b.size())), b.size());
        if (statusBits) O_Mask(OM_Object(DB_FileMap(), f), statusBits, -1);
    }
    static bool inDatabase(const char* name) { return OM_FindName(DB_FileMap(), name) != 0; }
    // Circuit `id` made current, with a page.
    static void enterCircuit(int32_t id, const char* name) {
        ASSERT_EQ(DB_CreateHierarchy(id, name), id);
        ASSERT_NE(DB_SetCurHier(id), 0);
        ASSERT_NE(DB_CreatePage(1, "PAGE1"), 0);
        ASSERT_NE(DB_SetCurPage(1), 0);
    }
    // The bytes of a transient set-up as the writer stores them (taken from the current circuit).
    QByteArray tranBytes(double finalTime) {
        TranAnalysis tn;
        tn.Step = 1e-6;
        tn.FinalTime = finalTime;
        SaveAnalysisTran(status, tn);
        const QByteArray b = raw("!SANTN");
        OM_Delete(O_GetFileMap(owner()), OM_FindName(O_GetFileMap(owner()), "!SANTN"));
        return b;
    }
};

TEST_F(OlderSchemeTest, ReaderMovesTheRecordOnceOntoItsCircuit) {
    enterCircuit(5, "SUB5");
    const QByteArray stored = tranBytes(2e-3);
    ASSERT_EQ(stored.size(), 52);
    putOld("!SANTN05", stored);
    putOld("!SANAC05", QByteArray(44, '\0'));  // other records wait for their own reads

    TranAnalysis tn;
    ReadAnalysisTran(status, tn);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(tn.FinalTime, 2e-3);
    EXPECT_FALSE(inDatabase("!SANTN05"));
    EXPECT_EQ(raw("!SANTN"), stored);
    EXPECT_TRUE(inDatabase("!SANAC05"));
    EXPECT_TRUE(raw("!SANAC").isEmpty());

    // The second read finds no old record and changes nothing.
    ReadAnalysisTran(status, tn);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(raw("!SANTN"), stored);
}

TEST_F(OlderSchemeTest, OutputListKeepsItsAnalysisCodeFirstAndItsOptionBoxes) {
    enterCircuit(5, "SUB5");
    const int32_t net = N_CreateNet(0, 5, "SUBNET");
    ASSERT_NE(net, 0);
    SaveOutputRequests(status, 1, 9, 0, {{{0, 0, net, 0}, QString()}});
    ASSERT_EQ(status, 0);
    const QByteArray list = raw("TN!SRPRN");
    OM_Delete(O_GetFileMap(owner()), OM_FindName(O_GetFileMap(owner()), "TN!SRPRN"));
    putOld("TN!SRPRN05", list, 2 | 16 | 64);  // SPICE naming, magnitude, dB

    int32_t options = 0;
    std::vector<OutputRequest> back;
    ReadOutputRequests(status, 1, 9, options, back);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(options & 254, 2 | 16 | 64);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Vector.Target, net);
    EXPECT_FALSE(inDatabase("TN!SRPRN05"));
    EXPECT_EQ(raw("TN!SRPRN"), list);
}

TEST_F(OlderSchemeTest, RecordThatCannotBePlacedStaysWhereItIs) {
    enterCircuit(5, "SUB5");
    const QByteArray current = tranBytes(1e-3), older = tranBytes(9e-3);
    putRaw("!SANTN", current);
    putOld("!SANTN05", older);
    TranAnalysis tn;
    ReadAnalysisTran(status, tn);
    EXPECT_EQ(tn.FinalTime, 1e-3);  // the record of the current layout is the one read
    EXPECT_TRUE(inDatabase("!SANTN05"));
    EXPECT_EQ(raw("!SANTN"), current);

    // A component record for a component that is not there stays too.
    putOld("!SEX0577", QByteArray("OLD").leftJustified(100, ' '));
    QString expr;
    ReadElementRecord(status, 77, expr);
    EXPECT_TRUE(inDatabase("!SEX0577"));
}

// The two-digit code is ambiguous outside circuits 1 to 99: the flat simulation circuit -100 reads "00".
// With it current, no reader moves a record onto it or deletes one.
TEST_F(OlderSchemeTest, AmbiguousOldNameIsRefusedByEveryReader) {
    enterCircuit(5, "SUB5");
    const QByteArray five = tranBytes(5e-3);
    putOld("!SANTN05", five);
    putOld("!SANTN00", five);
    enterCircuit(-100, "$$MM_FLAT_CIRCUIT$$");
    const int32_t comp = C_CreateComponent(0, "R9", 1, 0, sym, 1, 0, 0, 0);
    ASSERT_NE(comp, 0);
    const QByteArray expName = QStringLiteral("!SEX00%1").arg(comp).toLatin1();
    putOld(expName.constData(), QByteArray("OLD").leftJustified(100, ' '));

    TranAnalysis tn;
    ReadAnalysisTran(status, tn);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(tn.FinalTime, 0);
    EXPECT_TRUE(inDatabase("!SANTN00"));
    EXPECT_TRUE(inDatabase("!SANTN05"));
    EXPECT_TRUE(raw("!SANTN").isEmpty());

    QString expr;
    ReadElementRecord(status, comp, expr);
    EXPECT_TRUE(expr.isEmpty());
    EXPECT_TRUE(inDatabase(expName.constData()));
    EXPECT_TRUE(raw("!SEX", C_Component(comp)).isEmpty());

    // Circuit 5's own record is still there for circuit 5.
    ASSERT_NE(DB_SetCurHier(5), 0);
    ReadAnalysisTran(status, tn);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(tn.FinalTime, 5e-3);
    EXPECT_FALSE(inDatabase("!SANTN05"));
}

TEST_F(RecordsTest, EveryRecordSurvivesAProjectSaveAndReopenByteForByte) {
    SaveAnalysisAc(status, AcAnalysis{{1, 0, 1, 0}, 1, 100, 10, 1e6});
    SaveAnalysisFourier(status, 1000, {{0, 0, n1, 0}});
    SaveOutputRequests(status, 0, 1, 4, {{{0, 8, n2, 0}, QString()}});
    SaveTemperatures(status, {27});
    SaveSubcircuitDesc(status, SubcircuitDesc{0, "DIV", "Divider"});
    std::vector<ParamValueRow> rows(1);
    rows[0].Value = 5;
    SaveParams(status, v1, 1, rows);
    SaveModelString(status, v1, {{"label", "abc"}});
    const char* circuitNames[] = {"!SANAC", "!SANFR", "AC!SRSVE", "!STEMPS", "!SSDSC"};
    std::vector<QByteArray> before;
    for (const char* n : circuitNames) before.push_back(raw(n));
    const QByteArray smp = raw("!SMP", C_Component(v1)), ms = raw("!MSTRING", C_Component(v1));
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath("rec.OPB").toStdString();
    ASSERT_NE(DB_SaveDataBase(path.c_str()), 0);
    DB_DiscardDataBase();
    ASSERT_NE(DB_LoadDataBase(path.c_str()), 0);
    for (size_t k = 0; k < std::size(circuitNames); ++k)
        EXPECT_EQ(raw(circuitNames[k]), before[k]) << circuitNames[k];
    EXPECT_EQ(raw("!SMP", C_Component(v1)), smp);
    EXPECT_EQ(raw("!MSTRING", C_Component(v1)), ms);
    int32_t options = 0;
    std::vector<OutputRequest> list;
    ReadOutputRequests(status, 0, 1, options, list);
    EXPECT_EQ(options & 254, 4);
}

}  // namespace
