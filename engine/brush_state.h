// BrushState: the parameters of the next dab, and the per-pixel scratch that
// a hue-turning dab exchanges with RotateHue.
#pragma once

#include <cstdint>

namespace lumivane {

enum : std::int32_t {
  kKindMix = 0,     // mix the pixel towards the brush colour
  kKindHue = 1,     // turn the pixel's hue by up to a sixth of the circle
  kKindInvert = 2,  // mix each channel towards its complement, at full peak
};

// Flags held as 16-bit booleans: 0 off, any other value on.
inline constexpr std::int16_t kOn = -1;
inline constexpr std::int16_t kOff = 0;

struct BrushState {
  float Size = 0.0f;        // dab diameter in pixels; nothing is drawn unless > 0
  float EdgeFactor = 0.0f;  // reach = peak coverage * EdgeFactor, in profile units
  std::uint8_t Alpha = 0;   // peak coverage 0..255 (taken as 255 for kKindInvert)
  std::uint8_t Red = 0;     // brush colour, used by kKindMix only
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
  std::int16_t Ring = kOff;      // hollow ring instead of a full disc
  float RingFactor = 0.0f;       // ring band width as a multiple of the peak coverage
  std::int16_t LogSpans = kOff;  // on: temporary dab, box logged; off: written to Backup
  std::int32_t Kind = kKindMix;  // kKindMix, kKindHue or kKindInvert; others paint nothing
};

// The six scratch fields of one hue turn.  On entry to RotateHue the three
// channels are whole numbers 0..255 and StepFraction is 0..1; on return the
// channels are fractional in general.
struct HueStep {
  float StepFraction = 0.0f;  // the step, as a fraction of one sixth of the hue circle
  float StepRed = 0.0f;
  float StepGreen = 0.0f;
  float StepBlue = 0.0f;
  float StepOvershoot = 0.0f;   // how far the moving channel passed its neighbour
  std::uint8_t StepSpread = 0;  // largest minus smallest channel
};

}  // namespace lumivane
