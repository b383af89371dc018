// Win32Desktop: the program's desktop on Windows, through the Windows API's
// wide calls.  The implementation list opens win32_desktop.cpp.
//
// This header names no Windows type, so that the program's entry can hold a
// desktop without the Windows headers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace lumivane::platform::win32 {

class Win32Desktop final : public Platform {
 public:
  // The desktop of this process: its window classes registered and the
  // screen's scale read.  Empty when the classes cannot be registered.
  [[nodiscard]] static std::unique_ptr<Win32Desktop> Open();
  ~Win32Desktop() override;
  Win32Desktop(const Win32Desktop&) = delete;
  Win32Desktop& operator=(const Win32Desktop&) = delete;

  // Serves the program's windows until the program ends: waits until a
  // message comes or the next timer tick is due, runs the handlers, and ends
  // the program when no window of it is loaded.
  [[noreturn]] void RunEventLoop();

  // --- Platform ---

  [[nodiscard]] std::string ArgumentText() const override;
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

  struct DesktopState;  // the Windows side, defined with the implementation

 private:
  explicit Win32Desktop(std::unique_ptr<DesktopState> state);

  std::unique_ptr<DesktopState> w_;
};

}  // namespace lumivane::platform::win32
