/*
 * Allocates the pixel block and bitmap as one unit, then copies clipped parts of it through a
 * memory device context the caller has prepared with that bitmap.
 */
#include "platform/win32/win32_picture.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

namespace lumivane::platform::win32 {

std::unique_ptr<Win32Picture> Win32Picture::Create(std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1) return nullptr;
  // Widened before multiplying, since 65536 by 65536 would overflow 32 bits before the limit below
  // could reject it.
  const std::int64_t pixels = std::int64_t{width} * height;
  // The block's size in bytes must fit a DWORD as the desktop counts it.
  if (pixels > std::numeric_limits<std::int32_t>::max() / 4) return nullptr;
  Image32 image = CreateImage32(width, height);  // positive: row 0 at the bottom
  if (image.Pixels == nullptr) return nullptr;
  // Moving the bitmap's handle leaves its pixels in place, so this view stays valid.
  const std::span<std::uint32_t> block(image.Pixels, static_cast<std::size_t>(pixels));
  return std::unique_ptr<Win32Picture>(
      new Win32Picture(std::move(image.Bitmap), block, width, height));
}

// One set of coordinates serves both sides: with a width of 100, an area from 80 to 120 copies
// columns 80 to 99. A null source draws nothing.
void Win32Picture::Present(HDC target, HDC source, const RECT& area) const {
  const LONG left = std::max<LONG>(area.left, 0);
  const LONG top = std::max<LONG>(area.top, 0);
  const LONG right = std::min<LONG>(area.right, width_);
  const LONG bottom = std::min<LONG>(area.bottom, height_);
  if (source == nullptr || left >= right || top >= bottom) return;
  ::BitBlt(target, left, top, right - left, bottom - top, source, left, top, SRCCOPY);
}

}  // namespace lumivane::platform::win32
