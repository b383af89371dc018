// Test support for the X11 desktop: a virtual X server of the test's own,
// the program started on it as a child process, and looking at and
// driving the server as a user would.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/png_file.h"

struct _XDisplay;  // Xlib's connection, kept out of the tests' sight

namespace lumivane::platform::x11::testing {

// An X window id; 0 for none.
using WindowId = unsigned long;

// Where a window stands, as the server reports it.
struct WindowGeometry {
  int X = 0;  // inside its parent
  int Y = 0;
  int Width = 0;
  int Height = 0;
  int BorderWidth = 0;
  bool OverrideRedirect = false;
  WindowId Parent = 0;
};

// A generous bound for what should happen "at once": long enough for a
// loaded machine and a sanitized build, short enough that a hang fails.
inline constexpr std::chrono::milliseconds kPatience{10'000};

// Xvfb on a display it picks itself (-displayfd), with a connection of the
// test's own to it.  Stopped when the object goes.
class XvfbSession {
 public:
  // Starts the server with one screen of width x height pixels at depth
  // bits (24, 16, 15 or 8).  Failed() tells whether it came up; Why() says
  // what went wrong.
  XvfbSession(int width, int height, int depth = 24);
  // A server whose one X screen spans monitors side by side, each of the
  // sizes given, the first at (0, 0): Xephyr with its screens joined
  // (Xinerama), on a virtual server of its own.
  explicit XvfbSession(const std::vector<std::pair<int, int>>& monitors);
  ~XvfbSession();
  XvfbSession(const XvfbSession&) = delete;
  XvfbSession& operator=(const XvfbSession&) = delete;

  [[nodiscard]] bool Failed() const noexcept { return display_ == nullptr; }
  [[nodiscard]] const std::string& Why() const noexcept { return why_; }
  [[nodiscard]] const std::string& Name() const noexcept { return name_; }  // ":N"
  [[nodiscard]] WindowId Root() const noexcept;
  // The test's own connection, for tests of the backend itself.
  [[nodiscard]] _XDisplay* Connection() const noexcept { return display_; }

  // Ends the server, as when a desktop session goes away.
  void Stop();

  // --- Looking and driving ---

  // The top-level window with the title in _NET_WM_NAME or WM_NAME, also
  // inside an untitled frame; 0 when there is none.
  [[nodiscard]] WindowId FindTitled(const std::string& title) const;
  [[nodiscard]] bool Viewable(WindowId window) const;
  [[nodiscard]] std::optional<WindowGeometry> Geometry(WindowId window) const;
  // A shown top-level window of the test's own, grey, width x height pixels
  // at (x, y), as a host program's window would be.
  WindowId CreateHostWindow(int x, int y, int width, int height) const;
  void DestroyWindow(WindowId window) const;
  // Puts the window into a new untitled frame, as a window manager does.
  WindowId Frame(WindowId window) const;
  // The screen's pixels, row 0 at the top, as red * 65536 + green * 256 +
  // blue; on a screen of fewer bits a channel of n bits holding c shows as
  // (c * 255 + max / 2) / max of its max, 2^n - 1.
  [[nodiscard]] std::vector<std::uint32_t> Screenshot(int& width, int& height) const;
  // The pixels of a window's area of the screen.
  [[nodiscard]] std::vector<std::uint32_t> WindowPixels(WindowId window, int& width,
                                                        int& height) const;
  void MovePointer(int x, int y) const;
  void Click() const;
  // The primary button alone going down or coming up.
  void PressButton() const;
  void ReleaseButton() const;
  // Sends the window the close request a window manager sends when the
  // user closes it (WM_DELETE_WINDOW).
  void SendCloseRequest(WindowId window) const;
  // A key of the keyboard, named as its keysym ("Tab", "space", "Return"),
  // going down, coming up, or both; with shift, Shift is held around it.
  void PressKey(const std::string& keysym) const;
  void ReleaseKey(const std::string& keysym) const;
  void TypeKey(const std::string& keysym, bool shift = false) const;

 private:
  // Starts the server of the command line (its display's descriptor is put
  // where "{fd}" stands), with DISPLAY set to display where not empty, and
  // connects to it.
  void Start(std::vector<std::string> words, const std::string& display);

  std::unique_ptr<XvfbSession> host_;  // the server a nested one shows on
  pid_t server_ = -1;
  _XDisplay* display_ = nullptr;
  std::string name_;
  std::string why_;
};

// A window manager (openbox) on the session's display, as a desktop
// session runs one; stopped when the object goes.
class WindowManagerRun {
 public:
  // Starts it and waits until it has taken over the screen.  Started()
  // tells whether it did; Why() says what went wrong.
  explicit WindowManagerRun(const XvfbSession& session);
  ~WindowManagerRun();
  WindowManagerRun(const WindowManagerRun&) = delete;
  WindowManagerRun& operator=(const WindowManagerRun&) = delete;

  [[nodiscard]] bool Started() const noexcept { return pid_ > 0 && why_.empty(); }
  [[nodiscard]] const std::string& Why() const noexcept { return why_; }

 private:
  pid_t pid_ = -1;
  std::string why_;
};

// The program under test, started on a display with the given arguments.
class ProgramRun {
 public:
  ProgramRun(const std::string& program, const std::string& display,
             const std::vector<std::string>& arguments);
  ~ProgramRun();  // a program still running is killed
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  [[nodiscard]] bool Started() const noexcept { return pid_ > 0; }
  [[nodiscard]] pid_t Pid() const noexcept { return pid_; }
  // The exit status once the program has ended within the bound; -1 when it
  // was ended by a signal; empty while it still runs.
  std::optional<int> WaitForExit(std::chrono::milliseconds bound = kPatience);
  [[nodiscard]] bool Running();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// What a program run to its end printed, standard output and error
// together, and its exit status (-1 when a signal ended it).
struct ProgramOutcome {
  std::string Output;
  int ExitStatus = -1;
};
// Runs the command line (the test's own, through the shell) on the display
// until it ends.
ProgramOutcome RunToTheEnd(const std::string& display, const std::string& commandLine);

// Waits until the condition holds or the bound passes; whether it held.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = kPatience);

// Writes pixels (row 0 at the top) as a PNG file; false when it cannot.
using ::lumivane::platform::testing::SavePng;

}  // namespace lumivane::platform::x11::testing
