// The print dialog control: dialogs through the interaction service, margins across scale modes, and
// documents printed to PDF files through a kernel drawing context.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "oxlkrn/draw.h"
#include "platform/forms/controls/print_dialog.h"
#include "platform/forms/controls/tests/test_host.h"

namespace oxl::forms {
namespace {

int pdfPageCount(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray bytes = f.readAll();
    if (!bytes.startsWith("%PDF")) return -1;
    return static_cast<int>(QString::fromLatin1(bytes).count(QRegularExpression("/Type\\s*/Page(?!s)")));
}

class PrintDialogTest : public testkit::PlatformTest {
protected:
    test::TestHost host{platform};
};

TEST_F(PrintDialogTest, PrintToFileWritesAPdfWithOnePagePerSheet) {
    PrintDialogControl ctl(host);
    ctl.setScale(3);
    ctl.PrintToFile = true;
    ctl.DefaultExt = "ps";
    ctl.Filter = "Post Script files (*.ps)|*.ps|Printer files (*.prn)|*.prn|All files (*.*)|*.*";
    const QString asked = platform.root() + "/sheets.ps";
    script.onFileDialog().answer(asked);
    // The context is taken before the document exists, as the print preview does.
    const int32_t dc = G_GetDC(ctl.hDC());
    ASSERT_GT(dc, 0);
    ASSERT_TRUE(ctl.StartDoc("SPICE editor Pages from  1 to 3"));
    EXPECT_EQ(ctl.hDC()->pixelSize(), QSize(ctl.printableWidth(), ctl.printableHeight()));
    for (int sheet = 1; sheet <= 3; ++sheet) {
        const KViewRecord view{10, ctl.printableWidth(), ctl.printableHeight(), 0, 0, 64};
        G_OpenDC(dc, view, 3);
        G_SetDrawMode(dc, 64);
        G_SetColor(dc, 0);
        G_Line(dc, -10000, 0, 10000, 0);
        if (sheet < 3) ctl.NewPage();
    }
    ctl.EndDoc();
    G_DeleteDC(dc);
    const QString written = platform.root() + "/sheets.pdf";  // PostScript is offered as PDF
    EXPECT_EQ(ctl.PrintFileName, written);
    EXPECT_EQ(pdfPageCount(written), 3);
    EXPECT_FALSE(QFile::exists(asked));
    ctl.EndDoc();  // harmless a second time
}

TEST_F(PrintDialogTest, CancelledFileChoicePrintsNothing) {
    PrintDialogControl ctl(host);
    ctl.PrintToFile = true;
    script.onFileDialog().cancel();
    EXPECT_FALSE(ctl.StartDoc("x"));
    EXPECT_TRUE(ctl.choiceCancelled());
    EXPECT_FALSE(ctl.docOpen());
    // Drawing on the surface without a document does nothing.
    EXPECT_FALSE(ctl.hDC()->basePainter().isActive());
}

// With no printer to print on, a job with print to file off still asks where its file goes, and writes it
// there; it never leaves a file unasked somewhere else.
TEST_F(PrintDialogTest, WithoutAPrinterTheJobGoesToAChosenFile) {
    PrintDialogControl ctl(host);
    ctl.setPrinterName(QString());
    EXPECT_EQ(ctl.printerName(), "PDF file");  // what the print tools name as their printer
    ctl.PrintToFile = false;
    const QString file = platform.root() + "/job.pdf";
    script.onFileDialog().answer(file);
    ASSERT_TRUE(ctl.StartDoc("x"));
    EXPECT_FALSE(ctl.choiceCancelled());
    ctl.EndDoc();
    EXPECT_EQ(ctl.outputFile(), file);
    EXPECT_EQ(pdfPageCount(file), 1);
    EXPECT_FALSE(ctl.PrintToFile);  // the setting stays as the user left it
    script.onFileDialog().cancel();
    EXPECT_FALSE(ctl.StartDoc("x"));
    EXPECT_TRUE(ctl.choiceCancelled());
}

// The next job's file choice offers the last file again, in the folder it went to, unless the job names a
// starting folder; the first one has no name to offer.
TEST_F(PrintDialogTest, TheFileChoiceStartsAtTheLastPrintFile) {
    PrintDialogControl ctl(host);
    ctl.PrintToFile = true;
    const QString first = platform.root() + "/out/sheet.ps";
    QDir().mkpath(platform.root() + "/out");
    struct Case {
        const char* what;
        QString initDir;
        QString offered;
    } cases[] = {
        {"first job: nothing to offer", platform.root(), QString()},
        {"no starting folder: the last file's", QString(), platform.root() + "/out/sheet.pdf"},
        {"a starting folder: the name alone", platform.root(), "sheet.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ctl.InitDir = c.initDir;
        script.onFileDialog().answer(first);
        const size_t shown = script.record().size();
        ASSERT_TRUE(ctl.StartDoc("x"));
        ctl.EndDoc();
        ASSERT_GT(script.record().size(), shown);
        EXPECT_EQ(script.record()[shown].text, c.offered);
    }
    EXPECT_EQ(ctl.PrintFileName, platform.root() + "/out/sheet.pdf");
}

TEST_F(PrintDialogTest, PostScriptChoicesAreOfferedAsPdf) {
    EXPECT_EQ(PrintDialogControl::pdfFilter("Post Script files (*.ps)|*.ps|All files (*.*)|*.*"),
              "PDF files (*.pdf)|*.pdf|All files (*.*)|*.*");
    EXPECT_EQ(PrintDialogControl::pdfFilter("Text (*.txt)|*.txt"), "Text (*.txt)|*.txt");
    EXPECT_EQ(PrintDialogControl::pdfExtension(".ps"), ".pdf");
    EXPECT_EQ(PrintDialogControl::pdfExtension("PS"), "pdf");
    EXPECT_EQ(PrintDialogControl::pdfExtension("prn"), "prn");
}

TEST_F(PrintDialogTest, MarginsAndPrintableSizeFollowTheScaleMode) {
    platform.addPrinter("Laser", 600, 4800, 6600);
    PrintDialogControl ctl(host);
    EXPECT_EQ(ctl.printerName(), "Laser");
    EXPECT_EQ(ctl.dpiX(), 600);
    EXPECT_FLOAT_EQ(ctl.MarginLeft(), 10.0f);  // millimetres by default
    ctl.setScale(5);
    ctl.setMarginLeft(1.0f);  // one inch
    EXPECT_EQ(ctl.printableWidth(), 8);
    ctl.setScale(3);
    EXPECT_NEAR(ctl.MarginLeft(), 600.0f, 0.01f);
    EXPECT_EQ(ctl.printableWidth(), 4800);
    EXPECT_EQ(ctl.printableHeight(), 6600);
    ctl.setScale(6);
    EXPECT_NEAR(ctl.MarginLeft(), 25.4f, 0.001f);
    EXPECT_EQ(ctl.printableWidth(), 203);
}

TEST_F(PrintDialogTest, DialogsGoThroughTheInteractionService) {
    platform.addPrinter("Laser", 600, 4800, 6600);
    PrintDialogControl ctl(host);
    ctl.Flags = 262147;
    ctl.Max = 6;
    script.onPrintDialog([](ui::PrintDialogRequest& r) {
        EXPECT_EQ(r.flags, 262147);
        EXPECT_EQ(r.maxPage, 6);
        r.flags = (r.flags & ~3) | 2;  // pages
        r.fromPage = 5;
        r.toPage = 2;
        return true;
    });
    ASSERT_TRUE(ctl.ShowPrinter());
    EXPECT_EQ(ctl.Flags & 3, 2);
    EXPECT_EQ(ctl.FromPage, 5);
    EXPECT_EQ(ctl.ToPage, 2);
    script.onPrintDialog([](ui::PrintDialogRequest&) { return false; });
    EXPECT_FALSE(ctl.ShowPrinter());

    ctl.Unit = 0;  // the page set-up shows inches
    script.onPageSetup([](ui::PageSetupRequest& r) {
        EXPECT_NEAR(r.marginTop, 10.0f / 25.4f, 1e-4);
        r.marginTop = 1.0f;
        r.orientation = 2;
        r.paperSize = 8;
        return true;
    });
    ASSERT_TRUE(ctl.ShowPageSetup());
    EXPECT_NEAR(ctl.MarginTop(), 25.4f, 1e-3);
    EXPECT_EQ(ctl.Orientation, 2);
    EXPECT_EQ(ctl.PaperSizeString, "A3 sheet, 297- by 420-millimeters");
}

}  // namespace
}  // namespace oxl::forms
