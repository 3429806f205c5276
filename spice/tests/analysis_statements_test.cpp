// The analysis statements of SPICEDEMO's circuits: which records give a statement, its pieces in order,
// hierarchy names, temperatures and the wrapped .PRINT lines.
#include <gtest/gtest.h>

#include "oxlkrn/kernel.h"
#include "shared/spicedata/demo_design.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/result_marks.h"
#include "shared/spicedata/spice_numbers.h"
#include "shared/spicedata/statements.h"
#include "spice/tests/fixtures/spice_demo.h"

using namespace oxl::spicedata;

namespace {

// Expected numbers come from the program's own formatter, so the tests pin the order and spacing
// of a statement's pieces and leave the number format open.
QString F(double x) {
    return oxl::spice::FormatSpiceValue(x, QString(), -6, 0);
}

// Each test works on a freshly built demo design. The net and component numbers looked up here go
// into the records, and the builders write those numbers, not the design names, into the
// statements.
class StatementsTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so no test works with missing nets or
    // components; TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(BuildSpiceDemoForTest());
        ASSERT_NE(DB_SetCurHier(OM_FindName(DB_HierarchyMap(), "MAINHIER")), 0);
        // The ground net is shared state that has to be set before a test passes GroundNet() as a
        // reference net.
        GroundNet() = FindGroundNet();
        in = OM_FindName(DB_NetMap(), "IN");
        out = OM_FindName(DB_NetMap(), "OUT");
        v1 = OM_FindName(DB_SchCompMap(), "V1");
        r1 = OM_FindName(DB_SchCompMap(), "R1");
        // One zero among the four numbers makes the product zero, so a single check catches a name
        // that was not found.
        ASSERT_GT(in * out * v1 * r1, 0);
        SetDesignLookups(DesignLookups{[](int32_t c) { return SourceLetter(c); },
                                       [](int32_t, const QString&) { return false; }});
    }
    // The prefix provider and the lookups outlive a test. Without the reset, the ":5:" path set by
    // one test would show up in the names the next one expects.
    void TearDown() override {
        HierarchyPrefixProvider() = nullptr;
        SetDesignLookups({});
        DB_DiscardDataBase();
    }
    QString n(int32_t net) const { return QString::number(net); }
    int32_t in = 0, out = 0, v1 = 0, r1 = 0;
};

TEST_F(StatementsTest, AcAndDistoNeedPointsAndFrequencies) {
    const AcAnalysis good{{}, 2, 10, 1000, 1e6};
    EXPECT_EQ(BuildAcCommand(good), QStringLiteral("ac DEC  10 ") + F(1000) + u' ' + F(1e6) + u' ');
    EXPECT_EQ(BuildAcCommand(good, true), QStringLiteral(".AC DEC  10 ") + F(1000) + u' ' + F(1e6) + u' ');
    // The first four rows each spoil one field of the good record: points, start, stop, then
    // variation. The last shows that the start rule depends on the variation: -5 is accepted under
    // variation 0, while 0 is refused under variation 2 (DEC).
    struct Case {
        AcAnalysis r;
        bool valid;
    } cases[] = {{{{}, 2, 0, 1000, 1e6}, false},
                 {{{}, 2, 10, 0, 1e6}, false},
                 {{{}, 2, 10, 1000, 0}, false},
                 {{{}, 3, 10, 1000, 1e6}, false},
                 {{{}, 0, 10, -5, 1e6}, true}};
    for (const Case& c : cases) EXPECT_EQ(!BuildAcCommand(c.r).isEmpty(), c.valid) << c.r.Variation;
    DistoAnalysis d{{}, 1, 20, 100, 1e4, 1, 0};
    EXPECT_TRUE(BuildDistoCommand(d).isEmpty());  // a ratio is asked for and missing
    d.F2OverF1Ratio = 0.9;
    EXPECT_EQ(BuildDistoCommand(d),
              QStringLiteral("disto OCT  20 ") + F(100) + u' ' + F(1e4) + u' ' + F(0.9) + u' ');
}

TEST_F(StatementsTest, DcSweepsOnlyIndependentSourcesWithAStepThatFits) {
    DcAnalysis d;
    // The step equals the whole range from 0 to 5 and still counts as fitting; the step of 6
    // further down is the first to be refused.
    d.Source1 = v1, d.Start1 = 0, d.Stop1 = 5, d.Step1 = 5;
    EXPECT_EQ(BuildDcCommand(d), QStringLiteral("dc V") + n(v1) + u' ' + F(0) + u' ' + F(5) + u' ' + F(5));
    d.Source2 = v1, d.Start2 = 1, d.Stop2 = 2, d.Step2 = 0;  // invalid second source: left out
    EXPECT_EQ(BuildDcCommand(d), QStringLiteral("dc V") + n(v1) + u' ' + F(0) + u' ' + F(5) + u' ' + F(5));
    d.Step1 = 6;
    EXPECT_TRUE(BuildDcCommand(d).isEmpty());
    // The step is valid again, so only the source can be the reason for the empty statement.
    d.Step1 = 1, d.Source1 = r1;  // a resistor is no source
    EXPECT_TRUE(BuildDcCommand(d).isEmpty());
}

TEST_F(StatementsTest, NoisePzSensTfTran) {
    NoiseAnalysis no;
    no.InputSource = v1, no.Variation = 2, no.Points = 10, no.StartFrequency = 10, no.StopFrequency = 1e5;
    no.PointsPerSummary = 5;
    EXPECT_TRUE(BuildNoiseCommand(no).isEmpty());  // no output net
    no.OutputNet = out;
    no.RefNet = GroundNet();  // the ground reference is the engine's node 0
    EXPECT_EQ(BuildNoiseCommand(no), QStringLiteral("noise V(") + n(out) + QStringLiteral(",0) V") + n(v1) +
                                         QStringLiteral(" DEC  10 ") + F(10) + u' ' + F(1e5) +
                                         QStringLiteral(" 5"));

    // The nodes stand in the order output, its reference, input, its reference. The ground net is
    // written as 0.
    PoleZeroAnalysis pz{{}, 5, {out, GroundNet(), in, GroundNet()}};
    EXPECT_EQ(BuildPzCommand(pz),
              QStringLiteral("pz ") + n(out) + QStringLiteral(" 0 ") + n(in) + QStringLiteral(" 0 VOL PZ"));
    // A net number of 0 means that no net is given, which is not the same as ground: ground is
    // passed as GroundNet() and accepted.
    pz.Nodes[2] = 0;
    EXPECT_TRUE(BuildPzCommand(pz).isEmpty());

    SensAnalysis se;
    se.OutputKind = 0, se.Output = out, se.RefNet = GroundNet();
    EXPECT_EQ(BuildSensCommand(se), QStringLiteral("sens V(") + n(out) + QStringLiteral(",0) "));
    // Output kind 1 asks for a current, and the resistor is refused there; the voltage source
    // below is accepted and gives I(V...).
    se.OutputKind = 1, se.Output = r1;
    EXPECT_TRUE(BuildSensCommand(se).isEmpty());
    se.Output = v1, se.AcSensitivity = 1, se.Variation = 2, se.Points = 5, se.StartFrequency = 1,
    se.StopFrequency = 1e3;
    EXPECT_EQ(BuildSensCommand(se), QStringLiteral("sens I(V") + n(v1) + QStringLiteral(") AC DEC  5 ") +
                                        F(1) + u' ' + F(1e3) + u' ');

    TfAnalysis tf;
    tf.OutputKind = 0, tf.Output = out, tf.InputSource = v1;
    EXPECT_EQ(BuildTfCommand(tf), QStringLiteral("tf V(") + n(out) + QStringLiteral(") V") + n(v1));
    tf.InputSource = r1;
    EXPECT_TRUE(BuildTfCommand(tf).isEmpty());

    TranAnalysis tr{{}, 0, 1e-5, 1e-3, 0, 1e-6};
    EXPECT_EQ(BuildTranCommand(tr),
              QStringLiteral("tran ") + F(1e-5) + u' ' + F(1e-3));  // no start: no max step
    // The values of "tran" go by position: step, stop, start, maximum step. The maximum step can
    // only be written once a start stands before it, so setting the start brings out both.
    tr.StartTime = 1e-4;
    EXPECT_EQ(BuildTranCommand(tr),
              QStringLiteral("tran ") + F(1e-5) + u' ' + F(1e-3) + u' ' + F(1e-4) + u' ' + F(1e-6));
    // The step now equals the stop time and is longer than the 9e-4 left after the start at 1e-4.
    tr.Step = 1e-3;
    EXPECT_TRUE(BuildTranCommand(tr).isEmpty());
}

TEST_F(StatementsTest, NamesBelowTheHierarchyStackCarryItsPath) {
    // The flag asks for a leading colon. A net stands alone as "5:12", while a source puts its
    // letter in front and needs the colon between: "V:5:" and its number.
    HierarchyPrefixProvider() = [](bool lead) { return lead ? QStringLiteral(":5:") : QStringLiteral("5:"); };
    EXPECT_EQ(NetText(12), QStringLiteral("5:12"));
    EXPECT_EQ(SourceName(v1), QStringLiteral("V:5:") + n(v1));
    std::vector<ResultMark> marks(2);
    // Flag 2 marks a net's voltage and flag 8 a source's current, which the engine saves as the
    // source's "#branch" vector.
    marks[0].Flags = 2, marks[0].Target = out;
    marks[1].Flags = 8, marks[1].Target = v1;
    EXPECT_EQ(BuildSaveCommand(0, marks), QStringLiteral("save V(5:") + n(out) + QStringLiteral(") V:5:") +
                                              n(v1) + QStringLiteral("#branch"));
    EXPECT_TRUE(BuildSaveCommand(1, marks).isEmpty());  // "All Points"
    EXPECT_TRUE(BuildSaveCommand(0, {}).isEmpty());
}

TEST_F(StatementsTest, TemperaturesComeFromTheRecordOnlyAsSetUp) {
    // Status starts at 1 so that the 0 checked later must have been set by the save.
    int32_t status = 1;
    SaveTemperatures(status, {});
    // With an empty stored list the statement falls back to 27 degrees; with 0 as the second
    // argument it does so even when a list is stored.
    EXPECT_EQ(BuildTempCommand(false, 1), QStringLiteral("temp 27"));
    SaveTemperatures(status, {27, 50, -10});
    ASSERT_EQ(status, 0);
    EXPECT_EQ(BuildTempCommand(false, 0), QStringLiteral("temp 27"));
    // Every value stands apart, a negative one too.
    EXPECT_EQ(oxl::spice::NormalizeSpiceValue(BuildTempCommand(false, 1)), QStringLiteral("temp 27 50 -10"));
    EXPECT_EQ(BuildTempCommand(true, 1).left(6), QStringLiteral(".TEMP "));
}

TEST_F(StatementsTest, SaveListAndPrintLinesFromTheStoredLists) {
    int32_t status = 1;
    std::vector<OutputRequest> list = {{{0, 0, out, 0}, {}}, {{1, 0, v1, 0}, {}}};
    // The second argument picks the list (0 save, 1 print, 2 plot), the third the analysis (1 AC,
    // 3 DISTO, 9 TRAN). Of the flags, 2 turns the design names off, and 16 and 64 come back in
    // ComplexValueKinds.
    SaveOutputRequests(status, 0, 9, 2 | 16, list);
    ASSERT_EQ(status, 0);
    SaveListChoices c;
    EXPECT_EQ(BuildSaveCommandOfAnalysis(9, c),
              QStringLiteral("save V(") + n(out) + QStringLiteral(") V") + n(v1) + QStringLiteral("#branch"));
    EXPECT_EQ(c.UseDesignNames, 0);  // "SPICE Naming Convs." set
    EXPECT_EQ(c.ComplexValueKinds, 16);
    // The same choices object is passed again: without a stored list UseDesignNames returns to 1,
    // so the 0 from the call before does not linger.
    EXPECT_TRUE(BuildSaveCommandOfAnalysis(1, c).isEmpty());  // no AC list
    EXPECT_EQ(c.UseDesignNames, 1);
    // The AC list's magnitude and 20log10(mag) both reach the viewer's hand-over.
    SaveOutputRequests(status, 0, 1, 16 | 64, list);
    ASSERT_EQ(status, 0);
    EXPECT_FALSE(BuildSaveCommandOfAnalysis(1, c).isEmpty());
    EXPECT_EQ(c.ComplexValueKinds, 16 | 64);

    // The second number is the value type: 0 gives the voltage of one net, 1 the voltage between
    // two. A current is written I(V...) here, not as the "#branch" of the save list.
    std::vector<OutputRequest> print = {{{0, 0, in, 0}, {}}, {{0, 1, out, in}, {}}, {{1, 0, v1, 0}, {}}};
    SaveOutputRequests(status, 1, 9, 0, print);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(WritePrintPlotStatements(1, 9), QStringLiteral(".PRINT TRAN V(") + n(in) +
                                                  QStringLiteral(") V(") + n(out) + u',' + n(in) +
                                                  QStringLiteral(") I(V") + n(v1) + QStringLiteral(") \r\n"));
    // Many vectors: "+" lines, none longer than 78 characters.
    std::vector<OutputRequest> many(30, OutputRequest{{0, 32, out, 0}, {}});
    SaveOutputRequests(status, 2, 1, 0, many);
    const QStringList lines =
        WritePrintPlotStatements(2, 1).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Thirty equal requests are all written. At seven characters or more each they need at least
    // 210, which two lines of 78 cannot hold.
    ASSERT_GT(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral(".PLOT AC VDB(")));
    for (int i = 1; i < lines.size(); ++i) EXPECT_TRUE(lines[i].startsWith(u'+')) << lines[i].toStdString();
    for (const QString& l : lines) EXPECT_LE(l.size(), 78);
    EXPECT_EQ(WritePrintPlotStatements(1, 3), QStringLiteral("\r\n"));  // no DISTO print list
}

TEST_F(StatementsTest, FourierNamesEachVectorByItsValueType) {
    // Value type 8 gives the magnitude, VM. The last entry, of kind 2 on the resistor, adds
    // nothing to the statement.
    const std::vector<OutputVector> list = {{0, 8, out, 0}, {0, 1, out, in}, {1, 0, v1, 0}, {2, 0, r1, 0}};
    EXPECT_EQ(BuildFourierCommand(1000, list), QStringLiteral("fourier ") + F(1000) + QStringLiteral(" VM(") +
                                                   n(out) + QStringLiteral(") V(") + n(out) + u',' + n(in) +
                                                   QStringLiteral(") I(V") + n(v1) + u')');
    EXPECT_TRUE(BuildFourierCommand(0, list).isEmpty());
    EXPECT_TRUE(BuildFourierCommand(1000, {}).isEmpty());
}

TEST_F(StatementsTest, ResultMarksShowNamesValuesAndLevels) {
    ResultMark m;
    m.Target = out;
    m.TextMode1 = m.TextMode2 = 127000;
    // Flag 128 says that the mark has no value yet, so only the unit follows the equals sign.
    m.Flags = 2 | 1 | 128;
    FormatMarkValue(m);
    EXPECT_EQ(m.Text, QStringLiteral("V[OUT]=V"));  // no value yet
    EXPECT_EQ(m.FrameX, m.TextX - 10160);
    // The frame starts 10160 left of the text; a width above twice that leaves room for the text
    // between two such margins.
    EXPECT_GT(m.FrameWidth, 20320);
    struct Case {
        double level;
        const char* text;
    } cases[] = {{1, "Ls[OUT]=Hi(s)"}, {0.5, "Ls[OUT]=Un(s)"}, {0, "Ls[OUT]=Lo(s)"}};
    for (const Case& c : cases) {
        m.Flags = 16 | 1;
        m.Value1 = c.level;
        // 115 is the character code of "s", the letter shown in brackets after the level.
        m.Value2 = 115;
        FormatMarkValue(m);
        EXPECT_EQ(m.Text, QString::fromLatin1(c.text));
    }
    m.Flags = 8 | 1;
    m.Target = v1;
    m.Value1 = 2e-3;
    // The mark is reused, so the 115 left by the loop is cleared before a current is formatted.
    m.Value2 = 0;
    FormatMarkValue(m);
    EXPECT_TRUE(m.Text.startsWith(QStringLiteral("I[V1]=")) && m.Text.endsWith(u'A')) << m.Text.toStdString();
}

TEST_F(StatementsTest, MarksAreHitInsideTheirTurnedFrameAndTakeTheRunsValues) {
    // The list of marks is shared and TearDown does not empty it, so the test clears it at both
    // ends, and the imported results at the end.
    auto& list = ResultMarkList();
    list.clear();
    ResultMark a;
    a.Page = 7, a.Flags = 2 | 1 | 128, a.Target = out;
    a.FrameX = 1000, a.FrameY = 1000, a.FrameWidth = 400, a.FrameHeight = 100;
    ResultMark b = a;
    b.Target = in;
    b.FrameX = 1200;
    list = {a, b};
    int32_t status = 1, index = -1;
    ResultMark hit;
    HitTestNodeMark(status, 7, 1400, 1100, index, hit);  // on the edge of both: the first wins
    EXPECT_EQ(status, 0);
    EXPECT_EQ(index, 0);
    HitTestNodeMark(status, 8, 1100, 1050, index, hit);  // another page
    EXPECT_EQ(status, 1);
    list[0].Angle = 90000;  // turned about (FrameX, FrameY): the box now lies above x = 1000
    // Seen from the turning point the click lies at (-50, 300). Turned back by 90 degrees that is
    // (300, 50), inside the 400 by 100 frame; unturned, the frame would end at y = 1100.
    HitTestNodeMark(status, 7, 950, 1300, index, hit);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(index, 0);
    // An operating point that reports OUT against IN makes the voltage mark a two-net mark.
    ResultEntry e;
    e.Kind = 1, e.Number = out, e.SecondNumber = in, e.Value = 0.25;
    ImportedResultsTable() = {e};
    EXPECT_EQ(ShowResultsAtMarks(MarkDrawing{}), 1);
    // The mask 30 covers the kind bits 2, 4, 8 and 16: the one-net voltage bit 2 has been replaced
    // by the two-net bit 4.
    EXPECT_EQ(list[0].Flags & 30, 4);
    EXPECT_EQ(list[0].Flags & 128, 0);
    EXPECT_TRUE(list[0].Text.startsWith(QStringLiteral("V[OUT-IN]="))) << list[0].Text.toStdString();
    EXPECT_NE(list[1].Flags & 128, 0);  // nothing for IN alone
    // Taking a mark off with delete removes it; an index past the end removes nothing.
    DrawMarkFrame(MarkDrawing{}, true, 5, list[0]);
    EXPECT_EQ(list.size(), 2u);
    DrawMarkFrame(MarkDrawing{}, true, 0, list[0]);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Target, in);
    ImportedResultsTable().clear();
    list.clear();
}

}  // namespace
