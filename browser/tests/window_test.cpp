// The browser window through the main program's module host: start from the task, closing protocol,
// command dispatcher, start-up failures and the typed-value histories.
#include <QApplication>
#include <QFile>
#include <QPointer>

#include "browser/tests/browser_fixture.h"
#include "oxlkrn/kernel.h"
#include "platform/os/user_settings.h"
#include "platform/shr/settings.h"
#include "shared/services/module_state.h"

namespace oxl::browser::test {
namespace {

TEST_F(BrowserTest, TheTaskStartsTheBrowserTheCloseBoxHidesItAndEXClosesIt) {
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Library Browser : ( ") + libDir() + QStringLiteral(" )"));
    EXPECT_EQ(w->ogrdPartSearchOptions->TextMatrix(2, 1), QStringLiteral("[ALL LIBRARIES]"));
    EXPECT_EQ(w->ogrdPartSearchOptions->Rows(), 16);
    EXPECT_EQ(w->ogrdPadstackSearchOptions->Rows(), 5);
    EXPECT_EQ(w->resultList(0)->columnCount(), 13);  // "Name" and the twelve shown options
    shared::AppState st;
    ASSERT_TRUE(shared::ParseModuleStateText(shared::KernelString(QStringLiteral("O2KBRWSR")), st));
    EXPECT_FALSE(st.anyBusy());

    w->close();  // the close box only hides
    EXPECT_FALSE(w->isVisible());
    ASSERT_NE(host->moduleOf(QStringLiteral("O2KBRWSR")), nullptr);
    ASSERT_TRUE(startFromTask());
    EXPECT_EQ(window(), w);  // the same window, with its grids as they were

    host->RouteCommand(QStringLiteral("O2KBRWSR"), QStringLiteral("O2KBRWSR,EX"));
    EXPECT_EQ(host->moduleOf(QStringLiteral("O2KBRWSR")), nullptr);
}

TEST_F(BrowserTest, CommandsActOnlyForTheirTargetAndNeedAVerb) {
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    for (const char* ignored : {"O2KBRWSR", "o2kbrwsr,MN", "ALL,MN", "O2KSPCED,MN", "O2KBRWSR,XX"}) {
        w->AP_ExeCmd(QString::fromLatin1(ignored));
        EXPECT_EQ(w->windowState(), forms::WindowState::Normal) << ignored;
    }
    w->AP_ExeCmd(QStringLiteral("O2KBRWSR,MN"));
    EXPECT_EQ(w->windowState(), forms::WindowState::Minimised);
    w->AP_ExeCmd(QStringLiteral("All,DF"));
    EXPECT_EQ(w->windowState(), forms::WindowState::Normal);

    // Another library folder and list in the settings: "SSQ" re-reads them.
    writeSettings({{QStringLiteral("DEVLIBS"), {QStringLiteral("OTHER.PART")}}});
    w->AP_ExeCmd(QStringLiteral("All,SSQ"));
    EXPECT_EQ(w->ogrdPartSearchOptions->ListItemCount(1), 3);
    EXPECT_EQ(w->ogrdPartSearchOptions->ListItemText(1, 2), QStringLiteral("OTHER.PART"));

    QStringList sent;
    QObject receiver;  // the connection ends with the test body
    QObject::connect(browser(), &com::ModuleClass::NotifyServer, &receiver,
                     [&](const QString& a, const QString& c) { sent << a + u'|' + c; });
    w->AP_Shell(QStringLiteral("O2KLIBED"), 1);
    w->tabBrowser->setTab(1);
    w->cmdEditNewPart_Click();  // nothing on the symbol tab
    EXPECT_EQ(sent, QStringList{QStringLiteral("O2KLIBED|SHELL,1,")});
}

TEST_F(BrowserTest, AMissingProfileStopsTheStartUpWithItsMessages) {
    ASSERT_TRUE(QFile::remove(sysDir() + QStringLiteral("/O2KBRWSR.ini")));
    script.onMessageBox(containing(QStringLiteral("Can't read file: "))).answer(ui::Answer::OK);
    script.onMessageBox(containing(QStringLiteral("Can't Read Browser Profile"))).answer(ui::Answer::OK);
    EXPECT_FALSE(startFromTask());
    // With the profile back, the next start reads it and shows the window.
    ASSERT_TRUE(QFile::copy(QStringLiteral(OXL_SOURCE_DIR "/data/template/SYS/O2KBRWSR.ini"),
                            sysDir() + QStringLiteral("/O2KBRWSR.ini")));
    EXPECT_TRUE(startFromTask());
    EXPECT_EQ(window()->ogrdPartSearchOptions->TextMatrix(2, 1), QStringLiteral("[ALL LIBRARIES]"));
}

TEST_F(BrowserTest, WithoutAProjectTheBrowserDoesNotStart) {
    DB_DiscardDataBase();
    script.onMessageBox(containing(QStringLiteral("Start Main Oxlen 2000 Application")))
        .answer(ui::Answer::OK);
    EXPECT_FALSE(host->InitializeApp(QStringLiteral("O2KBRWSR"), 0));
    EXPECT_EQ(host->moduleOf(QStringLiteral("O2KBRWSR")), nullptr);  // its "SHUTDOWN" released it
}

// A refresh ("RF") that finds no project says so, as the start does, and the window closes.
TEST_F(BrowserTest, ARefreshWithoutAProjectSaysSoAndClosesTheWindow) {
    ASSERT_TRUE(startFromTask());
    QPointer<frmO32_LibBrowser> w = window();
    DB_DiscardDataBase();
    script.onMessageBox(containing(QStringLiteral("Start Main Oxlen 2000 Application")))
        .answer(ui::Answer::OK);
    host->RouteCommand(QStringLiteral("O2KBRWSR"), QStringLiteral("O2KBRWSR,RF"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(script.pending().isEmpty()) << "no message";
    EXPECT_TRUE(w.isNull() || !w->isVisible());
}

// Keeps out a browser opened by a second copy of the program beside the first one's, over the same settings
// and search histories: the module ends without a word and shows no window.
TEST_F(BrowserTest, WhileAnotherCopyOfTheProgramRunsTheBrowserDoesNotStart) {
    platform.anotherInstance = true;
    EXPECT_FALSE(startFromTask());
    EXPECT_EQ(host->moduleOf(QStringLiteral("O2KBRWSR")), nullptr);  // its "SHUTDOWN" released it
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && qobject_cast<frmO32_LibBrowser*>(top)) << "a browser window shows";
    // The other copy ended: the task starts the browser.
    platform.anotherInstance = false;
    EXPECT_TRUE(startFromTask());
}

TEST_F(BrowserTest, SearchHistoriesAreKeptAcrossRunsAndShrinkWithoutLeftovers) {
    ASSERT_TRUE(startFromTask());
    findNow(0, QStringLiteral("74*"));
    findNow(0, QStringLiteral("74*"));  // once only
    findNow(0, QStringLiteral("R*"));
    forms::O2kGrid* grid = window()->ogrdPartSearchOptions;
    EXPECT_EQ(grid->ComboItemCount(1), 2);
    EXPECT_EQ(grid->ComboItemText(1, 0), QStringLiteral("R*"));
    os::UserSettings& store = platform.userSettings();
    store.SaveSetting(QStringLiteral("Oxlen2000"), QStringLiteral("O2KBRWSR"),
                      QStringLiteral("frmO32_LibBrowserOgridCbo0,1,7"), QStringLiteral("stale"));
    host->RouteCommand(QStringLiteral("O2KBRWSR"), QStringLiteral("O2KBRWSR,EX"));
    auto key = [](int item) { return QStringLiteral("frmO32_LibBrowserOgridCbo0,1,%1").arg(item); };
    EXPECT_EQ(store.GetSetting(QStringLiteral("Oxlen2000"), QStringLiteral("O2KBRWSR"), key(0)),
              QStringLiteral("R*"));
    EXPECT_EQ(store.GetSetting(QStringLiteral("Oxlen2000"), QStringLiteral("O2KBRWSR"), key(1)),
              QStringLiteral("74*"));
    EXPECT_EQ(store.GetSetting(QStringLiteral("Oxlen2000"), QStringLiteral("O2KBRWSR"), key(7)), QString());

    ASSERT_TRUE(startFromTask());
    EXPECT_EQ(window()->ogrdPartSearchOptions->ComboItemCount(1), 2);
    EXPECT_EQ(window()->ogrdPartSearchOptions->ComboItemText(1, 1), QStringLiteral("74*"));
}

}  // namespace
}  // namespace oxl::browser::test

namespace oxl::browser::test {
namespace {

TEST_F(BrowserTest, RefreshReReadsTheSettingsAndTabsShowTheirCounts) {
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    findNow(0, QStringLiteral("74*"));
    w->tabBrowser->setTab(3);
    EXPECT_EQ(w->staMessage->panel(QStringLiteral("MSG1"))->Text(), QStringLiteral(" 0 Padstack(s) found "));
    EXPECT_FALSE(w->cmdEditNewPart->isHidden());  // a new padstack can be made from here
    w->tabBrowser->setTab(0);
    EXPECT_EQ(w->staMessage->panel(QStringLiteral("MSG1"))->Text(), QStringLiteral(" 3 Part(s) found "));
    EXPECT_TRUE(w->resultList(0)->isVisibleTo(w));
    EXPECT_FALSE(w->resultList(3)->isVisibleTo(w));

    // Shift+End in a result list counts the selected rows.
    w->resultList(0)->ItemAt(1)->setSelected(true);
    w->resultList(0)->ItemAt(2)->setSelected(true);
    int end = 35, shift = 1;
    emit w->resultList(0)->KeyUp(end, shift);
    EXPECT_EQ(w->staMessage->panel(QStringLiteral("MSG1"))->Text(), QStringLiteral(" 2 Objects(s) Selected"));

    // "RF" reads the settings again: display options and library lists; the results stay.
    writeSettings(
        {{QStringLiteral("Browser Symbol Options"), {QStringLiteral("Library,-1")}},
         {QStringLiteral("DEVLIBS"), {QStringLiteral("SAMPLE.PART"), QStringLiteral("MORE.PART")}}});
    w->AP_ExeCmd(QStringLiteral("O2KBRWSR,RF"));
    EXPECT_EQ(state().DisplayOptions[1].size(), 2u);
    EXPECT_EQ(state().DevLibs.size(), 3);
    EXPECT_EQ(w->ogrdPartSearchOptions->ListItemText(1, 3), QStringLiteral("MORE.PART"));
    EXPECT_EQ(listedNames(0).size(), 3);
    EXPECT_EQ(state().ctx.settings().GetFileName(), settingsPath());  // not the profile
}

}  // namespace
}  // namespace oxl::browser::test
