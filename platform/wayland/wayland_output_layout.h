// How a compositor's outputs map onto the one picture of a full-screen
// form.  The outputs stand side by side in the compositor's logical
// coordinates; the picture spans the rectangle around all of them at the
// largest output scale, so that every output of that scale gets one picture
// pixel per device pixel, and each output's surface shows its own part of
// the picture.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/form/form_layout.h"

namespace lumivane::platform::wayland {

// An output as the compositor tells it: its rectangle in logical
// coordinates and its integer scale (device pixels per logical unit).
struct OutputPlace {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Scale = 1;
};

struct OutputLayout {
  // The rectangle around every output, in logical coordinates.
  PixelRect Logical;
  // Picture pixels per logical unit: the largest scale of the outputs.
  std::int32_t Scale = 1;
  // The picture's size in pixels: the logical rectangle at that scale.
  [[nodiscard]] std::int32_t PictureWidth() const noexcept { return Logical.Width * Scale; }
  [[nodiscard]] std::int32_t PictureHeight() const noexcept { return Logical.Height * Scale; }
};

// The largest picture side: past it the outputs' rectangle (or their scale)
// is not believed.
inline constexpr std::int32_t kLargestPictureSide = 32767;

// The layout of the outputs that have a size; none when no output has one,
// or when the picture would pass kLargestPictureSide on a side.  A scale
// below 1 counts as 1.
[[nodiscard]] std::optional<OutputLayout> LayOutOutputs(std::span<const OutputPlace> outputs);

// An output's part of the picture, in picture pixels.
[[nodiscard]] PixelRect PictureArea(const OutputLayout& layout, const OutputPlace& output) noexcept;

// A point on an output's surface (logical units from the surface's corner)
// in picture pixels: the pixel it falls in, counted from the picture's
// top-left corner.
[[nodiscard]] float PicturePixel(const OutputLayout& layout, std::int32_t outputOrigin,
                                 std::int32_t layoutOrigin, double surfaceCoordinate) noexcept;

}  // namespace lumivane::platform::wayland
