// The X side of the X11 desktop, shared by its files: the connection, its
// atoms, and the records of the program's windows and their controls.  Only
// the desktop's own sources include this header.
#pragma once

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/form/form_keyboard.h"
#include "platform/form/form_layout.h"
#include "platform/form/form_record.h"
#include "platform/form/form_state.h"
#include "platform/form/frame_pacer.h"
#include "platform/form/timer_table.h"
#include "platform/form/twips.h"
#include "platform/jpeg_decoder.h"
#include "platform/platform.h"
#include "platform/random_generator.h"
#include "platform/title_claims.h"
#include "platform/x11/x11_controls.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_picture.h"
#include "platform/x11/x11_pixel_format.h"
#include "platform/x11/x11_text.h"

namespace lumivane::platform::x11 {

// X windows have at least one pixel and at most 32767 on a side, and their
// coordinates stay within 32767 of the origin.
inline constexpr std::int32_t kLargestSide = 32767;

[[nodiscard]] inline unsigned XSide(std::int32_t pixels) noexcept {
  return static_cast<unsigned>(std::clamp(pixels, 1, kLargestSide));
}

[[nodiscard]] inline std::int32_t XCoordinate(std::int32_t pixels) noexcept {
  return std::clamp(pixels, -kLargestSide, kLargestSide);
}

[[nodiscard]] inline ::Window ToXWindow(WindowHandle handle) noexcept {
  return handle > 0 ? static_cast<::Window>(handle) : None;
}

[[nodiscard]] inline WindowHandle ToHandle(::Window window) noexcept {
  // X resource ids have 29 bits, so they fit the handle.
  return window <= 0x7FFFFFFFUL ? static_cast<WindowHandle>(window) : 0;
}

// The desktop's one clock, of the timers, the frame pacing, the yields'
// reads and the grabs' retries: the steady clock in nanoseconds.
[[nodiscard]] std::int64_t SteadyNanoseconds() noexcept;

// A label, push button or picture box of a form's design, in the form's
// pixels within the X limits.  Labels and buttons are drawn on the form
// itself and have an input-only window of their own for their mouse
// pointer; a picture box is a window with its 3-D border around an inner
// window that shows its picture.
struct ControlRecord : ControlFields {
  ::Window Input = None;  // the window whose pointer shows over the control
  Cursor Icon = None;     // owned
  // Labels and buttons.
  std::string Caption;
  Colour ForeColour = 0;
  unsigned long Face = 0;
  std::unique_ptr<TextFont> Font;
  // Picture boxes.
  ::Window Inner = None;
};

// Whether a form's window is one the desktop took over rather than made for
// it (OpenAdopting): a foreign one (a host's, or the root) or the window of
// the desktop's own that stands in for a host's.  An adopted window is the
// form's as it is: it is never sized, moved, raised, grabbed or given a
// cursor, its size is followed, and only a window of the desktop's own is
// mapped or destroyed by it.
enum class Adoption { Made, Foreign, Own };

struct WindowRecord : FormRecord {
  ::Window Id = None;
  // In a compositor's session (XWayland), the title as copies of the
  // program on the compositor's own surfaces see it.
  TitleClaim Claim;
  Adoption Adopted = Adoption::Made;
  bool Managed = false;    // a window manager may frame it
  bool FixedSize = false;  // the user cannot resize it
  bool Released = false;   // its X window and resources are gone
  // A borderless form kept above every window while it covers the screen:
  // it holds the keyboard and the pointer.
  bool Topmost = false;
  // Where the program placed the outer frame's top-left corner, in pixels;
  // what the window manager is told as the window's own position.
  bool Placed = false;
  std::int32_t PlacedLeft = 0;
  std::int32_t PlacedTop = 0;
  // The keyboard on the buttons; it has the keyboard while the window has
  // the input focus.
  FormKeyboard Keys;
  std::size_t FirstButton = 0;  // where the buttons begin among Controls
  bool FocusWanted = false;     // shown, and to take the focus once it shows
  unsigned XWidth = 1;          // what the window was last given
  unsigned XHeight = 1;
  unsigned long Background = 0;
  Pixmap Persistent = None;  // the line drawings, made at the first line
  unsigned PersistentWidth = 0;
  unsigned PersistentHeight = 0;
  // Picture boxes first, then labels, then buttons, each in the design's
  // order; the form's ControlPress counts in this order.
  std::vector<std::unique_ptr<ControlRecord>> Controls;
  XftDraw* TextDraw = nullptr;  // owned; the captions' drawing on the window
};

// The ticks per second of an adopted window's timers, drawn in its corner
// over the picture.
struct FrameRateOverlay {
  XFontStruct* Font = nullptr;  // owned; the core font "fixed"
  std::int64_t CountStart = 0;  // steady clock, nanoseconds
  int Ticks = 0;
  char Text[32] = "";
};

struct X11Desktop::DesktopState {
  // shortestTickGap: the table's shortest gap between two ticks of a timer.
  explicit DesktopState(std::int64_t shortestTickGap = kShortestTickGap);
  ~DesktopState();
  DesktopState(const DesktopState&) = delete;
  DesktopState& operator=(const DesktopState&) = delete;

  Display* Connection = nullptr;
  int ScreenNumber = 0;
  ::Window Root = None;
  Visual* ScreenVisual = nullptr;
  int Depth = 0;
  GC Gc = nullptr;
  Cursor InvisibleCursor = None;
  Cursor HourglassCursor = None;
  bool SharedMemory = false;
  // How the screen (or the adopted window's visual) holds a pixel; set once
  // the desktop has opened, which it does only where there is one.
  std::optional<PixelFormat> Format;
  // The GC was made for an adopted window of another depth than the
  // screen's (else it is the screen's default).
  bool OwnGc = false;
  std::int32_t TwipsPerPixel = kDefaultTwipsPerPixel;
  // The compositor's session the X server is part of, where there is one.
  std::optional<CompositorSession> Session;

  Atom Utf8String = None;
  Atom NetWmName = None;
  Atom NetWmState = None;
  Atom NetWmStateAbove = None;
  Atom NetWmStateSkipTaskbar = None;
  Atom NetActiveWindow = None;
  Atom MotifWmHints = None;
  Atom WmProtocols = None;
  Atom WmDeleteWindow = None;
  Atom NetWmIcon = None;
  Atom NetFrameExtents = None;
  Atom NetRequestFrameExtents = None;
  Atom NetSupported = None;
  Atom NetWmWindowType = None;
  Atom NetWmWindowTypeDialog = None;
  Atom WmTakeFocus = None;

  // Before the windows and the forms, so that it goes after them: the forms
  // hold its Timer objects.
  TimerTable Timers;
  FormRegistry<WindowRecord> Windows;
  std::vector<std::unique_ptr<Form>> Forms;
  std::deque<::Window> PostedCloses;
  std::int32_t CursorCount = 0;
  std::int16_t ScreenPointer = kPointerDefault;
  RandomGenerator Generator;
  std::optional<FramePacer> Pacer;
  // The keyboard and pointer grabs of a topmost window, tried again while
  // another client holds them, until grabGiveUp.
  ::Window GrabWindow = None;
  bool KeyboardGrabbed = false;
  bool PointerGrabbed = false;
  std::int64_t NextGrabTry = 0;
  // When a yield next reads the connection (steady clock, nanoseconds).
  std::int64_t NextYieldRead = 0;
  std::int64_t GrabGiveUp = 0;
  bool WatchingRoot = false;
  // RandR's first event number, -1 without the extension; the screen's
  // size in pixels as last told, so that a change is seen as one.
  int RandrEventBase = -1;
  // (Its root window's size, which spans every monitor.)
  std::int32_t ScreenWidth = 0;
  std::int32_t ScreenHeight = 0;
  // The primary monitor (PrimaryMonitor), asked of the server each time.
  [[nodiscard]] PixelRect Monitor() const;
  // The window the first form takes over (OpenAdopting), until it has,
  // and what kind of window it is (Made: no adopting desktop).
  ::Window Adoptable = None;
  std::optional<FrameRateOverlay> FrameRate;
  Adoption AdoptableKind = Adoption::Made;
  // The read end of the pipe that SIGTERM and SIGINT write to, -1 while
  // they are not watched.
  int StopPipeRead = -1;

  [[nodiscard]] unsigned long Pixel(Colour colour) const noexcept;
  [[nodiscard]] TwipsScale Scale() const noexcept { return {TwipsPerPixel, TwipsPerPixel}; }

  // The event loop and its waits (x11_desktop.cpp).
  void WaitAndDispatch();
  void WaitForNextFrame();
  // Closes the connection and ends the process with status 0.
  [[noreturn]] void EndProgram();

  // The stop signals (x11_events.cpp): SIGTERM and SIGINT end the program
  // from now on, through the wait and the dispatch; false, with the reason
  // in why, without a pipe.
  bool WatchStopSignals(std::string& why);
  // Ends the program when one of the watched signals has come.
  void EndIfStopSignalled();
  // The signals' defaults back and the pipe closed, where they were watched.
  void UnwatchStopSignals();

  // An adopted window (x11_adopted_window.cpp).
  // Picks the window of the choice (making the one of the desktop's own)
  // and listens to it; false, with the reason in why, when it does not
  // exist.
  bool ChooseAdoptable(const WindowChoice& choice, std::string& why);
  // The record of the first form, on the window chosen; none once taken.
  [[nodiscard]] std::unique_ptr<WindowRecord> Adopt(FormEvents events);
  // Whether the key is one that ends a window of the desktop's own (q or
  // Escape; its close box ends it too).
  [[nodiscard]] bool EndsOwnWindow(const WindowRecord& record, XKeyEvent& key) const;
  void CountFrameRateTick();
  void DrawFrameRate(WindowRecord& record);

  // Dispatch of X events (x11_events.cpp).
  void DispatchPending();
  // The same for the events already read, without reading the connection;
  // whether an event, a posted close, a grab's retry or a tick was due.
  bool DispatchQueued();
  // The same for a yield inside a handler: the connection is flushed and
  // read at most once every kYieldReadGap, so that a loop of requests with
  // a yield after each goes out in full buffers.
  void DispatchPendingOnYield();
  // What follows the events: the grabs tried again, posted closes, due timers.
  void RunPosted();
  void Dispatch(XEvent& event);
  // The screen changed its size (RandR): a borderless form on the root that
  // covered the old screen is given the new one, which raises its Resize.
  void OnScreenChange(XEvent& event);

  // The windows (x11_window.cpp).
  void SetTitle(::Window id, const std::string& title);
  void SetInnerSize(WindowRecord& record, std::int32_t width, std::int32_t height);
  void SetNormalHints(const WindowRecord& record);
  // Reads _NET_FRAME_EXTENTS into the record; false when the window has none
  // (yet): the frame then counts as none.
  bool ReadFrameExtents(WindowRecord& record);
  // Asks the window manager, when it offers that, for the frame it will put
  // around the window, and waits briefly for the answer, so that the outer
  // size is known before the window shows.
  void RequestFrameExtents(WindowRecord& record);
  void Forget(WindowRecord& record);
  void Destroy(WindowRecord& record);
  void Close(WindowRecord& record);

  // Painting (x11_paint.cpp).
  void Paint(WindowRecord& record, const PixelBox& box);
  void PaintAll(WindowRecord& record);
  void PaintBox(const WindowRecord& record, const ControlRecord& box, ::Window which,
                const PixelBox& area);

  // Labels and buttons (x11_controls.cpp).
  [[nodiscard]] EdgePixels Edges() const noexcept;
  void DrawControls(WindowRecord& record, const PixelBox& area);
  void DrawButton(WindowRecord& record, std::size_t index);

  // The keyboard, the input focus, and a topmost window's grabs and place
  // above the others (x11_keyboard.cpp).
  void HoldInput(WindowRecord& record);
  void RetryGrabs();
  void ReleaseInput(const WindowRecord& record);
  [[nodiscard]] std::optional<std::int64_t> NanosecondsToNextGrabTry() const;
  void OnRootEvent(const XEvent& event);
  void KeepAbove();
  void OnKey(WindowRecord& record, XKeyEvent& key);
  void OnFocusChange(WindowRecord& record, const XFocusChangeEvent& focus);
  void TakeFocus(WindowRecord& record, Time time);
  void FocusOnceShown(WindowRecord& record);
  void FocusButtonClicked(WindowRecord& record, std::size_t control);
  // Draws the buttons whose look the keyboard changed, then clicks.
  void ApplyKeys(WindowRecord& record, const KeyboardAction& action);
  [[nodiscard]] bool IsKeyPressed(const WindowRecord& record, std::size_t control) const noexcept;
  [[nodiscard]] bool ShowsFocus(const WindowRecord& record, std::size_t control) const noexcept;

  // The pointer (x11_mouse.cpp).
  void ApplyCursor(const WindowRecord& record);
  void ApplyCursors();
  std::int32_t ChangeCursorCount(bool show);
  bool SetMouseIcon(WindowRecord& record, ControlRecord& control,
                    std::span<const std::uint8_t> cursorFile);

 private:
  void DrawImage(const WindowRecord& record, const ImagePlacement& placement, const PixelBox& area);
  void FillBackground(const WindowRecord& record, const PixelBox& area);
  void WaitOnConnection(int timeout);
  // Sleeps until the connection or the stop pipe has something to read or
  // timeout milliseconds have passed (-1: no limit); whether the connection
  // has.  Neither reads nor flushes.
  bool PollConnection(int timeout);
  [[nodiscard]] int MillisecondsToNextTick() const;
  void OnExpose(WindowRecord* record, const XExposeEvent& expose);
  void OnConfigure(const XConfigureEvent& configure);
  void OnMotion(WindowRecord& record, const XMotionEvent& motion);
  void OnButtonPress(WindowRecord& record, const XButtonEvent& button);
  void OnButtonRelease(WindowRecord& record, const XButtonEvent& button);
  void ShowPressChange(WindowRecord& record, std::size_t control);
};

}  // namespace lumivane::platform::x11
