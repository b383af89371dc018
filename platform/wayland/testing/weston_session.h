// Test support for a compositor that offers no layer surfaces: a headless
// weston of the test's own with XWayland, programs started on it as its
// user, and the X windows they show there.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/wayland/testing/compositor_session.h"

namespace lumivane::platform::wayland::testing {

struct WestonOptions {
  // The one headless output's size in pixels; XWayland's screen is as big.
  int Width = 800;
  int Height = 600;
};

// An X window as xwininfo tells of it: where it is on the screen, its size
// and whether it is mapped with all its ancestors.
struct XWindowState {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  bool Viewable = false;
};

// What a program printed, standard output and error together, and how it
// ended: its exit status, or -1 when a signal ended it.
struct RunResult {
  std::string Output;
  int ExitStatus = -1;
};

// weston 10 with the headless backend and XWayland, in a runtime folder of
// its own, run as an ordinary user (kSwayUser when the test runs as root):
// the X server admits only clients of weston's own user, so whatever the
// session starts runs as that user too, its clients (ClientRun) in the
// session's environment and no other.  It is Ready() once it listens on
// both displays; the log holds what XWayland prints too.  XWayland starts
// with the first X client.  Everything it started is ended, and the folder
// removed, when the object goes.
class WestonSession : public CompositorSession {
 public:
  explicit WestonSession(const WestonOptions& options = {});
  ~WestonSession() override;

  // The X display XWayland serves (":1").
  [[nodiscard]] const std::string& XDisplay() const noexcept { return xDisplay_; }
  // The "NAME=value" entries a client needs to reach both displays.
  [[nodiscard]] std::vector<std::string> Environment() const override;

  // Runs the program of the words (looked up on PATH) on the session to its
  // end, within kPatience; empty when it cannot be started or does not end
  // (it is killed then).
  [[nodiscard]] std::optional<RunResult> Run(const std::vector<std::string>& words) const;
  // The X window of the name, and the root window, whose size is the
  // screen's; empty when there is none.
  [[nodiscard]] std::optional<XWindowState> XWindow(const std::string& name) const;
  [[nodiscard]] std::optional<XWindowState> XScreen() const;

 private:
  [[nodiscard]] pid_t StartClient(std::vector<std::string> words,
                                  const std::vector<std::string>& extraEnvironment,
                                  int output) const override;
  [[nodiscard]] std::optional<XWindowState> WindowInfo(
      const std::vector<std::string>& choice) const;

  std::string xDisplay_;
  pid_t weston_ = -1;
};

}  // namespace lumivane::platform::wayland::testing
