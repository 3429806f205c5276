// A working day in a loop: the real program through its start-up, then, cycle after cycle, the shipped
// sample SPICEDEMO opened, the SPICE editor on MAINHIER with its transient run from the analysis dialog and
// the editor closed, the simulator on MAINHIER with a bias point and a transient run from its analysis window
// and closed, an ASCII save and load of the project and a Save As.
// The resident size and the heap in use (what malloc has handed out and not been given back) are read after
// every cycle. Lines: the resident size after the last cycle over the size after cycle 50 (goal: at most
// 1.10), and the growth per cycle after the first 50 in kB, the slope of the sizes of those cycles, of the
// resident size (goal: at most 2) and of the heap (goal: at most 1), and the heap's growth over the last
// half of the cycles over its growth over the first half (goal: below 1, a heap that levels off).
// The project is opened, saved as ASCII, loaded back and saved as through Qt's own file dialog (not a
// scripted answer), its name typed and Enter pressed, as a user does; the other dialogs of the cycle are
// answered by the script. On an X server the keys come through the server. The script's
// record of the questions answered is the bench's own and is cleared every cycle.
// OXL_MEMORY_CYCLES sets the number of cycles (default 1000).
#include <malloc.h>
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_run.h"
#include "bench/real_file_dialog.h"
#include "main/app/tests/program_fixture.h"
#include "main/exchange/ascii_windows.h"
#include "main/host/module_host.h"
#include "main/window/OXLPRJMAIN.h"
#include "mixsim/analysis/frmSimAnalysis.h"
#include "mixsim/window/SIMMAIN.h"
#include "mixsim/window/clsOxlsim.h"
#include "platform/testkit/process_memory.h"
#include "platform/testkit/testkit.h"
#include "spice/analysis/SPICANAL.h"
#include "spice/window/SPICMAIN.h"
#include "spice/window/clsOxlspced.h"

namespace oxl::main::testing {
namespace {

// The growth per cycle from cycle `from` on: the slope of the line that fits the sizes best. The resident
// size swings by megabytes as the allocator gives memory back or keeps it; two single samples would measure
// where in that swing they fell.
double growthAfter(const std::vector<long long>& kb, size_t from) {
    const double n = double(kb.size() - from);
    double mx = 0, my = 0;
    for (size_t i = from; i < kb.size(); ++i) mx += double(i) / n, my += double(kb[i]) / n;
    double sxy = 0, sxx = 0;
    for (size_t i = from; i < kb.size(); ++i) {
        sxy += (double(i) - mx) * (double(kb[i]) - my);
        sxx += (double(i) - mx) * (double(i) - mx);
    }
    return sxx > 0 ? sxy / sxx : 0;
}

long long heapKb() {
    const struct mallinfo2 m = ::mallinfo2();
    return static_cast<long long>((m.uordblks + m.hblkhd) / 1024);
}

class MemoryCycle : public ProgramTest {
protected:
    bench::RealFileDialogs real;
    template <class Window>
    static std::function<void(QWidget&)> runWindow() {
        return [](QWidget& w) {
            auto& window = dynamic_cast<Window&>(w);
            QTest::mouseClick(window.F_Continue, Qt::LeftButton);
            QTest::mouseClick(window.F_Return, Qt::LeftButton);
        };
    }
    QString nodeOf(const char* circuit) {
        for (int n = 1; n < 40; ++n) {
            forms::TreeView::Node* node = window().treeExp->Nodes(QStringLiteral("OX4_%1").arg(n));
            if (node && node->Text().contains(QLatin1String(circuit))) return QStringLiteral("OX4_%1").arg(n);
        }
        return {};
    }
    // The session asks its questions of `real`: the Open dialog is the real one.
    void startWithRealDialogs() {
        StartupOptions options;
        options.interaction = &real;
        session = std::make_unique<ProgramSession>(options);
        ASSERT_EQ(session->start(), ProgramSession::Result::Running) << session->failure().toStdString();
        settle();
    }
    void openProject(const QString& file) {
        const int shown = real.shown();
        real.typeNext(file);
        clickExplorerNode(QStringLiteral("OX3"));
        clickTask(QStringLiteral("TSK,6"));
        settle();
        ASSERT_EQ(real.shown(), shown + 1) << "the Open task showed no file dialog";
    }
    // The editor on MAINHIER, its transient run from the analysis dialog, then File > Exit.
    void spiceRun() {
        const QString key = nodeOf("MAINHIER");
        ASSERT_FALSE(key.isEmpty());
        clickExplorerNode(key);
        clickTask(QStringLiteral("TSK,24"));
        settle();
        auto* cls = dynamic_cast<spice::clsOxlspced*>(
            window().moduleHost().moduleOf(QStringLiteral("O2KSPCED")).get());
        ASSERT_TRUE(cls && cls->window());
        spice::SPICMAIN* w = cls->window();
        w->MenuClick(QStringLiteral("M_Analysis"));
        auto* dialog = w->context().forms().find<spice::SPICANAL>();
        ASSERT_NE(dialog, nullptr);
        dialog->tvAnalysis_NodeClick(QStringLiteral("TRANAN"));
        QTest::mouseClick(dialog->cmdRunanalysis, Qt::LeftButton);
        settle(20);
        auto* frame = qobject_cast<QMainWindow*>(&w->widget());
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(testkit::chooseMenu(*frame->menuBar(), {QStringLiteral("File"), QStringLiteral("Exit")}));
        settle(20);
    }
    // The simulator on MAINHIER (its start-up preprocesses the circuit), Simulation > Analysis with the bias
    // point and a transient of 1 ms in 10 us steps, Start; then the simulator's Exit.
    void simulatorRun() {
        const QString key = nodeOf("MAINHIER");
        clickExplorerNode(key);
        clickTask(QStringLiteral("TSK,23"));
        settle(20);
        auto* cls =
            dynamic_cast<mixsim::clsOxlsim*>(window().moduleHost().moduleOf(QStringLiteral("O2KSIM")).get());
        ASSERT_TRUE(cls && cls->mainWindow());
        mixsim::SIMMAIN* w = cls->mainWindow();
        ASSERT_TRUE(w->module().PreprocessDone) << w->PreprocessMessage;
        w->M_Sim_Click();
        mixsim::frmSimAnalysis* f = mixsim::FindAnalysisWindow(*w);
        ASSERT_NE(f, nullptr);
        const auto type = [f](int row, const QString& text) {
            f->ogrdAnalysis->setTextMatrix(row, 1, text);
            emit f->ogrdAnalysis->EditEnd(1, row);
        };
        f->SelectNode(QStringLiteral("TRNSNT"));
        type(0, QStringLiteral("10u"));
        type(1, QStringLiteral("1m"));
        f->SelectNode(QStringLiteral("ANLYIS"));
        // As clicks toggle them: only the boxes that change (an unticked analysis without its components
        // would send the user to its page).
        for (int row = 0; row < 8; ++row) {
            if (f->ogrdAnalysis->CellChecked(1, row) == (row <= 1)) continue;
            f->ogrdAnalysis->setCellChecked(1, row, row <= 1);
            emit f->ogrdAnalysis->CheckToggled(1, row, row <= 1);
        }
        ASSERT_TRUE(f->cmdStart->isEnabled());
        f->cmdStart->click();
        settle(50);
        QString said;
        for (const auto& r : real.record()) said += r.title + ": " + r.text + "\n";
        ASSERT_TRUE(w->module().TransientDone) << said.toStdString();
        window().moduleHost().RouteCommand(QStringLiteral("O2KSIM"), QStringLiteral("O2KSIM,EX"));
        settle(20);
    }
    // Each file dialog of the cycle is the real one, the name typed into it.
    void asciiSaveAndLoad(const QString& file) {
        const int shown = real.shown();
        real.typeNext(file);
        real.onModalForm(QStringLiteral("OXLSASC"), runWindow<OXLSASC>());
        clickExplorerNode(QStringLiteral("OX1"));
        clickTask(QStringLiteral("TSK,9"));
        settle();
        real.typeNext(file);
        real.onModalForm(QStringLiteral("OXLLASC"), runWindow<OXLLASC>());
        clickTask(QStringLiteral("TSK,10"));
        settle();
        ASSERT_EQ(real.shown(), shown + 2) << "ASCII save and load showed no file dialog";
    }
    void saveAs(const QString& file) {
        const int shown = real.shown();
        real.typeNext(file);
        clickExplorerNode(QStringLiteral("OX1"));
        clickTask(QStringLiteral("TSK,8"));
        settle();
        ASSERT_EQ(real.shown(), shown + 1) << "Save As showed no file dialog";
    }
};

TEST_F(MemoryCycle, ResidentSizeAfterTheFirstFiftyCycles) {
    const char* env = std::getenv("OXL_MEMORY_CYCLES");
    const int cycles = env ? std::max(60, std::atoi(env)) : 1000;
    startWithRealDialogs();
    if (HasFatalFailure()) return;
    // Questions of the cycle (a changed project, a project to be cleared) take their default answers.
    real.setLenient(true);
    const QString job = dataFolder() + QStringLiteral("/JOB/");
    const QString sample = job + QStringLiteral("SPICEDEMO.OPB");
    ASSERT_TRUE(QFile::exists(sample));
    const QString copy = job + QStringLiteral("CYCLE.OPB"), ascii = job + QStringLiteral("CYCLE.OXA");
    ASSERT_TRUE(QFile::copy(sample, copy));
    std::vector<long long> sizes, heaps;
    for (int i = 0; i < cycles; ++i) {
        real.clearScript();
        real.clearRecord();
        openProject(copy);
        ASSERT_TRUE(window().caption().contains(QLatin1String("CYCLE"))) << window().caption().toStdString();
        spiceRun();
        simulatorRun();
        asciiSaveAndLoad(ascii);
        saveAs(copy);
        if (HasFatalFailure()) return;
        sizes.push_back(testkit::residentKb());
        heaps.push_back(heapKb());
        if ((i + 1) % 50 == 0)
            std::printf("cycle %d: resident %lld kB, heap %lld kB\n", i + 1, sizes.back(), heaps.back());
        std::fflush(stdout);
    }
    ASSERT_GT(sizes[49], 0);
    const double ratio = double(sizes.back()) / double(sizes[49]);
    const double perCycle = growthAfter(sizes, 49);
    const double heapPerCycle = growthAfter(heaps, 49);
    std::printf("resident after cycle 1 %lld kB, after cycle 50 %lld kB, after cycle %d %lld kB\n", sizes[0],
                sizes[49], cycles, sizes.back());
    std::printf("heap after cycle 1 %lld kB, after cycle 50 %lld kB, after cycle %d %lld kB\n", heaps[0],
                heaps[49], cycles, heaps.back());
    bench::printRatioLine(
        "resident size after the last cycle / after cycle 50" + bench::RealFileDialogs::whereKeys(), ratio,
        ratio, ratio, 1.10);
    bench::printRatioLine(
        "resident growth per cycle after the first 50 (kB)" + bench::RealFileDialogs::whereKeys(), perCycle,
        perCycle, perCycle, 2);
    bench::printRatioLine(
        "heap growth per cycle after the first 50 (kB)" + bench::RealFileDialogs::whereKeys(), heapPerCycle,
        heapPerCycle, heapPerCycle, 1);
    // Levelling off: what the heap gained over the last half of the cycles against the first half.
    const size_t half = heaps.size() / 2;
    const double firstHalf = double(heaps[half - 1] - heaps[0]),
                 lastHalf = double(heaps.back() - heaps[half - 1]);
    const double level = firstHalf > 0 ? lastHalf / firstHalf : (lastHalf > 0 ? 2.0 : 0.0);
    std::printf("heap growth over the first %zu cycles %.0f kB, over the last %zu cycles %.0f kB\n", half,
                firstHalf, heaps.size() - half, lastHalf);
    bench::printRatioLine(
        "heap growth over the last half / over the first half" + bench::RealFileDialogs::whereKeys(), level,
        level, level, 0.999);
}

}  // namespace
}  // namespace oxl::main::testing
