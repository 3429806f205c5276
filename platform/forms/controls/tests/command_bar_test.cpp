// Command bars: bands and tools, clicks, popups, shortcuts, captions by message number and band states.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <array>
#include <functional>
#include <string_view>

#include "platform/forms/controls.h"
#include "platform/forms/controls/command_bar.h"
#include "platform/forms/controls/tests/test_host.h"
#include "platform/forms/localise.h"
#include "platform/os/keys.h"

namespace oxl::forms {
namespace {

class CommandBarTest : public testkit::PlatformTest {
protected:
    // A main window's bar: menu bar with a File drop-down, two tool bars and a popup band.
    static void build(CommandBar& bar) {
        Band& menu = bar.addBand("mnuMain", BandKind::MenuBar);
        Band& file = bar.addBand("mnuFile", BandKind::Popup);
        file.addTool(101, "ATB_FileOpen", ToolKind::Button).setCaption("Open");
        file.addTool(102, "ATB_FileSave", ToolKind::Button).setCaption("Save");
        Tool& top = menu.addTool(100, "ATB_File", ToolKind::DropDown);
        top.setCaption("File");
        top.setSubBand(&file);
        Band& tools = bar.addBand("tbTools", BandKind::ToolBar);
        tools.setDockState(Top);
        tools.addTool(201, "ATB_ZoomUp", ToolKind::Button).setShortcutIndex(31);  // F5
        tools.addTool(202, "ATB_Grid", ToolKind::Toggle).setBeginGroup(true);
        tools.addTool(203, "ATB_Print", ToolKind::DropDown).setSubBand(&file);
        Band& view = bar.addBand("tbView", BandKind::ToolBar);
        view.setDockState(Left);
        view.setDockLine(1);
        view.addTool(301, "ATB_Fit", ToolKind::Button);
        Band& pop = bar.addBand("mnuPopUp", BandKind::Popup);
        pop.addTool(401, "ATB_PartDelete", ToolKind::Button).setCaption("&Delete");
        pop.addTool(402, "ATB_PartCopy", ToolKind::Button).setCaption("&Copy");
    }
    test::TestHost host{platform};
};

TEST_F(CommandBarTest, BandsAndToolsAreFoundByNameIdAndPosition) {
    test::EmptyMainForm form(host);
    CommandBar bar(form, "atvTest");
    build(bar);
    ASSERT_EQ(bar.bandCount(), 5);
    EXPECT_EQ(bar.bandAt(2).name(), "tbTools");
    EXPECT_EQ(bar.band("tbtools"), nullptr);  // exact case
    Band& tools = *bar.band("tbTools");
    EXPECT_EQ(tools.toolAt(1)->name(), "ATB_Grid");
    EXPECT_EQ(tools.toolById(203)->name(), "ATB_Print");
    EXPECT_EQ(tools.toolAt(3), nullptr);
    // The same name in two bands is two tools.
    bar.band("tbView")->addTool(999, "ATB_ZoomUp", ToolKind::Button);
    EXPECT_NE(bar.band("tbView")->tool("ATB_ZoomUp"), tools.tool("ATB_ZoomUp"));
    tools.removeTool("ATB_Grid");
    EXPECT_EQ(tools.toolAt(1)->name(), "ATB_Print");
    // The menu-bar band lives in the window's menu bar, tool bars in the window's tool-bar areas.
    EXPECT_EQ(form.menuBar()->actions().size(), 1);
    EXPECT_EQ(form.toolBarArea(tools.toolBar()), Qt::TopToolBarArea);
    EXPECT_EQ(form.toolBarArea(bar.band("tbView")->toolBar()), Qt::LeftToolBarArea);
    // A combo tool stands on its tool bar with its list.
    QStringList chosen;
    QObject::connect(&bar, &CommandBar::ComboSelChange, [&](Tool* t) { chosen << t->text(); });
    Tool& zoomValue = tools.addTool(204, "ATB_ZoomValue", ToolKind::Combo);
    zoomValue.addItem("1:1");
    zoomValue.addItem("2:1");
    zoomValue.setListIndex(1);
    EXPECT_EQ(zoomValue.text(), "2:1");
    ASSERT_NE(zoomValue.combo(), nullptr);
    EXPECT_TRUE(tools.toolBar()->isAncestorOf(zoomValue.combo()));
    EXPECT_TRUE(chosen.isEmpty());  // lists filled and set by code raise nothing
    QTest::keyClick(zoomValue.combo(), Qt::Key_Up);
    EXPECT_EQ(chosen, QStringList{"1:1"});
    // The user closes a band through the window's tool-bar menu.
    QStringList closed;
    QObject::connect(&bar, &CommandBar::BandClose, [&](Band* b) { closed << b->name(); });
    form.show();
    ASSERT_TRUE(tools.toolBar()->isVisible());
    tools.toolBar()->toggleViewAction()->trigger();
    EXPECT_EQ(closed, QStringList{"tbTools"});
    EXPECT_FALSE(tools.visible());
    EXPECT_TRUE(bar.bandStateText("tbTools").startsWith("0,1,"));
    bar.removeBand("mnuFile");
    EXPECT_EQ(bar.band("mnuMain")->tool("ATB_File")->subBand(), nullptr);
}

// Bands are rebuilt with freshly drawn pictures; an equal picture must come back as the same pixmap, or every
// rebuild leaves another set of scaled icons in Qt's pixmap cache.
// A value box narrower than its value is widened to show it whole ("90.0°" and the choices of an angular
// snap box in 50 pixels); its designed width stays where the value fits. A box held at its designed width cut
// the value to "90." under the window system's font.
TEST_F(CommandBarTest, AValueBoxShowsItsWholeValueAndChoices) {
    test::EmptyMainForm form(host);
    CommandBar bar(form, "atvTest");
    build(bar);
    Band& tools = *bar.band("tbTools");
    Tool& angle = tools.addTool(205, "ATB_AngularSnapValue", ToolKind::Combo);
    angle.setWidth(50);
    form.widget().show();
    QComboBox& box = *angle.combo();
    const auto shownWhole = [&](const QString& text) {
        QApplication::processEvents();
        const QLineEdit* edit = box.lineEdit();
        return edit->fontMetrics().horizontalAdvance(text) <= edit->contentsRect().width() - 4;
    };
    EXPECT_EQ(box.width(), 50);  // an empty box keeps its designed width
    for (const char* value : {"12.5\u00B0", "90.0\u00B0", "112.5\u00B0"}) {
        SCOPED_TRACE(value);
        angle.setText(QString::fromUtf8(value));
        EXPECT_TRUE(shownWhole(QString::fromUtf8(value))) << box.width();
    }
    angle.clearList();
    angle.addItem(QString::fromUtf8("1234.25\u00B0"));
    EXPECT_TRUE(shownWhole(QString::fromUtf8("1234.25\u00B0"))) << box.width();
    Tool& wide = tools.addTool(206, "ATB_GridValue", ToolKind::Combo);
    wide.setWidth(200);
    wide.setText("1.27mm");
    EXPECT_EQ(wide.combo()->width(), 200);
}

TEST_F(CommandBarTest, AnEqualPictureDrawnAgainSharesItsPixmap) {
    test::EmptyMainForm form(host);
    CommandBar bar(form, "atvTest");
    build(bar);
    Tool& tool = *bar.band("tbTools")->tool("ATB_ZoomUp");
    const auto draw = [](QRgb ink) {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(qRgb(0xC0, 0xC0, 0xC0));
        for (int i = 2; i < 14; ++i) image.setPixel(i, i, ink);
        return image;
    };
    const auto shown = [&] { return tool.action()->icon().pixmap(QSize(16, 16)).cacheKey(); };
    tool.setPicture(draw(qRgb(0, 0, 0x80)), qRgb(0xC0, 0xC0, 0xC0));
    const qint64 first = shown();
    tool.setPicture(draw(qRgb(0, 0, 0x80)), qRgb(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(shown(), first);
    tool.setPicture(draw(qRgb(0x80, 0, 0)), qRgb(0xC0, 0xC0, 0xC0));
    EXPECT_NE(shown(), first);
    // The same pixels under another mask colour are another picture.
    tool.setPicture(draw(qRgb(0, 0, 0x80)), qRgb(0, 0, 0x80));
    EXPECT_NE(shown(), first);
    QImage masked = tool.action()->icon().pixmap(QSize(16, 16)).toImage();
    EXPECT_EQ(qAlpha(masked.pixel(5, 5)), 0);
    EXPECT_NE(qAlpha(masked.pixel(5, 6)), 0);
}

// A band's tool bar and its menu hold the tools' actions in order, a separator where a group begins (never
// before the first tool), whatever order tools are added, grouped and removed in; a tool added at the end
// leaves the buttons already there as they are.
TEST_F(CommandBarTest, ToolsAndGroupSeparatorsFollowEveryChangeOfTheBand) {
    test::EmptyMainForm form(host);
    CommandBar bar(form, "atvTest");
    Band& tools = bar.addBand("tbTasks", BandKind::ToolBar);
    tools.setDockState(Right);
    Band& popup = bar.addBand("mnuTasks", BandKind::Popup);
    // The widget's actions as tool ids, "|" for a separator.
    const auto shown = [](const QWidget* w) {
        QStringList out;
        for (QAction* a : w->actions())
            out << (a->isSeparator() ? QStringLiteral("|") : a->objectName().right(1));
        return out.join(QLatin1Char(' '));
    };
    for (Band* band : {&tools, &popup}) {
        for (int i = 1; i <= 3; ++i) band->addTool(i, QStringLiteral("T%1").arg(i), ToolKind::Button);
    }
    QWidget* firstButton = tools.toolBar()->widgetForAction(tools.toolAt(0)->action());
    ASSERT_NE(firstButton, nullptr);
    const struct {
        const char* step;
        std::function<void(Band&)> change;
        const char* expected;
    } steps[] = {
        {"added at the end", [](Band& b) { b.addTool(4, QStringLiteral("T4"), ToolKind::Button); },
         "1 2 3 4"},
        {"a group begun", [](Band& b) { b.toolAt(2)->setBeginGroup(true); }, "1 2 | 3 4"},
        {"a tool added after it", [](Band& b) { b.addTool(5, QStringLiteral("T5"), ToolKind::Button); },
         "1 2 | 3 4 5"},
        {"the first tool grouped", [](Band& b) { b.toolAt(0)->setBeginGroup(true); }, "1 2 | 3 4 5"},
        {"a tool before the group removed", [](Band& b) { b.removeTool(QStringLiteral("T2")); }, "1 | 3 4 5"},
        {"the group ended", [](Band& b) { b.tool(QStringLiteral("T3"))->setBeginGroup(false); }, "1 3 4 5"},
        {"a grouped tool added at the end",
         [](Band& b) { b.addTool(6, QStringLiteral("T6"), ToolKind::Button).setBeginGroup(true); },
         "1 3 4 5 | 6"},
        {"all cleared", [](Band& b) { b.clearTools(); }, ""},
        {"one added again", [](Band& b) { b.addTool(7, QStringLiteral("T7"), ToolKind::Button); }, "7"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        for (Band* band : {&tools, &popup}) s.change(*band);
        EXPECT_EQ(shown(tools.toolBar()), QLatin1String(s.expected));
        EXPECT_EQ(shown(popup.menu()), QLatin1String(s.expected));
        if (std::string_view(s.step) == "added at the end") {
            EXPECT_EQ(tools.toolBar()->widgetForAction(tools.toolAt(0)->action()), firstButton);
        }
    }
}

// A group separator is drawn for a shown tool only, and only with a shown tool before it: tools hidden where
// groups begin (option tools a profile leaves out) stack no separators between the tools shown, in the tool
// bar and in the popup band alike, whether the tools are hidden before or after the group begins.
TEST_F(CommandBarTest, HiddenToolsDrawNoGroupSeparators) {
    test::EmptyMainForm form(host);
    form.widget().resize(600, 600);  // room for every tool: none goes to the bar's extension menu
    form.show();
    CommandBar bar(form, "atvTest");
    Band& tools = bar.addBand("tbTasks", BandKind::ToolBar);
    tools.setDockState(Left);
    Band& popup = bar.addBand("mnuTasks", BandKind::Popup);
    // The shown entries in order: tool ids, "|" for a separator drawn.
    const auto drawn = [](Band& band) {
        QStringList out;
        QWidget* w = band.toolBar() ? static_cast<QWidget*>(band.toolBar()) : band.menu();
        for (QAction* a : w->actions()) {
            if (!a->isVisible()) continue;
            if (band.toolBar()) {
                QWidget* shownAs = band.toolBar()->widgetForAction(a);
                EXPECT_TRUE(shownAs && shownAs->isVisible()) << a->objectName().toStdString();
            }
            out << (a->isSeparator() ? QStringLiteral("|") : a->objectName().right(1));
        }
        return out.join(QLatin1Char(' '));
    };
    const struct {
        const char* what;
        const char* groups;  // per tool: '|' begins a group, '-' does not
        const char* shown;   // per tool: '1' shown, '0' hidden
        const char* expected;
    } cases[] = {
        {"all shown", "-|-|", "1111", "1 | 2 3 | 4"},
        {"hidden tools beginning groups after the shown ones", "-||||", "11000", "1 | 2"},
        {"a hidden group between two shown", "-|||", "1001", "1 | 4"},
        {"the first shown tool begins a group", "||-|", "0111", "2 3 | 4"},
        {"a shown tool after hidden ones, in no group", "-||-", "1001", "1 4"},
        {"nothing shown", "-|||", "0000", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (Band* band : {&tools, &popup}) {
            band->clearTools();
            for (int i = 0; c.groups[i]; ++i) {
                Tool& t = band->addTool(i + 1, QStringLiteral("T%1").arg(i + 1), ToolKind::Button);
                t.setBeginGroup(c.groups[i] == '|');
                t.setVisible(c.shown[i] == '1');
            }
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(drawn(tools), QLatin1String(c.expected));
        EXPECT_EQ(drawn(popup), QLatin1String(c.expected));
    }
    // Shown again, a tool draws its separator again; hidden, it takes it away.
    for (Band* band : {&tools, &popup}) band->toolAt(1)->setVisible(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(drawn(tools), QLatin1String("2"));
    for (Band* band : {&tools, &popup}) band->toolAt(3)->setVisible(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(drawn(tools), QLatin1String("2 | 4"));
    EXPECT_EQ(drawn(popup), QLatin1String("2 | 4"));
}

// The button of the tools a bar has no room for shows one pixmap for every bar of its kind and orientation:
// a bar's own standard icon would leave a set of scaled copies in Qt's pixmap cache for every window that
// was ever opened.
TEST_F(CommandBarTest, ExtensionButtonsOfEveryWindowShareTheirPixmap) {
    const auto shown = [](QWidget* bar, const char* name) {
        auto* b = bar->findChild<QToolButton*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
        return b ? b->icon().pixmap(QSize(16, 16)).cacheKey() : 0;
    };
    std::vector<std::array<qint64, 3>> keys;
    for (int window = 0; window < 2; ++window) {
        test::EmptyMainForm form(host);
        CommandBar bar(form, "atvTest");
        build(bar);
        keys.push_back({shown(bar.band("tbTools")->toolBar(), "qt_toolbar_ext_button"),
                        shown(bar.band("tbView")->toolBar(), "qt_toolbar_ext_button"),
                        shown(form.menuBar(), "qt_menubar_ext_button")});
    }
    for (qint64 key : keys[0]) EXPECT_NE(key, 0);
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_NE(keys[0][0], keys[0][1]) << "a vertical bar's button points the other way";
}

TEST_F(CommandBarTest, ClicksTogglesShortcutsAndEnabledState) {
    test::EmptyMainForm form(host);
    CommandBar bar(form, "atvTest");
    build(bar);
    QStringList clicks;
    QObject::connect(&bar, &CommandBar::ToolClick,
                     [&](Tool* t) { clicks << t->name() + (t->checked() ? "+" : ""); });
    Tool& grid = *bar.findTool("ATB_Grid");
    bar.clickTool(grid);
    bar.clickTool(grid);
    bar.clickTool(*bar.findTool("ATB_Print"));  // the button part of a drop-down raises its own click
    EXPECT_EQ(clicks, (QStringList{"ATB_Grid+", "ATB_Grid", "ATB_Print"}));
    grid.setChecked(true);
    EXPECT_TRUE(grid.checked());
    // A plain button shows the pressed state its window gives it; a click does not change it.
    Tool& zoom = *bar.findTool("ATB_ZoomUp");
    zoom.setChecked(true);
    bar.clickTool(zoom);
    EXPECT_TRUE(zoom.checked());
    zoom.setChecked(false);
    bar.clickTool(zoom);
    EXPECT_FALSE(zoom.checked());
    clicks.removeAll("ATB_ZoomUp");
    clicks.removeAll("ATB_ZoomUp+");
    // A menu item can be ticked too.
    Tool& save = *bar.findTool("ATB_FileSave");
    save.setChecked(true);
    EXPECT_TRUE(save.checked());

    clicks.clear();
    int key = os::vk::F5, shift = 0;
    EXPECT_TRUE(bar.handleKey(key, shift));
    EXPECT_EQ(key, 0);
    EXPECT_EQ(clicks, QStringList{"ATB_ZoomUp"});
    key = os::vk::F5;
    shift = os::shift::Ctrl;
    EXPECT_FALSE(bar.handleKey(key, shift));
    EXPECT_EQ(key, os::vk::F5);
    bar.findTool("ATB_ZoomUp")->setEnabled(false);
    key = os::vk::F5;
    shift = 0;
    EXPECT_FALSE(bar.handleKey(key, shift));
    bar.clickTool(*bar.findTool("ATB_ZoomUp"));
    EXPECT_EQ(clicks.size(), 1);  // disabled tools do not click
    Tool& fit = *bar.findTool("ATB_Fit");
    fit.setShortcut(os::vk::Home, os::shift::Ctrl);
    key = os::vk::Home;
    shift = os::shift::Ctrl;
    EXPECT_TRUE(bar.handleKey(key, shift));
    EXPECT_EQ(clicks.last(), "ATB_Fit");
}

TEST_F(CommandBarTest, PopupBandWaitsForTheScriptedChoiceThenClicks) {
    test::EmptyMainForm form(host);
    CommandBar bar(form, "atvTest");
    build(bar);
    QStringList events;
    QObject::connect(&bar, &CommandBar::BandOpen, [&](Band* b) { events << "open " + b->name(); });
    QObject::connect(&bar, &CommandBar::ToolClick, [&](Tool* t) { events << "click " + t->name(); });
    script.onPopup().choose("ATB_PartCopy");
    bar.popupBand(*bar.band("mnuPopUp"));
    script.onPopup().choose("Delete");  // by caption without "&"
    bar.popupBand(*bar.band("mnuPopUp"));
    script.onPopup().cancel();
    bar.popupBand(*bar.band("mnuPopUp"));
    EXPECT_EQ(events, (QStringList{"open mnuPopUp", "click ATB_PartCopy", "open mnuPopUp",
                                   "click ATB_PartDelete", "open mnuPopUp"}));
}

TEST_F(CommandBarTest, CaptionsComeFromMessageNumbersWhenTheWindowIsLocalised) {
    test::EmptyDialog form(host);  // no main-window frame: the bands sit in a strip at the top
    CommandBar bar(form, "atvPrev");
    Band& tb = bar.addBand("tbPreview", BandKind::ToolBar);
    Tool& zoom = tb.addTool(1, "ATB_ZoomUp", ToolKind::Button);
    zoom.setCaption("Zoom up");
    zoom.setTag("11179");
    Tool& close = tb.addTool(2, "ATB_Close", ToolKind::Button);
    close.setCaption("Close");
    host.messages["11179"] = "Vergroessern";
    localiseWindow(form, host);
    EXPECT_EQ(zoom.caption(), "Vergroessern");
    EXPECT_EQ(close.caption(), "Close");
    ASSERT_NE(bar.strip(), nullptr);
    EXPECT_EQ(tb.toolBar()->parentWidget(), bar.strip());
    // A tool's kind changes at run time and keeps its caption, tag and place.
    close.setKind(ToolKind::DropDown);
    EXPECT_EQ(tb.toolAt(1), &close);
    EXPECT_EQ(close.caption(), "Close");
}

TEST_F(CommandBarTest, BandStatesAreSavedAndRestored) {
    const QString section = "O2KTEST";
    QStringList saved;
    {
        test::EmptyMainForm form(host);
        CommandBar bar(form, "atvTest");
        build(bar);
        Band& view = *bar.band("tbView");
        view.setDockState(Floating);
        view.setGeometry(QRect(100, 120, 220, 40));
        view.setVisible(false);
        bar.band("tbTools")->setDockLine(2);
        bar.band("tbTools")->setDockOffset(35);
        bar.band("tbTools")->setGeometry(QRect(0, 0, 300, 28));
        EXPECT_EQ(bar.bandStateText("tbView"), "0,16,1,0,100,120,220,40");
        EXPECT_EQ(bar.bandStateText("tbTools"), "-1,1,2,35,0,0,300,28");
        EXPECT_EQ(bar.bandStateText("mnuPopUp"), "-1,0,0,0,0,0,0,0");
        EXPECT_EQ(bar.bandStateText("nothing"), "");
        for (int i = 0; i < bar.bandCount(); ++i) {
            const QString name = bar.bandAt(i).name();
            saved << bar.bandStateText(name);
            platform.userSettings().SaveSetting("Oxlen2000", section, "ATV-atvTest-" + name,
                                                bar.bandStateText(name));
        }
    }
    test::EmptyMainForm form(host);
    CommandBar bar(form, "atvTest");
    build(bar);
    QStringList restored;
    for (int i = 0; i < bar.bandCount(); ++i) {
        const QString name = bar.bandAt(i).name();
        const QString text = platform.userSettings().GetSetting("Oxlen2000", section, "ATV-atvTest-" + name);
        EXPECT_TRUE(bar.applyBandStateText(name, text)) << name.toStdString();
        restored << bar.bandStateText(name);
    }
    EXPECT_EQ(restored, saved);
    Band& view = *bar.band("tbView");
    EXPECT_FALSE(view.visible());
    EXPECT_EQ(view.dockState(), Floating);
    EXPECT_EQ(view.toolBar()->parentWidget(), view.floatingWindow());  // in a tool window of its own
    EXPECT_EQ(bar.band("tbTools")->dockLine(), 2);

    // Errors stop at the field where they happen; what was applied stays.
    EXPECT_FALSE(bar.applyBandStateText("nothing", "-1,1,0,0,0,0,0,0"));
    EXPECT_FALSE(bar.applyBandStateText("tbView", "-1,16"));
    EXPECT_TRUE(view.visible());
    EXPECT_EQ(view.geometry(), QRect(100, 120, 220, 40));
}

}  // namespace
}  // namespace oxl::forms
