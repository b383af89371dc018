// The paint engine side by side with peer libraries, on one fixed stream of
// saver-like colour dabs over a 1920 x 1080 surface.
//
//   Peers/Lumivane    DabPainter::StampDab, Kind 0, disc, permanent (Backup written)
//   Peers/LumivaneLog the same dabs as temporary ones (LogSpans on, no Backup)
//   Peers/MyPaint     libmypaint's dab on its fixed tiled surface (16-bit RGBA tiles),
//                     the tiles worked in end_atomic after every batch
//   Peers/Cairo       a disc filled with a radial gradient, flat then linear to 0, OVER
//   Peers/Pixman      the same gradient composited OVER the dab's box
//   Peers/Floor       one 32-bit store per box pixel: what no dab loop can beat
//
// Every loop gets the same dabs (centre, diameter, peak, edge, colour), and
// per_box_pixel divides by the same box pixel count: (w + 1) * (h + 1) of the
// engine's own box.  The profiles agree in shape, not to the byte: cairo and
// pixman interpolate their stops in premultiplied colour; libmypaint's ramp
// falls linearly in the squared distance.  Run pinned to one core and with
// OMP_NUM_THREADS=1 (libmypaint works its tiles in OpenMP threads otherwise).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

extern "C" {
#include <mypaint-fixed-tiled-surface.h>
#include <mypaint-surface.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/dab_painter.h"
#include "engine/pixel_surface.h"

namespace lumivane {
namespace {

constexpr std::int32_t kWidth = 1920;
constexpr std::int32_t kHeight = 1080;
constexpr int kBatch = 34;    // dabs per benchmark iteration, as in a saver frame
constexpr int kBatches = 64;  // distinct batches in the stream

struct Dab {
  float x, y;         // centre, engine pixels (origin bottom-left)
  float diameter;     // 5..70
  std::uint8_t peak;  // 100..255
  float edge;         // EdgeFactor: diameter / (2..3) or 0.8..5.8
  std::uint8_t red, green, blue;
  float flat;        // radius fraction where the linear ramp starts (0..1)
  double boxPixels;  // the engine's box, (w + 1) * (h + 1)
};

std::vector<Dab> Stream() {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> draw(0.0f, 1.0f);
  std::vector<Dab> dabs(kBatch * kBatches);
  for (Dab& d : dabs) {
    d.peak = static_cast<std::uint8_t>(std::nearbyint(draw(rng) * 155.0 + 100.0));
    d.diameter = static_cast<float>(draw(rng) * 65.0 + 5.0);
    d.red = static_cast<std::uint8_t>(std::nearbyint(draw(rng) * 255.0));
    d.green = static_cast<std::uint8_t>(std::nearbyint(draw(rng) * 255.0));
    d.blue = static_cast<std::uint8_t>(std::nearbyint(draw(rng) * 255.0));
    d.edge = draw(rng) < 0.5f ? static_cast<float>(d.diameter / (draw(rng) + 2.0))
                              : static_cast<float>(draw(rng) * 5.0 + 0.8);
    d.x = draw(rng) * kWidth;
    d.y = draw(rng) * kHeight;
    // The engine's profile: u = min(reach - dist * reach / radius, peak) with
    // reach = peak * edge, so u reaches the peak at dist = radius * (1 - 1 / edge).
    d.flat = std::clamp(1.0f - 1.0f / d.edge, 0.0f, 1.0f);
    const float r = d.diameter / 2;
    const auto side = [&](float c, int max) {
      const double lo = std::max(0.0, std::floor(c - r + 0.5));
      const double hi = std::min(static_cast<double>(max), std::floor(c + r + 0.5));
      return std::max(0.0, hi - lo + 1);
    };
    d.boxPixels = side(d.x, kWidth - 1) * side(d.y, kHeight - 1);
  }
  return dabs;
}

const std::vector<Dab>& Dabs() {
  static const std::vector<Dab> dabs = Stream();
  return dabs;
}

void PerBoxPixel(benchmark::State& state, double pixels) {
  state.counters["per_box_pixel"] =
      benchmark::Counter(pixels, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <bool kLog>
void BM_Lumivane(benchmark::State& state) {
  std::vector<std::uint32_t> block(static_cast<std::size_t>(kWidth) * kHeight);
  PixelSurface surface;
  BindSurface(surface, block, kWidth, kHeight);
  FillSurface(surface, 255, 255, 255);
  DabPainter painter;
  painter.Brush.Kind = kKindMix;
  painter.Brush.LogSpans = kLog ? kOn : kOff;
  const auto& dabs = Dabs();
  std::size_t batch = 0;
  double pixels = 0;
  for (auto _ : state) {
    const Dab* first = &dabs[(batch++ % kBatches) * kBatch];
    for (const Dab* d = first; d != first + kBatch; ++d) {
      painter.Brush.Size = d->diameter;
      painter.Brush.EdgeFactor = d->edge;
      painter.Brush.Alpha = d->peak;
      painter.Brush.Red = d->red;
      painter.Brush.Green = d->green;
      painter.Brush.Blue = d->blue;
      painter.StampDab(surface, d->x, d->y);
      pixels += d->boxPixels;
    }
    if (surface.SpanCount > 4096) surface.SpanCount = 0;
    benchmark::ClobberMemory();
  }
  PerBoxPixel(state, pixels);
}
BENCHMARK(BM_Lumivane<false>)->Name("Peers/Lumivane");
BENCHMARK(BM_Lumivane<true>)->Name("Peers/LumivaneLog");

void BM_MyPaint(benchmark::State& state) {
  MyPaintFixedTiledSurface* tiled = mypaint_fixed_tiled_surface_new(kWidth, kHeight);
  MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(tiled);
  const auto& dabs = Dabs();
  std::size_t batch = 0;
  double pixels = 0;
  for (auto _ : state) {
    const Dab* first = &dabs[(batch++ % kBatches) * kBatch];
    mypaint_surface_begin_atomic(surface);
    for (const Dab* d = first; d != first + kBatch; ++d) {
      // hardness: where the ramp starts (libmypaint's ramp is linear in r^2).
      mypaint_surface_draw_dab(surface, d->x, static_cast<float>(kHeight - 1) - d->y,
                               d->diameter / 2, d->red / 255.0f, d->green / 255.0f,
                               d->blue / 255.0f, d->peak / 255.0f,
                               std::max(d->flat * d->flat, 0.01f), 0.0f, 1.0f, 0.0f, 0.0f, 0.0f);
      pixels += d->boxPixels;
    }
    MyPaintRectangle roi;
    mypaint_surface_end_atomic(surface, &roi);
    benchmark::ClobberMemory();
  }
  mypaint_surface_unref(surface);
  PerBoxPixel(state, pixels);
}
BENCHMARK(BM_MyPaint)->Name("Peers/MyPaint");

// The dab's gradient: the colour at its peak coverage flat to `flat`, then
// linearly to transparent at the radius.
struct Stops {
  double r, g, b, a;
};
Stops StopsOf(const Dab& d) {
  return {d.red / 255.0, d.green / 255.0, d.blue / 255.0, d.peak / 255.0};
}

void BM_Cairo(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  const auto& dabs = Dabs();
  std::size_t batch = 0;
  double pixels = 0;
  for (auto _ : state) {
    const Dab* first = &dabs[(batch++ % kBatches) * kBatch];
    for (const Dab* d = first; d != first + kBatch; ++d) {
      const double x = d->x + 0.5, y = kHeight - 0.5 - d->y, r = d->diameter / 2.0;
      const Stops s = StopsOf(*d);
      cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, r);
      cairo_pattern_add_color_stop_rgba(p, 0, s.r, s.g, s.b, s.a);
      cairo_pattern_add_color_stop_rgba(p, d->flat, s.r, s.g, s.b, s.a);
      cairo_pattern_add_color_stop_rgba(p, 1, s.r, s.g, s.b, 0);
      cairo_set_source(cr, p);
      cairo_arc(cr, x, y, r, 0, 2 * M_PI);
      cairo_fill(cr);
      cairo_pattern_destroy(p);
      pixels += d->boxPixels;
    }
    cairo_surface_flush(surface);
    benchmark::ClobberMemory();
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  PerBoxPixel(state, pixels);
}
BENCHMARK(BM_Cairo)->Name("Peers/Cairo");

pixman_color_t PixmanColour(const Stops& s, double alpha) {
  const auto c = [](double v) { return static_cast<std::uint16_t>(std::lround(v * 65535.0)); };
  return {c(s.r * alpha), c(s.g * alpha), c(s.b * alpha), c(alpha)};  // premultiplied
}

void BM_Pixman(benchmark::State& state) {
  std::vector<std::uint32_t> pixels32(static_cast<std::size_t>(kWidth) * kHeight, 0xFFFFFFFF);
  pixman_image_t* dest =
      pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, pixels32.data(), kWidth * 4);
  const auto& dabs = Dabs();
  std::size_t batch = 0;
  double pixels = 0;
  for (auto _ : state) {
    const Dab* first = &dabs[(batch++ % kBatches) * kBatch];
    for (const Dab* d = first; d != first + kBatch; ++d) {
      const double x = d->x + 0.5, y = kHeight - 0.5 - d->y, r = d->diameter / 2.0;
      const Stops s = StopsOf(*d);
      const pixman_point_fixed_t centre = {pixman_double_to_fixed(x), pixman_double_to_fixed(y)};
      const pixman_gradient_stop_t stops[3] = {
          {pixman_double_to_fixed(0), PixmanColour(s, s.a)},
          {pixman_double_to_fixed(d->flat), PixmanColour(s, s.a)},
          {pixman_double_to_fixed(1), PixmanColour(s, 0)}};
      pixman_image_t* gradient = pixman_image_create_radial_gradient(
          &centre, &centre, 0, pixman_double_to_fixed(r), stops, 3);
      const int x0 = std::max(0, static_cast<int>(std::floor(x - r)));
      const int y0 = std::max(0, static_cast<int>(std::floor(y - r)));
      const int x1 = std::min(kWidth - 1, static_cast<int>(std::floor(x + r)));
      const int y1 = std::min(kHeight - 1, static_cast<int>(std::floor(y + r)));
      if (x1 >= x0 && y1 >= y0) {
        pixman_image_composite32(PIXMAN_OP_OVER, gradient, nullptr, dest, x0, y0, 0, 0, x0, y0,
                                 x1 - x0 + 1, y1 - y0 + 1);
      }
      pixman_image_unref(gradient);
      pixels += d->boxPixels;
    }
    benchmark::ClobberMemory();
  }
  pixman_image_unref(dest);
  PerBoxPixel(state, pixels);
}
BENCHMARK(BM_Pixman)->Name("Peers/Pixman");

// One 32-bit store per pixel of each dab's box, rows a surface row apart.
void BM_Floor(benchmark::State& state) {
  std::vector<std::uint32_t> block(static_cast<std::size_t>(kWidth) * kHeight, 0xFFFFFFFF);
  const auto& dabs = Dabs();
  std::size_t batch = 0;
  double pixels = 0;
  for (auto _ : state) {
    const Dab* first = &dabs[(batch++ % kBatches) * kBatch];
    for (const Dab* d = first; d != first + kBatch; ++d) {
      const float r = d->diameter / 2;
      const int x0 = std::max(0, static_cast<int>(std::floor(d->x - r + 0.5f)));
      const int y0 = std::max(0, static_cast<int>(std::floor(d->y - r + 0.5f)));
      const int x1 = std::min(kWidth - 1, static_cast<int>(std::floor(d->x + r + 0.5f)));
      const int y1 = std::min(kHeight - 1, static_cast<int>(std::floor(d->y + r + 0.5f)));
      const std::uint32_t colour =
          std::uint32_t{d->red} << 16 | std::uint32_t{d->green} << 8 | d->blue;
      for (int row = y0; row <= y1; ++row) {
        std::uint32_t* p = block.data() + static_cast<std::size_t>(row) * kWidth;
        for (int c = x0; c <= x1; ++c) p[c] = colour;
      }
      pixels += d->boxPixels;
    }
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  PerBoxPixel(state, pixels);
}
BENCHMARK(BM_Floor)->Name("Peers/Floor");

}  // namespace
}  // namespace lumivane

BENCHMARK_MAIN();
