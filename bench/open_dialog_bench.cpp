// The Open dialog as a user meets it: the real program through its start-up, File > Open project's task
// opening Qt's own file dialog (not a scripted answer) and Escape closing it, 100 times over. The heap in
// use (what malloc has handed out and not been given back) is read after each. Line: the heap's growth per
// dialog after the first 10, the slope of the sizes of those dialogs (goal: under 1 kB).
// OXL_OPEN_DIALOGS sets the number of dialogs (default 100).
#include <malloc.h>
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_run.h"
#include "bench/real_file_dialog.h"
#include "main/app/tests/program_fixture.h"
#include "main/window/OXLPRJMAIN.h"

namespace oxl::main::testing {
namespace {

long long heapBytes() {
    const struct mallinfo2 m = ::mallinfo2();
    return static_cast<long long>(m.uordblks + m.hblkhd);
}

// The slope of the best line through the sizes from index `from` on.
double slopeAfter(const std::vector<long long>& v, size_t from) {
    const double n = double(v.size() - from);
    double mx = 0, my = 0;
    for (size_t i = from; i < v.size(); ++i) mx += double(i) / n, my += double(v[i]) / n;
    double sxy = 0, sxx = 0;
    for (size_t i = from; i < v.size(); ++i) {
        sxy += (double(i) - mx) * (double(v[i]) - my);
        sxx += (double(i) - mx) * (double(i) - mx);
    }
    return sxx > 0 ? sxy / sxx : 0;
}

class OpenDialog : public ProgramTest {
protected:
    bench::RealFileDialogs real;
};

TEST_F(OpenDialog, CancelledOpenDialogsKeepNoHeap) {
    const char* env = std::getenv("OXL_OPEN_DIALOGS");
    const int dialogs = env ? std::max(20, std::atoi(env)) : 100;
    StartupOptions options;
    options.interaction = &real;
    session = std::make_unique<ProgramSession>(options);
    ASSERT_EQ(session->start(), ProgramSession::Result::Running) << session->failure().toStdString();
    settle();
    std::vector<long long> heaps;
    for (int i = 0; i < dialogs; ++i) {
        clickExplorerNode(QStringLiteral("OX3"));
        real.cancelNext();
        clickTask(QStringLiteral("TSK,6"));
        settle();
        ASSERT_EQ(real.shown(), i + 1) << "the Open task showed no file dialog";
        real.clearRecord();
        heaps.push_back(heapBytes());
        if ((i + 1) % 10 == 0) std::printf("dialog %d: heap %lld kB\n", i + 1, heaps.back() / 1024);
    }
    const double perDialog = slopeAfter(heaps, 10) / 1024;
    std::printf("heap after dialog 1 %lld kB, after dialog 10 %lld kB, after dialog %d %lld kB\n",
                heaps[0] / 1024, heaps[9] / 1024, dialogs, heaps.back() / 1024);
    bench::printFigureLine(
        "heap growth per Open dialog cancelled after the first 10 (kB)" + bench::RealFileDialogs::whereKeys(),
        perDialog, 1);
}

}  // namespace
}  // namespace oxl::main::testing
