// Owners of the Windows desktop's GDI and USER objects, so that every
// bitmap, font, brush, icon and device context goes back exactly once.  Only
// the desktop's own sources include this header.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/win32/win32_api.h"

namespace lumivane::platform::win32 {

template <class Handle>
struct GdiObjectDeleter {
  void operator()(Handle handle) const noexcept { DeleteObject(handle); }
};

template <class Handle>
using GdiPtr = std::unique_ptr<std::remove_pointer_t<Handle>, GdiObjectDeleter<Handle>>;

using BitmapPtr = GdiPtr<HBITMAP>;
using FontPtr = GdiPtr<HFONT>;
using BrushPtr = GdiPtr<HBRUSH>;

struct IconDeleter {
  void operator()(HICON icon) const noexcept { DestroyIcon(icon); }
};
using IconPtr = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

// A window's device context for the length of a paint outside WM_PAINT.
class WindowDc {
 public:
  explicit WindowDc(HWND window) noexcept : window_(window), dc_(GetDC(window)) {}
  ~WindowDc() {
    if (dc_ != nullptr) ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  [[nodiscard]] HDC Get() const noexcept { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// The header of a 32-bit image of blue, green, red and a reserved byte per
// pixel.  A positive height puts row 0 at the bottom, a negative one at the
// top.
[[nodiscard]] inline BITMAPINFO Image32Info(LONG width, LONG height) noexcept {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// A 32-bit DIB section (Image32Info) and its pixels, which it owns; empty
// when the desktop has no memory for it.
struct Image32 {
  BitmapPtr Bitmap;
  std::uint32_t* Pixels = nullptr;
};

[[nodiscard]] inline Image32 CreateImage32(LONG width, LONG height) {
  const BITMAPINFO info = Image32Info(width, height);
  void* bits = nullptr;
  BitmapPtr bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || bits == nullptr) return {};
  return {std::move(bitmap), static_cast<std::uint32_t*>(bits)};
}

// A memory device context with one bitmap selected into it, for copying
// from or drawing into that bitmap; the bitmap stays the caller's.
class MemoryDc {
 public:
  MemoryDc(HDC like, HBITMAP bitmap) noexcept : dc_(CreateCompatibleDC(like)) {
    if (dc_ != nullptr) old_ = SelectObject(dc_, bitmap);
  }
  ~MemoryDc() {
    if (dc_ == nullptr) return;
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  [[nodiscard]] HDC Get() const noexcept { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

// A device context's state, restored when the scope ends (clip regions,
// selected objects, colours).
class SavedDc {
 public:
  explicit SavedDc(HDC dc) noexcept : dc_(dc), saved_(SaveDC(dc)) {}
  ~SavedDc() {
    if (saved_ != 0) RestoreDC(dc_, saved_);
  }
  SavedDc(const SavedDc&) = delete;
  SavedDc& operator=(const SavedDc&) = delete;

 private:
  HDC dc_;
  int saved_;
};

// The program's colours (red * 65536 + green * 256 + blue) as the desktop's.
[[nodiscard]] constexpr COLORREF ToColorRef(std::uint32_t colour) noexcept {
  return RGB((colour >> 16U) & 0xFFU, (colour >> 8U) & 0xFFU, colour & 0xFFU);
}

}  // namespace lumivane::platform::win32
