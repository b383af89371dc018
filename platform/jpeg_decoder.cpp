#include "platform/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

namespace lumivane::platform {

namespace {

// The library reports a fatal error by calling error_exit, which must not
// return; it jumps back to the decode call instead of ending the process.
struct ErrorManager {
  jpeg_error_mgr Base;
  std::jmp_buf Return;
};

[[noreturn]] void JumpBack(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  std::longjmp(manager->Return, 1);
}

void IgnoreMessage(j_common_ptr /*info*/) {}

// Everything between setjmp and the last library call lives outside this
// function's frame or is trivially destructible, so the jump skips no
// destructor.  Returns false on any fault of the file.
bool Decode(jpeg_decompress_struct& info, ErrorManager& errors, std::span<const std::uint8_t> file,
            DecodedImage& image, std::vector<std::uint8_t>& row) {
  info.err = jpeg_std_error(&errors.Base);
  errors.Base.error_exit = JumpBack;
  errors.Base.output_message = IgnoreMessage;
  if (setjmp(errors.Return) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_RGB;
  const std::int64_t pixels = std::int64_t{info.image_width} * info.image_height;
  if (info.image_width == 0 || info.image_height == 0 || pixels > kMaxDecodedPixels) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_start_decompress(&info);
  image.Width = static_cast<std::int32_t>(info.output_width);
  image.Height = static_cast<std::int32_t>(info.output_height);
  image.Pixels.assign(static_cast<std::size_t>(pixels), 0U);
  row.assign(static_cast<std::size_t>(info.output_width) * 3U, 0U);
  while (info.output_scanline < info.output_height) {
    const std::size_t y = info.output_scanline;
    JSAMPROW rows[1] = {row.data()};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
    std::uint32_t* out = image.Pixels.data() + y * info.output_width;
    for (std::size_t x = 0; x < info.output_width; ++x) {
      out[x] = std::uint32_t{row[3 * x]} << 16U | std::uint32_t{row[3 * x + 1]} << 8U |
               std::uint32_t{row[3 * x + 2]};
    }
  }
  // A file cut short is finished by the library with grey rows and a
  // warning; it is not the picture that was meant.
  const bool complete = info.output_scanline == info.output_height && errors.Base.num_warnings == 0;
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return complete;
}

}  // namespace

std::optional<DecodedImage> DecodeJpeg(std::span<const std::uint8_t> file) {
  if (file.empty()) return std::nullopt;
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  DecodedImage image;
  std::vector<std::uint8_t> row;
  if (!Decode(info, errors, file, image, row)) return std::nullopt;
  return image;
}

}  // namespace lumivane::platform
