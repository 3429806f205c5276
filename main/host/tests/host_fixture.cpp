/*
 * Builds a fresh host for each test over the real kernel and undoes it afterwards. Setup makes an
 * empty project and clears the kernel strings before the host exists; teardown closes modules,
 * destroys the host and then restores the shared class factory. Fakes registered by a test are
 * created by the host through that factory and looked up here.
 */
#include "main/host/tests/host_fixture.h"

#include <QCoreApplication>

namespace oxl::main::test {

QStringList HostTest::suiteApplications() {
    QStringList apps = {QStringLiteral("Oxlen2000"), QStringLiteral("O2KSPCED"), QStringLiteral("O2KSIM"),
                        QStringLiteral("O2KTHERM"),  QStringLiteral("O2KBRWSR"), QStringLiteral("O2KWRIMP"),
                        QStringLiteral("O2KLIBDC")};
    for (const auto& row : moduleKeyTable()) {
        const QString key = QString::fromLatin1(row.key);
        if (!apps.contains(key)) apps << key;
    }
    apps << QStringLiteral("O2KCONVT");
    return apps;
}

void HostTest::SetUp() {
    testkit::PlatformTest::SetUp();
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    ASSERT_NE(DB_CreateDataBase("Untitled", circuit, page), 0);
    // Kernel strings live outside the host, and a slot left filled by an earlier test would make
    // SendIfLoaded take that module for running.
    for (const QString& app : suiteApplications()) {
        SetKernelString(app, QString());
        SetKernelString(LoadedFlagName(app), QString());
    }
    SetKernelString(QStringLiteral("O2KDIAGR_BUSY"), QString());
    outside::registerOutsideStandIns();
    actions = std::make_unique<RecordingActions>(platform.interaction());
    host = std::make_unique<ModuleHost>(platform, *actions);
    host->programList = suiteApplications();
}

void HostTest::TearDown() {
    // Closing the windows that are still open; their "SHUTDOWN" releases them.
    for (const auto& e : host->collection().snapshot()) e.module->ShutDown();
    host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QString& key : registeredFakes) com::ModuleFactory::instance().unregisterClass(key);
    outside::registerOutsideStandIns();
    DB_DiscardDataBase();
    testkit::PlatformTest::TearDown();
}

void HostTest::registerFake(const QString& key, const QString& className) {
    registeredFakes << key;
    // The factory is shared and this creator captures the fixture, so TearDown must unregister the
    // key before the fixture dies. Only a weak pointer is kept in fakes, so the fixture does not
    // prolong a module's life.
    com::ModuleFactory::instance().registerClass(key, [this, key, className](os::Platform&) {
        auto m = com::makeModule<FakeModule>(key, className);
        fakes.emplace_back(key, m);
        return m;
    });
}

// Searches from the newest, skipping fakes already destroyed; null until the host has created one.
// The pointer is valid only while the module is owned elsewhere.
FakeModule* HostTest::fake(const QString& key) const {
    for (auto it = fakes.rbegin(); it != fakes.rend(); ++it)
        if (it->first == key)
            if (auto m = it->second.lock()) return m.get();
    return nullptr;
}

}  // namespace oxl::main::test
