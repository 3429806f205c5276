// The raw results reader on files of the engine layer's own writer and on hand-made damaged ones.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/engines/spice/rawfile.h"
#include "platform/testkit/planted.h"
#include "shared/spicedata/rawfile.h"

using namespace oxl::spicedata;
namespace ox = oxl::oxspice;

namespace {

// Feeds raw result files to ReadRawFile and checks both the tables it fills and the hand-off
// callbacks it calls. Most tests put bytes into a temporary folder with write(), pass the path to
// read(), then look at status, error, t and the recorded calls. Good input comes from rawPlotText,
// the engine layer's writer; damaged input is spelled out by hand or cut from good text. The
// fixture's members carry results from read() to the checks, so a second read() in one test
// replaces what the first recorded.
class RawTest : public ::testing::Test {
protected:
    // Returns the path so that calls nest inside read(). The local QFile closes on return, which
    // flushes the bytes before the reader opens the file; reusing a name truncates the earlier
    // content.
    QString write(const char* name, const QByteArray& bytes) {
        const QString p = QDir(dir.path()).filePath(QString::fromLatin1(name));
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
    // In these tests resultsKind 1 leads multi-point plots to the waveform callback, 2 leads plots
    // to the results table, and 0 reads nothing.
    void read(const QString& path, int32_t resultsKind = 1, int32_t analysis = 9) {
        // Clears just the call records. t, status and error go in as the last read left them, so
        // tests that read twice also rely on ReadRawFile setting them afresh.
        waveforms.clear();
        texts.clear();
        tables = 0;
        RawHandOff h;
        h.waveform = [&](const RawTables&, int32_t plot, int32_t points) {
            waveforms.push_back({plot, points});
        };
        h.textView = [&](const QString& p) { texts << p; };
        h.resultsTable = [&](const RawTables&, int32_t) { ++tables; };
        ReadRawFile(status, path, RawReadOptions{resultsKind, analysis}, h, t, &error);
    }
    QTemporaryDir dir;
    RawTables t;
    // Starts at a value no test expects, so a first read that left status unset would fail.
    int32_t status = -1;
    QString error;
    std::vector<std::pair<int32_t, int32_t>> waveforms;
    QStringList texts;
    int tables = 0;
};

// Point i has time i microseconds and V(2) = i/3. Thirds have no exact binary form, so digits lost
// on the way through the text show up in the comparisons.
ox::RawPlot tranPlot(size_t points) {
    ox::RawPlot p;
    p.title = "rc";
    p.date = "today";
    p.name = "Transient Analysis";
    p.points = points;
    // The third member holds real values and the fourth complex ones; the loop below fills the
    // third.
    p.variables = {{"time", "time", {}, {}, {}}, {"V(2)", "voltage", {}, {}, {}}};
    for (size_t i = 0; i < points; ++i) {
        p.variables[0].real.push_back(i * 1e-6);
        p.variables[1].real.push_back(1.0 / 3 * i);
    }
    return p;
}

TEST_F(RawTest, TransientFromTheEngineWriterGoesToTheWaveformViewerInFullPrecision) {
    read(write("tran.raw", QByteArray::fromStdString(ox::rawPlotText(tranPlot(5)))));
    ASSERT_EQ(status, 0) << error.toStdString();
    ASSERT_EQ(t.Plots.size(), 1u);
    EXPECT_EQ(t.Plots[0].VariableCount, 2);
    EXPECT_EQ(t.Plots[0].PointCount, 5);
    EXPECT_EQ(t.DataKind, 1);
    // Values run point by point: 5 points of 2 variables give 10 doubles, and index 9 is V(2) at
    // point 4, which is 4/3.
    ASSERT_EQ(t.Values.size(), 10u);
    EXPECT_NEAR(t.Values[9], 4.0 / 3, 1e-13);  // doubles, not cut to singles
    EXPECT_EQ(t.VariableLines[1], "1,V(2),voltage");
    ASSERT_EQ(waveforms.size(), 1u);
    EXPECT_EQ(waveforms[0].second, 5);
    EXPECT_TRUE(texts.isEmpty());
}

TEST_F(RawTest, LargeFilesReadWholeWhateverTheLineEnds) {
    // Over a megabyte, so lines and CR LF pairs fall across the reader's chunks.
    const size_t points = 30000;
    const std::string lf = ox::rawPlotText(tranPlot(points));
    // The shift below needs a line end before the first megabyte and data after it, so a shorter
    // file would prove nothing.
    ASSERT_GT(lf.size(), size_t{1} << 20);
    struct Case {
        const char* name;
        const char* end;
    };
    for (const Case& c : {Case{"lf.raw", "\n"}, Case{"crlf.raw", "\r\n"}, Case{"cr.raw", "\r"}}) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = QByteArray::fromStdString(lf);
        bytes.replace("\n", c.end);
        // A longer title moves the last line end before the first megabyte onto its last byte, so that a
        // CR LF pair is split between two reads.
        const qsizetype mb = qsizetype{1} << 20;
        const qsizetype before = bytes.lastIndexOf(c.end[0], mb - 1);
        // Shifts all later bytes by the missing distance: a line end found at 1048560 needs 15
        // more characters to land on 1048575.
        bytes.insert(bytes.indexOf(' ') + 1, QByteArray(mb - 1 - before, 'x'));
        ASSERT_EQ(bytes[mb - 1], c.end[0]);
        read(write(c.name, bytes));
        ASSERT_EQ(status, 0) << error.toStdString();
        ASSERT_EQ(t.Values.size(), 2 * points);
        // A stride of 997 samples 31 of the 30000 points, the last being 29910, so the final value
        // gets its own check below.
        for (size_t i = 0; i < points; i += 997) {
            EXPECT_DOUBLE_EQ(t.Values[2 * i], i * 1e-6);
            EXPECT_DOUBLE_EQ(t.Values[2 * i + 1], 1.0 / 3 * i);
        }
        EXPECT_DOUBLE_EQ(t.Values.back(), 1.0 / 3 * (points - 1));
        ASSERT_EQ(waveforms.size(), 1u);
        EXPECT_EQ(waveforms[0].second, static_cast<int32_t>(points));
    }
}

TEST_F(RawTest, ComplexValuesKeepRealPartFirst) {
    ox::RawPlot p;
    p.title = "ac";
    p.name = "AC Analysis";
    p.flags = ox::RawPlot::Flags::Complex;
    p.points = 2;
    p.variables = {{"frequency", "frequency", {}, {{10, 0}, {20, 0}}, {}},
                   {"V(2)", "voltage", {}, {{1.0, 0.5}, {2.0, -1.0}}, {}}};
    read(write("ac.raw", QByteArray::fromStdString(ox::rawPlotText(p))));
    ASSERT_EQ(status, 0);
    EXPECT_EQ(t.DataKind, 2);
    EXPECT_EQ(t.ValueLayout, 2);
    // Ordered by point, then variable, then real before imaginary: 2 x 2 x 2 = 8 doubles, with the
    // second point starting at index 4.
    EXPECT_EQ(t.Values, (std::vector<double>{10, 0, 1.0, 0.5, 20, 0, 2.0, -1.0}));
    ASSERT_EQ(waveforms.size(), 1u);
    EXPECT_EQ(waveforms[0].second, 2);
}

TEST_F(RawTest, OperatingPointThenTransientAreTwoPlotsEachHandedOn) {
    ox::RawPlot op;
    op.title = "rc";
    op.name = "Operating Point";
    op.points = 1;
    op.variables = {{"V(2)", "voltage", {2.5}, {}, {}}, {"V1#branch", "current", {-1e-3}, {}, {}}};
    // Joining the two texts makes one file whose second plot begins right after the first one's
    // values.
    const std::string text = ox::rawPlotText(op) + ox::rawPlotText(tranPlot(3));
    read(write("two.raw", QByteArray::fromStdString(text)), 2, 5);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(t.Plots.size(), 2u);
    EXPECT_EQ(tables, 2);
    EXPECT_EQ(t.Values.size(), 6u);  // the second plot's
    EXPECT_TRUE(texts.isEmpty());    // the operating point is not shown as text
}

TEST_F(RawTest, EventDataKeepsItsStates) {
    ox::EventNode n{"d1", {{false, 0, "0s"}, {false, 1e-6, "1s"}, {false, 2e-6, "Uu"}}};
    read(write("ev.raw",
               QByteArray::fromStdString(ox::rawPlotText(ox::eventPlot("t", "d", "Event", {n}, true)))));
    ASSERT_EQ(status, 0);
    EXPECT_EQ(t.DataKind, 3);
    EXPECT_TRUE(t.EventValues.contains("1s"));
    EXPECT_FALSE(waveforms.empty());
}

TEST_F(RawTest, HandMadeEdgeCases) {
    // Second flag word ignored; point count 0 raised to 1; a blank variable line uses up a variable.
    read(write(
        "one.raw",
        "Title: x\r\nPlotname: AC Analysis\r\nFlags: real padded\r\nNo. Variables: 2\r\nNo. Points: 0\r\n"
        "Variables:\r\n\r\n\t1\tV(1)\tvoltage\r\nValues:\r\n0\t1.5\r\n\t2.5\r\n"));
    ASSERT_EQ(status, 0);
    EXPECT_EQ(t.Plots[0].PointCount, 1);
    EXPECT_EQ(t.DataKind, 1);
    // The header promises two variables, but the blank line takes the first place. One line is
    // stored, while the values are still counted by two.
    EXPECT_EQ(t.VariableLines.size(), 1);
    EXPECT_EQ(t.Values, (std::vector<double>{1.5, 2.5}));
    EXPECT_EQ(texts.size(), 1);  // a single point of an AC run goes to the text viewer
    EXPECT_TRUE(waveforms.empty());

    // Cut short: nothing handed on, status 0.
    read(write("cut.raw", QByteArray::fromStdString(ox::rawPlotText(tranPlot(5))).left(300)));
    // Status does not tell a cut file from a whole one; the missing hand-off does.
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(waveforms.empty());
}

TEST_F(RawTest, CountsOfADamagedHeaderReserveNoMoreThanTheFileHolds) {
    for (const char* flags : {"real", "complex"}) {
        SCOPED_TRACE(flags);
        const QByteArray text = QByteArray("Title: x\nPlotname: Transient Analysis\nFlags: ") + flags +
                                "\nNo. Variables: 1999999999\nNo. Points: 1999999999\nVariables:\n"
                                "\t0\ttime\ttime\nValues:\n0\t1.5\n\t2.5\n";
        read(write("huge.raw", text));
        EXPECT_EQ(status, 0);
        ASSERT_EQ(t.Plots.size(), 1u);
        EXPECT_EQ(t.Plots[0].PointCount, 1999999999);
        EXPECT_TRUE(waveforms.empty());  // cut short: nothing handed on
        // Checks capacity, not size, because a large reserve that was never filled would not show
        // in the size. The bound is one double per byte of file.
        EXPECT_LE(t.Values.capacity() * sizeof(double), size_t(text.size()) * sizeof(double));
    }
}

TEST_F(RawTest, MissingEmptyAndBinaryFilesAreReported) {
    // The files are written while this list is built, before the first read. The binary one holds
    // the full 2 x 8 bytes its header calls for, so it is not refused for being short.
    for (const QString& p :
         {QDir(dir.path()).filePath("none.raw"), write("empty.raw", ""),
          write("bin.raw", QByteArray("Title: x\nFlags: real\nNo. Variables: 1\nNo. Points: 2\n"
                                      "Variables:\n\t0\ttime\ttime\nBinary:\n") +
                               QByteArray(16, '\0')),
          write("junk.raw", QByteArray("\x7f"
                                       "ELF\0\0\0\x01\x02",
                                       9))}) {
        read(p);
        EXPECT_EQ(status, 1) << p.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(waveforms.empty());
    }
    // Nothing asked for: nothing read, no failure.
    read(QDir(dir.path()).filePath("none.raw"), 0);
    EXPECT_EQ(status, 0);
}

// A line longer than any line of a raw file is refused with its number wherever it stands (in the header, in
// the variables, among the values), and no plot read before it is handed on.
TEST_F(RawTest, ALineTooLongIsRefusedWithItsNumber) {
    const QByteArray head =
        "Title: x\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 2\nNo. Points: 3\n";
    // One byte over 64 KiB. The last case ends without a line end, so the refusal cannot depend on
    // finding one.
    const QByteArray past((64 << 10) + 1, '1');
    struct Case {
        const char* what;
        QByteArray bytes;
        int line;
    } const cases[] = {
        {"first line", past + "\n", 1},
        {"a variable", head + "Variables:\n\t0\ttime\ttime\n\t1\t" + past + "\n", 8},
        {"a value", head + "Variables:\n\t0\ttime\ttime\n\t1\tv(2)\tvoltage\nValues:\n0\t0\n\t" + past, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString p = write("long.raw", c.bytes);
        read(p);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(error, QStringLiteral("Can't read file: %1 (Line too long, line %2)").arg(p).arg(c.line));
        EXPECT_TRUE(waveforms.empty());
    }
}

// A planted FIFO, device or folder is refused before anything is read, never waited on, and the message
// says what stands there.
TEST_F(RawTest, PlantedNamesAreRefusedWithWhatTheyAre) {
    QTemporaryDir scratch;
    int n = 0;
    // This t hides the fixture's tables inside the loop.
    for (const oxl::testkit::PlantedTarget& t : oxl::testkit::PlantedTargets(scratch.path())) {
        SCOPED_TRACE(t.label);
        // The number advances even when planting fails, so names never collide.
        const QString p = QDir(dir.path()).filePath(QStringLiteral("planted%1.raw").arg(++n));
        // A target that cannot be planted is skipped, not counted as a failure.
        if (!t.plant(p)) continue;
        read(p);
        EXPECT_EQ(status, 1);
        const QString label = QString::fromLatin1(t.label);
        QString reason = QLatin1String(t.kind);
        // The link is followed, so the message names what it leads to.
        if (label == u"link to a device node") reason = QStringLiteral("a device");
        if (label == u"dangling link") reason = QStringLiteral("File not found");
        // This link reaches a regular file, which is opened and read; it fails for holding no
        // plot, hence the other message with the same status 1.
        if (label == u"link to a private file")
            EXPECT_TRUE(error.startsWith(QStringLiteral("No plot in raw file: "))) << error.toStdString();
        else
            EXPECT_EQ(error, QStringLiteral("Can't read file: %1 (%2)").arg(p, reason));
        EXPECT_TRUE(waveforms.empty());
    }
}

}  // namespace
