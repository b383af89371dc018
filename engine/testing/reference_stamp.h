// A straightforward stamping of one dab, written step by step from the pixel
// rules with no shortcut: the distance of every pixel is worked out in the
// pixel loop, every rounding goes through std::nearbyint in double, and the
// colour rules use the double formulas.  Tests hold the engine's fast loops
// to it bit for bit; the benchmarks measure it as the plain loop.
//
// Only for the inputs callers give (finite centre, positive EdgeFactor): it
// has none of the engine's guards.
#pragma once

#include "engine/brush_state.h"
#include "engine/pixel_surface.h"

namespace lumivane::reference {

void ReferenceStampDab(const BrushState& brush, HueStep& step, PixelSurface& surface, float x,
                       float y);

}  // namespace lumivane::reference
