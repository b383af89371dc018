// The programs on an X screen of two monitors side by side, 800 x 600 and
// 640 x 480 to its right: the dialog centred on the primary monitor (here
// the one at the origin), the saver over both.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/testing/e2e_constants.h"
#include "platform/x11/testing/xvfb_session.h"

namespace lumivane {
namespace {

using namespace e2e;
using platform::x11::testing::ProgramRun;
using platform::x11::testing::SavePng;
using platform::x11::testing::WaitUntil;
using platform::x11::testing::WindowId;
using platform::x11::testing::XvfbSession;

constexpr int kLeftWidth = 800;
constexpr int kLeftHeight = 600;
constexpr int kRightWidth = 640;

class OnTwoMonitors : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(x.Failed()) << x.Why(); }

  void Keep(const std::string& name) const {
    int width = 0;
    int height = 0;
    const auto pixels = x.Screenshot(width, height);
    std::filesystem::create_directories("e2e-screens");
    (void)SavePng("e2e-screens/" + name + ".png", pixels, width, height);
  }

  XvfbSession x{{{kLeftWidth, kLeftHeight}, {kRightWidth, 480}}};
};

TEST_F(OnTwoMonitors, TheDialogIsCentredOnThePrimaryMonitor) {
  ProgramRun run(kProgram, x.Name(), {"/c"});
  WindowId dialog = 0;
  ASSERT_TRUE(WaitUntil([&] {
    dialog = x.FindTitled(kSettingsTitle);
    return dialog != 0 && x.Viewable(dialog);
  }));
  const auto geometry = x.Geometry(dialog);
  ASSERT_TRUE(geometry);
  Keep("two-monitors-dialog");
  // (12000 - 4545) \ 2 = 3727 twips and (9000 - 4245) \ 2 = 2377 twips at
  // 15 twips per pixel: its middle within a pixel of the monitor's.
  EXPECT_NEAR(geometry->X + geometry->Width / 2.0, kLeftWidth / 2.0, 1.0);
  EXPECT_NEAR(geometry->Y + geometry->Height / 2.0, kLeftHeight / 2.0, 1.0);
  EXPECT_LE(geometry->X + geometry->Width, kLeftWidth) << "it reaches the other monitor";
  EXPECT_TRUE(run.Running());
}

TEST_F(OnTwoMonitors, TheSaverCoversBoth) {
  x.MovePointer(100, 100);
  ProgramRun run(kProgram, x.Name(), {"/s"});
  WindowId saver = 0;
  ASSERT_TRUE(WaitUntil([&] {
    saver = x.FindTitled(kSaverTitle);
    return saver != 0 && x.Viewable(saver);
  }));
  // Its window takes the whole screen as it becomes topmost.
  std::optional<platform::x11::testing::WindowGeometry> geometry;
  EXPECT_TRUE(WaitUntil([&] {
    geometry = x.Geometry(saver);
    return geometry && geometry->Width == kLeftWidth + kRightWidth;
  }));
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->X, 0);
  EXPECT_EQ(geometry->Y, 0);
  EXPECT_EQ(geometry->Width, kLeftWidth + kRightWidth);
  EXPECT_EQ(geometry->Height, kLeftHeight);
  // The right monitor shows the white canvas too.
  int width = 0;
  int height = 0;
  EXPECT_TRUE(WaitUntil([&] {
    const auto screen = x.Screenshot(width, height);
    if (width != kLeftWidth + kRightWidth) return false;
    int white = 0;
    for (int py = 0; py < height; ++py) {
      for (int px = kLeftWidth; px < width; ++px) {
        white += screen[static_cast<std::size_t>(py) * width + px] == kWhite ? 1 : 0;
      }
    }
    return white > kRightWidth * kLeftHeight / 2;
  })) << "the right monitor is not covered";
  Keep("two-monitors-saver");
  EXPECT_TRUE(run.Running());
}

}  // namespace
}  // namespace lumivane
