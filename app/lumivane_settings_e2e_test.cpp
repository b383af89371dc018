// The settings dialog of `lumivane` (/c) on a real X server, looked at
// through screenshots and driven with the pointer: its place and title, the
// gradient, the live preview and its captions, its buttons, the close
// request, the second-copy check and how idle it keeps the processor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/testing/dialog_screen.h"
#include "app/testing/e2e_constants.h"
#include "platform/x11/testing/xvfb_session.h"

namespace lumivane {
namespace {

using namespace dialog_screen;
using namespace e2e;
using platform::x11::testing::ProgramRun;
using platform::x11::testing::SavePng;
using platform::x11::testing::WaitUntil;
using platform::x11::testing::WindowId;
using platform::x11::testing::XvfbSession;

// Where centring puts the dialog on a 640 x 480 screen at 15 twips per
// pixel: (9600 - 4545) \ 2 = 2527 twips and (7200 - 4245) \ 2 = 1477 twips,
// to the nearest pixel.
constexpr int kDialogLeft = 168;
constexpr int kDialogTop = 98;
constexpr bool kCheckedBuild = LUMIVANE_SANITIZED != 0;

// The dialog's inner area as the screen shows it.
class DialogShot {
 public:
  explicit DialogShot(const XvfbSession& x) {
    int width = 0;
    int height = 0;
    screen_ = x.Screenshot(width, height);
    width_ = width;
    valid_ = width == kScreenWidth && height == kScreenHeight;
  }
  [[nodiscard]] bool Valid() const noexcept { return valid_; }
  [[nodiscard]] std::uint32_t At(int x, int y) const {
    return screen_[static_cast<std::size_t>(kDialogTop + y) * width_ + (kDialogLeft + x)];
  }
  void Keep(const std::string& name) const {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < kDialogHeight; ++y) {
      for (int x = 0; x < kDialogWidth; ++x) pixels.push_back(At(x, y));
    }
    std::filesystem::create_directories("e2e-screens");
    (void)SavePng("e2e-screens/" + name + ".png", pixels, kDialogWidth, kDialogHeight);
  }

 private:
  std::vector<std::uint32_t> screen_;
  int width_ = 0;
  bool valid_ = false;
};

[[nodiscard]] std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return r << 16U | g << 8U | b;
}

[[nodiscard]] std::vector<std::uint32_t> Column(const DialogShot& shot, int x, const Area& area) {
  std::vector<std::uint32_t> column;
  for (int y = area.Top; y < area.Top + area.Height; ++y) column.push_back(shot.At(x, y));
  return column;
}

// The processor time a process has used so far, in clock ticks.
[[nodiscard]] std::optional<long> ProcessorTicks(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The command name in parentheses may hold blanks: fields count from
  // after its closing parenthesis, where field 3 (the state) begins.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long utime = 0;
  long stime = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) utime = std::stol(field);
    if (number == 15) stime = std::stol(field);
  }
  return utime + stime;
}

class DialogOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(x.Failed()) << x.Why();
    x.MovePointer(500, 400);
    run = std::make_unique<ProgramRun>(kProgram, x.Name(), std::vector<std::string>{"/c"});
    ASSERT_TRUE(run->Started());
    ASSERT_TRUE(WaitUntil([&] { return x.Viewable(x.FindTitled(kSettingsTitle)); }))
        << "no window titled " << kSettingsTitle << " showed";
    window = x.FindTitled(kSettingsTitle);
    // Shown, and the preview running: dabs on the centre line.
    ASSERT_TRUE(WaitUntil([&] {
      const DialogShot shot(x);
      if (!shot.Valid()) return false;
      const auto column = Column(shot, kCentreLine, kPreview);
      return std::any_of(column.begin(), column.end(),
                         [](std::uint32_t pixel) { return pixel != kWhite; });
    })) << "the preview shows no dabs";
  }

  // Moves the pointer onto the middle of a control of the dialog.
  void PointAt(const Area& area) const {
    x.MovePointer(kDialogLeft + area.Left + area.Width / 2,
                  kDialogTop + area.Top + area.Height / 2);
  }

  XvfbSession x{kScreenWidth, kScreenHeight};
  std::unique_ptr<ProgramRun> run;
  WindowId window = 0;
};

TEST_F(DialogOnXvfb, ShowsCentredWithTheGradientThePreviewAndTheCaptions) {
  const auto geometry = x.Geometry(window);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->X, kDialogLeft);
  EXPECT_EQ(geometry->Y, kDialogTop);
  EXPECT_EQ(geometry->Width, kDialogWidth);
  EXPECT_EQ(geometry->Height, kDialogHeight);
  EXPECT_FALSE(geometry->OverrideRedirect) << "a dialog is the window manager's to frame";

  const DialogShot shot(x);
  ASSERT_TRUE(shot.Valid());
  shot.Keep("dialog");
  // The gradient at columns where no control lies, left and right of them.
  struct Row {
    int Y;
    std::uint32_t Colour;
  };
  for (const Row row :
       {Row{0, Rgb(0, 0, 30)}, Row{10, Rgb(24, 24, 54)}, Row{70, Rgb(154, 154, 184)},
        Row{141, Rgb(220, 220, 250)}, Row{142, Rgb(220, 220, 250)}, Row{212, Rgb(156, 156, 186)},
        Row{282, Rgb(2, 2, 32)}}) {
    for (const int column : {10, 290}) {
      EXPECT_EQ(shot.At(column, row.Y), row.Colour) << "row " << row.Y << ", column " << column;
    }
  }

  // The preview: white away from the centre line, dabs on it.
  EXPECT_EQ(shot.At(kPreview.Left, kPreview.Top), kWhite);
  EXPECT_EQ(shot.At(kPreview.Left + kPreview.Width - 1, kPreview.Top + kPreview.Height - 1),
            kWhite);
  EXPECT_EQ(shot.At(kPreview.Left + 5, kPreview.Top + kPreview.Height / 2), kWhite);

  // The dabs move from frame to frame.
  const auto before = Column(shot, kCentreLine, kPreview);
  std::vector<std::uint32_t> later;
  EXPECT_TRUE(WaitUntil([&] {
    const DialogShot next(x);
    later = Column(next, kCentreLine, kPreview);
    if (later == before) return false;
    next.Keep("dialog-later");
    return true;
  })) << "the centre line stays the same";

  // Both captions as glyphs: ink in several clusters, not all of them boxes.
  for (const auto& [name, button] : {std::pair{"Cmd_Change", kChange}, std::pair{"Cmd_OK", kOK}}) {
    const CaptionInk ink = ReadCaption(shot, button);
    EXPECT_GE(ink.Pixels, 20) << name;
    EXPECT_GE(ink.Clusters, 2) << name;
    EXPECT_LT(ink.Boxes, ink.Clusters) << name << ": the caption is drawn as boxes";
  }
  EXPECT_TRUE(run->Running());
}

TEST_F(DialogOnXvfb, TheChangeButtonShowsPressedAndReRollsTheBrushes) {
  using namespace std::chrono_literals;
  constexpr auto kGap = 150ms;
  const DialogShot first(x);
  std::this_thread::sleep_for(kGap);
  const DialogShot second(x);

  PointAt(kChange);
  x.PressButton();
  // Pressed in: the bevel's top-left corner turns from white to black.
  EXPECT_TRUE(WaitUntil([&] { return DialogShot(x).At(kChange.Left, kChange.Top) == 0; }));
  DialogShot(x).Keep("change-pressed");
  x.ReleaseButton();
  EXPECT_TRUE(WaitUntil([&] { return DialogShot(x).At(kChange.Left, kChange.Top) == kWhite; }));
  std::this_thread::sleep_for(100ms);
  const DialogShot third(x);
  std::this_thread::sleep_for(kGap);
  const DialogShot fourth(x);
  third.Keep("after-change");

  // Motion alone keeps the brushes' colours; a re-roll gives new ones.
  const double motionBefore = Likeness(PaintHistogram(first), PaintHistogram(second));
  const double motionAfter = Likeness(PaintHistogram(third), PaintHistogram(fourth));
  const double change = Likeness(PaintHistogram(second), PaintHistogram(third));
  EXPECT_LT(change, motionBefore);
  EXPECT_LT(change, motionAfter);
  EXPECT_TRUE(run->Running());
}

TEST_F(DialogOnXvfb, TheBackButtonEndsTheProgram) {
  PointAt(kOK);
  x.Click();
  EXPECT_EQ(run->WaitForExit(), 0);
  EXPECT_EQ(x.FindTitled(kSettingsTitle), 0u);
}

TEST_F(DialogOnXvfb, ACloseRequestEndsTheProgram) {
  x.SendCloseRequest(window);
  EXPECT_EQ(run->WaitForExit(), 0);
  EXPECT_EQ(x.FindTitled(kSettingsTitle), 0u);
}

TEST_F(DialogOnXvfb, ASecondCopyIsRefusedWhileItIsOpen) {
  ProgramRun second(kProgram, x.Name(), {"/c"});
  EXPECT_EQ(second.WaitForExit(), 0);
  EXPECT_TRUE(run->Running());
  EXPECT_EQ(x.FindTitled(kSettingsTitle), window);
}

// A resource check, not a speed assertion: the open dialog paints at most
// one frame per display refresh and waits in between, so it leaves the
// processor nearly idle: under a tenth of one core.  A build under the
// address and undefined-behaviour checkers pays about three times as much
// for each frame's dabs (measured: 9 to 11 % against 4 % here), so there
// the bound is a quarter of a core, which a loop that spins still breaks.
constexpr double kIdleShare = kCheckedBuild ? 0.25 : 0.10;
TEST_F(DialogOnXvfb, KeepsTheProcessorNearlyIdleWhileOpen) {
  using namespace std::chrono_literals;
  constexpr auto kSpan = 5s;
  const auto start = ProcessorTicks(run->Pid());
  const auto startTime = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(kSpan);
  const auto end = ProcessorTicks(run->Pid());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
  ASSERT_TRUE(start && end);
  const double used =
      static_cast<double>(*end - *start) / static_cast<double>(sysconf(_SC_CLK_TCK));
  std::cout << "processor time over " << seconds << " s: " << used << " s\n";
  EXPECT_LT(used / seconds, kIdleShare);
  EXPECT_TRUE(run->Running());
}

}  // namespace
}  // namespace lumivane
