/*
 * Exercises the path of a result set from a sender's signals to curves, through the process-wide
 * hub and into the byte layout of the stored file. Small builders make consistent curves and a
 * sample diagram of known size, which lets the file tests name exact offsets and damage single
 * fields. Most store tests stay in memory with encode, decode and append; the last one goes
 * through an open project and the kernel's file calls. The hub keeps its state between tests, so
 * the hub tests share a fixture that detaches the receiver afterwards.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QtEndian>
#include <bit>
#include <cstring>
#include <limits>

#include "oxlkrn/kernel.h"
#include "platform/shr/waveform.h"
#include "platform/shr/waveform_store.h"

namespace oxl::shr {
namespace {

// Despite the name it also builds x axes, as kind is passed through. normalisedCurve sets
// byteCount to 4 per sample, so three samples give 12.
WaveCurve analog(int32_t kind, std::string name, std::string label, std::vector<float> samples) {
    WaveCurve c;
    c.kind = kind;
    c.name = std::move(name);
    c.label = std::move(label);
    c.samples = std::move(samples);
    return normalisedCurve(std::move(c));
}

// Here byteCount becomes the number of packed bytes: two bytes give 2 and hold eight points.
WaveCurve logicCurve(std::string name, std::vector<uint8_t> bytes) {
    WaveCurve c;
    c.kind = WaveCurve::Logic;
    c.name = std::move(name);
    c.logic = std::move(bytes);
    return normalisedCurve(std::move(c));
}

// Stored, the curves take 62, 62 and 52 bytes: a 50-byte header each, then three floats, three
// floats and two logic bytes. The infinity shows that special sample values survive storage, and
// scale tells diagrams apart by their time axis.
StoredDiagram sampleDiagram(const std::string& name, float scale) {
    StoredDiagram d;
    d.name = name;
    d.analysisType = 6;
    d.dataKind = 2;
    d.curves = {analog(0, "time", "s", {0.0f, 1e-3f * scale, 2e-3f * scale}),
                analog(1, "V(OUT)", "V", {0.5f, -1.25f, std::numeric_limits<float>::infinity()}),
                logicCurve("D0", {0x1B, 0x03})};
    return d;
}

// No bounds check: the four bytes from offset on must lie inside the array. The offset need not be
// a multiple of four, which matters because names and logic bytes of any length shift the fields
// behind them.
int32_t longAt(const QByteArray& b, qsizetype offset) {
    return qFromLittleEndian<int32_t>(b.constData() + offset);
}

void putLongAt(QByteArray& b, qsizetype offset, int32_t v) {
    qToLittleEndian<int32_t>(v, b.data() + offset);
}

// --- record adapters ---------------------------------------------------------------------------------

TEST(WaveformAdapters, SpiceSignalsBecomeCurvesWithUnitsAsLabelsAndLogicWordsAsBytes) {
    ViewerSignals in;
    in.Signals = {{0, 12, {0.0f, 1.0f, 2.0f}, "time", "s"},
                  {2, 12, {0.0f, 1.0f, 2.0f}, "time", "s"},
                  {3, 2, {float(1 + 4 * 2 + 16 * 3 + 64 * 1), 2.0f, 256.0f, 1.5f, -1.0f}, "D0", ""},
                  {1, 999, {3.5f}, std::string(40, 'N'), "Volts-long-unit"}};
    in.SignalCount = 4;
    const auto curves = fromSpiceSignals(in);
    ASSERT_EQ(curves.size(), 4u);
    EXPECT_EQ(curves[0].label, "s");
    EXPECT_EQ(curves[0].byteCount, 12);
    EXPECT_EQ(curves[1].kind, 2);
    // The logic words: a whole number 0..255 is the byte; anything else is four unknown states.
    EXPECT_EQ(curves[2].logic, (std::vector<uint8_t>{121, 2, 0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE(curves[2].samples.empty());
    EXPECT_EQ(curves[2].byteCount, 5);
    // 121 is binary 01 11 10 01; read from the lowest pair up, that is 1, 2, 3, 1.
    EXPECT_EQ(curves[2].logicState(0), 1);
    EXPECT_EQ(curves[2].logicState(1), 2);
    EXPECT_EQ(curves[2].logicState(2), 3);
    EXPECT_EQ(curves[2].logicState(3), 1);
    // The announced size is not trusted; names and labels are cut to their fields.
    EXPECT_EQ(curves[3].byteCount, 4);
    EXPECT_EQ(curves[3].name.size(), 31u);
    EXPECT_EQ(curves[3].label, "Volts-long-");
}

TEST(WaveformAdapters, SignalCountBeyondTheArrayReadsOnlyTheArray) {
    ViewerSignals in;
    in.Signals = {{0, 4, {1.0f}, "t", ""}};
    in.SignalCount = 1000;
    EXPECT_EQ(fromSpiceSignals(in).size(), 1u);
    // A negative count must be raised to 0 before it turns into an unsigned size. Otherwise -3
    // would become a huge number, the array size would win as the smaller one, and one curve would
    // come back instead of none.
    in.SignalCount = -3;
    EXPECT_TRUE(fromSpiceSignals(in).empty());
}

// --- the hub -----------------------------------------------------------------------------------------

class WaveformHubTest : public ::testing::Test {
protected:
    // The hub outlives each test, so the receiver must not be left to the next one. The object
    // this is called on plays no part, and a set the hub has kept stays in it.
    void TearDown() override { WaveformData{}.attachEvents(nullptr); }
};

TEST_F(WaveformHubTest, PublishReachesTheAttachedObjectOnce) {
    WaveformData main;
    main.attachEvents(&main);
    QSignalSpy spy(&main, &WaveformData::simulationCompleted);

    WaveformData sender;
    // The setters change the sender's own set alone; main sees nothing until publish, which the
    // empty spy confirms.
    sender.setSource(2);
    sender.setAnalysisType(6);
    sender.setDataSetName("OXS_TRAN_ANALYSIS");
    sender.setCurves({analog(0, "time", "s", {0, 1}), analog(1, "V(1)", "", {2, 3})});
    EXPECT_TRUE(spy.isEmpty());
    sender.publish();
    // Sender, receiver and spy live in one thread, so the signal has been recorded by the time
    // publish returns.
    ASSERT_EQ(spy.count(), 1);
    // dataKind and source read the same field, hence the 2 given to setSource.
    EXPECT_EQ(main.dataKind(), 2);
    EXPECT_EQ(main.analysisType(), 6);
    EXPECT_EQ(main.dataSetName(), "OXS_TRAN_ANALYSIS");
    ASSERT_EQ(main.curves().size(), 2u);
    EXPECT_EQ(main.curves()[1].name, "V(1)");
}

TEST_F(WaveformHubTest, WithoutAnAttachedObjectTheSetIsKeptButNotReplayed) {
    WaveformData sender;
    sender.setDataSetName("KEPT");
    sender.publish();
    // With no receiver the hub stores a copy of the sender's set, and lastPublished returns that
    // copy.
    ASSERT_TRUE(WaveformData::lastPublished().has_value());
    EXPECT_EQ(WaveformData::lastPublished()->dataSetName, "KEPT");

    WaveformData main;
    QSignalSpy spy(&main, &WaveformData::simulationCompleted);
    // Attaching just records the pointer: no signal is raised and the kept set is not copied into
    // main.
    main.attachEvents(&main);
    EXPECT_TRUE(spy.isEmpty());
    EXPECT_TRUE(main.dataSetName().empty());
}

TEST_F(WaveformHubTest, ADestroyedAttachedObjectDetachesItself) {
    {
        // The inner scope ends main's life while it is still attached; the hub's guarded pointer
        // then reads as null.
        WaveformData main;
        main.attachEvents(&main);
        EXPECT_EQ(WaveformData::attachedObject(), &main);
    }
    EXPECT_EQ(WaveformData::attachedObject(), nullptr);
    WaveformData sender;
    sender.publish();  // must not touch the destroyed object
}

// --- the stored file ---------------------------------------------------------------------------------

TEST(WaveformStore, LayoutOfOneDiagram) {
    const StoredDiagram d = sampleDiagram("TRAN", 1.0f);
    const QByteArray file = encodeWaveformFile({d});
    EXPECT_EQ(longAt(file, 0), 1);   // N
    EXPECT_EQ(longAt(file, 4), 3);   // C
    EXPECT_EQ(longAt(file, 8), 6);   // analysis type
    EXPECT_EQ(longAt(file, 12), 2);  // data kind
    EXPECT_EQ(longAt(file, 16), 4);  // L
    EXPECT_EQ(file.mid(20, 4), "TRAN");
    // 4 bytes of diagram count, 16 of diagram header and 4 of name put the first curve at 24.
    const qsizetype curve0 = 24;
    EXPECT_EQ(longAt(file, curve0), 0);
    EXPECT_EQ(file.mid(curve0 + 4, 31), QByteArray("time") + QByteArray(27, ' '));
    EXPECT_EQ(file.mid(curve0 + 35, 11), QByteArray("s") + QByteArray(10, ' '));
    EXPECT_EQ(longAt(file, curve0 + 46), 12);
    // Samples begin 50 bytes into the curve, so +54 is the second one, rebuilt from its bit
    // pattern.
    EXPECT_EQ(std::bit_cast<float>(longAt(file, curve0 + 54)), 1e-3f);
    // Two float curves of 50 + 12 bytes come first, which puts the logic curve at 148.
    const qsizetype logic = curve0 + 50 + 12 + 50 + 12;
    EXPECT_EQ(longAt(file, logic), 3);
    EXPECT_EQ(longAt(file, logic + 46), 2);
    EXPECT_EQ(file.mid(logic + 50), QByteArray("\x1B\x03", 2));
}

TEST(WaveformStore, CurvesRoundTripByteForByte) {
    // An empty name and a diagram without curves are both legal; a reader that misjudged the
    // length of either would lose its position.
    const std::vector<StoredDiagram> diagrams = {sampleDiagram("TRAN", 1.0f), sampleDiagram("", 2.0f),
                                                 StoredDiagram{"NOCURVES", 1, 1, {}}};
    const QByteArray file = encodeWaveformFile(diagrams);
    std::vector<StoredDiagram> back;
    QString error;
    ASSERT_TRUE(decodeWaveformFile(file, back, &error)) << error.toStdString();
    ASSERT_EQ(back.size(), 3u);
    // Names and labels come back padded to their fields, values unchanged.
    EXPECT_EQ(back[0].curves[1].name, "V(OUT)" + std::string(25, ' '));
    EXPECT_EQ(back[0].curves[1].samples, diagrams[0].curves[1].samples);
    EXPECT_EQ(back[0].curves[2].logic, diagrams[0].curves[2].logic);
    EXPECT_EQ(back[1].name, "");
    EXPECT_EQ(back[2].name, "NOCURVES");
    // Encoding the decoded set again gives the same bytes, because names already padded to full
    // width gain no more blanks.
    EXPECT_EQ(encodeWaveformFile(back), file);
}

TEST(WaveformStore, AppendCreatesThenCounts) {
    QByteArray file;
    ASSERT_TRUE(appendDiagram(file, sampleDiagram("A", 1.0f)));
    EXPECT_EQ(longAt(file, 0), 1);
    const qsizetype firstEnd = file.size();
    ASSERT_TRUE(appendDiagram(file, sampleDiagram("B", 3.0f)));
    EXPECT_EQ(longAt(file, 0), 2);
    // The second header follows the first diagram's last value byte.
    EXPECT_EQ(longAt(file, firstEnd), 3);
    EXPECT_EQ(file.mid(firstEnd + 16, 1), "B");
    // Appending one by one must match encoding both at once, down to the count.
    EXPECT_EQ(file, encodeWaveformFile({sampleDiagram("A", 1.0f), sampleDiagram("B", 3.0f)}));
}

TEST(WaveformStore, AppendDropsBytesAfterTheLastDiagram) {
    QByteArray file = encodeWaveformFile({sampleDiagram("A", 1.0f)});
    const QByteArray clean = file;
    file.append("junk");
    std::vector<StoredDiagram> out;
    // The reader stops after the announced number of diagrams, so the four extra bytes do not make
    // it fail.
    ASSERT_TRUE(decodeWaveformFile(file, out));
    ASSERT_TRUE(appendDiagram(file, sampleDiagram("B", 1.0f)));
    QByteArray expected = clean;
    ASSERT_TRUE(appendDiagram(expected, sampleDiagram("B", 1.0f)));
    EXPECT_EQ(file, expected);
    ASSERT_TRUE(decodeWaveformFile(file, out));
    EXPECT_EQ(out.size(), 2u);
}

TEST(WaveformStore, LongNamesAreStoredAsTheReaderKeepsThem) {
    // The diagram name is cut from 200 to 128 and the curve name from 50 to 31; the latter fills
    // its field, so it returns without padding.
    StoredDiagram d = sampleDiagram(std::string(200, 'x'), 1.0f);
    d.curves[0].name = std::string(50, 'n');
    const QByteArray file = encodeWaveformFile({d});
    EXPECT_EQ(longAt(file, 16), 128);
    std::vector<StoredDiagram> back;
    ASSERT_TRUE(decodeWaveformFile(file, back));
    EXPECT_EQ(back[0].name, std::string(128, 'x'));
    EXPECT_EQ(back[0].curves[0].name, std::string(31, 'n'));
}

TEST(WaveformStore, ReaderKeepsAtMost128NameBytesOfAForeignFile) {
    QByteArray file;
    file.append(
        QByteArray::fromHex("01000000"
                            "00000000"
                            "05000000"
                            "01000000"
                            "2c010000"));  // L = 300
    // The reader must step over 300 bytes though it keeps 128. The curve count is 0, so the file
    // ends right after the name.
    file.append(QByteArray(300, 'q'));
    std::vector<StoredDiagram> back;
    ASSERT_TRUE(decodeWaveformFile(file, back));
    EXPECT_EQ(back[0].name, std::string(128, 'q'));
    EXPECT_EQ(back[0].analysisType, 5);
}

TEST(WaveformStore, EveryTruncationIsRefused) {
    const QByteArray file = encodeWaveformFile({sampleDiagram("TRAN", 1.0f), sampleDiagram("AC", 2.0f)});
    // The file has 4 + 196 + 194 = 394 bytes, and every shorter prefix, the empty one included,
    // must fail. The marked entry in out proves that a failed decode leaves the caller's vector
    // alone.
    for (qsizetype n = 0; n < file.size(); ++n) {
        std::vector<StoredDiagram> out(1);
        out[0].name = "UNTOUCHED";
        QString error;
        EXPECT_FALSE(decodeWaveformFile(QByteArrayView(file).first(n), out, &error)) << "length " << n;
        EXPECT_FALSE(error.isEmpty());
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].name, "UNTOUCHED");
    }
}

TEST(WaveformStore, DamagedCountsAndSizesAreRefused) {
    const QByteArray good = encodeWaveformFile({sampleDiagram("TRAN", 1.0f)});
    const qsizetype curve0 = 24, curve1 = curve0 + 50 + 12;
    // Each row overwrites one field of a good file, and the failures come at different depths. A
    // diagram count of 2 passes the first check, as 196 bytes could hold twelve headers, and fails
    // when no second header follows. A curve count of 4 is refused at once, as the 176 bytes left
    // hold at most three 50-byte headers. The last row finds the logic curve's size field from the
    // end, just before its 2 bytes.
    struct Case {
        const char* what;
        qsizetype offset;
        int32_t value;
    } cases[] = {
        {"negative diagram count", 0, -1},
        {"huge diagram count", 0, std::numeric_limits<int32_t>::max()},
        {"one diagram too many", 0, 2},
        {"negative curve count", 4, -5},
        {"huge curve count", 4, 0x40000000},
        {"one curve too many", 4, 4},
        {"negative name length", 16, -1},
        {"name beyond the data", 16, 100000},
        {"negative value byte count", curve0 + 46, -4},
        {"value byte count beyond the data", curve0 + 46, 1 << 30},
        {"float values not a whole number of samples", curve1 + 46, 10},
        {"logic bytes beyond the data", good.size() - 2 - 4, 3},
    };
    for (const Case& c : cases) {
        // A fresh copy per row keeps the damage to a single field.
        QByteArray bad = good;
        putLongAt(bad, c.offset, c.value);
        std::vector<StoredDiagram> out;
        QString error;
        EXPECT_FALSE(decodeWaveformFile(bad, out, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
        // A damaged file is not appended to either.
        QByteArray appended = bad;
        EXPECT_FALSE(appendDiagram(appended, sampleDiagram("NEW", 1.0f))) << c.what;
        EXPECT_EQ(appended, bad) << c.what;
    }
}

TEST(WaveformStore, ProjectFileAppendReadDelete) {
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    ASSERT_NE(DB_CreateDataBase("Untitled", circuit, page), 0);
    std::vector<StoredDiagram> out;
    // A project without a stored file is a state of its own, neither damage nor an empty list.
    EXPECT_EQ(readStoredDiagrams(out), StoredDiagramsState::Missing);
    ASSERT_TRUE(appendStoredDiagram(sampleDiagram("A", 1.0f)));
    ASSERT_TRUE(appendStoredDiagram(sampleDiagram("B", 2.0f)));
    ASSERT_EQ(readStoredDiagrams(out), StoredDiagramsState::Read);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].name, "B");

    const int32_t id = OM_FindName(DB_FileMap(), WaveformFileName);
    ASSERT_NE(id, 0);
    EXPECT_EQ(F_GetLength(id), encodeWaveformFile(out).size());
    // A damaged stored file is reported, not read and not appended to.
    const int32_t huge = 1 << 30;
    // This overwrites the diagram count at the start of the file; the few bytes behind it cannot
    // hold that many headers, so the count check refuses it.
    F_Seek(id, 0, 0);
    F_Write(id, &huge, 4);
    EXPECT_EQ(readStoredDiagrams(out), StoredDiagramsState::Damaged);
    EXPECT_FALSE(appendStoredDiagram(sampleDiagram("C", 1.0f)));

    EXPECT_TRUE(deleteStoredDiagrams());
    EXPECT_EQ(readStoredDiagrams(out), StoredDiagramsState::Missing);
    DB_DiscardDataBase();
    // Without an open project the append is refused before any file is looked up.
    EXPECT_FALSE(appendStoredDiagram(sampleDiagram("D", 1.0f)));
}

}  // namespace
}  // namespace oxl::shr
