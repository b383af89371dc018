#include "tools/render/still_renderer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/fake/fake_desktop.h"
#include "program/window_titles.h"
#include "saver/saver_window.h"

namespace lumivane::render {
namespace {

TEST(StillRenderer, GivesWhatTheSaverShowsTopRowFirst) {
  const StillRequest request{40, 30, 12.5, 3};
  std::vector<std::int64_t> reported;
  const auto still = RenderStill(request, [&](std::int64_t n) { reported.push_back(n); });
  ASSERT_TRUE(still.has_value());
  EXPECT_EQ(reported, (std::vector<std::int64_t>{1, 2, 3}));

  // The same saver on a desktop of the test's own: its screen image is the
  // desktop's own top-down copy of the picture.
  platform::fake::FakeDesktop desktop("", 40, 30);
  desktop.SetClock(12.5);
  ModuleVariables module;
  desktop.Start([&] { (void)LoadLumivane_S(desktop, module); });
  desktop.Ticks(2);
  const auto& screen = desktop.Screen(desktop.WindowTitled(kSaverTitle));
  ASSERT_EQ(screen.Width, 40);
  ASSERT_EQ(screen.Height, 30);
  EXPECT_EQ(still->Width, 40);
  EXPECT_EQ(still->Height, 30);
  EXPECT_EQ(still->Pixels, screen.Pixels);
  // Not a blank picture: the comparison above means something.
  EXPECT_NE(std::count(still->Pixels.begin(), still->Pixels.end(), 0x00FFFFFFU),
            static_cast<std::ptrdiff_t>(still->Pixels.size()));
}

TEST(StillRenderer, TheSeedAloneChoosesThePicture) {
  const auto a = RenderStill({64, 48, 7.0, 4});
  const auto b = RenderStill({64, 48, 7.0, 4});
  const auto c = RenderStill({64, 48, 8.0, 4});
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->Pixels, b->Pixels);
  EXPECT_NE(a->Pixels, c->Pixels);
  // The first batch comes before the saver seeds its generator.
  const auto first7 = RenderStill({64, 48, 7.0, 1});
  const auto first8 = RenderStill({64, 48, 8.0, 1});
  ASSERT_TRUE(first7 && first8);
  EXPECT_EQ(first7->Pixels, first8->Pixels);
}

TEST(VisitStills, ShowsEveryBatchsPictureAsRenderStillWouldGiveIt) {
  // Past the first restart: batch 102 is the first on a fresh picture.
  const StillRequest request{48, 36, 3.25, 104};
  std::vector<std::int64_t> visited;
  std::vector<std::vector<std::uint32_t>> kept;
  EXPECT_TRUE(VisitStills(request, [&](std::int64_t n, const Still& still) {
    visited.push_back(n);
    if (n == 1 || n == 101 || n == 102 || n == 104) kept.push_back(still.Pixels);
    return true;
  }));
  ASSERT_EQ(visited.size(), 104U);
  EXPECT_EQ(visited.front(), 1);
  EXPECT_EQ(visited.back(), 104);
  ASSERT_EQ(kept.size(), 4U);
  std::size_t k = 0;
  for (const std::int64_t batches : {1, 101, 102, 104}) {
    const auto still = RenderStill({request.Width, request.Height, request.Seed, batches});
    ASSERT_TRUE(still);
    EXPECT_EQ(still->Pixels, kept[k++]) << batches;
  }

  // A visit that says stop ends the run there.
  visited.clear();
  EXPECT_TRUE(VisitStills(request, [&](std::int64_t n, const Still& /*still*/) {
    visited.push_back(n);
    return n < 3;
  }));
  EXPECT_EQ(visited, (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_FALSE(VisitStills({0, 10, 0.0, 1}, [](std::int64_t, const Still&) { return true; }));
}

TEST(StillRenderer, RefusesRequestsOutOfRange) {
  const std::vector<StillRequest> requests = {
      {0, 10, 0.0, 1},
      {10, -1, 0.0, 1},
      {kMaxSide + 1, 1, 0.0, 1},
      {8193, 4097, 0.0, 1},
      {10, 10, 0.0, 0},
      {10, 10, 0.0, kMaxBatches + 1},
      {10, 10, std::numeric_limits<double>::infinity(), 1},
  };
  for (const StillRequest& request : requests) {
    EXPECT_FALSE(RenderStill(request).has_value()) << request.Width << "x" << request.Height;
  }
}

}  // namespace
}  // namespace lumivane::render
