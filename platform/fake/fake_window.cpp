/*
 * Creates the fake desktop's forms and carries out window operations on the records the desktop
 * keeps. CreateForm lays out a design into a WindowRecord, hands that to the desktop and returns a
 * FakeWindow, which is only a view of it, so the record can be read after the window object is
 * destroyed. The Present methods copy pictures to the shown images and count the work. BitBlt and
 * DrawLine alter the shown image alone and set ScreenStale, since it then no longer matches the
 * picture.
 */
#include "platform/fake/fake_window.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/fake/fake_controls.h"
#include "platform/fake/fake_desktop.h"
#include "platform/form/form_layout.h"
#include "platform/form/twips.h"
#include "platform/icon_file.h"

namespace lumivane::platform::fake {

namespace {

[[nodiscard]] std::uint32_t Background(const WindowRecord& window) noexcept {
  return window.Design.BackColour.value_or(kWindowBackground);
}

// The picture as it stands, with the image controls over it.
void PaintPicture(WindowRecord& window) {
  if (window.Form.CurrentPicture) ShowPicture(*window.Form.CurrentPicture, window.Image);
  // Must come after the picture, which would otherwise cover the controls.
  DrawImageControls(window);
}

void Repaint(WindowRecord& window) {
  // Clears the whole image first, or a moved image control would leave its old pixels behind where
  // no picture covers them. Lines and BitBlt results on the screen are wiped as well.
  std::fill(window.Image.Pixels.begin(), window.Image.Pixels.end(), Background(window));
  PaintPicture(window);
}

// --- The steps of CreateForm ---

// The inner size the design asks for, on a screen of the background colour.
void SizeInnerArea(WindowRecord& window, const FormLayout& layout) {
  // A design without a size keeps the record's initial inner size and image.
  if (layout.ClientWidth == 0 && layout.ClientHeight == 0) return;
  window.Form.InnerWidth = layout.ClientWidth;
  window.Form.InnerHeight = layout.ClientHeight;
  ResetScreen(window.Image, layout.ClientWidth, layout.ClientHeight, Background(window));
}

// The order of the loops fixes each control's index: with two labels and one button, the first
// picture box is control 3.
void AddControls(WindowRecord& window, const FormLayout& layout) {
  for (const ControlPlace& label : layout.Labels) window.Controls.push_back({label, {}});
  for (const ControlPlace& button : layout.Buttons) window.Controls.push_back({button, {}});
  for (const BoxPlace& box : layout.Boxes) window.Controls.push_back({box.Control, {}});
}

// Each box's inner area starts in the box's background colour.
void AddBoxes(WindowRecord& window, const FormLayout& layout) {
  for (std::size_t i = 0; i < layout.Boxes.size(); ++i) {
    auto box = std::make_unique<BoxRecord>();
    box->Place = layout.Boxes[i];
    PlaceBox(*box, box->Place);
    // The layout's boxes and the design's picture boxes run in parallel, so index i must mean the
    // same box in both.
    ResetScreen(box->Image, box->Place.InnerWidth, box->Place.InnerHeight,
                window.Design.PictureBoxes[i].BackColour);
    window.Boxes.push_back(std::move(box));
  }
}

}  // namespace

void SetInnerSize(WindowRecord& window, std::int32_t width, std::int32_t height) {
  // An unchanged size keeps what is on the screen and raises no Resize.
  if (window.Form.InnerWidth == width && window.Form.InnerHeight == height) return;
  // The screen first, so that a Resize handler paints on the new one.
  ResetScreen(window.Image, width, height, Background(window));
  // The reset wiped the picture from the screen and it is not painted again here. The image
  // controls are, so they show without a refresh.
  window.ScreenStale = true;
  DrawImageControls(window);
  ChangeInnerSize(window.Form, width, height);
}

std::unique_ptr<Window> FakeDesktop::CreateForm(const FormDesign& design, FormEvents events) {
  Record("CreateForm(" + Quoted(design.Title) + ")");
  // The failure is used up by one call. The attempt is already recorded, but no handle is taken
  // and no record is added.
  if (failNextForm_) {
    failNextForm_ = false;
    return nullptr;
  }
  auto record = std::make_unique<WindowRecord>();
  record->Id = NewHandle();
  // The layout views the names of the record's own copy of the design.
  record->Design = design;
  record->Form.Events = std::move(events);
  record->Form.Bordered = design.Border;
  record->Style = design.Border ? kBorderedFormStyle : kBorderlessFormStyle;
  const FormLayout layout = LayOutForm(record->Design, scale_);
  SizeInnerArea(*record, layout);
  AddControls(*record, layout);
  AddBoxes(*record, layout);
  // Image controls start where the design puts them.
  record->Images = PlaceImages(record->Design, layout);
  // The record must be complete by now, because the window's constructor registers the boxes it
  // finds there.
  return std::make_unique<FakeWindow>(*this, windows_.Add(std::move(record)));
}

// --- FakeWindow ---

FakeWindow::FakeWindow(FakeDesktop& desktop, WindowRecord& record)
    : FormWindow(record), desktop_(desktop), record_(record) {
  AddPictureBoxes(record_.Boxes);
}

// Marks the form gone but leaves the record, which belongs to the desktop.
FakeWindow::~FakeWindow() { MarkGone(record_.Form); }

void FakeWindow::SetSize(std::int32_t width, std::int32_t height) {
  if (!Loaded()) return;
  // Sizes arrive in twips and each axis has its own scale: at 12 by 10 twips per pixel, 120 x 80
  // becomes 10 x 8 pixels.
  SetInnerSize(record_, TwipsToPixels(width, desktop_.scale_.X),
               TwipsToPixels(height, desktop_.scale_.Y));
}

void FakeWindow::MoveTo(std::int32_t left, std::int32_t top) {
  if (!Loaded()) return;
  record_.Form.Left = left;
  record_.Form.Top = top;
}

void FakeWindow::SetWindowState(WindowState state) {
  if (Loaded()) record_.Form.ShowState = state;
}

void FakeWindow::Show() {
  if (Loaded()) MarkShown(record_.Form);
}

void FakeWindow::ShowModal() {
  // Recorded before the modal wait begins, so that it stands ahead of calls made by handlers
  // during the wait.
  if (Loaded()) desktop_.Record("ShowModal(" + std::to_string(record_.Id) + ")");
  FormWindow::ShowModal();
}

void FakeWindow::Hide() {
  if (Loaded()) record_.Form.Visible = false;
}

void FakeWindow::BitBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                        std::int32_t sourceX, std::int32_t sourceY) {
  if (!Loaded()) return;
  // Counted even when the call's text is not recorded.
  ++desktop_.bitBltCount_;
  // A smear is thousands of these: the call's text is made only when calls
  // are recorded.
  if (desktop_.recordCalls_) {
    desktop_.Record("BitBlt(" + std::to_string(x) + ", " + std::to_string(y) + ", " +
                    std::to_string(width) + ", " + std::to_string(height) + ", " +
                    std::to_string(sourceX) + ", " + std::to_string(sourceY) + ")");
  }
  // Clips at the edges and copes with overlap. On an 8 x 4 window, a copy from (-1, -2) to (0, -1)
  // moves the pixels one right and one down, while row 0 and column 0 keep theirs.
  CopyWithin(record_.Image, x, y, width, height, sourceX, sourceY);
  record_.ScreenStale = true;
}

void FakeWindow::PlaceImage(std::size_t index, float left, float top, float width, float height) {
  if (!Loaded() || index >= record_.Images.size()) return;
  // The place is in pixels, not twips. A 6 x 5 picture placed at (7, 6) in a 10 x 8 window shows
  // only columns 7 to 9 and rows 6 and 7.
  record_.Images[index].Place = {left, top, width, height};
  Repaint(record_);
}

void FakeWindow::DrawLine(std::int32_t x1, std::int32_t x2, std::int32_t y, Colour colour) {
  if (!Loaded()) return;
  record_.Lines.push_back({x1, x2, y, colour});
  DrawRow(record_.Image, x1, x2, y, colour);
  record_.ScreenStale = true;
}

bool FakeWindow::SetTopmost() {
  // Recorded even for a window that has gone, where the call then fails.
  desktop_.Record("SetTopmost(" + std::to_string(record_.Id) + ")");
  if (!Loaded()) return false;
  record_.Topmost = true;
  return true;
}

std::unique_ptr<Timer> FakeWindow::CreateTimer(std::int32_t intervalMilliseconds,
                                               std::function<void()> tick) {
  return desktop_.timers_.Create(record_.Id, intervalMilliseconds, std::move(tick));
}

TwipsScale FakeWindow::Scale() const noexcept { return desktop_.scale_; }

void FakeWindow::PresentAll() {
  ++desktop_.refreshCount_;
  PaintPicture(record_);
  if (record_.Form.CurrentPicture) {
    // Widened before multiplying, so the product cannot overflow 32 bits. An 8 x 4 window adds 32;
    // without a picture only the refresh is counted.
    desktop_.refreshedPixels_ += std::int64_t{record_.Image.Width} * record_.Image.Height;
  }
}

void FakeWindow::PresentAreas(std::span<const ScreenRect> areas) {
  ++desktop_.refreshCount_;
  if (!record_.Form.CurrentPicture) return;
  for (const ScreenRect& area : areas) {
    desktop_.refreshedPixels_ += ShowPictureArea(*record_.Form.CurrentPicture, record_.Image, area);
  }
  // An area may have painted over an image control, so the controls are drawn again on top.
  DrawImageControls(record_);
}

void FakeWindow::PresentBoxAll(ControlFields& fields) {
  // The boxes are the record's own (the constructor).
  auto& box = static_cast<BoxRecord&>(fields);
  ++desktop_.refreshCount_;
  // Noted before the picture is checked, so a refresh of an empty box still leaves its time.
  box.RefreshTimes.push_back(desktop_.now_);
  if (!box.CurrentPicture) return;
  ShowPicture(*box.CurrentPicture, box.Image);
  desktop_.refreshedPixels_ += std::int64_t{box.Image.Width} * box.Image.Height;
}

void FakeWindow::PresentBoxAreas(ControlFields& fields, std::span<const ScreenRect> areas) {
  auto& box = static_cast<BoxRecord&>(fields);
  ++desktop_.refreshCount_;
  box.RefreshTimes.push_back(desktop_.now_);
  if (!box.CurrentPicture) return;
  for (const ScreenRect& area : areas) {
    desktop_.refreshedPixels_ += ShowPictureArea(*box.CurrentPicture, box.Image, area);
  }
}

bool FakeWindow::WaitAndDispatch() { return desktop_.DispatchInModal(record_.Id); }

void FakeWindow::Destroy() {
  desktop_.Record("Unload(" + std::to_string(record_.Id) + ")");
  MarkGone(record_.Form);
}

bool FakeWindow::SetMouseIcon(std::string_view control, std::span<const std::uint8_t> cursorFile) {
  desktop_.Record("SetControlMouseIcon(" + std::to_string(record_.Id) + ", " +
                  FakeDesktop::Quoted(control) + ")");
  const auto found = FindControl(record_, control);
  // The file is read only to see whether it is valid. An unknown control or unreadable file leaves
  // the former icon in place.
  if (!found || !ReadIconFile(cursorFile)) return false;
  // Keeps a view, not a copy: the caller's bytes must stay alive as long as the icon may be asked
  // for.
  record_.Controls[*found].MouseIcon = cursorFile;
  return true;
}

}  // namespace lumivane::platform::fake
