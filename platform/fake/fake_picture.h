// Pictures and screen images of the fake desktop.  A picture is what the
// program paints, bottom-up; a screen image is what a window or a picture box
// shows, top-down, and what the tests read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/platform.h"

namespace lumivane::platform::fake {

// What a new picture holds before anyone paints it.
inline constexpr std::uint32_t kFreshPicturePattern = 0x00A5A5A5;

// What a window shows on the screen: Width x Height pixels, row 0 at the top.
struct ScreenImage {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<std::uint32_t> Pixels;

  // The pixel at column x, row y from the top; the caller keeps them inside.
  [[nodiscard]] std::uint32_t At(std::int32_t x, std::int32_t y) const {
    return Pixels.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                     static_cast<std::size_t>(x));
  }
};

// A picture whose memory the desktop allocates.
class FakePicture final : public Picture {
 public:
  FakePicture(std::int32_t width, std::int32_t height);
  [[nodiscard]] std::span<std::uint32_t> Bits() noexcept override { return bits_; }
  [[nodiscard]] std::int32_t Width() const noexcept override { return width_; }
  [[nodiscard]] std::int32_t Height() const noexcept override { return height_; }

 private:
  std::int32_t width_;
  std::int32_t height_;
  std::vector<std::uint32_t> bits_;
};

// Whether a picture or screen image of width x height pixels can be held:
// large enough for every screen a test makes, small enough that an absurd
// size is refused instead of exhausting memory.
[[nodiscard]] bool Holdable(std::int32_t width, std::int32_t height) noexcept;

// Makes the image width x height pixels of one colour; an image that cannot
// be held shows nothing (0 x 0).
void ResetScreen(ScreenImage& image, std::int32_t width, std::int32_t height, std::uint32_t colour);

// Shows the picture on the image from its top-left corner, as far as both
// reach: the picture's rows run bottom-up, the screen's top-down.
void ShowPicture(Picture& picture, ScreenImage& image);
// The same within one area of the image (its pixels, edges exclusive, clipped
// to both); returns the pixels shown.
std::int64_t ShowPictureArea(Picture& picture, ScreenImage& image, const ScreenRect& area);

// Copies a block of the image to another place of it, as if through a
// buffer, clipped to the image and to where the source lies inside it.
void CopyWithin(ScreenImage& image, std::int32_t x, std::int32_t y, std::int32_t width,
                std::int32_t height, std::int32_t sourceX, std::int32_t sourceY);

// Sets the pixels of row y from x1 to x2 (inclusive, either order) that lie
// inside the image.
void DrawRow(ScreenImage& image, std::int32_t x1, std::int32_t x2, std::int32_t y,
             std::uint32_t colour);

}  // namespace lumivane::platform::fake
