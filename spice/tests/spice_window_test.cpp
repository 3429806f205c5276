// The SPICE editor as its user meets it: the main program started through its own start-up, a schematic of
// sample-library symbols in the open project, the "SPICE editor" task clicked in the task list.
#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>
#include <cmath>
#include <functional>

#include "main/app/tests/program_fixture.h"
#include "main/host/module_host.h"
#include "main/window/OXLPRJMAIN.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/numbers.h"
#include "platform/compat/paths.h"
#include "platform/os/help.h"
#include "platform/os/keys.h"
#include "platform/os/platform.h"
#include "platform/shr/settings.h"
#include "platform/testkit/input.h"
#include "platform/testkit/planted.h"
#include "shared/modwin/view.h"
#include "shared/preview/oxl_preview.h"
#include "shared/services/help.h"
#include "shared/services/module_state.h"
#include "shared/services/query_dialog.h"
#include "spice/dialogs/SPICDIRS.h"
#include "spice/tests/fixtures/spice_fixture.h"
#include "spice/window/SPICMAIN.h"
#include "spice/window/clsOxlspced.h"

namespace oxl::spice::testing {
namespace {

class SpiceWindowTest : public main::testing::ProgramTest {
protected:
    std::shared_ptr<com::ModuleClass> module() {
        return window().moduleHost().moduleOf(QStringLiteral("O2KSPCED"));
    }
    // The editor opened from the task list, on the whole page unless asOpened (Ctrl+Home on the view: it
    // opens on the drawing's origin; the redraw mode then back to Current).
    SPICMAIN* open(bool asOpened = false) {
        clickExplorerNode(QStringLiteral("OX4_1"));
        EXPECT_TRUE(taskIds().contains(QStringLiteral("TSK,24")));
        clickTask(QStringLiteral("TSK,24"));
        settle();
        auto* cls = dynamic_cast<clsOxlspced*>(module().get());
        SPICMAIN* w = cls ? cls->window() : nullptr;
        if (w && !asOpened) {
            QTest::keyClick(w->ViewPicture, Qt::Key_Home, Qt::ControlModifier);
            w->ATB_ZoomModeValueClick(0);
            settle();
        }
        return w;
    }
    void route(const QString& command) {
        window().moduleHost().RouteCommand(QStringLiteral("O2KSPCED"), command);
    }
    // Design point to a pixel of the view picture.
    QRgb pixelAt(SPICMAIN& w, int32_t x, int32_t y) {
        double px = 0, py = 0;
        w.view.DesignToPixel(x, y, px, py);
        return w.ViewPicture->Point(int(px), int(py)) & 0xFFFFFF;
    }
    QString settingOf(const char* section, const char* key) {
        shr::SettingsService s;
        s.SetFileName(settingsFile());
        return s.ReadSetting(QString::fromLatin1(section), QString::fromLatin1(key), QStringLiteral("?"));
    }
    QString statusText(SPICMAIN& w) { return w.staMessage->panel(QStringLiteral("MSG"))->Text(); }
    SchematicBuilder build;
};

TEST_F(SpiceWindowTest, TheTaskOpensThePageAndExitShutsTheModuleDown) {
    start();
    build.samplePage();
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->caption().endsWith(QStringLiteral("(hier: MAINHIER)"))) << w->caption().toStdString();
    EXPECT_FALSE(shared::KernelString(QStringLiteral("O2KSPCED")).isEmpty());  // the state slot
    // Bands and tools of the window, the function tools from the menu profile.
    for (const char* band : {"B_Standard", "B_Texts", "B_Pages", "B_Position", "B_View", "FunctionTools",
                             "OptionTools", "SB_Redraw", "SB_Grids", "SB_Units", "SB_Coordinates"})
        EXPECT_NE(w->atvOXLSpice->band(QString::fromLatin1(band)), nullptr) << band;
    forms::Band* fn = w->atvOXLSpice->band(QStringLiteral("FunctionTools"));
    EXPECT_EQ(fn->toolCount(), 11);
    EXPECT_EQ(fn->caption(), QStringLiteral("CIRCUIT ELEMENT TOOLS"));
    EXPECT_FALSE(fn->toolAt(1)->visible());  // "Unused" is hidden
    EXPECT_TRUE(fn->toolAt(0)->caption().startsWith(QStringLiteral("Element (Shortcut: *E ")));
    for (const char* key : {"BUSY", "ESC", "MSG"})
        EXPECT_NE(w->staMessage->panel(QString::fromLatin1(key)), nullptr);
    // The page is drawn: its components stand on the page background.
    EXPECT_GT(w->paintCount, 0);
    w->ViewPicture->composed().save(QDir::tempPath() + QStringLiteral("/spicewin_page.png"));
    const QRgb background = pixelAt(*w, 10 * kMm, 140 * kMm);
    bool componentSeen = false;
    for (int dx = -3 * kMm; dx <= 3 * kMm && !componentSeen; dx += kMm / 4)
        for (int dy = -3 * kMm; dy <= 3 * kMm && !componentSeen; dy += kMm / 4)
            componentSeen = pixelAt(*w, 40 * kMm + dx, 100 * kMm + dy) != background;
    EXPECT_TRUE(componentSeen);

    // A close during an operation is refused; "EX" closes.
    QSignalSpy notices(module().get(), &com::ModuleClass::NotifyServer);
    w->OperationState = 5;
    w->close();
    settle();
    EXPECT_FALSE(w->isUnloaded());
    route(QStringLiteral("O2KSPCED,EX"));
    settle(20);
    int shutdowns = 0;
    for (const auto& n : notices) shutdowns += n.at(1).toString() == u"SHUTDOWN";
    EXPECT_EQ(shutdowns, 1);
    EXPECT_EQ(module(), nullptr);
    EXPECT_TRUE(shared::KernelString(QStringLiteral("O2KSPCED")).isEmpty());
}

// A hostile "SUBCIR.IDX" in the sub-circuit folder: the editor still starts, names the file and why (a
// planted link or FIFO once, with what it is), and never writes through it; the open design is as it was.
TEST_F(SpiceWindowTest, HostileSubcircuitIndexIsNamedAndNeverWrittenThrough) {
    start();
    build.samplePage();
    const QString idx = dataFolder() + QStringLiteral("/OXS_SBK/SUBCIR.IDX");
    ASSERT_TRUE(QFile::exists(idx));
    QTemporaryDir outside;
    const QString mine = outside.filePath(QStringLiteral("mine.txt"));
    const QByteArray longLine = "X|A|library|a|F| 2\r\n" + QByteArray(2 << 20, 'x');
    struct Case {
        const char* name;
        const char* says;
    } const cases[] = {{"count beyond 32 bits", "line 1: X|HUGE|library|h|F| 99999999999"},
                       {"link out of the folder to a file with a 2 MiB line",
                        "SUBCIR.IDX: a symbolic link, not a regular file"},
                       {"FIFO", "SUBCIR.IDX: a FIFO, not a regular file"},
                       {"link to a device", "SUBCIR.IDX: a symbolic link, not a regular file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(idx);
        QFile::remove(mine);
        const QByteArray kind(c.name);
        if (kind.startsWith("count")) {
            QFile f(idx);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("X|HUGE|library|h|F| 99999999999\r\n\r\nX|OPAMP1|library|op|OPAMPS| 3\r\n");
        } else if (kind.startsWith("link out")) {
            QFile f(mine);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(longLine);
            f.close();
            ASSERT_TRUE(QFile::link(mine, idx));
        } else if (kind == "FIFO") {
            ASSERT_EQ(::mkfifo(QFile::encodeName(idx).constData(), 0600), 0);
        } else {
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), idx));
        }
        const int32_t comps = OM_GetCount(DB_SchCompMap()), nets = OM_GetCount(DB_NetMap());
        const QString path = window().project().state().ProjectPath;
        script
            .onMessageBox(ui::Matcher{[&](const ui::Shown& shown) {
                                          return shown.text.count(idx) == 1 &&
                                                 shown.text.contains(QString::fromLatin1(c.says)) &&
                                                 shown.text.size() < 2000;
                                      },
                                      QStringLiteral("the index named with why")})
            .answer(ui::Answer::OK);
        SPICMAIN* w = open();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        route(QStringLiteral("O2KSPCED,EX"));
        settle(20);
        EXPECT_EQ(OM_GetCount(DB_SchCompMap()), comps);
        EXPECT_EQ(OM_GetCount(DB_NetMap()), nets);
        EXPECT_EQ(window().project().state().ProjectPath, path);
        if (kind.startsWith("link out")) {
            EXPECT_TRUE(QFileInfo(idx).isSymLink());
            QFile f(mine);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), longLine);  // the link's target untouched
        }
        if (kind == "FIFO") {
            EXPECT_FALSE(QFileInfo(idx).isFile());
        }
        if (kind.startsWith("link to")) {
            EXPECT_EQ(QFileInfo(idx).symLinkTarget(), QStringLiteral("/dev/zero"));
        }
    }
}

TEST_F(SpiceWindowTest, ModuleCommands) {
    start();
    build.samplePage();
    const int32_t second = build.page("PAGE2");
    build.outline(0, 0, 100 * kMm, 80 * kMm);
    build.component("R9", "R1K", "RES", 50 * kMm, 40 * kMm);
    DB_SetCurPage(1);
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    const int32_t hier = DB_CurHier();
    struct Case {
        QString command;
        bool paints;
    };
    const Case cases[] = {
        {QStringLiteral("O2KSPCED,RD"), true},    {QStringLiteral("All,RD"), true},
        {QStringLiteral("o2kspced,RD"), false},   {QStringLiteral("ALL,RD"), false},
        {QStringLiteral("O2KSPCED,rd"), false},   {QStringLiteral("O2KSPCED"), false},
        {QStringLiteral("O2KSPCED,FS,1"), false}, {QStringLiteral("O2KSPCED,BS,1,2"), false},
        {QStringLiteral("O2KSPCED,UP"), true},    {QStringLiteral("O2KSPCED,UP,UNDO"), true},
        {QStringLiteral("O2KSPCED,LZ"), false},
    };
    for (const Case& c : cases) {
        const int before = w->paintCount;
        route(c.command);
        EXPECT_FALSE(w->isUnloaded()) << c.command.toStdString();
        EXPECT_EQ(w->paintCount > before, c.paints) << c.command.toStdString();
    }
    // A SPICE folder gone since the start: "UP" asks for the folders before it refreshes; "UP,UNDO" does not
    // refresh and asks nothing.
    const QString kept =
        w->context().settings().ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("OXSwrk"), QString());
    w->context().settings().WriteSetting(QStringLiteral("Oxlen2K"), QStringLiteral("OXSwrk"),
                                         home() + QStringLiteral("/gone"));
    int asked = 0;
    script.onModalForm(QStringLiteral("SPICDIRS"), [&](QWidget& d) {
        ++asked;
        testkit::click(dynamic_cast<SPICDIRS&>(d).F_Cancel);
    });
    route(QStringLiteral("O2KSPCED,UP,UNDO"));
    EXPECT_EQ(asked, 0);
    route(QStringLiteral("O2KSPCED,UP"));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(w->isUnloaded());
    w->context().settings().WriteSetting(QStringLiteral("Oxlen2K"), QStringLiteral("OXSwrk"), kept);
    // FS on the current page moves the view; on another page it switches; another hierarchy changes nothing.
    route(QStringLiteral("O2KSPCED,FS,1000,2000,%1,%2").arg(hier).arg(w->view.ViewOriginX == 0 ? 1 : 1));
    EXPECT_EQ(w->view.ViewOriginX, 1000);
    EXPECT_EQ(w->view.ViewOriginY, -2000);
    route(QStringLiteral("O2KSPCED,FS,5,5,%1,1").arg(hier + 50));
    EXPECT_EQ(w->view.ViewOriginX, 1000);
    route(QStringLiteral("O2KSPCED,FS,0,0,%1,%2").arg(hier).arg(second));
    EXPECT_EQ(DB_CurPage(), second);
    EXPECT_EQ(w->atvOXLSpice->findTool(QStringLiteral("ATB_PagesValue"))->text(), QStringLiteral("PAGE2"));
    // BS zooms onto the box and keeps the tracking box as it was.
    w->view.BoxAnchorX = 7;
    route(QStringLiteral("O2KSPCED,BS,0,0,0,0,40000000,30000000,%1,%2").arg(hier).arg(second));
    EXPECT_EQ(w->view.ViewOriginX, 20000000);
    EXPECT_EQ(w->view.ViewOriginY, -15000000);
    EXPECT_EQ(w->view.BoxAnchorX, 7);
    route(QStringLiteral("All,EX"));
    settle(20);
    EXPECT_EQ(module(), nullptr);
}

TEST_F(SpiceWindowTest, ZoomPagesGridAndRulers) {
    start();
    build.samplePage();
    build.page("PAGE2");
    build.outline(0, 0, 100 * kMm, 80 * kMm);
    DB_SetCurPage(1);
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    // Fit page, then zoom in and out about the centre by the factor.
    w->MenuClick(QStringLiteral("ATB_Page"));
    const int32_t fit = w->view.ViewZoom;
    EXPECT_GT(fit, 1);
    w->MenuClick(QStringLiteral("ATB_ZoomDn"));
    const int32_t out = int32_t(std::lround(fit / 2.0));
    EXPECT_EQ(w->view.ViewZoom, out);
    // Zooming in again doubles the rounded scale: the fit itself when it was even.
    w->MenuClick(QStringLiteral("ATB_ZoomUp"));
    EXPECT_EQ(w->view.ViewZoom, 2 * out);
    EXPECT_FALSE(w->atvOXLSpice->findTool(QStringLiteral("ATB_ZoomValue"))->text().isEmpty());
    // Component mode centres on the component found by name.
    int32_t id = 0;
    const QString name = QStringLiteral("C1");
    w->ATB_RedrawButtonClick(3, id, &name);
    EXPECT_EQ(id, build.components["C1"]);
    EXPECT_EQ(w->view.ViewOriginX, 120 * kMm);
    EXPECT_EQ(w->view.ViewOriginY, -60 * kMm);
    // An unknown name says so.
    script.onMessageBox(ui::containing("not found")).answer(ui::Answer::OK);
    const QString missing = QStringLiteral("NOPE");
    w->ATB_RedrawButtonClick(3, id, &missing);
    // Page change by the combo.
    forms::Tool* pages = w->atvOXLSpice->findTool(QStringLiteral("ATB_PagesValue"));
    EXPECT_EQ(pages->listCount(), 2);
    pages->setText(QStringLiteral("PAGE2"));
    emit w->atvOXLSpice->ComboSelChange(pages);
    EXPECT_EQ(w->caption().contains(QStringLiteral("MAINHIER")), true);
    EXPECT_EQ(DB_CurPage(), OM_FindNameMask(DB_PageMap(), "PAGE2", 0, 0));
    // Grid on; both ruler styles draw their bands into the view.
    w->MenuClick(QStringLiteral("ATB_Grid2"));
    EXPECT_EQ(w->atvOXLSpice->findTool(QStringLiteral("ATB_Grid"))->checked(), true);
    w->ViewPicture->composed().save(QDir::tempPath() + QStringLiteral("/spicewin_grid.png"));
    w->MenuClick(QStringLiteral("ATB_Grid"));
    EXPECT_EQ(w->atvOXLSpice->findTool(QStringLiteral("ATB_Grid"))->checked(), false);
    // Both ruler styles: the left band's edge 40 pixels in, the bottom band's 30 pixels up.
    for (const char* type : {"mnuCalRulerType0", "mnuCalRulerType1"}) {
        w->MenuClick(QString::fromLatin1(type));
        w->RequestRedraw();
        const int W = w->ViewPicture->ScaleWidth(), H = w->ViewPicture->ScaleHeight();
        auto lineNear = [&](int x0, int y0, bool vertical) {
            const QRgb ref =
                w->ViewPicture->Point(vertical ? x0 + 10 : x0, vertical ? y0 : y0 - 10) & 0xFFFFFF;
            for (int d = -2; d <= 2; ++d)
                if ((w->ViewPicture->Point(vertical ? x0 + d : x0, vertical ? y0 : y0 + d) & 0xFFFFFF) != ref)
                    return true;
            return false;
        };
        EXPECT_TRUE(lineNear(40, H / 3, true)) << type;
        EXPECT_TRUE(lineNear(W * 2 / 3, H - 30, false)) << type;
    }
    w->ViewPicture->composed().save(QDir::tempPath() + QStringLiteral("/spicewin_rulers.png"));
    route(QStringLiteral("All,EX"));
    settle(20);
}

// Keeps out the system unit of the options dialog being written back as the editor's own unit: switched off
// again, the editor opened in the system's unit instead of the one its user chose. A unit the user picks in
// the window is the editor's own.
TEST_F(SpiceWindowTest, TheSystemUnitNeverOverwritesTheEditorsOwnUnit) {
    start();
    build.samplePage();
    const auto write = [this](const char* section, const char* key, const char* value) {
        shr::SettingsService s;
        s.SetFileName(settingsFile());
        s.WriteSetting(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(value));
    };
    const struct {
        const char *system, *own;
        int shown;         // the unit the editor opens in
        const char* pick;  // a unit chosen in the window, or none
        const char* kept;  // the editor's own unit after it closed
    } cases[] = {
        {"1,1", "0", 1, nullptr, "0"}, {"1,0", "1", 0, nullptr, "1"}, {"0,1", "0", 0, nullptr, "0"},
        {"0,0", "1", 1, nullptr, "1"}, {"1,0", "0", 0, "M_Mm", "1"},  {"1,1", "1", 1, "M_Inches", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.system) + " / " + c.own + " / " + (c.pick ? c.pick : "-"));
        write("UNIT", "SYSTEM", c.system);
        write("UNIT", "SPICE", c.own);
        SPICMAIN* w = open();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->view.DisplayUnit, c.shown);
        EXPECT_EQ(w->atvOXLSpice->findTool(QStringLiteral("M_Mm"))->checked(), c.shown == 1);
        if (c.pick) w->MenuClick(QString::fromLatin1(c.pick));
        route(QStringLiteral("All,EX"));
        settle(20);
        EXPECT_EQ(settingOf("UNIT", "SPICE"), QString::fromLatin1(c.kept));
        EXPECT_EQ(settingOf("UNIT", "SYSTEM"), QString::fromLatin1(c.system));
    }
    // Switched off, the editor opens in the unit its user last chose.
    write("UNIT", "SYSTEM", "0,0");
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->view.DisplayUnit, 0);
    route(QStringLiteral("All,EX"));
    settle(20);
}

TEST_F(SpiceWindowTest, ViewSettingsSurviveCloseAndReopen) {
    start();
    build.samplePage();
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    w->MenuClick(QStringLiteral("M_Mm"));
    w->MenuClick(QStringLiteral("M_Mono"));
    w->MenuClick(QStringLiteral("mnuCalRulerType2"));
    route(QStringLiteral("All,EX"));
    settle(20);
    EXPECT_EQ(settingOf("UNIT", "SPICE"), QStringLiteral("1"));
    EXPECT_EQ(settingOf("VIEW", "SPICE").section(u',', 8, 8), QStringLiteral("8"));
    EXPECT_EQ(settingOf("RULER_TYPE", "SPICE"), QStringLiteral("2"));
    w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->view.DisplayUnit, 1);
    EXPECT_TRUE(w->atvOXLSpice->findTool(QStringLiteral("M_Mm"))->checked());
    EXPECT_TRUE(w->atvOXLSpice->findTool(QStringLiteral("M_Mono"))->checked());
    EXPECT_TRUE(w->atvOXLSpice->findTool(QStringLiteral("mnuCalRulerType2"))->checked());
    route(QStringLiteral("All,EX"));
    settle(20);
}

// Calibrate Ruler, Custom...: a step from 1 to 10 is taken; any other number says "Out of Range" and keeps
// the step; an empty answer keeps it silently.
TEST_F(SpiceWindowTest, TheCustomRulerStepTakesOneToTen) {
    start();
    build.samplePage();
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* answer;
        double step;
        bool refused;
    } cases[] = {{"1", 1, false},  {"10", 10, false}, {"0.5", 10, true},   {"0", 10, true}, {"-3", 10, true},
                 {"12", 10, true}, {"", 10, false},   {"2,5", 2.5, false}, {"", 2.5, false}};
    // The question shows the step in use: each answer is read back by the next question.
    double current = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        script.onModalForm(QStringLiteral("Oxlquery"), [&c, current](QWidget& d) {
            auto& q = dynamic_cast<shared::Oxlquery&>(d);
            EXPECT_EQ(q.lblPrompt->text(), QStringLiteral("Set ruler calibration : (Range = 1 to 10)"));
            EXPECT_EQ(q.cboCombo->currentText(), compat::CStr(current));
            testkit::typeInto(q.cboCombo, QString::fromLatin1(c.answer));
            q.cmdAccept_Click();
        });
        if (c.refused)
            script.onMessageBox(ui::containing("Out of Range  (Range = 1 to 10)")).answer(ui::Answer::OK);
        w->MenuClick(QStringLiteral("mnuCalRulerType3"));
        EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u';').toStdString();
        current = c.step;
    }
    route(QStringLiteral("All,EX"));
    settle(20);
}

// The editor comes back where and as large as it was closed: reopened five times, and after a restart.
TEST_F(SpiceWindowTest, TheWindowReopensWhereItWasClosed) {
    start();
    build.samplePage();
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    // Across the work area, lower and shorter than where it opens at first. The screen of the tests is
    // narrower than the window's tools: the first reopen holds the window on it, and from then on every
    // reopen, and a restart, gives that same frame.
    const QRect area = session->platform().workAreaPixels();
    w->setGeometry(area.left() + 2, area.top() + area.height() / 6, area.width() - 4, area.height() * 3 / 5);
    settle(10);
    route(QStringLiteral("All,EX"));
    settle(20);
    w = open();
    ASSERT_NE(w, nullptr);
    settle(10);
    EXPECT_TRUE(area.contains(w->frameGeometry()));
    const QRect placed = w->frameGeometry();
    struct Cycle {
        const char* what;
        bool restart;
    } cycles[] = {{"reopened", false},   {"reopened twice", false}, {"reopened three times", false},
                  {"four times", false}, {"five times", false},     {"after a restart", true}};
    for (const Cycle& c : cycles) {
        SCOPED_TRACE(c.what);
        route(QStringLiteral("All,EX"));
        settle(20);
        if (c.restart) {
            script.onMessageBox(ui::containing("Exit Oxlen 2000")).answer(ui::Answer::Yes);
            ASSERT_TRUE(exitProgram());
            start();
            build.samplePage();
        }
        w = open();
        ASSERT_NE(w, nullptr);
        settle(10);
        EXPECT_EQ(w->frameGeometry(), placed);
    }
    route(QStringLiteral("All,EX"));
    settle(20);
}

TEST_F(SpiceWindowTest, ADamagedMenuProfileClosesTheWindowAndKeepsTheSettings) {
    start();
    build.samplePage();
    // A copy of the language folder whose profile has no ENDMENU.
    const QString language = shared::KernelPath(QStringLiteral("LANGUAGEPATH"));
    const QString copy = QDir(home()).filePath(QStringLiteral("lang"));
    QDir().mkpath(copy);
    QStringList lines;
    {
        QFile f(compat::paths::findNoCase(compat::paths::resolvePathNoCase(language),
                                          QStringLiteral("SPCFSI.MEN")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << language.toStdString();
        for (const QByteArray& l : f.readAll().split('\n'))
            if (!l.startsWith("ENDMENU")) lines << QString::fromLatin1(l);
    }
    QFile out(QDir(copy).filePath(QStringLiteral("SPCFSI.MEN")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(lines.join(u'\n').toLatin1());
    out.close();
    shared::SetKernelPath(QStringLiteral("LANGUAGEPATH"), copy);
    const QString viewBefore = settingOf("VIEW", "SPICE");
    script.onMessageBox(ui::containing("Cant Read Menu Profile")).answer(ui::Answer::OK);
    SPICMAIN* w = open();
    settle(20);
    EXPECT_TRUE(w == nullptr || w->isUnloaded());
    EXPECT_EQ(module(), nullptr);
    EXPECT_EQ(settingOf("VIEW", "SPICE"), viewBefore);
    shared::SetKernelPath(QStringLiteral("LANGUAGEPATH"), language);
}

TEST_F(SpiceWindowTest, TempSaveAndTempLoad) {
    start();
    build.samplePage();
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    w->JobDir = home();
    w->M_Tsave_Click();
    ASSERT_TRUE(QFile::exists(QDir(home()).filePath(QStringLiteral("Oxlen2K.TMP"))));
    const int32_t components = OM_GetCount(DB_SchCompMap());
    build.component("R77", "R1K", "RES", 10 * kMm, 10 * kMm);
    ASSERT_EQ(OM_GetCount(DB_SchCompMap()), components + 1);
    script.onMessageBox(ui::containing("Load Temporary Backup")).answer(ui::Answer::Yes);
    w->M_Tload_Click();
    settle(20);
    EXPECT_EQ(OM_GetCount(DB_SchCompMap()), components);
    // A truncated backup leaves the open design as it was.
    build.component("R78", "R1K", "RES", 10 * kMm, 10 * kMm);
    QFile tmp(QDir(home()).filePath(QStringLiteral("Oxlen2K.TMP")));
    ASSERT_TRUE(tmp.resize(tmp.size() / 3));
    script.onMessageBox(ui::containing("Load Temporary Backup")).answer(ui::Answer::Yes);
    script.onMessageBox(ui::containing("Temporary Backup")).answer(ui::Answer::OK);
    w->M_Tload_Click();
    EXPECT_EQ(OM_GetCount(DB_SchCompMap()), components + 1);
    EXPECT_TRUE(statusText(*w).contains(QStringLiteral("Temporary backup load failed")));
    route(QStringLiteral("All,EX"));
    settle(20);
}

// A project named in letters the kernel's 8-bit name lacks ("схема-回路", held there as "?????-??") keeps its
// own file through the editor's Temp Save and Temp Load: the main program's next Save writes that file, and
// nothing is written under the "?" name in the job folder.
TEST_F(SpiceWindowTest, TempLoadKeepsTheFileOfAProjectNamedInAnyLetters) {
    ASSERT_TRUE(useHomeNamed(QStringLiteral("h\u00f6m\u00e9-\u00fc")));
    start();
    build.samplePage();
    const QString folder = home() + QStringLiteral("/\u041f\u0440\u043e\u0435\u043a\u0442\u044b");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/\u0441\u0445\u0435\u043c\u0430-\u56de\u8def.OPB");
    script.onFileDialog(ui::containing(QStringLiteral("Project File Name"))).answer(file);
    clickTool(QStringLiteral("mnuSavedbas"));
    ASSERT_EQ(window().project().state().ProjectPath, file);
    QByteArray saved;
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        saved = f.readAll();
    }
    const QString job = window().JobDir();
    const QStringList jobBefore = QDir(job).entryList(QDir::Files);

    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    const int32_t components = OM_GetCount(DB_SchCompMap());
    build.component("R77", "R1K", "RES", 10 * kMm, 10 * kMm);
    w->MenuClick(QStringLiteral("M_Tsave"));
    ASSERT_TRUE(QFile::exists(QDir(job).filePath(QStringLiteral("Oxlen2K.TMP"))));
    build.component("R78", "R1K", "RES", 20 * kMm, 10 * kMm);
    script.onMessageBox(ui::containing("Load Temporary Backup")).answer(ui::Answer::Yes);
    w->MenuClick(QStringLiteral("M_Tload"));
    settle(20);
    ASSERT_EQ(OM_GetCount(DB_SchCompMap()), components + 1);
    EXPECT_EQ(window().project().state().ProjectPath, file);
    EXPECT_EQ(window().project().state().ProjectName,
              QStringLiteral("\u0441\u0445\u0435\u043c\u0430-\u56de\u8def"));

    // The loaded backup is no design the file is known to hold: Save asks before it replaces the file.
    script.onMessageBox(ui::containing(QStringLiteral("Do you want to replace it?"))).answer(ui::Answer::Yes);
    clickTool(QStringLiteral("mnuSavedb"));
    EXPECT_EQ(window().project().state().ProjectPath, file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_NE(f.readAll(), saved) << "the project's own file was not written";
    QStringList made = QDir(job).entryList(QDir::Files);
    for (const QString& name : jobBefore) made.removeAll(name);
    made.removeAll(QStringLiteral("Oxlen2K.TMP"));
    EXPECT_TRUE(made.isEmpty()) << made.join(u',').toStdString();
    for (const QString& name : QDir(job).entryList(QDir::Files) + QDir(folder).entryList(QDir::Files))
        EXPECT_FALSE(name.contains(u'?')) << name.toStdString();
    route(QStringLiteral("All,EX"));
    settle(20);
}

// Temp Save writes a fixed name in the job folder: whatever is planted there (a link to a private file or
// to a device node, a FIFO, a device node, a folder) is refused with a box naming the file and the reason;
// the planted name and what it names stay as they were, and the design stays open and unsaved.
TEST_F(SpiceWindowTest, TempSaveRefusesANamePlantedInTheJobFolder) {
    start();
    build.samplePage();
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    const QString job = home() + QStringLiteral("/job"), scratch = home() + QStringLiteral("/scratch");
    ASSERT_TRUE(QDir().mkpath(job));
    ASSERT_TRUE(QDir().mkpath(scratch));
    w->JobDir = job;
    const QString backup = job + QStringLiteral("/Oxlen2K.TMP");
    const int32_t database = DB_DataBase();
    const int32_t components = OM_GetCount(DB_SchCompMap());
    for (const testkit::PlantedTarget& t : testkit::PlantedTargets(scratch)) {
        SCOPED_TRACE(t.label);
        if (!t.plant(backup)) continue;
        const testkit::FileIdentity before = testkit::IdentityOf(backup);
        script.clearRecord();
        script.onMessageBox(ui::containing(QStringLiteral("Can't save Temporary Backup: ")))
            .answer(ui::Answer::OK);
        w->MenuClick(QStringLiteral("M_Tsave"));
        ASSERT_FALSE(script.record().empty());
        const QString shown = script.record().back().text;
        EXPECT_TRUE(shown.contains(backup)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QLatin1String(t.kind).mid(2))) << shown.toStdString();
        EXPECT_TRUE(statusText(*w).contains(QStringLiteral("Temporary backup save failed")));
        EXPECT_EQ(testkit::IdentityOf(backup), before);
        EXPECT_FALSE(QFileInfo::exists(backup + QStringLiteral(".tmp~")));
        EXPECT_EQ(DB_DataBase(), database);
        EXPECT_EQ(OM_GetCount(DB_SchCompMap()), components);
        testkit::RemovePlanted(backup);
    }
    EXPECT_EQ(testkit::PrivateFileBytes(scratch), QByteArray("precious data"));
    // Nothing planted: the backup is written.
    w->MenuClick(QStringLiteral("M_Tsave"));
    EXPECT_TRUE(QFileInfo(backup).isFile());
    EXPECT_TRUE(statusText(*w).contains(QStringLiteral("Temporary backup saved OK")));
    route(QStringLiteral("All,EX"));
    settle(20);
}

TEST_F(SpiceWindowTest, TheFlatCircuitDrawsNothingAndMakesNoSymbol) {
    start();
    build.samplePage();
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    const int32_t symbols = OM_GetCount(DB_SymbMap());
    ASSERT_EQ(DB_CreateHierarchy(-100, "$$MM_FLAT_CIRCUIT$$"), -100);
    DB_SetCurHier(-100);
    route(QStringLiteral("O2KSPCED,UP"));
    EXPECT_EQ(OM_GetCount(DB_SymbMap()), symbols);
    EXPECT_EQ(S_Symbol(0), 0);
    const QRgb back = w->ViewPicture->BackColor() & 0xFFFFFF;
    w->RequestRedraw();
    EXPECT_EQ(
        w->ViewPicture->Point(w->ViewPicture->ScaleWidth() / 2, w->ViewPicture->ScaleHeight() / 2) & 0xFFFFFF,
        back);
    // Every view call leaves the node view as it was.
    N_SetNodeView(1);
    w->RequestRedraw();
    w->MenuClick(QStringLiteral("M_Ruler"));
    EXPECT_EQ(N_SetNodeView(1), 1);
    N_SetNodeView(0);
    route(QStringLiteral("All,EX"));
    settle(20);
}

TEST_F(SpiceWindowTest, PrintPreviewShowsThePage) {
    start();
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    // An empty page has nothing to frame.
    script.onMessageBox(ui::containing("Format Outline undefined")).answer(ui::Answer::OK);
    w->MenuClick(QStringLiteral("M_Print"));
    route(QStringLiteral("All,EX"));
    settle(20);
    build.samplePage();
    w = open();
    ASSERT_NE(w, nullptr);
    bool drawn = false;
    script.onModalForm(QStringLiteral("OxlPreview"), [&](QWidget& d) {
        auto& preview = dynamic_cast<shared::OxlPreview&>(d);
        settle(20);
        // The first shown view of the preview carries the page: more than one colour on it.
        for (int i = 1; i < 8 && !drawn; ++i) {
            forms::PictureBox* view = preview.ViewPicture[i];
            if (!view || !view->isVisible()) continue;
            const QImage img = view->composed();
            const QRgb first = img.pixel(0, 0);
            for (int y = 0; y < img.height() && !drawn; y += 3)
                for (int x = 0; x < img.width() && !drawn; x += 3) drawn = img.pixel(x, y) != first;
        }
        preview.atvPrev->clickTool(
            *preview.atvPrev->band(QStringLiteral("Preview"))->tool(QStringLiteral("ATB_Close")));
    });
    w->MenuClick(QStringLiteral("M_Print"));
    EXPECT_TRUE(drawn);
    EXPECT_FALSE(w->isUnloaded());
    route(QStringLiteral("All,EX"));
    settle(20);
}

// The horizontal bar dragged to its right end and the vertical one to its top stand the view at the drawing
// area's corner at the zoom it had. Printing and copying the screen leave that view where it is. A view
// larger than the area is zoomed out to span it and kept inside it.
TEST_F(SpiceWindowTest, ScrollBarsAtTheirEndsKeepTheZoomAndPrintingLeavesTheView) {
    start();
    build.samplePage();
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    if (!w->ViewHScroll->isVisible()) w->MenuClick(QStringLiteral("M_Sbars"));
    settle();
    ASSERT_TRUE(w->ViewHScroll->isVisible());
    const int32_t zoom = w->view.ViewZoom;
    const double hx = w->view.pictureWidth() / 2.0 * zoom, hy = w->view.pictureHeight() / 2.0 * zoom;
    ASSERT_LT(hx, 0.5 * shared::kDrawingArea);  // a page in view: far smaller than the area
    const int paints = w->paintCount;
    w->ViewHScroll->triggerAction(QAbstractSlider::SliderToMaximum);
    w->ViewVScroll->triggerAction(QAbstractSlider::SliderToMinimum);
    settle(20);
    ASSERT_GT(w->paintCount, paints);
    EXPECT_EQ(w->view.ViewZoom, zoom);
    const int32_t x = int32_t(std::lround(shared::kDrawingArea - hx));
    const int32_t y = -int32_t(std::lround(shared::kDrawingArea - hy));
    EXPECT_EQ(w->view.ViewOriginX, x);
    EXPECT_EQ(w->view.ViewOriginY, y);
    EXPECT_EQ(w->ViewHScroll->value(), shared::ScrollValueOf(x));
    EXPECT_EQ(w->ViewVScroll->value(), shared::ScrollValueOf(y));
    script.onModalForm(QStringLiteral("OxlPreview"), [&](QWidget& d) {
        auto& preview = dynamic_cast<shared::OxlPreview&>(d);
        settle(20);
        preview.atvPrev->clickTool(
            *preview.atvPrev->band(QStringLiteral("Preview"))->tool(QStringLiteral("ATB_Close")));
    });
    w->MenuClick(QStringLiteral("M_Print"));
    settle(20);
    w->MenuClick(QStringLiteral("M_Scopy"));
    w->view.RequestRedraw();
    settle(20);
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u',').toStdString();
    EXPECT_EQ(w->view.ViewZoom, zoom);
    EXPECT_EQ(w->view.ViewOriginX, x);
    EXPECT_EQ(w->view.ViewOriginY, y);
    // A zoom typed so coarse that the view would be larger than the area takes the precision that spans the
    // area along the picture's longer side, and the view comes back inside the area: centred along that side.
    forms::Tool& zoomBox = *w->atvOXLSpice->findTool(QStringLiteral("ATB_ZoomValue"));
    testkit::typeInto(zoomBox.combo(), QStringLiteral("1000"));
    testkit::pressKey(zoomBox.combo(), os::vk::Return);
    settle(20);
    const int pw = w->view.pictureWidth(), ph = w->view.pictureHeight();
    const int32_t limited = int32_t(std::lround(2.0 * shared::kDrawingArea / std::max(pw, ph)));
    EXPECT_EQ(w->view.ViewZoom, limited);
    EXPECT_NEAR(w->view.ViewOriginX, shared::kDrawingArea - pw / 2.0 * limited, 1.0);
    EXPECT_NEAR(w->view.ViewOriginY, -(shared::kDrawingArea - ph / 2.0 * limited), 1.0);
    EXPECT_NEAR(pw >= ph ? w->view.ViewOriginX : w->view.ViewOriginY, 0.0, limited);  // less than a pixel
    route(QStringLiteral("All,EX"));
    settle(20);
}

// The frame that the print preview takes holds the pictures of the page while pictures are shown, and only
// then; a picture of another page widens nothing.
TEST_F(SpiceWindowTest, ThePrintFrameHoldsThePicturesShownOnThePage) {
    start();
    build.samplePage();
    const auto picture = [](int32_t x, int32_t page) {
        KItemRecord rec{};
        rec.kind = 7;
        rec.x = x;
        rec.y = 20 * kMm;
        rec.width = rec.gap = 30 * kMm;
        rec.k1 = 1;
        rec.k3 = page;
        rec.k4 = DB_CurHier();
        const int32_t item = I_MakeItem(rec);
        ASSERT_NE(item, 0);
        ASSERT_NE(OA_Add(DB_BitMapArray(), item), 0);
    };
    picture(300 * kMm, DB_CurPage());
    picture(500 * kMm, DB_CurPage() + 1);
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    const auto right = [w] {
        KRect r{};
        w->GetPageExtents(r);
        return r.x2;
    };
    const bool shown = w->atvOXLSpice->findTool(QStringLiteral("M_Bitmaps"))->checked();
    const int32_t first = right();
    w->MenuClick(QStringLiteral("M_Bitmaps"));
    const int32_t second = right();
    const int32_t with = shown ? first : second, without = shown ? second : first;
    EXPECT_EQ(with, 330 * kMm);
    EXPECT_EQ(without, 200 * kMm);
    route(QStringLiteral("All,EX"));
    settle(20);
}

// The File menu asks for printers each time it opens: with none installed (the tests' print server does
// not exist) "Print Page..." shows disabled, and the rest of the menu still works.
TEST_F(SpiceWindowTest, FileMenuEnablesPrintOnlyWithAPrinter) {
    start();
    build.samplePage();
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    forms::Tool* print = w->atvOXLSpice->findTool(QStringLiteral("M_Print"));
    ASSERT_NE(print, nullptr);
    ASSERT_TRUE(print->enabled());  // as built, before the menu was ever opened
    auto* main = qobject_cast<QMainWindow*>(&w->widget());
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(testkit::chooseMenu(*main->menuBar(), {QStringLiteral("File")}));
    EXPECT_FALSE(print->enabled());
    EXPECT_FALSE(print->action()->isEnabled());
    QMenu* file = w->atvOXLSpice->findTool(QStringLiteral("M_File"))->subBand()->menu();
    file->hide();
    settle();
    // The same menu's Exit closes the editor.
    ASSERT_TRUE(testkit::chooseMenu(*main->menuBar(), {QStringLiteral("File"), QStringLiteral("Exit")}));
    settle(20);
    EXPECT_EQ(module(), nullptr);
}

// The zoom factor is asked with the list of the usual steps; above 1 and below 10.1 is taken, anything else
// is refused in the editor's error box and keeps the factor.
// Keeps out a zoom factor the prompt's range does not hold (1.05, 10.05) being taken: the question says 1.1
// to 10, and both ends are taken.
TEST_F(SpiceWindowTest, ZoomFactorTakesWhatItsPromptSays) {
    start();
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* answer;
        bool outOfRange;
        double factor;
    };
    const Case cases[] = {{"3", false, 3},   {"1.05", true, 3},   {"10.05", true, 3}, {"1", true, 3},
                          {"10.1", true, 3}, {"1,1", false, 1.1}, {"10", false, 10},  {"", false, 10}};
    for (const Case& c : cases) {
        const QString shown = compat::CStr(w->view.ZoomFactor);
        script.onModalForm(QStringLiteral("Oxlquery"), [&](QWidget& d) {
            auto& q = dynamic_cast<shared::Oxlquery&>(d);
            EXPECT_TRUE(q.cboCombo->isVisibleTo(&q));
            EXPECT_EQ(q.cboCombo->currentText(), shown);
            QStringList items;
            for (int i = 0; i < q.cboCombo->count(); ++i) items << q.cboCombo->itemText(i);
            EXPECT_EQ(items, QStringList({"1.5", "2", "2.5", "3", "4"}));
            q.cboCombo->setEditText(QString::fromLatin1(c.answer));
            q.cmdAccept_Click();
        });
        if (c.outOfRange) script.onMessageBox(ui::containing("(Range = 1.1 to 10)")).answer(ui::Answer::OK);
        w->MenuClick(QStringLiteral("M_ZoomFactor"));
        EXPECT_TRUE(script.pending().isEmpty())
            << c.answer << ": " << script.pending().join('|').toStdString();
        EXPECT_DOUBLE_EQ(w->view.ZoomFactor, c.factor) << c.answer;
    }
    route(QStringLiteral("All,EX"));
    settle(20);
    EXPECT_EQ(settingOf("ZOOM", "SPICE"), QStringLiteral("10"));
}

// A band the user closes, floating by its frame or docked through the bar's menu, takes its Toolbars menu
// check with it; one click on the entry shows the band again.
TEST_F(SpiceWindowTest, AClosedBandLosesItsMenuCheck) {
    start();
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    const struct {
        const char* band;
        const char* entry;
        bool floating;
    } cases[] = {{"OptionTools", "M_Options", true},  {"FunctionTools", "M_Functions", true},
                 {"B_Standard", "M_Standard", false}, {"B_Texts", "M_Texts", false},
                 {"B_Position", "M_Position", false}, {"B_Pages", "M_Page", false}};
    for (const auto& c : cases) {
        forms::Band* band = w->atvOXLSpice->band(QString::fromLatin1(c.band));
        forms::Tool* entry = w->atvOXLSpice->findTool(QString::fromLatin1(c.entry));
        ASSERT_NE(band, nullptr) << c.band;
        ASSERT_NE(entry, nullptr) << c.band;
        ASSERT_TRUE(band->visible()) << c.band;
        ASSERT_TRUE(entry->checked()) << c.band;
        if (c.floating) {
            band->setDockState(forms::Floating);
            settle(5);
            ASSERT_NE(band->floatingWindow(), nullptr) << c.band;
            band->floatingWindow()->close();
        } else {
            ASSERT_NE(band->toolBar(), nullptr) << c.band;
            band->toolBar()->toggleViewAction()->trigger();
        }
        settle(5);
        EXPECT_FALSE(band->visible()) << c.band;
        EXPECT_FALSE(entry->checked()) << c.band;
        w->atvOXLSpice->clickTool(*entry);
        settle(5);
        EXPECT_TRUE(band->visible()) << c.band;
        EXPECT_TRUE(entry->checked()) << c.band;
    }
    EXPECT_TRUE(w->bands.options);
    route(QStringLiteral("All,EX"));
    settle(20);
}

// The Standard band floated and the editor closed through the window system (Alt+F4): started again, the
// band comes back at its place, shown only once the editor's window is on the screen, so that a window
// manager stacks it above the editor rather than under it. Each start so.
TEST_F(SpiceWindowTest, AFloatingBandComesBackAtItsPlaceAboveItsWindow) {
    start();
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    forms::Band* band = w->atvOXLSpice->band(QStringLiteral("B_Standard"));
    ASSERT_NE(band, nullptr);
    band->setDockState(forms::Floating);
    settle(5);
    ASSERT_NE(band->floatingWindow(), nullptr);
    const QRect area = session->platform().workAreaPixels();
    const QRect placed(area.left() + 300, area.top() + 400, 420, band->floatingWindow()->height());
    band->floatingWindow()->setGeometry(placed);
    settle(5);
    // Whether the editor's window was on the screen when the band's window showed.
    struct ShownAfterOwner : QObject {
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Show && o->objectName() == u"B_Standard_float") {
                auto* owner = static_cast<QWidget*>(o)->parentWidget();
                ownerOnScreen =
                    owner && owner->window()->windowHandle() && owner->window()->windowHandle()->isExposed();
                ++shows;
            }
            return false;
        }
        bool ownerOnScreen = false;
        int shows = 0;
    } watch;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(testkit::closeBox(w));
        settle(20);
        ASSERT_EQ(module(), nullptr) << "the editor closed";
        qApp->installEventFilter(&watch);
        watch.shows = 0;
        w = open();
        qApp->removeEventFilter(&watch);
        ASSERT_NE(w, nullptr);
        band = w->atvOXLSpice->band(QStringLiteral("B_Standard"));
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(band->dockState(), forms::Floating);
        ASSERT_NE(band->floatingWindow(), nullptr);
        EXPECT_TRUE(band->floatingWindow()->isVisible());
        EXPECT_GE(watch.shows, 1);
        EXPECT_TRUE(watch.ownerOnScreen) << "shown before the editor's window was on the screen";
        EXPECT_EQ(band->floatingWindow()->geometry().topLeft(), placed.topLeft());
    }
    route(QStringLiteral("All,EX"));
    settle(20);
}

TEST_F(SpiceWindowTest, BoxCopyPutsTheDraggedBoxOnTheClipboardAndBusyStateBlocksTheWindow) {
    start();
    build.samplePage();
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    QGuiApplication::clipboard()->clear();
    const int32_t zoom = w->view.ViewZoom;
    w->MenuClick(QStringLiteral("M_BScopy"));
    EXPECT_TRUE(w->BoxCopyArmed);
    EXPECT_EQ(statusText(*w).trimmed(), QStringLiteral("Select box copy area"));
    // The view painted after its last layout, as before a person's click.
    for (int i = 0; i < 50 && w->ResizePending; ++i) QCoreApplication::processEvents();
    QTest::mouseClick(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
    EXPECT_EQ(w->pickState(), 99);
    QTest::mouseMove(w->ViewPicture, QPoint(110, 70));
    QTest::mouseClick(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, QPoint(110, 70));
    EXPECT_FALSE(w->BoxCopyArmed);
    // The box, not a zoom: the view stays, the clipboard holds the picture of the box.
    EXPECT_EQ(w->view.ViewZoom, zoom);
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(100, 50));
    // Busy: the window refuses input and shows the message; idle again it takes input.
    w->SetBusyState(true, QStringLiteral("Working"));
    EXPECT_FALSE(w->isEnabled());
    EXPECT_EQ(statusText(*w).trimmed(), QStringLiteral("Working"));
    w->SetBusyState(false, QString());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(statusText(*w).trimmed(), QString());
}

// The grid and snap lists hold the six values of the display unit's block (never the block's index entry),
// the precision list its fifteen; a choice from a list and a typed value both take effect, a value out of
// range beeps and the current one stays.
TEST_F(SpiceWindowTest, GridSnapAndAngleBoxesListTheUnitsValuesAndTakeTypedOnes) {
    start();
    build.samplePage();
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    auto* cls = dynamic_cast<clsOxlspced*>(module().get());
    ASSERT_NE(cls, nullptr);
    const shared::KernelTables& tables = cls->state().tables;
    forms::CommandBar& bar = *w->atvOXLSpice;
    forms::Tool& grid = *bar.findTool(QStringLiteral("ATB_GridValue"));
    forms::Tool& snap = *bar.findTool(QStringLiteral("ATB_SnapValue"));
    forms::Tool& angle = *bar.findTool(QStringLiteral("ATB_AngularSnapValue"));
    forms::Tool& zoom = *bar.findTool(QStringLiteral("ATB_ZoomValue"));
    auto items = [](forms::Tool& t) {
        QStringList l;
        for (int i = 0; i < t.listCount(); ++i) l << t.listItem(i);
        return l;
    };
    const struct {
        const char* unit;
        QStringList grid, snap;
        const char* suffix;
    } lists[] = {
        {"M_Inches",
         {"0.2000\"", "0.1600\"", "0.1000\"", "0.0800\"", "0.0400\"", "0.0200\""},
         {"0.1000\"", "0.0800\"", "0.0500\"", "0.0400\"", "0.0200\"", "0.0100\""},
         "\""},
        {"M_Mm",
         {"5.000mm", "4.000mm", "2.500mm", "2.000mm", "1.000mm", "0.500mm"},
         {"2.500mm", "2.000mm", "1.250mm", "1.000mm", "0.500mm", "0.250mm"},
         "mm"},
    };
    for (const auto& l : lists) {
        w->MenuClick(QString::fromLatin1(l.unit));
        EXPECT_EQ(items(grid), l.grid) << l.unit;
        EXPECT_EQ(items(snap), l.snap) << l.unit;
        EXPECT_EQ(zoom.listCount(), 15) << l.unit;
        for (const QString& z : items(zoom))
            EXPECT_TRUE(z.endsWith(QLatin1String(l.suffix))) << z.toStdString();
    }
    // A choice from the lists.
    w->MenuClick(QStringLiteral("M_Inches"));
    grid.setListIndex(0);
    emit bar.ComboSelChange(&grid);
    EXPECT_EQ(tables.GridSpacing, 508000);
    snap.setListIndex(5);
    emit bar.ComboSelChange(&snap);
    EXPECT_EQ(tables.SnapSpacing, 25400);
    angle.setListIndex(4);
    emit bar.ComboSelChange(&angle);
    EXPECT_EQ(tables.AngleSnap, 45000);
    // Typed values, Enter pressed.
    auto beeps = [&] {
        int n = 0;
        for (const auto& shown : script.record()) n += shown.kind == ui::Shown::Kind::Beep;
        return n;
    };
    const struct {
        forms::Tool* box;
        const char* typed;
        const int32_t* value;
        int32_t want;
        bool beep;
        const char* shown;
    } typed[] = {
        {&grid, "0,1", &tables.GridSpacing, 254000, false, "0.1000\""},
        {&grid, "2", &tables.GridSpacing, 254000, true, "0.1000\""},
        {&grid, "0.001", &tables.GridSpacing, 2540, false, "0.0010\""},
        {&grid, "0.0001", &tables.GridSpacing, 254, false, "0.0001\""},
        {&grid, "0.00005", &tables.GridSpacing, 254, true, "0.0001\""},
        {&grid, "1", &tables.GridSpacing, 2540000, false, "1.0000\""},
        {&snap, "0.05", &tables.SnapSpacing, 127000, false, "0.0500\""},
        {&snap, "abc", &tables.SnapSpacing, 127000, true, "0.0500\""},
        {&angle, "0", &tables.AngleSnap, 45000, true, "45.0\u00B0"},
        {&angle, "90", &tables.AngleSnap, 90000, false, "90.0\u00B0"},
        {&angle, "0,5", &tables.AngleSnap, 500, false, "0.5\u00B0"},
        {&angle, "91", &tables.AngleSnap, 500, true, "0.5\u00B0"},
        // A step shows every digit it holds, so the box typed again as it shows keeps it.
        {&angle, "12.345", &tables.AngleSnap, 12345, false, "12.345\u00B0"},
        {&angle, "12.345\u00B0", &tables.AngleSnap, 12345, false, "12.345\u00B0"},
    };
    for (const auto& c : typed) {
        SCOPED_TRACE(c.typed);
        const int before = beeps();
        testkit::typeInto(c.box->combo(), QString::fromLatin1(c.typed));
        testkit::pressKey(c.box->combo(), os::vk::Return);
        EXPECT_EQ(*c.value, c.want);
        EXPECT_EQ(beeps() - before, c.beep ? 1 : 0);
        EXPECT_EQ(c.box->text(), QString::fromUtf8(c.shown));
    }
    // In millimetres, a step of more digits than the box's three decimals shows them all, and keeps them.
    w->MenuClick(QStringLiteral("M_Mm"));
    for (const char* again : {"1.2345", "1.2345mm"}) {
        SCOPED_TRACE(again);
        testkit::typeInto(grid.combo(), QString::fromLatin1(again));
        testkit::pressKey(grid.combo(), os::vk::Return);
        EXPECT_EQ(tables.GridSpacing, 123450);
        EXPECT_EQ(grid.text(), QStringLiteral("1.2345mm"));
    }
    w->MenuClick(QStringLiteral("M_Inches"));
    // A value typed and left without Enter counts as well.
    testkit::typeInto(snap.combo(), QStringLiteral("0.02"));
    QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(snap.combo(), &left);
    EXPECT_EQ(tables.SnapSpacing, 50800);
    route(QStringLiteral("All,EX"));
    settle(20);
}

// Each of the five boxes of the bar (zoom, grid, snap, angular snap, pages): a value typed after a click into
// it and not entered is taken when the box is left, by Tab or by a click on the view, as Enter takes it; a
// page that does not exist is named on leaving too. Keys go to whatever has the focus (the box itself).
TEST_F(SpiceWindowTest, EachOfTheFiveBoxesTakesATypedValueWhenItIsLeft) {
    start();
    build.samplePage();
    build.page("PAGE2");
    DB_SetCurPage(1);
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    settle(20);
    auto* cls = dynamic_cast<clsOxlspced*>(module().get());
    ASSERT_NE(cls, nullptr);
    const shared::KernelTables& tables = cls->state().tables;
    w->MenuClick(QStringLiteral("M_Inches"));
    ASSERT_EQ(w->view.DisplayUnit, 0);
    const int32_t page2 = OM_FindNameMask(DB_PageMap(), "PAGE2", 0, 0);
    ASSERT_GT(page2, 0);
    const auto box = [&](const char* name) {
        forms::Tool* t = w->atvOXLSpice->findTool(QString::fromLatin1(name));
        return t ? t->combo() : nullptr;
    };
    enum class Leave { ToView, Tab };
    struct Row {
        const char* box;
        QString typed;
        Leave leave;
        std::function<bool()> taken;
        const char* refusal;  // the message box leaving the box brings, if any
    };
    // Values none of the lists holds: a typed text matching an entry is taken as that entry's choice.
    const Row rows[] = {
        {"ATB_ZoomValue", QStringLiteral("0.07"), Leave::ToView, [&] { return w->view.ViewZoom == 177800; },
         nullptr},
        {"ATB_ZoomValue", QStringLiteral("0.03"), Leave::Tab, [&] { return w->view.ViewZoom == 76200; },
         nullptr},
        {"ATB_GridValue", QStringLiteral("0.03"), Leave::Tab, [&] { return tables.GridSpacing == 76200; },
         nullptr},
        {"ATB_SnapValue", QStringLiteral("0.03"), Leave::ToView, [&] { return tables.SnapSpacing == 76200; },
         nullptr},
        {"ATB_AngularSnapValue", QStringLiteral("22.5"), Leave::Tab,
         [&] { return tables.AngleSnap == 22500; }, nullptr},
        {"ATB_PagesValue", QStringLiteral("PAGE2"), Leave::ToView, [&] { return DB_CurPage() == page2; },
         nullptr},
        {"ATB_PagesValue", QStringLiteral("NOPAGE"), Leave::Tab,
         [&] { return DB_CurPage() == page2 && box("ATB_PagesValue")->currentText() == u"PAGE2"; }, "NOPAGE"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.box) + " " + r.typed.toStdString());
        QComboBox* c = box(r.box);
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(c->isEnabled());
        w->widget().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w->widget()));
        QTest::mouseClick(c, Qt::LeftButton, Qt::NoModifier, QPoint(8, c->height() / 2));
        settle();
        ASSERT_EQ(QApplication::focusWidget(), c);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClicks(QApplication::focusWidget(), r.typed);
        settle();
        EXPECT_FALSE(r.taken()) << "taken before the box was left";
        if (r.refusal) script.onMessageBox(ui::containing(r.refusal)).answer(ui::Answer::OK);
        if (r.leave == Leave::Tab) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        } else {
            // The focus a click on the view gives it (the click itself would start the function tool).
            w->ViewPicture->setFocus(Qt::MouseFocusReason);
        }
        settle(20);
        EXPECT_NE(QApplication::focusWidget(), c);
        EXPECT_TRUE(r.taken());
        EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u';').toStdString();
    }
    // Left once more without typing: nothing is taken again (the refused page is not named twice; the zoom
    // box still says 0.03" while the view's zoom is another, which a second taking would undo).
    const int32_t zoom = 88900;
    w->view.ViewZoom = zoom;
    for (const char* name : {"ATB_PagesValue", "ATB_ZoomValue"}) {
        QComboBox* c = box(name);
        QTest::mouseClick(c, Qt::LeftButton, Qt::NoModifier, QPoint(8, c->height() / 2));
        settle();
        w->ViewPicture->setFocus(Qt::MouseFocusReason);
        settle();
    }
    EXPECT_EQ(DB_CurPage(), page2);
    EXPECT_EQ(w->view.ViewZoom, zoom);
    route(QStringLiteral("All,EX"));
    settle(20);
}

// Line, dot and cross grid are the view's grid kinds, the grid button shows the kind chosen; the Coordinates
// button shows the read-out in use.
TEST_F(SpiceWindowTest, GridKindsAndTheCoordinatesButtonFollowTheChoice) {
    start();
    build.samplePage();
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    forms::CommandBar& bar = *w->atvOXLSpice;
    auto picture = [&](const char* tool) {
        return bar.findTool(QString::fromLatin1(tool))->action()->icon().pixmap(QSize(16, 16)).toImage();
    };
    const struct {
        const char* tool;
        int32_t mode;
    } kinds[] = {{"ATB_Grid2", 1}, {"ATB_Grid3", 3}, {"ATB_Grid1", 2}};
    for (const auto& k : kinds) {
        w->MenuClick(QString::fromLatin1(k.tool));
        EXPECT_EQ(G_GetGridMode(w->view.ViewKernelDC), k.mode) << k.tool;
        EXPECT_EQ(picture("ATB_Grid"), picture(k.tool)) << k.tool;
        EXPECT_TRUE(bar.findTool(QStringLiteral("ATB_Grid"))->checked()) << k.tool;
    }
    // Off and on again keeps the kind.
    w->MenuClick(QStringLiteral("ATB_Grid"));
    w->MenuClick(QStringLiteral("ATB_Grid"));
    EXPECT_EQ(G_GetGridMode(w->view.ViewKernelDC), 2);
    const struct {
        const char* tool;
        const char* shows;
    } reads[] = {{"M_Coords", "ATB_Distance"},
                 {"M_Coords", "ATB_XY"},
                 {"ATB_Distance", "ATB_Distance"},
                 {"ATB_XY", "ATB_XY"}};
    for (const auto& r : reads) {
        w->MenuClick(QString::fromLatin1(r.tool));
        EXPECT_EQ(picture("ATB_Coordinates"), picture(r.shows)) << r.tool;
        EXPECT_NE(picture("ATB_Coordinates"),
                  picture(QByteArray(r.shows) == "ATB_XY" ? "ATB_Distance" : "ATB_XY"));
    }
    route(QStringLiteral("All,EX"));
    settle(20);
}

// Each menu entry names its help topic (the one Ctrl+F1 shows afterwards).
TEST_F(SpiceWindowTest, MenuEntriesNameTheirHelpTopics) {
    start();
    build.samplePage();
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    const struct {
        const char* entry;
        int menu, sub, tool;
    } rows[] = {{"M_Scopy", 1, 9, 0},      {"mnuCalRulerType1", 3, 2, 2}, {"mnuCalRulerType0", 3, 2, 1},
                {"M_Coords", 3, 3, 0},     {"M_Coords", 3, 3, 0},         {"M_XYMeasure1", 3, 5, 0},
                {"M_XYMeasure0", 3, 4, 0}, {"M_Functions", 6, 1, 1},      {"M_Functions", 6, 1, 1},
                {"m_ViewS", 6, 1, 7},      {"m_ViewS", 6, 1, 7},          {"M_Mm", 6, 2, 2},
                {"M_Inches", 6, 2, 1},     {"M_Nodes", 6, 3, 1},          {"M_Nodes", 6, 3, 1},
                {"M_Ratsnest", 6, 3, 2},   {"M_Ratsnest", 6, 3, 2},       {"M_Mono", 6, 3, 8},
                {"M_Mono", 6, 3, 8},       {"M_PageO", 6, 3, 7},          {"M_PageO", 6, 3, 7},
                {"M_Sbars", 6, 4, 0},      {"M_Sbars", 6, 4, 0},          {"M_ToolTip", 6, 5, 0},
                {"M_Ruler", 6, 6, 0},      {"M_Ruler", 6, 6, 0},          {"M_LCursor", 6, 7, 0},
                {"M_LCursor", 6, 7, 0}};
    for (const auto& r : rows) {
        w->context().helpContext = 0;
        w->MenuClick(QString::fromLatin1(r.entry));
        EXPECT_EQ(w->context().helpContext, shared::HelpContextNumber(r.menu, r.sub, r.tool, 0)) << r.entry;
    }
    // The function set entry names its topic only when the set changes.
    w->context().helpContext = 0;
    w->MenuClick(QStringLiteral("M_FSI1"));
    EXPECT_EQ(w->context().helpContext, 0);
    route(QStringLiteral("All,EX"));
    settle(20);
}

// A menu profile that cannot be read after a language change closes the window, which keeps the session's
// settings (only a failed start loses them).
TEST_F(SpiceWindowTest, ADamagedMenuProfileAfterALanguageChangeKeepsTheSessionsSettings) {
    start();
    build.samplePage();
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    w->MenuClick(QStringLiteral("M_Inches"));
    w->MenuClick(QStringLiteral("M_Mm"));
    const QString language = shared::KernelPath(QStringLiteral("LANGUAGEPATH"));
    const QString copy = QDir(home()).filePath(QStringLiteral("lang-lz"));
    QDir().mkpath(copy);
    QFile out(QDir(copy).filePath(QStringLiteral("SPCFSI.MEN")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("FSI,1,0,0,Circuit Elements,Circuit element\n");
    out.close();
    shared::SetKernelPath(QStringLiteral("LANGUAGEPATH"), copy);
    script.onMessageBox(ui::containing("Cant Read Menu Profile")).answer(ui::Answer::OK);
    route(QStringLiteral("All,LZ"));
    settle(20);
    EXPECT_TRUE(w->isUnloaded());
    EXPECT_EQ(settingOf("UNIT", "SPICE"), QStringLiteral("1"));
    shared::SetKernelPath(QStringLiteral("LANGUAGEPATH"), language);
}

// A key the editor's user types goes to the control that has the focus: the view after a click on it.
static void typeToFocus(SPICMAIN& w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    w.activateWindow();
    // The key goes to the focus widget whether or not the window system has made the window active yet.
    static_cast<void>(QTest::qWaitForWindowActive(&w));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, mods);
}

// The editor opens on the drawing's origin at the precision table's default precision, with nothing in the
// position tools until the pointer is over the view (a first view moved to the pointer's place (0, 0) would
// write the view's corner there); Ctrl+Home then shows the whole page.
TEST_F(SpiceWindowTest, TheEditorOpensOnTheOriginAtTheDefaultPrecisionWithEmptyPositionTools) {
    start();
    build.samplePage();
    // The pointer stays on the main window, where the task was clicked.
    const auto pointerOnMainWindow = [this] { QCursor::setPos(window().mapToGlobal(QPoint(5, 5))); };
    pointerOnMainWindow();
    SPICMAIN* w = open(true);
    ASSERT_NE(w, nullptr);
    auto* cls = dynamic_cast<clsOxlspced*>(module().get());
    ASSERT_NE(cls, nullptr);
    const int32_t precision = cls->state().tables.Precision;
    ASSERT_GT(precision, 0);
    EXPECT_EQ(w->view.ViewOriginX, 0);
    EXPECT_EQ(w->view.ViewOriginY, 0);
    EXPECT_EQ(w->view.ViewZoom, precision);
    EXPECT_EQ(w->atvOXLSpice->findTool(QStringLiteral("ATB_ZoomValue"))->text(),
              shared::ZoomValueText(precision, w->view.DisplayUnit));
    forms::Tool* x = w->atvOXLSpice->findTool(QStringLiteral("ATB_XPos"));
    forms::Tool* y = w->atvOXLSpice->findTool(QStringLiteral("ATB_YPos"));
    ASSERT_TRUE(x && y);
    EXPECT_EQ(x->caption(), QString());
    EXPECT_EQ(y->caption(), QString());
    // A stored display of the page does not change where the editor opens.
    route(QStringLiteral("All,EX"));
    settle(20);
    DB_ChangePageDispl(DB_CurPage(), 3000000, -4000000, 1, precision * 2);
    pointerOnMainWindow();
    w = open(true);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->view.ViewOriginX, 0);
    EXPECT_EQ(w->view.ViewOriginY, 0);
    EXPECT_EQ(w->view.ViewZoom, precision);
    EXPECT_EQ(w->atvOXLSpice->findTool(QStringLiteral("ATB_XPos"))->caption(), QString());
    // The pointer over the view fills them.
    QTest::mouseMove(w->ViewPicture, QPoint(w->ViewPicture->width() / 2, w->ViewPicture->height() / 2));
    settle();
    EXPECT_TRUE(w->atvOXLSpice->findTool(QStringLiteral("ATB_XPos"))->caption().startsWith(u"X= "));
    // Ctrl+Home shows the whole page, which the first view (Tab) is not.
    typeToFocus(*w, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_NE(w->view.ViewZoom, precision);
    typeToFocus(*w, Qt::Key_Tab);
    EXPECT_EQ(w->view.ViewZoom, precision);
    EXPECT_EQ(w->view.ViewOriginX, 0);
    route(QStringLiteral("All,EX"));
    settle(20);
}

// A ruler type kept negative in the settings file is the type of its absolute value and is written back so
// (it was read as Auto and written back 0); a fraction is rounded; the editor closed by its close box.
TEST_F(SpiceWindowTest, ANegativeRulerTypeIsWrittenBackAsItsAbsoluteValue) {
    start();
    build.samplePage();
    const struct {
        const char* stored;
        int checked;
        const char* written;
    } rows[] = {{"-2", 2, "2"}, {"-3", 3, "3"}, {"3", 3, "3"}, {"2.6", 3, "3"}, {"-1", 1, "1"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.stored);
        {
            shr::SettingsService s;
            s.SetFileName(settingsFile());
            s.WriteSetting(QStringLiteral("RULER_TYPE"), QStringLiteral("SPICE"),
                           QString::fromLatin1(r.stored));
        }
        SPICMAIN* w = open();
        ASSERT_NE(w, nullptr);
        for (int i = 0; i <= 3; ++i)
            EXPECT_EQ(w->atvOXLSpice->findTool(QStringLiteral("mnuCalRulerType%1").arg(i))->checked(),
                      i == r.checked)
                << i;
        ASSERT_TRUE(testkit::closeBox(w));
        settle(20);
        EXPECT_EQ(module(), nullptr);
        EXPECT_EQ(settingOf("RULER_TYPE", "SPICE"), QString::fromLatin1(r.written));
    }
}

// The editor started by a double click on its task: the second click lands in the main window after the
// editor showed, and the window system gives that window the focus; the editor still ends in front, each
// time it is started so.
TEST_F(SpiceWindowTest, TheEditorStartedByADoubleClickStaysInFront) {
    start();
    build.samplePage();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        SPICMAIN* w = open(true);
        ASSERT_NE(w, nullptr);
        // The second click: the main window activated as the window system does on a press in it, then
        // the double click itself.
        QTreeView& tree = *window().treeTasks;
        const QPoint task =
            tree.visualRect(window().treeTasks->Nodes(QStringLiteral("TSK,24"))->index()).center();
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window(); }));
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, task);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == w; }))
            << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString()
                                             : "");
        route(QStringLiteral("O2KSPCED,EX"));
        settle(20);
        ASSERT_EQ(module(), nullptr);
    }
}

// The editor's help goes with the editor, closed by its close box or by "EX", shown at start-up by the
// automatic help or asked for in its Help menu (it stayed open over the main window).
TEST_F(SpiceWindowTest, ClosingTheEditorClosesItsHelp) {
    start();
    build.samplePage();
    auto& help = dynamic_cast<os::HtmlHelpService&>(session->platform().help());
    const struct {
        bool autoHelp;
        bool byCloseBox;
    } rows[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(QStringLiteral("auto help %1, %2")
                         .arg(r.autoHelp)
                         .arg(r.byCloseBox ? QStringLiteral("close box") : QStringLiteral("EX"))
                         .toStdString());
        if (r.autoHelp) clickTool(QStringLiteral("mnuAutoHelp"));
        SPICMAIN* w = open();
        ASSERT_NE(w, nullptr);
        if (r.autoHelp) clickTool(QStringLiteral("mnuAutoHelp"));
        if (!r.autoHelp) w->atvOXLSpice->clickTool(*w->atvOXLSpice->findTool(QStringLiteral("M_Help")));
        settle(10);
        ASSERT_NE(help.window(), nullptr);
        ASSERT_TRUE(help.window()->isVisible());
        EXPECT_TRUE(help.shownFile().endsWith(QLatin1String("O2Kspced.HLP"), Qt::CaseInsensitive))
            << help.shownFile().toStdString();
        if (r.byCloseBox) {
            ASSERT_TRUE(testkit::closeBox(w));
        } else {
            route(QStringLiteral("All,EX"));
        }
        settle(20);
        EXPECT_EQ(module(), nullptr);
        EXPECT_FALSE(help.window()->isVisible());
    }
}

// "FS" compares its page field as given: while the page list is off (an operation runs on the view) a page
// between whole numbers is no page of the window (nothing moves); the page itself moves the view; another
// page keeps the window's own page current.
TEST_F(SpiceWindowTest, FsTakesThePageFieldAsGivenBeforeRoundingIt) {
    start();
    build.samplePage();
    const int32_t page = DB_CurPage();
    build.page("PAGE2");
    const int32_t other = DB_CurPage();
    DB_SetCurPage(page);
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    const int32_t hier = DB_CurHier();
    // A ground tag follows the pointer: the page list is off until it is placed.
    typeToFocus(*w, Qt::Key_Home, Qt::ControlModifier);
    w->MenuClick(QStringLiteral("3003"));
    double px = 0, py = 0;
    w->view.DesignToPixel(140 * kMm, 60 * kMm, px, py);
    QTest::mouseClick(w->ViewPicture, Qt::LeftButton, {}, QPoint(int(px), int(py)));
    ASSERT_EQ(w->pickState(), 6);
    ASSERT_FALSE(w->atvOXLSpice->findTool(QStringLiteral("ATB_PagesValue"))->enabled());
    const struct {
        QString field;
        bool moves;
    } rows[] = {{QString::number(page), true},
                {QString::number(page) + QStringLiteral(".4"), false},
                {QString::number(other), false}};
    int32_t x = 1000;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.field.toStdString());
        const int32_t before = w->view.ViewOriginX;
        route(QStringLiteral("O2KSPCED,FS,%1,2000,%2,%3").arg(x).arg(hier).arg(r.field));
        EXPECT_EQ(w->view.ViewOriginX, r.moves ? x : before);
        EXPECT_EQ(DB_CurPage(), page);
        x += 1000;
    }
    typeToFocus(*w, Qt::Key_Escape);
    EXPECT_EQ(w->pickState(), 0);
    route(QStringLiteral("All,EX"));
    settle(20);
}

}  // namespace
}  // namespace oxl::spice::testing
