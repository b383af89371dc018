// The module variables of Lumivane_B: the only state the whole program
// shares.  The platform's entry makes one instance before Main runs and the
// program's forms refer to it for the rest of the run.
#pragma once

#include <cstdint>

namespace lumivane {

struct ModuleVariables {
  // What ShowCursor returned when Main hid the cursor in saver mode (the new
  // display count); EndSaver passes it back as the show flag and keeps it up
  // to date.  0 in every other mode.
  std::int32_t lngCursorCount = 0;
  // The user's screen-saver password switch: 0 off, anything else on.  Read
  // by Main in the two saver modes only.
  std::int16_t intUsePassword = 0;
  // The settings dialog's cursor position (pixels); Main leaves them alone.
  std::int16_t intCursorX = 0;
  std::int16_t intCursorY = 0;
};

}  // namespace lumivane
