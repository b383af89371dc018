/*
 * Carries out a form window's operations on its Win32 window and keeps the window's record in
 * step. Calls that size, move, show or hide the window do nothing unless the form is loaded. The
 * form's own painting goes through the shared desktop state, while picture boxes are painted on
 * their child windows from here. Destroying runs through DesktopState::Destroy to Forget, which
 * frees the record's resources once, however the window came to its end.
 */
#include "platform/win32/win32_window.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "platform/form/twips.h"

namespace lumivane::platform::win32 {

using DesktopState = Win32Desktop::DesktopState;

namespace {

// The show command of a window in that state.
[[nodiscard]] int ShowCommand(WindowState state) noexcept {
  switch (state) {
    case WindowState::Minimised:
      return SW_SHOWMINIMIZED;
    case WindowState::Maximised:
      return SW_SHOWMAXIMIZED;
    case WindowState::Normal:
      break;
  }
  return SW_SHOW;
}

}  // namespace

// --- Windows ---

Win32Window::Win32Window(DesktopState& w, WindowRecord& record)
    : FormWindow(record), w_(w), record_(record) {
  // Handing over the record's own controls here is what lets PresentBoxAreas cast a box back to
  // ControlRecord.
  AddPictureBoxes(record_.Controls);
}

Win32Window::~Win32Window() {
  if (Loaded()) w_.Destroy(record_);
  ReleasePictures();
}

void Win32Window::SetSize(std::int32_t width, std::int32_t height) {
  if (!Loaded()) return;
  // With 15 twips to the pixel, a width of 3000 asks for 200 pixels.
  w_.SetOuterSize(record_, TwipsToPixels(width, w_.Twips.X), TwipsToPixels(height, w_.Twips.Y));
}

void Win32Window::MoveTo(std::int32_t left, std::int32_t top) {
  if (!Loaded()) return;
  // The twips are kept as given. They are stored first because SetWindowPos sends messages before
  // it returns, and a handler may read the position.
  record_.Form.Left = left;
  record_.Form.Top = top;
  SetWindowPos(record_.Id, nullptr, TwipsToPixels(left, w_.Twips.X), TwipsToPixels(top, w_.Twips.Y),
               0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Window::SetWindowState(WindowState state) {
  if (!Loaded()) return;
  record_.Form.ShowState = state;
  // ShowWindow would bring a hidden window up, so a hidden one only remembers the state until Show
  // uses it.
  if (record_.Form.Visible) ShowWindow(record_.Id, ShowCommand(state));
}

void Win32Window::Show() {
  if (!Loaded()) return;
  // ShowWindow sends messages before it returns, so a handler may have unloaded the form by the
  // time UpdateWindow is due; hence the second Loaded() below.
  ShowWindow(record_.Id, ShowCommand(record_.Form.ShowState));
  MarkShown(record_.Form);
  // The first paint comes now, not when the program next waits.
  if (Loaded()) UpdateWindow(record_.Id);
}

void Win32Window::Hide() {
  if (!Loaded()) return;
  record_.Form.Visible = false;
  ShowWindow(record_.Id, SW_HIDE);
}

void Win32Window::PresentAll() { w_.PaintAll(record_); }

void Win32Window::PresentAreas(std::span<const ScreenRect> areas) {
  const WindowDc dc(record_.Id);
  if (dc.Get() == nullptr) return;
  std::vector<RECT> rects;
  rects.reserve(areas.size());
  for (const ScreenRect& area : areas) {
    rects.push_back({area.Left, area.Top, area.Right, area.Bottom});
  }
  w_.Paint(record_, dc.Get(), rects);
}

void Win32Window::PresentBoxAll(ControlFields& box) {
  const ScreenRect all{0, 0, box.InnerWidth, box.InnerHeight};
  PresentBoxAreas(box, std::span(&all, 1));
}

void Win32Window::PresentBoxAreas(ControlFields& box, std::span<const ScreenRect> areas) {
  // The boxes are the record's own controls (the constructor).
  const auto& control = static_cast<const ControlRecord&>(box);
  if (control.Child == nullptr) return;
  const WindowDc dc(control.Child);
  if (dc.Get() == nullptr) return;
  for (const ScreenRect& area : areas) {
    PaintBox(control, dc.Get(), {area.Left, area.Top, area.Right, area.Bottom});
  }
  // GDI may hold drawing calls back in a batch; flushing puts the boxes on the screen before the
  // caller goes on.
  GdiFlush();
}

bool Win32Window::WaitAndDispatch() {
  w_.WaitAndDispatch();
  return true;
}

void Win32Window::Destroy() { w_.Destroy(record_); }

bool Win32Window::SetMouseIcon(std::string_view control, std::span<const std::uint8_t> cursorFile) {
  ControlRecord* found = FindNamed(record_.Controls, control);
  return found != nullptr && w_.SetMouseIcon(*found, cursorFile);
}

void Win32Window::BitBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                         std::int32_t sourceX, std::int32_t sourceY) {
  // A block copied onto itself changes nothing.
  if (!Loaded() || !record_.Form.Visible || width <= 0 || height <= 0 ||
      (x == sourceX && y == sourceY)) {
    return;
  }
  const HDC dc = w_.CopyDc(record_);
  if (dc == nullptr) return;
  record_.ScreenStale = true;
  ::BitBlt(dc, x, y, width, height, dc, sourceX, sourceY, SRCCOPY);
}

void Win32Window::PlaceImage(std::size_t index, float left, float top, float width, float height) {
  // An index past the last image is ignored. A hidden window still stores the new place, to be
  // used when it is next painted.
  if (!Loaded() || index >= record_.Images.size()) return;
  record_.Images[index].Place = {left, top, width, height};
  if (record_.Form.Visible) w_.PaintAll(record_);
}

// Keeps the bitmap while the client size stays the same. Another size gets a new one filled with
// the background, so lines drawn earlier are not carried over.
void Win32Window::PreparePersistent() {
  WindowRecord& record = record_;
  // A client area of 0 by 0 still gets a bitmap of 1 by 1.
  const std::int32_t width = std::max(record.ClientWidth, 1);
  const std::int32_t height = std::max(record.ClientHeight, 1);
  if (record.Persistent && record.PersistentWidth == width && record.PersistentHeight == height) {
    return;
  }
  const WindowDc screen(nullptr);
  record.Persistent.reset(CreateCompatibleBitmap(screen.Get(), width, height));
  record.PersistentWidth = width;
  record.PersistentHeight = height;
  // The size is already recorded here, but the next call tries again, since an empty Persistent
  // never passes the check above.
  if (!record.Persistent) return;
  const MemoryDc image(screen.Get(), record.Persistent.get());
  SetDCBrushColor(image.Get(), record.Background);
  const RECT all{0, 0, width, height};
  FillRect(image.Get(), &all, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void Win32Window::DrawLine(std::int32_t x1, std::int32_t x2, std::int32_t y, Colour colour) {
  if (!Loaded()) return;
  PreparePersistent();
  if (!record_.Persistent) return;
  // FillRect leaves out the right and bottom edges, so one is added to include both ends. x1 = 7,
  // x2 = 3, y = 5 gives {3, 5, 8, 6}: pixels 3 to 7 of row 5.
  const RECT row{std::min(x1, x2), y, std::max(x1, x2) + 1, y + 1};
  {
    // The block ends this context before Paint runs, because a bitmap can be selected into only
    // one device context at a time.
    const MemoryDc image(nullptr, record_.Persistent.get());
    SetDCBrushColor(image.Get(), ToColorRef(colour));
    FillRect(image.Get(), &row, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  }
  if (!record_.Form.Visible) return;
  // The row as it shows: the image, with the labels over it.
  const WindowDc dc(record_.Id);
  if (dc.Get() != nullptr) w_.Paint(record_, dc.Get(), std::span(&row, 1));
}

bool Win32Window::SetTopmost() {
  if (!Loaded()) return false;
  return SetWindowPos(record_.Id, HWND_TOPMOST, 0, 0, 0, 0,
                      SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE) != 0;
}

std::unique_ptr<Timer> Win32Window::CreateTimer(std::int32_t intervalMilliseconds,
                                                std::function<void()> tick) {
  // The window's handle is the timer's owner, by which Forget later disables it.
  return w_.Timers.Create(ToHandle(record_.Id), intervalMilliseconds, std::move(tick));
}

// --- The window's records ---

void DesktopState::SetOuterSize(WindowRecord& record, std::int32_t width, std::int32_t height) {
  SetWindowPos(record.Id, nullptr, 0, 0, std::max(width, 0), std::max(height, 0),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The size set is the outer one, frame included, so the inner size has to be read back.
  ReadClientSize(record);
}

// The inner size the window has now; a change raises Resize.
void DesktopState::ReadClientSize(WindowRecord& record) {
  RECT client{};
  if (!record.Form.Alive || GetClientRect(record.Id, &client) == 0) return;
  // The record takes the new size before ChangeInnerSize, so a Resize handler already finds it
  // there.
  record.ClientWidth = client.right - client.left;
  record.ClientHeight = client.bottom - client.top;
  ChangeInnerSize(record.Form, record.ClientWidth, record.ClientHeight);
}

// The window has gone, or goes now: no handler of it runs any more, and
// what the program made for it is freed once.
void DesktopState::Forget(WindowRecord& record) {
  if (CopyTarget == record.Id) ReleaseCopyDc();
  MarkGone(record.Form);
  if (record.Released) return;
  // Set before anything is freed, so that a nested or later call stops at the check above.
  record.Released = true;
  for (auto& control : record.Controls) {
    control->Icon.reset();
    control->Font.reset();
  }
  record.Persistent.reset();
  record.WindowIcon.reset();
  Timers.DisableOwnedBy(ToHandle(record.Id));
}

void DesktopState::Destroy(WindowRecord& record) {
  if (record.Released) return;
  // DestroyWindow sends its messages before it returns, so the record may have been forgotten by
  // then; Forget bears the second call.
  DestroyWindow(record.Id);
  // Where the window could not be destroyed, it is still forgotten.
  Forget(record);
}

// A close request; the window goes unless the form keeps it.  A form that
// unloads itself in its handler has gone already.
void DesktopState::Close(WindowRecord& record) {
  if (RequestClose(record.Form)) Destroy(record);
}

}  // namespace lumivane::platform::win32
