// Drawing of the X11 desktop's controls and desktop effects that need no
// window records: 3-D edges of buttons and picture boxes, mouse icons and
// window icons from .ico and .cur files, the caption-zoom outline, and the
// display's refresh rate.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/icon_file.h"
#include "platform/platform.h"

namespace lumivane::platform::x11 {

// The width of a picture box's 3-D border on each side, in pixels.
inline constexpr std::int32_t kBoxBorder = 2;

// The colours of 3-D edges, as pixels of the window's visual.
struct EdgePixels {
  unsigned long Highlight = 0;   // white
  unsigned long Light = 0;       // the face's own light grey
  unsigned long Shadow = 0;      // grey
  unsigned long DarkShadow = 0;  // black
};

// A sunken 2-pixel edge just inside the rectangle (picture boxes).
void DrawSunkenEdge(Display* display, Drawable target, GC gc, const EdgePixels& edges, int left,
                    int top, int width, int height);

// A push button's face: filled with face, a raised 2-pixel bevel, or a
// sunken one while pressed.  The caption is drawn by the caller.
void DrawButtonFace(Display* display, Drawable target, GC gc, const EdgePixels& edges,
                    unsigned long face, int left, int top, int width, int height, bool pressed);

// The _NET_WM_ICON value of an icon: width, height, then each pixel as
// alpha * 2^24 + red * 65536 + green * 256 + blue, one per long as the
// property's 32-bit format wants it.
[[nodiscard]] std::vector<unsigned long> NetWmIcon(const IconImage& icon);

// A mouse cursor made from a cursor file's image, with its hot spot: a
// full-colour cursor through the Render extension where the server has
// it, else a 2-colour one (dark pixels black, light ones white, the mask's
// transparent pixels left out).  None when neither can be made.
[[nodiscard]] Cursor CreateIconCursor(Display* display, ::Window root, const IconImage& image);

// Draws an outline moving from one screen rectangle to the other over the
// root window, in about ten steps over about 200 ms, each drawn and then
// erased again by XOR, and returns when it is done: the screen is as it
// was.
void AnimateZoomOutline(Display* display, ::Window root, const ScreenRect& from,
                        const ScreenRect& to);

// The refresh rate of the screen's current mode, where the server tells it
// (RandR); empty otherwise.
[[nodiscard]] std::optional<double> DisplayRefreshRate(Display* display, ::Window root);

}  // namespace lumivane::platform::x11
