// HostDesktop: the platform for the saver inside a window that a
// screen-saver host gives it (or, alone, a window of its own).
//
// The saver's form becomes that window: its size is the window's, its
// picture is shown in it, its smear copies inside it, and its one timer
// ticks at the host's pace.  Sizing, moving, the topmost state, the cursor,
// mouse, keys and passwords are the host's business and do nothing here.
//
// This header names no X type.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/x11/x11_host_desktop_options.h"

namespace lumivane::platform::x11 {

class HostDesktop final : public Platform {
 public:
  // Connects to $DISPLAY and takes the window the options name.  Empty, with
  // the reason in why, when the display cannot be opened or the window does
  // not exist.
  [[nodiscard]] static std::unique_ptr<HostDesktop> Open(const HostOptions& options,
                                                         std::string& why);
  ~HostDesktop() override;
  HostDesktop(const HostDesktop&) = delete;
  HostDesktop& operator=(const HostDesktop&) = delete;

  // Serves the window until SIGTERM, SIGINT, the window's end, a lost
  // display or (in a window of its own) q, Escape or the close box.
  [[noreturn]] void RunEventLoop();

  // --- Platform ---

  [[nodiscard]] std::string ArgumentText() const override { return {}; }
  [[noreturn]] void End() override;
  void Yield() override;
  void WaitForNextFrame() override;
  void KeepLoaded(std::unique_ptr<platform::Form> form) override;
  [[nodiscard]] std::unique_ptr<platform::Window> CreateForm(const platform::FormDesign& design,
                                                             platform::FormEvents events) override;
  [[nodiscard]] std::unique_ptr<platform::Picture> CreateSurfacePicture(
      std::int32_t width, std::int32_t height) override;
  [[nodiscard]] std::int32_t ScreenWidth() const noexcept override;
  [[nodiscard]] std::int32_t ScreenHeight() const noexcept override;
  [[nodiscard]] std::int32_t TwipsPerPixelX() const noexcept override;
  [[nodiscard]] std::int32_t TwipsPerPixelY() const noexcept override;
  void SetScreenMousePointer(std::int16_t /*pointer*/) override {}
  void Randomize() override;
  [[nodiscard]] float Rnd() override;
  [[nodiscard]] platform::WindowHandle FindWindowByTitle(std::string_view /*title*/) override {
    return 0;
  }
  [[nodiscard]] platform::WindowHandle ForegroundWindow() override { return 0; }
  std::int32_t ShowCursor(bool show) override { return show ? 0 : -1; }
  [[nodiscard]] std::optional<platform::ScreenRect> WindowRect(
      platform::WindowHandle window) override;
  bool MakeChildOf(platform::Window& /*window*/, platform::WindowHandle /*parent*/) override {
    return false;
  }
  void PostCloseRequest(platform::Window& /*window*/) override {}
  [[nodiscard]] std::optional<platform::ScreenPoint> CursorPosition() override {
    return std::nullopt;
  }
  void AnimateCaptionZoom(platform::Window& /*window*/,
                          const platform::ZoomRects& /*rects*/) override {}
  bool OpenAddress(Window& /*owner*/, std::string_view /*address*/) override { return false; }
  [[nodiscard]] std::unique_ptr<platform::RegistryKey> OpenCurrentUserKey(
      std::string_view /*path*/) override {
    return nullptr;
  }
  std::optional<std::int32_t> ChangeScreenSavePassword(std::string_view /*provider*/,
                                                       platform::WindowHandle /*owner*/) override {
    return std::nullopt;
  }
  std::optional<std::int32_t> VerifyScreenSavePassword(platform::WindowHandle /*owner*/) override {
    return std::nullopt;
  }

  struct Connection;  // the X side, defined with the implementation

 private:
  explicit HostDesktop(std::unique_ptr<Connection> connection);

  std::unique_ptr<Connection> x_;
};

}  // namespace lumivane::platform::x11
