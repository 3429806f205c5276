// The command channel: an item offered on a private socket of the user's, linked clients told each value,
// in this process and from a second one.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstring>
#include <functional>

#include "platform/shr/command_channel.h"
#include "platform/testkit/env_guard.h"

namespace oxl::shr {
namespace {

// Lets the event loop run until the condition holds or twenty seconds have passed.
bool waitFor(const std::function<bool()>& done) {
    QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

class CommandChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        env.set("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    QTemporaryDir runtime;
    testkit::EnvGuard env;
};

TEST_F(CommandChannelTest, LinkedClientsGetEachValueAndOnlyTheUserMayOpenTheSocket) {
    CommandItemServer server(QStringLiteral("Oxlen2000"), QStringLiteral("F_OUTCMD"));
    server.setValue(QStringLiteral("All,UP"));
    ASSERT_TRUE(server.listen());
    const QString path = commandChannelPath(QStringLiteral("Oxlen2000"));
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(path.startsWith(runtime.path())) << path.toStdString();
    EXPECT_TRUE(QFileInfo(path).fileName().contains(QLatin1String("Oxlen2000")));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(path).permissions() & others, QFile::Permissions{});

    // A program name cannot lead the socket out of the private folder.
    EXPECT_TRUE(commandChannelPath(QStringLiteral("../../etc/x")).startsWith(runtime.path()));
    EXPECT_FALSE(QFileInfo(commandChannelPath(QStringLiteral("../../etc/x"))).fileName().contains(u'/'));

    // A second instance leaves the live item alone.
    CommandItemServer second(QStringLiteral("Oxlen2000"), QStringLiteral("F_OUTCMD"));
    EXPECT_FALSE(second.listen());

    CommandItemLink link;
    QStringList seen;
    QObject::connect(&link, &CommandItemLink::changed, [&seen](const QString& v) { seen << v; });
    ASSERT_TRUE(link.link(QStringLiteral("Oxlen2000|OXLCMD"), QStringLiteral("F_OUTCMD"), 5000));
    ASSERT_TRUE(waitFor([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen.front(), u"All,UP");
    const QStringList values = {QStringLiteral("O2KSCHED,O2KSCHED,UP"), QStringLiteral("All,A\\B\nC\rD"),
                                QStringLiteral("All,Ü€"), QString()};
    for (const QString& v : values) server.setValue(v);
    ASSERT_TRUE(waitFor([&] { return seen.size() == 1 + values.size(); })) << seen.join(u'|').toStdString();
    EXPECT_EQ(seen.mid(1), values);
    EXPECT_EQ(link.value(), QString());

    // Another item, a topic of another form, a program nobody offers: no link, no value.
    CommandItemLink other;
    bool dropped = false;
    QObject::connect(&other, &CommandItemLink::unlinked, [&dropped] { dropped = true; });
    ASSERT_TRUE(other.link(QStringLiteral("Oxlen2000|OXLCMD"), QStringLiteral("F_SECRET"), 5000));
    EXPECT_TRUE(waitFor([&] { return dropped; }));
    EXPECT_TRUE(other.value().isEmpty());
    EXPECT_FALSE(other.link(QStringLiteral("Oxlen2000|OTHER"), QStringLiteral("F_OUTCMD"), 1000));
    EXPECT_FALSE(other.link(QStringLiteral("O2KNOBODY|OXLCMD"), QStringLiteral("F_OUTCMD"), 1000));
}

// A plain socket of this process on the channel, as any client of the user's may behave.
class RawPeer {
public:
    explicit RawPeer(const QString& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawPeer() { close(); }
    bool connected() const { return connected_; }
    void send(const QByteArray& bytes) {
        ASSERT_EQ(::send(fd_, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL), bytes.size());
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Reads on (the server's event loop running meanwhile) until the text holds that many lines or the
    // server closed the connection.
    bool readLines(int count) {
        return waitFor([&] {
            take();
            return ended || text.count('\n') >= count;
        });
    }
    // Takes what has arrived.
    void take() {
        char buffer[65536];
        ssize_t n;
        while ((n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) text.append(buffer, n);
        if (n == 0) ended = true;
    }
    QByteArray text;
    bool ended = false;

private:
    int fd_ = -1;
    bool connected_ = false;
};

TEST_F(CommandChannelTest, TheServerTakesRequestsInPiecesTurnsAwayOverlongOnesAndOutlivesItsClients) {
    CommandItemServer server(QStringLiteral("Oxlen2000"), QStringLiteral("F_OUTCMD"));
    server.setValue(QStringLiteral("All,UP"));
    ASSERT_TRUE(server.listen());
    const QString path = commandChannelPath(QStringLiteral("Oxlen2000"));
    CommandItemLink link;
    ASSERT_TRUE(link.link(QStringLiteral("Oxlen2000|OXLCMD"), QStringLiteral("F_OUTCMD"), 5000));

    // A request that arrives in two pieces, in another letter case and with a CR-LF line end.
    RawPeer slow(path);
    ASSERT_TRUE(slow.connected());
    slow.send("LI");
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    slow.take();
    EXPECT_TRUE(slow.text.isEmpty());
    slow.send("NK f_outcmd\r\n");
    ASSERT_TRUE(slow.readLines(1));
    EXPECT_EQ(slow.text, QByteArray("VALUE All,UP\n"));

    // A line longer than any request, without its end: the server hangs up.
    RawPeer overlong(path);
    ASSERT_TRUE(overlong.connected());
    overlong.send(QByteArray(300, 'L'));
    ASSERT_TRUE(overlong.readLines(1));
    EXPECT_TRUE(overlong.ended);
    EXPECT_TRUE(overlong.text.isEmpty());

    // A client that does not read while many values go out gets every one of them, in order, once it
    // reads; the others are not held up meanwhile.
    QByteArray expected = "VALUE All,UP\n";
    RawPeer idle(path);
    ASSERT_TRUE(idle.connected());
    idle.send("LINK F_OUTCMD\n");
    ASSERT_TRUE(idle.readLines(1));
    ASSERT_TRUE(waitFor([&] { return link.value() == u"All,UP"; }));
    const int many = 3000;
    for (int i = 0; i < many; ++i) {
        const QString v = QStringLiteral("All,%1,").arg(i) + QString(1000, u'x');
        server.setValue(v);
        expected += "VALUE " + v.toUtf8() + '\n';
    }
    EXPECT_TRUE(waitFor([&] { return link.value().startsWith(QStringLiteral("All,%1,").arg(many - 1)); }));
    ASSERT_TRUE(idle.readLines(many + 1));
    EXPECT_FALSE(idle.ended);
    EXPECT_TRUE(idle.text == expected) << idle.text.size() << " bytes of " << expected.size();

    // Clients that went away, one in the middle of a long send: the server and the other clients go on.
    RawPeer quitter(path);
    ASSERT_TRUE(quitter.connected());
    quitter.send("LINK F_OUTCMD\n");
    ASSERT_TRUE(quitter.readLines(1));
    slow.close();
    idle.close();
    server.setValue(QStringLiteral("All,EX,") + QString(1000000, u'y'));
    quitter.close();
    server.setValue(QStringLiteral("All,MARK"));
    EXPECT_TRUE(waitFor([&] { return link.value() == u"All,MARK"; }));
    EXPECT_TRUE(link.isLinked());
}

// A socket left behind by a program that ended without cleaning up is taken over, whatever it is.
TEST_F(CommandChannelTest, ALeftoverOfAProgramThatEndedIsTakenOver) {
    const struct {
        const char* what;
        std::function<void(const QString&)> leave;
    } leftovers[] = {
        {"a plain file",
         [](const QString& path) {
             QFile stale(path);
             ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
         }},
        {"a socket nobody listens on any more",
         [](const QString& path) {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             const QByteArray name = QFile::encodeName(path);
             std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ASSERT_EQ(::listen(fd, 1), 0);
             ::close(fd);
         }},
    };
    for (const auto& leftover : leftovers) {
        SCOPED_TRACE(leftover.what);
        const QString path = commandChannelPath(QStringLiteral("O2KLEFT"));
        leftover.leave(path);
        ASSERT_TRUE(QFileInfo::exists(path));
        {
            CommandItemServer taker(QStringLiteral("O2KLEFT"), QStringLiteral("F_OUTCMD"));
            taker.setValue(QStringLiteral("All,UP"));
            ASSERT_TRUE(taker.listen());
            CommandItemLink link;
            ASSERT_TRUE(link.link(QStringLiteral("O2KLEFT|OXLCMD"), QStringLiteral("F_OUTCMD"), 5000));
            EXPECT_TRUE(waitFor([&] { return link.value() == u"All,UP"; }));
        }
        // The server takes its socket away when it ends.
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

TEST_F(CommandChannelTest, ASecondProcessReadsTheItemAndOffersOneOfItsOwn) {
    CommandItemServer server(QStringLiteral("Oxlen2000"), QStringLiteral("F_OUTCMD"));
    server.setValue(QStringLiteral("All,UP"));
    ASSERT_TRUE(server.listen());
    QProcess reader;
    reader.start(QStringLiteral(OXL_COMMAND_PROBE),
                 {QStringLiteral("link"), QStringLiteral("Oxlen2000|OXLCMD"), QStringLiteral("F_OUTCMD"),
                  QStringLiteral("All,EX")});
    QByteArray output;
    auto read = [&](const QByteArray& want) {
        return waitFor([&] {
                   output += reader.readAllStandardOutput();
                   return output.contains(want) || reader.state() == QProcess::NotRunning;
               }) &&
               output.contains(want);
    };
    ASSERT_TRUE(read("VALUE All,UP\n")) << output.toStdString();
    server.setValue(QStringLiteral("O2KSPCED,O2KSPCED,UP"));
    server.setValue(QStringLiteral("All,EX"));
    ASSERT_TRUE(read("VALUE All,EX\n")) << output.toStdString();
    EXPECT_EQ(output, QByteArray("LINKED\nVALUE All,UP\nVALUE O2KSPCED,O2KSPCED,UP\nVALUE All,EX\n"));
    ASSERT_TRUE(waitFor([&] { return reader.state() == QProcess::NotRunning; }));
    EXPECT_EQ(reader.exitCode(), 0);

    QProcess offerer;
    offerer.start(QStringLiteral(OXL_COMMAND_PROBE),
                  {QStringLiteral("offer"), QStringLiteral("O2KSPCED"), QStringLiteral("F_OUTCMD"),
                   QStringLiteral("All,UP"), QStringLiteral("O2KSPCED,O2KSPCED,OPEN")});
    ASSERT_TRUE(waitFor([&] {
        output = offerer.readAllStandardOutput();
        return !output.isEmpty() || offerer.state() == QProcess::NotRunning;
    }));
    ASSERT_EQ(output, QByteArray("OFFERED\n"));
    CommandItemLink link;
    ASSERT_TRUE(link.link(QStringLiteral("O2KSPCED|OXLCMD"), QStringLiteral("F_OUTCMD"), 5000));
    ASSERT_TRUE(waitFor([&] { return link.value() == u"All,UP"; }));
    offerer.write("\n");
    ASSERT_TRUE(waitFor([&] { return link.value() == u"O2KSPCED,O2KSPCED,OPEN"; }));
    offerer.closeWriteChannel();
    ASSERT_TRUE(waitFor([&] { return offerer.state() == QProcess::NotRunning; }));
    EXPECT_TRUE(waitFor([&] { return !link.isLinked(); }));
}

}  // namespace
}  // namespace oxl::shr
