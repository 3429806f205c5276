// A Monte Carlo of 3,000 samples of V1 (8 V, 5 %) on the sample's SUBTEST, run the way the user runs it in
// the real program: the simulator opened on the circuit (flattened and preprocessed), a test point on LOW,
// the analysis window's Monte Carlo page set up with V1 picked in the view, and Start; timed from Start until
// the run has ended, its progress shown in the window as it goes. Against ngspice alone (`ngspice -b`, a
// child process timed whole) running the same samples of the same netlist in one process, its own loop of
// `alter` and `op`. Alternating rounds (OXL_MC_ROUNDS, default 2); OXL_MC_SAMPLES sets the samples (default
// 3000). Goal: within 3 times ngspice alone.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "mixsim/analysis/frmSimAnalysis.h"
#include "mixsim/tests/sim_program_fixture.h"
#include "mixsim/window/SIMMAIN.h"
#include "mixsim/window/test_points.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/engines/mixsim/testing.h"

namespace oxl::mixsim::testing {
namespace {

constexpr double kGoal = 3.0;

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

class MonteCarloBench : public SimProgramWithFunctionsTest {
protected:
    SIMMAIN* openSubtest() {
        start();
        if (!openSample()) return nullptr;
        window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
        settle(20);
        const int32_t h = OM_FindName(DB_HierarchyMap(), "SUBTEST");
        if (h <= 0) return nullptr;
        clickExplorerNode(QStringLiteral("OX4_%1").arg(h));
        clickTask(QStringLiteral("TSK,23"));
        settle(20);
        SIMMAIN* w = cls() ? cls()->mainWindow() : nullptr;
        if (!w) return nullptr;
        w->resize(1000, 700);
        settle(50);
        return w->module().PreprocessDone ? w : nullptr;
    }
    static std::pair<int32_t, int32_t> onWire(const char* net) {
        const int32_t n = OM_FindName(DB_NetMap(), net);
        int32_t pos = OM_GetFirst(DB_BranchMap());
        const int32_t b = B_SearchNetPage(pos, 0, n, -1);
        KBranchPointRecord a{}, c{};
        B_ReadRecord(b, 1, a);
        B_ReadRecord(b, 2, c);
        return {(a.x + c.x) / 2, (a.y + c.y) / 2};
    }
    static void press(SIMMAIN& w, std::pair<int32_t, int32_t> at) {
        double px = 0, py = 0;
        w.view.DesignToPixel(at.first, at.second, px, py);
        const QPoint p(int(std::lround(px)), int(std::lround(py)));
        QTest::mousePress(w.ViewPicture, Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseRelease(w.ViewPicture, Qt::LeftButton, Qt::NoModifier, p);
        settle(10);
    }
    static void chooseTool(SIMMAIN& w, int tool, std::initializer_list<int> options) {
        w.SelectFunctionTool(tool);
        for (forms::Tool* t : w.menus.optionTools)
            if (t) t->setChecked(false);
        for (int o : options) w.menus.optionTools[size_t(o)]->setChecked(true);
        if (options.size() == 1) OptionToolChosen(w, *options.begin());
    }
    static void type(frmSimAnalysis& f, int row, const QString& text) {
        f.ogrdAnalysis->setTextMatrix(row, 1, text);
        emit f.ogrdAnalysis->EditEnd(1, row);
    }
    static void tick(frmSimAnalysis& f, int row, bool on) {
        if (f.ogrdAnalysis->CellChecked(1, row) == on) return;
        f.ogrdAnalysis->setCellChecked(1, row, on);
        emit f.ogrdAnalysis->CheckToggled(1, row, on);
    }
    // Simulation > Analysis, the Monte Carlo page with V1 picked and the samples typed, Start: the seconds
    // from Start until the run has ended.
    double simulatorRun(SIMMAIN& w, int samples) {
        KComponentRecord v1{};
        const int32_t v1Id = OM_FindName(DB_SchCompMap(), "V1");
        if (C_ReadComponent(v1Id, v1) <= 0) return 0;
        w.M_Sim_Click();
        frmSimAnalysis* f = FindAnalysisWindow(w);
        if (!f) return 0;
        f->SelectNode(QStringLiteral("TRNSNT"));
        type(*f, 0, QStringLiteral("10u"));
        type(*f, 1, QStringLiteral("1m"));
        forms::Tool* page = f->atvAnlBar->findTool(QStringLiteral("ATB_Mntclo"));
        if (!page) return 0;
        f->atvAnlBar->clickTool(*page);
        chooseTool(w, 0, {});
        press(w, {v1.x, v1.y});
        if (f->records.MonteCarlo.comp1 != v1Id) return 0;
        type(*f, 4, QStringLiteral("5"));
        type(*f, 5, QString::number(samples));
        f->SelectNode(QStringLiteral("ANLYIS"));
        for (int row = 0; row < 8; ++row) tick(*f, row, row == 6);
        if (!f->cmdStart->isEnabled()) return 0;
        QElapsedTimer t;
        t.start();
        f->cmdStart->click();
        while (w.module().AnalysesRunning) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double s = double(t.nsecsElapsed()) * 1e-9;
        settle(20);
        return w.module().MonteCarloDone ? s : 0;
    }
};

// The engine's netlist of the flat circuit with a control block of its own: each sample draws V1 within 5 %
// and runs the operating point.
bool writeBaseline(const QString& path, int samples) {
    const std::vector<std::string> lines = mm::testing::preparedNetlist();
    if (lines.empty()) return false;
    std::string source;
    int depth = 0;
    for (const std::string& l : lines) {
        std::string lower = l;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (lower.rfind(".subckt", 0) == 0) ++depth;
        if (lower.rfind(".ends", 0) == 0) --depth;
        if (depth == 0 && source.empty() && !lower.empty() && lower[0] == 'v')
            source = lower.substr(0, lower.find(' '));
    }
    if (source.empty()) return false;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    QTextStream out(&f);
    for (const std::string& l : lines) {
        std::string lower = l;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (lower.rfind(".end", 0) == 0 && lower.rfind(".ends", 0) != 0) continue;
        out << QString::fromStdString(l) << '\n';
    }
    out << ".control\n"
        << "let k = 0\n"
        << "while k < " << samples << "\n"
        << "let val = 8 + 0.4 * sunif(0)\n"
        << "alter " << QString::fromStdString(source) << " dc = $&val\n"
        << "op\n"
        << "let k = k + 1\n"
        << "end\n"
        << "echo samples done $&k\n"
        << "quit\n"
        << ".endc\n"
        << ".end\n";
    return true;
}

double ngspiceAlone(const QString& deck, int samples) {
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("ngspice"), {QStringLiteral("-b"), deck});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::printf("ngspice failed: %s\n", p.readAllStandardError().constData());
        return 0;
    }
    const double s = double(t.nsecsElapsed()) * 1e-9;
    const QByteArray out = p.readAllStandardOutput();
    if (!out.contains(QByteArray("samples done ") + QByteArray::number(samples))) {
        std::printf("ngspice ran fewer samples:\n%s\n", out.right(2000).constData());
        return 0;
    }
    return s;
}

TEST_F(MonteCarloBench, SamplesAgainstNgspiceAlone) {
    const int samples = envInt("OXL_MC_SAMPLES", 3000), rounds = envInt("OXL_MC_ROUNDS", 2);
    if (QStandardPaths::findExecutable(QStringLiteral("ngspice")).isEmpty()) GTEST_SKIP() << "no ngspice";
    SIMMAIN* w = openSubtest();
    ASSERT_NE(w, nullptr);
    chooseTool(*w, 2, {0});
    press(*w, onWire("LOW"));
    press(*w, onWire("LOW"));
    ASSERT_EQ(mm::MM_TpCount(), 1);
    QTemporaryDir dir;
    const QString deck = dir.filePath(QStringLiteral("subtest_mc.cir"));
    ASSERT_TRUE(writeBaseline(deck, samples));
    std::vector<double> suite, base;
    for (int r = 0; r < rounds; ++r) {
        const bool suiteFirst = r % 2 == 0;
        double s = 0, b = 0;
        if (!suiteFirst) b = ngspiceAlone(deck, samples);
        s = simulatorRun(*w, samples);
        if (suiteFirst) b = ngspiceAlone(deck, samples);
        ASSERT_GT(s, 0) << "the simulator's Monte Carlo did not run";
        ASSERT_GT(b, 0) << "ngspice alone did not run";
        std::printf("round %d: simulator %.2f s, ngspice alone %.2f s (%d samples)\n", r + 1, s, b, samples);
        std::fflush(stdout);
        suite.push_back(s);
        base.push_back(b);
    }
    bench::ratioOfRounds("Monte Carlo " + std::to_string(samples) + " samples of SUBTEST / ngspice alone",
                         suite, base, kGoal);
    window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
    settle(20);
}

}  // namespace
}  // namespace oxl::mixsim::testing
