// Without the engine library every line fails cleanly with the same message, and the session can be retried.
// A program of its own: once loaded, the library stays in the process.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/engines/ngspice/session.h"
#include "platform/engines/spice/spcomm.h"
#include "platform/testkit/env_guard.h"

namespace oxl::oxspice {
namespace {

// These tests drive the engine through SPcomm() and the shared session when the library path
// points nowhere. SPcomm() reports through two LineSink objects, and Sink collects their lines in
// order so that a test can count and compare them. Both tests share the one process-wide session,
// so each ends with ShutdownEngine().
struct Sink : LineSink {
    std::vector<std::string> lines;
    void appendLine(std::string_view line) override { lines.emplace_back(line); }
};

TEST(SpiceWithoutEngine, EveryLineFailsWithTheSameMessage) {
    testkit::EnvGuard env;
    env.set("OXLEN_NGSPICE_LIBRARY", "/nonexistent/libngspice.so.0");
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    Sink status, messages;
    const std::string work = tmp.path().toStdString();
    for (const std::string& line :
         {"path=" + work, std::string("source /x/y.cir"), std::string("op"), std::string("tran 1u 1m"),
          std::string("save v(1)"), std::string("print v(1)")}) {
        // Emptied for each command, so the size check below counts only what this command
        // reported.
        messages.lines.clear();
        EXPECT_EQ(SPcomm(line, status, messages), 1) << line;
        ASSERT_EQ(messages.lines.size(), 1u) << line;
        EXPECT_EQ(messages.lines[0], kNotAvailable) << line;
    }
    // The run's standard output says why.
    QFile out(tmp.path() + "/OXSPICE.OUT");
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_TRUE(out.readAll().contains("SPICE engine not available"));
    // An empty line is no command for the engine, so it succeeds even here.
    EXPECT_EQ(SPcomm("", status, messages), 0);
    ShutdownEngine();
    EXPECT_FALSE(ngs::Session::instance().available());
    EXPECT_FALSE(ngs::Session::instance().unavailableReason().empty());
}

TEST(SpiceWithoutEngine, SessionCanBeRetriedOnceTheLibraryIsThere) {
    {
        // The guard lives only in this block; the next availability check runs after it is gone
        // and must load the library anew.
        testkit::EnvGuard env;
        env.set("OXLEN_NGSPICE_LIBRARY", "/nonexistent/libngspice.so.0");
        EXPECT_FALSE(ngs::Session::instance().available());
    }
    ASSERT_TRUE(ngs::Session::instance().available()) << ngs::Session::instance().unavailableReason();
    QTemporaryDir tmp;
    const QString deck = tmp.path() + "/d.cir";
    QFile f(deck);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("divider\nv1 1 0 dc 2\nr1 1 2 1k\nr2 2 0 1k\n.end\n");
    // Closing flushes the deck to disk before the engine opens it by name.
    f.close();
    Sink status, messages;
    EXPECT_EQ(SPcomm("path=" + tmp.path().toStdString(), status, messages), 0);
    EXPECT_EQ(SPcomm("source " + deck.toStdString(), status, messages), 0);
    // Only after "path=" is the work folder known, which is where the raw file is looked for
    // below.
    EXPECT_EQ(SPcomm("op", status, messages), 0);
    EXPECT_TRUE(QFile::exists(tmp.path() + "/RAWSPICE.RAW"));
    ShutdownEngine();
}

}  // namespace
}  // namespace oxl::oxspice
