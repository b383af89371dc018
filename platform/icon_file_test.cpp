/*
 * Checks ReadIconFile on files built byte by byte in memory. TinyIcon writes a well-formed 2 x 2
 * file, and the tests compare what is read from it or first change bytes at fixed offsets. Those
 * offsets hold only for the layout TinyIcon writes, so a change to its fields must be carried into
 * the tests.
 */
#include "platform/icon_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace lumivane::platform {
namespace {

// A 2 x 2 icon of the given depth: directory, header, colour table (paletted
// depths), the colour rows and the mask, bottom row first.
std::vector<std::uint8_t> TinyIcon(std::uint16_t type, std::uint16_t bitCount) {
  std::vector<std::uint8_t> b;
  // Low byte first, as the format stores numbers; the casts drop everything above bit 15.
  const auto put16 = [&](std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8U));
  };
  const auto put32 = [&](std::uint32_t v) {
    put16(v & 0xFFFFU);
    put16(v >> 16U);
  };
  const std::uint32_t colours = bitCount <= 8 ? 2 : 0;
  const std::uint32_t rowBytes = 4;  // every depth up to 32 bits fits 2 pixels in 4 or 8 bytes
  const std::uint32_t colourRow = bitCount == 32 ? 8 : rowBytes;
  // Header, colour table, two colour rows and two mask rows: at 4 bits 40 + 8 + 8 + 8 = 64, which
  // with the 22 bytes before them makes a file of 86.
  const std::uint32_t size = 40 + colours * 4 + 2 * colourRow + 2 * 4;
  put16(0);
  put16(type);
  put16(1);
  b.insert(b.end(), {2, 2, 0, 0});
  put16(1);                         // planes; a cursor's hot spot x
  put16(type == 2 ? 0 : bitCount);  // a cursor's hot spot y
  put32(size);
  put32(22);
  put32(40);
  put32(2);
  put32(4);
  put16(1);
  put16(bitCount);
  // The first of the six is the compression, 0 for none; the fifth is the number of colours in the
  // table, 2 even where the depth allows more.
  for (int i = 0; i < 6; ++i) put32(i == 4 ? colours : 0);
  if (colours) {
    put32(0x00112233);
    put32(0x00AABBCC);
  }
  // Bottom row: colour 1 then 0; top row: 0 then 1.
  for (int row = 0; row < 2; ++row) {
    const bool bottom = row == 0;
    std::vector<std::uint8_t> line(colourRow, 0);
    // The left pixel sits in the highest bits, so 0x80 sets pixel 0 and 0x40 pixel 1.
    if (bitCount == 1) line[0] = bottom ? 0x80 : 0x40;
    if (bitCount == 4) line[0] = bottom ? 0x10 : 0x01;
    if (bitCount == 8) line[bottom ? 0 : 1] = 1;
    if (bitCount == 32) {
      const std::size_t at = bottom ? 0 : 4;
      line[at] = 0xCC;
      line[at + 1] = 0xBB;
      line[at + 2] = 0xAA;
      line[at + 3] = 0x80;
    }
    b.insert(b.end(), line.begin(), line.end());
  }
  // Mask: the top-left pixel is transparent.
  b.insert(b.end(), {0, 0, 0, 0, 0x80, 0, 0, 0});
  return b;
}

TEST(ReadIconFile, ReadsEveryDepthWithItsMask) {
  for (const int depth : {1, 4, 8, 32}) {
    SCOPED_TRACE(depth);
    const auto image = ReadIconFile(TinyIcon(1, static_cast<std::uint16_t>(depth)));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Width, 2);
    EXPECT_EQ(image->Height, 2);
    EXPECT_EQ(image->BitCount, depth);
    const std::uint32_t alpha = depth == 32 ? 0x80000000U : 0xFF000000U;
    // From a colour table the masked pixel keeps its colour and loses only its alpha; the 32-bit
    // image stores zeros there.
    EXPECT_EQ(image->At(0, 0), 0x00112233U & (depth == 32 ? 0U : 0x00FFFFFFU));  // masked
    EXPECT_EQ(image->At(1, 0), alpha | 0x00AABBCC);                              // top right
    EXPECT_EQ(image->At(0, 1), alpha | 0x00AABBCC);                              // bottom left
  }
}

TEST(ReadIconFile, ACursorCarriesItsHotSpot) {
  auto file = TinyIcon(2, 4);
  file[10] = 1;  // hot spot x
  file[12] = 1;  // hot spot y
  const auto image = ReadIconFile(file);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->Kind, IconFileKind::Cursor);
  EXPECT_EQ(image->HotSpotX, 1);
  EXPECT_EQ(image->HotSpotY, 1);
}

TEST(ReadIconFile, RefusesWhatIsNotAReadableIconWithoutReadingOutside) {
  struct Case {
    const char* Name;
    std::function<void(std::vector<std::uint8_t>&)> Spoil;
  };
  // The bitmap header starts at byte 22 and the colour rows at 22 + 40 + 8 = 70, where 0xF0 makes
  // the left pixel index 15 in a table of two.
  const std::vector<Case> cases = {
      {"empty", [](auto& b) { b.clear(); }},
      {"cut inside the directory", [](auto& b) { b.resize(10); }},
      {"cut inside the pixels", [](auto& b) { b.pop_back(); }},
      {"type 3", [](auto& b) { b[2] = 3; }},
      {"no image", [](auto& b) { b[4] = 0; }},
      {"offset past the end", [](auto& b) { b[18] = 0xFF; }},
      {"size past the end", [](auto& b) { b[15] = 0x7F; }},
      {"a PNG image", [](auto& b) { b[22] = 0x89; }},
      {"compressed", [](auto& b) { b[22 + 16] = 1; }},
      {"16 bits", [](auto& b) { b[22 + 14] = 16; }},
      {"odd double height", [](auto& b) { b[22 + 8] = 3; }},
      {"zero width", [](auto& b) { b[22 + 4] = 0; }},
      {"huge width", [](auto& b) { b[22 + 7] = 0x40; }},
      {"colour index beyond the table", [](auto& b) { b[22 + 40 + 8] = 0xF0; }},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so that one case's damage does not hide another's.
    auto file = TinyIcon(1, 4);
    c.Spoil(file);
    EXPECT_FALSE(ReadIconFile(file)) << c.Name;
  }
}

}  // namespace
}  // namespace lumivane::platform
