/*
 * Checks the pacer from outside: which rates it accepts, which refresh it names for a given time,
 * and whether its time functions agree with each other. The first two tests compare with tables of
 * literal values. The last walks the refreshes by number and checks one function against another,
 * so it needs no literal refresh times.
 */
#include "platform/form/frame_pacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace lumivane::platform {
namespace {

constexpr std::int64_t kMs = 1'000'000;

TEST(FramePacer, UnreadableRatesFallBackToSixty) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::optional<double> Rate;
    double Expected;
  };
  const std::vector<Case> cases = {{std::nullopt, 60.0}, {0.0, 60.0},     {-75.0, 60.0},
                                   {nan, 60.0},          {inf, 60.0},     {5000.0, 60.0},
                                   {0.5, 60.0},          {75.0, 75.0},    {59.94, 59.94},
                                   {1.0, 1.0},           {1000.0, 1000.0}};
  for (const Case& c : cases) {
    // In a failure message, -1 stands for the empty rate.
    EXPECT_EQ(FramePacer(c.Rate).Rate(), c.Expected) << (c.Rate ? *c.Rate : -1.0);
  }
}

TEST(FramePacer, TheNextFrameIsTheFirstRefreshStrictlyAfterNow) {
  const FramePacer pacer(60.0);  // refreshes at 0, 16666667, 33333334, 50000000, ...
  struct Case {
    std::int64_t Now, Expected;
  };
  const std::vector<Case> cases = {
      {0, 16'666'667},  // on a refresh: the next one, not this one
      {1 * kMs, 16'666'667},
      {16'666'666, 16'666'667},
      {16'666'667, 33'333'334},
      {49'999'999, 50'000'000},
      {50'000'000, 66'666'667},
      {75 * kMs, 83'333'334},  // a frame that overran: the missed refresh is skipped
      {-5, 0},                 // before the anchor
  };
  for (const Case& c : cases) EXPECT_EQ(pacer.NextFrameAt(c.Now), c.Expected) << c.Now;
}

TEST(FramePacer, EveryRefreshOpensItsOwnInterval) {
  // None of these rates has a period of whole nanoseconds (75 gives 13333333.33...), so RefreshAt
  // rounds up and IntervalOf has to land on the same k in spite of it.
  for (const double rate : {60.0, 59.94, 75.0, 144.0, 7.0}) {
    const FramePacer pacer(rate, 12345);
    for (std::int64_t k = 0; k < 2000; ++k) {
      ASSERT_EQ(pacer.IntervalOf(pacer.RefreshAt(k)), k) << rate << " " << k;
      ASSERT_EQ(pacer.IntervalOf(pacer.RefreshAt(k + 1) - 1), k) << rate << " " << k;
      ASSERT_EQ(pacer.NextFrameAt(pacer.RefreshAt(k)), pacer.RefreshAt(k + 1)) << rate << " " << k;
    }
    // One nanosecond before the anchor is interval -1: the division has to round down, as rounding
    // toward zero would give 0.
    EXPECT_EQ(pacer.IntervalOf(12344), -1);
  }
}

}  // namespace
}  // namespace lumivane::platform
