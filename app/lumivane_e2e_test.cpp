// The program `lumivane` on a real X server, driven and looked at as a user
// would: the saver mode, leaving it, the second-copy check, the modes that
// end at once, and the display going away.
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "xvfb_session.h"

namespace lumivane {
namespace {

using platform::x11::testing::kPatience;
using platform::x11::testing::ProgramRun;
using platform::x11::testing::SavePng;
using platform::x11::testing::WaitUntil;
using platform::x11::testing::XvfbSession;

constexpr const char* kProgram = LUMIVANE_PROGRAM;
constexpr const char* kSaverTitle = "Lumivane_Main";
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr std::uint32_t kWhite = 0xFFFFFF;
// How long a program gets to act on input it should ignore before the test
// takes its still running as having ignored it.
constexpr std::chrono::milliseconds kSettle{500};

// Pixels that are not white, outside the top-left corner where the saver's
// black picture box sits.
int PaintedPixels(const std::vector<std::uint32_t>& pixels, int width, int height) {
  int count = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if ((x >= 64 || y >= 64) && pixels[static_cast<std::size_t>(y) * width + x] != kWhite) {
        ++count;
      }
    }
  }
  return count;
}

void KeepScreenshot(const XvfbSession& x, const std::string& name) {
  int width = 0;
  int height = 0;
  const auto pixels = x.Screenshot(width, height);
  std::filesystem::create_directories("e2e-screens");
  (void)SavePng("e2e-screens/" + name + ".png", pixels, width, height);
}

class SaverOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(x.Failed()) << x.Why(); }

  // Starts the program with the pointer at (100, 100) and waits until its
  // window shows; the pointer's place then is the first position it sees.
  std::unique_ptr<ProgramRun> StartShown(const std::vector<std::string>& arguments) {
    x.MovePointer(100, 100);
    auto run = std::make_unique<ProgramRun>(kProgram, x.Name(), arguments);
    EXPECT_TRUE(run->Started());
    EXPECT_TRUE(WaitUntil([&] { return x.Viewable(x.FindTitled(kSaverTitle)); }))
        << "no window titled " << kSaverTitle << " showed";
    return run;
  }

  XvfbSession x{kScreenWidth, kScreenHeight};
};

TEST_F(SaverOnXvfb, CoversTheScreenWithoutBorderAndPaintsSprayMarks) {
  auto run = StartShown({"/s"});
  const ::Window window = x.FindTitled(kSaverTitle);
  ASSERT_NE(window, None);
  XWindowAttributes attributes{};
  ASSERT_NE(XGetWindowAttributes(x.Connection(), window, &attributes), 0);
  EXPECT_EQ(attributes.x, 0);
  EXPECT_EQ(attributes.y, 0);
  EXPECT_EQ(attributes.width, kScreenWidth);
  EXPECT_EQ(attributes.height, kScreenHeight);
  EXPECT_EQ(attributes.border_width, 0);
  // Nobody frames or decorates it: it is a direct child of the root.
  ::Window root = None;
  ::Window parent = None;
  ::Window* children = nullptr;
  unsigned count = 0;
  ASSERT_NE(XQueryTree(x.Connection(), window, &root, &parent, &children, &count), 0);
  if (children != nullptr) XFree(children);
  EXPECT_EQ(parent, x.Root());
  EXPECT_TRUE(attributes.override_redirect);

  int painted = 0;
  EXPECT_TRUE(WaitUntil([&] {
    int width = 0;
    int height = 0;
    const auto pixels = x.Screenshot(width, height);
    painted = PaintedPixels(pixels, width, height);
    return painted >= 300;
  })) << painted
      << " painted pixels";
  KeepScreenshot(x, "saver");
  EXPECT_TRUE(run->Running());
}

// Input after the window shows, with the pointer at (100, 100) when it did.
struct InputCase {
  const char* Name;
  std::vector<std::string> Arguments;
  std::vector<std::pair<int, int>> Moves;
  bool Click;
  bool Ends;
};

void PrintTo(const InputCase& input, std::ostream* out) { *out << input.Name; }

class SaverInput : public SaverOnXvfb, public ::testing::WithParamInterface<InputCase> {};

TEST_P(SaverInput, EndsWithStatusZeroExactlyWhenTheInputAsksForIt) {
  const InputCase& input = GetParam();
  auto run = StartShown(input.Arguments);
  for (const auto& [px, py] : input.Moves) x.MovePointer(px, py);
  if (input.Click) x.Click();
  if (input.Ends) {
    EXPECT_EQ(run->WaitForExit(), 0);
    EXPECT_EQ(x.FindTitled(kSaverTitle), None);
    return;
  }
  std::this_thread::sleep_for(kSettle);
  ASSERT_TRUE(run->Running()) << "ended on input it should ignore";
  // It was listening all along: a click ends it.
  x.Click();
  EXPECT_EQ(run->WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaverInput,
    ::testing::Values(
        InputCase{"MoveInXAndYEndsIt", {"/s"}, {{300, 300}, {301, 305}}, false, true},
        InputCase{"MovesAlongTheFirstRowOrColumnDoNot",
                  {"/s"},
                  {{100, 250}, {400, 100}, {100, 400}},
                  false,
                  false},
        InputCase{
            "TheFirstPointStaysAfterIgnoredMoves", {"/s"}, {{180, 100}, {180, 140}}, false, true},
        InputCase{"AClickEndsIt", {"/s"}, {}, true, true},
        InputCase{
            "WithoutArgumentsMovesNeverEndIt", {}, {{300, 300}, {310, 320}, {5, 7}}, false, false},
        InputCase{"WithoutArgumentsAClickEndsIt", {}, {}, true, true}),
    [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.Name); });

TEST_F(SaverOnXvfb, ASecondCopyEndsAtOnceAndLeavesTheFirstAlone) {
  auto first = StartShown({"/s"});
  const ::Window window = x.FindTitled(kSaverTitle);
  ProgramRun second(kProgram, x.Name(), {"/s"});
  EXPECT_EQ(second.WaitForExit(), 0);
  EXPECT_TRUE(first->Running());
  EXPECT_EQ(x.FindTitled(kSaverTitle), window);

  // The same when a window manager has put the first copy's window into an
  // untitled frame of its own.
  const ::Window frame =
      XCreateSimpleWindow(x.Connection(), x.Root(), 0, 0, kScreenWidth, kScreenHeight, 0, 0, 0);
  XReparentWindow(x.Connection(), window, frame, 0, 0);
  XMapWindow(x.Connection(), frame);
  XSync(x.Connection(), False);
  ProgramRun third(kProgram, x.Name(), {"/s"});
  EXPECT_EQ(third.WaitForExit(), 0);
  EXPECT_TRUE(first->Running());
}

TEST_F(SaverOnXvfb, ModesOtherThanTheSaverEndAtOnceShowingNothing) {
  for (const char* arguments : {"/x", "s"}) {
    ProgramRun run(kProgram, x.Name(), {arguments});
    EXPECT_EQ(run.WaitForExit(), 0) << arguments;
    EXPECT_EQ(x.FindTitled(kSaverTitle), None) << arguments;
  }
}

TEST_F(SaverOnXvfb, TheDisplayGoingAwayEndsIt) {
  auto run = StartShown({"/s"});
  x.Stop();
  EXPECT_EQ(run->WaitForExit(), 0);
}

}  // namespace
}  // namespace lumivane
