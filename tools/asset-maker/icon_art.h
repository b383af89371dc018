// The pictures of the settings dialog's icon and hand cursor, drawn as
// ASCII art, and their encoding as .ico and .cur files.  The committed
// files in resources/icons are this code's output (asset_maker writes them;
// a test holds them to it).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace lumivane::assets {

inline constexpr std::int32_t kSide = 32;

// One picture row per string, top row first, kSide characters each.
using AsciiArt = std::array<std::string_view, kSide>;

// A 32 x 32 picture in 0x00RRGGBB values, row 0 at the top, with the pixels
// that stay transparent marked.
struct Picture32 {
  std::array<std::uint32_t, std::size_t{kSide} * kSide> Colours{};
  std::array<bool, std::size_t{kSide} * kSide> Transparent{};
};

// The dialog's icon: a cyan spray can sending a cloud of blue dots up to the
// left, on a grey bevelled square.  Opaque everywhere.
[[nodiscard]] Picture32 DialogIconPicture();
// The hand cursor: a hand pointing up with the index finger, black outline
// and white fill, transparent around it; the fingertip is kHandHotSpot.
[[nodiscard]] Picture32 HandCursorPicture();
inline constexpr std::uint16_t kHandHotSpotX = 12;
inline constexpr std::uint16_t kHandHotSpotY = 1;

// An .ico file with one 32 x 32 image of 24 bits per pixel (and its mask).
[[nodiscard]] std::vector<std::uint8_t> EncodeIcon24(const Picture32& picture);
// A .cur file with one 32 x 32 image of 16 colours from the standard
// 16-colour palette; every colour of the picture must be one of them.
// Empty when one is not.
[[nodiscard]] std::vector<std::uint8_t> EncodeCursor16(const Picture32& picture,
                                                       std::uint16_t hotSpotX,
                                                       std::uint16_t hotSpotY);

// The two files as the dialog uses them.
[[nodiscard]] std::vector<std::uint8_t> DialogIconFile();
[[nodiscard]] std::vector<std::uint8_t> HandCursorFile();

}  // namespace lumivane::assets
