/*
 * Keeps a window's pixels in one top-down array and changes them in runs along rows. ResetScreen
 * sets the size and the buffer together, and the other functions rely on the buffer holding Width
 * x Height pixels: they clip to those sides first and then index without a further check. Pictures
 * are stored bottom-up, so the two functions that show them also turn the row order round.
 */
#include "platform/form/shown_image.h"

#include <algorithm>
#include <cstring>

namespace lumivane::platform {

namespace {

// 67,108,864 pixels, 256 MiB at four bytes each; 8192 x 8192 just fits.
constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 26;

[[nodiscard]] std::ptrdiff_t Offset(std::int64_t row, std::int64_t width,
                                    std::int64_t column) noexcept {
  return static_cast<std::ptrdiff_t>(row * width + column);
}

}  // namespace

bool Holdable(std::int32_t width, std::int32_t height) noexcept {
  // The signs are tested first because two negative sides have a positive product. The product is
  // taken in 64 bits: 70000 x 70000 is 4,900,000,000, beyond the 32-bit range.
  return width > 0 && height > 0 && std::int64_t{width} * height <= kMaxPicturePixels;
}

void ResetScreen(ShownImage& image, std::int32_t width, std::int32_t height, std::uint32_t colour) {
  const bool holdable = Holdable(width, height);
  image.Width = holdable ? width : 0;
  image.Height = holdable ? height : 0;
  image.Pixels.assign(
      static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height), colour);
}

void ShowPicture(Picture& picture, ShownImage& image) {
  const auto bits = picture.Bits();
  const std::int32_t rows = std::min(image.Height, picture.Height());
  const std::int32_t columns = std::min(image.Width, picture.Width());
  for (std::int32_t row = 0; row < rows; ++row) {
    // Image row 0 takes the picture's last stored row: with a picture 100 high, row 0 reads stored
    // row 99 and row 1 reads 98.
    const std::ptrdiff_t from = Offset(picture.Height() - 1 - row, picture.Width(), 0);
    std::copy_n(bits.begin() + from, columns, image.Pixels.begin() + Offset(row, image.Width, 0));
  }
}

std::int64_t ShowPictureArea(Picture& picture, ShownImage& image, const ScreenRect& area) {
  const auto bits = picture.Bits();
  const std::int32_t left = std::max(area.Left, 0);
  const std::int32_t top = std::max(area.Top, 0);
  const std::int32_t right = std::min({area.Right, image.Width, picture.Width()});
  const std::int32_t bottom = std::min({area.Bottom, image.Height, picture.Height()});
  // An area that is empty, reversed or outside either side ends here, so the count given to copy_n
  // is always positive.
  if (left >= right || top >= bottom) return 0;
  for (std::int32_t row = top; row < bottom; ++row) {
    const std::ptrdiff_t from = Offset(picture.Height() - 1 - row, picture.Width(), left);
    std::copy_n(bits.begin() + from, right - left,
                image.Pixels.begin() + Offset(row, image.Width, left));
  }
  return std::int64_t{right - left} * (bottom - top);
}

void CopyWithin(ShownImage& image, std::int32_t x, std::int32_t y, std::int32_t width,
                std::int32_t height, std::int32_t sourceX, std::int32_t sourceY) {
  // The source of a target pixel is the target plus this shift, so the source's limits can be
  // applied to the target rectangle. In an image 9 wide, x = 6, width = 10 and sourceX = 0 give
  // shiftX = -6, left = max(6, 0, 6) = 6 and right = min(16, 9, 15) = 9: three columns, read from
  // columns 0 to 2.
  const std::int64_t shiftX = std::int64_t{sourceX} - x;
  const std::int64_t shiftY = std::int64_t{sourceY} - y;
  const std::int64_t left = std::max<std::int64_t>({x, 0, -shiftX});
  const std::int64_t top = std::max<std::int64_t>({y, 0, -shiftY});
  const std::int64_t right =
      std::min<std::int64_t>({std::int64_t{x} + width, image.Width, image.Width - shiftX});
  const std::int64_t bottom =
      std::min<std::int64_t>({std::int64_t{y} + height, image.Height, image.Height - shiftY});
  if (left >= right || top >= bottom) return;
  const auto columns = static_cast<std::size_t>(right - left);
  std::uint32_t* pixels = image.Pixels.data();
  const auto copyRow = [&](std::int64_t row) {
    // Within a row the two may overlap too: memmove copies as if through a
    // buffer.
    std::memmove(pixels + Offset(row, image.Width, left),
                 pixels + Offset(row + shiftY, image.Width, left + shiftX),
                 columns * sizeof(std::uint32_t));
  };
  // Rows in the order that reads each source row before it is written.
  if (shiftY >= 0) {
    // With shiftY = 1, row 0 takes row 1 before row 1 is overwritten. With shiftY = 0 either order
    // would do, as memmove handles the overlap.
    for (std::int64_t row = top; row < bottom; ++row) copyRow(row);
  } else {
    // With shiftY = -1, going down would overwrite row 1 before row 2 had read it.
    for (std::int64_t row = bottom - 1; row >= top; --row) copyRow(row);
  }
}

void DrawRow(ShownImage& image, std::int32_t x1, std::int32_t x2, std::int32_t y,
             std::uint32_t colour) {
  if (y < 0 || y >= image.Height) return;
  // A row wholly to one side of the image leaves from greater than to, and the loop does not run.
  const std::int32_t from = std::max(std::min(x1, x2), 0);
  const std::int32_t to = std::min(std::max(x1, x2), image.Width - 1);
  for (std::int32_t x = from; x <= to; ++x)
    image.Pixels[static_cast<std::size_t>(Offset(y, image.Width, x))] = colour;
}

}  // namespace lumivane::platform
