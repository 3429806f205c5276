// The SPICE editor's smaller steps as the user takes them on the shipped samples: the element dialog's symbol
// preview and its pin assignment, Save Symbol(s), the tool bar's text sizes and snap button, the box being
// spanned, the element tool's refusals, the option palette, the preprocessing report and the help entries.
#include <malloc.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "main/host/module_host.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/paths.h"
#include "platform/outside/waveform_viewer.h"
#include "platform/testkit/input.h"
#include "platform/testkit/process_memory.h"
#include "shared/services/help.h"
#include "shared/services/module_state.h"
#include "shared/spicedata/records.h"
#include "spice/analysis/SPICANAL.h"
#include "spice/analysis/SPICEXES.h"
#include "spice/dialogs/SPICELEDT.h"
#include "spice/dialogs/SPICESUB.h"
#include "spice/dialogs/SPICSSVE.h"
#include "spice/tests/fixtures/editor_paths_fixture.h"
#include "spice/tools/gnd_node.h"
#include "spice/window/SPICMAIN.h"
#include "spice/window/clsOxlspced.h"

namespace oxl::spice::testing {
namespace {

class EditorStepsTest : public EditorPathsTest {
protected:
    // SUBTEST's editor with the analysis dialog on a transient of far more steps than a test lasts (fifty
    // million), IN saved for the waveform viewer: ready for Run.
    void armLongTransient(SPICMAIN*& w, SPICANAL*& dialog) {
        w = openDemo("SUBTEST");
        ASSERT_NE(w, nullptr);
        const int32_t tap = netNamed("IN");
        ASSERT_NE(tap, 0);
        int32_t status = 1;
        sd::SaveAnalysisTran(status, sd::TranAnalysis{{1, 0, 0, 0}, 0, 1e-9, 50e-3, 0, 0});
        ASSERT_EQ(status, 0);
        std::vector<sd::OutputRequest> saved{{{0, 0, tap, 0}, {}}};
        status = 1;
        sd::SaveOutputRequests(status, 0, 9, 0, saved);
        ASSERT_EQ(status, 0);
        w->MenuClick(QStringLiteral("M_Analysis"));
        dialog = w->context().forms().find<SPICANAL>();
        ASSERT_NE(dialog, nullptr);
        dialog->tvAnalysis_NodeClick(QStringLiteral("TRANAN"));
        ASSERT_TRUE(dialog->cmdRunanalysis->isEnabled());
    }
    // The same, with the editor's module as the main program holds it (to watch it go).
    void armLongTransient(SPICMAIN*& w, SPICANAL*& dialog, QPointer<QObject>& module) {
        ASSERT_NO_FATAL_FAILURE(armLongTransient(w, dialog));
        module = window().moduleHost().moduleOf(QStringLiteral("O2KSPCED")).get();
        ASSERT_TRUE(module);
    }
    // The module goes once the run has returned, through the event loop: a loaded machine is given time.
    static void settleUntilGone(const QPointer<QObject>& module) {
        QElapsedTimer waited;
        waited.start();
        while (module && waited.elapsed() < 10000) settle(20);
    }
    // Runs the armed transient, stops it once the console shows 6 % of its steps (millions of points to hand
    // over) and calls duringHandOver once while the editor reads the stopped run's raw file back for the
    // viewer (the window events are served on the way). True when that moment came.
    bool runStoppedLongTransient(SPICMAIN& w, SPICANAL& dialog,
                                 const std::function<void(SPICEXES& console)>& duringHandOver) {
        const QString raw = compat::paths::join(sd::Folders().Work, QStringLiteral("RAWSPICE.RAW"));
        bool acted = false;
        QWidget& main = window().widget();
        auto* watch = new QTimer(&main);
        QObject::connect(watch, &QTimer::timeout, &main, [&, watch] {
            SPICEXES* console = w.context().forms().find<SPICEXES>();
            const int lines = console ? console->F_SimStatus->count() : 0;
            const QString last = lines ? console->F_SimStatus->item(lines - 1)->text() : QString();
            if (console && console->cmdStop->isEnabled() && last.startsWith(u"tran") && last.endsWith(u'%')) {
                QString digits = last;
                digits.remove(QRegularExpression(QStringLiteral("[^0-9.]")));
                if (digits.toDouble() >= 6) console->cmdStop_Click();
                return;
            }
            if (acted || !console || console->caption() != QStringLiteral("OxSpice Simulation stopped") ||
                !w.RunBusy || !QFileInfo::exists(raw))
                return;
            acted = true;
            watch->stop();
            watch->deleteLater();
            duringHandOver(*console);
        });
        watch->start(10);
        QTest::mouseClick(dialog.cmdRunanalysis, Qt::LeftButton);
        settle(50);
        return acted;
    }
    // The element line of the component in the netlist, split at blanks ("R12", node, node, ...).
    static QStringList elementLine(const QString& letter, int32_t c) {
        const QString head = letter + QString::number(c) + u' ';
        for (const QString& line : netlistText().split(QStringLiteral("\n")))
            if (line.startsWith(head)) return line.trimmed().split(u' ', Qt::SkipEmptyParts);
        return {};
    }
    static QString statusText(SPICMAIN& w) {
        forms::StatusBar::Panel* p = w.staMessage->panel(QStringLiteral("MSG"));
        return p ? p->Text().trimmed() : QString();
    }
    // What the picture shows besides its background colour (taken at a corner): the bounding box of the
    // drawing and how much of that box is drawn on.
    struct Drawing {
        QRect box;
        double filled = 0;
    };
    static Drawing drawingOf(QWidget& picture) {
        const QImage img = picture.grab().toImage();
        const QRgb bg = img.pixel(0, 0);
        QRect box;
        int drawn = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) != bg) {
                    box |= QRect(x, y, 1, 1);
                    ++drawn;
                }
        return {box, box.isEmpty() ? 0.0 : double(drawn) / (box.width() * box.height())};
    }
    // Where a symbol-local point (the preview draws the symbol at the origin) shows in the preview.
    static QPoint previewPixel(SPICELEDT& f, int32_t x, int32_t y) {
        const double s = f.ViewScale;
        return QPoint(int(std::lround(f.ViewPicture->width() / 2.0 + (x - f.ViewCentreX) / s)),
                      int(std::lround(f.ViewPicture->height() / 2.0 - (y - f.ViewCentreY) / s)));
    }
    static void clickNode(SPICELEDT& f, int node) {
        ASSERT_LE(node, f.F_Simlist->count());
        QTest::mouseClick(f.F_Simlist->viewport(), Qt::LeftButton, Qt::NoModifier,
                          f.F_Simlist->visualRect(f.F_Simlist->model()->index(node - 1, 0)).center());
        QApplication::processEvents();
    }
};

// The element dialog's preview shows the whole symbol (not a line, not a block), "+" and "-" zoom it and
// Redraw draws it again; a click on the entry of node 1 and then on node 2 in the list, and the same the
// other way round, swap the two pins, which the netlist's element line shows. A resistor and a transistor
// in symbol mode, a library subcircuit in its node check after the subcircuit pick.
struct PreviewCase {
    const char* project;
    const char* circuit;
    const char* component;
    const char* letter;
    bool librarySubcircuit;  // option 1: the subcircuit pick first, then the node check
};

class ElementPreviewTest : public EditorStepsTest, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(ElementPreviewTest, ShowsTheSymbolAndItsPinsTakeNodesByMouse) {
    const PreviewCase& k = GetParam();
    SPICMAIN* w = openDemo(k.circuit, {}, k.project);
    ASSERT_NE(w, nullptr);
    const int32_t c = componentNamed(k.component);
    ASSERT_NE(c, 0);
    sd::SpiceDefinition def;
    std::vector<sd::NodeDefinition> nodes;
    ASSERT_EQ(sd::ReadComponentSpiceDef(c, def, nodes), 0);
    ASSERT_GE(nodes.size(), 3u);  // row 0 is no node
    KComponentRecord rec;
    ASSERT_GT(C_ReadComponent(c, rec), 0);
    KEntryRecord e1{}, e2{};
    ASSERT_NE(S_ReadEntry(rec.symbolId, nodes[1].Entry, e1), 0);
    ASSERT_NE(S_ReadEntry(rec.symbolId, nodes[2].Entry, e2), 0);
    const QStringList before = elementLine(QLatin1String(k.letter), c);
    ASSERT_GE(before.size(), 3) << netlistText().toStdString();

    selectTool(*w, 0);
    options(*w, {k.librarySubcircuit ? 1 : 0});
    if (k.librarySubcircuit)
        script.onModalForm(QStringLiteral("SPICESUB"), [&](QWidget& d) {
            QApplication::processEvents();
            testkit::click(dynamic_cast<SPICESUB&>(d).F_Accept);
        });
    Drawing fitted, zoomedIn;
    int32_t fittedScale = 0, inScale = 0, outScale = 0;
    int redrawn = 0;
    bool picked = false;
    script.onModalForm(QStringLiteral("SPICELEDT"), [&](QWidget& d) {
        auto& f = dynamic_cast<SPICELEDT&>(d);
        QApplication::processEvents();
        fitted = drawingOf(*f.ViewPicture);
        fittedScale = f.ViewScale;
        QTest::keyClick(&f, Qt::Key_Plus);
        inScale = f.ViewScale;
        zoomedIn = drawingOf(*f.ViewPicture);
        QTest::keyClick(&f, Qt::Key_Minus);
        QTest::keyClick(&f, Qt::Key_Minus);
        outScale = f.ViewScale;
        const int paints = f.paints;
        testkit::click(f.F_REDRAW);
        redrawn = f.paints - paints;
        // Back to the fitted scale about the symbol, then the two pins swapped by mouse.
        QTest::keyClick(&f, Qt::Key_Plus);
        testkit::click(f.F_REDRAW);
        QTest::mouseClick(f.ViewPicture, Qt::LeftButton, Qt::NoModifier, previewPixel(f, e1.x, e1.y));
        picked = f.PickMode && f.F_SPan->isEnabled() && !f.F_Accept->isVisible();
        clickNode(f, 2);
        QTest::mouseClick(f.ViewPicture, Qt::LeftButton, Qt::NoModifier, previewPixel(f, e2.x, e2.y));
        clickNode(f, 1);
        testkit::click(f.F_Accept);
    });
    press(*w, componentAt(c));
    // The symbol fills a good part of the preview and is drawn in lines, not as one block.
    EXPECT_GT(std::max(fitted.box.width(), fitted.box.height()), 100)
        << fitted.box.width() << "x" << fitted.box.height();
    EXPECT_GT(std::min(fitted.box.width(), fitted.box.height()), 10);
    EXPECT_LT(fitted.filled, 0.5);
    EXPECT_LT(inScale, fittedScale);
    EXPECT_GT(outScale, fittedScale);
    EXPECT_GT(zoomedIn.box.width() * zoomedIn.box.height(), fitted.box.width() * fitted.box.height());
    EXPECT_EQ(redrawn, 1);
    EXPECT_TRUE(picked);
    EXPECT_TRUE(w->DialogAccepted);
    const QStringList after = elementLine(QLatin1String(k.letter), c);
    ASSERT_GE(after.size(), 3) << netlistText().toStdString();
    EXPECT_EQ(after[1], before[2]);
    EXPECT_EQ(after[2], before[1]);
}

INSTANTIATE_TEST_SUITE_P(Symbols, ElementPreviewTest,
                         ::testing::Values(PreviewCase{"SPICEDEMO", "MAINHIER", "R1", "R", false},
                                           PreviewCase{"SPICEDEMO", "SUBTEST", "U1", "X", true},
                                           PreviewCase{"BOARDEMO", "MAINHIER", "Q1", "Q", false}),
                         [](const ::testing::TestParamInfo<PreviewCase>& i) {
                             return std::string(i.param.project) + "_" + i.param.component;
                         });

// File > Save Symbol(s) lists the design's schematic symbols; two of them selected and "Save Sel." into a
// new library named in the box are then in that library.
TEST_F(EditorStepsTest, SaveSymbolsListsTheDesignsSymbolsAndSavesTheChosenOnes) {
    SPICMAIN* w = openDemo("MAINHIER");
    ASSERT_NE(w, nullptr);
    QStringList listed;
    QString count, folder, up, drive;
    script.onModalForm(QStringLiteral("SPICSSVE"), [&](QWidget& d) {
        auto& f = dynamic_cast<SPICSSVE&>(d);
        QApplication::processEvents();
        listed = f.F_BrowseList->Texts();
        count = f.F_Count->text().trimmed();
        folder = f.F_Dir->Path();
        // The folder list leads up from the library folder; the drive list names the folders drives stand
        // for.
        up = f.F_Dir->ListCount() > 0 && f.F_Dir->item(0)->text() == u".." ? f.F_Dir->List(0) : QString();
        drive = f.F_Drive->ListCount() > 0 ? f.F_Drive->List(f.F_Drive->currentRow()) : QString();
        f.F_Lib->setFocus();
        f.F_Lib->selectAll();
        QTest::keyClicks(f.F_Lib, QStringLiteral("MYSYMS"));
        QTest::keyClick(f.F_Lib, Qt::Key_Return);
        f.F_BrowseList->clearSelection();
        for (const char* name : {"SPICE_C", "SPICE_R"}) {
            const int row = int(listed.indexOf(QLatin1String(name)));
            if (row < 0) continue;
            f.F_BrowseList->scrollTo(f.F_BrowseList->model()->index(row, 0));
            QTest::mouseClick(f.F_BrowseList->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              f.F_BrowseList->visualRect(f.F_BrowseList->model()->index(row, 0)).center());
        }
        testkit::click(f.F_SaveSel);
        testkit::click(f.F_Return);
    });
    auto* frame = qobject_cast<QMainWindow*>(&w->widget());
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(testkit::chooseMenu(*frame->menuBar(),
                                    {QStringLiteral("File"), QStringLiteral("Save Symbol(s)...")}));
    for (const char* name : {"SPICE_R", "SPICE_C", "SPICE_V", "SPICE_NPN", "SPICE_OPAMP1"})
        EXPECT_TRUE(listed.contains(QLatin1String(name))) << name << ": " << listed.join(u' ').toStdString();
    EXPECT_EQ(count, QStringLiteral("%1 item(s)").arg(listed.size()));
    EXPECT_EQ(up, QFileInfo(folder).absolutePath());
    EXPECT_EQ(drive, QStringLiteral("c: ") + compat::paths::driveRoot(u'C'));
    const QString library = QDir(folder).filePath(QStringLiteral("MYSYMS.SYMBOL"));
    ASSERT_TRUE(QFile::exists(library)) << library.toStdString();
    const int32_t lib = E_OpenLibrary(library.toLocal8Bit().constData(), "OxlenSLL20", 0);
    ASSERT_NE(lib, 0);
    EXPECT_NE(E_OpenLibToRead(lib, "SPICE_R"), 0);
    EXPECT_NE(E_OpenLibToRead(lib, "SPICE_C"), 0);
    EXPECT_EQ(E_OpenLibToRead(lib, "SPICE_V"), 0);
    E_CloseLibrary(lib);
}

// A save refreshes the file list; the library chosen there stays chosen, so the next Save writes to it again
// instead of beeping for a library name that the refresh took away.
TEST_F(EditorStepsTest, SaveSymbolsKeepsTheChosenLibraryForTheNextSave) {
    SPICMAIN* w = openDemo("MAINHIER");
    ASSERT_NE(w, nullptr);
    QStringList libs;
    int overwrites = 0, beeps = 0;
    script.onModalForm(QStringLiteral("SPICSSVE"), [&](QWidget& d) {
        auto& f = dynamic_cast<SPICSSVE&>(d);
        QApplication::processEvents();
        // A new library, named in the box, with SPICE_R in it.
        f.F_Lib->setFocus();
        f.F_Lib->selectAll();
        QTest::keyClicks(f.F_Lib, QStringLiteral("KEPT"));
        QTest::keyClick(f.F_Lib, Qt::Key_Return);
        const int row = int(f.F_BrowseList->Texts().indexOf(QStringLiteral("SPICE_R")));
        ASSERT_GE(row, 0);
        f.F_BrowseList->scrollTo(f.F_BrowseList->model()->index(row, 0));
        QTest::mouseClick(f.F_BrowseList->viewport(), Qt::LeftButton, Qt::NoModifier,
                          f.F_BrowseList->visualRect(f.F_BrowseList->model()->index(row, 0)).center());
        testkit::click(f.F_Save);
        // The library chosen from the file list, then saved into twice.
        const QList<QListWidgetItem*> found =
            f.F_Files->findItems(QStringLiteral("KEPT.SYMBOL"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        f.F_Files->scrollToItem(found.first());
        QTest::mouseClick(f.F_Files->viewport(), Qt::LeftButton, Qt::NoModifier,
                          f.F_Files->visualItemRect(found.first()).center());
        for (int i = 0; i < 2; ++i) {
            testkit::click(f.F_Save);
            libs << f.F_Lib->text() + u'|' + f.F_Files->FileName();
        }
        testkit::click(f.F_Return);
    });
    script.onMessageBox(ui::containing(QStringLiteral("Overwrite Symbol: SPICE_R"))).answer(ui::Answer::Yes);
    script.onMessageBox(ui::containing(QStringLiteral("Overwrite Symbol: SPICE_R"))).answer(ui::Answer::Yes);
    auto* frame = qobject_cast<QMainWindow*>(&w->widget());
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(testkit::chooseMenu(*frame->menuBar(),
                                    {QStringLiteral("File"), QStringLiteral("Save Symbol(s)...")}));
    for (const ui::Shown& shown : script.record()) {
        if (shown.kind == ui::Shown::Kind::Beep) ++beeps;
        if (shown.kind == ui::Shown::Kind::MessageBox &&
            shown.text.startsWith(QStringLiteral("Overwrite Symbol")))
            ++overwrites;
    }
    EXPECT_EQ(libs, QStringList({"KEPT.SYMBOL|KEPT.SYMBOL", "KEPT.SYMBOL|KEPT.SYMBOL"}));
    EXPECT_EQ(overwrites, 2);
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u',').toStdString();
}

// The tool bar: the Snap button starts pressed and follows snapping whether the button or Shift+O toggles it;
// the text size list holds the fifteen schematic sizes in the display unit and a pick sets the size used.
// A box zoom or box copy shows the box's size in the status line while it is spanned, in either unit, from
// snapped corners; with snapping off the corner follows the pointer.
TEST_F(EditorStepsTest, ToolBarSnapTextSizesAndTheSpannedBoxSize) {
    SPICMAIN* w = openDemo("MAINHIER");
    ASSERT_NE(w, nullptr);
    auto* cls = dynamic_cast<clsOxlspced*>(window().moduleHost().moduleOf(QStringLiteral("O2KSPCED")).get());
    ASSERT_NE(cls, nullptr);
    forms::Tool* snap = w->atvOXLSpice->findTool(QStringLiteral("ATB_Snap"));
    forms::Tool* sizes = w->atvOXLSpice->findTool(QStringLiteral("ATB_TextSizesValue"));
    ASSERT_NE(snap, nullptr);
    ASSERT_NE(sizes, nullptr);
    EXPECT_TRUE(snap->checked());
    EXPECT_FALSE(w->SnapOff);
    w->atvOXLSpice->clickTool(*snap);
    EXPECT_FALSE(snap->checked());
    EXPECT_TRUE(w->SnapOff);
    QTest::keyClick(w->ViewPicture, Qt::Key_O, Qt::ShiftModifier);
    EXPECT_TRUE(snap->checked());
    EXPECT_FALSE(w->SnapOff);

    ASSERT_EQ(sizes->listCount(), 15);
    EXPECT_EQ(sizes->listIndex(), 0);
    ASSERT_NE(sizes->combo(), nullptr);
    QTest::keyClick(sizes->combo(), Qt::Key_Down);
    QTest::keyClick(sizes->combo(), Qt::Key_Down);
    EXPECT_EQ(cls->state().TextSizeIndex, 3);

    // The grid hidden (snapping follows the Snap button alone), and pixels well inside a snap cell, so that
    // points pressed on the snap grid are the grid's.
    forms::Tool* grid = w->atvOXLSpice->findTool(QStringLiteral("ATB_Grid"));
    ASSERT_NE(grid, nullptr);
    if (grid->checked()) w->MenuClick(QStringLiteral("ATB_Grid"));
    ASSERT_FALSE(grid->checked());
    const int32_t snapStep = cls->state().tables.SnapSpacing;
    ASSERT_EQ(snapStep, 203200);  // 0.08 inch, the first start's snap
    for (int i = 0; i < 30 && w->view.ViewZoom * 4 > snapStep; ++i)
        QTest::keyClick(w->ViewPicture, Qt::Key_Plus);
    ASSERT_LE(w->view.ViewZoom * 4, snapStep);
    struct Box {
        const char* unitTool;
        const char* armTool;
        const char* suffix;
        double unit;         // design units of the display unit
        int heightDecimals;  // at least, in the unit's own format
    };
    // The copy first: the zoom leaves the next box out of sight.
    const Box boxes[] = {{"ATB_Inches", "M_BScopy", "\"", 2540000.0, 4},
                         {"ATB_Millimeters", "ATB_BlockZoom", "mm", 100000.0, 3}};
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.armTool);
        w->MenuClick(QLatin1String(b.unitTool));
        // The size list follows the unit and keeps the size picked.
        EXPECT_TRUE(sizes->listItem(0).endsWith(QLatin1String(b.suffix))) << sizes->listItem(0).toStdString();
        EXPECT_EQ(sizes->listIndex(), 2);
        const int32_t zoom = w->view.ViewZoom;
        const int32_t step = snapStep;
        const QPoint a(int(std::lround(double(w->view.ViewOriginX) / step)) * step,
                       int(std::lround(double(-w->view.ViewOriginY) / step)) * step);
        const QPoint c(a.x() + 2 * step, a.y() - step);
        QGuiApplication::clipboard()->clear();
        w->MenuClick(QLatin1String(b.armTool));
        forms::Tool* blockZoom = w->atvOXLSpice->findTool(QStringLiteral("ATB_BlockZoom"));
        ASSERT_NE(blockZoom, nullptr);
        const bool zooming = QLatin1String(b.armTool) == QLatin1String("ATB_BlockZoom");
        EXPECT_EQ(blockZoom->checked(), zooming);
        EXPECT_EQ(statusText(*w),
                  zooming ? QStringLiteral("Select box zoom area") : QStringLiteral("Select box copy area"));
        viewShown(*w);
        // The first click takes its point as the anchor, as clicked; the box follows the pointer.
        const QPoint anchorPixel = pixel(*w, a.x(), a.y());
        QTest::mouseClick(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, anchorPixel);
        ASSERT_EQ(w->pickState(), 99);
        EXPECT_FALSE(blockZoom->checked());
        viewShown(*w);
        int32_t ax = 0, ay = 0;
        w->view.PixelToDesign(anchorPixel.x(), anchorPixel.y(), ax, ay);
        EXPECT_EQ(w->view.BoxAnchorX, ax);
        EXPECT_EQ(w->view.BoxAnchorY, ay);
        // The first move is taken as pointed; the next ones on the snap grid.
        const QPoint first = pixel(*w, c.x(), c.y()) + QPoint(0, 1);
        QTest::mouseMove(w->ViewPicture, first);
        int32_t fx = 0, fy = 0;
        w->view.PixelToDesign(first.x(), first.y(), fx, fy);
        EXPECT_EQ(w->view.BoxCornerX, fx);
        EXPECT_EQ(w->view.BoxCornerY, fy);
        QTest::mouseMove(w->ViewPicture, pixel(*w, c.x(), c.y()));
        EXPECT_EQ(w->view.BoxCornerX, c.x());
        EXPECT_EQ(w->view.BoxCornerY, c.y());
        // The size of the box as spanned: the width with three decimals, the height in the unit's format.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^Block: (\\d+\\.\\d{3}) x(\\d+\\.\\d{%1,})%2$")
                                   .arg(b.heightDecimals)
                                   .arg(QRegularExpression::escape(QLatin1String(b.suffix))))
                .match(statusText(*w));
        ASSERT_TRUE(m.hasMatch()) << statusText(*w).toStdString();
        EXPECT_NEAR(m.captured(1).toDouble(), std::abs(ax - c.x()) / b.unit, 0.0005);
        EXPECT_NEAR(m.captured(2).toDouble(), std::abs(ay - c.y()) / b.unit,
                    0.5 * std::pow(10.0, -b.heightDecimals));
        // A pixel further stays in the same snap cell: the box keeps its corner and its text.
        w->ShowStatusMessage(QString());
        QTest::mouseMove(w->ViewPicture, pixel(*w, c.x(), c.y()) + QPoint(1, 0));
        EXPECT_EQ(w->view.BoxCornerX, c.x());
        EXPECT_TRUE(statusText(*w).isEmpty()) << statusText(*w).toStdString();
        // The second click ends the box.
        QTest::mouseClick(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, pixel(*w, c.x(), c.y()));
        EXPECT_EQ(w->pickState(), 0);
        settle();
        if (QLatin1String(b.armTool) == QLatin1String("ATB_BlockZoom")) {
            EXPECT_LT(w->view.ViewZoom, zoom);
        } else {
            EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
        }
    }
    // Snapping off: the corner is where the pointer is.
    w->atvOXLSpice->clickTool(*snap);
    ASSERT_TRUE(w->SnapOff);
    w->MenuClick(QStringLiteral("ATB_BlockZoom"));
    viewShown(*w);
    const QPoint from(w->ViewPicture->width() / 3, w->ViewPicture->height() / 3);
    QTest::mouseClick(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(w->ViewPicture, from + QPoint(40, 30));
    QTest::mouseMove(w->ViewPicture, from + QPoint(41, 30));
    const int32_t corner = w->view.BoxCornerX;
    QTest::mouseMove(w->ViewPicture, from + QPoint(42, 30));
    EXPECT_NE(w->view.BoxCornerX, corner);
    // Esc gives the box up: nothing is zoomed, the status line is cleared and the next click is a click.
    const int32_t zoom = w->view.ViewZoom;
    QTest::keyClick(w->ViewPicture, Qt::Key_Escape);
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_TRUE(statusText(*w).isEmpty()) << statusText(*w).toStdString();
    settle();
    EXPECT_EQ(w->view.ViewZoom, zoom);
}

// A box dragged with the mouse for View > Zoom box fills the view with its centre at the view's centre, with
// and without the scroll bars, dragged either way and from a view already zoomed in; the centre stays there
// after the window has settled (the scroll bars show the new place without moving it to one of their steps).
TEST_F(EditorStepsTest, BoxZoomCentresTheBox) {
    SPICMAIN* w = openDemo("MAINHIER");
    ASSERT_NE(w, nullptr);
    struct Drag {
        bool scrollBars;
        bool snap;         // corners on the snap grid, as the box shows them while it is spanned
        QPointF from, to;  // fractions of the picture's width and height
    };
    // Snapped boxes first, while the snap step is small against the view.
    const Drag drags[] = {{false, true, {0.30, 0.35}, {0.55, 0.60}},
                          {true, true, {0.45, 0.40}, {0.62, 0.57}},
                          {false, false, {0.71, 0.66}, {0.52, 0.41}},
                          {false, false, {0.60, 0.20}, {0.66, 0.23}},
                          {true, false, {0.33, 0.62}, {0.41, 0.70}}};
    for (const Drag& d : drags) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3,%4")
                         .arg(d.scrollBars)
                         .arg(d.snap)
                         .arg(d.from.x())
                         .arg(d.from.y())
                         .toStdString());
        if (w->ViewHScroll->isVisible() != d.scrollBars) w->MenuClick(QStringLiteral("M_Sbars"));
        if (w->SnapOff == d.snap) QTest::keyClick(w->ViewPicture, Qt::Key_O, Qt::ShiftModifier);
        settle();
        ASSERT_EQ(w->ViewHScroll->isVisible(), d.scrollBars);
        ASSERT_EQ(w->SnapOff, !d.snap);
        const QSize size = w->ViewPicture->size();
        const QPoint from(int(size.width() * d.from.x()), int(size.height() * d.from.y()));
        const QPoint to(int(size.width() * d.to.x()), int(size.height() * d.to.y()));
        // The anchor is the point clicked; the far corner snapped as the box showed it.
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        w->view.PixelToDesign(from.x(), from.y(), x1, y1);
        w->view.PixelToDesign(to.x(), to.y(), x2, y2);
        for (int32_t* v : {&x2, &y2}) *v = w->SnapPointToGrid(*v);
        const int32_t zoom = w->view.ViewZoom;
        w->MenuClick(QStringLiteral("ATB_BlockZoom"));
        viewShown(*w);
        QTest::mouseClick(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(w->ViewPicture, (from + to) / 2);
        QTest::mouseMove(w->ViewPicture, to);
        QTest::mouseClick(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, to);
        settle();
        ASSERT_LT(w->view.ViewZoom, zoom);
        double cx = 0, cy = 0;
        w->view.DesignToPixel((x1 + x2) / 2, (y1 + y2) / 2, cx, cy);
        EXPECT_NEAR(cx, w->ViewPicture->width() / 2.0, 2.0);
        EXPECT_NEAR(cy, w->ViewPicture->height() / 2.0, 2.0);
        // The box fills the view along its longer side.
        const double fill = std::max(std::abs(x2 - x1) / double(w->ViewPicture->width()),
                                     std::abs(y2 - y1) / double(w->ViewPicture->height()));
        EXPECT_NEAR(w->view.ViewZoom, fill, 1.0);
    }
    // A step of a scroll bar still moves the view by one step from where it is.
    ASSERT_TRUE(w->ViewHScroll->isVisible());
    const int32_t x = w->view.ViewOriginX;
    w->ViewHScroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(w->view.ViewOriginX, (w->ViewHScroll->value()) * 6875);
    EXPECT_NEAR(w->view.ViewOriginX, x + 100 * 6875, 6875);
}

// The other buttons on the view: the right button offers the function tools at the pointer and a pick from
// that menu makes the tool current; the middle button, and Shift with the right one, centre the view on the
// pointer; Shift with the left button runs no tool.
TEST_F(EditorStepsTest, RightMiddleAndShiftClicksOnTheView) {
    SPICMAIN* w = openDemo("MAINHIER");
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->menus.functionTools[4], nullptr);
    const QString caption = w->menus.functionTools[4]->caption();
    ASSERT_FALSE(caption.isEmpty());
    ASSERT_FALSE(w->menus.functionTools[4]->checked());
    script.onPopup().choose(caption);
    const QPoint inside(w->ViewPicture->width() / 3, w->ViewPicture->height() / 3);
    QTest::mouseClick(w->ViewPicture, Qt::RightButton, Qt::NoModifier, inside);
    settle();
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u',').toStdString();
    EXPECT_TRUE(w->menus.functionTools[4]->checked());
    EXPECT_EQ(w->menus.sets[size_t(w->CurrentFunctionSet)].ActiveTool, 4);
    // Off a menu item the status line shows the function set's title again.
    w->ShowStatusMessage(QString());
    emit w->atvOXLSpice->MenuItemExit(w->menus.functionTools[4]);
    EXPECT_EQ(statusText(*w), w->menus.sets[size_t(w->CurrentFunctionSet)].SetTitle.trimmed());
    EXPECT_FALSE(statusText(*w).isEmpty());

    struct Centre {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        QPointF at;
    };
    for (const Centre& c : {Centre{Qt::MiddleButton, Qt::NoModifier, {0.2, 0.7}},
                            Centre{Qt::RightButton, Qt::ShiftModifier, {0.8, 0.25}}}) {
        const QPoint p(int(w->ViewPicture->width() * c.at.x()), int(w->ViewPicture->height() * c.at.y()));
        int32_t x = 0, y = 0;
        w->view.PixelToDesign(p.x(), p.y(), x, y);
        const int32_t zoom = w->view.ViewZoom;
        viewShown(*w);
        QTest::mouseClick(w->ViewPicture, c.button, c.modifiers, p);
        settle();
        EXPECT_EQ(w->view.ViewOriginX, x);
        EXPECT_EQ(w->view.ViewOriginY, -y);
        EXPECT_EQ(w->view.ViewZoom, zoom);
    }

    // The element tool on R1: with Shift no element dialog (the strict script would fail on it), without
    // it the dialog.
    QTest::keyClick(w->ViewPicture, Qt::Key_Home, Qt::ControlModifier);
    settle();
    const int32_t r1 = componentNamed("R1");
    ASSERT_NE(r1, 0);
    const QPoint at = componentAt(r1);
    selectTool(*w, 0);
    QTest::mouseClick(w->ViewPicture, Qt::LeftButton, Qt::ShiftModifier, pixel(*w, at.x(), at.y()));
    settle();
    EXPECT_TRUE(script.failures().isEmpty()) << script.failures().join(u',').toStdString();
    EXPECT_EQ(w->pickState(), 0);
    int opened = 0;
    script.onModalForm(QStringLiteral("SPICELEDT"), [&](QWidget& d) {
        ++opened;
        testkit::click(dynamic_cast<SPICELEDT&>(d).F_EXIT);
    });
    press(*w, at);
    EXPECT_EQ(opened, 1);
}

// A left click acts on the release: the press alone runs no tool. The tag the click makes follows the
// pointer, its first move taken as pointed and the next ones on the snap grid; a press leaves it where it
// is and the next release puts it down. While it follows, the function tools and the menus are off.
TEST_F(EditorStepsTest, TheLeftButtonClicksOnItsRelease) {
    SPICMAIN* w = openDemo("MAINHIER");
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(w->SnapOff);
    const int32_t ground = sd::GroundNet();
    ASSERT_NE(ground, 0);
    const int32_t tags = CountGndTags(ground);
    forms::Tool* file = w->atvOXLSpice->findTool(QStringLiteral("M_File"));
    forms::Tool* pages = w->atvOXLSpice->findTool(QStringLiteral("ATB_PagesValue"));
    ASSERT_NE(file, nullptr);
    ASSERT_NE(pages, nullptr);
    selectTool(*w, 6);
    // The tool's help topic is the one Ctrl+F1 shows.
    EXPECT_EQ(w->context().helpContext, shared::HelpContextNumber(11, 1, 7, 0));
    options(*w, {0});
    const QPoint at = wireOf(ground);
    // The editor in front at its own size, as a person sees it before pointing at the wire.
    w->activateWindow();
    settle();
    viewShown(*w);
    QTest::mousePress(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, pixel(*w, at.x(), at.y()));
    settle();
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_EQ(CountGndTags(ground), tags);
    // Where the wire shows once the window has settled (the press may have brought it to the front).
    viewShown(*w);
    const QPoint p = pixel(*w, at.x(), at.y());
    QTest::mouseRelease(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, p);
    settle();
    ASSERT_EQ(w->pickState(), 7);
    EXPECT_FALSE(file->enabled());
    EXPECT_FALSE(pages->enabled());
    EXPECT_FALSE(w->menus.functionTools[6]->enabled());
    const auto tagAt = [&] {
        KItemRecord rec;
        EXPECT_EQ(I_ReadItem(B_BranchText(w->gndPlacement.branch, w->gndPlacement.index), rec), 6);
        return QPoint(rec.x, rec.y);
    };
    const auto designOf = [&](QPoint px) {
        int32_t x = 0, y = 0;
        w->view.PixelToDesign(px.x(), px.y(), x, y);
        return QPoint(x, y);
    };
    const QPoint q = p + QPoint(37, 23), q2 = q + QPoint(1, 0);
    viewShown(*w);
    QTest::mouseMove(w->ViewPicture, q);
    EXPECT_EQ(tagAt(), designOf(q));
    QTest::mouseMove(w->ViewPicture, q2);
    const QPoint snapped(w->SnapPointToGrid(designOf(q2).x()), w->SnapPointToGrid(designOf(q2).y()));
    ASSERT_NE(snapped, designOf(q2));
    EXPECT_EQ(tagAt(), snapped);
    // The tag is drawn anew on each move; its rotation and size stay in the status line.
    settle();
    EXPECT_TRUE(statusText(*w).startsWith(QStringLiteral("Text rot:"))) << statusText(*w).toStdString();
    QTest::mousePress(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, q2);
    EXPECT_EQ(w->pickState(), 7);
    viewShown(*w);
    QTest::mouseRelease(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, q2);
    settle();
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_EQ(CountGndTags(ground), tags + 1);
    EXPECT_TRUE(file->enabled());
    EXPECT_TRUE(pages->enabled());
    EXPECT_TRUE(w->menus.functionTools[6]->enabled());
}

// The view ignores the pointer while its new layout waits to be painted; a box zoom armed wins over a box
// copy armed and over the function tool, and lets its button go at the first corner; in a function set other
// than the SPICE elements' a click runs no tool but gives the menus back.
TEST_F(EditorStepsTest, WhatALeftClickOnTheViewRuns) {
    SPICMAIN* w = openDemo("MAINHIER");
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    settle();
    viewShown(*w);
    const int32_t r1 = componentNamed("R1");
    ASSERT_NE(r1, 0);
    const QPoint at = componentAt(r1);
    selectTool(*w, 0);
    settle();  // the paints the opening queued are done
    // Laid out anew and not yet painted: a move and a release change nothing (the strict script would
    // fail on the element dialog).
    w->resize(w->width() + 8, w->height());
    ASSERT_TRUE(w->ResizePending);
    const int32_t lastX = w->view.LastPointX;
    const QPoint p = pixel(*w, at.x(), at.y());
    QTest::mouseMove(w->ViewPicture, p + QPoint(5, 5));
    EXPECT_EQ(w->view.LastPointX, lastX);
    QTest::mouseClick(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_TRUE(script.failures().isEmpty()) << script.failures().join(u',').toStdString();
    viewShown(*w);
    EXPECT_FALSE(w->ResizePending);

    // Both boxes armed: the click starts the zoom box and lets the button go, the tool does not run.
    forms::Tool* blockZoom = w->atvOXLSpice->findTool(QStringLiteral("ATB_BlockZoom"));
    ASSERT_NE(blockZoom, nullptr);
    w->MenuClick(QStringLiteral("M_BScopy"));
    w->MenuClick(QStringLiteral("ATB_BlockZoom"));
    ASSERT_TRUE(blockZoom->checked());
    const int32_t zoom = w->view.ViewZoom;
    const QPoint from(w->ViewPicture->width() / 3, w->ViewPicture->height() / 3);
    QTest::mouseClick(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, from);
    ASSERT_EQ(w->pickState(), 99);
    EXPECT_FALSE(blockZoom->checked());
    viewShown(*w);
    QTest::mouseMove(w->ViewPicture, from + QPoint(60, 40));
    QTest::mouseMove(w->ViewPicture, from + QPoint(80, 50));
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(w->ViewPicture, Qt::LeftButton, Qt::NoModifier, from + QPoint(80, 50));
    settle();
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_LT(w->view.ViewZoom, zoom);
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
    // The copy stays armed for the next box.
    EXPECT_TRUE(w->BoxCopyArmed);
    QTest::keyClick(w->ViewPicture, Qt::Key_Escape);
    EXPECT_FALSE(w->BoxCopyArmed);

    // Another function set: the click runs no tool and the menus come back.
    QTest::keyClick(w->ViewPicture, Qt::Key_Home, Qt::ControlModifier);
    settle();
    viewShown(*w);
    w->CurrentFunctionSet = 2;
    click(*w, at.x(), at.y());
    settle();
    EXPECT_TRUE(script.failures().isEmpty()) << script.failures().join(u',').toStdString();
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_TRUE(w->atvOXLSpice->findTool(QStringLiteral("M_File"))->enabled());
    w->CurrentFunctionSet = 1;
}

// While the editor loads, its picture shows what is being read: the element and model profiles, then the
// subcircuit references; it is gone once the window is up.
TEST_F(EditorStepsTest, StartUpShowsWhatIsReadOnTheModulesPicture) {
    struct Watch : QObject {
        QStringList texts;
        bool shown = false;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Show && o->objectName() == u"frmSplash") shown = true;
            auto* label = qobject_cast<QLabel*>(o);
            if (e->type() == QEvent::Paint && label && label->objectName() == u"lblMsg" &&
                label->window()->objectName() == u"frmSplash") {
                const QString t = label->text();
                if (texts.isEmpty() || texts.back() != t) texts << t;
            }
            return false;
        }
    } watch;
    SPICMAIN* w = openDemo("MAINHIER", [&] { qApp->installEventFilter(&watch); });
    qApp->removeEventFilter(&watch);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(watch.shown);
    EXPECT_EQ(watch.texts, QStringList({QStringLiteral("Parsing Spice Circuit Element Profiles ..."),
                                        QStringLiteral("Parsing Spice Model Profiles ..."),
                                        QStringLiteral("Building Spice Subcircuit References ...")}));
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->objectName() == u"frmSplash" && top->isVisible());
}

// The element tool's refusals stay in the status line, after the view has settled.
TEST_F(EditorStepsTest, ElementToolRefusalsAreShown) {
    SPICMAIN* w = openDemo("SUBTEST");
    ASSERT_NE(w, nullptr);
    struct Refusal {
        const char* component;
        int option;  // -1: none (instance parameters)
        QString text;
    };
    const int32_t u1 = componentNamed("U1"), v1 = componentNamed("V1");
    ASSERT_NE(u1, 0);
    ASSERT_NE(v1, 0);
    // Each names the component as the user knows it, never its SPICE id.
    const Refusal cases[] = {{"U1", -1, QStringLiteral("U1 is a Subcircuit. No parameters to set.")},
                             {"V1", 1, QStringLiteral("V1 is not a Subcircuit.")}};
    selectTool(*w, 0);
    for (const Refusal& r : cases) {
        SCOPED_TRACE(r.component);
        if (r.option < 0)
            options(*w, {});
        else
            options(*w, {r.option});
        press(*w, componentAt(componentNamed(r.component)));
        settle(20);
        EXPECT_EQ(statusText(*w), r.text);
    }
}

// The view keeps its drawing when a tool change shows or hides the option palette; the tag and mark tool
// keeps the option the user pressed after a mark is placed with it.
TEST_F(EditorStepsTest, ViewKeepsItsPictureAndTheMarkToolItsOption) {
    SPICMAIN* w = openDemo("MAINHIER");
    ASSERT_NE(w, nullptr);
    for (int tool : {1, 6, 1}) {
        SCOPED_TRACE(tool);
        const QSize before = w->ViewPicture->size();
        const int paints = w->paintCount;
        selectTool(*w, tool);
        // The palette's layout settles first, then the view's paint.
        settle(20);
        settle(20);
        EXPECT_GT(w->paintCount, paints);
        const Drawing d = drawingOf(*w->ViewPicture);
        EXPECT_GT(d.box.width(), w->ViewPicture->width() / 4)
            << before.width() << " -> " << w->ViewPicture->width();
    }
    selectTool(*w, 6);
    options(*w, {});
    forms::Tool* voltage = w->menus.optionTools[1];
    ASSERT_NE(voltage, nullptr);
    ASSERT_TRUE(voltage->visible());
    w->atvOXLSpice->clickTool(*voltage);
    ASSERT_TRUE(voltage->checked());
    const size_t marks = w->Marks().size();
    const int32_t out = netNamed("OUT");
    ASSERT_NE(out, 0);
    const QPoint at = wireOf(out);
    press(*w, at);
    ASSERT_EQ(w->pickState(), 20);
    move(*w, at.x(), at.y() + 254000);
    press(*w, QPoint(at.x(), at.y() + 254000));
    EXPECT_EQ(w->pickState(), 0);
    EXPECT_EQ(w->Marks().size(), marks + 1);
    ASSERT_NE(w->menus.optionTools[1], nullptr);
    EXPECT_TRUE(w->menus.optionTools[1]->checked());
}

// The preprocessing report at the top circuit: its heading, the stack listing naming the circuit, then the
// findings. With the GND tag deleted the net "SPL0" is still node 0, as the netlist writes it, and the net
// information says so.
TEST_F(EditorStepsTest, PreprocessingReportAndNodeZeroWithoutAGndTag) {
    SPICMAIN* w = openDemo("MAINHIER");
    ASSERT_NE(w, nullptr);
    auto* frame = qobject_cast<QMainWindow*>(&w->widget());
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(testkit::chooseMenu(*frame->menuBar(),
                                    {QStringLiteral("Simulation"), QStringLiteral("Preprocess...")}));
    EXPECT_TRUE(w->LastReport.startsWith(QStringLiteral(
        "Circuit Preprocessing:\r\n*** Hierarchy Stack: ***\r\n\r\nCurrent hierarchy: MAINHIER       \r\n"
        "***************************\r\n")))
        << w->LastReport.toStdString();
    EXPECT_TRUE(w->LastReport.contains(QStringLiteral("Nominal Circuit: MAINHIER")))
        << w->LastReport.toStdString();

    const int32_t spl0 = netNamed("SPL0");
    ASSERT_NE(spl0, 0);
    ASSERT_NE(sd::GroundNet(), 0);
    selectTool(*w, 3);
    options(*w, {0});
    script.onPopup(ui::containing(QStringLiteral("Delete GND Node setting?")))
        .choose(QStringLiteral("M_Yes"));
    press(*w, wireOf(spl0));
    ASSERT_EQ(sd::GroundNet(), 0);
    EXPECT_TRUE(netlistText().contains(QRegularExpression(QStringLiteral("\\nC\\d+ \\d+ 0 "))))
        << netlistText().toStdString();
    selectTool(*w, 9);
    press(*w, wireOf(spl0));
    EXPECT_TRUE(w->LastInfoText.contains(QRegularExpression(QStringLiteral("Oxspice Node Id:\\s+0 \\]"))))
        << w->LastInfoText.toStdString();
}

// Help > OxSpice Reference and Help > Simulation Engine open their own pages, How to use OxSpice the
// editor's.
TEST_F(EditorStepsTest, HelpEntriesOpenTheirOwnTopics) {
    SPICMAIN* w = openDemo("MAINHIER");
    ASSERT_NE(w, nullptr);
    auto* frame = qobject_cast<QMainWindow*>(&w->widget());
    ASSERT_NE(frame, nullptr);
    const std::pair<const char*, const char*> entries[] = {{"OxSpice Reference", "SPICE reference"},
                                                           {"Simulation Engine", "Simulation engine"},
                                                           {"How to use OxSpice", "SPICE editor"}};
    for (const auto& [entry, title] : entries) {
        SCOPED_TRACE(entry);
        ASSERT_TRUE(testkit::chooseMenu(*frame->menuBar(), {QStringLiteral("Help"), QLatin1String(entry)}));
        settle();
        QWidget* help = topLevelTitled(QLatin1String(title));
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->windowTitle(), QLatin1String(title));
    }
}

// While a transient of the editor runs, the editor is published busy: closing the main window by the window
// manager (title-bar button, Alt+F4) while the run box is up names it and asks "Exit Anyway", and No keeps
// the program; the editor's own close is refused and answered by the main window's box naming the editor
// (it was answered only in the editor's disabled status line), the reason in that line too. Once the run has
// been stopped the editor is idle again for the main window's check. Keeps out a run box that lets the
// toolkit drop those closes unanswered.
TEST_F(EditorStepsTest, ClosingTheMainWindowDuringARunSaysTheEditorIsBusy) {
    SPICMAIN* w = nullptr;
    SPICANAL* dialog = nullptr;
    ASSERT_NO_FATAL_FAILURE(armLongTransient(w, dialog));

    struct Seen {
        bool stepping = false, mainClosed = true, editorClosed = true, asked = false, editorAsked = false;
        int published = 0;
        QString editorStatus;
    } seen;
    QWidget& main = window().widget();
    auto* poll = new QTimer(&main);
    QObject::connect(poll, &QTimer::timeout, &main, [&, poll] {
        SPICEXES* console = w->context().forms().find<SPICEXES>();
        const int lines = console ? console->F_SimStatus->count() : 0;
        const QString last = lines ? console->F_SimStatus->item(lines - 1)->text() : QString();
        if (!last.startsWith(u"tran") || !last.endsWith(u'%') ||
            !testkit::shownWindow(QStringLiteral("SimulationRunning")))
            return;
        poll->stop();
        poll->deleteLater();
        seen.stepping = true;
        seen.published = shared::ReadAppState(w->context(), QStringLiteral("O2KSPCED")).busy;
        script.onMessageBox(ui::containing(QStringLiteral("Finish current operation for: ") + w->caption()))
            .answer(ui::Answer::OK);
        script.onMessageBox(ui::containing(QStringLiteral("Exit Anyway"))).answer(ui::Answer::No);
        seen.mainClosed = testkit::closeBox(&main);
        seen.asked = script.pending().isEmpty();
        script.onMessageBox(ui::containing(QStringLiteral("Finish current operation for: ") + w->caption()))
            .answer(ui::Answer::OK);
        seen.editorClosed = testkit::closeBox(&w->widget());
        seen.editorAsked = script.pending().isEmpty();
        seen.editorStatus = statusText(*w);
        console->cmdStop_Click();
    });
    poll->start(20);
    QTest::mouseClick(dialog->cmdRunanalysis, Qt::LeftButton);
    settle(50);
    ASSERT_TRUE(seen.stepping) << "the transient never showed its progress";
    EXPECT_EQ(seen.published, -1);
    EXPECT_FALSE(seen.mainClosed);
    EXPECT_TRUE(seen.asked) << script.pending().join(u' ').toStdString();
    EXPECT_FALSE(seen.editorClosed);
    EXPECT_TRUE(seen.editorAsked) << script.pending().join(u' ').toStdString();
    EXPECT_EQ(seen.editorStatus,
              QStringLiteral("Finish current operation for: OxSpice Simulation in progress ..."));
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(window().isUnloaded());
    EXPECT_NE(window().moduleHost().moduleOf(QStringLiteral("O2KSPCED")), nullptr);
    // The stopped run leaves the editor idle for the main window's check.
    EXPECT_EQ(shared::ReadAppState(w->context(), QStringLiteral("O2KSPCED")).busy, 0);
    int flag = 1;
    QString busy;
    window().moduleHost().CheckModulesBusy(flag, busy);
    EXPECT_EQ(flag, 0) << busy.toStdString();
}

// A long transient stopped after some three million points: the partial curve reaches the waveform viewer
// whole, and once the viewer is closed the program's resident size comes back to within half again of what it
// was before the run.
TEST_F(EditorStepsTest, AStoppedLongRunReachesTheViewerAndItsMemoryGoesWithIt) {
    SPICMAIN* w = nullptr;
    SPICANAL* dialog = nullptr;
    ASSERT_NO_FATAL_FAILURE(armLongTransient(w, dialog));
    malloc_trim(0);
    const long long before = testkit::residentKb();

    // Stopped once the console shows 6 % of the fifty million steps.
    QString stoppedAt;
    QWidget& main = window().widget();
    auto* poll = new QTimer(&main);
    QObject::connect(poll, &QTimer::timeout, &main, [&, poll] {
        SPICEXES* console = w->context().forms().find<SPICEXES>();
        const int lines = console ? console->F_SimStatus->count() : 0;
        const QString last = lines ? console->F_SimStatus->item(lines - 1)->text() : QString();
        if (!last.startsWith(u"tran") || !last.endsWith(u'%')) return;
        QString digits = last;
        digits.remove(QRegularExpression(QStringLiteral("[^0-9.]")));
        if (digits.toDouble() < 6) return;
        poll->stop();
        poll->deleteLater();
        stoppedAt = last;
        console->cmdStop_Click();
    });
    poll->start(20);
    QTest::mouseClick(dialog->cmdRunanalysis, Qt::LeftButton);
    const auto viewerOf = [&] {
        return std::dynamic_pointer_cast<outside::WaveformViewerStandIn>(
            window().moduleHost().moduleOf(QStringLiteral("O2KDIAGR")));
    };
    for (int i = 0; i < 6000 && !viewerOf(); ++i) QTest::qWait(20);
    settle(20);
    ASSERT_FALSE(stoppedAt.isEmpty()) << "the transient never reached 6 %";
    std::shared_ptr<outside::WaveformViewerStandIn> viewer = viewerOf();
    ASSERT_TRUE(viewer) << "the stopped run's curve never reached the viewer";
    ASSERT_FALSE(viewer->diagrams().empty());
    const outside::DiagramSet& set = viewer->diagrams().back();
    ASSERT_FALSE(set.curves.empty());
    EXPECT_GT(set.curves[0].samples.size(), 2'500'000u) << qPrintable(stoppedAt);
    const long long shown = testkit::residentKb();
    viewer->core().window()->close();
    viewer.reset();
    settle(20);
    const long long after = testkit::residentKb();
    std::printf("resident: %lld kB before the run, %lld kB shown, %lld kB after the viewer's close\n", before,
                shown, after);
    EXPECT_LE(double(after), 1.5 * double(before));
}

// While a stopped long run's partial curve is handed over (the raw file read back, the viewer claimed), the
// windows take the user's input: a menu of the main window opens and Esc closes it again, while what would
// close or change what is handed over is refused or waits: the editor's (with the busy box) and the console's
// close boxes, the console's Run Command(s), the viewer's close box, and the "EX" of a main window that exits
// anyway, which shuts the editor only once the curve has reached the viewer.
TEST_F(EditorStepsTest, InputDuringTheHandOverOfAStoppedRunIsServedOrRefused) {
    SPICMAIN* w = nullptr;
    SPICANAL* dialog = nullptr;
    ASSERT_NO_FATAL_FAILURE(armLongTransient(w, dialog));
    const auto viewerOf = [&] {
        return std::dynamic_pointer_cast<outside::WaveformViewerStandIn>(
            window().moduleHost().moduleOf(QStringLiteral("O2KDIAGR")));
    };
    shared::ActivateOrStartApp(w->context(), QStringLiteral("O2KDIAGR"), 0);
    settle(20);
    ASSERT_TRUE(viewerOf()) << "the waveform viewer did not start";
    QWidget* viewerWindow = viewerOf()->core().window();
    ASSERT_NE(viewerWindow, nullptr);
    QWidget& main = window().widget();
    auto* bar = main.findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_FALSE(bar->actions().isEmpty());

    struct Seen {
        bool acted = false, handingOver = false, menuOpened = false, menuClosedByEsc = false;
        bool editorClosed = true, consoleClosed = true, viewerClosed = true, editorAfterEx = false;
        QString editorStatus, consoleNote;
        QStringList commandsBefore, commandsAfterRun;
    } seen;
    seen.acted = runStoppedLongTransient(*w, *dialog, [&](SPICEXES& console) {
        seen.handingOver = shared::IsDiagramBusy(w->context());

        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                          bar->actionGeometry(bar->actions().front()).center());
        QWidget* menu = QApplication::activePopupWidget();
        seen.menuOpened = menu != nullptr;
        if (menu) QTest::keyClick(menu, Qt::Key_Escape);
        seen.menuClosedByEsc = seen.menuOpened && !menu->isVisible();

        // The editor's close box is answered as the main window answers it while the editor runs.
        script.onMessageBox(ui::containing(QStringLiteral("Finish current operation for: ") + w->caption()))
            .answer(ui::Answer::OK);
        script.onMessageBox(ui::containing(QStringLiteral("Results are being written")))
            .answer(ui::Answer::OK);
        seen.editorClosed = w->widget().close();
        seen.editorStatus = statusText(*w);
        seen.consoleClosed = console.widget().close();
        seen.consoleNote = console.F_AbortMessage->text();
        seen.commandsBefore = console.EngineCommands;
        console.F_Commands->setPlainText(QStringLiteral("op"));
        testkit::click(console.cmdRuncommand);
        seen.commandsAfterRun = console.EngineCommands;
        seen.viewerClosed = viewerWindow->close();
        w->AP_ExeCmd(QStringLiteral("O2KSPCED,EX"));
        seen.editorAfterEx = window().moduleHost().moduleOf(QStringLiteral("O2KSPCED")) != nullptr;
    });

    ASSERT_TRUE(seen.acted) << "the hand-over of the stopped run was never seen";
    EXPECT_TRUE(seen.handingOver);
    EXPECT_TRUE(seen.menuOpened);
    EXPECT_TRUE(seen.menuClosedByEsc);
    EXPECT_FALSE(seen.editorClosed);
    EXPECT_EQ(seen.editorStatus,
              QStringLiteral("Finish current operation for: OxSpice Simulation in progress ..."));
    EXPECT_FALSE(seen.consoleClosed);
    EXPECT_EQ(seen.consoleNote, QStringLiteral("Finish current operation for: OxSpice Simulation stopped"));
    // The typed line was not taken: the console still holds the run's lines.
    EXPECT_TRUE(seen.commandsBefore.contains(QStringLiteral("tran 1n 50m")));
    EXPECT_EQ(seen.commandsAfterRun, seen.commandsBefore);
    EXPECT_FALSE(seen.viewerClosed);
    EXPECT_TRUE(seen.editorAfterEx);

    // The curve reached the viewer whole, and the editor then went as asked.
    std::shared_ptr<outside::WaveformViewerStandIn> viewer = viewerOf();
    ASSERT_TRUE(viewer);
    ASSERT_FALSE(viewer->diagrams().empty());
    ASSERT_FALSE(viewer->diagrams().back().curves.empty());
    EXPECT_GT(viewer->diagrams().back().curves[0].samples.size(), 2'500'000u);
    EXPECT_EQ(window().moduleHost().moduleOf(QStringLiteral("O2KSPCED")), nullptr);
    EXPECT_FALSE(window().isUnloaded());
}

// The main program letting the editor's module go while a stopped run's curve is handed over (as its exit
// does once the user exits anyway) does not take the module apart under the run: it goes once the run has
// returned, the viewer no longer claimed.
TEST_F(EditorStepsTest, AModuleReleasedDuringTheHandOverGoesOnceTheRunHasReturned) {
    SPICMAIN* w = nullptr;
    SPICANAL* dialog = nullptr;
    QPointer<QObject> module;
    ASSERT_NO_FATAL_FAILURE(armLongTransient(w, dialog, module));
    shared::ModuleContext& mainContext = window().context();
    bool released = false, goneWhileClaimed = false;
    QObject::connect(module, &QObject::destroyed, &window().widget(),
                     [&] { goneWhileClaimed = shared::IsDiagramBusy(mainContext); });
    const bool acted = runStoppedLongTransient(*w, *dialog, [&](SPICEXES&) {
        window().moduleHost().ShutDownApp(QStringLiteral("O2KSPCED"));
        released = window().moduleHost().moduleOf(QStringLiteral("O2KSPCED")) == nullptr;
    });
    ASSERT_TRUE(acted) << "the hand-over of the stopped run was never seen";
    EXPECT_TRUE(released);
    settleUntilGone(module);
    EXPECT_TRUE(module.isNull());
    EXPECT_FALSE(goneWhileClaimed);
    EXPECT_FALSE(shared::IsDiagramBusy(mainContext));
    EXPECT_FALSE(window().isUnloaded());
}

// The user exits the program anyway while a stopped run's curve is handed over: the main window goes at
// once, but the design stays until the run has returned (the hand-over still reads its nets), then the
// editor's module goes.
TEST_F(EditorStepsTest, AnExitDuringTheHandOverKeepsTheDesignUntilTheRunHasReturned) {
    SPICMAIN* w = nullptr;
    SPICANAL* dialog = nullptr;
    QPointer<QObject> module;
    ASSERT_NO_FATAL_FAILURE(armLongTransient(w, dialog, module));
    int32_t designAfterExit = 0, designWhenModuleWent = -1;
    bool unloaded = false;
    QObject watching;  // the watch ends with the test, whenever the module goes
    QObject::connect(module, &QObject::destroyed, &watching, [&] { designWhenModuleWent = DB_DataBase(); });
    script.onMessageBox(ui::containing(QStringLiteral("Finish current operation for: ")))
        .answer(ui::Answer::OK);
    script.onMessageBox(ui::containing(QStringLiteral("Exit Anyway"))).answer(ui::Answer::Yes);
    const bool acted = runStoppedLongTransient(*w, *dialog, [&](SPICEXES&) {
        window().widget().close();
        unloaded = window().isUnloaded();
        designAfterExit = DB_DataBase();
    });
    ASSERT_TRUE(acted) << "the hand-over of the stopped run was never seen";
    EXPECT_TRUE(unloaded);
    EXPECT_NE(designAfterExit, 0);
    settleUntilGone(module);
    EXPECT_TRUE(module.isNull());
    EXPECT_NE(designWhenModuleWent, -1);
}

}  // namespace
}  // namespace oxl::spice::testing
