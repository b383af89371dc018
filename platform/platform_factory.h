// The one place where the program meets the platform its build is made for.
// The build chooses the backend that defines these functions; the program's
// own code never names a backend.
#pragma once

#include <functional>

#include "platform/platform.h"

namespace lumivane::platform {

// Runs the program on this build's desktop: connects to it with the
// process's arguments, runs entry (the start-up routine) and then the
// desktop's event loop for as long as a window of the program is loaded.
// Never returns: the process ends with status 0 when the program ends (End,
// its last window gone, or the desktop gone), and with status 1 when the
// desktop cannot be reached at all.
[[noreturn]] void RunProgram(int argc, char** argv, const std::function<void(Platform&)>& entry);

}  // namespace lumivane::platform
