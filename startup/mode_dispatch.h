// Lumivane_B: the start-up module.  Main runs once, before any window of the
// program exists: it refuses to run beside another copy that shows one of its
// windows, reads the argument text and starts exactly one mode.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/platform.h"
#include "program/module_variables.h"
#include "program/window_titles.h"

namespace lumivane {

// Where Main hands over to each mode.  Each entry may end the program.
struct ModeEntries {
  // The preview pane inside the host's window `parent` (/p).
  std::function<void(platform::Platform&, ModuleVariables&, platform::WindowHandle parent)>
      PreviewPane;
  // The settings dialog, shown modally; returns when it is closed (/c).
  std::function<void(platform::Platform&, ModuleVariables&)> SettingsDialog;
  // Loads the saver window (/s and the empty argument text).
  std::function<void(platform::Platform&, ModuleVariables&)> Saver;
};

// The program's own modes.
[[nodiscard]] ModeEntries DefaultModeEntries();

// The start-up routine, with the program's own modes.
void Main(platform::Platform& platform, ModuleVariables& module);

// As above, with the given entries for the modes.
//
// Dispatch on the second byte of the argument text, ASCII upper-cased:
//   P  the window number from the fourth byte on goes to PreviewPane;
//   A  the window number from the third byte on, spaces trimmed, or the
//      foreground window when that is 0, owns the password-change dialog;
//   C  SettingsDialog, then the program ends;
//   S  the cursor is hidden (lngCursorCount), the password switch read, the
//      saver loaded;
//   empty argument text: as S, with the cursor left alone;
//   anything else: the program ends.
// Whatever the mode, the program ends first when a window titled
// kSaverTitle or kSettingsTitle exists.
void Main(platform::Platform& platform, ModuleVariables& module, const ModeEntries& entries);

// The user's screen-saver password switch: the value ScreenSaveUsePassword
// of the key "Control Panel\desktop", up to 4 bytes of any type read as a
// little-endian 32-bit signed integer (missing bytes 0).  0 when the key or
// the value is missing, when the value is longer than 4 bytes, or when the
// number lies outside the 16-bit signed range.
[[nodiscard]] std::int16_t ReadPasswordSwitch(platform::Platform& platform);

}  // namespace lumivane
