// The windows of the Wayland desktop: a form's window and its picture
// boxes, as the program holds them.  Their state lives in the desktop's
// records, so that events reach it while the program holds these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "platform/form/form_window.h"
#include "platform/platform.h"
#include "platform/wayland/wayland_desktop_state.h"

namespace lumivane::platform::wayland {

// A borderless form's window: layer surfaces over every output while it
// shows, its shown image across them.
class WaylandWindow final : public FormWindow {
 public:
  WaylandWindow(WaylandDesktop::DesktopState& w, WindowRecord& record);
  ~WaylandWindow() override;
  WaylandWindow(const WaylandWindow&) = delete;
  WaylandWindow& operator=(const WaylandWindow&) = delete;

  [[nodiscard]] WindowHandle Handle() const noexcept override { return record_.Id; }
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
  WaylandDesktop::DesktopState& w_;
  WindowRecord& record_;
};

}  // namespace lumivane::platform::wayland
