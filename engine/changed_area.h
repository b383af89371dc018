// ChangedArea: where a surface's pixels have changed since someone last
// looked, so that a window shows just those pixels again.
//
// The record is a few boxes, or the whole surface.  It may say more than
// what changed (a box of a dab covers pixels the dab left as they were), but
// never less.  It holds a fixed number of boxes and never allocates: boxes
// that overlap are joined as they come, and when the list is full a new box
// is joined to the one it grows least.
#pragma once

#include <array>
#include <cstdint>

namespace lumivane {

// Columns FirstColumn .. EndColumn - 1 of the surface's rows FirstRow ..
// EndRow - 1, counted as the surface counts them (row 0 at the bottom).
struct SurfaceBox {
  std::int32_t FirstColumn = 0;
  std::int32_t FirstRow = 0;
  std::int32_t EndColumn = 0;
  std::int32_t EndRow = 0;

  friend bool operator==(const SurfaceBox&, const SurfaceBox&) = default;
};

inline constexpr std::size_t kChangedBoxCapacity = 64;

struct ChangedArea {
  bool Whole = false;  // every pixel may have changed; Boxes mean nothing
  std::int32_t Count = 0;
  std::array<SurfaceBox, kChangedBoxCapacity> Boxes{};
};

// Adds a box to the record.  An empty box (no column or no row) adds
// nothing.  Callers clip boxes to the surface first.
void NoteChangedBox(ChangedArea& area, SurfaceBox box) noexcept;

// Every pixel counts as changed.
inline void NoteWholeChanged(ChangedArea& area) noexcept {
  area.Whole = true;
  area.Count = 0;
}

// Nothing has changed since now.
inline void ClearChangedArea(ChangedArea& area) noexcept {
  area.Whole = false;
  area.Count = 0;
}

}  // namespace lumivane
