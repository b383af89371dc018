// ShownImage: what a window shows, kept by the desktop itself where the
// system does not keep it for the program (a compositor's client, the fake):
// the picture shown into it, a block copied within it as BitBlt copies one,
// a row drawn on it.  Width x Height pixels, row 0 at the top; a picture's
// rows run bottom-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace lumivane::platform {

struct ShownImage {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<std::uint32_t> Pixels;

  // The pixel at column x, row y from the top; the caller keeps them inside.
  [[nodiscard]] std::uint32_t At(std::int32_t x, std::int32_t y) const {
    return Pixels.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                     static_cast<std::size_t>(x));
  }
};

// Whether an image of width x height pixels can be held: large enough for
// every screen, small enough that an absurd size is refused instead of
// exhausting memory.
[[nodiscard]] bool Holdable(std::int32_t width, std::int32_t height) noexcept;

// Makes the image width x height pixels of one colour; an image that cannot
// be held shows nothing (0 x 0).
void ResetScreen(ShownImage& image, std::int32_t width, std::int32_t height, std::uint32_t colour);

// Shows the picture on the image from its top-left corner, as far as both
// reach.
void ShowPicture(Picture& picture, ShownImage& image);
// The same within one area of the image (its pixels, edges exclusive, clipped
// to both); returns the pixels shown.
std::int64_t ShowPictureArea(Picture& picture, ShownImage& image, const ScreenRect& area);

// Copies a block of the image to another place of it, as if through a
// buffer (overlapping source and target copy whole), clipped to the image
// and to where the source lies inside it.
void CopyWithin(ShownImage& image, std::int32_t x, std::int32_t y, std::int32_t width,
                std::int32_t height, std::int32_t sourceX, std::int32_t sourceY);

// Sets the pixels of row y from x1 to x2 (inclusive, either order) that lie
// inside the image.
void DrawRow(ShownImage& image, std::int32_t x1, std::int32_t x2, std::int32_t y,
             std::uint32_t colour);

}  // namespace lumivane::platform
