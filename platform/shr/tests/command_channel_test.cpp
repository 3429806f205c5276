// The command channel: an item offered on a private socket of the user's, linked clients told each value,
// in this process and from a second one.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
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

    // A socket left behind by a program that ended is taken over.
    const QString left = commandChannelPath(QStringLiteral("O2KLEFT"));
    {
        QFile stale(left);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    CommandItemServer taker(QStringLiteral("O2KLEFT"), QStringLiteral("F_OUTCMD"));
    EXPECT_TRUE(taker.listen());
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
