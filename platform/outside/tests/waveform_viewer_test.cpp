/*
 * Exercises the waveform viewer together with a fake host that plays the main program's part.
 * Diagrams enter through setters followed by ShowDiagram, or come back from the project through
 * the fetch event. Storing runs the other way, as a chain of events in which the host pulls each
 * description and curve from the viewer and writes them to the project's named file. A busy flag
 * in the kernel's strings guards both storing and closing. The tests compare event order, stored
 * bytes, plotted pixels, resident memory and the command journal.
 */
#include <gtest/gtest.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <cmath>
#include <limits>

#include "oxlkrn/kernel.h"
#include "platform/outside/waveform_viewer.h"
#include "platform/shr/waveform_store.h"
#include "platform/testkit/process_memory.h"
#include "platform/testkit/testkit.h"

namespace oxl::outside {
namespace {

using shr::WaveCurve;

// Curves pass through the store's normalisation, as logic curves do below, so that tests can
// compare them directly with what the viewer holds or reads back.
WaveCurve curve(int32_t kind, const char* name, const char* label, std::vector<float> samples) {
    WaveCurve c;
    c.kind = kind;
    c.name = name;
    c.label = label;
    c.samples = std::move(samples);
    return shr::normalisedCurve(std::move(c));
}

// Takes one state number per sample and packs them; the plain samples stay empty.
WaveCurve logic(const char* name, const std::vector<int>& states) {
    WaveCurve c;
    c.kind = WaveCurve::Logic;
    c.name = name;
    c.logic = shr::packLogicStates(states);
    return shr::normalisedCurve(std::move(c));
}

// Builds a time axis, an analog sine and a logic curve of equal length. With 60 points the time
// ends at 5.9 ms, the sine of amplitude 2 runs through nearly two periods (about 31 points each),
// and the logic state changes every four points.
std::vector<WaveCurve> transientSet(int points) {
    std::vector<float> t, v;
    std::vector<int> d;
    for (int i = 0; i < points; ++i) {
        t.push_back(float(i) * 1e-4f);
        v.push_back(std::sin(float(i) * 0.2f) * 2.0f);
        d.push_back(i % 8 < 4 ? 1 : 2);
    }
    return {curve(0, "time", "s", t), curve(1, "V(OUT)", "V", v), logic("D0", d)};
}

// The main program's side of the viewer's protocol: busy questions answered from the kernel flag, the
// events handled by storing in and reading from the project's named file.
struct FakeHost {
    // The handlers run directly inside the viewer's signals, so an answer sent with NotifyMe
    // reaches the viewer before its own emit returns. Each handler first logs its event, which
    // lets tests check the order.
    explicit FakeHost(WaveformViewerStandIn& viewer) : v(viewer) {
        QObject::connect(&v, &com::ModuleClass::NotifyServer, [this](const QString& a, const QString& c) {
            events << QStringLiteral("cmd ") + c;
            if (c == u"SHUTDOWN") ++shutdowns;
            if (c == u"Oxlen2000,DIAGR_BUSY,1") {
                // The flag is taken only if it was free. The reply ends in 1 when this request
                // took it and in 0 when someone else holds it, in which case the flag stays
                // untouched.
                const bool took = !busy();
                if (took) E_SetString("O2KDIAGR_BUSY", "1");
                v.NotifyMe(QStringLiteral("O2KDIAGR"),
                           QStringLiteral("O2KDIAGR,DIAGR_BUSY,") + (took ? u'1' : u'0'));
            } else if (c == u"Oxlen2000,DIAGR_BUSY,0") {
                // Releasing needs no reply.
                E_SetString("O2KDIAGR_BUSY", "0");
            } else if (c == u"CAN_SHUTDOWN" && answerCanShutdown) {
                v.NotifyMe(QStringLiteral("O2KDIAGR"),
                           QStringLiteral("O2KDIAGR,CAN_SHUTDOWN,") + (busy() ? u'0' : u'1'));
            }
        });
        QObject::connect(&v, &com::WaveformViewerModule::DeleteDbaseDiagrams, [this] {
            events << QStringLiteral("delete");
            shr::deleteStoredDiagrams();
        });
        // The description is fetched while the event is being raised and kept until the completed
        // event, which needs its name, types and curve count.
        QObject::connect(&v, &com::WaveformViewerModule::PassDBSaveMcrDesc, [this] {
            events << QStringLiteral("desc");
            desc = v.GetDiagramDescription();
        });
        QObject::connect(&v, &com::WaveformViewerModule::PassDBSaveMcrdata, [this](int32_t n) {
            events << QStringLiteral("data %1").arg(n);
            // Sizing to n + 1 also drops leftovers. After a diagram of three curves, curve 0 of
            // the next one shrinks the table from 3 to 1 before it grows again.
            table.resize(size_t(n) + 1);
            table[size_t(n)] = v.GetCurve();
        });
        QObject::connect(&v, &com::WaveformViewerModule::PassDataCompleted, [this] {
            events << QStringLiteral("done");
            shr::StoredDiagram d;
            d.name = desc.name.toStdString();
            d.analysisType = desc.analysisType;
            d.dataKind = desc.dataKind;
            // Copies exactly the announced number of curves, so the data events for all of them
            // must have come before this one.
            d.curves.assign(table.begin(), table.begin() + desc.curveCount);
            // This appends to what is already stored; the delete event has to come first, or the
            // old diagrams would remain in front of the new ones.
            EXPECT_TRUE(shr::appendStoredDiagram(d));
        });
        QObject::connect(&v, &com::WaveformViewerModule::GetDbaseMcrData, [this] {
            events << QStringLiteral("fetch");
            std::vector<shr::StoredDiagram> stored;
            // An absent or unreadable file ends in the same answer, and the viewer is told that
            // there is nothing stored.
            if (shr::readStoredDiagrams(stored) != shr::StoredDiagramsState::Read) {
                v.NoStoredDiagrams();
                return;
            }
            for (size_t i = 0; i < stored.size(); ++i) {
                v.SetDiagramName(QString::fromStdString(stored[i].name));
                v.SetAnalysisType(stored[i].analysisType);
                v.SetDataKind(stored[i].dataKind);
                v.SetCurves(stored[i].curves);
                // Stored sets use the same setters as fresh results but finish with StoreDiagram
                // instead of ShowDiagram, which lets the viewer tell the two apart.
                v.StoreDiagram(int32_t(i));
            }
        });
    }
    // A missing flag counts as free, and blanks around the value are ignored.
    static bool busy() {
        const char* flag = E_GetString("O2KDIAGR_BUSY");
        return flag && QByteArray(flag).trimmed() == "1";
    }
    // Hands over a set as the main program does after a run. The setters only prepare the data;
    // ShowDiagram must come last to turn it into a diagram.
    void show(const char* name, int32_t type, int32_t kind, const std::vector<WaveCurve>& curves) {
        v.SetCurves(curves);
        v.SetDiagramName(QString::fromLatin1(name));
        v.SetAnalysisType(type);
        v.SetDataKind(kind);
        v.ShowDiagram();
    }

    WaveformViewerStandIn& v;
    QStringList events;
    com::WaveformViewerModule::DiagramDescription desc;
    // Curves of the diagram being stored, indexed by the number given in the data event.
    std::vector<WaveCurve> table;
    int shutdowns = 0;
    // When false, a CAN_SHUTDOWN question stays unanswered, so a test can send the answer later
    // itself.
    bool answerCanShutdown = true;
};

// Counts exact colour matches, so blended edge pixels are left out. QRect's bottom and right are
// inclusive, hence the <= in both loops.
int pixelsOf(const QImage& image, const QRect& area, QColor colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour) ++n;
    return n;
}

// Each test gets an empty project, a free busy flag and a viewer already wired to its host.
class WaveformViewerTest : public testkit::PlatformTest {
protected:
    // The viewer and its host are constructed before this runs, but loading the viewer reads the
    // project, so tests call Load themselves once the database exists.
    void SetUp() override {
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        ASSERT_NE(DB_CreateDataBase("Untitled", circuit, page), 0);
        // A flag left at 1 would make the host refuse every store and close request.
        E_SetString("O2KDIAGR_BUSY", "0");
    }
    void TearDown() override {
        DB_DiscardDataBase();
        testkit::PlatformTest::TearDown();
    }
    WaveformViewerStandIn viewer;
    // Must be declared after the viewer, because its constructor connects to the viewer's signals.
    FakeHost host{viewer};
};

TEST_F(WaveformViewerTest, HoldsTheCurvesAfterTheSettersAndPlotsThem) {
    viewer.SetAutoHelp(1);
    ASSERT_TRUE(viewer.Load(0));
    // Loading alone asks for the project's stored diagrams, and the new project has none.
    EXPECT_EQ(host.events, QStringList{QStringLiteral("fetch")});
    EXPECT_TRUE(viewer.noStoredDiagramsShown());
    EXPECT_EQ(viewer.core().window()->info().text(), QStringLiteral("no stored diagrams"));

    const auto curves = transientSet(60);
    host.show("OXS_TRAN_ANALYSIS", 6, 2, curves);
    ASSERT_EQ(viewer.diagrams().size(), 1u);
    const DiagramSet& set = viewer.diagrams()[0];
    EXPECT_EQ(set.name, QStringLiteral("OXS_TRAN_ANALYSIS"));
    EXPECT_EQ(set.dataKind, 2);
    EXPECT_EQ(set.analysisType, 6);
    EXPECT_EQ(set.curves, curves);
    EXPECT_EQ(viewer.autoHelp(), 1);
    auto* sets = viewer.core().window()->findChild<QListWidget*>(QStringLiteral("sets"));
    ASSERT_EQ(sets->count(), 1);
    EXPECT_EQ(sets->item(0)->text(), QStringLiteral("OXS_TRAN_ANALYSIS (SPICE, transient)"));

    WaveformPlot& plot = *viewer.plot();
    plot.resize(600, 400);
    QImage image = plot.grab().toImage();
    // Colours follow the curve's index within the set, with the time axis at 0; the analog curve
    // is therefore 1 and the logic curve 2.
    const QColor analogColour = WaveformPlot::curveColour(1), logicColour = WaveformPlot::curveColour(2);
    EXPECT_GT(pixelsOf(image, plot.analogArea(), analogColour), 100);
    // The pixels outside the analog area must equal those in the 40 rows below the plot. Any
    // surplus would be a piece of the curve drawn past its own area.
    EXPECT_EQ(pixelsOf(image, plot.rect(), analogColour) - pixelsOf(image, plot.analogArea(), analogColour),
              pixelsOf(image, QRect(0, plot.plotArea().bottom() + 1, plot.width(), 40), analogColour))
        << "the curve stays inside its area (the rest is the legend)";
    // The logic lane has its '1' level at the top and its '0' level at the bottom.
    const QRect lane = plot.logicLane(0).adjusted(0, 3, 0, -3);
    // The lane was shrunk by 3 pixels at both ends, to where the level lines are expected. Each
    // strip is three rows high and centred on such a line, which allows one pixel of rounding
    // either way.
    EXPECT_GT(pixelsOf(image, QRect(lane.left(), lane.top() - 1, lane.width(), 3), logicColour), 20);
    EXPECT_GT(pixelsOf(image, QRect(lane.left(), lane.bottom() - 1, lane.width(), 3), logicColour), 20);

    // Switched off in the curve list, the analog curve leaves the plot.
    auto* list = viewer.core().window()->findChild<QListWidget*>(QStringLiteral("curves"));
    // The time axis has an entry too, so three curves give three rows and V(OUT) is row 1.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("V(OUT) [V]"));
    list->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(viewer.diagrams()[0].visible[1]);
    // The earlier image is a snapshot, so the plot must be grabbed again to see the change.
    image = plot.grab().toImage();
    EXPECT_EQ(pixelsOf(image, plot.plotArea(), analogColour), 0);
    EXPECT_GT(pixelsOf(image, plot.plotArea(), logicColour), 20);

    // The difference is tested rather than a total, since setting up and grabbing may already have
    // added repaints.
    const int before = viewer.repaintCount();
    viewer.NotifyMe(QStringLiteral("O2KDIAGR"), QStringLiteral("O2KDIAGR,UP"));
    EXPECT_EQ(viewer.repaintCount(), before + 1);
}

TEST_F(WaveformViewerTest, ALogicSetPlotsItsLanesOnItsOwnTimeAxisAndOddSetsDrawWithoutHarm) {
    ASSERT_TRUE(viewer.Load(0));
    // A simulator logic set: the time axis of kind 2 and two logic curves, one with unknown states.
    host.show("LOGIC", 6, 1,
              {curve(2, "TIME", "s", {0, 1, 2, 3, 4, 5, 6, 7}), logic("A", {1, 1, 2, 2, 1, 1, 2, 2}),
               logic("B", {3, 3, 3, 3, 2, 2, 1, 1})});
    // Lanes count logic curves only. Lane 0 holds curve A, which is curve 1 of the set and uses
    // that colour; lane 1 holds curve B.
    WaveformPlot& plot = *viewer.plot();
    plot.resize(500, 300);
    QImage image = plot.grab().toImage();
    EXPECT_FALSE(plot.analogArea().isValid()) << "no analog curve: the lanes take the whole plot";
    EXPECT_EQ(plot.logicLane(0).top(), plot.plotArea().top());
    EXPECT_GT(pixelsOf(image, plot.logicLane(0), WaveformPlot::curveColour(1)), 20);
    // The first four of B's eight samples have state 3 and are drawn as a grey band, not as a
    // level line.
    EXPECT_GT(pixelsOf(image, plot.logicLane(1), QColor(0xc0, 0xc0, 0xc0)), 100) << "the unknown band";
    EXPECT_GT(pixelsOf(image, plot.logicLane(1), WaveformPlot::curveColour(2)), 20);

    // Sets a damaged hand-off could bring: no x axis, values that are not numbers, curves of unequal
    // length, an empty set. Each is shown without harm.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Neither curve is an x axis, and V2 has a single sample against four in V1, so the plot has
    // to cope without a shared length or a finite range.
    host.show("ODD", 0, 2, {curve(1, "V1", "", {nan, inf, 1, 2}), curve(1, "V2", "", {5})});
    host.show("ODD2", 0, 2,
              {curve(0, "t", "", {0, 1, 2, 3, 4, 5}), curve(1, "V", "", {1, 2}), logic("L", {})});
    host.show("EMPTY", 0, 2, {});
    // Four sets were shown in all: the logic set and three odd ones. Selecting them in turn paints
    // each and ends on index 3.
    for (int i = 0; i < int(viewer.diagrams().size()); ++i) {
        viewer.selectDiagram(i);
        EXPECT_FALSE(plot.grab().toImage().isNull());
    }
    EXPECT_EQ(viewer.currentDiagram(), 3);
}

TEST_F(WaveformViewerTest, StoreRaisesTheEventsInOrderAndTheProjectGivesTheCurvesBackByteForByte) {
    ASSERT_TRUE(viewer.Load(0));
    host.show("TRAN", 6, 2, transientSet(17));
    host.show("AC", 5, 1,
              {curve(0, "frequency", "Hz", {10, 100, 1000}), curve(1, "V(2)magn", "", {1, 0.5f, 0.1f})});
    // Drops the fetch logged by Load, so that the list below holds the events of storing alone.
    host.events.clear();
    testkit::click(viewer.core().window()->findChild<QPushButton*>(QStringLiteral("store")));
    // The flag is taken first and released last, and the old diagrams are deleted once. Then each
    // set sends its description, its curves by number and a completion: three curves for TRAN, two
    // for AC.
    EXPECT_EQ(host.events,
              (QStringList{QStringLiteral("cmd Oxlen2000,DIAGR_BUSY,1"), QStringLiteral("delete"),
                           QStringLiteral("desc"), QStringLiteral("data 0"), QStringLiteral("data 1"),
                           QStringLiteral("data 2"), QStringLiteral("done"), QStringLiteral("desc"),
                           QStringLiteral("data 0"), QStringLiteral("data 1"), QStringLiteral("done"),
                           QStringLiteral("cmd Oxlen2000,DIAGR_BUSY,0")}));
    EXPECT_FALSE(viewer.storing());
    EXPECT_FALSE(FakeHost::busy());

    // The named file holds exactly what the viewer holds.
    std::vector<shr::StoredDiagram> expected;
    // The expected file is encoded from the viewer's own sets, so a curve lost, reordered or
    // altered on its way through the host shows up as a byte difference.
    for (const DiagramSet& d : viewer.diagrams())
        expected.push_back({d.name.toStdString(), d.analysisType, d.dataKind, d.curves});
    const int32_t file = OM_FindName(DB_FileMap(), shr::WaveformFileName);
    ASSERT_NE(file, 0);
    // The buffer takes the length of the kernel file, and the read starts from position 0 whatever
    // position the writing left behind.
    QByteArray bytes(F_GetLength(file), '\0');
    F_Seek(file, 0, 0);
    F_Read(file, bytes.data(), int32_t(bytes.size()));
    EXPECT_EQ(bytes, shr::encodeWaveformFile(expected));

    // A second viewer reads them back through the project; writing them again gives the same bytes.
    WaveformViewerStandIn second;
    FakeHost secondHost(second);
    ASSERT_TRUE(second.Load(0));
    ASSERT_EQ(second.diagrams().size(), 2u);
    // Sets that came from the project are marked as stored; this mark decides what a later load
    // replaces.
    EXPECT_TRUE(second.diagrams()[1].stored);
    EXPECT_EQ(second.diagrams()[1].name, QStringLiteral("AC"));
    EXPECT_EQ(second.diagrams()[0].curves[2].logic, viewer.diagrams()[0].curves[2].logic);
    std::vector<shr::StoredDiagram> back;
    for (const DiagramSet& d : second.diagrams())
        back.push_back({d.name.toStdString(), d.analysisType, d.dataKind, d.curves});
    EXPECT_EQ(shr::encodeWaveformFile(back), bytes);

    // Loading again (button or Load) replaces the stored sets instead of adding them twice; a set of a
    // simulation shown meanwhile stays.
    secondHost.show("NEW", 6, 2, transientSet(4));
    // The sets are TRAN, AC and the unstored NEW at this point. Loading removes the two stored
    // ones and adds them again at the end, so NEW moves to index 0 and the total stays 3.
    testkit::click(second.core().window()->findChild<QPushButton*>(QStringLiteral("load")));
    ASSERT_TRUE(second.Load(0));
    ASSERT_EQ(second.diagrams().size(), 3u);
    EXPECT_EQ(second.diagrams()[0].name, QStringLiteral("NEW"));
    // One fetch came from the first Load, one from the button and one from the second Load.
    EXPECT_EQ(secondHost.events.count(QStringLiteral("fetch")), 3);
    second.ShutDown();
    // Shutting down drops stored and unstored sets alike.
    EXPECT_TRUE(second.diagrams().empty());

    // Ended and opened again, a viewer finds the stored sets in the project, not the set it was shown.
    ASSERT_TRUE(second.Load(0));
    ASSERT_EQ(second.diagrams().size(), 2u);
    EXPECT_EQ(second.diagrams()[0].name, QStringLiteral("TRAN"));
    EXPECT_TRUE(second.diagrams()[0].stored && second.diagrams()[1].stored);
    second.ShutDown();
}

TEST_F(WaveformViewerTest, StoreWaitsForTheBusyFlagAndGivesUpWhenItIsTaken) {
    ASSERT_TRUE(viewer.Load(0));
    host.show("TRAN", 6, 2, transientSet(8));
    E_SetString("O2KDIAGR_BUSY", "1");  // a run is replacing the results
    host.events.clear();
    // The answer is scripted beforehand because the message box opens inside the call to
    // storeInProject.
    script.onMessageBox(ui::containing(QStringLiteral("try again later"))).answer(ui::Answer::OK);
    viewer.storeInProject();
    // The refused request is the only event. No delete may follow it, or the run's results would
    // be lost, and no release either, since the flag was never taken.
    EXPECT_EQ(host.events, QStringList{QStringLiteral("cmd Oxlen2000,DIAGR_BUSY,1")});
    EXPECT_FALSE(viewer.storing());
    EXPECT_EQ(OM_FindName(DB_FileMap(), shr::WaveformFileName), 0);
    EXPECT_TRUE(FakeHost::busy()) << "the flag of the run is left alone";

    // An answer that arrives later, when nobody waits for it, starts nothing.
    viewer.NotifyMe(QStringLiteral("O2KDIAGR"), QStringLiteral("O2KDIAGR,DIAGR_BUSY,1"));
    // The count stays at 1, so the late permission causes neither a delete nor a release.
    EXPECT_EQ(host.events.size(), 1);
}

// A stopped long transient hands the viewer millions of points, read in many small pieces; once the viewer is
// closed, what was freed goes back to the system, not only to the heap's free lists: the program's resident
// memory comes back within half again of what it was before the set came.
TEST_F(WaveformViewerTest, ClosingTheViewerAfterALargeSetGivesItsMemoryBack) {
    ASSERT_TRUE(viewer.Load(0));
    // Size, layout and first paint are settled before measuring, and the trim returns memory freed
    // earlier; otherwise the baseline would be inflated and the limit too generous.
    viewer.core().window()->resize(800, 500);
    QCoreApplication::processEvents();
    malloc_trim(0);
    const long long before = testkit::residentKb();
    // Made and dropped in pieces below what stays, as a hand-over's reading leaves the heap.
    std::vector<float> stays;
    {
        std::vector<std::vector<float>> pieces;
        // Lengths run from 64 to 127 floats, 95.5 on average, so the 200000 pieces hold about 76
        // MB of samples in small blocks.
        for (int i = 0; i < 200000; ++i) pieces.emplace_back(size_t(64 + i % 64), float(i));
        // This small block is allocated after the pieces and outlives them. It can keep the top of
        // the heap in place, so freeing the pieces alone need not shrink the process.
        stays.assign(16, 1.0f);
        host.show("OXS_TRAN_ANALYSIS", 6, 0, transientSet(100000));
        // Grabbing forces a paint of the whole window, so memory used for drawing is part of what
        // must come back.
        viewer.core().window()->grab();
    }
    const long long shown = testkit::residentKb();
    viewer.core().window()->close();
    ASSERT_FALSE(viewer.core().isOpen());
    const long long after = testkit::residentKb();
    std::printf("resident: %lld kB before, %lld kB shown, %lld kB after the close\n", before, shown, after);
    // With 60000 kB before, for example, up to 90000 kB would pass; the margin absorbs what the
    // toolkit keeps for itself.
    EXPECT_LE(double(after), 1.5 * double(before));
    EXPECT_EQ(stays.size(), 16u);
    // The closed viewer holds no set (a set not stored is gone, as with the program it stands for); opened
    // again it draws an empty plot.
    EXPECT_TRUE(viewer.diagrams().empty());
    ASSERT_TRUE(viewer.Load(0));
    // An index of -1 means that no diagram is selected.
    EXPECT_EQ(viewer.currentDiagram(), -1);
    EXPECT_FALSE(viewer.plot()->grab().toImage().isNull());
}

// A session of many runs and project openings: the former project's sets go when another project opens
// (its stored diagrams come back with the next Load), and the journal keeps the latest commands only. Both
// grew for as long as the program lived.
TEST_F(WaveformViewerTest, AnOpenedProjectDropsTheFormerSetsAndTheJournalKeepsTheLatestCommands) {
    ASSERT_TRUE(viewer.Load(0));
    host.show("OXS_TRAN_ANALYSIS", 6, 2, transientSet(60));
    host.show("OXS_TRAN_ANALYSIS", 6, 2, transientSet(60));
    // Two runs with the same name give two sets; a new one does not replace the former.
    ASSERT_EQ(viewer.diagrams().size(), 2u);
    viewer.NotifyMe(QStringLiteral("Oxlen2000"), QStringLiteral("All,UP"));
    EXPECT_EQ(viewer.diagrams().size(), 2u) << "a repaint keeps the sets";
    viewer.NotifyMe(QStringLiteral("Oxlen2000"), QStringLiteral("All,OPEN"));
    EXPECT_TRUE(viewer.diagrams().empty());
    EXPECT_EQ(viewer.currentDiagram(), -1);
    // The list widget must be emptied with the sets, or a row could select a diagram that is gone.
    EXPECT_EQ(viewer.core().window()->findChild<QListWidget*>(QStringLiteral("sets"))->count(), 0);
    EXPECT_FALSE(viewer.plot()->grab().toImage().isNull());
    host.show("OXS_TRAN_ANALYSIS", 6, 2, transientSet(60));
    EXPECT_EQ(viewer.diagrams().size(), 1u);

    for (int i = 0; i < 1200; ++i)
        viewer.NotifyMe(QStringLiteral("Oxlen2000"), QStringLiteral("All,UP,%1").arg(i));
    const auto& journal = viewer.core().journal();
    ASSERT_EQ(journal.size(), 500u);
    // Commands 0 to 1199 were sent and 500 are kept, so the oldest remaining is 1200 - 500 = 700.
    EXPECT_EQ(journal.front().command, QStringLiteral("All,UP,700"));
    EXPECT_EQ(journal.back().command, QStringLiteral("All,UP,1199"));
    const QListWidget& list = viewer.core().window()->journalList();
    // The visible list is trimmed along with the journal, so its last row is 499.
    ASSERT_EQ(list.count(), 500);
    EXPECT_TRUE(list.item(499)->text().endsWith(QStringLiteral("All,UP,1199")));
}

TEST_F(WaveformViewerTest, CanShutdownKeepsTheViewerOpenWhileBusy) {
    ASSERT_TRUE(viewer.Load(0));
    E_SetString("O2KDIAGR_BUSY", "1");
    // The refusal arrives while close() is still running, so the message box must be scripted
    // before it.
    script.onMessageBox(ui::containing(QStringLiteral("Results are being written; try again later")))
        .answer(ui::Answer::OK);
    viewer.core().window()->close();
    EXPECT_TRUE(viewer.core().window()->isVisible());
    EXPECT_TRUE(host.events.contains(QStringLiteral("cmd CAN_SHUTDOWN")));
    EXPECT_EQ(host.shutdowns, 0);
    // The kernel string under the viewer's key is set while the viewer is open and emptied by a
    // real close, so a refused close must leave it in place.
    EXPECT_FALSE(QString::fromLatin1(E_GetString("O2KDIAGR")).isEmpty());

    E_SetString("O2KDIAGR_BUSY", "0");
    viewer.core().window()->close();
    EXPECT_FALSE(viewer.core().window()->isVisible());
    EXPECT_EQ(host.shutdowns, 1);
    EXPECT_EQ(QString::fromLatin1(E_GetString("O2KDIAGR")), QString());
}

TEST_F(WaveformViewerTest, AnAnswerThatComesLaterClosesTheViewerAndExClosesAtOnce) {
    ASSERT_TRUE(viewer.Load(0));
    host.answerCanShutdown = false;
    // The question is sent but not answered, and until an answer arrives the viewer has to stay
    // open.
    viewer.core().window()->close();
    EXPECT_TRUE(viewer.core().isOpen());
    viewer.NotifyMe(QStringLiteral("O2KDIAGR"), QStringLiteral("O2KDIAGR,CAN_SHUTDOWN,1"));
    EXPECT_FALSE(viewer.core().isOpen());
    EXPECT_EQ(host.shutdowns, 1);

    ASSERT_TRUE(viewer.Load(0));
    E_SetString("O2KDIAGR_BUSY", "1");
    // The flag is busy here, so a close that asked first would be refused; EX goes ahead
    // regardless.
    viewer.NotifyMe(QStringLiteral("O2KDIAGR"), QStringLiteral("O2KDIAGR,EX"));
    EXPECT_FALSE(viewer.core().isOpen());
    EXPECT_EQ(host.shutdowns, 2);
    EXPECT_EQ(host.events.count(QStringLiteral("cmd CAN_SHUTDOWN")), 1) << "EX asks nobody";
}

TEST_F(WaveformViewerTest, APublishedSpiceResultReachesTheViewerThroughTheHub) {
    ASSERT_TRUE(viewer.Load(0));
    // The main program's own object and its handler of simulationCompleted.
    shr::WaveformData mainObject;
    // The object registers itself as the receiver of its events, so what another object publishes
    // arrives in it and raises simulationCompleted.
    mainObject.attachEvents(&mainObject);
    QObject::connect(&mainObject, &shr::WaveformData::simulationCompleted, [&] {
        viewer.SetCurves(mainObject.curves());
        viewer.SetDiagramName(QString::fromStdString(mainObject.dataSetName()));
        viewer.SetAnalysisType(mainObject.analysisType());
        viewer.SetDataKind(mainObject.dataKind());
        viewer.ShowDiagram();
    });

    shr::ViewerSignals signalSet;
    signalSet.Signals = {{0, 12, {0, 1e-3f, 2e-3f}, "time", ""}, {1, 12, {0, 5, 0}, "V(OUT)", ""}};
    // The count is a separate field and has to agree with the number of signals in the list.
    signalSet.SignalCount = 2;
    shr::WaveformData sender;
    // Only the source is set on the sender; the data kind of 2 checked below is not set explicitly
    // anywhere in this test.
    sender.setSource(2);
    sender.setDataSetName("OXS_TRAN_ANALYSIS");
    sender.setAnalysisType(6);
    sender.setCurves(shr::fromSpiceSignals(signalSet));
    sender.publish();

    // Checked directly after publish, so delivery through the hub must not wait for a later event.
    ASSERT_EQ(viewer.diagrams().size(), 1u);
    EXPECT_EQ(viewer.diagrams()[0].dataKind, 2);
    EXPECT_EQ(viewer.diagrams()[0].curves[1].name, "V(OUT)");
    // Detaches the object before it goes out of scope, so that later events do not reach a
    // destroyed receiver.
    mainObject.attachEvents(nullptr);
}

}  // namespace
}  // namespace oxl::outside
