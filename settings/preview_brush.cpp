/*
 * Steps a preview brush's phase by one frame and copies a brush into the brush state that a dab
 * uses.
 */
#include "settings/preview_brush.h"

namespace lumivane {

float NextPhase(float phase, float phaseStep) noexcept {
  const auto next = static_cast<float>(static_cast<double>(phase) + phaseStep);
  return static_cast<double>(next) > kPhaseTurn ? 0.0f : next;
}

void LoadPreviewBrush(BrushState& state, const PreviewBrush& brush) noexcept {
  state.Kind = brush.Kind;
  // The state takes the doubled HalfSize: 18.5 becomes 37.
  state.Size = static_cast<float>(2.0 * static_cast<double>(brush.HalfSize));
  state.EdgeFactor = brush.EdgeFactor;
  state.RingFactor = brush.RingFactor;
  state.Ring = brush.Ring;
  state.Red = brush.Red;
  state.Green = brush.Green;
  state.Blue = brush.Blue;
  state.Alpha = brush.Alpha;
}

}  // namespace lumivane
