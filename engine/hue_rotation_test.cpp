#include "engine/hue_rotation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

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

}  // namespace
}  // namespace lumivane
