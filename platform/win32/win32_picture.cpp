#include "platform/win32/win32_picture.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

namespace lumivane::platform::win32 {

std::unique_ptr<Win32Picture> Win32Picture::Create(std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1) return nullptr;
  const std::int64_t pixels = std::int64_t{width} * height;
  // The block's size in bytes must fit a DWORD as the desktop counts it.
  if (pixels > std::numeric_limits<std::int32_t>::max() / 4) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // positive: bottom-up, row 0 at the bottom
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  BitmapPtr bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || bits == nullptr) return nullptr;
  const std::span<std::uint32_t> block(static_cast<std::uint32_t*>(bits),
                                       static_cast<std::size_t>(pixels));
  return std::unique_ptr<Win32Picture>(new Win32Picture(std::move(bitmap), block, width, height));
}

void Win32Picture::Present(HDC target, HDC source, const RECT& area) const {
  const LONG left = std::max<LONG>(area.left, 0);
  const LONG top = std::max<LONG>(area.top, 0);
  const LONG right = std::min<LONG>(area.right, width_);
  const LONG bottom = std::min<LONG>(area.bottom, height_);
  if (source == nullptr || left >= right || top >= bottom) return;
  ::BitBlt(target, left, top, right - left, bottom - top, source, left, top, SRCCOPY);
}

}  // namespace lumivane::platform::win32
