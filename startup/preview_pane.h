// Lumivane_R: the preview pane window.
//
// The desktop's display settings start the program with /p and the number of
// a small window of theirs, the host pane.  The pane window is a borderless
// white window that becomes a child of the host, covers it exactly and shows
// a fixed still of the saver's output (152 x 112 pixels) at its own size from
// the top-left corner, white around it where the host is larger, cut off at
// the right and bottom where it is smaller.  Nothing moves: the window has no
// timer and paints nothing itself.  The program lives while the window is
// loaded and ends when the host closes or destroys it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/platform.h"
#include "program/module_variables.h"
#include "program/window_titles.h"

namespace lumivane {

class Lumivane_R final : public platform::Form {
 public:
  // The window with its design properties, hidden; empty when the desktop
  // cannot make the window.
  [[nodiscard]] static std::unique_ptr<Lumivane_R> Create(platform::Platform& platform);
  ~Lumivane_R() override;
  Lumivane_R(const Lumivane_R&) = delete;
  Lumivane_R& operator=(const Lumivane_R&) = delete;

  // Raised by the window layer when the window is about to go.  Posts a
  // close request to the window itself and lets the unload go on (cancel is
  // left as it was).
  void Form_Unload(bool& cancel);

  [[nodiscard]] platform::Window& Window() noexcept { return *window_; }

 private:
  explicit Lumivane_R(platform::Platform& platform);

  platform::Platform& platform_;
  std::unique_ptr<platform::Window> window_;
};

// The pane set-up for the host's window `parent`, run by Main for /p.
//
// The host's outer rectangle gives the pane's size in twips, each side held
// as a 16-bit count (twips per pixel times the side in pixels, rounded to
// nearest, halves to even).  The window is loaded hidden, made a child of
// the host (its style gains the child bit and keeps every other bit), moved
// to (0, 0) of the host and sized to the pane; its image control Img_Prev is
// given the pane's size in pixels at (0, 0); then the window is shown
// modeless and the set-up returns, leaving the window loaded with the
// platform.
//
// A parent that names no window (0 included) ends the program at once: there
// is nothing to draw into.  A host side beyond the largest 16-bit twip count
// (32767, about 2184 pixels at 15 twips per pixel) is held at that count, so
// the pane still shows the picture at the host's top-left corner.  When the
// window cannot be made, nothing is loaded and the program ends as Main
// returns.
void ShowPreviewPane(platform::Platform& platform, ModuleVariables& module,
                     platform::WindowHandle parent);

}  // namespace lumivane
