// The SPICE editor opened on the shipped board sample from the circuit's task: its netlist has an element
// line for every drawn component and a model for each transistor, and an operating point run from Simulation
// > Analysis puts the amplifier's bias, worked out by hand, on the sample's voltage marks.
#include <QRegularExpression>
#include <QTest>
#include <cmath>

#include "data/tests/board_sample_fixture.h"
#include "main/host/module_host.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/records.h"
#include "spice/analysis/SPICANAL.h"
#include "spice/window/SPICMAIN.h"
#include "spice/window/clsOxlspced.h"

namespace oxl::data::testing {
namespace {

namespace sd = spicedata;

const double kVt = 1.380649e-23 * 300.15 / 1.602176634e-19;  // at ngspice's default 27 °C

class BoardSpiceTest : public BoardSampleTest {
protected:
    spice::SPICMAIN* openEditor() {
        clickExplorerNode(QStringLiteral("OX4_1"));
        clickTask(QStringLiteral("TSK,24"));
        settle();
        auto* cls = dynamic_cast<spice::clsOxlspced*>(
            window().moduleHost().moduleOf(QStringLiteral("O2KSPCED")).get());
        return cls ? cls->window() : nullptr;
    }
    static QString netlistText() {
        int32_t status = 1;
        sd::NetlistRequest request;
        request.FromStackTop = true;
        std::string bytes;
        sd::NetlistError error;
        sd::WriteSpiceNetlistText(status, request, bytes, error);
        EXPECT_EQ(status, 0) << error.Code << " " << error.Text.toStdString();
        return QString::fromLatin1(bytes);
    }
    static int32_t net(const char* name) { return OM_FindName(DB_NetMap(), name); }
};

TEST_F(BoardSpiceTest, TheNetlistHasEveryElementAndTheOperatingPointPutsTheBiasOnTheMarks) {
    start();
    openSample();
    spice::SPICMAIN* w = openEditor();
    ASSERT_NE(w, nullptr);

    // One element line per drawn component, named by its letter and id; the transistors' models.
    const QString text = netlistText();
    int elements = 0;
    const int32_t map = DB_SchCompMap();
    int32_t pos = OM_GetFirst(map);
    while (const int32_t c = OM_SearchMask(map, pos, 0, 0)) {
        const QString name = QString::fromLatin1(O_GetName(C_Component(c))).trimmed();
        const QString letter = name.startsWith(u'Q') || name.startsWith(u'V') || name.startsWith(u'C')
                                   ? name.left(1)
                                   : QStringLiteral("R");
        const QRegularExpression line(QStringLiteral("(^|\\n)%1%2 \\S+ \\S+").arg(letter).arg(c));
        EXPECT_TRUE(line.match(text).hasMatch()) << name.toStdString() << "\n" << text.toStdString();
        ++elements;
    }
    EXPECT_EQ(elements, 17);
    EXPECT_EQ(text.count(QStringLiteral(".MODEL Q")), 3) << text.toStdString();

    // Simulation > Analysis, the operating point at the shipped marks, Run.
    w->MenuClick(QStringLiteral("M_Analysis"));
    auto* dialog = w->context().forms().find<spice::SPICANAL>();
    ASSERT_NE(dialog, nullptr);
    dialog->tvAnalysis_NodeClick(QStringLiteral("OPERAN"));
    ASSERT_TRUE(dialog->cmdRunanalysis->isEnabled());
    QTest::mouseClick(dialog->cmdRunanalysis, Qt::LeftButton);
    settle(50);
    ASSERT_EQ(w->Marks().size(), 4u);
    std::map<int32_t, double> v;
    for (const sd::ResultMark& m : w->Marks()) {
        EXPECT_EQ(m.Flags & 128, 0) << m.Text.toStdString() << " has no value";
        v[m.Target] = m.Value1;
    }
    ASSERT_EQ(v.size(), 4u);

    // By hand (BF 100, IS 10f): the tail sink's base from its divider's Thevenin source, its emitter current
    // from the loop equation. The pair shares the tail current; the reference divider's 5 k behind RB2 takes
    // Q3's base a little lower than Q2's, so Q3 carries the smaller share.
    const double vth = 12 * 10.0 / 110, rth = 100e3 * 10e3 / 110e3;
    double lo = 1e-12, hi = vth / rth, ib = 0;
    for (int i = 0; i < 200; ++i) {
        ib = (lo + hi) / 2;
        const double f = vth - ib * rth - kVt * std::log(100 * ib / 1e-14) - 101 * ib * 1e3;
        (f > 0 ? lo : hi) = ib;
    }
    const double emitter = 101 * ib * 1e3, tailCurrent = 100 * ib;
    EXPECT_NEAR(v[net("EMIT")], emitter, 0.01 * emitter);
    const double collectors = (12 - v[net("OUT1")]) / 10e3 + (12 - v[net("OUT2")]) / 10e3;
    EXPECT_NEAR(collectors, tailCurrent * 100 / 101, 0.01 * tailCurrent);
    EXPECT_GT(v[net("OUT2")], v[net("OUT1")]);
    const double collector = (12 - v[net("OUT1")]) / 10e3;
    const double pairEmitter = 6 - collector / 100 * 10e3 - kVt * std::log(collector / 1e-14);
    EXPECT_NEAR(v[net("TAIL")], pairEmitter, 0.01);
}

}  // namespace
}  // namespace oxl::data::testing
