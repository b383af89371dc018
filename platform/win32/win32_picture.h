// The pictures of the Windows desktop: a 32-bit bottom-up device-independent
// bitmap section, whose bits are the Picture's block as they are.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/platform.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_gdi.h"

namespace lumivane::platform::win32 {

// A picture whose block the desktop allocated for a DIB section with a
// positive height: row 0 is the bottom row, each pixel blue, green, red and
// a reserved byte in memory, which is the program's red * 65536 +
// green * 256 + blue as a 32-bit value.  Presenting it copies it to a
// window without converting anything.
class Win32Picture final : public Picture {
 public:
  // Empty when the desktop has no memory for it or a side is below 1.
  [[nodiscard]] static std::unique_ptr<Win32Picture> Create(std::int32_t width,
                                                            std::int32_t height);

  std::span<std::uint32_t> Bits() noexcept override { return bits_; }
  [[nodiscard]] std::int32_t Width() const noexcept override { return width_; }
  [[nodiscard]] std::int32_t Height() const noexcept override { return height_; }

  // The bitmap, to select into a memory device context (source) for
  // Present.
  [[nodiscard]] HBITMAP Bitmap() const noexcept { return bitmap_.get(); }
  // Copies the part of the picture inside area (target pixels, the
  // picture's top row at target row 0) to the device context.
  void Present(HDC target, HDC source, const RECT& area) const;

 private:
  Win32Picture(BitmapPtr bitmap, std::span<std::uint32_t> bits, std::int32_t width,
               std::int32_t height)
      : bitmap_(std::move(bitmap)), bits_(bits), width_(width), height_(height) {}

  BitmapPtr bitmap_;
  std::span<std::uint32_t> bits_;  // inside the bitmap, which owns them
  std::int32_t width_;
  std::int32_t height_;
};

}  // namespace lumivane::platform::win32
