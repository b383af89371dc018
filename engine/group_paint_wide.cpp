// The 256-bit (AVX2) grouped row loops: group_paint.h's loops on
// vector_lanes.h's 256-bit lanes, sixteen columns at a time.  This file alone
// is built for AVX2; dab_painter.cpp calls it only where the processor runs
// it.  What it makes is its own (the loops' 256-bit instances) or built
// elsewhere (RampValueOf): no inline function that other files use is made
// here with AVX2 instructions for the linker to keep.
#include "engine/group_paint_wide.h"

#include "engine/group_paint.h"

namespace lumivane::group_paint {

bool WideVectorsAvailable() noexcept { return __builtin_cpu_supports("avx2") != 0; }

template <std::int32_t kKind, bool kRing, bool kLogSpans>
void PaintRowWide(const double* dxSquared, std::int32_t count, float dySquared,
                  const DabGeometry& g, std::uint32_t targetColour, std::uint8_t* rowBytes,
                  std::uint32_t* rowBackup) noexcept {
  PaintRow<lanes::Lanes256, kKind, kRing, kLogSpans>(
      dxSquared, count, dySquared, GroupBounds<lanes::Lanes256>(g), g, targetColour, rowBytes,
      rowBackup, &RampValueOf);
}

#define LUMIVANE_WIDE_ROWS(kind)                                                                   \
  template void PaintRowWide<kind, false, false>(const double*, std::int32_t, float,               \
                                                 const DabGeometry&, std::uint32_t, std::uint8_t*, \
                                                 std::uint32_t*) noexcept;                         \
  template void PaintRowWide<kind, false, true>(const double*, std::int32_t, float,                \
                                                const DabGeometry&, std::uint32_t, std::uint8_t*,  \
                                                std::uint32_t*) noexcept;                          \
  template void PaintRowWide<kind, true, false>(const double*, std::int32_t, float,                \
                                                const DabGeometry&, std::uint32_t, std::uint8_t*,  \
                                                std::uint32_t*) noexcept;                          \
  template void PaintRowWide<kind, true, true>(const double*, std::int32_t, float,                 \
                                               const DabGeometry&, std::uint32_t, std::uint8_t*,   \
                                               std::uint32_t*) noexcept;
LUMIVANE_WIDE_ROWS(kKindMix)
LUMIVANE_WIDE_ROWS(kKindHue)
LUMIVANE_WIDE_ROWS(kKindInvert)
#undef LUMIVANE_WIDE_ROWS

}  // namespace lumivane::group_paint
