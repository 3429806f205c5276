// The SPICE editor's function tools as the user meets them: the program started through its own start-up,
// the editor opened from the task list, clicks and keys on the drawing, questions answered by the script.
#include <QPushButton>
#include <QTest>

#include "oxlkrn/kernel.h"
#include "shared/spicedata/netlist.h"
#include "spice/tests/fixtures/spice_window_fixture.h"
#include "spice/tools/dialog_launcher.h"
#include "spice/tools/gnd_node.h"
#include "spice/window/SPICMAIN.h"

namespace oxl::spice::testing {
namespace {

// A dialog of later work, as its maker registers it.
class LaterDialog : public forms::DialogForm {
public:
    explicit LaterDialog(forms::FormHost& host) : forms::DialogForm(host, QStringLiteral("SPICTEST")) {}

protected:
    void createControls() override { resize(200, 100); }
    void connectHandlers() override {}
};

class SpiceToolsTest : public SpiceProgramTest {
protected:
    // A GND tag as an earlier session left it: a branch text of mask 16 and link 0.
    static void gndTag(int32_t branch, int32_t x, int32_t y) {
        const int32_t item = I_MakeText(x, y, 0, 127000, 127000, "[OLD as \"GND\" Node]", 16, 46, 0);
        I_ChangeItemLink(item, 0);
        ASSERT_NE(OA_Add(B_BranchTextArray(branch), item), 0);
    }
    static KItemRecord tagOf(int32_t net) {
        KItemRecord rec;
        const int32_t map = DB_BranchMap();
        int32_t pos = OM_GetFirst(map);
        while (const int32_t b = OM_SearchMask(map, pos, 0, 0)) {
            KBranchRecord br;
            if (B_ReadBranch(b, br) <= 0 || br.netOrBus != net) continue;
            if (const int32_t i = IA_SearchMaskLink(B_BranchTextArray(b), 1, 16, 0)) {
                I_ReadItem(B_BranchText(b, i), rec);
                return rec;
            }
        }
        return rec;
    }
};

TEST_F(SpiceToolsTest, GndToolMarksGroundDragsTheTagAndEscCancels) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    const int32_t gnd = build.nets["GND"], n1 = build.nets["N1"];
    // The report at load found no ground: no tag yet.
    EXPECT_EQ(spicedata::GroundNet(), 0);
    selectTool(*w, 3);
    EXPECT_EQ(w->menus.sets[1].ActiveTool, 3);
    // A click on the GND wire starts a tag that follows the pointer; the next click fixes it.
    click(*w, 140 * kMm, 60 * kMm);
    EXPECT_EQ(w->pickState(), 6);
    EXPECT_EQ(w->menus.sets[1].ActiveTool, 7);
    move(*w, 135 * kMm, 70 * kMm);
    click(*w, 135 * kMm, 70 * kMm);
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_EQ(w->menus.sets[1].ActiveTool, 3);
    EXPECT_EQ(spicedata::GroundNet(), gnd);
    EXPECT_EQ(CountGndTags(gnd), 1);
    const KItemRecord tag = tagOf(gnd);
    EXPECT_NEAR(tag.x, 135 * kMm, 2 * kMm);
    EXPECT_NEAR(tag.y, 70 * kMm, 2 * kMm);
    EXPECT_STREQ(tag.text, "[GND as \"GND\" Node]");
    // The netlist's node 0 follows the tags.
    EXPECT_EQ(spicedata::FindGroundNet(), gnd);
    // The ground wire again: refused, named.
    click(*w, 140 * kMm, 60 * kMm);
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_EQ(w->lastStatus, QStringLiteral("GND already set as GND Node !"));
    // Esc during a placement on N1: nothing changes.
    click(*w, 60 * kMm, 100 * kMm);
    EXPECT_EQ(w->pickState(), 6);
    QTest::keyClick(w->ViewPicture, Qt::Key_Escape);
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_EQ(spicedata::GroundNet(), gnd);
    EXPECT_EQ(CountGndTags(n1), 0);
    EXPECT_EQ(CountGndTags(gnd), 1);
    // Moving the ground to N1 removes the old net's tags.
    click(*w, 60 * kMm, 100 * kMm);
    click(*w, 60 * kMm, 105 * kMm);
    EXPECT_EQ(spicedata::GroundNet(), n1);
    EXPECT_EQ(CountGndTags(gnd), 0);
    EXPECT_EQ(CountGndTags(n1), 1);
    EXPECT_EQ(spicedata::FindGroundNet(), n1);
    // Nowhere near a wire: nothing.
    click(*w, 10 * kMm, 140 * kMm);
    EXPECT_EQ(w->pickState(), 0);
}

TEST_F(SpiceToolsTest, DeletingTheGndSettingRemovesTheTagsOfEveryPage) {
    start();
    const int32_t first = DB_CurPage();
    build.samplePage();
    const int32_t gnd = build.nets["GND"];
    // The ground net runs over a second page with its own tag.
    build.page("PAGE2");
    const int32_t other = build.wire("GND", {{10 * kMm, 10 * kMm}, {50 * kMm, 10 * kMm}});
    gndTag(other, 20 * kMm, 12 * kMm);
    DB_SetCurPage(first);
    const int32_t here = B_FindNetPage(0, gnd, first);
    gndTag(here, 130 * kMm, 62 * kMm);
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    // The report at load renewed both tags with the net's name and found the ground.
    EXPECT_EQ(spicedata::GroundNet(), gnd);
    EXPECT_STREQ(tagOf(gnd).text, "[GND as \"GND\" Node]");
    EXPECT_EQ(CountGndTags(gnd), 2);
    selectTool(*w, 3);
    w->menus.SetOSTValue(0, true);
    script.onPopup(ui::containing("Delete GND Node setting?")).choose(QStringLiteral("M_Yes"));
    click(*w, 100 * kMm, 100 * kMm);
    EXPECT_EQ(spicedata::GroundNet(), 0);
    EXPECT_EQ(CountGndTags(0), 0);
    EXPECT_FALSE(w->menus.optionTools[0]->checked());
    // Delete again: nothing to delete.
    w->menus.SetOSTValue(0, true);
    click(*w, 100 * kMm, 100 * kMm);
    EXPECT_EQ(w->lastStatus, QStringLiteral("GND Node is not set!"));
    EXPECT_FALSE(w->menus.optionTools[0]->checked());
    // The netlist finds no ground tag any more.
    EXPECT_EQ(GndTaggedNets().size(), 0);
}

TEST_F(SpiceToolsTest, ToolsAndDialogsOfLaterWorkSaySoAndRegisteredDialogsOpen) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    selectTool(*w, 0);
    // The element tool opens the element dialog of the pressed component (more in editor_paths_test).
    bool opened = false;
    script.onModalForm(QStringLiteral("SPICELEDT"), [&](QWidget& d) {
        opened = true;
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("F_EXIT")), Qt::LeftButton);
    });
    click(*w, 40 * kMm, 100 * kMm);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(w->lastStatus.endsWith(QStringLiteral(": not yet available")))
        << w->lastStatus.toStdString();
    EXPECT_EQ(w->pickState(), 0);
    // Without a picked component the launcher has nothing to open.
    w->PickedComponent = 0;
    EXPECT_FALSE(w->ShowDialogAtMain(QStringLiteral("SPICELEDT")));
    EXPECT_EQ(w->lastStatus, QStringLiteral("SPICELEDT: not yet available"));
    EXPECT_FALSE(w->ShowToolWindow(QStringLiteral("SPICANAL")));
    // A registered dialog opens modally at the editor's lower right and is unloaded when it closes.
    w->Dialogs.add(QStringLiteral("SPICTEST"), [](SPICMAIN& editor) -> forms::FormBase* {
        return &editor.context().forms().loadNew<LaterDialog>(editor.context());
    });
    const int formsBefore = w->context().forms().count();
    bool shown = false;
    script.onModalForm(QStringLiteral("SPICTEST"), [&](QWidget& d) {
        shown = true;
        const QRect editor = w->frameGeometry();
        EXPECT_LE(d.frameGeometry().right(), editor.right());
        EXPECT_LE(d.frameGeometry().bottom(), editor.bottom());
        d.hide();
    });
    EXPECT_TRUE(w->ShowDialogAtMain(QStringLiteral("SPICTEST")));
    EXPECT_TRUE(shown);
    EXPECT_EQ(w->context().forms().count(), formsBefore);
    w->Dialogs.remove(QStringLiteral("SPICTEST"));
}

// The kernel keeps names in Windows-1252: the report reads them so, a circuit "STUFE–2" and a component
// "R€1" keeping their dash and euro sign (bytes 0x96 and 0x80).
TEST_F(SpiceToolsTest, PreprocessingReportNamesCircuitsAndComponentsInTheirOwnLetters) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(O_Rename(OM_Object(DB_HierarchyMap(), DB_CurHier()),
                       "STUFE\x96"
                       "2"),
              0);
    const int32_t r1 = OM_FindName(DB_SchCompMap(), "R1");
    ASSERT_GT(r1, 0);
    ASSERT_NE(O_Rename(C_Component(r1),
                       "R\x80"
                       "1"),
              0);
    w->MenuClick(QStringLiteral("M_Preprocess"));
    EXPECT_TRUE(w->LastReport.contains(
        QStringLiteral("STUFE\u20132:R\u20ac1 [ OxSpice id: R%1 ] - Resistor").arg(r1)))
        << w->LastReport.toStdString();
    EXPECT_TRUE(w->LastReport.contains(QStringLiteral("STUFE\u20132: GND Node not set")))
        << w->LastReport.toStdString();
}

TEST_F(SpiceToolsTest, PreprocessingReportGivesTheVerdictWithItsReasons) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    const int32_t circuit = DB_CurHier();
    // At load: no ground: not fully defined, the reason named.
    EXPECT_EQ(w->LastReportStatus, 1);
    EXPECT_TRUE(w->LastReport.startsWith(QStringLiteral("Circuit Preprocessing:\r\n")));
    EXPECT_TRUE(w->LastReport.contains(QStringLiteral("MAINHIER: GND Node not set")))
        << w->LastReport.toStdString();
    // The editor read the shipped profiles at load: R1 is a resistor, and the sample page leaves one of its
    // pins without a net.
    EXPECT_TRUE(w->LastReport.contains(
        QStringLiteral("MAINHIER:R1 [ OxSpice id: R1 ] - Resistor [incomplete node assignment]")))
        << w->LastReport.toStdString();
    w->MenuClick(QStringLiteral("M_Preprocess"));
    EXPECT_EQ(w->LastReportStatus, 1);
    EXPECT_TRUE(w->staMessage->panel(QStringLiteral("MSG"))
                    ->Text()
                    .contains(QStringLiteral("Circuit not fully defined - cannot be simulated")))
        << w->staMessage->panel(QStringLiteral("MSG"))->Text().toStdString();
    // Ground set with the tool: the next report names it and the circuit is current as before.
    selectTool(*w, 3);
    click(*w, 140 * kMm, 60 * kMm);
    click(*w, 140 * kMm, 65 * kMm);
    w->MenuClick(QStringLiteral("M_Preprocess"));
    EXPECT_TRUE(w->LastReport.contains(QStringLiteral("MAINHIER:GND set as GND Node")))
        << w->LastReport.toStdString();
    EXPECT_FALSE(w->LastReport.contains(QStringLiteral("GND Node not set")));
    // The open pin of R1 still keeps the circuit from being simulated.
    EXPECT_EQ(w->LastReportStatus, 1);
    EXPECT_EQ(DB_CurHier(), circuit);
    EXPECT_EQ(spicedata::GroundNet(), build.nets["GND"]);
    // A second run changes nothing: the same report, the same tag.
    const QString first = w->LastReport;
    w->MenuClick(QStringLiteral("M_Preprocess"));
    EXPECT_EQ(w->LastReport, first);
    EXPECT_EQ(CountGndTags(0), 1);
}

}  // namespace
}  // namespace oxl::spice::testing
