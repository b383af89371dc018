// A form's window that the desktop takes over rather than makes
// (OpenAdopting): a screen-saver host's window named by its id, the root
// window, or one window of the desktop's own in a host's stead.  The window
// is chosen when the desktop opens, so that a missing one is told before
// anything runs, and the first form made takes it.
//
// What such a form does differently lives beside what every form does: it
// is never sized, moved, hidden or raised and only a window of the
// desktop's own is mapped or destroyed (x11_window.cpp); its size follows
// the window's ConfigureNotify and its end ends the program as any last
// window's does, and a window of its own ends on q, Escape and its close box
// (x11_events.cpp); it gets no cursor (x11_mouse.cpp).  Here are its making
// and the frame rate it may show.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/x11/x11_desktop_state.h"
#include "platform/x11/x11_screen.h"

namespace lumivane::platform::x11 {

namespace {

using DesktopState = X11Desktop::DesktopState;

// The window of the desktop's own, in a host's stead.
constexpr unsigned kOwnWidth = 1280;
constexpr unsigned kOwnHeight = 720;
// What the desktop hears of an adopted window: its size, its exposures and
// its end; of a window of its own, the keys too.  Other clients' selections
// on the window stay as they are: each client has its own event mask.
constexpr long kAdoptedEvents = StructureNotifyMask | ExposureMask;
// Where the frame rate's text starts: its baseline this far above the
// window's bottom edge, this far from its left one, in pixels.
constexpr int kFrameRateInset = 6;
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

[[nodiscard]] ::Window CreateOwnWindow(const DesktopState& x) {
  const ::Window window = XCreateSimpleWindow(x.Connection, x.Root, 0, 0, kOwnWidth, kOwnHeight, 0,
                                              BlackPixel(x.Connection, x.ScreenNumber),
                                              WhitePixel(x.Connection, x.ScreenNumber));
  XStoreName(x.Connection, window, "Lumivane");
  std::string name = "lumivane-hack";
  std::string className = "Lumivane";
  XClassHint hint{name.data(), className.data()};
  XSetClassHint(x.Connection, window, &hint);
  Atom deleteWindow = x.WmDeleteWindow;
  XSetWMProtocols(x.Connection, window, &deleteWindow, 1);
  return window;
}

}  // namespace

bool DesktopState::ChooseAdoptable(const WindowChoice& choice, std::string& why) {
  ::Window window = None;
  Adoption kind = Adoption::Foreign;
  long events = kAdoptedEvents;
  switch (choice.Where) {
    case WindowChoice::Kind::GivenId:
      window = static_cast<::Window>(choice.Id);
      break;
    case WindowChoice::Kind::Root:
      window = Root;
      break;
    case WindowChoice::Kind::OwnWindow:
      window = CreateOwnWindow(*this);
      kind = Adoption::Own;
      events |= KeyPressMask;
      break;
  }
  // Listening comes first: a window that goes after this is heard of
  // (DestroyNotify), and one that has gone already has no attributes.
  XSelectInput(Connection, window, events);
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(Connection, window, &attributes) == 0) {
    char text[64];
    std::snprintf(text, sizeof text, "no window 0x%lx on the display",
                  static_cast<unsigned long>(window));
    why = text;
    return false;
  }
  Adoptable = window;
  AdoptableKind = kind;
  // The pictures are made for the window's visual, which a host may have
  // chosen other than the screen's default; a GC of another depth than the
  // root's cannot draw on it.
  if (attributes.visual != ScreenVisual || attributes.depth != Depth) {
    ScreenVisual = attributes.visual;
    Format = PixelFormat::Of(Connection, ScreenVisual, attributes.depth);
    if (!Format) {
      why = NoPixelFormat(ScreenVisual, attributes.depth);
      return false;
    }
    if (attributes.depth != Depth) {
      XGCValues values{};
      values.graphics_exposures = False;
      Gc = XCreateGC(Connection, window, GCGraphicsExposures, &values);
      OwnGc = true;
    }
    Depth = attributes.depth;
  }
  return true;
}

std::unique_ptr<WindowRecord> DesktopState::Adopt(FormEvents events) {
  if (Adoptable == None) return nullptr;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(Connection, Adoptable, &attributes) == 0) return nullptr;
  auto record = std::make_unique<WindowRecord>();
  record->Id = Adoptable;
  record->Adopted = AdoptableKind;
  Adoptable = None;
  // The window takes no pointer input from the desktop: the form's mouse
  // handlers are never raised.
  events.MouseDown = nullptr;
  events.MouseMove = nullptr;
  record->Form.Events = std::move(events);
  record->Form.Bordered = false;
  record->Background = Pixel(0xFFFFFF);
  record->XWidth = XSide(attributes.width);
  record->XHeight = XSide(attributes.height);
  record->Form.InnerWidth = static_cast<std::int32_t>(record->XWidth);
  record->Form.InnerHeight = static_cast<std::int32_t>(record->XHeight);
  return record;
}

bool DesktopState::EndsOwnWindow(const WindowRecord& record, XKeyEvent& key) const {
  if (record.Adopted != Adoption::Own) return false;
  const KeySym symbol = XLookupKeysym(&key, 0);
  return symbol == XK_q || symbol == XK_Q || symbol == XK_Escape;
}

void DesktopState::CountFrameRateTick() {
  if (!FrameRate) return;
  FrameRateOverlay& overlay = *FrameRate;
  ++overlay.Ticks;
  const std::int64_t now = SteadyNanoseconds();
  const std::int64_t elapsed = now - overlay.CountStart;
  if (elapsed < kNanosecondsPerSecond) return;
  std::snprintf(
      overlay.Text, sizeof overlay.Text, "%.1f fps",
      overlay.Ticks * static_cast<double>(kNanosecondsPerSecond) / static_cast<double>(elapsed));
  overlay.Ticks = 0;
  overlay.CountStart = now;
}

// Drawn over the picture, the text leaves the window other than the picture
// is: the next refresh shows all of it again (ScreenStale).
void DesktopState::DrawFrameRate(WindowRecord& record) {
  if (!FrameRate || FrameRate->Font == nullptr || FrameRate->Text[0] == '\0') return;
  XSetFont(Connection, Gc, FrameRate->Font->fid);
  XSetForeground(Connection, Gc, WhitePixel(Connection, ScreenNumber));
  XSetBackground(Connection, Gc, BlackPixel(Connection, ScreenNumber));
  XDrawImageString(Connection, record.Id, Gc, kFrameRateInset,
                   static_cast<int>(record.XHeight) - kFrameRateInset, FrameRate->Text,
                   static_cast<int>(std::strlen(FrameRate->Text)));
  record.ScreenStale = true;
}

}  // namespace lumivane::platform::x11
