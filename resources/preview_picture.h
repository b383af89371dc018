// The pictures the program carries inside itself.
#pragma once

#include <cstdint>
#include <span>

namespace lumivane::resources {

// The preview pane's picture: a 152 x 112-pixel JPEG file, a still of the
// saver's output.  The bytes live as long as the program.
[[nodiscard]] std::span<const std::uint8_t> PreviewJpeg() noexcept;

}  // namespace lumivane::resources
