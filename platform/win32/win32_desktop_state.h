// The Windows side of the Windows desktop, shared by its files: the
// desktop's state, the records of the program's windows and their controls,
// and the window procedures' entry points.  Only the desktop's own sources
// include this header.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/form/form_keyboard.h"
#include "platform/form/form_layout.h"
#include "platform/form/form_record.h"
#include "platform/form/form_state.h"
#include "platform/form/frame_pacer.h"
#include "platform/form/timer_table.h"
#include "platform/icon_file.h"
#include "platform/jpeg_decoder.h"
#include "platform/platform.h"
#include "platform/random_generator.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_gdi.h"

namespace lumivane::platform::win32 {

// Window handles are pointers of 32 bits in this build, so they pass through
// the program's 32-bit numbers unchanged.
[[nodiscard]] inline WindowHandle ToHandle(HWND window) noexcept {
  return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window));
}

[[nodiscard]] inline HWND ToHwnd(WindowHandle handle) noexcept {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(handle)));
}

// A label, push button or picture box of a form's design, in the form's
// pixels.  Labels are drawn on the form itself; a button is an owner-drawn
// child window, and a picture box a child window whose 2-pixel border is
// its non-client area around the inner area that shows its picture.
struct ControlRecord : ControlFields {
  HWND Child = nullptr;  // buttons and picture boxes
  IconPtr Icon;          // the control's mouse icon, a cursor
  // Labels and buttons.
  std::wstring Caption;
  COLORREF ForeColour = 0;
  COLORREF Face = 0;
  FontPtr Font;
  // Buttons: the system button's own procedure, which handles every message
  // that the form's keyboard leaves to it (ButtonProcedure).
  WNDPROC SystemProcedure = nullptr;
  // Picture boxes.
  std::int32_t Border = 0;
  COLORREF Background = 0;
};

struct WindowRecord : FormRecord {
  Win32Desktop::DesktopState* Desktop = nullptr;  // the desktop that made it
  HWND Id = nullptr;
  bool Released = false;  // its window has been destroyed
  // While CreateForm makes it: size messages only record the size, since
  // the program has no hold of the window to handle a Resize yet.
  bool Creating = true;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  std::int32_t ClientWidth = 0;  // pixels, as the window has them now
  std::int32_t ClientHeight = 0;
  COLORREF Background = 0;
  BitmapPtr Persistent;  // the line drawings, made at the first line
  std::int32_t PersistentWidth = 0;
  std::int32_t PersistentHeight = 0;
  IconPtr WindowIcon;
  // Picture boxes first, then labels, then buttons, each in the design's
  // order; the form's ControlPress counts in this order.
  std::vector<std::unique_ptr<ControlRecord>> Controls;
  // The keyboard on the buttons.  The system's keyboard focus follows it: it
  // lies on the focused button's window while the form has the keyboard.
  FormKeyboard Keys;
  std::size_t FirstButton = 0;  // where the buttons begin among Controls
};

// The window classes of the desktop.
inline constexpr wchar_t kFormClass[] = L"LumivaneForm";
inline constexpr wchar_t kBoxClass[] = L"LumivanePictureBox";
inline constexpr wchar_t kAppClass[] = L"LumivaneApplication";

struct Win32Desktop::DesktopState {
  DesktopState();
  ~DesktopState();
  DesktopState(const DesktopState&) = delete;
  DesktopState& operator=(const DesktopState&) = delete;

  HINSTANCE Instance = nullptr;
  // A hidden top-level window: the owner that keeps bordered forms out of
  // the taskbar, and the one that hears of the session's end.
  HWND Application = nullptr;
  TwipsScale Twips;
  std::int32_t DpiY = 96;

  // Before the windows and the forms, so that it goes after them: the forms
  // hold its Timer objects.
  TimerTable Timers;
  FormRegistry<WindowRecord> Windows;
  std::vector<std::unique_ptr<Form>> Forms;
  std::int16_t ScreenPointer = kPointerDefault;
  RandomGenerator Generator;
  std::optional<FramePacer> Pacer;
  HWND CopyTarget = nullptr;
  HDC CopyContext = nullptr;
  // When a yield next asks whether messages wait (ClockNanoseconds).
  std::int64_t NextYieldAsk = 0;

  [[nodiscard]] TwipsScale Scale() const noexcept { return Twips; }

  // The device context of a window's BitBlt, kept from one block to the
  // next of a run (a smear is thousands of them) and given back when the
  // desktop next takes messages, or the window goes (win32_desktop.cpp).
  [[nodiscard]] HDC CopyDc(const WindowRecord& record);
  void ReleaseCopyDc() noexcept;

  // The waits (win32_desktop.cpp).
  void DispatchPending();
  void DispatchPendingOnYield();
  void WaitAndDispatch();
  void WaitForNextFrame();

  // The window procedures' work (win32_events.cpp).
  LRESULT FormMessage(WindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam);
  // What the form's keyboard does with a message to the window of its
  // button (counted as TabStops counts them); empty: the system button
  // handles it.
  std::optional<LRESULT> ButtonMessage(WindowRecord& record, std::size_t button, UINT message,
                                       WPARAM wParam);

  // The windows (win32_window.cpp).
  void SetOuterSize(WindowRecord& record, std::int32_t width, std::int32_t height);
  void ReadClientSize(WindowRecord& record);
  void Forget(WindowRecord& record);
  void Destroy(WindowRecord& record);
  void Close(WindowRecord& record);

  // Painting (win32_paint.cpp).
  void Paint(WindowRecord& record, HDC dc, std::span<const RECT> areas);
  void PaintAll(WindowRecord& record);

  // Labels and buttons (win32_controls.cpp).
  void DrawLabels(const WindowRecord& record, HDC dc, const RECT& area) const;
  // The button at index of Controls, as the system asks for it.
  void DrawButton(const WindowRecord& record, std::size_t index, const DRAWITEMSTRUCT& item) const;

  // The pointer (win32_mouse.cpp).
  bool ApplyCursor(const WindowRecord& record, HWND over, WORD hitTest) const;
  void RefreshCursor() const;
  bool SetMouseIcon(ControlRecord& control, std::span<const std::uint8_t> cursorFile);

 private:
  void Wait(DWORD milliseconds) const;
  [[nodiscard]] DWORD MillisecondsToNextTick() const;
  bool MouseMessage(WindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam);
  void OnMouseMove(WindowRecord& record, WPARAM wParam, LPARAM lParam);
  void OnButtonDown(WindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam);
  void OnLeftButtonUp(WindowRecord& record, LPARAM lParam);
  void OnCommand(WindowRecord& record, WPARAM wParam, LPARAM lParam);
  void OnDrawItem(const WindowRecord& record, const DRAWITEMSTRUCT& item) const;
  bool OnKey(WindowRecord& record, UINT message, WPARAM key);
  void FocusOnFocusedButton(const WindowRecord& record) const;
  void ApplyKeys(WindowRecord& record, const KeyboardAction& action);
  void FillBackground(const WindowRecord& record, HDC dc, const RECT& area) const;
};

// The window procedures (win32_events.cpp).
LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK BoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The buttons' windows: the system's push button, with the keys and the
// keyboard focus handed to the form first.
LRESULT CALLBACK ButtonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ApplicationProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A picture box's picture, and its background where the picture does not
// cover area (inner pixels); its border (win32_paint.cpp).
void PaintBox(const ControlRecord& box, HDC dc, const RECT& area);
void DrawBoxBorder(const ControlRecord& box, HWND window);

// Fonts and text of labels and buttons (win32_controls.cpp).
// The font of a caption: the design's, or a stand-in that has its glyphs.
[[nodiscard]] FontPtr CreateDesignFont(const FontDesign& font, std::int32_t dpiY,
                                       std::wstring_view text);
[[nodiscard]] SIZE MeasureText(HFONT font, std::wstring_view text);
// The sunken 3-D edge of a picture box, two pixels inside rect.
void DrawSunkenEdge(HDC dc, const RECT& rect);

// An icon or cursor from an image of an .ico or .cur file (win32_mouse.cpp).
[[nodiscard]] IconPtr CreateIconFromImage(const IconImage& image, bool cursor);

// What the screen tells (win32_screen.cpp).
[[nodiscard]] std::int64_t ClockNanoseconds();
[[nodiscard]] TwipsScale ScreenScale(std::int32_t& dpiY);
[[nodiscard]] std::optional<double> DisplayRefreshRate();

}  // namespace lumivane::platform::win32
