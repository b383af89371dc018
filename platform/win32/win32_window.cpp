#include "platform/win32/win32_window.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "platform/form/twips.h"

namespace lumivane::platform::win32 {

using Connection = Win32Desktop::Connection;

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

// --- Picture boxes ---

float Win32PictureBox::ScaleWidth() const noexcept { return static_cast<float>(box_.InnerWidth); }

float Win32PictureBox::ScaleHeight() const noexcept { return static_cast<float>(box_.InnerHeight); }

void Win32PictureBox::SetPicture(std::unique_ptr<Picture> picture) {
  if (w_.Live(form_) == nullptr || picture == nullptr) return;
  box_.CurrentPicture = std::move(picture);
  box_.ScreenStale = true;
}

Picture* Win32PictureBox::CurrentPicture() noexcept { return box_.CurrentPicture.get(); }

void Win32PictureBox::Refresh() {
  const auto* record = w_.Live(form_);
  if (record == nullptr || !record->Form.Visible || box_.Child == nullptr) return;
  const WindowDc dc(box_.Child);
  if (dc.Get() == nullptr) return;
  box_.ScreenStale = false;
  PaintBox(box_, dc.Get(), {0, 0, box_.InnerWidth, box_.InnerHeight});
  GdiFlush();
}

void Win32PictureBox::RefreshAreas(std::span<const ScreenRect> areas) {
  const auto* record = w_.Live(form_);
  if (record == nullptr || !record->Form.Visible || box_.Child == nullptr) return;
  if (box_.ScreenStale) {
    Refresh();
    return;
  }
  const WindowDc dc(box_.Child);
  if (dc.Get() == nullptr) return;
  for (const ScreenRect& area : areas) {
    PaintBox(box_, dc.Get(), {area.Left, area.Top, area.Right, area.Bottom});
  }
  GdiFlush();
}

// --- Windows ---

Win32Window::Win32Window(Connection& w, HWND id) : w_(w), id_(id) {
  if (auto* record = w_.Find(id_)) {
    for (auto& control : record->Controls) {
      if (control->Type == ControlRecord::Kind::PictureBox) {
        boxes_.push_back(std::make_unique<Win32PictureBox>(w_, id_, *control));
      }
    }
  }
}

Win32Window::~Win32Window() {
  if (auto* record = w_.Live(id_)) w_.Destroy(*record);
  if (auto* record = w_.Find(id_)) {
    record->Form.CurrentPicture.reset();
    for (auto& control : record->Controls) control->CurrentPicture.reset();
  }
}

const FormState* Win32Window::State() const noexcept {
  const WindowRecord* record = w_.Find(id_);
  return record != nullptr ? &record->Form : nullptr;
}

FormState* Win32Window::State() noexcept {
  WindowRecord* record = w_.Find(id_);
  return record != nullptr ? &record->Form : nullptr;
}

void Win32Window::SetSize(std::int32_t width, std::int32_t height) {
  if (auto* record = w_.Live(id_)) {
    w_.SetOuterSize(*record, TwipsToPixels(width, w_.scale.X), TwipsToPixels(height, w_.scale.Y));
  }
}

void Win32Window::MoveTo(std::int32_t left, std::int32_t top) {
  auto* record = w_.Live(id_);
  if (record == nullptr) return;
  record->Form.Left = left;
  record->Form.Top = top;
  SetWindowPos(id_, nullptr, TwipsToPixels(left, w_.scale.X), TwipsToPixels(top, w_.scale.Y), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Window::SetWindowState(WindowState state) {
  auto* record = w_.Live(id_);
  if (record == nullptr) return;
  record->Form.State = state;
  if (record->Form.Visible) ShowWindow(id_, ShowCommand(state));
}

void Win32Window::Show() {
  auto* record = w_.Live(id_);
  if (record == nullptr) return;
  ShowWindow(id_, ShowCommand(record->Form.State));
  MarkShown(record->Form);
  // The first paint comes now, not when the program next waits.
  if (w_.Live(id_) != nullptr) UpdateWindow(id_);
}

void Win32Window::ShowModal() {
  Show();
  for (;;) {
    const auto* record = w_.Live(id_);
    if (record == nullptr || !record->Form.Visible) return;
    w_.WaitAndDispatch();
  }
}

void Win32Window::Hide() {
  auto* record = w_.Live(id_);
  if (record == nullptr) return;
  record->Form.Visible = false;
  ShowWindow(id_, SW_HIDE);
}

void Win32Window::Unload() {
  if (auto* record = w_.Live(id_)) w_.Destroy(*record);
}

void Win32Window::SetPicture(std::unique_ptr<Picture> picture) {
  auto* record = w_.Live(id_);
  if (record == nullptr || picture == nullptr) return;
  record->Form.CurrentPicture = std::move(picture);
  record->ScreenStale = true;
}

void Win32Window::Refresh() {
  auto* record = w_.Live(id_);
  if (record == nullptr || !record->Form.Visible) return;
  record->ScreenStale = false;
  w_.PaintAll(*record);
}

void Win32Window::RefreshAreas(std::span<const ScreenRect> areas) {
  auto* record = w_.Live(id_);
  if (record == nullptr || !record->Form.Visible) return;
  if (record->ScreenStale) {
    Refresh();
    return;
  }
  const WindowDc dc(id_);
  if (dc.Get() == nullptr) return;
  std::vector<RECT> rects;
  rects.reserve(areas.size());
  for (const ScreenRect& area : areas) {
    rects.push_back({area.Left, area.Top, area.Right, area.Bottom});
  }
  w_.Paint(*record, dc.Get(), rects);
}

void Win32Window::BitBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                         std::int32_t sourceX, std::int32_t sourceY) {
  auto* record = w_.Live(id_);
  // A block copied onto itself changes nothing.
  if (record == nullptr || !record->Form.Visible || width <= 0 || height <= 0 ||
      (x == sourceX && y == sourceY)) {
    return;
  }
  const HDC dc = w_.CopyDc(*record);
  if (dc == nullptr) return;
  record->ScreenStale = true;
  ::BitBlt(dc, x, y, width, height, dc, sourceX, sourceY, SRCCOPY);
}

void Win32Window::PlaceImage(std::size_t index, float left, float top, float width, float height) {
  auto* record = w_.Live(id_);
  if (record == nullptr || index >= record->Images.size()) return;
  record->Images[index].Place = {left, top, width, height};
  if (record->Form.Visible) w_.PaintAll(*record);
}

void Win32Window::PreparePersistent(WindowRecord& record) {
  const std::int32_t width = std::max(record.ClientWidth, 1);
  const std::int32_t height = std::max(record.ClientHeight, 1);
  if (record.Persistent && record.PersistentWidth == width && record.PersistentHeight == height) {
    return;
  }
  const WindowDc screen(nullptr);
  record.Persistent.reset(CreateCompatibleBitmap(screen.Get(), width, height));
  record.PersistentWidth = width;
  record.PersistentHeight = height;
  if (!record.Persistent) return;
  const MemoryDc image(screen.Get(), record.Persistent.get());
  SetDCBrushColor(image.Get(), record.Background);
  const RECT all{0, 0, width, height};
  FillRect(image.Get(), &all, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void Win32Window::DrawLine(std::int32_t x1, std::int32_t x2, std::int32_t y, Colour colour) {
  auto* record = w_.Live(id_);
  if (record == nullptr) return;
  PreparePersistent(*record);
  if (!record->Persistent) return;
  const RECT row{std::min(x1, x2), y, std::max(x1, x2) + 1, y + 1};
  {
    const MemoryDc image(nullptr, record->Persistent.get());
    SetDCBrushColor(image.Get(), ToColorRef(colour));
    FillRect(image.Get(), &row, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  }
  if (!record->Form.Visible) return;
  // The row as it shows: the image, with the labels over it.
  const WindowDc dc(id_);
  if (dc.Get() != nullptr) w_.Paint(*record, dc.Get(), std::span(&row, 1));
}

PictureBox* Win32Window::FindPictureBox(std::string_view name) noexcept {
  const auto* record = w_.Find(id_);
  if (record == nullptr) return nullptr;
  std::size_t index = 0;
  for (const auto& control : record->Controls) {
    if (control->Type != ControlRecord::Kind::PictureBox) continue;
    if (control->Name == name) return boxes_[index].get();
    ++index;
  }
  return nullptr;
}

bool Win32Window::SetControlMouseIcon(std::string_view control,
                                      std::span<const std::uint8_t> cursorFile) {
  auto* record = w_.Live(id_);
  if (record == nullptr) return false;
  for (auto& found : record->Controls) {
    if (found->Name == control) return w_.SetMouseIcon(*found, cursorFile);
  }
  return false;
}

bool Win32Window::SetTopmost() {
  if (w_.Live(id_) == nullptr) return false;
  return SetWindowPos(id_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE) != 0;
}

std::unique_ptr<Timer> Win32Window::CreateTimer(std::int32_t intervalMilliseconds,
                                                std::function<void()> tick) {
  return w_.timers.Create(ToHandle(id_), intervalMilliseconds, std::move(tick));
}

// --- The window's records ---

void Connection::SetOuterSize(WindowRecord& record, std::int32_t width, std::int32_t height) {
  SetWindowPos(record.Id, nullptr, 0, 0, std::max(width, 0), std::max(height, 0),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ReadClientSize(record);
}

// The inner size the window has now; a change raises Resize.
void Connection::ReadClientSize(WindowRecord& record) {
  RECT client{};
  if (!record.Form.Alive || GetClientRect(record.Id, &client) == 0) return;
  record.ClientWidth = client.right - client.left;
  record.ClientHeight = client.bottom - client.top;
  ChangeInnerSize(record.Form, record.ClientWidth, record.ClientHeight);
}

// The window has gone, or goes now: no handler of it runs any more, and
// what the program made for it is freed once.
void Connection::Forget(WindowRecord& record) {
  if (copyWindow == record.Id) ReleaseCopyDc();
  MarkGone(record.Form);
  if (record.Released) return;
  record.Released = true;
  for (auto& control : record.Controls) {
    control->Icon.reset();
    control->Font.reset();
  }
  record.Persistent.reset();
  record.WindowIcon.reset();
  timers.DisableOwnedBy(ToHandle(record.Id));
}

void Connection::Destroy(WindowRecord& record) {
  if (record.Released) return;
  DestroyWindow(record.Id);
  // Where the window could not be destroyed, it is still forgotten.
  Forget(record);
}

// A close request; the window goes unless the form keeps it.  A form that
// unloads itself in its handler has gone already.
void Connection::Close(WindowRecord& record) {
  if (RequestClose(record.Form)) Destroy(record);
}

}  // namespace lumivane::platform::win32
