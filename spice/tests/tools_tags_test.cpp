// The SPICE editor's tag, mark, move, delete, information and descent tools as the user meets them: the
// program started through its own start-up, the editor opened from the task list with the shipped SPICE
// profiles, clicks and keys on the drawing, questions answered by the script.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <cstring>
#include <functional>
#include <map>

#include "oxlkrn/kernel.h"
#include "platform/engines/spice/models/profiles.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/controls/tests/control_input.h"
#include "platform/os/keys.h"
#include "platform/outside/text_viewer.h"
#include "platform/testkit/input.h"
#include "shared/services/help.h"
#include "shared/services/info_box.h"
#include "shared/services/query_dialog.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/records.h"
#include "spice/data/hier_stack.h"
#include "spice/dialogs/SPICHIER.h"
#include "spice/dialogs/SPICSNET.h"
#include "spice/tests/fixtures/spice_window_fixture.h"
#include "spice/tools/dialog_launcher.h"
#include "spice/tools/gnd_node.h"
#include "spice/tools/info_texts.h"
#include "spice/tools/preprocess.h"
#include "spice/tools/subckt_nodes.h"
#include "spice/tools/tags_marks.h"
#include "spice/window/SPICMAIN.h"
#include "spice/window/clsOxlspced.h"

namespace oxl::spice::testing {
namespace {

// A dialog of the element work, as its maker registers it.
class ElementDialog : public forms::DialogForm {
public:
    explicit ElementDialog(forms::FormHost& host) : forms::DialogForm(host, QStringLiteral("SPICELEDT")) {}

protected:
    void createControls() override { resize(200, 100); }
    void connectHandlers() override {}
};

class ToolsTagsTest : public SpiceProgramTest {
protected:
    static void SetUpTestSuite() {
        int32_t status = 1;
        spicemodels::ProfileError err;
        spicemodels::ParseAllProfiles(status, QStringLiteral(OXL_SOURCE_DIR "/data/template/SYS"),
                                      spicedata::ProfileTables(), &err);
        ASSERT_EQ(status, 0);
    }
    // Only the given options of the active tool pressed.
    void options(SPICMAIN& w, std::initializer_list<int> on) {
        for (int o = 0; o <= 10; ++o)
            if (w.menus.optionTools[size_t(o)]) w.menus.optionTools[size_t(o)]->setChecked(false);
        for (int o : on) w.menus.SetOSTValue(o, true);
    }
    // The page point of a component's pin.
    static QPoint pin(int32_t component, int32_t entry) {
        KEntryRecord e;
        EXPECT_NE(C_ReadEntry(component, entry, e), 0);
        return QPoint(e.x, e.y);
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
    // The net name question (the query window), answered with the text and its accept button.
    void answerQuery(const QString& text) {
        script.onModalForm(QStringLiteral("Oxlquery"), [text](QWidget& w) {
            auto& q = dynamic_cast<shared::Oxlquery&>(w);
            EXPECT_TRUE(q.lblPrompt->text().contains(QStringLiteral("Net Name (")))
                << q.lblPrompt->text().toStdString();
            q.txtText->setText(text);
            q.cmdAccept_Click();
        });
    }
    static std::vector<spicedata::ResultMark> storedMarks() {
        int32_t status = 1;
        std::vector<spicedata::ResultMark> marks;
        spicedata::ReadNodeMarks(status, marks);
        return marks;
    }
};

TEST_F(ToolsTagsTest, ElementIdTagIsPlacedWhereClickedDraggedRefusedTwiceAndEscRemovesIt) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    // R2 is turned by 90 degrees: its texts are held symbol-local, the tag still shows at the pointer.
    const int32_t r2 = build.components["R2"], r1 = build.components["R1"];
    selectTool(*w, 6);
    options(*w, {7});
    click(*w, 80 * kMm, 100 * kMm);
    ASSERT_EQ(w->pickState(), 10) << w->lastStatus.toStdString();
    EXPECT_EQ(w->menus.sets[1].ActiveTool, 7);
    move(*w, 90 * kMm, 110 * kMm);
    click(*w, 90 * kMm, 110 * kMm);
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_EQ(w->menus.sets[1].ActiveTool, 6);
    const int32_t index = FindElementIdTag(r2);
    ASSERT_GT(index, 0);
    KItemRecord tag;
    ASSERT_EQ(I_ReadItem(C_CompText(r2, index), tag), 6);
    EXPECT_EQ(QString::fromLatin1(tag.text), QStringLiteral("[R%1]").arg(r2));
    int32_t x = 0, y = 0;
    ASSERT_TRUE(ComponentTextPosition(r2, index, x, y));
    EXPECT_NEAR(x, 90 * kMm, kMm);
    EXPECT_NEAR(y, 110 * kMm, kMm);
    // Held turned back: not the page point itself.
    EXPECT_FALSE(std::abs(tag.x - 90 * kMm) < kMm && std::abs(tag.y - 110 * kMm) < kMm);
    // A second tag for R2 is refused with a beep and the element named.
    selectTool(*w, 6);
    options(*w, {7});
    click(*w, 80 * kMm, 100 * kMm);
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_EQ(w->lastStatus, QStringLiteral("R%1 already taged").arg(r2));
    // Esc during the placement on R1 leaves no tag.
    const int32_t textsBefore = OA_GetCount(C_CompTextArray(r1));
    click(*w, 40 * kMm, 100 * kMm);
    ASSERT_EQ(w->pickState(), 10);
    move(*w, 40 * kMm, 120 * kMm);
    QTest::keyClick(w->ViewPicture, Qt::Key_Escape);
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_EQ(FindElementIdTag(r1), 0);
    EXPECT_EQ(OA_GetCount(C_CompTextArray(r1)), textsBefore);
    // Renewing keeps place, size and style and adds the new text before the old goes.
    int32_t renewed = 0;
    EXPECT_EQ(PlaceComponentIdTag(r2, 1, 0, 0, renewed), 0);
    KItemRecord again;
    ASSERT_EQ(I_ReadItem(C_CompText(r2, renewed), again), 6);
    EXPECT_EQ(again.x, tag.x);
    EXPECT_EQ(again.y, tag.y);
    EXPECT_EQ(again.k1, tag.k1);
    EXPECT_EQ(QString::fromLatin1(again.text), QStringLiteral("[R%1]").arg(r2));
    EXPECT_EQ(FindElementIdTag(r2), renewed);
    // An unchanged tag is left as it is (no new text).
    EXPECT_EQ(PlaceComponentIdTag(r2, 1, 0, 0, renewed), 0);
    EXPECT_EQ(renewed, FindElementIdTag(r2));
    EXPECT_EQ(C_CompText(r2, renewed), C_CompText(r2, FindElementIdTag(r2)));
    // The report renews every tag from its component's SPICE tag: R2 made a library subcircuit.
    ASSERT_NE(OA_Add(C_CompTextArray(r2),
                     I_MakeText(0, 0, 0, 127000, 127000, "X,OPAMP1,library,OPAMPS", 32, 32, 0)),
              0);
    w->MenuClick(QStringLiteral("M_Preprocess"));
    ASSERT_EQ(I_ReadItem(C_CompText(r2, FindElementIdTag(r2)), again), 6);
    EXPECT_EQ(QString::fromLatin1(again.text), QStringLiteral("[X%1(lib:OPAMP1)]").arg(r2));
    EXPECT_EQ(again.x, tag.x);
    // Renewing a component without a tag does nothing.
    const int32_t count = OA_GetCount(C_CompTextArray(r1));
    EXPECT_EQ(PlaceComponentIdTag(r1, 1, 0, 0, renewed), 0);
    EXPECT_EQ(OA_GetCount(C_CompTextArray(r1)), count);
}

// While a new ground tag follows the pointer, the old ground's tags are gone from the picture (they go when
// the new one is placed); Escape brings them back. Two grounds must never show at once mid-drag.
TEST_F(ToolsTagsTest, OldGroundTagsHideWhileANewOneIsDraggedAndComeBackOnEscape) {
    start();
    build.samplePage();
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    const int32_t gnd = build.nets["GND"], n1 = build.nets["N1"];
    if (spicedata::GroundNet() != gnd) {
        selectTool(*w, 3);
        options(*w, {});
        click(*w, 140 * kMm, 60 * kMm);
        ASSERT_EQ(w->pickState(), 6);
        click(*w, 140 * kMm, 62 * kMm);
    }
    ASSERT_EQ(spicedata::GroundNet(), gnd);
    // The frames of the ground's tags on the page.
    std::vector<KRect> frames;
    int32_t pos = OM_GetFirst(DB_BranchMap());
    while (const int32_t b = B_SearchNetPage(pos, 0, gnd, 0)) {
        const int32_t texts = B_BranchTextArray(b);
        for (int32_t i = 1; texts && (i = IA_SearchMaskLink(texts, i, 16, 0)) != 0; ++i) {
            KRect r{};
            ASSERT_NE(I_FrameItem(B_BranchText(b, i), r), 0);
            frames.push_back(r);
        }
    }
    ASSERT_FALSE(frames.empty());
    // Pixels off the background inside the tags' frames.
    const auto inked = [&] {
        settle(20);
        const QImage img = w->ViewPicture->grab().toImage();
        const QRgb background = img.pixel(pixel(*w, 100 * kMm, 130 * kMm));
        int n = 0;
        for (const KRect& r : frames) {
            const QRect px = QRect(pixel(*w, r.x1, r.y1), pixel(*w, r.x2, r.y2)).normalized();
            for (int y = px.top(); y <= px.bottom(); ++y)
                for (int x = px.left(); x <= px.right(); ++x)
                    if (img.valid(x, y) && img.pixel(x, y) != background) ++n;
        }
        return n;
    };
    const int before = inked();
    ASSERT_GT(before, 10);
    selectTool(*w, 3);
    options(*w, {});
    click(*w, 95 * kMm, 60 * kMm);  // the N1 wire
    ASSERT_EQ(w->pickState(), 6);
    move(*w, 95 * kMm, 75 * kMm);
    EXPECT_LT(inked(), before / 2);
    EXPECT_EQ(spicedata::GroundNet(), gnd);
    // Escape goes where a person's keys go: the editor's window, active after the clicks on its view.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_EQ(inked(), before);
    EXPECT_EQ(spicedata::GroundNet(), gnd);
    EXPECT_NE(spicedata::GroundNet(), n1);
}

TEST_F(ToolsTagsTest, ResultMarksArePlacedSavedMovedAndDeleted) {
    start();
    build.samplePage();
    const int32_t page = DB_CurPage();
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    const int32_t n1 = build.nets["N1"], r1 = build.components["R1"];
    // The GND tool makes GND the ground net (the label tool only adds tags to it).
    if (spicedata::GroundNet() != build.nets["GND"]) {
        selectTool(*w, 3);
        options(*w, {});
        click(*w, 140 * kMm, 60 * kMm);
        ASSERT_EQ(w->pickState(), 6);
        click(*w, 140 * kMm, 62 * kMm);
    }
    ASSERT_EQ(spicedata::GroundNet(), build.nets["GND"]);
    const int32_t tags = CountGndTags(build.nets["GND"]);
    selectTool(*w, 6);
    // Option 0: a further GND node tag on the GND wire, dragged like the ground tool's.
    options(*w, {0});
    click(*w, 140 * kMm, 60 * kMm);
    ASSERT_EQ(w->pickState(), 7);
    // The right button offers the dragged tag's option tools, not the function tools; leaving the menu
    // keeps the drag.
    script
        .onPopup(ui::Matcher{[](const ui::Shown& s) { return s.formName == u"SB_OptionToolsProp"; },
                             QStringLiteral("the option tools")})
        .cancel();
    QTest::mouseClick(w->ViewPicture, Qt::RightButton, Qt::NoModifier, pixel(*w, 140 * kMm, 63 * kMm));
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u',').toStdString();
    ASSERT_EQ(w->pickState(), 7);
    click(*w, 140 * kMm, 65 * kMm);
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_EQ(spicedata::GroundNet(), build.nets["GND"]);
    EXPECT_EQ(CountGndTags(build.nets["GND"]), tags + 1);
    EXPECT_EQ(w->menus.sets[1].ActiveTool, 6);
    // A source current mark on a resistor: refused, named.
    options(*w, {2});
    click(*w, 40 * kMm, 100 * kMm);
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_EQ(w->lastStatus, QStringLiteral("R%1 is not a Voltage Source").arg(r1));
    // A voltage mark on the N1 wire follows the pointer; the click fixes and saves it.
    options(*w, {1});
    click(*w, 95 * kMm, 60 * kMm);
    ASSERT_EQ(w->pickState(), 20);
    move(*w, 95 * kMm, 70 * kMm);
    click(*w, 95 * kMm, 70 * kMm);
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_EQ(w->menus.sets[1].ActiveTool, 6);
    ASSERT_EQ(w->Marks().size(), 1u);
    std::vector<spicedata::ResultMark> stored = storedMarks();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Flags & ~128, MarkVoltage & ~128);
    EXPECT_EQ(stored[0].Target, n1);
    EXPECT_EQ(stored[0].Page, page);
    // Where it was clicked, on the snap grid (snapping is on, the grid hidden).
    auto* cls = dynamic_cast<clsOxlspced*>(window().moduleHost().moduleOf(QStringLiteral("O2KSPCED")).get());
    ASSERT_NE(cls, nullptr);
    const int32_t snapStep = cls->state().tables.SnapSpacing;
    ASSERT_GT(snapStep, kMm);
    EXPECT_NEAR(stored[0].TextX, 95 * kMm, snapStep);
    EXPECT_NEAR(stored[0].TextY, 70 * kMm, snapStep);
    EXPECT_EQ(stored[0].TextX % snapStep, 0);
    EXPECT_EQ(stored[0].TextY % snapStep, 0);
    EXPECT_EQ(w->Marks()[0].Text, QStringLiteral("V[N1]=V"));
    // Options 1 and 3 together: a logic state mark; Esc places nothing and the record stays.
    options(*w, {1, 3});
    click(*w, 95 * kMm, 60 * kMm);
    ASSERT_EQ(w->pickState(), 20);
    EXPECT_EQ(w->WorkingMark.Flags, int32_t(MarkLogic));
    QTest::keyClick(w->ViewPicture, Qt::Key_Escape);
    EXPECT_EQ(storedMarks().size(), 1u);
    // An operating point's results reach the mark, which shows the value; other nodes change nothing.
    std::vector<spicedata::ResultEntry>& results = spicedata::ImportedResultsTable();
    results.assign(2, spicedata::ResultEntry{});
    // As the import makes them from "v(<net>)" and "v(x7.<net>)".
    results[0].SecondNumber = results[1].SecondNumber = -1;
    results[0].Kind = 1, results[0].Number = n1, results[0].Value = 2.5;
    results[1].Kind = 1, results[1].Number = n1, results[1].Value = 9, results[1].Path = QStringLiteral("7:");
    EXPECT_EQ(spicedata::ShowResultsAtMarks(spicedata::MarkDrawing{}), 1);
    EXPECT_EQ(w->Marks()[0].Text, QStringLiteral("V[N1]=2.5V"));
    EXPECT_EQ(storedMarks().size(), 1u);
    // The result value tool on the N1 wire names the net with its value.
    selectTool(*w, 5);
    click(*w, 95 * kMm, 60 * kMm);
    EXPECT_EQ(w->lastStatus, QStringLiteral("N1: 2.5V"));
    // Move: picked inside its frame, dragged, fixed, saved.
    const spicedata::ResultMark before = w->Marks()[0];
    selectTool(*w, 7);
    click(*w, before.FrameX + before.FrameWidth / 2, before.FrameY + before.FrameHeight / 2);
    ASSERT_EQ(w->pickState(), 22);
    move(*w, 100 * kMm, 40 * kMm);
    click(*w, 100 * kMm, 40 * kMm);
    stored = storedMarks();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_NEAR(stored[0].TextX, 100 * kMm, kMm);
    EXPECT_NEAR(stored[0].TextY, 40 * kMm, kMm);
    // Moved, the mark reads as the run left it, its frame around the text at its new place.
    EXPECT_EQ(w->Marks()[0].Text, QStringLiteral("V[N1]=2.5V"));
    EXPECT_EQ(w->Marks()[0].FrameX, w->Marks()[0].TextX - 10160);
    EXPECT_EQ(w->Marks()[0].FrameWidth, before.FrameWidth);
    // Delete: asked, then gone from the page and from the record.
    selectTool(*w, 8);
    const spicedata::ResultMark moved = w->Marks()[0];
    script.onPopup(ui::containing("Delete Node Voltage marker ?")).choose(QStringLiteral("M_Yes"));
    click(*w, moved.FrameX + moved.FrameWidth / 2, moved.FrameY + moved.FrameHeight / 2);
    EXPECT_TRUE(w->Marks().empty());
    EXPECT_TRUE(storedMarks().empty());
}

TEST_F(ToolsTagsTest, TextsAreMovedWithThePointerEscPutsThemBackAndDeleteAsksFirst) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    // The net text "IN" on the N1 wire at (55, 102) mm. Picked, it is at the pointer at once.
    selectTool(*w, 7);
    click(*w, 56 * kMm, 103 * kMm);
    ASSERT_EQ(w->pickState(), 38);
    const int32_t branch = w->PickedBranch, text = w->PickedBranchText;
    KItemRecord start;
    ASSERT_EQ(I_ReadItem(B_BranchText(branch, text), start), 6);
    EXPECT_NEAR(start.x, 56 * kMm, kMm / 2);
    EXPECT_NEAR(start.y, 103 * kMm, kMm / 2);
    start.x = 55 * kMm;
    start.y = 102 * kMm;
    move(*w, 60 * kMm, 120 * kMm);
    KItemRecord dragged;
    I_ReadItem(B_BranchText(branch, text), dragged);
    EXPECT_NEAR(dragged.x, 60 * kMm, kMm);
    QTest::keyClick(w->ViewPicture, Qt::Key_Escape);
    KItemRecord back;
    I_ReadItem(B_BranchText(branch, text), back);
    EXPECT_EQ(back.x, start.x);
    EXPECT_EQ(back.y, start.y);
    // The end option tool gives the drag up as Esc does; pressed with nothing dragged it springs back.
    ASSERT_NE(w->menus.optionTools[10], nullptr);
    w->menus.SetOSTValue(10, true);
    w->MenuClick(QStringLiteral("4010"));
    EXPECT_FALSE(w->menus.optionTools[10]->checked());
    EXPECT_EQ(w->pickState(), 0);
    // A pressed option names its help topic under its tool's (the move tool, entry 7).
    EXPECT_EQ(w->context().helpContext, shared::HelpContextNumber(11, 1, 8, 11));
    click(*w, 56 * kMm, 103 * kMm);
    ASSERT_EQ(w->pickState(), 38);
    move(*w, 60 * kMm, 120 * kMm);
    w->menus.SetOSTValue(10, true);
    w->MenuClick(QStringLiteral("4010"));
    EXPECT_FALSE(w->menus.optionTools[10]->checked());
    EXPECT_EQ(w->pickState(), 0);
    I_ReadItem(B_BranchText(branch, text), back);
    EXPECT_EQ(back.x, start.x);
    EXPECT_EQ(back.y, start.y);
    // Moved for good.
    click(*w, 56 * kMm, 103 * kMm);
    ASSERT_EQ(w->pickState(), 38);
    move(*w, 60 * kMm, 120 * kMm);
    click(*w, 60 * kMm, 120 * kMm);
    I_ReadItem(B_BranchText(branch, text), back);
    EXPECT_NEAR(back.x, 60 * kMm, kMm);
    EXPECT_NEAR(back.y, 120 * kMm, kMm);
    // An element id tag on R1, then moved by the move tool.
    const int32_t r1 = build.components["R1"];
    int32_t index = 0;
    ASSERT_EQ(PlaceComponentIdTag(r1, 0, 40 * kMm, 110 * kMm, index), 0);
    click(*w, 41 * kMm, 110 * kMm);
    ASSERT_EQ(w->pickState(), 5);
    move(*w, 30 * kMm, 115 * kMm);
    click(*w, 30 * kMm, 115 * kMm);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(ComponentTextPosition(r1, FindElementIdTag(r1), x, y));
    EXPECT_NEAR(x, 30 * kMm, kMm);
    EXPECT_NEAR(y, 115 * kMm, kMm);
    // Delete: a "No" keeps it, a "Yes" removes it.
    selectTool(*w, 8);
    script.onPopup(ui::containing("Delete R1OXspice Comp. id tag ?")).choose(QStringLiteral("M_No"));
    click(*w, 31 * kMm, 115 * kMm);
    EXPECT_GT(FindElementIdTag(r1), 0);
    script.onPopup(ui::containing("Delete R1OXspice Comp. id tag ?")).choose(QStringLiteral("M_Yes"));
    click(*w, 31 * kMm, 115 * kMm);
    EXPECT_EQ(FindElementIdTag(r1), 0);
    // The branch text: labelled by its kind (none for a plain text).
    script.onPopup(ui::containing("Delete  ?")).choose(QStringLiteral("M_Yes"));
    click(*w, 61 * kMm, 121 * kMm);
    EXPECT_EQ(OA_GetCount(B_BranchTextArray(branch)), 0);
}

// An item kept with a wire that is not a text is no text of the wire: the move and delete tools pass it over.
TEST_F(ToolsTagsTest, MoveAndDeletePassOverAWiresItemThatIsNoText) {
    start();
    build.samplePage();
    const int32_t wire = build.wire("N7", {{90 * kMm, 130 * kMm}, {110 * kMm, 130 * kMm}});
    KItemRecord circle{};
    circle.kind = 4;
    circle.x = 100 * kMm;
    circle.y = 124 * kMm;
    circle.k1 = kMm;
    const int32_t item = I_MakeItem(circle);
    ASSERT_NE(item, 0);
    ASSERT_NE(OA_Add(B_BranchTextArray(wire), item), 0);
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    if (!w->SnapOff) testkit::pressKey(w->ViewPicture, 'O', os::shift::Shift);
    int32_t hit = 0;
    ASSERT_EQ(B_CoverBranchText(-1, 100 * kMm, 124 * kMm, kMm, hit, 0, 0, 0), 1);
    ASSERT_EQ(hit, wire);
    for (int tool : {8, 7}) {
        SCOPED_TRACE(tool);
        selectTool(*w, tool);
        click(*w, 100 * kMm, 124 * kMm);
        EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u',').toStdString();
        EXPECT_EQ(w->pickState(), 0);
        EXPECT_EQ(OA_GetCount(B_BranchTextArray(wire)), 1);
    }
}

TEST_F(ToolsTagsTest, ComponentAndNetInformationOfTheTransistorLeaveTheNodeView) {
    start();
    build.samplePage();
    connect();
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    w->MenuClick(QStringLiteral("M_Mm"));
    const int32_t q1 = build.components["Q1"], c1 = build.components["C1"], gnd = build.nets["GND"];
    // The node view the tools find is the one they leave.
    N_SetNodeView(1);
    // Snapping off, so the click lands where it is aimed.
    if (!w->SnapOff) testkit::pressKey(w->ViewPicture, 'O', os::shift::Shift);
    ASSERT_EQ(w->SnapPointToGrid(12345), 12345);
    selectTool(*w, 10);
    // The body: the component's lines (a pin end lies on the body's frame, so a pin is read below).
    click(*w, 150 * kMm, 100 * kMm);
    EXPECT_EQ(N_SetNodeView(1), 1);
    const QString info = w->LastInfoText;
    EXPECT_TRUE(info.startsWith(QStringLiteral("Comp: Q1 [ OxSpice id: Q%1 ] - ").arg(q1)))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Dev/Smb: BC547 / NPN\r\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Position: x:150.000mm y:100.000mm rot:0.0")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Standard/ Status: Unlocked\r\n"))) << info.toStdString();
    EXPECT_FALSE(info.contains(QStringLiteral("Entry: #"))) << info.toStdString();
    // The base on N1 with its node definition and SPICE node number.
    const QString base = ComponentInfoText(q1, 2, w->infoOptions());
    EXPECT_TRUE(base.contains(QStringLiteral("Entry: #2 [ Base - I/O ]  in Net: N1  [ Oxspice Node Id:  %1 ]")
                                  .arg(build.nets["N1"])))
        << base.toStdString();
    // The emitter on GND: the net's id, 0 once GND is the ground.
    EXPECT_TRUE(ComponentInfoText(q1, 3, InfoOptions{})
                    .contains(QStringLiteral("[ Oxspice Node Id:  %1 ]").arg(gnd)));
    InfoOptions o;
    o.groundNet = gnd;
    EXPECT_TRUE(ComponentInfoText(q1, 3, o).contains(QStringLiteral("[ Oxspice Node Id:  0 ]")));
    // The body of R1 in inches: no entry line.
    o.displayUnit = 0;
    const QString r1 = ComponentInfoText(build.components["R1"], 0, o);
    EXPECT_FALSE(r1.contains(QStringLiteral("Entry: #")));
    EXPECT_TRUE(r1.contains(QStringLiteral(" x:1.5748")));
    // Net information of GND: its nodes by page, the net highlighted until the next click.
    const auto branchStatus = []() {
        std::map<int32_t, int32_t> words;
        const int32_t map = DB_BranchMap();
        int32_t pos = OM_GetFirst(map);
        while (const int32_t b = OM_SearchMask(map, pos, 0, 0)) words[b] = O_GetStatus(B_Branch(b));
        return words;
    };
    const std::map<int32_t, int32_t> before = branchStatus();
    N_SetNodeView(1);
    selectTool(*w, 9);
    click(*w, 140 * kMm, 60 * kMm);
    EXPECT_EQ(N_SetNodeView(1), 1);
    EXPECT_EQ(w->pickState(), 90);
    EXPECT_EQ(w->Highlight.net(), gnd);
    for (const auto& [b, word] : branchStatus()) {
        KBranchRecord rec;
        B_ReadBranch(b, rec);
        EXPECT_EQ((word & 128) != 0, rec.netOrBus == gnd) << "branch " << b;
    }
    const QString net = w->LastInfoText;
    EXPECT_TRUE(net.startsWith(
        QStringLiteral("Net: GND [ Oxspice Node Id:  %1 ] Type: Analog\r\nPage: MAINPAGE\r\n").arg(gnd)))
        << net.toStdString();
    EXPECT_TRUE(net.contains(QStringLiteral("Page: ")));
    EXPECT_TRUE(net.contains(QStringLiteral("C1, 2 [ C%1, ").arg(c1))) << net.toStdString();
    EXPECT_TRUE(net.contains(QStringLiteral("Q1, 3 [ Q%1, ").arg(q1))) << net.toStdString();
    EXPECT_TRUE(net.endsWith(QStringLiteral("END\r\n")));
    // The next click ends it and is a click of its own: nowhere near a net the user is asked for one, and
    // an empty name does nothing more.
    answerQuery(QString());
    click(*w, 10 * kMm, 10 * kMm);
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u',').toStdString();
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_FALSE(w->Highlight.active());
    EXPECT_EQ(branchStatus(), before);
    // Nowhere near a net: the user names one; an unknown name is reported, an empty one does nothing.
    answerQuery(QStringLiteral("N1"));
    click(*w, 10 * kMm, 140 * kMm);
    EXPECT_TRUE(w->LastInfoText.startsWith(QStringLiteral("Net: N1 "))) << w->LastInfoText.toStdString();
    ASSERT_EQ(w->pickState(), 90);
    // A click on the GND wire ends N1's information and shows GND's; Esc ends it without a click.
    click(*w, 140 * kMm, 60 * kMm);
    EXPECT_TRUE(w->LastInfoText.startsWith(QStringLiteral("Net: GND "))) << w->LastInfoText.toStdString();
    EXPECT_EQ(w->pickState(), 90);
    EXPECT_EQ(w->Highlight.net(), gnd);
    QTest::keyClick(w->ViewPicture, Qt::Key_Escape);
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u',').toStdString();
    answerQuery(QString());
    w->LastInfoText.clear();
    click(*w, 10 * kMm, 140 * kMm);
    EXPECT_TRUE(w->LastInfoText.isEmpty());
    EXPECT_EQ(w->pickState(), 0);
    N_SetNodeView(0);
}

// While a net's information is open its net stays in the status line and lit on the view over every
// redraw, one that F10 stops included (the rest of the page then stays undrawn).
TEST_F(ToolsTagsTest, NetInformationKeepsItsNetShownOverRedraws) {
    start();
    build.samplePage();
    connect();
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    const auto status = [w] { return w->staMessage->panel(QStringLiteral("MSG"))->Text().trimmed(); };
    const auto shown = [w](int32_t x, int32_t y) {
        const QImage img = w->ViewPicture->grab().toImage();
        const QPoint p = pixel(*w, x, y);
        // Any pixel of a small square around the point off the background (an empty spot of the page).
        const QRgb background = img.pixel(pixel(*w, 100 * kMm, 130 * kMm));
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (img.pixel(p.x() + dx, p.y() + dy) != background) return true;
        return false;
    };
    selectTool(*w, 9);
    viewShown(*w);
    int paints = w->paintCount;
    click(*w, 140 * kMm, 60 * kMm);
    ASSERT_EQ(w->pickState(), 90);
    // The redraw that follows the click empties the line and puts the net back.
    for (int i = 0; i < 50 && w->paintCount == paints; ++i) settle(5);
    ASSERT_GT(w->paintCount, paints);
    EXPECT_EQ(status(), QStringLiteral("Net: GND"));
    paints = w->paintCount;
    w->ZoomInOut(1);
    for (int i = 0; i < 50 && w->paintCount == paints; ++i) settle(5);
    ASSERT_GT(w->paintCount, paints);
    EXPECT_EQ(status(), QStringLiteral("Net: GND"));
    // F10 stops the next redraw before the page: the lit net is still drawn, the other wires are not.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w->ViewPicture;
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_F10, Qt::NoModifier));
    QApplication::processEvents();
    paints = w->paintCount;
    w->RequestRedraw();
    for (int i = 0; i < 50 && w->paintCount == paints; ++i) settle(5);
    ASSERT_GT(w->paintCount, paints);
    EXPECT_EQ(status(), QStringLiteral("Net: GND"));
    EXPECT_TRUE(shown(140 * kMm, 60 * kMm));
    EXPECT_FALSE(shown(60 * kMm, 100 * kMm));
    // Ended, a redraw leaves the line empty.
    paints = w->paintCount;
    QTest::keyClick(w->ViewPicture, Qt::Key_Escape);
    EXPECT_EQ(w->pickState(), 0);
    for (int i = 0; i < 50 && w->paintCount == paints; ++i) settle(5);
    EXPECT_TRUE(status().isEmpty()) << status().toStdString();
    EXPECT_TRUE(shown(60 * kMm, 100 * kMm));
}

// With the ratsnest shown, the lit net of the net information keeps its ratsnest (the page's ratsnest passes
// over a lit net); with the ratsnest hidden it has none.
TEST_F(ToolsTagsTest, NetInformationLightsTheNetsRatsnest) {
    start();
    build.samplePage();
    connect();
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    const auto repaint = [w] {
        const int paints = w->paintCount;
        w->RequestRedraw();
        for (int i = 0; i < 50 && w->paintCount == paints; ++i) settle(5);
        ASSERT_GT(w->paintCount, paints);
    };
    // GND's ratsnest runs from C1's second pin straight to Q1's emitter: its middle lies off every wire.
    const QPoint a = pin(build.components["C1"], 2), b = pin(build.components["Q1"], 3);
    const QPoint middle((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
    const auto drawn = [&] {
        const QImage img = w->ViewPicture->grab().toImage();
        const QPoint p = pixel(*w, middle.x(), middle.y());
        const QRgb background = img.pixel(pixel(*w, 100 * kMm, 130 * kMm));
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (img.pixel(p.x() + dx, p.y() + dy) != background) return true;
        return false;
    };
    if (!w->atvOXLSpice->findTool(QStringLiteral("M_Ratsnest"))->checked())
        w->MenuClick(QStringLiteral("M_Ratsnest"));
    repaint();
    ASSERT_TRUE(drawn());
    selectTool(*w, 9);
    click(*w, 140 * kMm, 60 * kMm);
    ASSERT_EQ(w->pickState(), 90);
    ASSERT_EQ(w->Highlight.net(), build.nets["GND"]);
    repaint();
    EXPECT_TRUE(drawn());
    w->MenuClick(QStringLiteral("M_Ratsnest"));
    repaint();
    EXPECT_FALSE(drawn());
    QTest::keyClick(w->ViewPicture, Qt::Key_Escape);
}

// A wire that runs along the page outline is the one a click there picks; a node only in the layout is
// named by its package's pad name.
TEST_F(ToolsTagsTest, NetToolsPickTheWireUnderThePageOutlineAndNameLayoutPads) {
    start();
    build.samplePage();
    connect();
    const int32_t edge = build.wire("EDGE", {{0, 40 * kMm}, {0, 110 * kMm}});
    // A package with a 3 x 4 ball grid (rows A to C): pad 5 is B1.
    const int32_t package = S_CreateSymbol(0, "BGA12");
    ASSERT_NE(package, 0);
    O_Mask(S_Symbol(package), 2, -1);
    for (const char* text : {"BGA12", "BGA,4,A,B,C"}) {
        const int32_t item = I_MakeText(0, 0, 0, 60, 60, text, text[3] == ',' ? 4 : 2, 34, 1);
        ASSERT_NE(OA_Add(S_SymbolItemArray(package), item), 0);
    }
    for (int row = 1; row <= 3; ++row)
        for (int col = 1; col <= 4; ++col) {
            const int32_t next = OA_GetCount(S_SymbolEntryArray(package)) + 1;
            ASSERT_EQ(S_InsertEntry(package, next, (col - 1) * 100, 200 - (row - 1) * 100), next);
        }
    const int32_t u9 = L_CreateComponent(0, "U9", 1, 0, package, 1, 500000, 300000, 0);
    ASSERT_NE(u9, 0);
    const int32_t padNode = N_CreateNode(build.nets["N1"], 0, 0, 0, u9, 5);
    ASSERT_NE(padNode, 0);
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    if (!w->SnapOff) testkit::pressKey(w->ViewPicture, 'O', os::shift::Shift);
    viewShown(*w);
    ASSERT_GT(pixel(*w, 0, 75 * kMm).x(), 2);
    // The outline lies first under the point: it is passed over for the wire.
    ASSERT_EQ(B_CoverBranch(0, 75 * kMm, 1000, 0, 0, 0, 0), -100 - DB_CurPage());
    selectTool(*w, 9);
    click(*w, 0, 75 * kMm);
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u',').toStdString();
    EXPECT_EQ(w->pickState(), 90);
    EXPECT_EQ(w->SelectedNet, build.nets["EDGE"]) << edge;
    EXPECT_TRUE(w->LastInfoText.startsWith(QStringLiteral("Net: EDGE "))) << w->LastInfoText.toStdString();
    QTest::keyClick(w->ViewPicture, Qt::Key_Escape);
    // N1 named by the user: its layout-only node is listed with the pad's name.
    answerQuery(QStringLiteral("N1"));
    click(*w, 10 * kMm, 140 * kMm);
    ASSERT_EQ(w->pickState(), 90);
    EXPECT_TRUE(w->LastInfoText.contains(QStringLiteral("Nodes only in Layout: \r\nU9,B1\r\nEND\r\n")))
        << w->LastInfoText.toStdString();
    EXPECT_TRUE(NetStatusText(build.nets["N1"], padNode, w->infoOptions()).endsWith(QStringLiteral(" U9,B1")))
        << NetStatusText(build.nets["N1"], padNode, w->infoOptions()).toStdString();
    QTest::keyClick(w->ViewPicture, Qt::Key_Escape);
}

TEST_F(ToolsTagsTest, DescentIntoASubSheetAndReturnRestoreTheParentsPageAndView) {
    start();
    build.samplePage();
    const int32_t top = DB_CurHier();
    const int32_t r1 = build.components["R1"];
    const int32_t sub = build.hierarchy("SUBAMP", "SUBPAGE");
    build.outline(0, 0, 100 * kMm, 80 * kMm);
    DB_SetCurHier(top);
    // R1 stands for the sub-sheet: its own SPICE tag names the circuit.
    const int32_t tag = I_MakeText(0, 0, 0, 127000, 127000, "X,SUBAMP,hierarchy", 32, 32, 0);
    ASSERT_NE(OA_Add(C_CompTextArray(r1), tag), 0);
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    const int32_t fitted = w->view.ViewZoom;
    w->ZoomInOut(0);
    settle();
    selectTool(*w, 2);
    // A component without a sub-sheet: SPICHIER offers a circuit to assign; cancelled, the editor stays.
    int offered = 0;
    script.onModalForm(QStringLiteral("SPICHIER"), [&](QWidget& d) {
        ++offered;
        auto& f = dynamic_cast<SPICHIER&>(d);
        EXPECT_TRUE(f.windowTitle().startsWith(QStringLiteral("Assign Hierarchy down MAINHIER:")))
            << f.windowTitle().toStdString();
        bool listed = false;
        for (int i = 0; i < f.F_List->ListCount(); ++i) listed = listed || f.F_List->List(i) == u"SUBAMP";
        EXPECT_TRUE(listed);
        f.F_Cancel_Click();
    });
    click(*w, 120 * kMm, 60 * kMm);
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(DB_CurHier(), top);
    EXPECT_FALSE(w->lastStatus.contains(QStringLiteral("not yet available"))) << w->lastStatus.toStdString();
    // Option 1 (another sub-circuit) on a component without one: nothing at all.
    w->lastStatus.clear();
    options(*w, {1});
    click(*w, 120 * kMm, 60 * kMm);
    EXPECT_EQ(DB_CurHier(), top);
    EXPECT_TRUE(w->lastStatus.isEmpty()) << w->lastStatus.toStdString();
    options(*w, {});
    const int32_t page = DB_CurPage();
    const int32_t zoom = w->view.ViewZoom, ox = w->view.ViewOriginX, oy = w->view.ViewOriginY;
    ASSERT_NE(zoom, fitted);
    click(*w, 40 * kMm, 100 * kMm);
    EXPECT_EQ(DB_CurHier(), sub);
    EXPECT_TRUE(w->windowTitle().contains(QStringLiteral("SUBAMP"))) << w->windowTitle().toStdString();
    // Back through option 0 of the descent: the parent's page and view as they were.
    w->MenuClick(QStringLiteral("4000"));
    EXPECT_EQ(DB_CurHier(), top);
    EXPECT_EQ(DB_CurPage(), page);
    EXPECT_TRUE(w->windowTitle().contains(QStringLiteral("MAINHIER"))) << w->windowTitle().toStdString();
    EXPECT_EQ(w->view.ViewZoom, zoom);
    EXPECT_EQ(w->view.ViewOriginX, ox);
    EXPECT_EQ(w->view.ViewOriginY, oy);
    // At the top: only a beep, nothing changes.
    w->MenuClick(QStringLiteral("4000"));
    EXPECT_EQ(DB_CurHier(), top);
}

// A dialog opened over the editor hides the information box that a tool left open.
TEST_F(ToolsTagsTest, ADialogOpeningHidesTheInformationBox) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    w->Dialogs.add(QStringLiteral("SPICELEDT"), [&](SPICMAIN& editor) -> forms::FormBase* {
        return &editor.context().forms().loadNew<ElementDialog>(editor.context());
    });
    selectTool(*w, 10);
    click(*w, 40 * kMm, 100 * kMm);
    shared::InfoBox* box = w->context().forms().find<shared::InfoBox>();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->widget().isVisible());
    ASSERT_TRUE(w->LastInfoText.startsWith(QStringLiteral("Comp: R1"))) << w->LastInfoText.toStdString();
    bool boxShown = true;
    script.onModalForm(QStringLiteral("SPICELEDT"), [&](QWidget& d) {
        boxShown = box->widget().isVisible();
        d.hide();
    });
    selectTool(*w, 0);
    options(*w, {0});
    click(*w, 40 * kMm, 100 * kMm);
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u',').toStdString();
    EXPECT_FALSE(boxShown);
}

// The information box comes up at the view's corner the first time only: closed by its Close button, by
// Escape or by Enter, the next report shows it where the user left it, from the component information tool
// as from the circuit preprocessing.
TEST_F(ToolsTagsTest, TheInformationBoxComesBackWhereTheUserLeftIt) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    selectTool(*w, 10);
    click(*w, 40 * kMm, 100 * kMm);
    shared::InfoBox* box = w->context().forms().find<shared::InfoBox>();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->widget().isVisible());
    EXPECT_EQ(box->widget().pos(), w->ViewPicture->mapToGlobal(QPoint(0, 0))) << "first shown at the corner";
    const struct {
        const char* how;
        bool preprocess;  // the report that shows the box again: the preprocessing's, else a component's
        std::function<void(shared::InfoBox&)> close;
    } closes[] = {
        {"Close", true, [](shared::InfoBox& b) { QTest::mouseClick(b.F_Return, Qt::LeftButton); }},
        {"Escape", false,
         [](shared::InfoBox&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        {"Enter", true,
         [](shared::InfoBox&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }},
    };
    QPoint left(200, 150);
    for (const auto& c : closes) {
        SCOPED_TRACE(c.how);
        left += QPoint(37, 23);
        box->widget().move(left);
        // The user clicks into the box's text before the key: the focus is the box's.
        QTest::mouseClick(box->F_TxtBuffer->viewport(), Qt::LeftButton);
        box->widget().activateWindow();
        box->F_TxtBuffer->setFocus();
        QApplication::processEvents();
        c.close(*box);
        QApplication::processEvents();
        ASSERT_FALSE(box->widget().isVisible());
        if (c.preprocess) {
            w->MenuClick(QStringLiteral("M_Preprocess"));
        } else {
            selectTool(*w, 10);
            click(*w, 40 * kMm, 100 * kMm);
        }
        ASSERT_TRUE(box->widget().isVisible()) << w->lastStatus.toStdString();
        EXPECT_EQ(box->widget().pos(), left);
    }
}

// The option tools the menu profile leaves out draw no group separators: the element tool's two options and
// the tag tool's six stand in one column with a separator only where a shown option begins a group.
TEST_F(ToolsTagsTest, HiddenOptionToolsStackNoSeparators) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    const struct {
        int tool;
        int shownTools;
        int separators;
    } cases[] = {{0, 2, 0}, {6, 6, 0}, {7, 4, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        // The tool's button clicked, as the user chooses it.
        QToolBar* functions = w->menus.functionBand->toolBar();
        ASSERT_NE(functions, nullptr);
        QWidget* button = functions->widgetForAction(w->menus.functionTools[size_t(c.tool)]->action());
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
        QToolBar* options = w->menus.optionBand->toolBar();
        ASSERT_NE(options, nullptr);
        // What the band draws, in order: never a separator first, last or after another.
        int tools = 0, separators = 0;
        bool afterSeparator = true;
        for (QAction* a : options->actions()) {
            QWidget* shownAs = options->widgetForAction(a);
            if (!a->isVisible() || !shownAs || !shownAs->isVisible()) continue;
            if (a->isSeparator()) {
                EXPECT_FALSE(afterSeparator) << "a separator with no tool before it";
            }
            (a->isSeparator() ? separators : tools)++;
            afterSeparator = a->isSeparator();
        }
        EXPECT_FALSE(afterSeparator && tools > 0) << "a separator after the last tool";
        EXPECT_EQ(tools, c.shownTools);
        EXPECT_EQ(separators, c.separators);
    }
}

// A hierarchy stack whose descent went through no hierarchical subcircuit, or through a component that is
// gone, is reported and dropped: the information texts then name nodes without a path (a kept stale entry
// would put the path of an instance the netlist no longer has before every node name).
TEST_F(ToolsTagsTest, APreprocessingReportDropsAStackThatLeadsThroughNoSubcircuit) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    for (const int32_t comp : {build.components["R1"], int32_t(99999)}) {
        SCOPED_TRACE(comp);
        ASSERT_NE(comp, 0);
        QByteArray record(19, ' ');
        std::memcpy(record.data(), &comp, 4);
        std::memcpy(record.data() + 4, "MAINHIER", 8);
        // The program made the stack empty when the design opened.
        if (const int32_t old = OM_FindName(DB_FileMap(), "HIERSTCK")) OM_Delete(DB_FileMap(), old);
        const int32_t file = F_CreateFile(0, "HIERSTCK");
        ASSERT_NE(file, 0);
        ASSERT_EQ(F_Write(file, record.constData(), 19), 19);
        w->MenuClick(QStringLiteral("M_Preprocess"));
        EXPECT_TRUE(w->LastReport.contains(QStringLiteral("WARNING!"))) << w->LastReport.toStdString();
        EXPECT_TRUE(w->infoOptions().pathPrefix.isEmpty()) << w->infoOptions().pathPrefix.toStdString();
    }
}

// The subcircuit node window closed by its title bar's close button gives the editor its menus back, as
// Accept and Cancel do; the view's clicks are function tools again.
TEST_F(ToolsTagsTest, TheSubcircuitNodeWindowClosedByItsFrameGivesTheMenusBack) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    const auto menusOn = [w] {
        for (const char* menu : {"M_Edit", "M_File", "M_Preprocess", "M_Sim"})
            if (!w->atvOXLSpice->findTool(QString::fromLatin1(menu))->enabled()) return false;
        return true;
    };
    ASSERT_TRUE(menusOn());
    w->MenuClick(QStringLiteral("M_SubNodes"));
    SPICSNET* f = w->context().forms().find<SPICSNET>();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(menusOn());
    f->widget().close();
    QApplication::processEvents();
    EXPECT_EQ(w->context().forms().find<SPICSNET>(), nullptr);
    EXPECT_TRUE(menusOn());
}

TEST_F(ToolsTagsTest, ElementAssignmentOpensTheRegisteredDialogAndRenewsTheTag) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    const int32_t r1 = build.components["R1"];
    int32_t index = 0;
    ASSERT_EQ(PlaceComponentIdTag(r1, 0, 40 * kMm, 110 * kMm, index), 0);
    KItemRecord old;
    ASSERT_EQ(I_ReadItem(C_CompText(r1, index), old), 6);
    // The element dialog as its work registers it.
    int opened = 0;
    w->Dialogs.add(QStringLiteral("SPICELEDT"), [&](SPICMAIN& editor) -> forms::FormBase* {
        ++opened;
        EXPECT_EQ(editor.SymbolInEdit, build.symbols["RES"]);
        return &editor.context().forms().loadNew<ElementDialog>(editor.context());
    });
    // Cancelled: nothing changes.
    script.onModalForm(QStringLiteral("SPICELEDT"), [&](QWidget& d) { d.hide(); });
    selectTool(*w, 0);
    options(*w, {0});
    click(*w, 40 * kMm, 100 * kMm);
    EXPECT_EQ(opened, 1);
    KItemRecord rec;
    ASSERT_EQ(I_ReadItem(C_CompText(r1, FindElementIdTag(r1)), rec), 6);
    EXPECT_EQ(QString::fromLatin1(rec.text), QStringLiteral("[R%1]").arg(r1));
    // Accepted with R1 made a library subcircuit: the tag is renewed in place with its size and style.
    script.onModalForm(QStringLiteral("SPICELEDT"), [&](QWidget& d) {
        const int32_t own = I_MakeText(0, 0, 0, 127000, 127000, "X,OPAMP1,library,OPAMPS", 32, 32, 0);
        OA_Add(C_CompTextArray(r1), own);
        w->DialogAccepted = true;
        d.hide();
    });
    options(*w, {0});
    click(*w, 40 * kMm, 100 * kMm);
    EXPECT_EQ(opened, 2);
    ASSERT_EQ(I_ReadItem(C_CompText(r1, FindElementIdTag(r1)), rec), 6);
    EXPECT_EQ(QString::fromLatin1(rec.text), QStringLiteral("[X%1(lib:OPAMP1)]").arg(r1));
    EXPECT_EQ(rec.x, old.x);
    EXPECT_EQ(rec.y, old.y);
    EXPECT_EQ(rec.k1, old.k1);
    EXPECT_EQ(rec.style1, old.style1);
    // The option the click found pressed is pressed again.
    EXPECT_TRUE(w->menus.optionTools[0]->checked());
    w->Dialogs.remove(QStringLiteral("SPICELEDT"));
}

// Option tools of one group release each other, whether clicked or pressed by the program; tools of other
// groups stay as they are.
TEST_F(ToolsTagsTest, OptionToolsOfOneGroupReleaseEachOther) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    const struct {
        int tool;
        std::vector<int> before;
        int click;
        std::vector<int> after;
    } cases[] = {{6, {0}, 1, {1}}, {6, {1}, 7, {7}}, {6, {7}, 7, {}}, {0, {0}, 1, {1}}, {7, {1}, 3, {1, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tool " << c.tool << " option " << c.click);
        selectTool(*w, c.tool);
        for (int o = 0; o <= 10; ++o)
            if (w->menus.optionTools[size_t(o)]) w->menus.SetOSTValue(o, false);
        for (int o : c.before) w->menus.SetOSTValue(o, true);
        w->atvOXLSpice->clickTool(*w->menus.optionTools[size_t(c.click)]);
        std::vector<int> pressed, recorded;
        for (int o = 0; o <= 10; ++o) {
            if (w->menus.optionTools[size_t(o)] && w->menus.optionTools[size_t(o)]->checked())
                pressed.push_back(o);
            if (w->menus.sets[1].Tools[size_t(c.tool)].Options[size_t(o)].Pressed != 0) recorded.push_back(o);
        }
        EXPECT_EQ(pressed, c.after);
        EXPECT_EQ(recorded, c.after);
    }
    // The program's own press releases the group too.
    selectTool(*w, 6);
    w->menus.SetOSTValue(1, true);
    w->menus.SetOSTValue(3, true);
    EXPECT_FALSE(w->menus.optionTools[1]->checked());
    EXPECT_TRUE(w->menus.optionTools[3]->checked());
}

TEST_F(ToolsTagsTest, TwoCharacterShortcutsSelectTools) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    w->ViewPicture->setFocus();
    // "*", then the tool's two characters (a letter and a blank for these tools).
    const struct {
        const char* keys;
        int tool;
    } cases[] = {{"*t ", 6}, {"*G ", 3}, {"*c ", 10}, {"*v ", 7}};
    for (const auto& c : cases) {
        QTest::keyClicks(w->ViewPicture, QString::fromLatin1(c.keys));
        EXPECT_EQ(w->menus.sets[1].ActiveTool, c.tool) << c.keys;
    }
    // Every group is searched, but a global shortcut of a group the window offers no entry for changes
    // nothing; the current group's own entry with the same keys still wins.
    for (const char* keys : {"ZZ", "D "}) {
        shared::FunctionToolRec& other = w->menus.sets[2].Tools[4];
        other.Shown = -1;
        other.KeyText = QString::fromLatin1(keys);
        other.KeyCode = 1;
        QTest::keyClicks(w->ViewPicture, u'*' + QString::fromLatin1(keys).toLower());
        EXPECT_EQ(w->menus.sets[1].ActiveTool, keys[0] == 'D' ? 8 : 7) << keys;
        EXPECT_EQ(w->menus.currentSet, 1) << keys;
    }
    selectTool(*w, 7);
    // Two characters of no tool: nothing changes, the status line shows what was typed.
    QTest::keyClicks(w->ViewPicture, QStringLiteral("*QQ"));
    EXPECT_EQ(w->menus.sets[1].ActiveTool, 7);
    EXPECT_TRUE(w->staMessage->panel(QStringLiteral("MSG"))->Text().contains(QStringLiteral("Shortcut: QQ")));
    // Without "*" the letters select nothing.
    QTest::keyClicks(w->ViewPicture, QStringLiteral("g "));
    EXPECT_EQ(w->menus.sets[1].ActiveTool, 7);
}

TEST_F(ToolsTagsTest, ReportVerdictsNameTheirReasons) {
    start();
    const int32_t top = DB_CurHier();
    // A complete circuit: two resistors with values between N1 and the ground "SPL0".
    build.outline(0, 0, 200 * kMm, 150 * kMm);
    const int32_t r1 = build.component("R1", "R1K", "RES", 40 * kMm, 100 * kMm);
    const int32_t r2 = build.component("R2", "R10K", "RES", 80 * kMm, 100 * kMm);
    const int32_t n1 = build.wire("N1", {{30 * kMm, 110 * kMm}, {90 * kMm, 110 * kMm}});
    const int32_t ground = build.wire("SPL0", {{30 * kMm, 90 * kMm}, {90 * kMm, 90 * kMm}});
    for (int32_t r : {r1, r2}) {
        ASSERT_NE(N_CreateNode(build.nets["N1"], 0, r, 1, 0, 0), 0);
        ASSERT_NE(N_CreateNode(build.nets["SPL0"], 0, r, 2, 0, 0), 0);
        ASSERT_NE(OA_Add(C_CompTextArray(r), I_MakeText(0, 50000, 0, 127000, 127000, "1k", 8, 0, 0)), 0);
    }
    const auto report = [&]() { return RunPreprocessReport(QStringLiteral("SBK")); };
    PreprocessResult r = report();
    EXPECT_EQ(r.status, 0) << r.report.toStdString();
    EXPECT_EQ(DB_CurHier(), top);
    // Ground tags on two nets.
    const auto gndTag = [](int32_t branch) {
        const int32_t item = I_MakeText(0, 0, 0, 127000, 127000, "[X as \"GND\" Node]", 16, 46, 0);
        I_ChangeItemLink(item, 0);
        return OA_Add(B_BranchTextArray(branch), item);
    };
    ASSERT_NE(gndTag(ground), 0);
    ASSERT_NE(gndTag(n1), 0);
    r = report();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.report.contains(QStringLiteral("GND Node set on more than one net: ")))
        << r.report.toStdString();
    OA_Delete(B_BranchTextArray(n1), OA_GetCount(B_BranchTextArray(n1)));
    OA_Delete(B_BranchTextArray(ground), OA_GetCount(B_BranchTextArray(ground)));
    EXPECT_EQ(report().status, 0);
    // A pin without a node.
    const int32_t r3 = build.component("R3", "R1K", "RES", 120 * kMm, 100 * kMm);
    ASSERT_NE(N_CreateNode(build.nets["N1"], 0, r3, 1, 0, 0), 0);
    ASSERT_NE(OA_Add(C_CompTextArray(r3), I_MakeText(0, 50000, 0, 127000, 127000, "1k", 8, 0, 0)), 0);
    r = report();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.report.contains(
        QStringLiteral("R3 [ OxSpice id: R%1 ] - Resistor [incomplete node assignment]").arg(r3)))
        << r.report.toStdString();
    ASSERT_NE(N_CreateNode(build.nets["SPL0"], 0, r3, 2, 0, 0), 0);
    EXPECT_EQ(report().status, 0);
    // A library subcircuit whose .SBC file is missing.
    const int32_t x1 = build.component("X1", "R1K", "RES", 160 * kMm, 100 * kMm);
    ASSERT_NE(OA_Add(C_CompTextArray(x1),
                     I_MakeText(0, 0, 0, 127000, 127000, "X,NOSUCHSUB,library,NONE", 32, 32, 0)),
              0);
    r = report();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.report.contains(QStringLiteral(" [SBK/NOSUCHSUB.SBC file not found]")))
        << r.report.toStdString();
    OA_Delete(C_CompTextArray(x1), OA_GetCount(C_CompTextArray(x1)));
    // A circuit of the design that names no input/output nodes: said so, and the circuit is checked.
    build.hierarchy("SUBA", "SUBAPAGE");
    DB_SetCurHier(top);
    ASSERT_NE(OA_Add(C_CompTextArray(x1), I_MakeText(0, 0, 0, 127000, 127000, "X,SUBA,hierarchy", 32, 32, 0)),
              0);
    r = report();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.report.contains(
        QStringLiteral("X1 [ OxSpice id: X%1 ] - (hierarchy) [Invalid/missing def. of input/output nodes]")
            .arg(x1)))
        << r.report.toStdString();
    EXPECT_FALSE(r.report.contains(QStringLiteral("SUBA.SBC file not found"))) << r.report.toStdString();
    EXPECT_TRUE(r.report.contains(QStringLiteral("Hierarchical Subcircuits: "))) << r.report.toStdString();
    EXPECT_TRUE(r.report.contains(QStringLiteral("Subcircuit: SUBA"))) << r.report.toStdString();
    EXPECT_EQ(DB_CurHier(), top);
    OA_Delete(C_CompTextArray(x1), OA_GetCount(C_CompTextArray(x1)));
    // No ground at all.
    O_Rename(N_Net(build.nets["SPL0"]), "ZERO");
    r = report();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.report.contains(QStringLiteral("MAINHIER: GND Node not set"))) << r.report.toStdString();
    O_Rename(N_Net(build.nets["SPL0"]), "SPL0");
    // A sub-sheet that stands for its own parent: a real cycle.
    const int32_t sub = build.hierarchy("LOOP", "LOOPPAGE");
    const int32_t back = build.component("XB", "R1K", "RES", 20 * kMm, 20 * kMm);
    ASSERT_NE(
        OA_Add(C_CompTextArray(back), I_MakeText(0, 0, 0, 127000, 127000, "X,MAINHIER,hierarchy", 32, 32, 0)),
        0);
    DB_SetCurHier(top);
    ASSERT_NE(OA_Add(C_CompTextArray(x1), I_MakeText(0, 0, 0, 127000, 127000, "X,LOOP,hierarchy", 32, 32, 0)),
              0);
    r = report();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.report.contains(QStringLiteral("Recursive!"))) << r.report.toStdString();
    EXPECT_EQ(DB_CurHier(), top);
    EXPECT_NE(sub, top);
}

// The nets' signal kinds after the report: nets with SPICE pins analog,
// nets without any (between the pinned ids, far above them, below 1) neither, whatever marks they had, both
// when most nets carry pins and when most do not.
TEST_F(ToolsTagsTest, NetsAreMarkedAnalogOnlyWhereSpicePinsAre) {
    start();
    // A net without pins below the pinned ones, then resistors in a chain: N1 - R1 - N2 - ... - R4 - SPL0.
    const int32_t gap = N_CreateNet(0, 1, "GAP");
    std::vector<int32_t> pinned;
    for (const char* name : {"N1", "N2", "N3", "N4", "SPL0"}) pinned.push_back(N_CreateNet(0, 1, name));
    for (int i = 0; i < 4; ++i) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
        // GCC 12 falsely reports the string copies it inlines here (a known false positive).
        const int32_t r = build.component(("R" + std::to_string(i + 1)).c_str(), "R1K", "RES",
                                          (40 + 30 * i) * kMm, 100 * kMm);
#pragma GCC diagnostic pop
        ASSERT_NE(N_CreateNode(pinned[size_t(i)], 0, r, 1, 0, 0), 0);
        ASSERT_NE(N_CreateNode(pinned[size_t(i) + 1], 0, r, 2, 0, 0), 0);
    }
    // Nets without pins, each marked as if an older run had found signals there.
    std::vector<int32_t> bare = {gap, N_CreateNet(pinned[4] + 100, 1, "FAR"),
                                 N_CreateNet(900000, 1, "FARTHER"), N_CreateNet(-3, 1, "BELOW")};
    for (int32_t net : bare) ASSERT_NE(N_Net(net), 0) << net;
    const auto check = [&](const char* when) {
        for (int32_t net : pinned) EXPECT_EQ(O_GetStatus(N_Net(net)) & 96, 32) << when << " net " << net;
        for (int32_t net : bare) EXPECT_EQ(O_GetStatus(N_Net(net)) & 96, 0) << when << " net " << net;
    };
    const auto stale = [&]() {
        for (int32_t net : bare) O_Mask(N_Net(net), 96, 96);
        O_Mask(N_Net(pinned[0]), 64, 96);
    };
    // Most nets carry pins.
    stale();
    RunPreprocessReport(QStringLiteral("SBK"));
    check("report");
    // Most nets carry none.
    for (const char* name : {"E1", "E2", "E3", "E4", "E5"}) bare.push_back(N_CreateNet(0, 1, name));
    stale();
    RunPreprocessReport(QStringLiteral("SBK"));
    check("report, few pinned");
}

TEST_F(ToolsTagsTest, TheNetlistViewWritesTheNetlistAndHandsItToTheTextViewer) {
    start();
    build.outline(0, 0, 200 * kMm, 150 * kMm);
    const int32_t r1 = build.component("R1", "R1K", "RES", 40 * kMm, 100 * kMm);
    build.wire("N1", {{30 * kMm, 110 * kMm}, {90 * kMm, 110 * kMm}});
    build.wire("SPL0", {{30 * kMm, 90 * kMm}, {90 * kMm, 90 * kMm}});
    ASSERT_NE(N_CreateNode(build.nets["N1"], 0, r1, 1, 0, 0), 0);
    ASSERT_NE(N_CreateNode(build.nets["SPL0"], 0, r1, 2, 0, 0), 0);
    ASSERT_NE(OA_Add(C_CompTextArray(r1), I_MakeText(0, 50000, 0, 127000, 127000, "2k", 8, 0, 0)), 0);
    QTemporaryDir work;
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    // The editor read its folders from the settings at load; the test's work folder replaces them.
    spicedata::Folders().Work = work.path();
    w->MenuClick(QStringLiteral("M_FileViews0"));
    settle();
    const QString file = work.filePath(QStringLiteral("OXSPICE.CIR"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLatin1(f.readAll()).contains(QStringLiteral(": (Netlist view)")));
    auto viewer = window().moduleHost().moduleOf(QStringLiteral("O2KSPCVR"));
    ASSERT_NE(viewer, nullptr);
    auto* text = dynamic_cast<outside::TextViewerStandIn*>(viewer.get());
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->tabCount(), 1);
    EXPECT_EQ(QFileInfo(text->tabPath(0)).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
    // A raw file chosen that does not exist: said, the viewer not involved.
    script.onFileDialog(ui::anything()).answer(work.filePath(QStringLiteral("NONE.RAW")));
    script.onMessageBox(ui::containing("NONE.RAW")).answer(ui::Answer::OK);
    w->MenuClick(QStringLiteral("M_FileViews1"));
    EXPECT_EQ(text->tabCount(), 1);
    spicedata::Folders().Work.clear();
}

TEST_F(ToolsTagsTest, WithTheFlatCircuitNoToolActsAndTheReportSaysSo) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(DB_CreateHierarchy(-100, "$$MM_FLAT_CIRCUIT$$"), -100);
    DB_SetCurHier(-100);
    // Every tool on a point where the design circuit has something: nothing happens.
    for (int tool : {0, 2, 3, 6, 7, 8, 9, 10}) {
        selectTool(*w, tool);
        options(*w, tool == 6 ? std::initializer_list<int>{1} : std::initializer_list<int>{});
        w->lastStatus.clear();
        w->LastInfoText.clear();
        click(*w, 40 * kMm, 100 * kMm);
        EXPECT_EQ(w->pickState(), 0) << "tool " << tool;
        EXPECT_TRUE(w->lastStatus.isEmpty()) << "tool " << tool << ": " << w->lastStatus.toStdString();
        EXPECT_TRUE(w->LastInfoText.isEmpty()) << "tool " << tool;
    }
    EXPECT_EQ(DB_CurHier(), -100);
    const PreprocessResult r = RunPreprocessReport(QString());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.report.contains(QStringLiteral("No design circuit"))) << r.report.toStdString();
}

TEST(SpiceNumberText, SuffixesUnitsAndNonNumbers) {
    const struct {
        const char* text;
        double value;
        bool ok;
    } cases[] = {
        {"10k", 1e4, true},      {"1Meg", 1e6, true},   {"2u", 2e-6, true}, {"4.7n", 4.7e-9, true},
        {"100", 100, true},      {"10kOhm", 1e4, true}, {"1m", 1e-3, true}, {"2,2k", 2200, true},
        {"1e3", 1e3, true},      {"3F", 3e-15, true},   {" 5 ", 5, true},   {"-1.5V", -1.5, true},
        {"1mil", 25.4e-6, true}, {"abc", 0, false},     {"", 0, false},     {"k10", 0, false},
    };
    for (const auto& c : cases) {
        bool ok = !c.ok;
        EXPECT_NEAR(ParseSpiceNumber(QString::fromLatin1(c.text), &ok), c.value, std::abs(c.value) * 1e-12)
            << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}

TEST(SpiceDragTexts, ComponentAndBranchTextsShowKindRotationAndSize) {
    InfoOptions mm;
    mm.displayUnit = 1;
    const QString degree = QString(QChar(0xB0));
    const struct {
        int32_t attribute, rotation;
        const char* text;
    } component[] = {
        {64, 0, "R1/OXspice Comp. id tag rot:0.0"},
        {64 | 32, 0, "R1/Comp.text rot:0.0"},
        {8, 12500, "R1/Comp.Value rot:12.5"},
        {2, 90000, "R1/Comp.Name rot:90.0"},
        {32, 0, "R1/Comp.text rot:0.0"},
    };
    for (const auto& c : component)
        EXPECT_EQ(ComponentTextDragText(QStringLiteral("R1"), c.attribute, c.rotation, mm),
                  QString::fromLatin1(c.text) + degree);
    // Six times the size fields, in the display unit.
    EXPECT_EQ(TextDragText(90000, 100000, 50000, mm),
              QStringLiteral("Text rot:90.0") + degree + QStringLiteral(" Height:3.000mm Width:6.000mm"));
}

TEST_F(ToolsTagsTest, ReportTakesValueTextsAsParametersAndASecondRunChangesNothing) {
    start();
    build.outline(0, 0, 200 * kMm, 150 * kMm);
    const int32_t r1 = build.component("R1", "R1K", "RES", 40 * kMm, 100 * kMm);
    const int32_t r2 = build.component("R2", "R10K", "RES", 80 * kMm, 100 * kMm);
    build.wire("N1", {{30 * kMm, 110 * kMm}, {90 * kMm, 110 * kMm}});
    build.wire("SPL0", {{30 * kMm, 90 * kMm}, {90 * kMm, 90 * kMm}});
    for (int32_t r : {r1, r2}) {
        ASSERT_NE(N_CreateNode(build.nets["N1"], 0, r, 1, 0, 0), 0);
        ASSERT_NE(N_CreateNode(build.nets["SPL0"], 0, r, 2, 0, 0), 0);
    }
    const auto valueText = [](int32_t c, const char* text) {
        ASSERT_NE(OA_Add(C_CompTextArray(c), I_MakeText(0, 50000, 0, 127000, 127000, text, 8, 0, 0)), 0);
    };
    valueText(r1, "10k");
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
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    // R1's value text became its resistance; R2 has neither a record nor a value text.
    EXPECT_EQ(resistance(r1), 1e4);
    EXPECT_EQ(w->LastReportStatus, 1);
    EXPECT_TRUE(w->LastReport.contains(
        QStringLiteral("MAINHIER:R2 [ OxSpice id: R%1 ] - Resistor [instance parameters not set]").arg(r2)))
        << w->LastReport.toStdString();
    EXPECT_TRUE(
        w->LastReport.contains(QStringLiteral("MAINHIER:R1 [ OxSpice id: R%1 ] - Resistor\r\n").arg(r1)))
        << w->LastReport.toStdString();
    valueText(r2, "1Meg");
    w->MenuClick(QStringLiteral("M_Preprocess"));
    EXPECT_EQ(w->LastReportStatus, 0) << w->LastReport.toStdString();
    EXPECT_EQ(resistance(r2), 1e6);
    // Saved: the project has no changes; a second run writes nothing and leaves it so.
    const int32_t zero = 0;
    std::memcpy(E_SysTable(18), &zero, 4);
    const QString first = w->LastReport;
    w->MenuClick(QStringLiteral("M_Preprocess"));
    EXPECT_EQ(w->LastReport, first);
    int32_t changed = -1;
    std::memcpy(&changed, E_SysTable(18), 4);
    EXPECT_EQ(changed, 0);
    // A changed value text is taken again and marks the project changed.
    OA_Delete(C_CompTextArray(r1), OA_SearchMask(C_CompTextArray(r1), 1, 8));
    valueText(r1, "2.2k");
    w->MenuClick(QStringLiteral("M_Preprocess"));
    EXPECT_NEAR(resistance(r1), 2200, 1e-9);
    std::memcpy(&changed, E_SysTable(18), 4);
    EXPECT_EQ(changed, 1);
}

// The subcircuit node tags of the net, on every page: their texts and positions.
std::vector<std::pair<QString, QPoint>> subcircuitTags(int32_t net) {
    std::vector<std::pair<QString, QPoint>> tags;
    int32_t pos = OM_GetFirst(DB_BranchMap());
    while (const int32_t b = B_SearchNetPage(pos, 0, net, -1)) {
        if (b <= 0) continue;
        const int32_t texts = B_BranchTextArray(b);
        for (int32_t k = 1; texts && (k = IA_SearchMaskLink(texts, k, 16, 1)) != 0; ++k) {
            KItemRecord rec;
            if (I_ReadItem(B_BranchText(b, k), rec) == 6)
                tags.emplace_back(QString::fromLatin1(rec.text), QPoint(rec.x, rec.y));
        }
    }
    return tags;
}

TEST_F(ToolsTagsTest, SubcircuitNodeTagIsPlacedOnAListedNetDraggedAndRefusedOffTheList) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    const int32_t n1 = build.nets["N1"], gnd = build.nets["GND"];
    int32_t status = 1;
    spicedata::SaveSubcircuitNodes(status, {{gnd, "", "ref", 0}, {n1, "", "in", 0}});
    ASSERT_EQ(status, 0);
    const int32_t ground = spicedata::GroundNet();
    selectTool(*w, 6);
    // With the GND tag option on as well, the subcircuit node tag wins.
    options(*w, {0, 8});
    click(*w, 60 * kMm, 100 * kMm);
    ASSERT_EQ(w->pickState(), 7) << w->lastStatus.toStdString();
    EXPECT_EQ(w->menus.sets[1].ActiveTool, 7);
    move(*w, 62 * kMm, 106 * kMm);
    // The status line follows the drag with the tag's rotation and size.
    EXPECT_TRUE(
        w->lastStatus.startsWith(QStringLiteral("Text rot:0.0") + QChar(0xB0) + QStringLiteral(" Height:")))
        << w->lastStatus.toStdString();
    click(*w, 62 * kMm, 106 * kMm);
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_EQ(w->menus.sets[1].ActiveTool, 6);
    auto tags = subcircuitTags(n1);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].first, QStringLiteral("[SUBCKT:Node 2(N1)]"));
    EXPECT_NEAR(tags[0].second.x(), 62 * kMm, 2 * kMm);
    EXPECT_NEAR(tags[0].second.y(), 106 * kMm, 2 * kMm);
    // Committing a node tag is no ground setting.
    EXPECT_EQ(spicedata::GroundNet(), ground);
    EXPECT_EQ(CountGndTags(0), 0);
    // Esc during a second placement leaves no tag.
    selectTool(*w, 6);
    options(*w, {8});
    click(*w, 60 * kMm, 100 * kMm);
    ASSERT_EQ(w->pickState(), 7);
    QTest::keyClick(w->ViewPicture, Qt::Key_Escape);
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_EQ(subcircuitTags(n1).size(), 1u);
    // End fixes a placement where it stands.
    click(*w, 58 * kMm, 100 * kMm);
    ASSERT_EQ(w->pickState(), 7);
    QTest::keyClick(w->ViewPicture, Qt::Key_End);
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_EQ(w->menus.sets[1].ActiveTool, 6);
    EXPECT_EQ(subcircuitTags(n1).size(), 2u);
    // A net off the list is refused and named; nothing is added.
    int32_t status2 = 1;
    spicedata::SaveSubcircuitNodes(status2, {{n1, "", "in", 0}});
    click(*w, 140 * kMm, 60 * kMm);
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_EQ(w->lastStatus, QStringLiteral("GND is not set as Subcircuit Node"));
    EXPECT_TRUE(subcircuitTags(gnd).empty());
    // The report renews the tag from the list and the net's current name, and keeps the list's names.
    ASSERT_NE(O_Rename(N_Net(n1), "INP"), 0);
    w->MenuClick(QStringLiteral("M_Preprocess"));
    tags = subcircuitTags(n1);
    ASSERT_EQ(tags.size(), 2u);
    for (const auto& t : tags) EXPECT_EQ(t.first, QStringLiteral("[SUBCKT:Node 1(INP)]"));
    EXPECT_TRUE(std::abs(tags[0].second.x() - 62 * kMm) < 2 * kMm ||
                std::abs(tags[1].second.x() - 62 * kMm) < 2 * kMm);
    std::vector<spicedata::SubcircuitNode> list;
    spicedata::ReadSubcircuitNodes(status, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].NodeName, QStringLiteral("INP"));
    // Without a list no tag is left.
    spicedata::SaveSubcircuitNodes(status, {});
    w->MenuClick(QStringLiteral("M_Preprocess"));
    EXPECT_TRUE(subcircuitTags(n1).empty());
}

TEST_F(ToolsTagsTest, ApplyingTheNodeListNumbersItsNetsAndTheRecordsFollow) {
    start();
    build.samplePage();
    connect();
    const int32_t outBranch = build.wire("OUT", {{160 * kMm, 120 * kMm}, {190 * kMm, 120 * kMm}});
    const int32_t auxBranch = build.wire("AUX", {{160 * kMm, 140 * kMm}, {190 * kMm, 140 * kMm}});
    const int32_t n1 = build.nets["N1"], gnd = build.nets["GND"], out = build.nets["OUT"],
                  aux = build.nets["AUX"];
    // A second page where N1 runs on.
    const int32_t first = DB_CurPage();
    build.page("PAGE2");
    const int32_t n1Far = build.wire("N1", {{10 * kMm, 10 * kMm}, {50 * kMm, 10 * kMm}});
    DB_SetCurPage(first);
    int32_t status = 1;
    std::vector<spicedata::SubcircuitNode> old = {{n1, "", "in", 0}, {aux, "", "aux", 0}};
    spicedata::SaveSubcircuitNodes(status, old);
    ASSERT_EQ(status, 0);
    spicedata::ReadSubcircuitNodes(status, old);
    ASSERT_EQ(status, 0);
    for (const int32_t b : {B_FindNetPage(0, n1, first), n1Far, auxBranch}) {
        GndPlacement p;
        p.branch = b;
        ASSERT_EQ(PlaceSubcircuitNodeTag(p, 20 * kMm, 12 * kMm), 0);
    }
    EXPECT_EQ(subcircuitTags(n1).size(), 2u);
    // Records that name nets: an initial condition on OUT, a voltage mark on N1, the ground.
    spicedata::SaveNodesetIc(status, 0, {{out, 1.5, QString()}});
    ASSERT_EQ(status, 0);
    spicedata::SaveNodeMarks(status, {NewResultMark(MarkVoltage, n1, 50 * kMm, 50 * kMm)});
    ASSERT_EQ(status, 0);
    spicedata::GroundNet() = gnd;
    const QByteArray gndName = O_GetName(N_Net(gnd));

    // A failed save (beyond the kernel's 16 MiB) changes no id and reports kernel error 160.
    std::vector<spicedata::SubcircuitNode> huge(400000, {0, QStringLiteral("NONE"), QString(), 0});
    huge[0].NodeName = QStringLiteral("OUT");
    int32_t error = 0;
    EXPECT_EQ(ApplySubcircuitNodeList(old, huge, {}, error), 1);
    EXPECT_EQ(error, 160);
    EXPECT_STREQ(O_GetName(N_Net(out)), "OUT");
    EXPECT_STREQ(O_GetName(N_Net(n1)), "N1");
    EXPECT_EQ(spicedata::GroundNet(), gnd);
    EXPECT_EQ(subcircuitTags(n1).size(), 2u);

    int32_t highest = 0;
    for (int32_t pos = OM_GetFirst(DB_NetMap()); const int32_t net = OM_SearchMask(DB_NetMap(), pos, 0, 0);)
        highest = std::max(highest, net);
    // OUT becomes node 1 and N1 node 2, AUX leaves the list.
    std::vector<spicedata::SubcircuitNode> list = {{0, QStringLiteral("OUT"), QStringLiteral("out"), 0},
                                                   {0, QStringLiteral("N1"), QStringLiteral("in"), 0}};
    spicedata::SubcircuitDesc desc;
    desc.Name = QStringLiteral("AMP");
    desc.Description = QStringLiteral("amplifier");
    ASSERT_EQ(ApplySubcircuitNodeList(old, list, desc, error), 0);
    EXPECT_EQ(error, 0);
    EXPECT_STREQ(O_GetName(N_Net(1)), "OUT");
    EXPECT_STREQ(O_GetName(N_Net(2)), "N1");
    // The nets that held 1 and 2 moved above every other id; the ground net went with its net.
    const int32_t gndNow = OM_FindName(DB_NetMap(), gndName.constData());
    EXPECT_EQ(spicedata::GroundNet(), gndNow);
    EXPECT_GT(gndNow, 2);
    EXPECT_EQ(list[0].Net, 1);
    EXPECT_EQ(list[1].Net, 2);
    // Branches and nodes went with their nets.
    KBranchRecord br;
    ASSERT_GT(B_ReadBranch(outBranch, br), 0);
    EXPECT_EQ(br.netOrBus, 1);
    ASSERT_GT(B_ReadBranch(n1Far, br), 0);
    EXPECT_EQ(br.netOrBus, 2);
    EXPECT_EQ(OM_GetCount(N_NodeMap(2)), 3);
    // "!SSN", "!SSDSC", "!SIC" and "!SMARK" name the new ids.
    std::vector<spicedata::SubcircuitNode> saved;
    spicedata::ReadSubcircuitNodes(status, saved);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].Net, 1);
    EXPECT_EQ(saved[1].Net, 2);
    spicedata::SubcircuitDesc savedDesc;
    spicedata::ReadSubcircuitDesc(status, savedDesc);
    EXPECT_EQ(savedDesc.Description, QStringLiteral("amplifier"));
    std::vector<spicedata::NodeVoltage> ic;
    spicedata::ReadNodesetIc(status, 0, ic);
    ASSERT_EQ(ic.size(), 1u);
    EXPECT_EQ(ic[0].Net, 1);
    const std::vector<spicedata::ResultMark> marks = storedMarks();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].Target, 2);
    // N1's tags on both pages read its new number; AUX's tag went.
    for (const auto& t : subcircuitTags(2)) EXPECT_EQ(t.first, QStringLiteral("[SUBCKT:Node 2(N1)]"));
    EXPECT_EQ(subcircuitTags(2).size(), 2u);
    EXPECT_TRUE(subcircuitTags(OM_FindName(DB_NetMap(), "AUX")).empty());
    // A net that held 1 or 2 moved to the highest id before plus its old id.
    EXPECT_EQ(OM_FindName(DB_NetMap(), "AUX"), aux <= 2 ? highest + aux : aux);
    // A node net that vanishes: the stored order and the other node's tags stay as they are.
    ASSERT_NE(OM_Delete(DB_NetMap(), 1), 0);
    RefreshSubcircuitNodeTags(0);
    EXPECT_EQ(subcircuitTags(2).size(), 2u);
    EXPECT_NE(OM_FindName(O_GetFileMap(OM_Object(DB_HierarchyMap(), DB_CurHier())), "!SSN"), 0);
}

TEST_F(ToolsTagsTest, NodeListAcceptedInTheDialogRenumbersTheNetsStoresTheListAndRenewsTheTags) {
    start();
    build.samplePage();
    connect();
    build.wire("OUT", {{160 * kMm, 120 * kMm}, {190 * kMm, 120 * kMm}});
    const int32_t n1 = build.nets["N1"];
    int32_t status = 1;
    spicedata::SaveSubcircuitNodes(status, {{n1, QStringLiteral("N1"), QStringLiteral("in"), 0}});
    ASSERT_EQ(status, 0);
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    // N1's tag, placed with the label entry, reads node 1.
    selectTool(*w, 6);
    options(*w, {8});
    click(*w, 60 * kMm, 100 * kMm);
    ASSERT_EQ(w->pickState(), 7) << w->lastStatus.toStdString();
    click(*w, 62 * kMm, 106 * kMm);
    ASSERT_EQ(subcircuitTags(n1).size(), 1u);
    EXPECT_EQ(subcircuitTags(n1)[0].first, QStringLiteral("[SUBCKT:Node 1(N1)]"));

    // The dialog from the menu; a click on OUT's wire hands the net over and it goes in before N1.
    w->MenuClick(QStringLiteral("M_SubNodes"));
    SPICSNET* f = w->context().forms().find<SPICSNET>();
    ASSERT_NE(f, nullptr);
    // While it picks nets on the view the right button offers no function tools (an unscripted pop-up
    // would fail the test).
    QTest::mouseClick(w->ViewPicture, Qt::RightButton, Qt::NoModifier, pixel(*w, 175 * kMm, 120 * kMm));
    EXPECT_TRUE(script.failures().isEmpty()) << script.failures().join(u',').toStdString();
    click(*w, 175 * kMm, 120 * kMm);
    EXPECT_EQ(f->SelectedNetName, "OUT");
    testkit::clickCell(*f->F_PNode, 1, 1);
    testkit::click(f->F_Insert);
    ASSERT_EQ(f->F_PNode->TextMatrix(1, 1), "OUT");
    ASSERT_EQ(f->F_PNode->TextMatrix(2, 1), "N1");
    testkit::click(f->F_Accept);
    QApplication::processEvents();
    EXPECT_EQ(w->context().forms().find<SPICSNET>(), nullptr);

    // OUT is net 1 and N1 net 2 now; "!SSN" names those ids; N1's tag reads its new number.
    EXPECT_STREQ(O_GetName(N_Net(1)), "OUT");
    EXPECT_STREQ(O_GetName(N_Net(2)), "N1");
    std::vector<spicedata::SubcircuitNode> saved;
    spicedata::ReadSubcircuitNodes(status, saved);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].Net, 1);
    EXPECT_EQ(saved[1].Net, 2);
    EXPECT_EQ(saved[1].Description.trimmed(), "in");
    auto tags = subcircuitTags(2);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].first, QStringLiteral("[SUBCKT:Node 2(N1)]"));
    EXPECT_TRUE(subcircuitTags(1).empty());
    // The label entry places OUT's tag as node 1.
    selectTool(*w, 6);
    options(*w, {8});
    click(*w, 175 * kMm, 120 * kMm);
    ASSERT_EQ(w->pickState(), 7) << w->lastStatus.toStdString();
    click(*w, 178 * kMm, 124 * kMm);
    tags = subcircuitTags(1);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].first, QStringLiteral("[SUBCKT:Node 1(OUT)]"));
}

TEST_F(ToolsTagsTest, ViewKeysMoveThePointerZoomCentreAndTurnPages) {
    start();
    build.samplePage();
    const int32_t first = DB_CurPage();
    build.page("PAGE2");
    DB_SetCurPage(first);
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    forms::Tool* pages = w->atvOXLSpice->findTool(QStringLiteral("ATB_PagesValue"));
    ASSERT_NE(pages, nullptr);
    const QString firstName = pages->text();
    // Ctrl+Home shows the whole page: the view every later Ctrl+Home comes back to.
    testkit::pressKey(w->ViewPicture, os::vk::Home, os::shift::Ctrl);
    const int32_t pageZoom = w->view.ViewZoom;
    const int32_t pageX = w->view.ViewOriginX, pageY = w->view.ViewOriginY;

    // The arrows move the pointer one pixel, never out of the view. (The window, wider than the room
    // beside the main window, stands whole on the small screen over part of it; the main window goes
    // aside, as the platform gives a pointer move to the first window under it.)
    window().move(w->frameGeometry().right() + 1, window().y());
    QTest::mouseMove(w->ViewPicture, QPoint(40, 30));
    testkit::pressKey(w->ViewPicture, os::vk::Right);
    testkit::pressKey(w->ViewPicture, os::vk::Up);
    EXPECT_EQ(w->view.LastPixelX, 41);
    EXPECT_EQ(w->view.LastPixelY, 29);
    testkit::pressKey(w->ViewPicture, os::vk::Down);
    testkit::pressKey(w->ViewPicture, os::vk::Left);
    EXPECT_EQ(w->view.LastPixelX, 40);
    EXPECT_EQ(w->view.LastPixelY, 30);
    QTest::mouseMove(w->ViewPicture, QPoint(w->ViewPicture->width() - 1, 0));
    testkit::pressKey(w->ViewPicture, os::vk::Right);
    testkit::pressKey(w->ViewPicture, os::vk::Up);
    EXPECT_EQ(w->view.LastPixelX, w->ViewPicture->width() - 1);
    EXPECT_EQ(w->view.LastPixelY, 0);

    // Space centres the view on the pointer, zoom kept.
    QTest::mouseMove(w->ViewPicture, QPoint(40, 30));
    int32_t px = 0, py = 0;
    w->view.PixelToDesign(40, 30, px, py);
    testkit::pressKey(w->ViewPicture, os::vk::Space);
    EXPECT_EQ(w->view.ViewZoom, pageZoom);
    EXPECT_EQ(w->view.ViewOriginX, px);
    EXPECT_EQ(-w->view.ViewOriginY, py);
    // "+" and "-" zoom about the view's centre.
    QTest::keyClick(w->ViewPicture, '+');
    EXPECT_LT(w->view.ViewZoom, pageZoom);
    EXPECT_EQ(w->view.ViewOriginX, px);
    EXPECT_EQ(-w->view.ViewOriginY, py);
    const int32_t in = w->view.ViewZoom;
    QTest::keyClick(w->ViewPicture, '-');
    EXPECT_GT(w->view.ViewZoom, in);
    EXPECT_NEAR(w->view.ViewZoom, pageZoom, 1);
    EXPECT_EQ(w->view.ViewOriginX, px);
    // Home centres on the page datum, zoom kept; Ctrl+Home shows the whole page again.
    QTest::keyClick(w->ViewPicture, '+');
    const int32_t zoomed = w->view.ViewZoom;
    testkit::pressKey(w->ViewPicture, os::vk::Home);
    EXPECT_EQ(w->view.ViewZoom, zoomed);
    KRect datum{};
    ASSERT_GE(B_FrameBranchLines(-100 - DB_CurPage(), 63, datum), 1);
    EXPECT_EQ(w->view.ViewOriginX, datum.x1);
    EXPECT_EQ(-w->view.ViewOriginY, datum.y1);
    testkit::pressKey(w->ViewPicture, os::vk::Home, os::shift::Ctrl);
    EXPECT_EQ(w->view.ViewZoom, pageZoom);
    EXPECT_EQ(w->view.ViewOriginX, pageX);
    EXPECT_EQ(w->view.ViewOriginY, pageY);

    // Page Down and Page Up walk the page list and stop at its ends.
    testkit::pressKey(w->ViewPicture, os::vk::Prior);
    EXPECT_EQ(pages->text(), firstName);
    testkit::pressKey(w->ViewPicture, os::vk::Next);
    EXPECT_EQ(pages->text(), "PAGE2");
    EXPECT_EQ(DB_CurPage(), OM_FindName(DB_PageMap(), "PAGE2"));
    testkit::pressKey(w->ViewPicture, os::vk::Next);
    EXPECT_EQ(pages->text(), "PAGE2");
    testkit::pressKey(w->ViewPicture, os::vk::Prior);
    EXPECT_EQ(pages->text(), firstName);
    EXPECT_EQ(DB_CurPage(), first);
}

}  // namespace
}  // namespace oxl::spice::testing

namespace oxl::spice::testing {
namespace {

// The reference point, the coordinate read-out, Tab's kept view, the long cursor, the function keys and
// the keyboard click, all with real key events on the drawing.
TEST_F(ToolsTagsTest, ShiftLettersReferencePointCoordinatesTabAndKeyboardClick) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    forms::Tool* xt = w->atvOXLSpice->findTool(QStringLiteral("ATB_XPos"));
    forms::Tool* yt = w->atvOXLSpice->findTool(QStringLiteral("ATB_YPos"));
    ASSERT_TRUE(xt && yt);
    const int unit = w->view.DisplayUnit;
    const auto length = [unit](double units) { return shared::LengthText(units, unit); };
    // The read-out from the drawing origin, the pointer in the middle of the view.
    const int cx = w->ViewPicture->width() / 2, cy = w->ViewPicture->height() / 2;
    QTest::mouseMove(w->ViewPicture, QPoint(cx, cy));
    int32_t px = 0, py = 0;
    w->view.PixelToDesign(cx, cy, px, py);
    EXPECT_EQ(xt->caption(), QStringLiteral("X= ") + length(px));
    EXPECT_EQ(yt->caption(), QStringLiteral("Y= ") + length(py));
    // Measured from the reference point: none set reads from (0, 0).
    w->MenuClick(QStringLiteral("M_XYMeasure2"));
    QTest::mouseMove(w->ViewPicture, QPoint(cx + 1, cy));
    QTest::mouseMove(w->ViewPicture, QPoint(cx, cy));
    EXPECT_EQ(xt->caption(), QStringLiteral("X= ") + length(px));

    // Shift+P sets the point at the pointer and draws its mark; the read-out measures from it.
    const QRgb before = w->ViewPicture->Point(cx, cy - 6);
    testkit::pressKey(w->ViewPicture, 'P', os::shift::Shift);
    ASSERT_TRUE(w->referencePointSet());
    EXPECT_EQ(w->referencePoint().x, px);
    EXPECT_EQ(w->referencePoint().y, py);
    EXPECT_NE(w->ViewPicture->Point(cx, cy - 6), before);
    QTest::mouseMove(w->ViewPicture, QPoint(cx + 10, cy));
    int32_t qx = 0, qy = 0;
    w->view.PixelToDesign(cx + 10, cy, qx, qy);
    EXPECT_EQ(xt->caption(), QStringLiteral("X= ") + length(qx - px));
    EXPECT_EQ(yt->caption(), QStringLiteral("Y= ") + length(qy - py));
    // Distance mode: one length, the Y text empty.
    w->MenuClick(QStringLiteral("ATB_Distance"));
    QTest::mouseMove(w->ViewPicture, QPoint(cx, cy));
    QTest::mouseMove(w->ViewPicture, QPoint(cx + 10, cy));
    EXPECT_TRUE(xt->caption().startsWith(QStringLiteral("D= "))) << xt->caption().toStdString();
    EXPECT_TRUE(yt->caption().isEmpty());
    w->MenuClick(QStringLiteral("ATB_XY"));
    // Shift+P again clears the point and its mark.
    testkit::pressKey(w->ViewPicture, 'P', os::shift::Shift);
    EXPECT_FALSE(w->referencePointSet());
    EXPECT_EQ(w->ViewPicture->Point(cx, cy - 6), before);

    // Shift+R asks for the point: "x,y,D" is relative to the page datum, in the display unit.
    QString prompt;
    const auto typeAnswer = [&](const QString& text) {
        script.onModalForm(QStringLiteral("Oxlquery"), [text, &prompt](QWidget& f) {
            auto& q = dynamic_cast<shared::Oxlquery&>(f);
            prompt = q.lblPrompt->text();
            q.txtText->setText(text);
            q.cmdAccept_Click();
        });
    };
    typeAnswer(unit == 0 ? QStringLiteral("1,2,d") : QStringLiteral("25.4,50.8,d"));
    testkit::pressKey(w->ViewPicture, 'R', os::shift::Shift);
    EXPECT_TRUE(prompt.contains(QStringLiteral("Ref.point X,Y ("))) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QStringLiteral("Format: x,y[,D]")));
    KRect frame{};
    ASSERT_GE(B_FrameBranchLines(-100 - DB_CurPage(), 63, frame), 1);
    ASSERT_TRUE(w->referencePointSet());
    EXPECT_EQ(w->referencePoint().x, frame.x1 + 2540000);
    EXPECT_EQ(w->referencePoint().y, frame.y1 + 5080000);
    // Home centres the view on it.
    testkit::pressKey(w->ViewPicture, os::vk::Home);
    EXPECT_EQ(w->view.ViewOriginX, frame.x1 + 2540000);
    EXPECT_EQ(-w->view.ViewOriginY, frame.y1 + 5080000);
    testkit::pressKey(w->ViewPicture, 'R', os::shift::Shift);  // set: cleared without a question
    EXPECT_FALSE(w->referencePointSet());
    // One number alone changes nothing.
    typeAnswer(QStringLiteral("5"));
    testkit::pressKey(w->ViewPicture, 'R', os::shift::Shift);
    EXPECT_FALSE(w->referencePointSet());

    // Tab exchanges the view with the one of the load, and back.
    testkit::pressKey(w->ViewPicture, os::vk::Home, os::shift::Ctrl);
    const int32_t z0 = w->view.ViewZoom, x0 = w->view.ViewOriginX, y0 = w->view.ViewOriginY;
    testkit::pressKey(w->ViewPicture, os::vk::Tab);
    const int32_t z1 = w->view.ViewZoom;
    QTest::keyClick(w->ViewPicture, '+');
    QTest::keyClick(w->ViewPicture, '+');
    const int32_t z2 = w->view.ViewZoom, x2 = w->view.ViewOriginX, y2 = w->view.ViewOriginY;
    EXPECT_NE(z2, z1);
    testkit::pressKey(w->ViewPicture, os::vk::Tab);
    EXPECT_EQ(w->view.ViewZoom, z0);
    EXPECT_EQ(w->view.ViewOriginX, x0);
    EXPECT_EQ(w->view.ViewOriginY, y0);
    testkit::pressKey(w->ViewPicture, os::vk::Tab);
    EXPECT_EQ(w->view.ViewZoom, z2);
    EXPECT_EQ(w->view.ViewOriginX, x2);
    EXPECT_EQ(w->view.ViewOriginY, y2);
    testkit::pressKey(w->ViewPicture, os::vk::Home, os::shift::Ctrl);

    // Shift+U and Shift+D zoom in and out about the pointer; Shift+B arms the box zoom for the next box.
    QTest::mouseMove(w->ViewPicture, QPoint(cx, cy));
    const int32_t whole = w->view.ViewZoom;
    testkit::pressKey(w->ViewPicture, 'U', os::shift::Shift);
    EXPECT_LT(w->view.ViewZoom, whole);
    testkit::pressKey(w->ViewPicture, 'D', os::shift::Shift);
    EXPECT_NEAR(w->view.ViewZoom, whole, 1);
    testkit::pressKey(w->ViewPicture, 'B', os::shift::Shift);
    viewShown(*w);
    QTest::mouseClick(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, QPoint(cx - 20, cy - 20));
    QTest::mouseMove(w->ViewPicture, QPoint(cx + 20, cy + 20));
    QTest::mouseClick(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, QPoint(cx + 20, cy + 20));
    EXPECT_LT(w->view.ViewZoom, whole / 4);
    testkit::pressKey(w->ViewPicture, os::vk::Home, os::shift::Ctrl);

    // Shift+Enter clicks where the pointer stands: the GND tool starts its tag on the ground wire.
    selectTool(*w, 3);
    move(*w, 140 * kMm, 60 * kMm);
    testkit::pressKey(w->ViewPicture, os::vk::Return);
    EXPECT_EQ(w->pickState(), 0);  // Enter alone does not click
    testkit::pressKey(w->ViewPicture, os::vk::Return, os::shift::Shift);
    ASSERT_EQ(w->pickState(), 6);
    // Shift+Z: the drag's cursor becomes a crosshair through the whole view.
    QPoint at = pixel(*w, 140 * kMm, 60 * kMm);
    const int edgeX = 3;
    const QRgb plain = w->ViewPicture->Point(edgeX, at.y());
    testkit::pressKey(w->ViewPicture, 'Z', os::shift::Shift);
    EXPECT_TRUE(w->LongCursor);
    EXPECT_TRUE(w->atvOXLSpice->findTool(QStringLiteral("M_LCursor"))->checked());
    EXPECT_NE(w->ViewPicture->Point(edgeX, at.y()), plain);
    testkit::pressKey(w->ViewPicture, 'Z', os::shift::Shift);
    EXPECT_EQ(w->ViewPicture->Point(edgeX, at.y()), plain);
    QTest::keyClick(w->ViewPicture, Qt::Key_Escape);
    EXPECT_EQ(w->pickState(), 0);

    // F keys press the visible option tools in order; one past the last does nothing; Ctrl+F1 is help.
    selectTool(*w, 6);
    options(*w, {});
    testkit::pressKey(w->ViewPicture, os::vk::F2);
    EXPECT_TRUE(w->menus.optionTools[1]->checked());
    int visible = 0;
    for (forms::Tool* t : w->menus.optionTools) visible += t && t->visible() ? 1 : 0;
    std::vector<bool> states;
    for (forms::Tool* t : w->menus.optionTools) states.push_back(t && t->checked());
    testkit::pressKey(w->ViewPicture, os::vk::F1 + visible);
    std::vector<bool> after;
    for (forms::Tool* t : w->menus.optionTools) after.push_back(t && t->checked());
    EXPECT_EQ(after, states);
}

}  // namespace
}  // namespace oxl::spice::testing

namespace oxl::spice::testing {
namespace {

TEST(TextDragGeometry, DirectionsStepsAndSizes) {
    EXPECT_DOUBLE_EQ(shared::VectorAngle(0, 0), 90);
    EXPECT_DOUBLE_EQ(shared::VectorAngle(0, -1), 270);
    EXPECT_DOUBLE_EQ(shared::VectorAngle(-1, 0), 180);
    EXPECT_NEAR(shared::VectorAngle(1, -1), 315, 1e-9);
    EXPECT_DOUBLE_EQ(shared::SnapAngle(44, 15000), 45);
    EXPECT_DOUBLE_EQ(shared::SnapAngle(44, 0), 44);
    shared::TextDragParams p;
    p.rotationStep = 45000;
    shared::TextDragState s{1000, 2000, 350000, 10, 20, 3};
    // A step past 360 degrees wraps; the place stays.
    shared::ApplyTextDrag(s, shared::TextDragOption::RotateStep, {0, 0}, p);
    EXPECT_EQ(s.angle, 35000);
    EXPECT_EQ(s.x, 1000);
    // By the pointer: a mirrored tag stores 360 - the pointer's angle; the handle lies on the new direction.
    p.storeMirrored = p.mirrored = true;
    const KPoint q = shared::ApplyTextDrag(s, shared::TextDragOption::RotateByPointer, {1000, 2000 + 500}, p);
    EXPECT_EQ(s.angle, 270000);
    EXPECT_EQ(q.x, 1000);
    EXPECT_EQ(q.y, 2500);
    // Sized across its direction (0 degrees): the pointer 600 above gives a height of 100 and the least
    // width.
    s.angle = 0;
    p.chars = 4;
    shared::ApplyTextDrag(s, shared::TextDragOption::SizeByPointer, {1000, 2600}, p);
    EXPECT_EQ(s.height, 100);
    EXPECT_EQ(s.width, 1);
    // Along it: 4 characters over 2400 give a width of 100 each.
    shared::ApplyTextDrag(s, shared::TextDragOption::SizeByPointer, {1000 + 2400, 2000}, p);
    EXPECT_EQ(s.width, 100);
    EXPECT_EQ(s.height, 1);
    p.standard = {7, 8, 9};
    shared::ApplyTextDrag(s, shared::TextDragOption::StandardSize, {0, 0}, p);
    EXPECT_EQ(s.width, 7);
    EXPECT_EQ(s.height, 8);
    EXPECT_EQ(s.lineWidth, 9);
}

// The Move tool's options act on the text being dragged, chosen with the function keys; Esc puts place,
// rotation and size back.
TEST_F(ToolsTagsTest, DraggedTextsTurnAndSizeByTheOptionToolsAndEscPutsAllBack) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    // Points as pointed: no snap.
    testkit::pressKey(w->ViewPicture, 'O', os::shift::Shift);
    ASSERT_TRUE(w->SnapOff);
    // Every wire's status word, the page outline's too.
    const auto statuses = [] {
        std::vector<int32_t> words{O_GetStatus(B_Branch(-100 - DB_CurPage()))};
        const int32_t map = DB_BranchMap();
        int32_t pos = OM_GetFirst(map);
        while (const int32_t b = OM_SearchMask(map, pos, 0, 0)) words.push_back(O_GetStatus(B_Branch(b)));
        return words;
    };
    const std::vector<int32_t> before = statuses();
    // The net text "IN" on the N1 wire: its wire is shown highlighted while the text is dragged.
    selectTool(*w, 7);
    click(*w, 56 * kMm, 103 * kMm);
    ASSERT_EQ(w->pickState(), 38);
    EXPECT_EQ(w->BranchLit.branch(), w->PickedBranch);
    EXPECT_NE(O_GetStatus(B_Branch(w->PickedBranch)) & 4, 0);
    const int32_t item = B_BranchText(w->PickedBranch, w->PickedBranchText);
    KItemRecord start, r;
    ASSERT_EQ(I_ReadItem(item, start), 6);
    const int32_t startAngle = start.angle, startW = start.k1, startH = start.k2, sx = start.x, sy = start.y;
    ASSERT_TRUE(w->menus.optionTools[0]->visible());
    // F1: one step of 45 degrees at once; the tool lets go.
    testkit::pressKey(w->ViewPicture, os::vk::F1);
    I_ReadItem(item, r);
    EXPECT_EQ(r.angle, G_AngleAdj(startAngle + 45000));
    EXPECT_FALSE(w->menus.optionTools[0]->checked());
    EXPECT_TRUE(w->lastStatus.startsWith(QStringLiteral("Text rot:"))) << w->lastStatus.toStdString();
    // F2: the text turns towards the pointer, straight above it: 90 degrees; it stays where it is.
    testkit::pressKey(w->ViewPicture, os::vk::F2);
    ASSERT_TRUE(w->menus.optionTools[1]->checked());
    move(*w, sx, sy + 20 * kMm);
    I_ReadItem(item, r);
    EXPECT_NEAR(r.angle, 90000, 1500);
    EXPECT_EQ(r.x, sx);
    EXPECT_EQ(r.y, sy);
    // Let go, the text follows the pointer again at once.
    testkit::pressKey(w->ViewPicture, os::vk::F2);
    I_ReadItem(item, r);
    EXPECT_NEAR(r.y, sy + 20 * kMm, kMm);
    const int32_t tx = r.x, ty = r.y;
    // F3: sized by the pointer: 6 mm across the text (now upright) is a height of 1 mm.
    testkit::pressKey(w->ViewPicture, os::vk::F3);
    ASSERT_TRUE(w->menus.optionTools[3]->checked());
    move(*w, tx + 6 * kMm, ty);
    I_ReadItem(item, r);
    EXPECT_NEAR(r.k2, kMm, kMm / 10);
    EXPECT_GE(r.k1, 1);
    testkit::pressKey(w->ViewPicture, os::vk::F3);
    // F4: the standard size of the text size list (its first entry, table entry 1: 0.06 inch high, six
    // times 25400), at once.
    forms::Tool* sizes = w->atvOXLSpice->findTool(QStringLiteral("ATB_TextSizesValue"));
    ASSERT_NE(sizes, nullptr);
    EXPECT_EQ(sizes->listIndex(), 0);
    testkit::pressKey(w->ViewPicture, os::vk::F4);
    I_ReadItem(item, r);
    EXPECT_EQ(r.k1, 25400);
    EXPECT_EQ(r.k2, 25400);
    EXPECT_FALSE(w->menus.optionTools[4]->checked());
    // Esc: place (as built, before the pick took it to the pointer), rotation and size as they were.
    QTest::keyClick(w->ViewPicture, Qt::Key_Escape);
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_FALSE(w->BranchLit.active());
    EXPECT_EQ(statuses(), before);
    I_ReadItem(item, r);
    EXPECT_EQ(r.angle, startAngle);
    EXPECT_EQ(r.k1, startW);
    EXPECT_EQ(r.k2, startH);
    EXPECT_EQ(r.x, 55 * kMm);
    EXPECT_EQ(r.y, 102 * kMm);
    // Turned and kept: a click ends the drag with the new rotation.
    click(*w, 56 * kMm, 103 * kMm);
    ASSERT_EQ(w->pickState(), 38);
    testkit::pressKey(w->ViewPicture, os::vk::F1);
    testkit::pressKey(w->ViewPicture, os::vk::F1);
    click(*w, 56 * kMm, 103 * kMm);
    EXPECT_EQ(w->pickState(), 0);
    I_ReadItem(item, r);
    EXPECT_EQ(r.angle, G_AngleAdj(startAngle + 90000));

    EXPECT_EQ(statuses(), before);

    // A range of the page outline: highlighted with bit 256, ended with every bit as it was, the outline's
    // own 256 included.
    const int32_t outline = -100 - DB_CurPage();
    shared::BranchHighlight range;
    ASSERT_TRUE(range.beginRange(outline, 1, 2));
    EXPECT_EQ(O_GetStatus(B_Branch(outline)) & 260, 260);
    range.end();
    EXPECT_EQ(statuses(), before);
    O_Mask(B_Branch(outline), 256, 256);
    const std::vector<int32_t> marked = statuses();
    ASSERT_TRUE(range.begin(outline));
    EXPECT_EQ(O_GetStatus(B_Branch(outline)) & 260, 4);
    range.end();
    EXPECT_EQ(statuses(), marked);
    EXPECT_FALSE(range.begin(0));
}

// The wire of a text being dragged is drawn in the page outline's colour, not in the highlight colour the
// net tools use.
TEST_F(ToolsTagsTest, TheWireOfADraggedTextIsDrawnInThePageOutlinesColour) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    testkit::pressKey(w->ViewPicture, 'O', os::shift::Shift);
    const auto rgbOfIndex = [](int32_t index) {
        const uint8_t* colours = E_SysTable(0);
        return qRgb(colours[4 * index], colours[4 * index + 1], colours[4 * index + 2]);
    };
    // Colour code 61 is category 29's colour; the highlight colour is category 18's.
    const QRgb outline = rgbOfIndex(E_SysTable(1)[29] & 31);
    const QRgb highlight = rgbOfIndex(E_SysTable(1)[18] & 31);
    ASSERT_NE(outline, highlight);
    // Pixels of the picked wire's segments in a colour: a 3 x 3 square round each segment's middle.
    const auto onWire = [&](int32_t branch, QRgb colour) {
        const QImage img = w->ViewPicture->grab().toImage();
        int n = 0;
        KBranchPointRecord a, b;
        for (int32_t i = 1; B_ReadRecord(branch, i, a) != 0 && B_ReadRecord(branch, i + 1, b) != 0; ++i) {
            const QPoint p = pixel(*w, (a.x + b.x) / 2, (a.y + b.y) / 2);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (img.valid(p.x() + dx, p.y() + dy) &&
                        (img.pixel(p.x() + dx, p.y() + dy) | 0xFF000000u) == (colour | 0xFF000000u))
                        ++n;
        }
        return n;
    };
    selectTool(*w, 7);
    click(*w, 56 * kMm, 103 * kMm);
    ASSERT_EQ(w->pickState(), 38);
    const int32_t wire = w->BranchLit.branch();
    ASSERT_NE(wire, 0);
    settle();
    EXPECT_GT(onWire(wire, outline), 0);
    EXPECT_EQ(onWire(wire, highlight), 0);
    QTest::keyClick(w->ViewPicture, Qt::Key_Escape);
    EXPECT_EQ(w->pickState(), 0);
}

// The key a person types goes to the control that has the focus in the active window.
QWidget* focusedControl(SPICMAIN& w) {
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    return QApplication::focusWidget();
}

// Esc belongs to the window: with a ground tag following the pointer it cancels the placement whichever
// control of the editor has the focus, a tool bar box clicked into included (it went to the box only and
// the tag kept following the pointer). The view's other keys stay the view's, and Esc with nothing pending
// leaves a box as it is.
TEST_F(ToolsTagsTest, EscCancelsAPendingPlacementWhicheverControlHasTheFocus) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(focusedControl(*w), Qt::Key_Home, Qt::ControlModifier);
    const int32_t n1 = build.nets["N1"];
    const struct {
        const char* focus;  // "view" or the tool bar box clicked before the key
        bool pending;       // a ground tag on N1 follows the pointer
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool referencePoint;  // set by the key
    } rows[] = {
        {"view", true, Qt::Key_Escape, Qt::NoModifier, false},
        {"ATB_SnapValue", true, Qt::Key_Escape, Qt::NoModifier, false},
        {"ATB_GridValue", true, Qt::Key_Escape, Qt::NoModifier, false},
        {"ATB_GridValue", false, Qt::Key_Escape, Qt::NoModifier, false},
        {"ATB_SnapValue", false, Qt::Key_P, Qt::ShiftModifier, false},
        {"view", false, Qt::Key_P, Qt::ShiftModifier, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.focus) + (r.pending ? " pending " : " idle ") + std::to_string(r.key));
        const int32_t ground = spicedata::GroundNet();
        if (r.pending) {
            selectTool(*w, 3);
            options(*w, {});
            click(*w, 95 * kMm, 60 * kMm);  // the N1 wire
            ASSERT_EQ(w->pickState(), 6);
        } else {
            // The middle button only centres the view; the view takes the focus.
            viewShown(*w);
            QTest::mouseClick(w->ViewPicture, Qt::MiddleButton, {}, pixel(*w, 100 * kMm, 75 * kMm));
            ASSERT_EQ(w->pickState(), 0);
        }
        forms::Tool* box = nullptr;
        QString boxText;
        if (QString::fromLatin1(r.focus) != u"view") {
            box = w->atvOXLSpice->findTool(QString::fromLatin1(r.focus));
            ASSERT_TRUE(box && box->combo());
            boxText = box->text();
            QWidget* field = box->combo()->lineEdit() ? static_cast<QWidget*>(box->combo()->lineEdit())
                                                      : static_cast<QWidget*>(box->combo());
            QTest::mouseClick(field, Qt::LeftButton);
        }
        QWidget* focus = focusedControl(*w);
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus == w->ViewPicture, box == nullptr);
        QTest::keyClick(focus, r.key, r.mods);
        move(*w, 100 * kMm, 120 * kMm);
        EXPECT_EQ(w->pickState(), 0);
        EXPECT_EQ(spicedata::GroundNet(), ground);
        EXPECT_NE(spicedata::GroundNet(), r.pending ? n1 : -1);
        EXPECT_EQ(w->referencePointSet(), r.referencePoint);
        if (box && r.key == Qt::Key_Escape) {
            EXPECT_EQ(box->text(), boxText);
        }
        // Back as it was for the next row.
        if (box) box->setText(boxText);
        if (w->referencePointSet()) {
            QTest::keyClick(focusedControl(*w), Qt::Key_P, Qt::ShiftModifier);
            ASSERT_FALSE(w->referencePointSet());
        }
    }
}

// Choosing the question's own line of the yes/no pop-up answers nothing: no "not yet available" on the status
// line and the ground stays; Yes deletes it, leaving the menu keeps it.
TEST_F(ToolsTagsTest, TheQuestionLineOfTheYesNoPopUpIsNoCommand) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(focusedControl(*w), Qt::Key_Home, Qt::ControlModifier);
    const int32_t gnd = build.nets["GND"];
    if (spicedata::GroundNet() != gnd) {
        selectTool(*w, 3);
        options(*w, {});
        click(*w, 140 * kMm, 60 * kMm);
        ASSERT_EQ(w->pickState(), 6);
        click(*w, 140 * kMm, 62 * kMm);
    }
    ASSERT_EQ(spicedata::GroundNet(), gnd);
    const struct {
        const char* choice;  // the pop-up's line chosen, none: the menu left
        int32_t ground;      // the ground afterwards
    } rows[] = {{"M_Query", gnd}, {nullptr, gnd}, {"M_Yes", 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.choice ? r.choice : "left");
        selectTool(*w, 3);
        w->menus.SetOSTValue(0, true);
        w->lastStatus.clear();
        auto& step = script.onPopup(ui::containing("Delete GND Node setting?"));
        if (r.choice)
            step.choose(QString::fromLatin1(r.choice));
        else
            step.cancel();
        click(*w, 100 * kMm, 100 * kMm);
        EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u',').toStdString();
        EXPECT_EQ(spicedata::GroundNet(), r.ground);
        const QString status = w->staMessage->panel(QStringLiteral("MSG"))->Text();
        EXPECT_FALSE(status.contains(QStringLiteral("not yet available"))) << status.toStdString();
        EXPECT_FALSE(w->lastStatus.contains(QStringLiteral("not yet available")))
            << w->lastStatus.toStdString();
    }
}

// A net information ended by a click is followed by that click; once it has run nothing waits any more:
// shortcuts and the close box work. Ended by End, no click follows and nothing waits either (the window
// refused to close, silently, until another operation ended).
TEST_F(ToolsTagsTest, TheNetInformationsFollowUpEndsWithItsClick) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(focusedControl(*w), Qt::Key_Home, Qt::ControlModifier);
    const struct {
        const char* how;
        bool byClick;
    } rows[] = {{"click", true}, {"End", false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.how);
        selectTool(*w, 9);
        click(*w, 140 * kMm, 60 * kMm);
        ASSERT_EQ(w->pickState(), 90);
        if (r.byClick) {
            // The release that ends it clicks anew, on nothing: the user is asked for a net and names none.
            answerQuery(QString());
            click(*w, 10 * kMm, 140 * kMm);
            EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u',').toStdString();
        } else {
            QTest::keyClick(focusedControl(*w), Qt::Key_End);
        }
        EXPECT_EQ(w->pickState(), 0);
        EXPECT_FALSE(w->FollowUp);
        // "*G " chooses the GND node tool.
        QWidget* focus = focusedControl(*w);
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, '*');
        QTest::keyClick(focus, 'G');
        QTest::keyClick(focus, ' ');
        EXPECT_EQ(w->menus.sets[1].ActiveTool, 3);
    }
    ASSERT_TRUE(testkit::closeBox(w));
    settle(20);
    EXPECT_EQ(window().moduleHost().moduleOf(QStringLiteral("O2KSPCED")), nullptr);
}

// The node lines of a net's information name the component by its 15-character field, cut as the node
// record holds it; shorter names stand whole.
TEST_F(ToolsTagsTest, NetInformationLinesCutComponentNamesToFifteenCharacters) {
    start();
    build.samplePage();
    const int32_t longer = build.component("AMPLIFIER_STAGE_1", "R1K", "RES", 40 * kMm, 30 * kMm);
    const int32_t exact = build.component("FIFTEEN_LETTERS", "R1K", "RES", 80 * kMm, 30 * kMm);
    const int32_t gnd = build.nets["GND"];
    ASSERT_NE(N_CreateNode(gnd, 0, longer, 2, 0, 0), 0);
    ASSERT_NE(N_CreateNode(gnd, 0, exact, 1, 0, 0), 0);
    ASSERT_NE(N_CreateNode(gnd, 0, build.components["C1"], 2, 0, 0), 0);
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(focusedControl(*w), Qt::Key_Home, Qt::ControlModifier);
    selectTool(*w, 9);
    click(*w, 140 * kMm, 60 * kMm);
    ASSERT_EQ(w->pickState(), 90);
    const QString net = w->LastInfoText;
    const struct {
        const char* line;
        bool shown;
    } rows[] = {{"\r\nAMPLIFIER_STAGE, 2", true},
                {"AMPLIFIER_STAGE_1", false},
                {"\r\nFIFTEEN_LETTERS, 1", true},
                {"\r\nC1, 2", true}};
    for (const auto& r : rows)
        EXPECT_EQ(net.contains(QLatin1String(r.line)), r.shown) << r.line << "\n" << net.toStdString();
    QTest::keyClick(focusedControl(*w), Qt::Key_Escape);
    EXPECT_EQ(w->pickState(), 0);
}

}  // namespace
}  // namespace oxl::spice::testing
