/*
 * Checks the rounding helpers against tables of inputs placed on and beside each limit. For the
 * 32-bit and 16-bit widths one row carries both answers, so the range test and the clamping
 * conversion are held to the same borders. The byte conversion is checked for its result alone.
 */
#include "engine/numeric.h"

#include <gtest/gtest.h>

#include <limits>

namespace lumivane {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(NumericTest, NearestInt32RoundsHalvesToEvenAndKnowsItsRange) {
  struct Case {
    // Near 2^31 doubles are 2^-22 apart, so 2147483647.4 and 2147483647.5 stay distinct; as floats
    // both would become 2147483648.
    double v;
    bool fits;
    // This value alone can't show an overflow: 2147483647.4 and 2147483647.5 both give kMax, and
    // only the flag differs.
    std::int32_t saturated;
  };
  const Case cases[] = {
      {0.5, true, 0},
      {1.5, true, 2},
      {2.5, true, 2},
      {-2.5, true, -2},
      {-3.5, true, -4},
      {2147483647.0, true, kMax},
      {2147483647.4, true, kMax},
      {2147483647.5, false, kMax},  // the even neighbour is 2^31
      {-2147483648.0, true, kMin},
      {-2147483648.5, true, kMin},  // the even neighbour is -2^31
      {-2147483648.6, false, kMin},
      {1e300, false, kMax},
      {-kInf, false, kMin},
      {kNaN, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestInt32Fits(c.v), c.fits) << c.v;
    EXPECT_EQ(SaturateNearestInt32(c.v), c.saturated) << c.v;
  }
}

TEST(NumericTest, NearestInt16RoundsHalvesToEvenAndKnowsItsRange) {
  struct Case {
    double v;
    bool fits;
    std::int16_t saturated;
  };
  // The ends are not symmetric: -32768.5 rounds to an even value inside the range, while 32767.5
  // rounds to one outside it.
  const Case cases[] = {
      {0.5, true, 0},
      {-1.5, true, -2},
      {32766.5, true, 32766},
      {32767.4, true, 32767},
      {32767.5, false, 32767},   // the even neighbour is 2^15
      {-32768.5, true, -32768},  // the even neighbour is -2^15
      {-32768.6, false, -32768},
      {1e300, false, 32767},
      {-kInf, false, -32768},
      {kNaN, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestInt16Fits(c.v), c.fits) << c.v;
    EXPECT_EQ(SaturateNearestInt16(c.v), c.saturated) << c.v;
  }
}

TEST(NumericTest, NearestByteRoundsHalvesToEvenAndClamps) {
  struct Case {
    double v;
    std::uint8_t byte;
  };
  // 254.5 goes down to the even 254, while 255.0, 300.0 and infinity return before any rounding.
  const Case cases[] = {{127.5, 128}, {128.5, 128}, {0.5, 0},  {254.5, 254}, {254.6, 255},
                        {255.0, 255}, {300.0, 255}, {-1.0, 0}, {kInf, 255},  {kNaN, 0}};
  for (const Case& c : cases) EXPECT_EQ(SaturateNearestByte(c.v), c.byte) << c.v;
}

}  // namespace
}  // namespace lumivane
