// lumivane-hack on a real X server, in windows the test makes as a
// screen-saver host would: painting in the given window, following its
// size, its pace, and ending on the signals a host sends.
#include <gtest/gtest.h>
// After the test framework: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11/testing/xvfb_session.h"

namespace lumivane {
namespace {

using platform::x11::testing::kPatience;
using platform::x11::testing::ProgramOutcome;
using platform::x11::testing::ProgramRun;
using platform::x11::testing::RunToTheEnd;
using platform::x11::testing::SavePng;
using platform::x11::testing::WaitUntil;
using platform::x11::testing::WindowId;
using platform::x11::testing::XvfbSession;

constexpr const char* kHack = LUMIVANE_HACK;
constexpr std::uint32_t kWhite = 0xFFFFFF;
// The background the tests give the host's windows: a colour that dabs
// rarely make exactly.
constexpr std::uint32_t kHostGrey = 0x123457;

struct PixelCounts {
  int White = 0;
  int Grey = 0;
  int Other = 0;  // the dabs
  [[nodiscard]] int Total() const { return White + Grey + Other; }
};

// The colours of a part of a window: columns from left, rows from top.
PixelCounts Count(const XvfbSession& x, WindowId window, int left = 0, int top = 0) {
  int width = 0;
  int height = 0;
  const auto pixels = x.WindowPixels(window, width, height);
  PixelCounts counts;
  for (int y = top; y < height; ++y) {
    for (int col = left; col < width; ++col) {
      const std::uint32_t pixel = pixels[static_cast<std::size_t>(y) * width + col];
      if (pixel == kWhite) {
        ++counts.White;
      } else if (pixel == kHostGrey) {
        ++counts.Grey;
      } else {
        ++counts.Other;
      }
    }
  }
  return counts;
}

// The saver's picture: the host's background painted over, white showing
// between the dabs.  A batch of dabs covers much of a small window, so the
// white is only asked to show somewhere.
bool SaverPicture(const PixelCounts& counts) {
  return counts.Total() > 0 && counts.Grey < counts.Total() / 100 && counts.White > 0 &&
         counts.Other > 100;
}

// Screenshots the tests take are kept in the build folder, to be looked at.
void KeepScreenshot(const XvfbSession& x, WindowId window, const std::string& name) {
  std::filesystem::create_directories("e2e-screens");
  int width = 0;
  int height = 0;
  const auto pixels = x.WindowPixels(window, width, height);
  (void)SavePng("e2e-screens/" + name + ".png", pixels, width, height);
}

// A host's window with the tests' background, shown.
WindowId MakeHostWindow(const XvfbSession& x, int left, int top, int width, int height) {
  const WindowId window = x.CreateHostWindow(left, top, width, height);
  XSetWindowBackground(x.Connection(), window, kHostGrey);
  XClearWindow(x.Connection(), window);
  XSync(x.Connection(), False);
  return window;
}

std::string Hex(WindowId window) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", window);
  return text;
}

// The host's window as XSCREENSAVER_WINDOW names it, for the runs started
// while it lives.
class HostWindowVariable {
 public:
  explicit HostWindowVariable(const std::string& value) {
    setenv("XSCREENSAVER_WINDOW", value.c_str(), 1);
  }
  ~HostWindowVariable() { unsetenv("XSCREENSAVER_WINDOW"); }
  HostWindowVariable(const HostWindowVariable&) = delete;
  HostWindowVariable& operator=(const HostWindowVariable&) = delete;
};

// How the host hands the window over, and how it ends the hack.
struct Handover {
  const char* Name;
  bool ThroughVariable;  // XSCREENSAVER_WINDOW, else -window-id
  std::vector<std::string> (*Arguments)(WindowId);
  int EndSignal;
};

class HackInHostWindow : public ::testing::TestWithParam<Handover> {
 protected:
  void SetUp() override { ASSERT_FALSE(x.Failed()) << x.Why(); }

  XvfbSession x{800, 600};
};

TEST_P(HackInHostWindow, PaintsFollowsTheSizeAndEndsOnTheSignal) {
  const Handover& handover = GetParam();
  const WindowId host = MakeHostWindow(x, 0, 0, 480, 360);
  ASSERT_NE(host, 0u);
  std::unique_ptr<HostWindowVariable> variable;
  if (handover.ThroughVariable) variable = std::make_unique<HostWindowVariable>(Hex(host));
  ProgramRun run(kHack, x.Name(), handover.Arguments(host));
  ASSERT_TRUE(run.Started());

  const bool painted = WaitUntil([&] { return SaverPicture(Count(x, host)); });
  KeepScreenshot(x, host, std::string("hack-") + handover.Name);
  const PixelCounts seen = Count(x, host);
  ASSERT_TRUE(painted) << "no white picture with dabs in the host's window: " << seen.White
                       << " white, " << seen.Grey << " grey, " << seen.Other << " other";

  // Larger: the strip beyond the old size shows the host's grey until the
  // hack has rebuilt its picture at the new size.
  XResizeWindow(x.Connection(), host, 720, 540);
  XClearWindow(x.Connection(), host);
  XSync(x.Connection(), False);
  ASSERT_TRUE(WaitUntil([&] {
    const auto geometry = x.Geometry(host);
    return geometry && geometry->Width == 720 && SaverPicture(Count(x, host)) &&
           SaverPicture(Count(x, host, 480, 360));
  })) << "no rebuilt picture at the new size: "
      << Count(x, host).Grey << " grey, " << Count(x, host, 480, 360).Other
      << " dab pixels in the new corner";
  KeepScreenshot(x, host, std::string("hack-") + handover.Name + "-resized");

  // Stopped and continued, as a host pausing it does: it goes on painting.
  ASSERT_EQ(kill(run.Pid(), SIGSTOP), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(kill(run.Pid(), SIGCONT), 0);
  XClearWindow(x.Connection(), host);
  XSync(x.Connection(), False);
  EXPECT_TRUE(WaitUntil([&] { return SaverPicture(Count(x, host)); }))
      << "nothing painted after the continue";
  EXPECT_TRUE(run.Running());

  ASSERT_EQ(kill(run.Pid(), handover.EndSignal), 0);
  EXPECT_EQ(run.WaitForExit(kPatience), 0);
  // The host's window stays the host's.
  EXPECT_TRUE(x.Geometry(host).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Hack, HackInHostWindow,
    ::testing::Values(Handover{"variable-root", true,
                               [](WindowId) { return std::vector<std::string>{"-root"}; }, SIGTERM},
                      Handover{"variable-alone", true,
                               [](WindowId) { return std::vector<std::string>{}; }, SIGINT},
                      Handover{"window-id-hex", false,
                               [](WindowId w) {
                                 return std::vector<std::string>{"-window-id", Hex(w)};
                               },
                               SIGTERM},
                      Handover{"window-id-decimal", false,
                               [](WindowId w) {
                                 return std::vector<std::string>{"--window-id", std::to_string(w)};
                               },
                               SIGINT}),
    [](const ::testing::TestParamInfo<Handover>& param) {
      std::string name = param.param.Name;
      std::erase(name, '-');
      return name;
    });

// A resize of one side alone: the strip beyond the old size shows dabs only
// once the hack has made a picture of the new size; a picture kept because
// the other side stayed leaves it blank.  A tick a second keeps the smear,
// which drags what the window shows past the picture's edges, out of the
// test.
TEST(HackResize, EachSideAloneGivesAPictureOfTheNewSize) {
  XvfbSession x(800, 600);
  ASSERT_FALSE(x.Failed()) << x.Why();
  const WindowId host = MakeHostWindow(x, 0, 0, 480, 360);
  ASSERT_NE(host, 0u);
  ProgramRun run(kHack, x.Name(), {"-window-id", Hex(host), "-delay", "1000000"});
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(WaitUntil([&] { return SaverPicture(Count(x, host)); }));
  struct Step {
    const char* Name;
    int Width, Height;
    int StripLeft, StripTop;  // where the strip beyond the old size starts
    const char* Screenshot;
  };
  const Step steps[] = {{"height only", 480, 540, 0, 360, "hack-taller"},
                        {"width only", 720, 540, 480, 0, "hack-wider"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Name);
    XResizeWindow(x.Connection(), host, static_cast<unsigned>(step.Width),
                  static_cast<unsigned>(step.Height));
    XClearWindow(x.Connection(), host);
    XSync(x.Connection(), False);
    EXPECT_TRUE(WaitUntil([&] {
      const auto geometry = x.Geometry(host);
      return geometry && geometry->Width == step.Width && geometry->Height == step.Height &&
             SaverPicture(Count(x, host)) &&
             SaverPicture(Count(x, host, step.StripLeft, step.StripTop));
    })) << "no picture at the new size beyond the old one: "
        << Count(x, host, step.StripLeft, step.StripTop).Other << " dab pixels, "
        << Count(x, host, step.StripLeft, step.StripTop).Grey << " grey";
    KeepScreenshot(x, host, step.Screenshot);
  }
  ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
  EXPECT_EQ(run.WaitForExit(kPatience), 0);
}

TEST(HackCommandLine, ABadWindowIsOneLineAndStatusOne) {
  XvfbSession x(320, 240);
  ASSERT_FALSE(x.Failed()) << x.Why();
  for (const char* arguments : {"-window-id 0x7ffffe", "-window-id banana", "-window-id"}) {
    const ProgramOutcome outcome = RunToTheEnd(x.Name(), std::string(kHack) + " " + arguments);
    EXPECT_EQ(outcome.ExitStatus, 1) << arguments;
    EXPECT_EQ(std::count(outcome.Output.begin(), outcome.Output.end(), '\n'), 1)
        << arguments << ": " << outcome.Output;
  }
}

TEST(HackOwnWindow, ShowsAndEndsOnQEscapeAndTheCloseBox) {
  XvfbSession x(1400, 800);
  ASSERT_FALSE(x.Failed()) << x.Why();
  for (const char* end : {"q", "Escape", "close"}) {
    ProgramRun run(kHack, x.Name(), {"-window"});
    ASSERT_TRUE(run.Started());
    WindowId window = 0;
    ASSERT_TRUE(WaitUntil([&] {
      window = x.FindTitled("Lumivane");
      return window != 0 && x.Viewable(window) && SaverPicture(Count(x, window));
    })) << "no window of its own with the saver's picture";
    const auto geometry = x.Geometry(window);
    ASSERT_TRUE(geometry.has_value());
    EXPECT_EQ(geometry->Width, 1280);
    EXPECT_EQ(geometry->Height, 720);
    if (std::string(end) == "close") {
      x.SendCloseRequest(window);
    } else {
      x.MovePointer(640, 360);
      x.TypeKey(end);
    }
    EXPECT_EQ(run.WaitForExit(kPatience), 0) << end;
  }
}

// The clears of a window's picture seen over a while: each one turns a
// covered picture white again at once.
int CountClears(const std::vector<double>& whiteShares) {
  int clears = 0;
  for (std::size_t i = 1; i < whiteShares.size(); ++i) {
    if (whiteShares[i] - whiteShares[i - 1] > 0.2) ++clears;
  }
  return clears;
}

TEST(HackPace, AShorterDelayClearsMoreOften) {
  XvfbSession x(1600, 600);
  ASSERT_FALSE(x.Failed()) << x.Why();
  const WindowId slow = MakeHostWindow(x, 0, 0, 780, 580);
  const WindowId fast = MakeHostWindow(x, 800, 0, 780, 580);
  ProgramRun slowRun(kHack, x.Name(), {"-window-id", Hex(slow)});
  ProgramRun fastRun(kHack, x.Name(), {"-window-id", Hex(fast), "-delay", "20000"});
  ASSERT_TRUE(slowRun.Started() && fastRun.Started());
  ASSERT_TRUE(
      WaitUntil([&] { return SaverPicture(Count(x, slow)) && SaverPicture(Count(x, fast)); }));
  std::vector<double> slowShares;
  std::vector<double> fastShares;
  const auto share = [](const PixelCounts& c) {
    return static_cast<double>(c.White) / std::max(1, c.Total());
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(12);
  while (std::chrono::steady_clock::now() < until) {
    slowShares.push_back(share(Count(x, slow)));
    fastShares.push_back(share(Count(x, fast)));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const int slowClears = CountClears(slowShares);
  const int fastClears = CountClears(fastShares);
  EXPECT_GT(fastClears, slowClears)
      << "default: " << slowClears << ", -delay 20000: " << fastClears;
  EXPECT_GE(fastClears, 2);
  kill(slowRun.Pid(), SIGTERM);
  kill(fastRun.Pid(), SIGTERM);
  EXPECT_EQ(slowRun.WaitForExit(kPatience), 0);
  EXPECT_EQ(fastRun.WaitForExit(kPatience), 0);
}

}  // namespace
}  // namespace lumivane
