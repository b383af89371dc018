// The keyboard of the X11 desktop: the input focus of a form's window, the
// keys on its push buttons (the form model's FormKeyboard), and what a
// topmost full-screen window does so that it alone gets the user's input and
// stays in sight: it grabs the keyboard and the pointer, and raises itself
// again over whatever appears above it.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/x11/x11_desktop_state.h"
#include "platform/x11/x11_screen.h"

namespace lumivane::platform::x11 {

namespace {

using DesktopState = X11Desktop::DesktopState;

// Another client may hold a grab for a moment (a menu, a drag): the grabs
// are tried again this often, for this long, while the window paints on.
constexpr std::int64_t kGrabRetryGap = 50'000'000;     // nanoseconds
constexpr std::int64_t kGrabPatience = 2'000'000'000;  // nanoseconds
// What the pointer grab reports to the topmost window: what it hears
// without one.
constexpr unsigned kGrabbedPointerEvents =
    PointerMotionMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask;

}  // namespace

// --- A topmost window ---

void DesktopState::HoldInput(WindowRecord& record) {
  if (GrabWindow != None && GrabWindow != record.Id) {
    if (const WindowRecord* other = Windows.Live(GrabWindow)) ReleaseInput(*other);
  }
  GrabWindow = record.Id;
  const std::int64_t now = SteadyNanoseconds();
  NextGrabTry = now;
  GrabGiveUp = now + kGrabPatience;
  if (!WatchingRoot) {
    XSelectInput(Connection, Root, SubstructureNotifyMask);
    WatchingRoot = true;
  }
  RetryGrabs();
}

void DesktopState::RetryGrabs() {
  if (GrabWindow == None || GrabGiveUp == 0) return;
  const std::int64_t now = SteadyNanoseconds();
  if (now < NextGrabTry) return;
  const WindowRecord* record = Windows.Live(GrabWindow);
  if (record == nullptr || !record->Form.Visible) {
    GrabGiveUp = 0;
    return;
  }
  // Key events go to the window whatever it selects, and are swallowed
  // there: the program has no use for them.
  if (!KeyboardGrabbed) {
    KeyboardGrabbed = XGrabKeyboard(Connection, GrabWindow, False, GrabModeAsync, GrabModeAsync,
                                    CurrentTime) == GrabSuccess;
  }
  // Pointer events come in the window's own pixels, whichever window the
  // pointer is over; the cursor stays the window's own.
  if (!PointerGrabbed) {
    PointerGrabbed =
        XGrabPointer(Connection, GrabWindow, False, kGrabbedPointerEvents, GrabModeAsync,
                     GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
  }
  if ((KeyboardGrabbed && PointerGrabbed) || now >= GrabGiveUp) {
    GrabGiveUp = 0;
  } else {
    NextGrabTry = now + kGrabRetryGap;
  }
}

std::optional<std::int64_t> DesktopState::NanosecondsToNextGrabTry() const {
  if (GrabWindow == None || GrabGiveUp == 0) return std::nullopt;
  return std::max<std::int64_t>(NextGrabTry - SteadyNanoseconds(), 0);
}

void DesktopState::ReleaseInput(const WindowRecord& record) {
  if (GrabWindow != record.Id) return;
  if (KeyboardGrabbed) XUngrabKeyboard(Connection, CurrentTime);
  if (PointerGrabbed) XUngrabPointer(Connection, CurrentTime);
  KeyboardGrabbed = false;
  PointerGrabbed = false;
  GrabWindow = None;
  GrabGiveUp = 0;
  if (WatchingRoot) {
    XSelectInput(Connection, Root, NoEventMask);
    WatchingRoot = false;
  }
  XFlush(Connection);
}

void DesktopState::OnRootEvent(const XEvent& event) {
  switch (event.type) {
    case MapNotify:
    case ConfigureNotify:
    case CirculateNotify:
    case ReparentNotify:
      KeepAbove();
      break;
    default:
      break;
  }
}

// A window mapped or raised over the topmost one goes below it again, with
// or without a window manager: the window raises itself whenever it is not
// the top-most child of the root.  Its own raise comes back as one more
// event, after which it is on top and nothing more happens.
void DesktopState::KeepAbove() {
  const WindowRecord* record = Windows.Live(GrabWindow);
  if (record == nullptr || !record->Topmost || !record->Form.Visible) return;
  const std::vector<::Window> children = ChildrenOf(Connection, Root);
  if (children.empty() || children.back() == record->Id) return;
  // Put into another window (a frame): that window's place is not its own.
  if (std::find(children.begin(), children.end(), record->Id) == children.end()) return;
  XRaiseWindow(Connection, record->Id);
  XFlush(Connection);
}

// --- The keyboard on a form ---

bool DesktopState::IsKeyPressed(const WindowRecord& record, std::size_t control) const noexcept {
  return control >= record.FirstButton && record.Keys.ShowsPressed(control - record.FirstButton);
}

bool DesktopState::ShowsFocus(const WindowRecord& record, std::size_t control) const noexcept {
  return control >= record.FirstButton && record.Keys.ShowsFocus(control - record.FirstButton);
}

void DesktopState::ApplyKeys(WindowRecord& record, const KeyboardAction& action) {
  for (const std::size_t button : action.Redraw) DrawButton(record, record.FirstButton + button);
  XFlush(Connection);
  if (action.Click) {
    RaiseClick(record.Form, record.Controls[record.FirstButton + *action.Click]->Name);
  }
}

void DesktopState::OnKey(WindowRecord& record, XKeyEvent& key) {
  // Keys on a window without buttons have no use, and are dropped.
  if (!record.Keys.HasStops()) return;
  const KeySym symbol = XLookupKeysym(&key, 0);
  const bool down = key.type == KeyPress;
  std::optional<FocusKey> read;
  if ((symbol == XK_Tab || symbol == XK_ISO_Left_Tab) && down) {
    const bool backward = symbol == XK_ISO_Left_Tab || (key.state & ShiftMask) != 0;
    read = backward ? FocusKey::ShiftTab : FocusKey::Tab;
  } else if (symbol == XK_space) {
    read = down ? FocusKey::SpaceDown : FocusKey::SpaceUp;
  } else if ((symbol == XK_Return || symbol == XK_KP_Enter) && down) {
    read = FocusKey::Enter;
  }
  if (read) ApplyKeys(record, record.Keys.Key(*read));
}

// A pressed button takes the focus, as the keyboard would give it.
void DesktopState::FocusButtonClicked(WindowRecord& record, std::size_t control) {
  if (control < record.FirstButton) return;
  ApplyKeys(record, record.Keys.PressedWithMouse(control - record.FirstButton));
}

void DesktopState::OnFocusChange(WindowRecord& record, const XFocusChangeEvent& focus) {
  // Focus that only follows the pointer, or that moves inside the window,
  // changes nothing for the window.
  if (focus.detail == NotifyPointer || focus.detail == NotifyPointerRoot ||
      focus.detail == NotifyDetailNone) {
    return;
  }
  const bool has = focus.type == FocusIn;
  if (!has && focus.detail == NotifyInferior) return;
  ApplyKeys(record, record.Keys.ChangeKeyboard(has));
}

void DesktopState::TakeFocus(WindowRecord& record, Time time) {
  if (!record.Form.Visible) return;
  XSetInputFocus(Connection, record.Id, RevertToParent, time);
  XFlush(Connection);
}

// A managed window takes the keyboard when it first shows on the screen (its
// first exposure): where a window manager offers it the focus as well, the
// two agree; where none runs, nobody else would give it.
void DesktopState::FocusOnceShown(WindowRecord& record) {
  if (!record.FocusWanted) return;
  record.FocusWanted = false;
  TakeFocus(record, CurrentTime);
}

}  // namespace lumivane::platform::x11
