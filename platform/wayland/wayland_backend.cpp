// The Wayland desktop as the factory offers it: for the saver's full-screen
// form alone; the factory gives the dialog and the pane to X11.
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "platform/platform_factory.h"
#include "platform/wayland/wayland_desktop.h"

namespace lumivane::platform {

namespace {

std::string WhyNotWayland() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (display == nullptr || *display == '\0') return "WAYLAND_DISPLAY is not set";
  return {};
}

OpenedDesktop OpenWayland(int argc, char** argv, std::string& why) {
  std::unique_ptr<wayland::WaylandDesktop> desktop =
      wayland::WaylandDesktop::Open(ArgumentText(argc, argv), why);
  if (!desktop) return {};
  wayland::WaylandDesktop* loop = desktop.get();
  return {std::move(desktop), [loop] { loop->RunEventLoop(); }};
}

}  // namespace

extern const Backend kWaylandBackend{"wayland", WhyNotWayland, OpenWayland, RunForms::SaverOnly};

}  // namespace lumivane::platform
