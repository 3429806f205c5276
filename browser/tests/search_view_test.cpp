// What the window shows while a long search runs, each time the event loop turns: the list holds every
// record of the libraries read before and nothing of the library in hand, and the status bar counts them or
// names the library in hand; in a first search and in one over the libraries read before.
#include <QTimer>

#include "browser/tests/browser_fixture.h"
#include "browser/tests/library_writer.h"

namespace oxl::browser::test {
namespace {

TEST_F(BrowserTest, EveryTurnOfALongSearchShowsTheLibrariesReadBeforeWhole) {
    // A tenth of each library's parts match: few enough that the rows of a library wait for the next turn.
    constexpr int kLibraries = 16, kParts = 6000, kFound = kParts / 10;
    QStringList libs;
    for (int l = 0; l < kLibraries; ++l) {
        std::vector<LibraryPart> parts;
        for (int p = 0; p < kParts; ++p)
            parts.push_back({"BIG" + std::to_string(l) + "_" + std::to_string(p),
                             partThird("DIP14", "Generated part", "Logic", "NAND2")});
        const QString name = QStringLiteral("BIG%1.PART").arg(l);
        ASSERT_TRUE(writePartLibrary(libDir() + u'/' + name, parts));
        libs << name;
    }
    writeSettings({{QStringLiteral("DEVLIBS"), libs}});
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    struct Seen {
        int rows;
        QString status;
        QStringList libraries;  // of the listed records, one entry per library in row order
    };
    std::vector<Seen> turns;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!w->cmdStop->isVisible()) return;
        Seen s{w->resultList(0)->ItemCount(), w->staMessage->panel(QStringLiteral("MSG1"))->Text(), {}};
        const auto& results = state().PartResults;
        for (int i = 1; i <= s.rows && i < static_cast<int>(results.size()); ++i)
            if (s.libraries.isEmpty() || s.libraries.back() != results[size_t(i)].Library)
                s.libraries << results[size_t(i)].Library;
        turns.push_back(s);
    });
    watch.start(0);
    // A first search reads the libraries through the kernel, a second one over the libraries kept.
    findNow(0, QStringLiteral("BIG*0"));
    w->cmdNewSearch_Click();
    findNow(0, QStringLiteral("BIG*0"));
    watch.stop();
    ASSERT_FALSE(turns.empty());  // the search is long enough for the event loop to turn in it
    for (const Seen& s : turns) {
        SCOPED_TRACE(s.status.toStdString());
        // Whole libraries, in the order of the search list.
        EXPECT_EQ(s.rows % kFound, 0) << s.rows;
        const int done = s.rows / kFound;
        EXPECT_EQ(s.libraries, libs.mid(0, done));
        if (s.status.startsWith(QStringLiteral("Scanning: "))) {
            // The library in hand, the one after those listed.
            ASSERT_LT(done, kLibraries);
            EXPECT_TRUE(s.status.contains(libs[done], Qt::CaseInsensitive));
            EXPECT_TRUE(s.status.endsWith(QStringLiteral("   (%1 / %2)").arg(done + 1).arg(kLibraries)));
        } else {
            EXPECT_EQ(s.status, QStringLiteral(" %1 Part(s) found ").arg(s.rows));
        }
    }
    EXPECT_EQ(w->resultList(0)->ItemCount(), kLibraries * kFound);
    EXPECT_EQ(w->staMessage->panel(QStringLiteral("MSG1"))->Text(),
              QStringLiteral(" %1 Part(s) found ").arg(kLibraries * kFound));
}

TEST_F(BrowserTest, EveryTurnOfALongAliasSearchNamesTheLibraryInHandAndStopEndsIt) {
    // Every part is an alias of the one selected: the search is long enough for the event loop to turn.
    constexpr int kLibraries = 16, kParts = 6000;
    QStringList libs;
    for (int l = 0; l < kLibraries; ++l) {
        std::vector<LibraryPart> parts;
        for (int p = 0; p < kParts; ++p)
            parts.push_back({"ALT" + std::to_string(l) + "_" + std::to_string(p),
                             partThird("DIP14", "Generated part", "Logic", "NAND2")});
        const QString name = QStringLiteral("ALT%1.PART").arg(l);
        ASSERT_TRUE(writePartLibrary(libDir() + u'/' + name, parts));
        libs << name;
    }
    writeSettings({{QStringLiteral("DEVLIBS"), libs}});
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    findNow(0, QStringLiteral("ALT0_0"));
    ASSERT_EQ(w->resultList(0)->ItemCount(), 1);
    w->resultList(0)->ItemAt(1)->setSelected(true);
    w->resultList(0)->setCurrentItem(w->resultList(0)->ItemAt(1));
    // At each turn: the list as it was, the status bar naming a library in hand, in the order of the list;
    // Stop pressed at the first.
    std::vector<QString> seen;
    int library = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!w->cmdStop->isVisible()) return;
        const QString status = w->staMessage->panel(QStringLiteral("MSG1"))->Text();
        seen.push_back(status);
        EXPECT_EQ(w->resultList(0)->ItemCount(), 1);
        EXPECT_TRUE(status.startsWith(QStringLiteral("Scanning: "))) << status.toStdString();
        while (library < kLibraries && !status.contains(libs[library], Qt::CaseInsensitive)) ++library;
        ASSERT_LT(library, kLibraries) << status.toStdString();
        EXPECT_TRUE(status.endsWith(QStringLiteral("   (%1 / %2)").arg(library + 1).arg(kLibraries)));
        if (seen.size() == 1) w->cmdStop->click();
    });
    watch.start(0);
    w->RunBrowserTool(QStringLiteral("ATB_PartFindAlias"));
    watch.stop();
    ASSERT_EQ(seen.size(), 1u);
    // What was found before Stop is listed and counted.
    const int found = w->resultList(0)->ItemCount() - 1;
    EXPECT_GT(found, 0);
    EXPECT_LT(found, kLibraries * kParts - 1);
    EXPECT_EQ(static_cast<int>(state().PartResults.size()) - 1, found + 1);
    EXPECT_EQ(w->staMessage->panel(QStringLiteral("MSG1"))->Text(),
              QStringLiteral(" %1 Part Alias(s) found ").arg(found));
    EXPECT_FALSE(w->StopRequested);
}

}  // namespace
}  // namespace oxl::browser::test
