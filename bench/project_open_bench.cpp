// Opens a project of 20,000 components through the project model while a project of that size is open (the
// whole open pipeline: the open project kept aside, the load, the password check, the explorer tree) and, in
// the same run, loads the same file with the kernel's DB_LoadDataBase alone over the same open design.
// Seven alternating rounds; the line is the median of the rounds' open / load (goal: at most 1.2).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "bench/bench_temp.h"
#include "bench/two_pin_design.h"
#include "main/project/project_label.h"
#include "main/project/project_model.h"
#include "oxlkrn/kernel.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/testkit/fake_platform.h"
#include "shared/module_context.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace oxl;

double ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

std::vector<main::ExplorerNode> profileTemplates() {
    std::vector<main::ExplorerNode> nodes;
    const char* rows[][2] = {{"OX1", "Oxlen 2000"}, {"OX2", "Libraries and tools"}, {"OX3", "Project "},
                             {"OX4", "Circuit "},   {"OX5", "Schematic"},           {"OX6", "Page "},
                             {"OX7", "Layout"}};
    int16_t image = 1;
    for (const auto& r : rows) {
        main::ExplorerNode node;
        node.Keyword = QStringLiteral("EXP");
        node.Key = QString::fromLatin1(r[0]);
        node.Caption = QString::fromLatin1(r[1]);
        node.Image = image++;
        nodes.push_back(node);
    }
    return nodes;
}

void BM_OpenWhileOpen(benchmark::State& state) {
    testkit::FakePlatform platform;
    shared::ModuleContext ctx{QStringLiteral("Oxlen2000"), QStringLiteral("Oxlen2000"), platform};
    main::ProjectHost host;
    forms::TreeView tree;
    main::ProjectModel model(ctx, host);
    model.setExplorerTree(&tree);
    model.explorer().ProfileNodes = profileTemplates();
    model.SetDatabaseInfo();
    model.CreateEmptyProject();
    main::ReadProjectLabel(model.state().Label);
    bench::addTwoPinRing(int32_t(state.range(0)), false);
    const std::string file = bench::tempFolder().file("OPEN.OPB");
    if (DB_SaveDataBase(file.c_str()) == 0) state.SkipWithError("save failed");
    const QString path = QString::fromStdString(file);
    model.SetProjectChanged(0);
    model.OpenProjectByName(path);  // the design is open through the model from here on
    // The heap left by the one replacing the design makes the other's run faster: the two take turns in
    // going first, so that neither is favoured.
    std::vector<double> open, load;
    bool openFirst = true;
    auto timedOpen = [&] {
        model.SetProjectChanged(0);
        const auto t0 = Clock::now();
        model.OpenProjectByName(path);
        open.push_back(ms(t0, Clock::now()));
        if (model.state().ProjectPath != path) state.SkipWithError("open failed");
    };
    auto timedLoad = [&] {
        const auto t0 = Clock::now();
        if (DB_LoadDataBase(file.c_str()) == 0) state.SkipWithError("load failed");
        load.push_back(ms(t0, Clock::now()));
    };
    for (auto _ : state) {
        if (openFirst) {
            timedOpen();
            timedLoad();
        } else {
            timedLoad();
            timedOpen();
        }
        openFirst = !openFirst;
    }
    state.counters["open_ms"] = oxl::bench::medianOf(open);
    state.counters["load_ms"] = oxl::bench::medianOf(load);
    oxl::bench::ratioOfRounds("project open / kernel load, 20,000 components", open, load, 1.2);
    DB_DiscardDataBase();
}
BENCHMARK(BM_OpenWhileOpen)->Arg(20000)->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    oxl::bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    return oxl::bench::run(argc, argv);
}
