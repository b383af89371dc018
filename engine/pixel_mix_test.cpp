/*
 * Holds the integer mix rule to its floating-point formula, first one channel at a time and then,
 * where SSE2 is there, four pixels at a time. Both tests take their expected values from the same
 * double computation. The vector test covers mixing towards a brush colour and inversion.
 */
#include "engine/pixel_mix.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/group_paint.h"

namespace lumivane {
namespace {

// The rule as written, in double: nearest(v + (t - v) * u / 255).
std::uint32_t MixInDouble(int v, int t, int u) {
  // For v=10, t=20, u=128 this is 10 + 1280/255, about 15.02, so 15; MixChannel gets
  // floor(3957/255) = 15.
  return static_cast<std::uint32_t>(std::nearbyint(v + (t - v) * static_cast<double>(u) / 255.0));
}

TEST(MixChannelTest, MatchesTheDoubleFormulaForEveryInput) {
  for (int v = 0; v < 256; ++v) {
    for (int t = 0; t < 256; ++t) {
      for (int u = 0; u < 256; ++u) {
        const std::uint32_t mixed =
            MixChannel(static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(t),
                       static_cast<std::uint32_t>(u));
        // A plain comparison keeps the 2^24 passes cheap, and FAIL leaves the test at the first
        // mismatch.
        if (mixed != MixInDouble(v, t, u)) {
          FAIL() << "v=" << v << " t=" << t << " u=" << u << ": " << mixed;
        }
      }
    }
  }
}

#if defined(__SSE2__)
// Four pixels at a time: every channel value under every coverage, against
// every brush colour; the reserved byte never changes.
TEST(MixPixelsTest, MatchesTheDoubleFormulaForEveryInput) {
  using group_paint::MixPixels;
  using lanes::Lanes128;
  for (int t = 0; t < 256; ++t) {
    // The three channel targets differ for every t, so swapped channels can't go unnoticed.
    const auto target = Lanes128::Set32(t << 16 | (255 - t) << 8 | (t ^ 0x5A));
    for (int u = 0; u < 256; ++u) {
      for (int v = 0; v < 256; v += 4) {
        std::uint8_t colour[16], inverted[16];
        const std::int32_t coverage[4] = {u, u, u, u};
        for (int k = 0; k < 4; ++k) {
          // Neighbouring pixels hold v to v + 3, so steps of four reach every value up to 255.
          for (int b = 0; b < 3; ++b) colour[4 * k + b] = static_cast<std::uint8_t>(v + k);
          colour[4 * k + 3] = static_cast<std::uint8_t>(200 + v % 50);
        }
        std::memcpy(inverted, colour, 16);
        MixPixels<Lanes128, false>(colour, coverage, target);
        MixPixels<Lanes128, true>(inverted, coverage, target);
        for (int k = 0; k < 4; ++k) {
          const int w = v + k;
          // Lowest byte first, matching how the packed target lies in memory.
          const int targets[3] = {t ^ 0x5A, 255 - t, t};
          for (int b = 0; b < 3; ++b) {
            ASSERT_EQ(colour[4 * k + b], MixInDouble(w, targets[b], u))
                << w << " " << t << " " << u;
            // Inversion's target is each channel's own complement, whatever brush colour is
            // passed.
            ASSERT_EQ(inverted[4 * k + b], MixInDouble(w, 255 - w, u)) << w << " " << u;
          }
          ASSERT_EQ(colour[4 * k + 3], 200 + v % 50);
          ASSERT_EQ(inverted[4 * k + 3], 200 + v % 50);
        }
      }
    }
  }
}
#endif

}  // namespace
}  // namespace lumivane
