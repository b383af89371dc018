// The windows of the X11 desktop: a form's window and its picture boxes, as
// the program holds them.  Their state lives in the connection's records,
// so that events reach it while the program holds these.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/form/form_state.h"
#include "platform/platform.h"
#include "platform/x11/x11_connection.h"

namespace lumivane::platform::x11 {

// A picture box of a form: its inner window shows the picture, bottom-up
// rows the right way up, as a form shows its own.
class X11PictureBox final : public PictureBox {
 public:
  X11PictureBox(X11Desktop::Connection& x, ::Window form, ControlRecord& box)
      : x_(x), form_(form), box_(box) {}

  [[nodiscard]] float ScaleWidth() const noexcept override;
  [[nodiscard]] float ScaleHeight() const noexcept override;
  void SetPicture(std::unique_ptr<Picture> picture) override;
  [[nodiscard]] Picture* CurrentPicture() noexcept override;
  void Refresh() override;
  void RefreshAreas(std::span<const ScreenRect> areas) override;

 private:
  X11Desktop::Connection& x_;
  ::Window form_;
  ControlRecord& box_;  // owned by the form's record, which outlives this
};

class X11Window final : public FormWindow {
 public:
  X11Window(X11Desktop::Connection& x, ::Window id);
  ~X11Window() override;
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  [[nodiscard]] WindowHandle Handle() const noexcept override { return ToHandle(id_); }
  void SetSize(std::int32_t width, std::int32_t height) override;
  void MoveTo(std::int32_t left, std::int32_t top) override;
  void SetWindowState(WindowState state) override;
  void Show() override;
  void ShowModal() override;
  void Hide() override;
  void Unload() override;
  void SetPicture(std::unique_ptr<Picture> picture) override;
  void Refresh() override;
  void RefreshAreas(std::span<const ScreenRect> areas) override;
  void BitBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
              std::int32_t sourceX, std::int32_t sourceY) override;
  void PlaceImage(std::size_t index, float left, float top, float width, float height) override;
  void DrawLine(std::int32_t x1, std::int32_t x2, std::int32_t y, Colour colour) override;
  [[nodiscard]] PictureBox* FindPictureBox(std::string_view name) noexcept override;
  bool SetControlMouseIcon(std::string_view control,
                           std::span<const std::uint8_t> cursorFile) override;
  bool SetTopmost() override;
  [[nodiscard]] std::unique_ptr<Timer> CreateTimer(std::int32_t intervalMilliseconds,
                                                   std::function<void()> tick) override;

 protected:
  [[nodiscard]] const FormState* State() const noexcept override;
  [[nodiscard]] FormState* State() noexcept override;
  [[nodiscard]] TwipsScale Scale() const noexcept override { return x_.Scale(); }

 private:
  // The record of a loaded window that the desktop made for the form; none
  // for an adopted one, which is never sized, moved, hidden or raised.
  [[nodiscard]] WindowRecord* MadeRecord() noexcept;
  // The persistent image at the window's size, made or remade for a line.
  void PreparePersistent(WindowRecord& record);

  X11Desktop::Connection& x_;
  ::Window id_;
  std::vector<std::unique_ptr<X11PictureBox>> boxes_;
};

}  // namespace lumivane::platform::x11
