#include "platform/large_page_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lumivane::platform {
namespace {

TEST(LargePageMemoryTest, BlocksAreWholeLargePagesOfZerosThatHoldWhatIsWritten) {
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
  std::size_t mapped = 7;
  EXPECT_EQ(MapLargeBlock(0, mapped), nullptr);
  EXPECT_EQ(MapLargeBlock(SIZE_MAX - 10, mapped), nullptr);
  EXPECT_EQ(mapped, 7u);
  UnmapLargeBlock(nullptr, 0);  // nothing to give back
}

TEST(LargePageMemoryTest, ABackgroundOfAScreenAndSmallVectorsLiveInIt) {
  std::pmr::memory_resource* memory = LargePageMemory();
  EXPECT_EQ(memory, LargePageMemory());
  EXPECT_TRUE(memory->is_equal(*LargePageMemory()));
  EXPECT_FALSE(memory->is_equal(*std::pmr::new_delete_resource()));
  {
    std::pmr::vector<std::uint32_t> screen(std::size_t{1920} * 1080, 0xFFFFFF, memory);
    std::pmr::vector<std::uint32_t> small(16, 7, memory);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(screen.data()) % 4096, 0u) << "a block of its own";
    screen.back() = 1;
    small.resize(4096, 9);  // grows from a small allocation into a large block
    EXPECT_EQ(screen.front(), 0xFFFFFFu);
    EXPECT_EQ(screen.back(), 1u);
    EXPECT_EQ(small[15], 7u);
    EXPECT_EQ(small[4095], 9u);
  }
  // A block too large for the system is refused, not handed out.
  EXPECT_THROW((void)memory->allocate(SIZE_MAX - kLargePage, 8), std::bad_alloc);
}

}  // namespace
}  // namespace lumivane::platform
