/*
 * Joins the outputs' rectangles into one bounding rectangle with one scale, then uses that layout
 * to turn an output's rectangle or a point on its surface into picture pixels. The sums of the
 * layout run in 64 bits and are narrowed only after the size check.
 */
#include "platform/wayland/wayland_output_layout.h"

#include <algorithm>
#include <cmath>

namespace lumivane::platform::wayland {

std::optional<OutputLayout> LayOutOutputs(std::span<const OutputPlace> outputs) {
  bool any = false;
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t right = 0;
  std::int64_t bottom = 0;
  std::int32_t scale = 1;
  for (const OutputPlace& output : outputs) {
    // Skipped before its scale is read, so an output without a size cannot raise the picture's
    // scale.
    if (output.Width <= 0 || output.Height <= 0) continue;
    const std::int64_t outputRight = std::int64_t{output.X} + output.Width;
    const std::int64_t outputBottom = std::int64_t{output.Y} + output.Height;
    // The first output with a size sets the edges outright; starting from 0 would pull the origin
    // into a layout that lies away from it.
    left = any ? std::min<std::int64_t>(left, output.X) : output.X;
    top = any ? std::min<std::int64_t>(top, output.Y) : output.Y;
    right = any ? std::max(right, outputRight) : outputRight;
    bottom = any ? std::max(bottom, outputBottom) : outputBottom;
    scale = std::max(scale, output.Scale);
    any = true;
  }
  if (!any) return std::nullopt;
  const std::int64_t width = right - left;
  const std::int64_t height = bottom - top;
  if (width * scale > kLargestPictureSide || height * scale > kLargestPictureSide) {
    return std::nullopt;
  }
  OutputLayout layout;
  layout.Logical = {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                    static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
  layout.Scale = scale;
  return layout;
}

PixelRect PictureArea(const OutputLayout& layout, const OutputPlace& output) noexcept {
  return {(output.X - layout.Logical.Left) * layout.Scale,
          (output.Y - layout.Logical.Top) * layout.Scale, output.Width * layout.Scale,
          output.Height * layout.Scale};
}

float PicturePixel(const OutputLayout& layout, std::int32_t outputOrigin, std::int32_t layoutOrigin,
                   double surfaceCoordinate) noexcept {
  // Outputs at -800 and 0, scale 2: 10.25 on the second is (800 + 10.25) * 2 = 1620.5, so pixel
  // 1620.
  const double logical = static_cast<double>(outputOrigin - layoutOrigin) + surfaceCoordinate;
  return static_cast<float>(std::floor(logical * layout.Scale));
}

}  // namespace lumivane::platform::wayland
