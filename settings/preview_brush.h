// PreviewBrush: one of the twenty brushes that bob up and down the vertical
// centre line of the settings dialog's preview, and the rules of its motion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/brush_state.h"

namespace lumivane {

inline constexpr std::size_t kPreviewBrushCount = 20;
// The end of a brush's phase, in radians; a phase beyond it restarts at 0.
inline constexpr double kPhaseTurn = 6.2831855;
// How far a brush swings above and below the middle of the box, in pixels.
inline constexpr double kPreviewSwing = 50.0;

// Ranges as the re-roll produces them.
struct PreviewBrush {
  float CenterX = 0.0f;    // x of the dab centre: the surface's HalfWidth at the re-roll
  float OffsetY = 0.0f;    // the last frame's offset from HalfHeight: cos(Phase) * 50
  float Phase = 0.0f;      // radians, 0 up to kPhaseTurn
  float PhaseStep = 0.0f;  // radians per frame, 0.001 up to 0.011
  float HalfSize = 0.0f;   // pixels, 15 up to 37
  std::int32_t Kind = kKindMix;
  float RingFactor = 0.0f;  // 0 up to 1
  // 1.5 to 9.5, or HalfSize / 3 up to HalfSize (a nearly hard edge)
  float EdgeFactor = 0.0f;
  std::int16_t Ring = kOff;
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
  // 100..255 for kKindMix, 200..255 for kKindHue; a kKindInvert brush keeps
  // the value it had (its dab works at 255 anyway).
  std::uint8_t Alpha = 0;
};

// The phase after one frame's step, held as a Single.  A phase beyond a full
// turn restarts at exactly 0 rather than being reduced by the turn; one that
// equals the turn (as a Single) is kept.
[[nodiscard]] float NextPhase(float phase, float phaseStep) noexcept;

// Sets every field of the brush state that a preview dab uses from the
// brush; LogSpans is left as it is.
void LoadPreviewBrush(BrushState& state, const PreviewBrush& brush) noexcept;

}  // namespace lumivane
