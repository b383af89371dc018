// Test support for the Wayland desktop: a headless sway of the test's own,
// outputs added to it and taken away as monitors are, programs started on it
// as child processes, and looking at and driving it as a user would.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/png_file.h"
#include "platform/wayland/testing/compositor_session.h"
#include "platform/wayland/testing/vnc_input.h"

namespace lumivane::platform::wayland::testing {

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

// sway with the headless backend and the pixman renderer, run as an
// ordinary user (kSwayUser when the test runs as root) in a runtime folder
// of its own, with no input devices until StartInput.  Its clients
// (ClientRun) run as the test's own user, in the test's environment with
// the session's (Environment(), nothing of an X display) in place of any
// display.  Everything it started is ended, and the folder removed, when
// the object goes.
class SwaySession : public CompositorSession {
 public:
  explicit SwaySession(const SwayOptions& options = {});
  ~SwaySession() override;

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
  // shows it so, empty when it does not (Why() says which step failed).
  // Outputs with no position of their own (HEADLESS-1 has one) are placed
  // again by sway around it.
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
  [[nodiscard]] pid_t StartClient(std::vector<std::string> words,
                                  const std::vector<std::string>& extraEnvironment,
                                  int output) const override;
  // grim's picture with the choice of what to take ("-o NAME", "-g ...").
  [[nodiscard]] std::vector<std::uint32_t> Capture(const std::vector<std::string>& choice,
                                                   int& width, int& height) const;

  pid_t sway_ = -1;
  pid_t host_ = -1;  // the sway whose windows the removable outputs are
  std::string hostFolder_;
  pid_t vnc_ = -1;
  int vncRuns_ = 0;
  VncInput input_;
};

// Writes pixels (row 0 at the top) as a PNG file; false when it cannot.
using ::lumivane::platform::testing::SavePng;

}  // namespace lumivane::platform::wayland::testing
