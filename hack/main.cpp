// lumivane-hack: the saver's cycle inside a window that a screen-saver host
// gives it, or in a window of its own.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hack/hack_options.h"
#include "platform/x11/x11_desktop.h"
#include "program/module_variables.h"
#include "saver/saver_window.h"

namespace {

// The window the desktop takes over for the saver's form.
lumivane::platform::x11::WindowChoice HostWindowChoice(const lumivane::hack::HackOptions& options) {
  using lumivane::hack::Placement;
  using Kind = lumivane::platform::x11::WindowChoice::Kind;
  // OwnWindow leaves the switch for the return below, which also gives every path a result.
  switch (options.Where) {
    case Placement::GivenId:
      return {.Where = Kind::GivenId, .Id = options.WindowId};
    case Placement::Root:
      return {.Where = Kind::Root};
    case Placement::OwnWindow:
      break;
  }
  return {.Where = Kind::OwnWindow};
}

// 64 bits wide because the longest delay, 10000000 microseconds, is 10000000000 nanoseconds and
// would overflow 32 bits.
constexpr std::int64_t kNanosecondsPerMicrosecond = 1'000;

}  // namespace

int main(int argc, char** argv) {
  using namespace lumivane::hack;
  // The views point into argv, which lasts as long as main, so nothing is copied.
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  std::optional<std::string_view> hostWindow;
  // An empty variable counts as unset; passed on, it would be refused as a bad window id.
  if (const char* host = std::getenv("XSCREENSAVER_WINDOW"); host != nullptr && *host != '\0') {
    hostWindow = host;
  }
  const ParsedCommandLine parsed = ParseCommandLine(arguments, hostWindow);
  if (std::holds_alternative<ShowHelp>(parsed)) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (std::holds_alternative<ShowVersion>(parsed)) {
    std::fputs(VersionText().c_str(), stdout);
    return 0;
  }
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    std::fprintf(stderr, "lumivane-hack: %s\n", error->Message.c_str());
    return 1;
  }
  const auto* options = std::get_if<HackOptions>(&parsed);
  // The other three outcomes have returned by now, so this only guards the dereferences below.
  if (options == nullptr) return 1;
  std::string why;
  auto desktop = lumivane::platform::x11::X11Desktop::OpenAdopting(
      HostWindowChoice(*options), options->DelayMicroseconds * kNanosecondsPerMicrosecond,
      options->ShowFps, why);
  if (!desktop) {
    std::fprintf(stderr, "lumivane-hack: %s\n", why.c_str());
    return 1;
  }
  // Declared after the desktop and therefore destroyed before it.
  lumivane::ModuleVariables module;
  if (!lumivane::LoadLumivane_S(*desktop, module)) {
    std::fputs("lumivane-hack: cannot take the window\n", stderr);
    return 1;
  }
  // Reaching the end of main after the loop gives exit status 0.
  desktop->RunEventLoop();
}
