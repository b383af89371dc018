/*
 * Turns the program's arguments and the host's window text into one outcome: options to run with,
 * a request for help or the version, or a complaint. ParseCommandLine walks the arguments from
 * left to right and returns at the first help, version or mistake it meets. Only when the whole
 * line has been read does it decide whether the host's window applies. A window id from either
 * source goes through ParseWindowId, so both follow the same number rules. Nothing is printed
 * here; the caller gets the texts.
 */
#include "hack/hack_options.h"

#include <charconv>
#include <limits>

#include "program/program_version.h"

namespace lumivane::hack {

namespace {

// The option's name without its dashes, or empty when the argument is none.
std::string_view OptionName(std::string_view argument) {
  // Two dashes are tested first, because "--root" also starts with one dash and would come out as
  // "-root".
  if (argument.starts_with("--")) return argument.substr(2);
  if (argument.starts_with("-")) return argument.substr(1);
  return {};
}

}  // namespace

std::optional<std::uint64_t> ParseWindowId(std::string_view text) {
  int base = 10;
  // std::from_chars does not know the 0x prefix, so it is cut off here and only picks the base.
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  // No sign or leading space is taken for an unsigned value, and the end must be the text's end:
  // "12x" reads 12, stops at the x and is refused.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // X ids are 29 bits wide; anything beyond 32 is no window of any server.
  if (error != std::errc{} || end != text.data() + text.size() || value == 0 ||
      value > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return value;
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string_view>& arguments,
                                   std::optional<std::string_view> hostWindow) {
  HackOptions options;
  // Tells an explicit -window from the default, which has the same Where; only the default gives
  // way to the host's window.
  bool placed = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    const std::string_view name = OptionName(argument);
    // Moves i past the value, so the loop never reads it as an option: in "-visual -fps" the
    // second word is the visual's name.
    const auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= arguments.size()) return std::nullopt;
      return arguments[++i];
    };
    if (name == "help" || name == "h") return ShowHelp{};
    if (name == "version") return ShowVersion{};
    if (name == "root") {
      // A later placement replaces an earlier one. After "-window-id 0x2 -root" WindowId still
      // holds 2, but it counts only with GivenId.
      options.Where = Placement::Root;
      placed = true;
    } else if (name == "window") {
      options.Where = Placement::OwnWindow;
      placed = true;
    } else if (name == "window-id") {
      const auto text = value();
      if (!text) return UsageError{"-window-id needs a window id"};
      const auto id = ParseWindowId(*text);
      if (!id) return UsageError{"bad window id: " + std::string(*text)};
      options.Where = Placement::GivenId;
      options.WindowId = *id;
      placed = true;
    } else if (name == "delay") {
      const auto text = value();
      if (!text) return UsageError{"-delay needs a number of microseconds"};
      // Signed, so that "-1" parses and is then refused by the range check; both ends, 0 and
      // 10000000, are accepted.
      std::int64_t delay = -1;
      const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), delay);
      if (error != std::errc{} || end != text->data() + text->size() || delay < 0 ||
          delay > 10'000'000) {
        return UsageError{"bad delay (0 to 10000000 microseconds): " + std::string(*text)};
      }
      options.DelayMicroseconds = delay;
    } else if (name == "fps") {
      options.ShowFps = true;
    } else if (name == "no-fps") {
      options.ShowFps = false;
    } else if (name == "install" || name == "noinstall" || name == "mono") {
      // Colour maps and monochrome screens: the picture is always true colour.
    } else if (name == "visual") {
      // The window's own visual is always used; the name is taken and left.
      if (!value()) return UsageError{"-visual needs a visual's name"};
    } else {
      return UsageError{"unknown option: " + std::string(argument)};
    }
  }
  // The host's window, where it names one: with no placement, and with the
  // root, which means the host's window whenever there is one.
  if ((!placed || options.Where == Placement::Root) && hostWindow) {
    // The host's text is parsed only when it is used, so a bad one does no harm beside -window or
    // -window-id.
    const auto id = ParseWindowId(*hostWindow);
    if (!id) return UsageError{"bad window id in XSCREENSAVER_WINDOW: " + std::string(*hostWindow)};
    options.Where = Placement::GivenId;
    options.WindowId = *id;
  }
  return options;
}

std::string UsageText() {
  return "Usage: lumivane-hack [-root | -window | -window-id ID] [-delay MICROSECONDS] [-fps]\n"
         "Paints the Lumivane screen saver into a window.\n"
         "\n"
         "  -root            the window in XSCREENSAVER_WINDOW when it is set, else the\n"
         "                   root window\n"
         "  -window          a 1280 x 720 window of its own; q, Escape or closing it ends it\n"
         "  -window-id ID    the window with that id (decimal, or hexadecimal with 0x)\n"
         "  -delay US        microseconds between two batches of dabs (default 55000)\n"
         "  -fps             show the batches per second in a corner\n"
         "  -no-fps          do not (the default)\n"
         "  -install         taken for other hacks' sake: the picture needs no colour map\n"
         "  -noinstall       the same\n"
         "  -visual NAME     taken for other hacks' sake: the window's own visual is used\n"
         "  -mono            taken for other hacks' sake: the picture is always in colour\n"
         "  --help           show this text\n"
         "  --version        show the version\n"
         "\n"
         "Without a placement option it paints into XSCREENSAVER_WINDOW when that is set.\n"
         "SIGTERM or SIGINT ends it.\n";
}

std::string VersionText() { return "lumivane-hack " + std::string(kProgramVersion) + "\n"; }

}  // namespace lumivane::hack
