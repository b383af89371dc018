/*
 * Builds a picture of width times height pixels, all holding kFreshPicturePattern until the
 * program paints them.
 */
#include "platform/fake/fake_picture.h"

namespace lumivane::platform::fake {

FakePicture::FakePicture(std::int32_t width, std::int32_t height)
    : width_(width),
      height_(height),
      bits_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
            kFreshPicturePattern) {}

}  // namespace lumivane::platform::fake
