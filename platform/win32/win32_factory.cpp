// The platform of the Windows build: the Windows desktop.
#include <cstdlib>

#include "platform/platform_factory.h"
#include "platform/win32/win32_desktop.h"

namespace lumivane::platform {

// The arguments come from the desktop's own command line, which keeps the
// text exactly as it was given.
void RunProgram(int /*argc*/, char** /*argv*/, const std::function<void(Platform&)>& entry) {
  auto desktop = win32::Win32Desktop::Open();
  if (!desktop) std::exit(1);
  entry(*desktop);
  desktop->RunEventLoop();
}

}  // namespace lumivane::platform
