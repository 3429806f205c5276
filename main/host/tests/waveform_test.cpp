// The waveform viewer's diagrams stored in the project and read back, simulation results handed to the
// viewer, and a damaged stored file refused.
#include <malloc.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <cstring>

#include "main/host/tests/host_fixture.h"
#include "main/host/waveform_exchange.h"
#include "platform/outside/waveform_viewer.h"
#include "platform/shr/waveform_store.h"

namespace oxl::main::test {
namespace {

using outside::WaveformViewerStandIn;

// Test curves are built in this one place and serve both as input to the viewer and as the
// expected values, so both sides have gone through normalisedCurve before they are compared.
shr::WaveCurve curve(int32_t kind, const char* name, const char* label, std::vector<float> samples) {
    shr::WaveCurve c;
    c.kind = kind;
    c.name = name;
    c.label = label;
    c.samples = std::move(samples);
    return shr::normalisedCurve(c);
}

// A logic curve carries its values as bytes in logic and leaves samples empty. Its label stays
// empty too, which padded() turns into a field of blanks.
shr::WaveCurve logicCurve(const char* name, std::vector<uint8_t> bytes) {
    shr::WaveCurve c;
    c.kind = shr::WaveCurve::Logic;
    c.name = name;
    c.logic = std::move(bytes);
    return shr::normalisedCurve(c);
}

// The project stores names and labels blank-padded to their sizes and hands them back so.
std::vector<shr::WaveCurve> padded(std::vector<shr::WaveCurve> curves) {
    // resize works in both directions. With the sizes of 31 and 11 used below, "time" gets 27
    // blanks and "V" gets 10, while a name of 51 characters is cut to its first 31. Expected
    // curves must pass through here before they are compared with anything read from the project.
    for (auto& c : curves) {
        c.name.resize(shr::WaveCurve::NameSize, ' ');
        c.label.resize(shr::WaveCurve::LabelSize, ' ');
    }
    return curves;
}

class WaveformExchangeTest : public HostTest {
protected:
    // A failed start is recorded but does not end the test, and the pointer may then be null. The
    // callers therefore check it with ASSERT_NE before they use it.
    WaveformViewerStandIn* startViewer() {
        EXPECT_TRUE(host->InitializeApp(QStringLiteral("O2KDIAGR"), 0));
        return module<WaveformViewerStandIn>(QStringLiteral("O2KDIAGR"));
    }
    // Plays one finished run into the viewer: the setters describe the set and ShowDiagram comes
    // last, in the same order as WaveformExchange::SimulationCompleted. A set added this way is
    // shown but does not count as stored.
    static void addSet(WaveformViewerStandIn& v, const QString& name, int32_t type, int32_t source,
                       std::vector<shr::WaveCurve> curves) {
        v.SetCurves(curves);
        v.SetDiagramName(name);
        v.SetAnalysisType(type);
        v.SetDataKind(source);
        v.ShowDiagram();
    }
    // Reads the project's file again on each call instead of asking the viewer, so the tests check
    // what was really written. A missing or damaged file fails the test here.
    static std::vector<shr::StoredDiagram> stored() {
        std::vector<shr::StoredDiagram> out;
        EXPECT_EQ(shr::readStoredDiagrams(out), shr::StoredDiagramsState::Read);
        return out;
    }
};

TEST_F(WaveformExchangeTest, DiagramsAreStoredInTheProjectAndComeBackAfterSavingAndLoadingIt) {
    WaveformViewerStandIn* viewer = startViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->noStoredDiagramsShown());  // a new project holds none

    // The second name has 51 characters, so this set also covers the cut to the fixed name size.
    // The two sets differ in data kind and in how their curves carry values.
    const std::vector<shr::WaveCurve> tran = {
        curve(0, "time", "s", {0.0f, 1e-6f, 2e-6f}),
        curve(1, "a curve name much longer than thirty-one characters", "V", {0.5f, 1.5f, -2.25f}),
    };
    const std::vector<shr::WaveCurve> logic = {curve(2, "time", "s", {0, 1, 2, 3, 4}),
                                               logicCurve("Q", {0x1B, 0x02})};
    addSet(*viewer, QStringLiteral("Transient"), 6, 2, tran);
    addSet(*viewer, QStringLiteral("Logic run"), 6, 1, logic);

    // The viewer's store button: busy flag through the main program, then the events of the save.
    viewer->storeInProject();
    // The whole save has run inside storeInProject, since the signals call their handlers
    // directly. Both the viewer's own flag and the program's busy flag must be down again by now.
    EXPECT_FALSE(viewer->storing());
    EXPECT_FALSE(IsDiagramBusy());
    const auto written = stored();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].name, "Transient");
    EXPECT_EQ(written[0].curves, padded(tran));
    EXPECT_EQ(written[0].curves[1].name, "a curve name much longer than t");  // cut to 31
    EXPECT_EQ(written[1].dataKind, 1);
    EXPECT_EQ(written[1].curves, padded(logic));

    // Storing again replaces the diagrams instead of adding to them.
    viewer->storeInProject();
    EXPECT_EQ(stored().size(), 2u);

    // Discarding the project between saving and loading matters: what is read afterwards can come
    // from the saved file alone and not from data still in memory.
    const QString file = QDir(platform.root()).filePath(QStringLiteral("wave.opb"));
    ASSERT_NE(DB_SaveDataBase(file.toLocal8Bit().constData()), 0);
    DB_DiscardDataBase();
    ASSERT_NE(DB_LoadDataBase(file.toLocal8Bit().constData()), 0);

    viewer->loadFromProject();
    // The viewer still holds the two sets shown by addSet at the start. The stored flag separates
    // them from the two that came out of the project, so four diagrams may be present while two
    // are counted.
    std::vector<outside::DiagramSet> back;
    for (const auto& d : viewer->diagrams())
        if (d.stored) back.push_back(d);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].name, QStringLiteral("Transient"));
    EXPECT_EQ(back[0].analysisType, 6);
    EXPECT_EQ(back[0].dataKind, 2);
    EXPECT_EQ(back[0].curves, padded(tran));
    EXPECT_EQ(back[1].curves, padded(logic));
}

TEST_F(WaveformExchangeTest, ADamagedStoredFileIsRefusedWholeAndLeftAsItIs) {
    WaveformViewerStandIn* viewer = startViewer();
    ASSERT_NE(viewer, nullptr);
    addSet(*viewer, QStringLiteral("Good"), 1, 2, {curve(0, "f", "Hz", {1, 2}), curve(1, "v", "V", {3, 4})});
    viewer->storeInProject();
    // The intact bytes come from encoding what was just stored. Each case below damages one place
    // of this copy, so a refusal can be traced to that single change.
    QByteArray good = shr::encodeWaveformFile(stored());

    // Replaces the project's waveform file with the given bytes. The old file is deleted first, so
    // that a single file bears the name. A failing ASSERT in here leaves the lambda, not the test
    // around it.
    auto writeFile = [](const QByteArray& bytes) {
        const int32_t old = OM_FindName(DB_FileMap(), shr::WaveformFileName);
        if (old) OM_Delete(DB_FileMap(), old);
        const int32_t id = F_CreateFile(0, shr::WaveformFileName);
        ASSERT_NE(id, 0);
        ASSERT_EQ(F_Write(id, bytes.constData(), int32_t(bytes.size())), bytes.size());
    };
    // Returns a changed copy and leaves good as it is. The four bytes are written in the machine's
    // own byte order, and the offset must leave room for them.
    auto withLong = [&](qsizetype at, int32_t v) {
        QByteArray b = good;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    // N, the header with the name "Good", then kind, name and label of the first curve: its S.
    const qsizetype firstCurveSize = 4 + 16 + 4 + 4 + 31 + 11;
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // The offsets follow the layout added up above: the diagram count at 0, the curve count at 4,
    // the name length at 16, the name "Good" at 20 to 23, and the first curve from 24. Its kind,
    // name and label take 4 + 31 + 11 bytes, which puts its value size at 70.
    const std::vector<Case> cases = {
        {"count beyond the data", withLong(0, 1000)},
        {"negative count", withLong(0, -1)},
        {"negative curve count", withLong(4, -5)},
        {"name longer than the file", withLong(16, 1 << 30)},
        {"value size beyond the file", withLong(firstCurveSize, 1 << 30)},
        {"negative value size", withLong(firstCurveSize, -8)},
        {"file ends inside a curve", good.left(good.size() - 3)},
    };
    // The message box is announced before the load that raises it. The set "Good" shown at the
    // start remains in the viewer through all rounds, so the check is that no diagram is marked as
    // stored, not that the list is empty.
    for (const Case& c : cases) {
        writeFile(c.bytes);
        script.onMessageBox(containing(QStringLiteral("damaged"))).answer(ui::Answer::OK);
        viewer->loadFromProject();
        EXPECT_TRUE(viewer->noStoredDiagramsShown()) << c.what;
        for (const auto& d : viewer->diagrams()) EXPECT_FALSE(d.stored) << c.what;
        // The project keeps the file untouched.
        std::vector<shr::StoredDiagram> out;
        EXPECT_EQ(shr::readStoredDiagrams(out), shr::StoredDiagramsState::Damaged) << c.what;
    }
}

TEST_F(WaveformExchangeTest, SimulationResultsGoToTheRunningViewer) {
    host->waveform().AttachSimulationResults();
    shr::WaveformData result;  // as a module hands its results over
    result.setSource(2);
    result.setAnalysisType(1);
    result.setDataSetName("AC sweep");
    result.setCurves({curve(0, "frequency", "Hz", {1, 10}), curve(1, "V(out)", "V", {0.1f, 0.2f})});
    result.publish();  // no viewer runs: nothing happens

    WaveformViewerStandIn* viewer = startViewer();
    ASSERT_NE(viewer, nullptr);
    // The same object can publish twice because the main program empties its own result object
    // after showing a set, not the publisher's. The comparison with result.curves() below relies
    // on this.
    result.publish();
    ASSERT_EQ(viewer->diagrams().size(), 1u);
    const auto& d = viewer->diagrams().front();
    EXPECT_EQ(d.name, QStringLiteral("AC sweep"));
    EXPECT_EQ(d.analysisType, 1);
    EXPECT_EQ(d.dataKind, 2);
    EXPECT_EQ(d.curves, result.curves());
    EXPECT_FALSE(d.stored);
}

// A stopped long transient hands millions of points over; once the viewer is closed nothing of them stays:
// neither the hub nor the program's own object keeps a copy after the viewer took the set.
TEST_F(WaveformExchangeTest, ALongRunsCurvesGoWithTheViewer) {
    // Large vectors are usually mapped outside the ordinary heap, so the mapped bytes in hblkhd
    // are added to those in uordblks. The sum is a double because the later difference may be
    // negative, which an unsigned type would wrap.
    auto heapInUse = [] {
        const struct mallinfo2 m = mallinfo2();
        return double(m.uordblks + m.hblkhd);
    };
    host->waveform().AttachSimulationResults();
    WaveformViewerStandIn* viewer = startViewer();
    ASSERT_NE(viewer, nullptr);
    // A weak pointer observes the viewer's module without keeping it alive. Holding a shared
    // pointer here would itself prevent the release that is tested.
    std::weak_ptr<com::ModuleClass> held = host->moduleOf(QStringLiteral("O2KDIAGR"));
    // Measured with the viewer already running, so that its start does not count as growth.
    const double before = heapInUse();
    // Two curves of 3,000,000 floats at 4 bytes each make the 24,000,000 bytes that the limit at
    // the end refers to.
    constexpr size_t kPoints = 3'000'000;
    {
        // The inner block ends the life of the publisher and its vectors before the second
        // measurement. Otherwise the test's own copy would be counted as left behind.
        shr::WaveformData result;
        std::vector<float> time(kPoints), out(kPoints);
        for (size_t i = 0; i < kPoints; ++i) time[i] = float(i) * 1e-9f, out[i] = float(i % 1000);
        result.setSource(2);
        result.setAnalysisType(9);
        result.setDataSetName("OXS_TRAN_ANALYSIS");
        result.setCurves({curve(0, "time", "s", std::move(time)), curve(1, "V(OUT)", "V", std::move(out))});
        result.publish();
    }
    ASSERT_EQ(viewer->diagrams().size(), 1u);
    ASSERT_EQ(viewer->diagrams().front().curves.size(), 2u);
    EXPECT_EQ(viewer->diagrams().front().curves[1].samples.size(), kPoints);
    const auto kept = shr::WaveformData::lastPublished();
    EXPECT_TRUE(!kept || kept->curves.empty()) << "the hub keeps a second copy of the set";
    viewer->core().window()->close();
    // Objects released with deleteLater go when their DeferredDelete event is delivered. No event
    // loop runs in the test, so the events are sent by hand before the module is expected to be
    // gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(held.expired());
    // The set alone is 24 MB: less than half of it may stay.
    EXPECT_LT(heapInUse() - before, 12e6) << "before " << before << " bytes";
}

TEST_F(WaveformExchangeTest, ADescriptionPromisingMoreCurvesThanArrivedStoresTheOnesThatDid) {
    registerFake(QStringLiteral("O2KSPCED"), QStringLiteral("clsOxlspced"));
    WaveformViewerStandIn* viewer = startViewer();
    ASSERT_NE(viewer, nullptr);
    addSet(*viewer, QStringLiteral("Partial"), 6, 2, {curve(0, "t", "s", {1}), curve(1, "v", "V", {2})});
    // The signals of a save are raised one by one, leaving out those that would deliver a curve.
    // The description promises two curves, none is collected, and the smaller number, 0, is stored
    // under the name "Partial".
    emit viewer->DeleteDbaseDiagrams();
    emit viewer->PassDBSaveMcrDesc();    // two curves described
    emit viewer->PassDBSaveMcrdata(-1);  // an index that names no curve is ignored
    emit viewer->PassDataCompleted();    // none arrived
    const auto out = stored();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].name, "Partial");
    EXPECT_TRUE(out[0].curves.empty());
}

// A viewer that hands over a diagram picture (the stand-in offers none).
class PictureViewer : public com::WaveformViewerModule {
public:
    QString className() const override { return QStringLiteral("clsOxldiagr"); }
    QString moduleKey() const override { return QStringLiteral("O2KDIAGR"); }
    bool Load(int) override { return true; }
    void NotifyMe(const QString&, const QString&) override {}
    void SetAutoHelp(int32_t) override {}
    void SetCurves(const std::vector<shr::WaveCurve>&) override {}
    void SetDiagramName(const QString&) override {}
    void SetAnalysisType(int32_t) override {}
    void SetDataKind(int32_t) override {}
    void ShowDiagram() override {}
    void StoreDiagram(int32_t) override {}
    void NoStoredDiagrams() override {}
    DiagramDescription GetDiagramDescription() override { return {}; }
    shr::WaveCurve GetCurve() override { return {}; }
    MetaFileRecord GetMetaFile() override { return picture; }
    // Public so that the factory function in the test below can fill it before the host sees the
    // module.
    MetaFileRecord picture;
};

TEST_F(WaveformExchangeTest, ADiagramPictureBecomesASymbolAndAPartOnceOnly) {
    registeredFakes << QStringLiteral("O2KDIAGR");
    // The class must be registered before InitializeApp, which creates the module through the
    // factory. The host then connects the module's signals, so the emit below reaches
    // PassMetaFileRecords.
    com::ModuleFactory::instance().registerClass(QStringLiteral("O2KDIAGR"), [](os::Platform&) {
        auto v = com::makeModule<PictureViewer>();
        v->picture = {QStringLiteral("BODE1"), 1, 3, QByteArray("\x01\x02\x03\x04\x05", 5)};
        return v;
    });
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KDIAGR"), 0));
    auto* viewer = module<PictureViewer>(QStringLiteral("O2KDIAGR"));
    ASSERT_NE(viewer, nullptr);
    emit viewer->PassMetaFileRecords();
    EXPECT_NE(OM_FindName(DB_SymbMap(), "BODE1"), 0);
    const int32_t part = OM_FindName(DB_DeviceMap(), "BODE1");
    ASSERT_NE(part, 0);
    KDeviceRecord rec;
    ASSERT_NE(D_ReadDevice(part, rec), 0);
    EXPECT_EQ(rec.groupCount, 1);  // one gate, with the symbol's pin
    // Both counts are taken after the first, successful pass. The second pass must leave them
    // unchanged, which shows that the name is checked before anything is created.
    const int32_t symbols = OM_GetCount(DB_SymbMap()), parts = OM_GetCount(DB_DeviceMap());

    // The name is taken now: a message, and the project library stays as it is.
    script.onMessageBox(containing(QStringLiteral("Part/Symbol: BODE1 already exists")))
        .answer(ui::Answer::OK);
    emit viewer->PassMetaFileRecords();
    EXPECT_EQ(OM_GetCount(DB_SymbMap()), symbols);
    EXPECT_EQ(OM_GetCount(DB_DeviceMap()), parts);
}

}  // namespace
}  // namespace oxl::main::test
