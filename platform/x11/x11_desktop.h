// X11Desktop: the program's desktop on an X server, through Xlib.  The
// implementation list opens x11_desktop.cpp.
//
// This header names no X type, so that the program's entry and the
// benchmarks can hold a desktop without the X headers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace lumivane::platform::x11 {

// The window a desktop opened for a screen-saver host takes over for its
// form: one that another program made (named by its id), the root window,
// or a window of the desktop's own that the user can close.
struct WindowChoice {
  enum class Kind { OwnWindow, GivenId, Root };
  Kind Where = Kind::OwnWindow;
  std::uint64_t Id = 0;  // with Kind::GivenId
};

class X11Desktop final : public Platform {
 public:
  // Connects to the display named by displayName (empty: $DISPLAY) for a
  // program whose argument text is argumentText.  Empty, with the reason in
  // why, when the display cannot be opened.  From then on a lost connection
  // ends the process with status 0 at once.
  [[nodiscard]] static std::unique_ptr<X11Desktop> Open(std::string argumentText, std::string& why,
                                                        const std::string& displayName = {});
  // The same for a screen-saver host: the program's first form is drawn in
  // the window chosen rather than in one of its own.  The form is the
  // window's size and follows it; it neither sizes, moves, raises nor grabs
  // the window, changes its cursor or takes pointer input from it, and its
  // design's controls are left out.  Its timers tick at most once every
  // tickGapNanoseconds (the host's pace, in place of the desktop's 55 ms);
  // showFrameRate draws the ticks per second in the window's bottom-left
  // corner.  The window's end, SIGTERM and SIGINT end the process with
  // status 0, between two X requests; in a window of its own, q, Escape and
  // the close box end it too.  The argument text is empty, and later forms
  // get no window.  Empty, with the reason in why, when the display cannot
  // be opened or the window does not exist.
  [[nodiscard]] static std::unique_ptr<X11Desktop> OpenAdopting(
      const WindowChoice& window, std::int64_t tickGapNanoseconds, bool showFrameRate,
      std::string& why, const std::string& displayName = {});
  ~X11Desktop() override;
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  // Serves the program's windows until the program ends: blocks on the
  // connection until an event comes or the next timer tick is due, runs the
  // handlers, and ends the program when no window of it is loaded.
  [[noreturn]] void RunEventLoop();

  // Whether pictures live in memory shared with the server.
  [[nodiscard]] bool SharedPictures() const noexcept;
  // Sends every request made so far and returns once the server has handled
  // them all: what was refreshed is on the screen then.
  void WaitForServer();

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

  struct DesktopState;  // the X side, defined with the implementation

 private:
  X11Desktop(std::string argumentText, std::unique_ptr<DesktopState> state);

  std::string argumentText_;
  std::unique_ptr<DesktopState> x_;
};

}  // namespace lumivane::platform::x11
