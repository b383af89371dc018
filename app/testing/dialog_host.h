// The settings dialog as the end-to-end tests open and drive it on a
// virtual X server of their own, through a host: the program that runs it
// there, the Linux program of this build or the Windows build's under Wine,
// on a desktop with a window manager (openbox) or without one.  The
// scenarios are written once against DialogHost; where the hosts differ
// (how the program starts, how long it gets, where its window's frame puts
// the inner area, what brings the keys to it) the host answers.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/testing/dialog_screen.h"
#include "app/testing/e2e_constants.h"
#include "platform/x11/testing/xvfb_session.h"

namespace lumivane::testing {

// Whether a window manager frames the desktop's windows.
enum class Manager { Absent, Openbox };

// The desktop's name in test and screenshot names: "WithoutWindowManager"
// or "UnderOpenbox".
[[nodiscard]] std::string ManagerName(Manager manager);

// One look at the dialog's window: its pixels, and where the inner area
// begins in them.
class DialogView {
 public:
  // A window that is the inner area itself, as the Linux program's is:
  // readable only at the dialog's inner size.
  [[nodiscard]] static DialogView OfInnerWindow(std::vector<std::uint32_t> pixels, int width,
                                                int height);
  // A window that draws a frame of its own round the inner area, as Wine's
  // do: the inner area begins at the first pixel of the gradient's top row,
  // dark blue (0, 0, 30), which nothing of a frame has.
  [[nodiscard]] static DialogView FoundByGradient(std::vector<std::uint32_t> pixels, int width,
                                                  int height);

  [[nodiscard]] bool Valid() const noexcept { return valid_; }
  // Where the inner area begins in the window's pixels.
  [[nodiscard]] int Left() const noexcept { return left_; }
  [[nodiscard]] int Top() const noexcept { return top_; }
  // A pixel of the inner area; white where there is no dialog to read.
  [[nodiscard]] std::uint32_t At(int x, int y) const {
    if (!valid_) return e2e::kWhite;
    return pixels_[static_cast<std::size_t>(top_ + y) * width_ + (left_ + x)];
  }
  // Whether the dialog shows with its preview running: the preview's white
  // corner (a new window shows black until its first paint) and dabs on its
  // centre line.
  [[nodiscard]] bool ShowsThePreviewRunning() const;
  // The inner area written as a PNG file, or the whole window where the
  // dialog could not be found in it.
  void Save(const std::string& path) const;

  // The gradient's colour of an inner row.
  [[nodiscard]] static std::uint32_t GradientRgb(int row);

 private:
  DialogView(std::vector<std::uint32_t> pixels, int width, int height);

  std::vector<std::uint32_t> pixels_;
  int width_ = 0;
  int height_ = 0;
  int left_ = 0;
  int top_ = 0;
  bool valid_ = false;
};

// A virtual screen of e2e::kScreenWidth x e2e::kScreenHeight pixels, the
// window manager when the desktop has one, and the program that opens the
// dialog on them; all of them go with the host, the program first.
class DialogHost {
 public:
  // Screenshots are kept as PNG files in the folder screens.
  DialogHost(Manager manager, std::string screens);
  virtual ~DialogHost();
  DialogHost(const DialogHost&) = delete;
  DialogHost& operator=(const DialogHost&) = delete;

  // Starts the program with the arguments, the pointer in the screen's
  // bottom-right corner away from the dialog, and waits until the dialog
  // shows with its preview running and the keys reach it.
  ::testing::AssertionResult Open(const std::vector<std::string>& arguments);

  // The dialog's window as the server shows it now.
  [[nodiscard]] DialogView Look() const;
  // Moves the pointer onto the middle of an area of the dialog; false when
  // the dialog cannot be found on the screen.
  [[nodiscard]] bool PointAt(const dialog_screen::Area& area) const;

  // The user's input, as xdotool would give it (XvfbSession).
  void Click() const { x_.Click(); }
  void PressButton() const { x_.PressButton(); }
  void ReleaseButton() const { x_.ReleaseButton(); }
  void PressKey(const std::string& keysym) const { x_.PressKey(keysym); }
  void ReleaseKey(const std::string& keysym) const { x_.ReleaseKey(keysym); }
  void TypeKey(const std::string& keysym, bool shift = false) const { x_.TypeKey(keysym, shift); }
  // The close request a window manager sends the dialog's window.
  void SendCloseRequest() const { x_.SendCloseRequest(window_); }

  // The program's exit status once it has ended within the host's
  // patience; -1 when a signal ended it; empty while it still runs.
  std::optional<int> WaitForExit();
  [[nodiscard]] bool Running();
  // Waits until the condition holds or the host's patience runs out.
  [[nodiscard]] bool WaitFor(const std::function<bool()>& condition) const;

  // A look at the dialog, and the whole screen, kept under the name.
  void Keep(const DialogView& view, const std::string& name) const;
  void KeepScreenshot(const std::string& name) const;

  // How long the program gets at most to do what is asked of it.
  [[nodiscard]] virtual std::chrono::milliseconds Patience() const = 0;
  // How long after an input the program's frames have caught up with it.
  [[nodiscard]] virtual std::chrono::milliseconds RepaintDelay() const = 0;

  [[nodiscard]] const platform::x11::testing::XvfbSession& Session() const noexcept { return x_; }
  [[nodiscard]] Manager Desktop() const noexcept { return manager_; }
  // The dialog's window, once Open has found it.
  [[nodiscard]] platform::x11::testing::WindowId Window() const noexcept { return window_; }

 protected:
  // Whether the program can be started; what is missing when not.
  [[nodiscard]] virtual ::testing::AssertionResult CanStart() const = 0;
  [[nodiscard]] virtual std::unique_ptr<platform::x11::testing::ProgramRun> Start(
      const std::vector<std::string>& arguments) const = 0;
  // The look at a window's pixels.
  [[nodiscard]] virtual DialogView View(std::vector<std::uint32_t> pixels, int width,
                                        int height) const = 0;
  // Brings the keys to the open dialog, or tells why they do not reach it.
  [[nodiscard]] virtual ::testing::AssertionResult TakeTheKeys() const = 0;

  // The started program's process; -1 before Open.
  [[nodiscard]] pid_t ProgramPid() const noexcept;

 private:
  // Where the window's own pixels begin on the screen: its place inside its
  // parent, a window manager's frame or the root, and the frame's own.
  [[nodiscard]] std::optional<std::pair<int, int>> ScreenOrigin() const;

  platform::x11::testing::XvfbSession x_{e2e::kScreenWidth, e2e::kScreenHeight};
  std::unique_ptr<platform::x11::testing::WindowManagerRun> windowManager_;
  Manager manager_;
  std::string screens_;
  std::unique_ptr<platform::x11::testing::ProgramRun> run_;
  platform::x11::testing::WindowId window_ = 0;
};

}  // namespace lumivane::testing
