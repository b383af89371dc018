// DabPainter: the brush of one painting window and the stamping of soft dabs.
//
// A dab is a soft disc or ring centred on (x, y) in surface pixels, origin at
// the bottom-left pixel, y growing upward.  Its coverage of a pixel, 0..255,
// follows from the pixel's distance to the centre along linear ramps; what it
// does to the pixel depends on Brush.Kind.  A temporary dab (LogSpans on)
// changes only the live pixels and logs its box for RestoreSpans; a permanent
// one writes every pixel it updates through to Backup.
//
// Each painting window owns one painter.  The painter is not reentrant: its
// hue scratch is shared by every pixel of a hue-turning dab.
#pragma once

#include "engine/brush_state.h"
#include "engine/pixel_surface.h"

namespace lumivane {

class DabPainter {
 public:
  BrushState Brush;
  HueStep Step;  // scratch of hue-turning dabs; means nothing between calls
  // Whether the pixel loops use 256-bit vectors: on where the processor runs
  // them.  The bytes are the same either way; tests turn it off to hold the
  // 128-bit loops to the same rules on any processor.
  bool WideVectors = WideVectorsByDefault();

  // Stamps one dab with the current Brush onto the surface, clipped to it.
  //
  // Nothing happens, and nothing is logged, when the surface has no pixels or
  // Brush.Size is not above 0.  Otherwise, with LogSpans on, exactly one log
  // entry is appended before any pixel is touched, also for a box that lies
  // off the surface (its entry then has a negative width or an end before its
  // start) and for a Kind that paints nothing.
  //
  // Input that no caller gives is made harmless: a NaN centre gives an empty
  // box; a centre or size beyond the 32-bit range is clamped with the box; a
  // reach that is not above 0 (zero peak, negative or NaN EdgeFactor) or a
  // scale that is not finite (a size so small that its radius is 0 or its
  // scale overflows) paints no pixel.  No pixel outside the surface is ever
  // touched and every channel written lies in 0..255.
  //
  // Brush is the same after the call as before; Step may have changed.
  void StampDab(PixelSurface& surface, float x, float y);

  // Turns the hue of Step's channels; see hue_rotation.h.
  void RotateHue() noexcept;

  // Whether this build has 256-bit loops and this processor runs them.
  [[nodiscard]] static bool WideVectorsByDefault() noexcept;
};

}  // namespace lumivane
