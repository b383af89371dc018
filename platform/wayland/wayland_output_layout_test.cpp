/*
 * Checks the layout arithmetic with plain numbers, without a compositor: first the joined
 * rectangle and its refusals, then the mapping of output rectangles and surface points through a
 * layout made by LayOutOutputs itself.
 */
#include "platform/wayland/wayland_output_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumivane::platform::wayland {
namespace {

// One row of the table: the outputs given, and the layout and picture size expected from them.
struct LayoutCase {
  const char* Name;
  std::vector<OutputPlace> Outputs;
  PixelRect Logical;
  std::int32_t Scale;
  std::int32_t PictureWidth;
  std::int32_t PictureHeight;
};

TEST(LayOutOutputs, SpansEveryOutputAtTheLargestScale) {
  // In the side-by-side row the right edge is 800 + 640 = 1440 and the larger scale 2 holds for
  // both outputs, giving 2880 by 1200. In the sizeless row the left-out output has scale 3, which
  // must not reach the result.
  const std::vector<LayoutCase> cases = {
      {"one output", {{0, 0, 800, 600, 1}}, {0, 0, 800, 600}, 1, 800, 600},
      {"one output at scale 2", {{0, 0, 640, 360, 2}}, {0, 0, 640, 360}, 2, 1280, 720},
      {"side by side, the second at scale 2",
       {{0, 0, 800, 600, 1}, {800, 0, 640, 360, 2}},
       {0, 0, 1440, 600},
       2,
       2880,
       1200},
      {"one above the other, away from the origin",
       {{-100, -600, 800, 600, 1}, {-100, 0, 1024, 768, 1}},
       {-100, -600, 1024, 1368},
       1,
       1024,
       1368},
      {"an output without a size is left out",
       {{0, 0, 0, 0, 3}, {10, 20, 300, 200, 1}},
       {10, 20, 300, 200},
       1,
       300,
       200},
      {"a scale below 1 counts as 1", {{0, 0, 300, 200, 0}}, {0, 0, 300, 200}, 1, 300, 200},
  };
  for (const LayoutCase& c : cases) {
    // Names the failing row in the test's output.
    SCOPED_TRACE(c.Name);
    const auto layout = LayOutOutputs(c.Outputs);
    // Stops the test here, since the lines below read through the optional.
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->Logical.Left, c.Logical.Left);
    EXPECT_EQ(layout->Logical.Top, c.Logical.Top);
    EXPECT_EQ(layout->Logical.Width, c.Logical.Width);
    EXPECT_EQ(layout->Logical.Height, c.Logical.Height);
    EXPECT_EQ(layout->Scale, c.Scale);
    EXPECT_EQ(layout->PictureWidth(), c.PictureWidth);
    EXPECT_EQ(layout->PictureHeight(), c.PictureHeight);
  }
}

TEST(LayOutOutputs, RefusesNoOutputsAndPicturesPastTheLargestSide) {
  EXPECT_FALSE(LayOutOutputs({}));
  // One side of 0 is enough to leave an output out, even with a height of 600.
  const std::vector<OutputPlace> sizeless = {{0, 0, 0, 600, 1}};
  EXPECT_FALSE(LayOutOutputs(sizeless));
  // 16384 logical units at scale 2 is one pixel too many.
  const std::vector<OutputPlace> wide = {{0, 0, 16384, 100, 2}};
  EXPECT_FALSE(LayOutOutputs(wide));
  // The rectangle is 4,000,000,010 units wide. In 32 bits that would wrap to a negative width and
  // slip under the upper limit, so this row guards the 64-bit sums.
  const std::vector<OutputPlace> apart = {{-2'000'000'000, 0, 10, 10, 1},
                                          {2'000'000'000, 0, 10, 10, 1}};
  EXPECT_FALSE(LayOutOutputs(apart));
  // The limit itself is still allowed; only a side past it is refused.
  const std::vector<OutputPlace> widest = {{0, 0, 32767, 1, 1}};
  EXPECT_TRUE(LayOutOutputs(widest));
}

TEST(PictureArea, IsTheOutputsRectangleAtThePicturesScale) {
  const std::vector<OutputPlace> outputs = {{0, 0, 800, 600, 1}, {800, 0, 640, 360, 2}};
  const auto layout = LayOutOutputs(outputs);
  ASSERT_TRUE(layout);
  const PixelRect first = PictureArea(*layout, outputs[0]);
  const PixelRect second = PictureArea(*layout, outputs[1]);
  // The scale-2 output gets one picture pixel per device pixel; the
  // scale-1 output shows twice as many as it has.
  EXPECT_EQ(second.Left, 1600);
  EXPECT_EQ(second.Top, 0);
  EXPECT_EQ(second.Width, 1280);
  EXPECT_EQ(second.Height, 720);
  EXPECT_EQ(first.Left, 0);
  EXPECT_EQ(first.Width, 1600);
  EXPECT_EQ(first.Height, 1200);
}

TEST(PicturePixel, IsThePixelThePointFallsIn) {
  // The layout starts at -800 with scale 2, so the first output fills picture columns 0 to 1599
  // and the second begins at 1600.
  const std::vector<OutputPlace> outputs = {{-800, 0, 800, 600, 1}, {0, 0, 640, 360, 2}};
  const auto layout = LayOutOutputs(outputs);
  ASSERT_TRUE(layout);
  struct Case {
    std::int32_t OutputOrigin;
    double Surface;
    float Pixel;
  };
  // The fractions sit on both sides of a pixel's edge: 0.49 * 2 = 0.98 stays in pixel 0, while 0.5
  // * 2 = 1 begins pixel 1.
  for (const Case& c : std::vector<Case>{{-800, 0.0, 0.0f},
                                         {-800, 0.49, 0.0f},
                                         {-800, 0.5, 1.0f},
                                         {-800, 799.99, 1599.0f},
                                         {0, 0.0, 1600.0f},
                                         {0, 10.25, 1620.0f},
                                         {0, 10.75, 1621.0f}}) {
    // Exact comparison holds because the results are whole numbers small enough for a float.
    EXPECT_EQ(PicturePixel(*layout, c.OutputOrigin, layout->Logical.Left, c.Surface), c.Pixel)
        << c.OutputOrigin << " " << c.Surface;
  }
}

}  // namespace
}  // namespace lumivane::platform::wayland
