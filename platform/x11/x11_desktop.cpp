// X11Desktop: the program's desktop on an X server (Xlib, MIT-SHM, Xft,
// Render, RandR, libjpeg).
//
// Implements:
//   [X] the argument text: the program's arguments joined by single blanks
//   [X] forms as X windows, titled through _NET_WM_NAME (UTF-8) and WM_NAME;
//       borderless forms are override-redirect windows, so that they cover
//       exactly what they are given and stay undecorated with or without a
//       window manager; forms with a border are managed windows that offer
//       WM_DELETE_WINDOW (the close request)
//   [X] fixed-size forms: dialogs to the window manager
//       (_NET_WM_WINDOW_TYPE_DIALOG), asked for a frame of that size only
//       (WM_NORMAL_HINTS) with a title bar that offers moving and closing
//       alone (_MOTIF_WM_HINTS); the design's inner size from the start; the
//       window icon from the design's .ico (_NET_WM_ICON)
//   [X] the program's place for a managed window as its own choice
//       (PPosition, USPosition) of the outer frame's corner (north-west
//       gravity); the frame asked for before the window shows
//       (_NET_REQUEST_FRAME_EXTENTS), so that a form centred by its outer
//       size is centred with its frame
//   [X] the keyboard on a form's push buttons: the input focus taken when the
//       window shows (WM_TAKE_FOCUS, or by itself where no window manager
//       offers it), the tab order of the form model, a dotted focus
//       rectangle on the focused button while the window has the focus, Tab
//       and Shift+Tab, Space (pressed on the way down, clicked on the way up)
//       and Enter (clicked at once)
//   [X] a borderless form made topmost while it covers the screen (the
//       saver) holds the keyboard and the pointer (grabs, tried again for a
//       while when another client holds them), so that no key or click
//       reaches another window, and goes back on top of every window that
//       is mapped or raised over it (the root's substructure)
//   [X] Screen as the primary monitor (RandR's primary, else the one at the
//       origin, else the whole X screen), positions in twips from its
//       corner; a borderless topmost form that covers it covers the whole
//       X screen, every monitor
//   [X] sizes and positions in twips, at the twips per pixel of Xft.dpi
//       (15 when it is unset); the outer size adds the frame a window
//       manager reports in _NET_FRAME_EXTENTS (none without one)
//   [X] pictures in this process's memory, shown the right way up through a
//       staging block in an MIT-SHM segment the server reads in place, each
//       attach checked (its error caught), or sent over the connection where
//       shared memory is missing, the display is not local or an attach has
//       failed once (a server in another IPC namespace); one request per box;
//       on any TrueColor screen of 16 or 32-bit pixels (24, 16, 15 bits, any
//       channel order), the refreshed rows converted to its format on the
//       way (x11_pixel_format.cpp), as are the image controls and the
//       controls' colours
//   [X] Refresh and exposures show the picture, RefreshAreas the areas given
//       (the form model's FormWindow shows all of it after a BitBlt or a new
//       picture); XSync makes either visible before it returns
//   [X] BitBlt as XCopyArea on the window, clipped by the server; a block
//       copied onto itself is no request
//   [X] Yield flushes and reads the connection at most once a millisecond
//   [X] picture boxes as child windows with a sunken 2-pixel 3-D border
//       around an inner window that shows the box's picture as a form shows
//       its own; image controls (JPEG, drawn at their own size from the
//       control's corner, clipped to it, over the form's background)
//   [X] the form's persistent image of lines, repainted from memory
//   [X] labels (transparent, over the form's image; fore colour, auto size,
//       underline) and graphical push buttons (face colour, 3-D bevel,
//       centred caption, pressed while the primary button is held over
//       them), text through Xft with Japanese stand-in fonts; the click of
//       a label or button on the primary button's release over it
//   [X] per-control mouse icons from .cur files (full colour through Render,
//       else 2-colour), over an input-only window of each control
//   [X] timers: never nested, at most one tick every 55 ms (18.2 a second),
//       run from the event loop and from Yield
//   [X] mouse moves, presses (buttons 1 to 3) and the pointer entering a
//       window (a move to where it entered), in window pixels
//   [X] the cursor display count (an invisible cursor over the program's
//       windows while it is below 0) and the screen-wide hourglass
//   [X] FindWindowByTitle over the root's children and, where a window
//       manager frames them, their children, and in a compositor's session
//       (XWayland) over the titles that copies on the compositor's own
//       surfaces claim, as the forms here claim theirs; the foreground
//       window from _NET_ACTIVE_WINDOW or the input focus
//   [X] WindowRect, MakeChildOf (XReparentWindow), PostCloseRequest and
//       CursorPosition on any X window
//   [X] the caption zoom as an XOR outline on the root window, ten steps in
//       about 200 ms
//   [X] frame pacing at the screen's refresh rate from RandR (60 per second
//       where it is not told), waiting on the connection in between
//   [X] OpenAddress: xdg-open with the address as its one argument, no shell,
//       through a go-between that closes every descriptor above 2 first
//   [X] protocol errors: those of windows that have gone, and BadMatch of
//       the focus and of reparenting, expected and handled; any other kind
//       told once on stderr
//   [X] the screen's size followed (RandR): a borderless form that covered
//       the screen is given the new screen, and its Resize runs
//   [X] End, a lost display and the last window's destruction end the
//       process with status 0 at once
//   [X] for a screen-saver host (OpenAdopting): the first form drawn in a
//       window taken over, the host's by its id, the root, or one of the
//       desktop's own that q, Escape and its close box end; its size
//       followed, never sized, moved, raised, grabbed or given a cursor, no
//       controls in it; the host's pace as the timers' shortest gap, the
//       ticks per second drawn in a corner on request; SIGTERM and SIGINT
//       through a pipe into the wait, ending with status 0 between two
//       requests
// Does not implement:
//   [ ] a registry (OpenCurrentUserKey is always empty) and the two password
//       services (absent), which X desktops do not have
//   [ ] screens without true colour (8-bit PseudoColor and the like): the
//       desktop does not open on them, and says why
//
// The desktop's files: x11_events.cpp dispatches the X events, x11_window.cpp
// and x11_form.cpp hold the forms' windows and their making, x11_paint.cpp
// and x11_controls.cpp their painting, x11_mouse.cpp the pointer,
// x11_screen.cpp what the screen tells and shows beyond the forms,
// x11_pixel_format.cpp the screen's pixels and x11_picture.cpp the pictures,
// x11_services.cpp the desktop's services beyond the forms, and
// x11_adopted_window.cpp a window taken over for a host.
#include "platform/x11/x11_desktop.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xresource.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "platform/form/twips.h"
#include "platform/random_generator.h"
#include "platform/x11/x11_desktop_state.h"
#include "platform/x11/x11_mouse.h"
#include "platform/x11/x11_picture.h"
#include "platform/x11/x11_screen.h"

namespace lumivane::platform::x11 {

namespace {

using DesktopState = X11Desktop::DesktopState;

// The longest a wait sleeps without looking at the timers again.
constexpr std::int64_t kLongestWaitMilliseconds = 60'000;
constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;

// Whether a protocol error is one the desktop expects and handles where it
// happens: a window that has gone (a host's, another client's, or the
// program's own destroyed with its host) answers BadWindow or BadDrawable
// to any request, and its request's call reports the failure where it
// returns one (WindowRect, MakeChildOf, the titles); the input focus on a
// window not (yet) viewable and a host that cannot take the window answer
// BadMatch, after which the focus comes once the window shows
// (FocusOnceShown) and MakeChildOf reads the parent back.  MIT-SHM's
// attach catches its own errors (x11_picture.cpp).
[[nodiscard]] bool ExpectedProtocolError(const XErrorEvent& error) noexcept {
  if (error.error_code == BadWindow || error.error_code == BadDrawable) return true;
  return error.error_code == BadMatch &&
         (error.request_code == X_SetInputFocus || error.request_code == X_ReparentWindow);
}

// Any other protocol error ends nothing either, but it is a fault: it is
// told on stderr, once per kind (error code, request's major and minor
// codes), so that a flood of one kind stays one line.
int ReportProtocolError(Display* display, XErrorEvent* error) {
  if (ExpectedProtocolError(*error)) return 0;
  struct Kind {
    unsigned char Code;
    unsigned char Major;
    unsigned char Minor;
  };
  static std::vector<Kind> told;
  for (const Kind& kind : told) {
    if (kind.Code == error->error_code && kind.Major == error->request_code &&
        kind.Minor == error->minor_code) {
      return 0;
    }
  }
  told.push_back({error->error_code, error->request_code, error->minor_code});
  char text[128] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr,
               "lumivane: X protocol error %d (%s) on request %d.%d; further ones of this kind "
               "are not told\n",
               error->error_code, text, error->request_code, error->minor_code);
  return 0;
}

// The connection is gone: the program ends, as it would by End.
int EndOnLostConnection(Display* /*display*/) { _exit(0); }

// Milliseconds from nanoseconds, rounded up: a wait never ends before its
// time.
[[nodiscard]] std::int64_t CeilMilliseconds(std::int64_t nanoseconds) noexcept {
  return (nanoseconds + kNanosecondsPerMillisecond - 1) / kNanosecondsPerMillisecond;
}

void InternAtoms(DesktopState& x) {
  Display* display = x.Connection;
  x.Utf8String = XInternAtom(display, "UTF8_STRING", False);
  x.NetWmName = XInternAtom(display, "_NET_WM_NAME", False);
  x.NetWmState = XInternAtom(display, "_NET_WM_STATE", False);
  x.NetWmStateAbove = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
  x.NetWmStateSkipTaskbar = XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);
  x.NetActiveWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  x.MotifWmHints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  x.WmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
  x.WmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  x.NetWmIcon = XInternAtom(display, "_NET_WM_ICON", False);
  x.NetFrameExtents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  x.NetRequestFrameExtents = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  x.NetSupported = XInternAtom(display, "_NET_SUPPORTED", False);
  x.NetWmWindowType = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  x.NetWmWindowTypeDialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  x.WmTakeFocus = XInternAtom(display, "WM_TAKE_FOCUS", False);
}

}  // namespace

std::int64_t SteadyNanoseconds() noexcept {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// --- The connection ---

DesktopState::DesktopState(std::int64_t shortestTickGap)
    : Timers(SteadyNanoseconds, shortestTickGap,
             [this](WindowHandle owner) { return Windows.Live(ToXWindow(owner)) != nullptr; }) {}

DesktopState::~DesktopState() {
  UnwatchStopSignals();
  // Pictures detach from the server, so they go before the connection.
  Forms.clear();
  for (auto& record : Windows) {
    record->Form.CurrentPicture.reset();
    for (auto& control : record->Controls) control->CurrentPicture.reset();
  }
  if (Connection == nullptr) return;
  if (FrameRate && FrameRate->Font != nullptr) XFreeFont(Connection, FrameRate->Font);
  if (OwnGc) XFreeGC(Connection, Gc);
  XCloseDisplay(Connection);
}

PixelRect DesktopState::Monitor() const {
  return PrimaryMonitor(Connection, Root, {0, 0, ScreenWidth, ScreenHeight});
}

unsigned long DesktopState::Pixel(Colour colour) const noexcept {
  return Format ? Format->Pixel(colour) : 0;
}

// --- Waits ---

// Milliseconds until the next tick is due, or -1 (wait for events only).
int DesktopState::MillisecondsToNextTick() const {
  std::optional<std::int64_t> next = Timers.TimeToNextTick();
  if (const auto grab = NanosecondsToNextGrabTry()) next = std::min(next.value_or(*grab), *grab);
  if (!next) return -1;
  return static_cast<int>(std::min(CeilMilliseconds(*next), kLongestWaitMilliseconds));
}

// Sleeps until the connection has something to read or timeout milliseconds
// have passed (-1: no limit); not at all while something is pending.
void DesktopState::WaitOnConnection(int timeout) {
  // The flush comes first: it also reads what the server has sent meanwhile
  // into the queue, where poll would never see it.
  XFlush(Connection);
  if (!PostedCloses.empty() || XEventsQueued(Connection, QueuedAlready) > 0) timeout = 0;
  (void)PollConnection(timeout);
}

void DesktopState::EndProgram() {
  XCloseDisplay(Connection);
  _exit(0);
}

// Blocks until an event comes or a tick is due, then runs what is pending.
void DesktopState::WaitAndDispatch() {
  WaitOnConnection(MillisecondsToNextTick());
  // A closed connection makes the read inside fail, which ends the
  // program through the lost-connection handler.
  DispatchPending();
}

// Waits for the display's next refresh, handling every event as it comes
// and every tick as it falls due, then runs what is still pending.  The
// refreshes come at the screen's rate as RandR reports it, or 60 per
// second, from the first wait on.
//
// One flush sends the frame and reads what the server has sent meanwhile.
// After it the connection is read only when poll finds something on it, and
// flushed again only after a handler or a tick has run: a frame with no
// input costs one write, one read and one poll.
void DesktopState::WaitForNextFrame() {
  if (!Pacer) Pacer.emplace(DisplayRefreshRate(Connection, Root), SteadyNanoseconds());
  const std::int64_t deadline = Pacer->NextFrameAt(SteadyNanoseconds());
  XFlush(Connection);
  for (;;) {
    const bool ran = DispatchQueued();
    const std::int64_t left = deadline - SteadyNanoseconds();
    if (left <= 0) return;
    if (ran) XFlush(Connection);
    // A handler may have posted a close or the flush read events: run them first.
    if (!PostedCloses.empty() || XEventsQueued(Connection, QueuedAlready) > 0) continue;
    int timeout = static_cast<int>(CeilMilliseconds(left));
    const int tick = MillisecondsToNextTick();
    if (tick >= 0) timeout = std::min(timeout, tick);
    if (PollConnection(timeout)) (void)XEventsQueued(Connection, QueuedAfterReading);
  }
}

bool DesktopState::PollConnection(int timeout) {
  pollfd watched[2] = {{ConnectionNumber(Connection), POLLIN, 0}, {StopPipeRead, POLLIN, 0}};
  // A negative descriptor is not polled.
  const int ready = poll(watched, 2, timeout);
  if (ready < 0 && errno != EINTR) _exit(0);
  return ready > 0 && watched[0].revents != 0;
}

// --- The desktop ---

namespace {

// The connection to a display (empty name: $DISPLAY) with what every desktop
// reads of it first; empty, with the reason in why, when the display cannot
// be opened.
std::unique_ptr<DesktopState> Connect(const std::string& displayName, std::int64_t tickGap,
                                      std::string& why) {
  XSetErrorHandler(ReportProtocolError);
  XSetIOErrorHandler(EndOnLostConnection);
  XrmInitialize();
  Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
  if (display == nullptr) {
    const char* name = displayName.empty() ? std::getenv("DISPLAY") : displayName.c_str();
    why = std::string("cannot open display ") + (name != nullptr ? name : "(DISPLAY is not set)");
    return nullptr;
  }
  // A program the desktop starts (a browser) must not inherit the connection.
  fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);

  auto x = std::make_unique<DesktopState>(tickGap);
  x->Connection = display;
  x->ScreenNumber = DefaultScreen(display);
  x->Root = RootWindow(display, x->ScreenNumber);
  x->ScreenVisual = DefaultVisual(display, x->ScreenNumber);
  x->Depth = DefaultDepth(display, x->ScreenNumber);
  x->Gc = DefaultGC(display, x->ScreenNumber);
  // Block copies whose source is hidden send no exposure events: the smear
  // would otherwise flood the queue with thousands of them.
  XSetGraphicsExposures(display, x->Gc, False);
  x->TwipsPerPixel = TwipsPerPixelOf(display);
  x->Session = CompositorSessionOfEnvironment();
  x->Format = PixelFormat::Of(display, x->ScreenVisual, x->Depth);
  if (!x->Format) {
    why = NoPixelFormat(x->ScreenVisual, x->Depth);
    return nullptr;
  }
  x->SharedMemory = XShmQueryExtension(display) != 0 && LocalConnection(display);
  x->ScreenWidth = DisplayWidth(display, x->ScreenNumber);
  x->ScreenHeight = DisplayHeight(display, x->ScreenNumber);
  // The screen's size changes (xrandr, a monitor plugged in) come as
  // RandR's screen-change events on the root.
  int randrErrorBase = 0;
  if (XRRQueryExtension(display, &x->RandrEventBase, &randrErrorBase) != 0) {
    XRRSelectInput(display, x->Root, RRScreenChangeNotifyMask);
  } else {
    x->RandrEventBase = -1;
  }
  InternAtoms(*x);
  // A key held down sends one release at the end, not one per repeat: a
  // held Space presses a button once.
  XkbSetDetectableAutoRepeat(display, True, nullptr);
  x->InvisibleCursor = CreateInvisibleCursor(display, x->Root);
  return x;
}

}  // namespace

std::unique_ptr<X11Desktop> X11Desktop::Open(std::string argumentText, std::string& why,
                                             const std::string& displayName) {
  auto x = Connect(displayName, kShortestTickGap, why);
  if (!x) return nullptr;
  return std::unique_ptr<X11Desktop>(new X11Desktop(std::move(argumentText), std::move(x)));
}

std::unique_ptr<X11Desktop> X11Desktop::OpenAdopting(const WindowChoice& window,
                                                     std::int64_t tickGapNanoseconds,
                                                     bool showFrameRate, std::string& why,
                                                     const std::string& displayName) {
  auto x = Connect(displayName, std::max<std::int64_t>(tickGapNanoseconds, 0), why);
  if (!x) return nullptr;
  if (!x->ChooseAdoptable(window, why) || !x->WatchStopSignals(why)) return nullptr;
  if (showFrameRate) {
    x->FrameRate.emplace();
    x->FrameRate->Font = XLoadQueryFont(x->Connection, "fixed");
    x->FrameRate->CountStart = SteadyNanoseconds();
  }
  return std::unique_ptr<X11Desktop>(new X11Desktop({}, std::move(x)));
}

X11Desktop::X11Desktop(std::string argumentText, std::unique_ptr<DesktopState> state)
    : argumentText_(std::move(argumentText)), x_(std::move(state)) {}

X11Desktop::~X11Desktop() = default;

bool X11Desktop::SharedPictures() const noexcept { return x_->SharedMemory; }

void X11Desktop::WaitForServer() { XSync(x_->Connection, False); }

void X11Desktop::RunEventLoop() {
  for (;;) {
    if (!x_->Windows.AnyLoaded()) End();
    x_->WaitAndDispatch();
  }
}

void X11Desktop::End() { x_->EndProgram(); }

void X11Desktop::Yield() { x_->DispatchPendingOnYield(); }

void X11Desktop::WaitForNextFrame() { x_->WaitForNextFrame(); }

void X11Desktop::KeepLoaded(std::unique_ptr<Form> form) {
  if (form) x_->Forms.push_back(std::move(form));
}

std::unique_ptr<Picture> X11Desktop::CreateSurfacePicture(std::int32_t width, std::int32_t height) {
  auto picture = X11Picture::Create(x_->Connection, x_->ScreenVisual, *x_->Format, width, height,
                                    x_->SharedMemory);
  // Shared memory that failed once (a server that cannot attach this
  // process's segments) fails again: later pictures go plain at once.
  if (picture && x_->SharedMemory && !picture->Shared()) x_->SharedMemory = false;
  return picture;
}

std::int32_t X11Desktop::ScreenWidth() const noexcept {
  return PixelsToTwips(x_->Monitor().Width, x_->TwipsPerPixel);
}

std::int32_t X11Desktop::ScreenHeight() const noexcept {
  return PixelsToTwips(x_->Monitor().Height, x_->TwipsPerPixel);
}

std::int32_t X11Desktop::TwipsPerPixelX() const noexcept { return x_->TwipsPerPixel; }
std::int32_t X11Desktop::TwipsPerPixelY() const noexcept { return x_->TwipsPerPixel; }

void X11Desktop::SetScreenMousePointer(std::int16_t pointer) {
  x_->ScreenPointer = pointer;
  x_->ApplyCursors();
}

void X11Desktop::Randomize() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  x_->Generator.Seed(SecondsSinceMidnight(local.tm_hour, local.tm_min, local.tm_sec, now.tv_nsec));
}

float X11Desktop::Rnd() { return x_->Generator.NextSingle(); }

}  // namespace lumivane::platform::x11
