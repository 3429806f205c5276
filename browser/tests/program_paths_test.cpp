// The library browser as its user meets it: the real program started through its own start-up, the
// browser opened from its task, every dialog of its menu bar chosen by mouse and closed every way, after
// which the program takes mouse presses again; parts sent and dragged to the schematic and layout editors.
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "browser/window/frmO32_LibBrowser.h"
#include "main/app/tests/program_fixture.h"
#include "main/window/OXLPRJMAIN.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/controls/grid.h"
#include "platform/forms/controls/list_view.h"
#include "platform/outside/outside_module.h"
#include "platform/testkit/input.h"

namespace oxl::browser::test {
namespace {

enum class CloseBy { OK, Cancel, CloseBox, Escape };
const char* nameOf(CloseBy how) {
    switch (how) {
        case CloseBy::OK:
            return "OK";
        case CloseBy::Cancel:
            return "Cancel";
        case CloseBy::CloseBox:
            return "the close box";
        case CloseBy::Escape:
            return "Escape";
    }
    return "";
}

QWidget* shownForm(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == name) return w;
    return nullptr;
}

class BrowserProgramTest : public main::testing::ProgramTest {
protected:
    // The browser from the task of the "Libraries and tools" node.
    frmO32_LibBrowser* openBrowser() {
        clickExplorerNode(QStringLiteral("OX2"));
        clickTask(QStringLiteral("TSK,14"));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<frmO32_LibBrowser*>(w); b && b->isVisible()) return b;
        return nullptr;
    }

    // A press on the explorer node delivered as the window system delivers it; the node selected after.
    QString pressExplorerNode(const QString& key) {
        forms::TreeView& tree = *window().treeExp;
        forms::TreeView::Node* node = tree.Nodes(key);
        if (!node) return QStringLiteral("<no node %1>").arg(key);
        tree.scrollTo(node->index());
        testkit::pressThroughWindow(tree.viewport(), tree.visualRect(node->index()).center());
        settle();
        forms::TreeView::Node* selected = tree.SelectedItem();
        return selected ? selected->Key() : QString();
    }

    // The hand of the person on the shown dialog: what it saw, then the way it closes the dialog.
    struct Seen {
        bool shown = false, active = false, modal = false;
        bool refused = false;  // still up after the close box or Escape; closed by Cancel then
    };
    static std::function<void(QWidget&)> closeBy(CloseBy how, Seen& seen) {
        return [how, &seen](QWidget& w) {
            seen.shown = w.isVisible();
            seen.active = QTest::qWaitFor([&w] { return QApplication::activeWindow() == &w; }, 5000);
            seen.modal = QApplication::activeModalWidget() == &w;
            switch (how) {
                case CloseBy::OK:
                    testkit::pressThroughWindow(w.findChild<QPushButton*>(QStringLiteral("cmdOK")));
                    break;
                case CloseBy::Cancel:
                    testkit::pressThroughWindow(w.findChild<QPushButton*>(QStringLiteral("cmdCancel")));
                    break;
                case CloseBy::CloseBox:
                    testkit::closeBox(&w);
                    break;
                case CloseBy::Escape:
                    QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
                    break;
            }
            QCoreApplication::processEvents();
            seen.refused = w.isVisible();
            if (seen.refused)
                testkit::pressThroughWindow(w.findChild<QPushButton*>(QStringLiteral("cmdCancel")));
        };
    }

    // The part search of the browser for one name in every library, by the Find Now button.
    void findParts(frmO32_LibBrowser& b, const QString& name) {
        b.tabBrowser->setTab(0);
        b.optionGrid(0)->setTextMatrix(1, 1, name);
        b.optionGrid(0)->setTextMatrix(2, 1, QStringLiteral("[ALL LIBRARIES]"));
        testkit::click(b.cmdFindNow);
        settle();
    }
    // A click on the result row (1-based) with the button.
    void clickRow(forms::ListView& list, int row, Qt::MouseButton button) {
        const QRect r = list.visualRect(list.ItemAt(row)->index());
        QTest::mouseClick(list.viewport(), button, Qt::NoModifier, r.center());
        settle();
    }
    // The text the stand-in editor window of the key shows.
    QString editorInfo(const char* key) {
        QWidget* w = topLevelTitled(QString::fromLatin1(key));
        auto* editor = qobject_cast<outside::StandInWindow*>(w);
        return editor ? editor->info().text()
                      : QStringLiteral("<no %1 window>").arg(QString::fromLatin1(key));
    }
};

TEST_F(BrowserProgramTest, EveryMenuDialogShowsActiveAndEveryWayOfClosingGivesTheProgramBack) {
    start();
    script.setLiveModalForms(true);
    frmO32_LibBrowser* b = openBrowser();
    ASSERT_NE(b, nullptr);
    struct Entry {
        const char* form;
        QStringList menu;
        bool onlyButtonsClose = false;  // the search sequence ignores the close box and Escape
    };
    const Entry entries[] = {
        {"frmOptions", {QStringLiteral("View"), QStringLiteral("Options...")}},
        {"frmSearchSeq", {QStringLiteral("View"), QStringLiteral("Search Sequence")}, true},
        {"frmPartRegTypes",
         {QStringLiteral("View"), QStringLiteral("Register"), QStringLiteral("Part Types")}},
        {"frmSymRegTypes",
         {QStringLiteral("View"), QStringLiteral("Register"), QStringLiteral("Symbol Types")}},
        {"frmPkgRegTypes",
         {QStringLiteral("View"), QStringLiteral("Register"), QStringLiteral("Package Types")}},
        {"frmPadRegTypes",
         {QStringLiteral("View"), QStringLiteral("Register"), QStringLiteral("Padstack Types")}},
    };
    const QString nodes[2] = {QStringLiteral("OX3"), QStringLiteral("OX2")};
    int presses = 0;
    for (const Entry& e : entries)
        for (CloseBy how : {CloseBy::OK, CloseBy::Cancel, CloseBy::CloseBox, CloseBy::Escape}) {
            SCOPED_TRACE(QStringLiteral("%1 closed by %2").arg(e.menu.join(u'>'), nameOf(how)).toStdString());
            Seen seen;
            script.onModalForm(QString::fromLatin1(e.form), closeBy(how, seen));
            ASSERT_TRUE(testkit::chooseMenu(*b->menuBar(), e.menu));
            settle();
            EXPECT_TRUE(seen.shown);
            EXPECT_TRUE(seen.active);
            EXPECT_TRUE(seen.modal);
            EXPECT_EQ(seen.refused,
                      e.onlyButtonsClose && (how == CloseBy::CloseBox || how == CloseBy::Escape));
            EXPECT_EQ(shownForm(QString::fromLatin1(e.form)), nullptr);
            EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
            // The main window takes the mouse again: the selection moves to the pressed node.
            const QString target = nodes[presses++ % 2];
            EXPECT_EQ(pressExplorerNode(target), target);
        }
}

TEST_F(BrowserProgramTest, SendToAndADragCarryTheSelectedPartToTheSchematicAndLayoutEditors) {
    start();
    // The two editors, from the tasks of the page and of the circuit.
    clickExplorerNode(QStringLiteral("OX6_1_1"));
    clickTask(QStringLiteral("TSK,29"));
    clickExplorerNode(QStringLiteral("OX4_1"));
    clickTask(QStringLiteral("TSK,35"));
    ASSERT_NE(topLevelTitled(QStringLiteral("O2KSCHED")), nullptr);
    ASSERT_NE(topLevelTitled(QStringLiteral("O2KLAYED")), nullptr);

    frmO32_LibBrowser* b = openBrowser();
    ASSERT_NE(b, nullptr);
    findParts(*b, QStringLiteral("74*"));
    forms::ListView& list = *b->resultList(0);
    ASSERT_GE(list.ItemCount(), 2);
    const QString part = list.ItemAt(2)->Text();

    // Send To from the result list's pop-up menu, one selected row.
    struct Send {
        const char* tool;
        const char* key;
    };
    for (const Send& s : {Send{"ATB_PartSendToSch", "O2KSCHED"}, Send{"ATB_PartSendToLay", "O2KLAYED"}}) {
        SCOPED_TRACE(s.tool);
        clickRow(list, 2, Qt::LeftButton);
        ASSERT_EQ(list.selectedCount(), 1);
        script.onPopup().choose(QString::fromLatin1(s.tool));
        clickRow(list, 2, Qt::RightButton);
        EXPECT_EQ(editorInfo(s.key), QStringLiteral("Received 1 record(s): ") + part);
    }

    // A drag of another row, let go over each editor's window.
    const QString other = list.ItemAt(1)->Text();
    for (const char* key : {"O2KSCHED", "O2KLAYED"}) {
        SCOPED_TRACE(key);
        QWidget* target = topLevelTitled(QString::fromLatin1(key));
        ASSERT_NE(target, nullptr);
        int action = -1;
        list.dragRunner = [&](QMimeData* data, int effects) {
            QDrag drag(&list);
            drag.setMimeData(data);  // the drag owns the data, as a real one does
            action = testkit::dropOn(target, data, effects & (Qt::CopyAction | Qt::MoveAction));
            return action;
        };
        const QPoint from = list.visualRect(list.ItemAt(1)->index()).center();
        QTest::mousePress(list.viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(list.viewport(), from + QPoint(0, 4 * QApplication::startDragDistance()));
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, Qt::NoModifier, from);
        settle();
        EXPECT_EQ(action, Qt::CopyAction);
        EXPECT_EQ(editorInfo(key), QStringLiteral("Received 1 record(s): ") + other);
    }
}

}  // namespace
}  // namespace oxl::browser::test
