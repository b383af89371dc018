/*
 * Both zooms pair the recorded point with the window's rectangle and hand the two to the
 * platform's caption animation, swapping only which one comes first.
 */
#include "program/cursor_zoom.h"

namespace lumivane {

namespace {

// Left equals right and top equals bottom, so a recorded (500, -3) becomes (500, -3, 500, -3),
// with the sign kept.
[[nodiscard]] platform::ScreenRect RecordedPoint(const ModuleVariables& module) noexcept {
  return {module.intCursorX, module.intCursorY, module.intCursorX, module.intCursorY};
}

}  // namespace

void ZoomFromCursor(platform::Platform& platform, const ModuleVariables& module,
                    platform::Window& window) {
  const platform::ScreenRect from = RecordedPoint(module);
  const platform::ScreenRect to =
      platform.WindowRect(window.Handle()).value_or(platform::ScreenRect{});
  platform.AnimateCaptionZoom(window, {from, to});
}

void ZoomToCursor(platform::Platform& platform, const ModuleVariables& module,
                  platform::Window& window) {
  const platform::ScreenRect from =
      platform.WindowRect(window.Handle()).value_or(platform::ScreenRect{});
  const platform::ScreenRect to = RecordedPoint(module);
  platform.AnimateCaptionZoom(window, {from, to});
}

}  // namespace lumivane
