// Test support for the Wayland desktop: a headless sway of the test's own,
// outputs added to it and taken away as monitors are, programs started on it
// as child processes, and looking at and driving it as a user would.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/wayland/testing/vnc_input.h"

namespace lumivane::platform::wayland::testing {

// A generous bound for what should happen "at once": long enough for a
// loaded machine and a sanitized build, short enough that a hang fails.
inline constexpr std::chrono::milliseconds kPatience{10'000};

// sway refuses to run as root: a test run as root runs it as this user.
inline constexpr const char* kSwayUser = "lumivane-host-test";

struct SwayOptions {
  // HEADLESS-1, the output there always is: its size in pixels at scale 1,
  // at (0, 0) of the layout.
  int Width = 800;
  int Height = 600;
  // A swaybar along the top of HEADLESS-1, with a clock, as a desktop's
  // panel.
  bool TopBar = false;
  // Outputs that AddOutput adds can be taken away again, as a monitor is
  // unplugged.  sway 1.7 cannot turn off or remove a headless output, so
  // these are windows of a second sway of the session's own, which nobody
  // sees (named WL-1, WL-2, ...; their mode has no refresh rate); without
  // this they are headless (HEADLESS-2, ...) and stay until the end.
  bool RemovableOutputs = true;
};

// Where an output stands, as sway reports it: the layout in logical pixels,
// the mode in device pixels.
struct OutputState {
  std::string Name;
  int X = 0;
  int Y = 0;
  int Width = 0;  // logical
  int Height = 0;
  int DeviceWidth = 0;
  int DeviceHeight = 0;
  double Scale = 1.0;
  bool Active = false;
};

// sway with the headless backend and the pixman renderer, in a runtime
// folder of its own that no other compositor shares, with no input devices
// until StartInput.  Everything it started is ended, and the folder
// removed, when the object goes.
class SwaySession {
 public:
  explicit SwaySession(const SwayOptions& options = {});
  ~SwaySession();
  SwaySession(const SwaySession&) = delete;
  SwaySession& operator=(const SwaySession&) = delete;

  // Whether it came up and answers; Why() says what went wrong.
  [[nodiscard]] bool Ready() const noexcept { return ready_; }
  [[nodiscard]] const std::string& Why() const noexcept { return why_; }
  // What sway, and the programs the session started as its user, have
  // printed, for a failed test's message.
  [[nodiscard]] std::string Log() const;

  // The runtime folder (XDG_RUNTIME_DIR) and the socket's name in it
  // (WAYLAND_DISPLAY).
  [[nodiscard]] const std::string& RuntimeDir() const noexcept { return runtimeDir_; }
  [[nodiscard]] const std::string& DisplayName() const noexcept { return displayName_; }
  // The "NAME=value" entries a client needs to reach the compositor, and
  // nothing of an X display.
  [[nodiscard]] std::vector<std::string> Environment() const;

  // A sway command ("output HEADLESS-1 scale 2", "seat seat0 cursor press
  // button1"), as swaymsg sends it; whether sway carried it out.
  [[nodiscard]] bool Command(const std::string& command) const;
  // What swaymsg -t type answers ("get_outputs", "get_tree"): JSON text,
  // empty when it does not.
  [[nodiscard]] std::string Query(const std::string& type) const;
  [[nodiscard]] std::vector<OutputState> Outputs() const;
  [[nodiscard]] std::optional<OutputState> Output(const std::string& name) const;

  // A new output of deviceWidth x deviceHeight pixels at the scale, with
  // its top left at (logicalX, logicalY) of the layout; its name once sway
  // shows it so, empty when it does not.  Outputs with no position of their
  // own (HEADLESS-1 has one) are placed again by sway around it.
  std::string AddOutput(int deviceWidth, int deviceHeight, int scale, int logicalX, int logicalY);
  // Takes the output away, as when it is unplugged; whether it is gone (see
  // SwayOptions::RemovableOutputs for the ones that cannot be).
  bool RemoveOutput(const std::string& name);

  // The pixels of an output, row 0 at the top, as red * 65536 + green * 256
  // + blue, in its device pixels; of the whole layout for an empty name, at
  // the greatest scale of the outputs.  Empty when it cannot be taken.  A
  // headless output draws the pointer into its pictures: the session's
  // pointer image shows nothing, so the picture is what the clients show,
  // an image of the pointer that a client sets included.
  [[nodiscard]] std::vector<std::uint32_t> Screenshot(const std::string& output, int& width,
                                                      int& height) const;
  // The same of a rectangle of the layout, in logical pixels; quicker to
  // take than a whole output.
  [[nodiscard]] std::vector<std::uint32_t> ScreenshotArea(int x, int y, int areaWidth,
                                                          int areaHeight, int& width,
                                                          int& height) const;

  // Ends sway at once (SIGKILL), as when the compositor crashes.
  void Kill();
  [[nodiscard]] bool Running();

  // Gives the seat a pointer and a keyboard, driven through Input(), whose
  // coordinates are the output's device pixels (wayvnc on the output);
  // whether sway has them.  Started again for another output.  A client
  // already running gets them only once it has asked for them, after the
  // seat told it: what is sent before then does not reach it.  Start the
  // input before the client, or wait until the client shows it has them
  // (the keyboard's focus, the pointer's entering).
  bool StartInput(const std::string& output = "HEADLESS-1");
  [[nodiscard]] VncInput& Input() noexcept { return input_; }

 private:
  // A sway of its own in folder, with the configuration text, whose
  // Wayland socket's name is put in display.
  bool StartSway(const std::string& folder, const std::string& configuration,
                 const std::vector<std::string>& environment, pid_t& pid, std::string& display);
  [[nodiscard]] std::string SwaySocket(const std::string& folder, pid_t pid) const;
  // The process of the words as the compositor's user, in a clean
  // environment of the entries given, printing to the log file.
  [[nodiscard]] pid_t SpawnAsUser(const std::vector<std::string>& words,
                                  const std::vector<std::string>& environment) const;
  void Stop(pid_t& pid) const;
  // grim's picture with the choice of what to take ("-o NAME", "-g ...").
  [[nodiscard]] std::vector<std::uint32_t> Capture(const std::vector<std::string>& choice,
                                                   int& width, int& height) const;

  bool ready_ = false;
  std::string why_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::string home_;
  std::string runtimeDir_;
  std::string displayName_;
  std::string logPath_;
  pid_t sway_ = -1;
  pid_t host_ = -1;  // the sway whose windows the removable outputs are
  std::string hostFolder_;
  pid_t vnc_ = -1;
  int vncRuns_ = 0;
  VncInput input_;
};

// A client program started on the session with the given arguments, in the
// test's environment with the session's in place of any display; what it
// prints, standard output and error together, is kept.
class ClientRun {
 public:
  ClientRun(const SwaySession& session, const std::string& program,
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

// Waits until the condition holds or the bound passes; whether it held.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = kPatience);

// Writes pixels (row 0 at the top) as a PNG file; false when it cannot.
bool SavePng(const std::string& path, const std::vector<std::uint32_t>& pixels, int width,
             int height);

}  // namespace lumivane::platform::wayland::testing
