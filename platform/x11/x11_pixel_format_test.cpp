// The screen's pixel formats: the program's colours rounded into each
// channel's bits the same way every time, for the layouts X servers give.
#include "platform/x11/x11_pixel_format.h"

// Xlib's None and Bool would stand for names in the test framework's headers.
#undef None
#undef Bool

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace lumivane::platform::x11 {
namespace {

// One screen layout as FromMasks takes it; Name only labels failures, except where the Convert
// test tells the layouts apart by it.
struct Layout {
  const char* Name;
  unsigned long Red, Green, Blue;
  int Depth, BitsPerPixel;
};

constexpr Layout kRgb888{"24 in 32", 0xFF0000, 0x00FF00, 0x0000FF, 24, 32};
constexpr Layout kRgb565{"5-6-5", 0xF800, 0x07E0, 0x001F, 16, 16};
constexpr Layout kRgb555{"5-5-5", 0x7C00, 0x03E0, 0x001F, 15, 16};
// As wide as the native layout but with red and blue swapped, so it must go through the tables: 32
// bits alone do not make a format native.
constexpr Layout kBgr888{"blue first", 0x0000FF, 0x00FF00, 0xFF0000, 24, 32};
constexpr Layout kRgb101010{"10 bits a channel", 0x3FF00000, 0x000FFC00, 0x000003FF, 30, 32};

// Leaves the scanline pad at its default of 32, which affects RowBytes but no pixel value. A
// refused layout is reported under its name.
[[nodiscard]] PixelFormat FormatOf(const Layout& layout) {
  const auto format = PixelFormat::FromMasks(layout.Red, layout.Green, layout.Blue, layout.Depth,
                                             layout.BitsPerPixel);
  EXPECT_TRUE(format) << layout.Name;
  return *format;
}

// The expected pixels are written out as level << shift instead of being computed with the formula
// under test, so a change of rounding shows up here.
TEST(PixelFormat, EachChannelRoundsToTheNearestLevelOfItsBits) {
  struct Case {
    Layout In;
    Colour From;
    unsigned long Pixel;
  };
  // The values sit close to the rounding borders. Green 0x90 in 5-5-5 is (144 * 31 + 127) / 255 =
  // 4591 / 255, just past 18, where cutting off the fraction of 17.51 would give 17.
  const Case cases[] = {
      {kRgb888, 0x123456, 0x123456},
      {kRgb888, 0xFFFFFF, 0xFFFFFF},
      // 5 bits: v * 31 / 255 to the nearest; 6 bits: v * 63 / 255.
      {kRgb565, 0xFFFFFF, 0xFFFF},
      {kRgb565, 0x000000, 0x0000},
      {kRgb565, 0xFF0000, 0xF800},
      {kRgb565, 0x00FF00, 0x07E0},
      {kRgb565, 0x0000FF, 0x001F},
      {kRgb565, 0x808080, (16UL << 11) | (32UL << 5) | 16UL},  // 15.56 -> 16, 31.62 -> 32
      {kRgb565, 0x7F7F7F, (15UL << 11) | (31UL << 5) | 15UL},  // 15.44 -> 15, 31.38 -> 31
      {kRgb565, 0x040404, (0UL << 11) | (1UL << 5) | 0UL},     // 0.49 -> 0, 0.99 -> 1
      {kRgb565, 0x050505, (1UL << 11) | (1UL << 5) | 1UL},     // 0.61 -> 1
      {kRgb565, 0xFBFBFB, (31UL << 11) | (62UL << 5) | 31UL},  // 30.51 -> 31, 62.01 -> 62
      {kRgb555, 0xFFFFFF, 0x7FFF},
      {kRgb555, 0x808080, (16UL << 10) | (16UL << 5) | 16UL},
      {kRgb555, 0x1E90FF, (4UL << 10) | (18UL << 5) | 31UL},  // 3.65, 17.51, 31
      {kBgr888, 0x123456, 0x563412},
      // 10 bits: v * 1023 / 255 is exact for 0 and 255, v * 4.0118 between.
      {kRgb101010, 0xFFFFFF, 0x3FFFFFFF},
      {kRgb101010, 0x010203, (4UL << 20) | (8UL << 10) | 12UL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatOf(c.In).Pixel(c.From), c.Pixel) << c.In.Name << " 0x" << std::hex << c.From;
  }
}

TEST(PixelFormat, ConvertWritesEachPixelAsPixelGivesIt) {
  // The top bytes are zero because a native format copies them while Pixel leaves them out; a set
  // one would make the two differ for kRgb888.
  const std::vector<std::uint32_t> colours = {0x000000, 0xFFFFFF, 0x808080, 0x1E90FF,
                                              0xFBFBFB, 0x040404, 0x123456};
  for (const Layout& layout : {kRgb888, kRgb565, kRgb555, kBgr888, kRgb101010}) {
    const PixelFormat format = FormatOf(layout);
    // This compares pointers, not text: the copies in the list keep the Name pointer of the
    // constant they came from, so it holds for kRgb888 alone.
    EXPECT_EQ(format.Native(), layout.Name == kRgb888.Name) << layout.Name;
    EXPECT_EQ(format.BytesPerPixel(), layout.BitsPerPixel / 8) << layout.Name;
    std::vector<std::uint32_t> wide(colours.size());
    std::vector<std::uint16_t> narrow(colours.size());
    // Convert takes an untyped target and writes 2 or 4 bytes a pixel by the format, so the buffer
    // has to match the layout's pixel size.
    void* out = layout.BitsPerPixel == 16 ? static_cast<void*>(narrow.data()) : wide.data();
    format.Convert(colours.data(), colours.size(), out);
    for (std::size_t i = 0; i < colours.size(); ++i) {
      const unsigned long written = layout.BitsPerPixel == 16 ? narrow[i] : wide[i];
      EXPECT_EQ(written, format.Pixel(colours[i])) << layout.Name << " pixel " << i;
    }
  }
}

TEST(PixelFormat, LayoutsThatPicturesCannotBeSentInHaveNone) {
  struct Case {
    const char* Name;
    unsigned long Red, Green, Blue;
    int Depth, BitsPerPixel;
  };
  // Each row breaks one rule and keeps the others, so a dropped check fails under its own name.
  // The split mask 0xF801, for example, overlaps neither other channel and fits 16 bits, and is
  // refused only in FillChannel.
  const Case cases[] = {
      {"24 bits packed in 3 bytes", 0xFF0000, 0x00FF00, 0x0000FF, 24, 24},
      {"8 bits a pixel", 0xE0, 0x1C, 0x03, 8, 8},
      {"a channel without bits", 0xF800, 0x07E0, 0, 16, 16},
      {"channels that overlap", 0xFF00, 0x0FF0, 0x000F, 16, 16},
      {"a channel split in two", 0xF801, 0x07E0, 0x001E, 16, 16},
      {"masks beyond the pixel", 0xFF0000, 0x00FF00, 0x0000FF, 16, 16},
      {"a depth beyond the pixel", 0xF800, 0x07E0, 0x001F, 24, 16},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(PixelFormat::FromMasks(c.Red, c.Green, c.Blue, c.Depth, c.BitsPerPixel)) << c.Name;
  }
}

}  // namespace
}  // namespace lumivane::platform::x11
