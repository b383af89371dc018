#include "program/surface_attachment.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "engine/numeric.h"

namespace lumivane {

void AttachSurface(platform::Platform& platform, platform::PictureTarget& target,
                   PixelSurface& surface) {
  const std::int32_t width = SaturateNearestInt32(target.ScaleWidth());
  const std::int32_t height = SaturateNearestInt32(target.ScaleHeight());
  const std::int64_t count = std::int64_t{width} * height;
  if (width < 1 || height < 1 || count > std::numeric_limits<std::int32_t>::max()) {
    (void)BindSurface(surface, {}, width, height);
    return;
  }
  auto picture = platform.CreateSurfacePicture(width, height);
  if (!picture) {
    (void)BindSurface(surface, {}, width, height);
    return;
  }
  target.SetPicture(std::move(picture));
  platform::Picture* shown = target.CurrentPicture();
  if (shown == nullptr) {
    (void)BindSurface(surface, {}, width, height);
    return;
  }
  (void)BindSurface(surface, shown->Bits(), shown->Width(), shown->Height());
}

}  // namespace lumivane
