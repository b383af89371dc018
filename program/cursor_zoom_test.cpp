/*
 * Plays both zooms on a fake desktop and checks their rectangles through the text of the logged
 * calls, first with a placed window and then with an unloaded one.
 */
#include "program/cursor_zoom.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/fake/fake_desktop.h"

namespace lumivane {
namespace {

using platform::fake::FakeDesktop;

TEST(CursorZoom, RunsBetweenTheRecordedPointAndTheWindow) {
  FakeDesktop desktop("/c", 800, 600);
  ModuleVariables module;
  module.intCursorX = 500;
  module.intCursorY = -3;
  std::unique_ptr<platform::Window> window;
  desktop.Start([&] {
    platform::FormDesign design;
    design.Title = "w";
    window = desktop.CreateForm(design, {});
    window->SetSize(1500, 750);  // 100 x 50 pixels
    window->MoveTo(150, 300);    // at (10, 20)
    ZoomFromCursor(desktop, module, *window);
    ZoomToCursor(desktop, module, *window);
  });
  const std::string h = std::to_string(window->Handle());
  // Right and bottom are exclusive edges: 10 + 100 = 110 and 20 + 50 = 70. The two directions log
  // different texts, so each is counted once.
  EXPECT_EQ(
      desktop.CountCalls("AnimateCaptionZoom(" + h + ", (500, -3, 500, -3) -> (10, 20, 110, 70))"),
      1);
  EXPECT_EQ(
      desktop.CountCalls("AnimateCaptionZoom(" + h + ", (10, 20, 110, 70) -> (500, -3, 500, -3))"),
      1);
  // A window the desktop no longer knows: from and to an empty rectangle at (0, 0).
  window->Unload();
  ZoomToCursor(desktop, module, *window);
  // The earlier calls stay in the log but carry another rectangle, so they do not add to this
  // count.
  EXPECT_EQ(desktop.CountCalls("AnimateCaptionZoom(" + h + ", (0, 0, 0, 0) -> (500, -3, 500, -3))"),
            1);
}

}  // namespace
}  // namespace lumivane
