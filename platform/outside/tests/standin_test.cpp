#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>

#include "oxlkrn/kernel.h"
#include "platform/com/collection.h"
#include "platform/outside/standins.h"
#include "platform/outside/text_viewer.h"
#include "platform/outside/viewer_window.h"
#include "platform/outside/waveform_viewer.h"
#include "platform/testkit/testkit.h"

namespace oxl::outside {
namespace {

// Keeps a slot that was not set apart from one that was emptied, since closing a module must leave
// an empty text and not a missing one.
QString slot(const char* key) {
    const char* text = E_GetString(key);
    return text ? QString::fromLatin1(text) : QStringLiteral("<never set>");
}

// The commands a module raised towards the main program.
struct ServerLog {
    // The connection holds this and is not undone when the log goes, so the log must stay where it
    // is and live as long as the module may raise commands.
    explicit ServerLog(com::ModuleClass& m) {
        QObject::connect(&m, &com::ModuleClass::NotifyServer,
                         [this](const QString& a, const QString& c) { sent << a + QStringLiteral("|") + c; });
    }
    int count(const QString& entry) const { return static_cast<int>(sent.count(entry)); }
    QStringList sent;
};

class StandInTest : public testkit::PlatformTest {
protected:
    void SetUp() override {
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        // The names matter: the editor and print manager tests expect MAINHIER and MAINPAGE as the
        // current circuit and page. A result of 0 means that no project was made.
        ASSERT_NE(DB_CreateDataBase("Untitled", circuit, page), 0);
    }
    void TearDown() override {
        // The project goes before the base class takes its own environment down.
        DB_DiscardDataBase();
        testkit::PlatformTest::TearDown();
    }
};

TEST_F(StandInTest, StateSlotIsPublishedInTheStateFormFollowsTheWindowAndIsClearedOnClose) {
    OutsideModule m(QStringLiteral("O2KDBCHK"), QStringLiteral("Database check"));
    // Emptied first, so that the text read next can only come from this Load.
    E_SetString("O2KDBCHK", "");
    ASSERT_TRUE(m.Load(0));
    // The caption comes first, then four numbers split by commas. The first number follows the
    // window: 0 normal, 1 minimised.
    EXPECT_EQ(slot("O2KDBCHK"), QStringLiteral("Database check - O2KDBCHK (stand-in), 0, 0, 0, 0"));
    EXPECT_EQ(m.core().window()->windowTitle(), QStringLiteral("Database check - O2KDBCHK (stand-in)"));

    m.NotifyMe(QStringLiteral("O2KDBCHK"), QStringLiteral("O2KDBCHK,MN"));
    EXPECT_TRUE(m.core().window()->isMinimized());
    EXPECT_EQ(slot("O2KDBCHK"), QStringLiteral("Database check - O2KDBCHK (stand-in), 1, 0, 0, 0"));
    // "All" reaches the module without its key, and DF brings the minimised window back to normal.
    m.NotifyMe(QString(), QStringLiteral("All,DF"));
    EXPECT_EQ(slot("O2KDBCHK"), QStringLiteral("Database check - O2KDBCHK (stand-in), 0, 0, 0, 0"));
    // A minimise that the user makes is published too.
    m.core().window()->showMinimized();
    // section splits at the comma alone, so the field keeps its leading blank: " 1".
    EXPECT_EQ(slot("O2KDBCHK").section(QLatin1Char(','), 1, 1), QStringLiteral(" 1"));
    m.core().window()->showNormal();

    // A second Load on an open module is allowed and changes the state of the window it already
    // has.
    ASSERT_TRUE(m.Load(2));
    EXPECT_EQ(slot("O2KDBCHK").section(QLatin1Char(','), 1, 1), QStringLiteral(" 2"));

    m.NotifyMe(QStringLiteral("O2KDBCHK"), QStringLiteral("O2KDBCHK,EX"));
    // Empty and not "<never set>": closing writes to the slot.
    EXPECT_EQ(slot("O2KDBCHK"), QString());
    EXPECT_FALSE(m.core().window()->isVisible());
}

TEST_F(StandInTest, ShutdownIsRaisedExactlyOnceWhicheverWayTheWindowCloses) {
    struct Way {
        const char* what;
        // Each entry closes the window by another route; all of them must end in the same single
        // "SHUTDOWN".
        std::function<void(OutsideModule&)> close;
    } ways[] = {
        {"EX to its key",
         [](OutsideModule& m) { m.NotifyMe(QStringLiteral("O2KFNTED"), QStringLiteral("O2KFNTED,EX")); }},
        {"EX to All", [](OutsideModule& m) { m.NotifyMe(QString(), QStringLiteral("All,EX")); }},
        {"the user", [](OutsideModule& m) { m.core().window()->close(); }},
        {"ShutDown", [](OutsideModule& m) { m.ShutDown(); }},
    };
    for (const Way& way : ways) {
        // A new module for each route, because one that has been closed has already raised its
        // "SHUTDOWN".
        OutsideModule m(QStringLiteral("O2KFNTED"), QStringLiteral("Font editor"));
        ServerLog log(m);
        ASSERT_TRUE(m.Load(0));
        way.close(m);
        // Whatever follows, no second "SHUTDOWN".
        m.NotifyMe(QString(), QStringLiteral("All,EX"));
        m.ShutDown();
        m.core().window()->close();
        // Compares the whole list, so a second "SHUTDOWN" fails the test, and so does any other
        // command raised on the way.
        EXPECT_EQ(log.sent, QStringList{QStringLiteral("O2KFNTED|SHUTDOWN")}) << way.what;
        EXPECT_EQ(slot("O2KFNTED"), QString()) << way.what;
    }
}

TEST_F(StandInTest, CommandsAreActedOnOnlyForItsOwnKeyOrAllInAnyLetterCase) {
    OutsideModule m(QStringLiteral("O2KSPCLE"), QStringLiteral("SPICE symbol editor"));
    ASSERT_TRUE(m.Load(0));
    // Each command carries its own number after AH, so the help flag shows which command was last
    // acted on. The key is compared without regard to case but as a whole: a leading blank or an
    // extra letter makes it foreign. The verb does depend on case, so "ah" does nothing.
    struct Case {
        const char* command;
        bool acts;
    } cases[] = {
        {"O2KSPCLE,AH,1", true},   {"o2kspcle,AH,2", true},   {"O2kSpcLe,AH,3", true},
        {"ALL,AH,4", true},        {"all,AH,5", true},        {"O2KSPCED,AH,6", false},
        {" O2KSPCLE,AH,7", false}, {"O2KSPCLEX,AH,8", false}, {"AH,9", false},
        {"O2KSPCLE,ah,10", false},
    };
    int expected = 0;
    for (const Case& c : cases) {
        m.NotifyMe(QStringLiteral("O2KSPCLE"), QString::fromLatin1(c.command));
        // An ignored command leaves expected as it was. After "all,AH,5" the flag is 5 and has to
        // stay 5 through the remaining five commands.
        if (c.acts) expected = QString::fromLatin1(c.command).section(QLatin1Char(','), 2).toInt();
        EXPECT_EQ(m.core().helpFlag(), expected) << c.command;
    }
    // Every command is journalled, acted on or not; an empty one is nothing.
    m.NotifyMe(QStringLiteral("X"), QString());
    // Ten commands went in as cases; the empty one adds no entry, so the last entry is still the
    // one with "ah".
    EXPECT_EQ(m.core().journal().size(), std::size(cases));
    EXPECT_EQ(m.core().journal().back().command, QStringLiteral("O2KSPCLE,ah,10"));
    EXPECT_EQ(m.core().window()->journalList().count(), static_cast<int>(std::size(cases)));
    // A foreign EX leaves the window up.
    m.NotifyMe(QStringLiteral("O2KSPCED"), QStringLiteral("O2KSPCED,EX"));
    EXPECT_TRUE(m.core().isOpen());
}

TEST_F(StandInTest, ExWhileAMessageBoxIsOpenClosesAfterTheAnswer) {
    WaveformViewerStandIn viewer;
    ServerLog log(viewer);
    ASSERT_TRUE(viewer.Load(0));
    // The busy answer "0" to a store makes the viewer show its message; an "EX" arrives while it is up.
    script
        .onMessageBox(ui::Matcher{[&](const ui::Shown& s) {
                                      EXPECT_EQ(slot("O2KDIAGR").section(',', 3), QStringLiteral("-1, 1"));
                                      viewer.NotifyMe(QString(), QStringLiteral("All,EX"));
                                      // Still open here: the "EX" is remembered and carried out
                                      // after the box has been answered, so the window does not
                                      // vanish under its own message.
                                      EXPECT_TRUE(viewer.core().isOpen());
                                      return s.text.contains(QStringLiteral("try again"));
                                  },
                                  QStringLiteral("the busy message")})
        .answer(ui::Answer::OK);
    // The store comes first, because the busy answer "0" that follows is an answer to it.
    viewer.storeInProject();
    viewer.NotifyMe(QStringLiteral("O2KDIAGR"), QStringLiteral("O2KDIAGR,DIAGR_BUSY,0"));
    EXPECT_FALSE(viewer.core().isOpen());
    // Neither the delayed close nor the "EX" that asked for it may raise a second "SHUTDOWN".
    EXPECT_EQ(log.count(QStringLiteral("O2KDIAGR|SHUTDOWN")), 1);
}

TEST_F(StandInTest, DropRecordsAreShownAfterSetDropData) {
    auto editor = createStandIn(QStringLiteral("O2KSCHED"));
    // The cast gives a plain pointer for the class's own methods; editor keeps the ownership and
    // has to outlive it.
    auto* sched = qobject_cast<EditorStandIn*>(editor.get());
    ASSERT_NE(sched, nullptr);
    ASSERT_TRUE(sched->Load(0));
    // The flags 1 | 2 are shown as their sum, 3, and a record with no library path is shown as
    // "(project)".
    const std::vector<com::BwrSearchResult> records = {
        {1 | 2, QStringLiteral("7400"), QStringLiteral("/lib/ttl.lib")}, {4, QStringLiteral("R"), QString()}};
    sched->SetDropData(records);
    EXPECT_EQ(sched->core().dropRecords(), records);
    QListWidget& list = sched->core().window()->records();
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("3  7400  /lib/ttl.lib"));
    EXPECT_EQ(list.item(1)->text(), QStringLiteral("4  R  (project)"));

    // SetDropData stores and lists the records but does not count as a Send To; sentRecords fills
    // when "SENDTO" arrives.
    EXPECT_TRUE(sched->sentRecords().empty());
    // Nothing is connected to NotifyServer in this test, so the records taken over are those that
    // SetDropData left.
    sched->NotifyMe(QStringLiteral("O2KSCHED"), QStringLiteral("O2KSCHED,SENDTO"));
    EXPECT_EQ(sched->sentRecords(), records);
    EXPECT_TRUE(sched->core().window()->info().text().contains(QStringLiteral("7400, R")));
}

TEST_F(StandInTest, EditorsShowTheCurrentCircuitAndPageOnUpAndAddPage) {
    auto made = createStandIn(QStringLiteral("O2KLAYED"));
    auto* editor = qobject_cast<EditorStandIn*>(made.get());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->Load(0));
    editor->NotifyMe(QStringLiteral("O2KLAYED"), QStringLiteral("O2KLAYED,UP"));
    EXPECT_EQ(editor->shownCircuit(), QStringLiteral("MAINHIER"));
    EXPECT_EQ(editor->shownPage(), QStringLiteral("MAINPAGE"));

    const int32_t page = DB_CreatePage(0, "SECOND");
    ASSERT_NE(page, 0);
    // The new page is made current explicitly, since the editor shows the project's current page
    // and not the newest one.
    DB_SetCurPage(page);
    // For this key "ADDPAGE" creates nothing: the editor reads the current page again, hence
    // "SECOND" and not a "PAGE<n>" name.
    editor->NotifyMe(QStringLiteral("O2KLAYED"), QStringLiteral("O2KLAYED,ADDPAGE"));
    EXPECT_EQ(editor->shownPage(), QStringLiteral("SECOND"));
    EXPECT_EQ(editor->core().window()->info().text(), QStringLiteral("Circuit: MAINHIER\nPage: SECOND"));
}

TEST_F(StandInTest, LibraryExplorerButtonsRaiseNewPartAndNewPad) {
    auto made = createStandIn(QStringLiteral("O2KEXPLR"));
    auto* explorer = qobject_cast<LibraryExplorerStandIn*>(made.get());
    ASSERT_NE(explorer, nullptr);
    ServerLog log(*explorer);
    ASSERT_TRUE(explorer->Load(0));
    // The buttons are found by object name, and they exist once Load has built the window.
    testkit::click(explorer->core().window()->findChild<QPushButton*>(QStringLiteral("newPart")));
    testkit::click(explorer->core().window()->findChild<QPushButton*>(QStringLiteral("newPadstack")));
    EXPECT_EQ(log.sent, (QStringList{QStringLiteral("O2KEXPLR|NEWPART"), QStringLiteral("O2KEXPLR|NEWPAD")}));
}

TEST_F(StandInTest, LibraryEditorShowsItsMode) {
    auto made = createStandIn(QStringLiteral("O2KLIBED"));
    auto* libed = qobject_cast<LibraryEditorStandIn*>(made.get());
    ASSERT_NE(libed, nullptr);
    // The host calls through ModuleClass.
    com::ModuleClass& asModule = *made;
    // The first argument is the window mode and the second the editor mode, here 2 for "NEWPAD".
    ASSERT_TRUE(asModule.Load(0, QVariant(2)));
    EXPECT_EQ(libed->editorMode(), 2);
    EXPECT_EQ(libed->core().window()->info().text(), QStringLiteral("Mode: 2 NEWPAD"));
    // A Load without the second argument puts the editor mode back to 0; the 2 of the previous
    // Load is not kept.
    ASSERT_TRUE(asModule.Load(1));
    EXPECT_EQ(libed->editorMode(), 0);
}

TEST_F(StandInTest, EveryOutsideKeyIsRegisteredAndMakesItsClass) {
    com::ModuleFactory& factory = com::ModuleFactory::instance();
    if (!standInsEnabled()) {  // built without them: the host finds these keys not startable
        EXPECT_EQ(registerOutsideStandIns(factory), 0);
        EXPECT_FALSE(factory.isRegistered(QStringLiteral("O2KSCHED")));
        return;
    }
    // The count must equal the size of the key table, so a key whose factory was not registered
    // shows up here.
    ASSERT_EQ(registerOutsideStandIns(factory), static_cast<int>(outsideKeys().size()));
    for (const auto& k : outsideKeys()) {
        const QString key = QString::fromLatin1(k.key);
        // Asks with the key in lower case and expects moduleKey to give the table's spelling, so
        // the lookup must ignore case.
        auto m = factory.create(key.toLower());
        ASSERT_NE(m, nullptr) << k.key;
        EXPECT_EQ(m->moduleKey(), key);
        EXPECT_TRUE(com::isClassOfKey(*m, key)) << m->className().toStdString();
        EXPECT_FALSE(QString::fromLatin1(k.name).contains(u','))
            << "a comma in the caption shifts the state fields";
    }
    EXPECT_EQ(factory.create(QStringLiteral("O2KSCHED"))->className(), QStringLiteral("clsOxlsched"));
    // The casts go to the interface classes of the two viewers, so a plain OutsideModule under
    // these keys would fail.
    EXPECT_NE(qobject_cast<com::WaveformViewerModule*>(factory.create(QStringLiteral("O2KDIAGR")).get()),
              nullptr);
    EXPECT_NE(qobject_cast<com::PageViewerModule*>(factory.create(QStringLiteral("O2KSCHVIEWER")).get()),
              nullptr);
    EXPECT_NE(qobject_cast<TextViewerStandIn*>(factory.create(QStringLiteral("O2KSPCVR")).get()), nullptr);
    EXPECT_EQ(factory.create(QStringLiteral("O2KLSTGN")), nullptr);
    EXPECT_EQ(factory.create(QStringLiteral("O2KCONVT")), nullptr);
    for (const auto& k : outsideKeys()) factory.unregisterClass(QString::fromLatin1(k.key));
}

TEST_F(StandInTest, CollectionDeliveryClosesEveryStandInOnceAndSurvivesTheirShutdown) {
    com::ModuleCollection collection;
    QStringList shutdowns;
    for (const char* key : {"O2KSCHED", "O2KDIAGR", "O2KSPCVR", "O2KSCHVIEWER", "O2KTFMST"}) {
        auto m = createStandIn(QString::fromLatin1(key));
        ASSERT_TRUE(m->Load(0));
        const QString collectionKey = QStringLiteral("mw_") + QString::fromLatin1(key);
        // The host's handler releases the module on its "SHUTDOWN", inside the delivery loop.
        QObject::connect(m.get(), &com::ModuleClass::NotifyServer,
                         [&, collectionKey](const QString& a, const QString& c) {
                             if (c == u"SHUTDOWN") {
                                 shutdowns << a;
                                 // Removes the module while it is still handling the "EX" and
                                 // while notifyAll is walking the collection. Both have to cope
                                 // with that, as the local m no longer holds the module by then.
                                 collection.remove(collectionKey);
                             }
                         });
        collection.add(collectionKey, m);
    }
    collection.notifyAll(QString(), QStringLiteral("All,EX"));
    // The order is that in which the modules were added. A module skipped because of a removal
    // during the walk would be missing here, and one delivered twice could appear twice.
    EXPECT_EQ(shutdowns,
              (QStringList{QStringLiteral("O2KSCHED"), QStringLiteral("O2KDIAGR"), QStringLiteral("O2KSPCVR"),
                           QStringLiteral("O2KSCHVIEWER"), QStringLiteral("O2KTFMST")}));
    EXPECT_EQ(collection.count(), 0);
    // No event loop runs in the test, so objects given to deleteLater are deleted here and not
    // left over.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(StandInTest, LanguageCommandReReadsTheCaptionAndPrintManagerShowsThePage) {
    auto made = createStandIn(QStringLiteral("O2KPRNMG"));
    ASSERT_TRUE(made->Load(0));
    auto* prn = qobject_cast<PrintManagerStandIn*>(made.get());
    ASSERT_NE(prn, nullptr);
    // No "UP" has been sent: the print manager fills in circuit and page during Load.
    EXPECT_EQ(prn->core().window()->info().text(), QStringLiteral("Circuit: MAINHIER\nPage: MAINPAGE"));
    // Any other caption will do; it shows that LZ really sets the title again and does not just
    // leave it alone.
    prn->core().window()->setWindowTitle(QStringLiteral("changed"));
    made->NotifyMe(QString(), QStringLiteral("All,LZ"));
    EXPECT_EQ(prn->core().window()->windowTitle(), QStringLiteral("Print manager - O2KPRNMG (stand-in)"));
    // The slot must carry the restored caption too, since the host reads the module's state from
    // there.
    EXPECT_TRUE(slot("O2KPRNMG").startsWith(QStringLiteral("Print manager - O2KPRNMG (stand-in),")));
    made->ShutDown();
}

}  // namespace
}  // namespace oxl::outside
