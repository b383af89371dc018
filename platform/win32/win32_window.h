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

#include "platform/form/form_window.h"
#include "platform/platform.h"
#include "platform/win32/win32_desktop_state.h"

namespace lumivane::platform::win32 {

// A form's window; its picture boxes' inner areas show their pictures.
class Win32Window final : public FormWindow {
 public:
  Win32Window(Win32Desktop::DesktopState& w, WindowRecord& record);
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  [[nodiscard]] WindowHandle Handle() const noexcept override { return ToHandle(record_.Id); }
  void SetSize(std::int32_t width, std::int32_t height) override;
  void MoveTo(std::int32_t left, std::int32_t top) override;
  void SetWindowState(WindowState state) override;
  void Show() override;
  void Hide() override;
  void BitBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
              std::int32_t sourceX, std::int32_t sourceY) override;
  void PlaceImage(std::size_t index, float left, float top, float width, float height) override;
  void DrawLine(std::int32_t x1, std::int32_t x2, std::int32_t y, Colour colour) override;
  bool SetTopmost() override;
  [[nodiscard]] std::unique_ptr<Timer> CreateTimer(std::int32_t intervalMilliseconds,
                                                   std::function<void()> tick) override;

 protected:
  [[nodiscard]] TwipsScale Scale() const noexcept override { return w_.Scale(); }
  void PresentAll() override;
  void PresentAreas(std::span<const ScreenRect> areas) override;
  void PresentBoxAll(ControlFields& box) override;
  void PresentBoxAreas(ControlFields& box, std::span<const ScreenRect> areas) override;
  bool WaitAndDispatch() override;
  void Destroy() override;
  bool SetMouseIcon(std::string_view control, std::span<const std::uint8_t> cursorFile) override;

 private:
  // The persistent image at the window's size, made or remade for a line.
  void PreparePersistent();

  Win32Desktop::DesktopState& w_;
  WindowRecord& record_;
};

}  // namespace lumivane::platform::win32
