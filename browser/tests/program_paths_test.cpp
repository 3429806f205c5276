// The library browser as its user meets it: the real program started through its own start-up, the
// browser opened from its task, every dialog of its menu bar chosen by mouse and closed every way, after
// which the program takes mouse presses again; parts sent and dragged to the schematic and layout editors.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QWindow>

#include "browser/data/library_file.h"
#include "browser/dialogs/frmOptions.h"
#include "browser/dialogs/frmRegTypes.h"
#include "browser/window/frmO32_LibBrowser.h"
#include "main/app/tests/program_fixture.h"
#include "main/host/module_host.h"
#include "main/options/OPTMAIN.h"
#include "main/window/OXLPRJMAIN.h"
#include "oxlkrn/kernel.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/controls/grid.h"
#include "platform/forms/controls/list_view.h"
#include "platform/forms/controls/tree_view.h"
#include "platform/forms/registry.h"
#include "platform/os/help.h"
#include "platform/os/platform.h"
#include "platform/outside/outside_module.h"
#include "platform/shr/settings.h"
#include "platform/testkit/input.h"
#include "shared/services/query_dialog.h"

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

// A folder nobody may write into while it lives: read-only, and for the super-user (whom permissions do
// not bind) immutable as well. locked() is false where the file system cannot do that.
class LockedFolder {
public:
    explicit LockedFolder(QString path) : path_(std::move(path)) {
        struct stat st {};
        if (::stat(QFile::encodeName(path_).constData(), &st) != 0) return;
        mode_ = st.st_mode & 07777;
        if (::chmod(QFile::encodeName(path_).constData(), 0555) != 0) return;
        immutable_ = ::geteuid() == 0;
        locked_ =
            !immutable_ || QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path_}) == 0;
        if (!locked_) immutable_ = false;
    }
    ~LockedFolder() {
        if (immutable_) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path_});
        if (mode_) ::chmod(QFile::encodeName(path_).constData(), mode_);
    }
    bool locked() const { return locked_; }

private:
    QString path_;
    mode_t mode_ = 0;
    bool locked_ = false, immutable_ = false;
};

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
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
            // A closed dialog may be deleted by the events processed from here on.
            const QPointer<QWidget> alive(&w);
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
            seen.refused = alive && w.isVisible();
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
    // A press on a cell of a search-option grid, delivered as the window system delivers it.
    static void pressCell(forms::O2kGrid& grid, int row, int col) {
        const QModelIndex at = grid.model()->index(row, col);
        grid.scrollTo(at);
        testkit::pressThroughWindow(grid.viewport(), grid.visualRect(at).center());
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

// An accepted registered-type editor writes the profile; when it cannot be written the user is told which
// file, then that the browser profile failed, and the program goes on.
TEST_F(BrowserProgramTest, ARegisteredTypeProfileThatCannotBeWrittenIsToldTwice) {
    start();
    script.setLiveModalForms(true);
    frmO32_LibBrowser* b = openBrowser();
    ASSERT_NE(b, nullptr);
    const QString profile = shr::SettingsService::ResolveFileName(b->state().RegTypeProfilePath);
    ASSERT_TRUE(QFile::exists(profile)) << profile.toStdString();
    // A folder in the profile's place with something in it: no file can take that name.
    ASSERT_TRUE(QFile::remove(profile));
    ASSERT_TRUE(QDir().mkpath(profile + QStringLiteral("/held")));
    script.onModalForm(QStringLiteral("frmPartRegTypes"), [](QWidget& w) {
        testkit::pressThroughWindow(w.findChild<QPushButton*>(QStringLiteral("cmdOK")));
    });
    script.onMessageBox(ui::containing(QStringLiteral("Can't create/write to file: ")))
        .answer(ui::Answer::OK);
    script.onMessageBox(ui::containing(QStringLiteral("Can't Read Browser Profile"))).answer(ui::Answer::OK);
    const size_t before = script.record().size();
    ASSERT_TRUE(testkit::chooseMenu(
        *b->menuBar(), {QStringLiteral("View"), QStringLiteral("Register"), QStringLiteral("Part Types")}));
    settle();
    std::vector<QString> boxes;
    for (size_t i = before; i < script.record().size(); ++i)
        if (script.record()[i].text.contains(u"Can't")) boxes.push_back(script.record()[i].text);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].contains(profile)) << boxes[0].toStdString();
    EXPECT_EQ(boxes[1], QStringLiteral("Can't Read Browser Profile"));
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    EXPECT_EQ(pressExplorerNode(QStringLiteral("OX3")), QStringLiteral("OX3"));
}

// Changed library settings (the options' commit sets "SSQ"): the browser shows the search sequence before
// anything else, without a usable Cancel, whether it starts then or is already running ("RF").
TEST_F(BrowserProgramTest, ChangedLibrarySettingsShowTheSearchSequenceFirstWithoutCancel) {
    start();
    script.setLiveModalForms(true);
    struct Seen {
        int shown = 0;
        bool cancelEnabled = true;
        bool browserShown = false;
    } seen;
    auto accept = [&seen](QWidget& w) {
        ++seen.shown;
        seen.cancelEnabled = w.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->isEnabled();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<frmO32_LibBrowser*>(top) && top->isVisible()) seen.browserShown = true;
        // The close box does nothing here; Accept is the way out.
        testkit::closeBox(&w);
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.isVisible());
        testkit::pressThroughWindow(w.findChild<QPushButton*>(QStringLiteral("cmdOK")));
    };
    E_SetString("SSQ", "1");
    script.onModalForm(QStringLiteral("frmSearchSeq"), accept);
    frmO32_LibBrowser* b = openBrowser();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(seen.shown, 1);
    EXPECT_FALSE(seen.cancelEnabled);
    EXPECT_FALSE(seen.browserShown);  // before anything else
    EXPECT_STREQ(E_GetString("SSQ"), "0");
    // Closed by its Exit command the browser only hides; shown again it asks nothing.
    ASSERT_TRUE(testkit::chooseMenu(*b->menuBar(), {QStringLiteral("Library"), QStringLiteral("Exit")}));
    settle();
    EXPECT_FALSE(b->isVisible());
    ASSERT_EQ(openBrowser(), b);
    EXPECT_EQ(seen.shown, 1);

    // Running, the browser hears "RF" from the main program: a flag that reads as a number other than 0
    // forces the same sequence; "0" and a text without a number are no change.
    for (const char* flag : {"0", "no", " 2,5"}) {
        SCOPED_TRACE(flag);
        E_SetString("SSQ", flag);
        seen = Seen{};
        const bool forced = QByteArray(flag) == " 2,5";
        if (forced) script.onModalForm(QStringLiteral("frmSearchSeq"), accept);
        window().moduleHost().SendIfLoaded(QStringLiteral("O2KBRWSR"), QStringLiteral("O2KBRWSR,RF"));
        settle();
        EXPECT_EQ(seen.shown, forced ? 1 : 0);
        if (forced) {
            EXPECT_FALSE(seen.cancelEnabled);
            EXPECT_TRUE(seen.browserShown);
            EXPECT_STREQ(E_GetString("SSQ"), "0");
        }
    }

    // Opened from its menu the dialog has its Cancel again.
    seen = Seen{};
    script.onModalForm(QStringLiteral("frmSearchSeq"), [&seen](QWidget& w) {
        seen.cancelEnabled = w.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->isEnabled();
        testkit::pressThroughWindow(w.findChild<QPushButton*>(QStringLiteral("cmdCancel")));
    });
    ASSERT_TRUE(
        testkit::chooseMenu(*b->menuBar(), {QStringLiteral("View"), QStringLiteral("Search Sequence")}));
    settle();
    EXPECT_TRUE(seen.cancelEnabled);
}

TEST_F(BrowserProgramTest, EveryGridPickerShowsActiveAndEveryWayOfClosingGivesTheProgramBack) {
    start();
    script.setLiveModalForms(true);
    frmO32_LibBrowser* b = openBrowser();
    ASSERT_NE(b, nullptr);
    // The picker cells of the four search grids and the dialog each opens.
    struct Entry {
        int kind, row;
        const char* form;
        int tab;  // the registered-type page shown; -1 for the simulation picker
    };
    const Entry entries[] = {
        {0, 6, "frmPartRegTypes", 3}, {0, 7, "frmPartRegTypes", 1}, {0, 8, "frmPartRegTypes", 2},
        {0, 9, "frmPartRegTypes", 0}, {0, 11, "frmSimulation", -1}, {0, 13, "frmSimulation", -1},
        {0, 14, "frmSimulation", -1}, {1, 4, "frmSymRegTypes", 0},  {1, 5, "frmSimulation", -1},
        {2, 4, "frmPkgRegTypes", 0},  {3, 3, "frmPadRegTypes", 0},  {3, 4, "frmPadRegTypes", 1},
    };
    const QString nodes[2] = {QStringLiteral("OX3"), QStringLiteral("OX2")};
    int presses = 0;
    QString lastPick;  // what the last Accept on the entry's page picked
    for (const Entry& e : entries)
        for (CloseBy how : {CloseBy::OK, CloseBy::Cancel, CloseBy::CloseBox, CloseBy::Escape}) {
            SCOPED_TRACE(QStringLiteral("%1 (grid %2, row %3) closed by %4")
                             .arg(QString::fromLatin1(e.form))
                             .arg(e.kind)
                             .arg(e.row)
                             .arg(nameOf(how))
                             .toStdString());
            b->tabBrowser->setTab(e.kind);
            settle();
            forms::O2kGrid& grid = *b->optionGrid(e.kind);
            grid.setTextMatrix(e.row, 1, QString());
            Seen seen;
            QString picked;
            if (how == CloseBy::OK) lastPick.clear();
            const auto close = closeBy(how, seen);
            script.onModalForm(QString::fromLatin1(e.form), [&](QWidget& w) {
                // Accept on a registered-type page follows a press on its first node, as a person picks.
                if (how == CloseBy::OK && e.tab >= 0) {
                    auto& d = dynamic_cast<frmRegTypes&>(w);
                    forms::TreeView* tree = d.trees[size_t(e.tab)];
                    if (forms::TreeView::Node* first = tree->NodeAt(1)) {
                        testkit::pressThroughWindow(tree->viewport(),
                                                    tree->visualRect(first->index()).center());
                        picked = first->FullPath();
                    }
                }
                close(w);
            });
            // A click on the browser makes it the active window first, as the window manager does.
            b->activateWindow();
            // The press reaches the grid whether or not the window system has made the window active yet.
            static_cast<void>(QTest::qWaitForWindowActive(b, 5000));
            pressCell(grid, e.row, 1);
            settle();
            EXPECT_TRUE(seen.shown);
            EXPECT_TRUE(seen.active);
            EXPECT_TRUE(seen.modal);
            EXPECT_EQ(shownForm(QString::fromLatin1(e.form)), nullptr);
            EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
            if (e.tab >= 0) {
                // The accepted pick lands in the cell; any other way of closing gives back the last pick.
                if (how == CloseBy::OK) {
                    EXPECT_FALSE(picked.isEmpty());
                    lastPick = picked;
                }
                EXPECT_EQ(grid.TextMatrix(e.row, 1), lastPick);
            }
            const QString target = nodes[presses++ % 2];
            EXPECT_EQ(pressExplorerNode(target), target);
        }
}

TEST_F(BrowserProgramTest, TheResultListPopUpAsksItsQuestionsAndGivesTheProgramBack) {
    start();
    frmO32_LibBrowser* b = openBrowser();
    ASSERT_NE(b, nullptr);
    findParts(*b, QStringLiteral("74*"));
    forms::ListView& list = *b->resultList(0);
    ASSERT_GE(list.ItemCount(), 2);
    const int rows = list.ItemCount();

    // Save List: the save dialog, then the file holds every row.
    const QString saved = QDir(home()).filePath(QStringLiteral("parts-list.txt"));
    script.onFileDialog(ui::containing(QStringLiteral("Save Part Search List"))).answer(saved);
    script.onPopup().choose(QStringLiteral("ATB_PartSaveList"));
    clickRow(list, 1, Qt::RightButton);
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains(list.ItemAt(1)->Text().toLatin1()));
    EXPECT_TRUE(text.contains(list.ItemAt(rows)->Text().toLatin1()));
    EXPECT_EQ(pressExplorerNode(QStringLiteral("OX3")), QStringLiteral("OX3"));

    // Delete: the question, answered No, keeps the part in the library and in the list.
    clickRow(list, 2, Qt::LeftButton);
    script.onMessageBox(ui::containing(QStringLiteral("Permanently Delete Selected Part(s)?")))
        .answer(ui::Answer::No);
    script.onPopup().choose(QStringLiteral("ATB_PartDelete"));
    clickRow(list, 2, Qt::RightButton);
    EXPECT_EQ(list.ItemCount(), rows);
    EXPECT_EQ(pressExplorerNode(QStringLiteral("OX2")), QStringLiteral("OX2"));

    // Delete From List takes the row out without a question.
    script.onPopup().choose(QStringLiteral("ATB_PartDeleteFromList"));
    clickRow(list, 2, Qt::RightButton);
    EXPECT_EQ(list.ItemCount(), rows - 1);
    EXPECT_EQ(pressExplorerNode(QStringLiteral("OX3")), QStringLiteral("OX3"));
}

// Closing the browser (Exit, the close box) only hides it: its viewers and its help window close with it,
// the module stays loaded and the next start shows the same results.
TEST_F(BrowserProgramTest, ClosingTheBrowserClosesItsViewersAndHelpAndKeepsItsResults) {
    start();
    frmO32_LibBrowser* b = openBrowser();
    ASSERT_NE(b, nullptr);
    findParts(*b, QStringLiteral("74*"));
    forms::ListView& list = *b->resultList(0);
    ASSERT_GE(list.ItemCount(), 2);
    const int rows = list.ItemCount();
    auto& help = dynamic_cast<os::HtmlHelpService&>(session->platform().help());
    for (const bool byCloseBox : {false, true}) {
        SCOPED_TRACE(byCloseBox ? "the close box" : "Exit");
        clickRow(list, 1, Qt::LeftButton);
        script.onPopup().choose(QStringLiteral("ATB_PartViewSymbol"));
        clickRow(list, 1, Qt::RightButton);
        ASSERT_NE(topLevelTitled(QStringLiteral("O2KSMBVIEWER")), nullptr);
        ASSERT_TRUE(
            testkit::chooseMenu(*b->menuBar(), {QStringLiteral("Help"), QStringLiteral("Help Topics")}));
        settle();
        ASSERT_NE(help.window(), nullptr);
        ASSERT_TRUE(help.window()->isVisible());

        if (byCloseBox)
            testkit::closeBox(b);
        else
            ASSERT_TRUE(
                testkit::chooseMenu(*b->menuBar(), {QStringLiteral("Library"), QStringLiteral("Exit")}));
        settle();
        EXPECT_FALSE(b->isVisible());
        EXPECT_EQ(topLevelTitled(QStringLiteral("O2KSMBVIEWER")), nullptr);
        EXPECT_FALSE(help.window()->isVisible());
        EXPECT_NE(window().moduleHost().moduleOf(QStringLiteral("O2KBRWSR")), nullptr);

        ASSERT_EQ(openBrowser(), b);
        EXPECT_EQ(list.ItemCount(), rows);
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

// Every character a person types reaches the search cells, from the main keyboard (shifted or not) as
// from the keypad, and a typed pattern finds what the same pattern pasted finds.
TEST_F(BrowserProgramTest, EveryTypedCharacterReachesTheSearchCells) {
    start();
    frmO32_LibBrowser* b = openBrowser();
    ASSERT_NE(b, nullptr);
    b->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b, 5000));
    struct Key {
        char c;
        Qt::KeyboardModifiers mods;
    };
    const Qt::KeyboardModifiers main = Qt::NoModifier, shifted = Qt::ShiftModifier, pad = Qt::KeypadModifier;
    const Key keys[] = {
        {'*', shifted}, {'?', shifted}, {'#', shifted}, {'[', main},    {']', main},    {'!', shifted},
        {'(', shifted}, {')', shifted}, {'/', main},    {'_', shifted}, {'-', main},    {'.', main},
        {'+', shifted}, {',', main},    {';', main},    {':', shifted}, {'\'', main},   {'"', shifted},
        {'&', shifted}, {'%', shifted}, {'$', shifted}, {'@', shifted}, {'=', main},    {'<', shifted},
        {'>', shifted}, {'~', shifted}, {'\\', main},   {'{', shifted}, {'}', shifted}, {'|', shifted},
        {'^', shifted}, {'`', main},    {' ', main},    {'*', pad},     {'/', pad},     {'+', pad},
        {'-', pad},     {'.', pad},     {'0', pad},     {'7', pad},
    };
    for (int kind = 0; kind < 4; ++kind) {
        b->tabBrowser->setTab(kind);
        settle();
        forms::O2kGrid& grid = *b->optionGrid(kind);
        for (const Key& k : keys) {
            SCOPED_TRACE(QStringLiteral("tab %1, '%2'%3")
                             .arg(kind)
                             .arg(QChar::fromLatin1(k.c))
                             .arg(k.mods == pad ? QStringLiteral(" on the keypad") : QString())
                             .toStdString());
            grid.setTextMatrix(1, 1, QString());
            pressCell(grid, 1, 1);
            settle();
            ASSERT_NE(grid.cellEditor(), nullptr);
            QWindow* win = b->windowHandle();
            QTest::keyClick(win, 'R', Qt::ShiftModifier);
            QTest::keyClick(win, '1');
            QTest::keyClick(win, k.c, k.mods);
            QTest::keyClick(win, Qt::Key_Return);
            settle();
            EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("R1") + QChar::fromLatin1(k.c));
        }
    }

    // R1* typed key by key and R1* pasted find the same parts, and more than the plain name R1 does.
    auto partsFound = [&](const std::function<void(forms::O2kGrid&)>& enterName) {
        b->tabBrowser->setTab(0);
        forms::O2kGrid& grid = *b->optionGrid(0);
        b->cmdNewSearch->click();
        grid.setTextMatrix(2, 1, QStringLiteral("[ALL LIBRARIES]"));
        grid.setTextMatrix(1, 1, QString());
        pressCell(grid, 1, 1);
        settle();
        enterName(grid);
        QTest::keyClick(b->windowHandle(), Qt::Key_Return);
        settle();
        testkit::click(b->cmdFindNow);
        settle();
        QStringList names;
        forms::ListView* list = b->resultList(0);
        for (int i = 1; i <= list->ItemCount(); ++i) names << list->ItemAt(i)->Text();
        return names;
    };
    auto typeKeys = [&](forms::O2kGrid&) {
        QTest::keyClick(b->windowHandle(), 'R', Qt::ShiftModifier);
        QTest::keyClick(b->windowHandle(), '1');
    };
    const QStringList typed = partsFound([&](forms::O2kGrid& g) {
        typeKeys(g);
        QTest::keyClick(b->windowHandle(), '*', Qt::ShiftModifier);
    });
    QApplication::clipboard()->setText(QStringLiteral("R1*"));
    const QStringList pasted = partsFound(
        [&](forms::O2kGrid&) { QTest::keyClick(b->windowHandle(), Qt::Key_V, Qt::ControlModifier); });
    // The history now completes R1 to R1*: Delete takes the completed tail away, as a person does.
    const QStringList plain = partsFound([&](forms::O2kGrid& g) {
        typeKeys(g);
        QTest::keyClick(b->windowHandle(), Qt::Key_Delete);
    });
    EXPECT_EQ(b->optionGrid(0)->TextMatrix(1, 1), QStringLiteral("R1"));
    ASSERT_FALSE(pasted.isEmpty());
    EXPECT_EQ(typed, pasted);
    for (const QString& name : typed)
        EXPECT_TRUE(name.startsWith(QStringLiteral("R1"))) << name.toStdString();
    EXPECT_GT(typed.size(), plain.size());
}

// The history completes what is typed in a history cell and selects the completed tail, so the next keys
// replace it, in every history cell of the four grids: with "74??[45]*" first in the history, "7[45]*"
// typed stays "7[45]*"; with "7400" and "74LS00", "74" completes to "7400" with "00" selected, and
// Backspace takes the selection away without a new completion.
TEST_F(BrowserProgramTest, HistoryCompletionSelectsTheCompletedTailInEveryHistoryCell) {
    start();
    frmO32_LibBrowser* b = openBrowser();
    ASSERT_NE(b, nullptr);
    b->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b, 5000));
    const struct {
        int kind, row, combo;
    } cells[] = {{0, 1, 1}, {0, 3, 2}, {0, 4, 3}, {0, 5, 4}, {0, 10, 5}, {0, 12, 6},
                 {1, 1, 1}, {1, 3, 2}, {2, 1, 1}, {2, 3, 2}, {2, 5, 3},  {3, 1, 1}};
    QWindow* win = b->windowHandle();
    for (const auto& c : cells) {
        SCOPED_TRACE(QStringLiteral("tab %1, row %2").arg(c.kind).arg(c.row).toStdString());
        b->tabBrowser->setTab(c.kind);
        settle();
        forms::O2kGrid& grid = *b->optionGrid(c.kind);
        const auto history = [&](const QStringList& items) {
            grid.ClearCombo(c.combo);
            for (int i = 0; i < items.size(); ++i) grid.AddComboItem(c.combo, items[i], i);
            grid.setTextMatrix(c.row, 1, QString());
            pressCell(grid, c.row, 1);
            settle();
        };
        const auto line = [&]() -> QLineEdit* {
            auto* box = qobject_cast<QComboBox*>(grid.cellEditor());
            return box ? box->lineEdit() : nullptr;
        };

        history({QStringLiteral("74??[45]*"), QStringLiteral("7400")});
        ASSERT_NE(line(), nullptr);
        QTest::keyClick(win, '7');
        EXPECT_EQ(line()->text(), QStringLiteral("74??[45]*"));
        EXPECT_EQ(line()->selectedText(), QStringLiteral("4??[45]*"));
        QTest::keyClick(win, '[');
        QTest::keyClick(win, '4');
        QTest::keyClick(win, '5');
        QTest::keyClick(win, ']');
        QTest::keyClick(win, '*', Qt::ShiftModifier);
        QTest::keyClick(win, Qt::Key_Return);
        settle();
        EXPECT_EQ(grid.TextMatrix(c.row, 1), QStringLiteral("7[45]*"));

        history({QStringLiteral("7400"), QStringLiteral("74LS00")});
        ASSERT_NE(line(), nullptr);
        QTest::keyClick(win, '7');
        QTest::keyClick(win, '4');
        EXPECT_EQ(line()->text(), QStringLiteral("7400"));
        EXPECT_EQ(line()->selectedText(), QStringLiteral("00"));
        QTest::keyClick(win, Qt::Key_Backspace);
        EXPECT_EQ(line()->text(), QStringLiteral("74"));
        EXPECT_FALSE(line()->hasSelectedText());
        // The next key completes again: "74L" to "74LS00".
        QTest::keyClick(win, 'L', Qt::ShiftModifier);
        EXPECT_EQ(line()->text(), QStringLiteral("74LS00"));
        EXPECT_EQ(line()->selectedText(), QStringLiteral("S00"));
        QTest::keyClick(win, Qt::Key_Escape);
        settle();
    }
}

// A search's options go into the history, and New Search empties the options but keeps the history.
TEST_F(BrowserProgramTest, NewSearchKeepsTheSearchHistory) {
    start();
    frmO32_LibBrowser* b = openBrowser();
    ASSERT_NE(b, nullptr);
    forms::O2kGrid& grid = *b->optionGrid(0);
    grid.setTextMatrix(1, 1, QStringLiteral("74*"));
    testkit::click(b->cmdFindNow);
    settle();
    ASSERT_EQ(grid.ComboItemCount(1), 1);
    b->cmdNewSearch->click();
    settle();
    EXPECT_EQ(grid.TextMatrix(1, 1), QString());
    ASSERT_EQ(grid.ComboItemCount(1), 1);
    EXPECT_EQ(grid.ComboItemText(1, 0), QStringLiteral("74*"));
}

// Every type a picker of the search grids offers is held by some object of the shipped libraries: picked
// by mouse with every other option empty and all conditions required, it finds at least one object.
TEST_F(BrowserProgramTest, EveryPickedRegisteredTypeFindsObjectsOfTheShippedLibraries) {
    start();
    script.setLiveModalForms(true);
    frmO32_LibBrowser* b = openBrowser();
    ASSERT_NE(b, nullptr);
    struct Entry {
        int kind, row;
        const char* form;
        int tab;
    };
    const Entry entries[] = {
        {0, 6, "frmPartRegTypes", 3}, {0, 7, "frmPartRegTypes", 1}, {0, 8, "frmPartRegTypes", 2},
        {0, 9, "frmPartRegTypes", 0}, {1, 4, "frmSymRegTypes", 0},  {2, 4, "frmPkgRegTypes", 0},
        {3, 3, "frmPadRegTypes", 0},  {3, 4, "frmPadRegTypes", 1},
    };
    b->chkSearchCond->setChecked(true);
    for (const Entry& e : entries) {
        b->tabBrowser->setTab(e.kind);
        settle();
        forms::O2kGrid& grid = *b->optionGrid(e.kind);
        // The picker's page, opened once to count what it offers.
        int offered = 0;
        script.onModalForm(QString::fromLatin1(e.form), [&](QWidget& w) {
            offered = dynamic_cast<frmRegTypes&>(w).trees[size_t(e.tab)]->NodeCount();
            testkit::pressThroughWindow(w.findChild<QPushButton*>(QStringLiteral("cmdCancel")));
        });
        pressCell(grid, e.row, 1);
        settle();
        EXPECT_GT(offered, 0) << e.form << " page " << e.tab;
        for (int n = 1; n <= offered; ++n) {
            b->cmdNewSearch->click();
            settle();
            QString picked;
            script.onModalForm(QString::fromLatin1(e.form), [&](QWidget& w) {
                forms::TreeView* tree = dynamic_cast<frmRegTypes&>(w).trees[size_t(e.tab)];
                forms::TreeView::Node* node = tree->NodeAt(n);
                tree->scrollTo(node->index());
                testkit::pressThroughWindow(tree->viewport(), tree->visualRect(node->index()).center());
                picked = node->FullPath();
                testkit::pressThroughWindow(w.findChild<QPushButton*>(QStringLiteral("cmdOK")));
            });
            pressCell(grid, e.row, 1);
            settle();
            SCOPED_TRACE(QStringLiteral("%1 page %2: %3")
                             .arg(QString::fromLatin1(e.form))
                             .arg(e.tab)
                             .arg(picked)
                             .toStdString());
            ASSERT_EQ(grid.TextMatrix(e.row, 1), picked);
            grid.setTextMatrix(1, 1, QStringLiteral("*"));
            grid.setTextMatrix(2, 1, QStringLiteral("[ALL LIBRARIES]"));
            testkit::click(b->cmdFindNow);
            settle();
            EXPECT_GT(b->resultList(e.kind)->ItemCount(), 0);
        }
    }
}

// A library delete that fails (the library's folder cannot be written) is said and keeps the part in the
// file and its row in the list; a declined one keeps both too; the count shown never goes below 0. Taking
// the rows out anyway hid parts that were still in the library, and the user took them for deleted.
TEST_F(BrowserProgramTest, ALibraryRowStaysListedWhenItsDeleteFailsOrIsDeclined) {
    start();
    frmO32_LibBrowser* b = openBrowser();
    ASSERT_NE(b, nullptr);
    findParts(*b, QStringLiteral("74*"));
    forms::ListView& list = *b->resultList(0);
    ASSERT_GE(list.ItemCount(), 2);
    const int rows = list.ItemCount();
    b->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b, 5000));
    const QString part = list.ItemAt(1)->Text();
    const QString library = LibraryPath(b->state().LibDir, b->state().PartResults[1].Library);
    ASSERT_EQ(b->state().PartResults[1].Name, part);
    const QByteArray bytes = fileBytes(library);
    ASSERT_FALSE(bytes.isEmpty()) << library.toStdString();
    auto shownCount = [&] {
        return b->staMessage->panel(QStringLiteral("MSG1"))->Text().trimmed().section(u' ', 0, 0).toInt();
    };

    {
        LockedFolder lock(QFileInfo(library).absolutePath());
        if (!lock.locked()) GTEST_SKIP() << "the library folder cannot be made read-only here";
        clickRow(list, 1, Qt::LeftButton);
        script.onMessageBox(ui::containing(QStringLiteral("Permanently Delete Selected Part(s)?")))
            .answer(ui::Answer::Yes);
        script.onMessageBox(ui::containing(QStringLiteral("Can't delete Part: ") + part))
            .answer(ui::Answer::OK);
        script.onPopup().choose(QStringLiteral("ATB_PartDelete"));
        clickRow(list, 1, Qt::RightButton);
    }
    EXPECT_EQ(list.ItemCount(), rows);
    EXPECT_EQ(list.ItemAt(1)->Text(), part);
    EXPECT_EQ(fileBytes(library), bytes);
    EXPECT_TRUE(list.isEnabled());
    // The row stays, no longer selected: the status line says so, not the count of the press before.
    EXPECT_EQ(list.selectedCount(), 0);
    EXPECT_EQ(b->staMessage->panel(QStringLiteral("MSG1"))->Text(), QStringLiteral(" 0 Part(s) Selected"));

    // Shift+Delete from the keyboard, declined.
    clickRow(list, 1, Qt::LeftButton);
    script.onMessageBox(ui::containing(QStringLiteral("Permanently Delete Selected Part(s)?")))
        .answer(ui::Answer::No);
    ASSERT_EQ(QApplication::focusWidget(), &list);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ShiftModifier);
    settle();
    EXPECT_EQ(list.ItemCount(), rows);
    EXPECT_EQ(fileBytes(library), bytes);

    // Accepted where the folder can be written: the part leaves file and list, and the count follows.
    script.onMessageBox(ui::containing(QStringLiteral("Permanently Delete Selected Part(s)?")))
        .answer(ui::Answer::Yes);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ShiftModifier);
    settle();
    EXPECT_EQ(list.ItemCount(), rows - 1);
    EXPECT_NE(fileBytes(library), bytes);
    // Every remaining row taken out of the list: the count ends at 0, never below.
    script.onPopup().choose(QStringLiteral("ATB_PartSelectAll"));
    clickRow(list, 1, Qt::RightButton);
    script.onPopup().choose(QStringLiteral("ATB_PartDeleteFromList"));
    clickRow(list, 1, Qt::RightButton);
    EXPECT_EQ(list.ItemCount(), 0);
    EXPECT_EQ(shownCount(), 0);
    EXPECT_TRUE(b->staMessage->panel(QStringLiteral("MSG1"))->Text().contains(QStringLiteral("found")));
}

// Each command of the registered-type editor's pop-up menu runs once: one Add gives one new node, Find asks
// for its text once. The menu runs what the user chose; running the returned command again added two nodes
// and asked twice.
TEST_F(BrowserProgramTest, EachRegisteredTypeMenuCommandRunsOnce) {
    start();
    script.setLiveModalForms(true);
    frmO32_LibBrowser* b = openBrowser();
    ASSERT_NE(b, nullptr);
    int queries = 0;
    int added = -1, found = 0, newNodes = 0;
    QString selected, target;
    script.onModalForm(QStringLiteral("frmPartRegTypes"), [&](QWidget& w) {
        auto& d = dynamic_cast<frmRegTypes&>(w);
        forms::TreeView& tree = *d.trees[0];
        forms::TreeView::Node* first = tree.NodeAt(1);
        ASSERT_NE(first, nullptr);
        auto rightPress = [&](forms::TreeView::Node* node) {
            tree.scrollTo(node->index());
            const QPoint at = tree.viewport()->mapTo(&w, tree.visualRect(node->index()).center());
            QTest::mousePress(w.windowHandle(), Qt::RightButton, Qt::NoModifier, at);
            QTest::mouseRelease(w.windowHandle(), Qt::RightButton, Qt::NoModifier, at);
            settle(10);
        };
        const int before = tree.NodeCount();
        target = tree.NodeAt(before)->Text();
        script.onPopup().choose(QStringLiteral("mnuAddNew"));
        rightPress(first);
        added = tree.NodeCount() - before;
        for (int i = 1; i <= tree.NodeCount(); ++i)
            if (tree.NodeAt(i)->Text() == u"New") ++newNodes;

        script.onModalForm(QStringLiteral("Oxlquery"), [&](QWidget& q) {
            ++queries;
            auto& query = dynamic_cast<shared::Oxlquery&>(q);
            query.txtText->setText(target);
            testkit::click(query.cmdAccept);
        });
        script.onPopup().choose(QStringLiteral("mnuFind"));
        rightPress(first);
        found = tree.SelectedItem() ? 1 : 0;
        selected = tree.SelectedItem() ? tree.SelectedItem()->Text() : QString();
        testkit::pressThroughWindow(w.findChild<QPushButton*>(QStringLiteral("cmdCancel")));
    });
    ASSERT_TRUE(testkit::chooseMenu(
        *b->menuBar(), {QStringLiteral("View"), QStringLiteral("Register"), QStringLiteral("Part Types")}));
    settle();
    EXPECT_EQ(added, 1);
    EXPECT_EQ(newNodes, 1);
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(found, 1);
    EXPECT_FALSE(target.isEmpty());
    EXPECT_EQ(selected, target);
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
}

// Journey: "74*" typed into the part name cell finds the shipped 74 parts; rows picked with Ctrl+click are
// all sent to the schematic editor by the pop-up's Send To, not only the row under the pointer.
TEST_F(BrowserProgramTest, TypedSearchFindsThe74PartsAndSendToCarriesEverySelectedRow) {
    start();
    clickExplorerNode(QStringLiteral("OX6_1_1"));
    clickTask(QStringLiteral("TSK,29"));
    ASSERT_NE(topLevelTitled(QStringLiteral("O2KSCHED")), nullptr);
    frmO32_LibBrowser* b = openBrowser();
    ASSERT_NE(b, nullptr);
    b->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b, 5000));
    b->tabBrowser->setTab(0);
    forms::O2kGrid& grid = *b->optionGrid(0);
    pressCell(grid, 1, 1);
    settle();
    QWindow* win = b->windowHandle();
    QTest::keyClick(win, '7');
    QTest::keyClick(win, '4');
    QTest::keyClick(win, '*', Qt::ShiftModifier);
    QTest::keyClick(win, Qt::Key_Return);
    settle();
    ASSERT_EQ(grid.TextMatrix(1, 1), QStringLiteral("74*"));
    testkit::click(b->cmdFindNow);
    settle();
    forms::ListView& list = *b->resultList(0);
    ASSERT_GE(list.ItemCount(), 3);
    for (int i = 1; i <= list.ItemCount(); ++i)
        EXPECT_TRUE(list.ItemAt(i)->Text().startsWith(QStringLiteral("74"))) << i;

    clickRow(list, 1, Qt::LeftButton);
    const QRect third = list.visualRect(list.ItemAt(3)->index());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, third.center());
    settle();
    ASSERT_EQ(list.selectedCount(), 2);
    const QString first = list.ItemAt(1)->Text(), last = list.ItemAt(3)->Text();
    script.onPopup().choose(QStringLiteral("ATB_PartSendToSch"));
    clickRow(list, 3, Qt::RightButton);
    const QString info = editorInfo("O2KSCHED");
    EXPECT_TRUE(info.startsWith(QStringLiteral("Received 2 record(s): "))) << info.toStdString();
    EXPECT_TRUE(info.contains(first)) << info.toStdString();
    EXPECT_TRUE(info.contains(last)) << info.toStdString();
}

// The window manager cannot make the browser smaller than the size its layout needs: a border drag stops
// there, and no control is drawn over another. Without the hint the window was drawn small first, its
// commands over the search tabs, and only then snapped back.
TEST_F(BrowserProgramTest, TheBrowserCannotBeShrunkBelowItsSmallestSize) {
    start();
    frmO32_LibBrowser* b = openBrowser();
    ASSERT_NE(b, nullptr);
    QWindow* win = b->windowHandle();
    ASSERT_NE(win, nullptr);
    const QSize smallest = win->minimumSize();
    EXPECT_GE(smallest.width(), forms::twipsToPixels(7300) - 20);
    EXPECT_GE(smallest.height(), forms::twipsToPixels(4100) - 40);
    win->resize(120, 90);  // what a border drag asks of the window
    settle();
    EXPECT_GE(b->QWidget::width(), smallest.width());
    EXPECT_GE(b->QWidget::height(), smallest.height());
    auto placed = [b](QWidget* w) { return QRect(w->mapTo(b, QPoint(0, 0)), w->size()); };
    const QRect commands = placed(b->picSearchCommands), tabs = placed(b->tabBrowser);
    EXPECT_FALSE(commands.intersects(tabs)) << "commands over the tabs";
    const QRect results = placed(b->resultList(0));
    EXPECT_GE(results.top(), tabs.bottom());
}

// The splash box and its progress texts, as the window system shows them.
struct SplashWatch : QObject {
    int shows = 0;
    QStringList texts;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->objectName() == u"frmSplash") ++shows;
        auto* label = qobject_cast<QLabel*>(o);
        if (e->type() == QEvent::Paint && label && label->objectName() == u"lblMsg" &&
            label->window()->objectName() == u"frmSplash") {
            const QString t = label->text();
            if (texts.isEmpty() || texts.back() != t) texts << t;
        }
        return false;
    }
    static bool shown() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == u"frmSplash" && top->isVisible()) return true;
        return false;
    }
};

// The browser's data are read again from every caller as at the start: the splash shows the progress and
// goes, and no progress text stays in the status line. Callers: the start, the browser's own Change Lib
// Path, and a new library folder accepted in the system options (which sends "RF"). Each folder chooser
// opens in the library folder of the moment.
TEST_F(BrowserProgramTest, EveryRefreshShowsTheSplashAsTheStartDoesAndLeavesNoProgressInTheStatusLine) {
    start();
    script.setLiveModalForms(true);
    SplashWatch watch;
    qApp->installEventFilter(&watch);
    frmO32_LibBrowser* b = openBrowser();
    ASSERT_NE(b, nullptr);
    const QString mixedMode = QStringLiteral("Building Mixed Mode Simulator References ...");
    auto status = [b] { return b->staMessage->panel(QStringLiteral("MSG1"))->Text(); };
    auto checkRun = [&](const char* caller) {
        SCOPED_TRACE(caller);
        EXPECT_EQ(watch.shows, 1);
        ASSERT_FALSE(watch.texts.isEmpty());
        const qsizetype parsing =
            watch.texts.indexOf(QStringLiteral("Parsing Spice Circuit Element Profiles ..."));
        EXPECT_GE(parsing, 0) << watch.texts.join(u'|').toStdString();
        EXPECT_EQ(watch.texts.back(), mixedMode);
        EXPECT_LT(parsing, watch.texts.size() - 1);
        EXPECT_FALSE(SplashWatch::shown());
        EXPECT_FALSE(status().contains(QLatin1String("References"))) << status().toStdString();
        EXPECT_FALSE(status().contains(QLatin1String("..."))) << status().toStdString();
        watch.shows = 0;
        watch.texts.clear();
    };
    checkRun("start");
    const QString first = b->state().LibDir;

    auto acceptSequence = [](QWidget& w) {
        testkit::pressThroughWindow(w.findChild<QPushButton*>(QStringLiteral("cmdOK")));
    };
    // The browser's own menu: a new folder.
    const QString second = dataFolder() + QStringLiteral("/LIB-2");
    ASSERT_TRUE(QDir().mkpath(second));
    script.onFolderDialog(ui::containing(QStringLiteral("Select Location of Library files"))).answer(second);
    script.onModalForm(QStringLiteral("frmSearchSeq"), acceptSequence);
    ASSERT_TRUE(
        testkit::chooseMenu(*b->menuBar(), {QStringLiteral("Library"), QStringLiteral("Change Lib Path")}));
    settle();
    ASSERT_EQ(b->state().LibDir, second);
    const ui::Shown* chooser = nullptr;
    for (const ui::Shown& shown : script.record())
        if (shown.kind == ui::Shown::Kind::FolderDialog) chooser = &shown;
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->text, first) << "the chooser opens in the library folder";
    checkRun("Change Lib Path");
    EXPECT_EQ(status(), QStringLiteral("Enter Search Options"));

    // The system options: the library folder's chooser opens in the folder of the moment; Accept has the
    // running browser read its data again.
    const QString third = dataFolder() + QStringLiteral("/LIB-3");
    ASSERT_TRUE(QDir().mkpath(third));
    clickExplorerNode(QStringLiteral("OX1"));
    clickTask(QStringLiteral("TSK,1"));
    main::OPTMAIN* options = window().context().forms().find<main::OPTMAIN>();
    ASSERT_NE(options, nullptr);
    forms::TreeView::Node* page = options->treOpt->Nodes(QStringLiteral("Fil~1"));
    ASSERT_NE(page, nullptr);
    options->treOpt->scrollTo(page->index());
    testkit::pressThroughWindow(options->treOpt->viewport(),
                                options->treOpt->visualRect(page->index()).center());
    settle();
    ASSERT_EQ(options->ogrdOpt->TextMatrix(1, 1), second);
    script.onFolderDialog(ui::containing(QStringLiteral("Select Library Files path"))).answer(third);
    pressCell(*options->ogrdOpt, 1, 1);
    settle();
    chooser = nullptr;
    for (const ui::Shown& shown : script.record())
        if (shown.kind == ui::Shown::Kind::FolderDialog) chooser = &shown;
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->title.contains(QLatin1String("Library Files")));
    EXPECT_EQ(chooser->text, second) << "the chooser opens in the library folder";
    ASSERT_EQ(options->ogrdOpt->TextMatrix(1, 1), third);
    script.onModalForm(QStringLiteral("frmSearchSeq"), acceptSequence);
    script.setLenient(true);  // whatever else the Accept asks is answered by its default
    QTest::mouseClick(options->cmdCmd[0], Qt::LeftButton);
    settle();
    script.setLenient(false);
    qApp->removeEventFilter(&watch);
    EXPECT_EQ(window().context().forms().find<main::OPTMAIN>(), nullptr);
    EXPECT_EQ(b->state().LibDir, third);
    EXPECT_TRUE(b->windowTitle().contains(third));
    checkRun("system options");
    EXPECT_EQ(status(), QString());
}

// Help > Help Topics shows the browser's own help page, not the main program's nor an empty window.
TEST_F(BrowserProgramTest, HelpTopicsShowsTheBrowsersOwnHelpPage) {
    start();
    frmO32_LibBrowser* b = openBrowser();
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(testkit::chooseMenu(*b->menuBar(), {QStringLiteral("Help"), QStringLiteral("Help Topics")}));
    settle();
    auto& help = dynamic_cast<os::HtmlHelpService&>(session->platform().help());
    ASSERT_NE(help.window(), nullptr);
    EXPECT_TRUE(help.window()->isVisible());
    EXPECT_TRUE(help.shownFile().endsWith(QLatin1String("O2Kbrwsr.HLP"), Qt::CaseInsensitive))
        << help.shownFile().toStdString();
    EXPECT_TRUE(help.window()->source().toLocalFile().endsWith(QLatin1String("O2Kbrwsr.help/index.html")))
        << help.window()->source().toString().toStdString();
    EXPECT_EQ(help.window()->documentTitle(), QStringLiteral("Library Browser"));
    EXPECT_TRUE(help.window()->toPlainText().contains(QLatin1String("Find Now")));
}

// At the size the browser opens with, every search-option grid shows its whole labels and a value column
// within its panel: no label cut short, nothing to scroll sideways to.
// With automatic help on, the browser shows its help when it opens and when the user changes tabs; each
// tab also becomes the topic that Ctrl+F1 shows. With it off, a tab change shows nothing.
TEST_F(BrowserProgramTest, AutomaticHelpFollowsTheBrowserAndItsTabs) {
    start();
    auto& help = dynamic_cast<os::HtmlHelpService&>(session->platform().help());
    clickTool(QStringLiteral("mnuAutoHelp"));
    if (help.window()) help.window()->close();
    frmO32_LibBrowser* b = openBrowser();
    ASSERT_NE(b, nullptr);
    ASSERT_NE(help.window(), nullptr);
    EXPECT_TRUE(help.window()->isVisible());
    EXPECT_TRUE(help.shownFile().endsWith(QLatin1String("O2Kbrwsr.HLP"), Qt::CaseInsensitive))
        << help.shownFile().toStdString();
    auto pressTab = [&](int tab) {
        QTabBar* bar = b->tabBrowser->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
        settle();
        EXPECT_EQ(b->tabBrowser->Tab(), tab);
    };
    // Topic numbers of the tabs: the four help positions of tab t are all t + 1.
    const int32_t topics[4] = {4, 13451, 26898, 40345};
    for (int tab : {1, 3, 0, 2}) {
        SCOPED_TRACE(tab);
        help.window()->close();
        pressTab(tab);
        EXPECT_TRUE(help.window()->isVisible());
        EXPECT_EQ(b->state().ctx.helpContext, topics[tab]);
    }
    // Options accepted with a change refresh the list as Refresh does, with the Refresh topic; closed
    // without one they leave the Options topic.
    const int32_t optionsTopic = 13702, refreshTopic = 13569;
    script.setLiveModalForms(true);
    for (const bool change : {false, true}) {
        script.onModalForm(QStringLiteral("frmOptions"), [change](QWidget& w) {
            auto& d = dynamic_cast<frmOptions&>(w);
            if (change) d.atvOptions_ToolClick(QStringLiteral("ATB_UnSelectAll"));
            testkit::pressThroughWindow(change ? d.cmdOK.data() : d.cmdCancel.data());
        });
        ASSERT_TRUE(
            testkit::chooseMenu(*b->menuBar(), {QStringLiteral("View"), QStringLiteral("Options...")}));
        settle();
        EXPECT_EQ(b->state().ctx.helpContext, change ? refreshTopic : optionsTopic);
    }
    EXPECT_EQ(b->resultList(2)->columnCount(), 1);  // the package tab: only "Name" is left

    clickTool(QStringLiteral("mnuAutoHelp"));  // off
    help.window()->close();
    pressTab(1);
    EXPECT_FALSE(help.window()->isVisible());
    EXPECT_EQ(b->state().ctx.helpContext, topics[1]);
}

TEST_F(BrowserProgramTest, AtItsOpeningSizeEveryOptionGridShowsItsLabelsAndValues) {
    start();
    frmO32_LibBrowser* b = openBrowser();
    ASSERT_NE(b, nullptr);
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        b->tabBrowser->setTab(kind);
        settle();
        forms::O2kGrid& grid = *b->optionGrid(kind);
        const QFontMetrics fm(grid.font());
        int widest = 0;
        for (int r = 1; r < grid.Rows(); ++r)
            widest = std::max(widest, fm.horizontalAdvance(grid.TextMatrix(r, 0)));
        EXPECT_GE(grid.columnWidth(0), widest);
        EXPECT_GE(grid.columnWidth(1), fm.horizontalAdvance(QStringLiteral("[ALL LIBRARIES]")));
        EXPECT_LE(grid.columnWidth(0) + grid.columnWidth(1), grid.viewport()->width());
        EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 0);
    }
}

// Keeps out option grids laid out for the window's size before the last resize: blank space right of the
// values after a wider drag, a horizontal scroll bar after a narrower one, on the tab shown and on the tabs
// chosen afterwards; and a values column that leaves out the vertical scroll bar where one shows.
TEST_F(BrowserProgramTest, AfterEveryResizeEveryOptionGridFillsItsWidthWithoutAScrollBarAcross) {
    start();
    frmO32_LibBrowser* b = openBrowser();
    ASSERT_NE(b, nullptr);
    settle();
    // The values column ends at the right edge of the space the grid really shows its cells in.
    auto expectFitted = [&](int kind, const char* when) {
        SCOPED_TRACE(testing::Message() << "tab " << kind << ", " << when);
        forms::O2kGrid& grid = *b->optionGrid(kind);
        ASSERT_TRUE(grid.isVisible());
        ASSERT_EQ(grid.size(), grid.parentWidget()->size());  // the grid fills its panel
        const QScrollBar& bar = *grid.verticalScrollBar();
        EXPECT_EQ(grid.viewport()->width(),
                  grid.contentsRect().width() - (bar.isVisible() ? bar.width() : 0));
        EXPECT_NEAR(grid.columnWidth(0) + grid.columnWidth(1), grid.viewport()->width(), 1);
        EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 0);
        EXPECT_FALSE(grid.horizontalScrollBar()->isVisible());
    };
    auto pressTab = [&](int tab) {
        QTabBar* bar = b->tabBrowser->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
        settle();
        ASSERT_EQ(b->tabBrowser->Tab(), tab);
    };
    for (int kind : {0, 1, 2, 3}) {
        pressTab(kind);
        expectFitted(kind, "at the opening size");
        // The part grid's rows need its vertical scroll bar; the padstack grid's fit without it.
        if (kind == 0) {
            EXPECT_TRUE(b->optionGrid(kind)->verticalScrollBar()->isVisible());
        }
        if (kind == 3) {
            EXPECT_FALSE(b->optionGrid(kind)->verticalScrollBar()->isVisible());
        }
    }

    const QSize designed = b->size();
    struct Case {
        const char* what;
        QSize size;
        int tab;  // shown while the window is resized
    };
    const Case cases[] = {
        {"wider and higher", designed + QSize(400, 300), 0},
        {"wider still, less high", designed + QSize(700, 200), 3},
        {"back to the designed size", designed, 1},
        {"between whole numbers of twips", designed + QSize(151, 77), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pressTab(c.tab);
        b->windowHandle()->resize(c.size);  // as the window manager does at the end of a border drag
        settle(200);
        ASSERT_EQ(b->size(), c.size);
        expectFitted(c.tab, "shown during the resize");
        for (int kind : {0, 1, 2, 3}) {
            if (kind == c.tab) continue;
            pressTab(kind);
            expectFitted(kind, "chosen after the resize");
        }
    }
}

// The mouse moved over a search-option grid shows the text of the cell under it as the grid's tool tip:
// the label over the label column, the value over the value column, on every tab.
TEST_F(BrowserProgramTest, TheOptionGridsToolTipFollowsTheMouse) {
    start();
    frmO32_LibBrowser* b = openBrowser();
    ASSERT_NE(b, nullptr);
    const int rows[4] = {3, 3, 5, 4};  // Description, Description, JEDEC Name, Shape
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        b->tabBrowser->setTab(kind);
        settle();
        forms::O2kGrid& grid = *b->optionGrid(kind);
        const QString value = QStringLiteral("A value of tab %1, longer than its cell is wide").arg(kind);
        grid.setTextMatrix(rows[kind], 1, value);
        for (int col : {0, 1, 0}) {
            const QModelIndex at = grid.model()->index(rows[kind], col);
            grid.scrollTo(at);
            const QPoint p = grid.viewport()->mapTo(grid.window(), grid.visualRect(at).center());
            // A hand moves across the cell: the first move into a window only enters it.
            QTest::mouseMove(grid.window()->windowHandle(), p - QPoint(3, 0));
            QTest::mouseMove(grid.window()->windowHandle(), p);
            settle();
            EXPECT_EQ(grid.toolTip(), col == 0 ? grid.TextMatrix(rows[kind], 0) : value) << col;
        }
        EXPECT_FALSE(grid.TextMatrix(rows[kind], 0).isEmpty());
    }
}

}  // namespace
}  // namespace oxl::browser::test
