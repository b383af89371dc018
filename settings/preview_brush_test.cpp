/*
 * Pins two rules of a preview brush: where its phase restarts, and which fields it hands to the
 * brush state.
 */
#include "settings/preview_brush.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace lumivane {
namespace {

TEST(NextPhase, PastTheTurnRestartsAtZeroAndTheTurnItselfIsKept) {
  const float turn = static_cast<float>(kPhaseTurn);  // 6.28318548..., just below 6.2831855
  const float below = std::nextafter(turn, 0.0f);
  // The gap between neighbouring Singles here; the same gap lies above the turn, so turn + ulp is
  // the next Single up.
  const float ulp = turn - below;
  struct Case {
    const char* Name;
    float Phase, Step, Expected;
  };
  const std::vector<Case> cases = {
      {"inside the turn", 1.0f, 0.001f, static_cast<float>(1.0 + static_cast<double>(0.001f))},
      {"landing on the turn", below, ulp, turn},
      {"one step of a Single past it", turn, ulp, 0.0f},
      // Reduced by the turn it would be about 0.0078; it restarts at 0.
      {"well past it", 6.28f, 0.011f, 0.0f},
      {"a sum that rounds back to the turn", turn, ulp / 4, turn},
  };
  for (const Case& c : cases) EXPECT_EQ(NextPhase(c.Phase, c.Step), c.Expected) << c.Name;
}

TEST(LoadPreviewBrush, SetsTheDabFieldsAndLeavesLogSpans) {
  // The three colour bytes differ, so a swapped pair of channels fails the test.
  PreviewBrush brush;
  brush.HalfSize = 18.5f;
  brush.Kind = kKindHue;
  brush.EdgeFactor = 2.5f;
  brush.RingFactor = 0.25f;
  brush.Ring = kOn;
  brush.Red = 1;
  brush.Green = 2;
  brush.Blue = 3;
  brush.Alpha = 201;
  BrushState state;
  // Set before the load, so the last check shows that the load did not overwrite it with another
  // value.
  state.LogSpans = kOn;
  LoadPreviewBrush(state, brush);
  EXPECT_EQ(state.Size, 37.0f);
  EXPECT_EQ(state.Kind, kKindHue);
  EXPECT_EQ(state.EdgeFactor, 2.5f);
  EXPECT_EQ(state.RingFactor, 0.25f);
  EXPECT_EQ(state.Ring, kOn);
  EXPECT_EQ(state.Red, 1);
  EXPECT_EQ(state.Green, 2);
  EXPECT_EQ(state.Blue, 3);
  EXPECT_EQ(state.Alpha, 201);
  EXPECT_EQ(state.LogSpans, kOn);
}

}  // namespace
}  // namespace lumivane
