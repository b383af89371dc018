// Hue rotation of one pixel: the colour operation of a hue-turning dab.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/brush_state.h"
#include "engine/numeric.h"

namespace lumivane {

// Turns the colour in step.StepRed/Green/Blue around the hue circle (red,
// yellow, green, cyan, blue, magenta, red) by StepFraction sixths of the
// circle, keeping the largest and the smallest channel value: in HSV terms
// hue += 60 degrees * StepFraction, value and saturation kept.  A step that
// passes a multiple of 60 degrees carries on into the next sixth.
//
// Writes StepSpread on every call and StepOvershoot only when the moving
// channel passes its neighbour.  For whole-number channels 0..255 and a
// fraction 0..1 every result lies between the smallest and the largest input
// channel.  Other inputs give finite garbage or NaN, never undefined
// behaviour.
inline void RotateHue(HueStep& step) noexcept;

namespace hue_detail {

// One sixth of the hue circle, seen from the channel that moves: the middle
// channel moves by spread * fraction in `direction` (+1 rising, -1
// falling).  If it passes `neighbour` (the channel holding the bound it moves
// to), it stops there and the neighbour, now the middle channel of the next
// sixth, moves back into the range by the overshoot.
inline void TurnSixth(HueStep& step, float& moving, float& neighbour, float largest, float smallest,
                      double direction) noexcept {
  const std::uint8_t spread =
      SaturateNearestByte(static_cast<double>(largest) - static_cast<double>(smallest));
  step.StepSpread = spread;
  // m = moving +/- spread * fraction
  const auto m = static_cast<float>(static_cast<double>(moving) +
                                    direction * spread * static_cast<double>(step.StepFraction));
  moving = m;
  const bool crossed = direction > 0 ? m > neighbour : m < neighbour;
  if (!crossed) return;
  const auto overshoot =
      static_cast<float>(std::fabs(static_cast<double>(m) - static_cast<double>(neighbour)));
  step.StepOvershoot = overshoot;
  moving = neighbour;
  // The bound, moved by the overshoot back into the range.
  neighbour = static_cast<float>(static_cast<double>(neighbour) - direction * overshoot);
}

}  // namespace hue_detail

inline void RotateHue(HueStep& step) noexcept {
  using hue_detail::TurnSixth;
  float& r = step.StepRed;
  float& g = step.StepGreen;
  float& b = step.StepBlue;
  constexpr double kRise = 1.0;
  constexpr double kFall = -1.0;
  if (r < b) {
    if (r < g) {
      if (g < b) {
        TurnSixth(step, g, r, b, r, kFall);  // R < G < B: cyan to blue
      } else {
        TurnSixth(step, b, g, g, r, kRise);  // R < B <= G: green to cyan
      }
    } else {
      TurnSixth(step, r, b, b, g, kRise);  // G <= R < B: blue to magenta
    }
  } else if (r > g) {
    if (b < g) {
      TurnSixth(step, g, r, r, b, kRise);  // B < G < R: red to yellow
    } else {
      TurnSixth(step, b, g, r, g, kFall);  // G <= B <= R: magenta to red
    }
  } else {
    TurnSixth(step, r, b, g, b, kFall);  // B <= R <= G: yellow to green
  }
}

// The same turn in whole numbers, for whole-number channels 0..255 and the
// fraction held as Single(u / 255) of a coverage u 0..255 (what every dab
// gives): the channels RotateHue leaves, each rounded to the nearest byte.
//
// Why it is the same: the moving channel moves by x = spread * f, where f is
// u / 255 held as a Single.  spread * u / 255 is never a half (2 * spread * u
// is even, 255 * odd is odd), so it lies at least 1/510 from one, while f, the
// Single rounding of the moved channel and the overshoot's roundings put the
// channels at most about 2^-15 off the exact values.  Each channel RotateHue
// leaves therefore rounds to what the exact value rounds to: with
// n = nearest(spread * u / 255) and d the distance from the moving channel to
// its neighbour, the moving channel moves by min(n, d) and the neighbour moves
// back by n - min(n, d).  (Landing within 2^-15 of the neighbour, crossing or
// not, rounds to the neighbour either way.)  hue_rotation_test.cpp holds the
// two forms to each other over every pixel and coverage, and TurnPixels
// (group_paint.h) is the same again, branch-free, on vectors of pixels.
struct HueBytes {
  std::uint32_t Red;
  std::uint32_t Green;
  std::uint32_t Blue;
};

[[nodiscard]] constexpr HueBytes RotateHueBytes(std::uint32_t r, std::uint32_t g, std::uint32_t b,
                                                std::uint32_t u) noexcept {
  const std::uint32_t largest = r > g ? (r > b ? r : b) : (g > b ? g : b);
  const std::uint32_t smallest = r < g ? (r < b ? r : b) : (g < b ? g : b);
  const std::uint32_t n = ((largest - smallest) * u + 127) * 0x8081u >> 23;
  // Rising: moving goes up to neighbour; falling: down to it.
  const auto rise = [n](std::uint32_t& moving, std::uint32_t& neighbour) {
    const std::uint32_t d = neighbour - moving;
    const std::uint32_t t = n < d ? n : d;
    moving += t;
    neighbour -= n - t;
  };
  const auto fall = [n](std::uint32_t& moving, std::uint32_t& neighbour) {
    const std::uint32_t d = moving - neighbour;
    const std::uint32_t t = n < d ? n : d;
    moving -= t;
    neighbour += n - t;
  };
  if (r < b) {
    if (r < g) {
      if (g < b) {
        fall(g, r);
      } else {
        rise(b, g);
      }
    } else {
      rise(r, b);
    }
  } else if (r > g) {
    if (b < g) {
      rise(g, r);
    } else {
      fall(b, g);
    }
  } else {
    fall(r, b);
  }
  return {r, g, b};
}

}  // namespace lumivane
