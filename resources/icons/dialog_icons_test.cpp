/*
 * Checks the built-in icon and cursor in two steps. The bytes are first compared whole with what
 * the asset maker draws when the test runs; then header fields are read straight from the file,
 * and the size, depth, hot spot and sample pixels from the image ReadIconFile decodes. A wrong
 * header and a wrong picture therefore show up as different failures.
 */
#include "resources/icons/dialog_icons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/icon_file.h"
#include "tools/asset-maker/icon_art.h"

namespace lumivane {
namespace {

using platform::IconFileKind;
using platform::ReadIconFile;

// Icon files store their numbers low byte first, so the bytes 18 00 (hex) read as 24. Nothing
// checks the range here: the caller must know that at + 1 is inside the file.
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8U);
}

TEST(DialogIcons, TheCommittedFilesAreTheAssetMakersOutput) {
  const auto icon = assets::DialogIconFile();
  const auto cursor = assets::HandCursorFile();
  // The four-iterator form of equal also compares lengths, so a file cut short fails instead of
  // matching as a prefix.
  EXPECT_TRUE(
      std::equal(icon.begin(), icon.end(), DialogIconFile().begin(), DialogIconFile().end()))
      << "rerun asset_maker on resources/icons and commit its output";
  EXPECT_TRUE(
      std::equal(cursor.begin(), cursor.end(), HandCursorFile().begin(), HandCursorFile().end()))
      << "rerun asset_maker on resources/icons and commit its output";
}

TEST(DialogIcons, TheIconIsOne32By32ImageOf24Bits) {
  const auto file = DialogIconFile();
  // 22 bytes are the 6-byte file header and one 16-byte directory entry, the part indexed below.
  ASSERT_GE(file.size(), 22U);
  EXPECT_EQ(U16(file, 2), 1);  // icon
  EXPECT_EQ(U16(file, 4), 1);  // one image
  EXPECT_EQ(file[6], 32);
  EXPECT_EQ(file[7], 32);
  EXPECT_EQ(U16(file, 12), 24);
  const auto image = ReadIconFile(file);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->Kind, IconFileKind::Icon);
  EXPECT_EQ(image->Width, 32);
  EXPECT_EQ(image->Height, 32);
  EXPECT_EQ(image->BitCount, 24);
  struct Pixel {
    std::int32_t X, Y;
    std::uint32_t Argb;
    const char* What;
  };
  const std::vector<Pixel> pixels = {
      {0, 0, 0xFFFFFFFF, "the lit bevel, top left"},
      {31, 31, 0xFF404040, "the dark bevel, bottom right"},
      {5, 28, 0xFFC0C0C0, "the square's face"},
      {18, 20, 0xFF00FFFF, "the cyan can"},
      {8, 3, 0xFF0000FF, "a blue dot up to the left"},
  };
  for (const Pixel& p : pixels) EXPECT_EQ(image->At(p.X, p.Y), p.Argb) << p.What;
  // The top byte of each pixel is its alpha, so this rules out a mask that leaves holes in the
  // icon.
  EXPECT_TRUE(std::all_of(image->Pixels.begin(), image->Pixels.end(),
                          [](std::uint32_t v) { return v >> 24U == 255U; }));
}

TEST(DialogIcons, TheHandIsA16ColourCursorWithItsHotSpotAtTheFingertip) {
  const auto file = HandCursorFile();
  ASSERT_GE(file.size(), 22U);
  EXPECT_EQ(U16(file, 2), 2);  // cursor
  EXPECT_EQ(file[6], 32);
  EXPECT_EQ(file[7], 32);
  EXPECT_EQ(file[8], 16);  // colours
  const auto image = ReadIconFile(file);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->Kind, IconFileKind::Cursor);
  EXPECT_EQ(image->Width, 32);
  EXPECT_EQ(image->Height, 32);
  // 4 bits give the 16 colours. It is read from the decoded image because a cursor's directory
  // entry holds the hot spot where an icon's holds planes and bit count.
  EXPECT_EQ(image->BitCount, 4);
  EXPECT_EQ(image->HotSpotX, 12);
  EXPECT_EQ(image->HotSpotY, 1);
  EXPECT_EQ(image->At(12, 1), 0xFF000000U);  // the fingertip's outline
  EXPECT_EQ(image->At(12, 0), 0x00000000U);  // transparent above it
  EXPECT_EQ(image->At(12, 5), 0xFFFFFFFFU);  // the finger's white
  EXPECT_EQ(image->At(0, 31), 0x00000000U);
}

}  // namespace
}  // namespace lumivane
