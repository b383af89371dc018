#include "tools/render/image_files.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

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

namespace {

// The named temporary file of a write in progress, removed by the signal
// handlers when the process is ended (Ctrl+C, a kill, a lost terminal, or
// the file-size limit) before it is in place.  Only async-signal-safe calls
// touch it from the handlers.
char pendingName[4096] = {};
volatile std::sig_atomic_t pendingSet = 0;

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

extern "C" void RemovePendingAndDie(int signal) {
  if (pendingSet != 0) ::unlink(pendingName);
  // The default action ends the process as the signal would have.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

// The handlers for the length of one write; the ones before come back
// after it.
class PendingCleanup {
 public:
  PendingCleanup() {
    struct sigaction action {};
    action.sa_handler = RemovePendingAndDie;
    sigemptyset(&action.sa_mask);
    for (const int signal : kCleanedSignals) sigaddset(&action.sa_mask, signal);
    for (std::size_t i = 0; i < std::size(kCleanedSignals); ++i) {
      ::sigaction(kCleanedSignals[i], &action, &previous_[i]);
      // An ignored signal stays ignored (nohup; SIGXFSZ ignored makes the
      // write fail with EFBIG, which removes the file as any failure does).
      if (previous_[i].sa_handler == SIG_IGN)
        ::sigaction(kCleanedSignals[i], &previous_[i], nullptr);
    }
  }
  ~PendingCleanup() {
    Forget();
    for (std::size_t i = 0; i < std::size(kCleanedSignals); ++i) {
      ::sigaction(kCleanedSignals[i], &previous_[i], nullptr);
    }
  }
  PendingCleanup(const PendingCleanup&) = delete;
  PendingCleanup& operator=(const PendingCleanup&) = delete;

  // Names the file to remove; false when the name is too long to keep.
  static bool Name(const std::string& name) {
    if (name.size() >= sizeof pendingName) return false;
    pendingSet = 0;
    std::memcpy(pendingName, name.c_str(), name.size() + 1);
    pendingSet = 1;
    return true;
  }
  static void Forget() { pendingSet = 0; }

 private:
  struct sigaction previous_[std::size(kCleanedSignals)]{};
};

// A name for a temporary file beside the target, hidden, not yet taken.
[[nodiscard]] std::string TemporaryName(const std::string& prefix, unsigned attempt) {
  static unsigned counter = 0;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const unsigned long mix = static_cast<unsigned long>(now.tv_nsec) ^
                            (static_cast<unsigned long>(::getpid()) << 20U) ^
                            (static_cast<unsigned long>(++counter) * 7919U) ^ attempt;
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%06lx", mix & 0xFFFFFFUL);
  return prefix + suffix;
}

// The write through an unnamed file of the target's directory (O_TMPFILE):
// while it is written nothing in the directory has a name, so a process
// that dies leaves nothing behind.  Once complete and on disk it gets a
// temporary name (linkat) that is at once renamed over the target.  Empty
// optional when the file system offers no unnamed files: the caller falls
// back to a named temporary file.
[[nodiscard]] std::optional<std::string> WriteThroughUnnamed(const std::string& directory,
                                                             const std::string& prefix,
                                                             const std::string& path,
                                                             std::span<const std::uint8_t> bytes) {
#ifdef O_TMPFILE
  // The mode is masked by the umask: the permissions a new file gets.
  const int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT) {
      // ENOENT: a kernel without O_TMPFILE sees O_DIRECTORY alone, or the
      // directory is missing, which the fallback reports.
      if (errno != ENOENT || ::access(directory.c_str(), F_OK) == 0) return std::nullopt;
    }
    return SystemError("cannot write " + path);
  }
  std::string failure;
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) failure = SystemError("cannot write " + path);
  if (failure.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    bool linked = false;
    for (unsigned attempt = 0; attempt < 100 && !linked; ++attempt) {
      const std::string temporary = TemporaryName(prefix, attempt);
      if (!PendingCleanup::Name(temporary)) {
        failure = path + ": the name is too long";
        break;
      }
      int result = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW);
      if (result != 0 && errno == ENOENT) {
        // No /proc: the descriptor itself, where the process may do that.
        result = ::linkat(fd, "", AT_FDCWD, temporary.c_str(), AT_EMPTY_PATH);
      }
      if (result != 0) {
        PendingCleanup::Forget();
        if (errno == EEXIST) continue;
        failure = SystemError("cannot write " + path);
        break;
      }
      linked = true;
      if (::rename(temporary.c_str(), path.c_str()) != 0) {
        failure = SystemError("cannot write " + path);
        ::unlink(temporary.c_str());
      }
      PendingCleanup::Forget();
    }
    if (!linked && failure.empty()) failure = "cannot write " + path + ": no free temporary name";
  }
  if (::close(fd) != 0 && failure.empty()) failure = SystemError("cannot write " + path);
  return failure;
#else
  (void)directory;
  (void)prefix;
  (void)path;
  (void)bytes;
  return std::nullopt;
#endif
}

// The write through a named temporary file beside the target, renamed over
// it when complete; removed on failure and by the signal handlers.
[[nodiscard]] std::string WriteThroughNamed(const std::string& prefix, const std::string& path,
                                            std::span<const std::uint8_t> bytes) {
  std::string temporary = prefix + ".XXXXXX";
  // Blocked while the file gets its name into the handlers' sight.
  sigset_t cleaned;
  sigset_t before;
  sigemptyset(&cleaned);
  for (const int signal : kCleanedSignals) sigaddset(&cleaned, signal);
  ::sigprocmask(SIG_BLOCK, &cleaned, &before);
  const int fd = ::mkstemp(temporary.data());
  const bool named = fd >= 0 && PendingCleanup::Name(temporary);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  if (fd < 0) return SystemError("cannot write " + path);
  if (!named) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return path + ": the name is too long";
  }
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
  PendingCleanup::Forget();
  return failure;
}

}  // namespace

std::string WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                                TemporaryFile how) {
  if (path.empty()) return "no output file named";
  const std::size_t slash = path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return path + ": names a directory, not a file";
  // Hidden, beside the target, so that the rename stays on one file system.
  const std::string prefix = directory + (slash == std::string::npos ? "/." : ".") + name;
  const PendingCleanup cleanup;
  if (how == TemporaryFile::UnnamedWhereOffered) {
    if (auto result = WriteThroughUnnamed(directory, prefix, path, bytes)) return *result;
  }
  return WriteThroughNamed(prefix, path, bytes);
}

}  // namespace lumivane::render
