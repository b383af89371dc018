// The zoom operations of Lumivane_B: the caption-zoom animation between the
// cursor point recorded in the module variables (intCursorX, intCursorY) and
// a window's outer rectangle.  The settings dialog plays them when it opens
// and when it is closed through its close box.
#pragma once

#include "platform/platform.h"
#include "program/module_variables.h"

namespace lumivane {

// From a rectangle of no area at the recorded point to the window's
// rectangle.  Where the desktop cannot tell the window's rectangle, the
// animation runs from the point to an empty rectangle at (0, 0).
void ZoomFromCursor(platform::Platform& platform, const ModuleVariables& module,
                    platform::Window& window);

// From the window's rectangle back to the recorded point (not to where the
// cursor is now); the same fallback.
void ZoomToCursor(platform::Platform& platform, const ModuleVariables& module,
                  platform::Window& window);

}  // namespace lumivane
