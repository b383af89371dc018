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
#include "platform/form/form_window.h"
#include "platform/platform.h"

namespace lumivane::platform::fake {

class FakeDesktop;

// The fake's screen images follow the pictures whether or not a window
// shows, so that a test sees what a refresh would show.
class FakeWindow final : public FormWindow {
 public:
  FakeWindow(FakeDesktop& desktop, WindowRecord& record);
  ~FakeWindow() override;
  FakeWindow(const FakeWindow&) = delete;
  FakeWindow& operator=(const FakeWindow&) = delete;

  [[nodiscard]] WindowHandle Handle() const noexcept override { return record_.Id; }
  void SetSize(std::int32_t width, std::int32_t height) override;
  void MoveTo(std::int32_t left, std::int32_t top) override;
  void SetWindowState(WindowState state) override;
  void Show() override;
  void ShowModal() override;
  void Hide() override;
  void BitBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
              std::int32_t sourceX, std::int32_t sourceY) override;
  void PlaceImage(std::size_t index, float left, float top, float width, float height) override;
  void DrawLine(std::int32_t x1, std::int32_t x2, std::int32_t y, Colour colour) override;
  bool SetTopmost() override;
  std::unique_ptr<Timer> CreateTimer(std::int32_t intervalMilliseconds,
                                     std::function<void()> tick) override;

 protected:
  [[nodiscard]] TwipsScale Scale() const noexcept override;
  [[nodiscard]] bool Presenting() const noexcept override { return true; }
  void PresentAll() override;
  void PresentAreas(std::span<const ScreenRect> areas) override;
  void PresentBoxAll(ControlFields& box) override;
  void PresentBoxAreas(ControlFields& box, std::span<const ScreenRect> areas) override;
  bool WaitAndDispatch() override;
  void Destroy() override;
  bool SetMouseIcon(std::string_view control, std::span<const std::uint8_t> cursorFile) override;

 private:
  FakeDesktop& desktop_;
  WindowRecord& record_;
};

// The desktop gives the window a new inner size in pixels: its screen takes
// the size, then the form hears of it.
void SetInnerSize(WindowRecord& window, std::int32_t width, std::int32_t height);

}  // namespace lumivane::platform::fake
