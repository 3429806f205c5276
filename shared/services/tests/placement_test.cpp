/*
 * Window, control and toolbar positions are kept as user settings, and these tests check how they
 * are written, read back and corrected. Windows and controls are stored as four numbers in twips,
 * 15 to a pixel, under the name of the form or control. The restore functions hand these numbers
 * back and put 0 for a position that lies outside the limits. A toolbar band is stored as one
 * comma-separated text in pixels and is applied directly to the band. The fixture sets a fixed
 * work area first, because the limits in the tables are worked out from it.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "platform/forms/controls.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/registry.h"
#include "shared/services/placement.h"
#include "shared/services/tests/services_testing.h"

namespace oxl::shared {
namespace {

using testing::ServicesTest;

// A main window with a command bar and a list control, as the module windows have them.
class SPICMAIN : public forms::MainForm {
    Q_OBJECT
public:
    // The settings keys carry this name, as in SPICMAIN_TOP, so the expected keys below must
    // change along with it.
    explicit SPICMAIN(ModuleContext& ctx) : MainForm(ctx, QStringLiteral("SPICMAIN")) {}
    forms::Ctl<QLabel> lstNets;
    // The name of the bar and the name of the band together form the settings key, as in
    // ATV-atvOXLSpice-FunctionTools.
    std::unique_ptr<forms::CommandBar> atvOXLSpice;

private:
    void createControls() override {
        resize(600, 400);
        // The rectangle is left, top, width and height in twips. All four are multiples of 15 (8,
        // 16, 200 and 133 pixels), so storing and reading back loses nothing to rounding.
        lstNets = forms::makeControl<QLabel>(*this, nullptr, "lstNets", {120, 240, 3000, 1995});
        atvOXLSpice = std::make_unique<forms::CommandBar>(*this, QStringLiteral("atvOXLSpice"));
        atvOXLSpice->addBand(QStringLiteral("FunctionTools"), forms::BandKind::ToolBar);
        atvOXLSpice->addBand(QStringLiteral("OptionTools"), forms::BandKind::ToolBar);
    }
    void connectHandlers() override {}
};

class PlacementTest : public ServicesTest {
protected:
    void SetUp() override {
        platform.workArea = QRect(0, 0, 1024, 738);  // 15360 by 11070 twips
        // The form is loaded through the forms of spiced; the fixture keeps only a plain pointer
        // and does not delete it.
        window = &spiced.forms().load<SPICMAIN>(spiced);
        window->resize(600, 400);
    }
    // Writes the setting directly, so that a test can plant values the save functions would not
    // produce, such as "abc" or a position on a larger screen.
    void store(const QString& key, const QString& value) {
        platform.userSettings().SaveSetting(QStringLiteral("Oxlen2000"), QStringLiteral("O2KSPCED"), key,
                                            value);
    }
    // The default "(none)" makes a key that was never written distinguishable from a stored value.
    QString stored(const QString& key) {
        return platform.userSettings().GetSetting(QStringLiteral("Oxlen2000"), QStringLiteral("O2KSPCED"),
                                                  key, QStringLiteral("(none)"));
    }
    SPICMAIN* window = nullptr;
};

TEST_F(PlacementTest, WindowPlacementIsStoredInTwipsAndReadBack) {
    window->move(100, 50);
    SaveFormPlacement(spiced, *window);
    // Expected values come from the frame as it really is, not from the 100 and 50 asked for,
    // since the platform may add a border and a title bar. A frame top of 50 pixels is stored as
    // 750.
    const QRect f = window->frameGeometry();
    EXPECT_EQ(stored(QStringLiteral("SPICMAIN_TOP")), QString::number(f.y() * 15));
    EXPECT_EQ(stored(QStringLiteral("SPICMAIN_LEFT")), QString::number(f.x() * 15));
    EXPECT_EQ(stored(QStringLiteral("SPICMAIN_HEIGHT")), QString::number(f.height() * 15));
    EXPECT_EQ(stored(QStringLiteral("SPICMAIN_WIDTH")), QString::number(f.width() * 15));
    // Another deliverable keeps its own values.
    EXPECT_EQ(platform.userSettings().GetSetting(QStringLiteral("Oxlen2000"), QStringLiteral("O2KSIM"),
                                                 QStringLiteral("SPICMAIN_TOP"), QStringLiteral("(none)")),
              QStringLiteral("(none)"));

    // The window is moved away first, so the old numbers can only come from the settings.
    window->move(300, 300);
    int top = 0, left = 0, width = 0, height = 0;
    EXPECT_TRUE(RestoreFormPlacement(spiced, *window, top, left, width, height));
    EXPECT_EQ(top, f.y() * 15);
    EXPECT_EQ(left, f.x() * 15);
    EXPECT_EQ(width, f.width() * 15);
    EXPECT_EQ(height, f.height() * 15);
}

// A position is kept if it is not negative and leaves at least 1/40 of the work area beyond it.
// For the top, 11070/40 is 276.75: 10793 gives 11069.75 and fits, 10794 gives 11070.75 and becomes
// 0. For the left, 14976 + 384 is exactly 15360 and still fits. Top and left are corrected
// independently.
TEST_F(PlacementTest, RestoredPlacementIsHeldOnTheWorkArea) {
    const int currentWidth = window->frameGeometry().width() * 15;
    const int currentHeight = window->frameGeometry().height() * 15;
    struct Case {
        const char *top, *left, *height, *width;
        bool result;
        int top_, left_, height_, width_;
    } cases[] = {
        {"0", "0", "3000", "4000", true, 0, 0, 3000, 4000},
        {nullptr, nullptr, nullptr, nullptr, false, 0, 0, currentHeight, currentWidth},  // first use
        {"10793", "100", "3000", "4000", true, 10793, 100, 3000, 4000},  // 10793 + 11070/40 fits
        {"10794", "100", "3000", "4000", false, 0, 100, 3000, 4000},     // within 1/40 of the bottom
        {"20000", "100", "3000", "4000", false, 0, 100, 3000, 4000},     // another, larger screen
        {"-15", "100", "3000", "4000", false, 0, 100, 3000, 4000},
        {"100", "14976", "3000", "4000", true, 100, 14976, 3000, 4000},  // 14976 + 15360/40 fits
        {"100", "14977", "3000", "4000", false, 100, 0, 3000, 4000},
        {"100", "-1", "3000", "4000", false, 100, 0, 3000, 4000},
        {"100", "100", "0", "-2", true, 100, 100, currentHeight, currentWidth},  // size below 1: current
        {"1500.4", "abc", "3000", "4000", true, 1500, 0, 3000, 4000},            // leading-number rule
    };
    for (const Case& c : cases) {
        // Removing the whole section keeps the values of one case out of the next; the first-use
        // case depends on finding nothing.
        platform.userSettings().DeleteSetting(QStringLiteral("Oxlen2000"), QStringLiteral("O2KSPCED"));
        if (c.top) {
            store(QStringLiteral("SPICMAIN_TOP"), QString::fromLatin1(c.top));
            store(QStringLiteral("SPICMAIN_LEFT"), QString::fromLatin1(c.left));
            store(QStringLiteral("SPICMAIN_HEIGHT"), QString::fromLatin1(c.height));
            store(QStringLiteral("SPICMAIN_WIDTH"), QString::fromLatin1(c.width));
        }
        // The 7 appears in no expected result, so it shows up if an output is not written, also
        // when the function returns false.
        int top = 7, left = 7, width = 7, height = 7;
        SCOPED_TRACE(c.top ? c.top : "nothing stored");
        // False means that no position was stored or that one was replaced. A size below 1 is
        // replaced by the current size without turning the result to false.
        EXPECT_EQ(RestoreFormPlacement(spiced, *window, top, left, width, height), c.result);
        EXPECT_EQ(top, c.top_);
        EXPECT_EQ(left, c.left_);
        EXPECT_EQ(height, c.height_);
        EXPECT_EQ(width, c.width_);
    }
}

TEST_F(PlacementTest, ControlPlacementIsCheckedAgainstItsWindow) {
    SaveControlPlacement(spiced, *window->lstNets);
    EXPECT_EQ(stored(QStringLiteral("lstNets_TOP")), QStringLiteral("240"));
    EXPECT_EQ(stored(QStringLiteral("lstNets_WIDTH")), QStringLiteral("3000"));
    int top = 0, left = 0, width = 0, height = 0;
    EXPECT_TRUE(RestoreControlPlacement(spiced, *window->lstNets, top, left, width, height));
    EXPECT_EQ(top, 240);
    EXPECT_EQ(left, 120);
    EXPECT_EQ(height, 1995);

    // Beyond the window (its height is 6000 twips and more): top 0; width and height are not checked.
    store(QStringLiteral("lstNets_TOP"), QString::number(window->frameGeometry().height() * 15 + 1));
    store(QStringLiteral("lstNets_LEFT"), QStringLiteral("-30"));
    store(QStringLiteral("lstNets_WIDTH"), QStringLiteral("99999"));
    // The stored top is one twip more than the height of the window's frame and the left is
    // negative, so both become 0 and the result is false. The width of 99999 comes back as stored.
    EXPECT_FALSE(RestoreControlPlacement(spiced, *window->lstNets, top, left, width, height));
    EXPECT_EQ(top, 0);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(width, 99999);
}

TEST_F(PlacementTest, BandLayoutsRoundTripAndFloatingBandsStayOnTheScreen) {
    forms::CommandBar& bar = *window->atvOXLSpice;
    forms::Band& tools = *bar.band(QStringLiteral("FunctionTools"));
    tools.setDockState(forms::Floating);
    tools.setGeometry(QRect(300, 200, 200, 30));
    // One call stores all bands of the bar, which is why both keys are checked after it.
    ASSERT_TRUE(SaveBarLayout(spiced, bar));
    // The fields are visible (-1 or 0), dock state, dock line, dock offset, then x, y, width and
    // height.
    EXPECT_EQ(stored(QStringLiteral("ATV-atvOXLSpice-FunctionTools")),
              QStringLiteral("-1,16,0,0,300,200,200,30"));
    EXPECT_EQ(stored(QStringLiteral("ATV-atvOXLSpice-OptionTools")),
              BandStateText(bar, QStringLiteral("OptionTools")));

    struct Case {
        const char* name;
        const char* stored;
        bool result;
        // The geometry expected after the limits are applied. A floating band is pushed back until
        // it fits: x 1024 becomes 1024 - 200 = 824, and y 738 becomes 738 - 30 = 708. A band close
        // to the top, at y 10, is moved to 0.
        QRect geometry;
        bool visible;
    } cases[] = {
        {"as saved", "-1,16,0,0,300,200,200,30", true, {300, 200, 200, 30}, true},
        {"at the right edge", "-1,16,0,0,1024,200,200,30", true, {824, 200, 200, 30}, true},
        {"left of the screen", "0,16,0,0,-5,200,200,30", true, {0, 200, 200, 30}, false},
        {"below the bottom", "-1,16,0,0,300,738,200,30", true, {300, 708, 200, 30}, true},
        {"near the top", "-1,16,0,0,300,10,200,30", true, {300, 0, 200, 30}, true},
        {"too few fields", "-1,16,0", false, {}, true},
        {"docked: applied as stored", "-1,1,2,40,2000,-50,200,30", true, {2000, -50, 200, 30}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store(QStringLiteral("ATV-atvOXLSpice-FunctionTools"), QString::fromLatin1(c.stored));
        EXPECT_EQ(RestoreBarLayout(spiced, bar, QStringLiteral("FunctionTools")), c.result);
        if (!c.result) continue;
        EXPECT_EQ(tools.geometry(), c.geometry);
        EXPECT_EQ(tools.visible(), c.visible);
    }
    // These values come from the last row of the table, the docked one, so that row has to stay
    // last.
    EXPECT_EQ(tools.dockLine(), 2);
    EXPECT_EQ(tools.dockOffset(), 40);

    // Nothing stored: the default, else the band's current state, clamped all the same.
    store(QStringLiteral("ATV-atvOXLSpice-FunctionTools"), QString());
    // The loop left the band docked, and a docked band is not held to the screen. It must float
    // again before the limits can be seen to work.
    tools.setDockState(forms::Floating);
    tools.setGeometry(QRect(1010, 100, 200, 30));
    EXPECT_TRUE(RestoreBarLayout(spiced, bar, QStringLiteral("FunctionTools")));
    // 1010 + 200 reaches 1210, beyond the width of 1024, so x becomes 824.
    EXPECT_EQ(tools.geometry(), QRect(824, 100, 200, 30));
    // A default passed by the caller goes before the band's current state, so the band moves to
    // 50, 60 and does not stay at 824, 100.
    EXPECT_TRUE(RestoreBarLayout(spiced, bar, QStringLiteral("FunctionTools"),
                                 QStringLiteral("-1,16,0,0,50,60,200,30")));
    EXPECT_EQ(tools.geometry(), QRect(50, 60, 200, 30));

    EXPECT_FALSE(RestoreBarLayout(spiced, bar, QStringLiteral("NoSuchBand")));
}

TEST_F(PlacementTest, TopmostKeepsThePlace) {
    window->show();
    window->move(120, 80);
    const QRect before = window->geometry();
    // Changing the window flags in Qt hides the window and may create it anew, so SetTopmost has
    // to show it again and put it back in its place.
    SetTopmost(spiced, *window, true);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry(), before);
    // Taking the flag away goes through the same change, so the place is checked a second time.
    SetTopmost(spiced, *window, false);
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window->geometry(), before);
}

}  // namespace
}  // namespace oxl::shared

#include "placement_test.moc"
