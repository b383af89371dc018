// Scenes of the settings dialog pinned to one figure each: the Linux build
// and the Windows build (its tests run under Wine) must give the same
// figures, so the same pixels, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/testing/pixel_digest.h"
#include "settings/settings_dialog.h"
#include "settings/testing/dialog_run.h"

namespace lumivane {
namespace {

using platform::fake::kMillisecond;
using testing_support::DialogRun;
using testing_support::PixelDigest;

TEST(SamePixelsOnEveryBuild, TheGradientOfEveryClientHeightUpTo2160) {
  PixelDigest digest;
  for (std::int32_t height = 0; height <= 2160; ++height) {
    for (std::int32_t row = 0; row <= height; ++row) digest.Add(GradientColour(row, height));
  }
  EXPECT_EQ(digest.Value(), 1108223747832325017ULL);
}

// The dialog as /c shows it, its brushes rolled by the program's own
// generator from a fixed time of day: the box after 5, 60 and 240 frames.
TEST(SamePixelsOnEveryBuild, ThePreviewsFrames) {
  DialogRun run;
  auto& d = run.Desktop();
  d.SetStopTime(5 * platform::fake::kSecond);
  PixelDigest digest;
  d.OnWaitForNextFrame = [&](std::int64_t wait) {
    if (wait == 5 || wait == 60 || wait == 240) {
      digest.Add(run.DisplayScreen().Pixels);
      digest.Add(d.Screen(run.Window()).Pixels);
    }
  };
  run.Run();
  EXPECT_GE(d.WaitCount(), 240);
  EXPECT_EQ(digest.Value(), 3676701598768526698ULL);
}

}  // namespace
}  // namespace lumivane
