// A block copied within a shown image, as BitBlt copies one: every
// direction of overlap, and the clipping at each edge, against a copy made
// through a buffer the slow way.
#include "platform/form/shown_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace lumivane::platform {
namespace {

constexpr std::int32_t kWidth = 9;
constexpr std::int32_t kHeight = 7;

// Pixels hold 1 to 63 in row order, all different, so a wrong value tells where it came from:
// column x, row y holds y * 9 + x + 1.
[[nodiscard]] ShownImage Numbered() {
  ShownImage image;
  ResetScreen(image, kWidth, kHeight, 0);
  std::iota(image.Pixels.begin(), image.Pixels.end(), 1U);
  return image;
}

// Each target pixel inside the image whose source lies inside it too takes
// the source's value from before the copy.
[[nodiscard]] ShownImage CopiedThroughABuffer(const ShownImage& before, std::int32_t x,
                                              std::int32_t y, std::int32_t width,
                                              std::int32_t height, std::int32_t sourceX,
                                              std::int32_t sourceY) {
  // Reads go to before and writes to after, so the order of the loops cannot matter, unlike in
  // CopyWithin.
  ShownImage after = before;
  for (std::int64_t row = 0; row < height; ++row) {
    for (std::int64_t column = 0; column < width; ++column) {
      // The 64-bit column and row widen these sums, so they cannot overflow.
      const std::int64_t tx = x + column;
      const std::int64_t ty = y + row;
      const std::int64_t sx = sourceX + column;
      const std::int64_t sy = sourceY + row;
      // The bounds are tested for each pixel rather than by clipping a rectangle, so this does not
      // share CopyWithin's arithmetic. A skipped pixel keeps its old value and shifts none of the
      // others.
      if (tx < 0 || ty < 0 || tx >= kWidth || ty >= kHeight) continue;
      if (sx < 0 || sy < 0 || sx >= kWidth || sy >= kHeight) continue;
      after.Pixels[static_cast<std::size_t>(ty * kWidth + tx)] =
          before.Pixels[static_cast<std::size_t>(sy * kWidth + sx)];
    }
  }
  return after;
}

// The cases cover both row orders, overlap within one row, and clipping by target and by source.
// For the source at -1, -2 the shifts are -1 and -2, which clip the target to columns 1 to 8 and
// rows 2 to 6; pixel (1, 2) takes the value 1 from the corner, while column 0 and rows 0 and 1
// stay as they were.
TEST(ShownImage, ABlockCopiesAsIfThroughABufferInEveryDirectionAndClipsAtEachEdge) {
  struct Case {
    const char* Name;
    std::int32_t X, Y, Width, Height, SourceX, SourceY;
  };
  const Case cases[] = {
      {"down and right, overlapping", 2, 2, 5, 4, 1, 1},
      {"up and left, overlapping", 1, 1, 5, 4, 2, 2},
      {"down and left", 0, 3, 6, 3, 2, 1},
      {"up and right", 3, 0, 5, 4, 1, 2},
      {"along a row to the right", 1, 3, 7, 1, 0, 3},
      {"along a row to the left", 0, 3, 7, 1, 2, 3},
      {"one row down", 0, 1, kWidth, kHeight, 0, 0},
      {"one row up", 0, 0, kWidth, kHeight, 0, 1},
      {"source left of and above the image", 0, 0, 256, 256, -1, -2},
      {"target past the right and bottom edges", 6, 5, 10, 10, 0, 0},
      {"target left of and above the image", -3, -2, 8, 6, 1, 1},
      {"source past the right and bottom edges", 0, 0, 5, 5, 7, 5},
      {"wholly outside", 100, 100, 4, 4, 0, 0},
      {"source wholly outside", 0, 0, 4, 4, -1000, 0},
      {"empty", 1, 1, 0, 3, 2, 2},
      {"onto itself", 1, 1, 4, 4, 1, 1},
  };
  for (const Case& c : cases) {
    ShownImage image = Numbered();
    // The expected image has to be made first, since CopyWithin changes its source in place.
    const ShownImage expected =
        CopiedThroughABuffer(image, c.X, c.Y, c.Width, c.Height, c.SourceX, c.SourceY);
    CopyWithin(image, c.X, c.Y, c.Width, c.Height, c.SourceX, c.SourceY);
    // The whole buffer is compared, so a write outside the block fails the case too.
    EXPECT_EQ(image.Pixels, expected.Pixels) << c.Name;
  }
}

TEST(ShownImage, AnImageThatCannotBeHeldShowsNothing) {
  ShownImage image = Numbered();
  // 4,900,000,000 pixels is above the limit, so the 63 numbered pixels are dropped as well.
  ResetScreen(image, 70000, 70000, 5);
  EXPECT_EQ(image.Width, 0);
  EXPECT_EQ(image.Height, 0);
  EXPECT_TRUE(image.Pixels.empty());
  CopyWithin(image, 0, 0, 10, 10, 1, 1);  // nothing to copy, nothing written
  // Row 0 already lies outside an image of height 0, so DrawRow returns before it indexes the
  // empty buffer.
  DrawRow(image, 0, 10, 0, 7);
  // A refused size does not spoil the image: the next reset fills 3 x 2 = 6 pixels.
  ResetScreen(image, 3, 2, 5);
  EXPECT_EQ(image.Pixels, (std::vector<std::uint32_t>(6, 5)));
}

}  // namespace
}  // namespace lumivane::platform
