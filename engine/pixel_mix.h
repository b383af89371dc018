// The mix rule of colour and inversion dabs, in integer arithmetic.
#pragma once

#include <cstdint>

namespace lumivane {

// v + nearest((t - v) * u / 255) for a channel v, a target t and a coverage
// u, each 0..255; the result lies between v and t.  (t - v) * u / 255 is a
// multiple of 1/255 and never a half, so the nearest integer is
// floor(((t - v) * u + 127) / 255); the offset of 256 * 255 keeps the
// dividend positive so that the division truncates like a floor.
[[nodiscard]] constexpr std::uint32_t MixChannel(std::uint32_t v, std::uint32_t t,
                                                 int u) noexcept {
  const int p = (static_cast<int>(t) - static_cast<int>(v)) * u + 127 + 65280;
  return v + static_cast<std::uint32_t>(p / 255) - 256;
}

}  // namespace lumivane
