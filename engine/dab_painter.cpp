#include "engine/dab_painter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/dab_coverage.h"
#include "engine/group_paint.h"
#if defined(LUMIVANE_WIDE_VECTORS)
#include "engine/group_paint_wide.h"
#endif
#include "engine/hue_rotation.h"
#include "engine/numeric.h"
#include "engine/pixel_mix.h"
#include "engine/real_round.h"

namespace lumivane {

static_assert(std::endian::native == std::endian::little,
              "a pixel's 32-bit value and its blue, green, red byte order coincide only on "
              "little-endian machines");

namespace {

using namespace dab_coverage;

// Columns are walked in strips so that each strip's squared column distances
// fit a table on the stack: every row of a dab walks the same column
// distances, so dx * dx is worked out once per column rather than per pixel.
constexpr std::int32_t kStripColumns = 256;
// Room past a strip's columns for whole groups of columns that start at its
// last column (their extra columns are never painted).
constexpr std::int32_t kStripPadding = 16;

#if !defined(__SSE2__)
// The portable loops: each row cut into the runs of its zones, one pixel at
// a time.

template <std::int32_t kKind>
inline std::uint32_t UpdatePixel(std::uint32_t pixel, int u, const BrushState& brush) noexcept {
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
    // hue += 60 degrees * u / 255, in the whole-number form of RotateHue
    const HueBytes turned = RotateHueBytes(r, g, b, static_cast<std::uint32_t>(u));
    nb = turned.Blue;
    ng = turned.Green;
    nr = turned.Red;
  }
  return (pixel & 0xFF000000u) | nr << 16 | ng << 8 | nb;
}

// Updates the pixels of a run whose coverage is in u[]; ring dabs skip a
// pixel whose coverage is 0.  Permanent dabs write each updated pixel through
// to the background.
template <std::int32_t kKind, bool kSkipZero, bool kLogSpans>
inline void UpdateRun(Run run, const std::int32_t* u, std::uint8_t* rowBytes,
                      std::uint32_t* rowBackup, const BrushState& brush) noexcept {
  for (std::int32_t c = run.first; c <= run.last; ++c) {
    if (kSkipZero && u[c] <= 0) continue;
    std::uint8_t* p = rowBytes + std::size_t{4} * static_cast<std::size_t>(c);
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, p, 4);
    pixel = UpdatePixel<kKind>(pixel, u[c], brush);
    std::memcpy(p, &pixel, 4);
    if constexpr (!kLogSpans) rowBackup[c] = pixel;
  }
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
#endif

// The narrowest box whose disc is worked out with a solid middle.
constexpr std::int32_t kFlatBoxColumns = 32;

// How many rows ahead of the one being painted its pixels (and, for a
// permanent dab, their background) are fetched: a dab's rows lie a screen
// row apart, and the work of a row leaves room for the next rows' loads to
// arrive meanwhile.
constexpr std::int32_t kPrefetchRows = 4;

// Asks for the cache lines of bytes first .. first + count - 1 to be brought
// in.  A hint only: nothing is read and no fault can come of it.
inline void Prefetch([[maybe_unused]] const void* first,
                     [[maybe_unused]] std::size_t count) noexcept {
#if defined(__SSE2__)
  if (count == 0) return;
  // Addresses a line apart meet every line once; the last byte, the last.
  const char* const bytes = static_cast<const char*>(first);
  for (std::size_t at = 0; at < count; at += 64) _mm_prefetch(bytes + at, _MM_HINT_T0);
  _mm_prefetch(bytes + count - 1, _MM_HINT_T0);
#endif
}

// One of the twelve pixel loops: Kind x Ring x LogSpans, all fixed at compile
// time, so nothing inside the loops tests them.
//
// Each row meets the same bound tests a pixel would, in the same order:
// beyond the reach (skipped); the outer ramp; the solid band; the inner ramp;
// the hole (skipped).  Where SSE2 is there a row is worked in groups of
// columns (group_paint.h, or its 256-bit form where `wide`); elsewhere it is
// cut into the runs of its zones, and a square root is taken only on the
// ramps.
template <std::int32_t kKind, bool kRing, bool kLogSpans>
void PaintBox(const DabGeometry& g, PixelSurface& surface, const BrushState& brush,
              [[maybe_unused]] bool wide) noexcept {
  std::uint8_t* const bytes = surface.PixelBytes.data();
  std::uint32_t* const backup = surface.Backup.data();
  const std::int32_t width = surface.Width;
  std::array<double, kStripColumns + kStripPadding> dxSquared;
#if defined(__SSE2__)
  const std::uint32_t targetColour =
      std::uint32_t{brush.Red} << 16 | std::uint32_t{brush.Green} << 8 | brush.Blue;
  const group_paint::GroupBounds<lanes::Lanes128> bounds(g);
  const auto rampValue = [](bool inner, float d2, const DabGeometry& geometry) {
    return inner ? RampValue<true>(d2, geometry) : RampValue<false>(d2, geometry);
  };
#else
  std::array<std::int32_t, kStripColumns + kStripPadding> coverage;
#endif

  float dx = g.dx0;  // carried from strip to strip: the walk of the whole row
  for (std::int32_t first = 0; first < g.columns; first += kStripColumns) {
    const std::int32_t count = std::min(kStripColumns, g.columns - first);
    for (std::int32_t c = 0; c < count; ++c) {
      dxSquared[static_cast<std::size_t>(c)] = static_cast<double>(dx) * dx;
      dx = HeldAsSingle(static_cast<double>(dx) + g.scale);
    }
    // Room for the groups of columns that reach past the strip: beyond every
    // bound.
    for (std::int32_t c = count; c < count + kStripPadding; ++c) {
      dxSquared[static_cast<std::size_t>(c)] = std::numeric_limits<double>::infinity();
    }
    float dy = g.dy0;
    std::size_t row = static_cast<std::size_t>(g.start) + static_cast<std::size_t>(first);
    const auto fetch = [&](std::int32_t k) {
      const std::size_t at = row + static_cast<std::size_t>(k) * static_cast<std::size_t>(width);
      Prefetch(bytes + 4 * at, 4 * static_cast<std::size_t>(count));
      if constexpr (!kLogSpans) Prefetch(backup + at, 4 * static_cast<std::size_t>(count));
    };
    for (std::int32_t k = 0; k < std::min(kPrefetchRows, g.rows); ++k) fetch(k);
    for (std::int32_t k = 0; k < g.rows; ++k, row += static_cast<std::size_t>(width)) {
      if (k + kPrefetchRows < g.rows) fetch(kPrefetchRows);
      const float dySquared = HeldAsSingle(static_cast<double>(dy) * dy);
      dy = HeldAsSingle(static_cast<double>(dy) + g.scale);
      std::uint8_t* const rowBytes = bytes + 4 * row;
      std::uint32_t* const rowBackup = backup + row;
#if defined(__SSE2__)
#if defined(LUMIVANE_WIDE_VECTORS)
      if (wide) {
        group_paint::PaintRowWide<kKind, kRing, kLogSpans>(dxSquared.data(), count, dySquared, g,
                                                           targetColour, rowBytes, rowBackup);
        continue;
      }
#endif
      group_paint::PaintRow<lanes::Lanes128, kKind, kRing, kLogSpans>(
          dxSquared.data(), count, dySquared, bounds, g, targetColour, rowBytes, rowBackup,
          rampValue);
#else
      const RowDistances distances(dxSquared.data(), count, dySquared);
      std::int32_t* const u = coverage.data();
      const Run reach = distances.Where<false>({0, count - 1}, g.reachSquared);
      if (reach.empty()) continue;
      if constexpr (!kRing) {
        RampCoverage<false>(distances, reach, g, u);
        UpdateRun<kKind, false, kLogSpans>(reach, u, rowBytes, rowBackup, brush);
      } else {
        const Run band = distances.Where<true>(reach, g.outerSquared);
        const Run inner = Within(band, distances.Where<false>(band, g.bandSquared));
        const Run hole = Within(inner, distances.Where<true>(inner, g.holeSquared));
        for (const Run run : Around(reach, band)) RampCoverage<false>(distances, run, g, u);
        for (const Run run : Around(band, inner)) FlatCoverage(run, g, u);
        for (const Run run : Around(inner, hole)) RampCoverage<true>(distances, run, g, u);
        if (!hole.empty()) std::fill(u + hole.first, u + hole.last + 1, 0);
        UpdateRun<kKind, true, kLogSpans>(reach, u, rowBytes, rowBackup, brush);
      }
#endif
    }
  }
}

using PaintLoop = void (*)(const DabGeometry&, PixelSurface&, const BrushState&, bool) noexcept;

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

#if defined(LUMIVANE_WIDE_VECTORS)
std::int32_t group_paint::RampValueOf(bool inner, float d2, const DabGeometry& g) noexcept {
  return inner ? RampValue<true>(d2, g) : RampValue<false>(d2, g);
}
#endif

void DabPainter::RotateHue() noexcept { lumivane::RotateHue(Step); }

bool DabPainter::WideVectorsByDefault() noexcept {
#if defined(LUMIVANE_WIDE_VECTORS)
  static const bool available = group_paint::WideVectorsAvailable();
  return available;
#else
  return false;
#endif
}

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
  {
    // See GroupCoverage: four times the bound on the Single form's error.
    const double bound = 4.0 * 1.01 *
                         std::ldexp(std::fabs(static_cast<double>(g.reach)) +
                                        std::fabs(static_cast<double>(g.innerStart)),
                                    -22);
    g.rampLimit = bound < 0.25 ? std::nextafter(HeldAsSingle(0.5 - bound), 0.0f) : 0.0f;
  }
  // A disc's solid middle, where its box is wide enough for the time it
  // saves (a few square roots a dab) to pay: two groups of columns or more.
  g.flatSquared = Brush.Ring == kOff && w >= kFlatBoxColumns ? FlatSquared(g) : -1.0f;
  g.columns = w + 1;
  g.rows = h + 1;
  g.start = x0 + y0 * surface.Width;

  NoteChangedBox(surface.Changes, {x0, y0, x1 + 1, y1 + 1});
  const auto loop =
      kPaintLoops[static_cast<std::size_t>(Brush.Kind)]
                 [static_cast<std::size_t>((Brush.Ring != kOff) * 2 + (Brush.LogSpans != kOff))];
  loop(g, surface, Brush, WideVectors);
}

}  // namespace lumivane
