// Reading the argument text of the command line.
#pragma once

#include <string_view>

namespace lumivane {

// The mode character: the byte at 1-based position 2 of the argument text,
// ASCII upper-cased; '\0' when the text is shorter.  Only this byte selects
// the mode, so /s, /S, -s and "/s 123" are all the saver mode.
[[nodiscard]] constexpr char ModeCharacter(std::string_view arguments) noexcept {
  if (arguments.size() < 2) return '\0';
  const char c = arguments[1];
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether the run shows the saver's full-screen window or nothing at all:
// every mode but the preview pane (P), the password change (A) and the
// settings dialog (C).
[[nodiscard]] constexpr bool ShowsOnlyTheSaver(std::string_view arguments) noexcept {
  const char mode = ModeCharacter(arguments);
  return mode != 'P' && mode != 'A' && mode != 'C';
}

}  // namespace lumivane
