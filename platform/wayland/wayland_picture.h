// Pictures and buffers of the Wayland desktop.  The program paints a
// picture in this process's memory; what a form shows is its shown image
// (the form model's), which refreshes and block copies change; the
// compositor reads buffers in shared memory (wl_shm), into which each
// presentation copies what changed since that buffer last went out.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/form/form_layout.h"
#include "platform/large_page_memory.h"
#include "platform/platform.h"

namespace lumivane::platform::wayland {

// A picture whose memory the desktop allocates, left as it comes.
class HeapPicture final : public Picture {
 public:
  // Empty when the memory cannot be had.
  [[nodiscard]] static std::unique_ptr<HeapPicture> Create(std::int32_t width, std::int32_t height);
  [[nodiscard]] std::span<std::uint32_t> Bits() noexcept override {
    return {bits_.get(), static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)};
  }
  [[nodiscard]] std::int32_t Width() const noexcept override { return width_; }
  [[nodiscard]] std::int32_t Height() const noexcept override { return height_; }
  [[nodiscard]] const BlockSource* BackgroundSource() const noexcept override {
    return &kLargePageBlocks;
  }

 private:
  HeapPicture(std::int32_t width, std::int32_t height, std::unique_ptr<std::uint32_t[]> bits)
      : width_(width), height_(height), bits_(std::move(bits)) {}
  std::int32_t width_;
  std::int32_t height_;
  std::unique_ptr<std::uint32_t[]> bits_;
};

// The areas of an image that changed, as rectangles; past kMostAreas of
// them (as many as the engine notes for one refresh), the one rectangle
// around them all.
class Damage {
 public:
  static constexpr std::size_t kMostAreas = 64;

  // Adds an area; one with no pixels adds nothing.
  void Add(const PixelRect& area);
  void Clear() noexcept { areas_.clear(); }
  [[nodiscard]] bool Empty() const noexcept { return areas_.empty(); }
  [[nodiscard]] std::span<const PixelRect> Areas() const noexcept { return areas_; }

 private:
  std::vector<PixelRect> areas_;
};

// The part of an area inside a width x height image; no pixels where none
// is inside.
[[nodiscard]] PixelRect ClipArea(const PixelRect& area, std::int32_t width,
                                 std::int32_t height) noexcept;

// Width x height 32-bit pixels (XRGB, row 0 at the top) in a memory file
// that the compositor maps, and buffers made on it: each shows one area of
// the pixels (a view, its rows the pixels' rows), so that every output's
// surface shows its own part of one block without a copy.
class ShmBuffer {
 public:
  // Empty when the memory or the pool cannot be had.
  [[nodiscard]] static std::unique_ptr<ShmBuffer> Create(wl_shm* shm, std::int32_t width,
                                                         std::int32_t height);
  ~ShmBuffer();
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  [[nodiscard]] std::int32_t Width() const noexcept { return width_; }
  [[nodiscard]] std::int32_t Height() const noexcept { return height_; }
  [[nodiscard]] std::uint32_t* Row(std::int32_t y) const noexcept {
    return pixels_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
  }

  // The buffer that shows the area (inside the pixels), made once; marked
  // in use by the compositor from now until it releases it.  None when it
  // cannot be made.
  [[nodiscard]] wl_buffer* Attach(const PixelRect& area);
  // The compositor reads some view of the pixels: none of them changes
  // meanwhile.
  [[nodiscard]] bool Busy() const noexcept;

  // What changed on the screen since the pixels last went out.
  Damage Stale;

 private:
  struct View {
    PixelRect Area;
    wl_buffer* Buffer = nullptr;
    bool Busy = false;
  };

  ShmBuffer() = default;

  wl_shm_pool* pool_ = nullptr;
  std::uint32_t* pixels_ = nullptr;
  std::size_t bytes_ = 0;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::vector<std::unique_ptr<View>> views_;
};

}  // namespace lumivane::platform::wayland
