/*
 * Gives the project tests an empty project that is ready to use, and leaves the kernel clean after
 * them. SetUp joins the context, a recording host, the model and an explorer tree, then creates
 * the project. The database and system tables belong to the process and not to the fixture, so
 * TearDown has to reset them for the next test. A fixture built on ProjectTest runs the base SetUp
 * first and the base TearDown last.
 */
#pragma once
// A project model on the real kernel with a scripted interaction, a host that records what the model
// asks of the main window, and a temporary job folder for real project files.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "main/project/project_model.h"
#include "oxlkrn/kernel.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/testkit/testkit.h"
#include "shared/module_context.h"

// GoogleTest finds this through the namespace of QString, which is the global one. Inside oxl it
// would not be found and failures would not show readable text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace oxl::main::testing {

class RecordingHost : public ProjectHost {
public:
    QStringList notices;  // "All,UP", "route O2KSCHVIEWER,DP,..."
    QString jobDir;
    bool schematicViewerRuns = false;
    bool backupOn = false;
    int backupTimer = 0;  // last value set: 1 on, 0 off
    int endProgram = 0;

    void NotifyAll(const QString& verb) override { notices << QStringLiteral("All,") + verb; }
    // The schematic viewer is the one target that can count as running. A request for another
    // target returns false and leaves no notice.
    bool RouteIfRunning(const QString& target, const QString& command) override {
        if (target == u"O2KSCHVIEWER" && schematicViewerRuns) {
            notices << QStringLiteral("route ") + command;
            return true;
        }
        return false;
    }
    void SetBackupTimer(bool on) override { backupTimer = on ? 1 : 0; }
    bool BackupON() override { return backupOn; }
    QString JobDir() override { return jobDir; }
    void EndProgram() override { ++endProgram; }
};

class ProjectTest : public testkit::PlatformTest {
protected:
    QTemporaryDir job;
    shared::ModuleContext ctx{QStringLiteral("Oxlen2000"), QStringLiteral("Oxlen2000"), platform};
    RecordingHost host;
    std::unique_ptr<ProjectModel> model;
    // Declared after the model and so destroyed before it; TearDown therefore drops the model,
    // which keeps a pointer to the tree, beforehand.
    forms::TreeView tree;

    void SetUp() override {
        ASSERT_TRUE(job.isValid());
        host.jobDir = job.path();
        model = std::make_unique<ProjectModel>(ctx, host);
        // Tree and node templates are in place before the project is created, so the explorer has
        // what it needs by then.
        model->setExplorerTree(&tree);
        model->explorer().ProfileNodes = ProfileTemplates();
        model->SetDatabaseInfo();
        ASSERT_TRUE(model->CreateEmptyProject());
        model->SetProjectCaption();
        ReadProjectLabel(model->state().Label);
        ResetHierStackFile();
        // Comes last, so that the steps above do not count as changes to the project.
        model->SetProjectChanged(0);
    }
    void TearDown() override {
        // The model goes before the database it works on. After a SetUp that failed early the
        // pointer is null, and reset does nothing.
        model.reset();
        DB_DiscardDataBase();
        int32_t zero = 0;
        // Table 18 and the OLDDB string outlive the database, so they are set back to zero by
        // hand.
        E_MemCopy(E_SysTable(18), &zero, 4);
        E_SetString("OLDDB", "0");
        testkit::PlatformTest::TearDown();
    }

    // The seven explorer templates of the profile, in their order.
    static std::vector<ExplorerNode> ProfileTemplates() {
        std::vector<ExplorerNode> nodes;
        const char* rows[][2] = {{"OX1", "Oxlen 2000"}, {"OX2", "Libraries and tools"}, {"OX3", "Project "},
                                 {"OX4", "Circuit "},   {"OX5", "Schematic"},           {"OX6", "Page "},
                                 {"OX7", "Layout"}};
        // Images are numbered 1 to 7 in the order of the rows.
        int16_t image = 1;
        for (const auto& r : rows) {
            ExplorerNode n;
            n.Keyword = QStringLiteral("EXP");
            n.Key = QString::fromLatin1(r[0]);
            n.Caption = QString::fromLatin1(r[1]);
            n.Image = image++;
            nodes.push_back(n);
        }
        return nodes;
    }

    // The keys of the tree's nodes in the order they were added.
    QStringList treeKeys() const {
        QStringList keys;
        for (int i = 1; i <= tree.NodeCount(); ++i) keys << tree.NodeAt(i)->Key();
        return keys;
    }
    QString nodeText(const QString& key) const {
        const forms::TreeView::Node* n = tree.Nodes(key);
        return n ? n->Text() : QStringLiteral("<none>");
    }

    // A circuit with the given page names besides MAINPAGE; the current circuit does not change.
    static int32_t addCircuit(const char* name, std::initializer_list<const char*> pages) {
        // New pages go to the current circuit, so the new circuit becomes current for a moment and
        // the earlier one is restored.
        const int32_t before = DB_CurHier();
        const int32_t id = DB_CreateHierarchy(0, name);
        EXPECT_NE(id, 0);
        DB_SetCurHier(id);
        EXPECT_NE(DB_CreatePage(0, "MAINPAGE"), 0);
        for (const char* p : pages) EXPECT_NE(DB_CreatePage(0, p), 0);
        DB_SetCurHier(before);
        return id;
    }
    static void addPage(const char* name) { EXPECT_NE(DB_CreatePage(0, name), 0); }

    QString file(const QString& name) const { return job.filePath(name); }

    void selectNode(const QString& key) {
        forms::TreeView::Node* n = tree.Nodes(key);
        // A failure here ends just this helper; the test goes on with the old selection.
        ASSERT_NE(n, nullptr) << key.toStdString();
        tree.setSelectedItem(n);
    }
};

}  // namespace oxl::main::testing
