#include <gtest/gtest.h>

#include <QLabel>
#include <QProcess>
#include <QSignalSpy>

#include "oxlkrn/kernel.h"
#include "platform/outside/standins.h"
#include "platform/outside/viewer_window.h"
#include "platform/testkit/testkit.h"

namespace oxl::outside {
namespace {

using ViewerTest = testkit::PlatformTest;

// A DP command closes the viewer only if the key, the circuit name and the page name all match
// what is shown.
TEST_F(ViewerTest, SchematicViewerShowsAPageAndClosesOnlyForItsDeletedPage) {
    auto made = createStandIn(QStringLiteral("O2KSCHVIEWER"));
    auto* viewer = qobject_cast<com::PageViewerModule*>(made.get());
    ASSERT_NE(viewer, nullptr);
    // The interface pointer is used for the calls a host makes; this reference reaches the
    // recorded state behind it.
    auto& standIn = *static_cast<ViewerModuleStandIn*>(viewer);
    QSignalSpy server(viewer, &com::ModuleClass::NotifyServer);
    ASSERT_TRUE(viewer->Load(0));
    viewer->showPage(3, QStringLiteral("AMP"), QStringLiteral("INPUT"), 2);
    EXPECT_EQ(standIn.shown(),
              (ViewerModuleStandIn::Shown{3, 2, 0, QStringLiteral("AMP"), QStringLiteral("INPUT"), {}, {}}));
    EXPECT_EQ(standIn.core().window()->info().text(),
              QStringLiteral("Circuit: AMP (id 3)\nPage: INPUT (id 2)"));

    viewer->NotifyMe(QString(), QStringLiteral("O2KSCHVIEWER,DH"));
    viewer->NotifyMe(QString(), QStringLiteral("O2KSCHVIEWER,UP"));
    EXPECT_EQ(standIn.redrawCount(), 2);

    // The first three rows each differ from the shown AMP/INPUT in one field: page, circuit, then
    // viewer key. The closing row must stay last, because the loop tests whether the viewer is
    // open after each command and nothing opens it again.
    struct Case {
        const char* command;
        bool closes;
    } cases[] = {
        {"O2KSCHVIEWER,DP,AMP,OUTPUT", false},
        {"O2KSCHVIEWER,DP,MAIN,INPUT", false},
        {"O2KLAYVIEWER,DP,AMP,INPUT", false},
        {"O2KSCHVIEWER,DP,AMP,INPUT", true},
    };
    for (const Case& c : cases) {
        viewer->NotifyMe(QStringLiteral("O2KSCHVIEWER"), QString::fromLatin1(c.command));
        EXPECT_EQ(!standIn.core().isOpen(), c.closes) << c.command;
    }
    // The spy has listened since before Load, so a count of 1 also proves that showing, redrawing
    // and the three unmatched commands sent nothing to the server.
    ASSERT_EQ(server.count(), 1);
    EXPECT_EQ(server[0][1].toString(), QStringLiteral("SHUTDOWN"));
    EXPECT_EQ(server[0][0].toString(), QStringLiteral("O2KSCHVIEWER"));
}

TEST_F(ViewerTest, LayoutViewerShowsACircuit) {
    auto made = createStandIn(QStringLiteral("O2KLAYVIEWER"));
    auto* viewer = qobject_cast<com::PageViewerModule*>(made.get());
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(viewer->Load(1));
    viewer->showCircuit(1, QStringLiteral("MAINHIER"));
    auto& standIn = *static_cast<ViewerModuleStandIn*>(viewer);
    EXPECT_EQ(standIn.core().window()->info().text(), QStringLiteral("Circuit: MAINHIER (id 1)"));
    // section counts fields from 0, so this reads the second comma-separated field of the kernel
    // string, which carries a leading blank.
    EXPECT_EQ(QString::fromLatin1(E_GetString("O2KLAYVIEWER")).section(u',', 1, 1), QStringLiteral(" 1"));
    viewer->ShutDown();
}

TEST_F(ViewerTest, LibraryBrowserViewerObjectShowsTheObjectWithItsLabel) {
    struct Case {
        LibraryViewerObject::Kind kind;
        const char* key;
        const char* command;
        const char* name;
    } cases[] = {
        {LibraryViewerObject::Symbol, "O2KSMBVIEWER", "O2KSMBVIEWER,LIB,Project library", "NAND2"},
        {LibraryViewerObject::Package, "O2KPACKAGEVIEWER", "O2KPACKAGEVIEWER,LIB,/lib/pkg.lib", "DIP14"},
        {LibraryViewerObject::Padstack, "O2KPSTACKVIEWER", "O2KPSTACKVIEWER,LIB,/lib/pads.lib,PAD60",
         "PAD60"},
    };
    for (const Case& c : cases) {
        LibraryViewerObject object(c.kind);
        QSignalSpy spy(&object, &LibraryViewerObject::notifyServer);
        // A padstack is set without a name. The expected PAD60 stands only in the fourth field of
        // its LIB command, whereas the other two kinds get their name here.
        if (c.kind == LibraryViewerObject::Padstack)
            object.setObject(12, 0, 0);
        else
            object.setObject(12, QString::fromLatin1(c.name), 0, 0);
        object.display(true);
        object.notifyMe(QString::fromLatin1(c.key), QString::fromLatin1(c.command));
        const auto& shown = object.viewer().shown();
        EXPECT_EQ(shown.objectId, 12) << c.key;
        EXPECT_EQ(shown.objectName, QString::fromLatin1(c.name)) << c.key;
        // The label is the third field of the command. For the padstack this is /lib/pads.lib,
        // without the name that follows it.
        EXPECT_EQ(shown.label, QString::fromLatin1(c.command).section(u',', 2, 2)) << c.key;
        EXPECT_TRUE(object.viewer().core().window()->windowTitle().endsWith(shown.label)) << c.key;
        object.refresh();
        // A count of exactly 1 shows that display and the LIB command are not counted as redraws.
        EXPECT_EQ(object.viewer().redrawCount(), 1);
        // Closing the window by hand must tell the server once, with the object's own key.
        object.viewer().core().window()->close();
        ASSERT_EQ(spy.count(), 1) << c.key;
        EXPECT_EQ(spy[0][0].toString(), QString::fromLatin1(c.key));
        EXPECT_EQ(spy[0][1].toString(), QStringLiteral("SHUTDOWN"));
    }
}

// Gives each drawing test a fresh kernel database and a symbol with something to draw.
class ViewerDrawingTest : public testkit::PlatformTest {
protected:
    // A failed ASSERT here makes googletest skip the test body, so the tests can rely on the
    // database. The item and the two entries, at x -2000 and 2000, are laid out evenly around the
    // origin.
    void SetUp() override {
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        ASSERT_NE(DB_CreateDataBase("Untitled", circuit, page), 0);
        symbol = S_CreateSymbol(0, "RES");
        O_Mask(S_Symbol(symbol), 1, -1);
        KItemRecord box;
        box.kind = 3;
        box.attribute = 1;
        box.x = -1500;
        box.y = -500;
        box.k1 = 3000;
        box.k2 = 1000;
        box.style1 = 32;
        OA_Add(S_SymbolItemArray(symbol), I_MakeItem(box));
        S_InsertEntry(symbol, 1, -2000, 0);
        S_InsertEntry(symbol, 2, 2000, 0);
    }
    // The kernel's database is reached without a handle and is thus shared by the process; it is
    // dropped here so that the next test can create its own.
    void TearDown() override {
        DB_DiscardDataBase();
        testkit::PlatformTest::TearDown();
    }
    // Counts pixels that differ from opaque white, so antialiased edge pixels count as ink too.
    static int inked(const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) != qRgb(255, 255, 255);
        return n;
    }
    // Kernel id of the symbol made in SetUp; 0 until then.
    int32_t symbol = 0;
};

TEST_F(ViewerDrawingTest, SymbolViewerDrawsTheSymbolFittedToItsPicture) {
    LibraryViewerObject object(LibraryViewerObject::Symbol);
    object.setObject(symbol, QStringLiteral("RES"), 0, 0);
    object.display(true);
    const QImage& picture = object.viewer().picture();
    ASSERT_FALSE(picture.isNull());
    // The threshold only separates a real drawing from a few stray pixels; it is no exact measure.
    EXPECT_GT(inked(picture), 100);
    // Fitted: nothing touches the picture's border.
    EXPECT_EQ(inked(picture.copy(0, 0, picture.width(), 3)), 0);
    // Strips three pixels wide are cut from the top and left edges; ink in them would mean that
    // the drawing was not scaled or centred with a margin.
    EXPECT_EQ(inked(picture.copy(0, 0, 3, picture.height())), 0);
}

TEST_F(ViewerDrawingTest, SchematicViewerDrawsItsPageAndLeavesTheCurrentPageAsItWas) {
    const int32_t second = DB_CreatePage(0, "SECOND");
    // The component is created while the second page is current, and page 1 is made current again
    // afterwards. Page 1 therefore stays empty, which the last check of this test needs.
    DB_SetCurPage(second);
    ASSERT_GT(C_CreateComponent(0, "R1", 1, 0, symbol, 1, 10000, 0, 0), 0);
    DB_SetCurPage(1);

    auto made = createStandIn(QStringLiteral("O2KSCHVIEWER"));
    auto& viewer = *static_cast<ViewerModuleStandIn*>(made.get());
    ASSERT_TRUE(viewer.Load(0));
    viewer.showPage(1, QStringLiteral("MAINHIER"), QStringLiteral("SECOND"), second);
    ASSERT_FALSE(viewer.picture().isNull());
    EXPECT_GT(inked(viewer.picture()), 100);
    // The viewer was asked for a page other than the current one, so drawing must not leave the
    // kernel switched to it.
    EXPECT_EQ(DB_CurPage(), 1);
    // The empty page has nothing to draw.
    viewer.showPage(1, QStringLiteral("MAINHIER"), QStringLiteral("MAINPAGE"), 1);
    // A null picture also shows that the drawing of the former page is not kept.
    EXPECT_TRUE(viewer.picture().isNull());
    viewer.ShutDown();
}

TEST(ConversionManager, ShowsItsArguments) {
    QProcess p;
    p.start(QStringLiteral(O2KCONVT_PATH),
            {QStringLiteral("--print"), QStringLiteral("/home/u/.config/oxlen2000/OXLEN2K.INI"),
             QStringLiteral("-1")});
    // Waits up to 20 seconds; a program that fails to start makes this false as well, so the
    // output is read only after a finished run.
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(
        QString::fromUtf8(p.readAllStandardOutput()),
        QStringLiteral("Conversion manager - O2KCONVT (stand-in)\n"
                       "The conversion manager (O2KCONVT) is an outside program that is not installed "
                       "here; this stand-in shows what the suite started it with and converts nothing.\n"
                       "Started with the settings file /home/u/.config/oxlen2000/OXLEN2K.INI and the "
                       "flag -1.\nArguments: 2\n"
                       "1: /home/u/.config/oxlen2000/OXLEN2K.INI\n2: -1\n"));
}

}  // namespace
}  // namespace oxl::outside
