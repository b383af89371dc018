#include "engine/trig.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace lumivane {
namespace {

// The distance of a from b in units in the last place of b.
double Ulps(double a, double b) {
  const double ulp =
      std::nextafter(std::fabs(b), std::numeric_limits<double>::infinity()) - std::fabs(b);
  return std::fabs(a - b) / ulp;
}

// Against GNU libc's sin and cos, which are within a unit in the last place
// of the true values; other libraries' are not always (that is the point).
TEST(Trig, WithinTwoUnitsInTheLastPlaceOfTheLibrary) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "this C library's sin and cos are not the reference";
#endif
  // The arguments the program meets (a gradient row's angle up to 3.142, a
  // phase up to 2 pi) and a wider range, densely.
  double worst = 0.0;
  for (int i = -200000; i <= 200000; ++i) {
    const double x = i * 1.2345e-4 + i * 1e-9;
    worst = std::fmax(worst, Ulps(Sine(x), std::sin(x)));
    worst = std::fmax(worst, Ulps(Cosine(x), std::cos(x)));
  }
  for (const double x : {1e3, 12345.678, 1e5, 5e5, 800000.0}) {
    EXPECT_LE(Ulps(Sine(x), std::sin(x)), 2.0) << x;
    EXPECT_LE(Ulps(Cosine(x), std::cos(x)), 2.0) << x;
  }
  EXPECT_LE(worst, 2.0);
}

TEST(Trig, ExactWhereTheValueIsKnown) {
  EXPECT_EQ(Sine(0.0), 0.0);
  EXPECT_TRUE(std::signbit(Sine(-0.0)));
  EXPECT_EQ(Cosine(0.0), 1.0);
  EXPECT_EQ(Sine(1e-300), 1e-300);
  EXPECT_TRUE(std::isnan(Sine(std::numeric_limits<double>::infinity())));
  EXPECT_TRUE(std::isnan(Cosine(-std::numeric_limits<double>::infinity())));
  EXPECT_TRUE(std::isnan(Sine(std::numeric_limits<double>::quiet_NaN())));
}

// The same bits on every build: a digest of many values, the same figure on
// Linux and, run under Wine, from the Windows build.
TEST(Trig, TheSameBitsOnEveryBuild) {
  std::uint64_t digest = 1469598103934665603ULL;
  const auto mix = [&digest](double v) {
    digest = (digest ^ std::bit_cast<std::uint64_t>(v)) * 1099511628211ULL;
  };
  for (int i = 0; i <= 100000; ++i) {
    const double x = i * 6.2831853e-5 - 0.5;
    mix(Sine(x));
    mix(Cosine(x));
  }
  EXPECT_EQ(digest, 1922835056870951388ULL);
}

}  // namespace
}  // namespace lumivane
