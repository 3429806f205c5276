// The start-up a user waits for: Oxlen2000 launched and timed whole up to its first idle (the first time its
// event loop has nothing left to do; OXLEN_EXIT_AT_FIRST_IDLE makes it leave there) against a bare Qt main
// window of the same make-up launched and timed the same way: a program of Qt alone (this one, run with
// --bare) that builds the same menus, task tool bar, explorer and task trees on a tab and status bar and
// leaves at its first idle. Both are child processes on the same cores, in the same rounds, taking turns;
// each side of a round is the fastest of three launches. The program runs with a settings folder it has
// started from once already (its first start seeds the user's folders; that start is not timed) and an
// empty runtime folder in memory, as after a normal exit. Both sides leave with their main window painted.
// Line: Oxlen2000 / bare main window (goal 1.5).
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_run.h"

namespace {

// The main window's make-up as the program starts with its shipped settings.
constexpr const char* kMenus[][12] = {
    {"&File", "&New Project", "&Open Project...", "&Save Project", "Save Project &As...",
     "Project ASCII Save...", "Project ASCII Load...", "1", "2", "3", "4", "E&xit"},
    {"&View", "TaskLists", "Task Toolbar", "Auto &Help"},
    {"&Help", "&Oxlen2000 Help", "&Tutorial", "&About Oxlen2000"},
};
constexpr int kTasks = 11;
constexpr int kExplorerNodes = 7;

// A strip of numbered 24-pixel pictures, cut into the icons of the tool bar and the trees.
std::vector<QIcon> pictures(int count) {
    QImage strip(264, 264, QImage::Format_RGB32);
    strip.fill(QColor(0, 255, 255));
    QPainter g(&strip);
    for (int i = 0; i < 121; ++i) {
        const QRect cell((i % 11) * 24 + 2, (i / 11) * 24 + 2, 20, 20);
        g.setPen(Qt::NoPen);
        g.setBrush(QColor::fromRgb(0x000080 + i * 0x10203));
        g.drawRoundedRect(cell, 4, 4);
        g.setPen(Qt::white);
        g.drawText(cell, Qt::AlignCenter, QString::number(i + 1));
    }
    g.end();
    std::vector<QIcon> icons;
    for (int i = 0; i < count; ++i)
        icons.emplace_back(QPixmap::fromImage(strip.copy((i % 11) * 24, (i / 11) * 24, 24, 24)));
    return icons;
}

// Notes the first paint of a window: a window the user can work with has been painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget& window) { window.installEventFilter(this); }
    bool painted() const { return painted_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted_ = true;
        return false;
    }

private:
    bool painted_ = false;
};

// Leaves at the first idle once the window has been painted: Oxlen2000 paints its main window before its
// first idle, while a bare window's first idle comes before its expose event has been handled.
void leaveAtFirstIdle(const PaintWatch& watch) {
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&watch] {
        if (!watch.painted()) return;
        std::fflush(stdout);
        std::_Exit(0);
    });
}

int bareWindow() {
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Oxlen 2000"));
    window.resize(300, 533);
    const std::vector<QIcon> icons = pictures(kTasks + kExplorerNodes);
    for (const auto& menu : kMenus) {
        QMenu* drop = window.menuBar()->addMenu(QString::fromLatin1(menu[0]));
        for (int i = 1; i < 12 && menu[i]; ++i) drop->addAction(QString::fromLatin1(menu[i]));
    }
    auto* tools = new QToolBar(QStringLiteral("Task Toolbar"));
    window.addToolBar(Qt::RightToolBarArea, tools);
    auto* tabs = new QTabWidget;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* explorer = new QTreeWidget;
    auto* tasks = new QTreeWidget;
    for (QTreeWidget* tree : {explorer, tasks}) tree->setHeaderHidden(true);
    auto* separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    layout->addWidget(explorer);
    layout->addWidget(separator);
    layout->addWidget(tasks);
    tabs->addTab(page, QStringLiteral("Explorer"));
    window.setCentralWidget(tabs);
    QTreeWidgetItem* parent = nullptr;
    for (int i = 0; i < kExplorerNodes; ++i) {
        auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(explorer);
        node->setText(0, QStringLiteral("Node %1").arg(i + 1));
        node->setIcon(0, icons[size_t(kTasks + i)]);
        if (!parent) parent = node;
    }
    explorer->expandAll();
    for (int i = 0; i < kTasks; ++i) {
        auto* task = new QTreeWidgetItem(tasks);
        task->setText(0, QStringLiteral("Task %1").arg(i + 1));
        task->setIcon(0, icons[size_t(i)]);
        tools->addAction(icons[size_t(i)], QStringLiteral("Task %1").arg(i + 1));
    }
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    const PaintWatch watch(window);
    window.show();
    leaveAtFirstIdle(watch);
    return QApplication::exec();
}

// Where the launches' runtime folders go: on a memory file system, as a session's runtime folder is (the
// session's own when there is one). On a disk the instance lock's flush waits for the disk, 1 to 15 ms
// here, which no user's start-up waits for.
QString runtimeParent() {
    const QString session = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!session.isEmpty() && QFileInfo(session).isDir() && QFileInfo(session).isWritable()) return session;
    if (QFileInfo(QStringLiteral("/dev/shm")).isDir() && QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        return QStringLiteral("/dev/shm");
    return QDir::tempPath();
}

// One launch of a program up to its exit, timed whole; 0 when it failed. Each launch gets an empty runtime
// folder, as a session has after the program's last normal exit: leaving at the first idle skips the exit
// that takes the instance lock and the command channel's socket away, and a later start finding them would
// time the start after a crash instead.
double launch(const QString& program, const QStringList& arguments, QProcessEnvironment env) {
    const QTemporaryDir runtime(runtimeParent() + QStringLiteral("/oxl-startup-XXXXXX"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess child;
    child.setProcessEnvironment(env);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    bool ok = false;
    const double seconds = oxl::bench::secondsOf([&] {
        child.start(program, arguments);
        ok = child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit &&
             child.exitCode() == 0;
    });
    return ok ? seconds : 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--bare") return bareWindow();
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("OXLEN_EXIT_AT_FIRST_IDLE"), QStringLiteral("1"));
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/Oxlen2000");
    const QStringList suiteArguments = {QStringLiteral("--unattended")};
    const QString bare = QCoreApplication::applicationFilePath();
    // The first start, untimed; then one launch of each side, untimed, so that both find their files in
    // the page cache.
    if (launch(program, suiteArguments, env) <= 0 || launch(bare, {QStringLiteral("--bare")}, env) <= 0) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
        return 1;
    }
    launch(program, suiteArguments, env);
    bool failed = false;
    auto checked = [&failed](double seconds) {
        failed = failed || seconds <= 0;
        return seconds;
    };
    oxl::bench::compareRounds(
        "start-up to the first idle / a bare Qt main window of the same make-up",
        oxl::bench::bestOf(3, [&] { return checked(launch(program, suiteArguments, env)); }),
        oxl::bench::bestOf(3, [&] { return checked(launch(bare, {QStringLiteral("--bare")}, env)); }), 1.5,
        7);
    return failed ? 1 : 0;
}
