// A form's window made from its design, step by step: the record, the
// window with its styles and frame, the icon, the picture boxes, the labels
// and buttons, and the image controls.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/form/form_keyboard.h"
#include "platform/form/form_layout.h"
#include "platform/form/keyboard_focus.h"
#include "platform/icon_file.h"
#include "platform/win32/win32_desktop_state.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_window.h"

namespace lumivane::platform::win32 {

namespace {

using DesktopState = Win32Desktop::DesktopState;

// Children are left out of the form's own painting, so that the form's
// background never covers a picture box or a button.
[[nodiscard]] DWORD FormStyle(const FormDesign& design) noexcept {
  DWORD style = WS_CLIPCHILDREN;
  if (!design.Border) return style | WS_POPUP;
  // A fixed frame: a caption with the close box alone, no sizing border.  A
  // pop-up window with a caption, as the system's dialog boxes are: owned
  // and out of the taskbar, it is a dialog to an X window manager under
  // Wine, which gives it the focus when it shows; a plain overlapped window
  // there is a normal window that skips the taskbar, which a window manager
  // such as openbox never focuses by itself.
  if (design.FixedSingle) return style | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  return style | WS_OVERLAPPEDWINDOW;
}

// Kept out of the taskbar: a borderless form as a tool window; a bordered
// one keeps its own caption and is owned by the program's hidden window
// instead (CreateFormWindow).
[[nodiscard]] DWORD FormExStyle(const FormDesign& design) noexcept {
  if (design.ShowInTaskbar) return design.Border ? WS_EX_APPWINDOW : 0;
  return design.Border ? 0 : WS_EX_TOOLWINDOW;
}

[[nodiscard]] std::unique_ptr<WindowRecord> NewRecord(DesktopState& w, const FormDesign& design,
                                                      FormEvents events) {
  auto record = std::make_unique<WindowRecord>();
  record->Desktop = &w;
  record->Form.Events = std::move(events);
  record->Form.Bordered = design.Border;
  record->Style = FormStyle(design);
  record->ExStyle = FormExStyle(design);
  record->Background =
      design.BackColour ? ToColorRef(*design.BackColour) : GetSysColor(COLOR_BTNFACE);
  return record;
}

// The window with the design's inner size; the frame is what the styles
// add around it.
[[nodiscard]] HWND CreateFormWindow(DesktopState& w, WindowRecord& record, const FormDesign& design,
                                    const FormLayout& layout) {
  RECT outer{0, 0, layout.ClientWidth, layout.ClientHeight};
  AdjustWindowRectEx(&outer, record.Style, FALSE, record.ExStyle);
  record.Form.Frame = {-outer.left, outer.right - layout.ClientWidth, -outer.top,
                       outer.bottom - layout.ClientHeight};
  const HWND owner = design.Border && !design.ShowInTaskbar ? w.Application : nullptr;
  return CreateWindowExW(record.ExStyle, kFormClass, L"", record.Style, 0, 0,
                         outer.right - outer.left, outer.bottom - outer.top, owner, nullptr,
                         w.Instance, &record);
}

void SetIcon(WindowRecord& record, const FormDesign& design) {
  if (design.Icon.empty()) return;
  const auto image = ReadIconFile(design.Icon);
  if (!image) return;
  record.WindowIcon = CreateIconFromImage(*image, false);
  if (!record.WindowIcon) return;
  const auto icon = reinterpret_cast<LPARAM>(record.WindowIcon.get());
  SendMessageW(record.Id, WM_SETICON, ICON_BIG, icon);
  SendMessageW(record.Id, WM_SETICON, ICON_SMALL, icon);
}

// Each picture box is a child window whose border is its non-client area.
void AddPictureBoxes(const DesktopState& w, WindowRecord& record, const FormDesign& design,
                     const FormLayout& layout) {
  for (std::size_t i = 0; i < layout.Boxes.size(); ++i) {
    const BoxPlace& place = layout.Boxes[i];
    auto control = std::make_unique<ControlRecord>();
    PlaceBox(*control, place);
    control->Border = place.Border;
    control->Background = ToColorRef(design.PictureBoxes[i].BackColour);
    const PixelRect& bounds = control->Bounds;
    control->Child =
        CreateWindowExW(0, kBoxClass, L"", WS_CHILD | WS_VISIBLE, bounds.Left, bounds.Top,
                        std::max(bounds.Width, 0), std::max(bounds.Height, 0), record.Id, nullptr,
                        w.Instance, control.get());
    record.Controls.push_back(std::move(control));
  }
}

// What labels and buttons share: name, place, pointer, caption and font.
template <class Design>
[[nodiscard]] std::unique_ptr<ControlRecord> Captioned(const DesktopState& w, const Design& design,
                                                       const ControlPlace& place,
                                                       ControlRecord::Kind kind) {
  auto made = std::make_unique<ControlRecord>();
  PlaceControl(*made, kind, place);
  made->Caption = Utf8ToWide(design.Caption);
  made->Font = CreateDesignFont(design.Font, w.DpiY, made->Caption);
  return made;
}

void AddLabels(const DesktopState& w, WindowRecord& record, const FormDesign& design,
               const FormLayout& layout) {
  for (std::size_t i = 0; i < design.Labels.size(); ++i) {
    const LabelDesign& label = design.Labels[i];
    auto control = Captioned(w, label, layout.Labels[i], ControlRecord::Kind::Label);
    control->ForeColour = ToColorRef(label.ForeColour);
    if (label.AutoSize && control->Font) {
      const SIZE extent = MeasureText(control->Font.get(), control->Caption);
      control->Bounds.Width = extent.cx;
      control->Bounds.Height = extent.cy;
    }
    record.Controls.push_back(std::move(control));
  }
}

// Buttons are the system's push buttons, drawn by the form (WM_DRAWITEM),
// whose keys and keyboard focus go through the form's keyboard first
// (ButtonProcedure).
void AddButtons(const DesktopState& w, WindowRecord& record, const FormDesign& design,
                const FormLayout& layout) {
  record.FirstButton = record.Controls.size();
  record.Keys = FormKeyboard(TabStops(design));
  for (std::size_t i = 0; i < design.Buttons.size(); ++i) {
    auto control = Captioned(w, design.Buttons[i], layout.Buttons[i], ControlRecord::Kind::Button);
    control->Face = ToColorRef(design.Buttons[i].BackColour);
    const PixelRect& bounds = control->Bounds;
    control->Child = CreateWindowExW(0, L"BUTTON", control->Caption.c_str(),
                                     WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, bounds.Left, bounds.Top,
                                     std::max(bounds.Width, 0), std::max(bounds.Height, 0),
                                     record.Id, nullptr, w.Instance, nullptr);
    if (control->Child != nullptr) {
      SetWindowLongPtrW(control->Child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control.get()));
      control->SystemProcedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
          control->Child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ButtonProcedure)));
    }
    record.Controls.push_back(std::move(control));
  }
}

}  // namespace

std::unique_ptr<Window> Win32Desktop::CreateForm(const FormDesign& design, FormEvents events) {
  DesktopState& w = *w_;
  const FormLayout layout = LayOutForm(design, w.Scale());
  // In the list before its window exists: the window's first messages look
  // for it there.
  WindowRecord& record = w.Windows.Add(NewRecord(w, design, std::move(events)));
  if (CreateFormWindow(w, record, design, layout) == nullptr) {
    w.Windows.DropLast();
    return nullptr;
  }
  SetWindowTextW(record.Id, Utf8ToWide(design.Title).c_str());
  SetIcon(record, design);
  AddPictureBoxes(w, record, design, layout);
  AddLabels(w, record, design, layout);
  AddButtons(w, record, design, layout);
  record.Images = PlaceImages(design, layout);
  RECT client{};
  GetClientRect(record.Id, &client);
  record.ClientWidth = client.right;
  record.ClientHeight = client.bottom;
  // The inner size is there from the start; the first Show raises Resize
  // with it.
  record.Form.InnerWidth = record.ClientWidth;
  record.Form.InnerHeight = record.ClientHeight;
  record.Creating = false;
  return std::make_unique<Win32Window>(w, record);
}

}  // namespace lumivane::platform::win32
