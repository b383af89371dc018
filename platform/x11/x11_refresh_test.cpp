// What a refresh of changed areas shows on a real X server (Xvfb): dabs
// painted by the engine, whose boxes the surface notes, and everything the
// window itself does to the screen behind the picture's back.

// Xlib's None and Bool would stand for names in the test framework's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#undef None
#undef Bool

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <utility>

#include "engine/dab_painter.h"
#include "engine/pixel_surface.h"
#include "platform/x11/testing/xvfb_session.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_picture.h"
#include "platform/x11/x11_pixel_format.h"
#include "program/surface_attachment.h"

namespace lumivane::platform::x11 {
namespace {

using testing::WaitUntil;
using testing::XvfbSession;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A borderless window over the whole screen with an engine surface on it.
class RefreshOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(x.Failed()) << x.Why();
    std::string why;
    desktop = X11Desktop::Open("/s", why, x.Name());
    ASSERT_TRUE(desktop);
  }

  // Shows the form over the whole screen, with a picture box 200 x 150
  // pixels at (10, 10) where asked (inside its border 196 x 146 at
  // (12, 12)).
  void ShowForm(bool withBox) {
    FormDesign design;
    design.Title = "Refreshed";
    design.Border = false;
    if (withBox) {
      design.PictureBoxes.push_back(
          {.Name = "Box", .Bounds = {150, 150, 3000, 2250}, .BackColour = 0x808080});
    }
    window = desktop->CreateForm(design, {});
    ASSERT_TRUE(window);
    window->SetSize(desktop->ScreenWidth(), desktop->ScreenHeight());
    window->MoveTo(0, 0);
    window->Show();
    ASSERT_TRUE(WaitUntil([&] { return x.Viewable(x.FindTitled("Refreshed")); }));
  }

  // The window's surface over the whole form.
  void ShowFormWithItsSurface() {
    ShowForm(false);
    AttachSurface(*desktop, *window, surface);
    ASSERT_EQ(surface.PixelCount, kWidth * kHeight);
  }

  // Dabs of every kind, size and softness: logged, or some of them.
  void Dabs(int count, bool logged = false) {
    std::uniform_real_distribution<float> draw(0.0f, 1.0f);
    for (int n = 0; n < count; ++n) {
      BrushState& b = painter.Brush;
      b.Kind = static_cast<std::int16_t>(rng() % 3);
      b.Alpha = static_cast<std::uint8_t>(rng() | 0x40);
      b.Size = draw(rng) * 65.0f + 5.0f;
      b.EdgeFactor = draw(rng) * 5.0f + 0.8f;
      b.Ring = rng() % 2 ? kOn : kOff;
      b.RingFactor = 2.0f * draw(rng);
      b.LogSpans = logged || rng() % 4 == 0 ? kOn : kOff;
      b.Red = static_cast<std::uint8_t>(rng());
      b.Green = static_cast<std::uint8_t>(rng());
      b.Blue = static_cast<std::uint8_t>(rng());
      painter.StampDab(surface, draw(rng) * (kWidth + 40.0f) - 20.0f,
                       draw(rng) * (kHeight + 40.0f) - 20.0f);
    }
  }

  void Smear(int blocks) {
    for (int block = 0; block < blocks; ++block) {
      const auto at = [&](int below) { return static_cast<std::int32_t>(rng() % below); };
      const std::int32_t sx = at(kWidth - 64);
      const std::int32_t sy = at(kHeight - 64);
      window->BitBlt(sx + at(3) - 1, sy + at(3) - 1, 64, 64, sx, sy);
      desktop->Yield();
    }
    // Yields send what they hold once a millisecond.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    desktop->Yield();
  }

  // The pixels that differ between the screen, from (left, top) on, and the
  // surface.
  int Differences(int left = 0, int top = 0) {
    // A box's refresh goes out with the desktop's next flush: the server has
    // drawn what the desktop sent once this round trip is back.
    desktop->WaitForServer();
    XSync(x.Connection(), False);
    int width = 0;
    int height = 0;
    const auto screen = x.Screenshot(width, height);
    if (width != kWidth || height != kHeight || left + surface.Width > width ||
        top + surface.Height > height) {
      return -1;
    }
    int differing = 0;
    for (int row = 0; row < surface.Height; ++row) {
      for (int column = 0; column < surface.Width; ++column) {
        const std::uint32_t shown =
            screen[static_cast<std::size_t>((top + row) * kWidth + left + column)];
        const std::uint32_t painted = surface.PixelValues[static_cast<std::size_t>(
            (surface.Height - 1 - row) * surface.Width + column)];
        differing += shown != (painted & 0xFFFFFF) ? 1 : 0;
      }
    }
    return differing;
  }

  XvfbSession x{kWidth, kHeight};
  std::unique_ptr<X11Desktop> desktop;
  std::unique_ptr<Window> window;
  PixelSurface surface;
  DabPainter painter;
  std::mt19937 rng{2024};
};

TEST_F(RefreshOnXvfb, TheScreenIsTheSurfaceAfterEveryRefreshOfWhatChanged) {
  ShowFormWithItsSurface();
  FillSurface(surface, 255, 255, 255);
  RefreshSurface(*window, surface);
  EXPECT_EQ(Differences(), 0) << "the first refresh";

  for (int batch = 0; batch < 6; ++batch) {
    Dabs(40);
    RefreshSurface(*window, surface);
    EXPECT_EQ(Differences(), 0) << "batch " << batch;
    RestoreSpans(surface);
    RefreshSurface(*window, surface);
    EXPECT_EQ(Differences(), 0) << "the logged dabs of batch " << batch << " restored";
  }

  // Block copies move the screen alone: the next refresh shows all of it,
  // though the surface noted nothing.
  Smear(40);
  ASSERT_GT(Differences(), 0) << "the smear moved nothing";
  RefreshSurface(*window, surface);
  EXPECT_EQ(Differences(), 0) << "a smear, nothing painted";

  Smear(40);
  FillSurface(surface, 255, 255, 255);
  Dabs(40);
  RefreshSurface(*window, surface);
  EXPECT_EQ(Differences(), 0) << "a smear, a clear and a batch";

  // Another window over ours and gone: the exposure shows the picture
  // again, and the refresh after it the batch painted meanwhile.
  Dabs(10);
  const ::Window cover = XCreateSimpleWindow(x.Connection(), x.Root(), 20, 20, 150, 100, 0, 0, 0);
  XMapWindow(x.Connection(), cover);
  XSync(x.Connection(), False);
  XDestroyWindow(x.Connection(), cover);
  XSync(x.Connection(), False);
  ASSERT_TRUE(WaitUntil([&] {
    desktop->Yield();
    Dabs(1);
    RefreshSurface(*window, surface);
    return Differences() == 0;
  }));

  AttachSurface(*desktop, *window, surface);
  FillSurface(surface, 0x33, 0x66, 0x99);
  Dabs(20);
  RefreshSurface(*window, surface);
  EXPECT_EQ(Differences(), 0) << "a new picture";
}

TEST_F(RefreshOnXvfb, APictureBoxShowsItsSurfaceAfterEveryRefreshOfWhatChanged) {
  ShowForm(true);
  PictureBox* box = window->FindPictureBox("Box");
  ASSERT_NE(box, nullptr);
  AttachSurface(*desktop, *box, surface);
  ASSERT_EQ(surface.Width, 196);
  ASSERT_EQ(surface.Height, 146);
  FillSurface(surface, 255, 255, 255);
  RefreshSurface(*box, surface);
  EXPECT_EQ(Differences(12, 12), 0) << "the first refresh";
  for (int frame = 0; frame < 6; ++frame) {
    // As the dialog's preview paints a frame: logged dabs, the refresh, the
    // restore that the next frame's refresh shows.
    Dabs(20, true);
    RefreshSurface(*box, surface);
    EXPECT_EQ(Differences(12, 12), 0) << "frame " << frame;
    RestoreSpans(surface);
  }
  RefreshSurface(*box, surface);
  EXPECT_EQ(Differences(12, 12), 0) << "the last frame restored";

  // A new picture of the same size shows whole, though nothing was noted.
  box->SetPicture(desktop->CreateSurfacePicture(196, 146));
  ASSERT_NE(box->CurrentPicture(), nullptr);
  const std::span<std::uint32_t> fresh = box->CurrentPicture()->Bits();
  std::fill(fresh.begin(), fresh.end(), 0x336699u);
  ASSERT_TRUE(BindSurface(surface, fresh, 196, 146));
  ClearChangedArea(surface.Changes);
  RefreshSurface(*box, surface);
  EXPECT_EQ(Differences(12, 12), 0) << "a new picture";
}

TEST_F(RefreshOnXvfb, PaintsOnTheSurfaceWaitForARefresh) {
  ShowFormWithItsSurface();
  FillSurface(surface, 255, 255, 255);
  RefreshSurface(*window, surface);
  Dabs(30);
  EXPECT_GT(Differences(), 0) << "dabs showed before any refresh";
  RefreshSurface(*window, surface);
  EXPECT_EQ(Differences(), 0);
}

// A picture larger than its staging block, shown box by box through it,
// shared with the server and sent over the connection alike: more boxes at
// once than the block holds, and one box larger than it.
TEST_F(RefreshOnXvfb, TheScreenAfterEachRefreshIsExactlyThePicture) {
  ShowForm(false);
  const int w = 320;
  const int h = 240;
  window->SetPicture(desktop->CreateSurfacePicture(w, h));
  ASSERT_NE(window->CurrentPicture(), nullptr);
  const std::span<std::uint32_t> bits = window->CurrentPicture()->Bits();
  const auto fill = [&](std::uint32_t colour) { std::fill(bits.begin(), bits.end(), colour); };
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  // A box of a random colour somewhere, as a dab changes one.
  const auto dab = [&] {
    const std::uint32_t left = next(w - 20);
    const std::uint32_t bottom = next(h - 20);
    const std::uint32_t colour = next(0x1000000);
    for (std::uint32_t row = bottom; row < bottom + 1 + next(19); ++row) {
      for (std::uint32_t column = left; column < left + 1 + next(19); ++column) {
        bits[row * w + column] = colour;
      }
    }
  };
  const auto showsPicture = [&] {
    XSync(x.Connection(), False);
    int width = 0;
    int height = 0;
    const auto screen = x.Screenshot(width, height);
    if (width != w || height != h) return false;
    for (int row = 0; row < h; ++row) {
      for (int column = 0; column < w; ++column) {
        if (screen[static_cast<std::size_t>(row * w + column)] !=
            (bits[static_cast<std::size_t>((h - 1 - row) * w + column)] & 0xFFFFFF)) {
          return false;
        }
      }
    }
    return true;
  };
  ASSERT_TRUE(WaitUntil([&] { return x.Viewable(x.FindTitled("Refreshed")); }));

  fill(0xFFFFFF);
  window->Refresh();
  EXPECT_TRUE(showsPicture()) << "the first refresh";
  for (int batch = 0; batch < 5; ++batch) {
    for (int i = 0; i < 30; ++i) dab();
    window->Refresh();
    EXPECT_TRUE(showsPicture()) << "batch " << batch;
  }

  const std::vector<std::uint32_t> kept(bits.begin(), bits.end());
  dab();
  std::copy(kept.begin(), kept.end(), bits.begin());
  window->Refresh();
  EXPECT_TRUE(showsPicture()) << "a change undone before the refresh";

  for (int i = 0; i < 30; ++i) dab();
  window->Refresh();
  for (int block = 0; block < 20; ++block) {
    window->BitBlt(static_cast<std::int32_t>(next(200)), static_cast<std::int32_t>(next(200)), 64,
                   64, static_cast<std::int32_t>(next(200)), static_cast<std::int32_t>(next(200)));
  }
  window->Refresh();
  EXPECT_TRUE(showsPicture()) << "block copies on the screen, the picture unchanged";
  for (int block = 0; block < 20; ++block) {
    for (int i = 0; i < 5; ++i) dab();
    window->Refresh();
    window->BitBlt(static_cast<std::int32_t>(next(200)), static_cast<std::int32_t>(next(200)), 64,
                   64, static_cast<std::int32_t>(next(200)), static_cast<std::int32_t>(next(200)));
    desktop->Yield();
  }
  fill(0xFFFFFF);
  for (int i = 0; i < 30; ++i) dab();
  window->Refresh();
  EXPECT_TRUE(showsPicture()) << "a smear, a clear and a batch";

  // Another program's window over it, gone again: the server exposes what
  // it covered.
  const ::Window cover =
      XCreateSimpleWindow(x.Connection(), x.Root(), 20, 20, 100, 80, 0, 0, 0xFFFFFF);
  XMapWindow(x.Connection(), cover);
  XSync(x.Connection(), False);
  XDestroyWindow(x.Connection(), cover);
  XSync(x.Connection(), False);
  desktop->Yield();
  for (int i = 0; i < 30; ++i) dab();
  window->Refresh();
  EXPECT_TRUE(showsPicture()) << "an exposure";

  window->SetPicture(desktop->CreateSurfacePicture(w, h));
  ASSERT_NE(window->CurrentPicture(), nullptr);
  const std::span<std::uint32_t> fresh = window->CurrentPicture()->Bits();
  std::fill(fresh.begin(), fresh.end(), 0x336699);
  window->Refresh();
  XSync(x.Connection(), False);
  int width = 0;
  int height = 0;
  const auto screen = x.Screenshot(width, height);
  EXPECT_EQ(screen, std::vector<std::uint32_t>(screen.size(), 0x336699)) << "a new picture";
}

// What a colour shows as on a screen whose channels have the masks: each
// 8-bit channel v rounded to (v * max + 127) / 255 of the channel's levels,
// read back as eight bits the way the screenshots read them.
[[nodiscard]] std::uint32_t Shown(std::uint32_t colour, const Visual& visual) {
  std::uint32_t shown = 0;
  for (const auto& [mask, place] :
       {std::pair{visual.red_mask, 16U}, std::pair{visual.green_mask, 8U},
        std::pair{visual.blue_mask, 0U}}) {
    unsigned long max = mask;
    while ((max & 1UL) == 0) max >>= 1U;
    const unsigned long v = (colour >> place) & 0xFFU;
    const unsigned long level = (v * max + 127) / 255;
    shown |= static_cast<std::uint32_t>((level * 255 + max / 2) / max) << place;
  }
  return shown;
}

class PictureStaging : public ::testing::TestWithParam<int> {};

TEST_P(PictureStaging, EveryBoxShowsTheRightWayUpInTheScreensFormatWhateverTheBlockHolds) {
  constexpr int kPictureWidth = 1000;
  constexpr int kPictureHeight = 500;  // twice the staging block's pixels
  const int depth = GetParam();
  XvfbSession x{kPictureWidth, kPictureHeight, depth};
  ASSERT_FALSE(x.Failed()) << x.Why();
  Display* display = x.Connection();
  Visual* visual = DefaultVisual(display, DefaultScreen(display));
  ASSERT_EQ(DefaultDepth(display, DefaultScreen(display)), depth);
  const auto format = PixelFormat::Of(display, visual, depth);
  ASSERT_TRUE(format);
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared" : "over the connection");
    const ::Window window =
        XCreateSimpleWindow(display, x.Root(), 0, 0, kPictureWidth, kPictureHeight, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    const auto picture =
        X11Picture::Create(display, visual, *format, kPictureWidth, kPictureHeight, shared);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->Shared(), shared);
    const std::span<std::uint32_t> bits = picture->Bits();
    std::mt19937 rng(shared ? 5 : 6);
    for (std::uint32_t& pixel : bits) pixel = rng() & 0xFFFFFF;
    const GC gc = DefaultGC(display, DefaultScreen(display));
    // Forty boxes of up to 200 x 100, then the whole picture in one.
    for (int k = 0; k < 40; ++k) {
      const auto left = static_cast<std::int32_t>(rng() % 800);
      const auto top = static_cast<std::int32_t>(rng() % 400);
      picture->Present(window, gc,
                       {left, top, left + 1 + static_cast<std::int32_t>(rng() % 200),
                        top + 1 + static_cast<std::int32_t>(rng() % 100)});
    }
    XSync(display, False);
    int width = 0;
    int height = 0;
    const auto boxes = x.WindowPixels(window, width, height);
    picture->Present(window, gc, {0, 0, kPictureWidth, kPictureHeight});
    XSync(display, False);
    const auto whole = x.WindowPixels(window, width, height);
    ASSERT_EQ(width, kPictureWidth);
    ASSERT_EQ(height, kPictureHeight);
    int wrong = 0;
    int shownByBoxes = 0;
    for (int row = 0; row < kPictureHeight; ++row) {
      for (int column = 0; column < kPictureWidth; ++column) {
        const std::uint32_t painted = Shown(
            bits[static_cast<std::size_t>((kPictureHeight - 1 - row) * kPictureWidth + column)],
            *visual);
        const auto at = static_cast<std::size_t>(row * kPictureWidth + column);
        wrong += whole[at] != painted ? 1 : 0;
        // Where the boxes showed anything, it is the picture's pixel.
        if (boxes[at] != 0) {
          ++shownByBoxes;
          wrong += boxes[at] != painted ? 1 : 0;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(shownByBoxes, kPictureWidth * kPictureHeight / 10);
    XDestroyWindow(display, window);
  }
}

// 24 bits as the pictures hold them, and the 5-6-5 and 5-5-5 of smaller
// screens.
INSTANTIATE_TEST_SUITE_P(Depths, PictureStaging, ::testing::Values(24, 16, 15),
                         [](const ::testing::TestParamInfo<int>& depth) {
                           return "Depth" + std::to_string(depth.param);
                         });

}  // namespace
}  // namespace lumivane::platform::x11
