// One row of a dab's box painted eight columns at a time, where SSE2 is
// there: for each group the squared profile distances, the zone of each
// column (beyond the reach, outer ramp, solid band, inner ramp, hole), the
// coverage and the pixel update, without a pass over the row per zone.
//
// A column's zone comes from the same bound tests, in the same order, as the
// runs of dab_coverage.h: along a row d2 falls and then rises, so the columns
// that pass a test form one run, and testing each column gives that run.  A
// column's coverage is RampValue's or the peak, whichever way it is worked
// out.  Only dab_painter.cpp includes this.
#pragma once

#if defined(__SSE2__)

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "engine/dab_coverage.h"
#include "engine/hue_rotation.h"
#include "engine/pixel_mix.h"

namespace lumivane::group_paint {

using dab_coverage::DabGeometry;
using dab_coverage::RampValue;

// A dab's bounds and ramp values, each in every lane.
struct GroupBounds {
  __m128 ReachSquared, OuterSquared, BandSquared, HoleSquared;
  __m128 Reach, InnerStart, Peak, RampLimit;
  __m128i PeakWhole;
  explicit GroupBounds(const DabGeometry& g) noexcept
      : ReachSquared(_mm_set1_ps(g.reachSquared)),
        OuterSquared(_mm_set1_ps(g.outerSquared)),
        BandSquared(_mm_set1_ps(g.bandSquared)),
        HoleSquared(_mm_set1_ps(g.holeSquared)),
        Reach(_mm_set1_ps(g.reach)),
        InnerStart(_mm_set1_ps(g.innerStart)),
        Peak(_mm_set1_ps(static_cast<float>(g.peak))),
        RampLimit(_mm_set1_ps(g.rampLimit)),
        PeakWhole(_mm_set1_epi32(static_cast<std::int32_t>(g.peak))) {}
};

// Coverage of four columns into u[0..3], from their dx * dx and the row's
// dy * dy (held as a Single).  Returns the bits of the columns inside the
// reach (bit k for column k); the others get coverage 0.
//
// On the ramps the square root and the difference are taken in Singles:
// sqrtps and subps, each correctly rounded, put the clamped value at most
// 2^-22 * (reach + |q|) * 1.01 from the Double one (reach bounds every root
// inside the reach).  Where the Single value lies further than that from a
// half, both round to the same whole number (the clamp, to whole-number
// bounds, moves neither across a half); the other ramp columns are worked out
// in Doubles (RampValue).  rampLimit is 0.5 less four times that bound, or 0
// when the bound is too wide for the Single form to help: then every ramp
// column is worked out in Doubles.
template <bool kRing>
inline int GroupCoverage(const double* dxSquared, __m128d dySquared, const GroupBounds& b,
                         const DabGeometry& g, std::int32_t* u) noexcept {
  const __m128 d2 = _mm_movelh_ps(_mm_cvtpd_ps(_mm_add_pd(_mm_loadu_pd(dxSquared), dySquared)),
                                  _mm_cvtpd_ps(_mm_add_pd(_mm_loadu_pd(dxSquared + 2), dySquared)));
  const __m128 inReach = _mm_cmpnge_ps(d2, b.ReachSquared);
  const int reach = _mm_movemask_ps(inReach);
  if (reach == 0) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u), _mm_setzero_si128());
    return 0;
  }
  const __m128 root = _mm_sqrt_ps(d2);
  const __m128 outerRamp = _mm_sub_ps(b.Reach, root);
  __m128 outerZone = inReach;
  __m128 innerZone = _mm_setzero_ps();
  __m128 flatZone = _mm_setzero_ps();
  __m128 v = outerRamp;
  if constexpr (kRing) {
    const __m128 inBand = _mm_and_ps(inReach, _mm_cmpngt_ps(d2, b.OuterSquared));
    const __m128 inInner = _mm_and_ps(inBand, _mm_cmpnge_ps(d2, b.BandSquared));
    const __m128 inHole = _mm_and_ps(inInner, _mm_cmpngt_ps(d2, b.HoleSquared));
    outerZone = _mm_andnot_ps(inBand, inReach);
    flatZone = _mm_andnot_ps(inInner, inBand);
    innerZone = _mm_andnot_ps(inHole, inInner);
    const __m128 innerRamp = _mm_sub_ps(root, b.InnerStart);
    v = _mm_or_ps(_mm_and_ps(outerZone, outerRamp), _mm_and_ps(innerZone, innerRamp));
  }
  const __m128 ramps = _mm_or_ps(outerZone, innerZone);
  const __m128 capped = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), b.Peak);
  const __m128i whole = _mm_cvtps_epi32(capped);
  const __m128 off = _mm_and_ps(_mm_sub_ps(capped, _mm_cvtepi32_ps(whole)),
                                _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
  __m128i coverage = _mm_and_si128(whole, _mm_castps_si128(ramps));
  if constexpr (kRing) {
    coverage = _mm_or_si128(coverage, _mm_and_si128(b.PeakWhole, _mm_castps_si128(flatZone)));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(u), coverage);
  const int doubtful = _mm_movemask_ps(_mm_cmpnlt_ps(off, b.RampLimit)) & _mm_movemask_ps(ramps);
  if (doubtful != 0) {
    alignas(16) float distances[4];
    _mm_store_ps(distances, d2);
    const int inner = _mm_movemask_ps(innerZone);
    for (int k = 0; k < 4; ++k) {
      if ((doubtful >> k & 1) == 0) continue;
      u[k] = (inner >> k & 1) != 0 ? RampValue<true>(distances[k], g)
                                   : RampValue<false>(distances[k], g);
    }
  }
  return reach;
}

// Updates eight pixels at p with their coverages u[0..7]; a pixel with
// coverage 0 keeps its value.
template <std::int32_t kKind>
inline void UpdateEight(std::uint8_t* p, const std::int32_t* u, __m128i target,
                        int reach) noexcept {
  if constexpr (kKind == kKindHue) {
    const auto load = [](const void* from) {
      return _mm_loadu_si128(static_cast<const __m128i*>(from));
    };
    __m128i low = load(p);
    __m128i high = load(p + 16);
    TurnEightPixels(low, high, _mm_packs_epi32(load(u), load(u + 4)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), high);
  } else {
    if ((reach & 0x0F) != 0) MixFourPixels<kKind == kKindInvert>(p, u, target);
    if ((reach & 0xF0) != 0) MixFourPixels<kKind == kKindInvert>(p + 16, u + 4, target);
  }
}

// Paints columns 0 .. count - 1 of one row of a strip.  dxSquared holds the
// strip's dx * dx and, from count on, at least eight infinite values.
// Permanent dabs write each updated pixel through to the background: every
// pixel inside the reach, or for a ring only those with coverage above 0.
//
// The bounds are a copy of the caller's, and the target colour a value: the
// pixel stores may alias anything, and values kept in registers need no
// reload after each of them.
template <std::int32_t kKind, bool kRing, bool kLogSpans>
inline void PaintRow(const double* dxSquared, std::int32_t count, float dySquared,
                     const GroupBounds bounds, const DabGeometry& g, __m128i target,
                     std::uint8_t* rowBytes, std::uint32_t* rowBackup) noexcept {
  const __m128d dy2 = _mm_set1_pd(static_cast<double>(dySquared));
  for (std::int32_t c = 0; c < count; c += 8) {
    alignas(16) std::int32_t u[8];
    const int reach = GroupCoverage<kRing>(dxSquared + c, dy2, bounds, g, u) |
                      GroupCoverage<kRing>(dxSquared + c + 4, dy2, bounds, g, u + 4) << 4;
    if (reach == 0) continue;
    int written = reach;
    if constexpr (kRing) {
      const __m128i zero = _mm_setzero_si128();
      const __m128i low = _mm_cmpgt_epi32(_mm_load_si128(reinterpret_cast<__m128i*>(u)), zero);
      const __m128i high = _mm_cmpgt_epi32(_mm_load_si128(reinterpret_cast<__m128i*>(u + 4)), zero);
      written = _mm_movemask_ps(_mm_castsi128_ps(low)) | _mm_movemask_ps(_mm_castsi128_ps(high))
                                                             << 4;
      if (written == 0) continue;
    }
    std::uint8_t* const p = rowBytes + std::size_t{4} * static_cast<std::size_t>(c);
    // Columns from count on lie outside the box, beyond the reach: a group
    // that reaches them is worked on a copy of its columns inside the box.
    const std::int32_t inside = count - c < 8 ? count - c : 8;
    alignas(16) std::uint8_t copy[32];
    std::uint8_t* const pixels = inside == 8 ? p : copy;
    if (inside < 8) std::memcpy(copy, p, std::size_t{4} * static_cast<std::size_t>(inside));
    UpdateEight<kKind>(pixels, u, target, reach);
    if (inside < 8) std::memcpy(p, copy, std::size_t{4} * static_cast<std::size_t>(inside));
    if constexpr (!kLogSpans) {
      std::uint32_t* const backup = rowBackup + c;
      if (written == 0xFF) {
        std::memcpy(backup, p, 32);
      } else {
        for (int k = 0; k < 8; ++k) {
          if ((written >> k & 1) != 0)
            std::memcpy(backup + k, pixels + std::size_t{4} * static_cast<std::size_t>(k), 4);
        }
      }
    }
  }
}

}  // namespace lumivane::group_paint

#endif
