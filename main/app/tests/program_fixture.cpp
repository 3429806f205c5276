/*
 * Runs the real program inside a temporary home folder, so that a test can start it, click through
 * it and end it without touching the user's own files. Environment variables are pointed at that
 * folder before the program starts, and one script object answers the questions of each session.
 * The click helpers look a tree node up by key, send a mouse event to the view and then let the
 * event queue run. Ending a session leniently comes before the check for unused script steps.
 */
#include "main/app/tests/program_fixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QWidget>

#include "oxlkrn/kernel.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/os/memory.h"
#include "platform/shr/localisation.h"
#include "platform/testkit/testkit.h"
#include "shared/services/module_state.h"

namespace oxl::main::testing {

ProgramTest::ProgramTest() {
    testkit::failTestOnScriptFailure(script);
}

void ProgramTest::SetUp() {
    ASSERT_TRUE(home_.isValid());
    homePath_ = home_.path();
    pointEnvironmentAtHome();
}

// The named folder lies inside the temporary one, so it goes away with it. Call this before
// start(), since it moves the variables that SetUp has already set.
bool ProgramTest::useHomeNamed(const QString& name) {
    homePath_ = QDir(home_.path()).filePath(name);
    if (!QDir().mkpath(homePath_)) return false;
    pointEnvironmentAtHome();
    return true;
}

void ProgramTest::pointEnvironmentAtHome() {
    const QByteArray h = QFile::encodeName(homePath_);
    QDir(homePath_).mkpath(QStringLiteral("runtime"));
    // The user's runtime folder is the user's alone, as the command channel's sockets require.
    QFile::setPermissions(homePath_ + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env_.set("HOME", h);
    env_.set("XDG_CONFIG_HOME", h + "/.config");
    env_.set("XDG_DATA_HOME", h + "/.local/share");
    env_.set("XDG_RUNTIME_DIR", h + "/runtime");
    // No print server: the printer list is empty whatever the machine has installed.
    env_.set("CUPS_SERVER", h + "/runtime/no-print-server");
    // The installation data lies beside the program in the build's bin folder.
    env_.set("OXLEN_HOME", QByteArray(OXL_PROGRAM_DIR));
}

void ProgramTest::TearDown() {
    closeQuietly();
    const QStringList left = script.pending();
    EXPECT_TRUE(left.isEmpty()) << "scripted but never shown: "
                                << left.join(QStringLiteral("; ")).toStdString();
}

// This path and the one in settingsFile() repeat the XDG folders set in pointEnvironmentAtHome();
// change them together.
QString ProgramTest::dataFolder() const {
    return homePath_ + QStringLiteral("/.local/share/oxlen2000");
}
QString ProgramTest::settingsFile() const {
    return homePath_ + QStringLiteral("/.config/oxlen2000/OXLEN2K.INI");
}

OXLPRJMAIN& ProgramTest::start(const QString& settingsFolder) {
    // As the program's own start does first.
    os::SetHeapPolicy();
    StartupOptions options;
    options.settingsFolder = settingsFolder;
    options.interaction = &script;
    // End a running session first: the new one is constructed before the assignment destroys the
    // old one.
    session = std::make_unique<ProgramSession>(options);
    const ProgramSession::Result r = session->start();
    EXPECT_EQ(r, ProgramSession::Result::Running) << session->failure().toStdString();
    // ASSERT_ macros need a void function, so an exception ends the test here. The session stays
    // set for TearDown to close.
    if (r != ProgramSession::Result::Running) throw std::runtime_error("the program did not start");
    settle();
    return window();
}

bool ProgramTest::exitProgram() {
    if (!session || !session->window()) return true;
    clickTool(QStringLiteral("mnuExit"));
    settle();
    const bool gone = !session->window() || session->window()->isUnloaded();
    // A refused exit keeps the session, so the test can go on using its window.
    if (gone) session.reset();
    return gone;
}

void ProgramTest::closeQuietly() {
    if (!session) return;
    const bool wasLenient = script.lenient();
    script.setLenient(true);
    session.reset();
    script.setLenient(wasLenient);
    // No event loop is running here to carry out deleteLater() calls, so they are delivered by
    // hand before the database is dropped.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DB_DiscardDataBase();
}

// A failed ASSERT_ leaves only this helper; the calling test continues with its next statement.
void ProgramTest::clickTool(const QString& name) {
    ASSERT_TRUE(session && session->clickTool(name)) << "no tool " << name.toStdString();
}

void ProgramTest::clickExplorerNode(const QString& key, Qt::MouseButton button) {
    forms::TreeView::Node* node = window().treeExp->Nodes(key);
    ASSERT_NE(node, nullptr) << "no explorer node " << key.toStdString();
    QTreeView& tree = *window().treeExp;
    // A node scrolled out of view could not be hit; one under a collapsed parent still has no
    // valid rectangle and fails below.
    tree.scrollTo(node->index());
    const QRect r = tree.visualRect(node->index());
    ASSERT_TRUE(r.isValid()) << "explorer node " << key.toStdString() << " not shown";
    QTest::mouseClick(tree.viewport(), button, {}, r.center());
    settle();
}

void ProgramTest::clickTask(const QString& taskId) {
    forms::TreeView::Node* node = window().treeTasks->Nodes(taskId);
    ASSERT_NE(node, nullptr) << "no task " << taskId.toStdString() << " in "
                             << taskIds().join(u' ').toStdString();
    QTreeView& tree = *window().treeTasks;
    tree.scrollTo(node->index());
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(node->index()).center());
    settle();
}

QStringList ProgramTest::taskIds() {
    QStringList ids;
    // Nodes count from 1, so a list of three is read at 1, 2 and 3.
    for (int i = 1; i <= window().treeTasks->NodeCount(); ++i) ids << window().treeTasks->NodeAt(i)->Key();
    return ids;
}

// Returns the first visible match, ignoring case, or null; an empty text matches any visible
// window.
QWidget* ProgramTest::topLevelTitled(const QString& part) const {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle().contains(part, Qt::CaseInsensitive)) return w;
    return nullptr;
}

// The body runs before the time is checked: settle(0) makes one round, settle(20) repeats until 20
// ms have passed.
void ProgramTest::settle(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() leaves deferred deletions waiting when called outside an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (t.elapsed() < ms);
}

ProgramTest::LanguageGuard::~LanguageGuard() {
    shr::L32_Object_Delete();
    shared::SetKernelPath(QStringLiteral("LANGUAGEPATH"), previous);
}

// Keep the returned guard in a variable: dropping it switches the language back at once.
std::unique_ptr<ProgramTest::LanguageGuard> ProgramTest::switchLanguage(const QString& menuProfile,
                                                                        const QByteArray& table) {
    const QString folder = QDir(home()).filePath(QStringLiteral("Deutsch"));
    const QString tablePath = QDir(folder).filePath(QStringLiteral("O2KLOCAL.TXT"));
    QFile file(tablePath);
    // The folder must exist before the copy and the table. QFile::copy never overwrites, so asking
    // twice for the same menu profile under one home fails.
    if (!QDir().mkpath(folder) ||
        (!menuProfile.isEmpty() &&
         !QFile::copy(QStringLiteral(OXL_PROGRAM_DIR "/COUNTRY/English/") + menuProfile,
                      QDir(folder).filePath(menuProfile))) ||
        !file.open(QIODevice::WriteOnly) || file.write(table) != table.size()) {
        ADD_FAILURE() << "cannot make the language folder " << folder.toStdString();
        return nullptr;
    }
    // Closing flushes the buffered table, which is then loaded by its path.
    file.close();
    auto guard = std::make_unique<LanguageGuard>();
    guard->folder = folder;
    // Read before the path is replaced below, or the guard would restore the new folder.
    guard->previous = shared::KernelPath(QStringLiteral("LANGUAGEPATH"));
    if (shr::L32_Object_Create(tablePath.toStdString()) != 0) ADD_FAILURE() << "the table was not loaded";
    shared::SetKernelPath(QStringLiteral("LANGUAGEPATH"), folder);
    return guard;
}

}  // namespace oxl::main::testing
