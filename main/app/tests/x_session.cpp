#include "main/app/tests/x_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <vector>

namespace oxl::main::testing {

namespace {

// Starts a program with the arguments; its standard output goes to outFd when given (else nowhere), its
// errors nowhere. The child's id, or 0.
pid_t spawn(const std::vector<std::string>& argv, int outFd, const QString& display) {
    // Everything the child needs is made before the fork: the child of a process with threads only
    // duplicates descriptors and starts the program.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::string displayEntry = "DISPLAY=" + display.toStdString();
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (display.isEmpty() || strncmp(*e, "DISPLAY=", 8) != 0) env.push_back(*e);
    if (!display.isEmpty()) env.push_back(const_cast<char*>(displayEntry.c_str()));
    env.push_back(nullptr);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t pid = fork();
    if (pid != 0) {
        close(null);
        return pid < 0 ? 0 : pid;
    }
    // The child: its own process group, so that stop() ends it and whatever it starts.
    setpgid(0, 0);
    // A test program that crashes takes its server and window manager with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(null, 0);
    dup2(outFd >= 0 ? outFd : null, 1);
    dup2(null, 2);
    execvpe(args[0], args.data(), env.data());
    _exit(127);
}

// The standard output of a program run to its end.
QByteArray capture(const std::vector<std::string>& argv, const QString& display) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    const pid_t pid = spawn(argv, fds[1], display);
    close(fds[1]);
    QByteArray out;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return out;
}

void end(qint64& pid) {
    if (pid <= 0) return;
    kill(-pid_t(pid), SIGTERM);
    waitpid(pid_t(pid), nullptr, 0);
    pid = 0;
}

}  // namespace

XSession& XSession::current() {
    static XSession session;
    return session;
}

bool XSession::start() {
    if (available()) return true;
    for (const char* tool : {"Xvfb", "openbox", "xprop", "xwininfo", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            reason_ = QStringLiteral("%1 is not installed (apt-get install xvfb openbox x11-utils xdotool)")
                          .arg(QString::fromLatin1(tool));
            return false;
        }
    }
    // The server picks a free display and writes its number to the pipe.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        reason_ = QStringLiteral("no pipe for Xvfb's display number");
        return false;
    }
    const pid_t server =
        spawn({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, fds[1], {});
    close(fds[1]);
    serverPid_ = server;
    QByteArray number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (server == 0 || number.isEmpty()) {
        reason_ = QStringLiteral("Xvfb did not start");
        end(serverPid_);
        return false;
    }
    display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    managerPid_ = spawn({"openbox"}, -1, display_);
    if (managerPid_ == 0) {
        reason_ = QStringLiteral("openbox did not start");
        stop();
        return false;
    }
    // The window manager is up once it names its check window on the root.
    QElapsedTimer t;
    t.start();
    while (
        !run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
             .contains(QStringLiteral("window id"))) {
        if (t.elapsed() > 20000) {
            reason_ = QStringLiteral("openbox did not take the screen");
            stop();
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

void XSession::stop() {
    end(managerPid_);
    end(serverPid_);
    display_.clear();
}

QString XSession::run(const QString& program, const QStringList& args) const {
    // Not through QProcess: the server is asked before the application exists too.
    std::vector<std::string> argv{program.toStdString()};
    for (const QString& a : args) argv.push_back(a.toStdString());
    return QString::fromLocal8Bit(capture(argv, display_));
}

quint64 xWindowOf(const QWidget& window) {
    // The window's platform window may be made anew (a changed stay-on-top hint), and the widget's own id
    // is the one it had first.
    const QWidget& w = *window.window();
    if (const QWindow* handle = w.windowHandle()) return quint64(handle->winId());
    return quint64(const_cast<QWidget&>(w).winId());
}

QString XSession::wmState(const QWidget& window) const {
    const QString out =
        run(QStringLiteral("xprop"),
            {QStringLiteral("-id"), QString::number(xWindowOf(window)), QStringLiteral("WM_STATE")});
    static const QRegularExpression state(QStringLiteral("window state: (\\w+)"));
    const QRegularExpressionMatch m = state.match(out);
    return m.hasMatch() ? m.captured(1) : QString();
}

QStringList XSession::netWmState(const QWidget& window) const {
    const QString out =
        run(QStringLiteral("xprop"),
            {QStringLiteral("-id"), QString::number(xWindowOf(window)), QStringLiteral("_NET_WM_STATE")});
    const int eq = out.indexOf(u'=');
    if (eq < 0) return {};
    QStringList atoms;
    for (const QString& a : out.mid(eq + 1).split(u',', Qt::SkipEmptyParts)) atoms << a.trimmed();
    return atoms;
}

QRect XSession::workArea() const {
    const QString out =
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")});
    const int eq = out.indexOf(u'=');
    const QStringList v = eq < 0 ? QStringList() : out.mid(eq + 1).split(u',');
    if (v.size() < 4) return {};
    return QRect(v[0].trimmed().toInt(), v[1].trimmed().toInt(), v[2].trimmed().toInt(),
                 v[3].trimmed().toInt());
}

QList<quint64> XSession::stacking() const {
    const QString out =
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QList<quint64> ids;
    static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = id.globalMatch(out.mid(out.indexOf(u'#') + 1)); it.hasNext();)
        ids << it.next().captured(0).toULongLong(nullptr, 16);
    return ids;
}

QRect XSession::clientArea(const QWidget& window) const {
    const QString out =
        run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(xWindowOf(window))});
    auto value = [&](const char* label) {
        static const QRegularExpression number(QStringLiteral(":\\s*(-?\\d+)"));
        const int at = out.indexOf(QLatin1String(label));
        if (at < 0) return -1;
        return number.match(out, at).captured(1).toInt();
    };
    return QRect(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                 value("Height"));
}

QRect XSession::frame(const QWidget& window) const {
    const QString out = run(
        QStringLiteral("xprop"),
        {QStringLiteral("-id"), QString::number(xWindowOf(window)), QStringLiteral("_NET_FRAME_EXTENTS")});
    const int eq = out.indexOf(u'=');
    const QStringList e = eq < 0 ? QStringList() : out.mid(eq + 1).split(u',');
    const QRect client = clientArea(window);
    if (e.size() != 4) return client;
    return client.adjusted(-e[0].trimmed().toInt(), -e[2].trimmed().toInt(), e[1].trimmed().toInt(),
                           e[3].trimmed().toInt());
}

}  // namespace oxl::main::testing
