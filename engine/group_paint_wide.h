// The 256-bit (AVX2) row loops, for processors that run them; see
// group_paint.h, whose 128-bit loops give the same bytes everywhere else.
// Built only where the compiler targets x86 (LUMIVANE_WIDE_VECTORS).
#pragma once

#include <cstdint>

#include "engine/dab_coverage.h"

namespace lumivane::group_paint {

// Whether this processor (and its system) runs AVX2.
[[nodiscard]] bool WideVectorsAvailable() noexcept;

// RampValue for the 256-bit loops' columns near a half, built with the rest
// of the engine (dab_painter.cpp).  The AVX2 file calls no inline function it
// shares with the others: the linker keeps one copy of such a function, and
// it must never be one built with AVX2 instructions.
[[nodiscard]] std::int32_t RampValueOf(bool inner, float d2,
                                       const dab_coverage::DabGeometry& g) noexcept;

// PaintRow with 256-bit vectors: columns 0 .. count - 1 of one row of a
// strip, dxSquared holding at least sixteen infinite values from count on;
// targetColour is the brush colour as a pixel value.
template <std::int32_t kKind, bool kRing, bool kLogSpans>
void PaintRowWide(const double* dxSquared, std::int32_t count, float dySquared,
                  const dab_coverage::DabGeometry& g, std::uint32_t targetColour,
                  std::uint8_t* rowBytes, std::uint32_t* rowBackup) noexcept;

}  // namespace lumivane::group_paint
