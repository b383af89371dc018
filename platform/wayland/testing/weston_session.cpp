#include "platform/wayland/testing/weston_session.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace lumivane::platform::wayland::testing {

namespace {

// The Wayland socket's name in the session's own runtime folder.
constexpr const char* kSocketName = "wayland-weston";

// What weston prints once XWayland's sockets listen, the display's number
// after it.
constexpr std::string_view kXListening = "xserver listening on display :";

// The number after the first "label" in xwininfo's text; empty when there
// is none.
std::optional<int> NumberAfter(std::string_view text, std::string_view label) {
  const std::size_t at = text.find(label);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string rest(text.substr(at + label.size(), 16));
  char* end = nullptr;
  const long value = std::strtol(rest.c_str(), &end, 10);
  if (end == rest.c_str()) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

WestonSession::WestonSession(const WestonOptions& options)
    : CompositorSession("weston", "weston is not run as root here") {
  if (runtimeDir_.empty()) return;

  // No configuration of the user's, and no blanking however long the test
  // takes.
  weston_ = SpawnAsUser(
      {"weston", "--backend=headless-backend.so", "--xwayland", "--no-config",
       std::string("--socket=") + kSocketName, "--width=" + std::to_string(options.Width),
       "--height=" + std::to_string(options.Height), "--idle-time=0"},
      {"XDG_RUNTIME_DIR=" + runtimeDir_});
  if (weston_ < 0) {
    why_ = "weston cannot be started (not installed? run scripts/setup-deps.sh)";
    return;
  }
  // Both sockets once it listens: its own, and the X display's it tells.
  const bool listening = WaitUntil([&] {
    int status = 0;
    if (waitpid(weston_, &status, WNOHANG) == weston_) {
      weston_ = -1;
      return true;
    }
    std::error_code error;
    if (!std::filesystem::is_socket(runtimeDir_ + "/" + kSocketName, error)) return false;
    const auto number = NumberAfter(Log(), kXListening);
    if (!number) return false;
    xDisplay_ = std::string(":").append(std::to_string(*number));
    return true;
  });
  if (weston_ < 0 || !listening) {
    why_ = "weston did not come up with XWayland; it printed:\n" + Log();
    return;
  }
  displayName_ = kSocketName;
  ready_ = true;
}

WestonSession::~WestonSession() {
  // weston ends XWayland and the clients of its own with it.
  Stop(weston_);
}

std::vector<std::string> WestonSession::Environment() const {
  return {"XDG_RUNTIME_DIR=" + runtimeDir_, "WAYLAND_DISPLAY=" + displayName_,
          "DISPLAY=" + xDisplay_};
}

std::optional<RunResult> WestonSession::Run(const std::vector<std::string>& words) const {
  if (!ready_ || words.empty()) return std::nullopt;
  ClientRun run(*this, words.front(), {words.begin() + 1, words.end()});
  const auto status = run.WaitForExit();
  if (!run.Started() || !status) return std::nullopt;
  return RunResult{run.Output(), *status};
}

std::optional<XWindowState> WestonSession::XWindow(const std::string& name) const {
  return WindowInfo({"-name", name});
}

std::optional<XWindowState> WestonSession::XScreen() const { return WindowInfo({"-root"}); }

std::optional<XWindowState> WestonSession::WindowInfo(
    const std::vector<std::string>& choice) const {
  std::vector<std::string> words = {"xwininfo"};
  words.insert(words.end(), choice.begin(), choice.end());
  const auto answer = Run(words);
  if (!answer || answer->ExitStatus != 0) return std::nullopt;
  const std::string& text = answer->Output;
  const auto x = NumberAfter(text, "Absolute upper-left X:");
  const auto y = NumberAfter(text, "Absolute upper-left Y:");
  const auto width = NumberAfter(text, "Width:");
  const auto height = NumberAfter(text, "Height:");
  if (!x || !y || !width || !height) return std::nullopt;
  return XWindowState{*x, *y, *width, *height,
                      text.find("Map State: IsViewable") != std::string::npos};
}

pid_t WestonSession::StartClient(std::vector<std::string> words,
                                 const std::vector<std::string>& extraEnvironment,
                                 int output) const {
  // As the session's user, whose clients alone XWayland admits, in the
  // session's environment with the extra entries.
  if (output < 0) return -1;
  std::vector<std::string> environment = Environment();
  environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
  return SpawnAsUser(words, environment, output);
}

}  // namespace lumivane::platform::wayland::testing
