// The windows of the Windows desktop: a form's window and its picture boxes,
// as the program holds them.  Their state lives in the connection's records,
// so that messages reach it while the program holds these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/form/form_state.h"
#include "platform/platform.h"
#include "platform/win32/win32_connection.h"

namespace lumivane::platform::win32 {

// A picture box of a form: its inner area shows the picture.
class Win32PictureBox final : public PictureBox {
 public:
  Win32PictureBox(Win32Desktop::Connection& w, HWND form, ControlRecord& box)
      : w_(w), form_(form), box_(box) {}

  [[nodiscard]] float ScaleWidth() const noexcept override;
  [[nodiscard]] float ScaleHeight() const noexcept override;
  void SetPicture(std::unique_ptr<Picture> picture) override;
  [[nodiscard]] Picture* CurrentPicture() noexcept override;
  void Refresh() override;
  void RefreshAreas(std::span<const ScreenRect> areas) override;

 private:
  Win32Desktop::Connection& w_;
  HWND form_;
  ControlRecord& box_;  // owned by the form's record, which outlives this
};

class Win32Window final : public FormWindow {
 public:
  Win32Window(Win32Desktop::Connection& w, HWND id);
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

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
  [[nodiscard]] TwipsScale Scale() const noexcept override { return w_.Scale(); }

 private:
  // The persistent image at the window's size, made or remade for a line.
  void PreparePersistent(WindowRecord& record);

  Win32Desktop::Connection& w_;
  HWND id_;
  std::vector<std::unique_ptr<Win32PictureBox>> boxes_;
};

}  // namespace lumivane::platform::win32
