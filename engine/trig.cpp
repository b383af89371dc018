#include "engine/trig.h"

#include <cmath>

namespace lumivane {

namespace {

// π/2 in three parts: the first two carry 33 significant bits each, so that
// k times them is exact for every quadrant count k below 2^20, and the third
// the rest.  The argument's distance from k π/2 is then found to about 2^-80.
constexpr double kHalfPi1 = 1.5707963267341256;
constexpr double kHalfPi2 = 6.077100506303966e-11;
constexpr double kHalfPi3 = 2.0222662487959506e-21;
constexpr double kTwoOverPi = 0.6366197723675814;

// 1 / n! for the Taylor series on [-π/4, π/4], where the first term left out
// is below 2^-60 of the sum.
constexpr double kInverseFactorial[] = {
    1.0,                     // 0!
    1.0,                     // 1!
    0.5,                     // 2!
    0.16666666666666666,     // 3!
    0.041666666666666664,    // 4!
    0.008333333333333333,    // 5!
    0.001388888888888889,    // 6!
    0.0001984126984126984,   // 7!
    2.48015873015873e-05,    // 8!
    2.7557319223985893e-06,  // 9!
    2.755731922398589e-07,   // 10!
    2.505210838544172e-08,   // 11!
    2.08767569878681e-09,    // 12!
    1.6059043836821613e-10,  // 13!
    1.1470745597729725e-11,  // 14!
    7.647163731819816e-13,   // 15!
    4.779477332387385e-14,   // 16!
    2.8114572543455206e-15,  // 17!
    1.5619206968586225e-16,  // 18!
};

// sin r = r - r^3/3! + r^5/5! - ... + r^17/17!, by Horner's rule in r^2.
[[nodiscard]] double SineSeries(double r) noexcept {
  const double r2 = r * r;
  double sum = kInverseFactorial[17];
  for (int n = 15; n >= 3; n -= 2) {
    sum = sum * r2;
    sum = (n % 4 == 1 ? kInverseFactorial[n] : -kInverseFactorial[n]) + sum;
  }
  return r + r * (r2 * sum);
}

// cos r = 1 - r^2/2! + r^4/4! - ... - r^18/18!.
[[nodiscard]] double CosineSeries(double r) noexcept {
  const double r2 = r * r;
  double sum = -kInverseFactorial[18];
  for (int n = 16; n >= 2; n -= 2) {
    sum = sum * r2;
    sum = (n % 4 == 0 ? kInverseFactorial[n] : -kInverseFactorial[n]) + sum;
  }
  return 1.0 + r2 * sum;
}

// x = k π/2 + r with |r| at most about π/4; the quadrant is k mod 4.
struct Reduced {
  double R = 0.0;
  int Quadrant = 0;
};

[[nodiscard]] Reduced Reduce(double x) noexcept {
  const double k = std::nearbyint(x * kTwoOverPi);
  const double r = ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
  // k / 4 and its floor are exact, so the quadrant is too.
  const double quadrant = k - 4.0 * std::floor(k * 0.25);
  return {r, quadrant >= 0.0 && quadrant < 4.0 ? static_cast<int>(quadrant) : 0};
}

}  // namespace

double Sine(double x) noexcept {
  if (!std::isfinite(x)) return std::nan("");
  if (x == 0.0) return x;  // keeps the sign of a zero
  const Reduced reduced = Reduce(x);
  switch (reduced.Quadrant) {
    case 0:
      return SineSeries(reduced.R);
    case 1:
      return CosineSeries(reduced.R);
    case 2:
      return -SineSeries(reduced.R);
    default:
      return -CosineSeries(reduced.R);
  }
}

double Cosine(double x) noexcept {
  if (!std::isfinite(x)) return std::nan("");
  const Reduced reduced = Reduce(x);
  switch (reduced.Quadrant) {
    case 0:
      return CosineSeries(reduced.R);
    case 1:
      return -SineSeries(reduced.R);
    case 2:
      return -CosineSeries(reduced.R);
    default:
      return SineSeries(reduced.R);
  }
}

}  // namespace lumivane
