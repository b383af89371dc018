// The pointer of the Wayland desktop: the seat's pointer over the forms'
// surfaces, in the forms' pixels, and the cursor it shows there.
#include <linux/input-event-codes.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/form/cursor_count.h"
#include "platform/wayland/wayland_desktop_state.h"

namespace lumivane::platform::wayland {

using DesktopState = WaylandDesktop::DesktopState;

namespace {

// The pointer listener below fills its handlers up to the events of version 5. A later version may
// send events that have no handler here, and libwayland aborts the process when such an event
// comes.
constexpr std::uint32_t kSeatVersion = 5;
constexpr int kDefaultCursorSize = 24;

// The program's bit of a mouse button: left 1, right 2, middle 4; the side
// buttons are no mouse buttons to it (0), as on the other desktops.
[[nodiscard]] std::int16_t ButtonBit(std::uint32_t button) noexcept {
  if (button == BTN_LEFT) return 1;
  if (button == BTN_RIGHT) return 2;
  if (button == BTN_MIDDLE) return 4;
  return 0;
}

// Tells the form under the pointer of a move, from the stored place, buttons and shift bits. The
// enter and motion handlers store the new place first and then call this. Nothing is raised over
// no surface, for a form no longer alive, or where the program set no MouseMove.
void RaiseMove(DesktopState& w) {
  OutputSurface* over = w.PointerOver;
  if (over == nullptr || !over->Owner->Form.Alive) return;
  const FormEvents& events = over->Owner->Form.Events;
  if (!events.MouseMove) return;
  events.MouseMove(w.Buttons, w.Shift, w.FormX(*over, w.PointerX), w.FormY(*over, w.PointerY));
}

// The data pointer of these handlers is the DesktopState given when the listener was added. The
// handlers run while the connection is dispatched.
const wl_pointer_listener kPointerListener = {
    .enter =
        [](void* data, wl_pointer* /*pointer*/, std::uint32_t serial, wl_surface* surface,
           wl_fixed_t x, wl_fixed_t y) {
          auto& w = *static_cast<DesktopState*>(data);
          // Null when the surface belongs to no form; moves and presses are then dropped.
          w.PointerOver = w.SurfaceOf(surface);
          w.PointerSerial = serial;
          w.PointerX = x;
          w.PointerY = y;
          // The compositor leaves the cursor undefined on entry until the client sets one.
          // ApplyCursor reads PointerOver and PointerSerial, so both must be stored before it
          // runs.
          w.ApplyCursor();
          // A surface that appears under the pointer, or that the pointer
          // enters, hears of the pointer's place as of a move.
          RaiseMove(w);
        },
    .leave =
        [](void* data, wl_pointer* /*pointer*/, std::uint32_t /*serial*/, wl_surface* /*surface*/) {
          static_cast<DesktopState*>(data)->PointerOver = nullptr;
        },
    .motion =
        [](void* data, wl_pointer* /*pointer*/, std::uint32_t /*time*/, wl_fixed_t x,
           wl_fixed_t y) {
          auto& w = *static_cast<DesktopState*>(data);
          w.PointerX = x;
          w.PointerY = y;
          RaiseMove(w);
        },
    .button =
        [](void* data, wl_pointer* /*pointer*/, std::uint32_t /*serial*/, std::uint32_t /*time*/,
           std::uint32_t button, std::uint32_t state) {
          auto& w = *static_cast<DesktopState*>(data);
          const std::int16_t bit = ButtonBit(button);
          if (state != WL_POINTER_BUTTON_STATE_PRESSED) {
            // A release only clears its bit and raises no event: with left and right held (3),
            // releasing left leaves 2. A side button has bit 0 and changes nothing.
            w.Buttons = static_cast<std::int16_t>(w.Buttons & ~bit);
            return;
          }
          // Recorded before the checks below, so that a press over no live form still counts as
          // held in later moves.
          w.Buttons = static_cast<std::int16_t>(w.Buttons | bit);
          OutputSurface* over = w.PointerOver;
          if (bit == 0 || over == nullptr || !over->Owner->Form.Alive) return;
          const FormEvents& events = over->Owner->Form.Events;
          if (events.MouseDown) {
            // MouseDown gets only the button just pressed, while MouseMove gets the bits of the
            // buttons held.
            events.MouseDown(bit, w.Shift, w.FormX(*over, w.PointerX), w.FormY(*over, w.PointerY));
          }
        },
    .axis = [](void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*time*/,
               std::uint32_t /*axis*/, wl_fixed_t /*value*/) {},
    .frame = [](void* /*data*/, wl_pointer* /*pointer*/) {},
    .axis_source = [](void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*source*/) {},
    .axis_stop = [](void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*time*/,
                    std::uint32_t /*axis*/) {},
    .axis_discrete = [](void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*axis*/,
                        std::int32_t /*discrete*/) {},
};

const wl_seat_listener kSeatListener = {
    .capabilities =
        [](void* data, wl_seat* /*seat*/, std::uint32_t capabilities) {
          static_cast<DesktopState*>(data)->OnSeatCapabilities(capabilities);
        },
    .name = [](void* /*data*/, wl_seat* /*seat*/, const char* /*name*/) {},
};

// The cursor size in logical units, before scaling. Text that is no number reads as 0, and 0,
// negative sizes and sizes above 256 give the default: "48" gives 48, "300" gives 24.
[[nodiscard]] int CursorSize() {
  const char* size = std::getenv("XCURSOR_SIZE");
  const int told = size != nullptr ? std::atoi(size) : 0;
  return told > 0 && told <= 256 ? told : kDefaultCursorSize;
}

}  // namespace

void DesktopState::BindSeat(std::uint32_t global, std::uint32_t version) {
  SeatGlobal = global;
  // Binding above the version the compositor offers is a protocol error: an offer of 3 binds 3, an
  // offer of 8 binds 5.
  Seat = static_cast<wl_seat*>(
      wl_registry_bind(Registry, global, &wl_seat_interface, std::min(version, kSeatVersion)));
  wl_seat_add_listener(Seat, &kSeatListener, this);
}

// The event tells the whole set of capabilities and may come again, so it is compared with the
// objects already made; a repeat makes no second pointer or keyboard.
void DesktopState::OnSeatCapabilities(std::uint32_t capabilities) {
  const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (pointer && Pointer == nullptr) {
    Pointer = wl_seat_get_pointer(Seat);
    wl_pointer_add_listener(Pointer, &kPointerListener, this);
  } else if (!pointer && Pointer != nullptr) {
    wl_pointer_release(Pointer);
    Pointer = nullptr;
    // The released pointer brings no leave event any more, so the surface is forgotten here.
    PointerOver = nullptr;
  }
  const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (keyboard && Keyboard == nullptr) {
    ListenToKeyboard();
  } else if (!keyboard && Keyboard != nullptr) {
    wl_keyboard_release(Keyboard);
    Keyboard = nullptr;
  }
}

OutputSurface* DesktopState::SurfaceOf(wl_surface* surface) const noexcept {
  // Without this a null could match a record whose Surface is still null.
  if (surface == nullptr) return nullptr;
  for (const auto& record : Windows) {
    for (const auto& made : record->Surfaces) {
      if (made->Surface == surface) return made.get();
    }
  }
  return nullptr;
}

// Goes from the surface to the picture's pixels, then takes off the form's own place. With the
// layout's left at -800 and scale 2, x 10.25 on an output at 0 is picture pixel 1620; a form
// placed at 1600 gets 20.
float DesktopState::FormX(const OutputSurface& surface, wl_fixed_t x) const noexcept {
  const Output* output = FindOutput(surface.OutputGlobal);
  // Without a layout, or once the output is gone, the point cannot be placed and counts as 0.
  if (!Layout || output == nullptr) return 0.0f;
  return PicturePixel(*Layout, output->Place().X, Layout->Logical.Left, wl_fixed_to_double(x)) -
         static_cast<float>(PlaceLeft(*surface.Owner));
}

float DesktopState::FormY(const OutputSurface& surface, wl_fixed_t y) const noexcept {
  const Output* output = FindOutput(surface.OutputGlobal);
  if (!Layout || output == nullptr) return 0.0f;
  return PicturePixel(*Layout, output->Place().Y, Layout->Logical.Top, wl_fixed_to_double(y)) -
         static_cast<float>(PlaceTop(*surface.Owner));
}

std::int32_t DesktopState::ChangeCursorCount(bool show) {
  CursorCount = StepCursorCount(CursorCount, show);
  ApplyCursor();
  return CursorCount;
}

void DesktopState::ApplyCursor() {
  // Nothing is lost by leaving here: the next enter event applies the cursor again, with the
  // serial it needs.
  if (Pointer == nullptr || PointerOver == nullptr) return;
  // Below 0 the cursor does not show over the program's surfaces.
  if (CursorCount < 0) {
    wl_pointer_set_cursor(Pointer, PointerSerial, nullptr, 0, 0);
    return;
  }
  const std::int32_t scale = Layout ? Layout->Scale : 1;
  // Loaded at first use and again when the layout's scale changes: size 24 at scale 2 loads images
  // of about 48 pixels, which the buffer scale below brings back to 24 logical units.
  if (CursorTheme == nullptr || CursorThemeScale != scale) {
    if (CursorTheme != nullptr) wl_cursor_theme_destroy(CursorTheme);
    // The user's theme where one is named, else the library's own cursors.
    CursorTheme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), CursorSize() * scale, Shm);
    CursorThemeScale = scale;
  }
  if (CursorTheme == nullptr) return;
  const bool busy = ScreenPointer == kPointerHourglass;
  wl_cursor* cursor = wl_cursor_theme_get_cursor(CursorTheme, busy ? "watch" : "left_ptr");
  // Themes differ in their names for the same cursor, so a second name is tried before giving up.
  if (cursor == nullptr)
    cursor = wl_cursor_theme_get_cursor(CursorTheme, busy ? "wait" : "default");
  if (cursor == nullptr || cursor->image_count == 0) return;
  // Only the first image is shown, so an animated cursor stands still. Its buffer belongs to the
  // theme and must not be destroyed here.
  wl_cursor_image* image = cursor->images[0];
  wl_buffer* buffer = wl_cursor_image_get_buffer(image);
  if (buffer == nullptr) return;
  if (CursorSurface == nullptr) CursorSurface = wl_compositor_create_surface(Compositor);
  wl_surface_set_buffer_scale(CursorSurface, scale);
  wl_surface_attach(CursorSurface, buffer, 0, 0);
  wl_surface_damage_buffer(CursorSurface, 0, 0, static_cast<std::int32_t>(image->width),
                           static_cast<std::int32_t>(image->height));
  // The scale, buffer and damage set above take effect together with this commit.
  wl_surface_commit(CursorSurface);
  // The hotspot is given in image pixels but wanted in logical units: 9 at scale 2 becomes 4.
  wl_pointer_set_cursor(Pointer, PointerSerial, CursorSurface,
                        static_cast<std::int32_t>(image->hotspot_x) / scale,
                        static_cast<std::int32_t>(image->hotspot_y) / scale);
}

}  // namespace lumivane::platform::wayland
