#pragma once
// The module host over the real kernel, the outside stand-ins and a main window that records what the
// host asks of it; fake module classes for the keys whose modules are not built yet.
#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <memory>

#include "main/host/app_state.h"
#include "main/host/host_actions.h"
#include "main/host/module_host.h"
#include "oxlkrn/kernel.h"
#include "platform/com/module.h"
#include "platform/outside/standins.h"
#include "platform/testkit/testkit.h"

namespace oxl::main::test {

using ui::containing;
using ui::titled;

// The main window's side, recorded in one log in call order.
class RecordingActions : public HostActions {
public:
    explicit RecordingActions(ui::Interaction& ui) : HostActions(ui) {}
    QStringList log;
    bool enabled = true;
    QString projectName = QStringLiteral("Untitled");
    bool projectChanged = false;
    int32_t nextId = 100;
    std::function<void()> onNewProject;  // what Act_NewProj does

    void setMainEnabled(bool on) override {
        enabled = on;
        log << (on ? QStringLiteral("enable") : QStringLiteral("disable"));
    }
    QString mainCaption() override { return QStringLiteral("Oxlen 2000 - ") + projectName; }
    void PleaseWait(const QString& text) override { log << QStringLiteral("wait:") + text; }
    void ShowStatusText(const QString& text) override { log << QStringLiteral("status:") + text; }
    void UpdateMainCaption() override { log << QStringLiteral("caption"); }
    void FormUpdate() override { log << QStringLiteral("FormUpdate"); }
    void LinkCommandClients() override { log << QStringLiteral("links"); }
    void ApplyLanguage(const QString& folder) override { log << QStringLiteral("language:") + folder; }
    void SetProjectName(const QString& name) override {
        projectName = name;
        log << QStringLiteral("name:") + name;
    }
    QString ProjectName() override { return projectName; }
    void SetProjectCaption() override { log << QStringLiteral("SetProjectCaption"); }
    void OpenProjectByName(const QString& file) override { log << QStringLiteral("open:") + file; }
    bool IsProjectChanged() override { return projectChanged; }
    void SaveProjectNow(int32_t& status, int32_t) override {
        status = 0;
        log << QStringLiteral("save");
    }
    void ClearProject(int32_t op, int32_t bits) override {
        log << QStringLiteral("clear:%1,%2").arg(op).arg(bits);
    }
    void ResetHierStackFile() override { log << QStringLiteral("hierstack"); }
    void CalcHierDetails() override { log << QStringLiteral("CalcHierDetails"); }
    // The explorer's selected page: its kernel id, 0 for none.
    int32_t selectedPage = 0;
    bool CalcPageDetails(QString& circuit, QString& page) override {
        circuit = QStringLiteral("MAINHIER");
        page = QStringLiteral("page %1").arg(selectedPage);
        return selectedPage != 0;
    }
    void SetCurheirAndpage(int32_t& status, const QString&, const QString&) override {
        status = DB_SetCurPage(selectedPage) != 0 ? 0 : 1;
    }
    int32_t GetUniqueID() override { return nextId++; }
    void Act_NewProj() override {
        log << QStringLiteral("Act_NewProj");
        if (onNewProject) onNewProject();
    }
};

// A module class of this system that is not built yet: records what the host calls.
class FakeModule : public com::ModuleClass {
    Q_OBJECT
public:
    FakeModule(QString key, QString cls) : key_(std::move(key)), cls_(std::move(cls)) {}
    QString className() const override { return cls_; }
    QString moduleKey() const override { return key_; }
    bool Load(int iMode) override { return Load(iMode, QVariant()); }
    bool Load(int iMode, const QVariant& extra) override {
        loads << QStringLiteral("%1|%2").arg(iMode).arg(extra.toString());
        E_SetString(key_.toLatin1().constData(), "Fake module, 0, 0, 0, 0");
        return true;
    }
    void NotifyMe(const QString& Aname, const QString& sCommand) override {
        received << Aname + QLatin1Char('|') + sCommand;
        if (onCommand) onCommand(sCommand);
    }
    void close() {
        E_SetString(key_.toLatin1().constData(), "");
        emit NotifyServer(key_, QStringLiteral("SHUTDOWN"));
    }
    QStringList loads, received;
    std::function<void(const QString&)> onCommand;

private:
    QString key_, cls_;
};

class HostTest : public testkit::PlatformTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Registers a fake class for a key; the fake made last is kept in `fakes`.
    void registerFake(const QString& key, const QString& className);
    FakeModule* fake(const QString& key) const;
    template <class T>
    T* module(const QString& key) const {
        return dynamic_cast<T*>(host->moduleOf(key).get());
    }
    static QString kernelString(const QString& name) { return KernelString(name); }
    // The suite's application list as the settings template ships it.
    static QStringList suiteApplications();

    std::unique_ptr<RecordingActions> actions;
    std::unique_ptr<ModuleHost> host;
    std::vector<std::pair<QString, std::weak_ptr<FakeModule>>> fakes;
    QStringList registeredFakes;
};

}  // namespace oxl::main::test
