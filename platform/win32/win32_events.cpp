// The window procedures of the Windows desktop: its forms' messages
// (painting, size, close requests, the mouse, the buttons' drawing and
// clicks), the keyboard on the buttons, the picture boxes' border and
// picture, and the hidden window of the program.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/win32/win32_desktop_state.h"

// After the Windows headers, which it builds on.
#include <windowsx.h>

namespace lumivane::platform::win32 {

namespace {

using DesktopState = Win32Desktop::DesktopState;

// The timer that keeps the program's timers going while the desktop runs a
// loop of its own (a window being moved or its menu open).
constexpr UINT_PTR kSystemLoopTimer = 1;
constexpr UINT kSystemLoopInterval = USER_TIMER_MINIMUM;

// Mouse buttons and shift keys as the program's handlers number them.
[[nodiscard]] std::int16_t ButtonBits(WPARAM keys) noexcept {
  std::int16_t bits = 0;
  if ((keys & MK_LBUTTON) != 0) bits |= 1;
  if ((keys & MK_RBUTTON) != 0) bits |= 2;
  if ((keys & MK_MBUTTON) != 0) bits |= 4;
  return bits;
}

[[nodiscard]] std::int16_t ShiftBits(WPARAM keys) noexcept {
  std::int16_t bits = 0;
  if ((keys & MK_SHIFT) != 0) bits |= 1;
  if ((keys & MK_CONTROL) != 0) bits |= 2;
  if (GetKeyState(VK_MENU) < 0) bits |= 4;
  return bits;
}

[[nodiscard]] std::int16_t ButtonNumber(UINT message) noexcept {
  switch (message) {
    case WM_LBUTTONDOWN:
      return 1;
    case WM_RBUTTONDOWN:
      return 2;
    case WM_MBUTTONDOWN:
      return 4;
    default:
      return 0;
  }
}

// The label under a point of the form, or none; buttons are windows of
// their own and hear of their presses themselves.
[[nodiscard]] std::optional<std::size_t> LabelAt(const WindowRecord& record, std::int32_t x,
                                                 std::int32_t y) noexcept {
  for (std::size_t index = 0; index < record.Controls.size(); ++index) {
    const ControlRecord& control = *record.Controls[index];
    if (control.Type == ControlRecord::Kind::Label && control.Bounds.Contains(x, y)) return index;
  }
  return std::nullopt;
}

// A key as the form's keyboard reads it; none for a key that acts only on
// its way down, coming up.
[[nodiscard]] std::optional<FocusKey> ReadKey(UINT message, WPARAM key) noexcept {
  const bool down = message == WM_KEYDOWN;
  switch (key) {
    case VK_TAB:
      if (!down) return std::nullopt;
      return GetKeyState(VK_SHIFT) < 0 ? FocusKey::ShiftTab : FocusKey::Tab;
    case VK_SPACE:
      return down ? FocusKey::SpaceDown : FocusKey::SpaceUp;
    case VK_RETURN:  // the keypad's Enter as well
      if (!down) return std::nullopt;
      return FocusKey::Enter;
    default:
      return std::nullopt;
  }
}

// The keys that are the form's keyboard's alone, down and up: the system
// button never sees them, so that it has no Space press of its own.
[[nodiscard]] bool IsFormKey(WPARAM key) noexcept {
  return key == VK_TAB || key == VK_SPACE || key == VK_RETURN;
}

[[nodiscard]] bool IsButtonOf(const WindowRecord& record, HWND window) noexcept {
  return window != nullptr &&
         std::any_of(record.Controls.begin(), record.Controls.end(), [window](const auto& control) {
           return control->Type == ControlRecord::Kind::Button && control->Child == window;
         });
}

// The picture box's inner area is what its border leaves of the window.
LRESULT BoxClientSize(const ControlRecord& box, LPARAM lParam) {
  RECT& rect = *reinterpret_cast<RECT*>(lParam);
  rect.left += box.Border;
  rect.top += box.Border;
  rect.right = std::max(rect.left, rect.right - box.Border);
  rect.bottom = std::max(rect.top, rect.bottom - box.Border);
  return 0;
}

void PaintBoxMessage(const ControlRecord& box, HWND window) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  if (dc != nullptr) PaintBox(box, dc, paint.rcPaint);
  EndPaint(window, &paint);
}

}  // namespace

LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* record =
        static_cast<WindowRecord*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    record->Id = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
  }
  auto* record = reinterpret_cast<WindowRecord*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (record == nullptr || record->Desktop == nullptr) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  const LRESULT result = record->Desktop->FormMessage(*record, message, wParam, lParam);
  if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  return result;
}

LRESULT DesktopState::FormMessage(WindowRecord& record, UINT message, WPARAM wParam,
                                  LPARAM lParam) {
  const HWND id = record.Id;
  if (MouseMessage(record, message, wParam, lParam)) return 0;
  switch (message) {
    case WM_ERASEBKGND:
      // WM_PAINT paints every pixel itself, the picture without a flash of
      // the background first.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(id, &paint);
      if (dc != nullptr && record.Form.Alive) Paint(record, dc, std::span(&paint.rcPaint, 1));
      EndPaint(id, &paint);
      return 0;
    }
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED) return 0;
      record.ClientWidth = LOWORD(lParam);
      record.ClientHeight = HIWORD(lParam);
      if (!record.Creating && record.Form.Alive) {
        ChangeInnerSize(record.Form, record.ClientWidth, record.ClientHeight);
      }
      return 0;
    case WM_DISPLAYCHANGE: {
      // The screen changed its size: a borderless top-level form kept above
      // the others at the screen's corner (the saver) is given the new
      // screen; its WM_SIZE raises Resize, which rebuilds its picture.
      const LONG_PTR style = GetWindowLongPtrW(id, GWL_STYLE);
      const LONG_PTR extended = GetWindowLongPtrW(id, GWL_EXSTYLE);
      RECT rect{};
      if (record.Form.Alive && (style & (WS_CHILD | WS_CAPTION | WS_THICKFRAME)) == 0 &&
          (extended & WS_EX_TOPMOST) != 0 && GetWindowRect(id, &rect) != 0 && rect.left <= 0 &&
          rect.top <= 0) {
        const int width = LOWORD(lParam);
        const int height = HIWORD(lParam);
        if (width > 0 && height > 0) {
          SetWindowPos(id, nullptr, rect.left, rect.top, width - rect.left, height - rect.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        }
      }
      break;
    }
    case WM_SETCURSOR:
      if (ApplyCursor(record, reinterpret_cast<HWND>(wParam), LOWORD(lParam))) return TRUE;
      break;
    case WM_DRAWITEM:
      OnDrawItem(record, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (record.Form.Alive) OnCommand(record, wParam, lParam);
      return 0;
    case WM_CLOSE:
      if (record.Form.Alive) Close(record);
      return 0;
    case WM_ENDSESSION:
      // The session ends: the program with it, at once, whichever window
      // hears of it first; no form can refuse this.
      if (wParam != FALSE) ExitProcess(0);
      return 0;
    case WM_SETFOCUS:
      // Activated, the form has the system put the focus on itself: it goes
      // on to the button that holds the form's focus.
      if (record.Form.Alive) FocusOnFocusedButton(record);
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (record.Form.Alive && OnKey(record, message, wParam)) return 0;
      break;
    case WM_DESTROY:
      Forget(record);
      return 0;
    case WM_ENTERSIZEMOVE:
    case WM_ENTERMENULOOP:
      SetTimer(id, kSystemLoopTimer, kSystemLoopInterval, nullptr);
      return 0;
    case WM_EXITSIZEMOVE:
    case WM_EXITMENULOOP:
      KillTimer(id, kSystemLoopTimer);
      return 0;
    case WM_TIMER:
      if (wParam == kSystemLoopTimer) Timers.RunDue();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(id, message, wParam, lParam);
}

// The mouse over the form's inner area; false for other messages.
bool DesktopState::MouseMessage(WindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
      if (record.Form.Alive) OnMouseMove(record, wParam, lParam);
      return true;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (record.Form.Alive) OnButtonDown(record, message, wParam, lParam);
      return true;
    case WM_LBUTTONUP:
      if (record.Form.Alive) OnLeftButtonUp(record, lParam);
      return true;
    case WM_CAPTURECHANGED:
      // A press that loses the mouse to another window clicks nothing.
      if (record.Form.Press.Held() && reinterpret_cast<HWND>(lParam) != record.Id) {
        record.Form.Press.Cancel();
      }
      return true;
    default:
      return false;
  }
}

void DesktopState::OnMouseMove(WindowRecord& record, WPARAM wParam, LPARAM lParam) {
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  if (const std::optional<std::size_t> held = record.Form.Press.Held()) {
    (void)record.Form.Press.Drag(record.Controls[*held]->Bounds.Contains(x, y));
  }
  if (record.Form.Events.MouseMove) {
    record.Form.Events.MouseMove(ButtonBits(wParam), ShiftBits(wParam), static_cast<float>(x),
                                 static_cast<float>(y));
  }
}

void DesktopState::OnButtonDown(WindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam) {
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  // The primary button on a label is the label's, not the form's; the
  // release counts wherever it comes.
  if (message == WM_LBUTTONDOWN) {
    if (const std::optional<std::size_t> label = LabelAt(record, x, y)) {
      record.Form.Press.Press(*label);
      SetCapture(record.Id);
      return;
    }
  }
  if (!record.Form.Events.MouseDown) return;
  record.Form.Events.MouseDown(ButtonNumber(message), ShiftBits(wParam), static_cast<float>(x),
                               static_cast<float>(y));
}

void DesktopState::OnLeftButtonUp(WindowRecord& record, LPARAM lParam) {
  const std::optional<std::size_t> held = record.Form.Press.Held();
  if (!held) return;
  const ControlRecord& control = *record.Controls[*held];
  const std::optional<std::size_t> clicked = record.Form.Press.Release(
      control.Bounds.Contains(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
  if (GetCapture() == record.Id) ReleaseCapture();
  if (clicked) RaiseClick(record.Form, control.Name);
}

// A button's click: the system's button reports the release over it.  A
// quick second click comes as a double click, which is a click as well.
void DesktopState::OnCommand(WindowRecord& record, WPARAM wParam, LPARAM lParam) {
  const WORD code = HIWORD(wParam);
  if (code != BN_CLICKED && code != BN_DOUBLECLICKED) return;
  const auto child = reinterpret_cast<HWND>(lParam);
  for (const auto& control : record.Controls) {
    if (control->Type == ControlRecord::Kind::Button && control->Child == child) {
      // A copy: the handler may unload the form and its records' controls.
      const std::string name = control->Name;
      RaiseClick(record.Form, name);
      return;
    }
  }
}

void DesktopState::OnDrawItem(const WindowRecord& record, const DRAWITEMSTRUCT& item) const {
  for (std::size_t index = 0; index < record.Controls.size(); ++index) {
    const ControlRecord& control = *record.Controls[index];
    if (control.Type == ControlRecord::Kind::Button && control.Child == item.hwndItem) {
      DrawButton(record, index, item);
      return;
    }
  }
}

// --- The keyboard on the buttons ---

// Tab, Space and Enter on a form with buttons; false for the keys the form
// leaves to the system (and for every key on a form without buttons).
bool DesktopState::OnKey(WindowRecord& record, UINT message, WPARAM key) {
  if (!record.Keys.HasStops() || !IsFormKey(key)) return false;
  const std::optional<FocusKey> read = ReadKey(message, key);
  if (!read) return true;
  const KeyboardAction action = record.Keys.Key(*read);
  // Tab moved the focus: the system's focus goes with it, so that the next
  // keys come to the button that holds it.
  FocusOnFocusedButton(record);
  ApplyKeys(record, action);
  return true;
}

void DesktopState::FocusOnFocusedButton(const WindowRecord& record) const {
  const std::optional<std::size_t> focused = record.Keys.Focused();
  if (!focused) return;
  const HWND child = record.Controls[record.FirstButton + *focused]->Child;
  if (child != nullptr && GetFocus() != child) SetFocus(child);
}

void DesktopState::ApplyKeys(WindowRecord& record, const KeyboardAction& action) {
  for (const std::size_t button : action.Redraw) {
    const HWND child = record.Controls[record.FirstButton + button]->Child;
    if (child != nullptr) RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
  if (!action.Click) return;
  // A copy: the handler may unload the form.
  const std::string name = record.Controls[record.FirstButton + *action.Click]->Name;
  RaiseClick(record.Form, name);
}

std::optional<LRESULT> DesktopState::ButtonMessage(WindowRecord& record, std::size_t button,
                                                   UINT message, WPARAM wParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (OnKey(record, message, wParam)) return 0;
      break;
    case WM_SETFOCUS:
      // The system button takes the focus when the mouse presses it, and
      // when the form hands it on; the form's keyboard learns of it before
      // the button draws itself for it.
      ApplyKeys(record, record.Keys.PressedWithMouse(button));
      ApplyKeys(record, record.Keys.ChangeKeyboard(true));
      break;
    case WM_KILLFOCUS: {
      // To the form or another of its buttons the keyboard stays; anywhere
      // else it goes.
      const auto next = reinterpret_cast<HWND>(wParam);
      if (next != record.Id && !IsButtonOf(record, next)) {
        ApplyKeys(record, record.Keys.ChangeKeyboard(false));
      }
      break;
    }
    default:
      break;
  }
  return std::nullopt;
}

LRESULT CALLBACK ButtonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* control = reinterpret_cast<ControlRecord*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (control == nullptr || control->SystemProcedure == nullptr) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  const WNDPROC system = control->SystemProcedure;
  auto* record =
      reinterpret_cast<WindowRecord*>(GetWindowLongPtrW(GetParent(window), GWLP_USERDATA));
  if (record != nullptr && record->Desktop != nullptr && record->Form.Alive) {
    for (std::size_t index = record->FirstButton; index < record->Controls.size(); ++index) {
      if (record->Controls[index].get() != control) continue;
      if (const std::optional<LRESULT> handled = record->Desktop->ButtonMessage(
              *record, index - record->FirstButton, message, wParam)) {
        return *handled;
      }
      break;
    }
  }
  const LRESULT result = CallWindowProcW(system, window, message, wParam, lParam);
  if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  return result;
}

LRESULT CALLBACK BoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* created = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
  }
  const auto* box =
      reinterpret_cast<const ControlRecord*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (box == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_NCCALCSIZE:
      return BoxClientSize(*box, lParam);
    case WM_NCPAINT:
      DrawBoxBorder(*box, window);
      return 0;
    case WM_NCHITTEST:
      // The mouse over a picture box is the form's, in the form's pixels.
      return HTTRANSPARENT;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintBoxMessage(*box, window);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The program's hidden window: the end of the session ends the program.  A
// close request (another program closing every window of this one) leaves
// it, and the forms it owns, alone.
LRESULT CALLBACK ApplicationProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ENDSESSION && wParam != FALSE) ExitProcess(0);
  if (message == WM_CLOSE) return 0;
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace lumivane::platform::win32
