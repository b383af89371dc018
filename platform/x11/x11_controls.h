// The look of the X11 desktop's controls: 3-D edges of buttons and picture
// boxes and the faces of push buttons.  Drawing a form's labels and buttons
// from its records is the connection's (DrawControls, DrawButton).
#pragma once

#include <X11/Xlib.h>

namespace lumivane::platform::x11 {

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

}  // namespace lumivane::platform::x11
