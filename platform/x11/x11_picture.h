// The pictures of the X11 desktop: a 32-bit bottom-up pixel block, sent to
// the X server in the screen's own pixel format.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/large_page_memory.h"
#include "platform/platform.h"
#include "platform/x11/x11_pixel_format.h"

namespace lumivane::platform::x11 {

// Where a picture's rows go on a window: the window's rows top .. bottom - 1
// and columns left .. right - 1 (window pixels, edges exclusive).
struct PixelBox {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
};

// A picture whose block is this process's memory, shown through a staging
// block of a few screen rows' worth of pixels: X images are top-down and
// have no negative stride, so Present turns the rows of each box the right
// way up into the staging block, packed as an image of the box's own width,
// and sends the box as one request; a screen of another format than the
// picture's 0x00RRGGBB in 32 bits gets the rows converted on the way
// (PixelFormat), the refreshed areas only.  Where the server offers it, the
// staging image is a shared-memory segment attached to both this process and
// the server, which reads it where it lies; otherwise each request carries
// the pixels over the connection.
//
// A shared staging image is written again only once the server has read
// what it held: Present waits for that (XSync) when the rows it needs are
// still in use, and starts from the top again once the server has caught up.
class X11Picture final : public Picture {
 public:
  // A picture of width x height pixels shown on windows of the visual, whose
  // pixels have the format; empty when no memory or image can be had.
  // useSharedMemory false, or a failed segment, gives a staging image in
  // this process's memory.
  [[nodiscard]] static std::unique_ptr<X11Picture> Create(Display* display, Visual* visual,
                                                          const PixelFormat& format,
                                                          std::int32_t width, std::int32_t height,
                                                          bool useSharedMemory);
  ~X11Picture() override;
  X11Picture(const X11Picture&) = delete;
  X11Picture& operator=(const X11Picture&) = delete;

  std::span<std::uint32_t> Bits() noexcept override { return bits_; }
  [[nodiscard]] std::int32_t Width() const noexcept override { return width_; }
  [[nodiscard]] std::int32_t Height() const noexcept override { return height_; }
  [[nodiscard]] const BlockSource* BackgroundSource() const noexcept override {
    return &kLargePageBlocks;
  }
  [[nodiscard]] bool Shared() const noexcept { return shared_; }

  // Sends the part of the picture that falls inside box (window pixels, the
  // picture's top row at window row 0) to the drawable, the right way up.
  // Queued only: the caller flushes or syncs.
  void Present(Drawable target, GC gc, const PixelBox& box);

 private:
  X11Picture(Display* display, const PixelFormat& format, std::int32_t width, std::int32_t height)
      : display_(display), format_(format), width_(width), height_(height) {}

  // Makes the staging image, shared where it can be.
  [[nodiscard]] bool CreateStaging(Visual* visual, bool useSharedMemory);
  // Sends window rows top .. top + rows - 1, columns left .. right - 1, which
  // fit the staging image.
  void PresentRows(Drawable target, GC gc, std::int32_t left, std::int32_t right, std::int32_t top,
                   std::int32_t rows);

  Display* display_;
  PixelFormat format_;
  std::int32_t width_;
  std::int32_t height_;
  std::uint32_t* block_ = nullptr;  // mapped for the picture alone
  std::size_t blockBytes_ = 0;
  std::span<std::uint32_t> bits_;

  XImage* staging_ = nullptr;    // owned; its data pointer is never freed through it
  char* stagingBase_ = nullptr;  // the staging block
  std::int64_t stagingPixels_ = 0;
  std::size_t stagingBytes_ = 0;
  XShmSegmentInfo segment_{};
  bool shared_ = false;
  std::vector<std::uint32_t> stagingBlock_;  // the staging rows when they are not shared
  // Bytes of the staging block in use since the server last caught up, and
  // the serial of the last request that reads them.
  std::size_t stagingUsed_ = 0;
  unsigned long lastReader_ = 0;
};

}  // namespace lumivane::platform::x11
