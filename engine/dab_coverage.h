// How a dab's box is walked: its geometry worked out once per dab, the
// coverage of a column on a ramp, and for the portable loops the squared
// profile distances of a row, the runs of columns that each zone of the
// profile covers and the coverage over a run.  Shared by the stamping loops
// (dab_painter.cpp, group_paint.h and its 256-bit form), so that all of them
// see the same floating-point behaviour.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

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
  // far from a half (see GroupCoverage); 0 when the Single form is not used.
  float rampLimit;
  // A disc's columns whose d2 is at most this have the peak as coverage
  // (FlatSquared); below 0 when none has.
  float flatSquared;
};

inline float HeldAsSingle(double v) noexcept { return static_cast<float>(v); }

// A run of columns first .. last of one row; empty when last < first.
struct Run {
  std::int32_t first;
  std::int32_t last;
  [[nodiscard]] bool empty() const noexcept { return last < first; }
};

#if !defined(__SSE2__)
// The squared profile distances of one row of a strip: d2 = dx * dx + dy2,
// summed in double and held as a Single.  Along the row dx only grows, so d2
// falls to its least value at column `nearest` and rises after it: the
// columns whose d2 lies below any bound form one run around `nearest`, which
// a bisection on each side finds.
class RowDistances {
 public:
  RowDistances(const double* dxSquared, std::int32_t count, double dySquared) noexcept
      : dxSquared_(dxSquared), dySquared_(dySquared) {
    for (std::int32_t c = 1; c < count; ++c) {
      if (dxSquared[c] < dxSquared[nearest_]) nearest_ = c;
    }
  }

  [[nodiscard]] float At(std::int32_t c) const noexcept {
    return HeldAsSingle(dxSquared_[c] + dySquared_);
  }

  // The columns of `within` whose d2 lies below `bound`: !(d2 >= bound), or
  // with kOrEqual !(d2 > bound).  `within` is empty or holds `nearest`.
  template <bool kOrEqual>
  [[nodiscard]] Run Where(Run within, float bound) const noexcept {
    const auto inside = [bound](float d2) { return kOrEqual ? !(d2 > bound) : !(d2 >= bound); };
    if (within.empty() || !inside(At(nearest_))) return {0, -1};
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
  }

 private:
  const double* dxSquared_;
  double dySquared_;
  std::int32_t nearest_ = 0;
};
#endif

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
inline std::int32_t RampValue(float d2, const DabGeometry& g) noexcept {
  const double root = std::sqrt(static_cast<double>(d2));
  const double v =
      kInner ? root - static_cast<double>(g.innerStart) : static_cast<double>(g.reach) - root;
  return static_cast<std::int32_t>(RoundHalfEven(std::min(std::max(v, 0.0), g.peak)));
}

// The largest d2 at which a disc's ramp, reach - sqrt(d2) in Doubles, is
// still at least the peak, so that RampValue gives the peak at every d2 up
// to it (the ramp only falls as d2 grows); -1 where not even d2 = 0 does.
inline float FlatSquared(const DabGeometry& g) noexcept {
  // Non-negative Singles order as their bit patterns do.
  const auto flat = [&](std::uint32_t bits) {
    const auto d2 = static_cast<double>(std::bit_cast<float>(bits));
    return static_cast<double>(g.reach) - std::sqrt(d2) >= g.peak;
  };
  if (!(static_cast<double>(g.reach) >= g.peak)) return -1.0f;  // d2 = 0 is not flat
  // low is flat, high is not (+infinity never is).  The rounded square of
  // reach - peak lies a few units in the last place from the answer: the
  // bounds gallop out from it, then halve.
  std::uint32_t low = 0;
  std::uint32_t high = std::bit_cast<std::uint32_t>(std::numeric_limits<float>::infinity());
  const double side = static_cast<double>(g.reach) - g.peak;
  const std::uint32_t guess =
      std::min(std::bit_cast<std::uint32_t>(HeldAsSingle(side * side)), high);
  if (flat(guess)) {
    low = guess;
    std::uint32_t step = 1;
    while (step < high - low && flat(low + step)) {
      low += step;
      step *= 2;
    }
    if (step < high - low) high = low + step;
  } else {
    high = guess;
    std::uint32_t step = 1;
    while (step <= high && !flat(high - step)) {
      high -= step;
      step *= 2;
    }
    low = step <= high ? high - step : 0;
  }
  while (high - low > 1) {
    const std::uint32_t middle = low + (high - low) / 2;
    (flat(middle) ? low : high) = middle;
  }
  return std::bit_cast<float>(low);
}

#if !defined(__SSE2__)
// Coverage on a ramp for the columns of a run, into u[].
template <bool kInner>
inline void RampCoverage(const RowDistances& row, Run run, const DabGeometry& g,
                         std::int32_t* u) noexcept {
  for (std::int32_t c = run.first; c <= run.last; ++c) u[c] = RampValue<kInner>(row.At(c), g);
}

inline void FlatCoverage(Run run, const DabGeometry& g, std::int32_t* u) noexcept {
  std::fill(u + run.first, u + run.last + 1, static_cast<std::int32_t>(g.peak));
}
#endif

}  // namespace lumivane::dab_coverage
