/*
 * Decodes JPEG bytes held in memory into packed red, green and blue values through libjpeg.
 * DecodeJpeg owns the image and the row buffer and lends them to Decode, which reads one row at a
 * time and turns a fatal library error into false. Every way out of Decode destroys the
 * decompressor first.
 */
#include "jpeg_image.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>

namespace lumivane::platform::x11 {

namespace {

// libjpeg reports a fatal error through error_exit, which must not return;
// it jumps back to the decoder's set-up point.
struct ErrorManager {
  // Must stay the first member: libjpeg keeps only a pointer to Base, and LeaveDecoder casts it
  // back to the whole ErrorManager.
  jpeg_error_mgr Base;
  std::jmp_buf Resume;
};

void LeaveDecoder(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  std::longjmp(manager->Resume, 1);
}

void IgnoreMessage(j_common_ptr /*info*/) {}

// Everything with a destructor lives in the caller, so that the jump back
// skips none.
bool Decode(std::span<const std::uint8_t> bytes, DecodedImage& image,
            std::vector<std::uint8_t>& row) {
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  info.err = jpeg_std_error(&errors.Base);
  errors.Base.error_exit = LeaveDecoder;
  errors.Base.output_message = IgnoreMessage;
  // Set before jpeg_create_decompress, which can fail itself; info is zeroed, so destroying it
  // then finds nothing to free.
  if (setjmp(errors.Resume) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Makes the library expand greyscale to three components as well.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const auto width = static_cast<std::int32_t>(info.output_width);
  const auto height = static_cast<std::int32_t>(info.output_height);
  // Checked before the pixels are allocated, which bounds them to 8192 * 8192 values of four
  // bytes, 256 MiB.
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide ||
      info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  image.Width = width;
  image.Height = height;
  image.Pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  row.assign(static_cast<std::size_t>(width) * 3, 0);
  while (info.output_scanline < info.output_height) {
    // Taken before the read, which moves output_scanline on.
    const auto y = static_cast<std::size_t>(info.output_scanline);
    JSAMPROW rows[1] = {row.data()};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
    for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
      // Red 255, green 128, blue 0 becomes 0xFF8000.
      image.Pixels[y * static_cast<std::size_t>(width) + x] = std::uint32_t{row[3 * x]} << 16U |
                                                              std::uint32_t{row[3 * x + 1]} << 8U |
                                                              std::uint32_t{row[3 * x + 2]};
    }
  }
  const bool complete = info.output_scanline == info.output_height;
  if (complete) jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return complete;
}

}  // namespace

std::optional<DecodedImage> DecodeJpeg(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  DecodedImage image;
  std::vector<std::uint8_t> row;
  if (!Decode(bytes, image, row)) return std::nullopt;
  return image;
}

}  // namespace lumivane::platform::x11
