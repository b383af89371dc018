// A form's window made from its design, step by step: the record, the X
// window, what the window manager is told, the picture boxes, the labels and
// buttons, and the image controls.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/form/form_layout.h"
#include "platform/icon_file.h"
#include "platform/x11/x11_desktop_state.h"
#include "platform/x11/x11_screen.h"
#include "platform/x11/x11_window.h"

namespace lumivane::platform::x11 {

namespace {

using DesktopState = X11Desktop::DesktopState;

// The colour of a form whose design leaves its background to the system.
constexpr Colour kSystemWindowColour = 0x00C0C0C0;
constexpr long kFormEvents = ExposureMask | StructureNotifyMask | PointerMotionMask |
                             ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                             PropertyChangeMask | KeyPressMask | KeyReleaseMask | FocusChangeMask;

// _MOTIF_WM_HINTS: which fields count, the window's functions and its
// decorations.
constexpr long kMotifFunctionsAndDecorations = 1 | 2;
constexpr long kMotifDecorations = 2;
constexpr long kMotifMoveAndClose = 4 | 32;
constexpr long kMotifBorderTitleAndMenu = 2 | 8 | 16;

// A control's place within the X limits on coordinates.
[[nodiscard]] PixelRect XPlace(const PixelRect& bounds) noexcept {
  return {XCoordinate(bounds.Left), XCoordinate(bounds.Top), XCoordinate(bounds.Width),
          XCoordinate(bounds.Height)};
}

// The record of a new form: its handlers, how it is framed, its colour and
// its inner size.
[[nodiscard]] std::unique_ptr<WindowRecord> NewRecord(const DesktopState& x,
                                                      const FormDesign& design, FormEvents events,
                                                      const FormLayout& layout) {
  auto record = std::make_unique<WindowRecord>();
  record->Form.Events = std::move(events);
  record->Form.Bordered = design.Border;
  record->Managed = design.Border;
  record->FixedSize = design.Border && design.FixedSingle;
  record->Background = x.Pixel(design.BackColour.value_or(kSystemWindowColour));
  // The inner size of the design is there from the start; the first Show
  // raises Resize with it.
  record->Form.InnerWidth = XCoordinate(layout.ClientWidth);
  record->Form.InnerHeight = XCoordinate(layout.ClientHeight);
  record->XWidth = XSide(record->Form.InnerWidth);
  record->XHeight = XSide(record->Form.InnerHeight);
  return record;
}

[[nodiscard]] ::Window CreateFormWindow(const DesktopState& x, const WindowRecord& record) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = record.Managed ? False : True;
  attributes.background_pixmap = None;  // the form paints its own background
  attributes.border_pixel = 0;
  attributes.event_mask = kFormEvents;
  return XCreateWindow(
      x.Connection, x.Root, 0, 0, record.XWidth, record.XHeight, 0, CopyFromParent, InputOutput,
      CopyFromParent, CWOverrideRedirect | CWBackPixmap | CWBorderPixel | CWEventMask, &attributes);
}

void SetMotifHints(const DesktopState& x, ::Window id, const long (&hints)[5]) {
  XChangeProperty(x.Connection, id, x.MotifWmHints, x.MotifWmHints, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints), 5);
}

// What the window manager is told: the title, the class, the close request,
// the taskbar, the frame and the icon.
void SetWmProperties(DesktopState& x, const WindowRecord& record, const FormDesign& design) {
  const ::Window id = record.Id;
  x.SetTitle(id, design.Title);
  XClassHint classHint{};
  std::string className = "lumivane";
  std::string classClass = "Lumivane";
  classHint.res_name = className.data();
  classHint.res_class = classClass.data();
  XSetClassHint(x.Connection, id, &classHint);
  if (design.Border) {
    // The window takes the keyboard when the window manager offers it the
    // focus, and takes it itself where nothing offers it (see OnMapped).
    Atom protocols[2] = {x.WmDeleteWindow, x.WmTakeFocus};
    XSetWMProtocols(x.Connection, id, protocols, 2);
    XWMHints wmHints{};
    wmHints.flags = InputHint | StateHint;
    wmHints.input = True;
    wmHints.initial_state = NormalState;
    XSetWMHints(x.Connection, id, &wmHints);
    x.SetNormalHints(record);
    if (!design.ShowInTaskbar) {
      XChangeProperty(x.Connection, id, x.NetWmState, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&x.NetWmStateSkipTaskbar), 1);
    }
    if (record.FixedSize) {
      // A fixed dialog: framed as a dialog, without minimise or maximise.
      XChangeProperty(x.Connection, id, x.NetWmWindowType, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&x.NetWmWindowTypeDialog), 1);
      // A title bar with the close box only: the window can be moved and
      // closed, not resized, minimised or maximised.
      SetMotifHints(
          x, id,
          {kMotifFunctionsAndDecorations, kMotifMoveAndClose, kMotifBorderTitleAndMenu, 0, 0});
    }
  } else {
    // No decorations either, should a window manager ever take it on.
    SetMotifHints(x, id, {kMotifDecorations, 0, 0, 0, 0});
  }
  if (design.Icon.empty()) return;
  if (const auto icon = ReadIconFile(design.Icon)) {
    const std::vector<unsigned long> value = NetWmIcon(*icon);
    XChangeProperty(x.Connection, id, x.NetWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value.data()),
                    static_cast<int>(value.size()));
  }
}

// Each picture box is a window with the border drawn on it around an inner
// window for the picture.  Pointer events on the box go on to the form, in
// the form's pixels.
void AddPictureBoxes(const DesktopState& x, WindowRecord& record, const FormDesign& design,
                     const FormLayout& layout) {
  for (std::size_t i = 0; i < layout.Boxes.size(); ++i) {
    const BoxPlace& place = layout.Boxes[i];
    const PixelRect& bounds = place.Control.Bounds;
    auto control = std::make_unique<ControlRecord>();
    PlaceBox(*control, place);
    control->Bounds = {XCoordinate(bounds.Left), XCoordinate(bounds.Top),
                       static_cast<std::int32_t>(XSide(bounds.Width)),
                       static_cast<std::int32_t>(XSide(bounds.Height))};
    // The inner area is what the border leaves of the box's X window.
    control->InnerWidth = std::max(control->Bounds.Width - 2 * place.Border, 0);
    control->InnerHeight = std::max(control->Bounds.Height - 2 * place.Border, 0);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = x.Pixel(design.PictureBoxes[i].BackColour);
    attributes.event_mask = ExposureMask;
    control->Input = XCreateWindow(x.Connection, record.Id, control->Bounds.Left,
                                   control->Bounds.Top, XSide(control->Bounds.Width),
                                   XSide(control->Bounds.Height), 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    control->Inner =
        XCreateWindow(x.Connection, control->Input, place.Border, place.Border,
                      XSide(control->InnerWidth), XSide(control->InnerHeight), 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    if (control->InnerWidth > 0 && control->InnerHeight > 0) {
      XMapWindow(x.Connection, control->Inner);
    }
    record.Controls.push_back(std::move(control));
  }
}

// What labels and buttons share: name, place, pointer, caption and font.
template <class Design>
[[nodiscard]] std::unique_ptr<ControlRecord> Captioned(const DesktopState& x, const Design& design,
                                                       const ControlPlace& place,
                                                       ControlRecord::Kind kind) {
  auto made = std::make_unique<ControlRecord>();
  PlaceControl(*made, kind, place);
  made->Bounds = XPlace(place.Bounds);
  made->Caption = design.Caption;
  made->Font = TextFont::Open(x.Connection, x.ScreenNumber, design.Font, x.TwipsPerPixel);
  return made;
}

// Labels and buttons are drawn on the form; each has an input-only window
// for its pointer, which passes the mouse on to the form.
void AddInput(const DesktopState& x, ::Window form, ControlRecord& control) {
  XSetWindowAttributes none{};
  control.Input = XCreateWindow(x.Connection, form, control.Bounds.Left, control.Bounds.Top,
                                XSide(control.Bounds.Width), XSide(control.Bounds.Height), 0, 0,
                                InputOnly, CopyFromParent, 0, &none);
}

void AddCaptionedControls(const DesktopState& x, WindowRecord& record, const FormDesign& design,
                          const FormLayout& layout) {
  if (!design.Labels.empty() || !design.Buttons.empty()) {
    record.TextDraw = XftDrawCreate(x.Connection, record.Id, x.ScreenVisual,
                                    DefaultColormap(x.Connection, x.ScreenNumber));
  }
  for (std::size_t i = 0; i < design.Labels.size(); ++i) {
    const LabelDesign& label = design.Labels[i];
    auto control = Captioned(x, label, layout.Labels[i], ControlRecord::Kind::Label);
    control->ForeColour = label.ForeColour;
    if (label.AutoSize && control->Font) {
      const TextExtent extent = control->Font->Measure(label.Caption);
      control->Bounds.Width = extent.Width;
      control->Bounds.Height = extent.Height;
    }
    AddInput(x, record.Id, *control);
    record.Controls.push_back(std::move(control));
  }
  record.FirstButton = record.Controls.size();
  record.Keys = FormKeyboard(TabStops(design));
  for (std::size_t i = 0; i < design.Buttons.size(); ++i) {
    auto control = Captioned(x, design.Buttons[i], layout.Buttons[i], ControlRecord::Kind::Button);
    control->Face = x.Pixel(design.Buttons[i].BackColour);
    AddInput(x, record.Id, *control);
    record.Controls.push_back(std::move(control));
  }
}

}  // namespace

std::unique_ptr<Window> X11Desktop::CreateForm(const FormDesign& design, FormEvents events) {
  DesktopState& x = *x_;
  // A desktop for a host's window gives that window to its first form,
  // without the design's controls, and no window to later ones.
  if (x.AdoptableKind != Adoption::Made) {
    std::unique_ptr<WindowRecord> adopted = x.Adopt(std::move(events));
    if (!adopted) return nullptr;
    return std::make_unique<X11Window>(x, x.Windows.Add(std::move(adopted)));
  }
  const FormLayout layout = LayOutForm(design, x.Scale());
  std::unique_ptr<WindowRecord> record = NewRecord(x, design, std::move(events), layout);
  record->Id = CreateFormWindow(x, *record);
  if (record->Id == None) return nullptr;
  if (x.Session)
    record->Claim = TitleClaim::Make(x.Session->RuntimeDirectory, x.Session->Display, design.Title);
  SetWmProperties(x, *record, design);
  x.RequestFrameExtents(*record);
  AddPictureBoxes(x, *record, design, layout);
  AddCaptionedControls(x, *record, design, layout);
  XMapSubwindows(x.Connection, record->Id);
  record->Images = PlaceImages(design, layout);
  x.ApplyCursor(*record);
  WindowRecord& made = x.Windows.Add(std::move(record));
  XFlush(x.Connection);
  return std::make_unique<X11Window>(x, made);
}

}  // namespace lumivane::platform::x11
