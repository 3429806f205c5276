// The simulation function editor and its chooser driven through the function tool's hook on a NAND2 whose
// symbol has no function yet: the chooser's function, entry names given by clicks in the view, Accept,
// Restore, Cancel, and the question when names are missing. The working copy never outlives the window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "mixsim/circuit/SIMVSED.h"
#include "mixsim/circuit/sim_functions.h"
#include "mixsim/circuit/sim_preprocess.h"
#include "mixsim/tests/circuit_fixture.h"
#include "mixsim/window/sim_symbol_labels.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "shared/family/design_context.h"

using namespace oxl::mixsim;
using oxl::mixsim::testing::CircuitTest;
using oxl::ui::Answer;

namespace {

class EditorTest : public CircuitTest {
protected:
    void SetUp() override {
        window.module().SimFunctionInfo =
            oxl::mm::scanSimFunctionLibraries(std::filesystem::path(OXL_SOURCE_DIR) / "data/template/LIB");
        newDesign();
        comp("K1", 21, {{"Y", "ONE"}});
        nand = comp("U1", 0, {{"", "ONE"}, {"", "ONE"}, {"", "OUT"}});
        KComponentRecord rec;
        C_ReadComponent(nand, rec);
        sym = rec.symbolId;
        window.module().cpDCid = nand;
        InstallSimHooks(hooks);
        ASSERT_TRUE(hooks.ShowFunctionEditor);
    }
    // Picks entry `entry` by a click on it in the view, then its name in the list.
    static void name(SIMVSED& f, int32_t symbolId, int32_t entry, const QString& simName) {
        KEntryRecord e;
        ASSERT_NE(S_ReadEntry(symbolId, entry, e), 0);
        float X = 0, Y = 0;
        f.designToPicture(e.x, e.y, X, Y);
        f.ViewPicture_MouseUp(1, 0, X, Y);
        ASSERT_EQ(f.EntryPicked, 1);
        ASSERT_EQ(f.PickedEntry, entry);
        ASSERT_TRUE(f.F_SPan->isEnabled());
        const auto items = f.F_Simlist->findItems(simName, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << simName.toStdString();
        f.F_Simlist->setCurrentItem(items.front());
        f.F_Simlist_Click();
        EXPECT_FALSE(f.F_SPan->isEnabled());
    }
    // emptyAccept: Accept is tried first with no row chosen, which says so and keeps the chooser open.
    void chooseNand(bool emptyAccept = false) {
        if (emptyAccept)
            script.onMessageBox(oxl::ui::containing(QStringLiteral("Select Simulation Function")))
                .answer(Answer::OK);
        script.onModalForm(QStringLiteral("frmSimulation"), [emptyAccept](QWidget& w) {
            auto& c = static_cast<frmSimulation&>(w);
            if (emptyAccept) {
                c.cmdOK_Click();
                EXPECT_FALSE(c.isUnloaded());
                EXPECT_FALSE(c.cmdOK->isEnabled());
            }
            EXPECT_FALSE(c.chkAnalog->isChecked());
            EXPECT_FALSE(c.chkDigital->isChecked());
            c.chkDigital->setChecked(true);
            c.F_Match->setChecked(true);
            const auto rows = c.lvwSimulation->findItems(FunctionCodeText(4), Qt::MatchExactly, 0);
            ASSERT_EQ(rows.size(), 1);
            c.lvwSimulation->setCurrentItem(rows.front());
            c.lvwSimulation_Click();
            EXPECT_EQ(c.ChosenCode, 4);
            c.cmdOK->click();
        });
    }
    std::vector<std::string> names() {
        KSymbolRecord rec;
        S_ReadSymbol(sym, rec);
        std::vector<std::string> out;
        for (int32_t e = 1; e <= rec.entryCount; ++e) {
            KEntryRecord er;
            S_ReadEntry(sym, e, er);
            out.push_back(er.simName ? er.simName : "");
        }
        return out;
    }
    int32_t code() {
        KSymbolRecord rec;
        S_ReadSymbol(sym, rec);
        return rec.simCode;
    }
    bool copyLeft() { return OM_FindName(DB_SymbMap(), "@COPY@") != 0; }

    SimHooks hooks;
    int32_t nand = 0, sym = 0;
};

TEST_F(EditorTest, ChosenFunctionAndClickedNamesReachTheSymbolAndThePreprocess) {
    script.onModalForm(QStringLiteral("SIMVSED"), [&](QWidget& w) {
        auto& f = static_cast<SIMVSED&>(w);
        EXPECT_NE(f.CopySymbolId, 0);
        EXPECT_TRUE(copyLeft());
        EXPECT_EQ(f.F_Simcode0->Caption(), QStringLiteral("0"));
        f.F_Asimc->click();
        EXPECT_EQ(f.F_Simcode0->Caption(), QStringLiteral("4"));
        EXPECT_EQ(f.F_Simcode1->Caption(), QStringLiteral("2-input NAND gate"));
        EXPECT_EQ(f.F_Simlist->count(), 4);  // the empty line, A, B, Y
        name(f, f.CopySymbolId, 1, QStringLiteral("A"));
        name(f, f.CopySymbolId, 2, QStringLiteral("B"));
        name(f, f.CopySymbolId, 3, QStringLiteral("Y"));
        f.F_Accept->click();
    });
    chooseNand(true);
    hooks.ShowFunctionEditor(window);
    EXPECT_EQ(code(), 4);
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "Y"}));
    EXPECT_FALSE(copyLeft());
    EXPECT_EQ(window.status.last(), QStringLiteral("Preprocess completed"))
        << window.status.join(u'|').toStdString();
    EXPECT_TRUE(window.module().PreprocessDone);
    EXPECT_EQ(E_SysTable(18)[0], 1);
}

// A function's description in the library's 8-bit letters shows as written in the chooser's list and in the
// editor's caption once chosen, never as the marks of another code.
TEST_F(EditorTest, AFunctionDescriptionWithLettersBeyondAsciiShowsAsWritten) {
    const QString text = QStringLiteral("NAND f\u00fcr \u00d6l \u2013 2 Eing\u00e4nge");
    for (auto& f : window.module().SimFunctionInfo)
        if (f.Number == 4) f.Text = oxl::compat::toAnsi(text).toStdString();
    script.onModalForm(QStringLiteral("SIMVSED"), [&](QWidget& w) {
        auto& f = static_cast<SIMVSED&>(w);
        f.F_Asimc->click();
        EXPECT_EQ(f.F_Simcode1->Caption(), text);
        f.F_Cancel->click();
    });
    script.onModalForm(QStringLiteral("frmSimulation"), [&](QWidget& w) {
        auto& c = static_cast<frmSimulation&>(w);
        c.chkDigital->setChecked(true);
        const auto rows = c.lvwSimulation->findItems(FunctionCodeText(4), Qt::MatchExactly, 0);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.front()->text(1), text);
        c.lvwSimulation->setCurrentItem(rows.front());
        c.lvwSimulation_Click();
        c.cmdOK->click();
    });
    hooks.ShowFunctionEditor(window);
}

TEST_F(EditorTest, AMissingNameAsksAndRestoreAndCancelChangeNothing) {
    script.onModalForm(QStringLiteral("SIMVSED"), [&](QWidget& w) {
        auto& f = static_cast<SIMVSED&>(w);
        f.F_Asimc->click();
        name(f, f.CopySymbolId, 1, QStringLiteral("A"));
        f.F_Accept->click();  // Y and B missing: "Return to Edit?" Yes
        EXPECT_TRUE(f.isVisible());
        f.F_Restore->click();
        EXPECT_EQ(f.F_Simcode0->Caption(), QStringLiteral("4"));  // the panels keep their last contents
        EXPECT_EQ(f.F_Simlist->count(), 0);
        f.F_Cancel->click();
    });
    chooseNand();
    script.onMessageBox(oxl::ui::containing(QStringLiteral("Simulation parameters incomplete")))
        .answer(Answer::Yes);
    hooks.ShowFunctionEditor(window);
    EXPECT_EQ(code(), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"", "", ""}));
    EXPECT_FALSE(copyLeft());

    // "No": the original is restored and the window closes; the close box leaves no copy either.
    script.onModalForm(QStringLiteral("SIMVSED"), [&](QWidget& w) {
        auto& f = static_cast<SIMVSED&>(w);
        f.F_Asimc->click();
        f.F_Accept->click();
    });
    chooseNand();
    script.onMessageBox(oxl::ui::containing(QStringLiteral("Simulation parameters incomplete")))
        .answer(Answer::No);
    script.onMessageBox(oxl::ui::containing(QStringLiteral("Original Symbol has been restored")))
        .answer(Answer::OK);
    hooks.ShowFunctionEditor(window);
    EXPECT_EQ(code(), 0);
    EXPECT_FALSE(copyLeft());
    script.onModalForm(QStringLiteral("SIMVSED"), [&](QWidget& w) { static_cast<SIMVSED&>(w).close(); });
    hooks.ShowFunctionEditor(window);
    EXPECT_FALSE(copyLeft());
}

// The entry labels are drawn in the colour that stands out on the view's background, whatever the schematic
// background colour of the system options: dark on a light background, light on a dark one.
TEST_F(EditorTest, EntryLabelsStandOutOnTheBackground) {
    for (int32_t e = 1; e <= 3; ++e) ASSERT_NE(S_ChangeEntrySimName(sym, e, "AB"), 0);
    uint8_t* categories = E_SysTable(1);
    uint8_t* colours = E_SysTable(0);
    ASSERT_TRUE(categories && colours);
    const int32_t index = categories[31] % 32;
    uint8_t kept[4];
    std::memcpy(kept, colours + 4 * index, 4);
    for (const QRgb background : {qRgb(255, 255, 255), qRgb(0, 0, 64)}) {
        SCOPED_TRACE(QString::number(background, 16).toStdString());
        const uint8_t rgb[4] = {uint8_t(qRed(background)), uint8_t(qGreen(background)),
                                uint8_t(qBlue(background)), 0};
        std::memcpy(colours + 4 * index, rgb, 4);
        oxl::shared::LoadKernelTables(window.module());
        const QRgb label = qRgb(255 - qRed(background), 255 - qGreen(background), 255 - qBlue(background));
        int labelPixels = -1;
        script.onModalForm(QStringLiteral("SIMVSED"), [&](QWidget& w) {
            auto& f = static_cast<SIMVSED&>(w);
            f.F_REDRAW->click();
            const QImage image = f.ViewPicture->composed();
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.pixel(1, 1), background);
            labelPixels = 0;
            for (const EntryLabel& l : EntryLabels(window.module(), f.CopySymbolId, 100000)) {
                float X = 0, Y = 0;
                f.designToPicture(l.x, l.y, X, Y);
                // The label's first characters, from its base line upwards.
                for (int dx = 0; dx < 12; ++dx)
                    for (int dy = -12; dy <= 2; ++dy) {
                        const QPoint p(int(X) + dx, int(Y) + dy);
                        if (image.rect().contains(p) && (image.pixel(p) & 0xFFFFFF) == (label & 0xFFFFFF))
                            ++labelPixels;
                    }
            }
            f.F_Cancel->click();
        });
        hooks.ShowFunctionEditor(window);
        EXPECT_GT(labelPixels, 0);
    }
    std::memcpy(colours + 4 * index, kept, 4);
}

TEST(FunctionCode, SignAndSevenColumns) {
    EXPECT_EQ(FunctionCodeText(-5), QStringLiteral("-      5"));
    EXPECT_EQ(FunctionCodeText(4), QStringLiteral("+      4"));
    EXPECT_EQ(FunctionCodeText(123456789), QStringLiteral("+3456789"));
}

}  // namespace

// The labels of the editor's view stand outside the entry frame of the marked entries: beside an entry on
// the left or right (an entry on the centre line counts as left), turned upright below the bottom and above
// the top edge, corners kept level; a blank name gives an empty label; an unmarked entry neither is labelled
// nor widens the frame.
TEST_F(EditorTest, EntryLabelsStandOutsideTheFrameAndTurnOnItsTopAndBottom) {
    const int32_t s = S_CreateSymbol(0, "LABELS");
    ASSERT_NE(s, 0);
    struct Case {
        int32_t x, y;
        const char* name;
        enum { Left, Right, Below, Above } side;
    };
    const Case cases[] = {
        {0, 500000, "A", Case::Left},      {1000000, 500000, "B", Case::Right},
        {500000, 0, "C", Case::Below},     {500000, 1000000, "D", Case::Above},
        {0, 0, "E", Case::Left},           {1000000, 1000000, "G", Case::Right},
        {500000, 500000, "F", Case::Left}, {1000000, 800000, "  ", Case::Right},
    };
    int32_t e = 0;
    for (const Case& c : cases) {
        ASSERT_NE(S_InsertEntry(s, ++e, c.x, c.y), 0);
        ASSERT_NE(S_ChangeEntrySimName(s, e, c.name), 0);
    }
    ASSERT_NE(S_InsertEntry(s, ++e, 3000000, 3000000), 0);  // unmarked, far out
    OA_MaskAll(S_SymbolEntryArray(s), kEntryLabelBit, kEntryLabelBit);
    O_Mask(OA_Object(S_SymbolEntryArray(s), e), 0, kEntryLabelBit);

    SimModule& m = window.module();
    m.tables.TextSizeTable[0] = 25400;
    m.tables.TextSizeTable[1] = 50800;
    InitUnitScale(ctx, m);
    EXPECT_EQ(m.CurrentTextSizeIndex, 0);
    const std::vector<EntryLabel> labels = EntryLabels(m, s, 100000);
    ASSERT_EQ(labels.size(), std::size(cases));
    const int32_t gap = 63500;
    for (size_t i = 0; i < labels.size(); ++i) {
        const Case& c = cases[i];
        const EntryLabel& l = labels[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(l.entry, int32_t(i + 1));
        const QByteArray text =
            QByteArray(c.name).trimmed().isEmpty() ? QByteArray() : "(" + QByteArray(c.name) + ")";
        EXPECT_EQ(l.text, text);
        int32_t extent[2] = {0, 0};
        G_GetTextSize(25400, 50800, int32_t(text.size()), extent);
        const int32_t w = extent[0], h = extent[1];
        ASSERT_GT(h, 0);
        const auto half = [](int32_t v, int32_t hgt) { return int32_t(std::nearbyint(v - hgt / 2.0)); };
        switch (c.side) {
            case Case::Left:
                EXPECT_EQ(l.angle, 0);
                EXPECT_EQ(l.x + w, c.x - gap);
                EXPECT_EQ(l.y, half(c.y, h));
                break;
            case Case::Right:
                EXPECT_EQ(l.angle, 0);
                EXPECT_EQ(l.x, c.x + gap);
                EXPECT_EQ(l.y, half(c.y, h));
                break;
            case Case::Below:
                EXPECT_EQ(l.angle, 90000);
                EXPECT_EQ(l.x, half(c.x, -h));
                EXPECT_EQ(l.y + w, c.y - gap);
                break;
            case Case::Above:
                EXPECT_EQ(l.angle, 90000);
                EXPECT_EQ(l.x, half(c.x, -h));
                EXPECT_EQ(l.y, c.y + gap);
                break;
        }
    }
}
