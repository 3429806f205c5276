/*
 * Joins a real module host to a real project model and checks that adding a page from the explorer
 * reaches the schematic editor started for it. The two objects call each other through a pair of
 * adapters: ModelActions carries the host's questions to the model, ModuleHostBridge carries the
 * model's requests to the host. Both adapters exist before the objects they lead to, so they hold
 * plain pointers that SetUp fills in, and a call made before that would go through null.
 */
#include <QCoreApplication>

#include "main/host/app_state.h"
#include "main/host/host_actions.h"
#include "main/host/module_host.h"
#include "main/project/tests/project_fixture.h"
#include "platform/com/viewers.h"
#include "platform/outside/standins.h"

namespace oxl::main::testing {
namespace {

// The main window's two sides, as the window joins them: the module host asks the project model for
// the selected page, the project model asks the module host for modules.
class ModelActions : public HostActions {
public:
    using HostActions::HostActions;
    ProjectModel* model = nullptr;
    void CalcHierDetails() override { model->CalcHierDetails(); }
    // On false both names keep what the caller had in them, so they may be read only after true.
    bool CalcPageDetails(QString& circuit, QString& page) override {
        if (!model->CalcPageDetails()) return false;
        circuit = model->state().CurHierName;
        page = model->state().CurPageName;
        return true;
    }
    void SetCurheirAndpage(int32_t& status, const QString& circuit, const QString& page) override {
        model->SetCurheirAndpage(status, circuit, page);
    }
    void SetProjectCaption() override { model->SetProjectCaption(); }
};

// Built on RecordingHost, so what is not passed on here, such as NotifyAll, is still recorded.
class ModuleHostBridge : public RecordingHost {
public:
    ModuleHost* modules = nullptr;
    bool CheckModulesBusy() override {
        int busy = 0;
        QString name;
        modules->CheckModulesBusy(busy, name);
        return busy != 0;
    }
    com::ModuleClass* FindModuleByClassName(const QString& className) override {
        return modules->collection().findByClassName(className).get();
    }
    int32_t EditPage() override {
        int32_t done = 0;
        modules->Act_EditPage(done);
        return done;
    }
    void StartSchematicEditor() override { modules->Act_SCHED(); }
    void SendIfLoaded(const QString& key, const QString& command) override {
        modules->SendIfLoaded(key, command);
    }
};

class ModuleHostTest : public ProjectTest {
protected:
    ModelActions actions{platform.interaction()};
    ModuleHostBridge bridge;
    std::unique_ptr<ModuleHost> modules;

    // The base SetUp has already made a project and a model on the recording host. The project
    // stays; the model is replaced by one on the bridge, which must know the module host by then.
    void SetUp() override {
        ProjectTest::SetUp();
        const QStringList apps = {QStringLiteral("Oxlen2000"), QStringLiteral("O2KSCHED"),
                                  QStringLiteral("O2KSPCED"), QStringLiteral("O2KSIM")};
        for (const QString& app : apps) {
            SetKernelString(app, QString());
            SetKernelString(LoadedFlagName(app), QString());
        }
        outside::registerOutsideStandIns();
        modules = std::make_unique<ModuleHost>(platform, actions);
        modules->programList = apps;
        bridge.modules = modules.get();
        model = std::make_unique<ProjectModel>(ctx, bridge);
        actions.model = model.get();
        model->setExplorerTree(&tree);
        model->explorer().ProfileNodes = ProfileTemplates();
        model->SetDatabaseInfo();
        model->SetProjectCaption();
    }
    void TearDown() override {
        // Modules shut down while model and host still exist, since a module may call back into
        // them. The loop runs over a snapshot, so modules leaving the collection do not disturb
        // it.
        for (const auto& e : modules->collection().snapshot()) e.module->ShutDown();
        model.reset();
        modules.reset();
        // No event loop runs here, so objects waiting for deleteLater are destroyed by hand before
        // the base fixture goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProjectTest::TearDown();
    }
};

TEST_F(ModuleHostTest, AddPageReachesTheSchematicEditorStartedForIt) {
    addPage("SECOND");
    model->CreateHiers();
    model->BuildTree();
    // Page keys are OX6, circuit number, page number: this is page 2 of circuit 1.
    selectNode(QStringLiteral("OX6_1_2"));

    model->Act_AddPage();

    // The cast of a null pointer gives null, so the next check covers both a missing module and
    // one of another type.
    auto* editor = dynamic_cast<outside::EditorStandIn*>(modules->moduleOf(QStringLiteral("O2KSCHED")).get());
    ASSERT_NE(editor, nullptr);
    // The editor, started on the selected page's circuit, added the next page there and shows it.
    EXPECT_EQ(editor->shownPage(), QStringLiteral("PAGE2"));
    EXPECT_EQ(editor->shownCircuit(), QStringLiteral("MAINHIER"));
    QStringList commands;
    for (const auto& e : editor->core().journal()) commands << e.command;
    EXPECT_TRUE(commands.contains(QStringLiteral("O2KSCHED,ADDPAGE"))) << commands.join(u'|').toStdString();
    EXPECT_EQ(modules->F_OUTCMD, QStringLiteral("O2KSCHED,O2KSCHED,ADDPAGE"));
}

}  // namespace
}  // namespace oxl::main::testing
