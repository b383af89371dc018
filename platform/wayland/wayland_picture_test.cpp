/*
 * Checks the area bookkeeping of Damage, the clipping of ClipArea and the sizes of HeapPicture,
 * with no compositor needed. Two helpers read a Damage through its Areas(): one counts pixels, the
 * other looks for each pixel of an area in turn. The Damage tests add to a single object step by
 * step, so an expectation rests on the adds before it.
 */
#include "platform/wayland/wayland_picture.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumivane::platform::wayland {
namespace {

// Adds up the areas one by one, so pixels shared by two areas count twice; the product is taken in
// 64 bits.
[[nodiscard]] std::int64_t Pixels(const Damage& damage) {
  std::int64_t total = 0;
  for (const PixelRect& area : damage.Areas()) total += std::int64_t{area.Width} * area.Height;
  return total;
}

// Whether every pixel of the area is among the damage's.
[[nodiscard]] bool Covers(const Damage& damage, const PixelRect& area) {
  // Several areas may cover the rectangle between them. A rectangle with no pixels counts as
  // covered.
  for (std::int32_t y = area.Top; y < area.Top + area.Height; ++y) {
    for (std::int32_t x = area.Left; x < area.Left + area.Width; ++x) {
      bool found = false;
      for (const PixelRect& known : damage.Areas()) found = found || known.Contains(x, y);
      if (!found) return false;
    }
  }
  return true;
}

TEST(Damage, KeepsEveryAreaAndDropsTheOnesInsideOthers) {
  Damage damage;
  damage.Add({10, 10, 5, 5});
  damage.Add({0, 0, 0, 7});    // no pixels
  damage.Add({11, 11, 2, 2});  // inside the first
  EXPECT_EQ(damage.Areas().size(), 1U);
  damage.Add({0, 0, 40, 40});  // around the first
  ASSERT_EQ(damage.Areas().size(), 1U);
  // 40 * 40; were the first area still kept, the sum would be 1625.
  EXPECT_EQ(Pixels(damage), 1600);
  damage.Add({100, 0, 3, 3});
  EXPECT_EQ(damage.Areas().size(), 2U);
  damage.Clear();
  EXPECT_TRUE(damage.Empty());
}

TEST(Damage, PastTheMostAreasBecomesTheRectangleAroundThemAll) {
  Damage damage;
  std::vector<PixelRect> added;
  // One step past the limit: i runs from 0 to 64, which gives 65 areas. Each is 4 wide and starts
  // 10 after the last, so none lies inside another and is dropped for that.
  for (std::size_t i = 0; i <= Damage::kMostAreas; ++i) {
    const PixelRect area{static_cast<std::int32_t>(i) * 10, static_cast<std::int32_t>(i) * 3, 4, 2};
    added.push_back(area);
    damage.Add(area);
  }
  ASSERT_EQ(damage.Areas().size(), 1U);
  for (const PixelRect& area : added) EXPECT_TRUE(Covers(damage, area));
  const PixelRect around = damage.Areas()[0];
  EXPECT_EQ(around.Left, 0);
  EXPECT_EQ(around.Top, 0);
  // The last of kMostAreas + 1 areas ends 10 * kMostAreas + 4 across and
  // 3 * kMostAreas + 2 down.
  EXPECT_EQ(around.Width, static_cast<std::int32_t>(Damage::kMostAreas) * 10 + 4);
  EXPECT_EQ(around.Height, static_cast<std::int32_t>(Damage::kMostAreas) * 3 + 2);
}

TEST(ClipArea, KeepsThePartInsideTheImage) {
  struct Case {
    PixelRect Area;
    PixelRect Inside;
  };
  // The image is 100 x 50. An area wholly outside, or with a negative side, comes back as all
  // zeros. In the last case Left + Width is 2'147'485'000, more than 32 signed bits hold, so the
  // right edge must not be summed in that type.
  for (const Case& c : std::vector<Case>{
           {{0, 0, 10, 10}, {0, 0, 10, 10}},
           {{-5, -5, 10, 10}, {0, 0, 5, 5}},
           {{95, 45, 10, 10}, {95, 45, 5, 5}},
           {{100, 0, 10, 10}, {0, 0, 0, 0}},
           {{0, 0, -3, 10}, {0, 0, 0, 0}},
           {{2'147'483'000, 0, 2'000, 10}, {0, 0, 0, 0}},
       }) {
    const PixelRect inside = ClipArea(c.Area, 100, 50);
    EXPECT_EQ(inside.Left, c.Inside.Left);
    EXPECT_EQ(inside.Top, c.Inside.Top);
    EXPECT_EQ(inside.Width, c.Inside.Width);
    EXPECT_EQ(inside.Height, c.Inside.Height);
  }
}

TEST(HeapPicture, HoldsItsSizeAndRefusesNone) {
  const auto picture = HeapPicture::Create(3, 2);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->Bits().size(), 6U);
  EXPECT_FALSE(HeapPicture::Create(0, 2));
  EXPECT_FALSE(HeapPicture::Create(3, -1));
}

}  // namespace
}  // namespace lumivane::platform::wayland
