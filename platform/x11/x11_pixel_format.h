// How an X screen holds a colour: where each channel's bits lie in a pixel
// of a TrueColor visual, and how many bits the server gives a pixel of its
// depth in an image.  The program's colours and pictures are 0x00RRGGBB;
// a screen of 24 bits in 32-bit pixels takes them as they are, any other
// (16 bits as 5-6-5, 15 as 5-5-5, channels in another order or wider) gets
// each channel rounded to the nearest level it has, the same way every time.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace lumivane::platform::x11 {

class PixelFormat {
 public:
  // The format of a TrueColor visual of that depth whose pixels take 16 or
  // 32 bits in images; none for a visual of another class (PseudoColor,
  // StaticGray, DirectColor, ...) or pixels of another size.
  [[nodiscard]] static std::optional<PixelFormat> Of(Display* display, const Visual* visual,
                                                     int depth);
  // The same from the visual's channel masks, the image bits per pixel and
  // the bits the server pads each image row to.
  [[nodiscard]] static std::optional<PixelFormat> FromMasks(unsigned long red, unsigned long green,
                                                            unsigned long blue, int depth,
                                                            int bitsPerPixel, int scanlinePad = 32);

  // The pixel value of a colour: each 8-bit channel v becomes
  // (v * max + 127) / 255 of the channel's max, placed in its mask.
  [[nodiscard]] unsigned long Pixel(Colour colour) const noexcept {
    return red_[(colour >> 16U) & 0xFFU] | green_[(colour >> 8U) & 0xFFU] | blue_[colour & 0xFFU];
  }
  // Whether pixels are the program's own 0x00RRGGBB in 32 bits.
  [[nodiscard]] bool Native() const noexcept { return native_; }
  [[nodiscard]] int Depth() const noexcept { return depth_; }
  [[nodiscard]] int BitsPerPixel() const noexcept { return bitsPerPixel_; }
  [[nodiscard]] int BytesPerPixel() const noexcept { return bitsPerPixel_ / 8; }
  // The bytes of an image row of that many pixels, padded as the server
  // reads them.
  [[nodiscard]] std::size_t RowBytes(std::int32_t pixels) const noexcept {
    const auto bits = static_cast<std::size_t>(pixels) * static_cast<std::size_t>(bitsPerPixel_);
    const auto pad = static_cast<std::size_t>(scanlinePad_);
    return (bits + pad - 1) / pad * pad / 8;
  }

  // Writes count pixels of the program's layout to `to`, in this format and
  // the machine's byte order (count * BytesPerPixel() bytes).
  void Convert(const std::uint32_t* from, std::size_t count, void* to) const noexcept;

 private:
  PixelFormat() = default;

  std::array<std::uint32_t, 256> red_{};  // a channel's value placed in the pixel
  std::array<std::uint32_t, 256> green_{};
  std::array<std::uint32_t, 256> blue_{};
  int depth_ = 24;
  int bitsPerPixel_ = 32;
  int scanlinePad_ = 32;
  bool native_ = false;
};

// Why a visual of that depth has no format: what it is, and what the
// program needs.
[[nodiscard]] std::string NoPixelFormat(const Visual* visual, int depth);

// The byte order of this machine, as an XImage names it.
[[nodiscard]] int HostByteOrder() noexcept;

}  // namespace lumivane::platform::x11
