// lumivane on a real Wayland compositor: a headless sway of the test's own,
// with outputs added and taken away, pointer and keys from a VNC client
// through wayvnc, and screenshots through grim.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/wayland/testing/sway_session.h"
#include "tools/render/still_renderer.h"

namespace lumivane {
namespace {

using platform::wayland::testing::ClientRun;
using platform::wayland::testing::kPatience;
using platform::wayland::testing::SavePng;
using platform::wayland::testing::SwayOptions;
using platform::wayland::testing::SwaySession;
using platform::wayland::testing::WaitUntil;

constexpr const char* kProgram = LUMIVANE_PROGRAM;
constexpr const char* kKeyLogger = LUMIVANE_KEY_LOGGER;
constexpr std::uint32_t kWhite = 0xFFFFFF;
// The saver's picture box in its top-left corner: 495 x 435 twips, black.
constexpr int kBoxWidth = 33;
constexpr int kBoxHeight = 29;

struct Shot {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
  [[nodiscard]] std::uint32_t At(int x, int y) const {
    return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                  static_cast<std::size_t>(x)];
  }
};

Shot TakeShot(const SwaySession& sway, const std::string& output) {
  Shot shot;
  shot.Pixels = sway.Screenshot(output, shot.Width, shot.Height);
  return shot;
}

void Keep(const Shot& shot, const std::string& name) {
  std::filesystem::create_directories("e2e-screens");
  SavePng("e2e-screens/wayland-" + name + ".png", shot.Pixels, shot.Width, shot.Height);
}

// The saver's look: white between dabs of many colours over the whole of a
// part of the screen, nothing of what was there before.
bool SaverLook(const Shot& shot, int top = 0, int bottom = -1) {
  if (shot.Pixels.empty()) return false;
  if (bottom < 0) bottom = shot.Height;
  std::int64_t white = 0;
  std::int64_t total = 0;
  std::vector<std::uint32_t> colours;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < shot.Width; ++x) {
      const std::uint32_t pixel = shot.At(x, y);
      ++total;
      if (pixel == kWhite) {
        ++white;
      } else if (colours.size() < 64 &&
                 std::find(colours.begin(), colours.end(), pixel) == colours.end()) {
        colours.push_back(pixel);
      }
    }
  }
  return total > 0 && white > total / 5 && white < total && colours.size() >= 16;
}

// The aligned 2 x 2 blocks of device pixels whose four pixels are not all
// alike: none where a picture of half the resolution was doubled.
std::int64_t UnevenBlocks(const Shot& shot) {
  std::int64_t uneven = 0;
  for (int y = 0; y + 1 < shot.Height; y += 2) {
    for (int x = 0; x + 1 < shot.Width; x += 2) {
      const std::uint32_t p = shot.At(x, y);
      if (shot.At(x + 1, y) != p || shot.At(x, y + 1) != p || shot.At(x + 1, y + 1) != p) {
        ++uneven;
      }
    }
  }
  return uneven;
}

class SaverOnSway : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sway.Ready()) << sway.Why() << "\n" << sway.Log(); }
  SwaySession sway;
};

// Starts the program and waits until the output shows the saver.
std::unique_ptr<ClientRun> StartSaver(const SwaySession& sway,
                                      const std::vector<std::string>& arguments,
                                      const std::string& output = "HEADLESS-1",
                                      const std::vector<std::string>& environment = {}) {
  auto run = std::make_unique<ClientRun>(sway, kProgram, arguments, environment);
  EXPECT_TRUE(run->Started());
  EXPECT_TRUE(WaitUntil([&] { return SaverLook(TakeShot(sway, output)); }))
      << "the saver never showed\n"
      << run->Output();
  return run;
}

// The time of day held still, so that the saver seeds its generator with
// the same number at every restart, as the still renderer does.
const std::vector<std::string> kFrozenClock = {
    "LD_PRELOAD=" LUMIVANE_FAKETIME, "FAKETIME=2026-12-21 10:00:00", "TZ=UTC",
    "FAKETIME_DONT_FAKE_MONOTONIC=1", "DONT_FAKE_MONOTONIC=1",
    // A sanitized build's runtime asks to come first; the clock's library
    // comes before it here, which is harmless.
    "ASAN_OPTIONS=verify_asan_link_order=0"};
constexpr double kFrozenSeed = 10 * 3600.0;

// Where an output shows the saver's picture: the picture's size and the
// output's part of it, in picture pixels.
struct PicturePart {
  int PictureWidth = 0;
  int PictureHeight = 0;
  int Left = 0;
  int Top = 0;
};

// The number of batches of the picture that an output of the stopped saver
// shows, pixel for pixel (but for the picture box, where it lies in the
// part), up to most; 0 when it shows none of them (it was stopped inside
// a smear).
std::int64_t ShownBatch(const SwaySession& sway, ClientRun& run, const std::string& output,
                        const PicturePart& part, std::int64_t most) {
  kill(run.Pid(), SIGSTOP);
  // What the compositor has been given is on the screen by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const Shot shot = TakeShot(sway, output);
  std::int64_t found = 0;
  if (shot.Width + part.Left <= part.PictureWidth && shot.Height + part.Top <= part.PictureHeight) {
    render::VisitStills({part.PictureWidth, part.PictureHeight, kFrozenSeed, most},
                        [&](std::int64_t batches, const render::Still& still) {
                          for (int y = 0; y < shot.Height; ++y) {
                            const int row = part.Top + y;
                            for (int x = 0; x < shot.Width; ++x) {
                              const int column = part.Left + x;
                              if (row < kBoxHeight && column < kBoxWidth) continue;
                              const std::size_t at =
                                  static_cast<std::size_t>(row) * part.PictureWidth + column;
                              if (shot.At(x, y) != still.Pixels[at]) return true;
                            }
                          }
                          found = batches;
                          return false;
                        });
  }
  if (found > 0) Keep(shot, output + "-batch-" + std::to_string(found));
  kill(run.Pid(), SIGCONT);
  return found;
}

// Looks a few times, the saver running in between, for a batch in
// (after, most].
std::int64_t ShownBatchAfter(const SwaySession& sway, ClientRun& run, const std::string& output,
                             const PicturePart& part, std::int64_t after, std::int64_t most,
                             int attempts) {
  std::int64_t found = 0;
  for (int attempt = 0; attempt < attempts && found <= after; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    found = ShownBatch(sway, run, output, part, most);
  }
  return found;
}

TEST(SaverOnSwayWithAPanel, CoversThePanelAndEveryOutputSharpAtScale2) {
  SwaySession sway(SwayOptions{.TopBar = true});
  ASSERT_TRUE(sway.Ready()) << sway.Why() << "\n" << sway.Log();
  const std::string second = sway.AddOutput(1280, 720, 2, 800, 0);
  ASSERT_FALSE(second.empty()) << sway.Why() << "\n" << sway.Log();
  // The panel shows before the saver: its rows are not the saver's.
  ASSERT_TRUE(WaitUntil([&] { return !SaverLook(TakeShot(sway, "HEADLESS-1"), 0, 20); }));
  const Shot panel = TakeShot(sway, "HEADLESS-1");

  auto run = StartSaver(sway, {"/s"}, "HEADLESS-1", kFrozenClock);
  ASSERT_TRUE(WaitUntil([&] { return SaverLook(TakeShot(sway, second)); })) << run->Output();
  const Shot first = TakeShot(sway, "HEADLESS-1");
  const Shot doubled = TakeShot(sway, second);
  Keep(panel, "panel");
  Keep(first, "first-output");
  Keep(doubled, "scale-2-output");
  // The panel's rows are the saver's now, from the left edge to the right.
  EXPECT_TRUE(SaverLook(first, 0, 20));
  ASSERT_EQ(doubled.Width, 1280);
  ASSERT_EQ(doubled.Height, 720);
  // One picture pixel per device pixel: the picture spans the two outputs'
  // 1440 x 600 logical pixels at scale 2, and the second shows its part,
  // from x = 1600, exactly; a picture at half the resolution, doubled,
  // would show 2 x 2 blocks.
  EXPECT_GT(UnevenBlocks(doubled), 0);
  EXPECT_GT(ShownBatchAfter(sway, *run, second, {2880, 1200, 1600, 0}, 0, 101, 5), 0);
  EXPECT_TRUE(run->Running());
}

TEST_F(SaverOnSway, ShowsExactlyThePicturePaintedBeforeAndAfterTheSmear) {
  auto run = StartSaver(sway, {"/s"}, "HEADLESS-1", kFrozenClock);
  const PicturePart whole{800, 600, 0, 0};
  // Before the first smear (batch 101 is the last one of the first
  // picture), and after it, on the next picture.
  const std::int64_t before = ShownBatchAfter(sway, *run, "HEADLESS-1", whole, 1, 101, 5);
  EXPECT_GT(before, 1) << run->Output();
  EXPECT_LE(before, 101);
  EXPECT_GT(ShownBatchAfter(sway, *run, "HEADLESS-1", whole, 101, 202, 40), 101) << run->Output();
}

TEST_F(SaverOnSway, KeysEndNothingAndReachNoWindowBelowAClickEndsIt) {
  ASSERT_TRUE(sway.StartInput()) << sway.Log();
  ClientRun logger(sway, kKeyLogger, {});
  ASSERT_TRUE(logger.WaitForOutput("focus in")) << logger.Output() << sway.Log();
  ASSERT_TRUE(sway.Input().Key('a'));
  ASSERT_TRUE(logger.WaitForOutput("key 30 pressed")) << logger.Output();

  auto run = StartSaver(sway, {"/s"});
  ASSERT_TRUE(logger.WaitForOutput("focus out")) << logger.Output();
  const std::string before = logger.Output();
  for (const std::uint32_t key : {std::uint32_t{'b'}, std::uint32_t{0xFF1B} /* Escape */,
                                  std::uint32_t{0xFF0D} /* Return */, std::uint32_t{' '}}) {
    ASSERT_TRUE(sway.Input().Key(key));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(run->Running());
  EXPECT_EQ(logger.Output(), before);

  ASSERT_TRUE(sway.Input().MovePointer(200, 150));
  ASSERT_TRUE(sway.Input().Click(3));
  EXPECT_EQ(run->WaitForExit(), 0);
}

TEST_F(SaverOnSway, EndsOnAMoveThatLeavesTheFirstPointsRowAndColumn) {
  ASSERT_TRUE(sway.StartInput()) << sway.Log();
  ASSERT_TRUE(sway.Input().MovePointer(100, 100));
  auto run = StartSaver(sway, {"/s"});
  // The pointer where the saver appeared is its first point; moves along
  // its row or its column do not end it, however far.
  for (const auto& [x, y] :
       std::vector<std::pair<int, int>>{{100, 100}, {100, 250}, {400, 100}, {100, 599}}) {
    ASSERT_TRUE(sway.Input().MovePointer(x, y));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(run->Running()) << run->Output();
  ASSERT_TRUE(sway.Input().MovePointer(101, 101));
  EXPECT_EQ(run->WaitForExit(), 0);
}

// The black pixels of the saver's picture box in the top-left corner, where
// the test puts the pointer: all of them without a cursor, fewer where the
// arrow covers some.
int BlackInTheBox(const Shot& shot) {
  int black = 0;
  for (int y = 0; y < kBoxHeight; ++y) {
    for (int x = 0; x < kBoxWidth; ++x) black += shot.At(x, y) == 0 ? 1 : 0;
  }
  return black;
}

TEST_F(SaverOnSway, ThePointerIsInThePicturesPixelsOnEveryOutput) {
  // A second output right of the first: its pixels are the picture's from
  // x = 800 on.
  const std::string second = sway.AddOutput(640, 480, 1, 800, 0);
  ASSERT_FALSE(second.empty()) << sway.Why() << "\n" << sway.Log();
  ASSERT_TRUE(sway.StartInput(second)) << sway.Log();
  ASSERT_TRUE(sway.Input().MovePointer(10, 100));
  auto run = StartSaver(sway, {"/s"}, second);
  // The first point is (810, 100); along its row on the second output
  // nothing ends.
  ASSERT_TRUE(sway.Input().MovePointer(300, 100));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(run->Running()) << run->Output();
  // On the first output, (10, 200) differs from (810, 100) in x and in y:
  // the end.  Were the points the surfaces' own, x would be 10 on both, and
  // the saver would go on.
  ASSERT_TRUE(sway.StartInput("HEADLESS-1")) << sway.Log();
  ASSERT_TRUE(sway.Input().MovePointer(10, 200));
  EXPECT_EQ(run->WaitForExit(), 0);
}

TEST_F(SaverOnSway, WithoutArgumentsTheCursorShowsAndOnlyAClickEndsIt) {
  ASSERT_TRUE(sway.StartInput()) << sway.Log();
  for (const bool saverMode : {true, false}) {
    SCOPED_TRACE(saverMode ? "/s" : "no arguments");
    ASSERT_TRUE(sway.Input().MovePointer(5, 5));
    auto run =
        StartSaver(sway, saverMode ? std::vector<std::string>{"/s"} : std::vector<std::string>{""});
    // Along the first point's column: no end in either mode.
    ASSERT_TRUE(sway.Input().MovePointer(5, 8));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Shot shot = TakeShot(sway, "HEADLESS-1");
    if (saverMode) {
      EXPECT_EQ(BlackInTheBox(shot), kBoxWidth * kBoxHeight);
      ASSERT_TRUE(sway.Input().MovePointer(300, 200));
      EXPECT_EQ(run->WaitForExit(), 0);
      continue;
    }
    Keep(shot, "cursor");
    EXPECT_LT(BlackInTheBox(shot), kBoxWidth * kBoxHeight);
    // No move ends it, a click does.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{300, 200}, {640, 480}, {7, 3}}) {
      ASSERT_TRUE(sway.Input().MovePointer(x, y));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(run->Running());
    ASSERT_TRUE(sway.Input().Click(1));
    EXPECT_EQ(run->WaitForExit(), 0);
  }
}

TEST_F(SaverOnSway, FollowsOutputsAddedAndTakenAway) {
  auto run = StartSaver(sway, {"/s"});
  const std::string added = sway.AddOutput(640, 480, 1, 800, 0);
  ASSERT_FALSE(added.empty()) << sway.Why() << "\n" << sway.Log();
  EXPECT_TRUE(WaitUntil([&] { return SaverLook(TakeShot(sway, added)); })) << run->Output();
  Keep(TakeShot(sway, added), "added-output");
  ASSERT_TRUE(sway.RemoveOutput(added)) << sway.Log();
  // Still painting on the output that is left.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(run->Running()) << run->Output();
  const Shot before = TakeShot(sway, "HEADLESS-1");
  EXPECT_TRUE(WaitUntil([&] {
    const Shot now = TakeShot(sway, "HEADLESS-1");
    return SaverLook(now) && now.Pixels != before.Pixels;
  }));
}

TEST_F(SaverOnSway, ASecondCopyEndsAtOnce) {
  auto run = StartSaver(sway, {"/s"});
  for (const char* arguments : {"/s", "-S", ""}) {
    ClientRun second(sway, kProgram, {arguments});
    EXPECT_EQ(second.WaitForExit(), 0) << arguments << second.Output();
  }
  EXPECT_TRUE(run->Running());
}

TEST_F(SaverOnSway, TheCompositorsEndEndsIt) {
  auto run = StartSaver(sway, {"/s"});
  sway.Kill();
  EXPECT_EQ(run->WaitForExit(), 0);
}

TEST_F(SaverOnSway, SwayidleStartsItWhenTheSeatIsIdle) {
  ASSERT_TRUE(sway.StartInput()) << sway.Log();
  ClientRun idle(sway, "/usr/bin/swayidle", {"-w", "timeout", "2", std::string(kProgram) + " /s"});
  ASSERT_TRUE(idle.Started());
  // Nothing before the timeout...
  ASSERT_FALSE(SaverLook(TakeShot(sway, "HEADLESS-1")));
  // ...then the saver, once the seat has been idle for two seconds.
  EXPECT_TRUE(WaitUntil([&] { return SaverLook(TakeShot(sway, "HEADLESS-1")); })) << idle.Output();
  ASSERT_TRUE(sway.Input().MovePointer(10, 10));
  ASSERT_TRUE(sway.Input().Click(1));
  EXPECT_TRUE(WaitUntil([&] { return !SaverLook(TakeShot(sway, "HEADLESS-1")); }));
}

TEST(DialogOnSway, TheDialogGoesToX11AndSaysSoWhereThereIsNone) {
  SwaySession sway;
  ASSERT_TRUE(sway.Ready()) << sway.Why();
  // The session gives no X display: the dialog has nowhere to go.
  ClientRun dialog(sway, kProgram, {"/c"});
  EXPECT_EQ(dialog.WaitForExit(), 1);
  EXPECT_NE(dialog.Output().find("wayland: shows the full-screen saver only"), std::string::npos)
      << dialog.Output();
  EXPECT_NE(dialog.Output().find("x11: DISPLAY is not set"), std::string::npos) << dialog.Output();
}

}  // namespace
}  // namespace lumivane
