// How a dab's box is walked: its geometry worked out once per dab, the
// squared profile distances of a row, the runs of columns that each zone of
// the profile covers, and the coverage over a run.  Shared by the twelve
// stamping loops of dab_painter.cpp, so that all of them see the same
// floating-point behaviour; only that file includes it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumivane::dab_coverage {

// Everything a pixel loop needs of one dab, worked out once per call.
struct DabGeometry {
  double peak;  // A: the peak coverage
  float reach;  // A * EdgeFactor, the profile distance where coverage reaches 0
  float reachSquared;
  float scale;         // profile units per pixel
  float outerSquared;  // r1^2: inside it the outer ramp has climbed to A
  float bandSquared;   // r2^2: inside it the inner ramp starts falling
  float holeSquared;   // r3^2: inside it lies the hole
  float innerStart;    // q: where the inner ramp would reach 0 (may be negative)
  float dx0;           // profile distances of the box's lower-left pixel
  float dy0;
  std::int32_t columns;  // box width in pixels (w + 1)
  std::int32_t rows;     // box height in pixels (h + 1)
  std::int32_t start;    // index of the box's lower-left pixel
  // Ramp coverage in Singles is trusted where its value lies at least this
  // far from a half (see RampCoverage); 0 when the Single form is not used.
  float rampLimit;
};

inline float HeldAsSingle(double v) noexcept { return static_cast<float>(v); }

// A run of columns first .. last of one row; empty when last < first.
struct Run {
  std::int32_t first;
  std::int32_t last;
  [[nodiscard]] bool empty() const noexcept { return last < first; }
};

// The squared profile distances of one row of a strip: d2 = dx * dx + dy2,
// summed in double and held as a Single.  Along the row dx only grows, so d2
// falls to its least value at column `nearest` and rises after it: the
// columns whose d2 lies below any bound form one run around `nearest`.
//
// Where SSE2 is there the row's d2 are worked out once, four at a time, into
// `squares` (with room for a four-column group starting at any column; the
// columns past count have an infinite dx * dx, so no bound takes them in), and
// a run is found by testing every column of it at once: the same tests give
// the same run as a bisection would, without its unforeseeable branches.
class RowDistances {
 public:
  RowDistances(const double* dxSquared, std::int32_t count, std::int32_t nearest, double dySquared,
               float* squares) noexcept
      : dxSquared_(dxSquared),
        squares_(squares),
        count_(count),
        nearest_(nearest),
        dySquared_(dySquared) {
#if defined(__SSE2__)
    const __m128d dy2 = _mm_set1_pd(dySquared);
    for (std::int32_t c = 0; c < count + 3; c += 4) {
      const __m128 low = _mm_cvtpd_ps(_mm_add_pd(_mm_loadu_pd(dxSquared + c), dy2));
      const __m128 high = _mm_cvtpd_ps(_mm_add_pd(_mm_loadu_pd(dxSquared + c + 2), dy2));
      _mm_storeu_ps(squares + c, _mm_movelh_ps(low, high));
    }
#endif
  }

  [[nodiscard]] float At(std::int32_t c) const noexcept {
#if defined(__SSE2__)
    return squares_[c];
#else
    return HeldAsSingle(dxSquared_[c] + dySquared_);
#endif
  }

  // The columns of `within` whose d2 lies below `bound`: !(d2 >= bound), or
  // with kOrEqual !(d2 > bound).  `within` is empty or holds `nearest`.
  template <bool kOrEqual>
  [[nodiscard]] Run Where(Run within, float bound) const noexcept {
    const auto inside = [bound](float d2) { return kOrEqual ? !(d2 > bound) : !(d2 >= bound); };
    if (within.empty() || !inside(At(nearest_))) return {0, -1};
#if defined(__SSE2__)
    const __m128 limit = _mm_set1_ps(bound);
    std::int32_t first = -1, last = -1;
    for (std::int32_t c = within.first & ~3; c <= within.last; c += 4) {
      const __m128 d2 = _mm_loadu_ps(squares_ + c);
      auto bits = static_cast<unsigned>(
          _mm_movemask_ps(kOrEqual ? _mm_cmpngt_ps(d2, limit) : _mm_cmpnge_ps(d2, limit)));
      if (c < within.first) bits &= ~0u << (within.first - c);
      if (c + 3 > within.last) bits &= (1u << (within.last - c + 1)) - 1;
      if (bits == 0) continue;
      if (first < 0) first = c + std::countr_zero(bits);
      last = c + 31 - std::countl_zero(bits);
    }
    return {first, last};
#else
    std::int32_t lo = within.first, hi = nearest_;  // first column inside
    while (lo < hi) {
      const std::int32_t mid = lo + (hi - lo) / 2;
      if (inside(At(mid)))
        hi = mid;
      else
        lo = mid + 1;
    }
    const std::int32_t first = lo;
    lo = nearest_;
    hi = within.last;  // last column inside
    while (lo < hi) {
      const std::int32_t mid = hi - (hi - lo) / 2;
      if (inside(At(mid)))
        lo = mid;
      else
        hi = mid - 1;
    }
    return {first, lo};
#endif
  }

  [[nodiscard]] std::int32_t count() const noexcept { return count_; }
  [[nodiscard]] const float* squares() const noexcept { return squares_; }

 private:
  [[maybe_unused]] const double* dxSquared_;  // read where SSE2 is missing
  const float* squares_;
  std::int32_t count_;
  std::int32_t nearest_;
  [[maybe_unused]] double dySquared_;
};

// nearest(v), halves to even, for 0 <= v < 2^51, in a form that vectorises:
// adding 1.5 * 2^52 leaves no bits below the unit, so the addition itself
// rounds (in the default rounding mode, to nearest, halves to even).
inline double RoundHalfEven(double v) noexcept {
  constexpr double kShift = 6755399441055744.0;
  return (v + kShift) - kShift;
}

// Coverage on a ramp, for the columns of a run, into u[]:
//   outer ramp: u = nearest(reach - sqrt(d2))   inner ramp: u = nearest(sqrt(d2) - q)
// capped at A.  The clamp to 0 changes nothing for the inputs callers give
// (reach > 0, so no pixel inside the reach comes out below -0.5); it keeps
// every other input in range.
template <bool kInner>
inline std::int32_t RampAt(const RowDistances& row, std::int32_t c, const DabGeometry& g) noexcept {
  const double root = std::sqrt(static_cast<double>(row.At(c)));
  const double v =
      kInner ? root - static_cast<double>(g.innerStart) : static_cast<double>(g.reach) - root;
  return static_cast<std::int32_t>(RoundHalfEven(std::min(std::max(v, 0.0), g.peak)));
}

// Four columns at a time, the square root and the difference are taken in
// Singles: sqrtps and subps, each correctly rounded, put the clamped value at
// most 2^-22 * (reach + |q|) * 1.01 from the Double one (reach bounds every
// root inside the reach).  Where the Single value lies further than that from
// a half, both round to the same whole number (the clamp, to whole-number
// bounds, moves neither across a half); where it does not, the columns of the
// group are worked out in Doubles.  rampLimit is 0.5 less four times that
// bound, or 0 when the bound is too wide for the Single form to help.
template <bool kInner>
inline void RampCoverage(const RowDistances& row, Run run, const DabGeometry& g,
                         std::int32_t* u) noexcept {
  std::int32_t c = run.first;
#if defined(__SSE2__)
  if (g.rampLimit > 0.0f) {
    const float* const squares = row.squares();
    const __m128 offset = _mm_set1_ps(kInner ? g.innerStart : g.reach);
    const __m128 zero = _mm_setzero_ps();
    const __m128 peak = _mm_set1_ps(static_cast<float>(g.peak));
    const __m128 limit = _mm_set1_ps(g.rampLimit);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    for (; c + 3 <= run.last; c += 4) {
      const __m128 root = _mm_sqrt_ps(_mm_loadu_ps(squares + c));
      const __m128 v = kInner ? _mm_sub_ps(root, offset) : _mm_sub_ps(offset, root);
      const __m128 capped = _mm_min_ps(_mm_max_ps(v, zero), peak);
      const __m128i whole = _mm_cvtps_epi32(capped);
      const __m128 off = _mm_and_ps(_mm_sub_ps(capped, _mm_cvtepi32_ps(whole)), magnitude);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(u + c), whole);
      if (_mm_movemask_ps(_mm_cmpnlt_ps(off, limit)) != 0) {
        for (std::int32_t k = c; k < c + 4; ++k) u[k] = RampAt<kInner>(row, k, g);
      }
    }
    if (c <= run.last) {
      // The last one to three columns: a whole group (squares has room for
      // it), of which only the run's columns are kept.
      const __m128 root = _mm_sqrt_ps(_mm_loadu_ps(squares + c));
      const __m128 v = kInner ? _mm_sub_ps(root, offset) : _mm_sub_ps(offset, root);
      const __m128 capped = _mm_min_ps(_mm_max_ps(v, zero), peak);
      const __m128i whole = _mm_cvtps_epi32(capped);
      const __m128 off = _mm_and_ps(_mm_sub_ps(capped, _mm_cvtepi32_ps(whole)), magnitude);
      const int doubtful = _mm_movemask_ps(_mm_cmpnlt_ps(off, limit));
      alignas(16) std::int32_t group[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(group), whole);
      for (std::int32_t k = c; k <= run.last; ++k) {
        u[k] = (doubtful >> (k - c) & 1) != 0 ? RampAt<kInner>(row, k, g) : group[k - c];
      }
      c = run.last + 1;
    }
  }
#endif
  for (; c <= run.last; ++c) u[c] = RampAt<kInner>(row, c, g);
}

inline void FlatCoverage(Run run, const DabGeometry& g, std::int32_t* u) noexcept {
  std::fill(u + run.first, u + run.last + 1, static_cast<std::int32_t>(g.peak));
}

}  // namespace lumivane::dab_coverage
