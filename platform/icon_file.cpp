/*
 * Decodes the first image of an icon or cursor file into top-down pixels with alpha in the top
 * byte and red, green and blue below it. ReadIconFile follows the directory to its first entry and
 * that entry to the bitmap, and further entries are ignored. Reader's number functions do not
 * check their offsets, so each group of reads depends on an earlier size check. Whatever is
 * malformed or not supported gives an empty result, never a partly filled image.
 */
#include "platform/icon_file.h"

namespace lumivane::platform {

namespace {

constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::uint32_t kInfoHeaderSize = 40;
// Larger images are not icons or cursors; the bound also keeps every size
// computation below far inside the integer ranges.
constexpr std::int32_t kLargestSide = 1024;

// Reads little-endian numbers from bytes it does not own. Callers make sure with Has, or with a
// size already checked, that the bytes are there.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}
  [[nodiscard]] bool Has(std::size_t offset, std::size_t count) const noexcept {
    // Written with a subtraction because offset + count could wrap round; the first test keeps the
    // subtraction from going below zero.
    return offset <= bytes_.size() && count <= bytes_.size() - offset;
  }
  [[nodiscard]] std::uint8_t U8(std::size_t offset) const noexcept { return bytes_[offset]; }
  [[nodiscard]] std::uint16_t U16(std::size_t offset) const noexcept {
    return static_cast<std::uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8U);
  }
  [[nodiscard]] std::uint32_t U32(std::size_t offset) const noexcept {
    return std::uint32_t{bytes_[offset]} | std::uint32_t{bytes_[offset + 1]} << 8U |
           std::uint32_t{bytes_[offset + 2]} << 16U | std::uint32_t{bytes_[offset + 3]} << 24U;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// Bitmap rows are padded to whole groups of four bytes: 10 pixels of 24 bits are 240 bits, (240 +
// 31) / 32 = 8 groups, so 32 bytes.
[[nodiscard]] std::size_t RowBytes(std::int32_t width, std::uint16_t bitCount) noexcept {
  const std::size_t bits = static_cast<std::size_t>(width) * bitCount;
  return (bits + 31) / 32 * 4;
}

}  // namespace

std::optional<IconImage> ReadIconFile(std::span<const std::uint8_t> file) {
  const Reader in(file);
  if (!in.Has(0, kDirectorySize)) return std::nullopt;
  const std::uint16_t type = in.U16(2);
  if (in.U16(0) != 0 || (type != 1 && type != 2) || in.U16(4) < 1) return std::nullopt;
  if (!in.Has(kDirectorySize, kEntrySize)) return std::nullopt;

  IconImage image;
  image.Kind = static_cast<IconFileKind>(type);
  const std::size_t entry = kDirectorySize;
  // In an icon's entry the same two fields hold colour planes and bit count, so they are read as a
  // hot spot for cursors only.
  if (image.Kind == IconFileKind::Cursor) {
    image.HotSpotX = in.U16(entry + 4);
    image.HotSpotY = in.U16(entry + 6);
  }
  const std::uint32_t size = in.U32(entry + 8);
  const std::uint32_t offset = in.U32(entry + 12);
  // With at least 40 bytes present, the header reads below, the last of which ends at byte 36,
  // need no check of their own.
  if (!in.Has(offset, size) || size < kInfoHeaderSize) return std::nullopt;
  const Reader bitmap(file.subspan(offset, size));
  if (bitmap.U32(0) != kInfoHeaderSize) return std::nullopt;  // also rules out PNG images

  const auto width = static_cast<std::int32_t>(bitmap.U32(4));
  // The header's height counts the colour rows and the mask rows together: an icon 32 high says
  // 64. A negative height, which marks a top-down bitmap, fails the range test below.
  const auto doubleHeight = static_cast<std::int32_t>(bitmap.U32(8));
  const std::uint16_t bitCount = bitmap.U16(14);
  if (bitmap.U16(12) != 1 || bitmap.U32(16) != 0) return std::nullopt;
  if (width < 1 || width > kLargestSide || doubleHeight < 2 || doubleHeight % 2 != 0 ||
      doubleHeight / 2 > kLargestSide) {
    return std::nullopt;
  }
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) {
    return std::nullopt;
  }
  image.Width = width;
  image.Height = doubleHeight / 2;
  image.BitCount = bitCount;

  // The colour table: 2^bitCount entries unless the header names fewer.
  std::size_t colours = 0;
  if (bitCount <= 8) {
    const std::uint32_t used = bitmap.U32(32);
    colours = std::size_t{1} << bitCount;
    // A 4-bit image that names 10 colours has a table of 10 entries, and its pixels start 40 bytes
    // after the header instead of 64. A count above the full table is ignored.
    if (used != 0 && used < colours) colours = used;
  }
  const std::size_t tableAt = kInfoHeaderSize;
  const std::size_t colourRow = RowBytes(width, bitCount);
  const std::size_t maskRow = RowBytes(width, 1);
  const std::size_t rows = static_cast<std::size_t>(image.Height);
  const std::size_t colourAt = tableAt + colours * 4;
  const std::size_t maskAt = colourAt + colourRow * rows;
  // The mask comes last, so this one check also covers the colour table and the colour rows, and
  // the loops below can read unchecked.
  if (!bitmap.Has(maskAt, maskRow * rows)) return std::nullopt;

  image.Pixels.resize(static_cast<std::size_t>(width) * rows);
  for (std::size_t y = 0; y < rows; ++y) {
    // Bitmap rows run bottom-up; the image's rows top-down.
    const std::size_t colourLine = colourAt + (rows - 1 - y) * colourRow;
    const std::size_t maskLine = maskAt + (rows - 1 - y) * maskRow;
    for (std::int32_t x = 0; x < width; ++x) {
      const auto column = static_cast<std::size_t>(x);
      std::uint32_t rgb = 0;
      std::uint32_t alpha = 255;
      if (bitCount <= 8) {
        const std::size_t bit = column * bitCount;
        const std::uint8_t packed = bitmap.U8(colourLine + bit / 8);
        // The leftmost pixel sits in the highest bits. At 4 bits, column 3 starts at bit 12: byte
        // 1, shift 8 - 4 - 4 = 0, the low half.
        const unsigned shift = 8U - bitCount - static_cast<unsigned>(bit % 8);
        const std::size_t index = (packed >> shift) & ((1U << bitCount) - 1U);
        // An index past a shortened table would take pixel data for a colour.
        if (index >= colours) return std::nullopt;
        rgb = bitmap.U32(tableAt + index * 4) & 0x00FFFFFFU;
      } else {
        const std::size_t at = colourLine + column * (bitCount / 8U);
        rgb = std::uint32_t{bitmap.U8(at)} | std::uint32_t{bitmap.U8(at + 1)} << 8U |
              std::uint32_t{bitmap.U8(at + 2)} << 16U;
        if (bitCount == 32) alpha = bitmap.U8(at + 3);
      }
      const bool masked = ((bitmap.U8(maskLine + column / 8) >> (7U - column % 8)) & 1U) != 0;
      // A set mask bit makes the pixel transparent even where a 32-bit image has its own alpha;
      // the colour bits stay.
      if (masked) alpha = 0;
      image.Pixels[y * static_cast<std::size_t>(width) + column] = alpha << 24U | rgb;
    }
  }
  return image;
}

}  // namespace lumivane::platform
