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
  DrawImageControls(window);
}

void Repaint(WindowRecord& window) {
  std::fill(window.Image.Pixels.begin(), window.Image.Pixels.end(), Background(window));
  PaintPicture(window);
}

// --- The steps of CreateForm ---

// The inner size the design asks for, on a screen of the background colour.
void SizeInnerArea(WindowRecord& window, const FormLayout& layout) {
  if (layout.ClientWidth == 0 && layout.ClientHeight == 0) return;
  window.Form.InnerWidth = layout.ClientWidth;
  window.Form.InnerHeight = layout.ClientHeight;
  ResetScreen(window.Image, layout.ClientWidth, layout.ClientHeight, Background(window));
}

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
    ResetScreen(box->Image, box->Place.InnerWidth, box->Place.InnerHeight,
                window.Design.PictureBoxes[i].BackColour);
    window.Boxes.push_back(std::move(box));
  }
}

// Image controls start where the design puts them.
void AddImages(WindowRecord& window, const FormLayout& layout) {
  window.Images = layout.Images;
  for (const ImageDesign& image : window.Design.Images) {
    window.ImagePictures.push_back(DecodeJpeg(image.Jpeg));
  }
}

}  // namespace

void SetInnerSize(WindowRecord& window, std::int32_t width, std::int32_t height) {
  if (window.Form.InnerWidth == width && window.Form.InnerHeight == height) return;
  // The screen first, so that a Resize handler paints on the new one.
  ResetScreen(window.Image, width, height, Background(window));
  window.ScreenStale = true;
  DrawImageControls(window);
  ChangeInnerSize(window.Form, width, height);
}

std::unique_ptr<Window> FakeDesktop::CreateForm(const FormDesign& design, FormEvents events) {
  Record("CreateForm(" + Quoted(design.Title) + ")");
  if (failNextForm_) {
    failNextForm_ = false;
    return nullptr;
  }
  auto record = std::make_unique<WindowRecord>();
  record->Handle = NewHandle();
  // The layout views the names of the record's own copy of the design.
  record->Design = design;
  record->Form.Events = std::move(events);
  record->Form.Bordered = design.Border;
  record->Style = design.Border ? kBorderedFormStyle : kBorderlessFormStyle;
  const FormLayout layout = LayOutForm(record->Design, scale_);
  SizeInnerArea(*record, layout);
  AddControls(*record, layout);
  AddBoxes(*record, layout);
  AddImages(*record, layout);
  const WindowHandle handle = record->Handle;
  windows_.push_back(std::move(record));
  return std::make_unique<FakeWindow>(*this, handle);
}

// --- FakePictureBox ---

float FakePictureBox::ScaleWidth() const noexcept {
  const BoxRecord* box = Box();
  return box != nullptr ? static_cast<float>(box->Place.InnerWidth) : 0.0f;
}

float FakePictureBox::ScaleHeight() const noexcept {
  const BoxRecord* box = Box();
  return box != nullptr ? static_cast<float>(box->Place.InnerHeight) : 0.0f;
}

void FakePictureBox::SetPicture(std::unique_ptr<Picture> picture) {
  BoxRecord* box = LiveBox();
  if (box == nullptr || picture == nullptr) return;
  box->CurrentPicture = std::move(picture);
  box->ScreenStale = true;
}

Picture* FakePictureBox::CurrentPicture() noexcept {
  BoxRecord* box = Box();
  return box != nullptr ? box->CurrentPicture.get() : nullptr;
}

void FakePictureBox::Refresh() {
  BoxRecord* box = LiveBox();
  if (box == nullptr) return;
  ++desktop_.refreshCount_;
  box->RefreshTimes.push_back(desktop_.now_);
  box->ScreenStale = false;
  if (!box->CurrentPicture) return;
  ShowPicture(*box->CurrentPicture, box->Image);
  desktop_.refreshedPixels_ += std::int64_t{box->Image.Width} * box->Image.Height;
}

void FakePictureBox::RefreshAreas(std::span<const ScreenRect> areas) {
  BoxRecord* box = LiveBox();
  if (box == nullptr) return;
  if (box->ScreenStale) {
    Refresh();
    return;
  }
  ++desktop_.refreshCount_;
  box->RefreshTimes.push_back(desktop_.now_);
  if (!box->CurrentPicture) return;
  for (const ScreenRect& area : areas) {
    desktop_.refreshedPixels_ += ShowPictureArea(*box->CurrentPicture, box->Image, area);
  }
}

BoxRecord* FakePictureBox::Box() const noexcept {
  WindowRecord* record = desktop_.Find(window_);
  return record != nullptr ? record->Boxes[index_].get() : nullptr;
}

BoxRecord* FakePictureBox::LiveBox() const noexcept {
  WindowRecord* record = desktop_.Find(window_);
  return record != nullptr && record->Form.Alive ? record->Boxes[index_].get() : nullptr;
}

// --- FakeWindow ---

FakeWindow::FakeWindow(FakeDesktop& desktop, WindowHandle handle)
    : desktop_(desktop), handle_(handle) {
  const WindowRecord* record = desktop_.Find(handle_);
  for (std::size_t i = 0; record != nullptr && i < record->Boxes.size(); ++i) {
    boxes_.push_back(std::make_unique<FakePictureBox>(desktop_, handle_, i));
  }
}

FakeWindow::~FakeWindow() {
  if (WindowRecord* record = desktop_.Find(handle_)) MarkGone(record->Form);
}

void FakeWindow::SetSize(std::int32_t width, std::int32_t height) {
  WindowRecord* record = Live();
  if (record == nullptr) return;
  SetInnerSize(*record, TwipsToPixels(width, desktop_.scale_.X),
               TwipsToPixels(height, desktop_.scale_.Y));
}

void FakeWindow::MoveTo(std::int32_t left, std::int32_t top) {
  if (WindowRecord* record = Live()) {
    record->Form.Left = left;
    record->Form.Top = top;
  }
}

void FakeWindow::SetWindowState(WindowState state) {
  if (WindowRecord* record = Live()) record->Form.State = state;
}

void FakeWindow::Show() {
  if (WindowRecord* record = Live()) MarkShown(record->Form);
}

void FakeWindow::ShowModal() {
  if (Live() != nullptr) desktop_.ShowModal(handle_);
}

void FakeWindow::Hide() {
  if (WindowRecord* record = Live()) record->Form.Visible = false;
}

void FakeWindow::Unload() {
  WindowRecord* record = Live();
  if (record == nullptr) return;
  desktop_.Record("Unload(" + std::to_string(handle_) + ")");
  MarkGone(record->Form);
}

void FakeWindow::SetPicture(std::unique_ptr<Picture> picture) {
  WindowRecord* record = Live();
  if (record == nullptr || picture == nullptr) return;
  record->Form.CurrentPicture = std::move(picture);
  record->ScreenStale = true;
}

void FakeWindow::Refresh() {
  WindowRecord* record = Live();
  if (record == nullptr) return;
  ++desktop_.refreshCount_;
  record->ScreenStale = false;
  PaintPicture(*record);
  if (record->Form.CurrentPicture) {
    desktop_.refreshedPixels_ += std::int64_t{record->Image.Width} * record->Image.Height;
  }
}

void FakeWindow::RefreshAreas(std::span<const ScreenRect> areas) {
  WindowRecord* record = Live();
  if (record == nullptr) return;
  if (record->ScreenStale) {
    Refresh();
    return;
  }
  ++desktop_.refreshCount_;
  if (!record->Form.CurrentPicture) return;
  for (const ScreenRect& area : areas) {
    desktop_.refreshedPixels_ += ShowPictureArea(*record->Form.CurrentPicture, record->Image, area);
  }
  DrawImageControls(*record);
}

void FakeWindow::BitBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                        std::int32_t sourceX, std::int32_t sourceY) {
  WindowRecord* record = Live();
  if (record == nullptr) return;
  ++desktop_.bitBltCount_;
  desktop_.Record("BitBlt(" + std::to_string(x) + ", " + std::to_string(y) + ", " +
                  std::to_string(width) + ", " + std::to_string(height) + ", " +
                  std::to_string(sourceX) + ", " + std::to_string(sourceY) + ")");
  CopyWithin(record->Image, x, y, width, height, sourceX, sourceY);
  record->ScreenStale = true;
}

void FakeWindow::PlaceImage(std::size_t index, float left, float top, float width, float height) {
  WindowRecord* record = Live();
  if (record == nullptr || index >= record->Images.size()) return;
  record->Images[index] = {left, top, width, height};
  Repaint(*record);
}

void FakeWindow::DrawLine(std::int32_t x1, std::int32_t x2, std::int32_t y, Colour colour) {
  WindowRecord* record = Live();
  if (record == nullptr) return;
  record->Lines.push_back({x1, x2, y, colour});
  DrawRow(record->Image, x1, x2, y, colour);
  record->ScreenStale = true;
}

PictureBox* FakeWindow::FindPictureBox(std::string_view name) noexcept {
  const WindowRecord* record = desktop_.Find(handle_);
  if (record == nullptr) return nullptr;
  for (std::size_t i = 0; i < record->Boxes.size(); ++i) {
    if (record->Boxes[i]->Place.Control.Name == name) return boxes_[i].get();
  }
  return nullptr;
}

bool FakeWindow::SetControlMouseIcon(std::string_view control,
                                     std::span<const std::uint8_t> cursorFile) {
  desktop_.Record("SetControlMouseIcon(" + std::to_string(handle_) + ", " +
                  FakeDesktop::Quoted(control) + ")");
  WindowRecord* record = desktop_.Find(handle_);
  if (record == nullptr) return false;
  const auto found = FindControl(*record, control);
  if (!found || !ReadIconFile(cursorFile)) return false;
  record->Controls[*found].MouseIcon = cursorFile;
  return true;
}

bool FakeWindow::SetTopmost() {
  WindowRecord* record = Live();
  desktop_.Record("SetTopmost(" + std::to_string(handle_) + ")");
  if (record == nullptr) return false;
  record->Topmost = true;
  return true;
}

std::unique_ptr<Timer> FakeWindow::CreateTimer(std::int32_t intervalMilliseconds,
                                               std::function<void()> tick) {
  return desktop_.timers_.Create(handle_, intervalMilliseconds, std::move(tick));
}

const FormState* FakeWindow::State() const noexcept {
  const WindowRecord* record = desktop_.Find(handle_);
  return record != nullptr ? &record->Form : nullptr;
}

FormState* FakeWindow::State() noexcept {
  WindowRecord* record = desktop_.Find(handle_);
  return record != nullptr ? &record->Form : nullptr;
}

TwipsScale FakeWindow::Scale() const noexcept { return desktop_.scale_; }

WindowRecord* FakeWindow::Live() noexcept {
  WindowRecord* record = desktop_.Find(handle_);
  return record != nullptr && record->Form.Alive ? record : nullptr;
}

}  // namespace lumivane::platform::fake
