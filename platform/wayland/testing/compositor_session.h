// Test support that the Wayland desktop's compositor sessions share: the
// ordinary user a compositor runs as, a runtime folder of its own, the
// programs started there as that user, and the clients run on a session.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane::platform::wayland::testing {

// A generous bound for what should happen "at once": long enough for a
// loaded machine and a sanitized build, short enough that a hang fails.
inline constexpr std::chrono::milliseconds kPatience{10'000};

// sway refuses to run as root, and XWayland admits only weston's own user:
// a test run as root runs the compositor, and what it starts, as this user.
inline constexpr const char* kSwayUser = "lumivane-host-test";

// Waits until the condition holds or the bound passes; whether it held.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = kPatience);

// Waits for a child to end within the bound; its raw status, or empty.
std::optional<int> Reap(pid_t pid, std::chrono::milliseconds bound);
// Ends a child: asks it to (SIGTERM), and kills it (SIGKILL) when it has
// not ended within kPatience; the pid is -1 after.
void Stop(pid_t& pid);
// Starts the program of the words (looked up on PATH) with exactly the
// environment given, standard input from /dev/null and standard output and
// error to the descriptors, or to /dev/null for -1; -1 when it cannot be
// started.
pid_t Spawn(std::vector<std::string> words, std::vector<std::string> environment, int output,
            int errors);

// What a headless compositor of the test's own has, whichever it is: an
// ordinary user it runs as (the test's own, or kSwayUser when the test runs
// as root), a runtime folder under /tmp owned by that user, which no other
// compositor shares and which it can reach whatever TMPDIR the tests have,
// and a log there of what it prints.  The subclass starts the compositor
// and ends what it started; the folder is removed after.
class CompositorSession {
 public:
  CompositorSession(const CompositorSession&) = delete;
  CompositorSession& operator=(const CompositorSession&) = delete;

  // Whether it came up and answers; Why() says what went wrong.
  [[nodiscard]] bool Ready() const noexcept { return ready_; }
  [[nodiscard]] const std::string& Why() const noexcept { return why_; }
  // What the compositor, and the programs the session started as its user,
  // have printed, for a failed test's message.
  [[nodiscard]] std::string Log() const;

  // The runtime folder (XDG_RUNTIME_DIR) and the socket's name in it
  // (WAYLAND_DISPLAY).
  [[nodiscard]] const std::string& RuntimeDir() const noexcept { return runtimeDir_; }
  [[nodiscard]] const std::string& DisplayName() const noexcept { return displayName_; }
  // The "NAME=value" entries a client needs to reach the compositor; of the
  // Wayland display alone here.
  [[nodiscard]] virtual std::vector<std::string> Environment() const;

 protected:
  // The user and the folder for the compositor of the name ("sway": the
  // folder lumivane-sway-XXXXXX, the log sway.log in it).  The refusal says
  // why root will not do ("sway refuses to run as root"), for Why() when
  // there is no user to run it as; RuntimeDir() is empty when either is
  // missing.
  CompositorSession(const std::string& name, std::string_view refusal);
  virtual ~CompositorSession();

  // The process of the words as the compositor's user, in a clean
  // environment of the entries given, printing to the descriptor (the log
  // for -1).
  [[nodiscard]] pid_t SpawnAsUser(const std::vector<std::string>& words,
                                  const std::vector<std::string>& environment,
                                  int output = -1) const;

  bool ready_ = false;
  std::string why_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::string home_;
  std::string runtimeDir_;
  std::string displayName_;
  std::string logPath_;

 private:
  friend class ClientRun;

  // The client of the words on the session, with the extra entries in its
  // environment, printing to the descriptor; -1 when it cannot be started.
  // As whom it runs, and what more its environment holds, is the
  // compositor's to say.
  [[nodiscard]] virtual pid_t StartClient(std::vector<std::string> words,
                                          const std::vector<std::string>& extraEnvironment,
                                          int output) const = 0;
};

// A client program started on the session with the given arguments and
// the extra entries in its environment, as the session starts its clients
// (SwaySession and WestonSession say how); what it prints, standard output
// and error together, is kept.
class ClientRun {
 public:
  ClientRun(const CompositorSession& session, const std::string& program,
            const std::vector<std::string>& arguments,
            const std::vector<std::string>& extraEnvironment = {});
  ~ClientRun();  // a program still running is killed
  ClientRun(const ClientRun&) = delete;
  ClientRun& operator=(const ClientRun&) = delete;

  [[nodiscard]] bool Started() const noexcept { return pid_ > 0; }
  [[nodiscard]] pid_t Pid() const noexcept { return pid_; }
  // The exit status once the program has ended within the bound; -1 when it
  // was ended by a signal; empty while it still runs.
  std::optional<int> WaitForExit(std::chrono::milliseconds bound = kPatience);
  [[nodiscard]] bool Running();
  // What it has printed so far.
  [[nodiscard]] std::string Output() const;
  // Waits until what it printed holds the text; whether it did.
  [[nodiscard]] bool WaitForOutput(const std::string& text,
                                   std::chrono::milliseconds bound = kPatience) const;

 private:
  pid_t pid_ = -1;
  int output_ = -1;  // an anonymous file
  std::optional<int> status_;
};

}  // namespace lumivane::platform::wayland::testing
