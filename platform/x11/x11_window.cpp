#include "platform/x11/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/form/twips.h"
#include "platform/x11/x11_screen.h"

namespace lumivane::platform::x11 {

using DesktopState = X11Desktop::DesktopState;

namespace {

[[nodiscard]] PixelBox ToPixelBox(const ScreenRect& area) noexcept {
  return {area.Left, area.Top, area.Right, area.Bottom};
}

}  // namespace

X11Window::X11Window(DesktopState& x, WindowRecord& record)
    : FormWindow(record), x_(x), record_(record) {
  AddPictureBoxes(record_.Controls);
}

X11Window::~X11Window() {
  if (Loaded()) x_.Destroy(record_);
  ReleasePictures();
}

bool X11Window::Made() const noexcept { return Loaded() && record_.Adopted == Adoption::Made; }

void X11Window::SetSize(std::int32_t width, std::int32_t height) {
  if (!Made()) return;
  x_.SetInnerSize(record_, TwipsToPixels(width, x_.TwipsPerPixel),
                  TwipsToPixels(height, x_.TwipsPerPixel));
}

void X11Window::MoveTo(std::int32_t left, std::int32_t top) {
  if (!Made()) return;
  record_.Form.Left = left;
  record_.Form.Top = top;
  record_.Placed = true;
  // The program's place is on the primary monitor, as its Screen is.
  const PixelRect monitor = x_.Monitor();
  record_.PlacedLeft = XCoordinate(monitor.Left + TwipsToPixels(left, x_.TwipsPerPixel));
  record_.PlacedTop = XCoordinate(monitor.Top + TwipsToPixels(top, x_.TwipsPerPixel));
  // A window manager takes the place as the program's own choice, for the
  // frame's outer corner (north-west gravity), as the program means it.
  if (record_.Managed) x_.SetNormalHints(record_);
  XMoveWindow(x_.Connection, record_.Id, record_.PlacedLeft, record_.PlacedTop);
}

void X11Window::SetWindowState(WindowState state) {
  if (!Made()) return;
  record_.Form.ShowState = state;
  if (state == WindowState::Minimised && record_.Form.Visible) {
    XIconifyWindow(x_.Connection, record_.Id, x_.ScreenNumber);
  }
}

void X11Window::Show() {
  if (!Loaded()) return;
  record_.FocusWanted = record_.Managed;
  // A foreign window is shown, or not, by its owner.
  if (record_.Adopted != Adoption::Foreign) {
    XMapRaised(x_.Connection, record_.Id);
    XFlush(x_.Connection);
  }
  MarkShown(record_.Form);
}

void X11Window::Hide() {
  if (!Made()) return;
  record_.Form.Visible = false;
  x_.ReleaseInput(record_);
  XWithdrawWindow(x_.Connection, record_.Id, x_.ScreenNumber);
  XFlush(x_.Connection);
}

void X11Window::PresentAll() {
  x_.PaintAll(record_);
  // The server has read the block before the engine paints on.
  XSync(x_.Connection, False);
}

void X11Window::PresentAreas(std::span<const ScreenRect> areas) {
  for (const ScreenRect& area : areas) x_.Paint(record_, ToPixelBox(area));
  XSync(x_.Connection, False);
}

// A box's frames go out with the desktop's next flush (the frame wait's, the
// event loop's, a yield's), with no round trip of their own: the staging
// image says when the server must be waited for.
void X11Window::PresentBoxAll(ControlFields& box) {
  // The boxes are the record's own controls (the constructor).
  auto& control = static_cast<ControlRecord&>(box);
  x_.PaintBox(record_, control, control.Inner, {0, 0, box.InnerWidth, box.InnerHeight});
}

void X11Window::PresentBoxAreas(ControlFields& box, std::span<const ScreenRect> areas) {
  auto& control = static_cast<ControlRecord&>(box);
  for (const ScreenRect& area : areas) {
    x_.PaintBox(record_, control, control.Inner, ToPixelBox(area));
  }
}

void X11Window::BoxPictureChanged(ControlFields& box) {
  // From now on the picture covers the box: no background flashes first.
  XSetWindowBackgroundPixmap(x_.Connection, static_cast<ControlRecord&>(box).Inner, None);
}

bool X11Window::WaitAndDispatch() {
  x_.WaitAndDispatch();
  return true;
}

void X11Window::Destroy() { x_.Destroy(record_); }

bool X11Window::SetMouseIcon(std::string_view control, std::span<const std::uint8_t> cursorFile) {
  ControlRecord* found = FindNamed(record_.Controls, control);
  return found != nullptr && x_.SetMouseIcon(record_, *found, cursorFile);
}

void X11Window::BitBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                       std::int32_t sourceX, std::int32_t sourceY) {
  // A block copied onto itself changes nothing.
  if (!Loaded() || !record_.Form.Visible || width <= 0 || height <= 0 ||
      (x == sourceX && y == sourceY)) {
    return;
  }
  record_.ScreenStale = true;
  XCopyArea(x_.Connection, record_.Id, record_.Id, x_.Gc, XCoordinate(sourceX),
            XCoordinate(sourceY), XSide(width), XSide(height), XCoordinate(x), XCoordinate(y));
}

void X11Window::PlaceImage(std::size_t index, float left, float top, float width, float height) {
  if (!Loaded() || index >= record_.Images.size()) return;
  record_.Images[index].Place = {left, top, width, height};
  x_.PaintAll(record_);
  XFlush(x_.Connection);
}

void X11Window::PreparePersistent() {
  WindowRecord& record = record_;
  if (record.Persistent != None && record.PersistentWidth == record.XWidth &&
      record.PersistentHeight == record.XHeight) {
    return;
  }
  if (record.Persistent != None) XFreePixmap(x_.Connection, record.Persistent);
  record.Persistent = XCreatePixmap(x_.Connection, record.Id, record.XWidth, record.XHeight,
                                    static_cast<unsigned>(x_.Depth));
  record.PersistentWidth = record.XWidth;
  record.PersistentHeight = record.XHeight;
  XSetForeground(x_.Connection, x_.Gc, record.Background);
  XFillRectangle(x_.Connection, record.Persistent, x_.Gc, 0, 0, record.XWidth, record.XHeight);
}

void X11Window::DrawLine(std::int32_t x1, std::int32_t x2, std::int32_t y, Colour colour) {
  if (!Loaded()) return;
  PreparePersistent();
  const std::int32_t from = XCoordinate(x1);
  const std::int32_t to = XCoordinate(x2);
  const std::int32_t row = XCoordinate(y);
  XSetForeground(x_.Connection, x_.Gc, x_.Pixel(colour));
  XDrawLine(x_.Connection, record_.Persistent, x_.Gc, from, row, to, row);
  if (record_.Form.Visible) {
    // The row as it shows: the image, with the labels and buttons over it.
    x_.Paint(record_, {std::min(from, to), row, std::max(from, to) + 1, row + 1});
  }
}

bool X11Window::SetTopmost() {
  if (!Made()) return false;
  WindowRecord& record = record_;
  // A borderless window that covers the whole of the program's Screen (the
  // primary monitor) and is kept above the rest is the saver's: it covers
  // every monitor of the X screen, the keyboard and the pointer are its own
  // while it shows, and it goes back on top of whatever appears over it.
  const std::int32_t left = TwipsToPixels(record.Form.Left, x_.TwipsPerPixel);
  const std::int32_t top = TwipsToPixels(record.Form.Top, x_.TwipsPerPixel);
  const PixelRect monitor = x_.Monitor();
  const bool coversScreen = left <= 0 && top <= 0 &&
                            left + static_cast<std::int32_t>(record.XWidth) >= monitor.Width &&
                            top + static_cast<std::int32_t>(record.XHeight) >= monitor.Height;
  if (!record.Managed && coversScreen) {
    const std::int32_t screenWidth = x_.ScreenWidth;
    const std::int32_t screenHeight = x_.ScreenHeight;
    if (record.PlacedLeft > 0 || record.PlacedTop > 0 ||
        static_cast<std::int32_t>(record.XWidth) < screenWidth ||
        static_cast<std::int32_t>(record.XHeight) < screenHeight) {
      record.PlacedLeft = 0;
      record.PlacedTop = 0;
      XMoveWindow(x_.Connection, record.Id, 0, 0);
      x_.SetInnerSize(record, std::max(screenWidth, static_cast<std::int32_t>(record.XWidth)),
                      std::max(screenHeight, static_cast<std::int32_t>(record.XHeight)));
    }
    record.Topmost = true;
    x_.HoldInput(record);
  }
  if (record.Managed) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = record.Id;
    event.xclient.message_type = x_.NetWmState;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // add
    event.xclient.data.l[1] = static_cast<long>(x_.NetWmStateAbove);
    event.xclient.data.l[3] = 1;  // from an application
    XSendEvent(x_.Connection, x_.Root, False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
  }
  XRaiseWindow(x_.Connection, record.Id);
  XFlush(x_.Connection);
  return true;
}

std::unique_ptr<Timer> X11Window::CreateTimer(std::int32_t intervalMilliseconds,
                                              std::function<void()> tick) {
  const WindowHandle owner = ToHandle(record_.Id);
  if (!Loaded() || record_.Adopted == Adoption::Made || !x_.FrameRate) {
    return x_.Timers.Create(owner, intervalMilliseconds, std::move(tick));
  }
  // The frame rate an adopted window shows counts its ticks.
  return x_.Timers.Create(owner, intervalMilliseconds, [&x = x_, handler = std::move(tick)] {
    if (handler) handler();
    x.CountFrameRateTick();
  });
}

// --- The window's records ---

void DesktopState::SetTitle(::Window id, const std::string& title) {
  XChangeProperty(Connection, id, NetWmName, Utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()),
                  static_cast<int>(title.size()));
  std::vector<char> text(title.begin(), title.end());
  text.push_back('\0');
  char* list[1] = {text.data()};
  XTextProperty property{};
  if (Xutf8TextListToTextProperty(Connection, list, 1, XStdICCTextStyle, &property) >= Success) {
    XSetWMName(Connection, id, &property);
    XFree(property.value);
  }
}

void DesktopState::SetInnerSize(WindowRecord& record, std::int32_t width, std::int32_t height) {
  const unsigned xWidth = XSide(width);
  const unsigned xHeight = XSide(height);
  if (xWidth != record.XWidth || xHeight != record.XHeight) {
    record.XWidth = xWidth;
    record.XHeight = xHeight;
    if (record.Managed) SetNormalHints(record);
    XResizeWindow(Connection, record.Id, xWidth, xHeight);
  }
  ChangeInnerSize(record.Form, width, height);
}

// What a window manager is told of a managed window's size and place: a
// fixed frame has the size it has as its smallest and its largest; a window
// the program placed has that place as the program's own, for the frame's
// outer corner (north-west gravity: the program's Left and Top are the
// outer frame's).
void DesktopState::SetNormalHints(const WindowRecord& record) {
  XSizeHints hints{};
  hints.flags = PWinGravity;
  hints.win_gravity = NorthWestGravity;
  if (record.FixedSize) {
    hints.flags |= PMinSize | PMaxSize | PSize;
    hints.width = hints.min_width = hints.max_width = static_cast<int>(record.XWidth);
    hints.height = hints.min_height = hints.max_height = static_cast<int>(record.XHeight);
  }
  if (record.Placed) {
    hints.flags |= PPosition | USPosition;
    hints.x = record.PlacedLeft;
    hints.y = record.PlacedTop;
  }
  XSetWMNormalHints(Connection, record.Id, &hints);
}

void DesktopState::RequestFrameExtents(WindowRecord& record) {
  if (!record.Managed ||
      !WindowManagerOffers(Connection, Root, NetSupported, NetRequestFrameExtents)) {
    return;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = record.Id;
  event.xclient.message_type = NetRequestFrameExtents;
  event.xclient.format = 32;
  XSendEvent(Connection, Root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(Connection);
  // The answer is a property on the window; a window manager that does not
  // give it soon leaves the frame unknown until the window shows.
  constexpr auto kAnswerWait = std::chrono::milliseconds(500);
  const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
  while (!ReadFrameExtents(record) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool DesktopState::ReadFrameExtents(WindowRecord& record) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  FrameExtents extents;
  bool found = false;
  if (XGetWindowProperty(Connection, record.Id, NetFrameExtents, 0, 4, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success &&
      data != nullptr) {
    if (type == XA_CARDINAL && format == 32 && count == 4) {
      const auto* values = reinterpret_cast<const long*>(data);
      const auto side = [](long v) {
        return static_cast<std::int32_t>(std::clamp<long>(v, 0, kLargestSide));
      };
      extents = {side(values[0]), side(values[1]), side(values[2]), side(values[3])};
      found = true;
    }
    XFree(data);
  }
  record.Form.Frame = extents;
  return found;
}

// The window has gone, or goes now: no handler of it runs any more, and
// what the program made for it is freed once.
void DesktopState::Forget(WindowRecord& record) {
  MarkGone(record.Form);
  record.Claim = TitleClaim();
  if (record.Released) return;
  record.Released = true;
  ReleaseInput(record);
  if (record.TextDraw != nullptr) {
    XftDrawDestroy(record.TextDraw);
    record.TextDraw = nullptr;
  }
  for (auto& control : record.Controls) {
    if (control->Icon != None) XFreeCursor(Connection, control->Icon);
    control->Icon = None;
    control->Font.reset();
  }
  if (record.Persistent != None) {
    XFreePixmap(Connection, record.Persistent);
    record.Persistent = None;
  }
  Timers.DisableOwnedBy(ToHandle(record.Id));
}

void DesktopState::Destroy(WindowRecord& record) {
  if (record.Released) return;
  Forget(record);
  if (record.Adopted == Adoption::Foreign) {
    // A foreign window stays its owner's; the desktop stops listening.
    XSelectInput(Connection, record.Id, NoEventMask);
  } else {
    XDestroyWindow(Connection, record.Id);
  }
  XFlush(Connection);
}

// A close request; the window goes unless the form keeps it.  A form that
// unloads itself in its handler has gone already.
void DesktopState::Close(WindowRecord& record) {
  if (RequestClose(record.Form)) Destroy(record);
}

}  // namespace lumivane::platform::x11
