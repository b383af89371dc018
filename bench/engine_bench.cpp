// Speed of the paint engine on a full-HD surface.
//
//   StampDab/kind/ring/log/diameter   one dab; per_box_pixel is the time per pixel of its box
//   StampDabInCache/...               the same with every dab in the cache
//   StampDabNarrow/...                the same with the 128-bit loops
//   PlainStampDab/...                 the step-by-step stamping of the tests, for comparison
//   RestoreSpans                      twenty logged boxes of diameter 37
//   FillSurface                       1920 x 1080 pixels and their background
//   Batch                             34 dabs with the saver's mix of kinds, sizes and softness
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <span>
#include <vector>

#include "engine/dab_painter.h"
#include "engine/pixel_surface.h"
#include "engine/testing/reference_stamp.h"

namespace lumivane {
namespace {

constexpr std::int32_t kWidth = 1920;
constexpr std::int32_t kHeight = 1080;

// The pixels in memory mapped as the X11 desktop maps a picture's: straight
// from the system, in large pages where it offers them.
class MappedBlock {
 public:
  explicit MappedBlock(std::size_t count)
      : bytes_((count * 4 + kLargePage - 1) / kLargePage * kLargePage),
        memory_(mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {
    if (memory_ == MAP_FAILED) std::abort();
    (void)madvise(memory_, bytes_, MADV_HUGEPAGE);
    pixels_ = {static_cast<std::uint32_t*>(memory_), count};
  }
  ~MappedBlock() { munmap(memory_, bytes_); }
  MappedBlock(const MappedBlock&) = delete;
  MappedBlock& operator=(const MappedBlock&) = delete;
  [[nodiscard]] std::span<std::uint32_t> Pixels() const noexcept { return pixels_; }

 private:
  static constexpr std::size_t kLargePage = std::size_t{2} << 20;
  std::size_t bytes_;
  void* memory_;
  std::span<std::uint32_t> pixels_;
};

struct FullHd {
  MappedBlock block{static_cast<std::size_t>(kWidth) * kHeight};
  PixelSurface surface;
  FullHd() {
    BindSurface(surface, block.Pixels(), kWidth, kHeight);
    FillSurface(surface, 255, 255, 255);
  }
};

// Centres spread over the surface, as the saver's are, far enough from its
// edges that no box is clipped; or all of them in its 256 x 256 corner,
// whose pixels and background stay in the cache.
std::vector<std::pair<float, float>> Centres(int count, bool corner = false) {
  std::mt19937 rng(11);
  const float right = corner ? 216.0f : kWidth - 40.0f;
  const float top = corner ? 216.0f : kHeight - 40.0f;
  std::uniform_real_distribution<float> x(40.0f, right), y(40.0f, top);
  std::vector<std::pair<float, float>> centres(static_cast<std::size_t>(count));
  for (auto& c : centres) c = {x(rng), y(rng)};
  return centres;
}

BrushState BenchBrush(std::int32_t kind, bool ring, bool log, float diameter) {
  BrushState b;
  b.Kind = kind;
  b.Ring = ring ? kOn : kOff;
  b.LogSpans = log ? kOn : kOff;
  b.Size = diameter;
  b.EdgeFactor = 2.5f;
  b.RingFactor = 0.6f;
  b.Alpha = 200;
  b.Red = 30;
  b.Green = 140;
  b.Blue = 220;
  return b;
}

// The number of pixels in the box of a dab of this diameter at (x, y).
double BoxPixels(float diameter, float x, float y) {
  const auto side = [&](float c) {
    return std::floor(c + diameter / 2 + 0.5) - std::floor(c - diameter / 2 + 0.5) + 1;
  };
  return side(x) * side(y);
}

void PerBoxPixel(benchmark::State& state, double pixels) {
  state.counters["per_box_pixel"] =
      benchmark::Counter(pixels, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Where the dabs go and which loops paint them.
enum class Stamping { Spread, InCache, Narrow, Plain };

template <Stamping kStamping>
void BM_Stamp(benchmark::State& state) {
  constexpr bool kPlain = kStamping == Stamping::Plain;
  const auto kind = static_cast<std::int32_t>(state.range(0));
  const bool ring = state.range(1) != 0;
  const bool log = state.range(2) != 0;
  const auto diameter = static_cast<float>(state.range(3));
  FullHd canvas;
  DabPainter painter;
  painter.Brush = BenchBrush(kind, ring, log, diameter);
  if (kStamping == Stamping::Narrow) painter.WideVectors = false;
  const auto centres = Centres(1024, kStamping == Stamping::InCache);
  std::vector<double> boxPixels;
  for (const auto& [x, y] : centres) boxPixels.push_back(BoxPixels(diameter, x, y));
  std::size_t n = 0;
  double pixels = 0;
  for (auto _ : state) {
    const std::size_t k = n++ & 1023;
    const auto [x, y] = centres[k];
    if constexpr (kPlain) {
      reference::ReferenceStampDab(painter.Brush, painter.Step, canvas.surface, x, y);
    } else {
      painter.StampDab(canvas.surface, x, y);
    }
    pixels += boxPixels[k];
    if (canvas.surface.SpanCount == 4096) canvas.surface.SpanCount = 0;
    benchmark::ClobberMemory();
  }
  PerBoxPixel(state, pixels);
}

void StampArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"kind", "ring", "log", "diameter"});
  for (int kind : {0, 1, 2}) {
    for (int ring : {0, 1}) {
      for (int log : {1, 0}) {
        for (int diameter : {5, 37, 70}) b->Args({kind, ring, log, diameter});
      }
    }
  }
}

void StampArgs37(benchmark::internal::Benchmark* b) {
  b->ArgNames({"kind", "ring", "log", "diameter"});
  for (int kind : {0, 1, 2}) {
    for (int ring : {0, 1}) {
      for (int log : {1, 0}) b->Args({kind, ring, log, 37});
    }
  }
}

//   StampDab          the twelve loops on dabs spread over the surface
//   StampDabInCache   the same at diameter 37, all in one corner: the loops
//                     without the wait for memory
//   StampDabNarrow    the 128-bit loops, where the processor has wider ones
BENCHMARK(BM_Stamp<Stamping::Spread>)->Name("StampDab")->Apply(StampArgs);
BENCHMARK(BM_Stamp<Stamping::InCache>)->Name("StampDabInCache")->Apply(StampArgs37);
BENCHMARK(BM_Stamp<Stamping::Narrow>)->Name("StampDabNarrow")->Apply(StampArgs37);
BENCHMARK(BM_Stamp<Stamping::Plain>)
    ->Name("PlainStampDab")
    ->ArgNames({"kind", "ring", "log", "diameter"})
    ->Args({0, 0, 0, 37})
    ->Args({1, 0, 0, 37})
    ->Args({0, 1, 0, 37});

void BM_RestoreSpans(benchmark::State& state) {
  FullHd canvas;
  DabPainter painter;
  painter.Brush = BenchBrush(kKindMix, false, true, 37.0f);
  for (const auto& [x, y] : Centres(20)) painter.StampDab(canvas.surface, x, y);
  for (auto _ : state) {
    canvas.surface.SpanCount = 20;
    RestoreSpans(canvas.surface);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RestoreSpans)->Name("RestoreSpans");

void BM_FillSurface(benchmark::State& state) {
  FullHd canvas;
  for (auto _ : state) {
    FillSurface(canvas.surface, 255, 255, 255);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 8);
}
BENCHMARK(BM_FillSurface)->Name("FillSurface")->Unit(benchmark::kMicrosecond);

// 34 dabs drawn as the saver draws them: kind 0, 1, 2 with odds 0.45, 0.44,
// 0.11; peak 100..255; diameter 5..70; a ring with odds 0.4 and a band of
// 0..2; edge either diameter / (2..3) or 0.8..5.8; centres anywhere.
void BM_Batch(benchmark::State& state) {
  FullHd canvas;
  DabPainter painter;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> draw(0.0f, 1.0f);
  struct Dab {
    BrushState brush;
    float x, y;
  };
  std::vector<Dab> dabs(34 * 64);
  for (Dab& d : dabs) {
    const float r = draw(rng);
    d.brush.Kind = r < 0.45f ? 0 : r < 0.89f ? 1 : 2;
    d.brush.Alpha = static_cast<std::uint8_t>(std::nearbyint(draw(rng) * 155.0 + 100.0));
    d.brush.Size = static_cast<float>(draw(rng) * 65.0 + 5.0);
    d.brush.Red = static_cast<std::uint8_t>(std::nearbyint(draw(rng) * 255.0));
    d.brush.Green = static_cast<std::uint8_t>(std::nearbyint(draw(rng) * 255.0));
    d.brush.Blue = static_cast<std::uint8_t>(std::nearbyint(draw(rng) * 255.0));
    d.brush.Ring = draw(rng) >= 0.6f ? kOn : kOff;
    d.brush.RingFactor = static_cast<float>(2.0 * draw(rng));
    d.brush.EdgeFactor = draw(rng) < 0.5f ? static_cast<float>(d.brush.Size / (draw(rng) + 2.0))
                                          : static_cast<float>(draw(rng) * 5.0 + 0.8);
    d.x = draw(rng) * kWidth;
    d.y = draw(rng) * kHeight;
  }
  std::size_t batch = 0;
  for (auto _ : state) {
    const Dab* first = &dabs[(batch++ & 63) * 34];
    for (const Dab* d = first; d != first + 34; ++d) {
      painter.Brush = d->brush;
      painter.StampDab(canvas.surface, d->x, d->y);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Batch)->Name("Batch")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumivane

BENCHMARK_MAIN();
