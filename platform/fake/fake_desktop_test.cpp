#include "platform/fake/fake_desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

#include "platform/testing/solid_jpeg.h"

namespace lumivane::platform::fake {
namespace {

// A window of width x height pixels on a desktop, made inside the run loop.
struct DesktopWithWindow {
  FakeDesktop Desktop{"/s", 8, 4};
  std::unique_ptr<Window> Win;

  explicit DesktopWithWindow(FormEvents events = {}) {
    Desktop.Start([&] {
      FormDesign design;
      design.Title = "w";
      Win = Desktop.CreateForm(design, std::move(events));
      Win->SetSize(Desktop.ScreenWidth(), Desktop.ScreenHeight());
      Win->Show();
    });
  }
  const ShownImage& Screen() const { return Desktop.Screen(Win->Handle()); }
};

TEST(FakeDesktop, RefreshShowsTheBottomUpPictureTopDown) {
  DesktopWithWindow d;
  auto picture = d.Desktop.CreateSurfacePicture(8, 4);
  ASSERT_NE(picture, nullptr);
  auto bits = picture->Bits();
  std::iota(bits.begin(), bits.end(), 0U);  // value = row * 8 + column, row 0 at the bottom
  d.Win->SetPicture(std::move(picture));
  d.Win->Refresh();
  EXPECT_EQ(d.Screen().At(0, 0), 24U);  // top-left: first pixel of the top row
  EXPECT_EQ(d.Screen().At(7, 3), 7U);   // bottom-right: last pixel of the bottom row
}

TEST(FakeDesktop, BitBltMovesScreenPixelsAndClipsAtTheEdges) {
  DesktopWithWindow d;
  auto picture = d.Desktop.CreateSurfacePicture(8, 4);
  auto bits = picture->Bits();
  std::iota(bits.begin(), bits.end(), 0U);
  d.Win->SetPicture(std::move(picture));
  d.Win->Refresh();
  const ShownImage before = d.Screen();
  // One pixel right and down, from a source that starts left of the window:
  // overlapping source and target copy as if through a buffer.
  d.Win->BitBlt(-1 + 1, -2 + 1, 256, 256, -1, -2);
  for (std::int32_t y = 0; y < 4; ++y) {
    for (std::int32_t x = 0; x < 8; ++x) {
      const bool moved = x >= 1 && y >= 1;
      EXPECT_EQ(d.Screen().At(x, y), moved ? before.At(x - 1, y - 1) : before.At(x, y))
          << x << "," << y;
    }
  }
  // The picture is not touched.
  EXPECT_EQ(d.Desktop.PictureOf(d.Win->Handle())->Width(), 8);
  d.Win->BitBlt(100, 100, 256, 256, 0, 0);  // wholly outside: nothing happens
  d.Win->BitBlt(-1000, 0, 256, 256, 2000, 0);
}

TEST(FakeDesktop, EndStopsTheProgramAndEveryLaterEntry) {
  int after = 0;
  FormEvents events;
  FakeDesktop* desktop = nullptr;
  events.MouseDown = [&](std::int16_t, std::int16_t, float, float) {
    desktop->End();
    ++after;  // never reached
  };
  DesktopWithWindow d(std::move(events));
  desktop = &d.Desktop;
  d.Desktop.PostMouseDown(d.Win->Handle(), 1, 0, 0.0f, 0.0f);
  d.Desktop.PostMouseDown(d.Win->Handle(), 1, 0, 0.0f, 0.0f);
  d.Desktop.DispatchEvents();
  EXPECT_EQ(d.Desktop.State(), ProgramState::EndCalled);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(d.Desktop.CountCalls("End"), 1);
  d.Desktop.DispatchEvents();
  d.Desktop.Tick();
  EXPECT_EQ(d.Desktop.CountCalls("End"), 1);
}

TEST(FakeDesktop, TicksNeverNestInsideAYield) {
  DesktopWithWindow d;
  int depth = 0;
  int deepest = 0;
  int ticks = 0;
  auto timer = d.Win->CreateTimer(1, [&] {
    ++ticks;
    deepest = std::max(deepest, ++depth);
    d.Desktop.PostTick();
    d.Desktop.Yield();
    --depth;
  });
  timer->SetEnabled(true);
  d.Desktop.Tick();
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(deepest, 1);
  timer->SetEnabled(false);
  d.Desktop.Tick();
  EXPECT_EQ(ticks, 1);
}

// A program that waits as the saver and the dialog do: frame after frame,
// or in a modal show, with a timer of 1 ms enabled.
struct WaitCase {
  const char* Name;
  bool Clocked;
  bool Modal;
  std::size_t Ticks;
};

TEST(FakeDesktop, TheClockedModeTicksOncePerShortestGapInEveryWait) {
  const std::vector<WaitCase> cases = {
      // The default: only the test delivers ticks.
      {"frames", false, false, 0},
      {"modal", false, true, 0},
      // 55 ms apart over the run's one second: at 55, 110, ... 990 ms.
      {"clocked frames", true, false, 18},
      {"clocked modal", true, true, 18},
  };
  for (const WaitCase& c : cases) {
    FakeDesktop desktop{"/s", 8, 4};
    desktop.SetClockedTicks(c.Clocked);
    std::vector<std::int64_t> times;
    std::unique_ptr<Window> window;
    std::unique_ptr<Timer> timer;
    desktop.Start([&] {
      FormDesign design;
      design.Title = "w";
      window = desktop.CreateForm(design, {});
      timer = window->CreateTimer(1, [&] { times.push_back(desktop.Now()); });
      timer->SetEnabled(true);
      if (c.Modal) {
        window->ShowModal();
        return;
      }
      window->Show();
      for (;;) desktop.WaitForNextFrame();
    });
    EXPECT_EQ(desktop.State(), ProgramState::Stopped) << c.Name;
    ASSERT_EQ(times.size(), c.Ticks) << c.Name;
    for (std::size_t i = 0; i < times.size(); ++i) {
      EXPECT_EQ(times[i], static_cast<std::int64_t>(i + 1) * kShortestTickGap) << c.Name;
    }
  }
}

TEST(FakeDesktop, AClockedTickNeverNestsInsideTheWaitsOfItsOwnHandler) {
  FakeDesktop desktop{"/s", 8, 4};
  desktop.SetClockedTicks(true);
  std::vector<std::int64_t> times;
  std::int64_t firstEnded = 0;
  int depth = 0;
  int deepest = 0;
  std::unique_ptr<Window> window;
  std::unique_ptr<Timer> timer;
  desktop.Start([&] {
    FormDesign design;
    design.Title = "w";
    window = desktop.CreateForm(design, {});
    timer = window->CreateTimer(1, [&] {
      times.push_back(desktop.Now());
      deepest = std::max(deepest, ++depth);
      // The first tick waits through several gaps, as the dialog's preview
      // loop waits inside its tick.
      if (times.size() == 1) {
        while (desktop.Now() < 4 * kShortestTickGap) desktop.WaitForNextFrame();
        firstEnded = desktop.Now();
      }
      --depth;
    });
    timer->SetEnabled(true);
    window->Show();
    for (;;) desktop.WaitForNextFrame();
  });
  EXPECT_EQ(deepest, 1);
  ASSERT_GE(times.size(), 3U);
  EXPECT_EQ(times[0], kShortestTickGap);
  // The ticks that fell due meanwhile come once, as soon as the handler is
  // done, and the grid the timer started on goes on.
  EXPECT_EQ(times[1], firstEnded);
  EXPECT_EQ(times[2], (firstEnded / kShortestTickGap + 1) * kShortestTickGap);
}

TEST(FakeDesktop, RegistryValuesLongerThanTheBufferFail) {
  FakeDesktop desktop;
  desktop.SetRegistryValue("k", "v", {kRegistryBinary, {1, 2, 3, 4, 5}});
  desktop.SetRegistryValue("k", "w", {kRegistryBinary, {9}});
  auto key = desktop.OpenCurrentUserKey("k");
  ASSERT_NE(key, nullptr);
  std::uint8_t buffer[4] = {7, 7, 7, 7};
  EXPECT_EQ(key->QueryValue("v", buffer), std::nullopt);
  EXPECT_EQ(buffer[0], 7);
  EXPECT_EQ(key->QueryValue("w", buffer), std::optional<std::size_t>(1));
  EXPECT_EQ(buffer[0], 9);
  EXPECT_EQ(buffer[1], 7);
  EXPECT_EQ(desktop.OpenCurrentUserKey("missing"), nullptr);
}

TEST(FakeDesktop, ScriptedDrawsComeFirstThenTheSeededGenerator) {
  FakeDesktop a;
  FakeDesktop b;
  a.ScriptDraws({0.25f, 0.5f});
  EXPECT_EQ(a.Rnd(), 0.25f);
  EXPECT_EQ(a.Rnd(), 0.5f);
  a.SetClock(100.5);
  b.SetClock(100.5);
  a.Randomize();
  b.Randomize();
  EXPECT_EQ(a.Rnd(), b.Rnd());
  EXPECT_EQ(a.DrawCount(), 3);
}

TEST(FakeDesktop, ImageControlsShowTheirPictureUncutOnlyInsideTheControl) {
  const auto jpeg = testing::SolidJpeg(6, 5, 0x00204080);
  const std::uint32_t colour = DecodeJpeg(jpeg)->Pixels[0];
  FakeDesktop desktop("", 100, 100);
  desktop.SetTwipsPerPixel(12, 10);
  std::unique_ptr<Window> win;
  desktop.Start([&] {
    FormDesign design;
    design.Title = "images";
    design.BackColour = 0x00FFFFFF;
    // Designed at (1, 2) pixels, 4 x 3 pixels: smaller than the picture.
    design.Images.push_back({"Img", 12, 20, 48, 30, jpeg});
    win = desktop.CreateForm(design, {});
    win->SetSize(10 * 12, 8 * 10);
  });
  const auto expect = [&](std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom) {
    const ShownImage& screen = desktop.Screen(win->Handle());
    ASSERT_EQ(screen.Width, 10);
    ASSERT_EQ(screen.Height, 8);
    for (std::int32_t y = 0; y < 8; ++y) {
      for (std::int32_t x = 0; x < 10; ++x) {
        const bool inside = x >= left && x < right && y >= top && y < bottom;
        EXPECT_EQ(screen.At(x, y), inside ? colour : 0x00FFFFFFU) << x << "," << y;
      }
    }
  };
  expect(1, 2, 5, 5);
  // A larger control shows the picture at its own size; moving it repaints.
  win->PlaceImage(0, 3.0f, 1.0f, 50.0f, 50.0f);
  expect(3, 1, 9, 6);
  // Past the window's edges the picture is cut off.
  win->PlaceImage(0, 7.0f, 6.0f, 50.0f, 50.0f);
  expect(7, 6, 10, 8);
}

TEST(FakeDesktop, AChildGainsTheChildBitKeepsTheRestAndGoesWithItsParent) {
  FakeDesktop desktop;
  const WindowHandle host = desktop.AddForeignWindow("host", {10, 20, 110, 70});
  std::unique_ptr<Window> bordered;
  std::unique_ptr<Window> borderless;
  desktop.Start([&] {
    FormDesign design;
    design.Title = "bordered";
    bordered = desktop.CreateForm(design, {});
    design.Title = "borderless";
    design.Border = false;
    borderless = desktop.CreateForm(design, {});
  });
  EXPECT_EQ(desktop.WindowRect(host)->Right, 110);
  EXPECT_EQ(desktop.WindowStyle(bordered->Handle()), kBorderedFormStyle);
  EXPECT_TRUE(desktop.MakeChildOf(*bordered, host));
  EXPECT_TRUE(desktop.MakeChildOf(*borderless, host));
  EXPECT_EQ(desktop.WindowStyle(bordered->Handle()), kBorderedFormStyle | kStyleChild);
  EXPECT_EQ(desktop.WindowStyle(borderless->Handle()), kBorderlessFormStyle | kStyleChild);
  EXPECT_EQ(desktop.ParentOf(borderless->Handle()), host);
  EXPECT_FALSE(desktop.MakeChildOf(*borderless, 12345));  // no such window
  EXPECT_EQ(desktop.ParentOf(borderless->Handle()), host);
  desktop.DestroyWindow(host);
  EXPECT_FALSE(desktop.IsLoaded(bordered->Handle()));
  EXPECT_FALSE(desktop.IsLoaded(borderless->Handle()));
  EXPECT_EQ(desktop.WindowRect(host), std::nullopt);
}

}  // namespace
}  // namespace lumivane::platform::fake
