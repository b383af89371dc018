#include "engine/dab_painter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/hue_rotation.h"
#include "engine/numeric.h"
#include "engine/pixel_mix.h"
#include "engine/real_round.h"

namespace lumivane {

static_assert(std::endian::native == std::endian::little,
              "a pixel's 32-bit value and its blue, green, red byte order coincide only on "
              "little-endian machines");

namespace {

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
};

inline float HeldAsSingle(double v) noexcept { return static_cast<float>(v); }

// u / 255 held as a Single, for every coverage.
constexpr std::array<float, 256> kStepFractions = [] {
  std::array<float, 256> f{};
  for (int u = 0; u < 256; ++u) f[u] = static_cast<float>(u / 255.0);
  return f;
}();

template <std::int32_t kKind>
inline std::uint32_t UpdatePixel(std::uint32_t pixel, int u, const BrushState& brush,
                                 HueStep& step) noexcept {
  const std::uint32_t b = pixel & 0xFF;
  const std::uint32_t g = pixel >> 8 & 0xFF;
  const std::uint32_t r = pixel >> 16 & 0xFF;
  std::uint32_t nb = 0, ng = 0, nr = 0;
  if constexpr (kKind == kKindMix) {
    // v' = v + (brush - v) * u / 255
    const auto c = static_cast<std::uint32_t>(u);
    nb = MixChannel(b, brush.Blue, c);
    ng = MixChannel(g, brush.Green, c);
    nr = MixChannel(r, brush.Red, c);
  } else if constexpr (kKind == kKindInvert) {
    // v' = v + ((255 - v) - v) * u / 255
    const auto c = static_cast<std::uint32_t>(u);
    nb = MixChannel(b, 255 - b, c);
    ng = MixChannel(g, 255 - g, c);
    nr = MixChannel(r, 255 - r, c);
  } else {
    // hue += 60 degrees * u / 255
    step.StepFraction = kStepFractions[static_cast<std::size_t>(u)];
    step.StepBlue = static_cast<float>(b);
    step.StepGreen = static_cast<float>(g);
    step.StepRed = static_cast<float>(r);
    RotateHue(step);
    nb = SaturateNearestByte(step.StepBlue);
    ng = SaturateNearestByte(step.StepGreen);
    nr = SaturateNearestByte(step.StepRed);
  }
  return (pixel & 0xFF000000u) | nr << 16 | ng << 8 | nb;
}

// Columns are walked in strips so that each strip's squared column distances
// fit a table on the stack: every row of a dab walks the same column
// distances, so dx * dx is worked out once per column rather than per pixel.
constexpr std::int32_t kStripColumns = 256;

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
class RowDistances {
 public:
  RowDistances(const double* dxSquared, std::int32_t count, std::int32_t nearest,
               double dySquared) noexcept
      : dxSquared_(dxSquared), count_(count), nearest_(nearest), dySquared_(dySquared) {}

  [[nodiscard]] float At(std::int32_t c) const noexcept {
    return HeldAsSingle(dxSquared_[c] + dySquared_);
  }

  // The columns of `within` for which inside(d2) holds, where inside holds on
  // one run around `nearest` (a bound test such as !(d2 >= bound)).
  template <typename Inside>
  [[nodiscard]] Run Where(Run within, Inside inside) const noexcept {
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

  [[nodiscard]] std::int32_t count() const noexcept { return count_; }

 private:
  const double* dxSquared_;
  std::int32_t count_;
  std::int32_t nearest_;
  double dySquared_;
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
inline void RampCoverage(const RowDistances& row, Run run, const DabGeometry& g,
                         std::int32_t* u) noexcept {
  const double reach = g.reach;
  const double q = g.innerStart;
  const double peak = g.peak;
  for (std::int32_t c = run.first; c <= run.last; ++c) {
    const double root = std::sqrt(static_cast<double>(row.At(c)));
    const double v = kInner ? root - q : reach - root;
    u[c] = static_cast<std::int32_t>(RoundHalfEven(std::min(std::max(v, 0.0), peak)));
  }
}

inline void FlatCoverage(Run run, const DabGeometry& g, std::int32_t* u) noexcept {
  std::fill(u + run.first, u + run.last + 1, static_cast<std::int32_t>(g.peak));
}

// Updates the pixels of a run whose coverage is in u[]; ring dabs skip a
// pixel whose coverage is 0.  Permanent dabs write each updated pixel through
// to the background.  Colour and inversion dabs mix four pixels at a time
// where they can; a pixel mixed with coverage 0 keeps its value, so only a
// permanent ring dab, which must not write a skipped pixel through, looks at
// the coverages of a group first.
template <std::int32_t kKind, bool kSkipZero, bool kLogSpans>
inline void UpdateRun(Run run, const std::int32_t* u, std::uint8_t* rowBytes,
                      std::uint32_t* rowBackup, const BrushState& brush, HueStep& step) noexcept {
  const auto update = [&](std::int32_t c) {
    if (kSkipZero && u[c] <= 0) return;
    std::uint8_t* p = rowBytes + std::size_t{4} * static_cast<std::size_t>(c);
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, p, 4);
    pixel = UpdatePixel<kKind>(pixel, u[c], brush, step);
    std::memcpy(p, &pixel, 4);
    if constexpr (!kLogSpans) rowBackup[c] = pixel;
  };
  std::int32_t c = run.first;
#if defined(__SSE2__)
  if constexpr (kKind != kKindHue) {
    const __m128i target = _mm_set1_epi32(static_cast<int>(
        std::uint32_t{brush.Red} << 16 | std::uint32_t{brush.Green} << 8 | brush.Blue));
    for (; c + 3 <= run.last; c += 4) {
      if constexpr (kSkipZero && !kLogSpans) {
        const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + c));
        if (_mm_movemask_epi8(_mm_cmpgt_epi32(group, _mm_setzero_si128())) != 0xFFFF) {
          for (std::int32_t k = c; k < c + 4; ++k) update(k);
          continue;
        }
      }
      std::uint8_t* p = rowBytes + std::size_t{4} * static_cast<std::size_t>(c);
      MixFourPixels<kKind == kKindInvert>(p, u + c, target);
      if constexpr (!kLogSpans) std::memcpy(rowBackup + c, p, 16);
    }
  }
#endif
  for (; c <= run.last; ++c) update(c);
}

// The parts of `outer` that are not in `inner`, where inner lies within
// outer (or is empty): one run, or two on either side of inner.
inline std::array<Run, 2> Around(Run outer, Run inner) noexcept {
  if (inner.empty()) return {outer, Run{0, -1}};
  return {Run{outer.first, inner.first - 1}, Run{inner.last + 1, outer.last}};
}

inline Run Within(Run a, Run b) noexcept {
  return {std::max(a.first, b.first), std::min(a.last, b.last)};
}

// One of the twelve pixel loops: Kind x Ring x LogSpans, all fixed at compile
// time, so nothing inside the loops tests them.
//
// Each row is cut into the runs of its zones by the same bound tests a pixel
// would meet, in the same order: beyond the reach (skipped); the outer ramp;
// the solid band; the inner ramp; the hole (skipped).  A square root is taken
// only on the ramps, where the coverage needs it.
template <std::int32_t kKind, bool kRing, bool kLogSpans>
void PaintBox(const DabGeometry& g, PixelSurface& surface, const BrushState& brush,
              HueStep& step) noexcept {
  std::uint8_t* const bytes = surface.PixelBytes.data();
  std::uint32_t* const backup = surface.Backup.data();
  const std::int32_t width = surface.Width;
  std::array<double, kStripColumns> dxSquared;
  std::array<std::int32_t, kStripColumns> coverage;

  const float reachSquared = g.reachSquared;
  const float outerSquared = g.outerSquared;
  const float bandSquared = g.bandSquared;
  const float holeSquared = g.holeSquared;
  const auto inReach = [=](float d2) { return !(d2 >= reachSquared); };
  const auto notOuter = [=](float d2) { return !(d2 > outerSquared); };
  const auto notBand = [=](float d2) { return !(d2 >= bandSquared); };
  const auto notInner = [=](float d2) { return !(d2 > holeSquared); };

  float dx = g.dx0;  // carried from strip to strip: the walk of the whole row
  for (std::int32_t first = 0; first < g.columns; first += kStripColumns) {
    const std::int32_t count = std::min(kStripColumns, g.columns - first);
    std::int32_t nearest = 0;
    for (std::int32_t c = 0; c < count; ++c) {
      dxSquared[static_cast<std::size_t>(c)] = static_cast<double>(dx) * dx;
      if (dxSquared[static_cast<std::size_t>(c)] < dxSquared[static_cast<std::size_t>(nearest)]) {
        nearest = c;
      }
      dx = HeldAsSingle(static_cast<double>(dx) + g.scale);
    }
    float dy = g.dy0;
    std::size_t row = static_cast<std::size_t>(g.start) + static_cast<std::size_t>(first);
    for (std::int32_t k = 0; k < g.rows; ++k, row += static_cast<std::size_t>(width)) {
      const RowDistances distances(dxSquared.data(), count, nearest,
                                   HeldAsSingle(static_cast<double>(dy) * dy));
      dy = HeldAsSingle(static_cast<double>(dy) + g.scale);
      std::uint8_t* const rowBytes = bytes + 4 * row;
      std::uint32_t* const rowBackup = backup + row;
      std::int32_t* const u = coverage.data();

      const Run reach = distances.Where({0, count - 1}, inReach);
      if (reach.empty()) continue;
      if constexpr (!kRing) {
        RampCoverage<false>(distances, reach, g, u);
        UpdateRun<kKind, false, kLogSpans>(reach, u, rowBytes, rowBackup, brush, step);
      } else {
        const Run band = distances.Where(reach, notOuter);
        const Run inner = Within(band, distances.Where(band, notBand));
        const Run hole = Within(inner, distances.Where(inner, notInner));
        for (const Run run : Around(reach, band)) {
          RampCoverage<false>(distances, run, g, u);
          UpdateRun<kKind, true, kLogSpans>(run, u, rowBytes, rowBackup, brush, step);
        }
        for (const Run run : Around(band, inner)) {
          FlatCoverage(run, g, u);
          UpdateRun<kKind, true, kLogSpans>(run, u, rowBytes, rowBackup, brush, step);
        }
        for (const Run run : Around(inner, hole)) {
          RampCoverage<true>(distances, run, g, u);
          UpdateRun<kKind, true, kLogSpans>(run, u, rowBytes, rowBackup, brush, step);
        }
      }
    }
  }
}

using PaintLoop = void (*)(const DabGeometry&, PixelSurface&, const BrushState&, HueStep&) noexcept;

template <std::int32_t kKind>
constexpr std::array<PaintLoop, 4> kKindLoops = {
    PaintBox<kKind, false, false>, PaintBox<kKind, false, true>, PaintBox<kKind, true, false>,
    PaintBox<kKind, true, true>};

// Indexed by Kind, then by Ring * 2 + LogSpans.
constexpr std::array<std::array<PaintLoop, 4>, 3> kPaintLoops = {
    kKindLoops<kKindMix>, kKindLoops<kKindHue>, kKindLoops<kKindInvert>};

std::int32_t SaturateInt32(std::int64_t v) noexcept {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void AppendSpan(PixelSurface& surface, std::int32_t start, std::int32_t last, std::int32_t w) {
  const std::int32_t n = std::max(surface.SpanCount, 0) + 1;
  const auto size = static_cast<std::size_t>(n);
  surface.SpanStarts.resize(size);
  surface.SpanEnds.resize(size);
  surface.SpanWidths.resize(size);
  surface.SpanStarts[size - 1] = start;
  surface.SpanEnds[size - 1] = last;
  surface.SpanWidths[size - 1] = w;
  surface.SpanCount = n;
}

}  // namespace

void DabPainter::RotateHue() noexcept { lumivane::RotateHue(Step); }

void DabPainter::StampDab(PixelSurface& surface, float x, float y) {
  if (surface.PixelCount < 1) return;
  if (!(Brush.Size > 0.0f)) return;

  DabGeometry g{};
  g.peak = Brush.Kind == kKindInvert ? 255.0 : Brush.Alpha;
  const double a = g.peak;
  g.reach = HeldAsSingle(a * Brush.EdgeFactor);
  const float radius = HeldAsSingle(Brush.Size / 2.0);
  if (Brush.Ring != kOff) {
    const float r1 = std::max(HeldAsSingle(g.reach - a), 0.0f);
    const float r2 = std::max(HeldAsSingle(r1 - a * Brush.RingFactor), 0.0f);
    g.innerStart = HeldAsSingle(r2 - a);
    const float r3 = std::max(g.innerStart, 0.0f);
    g.outerSquared = HeldAsSingle(static_cast<double>(r1) * r1);
    g.bandSquared = HeldAsSingle(static_cast<double>(r2) * r2);
    g.holeSquared = HeldAsSingle(static_cast<double>(r3) * r3);
  }
  g.scale = HeldAsSingle(static_cast<double>(g.reach) / radius);
  g.reachSquared = HeldAsSingle(static_cast<double>(g.reach) * g.reach);

  // The box, its corners rounded with halves up and clamped to the surface.
  const float left = HeldAsSingle(static_cast<double>(x) - radius);
  const float bottom = HeldAsSingle(static_cast<double>(y) - radius);
  const float right = HeldAsSingle(static_cast<double>(x) + radius);
  const float top = HeldAsSingle(static_cast<double>(y) + radius);
  std::int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // a NaN corner leaves the box empty
  if (!std::isnan(left) && !std::isnan(bottom) && !std::isnan(right) && !std::isnan(top)) {
    x0 = std::max(RealRound(left), 0);
    y0 = std::max(RealRound(bottom), 0);
    x1 = std::min(RealRound(right), surface.MaxX);
    y1 = std::min(RealRound(top), surface.MaxY);
  }
  // Neither difference can overflow: a lower corner is at least 0 and an
  // upper one at most Max, so a corner far out on one side is clamped.
  const std::int32_t w = x1 - x0;
  const std::int32_t h = y1 - y0;

  if (Brush.LogSpans != kOff) {
    // Only boxes off the surface can leave the 32-bit range here.  Saturated,
    // such a box keeps a negative width or an end before its start.
    const std::int64_t start64 = x0 + std::int64_t{y0} * surface.Width;
    const std::int64_t last64 = start64 + std::int64_t{h} * surface.Width;
    const std::int32_t start = SaturateInt32(start64);
    const std::int32_t last = std::min(
        SaturateInt32(last64), h < 0 ? start - 1 : std::numeric_limits<std::int32_t>::max());
    AppendSpan(surface, start, last, w);
  }

  if (w < 0 || h < 0) return;
  if (Brush.Kind < kKindMix || Brush.Kind > kKindInvert) return;
  if (!(g.reach > 0.0f) || !std::isfinite(g.scale)) return;
  // The views cover the whole surface unless they were emptied on detach.
  const auto count = static_cast<std::size_t>(surface.PixelCount);
  if (surface.PixelValues.size() < count || surface.PixelBytes.size() < 4 * count ||
      surface.Backup.size() < count ||
      std::int64_t{surface.Width} * surface.Height != surface.PixelCount) {
    return;
  }

  g.dx0 = HeldAsSingle((static_cast<double>(x0) - x) * g.scale);
  g.dy0 = HeldAsSingle((static_cast<double>(y0) - y) * g.scale);
  g.columns = w + 1;
  g.rows = h + 1;
  g.start = x0 + y0 * surface.Width;

  const auto loop =
      kPaintLoops[static_cast<std::size_t>(Brush.Kind)]
                 [static_cast<std::size_t>((Brush.Ring != kOff) * 2 + (Brush.LogSpans != kOff))];
  loop(g, surface, Brush, Step);
}

}  // namespace lumivane
