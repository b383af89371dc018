// The Windows desktop as the factory offers it.  The arguments come from
// the desktop's own command line, which keeps the text exactly as it was
// given.
#include <memory>
#include <string>
#include <utility>

#include "platform/platform_factory.h"
#include "platform/win32/win32_desktop.h"

namespace lumivane::platform {

namespace {

OpenedDesktop OpenWin32(int /*argc*/, char** /*argv*/, std::string& why) {
  std::unique_ptr<win32::Win32Desktop> desktop = win32::Win32Desktop::Open();
  if (!desktop) {
    why = "cannot register the window classes";
    return {};
  }
  win32::Win32Desktop* loop = desktop.get();
  return {std::move(desktop), [loop] { loop->RunEventLoop(); }};
}

}  // namespace

extern const Backend kWin32Backend{"win32", nullptr, OpenWin32};

}  // namespace lumivane::platform
