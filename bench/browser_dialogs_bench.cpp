// The library browser's dialogs, offscreen:
// - filling the part-type tree of the registered-type dialog from 5,000 entries (50 families of 99
//   members), against adding the same nodes, with the same keys, parents and pictures, to a plain tree
//   view in one batch, in alternating rounds (goal <= 2);
// - the search sequence dialog's fill over a folder of 2,000 library files (500 of each kind, half of them
//   in the stored lists), against listing that folder with the four patterns, in alternating rounds
//   (goal <= 2).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "bench/bench_run.h"
#include "browser/data/browser_state.h"
#include "browser/dialogs/frmRegTypes.h"
#include "browser/dialogs/frmSearchSeq.h"
#include "platform/forms/registry.h"
#include "platform/os/qt_platform.h"
#include "platform/ui/scripted_interaction.h"

namespace {

using oxl::browser::RegTypeEntry;

constexpr int kFamilies = 50, kMembers = 99;  // 50 + 50 * 99 = 5,000 entries
constexpr int kFilesPerKind = 500;
const char* const kPatterns[4] = {"*.PART", "*.SYMBOL", "*.PACKAGE", "*.PADSTACK"};

struct Fixture {
    QTemporaryDir dir;
    oxl::ui::ScriptedInteraction interaction;
    std::unique_ptr<oxl::os::QtPlatform> platform;
    std::unique_ptr<oxl::browser::BrowserState> state;

    Fixture() {
        interaction.setLenient(true);
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        platform = std::make_unique<oxl::os::QtPlatform>(interaction);
        state = std::make_unique<oxl::browser::BrowserState>(*platform);
        auto& types = state->RegTypeArrays[1];
        types.assign(1, RegTypeEntry{});
        for (int f = 1; f <= kFamilies; ++f) {
            types.push_back(RegTypeEntry{0, QString::number(f), QStringLiteral("Family %1").arg(f)});
            for (int m = 1; m <= kMembers; ++m)
                types.push_back(RegTypeEntry{m % 7 == 0 ? 1 : 0, QStringLiteral("%1,%2").arg(f).arg(m),
                                             QStringLiteral("Member %1 of %2").arg(m).arg(f)});
        }
        state->RegTypeCount[1] = static_cast<int>(types.size()) - 1;

        state->LibDir = dir.path() + QStringLiteral("/LIB");
        QDir().mkpath(state->LibDir);
        for (int k = 0; k < 4; ++k) {
            const QString ext = QString::fromLatin1(kPatterns[k]).mid(1);
            QStringList& stored = state->libraryList(k);
            for (int i = 0; i < kFilesPerKind; ++i) {
                const QString name = QStringLiteral("L%1").arg(i, 4, 10, QChar(u'0')) + ext;
                QFile(state->LibDir + u'/' + name).open(QIODevice::WriteOnly);
                // Every other file is stored, in reverse order, so the fill moves them all.
                if (i % 2 == 0) stored.insert(1, name.toLower());
            }
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The fastest of three runs of a work, in seconds.
template <class Run>
std::function<double()> bestSeconds(Run run) {
    return oxl::bench::bestOf(3, [run] { return oxl::bench::secondsOf(run); });
}

// The baseline: the same nodes, with their pictures, added again to a plain tree view in one batch (the
// view is reset once, when it ends), each under its parent node kept at hand by key. The dialog does more:
// it trims the keys' parts, finds each parent's prefix and the user entries' picture, keeps an index of
// the keys in upper case, and sorts every level by text.
void plainTree(oxl::forms::TreeView& tree, const std::vector<RegTypeEntry>& entries,
               oxl::forms::ImageList& pictures) {
    const int top = pictures.indexOf(QStringLiteral("DIGITALMAIN"));
    const int member = pictures.indexOf(QStringLiteral("DIGITAL"));
    QHash<QString, oxl::forms::TreeView::Node*> nodes;
    nodes.reserve(static_cast<qsizetype>(entries.size()));
    {
        oxl::forms::TreeView::BatchFill batch(tree);
        tree.Clear();
        for (size_t i = 1; i < entries.size(); ++i) {
            const QString& key = entries[i].Key;
            const qsizetype comma = key.lastIndexOf(u',');
            oxl::forms::TreeView::Node* parent = comma < 0 ? nullptr : nodes.value(key.left(comma));
            oxl::forms::TreeView::Node& node =
                tree.AddChild(parent, QStringLiteral("K") + key, entries[i].Text, comma < 0 ? top : member);
            nodes.insert(key, &node);
        }
    }
    benchmark::DoNotOptimize(tree.NodeCount());
}

void BM_RegTypeTreeFill(benchmark::State& st) {
    Fixture& f = fixture();
    auto& dialog = oxl::browser::RegTypeDialog(*f.state, 0);
    for (auto _ : st) dialog.FillTree(0);
    st.counters["nodes"] = dialog.trees[0]->NodeCount();
    oxl::forms::TreeView plain;  // kept between rounds, as the dialog keeps its tree
    plain.setImageList(dialog.ilsRegister);
    oxl::bench::compareRounds(
        "registered-type tree fill / plain tree, 5,000 entries", bestSeconds([&] { dialog.FillTree(0); }),
        bestSeconds([&] { plainTree(plain, f.state->RegTypeArrays[1], *dialog.ilsRegister); }), 2);
}
BENCHMARK(BM_RegTypeTreeFill)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SearchSequenceFill(benchmark::State& st) {
    Fixture& f = fixture();
    auto& dialog = f.state->ctx.forms().load<oxl::browser::frmSearchSeq>(*f.state);
    for (auto _ : st) dialog.FormFill();
    st.counters["files"] = dialog.lstSearchSeq[0]->count() * 4;
    oxl::bench::compareRounds(
        "search sequence fill / folder listing, 2,000 files", bestSeconds([&] { dialog.FormFill(); }),
        bestSeconds([&] {
            int n = 0;
            for (const char* p : kPatterns)
                n += static_cast<int>(QDir(f.state->LibDir)
                                          .entryList({QString::fromLatin1(p)}, QDir::Files, QDir::Name)
                                          .size());
            benchmark::DoNotOptimize(n);
        }),
        2);
}
BENCHMARK(BM_SearchSequenceFill)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    oxl::bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    return oxl::bench::run(argc, argv);
}
