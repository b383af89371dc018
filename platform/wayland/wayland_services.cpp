// The Wayland desktop's services beyond the forms.  A compositor tells a
// client nothing of other clients' windows, nor where the pointer is
// outside its own surfaces: those services answer that they failed.
#include "platform/wayland/wayland_desktop_state.h"

namespace lumivane::platform::wayland {

WindowHandle WaylandDesktop::FindWindowByTitle(std::string_view title) {
  for (const auto& record : w_->Windows) {
    if (record->Form.Alive && record->Title == title) return record->Id;
  }
  return TitleClaimed(w_->RuntimeDirectory, w_->DisplayName, title) ? kClaimedWindow : 0;
}

WindowHandle WaylandDesktop::ForegroundWindow() { return 0; }

std::int32_t WaylandDesktop::ShowCursor(bool show) { return w_->ChangeCursorCount(show); }

std::optional<ScreenRect> WaylandDesktop::WindowRect(WindowHandle window) {
  const WindowRecord* record = w_->Windows.Live(window);
  if (record == nullptr) return std::nullopt;
  const std::int32_t left = w_->PlaceLeft(*record);
  const std::int32_t top = w_->PlaceTop(*record);
  return ScreenRect{left, top, left + record->Form.InnerWidth, top + record->Form.InnerHeight};
}

bool WaylandDesktop::MakeChildOf(Window& /*window*/, WindowHandle /*parent*/) { return false; }

void WaylandDesktop::PostCloseRequest(Window& /*window*/) {}

std::optional<ScreenPoint> WaylandDesktop::CursorPosition() { return std::nullopt; }

void WaylandDesktop::AnimateCaptionZoom(Window& /*window*/, const ZoomRects& /*rects*/) {}

bool WaylandDesktop::OpenAddress(Window& /*owner*/, std::string_view /*address*/) { return false; }

std::unique_ptr<RegistryKey> WaylandDesktop::OpenCurrentUserKey(std::string_view /*path*/) {
  return nullptr;
}

std::optional<std::int32_t> WaylandDesktop::ChangeScreenSavePassword(std::string_view /*provider*/,
                                                                     WindowHandle /*owner*/) {
  return std::nullopt;
}

std::optional<std::int32_t> WaylandDesktop::VerifyScreenSavePassword(WindowHandle /*owner*/) {
  return std::nullopt;
}

}  // namespace lumivane::platform::wayland
