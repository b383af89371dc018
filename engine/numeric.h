// Numeric helpers of the paint engine: the conversions from floating values
// to integers that the pixel rules name, made total so that no input can
// reach the undefined float-to-int conversion of C++.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__FAST_MATH__)
#error "The paint engine must not be built with fast maths: it changes pixels."
#endif
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#error "Floating arithmetic must be evaluated in its own type (SSE, not x87)."
#endif

namespace lumivane {

// The nearest 32-bit signed integer to v, halves to even.  NaN gives 0 and
// values beyond the range give the nearest end of the range.  The caller's
// rounding mode must be the default one (round to nearest), as it always is
// in this program.
[[nodiscard]] inline std::int32_t SaturateNearestInt32(double v) noexcept {
  if (!(v == v)) return 0;
  if (v >= 2147483647.5) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.5) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(std::lrint(v));
}

// Whether the nearest integer to v (halves to even) fits a 32-bit signed
// integer.  NaN does not fit; -2147483648.5 does (its even neighbour is the
// least 32-bit value), 2147483647.5 does not.
[[nodiscard]] inline bool NearestInt32Fits(double v) noexcept {
  return v >= -2147483648.5 && v < 2147483647.5;
}

// The nearest 16-bit signed integer to v, halves to even.  NaN gives 0 and
// values beyond the range give the nearest end of the range.
[[nodiscard]] inline std::int16_t SaturateNearestInt16(double v) noexcept {
  if (!(v == v)) return 0;
  if (v >= 32767.5) return std::numeric_limits<std::int16_t>::max();
  if (v <= -32768.5) return std::numeric_limits<std::int16_t>::min();
  return static_cast<std::int16_t>(std::lrint(v));
}

// Whether the nearest integer to v (halves to even) fits a 16-bit signed
// integer; NaN does not.
[[nodiscard]] inline bool NearestInt16Fits(double v) noexcept {
  return v >= -32768.5 && v < 32767.5;
}

// The nearest byte value to v, halves to even, clamped to 0..255 (NaN gives 0).
[[nodiscard]] inline std::uint8_t SaturateNearestByte(double v) noexcept {
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<std::uint8_t>(std::lrint(v));
}

}  // namespace lumivane
