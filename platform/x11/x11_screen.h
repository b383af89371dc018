// What the X11 desktop reads of its display and draws on the screen outside
// the records of its windows: the twips per pixel, whether the server can
// map shared memory, the primary monitor, the refresh rate, the caption-zoom
// outline, the window icon in the window manager's format, and what any
// window on the screen tells of itself: its title and its children.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/form/form_layout.h"
#include "platform/icon_file.h"
#include "platform/platform.h"

namespace lumivane::platform::x11 {

// The twips per pixel at the resolution of Xft.dpi, 15 (96 dots per inch)
// when it is unset or out of range.
[[nodiscard]] std::int32_t TwipsPerPixelOf(Display* display);

// Whether the server runs on this machine, where it can map our segments.
[[nodiscard]] bool LocalConnection(Display* display);

// A monitor of the screen, in the screen's pixels, as RandR tells it.
struct MonitorPlace {
  PixelRect Bounds;
  bool Primary = false;
};

// The monitor that forms are placed on and measured by: the primary one,
// else the one at the screen's origin, else the whole screen (whole).
[[nodiscard]] PixelRect ChooseMonitor(const std::vector<MonitorPlace>& monitors,
                                      const PixelRect& whole) noexcept;
// The same for the screen's monitors as the server tells them (RandR 1.5
// or later); the whole screen where it tells none.
[[nodiscard]] PixelRect PrimaryMonitor(Display* display, ::Window root, const PixelRect& whole);

// The refresh rate of the screen's current mode, where the server tells it
// (RandR); empty otherwise.
[[nodiscard]] std::optional<double> DisplayRefreshRate(Display* display, ::Window root);

// Draws an outline moving from one screen rectangle to the other over the
// root window, in about ten steps over about 200 ms, each drawn and then
// erased again by XOR, and returns when it is done: the screen is as it
// was.
void AnimateZoomOutline(Display* display, ::Window root, const ScreenRect& from,
                        const ScreenRect& to);

// A window's title: _NET_WM_NAME (UTF-8) where it has one, else WM_NAME;
// empty when it has neither.
[[nodiscard]] std::optional<std::string> TitleOf(Display* display, ::Window id, Atom netWmName,
                                                 Atom utf8String);

// Whether the window manager lists the atom among what it offers
// (_NET_SUPPORTED on the root); false without one.
[[nodiscard]] bool WindowManagerOffers(Display* display, ::Window root, Atom supported, Atom what);

// The window's children, bottom-most first; none when it has gone.
[[nodiscard]] std::vector<::Window> ChildrenOf(Display* display, ::Window id);

// The _NET_WM_ICON value of an icon: width, height, then each pixel as
// alpha * 2^24 + red * 65536 + green * 256 + blue, one per long as the
// property's 32-bit format wants it.
[[nodiscard]] std::vector<unsigned long> NetWmIcon(const IconImage& icon);

}  // namespace lumivane::platform::x11
