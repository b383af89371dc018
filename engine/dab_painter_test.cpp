#include "engine/dab_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/dab_coverage.h"
#include "engine/testing/reference_stamp.h"

namespace lumivane {
namespace {

constexpr std::uint32_t kWhite = 0x00FFFFFF;
constexpr std::uint32_t kCanary = 0xDEADBEEF;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A white surface in a caller's block, with guard pixels on both sides that no
// dab may touch.
class Canvas {
 public:
  static constexpr std::size_t kGuard = 256;

  Canvas(std::int32_t width, std::int32_t height)
      : memory_(static_cast<std::size_t>(width * height) + 2 * kGuard, kCanary) {
    EXPECT_TRUE(BindSurface(surface, Pixels(), width, height));
    FillSurface(surface, 255, 255, 255);
  }
  std::span<std::uint32_t> Pixels() {
    return std::span(memory_).subspan(kGuard, memory_.size() - 2 * kGuard);
  }
  std::uint32_t& At(std::int32_t column, std::int32_t row) {
    return surface.PixelValues[static_cast<std::size_t>(column + row * surface.Width)];
  }
  std::uint32_t& BackupAt(std::int32_t column, std::int32_t row) {
    return surface.Backup[static_cast<std::size_t>(column + row * surface.Width)];
  }
  int ChangedPixels() const {
    return static_cast<int>(std::count_if(surface.PixelValues.begin(), surface.PixelValues.end(),
                                          [](std::uint32_t v) { return v != kWhite; }));
  }
  bool GuardsIntact() const {
    return std::all_of(memory_.begin(), memory_.begin() + kGuard,
                       [](std::uint32_t v) { return v == kCanary; }) &&
           std::all_of(memory_.end() - kGuard, memory_.end(),
                       [](std::uint32_t v) { return v == kCanary; });
  }

  PixelSurface surface;

 private:
  std::vector<std::uint32_t> memory_;
};

BrushState Brush(std::int32_t kind, float size, float edge, std::uint8_t alpha, bool ring = false,
                 float ringFactor = 0.0f, bool log = false) {
  BrushState b;
  b.Kind = kind;
  b.Size = size;
  b.EdgeFactor = edge;
  b.Alpha = alpha;
  b.Ring = ring ? kOn : kOff;
  b.RingFactor = ringFactor;
  b.LogSpans = log ? kOn : kOff;
  return b;  // colour black
}

std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return r << 16 | g << 8 | b;
}

// The pixel loops this processor runs: the 128-bit ones always, the 256-bit
// ones where it has them.  The tests of the loops' bytes run on each.
std::vector<bool> LoopWidths() {
  std::vector<bool> widths{false};
  if (DabPainter::WideVectorsByDefault()) widths.push_back(true);
  return widths;
}

class StampDabLoops : public testing::TestWithParam<bool> {
 protected:
  // A painter on the loops under test.
  [[nodiscard]] DabPainter Painter() const {
    DabPainter painter;
    painter.WideVectors = GetParam();
    return painter;
  }
};

INSTANTIATE_TEST_SUITE_P(Widths, StampDabLoops, testing::ValuesIn(LoopWidths()),
                         [](const testing::TestParamInfo<bool>& width) {
                           return width.param ? std::string("Wide") : std::string("Narrow");
                         });

// ---------------------------------------------------------------- early exits

TEST(StampDabTest, NoPixelsOrNoSizeDoesNothingAndLogsNothing) {
  struct Case {
    const char* name;
    std::int32_t width, height;
    float size;
  };
  const Case cases[] = {
      {"empty surface", 0, 5, 10.0f},  {"zero size", 8, 8, 0.0f},
      {"negative size", 8, 8, -3.0f},  {"NaN size", 8, 8, kNaN},
      {"minus infinity", 8, 8, -kInf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(c.width, c.height);
    DabPainter painter;
    painter.Brush = Brush(kKindMix, c.size, 2.0f, 255, false, 0.0f, true);
    painter.StampDab(canvas.surface, 4.0f, 4.0f);
    EXPECT_EQ(canvas.surface.SpanCount, 0);
    EXPECT_TRUE(canvas.surface.SpanStarts.empty());
    EXPECT_EQ(canvas.ChangedPixels(), 0);
  }
}

// ------------------------------------------------------------------- span log

TEST(StampDabTest, LogsOneEntryBeforePaintingWhateverThePaintDoes) {
  // A 20 x 10 surface; dabs of diameter 4 (radius 2).
  struct Case {
    const char* name;
    std::int32_t kind;
    std::uint8_t alpha;
    float x, y;
    std::int32_t start, last, width;
    bool paints;
  };
  const Case cases[] = {
      {"inside", kKindMix, 255, 5.0f, 4.0f, 2 * 20 + 3, 6 * 20 + 3, 4, true},
      {"clipped at the lower left", kKindMix, 255, 0.0f, 0.0f, 0, 40, 2, true},
      {"off the left", kKindMix, 255, -9.0f, 4.0f, 40, 120, -7, false},
      {"off the right", kKindMix, 255, 30.0f, 4.0f, 28 + 40, 28 + 120, 19 - 28, false},
      {"below", kKindMix, 255, 5.0f, -9.0f, 3, 3 + (-7) * 20, 4, false},
      {"above", kKindMix, 255, 5.0f, 20.0f, 3 + 18 * 20, 3 + 18 * 20 + (9 - 18) * 20, 4, false},
      {"peak 0", kKindMix, 0, 5.0f, 4.0f, 43, 123, 4, false},
      {"hue turn with peak 0", kKindHue, 0, 5.0f, 4.0f, 43, 123, 4, false},
      {"kind 3", 3, 255, 5.0f, 4.0f, 43, 123, 4, false},
      {"kind -1", -1, 255, 5.0f, 4.0f, 43, 123, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(20, 10);
    DabPainter painter;
    painter.Brush = Brush(c.kind, 4.0f, 2.0f, c.alpha, false, 0.0f, true);
    painter.StampDab(canvas.surface, c.x, c.y);
    const PixelSurface& s = canvas.surface;
    ASSERT_EQ(s.SpanCount, 1);
    ASSERT_EQ(s.SpanStarts.size(), 1u);
    EXPECT_EQ(s.SpanStarts[0], c.start);
    EXPECT_EQ(s.SpanEnds[0], c.last);
    EXPECT_EQ(s.SpanWidths[0], c.width);
    EXPECT_EQ(canvas.ChangedPixels() > 0, c.paints);
  }
}

TEST(StampDabTest, LogAfterARestoreIsCutBackToTheNewEntries) {
  Canvas canvas(20, 10);
  DabPainter painter;
  painter.Brush = Brush(kKindMix, 4.0f, 2.0f, 255, false, 0.0f, true);
  for (float x : {3.0f, 8.0f, 13.0f}) painter.StampDab(canvas.surface, x, 4.0f);
  ASSERT_EQ(canvas.surface.SpanCount, 3);
  RestoreSpans(canvas.surface);
  EXPECT_EQ(canvas.ChangedPixels(), 0);
  EXPECT_EQ(canvas.surface.SpanStarts.size(), 3u);
  painter.StampDab(canvas.surface, 16.0f, 4.0f);
  EXPECT_EQ(canvas.surface.SpanCount, 1);
  EXPECT_EQ(canvas.surface.SpanStarts, std::vector<std::int32_t>{2 * 20 + 14});
  EXPECT_EQ(canvas.surface.SpanEnds, std::vector<std::int32_t>{6 * 20 + 14});
  EXPECT_EQ(canvas.surface.SpanWidths, std::vector<std::int32_t>{4});
}

TEST(StampDabTest, BoxCornersRoundHalvesUp) {
  struct Case {
    float x;  // with a radius of 2.5
    std::int32_t x0, w;
  };
  const Case cases[] = {
      {5.0f, 3, 5},  // 2.5 .. 7.5 gives 3 .. 8
      {0.0f, 0, 3},  // -2.5 .. 2.5 gives -2 (raised to 0) .. 3
      {5.1f, 3, 5},  // 2.6 .. 7.6 gives 3 .. 8
      {4.9f, 2, 5},  // 2.4 .. 7.4 gives 2 .. 7
  };
  for (const Case& c : cases) {
    Canvas canvas(20, 10);
    DabPainter painter;
    painter.Brush = Brush(kKindMix, 5.0f, 1.0f, 255, false, 0.0f, true);
    painter.StampDab(canvas.surface, c.x, 5.0f);
    EXPECT_EQ(canvas.surface.SpanStarts[0], 3 * 20 + c.x0) << c.x;
    EXPECT_EQ(canvas.surface.SpanWidths[0], c.w) << c.x;
  }
}

TEST(StampDabTest, PixelZeroIsTheBottomLeftAndTheLastOneTheTopRight) {
  Canvas canvas(7, 5);
  DabPainter painter;
  // Diameter 1: only the pixel under the centre lies inside the reach.
  painter.Brush = Brush(kKindMix, 1.0f, 1.0f, 255);
  painter.StampDab(canvas.surface, 0.0f, 0.0f);
  painter.StampDab(canvas.surface, 6.0f, 4.0f);
  EXPECT_EQ(canvas.surface.PixelValues[0], 0u);
  EXPECT_EQ(canvas.surface.PixelValues[34], 0u);
  EXPECT_EQ(canvas.ChangedPixels(), 2);
}

// ------------------------------------------------------------------- coverage

// The pixel at offset (dx, dy) from a dab centred on a pixel, on a white
// surface under a black colour-mix brush: its coverage is 255 minus its value.
// A scale of 1 (reach equal to the radius) makes every squared distance the
// whole number dx * dx + dy * dy.
struct ZoneCase {
  int dx, dy;
  int coverage;  // -1: skipped, the pixel keeps its old value and its Backup
};

void ExpectCoverage(const BrushState& brush, const std::vector<ZoneCase>& cases) {
  for (const bool wide : LoopWidths()) {
    for (const ZoneCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "offset " << c.dx << "," << c.dy << (wide ? " wide" : ""));
      Canvas canvas(41, 41);
      // Live value and background differ, so that a write-through shows.
      std::fill(canvas.surface.Backup.begin(), canvas.surface.Backup.end(), 5u);
      DabPainter painter;
      painter.WideVectors = wide;
      painter.Brush = brush;
      painter.StampDab(canvas.surface, 20.0f, 20.0f);
      const std::uint32_t pixel = canvas.At(20 + c.dx, 20 + c.dy);
      if (c.coverage < 0) {
        EXPECT_EQ(pixel, kWhite);
        EXPECT_EQ(canvas.BackupAt(20 + c.dx, 20 + c.dy), 5u);
      } else {
        const auto v = static_cast<std::uint32_t>(255 - c.coverage);
        EXPECT_EQ(pixel, Rgb(v, v, v));
        EXPECT_EQ(canvas.BackupAt(20 + c.dx, 20 + c.dy), pixel);
      }
    }
  }
}

TEST(StampDabTest, RingZonesMeetAtTheirSquaredBoundaries) {
  // Peak 2, reach 10: r1 = 8, r2 = 8 - 2 * 1 = 6, q = r3 = 4.
  ExpectCoverage(Brush(kKindMix, 20.0f, 5.0f, 2, true, 1.0f),
                 {
                     {10, 0, -1},  // d2 = reach^2: outside
                     {6, 8, -1},   // d2 = 100 again, off the axes
                     {9, 4, -1},   // d2 = 97: outer ramp, nearest(10 - 9.85) = 0, skipped
                     {9, 3, 1},    // d2 = 90: outer ramp, nearest(10 - 9.49)
                     {8, 1, 2},    // d2 = 65: outer ramp, nearest(10 - 8.06) = 2
                     {8, 0, 2},    // d2 = r1^2: band
                     {6, 0, 2},    // d2 = r2^2: band
                     {5, 3, 2},    // d2 = 34: inner ramp, nearest(5.83 - 4)
                     {5, 1, 1},    // d2 = 26: inner ramp, nearest(5.10 - 4)
                     {4, 1, -1},   // d2 = 17: inner ramp, nearest(4.12 - 4) = 0, skipped
                     {4, 0, -1},   // d2 = r3^2: hole
                     {0, 0, -1},   // the centre: hole
                 });
}

TEST(StampDabTest, RingWithoutRoomForABandIsOneOuterRamp) {
  // EdgeFactor 1: reach = peak, so r1 = r2 = r3 = 0.
  ExpectCoverage(Brush(kKindMix, 20.0f, 1.0f, 10, true, 0.5f),
                 {
                     {0, 0, 10},  // d2 = 0 = r1^2 = r2^2: band
                     {1, 0, 9},   // outer ramp
                     {6, 8, -1},
                     {9, 0, 1},
                 });
}

TEST(StampDabTest, RingWithAClosedHoleSkipsOnlyTheCentre) {
  // Peak 4, reach 10: r1 = 6, r2 = 6 - 2 = 4, q = 0 = r3.
  ExpectCoverage(Brush(kKindMix, 20.0f, 2.5f, 4, true, 0.5f),
                 {
                     {0, 0, -1},  // d2 = 0, not above r3^2
                     {1, 0, 1},   // inner ramp: nearest(1 - 0)
                     {3, 0, 3},
                     {4, 0, 4},  // band
                 });
}

TEST(StampDabTest, RingWhoseInnerRampWouldStartBelowZeroSkipsOnlyTheCentre) {
  // Peak 4, reach 10: r1 = 6, r2 = 6 - 4 * 1 = 2, q = -2, so r3 = 0: the
  // centre alone is the hole, though the inner ramp would cover it.
  ExpectCoverage(Brush(kKindMix, 20.0f, 2.5f, 4, true, 1.0f),
                 {
                     {0, 0, -1},  // d2 = 0 = r3^2: hole
                     {1, 0, 3},   // inner ramp: nearest(1 + 2)
                     {2, 0, 4},   // d2 = r2^2: band
                 });
}

// The solid middle of a disc ends exactly where the ramp first falls below
// the peak: the last d2 of it has the peak, the next Single up does not.
TEST(StampDabTest, TheSolidMiddleOfADiscEndsWhereTheRampFallsBelowThePeak) {
  struct Case {
    float reach;
    double peak;
  };
  const Case cases[] = {{200.0f * 2.5f, 200.0},
                        {255.0f * 35.0f, 255.0},
                        {100.0f * 1.3f, 100.0},
                        {1.0f + 0x1p-20f, 1.0},
                        {7.0f, 7.0},
                        {8.5f, 7.0}};
  for (const Case& c : cases) {
    dab_coverage::DabGeometry g{};
    g.reach = c.reach;
    g.peak = c.peak;
    const float flat = dab_coverage::FlatSquared(g);
    const auto ramp = [&](float d2) {
      return static_cast<double>(g.reach) - std::sqrt(static_cast<double>(d2));
    };
    ASSERT_GE(flat, 0.0f) << c.reach;
    EXPECT_GE(ramp(flat), c.peak) << c.reach;
    EXPECT_LT(ramp(std::nextafter(flat, 1e30f)), c.peak) << c.reach;
    EXPECT_EQ(dab_coverage::RampValue<false>(flat, g), static_cast<std::int32_t>(c.peak));
  }
  // A reach below the peak has no solid middle.
  dab_coverage::DabGeometry g{};
  g.reach = 99.5f;
  g.peak = 100.0;
  EXPECT_LT(dab_coverage::FlatSquared(g), 0.0f);
}

TEST(StampDabTest, DiscCoverageIsCappedAndRoundsHalvesToEven) {
  // Peak 21, EdgeFactor 0.5: reach 10.5, a cone whose peak is 10.5.
  ExpectCoverage(Brush(kKindMix, 21.0f, 0.5f, 21),
                 {
                     {0, 0, 10},  // nearest(10.5) = 10
                     {3, 0, 8},   // nearest(7.5) = 8
                     {4, 0, 6},   // nearest(6.5) = 6
                     {6, 8, 0},   // nearest(0.5) = 0: updated (and written through), unchanged
                     {10, 3, 0},  // d2 = 109, inside reach^2 = 110.25: nearest(0.06)
                     {7, 8, -1},  // d2 = 113: outside
                 });
  // Peak 200, reach 240: a solid core of radius 40.
  ExpectCoverage(Brush(kKindMix, 480.0f, 1.2f, 200), {{0, 0, 200}, {12, 16, 200}, {0, 20, 200}});
}

// ---------------------------------------------------------------- pixel kinds

TEST(StampDabTest, FullCoverageGivesEachKindsTarget) {
  struct Case {
    const char* name;
    std::int32_t kind;
    std::uint32_t before, after;
  };
  const Case cases[] = {
      {"mix to the brush colour", kKindMix, 0xAB102030, 0xAB0A141E},
      {"inversion", kKindInvert, 0xAB102030, 0xABEFDFCF},
      {"hue: red to yellow", kKindHue, 0xABFF0000, 0xABFFFF00},
      {"hue: grey stays grey", kKindHue, 0x00808080, 0x00808080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(9, 9);
    canvas.At(4, 4) = c.before;
    DabPainter painter;
    painter.Brush = Brush(c.kind, 9.0f, 3.0f, 255);
    painter.Brush.Red = 10;
    painter.Brush.Green = 20;
    painter.Brush.Blue = 30;
    painter.StampDab(canvas.surface, 4.0f, 4.0f);
    EXPECT_EQ(canvas.At(4, 4), c.after) << std::hex << canvas.At(4, 4);
    EXPECT_EQ(canvas.BackupAt(4, 4), c.after) << "the reserved byte is written through too";
  }
}

TEST(StampDabTest, InversionAlwaysWorksAtFullPeakAndLeavesAlphaAlone) {
  for (std::uint8_t alpha : {std::uint8_t{0}, std::uint8_t{25}, std::uint8_t{254}}) {
    Canvas full(31, 31), other(31, 31);
    std::mt19937 rng(alpha);
    for (std::uint32_t& v : full.surface.PixelValues) v = rng() & 0x00FFFFFF;
    std::copy(full.surface.PixelValues.begin(), full.surface.PixelValues.end(),
              other.surface.PixelValues.begin());
    DabPainter painter;
    painter.Brush = Brush(kKindInvert, 28.0f, 0.3f, 255, true, 0.4f);
    painter.StampDab(full.surface, 15.0f, 15.0f);
    painter.Brush.Alpha = alpha;
    const BrushState before = painter.Brush;
    painter.StampDab(other.surface, 15.0f, 15.0f);
    EXPECT_TRUE(std::equal(full.surface.PixelValues.begin(), full.surface.PixelValues.end(),
                           other.surface.PixelValues.begin()))
        << int{alpha};
    EXPECT_EQ(std::memcmp(&painter.Brush, &before, sizeof before), 0);
  }
}

// --------------------------------------------------------------- write-through

TEST(StampDabTest, PermanentDabsWriteUpdatedPixelsThroughToBackup) {
  // Live pixels carry temporary paint over a white background; the reserved
  // byte is set.  Peak 2 and reach 2: coverage is at most 2, so the outer
  // pixels inside the reach get coverage 0.
  struct Case {
    const char* name;
    bool ring;
    int dx;
    bool writtenThrough;
  };
  const Case cases[] = {
      {"disc, coverage 2", false, 0, true},
      {"disc, coverage 0 still updated", false, 3, true},
      {"disc, outside the reach", false, 5, false},
      {"ring, coverage 2", true, 0, true},
      {"ring, coverage 0 skipped", true, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(21, 21);
    const std::uint32_t paint = 0x7F112233;
    std::fill(canvas.surface.PixelValues.begin(), canvas.surface.PixelValues.end(), paint);
    DabPainter painter;
    painter.Brush = Brush(kKindMix, 8.0f, 1.0f, 2, c.ring, 0.0f);
    painter.StampDab(canvas.surface, 10.0f, 10.0f);
    const std::uint32_t live = canvas.At(10 + c.dx, 10);
    EXPECT_EQ(canvas.BackupAt(10 + c.dx, 10), c.writtenThrough ? live : kWhite);
    EXPECT_EQ(live >> 24, 0x7Fu);
  }
}

// ------------------------------------------------------------ bit exactness

struct RandomDab {
  BrushState brush;
  float x, y;
};

// Dabs of every loop, with the saver's sizes and softness, rings of any band,
// and centres on and around a small surface.
std::vector<RandomDab> RandomDabs(std::uint32_t seed, int count, std::int32_t width,
                                  std::int32_t height) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> draw(0.0f, 1.0f);
  std::vector<RandomDab> dabs;
  for (int n = 0; n < count; ++n) {
    RandomDab d;
    BrushState& b = d.brush;
    b.Kind = static_cast<std::int32_t>(rng() % 3);
    b.Alpha = static_cast<std::uint8_t>(rng());
    b.Size = static_cast<float>(draw(rng) * 80.0 + 0.5);
    b.EdgeFactor = draw(rng) < 0.5f ? static_cast<float>(b.Size / (draw(rng) + 2.0))
                                    : static_cast<float>(draw(rng) * 5.0 + 0.8);
    b.Red = static_cast<std::uint8_t>(rng());
    b.Green = static_cast<std::uint8_t>(rng());
    b.Blue = static_cast<std::uint8_t>(rng());
    b.Ring = rng() % 2 ? kOn : kOff;
    b.RingFactor = static_cast<float>(2.0 * draw(rng));
    b.LogSpans = rng() % 2 ? kOn : kOff;
    d.x = static_cast<float>(draw(rng) * (width + 40.0) - 20.0);
    d.y = static_cast<float>(draw(rng) * (height + 40.0) - 20.0);
    dabs.push_back(d);
  }
  return dabs;
}

void Scribble(PixelSurface& s, std::uint32_t seed) {
  std::mt19937 rng(seed);
  for (std::uint32_t& v : s.PixelValues) v = static_cast<std::uint32_t>(rng());
  for (std::uint32_t& v : s.Backup) v = static_cast<std::uint32_t>(rng());
}

TEST_P(StampDabLoops, FastLoopsMatchThePlainStampingBitForBit) {
  constexpr std::int32_t kWidth = 97, kHeight = 61;
  Canvas fast(kWidth, kHeight), plain(kWidth, kHeight);
  Scribble(fast.surface, 1);
  Scribble(plain.surface, 1);
  DabPainter painter = Painter();
  HueStep step;
  const std::vector<RandomDab> dabs = RandomDabs(2, 3000, kWidth, kHeight);
  for (std::size_t n = 0; n < dabs.size(); ++n) {
    const RandomDab& d = dabs[n];
    painter.Brush = d.brush;
    painter.StampDab(fast.surface, d.x, d.y);
    reference::ReferenceStampDab(d.brush, step, plain.surface, d.x, d.y);
    ASSERT_TRUE(std::equal(fast.surface.PixelValues.begin(), fast.surface.PixelValues.end(),
                           plain.surface.PixelValues.begin()))
        << "dab " << n << " kind " << d.brush.Kind << " ring " << d.brush.Ring;
    ASSERT_EQ(fast.surface.Backup, plain.surface.Backup) << "dab " << n;
    ASSERT_EQ(fast.surface.SpanCount, plain.surface.SpanCount);
    if (n % 50 == 49) {
      RestoreSpans(fast.surface);
      RestoreSpans(plain.surface);
    }
  }
  EXPECT_EQ(fast.surface.SpanStarts, plain.surface.SpanStarts);
  EXPECT_EQ(fast.surface.SpanEnds, plain.surface.SpanEnds);
  EXPECT_EQ(fast.surface.SpanWidths, plain.surface.SpanWidths);
  EXPECT_TRUE(fast.GuardsIntact());
}

// Ramp coverage is worked out in Singles where that is provably the same and
// in Doubles where a value comes near a half or the reach is too wide for the
// Single bound: edges from a hundredth to thousands put dabs on both sides.
TEST_P(StampDabLoops, SingleAndDoubleRampsMatchThePlainStampingOverEveryReach) {
  constexpr std::int32_t kWidth = 83, kHeight = 67;
  Canvas fast(kWidth, kHeight), plain(kWidth, kHeight);
  Scribble(fast.surface, 7);
  Scribble(plain.surface, 7);
  DabPainter painter = Painter();
  HueStep step;
  std::mt19937 rng(8);
  std::uniform_real_distribution<float> exponent(-2.0f, 5.5f);
  std::vector<RandomDab> dabs = RandomDabs(9, 1500, kWidth, kHeight);
  for (std::size_t n = 0; n < dabs.size(); ++n) {
    RandomDab& d = dabs[n];
    d.brush.EdgeFactor = std::pow(10.0f, exponent(rng));
    painter.Brush = d.brush;
    painter.StampDab(fast.surface, d.x, d.y);
    reference::ReferenceStampDab(d.brush, step, plain.surface, d.x, d.y);
    ASSERT_TRUE(std::equal(fast.surface.PixelValues.begin(), fast.surface.PixelValues.end(),
                           plain.surface.PixelValues.begin()))
        << "dab " << n << " kind " << d.brush.Kind << " edge " << d.brush.EdgeFactor;
    ASSERT_EQ(fast.surface.Backup, plain.surface.Backup) << "dab " << n;
    if (n % 50 == 49) {
      RestoreSpans(fast.surface);
      RestoreSpans(plain.surface);
    }
  }
  EXPECT_TRUE(fast.GuardsIntact());
}

TEST_P(StampDabLoops, WideDabsMatchThePlainStampingAcrossColumnStrips) {
  constexpr std::int32_t kWidth = 700, kHeight = 9;
  for (std::int32_t kind : {kKindMix, kKindHue, kKindInvert}) {
    Canvas fast(kWidth, kHeight), plain(kWidth, kHeight);
    Scribble(fast.surface, 3);
    Scribble(plain.surface, 3);
    DabPainter painter = Painter();
    HueStep step;
    painter.Brush = Brush(kind, 650.0f, 0.9f, 255, false, 0.0f);
    painter.StampDab(fast.surface, 349.7f, 4.2f);
    reference::ReferenceStampDab(painter.Brush, step, plain.surface, 349.7f, 4.2f);
    EXPECT_TRUE(std::equal(fast.surface.PixelValues.begin(), fast.surface.PixelValues.end(),
                           plain.surface.PixelValues.begin()))
        << kind;
    EXPECT_EQ(fast.surface.Backup, plain.surface.Backup);
  }
}

TEST_P(StampDabLoops, LoggedAndPermanentDabsLeaveTheSameLivePixels) {
  constexpr std::int32_t kWidth = 80, kHeight = 50;
  Canvas logged(kWidth, kHeight), permanent(kWidth, kHeight);
  Scribble(logged.surface, 4);
  Scribble(permanent.surface, 4);
  DabPainter painter = Painter();
  for (RandomDab d : RandomDabs(5, 1000, kWidth, kHeight)) {
    d.brush.LogSpans = kOn;
    painter.Brush = d.brush;
    painter.StampDab(logged.surface, d.x, d.y);
    painter.Brush.LogSpans = kOff;
    painter.StampDab(permanent.surface, d.x, d.y);
  }
  EXPECT_TRUE(std::equal(logged.surface.PixelValues.begin(), logged.surface.PixelValues.end(),
                         permanent.surface.PixelValues.begin()));
  // Every logged dab is erased again by one restore.
  Canvas untouched(kWidth, kHeight);
  Scribble(untouched.surface, 4);
  RestoreSpans(logged.surface);
  EXPECT_TRUE(std::equal(logged.surface.PixelValues.begin(), logged.surface.PixelValues.end(),
                         untouched.surface.Backup.begin()));
}

// Two dabs found by search whose bytes change when the distance arithmetic is
// done in another way than the one the engine fixes: distances accumulated by
// repeated additions of scale, each held as a Single; squared distances summed
// in double, then held as a Single.  Keeping a distance in extended precision
// between additions (the x87 unit's excess precision), working it out afresh
// from the column, or summing the squares in single precision each moves one
// pixel's coverage by 1.
TEST_P(StampDabLoops, DistancesFollowTheSingleAndDoubleRoundingsExactly) {
  struct Case {
    const char* name;
    float size, edge;
    std::uint8_t alpha;
    bool ring;
    float ringFactor, x, y;
    std::int32_t column, row;
    std::uint32_t value;  // the grey the pixel gets under a black brush
  };
  const Case cases[] = {
      {"accumulated Single additions", 0x1.f6e166p+5f, 0x1.ed1406p+4f, 244, false, 0.0f,
       0x1.05d65p+5f, 0x1.0875a6p+7f, 58, 150, 127},
      {"squares summed in double", 0x1.449638p+5f, 0x1.384176p+4f, 142, true, 0x1.f89692p-2f,
       0x1.dcb47ep+5f, 0x1.a2b892p+6f, 76, 93, 236},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(160, 160);
    DabPainter painter = Painter();
    painter.Brush = Brush(kKindMix, c.size, c.edge, c.alpha, c.ring, c.ringFactor);
    painter.StampDab(canvas.surface, c.x, c.y);
    EXPECT_EQ(canvas.At(c.column, c.row), Rgb(c.value, c.value, c.value));
  }
}

// A pixel whose squared distance is exactly reach^2 lies outside: every loop
// leaves it alone, live and background, as the plain stamping does.  At a
// reach of 255 its coverage would be 0, which shows only where a permanent
// disc writes it through; at a reach of 2^27 or so, reach^2 is rounded down
// as a Single, so that its root falls short of the reach and its coverage
// would be 2 on every loop.
TEST_P(StampDabLoops, APixelExactlyOnTheReachIsLeftAloneByEveryLoop) {
  struct Case {
    const char* name;
    float size, edge, x, y;
    std::int32_t column, row;  // d2 = reach^2
  };
  const Case cases[] = {
      // Reach 255, scale 2: dx = -252, dy = -39; the box is clipped on three sides.
      {"reach 255, centre on a half", 255.0f, 1.0f, 183.0f, 124.5f, 57, 105},
      // Reach 134239648, scale reach / 4: dx = reach, dy = 0.
      {"reach^2 rounded down", 8.0f, 526430.0f, 20.0f, 20.0f, 24, 20},
  };
  constexpr std::int32_t kWidth = 64, kHeight = 112;
  constexpr std::uint32_t kRed = 0x00FF0000;
  for (const Case& c : cases) {
    for (std::int32_t kind : {kKindMix, kKindHue, kKindInvert}) {
      for (const bool ring : {false, true}) {
        for (const bool log : {false, true}) {
          SCOPED_TRACE(testing::Message()
                       << c.name << ", kind " << kind << ", ring " << ring << ", log " << log);
          Canvas fast(kWidth, kHeight), plain(kWidth, kHeight);
          for (Canvas* canvas : {&fast, &plain}) {
            Scribble(canvas->surface, 6);
            // A colour every kind changes at a coverage of 1 or more.
            canvas->At(c.column, c.row) = kRed;
          }
          const std::uint32_t background = fast.BackupAt(c.column, c.row);
          DabPainter painter = Painter();
          painter.Brush = Brush(kind, c.size, c.edge, 255, ring, 0.5f, log);
          HueStep step;
          painter.StampDab(fast.surface, c.x, c.y);
          reference::ReferenceStampDab(painter.Brush, step, plain.surface, c.x, c.y);
          EXPECT_EQ(fast.At(c.column, c.row), kRed);
          EXPECT_EQ(fast.BackupAt(c.column, c.row), background);
          EXPECT_TRUE(std::equal(fast.surface.PixelValues.begin(), fast.surface.PixelValues.end(),
                                 plain.surface.PixelValues.begin()));
          EXPECT_EQ(fast.surface.Backup, plain.surface.Backup);
        }
      }
    }
  }
}

// ------------------------------------------------------------ input no caller gives

TEST(StampDabTest, InputNoCallerGivesStaysOnTheSurfaceAndInRange) {
  struct Case {
    const char* name;
    float size, edge, ringFactor, x, y;
    bool ring;
    int changed;  // pixels changed on the 30 x 20 surface, -1: any number
  };
  constexpr int kAll = 600;
  const Case cases[] = {
      {"negative EdgeFactor", 10.0f, -2.0f, 0.0f, 15.0f, 10.0f, false, 0},
      {"negative EdgeFactor, ring", 10.0f, -2.0f, 1.0f, 15.0f, 10.0f, true, 0},
      {"NaN EdgeFactor", 10.0f, kNaN, 0.0f, 15.0f, 10.0f, false, 0},
      {"infinite EdgeFactor", 10.0f, kInf, 0.0f, 15.0f, 10.0f, false, 0},
      // reach^2 and every squared distance but the centre's overflow to infinity
      {"huge EdgeFactor", 10.0f, 1e30f, 0.0f, 15.0f, 10.0f, false, 0},
      {"huge EdgeFactor, ring", 10.0f, 1e30f, 1.0f, 15.0f, 10.0f, true, -1},
      {"NaN x", 10.0f, 2.0f, 0.0f, kNaN, 10.0f, false, 0},
      {"NaN y", 10.0f, 2.0f, 0.0f, 15.0f, kNaN, false, 0},
      {"infinite x", 10.0f, 2.0f, 0.0f, kInf, 10.0f, false, 0},
      {"minus infinite y", 10.0f, 2.0f, 0.0f, 15.0f, -kInf, false, 0},
      {"x beyond the 32-bit range", 10.0f, 2.0f, 0.0f, 3e9f, 10.0f, false, 0},
      {"y beyond the 32-bit range", 10.0f, 2.0f, 0.0f, 15.0f, -3e9f, false, 0},
      {"far off the surface, inside the range", 10.0f, 2.0f, 0.0f, 15.0f, 2e9f, false, 0},
      {"size 1e30", 1e30f, 2.0f, 0.0f, 15.0f, 10.0f, false, kAll},
      {"size 1e30, ring", 1e30f, 2.0f, 1.0f, 15.0f, 10.0f, true, kAll},
      {"infinite size", kInf, 2.0f, 0.0f, 15.0f, 10.0f, false, kAll},
      {"infinite size and centre", kInf, 2.0f, 0.0f, kInf, 10.0f, false, 0},
      {"size 1e-40", 1e-40f, 2.0f, 0.0f, 15.0f, 10.0f, false, 0},
      {"smallest size", std::numeric_limits<float>::denorm_min(), 2.0f, 0.0f, 15.0f, 10.0f, false,
       0},
      {"NaN RingFactor", 10.0f, 2.0f, kNaN, 15.0f, 10.0f, true, -1},
      {"infinite RingFactor", 10.0f, 2.0f, kInf, 15.0f, 10.0f, true, -1},
      {"minus infinite RingFactor", 10.0f, 2.0f, -kInf, 15.0f, 10.0f, true, -1},
  };
  for (std::int32_t kind : {kKindMix, kKindHue, kKindInvert}) {
    for (bool log : {false, true}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", kind " << kind << ", log " << log);
        Canvas canvas(30, 20);
        FillSurface(canvas.surface, 255, 128, 0);
        DabPainter painter;
        painter.Brush = Brush(kind, c.size, c.edge, 200, c.ring, c.ringFactor, log);
        painter.Brush.Blue = 255;
        painter.StampDab(canvas.surface, c.x, c.y);
        const auto changedPixels = [&] {
          return static_cast<int>(std::count_if(canvas.surface.PixelValues.begin(),
                                                canvas.surface.PixelValues.end(),
                                                [](std::uint32_t v) { return v != 0x00FF8000u; }));
        };
        const int changed = changedPixels();
        if (c.changed >= 0) {
          EXPECT_EQ(changed, c.changed);
        }
        EXPECT_TRUE(canvas.GuardsIntact());
        if (log) {
          ASSERT_EQ(canvas.surface.SpanCount, 1);
          RestoreSpans(canvas.surface);
          EXPECT_TRUE(canvas.GuardsIntact());
          EXPECT_EQ(changedPixels(), 0) << "the restore erases the dab";
        }
      }
    }
  }
}

}  // namespace
}  // namespace lumivane
