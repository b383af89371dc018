#include "engine/hue_rotation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/numeric.h"

namespace lumivane {
namespace {

struct Rgb {
  float r, g, b;
};

HueStep Turn(Rgb c, float fraction) {
  HueStep step;
  step.StepFraction = fraction;
  step.StepRed = c.r;
  step.StepGreen = c.g;
  step.StepBlue = c.b;
  step.StepOvershoot = -7.0f;  // marks "not written"
  RotateHue(step);
  return step;
}

void ExpectColour(const HueStep& step, Rgb want) {
  EXPECT_EQ(step.StepRed, want.r);
  EXPECT_EQ(step.StepGreen, want.g);
  EXPECT_EQ(step.StepBlue, want.b);
}

TEST(RotateHueTest, FullStepTurnsEachPureColourIntoTheNext) {
  struct Case {
    Rgb from, to;
  };
  const Case cases[] = {
      {{255, 0, 0}, {255, 255, 0}},  // red to yellow
      {{255, 255, 0}, {0, 255, 0}},  // yellow to green
      {{0, 255, 0}, {0, 255, 255}},  // green to cyan
      {{0, 255, 255}, {0, 0, 255}},  // cyan to blue
      {{0, 0, 255}, {255, 0, 255}},  // blue to magenta
      {{255, 0, 255}, {255, 0, 0}},  // magenta to red
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.r << "," << c.from.g << "," << c.from.b);
    const HueStep step = Turn(c.from, 1.0f);
    ExpectColour(step, c.to);
    EXPECT_EQ(step.StepSpread, 255);
  }
}

TEST(RotateHueTest, LandingExactlyOnTheNeighbourIsNoCrossing) {
  // Blue: red rises by 255 to exactly blue's value and stops there.
  const HueStep step = Turn({0, 0, 255}, 1.0f);
  ExpectColour(step, {255, 0, 255});
  EXPECT_EQ(step.StepOvershoot, -7.0f);
}

TEST(RotateHueTest, CrossingMovesTheBoundBackByTheOvershoot) {
  // Red at half a step: blue falls by 127.5 past green, which rises by the
  // overshoot instead.
  const HueStep step = Turn({255, 0, 0}, 0.5f);
  ExpectColour(step, {255, 127.5f, 0});
  EXPECT_EQ(step.StepOvershoot, 127.5f);
  EXPECT_EQ(step.StepSpread, 255);
}

TEST(RotateHueTest, GreyAndZeroStepsLeaveTheColourAlone) {
  const Rgb colours[] = {{90, 90, 90}, {10, 20, 30}, {10, 30, 20}, {20, 10, 30},   {30, 20, 10},
                         {20, 30, 10}, {30, 10, 20}, {0, 0, 0},    {255, 255, 255}};
  for (const Rgb& c : colours) {
    SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
    ExpectColour(Turn(c, 0.0f), c);
  }
  const HueStep grey = Turn({90, 90, 90}, 1.0f);
  ExpectColour(grey, {90, 90, 90});
  EXPECT_EQ(grey.StepSpread, 0);
}

TEST(RotateHueTest, TwoEqualChannelsMoveTheWayTheHueTurns) {
  struct Case {
    const char* name;
    Rgb from, to;
  };
  // A quarter step is 60 units of a 0..240 spread.
  const Case cases[] = {
      {"yellow: red falls", {240, 240, 0}, {180, 240, 0}},
      {"magenta: blue falls", {240, 0, 240}, {240, 0, 180}},
      {"cyan: blue rises past green, green falls", {0, 240, 240}, {0, 180, 240}},
      {"blue: red rises", {0, 0, 240}, {60, 0, 240}},
      {"green: red falls past blue, blue rises", {0, 240, 0}, {0, 240, 60}},
      {"red: blue falls past green, green rises", {240, 0, 0}, {240, 60, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectColour(Turn(c.from, 0.25f), c.to);
  }
}

double Hue(double r, double g, double b) {
  const double hi = std::max({r, g, b});
  const double lo = std::min({r, g, b});
  const double d = hi - lo;
  double h;
  if (hi == r) {
    h = std::fmod((g - b) / d + 6.0, 6.0);
  } else if (hi == g) {
    h = (b - r) / d + 2.0;
  } else {
    h = (r - g) / d + 4.0;
  }
  return 60.0 * h;
}

TEST(RotateHueTest, AddsSixtyDegreesTimesTheStepAndKeepsValueAndSaturation) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> channel(0, 255);
  std::uniform_int_distribution<int> coverage(0, 255);
  for (int n = 0; n < 20000; ++n) {
    const Rgb c{static_cast<float>(channel(rng)), static_cast<float>(channel(rng)),
                static_cast<float>(channel(rng))};
    const float fraction = static_cast<float>(coverage(rng) / 255.0);
    const HueStep step = Turn(c, fraction);
    const float hi = std::max({c.r, c.g, c.b});
    const float lo = std::min({c.r, c.g, c.b});
    ASSERT_EQ(std::max({step.StepRed, step.StepGreen, step.StepBlue}), hi);
    ASSERT_EQ(std::min({step.StepRed, step.StepGreen, step.StepBlue}), lo);
    ASSERT_EQ(step.StepSpread, hi - lo);
    if (hi - lo < 1) continue;
    double turned = Hue(step.StepRed, step.StepGreen, step.StepBlue) - Hue(c.r, c.g, c.b);
    if (turned < -1e-3) turned += 360.0;
    ASSERT_NEAR(turned, 60.0 * fraction, 2e-3)
        << c.r << "," << c.g << "," << c.b << " by " << fraction;
  }
}

// ------------------------------------------- the whole-number form of a dab

// How many pixels and coverages on which RotateHueBytes and RotateHue, its
// channels rounded to bytes, disagree; each colour r, g, b in 0..255 with
// component steps `step`, each coverage in `coverages`.
template <typename Coverages>
long HueFormsDisagree(int step, const Coverages& coverages) {
  long disagree = 0;
  for (const std::uint32_t u : coverages) {
    const auto fraction = static_cast<float>(u / 255.0);
    for (std::uint32_t r = 0; r < 256; r += static_cast<std::uint32_t>(step)) {
      for (std::uint32_t g = 0; g < 256; g += static_cast<std::uint32_t>(step)) {
        for (std::uint32_t b = 0; b < 256; b += static_cast<std::uint32_t>(step)) {
          const HueStep turned =
              Turn({static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)}, fraction);
          const HueBytes bytes = RotateHueBytes(r, g, b, u);
          disagree += SaturateNearestByte(turned.StepRed) != bytes.Red ||
                      SaturateNearestByte(turned.StepGreen) != bytes.Green ||
                      SaturateNearestByte(turned.StepBlue) != bytes.Blue;
        }
      }
    }
  }
  return disagree;
}

std::vector<std::uint32_t> AllCoverages() {
  std::vector<std::uint32_t> all(256);
  for (std::uint32_t u = 0; u < 256; ++u) all[u] = u;
  return all;
}

TEST(RotateHueBytesTest, MatchesRotateHueOnEveryColourAtKeyCoverages) {
  const std::uint32_t coverages[] = {1, 128, 255};
  EXPECT_EQ(HueFormsDisagree(1, coverages), 0);
}

TEST(RotateHueBytesTest, MatchesRotateHueOnEveryCoverageOverAColourGrid) {
  // Steps of 5 reach 255: the grid holds greys, pure colours and both ends.
  EXPECT_EQ(HueFormsDisagree(5, AllCoverages()), 0);
}

// Every pixel and every coverage, 2^32 turns: a minute or two on one core.
// Run with --gtest_also_run_disabled_tests --gtest_filter='*Exhaustive*'.
TEST(RotateHueBytesTest, DISABLED_ExhaustiveMatchesRotateHueEverywhere) {
  EXPECT_EQ(HueFormsDisagree(1, AllCoverages()), 0);
}

}  // namespace
}  // namespace lumivane
