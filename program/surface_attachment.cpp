/*
 * Attaching settles which picture the target shows and binds the surface to its pixels; refreshing
 * turns the surface's record of changes into areas for the target to show. The binding views the
 * picture's own memory, so it must be renewed when the target's picture is replaced.
 */
#include "program/surface_attachment.h"

#include <array>
#include <cstdint>
#include <limits>
#include <utility>

#include "engine/numeric.h"

namespace lumivane {

void AttachSurface(platform::Platform& platform, platform::PictureTarget& target,
                   PixelSurface& surface) {
  const std::int32_t width = SaturateNearestInt32(target.ScaleWidth());
  const std::int32_t height = SaturateNearestInt32(target.ScaleHeight());
  // Multiplied in 64 bits: 65536 x 65536 would overflow 32 bits before the limit could reject it.
  const std::int64_t count = std::int64_t{width} * height;
  if (width < 1 || height < 1 || count > std::numeric_limits<std::int32_t>::max()) {
    (void)BindSurface(surface, {}, width, height);
    return;
  }
  platform::Picture* shown = target.CurrentPicture();
  if (shown == nullptr || shown->Width() != width || shown->Height() != height) {
    auto picture = platform.CreateSurfacePicture(width, height);
    if (!picture) {
      (void)BindSurface(surface, {}, width, height);
      return;
    }
    target.SetPicture(std::move(picture));
    // Ownership has moved to the target, so the picture is asked for again.
    shown = target.CurrentPicture();
  }
  if (shown == nullptr) {
    (void)BindSurface(surface, {}, width, height);
    return;
  }
  BackgroundBlocks background;
  if (const platform::Picture::BlockSource* source = shown->BackgroundSource()) {
    background = {source->Allocate, source->Release};
  }
  (void)BindSurface(surface, shown->Bits(), shown->Width(), shown->Height(), background);
}

void RefreshSurface(platform::PictureTarget& target, PixelSurface& surface) {
  ChangedArea& changes = surface.Changes;
  if (changes.Whole) {
    ClearChangedArea(changes);
    target.Refresh();
    return;
  }
  std::array<platform::ScreenRect, kChangedBoxCapacity> areas;
  const auto count = static_cast<std::size_t>(changes.Count);
  for (std::size_t k = 0; k < count; ++k) {
    // End rows are exclusive: at height 40, rows 2 to 5 become top 35 and bottom 38.
    const SurfaceBox& box = changes.Boxes[k];
    // Surface row r is screen row Height - 1 - r.
    areas[k] = {box.FirstColumn, surface.Height - box.EndRow, box.EndColumn,
                surface.Height - box.FirstRow};
  }
  // Clearing comes after the boxes and their count are copied.
  ClearChangedArea(changes);
  target.RefreshAreas(std::span(areas).first(count));
}

}  // namespace lumivane
