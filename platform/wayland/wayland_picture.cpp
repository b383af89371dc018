#include "platform/wayland/wayland_picture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>

namespace lumivane::platform::wayland {

namespace {

const wl_buffer_listener kBufferListener = {
    .release = [](void* data,
                  wl_buffer* /*buffer*/) { static_cast<ShmBuffer*>(data)->Busy = false; },
};

[[nodiscard]] bool Inside(const PixelRect& inner, const PixelRect& outer) noexcept {
  return inner.Left >= outer.Left && inner.Top >= outer.Top &&
         inner.Left + inner.Width <= outer.Left + outer.Width &&
         inner.Top + inner.Height <= outer.Top + outer.Height;
}

}  // namespace

std::unique_ptr<HeapPicture> HeapPicture::Create(std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1) return nullptr;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // Left uninitialised: the program fills it before it shows.
  std::unique_ptr<std::uint32_t[]> bits(new (std::nothrow) std::uint32_t[count]);
  if (!bits) return nullptr;
  return std::unique_ptr<HeapPicture>(new HeapPicture(width, height, std::move(bits)));
}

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
  std::erase_if(areas_, [&area](const PixelRect& known) { return Inside(known, area); });
  if (areas_.size() < kMostAreas) {
    areas_.push_back(area);
    return;
  }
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
  const std::size_t bytes =
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * sizeof(std::uint32_t);
  if (bytes > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  const int fd = memfd_create("lumivane-buffer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return nullptr;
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
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  // The request carries its own copy of the descriptor.
  close(fd);
  auto made = std::unique_ptr<ShmBuffer>(new ShmBuffer());
  made->buffer_ = buffer;
  made->pixels_ = static_cast<std::uint32_t*>(memory);
  made->bytes_ = bytes;
  made->width_ = width;
  made->height_ = height;
  wl_buffer_add_listener(buffer, &kBufferListener, made.get());
  return made;
}

ShmBuffer::~ShmBuffer() {
  if (buffer_ != nullptr) wl_buffer_destroy(buffer_);
  if (pixels_ != nullptr) munmap(pixels_, bytes_);
}

}  // namespace lumivane::platform::wayland
