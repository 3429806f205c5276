/*
 * Drives the text viewer through the entry points a host uses, Load with a file and NotifyMe with
 * an NF command, and reads the result back from its tabs. Real files are written below the test
 * platform's root, so path lookup, decoding and display are exercised together. A tab's index
 * follows the order in which paths were first opened, and the checks rely on that.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>

#include "platform/outside/text_viewer.h"
#include "platform/testkit/testkit.h"

namespace oxl::outside {
namespace {

class TextViewerTest : public testkit::PlatformTest {
protected:
    // The directory part of the name is created first, so names may contain subfolders. The local
    // QFile flushes and closes on return, so the bytes are on disk before the viewer opens the
    // path.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = platform.root() + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    TextViewerStandIn viewer;
};

TEST_F(TextViewerTest, NfOpensAPathContainingCommas) {
    const QString path = write(QStringLiteral("runs, first/Mix,Mode.out"), "line one\r\nline two\r\n");
    // Loading without a file leaves no tab, so the count of 1 below comes from the NF command
    // alone.
    ASSERT_TRUE(viewer.Load(0));
    // The simulator spells the key in mixed case.
    viewer.NotifyMe(QStringLiteral("O2Kspcvr"), QStringLiteral("O2Kspcvr,NF,") + path);
    ASSERT_EQ(viewer.tabCount(), 1);
    EXPECT_EQ(viewer.tabPath(0), path);
    EXPECT_EQ(viewer.tabText(0), QStringLiteral("line one\nline two\n"));
    auto* tabs = viewer.core().window()->findChild<QTabWidget*>(QStringLiteral("tabs"));
    EXPECT_EQ(tabs->tabText(0), path);

    // The same path again shows the tab it has; another file gets a tab of its own.
    viewer.NotifyMe(QStringLiteral("O2KSPCVR"), QStringLiteral("O2KSPCVR,NF,") + path);
    EXPECT_EQ(viewer.tabCount(), 1);
    viewer.NotifyMe(QStringLiteral("O2KSPCVR"),
                    QStringLiteral("O2KSPCVR,NF,") + write(QStringLiteral("b.txt"), "b"));
    EXPECT_EQ(viewer.tabCount(), 2);
    EXPECT_EQ(viewer.currentTab(), 1);
}

TEST_F(TextViewerTest, LoadWithAFileShowsItDecodedAsUtf8OrWindows1252) {
    // In the second case 0xB5 is a UTF-8 continuation byte without a lead byte, so the text cannot
    // be UTF-8. 0x80 then tells Windows-1252 (the euro sign) from Latin-1 (a control character).
    struct Case {
        const char* what;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"utf-8",
         QByteArray("R1 = 4.7 k\xCE\xA9 \xC2\xB5"
                    "A"),
         QStringLiteral("R1 = 4.7 k\u03A9 \u00B5A")},
        {"windows-1252",
         QByteArray("I = 5 \xB5"
                    "A \x80 \xE6"),
         QStringLiteral("I = 5 \u00B5A \u20AC \u00E6")},
        {"empty", QByteArray(), QString()},
    };
    int i = 0;
    for (const Case& c : cases) {
        const QString path = write(QStringLiteral("case%1.txt").arg(i), c.bytes);
        ASSERT_TRUE(viewer.Load(2, path)) << c.what;
        EXPECT_EQ(viewer.tabText(i), c.text) << c.what;
        ++i;
    }
    EXPECT_TRUE(viewer.core().window()->isMaximized());
}

TEST_F(TextViewerTest, AFileThatCannotBeReadShowsTheReasonAndReloadPicksUpChanges) {
    const QString missing = platform.root() + QStringLiteral("/nowhere.out");
    ASSERT_TRUE(viewer.Load(0, missing));
    EXPECT_TRUE(viewer.tabText(0).contains(QStringLiteral("File not found")))
        << viewer.tabText(0).toStdString();

    // The failed tab keeps its path, so the reload button can fill that same tab once the file
    // exists.
    write(QStringLiteral("nowhere.out"), "now it is there");
    testkit::click(viewer.core().window()->findChild<QPushButton*>(QStringLiteral("reload")));
    EXPECT_EQ(viewer.tabText(0), QStringLiteral("now it is there"));
}

TEST_F(TextViewerTest, AStoredPathInAnotherLetterCaseIsFound) {
    // On a case-sensitive file system neither the folder nor the file name matches as stored, so
    // both need the lookup that ignores case.
    write(QStringLiteral("Job/MixMode.OUT"), "found");
    const QString asStored = platform.root() + QStringLiteral("/JOB/mixmode.out");
    ASSERT_TRUE(viewer.Load(0, asStored));
    EXPECT_EQ(viewer.tabText(0), QStringLiteral("found"));
}

}  // namespace
}  // namespace oxl::outside
