// The registered-type dialogs through the browser started from its task: editing, Accept into the
// profile, Cancel, picker use and the node search.
#include <QAbstractItemDelegate>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>

#include "browser/data/profiles.h"
#include "browser/dialogs/browser_dialogs.h"
#include "browser/dialogs/dialog_common.h"
#include "browser/dialogs/frmRegTypes.h"
#include "browser/tests/dialogs_fixture.h"
#include "platform/forms/registry.h"
#include "platform/os/keys.h"
#include "shared/services/query_dialog.h"

namespace oxl::browser::test {
namespace {

// Comments, a line without ":", an unknown section and a deeper entry whose parent comes later.
const char* const kProfile =
    "[PartType]\r\n"
    "' the system's part types\r\n"
    "1,Sys,1:Digital\r\n"
    "\t1,Sys,1,4:Gates\r\n"
    "\t\t1,Sys,1,4,2:Nand\r\n"
    "\t\t\t1,Sys,1,4,2,7:Quad\r\n"
    "\t\t1,Sys,1,4,3:7400\r\n"
    "\t1,Sys,1,40:Counters\r\n"
    "\t1,Sys,1,45:Buffers\r\n"
    "\t\t1,Sys,1,45,1:Octal\r\n"
    "\t1,Sys,1,9:Latches\r\n"
    "1,Sys,2:Analog\r\n"
    "\t1,Usr,2,7:Mine\r\n"
    "1,Sys,3:Discrete\r\n"
    "stray line\r\n"
    "9,Sys,1:Unknown section\r\n"
    "[End PartType]\r\n"
    "[Manufacturer]\r\n"
    "2,Sys,1:Acme\r\n"
    "\t2,Sys,1,2:Acme Europe\r\n"
    "2,Sys,2:Globex\r\n"
    "[End Manufacturer]\r\n"
    "[Technology]\r\n"
    "3,Sys,1:CMOS\r\n"
    "[End Technology]\r\n"
    "[PartPackageType]\r\n"
    "4,Sys,1:PMD\r\n"
    "\t4,Sys,1,2:DIP\r\n"
    "4,Sys,2:SMD\r\n"
    "4,Sys,3:Odd family\r\n"
    "[End PartPackageType]\r\n"
    "[SymbolType]\r\n"
    "5,Sys,1:Logic\r\n"
    "5,Sys,3:Passive\r\n"
    "\t5,Usr,2,7:Orphan before its parent\r\n"
    "5,Sys,2:Analog\r\n"
    "[End SymbolType]\r\n"
    "[PackageType]\r\n"
    "6,Sys,1:Through hole\r\n"
    "\t6,Sys,1,4:DIL\r\n"
    "6,Sys,2:Surface\r\n"
    "[End PackageType]\r\n"
    "[PadstackType]\r\n"
    "7,Sys,1:Round\r\n"
    "[End PadstackType]\r\n"
    "[PadstackShape]\r\n"
    "8,Sys,1:Circle\r\n"
    "[End PadstackShape]\r\n"
    "[ENDPROFILE]\r\n";

// Starts the browser on kProfile and gives the tests the hands of a user: right click, label
// typing and the answer to the search prompt. A modal dialog blocks its caller, so each test
// scripts what happens inside it first and then makes the call that shows it.
class RegTypesTest : public BrowserDialogsTest {
protected:
    // The order matters: the base fixture comes first, and the profile is written and closed
    // before startFromTask, because the browser reads its registered types while starting. A
    // failed assertion ends the set-up there.
    void SetUp() override {
        BrowserDialogsTest::SetUp();
        QFile f(profilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(kProfile);
        f.close();
        ASSERT_TRUE(startFromTask());
    }
    QString profilePath() const { return sysDir() + QStringLiteral("/O2KBRWSR.ini"); }
    // Gives an empty array when the profile cannot be opened.
    QByteArray profileBytes() const {
        QFile f(profilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The user presses the right button on a node and picks a pop-up command (empty: dismisses it).
    void rightClick(frmRegTypes& d, forms::TreeView& tree, const QString& nodeKey, const QString& command) {
        // A key is SYS or USR followed by the number path, such as SYS1,4. The pop-up's answer is
        // scripted before tree_NodeClick, which opens the menu and needs the answer at once.
        forms::TreeView::Node* node = tree.Nodes(nodeKey);
        ASSERT_NE(node, nullptr) << nodeKey.toStdString();
        if (command.isEmpty())
            script.onPopup().cancel();
        else
            script.onPopup().choose(command);
        // The handler is called directly, without a real mouse event, so the selection and the
        // button that such an event would have left behind are set by hand.
        node->setSelected(true);
        d.LastMouseButton = 2;
        d.tree_NodeClick(node);
    }
    // Types a label into the open label editor and presses Enter.
    static void typeLabel(forms::TreeView& tree, const QString& text) {
        // The search can also return editors that were closed before, so the loop below serves
        // each one it finds.
        const QList<QLineEdit*> editors = tree.findChildren<QLineEdit*>();
        ASSERT_FALSE(editors.isEmpty()) << "no label editor open";
        // What Enter does in the editor: the delegate hands the text to the view and closes it (the
        // view passes over editors that are not its open one).
        for (QLineEdit* edit : editors) {
            edit->setText(text);
            // The text has to be committed before the editor closes, or the view would never
            // receive it.
            emit tree.itemDelegate()->commitData(edit);
            emit tree.itemDelegate()->closeEditor(edit, QAbstractItemDelegate::SubmitModelCache);
        }
        // Closed editors are deleted through a posted event, which waits for the event loop.
        // Sending it now keeps an old editor from turning up in the next search.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The query dialog answers the node search prompt.
    void answerQuery(const QString& text) {
        // The text is captured by value because the lambda runs later, when this function has
        // returned and its argument may be gone.
        script.onModalForm(QStringLiteral("Oxlquery"), [text](QWidget& w) {
            auto& q = dynamic_cast<shared::Oxlquery&>(w);
            q.txtText->setText(text);
            q.cmdAccept->click();
        });
    }
    // Starts at 1 because slot 0 holds no entry, and leaves out the number that tells system from
    // user entries.
    static std::vector<std::pair<QString, QString>> keysAndTexts(const std::vector<RegTypeEntry>& a) {
        std::vector<std::pair<QString, QString>> out;
        for (size_t i = 1; i < a.size(); ++i) out.emplace_back(a[i].Key, a[i].Text);
        return out;
    }
    static QString nodeText(forms::TreeView& tree, const QString& key) {
        forms::TreeView::Node* n = tree.Nodes(key);
        return n ? n->Text() : QStringLiteral("<none>");
    }
    static QString nodeImage(forms::TreeView& tree, const QString& key) {
        forms::TreeView::Node* n = tree.Nodes(key);
        return n ? n->Image().toString() : QStringLiteral("<none>");
    }
};

TEST_F(RegTypesTest, TheTreesShowEveryEntryWithTheFamilyPicturesAndSkipBrokenOnes) {
    // The second argument chooses the dialog: 0 parts, 1 symbols, 2 packages, 3 padstacks. The
    // trees vector has one tree for each tab.
    frmPartRegTypes& part = dynamic_cast<frmPartRegTypes&>(RegTypeDialog(state(), 0));
    forms::TreeView& type = *part.trees[0];
    // The profile line "1,Sys,1,4,2,7:Quad" begins with its section number, which the node key
    // drops: Sys and 1,4,2,7 become SYS1,4,2,7.
    EXPECT_EQ(nodeText(type, QStringLiteral("SYS1,4,2,7")), QStringLiteral("Quad"));
    EXPECT_EQ(type.Nodes(QStringLiteral("SYS1,4,2,7"))->FullPath(),
              QStringLiteral("Digital,Gates,Nand,Quad"));
    struct Case {
        int tab;
        const char* key;
        const char* image;
    };
    // A top-level node shows its family's picture with MAIN, a node below it the same picture
    // without MAIN: SYS1 has DIGITALMAIN, SYS1,4 has DIGITAL. A user entry shows USER whatever its
    // family, as USR2,7 under Analog does.
    const Case cases[] = {{0, "SYS1", "DIGITALMAIN"},
                          {0, "SYS1,4", "DIGITAL"},
                          {0, "SYS2", "ANALOGMAIN"},
                          {0, "USR2,7", "USER"},
                          {0, "SYS3", "DISCRETEMAIN"},
                          {1, "SYS1,2", "MANUFACTURER"},
                          {1, "SYS2", "MANUFACTURERMAIN"},
                          {2, "SYS1", "TECHNOLOGYMAIN"},
                          {3, "SYS1,2", "PMD"},
                          {3, "SYS2", "SMDMAIN"},
                          // a family the tree does not know shows its first family's picture
                          {3, "SYS3", "PMDMAIN"}};
    for (const Case& c : cases)
        EXPECT_EQ(nodeImage(*part.trees[c.tab], QString::fromLatin1(c.key)), QString::fromLatin1(c.image))
            << c.tab << " " << c.key;
    // Comments, stray lines and unknown sections give no nodes.
    EXPECT_EQ(type.NodeCount(), 12);

    frmSymRegTypes& sym = dynamic_cast<frmSymRegTypes&>(RegTypeDialog(state(), 1));
    EXPECT_EQ(nodeImage(*sym.trees[0], QStringLiteral("SYS3")), QStringLiteral("DISCRETEMAIN"));
    // An entry whose parent stands later in the array has no node; the entry itself stays.
    EXPECT_EQ(sym.trees[0]->Nodes(QStringLiteral("USR2,7")), nullptr);
    // The section has four entries; the user entry 2,7 stands before its parent 2 and so gets no
    // node.
    EXPECT_EQ(sym.trees[0]->NodeCount(), 3);
    // Four entries and the free slot 0. The array index is the section number, 5 for the symbol
    // types.
    EXPECT_EQ(state().RegTypeArrays[5].size(), 5u);
    frmPkgRegTypes& pkg = dynamic_cast<frmPkgRegTypes&>(RegTypeDialog(state(), 2));
    EXPECT_EQ(nodeImage(*pkg.trees[0], QStringLiteral("SYS1,4")), QStringLiteral("PMD"));
    EXPECT_EQ(nodeImage(*pkg.trees[0], QStringLiteral("SYS2")), QStringLiteral("SMDMAIN"));
    frmPadRegTypes& pad = dynamic_cast<frmPadRegTypes&>(RegTypeDialog(state(), 3));
    EXPECT_EQ(nodeImage(*pad.trees[0], QStringLiteral("SYS1")), QStringLiteral("THOLEMAIN"));
    EXPECT_EQ(nodeImage(*pad.trees[1], QStringLiteral("SYS1")), QStringLiteral("SHAPEMAIN"));
}

TEST_F(RegTypesTest, KeysAreTrimmedMatchedWithoutCaseAndEachLevelIsSortedByText) {
    // Blanks around the parts of a key, a key met again in other letters, a user entry whose children
    // show the user picture, an entry without its parent, an empty key.
    auto& types = state().RegTypeArrays[1];
    // Replaces the loaded part types before the dialog is first asked for, so that its trees are
    // filled from these entries. Slot 0 is kept as an empty entry, since the real entries start at
    // 1.
    types = {RegTypeEntry{},
             RegTypeEntry{0, QStringLiteral(" 1 "), QStringLiteral("Digital")},
             RegTypeEntry{0, QStringLiteral("1, 4"), QStringLiteral("Gates")},
             RegTypeEntry{1, QStringLiteral("2"), QStringLiteral("Mine")},
             RegTypeEntry{0, QStringLiteral("2,3"), QStringLiteral("Under mine")},
             RegTypeEntry{0, QStringLiteral("1,4"), QStringLiteral("Gates again")},
             RegTypeEntry{0, QStringLiteral("5,1"), QStringLiteral("Orphan")},
             RegTypeEntry{0, QString(), QStringLiteral("Empty")},
             RegTypeEntry{0, QStringLiteral("1,2"), QStringLiteral("Adders")}};
    // The count leaves out slot 0: nine elements, eight entries. It has to be set together with
    // the array.
    state().RegTypeCount[1] = static_cast<int>(types.size()) - 1;
    frmPartRegTypes& part = dynamic_cast<frmPartRegTypes&>(RegTypeDialog(state(), 0));
    forms::TreeView& tree = *part.trees[0];
    struct Case {
        const char* key;
        const char* text;
        const char* image;
        const char* parent;
    };
    // "1, 4" and "1,4" are one key once the blanks are gone, so there is one node and the later
    // text, Gates again, wins. The system entry 2,3 hangs below the user entry 2: its key begins
    // with SYS, its parent's with USR, and it takes the parent's USER picture.
    const Case cases[] = {{"SYS1", "Digital", "DIGITALMAIN", ""},
                          {"SYS1,4", "Gates again", "DIGITAL", "SYS1"},
                          {"SYS1,2", "Adders", "DIGITAL", "SYS1"},
                          {"USR2", "Mine", "USER", ""},
                          {"SYS2,3", "Under mine", "USER", "USR2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        forms::TreeView::Node* n = tree.Nodes(QString::fromLatin1(c.key));
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->Text(), QString::fromLatin1(c.text));
        EXPECT_EQ(n->Image().toString(), QString::fromLatin1(c.image));
        // A top-level node has no parent and is compared as an empty key.
        EXPECT_EQ(n->Parent() ? n->Parent()->Key() : QString(), QString::fromLatin1(c.parent));
    }
    // Eight entries give five nodes: the second 1,4 shares a node, and the orphan 5,1 and the
    // empty key have none.
    EXPECT_EQ(tree.NodeCount(), 5);
    // Each level in text order: the view shows Adders above Gates again, Digital above Mine.
    const QModelIndex digital = tree.model()->index(0, 0);
    EXPECT_EQ(digital.data().toString(), QStringLiteral("Digital"));
    EXPECT_EQ(tree.model()->index(1, 0).data().toString(), QStringLiteral("Mine"));
    EXPECT_EQ(tree.model()->index(0, 0, digital).data().toString(), QStringLiteral("Adders"));
    EXPECT_EQ(tree.model()->index(1, 0, digital).data().toString(), QStringLiteral("Gates again"));
}

TEST_F(RegTypesTest, EditorEditsAreAcceptedIntoTheProfileAndReadBackTheSame) {
    // The checks in the lambda run only if the dialog opens; this flag makes the test fail if it
    // never did.
    bool shown = false;
    script.onModalForm(QStringLiteral("frmPartRegTypes"), [&](QWidget& w) {
        auto& d = dynamic_cast<frmPartRegTypes&>(w);
        shown = true;
        EXPECT_EQ(d.caption(), QStringLiteral("Part Registered Types"));
        forms::TreeView& type = *d.trees[0];

        // Add under a node without children: the number counts every entry of the new depth (up to 45).
        rightClick(d, type, QStringLiteral("SYS3"), QStringLiteral("mnuAddNew"));
        // SYS3 is a top-level node, so its menu offers Add Top Level too.
        EXPECT_TRUE(d.mnuAddTopLev->isVisible());
        EXPECT_TRUE(d.mnuDelete->isVisible());
        // The second-level numbers in the tree are 4, 40, 45, 9 and 7. The highest is 45, so the
        // new node gets 46 although SYS3 had no children.
        ASSERT_NE(type.Nodes(QStringLiteral("USR3,46")), nullptr);
        EXPECT_EQ(nodeImage(type, QStringLiteral("USR3,46")), QStringLiteral("USER"));
        // Parents are matched by number path, not by prefix: a USR node can hang below a SYS node.
        EXPECT_EQ(type.Nodes(QStringLiteral("USR3,46"))->Parent()->Key(), QStringLiteral("SYS3"));
        rightClick(d, type, QStringLiteral("USR3,46"), QStringLiteral("mnuRename"));
        // The colon is chosen on purpose: the profile separates key and text with one, so the text
        // must survive a second colon when it is read back.
        typeLabel(type, QStringLiteral("Fuses: 5 x 20"));
        EXPECT_EQ(nodeText(type, QStringLiteral("USR3,46")), QStringLiteral("Fuses: 5 x 20"));
        // A letter the 8-bit profile has no byte for is named, and the node keeps its text.
        script.onMessageBox(containing(QStringLiteral("cannot keep these letters: \u03a9")))
            .answer(ui::Answer::OK);
        rightClick(d, type, QStringLiteral("USR3,46"), QStringLiteral("mnuRename"));
        typeLabel(type, QStringLiteral("Fuses 1 \u03a9"));
        EXPECT_EQ(nodeText(type, QStringLiteral("USR3,46")), QStringLiteral("Fuses: 5 x 20"));

        // Add top level: one more than the top-level numbers 1, 2, 3.
        rightClick(d, type, QStringLiteral("SYS2"), QStringLiteral("mnuAddTopLev"));
        ASSERT_NE(type.Nodes(QStringLiteral("USR4")), nullptr);
        EXPECT_EQ(type.Nodes(QStringLiteral("USR4"))->Parent(), nullptr);
        rightClick(d, type, QStringLiteral("USR4"), QStringLiteral("mnuRename"));
        typeLabel(type, QStringLiteral("Mechanical"));

        // A deeper node offers no Add Top Level.
        rightClick(d, type, QStringLiteral("SYS1,9"), QStringLiteral("mnuRename"));
        EXPECT_FALSE(d.mnuAddTopLev->isVisible());
        typeLabel(type, QStringLiteral("Flip-flops"));

        // Delete takes the subtree: 1,4 and below, not 1,40 nor 1,45,1.
        rightClick(d, type, QStringLiteral("SYS1,4"), QStringLiteral("mnuDelete"));
        // The key SYS1,40 also begins with the characters SYS1,4, so a plain prefix comparison
        // would delete too much. The match has to end at a comma or at the end of the key.
        EXPECT_EQ(type.Nodes(QStringLiteral("SYS1,4,2,7")), nullptr);
        EXPECT_NE(type.Nodes(QStringLiteral("SYS1,40")), nullptr);

        // The manufacturer tab: the type tab's edits go into its array on the tab change.
        d.tabRegister->setTab(1);
        // This edit is made on the tab that is open at OK. No later tab change carries it into its
        // array, so the accept has to do it.
        rightClick(d, *d.trees[1], QStringLiteral("SYS1,2"), QStringLiteral("mnuRename"));
        typeLabel(*d.trees[1], QStringLiteral("Acme EU"));
        d.cmdOK->click();
        EXPECT_FALSE(d.isVisible());
    });
    // The scripted steps run inside this call; true means the dialog was closed with OK.
    EXPECT_TRUE(RunRegTypeEditor(state(), 0));
    ASSERT_TRUE(shown);

    // A copy, so the pointers that find returns do not depend on the live array, which the reread
    // below replaces.
    const std::vector<RegTypeEntry> type = state().RegTypeArrays[1];
    auto find = [&](const char* key) -> const RegTypeEntry* {
        for (size_t i = 1; i < type.size(); ++i)
            if (type[i].Key == QLatin1String(key)) return &type[i];
        return nullptr;
    };
    ASSERT_NE(find("3,46"), nullptr);
    // The leading 1 marks a user entry, written as Usr in the profile; system entries have 0.
    EXPECT_EQ(*find("3,46"), (RegTypeEntry{1, QStringLiteral("3,46"), QStringLiteral("Fuses: 5 x 20")}));
    EXPECT_EQ(*find("4"), (RegTypeEntry{1, QStringLiteral("4"), QStringLiteral("Mechanical")}));
    // A renamed system entry becomes a user entry.
    EXPECT_EQ(*find("1,9"), (RegTypeEntry{1, QStringLiteral("1,9"), QStringLiteral("Flip-flops")}));
    // The subtree has to be gone from the array too, not just from the tree, or the next fill
    // would bring it back.
    for (const char* gone : {"1,4", "1,4,2", "1,4,2,7", "1,4,3"}) EXPECT_EQ(find(gone), nullptr) << gone;
    for (const char* kept : {"1,40", "1,45", "1,45,1"}) EXPECT_NE(find(kept), nullptr) << kept;
    // Section 2 is the manufacturers, and entry 2 of it was Acme Europe.
    EXPECT_EQ(state().RegTypeArrays[2][2].Text, QStringLiteral("Acme EU"));

    // The profile holds the arrays: a reread gives them back.
    const QByteArray written = profileBytes();
    // A profile line is the section number, Usr or Sys, the number path, a colon and the text.
    EXPECT_TRUE(written.contains("1,Usr,1,9:Flip-flops")) << written.constData();
    EXPECT_TRUE(written.contains("1,Usr,4:Mechanical"));
    EXPECT_TRUE(written.contains("1,Usr,3,46:Fuses: 5 x 20"));
    std::array<std::vector<RegTypeEntry>, RegTypeSections + 1> before = state().RegTypeArrays;
    // Starts at 1, so the success status 0 has to come from the read itself.
    int32_t status = 1;
    ReadRegTypeProfile(state(), status, profilePath());
    ASSERT_EQ(status, 0);
    // Sections count from 1; the outer array is one longer than RegTypeSections for that reason.
    for (int section = 1; section <= RegTypeSections; ++section) {
        // Entries without a key (the stray line) are written back as they came.
        EXPECT_EQ(keysAndTexts(state().RegTypeArrays[section]), keysAndTexts(before[section])) << section;
    }
}

TEST_F(RegTypesTest, CancelAndTheCloseBoxBringTreesArraysAndProfileBack) {
    const QByteArray profile = profileBytes();
    const auto arrays = state().RegTypeArrays;
    // Both ways out must behave alike, and the second pass also shows that the first left nothing
    // behind.
    for (bool closeBox : {false, true}) {
        script.onModalForm(QStringLiteral("frmPadRegTypes"), [&](QWidget& w) {
            auto& d = dynamic_cast<frmPadRegTypes&>(w);
            // The dialog stays loaded after the first pass, which ended on tab 1, so the starting
            // tab is set explicitly.
            d.tabRegister->setTab(0);
            rightClick(d, *d.trees[0], QStringLiteral("SYS1"), QStringLiteral("mnuAddNew"));
            // The tree has no second-level entry yet, and the first number given at that depth is
            // 2, not 1.
            rightClick(d, *d.trees[0], QStringLiteral("USR1,2"), QStringLiteral("mnuRename"));
            typeLabel(*d.trees[0], QStringLiteral("Oval"));
            rightClick(d, *d.trees[0], QStringLiteral("SYS1"), QStringLiteral("mnuRename"));
            typeLabel(*d.trees[0], QStringLiteral("Renamed"));
            d.tabRegister->setTab(1);  // the type tab's edits reach its array here
            rightClick(d, *d.trees[1], QStringLiteral("SYS1"), QStringLiteral("mnuDelete"));
            EXPECT_EQ(d.trees[1]->NodeCount(), 0);
            if (closeBox)
                d.close();
            else
                d.cmdCancel->click();
            EXPECT_FALSE(d.isVisible());
        });
        EXPECT_FALSE(RunRegTypeEditor(state(), 3));
        // The edits of the type tab had already reached their array on the tab change, so leaving
        // the dialog has to restore the arrays as well as the trees.
        EXPECT_EQ(state().RegTypeArrays, arrays) << closeBox;
        // The profile is written on accept only; neither way out here may touch it.
        EXPECT_EQ(profileBytes(), profile);
        // The trees are checked in the same loaded dialog, so they must have been refilled: one
        // node each, the added Oval gone and the deleted shape back.
        frmPadRegTypes& d = dynamic_cast<frmPadRegTypes&>(RegTypeDialog(state(), 3));
        EXPECT_EQ(nodeText(*d.trees[0], QStringLiteral("SYS1")), QStringLiteral("Round"));
        EXPECT_EQ(d.trees[0]->NodeCount(), 1);
        EXPECT_EQ(d.trees[1]->NodeCount(), 1);
        // Hidden, not unloaded, until the module closes.
        EXPECT_TRUE(state().ctx.forms().isLoaded(d));
    }
}

// PickRegType takes the dialog and the tab. It returns the texts from the top level down to the
// selected node, joined with commas.
TEST_F(RegTypesTest, PickersReturnThePathOfTheLastAcceptAndChangeNoArray) {
    const auto arrays = state().RegTypeArrays;
    script.onModalForm(QStringLiteral("frmPartRegTypes"), [&](QWidget& w) {
        auto& d = dynamic_cast<frmPartRegTypes&>(w);
        EXPECT_EQ(d.caption(), QStringLiteral("Select Manufacturer Type"));
        // The picker opens on the requested tab and locks the other ones, so the answer cannot
        // come from a different section.
        EXPECT_EQ(d.tabRegister->Tab(), 1);
        EXPECT_FALSE(d.tabRegister->isTabEnabled(0));
        EXPECT_TRUE(d.tabRegister->isTabEnabled(1));
        // Only Find and Find Next: no editing in a picker.
        rightClick(d, *d.trees[1], QStringLiteral("SYS1"), QString());
        EXPECT_TRUE(d.mnuFind->isVisible());
        EXPECT_FALSE(d.mnuAddNew->isVisible());
        EXPECT_FALSE(d.mnuAddTopLev->isVisible());
        EXPECT_FALSE(d.mnuRename->isVisible());
        EXPECT_FALSE(d.mnuDelete->isVisible());
        // Triggered directly, past the pop-up menu, the command must still open no label editor.
        d.mnuRename->trigger();
        EXPECT_EQ(d.trees[1]->findChild<QLineEdit*>(), nullptr);
        d.trees[1]->Nodes(QStringLiteral("SYS1,2"))->setSelected(true);
        d.cmdOK->click();
    });
    EXPECT_EQ(PickRegType(state(), 0, 1), QStringLiteral("Acme,Acme Europe"));
    EXPECT_EQ(state().RegTypeArrays, arrays);

    script.onModalForm(QStringLiteral("frmPartRegTypes"), [&](QWidget& w) {
        auto& d = dynamic_cast<frmPartRegTypes&>(w);
        // Globex is selected and then cancelled. The result must be the path accepted before,
        // neither Globex nor an empty text.
        d.trees[1]->Nodes(QStringLiteral("SYS2"))->setSelected(true);
        d.cmdCancel->click();
    });
    EXPECT_EQ(PickRegType(state(), 0, 1), QStringLiteral("Acme,Acme Europe"));
    frmPartRegTypes& d = dynamic_cast<frmPartRegTypes&>(RegTypeDialog(state(), 0));
    EXPECT_TRUE(d.tabRegister->isTabEnabled(0));  // every tab is back after closing

    // The symbol picker: nothing accepted yet gives an empty path.
    script.onModalForm(QStringLiteral("frmSymRegTypes"), [&](QWidget& w) {
        auto& s = dynamic_cast<frmSymRegTypes&>(w);
        EXPECT_EQ(s.caption(), QStringLiteral("Select Symbol Type"));
        s.cmdCancel->click();
    });
    // The part dialog has a remembered path by now, so the empty result shows that each dialog
    // keeps its own.
    EXPECT_EQ(PickRegType(state(), 1, 0), QString());
}

TEST_F(RegTypesTest, FindMatchesWholeTextsWithWildcardsAndF3GoesOnToNoMoreMatches) {
    script.onModalForm(QStringLiteral("frmPartRegTypes"), [&](QWidget& w) {
        auto& d = dynamic_cast<frmPartRegTypes&>(w);
        forms::TreeView& type = *d.trees[0];
        auto selected = [&] {
            forms::TreeView::Node* n = type.SelectedItem();
            return n ? n->Text() : QString();
        };
        // f3 is set again before each key press, so a change the handler makes to its key argument
        // cannot reach the next press.
        int ctrlF = 'F', ctrl = os::shift::Ctrl, f3 = os::vk::F3, none = 0;
        // The range ignores case: Digital, Counters and Discrete begin with C or D and are found
        // one after the other.
        answerQuery(QStringLiteral("[c-d]*"));
        d.Form_KeyUp(ctrlF, ctrl);
        EXPECT_EQ(selected(), QStringLiteral("Digital"));
        for (const char* next : {"Counters", "Discrete"}) {
            f3 = os::vk::F3;
            d.Form_KeyUp(f3, none);
            EXPECT_EQ(selected(), QString::fromLatin1(next));
        }
        script.onMessageBox(containing("No more matches found!")).answer(ui::Answer::OK);
        f3 = os::vk::F3;
        d.Form_KeyUp(f3, none);
        // Back at 0, the position before the first node, which lets the next F3 start over without
        // asking for a text again.
        EXPECT_EQ(d.FindPosition, 0);
        f3 = os::vk::F3;
        d.Form_KeyUp(f3, none);  // starts again at the first node
        EXPECT_EQ(selected(), QStringLiteral("Digital"));

        struct Case {
            const char* pattern;
            const char* found;
        };
        // "#" stands for one digit and "?" for one character. Each Find starts at the first node:
        // Gates is found after 7400, which stands behind it. The search follows the profile's
        // order and not the sorted view. For "[!a-m]*" Nand comes before 7400 and Octal, which
        // match as well, while in the view Octal below Buffers would come first.
        for (const Case& c : {Case{"74##", "7400"}, Case{"?ate?", "Gates"}, Case{"GATE*", "Gates"},
                              Case{"[!a-m]*", "Nand"}}) {
            answerQuery(QString::fromLatin1(c.pattern));
            d.mnuFind->trigger();
            EXPECT_EQ(selected(), QString::fromLatin1(c.found)) << c.pattern;
        }
        // The whole text must match.
        answerQuery(QStringLiteral("ate"));
        script.onMessageBox(containing("No more matches found!")).answer(ui::Answer::OK);
        d.mnuFind->trigger();
        d.cmdCancel->click();
    });
    RunRegTypeEditor(state(), 0);
}

TEST_F(RegTypesTest, TheSymbolDialogKeepsItsSearchBetweenShowingsThePackageDialogDoesNot) {
    for (int kind : {1, 2}) {
        const QString form = kind == 1 ? QStringLiteral("frmSymRegTypes") : QStringLiteral("frmPkgRegTypes");
        script.onModalForm(form, [&](QWidget& w) {
            auto& d = dynamic_cast<frmRegTypes&>(w);
            // "*" matches every text, so each step moves on by exactly one node and FindPosition
            // can be predicted.
            answerQuery(QStringLiteral("*"));
            d.mnuFind->trigger();
            EXPECT_EQ(d.FindPosition, 1);
            d.cmdCancel->click();
        });
        RunRegTypeEditor(state(), kind);
        script.onModalForm(form, [&](QWidget& w) {
            auto& d = dynamic_cast<frmRegTypes&>(w);
            // The answer is scripted for the package dialog alone. The symbol dialog still has its
            // pattern and must go on without a prompt.
            if (kind == 2) answerQuery(QStringLiteral("*"));  // the package dialog asks again
            d.mnuFindNxt->trigger();
            // The symbol dialog continues from 1 to 2; the package dialog has forgotten its search
            // and finds the first node again.
            EXPECT_EQ(d.FindPosition, kind == 1 ? 2 : 1) << kind;
            d.cmdCancel->click();
        });
        RunRegTypeEditor(state(), kind);
        // For the package dialog this proves that the second prompt really appeared: an unused
        // answer would still be pending.
        EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u'\n').toStdString();
    }
}

// The whole text has to match, and case does not count. "G?es" fails on Gates because "?" takes
// exactly one character, four against five.
TEST(LikeMatchTest, WildcardsOfTheNodeSearch) {
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    };
    // A star inside brackets is a plain character, so "a[*]b" matches "a*b". A bracket that is
    // never closed matches nothing. "*" accepts an empty text, while "?" needs a character. In
    // "*F?T" the star takes MOS and "?" takes E.
    const Case cases[] = {
        {"Gates", "gate*", true},
        {"Gates", "ate", false},
        {"Gates", "*ate*", true},
        {"Gates", "G?tes", true},
        {"Gates", "G?es", false},
        {"74HC00", "74HC##", true},
        {"74HCX0", "74HC##", false},
        {"Bipolar", "[a-c]*", true},
        {"Diode", "[a-c]*", false},
        {"Diode", "[!a-c]*", true},
        {"x", "[", false},
        {"", "*", true},
        {"", "?", false},
        {"a*b", "a[*]b", true},
        {"MOSFET", "*F?T", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LikeMatch(QString::fromLatin1(c.text), QString::fromLatin1(c.pattern)), c.match)
            << c.text << " ~ " << c.pattern;
}

}  // namespace
}  // namespace oxl::browser::test
