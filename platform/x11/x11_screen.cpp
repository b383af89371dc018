/*
 * Asks the X server for facts about its screen and windows and draws the zoom outline, in free
 * functions that keep nothing between calls. Each query copies what it needs into plain C++ values
 * before it frees the library's buffer, so callers have nothing of Xlib's to release. A query that
 * fails ends in a fallback: the default scale, the whole screen, false or an empty result.
 * PrimaryMonitor only gathers the list and leaves the decision to ChooseMonitor, which needs no
 * server.
 */
#include "platform/x11/x11_screen.h"

#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/form/twips.h"

namespace lumivane::platform::x11 {

namespace {

// Steps must not be zero. The difference is taken in double, so distant edges cannot overflow.
// From 100 to 250, step 3 of 10 gives 145, and the last step gives b exactly.
[[nodiscard]] int Between(std::int32_t a, std::int32_t b, int step, int steps) noexcept {
  return static_cast<int>(std::lrint(a + (static_cast<double>(b) - a) * step / steps));
}

}  // namespace

std::int32_t TwipsPerPixelOf(Display* display) {
  constexpr std::int32_t kDefault = kDefaultTwipsPerPixel;
  // Xlib read this string when the connection was opened and owns it: it is not freed here, and
  // later changes to the resources do not show in it.
  const char* resources = XResourceManagerString(display);
  if (resources == nullptr) return kDefault;
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (database == nullptr) return kDefault;
  std::int32_t twips = kDefault;
  char* type = nullptr;
  XrmValue value{};
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) != 0 && value.addr != nullptr) {
    // The size counts the closing NUL, so "96" comes with size 3 and gives two characters. The
    // value points into the database, which must outlive this copy.
    const std::string text(value.addr, value.size > 0 ? value.size - 1 : 0);
    char* end = nullptr;
    const double dpi = std::strtod(text.c_str(), &end);
    // A resolution from 1 to 1440 dots per inch gives 1 to 1440 twips.
    constexpr double kPerInch = kTwipsPerInch;
    // An unmoved end means no number was read. strtod also accepts "inf" and "nan", hence the
    // finite test.
    if (end != text.c_str() && std::isfinite(dpi) && dpi >= 1.0 && dpi <= kPerInch) {
      // 96 dots per inch give 15 twips, 144 give 10, and 110 give 13.09, rounded to 13.
      twips = std::max(1, static_cast<std::int32_t>(std::nearbyint(kPerInch / dpi)));
    }
  }
  XrmDestroyDatabase(database);
  return twips;
}

bool LocalConnection(Display* display) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(ConnectionNumber(display), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return false;
  }
  // A TCP connection has an internet family even over loopback, so it counts as not local.
  return address.ss_family == AF_UNIX;
}

PixelRect ChooseMonitor(const std::vector<MonitorPlace>& monitors,
                        const PixelRect& whole) noexcept {
  const MonitorPlace* atOrigin = nullptr;
  for (const MonitorPlace& monitor : monitors) {
    // This comes before the primary test, so a monitor without area is passed over even when it is
    // marked primary.
    if (monitor.Bounds.Width <= 0 || monitor.Bounds.Height <= 0) continue;
    if (monitor.Primary) return monitor.Bounds;
    // Monitors that mirror each other can share the origin; the first listed is kept. The loop
    // goes on, as a primary may still follow.
    if (atOrigin == nullptr && monitor.Bounds.Left == 0 && monitor.Bounds.Top == 0) {
      atOrigin = &monitor;
    }
  }
  return atOrigin != nullptr ? atOrigin->Bounds : whole;
}

PixelRect PrimaryMonitor(Display* display, ::Window root, const PixelRect& whole) {
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  // XRRGetMonitors needs RandR 1.5. The minor number counts only under major 1: 1.4 is turned
  // away, 2.0 passes.
  if (XRRQueryExtension(display, &eventBase, &errorBase) == 0 ||
      XRRQueryVersion(display, &major, &minor) == 0 || major < 1 || (major == 1 && minor < 5)) {
    return whole;
  }
  int count = 0;
  // True asks for active monitors only. A null result leaves the list empty, which ChooseMonitor
  // answers with whole.
  XRRMonitorInfo* infos = XRRGetMonitors(display, root, True, &count);
  std::vector<MonitorPlace> monitors;
  for (int i = 0; infos != nullptr && i < count; ++i) {
    monitors.push_back(
        {{infos[i].x, infos[i].y, infos[i].width, infos[i].height}, infos[i].primary != 0});
  }
  if (infos != nullptr) XRRFreeMonitors(infos);
  return ChooseMonitor(monitors, whole);
}

std::optional<double> DisplayRefreshRate(Display* display, ::Window root) {
  int eventBase = 0;
  int errorBase = 0;
  if (XRRQueryExtension(display, &eventBase, &errorBase) == 0) return std::nullopt;
  XRRScreenConfiguration* configuration = XRRGetScreenInfo(display, root);
  if (configuration == nullptr) return std::nullopt;
  const short rate = XRRConfigCurrentRate(configuration);
  XRRFreeScreenConfigInfo(configuration);
  if (rate <= 0) return std::nullopt;
  return static_cast<double>(rate);
}

void AnimateZoomOutline(Display* display, ::Window root, const ScreenRect& from,
                        const ScreenRect& to) {
  constexpr int kSteps = 10;
  constexpr long kStepNanoseconds = 20'000'000;
  XGCValues values{};
  // XOR with all 24 low bits set inverts the pixels, and the same drawing again restores them.
  values.function = GXxor;
  values.foreground = 0xFFFFFFUL;
  // Without this, the top-level windows would clip what is drawn on the root.
  values.subwindow_mode = IncludeInferiors;
  values.line_width = 2;
  values.graphics_exposures = False;
  GC gc = XCreateGC(display, root,
                    GCFunction | GCForeground | GCSubwindowMode | GCLineWidth | GCGraphicsExposures,
                    &values);
  if (gc == nullptr) return;
  for (int step = 1; step <= kSteps; ++step) {
    const int left = Between(from.Left, to.Left, step, kSteps);
    const int top = Between(from.Top, to.Top, step, kSteps);
    const int right = Between(from.Right, to.Right, step, kSteps);
    const int bottom = Between(from.Bottom, to.Bottom, step, kSteps);
    const auto width = static_cast<unsigned>(std::max(right - left, 1));
    const auto height = static_cast<unsigned>(std::max(bottom - top, 1));
    XDrawRectangle(display, root, gc, left, top, width, height);
    // Xlib buffers requests; unflushed, the drawing and its erasure could reach the server
    // together and never be seen.
    XFlush(display);
    timespec pause{0, kStepNanoseconds};
    // An interrupted nanosleep writes the time left into pause, so a signal neither shortens nor
    // restarts the step.
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
    // This erasure waits in the buffer for the next step's flush, so the old outline goes as the
    // new one comes.
    XDrawRectangle(display, root, gc, left, top, width, height);
  }
  XFreeGC(display, gc);
  // Done means erased on the screen, not merely sent.
  XSync(display, False);
}

std::optional<std::string> TitleOf(Display* display, ::Window id, Atom netWmName, Atom utf8String) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The length is in 32-bit units: up to 4096 bytes are read.
  if (XGetWindowProperty(display, id, netWmName, 0, 1024, False, utf8String, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    std::optional<std::string> title;
    // A property of another type also returns Success, with its real type and no items, so the
    // type must be tested. An empty UTF-8 title still counts as a title and keeps WM_NAME from
    // being asked.
    if (type == utf8String && format == 8) {
      title = std::string(reinterpret_cast<const char*>(data), count);
    }
    XFree(data);
    if (title) return title;
  }
  XTextProperty property{};
  if (XGetWMName(display, id, &property) == 0 || property.value == nullptr) return std::nullopt;
  std::optional<std::string> title;
  char** list = nullptr;
  int listCount = 0;
  // Errors are negative; a positive result counts characters that could not be converted, and such
  // a title is still used.
  if (Xutf8TextPropertyToTextList(display, &property, &list, &listCount) >= Success &&
      list != nullptr) {
    if (listCount > 0 && list[0] != nullptr) title = std::string(list[0]);
    XFreeStringList(list);
  }
  XFree(property.value);
  return title;
}

bool WindowManagerOffers(Display* display, ::Window root, Atom supported, Atom what) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  bool offered = false;
  if (XGetWindowProperty(display, root, supported, 0, 4096, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    if (type == XA_ATOM && format == 32) {
      // Xlib hands over 32-bit items as longs, eight bytes each on 64-bit systems, which is the
      // size of Atom.
      const auto* atoms = reinterpret_cast<const Atom*>(data);
      offered = std::find(atoms, atoms + count, what) != atoms + count;
    }
    XFree(data);
  }
  return offered;
}

std::vector<::Window> ChildrenOf(Display* display, ::Window id) {
  ::Window rootReturn = None;
  ::Window parentReturn = None;
  ::Window* children = nullptr;
  unsigned count = 0;
  std::vector<::Window> result;
  // A window without children gives success and a null list.
  if (XQueryTree(display, id, &rootReturn, &parentReturn, &children, &count) != 0 &&
      children != nullptr) {
    result.assign(children, children + count);
    XFree(children);
  }
  return result;
}

std::vector<unsigned long> NetWmIcon(const IconImage& icon) {
  std::vector<unsigned long> value;
  value.reserve(icon.Pixels.size() + 2);
  value.push_back(static_cast<unsigned long>(icon.Width));
  value.push_back(static_cast<unsigned long>(icon.Height));
  // Xlib reads 32-bit property data as an array of long, so each pixel is widened. A 2 by 1 icon
  // gives four entries: 2, 1 and its two pixels.
  for (const std::uint32_t pixel : icon.Pixels) value.push_back(pixel);
  return value;
}

}  // namespace lumivane::platform::x11
