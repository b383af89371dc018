#include "engine/real_round.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumivane {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

struct RoundCase {
  float value;
  std::int32_t halfUp;    // RealRound
  std::int32_t halfDown;  // RealRound2
};

TEST(RealRoundTest, RoundsHalvesUpOrDownAndEverythingElseToNearest) {
  const float inf = std::numeric_limits<float>::infinity();
  const RoundCase cases[] = {
      {2.5f, 3, 2},
      {2.49f, 2, 2},
      {2.51f, 3, 3},
      {-2.5f, -2, -3},
      {-2.7f, -3, -3},
      {-2.3f, -2, -2},
      {0.5f, 1, 0},
      {-0.5f, 0, -1},
      {0.0f, 0, 0},
      {-0.0f, 0, 0},
      {7.0f, 7, 7},
      // The fraction is exact: the nearest floats to a half round as they are.
      {std::nextafter(0.5f, 0.0f), 0, 0},
      {std::nextafter(0.5f, 1.0f), 1, 1},
      // Floats at and above 2^23 have no fraction.
      {8388608.5f, 8388608, 8388608},
      {2147483520.0f, 2147483520, 2147483520},
      {-2147483648.0f, kMin, kMin},
      // Beyond the 32-bit range: the nearest end of it.
      {2147483648.0f, kMax, kMax},
      {1e30f, kMax, kMax},
      {inf, kMax, kMax},
      {-2147483904.0f, kMin, kMin},
      {-1e30f, kMin, kMin},
      {-inf, kMin, kMin},
      {std::numeric_limits<float>::quiet_NaN(), 0, 0},
  };
  for (const RoundCase& c : cases) {
    EXPECT_EQ(RealRound(c.value), c.halfUp) << c.value;
    EXPECT_EQ(RealRound2(c.value), c.halfDown) << c.value;
  }
}

}  // namespace
}  // namespace lumivane
