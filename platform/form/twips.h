// Twips and pixels.  Sizes and positions of windows and controls are twips
// (1/1440 inch); the screen's twips per pixel turn them into pixels (15 at
// 96 dots per inch).  Every backend converts with these, so that a design
// lands on the same pixels everywhere.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace lumivane::platform {

inline constexpr std::int32_t kTwipsPerInch = 1440;
// The twips per pixel of a screen that tells no resolution: 96 dots per
// inch.
inline constexpr std::int32_t kDefaultTwipsPerPixel = 15;

// The screen's twips per pixel across and down, each at least 1.
struct TwipsScale {
  std::int32_t X = kDefaultTwipsPerPixel;
  std::int32_t Y = kDefaultTwipsPerPixel;
};

// Twips to whole pixels, to the nearest, halves to even.  A twips-per-pixel
// below 1 counts as 1, so the result always fits.
[[nodiscard]] inline std::int32_t TwipsToPixels(std::int32_t twips,
                                                std::int32_t twipsPerPixel) noexcept {
  const double pixels =
      std::nearbyint(static_cast<double>(twips) / static_cast<double>(std::max(twipsPerPixel, 1)));
  return static_cast<std::int32_t>(pixels);
}

// Twips to pixels as a Single, for the places of image controls, which keep
// their fraction.
[[nodiscard]] inline float TwipsToPixelsSingle(std::int32_t twips,
                                               std::int32_t twipsPerPixel) noexcept {
  return static_cast<float>(static_cast<double>(twips) /
                            static_cast<double>(std::max(twipsPerPixel, 1)));
}

// Pixels to twips; beyond the 32-bit range the result is held at its ends.
[[nodiscard]] inline std::int32_t PixelsToTwips(std::int32_t pixels,
                                                std::int32_t twipsPerPixel) noexcept {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      std::int64_t{pixels} * twipsPerPixel, std::numeric_limits<std::int32_t>::min(),
      std::numeric_limits<std::int32_t>::max()));
}

}  // namespace lumivane::platform
