// The three netlist exports of the shipped SPICE sample, run from their tasks on each of its circuits with
// parts (each opened in the layout editor first, which makes it the current circuit): every placed part and
// every net of the circuit in each file.
#include "data/tests/board_sample_fixture.h"

namespace oxl::data::testing {
namespace {

using SpiceDemoExportsTest = BoardSampleTest;

TEST_F(SpiceDemoExportsTest, EveryExportOfEachCircuitListsItsPartsAndNets) {
    struct Case {
        const char* circuit;
        std::set<std::string> parts;
        std::map<std::string, std::set<std::string>> nets;  // the placed pins of each net
    };
    const std::vector<Case> cases = {
        {"MAINHIER", {"R1", "C1"}, {{"IN", {"R1,1"}}, {"OUT", {"R1,2", "C1,1"}}, {"SPL0", {"C1,2"}}}},
        {"RECTIFIER", {"D1", "R1"}, {{"AC", {"D1,1"}}, {"DC", {"D1,2", "R1,1"}}, {"SPL0", {"R1,2"}}}},
        {"AMPLIFIER",
         {"R1", "R2", "RC", "RE", "Q1"},
         {{"VCC", {"R1,1", "RC,1"}},
          {"BASE", {"R1,2", "R2,1", "Q1,2"}},
          {"COLLECTOR", {"RC,2", "Q1,1"}},
          {"EMITTER", {"Q1,3", "RE,1"}},
          {"SPL0", {"R2,2", "RE,2"}}}},
        {"DIVIDER", {"RA", "RB"}, {{"IN", {"RA,1"}}, {"TAP", {"RA,2", "RB,1"}}, {"SPL0", {"RB,2"}}}},
    };
    start();
    openSample(QStringLiteral("SPICEDEMO"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.circuit);
        // The circuit made current as the user does: its layout opened from the explorer.
        const int32_t h = OM_FindName(DB_HierarchyMap(), c.circuit);
        ASSERT_GT(h, 0);
        clickExplorerNode(QStringLiteral("OX7_%1").arg(h));
        clickTask(QStringLiteral("TSK,35"));
        ASSERT_EQ(DB_CurHier(), h);
        EXPECT_EQ(boardComponents(), c.parts);
        EXPECT_EQ(boardNets(), c.nets);
        // Other readers of wire lists take project names of up to 8 characters: the export says so and goes on.
        script.onMessageBox(ui::containing(QStringLiteral("Project \"SPICEDEMO\": longer than 8 characters")))
            .answer(ui::Answer::OK);
        const QString stem = QStringLiteral("SD_") + QLatin1String(c.circuit).left(5);
        expectExportsList(stem, c.parts, c.nets);
        // Scicards: each net under its own name (every net here has one), each pin with its pin text.
        const QByteArray sci =
            readAll(dataFolder() + QStringLiteral("/JOB/") + stem + QStringLiteral(".sci"));
        const QByteArray nets = sci.mid(sci.indexOf("NETS LIST"));
        for (const auto& [net, pins] : c.nets)
            EXPECT_TRUE(
                nets.contains("NODENAME " + QByteArray::fromStdString(net).leftJustified(16, ' ') + '$'))
                << net;
        EXPECT_FALSE(nets.contains("\r\nNODE ")) << "a named net exported by number";
        // Each pin line: "component pin" entries two blanks apart; a pin without its text leaves a blank
        // before the separator or at the line's end.
        for (QByteArray line : nets.split('\n')) {
            line.replace('\r', "");
            if (!line.startsWith("    ")) continue;
            const QByteArray entries = line.mid(4);
            EXPECT_FALSE(entries.contains("   ") || entries.endsWith(' '))
                << "a pin without its text: " << line.toStdString();
            EXPECT_EQ(entries.simplified().count(' ') % 2, 1) << line.toStdString();
        }
    }
}

}  // namespace
}  // namespace oxl::data::testing
