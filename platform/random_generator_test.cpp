/*
 * Pins the generator to known output, then checks the grid its draws lie on, how seeds relate to
 * sequences, and the share of draws below given thresholds. The seeds are fixed, so the
 * statistical checks see the same draws on each run and cannot fail now and then.
 */
#include "platform/random_generator.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

namespace lumivane::platform {
namespace {

// The published first outputs of PCG32 seeded with state 42, stream 54.
TEST(RandomGenerator, MatchesTheReferenceSequence) {
  RandomGenerator rng(42U, 54U);
  constexpr std::array<std::uint32_t, 6> kExpected = {0xa15c02b7U, 0x7b47f409U, 0xba1d3330U,
                                                      0x83d2f293U, 0xbfa4784bU, 0xcbed606eU};
  for (const std::uint32_t expected : kExpected) EXPECT_EQ(rng.NextBits(), expected);
}

TEST(RandomGenerator, DrawsAreMultiplesOfTwoToTheMinus24BelowOne) {
  RandomGenerator rng;
  rng.Seed(43210.125);
  for (int i = 0; i < 100000; ++i) {
    const float r = rng.NextSingle();
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
    // 16777216 is 2^24. Scaling by a power of two is exact in double, so the result is whole only
    // if r is a multiple of 2^-24.
    const double scaled = static_cast<double>(r) * 16777216.0;
    ASSERT_EQ(scaled, std::floor(scaled)) << r;
  }
}

TEST(RandomGenerator, EqualSeedsRepeatAndTheFractionCounts) {
  RandomGenerator a;
  RandomGenerator b;
  RandomGenerator c;
  a.Seed(3600.5);
  b.Seed(3600.5);
  c.Seed(3600.500001);
  int same = 0;
  for (int i = 0; i < 64; ++i) {
    const float x = a.NextSingle();
    EXPECT_EQ(x, b.NextSingle());
    same += x == c.NextSingle() ? 1 : 0;
  }
  // Unrelated draws agree with a chance of about 2^-24 each, so even one match in 64 is unlikely.
  EXPECT_LT(same, 4);
}

// The thresholds the saver compares with must be reachable on both sides with
// about their probability.
TEST(RandomGenerator, ThresholdsSplitTheDrawsByTheirProbability) {
  RandomGenerator rng;
  rng.Seed(0.25);
  constexpr int kDraws = 400000;
  constexpr std::array<float, 5> kThresholds = {0.068f, 0.25f, 0.45f, 0.6f, 0.89f};
  std::array<int, kThresholds.size()> below{};
  for (int i = 0; i < kDraws; ++i) {
    const float r = rng.NextSingle();
    for (std::size_t k = 0; k < kThresholds.size(); ++k) below[k] += r < kThresholds[k] ? 1 : 0;
  }
  for (std::size_t k = 0; k < kThresholds.size(); ++k) {
    // The widest spread is at 0.45: sqrt(0.45 * 0.55 / 400000) is about 0.0008, so 0.005 allows
    // some six standard deviations.
    EXPECT_NEAR(below[k] / static_cast<double>(kDraws), kThresholds[k], 0.005) << kThresholds[k];
  }
}

TEST(SecondsSinceMidnight, CountsTheDayAndKeepsTheFraction) {
  EXPECT_EQ(SecondsSinceMidnight(0, 0, 0, 0), 0.0);
  EXPECT_EQ(SecondsSinceMidnight(1, 0, 0, 500'000'000), 3600.5);
  EXPECT_EQ(SecondsSinceMidnight(23, 59, 59, 250'000'000), 86399.25);
  // A millisecond clock's reading, as nanoseconds.
  EXPECT_EQ(SecondsSinceMidnight(12, 30, 15, std::int64_t{125} * 1'000'000), 45015.125);
  // Near 43200 neighbouring doubles lie about 7e-12 apart, so a microsecond survives the sum.
  EXPECT_NE(SecondsSinceMidnight(12, 0, 0, 1'000), SecondsSinceMidnight(12, 0, 0, 0));
}

}  // namespace
}  // namespace lumivane::platform
