// FormWindow: the part of a backend's Window that the form model answers
// over a few primitives of the backend's own.  The getters come from the
// form's state; a refresh of areas shows the whole picture when the window
// no longer follows it (after a new picture, a BitBlt or a line); a modal
// show dispatches until the window is hidden or gone; the picture boxes are
// found by name; a window that has gone takes no picture, icon or refresh.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/form/form_record.h"
#include "platform/form/twips.h"
#include "platform/platform.h"

namespace lumivane::platform {

class FormWindow;

// A picture box of a form, a view of the box's fields in the form's record.
class FormPictureBox final : public PictureBox {
 public:
  FormPictureBox(FormWindow& window, ControlFields& box) : window_(window), box_(box) {}

  [[nodiscard]] std::string_view Name() const noexcept { return box_.Name; }
  [[nodiscard]] float ScaleWidth() const noexcept override;
  [[nodiscard]] float ScaleHeight() const noexcept override;
  void SetPicture(std::unique_ptr<Picture> picture) override;
  [[nodiscard]] Picture* CurrentPicture() noexcept override;
  void Refresh() override;
  void RefreshAreas(std::span<const ScreenRect> areas) override;
  void ReleasePicture() noexcept { box_.CurrentPicture.reset(); }

 private:
  FormWindow& window_;
  ControlFields& box_;  // owned by the form's record, which outlives this
};

class FormWindow : public Window {
 public:
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  [[nodiscard]] std::int32_t Width() const noexcept final;
  [[nodiscard]] std::int32_t Height() const noexcept final;
  [[nodiscard]] std::int32_t Left() const noexcept final;
  [[nodiscard]] std::int32_t Top() const noexcept final;
  [[nodiscard]] float ScaleWidth() const noexcept final;
  [[nodiscard]] float ScaleHeight() const noexcept final;
  [[nodiscard]] Picture* CurrentPicture() noexcept final;
  void SetPicture(std::unique_ptr<Picture> picture) final;
  void Refresh() final;
  void RefreshAreas(std::span<const ScreenRect> areas) final;
  void ShowModal() override;
  void Unload() final;
  [[nodiscard]] PictureBox* FindPictureBox(std::string_view name) noexcept final;
  bool SetControlMouseIcon(std::string_view control,
                           std::span<const std::uint8_t> cursorFile) final;

 protected:
  // The record outlives the window: the desktop never drops one.
  explicit FormWindow(FormRecord& record) : record_(record) {}
  ~FormWindow() override = default;

  [[nodiscard]] bool Loaded() const noexcept { return record_.Form.Alive; }
  // The form's picture boxes, in the design's order: each box once, from
  // the backend's constructor.
  void AddPictureBox(ControlFields& box);
  template <class Control>
  void AddPictureBoxes(const std::vector<std::unique_ptr<Control>>& controls) {
    for (const auto& control : controls) {
      if (control->Type == ControlFields::Kind::PictureBox) AddPictureBox(*control);
    }
  }
  // The pictures go with the program's hold of the window.
  void ReleasePictures() noexcept;

  [[nodiscard]] virtual TwipsScale Scale() const noexcept = 0;

  // The primitives of a backend's window.
  // Whether what the window shows is kept up now: a system's window only
  // while it shows.
  [[nodiscard]] virtual bool Presenting() const noexcept { return record_.Form.Visible; }
  // The whole window from its picture and the rest of the form.
  virtual void PresentAll() = 0;
  // The areas of the picture, in the window's pixels.
  virtual void PresentAreas(std::span<const ScreenRect> areas) = 0;
  // The same for a picture box's inner area.
  virtual void PresentBoxAll(ControlFields& box) = 0;
  virtual void PresentBoxAreas(ControlFields& box, std::span<const ScreenRect> areas) = 0;
  // A box has been given a new picture.
  virtual void BoxPictureChanged(ControlFields& box) { (void)box; }
  // Waits for the next event and dispatches what came; false once the
  // program's run is over.
  virtual bool WaitAndDispatch() = 0;
  // Destroys the loaded window: no handler of it runs any more.
  virtual void Destroy() = 0;
  // The mouse icon of a control of the loaded window; false when it has no
  // control of that name or the bytes are no cursor.
  virtual bool SetMouseIcon(std::string_view control, std::span<const std::uint8_t> cursorFile) = 0;

 private:
  friend class FormPictureBox;

  FormRecord& record_;
  std::vector<std::unique_ptr<FormPictureBox>> boxes_;
};

}  // namespace lumivane::platform
