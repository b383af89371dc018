// The settings dialog of the Windows program lumivane.scr (/c) under Wine
// on a private X server, worked from the keyboard as a user would, with a
// window manager (openbox) and without one: the focus rectangle on the
// first button in tab order when it opens, Tab and Shift+Tab, Space and
// Enter, and a button pressed with the mouse taking the focus.  The Windows
// build's programs come from LUMIVANE_WINDOWS_BUILD; the Wine prefix is the
// run's own, made fresh before the first test.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/testing/dialog_screen.h"
#include "app/testing/e2e_constants.h"
#include "app/testing/wine_prefix.h"
#include "app/testing/wine_run.h"
#include "platform/x11/testing/xvfb_session.h"
#include "settings/settings_dialog.h"

namespace lumivane {
namespace {

using namespace dialog_screen;
using namespace e2e;
using platform::x11::testing::ProgramRun;
using platform::x11::testing::WaitUntil;
using platform::x11::testing::WindowId;
using platform::x11::testing::WindowManagerRun;
using platform::x11::testing::XvfbSession;
using testing::DialogShot;
using testing::WinePrefix;
using namespace std::chrono_literals;

const std::string kWindowsBuild = LUMIVANE_WINDOWS_BUILD;
const std::string kSaver = kWindowsBuild + "/app/lumivane.scr";
const std::string kWorkFolder = LUMIVANE_WINE_KEYS_E2E_DIR;

// --- The run's Wine prefix ---

testing::WineRun* const kRun =
    testing::AddWineRun(LUMIVANE_WINE, LUMIVANE_WINESERVER, LUMIVANE_WINEBOOT, kWorkFolder);

// The bevel's top-left corner: black while the button shows pressed in,
// white while it stands out.
[[nodiscard]] std::uint32_t BevelCorner(const DialogShot& shot, const Area& button) {
  return shot.At(button.Left, button.Top);
}

enum class Manager { Absent, Openbox };

std::string ManagerName(Manager manager) {
  return manager == Manager::Openbox ? "UnderOpenbox" : "WithoutWindowManager";
}

// The dialog opened with the pointer away from it, and shown with its
// preview running, on a desktop with a window manager or without one.
class DialogKeysUnderWine : public ::testing::TestWithParam<Manager> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kSaver))
        << kSaver << " is missing: run `make windows` to build the Windows program first";
    ASSERT_TRUE(kRun->Problem().empty()) << kRun->Problem();
    ASSERT_FALSE(x.Failed()) << x.Why();
    if (GetParam() == Manager::Openbox) {
      manager = std::make_unique<WindowManagerRun>(x);
      ASSERT_TRUE(manager->Started()) << manager->Why();
    }
    x.MovePointer(600, 460);
    run = std::make_unique<ProgramRun>(kRun->Prefix().Wine(), x.Name(),
                                       std::vector<std::string>{kSaver, "/c"});
    ASSERT_TRUE(run->Started());
    ASSERT_TRUE(WaitUntil([&] { return x.Viewable(x.FindTitled(kSettingsTitle)); }, kWinePatience))
        << "no window titled " << kSettingsTitle << " showed";
    window = x.FindTitled(kSettingsTitle);
    ASSERT_TRUE(
        WaitUntil([&] { return DialogShot(x, window).ShowsThePreviewRunning(); }, kWinePatience))
        << "no gradient, or the preview shows no dabs";
    if (GetParam() == Manager::Absent) {
      // Without a window manager nothing gives a framed window of Wine's
      // the X input focus: the server's own focus follows the pointer, so
      // the keys reach the dialog while the pointer rests on it (on the
      // gradient, away from every control; no click).
      PointAt({4, 150, 1, 1});
    }
  }
  // Every Wine program of the test goes before its X server does, so that
  // the next test finds no window of this one.
  void TearDown() override { kRun->Prefix().Shutdown(); }

  // Where the window's own pixels begin on the screen: its place inside
  // its parent, a window manager's frame or the root, and the frame's own.
  [[nodiscard]] std::optional<std::pair<int, int>> ScreenOrigin() const {
    int left = 0;
    int top = 0;
    for (WindowId at = window; at != x.Root();) {
      const auto geometry = x.Geometry(at);
      if (!geometry) return std::nullopt;
      left += geometry->X + geometry->BorderWidth;
      top += geometry->Y + geometry->BorderWidth;
      at = geometry->Parent;
    }
    return std::pair{left, top};
  }

  // Moves the pointer onto the middle of an area of the dialog.
  void PointAt(const Area& area) const {
    const DialogShot shot(x, window);
    const auto origin = ScreenOrigin();
    ASSERT_TRUE(origin && shot.Valid());
    x.MovePointer(origin->first + shot.Left() + area.Left + area.Width / 2,
                  origin->second + shot.Top() + area.Top + area.Height / 2);
  }

  // Waits until the focus rectangle shows on the one button and not on the
  // other.
  bool FocusShowsOn(const Area& focused, const Area& other) const {
    return WaitUntil(
        [&] {
          const DialogShot shot(x, window);
          return shot.Valid() && FocusDots(shot, focused) >= 4 && FocusDots(shot, other) == 0;
        },
        kWinePatience);
  }

  [[nodiscard]] std::string Name(const std::string& what) const {
    return "keys-" + what + "-" + ManagerName(GetParam());
  }

  XvfbSession x{kScreenWidth, kScreenHeight};
  std::unique_ptr<WindowManagerRun> manager;
  std::unique_ptr<ProgramRun> run;
  WindowId window = 0;
};

TEST_P(DialogKeysUnderWine, TheFocusRectangleStartsOnTheBackButtonAndTabMovesIt) {
  // Cmd_OK comes first in tab order, then Cmd_Change; the labels between
  // them are no stops.
  EXPECT_TRUE(FocusShowsOn(kOK, kChange)) << "when the dialog opens";
  DialogShot(x, window).Keep(*kRun, Name("open"));
  x.TypeKey("Tab");
  EXPECT_TRUE(FocusShowsOn(kChange, kOK)) << "after Tab";
  DialogShot(x, window).Keep(*kRun, Name("tab"));
  x.TypeKey("Tab");
  EXPECT_TRUE(FocusShowsOn(kOK, kChange)) << "after Tab round the end";
  x.TypeKey("Tab", true);
  EXPECT_TRUE(FocusShowsOn(kChange, kOK)) << "after Shift+Tab";
  DialogShot(x, window).Keep(*kRun, Name("shift-tab"));
  x.TypeKey("Tab", true);
  EXPECT_TRUE(FocusShowsOn(kOK, kChange)) << "after Shift+Tab back";
  EXPECT_TRUE(run->Running());
}

TEST_P(DialogKeysUnderWine, SpaceOnTheChangeButtonPressesItAndReRollsThePreview) {
  x.TypeKey("Tab");
  ASSERT_TRUE(FocusShowsOn(kChange, kOK));
  const DialogShot first(x, window);
  std::this_thread::sleep_for(150ms);
  const DialogShot second(x, window);

  x.PressKey("space");
  EXPECT_TRUE(
      WaitUntil([&] { return BevelCorner(DialogShot(x, window), kChange) == 0; }, kWinePatience))
      << "Space going down does not press the button in";
  DialogShot(x, window).Keep(*kRun, Name("space-down"));
  // Held, it clicks nothing yet: the brushes keep their colours.
  std::this_thread::sleep_for(150ms);
  const DialogShot held(x, window);
  x.ReleaseKey("space");
  EXPECT_TRUE(WaitUntil([&] { return BevelCorner(DialogShot(x, window), kChange) == kWhite; },
                        kWinePatience))
      << "Space coming up does not let the button out";
  std::this_thread::sleep_for(300ms);
  const DialogShot third(x, window);
  std::this_thread::sleep_for(150ms);
  const DialogShot fourth(x, window);
  ASSERT_TRUE(first.Valid() && second.Valid() && held.Valid() && third.Valid() && fourth.Valid());
  third.Keep(*kRun, Name("space-up"));

  // Motion alone keeps the brushes' colours; the re-roll gives new ones.
  const double motionBefore = Likeness(PaintHistogram(first), PaintHistogram(second));
  const double motionHeld = Likeness(PaintHistogram(second), PaintHistogram(held));
  const double motionAfter = Likeness(PaintHistogram(third), PaintHistogram(fourth));
  const double change = Likeness(PaintHistogram(held), PaintHistogram(third));
  EXPECT_LT(change, motionBefore);
  EXPECT_LT(change, motionHeld);
  EXPECT_LT(change, motionAfter);
  EXPECT_TRUE(FocusShowsOn(kChange, kOK)) << "the focus stays on the button";
  EXPECT_TRUE(run->Running());
}

TEST_P(DialogKeysUnderWine, EnterOnTheBackButtonEndsTheProgramWithStatusZero) {
  ASSERT_TRUE(FocusShowsOn(kOK, kChange));
  x.TypeKey("Return");
  EXPECT_EQ(run->WaitForExit(kWinePatience), 0);
  EXPECT_EQ(x.FindTitled(kSettingsTitle), 0u);
}

TEST_P(DialogKeysUnderWine, AButtonPressedWithTheMouseTakesTheFocus) {
  ASSERT_TRUE(FocusShowsOn(kOK, kChange));
  PointAt(kChange);
  x.Click();
  EXPECT_TRUE(FocusShowsOn(kChange, kOK)) << "after a click on the change button";
  DialogShot(x, window).Keep(*kRun, Name("clicked"));
  // The keys go on from there: Tab reaches the back button, whose Enter
  // ends the program.
  x.TypeKey("Tab");
  EXPECT_TRUE(FocusShowsOn(kOK, kChange)) << "after Tab";
  x.TypeKey("Return");
  EXPECT_EQ(run->WaitForExit(kWinePatience), 0);
}

INSTANTIATE_TEST_SUITE_P(Desktops, DialogKeysUnderWine,
                         ::testing::Values(Manager::Absent, Manager::Openbox),
                         [](const ::testing::TestParamInfo<Manager>& test) {
                           return ManagerName(test.param);
                         });

}  // namespace
}  // namespace lumivane
