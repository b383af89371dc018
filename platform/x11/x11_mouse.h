// The mouse pointer of the X11 desktop: the cursors it makes.  Which cursor
// shows over which window is the connection's (ApplyCursor).
#pragma once

#include <X11/Xlib.h>

#include "platform/icon_file.h"

namespace lumivane::platform::x11 {

// A mouse cursor made from a cursor file's image, with its hot spot: a
// full-colour cursor through the Render extension where the server has
// it, else a 2-colour one (dark pixels black, light ones white, the mask's
// transparent pixels left out).  None when neither can be made.
[[nodiscard]] Cursor CreateIconCursor(Display* display, ::Window root, const IconImage& image);

// A cursor without a visible pixel, for while the cursor display count is
// below 0.
[[nodiscard]] Cursor CreateInvisibleCursor(Display* display, ::Window root);

}  // namespace lumivane::platform::x11
