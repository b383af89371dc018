// The Wayland desktop's test harness on a real sway: its outputs and their
// pictures, outputs added and taken away, input through wayvnc, and the
// compositor's end as a client sees it.
#include "platform/wayland/testing/sway_session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace lumivane::platform::wayland::testing {
namespace {

constexpr std::uint32_t kLoggerColour = 0x3366CC;
// Keysym and evdev code of the A key.
constexpr std::uint32_t kKeysymA = 0x61;
constexpr const char* kKeyA = "30";
constexpr const char* kLeftButton = "272";

std::string Hex(std::uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "%06X", colour);
  return text;
}

// The key logger in front, once it shows.
class SessionWithLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sway_.Ready()) << sway_.Why();
    ASSERT_TRUE(logger_.Started());
    ASSERT_TRUE(logger_.WaitForOutput("shown")) << logger_.Output() << sway_.Log();
  }

  SwaySession sway_{SwayOptions{.TopBar = true}};
  ClientRun logger_{sway_, LUMIVANE_KEY_LOGGER, {Hex(kLoggerColour)}};
};

TEST_F(SessionWithLoggerTest, PicturesHaveTheOutputsSizeRowsAndColours) {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  // The window's colour down to its border at the bottom, below the bar's
  // black at the top.
  const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; };
  ASSERT_TRUE(WaitUntil([&] {
    pixels = sway_.Screenshot("HEADLESS-1", width, height);
    return width == 800 && height == 600 && at(400, 300) == kLoggerColour;
  })) << width
      << "x" << height;
  EXPECT_EQ(pixels.size(), 800U * 600U);
  EXPECT_EQ(at(400, 2), 0x000000U);
  EXPECT_EQ(at(10, 590), kLoggerColour);
  EXPECT_EQ(at(790, 590), kLoggerColour);
}

TEST_F(SessionWithLoggerTest, KeysAndClicksThroughVncReachTheFocusedWindow) {
  // The seat gets its keyboard after the window shows: the window is told.
  ASSERT_TRUE(sway_.StartInput()) << sway_.Input().Why() << sway_.Log();
  ASSERT_TRUE(logger_.WaitForOutput("focus in")) << logger_.Output();
  ASSERT_TRUE(sway_.Input().Key(kKeysymA));
  EXPECT_TRUE(logger_.WaitForOutput(std::string("key ") + kKeyA + " released")) << logger_.Output();
  EXPECT_NE(logger_.Output().find(std::string("key ") + kKeyA + " pressed"), std::string::npos);

  // Likewise the pointer, which it has once the pointer is over it.
  ASSERT_TRUE(sway_.Input().MovePointer(400, 400));
  ASSERT_TRUE(logger_.WaitForOutput("pointer in")) << logger_.Output();
  ASSERT_TRUE(sway_.Input().Click(1));
  EXPECT_TRUE(logger_.WaitForOutput(std::string("button ") + kLeftButton + " released"))
      << logger_.Output();
  EXPECT_NE(logger_.Output().find(std::string("button ") + kLeftButton + " pressed"),
            std::string::npos);
}

TEST_F(SessionWithLoggerTest, PicturesLeaveThePointerOut) {
  ASSERT_TRUE(sway_.StartInput()) << sway_.Input().Why();
  // Once a click there has reached the window, the pointer is drawn there
  // if at all, and everything around it is the window's.
  ASSERT_TRUE(sway_.Input().MovePointer(400, 400));
  ASSERT_TRUE(logger_.WaitForOutput("pointer in")) << logger_.Output();
  ASSERT_TRUE(sway_.Input().Click(1));
  ASSERT_TRUE(logger_.WaitForOutput("button")) << logger_.Output();
  int width = 0;
  int height = 0;
  const auto pixels = sway_.Screenshot("HEADLESS-1", width, height);
  ASSERT_EQ(width, 800);
  for (int y = 380; y < 440; ++y) {
    for (int x = 380; x < 440; ++x) {
      ASSERT_EQ(pixels[static_cast<std::size_t>(y) * width + x], kLoggerColour) << x << "," << y;
    }
  }
}

TEST_F(SessionWithLoggerTest, ClientsLoseTheirConnectionWhenSwayIsKilled) {
  sway_.Kill();
  EXPECT_FALSE(sway_.Running());
  const auto status = logger_.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "the client still runs";
  EXPECT_EQ(*status, 1) << logger_.Output();
}

TEST(ClientRunTest, ClientsSeeTheSessionAndNoXDisplay) {
  SwaySession sway;
  ASSERT_TRUE(sway.Ready()) << sway.Why();
  setenv("DISPLAY", ":97", 1);
  setenv("WAYLAND_DISPLAY", "wayland-97", 1);
  ClientRun run(sway, "env", {}, {"LUMIVANE_MARK=1"});
  ASSERT_EQ(run.WaitForExit(), 0);
  // One entry a line, each with a line feed before it.
  std::string printed(1, '\n');
  printed += run.Output();
  EXPECT_NE(printed.find("\nWAYLAND_DISPLAY=" + sway.DisplayName() + "\n"), std::string::npos);
  EXPECT_NE(printed.find("\nXDG_RUNTIME_DIR=" + sway.RuntimeDir() + "\n"), std::string::npos);
  EXPECT_NE(printed.find("\nLUMIVANE_MARK=1\n"), std::string::npos);
  EXPECT_EQ(printed.find("\nDISPLAY="), std::string::npos) << printed;
  EXPECT_EQ(printed.find("wayland-97"), std::string::npos) << printed;
}

// Added outputs, removable (windows of a hidden compositor) or headless.
class AddedOutputTest : public ::testing::TestWithParam<bool> {};

TEST_P(AddedOutputTest, HasItsPlaceScaleAndPixels) {
  SwaySession sway(SwayOptions{.RemovableOutputs = GetParam()});
  ASSERT_TRUE(sway.Ready()) << sway.Why();
  const std::string name = sway.AddOutput(1280, 720, 2, 800, 0);
  ASSERT_FALSE(name.empty()) << sway.Why() << "\n" << sway.Query("get_outputs") << sway.Log();
  EXPECT_EQ(name.starts_with("WL-"), GetParam()) << name;
  const auto added = sway.Output(name);
  ASSERT_TRUE(added.has_value());
  EXPECT_EQ(added->X, 800);
  EXPECT_EQ(added->Y, 0);
  EXPECT_EQ(added->Width, 640);
  EXPECT_EQ(added->Height, 360);
  EXPECT_EQ(added->Scale, 2.0);
  // The first output stays where it was.
  const auto first = sway.Output("HEADLESS-1");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->X, 0);
  EXPECT_EQ(first->Width, 800);
  int width = 0;
  int height = 0;
  EXPECT_EQ(sway.Screenshot(name, width, height).size(), 1280U * 720U);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 720);
  // The layout at the greatest scale: 1440 x 600 logical pixels.
  (void)sway.Screenshot("", width, height);
  EXPECT_EQ(width, 2880);
  EXPECT_EQ(height, 1200);
}

INSTANTIATE_TEST_SUITE_P(RemovableOrHeadless, AddedOutputTest, ::testing::Bool());

TEST(RemovedOutputTest, GoesAndTheRestStays) {
  SwaySession sway;
  ASSERT_TRUE(sway.Ready()) << sway.Why();
  const std::string name = sway.AddOutput(1024, 768, 1, 800, 0);
  ASSERT_FALSE(name.empty()) << sway.Why() << "\n" << sway.Log();
  ASSERT_TRUE(sway.RemoveOutput(name)) << sway.Query("get_outputs") << sway.Log();
  EXPECT_FALSE(sway.Output(name).has_value());
  EXPECT_TRUE(sway.Running());
  ASSERT_TRUE(sway.Output("HEADLESS-1").has_value());
  // Another one can come in its place.
  const std::string next = sway.AddOutput(640, 480, 1, 800, 0);
  EXPECT_FALSE(next.empty()) << sway.Why();
  EXPECT_NE(next, name);
  EXPECT_FALSE(sway.RemoveOutput("NO-SUCH-OUTPUT"));
}

}  // namespace
}  // namespace lumivane::platform::wayland::testing
