/*
 * Turns two character maps into 32 x 32 pictures and serialises these byte by byte as Windows icon
 * and cursor files. A picture function gives each character a colour and, for the hand, a
 * transparency flag; an encoder then appends directory, bitmap header, any palette, colour rows
 * and mask to one vector, in that order. The sizes in the headers are constants worked out before
 * a pixel is written, so a change to a loop or to the layout needs the matching constant changed
 * too. Pictures hold the top row first, the files the bottom row first.
 */
#include "tools/asset-maker/icon_art.h"

#include <algorithm>
#include <cstddef>

namespace lumivane::assets {

namespace {

// The can and its cloud, over the bevelled square ('.' leaves the square).
constexpr AsciiArt kIconArt = {
    "................................", "................................",
    "................................", "....b...B.......................",
    "..B...B....b....................", "......b..B...B..................",
    "...B.......B....................", ".....B..B....b..B...............",
    "..b.....b..B....................", "......B...B..B..B...............",
    "....B....b...B.B..NN............", ".......B...B..B.BNNSN...........",
    "..........b...B.NSSSSN..........", ".............B..NSSSSN..........",
    "..............ccccccccc.........", "..............cCWCCCCCcK........",
    "..............cCWCCCCCcK........", "..............cCWCCCCCcK........",
    "..............cCWCCCCCcK........", "..............cCWCCCCCcK........",
    "..............cCWCCCCCcK........", "..............cCWCCCCCcK........",
    "..............cCWCCCCCcK........", "..............cCWCCCCCcK........",
    "..............cCWCCCCCcK........", "..............cCWCCCCCcK........",
    "..............cCWCCCCCcK........", "..............cccccccccK........",
    "...............KKKKKKKKK........", "................................",
    "................................", "................................",
};

// 'X' outline, 'o' fill, '.' transparent.
constexpr AsciiArt kHandArt = {
    "................................", "............XX..................",
    "...........XooX.................", "...........XooX.................",
    "...........XooX.................", "...........XooX.................",
    "...........XooXXX...............", "...........XooXooXXX............",
    "...........XooXooXooXX..........", "...........XooXooXooXoX.........",
    "........XX.XooXooXooXoX.........", ".......XooXXooooooooooX.........",
    ".......XoooXooooooooooX.........", "........XooXooooooooooX.........",
    "........XoooooooooooooX.........", ".........XooooooooooooX.........",
    ".........XoooooooooooX..........", "..........XooooooooooX..........",
    "..........XoooooooooX...........", "...........XooooooooX...........",
    "...........XooooooooX...........", "...........XXXXXXXXXX...........",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
};

// These greys need not be in kPalette16, and two of them, 0xDFDFDF and 0x404040, are not: the icon
// is stored with 24 bits per pixel.
constexpr std::uint32_t kSquareFace = 0xC0C0C0;
constexpr std::uint32_t kBevelLight = 0xFFFFFF;
constexpr std::uint32_t kBevelSoft = 0xDFDFDF;
constexpr std::uint32_t kBevelShade = 0x808080;
constexpr std::uint32_t kBevelDark = 0x404040;

// The caller keeps '.' away from here. A new letter in kIconArt needs its own case, as an unlisted
// one comes out black.
[[nodiscard]] std::uint32_t IconInk(char c) noexcept {
  switch (c) {
    case 'B':
      return 0x0000FF;  // dot
    case 'b':
      return 0x00008B;  // dot, darker
    case 'C':
      return 0x00FFFF;  // can
    case 'c':
      return 0x008B8B;  // can's rim and edge
    case 'W':
      return 0xE0FFFF;  // can's highlight
    case 'K':
      return 0x404040;  // can's shadow
    case 'N':
      return 0x202020;  // cap outline
    case 'S':
      return 0xA0A0A0;  // cap
    default:
      return 0;
  }
}

// The standard 16-colour palette, in its usual order.
constexpr std::array<std::uint32_t, 16> kPalette16 = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// Low byte first, as the file formats require: 0x1234 becomes 34 12. Bits above the lowest 16 are
// dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFFU));
  out.push_back(static_cast<std::uint8_t>((v >> 8U) & 0xFFU));
}

// Low half first, so the whole value is little-endian: 0x12345678 becomes 78 56 34 12.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFFU);
  Put16(out, v >> 16U);
}

// Index of a pixel in the row-by-row arrays: x 5, y 2 gives 2 * 32 + 5 = 69. There is no range
// check; both coordinates must lie in 0 to kSide - 1.
[[nodiscard]] std::size_t At(std::int32_t x, std::int32_t y) noexcept {
  return static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x);
}

// The directory of a file with one 32 x 32 image: type 1 icon, 2 cursor.
// For a cursor the entry's planes and bit-count fields hold the hot spot.
void PutDirectory(std::vector<std::uint8_t>& out, std::uint16_t type, std::uint8_t colourCount,
                  std::uint16_t field4, std::uint16_t field6, std::uint32_t imageSize) {
  // The 6-byte file header and the single 16-byte entry come first, so the image starts at byte
  // 22. A second entry would move it.
  constexpr std::uint32_t kImageOffset = 6 + 16;
  Put16(out, 0);
  Put16(out, type);
  Put16(out, 1);
  // Width and height have one byte each in the entry, so kSide must stay below 256.
  out.push_back(kSide);
  out.push_back(kSide);
  out.push_back(colourCount);
  out.push_back(0);
  Put16(out, field4);
  Put16(out, field6);
  Put32(out, imageSize);
  Put32(out, kImageOffset);
}

// The bitmap header of an image twice the picture's height (colours, mask).
void PutInfoHeader(std::vector<std::uint8_t>& out, std::uint16_t bitCount, std::uint32_t colours,
                   std::uint32_t imageBytes) {
  // The header's own size in bytes; the fields below must add up to it.
  Put32(out, 40);
  Put32(out, kSide);
  Put32(out, 2 * kSide);
  Put16(out, 1);
  Put16(out, bitCount);
  Put32(out, 0);  // uncompressed
  // Counts the colour rows and the mask, but neither this header nor the palette.
  Put32(out, imageBytes);
  Put32(out, 0);
  Put32(out, 0);
  // Number of palette entries that follow the header: 16 for the cursor, 0 for the icon, which has
  // no palette.
  Put32(out, colours);
  Put32(out, 0);
}

// The 1-bit mask, bottom row first, 4 bytes a row: set where transparent.
void PutMask(std::vector<std::uint8_t>& out, const Picture32& picture) {
  // Mask rows must fill whole 4-byte units, which 32 pixels do without filler. The leftmost pixel
  // is the top bit: row 1 of the hand has ink only in columns 12 and 13, so its bytes are FF F3 FF
  // FF.
  for (std::int32_t y = kSide - 1; y >= 0; --y) {
    for (std::int32_t byte = 0; byte < kSide / 8; ++byte) {
      std::uint8_t bits = 0;
      for (std::int32_t bit = 0; bit < 8; ++bit) {
        if (picture.Transparent[At(byte * 8 + bit, y)])
          bits |= static_cast<std::uint8_t>(0x80U >> bit);
      }
      out.push_back(bits);
    }
  }
}

}  // namespace

// Transparent keeps its initial false throughout, so the icon's mask comes out as 128 zero bytes.
Picture32 DialogIconPicture() {
  Picture32 picture;
  for (std::int32_t y = 0; y < kSide; ++y) {
    for (std::int32_t x = 0; x < kSide; ++x) {
      // The bevel: lit from the top left, two pixels wide.
      std::uint32_t colour = kSquareFace;
      // Distance to the nearer of the right and bottom edges; fromStart is the same for the left
      // and top ones. The order of the tests settles the corners: at x 31, y 0 both edges apply
      // and the dark one wins, while at x 30, y 0 the light outer edge wins over the inner shade.
      const std::int32_t fromEnd = std::min(kSide - 1 - x, kSide - 1 - y);
      const std::int32_t fromStart = std::min(x, y);
      if (fromEnd == 0) {
        colour = kBevelDark;
      } else if (fromStart == 0) {
        colour = kBevelLight;
      } else if (fromEnd == 1) {
        colour = kBevelShade;
      } else if (fromStart == 1) {
        colour = kBevelSoft;
      }
      const char ink = kIconArt[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      if (ink != '.') colour = IconInk(ink);
      picture.Colours[At(x, y)] = colour;
    }
  }
  return picture;
}

Picture32 HandCursorPicture() {
  Picture32 picture;
  for (std::int32_t y = 0; y < kSide; ++y) {
    for (std::int32_t x = 0; x < kSide; ++x) {
      const char ink = kHandArt[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      // Transparent pixels must be black as well: Windows combines the colour with the screen by
      // XOR where the mask is set, so another colour there would alter the background instead of
      // leaving it. Black and white are both in kPalette16, which EncodeCursor16 depends on.
      picture.Colours[At(x, y)] = ink == 'o' ? 0xFFFFFFU : 0x000000U;
      picture.Transparent[At(x, y)] = ink == '.';
    }
  }
  return picture;
}

std::vector<std::uint8_t> EncodeIcon24(const Picture32& picture) {
  constexpr std::uint32_t kColourBytes = kSide * kSide * 3;  // rows of 96 bytes need no filler
  constexpr std::uint32_t kMaskBytes = kSide * 4;
  // 40 + 3072 + 128 = 3240 bytes, which makes a file of 3262 with the 22 bytes of directory.
  constexpr std::uint32_t kImageSize = 40 + kColourBytes + kMaskBytes;
  std::vector<std::uint8_t> out;
  PutDirectory(out, 1, 0, 1, 24, kImageSize);
  PutInfoHeader(out, 24, 0, kColourBytes + kMaskBytes);
  for (std::int32_t y = kSide - 1; y >= 0; --y) {
    for (std::int32_t x = 0; x < kSide; ++x) {
      const std::uint32_t c = picture.Colours[At(x, y)];
      // Blue, green, red is the byte order of 24-bit bitmaps: 0x008B8B is written as 8B 8B 00.
      out.push_back(static_cast<std::uint8_t>(c & 0xFFU));
      out.push_back(static_cast<std::uint8_t>((c >> 8U) & 0xFFU));
      out.push_back(static_cast<std::uint8_t>((c >> 16U) & 0xFFU));
    }
  }
  PutMask(out, picture);
  return out;
}

std::vector<std::uint8_t> EncodeCursor16(const Picture32& picture, std::uint16_t hotSpotX,
                                         std::uint16_t hotSpotY) {
  constexpr std::uint32_t kTableBytes = 16 * 4;
  constexpr std::uint32_t kColourBytes = kSide * kSide / 2;
  constexpr std::uint32_t kMaskBytes = kSide * 4;
  // 40 + 64 + 512 + 128 = 744 bytes. Unlike in the icon, the palette counts here, as it stands
  // between header and pixels.
  constexpr std::uint32_t kImageSize = 40 + kTableBytes + kColourBytes + kMaskBytes;
  std::vector<std::uint8_t> out;
  PutDirectory(out, 2, 16, hotSpotX, hotSpotY, kImageSize);
  PutInfoHeader(out, 4, 16, kColourBytes + kMaskBytes);
  for (const std::uint32_t colour : kPalette16) Put32(out, colour);  // blue, green, red, 0
  for (std::int32_t y = kSide - 1; y >= 0; --y) {
    // Two pixels share a byte, so kSide must be even.
    for (std::int32_t x = 0; x < kSide; x += 2) {
      std::uint8_t pair = 0;
      for (std::int32_t half = 0; half < 2; ++half) {
        const std::uint32_t colour = picture.Colours[At(x + half, y)];
        const auto index = std::find(kPalette16.begin(), kPalette16.end(), colour);
        // Only an exact match counts; no nearest colour is sought. The bytes gathered so far are
        // dropped, and asset_maker takes the empty result as an error before it writes either
        // file.
        if (index == kPalette16.end()) return {};
        const auto number = static_cast<std::uint8_t>(index - kPalette16.begin());
        // The left pixel goes into the high four bits: black (0) followed by white (15) gives
        // 0x0F.
        pair |= static_cast<std::uint8_t>(half == 0 ? number << 4U : number);
      }
      out.push_back(pair);
    }
  }
  PutMask(out, picture);
  return out;
}

std::vector<std::uint8_t> DialogIconFile() { return EncodeIcon24(DialogIconPicture()); }

// The hot spot counts from the top left of the picture and is not derived from the art. Column 12,
// row 1 is an outline pixel of the fingertip, so moving the hand in kHandArt means changing both
// constants.
std::vector<std::uint8_t> HandCursorFile() {
  return EncodeCursor16(HandCursorPicture(), kHandHotSpotX, kHandHotSpotY);
}

}  // namespace lumivane::assets
