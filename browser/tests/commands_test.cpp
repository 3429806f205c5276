// The result lists' commands through the window and the main program's host: send to the editors, edit
// requests, select all, save list, the deletes and the keys that stand for them.
#include <QDir>
#include <QFile>

#include "platform/shr/settings.h"

#include <QCoreApplication>
#include "browser/dialogs/frmSearchSeq.h"
#include "browser/tests/browser_fixture.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/forms/runtime.h"
#include "platform/os/keys.h"
#include "platform/outside/standins.h"
#include "platform/outside/viewer_window.h"

namespace oxl::browser::test {
namespace {

QString status(frmO32_LibBrowser* w) {
    return w->staMessage->panel(QStringLiteral("MSG1"))->Text();
}

void selectRows(forms::ListView* list, std::initializer_list<int> rows) {
    list->clearSelection();
    for (int r : rows) list->ItemAt(r)->setSelected(true);
}

// Whether the part library file holds the part, through the kernel.
bool libraryHolds(const QString& path, const QString& name) {
    const int32_t lib = E_OpenLibrary(QFile::encodeName(path).constData(), "OxlenDLL20", -1);
    if (lib <= 0) return false;
    const bool held = E_OpenLibToRead(lib, compat::toAnsi(name).constData()) > 0;
    E_CloseLibrary(lib);
    return held;
}

TEST_F(BrowserTest, SendToSchematicUploadsTheSelectedPartsAndTheEditorTakesThemOnDrop) {
    addPart(QStringLiteral("7404"));
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KSCHED"), 0));
    auto* sched = dynamic_cast<outside::EditorStandIn*>(host->moduleOf(QStringLiteral("O2KSCHED")).get());
    ASSERT_NE(sched, nullptr);
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    findNow(0, QStringLiteral("7400"));
    w->tabBrowser->setTab(0);
    setCriterion(0, 1, QStringLiteral("7404"));
    setCriterion(0, 2, QStringLiteral("[PROJECT LIBRARY]"));
    w->cmdFindNow->click();
    ASSERT_EQ(listedNames(0), (QStringList{QStringLiteral("7400"), QStringLiteral("7404")}));

    selectRows(w->resultList(0), {1, 2});
    w->RunBrowserTool(QStringLiteral("atb_PartSendToSch"));  // any case
    const auto& kept = host->keptDropData();
    ASSERT_EQ(kept.size(), 3u);  // the placeholder and the two records
    EXPECT_EQ(kept[1].Name, QStringLiteral("7400"));
    EXPECT_TRUE(kept[1].Library.endsWith(QStringLiteral("SAMPLE.PART")));
    EXPECT_EQ(kept[2].Name, QStringLiteral("7404"));
    EXPECT_EQ(kept[2].Library, QString());  // from the project
    const auto& journal = sched->core().journal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back().command, QStringLiteral("O2KSCHED,SENDTO"));

    host->ProcessCmd(QStringLiteral("O2KSCHED"), QStringLiteral("Oxlen2000,DROP,O2KSCHED"));
    ASSERT_EQ(sched->core().dropRecords().size(), 3u);
    EXPECT_EQ(sched->core().dropRecords()[2].Name, QStringLiteral("7404"));
}

TEST_F(BrowserTest, EditPartStartsThePartEditorAndAnEmptyListDoesNothing) {
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    w->RunBrowserTool(QStringLiteral("ATB_EditPart"));  // no rows: nothing
    EXPECT_EQ(host->moduleOf(QStringLiteral("O2KLIBED")), nullptr);
    findNow(0, QStringLiteral("74*"));
    selectRows(w->resultList(0), {2});
    w->RunBrowserTool(QStringLiteral("ATB_EditPart"));
    auto* editor =
        dynamic_cast<outside::LibraryEditorStandIn*>(host->moduleOf(QStringLiteral("O2KLIBED")).get());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->editorMode(), 5);  // "PART"
    ASSERT_EQ(host->keptDropData().size(), 2u);
    EXPECT_EQ(host->keptDropData()[1].Name, QStringLiteral("7404"));
}

TEST_F(BrowserTest, CtrlASelectsEveryRowAndMarksTheRecords) {
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    findNow(0, QStringLiteral("74*"));
    int key = 'A', shift = os::shift::Ctrl;
    emit w->resultList(0)->KeyDown(key, shift);
    EXPECT_EQ(w->resultList(0)->selectedCount(), 3);  // 7400, 7404, 7474
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(state().PartResults[i].Kind & 1, 1) << i;
    EXPECT_EQ(status(w), QStringLiteral(" 3 Part(s) Selected"));
    // A without Ctrl does nothing.
    w->resultList(0)->clearSelection();
    key = 'A';
    shift = 0;
    emit w->resultList(0)->KeyDown(key, shift);
    EXPECT_EQ(w->resultList(0)->selectedCount(), 0);
}

TEST_F(BrowserTest, SaveListWritesTheEntriesAndCancelWritesNothing) {
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    findNow(0, QStringLiteral("74*"));
    const QString file = root + QStringLiteral("/new list.txt");
    script.onFileDialog().answer(file);
    int key = 'S', shift = os::shift::Ctrl;
    emit w->resultList(0)->KeyDown(key, shift);
    const ui::Shown& shown = platform.interaction().record().back();
    EXPECT_EQ(shown.title, QStringLiteral("Save Part Search List"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    const QStringList row1 = rowTexts(0, 1);
    const QByteArray first = compat::toAnsi(QStringLiteral(" 1)  ") + row1.join(u'\t')) + "\r\n\r\n";
    EXPECT_TRUE(text.startsWith(first)) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains("\r\n\r\n 2)  7404\t"));
    f.close();

    const QString other = root + QStringLiteral("/cancelled.txt");
    script.onFileDialog().cancel();
    w->RunBrowserTool(QStringLiteral("ATB_PartSaveList"));
    EXPECT_FALSE(QFile::exists(other));
    // A folder that does not exist: the write fails with a message and leaves no file.
    const QString bad = root + QStringLiteral("/missing/list.txt");
    script.onFileDialog().answer(bad);
    script.onMessageBox(containing(QStringLiteral("Can't create/write to file"))).answer(ui::Answer::OK);
    w->RunBrowserTool(QStringLiteral("ATB_PartSaveList"));
    EXPECT_FALSE(QFile::exists(bad));
    EXPECT_TRUE(QDir(root).entryList({QStringLiteral("*.txt*")}, QDir::Files).size() == 1);
}

TEST_F(BrowserTest, DeleteKeyTakesRowsOutOfTheListAndTheCountFollows) {
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    findNow(0, QStringLiteral("74*"));
    findNow(0, QStringLiteral("R*"));
    const QStringList before = listedNames(0);
    const QString found = status(w);  // the latest search's count
    ASSERT_GE(before.size(), 4);
    selectRows(w->resultList(0), {1});  // a row of the earlier search
    int key = os::vk::Delete, shift = 0;
    emit w->resultList(0)->KeyDown(key, shift);
    EXPECT_EQ(listedNames(0), before.mid(1));
    EXPECT_EQ(w->resultList(0)->ItemAt(1)->Key(), QStringLiteral("PART|3|1"));  // renumbered
    EXPECT_EQ(state().PartResults.size(), static_cast<size_t>(before.size()));
    // The latest search's count is unchanged: the mark moved with the removed row.
    EXPECT_EQ(status(w), found);
    EXPECT_TRUE(libraryHolds(libDir() + QStringLiteral("/SAMPLE.PART"), before[0]));

    // No row selected: nothing changes.
    w->resultList(0)->clearSelection();
    emit w->resultList(0)->KeyDown(key, shift);
    EXPECT_EQ(listedNames(0), before.mid(1));
}

TEST_F(BrowserTest, ShiftDeleteDeletesFromTheLibraryFileAfterTheQuestion) {
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    const QString lib = libDir() + QStringLiteral("/SAMPLE.PART");
    findNow(0, QStringLiteral("74*"));
    selectRows(w->resultList(0), {1});
    int key = os::vk::Delete, shift = os::shift::Shift;

    script.onMessageBox(containing(QStringLiteral("Permanently Delete Selected Part(s)?")))
        .answer(ui::Answer::No);
    emit w->resultList(0)->KeyDown(key, shift);
    EXPECT_EQ(listedNames(0).size(), 3);
    EXPECT_TRUE(libraryHolds(lib, QStringLiteral("7400")));
    EXPECT_TRUE(w->resultList(0)->isEnabled());

    script.onMessageBox(containing(QStringLiteral("Permanently Delete Selected Part(s)?")))
        .answer(ui::Answer::Yes);
    emit w->resultList(0)->KeyDown(key, shift);
    EXPECT_EQ(listedNames(0), (QStringList{QStringLiteral("7404"), QStringLiteral("7474")}));
    EXPECT_EQ(w->resultList(0)->ItemAt(1)->Key(), QStringLiteral("PART|3|1"));
    EXPECT_FALSE(libraryHolds(lib, QStringLiteral("7400")));
    EXPECT_TRUE(libraryHolds(lib, QStringLiteral("7404")));
    EXPECT_TRUE(w->resultList(0)->isEnabled());
    EXPECT_EQ(forms::ScreenPointer::get(), forms::ScreenPointer::Default);
}

// A part whose delete failed is still listed: a row taken out anyway hid a part the library still held.
TEST_F(BrowserTest, AFailedLibraryDeleteSaysSoAndKeepsTheRow) {
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    findNow(0, QStringLiteral("74*"));
    const QString lib = libDir() + QStringLiteral("/SAMPLE.PART");
    ASSERT_TRUE(QFile::remove(lib));  // gone since the search
    selectRows(w->resultList(0), {1, 2});
    script.onMessageBox(containing(QStringLiteral("Permanently Delete"))).answer(ui::Answer::Yes);
    script.onMessageBox(containing(QStringLiteral("Can't delete Part: 7400 from disk library")))
        .answer(ui::Answer::OK);
    script.onMessageBox(containing(QStringLiteral("Can't delete Part: 7404 from disk library")))
        .answer(ui::Answer::OK);
    w->RunBrowserTool(QStringLiteral("ATB_PartDelete"));
    EXPECT_EQ(listedNames(0),
              (QStringList{QStringLiteral("7400"), QStringLiteral("7404"), QStringLiteral("7474")}));
    EXPECT_TRUE(w->resultList(0)->isEnabled());
}

// A project part the user chose to keep stays listed, as it stays in the design.
TEST_F(BrowserTest, AProjectPartKeptByTheUserKeepsItsRow) {
    const int32_t nand = addPart(QStringLiteral("7400"));
    const int32_t symbol = addSymbol(QStringLiteral("NAND2"), 1);
    ASSERT_NE(C_CreateComponent(0, "U1", 1, nand, symbol, 0, 0, 0, 0), 0);
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    findNow(0, QStringLiteral("7400"), QStringLiteral("[PROJECT LIBRARY]"));
    ASSERT_EQ(listedNames(0), QStringList{QStringLiteral("7400")});
    selectRows(w->resultList(0), {1});
    w->SearchResults_MouseUp(0, 1, 0, 0, 0);  // the press that selected it
    ASSERT_EQ(status(w), QStringLiteral(" 1 Part(s) Selected"));
    script.onMessageBox(containing(QStringLiteral("Permanently Delete"))).answer(ui::Answer::Yes);
    script.onMessageBox(containing(QStringLiteral("Delete anyway"))).answer(ui::Answer::No);
    w->RunBrowserTool(QStringLiteral("ATB_PartDelete"));
    EXPECT_EQ(listedNames(0), QStringList{QStringLiteral("7400")});
    // Kept, the row is no longer selected, and the status line does not say it is.
    EXPECT_EQ(w->resultList(0)->selectedCount(), 0);
    EXPECT_EQ(status(w), QStringLiteral(" 0 Part(s) Selected"));
    EXPECT_EQ(OM_GetCount(DB_DeviceMap()), 1);
}

TEST_F(BrowserTest, PopupToolClicksReachTheCommands) {
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    findNow(0, QStringLiteral("74*"));
    w->atvBrowser->clickTool(*w->atvBrowser->findTool(QStringLiteral("ATB_PartSelectAll")));
    EXPECT_EQ(w->resultList(0)->selectedCount(), 3);
    w->atvBrowser->clickTool(*w->atvBrowser->findTool(QStringLiteral("ATB_PartDeleteFromList")));
    EXPECT_EQ(w->resultList(0)->ItemCount(), 0);
    EXPECT_EQ(state().PartResults.size(), 1u);
    EXPECT_EQ(status(w), QStringLiteral(" 0 Part(s) found "));
}

}  // namespace
}  // namespace oxl::browser::test

namespace oxl::browser::test {
namespace {

TEST_F(BrowserTest, MenuBarExplorerAndChangeLibPath) {
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    // Ctrl+E: the host starts the library explorer.
    int key = 'E', shift = os::shift::Ctrl;
    w->Form_KeyDown(key, shift);
    EXPECT_EQ(key, 0);
    EXPECT_NE(host->moduleOf(QStringLiteral("O2KEXPLR")), nullptr);

    // The folder that is already set changes nothing; a new one is written and read back.
    findNow(0, QStringLiteral("74*"));
    ASSERT_EQ(listedNames(0).size(), 3);
    script.onFolderDialog().answer(libDir());
    w->RunMenuTool(QStringLiteral("mnuChgLibPth"));
    EXPECT_EQ(status(w), QStringLiteral("Enter Search Options"));
    EXPECT_EQ(listedNames(0).size(), 3);
    const QString other = root + QStringLiteral("/OTHERLIB");
    ASSERT_TRUE(QDir().mkpath(other));
    script.onFolderDialog().answer(root + QStringLiteral("/missing"));
    w->RunMenuTool(QStringLiteral("mnuChgLibPth"));
    EXPECT_EQ(state().LibDir, libDir());
    // A new folder: the search sequence must be accepted (Cancel is disabled) before the browser goes on.
    script.onFolderDialog().answer(other);
    bool cancelEnabled = true;
    script.onModalForm(QStringLiteral("frmSearchSeq"), [&](QWidget& dlg) {
        auto& d = dynamic_cast<frmSearchSeq&>(dlg);
        cancelEnabled = d.cmdCancel->isEnabled();
        d.cmdCancel->click();
        EXPECT_TRUE(d.isVisible());
        d.cmdOK->click();
    });
    w->atvBrowser->clickTool(*w->atvBrowser->findTool(QStringLiteral("mnuChgLibPth")));
    EXPECT_FALSE(cancelEnabled);
    EXPECT_TRUE(script.pending().isEmpty()) << "the search sequence dialog was shown";
    EXPECT_EQ(state().LibDir, other);
    EXPECT_EQ(
        state().ctx.settings().ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("LibDir"), QString()),
        other);
    EXPECT_TRUE(w->windowTitle().contains(other));
    // The window starts anew in the new folder: no rows of the old one, empty criteria, and the library
    // explorer hears of the change.
    EXPECT_TRUE(listedNames(0).isEmpty());
    EXPECT_EQ(state().PartResults.size(), 1u);
    EXPECT_TRUE(w->optionGrid(0)->TextMatrix(1, 1).isEmpty());
    EXPECT_EQ(w->optionGrid(0)->TextMatrix(2, 1), QStringLiteral("[ALL LIBRARIES]"));
    auto* explorer = dynamic_cast<outside::OutsideModule*>(host->moduleOf(QStringLiteral("O2KEXPLR")).get());
    ASSERT_NE(explorer, nullptr);
    QStringList heard;
    for (const auto& e : explorer->core().journal()) heard << e.command;
    EXPECT_TRUE(heard.contains(QStringLiteral("O2KEXPLR,SSQ"))) << heard.join(u'|').toStdString();
}

TEST_F(BrowserTest, RefreshRebuildsTheCurrentListsColumnsAndRows) {
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    findNow(0, QStringLiteral("74*"));
    state().DisplayOptions[0].resize(1);  // no option shown
    int key = os::vk::F5, shift = 0;
    w->Form_KeyDown(key, shift);
    EXPECT_EQ(w->resultList(0)->columnCount(), 1);
    EXPECT_EQ(listedNames(0),
              (QStringList{QStringLiteral("7400"), QStringLiteral("7404"), QStringLiteral("7474")}));
}

}  // namespace
}  // namespace oxl::browser::test

namespace oxl::browser::test {
namespace {

TEST_F(BrowserTest, ViewSymbolShowsALibraryCopyThatGoesWithItsViewer) {
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    findNow(1, QStringLiteral("NAND2"));
    ASSERT_EQ(listedNames(1).size(), 1);
    w->resultList(1)->ItemAt(1)->setSelected(true);
    w->resultList(1)->setCurrentItem(w->resultList(1)->ItemAt(1));
    w->RunBrowserTool(QStringLiteral("ATB_SymViewSymbol"));
    std::shared_ptr<outside::LibraryViewerObject> v = w->viewer(0);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(S_Symbol(-2000), 0);  // the temporary copy
    const auto& journal = v->viewer().core().journal();
    ASSERT_FALSE(journal.empty());
    EXPECT_TRUE(journal.back().command.startsWith(QStringLiteral("O2KSMBVIEWER,LIB,") + libDir()));
    EXPECT_TRUE(journal.back().command.endsWith(QStringLiteral("SAMPLE.SYMBOL")));
    // The module command "UP" redraws the open symbol viewer.
    const int redraws = v->viewer().redrawCount();
    host->RouteCommand(QStringLiteral("O2KBRWSR"), QStringLiteral("O2KBRWSR,UP"));
    EXPECT_EQ(v->viewer().redrawCount(), redraws + 1);
    host->RouteCommand(QStringLiteral("O2KBRWSR"), QStringLiteral("All,UP"));
    EXPECT_EQ(v->viewer().redrawCount(), redraws + 2);
    // The full refresh "RF" ends the same way.
    host->RouteCommand(QStringLiteral("O2KBRWSR"), QStringLiteral("O2KBRWSR,RF"));
    EXPECT_EQ(v->viewer().redrawCount(), redraws + 3);
    EXPECT_EQ(w->viewer(0), v);
    // A viewer's other commands go on to the module they name, only while it runs; "SHELL" and "ALL"
    // are not passed on, and the notice of another viewer's key releases nothing.
    QStringList sent;
    QObject receiver;  // the connection ends with the test
    QObject::connect(w, &frmO32_LibBrowser::NotifyClass, &receiver,
                     [&sent](const QString& a, const QString& c) { sent << a + u'|' + c; });
    emit v->notifyServer(QStringLiteral("O2KSCHED"), QStringLiteral("UP"));
    EXPECT_TRUE(sent.isEmpty());
    ASSERT_TRUE(host->InitializeApp(QStringLiteral("O2KSCHED"), 0));
    auto* sched = dynamic_cast<outside::EditorStandIn*>(host->moduleOf(QStringLiteral("O2KSCHED")).get());
    ASSERT_NE(sched, nullptr);
    for (const char* c : {"UP", "shell,0,x", "All,UP"})
        emit v->notifyServer(QStringLiteral("O2KSCHED"), QString::fromLatin1(c));
    EXPECT_EQ(sent, QStringList{QStringLiteral("O2KSCHED|O2KSCHED,UP")});
    EXPECT_EQ(sched->core().journal().back().command, QStringLiteral("O2KSCHED,UP"));
    emit v->notifyServer(QStringLiteral("O2KPACKAGEVIEWER"), QStringLiteral("SHUTDOWN"));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(w->viewer(0), v);
    // Its own "SHUTDOWN", in any letter case, releases it and the copy it showed.
    emit v->notifyServer(QStringLiteral("o2ksmbviewer"), QStringLiteral(" shutdown"));
    v.reset();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->viewer(0), nullptr);
    EXPECT_EQ(S_Symbol(-2000), 0);

    // Shown again, the viewer closed by its window goes the same way.
    w->RunBrowserTool(QStringLiteral("ATB_SymViewSymbol"));
    ASSERT_NE(w->viewer(0), nullptr);
    ASSERT_NE(S_Symbol(-2000), 0);
    w->viewer(0)->viewer().core().shutDown();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->viewer(0), nullptr);
    EXPECT_EQ(S_Symbol(-2000), 0);

    // An unknown name says so.
    script.onMessageBox(containing(QStringLiteral("Can't find Symbol/Package: NOSUCH")))
        .answer(ui::Answer::OK);
    w->ViewObject(0, QStringLiteral("NOSUCH"));
}

}  // namespace
}  // namespace oxl::browser::test
