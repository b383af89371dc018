// The program `lumivane` on a real X server, driven and looked at as a user
// would: the saver mode, leaving it, the second-copy check, the modes that
// end at once, the display going away, and the preview pane inside a host
// program's window.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/testing/e2e_constants.h"
#include "platform/jpeg_decoder.h"
#include "platform/x11/testing/xvfb_session.h"
#include "resources/preview_picture.h"

namespace lumivane {
namespace {

using namespace e2e;
using platform::x11::testing::kPatience;
using platform::x11::testing::ProgramRun;
using platform::x11::testing::SavePng;
using platform::x11::testing::WaitUntil;
using platform::x11::testing::WindowId;
using platform::x11::testing::XvfbSession;

// Screenshots the tests take are kept in the build folder, to be looked at.
void KeepScreenshot(const std::vector<std::uint32_t>& pixels, int width, int height,
                    const std::string& name) {
  std::filesystem::create_directories("e2e-screens");
  (void)SavePng("e2e-screens/" + name + ".png", pixels, width, height);
}

void KeepScreenshot(const XvfbSession& x, const std::string& name) {
  int width = 0;
  int height = 0;
  const auto pixels = x.Screenshot(width, height);
  KeepScreenshot(pixels, width, height, name);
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
  const auto geometry = x.Geometry(x.FindTitled(kSaverTitle));
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->X, 0);
  EXPECT_EQ(geometry->Y, 0);
  EXPECT_EQ(geometry->Width, kScreenWidth);
  EXPECT_EQ(geometry->Height, kScreenHeight);
  EXPECT_EQ(geometry->BorderWidth, 0);
  // Nobody frames or decorates it: it sits on the root itself.
  EXPECT_EQ(geometry->Parent, x.Root());
  EXPECT_TRUE(geometry->OverrideRedirect);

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
    EXPECT_EQ(x.FindTitled(kSaverTitle), 0u);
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
    [](const ::testing::TestParamInfo<InputCase>& test) { return std::string(test.param.Name); });

TEST_F(SaverOnXvfb, ASecondCopyEndsAtOnceAndLeavesTheFirstAlone) {
  auto first = StartShown({"/s"});
  const WindowId window = x.FindTitled(kSaverTitle);
  ProgramRun second(kProgram, x.Name(), {"/s"});
  EXPECT_EQ(second.WaitForExit(), 0);
  EXPECT_TRUE(first->Running());
  EXPECT_EQ(x.FindTitled(kSaverTitle), window);

  // The same when a window manager has put the first copy's window into an
  // untitled frame of its own.
  (void)x.Frame(window);
  ProgramRun third(kProgram, x.Name(), {"/s"});
  EXPECT_EQ(third.WaitForExit(), 0);
  EXPECT_TRUE(first->Running());
}

TEST_F(SaverOnXvfb, ModesOtherThanTheSaverEndAtOnceShowingNothing) {
  // Arguments that merely look like questions are modes like any other.
  for (const char* arguments : {"/x", "s", "--bogus", "-help", "--HELP"}) {
    ProgramRun run(kProgram, x.Name(), {arguments});
    EXPECT_EQ(run.WaitForExit(), 0) << arguments;
    EXPECT_EQ(x.FindTitled(kSaverTitle), 0u) << arguments;
  }
}

TEST_F(SaverOnXvfb, TheDisplayGoingAwayEndsIt) {
  auto run = StartShown({"/s"});
  x.Stop();
  EXPECT_EQ(run->WaitForExit(), 0);
}

// --- The preview pane ---

constexpr const char* kPaneTitle = "Preview Window";

struct HostCase {
  const char* Name;
  int Width;
  int Height;
  bool HexNumber;  // the host's number as &H hex rather than decimal
};

void PrintTo(const HostCase& host, std::ostream* out) { *out << host.Name; }

class PaneInHost : public SaverOnXvfb, public ::testing::WithParamInterface<HostCase> {};

std::string WindowNumber(WindowId window, bool hex) {
  if (!hex) return std::to_string(window);
  char text[32];
  std::snprintf(text, sizeof text, "&H%lX", window);
  return text;
}

TEST_P(PaneInHost, ShowsThePictureAtTheTopLeftOnWhiteAndEndsWithTheHost) {
  const HostCase& host = GetParam();
  const WindowId hostWindow = x.CreateHostWindow(50, 40, host.Width, host.Height);
  ProgramRun run(kProgram, x.Name(), {"/p", WindowNumber(hostWindow, host.HexNumber)});
  ASSERT_TRUE(WaitUntil([&] { return x.Viewable(x.FindTitled(kPaneTitle)); }))
      << "no pane window showed";
  const auto pane = x.Geometry(x.FindTitled(kPaneTitle));
  ASSERT_TRUE(pane);
  EXPECT_EQ(pane->Parent, hostWindow);
  EXPECT_EQ(pane->X, 0);
  EXPECT_EQ(pane->Y, 0);
  EXPECT_EQ(pane->Width, host.Width);
  EXPECT_EQ(pane->Height, host.Height);

  const auto picture = platform::DecodeJpeg(resources::PreviewJpeg());
  ASSERT_TRUE(picture);
  // What the host's area of the screen shows: the picture pixel for pixel
  // from its top-left corner, white wherever the picture does not reach.
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> shown;
  int wrong = 0;
  EXPECT_TRUE(WaitUntil([&] {
    shown = x.WindowPixels(hostWindow, width, height);
    if (width != host.Width || height != host.Height) return false;
    wrong = 0;
    for (int py = 0; py < height; ++py) {
      for (int px = 0; px < width; ++px) {
        const bool inPicture = px < picture->Width && py < picture->Height;
        const std::uint32_t expected =
            inPicture ? picture->Pixels[static_cast<std::size_t>(py) * picture->Width + px]
                      : kWhite;
        if (shown[static_cast<std::size_t>(py) * width + px] != expected) ++wrong;
      }
    }
    return wrong == 0;
  })) << wrong
      << " pixels differ";
  KeepScreenshot(shown, width, height, std::string("pane-") + host.Name);

  x.DestroyWindow(hostWindow);
  EXPECT_EQ(run.WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Hosts, PaneInHost,
                         ::testing::Values(HostCase{"ThePicturesOwnSize", 152, 112, false},
                                           HostCase{"LargerThanThePicture", 200, 150, true}),
                         [](const ::testing::TestParamInfo<HostCase>& test) {
                           return std::string(test.param.Name);
                         });

TEST_F(SaverOnXvfb, APaneForANumberThatNamesNoWindowEndsAtOnce) {
  const WindowId host = x.CreateHostWindow(0, 0, 152, 112);
  x.DestroyWindow(host);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"/p", std::to_string(host)}, {"/p"}, {"/p", "banana"}}) {
    ProgramRun run(kProgram, x.Name(), arguments);
    EXPECT_EQ(run.WaitForExit(), 0) << arguments.size();
    EXPECT_EQ(x.FindTitled(kPaneTitle), 0u);
  }
}

}  // namespace
}  // namespace lumivane
