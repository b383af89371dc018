// The X11 desktop as the factory offers it.
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "platform/platform_factory.h"
#include "platform/x11/x11_desktop.h"

namespace lumivane::platform {

namespace {

std::string WhyNotX11() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return "DISPLAY is not set";
  return {};
}

OpenedDesktop OpenX11(int argc, char** argv, std::string& why) {
  std::unique_ptr<x11::X11Desktop> desktop = x11::X11Desktop::Open(ArgumentText(argc, argv), why);
  if (!desktop) return {};
  // Taken before the move below, which leaves desktop null. The object itself stays where it is on
  // the heap, so the loop's pointer holds for as long as the owner in the returned value keeps the
  // desktop alive.
  x11::X11Desktop* loop = desktop.get();
  return {std::move(desktop), [loop] { loop->RunEventLoop(); }};
}

}  // namespace

extern const Backend kX11Backend{"x11", WhyNotX11, OpenX11};

}  // namespace lumivane::platform
