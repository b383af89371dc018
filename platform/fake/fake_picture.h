// Pictures and screen images of the fake desktop.  A picture is what the
// program paints, bottom-up; a screen image is what a window or a picture box
// shows, top-down, and what the tests read: the form model's shown image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/form/shown_image.h"
#include "platform/platform.h"

namespace lumivane::platform::fake {

// What a new picture holds before anyone paints it.
inline constexpr std::uint32_t kFreshPicturePattern = 0x00A5A5A5;

// A picture whose memory the desktop allocates.
class FakePicture final : public Picture {
 public:
  FakePicture(std::int32_t width, std::int32_t height);
  [[nodiscard]] std::span<std::uint32_t> Bits() noexcept override { return bits_; }
  [[nodiscard]] std::int32_t Width() const noexcept override { return width_; }
  [[nodiscard]] std::int32_t Height() const noexcept override { return height_; }

 private:
  std::int32_t width_;
  std::int32_t height_;
  std::vector<std::uint32_t> bits_;
};

}  // namespace lumivane::platform::fake
