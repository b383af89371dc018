// The platform of the Linux build: the X11 desktop.
#include <cstdio>
#include <cstdlib>

#include "platform/platform_factory.h"
#include "platform/x11/x11_desktop.h"

namespace lumivane::platform {

void RunProgram(int argc, char** argv, const std::function<void(Platform&)>& entry) {
  auto desktop = x11::X11Desktop::Open(x11::X11Desktop::JoinArguments(argc, argv));
  if (!desktop) {
    std::fputs("lumivane: cannot open the X display (is DISPLAY set?)\n", stderr);
    std::exit(1);
  }
  entry(*desktop);
  desktop->RunEventLoop();
}

}  // namespace lumivane::platform
