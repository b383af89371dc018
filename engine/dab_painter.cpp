#include "engine/dab_painter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/dab_coverage.h"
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
    // hue += 60 degrees * u / 255, in the whole-number form of RotateHue
    static_cast<void>(step);
    const HueBytes turned = RotateHueBytes(r, g, b, static_cast<std::uint32_t>(u));
    nb = turned.Blue;
    ng = turned.Green;
    nr = turned.Red;
  }
  return (pixel & 0xFF000000u) | nr << 16 | ng << 8 | nb;
}

// Columns are walked in strips so that each strip's squared column distances
// fit a table on the stack: every row of a dab walks the same column
// distances, so dx * dx is worked out once per column rather than per pixel.
constexpr std::int32_t kStripColumns = 256;
// Room past a strip's columns for whole four-column groups that start at its
// last column (their extra columns are never painted).
constexpr std::int32_t kStripPadding = 8;

#if defined(__SSE2__)
// Hue turns of eight pixels, in 16-bit lanes: RotateHueBytes, branch-free.
// pixels are the 32-bit values of the eight (low four, high four), u16 their
// coverages.  The reserved byte keeps its value.
inline void TurnEightPixels(__m128i& low, __m128i& high, __m128i u16) noexcept {
  const __m128i byteMask = _mm_set1_epi32(0xFF);
  const auto channel = [&](int shift) {
    return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(low, shift), byteMask),
                           _mm_and_si128(_mm_srli_epi32(high, shift), byteMask));
  };
  const __m128i b = channel(0);
  const __m128i g = channel(8);
  const __m128i r = channel(16);
  const auto select = [](__m128i mask, __m128i a, __m128i other) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, other));
  };
  const __m128i largest = _mm_max_epi16(r, _mm_max_epi16(g, b));
  const __m128i smallest = _mm_min_epi16(r, _mm_min_epi16(g, b));
  // n = nearest(spread * u / 255) = ((spread * u + 127) * 0x8081) >> 23
  const __m128i product =
      _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(largest, smallest), u16), _mm_set1_epi16(127));
  const __m128i n =
      _mm_srli_epi16(_mm_mulhi_epu16(product, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
  // The six sixths of RotateHue, with its comparisons and their ties.
  const __m128i rBelowB = _mm_cmplt_epi16(r, b);
  const __m128i rBelowG = _mm_cmplt_epi16(r, g);
  const __m128i gBelowB = _mm_cmplt_epi16(g, b);
  const __m128i rAboveG = _mm_cmpgt_epi16(r, g);
  const __m128i bBelowG = _mm_cmplt_epi16(b, g);
  const __m128i sixthA = _mm_and_si128(_mm_and_si128(rBelowB, rBelowG), gBelowB);     // fall g, r
  const __m128i sixthB = _mm_andnot_si128(gBelowB, _mm_and_si128(rBelowB, rBelowG));  // rise b, g
  const __m128i sixthC = _mm_andnot_si128(rBelowG, rBelowB);                          // rise r, b
  const __m128i sixthD = _mm_andnot_si128(rBelowB, _mm_and_si128(rAboveG, bBelowG));  // rise g, r
  const __m128i sixthE =
      _mm_andnot_si128(rBelowB, _mm_andnot_si128(bBelowG, rAboveG));  // fall b, g
  const __m128i movesG = _mm_or_si128(sixthA, sixthD);                // g moves, r is its neighbour
  const __m128i movesB = _mm_or_si128(sixthB, sixthE);                // b moves, g is its neighbour
  const __m128i movesR = _mm_andnot_si128(_mm_or_si128(movesG, movesB), _mm_set1_epi16(-1));
  const __m128i falls =
      _mm_andnot_si128(_mm_or_si128(_mm_or_si128(sixthB, sixthC), sixthD), _mm_set1_epi16(-1));
  const __m128i moving = select(movesG, g, select(movesB, b, r));
  const __m128i neighbour = select(movesG, r, select(movesB, g, b));
  const __m128i gap = _mm_sub_epi16(neighbour, moving);
  const __m128i distance = _mm_max_epi16(gap, _mm_sub_epi16(_mm_setzero_si128(), gap));
  const __m128i travel = _mm_min_epi16(n, distance);
  const __m128i overshoot = _mm_sub_epi16(n, travel);
  const auto signed_ = [&](__m128i v) { return _mm_sub_epi16(_mm_xor_si128(v, falls), falls); };
  const __m128i moved = _mm_add_epi16(moving, signed_(travel));
  const __m128i pushed = _mm_sub_epi16(neighbour, signed_(overshoot));
  const __m128i nb = select(movesB, moved, select(movesR, pushed, b));
  const __m128i ng = select(movesG, moved, select(movesB, pushed, g));
  const __m128i nr = select(movesR, moved, select(movesG, pushed, r));
  const __m128i zero = _mm_setzero_si128();
  const __m128i reserved = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const auto repack = [&](__m128i pixels, __m128i b32, __m128i g32, __m128i r32) {
    return _mm_or_si128(
        _mm_and_si128(pixels, reserved),
        _mm_or_si128(_mm_or_si128(b32, _mm_slli_epi32(g32, 8)), _mm_slli_epi32(r32, 16)));
  };
  low = repack(low, _mm_unpacklo_epi16(nb, zero), _mm_unpacklo_epi16(ng, zero),
               _mm_unpacklo_epi16(nr, zero));
  high = repack(high, _mm_unpackhi_epi16(nb, zero), _mm_unpackhi_epi16(ng, zero),
                _mm_unpackhi_epi16(nr, zero));
}

// Writes a group of four updated pixels through to the background: the
// lanes of bits `lanes` (bit k for pixel k), and with kSkipZero only those
// whose coverage is above 0.  The background is only stored to, never read:
// a read would wait for its line where a store does not.
template <bool kSkipZero>
inline void WriteThrough(std::uint32_t* backup, __m128i pixels, __m128i u32,
                         int lanes = 0xF) noexcept {
  if constexpr (kSkipZero) {
    lanes &= _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(u32, _mm_setzero_si128())));
  }
  if (lanes == 0xF) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(backup), pixels);
    return;
  }
  alignas(16) std::uint32_t values[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(values), pixels);
  for (int k = 0; k < 4; ++k) {
    if ((lanes >> k & 1) != 0) backup[k] = values[k];
  }
}
#endif

// Updates the pixels of a run whose coverage is in u[]; ring dabs skip a
// pixel whose coverage is 0.  Permanent dabs write each updated pixel through
// to the background.  Groups of pixels are updated at a time where they can:
// a pixel updated with coverage 0 keeps its value (for every Kind), so only
// a permanent ring dab, which must not write a skipped pixel through, looks
// at the coverages of a group, to keep the background of its skipped pixels.
//
// The last one to three pixels of a run are updated as one group of four
// too: the run's last four columns, or for a run of fewer, four columns of
// the strip's `columns` around it.  The group's other pixels are updated with
// coverage 0, which leaves them as they are, and keep their background.
template <std::int32_t kKind, bool kSkipZero, bool kLogSpans>
inline void UpdateRun(Run run, const std::int32_t* u, std::uint8_t* rowBytes,
                      std::uint32_t* rowBackup, std::int32_t columns, const BrushState& brush,
                      HueStep& step) noexcept {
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
  // The tail group: its first column and which of its lanes belong to the run.
  const auto tailGroup = [&](std::int32_t from, std::int32_t* group, int& lanes) {
    // Back over the run's own last pixels where the run is long enough: the
    // group then touches no cache line the run does not.
    const std::int32_t at =
        run.last - run.first >= 3 ? run.last - 3 : (from + 3 < columns ? from : columns - 4);
    // Lanes from - at .. run.last - at belong to the run.
    lanes = (0xF << (from - at)) & (0xF >> (3 - (run.last - at)));
    alignas(16) static constexpr std::int32_t kLaneMasks[16][4] = {
        {0, 0, 0, 0},   {-1, 0, 0, 0},   {0, -1, 0, 0},   {-1, -1, 0, 0},
        {0, 0, -1, 0},  {-1, 0, -1, 0},  {0, -1, -1, 0},  {-1, -1, -1, 0},
        {0, 0, 0, -1},  {-1, 0, 0, -1},  {0, -1, 0, -1},  {-1, -1, 0, -1},
        {0, 0, -1, -1}, {-1, 0, -1, -1}, {0, -1, -1, -1}, {-1, -1, -1, -1}};
    const __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i*>(kLaneMasks[lanes]));
    _mm_store_si128(reinterpret_cast<__m128i*>(group),
                    _mm_and_si128(mask, _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + at))));
    return at;
  };
  const bool tailFits = columns >= 4;
  if constexpr (kKind != kKindHue) {
    const __m128i target = _mm_set1_epi32(static_cast<int>(
        std::uint32_t{brush.Red} << 16 | std::uint32_t{brush.Green} << 8 | brush.Blue));
    for (; c + 3 <= run.last; c += 4) {
      std::uint8_t* p = rowBytes + std::size_t{4} * static_cast<std::size_t>(c);
      MixFourPixels<kKind == kKindInvert>(p, u + c, target);
      if constexpr (!kLogSpans) {
        WriteThrough<kSkipZero>(rowBackup + c, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + c)));
      }
    }
    if (c <= run.last && tailFits) {
      alignas(16) std::int32_t group[4];
      int lanes = 0;
      const std::int32_t at = tailGroup(c, group, lanes);
      std::uint8_t* p = rowBytes + std::size_t{4} * static_cast<std::size_t>(at);
      MixFourPixels<kKind == kKindInvert>(p, group, target);
      if constexpr (!kLogSpans) {
        WriteThrough<kSkipZero>(rowBackup + at,
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                _mm_load_si128(reinterpret_cast<const __m128i*>(group)), lanes);
      }
      c = run.last + 1;
    }
  } else {
    const auto load = [](const void* from) {
      return _mm_loadu_si128(static_cast<const __m128i*>(from));
    };
    const auto store = [](void* to, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(to), v); };
    for (; c + 7 <= run.last; c += 8) {
      std::uint8_t* p = rowBytes + std::size_t{4} * static_cast<std::size_t>(c);
      const __m128i uLow = load(u + c);
      const __m128i uHigh = load(u + c + 4);
      __m128i low = load(p);
      __m128i high = load(p + 16);
      TurnEightPixels(low, high, _mm_packs_epi32(uLow, uHigh));
      store(p, low);
      store(p + 16, high);
      if constexpr (!kLogSpans) {
        WriteThrough<kSkipZero>(rowBackup + c, low, uLow);
        WriteThrough<kSkipZero>(rowBackup + c + 4, high, uHigh);
      }
    }
    if (c + 3 <= run.last) {
      std::uint8_t* p = rowBytes + std::size_t{4} * static_cast<std::size_t>(c);
      const __m128i uLow = load(u + c);
      __m128i low = load(p);
      __m128i high = _mm_setzero_si128();
      TurnEightPixels(low, high, _mm_packs_epi32(uLow, _mm_setzero_si128()));
      store(p, low);
      if constexpr (!kLogSpans) WriteThrough<kSkipZero>(rowBackup + c, low, uLow);
      c += 4;
    }
    if (c <= run.last && tailFits) {
      alignas(16) std::int32_t group[4];
      int lanes = 0;
      const std::int32_t at = tailGroup(c, group, lanes);
      std::uint8_t* p = rowBytes + std::size_t{4} * static_cast<std::size_t>(at);
      const __m128i uLow = _mm_load_si128(reinterpret_cast<const __m128i*>(group));
      __m128i low = load(p);
      __m128i high = _mm_setzero_si128();
      TurnEightPixels(low, high, _mm_packs_epi32(uLow, _mm_setzero_si128()));
      store(p, low);
      if constexpr (!kLogSpans) WriteThrough<kSkipZero>(rowBackup + at, low, uLow, lanes);
      c = run.last + 1;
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
  const auto from = reinterpret_cast<std::uintptr_t>(first) & ~std::uintptr_t{63};
  const auto to = reinterpret_cast<std::uintptr_t>(first) + count;
  for (std::uintptr_t line = from; line < to; line += 64) {
    _mm_prefetch(reinterpret_cast<const char*>(line),
                 _MM_HINT_T0);  // NOLINT(performance-no-int-to-ptr)
  }
#endif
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
  std::array<double, kStripColumns + kStripPadding> dxSquared;
  std::array<float, kStripColumns + kStripPadding> squares;
  std::array<std::int32_t, kStripColumns + kStripPadding> coverage;

  const float reachSquared = g.reachSquared;
  const float outerSquared = g.outerSquared;
  const float bandSquared = g.bandSquared;
  const float holeSquared = g.holeSquared;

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
    // Room for the four-column groups of RowDistances: beyond every bound.
    for (std::int32_t c = count; c < count + kStripPadding; ++c) {
      dxSquared[static_cast<std::size_t>(c)] = std::numeric_limits<double>::infinity();
    }
    // A run's last group may read coverages next to the run (and mask them
    // off): every one it can read holds a value.
    std::fill(coverage.begin(), coverage.begin() + count + kStripPadding, 0);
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
      const RowDistances distances(dxSquared.data(), count, nearest,
                                   HeldAsSingle(static_cast<double>(dy) * dy), squares.data());
      dy = HeldAsSingle(static_cast<double>(dy) + g.scale);
      std::uint8_t* const rowBytes = bytes + 4 * row;
      std::uint32_t* const rowBackup = backup + row;
      std::int32_t* const u = coverage.data();

      const Run reach = distances.Where<false>({0, count - 1}, reachSquared);
      if (reach.empty()) continue;
      if constexpr (!kRing) {
        RampCoverage<false>(distances, reach, g, u);
        UpdateRun<kKind, false, kLogSpans>(reach, u, rowBytes, rowBackup, count, brush, step);
      } else {
        const Run band = distances.Where<true>(reach, outerSquared);
        const Run inner = Within(band, distances.Where<false>(band, bandSquared));
        const Run hole = Within(inner, distances.Where<true>(inner, holeSquared));
        for (const Run run : Around(reach, band)) RampCoverage<false>(distances, run, g, u);
        for (const Run run : Around(band, inner)) FlatCoverage(run, g, u);
        for (const Run run : Around(inner, hole)) RampCoverage<true>(distances, run, g, u);
        if (!hole.empty()) std::fill(u + hole.first, u + hole.last + 1, 0);
        UpdateRun<kKind, true, kLogSpans>(reach, u, rowBytes, rowBackup, count, brush, step);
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
  {
    // See RampCoverage: four times the bound on the Single form's error.
    const double bound = 4.0 * 1.01 *
                         std::ldexp(std::fabs(static_cast<double>(g.reach)) +
                                        std::fabs(static_cast<double>(g.innerStart)),
                                    -22);
    g.rampLimit = bound < 0.25 ? std::nextafter(HeldAsSingle(0.5 - bound), 0.0f) : 0.0f;
  }
  g.columns = w + 1;
  g.rows = h + 1;
  g.start = x0 + y0 * surface.Width;

  NoteChangedBox(surface.Changes, {x0, y0, x1 + 1, y1 + 1});
  const auto loop =
      kPaintLoops[static_cast<std::size_t>(Brush.Kind)]
                 [static_cast<std::size_t>((Brush.Ring != kOff) * 2 + (Brush.LogSpans != kOff))];
  loop(g, surface, Brush, Step);
}

}  // namespace lumivane
