// Decoding a JPEG file held in memory into 32-bit pixels, for the backends
// that show image controls.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lumivane::platform {

// A decoded picture: Width x Height values, row 0 at the top, each value
// red * 65536 + green * 256 + blue (reserved byte 0).
struct DecodedImage {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<std::uint32_t> Pixels;
};

// Decodes a baseline or progressive JPEG, colour or greyscale.  Empty when
// the bytes are not a complete JPEG the decoder understands, or when the
// picture has more than kMaxDecodedPixels pixels; a damaged file never ends
// the program.
[[nodiscard]] std::optional<DecodedImage> DecodeJpeg(std::span<const std::uint8_t> file);

// Larger than any picture the program carries, small enough that a forged
// header cannot ask for gigabytes.
inline constexpr std::int64_t kMaxDecodedPixels = std::int64_t{1} << 26;

}  // namespace lumivane::platform
