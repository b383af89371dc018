// The keyboard of the Wayland desktop.  The saver's surfaces take the
// keyboard while they show, so that no key reaches another window; keys
// themselves end nothing.  The modifiers give the shift bits of the mouse
// events.
#include <unistd.h>

#include "platform/wayland/wayland_desktop_state.h"

namespace lumivane::platform::wayland {

using DesktopState = WaylandDesktop::DesktopState;

namespace {

// The real modifiers come first in every keymap's modifier numbering:
// Shift, Lock, Control, Mod1 (Alt).
constexpr std::uint32_t kShiftMask = 1U << 0U;
constexpr std::uint32_t kControlMask = 1U << 2U;
constexpr std::uint32_t kAltMask = 1U << 3U;

// The program's shift bits: Shift 1, Control 2, Alt 4.
[[nodiscard]] std::int16_t ShiftBits(std::uint32_t modifiers) noexcept {
  return static_cast<std::int16_t>(((modifiers & kShiftMask) != 0 ? 1 : 0) |
                                   ((modifiers & kControlMask) != 0 ? 2 : 0) |
                                   ((modifiers & kAltMask) != 0 ? 4 : 0));
}

const wl_keyboard_listener kKeyboardListener = {
    // The keymap is not needed: no key is read.  Its descriptor is ours to
    // close.
    .keymap = [](void* /*data*/, wl_keyboard* /*keyboard*/, std::uint32_t /*format*/,
                 std::int32_t fd, std::uint32_t /*size*/) { close(fd); },
    .enter = [](void* /*data*/, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
                wl_surface* /*surface*/, wl_array* /*keys*/) {},
    .leave = [](void* data, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
                wl_surface* /*surface*/) { static_cast<DesktopState*>(data)->Shift = 0; },
    .key = [](void* /*data*/, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
              std::uint32_t /*time*/, std::uint32_t /*key*/, std::uint32_t /*state*/) {},
    .modifiers =
        [](void* data, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/, std::uint32_t depressed,
           std::uint32_t latched, std::uint32_t /*locked*/, std::uint32_t /*group*/) {
          static_cast<DesktopState*>(data)->Shift = ShiftBits(depressed | latched);
        },
    .repeat_info = [](void* /*data*/, wl_keyboard* /*keyboard*/, std::int32_t /*rate*/,
                      std::int32_t /*delay*/) {},
};

}  // namespace

void DesktopState::ListenToKeyboard() {
  Keyboard = wl_seat_get_keyboard(Seat);
  wl_keyboard_add_listener(Keyboard, &kKeyboardListener, this);
}

}  // namespace lumivane::platform::wayland
