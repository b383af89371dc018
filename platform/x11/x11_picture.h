// The pictures of the X11 desktop: a 32-bit bottom-up pixel block that the X
// server reads where it lies.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/platform.h"

namespace lumivane::platform::x11 {

// Where a picture's rows go on a window: the window's rows top .. bottom - 1
// and columns left .. right - 1 (window pixels, edges exclusive).
struct PixelBox {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
};

// A picture whose block is, where the server offers it, a shared-memory
// segment attached to both this process and the X server, so the engine
// paints the very memory the server shows from; otherwise a block of this
// process that each presentation sends over the connection.
//
// X images are top-down and have no negative stride, so the block is never
// flipped: the server sees it as an image whose image row k is the picture's
// row k, which is window row Height - 1 - k.  Present sends one request per
// window row, each taking one image row; the block itself is never copied on
// this side.
class X11Picture final : public Picture {
 public:
  // A picture of width x height pixels on the display's default visual (24
  // bits of red, green and blue in 32-bit pixels); empty when no memory or
  // image can be had.  useSharedMemory false, or a failed segment, gives a
  // picture in this process's memory.
  [[nodiscard]] static std::unique_ptr<X11Picture> Create(Display* display, Visual* visual,
                                                          std::int32_t width, std::int32_t height,
                                                          bool useSharedMemory);
  ~X11Picture() override;
  X11Picture(const X11Picture&) = delete;
  X11Picture& operator=(const X11Picture&) = delete;

  std::span<std::uint32_t> Bits() noexcept override { return bits_; }
  [[nodiscard]] std::int32_t Width() const noexcept override { return width_; }
  [[nodiscard]] std::int32_t Height() const noexcept override { return height_; }
  [[nodiscard]] bool Shared() const noexcept { return shared_; }

  // Sends the part of the picture that falls inside box (window pixels, the
  // picture's top row at window row 0) to the drawable, the right way up.
  // Queued only: the caller flushes or syncs.
  void Present(Drawable target, GC gc, const PixelBox& box) const;

 private:
  X11Picture(Display* display, std::int32_t width, std::int32_t height)
      : display_(display), width_(width), height_(height) {}

  Display* display_;
  std::int32_t width_;
  std::int32_t height_;
  XImage* image_ = nullptr;  // owned; its data pointer is never freed through it
  XShmSegmentInfo segment_{};
  bool shared_ = false;
  std::vector<std::uint32_t> ownBlock_;  // the block when it is not shared
  std::span<std::uint32_t> bits_;
};

}  // namespace lumivane::platform::x11
