// The mix rule of colour and inversion dabs, in integer arithmetic.
//
//   v' = nearest(v + (t - v) * u / 255) = nearest((v * (255 - u) + t * u) / 255)
//
// for a channel v, a target t and a coverage u, each 0..255.  The quotient is
// a multiple of 1/255 and never a half, so the nearest integer is
// floor((x + 127) / 255) with x = v * (255 - u) + t * u <= 65025; and for
// every y <= 65152, floor(y / 255) = (y * 0x8081) >> 23.  Every value fits 16
// bits, so four pixels are mixed at once in 16-bit lanes where SSE2 is there.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumivane {

[[nodiscard]] constexpr std::uint32_t MixChannel(std::uint32_t v, std::uint32_t t,
                                                 std::uint32_t u) noexcept {
  const std::uint32_t y = v * (255 - u) + t * u + 127;
  return (y * 0x8081u) >> 23;
}

#if defined(__SSE2__)
// Mixes the four pixels at p (16 bytes: blue, green, red, reserved each) with
// their coverages u[0..3].  The target's bytes are `target` (for a colour:
// the brush colour in every pixel) or, when kInvert, each byte's complement.
// The reserved byte keeps its value: its coverage is 0.
template <bool kInvert>
inline void MixFourPixels(std::uint8_t* p, const std::int32_t* u, __m128i target) noexcept {
  const __m128i zero = _mm_setzero_si128();
  const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i u32 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u));
  // Each pixel's coverage in its blue, green and red bytes, 0 in the reserved one.
  const __m128i coverage =
      _mm_or_si128(_mm_or_si128(u32, _mm_slli_epi32(u32, 8)), _mm_slli_epi32(u32, 16));
  const __m128i full = _mm_set1_epi16(255);
  const __m128i half = _mm_set1_epi16(127);
  const __m128i magic = _mm_set1_epi16(static_cast<short>(0x8081));
  const auto mix = [&](__m128i v, __m128i t, __m128i c) {
    const __m128i y = _mm_add_epi16(
        _mm_add_epi16(_mm_mullo_epi16(v, _mm_sub_epi16(full, c)), _mm_mullo_epi16(t, c)), half);
    return _mm_srli_epi16(_mm_mulhi_epu16(y, magic), 7);
  };
  const __m128i vLow = _mm_unpacklo_epi8(pixels, zero);
  const __m128i vHigh = _mm_unpackhi_epi8(pixels, zero);
  const __m128i tLow = kInvert ? _mm_sub_epi16(full, vLow) : _mm_unpacklo_epi8(target, zero);
  const __m128i tHigh = kInvert ? _mm_sub_epi16(full, vHigh) : _mm_unpackhi_epi8(target, zero);
  const __m128i mixed = _mm_packus_epi16(mix(vLow, tLow, _mm_unpacklo_epi8(coverage, zero)),
                                         mix(vHigh, tHigh, _mm_unpackhi_epi8(coverage, zero)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), mixed);
}
#endif

}  // namespace lumivane
