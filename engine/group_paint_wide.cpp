// The 256-bit (AVX2) form of the grouped row loops of group_paint.h: the
// same tests and the same arithmetic, lane for lane, on sixteen columns at a
// time.  This file alone is built for AVX2; dab_painter.cpp calls it only
// where the processor runs it.  Everything here is its own (the anonymous
// namespace) or built elsewhere (RampValueOf): no inline function of another
// file is made here with AVX2 instructions for the linker to keep.
#include "engine/group_paint_wide.h"

#include <immintrin.h>

#include <cstring>

#include "engine/brush_state.h"

namespace lumivane::group_paint {

using dab_coverage::DabGeometry;

namespace {

// Eight pixels of MixFourPixels: the 16-bit lanes of each 128-bit half hold
// its own pixels, and the packing puts them back in their places.
template <bool kInvert>
void MixEightPixels(std::uint8_t* p, const std::int32_t* u, __m256i target) noexcept {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i u32 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u));
  // Each pixel's coverage in its blue, green and red bytes, 0 in the reserved one.
  const __m256i coverage =
      _mm256_or_si256(_mm256_or_si256(u32, _mm256_slli_epi32(u32, 8)), _mm256_slli_epi32(u32, 16));
  const __m256i full = _mm256_set1_epi16(255);
  const __m256i half = _mm256_set1_epi16(127);
  const __m256i magic = _mm256_set1_epi16(static_cast<short>(0x8081));
  const auto mix = [&](__m256i v, __m256i t, __m256i c) {
    const __m256i y =
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(v, _mm256_sub_epi16(full, c)),
                                          _mm256_mullo_epi16(t, c)),
                         half);
    return _mm256_srli_epi16(_mm256_mulhi_epu16(y, magic), 7);
  };
  const __m256i vLow = _mm256_unpacklo_epi8(pixels, zero);
  const __m256i vHigh = _mm256_unpackhi_epi8(pixels, zero);
  const __m256i tLow = kInvert ? _mm256_sub_epi16(full, vLow) : _mm256_unpacklo_epi8(target, zero);
  const __m256i tHigh =
      kInvert ? _mm256_sub_epi16(full, vHigh) : _mm256_unpackhi_epi8(target, zero);
  const __m256i mixed =
      _mm256_packus_epi16(mix(vLow, tLow, _mm256_unpacklo_epi8(coverage, zero)),
                          mix(vHigh, tHigh, _mm256_unpackhi_epi8(coverage, zero)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), mixed);
}

// TurnEightPixels on sixteen pixels: the packing interleaves the halves of
// low and high alike for the channels and the coverages, and the unpacking
// undoes it.
void TurnSixteenPixels(__m256i& low, __m256i& high, __m256i u16) noexcept {
  const __m256i byteMask = _mm256_set1_epi32(0xFF);
  const auto channel = [&](int shift) {
    return _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(low, shift), byteMask),
                              _mm256_and_si256(_mm256_srli_epi32(high, shift), byteMask));
  };
  const __m256i b = channel(0);
  const __m256i g = channel(8);
  const __m256i r = channel(16);
  const auto select = [](__m256i mask, __m256i a, __m256i other) {
    return _mm256_or_si256(_mm256_and_si256(mask, a), _mm256_andnot_si256(mask, other));
  };
  const __m256i largest = _mm256_max_epi16(r, _mm256_max_epi16(g, b));
  const __m256i smallest = _mm256_min_epi16(r, _mm256_min_epi16(g, b));
  // n = nearest(spread * u / 255) = ((spread * u + 127) * 0x8081) >> 23
  const __m256i product = _mm256_add_epi16(
      _mm256_mullo_epi16(_mm256_sub_epi16(largest, smallest), u16), _mm256_set1_epi16(127));
  const __m256i n = _mm256_srli_epi16(
      _mm256_mulhi_epu16(product, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
  // The six sixths of RotateHue, with its comparisons and their ties.
  const __m256i rBelowB = _mm256_cmpgt_epi16(b, r);
  const __m256i rBelowG = _mm256_cmpgt_epi16(g, r);
  const __m256i gBelowB = _mm256_cmpgt_epi16(b, g);
  const __m256i rAboveG = _mm256_cmpgt_epi16(r, g);
  const __m256i bBelowG = _mm256_cmpgt_epi16(g, b);
  const __m256i sixthA =
      _mm256_and_si256(_mm256_and_si256(rBelowB, rBelowG), gBelowB);  // fall g, r
  const __m256i sixthB =
      _mm256_andnot_si256(gBelowB, _mm256_and_si256(rBelowB, rBelowG));  // rise b, g
  const __m256i sixthC = _mm256_andnot_si256(rBelowG, rBelowB);          // rise r, b
  const __m256i sixthD =
      _mm256_andnot_si256(rBelowB, _mm256_and_si256(rAboveG, bBelowG));  // rise g, r
  const __m256i sixthE =
      _mm256_andnot_si256(rBelowB, _mm256_andnot_si256(bBelowG, rAboveG));  // fall b, g
  const __m256i movesG = _mm256_or_si256(sixthA, sixthD);  // g moves, r is its neighbour
  const __m256i movesB = _mm256_or_si256(sixthB, sixthE);  // b moves, g is its neighbour
  const __m256i movesR =
      _mm256_andnot_si256(_mm256_or_si256(movesG, movesB), _mm256_set1_epi16(-1));
  const __m256i falls = _mm256_andnot_si256(
      _mm256_or_si256(_mm256_or_si256(sixthB, sixthC), sixthD), _mm256_set1_epi16(-1));
  const __m256i moving = select(movesG, g, select(movesB, b, r));
  const __m256i neighbour = select(movesG, r, select(movesB, g, b));
  const __m256i gap = _mm256_sub_epi16(neighbour, moving);
  const __m256i distance = _mm256_max_epi16(gap, _mm256_sub_epi16(_mm256_setzero_si256(), gap));
  const __m256i travel = _mm256_min_epi16(n, distance);
  const __m256i overshoot = _mm256_sub_epi16(n, travel);
  const auto signed_ = [&](__m256i v) {
    return _mm256_sub_epi16(_mm256_xor_si256(v, falls), falls);
  };
  const __m256i moved = _mm256_add_epi16(moving, signed_(travel));
  const __m256i pushed = _mm256_sub_epi16(neighbour, signed_(overshoot));
  const __m256i nb = select(movesB, moved, select(movesR, pushed, b));
  const __m256i ng = select(movesG, moved, select(movesB, pushed, g));
  const __m256i nr = select(movesR, moved, select(movesG, pushed, r));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i reserved = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const auto repack = [&](__m256i pixels, __m256i b32, __m256i g32, __m256i r32) {
    return _mm256_or_si256(_mm256_and_si256(pixels, reserved),
                           _mm256_or_si256(_mm256_or_si256(b32, _mm256_slli_epi32(g32, 8)),
                                           _mm256_slli_epi32(r32, 16)));
  };
  low = repack(low, _mm256_unpacklo_epi16(nb, zero), _mm256_unpacklo_epi16(ng, zero),
               _mm256_unpacklo_epi16(nr, zero));
  high = repack(high, _mm256_unpackhi_epi16(nb, zero), _mm256_unpackhi_epi16(ng, zero),
                _mm256_unpackhi_epi16(nr, zero));
}

struct WideBounds {
  __m256 ReachSquared, OuterSquared, BandSquared, HoleSquared;
  __m256 Reach, InnerStart, Peak, RampLimit;
  __m256i PeakWhole;
  explicit WideBounds(const DabGeometry& g) noexcept
      : ReachSquared(_mm256_set1_ps(g.reachSquared)),
        OuterSquared(_mm256_set1_ps(g.outerSquared)),
        BandSquared(_mm256_set1_ps(g.bandSquared)),
        HoleSquared(_mm256_set1_ps(g.holeSquared)),
        Reach(_mm256_set1_ps(g.reach)),
        InnerStart(_mm256_set1_ps(g.innerStart)),
        Peak(_mm256_set1_ps(static_cast<float>(g.peak))),
        RampLimit(_mm256_set1_ps(g.rampLimit)),
        PeakWhole(_mm256_set1_epi32(static_cast<std::int32_t>(g.peak))) {}
};

// GroupCoverage on eight columns.
template <bool kRing>
int WideCoverage(const double* dxSquared, __m256d dySquared, const WideBounds& b,
                 const DabGeometry& g, std::int32_t* u) noexcept {
  const __m128 low = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_loadu_pd(dxSquared), dySquared));
  const __m128 high = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_loadu_pd(dxSquared + 4), dySquared));
  const __m256 d2 = _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
  const __m256 inReach = _mm256_cmp_ps(d2, b.ReachSquared, _CMP_NGE_UQ);
  const int reach = _mm256_movemask_ps(inReach);
  if (reach == 0) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(u), _mm256_setzero_si256());
    return 0;
  }
  const __m256 root = _mm256_sqrt_ps(d2);
  const __m256 outerRamp = _mm256_sub_ps(b.Reach, root);
  __m256 outerZone = inReach;
  __m256 innerZone = _mm256_setzero_ps();
  __m256 flatZone = _mm256_setzero_ps();
  __m256 v = outerRamp;
  if constexpr (kRing) {
    const __m256 inBand = _mm256_and_ps(inReach, _mm256_cmp_ps(d2, b.OuterSquared, _CMP_NGT_UQ));
    const __m256 inInner = _mm256_and_ps(inBand, _mm256_cmp_ps(d2, b.BandSquared, _CMP_NGE_UQ));
    const __m256 inHole = _mm256_and_ps(inInner, _mm256_cmp_ps(d2, b.HoleSquared, _CMP_NGT_UQ));
    outerZone = _mm256_andnot_ps(inBand, inReach);
    flatZone = _mm256_andnot_ps(inInner, inBand);
    innerZone = _mm256_andnot_ps(inHole, inInner);
    const __m256 innerRamp = _mm256_sub_ps(root, b.InnerStart);
    v = _mm256_or_ps(_mm256_and_ps(outerZone, outerRamp), _mm256_and_ps(innerZone, innerRamp));
  }
  const __m256 ramps = _mm256_or_ps(outerZone, innerZone);
  const __m256 capped = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), b.Peak);
  const __m256i whole = _mm256_cvtps_epi32(capped);
  const __m256 off = _mm256_and_ps(_mm256_sub_ps(capped, _mm256_cvtepi32_ps(whole)),
                                   _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
  __m256i coverage = _mm256_and_si256(whole, _mm256_castps_si256(ramps));
  if constexpr (kRing) {
    coverage =
        _mm256_or_si256(coverage, _mm256_and_si256(b.PeakWhole, _mm256_castps_si256(flatZone)));
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(u), coverage);
  const int doubtful =
      _mm256_movemask_ps(_mm256_cmp_ps(off, b.RampLimit, _CMP_NLT_UQ)) & _mm256_movemask_ps(ramps);
  if (doubtful != 0) {
    alignas(32) float distances[8];
    _mm256_store_ps(distances, d2);
    const int inner = _mm256_movemask_ps(innerZone);
    for (int k = 0; k < 8; ++k) {
      if ((doubtful >> k & 1) == 0) continue;
      u[k] = RampValueOf((inner >> k & 1) != 0, distances[k], g);
    }
  }
  return reach;
}

template <std::int32_t kKind>
void UpdateSixteen(std::uint8_t* p, const std::int32_t* u, __m256i target, int reach) noexcept {
  if constexpr (kKind == kKindHue) {
    const auto load = [](const void* from) {
      return _mm256_loadu_si256(static_cast<const __m256i*>(from));
    };
    __m256i low = load(p);
    __m256i high = load(p + 32);
    TurnSixteenPixels(low, high, _mm256_packs_epi32(load(u), load(u + 8)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32), high);
  } else {
    if ((reach & 0x00FF) != 0) MixEightPixels<kKind == kKindInvert>(p, u, target);
    if ((reach & 0xFF00) != 0) MixEightPixels<kKind == kKindInvert>(p + 32, u + 8, target);
  }
}

}  // namespace

bool WideVectorsAvailable() noexcept { return __builtin_cpu_supports("avx2") != 0; }

template <std::int32_t kKind, bool kRing, bool kLogSpans>
void PaintRowWide(const double* dxSquared, std::int32_t count, float dySquared,
                  const DabGeometry& g, std::uint32_t targetColour, std::uint8_t* rowBytes,
                  std::uint32_t* rowBackup) noexcept {
  const WideBounds bounds(g);
  const __m256d dy2 = _mm256_set1_pd(static_cast<double>(dySquared));
  const __m256i target = _mm256_set1_epi32(static_cast<int>(targetColour));
  for (std::int32_t c = 0; c < count; c += 16) {
    alignas(32) std::int32_t u[16];
    const int reach = WideCoverage<kRing>(dxSquared + c, dy2, bounds, g, u) |
                      WideCoverage<kRing>(dxSquared + c + 8, dy2, bounds, g, u + 8) << 8;
    if (reach == 0) continue;
    int written = reach;
    if constexpr (kRing) {
      const __m256i zero = _mm256_setzero_si256();
      const __m256i low =
          _mm256_cmpgt_epi32(_mm256_load_si256(reinterpret_cast<__m256i*>(u)), zero);
      const __m256i high =
          _mm256_cmpgt_epi32(_mm256_load_si256(reinterpret_cast<__m256i*>(u + 8)), zero);
      written = _mm256_movemask_ps(_mm256_castsi256_ps(low)) |
                _mm256_movemask_ps(_mm256_castsi256_ps(high)) << 8;
      if (written == 0) continue;
    }
    std::uint8_t* const p = rowBytes + std::size_t{4} * static_cast<std::size_t>(c);
    const std::int32_t inside = count - c < 16 ? count - c : 16;
    alignas(32) std::uint8_t copy[64];
    std::uint8_t* const pixels = inside == 16 ? p : copy;
    if (inside < 16) std::memcpy(copy, p, std::size_t{4} * static_cast<std::size_t>(inside));
    UpdateSixteen<kKind>(pixels, u, target, reach);
    if (inside < 16) std::memcpy(p, copy, std::size_t{4} * static_cast<std::size_t>(inside));
    if constexpr (!kLogSpans) {
      std::uint32_t* const backup = rowBackup + c;
      if (written == 0xFFFF) {
        std::memcpy(backup, p, 64);
      } else {
        for (int k = 0; k < 16; ++k) {
          if ((written >> k & 1) != 0)
            std::memcpy(backup + k, pixels + std::size_t{4} * static_cast<std::size_t>(k), 4);
        }
      }
    }
  }
}

#define LUMIVANE_WIDE_ROWS(kind)                                                                   \
  template void PaintRowWide<kind, false, false>(const double*, std::int32_t, float,               \
                                                 const DabGeometry&, std::uint32_t, std::uint8_t*, \
                                                 std::uint32_t*) noexcept;                         \
  template void PaintRowWide<kind, false, true>(const double*, std::int32_t, float,                \
                                                const DabGeometry&, std::uint32_t, std::uint8_t*,  \
                                                std::uint32_t*) noexcept;                          \
  template void PaintRowWide<kind, true, false>(const double*, std::int32_t, float,                \
                                                const DabGeometry&, std::uint32_t, std::uint8_t*,  \
                                                std::uint32_t*) noexcept;                          \
  template void PaintRowWide<kind, true, true>(const double*, std::int32_t, float,                 \
                                               const DabGeometry&, std::uint32_t, std::uint8_t*,   \
                                               std::uint32_t*) noexcept;
LUMIVANE_WIDE_ROWS(kKindMix)
LUMIVANE_WIDE_ROWS(kKindHue)
LUMIVANE_WIDE_ROWS(kKindInvert)
#undef LUMIVANE_WIDE_ROWS

}  // namespace lumivane::group_paint
