/*
 * Builds a temporary installation, starts a new design on it and loads the browser module when a
 * test asks. SetUp puts folders, library files, profile and simulation references in place before
 * it writes the settings file and hands its path to the kernel. startFromTask loads the module
 * once; window() and state() reach through it to the form and its data. TearDown releases the
 * module before the database is discarded.
 */
#include "browser/tests/dialogs_fixture.h"

#include "browser/tests/install_fixture.h"
#include "browser/tests/sim_refs_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "oxlkrn/kernel.h"

namespace oxl::browser::test {

void BrowserDialogsTest::SetUp() {
    BrowserInstallTest::SetUp();
    root = platform.root() + QStringLiteral("/install");
    QDir().mkpath(libDir());
    QDir().mkpath(sysDir());
    // The dialogs only list the library files: empty files named as the shipped ones do.
    for (const char* lib : {"SAMPLE.PART", "SAMPLE.SYMBOL", "SAMPLE.PACKAGE", "SAMPLE.PADSTACK"})
        touch(libDir() + u'/' + QString::fromLatin1(lib));
    ASSERT_TRUE(QFile::copy(QStringLiteral(OXL_SOURCE_DIR "/data/template/SYS/O2KBRWSR.ini"),
                            sysDir() + QStringLiteral("/O2KBRWSR.ini")));
    // QFile::copy takes over the source's permissions, so a read-only source file would otherwise
    // give a profile that cannot be written.
    QFile::setPermissions(sysDir() + QStringLiteral("/O2KBRWSR.ini"), QFile::ReadOwner | QFile::WriteOwner);
    // The start-up reads the simulation references.
    ASSERT_TRUE(InstallSimulationReferences(sysDir(), root + QStringLiteral("/OXS_SBK"), libDir()));
    writeSettings();
    StartBrowserDesign(settingsPath());
    if (HasFatalFailure()) return;
}

void BrowserDialogsTest::TearDown() {
    if (frmO32_LibBrowser* w = window()) w->AP_ExeCmd(QStringLiteral("O2KBRWSR,EX"));
    module.reset();
    // No event loop runs here, so objects left to deleteLater go only when these events are sent
    // by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DB_DiscardDataBase();
    BrowserInstallTest::TearDown();
}

void BrowserDialogsTest::touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

bool BrowserDialogsTest::startFromTask() {
    if (!module) {
        module = CreateBrowserModule(platform);
        module->Load(0);
    }
    return window() && window()->isVisible();
}

frmO32_LibBrowser* BrowserDialogsTest::window() const {
    auto* b = dynamic_cast<clsOxlbrwsr*>(module.get());
    return b ? b->window() : nullptr;
}

BrowserState& BrowserDialogsTest::state() const {
    // Needs a loaded module: window() gives null before startFromTask, but this dereferences the
    // pointer.
    return dynamic_cast<clsOxlbrwsr&>(*module).state();
}

}  // namespace oxl::browser::test
