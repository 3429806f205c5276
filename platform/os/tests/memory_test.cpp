#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/memory.h"
#include "platform/testkit/process_memory.h"

namespace oxl::os {
namespace {

TEST(ReturnFreedMemory, ThePagesOfManyFreedSmallBlocksGoBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks in quarantine";
#else
    ReturnFreedMemory();
    const long long before = testkit::statusKb("RssAnon");
    // 96 MB in blocks as small as a design's objects, then one block made after them that stays: the
    // freed blocks lie below it, where the C library never trims its heap by itself.
    constexpr size_t kBlock = 480, kCount = 200000;
    std::vector<void*> blocks(kCount);
    for (void*& b : blocks) {
        b = std::malloc(kBlock);
        ASSERT_NE(b, nullptr);
        std::memset(b, 0x5A, kBlock);
    }
    void* stays = std::malloc(kBlock);
    std::memset(stays, 1, kBlock);
    const long long full = testkit::statusKb("RssAnon");
    ASSERT_GT(full - before, 80 * 1024);
    for (void* b : blocks) std::free(b);
    ReturnFreedMemory();
    const long long after = testkit::statusKb("RssAnon");
    EXPECT_LT(after - before, 16 * 1024) << "before " << before << " kB, full " << full << " kB";
    // What was given back serves the next allocations as before.
    for (void*& b : blocks) {
        b = std::malloc(kBlock);
        ASSERT_NE(b, nullptr);
        std::memset(b, 0x3C, kBlock);
    }
    EXPECT_EQ(static_cast<unsigned char*>(blocks.back())[kBlock - 1], 0x3C);
    for (void* b : blocks) std::free(b);
    std::free(stays);
#endif
}

// Blocks of 110 to 768 kB made and freed again and again, as a console check of a 16,000-word line makes
// them (some 8 MB a round), after the padding of a large piece of work was set once: they come from the
// heap's pages of the round before rather than fresh ones from the system each round, and the pages go back
// to the system when the program gives its free memory back.
TEST(SetHeapPolicy, BlocksMadeAndFreedAgainTakeNoFreshPagesUntilTheMemoryIsGivenBack) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator has a heap of its own";
#else
    SetHeapPolicy();
    { const LargeWork work; }
    const auto minorFaults = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    };
    constexpr size_t kSizes[] = {112 << 10, 256 << 10, 512 << 10, 768 << 10, 384 << 10};
    const auto round = [&] {
        std::vector<void*> blocks;
        for (int copy = 0; copy < 4; ++copy)
            for (const size_t size : kSizes) {
                blocks.push_back(std::malloc(size));
                ASSERT_NE(blocks.back(), nullptr);
                std::memset(blocks.back(), copy + 1, size);
            }
        for (void* b : blocks) std::free(b);
    };
    round();
    const long before = minorFaults();
    for (int r = 0; r < 5; ++r) round();
    // Fresh pages each round would be some 2,000 faults a round.
    EXPECT_LT(minorFaults() - before, 100);
    const long long kept = testkit::statusKb("RssAnon");
    ReturnFreedMemory();
    EXPECT_GT(kept - testkit::statusKb("RssAnon"), 6 * 1024) << "kept " << kept << " kB";
#endif
}

#ifdef OXL_HEAP_PAGES_PROBE
// The program starts itself once more with the heap's setting where the system gives large pages only on
// request, keeping its name, its arguments and a setting of the user's own.
TEST(StartWithLargeHeapPages, TheNewStartKeepsNameArgumentsAndTheUsersSettings) {
    std::string mode;
    std::ifstream modes("/sys/kernel/mm/transparent_hugepage/enabled");
    std::getline(modes, mode);
#if defined(__SANITIZE_ADDRESS__)
    const bool onRequest = false;  // the sanitizer's allocator takes no such setting
#else
    const bool onRequest = mode.find("[madvise]") != std::string::npos;
#endif
    const QStringList arguments{QStringLiteral("a b"), QStringLiteral("Prüfung ö"), QString()};
    struct Case {
        const char* given;  // nullptr: not set
        QString expected;
    } cases[] = {
        {nullptr, onRequest ? QStringLiteral("glibc.malloc.hugetlb=1") : QStringLiteral("<unset>")},
        {"glibc.malloc.arena_max=2", onRequest
                                         ? QStringLiteral("glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1")
                                         : QStringLiteral("glibc.malloc.arena_max=2")},
        // The user's own choice of the same setting stands.
        {"glibc.malloc.hugetlb=0", QStringLiteral("glibc.malloc.hugetlb=0")},
    };
    for (const Case& c : cases) {
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("GLIBC_TUNABLES"));
        if (c.given) env.insert(QStringLiteral("GLIBC_TUNABLES"), QString::fromLatin1(c.given));
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral(OXL_HEAP_PAGES_PROBE), arguments);
        ASSERT_TRUE(probe.waitForFinished(10000));
        EXPECT_EQ(probe.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n');
        ASSERT_GE(lines.size(), 5) << lines.join(u'|').toStdString();
        EXPECT_EQ(lines[0], c.expected) << (c.given ? c.given : "unset");
        EXPECT_EQ(lines[1], QStringLiteral("oxl_heap_pages_probe").left(15));
        EXPECT_EQ(lines.mid(2, 3), arguments);
    }
}

// Memory given back stays given back: the heap's large pages would otherwise let the system fill the holes
// with whole large pages again a while later. The next large piece of work takes large pages again.
TEST(StartWithLargeHeapPages, AHeapGivenBackAsksForSmallPagesUntilTheNextLargeWork) {
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("GLIBC_TUNABLES"));
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(OXL_HEAP_PAGES_PROBE), {QStringLiteral("--give-back")});
    ASSERT_TRUE(probe.waitForFinished(20000));
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n');
    ASSERT_GE(lines.size(), 4) << lines.join(u'|').toStdString();
    if (!lines[0].contains(QStringLiteral("glibc.malloc.hugetlb=1")))
        GTEST_SKIP() << "this system gives the heap no large pages on request";
    EXPECT_EQ(lines[3], QStringLiteral("large small large"));
}

// A large piece of work finds the heap's growth in memory before it writes there, and of the holes earlier
// work gave back it takes no more again than the heap holds in use (32 MB here, of 128 MB of holes): the work
// would fill them before it grows the heap, but not all of them, where a far larger piece of work made them.
TEST(LargeWork, TakesTheHeapsGrowthAheadAndHolesOnlyAsFarAsTheHeapHoldsInUse) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator has a heap of its own";
#else
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Small pages: a write of a block's header would otherwise take a whole large page of the holes.
    env.insert(QStringLiteral("GLIBC_TUNABLES"), QStringLiteral("glibc.malloc.hugetlb=0"));
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(OXL_HEAP_PAGES_PROBE), {QStringLiteral("--large-work")});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n');
    ASSERT_GE(lines.size(), 4) << lines.join(u'|').toStdString();
    if (lines[3] == QStringLiteral("unsupported")) GTEST_SKIP() << "this system cannot take pages ahead";
    const QStringList figures = lines[3].split(u' ');
    ASSERT_EQ(figures.size(), 6) << lines[3].toStdString();
    const int holes = figures[1].toInt(), growth = figures[3].toInt(), step = figures[5].toInt();
    EXPECT_GE(holes, 24) << lines[3].toStdString();
    EXPECT_LE(holes, 40) << lines[3].toStdString();
    // 192 MB asked for: 12 MB of them the blocks' headers the C library writes itself.
    EXPECT_GE(growth, 64) << lines[3].toStdString();
    // After the work the heap grows by a request and the library's usual padding again.
    EXPECT_GT(step, 0) << lines[3].toStdString();
    EXPECT_LT(step, 1024) << lines[3].toStdString();
#endif
}
#endif

}  // namespace
}  // namespace oxl::os
