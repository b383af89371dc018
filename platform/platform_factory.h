// The one place where the program meets a desktop.  Each backend offers its
// desktop as a Backend; the build lists the backends it was made with, in
// the order they are tried, and the program's own code never names one.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace lumivane::platform {

// A desktop that its backend opened: the platform the program runs on, and
// its event loop, which runs for as long as a window of the program is
// loaded and then ends the process (it never returns).
struct OpenedDesktop {
  std::unique_ptr<Platform> Desktop;
  std::function<void()> RunEventLoop;
};

// What a run of the program may show: the saver's full-screen form alone
// (the saver's modes, and the runs that end at once), or any of its forms
// (the settings dialog, the preview pane).
enum class RunForms { SaverOnly, Any };

// A backend as the factory sees it.
struct Backend {
  // The name LUMIVANE_BACKEND gives to pick it ("x11", "win32").
  const char* Name = "";
  // Why its desktop cannot run here, in one line (no display named, ...);
  // empty where it may.  Cheap: asked of every backend before any opens.
  std::string (*WhyNot)() = nullptr;
  // Opens its desktop for the process's arguments; no desktop, and why
  // set to one line, when it cannot.
  OpenedDesktop (*Open)(int argc, char** argv, std::string& why) = nullptr;
  // What its desktop can show: one that shows the saver alone is passed
  // over for runs that show more.
  RunForms Shows = RunForms::Any;
};

// The argument text of a process started with these arguments: the ones
// after the program's path, joined by single blanks, bytes unchanged.
[[nodiscard]] std::string ArgumentText(int argc, char** argv);

// The backends of this build, in the order they are tried (made by the
// build from the backends' folders).
[[nodiscard]] std::span<const Backend* const> BuildBackends();

// What choosing a desktop came to: the opened desktop, or none and a reason
// per backend that was asked ("x11: cannot open the display :9").
struct Choice {
  OpenedDesktop Opened;
  std::vector<std::string> Reasons;
};

// Tries the backends in order, the first that may run here, shows what the
// run may show, and opens; or only the one named by forced
// (LUMIVANE_BACKEND) when it is not empty.
[[nodiscard]] Choice ChooseDesktop(std::span<const Backend* const> backends,
                                   std::string_view forced, RunForms forms, int argc, char** argv);

// Runs the program on the first desktop of this build that shows what the
// run may show (forms) and opens: runs
// entry (the start-up routine) and then the desktop's event loop for as
// long as a window of the program is loaded.  Never returns: the process
// ends with status 0 when the program ends (End, its last window gone, or
// the desktop gone), and with status 1, each backend's reason on stderr,
// when no desktop can be reached.
[[noreturn]] void RunProgram(int argc, char** argv, RunForms forms,
                             const std::function<void(Platform&)>& entry);

}  // namespace lumivane::platform
