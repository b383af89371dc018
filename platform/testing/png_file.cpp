/*
 * Writes a buffer of 32-bit pixels to a PNG file through libpng's simplified API, setting the
 * alpha on a copy so the caller's pixels stay unchanged.
 */
#include "platform/testing/png_file.h"

#include <png.h>

#include <cstddef>

namespace lumivane::platform::testing {

bool SavePng(const std::string& path, const std::vector<std::uint32_t>& pixels, int width,
             int height) {
  // The sign tests come first, since a negative width would become a huge size_t in the product.
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * height) {
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  // In little-endian memory 0xAARRGGBB lies as the bytes B, G, R, A.
  image.format = PNG_FORMAT_BGRA;
  // The fourth byte of each value is 0; written as an opaque picture.
  std::vector<std::uint32_t> opaque(pixels.begin(),
                                    pixels.begin() + static_cast<std::ptrdiff_t>(width) * height);
  for (auto& pixel : opaque) pixel |= 0xFF000000U;
  return png_image_write_to_file(&image, path.c_str(), 0, opaque.data(), width * 4, nullptr) != 0;
}

}  // namespace lumivane::platform::testing
