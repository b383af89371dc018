// The windows of the fake desktop: a form's window and its picture boxes,
// each a view of the record the desktop keeps under the window's handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/fake/fake_records.h"
#include "platform/form/form_state.h"
#include "platform/platform.h"

namespace lumivane::platform::fake {

class FakeDesktop;

class FakePictureBox final : public PictureBox {
 public:
  FakePictureBox(FakeDesktop& desktop, WindowHandle window, std::size_t index)
      : desktop_(desktop), window_(window), index_(index) {}

  [[nodiscard]] float ScaleWidth() const noexcept override;
  [[nodiscard]] float ScaleHeight() const noexcept override;
  void SetPicture(std::unique_ptr<Picture> picture) override;
  Picture* CurrentPicture() noexcept override;
  void Refresh() override;
  void RefreshAreas(std::span<const ScreenRect> areas) override;

 private:
  [[nodiscard]] BoxRecord* Box() const noexcept;
  [[nodiscard]] BoxRecord* LiveBox() const noexcept;

  FakeDesktop& desktop_;
  WindowHandle window_;
  std::size_t index_;
};

class FakeWindow final : public FormWindow {
 public:
  FakeWindow(FakeDesktop& desktop, WindowHandle handle);
  ~FakeWindow() override;
  FakeWindow(const FakeWindow&) = delete;
  FakeWindow& operator=(const FakeWindow&) = delete;

  [[nodiscard]] WindowHandle Handle() const noexcept override { return handle_; }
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
  PictureBox* FindPictureBox(std::string_view name) noexcept override;
  bool SetControlMouseIcon(std::string_view control,
                           std::span<const std::uint8_t> cursorFile) override;
  bool SetTopmost() override;
  std::unique_ptr<Timer> CreateTimer(std::int32_t intervalMilliseconds,
                                     std::function<void()> tick) override;

 protected:
  [[nodiscard]] const FormState* State() const noexcept override;
  [[nodiscard]] FormState* State() noexcept override;
  [[nodiscard]] TwipsScale Scale() const noexcept override;

 private:
  [[nodiscard]] WindowRecord* Live() noexcept;

  FakeDesktop& desktop_;
  WindowHandle handle_;
  std::vector<std::unique_ptr<FakePictureBox>> boxes_;
};

// The desktop gives the window a new inner size in pixels: its screen takes
// the size, then the form hears of it.
void SetInnerSize(WindowRecord& window, std::int32_t width, std::int32_t height);

}  // namespace lumivane::platform::fake
