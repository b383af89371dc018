/*
 * Checks that the embedded preview is a whole JPEG of the expected size and that, once decoded, it
 * shows a mix of white and painted areas.
 */
#include "resources/preview_picture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/jpeg_decoder.h"

namespace lumivane::resources {
namespace {

TEST(PreviewPicture, IsAComplete152By112Jpeg) {
  const auto file = PreviewJpeg();
  // Keeps the marker checks at both ends of the file inside the span.
  ASSERT_GT(file.size(), 4U);
  EXPECT_EQ(file[0], 0xFF);  // start of image
  EXPECT_EQ(file[1], 0xD8);
  EXPECT_EQ(file[file.size() - 2], 0xFF);  // end of image
  EXPECT_EQ(file[file.size() - 1], 0xD9);
  const auto image = platform::DecodeJpeg(file);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->Width, 152);
  EXPECT_EQ(image->Height, 112);
}

TEST(PreviewPicture, ShowsDabsOnWhite) {
  const auto image = platform::DecodeJpeg(PreviewJpeg());
  ASSERT_TRUE(image.has_value());
  // JPEG is lossy, so white may come back slightly off: each of the three low bytes may differ by
  // up to 12, and the top byte is not compared.
  const auto near = [](std::uint32_t value, std::uint32_t colour) {
    for (unsigned shift : {0U, 8U, 16U}) {
      const int a = static_cast<int>(value >> shift & 0xFFU);
      const int b = static_cast<int>(colour >> shift & 0xFFU);
      if (std::abs(a - b) > 12) return false;
    }
    return true;
  };
  const auto white = std::count_if(image->Pixels.begin(), image->Pixels.end(),
                                   [&](std::uint32_t v) { return near(v, 0xFFFFFF); });
  // 152 * 112 is 17024 pixels, so the white count must lie above 1702 and below 15321.
  const auto total = static_cast<std::ptrdiff_t>(image->Pixels.size());
  // Neither a blank field nor a picture painted over to its edges.
  EXPECT_GT(white, total / 10);
  EXPECT_LT(white, total * 9 / 10);
}

}  // namespace
}  // namespace lumivane::resources
