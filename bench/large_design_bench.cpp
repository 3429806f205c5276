// The sample SPICEDEMO with 20,000 and with 100,000 extra copies of MAINHIER's R1 on its page and board,
// each chained to the one before by a net of its own, as the data generator makes them
// ("oxl_data_generator spicedemo <folder> <system folder> <library folder> <copies>"), driven in the real
// program through its start-up: the project opened, the simulator started on MAINHIER (its start flattens
// and preprocesses the circuit and shows the preprocess result) and closed, the SPICE editor started on
// MAINHIER and closed, and the project saved; each wait from the click on the task until the program has
// served what the click left queued (the page drawn). Two designs of each size: the generator's rows below
// the circuit (most copies beyond the page's first view) and its packed grid inside the page's outline (every
// copy in the first view: the page drawn at each start holds them all). Both sizes and both designs in the
// same rounds (which size goes first alternates). Lines, for each design: the growth 20k -> 100k of each of
// the three waits (goal 5.5, the fastest round of each size), each wait at 100k in seconds (goal 1); for the
// rows design the resident size after the simulator closed over the size before it started (goal 1.10), and
// the saved file over the design as the generator saved it (goal 1.05: a save keeps what the design holds,
// nothing the simulator made for its run). OXL_LARGE_ROUNDS sets the number of rounds (default 2);
// OXL_LARGE_SIZES the two sizes ("20000,100000").
#include <malloc.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include "bench/bench_run.h"
#include "main/app/tests/program_fixture.h"
#include "main/host/module_host.h"
#include "main/window/OXLPRJMAIN.h"
#include "mixsim/window/SIMMAIN.h"
#include "mixsim/window/clsOxlsim.h"
#include "platform/testkit/process_memory.h"
#include "platform/testkit/testkit.h"
#include "spice/window/SPICMAIN.h"
#include "spice/window/clsOxlspced.h"

namespace oxl::main::testing {
namespace {

// One round of one size.
struct Waits {
    double simulator = 0, editor = 0, save = 0;
    long long before = 0, simulating = 0, after = 0;  // resident kB
    qint64 saved = 0;                                 // bytes of the saved file
};

class LargeDesign : public ProgramTest {
protected:
    QString nodeOf(const char* circuit) {
        for (int n = 1; n < 40; ++n) {
            forms::TreeView::Node* node = window().treeExp->Nodes(QStringLiteral("OX4_%1").arg(n));
            if (node && node->Text().contains(QLatin1String(circuit))) return QStringLiteral("OX4_%1").arg(n);
        }
        return {};
    }
    static double seconds(const std::function<void()>& work) {
        QElapsedTimer t;
        t.start();
        work();
        return double(t.nsecsElapsed()) * 1e-9;
    }
    // The design of `copies` copies in a folder of its own, as the generator writes it: in rows below the
    // circuit, or packed inside the page's outline.
    static QString generate(const QString& folder, int copies, bool packed) {
        const QString dir = folder + QStringLiteral("/%1%2").arg(packed ? 'P' : 'C').arg(copies);
        QStringList args{QStringLiteral("spicedemo"), dir, QStringLiteral(OXL_SYSTEM_SOURCE),
                         QStringLiteral(OXL_TEMPLATE_LIB), QString::number(copies)};
        if (packed) args << QStringLiteral("packed");
        QProcess p;
        p.start(QStringLiteral(OXL_DATA_GENERATOR), args);
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            std::printf("the generator failed: %s\n", p.readAllStandardError().constData());
            return {};
        }
        return dir + QStringLiteral("/SPICEDEMO.OPB");
    }
    void run(const QString& design, const QString& file, Waits& w) {
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(design, file));
        script.onFileDialog().answer(file);
        clickExplorerNode(QStringLiteral("OX3"));
        clickTask(QStringLiteral("TSK,6"));
        settle(20);
        ASSERT_TRUE(window().caption().contains(QFileInfo(file).baseName()))
            << window().caption().toStdString();
        const QString key = nodeOf("MAINHIER");
        ASSERT_FALSE(key.isEmpty());
        clickExplorerNode(key);
        settle(20);
        w.before = testkit::residentKb();
        w.simulator = seconds([&] {
            clickTask(QStringLiteral("TSK,23"));
            settle();
        });
        settle(20);
        auto* sim =
            dynamic_cast<mixsim::clsOxlsim*>(window().moduleHost().moduleOf(QStringLiteral("O2KSIM")).get());
        ASSERT_TRUE(sim && sim->mainWindow());
        ASSERT_TRUE(sim->mainWindow()->module().PreprocessDone) << sim->mainWindow()->PreprocessMessage;
        if (const char* pictures = std::getenv("OXL_LARGE_PICTURES");
            pictures && sim->mainWindow()->ViewPicture)
            sim->mainWindow()->ViewPicture->composed().save(QFile::decodeName(pictures) +
                                                            QStringLiteral("/") + QFileInfo(file).baseName() +
                                                            QStringLiteral("-sim.png"));
        w.simulating = testkit::residentKb();
        window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
        // The module host gives the heap's free pages back a tenth of a second after a module has gone.
        settle(300);
        w.after = testkit::residentKb();

        clickExplorerNode(key);
        w.editor = seconds([&] {
            clickTask(QStringLiteral("TSK,24"));
            settle();
        });
        settle(20);
        auto* spice = dynamic_cast<spice::clsOxlspced*>(
            window().moduleHost().moduleOf(QStringLiteral("O2KSPCED")).get());
        ASSERT_TRUE(spice && spice->window());
        // OXL_LARGE_PICTURES=<folder>: the editor's first view of each design kept as a picture.
        if (const char* pictures = std::getenv("OXL_LARGE_PICTURES");
            pictures && spice->window()->ViewPicture)
            spice->window()->ViewPicture->composed().save(QFile::decodeName(pictures) + QStringLiteral("/") +
                                                          QFileInfo(file).baseName() +
                                                          QStringLiteral(".png"));
        auto* frame = qobject_cast<QMainWindow*>(&spice->window()->widget());
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(testkit::chooseMenu(*frame->menuBar(), {QStringLiteral("File"), QStringLiteral("Exit")}));
        settle(50);

        clickExplorerNode(QStringLiteral("OX3"));
        w.save = seconds([&] {
            clickTask(QStringLiteral("TSK,7"));
            settle();
        });
        settle(20);
        w.saved = QFileInfo(file).size();
    }
};

TEST_F(LargeDesign, SimulatorEditorAndSaveGrowLinearly) {
    const char* roundsEnv = std::getenv("OXL_LARGE_ROUNDS");
    const int rounds = roundsEnv ? std::max(1, std::atoi(roundsEnv)) : 2;
    int sizes[2] = {20000, 100000};
    if (const char* s = std::getenv("OXL_LARGE_SIZES")) std::sscanf(s, "%d,%d", &sizes[0], &sizes[1]);
    QTemporaryDir designs;
    ASSERT_TRUE(designs.isValid());
    // Keyed by size, the packed designs by the size's negative.
    std::map<int, QString> design;
    const auto key = [](int n, bool packed) { return packed ? -n : n; };
    for (const bool packed : {false, true})
        for (const int n : sizes) {
            QElapsedTimer t;
            t.start();
            design[key(n, packed)] = generate(designs.path(), n, packed);
            ASSERT_FALSE(design[key(n, packed)].isEmpty());
            std::printf("%s design of %d copies: %.1f MB, made in %.1f s\n", packed ? "packed" : "rows", n,
                        double(QFileInfo(design[key(n, packed)]).size()) / 1e6, double(t.elapsed()) / 1e3);
        }
    start();
    script.setLenient(true);
    const QString job = dataFolder() + QStringLiteral("/JOB/");
    std::map<int, std::vector<Waits>> waits;
    for (int r = 0; r < rounds; ++r)
        for (const bool packed : {false, true})
            for (int k = 0; k < 2; ++k) {
                const int n = sizes[r % 2 == 0 ? k : 1 - k];
                Waits w;
                run(design[key(n, packed)], job + QStringLiteral("L%1%2.OPB").arg(packed ? 'P' : 'C').arg(n),
                    w);
                if (HasFatalFailure()) return;
                std::printf(
                    "%s, %d copies: simulator %.3f s, editor %.3f s, save %.3f s; resident %lld kB before "
                    "the "
                    "simulator, %lld kB with it, %lld kB after; saved %.1f MB\n",
                    packed ? "packed" : "rows", n, w.simulator, w.editor, w.save, w.before, w.simulating,
                    w.after, double(w.saved) / 1e6);
                std::fflush(stdout);
                waits[key(n, packed)].push_back(w);
            }
    const auto column = [&](int n, double Waits::*field) {
        std::vector<double> v;
        for (const Waits& w : waits[n]) v.push_back(w.*field);
        return v;
    };
    const QString small = QString::number(sizes[0] / 1000) + QStringLiteral("k"),
                  large = QString::number(sizes[1] / 1000) + QStringLiteral("k");
    const struct {
        const char* what;
        double Waits::*field;
    } lines[] = {{"simulator start (flatten, preprocess, result)", &Waits::simulator},
                 {"SPICE editor start", &Waits::editor},
                 {"Save", &Waits::save}};
    // The rows design's lines keep their names; the packed design (every copy in the page's first view,
    // the page drawn whole at each start) has its own.
    for (const bool packed : {false, true})
        for (const auto& l : lines) {
            const QString what = QLatin1String(l.what) + (packed ? QStringLiteral(", packed") : QString());
            bench::growthOfRounds(QStringLiteral("%1, %2 / %3 copies").arg(what, large, small).toStdString(),
                                  column(key(sizes[0], packed), l.field),
                                  column(key(sizes[1], packed), l.field), 5.5);
            const std::vector<double> v = column(key(sizes[1], packed), l.field);
            const double best = *std::min_element(v.begin(), v.end());
            bench::printFigureLine(QStringLiteral("%1 at %2 copies (s)").arg(what, large).toStdString(), best,
                                   1);
        }
    // Memory and file of the last round at the larger size.
    const Waits& last = waits[sizes[1]].back();
    const double back = last.before > 0 ? double(last.after) / double(last.before) : 0;
    bench::printFigureLine(QStringLiteral("resident after the simulator closed / before it started, %1")
                               .arg(large)
                               .toStdString(),
                           back, 1.10);
    const double kept = double(last.saved) / double(QFileInfo(design[sizes[1]]).size());
    bench::printFigureLine(
        QStringLiteral("saved file after a simulator run / the design as made, %1").arg(large).toStdString(),
        kept, 1.05);
}

}  // namespace
}  // namespace oxl::main::testing
