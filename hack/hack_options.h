// The command line of lumivane-hack, the saver's entry point for screen-saver
// hosts that hand it a window to draw in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumivane::hack {

// Where the hack draws for a screen-saver host.
enum class Placement {
  OwnWindow,  // a window of its own that the user can close
  GivenId,    // the window named on the command line
  Root,       // the host's window when it names one, else the root window
};

// Where the hack draws and at what pace.
struct HackOptions {
  Placement Where = Placement::OwnWindow;
  std::uint64_t WindowId = 0;  // with Placement::GivenId
  // Between two ticks of the saver's cycle; the default is the saver's own
  // pace of one tick every 55 ms.
  std::int64_t DelayMicroseconds = 55'000;
  bool ShowFps = false;
};

struct ShowHelp {};
struct ShowVersion {};

// What was wrong with the command line, as one line for the user.
struct UsageError {
  std::string Message;
};

using ParsedCommandLine = std::variant<HackOptions, ShowHelp, ShowVersion, UsageError>;

// Reads the arguments after the program's name.  Options take one dash or
// two ("-root", "--root"), their values as the next argument.  The window
// id is decimal or hexadecimal with 0x.  Without any placement option the
// host's window (hostWindow, from XSCREENSAVER_WINDOW) is taken when it is
// given, else a window of the hack's own.  The options that hosts and users
// pass to every hack and that mean nothing here (-install, -noinstall,
// -visual NAME, -mono) are taken and change nothing; -no-fps undoes -fps.
[[nodiscard]] ParsedCommandLine ParseCommandLine(const std::vector<std::string_view>& arguments,
                                                 std::optional<std::string_view> hostWindow);

// A window id as the hosts write it: decimal, or hexadecimal after 0x or
// 0X; empty when the text is not one, or is 0.
[[nodiscard]] std::optional<std::uint64_t> ParseWindowId(std::string_view text);

// The text --help prints.
[[nodiscard]] std::string UsageText();

// The line --version prints.
[[nodiscard]] std::string VersionText();

}  // namespace lumivane::hack
