// The titles of the program's windows (UTF-8).  The saver's and the settings
// dialog's are how a second copy finds the first: while a window with either
// title exists, another copy is running.
#pragma once

#include <string_view>

namespace lumivane {

inline constexpr std::string_view kSaverTitle = "Lumivane_Main";
inline constexpr std::string_view kSettingsTitle =
    "\xE3\x83\xAB\xE3\x83\x9F\xE3\x83\xB4\xE3\x82\xA7\xE3\x82\xA4\xE3\x83\xB3\xE3\x81\xAE"
    "\xE8\xA8\xAD\xE5\xAE\x9A";
// The preview pane's title; never shown, since the pane has no title bar.
inline constexpr std::string_view kPreviewTitle = "Preview Window";

}  // namespace lumivane
