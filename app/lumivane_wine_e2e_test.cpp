// The Windows program lumivane.scr under Wine on a private X server, driven
// and looked at as a user would: the saver (/s and no arguments), leaving
// it, the password switch, the second-copy check, the settings dialog (/c),
// the preview pane in a host program's window (/p) and the password change
// (/a).  The Windows build's programs come from LUMIVANE_WINDOWS_BUILD; the
// Wine prefix is the run's own, made fresh before the first test.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/testing/dialog_screen.h"
#include "app/testing/wine_prefix.h"
#include "platform/x11/testing/xvfb_session.h"
#include "settings/settings_dialog.h"

namespace lumivane {
namespace {

using namespace dialog_screen;
using platform::x11::testing::ProgramRun;
using platform::x11::testing::SavePng;
using platform::x11::testing::WaitUntil;
using platform::x11::testing::WindowId;
using platform::x11::testing::XvfbSession;
using testing::CommandResult;
using testing::WinePrefix;
using namespace std::chrono_literals;

const std::string kWindowsBuild = LUMIVANE_WINDOWS_BUILD;
const std::string kSaver = kWindowsBuild + "/app/lumivane.scr";
const std::string kPaneHost = kWindowsBuild + "/app/lumivane_pane_host.exe";
const std::string kWorkFolder = LUMIVANE_WINE_E2E_DIR;

constexpr const char* kSaverTitle = "Lumivane_Main";
constexpr const char* kSettingsTitle = "ルミヴェインの設定";
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
// Wine starts more slowly than the Linux program: its server, its desktop
// process and the program's own DLLs come first.
constexpr std::chrono::milliseconds kPatience{30'000};
// How long a program gets to act on input it should ignore before the test
// takes its still running as having ignored it.
constexpr std::chrono::milliseconds kSettle{1'000};

// --- The run's Wine prefix ---

WinePrefix* wine = nullptr;
std::string prefixProblem;

class WineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    wine = new WinePrefix(LUMIVANE_WINE, LUMIVANE_WINESERVER, LUMIVANE_WINEBOOT,
                          kWorkFolder + "/prefix");
    prefixProblem = wine->MakeFresh();
  }
  // Wine's own programs and its server go with the run.
  void TearDown() override { wine->Shutdown(); }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new WineEnvironment);

// Screenshots are kept in the build tree, to be looked at.
void Keep(const std::vector<std::uint32_t>& pixels, int width, int height,
          const std::string& name) {
  std::filesystem::create_directories(kWorkFolder + "/screens");
  (void)SavePng(kWorkFolder + "/screens/" + name + ".png", pixels, width, height);
}

std::vector<std::uint32_t> Screen(const XvfbSession& x) {
  int width = 0;
  int height = 0;
  auto pixels = x.Screenshot(width, height);
  if (width != kScreenWidth || height != kScreenHeight) return {};
  return pixels;
}

// Pixels that are not white, outside the top-left corner where the saver's
// black picture box sits.
int PaintedPixels(const std::vector<std::uint32_t>& pixels) {
  int count = 0;
  for (int y = 0; y < kScreenHeight && !pixels.empty(); ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if ((x >= 64 || y >= 64) &&
          pixels[static_cast<std::size_t>(y) * kScreenWidth + x] != kWhite) {
        ++count;
      }
    }
  }
  return count;
}

class WineOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kSaver))
        << kSaver << " is missing: run `make windows` to build the Windows program first";
    ASSERT_TRUE(prefixProblem.empty()) << prefixProblem;
    ASSERT_FALSE(x.Failed()) << x.Why();
  }
  // Every Wine program of the test goes before its X server does, so that
  // the next test finds no window of this one.
  void TearDown() override { wine->Shutdown(); }

  [[nodiscard]] std::unique_ptr<ProgramRun> Start(const std::vector<std::string>& arguments) const {
    std::vector<std::string> words = {kSaver};
    words.insert(words.end(), arguments.begin(), arguments.end());
    auto run = std::make_unique<ProgramRun>(wine->Wine(), x.Name(), words);
    EXPECT_TRUE(run->Started());
    return run;
  }

  // Starts the program with the pointer at (100, 100) and waits until the
  // window with the title shows.
  std::unique_ptr<ProgramRun> StartShown(const std::vector<std::string>& arguments,
                                         const std::string& title = kSaverTitle) {
    x.MovePointer(100, 100);
    auto run = Start(arguments);
    EXPECT_TRUE(WaitUntil([&] { return x.Viewable(x.FindTitled(title)); }, kPatience))
        << "no window titled " << title << " showed";
    return run;
  }

  XvfbSession x{kScreenWidth, kScreenHeight};
};

// --- The saver ---

using SaverUnderWine = WineOnXvfb;

TEST_F(SaverUnderWine, CoversTheScreenAndPaintsMovingDabs) {
  auto run = StartShown({"/s"});
  const auto geometry = x.Geometry(x.FindTitled(kSaverTitle));
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->X, 0);
  EXPECT_EQ(geometry->Y, 0);
  EXPECT_EQ(geometry->Width, kScreenWidth);
  EXPECT_EQ(geometry->Height, kScreenHeight);

  std::vector<std::uint32_t> first;
  int painted = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        // A new window shows black until its first paint: the saver's
        // white background must be there, dabs on it.
        first = Screen(x);
        painted = PaintedPixels(first);
        const auto white = std::count(first.begin(), first.end(), kWhite);
        return white >= kScreenWidth * kScreenHeight / 2 && painted >= 300;
      },
      kPatience))
      << painted << " painted pixels";
  Keep(first, kScreenWidth, kScreenHeight, "saver");
  std::vector<std::uint32_t> later;
  EXPECT_TRUE(WaitUntil(
      [&] {
        later = Screen(x);
        return !later.empty() && later != first;
      },
      kPatience))
      << "the screen stays the same";
  Keep(later, kScreenWidth, kScreenHeight, "saver-later");
  EXPECT_TRUE(run->Running());
}

// Input after the window shows, with the pointer at (100, 100) when it did.
struct InputCase {
  const char* Name;
  std::vector<std::string> Arguments;
  std::vector<std::pair<int, int>> Moves;
  bool Click;
  bool Ends;
  // ScreenSaveUsePassword set to 1: Wine has no password services, so the
  // saver ends as without it.
  bool Password = false;
};

void PrintTo(const InputCase& input, std::ostream* out) { *out << input.Name; }

constexpr const char* kDesktopKey = "Control Panel\\desktop";
constexpr const char* kUsePassword = "ScreenSaveUsePassword";

class SaverInput : public WineOnXvfb, public ::testing::WithParamInterface<InputCase> {
 protected:
  void TearDown() override {
    if (GetParam().Password) (void)wine->RemoveUserValue(kDesktopKey, kUsePassword);
    WineOnXvfb::TearDown();
  }
};

TEST_P(SaverInput, EndsWithStatusZeroExactlyWhenTheInputAsksForIt) {
  const InputCase& input = GetParam();
  if (input.Password) {
    ASSERT_TRUE(wine->SetUserDword(kDesktopKey, kUsePassword, 1));
  }
  auto run = StartShown(input.Arguments);
  // The window has shown; give it a moment to take the pointer's place as
  // its first.
  std::this_thread::sleep_for(kSettle);
  for (const auto& [px, py] : input.Moves) x.MovePointer(px, py);
  if (input.Click) x.Click();
  if (input.Ends) {
    EXPECT_EQ(run->WaitForExit(kPatience), 0);
    EXPECT_EQ(x.FindTitled(kSaverTitle), 0u);
    return;
  }
  std::this_thread::sleep_for(kSettle);
  ASSERT_TRUE(run->Running()) << "ended on input it should ignore";
  // It was listening all along: a click ends it.
  x.Click();
  EXPECT_EQ(run->WaitForExit(kPatience), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaverInput,
    ::testing::Values(
        InputCase{"MovesInXAndYEndIt", {"/s"}, {{300, 300}, {301, 305}}, false, true},
        InputCase{"AClickEndsIt", {"/s"}, {}, true, true},
        InputCase{
            "WithoutArgumentsMovesNeverEndIt", {}, {{300, 300}, {310, 320}, {5, 7}}, false, false},
        InputCase{"WithoutArgumentsAClickEndsIt", {}, {}, true, true},
        InputCase{
            "WithThePasswordSwitchMovesEndIt", {"/s"}, {{300, 300}, {301, 305}}, false, true, true},
        InputCase{"WithThePasswordSwitchAClickEndsIt", {"/s"}, {}, true, true, true}),
    [](const ::testing::TestParamInfo<InputCase>& test) { return std::string(test.param.Name); });

TEST_F(SaverUnderWine, ASecondCopyEndsAtOnceAndLeavesTheFirstAlone) {
  auto first = StartShown({"/s"});
  const WindowId window = x.FindTitled(kSaverTitle);
  auto second = Start({"/s"});
  EXPECT_EQ(second->WaitForExit(kPatience), 0);
  EXPECT_TRUE(first->Running());
  EXPECT_EQ(x.FindTitled(kSaverTitle), window);
  EXPECT_TRUE(x.Viewable(window));
}

TEST_F(SaverUnderWine, ThePasswordChangeReturnsAtOnce) {
  // No password provider answers under Wine: the mode ends, showing nothing.
  auto run = Start({"/a", "0"});
  EXPECT_EQ(run->WaitForExit(kPatience), 0);
  EXPECT_EQ(x.FindTitled(kSaverTitle), 0u);
}

// --- The settings dialog ---

// The columns left and right of every control.
constexpr Area kLeftMargin{0, 0, 22, kDialogHeight};
constexpr Area kRightMargin{276, 0, kDialogWidth - 276, kDialogHeight};

// The dialog's window as the server shows it, with where its inner area
// begins: the first pixel of the gradient's top row, dark blue (0, 0, 30),
// which nothing of Wine's frame has.
class DialogShot {
 public:
  DialogShot(const XvfbSession& x, WindowId window) {
    pixels_ = x.WindowPixels(window, width_, height_);
    const auto top = std::find(pixels_.begin(), pixels_.end(), GradientRgb(0));
    if (top == pixels_.end()) return;
    const auto at = static_cast<int>(top - pixels_.begin());
    left_ = at % width_;
    top_ = at / width_;
    valid_ = left_ + kDialogWidth <= width_ && top_ + kDialogHeight <= height_;
  }
  [[nodiscard]] bool Valid() const noexcept { return valid_; }
  [[nodiscard]] int Left() const noexcept { return left_; }
  [[nodiscard]] int Top() const noexcept { return top_; }
  [[nodiscard]] std::uint32_t At(int x, int y) const {
    return pixels_[static_cast<std::size_t>(top_ + y) * width_ + (left_ + x)];
  }
  void Keep(const std::string& name) const {
    if (!valid_) {
      lumivane::Keep(pixels_, width_, height_, name);
      return;
    }
    std::vector<std::uint32_t> inner;
    for (int y = 0; y < kDialogHeight; ++y) {
      for (int x = 0; x < kDialogWidth; ++x) inner.push_back(At(x, y));
    }
    lumivane::Keep(inner, kDialogWidth, kDialogHeight, name);
  }
  [[nodiscard]] static std::uint32_t GradientRgb(int row) {
    return GradientColour(row, static_cast<double>(kDialogHeight));
  }

 private:
  std::vector<std::uint32_t> pixels_;
  int width_ = 0;
  int height_ = 0;
  int left_ = 0;
  int top_ = 0;
  bool valid_ = false;
};

class DialogUnderWine : public WineOnXvfb {
 protected:
  // Opens the dialog with the arguments and waits until the preview runs:
  // dabs on its centre line.
  void Open(const std::vector<std::string>& arguments) {
    x.MovePointer(600, 460);
    run = StartShown(arguments, kSettingsTitle);
    window = x.FindTitled(kSettingsTitle);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitUntil(
        [&] {
          // A new window shows black until its first paint: the preview's
          // white corner tells that the dialog has been drawn.
          const DialogShot shot(x, window);
          if (!shot.Valid() || shot.At(kPreview.Left, kPreview.Top) != kWhite) return false;
          for (int py = kPreview.Top; py < kPreview.Top + kPreview.Height; ++py) {
            if (shot.At(kCentreLine, py) != kWhite) return true;
          }
          return false;
        },
        kPatience))
        << "no gradient, or the preview shows no dabs";
  }

  // Moves the pointer onto the middle of a control of the dialog.
  void PointAt(const Area& area) const {
    const DialogShot shot(x, window);
    const auto geometry = x.Geometry(window);
    ASSERT_TRUE(geometry && shot.Valid());
    x.MovePointer(geometry->X + shot.Left() + area.Left + area.Width / 2,
                  geometry->Y + shot.Top() + area.Top + area.Height / 2);
  }

  std::unique_ptr<ProgramRun> run;
  WindowId window = 0;
};

class DialogArguments : public DialogUnderWine,
                        public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(DialogArguments, ShowsTheExactGradientAndJapaneseCaptions) {
  Open(GetParam());
  const DialogShot shot(x, window);
  ASSERT_TRUE(shot.Valid());
  shot.Keep(GetParam().front() == "/c" ? "dialog" : "dialog-with-number");

  // Every row of the gradient, in the margins no control covers.
  int wrongRows = 0;
  for (int row = 0; row < kDialogHeight; ++row) {
    const std::uint32_t expected = DialogShot::GradientRgb(row);
    bool right = true;
    for (const Area& margin : {kLeftMargin, kRightMargin}) {
      for (int column = margin.Left; column < margin.Left + margin.Width; ++column) {
        right = right && shot.At(column, row) == expected;
      }
    }
    if (!right && wrongRows++ < 5) {
      ADD_FAILURE() << "row " << row << ": expected 0x" << std::hex << expected << ", left 0x"
                    << shot.At(0, row) << ", right 0x" << shot.At(kDialogWidth - 1, row);
    }
  }
  EXPECT_EQ(wrongRows, 0);

  // The preview's white surface away from the centre line.
  EXPECT_EQ(shot.At(kPreview.Left, kPreview.Top), kWhite);
  EXPECT_EQ(shot.At(kPreview.Left + 5, kPreview.Top + kPreview.Height / 2), kWhite);

  // Both captions as glyphs: ink in several clusters, not all of them boxes.
  for (const auto& [name, button] : {std::pair{"Cmd_Change", kChange}, std::pair{"Cmd_OK", kOK}}) {
    const CaptionInk ink = ReadCaption(shot, button);
    EXPECT_GE(ink.Pixels, 20) << name;
    EXPECT_GE(ink.Clusters, 2) << name;
    EXPECT_LT(ink.Boxes, ink.Clusters) << name << ": the caption is drawn as boxes";
  }
  EXPECT_TRUE(run->Running());
}

INSTANTIATE_TEST_SUITE_P(Arguments, DialogArguments,
                         ::testing::Values(std::vector<std::string>{"/c"},
                                           std::vector<std::string>{"/c:1234"}),
                         [](const ::testing::TestParamInfo<std::vector<std::string>>& test) {
                           return test.index == 0 ? std::string("Plain")
                                                  : std::string("WithAWindowNumber");
                         });

TEST_F(DialogUnderWine, TheChangeButtonReRollsThePreview) {
  Open({"/c"});
  constexpr auto kGap = 150ms;
  const DialogShot first(x, window);
  std::this_thread::sleep_for(kGap);
  const DialogShot second(x, window);
  PointAt(kChange);
  x.Click();
  std::this_thread::sleep_for(300ms);
  const DialogShot third(x, window);
  std::this_thread::sleep_for(kGap);
  const DialogShot fourth(x, window);
  ASSERT_TRUE(first.Valid() && second.Valid() && third.Valid() && fourth.Valid());
  second.Keep("before-change");
  third.Keep("after-change");

  // Motion alone keeps the brushes' colours; a re-roll gives new ones.
  const double motionBefore = Likeness(PaintHistogram(first), PaintHistogram(second));
  const double motionAfter = Likeness(PaintHistogram(third), PaintHistogram(fourth));
  const double change = Likeness(PaintHistogram(second), PaintHistogram(third));
  EXPECT_LT(change, motionBefore);
  EXPECT_LT(change, motionAfter);
  EXPECT_TRUE(run->Running());
}

TEST_F(DialogUnderWine, TheBackButtonEndsTheProgram) {
  Open({"/c"});
  PointAt(kOK);
  x.Click();
  EXPECT_EQ(run->WaitForExit(kPatience), 0);
  EXPECT_EQ(x.FindTitled(kSettingsTitle), 0u);
}

// --- The preview pane in another program's window ---

struct HostCase {
  const char* Name;
  const char* Form;  // lumivane_pane_host's argument
};

void PrintTo(const HostCase& host, std::ostream* out) { *out << host.Name; }

class PaneInHost : public WineOnXvfb, public ::testing::WithParamInterface<HostCase> {};

TEST_P(PaneInHost, ComesAsTheHostsChildCoveringItAndEndsWithIt) {
  ASSERT_TRUE(std::filesystem::exists(kPaneHost))
      << kPaneHost << " is missing: run `make windows` to build the Windows programs first";
  const CommandResult host = wine->Run({kPaneHost, GetParam().Form}, x.Name(), 90s);
  ASSERT_TRUE(host.Status) << "the host did not end:\n" << host.Output;
  EXPECT_EQ(*host.Status, 0) << host.Output;
  EXPECT_NE(host.Output.find("pane: a child of the host, at 0,0 to 152,112"), std::string::npos)
      << host.Output;
  EXPECT_NE(host.Output.find("saver ended: status 0"), std::string::npos) << host.Output;
}

INSTANTIATE_TEST_SUITE_P(Forms, PaneInHost,
                         ::testing::Values(HostCase{"NumberAsTheNextArgument", "separate"},
                                           HostCase{"NumberAfterAColon", "joined"}),
                         [](const ::testing::TestParamInfo<HostCase>& test) {
                           return std::string(test.param.Name);
                         });

}  // namespace
}  // namespace lumivane
