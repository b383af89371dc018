/*
 * Paints one dab directly, one pixel at a time. The brush gives a clamped box and a scale that
 * turns pixel distances into strength units; each pixel's distance then yields a strength that
 * blends its channels or rotates its hue. Intermediate results are narrowed to float at fixed
 * points, so regrouping the arithmetic can change the pixels.
 */
#include "engine/testing/reference_stamp.h"

#include <cmath>
#include <cstdint>

#include "engine/hue_rotation.h"
#include "engine/real_round.h"

namespace lumivane::reference {
namespace {

float Single(double v) { return static_cast<float>(v); }
// Halves go to even in the default rounding mode (2.5 gives 2), unlike RealRound, which places the
// box.
std::int32_t Nearest(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

}  // namespace

void ReferenceStampDab(const BrushState& brush, HueStep& step, PixelSurface& surface, float x,
                       float y) {
  if (surface.PixelCount < 1) return;
  // Also keeps radius above zero before scale divides by it.
  if (!(brush.Size > 0)) return;
  const double a = brush.Kind == 2 ? 255.0 : brush.Alpha;
  const float reach = Single(a * brush.EdgeFactor);
  const float radius = Single(brush.Size / 2.0);
  float r1 = 0, r2 = 0, q = 0, r3 = 0, r1sq = 0, r2sq = 0, r3sq = 0;
  // With a = 100, reach = 400 and RingFactor 1, r1 = 300, r2 = 200 and q = 100: strength climbs
  // from 100 to 200, holds to 300 and fades out at 400. q stays unclamped so the inner slope keeps
  // its position when the hole closes.
  if (brush.Ring != 0) {
    r1 = Single(reach - a);
    if (r1 < 0) r1 = 0;
    r2 = Single(r1 - a * brush.RingFactor);
    if (r2 < 0) r2 = 0;
    q = Single(r2 - a);
    r3 = q < 0 ? 0 : q;
    r1sq = Single(double{r1} * r1);
    r2sq = Single(double{r2} * r2);
    r3sq = Single(double{r3} * r3);
  }
  const float scale = Single(double{reach} / radius);
  const float reachsq = Single(double{reach} * reach);

  std::int32_t x0 = RealRound(Single(double{x} - radius));
  std::int32_t y0 = RealRound(Single(double{y} - radius));
  std::int32_t x1 = RealRound(Single(double{x} + radius));
  std::int32_t y1 = RealRound(Single(double{y} + radius));
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > surface.MaxX) x1 = surface.MaxX;
  if (y1 > surface.MaxY) y1 = surface.MaxY;

  // Measured from the clamped corner, so a dab cut by the edge keeps its true centre.
  const float dx0 = Single((static_cast<double>(x0) - x) * scale);
  const float dy0 = Single((static_cast<double>(y0) - y) * scale);
  const std::int32_t w = x1 - x0;
  const std::int32_t h = y1 - y0;
  const std::int32_t start = x0 + y0 * surface.Width;
  const std::int32_t last = start + h * surface.Width;

  // Resizing to the new count drops stale elements, so back() is this entry. A box wholly off the
  // surface is logged with a negative width or reversed ends, which RestoreSpans skips.
  if (brush.LogSpans != 0) {
    ++surface.SpanCount;
    surface.SpanStarts.resize(static_cast<std::size_t>(surface.SpanCount));
    surface.SpanEnds.resize(static_cast<std::size_t>(surface.SpanCount));
    surface.SpanWidths.resize(static_cast<std::size_t>(surface.SpanCount));
    surface.SpanStarts.back() = start;
    surface.SpanEnds.back() = last;
    surface.SpanWidths.back() = w;
  }
  if (brush.Kind < 0 || brush.Kind > 2) return;

  float dy = dy0;
  for (std::int32_t row = start; row <= last; row += surface.Width) {
    const float dy2 = Single(double{dy} * dy);
    float dx = dx0;
    for (std::int32_t i = row; i <= row + w; ++i) {
      const float d2 = Single(double{dx} * dx + dy2);
      // Advanced before any continue, or skipped pixels would shift the rest of the row.
      dx = Single(double{dx} + scale);
      if (d2 >= reachsq) continue;
      std::int32_t u;
      if (brush.Ring == 0) {
        u = Nearest(reach - std::sqrt(double{d2}));
        if (u > a) u = static_cast<std::int32_t>(a);
      } else {
        if (d2 > r1sq) {
          u = Nearest(reach - std::sqrt(double{d2}));
        } else if (d2 >= r2sq) {
          u = static_cast<std::int32_t>(a);
        } else if (d2 > r3sq) {
          u = Nearest(std::sqrt(double{d2}) - q);
        } else {
          continue;
        }
        if (u <= 0) continue;
      }
      std::uint8_t* p = surface.PixelBytes.data() + 4 * static_cast<std::size_t>(i);
      if (brush.Kind == 1) {
        step.StepFraction = Single(u / 255.0);
        step.StepBlue = p[0];
        step.StepGreen = p[1];
        step.StepRed = p[2];
        RotateHue(step);
        p[0] = static_cast<std::uint8_t>(Nearest(step.StepBlue));
        p[1] = static_cast<std::uint8_t>(Nearest(step.StepGreen));
        p[2] = static_cast<std::uint8_t>(Nearest(step.StepRed));
      } else {
        const std::uint8_t targets[3] = {brush.Blue, brush.Green, brush.Red};
        for (int c = 0; c < 3; ++c) {
          const double v = p[c];
          // Kind 2 heads for the inverse: v = 200 has target 55, and u = 128 gives 127.
          const double t = brush.Kind == 2 ? Single(255.0 - v) : targets[c];
          p[c] = static_cast<std::uint8_t>(Nearest(v + (t - v) * u / 255.0));
        }
      }
      // An unlogged dab becomes background; a logged one must leave Backup alone so it can be
      // erased.
      if (brush.LogSpans == 0)
        surface.Backup[static_cast<std::size_t>(i)] =
            surface.PixelValues[static_cast<std::size_t>(i)];
    }
    dy = Single(double{dy} + scale);
  }
}

}  // namespace lumivane::reference
