#include "platform/shr/command_channel.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace oxl::shr {

namespace {

constexpr char kTopic[] = "OXLCMD";

QString userName() {
    // The account's own name, not a variable of the environment that anyone may set. Looked up once: the
    // account does not change while the program runs, and every channel name needs it.
    static const QString name = [] {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name)
            return QString::fromLocal8Bit(pw->pw_name);
        return QString::number(getuid());
    }();
    return name;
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
    if (info.ownerId() != getuid()) return {};
    if (info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                              QFile::WriteOther | QFile::ExeOther))
        return {};
    return folder;
}

// Whether the process at the other end of a connected socket runs as this user.
bool peerIsThisUser(int fd) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
    return cred.uid == getuid();
}

bool socketAddress(const QString& path, sockaddr_un& address) {
    const QByteArray name = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return true;
}

// A connected, non-blocking socket to that address; -1 (errno set) when nobody answers within the timeout
// (EAGAIN: a live server whose queue stays full) or there is no server (ECONNREFUSED, ENOENT).
int connectTo(const sockaddr_un& address, int timeoutMs) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (timeoutMs > 0 ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0) return -1;
    if (timeoutMs > 0) {
        // A local connect only waits while the server's queue is full; the send timeout bounds that wait.
        const timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    }
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0 || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
        const int error = errno == EINPROGRESS ? EAGAIN : errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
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

// One connected socket of the channel, either end: what arrived so far, and what is still to be sent while
// the peer does not read.
class CommandConnection : public QObject {
public:
    CommandConnection(int fd, QObject* parent)
        : QObject(parent), fd_(fd), reader_(fd, QSocketNotifier::Read), writer_(fd, QSocketNotifier::Write) {
        writer_.setEnabled(false);
        QObject::connect(&writer_, &QSocketNotifier::activated, this, [this] {
            if (!flush() && gone) gone();
        });
    }
    ~CommandConnection() override { close(); }

    bool isOpen() const { return fd_ >= 0; }
    QSocketNotifier* readable() { return &reader_; }
    QByteArray& input() { return in_; }
    // Called when the peer went away while the rest of a value was being sent.
    std::function<void()> gone;

    // Takes what the socket holds into input(); false when the peer has gone. A peer that keeps sending
    // is read in parts: the notifier comes back for the rest.
    bool fill() {
        char buffer[4096];
        for (int part = 0; part < 16 && fd_ >= 0; ++part) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                in_.append(buffer, n);
            } else if (n == 0) {
                return false;
            } else if (errno != EINTR) {
                return errno == EAGAIN || errno == EWOULDBLOCK;
            }
        }
        return fd_ >= 0;
    }
    // Sends the bytes, keeping what the socket cannot take now for when it can; false when the peer has
    // gone (no signal: a peer that closed must not end this process).
    bool send(const QByteArray& bytes) {
        if (fd_ < 0) return false;
        out_ += bytes;
        return flush();
    }
    void close() {
        if (fd_ < 0) return;
        reader_.setEnabled(false);
        writer_.setEnabled(false);
        ::close(fd_);
        fd_ = -1;
    }

private:
    bool flush() {
        qsizetype sent = 0;
        while (sent < out_.size()) {
            const ssize_t n =
                ::send(fd_, out_.constData() + sent, size_t(out_.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n >= 0) {
                sent += n;
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                break;
            } else if (errno != EINTR) {
                out_.clear();
                writer_.setEnabled(false);
                return false;
            }
        }
        out_.remove(0, sent);
        writer_.setEnabled(!out_.isEmpty());
        return true;
    }

    int fd_;
    QSocketNotifier reader_, writer_;
    QByteArray in_, out_;
};

// ---------------------------------------------------------------------------------------------------------

CommandItemServer::CommandItemServer(QString program, QString item, QObject* parent)
    : QObject(parent), program_(std::move(program)), item_(std::move(item)) {}

CommandItemServer::~CommandItemServer() {
    for (CommandConnection* c : pending_) delete c;
    for (CommandConnection* c : linked_) delete c;
    delete accepting_;
    if (listener_ >= 0) {
        ::close(listener_);
        ::unlink(QFile::encodeName(path_).constData());
    }
}

bool CommandItemServer::listen() {
    if (isListening()) return true;
    const QString path = commandChannelPath(program_);
    sockaddr_un address;
    if (path.isEmpty() || !socketAddress(path, address)) return false;
    struct stat existing;
    if (::lstat(address.sun_path, &existing) == 0) {
        // A live server of the same program is another instance: it keeps its item, also while it is too
        // busy to take the probe. A socket nobody listens on is a leftover of a program that ended without
        // cleaning up.
        const int probe = connectTo(address, 500);
        if (probe >= 0) {
            ::close(probe);
            return false;
        }
        if (errno == EAGAIN) return false;
        ::unlink(address.sun_path);
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // Bound in place rather than renamed there: of two instances starting at once, only one gets the name.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    if (::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 50) != 0) {
        ::close(fd);
        ::unlink(address.sun_path);
        return false;
    }
    listener_ = fd;
    path_ = path;
    accepting_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(accepting_, &QSocketNotifier::activated, this, &CommandItemServer::accept);
    return true;
}

bool CommandItemServer::isListening() const {
    return listener_ >= 0;
}

void CommandItemServer::accept() {
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The waiting client stays queued and would wake the event loop at once again: rest a
                // moment before trying, instead of spinning until handles come free.
                accepting_->setEnabled(false);
                QTimer::singleShot(100, this, [this] {
                    if (accepting_) accepting_->setEnabled(true);
                });
            }
            return;
        }
        if (!peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        auto* client = new CommandConnection(fd, this);
        client->gone = [this, client] { drop(client); };
        pending_.push_back(client);
        connect(client->readable(), &QSocketNotifier::activated, this,
                [this, client] { readRequest(client); });
    }
}

void CommandItemServer::readRequest(CommandConnection* client) {
    const bool open = client->fill();
    QByteArray& input = client->input();
    const auto it = std::find(pending_.begin(), pending_.end(), client);
    if (it == pending_.end()) {
        input.clear();  // already linked: a client sends one request only
        if (!open) drop(client);
        return;
    }
    const qsizetype end = input.indexOf('\n');
    if (end < 0 || end > 256) {  // no request is that long
        if (!open || end > 256 || input.size() > 256) drop(client);
        return;
    }
    const QByteArray line = input.left(end).trimmed();
    input.clear();
    pending_.erase(it);
    linked_.push_back(client);
    if (line.compare("LINK " + item_.toUtf8(), Qt::CaseInsensitive) != 0 || !open ||
        !client->send(valueLine(value_)))
        drop(client);
}

void CommandItemServer::drop(CommandConnection* client) {
    pending_.erase(std::remove(pending_.begin(), pending_.end(), client), pending_.end());
    linked_.erase(std::remove(linked_.begin(), linked_.end(), client), linked_.end());
    client->close();
    client->deleteLater();
}

void CommandItemServer::setValue(const QString& text) {
    value_ = text;
    const QByteArray line = valueLine(text);
    const std::vector<CommandConnection*> clients = linked_;
    for (CommandConnection* c : clients)
        if (!c->send(line)) drop(c);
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
    sockaddr_un address;
    if (path.isEmpty() || !socketAddress(path, address)) return false;
    const int fd = connectTo(address, std::max(0, timeoutMs));
    if (fd < 0) return false;
    // The private folder keeps other users out; a server of another user (one that may write there) is
    // not believed either.
    if (!peerIsThisUser(fd)) {
        ::close(fd);
        return false;
    }
    socket_ = new CommandConnection(fd, this);
    socket_->gone = [this] { lost(); };
    connect(socket_->readable(), &QSocketNotifier::activated, this, &CommandItemLink::read);
    // A server that went away meanwhile shows as the end of the stream the reader sees.
    socket_->send("LINK " + item.toUtf8() + '\n');
    return true;
}

bool CommandItemLink::isLinked() const {
    return socket_ && socket_->isOpen();
}

void CommandItemLink::unlink() {
    if (!socket_) return;
    // May run from a handler of this socket's own value: the object goes once that has returned.
    socket_->close();
    socket_->deleteLater();
    socket_ = nullptr;
}

void CommandItemLink::lost() {
    if (!socket_) return;
    unlink();
    emit unlinked();
}

void CommandItemLink::read() {
    CommandConnection* const socket = socket_;
    if (!socket) return;
    const bool open = socket->fill();
    for (;;) {
        QByteArray& input = socket->input();
        const qsizetype end = input.indexOf('\n');
        if (end < 0) break;
        const QByteArray body = input.left(end);
        input.remove(0, end + 1);
        if (!body.startsWith("VALUE ")) continue;
        value_ = unescaped(body.mid(6));
        emit changed(value_);
        if (socket_ != socket) return;  // unlinked or linked anew by a handler
    }
    if (!open) lost();
}

}  // namespace oxl::shr
