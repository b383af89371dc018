// Test support for a compositor that offers no layer surfaces: a headless
// weston of the test's own with XWayland, programs started on it as its
// user, and the X windows they show there.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/wayland/testing/sway_session.h"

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
// session starts runs as that user too.  XWayland starts with the first X
// client.  Everything it started is ended, and the folder removed, when the
// object goes.
class WestonSession {
 public:
  explicit WestonSession(const WestonOptions& options = {});
  ~WestonSession();
  WestonSession(const WestonSession&) = delete;
  WestonSession& operator=(const WestonSession&) = delete;

  // Whether it came up and listens on both displays; Why() says what went
  // wrong.
  [[nodiscard]] bool Ready() const noexcept { return ready_; }
  [[nodiscard]] const std::string& Why() const noexcept { return why_; }
  // What weston and XWayland have printed, for a failed test's message.
  [[nodiscard]] std::string Log() const;

  // The Wayland socket's name in the runtime folder (WAYLAND_DISPLAY) and
  // the X display XWayland serves (":1").
  [[nodiscard]] const std::string& DisplayName() const noexcept { return displayName_; }
  [[nodiscard]] const std::string& XDisplay() const noexcept { return xDisplay_; }
  // The "NAME=value" entries a client needs to reach both.
  [[nodiscard]] std::vector<std::string> Environment() const;

  // Runs the program of the words (looked up on PATH) on the session to its
  // end, within kPatience; empty when it cannot be started or does not end
  // (it is killed then).
  [[nodiscard]] std::optional<RunResult> Run(const std::vector<std::string>& words) const;
  // The X window of the name, and the root window, whose size is the
  // screen's; empty when there is none.
  [[nodiscard]] std::optional<XWindowState> XWindow(const std::string& name) const;
  [[nodiscard]] std::optional<XWindowState> XScreen() const;

 private:
  friend class WestonClientRun;

  // The process of the words as the session's user, in a clean environment
  // of the entries given, printing to the descriptor (the log for -1).
  [[nodiscard]] pid_t SpawnAsUser(const std::vector<std::string>& words,
                                  const std::vector<std::string>& environment, int output) const;
  [[nodiscard]] std::optional<XWindowState> WindowInfo(
      const std::vector<std::string>& choice) const;

  bool ready_ = false;
  std::string why_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::string home_;
  std::string runtimeDir_;
  std::string displayName_;
  std::string xDisplay_;
  std::string logPath_;
  pid_t weston_ = -1;
};

// A client program started on the session as its user with the given
// arguments and the session's environment with the extra entries; what it
// prints, standard output and error together, is kept.
class WestonClientRun {
 public:
  WestonClientRun(const WestonSession& session, const std::string& program,
                  const std::vector<std::string>& arguments,
                  const std::vector<std::string>& extraEnvironment = {});
  ~WestonClientRun();  // a program still running is killed
  WestonClientRun(const WestonClientRun&) = delete;
  WestonClientRun& operator=(const WestonClientRun&) = delete;

  [[nodiscard]] bool Started() const noexcept { return pid_ > 0; }
  [[nodiscard]] pid_t Pid() const noexcept { return pid_; }
  // The exit status once the program has ended within the bound; -1 when it
  // was ended by a signal; empty while it still runs.
  std::optional<int> WaitForExit(std::chrono::milliseconds bound = kPatience);
  [[nodiscard]] bool Running();
  // What it has printed so far.
  [[nodiscard]] std::string Output() const;

 private:
  pid_t pid_ = -1;
  int output_ = -1;  // an anonymous file
  std::optional<int> status_;
};

}  // namespace lumivane::platform::wayland::testing
