/*
 * Turns a screen's channel masks into three tables of 256 entries, so that a colour becomes a
 * pixel by three lookups. PixelFormat::Of asks the server how wide pixels of the depth are and
 * hands that with the visual's masks to FromMasks, which refuses layouts that cannot be written
 * and fills the tables through FillChannel. Convert then copies a run of pixels whole or puts each
 * one through the tables.
 */
#include "platform/x11/x11_pixel_format.h"

#include <X11/Xutil.h>

#include <bit>
#include <cstring>

namespace lumivane::platform::x11 {

namespace {

// The 256 values of an 8-bit channel placed in a mask of contiguous bits;
// false for a mask that is empty, split or wider than 16 bits.
[[nodiscard]] bool FillChannel(unsigned long mask, std::array<std::uint32_t, 256>& values) {
  if (mask == 0 || mask > 0xFFFFFFFFUL) return false;
  // Red of 5-6-5, mask 0xF800, gives shift 11, bits 5 and max 31; v = 128 becomes (3968 + 127) /
  // 255 = 16, stored as 0x8000.
  const int shift = std::countr_zero(mask);
  const int bits = std::countr_one(mask >> shift);
  // Bits left above the first run mean a split mask. Up to 16 bits, v * max + 127 stays below 2^24
  // and cannot wrap.
  if ((mask >> shift) >> bits != 0 || bits > 16) return false;
  const std::uint32_t max = (std::uint32_t{1} << bits) - 1;
  for (std::uint32_t v = 0; v < 256; ++v) values[v] = ((v * max + 127) / 255) << shift;
  return true;
}

}  // namespace

std::optional<PixelFormat> PixelFormat::FromMasks(unsigned long red, unsigned long green,
                                                  unsigned long blue, int depth, int bitsPerPixel,
                                                  int scanlinePad) {
  if (bitsPerPixel != 16 && bitsPerPixel != 32) return std::nullopt;
  if (scanlinePad != 16 && scanlinePad != 32) return std::nullopt;
  if (depth < 1 || depth > bitsPerPixel) return std::nullopt;
  // The channels must not overlap and must fit the pixel.
  if ((red & green) != 0 || (red & blue) != 0 || (green & blue) != 0) return std::nullopt;
  const unsigned long all = red | green | blue;
  if (bitsPerPixel == 16 && all > 0xFFFFUL) return std::nullopt;
  PixelFormat format;
  if (!FillChannel(red, format.red_) || !FillChannel(green, format.green_) ||
      !FillChannel(blue, format.blue_)) {
    return std::nullopt;
  }
  format.depth_ = depth;
  format.bitsPerPixel_ = bitsPerPixel;
  format.scanlinePad_ = scanlinePad;
  format.native_ =
      bitsPerPixel == 32 && red == 0xFF0000UL && green == 0x00FF00UL && blue == 0x0000FFUL;
  return format;
}

std::optional<PixelFormat> PixelFormat::Of(Display* display, const Visual* visual, int depth) {
  if (visual == nullptr || visual->c_class != TrueColor) return std::nullopt;
  // These stay 0 when the server lists no format for the depth, and FromMasks refuses 0 bits per
  // pixel.
  int bitsPerPixel = 0;
  int scanlinePad = 0;
  int count = 0;
  if (XPixmapFormatValues* formats = XListPixmapFormats(display, &count)) {
    for (int i = 0; i < count; ++i) {
      if (formats[i].depth != depth) continue;
      bitsPerPixel = formats[i].bits_per_pixel;
      scanlinePad = formats[i].scanline_pad;
    }
    XFree(formats);
  }
  return FromMasks(visual->red_mask, visual->green_mask, visual->blue_mask, depth, bitsPerPixel,
                   scanlinePad);
}

void PixelFormat::Convert(const std::uint32_t* from, std::size_t count, void* to) const noexcept {
  // The tables would map each channel to itself here. The copy differs in one way: it keeps the
  // top byte of the source, which Pixel drops.
  if (native_) {
    std::memcpy(to, from, count * sizeof(std::uint32_t));
    return;
  }
  if (bitsPerPixel_ == 16) {
    auto* out = static_cast<std::uint16_t*>(to);
    // The cast loses nothing: FromMasks refuses 16-bit formats with masks above 0xFFFF. Padding
    // after the row is not written.
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint16_t>(Pixel(from[i]));
    return;
  }
  auto* out = static_cast<std::uint32_t*>(to);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint32_t>(Pixel(from[i]));
}

std::string NoPixelFormat(const Visual* visual, int depth) {
  const char* kind = "unknown";
  // -1 is no visual class, so a null visual is reported as unknown. TrueColor can be named too,
  // when its pixel size or masks were refused.
  switch (visual != nullptr ? visual->c_class : -1) {
    case StaticGray:
      kind = "StaticGray";
      break;
    case GrayScale:
      kind = "GrayScale";
      break;
    case StaticColor:
      kind = "StaticColor";
      break;
    case PseudoColor:
      kind = "PseudoColor";
      break;
    case TrueColor:
      kind = "TrueColor";
      break;
    case DirectColor:
      kind = "DirectColor";
      break;
    default:
      break;
  }
  return "the screen's colours are " + std::to_string(depth) + "-bit " + kind +
         ", and lumivane needs TrueColor of 15 bits or more";
}

int HostByteOrder() noexcept {
  return std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
}

}  // namespace lumivane::platform::x11
