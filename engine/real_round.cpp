#include "engine/real_round.h"

#include <cmath>
#include <limits>

namespace lumivane {
namespace {

// floor(v) and v's fractional part, with floor saturated to the 32-bit range.
// The fraction is exact: a float's part below its integer part needs no more
// bits than the float has.
template <bool kHalfUp>
std::int32_t RoundWithHalves(float v) noexcept {
  if (!(v == v)) return 0;
  if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (v < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  const double whole = std::floor(static_cast<double>(v));
  const auto n = static_cast<std::int32_t>(whole);
  const auto f = static_cast<float>(static_cast<double>(v) - whole);
  // n + 1 cannot overflow: the largest float below 2^31 has no fraction.
  if constexpr (kHalfUp) {
    return f >= 0.5f ? n + 1 : n;
  } else {
    return f > 0.5f ? n + 1 : n;
  }
}

}  // namespace

std::int32_t RealRound(float sngValue) noexcept { return RoundWithHalves<true>(sngValue); }

std::int32_t RealRound2(float sngValue) noexcept { return RoundWithHalves<false>(sngValue); }

}  // namespace lumivane
