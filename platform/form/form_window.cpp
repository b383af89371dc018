/*
 * Answers window and picture box calls from the form's record and leaves drawing, waiting and
 * destroying to the backend's virtual primitives. Setting a picture marks its owner stale; the
 * next refresh while loaded and presenting clears the mark and shows everything, after which area
 * refreshes pass only their areas on. The form and each box keep separate marks.
 */
#include "platform/form/form_window.h"

#include <utility>

namespace lumivane::platform {

// --- Picture boxes ---

float FormPictureBox::ScaleWidth() const noexcept { return static_cast<float>(box_.InnerWidth); }

float FormPictureBox::ScaleHeight() const noexcept { return static_cast<float>(box_.InnerHeight); }

void FormPictureBox::SetPicture(std::unique_ptr<Picture> picture) {
  if (!window_.Loaded() || picture == nullptr) return;
  box_.CurrentPicture = std::move(picture);
  box_.ScreenStale = true;
  // Told last, so the backend finds the new picture and the stale mark already in the box.
  window_.BoxPictureChanged(box_);
}

Picture* FormPictureBox::CurrentPicture() noexcept { return box_.CurrentPicture.get(); }

void FormPictureBox::Refresh() {
  // Returning before the mark is cleared keeps a refresh of a hidden window from using up the full
  // one it still needs.
  if (!window_.Loaded() || !window_.Presenting()) return;
  box_.ScreenStale = false;
  window_.PresentBoxAll(box_);
}

void FormPictureBox::RefreshAreas(std::span<const ScreenRect> areas) {
  if (!window_.Loaded() || !window_.Presenting()) return;
  if (box_.ScreenStale) {
    Refresh();
    return;
  }
  window_.PresentBoxAreas(box_, areas);
}

// --- Windows ---

std::int32_t FormWindow::Width() const noexcept {
  const FormState& form = record_.Form;
  // An inner width of 300 with frame sides 1 and 2 at 15 twips a pixel gives 303 * 15 = 4545.
  return PixelsToTwips(form.InnerWidth + form.Frame.Left + form.Frame.Right, Scale().X);
}

std::int32_t FormWindow::Height() const noexcept {
  const FormState& form = record_.Form;
  return PixelsToTwips(form.InnerHeight + form.Frame.Top + form.Frame.Bottom, Scale().Y);
}

std::int32_t FormWindow::Left() const noexcept { return record_.Form.Left; }

std::int32_t FormWindow::Top() const noexcept { return record_.Form.Top; }

float FormWindow::ScaleWidth() const noexcept {
  return static_cast<float>(record_.Form.InnerWidth);
}

float FormWindow::ScaleHeight() const noexcept {
  return static_cast<float>(record_.Form.InnerHeight);
}

Picture* FormWindow::CurrentPicture() noexcept { return record_.Form.CurrentPicture.get(); }

void FormWindow::SetPicture(std::unique_ptr<Picture> picture) {
  if (!Loaded() || picture == nullptr) return;
  record_.Form.CurrentPicture = std::move(picture);
  record_.ScreenStale = true;
}

void FormWindow::Refresh() {
  if (!Loaded() || !Presenting()) return;
  record_.ScreenStale = false;
  PresentAll();
}

void FormWindow::RefreshAreas(std::span<const ScreenRect> areas) {
  if (!Loaded() || !Presenting()) return;
  if (record_.ScreenStale) {
    Refresh();
    return;
  }
  PresentAreas(areas);
}

void FormWindow::ShowModal() {
  if (!Loaded()) return;
  Show();
  // Handlers run during a wait may hide or unload the window, so both are checked again before the
  // next wait.
  while (Loaded() && record_.Form.Visible) {
    if (!WaitAndDispatch()) return;
  }
}

void FormWindow::Unload() {
  if (Loaded()) Destroy();
}

PictureBox* FormWindow::FindPictureBox(std::string_view name) noexcept {
  for (const auto& box : boxes_) {
    if (box->Name() == name) return box.get();
  }
  return nullptr;
}

bool FormWindow::SetControlMouseIcon(std::string_view control,
                                     std::span<const std::uint8_t> cursorFile) {
  return Loaded() && SetMouseIcon(control, cursorFile);
}

void FormWindow::AddPictureBox(ControlFields& box) {
  // Held by pointer, so a box handed out by FindPictureBox stays put when the list grows.
  boxes_.push_back(std::make_unique<FormPictureBox>(*this, box));
}

void FormWindow::ReleasePictures() noexcept {
  // Works on a gone window too, where SetPicture would return early.
  record_.Form.CurrentPicture.reset();
  for (const auto& box : boxes_) box->ReleasePicture();
}

}  // namespace lumivane::platform
