// The print preview window driven offscreen: its tools, zoom and scale, paging, page settings, and
// printing to a PDF file through a small host that draws a known page.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>
#include <functional>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/forms/registry.h"
#include "platform/os/user_settings.h"
#include "platform/shr/settings.h"
#include "platform/testkit/fake_platform.h"
#include "platform/testkit/input.h"
#include "shared/module_context.h"
#include "shared/preview/oxl_preview.h"
#include "shared/services/query_dialog.h"

using oxl::shared::OxlPreview;
using oxl::shared::PageSetupObject;
using oxl::ui::Answer;
using oxl::ui::containing;

namespace {

constexpr int32_t kMm = 100000;
constexpr QRgb kRed = 0xFF0000;   // colour 12
constexpr QRgb kBlue = 0x0000FF;  // colour 9

// Draws a drawing of 300 x 100 mm: its left half red, its right half blue. With 10 mm margins on a
// 203.2 mm wide sheet, sheet 1 shows red and blue and sheet 2 blue only.
class TestHost : public oxl::shared::PreviewHost {
public:
    int DrawPageContents(int32_t dc, int32_t& flags, int32_t&, int32_t&, int32_t&) override {
        calls.push_back(flags);
        modesSeen.push_back(printDrawMode);
        G_SetStyle(dc, 16);
        G_SetColor(dc, 12);
        G_Rectangle(dc, 0, 0, 150 * kMm, 100 * kMm, 0);
        G_SetColor(dc, 9);
        G_Rectangle(dc, 150 * kMm, 0, 150 * kMm, 100 * kMm, 0);
        G_SetStyle(dc, 0);
        if (whileDrawing) whileDrawing();
        return 0;
    }
    int lengthUnit() const override { return unit; }
    QRgb screenColour(int) const override { return 0xFFFFFF; }
    void setPrintDrawMode(int32_t m) override { printDrawMode = m; }
    void setPreviewOpen(bool open) override { previewOpen = open; }
    QIcon windowIcon() const override { return {}; }
    QString pageSettingsKey() const override { return key; }

    int unit = 1;
    QString key = QStringLiteral("O2KSPCED");
    int32_t printDrawMode = 0;
    bool previewOpen = false;
    std::vector<int32_t> calls, modesSeen;
    std::function<void()> whileDrawing;
};

bool hasColour(const QImage& img, QRgb rgb) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == rgb) return true;
    return false;
}

// The pages of a PDF file and the decoded content of its streams, in file order.
struct PdfFile {
    int pages = 0;
    QList<QByteArray> streams;
};
PdfFile readPdf(const QString& path) {
    PdfFile pdf;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return pdf;
    const QByteArray data = f.readAll();
    pdf.pages = static_cast<int>(data.count("/Type /Page\n") + data.count("/Type /Page\r") +
                                 data.count("/Type /Page ") + data.count("/Type /Page/") +
                                 data.count("/Type/Page\n"));
    qsizetype at = 0;
    while ((at = data.indexOf("stream\n", at)) >= 0) {
        const qsizetype start = at + 7;
        const qsizetype end = data.indexOf("endstream", start);
        if (end < 0) break;
        const QByteArray dict = data.mid(data.lastIndexOf("<<", at), at - data.lastIndexOf("<<", at));
        QByteArray body = data.mid(start, end - start);
        if (dict.contains("FlateDecode")) {
            QByteArray sized(4, '\0');
            sized[0] = 0x01;  // a generous size hint; the stream tells its own length
            body = qUncompress(sized + body);
        }
        pdf.streams.push_back(body);
        at = end + 9;  // past "endstream"
    }
    return pdf;
}

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform.addPrinter(QStringLiteral("Test Printer"), 600, 4800, 6000);
        platform.script().onFailure = [](const QString& m) { ADD_FAILURE() << m.toStdString(); };
    }
    void TearDown() override { EXPECT_TRUE(platform.script().pending().isEmpty()); }
    QString stored(const char* key) {
        return platform.userSettings().GetSetting("Oxlen2000", host.key, QString::fromLatin1(key), "<none>");
    }
    void store(const char* key, const QString& value) {
        platform.userSettings().SaveSetting("Oxlen2000", host.key, QString::fromLatin1(key), value);
    }
    static oxl::forms::Tool& tool(OxlPreview& p, const char* band, const char* name) {
        oxl::forms::Tool* t = p.atvPrev->band(band)->tool(name);
        EXPECT_NE(t, nullptr) << name;
        return *t;
    }
    static void click(OxlPreview& p, const char* band, const char* name) {
        p.atvPrev->clickTool(tool(p, band, name));
    }
    static void chooseCombo(OxlPreview& p, const char* name, const QString& text) {
        oxl::forms::Tool& t = tool(p, "Preview", name);
        t.setText(text);
        emit p.atvPrev->ComboSelChange(&t);
    }
    // Runs the preview of the 300 x 100 mm drawing with a script.
    bool run(const std::function<void(OxlPreview&)>& drive) {
        bool ran = false;
        platform.script().onModalForm("OxlPreview", [&](QWidget& w) {
            ran = true;
            drive(dynamic_cast<OxlPreview&>(w));
        });
        const bool result =
            OxlPreview::ShowPreview(ctx, host, extents, QStringLiteral("Schematic"), 0, 0, 0, 0);
        EXPECT_TRUE(ran);
        return result;
    }
    // The page prompt asks through the query dialog.
    void answerQuery(const QString& text) {
        platform.script().onModalForm("Oxlquery", [this, text](QWidget& w) {
            auto& q = dynamic_cast<oxl::shared::Oxlquery&>(w);
            queryPrompt = q.lblPrompt->text();
            q.txtText->setText(text);
            q.cmdAccept_Click();
        });
    }
    static bool waitFor(const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 10000) QTest::qWait(20);
        return done();
    }

    oxl::testkit::FakePlatform platform;
    oxl::shared::ModuleContext ctx{QStringLiteral("O2KSPCED"), QStringLiteral("O2Kspced"), platform};
    TestHost host;
    QString queryPrompt;
    std::array<int32_t, 4> extents{0, 0, 300 * kMm, 100 * kMm};
};

}  // namespace

TEST_F(PreviewTest, ToolsZoomScaleAndPaging) {
    const bool result = run([&](OxlPreview& p) {
        EXPECT_TRUE(host.previewOpen);
        EXPECT_EQ(p.pageModel().SheetCount, 2);
        EXPECT_EQ(p.pageModel().PrintWidth, 203.2 * kMm);
        // Set-up shows one sheet in one view; the multiple-pages tool keeps it so.
        EXPECT_EQ(p.ViewCols * p.ViewRows, 1);
        click(p, "Preview", "ATB_Multipages");
        EXPECT_EQ(p.ViewCols * p.ViewRows, 1);

        click(p, "SB_HorizVerti", "ATB_BestFit");
        ASSERT_EQ(p.ViewCols, 2);
        ASSERT_EQ(p.ViewRows, 1);
        ASSERT_EQ(p.ViewRecords[1].Page, 1);
        ASSERT_EQ(p.ViewRecords[2].Page, 2);
        EXPECT_TRUE(p.ViewPicture[1]->isVisible());
        // The host drew each sheet's part of the drawing.
        const QImage first = p.ViewPicture[1]->composed(), second = p.ViewPicture[2]->composed();
        EXPECT_TRUE(hasColour(first, kRed));
        EXPECT_TRUE(hasColour(first, kBlue));
        EXPECT_FALSE(hasColour(second, kRed));
        EXPECT_TRUE(hasColour(second, kBlue));
        EXPECT_TRUE(tool(p, "SB_Horiz", "2Horiz~").checked());
        EXPECT_EQ(p.atvPrev->band("SB_Horiz")->toolCount(), 8);
        EXPECT_EQ(p.atvPrev->band("SB_Verti")->toolCount(), 4);

        // Selecting a view, then a second click shows its sheet alone, and a click again the grid.
        p.ViewPicture_MouseUp(2, 1, 0, 5, 5);
        EXPECT_EQ(p.CurrentPage, 2);
        p.ViewPicture_MouseUp(2, 1, 0, 5, 5);
        EXPECT_EQ(p.ViewCols * p.ViewRows, 1);
        EXPECT_EQ(p.ViewRecords[1].Page, 2);
        p.ViewPicture_MouseUp(1, 1, 0, 5, 5);
        EXPECT_EQ(p.ViewCols, 2);

        // Zoom box: fixed zoom, held within 10..250.
        chooseCombo(p, "ATB_zoom", "75%");
        EXPECT_EQ(p.ZoomPercent, 75);
        EXPECT_EQ(p.ViewMode, 1);
        EXPECT_EQ(tool(p, "Preview", "ATB_zoom").text(), "75%");
        chooseCombo(p, "ATB_zoom", "300%");
        EXPECT_EQ(tool(p, "Preview", "ATB_zoom").text(), "250%");
        chooseCombo(p, "ATB_zoom", "62,5");
        EXPECT_EQ(p.ZoomPercent, 62);
        chooseCombo(p, "ATB_zoom", "5");
        EXPECT_EQ(tool(p, "Preview", "ATB_zoom").text(), "10%");
        // At 250% not one sheet fits: one view, moved by the scroll bars from their middle.
        chooseCombo(p, "ATB_zoom", "250");
        EXPECT_EQ(p.ZoomTooLarge, 1);
        EXPECT_EQ(p.ViewCols * p.ViewRows, 1);
        EXPECT_LT(p.HscScroll->minimum(), 0);
        EXPECT_LT(p.vscScroll->minimum(), 0);
        EXPECT_NEAR(p.HscScroll->value(), p.HscScroll->minimum() / 2.0, 1);
        p.HscScroll->setValue(p.HscScroll->minimum());
        EXPECT_EQ(p.ViewPicture[1]->x(), p.HscScroll->minimum() + 10);
        p.vscScroll->setValue(0);
        EXPECT_EQ(p.ViewPicture[1]->y(), 10);

        // Scale steps and the scale box.
        click(p, "Preview", "ATB_ZoomDn");
        EXPECT_EQ(tool(p, "Preview", "ATB_Precision").text(), "1:2");
        EXPECT_EQ(p.pageModel().SheetCount, 1);
        EXPECT_EQ(p.ViewMode, 0);
        click(p, "Preview", "ATB_ZoomDn");
        EXPECT_EQ(tool(p, "Preview", "ATB_Precision").text(), "1:3");
        click(p, "Preview", "ATB_ZoomUp");
        EXPECT_EQ(tool(p, "Preview", "ATB_Precision").text(), "200:300");
        chooseCombo(p, "ATB_Precision", "1:100");
        EXPECT_EQ(tool(p, "Preview", "ATB_Precision").text(), "1:50");
        chooseCombo(p, "ATB_Precision", "2");
        EXPECT_EQ(tool(p, "Preview", "ATB_Precision").text(), "2:1");
        EXPECT_EQ(p.pageModel().SheetCount, 4 * 1);  // 600 x 200 mm on 203.2 x 254 mm sheets with margins
        chooseCombo(p, "ATB_Precision", "1:1");
        ASSERT_EQ(p.pageModel().SheetCount, 2);

        // Keys: next and last sheet, Ctrl+Home; the page prompt.
        click(p, "SB_HorizVerti", "ATB_BestFit");
        int key = 39, shift = 0;
        p.Form_KeyDown(key, shift);
        EXPECT_EQ(p.CurrentPage, 2);
        key = 39;
        p.Form_KeyDown(key, shift);
        EXPECT_EQ(p.CurrentPage, 2);  // beyond the last sheet: nothing
        key = 36, shift = 2;
        p.Form_KeyDown(key, shift);
        EXPECT_EQ(p.CurrentPage, 1);
        answerQuery("2");
        click(p, "SB_Popup", "ATB_MPage");
        EXPECT_EQ(p.CurrentPage, 2);
        EXPECT_EQ(queryPrompt, "Enter page to select (1 to 2): ");
        answerQuery("7");
        click(p, "SB_Popup", "ATB_MPage");
        EXPECT_EQ(p.CurrentPage, 2);
        p.cmdPages_Click(0);
        EXPECT_EQ(p.CurrentPage, 1);

        // Fit to one page: the drawing is reduced so that it fits inside the margins.
        click(p, "Preview", "ATB_Fitpage");
        EXPECT_EQ(p.pageModel().SheetCount, 1);
        EXPECT_EQ(tool(p, "Preview", "ATB_Precision").text(), "1:1.64");
        EXPECT_TRUE(hasColour(p.ViewPicture[1]->composed(), kRed));

        // Full screen hides the status bar and maximises the borderless window; a second click restores.
        click(p, "Preview", "ATB_fullscreen");
        EXPECT_EQ(p.staMsg->height(), 0);
        EXPECT_EQ(p.borderStyle(), 0);
        EXPECT_EQ(p.windowState(), oxl::forms::WindowState::Maximised);
        click(p, "Preview", "ATB_fullscreen");
        EXPECT_EQ(p.staMsg->height(), 20);
        EXPECT_EQ(p.borderStyle(), 2);
        EXPECT_EQ(p.windowState(), oxl::forms::WindowState::Normal);

        // Ctrl+E centres the drawing in its sheets.
        click(p, "SB_HorizVerti", "ATB_BestFit");
        key = 69, shift = 2;
        p.Form_KeyDown(key, shift);
        const auto& m = p.pageModel();
        EXPECT_EQ(m.SheetCount, 1);
        EXPECT_NEAR(m.SheetRecords[1].CentreX, 150 * kMm, 1);
        EXPECT_NEAR(m.SheetRecords[1].CentreY, 50 * kMm, 1);

        click(p, "Preview", "ATB_Close");
    });
    EXPECT_FALSE(result);
    EXPECT_FALSE(host.previewOpen);
    EXPECT_EQ(ctx.forms().find<OxlPreview>(), nullptr);
    // First use stored the defaults.
    EXPECT_EQ(stored("MarginLt"), "10");
    EXPECT_EQ(stored("scalemode"), "6");
    EXPECT_EQ(stored("PaperSize"), "9");
    EXPECT_EQ(stored("PrintToFile"), "0");
}

TEST_F(PreviewTest, OpensBesideTheMainWindowAndKeepsItsPlace) {
    E_SetString("MAINWIDTH", "3000");
    double left = 0, top = -1, width = 0;
    run([&](OxlPreview& p) {
        left = p.left();
        top = p.top();
        width = p.width();
        p.move(p.x() + 40, p.y() + 30);
        click(p, "Preview", "ATB_Close");
    });
    E_SetString("MAINWIDTH", "");
    EXPECT_NEAR(left, 3000, 15);
    EXPECT_NEAR(top, 0, 15);
    EXPECT_NEAR(width, 1024 * 15 - 3000, 90);  // within the window frame
    // The next showing comes back where the window was left.
    run([&](OxlPreview& p) {
        EXPECT_NEAR(p.left(), left + 40 * 15, 15);
        EXPECT_NEAR(p.top(), top + 30 * 15, 15);
        click(p, "Preview", "ATB_Close");
    });
}

// The window's frame is saved as it stands and comes back exactly there: five showings in a row, each
// left where the one before was, neither creep across the screen nor grow.
TEST_F(PreviewTest, ReopensOnItsSavedFrameWithoutDrift) {
    platform.workArea = QRect(0, 0, 1280, 1024);
    const QRect first(200, 120, 800, 600);
    store("OxlPreview_LEFT", QString::number(first.left() * 15));
    store("OxlPreview_TOP", QString::number(first.top() * 15));
    store("OxlPreview_WIDTH", QString::number(first.width() * 15));
    store("OxlPreview_HEIGHT", QString::number(first.height() * 15));
    std::vector<QRect> frames;
    for (int i = 0; i < 5; ++i)
        run([&](OxlPreview& p) {
            frames.push_back(p.frameGeometry());
            click(p, "Preview", "ATB_Close");
        });
    ASSERT_EQ(frames.size(), 5u);
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], first) << "showing " << i + 1;
    EXPECT_EQ(stored("OxlPreview_LEFT"), QString::number(first.left() * 15));
    EXPECT_EQ(stored("OxlPreview_WIDTH"), QString::number(first.width() * 15));
}

TEST_F(PreviewTest, PrintsTwoSheetsToAPdfFile) {
    store("PrintToFile", "-1");
    const QString file = platform.root() + "/sheets.ps";
    platform.script().onFileDialog().answer(file);
    QString printed;
    run([&](OxlPreview& p) {
        ASSERT_EQ(p.pageModel().SheetCount, 2);
        host.calls.clear();
        host.modesSeen.clear();
        std::vector<QString> status;
        std::vector<int> frames;
        host.whileDrawing = [&] {
            if (host.printDrawMode != 64) return;
            status.push_back(p.staMsg->panel(3)->Text());
            frames.push_back(p.printAnimation());
            EXPECT_FALSE(p.staMsg->panel(3)->Picture().isNull());
            EXPECT_FALSE(tool(p, "Preview", "ATB_Close").enabled());
        };
        click(p, "SB_Prns", "ATB_PrintAll");
        EXPECT_FALSE(p.Printing);  // the timer starts the job
        ASSERT_TRUE(waitFor([&] { return !p.lastPrintFile().isEmpty() && !p.Printing; }));
        printed = p.lastPrintFile();
        host.whileDrawing = nullptr;
        // The status bar showed the printed sheet's number and the animation moved on with each sheet.
        EXPECT_EQ(status, (std::vector<QString>{" 1", " 2"}));
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_NE(frames[0], frames[1]);
        EXPECT_TRUE(p.staMsg->panel(3)->Picture().isNull());
        EXPECT_FALSE(p.timPrinting->Enabled());
        EXPECT_TRUE(tool(p, "Preview", "ATB_Close").enabled());
        EXPECT_EQ(p.staMsg->panel(3)->Text(), "");
        click(p, "Preview", "ATB_Close");
    });
    EXPECT_EQ(printed, platform.root() + "/sheets.pdf");  // PostScript is offered as PDF
    // Each sheet was drawn once with the printing bit while the host's print draw mode was 64.
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0] & 64, 64);
    EXPECT_EQ(host.modesSeen[1], 64);
    EXPECT_EQ(host.printDrawMode, 0);
    EXPECT_EQ(stored("PrintToFile"), "-1");

    const PdfFile pdf = readPdf(printed);
    EXPECT_EQ(pdf.pages, 2);
    // The first sheet carries the red half and the blue half, the second only blue.
    QList<QByteArray> drawn;
    for (const QByteArray& s : pdf.streams)
        if (s.contains(" re") || s.contains(" l\n") || s.contains(" m\n")) drawn.push_back(s);
    ASSERT_EQ(drawn.size(), 2);
    const QRegularExpression red(QStringLiteral("\\b1 0 0 (rg|scn|sc)\\b"));
    const QRegularExpression blue(QStringLiteral("\\b0 0 1 (rg|scn|sc)\\b"));
    EXPECT_TRUE(QString::fromLatin1(drawn[0]).contains(red));
    EXPECT_TRUE(QString::fromLatin1(drawn[0]).contains(blue));
    EXPECT_FALSE(QString::fromLatin1(drawn[1]).contains(red));
    EXPECT_TRUE(QString::fromLatin1(drawn[1]).contains(blue));
}

// The print tool prints the current sheet; with no printer to print on it asks for a file even with print to
// file off, and a cancelled file choice ends the job without output or message, the window idle again.
TEST_F(PreviewTest, APrintWithoutAPrinterAsksForItsFileAndACancelEndsItQuietly) {
    run([&](OxlPreview& p) {
        p.cdlPrnSetup->setPrinterName(QString());
        ASSERT_FALSE(p.cdlPrnSetup->PrintToFile);
        platform.script().onFileDialog().cancel();
        const size_t shown = platform.script().record().size();
        click(p, "Preview", "ATB_Print");
        ASSERT_TRUE(waitFor([&] { return platform.script().record().size() > shown && !p.Printing; }));
        EXPECT_EQ(platform.script().record()[shown].kind, oxl::ui::Shown::Kind::FileDialog);
        EXPECT_TRUE(p.lastPrintFile().isEmpty());
        EXPECT_FALSE(p.timPrinting->Enabled());
        EXPECT_TRUE(tool(p, "Preview", "ATB_Close").enabled());
        EXPECT_TRUE(p.staMsg->panel(3)->Picture().isNull());

        const QString file = platform.root() + "/current.pdf";
        platform.script().onFileDialog().answer(file);
        click(p, "Preview", "ATB_Print");
        ASSERT_TRUE(waitFor([&] { return !p.lastPrintFile().isEmpty() && !p.Printing; }));
        EXPECT_EQ(p.lastPrintFile(), file);
        EXPECT_EQ(readPdf(file).pages, 1);
        click(p, "Preview", "ATB_Close");
    });
    EXPECT_EQ(stored("PrintToFile"), "0");
}

// The first print file of a window is offered in the job folder, where the project's files are; the
// temporary folder only when the job folder is not there.
TEST_F(PreviewTest, AFirstPrintFileIsOfferedInTheJobFolder) {
    store("PrintToFile", "-1");
    const QString job = platform.root() + "/Jobs";
    ASSERT_TRUE(QDir().mkpath(job));
    ctx.settings().SetFileName(platform.root() + "/OXLEN2K.INI");
    ctx.settings().WriteSetting(QStringLiteral("Oxlen2K"), QStringLiteral("JobDir"), job);
    for (const bool there : {true, false}) {
        SCOPED_TRACE(there ? "job folder there" : "job folder gone");
        if (!there) {
            ASSERT_TRUE(QDir(job).removeRecursively());
        }
        platform.script().onFileDialog().answer(platform.root() + "/first.pdf");
        QString offered;
        run([&](OxlPreview& p) {
            click(p, "Preview", "ATB_Print");
            ASSERT_TRUE(waitFor([&] { return !p.lastPrintFile().isEmpty() && !p.Printing; }));
            offered = p.cdlPrnSetup->InitDir;
            click(p, "Preview", "ATB_Close");
        });
        EXPECT_EQ(offered, there ? job : platform.tempFolder());
    }
}

TEST_F(PreviewTest, WindowStaysWhilePrintingAndAFailedJobIsReported) {
    store("PrintToFile", "-1");
    platform.script().onFileDialog().answer(platform.root() + "/missing/folder/out.pdf");
    platform.script().onMessageBox(containing("could not be printed")).answer(Answer::OK);
    run([&](OxlPreview& p) {
        p.StartPrint(1, 1);
        p.PrintPages();
        EXPECT_FALSE(p.Printing);
        EXPECT_TRUE(p.lastPrintFile().isEmpty());

        // A close request during a job is refused; the job finishes.
        const QString file = platform.root() + "/one.pdf";
        platform.script().onFileDialog().answer(file);
        bool refused = false;
        host.whileDrawing = [&] {
            if (host.printDrawMode != 64) return;
            refused = !ctx.forms().unload(p) && !p.close();
        };
        p.StartPrint(2, 2);
        p.PrintPages();
        host.whileDrawing = nullptr;
        EXPECT_TRUE(refused);
        EXPECT_EQ(p.lastPrintFile(), file);
        EXPECT_EQ(readPdf(file).pages, 1);
        EXPECT_TRUE(ctx.forms().isLoaded(p));
        click(p, "Preview", "ATB_Close");
    });
}

TEST_F(PreviewTest, PageSettingsReadBackAsWrittenInAnyLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    store("MarginLt", "12.5");
    store("MarginTp", "7.25");
    store("Orientation", "2");
    run([&](OxlPreview& p) {
        EXPECT_DOUBLE_EQ(p.pageModel().MarginLeft, 12.5 * kMm);
        EXPECT_DOUBLE_EQ(p.pageModel().MarginTop, 7.25 * kMm);
        EXPECT_EQ(p.cdlPrnSetup->Orientation, 2);
        click(p, "Preview", "ATB_Close");
    });
    QLocale::setDefault(before);
    EXPECT_EQ(stored("MarginLt"), "12.5");
    EXPECT_EQ(stored("MarginTp"), "7.25");
    EXPECT_EQ(stored("Orientation"), "2");
    // Another module's preview keeps its own settings.
    host.key = QStringLiteral("O2KSIM");
    EXPECT_EQ(stored("MarginLt"), "<none>");
}

TEST_F(PreviewTest, CallerSettingsComeBackOnlyWithUpdateAndClose) {
    PageSetupObject settings{{"Unit", 1},        {"Orientation", 1},      {"MarginBt", 10},
                             {"MarginLt", 10},   {"MarginRt", 10},        {"MarginTp", 10},
                             {"PaperSize", 9},   {"PaperSizeString", ""}, {"PrecisionMult", 2},
                             {"PrecisionDiv", 1}};
    const PageSetupObject original = settings;
    platform.script().onModalForm("OxlPreview", [&](QWidget& w) {
        auto& p = dynamic_cast<OxlPreview&>(w);
        EXPECT_EQ(p.pageModel().scaleText(), "2:1");
        EXPECT_EQ(p.pageModel().SheetCount, 4);
        click(p, "Preview", "ATB_Close");
    });
    EXPECT_FALSE(OxlPreview::ShowPrnMgrPreview(ctx, host, extents, "Board", 0, 0, 0, 0, 0, settings));
    EXPECT_EQ(settings, original);

    platform.script().onModalForm("OxlPreview", [&](QWidget& w) {
        auto& p = dynamic_cast<OxlPreview&>(w);
        chooseCombo(p, "ATB_Precision", "1:2");
        EXPECT_EQ(tool(p, "Preview", "ATB_Close").subBand(), p.atvPrev->band("SB_Close"));
        // The entry shows its "&" ("Update & Close") with U as its access key.
        const oxl::forms::Tool& update = tool(p, "SB_Close", "ATB_UpdClose");
        EXPECT_EQ(update.caption(), "&Update & Close");
        EXPECT_EQ(update.action()->text(), "&Update && Close");
        EXPECT_EQ(update.action()->iconText(), "Update & Close");
        click(p, "SB_Close", "ATB_UpdClose");
    });
    EXPECT_TRUE(OxlPreview::ShowPrnMgrPreview(ctx, host, extents, "Board", 0, 0, 0, 0, 0, settings));
    EXPECT_EQ(settings.value("PrecisionMult").toString(), "1.00");
    EXPECT_EQ(settings.value("PrecisionDiv").toString(), "2.00");
    EXPECT_DOUBLE_EQ(settings.value("MarginLt").toDouble(), 10.0);
    EXPECT_EQ(settings.value("Unit").toInt(), 1);
    EXPECT_EQ(settings.value("PaperSizeString").toString(), "A4 sheet, 210- by 297-millimeters");

    // A caller's scale that is not positive fits the drawing to one page.
    settings["PrecisionDiv"] = 0;
    platform.script().onModalForm("OxlPreview", [&](QWidget& w) {
        auto& p = dynamic_cast<OxlPreview&>(w);
        EXPECT_EQ(p.pageModel().SheetCount, 1);
        EXPECT_EQ(p.pageModel().scaleText(), "1:1.64");
        click(p, "Preview", "ATB_Close");
    });
    EXPECT_FALSE(OxlPreview::ShowPrnMgrPreview(ctx, host, extents, "Board", 0, 0, 0, 0, 0, settings));
}

TEST_F(PreviewTest, PagingThroughTenSheetsInATwoByTwoGrid) {
    // 5 x 2 sheets: 183.2 mm of drawing per sheet across and 234 mm down, inside 10 mm margins.
    extents = {0, 0, 900 * kMm, 400 * kMm};
    run([&](OxlPreview& p) {
        ASSERT_EQ(p.pageModel().SheetCols, 5);
        ASSERT_EQ(p.pageModel().SheetRows, 2);
        click(p, "SB_Horiz", "2Horiz~");
        click(p, "SB_Verti", "2Verti~");
        ASSERT_EQ(p.ViewCols, 2);
        ASSERT_EQ(p.ViewRows, 2);
        EXPECT_TRUE(p.atvPrev->band("SB_Verti")->tool("2Verti~")->checked());
        auto shown = [&] {
            std::vector<int> pages;
            for (size_t i = 1; i < p.ViewRecords.size(); ++i) pages.push_back(p.ViewRecords[i].Page);
            return pages;
        };
        EXPECT_EQ(shown(), (std::vector<int>{1, 2, 3, 4}));
        p.cmdPages_Click(2);
        p.cmdPages_Click(2);
        p.cmdPages_Click(2);
        EXPECT_EQ(p.CurrentPage, 4);
        p.cmdPages_Click(2);  // next from the last view: the grid moves on
        EXPECT_EQ(p.CurrentPage, 5);
        EXPECT_EQ(shown(), (std::vector<int>{5, 6, 7, 8}));
        EXPECT_EQ(p.CurrentView, 1);
        p.cmdPages_Click(0);  // previous from the first view: one grid back
        EXPECT_EQ(p.CurrentPage, 1);
        EXPECT_EQ(shown(), (std::vector<int>{1, 2, 3, 4}));
        int key = 35, shift = 2;  // Ctrl+End
        p.Form_KeyDown(key, shift);
        EXPECT_EQ(p.CurrentPage, 10);
        EXPECT_EQ(shown(), (std::vector<int>{7, 8, 9, 10}));
        p.cmdPages_Click(2);
        EXPECT_EQ(p.CurrentPage, 10);  // nothing beyond the last sheet
        key = 38, shift = 0;           // Up: one row of the grid back
        p.Form_KeyDown(key, shift);
        EXPECT_EQ(p.CurrentPage, 8);
        EXPECT_EQ(p.CurrentView, 2);

        // One sheet alone and back to the run shown before.
        p.ViewPicture_MouseUp(2, 1, 0, 1, 1);
        EXPECT_EQ(p.ViewCols * p.ViewRows, 1);
        EXPECT_EQ(shown(), (std::vector<int>{8}));
        click(p, "Preview", "ATB_Multipages");
        EXPECT_EQ(shown(), (std::vector<int>{7, 8, 9, 10}));
        EXPECT_EQ(p.CurrentPage, 8);

        // The print dialog: a range given backwards prints it forwards; the selection the current sheet.
        platform.script().onPrintDialog([](oxl::ui::PrintDialogRequest& r) {
            EXPECT_EQ(r.maxPage, 10);
            r.flags = 2;
            r.fromPage = 5;
            r.toPage = 2;
            return true;
        });
        click(p, "SB_Prns", "ATB_Printers");
        EXPECT_EQ(p.PrintFrom, 2);
        EXPECT_EQ(p.PrintTo, 5);
        EXPECT_TRUE(p.timPrinting->Enabled());
        p.timPrinting->setEnabled(false);
        platform.script().onPrintDialog([](oxl::ui::PrintDialogRequest&) { return false; });
        click(p, "SB_Prns", "ATB_Printers");  // cancelled: nothing changes
        EXPECT_EQ(p.PrintFrom, 2);
        EXPECT_FALSE(p.timPrinting->Enabled());

        // Page set-up with wider margins needs more sheets.
        platform.script().onPageSetup([](oxl::ui::PageSetupRequest& r) {
            r.marginLeft = r.marginRight = 60;
            return true;
        });
        click(p, "Preview", "ATB_PageSetup");
        EXPECT_EQ(p.pageModel().SheetCols, 6);  // 900 mm and both margins: 1020 mm
        EXPECT_EQ(p.pageModel().MarginLeft, 60 * kMm);

        // The printer set-up turns the paper: the sheets are tiled anew.
        platform.script().onPrintDialog([](oxl::ui::PrintDialogRequest& r) {
            EXPECT_EQ(r.flags, 64);
            r.orientation = 2;
            return true;
        });
        click(p, "Preview", "ATB_PrintSetup");
        EXPECT_EQ(p.pageModel().PrintWidth, 254 * kMm);
        EXPECT_EQ(p.pageModel().SheetCols, 5);
        EXPECT_EQ(p.pageModel().SheetRows, 3);
        EXPECT_EQ(p.ViewMode, 0);
        click(p, "Preview", "ATB_Close");
    });
    EXPECT_EQ(stored("MarginLt"), "60");
    EXPECT_EQ(stored("Orientation"), "2");
}
