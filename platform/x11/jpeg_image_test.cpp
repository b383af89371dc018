/*
 * Tests DecodeJpeg on pictures that libjpeg's own encoder makes in memory. EncodeGradient derives
 * each colour from the pixel's position, so a test can work out what any pixel should hold, and
 * Channel takes one colour out of a decoded value. One test compares the size and sample pixels,
 * the other feeds in input that must give an empty result.
 */
#include "jpeg_image.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace lumivane::platform::x11 {
namespace {

// A JPEG file of a picture whose pixel (x, y) is red 10 * x, green 20 * y,
// blue 128, at the highest quality and without colour subsampling.
std::vector<std::uint8_t> EncodeGradient(int width, int height) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  // Starting from null and size 0 makes jpeg_mem_dest allocate the buffer with malloc, so it is
  // released with std::free once copied.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  // Full colour resolution, so that every pixel keeps its own colour.
  info.comp_info[0].h_samp_factor = 1;
  info.comp_info[0].v_samp_factor = 1;
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  while (info.next_scanline < info.image_height) {
    const int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < width; ++x) {
      // The cast wraps above 255: x = 25 gives 250, x = 26 gives 4. The compared picture stays
      // below that, with 190 and 180 at most.
      row[3 * x] = static_cast<std::uint8_t>(10 * x);
      row[3 * x + 1] = static_cast<std::uint8_t>(20 * y);
      row[3 * x + 2] = 128;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<std::uint8_t> file(buffer, buffer + size);
  std::free(buffer);
  return file;
}

int Channel(std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFFU); }

TEST(DecodeJpeg, GivesThePictureTopDownAsRedGreenBlueValues) {
  const auto decoded = DecodeJpeg(EncodeGradient(20, 10));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->Width, 20);
  EXPECT_EQ(decoded->Height, 10);
  ASSERT_EQ(decoded->Pixels.size(), 200u);
  // Three corners and an inner point, so that swapped axes, a flipped picture or swapped channels
  // show up.
  for (const auto& [x, y] : {std::pair{0, 0}, {19, 0}, {0, 9}, {7, 4}}) {
    const std::uint32_t pixel = decoded->Pixels[static_cast<std::size_t>(y * 20 + x)];
    // JPEG loses a little even at quality 100, hence the margin of 6.
    EXPECT_NEAR(Channel(pixel, 16), 10 * x, 6) << x << "," << y;
    EXPECT_NEAR(Channel(pixel, 8), 20 * y, 6) << x << "," << y;
    EXPECT_NEAR(Channel(pixel, 0), 128, 6) << x << "," << y;
    EXPECT_EQ(pixel >> 24, 0u);
  }
}

TEST(DecodeJpeg, RefusesWhatIsNoUsablePicture) {
  const std::vector<std::uint8_t> file = EncodeGradient(20, 10);
  // Twenty bytes hold just the start marker and the JFIF segment, so the data ends before the
  // frame header.
  const std::vector<std::uint8_t> headerOnly(file.begin(), file.begin() + 20);
  const std::vector<std::uint8_t> noise(300, 0x5A);
  // One pixel over the limit, at 8193.
  const std::vector<std::uint8_t> tooWide = EncodeGradient(kMaxImageSide + 1, 1);
  EXPECT_FALSE(DecodeJpeg({}));
  EXPECT_FALSE(DecodeJpeg(headerOnly));
  EXPECT_FALSE(DecodeJpeg(noise));
  EXPECT_FALSE(DecodeJpeg(tooWide));
}

}  // namespace
}  // namespace lumivane::platform::x11
