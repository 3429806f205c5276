/*
 * Checks what the page and layout actions of ProjectModel ask of the other modules, and in what
 * order. A recording host stands in for the module host: it writes each request into one list and
 * hands out viewers that note their show calls. Tests set the host's switches, select a tree node,
 * run an action and compare the list with the expected one. They also look at whether the explorer
 * tree was shown and whether the current circuit and page stayed the same.
 */
#include <QVariant>

#include "main/host/host_actions.h"
#include "main/project/project_helpers.h"
#include "main/project/tests/project_fixture.h"
#include "platform/com/viewers.h"

namespace oxl::main::testing {
namespace {

// A viewer module that records the show calls it receives.
class RecordingViewer : public com::PageViewerModule {
public:
    explicit RecordingViewer(QString key) : key_(std::move(key)) {}
    QStringList calls;

    QString className() const override { return QStringLiteral("clsOxlviewer"); }
    QString moduleKey() const override { return key_; }
    bool Load(int) override { return true; }
    void NotifyMe(const QString&, const QString&) override {}
    void showPage(int32_t circuitId, const QString& circuitName, const QString& pageName,
                  int32_t pageId) override {
        // Gives text such as "page 5 CTRL SECOND 9", so that one string comparison covers ids and
        // names together.
        calls << QStringLiteral("page %1 %2 %3 %4").arg(circuitId).arg(circuitName, pageName).arg(pageId);
    }
    void showCircuit(int32_t circuitId, const QString& circuitName) override {
        calls << QStringLiteral("circuit %1 %2").arg(circuitId).arg(circuitName);
    }

private:
    QString key_;
};

// Records every module-host request of the page actions, in order.
class ModuleRecordingHost : public RecordingHost {
public:
    QStringList asked;
    bool busy = false;
    bool editorLoaded = false;
    int32_t editPageResult = 0;
    bool editPageThrows = false;
    bool viewerStarts = true;
    RecordingViewer schViewer{QStringLiteral("O2KSCHVIEWER")};
    RecordingViewer layViewer{QStringLiteral("O2KLAYVIEWER")};

    // Not recorded, so a test can expect an empty list when a busy module stops the action.
    bool CheckModulesBusy() override { return busy; }
    com::ModuleClass* FindModuleByClassName(const QString& className) override {
        asked << QStringLiteral("find ") + className;
        return editorLoaded ? &schViewer : nullptr;  // any object stands for the loaded editor
    }
    int32_t EditPage() override {
        asked << QStringLiteral("edit page");
        if (editPageThrows) throw ActionFailed(QStringLiteral("no page"));
        return editPageResult;
    }
    void StartSchematicEditor() override { asked << QStringLiteral("start O2KSCHED"); }
    void SendIfLoaded(const QString& key, const QString& command) override {
        // Module key first, then the command: "send O2KSCHED O2KSCHED,ADDPAGE" is the command
        // "O2KSCHED,ADDPAGE" sent to O2KSCHED.
        asked << QStringLiteral("send ") + key + u' ' + command;
    }
    com::PageViewerModule* StartViewer(const QString& key) override {
        asked << QStringLiteral("start ") + key;
        if (!viewerStarts) return nullptr;
        return key == u"O2KSCHVIEWER" ? &schViewer : &layViewer;
    }
    void UpdateMainCaption() override { asked << QStringLiteral("caption"); }
};

class ModuleActionsTest : public ProjectTest {
protected:
    ModuleRecordingHost modHost;

    void SetUp() override {
        ProjectTest::SetUp();
        // The base class has already set up a model with its own host. This one replaces it to
        // talk to modHost, so tree, profile nodes, database info and caption have to be set up
        // again for it.
        model = std::make_unique<ProjectModel>(ctx, modHost);
        model->setExplorerTree(&tree);
        model->explorer().ProfileNodes = ProfileTemplates();
        model->SetDatabaseInfo();
        model->SetProjectCaption();
        // The circuit gets MAINPAGE and then SECOND, which makes SECOND the node OX6_2_2 and the
        // circuit's layout node OX7_2. It must exist before the tree is built.
        other = addCircuit("CTRL", {"SECOND"});
        model->CreateHiers();
        model->BuildTree();
        // Hidden at the start, so that a visible tree afterwards can only be the work of the
        // action.
        tree.setVisible(false);
        // Taken last, after the calls above that may move the current circuit or page.
        hierBefore = DB_CurHier();
        pageBefore = DB_CurPage();
    }
    void expectCurrentUnchanged() {
        EXPECT_EQ(DB_CurHier(), hierBefore);
        EXPECT_EQ(DB_CurPage(), pageBefore);
    }

    int32_t other = 0, hierBefore = 0, pageBefore = 0;
};

// With the editor loaded, only the command is sent. Otherwise the page is prepared first: a result
// of 0 starts the editor and then sends, while 1 or an exception ends the action before the start.
// These two differ in the tree, which stays hidden after a result of 1 but is shown after the
// exception.
TEST_F(ModuleActionsTest, AddPageStartsTheEditorOnlyWhenThePageIsReady) {
    struct Case {
        const char* name;
        bool editorLoaded;
        int32_t editPageResult;
        bool throws;
        QStringList asked;
        bool treeShown;
    };
    const QString send = QStringLiteral("send O2KSCHED O2KSCHED,ADDPAGE");
    const Case cases[] = {
        {"editor not loaded",
         false,
         0,
         false,
         {"find clsOxlsched", "edit page", "start O2KSCHED", send},
         true},
        {"editor loaded", true, 0, false, {"find clsOxlsched", send}, true},
        {"page not ready", false, 1, false, {"find clsOxlsched", "edit page"}, false},
        {"failed step", false, 0, true, {"find clsOxlsched", "edit page"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // List, switches and tree carry over from one case to the next, so all of them are set
        // again.
        modHost.asked.clear();
        modHost.editorLoaded = c.editorLoaded;
        modHost.editPageResult = c.editPageResult;
        modHost.editPageThrows = c.throws;
        tree.setVisible(false);
        selectNode(QStringLiteral("OX6_2_2"));
        model->Act_AddPage();
        EXPECT_EQ(modHost.asked, c.asked);
        // isHidden() tells whether the widget itself was hidden. isVisible() would also depend on
        // its parents being on screen.
        EXPECT_EQ(!tree.isHidden(), c.treeShown);
    }
}

// The command sent names no circuit, so the selected one has to be current in both the database
// and the model's state.
TEST_F(ModuleActionsTest, AddPageWithTheEditorLoadedMakesTheSelectedCircuitCurrent) {
    modHost.editorLoaded = true;
    selectNode(QStringLiteral("OX7_2"));
    model->Act_AddPage();
    EXPECT_EQ(DB_CurHier(), other);
    EXPECT_EQ(model->state().CurHierName, QStringLiteral("CTRL"));
    EXPECT_TRUE(modHost.asked.contains(QStringLiteral("send O2KSCHED O2KSCHED,ADDPAGE")));
}

TEST_F(ModuleActionsTest, ABusyModuleStopsEveryActionBeforeItAsksAnything) {
    modHost.busy = true;
    modHost.editorLoaded = true;
    // One page node and one layout node, so that viewing a page and viewing a layout each get a
    // node they would normally act on.
    for (const char* key : {"OX6_2_2", "OX7_2"}) {
        selectNode(QString::fromLatin1(key));
        model->Act_AddPage();
        model->Act_ViewPage();
        model->Act_Viewlayout();
    }
    EXPECT_TRUE(modHost.asked.isEmpty()) << modHost.asked.join(u'|').toStdString();
    EXPECT_TRUE(modHost.schViewer.calls.isEmpty());
    EXPECT_TRUE(modHost.layViewer.calls.isEmpty());
    EXPECT_TRUE(tree.isHidden());
}

TEST_F(ModuleActionsTest, ViewPageShowsTheSelectedPageAndKeepsTheCurrentCircuit) {
    int32_t secondId = 0, status = 0;
    // Pages are looked up in the current circuit, so CTRL is made current just long enough to find
    // the id of SECOND.
    DB_SetCurHier(other);
    FindObjectByName(status, DB_PageMap(), secondId, QStringLiteral("SECOND"));
    DB_SetCurHier(hierBefore);
    // The page is put back as well as the circuit, because the check after the action compares
    // both with the values from SetUp.
    ASSERT_EQ(DB_SetCurPage(pageBefore), pageBefore);
    ASSERT_NE(secondId, 0);

    selectNode(QStringLiteral("OX6_2_2"));
    model->Act_ViewPage();
    expectCurrentUnchanged();
    EXPECT_EQ(modHost.asked, (QStringList{"start O2KSCHVIEWER", "caption"}));
    EXPECT_EQ(modHost.schViewer.calls,
              QStringList{QStringLiteral("page %1 CTRL SECOND %2").arg(other).arg(secondId)});
    EXPECT_TRUE(modHost.layViewer.calls.isEmpty());
}

// Neither the project, a circuit nor a layout node is a page, so not even the caption is
// refreshed.
TEST_F(ModuleActionsTest, ViewPageOnAnotherNodeStartsNothing) {
    for (const char* key : {"OX3", "OX4_2", "OX7_1"}) {
        SCOPED_TRACE(key);
        selectNode(QString::fromLatin1(key));
        model->Act_ViewPage();
    }
    EXPECT_TRUE(modHost.asked.isEmpty()) << modHost.asked.join(u'|').toStdString();
    EXPECT_TRUE(modHost.schViewer.calls.isEmpty());
    expectCurrentUnchanged();
}

// Only a layout node leads to a circuit. Other nodes still start the viewer, but with id 0 and an
// empty name, which leaves the trailing blank in "circuit 0 ".
TEST_F(ModuleActionsTest, ViewLayoutShowsTheNodesCircuitOrNone) {
    struct Case {
        const char* key;
        QString shown;
    };
    const Case cases[] = {
        {"OX7_2", QStringLiteral("circuit %1 CTRL").arg(other)},
        {"OX7_1", QStringLiteral("circuit %1 MAINHIER").arg(hierBefore)},
        {"OX6_2_2", QStringLiteral("circuit 0 ")},
        {"OX3", QStringLiteral("circuit 0 ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        modHost.asked.clear();
        modHost.layViewer.calls.clear();
        selectNode(QString::fromLatin1(c.key));
        model->Act_Viewlayout();
        EXPECT_EQ(modHost.asked, (QStringList{"start O2KLAYVIEWER", "caption"}));
        EXPECT_EQ(modHost.layViewer.calls, QStringList{c.shown});
        expectCurrentUnchanged();
    }
}

// StartViewer returns null here. The actions must not call through it, yet they refresh the
// caption after each attempt, so "caption" appears twice.
TEST_F(ModuleActionsTest, AViewerThatDoesNotStartIsNotCalled) {
    modHost.viewerStarts = false;
    selectNode(QStringLiteral("OX6_2_2"));
    model->Act_ViewPage();
    selectNode(QStringLiteral("OX7_2"));
    model->Act_Viewlayout();
    EXPECT_EQ(modHost.asked, (QStringList{"start O2KSCHVIEWER", "caption", "start O2KLAYVIEWER", "caption"}));
    EXPECT_TRUE(modHost.schViewer.calls.isEmpty());
    EXPECT_TRUE(modHost.layViewer.calls.isEmpty());
}

}  // namespace
}  // namespace oxl::main::testing
