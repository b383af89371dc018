// Decoding the JPEG pictures of image controls.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lumivane::platform::x11 {

// A decoded picture: Width x Height pixels, row 0 at the top, each value
// red * 65536 + green * 256 + blue.
struct DecodedImage {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<std::uint32_t> Pixels;
};

// The largest side a picture may have; larger ones are refused rather than
// decoded into gigabytes.
inline constexpr std::int32_t kMaxImageSide = 8192;

// Decodes a baseline or progressive JPEG file (colour or greyscale).  Empty
// when the bytes are not a JPEG picture, end before its frame header, or
// describe a picture with a side above kMaxImageSide.  A file that ends
// inside its picture data decodes, with the missing rows as the decoder
// fills them.  Never prints.
[[nodiscard]] std::optional<DecodedImage> DecodeJpeg(std::span<const std::uint8_t> bytes);

}  // namespace lumivane::platform::x11
