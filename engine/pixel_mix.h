// The mix rule of colour and inversion dabs, in integer arithmetic.
//
//   v' = nearest(v + (t - v) * u / 255) = nearest((v * (255 - u) + t * u) / 255)
//
// for a channel v, a target t and a coverage u, each 0..255.  The quotient is
// a multiple of 1/255 and never a half, so the nearest integer is
// floor((x + 127) / 255) with x = v * (255 - u) + t * u <= 65025; and for
// every y <= 65152, floor(y / 255) = (y * 0x8081) >> 23.  Every value fits 16
// bits, so a vector of pixels is mixed at once in 16-bit lanes where SSE2 is
// there (MixPixels, group_paint.h).
#pragma once

#include <cstdint>
#include <cstring>

namespace lumivane {

[[nodiscard]] constexpr std::uint32_t MixChannel(std::uint32_t v, std::uint32_t t,
                                                 std::uint32_t u) noexcept {
  const std::uint32_t y = v * (255 - u) + t * u + 127;
  return (y * 0x8081u) >> 23;
}

}  // namespace lumivane
