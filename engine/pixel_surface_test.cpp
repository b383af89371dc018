/*
 * Each test binds a PixelSurface to a vector it owns, changes pixels or the span log through the
 * surface functions, then inspects the vector, the views and Backup directly. Binding comes first
 * because it sets the sizes and views that filling and restoring depend on. The restore tests
 * share a fixture that makes live and background pixels differ, so a copied pixel can be told from
 * an untouched one. Guard pixels around the block catch writes just outside it, and counting
 * allocators show which source currently holds the background.
 */
#include "engine/pixel_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "engine/testing/counting_blocks.h"

namespace lumivane {
namespace {

// 255 * 65536 + 255 * 256 + 255, which is what FillSurface stores for white, with the reserved
// byte 0.
constexpr std::uint32_t kWhite = 16777215;
// Its top byte is not 0, while FillSurface leaves that byte 0, so no fill colour can pass for an
// intact guard.
constexpr std::uint32_t kCanary = 0xDEADBEEF;

// A caller-owned block with guard pixels on both sides of the surface's own.
struct GuardedBlock {
  static constexpr std::size_t kGuard = 64;
  std::vector<std::uint32_t> memory;
  explicit GuardedBlock(std::size_t pixels) : memory(pixels + 2 * kGuard, kCanary) {}
  // The span points into memory, so the GuardedBlock must outlive any surface bound to it.
  std::span<std::uint32_t> Pixels() {
    return std::span(memory).subspan(kGuard, memory.size() - 2 * kGuard);
  }
  bool GuardsIntact() const {
    return std::all_of(memory.begin(), memory.begin() + kGuard,
                       [](std::uint32_t v) { return v == kCanary; }) &&
           std::all_of(memory.end() - kGuard, memory.end(),
                       [](std::uint32_t v) { return v == kCanary; });
  }
};

TEST(BindSurfaceTest, SetsSizesAndBindsBothViewsToTheCallersBlock) {
  struct Case {
    std::int32_t width, height;
    std::int32_t maxX, maxY, count;
    float halfWidth, halfHeight;
    // Whether views are expected; BindSurface returns true for the empty pictures as well.
    bool bound;
  };
  // The halves come from the signed sides, so -3 gives -1.5. -3 x 5 keeps its product of -15 as
  // the count, while -3 x -5 would give 15 and must report 0, or pixel operations would take the
  // picture for a real one.
  const Case cases[] = {
      {245, 3, 244, 2, 735, 122.5f, 1.5f, true}, {1, 1, 0, 0, 1, 0.5f, 0.5f, true},
      {0, 0, -1, -1, 0, 0.0f, 0.0f, false},      {0, 7, -1, 6, 0, 0.0f, 3.5f, false},
      {7, 0, 6, -1, 0, 3.5f, 0.0f, false},       {-3, 5, -4, 4, -15, -1.5f, 2.5f, false},
      {-3, -5, -4, -6, 0, -1.5f, -2.5f, false},  // a positive product of two negative sides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    // Larger than the biggest case of 735 pixels, so the size checks show that the views are cut
    // to the area and do not span the whole block.
    std::vector<std::uint32_t> block(1000, 7);
    PixelSurface s;
    // A stale count, so that the 0 expected below can only come from the binding.
    s.SpanCount = 4;
    ASSERT_TRUE(BindSurface(s, block, c.width, c.height));
    EXPECT_EQ(s.Width, c.width);
    EXPECT_EQ(s.Height, c.height);
    EXPECT_EQ(s.MaxX, c.maxX);
    EXPECT_EQ(s.MaxY, c.maxY);
    EXPECT_EQ(s.PixelCount, c.count);
    EXPECT_EQ(s.HalfWidth, c.halfWidth);
    EXPECT_EQ(s.HalfHeight, c.halfHeight);
    EXPECT_EQ(s.SpanCount, 0);
    if (c.bound) {
      EXPECT_EQ(s.PixelValues.data(), block.data());
      EXPECT_EQ(s.PixelValues.size(), static_cast<std::size_t>(c.count));
      EXPECT_EQ(static_cast<void*>(s.PixelBytes.data()), static_cast<void*>(block.data()));
      EXPECT_EQ(s.PixelBytes.size(), 4 * static_cast<std::size_t>(c.count));
      EXPECT_EQ(s.Backup, Background(static_cast<std::size_t>(c.count), 0));
    } else {
      EXPECT_TRUE(s.PixelValues.empty());
      EXPECT_TRUE(s.PixelBytes.empty());
    }
    EXPECT_EQ(block[0], 7u) << "binding must not touch the pixels";
  }
}

TEST(BindSurfaceTest, RefusesAnAreaBeyondTheRangeOrTheBlock) {
  std::vector<std::uint32_t> block(100);
  struct Case {
    std::int32_t width, height;
  };
  // 11 x 10 needs 110 pixels of a block of 100. The other products exceed the 32-bit range: 65536
  // x 65536 is 2^32, which would wrap to 0 in 32 bits and look like an empty picture. Two negative
  // sides are refused too when their product is that large, unlike -3 x -5.
  const Case cases[] = {{11, 10}, {65536, 65536}, {-65536, -65536}, {2147483647, 2}};
  for (const Case& c : cases) {
    PixelSurface s;
    // Binding successfully first gives the refusal real sizes and views to clear.
    ASSERT_TRUE(BindSurface(s, block, 10, 10));
    EXPECT_FALSE(BindSurface(s, block, c.width, c.height)) << c.width << " x " << c.height;
    EXPECT_EQ(s.PixelCount, 0);
    EXPECT_EQ(s.Width, 0);
    EXPECT_TRUE(s.PixelValues.empty());
    // With PixelCount 0 both calls return at once, so the block keeps its zeros.
    FillSurface(s, 1, 2, 3);
    RestoreSpans(s);
    EXPECT_EQ(block[0], 0u);
  }
}

using FirstBlocks = testing_support::CountingBlocks<1>;
using SecondBlocks = testing_support::CountingBlocks<2>;

TEST(BindSurfaceTest, TheBackgroundGoesWhereTheBinderSaysAndStaysThere) {
  std::vector<std::uint32_t> block(12, kCanary);
  {
    // The inner scope destroys the surface before the last counts are read, so they show whether
    // its destructor returned the memory.
    PixelSurface s;
    EXPECT_FALSE(s.Backup.get_allocator().Blocks().Given()) << "the free store";
    ASSERT_TRUE(BindSurface(s, block, 4, 3, FirstBlocks::kBlocks));
    EXPECT_EQ(s.Backup.get_allocator().Blocks(), FirstBlocks::kBlocks);
    EXPECT_EQ(s.Backup, Background(12, 0));
    // Out is static per source and counts blocks still held, not calls, so a replaced block must
    // have been returned for it to stay at 1.
    EXPECT_EQ(FirstBlocks::Out, 1);
    FillSurface(s, 255, 255, 255);
    EXPECT_EQ(s.Backup[11], kWhite);

    // Bound again without blocks, or with the same ones, it stays.
    ASSERT_TRUE(BindSurface(s, block, 3, 4));
    EXPECT_EQ(s.Backup.get_allocator().Blocks(), FirstBlocks::kBlocks);
    EXPECT_EQ(s.Backup, Background(12, 0));
    // Six values fit in the storage already held for twelve, and equal blocks take the assign
    // path, so the source still has one block out.
    ASSERT_TRUE(BindSurface(s, std::span(block).first(6), 3, 2, FirstBlocks::kBlocks));
    EXPECT_EQ(s.Backup.size(), 6u);
    EXPECT_EQ(FirstBlocks::Out, 1);

    // Other blocks take the background, and the first get theirs back.
    ASSERT_TRUE(BindSurface(s, block, 4, 3, SecondBlocks::kBlocks));
    EXPECT_EQ(s.Backup.get_allocator().Blocks(), SecondBlocks::kBlocks);
    EXPECT_EQ(s.Backup, Background(12, 0));
    EXPECT_EQ(FirstBlocks::Out, 0);
    EXPECT_EQ(SecondBlocks::Out, 1);
  }
  EXPECT_EQ(SecondBlocks::Out, 0) << "the surface gave its background back";
  EXPECT_EQ(block[0], kWhite) << "the pixels are the caller's";
}

// A source that has no block to give.
void* NoBlock(std::size_t) noexcept { return nullptr; }
// BackgroundBlocks takes a pair of functions; NoBlock hands nothing out, so there is nothing to
// free.
void ReleaseNothing(void*, std::size_t) noexcept {}

TEST(BindSurfaceTest, ABackgroundWithoutMemoryFailsAsTheFreeStoreDoes) {
  std::vector<std::uint32_t> block(12);
  PixelSurface s;
  EXPECT_THROW((void)BindSurface(s, block, 4, 3, {NoBlock, ReleaseNothing}), std::bad_alloc);
}

TEST(BindSurfaceTest, ReattachingAtTheSameSizeDropsBackgroundAndLog) {
  std::vector<std::uint32_t> block(12);
  PixelSurface s;
  ASSERT_TRUE(BindSurface(s, block, 4, 3));
  FillSurface(s, 255, 255, 255);
  s.SpanStarts = {0};
  s.SpanEnds = {0};
  s.SpanWidths = {0};
  s.SpanCount = 1;
  // Same block and same size: binding has no shortcut for this, so Backup goes from white back to
  // zeros.
  ASSERT_TRUE(BindSurface(s, block, 4, 3));
  EXPECT_EQ(s.Backup, Background(12, 0));
  EXPECT_EQ(s.SpanCount, 0);
  EXPECT_EQ(block[5], kWhite) << "the pixels are the caller's, left as they were";
}

TEST(FillSurfaceTest, SetsEveryPixelAndBackupValue) {
  GuardedBlock block(6 * 5);
  PixelSurface s;
  ASSERT_TRUE(BindSurface(s, block.Pixels(), 6, 5));

  FillSurface(s, 255, 255, 255);
  for (std::size_t i = 0; i < 30; ++i) {
    EXPECT_EQ(s.PixelValues[i], kWhite);
    EXPECT_EQ(s.Backup[i], kWhite);
  }

  // Pure red tells the channels apart; white would pass with the bytes in any order.
  FillSurface(s, 255, 0, 0);
  for (std::size_t i = 0; i < 30; ++i) {
    EXPECT_EQ(s.PixelBytes[4 * i + 0], 0);    // blue
    EXPECT_EQ(s.PixelBytes[4 * i + 1], 0);    // green
    EXPECT_EQ(s.PixelBytes[4 * i + 2], 255);  // red
    EXPECT_EQ(s.PixelBytes[4 * i + 3], 0);    // reserved
    EXPECT_EQ(s.Backup[i], 0x00FF0000u);
  }
  EXPECT_TRUE(block.GuardsIntact());
}

// The two surfaces stop at different checks: the empty one has PixelCount 0, while the detached
// one still has PixelCount 4 and is stopped only by its empty view.
TEST(FillSurfaceTest, DoesNothingOnAnEmptyOrDetachedSurface) {
  std::vector<std::uint32_t> block(4, 9);
  PixelSurface empty;
  ASSERT_TRUE(BindSurface(empty, block, 0, 4));
  FillSurface(empty, 1, 2, 3);

  PixelSurface detached;
  ASSERT_TRUE(BindSurface(detached, block, 2, 2));
  EmptySurfaceViews(detached);
  FillSurface(detached, 1, 2, 3);
  EXPECT_EQ(block, std::vector<std::uint32_t>(4, 9));
}

// A 10 x 8 surface whose background is white and whose live pixels are all 1.
class RestoreSpansTest : public testing::Test {
 protected:
  // With ten columns an index reads as row then column: 23 is row 2, column 3.
  static constexpr std::int32_t kWidth = 10;
  static constexpr std::int32_t kHeight = 8;
  // Declared before s, so it is destroyed after the surface that points into it.
  GuardedBlock block{kWidth * kHeight};
  PixelSurface s;

  // FillSurface whitens both pixels and Backup; only the live pixels are then set to 1. Tests also
  // call this by hand to start afresh, which empties the log count as well, so Log must come after
  // it.
  void SetUp() override {
    ASSERT_TRUE(BindSurface(s, block.Pixels(), kWidth, kHeight));
    FillSurface(s, 255, 255, 255);
    std::fill(s.PixelValues.begin(), s.PixelValues.end(), 1u);
  }
  // Each entry is the first pixel of the bottom row, that of the top row, and the row length minus
  // one.
  void Log(std::vector<std::array<std::int32_t, 3>> entries) {
    s.SpanStarts.clear();
    s.SpanEnds.clear();
    s.SpanWidths.clear();
    for (auto [start, end, w] : entries) {
      s.SpanStarts.push_back(start);
      s.SpanEnds.push_back(end);
      s.SpanWidths.push_back(w);
    }
    s.SpanCount = static_cast<std::int32_t>(entries.size());
  }
  // Infers restored pixels from their white value, in ascending order; a pixel covered by two
  // boxes appears once.
  std::vector<int> Restored() const {
    std::vector<int> out;
    for (std::size_t i = 0; i < s.PixelValues.size(); ++i) {
      if (s.PixelValues[i] == kWhite) out.push_back(static_cast<int>(i));
    }
    return out;
  }
};

TEST_F(RestoreSpansTest, CopiesEachLoggedBoxBackAndEmptiesTheLog) {
  struct Case {
    const char* name;
    std::vector<std::array<std::int32_t, 3>> entries;
    std::vector<int> restored;
  };
  // For {12, 22, 2} the rows start at 12 and 22 and hold three pixels each. {40, 30, 3} is skipped
  // without stopping the entry after it.
  const Case cases[] = {
      {"empty log", {}, {}},
      {"one pixel", {{{23, 23, 0}}}, {23}},
      {"a 3 x 2 box", {{{12, 22, 2}}}, {12, 13, 14, 22, 23, 24}},
      {"negative width", {{{12, 22, -1}}}, {}},
      {"end before start", {{{22, 12, 2}}}, {}},
      {"a clipped entry among good ones", {{{0, 0, 1}}, {{40, 30, 3}}, {{79, 79, 0}}}, {0, 1, 79}},
      {"overlapping boxes", {{{11, 21, 2}}, {{12, 32, 1}}}, {11, 12, 13, 21, 22, 23, 32, 33}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Log(c.entries);
    RestoreSpans(s);
    EXPECT_EQ(Restored(), c.restored);
    EXPECT_EQ(s.SpanCount, 0);
    EXPECT_EQ(s.SpanStarts.size(), c.entries.size()) << "the lists keep their storage";
  }
}

TEST_F(RestoreSpansTest, NeverWritesOutsideTheSurface) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  // The first entry has rows at -25, -15, -5 and 5; the first two lie wholly below pixel 0, and
  // the third gives only pixels 0 to 2. The second is full width and is cut at 79. The extreme one
  // needs 64-bit sums, as its last row plus its width passes the 32-bit range. The last two touch
  // no pixel of the surface.
  Log({{{-25, 5, 7}}, {{75, 95, 9}}, {{kMin, kMax, kMax}}, {{kMax - 3, kMax, 5}}, {{-5, -5, 3}}});
  RestoreSpans(s);
  EXPECT_TRUE(block.GuardsIntact());
  // Inside the surface each row of an entry is restored as far as it reaches.
  const std::vector<int> restored = Restored();
  for (int i : {0, 5, 75, 79}) {
    EXPECT_TRUE(std::find(restored.begin(), restored.end(), i) != restored.end()) << i;
  }
}

TEST_F(RestoreSpansTest, RestoresNothingPastTheEndsOfTheLists) {
  // Two entries in the lists, a count that claims many more: only the two
  // are restored, and nothing is read past the lists' ends.
  Log({{{0, 0, 0}}, {{11, 11, 0}}});
  s.SpanCount = 1000;
  RestoreSpans(s);
  EXPECT_EQ(Restored(), (std::vector<int>{0, 11}));
  EXPECT_EQ(s.SpanCount, 0);
  // Lists of unequal lengths: the shortest one decides.
  Log({{{0, 0, 0}}, {{11, 11, 0}}, {{22, 22, 0}}});
  SetUp();
  Log({{{0, 0, 0}}, {{11, 11, 0}}, {{22, 22, 0}}});
  // Three starts, two ends and one width leave a single complete entry, so only pixel 0 comes
  // back.
  s.SpanWidths.resize(1);
  s.SpanEnds.resize(2);
  s.SpanCount = 3;
  RestoreSpans(s);
  EXPECT_EQ(Restored(), (std::vector<int>{0}));
  // Empty lists and a large count restore nothing.
  SetUp();
  Log({});
  s.SpanCount = std::numeric_limits<std::int32_t>::max();
  RestoreSpans(s);
  EXPECT_TRUE(Restored().empty());
  EXPECT_TRUE(block.GuardsIntact());
}

TEST_F(RestoreSpansTest, KeepsTheLogWhileTheSurfaceIsEmpty) {
  Log({{{0, 0, 0}}});
  ASSERT_TRUE(BindSurface(s, block.Pixels(), 0, 0));
  // Binding to 0 x 0 cleared the count, so it is set again; RestoreSpans must return before it
  // reaches its own reset.
  s.SpanCount = 1;
  RestoreSpans(s);
  EXPECT_EQ(s.SpanCount, 1);
}

}  // namespace
}  // namespace lumivane
