// WaylandDesktop: the program's desktop on a Wayland compositor with layer
// surfaces (libwayland-client, libwayland-cursor).
//
// Implements:
//   [X] the argument text: the program's arguments joined by single blanks
//   [X] borderless forms as one overlay layer surface per output (anchored
//       to every edge, exclusive zone -1, the keyboard its own, opaque),
//       showing one picture across them: the outputs' logical rectangle at
//       the largest output scale, each surface its part of it through the
//       viewporter, so that an output of that scale gets one picture pixel
//       per device pixel and no output needs a copy of its own
//   [X] Screen as that rectangle, in twips at 15 twips per pixel
//   [X] outputs added and removed while the program runs: a surface made or
//       dropped, and a form that covered the old rectangle given the new one
//       (its Resize runs)
//   [X] pictures in this process's memory; the form's shown image (the form
//       model's), which Refresh and RefreshAreas copy the picture into and
//       BitBlt copies within; frames committed from buffers in shared memory
//       (wl_shm, a memfd), each buffer given what changed since it last went
//       out, reused only once the compositor has released it, damage by the
//       areas that changed, and at most one frame per frame callback
//   [X] picture boxes drawn over the form's image, showing their own
//       pictures (without a border)
//   [X] timers: never nested, at most one tick every 55 ms, run from the
//       event loop and from Yield
//   [X] mouse moves (the pointer entering a surface counts as one) and
//       presses of the left, right and middle buttons, in the form's pixels
//       across every output; keys go to the form's surfaces and end nothing
//   [X] the cursor display count (no cursor over the program's surfaces
//       while it is below 0, else the cursor theme's arrow) and the
//       screen-wide hourglass
//   [X] FindWindowByTitle over the program's windows in every process in the
//       compositor's session, on this desktop or through XWayland (title
//       claims in the runtime directory, platform/title_claims.h)
//   [X] frame pacing at the output's refresh rate (60 per second where it is
//       not told), waiting on the connection in between
//   [X] the compositor closing a form's surface, the compositor's end, End
//       and the last window's destruction end the process with status 0 at
//       once; a protocol error is told on stderr and ends it with status 1
// Does not implement:
//   [ ] forms with a border, labels, buttons and image controls: the settings
//       dialog and the preview pane are shown through X11 (the factory
//       chooses that desktop for them)
//   [ ] the window services of other programs' windows (WindowRect,
//       MakeChildOf, the foreground window, the cursor's position, opening an
//       address, the caption zoom), which a compositor does not offer its
//       clients; a registry and the two password services
//
// The desktop's files: wayland_screen.cpp holds the outputs and the forms'
// surfaces on them, wayland_window.cpp the forms' windows and what they
// show, wayland_picture.cpp the pictures and buffers, wayland_mouse.cpp and
// wayland_keyboard.cpp the seat, wayland_services.cpp the services beyond
// the forms, and wayland_output_layout.cpp how the outputs make one
// picture.
#include "platform/wayland/wayland_desktop.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/wayland/wayland_desktop_state.h"
#include "platform/wayland/wayland_window.h"

namespace lumivane::platform::wayland {

namespace {

using DesktopState = WaylandDesktop::DesktopState;

// The longest a wait sleeps without looking at the timers again.
constexpr std::int64_t kLongestWaitMilliseconds = 60'000;
constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;

// The versions the desktop speaks of each global: no newer, since the
// listeners know the events up to these.
constexpr std::uint32_t kCompositorVersion = 4;  // damage_buffer
constexpr std::uint32_t kLayerShellVersion = 4;
constexpr std::uint32_t kOutputManagerVersion = 3;

[[nodiscard]] std::int64_t CeilMilliseconds(std::int64_t nanoseconds) noexcept {
  return (nanoseconds + kNanosecondsPerMillisecond - 1) / kNanosecondsPerMillisecond;
}

// The connection has gone.  The compositor's end (or its dropping this
// client) ends the program as End would; a protocol error is a fault of
// the program's and is told first.
[[noreturn]] void EndOnLostConnection(wl_display* display) {
  if (wl_display_get_error(display) == EPROTO) {
    const wl_interface* interface = nullptr;
    std::uint32_t id = 0;
    const std::uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
    std::fprintf(stderr, "lumivane: the compositor refused a request: %s error %u on object %u\n",
                 interface != nullptr ? interface->name : "unknown", code, id);
    _exit(1);
  }
  _exit(0);
}

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  auto& w = *static_cast<DesktopState*>(data);
  const auto bind = [&](const wl_interface& type, std::uint32_t most) {
    return wl_registry_bind(registry, name, &type, std::min(version, most));
  };
  if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= kCompositorVersion) {
    w.Compositor = static_cast<wl_compositor*>(bind(wl_compositor_interface, kCompositorVersion));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    w.Shm = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
  } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
    w.LayerShell =
        static_cast<zwlr_layer_shell_v1*>(bind(zwlr_layer_shell_v1_interface, kLayerShellVersion));
  } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
    w.Viewporter = static_cast<wp_viewporter*>(bind(wp_viewporter_interface, 1));
  } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
    w.OutputManager = static_cast<zxdg_output_manager_v1*>(
        bind(zxdg_output_manager_v1_interface, kOutputManagerVersion));
    // Outputs bound before the manager came learn their place now.
    for (const auto& output : w.Outputs) {
      if (output->Logical == nullptr) w.WatchLogical(*output);
    }
  } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
    w.AddOutput(name, version);
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && w.Seat == nullptr) {
    w.BindSeat(name, version);
  }
}

void OnGlobalRemove(void* data, wl_registry* /*registry*/, std::uint32_t name) {
  auto& w = *static_cast<DesktopState*>(data);
  if (w.FindOutput(name) != nullptr) w.RemoveOutput(name);
}

const wl_registry_listener kRegistryListener = {.global = OnGlobal,
                                                .global_remove = OnGlobalRemove};

}  // namespace

std::int64_t SteadyNanoseconds() noexcept {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// --- The connection ---

DesktopState::DesktopState()
    : Timers(SteadyNanoseconds, kShortestTickGap,
             [this](WindowHandle owner) { return Windows.Live(owner) != nullptr; }) {}

DesktopState::~DesktopState() {
  Forms.clear();
  if (Connection == nullptr) return;
  for (auto& record : Windows) {
    DropSurfaces(*record);
    record->Buffers.clear();
  }
  if (CursorSurface != nullptr) wl_surface_destroy(CursorSurface);
  if (CursorTheme != nullptr) wl_cursor_theme_destroy(CursorTheme);
  // The proxies are this process's memory: the connection's end does not
  // free them.
  for (const auto& output : Outputs) {
    if (output->Logical != nullptr) zxdg_output_v1_destroy(output->Logical);
    wl_output_destroy(output->Handle);
  }
  if (Pointer != nullptr) wl_pointer_destroy(Pointer);
  if (Keyboard != nullptr) wl_keyboard_destroy(Keyboard);
  if (Seat != nullptr) wl_seat_destroy(Seat);
  if (OutputManager != nullptr) zxdg_output_manager_v1_destroy(OutputManager);
  if (Viewporter != nullptr) wp_viewporter_destroy(Viewporter);
  // Its destroy request is of version 3: the proxy goes without one.
  if (LayerShell != nullptr) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(LayerShell));
  if (Shm != nullptr) wl_shm_destroy(Shm);
  if (Compositor != nullptr) wl_compositor_destroy(Compositor);
  if (Registry != nullptr) wl_registry_destroy(Registry);
  wl_display_disconnect(Connection);
}

int DesktopState::MillisecondsToNextTick() const {
  const std::optional<std::int64_t> next = Timers.TimeToNextTick();
  if (!next) return -1;
  return static_cast<int>(std::min(CeilMilliseconds(*next), kLongestWaitMilliseconds));
}

void DesktopState::Exchange(int timeout) {
  // Events read already are dispatched first; then nothing is to wait for.
  while (wl_display_prepare_read(Connection) != 0) {
    const int dispatched = wl_display_dispatch_pending(Connection);
    if (dispatched < 0) EndOnLostConnection(Connection);
    if (dispatched > 0) timeout = 0;
  }
  pollfd watched{wl_display_get_fd(Connection), POLLIN, 0};
  if (wl_display_flush(Connection) < 0) {
    if (errno != EAGAIN) {
      wl_display_cancel_read(Connection);
      EndOnLostConnection(Connection);
    }
    // The socket is full: the wait also ends once it takes more.
    watched.events |= POLLOUT;
  }
  const int ready = poll(&watched, 1, timeout);
  if (ready > 0 && (watched.revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
    if (wl_display_read_events(Connection) < 0) EndOnLostConnection(Connection);
  } else {
    wl_display_cancel_read(Connection);
  }
  if (wl_display_dispatch_pending(Connection) < 0) EndOnLostConnection(Connection);
}

void DesktopState::RunPosted() {
  Timers.RunDue();
  PresentFrames();
  if (wl_display_flush(Connection) < 0 && errno != EAGAIN) EndOnLostConnection(Connection);
}

void DesktopState::EndProgram() {
  wl_display_flush(Connection);
  _exit(0);
}

void DesktopState::WaitAndDispatch() {
  Exchange(MillisecondsToNextTick());
  RunPosted();
}

void DesktopState::DispatchPendingOnYield() {
  // Reading costs a system call: a loop that yields after every request
  // reads at most once every kYieldReadGap, and input still comes within a
  // millisecond.
  constexpr std::int64_t kYieldReadGap = 1'000'000;
  const std::int64_t now = SteadyNanoseconds();
  if (now >= NextYieldRead) {
    NextYieldRead = now + kYieldReadGap;
    Exchange(0);
  } else if (wl_display_dispatch_pending(Connection) < 0) {
    EndOnLostConnection(Connection);
  }
  RunPosted();
}

void DesktopState::WaitForNextFrame() {
  if (!Pacer) {
    std::optional<double> rate;
    for (const auto& output : Outputs) {
      if (output->ModeMillihertz > 0) {
        rate = std::max(rate.value_or(0.0), output->ModeMillihertz / 1000.0);
      }
    }
    Pacer.emplace(rate, SteadyNanoseconds());
  }
  const std::int64_t deadline = Pacer->NextFrameAt(SteadyNanoseconds());
  for (;;) {
    RunPosted();
    const std::int64_t left = deadline - SteadyNanoseconds();
    if (left <= 0) break;
    int timeout = static_cast<int>(CeilMilliseconds(left));
    const int tick = MillisecondsToNextTick();
    if (tick >= 0) timeout = std::min(timeout, tick);
    Exchange(timeout);
  }
  RunPosted();
}

// --- The desktop ---

std::unique_ptr<WaylandDesktop> WaylandDesktop::Open(std::string argumentText, std::string& why) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') {
    why = "WAYLAND_DISPLAY is not set";
    return nullptr;
  }
  auto w = std::make_unique<DesktopState>();
  w->DisplayName = name;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  w->RuntimeDirectory = runtime != nullptr ? runtime : "";
  w->Connection = wl_display_connect(nullptr);
  if (w->Connection == nullptr) {
    why = std::string("cannot connect to the compositor ") + name;
    return nullptr;
  }
  w->Registry = wl_display_get_registry(w->Connection);
  wl_registry_add_listener(w->Registry, &kRegistryListener, w.get());
  // The globals, then what the outputs and the seat tell of themselves.
  if (wl_display_roundtrip(w->Connection) < 0 || wl_display_roundtrip(w->Connection) < 0) {
    why = std::string("the compositor ") + name + " ended the connection";
    return nullptr;
  }
  const auto missing = [&](const char* what) {
    why = std::string("the compositor ") + name + " offers no " + what;
    return nullptr;
  };
  if (w->LayerShell == nullptr) return missing("layer surfaces (zwlr_layer_shell_v1)");
  if (w->Compositor == nullptr) return missing("wl_compositor of version 4");
  if (w->Shm == nullptr) return missing("shared-memory buffers (wl_shm)");
  if (w->Viewporter == nullptr) return missing("viewporter (wp_viewporter)");
  if (!w->Layout) return missing("output");
  return std::unique_ptr<WaylandDesktop>(new WaylandDesktop(std::move(argumentText), std::move(w)));
}

WaylandDesktop::WaylandDesktop(std::string argumentText, std::unique_ptr<DesktopState> state)
    : argumentText_(std::move(argumentText)), w_(std::move(state)) {}

WaylandDesktop::~WaylandDesktop() = default;

void WaylandDesktop::RunEventLoop() {
  for (;;) {
    if (!w_->Windows.AnyLoaded()) End();
    w_->WaitAndDispatch();
  }
}

void WaylandDesktop::End() { w_->EndProgram(); }

void WaylandDesktop::Yield() { w_->DispatchPendingOnYield(); }

void WaylandDesktop::WaitForNextFrame() { w_->WaitForNextFrame(); }

void WaylandDesktop::KeepLoaded(std::unique_ptr<Form> form) {
  if (form) w_->Forms.push_back(std::move(form));
}

std::unique_ptr<Picture> WaylandDesktop::CreateSurfacePicture(std::int32_t width,
                                                              std::int32_t height) {
  return HeapPicture::Create(width, height);
}

std::int32_t WaylandDesktop::ScreenWidth() const noexcept {
  return PixelsToTwips(w_->Layout ? w_->Layout->PictureWidth() : 0, kDefaultTwipsPerPixel);
}

std::int32_t WaylandDesktop::ScreenHeight() const noexcept {
  return PixelsToTwips(w_->Layout ? w_->Layout->PictureHeight() : 0, kDefaultTwipsPerPixel);
}

std::int32_t WaylandDesktop::TwipsPerPixelX() const noexcept { return kDefaultTwipsPerPixel; }
std::int32_t WaylandDesktop::TwipsPerPixelY() const noexcept { return kDefaultTwipsPerPixel; }

void WaylandDesktop::SetScreenMousePointer(std::int16_t pointer) {
  w_->ScreenPointer = pointer;
  w_->ApplyCursor();
}

void WaylandDesktop::Randomize() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  w_->Generator.Seed(SecondsSinceMidnight(local.tm_hour, local.tm_min, local.tm_sec, now.tv_nsec));
}

float WaylandDesktop::Rnd() { return w_->Generator.NextSingle(); }

}  // namespace lumivane::platform::wayland
