// The roundings that place a dab's box: halves up (RealRound) and halves down
// (RealRound2), rather than the halves-to-even of every other conversion.
#pragma once

#include <cstdint>

namespace lumivane {

// floor(v), plus one when the fractional part is at least 0.5:
// 2.5 -> 3, 2.49 -> 2, -2.5 -> -2, -2.7 -> -3.
// Values beyond the 32-bit range give its nearest end; NaN gives 0.
[[nodiscard]] std::int32_t RealRound(float sngValue) noexcept;

// As RealRound, but plus one only when the fractional part is above 0.5:
// 2.5 -> 2, 2.51 -> 3.
[[nodiscard]] std::int32_t RealRound2(float sngValue) noexcept;

}  // namespace lumivane
