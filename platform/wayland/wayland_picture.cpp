/*
 * Provides the pixel memory of the desktop: pictures on the heap, a short list of changed areas,
 * and buffers shared with the compositor. A shared buffer is one memory pool; Attach hands out
 * wl_buffer views of parts of it and marks them busy, and the compositor's release event clears
 * the mark.
 */
#include "platform/wayland/wayland_picture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>

namespace lumivane::platform::wayland {

namespace {

// A view's release: its data is the view's busy flag.
const wl_buffer_listener kBufferListener = {
    .release = [](void* data, wl_buffer* /*buffer*/) { *static_cast<bool*>(data) = false; },
};

// Shared edges count as inside, so a rectangle lies inside its equal.
[[nodiscard]] bool Inside(const PixelRect& inner, const PixelRect& outer) noexcept {
  return inner.Left >= outer.Left && inner.Top >= outer.Top &&
         inner.Left + inner.Width <= outer.Left + outer.Width &&
         inner.Top + inner.Height <= outer.Top + outer.Height;
}

}  // namespace

std::unique_ptr<HeapPicture> HeapPicture::Create(std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1) return nullptr;
  // Widened before multiplying, so the product is not formed in 32 bits.
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // Left uninitialised: the program fills it before it shows.
  std::unique_ptr<std::uint32_t[]> bits(new (std::nothrow) std::uint32_t[count]);
  if (!bits) return nullptr;
  return std::unique_ptr<HeapPicture>(new HeapPicture(width, height, std::move(bits)));
}

// The 64-bit sums keep an area near the 32-bit limit from wrapping. {-10, 5, 30, 20} in 100 by 15
// gives {0, 5, 20, 10}; no overlap gives an empty rectangle, which Attach recognises by its width.
PixelRect ClipArea(const PixelRect& area, std::int32_t width, std::int32_t height) noexcept {
  const std::int64_t left = std::max<std::int64_t>(area.Left, 0);
  const std::int64_t top = std::max<std::int64_t>(area.Top, 0);
  const std::int64_t right = std::min<std::int64_t>(std::int64_t{area.Left} + area.Width, width);
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{area.Top} + area.Height, height);
  if (left >= right || top >= bottom) return {};
  return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
          static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
}

void Damage::Add(const PixelRect& area) {
  if (area.Width <= 0 || area.Height <= 0) return;
  for (const PixelRect& known : areas_) {
    if (Inside(area, known)) return;
  }
  // Areas that the new one covers go first, which may make room for it without merging.
  std::erase_if(areas_, [&area](const PixelRect& known) { return Inside(known, area); });
  if (areas_.size() < kMostAreas) {
    areas_.push_back(area);
    return;
  }
  // The list is full, so it collapses to one rectangle around the known areas and the new one.
  // That may take in unchanged pixels but loses no changed one: {0, 0, 10, 10} and {90, 90, 10,
  // 10} join to {0, 0, 100, 100}.
  std::int32_t left = area.Left;
  std::int32_t top = area.Top;
  std::int32_t right = area.Left + area.Width;
  std::int32_t bottom = area.Top + area.Height;
  for (const PixelRect& known : areas_) {
    left = std::min(left, known.Left);
    top = std::min(top, known.Top);
    right = std::max(right, known.Left + known.Width);
    bottom = std::max(bottom, known.Top + known.Height);
  }
  areas_.assign(1, {left, top, right - left, bottom - top});
}

std::unique_ptr<ShmBuffer> ShmBuffer::Create(wl_shm* shm, std::int32_t width, std::int32_t height) {
  if (shm == nullptr || width < 1 || height < 1) return nullptr;
  // One row more than the pixels: the compositor asks that a view's rows,
  // each a whole stride long, end inside the pool, also the last row of a
  // view that starts right of the left edge.
  const std::size_t bytes = static_cast<std::size_t>(width) *
                            (static_cast<std::size_t>(height) + 1) * sizeof(std::uint32_t);
  // The protocol carries pool sizes and offsets as signed 32-bit numbers. 1920 by 1080 takes 1920
  // * 1081 * 4 = 8,302,080 bytes.
  if (bytes > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  const int fd = memfd_create("lumivane-buffer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return nullptr;
  // A new memfd is empty; it needs its size before it is mapped.
  if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    close(fd);
    return nullptr;
  }
  // The compositor may rely on the size: it can no longer shrink under it.
  fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  auto made = std::unique_ptr<ShmBuffer>(new ShmBuffer());
  made->pool_ = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
  // The request carries its own copy of the descriptor.
  close(fd);
  made->pixels_ = static_cast<std::uint32_t*>(memory);
  made->bytes_ = bytes;
  made->width_ = width;
  made->height_ = height;
  return made;
}

// Gives the view of the area, clipped to the buffer, making it at first use and reusing it for the
// same rectangle. The view counts as busy from here until its release event. Null when nothing of
// the area is inside or no view can be made.
wl_buffer* ShmBuffer::Attach(const PixelRect& area) {
  const PixelRect inside = ClipArea(area, width_, height_);
  if (inside.Width <= 0) return nullptr;
  auto found = std::find_if(views_.begin(), views_.end(), [&inside](const auto& view) {
    return view->Area.Left == inside.Left && view->Area.Top == inside.Top &&
           view->Area.Width == inside.Width && view->Area.Height == inside.Height;
  });
  if (found == views_.end()) {
    auto view = std::make_unique<View>();
    view->Area = inside;
    // In a buffer 100 pixels wide, an area at left 10, top 2 starts at (2 * 100 + 10) * 4 = 840
    // bytes.
    const auto offset = (static_cast<std::size_t>(inside.Top) * static_cast<std::size_t>(width_) +
                         static_cast<std::size_t>(inside.Left)) *
                        sizeof(std::uint32_t);
    view->Buffer = wl_shm_pool_create_buffer(pool_, static_cast<std::int32_t>(offset), inside.Width,
                                             inside.Height, width_ * 4, WL_SHM_FORMAT_XRGB8888);
    if (view->Buffer == nullptr) return nullptr;
    // The listener keeps the flag's address. Each view is its own heap object, so the address
    // holds when views_ grows.
    wl_buffer_add_listener(view->Buffer, &kBufferListener, &view->Busy);
    views_.push_back(std::move(view));
    found = views_.end() - 1;
  }
  (*found)->Busy = true;
  return (*found)->Buffer;
}

// The views share one memory, so one held view makes the whole buffer busy.
bool ShmBuffer::Busy() const noexcept {
  return std::any_of(views_.begin(), views_.end(), [](const auto& view) { return view->Busy; });
}

ShmBuffer::~ShmBuffer() {
  // Once the views' buffers are destroyed, no release event can write to a flag that is gone.
  for (const auto& view : views_) wl_buffer_destroy(view->Buffer);
  if (pool_ != nullptr) wl_shm_pool_destroy(pool_);
  if (pixels_ != nullptr) munmap(pixels_, bytes_);
}

}  // namespace lumivane::platform::wayland
