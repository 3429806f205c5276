// Searches through the window over the sample libraries, generated libraries in the temporary library
// folder and the open design.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "browser/tests/browser_fixture.h"
#include "browser/tests/library_writer.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/inifile.h"
#include "platform/testkit/env_guard.h"
#include "shared/services/module_state.h"

namespace oxl::browser::test {
namespace {

// What a search must leave as it found it: the design's maps and its current circuit.
struct DesignSnapshot {
    int32_t parts = OM_GetCount(DB_DeviceMap());
    int32_t symbols = OM_GetCount(DB_SymbMap());
    int32_t circuit = DB_CurHier();
    bool operator==(const DesignSnapshot&) const = default;
};

bool browserBusy() {
    shared::AppState st;
    return shared::ParseModuleStateText(shared::KernelString(QStringLiteral("O2KBRWSR")), st) && st.anyBusy();
}

TEST_F(BrowserTest, PartSearchListsFoundPartsWithColumnsAndProjectStatus) {
    const int32_t nand = addPart(QStringLiteral("7400"));
    const int32_t symbol = addSymbol(QStringLiteral("NAND2"), 1);
    ASSERT_NE(C_CreateComponent(0, "U1", 1, nand, symbol, 0, 0, 0, 0), 0);
    const int32_t second = addCircuit(QStringLiteral("SECOND"));
    ASSERT_TRUE(DB_SetCurHier(second));
    const DesignSnapshot before;
    ASSERT_TRUE(startFromTask());

    findNow(0, QStringLiteral("74*"));
    EXPECT_EQ(listedNames(0),
              (QStringList{QStringLiteral("7400"), QStringLiteral("7404"), QStringLiteral("7474")}));
    EXPECT_EQ(rowTexts(0, 1).mid(0, 6),
              (QStringList{QStringLiteral("7400"), QStringLiteral("SAMPLE.PART"),
                           QStringLiteral("Quad two-input NAND gate"), QStringLiteral("NAND2"),
                           QStringLiteral("DIP14"), QStringLiteral("Through hole")}));
    EXPECT_EQ(state().PartResults[1].Status, 6);  // held and used by the project
    EXPECT_EQ(state().PartResults[2].Status, 0);
    EXPECT_EQ(window()->staMessage->panel(QStringLiteral("MSG1"))->Text(),
              QStringLiteral(" 3 Part(s) found "));
    EXPECT_EQ(DesignSnapshot(), before);
    EXPECT_FALSE(browserBusy());
    EXPECT_TRUE(window()->cmdFindNow->isVisible());

    // A second search appends in the next colour; the count is the latest search's.
    findNow(0, QStringLiteral("7404"));
    EXPECT_EQ(listedNames(0).size(), 4);
    EXPECT_EQ(window()->staMessage->panel(QStringLiteral("MSG1"))->Text(),
              QStringLiteral(" 1 Part(s) found "));
    EXPECT_NE(window()->resultList(0)->ItemAt(4)->ForeColor(0),
              window()->resultList(0)->ItemAt(1)->ForeColor(0));

    // The selected rows become drop records for other modules.
    window()->resultList(0)->ItemAt(1)->setSelected(true);
    std::vector<com::BwrSearchResult> dropped;
    QObject receiver;
    QObject::connect(browser(), &com::ModuleClass::LoadDropData, &receiver,
                     [&](const std::vector<com::BwrSearchResult>& d) { dropped = d; });
    window()->BuildUploadList(0);
    window()->OLESetDropData();
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[1].Status, 6);
    EXPECT_EQ(dropped[1].Library, libDir() + QStringLiteral("/SAMPLE.PART"));
}

// The paths the browser builds from its folders name files as this system names them, whether the settings
// keep a folder as this system names it (with or without a closing "/") or in the older stored form with a
// drive and "\\": a drop record's Library is the library file as it is spelled on disk, and it holds the
// record's Name; the registered-type profile and the element profile are found in the system folder.
TEST_F(BrowserTest, DropRecordsAndProfilesNameTheirFilesAsThisSystemNamesThem) {
    // The library kept on disk in other letters than the search list names it.
    ASSERT_TRUE(
        QFile::rename(libDir() + QStringLiteral("/SAMPLE.PART"), libDir() + QStringLiteral("/Sample.part")));
    testkit::EnvGuard env;
    env.set("OXLEN_DRIVE_Q", QFile::encodeName(root));
    const struct {
        const char* label;
        QString lib, sys;
    } cases[] = {
        {"as this system names them", libDir(), sysDir()},
        {"with a closing separator", libDir() + u'/', sysDir() + u'/'},
        {"stored with a drive", QStringLiteral("Q:\\LIB"), QStringLiteral("q:\\SYS\\")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto ini = compat::IniFile::open(settingsPath());
        ASSERT_TRUE(ini->write(QStringLiteral("Oxlen2K"), QStringLiteral("LibDir"), c.lib));
        ASSERT_TRUE(ini->write(QStringLiteral("Oxlen2K"), QStringLiteral("SysDir"), c.sys));
        ASSERT_TRUE(startFromTask());
        EXPECT_EQ(state().RegTypeProfilePath, sysDir() + QStringLiteral("/O2KBRWSR.ini"));
        EXPECT_TRUE(state().ElementProfileValid) << "the element profile of the system folder was read";
        EXPECT_GT(state().ElementCodes.size(), 1u);

        findNow(0, QStringLiteral("7404"));
        ASSERT_EQ(listedNames(0), QStringList{QStringLiteral("7404")});
        window()->resultList(0)->ItemAt(1)->setSelected(true);
        std::vector<com::BwrSearchResult> dropped;
        QObject receiver;
        QObject::connect(browser(), &com::ModuleClass::LoadDropData, &receiver,
                         [&](const std::vector<com::BwrSearchResult>& d) { dropped = d; });
        window()->BuildUploadList(0);
        window()->OLESetDropData();
        ASSERT_EQ(dropped.size(), 2u);
        EXPECT_EQ(dropped[1].Library, libDir() + QStringLiteral("/Sample.part"));
        EXPECT_TRUE(QFileInfo(dropped[1].Library).isFile());
        // The file named holds the record's part.
        const int32_t lib =
            E_OpenLibrary(QFile::encodeName(dropped[1].Library).constData(), "OxlenDLL20", -1);
        ASSERT_GT(lib, 0);
        EXPECT_GT(E_OpenLibToRead(lib, compat::toAnsi(dropped[1].Name).constData()), 0);
        E_CloseLibrary(lib);
        host->RouteCommand(QStringLiteral("O2KBRWSR"), QStringLiteral("O2KBRWSR,EX"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(BrowserTest, SymbolPackageAndPadstackSearchesAndTheProjectLibrary) {
    const int32_t dip = addSymbol(QStringLiteral("DIP14"), 2);
    addSymbol(QStringLiteral("NANDPRJ"), 1);
    addSymbol(QStringLiteral("#BULLET1"), 1);
    addPart(QStringLiteral("PRJ1"), QStringLiteral("SOT23"));
    ASSERT_NE(L_CreateComponent(0, "U9", 0, 0, dip, 0, 0, 0, 0), 0);
    ASSERT_TRUE(startFromTask());

    findNow(1, QStringLiteral("NAND*"));
    EXPECT_EQ(listedNames(1), QStringList{QStringLiteral("NAND2")});
    findNow(2, QStringLiteral("D*"));
    EXPECT_EQ(listedNames(2), QStringList{QStringLiteral("DIP14")});
    EXPECT_EQ(state().PackageResults[1].Status, 6);  // the project's package, used by a layout component
    findNow(3, QStringLiteral("TH*"));
    EXPECT_EQ(listedNames(3), (QStringList{QStringLiteral("TH130R70"), QStringLiteral("TH150R80"),
                                           QStringLiteral("TH150S80")}));
    EXPECT_EQ(state().PadstackResults[1].Status, 0);

    window()->tabBrowser->setTab(0);
    window()->cmdNewSearch->click();
    findNow(0, QStringLiteral("*"), QStringLiteral("[PROJECT LIBRARY]"));
    EXPECT_EQ(listedNames(0), QStringList{QStringLiteral("PRJ1")});
    EXPECT_EQ(state().PartResults[1].Status, 2);
    EXPECT_EQ(state().PartResults[1].Library, QStringLiteral("Project Library"));
    ASSERT_EQ(state().PartResults.size(), 2u);
    EXPECT_EQ(state().PartResults[1].Package, QStringLiteral("SOT23"));
    window()->tabBrowser->setTab(1);
    window()->cmdNewSearch->click();
    findNow(1, QStringLiteral("*"), QStringLiteral("[project library]"));
    EXPECT_EQ(listedNames(1), QStringList{QStringLiteral("NANDPRJ")});  // bullets are never listed
    findNow(3, QStringLiteral("*"), QStringLiteral("[PROJECT LIBRARY]"));
    EXPECT_EQ(state().PadstackResults.size(), 4u);  // the earlier three; padstacks have no project search
}

TEST_F(BrowserTest, FindInListConditionsMatchCaseAndNumericSearch) {
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    findNow(0, QStringLiteral("*"));
    const int all = static_cast<int>(listedNames(0).size());
    ASSERT_GT(all, 10);
    setCriterion(0, 1, QStringLiteral("BC*"));
    w->cmdFindInList->click();
    EXPECT_EQ(listedNames(0),
              (QStringList{QStringLiteral("BC547"), QStringLiteral("BC557"), QStringLiteral("BC847")}));

    w->cmdNewSearch->click();
    setCriterion(0, 5, QStringLiteral("TO92"));  // package
    w->chkSearchCond->setChecked(false);         // any condition
    findNow(0, QStringLiteral("74*"));
    EXPECT_EQ(listedNames(0),
              (QStringList{QStringLiteral("7400"), QStringLiteral("7404"), QStringLiteral("7474"),
                           QStringLiteral("BC547"), QStringLiteral("BC557")}));
    w->cmdNewSearch->click();
    w->chkSearchCond->setChecked(true);
    setCriterion(0, 5, QStringLiteral("TO92"));
    findNow(0, QStringLiteral("BC*"));
    EXPECT_EQ(listedNames(0), (QStringList{QStringLiteral("BC547"), QStringLiteral("BC557")}));

    w->cmdNewSearch->click();
    w->MatchCase->setChecked(true);
    findNow(0, QStringLiteral("r*"), QStringLiteral("[all libraries]"));
    EXPECT_TRUE(listedNames(0).isEmpty());
    findNow(0, QStringLiteral("R1*"), QStringLiteral("sample.part"));  // library names compare without case
    EXPECT_EQ(listedNames(0),
              (QStringList{QStringLiteral("R100K"), QStringLiteral("R10K"), QStringLiteral("R1K")}));
    w->MatchCase->setChecked(false);

    w->cmdNewSearch->click();
    w->chkIntelli->setChecked(true);
    findNow(0, QStringLiteral("SN74LS00N"));
    EXPECT_EQ(listedNames(0), QStringList{QStringLiteral("7400")});
    w->chkIntelli->setChecked(false);

    w->cmdNewSearch->click();
    findNow(0, QStringLiteral("  "));
    EXPECT_EQ(w->staMessage->panel(QStringLiteral("MSG1"))->Text(), QStringLiteral("Name Field Empty"));
}

TEST_F(BrowserTest, DamagedAndMissingLibrariesAreReportedAndTheSearchGoesOn) {
    copySample(QStringLiteral("SAMPLE.PART"), QStringLiteral("COPY.PART"));
    copySample(QStringLiteral("SAMPLE.SYMBOL"), QStringLiteral("WRONG.PART"));
    QFile damaged(libDir() + QStringLiteral("/DAMAGED.PART"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray("OxlenDLL20\0\0\x14\0\0\0\xff\xff\xff\x7f", 20));
    damaged.close();
    writeSettings(
        {{QStringLiteral("DEVLIBS"),
          {QStringLiteral("SAMPLE.PART"), QStringLiteral("MISSING.PART"), QStringLiteral("DAMAGED.PART"),
           QStringLiteral("WRONG.PART"), QStringLiteral("copy.part")}}});
    ASSERT_TRUE(startFromTask());
    const DesignSnapshot before;
    script.onMessageBox(containing(QStringLiteral("MISSING.PART not found"))).answer(ui::Answer::OK);
    script.onMessageBox(containing(QStringLiteral("DAMAGED.PART"))).answer(ui::Answer::OK);
    script.onMessageBox(containing(QStringLiteral("WRONG.PART"))).answer(ui::Answer::OK);
    findNow(0, QStringLiteral("7400"));
    EXPECT_EQ(listedNames(0), (QStringList{QStringLiteral("7400"), QStringLiteral("7400")}));
    EXPECT_EQ(state().PartResults[2].Library, QStringLiteral("copy.part"));
    EXPECT_EQ(DesignSnapshot(), before);
    EXPECT_FALSE(browserBusy());
}

// An empty library says it is empty, one of two gigabytes (sparse: no disk taken) names its size; neither
// is read, and the search goes on to the next library.
TEST_F(BrowserTest, EmptyAndHugeLibrariesAreNamedWithTheirSize) {
    copySample(QStringLiteral("SAMPLE.PART"), QStringLiteral("COPY.PART"));
    QFile empty(libDir() + QStringLiteral("/EMPTY.PART")), huge(libDir() + QStringLiteral("/HUGE.PART"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(2) << 30));
    huge.close();
    writeSettings(
        {{QStringLiteral("DEVLIBS"),
          {QStringLiteral("EMPTY.PART"), QStringLiteral("HUGE.PART"), QStringLiteral("COPY.PART")}}});
    ASSERT_TRUE(startFromTask());
    script
        .onMessageBox(containing(QStringLiteral("Can't open library: ") + empty.fileName() +
                                 QStringLiteral(" (the file is empty)")))
        .answer(ui::Answer::OK);
    script
        .onMessageBox(containing(QStringLiteral("Can't open library: ") + huge.fileName() +
                                 QStringLiteral(" (the file is too large (2147483648 bytes))")))
        .answer(ui::Answer::OK);
    findNow(0, QStringLiteral("7400"));
    EXPECT_EQ(listedNames(0), QStringList{QStringLiteral("7400")});
    EXPECT_FALSE(browserBusy());
}

// What a search read of a library is kept for the next search only while the file is unchanged: a library
// rewritten, damaged or removed between two searches is read again, and nothing of its old contents is
// listed.
TEST_F(BrowserTest, ASearchAfterALibraryChangedFindsWhatTheFileHoldsNow) {
    const QString path = libDir() + QStringLiteral("/CHANGE.PART");
    ASSERT_TRUE(writePartLibrary(path, {{"OLD1", partThird("DIP14", "Old part", "Logic", "NAND2")},
                                        {"OLD2", partThird("SO8", "Old part", "Logic", "NAND2")}}));
    writeSettings({{QStringLiteral("DEVLIBS"), {QStringLiteral("CHANGE.PART")}}});
    ASSERT_TRUE(startFromTask());
    // A new search lists only what it finds.
    auto search = [&](const QString& name) {
        window()->cmdNewSearch_Click();
        findNow(0, name);
        return listedNames(0);
    };
    EXPECT_EQ(search(QStringLiteral("OLD*")), (QStringList{QStringLiteral("OLD1"), QStringLiteral("OLD2")}));
    // Kept: the same rows again.
    EXPECT_EQ(search(QStringLiteral("OLD2")), QStringList{QStringLiteral("OLD2")});

    ASSERT_TRUE(writePartLibrary(path, {{"NEW1", partThird("SOT23", "New part", "Logic", "NAND2")}}));
    EXPECT_EQ(search(QStringLiteral("OLD*")), QStringList());
    EXPECT_EQ(search(QStringLiteral("NEW*")), QStringList{QStringLiteral("NEW1")});
    ASSERT_EQ(state().PartResults.size(), 2u);
    EXPECT_EQ(state().PartResults[1].Package, QStringLiteral("SOT23"));

    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write(QByteArray("OxlenDLL20\0\0\x14\0\0\0\x01\0\0\0", 20));
    damaged.close();
    script.onMessageBox(containing(QStringLiteral("CHANGE.PART"))).answer(ui::Answer::OK);
    EXPECT_EQ(search(QStringLiteral("*")), QStringList());
    EXPECT_FALSE(browserBusy());
}

TEST_F(BrowserTest, StopEndsABigSearchBeforeTheNextLibraryAndKeepsTheRows) {
    QStringList libs;
    for (int l = 0; l < 16; ++l) {
        std::vector<LibraryPart> parts;
        for (int p = 0; p < 4000; ++p)
            parts.push_back({"BIG" + std::to_string(l) + "_" + std::to_string(p),
                             partThird("DIP14", "Generated part", "Logic", "NAND2")});
        const QString name = QStringLiteral("BIG%1.PART").arg(l);
        ASSERT_TRUE(writePartLibrary(libDir() + u'/' + name, parts));
        libs << name;
    }
    writeSettings({{QStringLiteral("DEVLIBS"), libs}});
    ASSERT_TRUE(startFromTask());
    const DesignSnapshot before;
    frmO32_LibBrowser* w = window();
    bool busySeen = false, othersDisabled = false;
    QSet<QString> listedAtStop;
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (state().PartResults.size() <= 1 || !w->cmdStop->isVisible()) return;
        for (size_t i = 1; i < state().PartResults.size(); ++i)
            listedAtStop << state().PartResults[i].Library;
        busySeen = browserBusy();
        othersDisabled = !w->cmdNewSearch->isEnabled() && w->cmdStop->isEnabled();
        w->cmdStop->click();
        stopper.stop();
    });
    stopper.start(1);
    findNow(0, QStringLiteral("BIG*"));
    stopper.stop();
    EXPECT_TRUE(busySeen);
    EXPECT_TRUE(othersDisabled);
    const int found = static_cast<int>(state().PartResults.size()) - 1;
    EXPECT_GT(found, 0);
    EXPECT_LT(found, 16 * 4000);
    EXPECT_EQ(w->resultList(0)->ItemCount(), found);  // every record found is listed
    QSet<QString> searched;
    for (size_t i = 1; i < state().PartResults.size(); ++i) searched << state().PartResults[i].Library;
    // Nothing after the library in hand when Stop was pressed (a fast search may have finished
    // libraries before it).
    EXPECT_TRUE(searched.contains(listedAtStop));
    EXPECT_LE(searched.size(), listedAtStop.size() + 1);
    EXPECT_LT(searched.size(), 16);
    EXPECT_FALSE(browserBusy());
    EXPECT_FALSE(w->StopRequested);
    EXPECT_TRUE(w->cmdNewSearch->isEnabled());
    EXPECT_EQ(DesignSnapshot(), before);
}

}  // namespace
}  // namespace oxl::browser::test

namespace oxl::browser::test {
namespace {

TEST_F(BrowserTest, ColumnsFollowTheDisplayOptionsAlsoWhenTheListIsShort) {
    ASSERT_TRUE(startFromTask());
    // Two entries where parts have twelve columns: the positions it does not hold stay hidden.
    state().DisplayOptions[0] = {DisplayOption{}, DisplayOption{-1, QStringLiteral("Library")},
                                 DisplayOption{0, QStringLiteral("Description")}};
    window()->cmdNewSearch->click();
    findNow(0, QStringLiteral("7400"));
    EXPECT_EQ(window()->resultList(0)->columnCount(), 2);
    EXPECT_EQ(rowTexts(0, 1), (QStringList{QStringLiteral("7400"), QStringLiteral("SAMPLE.PART")}));
}

}  // namespace
}  // namespace oxl::browser::test
