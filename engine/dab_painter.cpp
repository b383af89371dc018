#include "dab_painter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "hue_rotation.h"
#include "numeric.h"
#include "pixel_mix.h"
#include "real_round.h"

namespace lumivane {

static_assert(std::endian::native == std::endian::little,
              "a pixel's 32-bit value and its blue, green, red byte order coincide only on "
              "little-endian machines");

namespace {

// Everything a pixel loop needs of one dab, worked out once per call.
struct DabGeometry {
  double peak;         // A: the peak coverage
  float reach;         // A * EdgeFactor, the profile distance where coverage reaches 0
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

// Coverage of a pixel at squared profile distance d2, or -1 when the pixel is
// skipped.  Callers guarantee reach > 0 and finite distances, so no NaN
// reaches a conversion; the clamps to 0..A change nothing for the inputs
// callers give and keep every other input in range.
template <bool kRing>
inline int Coverage(float d2, const DabGeometry& g) noexcept {
  if (d2 >= g.reachSquared) return -1;
  if constexpr (!kRing) {
    // u = nearest(reach - sqrt(d2)), capped at A
    const double v = g.reach - std::sqrt(static_cast<double>(d2));
    return static_cast<int>(std::lrint(std::clamp(v, 0.0, g.peak)));
  } else {
    double v;
    if (d2 > g.outerSquared) {
      v = g.reach - std::sqrt(static_cast<double>(d2));  // outer ramp
    } else if (d2 >= g.bandSquared) {
      return static_cast<int>(g.peak);  // solid band
    } else if (d2 > g.holeSquared) {
      v = std::sqrt(static_cast<double>(d2)) - g.innerStart;  // inner ramp
    } else {
      return -1;  // hole
    }
    const int u = static_cast<int>(std::lrint(std::clamp(v, 0.0, g.peak)));
    return u > 0 ? u : -1;
  }
}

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
  std::uint32_t nb, ng, nr;
  if constexpr (kKind == kKindMix) {
    // v' = v + (brush - v) * u / 255
    nb = MixChannel(b, brush.Blue, u);
    ng = MixChannel(g, brush.Green, u);
    nr = MixChannel(r, brush.Red, u);
  } else if constexpr (kKind == kKindInvert) {
    // v' = v + ((255 - v) - v) * u / 255
    nb = MixChannel(b, 255 - b, u);
    ng = MixChannel(g, 255 - g, u);
    nr = MixChannel(r, 255 - r, u);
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

// One of the twelve pixel loops: Kind x Ring x LogSpans, all fixed at compile
// time, so nothing inside the loops tests them.
template <std::int32_t kKind, bool kRing, bool kLogSpans>
void PaintBox(const DabGeometry& g, PixelSurface& surface, const BrushState& brush,
              HueStep& step) noexcept {
  std::uint8_t* const bytes = surface.PixelBytes.data();
  std::uint32_t* const backup = surface.Backup.data();
  const std::int32_t width = surface.Width;
  std::array<double, kStripColumns> dxSquared;

  float dx = g.dx0;  // carried from strip to strip: the walk of the whole row
  for (std::int32_t first = 0; first < g.columns; first += kStripColumns) {
    const std::int32_t count = std::min(kStripColumns, g.columns - first);
    for (std::int32_t c = 0; c < count; ++c) {
      dxSquared[static_cast<std::size_t>(c)] = static_cast<double>(dx) * dx;
      dx = HeldAsSingle(static_cast<double>(dx) + g.scale);
    }
    float dy = g.dy0;
    std::int32_t row = g.start + first;
    for (std::int32_t k = 0; k < g.rows; ++k, row += width) {
      const double dySquared = HeldAsSingle(static_cast<double>(dy) * dy);
      std::uint8_t* p = bytes + std::size_t{4} * static_cast<std::size_t>(row);
      for (std::int32_t c = 0; c < count; ++c, p += 4) {
        // d2 = dx * dx + dy2
        const float d2 = HeldAsSingle(dxSquared[static_cast<std::size_t>(c)] + dySquared);
        const int u = Coverage<kRing>(d2, g);
        if (u < 0) continue;
        std::uint32_t pixel;
        std::memcpy(&pixel, p, 4);
        pixel = UpdatePixel<kKind>(pixel, u, brush, step);
        std::memcpy(p, &pixel, 4);
        if constexpr (!kLogSpans) backup[row + c] = pixel;
      }
      dy = HeldAsSingle(static_cast<double>(dy) + g.scale);
    }
  }
}

using PaintLoop = void (*)(const DabGeometry&, PixelSurface&, const BrushState&,
                           HueStep&) noexcept;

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
    const std::int32_t last =
        std::min(SaturateInt32(last64),
                 h < 0 ? start - 1 : std::numeric_limits<std::int32_t>::max());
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

  const auto loop = kPaintLoops[static_cast<std::size_t>(Brush.Kind)]
                               [static_cast<std::size_t>((Brush.Ring != kOff) * 2 +
                                                         (Brush.LogSpans != kOff))];
  loop(g, surface, Brush, Step);
}

}  // namespace lumivane
