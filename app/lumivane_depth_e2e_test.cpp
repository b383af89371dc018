// The programs on X screens of fewer colours than the pictures hold: at 16
// and 15 bits every picture shows with each channel rounded to the
// screen's levels (the saver's dabs on white, the pane's picture, the
// dialog's gradient and preview, the hack on the root); at 8 bits, where a
// screen has no true colour, each program refuses with its reason and
// status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/testing/dialog_host.h"
#include "app/testing/dialog_screen.h"
#include "app/testing/e2e_constants.h"
#include "platform/jpeg_decoder.h"
#include "platform/x11/testing/xvfb_session.h"
#include "resources/preview_picture.h"

// After the test framework: Xlib's None and Bool would stand for its names.
#include <X11/Xlib.h>

namespace lumivane {
namespace {

using namespace e2e;
using platform::x11::testing::ProgramOutcome;
using platform::x11::testing::ProgramRun;
using platform::x11::testing::RunToTheEnd;
using platform::x11::testing::SavePng;
using platform::x11::testing::WaitUntil;
using platform::x11::testing::WindowId;
using platform::x11::testing::XvfbSession;

constexpr const char* kPaneTitle = "Preview Window";
// Whether the program was built with the Wayland desktop, tried before X11.
constexpr bool kWithWayland = LUMIVANE_WITH_WAYLAND != 0;

// The screen's channel masks, red, green and blue.
struct Masks {
  unsigned long Red = 0;
  unsigned long Green = 0;
  unsigned long Blue = 0;
};

[[nodiscard]] Masks MasksOf(const XvfbSession& x) {
  const Visual* visual = DefaultVisual(x.Connection(), DefaultScreen(x.Connection()));
  return {visual->red_mask, visual->green_mask, visual->blue_mask};
}

// What a colour shows as on the screen: each 8-bit channel v rounded to
// (v * max + 127) / 255 of the channel's max levels, read back as eight
// bits the way the screenshots read them.
[[nodiscard]] std::uint32_t Shown(std::uint32_t colour, const Masks& masks) {
  std::uint32_t shown = 0;
  const std::array<std::pair<unsigned long, unsigned>, 3> channels = {
      {{masks.Red, 16U}, {masks.Green, 8U}, {masks.Blue, 0U}}};
  for (const auto& [mask, place] : channels) {
    unsigned long max = mask;
    while ((max & 1UL) == 0) max >>= 1U;
    const unsigned long level = (((colour >> place) & 0xFFU) * max + 127) / 255;
    shown |= static_cast<std::uint32_t>((level * 255 + max / 2) / max) << place;
  }
  return shown;
}

void Keep(const std::vector<std::uint32_t>& pixels, int width, int height,
          const std::string& name) {
  std::filesystem::create_directories("e2e-screens");
  (void)SavePng("e2e-screens/" + name + ".png", pixels, width, height);
}

class OnAShallowScreen : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { ASSERT_FALSE(x.Failed()) << x.Why(); }

  [[nodiscard]] std::string Name(const std::string& what) const {
    return what + "-depth" + std::to_string(GetParam());
  }

  XvfbSession x{kScreenWidth, kScreenHeight, GetParam()};
  Masks masks = MasksOf(x);
};

TEST_P(OnAShallowScreen, TheSaverPaintsDabsOnWhiteInTheScreensLevels) {
  x.MovePointer(100, 100);
  ProgramRun run(kProgram, x.Name(), {"/s"});
  ASSERT_TRUE(WaitUntil([&] { return x.Viewable(x.FindTitled(kSaverTitle)); }));
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> screen;
  // The white canvas, with dabs on it.
  const auto whitePixels = [&] {
    return static_cast<int>(std::count(screen.begin(), screen.end(), kWhite));
  };
  ASSERT_TRUE(WaitUntil([&] {
    screen = x.Screenshot(width, height);
    return whitePixels() > width * height / 4 && PaintedPixels(screen, width, height) > 200;
  })) << "no dabs on white";
  Keep(screen, width, height, Name("saver"));
  // White stays white, and every pixel is one the screen's levels give.
  EXPECT_EQ(Shown(kWhite, masks), kWhite);
  int offLevel = 0;
  for (const std::uint32_t pixel : screen) offLevel += Shown(pixel, masks) != pixel ? 1 : 0;
  EXPECT_EQ(offLevel, 0);
  EXPECT_TRUE(run.Running());
}

TEST_P(OnAShallowScreen, ThePaneShowsItsPictureRoundedToTheScreensLevels) {
  constexpr int kHostWidth = 200;
  constexpr int kHostHeight = 150;
  const WindowId host = x.CreateHostWindow(50, 40, kHostWidth, kHostHeight);
  ProgramRun run(kProgram, x.Name(), {"/p", std::to_string(host)});
  ASSERT_TRUE(WaitUntil([&] { return x.Viewable(x.FindTitled(kPaneTitle)); }));
  const auto picture = platform::DecodeJpeg(resources::PreviewJpeg());
  ASSERT_TRUE(picture);
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> shown;
  int wrong = 0;
  EXPECT_TRUE(WaitUntil([&] {
    shown = x.WindowPixels(host, width, height);
    if (width != kHostWidth || height != kHostHeight) return false;
    wrong = 0;
    for (int py = 0; py < height; ++py) {
      for (int px = 0; px < width; ++px) {
        const bool inPicture = px < picture->Width && py < picture->Height;
        const std::uint32_t expected =
            inPicture
                ? Shown(picture->Pixels[static_cast<std::size_t>(py) * picture->Width + px], masks)
                : kWhite;
        wrong += shown[static_cast<std::size_t>(py) * width + px] != expected ? 1 : 0;
      }
    }
    return wrong == 0;
  })) << wrong
      << " pixels differ";
  Keep(shown, width, height, Name("pane"));
  x.DestroyWindow(host);
  EXPECT_EQ(run.WaitForExit(), 0);
}

TEST_P(OnAShallowScreen, TheDialogsGradientAndPreviewShowInTheScreensLevels) {
  using namespace dialog_screen;
  ProgramRun run(kProgram, x.Name(), {"/c"});
  WindowId dialog = 0;
  ASSERT_TRUE(WaitUntil([&] {
    dialog = x.FindTitled(kSettingsTitle);
    return dialog != 0 && x.Viewable(dialog);
  }));
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  // The preview runs: its white corner, and dabs on its centre line.
  ASSERT_TRUE(WaitUntil([&] {
    pixels = x.WindowPixels(dialog, width, height);
    if (width != kDialogWidth || height != kDialogHeight) return false;
    const auto at = [&](int px, int py) {
      return pixels[static_cast<std::size_t>(py) * width + px];
    };
    bool dabs = false;
    for (int py = kPreview.Top; py < kPreview.Top + kPreview.Height; ++py) {
      dabs = dabs || at(kCentreLine, py) != kWhite;
    }
    return at(kPreview.Left, kPreview.Top) == kWhite && dabs;
  })) << "no preview running";
  Keep(pixels, width, height, Name("dialog"));
  // Every row of the gradient in the margin left of the preview box.
  int wrongRows = 0;
  for (int row = 0; row < kDialogHeight; ++row) {
    const std::uint32_t expected = Shown(testing::DialogView::GradientRgb(row), masks);
    bool right = true;
    for (int column = 0; column < kPreview.Left - 4; ++column) {
      right = right && pixels[static_cast<std::size_t>(row) * width + column] == expected;
    }
    if (!right && wrongRows++ < 5) {
      ADD_FAILURE() << "row " << row << ": expected 0x" << std::hex << expected << ", shown 0x"
                    << pixels[static_cast<std::size_t>(row) * width];
    }
  }
  EXPECT_EQ(wrongRows, 0);
  EXPECT_TRUE(run.Running());
}

TEST_P(OnAShallowScreen, TheHackPaintsTheRoot) {
  ProgramRun run(LUMIVANE_HACK, x.Name(), {"-root"});
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> screen;
  EXPECT_TRUE(WaitUntil([&] {
    screen = x.Screenshot(width, height);
    return PaintedPixels(screen, width, height) > 200;
  })) << "no dabs on the root";
  Keep(screen, width, height, Name("hack"));
  EXPECT_TRUE(run.Running());
}

INSTANTIATE_TEST_SUITE_P(Depths, OnAShallowScreen, ::testing::Values(16, 15),
                         [](const ::testing::TestParamInfo<int>& depth) {
                           return "Depth" + std::to_string(depth.param);
                         });

TEST(OnAnEightBitScreen, EveryProgramRefusesWithItsReasonAndStatusOne) {
  XvfbSession x{kScreenWidth, kScreenHeight, 8};
  ASSERT_FALSE(x.Failed()) << x.Why();
  const WindowId host = x.CreateHostWindow(0, 0, 152, 112);
  const std::string reason =
      "the screen's colours are 8-bit PseudoColor, and lumivane needs TrueColor of 15 bits or "
      "more\n";
  const std::string program = kProgram;
  const std::string hack = LUMIVANE_HACK;
  // A build with the Wayland desktop tries it first, and tells why not:
  // there is no compositor for the saver, and the dialog and the pane are
  // not its to show.
  const std::string noDesktop = "lumivane: no desktop to run on\n";
  const std::string forSaver = kWithWayland ? "  wayland: WAYLAND_DISPLAY is not set\n" : "";
  const std::string forDialog = kWithWayland ? "  wayland: shows the full-screen saver only\n" : "";
  struct Case {
    std::string CommandLine;
    std::string Errors;
  };
  const Case cases[] = {
      {program + " /s", noDesktop + forSaver + "  x11: " + reason},
      {program + " /c", noDesktop + forDialog + "  x11: " + reason},
      {program + " /p " + std::to_string(host), noDesktop + forDialog + "  x11: " + reason},
      {hack + " -root", "lumivane-hack: " + reason},
      {hack + " -window-id " + std::to_string(host), "lumivane-hack: " + reason},
  };
  for (const Case& c : cases) {
    const ProgramOutcome outcome = RunToTheEnd(x.Name(), c.CommandLine);
    EXPECT_EQ(outcome.ExitStatus, 1) << c.CommandLine;
    EXPECT_EQ(outcome.Output, c.Errors) << c.CommandLine;
  }
  EXPECT_EQ(x.FindTitled(kSaverTitle), 0u);
}

}  // namespace
}  // namespace lumivane
