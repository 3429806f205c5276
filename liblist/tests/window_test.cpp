// The library list generator as the main program starts it: task "TSK,41" through the real module host,
// the window driven as a user would, every question answered by the script.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "liblist/tests/liblist_fixture.h"
#include "liblist/window/clsOxllibdc.h"
#include "main/host/suite_modules.h"
#include "main/host/tests/host_fixture.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/outside/text_viewer.h"
#include "platform/testkit/env_guard.h"
#include "shared/services/module_state.h"

namespace oxl::liblist::test {
namespace {

using ui::Answer;
using ui::containing;

// Gives each test its own temporary library folder and a settings file that names it, so a window
// made by start() loads from known files. The window reads its folder and file lists while it
// loads; a library file added after start() shows up once the kind is chosen again or a folder is
// accepted.
class WindowTest : public main::test::HostTest {
protected:
    void SetUp() override {
        main::test::HostTest::SetUp();
        // The registration the program makes at start-up.
        main::registerSuiteModules(com::ModuleFactory::instance());
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // half-made folder.
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + "/Lib";
        ASSERT_TRUE(QDir().mkpath(folder));
        // One library of each kind. The part page lists *.PART alone, so the other two are seen
        // through LibraryFiles.
        for (const char* name : {"SAMPLE.PART", "SAMPLE.SYMBOL", "SAMPLE.PACKAGE"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(OXL_TEMPLATE_DIR "/LIB/") + name, folder + '/' + name));
        // The second part library. Its name sorts before SAMPLE.PART, which is why the tests find
        // EXTRA.PART at index 0.
        ASSERT_TRUE(WritePartLibrary(folder + "/EXTRA.PART",
                                     {{"LM317", "TO220 " + Fields({"Regulator"}), {"VREG", "VREG"}}}));
        const QString ini = dir.path() + "/OXLEN2K.INI";
        // Form_Load asks the settings for LibDir in section Oxlen2K; without it the window would
        // start in its default C:\Oxlen 2000\LIB. The file has to be written before start() is
        // called.
        WriteBytes(ini, "[Oxlen2K]\nLibDir=" + QFile::encodeName(folder) + "\n");
        E_SetString("IniFile", QFile::encodeName(ini).constData());
    }
    void TearDown() override {
        main::test::HostTest::TearDown();
        // The factory is one shared instance, so a class left registered here would outlast the
        // test that registered it.
        com::ModuleFactory::instance().unregisterClass(QStringLiteral("O2KLIBDC"));
    }

    // Runs the task and looks the module up afterwards. The result is null when the module did not
    // stay, as when no project is open.
    LDCMAIN* start() {
        host->ActivateApps(QStringLiteral("TSK,41"));
        auto* m = module<clsOxllibdc>(QStringLiteral("O2KLIBDC"));
        return m ? m->window() : nullptr;
    }
    // Null while no viewer module is loaded, which the tests use as proof that a run ended without
    // opening its list.
    outside::TextViewerStandIn* viewer() {
        return module<outside::TextViewerStandIn>(QStringLiteral("O2KSPCVR"));
    }

    QTemporaryDir dir;
    QString folder;
};

TEST_F(WindowTest, TheTaskStartsTheModuleWithThePartPage) {
    LDCMAIN* w = start();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->caption(), QStringLiteral("Oxlen 2000 - Library List Generator"));
    EXPECT_EQ(kernelString(QStringLiteral("MW_O2KLIBDC")), QStringLiteral("1"));
    EXPECT_TRUE(kernelString(QStringLiteral("O2KLIBDC")).startsWith(QStringLiteral("Oxlen 2000 - Library")));
    EXPECT_EQ(w->F_FPath->toolTip(), folder);
    ASSERT_EQ(w->F_Files->ListCount(), 2);
    EXPECT_EQ(w->F_Files->List(0), QStringLiteral("EXTRA.PART"));
    // Index 1 is the symbol kind. These names come from the hidden lists that LoadLibraryFileLists
    // reads, as the visible list holds part files at this point.
    EXPECT_EQ(w->LibraryFiles[1], QStringList{QStringLiteral("SAMPLE.SYMBOL")});
    // The part page: three options set, the check cleared, no confirmation due.
    EXPECT_TRUE(w->F_Options[0]->isChecked() && w->F_Options[1]->isChecked() && w->F_Options[2]->isChecked());
    EXPECT_FALSE(w->F_Options[3]->isChecked());
    // The exact -1 shows the values openPage sets. A click on a box would store 1 instead, and
    // both count as set.
    EXPECT_EQ(w->OptionFlags, (std::array<int32_t, 4>{-1, -1, -1, 0}));
    EXPECT_EQ(w->ConfirmLongRun, 0);
    EXPECT_EQ(w->DefaultListFile, QStringLiteral("PartList.Txt"));
}

TEST_F(WindowTest, WithoutAProjectTheModuleSaysSoAndTheHostReleasesIt) {
    // With the data base discarded, ReadCurrentDesign shows its message, unloads the window and
    // ends the load early.
    DB_DiscardDataBase();
    script.onMessageBox(containing(QStringLiteral("Start Main Oxlen 2000 Application"))).answer(Answer::OK);
    EXPECT_EQ(start(), nullptr);
    EXPECT_EQ(host->moduleOf(QStringLiteral("O2KLIBDC")), nullptr);
    EXPECT_EQ(kernelString(QStringLiteral("MW_O2KLIBDC")), QStringLiteral("0"));
    EXPECT_EQ(script.record().back().title, QStringLiteral("Oxlen 2000 - Library List Generator"));
}

// Commands reach AP_ExeCmd, which takes the first field as the target and the second as the verb.
TEST_F(WindowTest, CommandsForTheModule) {
    LDCMAIN* w = start();
    ASSERT_NE(w, nullptr);
    host->RouteCommand(QStringLiteral("O2KLIBDC"), QStringLiteral("O2KLIBDC,MN"));
    EXPECT_EQ(w->windowState(), forms::WindowState::Minimised);
    host->RouteCommand(QStringLiteral("O2KLIBDC"), QStringLiteral("O2KLIBDC,DF"));
    EXPECT_EQ(w->windowState(), forms::WindowState::Normal);
    // Each string is ignored for its own reason: the target in another letter case, no verb, an
    // unknown verb, nothing at all, and another module's name.
    for (const char* ignored : {"o2klibdc,EX", "O2KLIBDC", "O2KLIBDC,XX", "", "Other,EX"})
        host->RouteCommand(QStringLiteral("O2KLIBDC"), QString::fromLatin1(ignored));
    EXPECT_NE(host->moduleOf(QStringLiteral("O2KLIBDC")), nullptr);
    host->RouteCommand(QStringLiteral("O2KLIBDC"), QStringLiteral("O2KLIBDC,EX"));
    EXPECT_EQ(host->moduleOf(QStringLiteral("O2KLIBDC")), nullptr);
    EXPECT_EQ(kernelString(QStringLiteral("O2KLIBDC")), QString());
}

TEST_F(WindowTest, ARunWritesTheListAndTheViewerShowsIt) {
    LDCMAIN* w = start();
    ASSERT_NE(w, nullptr);
    // Sets OptionFlags[3] to 1; the expected file holds the list made with this check on.
    w->F_Options[3]->setChecked(true);  // "Check Symbol && Package Libraries"
    // The comma in the name exercises the quoting in ShowListInViewer, which keeps the path in one
    // field on its way to the viewer.
    const QString list = dir.path() + "/parts, all.txt";
    script.onFileDialog(containing(QStringLiteral("Library List File Name"))).answer(list);
    script.onMessageBox(containing(QStringLiteral("The list is created in the file"))).answer(Answer::OK);
    w->F_Start->click();
    ExpectGolden(ReadBytes(list), folder, "sample_parts_checked.txt");
    // The viewer was not running: the main program started it with the whole path.
    ASSERT_NE(viewer(), nullptr);
    EXPECT_EQ(viewer()->tabPath(0), list);
    EXPECT_EQ(w->F_Start->text(), QStringLiteral("Start"));
    EXPECT_TRUE(w->F_PrfO->isEnabled() && w->F_OptPan->isEnabled());

    // A second list while it runs: "NF" with the path.
    w->F_Mopt[3]->setChecked(true);
    // The order counts. Choosing a kind refills the file list and opens its page, which sets
    // ConfirmLongRun to -1 for packages. Picking selected files afterwards clears it, so no
    // question about a long run is scripted here.
    w->F_Sel[1]->setChecked(true);
    w->F_Files->item(0)->setSelected(true);
    const QString second = dir.path() + "/packages, selected.txt";
    script.onFileDialog().answer(second);
    script.onMessageBox(containing(QStringLiteral("The list is created in the file"))).answer(Answer::OK);
    w->F_Start->click();
    ASSERT_EQ(viewer()->tabCount(), 2);
    EXPECT_EQ(viewer()->tabPath(1), second);
    EXPECT_TRUE(ReadBytes(second).startsWith("*** PACKAGES IN Oxlen 2000 LIBRARIES ***"));
}

TEST_F(WindowTest, TheLongRunIsConfirmedAndNothingStartsWithoutAnswerYes) {
    LDCMAIN* w = start();
    ASSERT_NE(w, nullptr);
    w->F_Mopt[2]->setChecked(true);  // symbols, all files: confirmation due
    EXPECT_EQ(w->ConfirmLongRun, -1);
    script.onMessageBox(containing(QStringLiteral("Current operation takes time"))).answer(Answer::No);
    w->F_Start->click();
    script.onMessageBox(containing(QStringLiteral("Current operation takes time"))).answer(Answer::Yes);
    // Yes leads on to the save dialog, and cancelling that ends the start before any file is
    // opened.
    script.onFileDialog().cancel();
    w->F_Start->click();
    EXPECT_FALSE(w->running());
    // This is the name and folder the dialog was offered: the symbol page's default name in the
    // parts folder.
    EXPECT_FALSE(QFile::exists(folder + "/SymbList.Txt"));
}

TEST_F(WindowTest, SelectedFilesWithNothingSelectedStopsBeforeAnyDialog) {
    LDCMAIN* w = start();
    ASSERT_NE(w, nullptr);
    // The part page needs no confirmation, so F_Start_Click gets as far as its check for selected
    // files.
    w->F_Sel[1]->setChecked(true);
    EXPECT_TRUE(w->NoFileSelected());
    script.onMessageBox(containing(QStringLiteral(" No files selected "))).answer(Answer::OK);
    w->F_Start->click();
    EXPECT_EQ(script.record().back().style, ui::mb::Critical);
}

TEST_F(WindowTest, CancelDuringARunKeepsThePartialList) {
    LDCMAIN* w = start();
    ASSERT_NE(w, nullptr);
    const QString list = dir.path() + "/cancelled.txt";
    script.onFileDialog().answer(list);
    script.onMessageBox(containing(QStringLiteral("is not Complete"))).answer(Answer::OK);
    // A timer of interval zero fires when the run yields to the event loop. The text check holds
    // the click back until the button has become Cancel; before that it would act as another
    // start.
    QTimer clicker;
    clicker.setInterval(0);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (w->F_Start->text() != QStringLiteral("Cancel")) return;
        clicker.stop();
        w->F_Start->click();
    });
    clicker.start();
    w->F_Start->click();
    const QByteArray text = ReadBytes(list);
    EXPECT_TRUE(text.startsWith("*** PART DESCRIPTIONS IN Oxlen 2000 LIBRARIES ***"));
    // The closing rule of 75 dashes is written after a complete run alone, so its absence marks
    // the partial list.
    EXPECT_FALSE(text.endsWith(QByteArray(75, '-') + "\r\n"));
    EXPECT_TRUE(script.record().back().text.contains(list));
    EXPECT_EQ(viewer(), nullptr);
    EXPECT_FALSE(w->CancelRequested);
}

TEST_F(WindowTest, ClosingDuringARunEndsTheRunQuietly) {
    LDCMAIN* w = start();
    ASSERT_NE(w, nullptr);
    const QString list = dir.path() + "/closed.txt";
    script.onFileDialog().answer(list);
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        closer.stop();
        // "All" addresses this module too, so the window unloads from inside the run's own event
        // handling. No message is scripted, as the run has to return without one.
        host->RouteCommand(QStringLiteral("O2KLIBDC"), QStringLiteral("All,EX"));
    });
    closer.start();
    w->F_Start->click();
    // The module is gone by now, so w is not touched again and the checks go through the host and
    // the file.
    EXPECT_EQ(host->moduleOf(QStringLiteral("O2KLIBDC")), nullptr);
    EXPECT_TRUE(ReadBytes(list).startsWith("*** PART DESCRIPTIONS"));
}

TEST_F(WindowTest, OptionStateFollowsThePagesAndTheFileSelection) {
    LDCMAIN* w = start();
    ASSERT_NE(w, nullptr);
    w->F_Mopt[2]->setChecked(true);
    EXPECT_EQ(w->OptionFlags, (std::array<int32_t, 4>{-1, -1, -1, -1}));
    EXPECT_EQ(w->SymbolRecords, -1);
    EXPECT_FALSE(w->F_Options[3]->isVisible());
    // Clearing the box takes UsedInPartList to 0, and the long run no longer needs a confirmation.
    w->F_Options[1]->setChecked(false);  // "'Used in Part' List" off
    EXPECT_EQ(w->ConfirmLongRun, 0);
    EXPECT_EQ(w->UsedInPartList, 0);
    // With selected files the option still sets UsedInPartList to -1 but leaves ConfirmLongRun at
    // 0, as that needs AllFiles as well.
    w->F_Sel[1]->setChecked(true);
    w->F_Options[1]->setChecked(true);
    EXPECT_EQ(w->UsedInPartList, -1);
    EXPECT_EQ(w->ConfirmLongRun, 0);
    w->F_Mopt[3]->setChecked(true);
    EXPECT_EQ(w->DefaultListFile, QStringLiteral("PackList.Txt"));
    EXPECT_EQ(w->ListKind, 2);
    // Going back to all files takes ConfirmLongRun from UsedInPartList, which is -1 on the package
    // page.
    w->F_Sel[0]->setChecked(true);
    EXPECT_EQ(w->ConfirmLongRun, w->UsedInPartList);
    // The window's height follows the panel: run panel and kind buttons plus 380 twips, folder panel plus
    // 300.
    EXPECT_NEAR(w->height(), 4800 + 480 + 380, 15);
    w->F_Mopt[0]->setChecked(true);  // the folder panel keeps the kind and the options
    // The sum is 5280 twips. The tolerance of 15 twips is one pixel at 96 dpi.
    EXPECT_NEAR(w->height(), 4500 + 480 + 300, 15);
    EXPECT_EQ(w->ListKind, 2);
    EXPECT_TRUE(w->F_Path->isVisible());
    EXPECT_FALSE(w->F_Prn->isVisible());
    // Leaving the folder panel opens the part page whichever kind was shown before, so ListKind
    // drops from 2 to 0.
    w->F_Cancel->click();
    EXPECT_EQ(w->ListKind, 0);
    EXPECT_TRUE(w->F_Prn->isVisible());
}

TEST_F(WindowTest, TheFolderPanelChangesOnlyTheChosenKindsAndKeepsTheCase) {
    LDCMAIN* w = start();
    ASSERT_NE(w, nullptr);
    const QString other = dir.path() + "/MixedCase Symbols";
    ASSERT_TRUE(QDir().mkpath(other));
    // The lower-case extension has to match the pattern *.SYMBOL as well.
    ASSERT_TRUE(QFile::copy(folder + "/SAMPLE.SYMBOL", other + "/Mine.symbol"));
    w->F_Mopt[0]->setChecked(true);
    EXPECT_FALSE(w->DskAccept->isEnabled());
    // The folder list starts in the parts folder; ".." leads up, a double click opens a folder.
    ASSERT_GE(w->Dir1->count(), 1);
    EXPECT_EQ(w->Dir1->item(0)->text(), QStringLiteral(".."));
    // Stands for the double click: the handler opens the path held by the row, which for ".." is
    // the parent folder.
    emit w->Dir1->itemActivated(w->Dir1->item(0));
    EXPECT_EQ(w->CurPath->text(), dir.path());
    EXPECT_EQ(w->Dir1->findItems(QStringLiteral("Lib"), Qt::MatchExactly).size(), 1);
    w->F_Chg[1]->setChecked(true);
    EXPECT_TRUE(w->DskAccept->isEnabled());
    script.onMessageBox(containing(QStringLiteral("Path not found"))).answer(Answer::OK);
    // The separator at the end is cut before the check, and a refused folder leaves LibraryFolders
    // as it was.
    w->CurPath->setText(other + "/missing/");
    w->DskAccept->click();
    EXPECT_EQ(w->LibraryFolders[1], folder);
    w->CurPath->setText(other + "/");
    w->DskAccept->click();
    EXPECT_EQ(w->LibraryFolders[1], other);
    EXPECT_EQ(w->LibraryFolders[0], folder);
    EXPECT_EQ(w->LibraryFiles[1], QStringList{QStringLiteral("Mine.symbol")});
    EXPECT_TRUE(w->F_Prn->isVisible());
    EXPECT_TRUE(w->F_Mopt[1]->isChecked());
}

// A drive whose folder cannot be entered shows that folder as this system names it, and its Accept names
// it as not found.
TEST_F(WindowTest, ADriveWhoseFolderIsMissingShowsAndNamesThatFolder) {
    testkit::EnvGuard env;
    const QString missing = dir.path() + QStringLiteral("/no drive here");
    // The variable gives drive Q its folder on this system; here that folder does not exist.
    env.set("OXLEN_DRIVE_Q", QFile::encodeName(missing));
    LDCMAIN* w = start();
    ASSERT_NE(w, nullptr);
    w->F_Mopt[0]->setChecked(true);
    // Drive1_Change finds the root unusable, hides the folder list and puts the root into CurPath,
    // where Accept picks it up.
    w->Drive1->setDrive(QStringLiteral("q:"));
    EXPECT_EQ(w->CurPath->text(), missing);
    EXPECT_FALSE(w->Dir1->isVisible());
    w->F_Chg[0]->setChecked(true);
    script.onMessageBox(containing(QStringLiteral("Path not found: ") + missing)).answer(Answer::OK);
    w->DskAccept->click();
    EXPECT_EQ(w->LibraryFolders[0], folder);
}

TEST_F(WindowTest, AListFileThatCannotBeCreatedIsReportedWithItsPath) {
    LDCMAIN* w = start();
    ASSERT_NE(w, nullptr);
    const QString list = dir.path() + "/no such folder/list.txt";
    script.onFileDialog().answer(list);
    script.onMessageBox(containing(QStringLiteral("Can't create/write to file: ") + list)).answer(Answer::OK);
    // Opening the output fails before the run begins, so endRun puts the window back and the
    // message follows.
    w->F_Start->click();
    EXPECT_FALSE(w->running());
    EXPECT_EQ(w->F_Start->text(), QStringLiteral("Start"));
    EXPECT_EQ(viewer(), nullptr);
}

// A library of two gigabytes (sparse: no disk taken) ends the run with its size as the reason; an empty one
// is listed as damaged with the word that it is empty, and the run goes on.
TEST_F(WindowTest, LibrariesOfNoUsableSizeAreNamedWithTheirSize) {
    // Made before start(), so that the first file list already holds it.
    const QString empty = folder + "/EMPTY.PART";
    WriteBytes(empty, {});
    LDCMAIN* w = start();
    ASSERT_NE(w, nullptr);
    const QString list = dir.path() + "/parts.txt";
    script.onFileDialog().answer(list);
    script.onMessageBox(containing(QStringLiteral("The list is created in the file"))).answer(Answer::OK);
    w->F_Start->click();
    EXPECT_TRUE(
        ReadBytes(list).contains("damaged library: " + oxl::compat::toAnsi(empty) + " (the file is empty)"));

    QFile huge(folder + "/HUGE.PART");
    // 2 << 30 is 2147483648 bytes, one more than a signed 32-bit number can hold.
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(2) << 30));
    huge.close();
    // The file list is read when its kind is chosen: the symbols and back to the parts show the new file.
    w->F_Mopt[2]->setChecked(true);
    w->F_Mopt[1]->setChecked(true);
    ASSERT_TRUE(w->F_Files->findItems(QStringLiteral("HUGE.PART"), Qt::MatchExactly).size() == 1);
    script.onFileDialog().answer(dir.path() + "/parts again.txt");
    script.onMessageBox(containing(QStringLiteral("Can't read file: ") + huge.fileName())).answer(Answer::OK);
    w->F_Start->click();
    ASSERT_FALSE(script.record().empty());
    // The reason stands in the title of the message, while its text names the file.
    EXPECT_EQ(script.record().back().title, QStringLiteral("the file is too large (2147483648 bytes)"));
    EXPECT_FALSE(w->running());
}

TEST_F(WindowTest, RunTimeErrorsNameTheRunInTheCaption) {
    LDCMAIN* w = start();
    ASSERT_NE(w, nullptr);
    w->ShowRunTimeError(61);  // not listed: nothing shown
    script.onMessageBox(containing(QStringLiteral("Disk full "))).answer(Answer::OK);
    // Code 66 is in the table. The caption adds the kind in brackets, Part here, because ListKind
    // is 0 after loading.
    w->ShowRunTimeError(66);
    const ui::Shown& shown = script.record().back();
    EXPECT_EQ(shown.title, QStringLiteral("Oxlen 2000 - Library List Generator (Part)"));
    EXPECT_EQ(shown.style, ui::mb::OKOnly | ui::mb::Exclamation | ui::mb::SystemModal);
}

TEST_F(WindowTest, PrintingAListToAPdfFile) {
    LDCMAIN* w = start();
    ASSERT_NE(w, nullptr);
    const QString list = dir.path() + "/print me.txt";
    // A small list written by the test itself, so that printing needs no run before it.
    WriteBytes(list, "*** PART DESCRIPTIONS ***\r\n\r\nR1K\tResistor\r\n" + QByteArray(75, '-') + "\r\n");
    const QString pdf = dir.path() + "/printed.pdf";
    script.onFileDialog(containing(QStringLiteral("Part list File Name"))).answer(list);
    // Returning true accepts the print dialog. With printToFile set, a further file dialog asks
    // for the target and is answered with the PDF's path.
    script.onPrintDialog([](ui::PrintDialogRequest& r) {
        r.printToFile = true;
        return true;
    });
    script.onFileDialog().answer(pdf);
    w->F_Print->click();
    const QByteArray bytes = ReadBytes(pdf);
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_GT(bytes.size(), 800);
    EXPECT_TRUE(bytes.contains("/Type /Page"));
}

}  // namespace
}  // namespace oxl::liblist::test
