// The SPICE layer with the real engine: the console's lines as the SPICE module sends them (lower-cased paths
// included), the result files they leave, Stop, and bad input. One program, so its tests use the one engine
// one after the other.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <complex>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engines/ngspice/session.h"
#include "platform/engines/spice/spcomm.h"
#include "platform/testkit/ngspice_alone.h"
#include "platform/testkit/planted.h"

namespace oxl::oxspice {
namespace {

struct Sink : LineSink {
    std::vector<std::string> lines;
    void appendLine(std::string_view line) override { lines.emplace_back(line); }
    void replaceLastLine(std::string_view line) override {
        if (lines.empty())
            lines.emplace_back(line);
        else
            lines.back() = std::string(line);
    }
    bool has(std::string_view text) const {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::string all() const {
        std::string s;
        for (const auto& l : lines) s += l + "\n";
        return s;
    }
};

// A small reader of the raw file, as the module reads it: point blocks, the first line of each with its
// index.
struct Plot {
    std::string name, flags;
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> values;  // [point][variable]
    int index(const std::string& n) const {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == n) return static_cast<int>(i);
        return -1;
    }
    double real(std::size_t point, const std::string& n) const {
        return std::stod(values.at(point).at(index(n)));
    }
    std::complex<double> complex(std::size_t point, const std::string& n) const {
        const std::string& v = values.at(point).at(index(n));
        const auto comma = v.find(',');
        return {std::stod(v.substr(0, comma)), std::stod(v.substr(comma + 1))};
    }
};

std::vector<Plot> readRaw(const QString& file) {
    std::vector<Plot> plots;
    std::ifstream in(QFile::encodeName(file).toStdString());
    std::string line;
    int variables = 0, points = 0;
    while (std::getline(in, line)) {
        if (line.rfind("Plotname: ", 0) == 0) {
            plots.emplace_back();
            plots.back().name = line.substr(10);
        } else if (line.rfind("Flags: ", 0) == 0) {
            plots.back().flags = line.substr(7);
        } else if (line.rfind("No. Variables: ", 0) == 0) {
            variables = std::stoi(line.substr(15));
        } else if (line.rfind("No. Points: ", 0) == 0) {
            points = std::stoi(line.substr(12));
        } else if (line == "Variables:") {
            for (int i = 0; i < variables && std::getline(in, line); ++i) {
                std::istringstream fields(line);
                std::string number, name;
                fields >> number >> name;
                plots.back().names.push_back(name);
            }
        } else if (line == "Values:") {
            for (int p = 0; p < points; ++p) {
                std::vector<std::string> values;
                for (int i = 0; i < variables && std::getline(in, line); ++i) {
                    std::istringstream fields(line);
                    std::string a, b;
                    fields >> a;
                    if (i == 0) fields >> b, a = b;
                    values.push_back(a);
                }
                std::getline(in, line);  // the empty line after each point
                plots.back().values.push_back(values);
            }
        }
    }
    return plots;
}

QString readText(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(f.readAll());
}

class SpiceEngine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        ASSERT_TRUE(ngs::Session::instance().available()) << ngs::Session::instance().unavailableReason();
        // The work folder of a fresh installation has blanks and capitals; the console sends it lower-cased.
        work_ = tmp_.path() + "/My Work";
        ASSERT_TRUE(QDir().mkpath(work_));
        // No analysis of these tests may run long: a stuck engine is halted rather than hanging the test.
        watchdog_.setSingleShot(true);
        QObject::connect(&watchdog_, &QTimer::timeout, [] { ngs::Session::instance().stop(); });
        watchdog_.start(20000);
    }
    void TearDown() override { ShutdownEngine(); }

    int send(const std::string& line) { return SPcomm(line, status_, messages_); }
    // A line as the console sends what the user typed.
    int type(const std::string& line) { return SPcomm(line, status_, messages_, LineOrigin::Typed); }
    static std::string lowered(const QString& s) { return s.toLower().toStdString(); }
    // Copies a fixture deck into the work folder under a name with blanks and capitals.
    std::string deck(const char* fixture, const QString& as = "Test Deck.CIR") {
        const QString target = work_ + "/" + as;
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(QStringLiteral(OXL_TEST_DATA_DIR "/") + fixture, target)) << fixture;
        return lowered(target);
    }
    std::string writeDeck(const std::string& text, const QString& as = "Written Deck.CIR") {
        const QString target = work_ + "/" + as;
        std::ofstream(QFile::encodeName(target).toStdString()) << text;
        return lowered(target);
    }
    int startRun() { return send("path=" + lowered(work_)); }
    // The engine is the process's: earlier tests may have left circuits in it, under which no new code-model
    // library loads. Returns how many were removed.
    static int removeEveryCircuit() {
        ngs::Session& engine = ngs::Session::instance();
        int removed = 0;
        while (removed < 1000 && engine.command("remcirc") == 0) ++removed;
        return removed;
    }
    QString rawFile() const { return work_ + "/RAWSPICE.RAW"; }
    QString outFile() const { return work_ + "/OXSPICE.OUT"; }

    QTemporaryDir tmp_;
    QString work_;
    Sink status_, messages_;
    QTimer watchdog_;
};

TEST_F(SpiceEngine, DividerOperatingPointFromLowerCasedPaths) {
    ASSERT_EQ(startRun(), 0) << messages_.all();
    ASSERT_EQ(send("source " + deck("divider.cir")), 0) << messages_.all();
    ASSERT_EQ(send("op"), 0) << messages_.all();
    EXPECT_TRUE(status_.has("op done")) << status_.all();
    const auto plots = readRaw(rawFile());
    ASSERT_EQ(plots.size(), 1u);
    EXPECT_EQ(plots[0].name, "Operating Point");
    EXPECT_EQ(plots[0].flags, "real");
    ASSERT_GE(plots[0].index("v(2)"), 0);
    EXPECT_NEAR(plots[0].real(0, "v(2)"), 10.0 * 3.0 / 4.0, 1e-9);
    EXPECT_NEAR(plots[0].real(0, "v1#branch"), -10.0 / 4000.0, 1e-12);
    EXPECT_TRUE(QFileInfo::exists(outFile()));
}

// A work folder, a deck and an include named in letters beyond ASCII (Windows-1252 lacks some of them), sent
// lower-cased as the console sends them: the deck is found, its include too, and the run gives its values.
TEST_F(SpiceEngine, DeckAndIncludeInFoldersNamedBeyondAsciiRun) {
    work_ = tmp_.path() + QStringLiteral("/Arbeit-\u00dc/\u0421\u0445\u0435\u043c\u0430");
    const QString library = tmp_.path() + QStringLiteral("/Bibliothek-\u00f8");
    ASSERT_TRUE(QDir().mkpath(work_));
    ASSERT_TRUE(QDir().mkpath(library));
    {
        QFile f(library + QStringLiteral("/Teiler-\u56de.lib"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("R2 2 0 3k\n");
    }
    const std::string deck =
        writeDeck("divider\nV1 1 0 DC 10\nR1 1 2 1k\n.include " + QFile::encodeName(library).toStdString() +
                      "/Teiler-\xe5\x9b\x9e.lib\n.end\n",
                  QStringLiteral("Teiler-\u00e4.cir"));
    ASSERT_EQ(startRun(), 0) << messages_.all();
    ASSERT_EQ(send("source " + deck), 0) << messages_.all();
    ASSERT_EQ(send("op"), 0) << messages_.all();
    const auto plots = readRaw(rawFile());
    ASSERT_EQ(plots.size(), 1u);
    EXPECT_NEAR(plots[0].real(0, "v(2)"), 10.0 * 3.0 / 4.0, 1e-9);
}

TEST_F(SpiceEngine, RcTransientAndAcMatchTheTimeConstant) {
    ASSERT_EQ(startRun(), 0);
    ASSERT_EQ(send("source " + deck("rc.cir")), 0) << messages_.all();
    ASSERT_EQ(send("tran 5u 2m 0 5u"), 0) << messages_.all();
    const double rc = 1e3 * 1e-6;
    const double f3db = 1.0 / (2 * M_PI * rc);
    ASSERT_EQ(send("ac lin 1 " + std::to_string(f3db) + " " + std::to_string(f3db)), 0) << messages_.all();
    const auto plots = readRaw(rawFile());
    ASSERT_EQ(plots.size(), 2u);
    const Plot& tran = plots[0];
    EXPECT_EQ(tran.name, "Transient Analysis");
    ASSERT_EQ(tran.names.front(), "time");
    // v(2) at t = RC, interpolated between the points around it.
    std::size_t i = 1;
    while (i < tran.values.size() && tran.real(i, "time") < rc) ++i;
    ASSERT_LT(i, tran.values.size());
    const double t0 = tran.real(i - 1, "time"), t1 = tran.real(i, "time");
    const double v =
        tran.real(i - 1, "v(2)") + (tran.real(i, "v(2)") - tran.real(i - 1, "v(2)")) * (rc - t0) / (t1 - t0);
    EXPECT_NEAR(v, 1 - std::exp(-1.0), 0.01 * (1 - std::exp(-1.0)));
    const Plot& ac = plots[1];
    EXPECT_EQ(ac.name, "AC Analysis");
    EXPECT_EQ(ac.flags, "complex");
    EXPECT_EQ(ac.names.front(), "frequency");
    EXPECT_NEAR(20 * std::log10(std::abs(ac.complex(0, "v(2)"))), -3.0103, 0.01 * 3.0103);
}

TEST_F(SpiceEngine, SavedSubcircuitNodeAndPrintAfterEnd) {
    ASSERT_EQ(startRun(), 0);
    ASSERT_EQ(send("source " + deck("subckt.cir")), 0) << messages_.all();
    ASSERT_EQ(send("save v(5:3) v(3)"), 0) << messages_.all();
    ASSERT_EQ(send("tran 1u 10u"), 0) << messages_.all();
    const auto plots = readRaw(rawFile());
    ASSERT_EQ(plots.size(), 1u);
    // Only the saved vectors, the sub-circuit node under the module's name.
    EXPECT_EQ(plots[0].names, (std::vector<std::string>{"time", "v(3)", "v(5:3)"}));
    EXPECT_NEAR(plots[0].real(0, "v(5:3)"), 5.0, 1e-9);
    // ".PRINT TRAN V(3,0)" stood after ".END"; its table is in the standard output.
    const QString out = readText(outFile());
    EXPECT_TRUE(out.contains("v(3)")) << out.toStdString();
    EXPECT_TRUE(out.contains("5.000000e+00")) << out.toStdString();
}

TEST_F(SpiceEngine, TwoTemperaturesGiveTwoNamedPlots) {
    ASSERT_EQ(startRun(), 0);
    ASSERT_EQ(send("source " + deck("divider.cir")), 0);
    ASSERT_EQ(send("temp 27-10"), 0);
    ASSERT_EQ(send("op"), 0) << messages_.all();
    const auto plots = readRaw(rawFile());
    ASSERT_EQ(plots.size(), 2u);
    EXPECT_EQ(plots[0].name, "Operating Point (TEMP = 27)");
    EXPECT_EQ(plots[1].name, "Operating Point (TEMP = -10)");
    EXPECT_EQ(send("temp"), 0);
}

TEST_F(SpiceEngine, NoRawfileLeavesOnlyTheStandardOutput) {
    ASSERT_EQ(startRun(), 0);
    ASSERT_EQ(send("source " + deck("rc.cir")), 0);
    ASSERT_EQ(send("no_rawfile"), 0);
    ASSERT_EQ(send("tran 10u 1m"), 0) << messages_.all();
    EXPECT_FALSE(QFileInfo::exists(rawFile()));
    EXPECT_TRUE(QFileInfo::exists(outFile()));
    // The next run writes again, and removes the files of the previous one first.
    std::ofstream((work_ + "/RAWSPICE.RAW").toStdString()) << "stale";
    ASSERT_EQ(startRun(), 0);
    EXPECT_FALSE(QFileInfo::exists(rawFile()));
}

TEST_F(SpiceEngine, ResultFilesNeverWriteThroughAPlantedLink) {
    const QString mine = tmp_.path() + "/mine.txt";
    {
        QFile f(mine);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's own");
    }
    auto untouched = [&] { return readText(mine) == "the user's own"; };
    // Links left in the folder before the run are removed with the old results, never followed.
    ASSERT_TRUE(QFile::link(mine, outFile()));
    ASSERT_TRUE(QFile::link(mine, rawFile()));
    ASSERT_EQ(startRun(), 0) << messages_.all();
    ASSERT_EQ(send("source " + deck("divider.cir")), 0) << messages_.all();
    ASSERT_EQ(send("op"), 0) << messages_.all();
    EXPECT_FALSE(QFileInfo(outFile()).isSymLink());
    EXPECT_FALSE(QFileInfo(rawFile()).isSymLink());
    EXPECT_EQ(readRaw(rawFile()).size(), 1u);
    EXPECT_TRUE(untouched());
    // Planted while the run goes on: the first plot of a run and a later one are both refused.
    for (const bool firstPlot : {false, true}) {
        SCOPED_TRACE(firstPlot ? "first plot" : "later plot");
        if (firstPlot) {
            ASSERT_EQ(startRun(), 0) << messages_.all();
            ASSERT_EQ(send("source " + deck("divider.cir")), 0) << messages_.all();
        }
        QFile::remove(rawFile());
        ASSERT_TRUE(QFile::link(mine, rawFile()));
        messages_.lines.clear();
        send("op");
        EXPECT_TRUE(messages_.has("Cannot write " + rawFile().toStdString())) << messages_.all();
        EXPECT_TRUE(QFileInfo(rawFile()).isSymLink());
        EXPECT_TRUE(untouched());
    }
    EXPECT_FALSE(QFileInfo(outFile()).isSymLink());
    EXPECT_TRUE(readText(outFile()).contains("Cannot write"));
}

TEST_F(SpiceEngine, InverterChainWithBridgesGivesAnEventPlot) {
    ASSERT_EQ(startRun(), 0);
    ASSERT_EQ(send("source " + deck("inverters.cir")), 0) << messages_.all();
    ASSERT_EQ(send("tran 10n 4u"), 0) << messages_.all();
    const auto plots = readRaw(rawFile());
    ASSERT_EQ(plots.size(), 2u);
    EXPECT_EQ(plots[0].name, "Transient Analysis");
    const Plot& events = plots[1];
    EXPECT_EQ(events.flags, "event");
    ASSERT_GE(events.index("d1"), 0);
    ASSERT_GE(events.index("d3"), 0);
    // Two inverters: d3 follows the input, high during the first microsecond and low during the second.
    auto stateAt = [&](double t, const char* node) {
        std::string state = "Uu";
        for (const auto& point : events.values)
            if (std::stod(point[0]) <= t) state = point[events.index(node)];
        return state;
    };
    EXPECT_EQ(stateAt(0.8e-6, "d3"), "1s");
    EXPECT_EQ(stateAt(0.8e-6, "d2"), "0s");
    EXPECT_EQ(stateAt(1.8e-6, "d3"), "0s");
    EXPECT_EQ(stateAt(1.8e-6, "d1"), "0s");
    // The analog side behind the DA bridge follows.
    const Plot& tran = plots[0];
    double highest = 0;
    for (std::size_t p = 0; p < tran.values.size(); ++p) highest = std::max(highest, tran.real(p, "v(out)"));
    EXPECT_NEAR(highest, 5.0, 0.05);
}

TEST_F(SpiceEngine, RawFileLoadsBackIntoTheEngine) {
    ASSERT_EQ(startRun(), 0);
    ASSERT_EQ(send("source " + deck("rc.cir")), 0);
    ASSERT_EQ(send("tran 50u 1m"), 0);
    ASSERT_EQ(send("ac dec 2 10 1k"), 0);
    const auto written = readRaw(rawFile());
    ASSERT_EQ(written.size(), 2u);
    auto& session = ngs::Session::instance();
    const auto before = session.plots();
    ASSERT_EQ(send("load \"" + rawFile().toStdString() + "\""), 0) << messages_.all();
    std::vector<std::string> loaded;
    for (const auto& p : session.plots())
        if (std::find(before.begin(), before.end(), p) == before.end()) loaded.push_back(p);
    ASSERT_EQ(loaded.size(), 2u) << messages_.all();
    for (const auto& plot : loaded) {
        const auto v = session.vector(plot + ".v(2)");
        ASSERT_TRUE(v.has_value()) << plot;
        const Plot& source = v->isComplex ? written[1] : written[0];
        ASSERT_EQ(v->size(), source.values.size()) << plot;
        if (v->isComplex)
            EXPECT_NEAR(std::abs(v->complex.back() - source.complex(source.values.size() - 1, "v(2)")), 0,
                        1e-12);
        else
            EXPECT_DOUBLE_EQ(v->real.back(), source.real(source.values.size() - 1, "v(2)"));
    }
}

TEST_F(SpiceEngine, ShippedOpAmpAsFollower) {
    const std::string sbc =
        QStringLiteral(OXL_SOURCE_DIR "/data/template/OXS_SBK/OPAMPS/OPAMP1.SBC").toStdString();
    ASSERT_EQ(startRun(), 0);
    ASSERT_EQ(
        send("source " + writeDeck("Follower\nV1 in 0 DC 1.5\nX1 in out out OPAMP1\nRL out 0 10k\n.END\n"
                                   ".INCLUDE \"" +
                                   sbc + "\"\n")),
        0)
        << messages_.all();
    ASSERT_EQ(send("op"), 0) << messages_.all();
    const auto plots = readRaw(rawFile());
    ASSERT_EQ(plots.size(), 1u);
    EXPECT_NEAR(plots[0].real(0, "v(out)"), 1.5, 1.5e-3);
    // The nodes inside the library sub-circuit keep its instance name.
    EXPECT_GE(plots[0].index("v(1:5)"), 0);
}

TEST_F(SpiceEngine, StopEndsALongTransientWithAPartialPlot) {
    ASSERT_EQ(startRun(), 0);
    ASSERT_EQ(send("source " + deck("long.cir")), 0);
    QElapsedTimer sinceStop;
    int busy = -1;
    Sink busyMessages;
    // Stopped once the run shows progress (a loaded or instrumented machine takes a while to get there).
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const bool progress = std::any_of(
            status_.lines.begin(), status_.lines.end(),
            [](const std::string& l) { return l.rfind("tran: ", 0) == 0 && std::atof(l.c_str() + 6) > 0; });
        if (!progress) return;
        poll.stop();
        // A line while the run is active is refused, then the run is stopped.
        busy = SPcomm("op", status_, busyMessages);
        sinceStop.start();
        ngs::Session::instance().stop();
    });
    poll.start();
    EXPECT_EQ(send("tran 1u 10 0 1u"), 1);
    poll.stop();
    ASSERT_TRUE(sinceStop.isValid());
    // The whole run would take hours: a stop that works ends it within a bound that holds on a loaded
    // machine and under the sanitizers.
    EXPECT_LT(sinceStop.elapsed(), 60000);
    EXPECT_EQ(busy, 1);
    EXPECT_TRUE(busyMessages.has("busy")) << busyMessages.all();
    EXPECT_TRUE(status_.has("tran stopped")) << status_.all();
    const auto plots = readRaw(rawFile());
    ASSERT_EQ(plots.size(), 1u);
    EXPECT_GT(plots[0].values.size(), 2u);
    EXPECT_LT(plots[0].real(plots[0].values.size() - 1, "time"), 10.0);
    // The engine keeps nothing of the stopped run: no plot of it, no circuit.
    for (const std::string& p : ngs::Session::instance().plots()) EXPECT_NE(p.rfind("tran", 0), 0u) << p;
    // The rest of the run is refused; the next run, its circuit sourced again, works.
    EXPECT_EQ(send("op"), 1);
    EXPECT_TRUE(messages_.has("Run stopped"));
    ASSERT_EQ(startRun(), 0);
    EXPECT_EQ(send("op"), 1);
    EXPECT_TRUE(messages_.has("No circuit loaded")) << messages_.all();
    ASSERT_EQ(send("source " + deck("long.cir")), 0);
    EXPECT_EQ(send("op"), 0) << messages_.all();
    EXPECT_EQ(readRaw(rawFile()).size(), 1u);
}

TEST_F(SpiceEngine, BadInputFailsWithAMessage) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;  // all but the last must succeed
        const char* message;
    };
    const std::string missingFolder = lowered(tmp_.path() + "/No Such Folder");
    const std::vector<Case> cases = {
        {"missing netlist", {"source " + lowered(work_ + "/nothing here.cir")}, "Netlist not found"},
        {"syntax error", {"source @syntax_error.cir"}, "unknown subckt"},
        {"analysis without a circuit", {"source @syntax_error.cir", "op"}, "No circuit loaded"},
        {"unknown command", {"frobnicate 3"}, "no such command"},
        {"refused command", {"shell ls"}, "Command not available in this program: shell"},
        {"quit", {"quit"}, "Command not available in this program: quit"},
        {"missing include", {"source @missing_include.cir"}, "Include file not found: nowhere/nosuch.lib"},
        {"missing code model", {"source @missing_codemodel.cir"}, "Code-model library not found: nosuch"},
        {"code model outside the folders",
         {"codemodel /usr/lib/x86_64-linux-gnu/ngspice/analog.cm"},
         "Command not available in this program: codemodel"},
        {"bad temperature", {"temp 27 hot"}, "Invalid temperature"},
        {"analysis that does not converge", {"source @source_loop.cir", "op"}, "op simulation(s) aborted"},
        {"missing work folder", {"path=" + missingFolder}, "Work folder not found"},
    };
    // "@name" stands for a fixture deck, copied when its case runs.
    auto line = [&](const std::string& l) {
        const auto at = l.find('@');
        return at == std::string::npos ? l : l.substr(0, at) + deck(l.substr(at + 1).c_str());
    };
    for (const auto& c : cases) {
        messages_.lines.clear();
        ASSERT_EQ(startRun(), 0);
        for (std::size_t i = 0; i + 1 < c.lines.size(); ++i) send(line(c.lines[i]));
        EXPECT_EQ(send(line(c.lines.back())), 1) << c.what;
        EXPECT_TRUE(messages_.has(c.message)) << c.what << "\n" << messages_.all();
    }
    // A failed load or analysis leaves no plot behind.
    for (const char* fixture : {"syntax_error.cir", "source_loop.cir"}) {
        ASSERT_EQ(startRun(), 0);
        send("source " + deck(fixture));
        status_.lines.clear();
        send("op");
        EXPECT_FALSE(QFileInfo::exists(rawFile())) << fixture;
        EXPECT_TRUE(status_.has("op failed")) << fixture << "\n" << status_.all();
    }
    // The engine still works afterwards.
    ASSERT_EQ(send("source " + deck("divider.cir")), 0);
    EXPECT_EQ(send("op"), 0);
}

// A file command of the engine opens its file on the window's thread: a FIFO would hold it (and the window)
// until another program opens the other end, a device would never end. Such files are refused before the
// engine sees the line, however the line names them; regular files are written and loaded as before.
TEST_F(SpiceEngine, FilesThatAreNoRegularFilesAreRefusedBeforeTheEngineOpensThem) {
    std::signal(SIGPIPE, SIG_IGN);
    const QString dir = tmp_.path() + "/OddFiles";
    ASSERT_TRUE(QDir().mkpath(dir));
    const std::string folder = dir.toStdString();
    const std::string fifo = folder + "/Pipe.raw";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = folder + "/Link.raw";
    ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
    ASSERT_EQ(send("let x = 1"), 0) << messages_.all();
    const testkit::FifoRelease release(fifo);
    const std::pair<std::string, std::string> cases[] = {
        {"load " + fifo, "load: " + fifo + " is a FIFO, not a regular file"},
        {"write " + fifo + " x", "write: " + fifo + " is a FIFO, not a regular file"},
        {"wrdata " + fifo + " x", "wrdata: " + fifo + " is a FIFO"},
        {"print x > " + fifo, "print: " + fifo + " is a FIFO"},
        {"print x >> " + fifo, "print: " + fifo + " is a FIFO"},
        {"echo x < " + fifo, "echo: " + fifo + " is a FIFO"},
        {"load \"" + fifo + "\"", "is a FIFO"},
        {"lo{a}d " + fifo, "load: " + fifo + " is a FIFO"},
        {"load " + link, "load: " + link + " is a FIFO"},
        {"write " + link + " x", "write: " + link + " is a symbolic link"},
        {"load /dev/zero", "load: /dev/zero is a device, not a regular file"},
        {"load " + folder, "load: " + folder + " is a folder"},
        {"source " + fifo, "source: " + fifo + " is a FIFO, not a regular file"},
        {"codemodel " + fifo, "codemodel: " + fifo + " is a FIFO"},
        {"snload " + folder + "/none.cir " + fifo, "snload: " + fifo + " is a FIFO"},
    };
    for (const auto& [line, message] : cases) {
        messages_.lines.clear();
        EXPECT_EQ(send(line), 1) << line;
        EXPECT_TRUE(messages_.has(message)) << line << "\n" << messages_.all();
    }
    // Named through a variable the engine expands.
    ASSERT_EQ(send("setcs f = " + fifo), 0) << messages_.all();
    messages_.lines.clear();
    EXPECT_EQ(send("load $f"), 1);
    EXPECT_TRUE(messages_.has("load: " + fifo + " is a FIFO")) << messages_.all();
    EXPECT_FALSE(release.released()) << "the engine opened the FIFO";
    // Regular files, and names not there yet, work as before.
    const std::string written = folder + "/Written.raw";
    EXPECT_EQ(send("write " + written + " x"), 0) << messages_.all();
    EXPECT_TRUE(QFileInfo(QString::fromStdString(written)).isFile());
    EXPECT_EQ(send("load " + written), 0) << messages_.all();
    EXPECT_EQ(send("print x > " + folder + "/printed.txt"), 0) << messages_.all();
    EXPECT_TRUE(readText(dir + "/printed.txt").contains("x = 1"))
        << readText(dir + "/printed.txt").toStdString();
}

// The spellings ngspice turns into a shell command after its own unquoting, variable and brace expansion.
// The engine itself is the judge: handed to it directly, each runs its command; through the layer none does.
TEST_F(SpiceEngine, ShellSpellingsOfTheEnginesExpansionNeverRun) {
    const QString marks = tmp_.path() + "/Marks";
    ASSERT_TRUE(QDir().mkpath(marks));
    int n = 0;
    struct Spelling {
        std::vector<std::string> before;  // typed first, harmless, passed on
        std::string line;                 // refused
        std::string after;                // the command that then runs in a shell, when the line made one
    };
    auto mark = [&] { return (marks + "/m" + QString::number(++n)).toStdString(); };
    const std::string m[] = {mark(), mark(), mark(), mark(), mark(), mark(), mark()};
    const Spelling spellings[] = {
        {{"set y=ell"}, "sh$y touch " + m[0], ""},       {{}, "s{h}ell touch " + m[1], ""},
        {{"set z=com"}, "set unix$z", "touch " + m[2]},  {{}, "set unix{com}", "touch " + m[3]},
        {{"set (y) = ell"}, "sh$(y) touch " + m[4], ""}, {{}, "sh\\$y touch " + m[5], ""},
        {{}, "shell$nosuchvariable touch " + m[6], ""},
    };
    auto exists = [](const std::string& f) { return QFileInfo::exists(QString::fromStdString(f)); };
    ngs::Session& engine = ngs::Session::instance();
    for (std::size_t i = 0; i < std::size(spellings); ++i) {
        const Spelling& s = spellings[i];
        for (const auto& b : s.before) ASSERT_EQ(send(b), 0) << b << "\n" << messages_.all();
        messages_.lines.clear();
        EXPECT_EQ(send(s.line), 1) << s.line;
        EXPECT_TRUE(messages_.has("Command not available in this program")) << s.line << messages_.all();
        if (!s.after.empty()) send(s.after);
        EXPECT_FALSE(exists(m[i])) << s.line;
        // The same line straight to the engine.
        engine.command(s.line);
        if (!s.after.empty()) engine.command(s.after);
        engine.command("unset unixcom");
        EXPECT_TRUE(exists(m[i])) << "the engine did not run " << s.line;
    }
    // A loop typed line by line runs later, with the loop's values: they count as the variable's values.
    const std::string later = mark();
    EXPECT_EQ(send("set q = print"), 0);
    EXPECT_EQ(send("foreach q ell"), 0);
    EXPECT_EQ(send("sh$q touch " + later), 1);
    EXPECT_EQ(send("end"), 0);
    EXPECT_FALSE(exists(later));
    // Harmless look-alikes still reach the engine.
    messages_.lines.clear();
    EXPECT_EQ(send("echo sh$y s{h}ell"), 0) << messages_.all();
    EXPECT_TRUE(messages_.has("shell shell")) << messages_.all();
    EXPECT_EQ(send("set shellfish = 1"), 0) << messages_.all();
}

TEST_F(SpiceEngine, ControlBlocksOfADeckNeverRun) {
    // The marker file lies in this test's own folder, so a deck that ran its commands would leave it there.
    const QString marker = tmp_.path() + "/control_block_ran";
    QFile fixture(QStringLiteral(OXL_TEST_DATA_DIR "/control.cir"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const std::string text = QString::fromLatin1(fixture.readAll()).replace("@MARKER@", marker).toStdString();
    ASSERT_EQ(startRun(), 0);
    ASSERT_EQ(send("source " + writeDeck(text, "Control.CIR")), 0) << messages_.all();
    EXPECT_TRUE(messages_.has("Control block in Control.CIR ignored")) << messages_.all();
    EXPECT_TRUE(messages_.has("Control line in Control.CIR ignored")) << messages_.all();
    ASSERT_EQ(send("op"), 0);
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST_F(SpiceEngine, SinglePointAndSweepAnalysesWriteTheirPlots) {
    ASSERT_EQ(startRun(), 0);
    ASSERT_EQ(send("source " + deck("subckt.cir")), 0) << messages_.all();
    struct Case {
        const char* line;
        const char* plot;
        const char* variable;  // a variable the plot must hold
        const char* scale;     // its first variable, "" for single-point plots
    };
    const Case cases[] = {
        {"tf v(5:3) v1", "Transfer Function", "transfer_function", ""},
        {"dc v1 0 10 5", "DC transfer characteristic", "v(5:3)", "v-sweep"},
        {"sens v(5:3)", "Sensitivity Analysis", "", ""},
        {"noise v(3) v1 dec 2 10 1k", "Noise Spectral Density Curves", "onoise_spectrum", "frequency"},
    };
    std::size_t expected = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(send(c.line), 0) << c.line << "\n" << messages_.all();
        const auto plots = readRaw(rawFile());
        ASSERT_GT(plots.size(), expected) << c.line;
        const Plot& p = plots[expected];
        expected = plots.size();
        EXPECT_EQ(p.name, c.plot) << c.line;
        if (*c.variable) {
            EXPECT_GE(p.index(c.variable), 0) << c.line << ": " << ::testing::PrintToString(p.names);
        }
        if (*c.scale)
            EXPECT_EQ(p.names.front(), c.scale) << c.line;
        else
            EXPECT_EQ(p.values.size(), 1u) << c.line;
    }
    // The transfer function to the middle of the divider inside instance 5, seen from V1.
    const auto plots = readRaw(rawFile());
    EXPECT_NEAR(plots[0].real(0, "transfer_function"), 0.5, 1e-9);
    EXPECT_GE(plots[0].index("output_impedance_at_v(5:3)"), 0);
    // Noise gives the spectrum and then the integrated noise.
    ASSERT_EQ(plots.size(), 5u);
    EXPECT_EQ(plots[4].name, "Integrated Noise");
    EXPECT_EQ(plots[4].values.size(), 1u);
    EXPECT_TRUE(status_.has("tf done"));
    EXPECT_TRUE(status_.has("noise done"));
}

TEST_F(SpiceEngine, FourierOfTheLastTransientGoesToTheStandardOutput) {
    ASSERT_EQ(startRun(), 0);
    ASSERT_EQ(send("source " + deck("long.cir")), 0);
    EXPECT_EQ(send("fourier 1k v(2)"), 1);  // no transient yet
    ASSERT_EQ(send("tran 10u 3m"), 0);
    ASSERT_EQ(send("fourier 1k v(2)"), 0) << messages_.all();
    EXPECT_TRUE(messages_.has("Fourier analysis for v(2)")) << messages_.all();
    EXPECT_TRUE(readText(outFile()).contains("Fourier analysis for v(2)"));
}

TEST_F(SpiceEngine, OperatingPointOfADigitalCircuitHasAnEventPlot) {
    ASSERT_EQ(startRun(), 0);
    ASSERT_EQ(send("source " + deck("inverters.cir")), 0);
    // Only the requested event node goes into the event plot.
    ASSERT_EQ(send("save v(d2) v(out)"), 0) << messages_.all();
    ASSERT_EQ(send("op"), 0) << messages_.all();
    const auto plots = readRaw(rawFile());
    ASSERT_EQ(plots.size(), 2u);
    EXPECT_EQ(plots[0].names, (std::vector<std::string>{"v(out)"}));
    EXPECT_EQ(plots[1].flags, "event");
    EXPECT_EQ(plots[1].names, (std::vector<std::string>{"d2"}));
    ASSERT_EQ(plots[1].values.size(), 1u);
    EXPECT_EQ(plots[1].values[0][0], "1s");  // V1 starts at 0 V
}

TEST_F(SpiceEngine, ShutdownForgetsTheCircuit) {
    ASSERT_EQ(startRun(), 0);
    ASSERT_EQ(send("source " + deck("divider.cir")), 0);
    ASSERT_EQ(send("op"), 0);
    ShutdownEngine();
    messages_.lines.clear();
    EXPECT_EQ(send("op"), 1);
    EXPECT_TRUE(messages_.has("No circuit loaded"));
    EXPECT_TRUE(ngs::Session::instance().available());
}

// The simulator loaded and ran its own circuit after the console's last line: the editor's shut-down
// leaves that circuit and its results to it, and still forgets the console's run.
TEST_F(SpiceEngine, ShutdownLeavesTheCircuitOfALaterUserAlone) {
    ASSERT_EQ(startRun(), 0);
    ASSERT_EQ(send("source " + deck("divider.cir")), 0);
    ASSERT_EQ(send("op"), 0);
    ngs::Session& session = ngs::Session::instance();
    ASSERT_EQ(session.loadCircuit({"other user", "v1 a 0 2", "r1 a b 1k", "r2 b 0 1k", ".end"}), 0);
    const auto before = session.plots();
    ASSERT_EQ(session.command("op"), 0);
    std::string plot;
    for (const std::string& p : session.plots())
        if (std::find(before.begin(), before.end(), p) == before.end()) plot = p;
    ASSERT_FALSE(plot.empty());
    ShutdownEngine();
    const auto b = session.vector(plot + ".b");
    ASSERT_TRUE(b);
    ASSERT_EQ(b->real.size(), 1u);
    EXPECT_NEAR(b->real[0], 1.0, 1e-9);
    EXPECT_EQ(session.command("op"), 0);  // its circuit is still loaded
    messages_.lines.clear();
    EXPECT_EQ(send("op"), 1);
    EXPECT_TRUE(messages_.has("No circuit loaded"));
    session.command("remcirc");
    session.command("destroy all");
}

TEST_F(SpiceEngine, RunningWindowStopsTheRunByButtonOrF12) {
    ASSERT_EQ(startRun(), 0);
    for (const bool key : {false, true}) {
        // A stopped run leaves no circuit behind: each run sources its own.
        ASSERT_EQ(send("source " + deck("long.cir")), 0);
        SCOPED_TRACE(key ? "F12" : "Stop button");
        ASSERT_EQ(startRun(), 0);
        status_.lines.clear();
        bool shown = false, titled = false, onTop = false, fallback = false;
        QObject iteration;  // its timers end with it
        // The window is looked for until it shows (a loaded machine may take a while), then used.
        QTimer look;
        look.setInterval(100);
        QObject::connect(&look, &QTimer::timeout, &iteration, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() != "SimulationRunning" || !w->isVisible()) continue;
                look.stop();
                shown = true;
                // It holds the other windows' input itself (see the session's tests): a modal box would
                // swallow their close requests.
                titled = w->windowTitle() == "Simulation running";
                // Above the windows kept on top, such as the simulator's preprocess result.
                onTop = w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                if (key)
                    QTest::keyClick(w, Qt::Key_F12);
                else if (auto* stop = w->findChild<QPushButton*>("Stop"))
                    stop->click();
                return;
            }
        });
        look.start();
        // A window that did not come up, or did not stop the run, must not leave it going: the fallback
        // stops a run still going long after, and says so.
        QTimer::singleShot(60000, &iteration, [&] {
            if (!ngs::Session::instance().running()) return;
            fallback = true;
            ngs::Session::instance().stop();
        });
        EXPECT_EQ(send("tran 1u 10 0 1u"), 1);
        look.stop();
        EXPECT_FALSE(fallback);  // stopped by the window, not by the fallback
        EXPECT_TRUE(shown);
        EXPECT_TRUE(titled);
        EXPECT_TRUE(onTop);
        EXPECT_TRUE(status_.has("tran stopped")) << status_.all();
        // Progress texts replace one another: one line per analysis.
        EXPECT_LE(std::count_if(status_.lines.begin(), status_.lines.end(),
                                [](const std::string& l) { return l.rfind("tran:", 0) == 0; }),
                  1);
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible() && w->objectName() == "SimulationRunning");
    }
}

TEST_F(SpiceEngine, UserCodeModelLibraryComesFromTheCodeModelFolder) {
    // A user library in the run's code-model folder, named in the deck in lower case.
    const QString cml = tmp_.path() + "/Oxs Cml";
    ASSERT_TRUE(QDir().mkpath(cml));
    ASSERT_TRUE(QFile::copy("/usr/lib/x86_64-linux-gnu/ngspice/table.cm", cml + "/UserModels.cm"));
    removeEveryCircuit();
    ASSERT_EQ(startRun(), 0);
    ASSERT_EQ(send("cmdllp=" + lowered(cml)), 0) << messages_.all();
    ASSERT_EQ(send("udndllp=" + lowered(cml)), 0) << messages_.all();
    ASSERT_EQ(
        send("source " +
             writeDeck("User models\n.options cml=usermodels cml=digital\nV1 1 0 DC 1\nR1 1 0 1k\n.END\n")),
        0)
        << messages_.all();
    EXPECT_TRUE(ngs::Session::instance().codeModelLoaded("UserModels"));
    EXPECT_FALSE(messages_.has("not found")) << messages_.all();
    EXPECT_EQ(send("op"), 0);
    // A typed "codemodel" is taken from these folders only.
    EXPECT_EQ(send("codemodel " + lowered(cml + "/UserModels.cm")), 0) << messages_.all();
    // A folder that is not there is reported.
    EXPECT_EQ(send("cmdllp=" + lowered(tmp_.path() + "/none")), 1);
    EXPECT_TRUE(messages_.has("Folder not found"));
}

// The engine breaks when a new code-model library is loaded under a circuit it holds (ngspice alone ends with
// a segmentation fault at the next analysis): the library is refused while a circuit is loaded, and taken
// once the circuit is removed.
TEST_F(SpiceEngine, ACodeModelTypedWhileACircuitIsLoadedIsRefusedAndTheCircuitStillRuns) {
    const QString cml = tmp_.path() + "/cml";
    ASSERT_TRUE(QDir().mkpath(cml));
    ASSERT_TRUE(QFile::copy("/usr/lib/x86_64-linux-gnu/ngspice/table.cm", cml + "/Later.cm"));
    removeEveryCircuit();
    ASSERT_EQ(startRun(), 0);
    ASSERT_EQ(send("cmdllp=" + lowered(cml)), 0) << messages_.all();
    ASSERT_EQ(send("source " + writeDeck("Divider\nV1 1 0 DC 10\nR1 1 2 1k\nR2 2 0 1k\n.END\n")), 0)
        << messages_.all();
    EXPECT_EQ(send("codemodel " + lowered(cml + "/Later.cm")), 1);
    EXPECT_TRUE(messages_.has("while a circuit is loaded")) << messages_.all();
    EXPECT_FALSE(ngs::Session::instance().codeModelLoaded("Later"));
    EXPECT_EQ(send("op"), 0) << messages_.all();
    EXPECT_EQ(send("remcirc"), 0) << messages_.all();
    EXPECT_EQ(send("codemodel " + lowered(cml + "/Later.cm")), 0) << messages_.all();
    EXPECT_TRUE(ngs::Session::instance().codeModelLoaded("Later"));
    ASSERT_EQ(send("source " + writeDeck("Divider\nV1 1 0 DC 10\nR1 1 2 1k\nR2 2 0 1k\n.END\n")), 0)
        << messages_.all();
    EXPECT_EQ(send("op"), 0) << messages_.all();
}

TEST_F(SpiceEngine, CodeModelFileFromAFolderWithBlanks) {
    // The module writes the file as found, relative to the netlist, in any case and with blanks.
    ASSERT_TRUE(QDir().mkpath(work_ + "/Stimulus Files"));
    std::ofstream((work_ + "/Stimulus Files/Clock Pattern.TXT").toStdString())
        << "* time out\n0 0s\n1e-6 1s\n2e-6 0s\n";
    ASSERT_EQ(startRun(), 0);
    ASSERT_EQ(send("source " + writeDeck("Digital source\nA1 [d1] src\n.model src d_source(fname=\"stimulus "
                                         "files\\clock pattern.txt\")\n"
                                         "AINV d1 d2 inv1\n.model inv1 d_inverter\n.END\n")),
              0)
        << messages_.all();
    ASSERT_EQ(send("tran 10n 3u"), 0) << messages_.all();
    const auto plots = readRaw(rawFile());
    ASSERT_EQ(plots.size(), 2u);
    const Plot& events = plots[1];
    ASSERT_GE(events.index("d1"), 0);
    std::string last;
    for (const auto& point : events.values)
        if (std::stod(point[0]) <= 1.5e-6) last = point[events.index("d1")];
    EXPECT_EQ(last, "1s");
}

// An RC divider the typed journey runs: op, dc, ac and tran all have something to measure.
constexpr const char* kConsoleDeck =
    "Console deck\nV1 1 0 DC 10 AC 1 PULSE(0 10 0 1n 1n 1 2)\nR1 1 2 1k\nR2 2 0 3k\nC1 2 0 1u\n.end\n";

std::string plotsText(const std::vector<std::string>& plots) {
    std::string s;
    for (const auto& p : plots) s += p + " ";
    return s;
}

// The console is an ngspice command line: after "source" and an analysis, "print", "let", "meas" and
// "wrdata" answer as ngspice alone answers the same lines, because the plots of typed analyses stay in the
// engine. (They were destroyed once the raw file was written: "print v(2)" found no vector.)
TEST_F(SpiceEngine, TypedLinesAnswerAsNgspiceAloneAfterEveryAnalysis) {
    writeDeck(kConsoleDeck, "Console Deck.CIR");
    SetConsoleFolder(work_.toStdString());
    const QStringList lines = {"op",
                               "print v(2)",
                               "let twice = v(2) * 2",
                               "print twice",
                               "dc v1 0 10 1",
                               "print v(2)[4]",
                               "meas dc vhalf find v(2) at=4",
                               "ac dec 5 1 10k",
                               "let m = mag(v(2))",
                               "print m[10]",
                               "meas ac gain100 find vm(2) at=100",
                               "tran 10u 3m",
                               "meas tran trise when v(2)=3.75 rise=1",
                               "meas tran vmax max v(2)",
                               "wrdata tran.txt v(2)"};
    // As the console sends them: lower case, the deck named relative to the work folder.
    ASSERT_EQ(type("source console deck.cir"), 0) << messages_.all();
    for (const QString& line : lines)
        EXPECT_EQ(type(line.toStdString()), 0) << line.toStdString() << "\n" << messages_.all();
    const QStringList typed = testkit::NamedValues(QString::fromStdString(messages_.all()));

    const QString alone = tmp_.path() + "/Alone";
    ASSERT_TRUE(QDir().mkpath(alone));
    const QString output = testkit::NgspiceAlone(kConsoleDeck, lines, alone);
    ASSERT_FALSE(output.isEmpty()) << "ngspice alone did not answer";
    const QStringList expected = testkit::NamedValues(output);
    ASSERT_EQ(expected.size(), 8) << output.toStdString();
    EXPECT_EQ(typed, expected) << messages_.all();
    // And by hand: 10 V * 3k / 4k; the corner of 750 us reaches half its end value at 750 us * ln 2.
    ASSERT_FALSE(typed.isEmpty());
    EXPECT_EQ(typed.front(), "v(2)=7.500000e+00");
    for (const QString& v : typed)
        if (v.startsWith("trise=")) {
            EXPECT_NEAR(v.mid(6).toDouble(), 750e-6 * std::log(2.0), 1e-6);
        }
    // The data written equals ngspice's own, in the work folder.
    const QString written = readText(work_ + "/tran.txt");
    EXPECT_FALSE(written.isEmpty());
    EXPECT_EQ(written, readText(alone + "/tran.txt"));
}

// After each command the engine is told to free the commands it keeps; a block typed line by line must still
// run whole, and the lines after it as usual.
TEST_F(SpiceEngine, ABlockTypedLineByLineRunsWholeWhileCommandsAreFreed) {
    writeDeck(kConsoleDeck, "Console Deck.CIR");
    SetConsoleFolder(work_.toStdString());
    ASSERT_EQ(type("source console deck.cir"), 0) << messages_.all();
    for (const char* line : {"let n = 0", "repeat 3", "let n = n + 1", "echo turn $&n", "end", "print n"})
        EXPECT_EQ(type(line), 0) << line << "\n" << messages_.all();
    for (const char* said : {"turn 1", "turn 2", "turn 3", "n = 3.000000e+00"})
        EXPECT_TRUE(messages_.has(said)) << said << "\n" << messages_.all();
    // And the engine answers as before after it.
    messages_.lines.clear();
    for (const char* line : {"op", "print v(2)"}) EXPECT_EQ(type(line), 0) << line << "\n" << messages_.all();
    EXPECT_TRUE(messages_.has("v(2) = 7.500000e+00")) << messages_.all();
}

// Typed analyses keep their plots until the user lets them go ("destroy", "remcirc", another "source"); a
// run's analyses still free theirs once they are in the run's files.
TEST_F(SpiceEngine, TypedPlotsStayUntilDestroyedWhileARunsPlotsGo) {
    ngs::Session& session = ngs::Session::instance();
    const std::string deckFile = writeDeck(kConsoleDeck, "Console Deck.CIR");
    auto added = [&](const std::vector<std::string>& before) {
        std::vector<std::string> out;
        for (const auto& p : session.plots())
            if (std::find(before.begin(), before.end(), p) == before.end()) out.push_back(p);
        return out;
    };
    // A run: the operating point is in the raw file and gone from the engine.
    ASSERT_EQ(startRun(), 0);
    ASSERT_EQ(send("source " + deckFile), 0) << messages_.all();
    auto before = session.plots();
    ASSERT_EQ(send("op"), 0) << messages_.all();
    EXPECT_TRUE(added(before).empty()) << plotsText(session.plots());
    EXPECT_EQ(readRaw(rawFile()).size(), 1u);
    EXPECT_EQ(send("print v(2)"), 1);

    // Typed: each analysis keeps its plot.
    ASSERT_EQ(type("source " + deckFile), 0) << messages_.all();
    before = session.plots();
    for (const char* line : {"op", "dc v1 0 10 1", "ac dec 5 1 10k", "tran 10u 1m"})
        ASSERT_EQ(type(line), 0) << line << "\n" << messages_.all();
    EXPECT_EQ(added(before).size(), 4u) << plotsText(session.plots());
    messages_.lines.clear();
    EXPECT_EQ(type("print v(2)[0]"), 0) << messages_.all();
    ASSERT_EQ(type("destroy all"), 0);
    EXPECT_TRUE(added(before).empty()) << plotsText(session.plots());
    // Another source lets them go as well; so does "remcirc" with "destroy".
    ASSERT_EQ(type("op"), 0);
    EXPECT_EQ(added(before).size(), 1u);
    ASSERT_EQ(type("source " + deckFile), 0);
    EXPECT_TRUE(added(before).empty()) << plotsText(session.plots());
}

// A relative name of a typed line lies in the run's work folder, never in the folder the program was
// started from (which here holds a deck of the same name that gives another value).
TEST_F(SpiceEngine, RelativeNamesOfTypedLinesLieInTheWorkFolder) {
    const QString startedIn = tmp_.path() + "/Started Here";
    ASSERT_TRUE(QDir().mkpath(startedIn));
    writeDeck(kConsoleDeck, "Console Deck.CIR");
    std::ofstream((startedIn + "/console deck.cir").toStdString())
        << "Other\nV1 1 0 10\nR1 1 2 1k\nR2 2 0 1k\n.end\n";
    const QString kept = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(startedIn));
    SetConsoleFolder(work_.toStdString());
    messages_.lines.clear();
    EXPECT_EQ(type("source console deck.cir"), 0) << messages_.all();
    EXPECT_EQ(type("op"), 0) << messages_.all();
    EXPECT_EQ(type("print v(2)"), 0) << messages_.all();
    EXPECT_TRUE(messages_.has("v(2) = 7.500000e+00")) << messages_.all();
    EXPECT_EQ(type("write kept.raw v(2)"), 0) << messages_.all();
    EXPECT_EQ(type("print v(2) > printed.txt"), 0) << messages_.all();
    EXPECT_EQ(type("destroy all"), 0);
    EXPECT_EQ(type("load kept.raw"), 0) << messages_.all();
    messages_.lines.clear();
    EXPECT_EQ(type("print v(2)"), 0) << messages_.all();
    EXPECT_TRUE(messages_.has("v(2) = 7.500000e+00")) << messages_.all();
    EXPECT_EQ(QDir::currentPath(), startedIn);  // the program stays where it was started
    QDir::setCurrent(kept);
    EXPECT_TRUE(QFileInfo(work_ + "/kept.raw").isFile());
    EXPECT_TRUE(readText(work_ + "/printed.txt").contains("v(2) = 7.5"));
    EXPECT_FALSE(QFileInfo::exists(startedIn + "/kept.raw"));
    EXPECT_FALSE(QFileInfo::exists(startedIn + "/printed.txt"));
    // A run's folder ("path=") counts from then on.
    const QString other = tmp_.path() + "/Run Folder";
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_EQ(send("path=" + other.toStdString()), 0);
    EXPECT_EQ(type("write again.raw v(2)"), 0) << messages_.all();
    EXPECT_TRUE(QFileInfo(other + "/again.raw").isFile());
}

// "~" and "~/" stand for the home folder in every file operand of a line, as ngspice expands them; a quoted
// "~" is a name like any other. A "source" whose deck cannot be read leaves the circuit the engine holds
// loaded, as ngspice alone does: the next analysis runs on it. (It answered "No circuit loaded".)
TEST_F(SpiceEngine, TildeNamesTheHomeAndAFailedSourceKeepsTheCircuit) {
    const QString home = tmp_.path() + "/Heim-\u00fc";
    ASSERT_TRUE(QDir().mkpath(home + "/Modelle"));
    std::ofstream((QFile::encodeName(home) + "/Home Deck.cir").toStdString()) << kConsoleDeck;
    struct HomeFor {
        QByteArray kept = qgetenv("HOME");
        explicit HomeFor(const QString& h) { qputenv("HOME", QFile::encodeName(h)); }
        ~HomeFor() { qputenv("HOME", kept); }
    } homeFor(home);
    ASSERT_EQ(startRun(), 0);
    SetConsoleFolder(work_.toStdString());
    EXPECT_EQ(send("cmdllp=~/Modelle"), 0) << messages_.all();
    EXPECT_EQ(type("source ~/Home Deck.cir"), 0) << messages_.all();
    messages_.lines.clear();
    EXPECT_EQ(type("source ~/nichtda.cir"), 1);
    EXPECT_TRUE(messages_.has("Netlist not found: ~/nichtda.cir")) << messages_.all();
    EXPECT_EQ(type("source \"~/Home Deck.cir\""), 1);  // a folder "~" of the work folder: not there
    EXPECT_EQ(type("op"), 0) << messages_.all();
    EXPECT_EQ(type("print v(2)"), 0) << messages_.all();
    EXPECT_TRUE(messages_.has("v(2) = 7.500000e+00")) << messages_.all();
    EXPECT_FALSE(messages_.has("No circuit loaded")) << messages_.all();
    // The engine's own file commands take "~/" as ngspice does; "path=~" makes the home the run's folder.
    EXPECT_EQ(type("wrdata ~/typed.txt v(2)"), 0) << messages_.all();
    EXPECT_TRUE(QFileInfo(home + "/typed.txt").isFile());
    EXPECT_EQ(send("path=~"), 0) << messages_.all();
    EXPECT_EQ(send("source " + lowered(work_) + "/nichtda.cir"), 1);
    EXPECT_EQ(send("op"), 0) << messages_.all();
    EXPECT_TRUE(QFileInfo(home + "/RAWSPICE.RAW").isFile());
}

// A typed Fourier line names its vectors as the engine does, and its redirection keeps the file name as
// typed (the name checked before the engine opens it), in a folder too; the micro sign is "u".
TEST_F(SpiceEngine, ATypedFourierLineWritesTheFileItNamesAsTyped) {
    ASSERT_EQ(startRun(), 0);
    SetConsoleFolder(work_.toStdString());
    ASSERT_TRUE(QDir().mkpath(work_ + "/Ergebnisse-\u00dc"));
    writeDeck(kConsoleDeck, "Console Deck.CIR");
    ASSERT_EQ(type("source console deck.cir"), 0) << messages_.all();
    ASSERT_EQ(type("tran 10u 2m"), 0) << messages_.all();
    ASSERT_EQ(type("FOURIER 1k V(2) > Four-A.TXT"), 0) << messages_.all();
    ASSERT_EQ(type("fourier 1k v(2) > Ergebnisse-\u00dc/Four-B.TXT"), 0) << messages_.all();
    EXPECT_FALSE(QFileInfo::exists(work_ + "/four-a.txt"));
    EXPECT_TRUE(readText(work_ + "/Four-A.TXT").contains("Fourier analysis for v(2)"));
    EXPECT_TRUE(readText(work_ + "/Ergebnisse-\u00dc/Four-B.TXT").contains("Fourier analysis for v(2)"));
    // 500 micro-hertz is a wavelength longer than the run, never 500 Hz.
    messages_.lines.clear();
    type("fourier 500\u00b5 v(2)");
    EXPECT_FALSE(messages_.has("Fourier analysis for v(2)")) << messages_.all();
}

// A bare "write" writes the file "rawfile" names, whichever way it was set: a FIFO there is refused like a
// FIFO named on the line, before the engine would open it on the window's thread and wait for good.
TEST_F(SpiceEngine, ABareWriteRefusesARawfileThatIsNoRegularFile) {
    std::signal(SIGPIPE, SIG_IGN);
    const QString dir = tmp_.path() + "/Pipes";
    ASSERT_TRUE(QDir().mkpath(dir));
    const std::string fifo = dir.toStdString() + "/pipe.raw";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    SetConsoleFolder(work_.toStdString());
    // "option" needs a circuit.
    writeDeck(kConsoleDeck, "Console Deck.CIR");
    ASSERT_EQ(type("source console deck.cir"), 0) << messages_.all();
    ASSERT_EQ(type("let x = 1"), 0) << messages_.all();
    // A regular file named so is written as before.
    const std::string regular = dir.toStdString() + "/written.raw";
    ASSERT_EQ(type("set rawfile=" + regular), 0);
    EXPECT_EQ(type("write"), 0) << messages_.all();
    EXPECT_TRUE(QFileInfo(QString::fromStdString(regular)).isFile());

    const testkit::FifoRelease release(fifo);
    struct Case {
        std::vector<std::string> lines;  // the last one is the write
        std::string refusal;
    };
    const Case cases[] = {
        {{"set rawfile=" + fifo, "write"}, "write: " + fifo + " is a FIFO, not a regular file"},
        {{"option rawfile=" + fifo, "write"}, "is a FIFO"},
        {{"setcs rawfile=" + fifo, "write"}, "is a FIFO"},
        {{"set raw{file}=" + fifo, "write"}, "is a FIFO"},
        {{"set rawfile = \"" + fifo + "\"", "write"}, "is a FIFO"},
        {{"set which = rawfile", "set $which=" + fifo, "write"}, "is a FIFO"},
        {{"set rawfile=" + fifo, "write > " + dir.toStdString() + "/out.txt"}, "is a FIFO"},
        {{"set rawfile=" + fifo, "wr{i}te"}, "is a FIFO"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(type("set rawfile=" + regular), 0);
        for (std::size_t i = 0; i + 1 < c.lines.size(); ++i)
            ASSERT_EQ(type(c.lines[i]), 0) << c.lines[i] << "\n" << messages_.all();
        messages_.lines.clear();
        EXPECT_EQ(type(c.lines.back()), 1) << c.lines.front();
        EXPECT_TRUE(messages_.has(c.refusal)) << c.lines.front() << "\n" << messages_.all();
    }
    // The engine's own default name, relative, lies in the work folder.
    const std::string inWork = work_.toStdString() + "/rawspice.raw";
    ASSERT_EQ(::mkfifo(inWork.c_str(), 0600), 0);
    const testkit::FifoRelease releaseDefault(inWork);
    ASSERT_EQ(type("unset rawfile"), 0);
    messages_.lines.clear();
    EXPECT_EQ(type("write"), 1);
    EXPECT_TRUE(messages_.has("write: rawspice.raw is a FIFO")) << messages_.all();
    EXPECT_FALSE(release.released()) << "the engine opened the FIFO";
    EXPECT_FALSE(releaseDefault.released()) << "the engine opened the FIFO";
}

// A pasted list of 16,000 words is answered at once: the line that sets it reaches the engine (whose command
// line takes no line that long and says so), and a line that spells the list as more ways than are checked
// one by one is refused. The check built every tail of the list (gigabytes) before refusing.
TEST_F(SpiceEngine, APastedListOf16000WordsIsAnsweredAndALineSpellingItIsRefused) {
    auto list = [](const char* name, int words) {
        std::string line = std::string("set ") + name + " = (";
        for (int i = 0; i < words; ++i) line += " w" + std::to_string(i);
        return line + " )";
    };
    messages_.lines.clear();
    EXPECT_EQ(type(list("words", 16000)), 1);
    // The engine's own answer to a line that long ("bad set form", or its brace parser's complaint).
    EXPECT_TRUE(messages_.has("bad set form") || messages_.has("missing }"))
        << messages_.all().substr(0, 500);
    EXPECT_FALSE(messages_.has("Command not available")) << messages_.all().substr(0, 500);
    for (const char* line : {"echo $words", "echo $words[3]", "load $words"}) {
        messages_.lines.clear();
        EXPECT_EQ(type(line), 1) << line;
        EXPECT_TRUE(messages_.has("Command not available in this program: ")) << line << messages_.all();
    }
    // A list within the bound is still looked at word by word, and answered by the engine.
    ASSERT_EQ(type(list("few", 100)), 0) << messages_.all();
    messages_.lines.clear();
    EXPECT_EQ(type("echo $few[100]"), 0) << messages_.all();
    EXPECT_TRUE(messages_.has("w99")) << messages_.all();
}

}  // namespace
}  // namespace oxl::oxspice
