// lumivane on a Wayland compositor that offers no layer surfaces: a headless
// weston of the test's own, whose XWayland the saver goes to instead.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/wayland/testing/weston_session.h"

namespace lumivane {
namespace {

using platform::wayland::testing::ClientRun;
using platform::wayland::testing::RunResult;
using platform::wayland::testing::WaitUntil;
using platform::wayland::testing::WestonSession;
using platform::wayland::testing::XWindowState;

constexpr const char* kProgram = LUMIVANE_PROGRAM;
constexpr const char* kSaverWindow = "Lumivane_Main";

std::string Describe(const std::optional<XWindowState>& window) {
  if (!window) return "no such window";
  return std::to_string(window->Width) + "x" + std::to_string(window->Height) + "+" +
         std::to_string(window->X) + "+" + std::to_string(window->Y) +
         (window->Viewable ? " viewable" : " not viewable");
}

TEST(SaverOnWeston, GoesToXWaylandCoversTheScreenAndAClickEndsIt) {
  WestonSession weston;
  ASSERT_TRUE(weston.Ready()) << weston.Why() << "\n" << weston.Log();
  ClientRun run(weston, kProgram, {"/s"});
  ASSERT_TRUE(run.Started());
  // XWayland's screen is weston's output.
  std::optional<XWindowState> screen;
  ASSERT_TRUE(WaitUntil([&] {
    screen = weston.XScreen();
    return screen.has_value();
  })) << weston.Log();
  EXPECT_EQ(screen->Width, 800);
  EXPECT_EQ(screen->Height, 600);

  // The saver's window, shown over the whole of it.
  std::optional<XWindowState> window;
  const bool covers = WaitUntil([&] {
    window = weston.XWindow(kSaverWindow);
    return window && window->Viewable && window->X == 0 && window->Y == 0 &&
           window->Width == screen->Width && window->Height == screen->Height;
  });
  ASSERT_TRUE(covers) << Describe(window) << "\n" << run.Output() << weston.Log();

  // And it stays: the Wayland backend's refusal is no error, and says
  // nothing.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(run.Running()) << run.Output();
  EXPECT_EQ(run.Output(), "");

  // A click through XTEST, where the pointer is.  (Moving the pointer
  // through XTEST crashes XWayland 22.1 on headless weston.)  The query
  // after it answers only from an X server that took the click.
  const std::optional<RunResult> click = weston.Run({"xdotool", "click", "1", "getmouselocation"});
  ASSERT_TRUE(click) << weston.Log();
  ASSERT_EQ(click->ExitStatus, 0) << click->Output << weston.Log();
  EXPECT_EQ(run.WaitForExit(), 0) << run.Output();
  EXPECT_FALSE(weston.XWindow(kSaverWindow)) << Describe(weston.XWindow(kSaverWindow));
}

TEST(SaverOnWeston, MadeToUseWaylandItSaysWhichCompositorLacksLayerSurfaces) {
  WestonSession weston;
  ASSERT_TRUE(weston.Ready()) << weston.Why() << "\n" << weston.Log();
  ClientRun run(weston, kProgram, {"/s"}, {"LUMIVANE_BACKEND=wayland"});
  ASSERT_TRUE(run.Started());
  EXPECT_EQ(run.WaitForExit(), 1);
  EXPECT_EQ(run.Output(), "lumivane: no desktop to run on\n  wayland: the compositor " +
                              weston.DisplayName() +
                              " offers no layer surfaces (zwlr_layer_shell_v1)\n");
}

}  // namespace
}  // namespace lumivane
