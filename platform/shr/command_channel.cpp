#include "platform/shr/command_channel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace oxl::shr {

namespace {

constexpr char kTopic[] = "OXLCMD";

QString userName() {
#ifdef Q_OS_UNIX
    // The account's own name, not a variable of the environment that anyone may set. Looked up once: the
    // account does not change while the program runs, and every channel name needs it.
    static const QString name = [] {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name)
            return QString::fromLocal8Bit(pw->pw_name);
        return QString::number(getuid());
    }();
    return name;
#else
    return qEnvironmentVariable("USERNAME", QStringLiteral("user"));
#endif
}

// Letters, digits, "-" and "_" only: a program name never leads the path elsewhere.
QString safePart(const QString& text) {
    QString out;
    for (const QChar c : text)
        out += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'-' || c == u'_' ? c : QChar(u'_');
    return out;
}

// The user's private folder for sockets: the runtime folder, else a folder of the user's own in the
// temporary folder that only the user may enter.
QString privateFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!folder.isEmpty()) return folder;
    folder = QDir::temp().filePath(QStringLiteral("oxlen2000-") + safePart(userName()));
    if (!QDir().mkpath(folder)) return {};
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QFileInfo info(folder);
#ifdef Q_OS_UNIX
    if (info.ownerId() != getuid()) return {};
#endif
    if (info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                              QFile::WriteOther | QFile::ExeOther))
        return {};
    return folder;
}

bool peerIsThisUser(QLocalSocket& socket) {
#if defined(Q_OS_LINUX)
    ucred cred{};
    socklen_t length = sizeof cred;
    if (getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == getuid();
#else
    (void)socket;
    return true;
#endif
}

QByteArray escaped(const QString& text) {
    QByteArray out;
    for (const char c : text.toUtf8()) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

QString unescaped(const QByteArray& bytes) {
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\\' || i + 1 >= bytes.size()) {
            out += bytes[i];
            continue;
        }
        const char next = bytes[++i];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return QString::fromUtf8(out);
}

QByteArray valueLine(const QString& value) {
    return "VALUE " + escaped(value) + '\n';
}

}  // namespace

QString commandChannelPath(const QString& program) {
    const QString folder = privateFolder();
    if (folder.isEmpty()) return {};
    return QDir(folder).filePath(QStringLiteral("oxlen2000-%1-%2.%3")
                                     .arg(safePart(userName()), safePart(program), QLatin1String(kTopic)));
}

// ---------------------------------------------------------------------------------------------------------

CommandItemServer::CommandItemServer(QString program, QString item, QObject* parent)
    : QObject(parent), program_(std::move(program)), item_(std::move(item)) {}

CommandItemServer::~CommandItemServer() {
    for (QLocalSocket* s : pending_) delete s;
    for (QLocalSocket* s : linked_) delete s;
    delete server_;
}

bool CommandItemServer::listen() {
    if (isListening()) return true;
    const QString path = commandChannelPath(program_);
    if (path.isEmpty()) return false;
    if (QFileInfo::exists(path)) {
        // A live server of the same program is another instance: it keeps its item. A socket nobody
        // answers on is a leftover of a program that ended without cleaning up.
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(500)) return false;
        QLocalServer::removeServer(path);
    }
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &CommandItemServer::accept);
    if (server_->listen(path)) return true;
    delete server_;
    server_ = nullptr;
    return false;
}

bool CommandItemServer::isListening() const {
    return server_ && server_->isListening();
}

void CommandItemServer::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        pending_.push_back(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
        if (socket->canReadLine()) readRequest(socket);
    }
}

void CommandItemServer::readRequest(QLocalSocket* socket) {
    const auto it = std::find(pending_.begin(), pending_.end(), socket);
    if (it == pending_.end()) return;  // already linked: a client sends one request only
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > 256) drop(socket);  // no request is that long
        return;
    }
    const QByteArray line = socket->readLine(257).trimmed();
    pending_.erase(it);
    if (line.compare("LINK " + item_.toUtf8(), Qt::CaseInsensitive) != 0) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    linked_.push_back(socket);
    socket->write(valueLine(value_));
    socket->flush();
}

void CommandItemServer::drop(QLocalSocket* socket) {
    pending_.erase(std::remove(pending_.begin(), pending_.end(), socket), pending_.end());
    linked_.erase(std::remove(linked_.begin(), linked_.end(), socket), linked_.end());
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void CommandItemServer::setValue(const QString& text) {
    value_ = text;
    const QByteArray line = valueLine(text);
    for (QLocalSocket* s : linked_) {
        s->write(line);
        s->flush();
    }
}

// ---------------------------------------------------------------------------------------------------------

CommandItemLink::CommandItemLink(QObject* parent) : QObject(parent) {}

CommandItemLink::~CommandItemLink() {
    delete socket_;
}

bool CommandItemLink::link(const QString& topic, const QString& item, int timeoutMs) {
    unlink();
    const qsizetype bar = topic.lastIndexOf(u'|');
    if (bar <= 0 || topic.mid(bar + 1).compare(QLatin1String(kTopic), Qt::CaseInsensitive) != 0) return false;
    const QString path = commandChannelPath(topic.left(bar));
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    socket_ = new QLocalSocket(this);
    socket_->connectToServer(path);
    if (!socket_->waitForConnected(std::max(0, timeoutMs))) {
        delete socket_;
        socket_ = nullptr;
        return false;
    }
    connect(socket_, &QLocalSocket::readyRead, this, &CommandItemLink::read);
    connect(socket_, &QLocalSocket::disconnected, this, [this] {
        if (socket_) socket_->deleteLater();
        socket_ = nullptr;
        emit unlinked();
    });
    socket_->write("LINK " + item.toUtf8() + '\n');
    socket_->flush();
    return true;
}

bool CommandItemLink::isLinked() const {
    return socket_ && socket_->state() == QLocalSocket::ConnectedState;
}

void CommandItemLink::unlink() {
    if (!socket_) return;
    socket_->disconnect(this);
    socket_->abort();
    delete socket_;
    socket_ = nullptr;
}

void CommandItemLink::read() {
    while (socket_ && socket_->canReadLine()) {
        const QByteArray line = socket_->readLine();
        QByteArray body = line.endsWith('\n') ? line.chopped(1) : line;
        if (!body.startsWith("VALUE ")) continue;
        value_ = unescaped(body.mid(6));
        emit changed(value_);
    }
}

}  // namespace oxl::shr
