#include "tools/render/image_files.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace lumivane::render {

namespace {

[[nodiscard]] std::vector<std::uint8_t> RgbRows(const Still& still) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(still.Pixels.size() * 3U);
  for (const std::uint32_t value : still.Pixels) {
    rgb.push_back(static_cast<std::uint8_t>(value >> 16U));
    rgb.push_back(static_cast<std::uint8_t>(value >> 8U));
    rgb.push_back(static_cast<std::uint8_t>(value));
  }
  return rgb;
}

// The library's fatal errors jump back to the encode call instead of ending
// the process.
struct JpegErrors {
  jpeg_error_mgr Base;
  std::jmp_buf Return;
};

[[noreturn]] void JumpBack(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->Return, 1);
}

// Only trivially destructible values live in this frame between setjmp and
// the last library call, so the jump skips no destructor.
bool CompressJpeg(jpeg_compress_struct& info, JpegErrors& errors, const std::uint8_t* rgb,
                  std::uint32_t width, std::uint32_t height, int quality, unsigned char** out,
                  unsigned long* outSize) {
  info.err = jpeg_std_error(&errors.Base);
  errors.Base.error_exit = JumpBack;
  if (setjmp(errors.Return) != 0) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, out, outSize);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  info.optimize_coding = TRUE;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row[1] = {const_cast<std::uint8_t*>(rgb) +
                       static_cast<std::size_t>(info.next_scanline) * width * 3U};
    (void)jpeg_write_scanlines(&info, row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

[[nodiscard]] std::string SystemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

[[nodiscard]] bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodePng(const Still& still) {
  if (still.Width < 1 || still.Height < 1 ||
      still.Pixels.size() != static_cast<std::size_t>(still.Width) * still.Height) {
    return std::nullopt;
  }
  const std::vector<std::uint8_t> rgb = RgbRows(still);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(still.Width);
  image.height = static_cast<png_uint_32>(still.Height);
  image.format = PNG_FORMAT_RGB;
  // A first pass with no buffer asks for the size the file needs.
  png_alloc_size_t size = 0;
  if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  std::vector<std::uint8_t> file(size);
  if (png_image_write_to_memory(&image, file.data(), &size, 0, rgb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  file.resize(size);
  return file;
}

std::optional<std::vector<std::uint8_t>> EncodeJpeg(const Still& still, int quality) {
  if (quality < 1 || quality > 100 || still.Width < 1 || still.Height < 1 ||
      still.Pixels.size() != static_cast<std::size_t>(still.Width) * still.Height) {
    return std::nullopt;
  }
  const std::vector<std::uint8_t> rgb = RgbRows(still);
  jpeg_compress_struct info{};
  JpegErrors errors{};
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  const bool done = CompressJpeg(info, errors, rgb.data(), static_cast<std::uint32_t>(still.Width),
                                 static_cast<std::uint32_t>(still.Height), quality, &out, &outSize);
  std::optional<std::vector<std::uint8_t>> file;
  if (done && out != nullptr) file.emplace(out, out + outSize);
  // The library allocates the buffer with malloc; it is ours to free.
  std::free(out);
  return file;
}

std::string WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  if (path.empty()) return "no output file named";
  const std::size_t slash = path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return path + ": names a directory, not a file";
  // Hidden, beside the target, so that the rename stays on one file system.
  std::string temporary = directory + (slash == std::string::npos ? "/." : ".") + name + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return SystemError("cannot write " + path);
  // mkstemp makes the file private; the result gets what a new file gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  std::string failure;
  if (::fchmod(fd, 0666 & ~mask) != 0) {
    failure = SystemError("cannot set the permissions of " + path);
  } else if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
    failure = SystemError("cannot write " + path);
  }
  if (::close(fd) != 0 && failure.empty()) failure = SystemError("cannot write " + path);
  if (failure.empty() && ::rename(temporary.c_str(), path.c_str()) != 0) {
    failure = SystemError("cannot write " + path);
  }
  if (!failure.empty()) ::unlink(temporary.c_str());
  return failure;
}

}  // namespace lumivane::render
