#include "engine/changed_area.h"

#include <algorithm>
#include <limits>

namespace lumivane {

namespace {

std::int64_t Area(const SurfaceBox& box) noexcept {
  return std::int64_t{box.EndColumn - box.FirstColumn} * (box.EndRow - box.FirstRow);
}

SurfaceBox Union(const SurfaceBox& a, const SurfaceBox& b) noexcept {
  return {std::min(a.FirstColumn, b.FirstColumn), std::min(a.FirstRow, b.FirstRow),
          std::max(a.EndColumn, b.EndColumn), std::max(a.EndRow, b.EndRow)};
}

// What showing the union costs beyond showing both: negative or zero where
// they overlap enough that one box is no dearer than two.
std::int64_t JoinCost(const SurfaceBox& a, const SurfaceBox& b) noexcept {
  return Area(Union(a, b)) - Area(a) - Area(b);
}

}  // namespace

void NoteChangedBox(ChangedArea& area, SurfaceBox box) noexcept {
  if (area.Whole || box.FirstColumn >= box.EndColumn || box.FirstRow >= box.EndRow) return;
  // A joined box may now overlap another one: it is taken out and offered
  // again until no box is worth joining.
  for (bool joined = true; joined;) {
    joined = false;
    for (std::int32_t i = 0; i < area.Count; ++i) {
      auto& other = area.Boxes[static_cast<std::size_t>(i)];
      if (JoinCost(other, box) <= 0) {
        box = Union(other, box);
        other = area.Boxes[static_cast<std::size_t>(--area.Count)];
        joined = true;
        break;
      }
    }
  }
  if (area.Count < static_cast<std::int32_t>(kChangedBoxCapacity)) {
    area.Boxes[static_cast<std::size_t>(area.Count++)] = box;
    return;
  }
  std::size_t cheapest = 0;
  std::int64_t least = std::numeric_limits<std::int64_t>::max();
  for (std::size_t i = 0; i < kChangedBoxCapacity; ++i) {
    const std::int64_t cost = JoinCost(area.Boxes[i], box);
    if (cost < least) {
      least = cost;
      cheapest = i;
    }
  }
  area.Boxes[cheapest] = Union(area.Boxes[cheapest], box);
}

}  // namespace lumivane
