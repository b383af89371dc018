// Reading .ico and .cur files: the window icon and the mouse icons of the
// forms come as the bytes of such files, and a backend without a loader of
// its own turns them into pixels here.
//
// A file holds a directory of images; each image is a device-independent
// bitmap of twice its height (the colour rows, then a 1-bit mask that marks
// the transparent pixels), rows bottom-up, each padded to 4 bytes.  Colour
// depths 1, 4 and 8 (with a colour table), 24 and 32 bits are read;
// compressed images and PNG-coded ones are not.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lumivane::platform {

enum class IconFileKind : std::uint16_t { Icon = 1, Cursor = 2 };

struct IconImage {
  IconFileKind Kind = IconFileKind::Icon;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::uint16_t BitCount = 0;  // colour bits per pixel of the bitmap
  // The hot spot of a cursor, in pixels from the top-left corner; 0 for an
  // icon.
  std::uint16_t HotSpotX = 0;
  std::uint16_t HotSpotY = 0;
  // Width x Height pixels, row 0 at the top, each alpha * 2^24 + red * 65536
  // + green * 256 + blue; alpha is 0 where the mask is set and 255 elsewhere
  // (for 32-bit images the image's own alpha where the mask is clear).
  std::vector<std::uint32_t> Pixels;

  [[nodiscard]] std::uint32_t At(std::int32_t x, std::int32_t y) const {
    return Pixels.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                     static_cast<std::size_t>(x));
  }
};

// The first image of an .ico or .cur file, or empty when the bytes are not
// such a file, are cut short, or hold an image of a kind not read here.
// Never reads outside the bytes.
[[nodiscard]] std::optional<IconImage> ReadIconFile(std::span<const std::uint8_t> file);

}  // namespace lumivane::platform
