// lumivane_key_logger: a plain window of one colour on a Wayland compositor,
// which tells what reaches it, one line each on standard output:
//
//   shown <width>x<height>          its first picture is committed
//   focus in | focus out            the keyboard's focus comes or goes
//   key <code> pressed|released     a key, by its evdev code (30 is A)
//   pointer in <x> <y>              the pointer comes, at (x, y) of the window
//   pointer at <x> <y>              it moves over the window
//   pointer out                     it goes
//   button <code> pressed|released  a pointer button (272 is the left)
//
// The tests put it below the saver, as the program that was in front, to
// see that what the user types while the saver shows does not reach it.
//
//   lumivane_key_logger [RRGGBB]    the colour in hex, 3366CC when none
//
// Ends with 0 when the compositor closes the window, 1 when the connection
// is lost, 2 when the compositor lacks what it needs.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xdg-shell-client-protocol.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::uint32_t kDefaultColour = 0x3366CC;
// The size it takes when the compositor leaves it the choice.
constexpr int kDefaultWidth = 320;
constexpr int kDefaultHeight = 240;

struct Logger {
  wl_display* Display = nullptr;
  wl_registry* Registry = nullptr;
  wl_compositor* Compositor = nullptr;
  wl_shm* Shm = nullptr;
  xdg_wm_base* WmBase = nullptr;
  wl_seat* Seat = nullptr;
  wl_keyboard* Keyboard = nullptr;
  wl_pointer* Pointer = nullptr;
  wl_surface* Surface = nullptr;
  xdg_surface* XdgSurface = nullptr;
  xdg_toplevel* Toplevel = nullptr;
  wl_buffer* Buffer = nullptr;
  std::uint32_t Colour = kDefaultColour;
  // The size the compositor asks for (0: its choice is ours), and the
  // buffer's.
  int WantedWidth = 0;
  int WantedHeight = 0;
  int Width = 0;
  int Height = 0;
  bool Shown = false;
  bool Closed = false;
  bool Failed = false;
};

void Say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// A buffer of the size, every pixel the colour; null when it cannot be made.
wl_buffer* FilledBuffer(wl_shm* shm, int width, int height, std::uint32_t colour) {
  const int stride = width * 4;
  const auto size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  const int file = memfd_create("lumivane-key-logger", MFD_CLOEXEC);
  if (file < 0) return nullptr;
  if (ftruncate(file, static_cast<off_t>(size)) != 0) {
    close(file);
    return nullptr;
  }
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  if (memory == MAP_FAILED) {
    close(file);
    return nullptr;
  }
  auto* pixels = static_cast<std::uint32_t*>(memory);
  std::fill(pixels, pixels + size / 4, 0xFF000000U | colour);
  munmap(memory, size);
  wl_shm_pool* pool = wl_shm_create_pool(shm, file, static_cast<std::int32_t>(size));
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(file);
  return buffer;
}

// --- The keyboard ---

void KeyboardKeymap(void* /*data*/, wl_keyboard* /*keyboard*/, std::uint32_t /*format*/,
                    std::int32_t file, std::uint32_t /*size*/) {
  // The keys are told by their codes: the keymap, or its absence
  // (no_keymap), is not needed.
  if (file >= 0) close(file);
}

void KeyboardEnter(void* /*data*/, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
                   wl_surface* /*surface*/, wl_array* /*keys*/) {
  Say("focus in");
}

void KeyboardLeave(void* /*data*/, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
                   wl_surface* /*surface*/) {
  Say("focus out");
}

void KeyboardKey(void* /*data*/, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
                 std::uint32_t /*time*/, std::uint32_t key, std::uint32_t state) {
  Say("key " + std::to_string(key) +
      (state == WL_KEYBOARD_KEY_STATE_PRESSED ? " pressed" : " released"));
}

void KeyboardModifiers(void* /*data*/, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
                       std::uint32_t /*depressed*/, std::uint32_t /*latched*/,
                       std::uint32_t /*locked*/, std::uint32_t /*group*/) {}

void KeyboardRepeat(void* /*data*/, wl_keyboard* /*keyboard*/, std::int32_t /*rate*/,
                    std::int32_t /*delay*/) {}

const wl_keyboard_listener kKeyboardListener = {
    .keymap = KeyboardKeymap,
    .enter = KeyboardEnter,
    .leave = KeyboardLeave,
    .key = KeyboardKey,
    .modifiers = KeyboardModifiers,
    .repeat_info = KeyboardRepeat,
};

// --- The pointer ---

void PointerEnter(void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*serial*/,
                  wl_surface* /*surface*/, wl_fixed_t x, wl_fixed_t y) {
  Say("pointer in " + std::to_string(wl_fixed_to_int(x)) + " " +
      std::to_string(wl_fixed_to_int(y)));
}

void PointerLeave(void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*serial*/,
                  wl_surface* /*surface*/) {
  Say("pointer out");
}

void PointerMotion(void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*time*/, wl_fixed_t x,
                   wl_fixed_t y) {
  Say("pointer at " + std::to_string(wl_fixed_to_int(x)) + " " +
      std::to_string(wl_fixed_to_int(y)));
}

void PointerButton(void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*serial*/,
                   std::uint32_t /*time*/, std::uint32_t button, std::uint32_t state) {
  Say("button " + std::to_string(button) +
      (state == WL_POINTER_BUTTON_STATE_PRESSED ? " pressed" : " released"));
}

void PointerAxis(void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*time*/,
                 std::uint32_t /*axis*/, wl_fixed_t /*value*/) {}

void PointerFrame(void* /*data*/, wl_pointer* /*pointer*/) {}

void PointerAxisSource(void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*source*/) {}

void PointerAxisStop(void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*time*/,
                     std::uint32_t /*axis*/) {}

void PointerAxisDiscrete(void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*axis*/,
                         std::int32_t /*discrete*/) {}

const wl_pointer_listener kPointerListener = {
    .enter = PointerEnter,
    .leave = PointerLeave,
    .motion = PointerMotion,
    .button = PointerButton,
    .axis = PointerAxis,
    .frame = PointerFrame,
    .axis_source = PointerAxisSource,
    .axis_stop = PointerAxisStop,
    .axis_discrete = PointerAxisDiscrete,
};

// --- The seat: its devices come and go, as a VNC server connects ---

void SeatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
  auto& logger = *static_cast<Logger*>(data);
  const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (keyboard && logger.Keyboard == nullptr) {
    logger.Keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(logger.Keyboard, &kKeyboardListener, &logger);
  } else if (!keyboard && logger.Keyboard != nullptr) {
    if (wl_keyboard_get_version(logger.Keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
      wl_keyboard_release(logger.Keyboard);
    } else {
      wl_keyboard_destroy(logger.Keyboard);
    }
    logger.Keyboard = nullptr;
  }
  const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (pointer && logger.Pointer == nullptr) {
    logger.Pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(logger.Pointer, &kPointerListener, &logger);
  } else if (!pointer && logger.Pointer != nullptr) {
    if (wl_pointer_get_version(logger.Pointer) >= WL_POINTER_RELEASE_SINCE_VERSION) {
      wl_pointer_release(logger.Pointer);
    } else {
      wl_pointer_destroy(logger.Pointer);
    }
    logger.Pointer = nullptr;
  }
}

void SeatName(void* /*data*/, wl_seat* /*seat*/, const char* /*name*/) {}

const wl_seat_listener kSeatListener = {
    .capabilities = SeatCapabilities,
    .name = SeatName,
};

// --- The window ---

void WmBasePing(void* /*data*/, xdg_wm_base* wmBase, std::uint32_t serial) {
  xdg_wm_base_pong(wmBase, serial);
}

const xdg_wm_base_listener kWmBaseListener = {.ping = WmBasePing};

void SurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
  auto& logger = *static_cast<Logger*>(data);
  xdg_surface_ack_configure(surface, serial);
  const int width = logger.WantedWidth > 0 ? logger.WantedWidth : kDefaultWidth;
  const int height = logger.WantedHeight > 0 ? logger.WantedHeight : kDefaultHeight;
  if (logger.Buffer == nullptr || width != logger.Width || height != logger.Height) {
    wl_buffer* buffer = FilledBuffer(logger.Shm, width, height, logger.Colour);
    if (buffer == nullptr) {
      std::fputs("lumivane_key_logger: no buffer for the window\n", stderr);
      logger.Failed = true;
      return;
    }
    wl_surface_attach(logger.Surface, buffer, 0, 0);
    wl_surface_damage_buffer(logger.Surface, 0, 0, width, height);
    if (logger.Buffer != nullptr) wl_buffer_destroy(logger.Buffer);
    logger.Buffer = buffer;
    logger.Width = width;
    logger.Height = height;
  }
  wl_surface_commit(logger.Surface);
  if (!logger.Shown) {
    logger.Shown = true;
    Say("shown " + std::to_string(width) + "x" + std::to_string(height));
  }
}

const xdg_surface_listener kSurfaceListener = {.configure = SurfaceConfigure};

void ToplevelConfigure(void* data, xdg_toplevel* /*toplevel*/, std::int32_t width,
                       std::int32_t height, wl_array* /*states*/) {
  auto& logger = *static_cast<Logger*>(data);
  logger.WantedWidth = width;
  logger.WantedHeight = height;
}

void ToplevelClose(void* data, xdg_toplevel* /*toplevel*/) {
  static_cast<Logger*>(data)->Closed = true;
}

const xdg_toplevel_listener kToplevelListener = {
    .configure = ToplevelConfigure,
    .close = ToplevelClose,
};

// --- The globals ---

void RegistryGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                    std::uint32_t version) {
  auto& logger = *static_cast<Logger*>(data);
  const std::string_view which = interface;
  if (which == wl_compositor_interface.name) {
    // Version 4 for damage in buffer pixels.
    logger.Compositor = static_cast<wl_compositor*>(
        wl_registry_bind(registry, name, &wl_compositor_interface, std::min(version, 4U)));
  } else if (which == wl_shm_interface.name) {
    logger.Shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (which == xdg_wm_base_interface.name) {
    logger.WmBase =
        static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
  } else if (which == wl_seat_interface.name && logger.Seat == nullptr) {
    // Version 5 for releasing the devices and for the pointer's events as
    // listed above.
    logger.Seat = static_cast<wl_seat*>(
        wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5U)));
  }
}

void RegistryGlobalRemove(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

const wl_registry_listener kRegistryListener = {
    .global = RegistryGlobal,
    .global_remove = RegistryGlobalRemove,
};

// Everything it made, given back, and the connection closed: the leak
// checker of a sanitized build finds nothing left, however it ends.
int Finish(Logger& logger, int status) {
  if (logger.Keyboard != nullptr) wl_keyboard_destroy(logger.Keyboard);
  if (logger.Pointer != nullptr) wl_pointer_destroy(logger.Pointer);
  if (logger.Buffer != nullptr) wl_buffer_destroy(logger.Buffer);
  if (logger.Toplevel != nullptr) xdg_toplevel_destroy(logger.Toplevel);
  if (logger.XdgSurface != nullptr) xdg_surface_destroy(logger.XdgSurface);
  if (logger.Surface != nullptr) wl_surface_destroy(logger.Surface);
  if (logger.Seat != nullptr) wl_seat_destroy(logger.Seat);
  if (logger.WmBase != nullptr) xdg_wm_base_destroy(logger.WmBase);
  if (logger.Shm != nullptr) wl_shm_destroy(logger.Shm);
  if (logger.Compositor != nullptr) wl_compositor_destroy(logger.Compositor);
  if (logger.Registry != nullptr) wl_registry_destroy(logger.Registry);
  if (logger.Display != nullptr) wl_display_disconnect(logger.Display);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Logger logger;
  if (argc > 1) {
    char* end = nullptr;
    const unsigned long colour = std::strtoul(argv[1], &end, 16);
    if (end == argv[1] || *end != '\0' || colour > 0xFFFFFFUL) {
      std::fputs("usage: lumivane_key_logger [RRGGBB]\n", stderr);
      return 2;
    }
    logger.Colour = static_cast<std::uint32_t>(colour);
  }
  logger.Display = wl_display_connect(nullptr);
  if (logger.Display == nullptr) {
    std::fputs("lumivane_key_logger: no Wayland compositor to connect to\n", stderr);
    return 2;
  }
  logger.Registry = wl_display_get_registry(logger.Display);
  wl_registry_add_listener(logger.Registry, &kRegistryListener, &logger);
  wl_display_roundtrip(logger.Display);
  if (logger.Compositor == nullptr || logger.Shm == nullptr || logger.WmBase == nullptr ||
      logger.Seat == nullptr) {
    std::fputs(
        "lumivane_key_logger: the compositor lacks wl_compositor, wl_shm, xdg_wm_base "
        "or wl_seat\n",
        stderr);
    return Finish(logger, 2);
  }
  xdg_wm_base_add_listener(logger.WmBase, &kWmBaseListener, &logger);
  wl_seat_add_listener(logger.Seat, &kSeatListener, &logger);
  logger.Surface = wl_compositor_create_surface(logger.Compositor);
  logger.XdgSurface = xdg_wm_base_get_xdg_surface(logger.WmBase, logger.Surface);
  xdg_surface_add_listener(logger.XdgSurface, &kSurfaceListener, &logger);
  logger.Toplevel = xdg_surface_get_toplevel(logger.XdgSurface);
  xdg_toplevel_add_listener(logger.Toplevel, &kToplevelListener, &logger);
  xdg_toplevel_set_title(logger.Toplevel, "Key logger");
  xdg_toplevel_set_app_id(logger.Toplevel, "lumivane_key_logger");
  // The first commit, with no buffer, asks for the first configure.
  wl_surface_commit(logger.Surface);
  while (!logger.Closed && !logger.Failed) {
    if (wl_display_dispatch(logger.Display) == -1) {
      std::fputs("lumivane_key_logger: the connection to the compositor is lost\n", stderr);
      return Finish(logger, 1);
    }
  }
  return Finish(logger, logger.Failed ? 1 : 0);
}
