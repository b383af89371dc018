/*
 * Turns a display and a title into the name of a lock file, and takes a lock on that file as the
 * sign that a window exists. Make and TitleClaimed both go through ClaimPath, so claimer and asker
 * meet at the same file. The claim lives in the open descriptor that TitleClaim owns. The file
 * stays behind when a claim ends, so its presence alone means nothing.
 */
#include "platform/title_claims.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace lumivane::platform {

namespace {

constexpr std::size_t kLongestPlainName = 64;

void AppendHex(std::string& text, std::string_view bytes) {
  constexpr char kDigits[] = "0123456789abcdef";
  for (const char byte : bytes) {
    // Without the cast, a byte such as 0xE3 could be negative and index outside kDigits; with it
    // the byte gives "e3".
    const auto value = static_cast<unsigned char>(byte);
    text.push_back(kDigits[value >> 4U]);
    text.push_back(kDigits[value & 0x0FU]);
  }
}

// '/' is not among the accepted characters, so a plain name cannot add a path component.
[[nodiscard]] bool PlainName(std::string_view name) noexcept {
  if (name.empty() || name.size() > kLongestPlainName || name == "." || name == "..") return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
  });
}

}  // namespace

std::string ClaimPath(const std::string& runtimeDirectory, std::string_view display,
                      std::string_view title) {
  std::string path = runtimeDirectory;
  path += "/lumivane-";
  if (PlainName(display)) {
    path += display;
  } else {
    AppendHex(path, display);
  }
  path.push_back('-');
  AppendHex(path, title);
  path += ".lock";
  return path;
}

std::optional<CompositorSession> CompositorSessionOfEnvironment() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* display = std::getenv("WAYLAND_DISPLAY");
  // A variable set to the empty string counts as unset.
  if (runtime == nullptr || *runtime == '\0' || display == nullptr || *display == '\0') {
    return std::nullopt;
  }
  return CompositorSession{runtime, display};
}

TitleClaim::~TitleClaim() {
  if (fd_ >= 0) close(fd_);
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
TitleClaim::TitleClaim(TitleClaim&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TitleClaim& TitleClaim::operator=(TitleClaim&& other) noexcept {
  if (this != &other) {
    // Closing gives up the old claim before the new one is taken over.
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

TitleClaim TitleClaim::Make(const std::string& runtimeDirectory, std::string_view display,
                            std::string_view title) {
  if (runtimeDirectory.empty()) return {};
  const std::string path = ClaimPath(runtimeDirectory, display, title);
  // A link planted in the directory is not followed.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return {};
  // Shared: two windows of one title (a second copy that raced this one)
  // both hold it, and both are seen.
  if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
    close(fd);
    return {};
  }
  return TitleClaim(fd);
}

bool TitleClaimed(const std::string& runtimeDirectory, std::string_view display,
                  std::string_view title) {
  if (runtimeDirectory.empty()) return false;
  const std::string path = ClaimPath(runtimeDirectory, display, title);
  // Without O_CREAT, asking leaves no file behind, and a missing file means no claim.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // A claim holds a shared lock, which an exclusive one cannot join.
  bool claimed = false;
  // flock locks belong to the open file, not the process, so this separate open also conflicts
  // with a claim made in the same process.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Other errors say nothing about a holder and count as unclaimed.
    claimed = errno == EWOULDBLOCK;
  } else {
    flock(fd, LOCK_UN);
  }
  close(fd);
  return claimed;
}

}  // namespace lumivane::platform
