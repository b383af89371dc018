// Dispatch of X events to the program's windows: exposures, size changes,
// the window manager's frame and close requests, the mouse, and the clicks
// of labels and buttons; and the stop signals of a desktop for a host, which
// end the program from the dispatch.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/form/twips.h"
#include "platform/x11/x11_desktop_state.h"
#include "platform/x11/x11_screen.h"

namespace lumivane::platform::x11 {

namespace {

// Mouse buttons and shift keys as the program's handlers number them.
[[nodiscard]] std::int16_t ButtonBits(unsigned state) noexcept {
  std::int16_t bits = 0;
  if ((state & Button1Mask) != 0) bits |= 1;
  if ((state & Button3Mask) != 0) bits |= 2;
  if ((state & Button2Mask) != 0) bits |= 4;
  return bits;
}

[[nodiscard]] std::int16_t ShiftBits(unsigned state) noexcept {
  std::int16_t bits = 0;
  if ((state & ShiftMask) != 0) bits |= 1;
  if ((state & ControlMask) != 0) bits |= 2;
  if ((state & Mod1Mask) != 0) bits |= 4;
  return bits;
}

// Wheel and side buttons are no mouse buttons to the program: 0.
[[nodiscard]] std::int16_t ButtonNumber(unsigned button) noexcept {
  if (button == Button1) return 1;
  if (button == Button3) return 2;
  if (button == Button2) return 4;
  return 0;
}

// The label or button under a point of the form, or none.
[[nodiscard]] std::optional<std::size_t> ClickableAt(const WindowRecord& record, std::int32_t x,
                                                     std::int32_t y) noexcept {
  for (std::size_t index = 0; index < record.Controls.size(); ++index) {
    const ControlRecord& control = *record.Controls[index];
    if (control.Type != ControlRecord::Kind::PictureBox && control.Bounds.Contains(x, y)) {
      return index;
    }
  }
  return std::nullopt;
}

// The form and control that an X window of a control belongs to.
[[nodiscard]] std::pair<WindowRecord*, ControlRecord*> FindControlWindow(
    const FormRegistry<WindowRecord>& windows, ::Window id) noexcept {
  for (auto& record : windows) {
    if (!record->Form.Alive) continue;
    for (auto& control : record->Controls) {
      if (control->Input == id || control->Inner == id) return {record.get(), control.get()};
    }
  }
  return {nullptr, nullptr};
}

// SIGTERM and SIGINT on a desktop that watches them: the handler notes the
// signal and wakes the wait on the connection through the pipe, and the
// program ends from the dispatch, between two X requests, never inside one.
// A signal handler reaches nothing else, so these two are the process's.
volatile std::sig_atomic_t stopSignalled = 0;
int stopPipeWrite = -1;

void OnStopSignal(int /*signal*/) {
  const int saved = errno;
  stopSignalled = 1;
  const char byte = 1;
  (void)!write(stopPipeWrite, &byte, 1);
  errno = saved;
}

}  // namespace

// --- The stop signals ---

bool X11Desktop::DesktopState::WatchStopSignals(std::string& why) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    why = "cannot make a pipe";
    return false;
  }
  StopPipeRead = ends[0];
  stopPipeWrite = ends[1];
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  return true;
}

void X11Desktop::DesktopState::EndIfStopSignalled() {
  if (stopSignalled != 0) EndProgram();
}

void X11Desktop::DesktopState::UnwatchStopSignals() {
  if (StopPipeRead < 0) return;
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  close(StopPipeRead);
  close(stopPipeWrite);
  StopPipeRead = -1;
  stopPipeWrite = -1;
}

// --- The events ---

// Runs every event that is already there, then the posted close requests
// and the ticks that are due.  Never blocks.
void X11Desktop::DesktopState::DispatchPending() {
  while (XPending(Connection) > 0) {
    XEvent event;
    XNextEvent(Connection, &event);
    Dispatch(event);
  }
  RunPosted();
}

void X11Desktop::DesktopState::DispatchPendingOnYield() {
  // A flush wakes the server for what it holds and reading costs a system
  // call: both wait for kYieldReadGap after the last, so the requests go out
  // in full buffers, and input still comes through within a millisecond.
  constexpr std::int64_t kYieldReadGap = 1'000'000;
  const std::int64_t now = SteadyNanoseconds();
  if (now >= NextYieldRead) {
    NextYieldRead = now + kYieldReadGap;
    DispatchPending();
    return;
  }
  (void)DispatchQueued();
}

bool X11Desktop::DesktopState::DispatchQueued() {
  bool ran = false;
  while (XEventsQueued(Connection, QueuedAlready) > 0) {
    XEvent event;
    XNextEvent(Connection, &event);
    Dispatch(event);
    ran = true;
  }
  const auto tick = Timers.TimeToNextTick();
  const auto grab = NanosecondsToNextGrabTry();
  ran = ran || !PostedCloses.empty() || (tick && *tick <= 0) || (grab && *grab <= 0);
  RunPosted();
  return ran;
}

void X11Desktop::DesktopState::RunPosted() {
  EndIfStopSignalled();
  RetryGrabs();
  while (!PostedCloses.empty()) {
    const ::Window id = PostedCloses.front();
    PostedCloses.pop_front();
    if (WindowRecord* record = Windows.Live(id)) Close(*record);
  }
  Timers.RunDue();
}

void X11Desktop::DesktopState::Dispatch(XEvent& event) {
  if (RandrEventBase >= 0 && event.type == RandrEventBase + RRScreenChangeNotify) {
    OnScreenChange(event);
    return;
  }
  // What happens to the root's children: only a topmost window listens.
  // The root itself may be an adopted form's window.
  if (event.xany.window == Root) {
    OnRootEvent(event);
    if (Windows.Live(Root) == nullptr) return;
  }
  WindowRecord* record = Windows.Live(event.xany.window);
  switch (event.type) {
    case KeyPress:
      if (record != nullptr && EndsOwnWindow(*record, event.xkey)) {
        Destroy(*record);
        break;
      }
      [[fallthrough]];
    case KeyRelease:
      if (record != nullptr) OnKey(*record, event.xkey);
      break;
    case FocusIn:
    case FocusOut:
      if (record != nullptr) OnFocusChange(*record, event.xfocus);
      break;

    case Expose:
      OnExpose(record, event.xexpose);
      break;
    case PropertyNotify:
      if (record != nullptr && event.xproperty.atom == NetFrameExtents) ReadFrameExtents(*record);
      break;
    case ConfigureNotify:
      OnConfigure(event.xconfigure);
      break;
    case DestroyNotify:
      // Destroyed by someone else: with its host, or by a window manager.
      if (WindowRecord* gone = Windows.Live(event.xdestroywindow.window)) Forget(*gone);
      break;
    case MotionNotify:
      if (record != nullptr) OnMotion(*record, event.xmotion);
      break;
    case EnterNotify:
      // A window that appears under the pointer, or that the pointer
      // enters, hears of the pointer's place as of a move.
      if (record != nullptr && record->Form.Events.MouseMove &&
          event.xcrossing.mode == NotifyNormal) {
        record->Form.Events.MouseMove(
            ButtonBits(event.xcrossing.state), ShiftBits(event.xcrossing.state),
            static_cast<float>(event.xcrossing.x), static_cast<float>(event.xcrossing.y));
      }
      break;
    case ButtonPress:
      if (record != nullptr) OnButtonPress(*record, event.xbutton);
      break;
    case ButtonRelease:
      if (record != nullptr) OnButtonRelease(*record, event.xbutton);
      break;
    case ClientMessage:
      if (record == nullptr || event.xclient.message_type != WmProtocols) break;
      if (static_cast<Atom>(event.xclient.data.l[0]) == WmDeleteWindow) {
        // The close box of a window the desktop made in a host's stead
        // ends it, whatever the form's design.
        if (record->Adopted == Adoption::Own) {
          Destroy(*record);
        } else {
          Close(*record);
        }
      } else if (static_cast<Atom>(event.xclient.data.l[0]) == WmTakeFocus) {
        TakeFocus(*record, static_cast<Time>(event.xclient.data.l[1]));
      }
      break;
    default:
      break;
  }
}

void X11Desktop::DesktopState::OnScreenChange(XEvent& event) {
  // Xlib's idea of the screen follows the event; the screen's size is its
  // root window's, which spans every monitor also where Xinerama joins
  // screens that RandR tells apart (there the event gives one of them).
  XRRUpdateConfiguration(&event);
  ::Window root = None;
  int x = 0;
  int y = 0;
  unsigned rootWidth = 0;
  unsigned rootHeight = 0;
  unsigned border = 0;
  unsigned depth = 0;
  if (XGetGeometry(Connection, Root, &root, &x, &y, &rootWidth, &rootHeight, &border, &depth) ==
      0) {
    return;
  }
  const auto width = static_cast<std::int32_t>(rootWidth);
  const auto height = static_cast<std::int32_t>(rootHeight);
  if (width == ScreenWidth && height == ScreenHeight) return;
  const std::int32_t oldWidth = ScreenWidth;
  const std::int32_t oldHeight = ScreenHeight;
  ScreenWidth = width;
  ScreenHeight = height;
  const std::vector<::Window> onRoot = ChildrenOf(Connection, Root);
  // By id: a Resize handler may load or unload forms meanwhile.
  std::vector<::Window> covering;
  for (const auto& record : Windows) {
    if (!record->Form.Alive || record->Managed) continue;
    if (std::find(onRoot.begin(), onRoot.end(), record->Id) == onRoot.end()) continue;
    const std::int32_t left = TwipsToPixels(record->Form.Left, TwipsPerPixel);
    const std::int32_t top = TwipsToPixels(record->Form.Top, TwipsPerPixel);
    if (left <= 0 && top <= 0 && left + static_cast<std::int32_t>(record->XWidth) >= oldWidth &&
        top + static_cast<std::int32_t>(record->XHeight) >= oldHeight) {
      covering.push_back(record->Id);
    }
  }
  for (const ::Window id : covering) {
    WindowRecord* record = Windows.Live(id);
    if (record == nullptr) continue;
    const std::int32_t left = TwipsToPixels(record->Form.Left, TwipsPerPixel);
    const std::int32_t top = TwipsToPixels(record->Form.Top, TwipsPerPixel);
    // Its Resize rebuilds what it shows for the new size, as at its load.
    SetInnerSize(*record, width - left, height - top);
    if (record->Topmost) XRaiseWindow(Connection, record->Id);
  }
  XFlush(Connection);
}

void X11Desktop::DesktopState::OnExpose(WindowRecord* record, const XExposeEvent& expose) {
  const PixelBox area{expose.x, expose.y, expose.x + expose.width, expose.y + expose.height};
  if (record != nullptr) {
    FocusOnceShown(*record);
    Paint(*record, area);
  } else if (const auto [form, control] = FindControlWindow(Windows, expose.window);
             control != nullptr) {
    PaintBox(*form, *control, expose.window, area);
  }
}

void X11Desktop::DesktopState::OnConfigure(const XConfigureEvent& configure) {
  WindowRecord* record = Windows.Live(configure.window);
  if (record == nullptr) return;
  const auto width = static_cast<unsigned>(configure.width);
  const auto height = static_cast<unsigned>(configure.height);
  // Sizes the program asked for itself were reported when it asked.
  if (width == record->XWidth && height == record->XHeight) return;
  record->XWidth = width;
  record->XHeight = height;
  ChangeInnerSize(record->Form, static_cast<std::int32_t>(width),
                  static_cast<std::int32_t>(height));
}

void X11Desktop::DesktopState::OnMotion(WindowRecord& record, const XMotionEvent& motion) {
  if (const std::optional<std::size_t> held = record.Form.Press.Held()) {
    // A held control shows pressed only while the pointer is over it.
    const bool over = record.Controls[*held]->Bounds.Contains(motion.x, motion.y);
    if (record.Form.Press.Drag(over)) ShowPressChange(record, *held);
  }
  if (record.Form.Events.MouseMove) {
    record.Form.Events.MouseMove(ButtonBits(motion.state), ShiftBits(motion.state),
                                 static_cast<float>(motion.x), static_cast<float>(motion.y));
  }
}

void X11Desktop::DesktopState::OnButtonPress(WindowRecord& record, const XButtonEvent& button) {
  // The primary button on a label or button is the control's, not the
  // form's.
  if (button.button == Button1) {
    if (const std::optional<std::size_t> control = ClickableAt(record, button.x, button.y)) {
      const bool wasPressed = record.Form.Press.IsPressed(*control);
      record.Form.Press.Press(*control);
      // A button that is pressed takes the focus.
      FocusButtonClicked(record, *control);
      if (!wasPressed) ShowPressChange(record, *control);
      return;
    }
  }
  const std::int16_t number = ButtonNumber(button.button);
  if (!record.Form.Events.MouseDown || number == 0) return;
  record.Form.Events.MouseDown(number, ShiftBits(button.state), static_cast<float>(button.x),
                               static_cast<float>(button.y));
}

void X11Desktop::DesktopState::OnButtonRelease(WindowRecord& record, const XButtonEvent& button) {
  const std::optional<std::size_t> held = record.Form.Press.Held();
  if (button.button != Button1 || !held) return;
  const ControlRecord& control = *record.Controls[*held];
  const bool wasPressed = record.Form.Press.IsPressed(*held);
  const std::optional<std::size_t> clicked =
      record.Form.Press.Release(control.Bounds.Contains(button.x, button.y));
  if (wasPressed) ShowPressChange(record, *held);
  XFlush(Connection);
  if (clicked) RaiseClick(record.Form, control.Name);
}

// A control's pressed look changed: a button shows it at once.
void X11Desktop::DesktopState::ShowPressChange(WindowRecord& record, std::size_t control) {
  if (record.Controls[control]->Type == ControlRecord::Kind::Button) DrawButton(record, control);
}

}  // namespace lumivane::platform::x11
