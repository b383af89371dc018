/*
 * Works on the records of a fake window: looks controls up by name, turns a press and a release
 * into a click, and copies pictures into the window's pixels. The press state lives in the
 * window's form and holds an index into Controls, so that list must keep its order between press
 * and release.
 */
#include "platform/fake/fake_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lumivane::platform::fake {

namespace {

// Whole pixels of an image control's edge, halves to even; far-off values
// are held where they cannot overflow.
[[nodiscard]] std::int64_t EdgePixel(float value) noexcept {
  // std::clamp passes NaN through, and lrint has no defined result for it.
  if (std::isnan(value)) return 0;
  return static_cast<std::int64_t>(std::lrint(std::clamp(static_cast<double>(value), -1e9, 1e9)));
}

void DrawImage(const DecodedImage& picture, const ImageBounds& bounds, ShownImage& screen) {
  const std::int64_t left = EdgePixel(bounds.Left);
  const std::int64_t top = EdgePixel(bounds.Top);
  // The picture keeps its own size and is cut off at the control's edges.
  const std::int64_t columns = std::min<std::int64_t>(picture.Width, EdgePixel(bounds.Width));
  const std::int64_t rows = std::min<std::int64_t>(picture.Height, EdgePixel(bounds.Height));
  for (std::int64_t y = 0; y < rows; ++y) {
    const std::int64_t screenY = top + y;
    if (screenY < 0 || screenY >= screen.Height) continue;
    for (std::int64_t x = 0; x < columns; ++x) {
      const std::int64_t screenX = left + x;
      if (screenX < 0 || screenX >= screen.Width) continue;
      screen.Pixels[static_cast<std::size_t>(screenY * screen.Width + screenX)] =
          picture.Pixels[static_cast<std::size_t>(y * picture.Width + x)];
    }
  }
}

}  // namespace

std::optional<std::size_t> FindControl(const WindowRecord& window, std::string_view name) noexcept {
  for (std::size_t i = 0; i < window.Controls.size(); ++i) {
    if (window.Controls[i].Place.Name == name) return i;
  }
  return std::nullopt;
}

const BoxRecord* FindBox(const WindowRecord& window, std::string_view name) noexcept {
  for (const auto& box : window.Boxes) {
    if (box->Place.Control.Name == name) return box.get();
  }
  return nullptr;
}

void PressControl(WindowRecord& window, std::string_view name) {
  if (const auto control = FindControl(window, name)) window.Form.Press.Press(*control);
}

void ReleaseControl(WindowRecord& window, std::string_view name, bool inside) {
  const auto control = FindControl(window, name);
  // A press on one control and a release on another leaves the first one held.
  if (!control || window.Form.Press.Held() != control) return;
  // Release names a control only when it counts as clicked, and only then is the click raised.
  if (const auto clicked = window.Form.Press.Release(inside)) {
    RaiseClick(window.Form, window.Controls[*clicked].Place.Name);
  }
}

void DrawImageControls(WindowRecord& window) {
  // Drawn in list order, so a later picture covers an earlier one where they overlap.
  for (const ImagePlacement& placed : window.Images) {
    if (placed.Image) DrawImage(*placed.Image, placed.Place, window.Image);
  }
}

}  // namespace lumivane::platform::fake
