// The result lists' mouse and the alias search, through the window and the main program's host: the count
// of selected rows, the pop-up menus and the tools they enable, the symbol sub-menu, column sort, dragging
// rows out in the kind's library format, and the aliases of a part, a symbol and a package.
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTest>

#include "browser/data/maintenance.h"
#include "browser/dialogs/frmSimulation.h"
#include "browser/tests/browser_fixture.h"
#include "browser/tests/library_writer.h"
#include "main/host/main_services.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/forms/controls/data_object.h"
#include "platform/outside/viewer_window.h"
#include "shared/services/module_state.h"

namespace oxl::browser::test {
namespace {

QString status(frmO32_LibBrowser* w) {
    return w->staMessage->panel(QStringLiteral("MSG1"))->Text();
}

void selectRows(forms::ListView* list, std::initializer_list<int> rows) {
    list->selectionModel()->setCurrentIndex(list->ItemAt(*rows.begin())->index(),
                                            QItemSelectionModel::NoUpdate);
    list->clearSelection();
    for (int r : rows) list->ItemAt(r)->setSelected(true);
}

bool toolEnabled(frmO32_LibBrowser* w, const char* name) {
    forms::Tool* t = w->atvBrowser->findTool(QString::fromLatin1(name));
    return t && t->enabled();
}

class ResultListTest : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        // A second part library: two parts that can stand in for 7400, one on another package, one with
        // two symbols.
        ASSERT_TRUE(writePartLibrary(libDir() + QStringLiteral("/ALIAS.PART"),
                                     {{"74LS00", partThird("DIP14", "Quad NAND", "Logic", "NAND2")},
                                      {"74HC00", partThird("DIP14", "Quad NAND CMOS", "Logic", "NAND2")},
                                      {"7400", partThird("DIP14", "Same name", "Logic", "NAND2")},
                                      {"SN7400D", partThird("SO14", "Quad NAND SMD", "Logic", "NAND2")},
                                      {"74MIX", partThird("DIP14", "Gates", "Logic", "NAND2,INV")}}));
        writeSettings(
            {{QStringLiteral("DEVLIBS"), {QStringLiteral("SAMPLE.PART"), QStringLiteral("ALIAS.PART")}}});
    }
};

TEST_F(ResultListTest, FindAliasAddsThePartsOfTheSamePackageAndSymbolsInANewColour) {
    const int32_t held = addPart(QStringLiteral("74HC00"));
    ASSERT_GT(held, 0);
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    findNow(0, QStringLiteral("7400"), QStringLiteral("SAMPLE.PART"));
    ASSERT_EQ(listedNames(0), QStringList{QStringLiteral("7400")});
    const int colourBefore = w->ColourIndex[0];
    selectRows(w->resultList(0), {1});
    w->tabBrowser->setTab(2);
    w->RunBrowserTool(QStringLiteral("ATB_PartFindAlias"));
    // 7400 of the other library has the selected part's name; SN7400D another package.
    EXPECT_EQ(listedNames(0), (QStringList{QStringLiteral("7400"), QStringLiteral("74HC00"),
                                           QStringLiteral("74LS00"), QStringLiteral("74MIX")}));
    EXPECT_EQ(status(w), QStringLiteral(" 3 Part Alias(s) found "));
    EXPECT_EQ(w->tabBrowser->Tab(), 0);
    EXPECT_EQ(w->ColourIndex[0], colourBefore + 1);
    EXPECT_EQ(state().PartResults[2].Status, 2);  // held by the project, unused
    EXPECT_EQ(state().PartResults[3].Status, 0);
    EXPECT_EQ(state().PartResults[2].Library, QStringLiteral("ALIAS.PART"));
    EXPECT_FALSE(IsModuleBusy(state(), QStringLiteral("O2KBRWSR")));
    EXPECT_TRUE(w->cmdFindNow->isVisible());
}

TEST_F(ResultListTest, FindAliasComparesEachPartsWholePackageFirstReadAndKept) {
    // Packages that hold the selected part's package "DIP14" in part, across two neighbours, or as one of
    // several.
    ASSERT_TRUE(
        writePartLibrary(libDir() + QStringLiteral("/EDGE.PART"),
                         {{"E1", partThird("XDIP", "Ends like the package's start", "Logic", "NAND2")},
                          {"E2", partThird("14", "Its neighbour ends it", "Logic", "NAND2")},
                          {"E3", partThird("DIP14X", "Holds the package", "Logic", "NAND2")},
                          {"E4", partThird("DIP14,SO14", "First of two", "Logic", "NAND2")},
                          {"E5", partThird("SO14,DIP14", "Second of two", "Logic", "NAND2")},
                          {"E6", partThird("", "DIP14 in the description", "Logic", "NAND2")},
                          {"E7", partThird("DIP", "14 after the blank", "Logic", "NAND2")},
                          {"E8", partThird("DIP14", "The package", "Logic", "NAND2")},
                          {"E9", partThird("DIP14", "Another symbol", "Logic", "INV")}}));
    writeSettings(
        {{QStringLiteral("DEVLIBS"), {QStringLiteral("SAMPLE.PART"), QStringLiteral("EDGE.PART")}}});
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    const QStringList aliases{QStringLiteral("E4"), QStringLiteral("E5"), QStringLiteral("E8")};
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "libraries read before" : "first read");
        if (!kept) w->libraryInfo.clear();
        w->cmdNewSearch_Click();
        findNow(0, QStringLiteral("7400"), QStringLiteral("SAMPLE.PART"));
        ASSERT_EQ(listedNames(0), QStringList{QStringLiteral("7400")});
        selectRows(w->resultList(0), {1});
        w->RunBrowserTool(QStringLiteral("ATB_PartFindAlias"));
        EXPECT_EQ(listedNames(0), QStringList{QStringLiteral("7400")} + aliases);
        EXPECT_EQ(status(w), QStringLiteral(" 3 Part Alias(s) found "));
    }
}

TEST_F(ResultListTest, SearchesAndAliasesOverLibrariesReadForAnotherNameListWhatFirstReadsList) {
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    // Every row's texts, one string a row.
    auto listed = [&] {
        std::vector<std::string> rows;
        for (int i = 1; i <= w->resultList(0)->ItemCount(); ++i)
            rows.push_back(rowTexts(0, i).join(u'|').toStdString());
        return rows;
    };
    // Each search as the searches before it left the libraries read (for another name, a name it narrows,
    // no name at all, with a package), then as the first search of a session.
    struct Step {
        const char* name;
        const char* package;
    };
    for (const Step& s : {Step{"74*", ""}, Step{"7404", ""}, Step{"74*", ""}, Step{"r1*", ""},
                          Step{"*74*", ""}, Step{"7*", "DIP14"}, Step{"74*", ""}, Step{"*", ""}}) {
        SCOPED_TRACE(s.name);
        std::vector<std::string> rows[2];
        for (const bool first : {false, true}) {
            if (first) w->libraryInfo.clear();
            w->cmdNewSearch->click();
            setCriterion(0, 5, QString::fromLatin1(s.package));
            findNow(0, QString::fromLatin1(s.name));
            rows[first] = listed();
        }
        EXPECT_FALSE(rows[0].empty());
        EXPECT_EQ(rows[0], rows[1]);
    }
    // The aliases of 7400 just after a search for its name alone, and from libraries read by the alias
    // search itself.
    std::vector<std::string> aliases[2];
    for (const bool first : {false, true}) {
        w->cmdNewSearch->click();
        setCriterion(0, 5, QString());
        findNow(0, QStringLiteral("7400"));
        ASSERT_EQ(listedNames(0), (QStringList{QStringLiteral("7400"), QStringLiteral("7400")}));
        if (first) w->libraryInfo.clear();
        selectRows(w->resultList(0), {1});
        w->RunBrowserTool(QStringLiteral("ATB_PartFindAlias"));
        aliases[first] = listed();
    }
    EXPECT_EQ(aliases[0], aliases[1]);
    EXPECT_EQ(listedNames(0),
              (QStringList{QStringLiteral("7400"), QStringLiteral("7400"), QStringLiteral("74HC00"),
                           QStringLiteral("74LS00"), QStringLiteral("74MIX")}));
}

TEST_F(ResultListTest, UsedByPartListsThePartsOfASymbolOrPackageAndSeveralPartsRefuse) {
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    findNow(1, QStringLiteral("INV"));
    ASSERT_EQ(listedNames(1), QStringList{QStringLiteral("INV")});
    selectRows(w->resultList(1), {1});
    w->RunBrowserTool(QStringLiteral("ATB_AllLib"));
    EXPECT_EQ(listedNames(0), (QStringList{QStringLiteral("7404"), QStringLiteral("74MIX")}));
    EXPECT_EQ(listedNames(1), QStringList{QStringLiteral("INV")});  // the symbol list stays
    EXPECT_EQ(w->tabBrowser->Tab(), 0);

    // Named library: only the library of the part grid's Library row.
    findNow(2, QStringLiteral("SO*"));
    w->tabBrowser->setTab(2);
    w->ogrdPartSearchOptions->setTextMatrix(2, 1, QStringLiteral("ALIAS.PART"));
    const QStringList before = listedNames(0);
    w->tabBrowser->setTab(2);
    forms::ListView* packages = w->resultList(2);
    for (int i = 1; i <= packages->ItemCount(); ++i)
        if (packages->ItemAt(i)->Text() == u"SOT23") selectRows(packages, {i});
    w->RunBrowserTool(QStringLiteral("ATB_NamedLib"));
    EXPECT_EQ(listedNames(0), before);  // ALIAS.PART has no SOT23 part
    EXPECT_EQ(status(w), QStringLiteral(" 0 Part Alias(s) found "));

    // Several part rows: the alias search does not run and says why.
    selectRows(w->resultList(0), {1, 2});
    w->RunBrowserTool(QStringLiteral("ATB_PartFindAlias"));
    EXPECT_EQ(listedNames(0), before);
    EXPECT_TRUE(status(w).contains(QStringLiteral("one part")));
}

TEST_F(ResultListTest, RightClickCountsTheSelectionAndEnablesTheOneRowTools) {
    shared::SetKernelString(QStringLiteral("MW_O2KSCHED"), QStringLiteral("1"));
    shared::SetKernelString(QStringLiteral("MW_O2KLAYED"), QString());
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    findNow(0, QStringLiteral("74*"));
    forms::ListView* list = w->resultList(0);
    const int rows = list->ItemCount();
    ASSERT_EQ(rows, 7);

    selectRows(list, {1, 2, 3});
    script.onPopup().cancel();
    emit list->MouseUp(2, 0, 0, 0);
    EXPECT_EQ(status(w), QStringLiteral(" 3 Part(s) Selected"));
    EXPECT_TRUE(w->MultiSelected[0]);
    EXPECT_TRUE(w->AnySelected[0]);
    for (const char* t : {"ATB_PartViewSymbol", "ATB_PartViewPackage", "ATB_PartFindAlias", "ATB_EditPart"})
        EXPECT_FALSE(toolEnabled(w, t)) << t;
    EXPECT_TRUE(toolEnabled(w, "ATB_PartDelete"));
    EXPECT_TRUE(toolEnabled(w, "ATB_PartSendToSch"));  // the schematic editor is loaded
    EXPECT_FALSE(toolEnabled(w, "ATB_PartSendToLay"));
    EXPECT_EQ(platform.interaction().record().back().kind, ui::Shown::Kind::PopupMenu);

    // One part with two symbols: View Symbol gets a sub-menu of the two; choosing one views it.
    int mix = 0;
    for (int i = 1; i <= rows; ++i)
        if (list->ItemAt(i)->Text() == u"74MIX") mix = i;
    ASSERT_GT(mix, 0);
    selectRows(list, {mix});
    script.onPopup().cancel();
    emit list->MouseUp(2, 0, 0, 0);
    EXPECT_EQ(status(w), QStringLiteral(" 1 Part(s) Selected"));
    EXPECT_TRUE(toolEnabled(w, "ATB_PartViewSymbol"));
    forms::Band* groups = w->atvBrowser->band(QStringLiteral("mnuSymbolGroups"));
    ASSERT_NE(groups, nullptr);
    ASSERT_EQ(groups->toolCount(), 2);
    EXPECT_EQ(groups->toolAt(0)->caption(), QStringLiteral("NAND2"));
    EXPECT_EQ(groups->toolAt(1)->caption(), QStringLiteral("INV"));
    EXPECT_EQ(w->atvBrowser->findTool(QStringLiteral("ATB_PartViewSymbol"))->subBand(), groups);
    w->RunBrowserTool(groups->toolAt(1));
    ASSERT_NE(w->viewer(0), nullptr);
    EXPECT_EQ(w->viewer(0)->viewer().shown().objectName, QStringLiteral("INV"));

    // A part with one symbol: a plain View Symbol item again.
    int single = 0;
    for (int i = 1; i <= rows; ++i)
        if (list->ItemAt(i)->Text() == u"7400") single = i;
    selectRows(list, {single});
    script.onPopup().cancel();
    emit list->MouseUp(2, 0, 0, 0);
    EXPECT_EQ(w->atvBrowser->band(QStringLiteral("mnuSymbolGroups")), nullptr);
    EXPECT_EQ(w->atvBrowser->findTool(QStringLiteral("ATB_PartViewSymbol"))->subBand(), nullptr);

    // A left button only counts; an empty list shows no menu.
    const size_t shown = platform.interaction().record().size();
    selectRows(list, {1, 2});
    emit list->MouseUp(1, 0, 0, 0);
    EXPECT_EQ(status(w), QStringLiteral(" 2 Part(s) Selected"));
    findNow(3, QStringLiteral("NOTHING*"));
    emit w->resultList(3)->MouseUp(2, 0, 0, 0);
    EXPECT_EQ(status(w), QStringLiteral(" 0 Padstack(s) Selected"));
    EXPECT_EQ(platform.interaction().record().size(), shown);
}

TEST_F(ResultListTest, ColumnClicksSortAndToggleTheOrder) {
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    findNow(0, QStringLiteral("74*"));
    forms::ListView* list = w->resultList(0);
    QStringList names = listedNames(0);
    emit list->ColumnClick(0);
    QStringList first = listedNames(0);
    emit list->ColumnClick(0);
    QStringList second = listedNames(0);
    std::sort(names.begin(), names.end());
    QStringList reversed = names;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_TRUE((first == names && second == reversed) || (first == reversed && second == names));
    EXPECT_NE(first, second);
    // The rows keep their keys: a command on a sorted row acts on its own record.
    selectRows(list, {1});
    w->BuildUploadList(0);
    ASSERT_EQ(state().UploadList.size(), 2u);
    EXPECT_EQ(state().UploadList[1].Name, list->ItemAt(1)->Text());
}

TEST_F(ResultListTest, DraggingSymbolRowsGivesTheRowKeyInTheSymbolFormatAndTheDropRecords) {
    for (const char* name : {"OLEPARTLIBFORMAT", "OLESYMLIBFORMAT", "OLEPKGLIBFORMAT", "OLEPADLIBFORMAT"})
        shared::SetKernelString(
            QString::fromLatin1(name),
            main::ClipboardFormatText(platform.registerClipboardFormat(QString::fromLatin1(name))));
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    findNow(1, QStringLiteral("N*"));
    forms::ListView* list = w->resultList(1);
    ASSERT_GE(list->ItemCount(), 2);
    selectRows(list, {1, 2});
    const int format = w->LibraryClipFormats[1];
    ASSERT_NE(format, 0);
    ASSERT_NE(format, w->LibraryClipFormats[0]);
    QByteArray payload;
    int allowed = 0;
    list->dragRunner = [&](QMimeData* data, int effects) {
        allowed = effects;
        payload = forms::DataObject(*data).GetData(format);
        delete data;
        return 1;
    };
    emit list->MouseMove(1, 0, 0, 0);
    EXPECT_EQ(allowed, 1);  // copy
    const QString key = list->SelectedItem()->Key();
    QByteArray expected;
    for (QChar c : key)
        expected.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
    EXPECT_EQ(payload, expected);
    const auto& kept = host->keptDropData();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[1].Name, list->ItemAt(1)->Text());
    EXPECT_TRUE(kept[1].Library.endsWith(QStringLiteral("SAMPLE.SYMBOL")));

    // Another format gets no data and an empty upload list.
    QMimeData other;
    forms::DataObject d(other);
    w->SearchResults_OLESetData(1, d, w->LibraryClipFormats[0]);
    EXPECT_EQ(state().UploadList.size(), 1u);
    EXPECT_TRUE(other.formats().isEmpty());

    // Parts may be copied or moved, and the target may scroll.
    findNow(0, QStringLiteral("74*"));
    selectRows(w->resultList(0), {1});
    w->resultList(0)->dragRunner = [&](QMimeData* data, int effects) {
        allowed = effects;
        delete data;
        return 0;
    };
    emit w->resultList(0)->MouseMove(1, 0, 0, 0);
    EXPECT_EQ(static_cast<uint32_t>(allowed), 0x80000003u);
}

// A part, symbol or package of the project library dragged out of the browser carries an empty Library in
// its drop record, as every module reading the records expects: a folder with "Project Library" behind it
// sent the editors looking for a library file that does not exist.
TEST_F(ResultListTest, ProjectLibraryObjectsAreDroppedWithoutALibrary) {
    for (const char* name : {"OLEPARTLIBFORMAT", "OLESYMLIBFORMAT", "OLEPKGLIBFORMAT", "OLEPADLIBFORMAT"})
        shared::SetKernelString(
            QString::fromLatin1(name),
            main::ClipboardFormatText(platform.registerClipboardFormat(QString::fromLatin1(name))));
    addPart(QStringLiteral("PRJ1"), QStringLiteral("PRJPKG"));
    addSymbol(QStringLiteral("PRJSYM"), 1);
    addSymbol(QStringLiteral("PRJPKG"), 2);
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    struct Case {
        int kind;
        const char* name;
    };
    for (const Case& c : {Case{0, "PRJ1"}, Case{1, "PRJSYM"}, Case{2, "PRJPKG"}}) {
        SCOPED_TRACE(c.name);
        findNow(c.kind, QString::fromLatin1(c.name), QStringLiteral("[PROJECT LIBRARY]"));
        forms::ListView* list = w->resultList(c.kind);
        ASSERT_EQ(listedNames(c.kind), QStringList{QString::fromLatin1(c.name)});
        // The drop target reads the data in the kind's format, as an editor does on a drop.
        const int format = w->LibraryClipFormats[c.kind];
        list->dragRunner = [format](QMimeData* data, int) {
            forms::DataObject(*data).GetData(format);
            delete data;
            return 1;
        };
        // The row picked, then dragged away.
        selectRows(list, {1});
        emit list->MouseMove(1, 0, 0, 0);
        const auto& kept = host->keptDropData();
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_EQ(kept[1].Name, QString::fromLatin1(c.name));
        EXPECT_EQ(kept[1].Library, QString());
    }
    // A row of a disk library names its file behind the folder.
    findNow(1, QStringLiteral("NAND2"));
    ASSERT_EQ(listedNames(1), (QStringList{QStringLiteral("PRJSYM"), QStringLiteral("NAND2")}));
    selectRows(w->resultList(1), {2});
    w->BuildUploadList(1);
    ASSERT_EQ(state().UploadList.size(), 2u);
    EXPECT_EQ(state().UploadList[1].Library, libDir() + QStringLiteral("/SAMPLE.SYMBOL"));
}

TEST_F(ResultListTest, TheOptionGridsShowTheCellUnderThePointerAsToolTip) {
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    w->ogrdPartSearchOptions->setTextMatrix(3, 1, QStringLiteral("A long description text"));
    w->SearchOptions_MouseMove(0, 3, 1);
    EXPECT_EQ(w->ogrdPartSearchOptions->toolTip(), QStringLiteral("A long description text"));
    w->SearchOptions_MouseMove(0, 3, 0);
    EXPECT_EQ(w->ogrdPartSearchOptions->toolTip(), QStringLiteral("Description"));
}

TEST_F(BrowserTest, ADeleteInAReadOnlyLibraryFolderSaysSoAndChangesNothing) {
    if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the super-user";
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    findNow(0, QStringLiteral("74*"));
    const QString lib = libDir() + QStringLiteral("/SAMPLE.PART");
    QFile before(lib);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    const auto folderPermissions = QFile(libDir()).permissions();
    QFile::setPermissions(lib, QFile::ReadOwner);
    QFile::setPermissions(libDir(), QFile::ReadOwner | QFile::ExeOwner);
    selectRows(w->resultList(0), {1});
    script.onMessageBox(containing(QStringLiteral("Permanently Delete"))).answer(ui::Answer::Yes);
    script.onMessageBox(containing(QStringLiteral("Can't delete Part: 7400 from disk library")))
        .answer(ui::Answer::OK);
    w->RunBrowserTool(QStringLiteral("ATB_PartDelete"));
    QFile::setPermissions(libDir(), folderPermissions);
    QFile::setPermissions(lib, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(listedNames(0).size(), 3);
    QFile after(lib);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
}

}  // namespace
}  // namespace oxl::browser::test

namespace oxl::browser::test {
namespace {

// The simulation cell buttons open the picker on the browser's reference lists; an element code fills the
// three SPICE rows, a simulation function its own row as plain digits.
TEST_F(BrowserTest, SimulationCellButtonsFillTheirRowsFromThePicker) {
    ASSERT_TRUE(startFromTask());
    frmO32_LibBrowser* w = window();
    forms::O2kGrid* grid = w->ogrdPartSearchOptions;
    QString offered;
    script.onModalForm(QStringLiteral("frmSimulation"), [&](QWidget& form) {
        auto& picker = static_cast<frmSimulation&>(form);
        forms::ListView* codes = picker.lvwSimulation[1];
        for (int i = 1; i <= codes->ItemCount(); ++i)
            if (codes->ItemAt(i)->Text() == u"R") codes->setCurrentItem(codes->ItemAt(i));
        offered = codes->SelectedItem()->Text();
        picker.cmdOK->click();
    });
    w->SearchOptions_ButtonPress(0, 1, 15);  // the variant button fills rows 13 to 15
    EXPECT_EQ(offered, QStringLiteral("R"));
    EXPECT_EQ(grid->TextMatrix(13, 1), QStringLiteral("R"));
    EXPECT_EQ(platform.interaction().record().back().title, QStringLiteral("Select OxSpice Variant"));

    script.onModalForm(QStringLiteral("frmSimulation"), [&](QWidget& form) {
        auto& picker = static_cast<frmSimulation&>(form);
        forms::ListView* functions = picker.lvwSimulation[0];
        for (int i = 1; i <= functions->ItemCount(); ++i)
            if (functions->ItemAt(i)->Text() == u"-     12") functions->setCurrentItem(functions->ItemAt(i));
        picker.cmdOK->click();
    });
    w->SearchOptions_ButtonPress(0, 1, 11);
    EXPECT_EQ(grid->TextMatrix(11, 1), QStringLiteral("-12"));
    // A row without a picker opens nothing.
    const size_t shown = platform.interaction().record().size();
    w->SearchOptions_ButtonPress(0, 1, 3);
    EXPECT_EQ(platform.interaction().record().size(), shown);
}

// Without a subcircuit folder the picker still offers the family "ALL" (the subcircuit tab is then empty);
// the missing folder is reported once at the start.
TEST_F(BrowserTest, WithoutASubcircuitFolderThePickersFamilyIsAll) {
    ASSERT_TRUE(QDir(subcircuitDir()).removeRecursively());
    script.onMessageBox(containing(QStringLiteral(" not available"))).answer(ui::Answer::OK);
    ASSERT_TRUE(startFromTask());
    EXPECT_TRUE(state().ElementProfileValid);
    EXPECT_FALSE(state().SubcircuitsPresent);
    QStringList families;
    QString filter;
    int listed = -1;
    script.onModalForm(QStringLiteral("frmSimulation"), [&](QWidget& form) {
        auto& picker = static_cast<frmSimulation&>(form);
        for (int i = 0; i < picker.cboFamily->count(); ++i) families << picker.cboFamily->itemText(i);
        filter = picker.FamilyFilter;
        listed = picker.lvwSimulation[2]->ItemCount();
        picker.cmdCancel->click();
    });
    window()->SearchOptions_ButtonPress(0, 1, 14);
    EXPECT_EQ(families, QStringList{QStringLiteral("ALL")});
    EXPECT_EQ(filter, QStringLiteral("ALL"));
    EXPECT_EQ(listed, 0);
}

}  // namespace
}  // namespace oxl::browser::test
