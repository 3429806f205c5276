// The thermal analyser as its user meets it: the main program started through its own start-up, a board
// of sample-library parts in the open project, the thermal task clicked in the task list.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <tuple>

#include <QComboBox>
#include "main/app/tests/program_fixture.h"
#include "main/host/module_host.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/numbers.h"
#include "platform/engines/thermal/oxlthm2k.h"
#include "platform/forms/controls/tests/control_input.h"
#include "platform/forms/geometry.h"
#include "platform/os/help.h"
#include "platform/os/keys.h"
#include "platform/os/platform.h"
#include "platform/os/user_settings.h"
#include "platform/shr/localisation.h"
#include "platform/shr/settings.h"
#include "platform/testkit/input.h"
#include "platform/testkit/sample_design.h"
#include "shared/modwin/modwin.h"
#include "shared/modwin/view.h"
#include "shared/preview/oxl_preview.h"
#include "shared/services/help.h"
#include "shared/services/info_box.h"
#include "shared/services/module_state.h"
#include "shared/services/query_dialog.h"
#include "thermal/dialogs/THMACTIV.h"
#include "thermal/dialogs/frmCmpThmParams.h"
#include "thermal/dialogs/frmTASettings.h"
#include "thermal/window/THMMAIN.h"
#include "thermal/window/clsOxltherm.h"
#include "thermal/window/labels.h"
#include "thermal/window/thmmain_internal.h"

namespace oxl::thermal::testing {
namespace {

constexpr int32_t kMm = 100000;

// The answer typed into the query dialog.
void answerQuery(ui::ScriptedInteraction& script, const QString& text) {
    script.onModalForm(QStringLiteral("Oxlquery"), [text](QWidget& d) {
        auto& q = dynamic_cast<shared::Oxlquery&>(d);
        testkit::typeInto(q.txtText, text);
        testkit::pressKey(q.txtText, os::vk::Return);
    });
}

class ThermalWindowTest : public main::testing::ProgramTest {
protected:
    // A 60 x 40 mm board, its outline on layer 0, with a few sample parts.
    void board(bool withOutline = true) {
        if (withOutline) {
            ASSERT_EQ(T_CreateTrace(-1, 3, 0), -1);
            const std::pair<int32_t, int32_t> corners[] = {
                {0, 0}, {60 * kMm, 0}, {60 * kMm, 40 * kMm}, {0, 40 * kMm}};
            for (int i = 0; i <= 4; ++i) {
                const auto& c = corners[i % 4];
                ASSERT_NE(T_InsertRecord(-1, -1, 5, T_CreateBendPoint(0, 0, c.first, c.second), 0, 0), 0);
            }
        }
        const int32_t u = testkit::LoadSampleEntry("SAMPLE.PART", "OxlenDLL20", "7400", true);
        const int32_t dip = testkit::LoadSampleEntry("SAMPLE.PACKAGE", "OxlenSLL20", "DIP14", false);
        const int32_t q = testkit::LoadSampleEntry("SAMPLE.PART", "OxlenDLL20", "BC547", true);
        const int32_t to92 = testkit::LoadSampleEntry("SAMPLE.PACKAGE", "OxlenSLL20", "TO92", false);
        ASSERT_GT(u * dip * q * to92, 0);
        u1 = L_CreateComponent(0, "U1", 1, u, dip, 1, 40 * kMm, 20 * kMm, 0);
        ASSERT_GT(u1, 0);
        ASSERT_GT(L_CreateComponent(0, "Q1", 1, q, to92, 1, 15 * kMm, 12 * kMm, 0), 0);
    }
    THMMAIN* openThermal() {
        clickExplorerNode(QStringLiteral("OX7_1"));
        EXPECT_TRUE(taskIds().contains(QStringLiteral("TSK,37")));
        clickTask(QStringLiteral("TSK,37"));
        settle();
        auto module = window().moduleHost().moduleOf(QStringLiteral("O2KTHERM"));
        auto* cls = dynamic_cast<clsOxltherm*>(module.get());
        return cls ? cls->mainWindow() : nullptr;
    }
    QRgb pixelAt(THMMAIN& w, int32_t x, int32_t y) {
        double px = 0, py = 0;
        w.DesignToPixel(x, y, px, py);
        return w.ViewPicture->Point(int(px), int(py)) & 0xFFFFFF;
    }
    // The window on the sample board in millimetres, snapping to whole millimetres as typed into the snap
    // box.
    THMMAIN* openSnappingToWholeMillimetres() {
        start();
        board();
        THMMAIN* w = openThermal();
        if (!w) return nullptr;
        forms::CommandBar& bar = *w->atvTherm;
        bar.clickTool(*bar.findTool(QStringLiteral("ATB_Millimeters")));
        forms::Tool& snap = *bar.findTool(QStringLiteral("ATB_SnapValue"));
        testkit::typeInto(snap.combo(), QStringLiteral("1"));
        testkit::pressKey(snap.combo(), os::vk::Return);
        EXPECT_EQ(w->SnapStep(), kMm);
        return w;
    }
    static QPoint pixelOf(THMMAIN& w, int32_t x, int32_t y) {
        double px = 0, py = 0;
        w.DesignToPixel(x, y, px, py);
        return QPoint(int(std::lround(px)), int(std::lround(py)));
    }
    int32_t u1 = 0;
};

TEST_F(ThermalWindowTest, TheTaskOpensTheBoardRunsTheAnalysisShowsTheMapAndShutsDown) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->caption(), QStringLiteral("Oxlen 2000 - Thermal Analyzer"));
    ASSERT_NE(w->atvTherm->band(QStringLiteral("FunctionTools")), nullptr);
    forms::Band* scale = w->atvTherm->band(QStringLiteral("B_Temparatures"));
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->toolCount(), 17);
    EXPECT_NE(w->staMessage->panel(QStringLiteral("MSG")), nullptr);

    // As designed: the board outline is drawn on the black view at the middle of its bottom edge.
    EXPECT_GT(w->paintCount, 0);
    w->ViewPicture->composed().save(QDir::tempPath() + QStringLiteral("/thermwin_designed.png"));
    const QRgb background = w->ViewPicture->BackColor() & 0xFFFFFF;
    bool outlineSeen = false;
    for (int dy = -2 * 100000; dy <= 2 * 100000 && !outlineSeen; dy += 10000)
        outlineSeen = pixelAt(*w, 30 * kMm, dy) != background;
    EXPECT_TRUE(outlineSeen) << "outline not drawn";
    // The reference square on the outline's first corner: its right edge crosses empty board.
    bool markSeen = false;
    for (int dx = -20000; dx <= 20000 && !markSeen; dx += 5000)
        markSeen = pixelAt(*w, 78740 + dx, 40000) != background;
    EXPECT_TRUE(markSeen) << "reference mark not drawn";
    EXPECT_EQ(pixelAt(*w, 78740 + 5 * kMm, 40000), background);
    const QRgb boardBefore = pixelAt(*w, 52 * kMm, 34 * kMm);
    EXPECT_EQ(boardBefore, background) << "empty board area as designed";
    // The result displays wait for a run, and the scale shows colours without temperatures.
    EXPECT_FALSE(w->atvTherm->findTool(QStringLiteral("M_DBoard"))->enabled());
    for (int k = 1; k <= 16; ++k) EXPECT_EQ(scale->toolAt(k)->description(), QString()) << k;
    // The bands are listed by their captions.
    EXPECT_EQ(scale->caption(), QStringLiteral("Temperature"));
    EXPECT_EQ(w->atvTherm->band(QStringLiteral("B_Thermal"))->caption(), QStringLiteral("Analysis results"));

    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_Centigrade")));
    // Run (the function tool): isotherms shown, the scale tells the band temperatures.
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("FT_Run")));
    ASSERT_TRUE(w->HasResult());
    EXPECT_EQ(w->atvTherm->findTool(QStringLiteral("ATB_Isotherms"))->checked(), true);
    EXPECT_EQ(scale->toolCount(), 17);
    // Choosing the display already shown leaves its picture standing, and the tool pressed.
    {
        settle(20);
        const int paints = w->paintCount;
        w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("ATB_Isotherms")));
        settle(20);
        EXPECT_EQ(w->paintCount, paints);
        EXPECT_TRUE(w->atvTherm->findTool(QStringLiteral("ATB_Isotherms"))->checked());
    }
    const double lowest = thm::THM_A_ColorTempMin() / 50.0;
    // At least two digits before the point: a scale that starts below ten degrees reads 0x.xx.
    ASSERT_GE(lowest, 0);
    EXPECT_EQ(scale->toolAt(16)->description(),
              QStringLiteral("Temparature color for %1\u00B0C").arg(lowest, 5, 'f', 2, u'0'));

    // Coloured board: the empty board area now carries a band colour.
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_DBoard")));
    const QRgb coloured = pixelAt(*w, 52 * kMm, 34 * kMm);
    w->ViewPicture->composed().save(QDir::tempPath() + QStringLiteral("/thermwin_board.png"));
    EXPECT_NE(coloured, background);
    bool isBandColour = false;
    for (int i = 0; i < 16; ++i) {
        const uint32_t bgr = thm::PaletteColour(i);
        isBandColour |=
            (qRgb(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)) & 0xFFFFFF) == coloured;
    }
    EXPECT_TRUE(isBandColour) << std::hex << coloured;
    // The legend right of the board: its lowest cell in the lowest band's colour.
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("ATB_ColoredBoardPal")));
    ASSERT_TRUE(w->LegendShown);
    w->ZoomAll();
    const int32_t h = int32_t(std::lround(5500000 / 17.0 - 100000));
    const uint32_t lowBgr = thm::PaletteColour(w->legendColourNumber(0));
    const QRgb cell = pixelAt(*w, 60 * kMm + 400000, 40 * kMm - 5500000 + 100000 + h / 4);
    EXPECT_EQ(cell,
              qRgb(int(lowBgr & 0xFF), int((lowBgr >> 8) & 0xFF), int((lowBgr >> 16) & 0xFF)) & 0xFFFFFF);
    w->ViewPicture->composed().save(QDir::tempPath() + QStringLiteral("/thermwin_legend.png"));
    {
        // Each cell's label is written in black or white, whichever stands out more from the cell's colour.
        const QImage img = w->ViewPicture->composed();
        for (int i = 0; i < 16; ++i) {
            const int32_t n = w->legendColourNumber(i);
            const uint32_t bgr = thm::PaletteColour(n);
            const QRgb label =
                labelColourOn(qRgb(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF))) &
                0xFFFFFF;
            const int32_t y = 40 * kMm - 5500000 + 100000 + i * (h + 100000);
            const QPoint a = pixelOf(*w, 60 * kMm + 300000, y + h), b = pixelOf(*w, 60 * kMm + 2300000, y);
            int seen = 0;
            for (int px = a.x() + 1; px < b.x(); ++px)
                for (int py = a.y() + 1; py < b.y(); ++py) seen += (img.pixel(px, py) & 0xFFFFFF) == label;
            EXPECT_GT(seen, 0) << "cell " << i << " colour " << n;
        }
    }
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("ATB_ColoredBoardPal")));
    EXPECT_EQ(pixelAt(*w, 60 * kMm + 400000, 40 * kMm - 5500000 + 100000 + h / 4), background);
    // As designed again: the area is empty once more.
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_DDesigned")));
    EXPECT_EQ(pixelAt(*w, 52 * kMm, 34 * kMm), background);

    // Read-out under the pointer: a component, then the bare board.
    double px = 0, py = 0;
    w->DesignToPixel(40 * kMm, 20 * kMm, px, py);
    QTest::mouseMove(w->ViewPicture, QPoint(int(px), int(py)));
    // The engine's own temperatures at the design point under the pixel, in the read-out's words.
    auto readOut = [&](double x, double y) {
        int32_t dx = 0, dy = 0;
        w->PixelToDesign(x, y, dx, dy);
        return w->TemperatureReadOutAt(dx, dy);
    };
    auto engineAt = [&](double x, double y, int32_t& kind) {
        int32_t dx = 0, dy = 0, comp = 0;
        double t = 0, tj = 0;
        w->PixelToDesign(x, y, dx, dy);
        kind = thm::THM_A_TemperatureGet(dx, dy, comp, t, tj);
        return std::pair{QString::number(t, 'f', 2) + QStringLiteral("\u00B0C"),
                         QString::number(tj, 'f', 2) + QStringLiteral("\u00B0C")};
    };
    int32_t kind = 0;
    auto [t1, t2] = engineAt(px, py, kind);
    ASSERT_EQ(kind, 1);
    EXPECT_EQ(readOut(px, py), QStringLiteral("Comp. U1: ") + t1 + QStringLiteral(" Junction: ") + t2);
    w->DesignToPixel(55 * kMm, 36 * kMm, px, py);
    std::tie(t1, t2) = engineAt(px, py, kind);
    ASSERT_EQ(kind, 2);
    EXPECT_EQ(readOut(px, py), QStringLiteral("Board: ") + t1);

    // Fahrenheit: the scale is written in °F.
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_Fahrenheit")));
    EXPECT_EQ(
        scale->toolAt(16)->description(),
        QStringLiteral("Temparature color for %1\u00B0F").arg(lowest / (5.0 / 9.0) + 32, 5, 'f', 2, u'0'));
    EXPECT_TRUE(readOut(px, py).contains(QStringLiteral("\u00B0F")));
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_Mm")));

    // The component tool: a click on U1 opens its thermal parameters.
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("3001")));
    QString title;
    script.onModalForm(QStringLiteral("frmCmpThmParams"), [&](QWidget& d) {
        title = d.windowTitle();
        QTest::mouseClick(dynamic_cast<frmCmpThmParams&>(d).cmdCancel, Qt::LeftButton);
    });
    w->DesignToPixel(40 * kMm, 20 * kMm, px, py);
    QTest::mouseClick(w->ViewPicture, Qt::LeftButton, {}, QPoint(int(px), int(py)));
    EXPECT_TRUE(title.contains(QStringLiteral("U1"))) << title.toStdString();
    {
        // A pixel beyond the component's outline is still within the pick tolerance.
        KRect f{};
        ASSERT_NE(L_FrameCompItems(u1, f), 0);
        double ex = 0, ey = 0;
        w->DesignToPixel(f.x2, (f.y1 + f.y2) / 2, ex, ey);
        title.clear();
        script.onModalForm(QStringLiteral("frmCmpThmParams"), [&](QWidget& d) {
            title = d.windowTitle();
            QTest::mouseClick(dynamic_cast<frmCmpThmParams&>(d).cmdCancel, Qt::LeftButton);
        });
        QTest::mouseClick(w->ViewPicture, Qt::LeftButton, {}, QPoint(int(std::lround(ex)) + 1, int(ey)));
        EXPECT_TRUE(title.contains(QStringLiteral("U1"))) << title.toStdString();
    }

    // EX while the dialog is open waits until it closes.
    bool stayedWhileOpen = false;
    script.onModalForm(QStringLiteral("frmCmpThmParams"), [&](QWidget& d) {
        window().moduleHost().RouteCommand(QStringLiteral("O2KTHERM"), QStringLiteral("O2KTHERM,EX"));
        settle(120);
        stayedWhileOpen = d.isVisible() && !w->isUnloaded();
        QTest::mouseClick(dynamic_cast<frmCmpThmParams&>(d).cmdCancel, Qt::LeftButton);
    });
    QTest::mouseClick(w->ViewPicture, Qt::LeftButton, {}, QPoint(int(px), int(py)));
    EXPECT_TRUE(stayedWhileOpen);
    settle(200);
    EXPECT_EQ(window().moduleHost().moduleOf(QStringLiteral("O2KTHERM")), nullptr);
    shr::SettingsService settings;
    settings.SetFileName(settingsFile());
    EXPECT_EQ(settings.ReadSetting(QStringLiteral("THERMAL"), QStringLiteral("UNIT"), {}),
              QStringLiteral("1,0"));
    EXPECT_FALSE(settings.ReadSetting(QStringLiteral("Colors"), QStringLiteral("Color#15"), {}).isEmpty());
}

TEST_F(ThermalWindowTest, TheWindowOpensRoundTheOriginAtTheLayoutsZoomAndZoomAllFitsTheBoard) {
    start();
    board();
    // The layout's zoom: the entry of the precision table that its first entry names.
    int32_t precision[16] = {};
    std::memcpy(precision, E_SysTable(21), sizeof precision);
    ASSERT_GE(precision[0], 1);
    ASSERT_LE(precision[0], 15);
    const int32_t layoutZoom = precision[precision[0]];
    ASSERT_GT(layoutZoom, 0);
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    const auto opensAsTheLayout = [&](const char* when) {
        EXPECT_EQ(w->view.ViewZoom, layoutZoom) << when;
        EXPECT_EQ(w->view.ViewOriginX, 0) << when;
        EXPECT_EQ(w->view.ViewOriginY, 0) << when;
        EXPECT_EQ(w->atvTherm->findTool(QStringLiteral("ATB_ZoomValue"))->text(),
                  shared::ZoomValueText(layoutZoom, w->lengthUnit()))
            << when;
    };
    opensAsTheLayout("at the start");
    // The board's corner on the origin stands in the middle of the view: its bottom edge is drawn there.
    const QRgb background = w->ViewPicture->BackColor() & 0xFFFFFF;
    bool edgeSeen = false;
    for (int dy = -3; dy <= 3 && !edgeSeen; ++dy)
        edgeSeen = pixelAt(*w, 5 * layoutZoom, dy * layoutZoom) != background;
    EXPECT_TRUE(edgeSeen) << "bottom edge not drawn at the view's centre";
    // A new size from the window system keeps that view.
    w->resize(w->width() + 120, w->height() + 80);
    settle();
    opensAsTheLayout("after a resize");
    // Zoom All fits the board.
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_ZoomAll")));
    const shared::FitResult fit = shared::FitFrame(KRect{0, 0, 60 * kMm, 40 * kMm}, w->view.pictureWidth(),
                                                   w->view.pictureHeight(), w->ShowRulers, 0);
    EXPECT_EQ(w->view.ViewZoom, fit.zoom);
    EXPECT_EQ(w->view.ViewOriginX, fit.originX);
    EXPECT_EQ(w->view.ViewOriginY, fit.originY);
}

TEST_F(ThermalWindowTest, CommandsFromTheMainProgram) {
    start();
    board();
    {
        // A ruler type outside 0 to 3 does not stop the start-up; it is kept as the nearest one.
        shr::SettingsService settings;
        settings.SetFileName(settingsFile());
        settings.WriteSetting(QStringLiteral("THERMAL"), QStringLiteral("RULER_TYPE"), QStringLiteral("7"));
    }
    // The simulator's digital-net bit (64) on a net survives the thermal window.
    const int32_t net = N_CreateNet(0, 1, "CLK");
    ASSERT_GT(net, 0);
    const int32_t netHandle = N_Net(net);
    O_Mask(netHandle, 64, 64);
    ASSERT_EQ(O_GetStatus(netHandle) & 64, 64);
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    const int32_t zoom = w->view.ViewZoom;
    auto& host = window().moduleHost();
    const int paints = w->paintCount;
    host.RouteCommand(QStringLiteral("O2KTHERM"), QStringLiteral("O2KTHERM,RD"));
    EXPECT_GT(w->paintCount, paints);
    // Short, unknown and foreign commands change nothing.
    for (const char* c : {"O2KTHERM", "O2KTHERM,ZZ", "O2KSPCED,EX", ""})
        host.RouteCommand(QStringLiteral("O2KTHERM"), QString::fromLatin1(c));
    EXPECT_FALSE(w->isUnloaded());
    // FL centres the view on a point of the current circuit, in whole units with halves to the even one as
    // BL takes them (halves went away from zero: 2.5 gave 3).
    const struct {
        const char *x, *y;
        int32_t originX, originY;
    } centres[] = {{"2.5", "-2.5", 2, 2}, {"3.5", "4.5", 4, -4}, {"-0.5", "1.5", 0, -2}};
    for (const auto& c : centres) {
        SCOPED_TRACE(std::string(c.x) + "," + c.y);
        host.RouteCommand(QStringLiteral("O2KTHERM"), QStringLiteral("O2KTHERM,FL,%1,%2,%3")
                                                          .arg(QLatin1String(c.x), QLatin1String(c.y))
                                                          .arg(DB_CurHier()));
        EXPECT_EQ(w->view.ViewOriginX, c.originX);
        EXPECT_EQ(w->view.ViewOriginY, c.originY);
    }
    host.RouteCommand(QStringLiteral("O2KTHERM"),
                      QStringLiteral("O2KTHERM,FL,1000000,2000000,%1").arg(DB_CurHier()));
    EXPECT_EQ(w->view.ViewOriginX, 1000000);
    EXPECT_EQ(w->view.ViewOriginY, -2000000);
    // The scroll bars follow: one step is 6875 units.
    EXPECT_EQ(w->ViewHScroll->value(), 145);
    host.RouteCommand(QStringLiteral("O2KTHERM"),
                      QStringLiteral("O2KTHERM,FL,5,5,%1").arg(DB_CurHier() + 99));
    EXPECT_EQ(w->view.ViewOriginX, 1000000);
    // BL fits a block of the current circuit into the view; the user's own block stays.
    w->view.BoxAnchorX = 11;
    host.RouteCommand(QStringLiteral("O2KTHERM"), QStringLiteral("O2KTHERM,BL,0,0,%1,%2,%3,%4,%5")
                                                      .arg(10 * kMm)
                                                      .arg(10 * kMm)
                                                      .arg(30 * kMm)
                                                      .arg(20 * kMm)
                                                      .arg(DB_CurHier()));
    EXPECT_EQ(w->view.ViewOriginX, 20 * kMm);
    EXPECT_EQ(w->view.ViewOriginY, -15 * kMm);
    // The zoom goes through the zoom box, in its unit and format.
    const int32_t raw =
        compat::Nearest(std::max(20.0 * kMm / w->view.pictureWidth(), 10.0 * kMm / w->view.pictureHeight()));
    EXPECT_EQ(w->view.ViewZoom,
              shared::ZoomFromText(shared::ZoomValueText(raw, w->view.DisplayUnit), 0, w->view.DisplayUnit));
    EXPECT_EQ(w->view.BoxAnchorX, 11);
    const int32_t blockZoom = w->view.ViewZoom;
    // A flat block is ignored.
    host.RouteCommand(QStringLiteral("O2KTHERM"),
                      QStringLiteral("O2KTHERM,BL,0,0,0,0,0,%1,%2").arg(5 * kMm).arg(DB_CurHier()));
    EXPECT_EQ(w->view.ViewZoom, blockZoom);
    // So is one reaching beyond the drawing area.
    host.RouteCommand(QStringLiteral("O2KTHERM"),
                      QStringLiteral("O2KTHERM,BL,0,0,0,0,230000000,%1,%2").arg(5 * kMm).arg(DB_CurHier()));
    EXPECT_EQ(w->view.ViewZoom, blockZoom);
    w->ZoomAll();
    // UP reloads the board: the result is gone, the board shown as designed.
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("FT_Run")));
    ASSERT_TRUE(w->HasResult());
    // A label of the result, and a design text with the label look (attribute 4).
    const int32_t texts = DB_LayoutTextArray();
    ASSERT_GT(OA_Add(texts, I_MakeText(5 * kMm, 5 * kMm, 0, 10, 10, "BOARD TEXT", 4, 15, 0)), 0);
    LabelWork work;
    ASSERT_GT(MakeTempLabelPart(0, 10 * kMm, 35 * kMm, work,
                                QByteArray("25.00\x18"
                                           "C")),
              0);
    ASSERT_EQ(CountLabelItems(), 1);
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_XYMeasure1")));
    ASSERT_EQ(w->CoordOrigin, 1);
    ThermalModuleState& st = dynamic_cast<clsOxltherm&>(*host.moduleOf(QStringLiteral("O2KTHERM"))).state();
    st.CurrentFunctionName = QStringLiteral("Components");
    // After an undo only the engine's board is renewed: the design data of the view stay.
    host.RouteCommand(QStringLiteral("O2KTHERM"), QStringLiteral("O2KTHERM,UP,UNDO"));
    EXPECT_FALSE(w->HasResult());
    EXPECT_EQ(CountLabelItems(), 1);
    EXPECT_EQ(w->CoordOrigin, 1);
    EXPECT_EQ(st.CurrentFunctionName, QStringLiteral("Components"));
    host.RouteCommand(QStringLiteral("O2KTHERM"), QStringLiteral("O2KTHERM,UP"));
    EXPECT_FALSE(w->HasResult());
    EXPECT_TRUE(st.CurrentFunctionName.isEmpty());
    // Positions count from the centre again, and the board is shown as designed.
    EXPECT_EQ(w->CoordOrigin, 0);
    EXPECT_TRUE(w->atvTherm->findTool(QStringLiteral("M_XYMeasure0"))->checked());
    EXPECT_TRUE(w->atvTherm->findTool(QStringLiteral("M_DDesigned"))->checked());
    // The labels went with the result; the design text stays.
    EXPECT_EQ(CountLabelItems(), 0);
    EXPECT_EQ(OA_GetCount(texts), 1);
    // The zoom as the zoom box shows it: the refresh redraws in the current zoom mode.
    const QString zoomShown = w->atvTherm->findTool(QStringLiteral("ATB_ZoomValue"))->text();
    EXPECT_EQ(w->view.ViewZoom, shared::ZoomFromText(zoomShown, 0, w->view.DisplayUnit))
        << zoomShown.toStdString() << " " << zoom;
    EXPECT_EQ(w->RulerType, 3);
    // LZ builds the function tools again from the language's profile.
    host.RouteCommand(QStringLiteral("O2KTHERM"), QStringLiteral("O2KTHERM,LZ"));
    EXPECT_EQ(w->atvTherm->band(QStringLiteral("FunctionTools"))->toolCount(), 11);
    EXPECT_TRUE(w->atvTherm->band(QStringLiteral("FunctionTools"))->toolAt(9)->checked());
    host.RouteCommand(QStringLiteral("O2KTHERM"), QStringLiteral("All,EX"));
    settle(50);
    EXPECT_EQ(host.moduleOf(QStringLiteral("O2KTHERM")), nullptr);
    EXPECT_EQ(O_GetStatus(netHandle) & 64, 64);
    shr::SettingsService settings;
    settings.SetFileName(settingsFile());
    EXPECT_EQ(settings.ReadSetting(QStringLiteral("THERMAL"), QStringLiteral("RULER_TYPE"), {}),
              QStringLiteral("3"));
    EXPECT_EQ(settings.ReadSetting(QStringLiteral("THERMAL"), QStringLiteral("ZOOM"), {}),
              QStringLiteral("2"));
}

// UP brings the view back to the design: the analysis settings stay, a zoom on a component becomes the
// current zoom (no name is asked for), and a board that has lost its outline closes the window with its
// message.
TEST_F(ThermalWindowTest, UpKeepsTheZoomAndClosesOnABoardWithoutOutline) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    auto& host = window().moduleHost();
    answerQuery(script, QStringLiteral("U1"));
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("ATB_Component")));
    ASSERT_EQ(w->view.RedrawMode, 3);
    const int32_t x = w->view.ViewOriginX, y = w->view.ViewOriginY;
    // Analysis settings of this session (not yet in the settings file) stay with the new board.
    thm::TemperatureParams t{};
    ASSERT_NE(thm::THM_A_GetTemperatureParameters(t), 0);
    t.ambient = 31.5;
    ASSERT_NE(thm::THM_A_SetTemperatureParameters(t), 0);
    host.RouteCommand(QStringLiteral("O2KTHERM"), QStringLiteral("O2KTHERM,UP"));
    ASSERT_NE(thm::THM_A_GetTemperatureParameters(t), 0);
    EXPECT_EQ(t.ambient, 31.5);
    EXPECT_EQ(w->view.RedrawMode, 0);
    EXPECT_EQ(w->view.ViewOriginX, x);
    EXPECT_EQ(w->view.ViewOriginY, y);
    EXPECT_FALSE(w->isUnloaded());
    // The outline's records taken away.
    KTraceRecord outline{};
    ASSERT_NE(T_ReadTrace(-1, outline), 0);
    for (int32_t k = outline.recordCount; k >= 1; --k) T_DeleteRecord(-1, k);
    KRect frame{};
    ASSERT_EQ(T_FrameTraceLines(-1, 63, frame), 0);
    script.onMessageBox(ui::containing(QStringLiteral("Board is not loaded"))).answer(ui::Answer::OK);
    host.RouteCommand(QStringLiteral("O2KTHERM"), QStringLiteral("O2KTHERM,UP"));
    settle(50);
    EXPECT_EQ(host.moduleOf(QStringLiteral("O2KTHERM")), nullptr);
}

// Opening the window and each "UP" make the board's special symbols that are missing, keep one already there,
// and mark them all with status bit 2.
TEST_F(ThermalWindowTest, TheRefreshMakesAndMarksTheSpecialBoardSymbols) {
    start();
    board();
    const int32_t hier = DB_CurHier();
    const int32_t notes = -200 - hier;
    if (S_Symbol(notes) == 0) {
        ASSERT_EQ(S_CreateSymbol(notes, "@BRDNOTES"), notes);
    }
    const int32_t kept = S_Symbol(notes);
    O_Mask(kept, 0, 2);
    const struct {
        const char* name;
        int32_t id;
    } specials[] = {
        {"@COPPAR", -400 - hier}, {"@BRDNOTES", notes}, {"@BRDDIM", -300 - hier}, {"@AGAPMSK", -800 - hier}};
    for (const auto& s : specials)
        if (s.id != notes) {
            ASSERT_EQ(S_Symbol(s.id), 0) << s.name;
        }
    auto expectMarked = [&](const char* when) {
        for (const auto& s : specials) {
            const int32_t h = S_Symbol(s.id);
            ASSERT_NE(h, 0) << s.name << " " << when;
            EXPECT_STREQ(O_GetName(h), s.name) << when;
            EXPECT_EQ(O_GetStatus(h) & 2, 2) << s.name << " " << when;
        }
    };
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    expectMarked("after the start");
    EXPECT_EQ(S_Symbol(notes), kept);
    // The marks taken away: the design's next refresh sets them again.
    for (const auto& s : specials) O_Mask(S_Symbol(s.id), 0, 2);
    window().moduleHost().RouteCommand(QStringLiteral("O2KTHERM"), QStringLiteral("O2KTHERM,UP"));
    expectMarked("after UP");
    EXPECT_EQ(S_Symbol(notes), kept);
}

TEST_F(ThermalWindowTest, PrintsTheIsothermViewToAPdfFile) {
    {
        QDir().mkpath(home() + QStringLiteral("/.config/oxlen2000"));
        os::UserSettings us(home() + QStringLiteral("/.config/oxlen2000/user-settings.ini"));
        us.SaveSetting(QStringLiteral("Oxlen2000"), QStringLiteral("O2KTHERM"), QStringLiteral("PrintToFile"),
                       QStringLiteral("-1"));
    }
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("FT_Run")));
    const QString pdf = home() + QStringLiteral("/thermal.pdf");
    QString printed;
    script.onModalForm(QStringLiteral("OxlPreview"), [&](QWidget& d) {
        auto& preview = dynamic_cast<shared::OxlPreview&>(d);
        script.onFileDialog().answer(pdf);
        preview.atvPrev->clickTool(
            *preview.atvPrev->band(QStringLiteral("SB_Prns"))->tool(QStringLiteral("ATB_PrintAll")));
        for (int i = 0; i < 500 && (preview.lastPrintFile().isEmpty() || preview.Printing); ++i)
            QTest::qWait(20);
        printed = preview.lastPrintFile();
        preview.atvPrev->clickTool(
            *preview.atvPrev->band(QStringLiteral("Preview"))->tool(QStringLiteral("ATB_Close")));
    });
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_Print")));
    EXPECT_EQ(printed, pdf);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
}

TEST_F(ThermalWindowTest, ABoardWithoutOutlineSaysSoAndLeavesNoWindow) {
    start();
    board(false);
    script.onMessageBox(ui::containing(QStringLiteral("Board is not loaded"))).answer(ui::Answer::OK);
    THMMAIN* w = openThermal();
    EXPECT_TRUE(w == nullptr || w->isUnloaded());
    settle(50);
    EXPECT_EQ(window().moduleHost().moduleOf(QStringLiteral("O2KTHERM")), nullptr);
}

TEST_F(ThermalWindowTest, FunctionToolsComeFromTheProfile) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    forms::Band* tools = w->atvTherm->band(QStringLiteral("FunctionTools"));
    ASSERT_NE(tools, nullptr);
    ASSERT_EQ(tools->toolCount(), 11);
    for (int i : {0, 8, 10}) EXPECT_FALSE(tools->toolAt(i)->visible()) << i;
    EXPECT_TRUE(tools->toolAt(9)->checked());
    EXPECT_TRUE(tools->toolAt(6)->caption().startsWith(QStringLiteral("Temperature label")));
    EXPECT_TRUE(tools->toolAt(6)->toolTip().contains(QStringLiteral("(Shortcut: *L")))
        << tools->toolAt(6)->toolTip().toStdString();
    EXPECT_EQ(w->atvTherm->band(QStringLiteral("SB_FunctionToolsProp"))->toolCount(), 11);

    // A settings tool opens its page; afterwards the select tool shows pressed, the command stays current.
    bool opened = false;
    int pagesShown = 0;
    auto countPages = [&](QWidget& d) {
        opened = true;
        pagesShown = 0;
        for (int i = 0; i < 4; ++i)
            pagesShown += dynamic_cast<frmTASettings&>(d).tabTASettings->isTabVisible(i);
        QMetaObject::invokeMethod(&d, "reject");
    };
    script.onModalForm(QStringLiteral("frmTASettings"), countPages);
    w->atvTherm->clickTool(*tools->toolAt(3));
    EXPECT_TRUE(opened);
    EXPECT_EQ(pagesShown, 1);
    EXPECT_TRUE(tools->toolAt(9)->checked());
    EXPECT_FALSE(tools->toolAt(3)->checked());
    // Analysis, Settings... shows the whole form.
    opened = false;
    script.onModalForm(QStringLiteral("frmTASettings"), countPages);
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("mnuThmSettings")));
    EXPECT_TRUE(opened);
    EXPECT_EQ(pagesShown, 4);

    // The run tool; then the label tool by its shortcut "*L".
    w->atvTherm->clickTool(*tools->toolAt(7));
    ASSERT_TRUE(w->HasResult());
    for (char c : {'*', 'l', ' '}) QTest::keyClick(w->ViewPicture, c);
    EXPECT_EQ(w->CurrentTool(), 6);
    EXPECT_TRUE(tools->toolAt(6)->checked());
}

TEST_F(ThermalWindowTest, TemperatureLabelsArePlacedDraggedRewrittenAndDeleted) {
    start();
    board();
    const int32_t texts = DB_LayoutTextArray();
    ASSERT_GT(OA_Add(texts, I_MakeText(5 * kMm, 5 * kMm, 0, 10, 10, "BOARD TEXT", 4, 15, 0)), 0);
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    // The labels' layer hidden as a design may have it: the labels are drawn all the same.
    E_SysTable(11)[1] &= 0x7F;
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_Centigrade")));
    forms::Band* tools = w->atvTherm->band(QStringLiteral("FunctionTools"));
    w->atvTherm->clickTool(*tools->toolAt(6));
    ASSERT_EQ(w->CurrentTool(), 6);
    auto click = [&](int32_t x, int32_t y) {
        double px = 0, py = 0;
        w->DesignToPixel(x, y, px, py);
        QTest::mouseClick(w->ViewPicture, Qt::LeftButton, {},
                          QPoint(int(std::lround(px)), int(std::lround(py))));
    };
    auto move = [&](int32_t x, int32_t y) {
        double px = 0, py = 0;
        w->DesignToPixel(x, y, px, py);
        emit w->ViewPicture->MouseMove(0, 0, float(px), float(py));
    };
    // Without a result the label tool does nothing.
    click(10 * kMm, 35 * kMm);
    EXPECT_EQ(w->ActiveToolOperation, 0);
    EXPECT_EQ(CountLabelItems(), 0);
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("FT_Run")));
    ASSERT_TRUE(w->HasResult());
    w->ViewPicture->composed().save(QDir::tempPath() + QStringLiteral("/thermwin_isotherms.png"));
    // The coloured board display takes no labels either.
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_DBoard")));
    click(10 * kMm, 35 * kMm);
    EXPECT_EQ(w->ActiveToolOperation, 0);
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_DIso")));
    // A click on a component places nothing; on the bare board the text hangs on the pointer.
    click(40 * kMm, 20 * kMm);
    EXPECT_EQ(w->ActiveToolOperation, 0);
    click(10 * kMm, 35 * kMm);
    ASSERT_EQ(w->ActiveToolOperation, 7);
    // A new label's degree sign is the one the read-out shows.
    EXPECT_TRUE(w->Label.text.endsWith(QStringLiteral("\u00B0C"))) << w->Label.text.toStdString();
    EXPECT_FALSE(w->atvTherm->findTool(QStringLiteral("3001"))->enabled());
    move(20 * kMm, 30 * kMm);
    EXPECT_FALSE(w->ViewPicture->previewGroup().isEmpty());
    {
        // The text that follows the pointer is not part of the picture under it: a repaint leaves no copy
        // of it there.
        w->RequestRedraw();
        const QImage& base = w->ViewPicture->baseImage();
        double px = 0, py = 0;
        w->DesignToPixel(w->Label.current.x, w->Label.current.y, px, py);
        int lit = 0;
        for (int dx = 0; dx < 40; ++dx)
            for (int dy = -12; dy <= 2; ++dy)
                lit += (base.pixel(int(px) + dx, int(py) + dy) & 0xFFFFFF) !=
                       (w->ViewPicture->BackColor() & 0xFFFFFF);
        EXPECT_EQ(lit, 0);
        move(20 * kMm, 30 * kMm);
    }
    KItemRecord rec{};
    I_ReadItem(T_LayoutText(w->Label.item), rec);
    EXPECT_EQ(rec.x, w->Label.current.x);
    // The read-out follows the pointer meanwhile.
    EXPECT_TRUE(w->staMessage->panel(QStringLiteral("MSG"))->Text().contains(QStringLiteral("Board")));
    // The close is refused while the label hangs on the pointer.
    int cancel = 0;
    w->Form_QueryUnload(cancel, forms::UnloadMode::ControlMenu);
    EXPECT_NE(cancel, 0);
    // The next click fixes it: text, marker, leader and frame.
    click(20 * kMm, 30 * kMm);
    EXPECT_EQ(w->ActiveToolOperation, 0);
    EXPECT_EQ(CountLabelItems(), 4);
    EXPECT_TRUE(w->atvTherm->findTool(QStringLiteral("3001"))->enabled());
    w->ViewPicture->composed().save(QDir::tempPath() + QStringLiteral("/thermwin_label.png"));
    {
        // The label is drawn: its text stands where the drag left it, in the label colour, though the
        // labels' layer is hidden.
        ASSERT_EQ(E_SysTable(11)[1] & 0x80, 0);
        const QImage img = w->ViewPicture->composed();
        double px = 0, py = 0;
        w->DesignToPixel(w->Label.current.x, w->Label.current.y, px, py);
        int lit = 0;
        for (int dx = 0; dx < 40; ++dx)
            for (int dy = -12; dy <= 2; ++dy)
                lit += (img.pixel(int(px) + dx, int(py) + dy) & 0xFFFFFF) !=
                       (w->ViewPicture->BackColor() & 0xFFFFFF);
        EXPECT_GT(lit, 10);
    }
    // Fahrenheit rewrites the text in place.
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_Fahrenheit")));
    EXPECT_EQ(CountLabelItems(), 4);
    bool fahrenheit = false;
    for (int32_t i = 1; i <= OA_GetCount(texts); ++i) {
        KItemRecord r{};
        I_ReadItem(OA_Object(texts, i), r);
        if ((r.attribute & kTemperatureLabelBit) && r.kind == 6 && r.text[0] != kLabelMarker)
            fahrenheit = QByteArray(r.text).endsWith(
                "\x18"
                "F");
    }
    EXPECT_TRUE(fahrenheit);
    // Escape takes a new label out again.
    click(50 * kMm, 35 * kMm);
    ASSERT_EQ(w->ActiveToolOperation, 7);
    QTest::keyClick(w->ViewPicture, Qt::Key_Escape);
    EXPECT_EQ(w->ActiveToolOperation, 0);
    EXPECT_EQ(CountLabelItems(), 4);
    // A click on the label's frame asks, No keeps it, Yes deletes all four items.
    int32_t frameX = 0, frameY = 0;
    for (int32_t i = 1; i <= OA_GetCount(texts); ++i) {
        KItemRecord r{};
        I_ReadItem(OA_Object(texts, i), r);
        if ((r.attribute & kTemperatureLabelBit) && r.kind == 3) frameX = r.x, frameY = r.y + r.k2 / 2;
    }
    // The question pops up at the pointer with its Yes and No.
    script.onPopup(ui::containing(QStringLiteral("Delete temp label text?"))).choose(QStringLiteral("No"));
    click(frameX, frameY);
    EXPECT_EQ(CountLabelItems(), 4);
    script.onPopup(ui::containing(QStringLiteral("Delete temp label text?"))).choose(QStringLiteral("Yes"));
    click(frameX, frameY);
    EXPECT_EQ(CountLabelItems(), 0);
    // A click on the board's own text asks the same question; Yes deletes no design text and places no
    // label.
    script.onPopup(ui::containing(QStringLiteral("Delete temp label text?"))).choose(QStringLiteral("Yes"));
    click(5 * kMm, 5 * kMm);
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u',').toStdString();
    EXPECT_EQ(w->ActiveToolOperation, 0);
    EXPECT_EQ(OA_GetCount(texts), 1);
    // A new label goes with the next run; the board text stays throughout.
    click(10 * kMm, 35 * kMm);
    click(15 * kMm, 36 * kMm);
    EXPECT_EQ(CountLabelItems(), 4);
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("FT_Run")));
    EXPECT_EQ(CountLabelItems(), 0);
    ASSERT_EQ(OA_GetCount(texts), 1);
    I_ReadItem(OA_Object(texts, 1), rec);
    EXPECT_STREQ(rec.text, "BOARD TEXT");
}

TEST_F(ThermalWindowTest, MonochromeDrawsGreyLevelsAndActiveLayersChoosesTheLayers) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("FT_Run")));
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_DBoard")));
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_Mono")));
    EXPECT_TRUE(w->atvTherm->findTool(QStringLiteral("M_Mono"))->checked());
    EXPECT_EQ(w->ViewPicture->BackColor() & 0xFFFFFF, 0xFFFFFFu);
    const QRgb grey = pixelAt(*w, 52 * kMm, 34 * kMm);
    w->ViewPicture->composed().save(QDir::tempPath() + QStringLiteral("/thermwin_mono.png"));
    EXPECT_TRUE(qRed(grey) == qGreen(grey) && qGreen(grey) == qBlue(grey)) << std::hex << grey;
    EXPECT_NE(grey, 0xFFFFFFu);
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_Mono")));
    EXPECT_NE(w->ViewPicture->BackColor() & 0xFFFFFF, 0xFFFFFFu);

    // Active layers: "Set to Used" enables the top side only; Accept writes it, Cancel keeps the kernel's.
    auto layerOn = [](int i) {
        const uint8_t* f = E_SysTable(11);
        const int byte = i < 16 ? i / 8 : 2 + (i - 16) / 8;
        return ((f[byte] >> (i % 8)) & 1) != 0;
    };
    ASSERT_TRUE(layerOn(31));
    script.onModalForm(QStringLiteral("THMACTIV"), [&](QWidget& d) {
        auto& dlg = dynamic_cast<THMACTIV&>(d);
        EXPECT_EQ(dlg.ogrdF_Layer->Rows(), 33);
        QTest::mouseClick(dlg.cmdSetToUsed, Qt::LeftButton);
        EXPECT_TRUE(dlg.ogrdF_Layer->CellChecked(2, 1));
        EXPECT_FALSE(dlg.ogrdF_Layer->CellChecked(2, 32));
        QTest::mouseClick(dlg.cmdCancel, Qt::LeftButton);
    });
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_ActiveLayers")));
    EXPECT_TRUE(layerOn(31));
    script.onModalForm(QStringLiteral("THMACTIV"), [&](QWidget& d) {
        auto& dlg = dynamic_cast<THMACTIV&>(d);
        QTest::mouseClick(dlg.cmdSetToUsed, Qt::LeftButton);
        // A drag from row 5 to row 9 inverts rows 6 to 9.
        dlg.ToggleRange(5, 9);
        EXPECT_TRUE(dlg.ogrdF_Layer->CellChecked(2, 9));
        EXPECT_FALSE(dlg.ogrdF_Layer->CellChecked(2, 5));
        QTest::mouseClick(dlg.cmdAccept, Qt::LeftButton);
    });
    const int paints = w->paintCount;
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_ActiveLayers")));
    EXPECT_TRUE(layerOn(0));
    EXPECT_TRUE(layerOn(8));
    EXPECT_FALSE(layerOn(4));
    EXPECT_FALSE(layerOn(31));
    EXPECT_GT(w->paintCount, paints);
}

// The window manager cannot make the thermal window smaller than its designed size: the window tells it
// its smallest size. It snapped back only after the resize, so a border drag squeezed the bars over the
// view until the drag ended. At its smallest no control lies over another.
TEST_F(ThermalWindowTest, TheWindowManagerCannotShrinkTheWindowBelowItsDesignedSize) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    // The designed size, held within the work area of a smaller screen.
    const QSize smallest = w->minimumSize();
    const QRect area = session->platform().workAreaPixels();
    EXPECT_EQ(smallest, QSize(std::min(900, area.width() - 16), std::min(640, area.height() - 40)));
    ASSERT_NE(w->windowHandle(), nullptr);
    EXPECT_EQ(w->windowHandle()->minimumSize(), smallest) << "the window system is not told";
    // A resize asked of the window system, as a border drag does.
    w->windowHandle()->resize(300, 200);
    settle(20);
    EXPECT_GE(w->width(), smallest.width());
    EXPECT_GE(w->height(), smallest.height());
    w->grab().save(QDir::tempPath() + QStringLiteral("/thermwin_smallest.png"));
    // The view, the status bar and every shown tool bar each keep their own place.
    const auto rectOf = [&](QWidget* c) { return QRect(c->mapTo(w, QPoint(0, 0)), c->size()); };
    QList<QWidget*> controls{w->ViewPicture, w->staMessage};
    for (QToolBar* bar : w->findChildren<QToolBar*>())
        if (bar->isVisible() && !bar->isWindow()) controls << bar;
    for (int i = 0; i < controls.size(); ++i)
        for (int j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(rectOf(controls[i]).intersects(rectOf(controls[j])))
                << controls[i]->objectName().toStdString() << " over "
                << controls[j]->objectName().toStdString();
}

// In the active layers dialog one click toggles one row, and a drag inverts the rows after the pressed one
// up to the released one. The press read the grid's row before the grid moved to the pressed cell, and a drag
// never moved it, so a click inverted a whole range and a drag inverted the wrong rows. The dialog comes back
// where the user left it (its saved place was taken as pixels).
TEST_F(ThermalWindowTest, TheActiveLayersDialogTogglesTheClickedRowAndTheDraggedRangeAndKeepsItsPlace) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    using States = std::array<bool, 33>;
    auto states = [](THMACTIV& dlg) {
        States s{};
        for (int r = 1; r <= 32; ++r) s[size_t(r)] = dlg.ogrdF_Layer->CellChecked(2, r);
        return s;
    };
    auto inverted = [](const States& before, const States& after) {
        QList<int> rows;
        for (int r = 1; r <= 32; ++r)
            if (before[size_t(r)] != after[size_t(r)]) rows << r;
        return rows;
    };
    auto drag = [](THMACTIV& dlg, int fromRow, int toRow, int col) {
        forms::O2kGrid& g = *dlg.ogrdF_Layer;
        QWidget* port = g.viewport();
        const QPoint from = g.cellRect(fromRow, col).center(), to = g.cellRect(toRow, col).center();
        QTest::mousePress(port, Qt::LeftButton, {}, from);
        // The pointer crosses the rows between with the button held.
        const int step = from.y() < to.y() ? 4 : -4;
        for (int y = from.y(); step > 0 ? y <= to.y() : y >= to.y(); y += step) {
            QMouseEvent move(QEvent::MouseMove, QPointF(to.x(), y), port->mapToGlobal(QPointF(to.x(), y)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(port, &move);
        }
        QTest::mouseRelease(port, Qt::LeftButton, {}, to);
        QApplication::processEvents();
    };
    QRect placed;
    const QRect area = os::Platform::current().workAreaPixels();
    script.onModalForm(QStringLiteral("THMACTIV"), [&](QWidget& d) {
        auto& dlg = dynamic_cast<THMACTIV&>(d);
        forms::O2kGrid& g = *dlg.ogrdF_Layer;
        ASSERT_TRUE(g.isVisible());
        // Without a saved place: centred across the work area, a quarter of the free height down.
        const QRect frame = d.frameGeometry();
        EXPECT_NEAR(frame.left(), (area.width() - frame.width()) / 2, 2);
        EXPECT_NEAR(frame.top(), (area.height() - frame.height()) / 4, 2);
        States before = states(dlg);
        // A click on row 2's box, then on row 5's: each toggles its own row only.
        for (int row : {2, 5}) {
            SCOPED_TRACE(row);
            QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.cellRect(row, 2).center());
            const States now = states(dlg);
            EXPECT_EQ(inverted(before, now), QList<int>{row});
            EXPECT_EQ(bool(dlg.layers[size_t(row - 1)].enabled), now[size_t(row)]);
            before = now;
        }
        // Pressed on row 5's name and released on row 9: rows 6 to 9; back from 9 to 5: rows 5 to 8.
        drag(dlg, 5, 9, 1);
        QApplication::processEvents();
        States now = states(dlg);
        EXPECT_EQ(inverted(before, now), (QList<int>{6, 7, 8, 9}));
        EXPECT_EQ(g.Row(), 9);
        d.grab().save(QDir::tempPath() + QStringLiteral("/thermwin_layers_drag.png"));
        before = now;
        drag(dlg, 9, 5, 1);
        now = states(dlg);
        EXPECT_EQ(inverted(before, now), (QList<int>{5, 6, 7, 8}));
        for (int r = 1; r <= 32; ++r) EXPECT_EQ(bool(dlg.layers[size_t(r - 1)].enabled), now[size_t(r)]) << r;
        // Moved by the user, then closed.
        d.move(d.x() + 40, d.y() + 30);
        QApplication::processEvents();
        placed = d.frameGeometry();
        QTest::mouseClick(dlg.cmdCancel, Qt::LeftButton);
    });
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_ActiveLayers")));
    ASSERT_TRUE(placed.isValid());
    QRect again;
    script.onModalForm(QStringLiteral("THMACTIV"), [&](QWidget& d) {
        QApplication::processEvents();
        again = d.frameGeometry();
        QTest::mouseClick(dynamic_cast<THMACTIV&>(d).cmdCancel, Qt::LeftButton);
    });
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_ActiveLayers")));
    EXPECT_EQ(again.topLeft(), placed.topLeft());
    EXPECT_EQ(again.size(), placed.size());
}

// The active-layers dialog opens three quarters as high as the work area when it has no saved place, its
// page control fills it above the Accept and Cancel box, and it cannot be made smaller than 3900 x 5000
// twips.
TEST_F(ThermalWindowTest, TheActiveLayersDialogFillsItsPageAndKeepsItsMinimumSize) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    const QRect area = os::Platform::current().workAreaPixels();
    bool shown = false;
    script.onModalForm(QStringLiteral("THMACTIV"), [&](QWidget& d) {
        auto& dlg = dynamic_cast<THMACTIV&>(d);
        shown = true;
        // (the outer height, within the frame's few pixels)
        EXPECT_NEAR(dlg.height(), forms::pixelsToTwips(area.height()) * 3 / 4, 90);
        EXPECT_EQ(dlg.tabMain->count(), 1);
        EXPECT_EQ(dlg.tabMain->tabText(0), QStringLiteral("Active Layers"));
        auto check = [&](const char* when) {
            const int W = dlg.scaleArea().width(), H = dlg.scaleArea().height();
            const QRect box = dlg.picCont->geometry(), tab = dlg.tabMain->geometry();
            EXPECT_EQ(box.right() + 1, W) << when;
            EXPECT_EQ(box.bottom() + 1, H) << when;
            EXPECT_NEAR(tab.width(), forms::twipsToPixels(forms::pixelsToTwips(W) - 150), 1) << when;
            EXPECT_NEAR(tab.bottom() + 1, H - box.height() - forms::twipsToPixels(50), 2) << when;
            const QRect grid = dlg.ogrdF_Layer->geometry(), set = dlg.cmdSetToUsed->geometry();
            EXPECT_NEAR(grid.width(), tab.width() - forms::twipsToPixels(200), 1) << when;
            EXPECT_NEAR(grid.height(), tab.height() - forms::twipsToPixels(950), 1) << when;
            EXPECT_NEAR(set.right(), grid.right(), 1) << when;
            EXPECT_NEAR(set.top(), grid.bottom() + 1 + forms::twipsToPixels(75), 1) << when;
        };
        check("opened");
        // The window manager is told the smallest size, so a border drag stops there (it overrules the
        // dialog's own snap back while it drags).
        // (3900 x 5000 twips is the outer frame; the window system takes the size within it)
        const QSize frame = dlg.frameGeometry().size() - dlg.geometry().size();
        const QSize smallest = QSize(forms::twipsToPixels(3900), forms::twipsToPixels(5000)) - frame;
        EXPECT_EQ(dlg.minimumSize(), smallest);
        ASSERT_NE(dlg.windowHandle(), nullptr);
        EXPECT_EQ(dlg.windowHandle()->minimumSize(), smallest) << "the window system is not told";
        // Sizes asked of the window system, as border drags do, in twips: too narrow, too low, both, neither.
        const struct { int width, height; } asked[] = {{3000, 6000}, {5000, 3000}, {6000, 7000}, {50, 50}};
        for (const auto& a : asked) {
            SCOPED_TRACE(std::to_string(a.width) + " x " + std::to_string(a.height));
            dlg.windowHandle()->resize(forms::twipsToPixels(a.width), forms::twipsToPixels(a.height));
            settle(10);
            EXPECT_NEAR(dlg.width(), std::max(a.width, 3900), 90);
            EXPECT_NEAR(dlg.height(), std::max(a.height, 5000), 90);
        }
        check("at its smallest");
        QTest::mouseClick(dlg.cmdCancel, Qt::LeftButton);
    });
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_ActiveLayers")));
    EXPECT_TRUE(shown);
}

// The hand-over's report (an older thermal object that comes short) stands at the view's top left corner.
TEST_F(ThermalWindowTest, TheHandOverReportStandsAtTheViewsCorner) {
    start();
    board();
    const int32_t file = F_CreateFile(0, "THERMO_B");
    ASSERT_GT(file, 0);
    std::vector<uint8_t> header(88, 0);
    header[0] = 3;  // three records announced, none there
    ASSERT_EQ(F_Write(file, header.data(), 88), 88);
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    shared::InfoBox* box = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* b = dynamic_cast<shared::InfoBox*>(top); b && b->widget().isVisible()) box = b;
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->F_TxtBuffer->toPlainText().contains(QStringLiteral("THERMO_B")));
    const QPoint corner = w->ViewPicture->mapToGlobal(QPoint(0, 0));
    const int right = w->frameGeometry().x() + w->frameGeometry().width();
    const QRect frame = box->widget().frameGeometry();
    EXPECT_EQ(frame.y(), corner.y());
    EXPECT_EQ(frame.x(), std::min(corner.x(), right - frame.width()));
}

TEST_F(ThermalWindowTest, F10BreaksALongRedrawAndTheNextOneDrawsAgain) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("FT_Run")));
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_DBoard")));
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_DBoardPal")));
    ASSERT_TRUE(w->LegendShown);
    const QRgb coloured = pixelAt(*w, 52 * kMm, 34 * kMm);
    // A cell of the legend right of the board, left of its label.
    const QRgb legendCell = pixelAt(*w, 64 * kMm, 28500000);
    const QRgb background = w->ViewPicture->BackColor() & 0xFFFFFF;
    ASSERT_NE(legendCell, background);
    auto beeps = [&] {
        int n = 0;
        for (const auto& shown : script.record()) n += shown.kind == ui::Shown::Kind::Beep;
        return n;
    };
    const int beepsBefore = beeps();
    // F10 pressed (latched by the application) before the redraw: the layout is not drawn.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w->ViewPicture;
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_F10, Qt::NoModifier));
    QApplication::processEvents();
    // A new size waits for the paint; one that F10 breaks still lets the pointer count again.
    w->IgnorePointer = true;
    w->RequestRedraw();
    EXPECT_EQ(w->staMessage->panel(QStringLiteral("MSG"))->Text(),
              QStringLiteral("  Redraw Cancelled <F10>"));
    EXPECT_EQ(beeps(), beepsBefore + 1);
    EXPECT_FALSE(w->RedrawBusy);
    EXPECT_FALSE(w->IgnorePointer);
    // The break stops the layout only: the map under it and the legend beside it are still drawn.
    EXPECT_EQ(pixelAt(*w, 64 * kMm, 28500000), legendCell);
    // The next redraw is complete again, and the message line empty.
    w->RequestRedraw();
    EXPECT_EQ(pixelAt(*w, 52 * kMm, 34 * kMm), coloured);
    EXPECT_EQ(w->staMessage->panel(QStringLiteral("MSG"))->Text(), QStringLiteral(" "));
}

// The scale shows six characters of each band's number at most, as 00.00: 122.036 degrees read 122.03.
// The band temperatures are rounded from the number, the same on the tool-bar scale and in the legend beside
// the board: cutting the number's text to six characters showed 122.036 as 122.03.
TEST_F(ThermalWindowTest, TheScaleAndTheLegendShowTheSameRoundedTemperatures) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    // A manual scale from 50.02 degrees Celsius in bands of one degree.
    thm::TemperatureParams t{};
    ASSERT_NE(thm::THM_A_GetTemperatureParameters(t), 0);
    t.scalingMode = 1;
    t.lowerLimit = 50.02;
    t.upperLimit = 66.02;
    ASSERT_NE(thm::THM_A_SetTemperatureParameters(t), 0);
    forms::CommandBar& bar = *w->atvTherm;
    bar.clickTool(*bar.findTool(QStringLiteral("M_Centigrade")));
    bar.clickTool(*bar.findTool(QStringLiteral("FT_Run")));
    ASSERT_EQ(thm::THM_A_ColorTempMin(), 2501);
    ASSERT_EQ(thm::THM_A_ColorTempGrid(), 50);
    bar.clickTool(*bar.findTool(QStringLiteral("M_DBoard")));
    bar.clickTool(*bar.findTool(QStringLiteral("ATB_ColoredBoardPal")));
    ASSERT_TRUE(w->LegendShown);
    forms::Band& scale = *bar.band(QStringLiteral("B_Temparatures"));
    const struct {
        const char* unitTool;
        int position;
        const char* shown;
    } cases[] = {
        {"M_Centigrade", 16, "50.02\u00B0C"},  {"M_Centigrade", 1, "65.02\u00B0C"},
        {"M_Fahrenheit", 16, "122.04\u00B0F"},  // 122.036
        {"M_Fahrenheit", 15, "123.84\u00B0F"},  // 123.836
        {"M_Fahrenheit", 1, "149.04\u00B0F"},   // 149.036
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.unitTool) + " " + std::to_string(c.position));
        bar.clickTool(*bar.findTool(QLatin1String(c.unitTool)));
        w->ZoomAll();
        QString shown = QString::fromUtf8(c.shown);
        EXPECT_EQ(scale.toolAt(c.position)->description(), QStringLiteral("Temparature color for ") + shown);
        shown.chop(2);  // the legend names its unit once, below the bands
        ASSERT_EQ(w->LegendLabels.size(), 16);
        EXPECT_EQ(w->LegendLabels[16 - c.position], shown);
    }
}

// Band texts: rounded from the number, two decimals, at least two digits before the point, the sign kept.
TEST(BandTemperatureText, IsRoundedFromTheNumberWithItsSign) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{122.036, "122.04"}, {-12.345, "-12.35"}, {12.345, "12.35"},     {7.5, "07.50"},
                 {-0.004, "00.00"},   {-0.005, "-00.01"},  {1234.567, "1234.57"}, {99.995, "100.00"}};
    for (const auto& c : cases) EXPECT_EQ(bandText(c.value), QLatin1String(c.text)) << c.value;
}

// Every band label, on the scale and in the legend, is black or white, whichever stands out more from its
// band: the colour opposite the band's gave 1.27:1 on some bands.
TEST_F(ThermalWindowTest, EveryBandLabelIsBlackOrWhiteWhicheverContrastsMore) {
    // The ratio of two colours' luminances, as screen readers measure it.
    const auto luminance = [](QRgb c) {
        const auto lin = [](int v) {
            const double x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
    };
    const auto ratio = [&](QRgb a, QRgb b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    for (int i = 0; i < 16; ++i) {
        const uint32_t bgr = thm::PaletteColour(i);
        const QRgb band = qRgb(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
        const QRgb label = labelColourOn(band);
        EXPECT_TRUE(label == qRgb(0, 0, 0) || label == qRgb(255, 255, 255)) << i;
        EXPECT_GE(ratio(label, band),
                  ratio(label == qRgb(0, 0, 0) ? qRgb(255, 255, 255) : qRgb(0, 0, 0), band))
            << i;
        EXPECT_GE(ratio(label, band), 4.5) << i;
    }

    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    forms::CommandBar& bar = *w->atvTherm;
    bar.clickTool(*bar.findTool(QStringLiteral("FT_Run")));
    bar.clickTool(*bar.findTool(QStringLiteral("M_DBoard")));
    bar.clickTool(*bar.findTool(QStringLiteral("ATB_ColoredBoardPal")));
    ASSERT_TRUE(w->LegendShown);
    w->ZoomAll();
    w->ViewPicture->composed().save(QDir::tempPath() + QStringLiteral("/thermwin_legend.png"));
    // Inside each legend cell only the band's colour and its label's colour are drawn, and the label is
    // there.
    const int32_t H = 5500000, h = int32_t(std::lround(H / 17.0 - 100000));
    const int32_t x = 60 * kMm + 300000, y0 = 40 * kMm - H + 100000;
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const uint32_t bgr = thm::PaletteColour(w->legendColourNumber(i));
        const QRgb band = qRgb(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)) & 0xFFFFFF;
        const QRgb label = labelColourOn(band) & 0xFFFFFF;
        const QPoint a = pixelOf(*w, x, i * (h + 100000) + y0),
                     b = pixelOf(*w, x + 2000000, i * (h + 100000) + y0 + h);
        int labelPixels = 0, others = 0;
        for (int py = std::min(a.y(), b.y()) + 2; py <= std::max(a.y(), b.y()) - 2; ++py)
            for (int px = std::min(a.x(), b.x()) + 2; px <= std::max(a.x(), b.x()) - 2; ++px) {
                const QRgb c = w->ViewPicture->Point(px, py) & 0xFFFFFF;
                if (c == label)
                    ++labelPixels;
                else if (c != band)
                    ++others;
            }
        EXPECT_GT(labelPixels, 0);
        EXPECT_EQ(others, 0);
    }
    // The scale's cells: their label in the contrasting colour.
    forms::Band& scale = *bar.band(QStringLiteral("B_Temparatures"));
    for (int k = 1; k <= 16; ++k) {
        SCOPED_TRACE(k);
        const QIcon icon = scale.toolAt(k)->action()->icon();
        ASSERT_FALSE(icon.availableSizes().isEmpty());
        const QImage img = icon.pixmap(icon.availableSizes().first()).toImage();
        const QRgb band = img.pixel(2, 2) & 0xFFFFFF;
        const QRgb label = labelColourOn(band) & 0xFFFFFF;
        // (the text is smoothed: its edges blend the two colours, never reaching the other of black and
        // white)
        const QRgb other = label == 0 ? 0xFFFFFF : 0;
        int labelPixels = 0, otherPixels = 0;
        for (int py = 3; py < img.height() - 3; ++py)
            for (int px = 3; px < img.width() - 3; ++px) {
                const QRgb c = img.pixel(px, py) & 0xFFFFFF;
                labelPixels += c == label;
                otherPixels += c == other && other != band;
            }
        EXPECT_GT(labelPixels, 0);
        EXPECT_EQ(otherPixels, 0);
    }
}

// Option tools of a profile that offers them: the options of one group exclude one another in the profile
// table, option 0 turns a label that hangs on the pointer by 45 degrees, and option 10, pressed by program,
// ends the running operation.
TEST_F(ThermalWindowTest, OptionToolsKeepTheirGroupsTurnTheLabelAndCancel) {
    start();
    board();
    QTemporaryDir lang;
    {
        QFile english(QStringLiteral(OXL_SOURCE_DIR "/data/program/COUNTRY/English/THMFSI.MEN"));
        ASSERT_TRUE(english.open(QIODevice::ReadOnly));
        QByteArray profile = english.readAll();
        const qsizetype end = profile.lastIndexOf("ENDMENU");
        ASSERT_GT(end, 0);
        profile.insert(end,
                       "OSTKEY,1,6,0,0,-1,0,Turn,Turn the label by 45 degrees\n"
                       "OSTKEY,1,6,2,3,-1,0,Left,Label left\n"
                       "OSTKEY,1,6,5,3,-1,0,Right,Label right\n");
        QFile f(lang.filePath(QStringLiteral("THMFSI.MEN")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(profile);
    }
    const QString before = shared::KernelPath(QStringLiteral("LANGUAGEPATH"));
    shared::SetKernelPath(QStringLiteral("LANGUAGEPATH"), lang.path() + u'/');
    struct Restore {
        QString language;
        ~Restore() { shared::SetKernelPath(QStringLiteral("LANGUAGEPATH"), language); }
    } restore{before};
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    forms::CommandBar& bar = *w->atvTherm;
    bar.clickTool(*bar.findTool(QStringLiteral("FT_Run")));
    ASSERT_TRUE(w->HasResult());
    bar.clickTool(*bar.band(QStringLiteral("FunctionTools"))->toolAt(6));
    ASSERT_EQ(w->CurrentTool(), 6);
    forms::Band& options = *bar.band(QStringLiteral("OptionTools"));
    bar.clickTool(*bar.findTool(QStringLiteral("M_Options")));
    ASSERT_TRUE(options.visible());
    // The view under the new band is painted again before the pointer counts.
    settle();
    auto option = [&](int j) -> forms::Tool& { return *options.tool(QString::number(4000 + j)); };
    auto pressed = [&](int j) { return w->Menus.sets[1].Tools[6].Options[size_t(j)].Pressed; };
    EXPECT_TRUE(option(0).visible());
    EXPECT_FALSE(option(10).visible());
    bar.clickTool(option(2));
    EXPECT_EQ(pressed(2), -1);
    bar.clickTool(option(5));
    EXPECT_EQ(pressed(5), -1);
    EXPECT_EQ(pressed(2), 0);

    auto click = [&](int32_t x, int32_t y) {
        double px = 0, py = 0;
        w->DesignToPixel(x, y, px, py);
        QTest::mouseClick(w->ViewPicture, Qt::LeftButton, {},
                          QPoint(int(std::lround(px)), int(std::lround(py))));
    };
    click(10 * kMm, 35 * kMm);
    ASSERT_EQ(w->ActiveToolOperation, 7) << w->CurrentTool();
    const int32_t texts = DB_LayoutTextArray();
    auto itemAngle = [&] {
        KItemRecord r{};
        EXPECT_NE(I_ReadItem(OA_Object(texts, w->Label.item), r), 0);
        return r.angle;
    };
    const int32_t angle = w->Label.current.angle;
    const int32_t x = w->Label.current.x, y = w->Label.current.y;
    bar.clickTool(option(0));
    EXPECT_EQ(w->Label.current.angle, G_AngleAdj(angle + 45000));
    EXPECT_EQ(itemAngle(), w->Label.current.angle);
    EXPECT_FALSE(option(0).checked());
    // The text turns where it stands.
    EXPECT_EQ(w->Label.current.x, x);
    EXPECT_EQ(w->Label.current.y, y);
    bar.clickTool(option(0));
    EXPECT_EQ(itemAngle(), G_AngleAdj(angle + 90000));
    // Option 10 pressed by program: the next pointer move ends the label without placing it.
    option(10).setChecked(true);
    double px = 0, py = 0;
    w->DesignToPixel(20 * kMm, 30 * kMm, px, py);
    emit w->ViewPicture->MouseMove(0, 0, float(px), float(py));
    EXPECT_EQ(w->ActiveToolOperation, 0);
    EXPECT_FALSE(option(10).checked());
    EXPECT_EQ(CountLabelItems(), 0);
}

// A grid finer than the zoom can show is drawn coarser: the message line and a beep tell it, and the grid box
// shows the grid on the screen; a grid that can be shown leaves the message line empty.
TEST_F(ThermalWindowTest, AGridTooFineForTheZoomIsCoarsenedAndTold) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    forms::CommandBar& bar = *w->atvTherm;
    // The whole board in view, where two millimetres can be drawn.
    bar.clickTool(*bar.findTool(QStringLiteral("M_ZoomAll")));
    bar.clickTool(*bar.findTool(QStringLiteral("ATB_Millimeters")));
    forms::Tool& grid = *bar.findTool(QStringLiteral("ATB_GridValue"));
    auto typeGrid = [&](const char* text) {
        testkit::typeInto(grid.combo(), QString::fromLatin1(text));
        testkit::pressKey(grid.combo(), os::vk::Return);
    };
    typeGrid("0.01");
    ASSERT_EQ(w->GridStep(), 1000);
    ASSERT_GT(w->view.ViewZoom, 1000);
    script.clearRecord();
    bar.clickTool(*bar.findTool(QStringLiteral("ATB_Grid")));
    ASSERT_TRUE(w->ShowGrid);
    EXPECT_TRUE(w->GridAdjusted);
    EXPECT_EQ(w->staMessage->panel(QStringLiteral("MSG"))->Text(),
              QStringLiteral(" Selected grid cannot be displayed in current precision. Grid adjusted"));
    int beeps = 0;
    for (const auto& shown : script.record()) beeps += shown.kind == ui::Shown::Kind::Beep;
    EXPECT_GE(beeps, 1);
    EXPECT_NE(grid.text(), QStringLiteral("0.010mm"));
    EXPECT_GT(shared::ZoomFromText(grid.text(), 0, 1), 1000) << grid.text().toStdString();
    // The step typed stays the grid asked for.
    EXPECT_EQ(w->GridStep(), 1000);
    // Two millimetres can be shown.
    typeGrid("2");
    w->RequestRedraw();
    EXPECT_FALSE(w->GridAdjusted);
    EXPECT_EQ(w->staMessage->panel(QStringLiteral("MSG"))->Text(), QStringLiteral(" "));
    EXPECT_EQ(grid.text(), QStringLiteral("2.000mm"));
}

// The page shows the board, the board notes, copper areas and dimensions while the view shows them, the
// temperature labels in the isotherm display and the legend while it is on, with a margin of 0.254 mm.
TEST_F(ThermalWindowTest, ThePrintedPageHoldsWhatTheViewShowsAroundTheBoard) {
    start();
    board();
    // Board notes far right of the board, above it.
    const int32_t notes = -200 - DB_CurHier();
    if (S_Symbol(notes) == 0) {
        ASSERT_EQ(S_CreateSymbol(notes, "@BRDNOTES"), notes);
    }
    ASSERT_GT(OA_Add(S_SymbolItemArray(notes), I_MakeText(90 * kMm, 70 * kMm, 0, 10, 10, "NOTE", 0, 15, 0)),
              0);
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    forms::CommandBar& bar = *w->atvTherm;
    auto click = [&](const char* name) { bar.clickTool(*bar.findTool(QLatin1String(name))); };
    auto printedExtent = [&] {
        std::array<int32_t, 4> extent{};
        script.onModalForm(QStringLiteral("OxlPreview"), [&](QWidget& d) {
            auto& preview = dynamic_cast<shared::OxlPreview&>(d);
            extent = preview.pageModel().Extents;
            preview.atvPrev->clickTool(
                *preview.atvPrev->band(QStringLiteral("Preview"))->tool(QStringLiteral("ATB_Close")));
        });
        click("M_Print");
        return extent;
    };
    const int32_t m = 25400;
    using Extent = std::array<int32_t, 4>;
    if (w->ShowNotes) click("M_Notes");
    ASSERT_FALSE(w->ShowNotes);
    EXPECT_EQ(printedExtent(), (Extent{-m, -m, 60 * kMm + m, 40 * kMm + m}));
    click("M_Notes");
    ASSERT_TRUE(w->ShowNotes);
    const Extent withNotes = printedExtent();
    EXPECT_EQ(withNotes[0], -m);
    EXPECT_EQ(withNotes[1], -m);
    EXPECT_GE(withNotes[2], 90 * kMm + m);
    EXPECT_GE(withNotes[3], 70 * kMm + m);
    click("M_Notes");
    // The legend right of the board, drawn or not: 55 mm high at least, level with the board's top.
    click("FT_Run");
    click("M_DBoardPal");
    ASSERT_TRUE(w->LegendShown);
    for (const char* display : {"M_DBoard", "M_DIso"}) {
        click(display);
        EXPECT_EQ(printedExtent(), (Extent{-m, 40 * kMm - 5500000 - m, 60 * kMm + 2400000 + m, 40 * kMm + m}))
            << display;
    }
}

// A new language relabels the menus, tools and bands from the new localisation table and builds the
// function tools from its profile; a language without the profile closes the window.
TEST_F(ThermalWindowTest, ALanguageChangeRelabelsTheBarsAndNeedsTheProfile) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    const auto german =
        switchLanguage(QStringLiteral("THMFSI.MEN"),
                       "O2KLOCAL 1\n48155\tGenauigkeit\n39138\tGenauigkeit w\xc3\xa4hlen\n9939\t&Datei\n"
                       "991252\tStandardleiste\n3903\tThermische Analyse starten\n");
    ASSERT_NE(german, nullptr);
    forms::CommandBar& bar = *w->atvTherm;
    auto& host = window().moduleHost();
    host.RouteCommand(QStringLiteral("O2KTHERM"), QStringLiteral("O2KTHERM,LZ"));
    ASSERT_FALSE(w->isUnloaded());
    const forms::Tool& zoom = *bar.findTool(QStringLiteral("ATB_ZoomValue"));
    EXPECT_EQ(zoom.toolTip(), QStringLiteral("Genauigkeit"));
    EXPECT_EQ(zoom.description(), QStringLiteral("Genauigkeit w\u00e4hlen"));
    EXPECT_EQ(bar.findTool(QStringLiteral("M_File"))->caption(), QStringLiteral("&Datei"));
    EXPECT_EQ(bar.findTool(QStringLiteral("M_Standard"))->caption(), QStringLiteral("Standardleiste"));
    EXPECT_EQ(bar.band(QStringLiteral("B_Standard"))->caption(), QStringLiteral("Standardleiste"));
    EXPECT_EQ(bar.findTool(QStringLiteral("mnuRunThmAnalysis"))->caption(),
              QStringLiteral("Thermische Analyse starten"));
    // Texts the table lacks stay English.
    EXPECT_EQ(bar.findTool(QStringLiteral("M_Print"))->caption(), QStringLiteral("&Print..."));
    EXPECT_EQ(bar.band(QStringLiteral("FunctionTools"))->toolCount(), 11);
    // Into a language without the profile: told, and the window closes.
    QDir(home()).mkpath(QStringLiteral("nolang"));
    shared::SetKernelPath(QStringLiteral("LANGUAGEPATH"), QDir(home()).filePath(QStringLiteral("nolang")));
    script.onMessageBox(ui::containing("Cant Read Menu Profile")).answer(ui::Answer::OK);
    host.RouteCommand(QStringLiteral("O2KTHERM"), QStringLiteral("O2KTHERM,LZ"));
    settle(50);
    EXPECT_EQ(host.moduleOf(QStringLiteral("O2KTHERM")), nullptr);
}

TEST_F(ThermalWindowTest, AMissingOrBrokenToolProfileClosesTheWindow) {
    start();
    board();
    QTemporaryDir lang;
    const QString before = shared::KernelPath(QStringLiteral("LANGUAGEPATH"));
    for (const char* content : {static_cast<const char*>(nullptr), "FSI,1,0,9,T,P\nFSIKEY,1,1\nENDMENU\n"}) {
        if (content) {
            QFile f(lang.filePath(QStringLiteral("THMFSI.MEN")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        shared::SetKernelPath(QStringLiteral("LANGUAGEPATH"), lang.path() + u'/');
        script.onMessageBox(ui::containing(QStringLiteral("Cant Read Menu Profile"))).answer(ui::Answer::OK);
        THMMAIN* w = openThermal();
        EXPECT_TRUE(w == nullptr || w->isUnloaded());
        settle(50);
        EXPECT_EQ(window().moduleHost().moduleOf(QStringLiteral("O2KTHERM")), nullptr);
        shared::SetKernelPath(QStringLiteral("LANGUAGEPATH"), before);
    }
}

TEST_F(ThermalWindowTest, RulersAndGridFrameTheView) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    const QRgb background = w->ViewPicture->BackColor() & 0xFFFFFF;
    const int h = w->ViewPicture->height();
    // The rulers are shown by default: the bottom ruler band covers the lower edge.
    ASSERT_TRUE(w->ShowRulers);
    EXPECT_NE(w->ViewPicture->Point(200, h - 5) & 0xFFFFFF, background);
    w->ViewPicture->composed().save(QDir::tempPath() + QStringLiteral("/thermwin_rulers.png"));
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_Ruler")));
    EXPECT_FALSE(w->ShowRulers);
    EXPECT_FALSE(w->atvTherm->findTool(QStringLiteral("ATB_Ruler"))->checked());
    EXPECT_EQ(w->ViewPicture->Point(200, h - 5) & 0xFFFFFF, background);
    // The grid puts its points on the empty view.
    const QImage before = w->ViewPicture->composed();
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("ATB_Grid")));
    EXPECT_TRUE(w->ShowGrid);
    EXPECT_NE(w->ViewPicture->composed(), before);
    // The ruler type is kept in the settings.
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("mnuCalRulerType2")));
    EXPECT_EQ(w->RulerType, 2);
    EXPECT_TRUE(w->atvTherm->findTool(QStringLiteral("mnuCalRulerType2"))->checked());
    window().moduleHost().RouteCommand(QStringLiteral("O2KTHERM"), QStringLiteral("O2KTHERM,EX"));
    settle(50);
    shr::SettingsService settings;
    settings.SetFileName(settingsFile());
    EXPECT_EQ(settings.ReadSetting(QStringLiteral("THERMAL"), QStringLiteral("RULER_TYPE"), {}),
              QStringLiteral("2"));
    EXPECT_TRUE(settings.ReadSetting(QStringLiteral("THERMAL"), QStringLiteral("VIEW"), {}).startsWith(u'0'));
}

// On a view kept mirrored (Mirror stored on) both rulers show, the vertical one at the left edge of the
// picture with its ticks and numbers, in every ruler type and both units. The ruler drawing measured its
// strip from the left edge towards larger x, which a mirrored view puts off the picture, so the vertical
// ruler and the bottom ruler's ticks were never seen.
TEST_F(ThermalWindowTest, TheRulersOfAMirroredViewStandAtTheLeftAndBottomEdges) {
    start();
    board();
    {
        shr::SettingsService settings;
        settings.SetFileName(settingsFile());
        settings.WriteSetting(QStringLiteral("THERMAL"), QStringLiteral("VIEW"),
                              QStringLiteral("1,0,0,0,0,1,0,1,0,0"));
    }
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->atvTherm->findTool(QStringLiteral("M_Mirror"))->checked());
    ASSERT_TRUE(w->ShowRulers);
    const QRgb background = w->ViewPicture->BackColor() & 0xFFFFFF;
    // The commonest colour of a region, and how many of its pixels differ from a colour.
    auto commonest = [&](QRect r) {
        std::map<QRgb, int> count;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) ++count[w->ViewPicture->Point(x, y) & 0xFFFFFF];
        return std::max_element(count.begin(), count.end(),
                                [](auto& a, auto& b) { return a.second < b.second; })
            ->first;
    };
    auto differing = [&](QRect r, QRgb from) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += (w->ViewPicture->Point(x, y) & 0xFFFFFF) != from;
        return n;
    };
    for (const char* unit : {"ATB_Inches", "ATB_Millimeters"}) {
        w->atvTherm->clickTool(*w->atvTherm->findTool(QLatin1String(unit)));
        for (int type = 0; type <= 3; ++type) {
            SCOPED_TRACE(std::string(unit) + " type " + std::to_string(type));
            if (type == 3)
                script.onModalForm(QStringLiteral("Oxlquery"), [](QWidget& d) {
                    auto& q = dynamic_cast<shared::Oxlquery&>(d);
                    testkit::typeInto(q.cboCombo, QStringLiteral("2"));
                    q.cmdAccept_Click();
                });
            w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("mnuCalRulerType%1").arg(type)));
            w->RequestRedraw();
            settle(20);
            const int W = w->ViewPicture->width(), H = w->ViewPicture->height();
            const QRect leftStrip(0, 10, 40, H - 60), rightStrip(W - 40, 10, 40, H - 60);
            const QRect bottomStrip(60, H - 30, W - 80, 30);
            const QRgb fill = commonest(leftStrip);
            EXPECT_NE(fill, background) << "no vertical ruler at the left edge";
            EXPECT_EQ(commonest(rightStrip), background) << "the vertical ruler stands at the right edge";
            EXPECT_EQ(commonest(bottomStrip), fill) << "no bottom ruler";
            // Ticks along the left edge and numbers beside them; ticks along the bottom edge.
            EXPECT_GT(differing(QRect(0, 10, 12, H - 60), fill), 20);
            EXPECT_GT(differing(QRect(13, 10, 26, H - 60), fill), 10);
            EXPECT_GT(differing(QRect(60, H - 12, W - 80, 11), fill), 20);
            if (type == 0)
                w->ViewPicture->composed().save(QDir::tempPath() +
                                                QStringLiteral("/thermwin_mirrored_rulers_%1.png").arg(unit));
        }
    }
    EXPECT_TRUE(script.pending().isEmpty());
}

TEST_F(ThermalWindowTest, OnlyOneProjectFileCanBeDroppedOnTheView) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    struct Case {
        QStringList files;
        int effect;
    } cases[] = {{{QStringLiteral("/jobs/X.opb")}, 1},
                 {{QStringLiteral("/jobs/a,b.OPB")}, 1},
                 {{QStringLiteral("/jobs/XOPB")}, 0},
                 {{QStringLiteral("/jobs/X.txt")}, 0},
                 {{QStringLiteral("/jobs/X.opb"), QStringLiteral("/jobs/Y.opb")}, 0}};
    for (const Case& c : cases) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& f : c.files) urls << QUrl::fromLocalFile(f);
        mime.setUrls(urls);
        forms::DataObject data(mime);
        int effect = -1;
        emit w->ViewPicture->OLEDragOver(data, effect, 1, 0, 10, 10, 0);
        EXPECT_EQ(effect, c.effect) << c.files.join(u' ').toStdString();
        if (c.effect == 0) {
            effect = -1;
            emit w->ViewPicture->OLEDragDrop(data, effect, 1, 0, 10, 10);
            EXPECT_EQ(effect, 0);
        }
    }
}

TEST_F(ThermalWindowTest, ZoomBoxScrollBarsAndRedrawModes) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    forms::CommandBar& bar = *w->atvTherm;
    auto tool = [&](const char* name) -> forms::Tool& { return *bar.findTool(QLatin1String(name)); };
    bar.clickTool(tool("ATB_Millimeters"));
    ASSERT_EQ(w->lengthUnit(), 1);
    // The scroll bars wait for View, Scroll Bars.
    EXPECT_FALSE(w->ViewHScroll->isVisible());
    EXPECT_FALSE(tool("M_SBars").checked());
    bar.clickTool(tool("M_SBars"));
    ASSERT_TRUE(w->ViewHScroll->isVisible());
    w->grab().save(QDir::tempPath() + QStringLiteral("/thermwin_window.png"));
    forms::Tool& zoomBox = tool("ATB_ZoomValue");
    EXPECT_EQ(zoomBox.text(), shared::ZoomValueText(w->view.ViewZoom, 1));
    auto typeZoom = [&](const char* text) {
        testkit::typeInto(zoomBox.combo(), QString::fromLatin1(text));
        testkit::pressKey(zoomBox.combo(), os::vk::Return);
    };
    const int32_t cx = w->view.ViewOriginX, cy = w->view.ViewOriginY;
    // The box in millimetres per pixel: clamped to 1 micrometre, and a box without a number keeps the zoom.
    struct Case {
        const char* text;
        int32_t zoom;
    } cases[] = {{"0.05", 5000}, {"0.001", 100}, {"0.0001", 100}, {"0.3", 30000}, {"abc", 30000}};
    for (const Case& c : cases) {
        typeZoom(c.text);
        EXPECT_EQ(w->view.ViewZoom, c.zoom) << c.text;
    }
    EXPECT_EQ(zoomBox.text(), QStringLiteral("0.300mm"));
    // The current mode keeps the centre.
    EXPECT_EQ(w->view.ViewOriginX, cx);
    EXPECT_EQ(w->view.ViewOriginY, cy);
    // Zoom down and up by the factor (2) about the centre; never finer than 100.
    bar.clickTool(tool("ATB_ZoomDn"));
    EXPECT_EQ(w->view.ViewZoom, 60000);
    bar.clickTool(tool("ATB_ZoomUp"));
    EXPECT_EQ(w->view.ViewZoom, 30000);
    EXPECT_EQ(w->view.ViewOriginX, cx);
    typeZoom("0.0015");
    bar.clickTool(tool("ATB_ZoomUp"));
    EXPECT_EQ(w->view.ViewZoom, 100);
    // An inch per pixel would show more than the drawing area: the paint zooms in until the area about fills
    // the view, and pulls the centre back so that the view stays inside it.
    typeZoom("25.4");
    const int pw = w->view.pictureWidth(), ph = w->view.pictureHeight();
    const int32_t fitted = int32_t(std::lround(440000000.0 / std::max(pw, ph)));
    EXPECT_EQ(w->view.ViewZoom, fitted);
    // (within a pixel)
    EXPECT_LE(std::abs(w->view.ViewOriginX) + pw / 2.0 * fitted, 220000000.0 + fitted);
    EXPECT_LE(std::abs(w->view.ViewOriginY) + ph / 2.0 * fitted, 220000000.0 + fitted);
    typeZoom("0.3");

    // One small step of the scroll bar moves the centre by 100 x 6875 units and repaints.
    int paints = w->paintCount;
    const int h0 = w->ViewHScroll->value();
    w->ViewHScroll->setValue(h0 + 100);
    settle();
    EXPECT_EQ(w->view.ViewOriginX, (h0 + 100) * 6875);
    EXPECT_GT(w->paintCount, paints);
    w->ViewVScroll->setValue(w->ViewVScroll->value() - 100);
    EXPECT_EQ(w->view.ViewOriginY, w->ViewVScroll->value() * 6875);

    // Center: the design origin in the middle, the bars at 0.
    bar.clickTool(tool("ATB_Center"));
    EXPECT_EQ(w->view.ViewOriginX, 0);
    EXPECT_EQ(w->view.ViewOriginY, 0);
    EXPECT_EQ(w->ViewHScroll->value(), 0);
    EXPECT_EQ(w->view.RedrawMode, 1);
    // Component: the named component in the middle; an unknown name says so and moves nothing.
    answerQuery(script, QStringLiteral("U1"));
    bar.clickTool(tool("ATB_Component"));
    EXPECT_EQ(w->view.ViewOriginX, 40 * kMm);
    EXPECT_EQ(w->view.ViewOriginY, -20 * kMm);
    EXPECT_EQ(w->view.ViewZoom, 30000);
    answerQuery(script, QStringLiteral("Z99"));
    script.onMessageBox(ui::containing(QStringLiteral("Z99"))).answer(ui::Answer::OK);
    bar.clickTool(tool("ATB_Redraw"));
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u' ').toStdString();
    EXPECT_EQ(w->view.ViewOriginX, 40 * kMm);
    // Board: the board fitted, the rulers kept clear.
    bar.clickTool(tool("ATB_Board"));
    const shared::FitResult fit = shared::FitFrame(KRect{0, 0, 60 * kMm, 40 * kMm}, w->view.pictureWidth(),
                                                   w->view.pictureHeight(), true, 0);
    EXPECT_EQ(w->view.ViewZoom, fit.zoom);
    EXPECT_EQ(w->view.ViewOriginX, fit.originX);
    EXPECT_EQ(w->view.ViewOriginY, fit.originY);
    // Tab shows the other view and Tab again this one.
    const int32_t boardZoom = w->view.ViewZoom;
    w->view.CentreOn(0, 0);
    testkit::pressKey(w->ViewPicture, os::vk::Tab);
    const int32_t otherZoom = w->view.ViewZoom;
    testkit::pressKey(w->ViewPicture, os::vk::Tab);
    EXPECT_EQ(w->view.ViewZoom, boardZoom);
    EXPECT_EQ(w->view.ViewOriginX, 0);
    Q_UNUSED(otherZoom);
    // Shift+U and Shift+D zoom about the pointer; Space centres there.
    double px = 0, py = 0;
    w->DesignToPixel(15 * kMm, 12 * kMm, px, py);
    emit w->ViewPicture->MouseMove(0, 0, float(px), float(py));
    testkit::pressKey(w->ViewPicture, 'U', os::shift::Shift);
    const int32_t zoomedIn = w->view.ViewZoom;
    EXPECT_NEAR(zoomedIn, boardZoom / 2.0, 0.5);
    EXPECT_NEAR(w->view.ViewOriginX, 15 * kMm, boardZoom);
    testkit::pressKey(w->ViewPicture, 'D', os::shift::Shift);
    EXPECT_EQ(w->view.ViewZoom, 2 * zoomedIn);
    // View, Scroll Bars hides and shows them.
    bar.clickTool(tool("M_SBars"));
    EXPECT_FALSE(w->ViewHScroll->isVisible());
    EXPECT_FALSE(w->ViewVScroll->isVisible());
    bar.clickTool(tool("M_SBars"));
    EXPECT_TRUE(w->ViewVScroll->isVisible());
}

TEST_F(ThermalWindowTest, BoxZoomAndBoxCopy) {
    THMMAIN* w = openSnappingToWholeMillimetres();
    ASSERT_NE(w, nullptr);
    forms::CommandBar& bar = *w->atvTherm;
    auto tool = [&](const char* name) -> forms::Tool& { return *bar.findTool(QLatin1String(name)); };
    auto pixel = [&](int32_t x, int32_t y) { return pixelOf(*w, x, y); };
    auto move = [&](QPoint p, int shift = 0) {
        emit w->ViewPicture->MouseMove(0, shift, float(p.x()), float(p.y()));
    };
    auto release = [&](QPoint p) { QTest::mouseClick(w->ViewPicture, Qt::LeftButton, {}, p); };

    // The block zoom tool arms the box; the first click anchors it, the box follows the pointer.
    bar.clickTool(tool("ATB_BlockZoom"));
    EXPECT_TRUE(tool("ATB_BlockZoom").checked());
    EXPECT_TRUE(w->staMessage->panel(QStringLiteral("MSG"))->Text().contains(QStringLiteral("Box Zoom")));
    release(pixel(10 * kMm + 3000, 10 * kMm - 2000));
    ASSERT_EQ(w->ActiveToolOperation, 99);
    EXPECT_FALSE(tool("ATB_BlockZoom").checked());
    EXPECT_EQ(w->view.BoxAnchorX, 10 * kMm);
    move(pixel(30 * kMm, 15 * kMm));
    EXPECT_FALSE(w->ViewPicture->previewGroup().isEmpty());
    EXPECT_EQ(w->staMessage->panel(QStringLiteral("MSG"))->Text(), QStringLiteral(" Block: 20.000 x5.000mm"));
    move(pixel(30 * kMm, 20 * kMm));
    EXPECT_EQ(w->view.BoxHeight, -10 * kMm);
    w->grab().save(QDir::tempPath() + QStringLiteral("/thermwin_box.png"));
    // The release zooms to the box: its middle in the centre.
    release(pixel(30 * kMm, 20 * kMm));
    EXPECT_EQ(w->ActiveToolOperation, 0);
    EXPECT_EQ(w->view.ViewOriginX, 20 * kMm);
    EXPECT_EQ(w->view.ViewOriginY, -15 * kMm);
    const int32_t raw =
        compat::Nearest(std::max(20.0 * kMm / w->view.pictureWidth(), 10.0 * kMm / w->view.pictureHeight()));
    EXPECT_EQ(w->view.ViewZoom, shared::ZoomFromText(shared::ZoomValueText(raw, 1), 0, 1));
    EXPECT_TRUE(w->ViewPicture->previewGroup().isEmpty());

    // Escape disarms a box zoom that has not begun; during a box it cancels the box without zooming.
    bar.clickTool(tool("ATB_BlockZoom"));
    testkit::pressKey(w->ViewPicture, os::vk::Escape);
    EXPECT_FALSE(w->BoxZoomPending);
    EXPECT_FALSE(tool("ATB_BlockZoom").checked());
    const int32_t zoom = w->view.ViewZoom;
    testkit::pressKey(w->ViewPicture, 'B', os::shift::Shift);
    EXPECT_TRUE(w->BoxZoomPending);
    release(pixel(12 * kMm, 12 * kMm));
    move(pixel(25 * kMm, 18 * kMm));
    testkit::pressKey(w->ViewPicture, os::vk::Escape);
    EXPECT_EQ(w->ActiveToolOperation, 0);
    EXPECT_EQ(w->view.ViewZoom, zoom);

    // Box copy (Shift+S): the screen rectangle between the corners, whichever way it was drawn.
    QGuiApplication::clipboard()->clear();
    testkit::pressKey(w->ViewPicture, 'S', os::shift::Shift);
    EXPECT_TRUE(w->BoxCopyPending);
    const QPoint a = pixel(25 * kMm, 18 * kMm), b = pixel(15 * kMm, 12 * kMm);
    release(a);
    ASSERT_EQ(w->ActiveToolOperation, 99);
    move(b);
    release(b);
    EXPECT_FALSE(w->BoxCopyPending);
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(std::abs(a.x() - b.x()), std::abs(a.y() - b.y())));
    // File, Copy Screen to Clipboard: the whole picture.
    bar.clickTool(tool("M_Scopy"));
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), w->ViewPicture->size());
}

TEST_F(ThermalWindowTest, GridSnapPositionReadOutAndReferencePoint) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    forms::CommandBar& bar = *w->atvTherm;
    auto tool = [&](const char* name) -> forms::Tool& { return *bar.findTool(QLatin1String(name)); };
    bar.clickTool(tool("ATB_Millimeters"));
    // Snap and grid boxes in millimetres; a step beyond an inch beeps and the old step comes back.
    forms::Tool& snap = tool("ATB_SnapValue");
    forms::Tool& grid = tool("ATB_GridValue");
    EXPECT_TRUE(snap.text().endsWith(QStringLiteral("mm")));
    auto typeStep = [&](forms::Tool& box, const char* text) {
        testkit::typeInto(box.combo(), QString::fromLatin1(text));
        testkit::pressKey(box.combo(), os::vk::Return);
    };
    typeStep(snap, "0.5");
    EXPECT_EQ(w->SnapStep(), 50000);
    EXPECT_EQ(snap.text(), QStringLiteral("0.500mm"));
    script.clearRecord();
    typeStep(snap, "30");
    EXPECT_EQ(w->SnapStep(), 50000);
    EXPECT_EQ(snap.text(), QStringLiteral("0.500mm"));
    ASSERT_FALSE(script.record().empty());
    EXPECT_EQ(script.record().back().kind, ui::Shown::Kind::Beep);
    typeStep(grid, "2");
    EXPECT_EQ(w->GridStep(), 2 * kMm);
    // Inches: the boxes are written again in the new unit.
    bar.clickTool(tool("ATB_Inches"));
    EXPECT_EQ(grid.text(), shared::LengthText(2 * kMm, 0));
    EXPECT_TRUE(grid.text().endsWith(u'"'));
    bar.clickTool(tool("ATB_Millimeters"));

    // The position read-out of the position band: X and Y, or the distance, from the chosen origin.
    auto moveTo = [&](int32_t x, int32_t y) {
        double px = 0, py = 0;
        w->DesignToPixel(x, y, px, py);
        emit w->ViewPicture->MouseMove(0, 0, float(px), float(py));
        return std::pair<int32_t, int32_t>(w->view.LastPointX, w->view.LastPointY);
    };
    auto [x, y] = moveTo(25 * kMm, 10 * kMm);
    EXPECT_EQ(tool("ATB_XPos").caption(), QStringLiteral("X= ") + shared::LengthText(x, 1));
    EXPECT_EQ(tool("ATB_YPos").caption(), QStringLiteral("Y= ") + shared::LengthText(y, 1));
    bar.clickTool(tool("ATB_Distance"));
    EXPECT_TRUE(w->ShowDistance);
    EXPECT_EQ(tool("ATB_XPos").caption(),
              QStringLiteral("D= ") + shared::LengthText(std::hypot(float(x), float(y)), 1));
    EXPECT_EQ(tool("ATB_YPos").caption(), QString());
    bar.clickTool(tool("ATB_Distance"));
    EXPECT_TRUE(w->ShowDistance);
    bar.clickTool(tool("ATB_XY"));
    EXPECT_FALSE(w->ShowDistance);

    // The reference point at the pointer (Shift+P), and the read-out counted from it.
    std::tie(x, y) = moveTo(20 * kMm, 30 * kMm);
    testkit::pressKey(w->ViewPicture, 'P', os::shift::Shift);
    ASSERT_TRUE(w->MarkRecords[3].Shown);
    EXPECT_EQ(w->MarkRecords[3].X, x);
    EXPECT_EQ(w->MarkRecords[3].Y, y);
    {
        // The mark is drawn: the picture changed around the point.
        double px = 0, py = 0;
        w->DesignToPixel(x, y, px, py);
        bool lit = false;
        for (int d = 2; d <= 8 && !lit; ++d)
            lit = (w->ViewPicture->Point(int(px), int(py) - d) & 0xFFFFFF) !=
                  (w->ViewPicture->BackColor() & 0xFFFFFF);
        EXPECT_TRUE(lit);
    }
    w->grab().save(QDir::tempPath() + QStringLiteral("/thermwin_refpoint.png"));
    bar.clickTool(tool("M_XYMeasure2"));
    EXPECT_TRUE(tool("M_XYMeasure2").checked());
    EXPECT_FALSE(tool("M_XYMeasure0").checked());
    moveTo(x + 3 * kMm, y - 4 * kMm);
    EXPECT_EQ(tool("ATB_XPos").caption(), QStringLiteral("X= 3.000mm"));
    EXPECT_EQ(tool("ATB_YPos").caption(), QStringLiteral("Y= -4.000mm"));
    // Board datum: the corner of the board outline.
    bar.clickTool(tool("M_XYMeasure1"));
    moveTo(2 * kMm, 1 * kMm);
    EXPECT_EQ(tool("ATB_XPos").caption(), QStringLiteral("X= ") + shared::LengthText(w->view.LastPointX, 1));
    // A second Shift+P takes the reference point away, wherever the pointer is.
    testkit::pressKey(w->ViewPicture, 'P', os::shift::Shift);
    EXPECT_FALSE(w->MarkRecords[3].Shown);
    // Typed: 10,20,D is 10 mm right and 20 mm above the board datum; too few fields beep.
    answerQuery(script, QStringLiteral("10,20,D"));
    testkit::pressKey(w->ViewPicture, 'R', os::shift::Shift);
    ASSERT_TRUE(w->MarkRecords[3].Shown);
    EXPECT_EQ(w->MarkRecords[3].X, 10 * kMm);
    EXPECT_EQ(w->MarkRecords[3].Y, 20 * kMm);
    testkit::pressKey(w->ViewPicture, 'R', os::shift::Shift);  // takes it away
    answerQuery(script, QStringLiteral("10"));
    testkit::pressKey(w->ViewPicture, 'R', os::shift::Shift);
    EXPECT_FALSE(w->MarkRecords[3].Shown);
    EXPECT_TRUE(script.pending().isEmpty());
    // Shift+O suspends snapping and Shift+O resumes it; the button shows it.
    EXPECT_TRUE(tool("ATB_Snap").checked());
    testkit::pressKey(w->ViewPicture, 'O', os::shift::Shift);
    EXPECT_TRUE(w->SnapSuspended);
    EXPECT_FALSE(tool("ATB_Snap").checked());
    testkit::pressKey(w->ViewPicture, 'O', os::shift::Shift);
    EXPECT_FALSE(w->SnapSuspended);
}

TEST_F(ThermalWindowTest, ThePointerIsReadOnlyOverAFocusedCurrentViewAndShiftPressAnchorsOnTheSnapStep) {
    THMMAIN* w = openSnappingToWholeMillimetres();
    ASSERT_NE(w, nullptr);
    forms::CommandBar& bar = *w->atvTherm;
    auto tool = [&](const char* name) -> forms::Tool& { return *bar.findTool(QLatin1String(name)); };
    auto pixel = [&](int32_t x, int32_t y) { return pixelOf(*w, x, y); };
    auto move = [&](QPoint p) { emit w->ViewPicture->MouseMove(0, 0, float(p.x()), float(p.y())); };
    const QPoint offGrid = pixel(20 * kMm + 30000, 10 * kMm - 40000);

    // Shift with the left button: the box anchor at the press, on the snap step; no operation starts.
    QTest::mousePress(w->ViewPicture, Qt::LeftButton, Qt::ShiftModifier, offGrid);
    EXPECT_EQ(w->view.BoxAnchorX, 20 * kMm);
    EXPECT_EQ(w->view.BoxAnchorY, 10 * kMm);
    QTest::mouseRelease(w->ViewPicture, Qt::LeftButton, Qt::ShiftModifier, offGrid);
    EXPECT_EQ(w->ActiveToolOperation, 0);
    // With snapping suspended (Shift+O) the anchor and the reference point of Shift+G are the pointer
    // itself; snapping on again, Shift+G puts the reference point on the step.
    testkit::pressKey(w->ViewPicture, 'O', os::shift::Shift);
    ASSERT_TRUE(w->SnapSuspended);
    QTest::mousePress(w->ViewPicture, Qt::LeftButton, Qt::ShiftModifier, offGrid);
    QTest::mouseRelease(w->ViewPicture, Qt::LeftButton, Qt::ShiftModifier, offGrid);
    EXPECT_EQ(w->view.BoxAnchorX, w->view.LastPointX);
    ASSERT_NE(w->view.LastPointX % kMm, 0);
    move(offGrid);
    testkit::pressKey(w->ViewPicture, 'G', os::shift::Shift);
    ASSERT_TRUE(w->MarkRecords[3].Shown);
    EXPECT_EQ(w->MarkRecords[3].X, w->view.LastPointX);
    EXPECT_EQ(w->MarkRecords[3].Y, w->view.LastPointY);
    testkit::pressKey(w->ViewPicture, 'G', os::shift::Shift);  // takes it away
    testkit::pressKey(w->ViewPicture, 'O', os::shift::Shift);
    testkit::pressKey(w->ViewPicture, 'G', os::shift::Shift);
    ASSERT_TRUE(w->MarkRecords[3].Shown);
    EXPECT_EQ(w->MarkRecords[3].X, 20 * kMm);
    EXPECT_EQ(w->MarkRecords[3].Y, 10 * kMm);

    // While the keyboard works in the zoom box, moves over the view read nothing.
    const int32_t x0 = w->view.LastPointX;
    const QString read0 = tool("ATB_XPos").caption();
    tool("ATB_ZoomValue").combo()->setFocus();
    move(pixel(40 * kMm, 30 * kMm));
    EXPECT_EQ(w->view.LastPointX, x0);
    EXPECT_EQ(tool("ATB_XPos").caption(), read0);
    w->ViewPicture->setFocus();
    move(pixel(40 * kMm, 30 * kMm));
    EXPECT_NE(w->view.LastPointX, x0);
    EXPECT_NE(tool("ATB_XPos").caption(), read0);

    // A new size of the view: moves and releases wait for the paint that shows it.
    const int32_t x1 = w->view.LastPointX;
    w->resize(w->width() + 60, w->height() + 40);
    ASSERT_TRUE(w->IgnorePointer);
    move(pixel(10 * kMm, 10 * kMm));
    EXPECT_EQ(w->view.LastPointX, x1);
    testkit::pressKey(w->ViewPicture, 'B', os::shift::Shift);
    QTest::mouseClick(w->ViewPicture, Qt::LeftButton, {}, pixel(10 * kMm, 10 * kMm));
    EXPECT_EQ(w->ActiveToolOperation, 0);
    EXPECT_TRUE(w->BoxZoomPending);
    settle();
    w->RequestRedraw();
    EXPECT_FALSE(w->IgnorePointer);
    QTest::mouseClick(w->ViewPicture, Qt::LeftButton, {}, pixel(10 * kMm, 10 * kMm));
    EXPECT_EQ(w->ActiveToolOperation, 99);
    testkit::pressKey(w->ViewPicture, os::vk::Escape);
}

TEST_F(ThermalWindowTest, KeysOfTheView) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    auto moveTo = [&](int32_t x, int32_t y) {
        double px = 0, py = 0;
        w->DesignToPixel(x, y, px, py);
        emit w->ViewPicture->MouseMove(0, 0, float(px), float(py));
    };
    const int32_t zoom = w->view.ViewZoom;
    // Space centres on the pointer at the same zoom.
    moveTo(20 * kMm, 30 * kMm);
    const int32_t px = w->view.LastPointX, py = w->view.LastPointY;
    testkit::pressKey(w->ViewPicture, os::vk::Space);
    EXPECT_EQ(w->view.ViewOriginX, px);
    EXPECT_EQ(w->view.ViewOriginY, -py);
    EXPECT_EQ(w->view.ViewZoom, zoom);
    // Home: on the reference point while it is shown, else on the board datum.
    moveTo(50 * kMm, 10 * kMm);
    testkit::pressKey(w->ViewPicture, 'P', os::shift::Shift);
    ASSERT_TRUE(w->MarkRecords[3].Shown);
    moveTo(5 * kMm, 5 * kMm);
    testkit::pressKey(w->ViewPicture, os::vk::Home);
    EXPECT_EQ(w->view.ViewOriginX, w->MarkRecords[3].X);
    EXPECT_EQ(w->view.ViewOriginY, -w->MarkRecords[3].Y);
    testkit::pressKey(w->ViewPicture, 'P', os::shift::Shift);
    testkit::pressKey(w->ViewPicture, os::vk::Home);
    EXPECT_EQ(w->view.ViewOriginX, 0);
    EXPECT_EQ(w->view.ViewOriginY, 0);
    // Ctrl+Home fits the board and keeps the zoom mode.
    testkit::pressKey(w->ViewPicture, os::vk::Home, os::shift::Ctrl);
    const shared::FitResult fit = shared::FitFrame(KRect{0, 0, 60 * kMm, 40 * kMm}, w->view.pictureWidth(),
                                                   w->view.pictureHeight(), true, 0);
    EXPECT_EQ(w->view.ViewZoom, fit.zoom);
    EXPECT_EQ(w->view.ViewOriginX, fit.originX);
    EXPECT_EQ(w->view.RedrawMode, 0);
    // An arrow key at the edge of the view leaves the pointer on the edge pixel.
    emit w->ViewPicture->MouseMove(0, 0, 0.0f, 40.0f);
    testkit::pressKey(w->ViewPicture, os::vk::Left);
    EXPECT_EQ(w->view.LastPixelX, 0.0);
    testkit::pressKey(w->ViewPicture, os::vk::Right);
    EXPECT_EQ(w->view.LastPixelX, 1.0);
    // Enter with Shift clicks where the pointer is: an armed box zoom takes it as its first corner.
    testkit::pressKey(w->ViewPicture, 'B', os::shift::Shift);
    moveTo(10 * kMm, 10 * kMm);
    testkit::pressKey(w->ViewPicture, os::vk::Return, os::shift::Shift);
    EXPECT_EQ(w->ActiveToolOperation, 99);
    testkit::pressKey(w->ViewPicture, os::vk::Escape);
    EXPECT_EQ(w->ActiveToolOperation, 0);
    // Plain Enter clicks nothing.
    testkit::pressKey(w->ViewPicture, 'B', os::shift::Shift);
    testkit::pressKey(w->ViewPicture, os::vk::Return);
    EXPECT_EQ(w->ActiveToolOperation, 0);
    EXPECT_TRUE(w->BoxZoomPending);
}

// The coloured board behind the Component parameters dialog: a repaint of the view while the dialog is up,
// while its "Out of Range" note stands over it and after it has closed draws the whole map again.
TEST_F(ThermalWindowTest, TheMapIsDrawnWholeBehindTheComponentDialogAndItsNote) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    forms::CommandBar& bar = *w->atvTherm;
    bar.clickTool(*bar.findTool(QStringLiteral("FT_Run")));
    ASSERT_TRUE(w->HasResult());
    bar.clickTool(*bar.findTool(QStringLiteral("M_DBoard")));
    settle(20);
    const QImage map = w->ViewPicture->composed();
    const QRgb background = w->ViewPicture->BackColor() & 0xFFFFFF;
    int coloured = 0;
    for (int y = 0; y < map.height(); y += 2)
        for (int x = 0; x < map.width(); x += 2) coloured += (map.pixel(x, y) & 0xFFFFFF) != background;
    ASSERT_GT(coloured, 1000) << "no map drawn";
    auto redrawn = [&] {
        const int paints = w->paintCount;
        w->RequestRedraw();
        EXPECT_GT(w->paintCount, paints);
        return w->ViewPicture->composed() == map;
    };
    bool underDialog = false, underNote = false;
    script
        .onMessageBox(ui::Matcher{[&](const ui::Shown& shown) {
                                      if (!shown.text.contains(QLatin1String("Out of Range"))) return false;
                                      underNote = redrawn();
                                      return true;
                                  },
                                  QStringLiteral("the note, with a repaint behind it")})
        .answer(ui::Answer::OK);
    script.onModalForm(QStringLiteral("frmCmpThmParams"), [&](QWidget& d) {
        auto& f = dynamic_cast<frmCmpThmParams&>(d);
        QApplication::processEvents();
        underDialog = redrawn();
        testkit::simulateEdit(*f.ogrdCmpThmParams, 3, 1, QStringLiteral("-5"));
        QTest::mouseClick(f.cmdCancel, Qt::LeftButton);
    });
    bar.clickTool(*bar.findTool(QStringLiteral("3001")));
    double px = 0, py = 0;
    w->DesignToPixel(40 * kMm, 20 * kMm, px, py);
    QTest::mouseClick(w->ViewPicture, Qt::LeftButton, {}, QPoint(int(px), int(py)));
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u' ').toStdString();
    EXPECT_TRUE(underDialog);
    EXPECT_TRUE(underNote);
    EXPECT_TRUE(redrawn());
}

// The current layer (2) switched off in the active layers dialog: drawn on top of the others it is shown all
// the same, and every order, a stack with it on top too, leaves the layers (the project's layer flags) as the
// user set them.
TEST_F(ThermalWindowTest, EveryLayerOrderLeavesTheLayersAsTheUserSetThem) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    forms::CommandBar& bar = *w->atvTherm;
    auto tool = [&](const char* name) -> forms::Tool& { return *bar.findTool(QLatin1String(name)); };
    auto layers = [] {
        uint32_t bits = 0;
        std::memcpy(&bits, E_SysTable(11), 4);
        return bits;
    };
    bool shownInDialog = true;
    auto layerTwoInDialog = [&](bool switchOff) {
        script.onModalForm(QStringLiteral("THMACTIV"), [&, switchOff](QWidget& d) {
            auto& dlg = dynamic_cast<THMACTIV&>(d);
            forms::O2kGrid& g = *dlg.ogrdF_Layer;
            shownInDialog = g.CellChecked(2, 3);
            if (switchOff && shownInDialog)
                QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.cellRect(3, 2).center());
            QTest::mouseClick(switchOff ? dlg.cmdAccept : dlg.cmdCancel, Qt::LeftButton);
        });
        bar.clickTool(tool("M_ActiveLayers"));
        EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u' ').toStdString();
    };
    layerTwoInDialog(true);
    const uint32_t off = layers();
    ASSERT_EQ(off & 4u, 0u);
    ASSERT_NE(off, 0u);
    struct Case {
        const char* click;
        int order;
        uint32_t expected;
    } cases[] = {{"M_PlayerTop", 1, off}, {"M_LayerSq", 3, off}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click);
        const int paints = w->paintCount;
        bar.clickTool(tool(c.click));
        ASSERT_EQ(w->LayerOrder, c.order);
        EXPECT_GT(w->paintCount, paints);
        EXPECT_EQ(layers(), c.expected);
    }
    w->RequestRedraw();
    EXPECT_EQ(layers(), off);
    layerTwoInDialog(false);
    EXPECT_FALSE(shownInDialog);
    // Stacked without the current layer on top: layer 2 stays off.
    bar.clickTool(tool("M_PlayerTop"));
    ASSERT_EQ(w->LayerOrder, 2);
    w->RequestRedraw();
    EXPECT_EQ(layers(), off);
}

TEST_F(ThermalWindowTest, LayoutViewSwitchesAreKept) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    forms::CommandBar& bar = *w->atvTherm;
    auto tool = [&](const char* name) -> forms::Tool& { return *bar.findTool(QLatin1String(name)); };
    // The whole board in view, its centre in the middle of the picture.
    bar.clickTool(tool("M_ZoomAll"));
    struct Case {
        const char* menu;
        const char* button;
    } cases[] = {{"M_Nodes", "ATB_Nodes"},        {"M_Ratsnest", "ATB_Ratsnets"},
                 {"M_Dims", "ATB_Dimension"},     {"M_TrueSize", "ATB_TrueSize"},
                 {"M_PadFrame", "ATB_PadFrames"}, {"M_Copper", "ATB_ViewCopper"},
                 {"M_Notes", "ATB_Notes"},        {"M_Mirror", "ATB_Mirror"}};
    // Each switch turns over, menu item and button together (copper is on to begin with).
    for (const Case& c : cases) {
        const bool before = tool(c.menu).checked();
        EXPECT_EQ(before, QLatin1String(c.menu) == u"M_Copper") << c.menu;
        bar.clickTool(tool(c.button));
        EXPECT_EQ(tool(c.menu).checked(), !before) << c.menu;
        EXPECT_EQ(tool(c.button).checked(), !before) << c.button;
    }
    EXPECT_EQ(w->ShowNodes, 1);
    EXPECT_EQ(w->ShowRatsnest, 1);
    EXPECT_TRUE(w->ShowDimensions);
    // Stacked layers, the current one on top: the same board, drawn layer by layer, and the kernel's visible
    // layers as they were.
    uint8_t layersBefore[4];
    std::memcpy(layersBefore, E_SysTable(11), 4);
    const QImage drawn = w->ViewPicture->composed();
    const int paints = w->paintCount;
    bar.clickTool(tool("M_LayerSq"));
    bar.clickTool(tool("M_PlayerTop"));
    EXPECT_TRUE(tool("M_LayerSq").checked());
    EXPECT_TRUE(tool("M_PlayerTop").checked());
    EXPECT_GT(w->paintCount, paints);
    EXPECT_EQ(std::memcmp(layersBefore, E_SysTable(11), 4), 0);
    EXPECT_EQ(w->ViewPicture->composed(), drawn);
    // The mirrored view (switched on above) reads the pointer mirrored: a point maps back to itself, and a
    // point right of the centre lies left of the picture's middle.
    ASSERT_TRUE(tool("M_Mirror").checked());
    double mx = 0, my = 0;
    w->DesignToPixel(w->view.ViewOriginX + 10 * kMm, 20 * kMm, mx, my);
    EXPECT_LT(mx, w->view.pictureWidth() / 2.0);
    int32_t bx = 0, by = 0;
    w->PixelToDesign(mx, my, bx, by);
    EXPECT_NEAR(bx, w->view.ViewOriginX + 10 * kMm, 1);
    EXPECT_NEAR(by, 20 * kMm, 1);
    // The board's left edge is drawn where the mirrored mapping puts it.
    w->DesignToPixel(0, 20 * kMm, mx, my);
    bool edge = false;
    for (int d = -1; d <= 1 && !edge; ++d)
        edge = (w->ViewPicture->Point(int(std::lround(mx)) + d, int(my)) & 0xFFFFFF) !=
               (w->ViewPicture->BackColor() & 0xFFFFFF);
    EXPECT_TRUE(edge);
    EXPECT_GT(mx, w->view.pictureWidth() / 2.0);
    // Tool tips, and the bands of View, Toolbars.
    ASSERT_TRUE(tool("ATB_ToolTip").checked());
    bar.clickTool(tool("M_Tooltip"));
    EXPECT_FALSE(tool("ATB_ToolTip").checked());
    EXPECT_TRUE(tool("M_Position").checked());
    bar.clickTool(tool("M_Position"));
    EXPECT_FALSE(bar.band(QStringLiteral("B_Position"))->visible());
    EXPECT_FALSE(tool("M_Position").checked());
    bar.clickTool(tool("M_Position"));
    EXPECT_TRUE(bar.band(QStringLiteral("B_Position"))->visible());
    // Nodes off again, from the menu.
    bar.clickTool(tool("M_Nodes"));
    EXPECT_EQ(w->ShowNodes, 0);
    EXPECT_FALSE(tool("ATB_Nodes").checked());
    window().moduleHost().RouteCommand(QStringLiteral("O2KTHERM"), QStringLiteral("O2KTHERM,EX"));
    settle(50);
    shr::SettingsService settings;
    settings.SetFileName(settingsFile());
    const QStringList v =
        settings.ReadSetting(QStringLiteral("THERMAL"), QStringLiteral("VIEW"), {}).split(u',');
    ASSERT_EQ(v.size(), 10);
    // Ruler, true size, pad frames, nodes, ratsnest, copper, notes, mirror, dimensions, monochrome.
    EXPECT_EQ(v.mid(1, 8).join(u','), QStringLiteral("1,1,0,1,0,1,1,1"));
    // The next start takes them again.
    THMMAIN* again = openThermal();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ShowRatsnest, 1);
    EXPECT_TRUE(again->ShowDimensions);
    EXPECT_TRUE(again->atvTherm->findTool(QStringLiteral("ATB_Ratsnets"))->checked());
    EXPECT_TRUE(again->atvTherm->findTool(QStringLiteral("M_Mirror"))->checked());
    EXPECT_TRUE(again->ShowNotes);
}

QImage statusPicture(const char* name) {
    return QImage(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/pictures"))
                      .filePath(QString::fromLatin1(name)))
        .convertToFormat(QImage::Format_ARGB32);
}

QImage panelPicture(THMMAIN& w) {
    return w.staMessage->panel(QStringLiteral("BUSY"))
        ->Picture()
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// The status bar: the resting picture, "Esc" that cancels as the Esc key does, and the busy picture while a
// command runs.
TEST_F(ThermalWindowTest, TheStatusBarShowsTheBusySignAndItsEscPanelCancels) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    const QImage normal = statusPicture("ST_NORMAL.png"), busy = statusPicture("ST_BUSY.png");
    ASSERT_FALSE(normal.isNull());
    ASSERT_NE(normal, busy);
    QStringList keys;
    for (int i = 1; i <= 3; ++i) keys << w->staMessage->panel(i)->Key;
    EXPECT_EQ(keys.join(u','), QStringLiteral("BUSY,ESC,MSG"));
    EXPECT_EQ(panelPicture(*w), normal);
    forms::StatusBar::Panel* esc = w->staMessage->panel(QStringLiteral("ESC"));
    EXPECT_EQ(esc->Text(), QStringLiteral("Esc"));
    EXPECT_EQ(esc->label()->toolTip(), QStringLiteral("Click to cancel current operation"));

    // A command that waits for its dialog shows the busy sign until it is done.
    bool busySeen = false;
    script.onModalForm(QStringLiteral("THMACTIV"), [&](QWidget& d) {
        busySeen = panelPicture(*w) == busy;
        QTest::mouseClick(dynamic_cast<THMACTIV&>(d).cmdCancel, Qt::LeftButton);
    });
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_ActiveLayers")));
    EXPECT_TRUE(busySeen);
    EXPECT_EQ(panelPicture(*w), normal);

    // "Esc" ends an armed box zoom, as the Esc key does; a press elsewhere on the status bar raises it again.
    testkit::pressKey(w->ViewPicture, 'B', os::shift::Shift);
    ASSERT_TRUE(w->BoxZoomPending);
    QTest::mouseClick(esc->label(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(w->BoxZoomPending);
    EXPECT_FALSE(w->atvTherm->findTool(QStringLiteral("ATB_BlockZoom"))->checked());
    EXPECT_EQ(esc->label()->frameShadow(), QFrame::Sunken);
    QTest::mouseClick(w->staMessage->panel(QStringLiteral("MSG"))->label(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(esc->label()->frameShadow(), QFrame::Raised);
    // A running pointer operation is cancelled by it too.
    testkit::pressKey(w->ViewPicture, 'B', os::shift::Shift);
    QTest::mouseClick(w->ViewPicture, Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_EQ(w->ActiveToolOperation, 99);
    QTest::mouseClick(esc->label(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(w->ActiveToolOperation, 0);
}

// The view switches are written as they stand, whatever the file held. Also keeps out the system unit of the
// options dialog, read where that dialog writes it, setting the temperature unit or being written back as the
// window's own units: it sets the length unit for the session only, the user's °F or °C stays.
TEST_F(ThermalWindowTest, TheViewLineIsWrittenFromTheSwitchesAndTheSystemUnitSetsTheLengthOnly) {
    start();
    board();
    const struct {
        const char *systemUnit, *ownUnit, *view;
        bool mm, celsius;
        int nodes;
        const char *viewAfter, *unitAfter;
    } cases[] = {
        {"0,0", "0,0", "5,7,9,-2,3,4,-1,2,0,6", false, false, -2, "1,1,1,2,3,1,1,1,0,1", "0,0"},
        {"1,1", "0,0", "1,0,0,0,0,1,0,0,0,0", true, false, 0, "1,0,0,0,0,1,0,0,0,0", "0,0"},
        {"1,0", "1,1", "0.4,0.4,0.4,0,0,0,0,0,0,0", false, true, 0, "1,0,0,0,0,0,0,0,0,0", "1,1"},
        {"0,0", "1,1", "1,0,0,0,0,1,0,0,0,0", true, true, 0, "1,0,0,0,0,1,0,0,0,0", "1,1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.systemUnit) + " / " + c.ownUnit + " / " + c.view);
        shr::SettingsService settings;
        settings.SetFileName(settingsFile());
        settings.WriteSetting(QStringLiteral("UNIT"), QStringLiteral("SYSTEM"),
                              QString::fromLatin1(c.systemUnit));
        settings.WriteSetting(QStringLiteral("THERMAL"), QStringLiteral("UNIT"),
                              QString::fromLatin1(c.ownUnit));
        settings.WriteSetting(QStringLiteral("THERMAL"), QStringLiteral("VIEW"), QString::fromLatin1(c.view));
        THMMAIN* w = openThermal();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->atvTherm->findTool(QStringLiteral("M_Mm"))->checked(), c.mm);
        EXPECT_EQ(w->atvTherm->findTool(QStringLiteral("M_Centigrade"))->checked(), c.celsius);
        EXPECT_EQ(w->ShowNodes, c.nodes);
        window().moduleHost().RouteCommand(QStringLiteral("O2KTHERM"), QStringLiteral("O2KTHERM,EX"));
        settle(50);
        shr::SettingsService after;
        after.SetFileName(settingsFile());
        EXPECT_EQ(after.ReadSetting(QStringLiteral("THERMAL"), QStringLiteral("VIEW"), {}),
                  QString::fromLatin1(c.viewAfter));
        EXPECT_EQ(after.ReadSetting(QStringLiteral("THERMAL"), QStringLiteral("UNIT"), {}),
                  QString::fromLatin1(c.unitAfter));
    }
}

// Keeps out a unit the user picks in the thermal window while the system unit is on being lost: it is the
// window's own from then on, and the system unit is never written in its place.
TEST_F(ThermalWindowTest, ALengthUnitPickedUnderTheSystemUnitIsTheWindowsOwn) {
    start();
    board();
    const struct {
        const char *systemUnit, *ownUnit, *pick, *unitAfter;
    } cases[] = {{"1,1", "0,1", "M_Mm", "1,1"}, {"1,0", "1,0", "M_Inches", "0,0"}, {"1,1", "0,0", "", "0,0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.systemUnit) + " / " + c.ownUnit + " / " + c.pick);
        shr::SettingsService settings;
        settings.SetFileName(settingsFile());
        settings.WriteSetting(QStringLiteral("UNIT"), QStringLiteral("SYSTEM"),
                              QString::fromLatin1(c.systemUnit));
        settings.WriteSetting(QStringLiteral("THERMAL"), QStringLiteral("UNIT"),
                              QString::fromLatin1(c.ownUnit));
        THMMAIN* w = openThermal();
        ASSERT_NE(w, nullptr);
        if (*c.pick) w->atvTherm->clickTool(*w->atvTherm->findTool(QString::fromLatin1(c.pick)));
        window().moduleHost().RouteCommand(QStringLiteral("O2KTHERM"), QStringLiteral("O2KTHERM,EX"));
        settle(50);
        shr::SettingsService after;
        after.SetFileName(settingsFile());
        EXPECT_EQ(after.ReadSetting(QStringLiteral("THERMAL"), QStringLiteral("UNIT"), {}),
                  QString::fromLatin1(c.unitAfter));
        EXPECT_EQ(after.ReadSetting(QStringLiteral("UNIT"), QStringLiteral("SYSTEM"), {}),
                  QString::fromLatin1(c.systemUnit));
    }
}

TEST_F(ThermalWindowTest, TheToolbarsMenuShowsAndHidesItsBands) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    forms::CommandBar& bar = *w->atvTherm;
    forms::Band* toolbars = bar.findTool(QStringLiteral("M_Toolbars"))->subBand();
    ASSERT_NE(toolbars, nullptr);
    QStringList entries;
    for (int i = 0; i < toolbars->toolCount(); ++i) entries << toolbars->toolAt(i)->caption();
    EXPECT_EQ(entries.join(u','),
              QStringLiteral("Function Tools,Option Tools,Standard,Position,Layout View,Analysis results"));
    struct Case {
        const char* menu;
        const char* band;
        bool shown;  // at the start
    } cases[] = {{"M_TBar", "FunctionTools", true},  {"M_Options", "OptionTools", false},
                 {"M_Standard", "B_Standard", true}, {"M_Position", "B_Position", true},
                 {"M_Views", "B_View", true},        {"mnuThermal", "B_Thermal", true},
                 {"M_Copal", "B_Temparatures", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        forms::Tool& item = *bar.findTool(QLatin1String(c.menu));
        forms::Band& band = *bar.band(QLatin1String(c.band));
        EXPECT_EQ(item.checked(), c.shown);
        EXPECT_EQ(band.visible(), c.shown);
        bar.clickTool(item);
        EXPECT_EQ(band.visible(), !c.shown);
        EXPECT_EQ(item.checked(), !c.shown);
    }
    // A band closed by the user (the tool bar area's own menu) loses its menu check.
    forms::Band& layoutView = *bar.band(QStringLiteral("B_View"));
    bar.clickTool(*bar.findTool(QStringLiteral("M_Views")));
    ASSERT_TRUE(layoutView.visible());
    ASSERT_NE(layoutView.toolBar(), nullptr);
    layoutView.toolBar()->toggleViewAction()->trigger();
    EXPECT_FALSE(layoutView.visible());
    EXPECT_FALSE(bar.findTool(QStringLiteral("M_Views"))->checked());
    bar.clickTool(*bar.findTool(QStringLiteral("M_Views")));
    EXPECT_TRUE(layoutView.visible());
    EXPECT_TRUE(bar.findTool(QStringLiteral("M_Views"))->checked());
    // The option tools stay shown when the function tools are built again.
    bar.clickTool(*bar.findTool(QStringLiteral("FT_Run")));
    EXPECT_TRUE(bar.band(QStringLiteral("OptionTools"))->visible());
    // The next start shows the bands as they were left, whichever they are.
    bar.clickTool(*bar.findTool(QStringLiteral("M_Views")));
    bar.clickTool(*bar.findTool(QStringLiteral("M_Standard")));
    ASSERT_FALSE(layoutView.visible());
    std::map<std::string, bool> left;
    for (const Case& c : cases) left[c.band] = bar.band(QLatin1String(c.band))->visible();
    ASSERT_TRUE(left["B_Standard"]);
    ASSERT_TRUE(left["OptionTools"]);
    auto& host = window().moduleHost();
    host.RouteCommand(QStringLiteral("O2KTHERM"), QStringLiteral("O2KTHERM,EX"));
    settle(50);
    ASSERT_EQ(host.moduleOf(QStringLiteral("O2KTHERM")), nullptr);
    THMMAIN* again = openThermal();
    ASSERT_NE(again, nullptr);
    forms::CommandBar& bar2 = *again->atvTherm;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.band);
        EXPECT_EQ(bar2.band(QLatin1String(c.band))->visible(), left[c.band]);
        EXPECT_EQ(bar2.findTool(QLatin1String(c.menu))->checked(), left[c.band]);
    }
}

// The option tools closed by the frame of their floating window lose their menu check; the entry shows them
// again.
TEST_F(ThermalWindowTest, FloatingOptionToolsClosedByTheirFrameLoseTheirMenuCheck) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    forms::CommandBar& bar = *w->atvTherm;
    forms::Band& options = *bar.band(QStringLiteral("OptionTools"));
    forms::Tool& entry = *bar.findTool(QStringLiteral("M_Options"));
    if (!options.visible()) bar.clickTool(entry);
    ASSERT_TRUE(options.visible());
    ASSERT_TRUE(entry.checked());
    options.setDockState(forms::Floating);
    settle(5);
    ASSERT_NE(options.floatingWindow(), nullptr);
    options.floatingWindow()->close();
    settle(5);
    EXPECT_FALSE(options.visible());
    EXPECT_FALSE(entry.checked());
    bar.clickTool(entry);
    settle(5);
    EXPECT_TRUE(options.visible());
    EXPECT_TRUE(entry.checked());
}

// The menus as the user opens them: units, layout switches and the result pictures are sub-menus of View,
// the function menu and the ruler calibration lead the Edit menu, Help ends the bar.
TEST_F(ThermalWindowTest, TheMenusHoldTheirEntriesInTheirPlaces) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    forms::CommandBar& bar = *w->atvTherm;
    auto captions = [](const forms::Band* band) {
        QStringList list;
        for (int i = 0; band && i < band->toolCount(); ++i) list << band->toolAt(i)->caption();
        return list.join(u',');
    };
    auto sub = [&bar](const char* item) {
        forms::Tool* t = bar.findTool(QLatin1String(item));
        return t ? t->subBand() : nullptr;
    };
    EXPECT_EQ(captions(bar.band(QStringLiteral("MenuBar"))),
              QStringLiteral("&File,&Edit,&Analysis,&View,&Help"));
    const struct {
        const char* item;
        const char* entries;
    } menus[] = {
        {"M_View",
         "Color &Palette,Toolbars,&Unit,&Layout,Analysis results,Scroll Bars,Tooltip Text,Ruler,Long &Cursor,"
         "Zoom &In,Zoom &Out,Zoom &All,Zoom Factor"},
        {"M_UnitMenu", "&Fahrenheit,&Centigrade,Inches,Millimetres"},
        {"M_Layout",
         "&Active Layers...,&True Size,&Pad Frames,&Nodes,&Ratsnest,Co&pper,N&otes,&Mirror,&Dimensions,"
         "Mono&chrome"},
        {"M_Thermal",
         "As Designed,Colored Board,Colored Components,Colored Board + Components,Isotherms,"
         "Color P&alette Legend"},
        {"M_Edit",
         "&Components,Calibrate Ruler,Active Layer On &Top,&Stacked Layers,X/Y Coords:,&Centre,&Board Datum,"
         "&RefPoint"},
        {"M_Analysis", "Settings...,Run Thermal Analysis"},
        {"M_Help", "&Help Topics"},
    };
    for (const auto& m : menus) EXPECT_EQ(captions(sub(m.item)), QLatin1String(m.entries)) << m.item;

    // The unit entries carry the unit in use and switch it.
    forms::Tool& fahrenheit = *bar.findTool(QStringLiteral("M_Fahrenheit"));
    forms::Tool& centigrade = *bar.findTool(QStringLiteral("M_Centigrade"));
    bar.clickTool(centigrade);
    EXPECT_TRUE(centigrade.checked());
    EXPECT_FALSE(fahrenheit.checked());
    bar.clickTool(fahrenheit);
    EXPECT_TRUE(fahrenheit.checked());
    EXPECT_FALSE(centigrade.checked());
    bar.clickTool(*bar.findTool(QStringLiteral("M_Mm")));
    EXPECT_FALSE(bar.findTool(QStringLiteral("M_Inches"))->checked());
    EXPECT_TRUE(w->staMessage->panel(QStringLiteral("UNIT"))->Text().contains(QStringLiteral("mm")));
}

// Each command remembers its own help topic first (Ctrl+F1 shows it), whether it changes anything or not.
TEST_F(ThermalWindowTest, EachCommandRemembersItsHelpTopic) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    auto module = window().moduleHost().moduleOf(QStringLiteral("O2KTHERM"));
    shared::ModuleContext& ctx = dynamic_cast<clsOxltherm&>(*module).context();
    const struct {
        const char* tool;
        int menu, item, subItem;
    } cases[] = {
        {"M_Scopy", 1, 2, 0},
        {"M_BScopy", 1, 3, 0},
        {"M_PlayerTop", 2, 3, 0},
        {"M_LayerSq", 2, 4, 0},
        {"M_Coords", 2, 5, 0},
        {"M_XYMeasure1", 2, 7, 0},
        {"mnuCalRulerType2", 2, 2, 3},
        {"M_Copal", 4, 1, 0},
        {"M_Views", 4, 2, 4},
        {"mnuThermal", 4, 2, 5},
        {"M_Fahrenheit", 4, 3, 1},
        {"M_Fahrenheit", 4, 3, 1},
        {"M_Centigrade", 4, 3, 2},
        {"M_Inches", 4, 3, 3},
        {"ATB_Millimeters", 4, 3, 4},
        {"M_TrueSize", 4, 4, 2},
        {"M_PadFrame", 4, 4, 3},
        {"M_Nodes", 4, 4, 4},
        {"ATB_Ratsnets", 4, 4, 5},
        {"M_Copper", 4, 4, 6},
        {"M_Notes", 4, 4, 7},
        {"M_Mirror", 4, 4, 8},
        {"M_Dims", 4, 4, 9},
        {"M_Mono", 4, 4, 10},
        {"M_DDesigned", 4, 5, 1},
        {"M_SBars", 4, 6, 0},
        {"M_Tooltip", 4, 7, 0},
        {"M_Ruler", 4, 8, 0},
        {"mnuRunThmAnalysis", 3, 2, 0},
        {"M_LCursor", 4, 9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        ctx.helpContext = -1;
        w->atvTherm->clickTool(*w->atvTherm->findTool(QLatin1String(c.tool)));
        EXPECT_EQ(ctx.helpContext, shared::HelpContextNumber(c.menu, c.item, c.subItem, 0));
        if (w->ActiveToolOperation != 0 || w->BoxCopyPending)
            testkit::pressKey(w->ViewPicture, os::vk::Escape);
        w->BoxCopyPending = false;
    }
    EXPECT_TRUE(w->HasResult());
    // Option Tools has no topic of its own, nor has the select tool; the other function tools have theirs.
    forms::Band& functions = *w->atvTherm->band(QStringLiteral("FunctionTools"));
    const struct {
        forms::Tool* tool;
        int32_t topic;
    } quiet[] = {{w->atvTherm->findTool(QStringLiteral("M_Options")), -1},
                 {functions.toolAt(9), -1},
                 {functions.toolAt(6), shared::HelpContextNumber(11, 1, 7, 0)}};
    for (const auto& q : quiet) {
        SCOPED_TRACE(q.tool->name().toStdString());
        ctx.helpContext = -1;
        w->atvTherm->clickTool(*q.tool);
        EXPECT_EQ(ctx.helpContext, q.topic);
    }
}

// The shortcut box: a text that starts with "+" builds the function tools again, names the function menu
// and shows its prompt, whatever the number; any other text does nothing. Edit, Components does the same.
TEST_F(ThermalWindowTest, TheShortcutBoxAndTheComponentsMenuReactivateTheFunctionTools) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    auto module = window().moduleHost().moduleOf(QStringLiteral("O2KTHERM"));
    ThermalModuleState& st = dynamic_cast<clsOxltherm&>(*module).state();
    ASSERT_NE(w->F_Short, nullptr);
    EXPECT_TRUE(w->F_Short->isVisible());
    forms::Band& functions = *w->atvTherm->band(QStringLiteral("FunctionTools"));
    const QString prompt = QStringLiteral(" Select a thermal analysis tool");
    const struct {
        const char* typed;
        bool acts;
    } cases[] = {{"+1", true}, {"+7", true}, {"3", false}, {"a+1", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        w->F_Short->clear();
        st.CurrentFunctionName = QStringLiteral("before");
        w->ShowStatusMessage(QStringLiteral("before"));
        // A rebuild makes new tools: a marked tool shows whether the band was built again.
        functions.toolAt(0)->setTag(QStringLiteral("old"));
        QTest::keyClicks(w->F_Short, QLatin1String(c.typed));
        EXPECT_EQ(st.CurrentFunctionName, c.acts ? QStringLiteral("Components") : QStringLiteral("before"));
        EXPECT_EQ(w->staMessage->panel(QStringLiteral("MSG"))->Text(),
                  c.acts ? prompt : QStringLiteral(" before"));
        EXPECT_EQ(functions.toolAt(0)->tag() == QStringLiteral("old"), !c.acts);
        EXPECT_EQ(functions.toolCount(), 11);
    }
    // Off a tool the message line shows the prompt again.
    w->ShowStatusMessage(QStringLiteral("a tool's description"));
    emit w->atvTherm->MenuItemExit(w->atvTherm->findTool(QStringLiteral("ATB_ZoomUp")));
    EXPECT_EQ(w->staMessage->panel(QStringLiteral("MSG"))->Text(), prompt);
    st.CurrentFunctionName.clear();
    w->ShowStatusMessage(QString());
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_FSI1")));
    EXPECT_EQ(st.CurrentFunctionName, QStringLiteral("Components"));
    EXPECT_EQ(w->staMessage->panel(QStringLiteral("MSG"))->Text(), prompt);
}

// The right button pops up the function tools while nothing runs; during a box it offers the option tools,
// and only when the current tool has some to show (the thermal tools have none).
TEST_F(ThermalWindowTest, TheRightButtonPopsUpTheToolsItCanOffer) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    script.onPopup().cancel();
    QTest::mousePress(w->ViewPicture, Qt::RightButton, {}, QPoint(50, 50));
    QTest::mouseRelease(w->ViewPicture, Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u';').toStdString();
    testkit::pressKey(w->ViewPicture, 'B', os::shift::Shift);
    QTest::mouseClick(w->ViewPicture, Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_EQ(w->ActiveToolOperation, 99);
    // Unscripted, a pop-up here would fail the test.
    QTest::mousePress(w->ViewPicture, Qt::RightButton, {}, QPoint(60, 60));
    QTest::mouseRelease(w->ViewPicture, Qt::RightButton, {}, QPoint(60, 60));
    EXPECT_EQ(w->ActiveToolOperation, 99);
    // Minimised while the box is open, the window comes back at once; without an operation it stays down.
    w->setWindowState(forms::WindowState::Minimised);
    settle(20);
    EXPECT_EQ(w->windowState(), forms::WindowState::Normal);
    testkit::pressKey(w->ViewPicture, os::vk::Escape);
    EXPECT_EQ(w->ActiveToolOperation, 0);
    w->setWindowState(forms::WindowState::Minimised);
    settle(20);
    EXPECT_EQ(w->windowState(), forms::WindowState::Minimised);
    w->setWindowState(forms::WindowState::Normal);
}

// Edit, Calibrate Ruler, Custom...: a step above 0 and below 10.1 is taken, 0 or less (or no number) is out
// of range, 10.1 and above is passed over; the rulers show the type chosen.
// The custom ruler step takes 1 to 10, as its prompt says; anything else is answered with the range and
// keeps the step. Taking 0.5 or ignoring 12 silently let the ruler use a step the prompt never offered.
TEST_F(ThermalWindowTest, TheCustomRulerStepTakesOneToTenAsItsPromptSays) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* answer;
        double step;
        bool refused;
    } cases[] = {{"0.5", 2, true},    {"12", 2, true}, {"10", 10, false},   {"0", 10, true},
                 {"x", 10, true},     {"", 10, false}, {"2,5", 2.5, false}, {"10.05", 2.5, true},
                 {"0.99", 2.5, true}, {"1", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const double before = w->CustomRulerStep;
        script.onModalForm(QStringLiteral("Oxlquery"), [&c, before](QWidget& d) {
            auto& q = dynamic_cast<shared::Oxlquery&>(d);
            EXPECT_EQ(q.lblPrompt->text(), QStringLiteral("Set ruler calibration : (Range = 1 to 10)"));
            EXPECT_EQ(q.cboCombo->currentText(), compat::CStr(before));
            QStringList list;
            for (int i = 0; i < q.cboCombo->count(); ++i) list << q.cboCombo->itemText(i);
            for (const char* choice : {"1", "1.5", "2", "2.5", "5"})
                EXPECT_TRUE(list.contains(QLatin1String(choice))) << choice;
            testkit::typeInto(q.cboCombo, QString::fromLatin1(c.answer));
            q.cmdAccept_Click();
        });
        if (c.refused)
            script.onMessageBox(ui::containing("Out of Range(Range = 1 to 10)  ")).answer(ui::Answer::OK);
        w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("mnuCalRulerType3")));
        EXPECT_EQ(w->RulerType, 3);
        EXPECT_DOUBLE_EQ(w->CustomRulerStep, c.step);
        EXPECT_TRUE(w->atvTherm->findTool(QStringLiteral("mnuCalRulerType3"))->checked());
        EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u';').toStdString();
    }
}

// View, Zoom Factor: the editable box with its steps; a refused factor is told in the thermal window's own
// box (its title names the product, never the old module name) and keeps the factor.
// Also keeps out a factor outside the prompt's 1.1 to 10 (1.05, 10.05) being taken.
TEST_F(ThermalWindowTest, AZoomFactorOutOfRangeIsToldUnderTheThermalTitle) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    forms::Tool* item = w->atvTherm->findTool(QStringLiteral("M_ZoomFactor"));
    ASSERT_NE(item, nullptr);
    struct Case {
        const char* answer;
        double factor;  // 0: refused
    } cases[] = {{"3", 3}, {"12", 0}, {"", 3}, {"1", 0}, {"1.05", 0}, {"10.05", 0}, {"10", 10}, {"1.1", 1.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const double before = w->view.ZoomFactor;
        const QString answer = QString::fromLatin1(c.answer);
        script.onModalForm(QStringLiteral("Oxlquery"), [answer](QWidget& d) {
            auto& q = dynamic_cast<shared::Oxlquery&>(d);
            EXPECT_EQ(q.windowTitle(), QStringLiteral("Set Zoom Factor : (Range = 1.1 to 10)"));
            EXPECT_TRUE(q.cboCombo->isEditable());
            q.cboCombo->setEditText(answer);
            q.cmdAccept_Click();
        });
        if (c.factor == 0)
            script
                .onMessageBox({[](const ui::Shown& b) {
                                   return b.title.startsWith(QStringLiteral("Oxlen 2000 - ")) &&
                                          b.text.startsWith(QStringLiteral("Out of Range")) &&
                                          b.text.contains(QStringLiteral("(Range = 1.1 to 10)"));
                               },
                               QStringLiteral("Out of Range under the thermal window's title")})
                .answer(ui::Answer::OK);
        w->atvTherm->clickTool(*item);
        settle(10);
        EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u';').toStdString();
        EXPECT_DOUBLE_EQ(w->view.ZoomFactor, c.factor == 0 ? before : c.factor);
    }
}

// A zoom factor and a custom ruler step typed with more than six digits come back whole after the window is
// closed by its close box and opened again: the settings file keeps every digit typed.
TEST_F(ThermalWindowTest, TheZoomFactorAndCustomRulerStepKeepEveryDigitAcrossARestart) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    const auto answer = [this](const char* text) {
        script.onModalForm(QStringLiteral("Oxlquery"), [text](QWidget& d) {
            auto& q = dynamic_cast<shared::Oxlquery&>(d);
            testkit::typeInto(q.cboCombo, QString::fromLatin1(text));
            q.cmdAccept_Click();
        });
    };
    answer("2.123456789");
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_ZoomFactor")));
    answer("2.718281828");
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("mnuCalRulerType3")));
    ASSERT_TRUE(script.pending().isEmpty()) << script.pending().join(u';').toStdString();
    ASSERT_DOUBLE_EQ(w->view.ZoomFactor, 2.123456789);
    ASSERT_DOUBLE_EQ(w->CustomRulerStep, 2.718281828);
    ASSERT_TRUE(testkit::closeBox(w));
    settle(50);
    shr::SettingsService settings;
    settings.SetFileName(settingsFile());
    EXPECT_EQ(settings.ReadSetting(QStringLiteral("THERMAL"), QStringLiteral("ZOOM"), {}),
              QStringLiteral("2.123456789"));
    EXPECT_EQ(settings.ReadSetting(QStringLiteral("THERMAL_CUSTOM"), QStringLiteral("RULER_TYPE"), {}),
              QStringLiteral("2.718281828"));
    w = openThermal();
    ASSERT_NE(w, nullptr);
    EXPECT_DOUBLE_EQ(w->view.ZoomFactor, 2.123456789);
    EXPECT_DOUBLE_EQ(w->CustomRulerStep, 2.718281828);
    EXPECT_EQ(w->RulerType, 3);
}

// Ctrl+F1 shows the thermal analyser's help; End lets a running pointer operation follow the pointer after
// the view changed under it, and does nothing without one.
// With automatic help on, the thermal window shows its own topic as it opens; with it off it shows none.
// The start-up never asked for the help, so automatic help showed nothing until a command was used.
TEST_F(ThermalWindowTest, AutomaticHelpShowsTheWindowsTopicWhenItOpens) {
    start();
    board();
    auto& help = dynamic_cast<os::HtmlHelpService&>(session->platform().help());
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(help.window() == nullptr || !help.window()->isVisible())
        << "help shown with automatic help off";
    window().moduleHost().RouteCommand(QStringLiteral("O2KTHERM"), QStringLiteral("O2KTHERM,EX"));
    settle(50);
    ASSERT_EQ(window().moduleHost().moduleOf(QStringLiteral("O2KTHERM")), nullptr);

    clickTool(QStringLiteral("mnuAutoHelp"));
    if (help.window()) help.quit(&window(), help.shownFile());  // the main program's own topic
    w = openThermal();
    ASSERT_NE(w, nullptr);
    settle(10);
    ASSERT_NE(help.window(), nullptr) << "no help at the start with automatic help on";
    EXPECT_TRUE(help.window()->isVisible());
    EXPECT_TRUE(help.shownFile().endsWith(QLatin1String("O2Ktherm.HLP"), Qt::CaseInsensitive))
        << help.shownFile().toStdString();
    auto module = window().moduleHost().moduleOf(QStringLiteral("O2KTHERM"));
    EXPECT_EQ(dynamic_cast<clsOxltherm&>(*module).context().helpContext,
              shared::HelpContextNumber(0, 0, 0, 0));
}

TEST_F(ThermalWindowTest, CtrlF1ShowsTheHelpAndEndReplaysThePointer) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    testkit::pressKey(w->ViewPicture, os::vk::F1, os::shift::Ctrl);
    settle(10);
    auto& help = dynamic_cast<os::HtmlHelpService&>(session->platform().help());
    ASSERT_NE(help.window(), nullptr);
    EXPECT_TRUE(help.shownFile().endsWith(QLatin1String("O2Ktherm.HLP"), Qt::CaseInsensitive))
        << help.shownFile().toStdString();
    help.quit(w, help.shownFile());

    struct Case {
        bool operation;
        QPoint at;
    } cases[] = {{false, {60, 50}}, {true, {90, 70}}};
    for (const Case& c : cases) {
        const bool operation = c.operation;
        const QPoint at = c.at;
        SCOPED_TRACE(operation ? "during a box zoom" : "without an operation");
        emit w->ViewPicture->MouseMove(0, 0, float(at.x()), float(at.y()));
        if (operation) {
            testkit::pressKey(w->ViewPicture, 'B', os::shift::Shift);
            QTest::mouseClick(w->ViewPicture, Qt::LeftButton, {}, at);
            ASSERT_EQ(w->ActiveToolOperation, 99);
        }
        // Tab shows the other view without a pointer move: the point under the pointer is not read again.
        testkit::pressKey(w->ViewPicture, os::vk::Space);
        const int32_t centred = w->view.LastPointX;
        testkit::pressKey(w->ViewPicture, os::vk::Tab);
        int32_t x = 0, y = 0;
        w->PixelToDesign(at.x(), at.y(), x, y);
        ASSERT_NE(x, centred);
        EXPECT_EQ(w->view.LastPointX, centred);
        testkit::pressKey(w->ViewPicture, os::vk::End);
        EXPECT_EQ(w->view.LastPointX, operation ? x : centred);
        testkit::pressKey(w->ViewPicture, os::vk::Escape);
        EXPECT_EQ(w->ActiveToolOperation, 0);
    }
}

// The window comes back where and as large as it was closed: reopened five times, and after a restart of
// the program.
TEST_F(ThermalWindowTest, TheWindowReopensWhereItWasClosed) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    // Somewhere inside the work area, away from where the window opens at first, no smaller than the
    // window's smallest size.
    const QRect area = session->platform().workAreaPixels();
    const int width = std::max(area.width() * 2 / 3, w->minimumWidth());
    const int height = std::max(area.height() * 3 / 5, w->minimumHeight());
    w->resize(width, height);
    settle(10);
    const QRect frame = w->frameGeometry();
    w->move(area.left() + std::min(area.width() / 7, area.width() - frame.width()),
            area.top() + std::min(area.height() / 6, area.height() - frame.height()));
    settle(10);
    const QRect placed = w->frameGeometry();
    struct Cycle {
        const char* what;
        bool restart;
    } cycles[] = {{"reopened", false},   {"reopened twice", false}, {"reopened three times", false},
                  {"four times", false}, {"five times", false},     {"after a restart", true}};
    for (const Cycle& c : cycles) {
        SCOPED_TRACE(c.what);
        window().moduleHost().RouteCommand(QStringLiteral("O2KTHERM"), QStringLiteral("O2KTHERM,EX"));
        settle(20);
        if (c.restart) {
            script.onMessageBox(ui::containing("Exit Oxlen 2000")).answer(ui::Answer::Yes);
            ASSERT_TRUE(exitProgram());
            start();
            board();
        }
        w = openThermal();
        ASSERT_NE(w, nullptr);
        settle(10);
        EXPECT_EQ(w->frameGeometry(), placed);
    }
}

// A point goes to the nearest step, a half step away from zero. Adding half a step and dropping the fraction
// sent 4 on a step of 3 to 6 and -4 to -6.
TEST(SnapValue, APointGoesToTheNearestStepHalvesAwayFromZero) {
    struct Case {
        int32_t value, step, snapped;
    } cases[] = {{4, 3, 3},
                 {5, 3, 6},
                 {-4, 3, -3},
                 {-5, 3, -6},
                 {150, 100, 200},
                 {-150, 100, -200},
                 {149, 100, 100},
                 {-149, 100, -100},
                 {0, 100, 0},
                 {3, 1, 3},
                 {1234, 0, 1234},
                 {1234, -5, 1234},
                 {254000 * 3 + 127000, 254000, 254000 * 4},
                 {2147483647, 1000000000, 2000000000},
                 {2100000000, 200000000, 2147483647},  // a step beyond the numbers stops at their end
                 {-2100000000, 200000000, -2147483647 - 1}};
    for (const Case& c : cases) EXPECT_EQ(THMMAIN::SnapValue(c.value, c.step), c.snapped) << c.value;
}

// Keeps out the one check every window's zoom factor question goes through taking what its prompt's 1.1 to
// 10 does not hold (1.05, 10.05), or refusing either end.
TEST(ZoomFactorAnswer, TakesOnePointOneToTenAsThePromptSays) {
    struct Case {
        const char* answer;
        int result;
        double factor;
    } cases[] = {{"", 0, 2},      {"  ", 0, 2},      {"1.5", 1, 1.5}, {"10", 1, 10},
                 {"1.1", 1, 1.1}, {"1,1", 1, 1.1},   {"1", 2, 2},     {"10.1", 2, 2},
                 {"abc", 2, 2},   {"1.05", 2, 2},    {"10.05", 2, 2}, {"1.0999", 2, 2},
                 {"nan", 2, 2},   {"10.0001", 2, 2}, {"1k", 2, 2},    {"2 5", 2, 2}};
    for (const Case& c : cases) {
        double f = 2;
        EXPECT_EQ(shared::ApplyZoomFactorAnswer(QString::fromLatin1(c.answer), f), c.result) << c.answer;
        EXPECT_DOUBLE_EQ(f, c.factor) << c.answer;
    }
}

// The main program reads the thermal window's state from the state it publishes: a minimise, a maximise and
// a restore through the window system are published at once. A minimise paints nothing, so the window read
// as shown normally until it was shown again. During a pointer operation a minimised window comes back.
TEST_F(ThermalWindowTest, AMinimiseThroughTheWindowSystemIsPublishedToTheMainProgram) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->windowHandle(), nullptr);
    auto module = window().moduleHost().moduleOf(QStringLiteral("O2KTHERM"));
    shared::ModuleContext& ctx = dynamic_cast<clsOxltherm&>(*module).context();
    const struct {
        Qt::WindowState state;
        int published;
    } cases[] = {{Qt::WindowMinimized, 1},
                 {Qt::WindowNoState, 0},
                 {Qt::WindowMaximized, 2},
                 {Qt::WindowMinimized, 1},
                 {Qt::WindowNoState, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.published);
        w->windowHandle()->setWindowState(c.state);
        // The window system's answer comes when it comes: a loaded machine is given up to five seconds.
        QElapsedTimer waited;
        waited.start();
        do settle(20);
        while (shared::ReadAppState(ctx, QStringLiteral("O2KTHERM")).windowState != c.published &&
               waited.elapsed() < 5000);
        const shared::AppState s = shared::ReadAppState(ctx, QStringLiteral("O2KTHERM"));
        EXPECT_EQ(s.windowState, c.published);
        EXPECT_EQ(s.busy, 0);
    }
    // A box begun on the view: the window is not left minimised, and its state names the operation. The
    // user begins it once the view is drawn again for its size (until then the pointer counts for nothing).
    QElapsedTimer drawn;
    drawn.start();
    while (w->IgnorePointer && drawn.elapsed() < 5000) settle(20);
    w->ViewPicture->setFocus();
    testkit::pressKey(w->ViewPicture, 'B', os::shift::Shift);
    QTest::mouseClick(w->ViewPicture, Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_EQ(w->ActiveToolOperation, 99);
    w->windowHandle()->setWindowState(Qt::WindowMinimized);
    settle(20);
    EXPECT_FALSE(w->isMinimized());
    const shared::AppState s = shared::ReadAppState(ctx, QStringLiteral("O2KTHERM"));
    EXPECT_EQ(s.windowState, 0);
    EXPECT_EQ(s.busy, 99);
    testkit::pressKey(w->ViewPicture, os::vk::Escape);
    EXPECT_EQ(w->ActiveToolOperation, 0);
}

// An error box's title names the function set chosen through its menu, in brackets, and nothing else: empty
// brackets until one is chosen; running the analysis or choosing a tool never puts its own name there. The
// title dropped the brackets at first and named the last tool used afterwards.
TEST_F(ThermalWindowTest, TheErrorTitleNamesTheChosenFunctionSetAndNoTool) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    forms::CommandBar& bar = *w->atvTherm;
    // The title of the box that refuses a zoom factor of 12.
    auto refusalTitle = [&] {
        QString title;
        script.onModalForm(QStringLiteral("Oxlquery"), [](QWidget& d) {
            auto& q = dynamic_cast<shared::Oxlquery&>(d);
            q.cboCombo->setEditText(QStringLiteral("12"));
            q.cmdAccept_Click();
        });
        script
            .onMessageBox({[&title](const ui::Shown& b) {
                               title = b.title;
                               return b.text.startsWith(QStringLiteral("Out of Range"));
                           },
                           QStringLiteral("the zoom factor's refusal")})
            .answer(ui::Answer::OK);
        bar.clickTool(*bar.findTool(QStringLiteral("M_ZoomFactor")));
        settle(10);
        EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u';').toStdString();
        return title;
    };
    const QString head = QStringLiteral("Oxlen 2000 - Thermal Analyzer");
    const struct {
        const char* tool;  // none: the start-up
        const char* named;
    } steps[] = {{nullptr, ""},
                 {"FT_Run", ""},
                 {"FunctionTool7", ""},
                 {"M_FSI1", "Components"},
                 {"FT_Run", "Components"},
                 {"FunctionTool7", "Components"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.tool ? step.tool : "start-up");
        if (step.tool && QLatin1String(step.tool) == u"FunctionTool7")
            bar.clickTool(*bar.band(QStringLiteral("FunctionTools"))->toolAt(7));  // Run analysis
        else if (step.tool)
            bar.clickTool(*bar.findTool(QLatin1String(step.tool)));
        settle(10);
        EXPECT_EQ(refusalTitle(),
                  head + QStringLiteral(" (") + QLatin1String(step.named) + QStringLiteral(")"));
    }
}

// The arrow keys move the mouse pointer itself by one pixel over the view, never past its edges, and the
// read-out follows. Only the read-out moved, so the next real pointer move jumped back, and a key that acts
// at the pointer acted where the user no longer saw it.
TEST_F(ThermalWindowTest, TheArrowKeysMoveTheMousePointerOverTheView) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    QWidget* view = w->ViewPicture;
    // The window, wider than the room beside the main window, stands whole on the small screen over part
    // of it; the main window goes aside, as the platform gives a pointer move to the first window under it.
    window().move(w->frameGeometry().right() + 1, window().y());
    QCursor::setPos(view->mapToGlobal(QPoint(3, 3)));
    if (QCursor::pos() != view->mapToGlobal(QPoint(3, 3)))
        GTEST_SKIP() << "the platform does not move the pointer";
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_EQ(QApplication::focusWidget(), view);
    const int right = view->width() - 1, bottom = view->height() - 1;
    const struct {
        QPoint start;
        Qt::Key key;
        QPoint end;
    } cases[] = {{{10, 10}, Qt::Key_Right, {11, 10}},
                 {{10, 10}, Qt::Key_Down, {10, 11}},
                 {{0, 5}, Qt::Key_Left, {0, 5}},
                 {{right, 5}, Qt::Key_Right, {right, 5}},
                 {{5, 0}, Qt::Key_Up, {5, 0}},
                 {{5, bottom}, Qt::Key_Down, {5, bottom}},
                 {{right, bottom}, Qt::Key_Left, {right - 1, bottom}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start.x()) + "," + std::to_string(c.start.y()) + " key " +
                     std::to_string(c.key));
        QCursor::setPos(view->mapToGlobal(c.start));
        QTest::mouseMove(view, c.start);
        QTest::keyClick(QApplication::focusWidget(), c.key);
        EXPECT_EQ(QCursor::pos(), view->mapToGlobal(c.end));
        EXPECT_EQ(w->view.LastPixelX, c.end.x());
        EXPECT_EQ(w->view.LastPixelY, c.end.y());
    }
}

// Every legend label and the unit line stand centred in their cells, in either unit, in a mirrored view too.
// Mirrored, the text was anchored where an upright line starts, so it ran out of its cell, out of the legend
// and over the board.
TEST_F(ThermalWindowTest, TheLegendLabelsStayCentredInTheirCellsInAMirroredView) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    forms::CommandBar& bar = *w->atvTherm;
    auto click = [&](const char* tool) { bar.clickTool(*bar.findTool(QLatin1String(tool))); };
    click("FT_Run");
    click("M_DBoard");
    click("ATB_ColoredBoardPal");
    ASSERT_TRUE(w->LegendShown);
    const int32_t H = 5500000, h = int32_t(std::lround(H / 17.0 - 100000));
    const int32_t x = 60 * kMm + 300000, y0 = 40 * kMm - H + 100000;
    const struct {
        bool mirrored;
        const char* unitTool;
    } cases[] = {
        {false, "M_Centigrade"}, {true, "M_Centigrade"}, {true, "M_Fahrenheit"}, {false, "M_Fahrenheit"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mirrored ? "mirrored " : "upright ") + c.unitTool);
        click(c.unitTool);
        if (bar.findTool(QStringLiteral("M_Mirror"))->checked() != c.mirrored) click("M_Mirror");
        ASSERT_EQ(bar.findTool(QStringLiteral("M_Mirror"))->checked(), c.mirrored);
        // Zoomed out once from the whole board: the legend stands clear of the rulers.
        click("M_ZoomAll");
        click("M_ZoomOut");
        settle();
        const QImage shown = w->ViewPicture->composed();
        shown.save(QDir::tempPath() + QStringLiteral("/thermwin_legend_%1_%2.png")
                                          .arg(c.mirrored ? 1 : 0)
                                          .arg(QLatin1String(c.unitTool)));
        // The same view without the legend tells which pixels the legend drew.
        click("ATB_ColoredBoardPal");
        ASSERT_FALSE(w->LegendShown);
        const QImage bare = w->ViewPicture->composed();
        click("ATB_ColoredBoardPal");
        ASSERT_TRUE(w->LegendShown);
        ASSERT_EQ(shown.size(), bare.size());
        // The vertical lines of the cells and of the legend's frame.
        std::vector<int> frameColumns;
        for (int32_t fx : {x, x + 2000000, x - 100000, x + 2100000})
            frameColumns.push_back(pixelOf(*w, fx, y0).x());
        auto onFrame = [&](int px) {
            return std::any_of(frameColumns.begin(), frameColumns.end(),
                               [px](int f) { return std::abs(px - f) <= 1; });
        };
        // The text the legend wrote in the rows of one cell: all of it inside the cell and centred in it.
        auto expectCentred = [&](int32_t bottom, const std::function<bool(QRgb, QRgb, bool)>& ink,
                                 const std::string& what) {
            SCOPED_TRACE(what);
            const QPoint a = pixelOf(*w, x, bottom), b = pixelOf(*w, x + 2000000, bottom + h);
            const int left = std::min(a.x(), b.x()), right = std::max(a.x(), b.x());
            int minX = shown.width(), maxX = -1, outside = 0;
            for (int py = std::min(a.y(), b.y()) + 2; py <= std::max(a.y(), b.y()) - 2; ++py)
                for (int px = 0; px < shown.width(); ++px) {
                    const bool inside = px > left && px < right;
                    if (onFrame(px) ||
                        !ink(shown.pixel(px, py) & 0xFFFFFF, bare.pixel(px, py) & 0xFFFFFF, inside))
                        continue;
                    if (!inside) {
                        ++outside;
                        continue;
                    }
                    minX = std::min(minX, px);
                    maxX = std::max(maxX, px);
                }
            ASSERT_LT(minX, maxX) << "no text in the cell";
            EXPECT_EQ(outside, 0) << "text outside the cell " << left << ".." << right;
            EXPECT_NEAR((minX + maxX) / 2.0, (left + right) / 2.0, 2.0)
                << "text " << minX << ".." << maxX << " in the cell " << left << ".." << right;
        };
        for (int i = 0; i < 16; ++i) {
            const uint32_t bgr = thm::PaletteColour(w->legendColourNumber(i));
            const QRgb label =
                labelColourOn(qRgb(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF))) &
                0xFFFFFF;
            // A cell's fill is never its label's colour; beside the cell only what the legend drew counts.
            expectCentred(
                i * (h + 100000) + y0,
                [label](QRgb p, QRgb under, bool inside) { return p == label && (inside || p != under); },
                "cell " + std::to_string(i));
        }
        expectCentred(
            16 * (h + 100000) + y0 - 50000, [](QRgb p, QRgb under, bool) { return p != under; }, "unit line");
    }
}

// A thermal dialog minimised through the window system while it is shown modal comes back at once and stays
// the modal window, its Cancel still at hand: left minimised, it blocked the thermal window with nothing
// left to click.
TEST_F(ThermalWindowTest, AMinimisedThermalDialogComesBackAtOnce) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    script.setLiveModalForms(true);
    const struct {
        const char* form;
        std::function<void()> open;
    } cases[] = {
        {"THMACTIV",
         [&] { w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("M_ActiveLayers"))); }},
        {"frmTASettings", [&] { w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("3002"))); }},
        {"frmCmpThmParams",
         [&] {
             w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("3001")));
             double px = 0, py = 0;
             w->DesignToPixel(40 * kMm, 20 * kMm, px, py);
             QTest::mouseClick(w->ViewPicture, Qt::LeftButton, {}, QPoint(int(px), int(py)));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        bool shown = false, back = false, modal = false;
        script.onModalForm(QLatin1String(c.form), [&](QWidget& d) {
            shown = true;
            ASSERT_NE(d.windowHandle(), nullptr);
            d.windowHandle()->setWindowState(Qt::WindowMinimized);
            // Back without anything the user does (the event loop's turn may come late on a loaded machine).
            back = QTest::qWaitFor([&] { return d.isVisible() && !d.isMinimized(); }, 2000);
            modal = QApplication::activeModalWidget() == &d;
            auto* cancel = d.findChild<QPushButton*>(QStringLiteral("cmdCancel"));
            ASSERT_NE(cancel, nullptr);
            testkit::click(cancel);
        });
        c.open();
        settle(10);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(back);
        EXPECT_TRUE(modal);
        EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u';').toStdString();
    }
    script.setLiveModalForms(false);
}

// Esc belongs to the thermal window: a box zoom being spanned ends whichever control has the focus, a tool
// bar box clicked into included (the key went to the box only); the view's other keys stay the view's.
TEST_F(ThermalWindowTest, EscFromAToolBarBoxCancelsAPointerOperation) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    forms::Tool* grid = w->atvTherm->findTool(QStringLiteral("ATB_GridValue"));
    ASSERT_TRUE(grid && grid->combo() && grid->combo()->lineEdit());
    const QString gridText = grid->text();
    auto focused = [&] {
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return QApplication::focusWidget();
    };
    const struct {
        bool inBox;  // the grid box clicked into after the box zoom started
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool pending;  // a box zoom is spanned
        bool zoomsIn;  // the key zooms the view
    } rows[] = {
        {false, Qt::Key_Escape, Qt::NoModifier, true, false},
        {true, Qt::Key_Escape, Qt::NoModifier, true, false},
        {true, Qt::Key_U, Qt::ShiftModifier, false, false},
        {false, Qt::Key_U, Qt::ShiftModifier, false, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.inBox) + " " + std::to_string(r.key));
        if (r.pending) {
            testkit::pressKey(w->ViewPicture, 'B', os::shift::Shift);
            QTest::mouseClick(w->ViewPicture, Qt::LeftButton, {}, QPoint(40, 40));
            ASSERT_EQ(w->ActiveToolOperation, 99);
        } else {
            QTest::mouseClick(w->ViewPicture, Qt::MiddleButton, {}, QPoint(60, 50));
        }
        if (r.inBox) QTest::mouseClick(grid->combo()->lineEdit(), Qt::LeftButton);
        QWidget* focus = focused();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus == w->ViewPicture, !r.inBox);
        const int32_t zoom = w->view.ViewZoom;
        QTest::keyClick(focus, r.key, r.mods);
        EXPECT_EQ(w->ActiveToolOperation, 0);
        EXPECT_EQ(w->view.ViewZoom < zoom, r.zoomsIn);
        grid->setText(gridText);
    }
}

// Each of the bar's three boxes (zoom, grid, snap): a value typed after a click into it and not entered is
// taken when the box is left, by Tab or by a click on the view, as Enter takes it. Keys go to whatever has
// the focus (the box itself). Left again without typing, nothing is taken again.
TEST_F(ThermalWindowTest, EachOfTheThreeBoxesTakesATypedValueWhenItIsLeft) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    forms::CommandBar& bar = *w->atvTherm;
    bar.clickTool(*bar.findTool(QStringLiteral("ATB_Millimeters")));
    settle();
    const auto box = [&](const char* name) {
        forms::Tool* t = bar.findTool(QString::fromLatin1(name));
        return t ? t->combo() : nullptr;
    };
    enum class Leave { ToView, Tab };
    const struct {
        const char* box;
        const char* typed;
        Leave leave;
        std::function<bool()> taken;
    } rows[] = {
        // Values none of the lists holds.
        {"ATB_ZoomValue", "0.07", Leave::ToView, [&] { return w->view.ViewZoom == 7000; }},
        {"ATB_ZoomValue", "0.03", Leave::Tab, [&] { return w->view.ViewZoom == 3000; }},
        {"ATB_GridValue", "3", Leave::Tab, [&] { return w->GridStep() == 3 * kMm; }},
        {"ATB_SnapValue", "0.3", Leave::ToView, [&] { return w->SnapStep() == 3 * kMm / 10; }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.box) + " " + r.typed);
        QComboBox* c = box(r.box);
        ASSERT_NE(c, nullptr);
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        QTest::mouseClick(c, Qt::LeftButton, Qt::NoModifier, QPoint(8, c->height() / 2));
        settle();
        ASSERT_EQ(QApplication::focusWidget(), c);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(r.typed));
        settle();
        EXPECT_FALSE(r.taken()) << "taken before the box was left";
        if (r.leave == Leave::Tab)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        else
            w->ViewPicture->setFocus(Qt::MouseFocusReason);
        settle();
        EXPECT_NE(QApplication::focusWidget(), c);
        EXPECT_TRUE(r.taken());
    }
    // The zoom box still says 0.03 while the view's zoom is another: a second taking would undo it.
    w->view.ViewZoom = 9000;
    QComboBox* zoom = box("ATB_ZoomValue");
    QTest::mouseClick(zoom, Qt::LeftButton, Qt::NoModifier, QPoint(8, zoom->height() / 2));
    settle();
    w->ViewPicture->setFocus(Qt::MouseFocusReason);
    settle();
    EXPECT_EQ(w->view.ViewZoom, 9000);
}

// ---- values that stick ----------------------------------------------------------------------------------

// Fields one after another, as bytes: two records are equal when every field holds the same bits.
template <class... T>
QByteArray fieldBytes(const T&... fields) {
    QByteArray b;
    (b.append(reinterpret_cast<const char*>(&fields), qsizetype(sizeof fields)), ...);
    return b;
}

QByteArray settingsRecord(const ThermalModuleState& st) {
    thm::BoardThermalParams b;
    thm::CoolingParams c;
    thm::TemperatureParams t;
    thm::THM_A_GetBoardParameters(b);
    thm::THM_A_GetCoolingParameters(c);
    thm::THM_A_GetTemperatureParameters(t);
    return fieldBytes(b.conductivity, b.copperThickness, b.emissivity, b.surfaceCopper, b.orientation,
                      b.thickness, c.direction, c.airVelocity, c.fanDistance, t.rasterSize, t.ambient,
                      t.scalingMode, t.upperLimit, t.lowerLimit, t.window, t.windowMax, t.windowMin,
                      thm::THM_A_GetITDensity(), st.ColorTable);
}

// Every control of the shown dialog that takes the keyboard (buttons aside), entered as Tab enters it and
// left by a Tab sent to whatever has the focus; the names of the controls walked.
QStringList tabThroughControls(QWidget& dialog) {
    dialog.activateWindow();
    QApplication::setActiveWindow(&dialog);
    QStringList walked;
    QList<QWidget*> controls;
    for (QWidget* c : dialog.findChildren<QWidget*>())
        if (c->isVisible() && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus) &&
            !qobject_cast<QAbstractButton*>(c) && !qobject_cast<forms::O2kGrid*>(c) &&
            !qobject_cast<QComboBox*>(c->parentWidget()))  // an editable box's line: the box is walked
            controls << c;
    for (QWidget* c : controls) {
        c->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        if (QApplication::focusWidget()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        walked << c->objectName();
    }
    // Radio buttons: Tab enters the checked one of a group; the others are entered by focus all the same.
    for (QAbstractButton* r : dialog.findChildren<QRadioButton*>()) {
        if (!r->isVisible() || !r->isEnabled()) continue;
        r->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        if (QApplication::focusWidget()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << r->objectName();
    }
    return walked;
}

// Each value cell of a grid entered (an edit or a list opened by a click, a check box by a click on its
// label) and left by Tab; the rows walked.
QList<int> tabThroughCells(forms::O2kGrid& g, int valueCol) {
    QList<int> rows;
    for (int r = 0; r < g.rowCount(); ++r) {
        if (g.rowHeight(r) == 0 || !g.cellRect(r, valueCol).isValid()) continue;
        const forms::O2kGrid::CellKind kind = g.cellKind(r, valueCol);
        if (kind == forms::O2kGrid::CellKind::Edit || kind == forms::O2kGrid::CellKind::List)
            testkit::clickCell(g, r, valueCol);
        else if (kind == forms::O2kGrid::CellKind::Check)
            testkit::clickCell(g, r, 0);
        else
            continue;
        QApplication::processEvents();
        if (QApplication::focusWidget()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        rows << r;
    }
    return rows;
}

class UntouchedDialogsTest : public ThermalWindowTest {
protected:
    clsOxltherm* module() {
        auto m = window().moduleHost().moduleOf(QStringLiteral("O2KTHERM"));
        return dynamic_cast<clsOxltherm*>(m.get());
    }
};

// Every dialog of the thermal window, every control entered and left without a key typed, then Accept: the
// records hold the very bytes they held, in millimetres with Celsius and in inches with Fahrenheit. The
// values are those a box shows shortened: a fan 100 mm away (3.9" reads back as 99 mm), a density not a
// whole tenth of a degree, temperatures and window limits with more digits than the boxes show.
TEST_F(UntouchedDialogsTest, EveryControlEnteredAndLeftWithoutATypedKeyChangesNoRecord) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    ThermalModuleState& st = module()->state();
    forms::CommandBar& bar = *w->atvTherm;
    ASSERT_EQ(thm::THM_A_SetBoardParameters({0.1234, 0.0421, 0.377, 31.5, 0, 1.537}), 1);
    thm::TemperatureParams temps;
    temps.rasterSize = 123456;
    temps.ambient = 23.456789;
    temps.scalingMode = 1;
    temps.upperLimit = 87.654321;
    temps.lowerLimit = 21.0987;
    temps.window = 1;
    temps.windowMax = 4501.37;
    temps.windowMin = 1250.11;
    ASSERT_EQ(thm::THM_A_SetTemperatureParameters(temps), 1);
    ASSERT_EQ(thm::THM_A_SetITDensity(252), 1);
    thm::ComponentThermalParams comp;
    comp.packageCode = 39;
    comp.minPower = 0.0123456789;
    comp.maxPower = 0.123456789;
    comp.rjc = 12.3456789;
    comp.rca = 98.7654321;
    comp.duty = 37;
    comp.fan = comp.heatSink = comp.interface = 1;
    comp.fanSpeed = 1.23456789;
    comp.rHeatSink = 3.21098765;
    comp.rInterface = 0.987654321;
    ASSERT_EQ(thm::THM_A_ComponentSet(u1, comp), 1);
    const std::vector<const char*> fanDistances = {"100", "101", "405", "1", "406"};

    struct Unit {
        const char *length, *temperature;
    } units[] = {{"M_Mm", "M_Centigrade"}, {"M_Inches", "M_Fahrenheit"}};
    for (const Unit& u : units) {
        SCOPED_TRACE(u.length);
        bar.clickTool(*bar.findTool(QLatin1String(u.length)));
        bar.clickTool(*bar.findTool(QLatin1String(u.temperature)));
        for (const int32_t fan : {100, 101, 405}) {
            SCOPED_TRACE(fan);
            ASSERT_EQ(thm::THM_A_SetCoolingParameters({3, 2.345, fan}), 1);
            // The settings, all four pages, from the Analysis menu.
            const QByteArray before = settingsRecord(st);
            QStringList walked;
            script.onModalForm(QStringLiteral("frmTASettings"), [&](QWidget& d) {
                auto& f = dynamic_cast<frmTASettings&>(d);
                QApplication::processEvents();
                for (int page = 0; page < 4; ++page) {
                    f.tabTASettings->setTab(page);
                    QApplication::processEvents();
                    walked << tabThroughControls(f);
                    if (page == 3) {
                        // A swatch clicked opens the palette; Tab leaves it with no colour chosen.
                        forms::O2kGrid& g = *f.ogrdColors_Display;
                        for (int r = 0; r < 16; ++r) {
                            testkit::clickCell(g, r, 1);
                            QApplication::processEvents();
                            if (QApplication::focusWidget())
                                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                            walked << QStringLiteral("colour %1").arg(r);
                        }
                    }
                }
                testkit::click(f.cmdOK);
            });
            bar.clickTool(*bar.findTool(QStringLiteral("mnuThmSettings")));
            ASSERT_TRUE(script.pending().isEmpty());
            for (const char* name :
                 {"txtFanDistanceValue_CoolingParams", "txtAmbientTempValue_Temperatures",
                  "txtTempScalingULimitValue_Temperatures", "txtTempScalingLLimitValue_Temperatures",
                  "txtTempWndMaxValue_Temperatures", "txtTempWndMinValue_Temperatures",
                  "cboScalingModeValue_Temperatures", "cboTempWndValue_Temperatures",
                  "cboRasterSizeValue_Display", "sldIsothermDensity_Display", "sldThickness_BoardParams",
                  "sldAirVelocity_CoolingParams", "optDirection_CoolingParams", "optOrientation_BoardParams",
                  "colour 15"})
                EXPECT_TRUE(walked.contains(QLatin1String(name))) << name << " not walked";
            EXPECT_EQ(settingsRecord(st).toHex().toStdString(), before.toHex().toStdString());
        }

        // The component dialog of U1, from the component tool and a click on the part.
        const auto record = [&] {
            thm::ComponentThermalParams p;
            thm::THM_A_ComponentGet(u1, p);
            const auto bytes = thm::EncodeComponentRecord({3, 0, p});
            return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        };
        const QByteArray before = record();
        QList<int> rows;
        script.onModalForm(QStringLiteral("frmCmpThmParams"), [&](QWidget& d) {
            auto& f = dynamic_cast<frmCmpThmParams&>(d);
            QApplication::processEvents();
            f.activateWindow();
            QApplication::setActiveWindow(&f);
            rows = tabThroughCells(*f.ogrdCmpThmParams, 1);
            testkit::click(f.cmdOK);
        });
        bar.clickTool(*bar.findTool(QStringLiteral("3001")));
        QTest::mouseClick(w->ViewPicture, Qt::LeftButton, {}, pixelOf(*w, 40 * kMm, 20 * kMm));
        ASSERT_TRUE(script.pending().isEmpty());
        EXPECT_EQ(rows, QList<int>({1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13}));
        EXPECT_EQ(record().toHex().toStdString(), before.toHex().toStdString());

        // The active layers, from the Layout menu.
        const QByteArray flags(reinterpret_cast<const char*>(E_SysTable(11)), 4);
        int walkedLayers = 0;
        script.onModalForm(QStringLiteral("THMACTIV"), [&](QWidget& d) {
            auto& f = dynamic_cast<THMACTIV&>(d);
            QApplication::processEvents();
            f.activateWindow();
            QApplication::setActiveWindow(&f);
            walkedLayers = int(tabThroughCells(*f.ogrdF_Layer, 2).size());
            testkit::click(f.cmdAccept);
        });
        bar.clickTool(*bar.findTool(QStringLiteral("M_ActiveLayers")));
        ASSERT_TRUE(script.pending().isEmpty());
        EXPECT_EQ(walkedLayers, 32);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(E_SysTable(11)), 4).toHex(), flags.toHex());
    }
}

// Typed and left, the fan distance in inches is taken in whole millimetres and shown as it reads back; the
// same box entered and left again keeps that number.
TEST_F(UntouchedDialogsTest, AFanDistanceTypedInInchesReadsBackAsTheMillimetresItHolds) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    forms::CommandBar& bar = *w->atvTherm;
    bar.clickTool(*bar.findTool(QStringLiteral("M_Inches")));
    const struct {
        int32_t held;
        const char* shown;  // as the page opens
        const char* typed;
        int32_t taken;
        const char* after;
    } rows[] = {
        {100, "3.94\"", "3.9", 99, "3.90\""},       // 99.06 mm
        {101, "3.98\"", "4", 102, "4.02\""},        // 101.6 mm
        {405, "15.94\"", "15.95", 405, "15.94\""},  // 405.13 mm
        {0, "0.0\"", "20", 406, "15.98\""},         // 16 inches at most
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.held);
        ASSERT_EQ(thm::THM_A_SetCoolingParameters({0, 0, r.held}), 1);
        QString shown, after, again;
        int32_t taken = -1, kept = -1;
        script.onModalForm(QStringLiteral("frmTASettings"), [&](QWidget& d) {
            auto& f = dynamic_cast<frmTASettings&>(d);
            QApplication::processEvents();
            f.tabTASettings->setTab(1);
            QApplication::processEvents();
            QLineEdit* box = f.txtFanDistanceValue_CoolingParams;
            shown = box->text();
            testkit::typeInto(box, QString::fromLatin1(r.typed));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            taken = f.ThermalCoolingParams.fanDistance;
            after = box->text();
            box->setFocus(Qt::TabFocusReason);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            kept = f.ThermalCoolingParams.fanDistance;
            again = box->text();
            testkit::click(f.cmdCancel);
        });
        bar.clickTool(*bar.findTool(QStringLiteral("mnuThmSettings")));
        EXPECT_EQ(shown, QString::fromLatin1(r.shown));
        EXPECT_EQ(taken, r.taken);
        EXPECT_EQ(after, QString::fromLatin1(r.after));
        EXPECT_EQ(kept, r.taken);
        EXPECT_EQ(again, after);
    }
}

// ---- pointer and run ------------------------------------------------------------------------------------

// While a new label follows the pointer onto the snap step, the temperature read-out is taken where the
// label stands (the snapped point the position read-out shows), not at the pixel under the pointer. A drop
// on the view is a pointer event too: the position read-out and the kept point follow it.
TEST_F(ThermalWindowTest, TheReadOutIsTakenAtTheSnappedMarkAndADropMovesThePosition) {
    THMMAIN* w = openSnappingToWholeMillimetres();
    ASSERT_NE(w, nullptr);
    forms::CommandBar& bar = *w->atvTherm;
    bar.clickTool(*bar.findTool(QStringLiteral("M_Centigrade")));
    bar.clickTool(*bar.findTool(QStringLiteral("FT_Run")));
    ASSERT_TRUE(w->HasResult());
    bar.clickTool(*bar.band(QStringLiteral("FunctionTools"))->toolAt(6));
    settle();  // the map drawn: the pointer is read again
    QTest::mouseClick(w->ViewPicture, Qt::LeftButton, {}, pixelOf(*w, 10 * kMm, 35 * kMm));
    ASSERT_EQ(w->ActiveToolOperation, 7);
    const auto board = [](int32_t x, int32_t y) {
        int32_t comp = 0;
        double t = 0, tj = 0;
        if (thm::THM_A_TemperatureGet(x, y, comp, t, tj) != 2) return QString();
        return QStringLiteral("Board: ") + QString::number(t, 'f', 2) + QStringLiteral("\u00B0C");
    };
    // A pixel beside the hot part whose own point and snapped point read different temperatures.
    QPoint at;
    int32_t rawX = 0, rawY = 0, snapX = 0, snapY = 0;
    for (int32_t x = 25 * kMm + 40000; x < 34 * kMm && at.isNull(); x += 70000) {
        const QPoint p = pixelOf(*w, x, 20 * kMm + 40000);
        w->PixelToDesign(p.x(), p.y(), rawX, rawY);
        snapX = THMMAIN::SnapValue(rawX, kMm);
        snapY = THMMAIN::SnapValue(rawY, kMm);
        if (board(rawX, rawY) != board(snapX, snapY) && !board(snapX, snapY).isEmpty()) at = p;
    }
    ASSERT_FALSE(at.isNull()) << "no pixel where the snap changes the read-out";
    w->ViewPicture->setFocus();
    QTest::mouseMove(w->ViewPicture, at);
    EXPECT_EQ(w->PointerMarkX, snapX);
    EXPECT_EQ(w->PointerMarkY, snapY);
    EXPECT_EQ(w->staMessage->panel(QStringLiteral("MSG"))->Text(), u' ' + board(snapX, snapY));
    EXPECT_EQ(bar.findTool(QStringLiteral("ATB_XPos"))->caption(),
              QStringLiteral("X= %1mm").arg(snapX / double(kMm), 0, 'f', 3));
    testkit::pressKey(w->ViewPicture, os::vk::Escape);
    ASSERT_EQ(w->ActiveToolOperation, 0);

    // A project dropped where the pointer has not been (a file that is not there: the main program says so).
    const QPoint drop = pixelOf(*w, 7 * kMm + 12345, 9 * kMm + 23456);
    int32_t dropX = 0, dropY = 0;
    w->PixelToDesign(drop.x(), drop.y(), dropX, dropY);
    ASSERT_NE(dropX, w->view.LastPointX);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/nowhere/X.OPB"))});
    script.onMessageBox(ui::containing(QStringLiteral("Can't find project file: /nowhere/X.OPB")))
        .answer(ui::Answer::OK);
    testkit::dropOn(w->ViewPicture, &mime, Qt::CopyAction, drop);
    settle();
    EXPECT_EQ(w->view.LastPointX, dropX);
    EXPECT_EQ(w->view.LastPointY, dropY);
    EXPECT_EQ(w->PointerMarkX, dropX);
    EXPECT_EQ(bar.findTool(QStringLiteral("ATB_XPos"))->caption(),
              QStringLiteral("X= %1mm").arg(dropX / double(kMm), 0, 'f', 3));
    EXPECT_EQ(bar.findTool(QStringLiteral("ATB_YPos"))->caption(),
              QStringLiteral("Y= %1mm").arg(dropY / double(kMm), 0, 'f', 3));
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u' ').toStdString();
}

// A close through the window system while the engine solves is answered with the one busy box, as the main
// window answers it; the run ends with its result and the window stays.
TEST_F(ThermalWindowTest, ACloseDuringTheRunIsAnsweredWithTheBusyBox) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    script.onMessageBox(ui::containing(QStringLiteral("Finish current operation for: ") + w->caption()))
        .answer(ui::Answer::OK);
    struct {
        bool running = false, closed = true, viewEnabled = true;
    } seen;
    QObject::connect(w, &THMMAIN::EngineRunning, w, [&] {
        seen.running = w->RunBusy;
        seen.viewEnabled = w->ViewPicture->isEnabled();
        seen.closed = testkit::closeBox(w);
    });
    w->atvTherm->clickTool(*w->atvTherm->findTool(QStringLiteral("FT_Run")));
    EXPECT_TRUE(seen.running);
    EXPECT_FALSE(seen.viewEnabled);
    EXPECT_FALSE(seen.closed);
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u' ').toStdString();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->RunBusy);
    EXPECT_TRUE(w->HasResult());
    EXPECT_TRUE(w->ViewPicture->isEnabled());
    ASSERT_NE(window().moduleHost().moduleOf(QStringLiteral("O2KTHERM")), nullptr);
}

// Shortcut letters of the code page's 0x80 ... 0x9F bytes typed on the view ("€", then "š"): the status line
// shows them as typed ("š" as "Š") and a tool whose shortcut they are is selected. (They came as the control
// characters U+0080 and U+009A.)
TEST_F(ThermalWindowTest, ShortcutLettersOfTheCodePageAreReadAsTyped) {
    start();
    board();
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    const auto status = [&] { return w->staMessage->panel(QStringLiteral("MSG"))->Text().trimmed(); };
    w->ViewPicture->setFocus();
    testkit::typeKeys(w->ViewPicture, QStringLiteral("*\u20AC"));
    EXPECT_EQ(status(), QStringLiteral("Shortcut: \u20AC"));
    testkit::typeKeys(w->ViewPicture, QStringLiteral("\u0161"));
    EXPECT_EQ(status(), QStringLiteral("Shortcut: \u20AC\u0160"));
    const int before = w->CurrentTool();
    shared::FunctionToolRec& label = w->Menus.sets[size_t(w->CurrentMenuRow)].Tools[6];
    ASSERT_NE(label.Shown, 0);
    ASSERT_NE(before, 6);
    label.KeyText = QStringLiteral("\u20AC\u0160");
    testkit::typeKeys(w->ViewPicture, QStringLiteral("*\u20AC\u0161"));
    EXPECT_EQ(w->CurrentTool(), 6);
}

// A component named "IC–Ä€" in the kernel's 8-bit letters, pressed with the component tool: the parameters
// dialog names it in those letters.
TEST_F(ThermalWindowTest, TheComponentDialogNamesThePressedComponentInItsOwnLetters) {
    start();
    board();
    ASSERT_NE(O_Rename(L_Component(u1), "IC\x96\xC4\x80"), 0);
    THMMAIN* w = openThermal();
    ASSERT_NE(w, nullptr);
    forms::CommandBar& bar = *w->atvTherm;
    QString caption;
    script.onModalForm(QStringLiteral("frmCmpThmParams"), [&](QWidget& d) {
        auto& f = dynamic_cast<frmCmpThmParams&>(d);
        caption = f.caption();
        QTest::mouseClick(f.cmdCancel, Qt::LeftButton);
    });
    bar.clickTool(*bar.findTool(QStringLiteral("3001")));
    QTest::mouseClick(w->ViewPicture, Qt::LeftButton, {}, pixelOf(*w, 40 * kMm, 20 * kMm));
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u' ').toStdString();
    EXPECT_TRUE(caption.contains(QStringLiteral("IC\u2013\u00C4\u20AC(7400)"))) << caption.toStdString();
}

}  // namespace
}  // namespace oxl::thermal::testing
