// The titles of the program's windows in a compositor's session, as other
// copies of the program see them, whichever desktop each runs on (the
// saver on the compositor's own surfaces, the dialog through XWayland).  A
// compositor tells a client nothing of other clients' windows, so each
// window of the program claims its title for as long as it lives: an
// advisory lock on a file of the session's runtime directory, one per
// compositor and title.  The system drops the lock when the window's claim
// goes or the process ends, however it ends, so a claim never outlives its
// window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane::platform {

class TitleClaim {
 public:
  TitleClaim() = default;
  ~TitleClaim();
  TitleClaim(TitleClaim&& other) noexcept;
  TitleClaim& operator=(TitleClaim&& other) noexcept;
  TitleClaim(const TitleClaim&) = delete;
  TitleClaim& operator=(const TitleClaim&) = delete;

  // Claims the title in the runtime directory for the compositor named
  // display; no claim where the directory cannot hold one (then no other
  // copy sees the window).
  [[nodiscard]] static TitleClaim Make(const std::string& runtimeDirectory,
                                       std::string_view display, std::string_view title);
  [[nodiscard]] bool Held() const noexcept { return fd_ >= 0; }

 private:
  explicit TitleClaim(int fd) noexcept : fd_(fd) {}
  int fd_ = -1;
};

// The compositor's session the process runs in: its runtime directory
// (XDG_RUNTIME_DIR) and the compositor's name (WAYLAND_DISPLAY); none where
// either is unset.
struct CompositorSession {
  std::string RuntimeDirectory;
  std::string Display;
};
[[nodiscard]] std::optional<CompositorSession> CompositorSessionOfEnvironment();

// The number that FindWindowByTitle answers for a window of another copy of
// the program that only a claim tells of: that it exists is all that is
// known of it.
inline constexpr std::int32_t kClaimedWindow = 0x7FFFFFFF;

// Whether a window of the program, in this process or another, holds the
// title on the compositor named display.
[[nodiscard]] bool TitleClaimed(const std::string& runtimeDirectory, std::string_view display,
                                std::string_view title);

// The claim's file for a compositor and title: the directory, then
// "lumivane-", the display's name where it is plain (letters, digits, '.',
// '-' and '_', 1 to 64 of them) or else its bytes in hex, '-', and the
// title's bytes in hex.
[[nodiscard]] std::string ClaimPath(const std::string& runtimeDirectory, std::string_view display,
                                    std::string_view title);

}  // namespace lumivane::platform
