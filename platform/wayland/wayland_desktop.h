// WaylandDesktop: the program's desktop on a Wayland compositor that offers
// layer surfaces, through libwayland-client.  The implementation list opens
// wayland_desktop.cpp.
//
// This header names no Wayland type, so that the program's entry can hold a
// desktop without the Wayland headers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace lumivane::platform::wayland {

class WaylandDesktop final : public Platform {
 public:
  // Connects to the compositor named by WAYLAND_DISPLAY for a program whose
  // argument text is argumentText.  Empty, with the reason in why, when it
  // cannot be reached or offers no layer surfaces or no output.  From then
  // on a lost connection ends the process with status 0 at once.
  [[nodiscard]] static std::unique_ptr<WaylandDesktop> Open(std::string argumentText,
                                                            std::string& why);
  ~WaylandDesktop() override;
  WaylandDesktop(const WaylandDesktop&) = delete;
  WaylandDesktop& operator=(const WaylandDesktop&) = delete;

  // Serves the program's windows until the program ends: blocks on the
  // connection until an event comes or the next timer tick is due, runs the
  // handlers, and ends the program when no window of it is loaded.
  [[noreturn]] void RunEventLoop();

  // --- Platform ---

  [[nodiscard]] std::string ArgumentText() const override { return argumentText_; }
  [[noreturn]] void End() override;
  void Yield() override;
  void WaitForNextFrame() override;
  void KeepLoaded(std::unique_ptr<Form> form) override;
  [[nodiscard]] std::unique_ptr<Window> CreateForm(const FormDesign& design,
                                                   FormEvents events) override;
  [[nodiscard]] std::unique_ptr<Picture> CreateSurfacePicture(std::int32_t width,
                                                              std::int32_t height) override;
  [[nodiscard]] std::int32_t ScreenWidth() const noexcept override;
  [[nodiscard]] std::int32_t ScreenHeight() const noexcept override;
  [[nodiscard]] std::int32_t TwipsPerPixelX() const noexcept override;
  [[nodiscard]] std::int32_t TwipsPerPixelY() const noexcept override;
  void SetScreenMousePointer(std::int16_t pointer) override;
  void Randomize() override;
  [[nodiscard]] float Rnd() override;
  [[nodiscard]] WindowHandle FindWindowByTitle(std::string_view title) override;
  [[nodiscard]] WindowHandle ForegroundWindow() override;
  std::int32_t ShowCursor(bool show) override;
  [[nodiscard]] std::optional<ScreenRect> WindowRect(WindowHandle window) override;
  bool MakeChildOf(Window& window, WindowHandle parent) override;
  void PostCloseRequest(Window& window) override;
  [[nodiscard]] std::optional<ScreenPoint> CursorPosition() override;
  void AnimateCaptionZoom(Window& window, const ZoomRects& rects) override;
  bool OpenAddress(Window& owner, std::string_view address) override;
  [[nodiscard]] std::unique_ptr<RegistryKey> OpenCurrentUserKey(std::string_view path) override;
  std::optional<std::int32_t> ChangeScreenSavePassword(std::string_view provider,
                                                       WindowHandle owner) override;
  std::optional<std::int32_t> VerifyScreenSavePassword(WindowHandle owner) override;

  struct DesktopState;  // the Wayland side, defined with the implementation

 private:
  WaylandDesktop(std::string argumentText, std::unique_ptr<DesktopState> state);

  std::string argumentText_;
  std::unique_ptr<DesktopState> w_;
};

}  // namespace lumivane::platform::wayland
