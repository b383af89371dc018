// Binding a painting window's surface to a picture that a window or a
// picture box shows: the whole of attaching a surface, the platform's half
// (a new picture of the target's inner size) and the engine's (BindSurface);
// and showing what was painted on it.
#pragma once

#include "engine/pixel_surface.h"
#include "platform/platform.h"

namespace lumivane {

// Rebuilds the surface for the target's current inner size: the log is
// emptied, the sizes set, and, when the area is at least one pixel, a new
// picture of that size is made and shown by the target (which releases its
// old one), unless the picture it shows has that size already and is kept,
// and the surface's views are bound to the picture's pixels with a zero
// background.  The pixels are undefined: callers fill the surface at once.
//
// An empty area makes no picture and the target keeps the one it has.  When
// no picture can be made, or the area does not fit a 32-bit count, the
// surface stays empty as well, so that nothing reaches the memory of a
// picture that has gone; every pixel operation then does nothing.
void AttachSurface(platform::Platform& platform, platform::PictureTarget& target,
                   PixelSurface& surface);

// Shows on the target what changed on the surface since the last call, and
// clears the surface's record of it: the whole target after a fill or a new
// binding, else the changed boxes, turned the screen's way up.
void RefreshSurface(platform::PictureTarget& target, PixelSurface& surface);

}  // namespace lumivane
