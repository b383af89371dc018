/*
 * Checks the mapped blocks and the background blocks at sizes on both sides of one large page,
 * where rounding and the choice of allocator change.
 */
#include "platform/large_page_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lumivane::platform {
namespace {

TEST(LargePageMemoryTest, BlocksAreWholeLargePagesOfZerosThatHoldWhatIsWritten) {
  // The first three sizes round to one large page, the last to two.
  for (const std::size_t bytes : {std::size_t{1}, kLargePage - 1, kLargePage, kLargePage + 1}) {
    std::size_t mapped = 0;
    auto* block = static_cast<std::uint8_t*>(MapLargeBlock(bytes, mapped));
    ASSERT_NE(block, nullptr) << bytes;
    EXPECT_EQ(mapped % kLargePage, 0u) << bytes;
    EXPECT_GE(mapped, bytes);
    EXPECT_TRUE(std::all_of(block, block + mapped, [](std::uint8_t b) { return b == 0; }));
    std::memset(block, 0xA5, mapped);
    EXPECT_EQ(block[mapped - 1], 0xA5);
    UnmapLargeBlock(block, mapped);
  }
}

TEST(LargePageMemoryTest, NoBlockOfNothingOrOfMoreThanMemoryCanHold) {
  // The 7 is a marker: a failed call must leave mappedBytes as it was.
  std::size_t mapped = 7;
  EXPECT_EQ(MapLargeBlock(0, mapped), nullptr);
  // Rounding up wraps past SIZE_MAX and yields 0, which is less than the size asked for, so the
  // request is refused before mmap.
  EXPECT_EQ(MapLargeBlock(SIZE_MAX - 10, mapped), nullptr);
  EXPECT_EQ(mapped, 7u);
  UnmapLargeBlock(nullptr, 0);  // nothing to give back
}

TEST(LargePageMemoryTest, BackgroundBlocksOfAnySizeHoldWhatIsWritten) {
  // The first two sizes come from the free store, the others from mmap; 1920 x 1080 x 4 = 8294400
  // bytes spans four large pages.
  for (const std::size_t bytes :
       {std::size_t{8}, kLargePage - 4, kLargePage, std::size_t{1920} * 1080 * 4}) {
    auto* block = static_cast<std::uint32_t*>(kLargePageBlocks.Allocate(bytes));
    ASSERT_NE(block, nullptr) << bytes;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
    const std::size_t count = bytes / 4;
    std::fill(block, block + count, 0xFFFFFFu);
    block[count - 1] = 1;
    EXPECT_EQ(block[0], 0xFFFFFFu);
    EXPECT_EQ(block[count - 1], 1u);
    // Release picks between the free store and munmap by this size, so it must be the one given to
    // Allocate.
    kLargePageBlocks.Release(block, bytes);
  }
  EXPECT_EQ(kLargePageBlocks.Allocate(SIZE_MAX - 10), nullptr) << "more than memory spans";
}

}  // namespace
}  // namespace lumivane::platform
