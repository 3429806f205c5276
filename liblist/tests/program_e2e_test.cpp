// The library list generator in the whole program: started from the "Library list generator" task of the
// "Libraries and tools" node, a list of the installed sample libraries written, shown by the text viewer
// and the module closed again, all through the program's own start-up and real widgets.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBrowser>

#include "liblist/tests/liblist_fixture.h"
#include "liblist/window/LDCMAIN.h"
#include "liblist/window/clsOxllibdc.h"
#include "main/app/tests/program_fixture.h"
#include "main/host/module_host.h"
#include "main/window/OXLPRJMAIN.h"
#include "oxlkrn/kernel.h"
#include "platform/os/help.h"
#include "platform/os/platform.h"
#include "platform/outside/text_viewer.h"

namespace oxl::liblist::test {
namespace {

using ui::Answer;
using ui::containing;

class LibListProgramTest : public main::testing::ProgramTest {
protected:
    void clickTask(const QString& key) {
        forms::TreeView::Node* node = window().treeTasks->Nodes(key);
        ASSERT_NE(node, nullptr) << "no task " << key.toStdString();
        QTreeView& tree = *window().treeTasks;
        tree.scrollTo(node->index());
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(node->index()).center());
        settle();
    }
    LDCMAIN* listWindow() {
        auto* m =
            dynamic_cast<clsOxllibdc*>(window().moduleHost().moduleOf(QStringLiteral("O2KLIBDC")).get());
        return m ? m->window() : nullptr;
    }
};

TEST_F(LibListProgramTest, TheTaskListsTheInstalledLibrariesAndTheViewerShowsTheList) {
    // In a home named beyond ASCII, as a user of another language has it.
    ASSERT_TRUE(useHomeNamed(QStringLiteral("h\u00f6m\u00e9")));
    start();
    clickExplorerNode(QStringLiteral("OX2"));
    clickTask(QStringLiteral("TSK,41"));
    LDCMAIN* w = listWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    // The library folder of a fresh installation, with its sample part library.
    EXPECT_EQ(w->F_FPath->toolTip(), dataFolder() + QStringLiteral("/LIB"));
    ASSERT_EQ(w->F_Files->ListCount(), 1);
    EXPECT_EQ(w->F_Files->List(0), QStringLiteral("SAMPLE.PART"));

    QTest::mouseClick(w->F_Options[3], Qt::LeftButton);  // "Check Symbol && Package Libraries"
    EXPECT_EQ(w->OptionFlags[3], 1);
    const QString list = home() + QStringLiteral("/Sample parts, checked.txt");
    script.onFileDialog(containing(QStringLiteral("Library List File Name"))).answer(list);
    // The message comes once the list is under its name.
    script
        .onMessageBox(ui::Matcher{[list](const ui::Shown& s) {
                                      return s.text.contains(
                                                 QLatin1String("The list is created in the file")) &&
                                             QFileInfo(list).isFile();
                                  },
                                  QStringLiteral("the list created, its file in place")})
        .answer(Answer::OK);
    QStringList captions;
    QObject::connect(w, &QWidget::windowTitleChanged, w, [&captions](const QString& t) { captions << t; });
    QTest::mouseClick(w->F_Start, Qt::LeftButton);
    settle();
    const QString library = dataFolder() + QStringLiteral("/LIB/SAMPLE.PART");
    EXPECT_TRUE(captions.filter(library).size() > 0) << captions.join(u'|').toStdString();

    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("*** PART DESCRIPTIONS IN Oxlen 2000 LIBRARIES ***\r\n"));
    EXPECT_TRUE(text.contains("(SAMPLE.PACKAGE)"));
    EXPECT_TRUE(text.contains("(SAMPLE.SYMBOL)"));
    EXPECT_FALSE(text.contains("not found in any library"));
    EXPECT_TRUE(text.endsWith(QByteArray(75, '-') + "\r\n"));
    auto* viewer = dynamic_cast<outside::TextViewerStandIn*>(
        window().moduleHost().moduleOf(QStringLiteral("O2KSPCVR")).get());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->tabPath(0), list);
    // The viewer shows the whole list, with room for a page of it.
    EXPECT_GE(viewer->tabText(0).count(u'\n'), text.count('\n') - 1);
    auto* view = viewer->core().window()->findChild<QPlainTextEdit*>();
    ASSERT_NE(view, nullptr);
    EXPECT_GE(view->viewport()->height() / view->fontMetrics().lineSpacing(), 15);

    // The help opens clear of the Close button.
    QTest::mouseClick(w->F_Help, Qt::LeftButton);
    settle();
    auto* help = dynamic_cast<os::HtmlHelpService*>(&window().context().platform().help());
    ASSERT_NE(help, nullptr);
    ASSERT_NE(help->window(), nullptr);
    EXPECT_TRUE(help->window()->isVisible());
    const QRect close(w->F_Close->mapToGlobal(QPoint(0, 0)), w->F_Close->size());
    EXPECT_FALSE(help->window()->frameGeometry().intersects(close))
        << "help at " << help->window()->frameGeometry().x() << "," << help->window()->frameGeometry().y();

    QTest::mouseClick(w->F_Close, Qt::LeftButton);
    settle();
    EXPECT_EQ(window().moduleHost().moduleOf(QStringLiteral("O2KLIBDC")), nullptr);
}

// A symbol list with the parts that use each symbol, over a part library whose references the sort
// reorders: P1 and P2 use SYMX, P3 uses SYMA; bringing SYMA to the front exchanges it with P1's reference,
// so P2 is named before P1 under SYMX.
TEST_F(LibListProgramTest, TheSymbolListNamesThePartsOfASymbolInTheOrderOfTheSortedReferences) {
    start();
    const QString lib = dataFolder() + QStringLiteral("/LIB");
    ASSERT_TRUE(WritePartLibrary(
        lib + QStringLiteral("/MIXED.PART"),
        {{"P1", "SO8 One", {"SYMX"}}, {"P2", "SO8 Two", {"SYMX"}}, {"P3", "SO8 Three", {"SYMA"}}}));
    ASSERT_TRUE(WriteSymbolLibrary(lib + QStringLiteral("/MIXED.SYMBOL"), {{"SYMA", "a"}, {"SYMX", "x"}}));
    clickExplorerNode(QStringLiteral("OX2"));
    clickTask(QStringLiteral("TSK,41"));
    LDCMAIN* w = listWindow();
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->F_Mopt[2], Qt::LeftButton);  // the symbol list
    ASSERT_EQ(w->ListKind, 1);
    ASSERT_NE(w->UsedInPartList, 0);

    const QString list = home() + QStringLiteral("/symbols.txt");
    script.onMessageBox(containing(QStringLiteral("Current operation takes time"))).answer(Answer::Yes);
    script.onFileDialog(containing(QStringLiteral("Library List File Name"))).answer(list);
    script.onMessageBox(containing(QStringLiteral("The list is created in the file"))).answer(Answer::OK);
    QStringList captions;
    QObject::connect(w, &QWidget::windowTitleChanged, w, [&captions](const QString& t) { captions << t; });
    QTest::mouseClick(w->F_Start, Qt::LeftButton);
    settle();
    // Each part library read is named in lower case.
    EXPECT_TRUE(captions.contains(QStringLiteral("Collecting references from: ") +
                                  (lib + QStringLiteral("/MIXED.PART")).toLower()))
        << captions.join(u'|').toStdString();

    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    const qsizetype x = text.indexOf("SYMX"), p2 = text.indexOf("P2 ", x), p1 = text.indexOf("P1 ", x);
    EXPECT_TRUE(x > 0 && p2 > x && p1 > p2) << text.toStdString();
    EXPECT_TRUE(text.contains("(mixed.part)"));

    QTest::mouseClick(w->F_Close, Qt::LeftButton);
    settle();
}

// While its window is loaded the list generator counts as working: the main program holds its project
// actions back and names the generator; once the window is closed they go on again.
TEST_F(LibListProgramTest, WhileTheGeneratorIsOpenTheProgramsProjectActionsWait) {
    start();
    clickExplorerNode(QStringLiteral("OX2"));
    clickTask(QStringLiteral("TSK,41"));
    LDCMAIN* w = listWindow();
    ASSERT_NE(w, nullptr);
    const QStringList state = QString::fromLatin1(E_GetString("O2KLIBDC")).split(u',');
    ASSERT_EQ(state.size(), 5);
    EXPECT_EQ(state[2].trimmed(), QStringLiteral("-1"));  // working
    EXPECT_EQ(state[3].trimmed(), QStringLiteral("0"));   // idle

    // Open project: refused with the generator's name, no file dialog.
    script.onMessageBox(containing(QStringLiteral("Finish current operation for: "))).answer(Answer::OK);
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,6"));
    ASSERT_FALSE(script.record().empty());
    EXPECT_TRUE(script.record().back().text.endsWith(w->windowTitle()))
        << script.record().back().text.toStdString();

    QTest::mouseClick(w->F_Close, Qt::LeftButton);
    settle();
    EXPECT_EQ(window().moduleHost().moduleOf(QStringLiteral("O2KLIBDC")), nullptr);
    EXPECT_STREQ(E_GetString("O2KLIBDC"), "");
    script.onFileDialog().cancel();
    clickTask(QStringLiteral("TSK,6"));
}

}  // namespace
}  // namespace oxl::liblist::test
