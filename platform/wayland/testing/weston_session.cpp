#include "platform/wayland/testing/weston_session.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

namespace lumivane::platform::wayland::testing {

namespace {

using Clock = std::chrono::steady_clock;

// The programs the session runs as its user find one another here,
// whatever PATH the tests have.
constexpr const char* kUserPath = "PATH=/usr/local/bin:/usr/bin:/bin";

// The Wayland socket's name in the session's own runtime folder.
constexpr const char* kSocketName = "wayland-weston";

// What weston prints once XWayland's sockets listen, the display's number
// after it.
constexpr std::string_view kXListening = "xserver listening on display :";

// Waits for a child to end within the bound; its raw status, or empty.
std::optional<int> Reap(pid_t pid, std::chrono::milliseconds bound) {
  const auto deadline = Clock::now() + bound;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return 0;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  pointers.reserve(words.size() + 1);
  for (auto& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts the program of the words (looked up on PATH) with standard input
// from /dev/null and standard output and error to the descriptor; -1 when
// it cannot be started.
pid_t Spawn(std::vector<std::string> words, std::vector<std::string> environment, int output) {
  std::vector<char*> argv = Pointers(words);
  std::vector<char*> envp = Pointers(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output, 1);
  posix_spawn_file_actions_adddup2(&actions, output, 2);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv.front(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The whole of what a descriptor of a file holds, whatever its offset.
std::string ReadAll(int descriptor) {
  std::string text;
  if (descriptor < 0) return text;
  char buffer[4096];
  for (off_t at = 0;;) {
    const ssize_t got = pread(descriptor, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
  return text;
}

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

WestonSession::WestonSession(const WestonOptions& options) {
  // XWayland admits only weston's own user: as root, both run as a user of
  // their own, which can reach the folder under /tmp whatever TMPDIR the
  // tests have.
  uid_ = getuid();
  gid_ = getgid();
  if (const passwd* user = getpwuid(uid_)) home_ = user->pw_dir;
  if (uid_ == 0) {
    const passwd* user = getpwnam(kSwayUser);
    if (user == nullptr) {
      why_ = std::string("weston is not run as root here, and there is no user ") + kSwayUser +
             " to run it as (useradd --create-home " + kSwayUser + ")";
      return;
    }
    uid_ = user->pw_uid;
    gid_ = user->pw_gid;
    home_ = user->pw_dir;
  }
  std::string folder = "/tmp/lumivane-weston-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr || chown(folder.c_str(), uid_, gid_) != 0) {
    why_ = "no runtime folder";
    return;
  }
  runtimeDir_ = folder;
  logPath_ = runtimeDir_ + "/weston.log";

  // No configuration of the user's, and no blanking however long the test
  // takes.
  weston_ = SpawnAsUser(
      {"weston", "--backend=headless-backend.so", "--xwayland", "--no-config",
       std::string("--socket=") + kSocketName, "--width=" + std::to_string(options.Width),
       "--height=" + std::to_string(options.Height), "--idle-time=0"},
      {"XDG_RUNTIME_DIR=" + runtimeDir_}, -1);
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
  if (weston_ > 0) {
    // weston ends XWayland and the clients of its own with it.
    kill(weston_, SIGTERM);
    if (!Reap(weston_, kPatience)) {
      kill(weston_, SIGKILL);
      (void)Reap(weston_, kPatience);
    }
  }
  if (!runtimeDir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(runtimeDir_, ignored);
  }
}

pid_t WestonSession::SpawnAsUser(const std::vector<std::string>& words,
                                 const std::vector<std::string>& environment, int output) const {
  // Ended with the test, however the test ends.
  std::vector<std::string> line = {"setpriv", "--pdeathsig=KILL"};
  if (getuid() == 0) {
    line.insert(line.end(), {"--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
                             "--clear-groups"});
  }
  line.emplace_back("--");
  line.insert(line.end(), words.begin(), words.end());
  std::vector<std::string> entries = {"HOME=" + home_, kUserPath, "LANG=C.UTF-8"};
  entries.insert(entries.end(), environment.begin(), environment.end());
  if (output >= 0) return Spawn(std::move(line), std::move(entries), output);
  const int log = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log < 0) return -1;
  const pid_t pid = Spawn(std::move(line), std::move(entries), log);
  close(log);
  return pid;
}

std::string WestonSession::Log() const {
  return logPath_.empty() ? std::string{} : ReadFile(logPath_);
}

std::vector<std::string> WestonSession::Environment() const {
  return {"XDG_RUNTIME_DIR=" + runtimeDir_, "WAYLAND_DISPLAY=" + displayName_,
          "DISPLAY=" + xDisplay_};
}

std::optional<RunResult> WestonSession::Run(const std::vector<std::string>& words) const {
  if (!ready_ || words.empty()) return std::nullopt;
  WestonClientRun run(*this, words.front(), {words.begin() + 1, words.end()});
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

WestonClientRun::WestonClientRun(const WestonSession& session, const std::string& program,
                                 const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& extraEnvironment) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment = session.Environment();
  environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
  output_ = memfd_create("client-output", MFD_CLOEXEC);
  if (output_ >= 0) pid_ = session.SpawnAsUser(words, environment, output_);
}

WestonClientRun::~WestonClientRun() {
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    (void)Reap(pid_, kPatience);
  }
  if (output_ >= 0) close(output_);
}

std::optional<int> WestonClientRun::WaitForExit(std::chrono::milliseconds bound) {
  if (pid_ <= 0) return -1;
  if (!status_) {
    const auto raw = Reap(pid_, bound);
    if (!raw) return std::nullopt;
    status_ = WIFEXITED(*raw) ? WEXITSTATUS(*raw) : -1;
  }
  return status_;
}

bool WestonClientRun::Running() { return !WaitForExit(std::chrono::milliseconds(0)); }

std::string WestonClientRun::Output() const { return ReadAll(output_); }

}  // namespace lumivane::platform::wayland::testing
