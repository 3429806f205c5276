#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include "platform/testkit/testkit.h"
#include "platform/ui/scripted_interaction.h"
#include "platform/ui/widget_interaction.h"

namespace oxl::ui {
namespace {

TEST(MessageBoxStyle, ButtonsDefaultAndEscapeOfTheStyle) {
    struct Case {
        int style;
        std::vector<Answer> buttons;
        Answer deflt, escape;
    } cases[] = {
        {mb::OKOnly, {Answer::OK}, Answer::OK, Answer::OK},
        {mb::OKCancel, {Answer::OK, Answer::Cancel}, Answer::OK, Answer::Cancel},
        {mb::AbortRetryIgnore, {Answer::Abort, Answer::Retry, Answer::Ignore}, Answer::Abort, Answer::Abort},
        {4131, {Answer::Yes, Answer::No, Answer::Cancel}, Answer::Yes, Answer::Cancel},  // 4096 + 32 + 3
        {mb::YesNo + mb::DefaultButton2 + mb::Exclamation, {Answer::Yes, Answer::No}, Answer::No, Answer::No},
        {mb::YesNoCancel + mb::DefaultButton3,
         {Answer::Yes, Answer::No, Answer::Cancel},
         Answer::Cancel,
         Answer::Cancel},
        {mb::RetryCancel, {Answer::Retry, Answer::Cancel}, Answer::Retry, Answer::Cancel},
        {mb::OKOnly + mb::DefaultButton2, {Answer::OK}, Answer::OK, Answer::OK},  // no second button
    };
    for (const auto& c : cases) {
        EXPECT_EQ(buttonsOf(c.style), c.buttons) << c.style;
        EXPECT_EQ(defaultAnswerOf(c.style), c.deflt) << c.style;
        EXPECT_EQ(escapeAnswerOf(c.style), c.escape) << c.style;
    }
}

TEST(FileFilters, PatternsMatchAnyCase) {
    EXPECT_EQ(
        qtNameFilters(QStringLiteral("Text (*.txt)|*.txt|All (*.*)|*.*")),
        (QStringList{QStringLiteral("Text (*.txt) (*.[Tt][Xx][Tt])"), QStringLiteral("All (*.*) (*.*)")}));
    EXPECT_EQ(qtNameFilters(QStringLiteral("Projects|*.OPB;*.bak")),
              QStringList{QStringLiteral("Projects (*.OPB;*.bak) (*.[Oo][Pp][Bb] *.[Bb][Aa][Kk])")});
    EXPECT_EQ(qtNameFilters(QStringLiteral("Tarvex/Oxlen 2000 Wirelist(*.WRL)|*.WRL")),
              QStringList{QStringLiteral("Tarvex/Oxlen 2000 Wirelist(*.WRL) (*.[Ww][Rr][Ll])")});
    EXPECT_EQ(qtNameFilters(QString()), QStringList());
    EXPECT_EQ(withDefaultExtension(QStringLiteral("/a/b"), QStringLiteral("OPB")),
              QStringLiteral("/a/b.OPB"));
    EXPECT_EQ(withDefaultExtension(QStringLiteral("/a/b.x"), QStringLiteral(".OPB")),
              QStringLiteral("/a/b.x"));
    EXPECT_EQ(withDefaultExtension(QStringLiteral("/a.d/b"), QStringLiteral(".OPB")),
              QStringLiteral("/a.d/b.OPB"));
}

class ScriptTest : public testkit::PlatformTest {};

TEST_F(ScriptTest, MessageBoxIsAnsweredFromTheScriptAndRecorded) {
    script.onMessageBox(containing("Delete Circuit")).answer(Answer::No);
    Interaction& ui = platform.interaction();
    EXPECT_EQ(ui.msgBox(QStringLiteral("Delete Circuit CPU?"), 4131, QStringLiteral("Oxlen 2000")),
              Answer::No);
    ASSERT_EQ(ui.record().size(), 1u);
    const Shown& s = ui.record()[0];
    EXPECT_EQ(s.kind, Shown::Kind::MessageBox);
    EXPECT_EQ(s.text, QStringLiteral("Delete Circuit CPU?"));
    EXPECT_EQ(s.title, QStringLiteral("Oxlen 2000"));
    EXPECT_EQ(s.style, 4131);
    EXPECT_EQ(s.answer.toInt(), static_cast<int>(Answer::No));
}

TEST_F(ScriptTest, UnexpectedMessageBoxFailsTheTestInsteadOfWaiting) {
    // The interaction returns at once with an exception, and the running test is marked failed even if the
    // code under test swallows the exception.
    EXPECT_NONFATAL_FAILURE(
        {
            try {
                platform.interaction().msgBox(QStringLiteral("Finish current operation for: SPICE"), 4144,
                                              QStringLiteral("Oxlen 2000"));
            } catch (...) {
            }
        },
        "Unscripted message box titled \"Oxlen 2000\" saying \"Finish current operation for: SPICE\"");
    EXPECT_THROW(
        {
            script.onFailure = nullptr;
            platform.interaction().msgBox(QStringLiteral("x"), 0, QString());
        },
        UnscriptedInteraction);
    EXPECT_EQ(script.failures().size(), 2);
    EXPECT_EQ(platform.interaction().record().back().answer.toString(), QStringLiteral("<unscripted>"));
}

TEST_F(ScriptTest, StepsAreTakenInOrderAndMustMatch) {
    script.onFailure = nullptr;
    script.onMessageBox(containing("first")).answer(Answer::Yes);
    script.onMessageBox(containing("second")).answer(Answer::No);
    // An answer out of order is a failure naming what was expected.
    try {
        platform.interaction().msgBox(QStringLiteral("the second box"), mb::YesNo, QString());
        FAIL() << "no exception";
    } catch (const UnscriptedInteraction& e) {
        EXPECT_NE(std::string(e.what()).find("expected message box containing \"first\""), std::string::npos);
    }
    EXPECT_EQ(platform.interaction().msgBox(QStringLiteral("the first box"), mb::YesNo, QString()),
              Answer::Yes);
    EXPECT_EQ(platform.interaction().msgBox(QStringLiteral("the second box"), mb::YesNo, QString()),
              Answer::No);
    // An answer the box has no button for is a script failure.
    script.onMessageBox().answer(Answer::Retry);
    EXPECT_THROW(platform.interaction().msgBox(QStringLiteral("x"), mb::OKOnly, QString()), ScriptFailure);
}

TEST_F(ScriptTest, LenientModeTakesTheDefaultButton) {
    script.setLenient(true);
    Interaction& ui = platform.interaction();
    EXPECT_EQ(ui.msgBox(QStringLiteral("a"), mb::YesNo + mb::DefaultButton2, QString()), Answer::No);
    EXPECT_EQ(ui.inputBox(QStringLiteral("Name"), QString(), QStringLiteral("R1")), QStringLiteral("R1"));
    EXPECT_EQ(ui.fileDialog({}), std::nullopt);
    ui.beep();
    ASSERT_EQ(ui.record().size(), 4u);
    EXPECT_EQ(ui.record()[3].kind, Shown::Kind::Beep);
}

TEST_F(ScriptTest, TextDialogsAndCancel) {
    script.onInputBox().answer(QStringLiteral("NET1"));
    script.onInputBox().cancel();
    script.onFileDialog(containing("Save Project")).answer(QStringLiteral("/tmp/job/x"));
    script.onFileDialog().cancel();
    script.onFolderDialog().answer(QStringLiteral("/tmp/lib"));
    Interaction& ui = platform.interaction();
    EXPECT_EQ(ui.inputBox(QStringLiteral("Net"), QString(), QString()), QStringLiteral("NET1"));
    EXPECT_EQ(ui.inputBox(QStringLiteral("Net"), QString(), QStringLiteral("x")), std::nullopt);
    FileDialogRequest save;
    save.kind = FileDialogRequest::Kind::Save;
    save.title = QStringLiteral("Save Project");
    save.defaultExt = QStringLiteral("OPB");
    EXPECT_EQ(ui.fileDialog(save), QStringLiteral("/tmp/job/x.OPB"));
    EXPECT_EQ(ui.fileDialog({}), std::nullopt);
    EXPECT_EQ(ui.browseForFolder(QStringLiteral("Library"), QString()), QStringLiteral("/tmp/lib"));
    EXPECT_EQ(ui.record()[2].answer.toString(), QStringLiteral("/tmp/job/x.OPB"));
}

TEST_F(ScriptTest, PopupChoiceTriggersTheAction) {
    QMenu menu;
    QAction* del = menu.addAction(QStringLiteral("&Delete"));
    del->setObjectName(QStringLiteral("ATB_PartDelete"));
    QMenu* sub = menu.addMenu(QStringLiteral("More"));
    QAction* props = sub->addAction(QStringLiteral("&Properties"));
    int triggered = 0;
    QObject::connect(del, &QAction::triggered, [&] { ++triggered; });
    script.onPopup().choose(QStringLiteral("ATB_PartDelete"));
    script.onPopup().choose(QStringLiteral("Properties"));
    script.onPopup().cancel();
    EXPECT_EQ(platform.interaction().popupMenu(menu, QPoint(-1, -1)), del);
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(platform.interaction().popupMenu(menu, QPoint(-1, -1)), props);
    EXPECT_EQ(platform.interaction().popupMenu(menu, QPoint(-1, -1)), nullptr);
    script.onFailure = nullptr;
    del->setEnabled(false);
    script.onPopup().choose(QStringLiteral("ATB_PartDelete"));
    EXPECT_THROW(platform.interaction().popupMenu(menu, QPoint(-1, -1)), ScriptFailure);
}

TEST_F(ScriptTest, ModalFormScriptDrivesTheFormAndMustCloseIt) {
    QDialog form;
    form.setObjectName(QStringLiteral("Oxlquery"));
    auto* ok = new QPushButton(QStringLiteral("OK"), &form);
    QObject::connect(ok, &QPushButton::clicked, &form, &QDialog::accept);
    const auto failTest = script.onFailure;
    // Live, the script's hand works on the form shown modal in the program's own event loop.
    for (bool live : {false, true}) {
        SCOPED_TRACE(live ? "live" : "scripted");
        script.setLiveModalForms(live);
        script.onFailure = failTest;
        bool sawVisible = false, sawModal = false;
        script.onModalForm(QStringLiteral("Oxlquery"), [&](QWidget& w) {
            sawVisible = w.isVisible();
            sawModal = QApplication::activeModalWidget() == &w;
            testkit::click(ok);
        });
        platform.interaction().runModal(form);
        EXPECT_TRUE(sawVisible);
        EXPECT_EQ(sawModal, live);
        EXPECT_FALSE(form.isVisible());

        // A script that leaves the form up fails, and the form is taken down.
        script.onFailure = nullptr;
        script.onModalForm(QStringLiteral("Oxlquery"), [](QWidget&) {});
        EXPECT_THROW(platform.interaction().runModal(form), ScriptFailure);
        EXPECT_FALSE(form.isVisible());
        // An unscripted modal form never blocks.
        EXPECT_THROW(platform.interaction().runModal(form), UnscriptedInteraction);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    }
}

TEST_F(ScriptTest, PrintDialogAnswerMayChangeTheRequest) {
    script.onPrintDialog([](PrintDialogRequest& r) {
        r.fromPage = 2;
        r.flags |= 2;
        return true;
    });
    script.onPageSetup([](PageSetupRequest&) { return false; });
    PrintDialogRequest r;
    r.maxPage = 5;
    EXPECT_TRUE(platform.interaction().printDialog(r));
    EXPECT_EQ(r.fromPage, 2);
    PageSetupRequest p;
    EXPECT_FALSE(platform.interaction().pageSetupDialog(p));
}

// The production service, answered by pressing keys in the box it shows.
void pressInActiveModal(Qt::Key key) {
    QTimer::singleShot(0, [key] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, key);
    });
}

TEST(WidgetInteractionTest, MessageBoxButtonsOfTheStyle) {
    WidgetInteraction ui;
    pressInActiveModal(Qt::Key_Escape);
    EXPECT_EQ(ui.msgBox(QStringLiteral("Save?"), mb::YesNoCancel, QStringLiteral("t")), Answer::Cancel);
    pressInActiveModal(Qt::Key_Escape);
    EXPECT_EQ(ui.msgBox(QStringLiteral("Sure?"), mb::YesNo, QStringLiteral("t")), Answer::No);
    pressInActiveModal(Qt::Key_Return);
    EXPECT_EQ(ui.msgBox(QStringLiteral("Sure?"), mb::YesNo + mb::DefaultButton2, QStringLiteral("t")),
              Answer::No);
    pressInActiveModal(Qt::Key_Return);
    EXPECT_EQ(ui.msgBox(QStringLiteral("Done"), mb::OKOnly + mb::SystemModal + mb::Information,
                        QStringLiteral("t")),
              Answer::OK);
    EXPECT_EQ(ui.record().size(), 4u);

    // Abort, Retry, Ignore: Escape stops (Abort), the conservative answer.
    pressInActiveModal(Qt::Key_Escape);
    EXPECT_EQ(
        ui.msgBox(QStringLiteral("Disk error"), mb::AbortRetryIgnore + mb::Critical, QStringLiteral("t")),
        Answer::Abort);
}

// A short prompt under a long title: the box is wide enough for the whole title beside the title bar's
// buttons, where a box sized to its prompt alone had the window manager cut the title ("Oxlen 2000 - Ca").
TEST(WidgetInteractionTest, AMessageBoxIsWideEnoughForItsWholeTitle) {
    WidgetInteraction ui;
    const QString title = QStringLiteral("Oxlen 2000 - Can't load project from the job folder");
    int width = 0, needed = 0;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        QFont bold = box->font();
        bold.setBold(true);
        needed = QFontMetrics(bold).horizontalAdvance(title) + 100;  // four title-bar buttons at least
        width = box->width();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    ui.msgBox(QStringLiteral("No."), mb::OKOnly, title);
    EXPECT_GE(width, needed);
}

TEST(WidgetInteractionTest, RunModalReturnsWhenTheFormIsHidden) {
    WidgetInteraction ui;
    QWidget form;
    form.setObjectName(QStringLiteral("SPICANAL"));
    QTimer::singleShot(0, &form, [&] {
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.windowModality(), Qt::ApplicationModal);
        form.hide();
    });
    ui.runModal(form);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.windowModality(), Qt::NonModal);
    auto* doomed = new QWidget;
    QTimer::singleShot(0, doomed, [doomed] { delete doomed; });
    ui.runModal(*doomed);  // returns when the form is destroyed
    EXPECT_EQ(ui.record().back().kind, Shown::Kind::ModalForm);
}

// A modal form minimised through the window system (a window manager that shows a minimise button on a
// dialog despite its hints) comes back at once and stays the modal window: left minimised, it blocked every
// other window of the program with nothing left to click. The minimise is asked once the window system shows
// the form (a window manager takes no request for a window it has not taken in yet), and the form is looked
// at as the window system's answers come in, on any platform (offscreen, or X with a window manager).
TEST(WidgetInteractionTest, AMinimisedModalFormComesBackAtOnce) {
    // Sees the form minimised, as the window system tells it.
    struct MinimiseSeen : QObject {
        bool seen = false;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::WindowStateChange && static_cast<QWidget*>(o)->isMinimized())
                seen = true;
            return false;
        }
    };
    WidgetInteraction ui;
    for (bool dialog : {true, false}) {
        SCOPED_TRACE(dialog ? "dialog" : "window");
        QDialog asDialog;
        QWidget asWindow;
        QWidget& form = dialog ? static_cast<QWidget&>(asDialog) : asWindow;
        MinimiseSeen minimised;
        form.installEventFilter(&minimised);
        bool asked = false, back = false, stillModal = false;
        QElapsedTimer since;
        QTimer look;
        look.setInterval(10);
        QObject::connect(&look, &QTimer::timeout, &form, [&] {
            QWindow* handle = form.windowHandle();
            if (!asked) {
                if (!handle || !handle->isExposed()) return;
                asked = true;
                since.start();
                handle->setWindowState(Qt::WindowMinimized);
                return;
            }
            back = minimised.seen && form.isVisible() && !form.isMinimized() && handle->isExposed();
            // A window manager answers within moments; the limit only ends a form that never came back.
            if (!back && since.elapsed() < 10000) return;
            stillModal = QApplication::activeModalWidget() == &form;
            look.stop();
            form.hide();
        });
        look.start();
        ui.runModal(form);
        EXPECT_TRUE(asked);
        EXPECT_TRUE(minimised.seen);
        EXPECT_TRUE(back);
        EXPECT_TRUE(stillModal);
        EXPECT_FALSE(form.isVisible());
        form.removeEventFilter(&minimised);
    }
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
}

TEST(WidgetInteractionTest, AFormHiddenAndShownAgainAtOnceStaysTheModalWindow) {
    WidgetInteraction ui;
    QWidget form;
    bool stillModal = false;
    QTimer::singleShot(0, &form, [&] {
        // What a change of the window's flags does while it is shown.
        form.hide();
        form.show();
        QTimer::singleShot(0, &form, [&] {
            stillModal = QApplication::activeModalWidget() == &form;
            form.hide();
        });
    });
    ui.runModal(form);
    EXPECT_TRUE(stillModal);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
}

}  // namespace
}  // namespace oxl::ui

namespace oxl::ui {
namespace {

// The production file dialog, answered by filling in its name field.
TEST(WidgetInteractionTest, SaveDialogAppendsTheDefaultExtension) {
    QTemporaryDir dir;
    WidgetInteraction ui;
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->nameFilters(), (QStringList{QStringLiteral("Projects (*.opb) (*.[Oo][Pp][Bb])"),
                                                      QStringLiteral("All (*.*) (*.*)")}));
        EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("All (*.*)"));  // as the user reads it
        // The user reads the filters as written, without the any-case patterns.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        ASSERT_EQ(types->count(), 2);
        EXPECT_EQ(types->itemText(0), QStringLiteral("Projects (*.opb)"));
        EXPECT_EQ(types->itemText(1), QStringLiteral("All (*.*)"));
        dialog->selectFile(QStringLiteral("design"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    FileDialogRequest r;
    r.kind = FileDialogRequest::Kind::Save;
    r.title = QStringLiteral("Save Project");
    r.initialFolder = dir.path();
    r.filter = QStringLiteral("Projects (*.opb)|*.opb|All (*.*)|*.*");
    r.filterIndex = 2;
    r.defaultExt = QStringLiteral("OPB");
    const auto chosen = ui.fileDialog(r);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(QFileInfo(*chosen).fileName(), QStringLiteral("design.OPB"));

    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(ui.fileDialog(r), std::nullopt);  // closed: cancelled
}

// One dialog of each kind serves every request, and each request finds it as a new one would be: its own
// title, folder, filters and name, nothing typed before left in it (Ctrl+Z in the name box brings back no
// name typed into an earlier one).
// The name box's completion list belongs to the dialog on the screen: a name typed key by key and taken
// with Return leaves no list behind once the reused dialog is hidden (it stayed on the screen over the
// program, and came again at every Open).
TEST(WidgetInteractionTest, ANameTypedIntoTheReusedDialogLeavesNoCompletionListBehind) {
    QTemporaryDir folder;
    for (const char* name : {"SPICEDEMO.OPB", "SPICEDEMO-2.OPB"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    WidgetInteraction ui;
    FileDialogRequest open;
    open.title = QStringLiteral("Select Project File to Load");
    open.initialFolder = folder.path();
    open.filter = QStringLiteral("Projects (*.OPB)|*.OPB");
    const auto visiblePopups = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowType() == Qt::Popup) ++n;
        return n;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setFocus();
            QTest::keyClicks(name, QStringLiteral("SPICEDEMO"), Qt::NoModifier, 20);
            QTest::qWait(300);  // the folder's names arrive and the list opens, as while a user types
            QTest::keyClicks(name, QStringLiteral(".OPB"));
            QTest::keyClick(name, Qt::Key_Return);
            if (dialog->isVisible()) QTest::keyClick(name, Qt::Key_Return);  // the first took the list's pick
        });
        EXPECT_EQ(ui.fileDialog(open), folder.filePath(QStringLiteral("SPICEDEMO.OPB")));
        QTest::qWait(500);
        EXPECT_EQ(visiblePopups(), 0);
    }
}

// The file list shows each file's size, type and date whole: a project's "112.0 KiB" and its date were
// cut to "112...KiB" and "18 Dec...:47:51" at the dialog's usual size. Shown twice, since the second time
// the folder is already read and no word of its loading comes.
TEST(WidgetInteractionTest, TheFileListShowsEachFilesSizeTypeAndDateWhole) {
    QTemporaryDir folder;
    for (const char* name : {"BOARDEMO.OPB",
                             "Schaltung-f\xc3\xbcr-den-Pr\xc3\xbc"
                             "fstand-Nummer-zw\xc3\xb6lf.OPB"}) {
        QFile file(folder.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(114688, '\0'));
    }
    WidgetInteraction ui;
    FileDialogRequest open;
    open.title = QStringLiteral("Select Project File to Load");
    open.initialFolder = folder.path();
    open.filter = QStringLiteral("Projects (*.OPB)|*.OPB");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        int checked = 0;
        QTimer::singleShot(0, [&checked] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(view, nullptr);
            QTRY_COMPARE_WITH_TIMEOUT(view->model()->rowCount(view->rootIndex()), 2, 5000);
            QTest::qWait(200);  // the sizes and dates come after the names
            const QFontMetrics metrics(view->font());
            // The room a cell's text has: its width less the delegate's margin on each side.
            const int margins =
                2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
            // The name too, beside its icon, and every column within the list's width (no date out of sight).
            for (int row = 0; row < 2; ++row) {
                const QModelIndex cell = view->model()->index(row, 0, view->rootIndex());
                EXPECT_GE(view->columnWidth(0), metrics.horizontalAdvance(cell.data().toString()) + margins +
                                                    view->iconSize().width())
                    << cell.data().toString().toStdString();
            }
            EXPECT_LE(view->header()->length(), view->viewport()->width());
            for (int row = 0; row < 2; ++row)
                for (int column = 1; column <= 3; ++column) {
                    const QModelIndex cell = view->model()->index(row, column, view->rootIndex());
                    const QString text = cell.data().toString();
                    EXPECT_FALSE(text.isEmpty()) << row << "," << column;
                    EXPECT_GE(view->columnWidth(column), metrics.horizontalAdvance(text) + margins)
                        << text.toStdString();
                    ++checked;
                }
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        EXPECT_EQ(ui.fileDialog(open), std::nullopt);
        EXPECT_EQ(checked, 6);
    }
}

TEST(WidgetInteractionTest, AReusedFileDialogShowsEachRequestAsANewOneWould) {
    QTemporaryDir first, second;
    WidgetInteraction ui;
    struct Seen {
        QFileDialog* dialog = nullptr;
        QString title, folder, typed, afterUndo;
        QStringList filters;
    };
    const auto look = [](Seen& seen, const std::optional<QString>& type) {
        QTimer::singleShot(0, [&seen, type] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            seen = {dialog, dialog->windowTitle(), dialog->directory().absolutePath(), name->text(),
                    {},     dialog->nameFilters()};
            name->setFocus();
            QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
            seen.afterUndo = name->text();
            if (!type) {
                QTest::keyClick(dialog, Qt::Key_Escape);
                return;
            }
            // Typed as a user types it: the box's text replaced, key by key.
            QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(name, *type);
            QTest::keyClick(name, Qt::Key_Return);
        });
    };
    FileDialogRequest open;
    open.title = QStringLiteral("Open Project");
    open.initialFolder = first.path();
    open.filter = QStringLiteral("Projects (*.opb)|*.opb");
    Seen a, b, c;
    look(a, QStringLiteral("typed.OPB"));
    EXPECT_EQ(ui.fileDialog(open), first.path() + QStringLiteral("/typed.OPB"));

    FileDialogRequest other = open;
    other.title = QStringLiteral("Load ASCII");
    other.initialFolder = second.path();
    other.filter = QStringLiteral("ASCII (*.oxa)|*.oxa|All (*.*)|*.*");
    look(b, std::nullopt);
    EXPECT_EQ(ui.fileDialog(other), std::nullopt);  // Escape: cancelled
    EXPECT_EQ(b.dialog, a.dialog);
    EXPECT_EQ(b.title, QStringLiteral("Load ASCII"));
    EXPECT_EQ(QDir(b.folder), QDir(second.path()));
    EXPECT_TRUE(b.typed.isEmpty()) << b.typed.toStdString();
    EXPECT_TRUE(b.afterUndo.isEmpty()) << b.afterUndo.toStdString();
    EXPECT_EQ(b.filters.size(), 2);

    FileDialogRequest save = open;
    save.kind = FileDialogRequest::Kind::Save;
    save.fileName = QStringLiteral("named");
    save.defaultExt = QStringLiteral("OPB");
    look(c, QStringLiteral("saved"));
    EXPECT_EQ(ui.fileDialog(save), first.path() + QStringLiteral("/saved.OPB"));
    EXPECT_EQ(c.typed, QStringLiteral("named"));  // the request's name, not the last one typed
    EXPECT_EQ(c.afterUndo, QStringLiteral("named"));
    EXPECT_EQ(c.dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(a.dialog->acceptMode(), QFileDialog::AcceptOpen);  // the open dialog stays one
}

}  // namespace
}  // namespace oxl::ui
