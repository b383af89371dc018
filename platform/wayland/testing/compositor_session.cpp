/*
 * Runs child processes for the compositor tests and polls them against deadlines. The session's
 * constructor picks the user, then makes the runtime folder; a step that fails leaves its reason
 * in why_ and an empty runtimeDir_, which a subclass checks before going on. Programs then go
 * through SpawnAsUser, which wraps them in setpriv and hands them to Spawn. A ClientRun has the
 * session start its client, collects the output in a memory file and remembers the exit status,
 * since a child can be reaped just once.
 */
#include "platform/wayland/testing/compositor_session.h"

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
#include <thread>

namespace lumivane::platform::wayland::testing {

namespace {

using Clock = std::chrono::steady_clock;

// The programs the session runs as the compositor's user find one another
// here, whatever PATH the tests have.
constexpr const char* kUserPath = "PATH=/usr/local/bin:/usr/bin:/bin";

// The pointers lead into the strings of words, so the vector must stay alive and unchanged while
// they are in use. The null at the end is how exec finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  pointers.reserve(words.size() + 1);
  for (auto& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

// The condition is tested before the clock, so it runs at least once, even with a bound of 0. A
// condition that is itself slow can overrun the bound.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
  const auto deadline = Clock::now() + bound;
  for (;;) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::optional<int> Reap(pid_t pid, std::chrono::milliseconds bound) {
  const auto deadline = Clock::now() + bound;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    // With no such child left to wait for, there is nothing to wait out: it counts as ended, with
    // status 0.
    if (done < 0 && errno != EINTR) return 0;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void Stop(pid_t& pid) {
  // kill() takes 0 as the caller's process group and -1 as all processes it may signal, so neither
  // may get through.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (!Reap(pid, kPatience)) {
    kill(pid, SIGKILL);
    (void)Reap(pid, kPatience);
  }
  pid = -1;
}

pid_t Spawn(std::vector<std::string> words, std::vector<std::string> environment, int output,
            int errors) {
  std::vector<char*> argv = Pointers(words);
  std::vector<char*> envp = Pointers(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (output >= 0) {
    // The copy made by dup2 lacks the close-on-exec flag, so a descriptor opened with O_CLOEXEC
    // still reaches the program as its output.
    posix_spawn_file_actions_adddup2(&actions, output, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  if (errors >= 0) {
    posix_spawn_file_actions_adddup2(&actions, errors, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = -1;
  // The lookup uses the PATH of the test, not the one in envp.
  const int spawned = posix_spawnp(&pid, argv.front(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

CompositorSession::CompositorSession(const std::string& name, std::string_view refusal) {
  uid_ = getuid();
  gid_ = getgid();
  if (const passwd* user = getpwuid(uid_)) home_ = user->pw_dir;
  if (uid_ == 0) {
    const passwd* user = getpwnam(kSwayUser);
    if (user == nullptr) {
      why_ = std::string(refusal) + ", and there is no user " + kSwayUser +
             " to run it as (useradd --create-home " + kSwayUser + ")";
      return;
    }
    uid_ = user->pw_uid;
    gid_ = user->pw_gid;
    home_ = user->pw_dir;
  }
  std::string folder = "/tmp/lumivane-" + name + "-XXXXXX";
  // mkdtemp has by now written the real name over the X's in folder, so chown gets the finished
  // path.
  if (mkdtemp(folder.data()) == nullptr || chown(folder.c_str(), uid_, gid_) != 0) {
    why_ = "no runtime folder";
    return;
  }
  runtimeDir_ = folder;
  logPath_ = runtimeDir_ + "/" + name + ".log";
}

CompositorSession::~CompositorSession() {
  // The subclass's destructor has run before this, so what it stops there no longer uses the
  // folder. The error code keeps a failed removal from throwing.
  if (!runtimeDir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(runtimeDir_, ignored);
  }
}

std::string CompositorSession::Log() const {
  return logPath_.empty() ? std::string{} : ReadFile(logPath_);
}

std::vector<std::string> CompositorSession::Environment() const {
  return {"XDG_RUNTIME_DIR=" + runtimeDir_, "WAYLAND_DISPLAY=" + displayName_};
}

pid_t CompositorSession::SpawnAsUser(const std::vector<std::string>& words,
                                     const std::vector<std::string>& environment,
                                     int output) const {
  // Ended with the test, however the test ends.
  std::vector<std::string> line = {"setpriv", "--pdeathsig=KILL"};
  if (getuid() == 0) {
    line.insert(line.end(), {"--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
                             "--clear-groups"});
  }
  // Ends setpriv's own options, so that one like "-c" among the words goes to the program.
  line.emplace_back("--");
  line.insert(line.end(), words.begin(), words.end());
  std::vector<std::string> entries = {"HOME=" + home_, kUserPath, "LANG=C.UTF-8"};
  entries.insert(entries.end(), environment.begin(), environment.end());
  if (output >= 0) return Spawn(std::move(line), std::move(entries), output, output);
  // Without a log to print to, it prints to nowhere.
  const int log = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  // The log is opened by the test's process and inherited. O_APPEND lets several programs, each
  // with a descriptor of its own, add to it without overwriting one another.
  const pid_t pid = Spawn(std::move(line), std::move(entries), log, log);
  if (log >= 0) close(log);
  return pid;
}

ClientRun::ClientRun(const CompositorSession& session, const std::string& program,
                     const std::vector<std::string>& arguments,
                     const std::vector<std::string>& extraEnvironment) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // Unlike a pipe, the memory file does not fill up and block a client whose output nobody is
  // reading yet.
  output_ = memfd_create("client-output", MFD_CLOEXEC);
  pid_ = session.StartClient(std::move(words), extraEnvironment, output_);
}

ClientRun::~ClientRun() {
  // Once status_ is set the child is reaped and its pid may belong to another process, so it must
  // not be signalled.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    (void)Reap(pid_, kPatience);
  }
  if (output_ >= 0) close(output_);
}

std::optional<int> ClientRun::WaitForExit(std::chrono::milliseconds bound) {
  if (pid_ <= 0) return -1;
  if (!status_) {
    const auto raw = Reap(pid_, bound);
    if (!raw) return std::nullopt;
    // A program that calls exit(2) gives 2 here; one ended by SIGKILL gives -1.
    status_ = WIFEXITED(*raw) ? WEXITSTATUS(*raw) : -1;
  }
  return status_;
}

// A bound of 0 polls once. This may reap the child and store its status, so it is not const; a
// client that never started counts as not running.
bool ClientRun::Running() { return !WaitForExit(std::chrono::milliseconds(0)); }

std::string ClientRun::Output() const {
  std::string text;
  if (output_ < 0) return text;
  char buffer[4096];
  for (off_t at = 0;;) {
    // The client writes through the same file offset, so read() would move the place where it
    // writes next; pread leaves it alone. For 5000 bytes the rounds get 4096, 904 and then 0,
    // which ends the loop.
    const ssize_t got = pread(output_, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
  return text;
}

bool ClientRun::WaitForOutput(const std::string& text, std::chrono::milliseconds bound) const {
  // The whole output is searched afresh each round, so a text printed in several pieces is still
  // found. A client that ends without printing it is waited for until the bound.
  return WaitUntil([&] { return Output().find(text) != std::string::npos; }, bound);
}

}  // namespace lumivane::platform::wayland::testing
