/*
 * Checks DecodeJpeg on single-coloured pictures made in memory, first whole, then damaged or
 * replaced by other bytes.
 */
#include "platform/jpeg_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/testing/solid_jpeg.h"

namespace lumivane::platform {
namespace {

TEST(JpegDecoder, GivesThePictureRowsTopDownAsColourValues) {
  // Unequal sides show up a swap of width and height; the colour checks allow 2 either way because
  // JPEG coding is lossy.
  const auto file = testing::SolidJpeg(19, 7, 0x00FF8000);
  const auto image = DecodeJpeg(file);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->Width, 19);
  EXPECT_EQ(image->Height, 7);
  ASSERT_EQ(image->Pixels.size(), 19U * 7U);
  for (const std::uint32_t value : image->Pixels) {
    EXPECT_EQ(value >> 24U, 0U);
    EXPECT_NEAR(static_cast<int>(value >> 16U & 0xFFU), 0xFF, 2);
    EXPECT_NEAR(static_cast<int>(value >> 8U & 0xFFU), 0x80, 2);
    EXPECT_NEAR(static_cast<int>(value & 0xFFU), 0x00, 2);
  }
}

TEST(JpegDecoder, RefusesWhatIsNoCompleteJpeg) {
  const auto file = testing::SolidJpeg(64, 64, 0x00336699);
  const std::vector<std::uint8_t> cut(file.begin(), file.begin() + file.size() / 2);
  std::vector<std::uint8_t> noStart = file;
  // Spoils the second byte of the start-of-image marker (FF D8) and leaves the rest whole.
  noStart[1] = 0x00;
  const std::vector<std::uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'J', 'P', 'E', 'G'};
  // The empty input is turned away by DecodeJpeg itself, before the library is called.
  for (const auto& bytes : {cut, noStart, text, std::vector<std::uint8_t>{}}) {
    EXPECT_FALSE(DecodeJpeg(bytes).has_value()) << bytes.size();
  }
}

}  // namespace
}  // namespace lumivane::platform
