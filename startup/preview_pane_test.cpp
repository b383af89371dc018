#include "startup/preview_pane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fake/fake_desktop.h"
#include "platform/jpeg_decoder.h"
#include "resources/preview_picture.h"
#include "startup/mode_dispatch.h"

namespace lumivane {
namespace {

using platform::fake::FakeDesktop;
using platform::fake::ProgramState;

constexpr std::uint32_t kWhite = 0x00FFFFFF;

// Main started with /p and the number of a host pane that stands at
// (300, 200) on the screen, the host's own position being of no concern to
// the pane inside it.
class PaneRun {
 public:
  PaneRun(std::int32_t width, std::int32_t height, std::int32_t twipsPerPixel = 15)
      : desktop_("", 1024, 768) {
    desktop_.SetTwipsPerPixel(twipsPerPixel, twipsPerPixel);
    host_ = desktop_.AddForeignWindow("host", {300, 200, 300 + width, 200 + height});
    desktop_.SetArgumentText("/p " + std::to_string(host_));
    desktop_.Start([&] { Main(desktop_, module_); });
    pane_ = desktop_.WindowTitled(kPreviewTitle);
  }

  FakeDesktop& Desktop() { return desktop_; }
  platform::WindowHandle Host() const { return host_; }
  platform::WindowHandle Pane() const { return pane_; }
  platform::Window& Window() { return desktop_.FindForm<Lumivane_R>()->Window(); }

 private:
  FakeDesktop desktop_;
  ModuleVariables module_;
  platform::WindowHandle host_ = 0;
  platform::WindowHandle pane_ = 0;
};

const platform::DecodedImage& Preview() {
  static const platform::DecodedImage image = [] {
    auto decoded = platform::DecodeJpeg(resources::PreviewJpeg());
    return decoded ? *decoded : platform::DecodedImage{};
  }();
  return image;
}

// The number of pixels of the pane's screen that are not what the host
// should see: the picture at its own size from the top-left corner, cut off
// at the pane's edges, and white around it.
std::int64_t WrongPixels(const platform::ShownImage& screen) {
  const platform::DecodedImage& picture = Preview();
  std::int64_t wrong = 0;
  for (std::int32_t y = 0; y < screen.Height; ++y) {
    for (std::int32_t x = 0; x < screen.Width; ++x) {
      const bool inPicture = x < picture.Width && y < picture.Height;
      const std::uint32_t expected =
          inPicture ? picture.Pixels[static_cast<std::size_t>(y * picture.Width + x)] : kWhite;
      if (screen.At(x, y) != expected) ++wrong;
    }
  }
  return wrong;
}

TEST(PreviewPane, CoversTheHostAndShowsThePictureAtItsOwnSize) {
  ASSERT_EQ(Preview().Width, 152);
  ASSERT_EQ(Preview().Height, 112);
  struct Case {
    std::int32_t HostWidth, HostHeight, TwipsPerPixel;
    std::int32_t TwipsWide, TwipsHigh;  // the pane window's size
    float ImageWidth, ImageHeight;      // the image area, pixels
  };
  const std::vector<Case> cases = {
      {152, 112, 15, 2280, 1680, 152.0f, 112.0f},  // the picture fills the pane exactly
      {200, 150, 15, 3000, 2250, 200.0f, 150.0f},  // white right of and below it
      {100, 80, 15, 1500, 1200, 100.0f, 80.0f},    // cut off at the right and bottom
      {152, 112, 12, 1824, 1344, 152.0f, 112.0f},  // another screen scale
      {1, 1, 15, 15, 15, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.HostWidth) + "x" + std::to_string(c.HostHeight) + " at " +
                 std::to_string(c.TwipsPerPixel));
    PaneRun run(c.HostWidth, c.HostHeight, c.TwipsPerPixel);
    ASSERT_EQ(run.Desktop().State(), ProgramState::Running);
    ASSERT_NE(run.Pane(), 0);
    EXPECT_TRUE(run.Desktop().IsVisible(run.Pane()));
    EXPECT_EQ(run.Desktop().ParentOf(run.Pane()), run.Host());
    EXPECT_EQ(run.Window().Left(), 0);
    EXPECT_EQ(run.Window().Top(), 0);
    EXPECT_EQ(run.Window().Width(), c.TwipsWide);
    EXPECT_EQ(run.Window().Height(), c.TwipsHigh);
    const auto images = run.Desktop().ImagesOf(run.Pane());
    ASSERT_EQ(images.size(), 1U);
    EXPECT_EQ(images[0].Left, 0.0f);
    EXPECT_EQ(images[0].Top, 0.0f);
    EXPECT_EQ(images[0].Width, c.ImageWidth);
    EXPECT_EQ(images[0].Height, c.ImageHeight);
    const auto& screen = run.Desktop().Screen(run.Pane());
    EXPECT_EQ(screen.Width, c.HostWidth);
    EXPECT_EQ(screen.Height, c.HostHeight);
    EXPECT_EQ(WrongPixels(screen), 0);
  }
}

TEST(PreviewPane, BecomesAChildOfTheHostKeepingItsOtherStyleBits) {
  PaneRun run(152, 112);
  EXPECT_EQ(run.Desktop().WindowStyle(run.Pane()),
            platform::fake::kBorderlessFormStyle | platform::fake::kStyleChild);
  // The host's rectangle is read before the window exists, and the window is
  // a child before it is sized and shown.
  const auto& calls = run.Desktop().Calls();
  const auto at = [&](const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) - calls.begin();
  };
  const std::string host = std::to_string(run.Host());
  const std::string pane = std::to_string(run.Pane());
  const auto rect = at("GetWindowRect(" + host + ")");
  const auto create = at("CreateForm(\"Preview Window\")");
  const auto child = at("MakeChildOf(" + pane + ", " + host + ")");
  ASSERT_LT(child, static_cast<std::ptrdiff_t>(calls.size()));
  EXPECT_LT(rect, create);
  EXPECT_LT(create, child);
}

TEST(PreviewPane, HostsBeyondTheSixteenBitTwipLimitKeepTheLargestCount) {
  // 2185 pixels are 32775 twips, one step past the limit; a wrapped count
  // would be negative and leave the pane without area.
  for (const std::int32_t side : {2185, 5000}) {
    PaneRun run(side, side);
    ASSERT_EQ(run.Desktop().State(), ProgramState::Running);
    const auto images = run.Desktop().ImagesOf(run.Pane());
    ASSERT_EQ(images.size(), 1U);
    EXPECT_EQ(images[0].Width, static_cast<float>(32767.0 / 15.0)) << side;
    EXPECT_EQ(images[0].Height, static_cast<float>(32767.0 / 15.0)) << side;
    const auto& screen = run.Desktop().Screen(run.Pane());
    EXPECT_EQ(screen.Width, 2184) << side;
    EXPECT_EQ(WrongPixels(screen), 0) << side;
  }
}

TEST(PreviewPane, AParentThatNamesNoWindowEndsAtOnce) {
  for (const std::string arguments : {"/p", "/p 0", "/p 12345", "/p abc", "/p -1"}) {
    FakeDesktop desktop(arguments);
    ModuleVariables module;
    desktop.Start([&] { Main(desktop, module); });
    EXPECT_EQ(desktop.State(), ProgramState::EndCalled) << arguments;
    EXPECT_EQ(desktop.CountCalls("CreateForm"), 0) << arguments;
  }
}

TEST(PreviewPane, TheProgramEndsWhenTheHostGoes) {
  PaneRun run(152, 112);
  run.Desktop().DispatchEvents();
  ASSERT_EQ(run.Desktop().State(), ProgramState::Running);
  run.Desktop().DestroyWindow(run.Host());
  run.Desktop().DispatchEvents();
  EXPECT_FALSE(run.Desktop().IsLoaded(run.Pane()));
  EXPECT_EQ(run.Desktop().State(), ProgramState::NoWindowLeft);
}

TEST(PreviewPane, ACloseRequestUnloadsItAfterPostingAnotherToItself) {
  PaneRun run(152, 112);
  run.Desktop().PostCloseRequest(run.Pane());
  run.Desktop().DispatchEvents();
  EXPECT_EQ(run.Desktop().CountCalls("PostCloseRequest(" + std::to_string(run.Pane()) + ")"), 1);
  EXPECT_FALSE(run.Desktop().IsLoaded(run.Pane()));
  EXPECT_EQ(run.Desktop().State(), ProgramState::NoWindowLeft);
}

TEST(PreviewPane, AWindowThatCannotBeMadeLeavesNothingLoaded) {
  FakeDesktop desktop;
  const auto host = desktop.AddForeignWindow("host", {0, 0, 152, 112});
  desktop.SetArgumentText("/p " + std::to_string(host));
  desktop.FailNextForm();
  ModuleVariables module;
  desktop.Start([&] { Main(desktop, module); });
  EXPECT_EQ(desktop.State(), ProgramState::NoWindowLeft);
  EXPECT_EQ(desktop.CountCalls("MakeChildOf"), 0);
}

}  // namespace
}  // namespace lumivane
