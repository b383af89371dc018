// Scenes of the saver pinned to one figure each: the Linux build and the
// Windows build (its tests run under Wine) must give the same figures, so
// the same pixels, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/testing/pixel_digest.h"
#include "platform/fake/fake_desktop.h"
#include "program/module_variables.h"
#include "program/window_titles.h"
#include "saver/saver_window.h"
#include "saver/testing/saver_probe.h"

namespace lumivane {
namespace {

using testing_support::PixelDigest;

// The saver on a 1920 x 1080 desktop, seeded from a fixed time of day: what
// the screen shows after the first batch, after 100 ticks, halfway through
// and at the end of the smear, and after the clear and 20 more ticks.
TEST(SamePixelsOnEveryBuild, TheSaverAcrossASmearAndClear) {
  platform::fake::FakeDesktop desktop("/s", 1920, 1080);
  desktop.SetClock(4321.25);
  desktop.SetCallRecording(false);
  ModuleVariables module;
  desktop.Start([&] { (void)LoadLumivane_S(desktop, module); });
  const platform::WindowHandle window = desktop.WindowTitled(kSaverTitle);
  ASSERT_NE(window, 0);
  PixelDigest digest;
  const auto take = [&] { digest.Add(desktop.Screen(window).Pixels); };
  take();
  desktop.Ticks(100);
  take();
  const std::int64_t yieldsBefore = desktop.YieldCount();
  desktop.OnYield = [&](std::int64_t yield) {
    const std::int64_t block = yield - yieldsBefore;
    if (block == 3000 || block == 6000) take();
  };
  desktop.Tick();  // the 101st: smear, clear, one batch
  desktop.OnYield = nullptr;
  EXPECT_EQ(desktop.YieldCount() - yieldsBefore, 6000);
  take();
  desktop.Ticks(20);
  take();
  EXPECT_FALSE(desktop.Over());
  EXPECT_EQ(digest.Value(), 9075639872251010809ULL);
}

}  // namespace
}  // namespace lumivane
