// The SPICE editor's tools on names and texts the kernel keeps in Windows-1252 (letters outside Latin-1
// such as "€" 0x80, "–" 0x96, "Š" 0x8A, "Ÿ" 0x9F, and Latin-1 letters such as "Ä" 0xC4): the tags are
// written with the code page's own bytes, the names shown in their own letters, the typed shortcut letters
// read by the code page, a chosen raw file handed to the viewer so. The program started through its own
// start-up, the editor opened from the task list, clicks and keys on the drawing.
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTest>

#include "main/host/module_host.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/spice/models/profiles.h"
#include "platform/forms/controls/tests/control_input.h"
#include "platform/outside/waveform_viewer.h"
#include "platform/testkit/input.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/records.h"
#include "spice/analysis/SPICEXES.h"
#include "spice/dialogs/SPICSNET.h"
#include "spice/tests/fixtures/spice_window_fixture.h"
#include "spice/tools/subckt_nodes.h"
#include "spice/tools/tags_marks.h"
#include "spice/window/SPICMAIN.h"

namespace oxl::spice::testing {
namespace {

class SpiceAnsiTest : public SpiceProgramTest {
protected:
    static void SetUpTestSuite() {
        int32_t status = 1;
        spicemodels::ParseAllProfiles(status, QStringLiteral(OXL_SOURCE_DIR "/data/template/SYS"),
                                      spicedata::ProfileTables(), nullptr);
        ASSERT_EQ(status, 0);
    }
    // Only the given options of the active tool pressed.
    static void options(SPICMAIN& w, std::initializer_list<int> on) {
        for (int o = 0; o <= 10; ++o)
            if (w.menus.optionTools[size_t(o)]) w.menus.optionTools[size_t(o)]->setChecked(false);
        for (int o : on) w.menus.SetOSTValue(o, true);
    }
    // The nodes of the sample page: R1 pin 2, C1 pin 1 and Q1's base on N1, C1 pin 2 and Q1's emitter on GND.
    void connect() {
        const int32_t r1 = build.components["R1"], c1 = build.components["C1"], q1 = build.components["Q1"];
        ASSERT_NE(N_CreateNode(build.nets["N1"], 0, r1, 2, 0, 0), 0);
        ASSERT_NE(N_CreateNode(build.nets["N1"], 0, c1, 1, 0, 0), 0);
        ASSERT_NE(N_CreateNode(build.nets["GND"], 0, c1, 2, 0, 0), 0);
        ASSERT_NE(N_CreateNode(build.nets["GND"], 0, q1, 3, 0, 0), 0);
        ASSERT_NE(N_CreateNode(build.nets["N1"], 0, q1, 2, 0, 0), 0);
    }
    // The bytes of the branch tags (mask 16) of the net, on every page; `link` 0 ground tags, 1 node tags.
    static std::vector<QByteArray> tagBytes(int32_t net, int32_t link) {
        std::vector<QByteArray> tags;
        int32_t pos = OM_GetFirst(DB_BranchMap());
        while (const int32_t b = B_SearchNetPage(pos, 0, net, -1)) {
            if (b <= 0) continue;
            const int32_t texts = B_BranchTextArray(b);
            for (int32_t k = 1; texts && (k = IA_SearchMaskLink(texts, k, 16, link)) != 0; ++k) {
                KItemRecord rec;
                if (I_ReadItem(B_BranchText(b, k), rec) == 6) tags.emplace_back(rec.text ? rec.text : "");
            }
        }
        return tags;
    }
    static QByteArray netBytes(int32_t net) {
        const char* n = O_GetName(N_Net(net));
        return QByteArray(n ? n : "");
    }
    static QString statusText(SPICMAIN& w) {
        return w.staMessage->panel(QStringLiteral("MSG"))->Text().trimmed();
    }
};

// The ground tool on a net named "MASSE€Ä": its tag holds the net's own bytes, and the refusal to set it
// twice names it in its letters. (The tag held "?" for the euro sign.)
TEST_F(SpiceAnsiTest, TheGroundTagHoldsTheNetsOwnBytes) {
    start();
    build.samplePage();
    const int32_t gnd = build.nets["GND"];
    ASSERT_NE(O_Rename(N_Net(gnd), "MASSE\x80\xC4"), 0);
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    selectTool(*w, 3);
    click(*w, 140 * kMm, 60 * kMm);
    ASSERT_EQ(w->pickState(), 6) << w->lastStatus.toStdString();
    click(*w, 135 * kMm, 70 * kMm);
    const std::vector<QByteArray> tag{QByteArray("[MASSE\x80\xC4 as \"GND\" Node]")};
    EXPECT_EQ(tagBytes(gnd, 0), tag);
    // The report renews the tags from the net's name: the same bytes.
    w->MenuClick(QStringLiteral("M_Preprocess"));
    EXPECT_EQ(tagBytes(gnd, 0), tag);
    click(*w, 140 * kMm, 60 * kMm);
    EXPECT_EQ(w->lastStatus, QStringLiteral("MASSE\u20AC\u00C4 already set as GND Node !"))
        << w->lastStatus.toStdString();
}

// Subcircuit node tags through the label tool and the node list dialog on nets named "EIN–Ÿ" and "AUSŠä":
// each tag holds the net's bytes; the list shows the names in their letters; the accepted list numbers the
// nets and renews the tags; a renamed net ("EIN…", byte 0x85 a letter, not a blank) renews them again; a
// list that names its nets only by name finds them. (The tags held "?" or lost the "…"; the list by name
// found no net.)
TEST_F(SpiceAnsiTest, SubcircuitNodeTagsAndTheNodeListKeepTheNetsBytes) {
    start();
    build.samplePage();
    connect();
    build.wire("AUS\x8A\xE4", {{160 * kMm, 120 * kMm}, {190 * kMm, 120 * kMm}});
    const int32_t n1 = build.nets["N1"];
    ASSERT_NE(O_Rename(N_Net(n1), "EIN\x96\x9F"), 0);
    const QString ein = QStringLiteral("EIN\u2013\u0178"), aus = QStringLiteral("AUS\u0160\u00E4");
    int32_t status = 1;
    spicedata::SaveSubcircuitNodes(status, {{n1, ein, QStringLiteral("in"), 0}});
    ASSERT_EQ(status, 0);
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    selectTool(*w, 6);
    options(*w, {8});
    click(*w, 60 * kMm, 100 * kMm);
    ASSERT_EQ(w->pickState(), 7) << w->lastStatus.toStdString();
    click(*w, 62 * kMm, 106 * kMm);
    EXPECT_EQ(tagBytes(n1, 1), std::vector<QByteArray>{QByteArray("[SUBCKT:Node 1(EIN\x96\x9F)]")});

    // The dialog: a click on AUSŠä's wire hands it over; it goes in before EIN–Ÿ.
    w->MenuClick(QStringLiteral("M_SubNodes"));
    SPICSNET* f = w->context().forms().find<SPICSNET>();
    ASSERT_NE(f, nullptr);
    click(*w, 175 * kMm, 120 * kMm);
    EXPECT_EQ(f->SelectedNetName, aus);
    testkit::clickCell(*f->F_PNode, 1, 1);
    testkit::click(f->F_Insert);
    EXPECT_EQ(f->F_PNode->TextMatrix(1, 1), aus);
    EXPECT_EQ(f->F_PNode->TextMatrix(2, 1), ein);
    testkit::click(f->F_Accept);
    QApplication::processEvents();
    EXPECT_EQ(netBytes(1), QByteArray("AUS\x8A\xE4"));
    EXPECT_EQ(netBytes(2), QByteArray("EIN\x96\x9F"));
    EXPECT_EQ(tagBytes(2, 1), std::vector<QByteArray>{QByteArray("[SUBCKT:Node 2(EIN\x96\x9F)]")});
    selectTool(*w, 6);
    options(*w, {8});
    click(*w, 175 * kMm, 120 * kMm);
    ASSERT_EQ(w->pickState(), 7) << w->lastStatus.toStdString();
    click(*w, 178 * kMm, 124 * kMm);
    EXPECT_EQ(tagBytes(1, 1), std::vector<QByteArray>{QByteArray("[SUBCKT:Node 1(AUS\x8A\xE4)]")});

    // Renamed, the report renews the tag and the list from the net's name.
    ASSERT_NE(O_Rename(N_Net(2), "EIN\x85"), 0);
    w->MenuClick(QStringLiteral("M_Preprocess"));
    EXPECT_EQ(tagBytes(2, 1), std::vector<QByteArray>{QByteArray("[SUBCKT:Node 2(EIN\x85)]")});
    std::vector<spicedata::SubcircuitNode> old;
    spicedata::ReadSubcircuitNodes(status, old);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(old.size(), 2u);
    EXPECT_EQ(old[1].NodeName.trimmed(), QStringLiteral("EIN\u2026"));

    // A list naming its nets by name alone, in the other order.
    std::vector<spicedata::SubcircuitNode> byName = {
        {0, QStringLiteral("EIN\u2026"), QStringLiteral("in"), 0}, {0, aus, QStringLiteral("out"), 0}};
    int32_t error = 0;
    ASSERT_EQ(ApplySubcircuitNodeList(old, byName, {}, error), 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(netBytes(1), QByteArray("EIN\x85"));
    EXPECT_EQ(netBytes(2), QByteArray("AUS\x8A\xE4"));
}

// The element-id tag of a component whose SPICE tag names the library subcircuit "OPÄ€": the tag holds
// those bytes. (It held "?" for the euro sign.)
TEST_F(SpiceAnsiTest, TheElementIdTagHoldsTheSubcircuitsOwnBytes) {
    start();
    build.samplePage();
    const int32_t r2 = build.components["R2"];
    ASSERT_NE(OA_Add(C_CompTextArray(r2),
                     I_MakeText(0, 0, 0, 127000, 127000, "X,OP\xC4\x80,library,OPAMPS", 32, 32, 0)),
              0);
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    selectTool(*w, 6);
    options(*w, {7});
    click(*w, 80 * kMm, 100 * kMm);
    ASSERT_EQ(w->pickState(), 10) << w->lastStatus.toStdString();
    click(*w, 90 * kMm, 110 * kMm);
    const int32_t index = FindElementIdTag(r2);
    ASSERT_GT(index, 0);
    KItemRecord tag;
    ASSERT_EQ(I_ReadItem(C_CompText(r2, index), tag), 6);
    EXPECT_EQ(QByteArray(tag.text), "[X" + QByteArray::number(r2) + "(lib:OP\xC4\x80)]");
}

// A value text read in Windows-1252: "…2.2k" (byte 0x85 the ellipsis, not a blank) is no value, so the report
// leaves the resistance the earlier text gave. (Read as Latin-1 the byte was a line break trimmed away and
// the text taken as 2.2 kOhm.)
TEST_F(SpiceAnsiTest, AValueTextIsReadInItsOwnLetters) {
    start();
    build.outline(0, 0, 200 * kMm, 150 * kMm);
    const int32_t r1 = build.component("R1", "R1K", "RES", 40 * kMm, 100 * kMm);
    build.wire("N1", {{30 * kMm, 110 * kMm}, {90 * kMm, 110 * kMm}});
    build.wire("SPL0", {{30 * kMm, 90 * kMm}, {90 * kMm, 90 * kMm}});
    ASSERT_NE(N_CreateNode(build.nets["N1"], 0, r1, 1, 0, 0), 0);
    ASSERT_NE(N_CreateNode(build.nets["SPL0"], 0, r1, 2, 0, 0), 0);
    const auto valueText = [](int32_t c, const char* text) {
        const int32_t texts = C_CompTextArray(c);
        for (int32_t i; (i = OA_SearchMask(texts, 1, 8)) > 0;) ASSERT_NE(OA_Delete(texts, i), 0);
        ASSERT_NE(OA_Add(texts, I_MakeText(0, 50000, 0, 127000, 127000, text, 8, 0, 0)), 0);
    };
    const auto resistance = [](int32_t c) {
        spicedata::SpiceDefinition def;
        std::vector<spicedata::NodeDefinition> nodes;
        EXPECT_EQ(spicedata::ReadComponentSpiceDef(c, def, nodes), 0);
        int32_t status = 1;
        std::vector<spicemodels::ParamValueRow> values;
        spicedata::ReadElementParams(status, c, spicedata::ProfileTables(), def.ParamCount, def.FirstParam,
                                     values);
        return status == 0 && !values.empty() ? values[0].Value : -1.0;
    };
    valueText(r1, "10k");
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(resistance(r1), 1e4);
    valueText(r1,
              "\x85"
              "2.2k");
    w->MenuClick(QStringLiteral("M_Preprocess"));
    EXPECT_EQ(resistance(r1), 1e4);
    valueText(r1, "2.2k");
    w->MenuClick(QStringLiteral("M_Preprocess"));
    EXPECT_EQ(resistance(r1), 2200);
}

// Keys typed on the view in letters of the code page's 0x80 ... 0x9F bytes: the shortcut entry shows them
// as typed ("€", "š" as "Š") and a tool whose shortcut they are is selected. (They came as the control
// characters U+0080 and U+009A.)
TEST_F(SpiceAnsiTest, ShortcutLettersOfTheCodePageAreReadAsTyped) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    selectTool(*w, 7);
    w->ViewPicture->setFocus();
    testkit::typeKeys(w->ViewPicture, QStringLiteral("*\u20AC"));
    EXPECT_EQ(statusText(*w), QStringLiteral("Shortcut: \u20AC"));
    testkit::typeKeys(w->ViewPicture, QStringLiteral("\u0161"));
    EXPECT_EQ(statusText(*w), QStringLiteral("Shortcut: \u20AC\u0160"));
    EXPECT_EQ(w->menus.sets[1].ActiveTool, 7);
    shared::FunctionToolRec& label = w->menus.sets[1].Tools[6];
    ASSERT_NE(label.Shown, 0);
    label.KeyText = QStringLiteral("\u20AC\u0160");
    testkit::typeKeys(w->ViewPicture, QStringLiteral("*\u20AC\u0161"));
    EXPECT_EQ(w->menus.sets[1].ActiveTool, 6);
}

// A raw file chosen in the console, named "STUFE–Ä€" and holding a vector "v(aus€ä–)" as ngspice writes a
// deck's Windows-1252 node name: the viewer shows the set under that name and the curve under the vector's
// own bytes. (The name reached the viewer with "?" for "–" and "€"; the vector lost its euro sign.)
TEST_F(SpiceAnsiTest, ARawFileChosenInTheConsoleReachesTheViewerInItsOwnLetters) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    auto* frame = qobject_cast<QMainWindow*>(&w->widget());
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(testkit::chooseMenu(
        *frame->menuBar(),
        {QStringLiteral("Simulation"), QStringLiteral("Oxspice Interactive Interpreter...")}));
    settle(10);
    SPICEXES* console = shown<SPICEXES>();
    ASSERT_NE(console, nullptr);
    const QString file = dataFolder() + QStringLiteral("/JOB/STUFE\u2013\u00C4\u20AC.raw");
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    raw.write(
        "Title: Stufe\x96"
        "2\r\nDate: Thu Dec 17 10:00:00  2026\r\nPlotname: Transient Analysis\r\n"
        "Flags: real\r\nNo. Variables: 2\r\nNo. Points: 3\r\nVariables:\r\n\t0\ttime\ttime\r\n"
        "\t1\tv(aus\x80\xE4\x96)\tvoltage\r\nValues:\r\n"
        " 0\t0.000000e+00\r\n\t1.000000e+00\r\n\r\n"
        " 1\t1.000000e-03\r\n\t2.000000e+00\r\n\r\n"
        " 2\t2.000000e-03\r\n\t3.000000e+00\r\n\r\n");
    raw.close();
    script.onFileDialog().answer(file);
    testkit::click(console->CmdViewRawfile);
    settle(10);
    auto viewer = std::dynamic_pointer_cast<outside::WaveformViewerStandIn>(
        window().moduleHost().moduleOf(QStringLiteral("O2KDIAGR")));
    ASSERT_NE(viewer, nullptr);
    ASSERT_FALSE(viewer->diagrams().empty());
    const outside::DiagramSet& shown = viewer->diagrams().back();
    EXPECT_EQ(shown.name, QStringLiteral("STUFE\u2013\u00C4\u20AC"));
    ASSERT_EQ(shown.curves.size(), 2u);
    EXPECT_EQ(shown.curves[1].name, "v(aus\x80\xE4\x96)");
    EXPECT_EQ(shown.curves[1].samples, (std::vector<float>{1, 2, 3}));
}

}  // namespace
}  // namespace oxl::spice::testing
