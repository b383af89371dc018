// The program `lumivane` on Xvfb where things go less than well: a server
// that offers MIT-SHM but cannot attach the program's segments (the program
// in an IPC namespace of its own, `unshare --ipc`), and a screen whose size
// changes while the saver runs (RandR, `xrandr --fb`).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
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
using platform::x11::testing::XvfbSession;

constexpr const char* kUnshare = "/usr/bin/unshare";

struct Counts {
  int White = 0;
  int Painted = 0;  // neither white nor black
};

// Pixels of the area that are white, and those that are painted (a dab's
// colour: neither white nor the saver's black picture box).
Counts CountPixels(const std::vector<std::uint32_t>& pixels, int width, int left, int top,
                   int right, int bottom) {
  Counts counts;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const std::uint32_t pixel = pixels[static_cast<std::size_t>(y) * width + x];
      if (pixel == kWhite) {
        ++counts.White;
      } else if (pixel != 0) {
        ++counts.Painted;
      }
    }
  }
  return counts;
}

void KeepScreenshot(const XvfbSession& x, const std::string& name) {
  int width = 0;
  int height = 0;
  const auto pixels = x.Screenshot(width, height);
  std::filesystem::create_directories("e2e-screens");
  (void)SavePng("e2e-screens/" + name + ".png", pixels, width, height);
}

// Whether `unshare --ipc` works here (it needs the right to make
// namespaces).
bool CanUnshareIpc() {
  return std::system("/usr/bin/unshare --ipc /bin/true >/dev/null 2>&1") == 0;
}

TEST(SharedMemoryRefused, TheSaverPaintsDabsOnWhiteWithPlainImages) {
  if (!CanUnshareIpc()) GTEST_SKIP() << "unshare --ipc is not allowed here";
  XvfbSession x(640, 480);
  ASSERT_FALSE(x.Failed()) << x.Why();
  x.MovePointer(100, 100);
  ProgramRun run(kUnshare, x.Name(), {"--ipc", kProgram, "/s"});
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(WaitUntil([&] { return x.Viewable(x.FindTitled(kSaverTitle)); }));
  Counts counts;
  EXPECT_TRUE(WaitUntil([&] {
    int width = 0;
    int height = 0;
    const auto pixels = x.Screenshot(width, height);
    if (width != 640 || height != 480) return false;
    counts = CountPixels(pixels, width, 64, 64, width, height);
    return counts.Painted >= 300 && counts.White >= 1000;
  })) << counts.Painted
      << " painted, " << counts.White << " white";
  KeepScreenshot(x, "reliability-saver-no-shm");
  EXPECT_TRUE(run.Running());
}

TEST(SharedMemoryRefused, TheDialogsPreviewPaintsDabsOnWhite) {
  if (!CanUnshareIpc()) GTEST_SKIP() << "unshare --ipc is not allowed here";
  XvfbSession x(640, 480);
  ASSERT_FALSE(x.Failed()) << x.Why();
  ProgramRun run(kUnshare, x.Name(), {"--ipc", kProgram, "/c"});
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(WaitUntil([&] { return x.Viewable(x.FindTitled(kSettingsTitle)); }));
  const auto window = x.FindTitled(kSettingsTitle);
  Counts counts;
  EXPECT_TRUE(WaitUntil([&] {
    int width = 0;
    int height = 0;
    const auto pixels = x.WindowPixels(window, width, height);
    if (width < 271 || height < 195) return false;
    // The preview box (26, 22) 245 x 173 of the dialog's inside.
    counts = CountPixels(pixels, width, 28, 24, 26 + 243, 22 + 171);
    return counts.Painted >= 50 && counts.White >= 1000;
  })) << counts.Painted
      << " painted, " << counts.White << " white";
  KeepScreenshot(x, "reliability-dialog-no-shm");
  EXPECT_TRUE(run.Running());
}

// Changes the screen's size with xrandr on the session's display; false
// when the server refuses (Xvfb without RandR resizing).
bool ResizeScreen(const XvfbSession& x, int width, int height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string millimetres = std::to_string(width / 4) + "x" + std::to_string(height / 4);
  // A smaller screen than the output's mode needs the output off first.
  const std::string command = "DISPLAY=" + x.Name() + " xrandr --fb " + size + " --fbmm " +
                              millimetres + " >/dev/null 2>&1 || DISPLAY=" + x.Name() +
                              " xrandr --output screen --off --fb " + size + " --fbmm " +
                              millimetres + " >/dev/null 2>&1";
  // Xvfb changes the screen's size and still reports an error for the
  // output's mode, which does not fit the smaller screen: only the root's
  // own size tells, so the command's status is not looked at.
  [[maybe_unused]] const int status = std::system(command.c_str());
  return WaitUntil(
      [&] {
        const auto root = x.Geometry(x.Root());
        return root && root->Width == width && root->Height == height;
      },
      std::chrono::milliseconds(1000));
}

// Within a second of a change the saver's window is the new screen's size,
// and within a few more its pictures cover all of it with dabs on white.
void ExpectFollows(const XvfbSession& x, int width, int height, const std::string& name) {
  const auto window = x.FindTitled(kSaverTitle);
  EXPECT_TRUE(WaitUntil(
      [&] {
        const auto geometry = x.Geometry(window);
        return geometry && geometry->X == 0 && geometry->Y == 0 && geometry->Width == width &&
               geometry->Height == height;
      },
      std::chrono::milliseconds(1000)))
      << "the saver's window is not " << width << "x" << height;
  // Dabs on white in each quarter of the new screen, the far one too.
  Counts far;
  EXPECT_TRUE(WaitUntil([&] {
    int w = 0;
    int h = 0;
    const auto pixels = x.Screenshot(w, h);
    if (w != width || h != height) return false;
    far = CountPixels(pixels, w, w / 2, h / 2, w, h);
    const Counts near = CountPixels(pixels, w, 64, 64, w / 2, h / 2);
    return far.Painted >= 100 && far.White >= 1000 && near.Painted >= 100;
  })) << far.Painted
      << " painted and " << far.White << " white in the far quarter";
  KeepScreenshot(x, name);
}

TEST(ScreenChange, TheSaverFollowsARandRGrowAndShrink) {
  // Xvfb's largest screen is the one it starts with: it starts large and
  // is made small before the saver starts.
  XvfbSession x(1280, 1024);
  ASSERT_FALSE(x.Failed()) << x.Why();
  if (std::system("command -v xrandr >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xrandr";
  if (!ResizeScreen(x, 640, 480)) {
    GTEST_SKIP() << "this Xvfb does not change its screen's size through RandR (xrandr --fb)";
  }
  x.MovePointer(100, 100);
  ProgramRun run(kProgram, x.Name(), {"/s"});
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(WaitUntil([&] { return x.Viewable(x.FindTitled(kSaverTitle)); }));
  ExpectFollows(x, 640, 480, "reliability-randr-start");
  ASSERT_TRUE(ResizeScreen(x, 1280, 1024));
  ExpectFollows(x, 1280, 1024, "reliability-randr-grown");
  ASSERT_TRUE(ResizeScreen(x, 640, 480));
  ExpectFollows(x, 640, 480, "reliability-randr-shrunk");
  EXPECT_TRUE(run.Running());
}

}  // namespace
}  // namespace lumivane
