// The Wayland side of the Wayland desktop, shared by its files: the
// connection, the compositor's globals, the outputs and the records of the
// program's windows.  Only the desktop's own sources include this header.
#pragma once

#include <viewporter-client-protocol.h>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <wlr-layer-shell-unstable-v1-client-protocol.h>
#include <xdg-output-unstable-v1-client-protocol.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/form/form_layout.h"
#include "platform/form/form_record.h"
#include "platform/form/frame_pacer.h"
#include "platform/form/shown_image.h"
#include "platform/form/timer_table.h"
#include "platform/form/twips.h"
#include "platform/platform.h"
#include "platform/random_generator.h"
#include "platform/title_claims.h"
#include "platform/wayland/wayland_desktop.h"
#include "platform/wayland/wayland_output_layout.h"
#include "platform/wayland/wayland_picture.h"

namespace lumivane::platform::wayland {

// The desktop's one clock, of the timers and the frame pacing: the steady
// clock in nanoseconds.
[[nodiscard]] std::int64_t SteadyNanoseconds() noexcept;

// An output of the compositor, as its wl_output and xdg_output tell it.
struct Output {
  WaylandDesktop::DesktopState* Desktop = nullptr;
  std::uint32_t Global = 0;  // its name in the registry
  wl_output* Handle = nullptr;
  zxdg_output_v1* Logical = nullptr;
  std::string Name;
  std::int32_t GeometryX = 0;
  std::int32_t GeometryY = 0;
  std::int32_t Transform = WL_OUTPUT_TRANSFORM_NORMAL;
  std::int32_t ModeWidth = 0;  // device pixels
  std::int32_t ModeHeight = 0;
  std::int32_t ModeMillihertz = 0;
  std::int32_t Scale = 1;
  // Where xdg_output puts it; without it, the place is worked out from the
  // geometry, the mode, the transform and the scale.
  bool HasLogical = false;
  PixelRect LogicalRect;
  // The first done has come: what it tells is complete.
  bool Ready = false;

  [[nodiscard]] OutputPlace Place() const noexcept;
};

// A form's layer surface on one output.
struct OutputSurface {
  WaylandDesktop::DesktopState* Desktop = nullptr;
  struct WindowRecord* Owner = nullptr;
  std::uint32_t OutputGlobal = 0;
  wl_surface* Surface = nullptr;
  zwlr_layer_surface_v1* Layer = nullptr;
  wp_viewport* Viewport = nullptr;
  wl_callback* Frame = nullptr;
  // The size the compositor gave it (logical units), once configured.
  bool Configured = false;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  // Configured (or the picture's layout changed) since its last buffer:
  // all of it is to be shown.
  bool Fresh = true;
  // The compositor has taken it away.
  bool Closed = false;
};

// A picture box of a form: drawn over the form's image like a child
// window, its inner area showing its own shown image.
struct BoxRecord : ControlFields {
  std::int32_t Border = 0;
  Colour Back = 0;
  ShownImage Image;  // the inner area
};

struct WindowRecord : FormRecord {
  WindowHandle Id = 0;
  std::string Title;
  TitleClaim Claim;
  Colour Background = 0;
  ShownImage Shown;  // the form's inner area, as the screen shows it
  std::vector<std::unique_ptr<BoxRecord>> Controls;
  std::vector<std::unique_ptr<OutputSurface>> Surfaces;
  std::vector<std::unique_ptr<ShmBuffer>> Buffers;
  // What changed on the screen since the last commit.
  Damage Changed;
  // A frame callback is outstanding: the next commit waits for it.
  bool FrameWanted = false;
};

struct WaylandDesktop::DesktopState {
  DesktopState();
  ~DesktopState();
  DesktopState(const DesktopState&) = delete;
  DesktopState& operator=(const DesktopState&) = delete;

  wl_display* Connection = nullptr;
  wl_registry* Registry = nullptr;
  wl_compositor* Compositor = nullptr;
  wl_shm* Shm = nullptr;
  zwlr_layer_shell_v1* LayerShell = nullptr;
  wp_viewporter* Viewporter = nullptr;
  zxdg_output_manager_v1* OutputManager = nullptr;
  wl_seat* Seat = nullptr;
  std::uint32_t SeatGlobal = 0;
  wl_pointer* Pointer = nullptr;
  wl_keyboard* Keyboard = nullptr;
  std::string DisplayName;
  std::string RuntimeDirectory;
  std::vector<std::unique_ptr<Output>> Outputs;
  std::optional<OutputLayout> Layout;

  // Before the windows and the forms, so that it goes after them: the forms
  // hold its Timer objects.
  TimerTable Timers;
  FormRegistry<WindowRecord> Windows;
  std::vector<std::unique_ptr<Form>> Forms;
  WindowHandle LastId = 0;
  RandomGenerator Generator;
  std::optional<FramePacer> Pacer;
  // When a yield next reads the connection (steady clock, nanoseconds).
  std::int64_t NextYieldRead = 0;

  // The pointer: the surface it is over, the serial of its entry (which
  // the cursor needs), its buttons held (the program's bits) and the
  // keyboard's modifiers (the program's shift bits).
  OutputSurface* PointerOver = nullptr;
  std::uint32_t PointerSerial = 0;
  wl_fixed_t PointerX = 0;  // on that surface, in logical units
  wl_fixed_t PointerY = 0;
  std::int16_t Buttons = 0;
  std::int16_t Shift = 0;
  std::int32_t CursorCount = 0;
  std::int16_t ScreenPointer = kPointerDefault;
  wl_cursor_theme* CursorTheme = nullptr;
  std::int32_t CursorThemeScale = 0;
  wl_surface* CursorSurface = nullptr;

  [[nodiscard]] TwipsScale Scale() const noexcept { return {}; }

  // The event loop and its waits (wayland_desktop.cpp).
  void WaitAndDispatch();
  void WaitForNextFrame();
  void DispatchPendingOnYield();
  [[noreturn]] void EndProgram();
  // Writes what is queued and reads what came, waiting up to timeout
  // milliseconds (-1: no limit) for something to read; a lost connection
  // ends the program.
  void Exchange(int timeout);
  // What follows the events: due timers, then the frames to show.
  void RunPosted();
  [[nodiscard]] int MillisecondsToNextTick() const;

  // The outputs and the forms' surfaces on them (wayland_screen.cpp).
  void AddOutput(std::uint32_t global, std::uint32_t version);
  void RemoveOutput(std::uint32_t global);
  // Listens to the output's place in logical coordinates (xdg_output).
  void WatchLogical(Output& output);
  [[nodiscard]] Output* FindOutput(std::uint32_t global) const noexcept;
  // The outputs told again: the layout follows, a form that covered the
  // old one is given the new one (its Resize runs), surfaces are made on
  // outputs that have none.
  void OnOutputsChanged();
  void MakeSurfaces(WindowRecord& record);
  void DropSurface(WindowRecord& record, OutputSurface& surface);
  void DropSurfaces(WindowRecord& record);
  // A layer surface closed by the compositor: its output's end takes the
  // surface away; otherwise the program ends.
  void OnSurfaceClosed(OutputSurface& surface);

  // What a form shows (wayland_window.cpp).
  // The form's place in the picture's pixels.
  [[nodiscard]] std::int32_t PlaceLeft(const WindowRecord& record) const noexcept;
  [[nodiscard]] std::int32_t PlaceTop(const WindowRecord& record) const noexcept;
  void SetInnerSize(WindowRecord& record, std::int32_t width, std::int32_t height);
  // An area of the form's inner area changed on the screen.
  void Changed(WindowRecord& record, const PixelRect& area);
  void ChangedAll(WindowRecord& record);
  // Commits a new frame of every form that has one to show and may show it
  // now (its last frame has been shown, a buffer is free).
  void PresentFrames();
  void Present(WindowRecord& record);
  void Destroy(WindowRecord& record);

  // The seat: pointer, cursor and keyboard (wayland_mouse.cpp,
  // wayland_keyboard.cpp).
  void BindSeat(std::uint32_t global, std::uint32_t version);
  void OnSeatCapabilities(std::uint32_t capabilities);
  void ApplyCursor();
  std::int32_t ChangeCursorCount(bool show);
  void ListenToKeyboard();
  [[nodiscard]] OutputSurface* SurfaceOf(wl_surface* surface) const noexcept;
  // A point of a surface in its form's pixels.
  [[nodiscard]] float FormX(const OutputSurface& surface, wl_fixed_t x) const noexcept;
  [[nodiscard]] float FormY(const OutputSurface& surface, wl_fixed_t y) const noexcept;
};

}  // namespace lumivane::platform::wayland
