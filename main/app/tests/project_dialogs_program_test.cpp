// The circuit dialog and the options' icon sizes as the user meets them in the started program: what the
// main window shows while the dialog is open and after it is closed, and the task list after the options
// took a new icon size.
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QTest>

#include "main/app/tests/program_fixture.h"
#include "main/exchange/ascii_windows.h"
#include "main/options/OPTMAIN.h"
#include "main/project/OXLHIER.h"
#include "main/window/OXLPRJMAIN.h"
#include "oxlkrn/kernel.h"
#include "platform/forms/controls/grid.h"
#include "platform/forms/controls/tests/control_input.h"
#include "platform/forms/controls/tree_view.h"
#include "platform/forms/registry.h"
#include "platform/os/help.h"
#include "platform/os/platform.h"
#include "platform/testkit/input.h"
#include "shared/module_context.h"

namespace oxl::main::testing {
namespace {

class ProjectDialogsProgramTest : public ProgramTest {};

// A circuit picked in the dialog's list is the current circuit at once, and the main window's caption says
// so (it named the old circuit until the dialog was gone). The close box then is Cancel: the circuit made
// in the dialog is gone and the caption names the circuit of before.
TEST_F(ProjectDialogsProgramTest, ThePickedCircuitNamesTheMainWindowAndTheCloseBoxCancels) {
    OXLPRJMAIN& w = start();
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral("(Circuit: MAINHIER)")))
        << w.windowTitle().toStdString();
    clickExplorerNode(QStringLiteral("OX3"));
    QString whilePicked;
    bool closed = false;
    script.onModalForm(QStringLiteral("OXLHIER"), [&](QWidget& form) {
        auto& d = dynamic_cast<OXLHIER&>(form);
        QTest::keyClicks(d.txtCreateHier, QStringLiteral("ctrl"));
        QTest::mouseClick(d.cmdAddHier, Qt::LeftButton);
        QComboBox* list = d.F_BrowseList[0];
        const int i = list->findText(QStringLiteral(".CTRL"), Qt::MatchEndsWith);
        ASSERT_GE(i, 0);
        testkit::simulateListPick(list, i);
        whilePicked = w.windowTitle();
        closed = testkit::closeBox(&d);
    });
    clickTask(QStringLiteral("TSK,13"));
    EXPECT_TRUE(whilePicked.endsWith(QStringLiteral("(Circuit: CTRL)"))) << whilePicked.toStdString();
    EXPECT_TRUE(closed);
    EXPECT_EQ(OM_FindName(DB_HierarchyMap(), "CTRL"), 0);
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral("(Circuit: MAINHIER)")))
        << w.windowTitle().toStdString();
    // No mark of that opening is left: the dialog opened again and cancelled keeps every circuit.
    int32_t pos = OM_GetFirst(DB_HierarchyMap());
    for (int32_t h; (h = OM_SearchMask(DB_HierarchyMap(), pos, 0, 0)) != 0;)
        EXPECT_EQ(O_GetStatus(OM_Object(DB_HierarchyMap(), h)) & 896, 0) << h;
}

// The options' Tasks Window size shows in the task list as soon as Accept takes it: the list of the root
// node is not built again, and kept the pictures (and the size) it had drawn before.
TEST_F(ProjectDialogsProgramTest, ANewTaskIconSizeShowsInTheTaskListAtOnce) {
    OXLPRJMAIN& w = start();
    for (const int size : {32, 12}) {
        SCOPED_TRACE(size);
        clickExplorerNode(QStringLiteral("OX1"));
        clickTask(QStringLiteral("TSK,1"));
        OPTMAIN* options = w.context().forms().find<OPTMAIN>();
        ASSERT_NE(options, nullptr);
        forms::TreeView::Node* page = options->treOpt->Nodes(QStringLiteral("Gen~3"));
        ASSERT_NE(page, nullptr);
        page->EnsureVisible();
        QTest::mouseClick(options->treOpt->viewport(), Qt::LeftButton, {},
                          options->treOpt->visualRect(page->index()).center());
        testkit::simulateEdit(*options->ogrdOpt, 2, 1, QString::number(size));
        ASSERT_EQ(options->ogrdOpt->TextMatrix(2, 1), QString::number(size));
        script.setLenient(true);  // whatever the Accept asks is answered by its default
        QTest::mouseClick(options->cmdCmd[0], Qt::LeftButton);
        settle();
        script.setLenient(false);
        ASSERT_EQ(w.context().forms().find<OPTMAIN>(), nullptr);

        forms::TreeView& tasks = *w.treeTasks;
        ASSERT_GT(tasks.NodeCount(), 0);
        EXPECT_EQ(tasks.iconSize(), QSize(size, size));
        const QModelIndex first = tasks.NodeAt(1)->index();
        const QIcon icon = tasks.model()->data(first, Qt::DecorationRole).value<QIcon>();
        ASSERT_FALSE(icon.availableSizes().isEmpty());
        EXPECT_EQ(icon.availableSizes().front(), QSize(size, size));
        EXPECT_GE(tasks.visualRect(first).height(), size);
    }
}

// Ctrl+F1 in the ASCII save window, where the focus is, shows the help: the window's controls took every
// key, so the window's own Ctrl+F1 handler never ran.
TEST_F(ProjectDialogsProgramTest, CtrlF1InTheAsciiSaveWindowShowsTheHelp) {
    start();
    auto& help = dynamic_cast<os::HtmlHelpService&>(session->platform().help());
    QString before = QStringLiteral("<not run>"), after;
    script.onFileDialog().answer(dataFolder() + QStringLiteral("/JOB/Keys.OPA"));
    script.onModalForm(QStringLiteral("OXLSASC"), [&](QWidget& form) {
        auto& d = dynamic_cast<OXLSASC&>(form);
        QApplication::setActiveWindow(&d);
        QTest::mouseClick(d.staMessage, Qt::LeftButton);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        ASSERT_EQ(focus->window(), &d);
        before = help.shownFile();
        testkit::pressKey(focus, 112, 2);  // Ctrl+F1
        after = help.shownFile();
        QTest::mouseClick(d.F_Return, Qt::LeftButton);
    });
    clickExplorerNode(QStringLiteral("OX1"));
    clickTask(QStringLiteral("TSK,9"));
    EXPECT_EQ(before, QString());
    EXPECT_FALSE(after.isEmpty());
}

}  // namespace
}  // namespace oxl::main::testing
