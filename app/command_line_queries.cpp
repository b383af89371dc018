/*
 * Turns an argument list into finished text: a lone help or version argument yields the string to
 * print, and everything else yields nullopt. It only compares and builds strings, and keeps no
 * state between calls.
 */
#include "app/command_line_queries.h"

#include "program/program_version.h"

namespace lumivane::app {

namespace {

// The text begins right after the opening parenthesis, so the output has no blank line before
// "Usage:".
constexpr std::string_view kUsage =
    R"(Usage: lumivane [/s | /c | /p WINDOW]

The Lumivane screen saver on X11 or Wayland: soft discs and rings of colour
settle on a white page until it is full, then it is smeared and cleared and
a new picture begins.

  /s            full screen with the cursor hidden; a mouse click, or a
                movement of the mouse, ends it
  (nothing)     full screen with the cursor shown; only a mouse click ends it
  /c            the settings dialog, with a live preview
  /p WINDOW     the preview picture inside the X window with that id, decimal
                or hexadecimal after &H (/p 4194311, /p &H400007), until that
                window goes
  -h, --help    show this text
  --version     show the version

Only the second character picks the mode, in either case: -s, /S and /s
are the same.  Any other argument ends the program at once without a word,
and so does a second copy while the saver or the dialog is up.
For screen-saver hosts (XScreenSaver, xsecurelock, mate-screensaver) use
lumivane-hack instead; see lumivane(1) and lumivane-hack(6).
)";

}  // namespace

std::optional<std::string> AnswerQuery(std::span<const std::string_view> arguments) {
  // Must come first: it keeps arguments[0] below from being read on an empty list, and it also
  // turns away pairs such as --help /s.
  if (arguments.size() != 1) return std::nullopt;
  if (arguments[0] == "--help" || arguments[0] == "-h") return std::string(kUsage);
  if (arguments[0] == "--version") return "lumivane " + std::string(kProgramVersion) + "\n";
  return std::nullopt;
}

}  // namespace lumivane::app
