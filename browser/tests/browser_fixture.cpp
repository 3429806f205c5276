/*
 * Gives each browser test a temporary installation, an open design and a module host, and takes
 * them down again afterwards. The files and settings are laid out first, because the design is
 * started from the settings file and the browser later works on the copied libraries. A test then
 * calls startFromTask; the helpers that drive the window or read its lists use it unchecked and
 * need that call to have succeeded. The add helpers write straight to the kernel's design and need
 * no window.
 */
#include "browser/tests/browser_fixture.h"

#include "browser/tests/install_fixture.h"
#include "browser/tests/sim_refs_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "main/host/suite_modules.h"
#include "oxlkrn/kernel.h"
#include "platform/com/module.h"
#include "platform/compat/codec.h"

namespace oxl::browser::test {

void BrowserTest::SetUp() {
    BrowserInstallTest::SetUp();
    root = platform.root() + QStringLiteral("/install");
    QDir().mkpath(libDir());
    QDir().mkpath(sysDir());
    for (const char* lib : {"SAMPLE.PART", "SAMPLE.SYMBOL", "SAMPLE.PACKAGE", "SAMPLE.PADSTACK"})
        copySample(QString::fromLatin1(lib), QString::fromLatin1(lib));
    ASSERT_TRUE(QFile::copy(QStringLiteral(OXL_SOURCE_DIR "/data/template/SYS/O2KBRWSR.ini"),
                            sysDir() + QStringLiteral("/O2KBRWSR.ini")));
    // The simulation references of the installation: the element profile and the library subcircuits.
    ASSERT_TRUE(InstallSimulationReferences(sysDir(), subcircuitDir(), libDir()));
    writeSettings();
    StartBrowserDesign(settingsPath());
    // A failed ASSERT leaves only the function it stands in, so failures inside copySample or the
    // design start have to be asked for here before the host is built.
    if (HasFatalFailure()) return;
    main::registerSuiteModules(com::ModuleFactory::instance());
    actions = std::make_unique<main::HostActions>(platform.interaction());
    host = std::make_unique<main::ModuleHost>(platform, *actions);
    host->programList = QStringList{QStringLiteral("Oxlen2000"), QStringLiteral("O2KBRWSR")};
}

// The order matters: the browser is told to exit while its host still exists, then the host goes.
// Objects queued with deleteLater are destroyed next, since no event loop runs here to do it, and
// only then is the database discarded.
void BrowserTest::TearDown() {
    if (host && host->moduleOf(QStringLiteral("O2KBRWSR")))
        host->RouteCommand(QStringLiteral("O2KBRWSR"), QStringLiteral("O2KBRWSR,EX"));
    host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DB_DiscardDataBase();
    BrowserInstallTest::TearDown();
}

void BrowserTest::copySample(const QString& sample, const QString& as) {
    const QString target = libDir() + u'/' + as;
    // QFile::copy refuses to overwrite, so an earlier copy has to go first.
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(QStringLiteral(OXL_TEMPLATE_DIR "/LIB/") + sample, target))
        << sample.toStdString();
    // The copy takes over the template's permissions; a read-only template would otherwise make
    // the library unwritable for tests that delete from it.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}

bool BrowserTest::startFromTask() {
    host->ActivateApps(QStringLiteral("TSK,14"));
    return window() && window()->isVisible();
}

clsOxlbrwsr* BrowserTest::browser() const {
    return dynamic_cast<clsOxlbrwsr*>(host->moduleOf(QStringLiteral("O2KBRWSR")).get());
}

// Null while the browser module is not loaded.
frmO32_LibBrowser* BrowserTest::window() const {
    clsOxlbrwsr* b = browser();
    return b ? b->window() : nullptr;
}

void BrowserTest::setCriterion(int kind, int row, const QString& value) {
    window()->optionGrid(kind)->setTextMatrix(row, 1, value);
}

void BrowserTest::findNow(int kind, const QString& name, const QString& library) {
    frmO32_LibBrowser& w = *window();
    w.tabBrowser->setTab(kind);
    setCriterion(kind, 1, name);
    setCriterion(kind, 2, library);
    w.cmdFindNow->click();
}

QStringList BrowserTest::listedNames(int kind) const {
    QStringList names;
    forms::ListView* list = window()->resultList(kind);
    // Rows count from 1, while the columns in rowTexts count from 0.
    for (int i = 1; i <= list->ItemCount(); ++i) names << list->ItemAt(i)->Text();
    return names;
}

QStringList BrowserTest::rowTexts(int kind, int row) const {
    forms::ListView* list = window()->resultList(kind);
    QStringList texts;
    forms::ListView::Item* item = list->ItemAt(row);
    for (int c = 0; c < list->columnCount(); ++c) texts << item->SubItems(c);
    return texts;
}

int32_t BrowserTest::addPart(const QString& name, const QString& package) {
    const QByteArray third =
        compat::toAnsi(package + QStringLiteral(" Project part") + QChar(compat::AnsiChar128));
    return D_CreateDevice(0, compat::toAnsi(name).constData(), "U", third.constData());
}

int32_t BrowserTest::addSymbol(const QString& name, int status) {
    const int32_t id = S_CreateSymbol(0, compat::toAnsi(name).constData());
    // The status is set only on a symbol that was really created; an id of 0 is passed back as the
    // failure.
    if (id) O_Mask(S_Symbol(id), status, -1);
    return id;
}

int32_t BrowserTest::addCircuit(const QString& name) {
    int32_t pos = OM_GetFirst(DB_HierarchyMap());
    // The search ends at id 0, and the new circuit gets the highest id plus one: ids 1, 2 and 5
    // give 6, an empty map gives 1.
    int32_t highest = 0;
    while (int32_t id = OM_SearchMask(DB_HierarchyMap(), pos, 0, 0)) highest = std::max(highest, id);
    return DB_CreateHierarchy(highest + 1, compat::toAnsi(name).constData());
}

}  // namespace oxl::browser::test
