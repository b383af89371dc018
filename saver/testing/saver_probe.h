// The tests' and the benchmarks' view of the saver's state.
#pragma once

#include <cstdint>

#include "engine/brush_state.h"
#include "engine/dab_painter.h"
#include "engine/pixel_surface.h"
#include "saver/saver_window.h"

namespace lumivane {

struct SaverProbe {
  static const PixelSurface& Surface(const Lumivane_S& saver) { return saver.Surface; }
  static const BrushState& Brush(const Lumivane_S& saver) { return saver.Painter.Brush; }
  static const DabPainter& Painter(const Lumivane_S& saver) { return saver.Painter; }
  static std::int32_t TickCount(const Lumivane_S& saver) { return saver.TickCount; }
  // Its timer stays off, so that the caller alone decides when a tick runs.
  static void StopTimer(Lumivane_S& saver) {
    if (saver.Timer1) saver.Timer1->SetEnabled(false);
  }
};

}  // namespace lumivane
