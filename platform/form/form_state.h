// FormState: what every backend keeps of one form's window, with the rules
// of the window layer that do not depend on the system: the getters in
// twips, the first show's resize, a change of inner size, a close request
// and a control's click.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/form/control_press.h"
#include "platform/form/twips.h"
#include "platform/platform.h"

namespace lumivane::platform {

// What a window manager puts around a window, in pixels on each side; none
// where nothing frames the window.
struct FrameExtents {
  std::int32_t Left = 0;
  std::int32_t Right = 0;
  std::int32_t Top = 0;
  std::int32_t Bottom = 0;
};

struct FormState {
  FormEvents Events;
  // The design's Border: a title bar with the close box.
  bool Bordered = true;
  bool Alive = true;  // loaded: neither unloaded nor destroyed
  bool Visible = false;
  bool ShownOnce = false;
  WindowState ShowState = WindowState::Normal;  // normal, minimised or maximised
  std::int32_t Left = 0;                        // twips, as the program placed it
  std::int32_t Top = 0;                         // twips
  std::int32_t InnerWidth = 0;                  // pixels, as the program sees them
  std::int32_t InnerHeight = 0;                 // pixels
  FrameExtents Frame;
  std::unique_ptr<Picture> CurrentPicture;
  ControlPress Press;
};

// The window shows: the first show reports the window's size (Resize).
void MarkShown(FormState& form);
// The inner size is now width x height pixels; a change raises Resize.
// Returns whether it changed.
bool ChangeInnerSize(FormState& form, std::int32_t width, std::int32_t height);
// Asks the form whether it may close (its CloseRequest, when it has one).
// Returns true when it may: then it is no longer alive, and the backend
// destroys the window.
//
// A form without a border has no close box and no window menu; unless it
// answers close requests itself (a CloseRequest), it refuses every one,
// whether the keyboard's (Alt+F4), the window menu's or another program's,
// and goes only when the program unloads it.  So nothing but the program's
// own rules ends a full-screen window such as the saver's; the session's
// end is no close request and ends the program regardless.
bool RequestClose(FormState& form);
// Raises the click of the control with that name, when the form has one.
void RaiseClick(const FormState& form, std::string_view control);
// The window has gone: no handler of it runs any more.
void MarkGone(FormState& form) noexcept;

}  // namespace lumivane::platform
