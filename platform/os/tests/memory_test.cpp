#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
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

}  // namespace
}  // namespace oxl::os
