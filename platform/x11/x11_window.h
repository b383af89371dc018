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

#include "platform/form/form_window.h"
#include "platform/platform.h"
#include "platform/x11/x11_desktop_state.h"

namespace lumivane::platform::x11 {

// A form's window, made for it or adopted.  Its picture boxes' inner
// windows show their pictures, bottom-up rows the right way up, as the form
// shows its own.
class X11Window final : public FormWindow {
 public:
  X11Window(X11Desktop::DesktopState& x, WindowRecord& record);
  ~X11Window() override;
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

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
  [[nodiscard]] TwipsScale Scale() const noexcept override { return x_.Scale(); }
  void PresentAll() override;
  void PresentAreas(std::span<const ScreenRect> areas) override;
  void PresentBoxAll(ControlFields& box) override;
  void PresentBoxAreas(ControlFields& box, std::span<const ScreenRect> areas) override;
  void BoxPictureChanged(ControlFields& box) override;
  bool WaitAndDispatch() override;
  void Destroy() override;
  bool SetMouseIcon(std::string_view control, std::span<const std::uint8_t> cursorFile) override;

 private:
  // Whether the window is loaded and one that the desktop made for the
  // form: an adopted one is never sized, moved, hidden or raised.
  [[nodiscard]] bool Made() const noexcept;
  // The persistent image at the window's size, made or remade for a line.
  void PreparePersistent();

  X11Desktop::DesktopState& x_;
  WindowRecord& record_;
};

}  // namespace lumivane::platform::x11
